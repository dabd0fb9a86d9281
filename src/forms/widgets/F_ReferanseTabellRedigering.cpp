/*
 * Shows one table's rows in an editable grid beside a pane of search values, either as an MDI
 * window for browsing and editing or as a modal chooser that hands back the keys of the marked
 * rows. Both entry points enable the table's roles on the session, then call InternVisDegMed,
 * which creates the editor object, opens its dataset and ties grid and search inspector to it; the
 * row commands need that done first. The form holds little data of its own: searching, posting,
 * committing and merging go to fEditor, while the grid supplies the focused row, the marked rows
 * and any cell still being typed. Commands pass through Run, which refreshes the enabled state of
 * the buttons afterwards. The grid, the inspector and the editor share one dataset or session, so
 * teardown goes in a fixed order.
 */
#include "forms/widgets/F_ReferanseTabellRedigering.h"

#include "basis/L1DebugWindow.h"
#include "basis/widgets/L1misc.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "basis/QIV_Interaction.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "basis/widgets/QIV_MenuMerge.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "forms/widgets/QIV_VerticalGrid.h"
#include "forms/U_ReferanseTabellRedigering.h"
#include "meta/QIV_GraphicSymbols.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_ObjectSelector.h"
#include "meta/QIV_SearchTreeLayout.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace {

// AParent owns the button. No signal is connected here; the caller does that once the widgets the
// slot uses exist.
QToolButton* ToolButton(QWidget* AParent, const QString& AName, const QString& AText, bool ACheckable)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setText(AText);
    button->setCheckable(ACheckable);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Builds the widgets and connections only. There is no editor or dataset yet, so fEditor stays
// null until InternVisDegMed runs, and UpdateActions returns at once until then.
TfrmReferanseTabellRedigering::TfrmReferanseTabellRedigering(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frmReferanseTabellRedigering"));
    // ExecuteObjectSelector keeps the form on the stack and reads the grid after the window has
    // closed, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    acExecuteSearch = QivNewFormAction(this, QStringLiteral("acExecuteSearch"), QStringLiteral("Utfør søk"), QKeySequence(Qt::Key_F5));
    acClearSearchValues = QivNewFormAction(this, QStringLiteral("acClearSearchValues"), QStringLiteral("Blank søk"));
    acAdjustColumnsWidth = QivNewFormAction(this, QStringLiteral("acAdjustColumnsWidth"), QStringLiteral("Tilpass kolonnebredder"));
    acSaveSelectedAsHTML = QivNewFormAction(this, QStringLiteral("acSaveSelectedAsHTML"), QStringLiteral("Lagre markerte som HTML"));
    acSaveAllAsHTML = QivNewFormAction(this, QStringLiteral("acSaveAllAsHTML"), QStringLiteral("Lagre alle som HTML"));
    acSaveSelectedAsXLS = QivNewFormAction(this, QStringLiteral("acSaveSelectedAsXLS"), QStringLiteral("Lagre markerte som Excel regneark"));
    acSaveAllAsXLS = QivNewFormAction(this, QStringLiteral("acSaveAllAsXLS"), QStringLiteral("Lagre alle som Excel regneark"));
    acLagre = QivNewFormAction(this, QStringLiteral("acLagre"), QStringLiteral("Lagre"), QKeySequence(Qt::CTRL | Qt::Key_S));
    acAngre = QivNewFormAction(this, QStringLiteral("acAngre"), QStringLiteral("Angre"));
    acNyRad = QivNewFormAction(this, QStringLiteral("acNyRad"), QStringLiteral("Ny rad"), QKeySequence(Qt::CTRL | Qt::Key_N));

    // Its menus stand in the main window's menu bar while it is the active window.
    QMenu* search = new QMenu(QStringLiteral("Søk"), this);
    search->addAction(acExecuteSearch);
    search->addAction(acAdjustColumnsWidth);
    QMenu* exportMenu = new QMenu(QStringLiteral("Eksportere resultat"), this);
    exportMenu->addAction(acSaveAllAsHTML);
    exportMenu->addAction(acSaveSelectedAsHTML);
    exportMenu->addAction(acSaveAllAsXLS);
    exportMenu->addAction(acSaveSelectedAsXLS);
    // Both menus get the same group index, 40, before they are handed over for merging on the next
    // step.
    for (QMenu* m : {search, exportMenu})
        QivSetMenuGroupIndex(m, 40);
    QivSetMergedMenus(this, {search, exportMenu});

    // Makes an action with a standard icon of the current style. The text is also set as tooltip;
    // UpdateActions later rewrites the tooltips of nvInsert and nvDelete from that text.
    auto navigatorAction = [this](const QString& AName, QStyle::StandardPixmap AIcon, const QString& AText) {
        QAction* a = QivNewFormAction(this, AName, AText);
        a->setIcon(style()->standardIcon(AIcon));
        a->setToolTip(AText);
        return a;
    };
    nvPrior = navigatorAction(QStringLiteral("nvPrior"), QStyle::SP_ArrowUp, QStringLiteral("Forrige rad"));
    nvNext = navigatorAction(QStringLiteral("nvNext"), QStyle::SP_ArrowDown, QStringLiteral("Neste rad"));
    nvInsert = navigatorAction(QStringLiteral("nvInsert"), QStyle::SP_FileIcon, QStringLiteral("Ny rad"));
    nvPost = navigatorAction(QStringLiteral("nvPost"), QStyle::SP_DialogApplyButton, QStringLiteral("Bekreft raden"));
    nvCancel = navigatorAction(QStringLiteral("nvCancel"), QStyle::SP_DialogCancelButton, QStringLiteral("Avbryt endringene i raden"));
    nvRefresh = navigatorAction(QStringLiteral("nvRefresh"), QStyle::SP_BrowserReload, QStringLiteral("Oppdater radene"));
    nvDelete = navigatorAction(QStringLiteral("nvDelete"), QStyle::SP_TrashIcon, QStringLiteral("Slett raden"));
    OracleNavigator1 = new QToolBar(this);
    OracleNavigator1->setObjectName(QStringLiteral("OracleNavigator1"));
    OracleNavigator1->setIconSize(QSize(16, 16));
    // Deletion stands in a toolbar of its own, apart from the stepping and posting buttons.
    OracleNavigator1->addActions({nvPrior, nvNext, nvInsert, nvPost, nvCancel, nvRefresh});
    OracleNavigator2 = new QToolBar(this);
    OracleNavigator2->setObjectName(QStringLiteral("OracleNavigator2"));
    OracleNavigator2->setIconSize(QSize(16, 16));
    OracleNavigator2->addAction(nvDelete);

    // The top panel.
    auto* top = new QToolBar(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->addWidget(OracleNavigator1);
    top->addWidget(OracleNavigator2);
    top->addSeparator();
    top->addAction(acLagre);
    top->addAction(acAngre);
    top->addSeparator();
    btnGroupMode = ToolButton(top, QStringLiteral("btnGroupMode"), QStringLiteral("Sortering/gruppering"), true);
    btnEnableEditMode = ToolButton(top, QStringLiteral("btnEnableEditMode"), QStringLiteral("Tillat redigering"), true);
    btnTellAntall = ToolButton(top, QStringLiteral("btnTellAntall"), QStringLiteral("Antall i tabell"), false);
    top->addWidget(btnGroupMode);
    top->addWidget(btnEnableEditMode);
    top->addWidget(btnTellAntall);
    lblAntall = new QLabel(top);
    lblAntall->setContentsMargins(8, 0, 0, 0);
    top->addWidget(lblAntall);
    layout->addWidget(top);

    DCOutHeader1 = new QLabel(this);
    DCOutHeader1->setObjectName(QStringLiteral("DCOutHeader1"));
    DCOutHeader1->setContentsMargins(8, 4, 8, 4);
    DCOutHeader1->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12pt; background: "
                                               "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #7f4f1f, stop:1 #e0c08f);"));
    layout->addWidget(DCOutHeader1);

    auto* splitter = new QSplitter(this);
    pgMain = new QTabWidget(splitter);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    tshSoeke = new QWidget(pgMain);
    tshSoeke->setObjectName(QStringLiteral("tshSoeke"));
    auto* searchLayout = new QVBoxLayout(tshSoeke);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    auto* searchBar = new QToolBar(tshSoeke);
    searchBar->addAction(acExecuteSearch);
    searchBar->addAction(acClearSearchValues);
    searchLayout->addWidget(searchBar);
    // The search values of the table's fields, one row per field of its whole search tree; the
    // value cells are light grey.
    searchInspector = new TQivVerticalGrid(tshSoeke);
    searchInspector->setObjectName(QStringLiteral("searchInspector"));
    // The colour is changed in a copy of the inspector's palette, so the other colours and the
    // other widgets keep theirs.
    QPalette values = searchInspector->palette();
    values.setColor(QPalette::Base, QColor(0xDD, 0xDD, 0xDD));
    searchInspector->setPalette(values);
    searchLayout->addWidget(searchInspector);
    pgMain->addTab(tshSoeke, QStringLiteral("Søke"));

    tshNormalisering = new QWidget(pgMain);
    tshNormalisering->setObjectName(QStringLiteral("tshNormalisering"));
    auto* mergeLayout = new QVBoxLayout(tshNormalisering);
    btnDestinasjon = new QPushButton(QStringLiteral("Bruk markert som destinasjon"), tshNormalisering);
    btnDestinasjon->setObjectName(QStringLiteral("btnDestinasjon"));
    mergeLayout->addWidget(btnDestinasjon);
    mergeLayout->addWidget(new QLabel(QStringLiteral("Destinasjon"), tshNormalisering));
    // For display only. MergeSelected passes just the marked IDs to the editor, so the destination
    // itself is kept there, and changing this text would not change where the rows go.
    txtDestinasjon = new QLineEdit(tshNormalisering);
    txtDestinasjon->setObjectName(QStringLiteral("txtDestinasjon"));
    txtDestinasjon->setReadOnly(true);
    mergeLayout->addWidget(txtDestinasjon);
    btnSlaaSammen = new QPushButton(QStringLiteral("Slå sammen markerte til destinasjon"), tshNormalisering);
    btnSlaaSammen->setObjectName(QStringLiteral("btnSlaaSammen"));
    mergeLayout->addWidget(btnSlaaSammen);
    auto* steps = new QPlainTextEdit(tshNormalisering);
    steps->setReadOnly(true);
    steps->setPlainText(QStringLiteral(
        "Slik slår du sammen rader:\n"
        "1. Marker raden som skal bli stående, og trykk \"Bruk markert som destinasjon\".\n"
        "2. Marker radene som skal slås sammen med den.\n"
        "3. Trykk \"Slå sammen markerte til destinasjon\" og bekreft.\n"
        "4. Alt som pekte på de markerte radene, peker nå på destinasjonen, og de markerte radene er slettet."));
    mergeLayout->addWidget(steps);
    pgMain->addTab(tshNormalisering, QStringLiteral("Normalisering"));
    splitter->addWidget(pgMain);

    grid1 = new TQivGrid(splitter);
    grid1->setObjectName(QStringLiteral("grid1"));
    grid1->SetGroupByBoxVisible(false);
    // The browsing window marks whole rows, several at a time; for a chooser UpdateSelectionMode
    // may narrow this afterwards.
    QivExpressGrid_SetMultiSelect(grid1, true);
    QivExpressGrid_SetRowSelect(grid1, true);
    // Qt delivers the mouse events of a scrolling view to its viewport, so a filter on the view
    // itself would miss the presses and moves that eventFilter turns into a drag.
    grid1->View()->viewport()->installEventFilter(this);
    splitter->addWidget(grid1);
    // The search pane keeps its width when the window is resized, and the grid takes the
    // difference. The starting widths 340 and 580 add up to 920, the width BrowseTable opens the
    // window with.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({340, 580});
    layout->addWidget(splitter, 1);

    pnlOkCancel = new QWidget(this);
    pnlOkCancel->setObjectName(QStringLiteral("pnlOkCancel"));
    auto* okLayout = new QHBoxLayout(pnlOkCancel);
    lblChooser = new QLabel(pnlOkCancel);
    lblChooser->setStyleSheet(QStringLiteral("color: #a00000;"));
    okLayout->addWidget(lblChooser, 1);
    btnOK = new QPushButton(QStringLiteral("OK"), pnlOkCancel);
    btnAvbryt = new QPushButton(QivButton::Cancel, pnlOkCancel);
    okLayout->addWidget(btnOK);
    okLayout->addWidget(btnAvbryt);
    // The OK and Cancel panel belongs to the chooser; ExecuteObjectSelector shows it again.
    pnlOkCancel->hide();
    layout->addWidget(pnlOkCancel);

    connect(acExecuteSearch, &QAction::triggered, this, [this] { Run([this] { ExecuteSearch(); }); });
    connect(acClearSearchValues, &QAction::triggered, this, [this] { Run([this] { ClearSearchValues(); }); });
    connect(acAdjustColumnsWidth, &QAction::triggered, this, [this] {
        Run([this] {
            // Checking the button fires toggled, which switches the grid to the
            // sorting-and-grouping mode before the widths are fitted. The mode stays on
            // afterwards.
            btnGroupMode->setChecked(true);
            QivExpressGrid_ApplyBestFit(grid1);
        });
    });
    connect(acSaveSelectedAsHTML, &QAction::triggered, this, [this] { Run([this] { GetExpressGridExport()->MaybeSaveToHTML(grid1, false); }); });
    connect(acSaveAllAsHTML, &QAction::triggered, this, [this] { Run([this] { GetExpressGridExport()->MaybeSaveToHTML(grid1, true); }); });
    connect(acSaveSelectedAsXLS, &QAction::triggered, this, [this] { Run([this] { GetExpressGridExport()->MaybeSaveToXLS(grid1, false); }); });
    connect(acSaveAllAsXLS, &QAction::triggered, this, [this] { Run([this] { GetExpressGridExport()->MaybeSaveToXLS(grid1, true); }); });
    connect(acLagre, &QAction::triggered, this, [this] { Run([this] { Save(); }); });
    connect(acAngre, &QAction::triggered, this, [this] { Run([this] { Undo(); }); });
    connect(acNyRad, &QAction::triggered, this, [this] { Run([this] { NewRow(); }); });
    connect(nvPrior, &QAction::triggered, this, [this] { Run([this] { StepRow(-1); }); });
    connect(nvNext, &QAction::triggered, this, [this] { Run([this] { StepRow(1); }); });
    connect(nvInsert, &QAction::triggered, this, [this] { Run([this] { NewRow(); }); });
    connect(nvPost, &QAction::triggered, this, [this] { Run([this] { PostRow(); }); });
    connect(nvCancel, &QAction::triggered, this, [this] { Run([this] { CancelRow(); }); });
    connect(nvRefresh, &QAction::triggered, this, [this] { Run([this] { RefreshRows(); }); });
    connect(nvDelete, &QAction::triggered, this, [this] { Run([this] { DeleteRow(); }); });
    // The switch may fail inside Run while the button already shows the new position, so
    // SyncModeButtons afterwards sets the button back to what the grid says.
    connect(btnGroupMode, &QToolButton::toggled, this, [this](bool AOn) {
        Run([this, AOn] { QivExpressGrid_SetSortGroupMode(grid1, AOn); });
        SyncModeButtons();
    });
    // The grid leaves the sorting-and-grouping mode by itself for a new row.
    connect(grid1, &TQivGrid::SortGroupModeChanged, this, &TfrmReferanseTabellRedigering::SyncModeButtons);
    // Same pattern as for btnGroupMode: try the switch, then let the button show the editor's
    // actual state.
    connect(btnEnableEditMode, &QToolButton::toggled, this, [this](bool AOn) {
        Run([this, AOn] { SetEditMode(AOn); });
        SyncModeButtons();
    });
    connect(btnTellAntall, &QToolButton::clicked, this, [this] { Run([this] { CountRows(); }); });
    connect(btnDestinasjon, &QPushButton::clicked, this, [this] { Run([this] { UseAsDestination(); }); });
    connect(btnSlaaSammen, &QPushButton::clicked, this, [this] { Run([this] { MergeSelected(); }); });
    // The answer is stored before close, because TQivObjectChooserRequest reads it as soon as the
    // modal window has gone.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        fAccepted = true;
        close();
    });
    connect(btnAvbryt, &QPushButton::clicked, this, [this] {
        fAccepted = false;
        close();
    });
    // Polls the state as well: the signals connected in InternVisDegMed tell of the dataset's
    // state and the focused row, but not of every change that makes something pending or lets more
    // rows be fetched. The timer is a child of the form and ends with it.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TfrmReferanseTabellRedigering::UpdateActions);
    timer->start(300);
}

// The order matters: grid and inspector let go of what they show, then the editor is deleted, and
// the session goes last because the editor works on it.
TfrmReferanseTabellRedigering::~TfrmReferanseTabellRedigering()
{
    TL1DebugSection section(QStringLiteral("TfrmReferanseTabellRedigering.Destroy"));
    // The grid lets the rows go before the dataset and its session.
    grid1->SetDataSet(nullptr);
    // The inspector is made late in InternVisDegMed, so it can be missing when the form is deleted
    // after a failed opening.
    if (fQueryInspector)
        fQueryInspector->SetInspector(nullptr);
    fQueryInspector.reset();
    // The editor was created without a parent, so Qt's child deletion does not reach it and the
    // form must delete it itself.
    delete fEditor;
    fEditor = nullptr;
    fObjectSelectorArgs.reset();
    fDBServices.reset();
}

// Sets both buttons from the grid and the editor. The signals are blocked meanwhile; without that,
// setChecked would fire toggled and start the very mode switch whose outcome is being shown.
void TfrmReferanseTabellRedigering::SyncModeButtons()
{
    // The buttons show the modes as they are, also when a switch was refused (a row that could
    // not be posted).
    const QSignalBlocker groupBlocker(btnGroupMode);
    btnGroupMode->setChecked(QivExpressGrid_IsSortGroupMode(grid1));
    const QSignalBlocker editBlocker(btnEnableEditMode);
    // Without an editor the button shows editing as off.
    btnEnableEditMode->setChecked(fEditor && fEditor->Editable());
}

// Common path for the form's commands. The buttons are brought up to date at once instead of at
// the next timer tick, up to 300 ms later. Since members are used after ACommand returns, a
// command must not delete the form.
void TfrmReferanseTabellRedigering::Run(const std::function<void()>& ACommand)
{
    QivRunCommand(ACommand);
    UpdateActions();
}

// Opens the table in a window of its own and returns without waiting for it. The arguments must
// name a table; services are optional.
TfrmReferanseTabellRedigering* TfrmReferanseTabellRedigering::BrowseTable(TQIV_MetaController* i_metaController,
                                                                          const QivRef<IQivBrowseTableArguments>& i_arguments)
{
    TL1DebugSection section(QStringLiteral("TfrmReferanseTabellRedigering.BrowseTable"));
    QIV_ASSERT(i_metaController != nullptr);
    QIV_ASSERT(i_arguments != nullptr);
    IQivWait wait = QivWaitManager()->Wait();
    // A request that brings no services gets a session of its own, cloned from the main one.
    QivRef<IQivDBServices> services = i_arguments->GetDBServices();
    if (!services)
        services = i_metaController->GetDBServices()->Clone();
    TQivMetaData_Table* table = i_arguments->GetTable();
    QIV_ASSERT(table != nullptr);
    // The roles have to be in force on this session before the editor opens the table through it
    // in InternVisDegMed.
    QivEnableRolesForMetaTable(services, table);
    auto* form = new TfrmReferanseTabellRedigering();
    try {
        form->fDBServices = services;
        DebugWindow()->Print(services->GetRoles());
        form->InternVisDegMed(i_metaController, table, services);
        // The dataset exists only after InternVisDegMed, so the caller's handler for new rows can
        // be attached no earlier than this.
        if (i_arguments->GetOnNewRecord())
            form->fEditor->DataSet()->OnNewRecord = i_arguments->GetOnNewRecord();
    } catch (...) {
        // The form has no parent and is not shown yet, so nothing else would free it when the
        // opening fails. The exception goes on to the caller.
        delete form;
        throw;
    }
    QivShowAsMdiChild(form, QSize(920, 600));
    return form;
}

// Runs the form as a modal chooser on the caller's session and puts the keys of the marked rows in
// the caller's list. False means the user cancelled or the table cannot be chosen from; the result
// list is then not touched.
bool TfrmReferanseTabellRedigering::ExecuteObjectSelector(const QivRef<IQIVObjectSelector>& i_args)
{
    QIV_ASSERT(i_args != nullptr);
    QIV_ASSERT(i_args->GetDBServices() != nullptr);
    TQivMetaData_Table* table = i_args->GetMetaTable();
    QIV_ASSERT(table != nullptr);
    QivEnableRolesForMetaTable(i_args->GetDBServices(), table);
    TfrmReferanseTabellRedigering form;
    form.setWindowFlag(Qt::Window);
    // Set before the rest of the setup, because the form's chooser behaviour in
    // UpdateSelectionMode and closeEvent depends on these arguments.
    form.fObjectSelectorArgs = i_args;
    form.pnlOkCancel->show();
    if (i_args->GetReadOnly())
        form.btnEnableEditMode->setEnabled(false);
    form.fDBServices = i_args->GetDBServices();
    form.InternVisDegMed(QivCurrentMetaController(), table, i_args->GetDBServices());
    // Must follow InternVisDegMed: for a single choice it asks the editor whether rows are
    // editable.
    form.UpdateSelectionMode();
    // Only rows with a key of one field can be chosen: anything else would give values that
    // are not keys.
    const QString refusal = TQivReferanseTabell::ChooserRefusal(table);
    form.lblChooser->setText(refusal);
    form.btnOK->setEnabled(refusal.isEmpty());

    form.resize(900, 560);
    TQivObjectChooserRequest request(&form);
    // The refusal is tested again here, so that no keys are returned for such a table even if the
    // form is accepted by another way than its disabled OK button.
    if (!QivInteraction().ExecuteForm(request) || !refusal.isEmpty())
        return false;
    QStringList* result = i_args->GetResultIDs();
    QIV_ASSERT(result != nullptr);
    // The form is closed but still alive on the stack, so the marks in its grid can be read here.
    QivExpressGrid_AddIDsOfSelectedRecords(form.grid1, table->PrimaryKeyFieldName(), *result);
    return true;
}

// Blocks until the modal window closes, then reports the answer the buttons stored. Form must be
// set and outlive the call; ExecuteObjectSelector passes its local form.
bool TQivObjectChooserRequest::ShowForm()
{
    QIV_ASSERT(Form != nullptr);
    QivShowModalWindow(Form);
    return Form->Accepted();
}

// Null while there is no editor, for callers that can do without a table. MustGetTable is the
// variant for callers that cannot.
TQivMetaData_Table* TfrmReferanseTabellRedigering::GetCurrentTable() const
{
    return fEditor ? fEditor->GetCurrentTable() : nullptr;
}

TQivMetaData_Table* TfrmReferanseTabellRedigering::MustGetTable() const
{
    QIV_ASSERT(fEditor != nullptr);
    return fEditor->MustGetTable();
}

// Ties the form to one table; both entry points call it once per form. The steps build on each
// other: the editor opens the dataset, the grid takes it and lays out columns, and the inspector
// loads the editor's search tree.
void TfrmReferanseTabellRedigering::InternVisDegMed(TQIV_MetaController* i_metaController, TQivMetaData_Table* i_table,
                                                    const QivRef<IQivDBServices>& i_dbServices)
{
    QIV_ASSERT(i_table != nullptr);
    QIV_ASSERT(i_metaController != nullptr);
    QIV_ASSERT(i_dbServices != nullptr);
    setWindowTitle(i_table->DisplayName());
    DCOutHeader1->setText(i_table->DisplayName());
    // The icon is set only for an index inside the list: with 12 images, 0 to 11 are used, while
    // -1 or 12 leaves the window's icon as it was.
    if (TImageList* images = i_metaController->MetaTableImagelist();
        images && i_table->ImageIndex() >= 0 && i_table->ImageIndex() < images->Count())
        setWindowIcon(images->Icon(i_table->ImageIndex()));
    // The merging page is hidden, not removed, for tables that are not normalizable, so its
    // widgets remain valid members.
    pgMain->setTabVisible(pgMain->indexOf(tshNormalisering), i_table->Normalizable());

    fEditor = new TQivReferanseTabell(i_metaController, i_table, i_dbServices);
    fEditor->Open();
    grid1->SetDataSet(fEditor->DataSet());
    QivMetaDataGrid_ApplyTableColumns(grid1, i_table);
    // Needs the columns that the previous call laid out, since it widens them by their captions.
    FitColumnCaptions();
    QivExpressGrid_SetKeyFieldNames(grid1, fEditor->KeyFieldName());
    connect(fEditor->DataSet(), &TOracleDataSet::StateChanged, this, &TfrmReferanseTabellRedigering::UpdateActions);
    connect(grid1, &TQivGrid::FocusedRowChanged, this, &TfrmReferanseTabellRedigering::UpdateActions);
    // When the editor resets its rows the grid leaves the sorting-and-grouping mode. Unchecking
    // the button does this through toggled, but only if it was checked; the direct call covers a
    // button that already stood unchecked.
    connect(fEditor, &TQivReferanseTabell::RowsReset, this, [this] {
        btnGroupMode->setChecked(false);
        QivExpressGrid_SetSortGroupMode(grid1, false);
    });
    // The inspector reads its pick lists on the main session, not on the editor's own.
    fQueryInspector = std::make_shared<TQivQueryInspector>(i_metaController->GetDBServices());
    fQueryInspector->SetInspector(searchInspector);
    PopulateSearchInspector();
    pgMain->setCurrentWidget(tshSoeke);
    UpdateActions();
}

// Fills the inspector with the search fields of the editor's table. An editor without a current
// table is an internal error and raises.
void TfrmReferanseTabellRedigering::PopulateSearchInspector()
{
    TQivMetaData_Table* table = fEditor->GetCurrentTable();
    if (!table)
        QivRaiseInternalError(QStringLiteral("Fant ikke tabell med id: ") + QString::number(fEditor->TableID()),
                              QStringLiteral("TfrmReferanseTabellRedigering.PopulateSearchInspector"));
    fQueryInspector->LoadSearchTreeLayout(fEditor->SearchTree());
    // The user types at once: into the table's primary search field when it has one.
    QTimer::singleShot(0, searchInspector, [this] {
        searchInspector->setFocus();
        TQivMetaData_Table* current = GetCurrentTable();
        TQivMetaData_Field* primary = current ? current->PrimarySearchField() : nullptr;
        // This also covers a missing table, so the editor is not used below unless it has one.
        if (!primary)
            return;
        if (QivRef<IQivInspectorRow> row =
                fQueryInspector->FindRowByNodeAndField(fEditor->QueryBuilder()->GetRootNode(), primary, false))
            row->Focus();
    });
}

// Widens columns whose caption would be cut off and never narrows one. If a caption needs 62
// pixels, a width of 40 becomes 62 and a width of 80 stays; a width of 0 is left alone.
void TfrmReferanseTabellRedigering::FitColumnCaptions()
{
    QHeaderView* header = grid1->View()->header();
    grid1->BeginUpdate();
    for (int i = 0; i < grid1->ColumnCount(); ++i) {
        TQivGridColumn& column = grid1->Column(i);
        const int needed = header->sectionSizeHint(i);
        if (column.Width > 0 && column.Width < needed)
            column.Width = needed;
    }
    // The widths were written straight into the column objects, so the grid has to be told before
    // the update ends.
    grid1->ColumnsChanged();
    grid1->EndUpdate();
}

// Unchecking the button takes the grid out of the sorting-and-grouping mode before the search
// replaces its rows; toggled runs its slot synchronously.
void TfrmReferanseTabellRedigering::ExecuteSearch()
{
    btnGroupMode->setChecked(false);
    fEditor->Search(fQueryInspector);
}

void TfrmReferanseTabellRedigering::ClearSearchValues()
{
    // Every value goes, also one being typed that the field cannot hold.
    searchInspector->CancelEdit();
    QIV_ClearInspectorValues(searchInspector);
}

// The label shows the count from the last press. Searches and edits in this form do not refresh
// it.
void TfrmReferanseTabellRedigering::CountRows()
{
    lblAntall->setText(fEditor->CountText());
}

// Turns editing on or off for editor and grid together, and keeps the button in step whether the
// call comes from the button or from code such as NewRow.
void TfrmReferanseTabellRedigering::SetEditMode(bool AOn)
{
    // Called from code, the button still has the old position. Setting it fires toggled, which
    // calls this method again with button and AOn equal, so the work below is done once, in that
    // inner call.
    if (btnEnableEditMode->isChecked() != AOn) {
        btnEnableEditMode->setChecked(AOn); // comes back here
        return;
    }
    // The value in an open cell is handed to the row while the dataset still accepts changes.
    if (!AOn)
        grid1->CommitCellEdit();
    // The editor goes first: if it raises, the grid's editing stays as it was, and SyncModeButtons
    // shows the old mode.
    fEditor->SetEditable(AOn);
    QivExpressGrid_SetEditing(grid1, AOn);
    // In a single-choice chooser the kind of selection depends on whether editing is on.
    UpdateSelectionMode();
}

// Applies the caller's choice of one or several rows; outside a chooser the setup from the
// constructor stands.
void TfrmReferanseTabellRedigering::UpdateSelectionMode()
{
    if (!IsChooser())
        return;
    if (fObjectSelectorArgs->GetMultiSelect()) {
        QivExpressGrid_SetMultiSelect(grid1, true);
        QivExpressGrid_SetRowSelect(grid1, true);
    } else {
        QivExpressGrid_SetMultiSelect(grid1, false);
        // With one row to choose, whole rows are selected while the table is read only. With
        // editing on, row selection is off so that the focus can stand in a single cell.
        QivExpressGrid_SetRowSelect(grid1, !fEditor->Editable());
    }
}

// Finishes the cell being typed, turns editing on if needed and moves the focus to the grid, so
// that the user can type in the new row at once.
void TfrmReferanseTabellRedigering::NewRow()
{
    grid1->CommitCellEdit();
    SetEditMode(true);
    grid1->View()->setFocus();
    // The grid shows the new row, focused at its first empty cell.
    fEditor->NewRow();
}

void TfrmReferanseTabellRedigering::Save()
{
    // The row being typed first (also the value still in its cell): a row that cannot be posted
    // stays, and nothing is committed.
    if (grid1->PostEditedRow())
        fEditor->Save();
}

void TfrmReferanseTabellRedigering::Undo()
{
    fEditor->Undo();
}

// Moves the current row by ADelta, -1 or 1 from the navigator. With no current row it goes to the
// first row whichever way was asked.
void TfrmReferanseTabellRedigering::StepRow(int ADelta)
{
    QTreeView* view = grid1->View();
    QAbstractItemModel* model = view->model();
    const QModelIndex current = view->currentIndex();
    int row = current.isValid() ? current.row() + ADelta : 0;
    // Rows are loaded in portions. With 100 loaded and row 99 current, a step down asks for row
    // 100, so more are fetched first; if none arrive, the check below leaves the current row where
    // it is. A step up from row 0 gives -1 and also ends there.
    if (row >= model->rowCount() && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    if (row < 0 || row >= model->rowCount())
        return;
    // The grid moves as the arrow keys move it: a row being edited is posted on the way.
    const QModelIndex next = model->index(row, current.isValid() ? current.column() : 0);
    view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(next);
}

void TfrmReferanseTabellRedigering::PostRow()
{
    grid1->PostEditedRow();
}

// Drops the changes of the current row only; Undo is the command for what is pending in the
// editor.
void TfrmReferanseTabellRedigering::CancelRow()
{
    TOracleDataSet* ds = fEditor->DataSet();
    // An open cell is ended first, so that its value is part of the row when the row's changes are
    // dropped.
    grid1->CommitCellEdit();
    // Cancel is called only for a row being edited or inserted; in other states there is nothing
    // to cancel.
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Cancel();
}

// A row that cannot be posted stops the refresh, so what the user typed is not lost by reloading.
void TfrmReferanseTabellRedigering::RefreshRows()
{
    if (grid1->PostEditedRow())
        fEditor->Refresh();
}

// Ends an open cell before its row goes, so that no cell editor is left on a deleted row.
void TfrmReferanseTabellRedigering::DeleteRow()
{
    grid1->CommitCellEdit();
    fEditor->DeleteCurrentRow();
}

void TfrmReferanseTabellRedigering::UseAsDestination()
{
    txtDestinasjon->setText(fEditor->UseCurrentRowAsDestination());
    // The row is told by its first values.
    txtDestinasjon->setCursorPosition(0);
    // The text may be longer than the field, so the whole of it is also given as tooltip.
    txtDestinasjon->setToolTip(txtDestinasjon->text());
}

// Keys of the marked rows, for merging and dragging. If the table has no primary key field name
// the list is empty, and StartDrag then starts no drag.
QStringList TfrmReferanseTabellRedigering::SelectedIDs() const
{
    QStringList ids;
    const QString key = MustGetTable()->PrimaryKeyFieldName();
    if (!key.isEmpty())
        QivExpressGrid_AddIDsOfSelectedRecords(grid1, key, ids);
    return ids;
}

void TfrmReferanseTabellRedigering::MergeSelected()
{
    fEditor->Merge(SelectedIDs());
}

// Packs the table and the marked keys for a drop target. The caller takes over the object;
// StartDrag deletes it after the drag.
TQivTableObjectsDragObject* TfrmReferanseTabellRedigering::CreateDragObject()
{
    auto* drag = new TQivTableObjectsDragObject(grid1, MustGetTable());
    drag->ObjectIDs() = SelectedIDs();
    return drag;
}

// Runs a whole drag, from the marked rows to the drop, and returns only when it is over. Nothing
// happens when no keys are marked.
void TfrmReferanseTabellRedigering::StartDrag()
{
    if (SelectedIDs().isEmpty())
        return;
    // exec below processes events, and the drag object could be deleted meanwhile. The guarded
    // pointer then turns null and the delete at the end does nothing.
    QPointer<TQivTableObjectsDragObject> drag(CreateDragObject());
    QTreeView* view = grid1->View();
    // Qt disposes of the QDrag itself after exec, and the QDrag owns its mime data; only the drag
    // object is left for this method to delete.
    auto* qdrag = new QDrag(view);
    qdrag->setMimeData(new TQivDragMimeData(drag));
    // Sent before exec, because exec blocks until the drop and listeners would otherwise hear of
    // the drag too late.
    Q_EMIT DragStarted(drag);
    qdrag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    // The drop has been handled: the drag object goes with the drag.
    delete drag.data();
}

// Turns a press and move on a grid row into a drag. A press arms fDragPending, a long enough move
// calls StartDrag, and the release disarms it. Returning true keeps an event from the view; the
// press itself is passed on so that it still selects.
bool TfrmReferanseTabellRedigering::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched != grid1->View()->viewport())
        return QWidget::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto* event = static_cast<QMouseEvent*>(AEvent);
        fPressButton = event->button();
        fPressPos = event->position().toPoint();
        // A drag can swallow its own release, so a flag left from the last one is cleared here;
        // otherwise the release of this new click would be withheld from the view.
        fDragEnded = false;
        // Only a row's left-button press may start a drag (a cell being edited has the mouse
        // to itself); the view selects as usual.
        fDragPending = fPressButton == Qt::LeftButton && grid1->View()->indexAt(fPressPos).isValid();
        break;
    }
    case QEvent::MouseMove: {
        auto* event = static_cast<QMouseEvent*>(AEvent);
        if (!fDragPending)
            break;
        // The button was let go without the release reaching this viewport, so the waiting drag is
        // given up and the move is treated as an ordinary one.
        if (!(event->buttons() & Qt::LeftButton)) {
            fDragPending = false;
            break;
        }
        // The rows marked are dragged, not extended by the move.
        if ((event->position().toPoint() - fPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before StartDrag, whose event processing could otherwise bring a further
            // move here and start a second drag.
            fDragPending = false;
            // A drop may lead to the form being deleted during StartDrag, so members are touched
            // afterwards only if the guard is still set.
            QPointer<TfrmReferanseTabellRedigering> self(this);
            // Exceptions must not escape into Qt's event delivery. An EAbort ends the drag
            // silently; other errors are shown.
            try {
                StartDrag();
            } catch (const EAbort&) {
            } catch (const Exception& e) {
                QivError(e.Message());
            }
            if (self)
                fDragEnded = true;
        }
        // Moves below the drag distance are withheld too, or the view would extend the selection
        // while the drag is still waiting.
        return true;
    }
    case QEvent::MouseButtonRelease:
        fDragPending = false;
        // The release that ends a drag is withheld once, so the view does not take it as a click
        // and change the marks; exchange reads and resets the flag together.
        if (std::exchange(fDragEnded, false))
            return true;
        break;
    default: break;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// Sets the buttons from the current state of editor, dataset and grid. It runs about three times a
// second as well as after commands and signals, so it must stay cheap and must not show messages.
void TfrmReferanseTabellRedigering::UpdateActions()
{
    if (!fEditor)
        return;
    bool pending = false;
    try {
        // If the question fails, nothing counts as pending and both actions are greyed. Showing
        // the error here would repeat it at every timer tick.
        pending = fEditor->HasPendingChanges();
    } catch (const Exception&) {
    }
    acLagre->setEnabled(pending);
    acAngre->setEnabled(pending);
    // The navigators follow the rows, as they stand now.
    TOracleDataSet* ds = fEditor->DataSet();
    // The remaining states are read through this flag: while the dataset is closed, all the
    // navigator buttons are off.
    const bool active = ds->Active();
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool editable = active && fEditor->Editable();
    const QModelIndex current = grid1->View()->currentIndex();
    const int rows = grid1->View()->model()->rowCount();
    nvPrior->setEnabled(active && current.isValid() && current.row() > 0);
    // With 50 rows loaded and row 49 current, the button is on only if more can be fetched.
    // Without a current row it is on too, since StepRow then goes to the first row.
    nvNext->setEnabled(active && rows > 0 &&
                       (!current.isValid() || current.row() < rows - 1 || grid1->View()->model()->canFetchMore(QModelIndex())));
    nvInsert->setEnabled(editable);
    nvPost->setEnabled(editing);
    nvCancel->setEnabled(editing);
    nvRefresh->setEnabled(active);
    // A row being inserted can be deleted even when it has no record number; otherwise the dataset
    // must stand on a record.
    nvDelete->setEnabled(editable && (ds->State() == dsInsert || ds->RecNo() >= 0));
    // Rows change only with editing allowed: the greyed buttons say so.
    const QString readOnlyHint = editable ? QString() : QStringLiteral(" (slå på «Tillat redigering» først)");
    nvInsert->setToolTip(nvInsert->text() + readOnlyHint);
    nvDelete->setToolTip(nvDelete->text() + readOnlyHint);
}

// Closing waits for the row being typed to be posted and for the editor to agree, in that order,
// so that CloseQuery also sees that row's changes. A chooser skips both steps, and a form without
// an editor closes at once.
void TfrmReferanseTabellRedigering::closeEvent(QCloseEvent* AEvent)
{
    bool mayClose = true;
    if (fEditor) {
        try {
            // The chooser closed with Avbryt leaves its changes to the caller's session.
            mayClose = IsChooser() || (grid1->PostEditedRow() && fEditor->CloseQuery());
        } catch (const EAbort&) {
            // An abort keeps the window open without a message; other errors are shown first and
            // also keep it open, so the unsaved changes remain at hand.
            mayClose = false;
        } catch (const Exception& e) {
            QivError(e.Message());
            mayClose = false;
        }
    }
    if (!mayClose) {
        AEvent->ignore();
        return;
    }
    AEvent->accept();
}
