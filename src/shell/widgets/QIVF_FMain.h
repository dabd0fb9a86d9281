#pragma once
// The MDI frame window of the program. Every search form, viewer window, explorer, SQL window and
// upload window is one of its MDI children (sub-windows of the central QMdiArea). It carries the
// main menu, the control bar (three tool bars), the window task bar under it, the place of the
// navigator bar at the left and the status bar with three panels (0 the current hint, 1 the
// program file, 2 the logon user "@" database), and it runs the shell's own commands. Its window
// and view settings live in the settings register of the database.
//
// The navigator bar shows the user's navigator, the directories the user added, the recently
// used entries and the tools as groups. The explorer windows, the navigator groups and the open
// dialog report the operation a user chooses on a node to OnObjectOperation, which opens saved
// lists, directories and search forms (bringing forward a window that shows the list or the table
// already, where it may) and records every list and search form opened among the recently used
// entries, which keep at most ten. The edit commands are the action family's.
#include "basis/QIV_DoaSessionMonitor.h"
#include "platform/common/QivInterface.h"

#include <QDateTime>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QRect>
#include <QStatusBar>

#include <functional>
#include <memory>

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
class IQivDBList;
class IQivDirectoryContentObject;
class TQivDBSelectionDirectoryObject;
class TQivDBSelectionObject;
class TQivDBSelectionRootDirectoryObject;
class TQivDirectoryContentObject;
class TQivDirectoryContentObjectSaveAction;
class TQivDirectoryController;
class TQivDirectoryDCOutBar;
class TQivDirectoryExplorer;
class TQivDirectoryFilter;
class TQivDirectoryFilterSaveInListOfTableType;
class TQivDirectoryObject;
class TQivDirectoryOpenDialog;
class TQivDirectoryOperation;
class TQivDirectorySaveDialog;
class TQivMetaData_Table;
class TQivObjectViewHTML;

// The keys of the main window in the settings register.
inline const QString QivKeyApplicationMaximized = QStringLiteral("qivapplicationmaximized");
inline const QString QivKeyApplicationViewStatusBar = QStringLiteral("qivapplicationviewstatusbar");
inline const QString QivKeyApplicationViewToolButtons = QStringLiteral("qivapplicationviewtoolbuttons");
inline const QString QivKeyApplicationViewNavigator = QStringLiteral("qivapplicationviewnavigator");
// Where the window stood and how large it was when it was last closed unmaximised: "x,y,width,height".
inline const QString QivKeyApplicationGeometry = QStringLiteral("qivapplicationgeometry");
// The directories shown as extra navigator groups: their ids, each after "#" (#12#40).
inline const QString QivKeyApplicationNavigatorDirectories = QStringLiteral("qivapplicationnavigatordirectories");

// The navigator's width when shown, and the splitter's minimum size below which it counts as hidden.
constexpr int QivNavigatorWidth = 130;
constexpr int QivNavigatorMinimumWidth = 30;

struct TQivMainWindowSettings {
    bool Maximized = true;
    bool StatusBarVisible = true;
    bool ControlBarVisible = true;
    int NavigatorWidth = QivNavigatorWidth;
    // The unmaximised window's place and size; empty when the user never left it so.
    QRect Geometry;
};
// The settings as the register holds them: a missing key keeps the default above (a missing
// "qivapplicationmaximized" gives a maximised window: the first start fills the screen).
TQivMainWindowSettings QivReadMainWindowSettings(IQiv_DBregister& ARegister);
// The settings as the window leaves them: the navigator counts as shown when wider than 0.
void QivWriteMainWindowSettings(IQiv_DBregister& ARegister, const TQivMainWindowSettings& ASettings);
// The navigator's width after "Vis navigator": shown (130) when it is below the minimum, else hidden.
int QivToggledNavigatorWidth(int AWidth);

// The ids of the extra navigator directories in the settings text: every piece between "#" that
// is a whole number of 0 or more, in order; other pieces are skipped.
QList<int> QivParseNavigatorDirectories(const QString& AText);
// The settings text of the ids: "#" before each.
QString QivNavigatorDirectoriesText(const QList<int>& AIds);

// The recently used entries keep at most this many once they hold it.
constexpr int QivRecentlyUsedLimit = 10;
// One entry of the recently-used directory, as the rule of remembering a use sees it.
struct TQivRecentEntry {
    bool Matches = false; // it stands for the list or table being opened
    QDateTime Modified;   // when it was last used
};
// What remembering a use does: touch the matching entry (Match >= 0); else delete the entry Evict
// (when >= 0: the oldest, the first of equal times, once there are ALimit or more), then add one.
struct TQivRecentUse {
    int Match = -1;
    int Evict = -1;
};
TQivRecentUse QivDecideRecentUse(const QList<TQivRecentEntry>& AEntries, int ALimit = QivRecentlyUsedLimit);

// What an open window shows, as window reuse sees it.
struct TQivShownObject {
    int TableId = 0;
    int ListId = 0;
    bool HasList = false;
};
// The first window that shows the list; -1 for none.
int QivFindWindowShowingList(const QList<TQivShownObject>& AWindows, int AListId);
// The first window that shows a search of the table (no list); -1 for none.
int QivFindWindowShowingTable(const QList<TQivShownObject>& AWindows, int ATableId);

// The texts of shortcuts whose target is gone.
inline const QString QivShortcutDirectoryGoneText = QStringLiteral("Kan ikke finne katalogen som snarvegen peker på");
inline const QString QivShortcutListGoneText = QStringLiteral("Kan ikke finne lista som snarvegen peker på");
inline const QString QivShortcutTableGoneText = QStringLiteral("Kan ikke finne tabellen som snarvegen peker på");
// The navigator menu's item that takes a group away.
inline const QString QivRemoveFromNavigatorText = QStringLiteral("&Fjern «%1» fra navigator");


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
    // Opens the help window (one for the program), or brings it forward, at the part named by
    // the anchor ("innhold", "emner", "hjelp"); says so when the help file is not there.
    TQivObjectViewHTML* ShowHelp(const QString& AAnchor);
    // Changes the password of the main session and tells the user the outcome.
    void ChangePassword();
    // Asks for a broadcast message and sends it.
    void SendBroadcastMessage();

    // The navigator groups: the navigator directory, the extra directories of the settings, the
    // recently used entries and the tools; red on a test database.
    void InitializeNavigator(bool i_usingTestDB);
    // The one handler of the operations users choose on nodes (explorers, navigator groups, the
    // open dialog); Handled tells whether it did the operation.
    void OnObjectOperation(QObject* Sender, TQivDirectoryContentObject* AnObject, bool& Handled,
                           TQivDirectoryOperation* Operation);
    // Opens a saved list, a shortcut's target or a data source's search form; with AReuseWindow an
    // open window that shows it already is brought forward instead. False when the node is none of
    // these. A shortcut whose target is gone raises its message and opens nothing.
    bool OpenContentObject(TQivDirectoryContentObject* AnObject, bool AReuseWindow);
    // Records the use of a list or a search form among the recently used entries.
    void RememberListUse(const QivRef<IQivDBList>& AList);
    void RememberTableUse(TQivMetaData_Table* ATable);
    // A new explorer window among the MDI children.
    TQivDirectoryExplorer* OpenExplorer();
    // The open action: the nodes chosen in the open dialog are opened, each in a window of its own
    // unless one shows it already.
    void QivListActionOpenListExecute();
    // The drop-downs of the open and save buttons, built from the recently used entries.
    void PMOpenedListsPopup();
    void PMSavedListsPopup();
    // The save action's events: an existing list was chosen, or a new name typed.
    void ActionSaveOpen();
    void ActionSaveNew();
    // Directories dropped on the navigator bar become groups; answers whether the drop was taken.
    bool QivDirectoryDCOutBarDragDrop(QObject* Sender, QObject* Source);
    // The navigator menu: an item for every group a user may take away.
    void OutBarPopupMenuPopup();
    void ActionNavigatorPreferencesExecute();
    // The groups' text for the settings: the extra directories in bar order.
    QString NavigatorDirectoriesText() const;

    // The user's selection root and its special directories (null when the tree has none).
    TQivDBSelectionRootDirectoryObject* SelectionRoot() const;
    TQivDBSelectionDirectoryObject* NavigatorDirectory() const;
    TQivDBSelectionDirectoryObject* LastAccessedDirectory() const;
    TQivDBSelectionDirectoryObject* HomeDirectory() const;
    // The group that shows a directory, -1 for none.
    int GroupOfDirectory(const TQivDirectoryObject* ADirectory) const;

    QMdiArea* MDIClient = nullptr;
    QStatusBar* StatusBar = nullptr;
    TllTaskBar* TaskBar = nullptr;
    QDockWidget* TaskBarDock = nullptr;
    // The navigator bar, at the left beside the MDI area, in a dock whose separator is its splitter.
    QDockWidget* NavigatorDock = nullptr;
    TQivDirectoryDCOutBar* QivDirectoryDCOutBar = nullptr;
    // The navigator bar's own menu (on its group buttons).
    QMenu* OutBarPopupMenu = nullptr;
    // The open and save dialogs with their display filters.
    TQivDirectoryOpenDialog* OpenDialog = nullptr;
    TQivDirectorySaveDialog* SaveDialog = nullptr;
    // The control bar.
    QToolBar* ToolBarButtons = nullptr;
    QToolBar* ToolBarWindows = nullptr;
    QToolBar* ToolBarLists = nullptr;
    QToolButton* ButtonOpen = nullptr;
    QToolButton* ButtonSave = nullptr;
    // The drop-down menus of the open and save buttons: the recently used entries.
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
    // Runs the save dialog; what is saved is the focused window's (the search form's) to say.
    TQivDirectoryContentObjectSaveAction* ActionSaveInList = nullptr;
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
    void CloseChildren();
    // What follows the active window inside: "Lukk", the keys of its menu, the open action's table.
    void ActiveChildChanged(QMdiSubWindow* AChild);

    void CreateDialogs();
    // The dragged directories, when the drag comes from an explorer, holds only list directories
    // and is over the bar; else none.
    QList<TQivDBSelectionDirectoryObject*> DroppedDirectories(QObject* Sender, QObject* Source) const;
    // The window that shows the list (any window that shows the table's search without a list for
    // a list id of 0 and ATableId), or null.
    QMdiSubWindow* FindWindowShowing(int AListId, int ATableId) const;
    bool ShowWindow(QMdiSubWindow* AWindow);
    bool OpenList(TQivDirectoryContentObject* AListNode, bool AReuseWindow);
    bool OpenTable(int ATableId, bool AReuseWindow);
    // Maximises the first window opened, restores the active one when minimised.
    void AfterOpening(bool AHadChildren);
    void RememberUse(const std::function<bool(TQivDBSelectionObject*)>& AMatches,
                     const std::function<TQivDBSelectionObject*(TQivDBSelectionDirectoryObject*)>& AAdd);
    TQivDirectoryController* DirectoryController() const;
    void AddNavigatorGroup(TQivDirectoryObject* ADirectory, bool AHideDirectories, int AIndex = -1);

    QLabel* fPanels[3] = {nullptr, nullptr, nullptr};
    // The selection root and its special directories, by their handles: they live in the tree.
    QivRef<IQivDirectoryContentObject> FSelectionRoot;
    QivRef<IQivDirectoryContentObject> FNavigator;
    QivRef<IQivDirectoryContentObject> FLastAccessed;
    QivRef<IQivDirectoryContentObject> FHome;
    std::unique_ptr<TQivDirectoryFilter> FFilterAll;
    std::unique_ptr<TQivDirectoryFilter> FFilterKnownObjects;
    std::unique_ptr<TQivDirectoryFilter> FFilterKnownLists;
    std::unique_ptr<TQivDirectoryFilter> FFilterKnownSearchObjects;
    std::unique_ptr<TQivDirectoryFilterSaveInListOfTableType> FFilterSavePickList;
    std::unique_ptr<TQivDirectoryFilterSaveInListOfTableType> FFilterSaveSearchList;
    QList<QAction*> fWindowListActions;
    TQivSizeMoveWatcher* fSizeMove = nullptr;
    int fNavigatorWidth = QivNavigatorWidth;
};

// The main window, while it exists (made by the start-up routine).
extern TFormMain* FormMain;
