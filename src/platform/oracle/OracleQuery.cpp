#include "platform/oracle/OracleQuery.h"

#include "platform/oracle/OracleObject.h"
#include "platform/oracle/QivSqlBridge.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <libpq-fe.h>

namespace {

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

QString normaliseName(const QString& name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    return n.toUpper();
}

QByteArray unescapeBytea(const char* text)
{
    size_t len = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &len);
    QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(len));
    PQfreemem(bytes);
    return data;
}

// "12.12.2026 10:00:00[.123456][ UTC]" (German date style) or "12.12.2026"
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
            QString frac = t.mid(20, end - 20).leftJustified(3, QLatin1Char('0')).left(3);
            time = time.addMSecs(frac.toInt());
        }
    }
    return QDateTime(d, time);
}

// "(DIR,name)" or "(DIR,\"name with, comma\")"
void parseBFile(const QString& text, QString& dir, QString& file)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2);
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < t.size(); ++i) {
        QChar c = t.at(i);
        if (quoted) {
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
    parts << cur;
    dir = parts.value(0);
    file = parts.value(1);
}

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

} // namespace

// --- TLOBLocator ------------------------------------------------------------------------------

TLOBLocator::TLOBLocator(TOracleSession* session, TOracleType type) : fSession(session), fType(type) {}

std::unique_ptr<TLOBLocator> TLOBLocator::CreateTemporary(TOracleSession* session, TOracleType type)
{
    auto lob = std::make_unique<TLOBLocator>(session, type);
    lob->fNull = false; // an empty temporary LOB, not a null one
    return lob;
}

void TLOBLocator::Load()
{
    if (fLoaded)
        return;
    fLoaded = true;
    if (fType == otBFile) {
        if (!fSession)
            throw EOracleError(OraCode::NotConnected, QStringLiteral("not connected to ORACLE"));
        fData = fSession->ReadBFile(fDirectory, fFileName);
    }
}

qint64 TLOBLocator::Size()
{
    Load();
    return fData.size();
}

QByteArray TLOBLocator::AsBytes()
{
    Load();
    return fData;
}

QString TLOBLocator::AsString()
{
    Load();
    return QString::fromUtf8(fData);
}

void TLOBLocator::SetBytes(const QByteArray& data)
{
    fData = data;
    fNull = false;
    fLoaded = true;
    fPosition = data.size();
}

void TLOBLocator::SetString(const QString& text)
{
    SetBytes(text.toUtf8());
}

void TLOBLocator::Write(const QByteArray& data)
{
    Load();
    if (fPosition > fData.size())
        fData.resize(fPosition, '\0');
    fData.replace(fPosition, qMin<qint64>(data.size(), fData.size() - fPosition), data);
    fPosition += data.size();
    fNull = false;
}

QByteArray TLOBLocator::Read(qint64 maxSize)
{
    Load();
    QByteArray part = fData.mid(fPosition, maxSize);
    fPosition += part.size();
    return part;
}

void TLOBLocator::SaveToFile(const QString& fileName)
{
    Load();
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(fileName, f.errorString()));
    const QByteArray part = fData.mid(fPosition);
    if (f.write(part) != part.size())
        throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(fileName, f.errorString()));
}

void TLOBLocator::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(fileName, f.errorString()));
    SetBytes(f.readAll());
}

std::unique_ptr<QIODevice> TLOBLocator::OpenStream()
{
    Load();
    auto buf = std::make_unique<QBuffer>();
    buf->setData(fData);
    buf->open(QIODevice::ReadOnly);
    buf->seek(qMin<qint64>(fPosition, fData.size()));
    return buf;
}

void TLOBLocator::SetBFile(const QString& directory, const QString& fileName)
{
    fType = otBFile;
    fDirectory = directory;
    fFileName = fileName;
    fNull = directory.isEmpty() && fileName.isEmpty();
    fLoaded = fNull;
    fData.clear();
}

bool TLOBLocator::FileExists()
{
    if (fNull || !fSession)
        return false;
    QVector<TOracleParam> p(2);
    p[0].value = fDirectory.toUtf8();
    p[0].isNull = false;
    p[1].value = fFileName.toUtf8();
    p[1].isNull = false;
    auto r = fSession->ExecuteNative(
        QByteArrayLiteral("SELECT qiv_support.bfile_exists(qiv_support.bfilename($1, $2))"), p, false);
    return PQntuples(r.result.get()) == 1 && PQgetvalue(r.result.get(), 0, 0)[0] == 't';
}

// --- TOracleQuery -----------------------------------------------------------------------------

TOracleQuery::TOracleQuery(QObject* owner) : QObject(owner) {}

TOracleQuery::~TOracleQuery() = default;

void TOracleQuery::SetSQL(const QString& sql)
{
    Close();
    fSQL = sql;
}

void QivAppendSqlLine(QString& sql, const QString& line)
{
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
    if (Variable* v = FindVariable(n)) {
        v->type = type;
        v->value = QVariant();
        v->lob = nullptr;
        v->object = nullptr;
        return;
    }
    fVariables.push_back(Variable{n, type, QVariant(), nullptr, nullptr});
}

void TOracleQuery::DeleteVariables()
{
    fVariables.clear();
}

TOracleQuery::Variable* TOracleQuery::FindVariable(const QString& name)
{
    QString n = normaliseName(name);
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
    v->lob = nullptr;
}

void TOracleQuery::SetComplexVariable(const QString& name, TLOBLocator* lob)
{
    Variable* v = FindVariable(name);
    if (!v)
        throw Exception(QStringLiteral("Variable %1 does not exist").arg(name));
    v->lob = lob;
    v->value = QVariant();
}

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
    if (v->lob)
        return v->lob->IsNull() ? QVariant() : QVariant(v->lob->AsBytes());
    return v->value;
}

QString TOracleQuery::VariableName(int index) const
{
    return QLatin1Char(':') + fVariables.value(index).name;
}

int TOracleQuery::VariableIndex(const QString& name) const
{
    QString n = normaliseName(name);
    for (int i = 0; i < fVariables.size(); ++i)
        if (fVariables[i].name == n)
            return i;
    return -1;
}

QString TOracleQuery::VariantToText(const QVariant& v, TOracleType type)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        if (type == otPLSQLBoolean)
            return v.toBool() ? QStringLiteral("t") : QStringLiteral("f");
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // the shortest text that reads back as the same double: 0.1 is stored as 0.1, not as
        // 0.10000000000000001
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        break;
    }
    if (type == otPLSQLBoolean) {
        QString s = v.toString().trimmed().toLower();
        return (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("f")) ? QStringLiteral("f")
                                                                                                 : QStringLiteral("t");
    }
    return v.toString();
}

TOracleParam TOracleQuery::ToParam(const QVariant& value, TOracleType type, TLOBLocator* lob)
{
    TOracleParam p;
    if (lob) {
        if (lob->IsNull())
            return p;
        p.isNull = false;
        if (lob->LOBType() == otBLOB) {
            p.value = lob->AsBytes();
            p.binary = true;
            p.typeOid = ByteaOid;
        } else {
            p.value = lob->AsBytes();
        }
        return p;
    }
    if (!value.isValid() || value.isNull())
        return p;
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
    QString text = VariantToText(value, type);
    if (text.isEmpty())
        return p; // an empty string is NULL, as in Oracle
    p.value = text.toUtf8();
    p.isNull = false;
    return p;
}

TOracleParam TOracleQuery::ObjectOrParam(const Variable& v)
{
    if (!v.object)
        return ToParam(v.value, v.type, v.lob);
    TOracleParam p;
    if (v.object->IsNull())
        return p;
    p.value = v.object->ToText();
    p.isNull = false;
    return p;
}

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

void TOracleQuery::Execute()
{
    if (!fSession)
        throw EAssertionFailed(QStringLiteral("TOracleQuery.Execute: no session"));
    Close();
    TQivBridgeStatement st = TQivSqlBridge::Translate(fSQL);
    QVector<TOracleParam> params;
    QVector<TOracleType> types;
    params.reserve(st.binds.size());
    QVector<Variable*> vars;
    QStringList typeNames;
    for (const QString& b : std::as_const(st.binds)) {
        Variable* v = FindVariable(b);
        if (!v)
            throw EOracleError(OraCode::NotAllVariablesBound, QStringLiteral("not all variables bound"));
        vars << v;
        types << v->type;
        typeNames << (v->object ? v->object->TypeName() : QString());
        params << ObjectOrParam(*v);
    }
    if (st.kind == TQivBridgeStatement::Kind::Block) {
        TOracleSession::TExecResult r = fSession->ExecuteBlock(st, types, params, typeNames);
        fRowsProcessed = 1;
        pg_result* res = r.result.get();
        if (res && PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1 && !vars.isEmpty()) {
            for (int i = 0; i < vars.size() && i < PQnfields(res); ++i) {
                Variable* v = vars[i];
                if (v->object) {
                    v->object->FromText(QByteArray(PQgetvalue(res, 0, i), PQgetlength(res, 0, i)),
                                        PQgetisnull(res, 0, i));
                    continue;
                }
                QVariant value;
                // An empty text is NULL, as in Oracle ("substr('abc', 5)" gives no empty string).
                const bool emptyText = v->type == otString && !v->lob && PQgetlength(res, 0, i) == 0;
                if (!PQgetisnull(res, 0, i) && !emptyText) {
                    value = ConvertValue(PQgetvalue(res, 0, i), PQgetlength(res, 0, i), PQftype(res, i), fSession);
                    if (v->type == otInteger && value.typeId() != QMetaType::LongLong)
                        value = QVariant(static_cast<qlonglong>(qRound64(value.toDouble())));
                    else if (v->type == otPLSQLBoolean)
                        value = QVariant(value.toBool());
                }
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
    TOracleSession::TExecResult r;
    try {
        r = fSession->Execute(st, params);
    } catch (const EOracleError& e) {
        // Where the server cannot tell a parameter's type from its use ("select :x from dual",
        // "nvl2(:x, ...)"), say it: the declared type of each variable.
        if (e.SqlState() != QLatin1String("42P18") && e.SqlState() != QLatin1String("42P08"))
            throw;
        for (int i = 0; i < params.size(); ++i)
            if (!params[i].typeOid)
                params[i].typeOid = PgTypeOidFor(types[i]);
        r = fSession->Execute(st, params);
    }
    fRowsProcessed = r.rowsProcessed;
    if (r.result && PQresultStatus(r.result.get()) == PGRES_TUPLES_OK) {
        fResult = std::move(r.result);
        fHasRows = true;
        fRow = 0;
        int n = PQnfields(fResult.get());
        fFieldNames.reserve(n);
        for (int i = 0; i < n; ++i) {
            QString name = QString::fromUtf8(PQfname(fResult.get(), i));
            fFieldNames << (name == name.toLower() ? name.toUpper() : name);
        }
        if (st.kind == TQivBridgeStatement::Kind::Query)
            fRowsProcessed = PQntuples(fResult.get()) > 0 ? 1 : 0;
    }
}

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
    return !fHasRows || fRow >= PQntuples(fResult.get());
}

void TOracleQuery::Next()
{
    if (!Eof()) {
        ++fRow;
        fLobs.clear();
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
    return fFieldNames.size();
}

QString TOracleQuery::FieldName(int index) const
{
    return fFieldNames.value(index);
}

int TOracleQuery::FieldIndex(const QString& name) const
{
    QString n = name.trimmed();
    for (int i = 0; i < fFieldNames.size(); ++i)
        if (fFieldNames[i].compare(n, Qt::CaseInsensitive) == 0)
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

void TOracleQuery::CheckRow(int index) const
{
    if (index < 0 || index >= fFieldNames.size())
        throw Exception(QStringLiteral("Field index %1 out of range").arg(index));
    if (Eof())
        throw EOracleError(OraCode::NoData, QStringLiteral("no data found"));
}

unsigned int TOracleQuery::FieldPgType(int index) const
{
    return fHasRows ? PQftype(fResult.get(), index) : 0;
}

TOracleType TOracleQuery::OracleTypeOf(unsigned int t, TOracleSession* session)
{
    if (session && t && t == session->BFileTypeOid())
        return otBFile;
    switch (t) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: return otInteger;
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

QVariant TOracleQuery::ConvertValue(const char* text, int length, unsigned int t, TOracleSession* session)
{
    switch (t) {
    case BoolOid: return QVariant(text[0] == 't');
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case NumericOid: {
        QByteArray b = QByteArray::fromRawData(text, length);
        bool ok = false;
        qlonglong i = b.toLongLong(&ok);
        if (ok)
            return QVariant(i);
        return QVariant(b.toDouble());
    }
    case Float4Oid:
    case Float8Oid: return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case DateOid: return QVariant(QDate::fromString(QString::fromLatin1(text, length), QStringLiteral("dd.MM.yyyy")));
    case TimestampOid:
    case TimestampTzOid: return QVariant(parseGermanTimestamp(QString::fromLatin1(text, length)));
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
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    if (t == BoolOid)
        return PQgetvalue(fResult.get(), fRow, index)[0] == 't' ? QStringLiteral("1") : QStringLiteral("0");
    if (t == ByteaOid)
        return QString::fromUtf8(FieldAsBytes(index));
    if (fSession && t == fSession->BFileTypeOid()) {
        QString dir, file;
        parseBFile(QString::fromUtf8(PQgetvalue(fResult.get(), fRow, index)), dir, file);
        return QString::fromUtf8(fSession->ReadBFile(dir, file));
    }
    return QString::fromUtf8(PQgetvalue(fResult.get(), fRow, index), PQgetlength(fResult.get(), fRow, index));
}

qint64 TOracleQuery::VariantToInteger(const QVariant& v)
{
    if (v.isNull())
        return 0;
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
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

QByteArray TOracleQuery::FieldAsBytes(int index) const
{
    CheckRow(index);
    if (PQgetisnull(fResult.get(), fRow, index))
        return QByteArray();
    if (PQftype(fResult.get(), index) == ByteaOid)
        return unescapeBytea(PQgetvalue(fResult.get(), fRow, index));
    return QByteArray(PQgetvalue(fResult.get(), fRow, index), PQgetlength(fResult.get(), fRow, index));
}

TLOBLocator* TOracleQuery::LOBField(int index)
{
    CheckRow(index);
    TOracleType type = FieldType(index);
    auto lob = std::make_unique<TLOBLocator>(fSession, type == otBFile ? otBFile : (type == otBLOB ? otBLOB : otCLOB));
    if (!PQgetisnull(fResult.get(), fRow, index)) {
        if (type == otBFile) {
            QString dir, file;
            parseBFile(QString::fromUtf8(PQgetvalue(fResult.get(), fRow, index)), dir, file);
            lob->SetBFile(dir, file);
        } else {
            lob->SetBytes(FieldAsBytes(index));
            lob->Seek(0);
        }
    }
    fLobs.push_back(std::move(lob));
    return fLobs.back().get();
}
