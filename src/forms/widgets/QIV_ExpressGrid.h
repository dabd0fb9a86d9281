#pragma once
// The one result grid of the program, and the operations forms use on it.
//
// Every search result, list and picker is a TQivGrid over a dataset. The grid has two modes:
//   - grid mode (where it starts): only the rows shown are fetched from the dataset's server-side
//     cursor, and the dataset's current row follows the focused row;
//   - the sorting-and-grouping mode ("Sortering/Gruppering"): all rows are loaded into the grid,
//     which then sorts, groups (group rows with " Antall: #"), fits column widths and exports
//     the marked rows.
// In grid mode the grid shows the row the dataset edits or inserts: a new row not posted yet
// stands where the dataset puts it (after the rows or before the current one) and is typed into
// cell by cell like the others; moving off the row posts it (a refused post keeps the row and
// says why), Escape cancels it. A new row begun in the sorting-and-grouping mode brings the
// grid back to grid mode.
// A grid may show, as its form asks:
//   - a filter button in each column's header, dropping down the column's values (at most
//     kFilterMaxValues, kFilterVisibleRows at a time); a value chosen keeps only its rows, in the
//     sorting-and-grouping mode, and the filter bar below the grid says what is filtered and
//     takes the filter off;
//   - a footer under each expanded group with its summary (" Antall: #");
//   - an indicator column left of the rows marking the focused row, and the row being edited or
//     inserted;
//   - an incremental search: what the user types with the grid focused finds the first row, from
//     the focused one on, whose value in the focused column begins with it.
// Forms reach the grid's view, model and key fields only through the QivExpressGrid_ routines.
#include "basis/QIV_Basis.h"
#include "basis/QIV_PictureSource.h"
#include "platform/oracle/OracleDataSet.h"

#include <QAbstractItemModel>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTreeView>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QFrame;
class QListWidget;
class QToolButton;
class TQivGrid;

// How a column shows its value: gckYesNo shows a yes/no field's "1" and "0" as "Ja" and "Nei".
enum TQivGridColumnKind { gckText, gckMemo, gckImage, gckYesNo };

// One column of the grid: bound to a dataset field by name, or unbound (empty field name).
struct TQivGridColumn {
    QString FieldName;
    QString Caption;
    int Width = 0; // pixels; 0: the view's default
    TQivGridColumnKind Kind = gckText;
    // The field's index in the dataset, -1 when unbound (kept by the grid).
    int FieldIndex = -1;
    // A lookup column: what is shown (and exported) for the value, a person's name for its id.
    std::function<QVariant(const QVariant&)> Lookup = nullptr;
};

// Roles of the grid's model beyond Qt's own.
namespace QivGridRole {
// The value as the dataset holds it.
constexpr int Value = Qt::UserRole + 1;
// True on a group row.
constexpr int IsGroup = Qt::UserRole + 2;
// The decoded picture of an image column (a QImage), read once and kept while the row is near.
constexpr int Image = Qt::UserRole + 3;
// True on a group's footer row.
constexpr int IsFooter = Qt::UserRole + 4;
// What an image cell shows (a TQivGridPictureState).
constexpr int PictureState = Qt::UserRole + 5;
} // namespace QivGridRole

// The picture of an image cell: none (an empty value), on its way, shown, or not to be shown (the
// file cannot be read, or its bytes are no picture; the cell's tool tip says why).
enum TQivGridPictureState { gpsNone, gpsComing, gpsShown, gpsUnreadable };
// What a cell shows in place of its picture while it comes, and when it cannot be shown.
inline const QString QivGridPictureComingText = QStringLiteral("Henter bilde …");
inline const QString QivGridPictureUnreadableText = QStringLiteral("Kan ikke vise bildet");

// The summary of a group, on its group row and in its footer: # is the number of rows.
inline constexpr char16_t kQivGroupSummaryFormat[] = u" Antall: #";

// What a column's filter keeps.
struct TQivGridFilter {
    enum TKind { fkValue, fkBlanks, fkNonBlanks };
    TKind Kind = fkValue;
    QString Text; // fkValue: the value as the grid shows it
    bool operator==(const TQivGridFilter& AOther) const { return Kind == AOther.Kind && Text == AOther.Text; }
};

// What the indicator column shows for a row.
enum TQivRowIndicator { riNone, riFocused, riEditing, riInserting };

// The text of a value as the collection database shows it: dates "dd.MM.yyyy" (with the time
// when it is not midnight), numbers without trailing zeros, null as empty.
QString QivGridValueText(const QVariant& AValue);
// The text of a yes/no field's value: "1" is "Ja", "0" is "Nei", null is empty; any other value
// shows as it is.
QString QivGridYesNoText(const QVariant& AValue);
// The text a cell of the column shows for a value (a lookup's, a yes/no field's, a memo's on one
// line, or the value's own).
QString QivGridColumnText(const TQivGridColumn& AColumn, const QVariant& AValue);
// The bytes of a picture value: a BLOB's bytes, or the file a BFILE names read through the session.
QByteArray QivGridImageBytes(const QVariant& AValue, TOracleSession* ASession);
// Where the picture source reads the file a BFILE value names ("(DIRECTORY,file name)"); an empty
// request for any other value.
TQivPictureRequest QivGridStoredPictureRequest(const QVariant& AValue);

// The model behind the grid: flat rows read from the dataset on demand in grid mode; in the
// sorting-and-grouping mode a tree of group rows over all rows loaded.
class TQivGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TQivGridModel(TQivGrid* AGrid);
    ~TQivGridModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

    // The record of the new row the dataset inserts (not posted yet).
    static constexpr int kNewRecord = -2;
    // The data row of an index: its row number in the dataset (grid mode) or its loaded record
    // (sorting-and-grouping mode); kNewRecord for the new row; -1 for a group row or an invalid
    // index.
    int RecordOf(const QModelIndex& AIndex) const;
    // The model row of the row the dataset edits or inserts (grid mode); -1 when none.
    int EditedRow() const;
    // A field's value in a record (a row number in grid mode), by dataset field index.
    QVariant RecordValue(int ARecord, int AFieldIndex) const;
    // The cell values read so far: a paint reads each cell it shows once, whatever it asks of it.
    qint64 CellReads() const { return fCellReads; }
    // The dataset bookmark of a record.
    qint64 RecordBookmark(int ARecord) const;
    // Number of grouping levels (0 in grid mode or without grouping).
    int GroupLevels() const { return fGroupColumns.size(); }
    bool IsLoaded() const { return fLoaded; }
    int LoadedCount() const { return fRecords.size(); }
    // The data rows in the order the grid shows them (groups expanded; filtered out rows left out).
    QVector<int> RecordsInViewOrder() const;
    // The model index of the data row at a position of RecordsInViewOrder, in a column.
    QModelIndex IndexAtViewPosition(int APosition, int AColumn) const;
    // The texts a column's values show, each once, in the column's sort order, at most
    // AMaxCount, blanks left out: of the loaded rows that the other columns' filters keep, or
    // in grid mode of the rows fetched so far that the dataset holds.
    QStringList ColumnValueTexts(int AColumn, int AMaxCount) const;
    // The filters by column (sorting-and-grouping mode); setting them shows only the rows that
    // every filter keeps.
    QMap<int, TQivGridFilter> Filters() const { return fFilters; }
    void SetFilters(const QMap<int, TQivGridFilter>& AFilters);
    // The text a record shows in a column (as the filters and the search read it).
    QString CellText(int ARecord, int AColumn) const;
    // A footer row under each group (shown when the group is expanded).
    void SetGroupFooters(bool AOn);
    bool GroupFooters() const { return fFooters; }

    // Grid mode again: drops the loaded rows.
    void UseDataSet();
    // Loads every row of the dataset (the dataset's own position is kept).
    void LoadAll();
    void SetGroupColumns(const QVector<int>& AColumns);
    QVector<int> GroupColumns() const { return fGroupColumns; }
    QVector<QPair<int, Qt::SortOrder>> SortColumns() const { return fSortColumns; }
    // Columns changed: the model starts again.
    void ColumnsChanged();
    void SetEditing(bool AOn) { fEditing = AOn; }
    bool Editing() const { return fEditing; }
    // Editing also in the sorting-and-grouping mode, for a grid whose rows are all loaded to be
    // typed into (the row shown follows the dataset's row as it is edited and stored).
    void SetEditingWhenLoaded(bool AOn) { fEditLoaded = AOn; }
    // While set, fetchMore leaves the dataset alone: the view lays itself out over rows that
    // fill it already.
    void SetFetchHeld(bool AHeld) { fFetchHeld = AHeld; }

private:
    struct Record {
        QVector<QVariant> values;
        qint64 bookmark = 0;
    };
    struct Group {
        int parent = -1;    // parent group, -1 for a top group
        int level = 0;
        QVariant value;
        int first = 0, count = 0;  // its range in fOrder
        QVector<int> children;     // child groups (empty on the last level)
    };
    void Rebuild();
    QModelIndex GroupIndex(int AGroup, int AColumn) const;
    QVariant GroupData(int AGroup, int AColumn, int ARole) const;
    QVariant FooterData(int AGroup, int AColumn, int ARole) const;
    // Whether the record passes every filter but the one on ASkipColumn.
    bool Passes(int ARecord, int ASkipColumn) const;
    // A role of a data cell; AValue holds the cell's value once a role has read it.
    QVariant CellData(int ARecord, int AColumn, int ARole, std::optional<QVariant>& AValue) const;
    // The record of a data cell that can be read now; -1 for a group row, an invalid index, or a
    // row the busy server still has (it is shown once the server is free).
    int ReadableRecord(const QModelIndex& AIndex) const;
    void DataSetReset();
    // A reopen of the dataset begins: the rows shown, a few and not being typed into, are noted
    // cell by cell, and kept from the close to the open. The same number of rows again draws
    // only the cells that changed, with no rows going and coming (and laid out anew).
    void NoteRowsForReopen();
    bool KeptRowsTakeNewResult();
    void ReopenEnded();
    // Grid mode: every row shown goes (with the pictures read for them).
    void RemoveShownRows();
    // Grid mode: the rows a result shows as it opens (none while the dataset is closed).
    int FirstShown() const
    {
        return fDataSet && fDataSet->Active() ? qMin(fDataSet->RecordCount(), qMax(1, fDataSet->FetchBatch)) : 0;
    }
    // A row changed, came or went, or the state changed, before the close: the note is out of date.
    void ForgetNotedRows()
    {
        if (!fKeeping)
            fNoted.clear();
    }
    // Editing when loaded: the copy of the dataset's row takes its values (being typed, or stored).
    void TakeLoadedRow(int ARow);
    // The dataset's state changed: the new row is shown or goes, an edited row shows its values.
    void DataSetStateChanged();
    // Inside a reset: the dataset's new row is shown where it stands, with the rows already
    // fetched up to it.
    void TakeNewRow();
    // A dataset row's model row and back (the new row shifts the rows after it).
    int ModelRowOf(int ADataRow) const { return fNewRow >= 0 && ADataRow >= fNewRow ? ADataRow + 1 : ADataRow; }

    TQivGrid* fGrid;
    QPointer<TOracleDataSet> fDataSet;
    int fShown = 0;          // grid mode: the rows the view has been given
    int fNewRow = -1;        // grid mode: the model row of the new row not posted yet
    bool fLoaded = false;    // the sorting-and-grouping mode's rows are loaded
    bool fEditing = false;
    bool fEditLoaded = false;
    bool fFetchHeld = false;
    QVector<QVector<QVariant>> fNoted; // each shown row's cells as the reopen began
    bool fKeeping = false;             // closed in a reopen: the noted rows are shown still
    TDataSetState fState = dsInactive; // the dataset's state as last told
    QVector<Record> fRecords;
    QVector<int> fOrder;     // record indexes in sorted order
    QVector<Group> fGroups;
    QVector<int> fTopGroups;
    QVector<int> fGroupColumns;
    QVector<QPair<int, Qt::SortOrder>> fSortColumns;
    QMap<int, TQivGridFilter> fFilters;
    bool fFooters = false;
    // What an image cell shows: its state, the picture fitted to the cell, and why it cannot be
    // shown.
    struct CellPicture {
        TQivGridPictureState State = gpsNone;
        QImage Image;
        QString Error;
    };
    CellPicture PictureOf(int ARecord, int AColumn, const QVariant& AValue) const;
    // The pictures of values that are the bytes themselves, decoded once: (record, column) -> picture.
    mutable QHash<quint64, CellPicture> fImages;
    // A stored file's picture is read by the picture source, off the GUI thread; the cell shows
    // that it is coming until it comes, and is drawn again then. By the request's key: the picture
    // as the cell shows it, and the reads on their way.
    CellPicture StoredPicture(const QVariant& AValue) const;
    void StoredPictureCame(const QString& AKey, const TQivPictureResult& AResult);
    // The picture cells are drawn again: those under the groups shown open too.
    void RedrawStoredPictures();
    // A new result: every stored picture is asked for again (the source's cache still serves
    // those it holds, so that stepping back to a card reads nothing again). Another logon empties
    // the source's cache as well: the pictures were read with the rights of the logon before.
    void ForgetStoredPictures();
    mutable TQivPictureSource* fPictures = nullptr;
    mutable QHash<QString, CellPicture> fStoredPictures;
    mutable QSet<QString> fPicturesAsked;
    mutable bool fRefreshPending = false;
    mutable qint64 fCellReads = 0;
};

// The grid widget: a group-by box above a tree view, over one model.
class TQivGrid : public QWidget {
    Q_OBJECT
public:
    explicit TQivGrid(QWidget* AParent = nullptr);
    ~TQivGrid() override;

    void SetDataSet(TOracleDataSet* ADataSet);
    TOracleDataSet* DataSet() const { return fDataSet; }
    QTreeView* View() const { return fView; }
    TQivGridModel* Model() const { return fModel; }

    // Columns
    int ColumnCount() const { return fColumns.size(); }
    TQivGridColumn& Column(int AIndex) { return fColumns[AIndex]; }
    const TQivGridColumn& Column(int AIndex) const { return fColumns[AIndex]; }
    int AddColumn(const TQivGridColumn& AColumn);
    void RemoveAllColumns();
    int ColumnIndexOfField(const QString& AFieldName) const;
    // Binds every column to its field again and applies widths (after changes to the columns;
    // the changes of one update are applied once, at its end).
    void ColumnsChanged();
    void BeginUpdate();
    void EndUpdate();

    QString KeyFieldNames() const { return fKeyFieldNames; }
    void SetKeyFieldNames(const QString& ANames) { fKeyFieldNames = ANames; }
    // A workbook exported from the grid also holds its rows as written on a hidden sheet of this
    // name, which the user does not edit: what the rows held when they were exported. Empty: none.
    QString ExportCopySheet() const { return fExportCopySheet; }
    void SetExportCopySheet(const QString& AName) { fExportCopySheet = AName; }

    bool IsGridMode() const { return !fModel->IsLoaded(); }
    // On: loads all rows (under the hourglass); off: grid mode again.
    void SetSortGroupMode(bool AOn);
    bool IsGroupByBoxVisible() const;
    void SetGroupByBoxVisible(bool AOn);
    // Groups by the column (appended to the grouping), or takes it out of the grouping.
    void GroupByColumn(int AColumn, bool AOn);
    void UngroupAll();
    void FitColumnWidths();
    // The value being typed into a cell goes to the dataset's row (not posted).
    void CommitCellEdit();
    // Posts the row being edited or inserted, with the value being typed. A refused post keeps
    // the row, focused at the cell to fill in, and says why: False.
    bool PostEditedRow();

    // The filter drop-downs of the column headers.
    static constexpr int kFilterMaxValues = 1000;
    static constexpr int kFilterVisibleRows = 12;
    void SetFilterDropDowns(bool AOn);
    bool FilterDropDowns() const { return fFilterDropDowns; }
    // Whether a column offers a filter (not a picture column).
    bool ColumnFilterable(int AColumn) const;
    // Drops the column's filter list down below its header; a choice filters the column.
    void ShowFilterDropDown(int AColumn);
    // The list dropped down (nullptr when none is shown).
    QListWidget* FilterDropDown() const;
    // Filters the column (in the sorting-and-grouping mode, which it switches to); clearing the
    // last filter shows every row again.
    void SetColumnFilter(int AColumn, const TQivGridFilter& AFilter);
    void ClearColumnFilter(int AColumn);
    void ClearFilters();
    // The filter bar's text ("Gruppe = Beta"); empty when nothing is filtered.
    QString FilterText() const;
    QWidget* FilterBar() const { return fFilterBar; }

    void SetGroupFooters(bool AOn);

    void SetIndicatorVisible(bool AOn);
    bool IndicatorVisible() const;
    QWidget* IndicatorColumn() const { return fIndicator; }
    // What the indicator column shows for the row of the index.
    TQivRowIndicator RowIndicator(const QModelIndex& AIndex) const;

    void SetIncrementalSearch(bool AOn) { fIncrementalSearch = AOn; fSearchText.clear(); }
    bool IncrementalSearch() const { return fIncrementalSearch; }
    // The text typed so far; empty when no search is going on.
    QString IncrementalSearchText() const { return fSearchText; }
    bool IncrementalSearching() const { return !fSearchText.isEmpty(); }
    // Adds the text to the search (a backspace takes the last letter off): the focus goes to the
    // first row, from the focused one on and then from the top, whose text in the focused column
    // begins with the whole; none does: the text is not taken. Answers whether a row matched.
    bool IncrementalSearchKey(const QString& AText);

Q_SIGNALS:
    // The focused data row changed (the dataset stands on it).
    void FocusedRowChanged();
    void SortGroupModeChanged(bool AOn);

private:
    friend class TQivGridModel;
    // Finds every column's field in the dataset by its name (a new statement may give the
    // fields in another order).
    void BindFields();
    void CurrentChanged(const QModelIndex& ACurrent);
    // The dataset began a new row: it becomes the focused row, at its first empty cell.
    void FocusNewRow();
    // A post the dataset refused: the row it was about stays focused, at the empty required cell
    // when that was the reason, and the message says why.
    void PostRefused(const QString& AMessage);
    // A value the field cannot hold: the cell is typed into again, with the text as typed, and
    // the message says why.
    void ValueRefused(const QModelIndex& ACell, const QString& AText, const QString& AMessage);
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void HeaderMenu(const QPoint& APos);
    void UpdateGroupByBox();
    void ApplyWidths();
    void UpdateFilterBar();
    // A filter list's entry chosen: -1 all rows, 1 blanks, 2 non-blanks, 3 the value of the text.
    void ChooseFilter(int AColumn, int AEntry, const QString& AText);
    // After a filter changed: the focus on a row kept, the dataset with it.
    void FocusKeptRow();

    QPointer<TOracleDataSet> fDataSet;
    QVector<TQivGridColumn> fColumns;
    QString fKeyFieldNames;
    QString fExportCopySheet;
    QTreeView* fView = nullptr;
    TQivGridModel* fModel = nullptr;
    QFrame* fGroupByBox = nullptr;
    QHBoxLayout* fGroupByLayout = nullptr;
    // What the group-by box shows: the grouping columns with their captions (built once asked).
    QVector<QPair<int, QString>> fGroupByShown;
    bool fGroupByBuilt = false;
    int fUpdating = 0;
    bool fColumnsDirty = false;
    bool fRefusing = false; // a refused post is being shown
    bool fFilterDropDowns = false;
    QFrame* fFilterBar = nullptr;
    QLabel* fFilterLabel = nullptr;
    QPointer<QFrame> fFilterPopup; // holds the list dropped down
    QWidget* fIndicator = nullptr;
    bool fIncrementalSearch = false;
    bool fSearching = false; // the search moves the focus
    QString fSearchText;
};

// --- The grid operations ------------------------------------------------------------------------

// Rows walked for an operation on the selected rows (group rows skipped).
class TForEachRowHandler {
public:
    explicit TForEachRowHandler(TQivGrid* AGrid);
    virtual ~TForEachRowHandler() = default;
    // Walks the selected data rows in the order the grid shows them.
    void WalkSelectedRows();

protected:
    virtual void HandleRow(int ARecord) = 0;
    TQivGrid* fGrid;
};

class TForEachRowHandler_HandlePrimaryKeyValue : public TForEachRowHandler {
public:
    explicit TForEachRowHandler_HandlePrimaryKeyValue(TQivGrid* AGrid);

protected:
    void HandleRow(int ARecord) override;
    virtual void HandlePrimaryKeyValue(const QVariant& AValue) {}
    int fKeyFieldIndex = -1;
};

class TForEachRowHandler_AddIDsOfSelectedRecords : public TForEachRowHandler_HandlePrimaryKeyValue {
public:
    TForEachRowHandler_AddIDsOfSelectedRecords(TQivGrid* AGrid, QStringList* AResultIDsList);

protected:
    void HandlePrimaryKeyValue(const QVariant& AValue) override;

private:
    QStringList* fResultIDsList;
};

bool QivExpressGrid_GridHasFocus();
QString QivExpressGrid_GetKeyFieldNames(TQivGrid* AGrid);
void QivExpressGrid_SetKeyFieldNames(TQivGrid* AGrid, const QString& ANames);
// The column bound to the field; -1 when none.
int QivExpressGrid_GetColumnByFieldName(TQivGrid* AGrid, const QString& AFieldName);
void QivExpressGrid_CreateAllColumns(TQivGrid* AGrid, bool AMissingItemsOnly);
// The first data row, and the focused one; invalid when there is none.
QModelIndex QivExpressGrid_GetFirstRecord(TQivGrid* AGrid);
QModelIndex QivExpressGrid_GetFocusedRecord(TQivGrid* AGrid);
// Focuses the row whose field (by its index in the dataset) holds the key, among the rows fetched,
// fetching on in grid mode only until that many rows are fetched (a key that is not among them
// never reads the rest of a result); false when there is no such row (the focus stays where it was).
bool QivExpressGrid_FocusRecordWithKey(TQivGrid* AGrid, int AKeyField, const QVariant& AKey, int AFetchUpTo = 0);
// The dataset read again from the server under the grid as the user has it: the sorting-and-
// grouping mode with its grouping, sorting and filters, and the focus on the row of the same key
// (the field by its index in the dataset) when the result still has it.
void QivExpressGrid_ReadAgain(TQivGrid* AGrid, int AKeyField);
TQivGridModel* QivExpressGrid_GetViewData(TQivGrid* AGrid);
void QivExpressGrid_SetEditing(TQivGrid* AGrid, bool AOn);
int QivExpressGrid_GetSelectedCount(TQivGrid* AGrid);
void QivExpressGrid_FullExpand(TQivGrid* AGrid);
void QivExpressGrid_FullCollapse(TQivGrid* AGrid);
bool QivExpressGrid_IsGridMode(TQivGrid* AGrid);
bool QivExpressGrid_IsSortGroupMode(TQivGrid* AGrid);
void QivExpressGrid_SetSortGroupMode(TQivGrid* AGrid, bool AOn);
void QivExpressGrid_EnableSortGroupMode(TQivGrid* AGrid);
void QivExpressGrid_SetMultiSelect(TQivGrid* AGrid, bool AOn);
void QivExpressGrid_SetRowSelect(TQivGrid* AGrid, bool AOn);
QTreeView* QivExpressGrid_GetTableView(TQivGrid* AGrid);
TOracleDataSet* QivExpressGrid_GetDataSet(TQivGrid* AGrid);
// The selected data rows as text, in the order shown: the shown columns' values separated by tabs,
// one line (ended by CR LF) a row.
QString QivExpressGrid_SelectedRowsAsText(TQivGrid* AGrid);
// Adds the key value of every selected data row, as text, to the list; answers the list's count.
int QivExpressGrid_AddIDsOfSelectedRecords(TQivGrid* AGrid, const QString& AKeyFieldName, QStringList& AList);
bool QivExpressGrid_IsGroupByBoxVisible(TQivGrid* AGrid);
// True when the index is a data row's cell of a picture column.
bool QivExpressGrid_IsPictureCell(TQivGrid* AGrid, const QModelIndex& AIndex);
void QivExpressGrid_SetGroupingMode(TQivGrid* AGrid, bool AOn);
void QivExpressGrid_ApplyBestFit(TQivGrid* AGrid);
void QivExpressGrid_UngroupAll(TQivGrid* AGrid);
