/*
 * Gives a query held in memory the shape of a database list, so that a form can open it like a
 * saved one. The two factories differ only in the list type, which tells the reader whether the
 * query text is SQL or query XML. Operations that would need stored objects raise an internal
 * error.
 */
#include "topark/QIV_SimpleQueryList.h"

namespace {

const QString kClass = QStringLiteral("TQivSimpleQueryDBList");

// Being noreturn, it lets the methods below that have a result type end without a return
// statement.
[[noreturn]] void NotMeant(const char* AMethod)
{
    QivRaiseInternalError(QivNotMeantToBeCalledText, kClass + QLatin1Char('.') + QString::fromLatin1(AMethod));
}

} // namespace

TQivSimpleQueryDBList::TQivSimpleQueryDBList(TQivDBListType i_listType, const QString& i_query, int i_tableID,
                                             const QString& i_name)
    : fListType(i_listType), fQuery(i_query), fTableID(i_tableID), fName(i_name)
{
}

QivRef<TQivSimpleQueryDBList> TQivSimpleQueryDBList::CreateForCustomSQLQuery(int i_tableID, const QString& i_sql,
                                                                             const QString& i_listName)
{
    // The type and the text must agree, since nothing here checks that the text really is SQL.
    return std::make_shared<TQivSimpleQueryDBList>(ltCustomSQL, i_sql, i_tableID, i_listName);
}

QivRef<TQivSimpleQueryDBList> TQivSimpleQueryDBList::CreateForCustomXMLQuery(int i_tableID, const QString& i_xmlQuery,
                                                                             const QString& i_listName)
{
    return std::make_shared<TQivSimpleQueryDBList>(ltQuery, i_xmlQuery, i_tableID, i_listName);
}

QivRef<IQivTableObjectIterator> TQivSimpleQueryDBList::CreateObjectIterator()
{
    QivRaiseInternalError(QivNotImplementedInListText);
}

TOracleSQL TQivSimpleQueryDBList::GetObjectIDsSQLQuery()
{
    QivRaiseInternalError(QivNotImplementedInListText);
}

void TQivSimpleQueryDBList::RemoveObjects(int, const QStringList&)
{
    NotMeant("RemoveObjects");
}

void TQivSimpleQueryDBList::Add(int, const QStringList&, QStringList&)
{
    NotMeant("Add");
}

TQivDBListSave TQivSimpleQueryDBList::SaveObjects(int, const QStringList&)
{
    NotMeant("SaveObjects");
}

TQivDBListSave TQivSimpleQueryDBList::SaveQuery(const QString&)
{
    NotMeant("SaveQuery");
}
