/*
 * Holds one composite or array value and converts it to and from the server's text form. The
 * constructor asks the catalogue on the session whether the type is a collection and, for an
 * object type, which attributes it has. From then on the attribute values run parallel to the
 * names, in the column order of the type, and both text directions depend on that order. A new
 * instance is null until an attribute, an element or a text is set, and SetNull takes it back to
 * that state.
 */
#include "platform/oracle/OracleObject.h"

#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleSession.h"

#include <libpq-fe.h>

namespace {

// The field is put in quotes whatever it holds, so commas, brackets and the word NULL inside it
// stay data.
QString QuoteField(const QVariant& v)
{
    QString s = v.toString();
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // before a quote would be doubled too. The text a"b\c becomes "a\"b\\c".
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Splits the inside of "(a,"b",)" or "{a,"b",NULL}" into fields; unquoted empty fields (rows)
// and unquoted NULL (arrays) are null.
QVector<QVariant> SplitFields(const QString& inner, bool isArray)
{
    QVector<QVariant> out;
    // An array with nothing inside has no elements, but a row with nothing inside falls through
    // and gives one null field.
    if (isArray && inner.isEmpty())
        return out;
    int i = 0;
    const int n = inner.size();
    // The loop runs once more after a trailing comma, so the row text "a", gives two fields: a and
    // null.
    while (true) {
        QString cur;
        bool quoted = false;
        while (i < n && inner.at(i) != QLatin1Char(',')) {
            QChar c = inner.at(i);
            if (c == QLatin1Char('"')) {
                quoted = true;
                ++i;
                while (i < n) {
                    QChar d = inner.at(i);
                    if (d == QLatin1Char('\\') && i + 1 < n) {
                        cur += inner.at(i + 1);
                        i += 2;
                    } else if (d == QLatin1Char('"')) {
                        // Only rows write a quote inside quotes as two quotes. In an array it ends
                        // the quoted part, and a quote that is data comes with a backslash.
                        if (!isArray && i + 1 < n && inner.at(i + 1) == QLatin1Char('"')) {
                            cur += d;
                            i += 2;
                        } else {
                            ++i;
                            break;
                        }
                    } else {
                        cur += d;
                        ++i;
                    }
                }
            } else if (c == QLatin1Char('\\') && i + 1 < n) {
                cur += inner.at(i + 1);
                i += 2;
            } else {
                cur += c;
                ++i;
            }
        }
        // The quoted flag keeps "" as an empty text and "NULL" as a word, where the same without
        // quotes would be null.
        if (quoted)
            out << QVariant(cur);
        else if (isArray ? cur.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 : cur.isEmpty())
            out << QVariant();
        else
            out << QVariant(isArray ? cur.trimmed() : cur);
        if (i >= n)
            break;
        ++i; // the comma
    }
    return out;
}

} // namespace

TOracleObject::TOracleObject(TOracleSession* session, const QString& typeName) : fSession(session)
{
    if (!session)
        throw Exception(QStringLiteral("TOracleObject: no session"));
    QString name = typeName.trimmed();
    name.remove(QLatin1Char('"'));
    fTypeName = name.toLower();
    // The catalogue is read directly on the session (a query would need this class to bind).
    TOracleParam type;
    // Both catalogue queries below take this one parameter, the type's name.
    type.value = fTypeName.toUtf8();
    type.isNull = false;
    const QVector<TOracleParam> params{type};
    TOracleSession::TExecResult kind = session->ExecuteNative(
        "select coalesce(b.typcategory, t.typcategory)::text cat, coalesce(b.typrelid, t.typrelid)::bigint rel "
        "from pg_catalog.pg_type t left join pg_catalog.pg_type b on b.oid = t.typbasetype and t.typtype = 'd' "
        "where t.oid = pg_catalog.to_regtype($1)",
        params, false);
    // to_regtype gives null for an unknown name instead of raising, so a missing type shows as no
    // row.
    if (PQntuples(kind.result.get()) == 0)
        throw EOracleError(4043, QStringLiteral("object %1 does not exist").arg(typeName.toUpper()));
    fCollection = QByteArray(PQgetvalue(kind.result.get(), 0, 0)) == "A";
    const qint64 rel =
        PQgetisnull(kind.result.get(), 0, 1) ? 0 : QByteArray(PQgetvalue(kind.result.get(), 0, 1)).toLongLong();
    if (!fCollection) {
        // A type without a relation, such as a plain number type, has no attributes and is refused
        // like a missing one.
        if (rel == 0)
            throw EOracleError(4043, QStringLiteral("object %1 does not exist").arg(typeName.toUpper()));
        // Ordered by attnum because the server writes a row's fields in that order; system columns
        // and dropped ones have no field in the text.
        TOracleSession::TExecResult attributes = session->ExecuteNative(
            "select a.attname::text from pg_catalog.pg_type t left join pg_catalog.pg_type b on b.oid = t.typbasetype "
            "and t.typtype = 'd' join pg_catalog.pg_attribute a on a.attrelid = coalesce(b.typrelid, t.typrelid) "
            "where t.oid = pg_catalog.to_regtype($1) and a.attnum > 0 and not a.attisdropped "
            "order by a.attnum",
            params, false);
        for (int row = 0; row < PQntuples(attributes.result.get()); ++row)
            fAttrNames << QString::fromUtf8(PQgetvalue(attributes.result.get(), row, 0)).toUpper();
        fAttrs.resize(fAttrNames.size());
    }
}

void TOracleObject::SetNull()
{
    // The attributes are emptied but keep their number, so the indexes MustAttr gives stay valid.
    fNull = true;
    fAttrs.fill(QVariant());
    fElements.clear();
}

int TOracleObject::MustAttr(const QString& name) const
{
    int i = fAttrNames.indexOf(name.toUpper());
    if (i < 0)
        throw EOracleError(22806, QStringLiteral("not an object or REF: attribute %1 of %2").arg(name, fTypeName));
    return i;
}

void TOracleObject::SetAttr(const QString& name, const QVariant& value)
{
    // The name is looked up first, so an unknown one changes nothing. Setting an attribute, even
    // to null, makes the instance itself not null.
    fAttrs[MustAttr(name)] = value;
    fNull = false;
}

QVariant TOracleObject::GetAttr(const QString& name) const
{
    return fAttrs.at(MustAttr(name));
}

void TOracleObject::ElementClear()
{
    // Leaves an empty collection, sent as {}, which differs from the null one SetNull leaves.
    fElements.clear();
    fNull = false;
}

void TOracleObject::SetElement(int index, const QVariant& value)
{
    if (index < 0)
        throw EOracleError(6532, QStringLiteral("Subscript outside of limit"));
    // Elements skipped over become null: setting index 2 of an empty collection gives three
    // elements, the first two null.
    if (index >= fElements.size())
        fElements.resize(index + 1);
    fElements[index] = value;
    fNull = false;
}

QVariant TOracleObject::GetElement(int index) const
{
    if (index < 0 || index >= fElements.size())
        throw EOracleError(6533, QStringLiteral("Subscript beyond count"));
    return fElements.at(index);
}

// A null is the bare word NULL in an array and nothing at all in a row, as in (,"b"). Whether the
// instance itself is null does not show in the text, so callers ask IsNull first.
QByteArray TOracleObject::ToText() const
{
    QStringList parts;
    if (fCollection) {
        for (const QVariant& v : fElements)
            parts << (v.isNull() ? QStringLiteral("NULL") : QuoteField(v));
        return (QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
    }
    for (const QVariant& v : fAttrs)
        parts << (v.isNull() ? QString() : QuoteField(v));
    return (QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')')).toUtf8();
}

// Values come back as strings, whatever type was set before.
void TOracleObject::FromText(const QByteArray& text, bool isNull)
{
    if (isNull) {
        SetNull();
        return;
    }
    QString t = QString::fromUtf8(text).trimmed();
    if (fCollection) {
        if (!t.startsWith(QLatin1Char('{'))) // "[0:2]={...}": bounds other than 1
            t = t.mid(t.indexOf(QLatin1Char('=')) + 1);
        fElements = SplitFields(t.mid(1, t.size() - 2), true);
    } else {
        QVector<QVariant> fields = SplitFields(t.mid(1, t.size() - 2), false);
        // Keeps the values parallel to the names: missing fields become null and surplus ones go,
        // such as the single null field that () gives for a type without attributes.
        fields.resize(fAttrNames.size());
        fAttrs = fields;
    }
    fNull = false;
}
