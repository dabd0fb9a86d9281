/*
 * Fetches an object's HTML page from a database package in pieces and joins them. A first call
 * names the table and object, then the text is pulled with one FirstBuffer call and repeated
 * NextBuffer calls. All of them run on the same query, and so on the same connection, in that
 * order.
 */
#include "forms/U_ObjectHTML.h"

#include "basis/L1DebugWindow.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleRoutine.h"

#include <QRegularExpression>

namespace {

const QString kPresentationPackage = QStringLiteral("Qiv_ObjectPresentation");

// A schema name put into the statement text: a plain identifier, nothing else.
bool IsIdentifier(const QString& AText)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    return identifier.match(AText).hasMatch();
}

} // namespace

QString QivGetObjectPresentationHTML(const QivRef<IQivDBServices>& services, TQivMetaData_Table* table,
                                     const QString& objectId)
{
    QIV_ASSERT(services != nullptr);
    QIV_ASSERT(table != nullptr);
    TL1DebugSection section(QStringLiteral("QivGetObjectPresentationHTML"));
    const QString schema = table->SchemaName();
    // An empty schema skips the check and is passed on as it is. A name such as A.B fails on the
    // dot and raises before the query is created.
    if (!schema.isEmpty() && !IsIdentifier(schema))
        throw Exception(QStringLiteral("Ugyldig skjemanavn [%1] for tabellen %2").arg(schema, table->TableName()));
    const auto routine = [&](const char* AName) {
        return TOracleRoutine(schema, kPresentationPackage, QString::fromLatin1(AName), TOracleCallLayout::Positional);
    };
    TOracleQuery query;
    services->AssignConnectionTo(&query);
    // The table and the object go to the database as values, never as part of the text.
    routine("AsHtml")
        .In(QStringLiteral("TableName"), otString)
        .In(QStringLiteral("ObjectId"), otString)
        .In(QStringLiteral("Style"), otString)
        .Returns(otInteger)
        .Call(query, {table->TableName(), objectId, QStringLiteral("Pendra")});
    const TOracleRoutine first = routine("FirstBuffer").Out(QStringLiteral("Buffer"), otString);
    const TOracleRoutine next = routine("NextBuffer").Out(QStringLiteral("Buffer"), otString);
    QString page;
    QString piece = first.Call(query, {}).Params.value(0).toString();
    // An empty piece marks the end: the pieces "ab", "cd" and "" give "abcd". If the first piece
    // is already empty, the page is empty and NextBuffer is not called.
    while (!piece.isEmpty()) {
        page += piece;
        piece = next.Call(query, {}).Params.value(0).toString();
    }
    return page;
}
