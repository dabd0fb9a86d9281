#pragma once
// The MDI frame window of the program. Every search form, viewer window, explorer, SQL window and
// upload window is one of its MDI children (sub-windows of the central QMdiArea). It carries the
// main menu, the control bar (three tool bars), the window task bar under it, the place of the
// navigator bar at the left and the status bar with three panels (0 the current hint, 1 the
// program file, 2 the logon user "@" database), and it runs the shell's own commands. Its window
// and view settings live in the settings register of the database.
//
// The commands that open the explorer, the list open and save dialogs and the navigator's
// preferences are done by the navigation of saved lists: their actions stay disabled until
// SetCommandHandler gives them their work. The edit commands are the action family's.
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

#include <functional>

class QAction;
class QDockWidget;
class QMenu;
class QMdiSubWindow;
class QToolBar;
class QToolButton;
class IQiv_DBregister;
class IQivDBServices;
class TllTaskBar;
class TQivMdiMenuMerger;
class TQivSizeMoveWatcher;
class TQIVFormSQL;

// The keys of the main window in the settings register.
inline const QString QivKeyApplicationMaximized = QStringLiteral("qivapplicationmaximized");
inline const QString QivKeyApplicationViewStatusBar = QStringLiteral("qivapplicationviewstatusbar");
inline const QString QivKeyApplicationViewToolButtons = QStringLiteral("qivapplicationviewtoolbuttons");
inline const QString QivKeyApplicationViewNavigator = QStringLiteral("qivapplicationviewnavigator");

// The navigator's width when shown, and the splitter's minimum size below which it counts as hidden.
constexpr int QivNavigatorWidth = 130;
constexpr int QivNavigatorMinimumWidth = 30;

struct TQivMainWindowSettings {
    bool Maximized = false;
    bool StatusBarVisible = true;
    bool ControlBarVisible = true;
    int NavigatorWidth = QivNavigatorWidth;
};
// The settings as the register holds them: a missing key keeps the default above (a missing
// "qivapplicationmaximized" gives a normal window).
TQivMainWindowSettings QivReadMainWindowSettings(IQiv_DBregister& ARegister);
// The settings as the window leaves them: the navigator counts as shown when wider than 0.
void QivWriteMainWindowSettings(IQiv_DBregister& ARegister, const TQivMainWindowSettings& ASettings);
// The navigator's width after "Vis navigator": shown (130) when it is below the minimum, else hidden.
int QivToggledNavigatorWidth(int AWidth);

// The text of a broadcast message as it is sent: trimmed; empty means nothing is sent.
QString QivBroadcastMessageText(const QString& AMessage);
// Sends a broadcast message to everybody who has the program open, on a session of its own cloned
// from AServices (committed there, so that nothing else of the caller's work goes with it). The
// text is bound, never written into the statement. False when the trimmed text is empty.
bool QivSendBroadcastMessage(IQivDBServices& AServices, const QString& AMessage);
// The statement that sends it.
inline const QString QivSendBroadcastMessageSQL =
    QStringLiteral("begin qiv.qiv_session_info.send_broadcast_message(:message);end;");

// The machine's processor speed in MHz; False when it cannot be read.
bool QivReadProcessorMegaHertz(int& AMegaHertz);
// The main window's unit initialisation: the stop watch gets the machine's processor speed.
void QivInitializeMainWindowUnit();

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* AParent = nullptr);
    ~TFormMain() override;

    // A panel of the status bar, counted from 0.
    QLabel* Panel(int AIndex) const;
    void SetPanelText(int AIndex, const QString& AText);
    QString PanelText(int AIndex) const;

    // Shows a hint in panel 0: the long part (after "|"), or the short part when the long one
    // is empty.
    void DisplayHint(const QString& AHint);

    // Gives a command its work and enables it.
    void SetCommandHandler(QAction* AAction, std::function<void()> AHandler);

    // The view switches.
    int NavigatorWidth() const;
    void SetNavigatorWidth(int AWidth);
    bool ControlBarVisible() const;
    void SetControlBarVisible(bool AVisible);
    bool StatusBarVisible() const;
    void SetStatusBarVisible(bool AVisible);
    TQivMainWindowSettings CurrentSettings() const;
    void ApplySettings(const TQivMainWindowSettings& ASettings);

    // The MDI children, in the order they were opened.
    QList<QMdiSubWindow*> MDIChildren() const;
    // Asks every MDI child to close, from the last to the first, and unregisters the viewers when
    // none is left; raises "Kan ikke lukke alle vindu" when one stays open.
    void UnloadViewers();
    // A new SQL window; null when its logon was cancelled.
    TQIVFormSQL* OpenSQLWindow();
    // Changes the password of the main session and tells the user the outcome.
    void ChangePassword();
    // Asks for a broadcast message and sends it.
    void SendBroadcastMessage();

    QMdiArea* MDIClient = nullptr;
    QStatusBar* StatusBar = nullptr;
    TllTaskBar* TaskBar = nullptr;
    QDockWidget* TaskBarDock = nullptr;
    // The place of the navigator bar, at the left beside the MDI area.
    QDockWidget* NavigatorDock = nullptr;
    QWidget* NavigatorPanel = nullptr;
    // The control bar.
    QToolBar* ToolBarButtons = nullptr;
    QToolBar* ToolBarWindows = nullptr;
    QToolBar* ToolBarLists = nullptr;
    QToolButton* ButtonOpen = nullptr;
    QToolButton* ButtonSave = nullptr;
    // The drop-down menus of the open and save buttons, filled by the navigation of saved lists.
    QMenu* PMOpenedLists = nullptr;
    QMenu* PMSavedLists = nullptr;
    TQivMdiMenuMerger* MenuMerger = nullptr;

    QMenu* MenuArkiv = nullptr;
    QMenu* MenuRediger = nullptr;
    QMenu* MenuVis = nullptr;
    QMenu* MenuInnstillinger = nullptr;
    QMenu* MenuAdministrasjon = nullptr;
    QMenu* MenuDeveloper = nullptr;
    QMenu* MenuVindu = nullptr;
    QMenu* MenuHjelp = nullptr;

    QAction* ActionExplorer = nullptr;
    QAction* ActionOpen = nullptr;
    QAction* ActionSaveInList = nullptr;
    QAction* ActionChangePassword = nullptr;
    QAction* ActionExit = nullptr;
    QAction* ActionUndo = nullptr;
    QAction* ActionRedo = nullptr;
    QAction* ActionCut = nullptr;
    QAction* ActionCopy = nullptr;
    QAction* ActionPaste = nullptr;
    QAction* ActionSelectAll = nullptr;
    QAction* ActionViewNavigator = nullptr;
    QAction* ActionViewToolButtons = nullptr;
    QAction* ActionViewWindowButtons = nullptr;
    QAction* ActionViewStatusBar = nullptr;
    QAction* ActionNavigatorPreferences = nullptr;
    QAction* ActionUsers = nullptr;
    QAction* ActionModules = nullptr;
    QAction* ActionBroadcast = nullptr;
    QAction* ActionDisplayDeveloperAid = nullptr;
    QAction* ActionReloadViewers = nullptr;
    QAction* ActionResetMessages = nullptr;
    QAction* ActionViewStopWatch = nullptr;
    QAction* ActionCascade = nullptr;
    QAction* ActionTileHorizontal = nullptr;
    QAction* ActionTileVertical = nullptr;
    QAction* ActionArrangeIcons = nullptr;
    QAction* ActionCloseChild = nullptr;
    QAction* ActionMinimizeAll = nullptr;
    QAction* ActionHelpContents = nullptr;
    QAction* ActionHelpTopicSearch = nullptr;
    QAction* ActionHelpOnHelp = nullptr;
    QAction* ActionAbout = nullptr;
    QAction* ActionNextObject = nullptr;
    QAction* ActionPreviousObject = nullptr;
    // The module-maintenance dialog, made on first use and kept for the run.
    class TVersionControlDlg* VersionControlDlg = nullptr;

protected:
    bool event(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    QMenu* createPopupMenu() override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void ReadSettings();
    void WriteSettings();
    bool FormCloseQuery();
    void StatusBarResize();
    void UpdateViewActions();
    void ReloadViewersQuestion(const std::function<void()>& AThen);
    void FillWindowMenu();
    void ActionTileHorizontalExecute();
    void ActionTileVerticalExecute();
    void ActionAboutExecute();
    void ActionModulesExecute();
    void ActionReloadViewersExecute();
    void ActionResetMessagesExecute();
    void ActionHelpExecute();
    void CloseChildren();

    QLabel* fPanels[3] = {nullptr, nullptr, nullptr};
    QList<QAction*> fWindowListActions;
    TQivSizeMoveWatcher* fSizeMove = nullptr;
    int fNavigatorWidth = QivNavigatorWidth;
};

// The main window, while it exists (made by the start-up routine).
extern TFormMain* FormMain;
