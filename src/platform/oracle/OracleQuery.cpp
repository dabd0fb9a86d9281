/*
 * Runs SQL with named variables on PostgreSQL through libpq and presents variables, rows and
 * errors the way Oracle does. Execute takes the bridge's translation of the text, turns the
 * variable behind each bind into a parameter and sends a block or a plain statement. A block's
 * results are written back into its variables; a statement's rows stay in fResult, where fRow
 * marks the current one. Values are kept as the server's text and converted by type when a field
 * is read. Changing the text or executing again closes the result, and moving to the next row or
 * closing destroys the LOBs handed out by LOBField.
 */
#include "platform/oracle/OracleQuery.h"

#include "platform/oracle/OracleObject.h"
#include "platform/oracle/QivSqlBridge.h"

#include <QBuffer>
#include <QVarLengthArray>
#include <charconv>
#include <QFile>
#include <QLocale>
#include <ctime>
#include <libpq-fe.h>

namespace {

// The built-in types have the same OID in every PostgreSQL database. The BFILE and BLOB reference
// types do not, so theirs are asked from the session.
enum PgOid : unsigned int {
    BoolOid = 16,
    ByteaOid = 17,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
    RefcursorOid = 1790,
};

// Makes the form in which variable names are kept: " :kode " becomes "KODE".
QString normaliseName(const QString& name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    return n.toUpper();
}

// Needs zero-terminated text, as PQgetvalue gives it. The bytes are copied before PQfreemem, since
// libpq allocated the buffer and must release it.
QByteArray unescapeBytea(const char* text)
{
    size_t len = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &len);
    QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(len));
    PQfreemem(bytes);
    return data;
}

// "12.12.2026 10:00:00[.123456][ UTC]" (German date style) or "12.12.2026"
// Every timestamp read becomes a local date and time. Without TZ the C library looks at the zone
// file again at each such conversion, which costs more than the rest of reading a row; TZ naming
// that same file lets it read it once.
const bool gLocalZoneNamed = [] {
    // Runs while the program's statics are set up; the bool only carries the lambda. A TZ that is
    // already set is left alone, and tzset makes the C library take up the new one.
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
    return true;
}();

// The digits of a fixed-width number, -1 when one is not a digit.
int fixedNumber(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // Signs and blanks are refused as well, so " 1" gives -1 and not 1.
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The server's text of a timestamp in the session's date style: the common forms without a
// fraction are read directly (rows of a grid hold many), the others as below.
QDateTime parseGermanTimestamp(const char* text, int length);

// The tolerant reader. Text without a readable date gives an invalid value, and a date without a
// full time gets midnight. A zone name at the end is not read, so the clock time is taken as local
// time.
QDateTime parseGermanTimestamp(const QString& text)
{
    QString t = text.trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (t.size() >= 19) {
        time = QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (t.size() > 20 && t.at(19) == QLatin1Char('.')) {
            int end = 20;
            while (end < t.size() && t.at(end).isDigit())
                ++end;
            // Padded and cut to three digits to give milliseconds: .5 becomes 500 and .123456
            // becomes 123, with the rest dropped and not rounded.
            QString frac = t.mid(20, end - 20).leftJustified(3, QLatin1Char('0')).left(3);
            time = time.addMSecs(frac.toInt());
        }
    }
    return QDateTime(d, time);
}

QDateTime parseGermanTimestamp(const char* text, int length)
{
    // Only texts of exactly 10 or 19 characters are read here, and the length is tested first so
    // that the positions below exist. Fractions, zones and special values go to the reader above.
    if ((length == 10 || length == 19) && text[2] == '.' && text[5] == '.') {
        const int day = fixedNumber(text, 2), month = fixedNumber(text + 3, 2), year = fixedNumber(text + 6, 4);
        int hour = 0, minute = 0, second = 0;
        bool ok = day >= 0 && month >= 0 && year >= 0;
        if (ok && length == 19) {
            hour = fixedNumber(text + 11, 2);
            minute = fixedNumber(text + 14, 2);
            second = fixedNumber(text + 17, 2);
            ok = text[10] == ' ' && text[13] == ':' && text[16] == ':' && hour >= 0 && minute >= 0 && second >= 0;
        }
        if (ok) {
            // A local date and time is made through the C library's zone rules, which costs more
            // than reading the rest of a row; a result repeats its dates, so the ones made last
            // are kept (per thread, by their fields).
            struct Made {
                // A key of all ones marks an unused slot; no date can have it, since 14 decimal
                // digits stay far below it.
                quint64 key = ~quint64(0);
                QDateTime value;
            };
            // Gives 16384 slots, allocated when a thread first reads such a timestamp, so no lock
            // is needed.
            constexpr int kMadeBits = 14;
            thread_local std::unique_ptr<Made[]> made(new Made[1 << kMadeBits]);
            // The fields as the digits stand: yyyyMMddHHmmss
            const quint64 key = ((((quint64(year) * 100 + quint64(month)) * 100 + quint64(day)) * 100 + quint64(hour)) * 100 +
                                 quint64(minute)) * 100 + quint64(second);
            // The product wraps at 64 bits and its top 14 bits are the slot, 0 to 16383.
            // 24.12.2026 10:30:00 has the key 20261224103000. Two dates that fall in the same slot
            // replace each other, so the full key is compared before the value is used.
            Made& slot = made[(key * 0x9E3779B97F4A7C15ull) >> (64 - kMadeBits)];
            if (slot.key == key)
                return slot.value;
            const QDate d(year, month, day);
            // An impossible date such as 31.02.2026 is not kept; it goes on to the tolerant
            // reader, which returns an invalid value.
            if (d.isValid()) {
                slot.value = QDateTime(d, QTime(hour, minute, second));
                slot.key = key;
                return slot.value;
            }
        }
    }
    return parseGermanTimestamp(QString::fromLatin1(text, length));
}

// "(DIR,name)" or "(DIR,\"name with, comma\")"
void parseBFile(const QString& text, QString& dir, QString& file)
{
    // Without the outer brackets the text is a plain comma-separated list, split below at commas
    // outside quotes.
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2);
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < t.size(); ++i) {
        QChar c = t.at(i);
        if (quoted) {
            // A doubled quote must be tested before the closing one, or its first half would end
            // the quoted part.
            if (c == QLatin1Char('"') && i + 1 < t.size() && t.at(i + 1) == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < t.size()) {
                cur += t.at(++i);
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // No comma follows the last field, so it is added here.
    parts << cur;
    // value() gives an empty string for a field that is not there, so a short text leaves the name
    // empty instead of failing.
    dir = parts.value(0);
    file = parts.value(1);
}

// The type to state for a parameter when its use does not tell the server. Types without a case
// here, CLOBs among them, go as text.
unsigned int PgTypeOidFor(TOracleType t)
{
    switch (t) {
    case otInteger: return Int4Oid;
    case otFloat: return NumericOid;
    case otDate: return TimestampOid;
    case otBLOB:
    case otLongRaw: return ByteaOid;
    case otPLSQLBoolean: return BoolOid;
    default: return TextOid;
    }
}

// The server type of a PL/SQL table of the given element type.
QString PgArrayTypeFor(TOracleType t)
{
    switch (t) {
    case otInteger: return QStringLiteral("integer[]");
    case otFloat: return QStringLiteral("numeric[]");
    case otDate: return QStringLiteral("timestamp[]");
    case otPLSQLBoolean: return QStringLiteral("boolean[]");
    default: return QStringLiteral("text[]");
    }
}

// A PL/SQL table's elements as an array literal ("{1,NULL,\"a b\"}"); null for a null value.
TOracleParam PLSQLTableParam(const QVariant& value, TOracleType type)
{
    TOracleParam p;
    if (!value.isValid() || value.isNull())
        return p;
    const QVariantList elements = value.toList();
    // A list without elements gives {}, an empty array, and not null.
    QByteArray text = "{";
    for (int i = 0; i < elements.size(); ++i) {
        if (i)
            text += ',';
        const QVariant& e = elements[i];
        const QString s = (e.isValid() && !e.isNull()) ? TOracleQuery::VariantToText(e, type) : QString();
        if (s.isEmpty()) { // an empty string is NULL, as in Oracle
            text += "NULL";
            continue;
        }
        QByteArray b = s.toUtf8();
        // Backslashes first, or those added for the quotes would be doubled: a"b becomes "a\"b".
        b.replace("\\", "\\\\");
        b.replace("\"", "\\\"");
        text += '"' + b + '"';
    }
    text += '}';
    p.value = text;
    p.isNull = false;
    return p;
}

QVariant PLSQLTableElement(const QString& text, TOracleType type)
{
    // Elements carry no type of their own, so the variable's declared type decides what they
    // become. Dates are in the same German style as timestamp columns.
    switch (type) {
    case otInteger: return QVariant(text.toLongLong());
    case otFloat: return QVariant(text.toDouble());
    case otDate: return QVariant(parseGermanTimestamp(text));
    case otPLSQLBoolean: return QVariant(text == QLatin1String("t"));
    default: return QVariant(text);
    }
}

// The elements of a one-dimensional array as the server writes it.
QVariantList ParsePLSQLTable(const QString& text, TOracleType type)
{
    QVariantList out;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('[')))
        t = t.mid(t.indexOf(QLatin1Char('=')) + 1); // "[0:2]={...}": bounds of a shifted array
    // Text that is not in braces gives an empty list.
    if (!t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}')))
        return out;
    t = t.mid(1, t.size() - 2);
    if (t.isEmpty())
        return out;
    QString cur;
    bool quoted = false, wasQuoted = false;
    // Runs one step past the end so that the last element, which no comma follows, is added too.
    for (int i = 0; i <= t.size(); ++i) {
        if (i == t.size() || (!quoted && t[i] == QLatin1Char(','))) {
            // Only an unquoted NULL is null; the quoted word is text. {1,NULL,"a b"} in a text
            // table gives 1, null and a b.
            if (!wasQuoted && cur == QLatin1String("NULL"))
                out << QVariant();
            else
                out << PLSQLTableElement(cur, type);
            cur.clear();
            wasQuoted = false;
        } else if (t[i] == QLatin1Char('"')) {
            quoted = !quoted;
            wasQuoted = true;
        } else if (t[i] == QLatin1Char('\\') && i + 1 < t.size()) {
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the quoted part.
            cur += t[++i];
        } else {
            cur += t[i];
        }
    }
    return out;
}

} // namespace

// --- TOracleQuery -----------------------------------------------------------------------------

TOracleQuery::TOracleQuery(QObject* owner) : QObject(owner) {}

TOracleQuery::~TOracleQuery() = default;

// A new text ends the open result but keeps the declared variables and the ReadOnlySQL setting.
void TOracleQuery::SetSQL(const QString& sql)
{
    Close();
    fSQL = sql;
}

// Here the text brings its own read-only mark, which replaces the one the query had.
void TOracleQuery::SetSQL(const TOracleSQL& sql)
{
    SetSQL(sql.Text());
    ReadOnlySQL = sql.ReadOnly();
}

void QivAppendSqlLine(QString& sql, const QString& line)
{
    // The break goes between lines, so the text has none at its end. An empty line added to an
    // empty text leaves no trace.
    if (!sql.isEmpty())
        sql += QLatin1Char('\n');
    sql += line;
}

void TOracleQuery::AddSQL(const QString& line)
{
    Close();
    QivAppendSqlLine(fSQL, line);
}

void TOracleQuery::Clear()
{
    Close();
    fSQL.clear();
    DeleteVariables();
}

void TOracleQuery::DeclareVariable(const QString& name, TOracleType type)
{
    QString n = normaliseName(name);
    // Declaring a name again resets the variable in place: its index stays, while its value and
    // what was bound to it are dropped.
    if (Variable* v = FindVariable(n)) {
        v->type = type;
        v->value = QVariant();
        v->lob = nullptr;
        v->object = nullptr;
        v->plsqlTable = false;
        return;
    }
    fVariables.push_back(Variable{n, type, QVariant(), nullptr, nullptr});
}

// Marks a declared variable as an array. The size is only checked for being negative, since the
// array sent is as long as the list set as the value.
void TOracleQuery::DimPLSQLTable(const QString& name, int tableSize, int stringSize)
{
    Q_UNUSED(stringSize);
    Variable* v = FindVariable(name);
    if (!v)
        throw Exception(QStringLiteral("Variable %1 does not exist").arg(name));
    if (tableSize < 0)
        throw Exception(QStringLiteral("Invalid PL/SQL table size for %1").arg(name));
    v->plsqlTable = true;
    v->lob = nullptr;
    v->object = nullptr;
}

void TOracleQuery::DeleteVariables()
{
    fVariables.clear();
}

// The pointer leads into fVariables and holds only until a variable is added or the variables are
// deleted.
TOracleQuery::Variable* TOracleQuery::FindVariable(const QString& name)
{
    // The bridge and most callers give the name as it is kept (upper case, no colon), or in
    // small letters: those are compared as they stand, without making the kept form.
    const auto sameName = [&name](const QString& kept) {
        if (kept.size() != name.size())
            return false;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            char16_t c = name[i].unicode();
            if (c >= u'a' && c <= u'z')
                c -= u'a' - u'A';
            if (c != kept[i].unicode())
                return false;
        }
        return true;
    };
    for (Variable& v : fVariables)
        if (sameName(v.name))
            return &v;
    // Reached by names with a colon, blanks or small letters outside a to z. ":kode" fails above
    // on its colon and is found here as "KODE".
    QString n = normaliseName(name);
    // A name already in the kept form was compared exactly above, so a second search could find
    // nothing new.
    if (n == name)
        return nullptr;
    for (Variable& v : fVariables)
        if (v.name == n)
            return &v;
    return nullptr;
}

const TOracleQuery::Variable* TOracleQuery::FindVariable(const QString& name) const
{
    return const_cast<TOracleQuery*>(this)->FindVariable(name);
}

void TOracleQuery::SetVariable(const QString& name, const QVariant& value)
{
    Variable* v = FindVariable(name);
    if (!v)
        throw Exception(QStringLiteral("Variable %1 does not exist").arg(name));
    v->value = value;
    // ToParam looks at a LOB before the value, so one left here would hide the value just set.
    v->lob = nullptr;
}

// The query keeps only the pointer. The caller owns the LOB and must keep it alive while it is
// bound, because Execute reads it and, after a block, writes into it.
void TOracleQuery::SetComplexVariable(const QString& name, TLOBLocator* lob)
{
    Variable* v = FindVariable(name);
    if (!v)
        throw Exception(QStringLiteral("Variable %1 does not exist").arg(name));
    v->lob = lob;
    v->value = QVariant();
}

// As with a LOB, the caller owns the object and keeps it alive while it is bound; a block's result
// is put into it.
void TOracleQuery::SetComplexVariable(const QString& name, TOracleObject* object)
{
    Variable* v = FindVariable(name);
    if (!v)
        throw Exception(QStringLiteral("Variable %1 does not exist").arg(name));
    v->object = object;
    v->lob = nullptr;
    v->value = QVariant();
}

QVariant TOracleQuery::GetVariable(const QString& name) const
{
    const Variable* v = FindVariable(name);
    if (!v)
        throw Exception(QStringLiteral("Variable %1 does not exist").arg(name));
    // A LOB is read whole here and given as bytes, a CLOB too. What a block returned in an object
    // is read from the object and not from here.
    if (v->lob)
        return v->lob->IsNull() ? QVariant() : QVariant(v->lob->AsBytes());
    return v->value;
}

QString TOracleQuery::VariableName(int index) const
{
    // An index out of range gives a lone colon, since value() returns an empty variable.
    return QLatin1Char(':') + fVariables.value(index).name;
}

TOracleType TOracleQuery::VariableType(int index) const
{
    return fVariables.value(index).type;
}

int TOracleQuery::VariableIndex(const QString& name) const
{
    const Variable* v = FindVariable(name);
    // Variables lie next to each other, so the distance from the first one is the index.
    return v ? int(v - fVariables.constData()) : -1;
}

// The declared type matters only for booleans; otherwise the type of the value itself decides the
// form.
QString TOracleQuery::VariantToText(const QVariant& v, TOracleType type)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        // Year first, which the server reads alike in every date style, although it writes dates
        // in the German one. Fractions of a second are dropped.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        if (type == otPLSQLBoolean)
            return v.toBool() ? QStringLiteral("t") : QStringLiteral("f");
        // For a variable not declared boolean, true and false become the numbers 1 and 0.
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // the shortest text that reads back as the same double: 0.1 is stored as 0.1, not as
        // 0.10000000000000001
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        break;
    }
    // For a boolean variable, "0", "false" and "f" are false and other text is true: 0 gives f, 2
    // gives t.
    if (type == otPLSQLBoolean) {
        QString s = v.toString().trimmed().toLower();
        return (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("f")) ? QStringLiteral("f")
                                                                                                 : QStringLiteral("t");
    }
    return v.toString();
}

// Tries the forms in order: a LOB, null, bytes, whole numbers, then text. A parameter returned
// untouched is a null.
TOracleParam TOracleQuery::ToParam(const QVariant& value, TOracleType type, TLOBLocator* lob)
{
    TOracleParam p;
    if (lob) {
        if (lob->IsNull())
            return p;
        if (lob->IsLocator()) {
            // The reference, which the server reads as a qiv_support.blob.
            p.value = QByteArray::number(lob->LocatorId());
            p.isNull = false;
            return p;
        }
        // A LOB that is empty but not null is sent as an empty value, unlike an empty string
        // further down.
        p.isNull = false;
        if (lob->LOBType() == otBLOB) {
            p.value = lob->AsBytes();
            // Binary with the type stated, so the bytes go as they are, zero bytes included,
            // without escaping.
            p.binary = true;
            p.typeOid = ByteaOid;
        } else {
            p.value = lob->AsBytes();
        }
        return p;
    }
    if (!value.isValid() || value.isNull())
        return p;
    // Bytes held by a variable of another type, such as a string, go as text and without a stated
    // type.
    if (type == otBLOB || type == otLongRaw || value.typeId() == QMetaType::QByteArray) {
        p.value = value.toByteArray();
        if (type == otBLOB || type == otLongRaw) {
            p.binary = true;
            p.typeOid = ByteaOid;
        }
        if (p.value.isEmpty() && !p.binary)
            return p; // an empty string is NULL, as in Oracle
        p.isNull = false;
        return p;
    }
    // Booleans are left out because the number 5 must become t in VariantToText and not the digit
    // 5.
    if (type != otPLSQLBoolean) {
        // Whole numbers go straight to their digits, as QVariant writes them.
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong: {
            const qlonglong number = value.typeId() == QMetaType::Int ? *static_cast<const int*>(value.constData())
                                                                      : *static_cast<const qlonglong*>(value.constData());
            // The longest 64-bit number, -9223372036854775808, takes 20 characters, so to_chars
            // cannot run out of room.
            char digits[24];
            p.value = QByteArray(digits, std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
            p.isNull = false;
            return p;
        }
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            p.value = QByteArray::number(value.toULongLong());
            p.isNull = false;
            return p;
        default: break;
        }
    }
    QString text = VariantToText(value, type);
    if (text.isEmpty())
        return p; // an empty string is NULL, as in Oracle
    p.value = text.toUtf8();
    p.isNull = false;
    return p;
}

// The table mark goes before an object, and an object before a LOB or value. A null object is sent
// as null and not as a row of null fields.
TOracleParam TOracleQuery::ObjectOrParam(const Variable& v)
{
    if (v.plsqlTable)
        return PLSQLTableParam(v.value, v.type);
    if (!v.object)
        return ToParam(v.value, v.type, v.lob);
    TOracleParam p;
    if (v.object->IsNull())
        return p;
    p.value = v.object->ToText();
    p.isNull = false;
    return p;
}

// Gives one parameter per bind, in the order of the binds, since the server knows them by
// position. Types, when asked for, come in the same order.
QVector<TOracleParam> TOracleQuery::BindParams(const QStringList& binds, QVector<TOracleType>* types) const
{
    QVector<TOracleParam> params;
    params.reserve(binds.size());
    for (const QString& b : binds) {
        const Variable* v = FindVariable(b);
        if (!v)
            throw EOracleError(OraCode::NotAllVariablesBound, QStringLiteral("not all variables bound"));
        if (types)
            *types << v->type;
        params << ObjectOrParam(*v);
    }
    return params;
}

// Looks at how each $n is used in the translated text and states the declared type only where no
// use seen gives one. In "select $1 || name from t where id = $2" the first gets its type and the
// second is left to the server. A use not recognised here can still be caught by the second run in
// Execute.
void TOracleQuery::TypeParamsTheServerCannot(const QString& pgText, const QVector<TOracleType>& types,
                                             QVector<TOracleParam>& params)
{
    // The shorter list sets the limit, so an index below n is valid in both.
    const int n = int(qMin(types.size(), params.size()));
    if (n == 0 || !pgText.contains(u'$'))
        return;
    // Per parameter: 0 not seen, 1 seen only where its use gives no type, 2 typed by a use.
    QVarLengthArray<char, 16> seen(n);
    std::fill(seen.begin(), seen.end(), char(0));
    // The dollar sign counts as part of a word, so the $1 in a name such as tab$1 is not taken for
    // a parameter.
    const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    const qsizetype size = pgText.size();
    // The token before position `at` (skipping blanks): a word in lower case, or the operator or
    // sign there.
    const auto tokenBefore = [&](qsizetype at) {
        qsizetype e = at;
        while (e > 0 && pgText[e - 1].isSpace())
            --e;
        if (e == 0)
            return QString();
        // At most two signs are taken, enough to tell || from the rest. In 'x'||$1 the quote
        // before the operator is not reached.
        qsizetype b = e;
        if (isWord(pgText[e - 1]))
            while (b > 0 && isWord(pgText[b - 1]))
                --b;
        else
            while (b > 0 && !isWord(pgText[b - 1]) && !pgText[b - 1].isSpace() && e - b < 2)
                --b;
        return pgText.mid(b, e - b).toLower();
    };
    // The words or signs after position `at`, as many as asked.
    const auto tokensAfter = [&](qsizetype at, int count) {
        // The list is shorter than asked when the text ends first; the caller reads it with
        // value(), which then gives an empty string.
        QStringList out;
        qsizetype i = at;
        while (out.size() < count) {
            while (i < size && pgText[i].isSpace())
                ++i;
            if (i >= size)
                break;
            qsizetype b = i;
            if (isWord(pgText[i]))
                while (i < size && isWord(pgText[i]))
                    ++i;
            else
                while (i < size && !isWord(pgText[i]) && !pgText[i].isSpace() && i - b < 2)
                    ++i;
            out << pgText.mid(b, i - b).toLower();
        }
        return out;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = pgText[i];
        // Literals and quoted names are skipped, since a $1 inside them is only text. A doubled
        // quote, as in 'it''s', reads as two literals side by side, which comes to the same.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = pgText.indexOf(c, i + 1);
            // Without a closing quote the rest cannot be told apart, so all parameters stay as
            // they were.
            if (end < 0)
                return;
            i = end;
            continue;
        }
        if (c == u'-' && i + 1 < size && pgText[i + 1] == u'-') {
            const qsizetype end = pgText.indexOf(u'\n', i);
            i = end < 0 ? size : end;
            continue;
        }
        if (c == u'/' && i + 1 < size && pgText[i + 1] == u'*') {
            const qsizetype end = pgText.indexOf(QStringLiteral("*/"), i + 2);
            // Stops on the closing slash, and the loop's own step moves past it.
            i = end < 0 ? size : end + 1;
            continue;
        }
        if (c != u'$' || (i > 0 && isWord(pgText[i - 1])) || i + 1 >= size || !pgText[i + 1].isDigit())
            continue;
        qsizetype e = i + 1;
        while (e < size && pgText[e].isDigit())
            ++e;
        if (e < size && isWord(pgText[e]))
            continue;
        // Parameters count from 1 and the lists from 0, so $3 gives 2.
        const int k = pgText.mid(i + 1, e - i - 1).toInt() - 1;
        const QString before = tokenBefore(i);
        const QStringList after = tokensAfter(e, 3);
        // Back to the last digit, so that the loop's step lands on the first character after the
        // parameter.
        i = e - 1;
        if (k < 0 || k >= n)
            continue;
        const QString next = after.value(0);
        // The uses that leave the type open: beside ||, before "is null" or "is not null", and
        // alone as the first item of a select. Other uses count as giving a type.
        const bool untyped =
            before == QLatin1String("||") || next == QLatin1String("||") ||
            (next == QLatin1String("is") && (after.value(1) == QLatin1String("null") ||
                                             (after.value(1) == QLatin1String("not") && after.value(2) == QLatin1String("null")))) ||
            (before == QLatin1String("select") &&
             (next.isEmpty() || next == QLatin1String(",") || next == QLatin1String("from") || next == QLatin1String("as")));
        // One use that gives a type settles it for good; a later open use does not take the mark
        // back.
        if (!untyped)
            seen[k] = 2;
        else if (seen[k] == 0)
            seen[k] = 1;
    }
    // A parameter that already has a type, such as the bytes of a BLOB, keeps it.
    for (int k = 0; k < n; ++k)
        if (seen[k] == 1 && params[k].typeOid == 0)
            params[k].typeOid = PgTypeOidFor(types[k]);
}

// Records the statement as the program wrote it, with the value of each bind. Objects and LOBs are
// entered in the form in which they are sent, and a BLOB locator as its number, so its content is
// not fetched.
void TOracleQuery::LogStatement(const QString& sql, const QStringList& binds) const
{
    TOracleStatementLog* log = fSession ? fSession->StatementLog() : nullptr;
    if (!log)
        return;
    TOracleLoggedStatement entry;
    entry.session = fSession->Serial();
    entry.sql = sql;
    for (const QString& b : binds) {
        const Variable* v = FindVariable(b);
        entry.names << b;
        entry.types << (v ? v->type : otString);
        if (!v)
            entry.values << QVariant();
        else if (v->object)
            entry.values << QVariant(v->object->IsNull() ? QByteArray() : v->object->ToText());
        else if (v->lob)
            entry.values << QVariant(ToParam(v->value, v->type, v->lob).value);
        else
            entry.values << v->value;
    }
    log->Add(std::move(entry));
}

const TQivBridgeStatement& TOracleQuery::Translated()
{
    // The texts are compared by address and length, not by content. fTranslatedFor shares the
    // buffer of fSQL, so that buffer can neither be freed nor changed in place, and an edited fSQL
    // gets another address. A new bridge generation makes the kept translation out of date even
    // for the same text.
    const quint64 generation = TQivSqlBridge::Generation();
    if (!fHasTranslated || fSQL.constData() != fTranslatedFor.constData() || fSQL.size() != fTranslatedFor.size() ||
        generation != fTranslatedIn) {
        fTranslated = TQivSqlBridge::Translate(fSQL);
        fTranslatedFor = fSQL;
        fTranslatedIn = generation;
        fHasTranslated = true;
    }
    return fTranslated;
}

// Resolves the binds, checks and logs the statement, then takes one of two ways: a block fills its
// variables and leaves no rows, while another statement may leave rows with the first one current.
void TOracleQuery::Execute()
{
    if (!fSession)
        throw EAssertionFailed(QStringLiteral("TOracleQuery.Execute: no session"));
    Close();
    const TQivBridgeStatement& st = Translated();
    const bool block = st.kind == TQivBridgeStatement::Kind::Block;
    QVector<TOracleParam> params(st.binds.size());
    QVector<TOracleType> types;
    QVector<Variable*> vars;
    QStringList typeNames;
    for (int i = 0; i < st.binds.size(); ++i) {
        Variable* v = FindVariable(st.binds[i]);
        if (!v)
            throw EOracleError(OraCode::NotAllVariablesBound, QStringLiteral("not all variables bound"));
        // A block needs its variables again afterwards, in bind order, because its results come
        // back by position.
        if (block) {
            vars << v;
            types << v->type;
            // Objects, tables and BLOB references need a server type named; an empty name leaves
            // the choice to the declared type's entry in types.
            typeNames << (v->object ? v->object->TypeName()
                          : v->plsqlTable ? PgArrayTypeFor(v->type)
                          : (v->lob && v->lob->IsLocator() ? QStringLiteral("qiv_support.blob") : QString()));
        }
        params[i] = ObjectOrParam(*v);
    }
    // In a plain statement the server finds most types from the use, and only the others are
    // stated. The binds were all found above, so FindVariable cannot give null here.
    if (!block) {
        QVector<TOracleType> declared;
        declared.reserve(st.binds.size());
        for (const QString& b : st.binds)
            declared << FindVariable(b)->type;
        TypeParamsTheServerCannot(st.text, declared, params);
    }
    // Must stand before anything is sent, since the message tells the user that nothing has been
    // changed.
    if (ReadOnlySQL && st.kind != TQivBridgeStatement::Kind::Query)
        throw EOracleError(OraCode::ReadOnlyViolation,
                           QStringLiteral("SQL-en får bare lese fra databasen, men er ingen spørring. Ingenting er endret."));
    // Logged before the run, so a statement that fails on the server is in the log too.
    if (fSession->StatementLog())
        LogStatement(fSQL, st.binds);
    if (block) {
        TOracleSession::TExecResult r = fSession->ExecuteBlock(st, types, params, typeNames);
        // A block counts as one row processed, whatever it did inside.
        fRowsProcessed = 1;
        pg_result* res = r.result.get();
        // The results come as a single row in which column i belongs to the variable of bind i.
        // With no such row the variables keep what they had.
        if (res && PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1 && !vars.isEmpty()) {
            for (int i = 0; i < vars.size() && i < PQnfields(res); ++i) {
                Variable* v = vars[i];
                if (v->object) {
                    v->object->FromText(QByteArray(PQgetvalue(res, 0, i), PQgetlength(res, 0, i)),
                                        PQgetisnull(res, 0, i));
                    continue;
                }
                if (v->plsqlTable) {
                    v->value = PQgetisnull(res, 0, i)
                        ? QVariant()
                        : QVariant(ParsePLSQLTable(QString::fromUtf8(PQgetvalue(res, 0, i), PQgetlength(res, 0, i)),
                                                   v->type));
                    continue;
                }
                if (v->lob && v->lob->IsLocator()) {
                    // The same locator takes the new reference, and 0 makes it null.
                    v->lob->SetLocatorId(PQgetisnull(res, 0, i) ? 0 : QByteArray(PQgetvalue(res, 0, i)).toUInt());
                    continue;
                }
                QVariant value;
                // An empty text is NULL, as in Oracle ("substr('abc', 5)" gives no empty string).
                const bool emptyText = v->type == otString && !v->lob && PQgetlength(res, 0, i) == 0;
                if (!PQgetisnull(res, 0, i) && !emptyText) {
                    // Converted by the type the server returned and then fitted to the declared
                    // one: a numeric 2.5 for an integer variable becomes 3.
                    value = ConvertValue(PQgetvalue(res, 0, i), PQgetlength(res, 0, i), PQftype(res, i), fSession);
                    if (v->type == otInteger && value.typeId() != QMetaType::LongLong)
                        value = QVariant(static_cast<qlonglong>(qRound64(value.toDouble())));
                    else if (v->type == otPLSQLBoolean)
                        value = QVariant(value.toBool());
                }
                // Only LOBs held as values get here, since locators were dealt with above. Text is
                // stored as UTF-8.
                if (v->lob) {
                    if (value.isNull())
                        v->lob->SetNull();
                    else
                        v->lob->SetBytes(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                                 : value.toString().toUtf8());
                } else {
                    v->value = value;
                }
            }
        }
        return;
    }
    // Kept as a function because the statement may have to be sent twice, by the same way both
    // times.
    const auto run = [&] {
        return ReadOnlySQL ? fSession->ExecuteReadOnly(st.text.toUtf8(), params) : fSession->Execute(st, params);
    };
    TOracleSession::TExecResult r;
    try {
        r = run();
    } catch (const EOracleError& e) {
        // Where the server cannot tell a parameter's type from its use ("select :x from dual",
        // "nvl2(:x, ...)"), say it: the declared type of each variable.
        if (e.SqlState() != QLatin1String("42P18") && e.SqlState() != QLatin1String("42P08"))
            throw;
        // Types already stated stay as they are. If the second run fails as well, its error goes
        // to the caller.
        for (int i = 0; i < params.size(); ++i)
            if (!params[i].typeOid)
                params[i].typeOid = PgTypeOidFor(FindVariable(st.binds[i])->type);
        r = run();
    }
    fRowsProcessed = r.rowsProcessed;
    // Rows may also come from a statement that changes data, such as "insert ... returning", and
    // are read in the same way.
    if (r.result && PQresultStatus(r.result.get()) == PGRES_TUPLES_OK) {
        fResult = std::move(r.result);
        fHasRows = true;
        fRow = 0;
        // For a query the count is of rows fetched so far, as in Oracle: 1 once the first row is
        // current, and Next raises it.
        if (st.kind == TQivBridgeStatement::Kind::Query)
            fRowsProcessed = PQntuples(fResult.get()) > 0 ? 1 : 0;
    }
}

// Frees the rows and the LOBs handed out for them, so pointers from LOBField end here. Variables,
// the count of rows processed and the kept translation remain.
void TOracleQuery::Close()
{
    fResult.reset();
    fHasRows = false;
    fRow = 0;
    fFieldNames.clear();
    fLobs.clear();
}

bool TOracleQuery::Eof() const
{
    // Without a result this is true, and fResult is then not touched.
    return !fHasRows || fRow >= PQntuples(fResult.get());
}

void TOracleQuery::Next()
{
    if (!Eof()) {
        ++fRow;
        // The LOBs belong to the row being left, so pointers to them end here.
        fLobs.clear();
        // Counts only while on a row: a result of three rows gives 1, 2, 3 and stays at 3 past the
        // end.
        if (!Eof())
            fRowsProcessed = fRow + 1;
    }
}

int TOracleQuery::RowCount() const
{
    return fHasRows ? PQntuples(fResult.get()) : 0;
}

int TOracleQuery::FieldCount() const
{
    return fHasRows ? PQnfields(fResult.get()) : 0;
}

const QStringList& TOracleQuery::FieldNames() const
{
    // Named when first asked: most statements are read by position.
    if (fFieldNames.isEmpty() && fHasRows) {
        const int n = PQnfields(fResult.get());
        fFieldNames.reserve(n);
        for (int i = 0; i < n; ++i) {
            QString name = QString::fromUtf8(PQfname(fResult.get(), i));
            // A name all in small letters is what the server makes of an unquoted one, and Oracle
            // would show it in capitals: kode becomes KODE. A name with capitals, such as Total,
            // was quoted and stays.
            fFieldNames << (name == name.toLower() ? name.toUpper() : name);
        }
    }
    return fFieldNames;
}

QString TOracleQuery::FieldName(int index) const
{
    return FieldNames().value(index);
}

int TOracleQuery::FieldIndex(const QString& name) const
{
    const QStringList& names = FieldNames();
    const QString n = name.trimmed();
    // Where two columns have the same name the first one is found. Lengths are compared first
    // because that rules out most names cheaply.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].size() == n.size() && (names[i] == n || names[i].compare(n, Qt::CaseInsensitive) == 0))
            return i;
    return -1;
}

int TOracleQuery::MustField(const QString& name) const
{
    int i = FieldIndex(name);
    if (i < 0)
        throw Exception(QStringLiteral("Field %1 does not exist").arg(name));
    return i;
}

// The field readers call this before they touch the result. Without a result there are no columns,
// so an index is then reported as out of range and not as missing data.
void TOracleQuery::CheckRow(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw Exception(QStringLiteral("Field index %1 out of range").arg(index));
    if (Eof())
        throw EOracleError(OraCode::NoData, QStringLiteral("no data found"));
}

bool TOracleQuery::IsLocatorColumn(int index) const
{
    // The session's OID is tested for 0 first, because FieldPgType also gives 0 without a result
    // and the two would match.
    return fSession && fSession->BlobTypeOid() && FieldPgType(index) == fSession->BlobTypeOid();
}

unsigned int TOracleQuery::FieldPgType(int index) const
{
    return fHasRows ? PQftype(fResult.get(), index) : 0;
}

TOracleType TOracleQuery::OracleTypeOf(unsigned int t, TOracleSession* session)
{
    // The session's own types are tested before the fixed ones, and a type of 0 matches neither.
    if (session && t && t == session->BFileTypeOid())
        return otBFile;
    if (session && t && t == session->BlobTypeOid())
        return otBLOB;
    switch (t) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: return otInteger;
    // A numeric column is a float here even if its values are whole; ConvertValue decides value by
    // value.
    case NumericOid:
    case Float4Oid:
    case Float8Oid: return otFloat;
    case TextOid: return otCLOB;
    case ByteaOid: return otBLOB;
    case DateOid:
    case TimestampOid:
    case TimestampTzOid: return otDate;
    case BoolOid: return otPLSQLBoolean;
    case RefcursorOid: return otCursor;
    case BpcharOid: return otChar;
    default: return otString;
    }
}

TOracleType TOracleQuery::FieldType(int index) const
{
    return OracleTypeOf(FieldPgType(index), fSession);
}

bool TOracleQuery::FieldIsNull(int index) const
{
    CheckRow(index);
    return PQgetisnull(fResult.get(), fRow, index);
}

// Turns the server's text into a value by the type's OID. Callers deal with null first, since
// libpq gives a null as an empty text.
QVariant TOracleQuery::ConvertValue(const char* text, int length, unsigned int t, TOracleSession* session)
{
    switch (t) {
    case BoolOid: return QVariant(text[0] == 't');
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: {
        // Plain digits, as the server writes them, are read here; anything else as before.
        if (length > 0 && length <= 18) {
            const bool negative = text[0] == '-';
            qlonglong v = 0;
            int i = negative ? 1 : 0;
            for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
                v = v * 10 + (text[i] - '0');
            // The whole text must have been digits, with at least one of them, so a lone minus
            // sign is not read as 0.
            if (i == length && length > (negative ? 1 : 0))
                return QVariant(negative ? -v : v);
        }
        return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    }
    case NumericOid: {
        QByteArray b = QByteArray::fromRawData(text, length);
        bool ok = false;
        // A whole number stays an integer, so 42 keeps its digits. 42.00 and numbers beyond 64
        // bits do not read as integers and become doubles.
        qlonglong i = b.toLongLong(&ok);
        if (ok)
            return QVariant(i);
        return QVariant(b.toDouble());
    }
    case Float4Oid:
    case Float8Oid: return QVariant(QByteArray::fromRawData(text, length).toDouble());
    // A plain date gives a QDate without a time; FieldAsDate adds midnight.
    case DateOid: return QVariant(QDate::fromString(QString::fromLatin1(text, length), QStringLiteral("dd.MM.yyyy")));
    case TimestampOid:
    case TimestampTzOid: return QVariant(parseGermanTimestamp(text, length));
    case ByteaOid: return QVariant(unescapeBytea(text));
    default: break;
    }
    Q_UNUSED(session);
    return QVariant(QString::fromUtf8(text, length));
}

QVariant TOracleQuery::Field(int index) const
{
    CheckRow(index);
    if (PQgetisnull(fResult.get(), fRow, index))
        return QVariant();
    // The column's text is only the number of the reference, so the content is fetched from the
    // server.
    if (IsLocatorColumn(index))
        return QVariant(FieldAsBytes(index));
    return ConvertValue(PQgetvalue(fResult.get(), fRow, index), PQgetlength(fResult.get(), fRow, index),
                        PQftype(fResult.get(), index), fSession);
}

QString TOracleQuery::FieldAsString(int index) const
{
    CheckRow(index);
    if (PQgetisnull(fResult.get(), fRow, index))
        return QString();
    unsigned int t = PQftype(fResult.get(), index);
    if (t == TimestampOid || t == TimestampTzOid || t == DateOid) {
        QDateTime dt = Field(index).toDateTime();
        // A time of midnight is left out: 24.12.2026 00:00:00 reads as 24.12.2026.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    // Booleans read as the digits 1 and 0, the same form VariantToText gives for a variable that
    // is not boolean.
    if (t == BoolOid)
        return PQgetvalue(fResult.get(), fRow, index)[0] == 't' ? QStringLiteral("1") : QStringLiteral("0");
    if (t == ByteaOid)
        return QString::fromUtf8(FieldAsBytes(index));
    if (t == NumericOid)
        return NumericText(PQgetvalue(fResult.get(), fRow, index), PQgetlength(fResult.get(), fRow, index));
    // The text is what the file contains, read through the session, and not its directory and
    // name.
    if (fSession && t == fSession->BFileTypeOid()) {
        QString dir, file;
        parseBFile(QString::fromUtf8(PQgetvalue(fResult.get(), fRow, index)), dir, file);
        return QString::fromUtf8(fSession->ReadBFile(dir, file));
    }
    return QString::fromUtf8(PQgetvalue(fResult.get(), fRow, index), PQgetlength(fResult.get(), fRow, index));
}

QString TOracleQuery::NumericText(const char* text, int length)
{
    // The server writes a numeric with its column's scale ("12.50" for NUMBER(5,2)); Oracle has
    // no trailing zeros in a number, so neither has its text here. Done on the text, not through
    // a double, so that long numbers keep every digit.
    QByteArray b = QByteArray::fromRawData(text, length);
    // Zeros may only go after a decimal point: 12.50 becomes 12.5 and 100.00 becomes 100, but 100
    // must stay. With an exponent the last zeros belong to it, so 1.5e10 is left alone.
    if (b.contains('.') && !b.contains('e') && !b.contains('E')) {
        while (b.endsWith('0'))
            b.chop(1);
        if (b.endsWith('.'))
            b.chop(1);
        if (b == "-0")
            b = "0";
    }
    return QString::fromLatin1(b);
}

qint64 TOracleQuery::VariantToInteger(const QVariant& v)
{
    // Null counts as 0, so a caller that must tell them apart asks FieldIsNull.
    if (v.isNull())
        return 0;
    // Fractions are rounded, with halves away from zero: 2.5 gives 3 and -2.5 gives -3. Text that
    // is not a whole number raises below.
    if (v.typeId() == QMetaType::Double)
        return qRound64(v.toDouble());
    bool ok = false;
    qint64 i = v.toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' er ikke et gyldig heltall").arg(v.toString()));
    return i;
}

qint64 TOracleQuery::FieldAsInteger(int index) const
{
    return VariantToInteger(Field(index));
}

double TOracleQuery::FieldAsFloat(int index) const
{
    QVariant v = Field(index);
    // Null reads as 0.0, as it does for integers.
    if (v.isNull())
        return 0.0;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

QDateTime TOracleQuery::FieldAsDate(int index) const
{
    QVariant v = Field(index);
    // Null gives an invalid date and time, which isValid() tells from a real one.
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

// A bytea is decoded and a BLOB reference is read whole from the server; other types give the
// bytes of their text. Null and an empty value both come back empty.
QByteArray TOracleQuery::FieldAsBytes(int index) const
{
    CheckRow(index);
    if (PQgetisnull(fResult.get(), fRow, index))
        return QByteArray();
    if (PQftype(fResult.get(), index) == ByteaOid)
        return unescapeBytea(PQgetvalue(fResult.get(), fRow, index));
    if (IsLocatorColumn(index)) {
        // A locator for this one read, so the position of a LOB handed out by LOBField is not
        // moved.
        TLOBLocator lob(fSession, otBLOB);
        lob.SetLocatorId(QByteArray(PQgetvalue(fResult.get(), fRow, index)).toUInt());
        return lob.AsBytes();
    }
    return QByteArray(PQgetvalue(fResult.get(), fRow, index), PQgetlength(fResult.get(), fRow, index));
}

// Makes a new LOB at each call. The query owns it, and the pointer holds until Next, Close or
// another Execute.
TLOBLocator* TOracleQuery::LOBField(int index)
{
    CheckRow(index);
    TOracleType type = FieldType(index);
    // A reference is handed out without reading its content; a null column gives a locator with
    // reference 0, which is null.
    if (IsLocatorColumn(index)) {
        auto lob = std::make_unique<TLOBLocator>(fSession, otBLOB);
        lob->SetLocatorId(PQgetisnull(fResult.get(), fRow, index) ? 0
                                                                  : QByteArray(PQgetvalue(fResult.get(), fRow, index)).toUInt());
        fLobs.push_back(std::move(lob));
        return fLobs.back().get();
    }
    // A value: read whole with the row.
    auto lob = type == otBFile ? std::make_unique<TLOBLocator>(fSession, otBFile)
                               : std::make_unique<TLOBLocator>(nullptr, type == otBLOB ? otBLOB : otCLOB);
    // A null column skips this and leaves the LOB as it was made, which is null.
    if (!PQgetisnull(fResult.get(), fRow, index)) {
        if (type == otBFile) {
            QString dir, file;
            parseBFile(QString::fromUtf8(PQgetvalue(fResult.get(), fRow, index)), dir, file);
            // Only the directory and name are set; the file is read when the LOB is asked for it,
            // which is why it was given the session.
            lob->SetBFile(dir, file);
        } else {
            lob->SetBytes(FieldAsBytes(index));
            // Reading starts at the first byte, wherever SetBytes left the position.
            lob->Seek(0);
        }
    }
    // The list holds pointers, so LOBs handed out earlier for this row stay where they are when it
    // grows.
    fLobs.push_back(std::move(lob));
    return fLobs.back().get();
}
