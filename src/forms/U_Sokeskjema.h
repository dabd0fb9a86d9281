#pragma once
// What the search form does without its window: the rules by which its searches become SQL (the
// standard search with its first-rows hint, the search behind a saved list, the search over given
// object ids), the SQL of the result's ids and the counting of distinct objects, the sorting
// choices, and which column of a result holds the objects' key.
//
// The search values come from the form's search inspector: the query hands the builder to
// BuildConstraints, which puts the builder in its customizing state and adds one constraint per
// value.
#include "basis/QIV_Basis.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_QuerySystem.h"
#include "platform/oracle/OracleTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class IQIVMetaData;
class IQiv_DBregister;
class IQivDBList;
class TQivMetaData_Table;

// The messages of the search form.
inline const QString QivWaitForPreviousSearchText =
    QStringLiteral("Du må vente til forrige søk har gjort seg ferdig før du kan starte et nytt søk.");
inline const QString QivListTableMissingText = QStringLiteral("Fant ikke tilhørende tabell");
inline const QString QivEmptyListQueryText =
    QStringLiteral("Lista skulle vært definert via en XML query, men var tom.");
inline const QString QivListTypeNotSupportedText = QStringLiteral("Denne listetypen er ikke støttet her.");
inline const QString QivCountDistinctText = QStringLiteral("Antall unike objekter/poster i søkeresultatet: ");
inline const QString QivNoQueryBuilderText = QStringLiteral("Ingen queryBuilder aktiv.");
inline const QString QivSortNoneText = QStringLiteral("...ingen...");
inline const QString QivSortPrimaryKeyText = QStringLiteral("...primærnøkkel...");

// The standard search's hint: when the statement starts with "select" (any case), the hint goes
// in after the seventh character, which thus stands on both sides of it.
QString QivInsertFirstRowsHint(const QString& ASQL);
// The count of distinct objects of a result-ids SQL: "select count(distinct(" + the select list
// + ")) from " + the rest. The SQL must start with "select ".
QString QivCountDistinctSQL(const QString& AIDsSQL);
// The objects of a pick list.
QString QivPickListSearchSQL(int AListID);

// What opening a saved list runs: the list search (pick lists, custom-SQL lists) or the list's
// stored query (query lists). Any other kind is an assertion.
enum TQivListOpening { loListSearch, loStoredQuery };
TQivListOpening QivListOpeningOf(const QivRef<IQivDBList>& AList);
// The SQL of a list search: the pick list's, or the SQL of a custom-SQL list as the lists' one
// gate (QivListSQL) gives it for AMetaData's model. An internal error for the other kinds.
QString QivListSearchSQL(const QivRef<IQivDBList>& AList, const QivRef<IQIVMetaData>& AMetaData);

// The sorting choices of a table: "...ingen...", "...primærnøkkel...", then every field not
// marked to be ignored (its display name, with its id).
struct TQivSortChoice {
    QString Text;
    int FieldID = 0;
};
QList<TQivSortChoice> QivSortChoices(TQivMetaData_Table* ATable);

// The viewer below the rows (the combined display mode): its height is the one the user left it
// at, kept per table in the settings register, or else the viewer's own height + 32; either leaves
// at least 50 of the right-hand side to the rows and is at least 50 itself.
int QivViewerPanelHeight(int AViewerDefaultHeight, int ARightHeight, int AKeptHeight = 0);
// The key of the height kept for a table: "qivsokeskjemaviserhoyde_" + the table id.
QString QivViewerHeightKey(int ATableID);
// The kept height of the table's viewer; 0 when none is kept (or what is kept is no height).
int QivReadViewerHeight(IQiv_DBregister& ARegister, int ATableID);
void QivWriteViewerHeight(IQiv_DBregister& ARegister, int ATableID, int AHeight);

// How a search is ordered and joined, as the form's controls say.
struct TQivSearchOptions {
    bool UseOuterJoins = true; // "Vis alle"
    int SortIndex = 1;         // index among the sorting choices
    int SortFieldID = 0;       // the chosen field's id from index 2 on
};

// The query machinery of one search form: the builder (root table the form's, the root table's
// ROWID first in its projection) and the working result layout it projects.
class TQivSearchFormQuery {
public:
    TQivSearchFormQuery(const QivRef<IQIVMetaData>& AMetaData, TQivMetaData_Table* ATable);

    QivRef<IQivQueryBuilder> Builder() const { return fBuilder; }
    QivRef<IQivMetaData_FieldLayout> Layout() const { return fLayout; }
    TQivMetaData_Table* Table() const { return fTable; }

    // Puts the search values into a builder (the search inspector's BuildConstraints).
    std::function<void(const QivRef<IQivQueryBuilder>&)> BuildConstraints;

    // Each statement comes with the rule it runs under: one that holds a saved list's SQL runs
    // read-only.
    // The standard search, with the first-rows hint.
    TOracleSQL StandardSQL(const TQivSearchOptions& AOptions);
    // The search restricted to a saved list (pick list or custom-SQL list); with the search values
    // when asked (a search started on a list form), without when the list is opened.
    TOracleSQL ListSQL(const QivRef<IQivDBList>& AList, bool AWithValues, const TQivSearchOptions& AOptions);
    // The search over object ids, under the search values. The ids must be whole numbers; an
    // empty list is an internal error.
    TOracleSQL IDsSQL(const QStringList& AIDs, const TQivSearchOptions& AOptions);
    // The ids of the result: a list form's list SQL; without list, the ids of the objects the
    // current search values match, through a builder of their own.
    TOracleSQL ResultIDsSQL(const QivRef<IQivDBList>& AList, bool AUseOuterJoins);

    // The dataset field index of the root table's key in the last search's result (the ROWID
    // column is not a dataset field); -1 when the table has no key of one field or the projection
    // lacks it.
    int PrimaryKeyFieldIndex() const;

private:
    void ApplyOptions(const QivRef<IQivQueryBuilder>& ABuilder, const TQivSearchOptions& AOptions) const;
    void ReadValues(const QivRef<IQivQueryBuilder>& ABuilder) const;

    QivRef<IQIVMetaData> fMetaData;
    TQivMetaData_Table* fTable;
    QivRef<IQivQueryBuilder> fBuilder;
    QivRef<IQivMetaData_FieldLayout> fLayout;
};
