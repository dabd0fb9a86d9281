#pragma once
// The search form: the window in which a user searches one metadata table of the collection (or
// a saved list of it), sees the result in the result grid and looks at one object at a time in
// the table's viewer, docked on a page of its own or below the grid.
//
// A search runs on the dataset thread (basis/QIV_DatasetThread.h) on the form's own session, one
// at a time: while it runs, the controls that wait for its result take no input (and go grey once
// it has run a while), the grid is detached from the
// dataset and nothing else of the form uses the session, so the rows arrive while the window
// stays alive. The completion attaches the grid again and finds the column of the objects' key.
//
// The form's browser (TQivObjectViewerBrowser) is what its viewer steps through: next and
// previous rows, a given set of objects, inserts of new objects and removal of the current one.
#include "basis/QIV_DOABasis.h"
#include "forms/QIV_SearchFormWindow.h"
#include "forms/widgets/Qiv_ObjectViewerHost.h"
#include "forms/U_Sokeskjema.h"
#include "meta/QIV_MetaData.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <memory>

// How long a search runs before the parts of the form that wait for its result go grey (they
// refuse the user's input from its start).
constexpr int QivSearchGreysAfterMsecs = 150;
// What a search the user stopped shows in the status bar.
inline const QString QivSearchStoppedText = QStringLiteral("Søket ble stoppet");
// The rows a search found, for the status bar: "Ingen treff", "1 234 treff", or "Minst 100 treff"
// while more rows are still to be read.
QString QivSearchCountText(int ARows, bool AAll);

class IQivBrowseTableArguments;
class IQivDBList;
class IQivImageList;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QSplitter;
class QTimer;
class TQivTaskWindow;
class TQivSizeMoveWatcher;
class QToolButton;
class QTreeWidget;
class TOracleDataSet;
class TOracleField;
class TQIVDataSetThread;
class TQIV_MetaController;
class TQivFieldLayoutEditor_DxTreeList;
class TQivGrid;
class TQivGridPictureHold;
class TQivMetaData_Table;
class TQivQueryInspector;
class TQivStandardQueryDragObject;
class TQivActionHandler;
class TQivDirectoryContentObject;
class QTreeWidgetItem;
class TQivVerticalGrid;
class TfraApplicationInfo;
class TfrmObjektRedigering;

enum TVisningsmodus { vmSeparat, vmKombinert };
enum TQueryType { qtStandard, qtImmediatelyViewFirstObject };

// The marked rows of a search form's grid being dragged: the grid is kept so that a form knows
// its own drag.
class TQivTableObjectsDragObject_FromBrowser : public TQivTableObjectsDragObject {
    Q_OBJECT
public:
    TQivTableObjectsDragObject_FromBrowser(QWidget* AControl, TQivMetaData_Table* ASourceTable, TQivGrid* AGrid);
    // The grid it came from (only compared: it may be gone).
    TQivGrid* BrowserGrid() const { return fBrowserGrid; }
    // The newest drag of rows from a search form (null once it is gone).
    static TQivTableObjectsDragObject_FromBrowser* Newest();

private:
    TQivGrid* fBrowserGrid;
};

// An object id and its ROWID in the root table, waiting to be inserted into a result.
struct TTwoStringValues {
    QString fValue1;
    QString fValue2;
};

class TQivObjectViewerBrowser : public TInterfacedObject,
                                public IQIVObjectViewerBrowserEx,
                                public IQIVObjectViewerBrowser_WithViewObjectMethod,
                                public IQIVObjectViewerBrowser_SearchForm,
                                public IQIVBrowserSupportingInserts,
                                public IQIVBrowserSupportingRemove,
                                public IQivTableObjectIteratorProvider {
public:
    explicit TQivObjectViewerBrowser(TfrmObjektRedigering* AForm);

    // IQIVObjectViewerBrowser
    bool GotoNextObject(bool i_stepOverWithSameID) override;
    bool GotoPreviousObject(bool i_stepOverWithSameID) override;
    void BrowseObjects(const QStringList& i_objectIDs) override;
    QivRef<IQivDBServices> GetDBServices() override;
    // IQIVObjectViewerBrowserEx
    bool IsObjectViewerVisible() override;
    void ShowObjectViewer(bool AVisible) override;
    // IQIVObjectViewerBrowser_WithViewObjectMethod
    void ViewObject(const QString& AObjectID, const QivRef<IQIVObjectViewerArgument>& ACustomArgument) override;
    // IQIVObjectViewerBrowser_SearchForm
    TOracleSQL GetResultIDsSQL() override;
    // IQIVBrowserSupportingInserts
    void BeginInserts() override;
    void AddInsert(const QString& AObjectID, const QString& ARowID) override;
    void EndInserts(bool AInGivenOrder, int APosition, TQivBrowserDeleteEvent AOnDelete) override;
    // IQIVBrowserSupportingRemove
    void RemoveCurrentObject() override;
    // IQivTableObjectIteratorProvider
    QivRef<IQivTableObjectIterator> GetObjectIterator(bool i_allRows) override;

    TfrmObjektRedigering* Form() const { return fForm; }
    int PendingInserts() const { return int(fPendingInserts.size()); }

private:
    friend class TfrmObjektRedigering;
    // The form, once it is sure to live: a browser kept beyond its form reaches nothing.
    TfrmObjektRedigering* MustForm() const;

    QPointer<TfrmObjektRedigering> fForm;
    std::vector<TTwoStringValues> fPendingInserts;
};

class TfrmObjektRedigering : public QWidget, public IQivSearchFormWindow {
    Q_OBJECT
public:
    // Opens a search form for the arguments' table, on the arguments' services or a session
    // cloned from the controller's when they bring none, shown at once among the main window's.
    static TfrmObjektRedigering* BrowseTable(TQIV_MetaController* AController,
                                             const QivRef<IQivBrowseTableArguments>& AArguments);
    // Opens a search form on a saved list of one table, on a session of its own, and shows the
    // list's objects (a query list: its query, run).
    static TfrmObjektRedigering* BrowseList(TQIV_MetaController* AController, const QivRef<IQivDBList>& AList);

    TfrmObjektRedigering(QWidget* AOwner, const QivRef<IQivDBServices>& ADBServices, TQivMetaData_Table* ATable);
    ~TfrmObjektRedigering() override;

    TQivMetaData_Table* GetCurrentTable() const override;
    QivRef<IQivDBList> CurrentList() const override { return fCurrentList; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    QivRef<IQIVObjectViewerBrowser> Browser() const { return fObjectViewerBrowser; }
    QivRef<IQIVObjectViewer> ObjectViewer() const { return fViewerHost.Viewer(); }
    TQivSearchFormQuery* Query() const { return fQuery.get(); }
    TVisningsmodus Visningsmodus() const { return fVisningsModus; }
    // The search inspector: the search values of the page "Søke".
    TQivQueryInspector* QueryInspector() const { return fQueryInspector.get(); }
    TQivFieldLayoutEditor_DxTreeList* FieldLayoutEditor() const;

    // Searches. Each refuses while a search runs on the form's session; the search runs on and
    // its completion comes later. A search that does not start leaves the form as it was usable.
    void ExecuteSearch();
    void SearchIDs(const QStringList& AIDs, TQueryType AType);
    void TerminateQuery();
    void ClearSearchValues();
    // Shows "Antall unike objekter/poster i søkeresultatet: " and the count; answers the count.
    int CountDistinctObjects();
    TOracleSQL ResultIDsSQL();
    // True while a search runs on the form's session.
    bool Searching() const;
    // What the last search came to, as the status bar shows it: the rows found ("Minst" while
    // more are to be read), "Ingen treff", or "Søket ble stoppet".
    QString SearchStatus() const { return fSearchStatus; }
    QString LastSQL() const { return fLastSQL; }

    // The key text of the current row; empty only when there is no current row. The internal
    // error "Ingen primærnøkkel satt." without a key column.
    QString GetCurrentID() const;
    bool HasPrimaryKeyField() const { return fPrimaryKeyField != nullptr; }
    void SetVisningsmodus(TVisningsmodus AMode);
    // Shows the viewer's page (nothing in the combined mode).
    void ShowViewerPage();
    // The current row's object in the viewer and the viewer's page.
    void ViewCurrentObject();
    // The viewer shows this object already (a viewer moving by itself, as the photo list moves its
    // card): the grid's focus follows it to its row, fetching on until the row comes, without
    // asking the viewer for it again. False when the result has no row of it.
    bool FollowViewedObject(const QString& AObjectID);
    // What a save stored shows in the result: its rows read again, the grid's view of them as it
    // was and the focus on the same object, which the viewer is not asked for again.
    void ReadResultAgain();
    // The viewer stored its object: the object's rows show what was stored (one row in grid mode
    // is read again by itself, anything more reads the result again), the focus kept.
    void ShowStoredObject(const QString& AObjectID);
    // The picture of the current row's object (its media file) in the picture viewer.
    void ShowCurrentPicture();

    // Dragging the header or the tool panel drags the form's query: the drag object (the
    // framework's current one, which frees the one before) carries the builder's query and the
    // table. The tool panel of a form of the same table takes it: its values are shown there,
    // and nothing is searched.
    TQivStandardQueryDragObject* CreateQueryDragObject();
    bool AcceptsQueryDrop(QObject* ASource) const;
    void DropQuery(QObject* ASource);

    // Result layouts ("Resultatoppsett") and search layouts ("Søkeoppsett").
    void SaveLayout();
    void SaveLayoutAs();
    void DeleteLayout();
    void SetLayoutAsDefault();
    void SetSearchLayoutAsDefault();
    QivRef<IQivMetaData_FieldLayoutInfo> CurrentLayoutInfo() const { return fCurrentLayoutInfo; }

    // Lists, the clipboard and the marked rows. Each needs the key column of a finished search.
    QStringList MarkedIDs() const;
    void CopyMarkedRows();
    void PasteFromClipboard();
    void CutMarkedRows();
    void SelectAllRows();
    // Adds the objects to the form's list and shows those the list took (and the search values
    // let through) as new rows, without a new search.
    void AddToListAndShow(const QStringList& AIDs);
    // Saves into a saved list: a query list gets the form's query, a pick list the marked rows.
    // The save waits for the server off the GUI thread, in the progress-and-stop window answered
    // (none for a list its SQL defines, which is left alone).
    TQivTaskWindow* SaveInList(const QivRef<IQivDBList>& AList);

    // Dragging marked rows out of the grid, and objects dropped on it. A drop answers at the
    // given screen point when operations are to be chosen from a menu.
    TQivTableObjectsDragObject_FromBrowser* CreateRowsDragObject();
    bool AcceptsRowsDrag(QObject* ASource);
    void DropRows(QObject* ASource, const QPoint& AGlobalPos);
    // The end of a drag of this grid's rows with the modifier the user held.
    void EndRowsDrag(TQivTableObjectsDragObject* ADrag, TQivDragModifier AModifier);
    // Runs the row operation of an item of popmOperationsOnRows.
    void RunOperationOnRows(QAction* AItem);

    // The controls, by the form's own names.
    QMenu* mnuSok = nullptr;
    QMenu* mnuEksport = nullptr;
    QMenu* mnuRapporter = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QWidget* tshTableView = nullptr;
    QLabel* Header1 = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* lblLeftHeader = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tshSearch = nullptr;
    QWidget* tshKolonner = nullptr;
    QWidget* tshSearchLayout = nullptr;
    TQivVerticalGrid* cxInspector = nullptr;
    QToolButton* btnStopp = nullptr;
    QToolButton* btnGroupMode = nullptr;
    QComboBox* cboLayout = nullptr;
    QCheckBox* chkUseOuterJoins = nullptr;
    QComboBox* cboSortering = nullptr;
    QTreeWidget* treelistColumns = nullptr;
    QComboBox* cboSearchLayout = nullptr;
    TQivGrid* Grid1 = nullptr;
    QWidget* pnlRight = nullptr;
    // The rows above, the viewer's panel below (shown in the combined display mode only); the user
    // moves the boundary, and the form keeps the viewer's height for its table.
    QSplitter* SplitterViewer = nullptr;
    QWidget* pnlViewer = nullptr;
    TOracleDataSet* OracleDataSet1 = nullptr;
    QTimer* ChangeNodeTimer = nullptr;
    TQivSizeMoveWatcher* fSizeMove = nullptr;
    QAction* acExecuteSearch = nullptr;
    QAction* acClearSearchValues = nullptr;
    QAction* acTerminateQuery = nullptr;
    QAction* acAdjustColumnsWidth = nullptr;
    QAction* acExpandAllNodes = nullptr;
    QAction* acCollapseAllNodes = nullptr;
    QAction* acVisningsmodus = nullptr;
    QAction* acCountDistinctObjects = nullptr;
    QAction* acSwitchViews = nullptr;
    QAction* acSaveSelectedAsHTML = nullptr;
    QAction* acSaveAllAsHTML = nullptr;
    QAction* acSaveSelectedAsXLS = nullptr;
    QAction* acSaveAllAsXLS = nullptr;
    QAction* acRefreshResultlayoutList = nullptr;
    QAction* acRefreshSearchTreeLayoutList = nullptr;
    QAction* acSaveLayout = nullptr;
    QAction* acSaveLayoutAs = nullptr;
    QAction* acDeleteLayout = nullptr;
    QAction* acSetAsDefault = nullptr;
    QAction* acSetAsDefaultSearchTreeLayout = nullptr;
    QAction* acEditSearchTreeLayouts = nullptr;
    QMenu* popmOperations = nullptr;
    QMenu* popmOperationsOnRows = nullptr;
    TQivActionHandler* GridActionHandler = nullptr;
    QWidget* ViewerPage() const;
    // What the window docks on its page or below the grid: the viewer in the scroll area that lets
    // it scroll where the room is too small for it.
    QWidget* ViewerDock() const;
    QWidget* ApplicationInfoPage() const { return fApplicationInfoTabSheet; }
    TfraApplicationInfo* ApplicationInfo() const { return fApplicationInfo; }

Q_SIGNALS:
    // A search ended (its completion has run).
    void SearchFinished(bool AFailed);

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    friend class TQivObjectViewerBrowser;

    void InternalBrowseTable(TQIV_MetaController* AController, const QivRef<IQivBrowseTableArguments>& AArguments);
    void ShowList(const QivRef<IQivDBList>& AList);
    void ListSearch(const QString& ADescription, bool AWithValues);
    // Prepares and starts a search: ABuildSQL gives the statement. On any failure before the
    // search runs, the form is put back to rest and the error goes to the caller.
    void RunSearch(const std::function<TOracleSQL()>& ABuildSQL, TQueryType AType);
    void SearchCompleted(TQIVDataSetThread* AThread);
    void BackToRest();
    void RefuseWhileSearching() const;
    TQivSearchOptions SearchOptions() const;
    void TransferLayoutInGUITreeToInternalLayout();
    void SetGridKeyField();
    void AttachGrid();
    void DetachGrid();

    void FillResultLayoutList(bool ALoad);
    void LoadResultLayout(int AId);
    void SelectSortChoice(const QString& AOrderBy);
    void FillSearchLayoutList(bool AShow);
    void ShowSearchLayout(int AId);
    void PaintSearchRows();
    // Puts the focus in the first value of the search tree, where the user types at once.
    // The order in which Tab goes through the form's controls.
    void SetTabChain();
    void FocusFirstSearchValue();

    // Lists, clipboard, drags, operations and the layout buttons (the form's second file).
    void CreateListActions();
    void BuildOperationsOnRows();
    void GridActionHandles(QAction* AAction, QObject* ASender, bool& AHandles);
    void GridActionUpdate(QAction* AAction, QObject* ASender);
    void GridActionExecute(QAction* AAction, QObject* ASender);
    bool GridViewportEvent(QEvent* AEvent);
    void StartRowsDrag();
    void HandleOperationPopupMenuClick(QObject* ASender);
    // The operation of a menu item, once a drastic one is confirmed (null when it was not).
    QivRef<IQivOperation> ConfirmedOperationOf(QAction* AItem, const QString& APlace);
    void ColumnMarkChanged(QTreeWidgetItem* AItem, int AColumn);
    void UpdateComboBoxLayoutSelection();
    void DeleteMarkedRows();
    QString MustPrimaryKey(const QString& AMessage) const;

    void FocusedRowChanged();
    void ChangeNodeTimerFired();
    // The next or previous data row after the row given (the first row when none is given),
    // fetching on as needed; invalid at the end.
    QModelIndex RowAfter(const QModelIndex& AFrom, bool AForward) const;
    // A step of the browser: the viewer is given the next (or previous) object first, and the
    // grid's focus moves there only once the viewer shows it; a viewer that keeps its object
    // (the user answered "Avbryt" to its save question) keeps the grid where it is.
    bool Step(bool AForward, bool AStepOverSameID);
    // The key text of a grid row.
    QString RowID(const QModelIndex& ARow) const;
    // Focuses a row of the grid without asking the viewer for it.
    void FocusRowQuietly(const QModelIndex& ARow);
    // The viewer shows this object, from the focused row.
    void NoteViewed(const QString& AObjectID);
    // The viewer kept its object: the focus goes back to the object's row.
    void BackToViewedRow();
    void PageChanging(int ANewIndex);
    // Writes the viewer's height the user left below the rows, once he moved it, to the register.
    void KeepViewerHeight();
    void ApplyRecord(TOracleDataSet* ADataSet, int AKind, QString& ARowId, bool& AHandled);
    void EndInserts(bool AInGivenOrder, int APosition, const TQivBrowserDeleteEvent& AOnDelete);
    void UpdateActions();
    // The controls that must not be used while a search runs: those that read the form's session
    // or its result, or change the layout the result is shown in.
    QList<QWidget*> ControlsIdleOnly() const;
    // Runs a command of the user: its failure is shown, the silent abort is not.
    void Run(const std::function<void()>& ACommand);

    TVisningsmodus fVisningsModus = vmSeparat;
    QString fNextROWID;
    TQivBrowserDeleteEvent fDeleteEventHandler;
    QString fIDOfObjectToDeleteInEventHandler;
    TQIV_MetaController* fController = nullptr;
    int fTableID = 0;
    QivRef<IQivDBList> fCurrentList;
    QivRef<IQivImageList> fObjectSymbolImageList;
    int fObjectViewerDefaultHeight = 0;
    // The viewer's height below the rows as the user left it (0: never moved), and whether it is
    // still to be kept in the settings register.
    int fKeptViewerHeight = 0;
    bool fKeepViewerHeight = false;
    QivRef<IQivMetaData_FieldLayoutInfo> fCurrentLayoutInfo;
    TOracleField* fPrimaryKeyField = nullptr;
    QivRef<IQIVControlDisabler> fControlDisabler;
    std::unique_ptr<TQivGridPictureHold> fGridHold;
    QivRef<IQIVObjectViewerBrowser> fObjectViewerBrowser;
    QivRef<TQivObjectViewerBrowser> fBrowser; // the same object
    TQueryType fQueryType = qtStandard;
    std::unique_ptr<TQivSearchFormQuery> fQuery;
    QivRef<TQivQueryInspector> fQueryInspector;
    QivRef<IQivFieldLayoutEditor> fFieldLayoutEditor;
    bool fIsInsideSetVisningsModus = false;
    QivRef<IQivDBServices> fDBServices;
    int fTableImageIndex = -1;
    QWidget* fApplicationInfoTabSheet = nullptr;
    TfraApplicationInfo* fApplicationInfo = nullptr;
    // Declared after the services: the viewer goes before the session it works on.
    TQivObjectViewerHost fViewerHost;
    int fShownPage = 0;
    bool fChangingPage = false;
    bool fCloseWhenSearchEnds = false;
    QString fSearchStatus;
    QString fLastSQL;
    QPoint fDragStart;
    QivRef<IQivTableObjectIterator> fSourceIterator;
    QivRef<IQivTableObjectIterator> fTargetIterator;
    QivRef<IQivOperations> fDropOperations;
    QPoint fRowsPressPos;
    bool fRowsDragPending = false;
    bool fRowsDragEnded = false;
    bool fShowingLayout = false;
    // The object the viewer shows as far as the form knows, and the row it was shown from.
    QString fViewedID;
    QPersistentModelIndex fViewedRow;
};

// The messages of the browser.
inline const QString QivNoSearchForNextText = QStringLiteral("Ikke mulig å bla til neste fordi søk ikke er utført.");
inline const QString QivNoSearchForRemoveText = QStringLiteral("Ikke mulig å fjrene objekt fordi søk ikke er utført.");
inline const QString QivNoObjectViewerText = QStringLiteral("Søkeskjemaet har ingen objektviser.");
inline const QString QivSearchFirstText = QStringLiteral("Du må først utføre et søk");
inline const QString QivNoSearchDoneText =
    QStringLiteral("Denne operasjonen kan ikke utføres nå, sannsynligvis fordi det ikke er blitt utført noe søk");
inline const QString QivNoSingleViewerText =
    QStringLiteral("Ingen enkelt-viewer er tilgjengelig for denne type objekter");
inline const QString QivNoKeyToViewText =
    QStringLiteral("Kan ikke vise objekter av denne type som enkeltstående objekt (ingen primærnøkkel satt)");
// A replacing insert on a list whose objects an SQL text or a query selects.
inline const QString QivReplaceInListRefusedText =
    QStringLiteral("Objektet kan ikke erstattes her, fordi lista ikke er en plukkliste: den nye posten ville ikke "
                   "kommet med i lista.");
