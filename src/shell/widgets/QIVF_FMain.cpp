/*
 * Builds and runs the main window: an area of child windows with menus, tool bars, a task bar, a
 * navigator and a status bar of three panels. The constructor's order matters: actions come first,
 * since menus and tool bars are filled with them, then the docks, then the saved settings that
 * show or hide these parts. Closing runs through closeEvent, which closes the children,
 * unregisters the viewers and only then saves the settings. Sessions, roles and the settings
 * register are reached through QIVFdmMain, and start-up and closing also work while that is null.
 */
#include "shell/widgets/QIVF_FMain.h"

#include "basis/L1DebugWindow.h"
#include "basis/widgets/QIV_BasisWidgets.h"
#include "basis/L1StopWatch.h"
#include "basis/widgets/L1misc.h"
#include "basis/QIV_DOABasis.h"
#include "basis/widgets/QIV_RunningJobsView.h"
#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "basis/QIV_Interaction.h"
#include "basis/widgets/QIV_MenuMerge.h"
#include "basis/widgets/QIV_SizeMove.h"
#include "basis/widgets/Qiv_Actions.h"
#include "basis/Qiv_DBregister.h"
#include "forms/widgets/QIV_ObjectHTML.h"
#include "forms/QIV_SearchFormWindow.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleQuery.h"
#include "shell/QIVF_DMain.h"
#include "shell/widgets/QIVF_FBroacastMessage.h"
#include "shell/widgets/QIVF_FDynamicVersionControl.h"
#include "shell/widgets/QIVF_FSQL.h"
#include "shell/widgets/QIVF_FVersionInfo.h"
#include "shell/QIV_DBListOpenDialog.h"
#include "shell/QIV_DynamicModuleVersionControl.h"
#include "shell/QIV_ExplorerDBObjects.h"
#include "shell/widgets/QIV_ExplorerOutBar.h"
#include "shell/QIV_ShowMessage.h"
#include "contract/QIV_ListActions.h"
#include "shell/widgets/llTaskBar.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

// Sets a hint "short|long": the short part is the tool tip, the long part (or the short part when
// there is none) the status tip that panel 0 shows.
void SetHint(QAction* AAction, const QString& AHint)
{
    // "Åpne|Åpne liste eller søkeskjema" gives the tool tip "Åpne" and the status tip after the
    // bar. "Vis navigator" has no bar, so the index is -1 and the text serves as both.
    const int bar = int(AHint.indexOf(QLatin1Char('|')));
    const QString shortPart = bar < 0 ? AHint : AHint.left(bar);
    const QString longPart = bar < 0 ? QString() : AHint.mid(bar + 1);
    AAction->setToolTip(shortPart);
    AAction->setStatusTip(longPart.isEmpty() ? shortPart : longPart);
}

// A dock without a title bar.
QWidget* NoTitleBar(QWidget* ADock)
{
    // A dock draws its own title bar until it is given another widget for it, so an empty widget
    // of no size takes that place.
    auto* none = new QWidget(ADock);
    none->setFixedSize(0, 0);
    return none;
}

// The program's own pictures of the tool bar buttons.
QIcon MainIcon(const QString& AName)
{
    // The name "open" becomes ":/qiv/main/open.svg". The path points into the compiled-in
    // resources, which the constructor initialises before CreateActions asks for icons.
    return QIcon(QStringLiteral(":/qiv/main/%1.svg").arg(AName));
}

} // namespace

TFormMain* FormMain = nullptr;

// ---------------------------------------------------------------------------------------------
// Settings, broadcast and processor speed

TQivMainWindowSettings QivReadMainWindowSettings(IQiv_DBregister& ARegister)
{
    // Starts from the defaults of the type; a key that the register does not hold leaves its
    // default standing.
    TQivMainWindowSettings settings;
    if (ARegister.egenskapExist(QivKeyApplicationMaximized))
        settings.Maximized = ARegister.readAsBoolean(QivKeyApplicationMaximized);
    if (ARegister.egenskapExist(QivKeyApplicationGeometry)) {
        // Stored as "x,y,width,height": "100,50,1000,700" is a window of 1000 by 700 at 100,50.
        const QStringList parts = ARegister.readAsString(QivKeyApplicationGeometry).split(QLatin1Char(','));
        // Only the parts that read as whole numbers are collected, which is why both counts are
        // compared below: "1,2,x,4,5" yields four numbers out of five parts and is passed over.
        QList<int> numbers;
        for (const QString& part : parts) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (ok)
                numbers << n;
        }
        // A value that is not four whole numbers, or of no size, is passed over.
        if (parts.size() == 4 && numbers.size() == 4 && numbers[2] > 0 && numbers[3] > 0)
            settings.Geometry = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
    }
    if (ARegister.egenskapExist(QivKeyApplicationViewStatusBar))
        settings.StatusBarVisible = ARegister.readAsBoolean(QivKeyApplicationViewStatusBar);
    if (ARegister.egenskapExist(QivKeyApplicationViewToolButtons))
        settings.ControlBarVisible = ARegister.readAsBoolean(QivKeyApplicationViewToolButtons);
    // The register keeps only whether the navigator is shown. A width the user dragged is not
    // restored: it comes back as QivNavigatorWidth.
    if (ARegister.egenskapExist(QivKeyApplicationViewNavigator))
        settings.NavigatorWidth = ARegister.readAsBoolean(QivKeyApplicationViewNavigator) ? QivNavigatorWidth : 0;
    return settings;
}

void QivWriteMainWindowSettings(IQiv_DBregister& ARegister, const TQivMainWindowSettings& ASettings)
{
    ARegister.writeAsBoolean(QivKeyApplicationMaximized, ASettings.Maximized);
    // An invalid rectangle is not written, so a place stored earlier stays in the register.
    if (ASettings.Geometry.isValid())
        ARegister.writeAsString(QivKeyApplicationGeometry, QStringLiteral("%1,%2,%3,%4")
                                                               .arg(ASettings.Geometry.x())
                                                               .arg(ASettings.Geometry.y())
                                                               .arg(ASettings.Geometry.width())
                                                               .arg(ASettings.Geometry.height()));
    ARegister.writeAsBoolean(QivKeyApplicationViewStatusBar, ASettings.StatusBarVisible);
    ARegister.writeAsBoolean(QivKeyApplicationViewToolButtons, ASettings.ControlBarVisible);
    ARegister.writeAsBoolean(QivKeyApplicationViewNavigator, ASettings.NavigatorWidth > 0);
}

// Anything narrower than the minimum counts as closed and opens at the standard width; any other
// width gives 0, which SetNavigatorWidth takes as hidden.
int QivToggledNavigatorWidth(int AWidth)
{
    return AWidth < QivNavigatorMinimumWidth ? QivNavigatorWidth : 0;
}

// Sets AMegaHertz only when it answers true, so the caller's value survives a failure.
bool QivReadProcessorMegaHertz(int& AMegaHertz)
{
#ifdef Q_OS_WIN
    QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"),
                  QSettings::NativeFormat);
    bool ok = false;
    const int mhz = key.value(QStringLiteral("~MHz")).toInt(&ok);
    // A missing value or one that is not a number leaves ok false or gives 0, and both count as
    // unknown speed.
    if (!ok || mhz <= 0)
        return false;
    AMegaHertz = mhz;
    return true;
#else
    // The first processor's speed as the system reports it.
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.startsWith(QLatin1String("cpu MHz")))
            continue;
        bool ok = false;
        // A line reads like "cpu MHz : 2394.6": the part after the colon is parsed and, with 0.5
        // added before the cut to a whole number, becomes 2395.
        const double mhz = line.section(QLatin1Char(':'), 1).trimmed().toDouble(&ok);
        // The first matching line decides; a later processor is not tried when this one cannot be
        // read.
        if (!ok || mhz < 1)
            return false;
        AMegaHertz = int(mhz + 0.5);
        return true;
    }
    // Not every processor architecture has such a line in the file, so reaching its end is an
    // ordinary outcome.
    return false;
#endif
}

void QivInitializeMainWindowUnit()
{
    int mhz = 0;
    if (QivReadProcessorMegaHertz(mhz))
        StopWatch()->SetProcessorMegaHertz(mhz);
    // The speed is asked back from the stop watch, so the trace shows the value in use even when
    // none could be read above.
    DebugWindow()->Print(QStringLiteral("Stoppeklokke er satt med prosessorfart ") +
                         QString::number(StopWatch()->ProcessorMegaHertz()));
}

// ---------------------------------------------------------------------------------------------

TFormMain::TFormMain(QWidget* AParent) : QMainWindow(AParent)
{
    // The pictures live in the shell's library.
    Q_INIT_RESOURCE(QIVF_FMain);
    setObjectName(QStringLiteral("FormMain"));
    // No title of its own: the window system names the program after it (its display name), and
    // a maximised child's title comes before that; a title of the program's name here would
    // stand twice then.
    setWindowTitle(QString());
    setDockOptions(QMainWindow::AnimatedDocks);
    // The task bar spans the window under the control bar; the navigator stands under it.
    setCorner(Qt::TopLeftCorner, Qt::TopDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::TopDockWidgetArea);

    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setBackground(palette().brush(QPalette::Dark));
    // Stepping to the next or previous window follows the order of use; lists that need a steady
    // order ask for creation order themselves.
    MDIClient->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // A window whose content cannot shrink to the room (a search form on a small or scaled screen,
    // maximised or not) scrolls within the area, so that its every part is reached.
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MDIClient);
    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < 3; ++i) {
        fPanels[i] = new QLabel(StatusBar);
        fPanels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        fPanels[i]->setFrameShape(QFrame::StyledPanel);
        fPanels[i]->setFrameShadow(QFrame::Sunken);
        fPanels[i]->setMinimumWidth(20);
        // Only the last panel has a stretch factor. The first two get fixed widths in
        // StatusBarResize, and the last takes the room that is left.
        StatusBar->addPermanentWidget(fPanels[i], i == 2 ? 1 : 0);
    }
    // What the program reports in the status bar (a search's outcome, a job that ended) shows in
    // the first panel.
    L1ProgressBarStatusReporter()->SetStatusBar(StatusBar);
    // The status bar also signals an empty text when a message is cleared or times out. That one
    // is skipped, so the panel keeps the last report.
    connect(StatusBar, &QStatusBar::messageChanged, this, [this](const QString& AMessage) {
        if (!AMessage.isEmpty())
            SetPanelText(0, AMessage);
    });
    // The jobs that run beside the user's work, with their stop buttons.
    StatusBar->addPermanentWidget(new TQivRunningJobsView(StatusBar));

    CreateActions();
    CreateMenus();
    CreateToolBars();
    // Connected after CreateActions, because the handler uses ActionCloseChild and ActionOpen.
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TFormMain::ActiveChildChanged);

    // The task bar, under the control bar.
    TaskBarDock = new QDockWidget(this);
    TaskBarDock->setObjectName(QStringLiteral("TaskBarDock"));
    TaskBarDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    TaskBarDock->setTitleBarWidget(NoTitleBar(TaskBarDock));
    TaskBar = new TllTaskBar(TaskBarDock);
    TaskBar->SetAlign(llalTop);
    TaskBar->SetFlat(true);
    TaskBar->SetButtonTransparent(false);
    TaskBar->SetHideMinimizedMDI(true);
    TaskBar->SetMinButtonWidth(22);
    TaskBar->SetMaxButtonWidth(150);
    TaskBar->SetPictureAlign(paRightBottom);
    TaskBar->SetPictureWidth(22);
    TaskBar->SetPictureOptions(TllPictureOptions{false, true, true, true});
    TaskBar->SetPictureTransparent(false);
    TaskBar->setContextMenuPolicy(Qt::PreventContextMenu);
    TaskBar->SetForm(MDIClient);
    TaskBar->setFixedHeight(26);
    TaskBarDock->setWidget(TaskBar);
    addDockWidget(Qt::TopDockWidgetArea, TaskBarDock);

    // The navigator bar, with the dock's separator as its splitter.
    NavigatorDock = new QDockWidget(this);
    NavigatorDock->setObjectName(QStringLiteral("NavigatorDock"));
    // Without features the user can neither close, move nor float the dock, which leaves showing
    // and hiding it to SetNavigatorWidth; the separator can still change its width.
    NavigatorDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    NavigatorDock->setTitleBarWidget(NoTitleBar(NavigatorDock));
    QivDirectoryDCOutBar = new TQivDirectoryDCOutBar(NavigatorDock);
    // Keeps the separator from squeezing the bar below the width at which the navigator counts as
    // shown.
    QivDirectoryDCOutBar->setMinimumSize(QivNavigatorMinimumWidth, 1);
    QivDirectoryDCOutBar->SetViewStyle(vsIcon);
    QivDirectoryDCOutBar->SetExecuteOnClick(true);
    QivDirectoryDCOutBar->SetHideDirectories(true);
    OutBarPopupMenu = new QMenu(this);
    OutBarPopupMenu->setObjectName(QStringLiteral("OutBarPopupMenu"));
    connect(OutBarPopupMenu, &QMenu::aboutToShow, this, &TFormMain::OutBarPopupMenuPopup);
    QivDirectoryDCOutBar->SetPopupMenu(OutBarPopupMenu);
    // A drag is accepted only while DroppedDirectories finds something in it; the place of the
    // pointer within the bar plays no part.
    QivDirectoryDCOutBar->OnDragOver = [this](QObject* Sender, QObject* Source, int, int, TQivDragState, bool& Accept) {
        Accept = !DroppedDirectories(Sender, Source).isEmpty();
    };
    QivDirectoryDCOutBar->OnDragDrop = [this](QObject* Sender, QObject* Source, int, int, bool& Handled) {
        Handled = QivDirectoryDCOutBarDragDrop(Sender, Source);
    };
    NavigatorDock->setWidget(QivDirectoryDCOutBar);
    addDockWidget(Qt::LeftDockWidgetArea, NavigatorDock);

    MenuMerger = new TQivMdiMenuMerger(menuBar(), MDIClient, this);
    MenuMerger->SetFrameMenus(
        {MenuArkiv, MenuRediger, MenuVis, MenuInnstillinger, MenuAdministrasjon, MenuDeveloper, MenuVindu, MenuHjelp});

    // Moving and sizing the window is told to the program's event handlers.
    fSizeMove = new TQivSizeMoveWatcher(
        this,
        [this] {
            // Tested each time the callback runs, because a window can be moved when there is no
            // data module to tell.
            if (QIVFdmMain)
                GetQivApplication()->EventHandlers()->DoEnterSizeMoveEvent(this);
        },
        [this] {
            if (QIVFdmMain)
                GetQivApplication()->EventHandlers()->DoExitSizeMoveEvent(this);
        });

    // Only for developers and local administrators.
    bool administrator = false;
    // Asking for roles may fail. The flag then stays false and the administration menu hidden, but
    // the window still opens.
    try {
        if (QIVFdmMain && QIVFdmMain->OracleDBServices())
            administrator = QIVFdmMain->OracleDBServices()->HasRole(QStringLiteral("DEVELOPER")) ||
                            QIVFdmMain->OracleDBServices()->HasRole(QStringLiteral("QIVR_LOKALADM"));
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("Fant ikke rollene til brukeren: ") + e.Message());
    }
    MenuAdministrasjon->menuAction()->setVisible(administrator);

    resize(1000, 700);
    try {
        InitializeNavigator(QIVFdmMain && QIVFdmMain->fUsingTestDB);
    } catch (const Exception& e) {
        // The window works without its groups; the user learns why they are missing.
        QivShowMessage(QStringLiteral("Navigatoren kunne ikke lastes:\n") + e.Message(), mtError);
    }
    // Only now, because ApplySettings shows, hides and sizes the bars and docks made above.
    ReadSettings();
    CreateDialogs();
    // Gives the panels their first widths; later changes of size arrive through resizeEvent.
    StatusBarResize();
}

TFormMain::~TFormMain()
{
    // The windows inside go after this window's own parts: what reacts to a change of the
    // active one (this window, its task bar, its menus) no longer hears of it.
    disconnect(MDIClient, &QMdiArea::subWindowActivated, nullptr, nullptr);
    // Deleted by hand before the members and children go, so that its callbacks cannot run on a
    // half-destroyed window.
    delete fSizeMove;
    fSizeMove = nullptr;
    // The dialogs go before the filters they list.
    delete OpenDialog;
    OpenDialog = nullptr;
    delete SaveDialog;
    SaveDialog = nullptr;
}

void TFormMain::CreateActions()
{
    // Makes a plain action owned by the window, for the caller to connect. With an empty key
    // sequence it gets no shortcut.
    auto make = [this](const QString& AName, const QString& ACaption, const QKeySequence& AShortcut = {}) {
        auto* action = new QAction(ACaption, this);
        action->setObjectName(AName);
        if (!AShortcut.isEmpty())
            action->setShortcut(AShortcut);
        // Shortcuts work also while their menu is hidden.
        addAction(action);
        return action;
    };

    ActionExplorer = make(QStringLiteral("ActionExplorer"), QStringLiteral("&Utforsker"));
    connect(ActionExplorer, &QAction::triggered, this, [this] { OpenExplorer(); });
    // The open action holds the list-open dialog of the saved lists, which the search forms tell
    // their table; what it opens is the explorer's open dialog.
    auto* listAction = new TQivListAction(QStringLiteral("&Åpne..."), this);
    listAction->setObjectName(QStringLiteral("QivListActionOpenList"));
    addAction(listAction);
    // Without a data module the action exists but has no list dialog.
    if (QIVFdmMain)
        listAction->SetDialog(QIVFdmMain->QivDBListOpenDialog);
    ActionOpen = listAction;
    SetHint(ActionOpen, QStringLiteral("Åpne|Åpne liste eller søkeskjema"));
    ActionOpen->setIcon(MainIcon(QStringLiteral("open")));
    connect(ActionOpen, &QAction::triggered, this, &TFormMain::QivListActionOpenListExecute);
    // Enabled while the focused window (a search form) takes it.
    ActionSaveInList = new TQivDirectoryContentObjectSaveAction(this);
    ActionSaveInList->setObjectName(QStringLiteral("ActionSaveInList"));
    ActionSaveInList->setText(QStringLiteral("Lagre i liste ..."));
    SetHint(ActionSaveInList, QStringLiteral("Lagre i liste|Lagre data i ny eller eksisterende liste"));
    ActionSaveInList->setIcon(MainIcon(QStringLiteral("save")));
    ActionSaveInList->OnOpen = [this](TQivDirectoryContentObjectAction*) { ActionSaveOpen(); };
    ActionSaveInList->OnNew = [this](TQivDirectoryContentObjectAction*) { ActionSaveNew(); };
    addAction(ActionSaveInList);
    ActionChangePassword = make(QStringLiteral("ActionChangePassword"), QStringLiteral("Endre &passord"));
    connect(ActionChangePassword, &QAction::triggered, this, &TFormMain::ChangePassword);
    ActionExit = make(QStringLiteral("ActionExit"), QStringLiteral("&Avslutt"));
    // Closing the widget leads to closeEvent, so leaving by the menu passes the same steps as the
    // button in the title bar.
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);

    // The edit commands reach the focused control (then its window) through the action family.
    auto edit = [this](QAction* AAction, const QString& AName, const QString& ACaption, const QKeySequence& AShortcut,
                       const QString& AHint, const QString& AIcon) {
        // Unlike make, this dresses an action that already exists, because each edit command is a
        // class of its own. Without an icon name the action stays without a picture, as for "Velg
        // alle".
        AAction->setObjectName(AName);
        AAction->setText(ACaption);
        AAction->setShortcut(AShortcut);
        SetHint(AAction, AHint);
        if (!AIcon.isEmpty())
            AAction->setIcon(MainIcon(AIcon));
        addAction(AAction);
        return AAction;
    };
    ActionUndo = edit(new TQivActionUndo(this), QStringLiteral("QivActionUndo"), QStringLiteral("&Gjør om"),
                      QKeySequence(Qt::CTRL | Qt::Key_Z), QStringLiteral("Gjør om|Gjør om siste endring"),
                      QStringLiteral("undo"));
    ActionRedo = edit(new TQivActionRedo(this), QStringLiteral("QivActionRedo"), QStringLiteral("&Angre gjør om"),
                      QKeySequence(Qt::CTRL | Qt::Key_Y), QStringLiteral("Angre gjør om|Angre gjør om"),
                      QStringLiteral("redo"));
    ActionCut = edit(new TQivActionCut(this), QStringLiteral("QivActionCut"), QStringLiteral("Klipp &ut"),
                     QKeySequence(Qt::CTRL | Qt::Key_X), QStringLiteral("Klipp ut|Klipp ut"), QStringLiteral("cut"));
    ActionCopy = edit(new TQivActionCopy(this), QStringLiteral("QivActionCopy"), QStringLiteral("&Kopier"),
                      QKeySequence(Qt::CTRL | Qt::Key_C), QStringLiteral("Kopier|Kopier"), QStringLiteral("copy"));
    ActionPaste = edit(new TQivActionPaste(this), QStringLiteral("QivActionPaste"), QStringLiteral("&Lim inn"),
                       QKeySequence(Qt::CTRL | Qt::Key_V), QStringLiteral("Lim inn|Lim inn"), QStringLiteral("paste"));
    ActionSelectAll = edit(new TQivActionSelectAll(this), QStringLiteral("QivActionSelectAll"), QStringLiteral("&Velg alle"),
                           QKeySequence(Qt::CTRL | Qt::Key_A), QStringLiteral("Velg alle|Velg alle objekter"), QString());
    TQivTargetAction::UpdateAll();

    ActionViewNavigator = make(QStringLiteral("ActionViewNavigator"), QStringLiteral("Vis &navigator"));
    SetHint(ActionViewNavigator, QStringLiteral("Vis navigator"));
    ActionViewNavigator->setCheckable(true);
    // Listens to triggered, not toggled: UpdateViewActions sets the tick from the program, which
    // would emit toggled and switch the navigator again.
    connect(ActionViewNavigator, &QAction::triggered, this,
            [this] { SetNavigatorWidth(QivToggledNavigatorWidth(NavigatorWidth())); });
    ActionViewToolButtons = make(QStringLiteral("ActionViewToolButtons"), QStringLiteral("Vis &funksjonsknapper"));
    SetHint(ActionViewToolButtons, QStringLiteral("Vis funksjonsknapper"));
    ActionViewToolButtons->setCheckable(true);
    connect(ActionViewToolButtons, &QAction::triggered, this,
            [this] { SetControlBarVisible(!ControlBarVisible()); });
    // The window buttons have no switch of their own: the action stays hidden.
    ActionViewWindowButtons = make(QStringLiteral("ActionViewWindowButtons"), QStringLiteral("Vis &vindusknapper"));
    SetHint(ActionViewWindowButtons, QStringLiteral("Vis vindusknapper"));
    ActionViewWindowButtons->setVisible(false);
    ActionViewStatusBar = make(QStringLiteral("ActionViewStatusBar"), QStringLiteral("Vis &statusfelt"));
    SetHint(ActionViewStatusBar, QStringLiteral("Vis statusfelt"));
    ActionViewStatusBar->setCheckable(true);
    connect(ActionViewStatusBar, &QAction::triggered, this, [this] { SetStatusBarVisible(!StatusBarVisible()); });

    ActionNavigatorPreferences =
        make(QStringLiteral("ActionNavigatorPreferences"), QStringLiteral("Innstillinger for navigator"));
    connect(ActionNavigatorPreferences, &QAction::triggered, this, &TFormMain::ActionNavigatorPreferencesExecute);

    ActionUsers = make(QStringLiteral("ActionUsers"), QStringLiteral("&Brukere .."));
    ActionUsers->setEnabled(false);
    ActionModules = make(QStringLiteral("ActionModules"), QStringLiteral("&Moduler .."));
    connect(ActionModules, &QAction::triggered, this, &TFormMain::ActionModulesExecute);
    ActionBroadcast = make(QStringLiteral("ActionBroadcast"), QStringLiteral("Send driftsmelding..."));
    connect(ActionBroadcast, &QAction::triggered, this, &TFormMain::SendBroadcastMessage);

    // The developer menu starts hidden, and this key shows or hides it. It works with the menu
    // hidden because make adds the action to the window itself.
    ActionDisplayDeveloperAid = make(QStringLiteral("ActionDisplayDeveloperAid"),
                                     QStringLiteral("ActionDisplayDeveloperAid"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    connect(ActionDisplayDeveloperAid, &QAction::triggered, this,
            [this] { MenuDeveloper->menuAction()->setVisible(!MenuDeveloper->menuAction()->isVisible()); });
    ActionReloadViewers = make(QStringLiteral("ActionReloadViewers"), QStringLiteral("ActionReloadViewers"),
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    connect(ActionReloadViewers, &QAction::triggered, this, &TFormMain::ActionReloadViewersExecute);
    ActionResetMessages = make(QStringLiteral("ActionResetMessages"), QStringLiteral("ActionResetMessages"),
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    connect(ActionResetMessages, &QAction::triggered, this, &TFormMain::ActionResetMessagesExecute);
    ActionViewStopWatch = make(QStringLiteral("ActionViewStopWatch"), QStringLiteral("ActionViewStopWatch"),
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    connect(ActionViewStopWatch, &QAction::triggered, this, [] { StopWatch()->Show(); });

    ActionCascade = make(QStringLiteral("ActionCascade"), QStringLiteral("Over&lappe"));
    SetHint(ActionCascade, QStringLiteral("Overlappande vindauge"));
    ActionCascade->setIcon(MainIcon(QStringLiteral("cascade")));
    connect(ActionCascade, &QAction::triggered, MDIClient, &QMdiArea::cascadeSubWindows);
    ActionTileHorizontal = make(QStringLiteral("ActionTileHorizontal"), QStringLiteral("Ordne &horisontalt"));
    SetHint(ActionTileHorizontal, QStringLiteral("Ordne vindauga horisontalt"));
    ActionTileHorizontal->setIcon(MainIcon(QStringLiteral("tilehorizontal")));
    connect(ActionTileHorizontal, &QAction::triggered, this, &TFormMain::ActionTileHorizontalExecute);
    ActionTileVertical = make(QStringLiteral("ActionTileVertical"), QStringLiteral("Ordne &vertikalt"));
    SetHint(ActionTileVertical, QStringLiteral("Ordne vindauga vertilkalt"));
    ActionTileVertical->setIcon(MainIcon(QStringLiteral("tilevertical")));
    connect(ActionTileVertical, &QAction::triggered, this, &TFormMain::ActionTileVerticalExecute);
    ActionArrangeIcons = make(QStringLiteral("ActionArrangeIcons"), QStringLiteral("Ordne &ikoner"));
    connect(ActionArrangeIcons, &QAction::triggered, MDIClient, &QMdiArea::tileSubWindows);
    ActionCloseChild = make(QStringLiteral("ActionCloseChild"), QStringLiteral("&Lukk"));
    // Ctrl+F4 as on every desktop with windows inside a window, and Ctrl+W that users know too.
    ActionCloseChild->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)});
    // There is no child at the start; ActiveChildChanged switches the action on and off from then
    // on.
    ActionCloseChild->setEnabled(false);
    connect(ActionCloseChild, &QAction::triggered, MDIClient, &QMdiArea::closeActiveSubWindow);
    ActionMinimizeAll = make(QStringLiteral("ActionMinimizeAll"), QStringLiteral("&Minimaliser alle"));
    connect(ActionMinimizeAll, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* child : MDIChildren())
            child->showMinimized();
    });

    ActionHelpContents = make(QStringLiteral("ActionHelpContents"), QStringLiteral("&Innhold"));
    ActionHelpTopicSearch = make(QStringLiteral("ActionHelpTopicSearch"), QStringLiteral("&Søk etter emne"));
    ActionHelpOnHelp = make(QStringLiteral("ActionHelpOnHelp"), QStringLiteral("Hjelp &for hjelp"));
    // The contents from the start, the list of topics, and the part on using the help.
    connect(ActionHelpContents, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("innhold")); });
    connect(ActionHelpTopicSearch, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("emner")); });
    connect(ActionHelpOnHelp, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("hjelp")); });
    ActionAbout = make(QStringLiteral("ActionAbout"), QStringLiteral("&Om..."));
    connect(ActionAbout, &QAction::triggered, this, &TFormMain::ActionAboutExecute);

    // The next and the previous object of the viewer that has the focus.
    ActionNextObject = new TQivObjectViewerActionNextObject(this);
    ActionNextObject->setObjectName(QStringLiteral("QivObjectViewerActionNextObject"));
    ActionNextObject->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    addAction(ActionNextObject);
    ActionPreviousObject = new TQivObjectViewerActionPreviousObject(this);
    ActionPreviousObject->setObjectName(QStringLiteral("QivObjectViewerActionPreviousObject"));
    ActionPreviousObject->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    addAction(ActionPreviousObject);
}

void TFormMain::ActiveChildChanged(QMdiSubWindow* AChild)
{
    // AChild is null when no child is active, and there is then nothing to close.
    ActionCloseChild->setEnabled(AChild != nullptr);
    // The window's own menu gives up the keys of "Lukk": two actions on one key would leave the
    // key doing nothing.
    const QList<QKeySequence> keys = ActionCloseChild->shortcuts();
    // Gone through at every activation, since a new child brings a system menu of its own. Actions
    // already stripped have no shortcuts left and are skipped.
    for (QMdiSubWindow* child : MDIChildren())
        if (QMenu* menu = child->systemMenu())
            for (QAction* action : menu->actions())
                if (!action->shortcuts().isEmpty() &&
                    std::any_of(keys.begin(), keys.end(), [action](const QKeySequence& k) { return action->shortcuts().contains(k); }))
                    action->setShortcuts({});
    // The active search form's table goes to the list dialog of the open action.
    auto* form = AChild ? dynamic_cast<IQivSearchFormWindow*>(AChild->widget()) : nullptr;
    // No child, a child that is not a search form and a form without a table all end as null. The
    // open action then keeps the table it was last given.
    if (TQivMetaData_Table* table = form ? form->GetCurrentTable() : nullptr)
        QivRunCommand([this, table] { SetListActionTableId(ActionOpen, table->ID()); });
}

void TFormMain::CreateMenus()
{
    // Names a menu and gives it its group index. The indexes rise along the menu bar: 0 for Arkiv,
    // 1 for Rediger, 3 for Vis, and 50 shared by the menus after them.
    auto menu = [this](const QString& AName, const QString& ACaption, int AGroupIndex) {
        auto* m = new QMenu(ACaption, this);
        m->setObjectName(AName);
        QivSetMenuGroupIndex(m, AGroupIndex);
        return m;
    };
    MenuArkiv = menu(QStringLiteral("MenuArkiv"), QStringLiteral("&Arkiv"), 0);
    MenuArkiv->addAction(ActionExplorer);
    MenuArkiv->addSeparator();
    MenuArkiv->addAction(ActionOpen);
    MenuArkiv->addAction(ActionSaveInList);
    MenuArkiv->addSeparator();
    MenuArkiv->addAction(ActionChangePassword);
    MenuArkiv->addSeparator();
    MenuArkiv->addAction(ActionExit);

    MenuRediger = menu(QStringLiteral("MenuRediger"), QStringLiteral("&Rediger"), 1);
    MenuRediger->addAction(ActionUndo);
    MenuRediger->addAction(ActionRedo);
    MenuRediger->addSeparator();
    MenuRediger->addAction(ActionCut);
    MenuRediger->addAction(ActionCopy);
    MenuRediger->addAction(ActionPaste);
    MenuRediger->addSeparator();
    MenuRediger->addAction(ActionSelectAll);

    MenuVis = menu(QStringLiteral("MenuVis"), QStringLiteral("V&is"), 3);
    MenuVis->addAction(ActionViewNavigator);
    MenuVis->addAction(ActionViewToolButtons);
    MenuVis->addAction(ActionViewWindowButtons);
    MenuVis->addAction(ActionViewStatusBar);
    // Dragging the separator does not pass through the setters, so the ticks are worked out again
    // just before the menu shows.
    connect(MenuVis, &QMenu::aboutToShow, this, &TFormMain::UpdateViewActions);

    MenuInnstillinger = menu(QStringLiteral("MenuInnstillinger"), QStringLiteral("Inn&stillinger"), 50);
    MenuInnstillinger->addAction(ActionNavigatorPreferences);
    MenuInnstillinger->menuAction()->setVisible(false);

    MenuAdministrasjon = menu(QStringLiteral("MenuAdministrasjon"), QStringLiteral("A&dministrasjon"), 50);
    MenuAdministrasjon->addAction(ActionUsers);
    MenuAdministrasjon->addSeparator();
    MenuAdministrasjon->addAction(ActionModules);
    MenuAdministrasjon->addSeparator();
    MenuAdministrasjon->addAction(ActionBroadcast);

    MenuDeveloper = menu(QStringLiteral("MenuDeveloper"), QStringLiteral("&Developer"), 50);
    MenuDeveloper->addAction(ActionDisplayDeveloperAid);
    MenuDeveloper->addSeparator();
    MenuDeveloper->addAction(ActionReloadViewers);
    MenuDeveloper->addAction(ActionResetMessages);
    MenuDeveloper->addAction(ActionViewStopWatch);
    MenuDeveloper->menuAction()->setVisible(false);

    MenuVindu = menu(QStringLiteral("MenuVindu"), QStringLiteral("&Vindu"), 50);
    MenuVindu->addAction(ActionCascade);
    MenuVindu->addAction(ActionTileHorizontal);
    MenuVindu->addAction(ActionTileVertical);
    MenuVindu->addSeparator();
    MenuVindu->addAction(ActionCloseChild);
    // Windows come, go and change titles between openings, so the list is built each time the menu
    // opens.
    connect(MenuVindu, &QMenu::aboutToShow, this, &TFormMain::FillWindowMenu);

    MenuHjelp = menu(QStringLiteral("MenuHjelp"), QStringLiteral("&Hjelp"), 50);
    MenuHjelp->addAction(ActionHelpContents);
    MenuHjelp->addAction(ActionHelpTopicSearch);
    MenuHjelp->addAction(ActionHelpOnHelp);
    MenuHjelp->addSeparator();
    MenuHjelp->addAction(ActionAbout);
}

void TFormMain::CreateToolBars()
{
    // Makes one fixed bar at the top. The bars stand in the order of these calls, and
    // SetControlBarVisible shows and hides them together.
    auto bar = [this](const QString& AName, const QString& ATitle) {
        auto* b = new QToolBar(ATitle, this);
        b->setObjectName(AName);
        b->setMovable(false);
        b->setFloatable(false);
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonFollowStyle);
        addToolBar(Qt::TopToolBarArea, b);
        return b;
    };
    ToolBarButtons = bar(QStringLiteral("ToolBarButtons"), QStringLiteral("Rediger"));
    ToolBarButtons->addAction(ActionCut);
    ToolBarButtons->addAction(ActionCopy);
    ToolBarButtons->addAction(ActionPaste);
    ToolBarButtons->addSeparator();
    ToolBarButtons->addAction(ActionUndo);
    ToolBarButtons->addAction(ActionRedo);

    ToolBarWindows = bar(QStringLiteral("ToolBarWindows"), QStringLiteral("Vindu"));
    ToolBarWindows->addAction(ActionCascade);
    ToolBarWindows->addAction(ActionTileVertical);
    ToolBarWindows->addAction(ActionTileHorizontal);

    ToolBarLists = bar(QStringLiteral("ToolBarLists"), QStringLiteral("Lister"));
    PMOpenedLists = new QMenu(this);
    PMOpenedLists->setObjectName(QStringLiteral("PMOpenedLists"));
    PMSavedLists = new QMenu(this);
    PMSavedLists->setObjectName(QStringLiteral("PMSavedLists"));
    connect(PMOpenedLists, &QMenu::aboutToShow, this, &TFormMain::PMOpenedListsPopup);
    connect(PMSavedLists, &QMenu::aboutToShow, this, &TFormMain::PMSavedListsPopup);
    auto dropDown = [this](const QString& AName, QAction* AAction, QMenu* AMenu) {
        auto* button = new QToolButton(ToolBarLists);
        button->setObjectName(AName);
        button->setDefaultAction(AAction);
        button->setMenu(AMenu);
        // The button has two parts: its face runs the action, and the arrow beside it opens the
        // menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Must follow setDefaultAction, which puts the action's caption on the button. The short
        // hint replaces it, so "&Åpne..." reads "Åpne" here.
        button->setText(AAction->toolTip());
        ToolBarLists->addWidget(button);
        return button;
    };
    ButtonOpen = dropDown(QStringLiteral("ButtonOpen"), ActionOpen, PMOpenedLists);
    ButtonSave = dropDown(QStringLiteral("ButtonSave"), ActionSaveInList, PMSavedLists);
}

QMenu* TFormMain::createPopupMenu()
{
    // The tool bars are switched together ("Vis funksjonsknapper"), never one by one.
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// View switches and settings

int TFormMain::NavigatorWidth() const
{
    // Three cases: a hidden dock has width 0; one on the screen answers its real width, which the
    // user may have dragged; one switched on in a window not yet shown answers the width last
    // asked for.
    if (NavigatorDock->isHidden())
        return 0;
    return NavigatorDock->isVisible() ? NavigatorDock->width() : fNavigatorWidth;
}

void TFormMain::SetNavigatorWidth(int AWidth)
{
    // Zero or a negative width means hidden.
    fNavigatorWidth = qMax(0, AWidth);
    // True only when state and wish disagree: hidden while a width is wanted, or not hidden while
    // none is. Otherwise the dock is left as it stands.
    if (NavigatorDock->isHidden() == (fNavigatorWidth > 0))
        NavigatorDock->setVisible(fNavigatorWidth > 0);
    if (fNavigatorWidth > 0) {
        resizeDocks({NavigatorDock}, {fNavigatorWidth}, Qt::Horizontal);
        // Before the window is laid out the size is taken once it is.
        if (!isVisible())
            QTimer::singleShot(0, this, [this] {
                // Reads the member again, because the navigator may have been hidden or given
                // another width before the event loop gets here.
                if (fNavigatorWidth > 0)
                    resizeDocks({NavigatorDock}, {fNavigatorWidth}, Qt::Horizontal);
            });
    }
    UpdateViewActions();
}

bool TFormMain::ControlBarVisible() const
{
    // One bar answers for all three, since they are switched together. Asking for hidden instead
    // of visible gives the right answer also before the window itself is shown.
    return !ToolBarButtons->isHidden();
}

void TFormMain::SetControlBarVisible(bool AVisible)
{
    for (QToolBar* bar : {ToolBarButtons, ToolBarWindows, ToolBarLists}) {
        bar->setVisible(AVisible);
        // Back at the top when shown.
        if (AVisible && toolBarArea(bar) != Qt::TopToolBarArea)
            addToolBar(Qt::TopToolBarArea, bar);
    }
    UpdateViewActions();
}

bool TFormMain::StatusBarVisible() const
{
    return !StatusBar->isHidden();
}

void TFormMain::SetStatusBarVisible(bool AVisible)
{
    StatusBar->setVisible(AVisible);
    UpdateViewActions();
}

void TFormMain::UpdateViewActions()
{
    // The same limit as in QivToggledNavigatorWidth, so a ticked entry is one that the next click
    // hides.
    ActionViewNavigator->setChecked(NavigatorWidth() >= QivNavigatorMinimumWidth);
    ActionViewToolButtons->setChecked(ControlBarVisible());
    ActionViewStatusBar->setChecked(StatusBarVisible());
}

TQivMainWindowSettings TFormMain::CurrentSettings() const
{
    TQivMainWindowSettings settings;
    settings.Maximized = isMaximized();
    // The place and size the window has when it is not maximised.
    settings.Geometry = isMaximized() ? normalGeometry() : geometry();
    settings.StatusBarVisible = StatusBarVisible();
    settings.ControlBarVisible = ControlBarVisible();
    settings.NavigatorWidth = NavigatorWidth();
    return settings;
}

void TFormMain::ApplySettings(const TQivMainWindowSettings& ASettings)
{
    // The place the user left the window in, when it is still on one of the screens; the first
    // time the middle of the screen, large (what it is left as when the window system does not
    // maximise it).
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ASettings.Geometry.isValid()) {
        if (screen) {
            const QRect area = screen->availableGeometry();
            // 85 per cent of the screen, at least 1000 by 700, but no larger than the screen. A
            // free area of 1920 by 1040 gives 1632 by 884; one of 1024 by 600 gives 870 by 510,
            // which is raised to 1000 by 700 and cut to 1000 by 600.
            const QSize size = (area.size() * 0.85).expandedTo(QSize(1000, 700)).boundedTo(area.size());
            setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
        }
    } else {
        // The first screen that the stored place overlaps wins. When none does, as after a monitor
        // was taken away, the place is dropped: the window keeps the size it has, and the primary
        // screen sets the limits below.
        for (QScreen* s : QGuiApplication::screens())
            if (s->availableGeometry().intersects(ASettings.Geometry)) {
                screen = s;
                setGeometry(ASettings.Geometry);
                break;
            }
    }
    // Within the room its screen leaves, title bar and frame included, as every modal window is:
    // a size kept from a screen of more room, or from a smaller scale, would stand beyond the
    // screen's edges with the window's own edges, bars and children's.
    if (screen)
        QivFitWindowToScreen(this, screen->availableGeometry());
    // After the geometry, so that a maximised window has a normal place to return to. Only the one
    // flag is changed; other window states are kept.
    if (ASettings.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~Qt::WindowMaximized);
    SetStatusBarVisible(ASettings.StatusBarVisible);
    SetControlBarVisible(ASettings.ControlBarVisible);
    SetNavigatorWidth(ASettings.NavigatorWidth);
}

void TFormMain::ReadSettings()
{
    TQivMainWindowSettings settings;
    try {
        // Without a data module, a register or a connected session the defaults are applied, so
        // the window gets a place and its bars in any case.
        if (QIVFdmMain && QIVFdmMain->DBRegister() && QIVFdmMain->mainSession->Connected())
            settings = QivReadMainWindowSettings(*QIVFdmMain->DBRegister());
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("Kunne ikke lese innstillingene til hovedvinduet: ") + e.Message());
    }
    ApplySettings(settings);
}

void TFormMain::WriteSettings()
{
    // A failed save is only traced, so lost settings do not stop the window from closing.
    try {
        if (QIVFdmMain && QIVFdmMain->DBRegister() && QIVFdmMain->mainSession->Connected()) {
            QivWriteMainWindowSettings(*QIVFdmMain->DBRegister(), CurrentSettings());
            // The extra navigator groups, when the navigator was made.
            if (SelectionRoot())
                QIVFdmMain->DBRegister()->writeAsString(QivKeyApplicationNavigatorDirectories, NavigatorDirectoriesText());
            // The register leaves its writes to the session's commit; the session ends with the program.
            QIVFdmMain->OracleDBServices()->Commit();
        }
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("Kunne ikke lagre innstillingene til hovedvinduet: ") + e.Message());
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

QList<QMdiSubWindow*> TFormMain::MDIChildren() const
{
    QList<QMdiSubWindow*> children;
    // A child hidden while minimised is still open; one hidden otherwise was closed.
    for (QMdiSubWindow* child : MDIClient->subWindowList(QMdiArea::CreationOrder))
        if (!child->isHidden() || child->isMinimized())
            children << child;
    return children;
}

void TFormMain::CloseChildren()
{
    const QList<QMdiSubWindow*> children = MDIChildren();
    // Newest first, over a list taken beforehand, because closing changes the area's own list.
    for (int i = int(children.size()) - 1; i >= 0; --i)
        children[i]->close();
    // A window that deletes itself on closing is only queued for deletion. Carrying that out now
    // makes sure it is gone before UnloadViewers unregisters the viewers behind it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TFormMain::UnloadViewers()
{
    CloseChildren();
    // A child can refuse to close. The exception comes before the viewers are unregistered, since
    // an open window may still use one.
    if (!MDIChildren().isEmpty())
        throw Exception(QStringLiteral("Kan ikke lukke alle vindu"));
    if (QIVFdmMain)
        QIVFdmMain->UnRegisterViewers();
}

bool TFormMain::FormCloseQuery()
{
    try {
        UnloadViewers();
    } catch (const Exception& e) {
        // The window stays open: the false answer makes closeEvent ignore the request to close.
        QivShowMessage(e.Message(), mtError);
        return false;
    }
    // The answer rests on what is left after a second round, so a window opened during the
    // unloading is closed too, or holds the program back.
    CloseChildren();
    return MDIChildren().isEmpty();
}

void TFormMain::closeEvent(QCloseEvent* AEvent)
{
    if (!FormCloseQuery()) {
        AEvent->ignore();
        return;
    }
    // Saved only when closing is certain, and while the bars and the navigator still have the
    // state to be stored.
    WriteSettings();
    AEvent->accept();
}

// ---------------------------------------------------------------------------------------------
// Commands

TQIVFormSQL* TFormMain::OpenSQLWindow()
{
    auto* form = new TQIVFormSQL(this);
    if (!form->Connected()) {
        // A cancelled logon leaves nothing to work with.
        form->CloseWindow();
        return nullptr;
    }
    return form;
}

void TFormMain::ChangePassword()
{
    if (!QIVFdmMain || !QIVFdmMain->OracleDBServices())
        return;
    try {
        // False ends the command without a word, while an exception is shown as an error. Only a
        // true answer reaches the steps below.
        if (!QIVFdmMain->OracleDBServices()->ChangePassword())
            return;
    } catch (const Exception& e) {
        QivError(QStringLiteral("Passordet ble ikke endret:\n") + e.Message(), QivChangePasswordCaption);
        return;
    }
    // The list session logs on again with the new password when it must.
    if (QIVFdmMain->listSession &&
        QIVFdmMain->listSession->LogonUsername().compare(QIVFdmMain->mainSession->LogonUsername(),
                                                         Qt::CaseInsensitive) == 0)
        QIVFdmMain->listSession->SetLogonPassword(QIVFdmMain->mainSession->LogonPassword());
    QivTell(QStringLiteral("Passordet er endret."), mtInformation, QivChangePasswordCaption);
}

void TFormMain::SendBroadcastMessage()
{
    TQivBroadcastMessageRequest request;
    if (!QivInteraction().ExecuteForm(request))
        return;
    try {
        QivSendBroadcastMessage(*GetQivApplication()->DBServices(), request.Message);
    } catch (const Exception& e) {
        QivShowMessage(e.Message(), mtError);
    }
}

// Calls AThen only when all children are closed and the viewers unregistered. Buttons count from
// 0, so only 1, "Lukk vindu", goes on; another answer, or a window that will not close, ends it
// here. Unloading leaves the program without registered viewers, so AThen has to load them again,
// as both callers do through ReloadViewers.
void TFormMain::ReloadViewersQuestion(const std::function<void()>& AThen)
{
    // Only open windows are closed, so only they are worth a question.
    if (!MDIChildren().isEmpty() &&
        QivShowHideableMessage(QStringLiteral("Initialiser fremviserer"), mtConfirmation,
                               QStringLiteral("Denne operasjonen vil lukke alle vindu."), {},
                               {QStringLiteral("&Avbryt"), QStringLiteral("&Lukk vindu")}, 0, 0, QString()) != 1)
        return;
    try {
        UnloadViewers();
    } catch (const Exception& e) {
        QivShowMessage(e.Message(), mtError);
        return;
    }
    AThen();
}

void TFormMain::ActionReloadViewersExecute()
{
    ReloadViewersQuestion([] {
        if (QIVFdmMain)
            QIVFdmMain->ReloadViewers();
    });
}

void TFormMain::ActionModulesExecute()
{
    ReloadViewersQuestion([this] {
        // Errors of the dialog are caught in here, so that ReloadViewers below still runs; without
        // it the program would be left with its viewers unregistered.
        try {
            // Made at the first use and kept as a child of this window. Execute refreshes it, so a
            // later opening does not show old data.
            if (!VersionControlDlg)
                VersionControlDlg = new TVersionControlDlg(this, QIVFdmMain->QivModuleVersionControl);
            VersionControlDlg->Execute();
        } catch (const Exception& e) {
            QivShowMessage(e.Message(), mtError);
        }
        // The viewers are found again, in the packages as they are now.
        QIVFdmMain->ReloadViewers();
    });
}

void TFormMain::ActionResetMessagesExecute()
{
    // The confirming button comes first here, so 0 means yes, the other way round from
    // ReloadViewersQuestion.
    if (QivShowHideableMessage(QStringLiteral("Vis meldinger"), mtConfirmation,
                               QStringLiteral("Vil du vise alle tidlegere skjulte meldinger?"), {},
                               {QStringLiteral("&Vis meldinger"), QStringLiteral("&Avbryt")}, 0, 1, QString()) != 0)
        return;
    try {
        QivResetHiddenMessages(QivHiddenMessagesKey);
    } catch (const Exception& e) {
        QivShowMessage(e.Message(), mtError);
    }
}

// Opens the help at the given anchor and answers its view, or null with a warning when no file was
// named or it cannot be read. An empty name has a test of its own, because the path would then be
// the program's folder itself.
TQivObjectViewHTML* TFormMain::ShowHelp(const QString& AAnchor)
{
    // The help file that start-up named: one in the program's folder stands before the one the
    // program carries.
    const QString file = qApp->property("helpFile").toString();
    QString path = QDir(QCoreApplication::applicationDirPath()).filePath(file);
    if (!file.isEmpty() && !QFileInfo::exists(path))
        path = QStringLiteral(":/qiv/help/") + file;
    QFile help(path);
    if (file.isEmpty() || !help.open(QIODevice::ReadOnly)) {
        QivWarn(QStringLiteral("Fant ikke hjelpefila «%1».").arg(file));
        return nullptr;
    }
    const QString html = QString::fromUtf8(help.readAll());

    // One help window, brought forward when it is open already.
    TQivObjectViewHTML* view = nullptr;
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* child : MDIChildren())
        if (auto* shown = qobject_cast<TQivObjectViewHTML*>(child->widget());
            shown && shown->property("helpFile").toString() == path) {
            view = shown;
            sub = child;
        }
    if (!view) {
        view = new TQivObjectViewHTML;
        // The resolved path marks the window, and the search above compares it. Help from the
        // program's folder and help from the resources therefore count as different windows.
        view->setProperty("helpFile", path);
        view->SetViewPopupMenu(false);
        view->FrameBrowser()->setOpenLinks(true);
        view->FrameBrowser()->setHtml(html);
        sub = MDIClient->addSubWindow(view);
        // Closing deletes the window, so the next call builds a new one from the text just read.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(QStringLiteral("Hjelp"));
        sub->resize(640, 520);
    }
    if (sub->isMinimized())
        sub->showNormal();
    else
        sub->show();
    MDIClient->setActiveSubWindow(sub);
    // Done for a new and an open window alike, so asking for another part of the help moves the
    // window already there. It comes last, once the window is shown.
    view->FrameBrowser()->scrollToAnchor(AAnchor);
    return view;
}

void TFormMain::FillWindowMenu()
{
    // Deleting an action also takes it out of the menu, so only the entries added at the last
    // opening go and the fixed ones stay.
    for (QAction* action : std::as_const(fWindowListActions))
        delete action;
    fWindowListActions.clear();
    const QList<QMdiSubWindow*> children = MDIChildren();
    if (children.isEmpty())
        return;
    fWindowListActions << MenuVindu->addSeparator();
    for (int i = 0; i < children.size(); ++i) {
        QMdiSubWindow* child = children[i];
        // The first nine windows get a digit as their access key, "&1 " to "&9 ". The tenth reads
        // "10 " without one, since the mark covers a single character.
        const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
        QAction* action = MenuVindu->addAction(number + child->windowTitle());
        action->setCheckable(true);
        action->setChecked(child == MDIClient->currentSubWindow());
        // The guarded pointer turns null if the window is deleted while its entry still stands in
        // the menu.
        connect(action, &QAction::triggered, this, [this, child = QPointer<QMdiSubWindow>(child)] {
            if (!child)
                return;
            // A child hidden while minimised counts as open in MDIChildren, so it has to be shown
            // again before it can become active.
            if (child->isMinimized() || child->isHidden())
                child->showNormal();
            MDIClient->setActiveSubWindow(child);
        });
        fWindowListActions << action;
    }
}

// ---------------------------------------------------------------------------------------------
// Status bar and hints

QLabel* TFormMain::Panel(int AIndex) const
{
    // Answers null outside 0 to 2. SetPanelText then does nothing and PanelText gives an empty
    // text, so callers need no range check.
    return AIndex >= 0 && AIndex < 3 ? fPanels[AIndex] : nullptr;
}

void TFormMain::SetPanelText(int AIndex, const QString& AText)
{
    if (QLabel* panel = Panel(AIndex))
        panel->setText(AText);
}

QString TFormMain::PanelText(int AIndex) const
{
    QLabel* panel = Panel(AIndex);
    return panel ? panel->text() : QString();
}

void TFormMain::DisplayHint(const QString& AHint)
{
    // Shows the long part after the bar, or the short part when nothing follows it: "Åpne|" shows
    // "Åpne". A hint without a bar is shown whole, and an empty hint clears the panel.
    const int bar = int(AHint.indexOf(QLatin1Char('|')));
    const QString shortPart = bar < 0 ? AHint : AHint.left(bar);
    const QString longPart = bar < 0 ? AHint : AHint.mid(bar + 1);
    SetPanelText(0, longPart.isEmpty() ? shortPart : longPart);
}

bool TFormMain::event(QEvent* AEvent)
{
    // The hints of actions and controls come as status tips.
    if (AEvent->type() == QEvent::StatusTip) {
        // Answering true here keeps QMainWindow from also writing the tip into the status bar as a
        // message of its own.
        DisplayHint(static_cast<QStatusTipEvent*>(AEvent)->tip());
        return true;
    }
    return QMainWindow::event(AEvent);
}

void TFormMain::resizeEvent(QResizeEvent* AEvent)
{
    QMainWindow::resizeEvent(AEvent);
    StatusBarResize();
}

void TFormMain::StatusBarResize()
{
    // On a bar of 1200 pixels the first panel takes 600 and the second 400, which leaves 200 for
    // the rest. Fixed widths keep a long text from pushing the others aside, and 20 is the least
    // on a very narrow bar.
    const int width = StatusBar->width();
    fPanels[0]->setFixedWidth(qMax(20, width / 2));
    fPanels[1]->setFixedWidth(qMax(20, width / 3));
}

namespace {
// The children that tiling arranges: those neither minimised nor closed.
QList<QMdiSubWindow*> TiledWindows(QMdiArea* AArea)
{
    QList<QMdiSubWindow*> windows;
    // Creation order gives each window the same place when the windows are arranged again,
    // whichever was used last.
    for (QMdiSubWindow* w : AArea->subWindowList(QMdiArea::CreationOrder))
        if (!w->isHidden() && !w->isMinimized())
            windows << w;
    return windows;
}
} // namespace

void TFormMain::ActionTileHorizontalExecute()
{
    const QList<QMdiSubWindow*> windows = TiledWindows(MDIClient);
    if (windows.isEmpty())
        return;
    const QRect area = MDIClient->viewport()->rect();
    // Whole-number division: three windows in 700 pixels get 233 each, at 0, 233 and 466, and one
    // row of pixels stays free. The test for an empty list above also keeps this from dividing by
    // zero.
    const int height = area.height() / windows.size();
    for (int i = 0; i < windows.size(); ++i) {
        // A maximised window has to leave that state before it can take its share of the area.
        windows[i]->showNormal();
        windows[i]->setGeometry(0, i * height, area.width(), height);
    }
}

void TFormMain::ActionTileVerticalExecute()
{
    const QList<QMdiSubWindow*> windows = TiledWindows(MDIClient);
    if (windows.isEmpty())
        return;
    const QRect area = MDIClient->viewport()->rect();
    // The same sharing out by width: three windows in 1000 pixels get 333 each, at 0, 333 and 666.
    const int width = area.width() / windows.size();
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(i * width, 0, width, area.height());
    }
}

void TFormMain::ActionAboutExecute()
{
    // Nothing happens while the version window has not been made.
    if (!FormVersionInfo)
        return;
    TQivDialogRequest<TFormVersionInfo> request(FormVersionInfo);
    QivInteraction().ExecuteForm(request);
}
