#pragma once
// A list of objects that lives only in memory: a name, the objects' table and a query, either an
// SQL text that selects the ids or a query in the query XML. A search form opens it as it opens a
// saved list (BrowseList) and shows its objects under its name. It is read-only and has no id.
#include "meta/QIV_MetaData.h"

class TQivSimpleQueryDBList : public TInterfacedObject, public IQivDBList {
public:
    static QivRef<TQivSimpleQueryDBList> CreateForCustomSQLQuery(int i_tableID, const QString& i_sql,
                                                                 const QString& i_listName);
    static QivRef<TQivSimpleQueryDBList> CreateForCustomXMLQuery(int i_tableID, const QString& i_xmlQuery,
                                                                 const QString& i_listName);

    QString GetComment() override { return QString(); }
    int GetListId() override { return -1; }
    QString GetName() override { return fName; }
    QString GetQuery() override { return fQuery; }
    int GetTableId() override { return fTableID; }
    TQivDBListType GetListType() override { return fListType; }
    bool GetWriteable() override { return false; }
    void SetQuery(const QString& i_query) override { fQuery = i_query; }
    // Not made for this list: the search form reads its type and its query.
    QivRef<IQivTableObjectIterator> CreateObjectIterator() override;
    TOracleSQL GetObjectIDsSQLQuery() override;
    // The list holds no objects of its own: internal errors.
    void RemoveObjects(int i_tableId, const QStringList& i_objectIDs) override;
    void Add(int i_tableId, const QStringList& i_objectIDs, QStringList& o_addedIDs) override;
    TQivDBListSave SaveObjects(int i_tableId, const QStringList& i_objectIDs) override;
    TQivDBListSave SaveQuery(const QString& i_query) override;

    TQivSimpleQueryDBList(TQivDBListType i_listType, const QString& i_query, int i_tableID, const QString& i_name);

private:
    TQivDBListType fListType;
    QString fQuery;
    int fTableID;
    QString fName;
};

inline const QString QivNotMeantToBeCalledText = QStringLiteral("Ikke ment å kalles");
inline const QString QivNotImplementedInListText = QStringLiteral("Ikkje implementert");
