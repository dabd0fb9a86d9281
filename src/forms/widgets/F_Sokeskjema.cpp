/*
 * Runs the search window of one table: search values and layouts become SQL, a worker thread opens
 * the window's dataset with it, and the rows show in a grid whose focused row drives a docked
 * object viewer. A search goes through RunSearch, which takes the grid off the dataset, builds the
 * SQL and starts the thread, and ends in SearchCompleted, which attaches the grid, makes its
 * columns and gives the controls back. The thread uses the window's session meanwhile, so the
 * searches, row changes and steps here ask Searching() first. Grid and viewer follow each other: a
 * short timer asks the viewer for the focused row, and the browser class at the end lets the
 * viewer step, insert and remove rows. Closing waits for a running search and then for the
 * viewer's consent.
 */
#include "forms/widgets/F_Sokeskjema.h"

#include "basis/L1DebugWindow.h"
#include "basis/widgets/QIV_BasisWidgets.h"
#include "basis/widgets/L1misc.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_DatasetThread.h"
#include "basis/Qiv_DBregister.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "basis/QIV_Interaction.h"
#include "basis/widgets/QIV_MenuMerge.h"
#include "basis/widgets/QIV_SizeMove.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/Fra_ApplicationInfo.h"
#include "forms/QIV_ApplicationInfo.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/QIV_MediafilePicture.h"
#include "forms/widgets/QIV_MetaData_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "forms/widgets/QIV_VerticalGrid.h"
#include "forms/widgets/U_SokeskjemaLister.h"
#include "meta/QIV_GraphicSymbols.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "meta/widgets/QIV_MetaDataMenus.h"
#include "meta/QIV_Reports_Imp.h"
#include "meta/QIV_SearchTreeLayout.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "contract/QIV_Application.h"
#include "contract/QIV_EventHandlers.h"
#include "ui_F_Sokeskjema.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLocale>
#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <QLayout>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Green for a form opened on a list (true), blue for one opened on the whole table (false).
// InternalBrowseTable sets the blue one and ShowList replaces it afterwards, so the order of those
// two calls decides the colour.
QString HeaderStyle(bool AList)
{
    return QStringLiteral("QLabel { color: white; font-weight: bold; font-size: 12pt; padding: 4px 8px; "
                          "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
        .arg(AList ? QStringLiteral("#1f7f2f") : QStringLiteral("#1f3f9f"),
             AList ? QStringLiteral("#8fd09a") : QStringLiteral("#8fa8e0"));
}

} // namespace

// Keeps the result grid's picture while a search has let go of its rows: the rows and the header
// are not painted until the hold ends, the scroll bars stay where they are and as they were
// (what lies behind a scroll bar is not painted over it meanwhile), and a scroll bar that
// ends as it began (its range runs to nothing and back as the grid lets go of the rows and takes
// them again) is not asked to paint by the hold (the view's layout of its scroll bars asks all the
// same; the grid's scroll bars then show their last picture again).
class TQivGridPictureHold : public QObject {
public:
    // The policies are read in the initialisers, before the body overrides them; the destructor
    // puts these values back. RunSearch creates the hold before the grid lets go of the dataset,
    // so that the picture kept is the one with the old rows.
    explicit TQivGridPictureHold(QTreeView* AView)
        : fView(AView), fHorizontal(AView->horizontalScrollBarPolicy()), fVertical(AView->verticalScrollBarPolicy())
    {
        for (QWidget* part : {AView->viewport(), AView->header()->viewport()}) {
            part->setUpdatesEnabled(false);
            fParts.append(part);
        }
        for (QScrollBar* bar : {AView->horizontalScrollBar(), AView->verticalScrollBar()}) {
            // The state and the opaque flag are recorded before anything below changes the bar;
            // the destructor compares with this state and restores this flag.
            fBars.append({bar, State(bar), bar->testAttribute(Qt::WA_OpaquePaintEvent)});
            bar->installEventFilter(this);
            bar->setUpdatesEnabled(false);
            // A scroll bar paints its whole rectangle: the widgets behind it leave it alone while it
            // does not paint.
            bar->setAttribute(Qt::WA_OpaquePaintEvent);
        }
        // The rows going and coming neither hide nor show a scroll bar meanwhile.
        const auto kept = [](QScrollBar* ABar) { return ABar->isVisible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
        // Fixing the policy to what shows now stops a bar set to appear as needed from vanishing
        // when the rows go. With the vertical bar showing and the horizontal one hidden, they
        // become always on and always off until the hold ends.
        AView->setHorizontalScrollBarPolicy(kept(AView->horizontalScrollBar()));
        AView->setVerticalScrollBarPolicy(kept(AView->verticalScrollBar()));
    }
    ~TQivGridPictureHold() override
    {
        // The view may have been destroyed before the hold, so it is held by a QPointer and
        // skipped here when gone; the parts and bars below are tested one by one for the same
        // reason.
        if (fView) {
            // The rows there are now laid out first, so that the scroll bars take their ranges
            // before they may come and go again.
            fView->doItemsLayout();
            fView->setHorizontalScrollBarPolicy(fHorizontal);
            fView->setVerticalScrollBarPolicy(fVertical);
        }
        // Turning updates on again makes Qt schedule a repaint, so the rows and the header are
        // painted with the new contents after the layout above, not with an empty grid in between.
        for (const QPointer<QWidget>& part : std::as_const(fParts))
            if (part)
                part->setUpdatesEnabled(true);
        for (const TBar& bar : std::as_const(fBars)) {
            if (!bar.Bar)
                continue;
            bar.Bar->removeEventFilter(this);
            bar.Bar->setAttribute(Qt::WA_OpaquePaintEvent, bar.Opaque);
            // A bar is painted again when it was touched by one of the watched events or when its
            // numbers differ. For example, range 0 to 400 at value 120 that comes back as 0 to 400
            // at value 0 is unequal and repainted; back at 120 with the same page step it keeps
            // its picture.
            if (fBarsMoved || State(bar.Bar) != bar.Shown)
                bar.Bar->setUpdatesEnabled(true);
            else
                // What setUpdatesEnabled does for a widget without children, without painting
                // again the picture it still shows.
                bar.Bar->setAttribute(Qt::WA_UpdatesDisabled, false);
        }
    }
    // Only observes: the base class answer is passed on, so no event is swallowed. These events
    // can change how a bar looks without changing the numbers in State(), such as hovering or a
    // new palette. One flag serves both bars, so an event on either makes both repaint at the end.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        switch (AEvent->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange: fBarsMoved = true; break;
        default: break;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    // What decides the picture of a scroll bar as numbers, with visible and enabled as 0 or 1, so
    // that two states compare with a plain list comparison. A property added here takes part in
    // the comparison at once, since both sides come from this method.
    static QList<int> State(QScrollBar* ABar)
    {
        return {ABar->minimum(), ABar->maximum(), ABar->value(), ABar->pageStep(), ABar->isVisible(),
                ABar->isEnabled()};
    }
    // What the hold must know to give a bar back: the bar itself (null once destroyed), its state
    // when the hold began, and whether it had the opaque paint attribute before the hold set it.
    struct TBar {
        QPointer<QScrollBar> Bar;
        QList<int> Shown;
        bool Opaque;
    };
    QPointer<QTreeView> fView;
    Qt::ScrollBarPolicy fHorizontal;
    Qt::ScrollBarPolicy fVertical;
    QList<QPointer<QWidget>> fParts;
    QList<TBar> fBars;
    bool fBarsMoved = false;
};

// --- Opening ------------------------------------------------------------------------------------

TfrmObjektRedigering* TfrmObjektRedigering::BrowseTable(TQIV_MetaController* AController,
                                                        const QivRef<IQivBrowseTableArguments>& AArguments)
{
    // Opens the form for a table in four steps: find the session, enable the roles on it, build
    // the form, then fill it through InternalBrowseTable. It is shown only when all that
    // succeeded, so a failure leaves no half-filled window behind.
    TL1DebugSection section(QStringLiteral("BrowseTable"));
    QIV_ASSERT(AArguments != nullptr);
    QIV_ASSERT(AController != nullptr);
    QIV_ASSERT(AController->MetaData() != nullptr);
    QIV_ASSERT(AController->GetDBServices() != nullptr);
    IQivWait wait = QivWaitManager()->Wait();
    // A session given in the arguments is used as it is; without one the form gets a clone of the
    // controller's. The form's searches run on this session in a worker thread, which is why it
    // does not simply borrow the controller's own.
    QivRef<IQivDBServices> services = AArguments->GetDBServices();
    if (!services)
        services = AController->GetDBServices()->Clone();
    TQivMetaData_Table* table = AArguments->GetTable();
    QIV_ASSERT(table != nullptr);
    // Must come before the form is built and filled: the form works on this very session, and
    // InternalBrowseTable already reads layouts and application information.
    QivEnableRolesForMetaTable(services, table);
    auto* form = new TfrmObjektRedigering(nullptr, services, table);
    // The form has no parent yet, so nothing else would free it if filling it fails. Once it is
    // shown as an MDI child, the window that holds it takes over, and BrowseList therefore closes
    // that window instead of deleting the form.
    try {
        form->InternalBrowseTable(AController, AArguments);
    } catch (...) {
        delete form;
        throw;
    }
    QivShowAsMdiChild(form, QSize(910, 648));
    return form;
}

TfrmObjektRedigering* TfrmObjektRedigering::BrowseList(TQIV_MetaController* AController, const QivRef<IQivDBList>& AList)
{
    // Opens the list's table as an ordinary search form first and then turns it into a list form
    // with ShowList. The table is looked up by the id in the list, and an unknown id is refused
    // before any window is made.
    QIV_ASSERT(AController != nullptr);
    QIV_ASSERT(AController->MetaData() != nullptr);
    QIV_ASSERT(AList != nullptr);
    TQivMetaData_Table* table = AController->MetaData()->FindTableByID(AList->GetTableId());
    if (!table)
        throw Exception(QivListTableMissingText);
    // The list gets a session of its own.
    TfrmObjektRedigering* form = BrowseTable(AController, std::make_shared<TQivBrowseTableArguments>(table, nullptr));
    // ShowList can start a search or throw, and the form could be gone by the time the handler
    // runs; the guard then reads null and nothing is closed twice.
    QPointer<TfrmObjektRedigering> guard = form;
    try {
        form->ShowList(AList);
    } catch (...) {
        // The form goes with the window that holds it.
        if (guard) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(guard->parentWidget()))
                sub->close();
            else
                guard->close();
        }
        throw;
    }
    return form;
}

// Builds the parts that need no metadata controller: actions, menus, widgets, dataset, browser and
// connections. InternalBrowseTable must follow, since it sets the controller, the table id and the
// query that the connected commands use; code placed here must not rely on them.
TfrmObjektRedigering::TfrmObjektRedigering(QWidget* AOwner, const QivRef<IQivDBServices>& ADBServices,
                                           TQivMetaData_Table* ATable)
    : QWidget(AOwner)
{
    QIV_ASSERT(ADBServices != nullptr);
    QIV_ASSERT(ATable != nullptr);

    // Actions
    acExecuteSearch = QivNewFormAction(this, QStringLiteral("acExecuteSearch"), QStringLiteral("Utfør søk"), Qt::Key_F5);
    acClearSearchValues = QivNewFormAction(this, QStringLiteral("acClearSearchValues"), QStringLiteral("Blank søk"));
    acTerminateQuery = QivNewFormAction(this, QStringLiteral("acTerminateQuery"), QStringLiteral("Stopp"));
    // Off while no search runs: RunSearch turns it on once the thread has started and BackToRest
    // turns it off again. UpdateActions leaves it alone on purpose, because it follows the
    // opposite rule of the other actions.
    acTerminateQuery->setEnabled(false);
    acAdjustColumnsWidth =
        QivNewFormAction(this, QStringLiteral("acAdjustColumnsWidth"), QStringLiteral("Tilpass kolonnebredder"));
    acExpandAllNodes = QivNewFormAction(this, QStringLiteral("acExpandAllNodes"), QStringLiteral("Ekspander alle"));
    acCollapseAllNodes = QivNewFormAction(this, QStringLiteral("acCollapseAllNodes"), QStringLiteral("Kollaps alle"));
    acVisningsmodus = QivNewFormAction(this, QStringLiteral("acVisningsmodus"), QStringLiteral("Tabell og objekt sammen"),
                                       QKeySequence(Qt::SHIFT | Qt::Key_F6));
    acVisningsmodus->setCheckable(true);
    acVisningsmodus->setToolTip(QStringLiteral("Vis objektet under tabellen, eller hver på sin side"));
    acCountDistinctObjects = QivNewFormAction(this, QStringLiteral("acCountDistinctObjects"), QStringLiteral("Tell poster"));
    acCountDistinctObjects->setToolTip(QStringLiteral("Tell antall unike poster/objekter"));
    acSwitchViews = QivNewFormAction(this, QStringLiteral("acSwitchViews"), QStringLiteral("Bytt visning"), Qt::Key_F6);
    acSaveAllAsHTML = QivNewFormAction(this, QStringLiteral("acSaveAllAsHTML"), QStringLiteral("Lagre alle som HTML"));
    acSaveSelectedAsHTML =
        QivNewFormAction(this, QStringLiteral("acSaveSelectedAsHTML"), QStringLiteral("Lagre markerte som HTML"));
    acSaveAllAsXLS = QivNewFormAction(this, QStringLiteral("acSaveAllAsXLS"), QStringLiteral("Lagre alle som Excel regneark"));
    acSaveSelectedAsXLS =
        QivNewFormAction(this, QStringLiteral("acSaveSelectedAsXLS"), QStringLiteral("Lagre markerte som Excel regneark"));
    acRefreshResultlayoutList =
        QivNewFormAction(this, QStringLiteral("acRefreshResultlayoutList"), QStringLiteral("Oppdater lista"));
    acRefreshSearchTreeLayoutList =
        QivNewFormAction(this, QStringLiteral("acRefreshSearchTreeLayoutList"), QStringLiteral("Oppdater lista"));

    // The menus the form brings into the main window's menu bar while it is the active window
    // (group 40).
    mnuSok = new QMenu(QStringLiteral("Søk"), this);
    mnuSok->addAction(acExecuteSearch);
    mnuSok->addAction(acAdjustColumnsWidth);
    // An action of its own, so that the menu can carry a longer text than the button. It forwards
    // to acCountDistinctObjects, so both ways run the same command and a change of the command
    // belongs there.
    QAction* count = mnuSok->addAction(QStringLiteral("Tell poster i søkeresultatet"));
    connect(count, &QAction::triggered, acCountDistinctObjects, &QAction::trigger);
    // The display of the viewer, from the keyboard too.
    mnuSok->addSeparator();
    mnuSok->addAction(acVisningsmodus);
    mnuSok->addAction(acSwitchViews);
    mnuEksport = new QMenu(QStringLiteral("Eksportere resultat"), this);
    mnuEksport->addAction(acSaveAllAsHTML);
    mnuEksport->addAction(acSaveSelectedAsHTML);
    mnuEksport->addAction(acSaveAllAsXLS);
    mnuEksport->addAction(acSaveSelectedAsXLS);
    mnuRapporter = new QMenu(QStringLiteral("Rapporter"), this);
    // Hidden to begin with; InternalBrowseTable hands the menu to QivBuildReportMenu only for a
    // table that has reports.
    mnuRapporter->menuAction()->setVisible(false);
    for (QMenu* menu : {mnuSok, mnuEksport, mnuRapporter})
        QivSetMenuGroupIndex(menu, 40);
    QivSetMergedMenus(this, {mnuSok, mnuEksport, mnuRapporter});

    // The widgets and their layout: F_Sokeskjema.ui.
    Ui::frmObjektRedigering ui;
    // The ui object lives only as long as this constructor. The widgets it creates are children of
    // the form and stay, so the pointers needed later are copied into the form's fields here.
    ui.setupUi(this);
    PageControl2 = ui.PageControl2;
    tshTableView = ui.tshTableView;
    Header1 = ui.Header1;
    Panel3 = ui.Panel3;
    btnGroupMode = ui.btnGroupMode;
    lblLeftHeader = ui.lblLeftHeader;
    PageControl1 = ui.PageControl1;
    tshSearch = ui.tshSearch;
    btnStopp = ui.btnStopp;
    cxInspector = ui.cxInspector;
    tshKolonner = ui.tshKolonner;
    cboLayout = ui.cboLayout;
    chkUseOuterJoins = ui.chkUseOuterJoins;
    cboSortering = ui.cboSortering;
    treelistColumns = ui.treelistColumns;
    tshSearchLayout = ui.tshSearchLayout;
    cboSearchLayout = ui.cboSearchLayout;
    pnlRight = ui.pnlRight;
    Grid1 = ui.Grid1;
    pnlViewer = ui.pnlViewer;
    SplitterViewer = ui.SplitterViewer;
    const std::pair<QToolButton*, QAction*> buttons[] = {
        {ui.btnExpandAllNodes, acExpandAllNodes},
        {ui.btnCollapseAllNodes, acCollapseAllNodes},
        {ui.btnVisningsmodus, acVisningsmodus},
        {ui.btnCountDistinctObjects, acCountDistinctObjects},
        {ui.btnUtforSok, acExecuteSearch},
        {ui.btnBlankSok, acClearSearchValues},
        {btnStopp, acTerminateQuery},
        {ui.btnRefreshResultlayoutList, acRefreshResultlayoutList},
        {ui.btnRefreshSearchTreeLayoutList, acRefreshSearchTreeLayoutList},
    };
    for (const auto& [button, action] : buttons)
        QivSetButtonAction(button, action);
    Header1->setStyleSheet(HeaderStyle(false));
    Header1->installEventFilter(this);
    Panel3->installEventFilter(this);
    Grid1->SetGroupByBoxVisible(false);
    QivExpressGrid_SetMultiSelect(Grid1, true);
    QivExpressGrid_SetRowSelect(Grid1, true);
    Grid1->SetIndicatorVisible(true);
    Grid1->SetIncrementalSearch(true);
    Grid1->SetGroupFooters(true);
    Grid1->SetFilterDropDowns(true);
    ui.Splitter1->setSizes({209, 700});
    // The viewer's panel takes no room until the combined display mode shows it; when the window
    // grows or shrinks, the rows do.
    pnlViewer->hide();
    // The rows keep at least 50 of the right-hand side, the boundary included.
    Grid1->setMinimumHeight(qMax(1, 50 - SplitterViewer->handleWidth()));
    SplitterViewer->setStretchFactor(0, 1);
    SplitterViewer->setStretchFactor(1, 0);
    // QSplitter sends this signal when the handle is moved, not when setSizes is called. The
    // height SetVisningsmodus works out for itself is therefore not taken for the user's choice,
    // and KeepViewerHeight writes to the register only after a real move.
    connect(SplitterViewer, &QSplitter::splitterMoved, this, [this] {
        if (fVisningsModus != vmKombinert || !pnlViewer->isVisible())
            return;
        fKeptViewerHeight = pnlViewer->height();
        fKeepViewerHeight = true;
    });

    // Moving and sizing the window is told to the program's event handlers, with the window.
    fSizeMove = new TQivSizeMoveWatcher(
        this,
        [this] {
            if (auto application = GetQivApplication())
                application->EventHandlers()->DoEnterSizeMoveEvent(this);
        },
        [this] {
            if (auto application = GetQivApplication())
                application->EventHandlers()->DoExitSizeMoveEvent(this);
        });
    ChangeNodeTimer = new QTimer(this);
    ChangeNodeTimer->setObjectName(QStringLiteral("ChangeNodeTimer"));
    ChangeNodeTimer->setInterval(100);

    // The session: the table's schema resolves the whole session's unqualified names.
    if (!ATable->SchemaName().isEmpty())
        if (auto oracle = Supports<IQivOracleDBServices>(ADBServices))
            oracle->SetCurrentSchema(ATable->SchemaName());
    fDBServices = ADBServices;
    OracleDataSet1 = new TOracleDataSet(this);
    OracleDataSet1->setObjectName(QStringLiteral("OracleDataSet1"));
    // Rows are fetched as the grid needs them. The record count right after a search can thus be
    // lower than the full result, which is why SearchCompleted passes AllFetched() to the count
    // text and why RowAfter fetches more rows when it reaches the end.
    OracleDataSet1->QueryAllRecords = false;
    // Memory stays flat however far the grid is scrolled: rows read again when they come back.
    OracleDataSet1->RowWindow = 1000;
    // A posted row is not read again by the dataset itself. EndInserts does it with RefreshRecord,
    // where a failure can be ignored and the row kept as it was given.
    OracleDataSet1->RefreshAfterPost = false;
    // Lets ApplyRecord answer before the dataset writes to the database, so that deleting and
    // inserting rows changes only the shown result (and the current list), not the table's data.
    OracleDataSet1->OnApplyRecord = [this](TOracleDataSet* ADataSet, TUpdateKind AKind, QString& ARowId,
                                           bool& AHandled) { ApplyRecord(ADataSet, AKind, ARowId, AHandled); };
    fDBServices->AssignConnectionTo(OracleDataSet1);

    // Pictures
    if (QivGraphicSymbolProvider)
        fObjectSymbolImageList = QivGraphicSymbolProvider->FindImageList(QStringLiteral("16x16"), false);
    if (fObjectSymbolImageList) {
        TImageList* images = fObjectSymbolImageList->GetImageList();
        // The provider is used without a test because the image list is non-null only when the
        // provider exists. A missing symbol gives -1, and the places that use an index test for
        // that.
        auto iconOf = [&](const QString& ASymbol) {
            QivRef<IQIVGraphicSymbol> symbol = QivGraphicSymbolProvider->FindSymbol(ASymbol, false);
            return symbol ? fObjectSymbolImageList->FindImageIndex(symbol, false) : -1;
        };
        if (const int search = iconOf(QStringLiteral("Metabasen#Soek")); search >= 0 && images)
            PageControl2->setTabIcon(0, images->Icon(search));
        fTableImageIndex = iconOf(ATable->GraphicSymbolName());
    }

    // The browser its viewer steps through.
    fBrowser = std::make_shared<TQivObjectViewerBrowser>(this);
    // Two fields for one object: fBrowser keeps the concrete type, whose queue EndInserts reaches,
    // and fObjectViewerBrowser is the interface handed to the viewer and the arguments. Both must
    // be set and reset together.
    fObjectViewerBrowser = fBrowser;

    connect(acExecuteSearch, &QAction::triggered, this, [this] { Run([this] { ExecuteSearch(); }); });
    connect(acClearSearchValues, &QAction::triggered, this, [this] { ClearSearchValues(); });
    connect(acTerminateQuery, &QAction::triggered, this, [this] { Run([this] { TerminateQuery(); }); });
    connect(acCountDistinctObjects, &QAction::triggered, this, [this] { Run([this] { CountDistinctObjects(); }); });
    connect(acAdjustColumnsWidth, &QAction::triggered, this, [this] {
        Run([this] {
            // Checking the button runs the toggled handler below at once, which takes the grid
            // into sort and group mode, so the widths are fitted in that mode. If the button is
            // checked already, nothing is switched and only the fitting runs.
            btnGroupMode->setChecked(true);
            QivExpressGrid_ApplyBestFit(Grid1);
        });
    });
    connect(btnGroupMode, &QToolButton::toggled, this, [this](bool AOn) {
        Run([this, AOn] {
            if (Searching())
                return;
            QivExpressGrid_SetSortGroupMode(Grid1, AOn);
            QivExpressGrid_SetGroupingMode(Grid1, AOn);
        });
        UpdateActions();
    });
    // The way back from the grid to the button, when the grid changes its mode by itself. The
    // signals are blocked because the button's handler would otherwise set the mode on the grid
    // once more.
    connect(Grid1, &TQivGrid::SortGroupModeChanged, this, [this](bool AOn) {
        const QSignalBlocker block(btnGroupMode);
        btnGroupMode->setChecked(AOn);
        UpdateActions();
    });
    connect(acExpandAllNodes, &QAction::triggered, this, [this] { QivExpressGrid_FullExpand(Grid1); });
    connect(acCollapseAllNodes, &QAction::triggered, this, [this] { QivExpressGrid_FullCollapse(Grid1); });
    connect(acVisningsmodus, &QAction::triggered, this, [this](bool AOn) {
        Run([this, AOn] { SetVisningsmodus(AOn ? vmKombinert : vmSeparat); });
    });
    connect(acSwitchViews, &QAction::triggered, this, [this] {
        Run([this] {
            if (PageControl2->currentWidget() == tshTableView)
                ShowViewerPage();
            else
                PageControl2->setCurrentWidget(tshTableView);
        });
    });
    connect(acSaveAllAsHTML, &QAction::triggered, this, [this] { Run([this] { GetExpressGridExport()->MaybeSaveToHTML(Grid1, true); }); });
    connect(acSaveSelectedAsHTML, &QAction::triggered, this, [this] { Run([this] { GetExpressGridExport()->MaybeSaveToHTML(Grid1, false); }); });
    connect(acSaveAllAsXLS, &QAction::triggered, this, [this] { Run([this] { GetExpressGridExport()->MaybeSaveToXLS(Grid1, true); }); });
    connect(acSaveSelectedAsXLS, &QAction::triggered, this, [this] { Run([this] { GetExpressGridExport()->MaybeSaveToXLS(Grid1, false); }); });
    connect(acRefreshResultlayoutList, &QAction::triggered, this, [this] { Run([this] { FillResultLayoutList(true); }); });
    connect(acRefreshSearchTreeLayoutList, &QAction::triggered, this, [this] { Run([this] { FillSearchLayoutList(true); }); });
    // QComboBox sends activated only for a choice the user makes, not for setCurrentIndex. The
    // fill methods can therefore select an entry without loading a layout twice, but they must
    // load it themselves when that is wanted.
    connect(cboLayout, &QComboBox::activated, this, [this](int AIndex) {
        Run([this, AIndex] {
            if (AIndex >= 0)
                LoadResultLayout(cboLayout->itemData(AIndex).toInt());
        });
    });
    connect(cboSearchLayout, &QComboBox::activated, this, [this](int AIndex) {
        Run([this, AIndex] {
            if (AIndex >= 0)
                ShowSearchLayout(cboSearchLayout->itemData(AIndex).toInt());
        });
    });
    connect(Grid1, &TQivGrid::FocusedRowChanged, this, &TfrmObjektRedigering::FocusedRowChanged);
    // A picture cell opens its picture, another ordinary cell the viewer page; group and footer
    // rows stand for no object and do nothing. The picture test comes first, since such a cell
    // would also pass the second test.
    connect(Grid1->View(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& AIndex) {
        if (QivExpressGrid_IsPictureCell(Grid1, AIndex))
            Run([this] { ShowCurrentPicture(); });
        else if (AIndex.isValid() && !AIndex.data(QivGridRole::IsGroup).toBool() &&
                 !AIndex.data(QivGridRole::IsFooter).toBool())
            Run([this] { ShowViewerPage(); });
    });
    connect(ChangeNodeTimer, &QTimer::timeout, this, &TfrmObjektRedigering::ChangeNodeTimerFired);
    connect(PageControl2, &QTabWidget::currentChanged, this, &TfrmObjektRedigering::PageChanging);
    UpdateActions();
    CreateListActions();
}

TfrmObjektRedigering::~TfrmObjektRedigering()
{
    TL1DebugSection section(QStringLiteral("TfrmObjektRedigering.Destroy"));
    // A pending tick would ask the viewer for an object while both are being taken down.
    ChangeNodeTimer->stop();
    // The viewer lets go of the browser, then goes with its control, before the session.
    fViewerHost.Release();
    // A search still running (the window freed without being closed) is ended first: the worker
    // must have let the dataset go before it is freed.
    if (OracleDataSet1)
        QivEndDataSetThread(OracleDataSet1);
    // The grid goes before its dataset. It is not told to let the dataset go: that would build
    // parts of it again while the window around it is being taken down. Its rows are no longer
    // watched once it starts to go.
    if (Grid1)
        Grid1->View()->viewport()->removeEventFilter(this);
    // The pointer is set to null right after, because eventFilter can still be called for the
    // header and the panel during the rest of the teardown and tests Grid1 first.
    delete Grid1;
    Grid1 = nullptr;
    delete OracleDataSet1;
    OracleDataSet1 = nullptr;
    // Points at a field of the dataset just deleted, so it must not outlive it.
    fPrimaryKeyField = nullptr;
    fObjectViewerBrowser.reset();
    fBrowser.reset();
    // The inspector widget is a child of the form and is freed later, by the base class
    // destructor. The query inspector lets go of it first and then goes itself.
    if (fQueryInspector)
        fQueryInspector->SetInspector(nullptr);
    fQueryInspector.reset();
    fFieldLayoutEditor.reset();
    fQuery.reset();
    fCurrentList.reset();
    fCurrentLayoutInfo.reset();
    fControlDisabler.reset();
    DebugWindow()->Print(QStringLiteral("Før inherited"));
    // The session goes last of the members reset here: the dataset, the viewer and the query
    // objects above were all set up to work on it.
    fDBServices.reset();
}

// Looks the table up by id on every call, so the form keeps no table pointer of its own. Valid
// after InternalBrowseTable has set the controller and the id; before that the assertions stop the
// call.
TQivMetaData_Table* TfrmObjektRedigering::GetCurrentTable() const
{
    QIV_ASSERT(fController != nullptr && fController->MetaData() != nullptr);
    QIV_ASSERT(fTableID != 0);
    TQivMetaData_Table* table = fController->MetaData()->FindTableByID(fTableID);
    QIV_ASSERT(table != nullptr);
    return table;
}

TQivFieldLayoutEditor_DxTreeList* TfrmObjektRedigering::FieldLayoutEditor() const
{
    return dynamic_cast<TQivFieldLayoutEditor_DxTreeList*>(fFieldLayoutEditor.get());
}

QWidget* TfrmObjektRedigering::ViewerPage() const
{
    return fViewerHost.Viewer() ? fViewerHost.ViewerControl() : nullptr;
}

// The dock is the control the form moves between the tab page and the panel below the rows, while
// ViewerPage above answers the viewer's own control. SetVisningsmodus works on the dock,
// ControlsIdleOnly on the viewer's control. Both are null without a viewer.
QWidget* TfrmObjektRedigering::ViewerDock() const
{
    return fViewerHost.Viewer() ? fViewerHost.Control() : nullptr;
}

// Fills a newly built form for the table. The order matters: the controller and table id come
// first because GetCurrentTable needs them, then the query with its inspector and layout editor,
// then the viewer, and only then the layout lists, which load their selected entries into the
// objects made before.
void TfrmObjektRedigering::InternalBrowseTable(TQIV_MetaController* AController,
                                               const QivRef<IQivBrowseTableArguments>& AArguments)
{
    QIV_ASSERT(AController != nullptr);
    QIV_ASSERT(AArguments != nullptr);
    fCurrentList.reset();
    TL1DebugSection section(QStringLiteral("InternalBrowseTable"));
    AArguments->SetBrowser(fObjectViewerBrowser);
    fController = AController;
    TQivMetaData_Table* table = AArguments->GetTable();
    QIV_ASSERT(table != nullptr);
    fTableID = table->ID();
    // Stays 0 when the register is absent or cannot be read; a failure only gives a line in the
    // debug window, since the form works without a remembered height. SetVisningsmodus passes the
    // value on to QivViewerPanelHeight.
    fKeptViewerHeight = 0;
    try {
        if (QivRef<IQiv_DBregister> reg = GetQivApplication()->DBRegister())
            fKeptViewerHeight = QivReadViewerHeight(*reg, fTableID);
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("Fant ikke høyden til objektviseren: ") + e.Message());
    }
    setWindowTitle(table->DisplayName());
    Header1->setText(table->DisplayName());
    Header1->setStyleSheet(HeaderStyle(false));
    lblLeftHeader->setText(table->DisplayName());

    // Sorting by the primary key until a layout says otherwise.
    cboSortering->clear();
    // Each entry carries its field id as item data; SearchOptions later reads both the index and
    // this id, so the entries must keep the order QivSortChoices gives them.
    for (const TQivSortChoice& choice : QivSortChoices(table))
        cboSortering->addItem(choice.Text, choice.FieldID);
    cboSortering->setCurrentIndex(1);

    // The query machinery.
    fQuery = std::make_unique<TQivSearchFormQuery>(fController->MetaData(), table);
    fQueryInspector = std::make_shared<TQivQueryInspector>(fDBServices);
    fQueryInspector->SetInspector(cxInspector);
    // The search values are not copied into the query. It gets this callback instead, through
    // which the inspector adds its values to the builder. That is why ShowList and DropQuery must
    // put the values of a loaded query into the inspector as well.
    fQuery->BuildConstraints = [this](const QivRef<IQivQueryBuilder>& ABuilder) {
        fQueryInspector->BuildConstraints(ABuilder);
    };
    auto editor = std::make_shared<TQivFieldLayoutEditor_DxTreeList>(treelistColumns, 2, 1, 0);
    fFieldLayoutEditor = editor;
    // The tree of available fields has to exist before the layout can be shown in it. Both come
    // from fQuery, whose layout object is the one LoadResultLayout and
    // TransferLayoutInGUITreeToInternalLayout read and write.
    fFieldLayoutEditor->BuildTree(fQuery->Builder()->GetRootNode());
    fFieldLayoutEditor->ShowFieldLayout(fQuery->Layout());
    if (TImageList* images = fController->MetaTableImagelist();
        images && table->ImageIndex() >= 0 && table->ImageIndex() < images->Count())
        setWindowIcon(images->Icon(table->ImageIndex()));

    // The table's viewer, docked on a page of its own.
    if (fController->GUIController())
        if (QivRef<IQIVObjectViewer> viewer = fController->CreateViewerFor(table, vsViewingNothing)) {
            fViewerHost.Attach(viewer, fObjectViewerBrowser);
            QWidget* control = fViewerHost.Control();
            QIV_ASSERT(control != nullptr);
            // Taken before the control is put on the page, since the tab widget gives its pages a
            // size of their own. SetVisningsmodus uses it as the viewer's natural height.
            fObjectViewerDefaultHeight = fViewerHost.ViewerControl()->height();
            PageControl2->insertTab(1, control, table->ObjectViewerTabsheetCaption());
            if (fObjectSymbolImageList && fTableImageIndex >= 0)
                PageControl2->setTabIcon(1, fObjectSymbolImageList->GetImageList()->Icon(fTableImageIndex));
            // The flag keeps PageChanging out while the page is set by code, so the viewer is not
            // asked about becoming visible during the set-up.
            fChangingPage = true;
            PageControl2->setCurrentWidget(tshTableView);
            fChangingPage = false;
        }

    FillResultLayoutList(true);
    FillSearchLayoutList(true);
    SetTabChain();
    // Runs once the event loop is reached, when BrowseTable has shown the window; focus given now,
    // to a form not yet shown, would be too early. With cxInspector as context the call is dropped
    // if the inspector is destroyed first.
    QTimer::singleShot(0, cxInspector, [this] { FocusFirstSearchValue(); });

    // Only the empty page is made here. Its contents are created and read by PageChanging when the
    // user opens the page for the first time, so opening the form does not wait for them.
    if (QivHasApplicationInfo(fDBServices, fTableID, fController->ApplicationID, QivApplicationInfoPlatform)) {
        fApplicationInfoTabSheet = new QWidget(PageControl2);
        fApplicationInfoTabSheet->setObjectName(QStringLiteral("ApplicationInfoTabSheet"));
        const int index = PageControl2->addTab(fApplicationInfoTabSheet, QStringLiteral("Info"));
        if (fObjectSymbolImageList && QivGraphicSymbolProvider)
            if (QivRef<IQIVGraphicSymbol> info = QivGraphicSymbolProvider->FindSymbol(QStringLiteral("Metabasen#Info"), false))
                if (const int i = fObjectSymbolImageList->FindImageIndex(info, false); i >= 0)
                    PageControl2->setTabIcon(index, fObjectSymbolImageList->GetImageList()->Icon(i));
    }

    if (QivRef<IQivReportsForObjectType> reports = table->Reports())
        QivBuildReportMenu(reports, mnuRapporter, Supports<IQivTableObjectIteratorProvider>(fObjectViewerBrowser));
    BuildOperationsOnRows();
    // The starting point for PageChanging, which finds the page being left through this index. It
    // is set after the pages have been inserted, because they shift the indexes.
    fShownPage = PageControl2->currentIndex();
}

// Turns the form into a list form and searches at once. A list found by its own rows runs
// ListSearch without the search values; a list stored as a query has its XML loaded into the
// builder and runs as a standard search. fCurrentList is set first, since both searches and
// ResultIDsSQL read it.
void TfrmObjektRedigering::ShowList(const QivRef<IQivDBList>& AList)
{
    QIV_ASSERT(AList != nullptr);
    fCurrentList = AList;
    Header1->setStyleSheet(HeaderStyle(true));
    if (!AList->GetName().isEmpty()) {
        Header1->setText(AList->GetName());
        setWindowTitle(AList->GetName());
    }
    switch (QivListOpeningOf(AList)) {
    case loListSearch:
        ListSearch(QString(), false);
        break;
    case loStoredQuery: {
        const QString xml = AList->GetQuery();
        if (xml.trimmed().isEmpty())
            throw Exception(QivEmptyListQueryText);
        fQuery->Builder()->LoadFromXML(xml);
        // The list is its query whole: without a limitation of it the search would find more
        // than the list holds, so a list whose query lost one is refused, as on every other way.
        const QStringList refused = fQuery->Builder()->GetRefusedConstraints();
        if (!refused.isEmpty())
            throw Exception(QivListSQLRefusedText(AList->GetListId(), refused.join(QLatin1Char(' '))));
        // The search takes its constraints from the inspector, so the loaded values must be shown
        // there before the search is triggered. The action is triggered, not the method called, so
        // that the search takes the same way as when the user starts it.
        fQueryInspector->ShowConstraintValues(fQuery->Builder());
        acExecuteSearch->trigger();
        break;
    }
    }
}

// --- Result and search layouts ------------------------------------------------------------------

void TfrmObjektRedigering::FillResultLayoutList(bool ALoad)
{
    // Must be read before clear() empties the box. Here 0 stands for no selection, as with a new
    // form: then the table's default layout is chosen, else the first one, else none. A selected
    // layout that is gone from the new list gives index -1, and nothing is loaded.
    const int selected = cboLayout->currentIndex() >= 0 ? cboLayout->currentData().toInt() : 0;
    cboLayout->clear();
    QStringList names;
    QList<int> ids;
    fController->FieldLayoutManager()->ListFieldLayouts(fTableID, names, ids);
    for (int i = 0; i < names.size(); ++i)
        cboLayout->addItem(names[i], ids.value(i));
    if (selected == 0) {
        const int byDefault = cboLayout->findData(GetCurrentTable()->DefaultFieldLayoutID());
        cboLayout->setCurrentIndex(byDefault >= 0 ? byDefault : (cboLayout->count() > 0 ? 0 : -1));
    } else {
        cboLayout->setCurrentIndex(cboLayout->findData(selected));
    }
    if (ALoad && cboLayout->currentIndex() >= 0) {
        const int id = cboLayout->currentData().toInt();
        QIV_ASSERT(id != 0);
        // The layout being edited stays as the user has it, with marks not yet searched with or saved.
        if (!fCurrentLayoutInfo || fCurrentLayoutInfo->GetID() != id)
            LoadResultLayout(id);
    }
}

// Reads the stored layout into the query's own layout object and shows it in the tree, the outer
// join box and the sort list. An id that gives no layout info leaves everything as it was. The
// layout becomes the current one, so later searches write the user's marks back into its info
// object.
void TfrmObjektRedigering::LoadResultLayout(int AId)
{
    QivRef<IQivMetaData_FieldLayoutInfo> info = fController->FieldLayoutManager()->LoadFieldLayoutInfo(AId);
    if (!info)
        return;
    QivRef<IQivMetaData_FieldLayout> layout = fQuery->Layout();
    try {
        // A layout without XML is taken as one with no fields; loading the empty text would be a
        // failure to report instead of a plain case.
        if (!info->GetXMLContent().trimmed().isEmpty())
            layout->LoadFromXML(info->GetXMLContent());
        else
            layout->GetFields()->Clear();
        layout->SetUseOuterJoins(info->GetUseOuterJoins());
        layout->SetOrderBy(info->GetOrderBy());
    } catch (const Exception& e) {
        // A layout that cannot be read does not stop the form: the user is told, and the layout
        // goes on without fields from the builder's root node, since a failed load may have left
        // it half filled.
        QivWarn(QStringLiteral("Problemer under lasting av layout: \n\n") + e.Message());
        layout->GetFields()->Clear();
        layout->SetRootNode(fQuery->Builder()->GetRootNode());
    }
    DebugWindow()->Print(QStringLiteral("Layout før innlasting i treet: ") + layout->GetXML());
    {
        // Marks that the tree is being filled by code and not edited by the user. The rollback
        // object puts the old value back even if showing the layout throws.
        const QScopedValueRollback showing(fShowingLayout, true);
        fFieldLayoutEditor->ShowFieldLayout(layout);
    }
    fCurrentLayoutInfo = info;
    chkUseOuterJoins->setChecked(layout->GetUseOuterJoins());
    SelectSortChoice(layout->GetOrderBy());
}

// Finds the list entry for a stored ordering by its text. If the ordering is on a field that is
// not among the choices, the user is warned and the primary key is chosen. When the text for no
// sorting or for the primary key is itself missing from the list, there is nothing to fall back on
// and it throws.
void TfrmObjektRedigering::SelectSortChoice(const QString& AOrderBy)
{
    QString text = QivSortChoiceTextOfOrderBy(AOrderBy);
    int index = cboSortering->findText(text);
    if (index < 0 && text != QivSortNoneText && text != QivSortPrimaryKeyText) {
        QivWarn(QStringLiteral("Problemer med å sette Sortering til: '") + text +
                QStringLiteral("'\n\nSetter istedet sortering til å være på primærnøkkelen."));
        text = QivSortPrimaryKeyText;
        index = cboSortering->findText(text);
    }
    if (index < 0)
        throw Exception(QStringLiteral("Klarte ikke sette Sortering til: ") + text);
    cboSortering->setCurrentIndex(index);
}

void TfrmObjektRedigering::FillSearchLayoutList(bool AShow)
{
    IQivWait wait = QivWaitManager()->Wait();
    // Unlike in the result layout list, id 0 is a real entry here, the full search tree, so
    // whether something was selected must be kept apart from the id. Without this flag a user who
    // chose the full tree would get the table's default layout back at every refresh.
    const bool hadSelection = cboSearchLayout->currentIndex() >= 0;
    const int selected = hadSelection ? cboSearchLayout->currentData().toInt() : 0;
    TQivMetaData_Table* table = GetCurrentTable();
    cboSearchLayout->clear();
    cboSearchLayout->addItem(QStringLiteral("..Fullt søketre.."), 0);
    TQivMetaIdList layouts;
    table->ListSearchLayoutsTo(layouts);
    for (const auto& [name, id] : layouts)
        cboSearchLayout->addItem(name, id);
    if (!hadSelection) {
        const int byDefault = cboSearchLayout->findData(table->DefaultSearchLayoutID());
        cboSearchLayout->setCurrentIndex(byDefault >= 0 ? byDefault : 0);
    } else {
        // A selected layout that no longer exists gives index -1. Nothing is then shown anew, and
        // the inspector keeps the rows it has.
        cboSearchLayout->setCurrentIndex(cboSearchLayout->findData(selected));
    }
    if (AShow && cboSearchLayout->currentIndex() >= 0)
        ShowSearchLayout(cboSearchLayout->currentData().toInt());
}

// Id 0 builds the full tree from the query's root node; other ids are read from the database below
// that same root. Sharing the root ties the rows of the inspector to the nodes the builder makes
// its SQL from.
void TfrmObjektRedigering::ShowSearchLayout(int AId)
{
    IQivWait wait = QivWaitManager()->Wait();
    QIV_ASSERT(fQueryInspector && fQuery);
    QivRef<IQivTableNode> root = fQuery->Builder()->GetRootNode();
    QivRef<IQivSearchTreeLayout> layout;
    if (AId == 0) {
        layout = TQivSearchTreeLayout::CreateFullSearchTree(root);
    } else {
        auto loaded = std::make_shared<TQivSearchTreeLayout>(fController->MetaData());
        loaded->LoadFromDB(root, AId);
        layout = loaded;
    }
    fQueryInspector->LoadSearchTreeLayout(layout);
    // The rows were just made anew by loading the layout, so their colours have to be set each
    // time.
    PaintSearchRows();
}

void TfrmObjektRedigering::SetTabChain()
{
    // Every button of the form is reached by Tab as well as by the mouse, in reading order: the
    // tool panel above, then the page of the left (its buttons, its lists, the search values),
    // the result; the viewer below it or on its page keeps its own order after that.
    QList<QWidget*> chain{PageControl2};
    // Declared before either is defined because the two functions call each other: a layout hands
    // its widgets to the one, and a plain container hands its layout back to the other. Both
    // capture by reference and are used only within this method.
    std::function<void(QWidget*)> widget;
    std::function<void(QLayout*)> layout = [&](QLayout* ALayout) {
        for (int i = 0; ALayout && i < ALayout->count(); ++i) {
            QLayoutItem* item = ALayout->itemAt(i);
            if (item->widget())
                widget(item->widget());
            else if (item->layout())
                layout(item->layout());
        }
    };
    widget = [&](QWidget* AWidget) {
        // The viewer keeps its own tab order, so the panel that holds it is neither entered nor
        // added.
        if (AWidget == pnlViewer)
            return;
        // Tab pages and splitter parts are not reached through a widget's layout, so they need
        // branches of their own. Both come before the general cases, which would otherwise add the
        // tab widget as a single stop or miss what is inside.
        if (auto* pages = qobject_cast<QTabWidget*>(AWidget)) {
            chain << pages;
            for (int i = 0; i < pages->count(); ++i)
                widget(pages->widget(i));
        } else if (auto* splitter = qobject_cast<QSplitter*>(AWidget)) {
            for (int i = 0; i < splitter->count(); ++i)
                widget(splitter->widget(i));
        } else if (auto* button = qobject_cast<QToolButton*>(AWidget)) {
            // Tab reaches the button, but a mouse click does not move the focus to it, so a click
            // leaves the user in the field being edited.
            button->setFocusPolicy(Qt::TabFocus);
            chain << button;
        } else if (AWidget->focusProxy() || (AWidget->focusPolicy() & Qt::TabFocus)) {
            chain << AWidget;
        } else {
            // A widget that takes no focus itself, such as a panel, is only a container: its
            // layout is walked instead. Without a layout it ends here, since the layout function
            // accepts null.
            layout(AWidget->layout());
        }
    };
    layout(tshTableView->layout());
    // The order is that of the widgets that take the focus for these (a page control's tab bar,
    // the result grid's view).
    for (QWidget*& w : chain)
        while (w->focusProxy())
            w = w->focusProxy();
    // Links the chain pair by pair. For A, B, C it sets A to B and then B to C, which gives the
    // whole order; a chain with one widget sets nothing.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

// The first row that is not a category gets the focus, so the user can type a value straight away.
// A layout with groups only, or without rows, gives the focus to the inspector itself.
void TfrmObjektRedigering::FocusFirstSearchValue()
{
    for (TQivVerticalGridRow* row : cxInspector->AllRows())
        if (!row->IsCategory()) {
            cxInspector->FocusRow(row);
            return;
        }
    cxInspector->setFocus();
}

void TfrmObjektRedigering::PaintSearchRows()
{
    // Value cells are light grey; a field with a pick list pale yellow.
    for (TQivVerticalGridRow* r : cxInspector->AllRows())
        if (auto* row = dynamic_cast<TQIV_dxInspectorTextRow*>(r)) {
            // A row without a field is tested for first and gets the grey colour. Rows of another
            // class than the text row are passed over and keep their look.
            const bool pick = row->NodeField() && row->NodeField()->GetField()->PopupType() != ptNormal;
            row->SetValueBackground(pick ? QColor(240, 240, 220) : QColor(221, 221, 221));
        }
}

// Copies what the user has marked in the column tree into the query's layout. RunSearch calls it
// before the SQL is built, as the SQL takes its columns from there. When a stored layout is
// loaded, its info object gets the same marks, the outer join choice and the sorting.
void TfrmObjektRedigering::TransferLayoutInGUITreeToInternalLayout()
{
    TL1DebugSection section(QStringLiteral("TransferLayoutInGUITreeToInternalLayout"));
    QivRef<IQivMetaData_FieldLayout> layout = fQuery->Layout();
    fFieldLayoutEditor->StoreFieldLayout(layout);
    // The layout's XML is written only for whom reads it: the trace, the current layout.
    const bool traced = DebugWindow()->Active();
    const QString xml = traced || fCurrentLayoutInfo ? layout->GetXML() : QString();
    if (traced)
        DebugWindow()->Print(QStringLiteral("Layout: ") + xml);
    if (fCurrentLayoutInfo) {
        fCurrentLayoutInfo->SetXMLContent(xml);
        fCurrentLayoutInfo->SetUseOuterJoins(chkUseOuterJoins->isChecked());
        fCurrentLayoutInfo->SetOrderBy(QivOrderByOfSortChoice(cboSortering->currentIndex(), cboSortering->currentText()));
    }
}

// --- Searching ----------------------------------------------------------------------------------

bool TfrmObjektRedigering::Searching() const
{
    // Asks about the session, not the dataset: a dataset thread on the same session counts even if
    // it works for another dataset. The test on the pointer makes the answer false after the
    // destructor has freed the dataset.
    return OracleDataSet1 && QivSessionHasDataSetThread(OracleDataSet1->Session());
}

// For commands that would use the session or change the result. It throws instead of waiting, so a
// caller must put it before its first change.
void TfrmObjektRedigering::RefuseWhileSearching() const
{
    if (Searching())
        throw Exception(QivWaitForPreviousSearchText);
}

TQivSearchOptions TfrmObjektRedigering::SearchOptions() const
{
    TQivSearchOptions options;
    options.UseOuterJoins = chkUseOuterJoins->isChecked();
    // An empty selection has index -1, which is raised to 0, the first sort choice; the field id
    // is then 0, because an invalid value converts to 0.
    options.SortIndex = qMax(0, cboSortering->currentIndex());
    options.SortFieldID = cboSortering->currentData().toInt();
    return options;
}

void TfrmObjektRedigering::SetGridKeyField()
{
    TQivMetaData_Table* table = GetCurrentTable();
    // The grid is given a key only when one column identifies a row. For a table with a key of
    // several columns, or with none, the grid's key setting is left as it is.
    if (table->HasPrimaryKey() && table->PrimaryKey()->FieldCount() == 1)
        QivExpressGrid_SetKeyFieldNames(Grid1, table->PrimaryKeyFieldName());
}

void TfrmObjektRedigering::AttachGrid()
{
    // The test makes a second call harmless: SearchCompleted attaches the grid itself before it
    // makes the columns, and BackToRest calls this again a moment later. Setting the dataset a
    // second time would touch the columns just made.
    if (Grid1->DataSet() != OracleDataSet1)
        Grid1->SetDataSet(OracleDataSet1);
}

void TfrmObjektRedigering::DetachGrid()
{
    // The grid lets go of the dataset (and stops fetching from it) before a search opens it on
    // another thread.
    if (Grid1->DataSet())
        Grid1->SetDataSet(nullptr);
}

// What the user's search command does. On a list found by its own rows the values narrow that
// list; otherwise, also for a list stored as a query, the standard SQL is run. The SQL is built
// inside RunSearch, after the layout has been transferred.
void TfrmObjektRedigering::ExecuteSearch()
{
    TL1DebugSection section(QStringLiteral("acExecuteSearchExecute"));
    RefuseWhileSearching();
    if (fCurrentList && QivListOpeningOf(fCurrentList) == loListSearch) {
        ListSearch(QString(), true);
        return;
    }
    RunSearch(
        [this] {
            const TOracleSQL sql = fQuery->StandardSQL(SearchOptions());
            if (DebugWindow()->Active()) {
                DebugWindow()->Print(QStringLiteral("XML:"));
                DebugWindow()->Print(fQuery->Builder()->GetXML());
            }
            return sql;
        },
        qtStandard);
}

// Searches within the current list. ShowList passes false so that the form opens with the list as
// it is; ExecuteSearch passes true so that the typed search values count as well.
void TfrmObjektRedigering::ListSearch(const QString&, bool AWithValues)
{
    RefuseWhileSearching();
    QIV_ASSERT(fCurrentList != nullptr);
    RunSearch([this, AWithValues] { return fQuery->ListSQL(fCurrentList, AWithValues, SearchOptions()); },
              qtStandard);
}

// The ids are copied into the function given to RunSearch, so that it does not depend on the
// caller's list. BrowseObjects passes the query type that opens the first found object when the
// search ends.
void TfrmObjektRedigering::SearchIDs(const QStringList& AIDs, TQueryType AType)
{
    RefuseWhileSearching();
    RunSearch([this, AIDs] { return fQuery->IDsSQL(AIDs, SearchOptions()); }, AType);
}

// The one way all searches start. It brings the grid and the layout into order, builds the SQL
// through the given function and hands the dataset to a worker thread; the rest happens in
// SearchCompleted. A failure before the thread has started puts the window back through BackToRest
// and is passed on.
void TfrmObjektRedigering::RunSearch(const std::function<TOracleSQL()>& ABuildSQL, TQueryType AType)
{
    RefuseWhileSearching();
    // The search can outlive the window, so the thread's end notice tests this pointer before it
    // calls the form. The failure handler uses it too.
    QPointer<TfrmObjektRedigering> self = this;
    try {
        IQivWait wait = QivWaitManager()->Wait();
        // A tick still waiting would ask the viewer for a row of the result that is about to go.
        ChangeNodeTimer->stop();
        // The grid keeps its last picture until the waiting parts go grey: a quick search shows
        // its rows in one paint, without an empty grid before them.
        fGridHold = std::make_unique<TQivGridPictureHold>(Grid1->View());
        DetachGrid();
        // The field belongs to the result being closed. While it is null the methods that show or
        // follow an object refuse or do nothing, and it stays null if the search fails.
        fPrimaryKeyField = nullptr;
        {
            // The button is only brought in line here. Its signals are blocked because the two
            // calls below set the grid's modes directly.
            const QSignalBlocker block(btnGroupMode);
            btnGroupMode->setChecked(false);
        }
        QivExpressGrid_SetSortGroupMode(Grid1, false);
        QivExpressGrid_SetGroupingMode(Grid1, false);
        // Must come before the SQL is built: the function below reads the layout that this call
        // fills from the column tree.
        TransferLayoutInGUITreeToInternalLayout();
        SetGridKeyField();
        const TOracleSQL sql = ABuildSQL();
        fLastSQL = sql.Text();
        DebugWindow()->Print(QStringLiteral("SQL:"));
        DebugWindow()->Print(sql.Text());
        fQueryType = AType;
        // The detail datasets hang on the rows of this one, so they are closed before their master
        // and before the thread opens it with the new SQL.
        for (TOracleDataSet* detail : OracleDataSet1->DetailList())
            detail->Close();
        OracleDataSet1->Close();
        QivStartDataSetThread(OracleDataSet1, sql, [self](TQIVDataSetThread* AThread) {
            if (self)
                self->SearchCompleted(AThread);
        });
    } catch (...) {
        if (self)
            self->BackToRest();
        throw;
    }
    // The search runs while the rest is set up: nothing of the user's (nor the search's end)
    // reaches the window before this returns. Only what must wait for the result takes no input,
    // from now on, and it goes grey only when the search takes a while: a quick one never paints
    // the window grey and back.
    fControlDisabler = std::make_shared<TQIVControlDisabler>(ControlsIdleOnly(), QivSearchGreysAfterMsecs,
                                                             [this] { fGridHold.reset(); });
    acTerminateQuery->setEnabled(true);
    UpdateActions();
}

// With 25 rows this gives "25 treff" when all are fetched and "Minst 25 treff" when more may
// follow. "Ingen treff" needs both 0 rows and a finished fetch. The number is written in the
// user's locale.
QString QivSearchCountText(int ARows, bool AAll)
{
    const QString rows = QLocale().toString(ARows);
    if (!AAll)
        return QStringLiteral("Minst %1 treff").arg(rows);
    return ARows == 0 ? QStringLiteral("Ingen treff") : QStringLiteral("%1 treff").arg(rows);
}

// Ends the waiting state, both after a search and after one that could not start; in the latter
// case there may be no disabler yet. The grid gets its dataset before the hold is dropped, so it
// is painted once, with its rows. UpdateActions comes last because it reads the disabler cleared
// above.
void TfrmObjektRedigering::BackToRest()
{
    if (fControlDisabler) {
        fControlDisabler->ReEnableControls();
        fControlDisabler.reset();
    }
    acTerminateQuery->setEnabled(false);
    AttachGrid();
    fGridHold.reset();
    UpdateActions();
}

// Takes the result into the window when the thread has ended, whether it succeeded, failed or was
// stopped. The columns are made before BackToRest, while the grid's picture is still held, so the
// user does not see the grid being rebuilt.
void TfrmObjektRedigering::SearchCompleted(TQIVDataSetThread* AThread)
{
    const bool failed = AThread->OracleError();
    {
        TL1DebugSection section(QStringLiteral("SearchCompleted"));
        AttachGrid();
        if (!failed) {
            // The query tells which result column holds the primary key. The index is tested
            // against the fields actually there; without a usable one the rows still show, but no
            // object can be opened from them.
            const int key = fQuery->PrimaryKeyFieldIndex();
            fPrimaryKeyField = key >= 0 && key < OracleDataSet1->FieldCount() ? OracleDataSet1->Fields(key) : nullptr;
            // With a layout the columns follow its fields and their metadata. When the builder has
            // no such list, one column is made for each field of the dataset.
            QivRef<IQivMetaData_FieldsInLayout> fields = fQuery->Builder()->GetFieldsToDisplay();
            if (fields)
                QivMetaDataGrid_CreateColumnsFromLayout(Grid1, fields, fController->MetaData());
            else
                QivExpressGrid_CreateAllColumns(Grid1, false);
        }
        BackToRest();
    }
    // The outcome in the status bar: a stop the user asked for is no error, and a search that
    // found nothing says so.
    if (AThread->Stopped())
        fSearchStatus = QivSearchStoppedText;
    else if (!failed)
        fSearchStatus = QivSearchCountText(OracleDataSet1->RecordCount(), OracleDataSet1->AllFetched());
    else
        fSearchStatus.clear();
    L1ProgressBarStatusReporter()->SetStatusText(fSearchStatus);
    // The user closed the window during the search, and closeEvent only broke it off. The close is
    // tried again from the event loop, so that the form is not closed from inside the thread's own
    // end notice.
    if (fCloseWhenSearchEnds) {
        QTimer::singleShot(0, this, &QWidget::close);
    } else if (!failed) {
        // The first row is the current one, in the grid as in the dataset.
        const QModelIndex first = QivExpressGrid_GetFirstRecord(Grid1);
        if (first.isValid())
            Grid1->View()->setCurrentIndex(first);
        if (fQueryType == qtImmediatelyViewFirstObject && first.isValid()) {
            // Making the first row current has just started the timer through FocusedRowChanged.
            // The object is shown directly here, so the tick would ask the viewer for the same
            // object a second time.
            ChangeNodeTimer->stop();
            Run([this] { ViewCurrentObject(); });
        }
    }
    Q_EMIT SearchFinished(failed);
}

void TfrmObjektRedigering::TerminateQuery()
{
    QIV_ASSERT(OracleDataSet1->Session() != nullptr);
    try {
        // Only asks the running statement to stop. The thread then ends as after any other search,
        // and SearchCompleted gives the controls back and shows that it was stopped.
        QivStopDataSetThread(OracleDataSet1);
    } catch (const EOracleError& e) {
        QivError(e.Message());
    }
}

void TfrmObjektRedigering::ClearSearchValues()
{
    QIV_ClearInspectorValues(cxInspector);
}

// --- Dragging a query to another form of the same table -----------------------------------------

TQivStandardQueryDragObject* TfrmObjektRedigering::CreateQueryDragObject()
{
    if (!fQuery || !fQuery->Builder())
        throw Exception(QivNoQueryBuilderText);
    // The framework keeps the newest drag object and frees the one before.
    return new TQivStandardQueryDragObject(Header1, fTableID, fQuery->Builder()->GetXML());
}

// Another form's query fits only if it is for the same table, since its XML is read against this
// table's tree. A running search refuses the drop too, because the builder must not change under
// it.
bool TfrmObjektRedigering::AcceptsQueryDrop(QObject* ASource) const
{
    auto* drag = qobject_cast<TQivQueryDragObject*>(ASource);
    return drag && drag->TableID() == fTableID && !Searching();
}

// The dropped query replaces the builder's own and its values are shown in the inspector, but no
// search is started. Constraints that could not be taken are only warned about here, whereas
// ShowList refuses the whole query: a dropped query is a starting point, a list must be exact.
void TfrmObjektRedigering::DropQuery(QObject* ASource)
{
    if (!AcceptsQueryDrop(ASource))
        return;
    auto* drag = qobject_cast<TQivQueryDragObject*>(ASource);
    fQuery->Builder()->LoadFromXML(drag->QueryText());
    const QStringList refused = fQuery->Builder()->GetRefusedConstraints();
    fQueryInspector->ShowConstraintValues(fQuery->Builder());
    if (!refused.isEmpty())
        QivWarn(refused.join(QStringLiteral("\n\n")));
}

// Serves three watched widgets. The grid's viewport goes to GridViewportEvent, and an event
// handled there stops; Header1 and Panel3 both start a query drag, and only Panel3 takes drops.
// Events of others pass through unchanged.
bool TfrmObjektRedigering::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (Grid1 && AWatched == Grid1->View()->viewport())
        return GridViewportEvent(AEvent) || QWidget::eventFilter(AWatched, AEvent);
    if (AWatched != Header1 && AWatched != Panel3)
        return QWidget::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(AEvent);
        if (e->button() == Qt::LeftButton)
            fDragStart = e->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(AEvent);
        // A drag starts when the left button is held and the mouse has moved at least the
        // platform's drag distance from the press. With a distance of 10, a move of 4 across and 5
        // down (9) is still a click, 6 and 5 (11) starts the drag.
        if (!(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - fDragStart).manhattanLength() < QApplication::startDragDistance())
            break;
        QPointer<TQivStandardQueryDragObject> drag;
        // If making the drag object fails, the pointer stays null and no drag starts. The event
        // still counts as handled.
        Run([&] { drag = CreateQueryDragObject(); });
        if (!drag)
            return true;
        auto* qdrag = new QDrag(AWatched);
        qdrag->setMimeData(new TQivDragMimeData(drag));
        qdrag->exec(Qt::CopyAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Panel3 uses the same two methods for the question and the drop, so a cursor that says a
        // drop is allowed agrees with what DropQuery will accept.
        if (AWatched == Panel3)
            return TQivDragMimeData::HandleDropEvent(
                AEvent, [this](QObject* ASource) { return AcceptsQueryDrop(ASource); },
                [this](QObject* ASource) { Run([&] { DropQuery(ASource); }); });
        break;
    default: break;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

TOracleSQL TfrmObjektRedigering::ResultIDsSQL()
{
    return fQuery->ResultIDsSQL(fCurrentList, chkUseOuterJoins->isChecked());
}

int TfrmObjektRedigering::CountDistinctObjects()
{
    RefuseWhileSearching();
    // The count is made by the database around the query for the result's ids. It therefore covers
    // rows not fetched yet and counts an object on several rows once, so it can differ from the
    // number in the status bar.
    const int count = QivSelectInteger(fDBServices, ResultIDsSQL().Around(QivCountDistinctSQL), -1);
    QivTell(QivCountDistinctText + QString::number(count));
    return count;
}

// --- The current row, the viewer and the pages --------------------------------------------------

QString TfrmObjektRedigering::GetCurrentID() const
{
    // Needs an open dataset and a known key field; the callers here test the key first, because a
    // missing one is raised as an internal error. The id is returned as text, and an empty text
    // means there is no current row.
    QIV_ASSERT(OracleDataSet1->Active());
    if (!fPrimaryKeyField)
        QivRaiseInternalError(QStringLiteral("Ingen primærnøkkel satt."), QStringLiteral("TfrmObjektRedigering.GetCurrentID"));
    // Empty only when there is no current row: a first or last row is a row like any other.
    if (OracleDataSet1->RecNo() < 0 || OracleDataSet1->IsEmpty())
        return QString();
    return fPrimaryKeyField->AsString();
}

// Starting the timer again on each move means that the viewer is asked only after the focus has
// rested for 100 ms. A user who holds the arrow key and passes ten rows 30 ms apart loads one
// object, the last, not ten.
void TfrmObjektRedigering::FocusedRowChanged()
{
    ChangeNodeTimer->stop();
    ChangeNodeTimer->start();
}

void TfrmObjektRedigering::ChangeNodeTimerFired()
{
    // The timer repeats by nature, so it is stopped here to give one call for each rest of the
    // focus.
    ChangeNodeTimer->stop();
    // Nothing reads the session while a search runs on it.
    if (Searching() || !fPrimaryKeyField || !OracleDataSet1->Active())
        return;
    QivRef<IQIVObjectViewer> viewer = ObjectViewer();
    if (!viewer)
        return;
    Run([&] {
        IQivWait wait = QivWaitManager()->Wait();
        const QString id = GetCurrentID();
        try {
            viewer->ViewObject(id, nullptr);
        } catch (...) {
            // The viewer keeps the object it shows (the user answered "Avbryt", or it could not
            // leave it): the grid marks that object again, not the row the user went to.
            BackToViewedRow();
            throw;
        }
        // Reached only when the viewer took the object. After a refusal the noted object is still
        // the old one, which is what BackToViewedRow returned to.
        NoteViewed(id);
    });
}

// Reads the key from the grid's model, so a row can be asked about without moving the dataset's
// current record. Empty for an invalid row or a result without a key.
QString TfrmObjektRedigering::RowID(const QModelIndex& ARow) const
{
    if (!ARow.isValid() || !fPrimaryKeyField)
        return QString();
    TQivGridModel* model = Grid1->Model();
    return model->RecordValue(model->RecordOf(ARow), fPrimaryKeyField->Index()).toString();
}

// Moves the focus without making the viewer load the row: the change starts the timer, and the
// last line stops it again. The column the user stood in is kept; without a current cell its -1
// becomes column 0.
void TfrmObjektRedigering::FocusRowQuietly(const QModelIndex& ARow)
{
    QTreeView* view = Grid1->View();
    const QModelIndex current = view->currentIndex();
    if (ARow != current)
        view->setCurrentIndex(ARow.siblingAtColumn(qMax(0, current.column())));
    view->scrollTo(view->currentIndex());
    ChangeNodeTimer->stop();
}

// Call it only when the viewer has really shown the object and the grid stands on its row, because
// the focused row is noted together with the id.
void TfrmObjektRedigering::NoteViewed(const QString& AObjectID)
{
    fViewedID = AObjectID;
    fViewedRow = QivExpressGrid_GetFocusedRecord(Grid1);
}

// Undoes the user's move when the viewer would not leave its object. The id is compared as well as
// the row, since after the result has been read again the same row may hold another object.
void TfrmObjektRedigering::BackToViewedRow()
{
    if (Searching() || !fPrimaryKeyField || !OracleDataSet1->Active() || fViewedID.isEmpty())
        return;
    // The very row it was shown from, while the grid has it; else the first row of the object.
    if (fViewedRow.isValid() && RowID(fViewedRow) == fViewedID)
        FocusRowQuietly(fViewedRow);
    else if (QivExpressGrid_FocusRecordWithKey(Grid1, fPrimaryKeyField->Index(), fViewedID))
        ChangeNodeTimer->stop();
}

// Brings the grid to an object the viewer changed to by itself. If the current row already shows
// that object, the grid stays there, which matters when the object has several rows. False means
// that the grid and the noted object are unchanged.
bool TfrmObjektRedigering::FollowViewedObject(const QString& AObjectID)
{
    if (AObjectID.isEmpty() || Searching() || !fPrimaryKeyField || !OracleDataSet1->Active())
        return false;
    if (GetCurrentID() != AObjectID) {
        if (!QivExpressGrid_FocusRecordWithKey(Grid1, fPrimaryKeyField->Index(), AObjectID))
            return false;
        ChangeNodeTimer->stop();
    }
    NoteViewed(AObjectID);
    return true;
}

// Brings an object's changed values into the result after it has been stored. It tries the cheap
// way, one row read again, and otherwise reads the whole result again. An object with no row in
// memory needs nothing.
void TfrmObjektRedigering::ShowStoredObject(const QString& AObjectID)
{
    if (AObjectID.isEmpty() || Searching() || !fPrimaryKeyField || !OracleDataSet1->Active())
        return;
    TOracleDataSet* ds = OracleDataSet1;
    const int key = fPrimaryKeyField->Index();
    QList<int> rows;
    // Only rows held in memory are looked at: the dataset keeps a window of rows, and those
    // outside it are read again anyway when they come back.
    for (int r = 0; r < ds->RecordCount(); ++r)
        if (ds->RowInMemory(r) && ds->FieldValue(r, key).toString() == AObjectID)
            rows << r;
    if (rows.isEmpty())
        return;
    // The grid in grid mode shows the dataset's own rows: the object's one row read again by its
    // ROWID reaches it. Rows loaded for sorting and grouping are the grid's copies, and an object
    // on several rows (joined with several rows) may have them all changed: the result is read again.
    const int at = ds->RecNo();
    if (rows.size() == 1 && Grid1->IsGridMode() && ds->State() == dsBrowse) {
        IQivWait wait = QivWaitManager()->Wait();
        // RefreshRecord works on the current record, so the dataset is moved to the object's row
        // and back, also after a failure. A row without a ROWID cannot be read alone and falls
        // through to reading the whole result.
        ds->SetRecNo(rows.first());
        const bool byRowId = !ds->RowId().isEmpty();
        try {
            if (byRowId)
                ds->RefreshRecord();
        } catch (...) {
            ds->SetRecNo(at);
            throw;
        }
        ds->SetRecNo(at);
        if (byRowId)
            return;
    }
    ReadResultAgain();
}

void TfrmObjektRedigering::ReadResultAgain()
{
    if (Searching() || !OracleDataSet1->Active())
        return;
    IQivWait wait = QivWaitManager()->Wait();
    // The key lets the grid find its place again by object; -1 tells it that there is none.
    // Reading again may move the focus, so the timer is stopped afterwards to keep the viewer from
    // being asked.
    QivExpressGrid_ReadAgain(Grid1, fPrimaryKeyField ? fPrimaryKeyField->Index() : -1);
    ChangeNodeTimer->stop();
    UpdateActions();
}

// Shows the object first and changes page afterwards. If the viewer throws, neither the noted
// object nor the page changes. The two messages tell apart a result without a key and a table
// without a viewer.
void TfrmObjektRedigering::ViewCurrentObject()
{
    if (!fPrimaryKeyField) {
        QivTell(QivNoKeyToViewText);
        return;
    }
    QivRef<IQIVObjectViewer> viewer = ObjectViewer();
    if (!viewer) {
        QivTell(QivNoSingleViewerText);
        return;
    }
    {
        IQivWait wait = QivWaitManager()->Wait();
        const QString id = GetCurrentID();
        viewer->ViewObject(id, nullptr);
        NoteViewed(id);
    }
    ShowViewerPage();
}

void TfrmObjektRedigering::ShowCurrentPicture()
{
    if (!fPrimaryKeyField || !OracleDataSet1->Active()) {
        QivTell(QivNoKeyToViewText);
        return;
    }
    QivShowMediafilePicture(fDBServices, QivMediafileOfObject(fDBServices, GetCurrentTable(), GetCurrentID()));
}

void TfrmObjektRedigering::ShowViewerPage()
{
    // Index 1 is the viewer's page only in the separate mode. In the combined mode its tab is
    // taken out and another page can have that index, while the viewer is already in sight below
    // the rows.
    if (!ObjectViewer() || fVisningsModus != vmSeparat)
        return;
    PageControl2->setCurrentIndex(1);
}

// Moves the viewer between a tab page of its own and the panel below the rows. With no viewer only
// the mode and its button change.
void TfrmObjektRedigering::SetVisningsmodus(TVisningsmodus AMode)
{
    if (AMode == fVisningsModus)
        return;
    fIsInsideSetVisningsModus = true;
    // Clears the flag on every way out, including the early returns and exceptions. A flag left on
    // would keep PageChanging from working for the rest of the window's life.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{fIsInsideSetVisningsModus};
    QivRef<IQIVObjectViewer> viewer = ObjectViewer();
    // The viewer is asked only when it goes from hidden to visible, that is when the table page is
    // in front. On its own page it is visible already.
    if (AMode == vmKombinert && PageControl2->currentWidget() == tshTableView)
        if (auto events = Supports<IQIVObjectViewer_VisibleAndInvisibleEvents>(viewer)) {
            bool allow = true;
            events->BeforeVisible(allow);
            if (!allow) {
                // A click has already toggled the action before this runs, so a refusal must set
                // it back to the mode still in force.
                acVisningsmodus->setChecked(fVisningsModus == vmKombinert);
                return;
            }
        }
    fVisningsModus = AMode;
    acVisningsmodus->setChecked(AMode == vmKombinert);
    if (!viewer)
        return;
    QWidget* control = fViewerHost.Control();
    if (!control)
        QivRaiseInternalError(QStringLiteral("Objektvieweren for dette objektet returnerer nil på GetControl."),
                              QStringLiteral("TfrmObjektRedigering.SetVisningsmodus"));
    // Inserting and removing tabs can change the current page by itself; PageChanging must not
    // take that for a page change by the user.
    fChangingPage = true;
    if (AMode == vmSeparat) {
        pnlViewer->layout()->removeWidget(control);
        PageControl2->insertTab(1, control, GetCurrentTable()->ObjectViewerTabsheetCaption());
        if (fObjectSymbolImageList && fTableImageIndex >= 0)
            PageControl2->setTabIcon(1, fObjectSymbolImageList->GetImageList()->Icon(fTableImageIndex));
        pnlViewer->hide();
    } else {
        // The rows and the viewer share the splitter's height less its handle between them.
        const int room = SplitterViewer->height() - SplitterViewer->handleWidth();
        const int height = QivViewerPanelHeight(fObjectViewerDefaultHeight, pnlRight->height(), fKeptViewerHeight);
        // removeTab takes the page out without deleting it, so the control can move to the panel.
        // Qt hides a widget that gets a new parent, which is why it is shown explicitly below.
        PageControl2->removeTab(PageControl2->indexOf(control));
        control->setParent(pnlViewer);
        pnlViewer->layout()->addWidget(control);
        control->show();
        pnlViewer->show();
        // The rows get what the viewer leaves. With a splitter of 605 and a handle of 5 there is
        // room for 600, and a viewer of 250 leaves 350 for the rows; a viewer higher than the room
        // gives them 0, not a negative size.
        SplitterViewer->setSizes({qMax(0, room - height), height});
    }
    // The tab indexes have shifted: with an information page, it goes from 2 to 1 when the
    // viewer's tab leaves. The remembered index has to follow, or the next page change would name
    // the wrong page as the one left.
    fShownPage = PageControl2->currentIndex();
    fChangingPage = false;
}

// Called when the tab has changed already, so a refusal means going back. The viewer is asked
// through BeforeVisible when the table page is left, otherwise through BeforeInvisible. An EAbort
// is a silent no; another exception is shown and also counts as no.
void TfrmObjektRedigering::PageChanging(int ANewIndex)
{
    if (fChangingPage || fIsInsideSetVisningsModus)
        return;
    QWidget* leaving = PageControl2->widget(fShownPage);
    bool allow = true;
    if (auto events = Supports<IQIVObjectViewer_VisibleAndInvisibleEvents>(ObjectViewer())) {
        try {
            if (leaving == tshTableView)
                events->BeforeVisible(allow);
            else
                events->BeforeInvisible(allow);
        } catch (const EAbort&) {
            allow = false;
        } catch (const Exception& e) {
            QivError(e.Message());
            allow = false;
        }
    }
    if (!allow) {
        // Going back is itself a page change; the flag keeps it from asking the viewer again.
        fChangingPage = true;
        PageControl2->setCurrentIndex(fShownPage);
        fChangingPage = false;
        return;
    }
    fShownPage = ANewIndex;
    // The first visit creates the frame and reads the information; later visits find
    // fApplicationInfo set and show what is there.
    if (fApplicationInfoTabSheet && PageControl2->widget(ANewIndex) == fApplicationInfoTabSheet && !fApplicationInfo) {
        fApplicationInfo = new TfraApplicationInfo(fApplicationInfoTabSheet);
        auto* layout = new QVBoxLayout(fApplicationInfoTabSheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(fApplicationInfo);
        fApplicationInfo->Init(fDBServices, GetCurrentTable(), fController->ApplicationID, QivApplicationInfoPlatform);
        Run([this] { fApplicationInfo->ShowInfo(); });
    }
}

// The next or previous row that stands for a record, passing over group and footer rows. An
// invalid start gives the first record, and an invalid answer means the end in that direction.
QModelIndex TfrmObjektRedigering::RowAfter(const QModelIndex& AFrom, bool AForward) const
{
    QTreeView* view = Grid1->View();
    QAbstractItemModel* model = view->model();
    if (!AFrom.isValid())
        return QivExpressGrid_GetFirstRecord(Grid1);
    QModelIndex next = AFrom;
    do {
        QModelIndex step = AForward ? view->indexBelow(next) : view->indexAbove(next);
        // At the last loaded row there may be more in the database. Rows are fetched until one
        // appears or none is left, so a forward step does not stop at the end of what the grid
        // happened to load. Backwards the loaded rows suffice.
        while (AForward && !step.isValid() && model->canFetchMore(QModelIndex())) {
            model->fetchMore(QModelIndex());
            step = view->indexBelow(next);
        }
        next = step;
    } while (next.isValid() && (next.data(QivGridRole::IsGroup).toBool() || next.data(QivGridRole::IsFooter).toBool()));
    return next;
}

bool TfrmObjektRedigering::Step(bool AForward, bool AStepOverSameID)
{
    // A row the user went to a moment ago and the viewer was not asked for yet is where the
    // step starts; the viewer is asked once, for the step's row (at the end, for that row).
    QModelIndex from = Grid1->View()->currentIndex();
    if (!from.isValid())
        from = QivExpressGrid_GetFocusedRecord(Grid1);
    const bool keyed = HasPrimaryKeyField();
    const QString id = keyed ? GetCurrentID() : QString();
    QModelIndex next = RowAfter(from, AForward);
    // For a result with ids 7, 7, 9, a step from the first 7 lands on 9 when rows of the same
    // object are to be passed over, and on the second 7 otherwise. Without a key field the rows
    // cannot be compared, and each step goes one row.
    while (AStepOverSameID && keyed && next.isValid() && RowID(next) == id)
        next = RowAfter(next, AForward);
    if (!next.isValid())
        return false;
    // The step itself asks the viewer below, so a waiting tick for the old row must not come after
    // it.
    ChangeNodeTimer->stop();
    QivRef<IQIVObjectViewer> viewer = ObjectViewer();
    if (!viewer || !keyed) {
        FocusRowQuietly(next);
        return true;
    }
    const QString nextID = RowID(next);
    const QPersistentModelIndex target(next);
    {
        IQivWait wait = QivWaitManager()->Wait();
        // Leaving its object may ask the user; an answer that keeps it leaves the grid as it is.
        viewer->ViewObject(nextID, nullptr);
    }
    // What the viewer stored on the way may have read the result again: the row is found anew.
    if (target.isValid())
        FocusRowQuietly(target);
    else if (QivExpressGrid_FocusRecordWithKey(Grid1, fPrimaryKeyField->Index(), nextID, Grid1->Model()->rowCount()))
        ChangeNodeTimer->stop();
    NoteViewed(nextID);
    return true;
}

// --- Writing rows: what the dataset asks before it would write ----------------------------------

void TfrmObjektRedigering::ApplyRecord(TOracleDataSet*, int AKind, QString& ARowId, bool& AHandled)
{
    // Decides for the dataset what happens to a changed row. A delete takes the object out of the
    // current list, if there is one, and runs the handler that EndInserts sets while it replaces a
    // row. An insert writes nothing. Other changes are left to the dataset.
    switch (TUpdateKind(AKind)) {
    case ukDelete: {
        const QString id = fPrimaryKeyField ? fPrimaryKeyField->AsString() : QString();
        if (fCurrentList) {
            fCurrentList->RemoveObjects(fTableID, {id});
            DebugWindow()->Print(QStringLiteral("Slett ") + id);
        }
        if (fDeleteEventHandler) {
            QIV_ASSERT(!fIDOfObjectToDeleteInEventHandler.isEmpty());
            fDeleteEventHandler(fIDOfObjectToDeleteInEventHandler);
        }
        AHandled = true; // nothing is deleted in the database
        break;
    }
    case ukInsert:
        // Gives the new row the ROWID of the object it stands for. EndInserts needs that right
        // after the post, when RefreshRecord reads the row's other columns.
        ARowId = fNextROWID; // the object exists already
        AHandled = true;
        break;
    default:
        AHandled = false;
        break;
    }
}

// Puts objects that exist already into the shown result. Position 2 replaces the current row, 1
// places them after it, and other values before it. Each queued value holds the object's id and
// its ROWID. It needs a finished search with a key field and must not run during another.
void TfrmObjektRedigering::EndInserts(bool AInGivenOrder, int APosition, const TQivBrowserDeleteEvent& AOnDelete)
{
    TQivObjectViewerBrowser* browser = fBrowser.get();
    // The queue is empty afterwards, also after a failure.
    std::vector<TTwoStringValues> queue;
    queue.swap(browser->fPendingInserts);
    if (!fPrimaryKeyField)
        throw Exception(QivNoSearchDoneText);
    RefuseWhileSearching();
    TOracleDataSet* ds = OracleDataSet1;
    const QString place = QStringLiteral("TQivObjectViewerBrowser.EndInserts");
    // Being on the last loaded row is not enough: unless all rows are fetched, more may follow
    // below it.
    auto lastRow = [ds] { return ds->RecNo() >= ds->RecordCount() - 1 && ds->AllFetched(); };
    // The new rows go before the current row, or are appended when no row follows their place.
    bool append = ds->IsEmpty();
    if (APosition == 2) {
        if (!AOnDelete)
            QivRaiseInternalError(QStringLiteral("Manglende Delete Event Handler"), place);
        if (ds->IsEmpty())
            throw Exception(QStringLiteral("Skal slette et objekt, men datasettet er allerede tomt."));
        fIDOfObjectToDeleteInEventHandler = GetCurrentID();
        if (fIDOfObjectToDeleteInEventHandler.isEmpty())
            QivRaiseInternalError(QStringLiteral("Skal slette et objekt, men finner ikke noen ID for dette objektet."),
                                  place);
        // On a list form the new objects go into the list before the replaced one leaves it, so
        // that the list stays whole; a list that its SQL or query defines cannot take them.
        if (fCurrentList) {
            if (fCurrentList->GetListType() != ltPickList)
                throw Exception(QivReplaceInListRefusedText);
            QStringList ids, added;
            for (const TTwoStringValues& value : queue)
                ids << value.fValue1;
            fCurrentList->Add(fTableID, ids, added);
        }
        // Must be found out before the delete. Once the last row is gone the dataset stands on the
        // row before it, and the new rows would go above that row instead of at the end.
        append = lastRow();
        // Set just for this one delete and cleared on both ways out. ApplyRecord calls it for any
        // delete while it is set, so a handler left behind would also run when the user later
        // removes a row.
        fDeleteEventHandler = AOnDelete;
        try {
            ds->Delete();
        } catch (...) {
            fDeleteEventHandler = nullptr;
            throw;
        }
        fDeleteEventHandler = nullptr;
        append = append || ds->IsEmpty();
    } else if (APosition == 1 && !append) {
        // Rows are inserted before the current one, so placing them after it means stepping to the
        // next row first; with no next row they are appended.
        if (lastRow())
            append = true;
        else
            ds->Next();
    }
    // The row to return to when all is done. An empty dataset has none, and 0 then tells goBack to
    // leave the position alone.
    const TBookmark bookmark = ds->IsEmpty() ? 0 : ds->GetBookmark();
    const QString keyName = fPrimaryKeyField->FieldName();
    // Each insert goes before the row inserted just before it. Turning the queue makes A, B, C go
    // in as C, B, A, so they read A, B, C from the top. Appended rows follow one another and need
    // no turning.
    if (!AInGivenOrder && !append)
        std::reverse(queue.begin(), queue.end());
    auto goBack = [ds, bookmark] {
        if (bookmark && ds->BookmarkValid(bookmark))
            ds->GotoBookmark(bookmark);
    };
    try {
        for (const TTwoStringValues& value : queue) {
            // Set before the post, because ApplyRecord picks it up while the row is being posted.
            fNextROWID = value.fValue2;
            if (append)
                ds->Append();
            else
                ds->Insert();
            try {
                ds->FieldByName(keyName)->SetValue(value.fValue1);
                ds->Post();
            } catch (...) {
                // Takes the dataset out of insert mode, so a failed row does not stay half
                // entered. Rows posted before it remain in the result.
                ds->Cancel();
                throw;
            }
            try {
                ds->RefreshRecord();
            } catch (const std::exception&) {
                // The row stays as it was given.
            }
        }
    } catch (...) {
        goBack();
        throw;
    }
    goBack();
}

// --- Closing ------------------------------------------------------------------------------------

void TfrmObjektRedigering::closeEvent(QCloseEvent* AEvent)
{
    // Decides whether the window may close: first a running search, then the viewer, which may
    // have unsaved work to ask about. Only when both are done with is the height kept and the
    // viewer released.
    TL1DebugSection section(QStringLiteral("Objektredigering.FormCloseQuery"));
    // A search still running on the dataset is stopped first; the window closes when it ends.
    if (Searching()) {
        // The close is refused for now. SearchCompleted sees the flag and closes the window again
        // when the broken-off search has ended.
        fCloseWhenSearchEnds = true;
        if (TOracleSession* session = OracleDataSet1->Session())
            session->BreakExecution();
        AEvent->ignore();
        return;
    }
    bool mayClose = true;
    try {
        mayClose = fViewerHost.CloseQuery();
    } catch (const EAbort&) {
        mayClose = false;
    } catch (const Exception& e) {
        // A viewer that fails here must not hold the window for ever.
        QivError(e.Message());
    }
    if (!mayClose) {
        // Without this, a close the user has just called off would happen by itself when the next
        // search ends.
        fCloseWhenSearchEnds = false;
        AEvent->ignore();
        return;
    }
    ChangeNodeTimer->stop();
    KeepViewerHeight();
    fViewerHost.Release();
    fCurrentList.reset();
    AEvent->accept();
}

void TfrmObjektRedigering::KeepViewerHeight()
{
    // Where the user left the boundary between the rows and the viewer, for the next form of the
    // table; the register's writes wait for the main session's commit.
    if (!fKeepViewerHeight)
        return;
    // Cleared before the write, so a write that fails is reported once and not tried again. The
    // flag is set only by moving the splitter, so an untouched boundary is not written at all.
    fKeepViewerHeight = false;
    try {
        QivRef<IQIVApplication> application = GetQivApplication();
        if (QivRef<IQiv_DBregister> reg = application->DBRegister()) {
            QivWriteViewerHeight(*reg, fTableID, fKeptViewerHeight);
            if (QivRef<IQivDBServices> services = application->DBServices())
                services->Commit();
        }
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("Kunne ikke lagre høyden til objektviseren: ") + e.Message());
    }
}

// Lists what must not take input while a search runs. btnStopp is not among them, so the search
// can be stopped. The last two entries are null when the form has no viewer or no information
// page.
QList<QWidget*> TfrmObjektRedigering::ControlsIdleOnly() const
{
    // The pages beside the table (the viewer's, the application information) are not opened
    // either: their first showing reads the session.
    return {Grid1,
            btnGroupMode,
            cxInspector,
            tshKolonner,
            tshSearchLayout,
            PageControl2->tabBar(),
            fViewerHost.Viewer() ? fViewerHost.ViewerControl() : nullptr,
            fApplicationInfoTabSheet};
}

// Must be called after each change of what it reads: the disabler, the grid's mode and its
// grouping box. Expanding and collapsing need a grid that holds its own rows and shows the
// grouping box; the other actions only need that no search runs.
void TfrmObjektRedigering::UpdateActions()
{
    // A search runs from its start until its controls are back (F5 stays: it says to wait).
    const bool idle = !fControlDisabler;
    const bool grouped = !QivExpressGrid_IsGridMode(Grid1) && QivExpressGrid_IsGroupByBoxVisible(Grid1);
    acExpandAllNodes->setEnabled(idle && grouped);
    acCollapseAllNodes->setEnabled(idle && grouped);
    for (QAction* action : {acAdjustColumnsWidth, acCountDistinctObjects, acVisningsmodus, acSwitchViews, acSaveAllAsHTML,
                            acSaveSelectedAsHTML, acSaveAllAsXLS, acSaveSelectedAsXLS, acRefreshResultlayoutList,
                            acRefreshSearchTreeLayoutList})
        action->setEnabled(idle);
}

void TfrmObjektRedigering::Run(const std::function<void()>& ACommand)
{
    QivRunCommand(ACommand);
}

// --- The browser --------------------------------------------------------------------------------

TQivObjectViewerBrowser::TQivObjectViewerBrowser(TfrmObjektRedigering* AForm) : fForm(AForm) {}

// The browser is shared and may be kept by a viewer after the form is gone; the calls that need
// the form then get a plain message instead of a dead pointer. GetDBServices answers null in that
// case and does not throw.
TfrmObjektRedigering* TQivObjectViewerBrowser::MustForm() const
{
    if (!fForm)
        throw Exception(QivNoSearchDoneText);
    return fForm;
}

// Throws when there is no result to step in, while GotoPreviousObject answers false in the same
// situation. False from this method therefore means the end of the rows.
bool TQivObjectViewerBrowser::GotoNextObject(bool i_stepOverWithSameID)
{
    TfrmObjektRedigering* form = MustForm();
    if (!form->OracleDataSet1->Active() || form->Searching())
        throw Exception(QivNoSearchForNextText);
    return form->Step(true, i_stepOverWithSameID);
}

bool TQivObjectViewerBrowser::GotoPreviousObject(bool i_stepOverWithSameID)
{
    TfrmObjektRedigering* form = MustForm();
    if (!form->OracleDataSet1->Active() || form->Searching())
        return false;
    return form->Step(false, i_stepOverWithSameID);
}

void TQivObjectViewerBrowser::BrowseObjects(const QStringList& i_objectIDs)
{
    TL1DebugSection section(QStringLiteral("TQivObjectViewerBrowser.BrowseObjects"));
    MustForm()->SearchIDs(i_objectIDs, qtImmediatelyViewFirstObject);
}

QivRef<IQivDBServices> TQivObjectViewerBrowser::GetDBServices()
{
    return fForm ? fForm->DBServices() : nullptr;
}

// Answers false only when the table page is in front in the separate mode. In the combined mode
// the viewer lies below the rows, so the answer is true there.
bool TQivObjectViewerBrowser::IsObjectViewerVisible()
{
    TfrmObjektRedigering* form = MustForm();
    return !(form->PageControl2->currentWidget() == form->tshTableView && form->Visningsmodus() == vmSeparat);
}

void TQivObjectViewerBrowser::ShowObjectViewer(bool AVisible)
{
    TfrmObjektRedigering* form = MustForm();
    if (AVisible) {
        form->ShowViewerPage();
    } else {
        // Hiding the viewer also means leaving the combined mode, because it would otherwise stay
        // in sight below the table.
        form->SetVisningsmodus(vmSeparat);
        form->PageControl2->setCurrentWidget(form->tshTableView);
    }
}

// Shows an object of the viewer's choice, which need not be in the result. The grid is not moved
// here.
void TQivObjectViewerBrowser::ViewObject(const QString& AObjectID, const QivRef<IQIVObjectViewerArgument>& ACustomArgument)
{
    TfrmObjektRedigering* form = MustForm();
    QivRef<IQIVObjectViewer> viewer = form->ObjectViewer();
    if (!viewer)
        throw Exception(QivNoObjectViewerText);
    form->ShowViewerPage();
    viewer->ViewObject(AObjectID, ACustomArgument);
}

TOracleSQL TQivObjectViewerBrowser::GetResultIDsSQL()
{
    return MustForm()->ResultIDsSQL();
}

// Starts a set of inserts: BeginInserts empties the queue, AddInsert adds the objects one by one,
// and EndInserts puts them into the result together. The shown rows do not change before
// EndInserts.
void TQivObjectViewerBrowser::BeginInserts()
{
    fPendingInserts.clear();
}

void TQivObjectViewerBrowser::AddInsert(const QString& AObjectID, const QString& ARowID)
{
    fPendingInserts.push_back({AObjectID, ARowID});
}

void TQivObjectViewerBrowser::EndInserts(bool AInGivenOrder, int APosition, TQivBrowserDeleteEvent AOnDelete)
{
    if (!fForm) {
        // The queue is emptied here as well, since the form's EndInserts, which otherwise takes it
        // over, is not reached.
        fPendingInserts.clear();
        throw Exception(QivNoSearchDoneText);
    }
    fForm->EndInserts(AInGivenOrder, APosition, AOnDelete);
}

void TQivObjectViewerBrowser::RemoveCurrentObject()
{
    TfrmObjektRedigering* form = MustForm();
    if (!form->OracleDataSet1->Active() || form->Searching())
        throw Exception(QivNoSearchForRemoveText);
    // Takes the object out of the shown result. The delete passes through ApplyRecord, which also
    // removes it from the current list and tells the dataset that nothing is left to write.
    form->OracleDataSet1->Delete();
}

// Gives reports and others the objects of the result in one of three ways: all rows through the
// query itself, all rows as the dataset holds them, or the rows selected in the grid. It needs a
// key field and no running search, as the objects are named by their ids.
QivRef<IQivTableObjectIterator> TQivObjectViewerBrowser::GetObjectIterator(bool i_allRows)
{
    TfrmObjektRedigering* form = MustForm();
    if (!form->HasPrimaryKeyField() || form->Searching())
        throw Exception(QivSearchFirstText);
    // All rows: the result's query, read again where the iterator is walked, as long as the rows
    // are the query's own; rows put into the result or taken out of it here are walked as shown.
    if (i_allRows && form->OracleDataSet1->RowsAsQueried())
        return std::make_shared<TQivQueryTableObjectIterator>(form->OracleDataSet1, form->GetCurrentTable());
    if (i_allRows)
        return std::make_shared<TQivDatasetTableObjectIterator>(form->OracleDataSet1, form->GetCurrentTable());
    QivRef<IQivTableObjectIterator> iterator;
    QivMetaDataGrid_CreateSelectedObjectsIterator(form->Grid1, form->GetCurrentTable(),
                                                  form->fPrimaryKeyField->FieldName(), iterator);
    return iterator;
}
