/*
 * Turns the search form's choices into SQL and keeps the height of its viewer panel. The searches
 * of TQivSearchFormQuery share one builder: they take the search values through BuildConstraints,
 * set joins and ordering, add a constraint on the key where needed, and let QivQuerySQL make the
 * statement. The builder keeps its state from one search to the next, so the order of these steps
 * matters. ResultIDsSQL leaves that builder's constraints alone and uses a list's SQL or a second
 * builder.
 */
#include "forms/U_Sokeskjema.h"

#include "basis/L1DebugWindow.h"
#include "basis/Qiv_DBregister.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "platform/common/QivException.h"
#include "platform/oracle/QivSqlBridge.h"

QString QivInsertFirstRowsHint(const QString& ASQL)
{
    if (ASQL.left(6).toLower() != QLatin1String("select"))
        return ASQL;
    return ASQL.left(7) + QStringLiteral(" /*+FIRST_ROWS(25)*/ ") + ASQL.mid(6);
}

QString QivCountDistinctSQL(const QString& AIDsSQL)
{
    QIV_ASSERT_MSG(AIDsSQL.left(7).compare(QLatin1String("select "), Qt::CaseInsensitive) == 0,
                   "Result-ids SQL must start with select");
    // Both searches start at 7, just past "select ". In "select t.id from obj t" both give 11, so
    // the select list is the 4 characters "t.id" and the rest starts at 17, giving "select
    // count(distinct(t.id)) from obj t".
    const int from = int(AIDsSQL.indexOf(QLatin1String(" from"), 7, Qt::CaseInsensitive));
    const int fromBlank = int(AIDsSQL.indexOf(QLatin1String(" from "), 7, Qt::CaseInsensitive));
    QIV_ASSERT_MSG(from >= 0 && fromBlank >= 0, "Result-ids SQL without from");
    return QStringLiteral("select count(distinct(") + AIDsSQL.mid(7, from - 7) + QStringLiteral(")) from ") +
           AIDsSQL.mid(fromBlank + 6);
}

QString QivPickListSearchSQL(int AListID)
{
    return QStringLiteral("SELECT OBJEKT_ID FROM LISTER__LISTEDATA WHERE LISTE_ID=") + QString::number(AListID);
}

TQivListOpening QivListOpeningOf(const QivRef<IQivDBList>& AList)
{
    QIV_ASSERT(AList != nullptr);
    switch (AList->GetListType()) {
    case ltPickList:
    case ltCustomSQL: return loListSearch;
    case ltQuery: return loStoredQuery;
    default: break;
    }
    QIV_ASSERT_MSG(false, "Ukjent listetype");
    return loListSearch;
}

QString QivListSearchSQL(const QivRef<IQivDBList>& AList, const QivRef<IQIVMetaData>& AMetaData)
{
    QIV_ASSERT(AList != nullptr);
    switch (AList->GetListType()) {
    case ltPickList: return QivPickListSearchSQL(AList->GetListId());
    // whoever opens the list runs its SQL with his own rights: the lists' one gate decides
    case ltCustomSQL: return QivListSQL(AMetaData, AList->GetListId(), AList->GetTableId(), AList->GetQuery()).Text();
    default: break;
    }
    QivRaiseInternalError(QivListTypeNotSupportedText);
}

QList<TQivSortChoice> QivSortChoices(TQivMetaData_Table* ATable)
{
    QIV_ASSERT(ATable != nullptr);
    // These two must stay first and in this order: ApplyOptions recognises them by index 0 and 1,
    // and their id 0 names no field.
    QList<TQivSortChoice> choices{{QivSortNoneText, 0}, {QivSortPrimaryKeyText, 0}};
    for (TQivMetaData_Field* field : ATable->Fields())
        if (!field->Ignore())
            choices.append({field->DisplayName(), field->ID()});
    return choices;
}

// --- TQivSearchFormQuery ------------------------------------------------------------------------

TQivSearchFormQuery::TQivSearchFormQuery(const QivRef<IQIVMetaData>& AMetaData, TQivMetaData_Table* ATable)
    : fMetaData(AMetaData), fTable(ATable)
{
    QIV_ASSERT(AMetaData != nullptr);
    QIV_ASSERT(ATable != nullptr);
    fBuilder = std::make_shared<TQivQueryBuilder>(fMetaData);
    fBuilder->SetIncludeRootTableRowID(true);
    fLayout = std::make_shared<TQivMetaData_FieldLayout>(fMetaData);
    fBuilder->SetFieldLayout(fLayout);
    fBuilder->SetRootTable(ATable);
    // The node is fetched after SetRootTable, so that layout and builder work on the same root
    // node.
    fLayout->SetRootNode(fBuilder->GetRootNode());
}

void TQivSearchFormQuery::ApplyOptions(const QivRef<IQivQueryBuilder>& ABuilder, const TQivSearchOptions& AOptions) const
{
    ABuilder->SetUseOuterJoins(AOptions.UseOuterJoins);
    if (AOptions.SortIndex == 0) {
        ABuilder->SetOrdering(orNone);
    } else if (AOptions.SortIndex == 1) {
        ABuilder->SetOrdering(orPrimaryKey);
    } else {
        // Every index other than 0 and 1 ends here, so SortFieldID must then be the id of a field
        // in the metadata.
        TQivMetaData_Field* field =
            fMetaData->MustFindFieldByID(AOptions.SortFieldID, QStringLiteral("TfrmObjektRedigering.SetOrdering"));
        ABuilder->SetOrdering(orFieldName);
        ABuilder->SetOrderByFieldname(field->FieldName());
    }
}

void TQivSearchFormQuery::ReadValues(const QivRef<IQivQueryBuilder>& ABuilder) const
{
    // Without a callback the search has no values, but the builder still has to enter the
    // customizing state that BuildConstraints would have put it in.
    if (BuildConstraints)
        BuildConstraints(ABuilder);
    else
        ABuilder->SetState(qsCustomizingQuery);
}

TOracleSQL TQivSearchFormQuery::StandardSQL(const TQivSearchOptions& AOptions)
{
    // Joins are set before the values are read; ApplyOptions sets them again along with the
    // ordering.
    fBuilder->SetUseOuterJoins(AOptions.UseOuterJoins);
    ReadValues(fBuilder);
    ApplyOptions(fBuilder, AOptions);
    fBuilder->SetState(qsQueryReady);
    return QivQuerySQL(fBuilder).Around(QivInsertFirstRowsHint);
}

TOracleSQL TQivSearchFormQuery::ListSQL(const QivRef<IQivDBList>& AList, bool AWithValues,
                                     const TQivSearchOptions& AOptions)
{
    QIV_ASSERT(AList != nullptr);
    // Fetched before the builder is touched, so an unsupported list type raises its error while
    // the builder is still as the last search left it.
    const QString listSQL = QivListSearchSQL(AList, fMetaData);
    fBuilder->SetUseOuterJoins(AOptions.UseOuterJoins);
    if (AWithValues) {
        // Back to the initial state first, so that the values are read afresh and not on top of an
        // earlier search.
        fBuilder->SetState(qsInitial);
        ReadValues(fBuilder);
    }
    ApplyOptions(fBuilder, AOptions);
    // Values read above stay; without values the constraints of an earlier search go.
    fBuilder->SetState(qsCustomizingQuery);
    TQivMetaData_Field* key = fTable->MustFindSinglePrimaryKeyField(QStringLiteral("TfrmObjektRedigering.ListSearch"));
    // Added after the last state change, which could otherwise drop it. The root table's key must
    // be a single field, since it is compared with the one id column of the list's SQL.
    fBuilder->GetQueryConstraints()->Add(
        TQivInSubQueryConstraint::ForList(fBuilder->GetRootNode(), key, AList->GetListId(), listSQL));
    return QivQuerySQL(fBuilder);
}

TOracleSQL TQivSearchFormQuery::IDsSQL(const QStringList& AIDs, const TQivSearchOptions& AOptions)
{
    if (AIDs.isEmpty())
        QivRaiseInternalError(QStringLiteral("Ingen objekter å søke etter."), QStringLiteral("TfrmObjektRedigering.SearchIDs"));
    TQivMetaData_Field* key = fTable->MustFindSinglePrimaryKeyField(QStringLiteral("TfrmObjektRedigering.SearchIDs"));
    // Checked before anything of the builder changes.
    QivRef<IQivQueryConstraint> ids = TQivInSubQueryConstraint::ForIDs(fBuilder->GetRootNode(), key, AIDs);
    ApplyOptions(fBuilder, AOptions);
    ReadValues(fBuilder);
    // Has to follow ReadValues: entering the customizing state clears the constraints of an
    // earlier search, and the ids would go with them.
    fBuilder->GetQueryConstraints()->Add(ids);
    return QivQuerySQL(fBuilder);
}

TOracleSQL TQivSearchFormQuery::ResultIDsSQL(const QivRef<IQivDBList>& AList, bool AUseOuterJoins)
{
    if (AList) {
        switch (AList->GetListType()) {
        case ltPickList: return TOracleSQL::Own(QivListSearchSQL(AList, fMetaData));
        // A custom list's text comes from the saved list, so it is marked Stored; the pick list's
        // statement above is built here from a number and is marked Own.
        case ltCustomSQL: return TOracleSQL::Stored(QivListSearchSQL(AList, fMetaData));
        // a stored query's form: the ids its query finds, through the lists' one gate
        case ltQuery: return QivListSQL(fMetaData, AList->GetListId(), AList->GetTableId(), AList->GetQuery());
        default: QivRaiseInternalError(QivListTypeNotSupportedText);
        }
    }
    // A separate builder with a fresh layout keeps the form's own constraints and projection as
    // they are, which PrimaryKeyFieldIndex still reads. Only the root node is shared, and no
    // ordering is set.
    auto builder = std::make_shared<TQivQueryBuilder>(fMetaData);
    builder->SetFieldLayout(std::make_shared<TQivMetaData_FieldLayout>(fMetaData));
    builder->SetRootNode(fBuilder->GetRootNode());
    builder->SetUseOuterJoins(AUseOuterJoins);
    ReadValues(builder);
    builder->SetState(qsQueryReady);
    return QivQuerySQL(builder);
}

int TQivSearchFormQuery::PrimaryKeyFieldIndex() const
{
    TQivMetaData_Field* key = fTable->FindSinglePrimaryKeyField();
    QivRef<IQivMetaData_FieldsInLayout> fields = fBuilder->GetFieldsToDisplay();
    if (!key || !fields)
        return -1;
    for (int i = 0; i < fields->Count(); ++i) {
        QivRef<IQivMetaData_FieldInLayout> entry = fields->GetItem(i);
        // The field alone is not enough: the same table can be joined in again elsewhere in the
        // tree, so the node must be the root too. With the key as second entry of the projection
        // the answer is 1.
        if (entry->GetField() == key && entry->GetTableNode().get() == fBuilder->GetRootNode().get())
            return i;
    }
    return -1;
}

int QivViewerPanelHeight(int AViewerDefaultHeight, int ARightHeight, int AKeptHeight)
{
    const int wanted = AKeptHeight > 0 ? AKeptHeight : AViewerDefaultHeight + 32;
    // With a default of 200 and nothing kept, 232 is wanted: a right side of 600 gives 232, one of
    // 250 gives 200. Below 100 the minimum of 50 wins, and the rows get less than 50.
    return qMax(50, qMin(wanted, ARightHeight - 50));
}

QString QivViewerHeightKey(int ATableID)
{
    return QStringLiteral("qivsokeskjemaviserhoyde_") + QString::number(ATableID);
}

int QivReadViewerHeight(IQiv_DBregister& ARegister, int ATableID)
{
    const QString key = QivViewerHeightKey(ATableID);
    if (!ARegister.egenskapExist(key))
        return 0;
    bool ok = false;
    // Read as text, so that a value that is no number gives 0 like a missing one;
    // QivViewerPanelHeight then falls back to the viewer's default.
    const int height = ARegister.readAsString(key).trimmed().toInt(&ok);
    return ok && height > 0 ? height : 0;
}

void QivWriteViewerHeight(IQiv_DBregister& ARegister, int ATableID, int AHeight)
{
    // The height is stored as given; zero or a negative one reads back as none kept.
    ARegister.writeAsInteger(QivViewerHeightKey(ATableID), AHeight);
}
