// The main window's navigation: the navigator groups, the one handler of the operations users
// choose on explorer nodes, opening lists, directories and search forms (with window reuse), the
// recently used entries, the open and save dialogs and their drop-downs.
#include "shell/widgets/QIVF_FMain.h"

#include "basis/L1DebugWindow.h"
#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/widgets/QIV_ExplorerForm.h"
#include "basis/QIV_ImageList.h"
#include "basis/Qiv_DBregister.h"
#include "forms/QIV_SearchFormWindow.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIV_DBList.h"
#include "shell/QIV_ExplorerDBObjects.h"
#include "shell/widgets/QIV_ExplorerOutBar.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>

// ---------------------------------------------------------------------------------------------
// The rules

QList<int> QivParseNavigatorDirectories(const QString& AText)
{
    // Only plain digits pass: "#12#x#-5#40" gives 12 and 40. The pattern is needed besides toInt,
    // which would also take a sign.
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    QList<int> ids;
    for (const QString& piece : AText.split(QLatin1Char('#'), Qt::SkipEmptyParts)) {
        if (!number.match(piece).hasMatch())
            continue;
        // A piece of digits too large for an int, such as 99999999999, passes the pattern but
        // fails here and is skipped as well.
        bool ok = false;
        const int id = piece.toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// Writes the form that QivParseNavigatorDirectories reads back: 12 and 40 become "#12#40", and an
// empty list gives an empty text.
QString QivNavigatorDirectoriesText(const QList<int>& AIds)
{
    QString text;
    for (int id : AIds)
        text += QLatin1Char('#') + QString::number(id);
    return text;
}

// One pass finds both the first match and the oldest entry. With ten entries and no match, Evict
// is the index of the oldest; with nine it stays -1 and the caller only adds. A match rules out
// eviction, because then nothing is added.
TQivRecentUse QivDecideRecentUse(const QList<TQivRecentEntry>& AEntries, int ALimit)
{
    TQivRecentUse use;
    int oldest = -1;
    for (int i = 0; i < AEntries.size(); ++i) {
        if (use.Match < 0 && AEntries.at(i).Matches)
            use.Match = i;
        // The strict comparison keeps the earlier index when two times are equal. Empty AEntries
        // leave oldest at -1, so Evict can never point at an entry that is not there.
        if (oldest < 0 || AEntries.at(i).Modified < AEntries.at(oldest).Modified)
            oldest = i;
    }
    if (use.Match < 0 && AEntries.size() >= ALimit)
        use.Evict = oldest;
    return use;
}

// HasList is tested as well as the id, because a window without a list carries ListId 0 and must
// not be taken for a window that shows a list. The order of AWindows decides which of several
// windows wins.
int QivFindWindowShowingList(const QList<TQivShownObject>& AWindows, int AListId)
{
    for (int i = 0; i < AWindows.size(); ++i)
        if (AWindows.at(i).HasList && AWindows.at(i).ListId == AListId)
            return i;
    return -1;
}

// A window that shows a list of the same table does not count, since it shows the list's content
// and not the table's plain search.
int QivFindWindowShowingTable(const QList<TQivShownObject>& AWindows, int ATableId)
{
    for (int i = 0; i < AWindows.size(); ++i)
        if (!AWindows.at(i).HasList && AWindows.at(i).TableId == ATableId)
            return i;
    return -1;
}

namespace {

// The picture of a node in a menu: its own small image (its parent's when it has none).
QIcon NodeIcon(TQivDirectoryContentObject* ANode)
{
    // A null node, a node without images or an index outside the image list gives an empty icon,
    // so a menu item can always be built from the result.
    TImageList* images = ANode ? ANode->SmallImages() : nullptr;
    const int index = ANode ? ANode->ImageIndex() : -1;
    return images && index >= 0 && index < images->Count() ? images->Icon(index) : QIcon();
}

// Turns a stored handle into the node it stands for. The result is null when the handle leads to
// no live node or to a node of another type, so callers test it on each use and keep no pointer.
template <class T>
T* LiveAs(const QivRef<IQivDirectoryContentObject>& AHandle)
{
    return dynamic_cast<T*>(QivLiveObject(AHandle));
}

// Null in gives null out, so the result of a directory lookup can be stored without a test of its
// own.
QivRef<IQivDirectoryContentObject> HandleOf(TQivDirectoryContentObject* ANode)
{
    return ANode ? ANode->InterfacedContentObject() : nullptr;
}

// A caption shown as a menu text: "&" is a letter, not an access key.
QString MenuText(const QString& ACaption)
{
    // Works on a copy, as replace changes the text in place. "Salg & kjøp" becomes "Salg && kjøp",
    // which the menu shows with a single "&".
    QString text = ACaption;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The data module's controller is used while the data module exists, otherwise the current one.
// The result may be null, which is why OpenList and OpenTable assert it.
TQIV_MetaController* MetaController()
{
    return QIVFdmMain ? QIVFdmMain->TheMetaController : QivCurrentMetaController();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The navigator

TQivDirectoryController* TFormMain::DirectoryController() const
{
    // Null without a data module. InitializeNavigator then shows no groups, since it needs the
    // controller's root.
    return QIVFdmMain ? QIVFdmMain->QivDirectoryController : nullptr;
}

// This and the three accessors below look the node up through its handle on each call. They give
// null until InitializeNavigator has set the handles, and also when the user's tree has no such
// directory.
TQivDBSelectionRootDirectoryObject* TFormMain::SelectionRoot() const
{
    return LiveAs<TQivDBSelectionRootDirectoryObject>(FSelectionRoot);
}

TQivDBSelectionDirectoryObject* TFormMain::NavigatorDirectory() const
{
    return LiveAs<TQivDBSelectionDirectoryObject>(FNavigator);
}

TQivDBSelectionDirectoryObject* TFormMain::LastAccessedDirectory() const
{
    return LiveAs<TQivDBSelectionDirectoryObject>(FLastAccessed);
}

TQivDBSelectionDirectoryObject* TFormMain::HomeDirectory() const
{
    return LiveAs<TQivDBSelectionDirectoryObject>(FHome);
}

// Every navigator group is made here, so that an operation chosen in any of them reaches
// OnObjectOperation. The group's callback passes Operation before Handled while the handler takes
// them the other way round, so the lambda swaps them.
void TFormMain::AddNavigatorGroup(TQivDirectoryObject* ADirectory, bool AHideDirectories, int AIndex)
{
    QivDirectoryDCOutBar->AddGroup(
        ADirectory->Caption(), DirectoryController(), ADirectory, AHideDirectories,
        [this](QObject* Sender, TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation, bool& Handled) {
            OnObjectOperation(Sender, AnObject, Handled, Operation);
        },
        AIndex);
}

int TFormMain::GroupOfDirectory(const TQivDirectoryObject* ADirectory) const
{
    // Compares node pointers, so a directory is found only through the same node of the tree. The
    // test of ADirectory keeps a null argument from matching a group that has no directory.
    for (int i = 0; i < QivDirectoryDCOutBar->GroupCount(); ++i)
        if (TQivDirectoryDCOutBarVertListView* group = QivDirectoryDCOutBar->Group(i))
            if (ADirectory && group->GetDirectory() == ADirectory)
                return i;
    return -1;
}

// Builds the bar in a fixed order: navigator directory, extra directories, recently used entries,
// tools. It adds to the bar without clearing it, so it expects an empty one. The drop handler
// counts on the first group being in place when it picks a position.
void TFormMain::InitializeNavigator(bool i_usingTestDB)
{
    TL1DebugSection section(QStringLiteral("TFormMain.InitializeNavigator"));
    // The handles are emptied before anything can return or fail, so the accessors never answer
    // with nodes from an earlier call.
    FSelectionRoot.reset();
    FNavigator.reset();
    FLastAccessed.reset();
    FHome.reset();
    TQivDirectoryController* controller = DirectoryController();
    TQivDirectoryObject* root = controller ? controller->Root() : nullptr;
    if (!root)
        return;

    // The selection root and the user's special directories. A failure leaves the groups that can
    // still be shown, and is told afterwards.
    QString problem;
    TQivDBSelectionRootDirectoryObject* selection = nullptr;
    // Stops at the first selection root among the root's directories; later ones are not looked
    // at.
    for (int i = 0; i < root->CountDirectories() && !selection; ++i)
        selection = dynamic_cast<TQivDBSelectionRootDirectoryObject*>(root->Directory(i));
    if (selection) {
        FSelectionRoot = HandleOf(selection);
        // The three lookups run in order and the first failure ends them. If the second one
        // raises, the navigator handle is already set and its group still appears, while the other
        // two handles stay empty.
        try {
            FNavigator = HandleOf(selection->GetNavigatorDirectory());
            FLastAccessed = HandleOf(selection->GetLastAccessedDirectory());
            FHome = HandleOf(selection->GetHomeDirectory());
        } catch (const Exception& e) {
            problem = e.Message();
        }
    }

    if (TQivDBSelectionDirectoryObject* navigator = NavigatorDirectory())
        AddNavigatorGroup(navigator, true);
    // The extra directories need both the selection root, to turn ids into nodes, and the settings
    // register. A missing key leaves the text empty and adds no groups; a failed read does the
    // same and is only logged.
    if (selection && QIVFdmMain && QIVFdmMain->DBRegister()) {
        QString text;
        try {
            if (QIVFdmMain->DBRegister()->egenskapExist(QivKeyApplicationNavigatorDirectories))
                text = QIVFdmMain->DBRegister()->readAsString(QivKeyApplicationNavigatorDirectories);
        } catch (const Exception& e) {
            DebugWindow()->Warning(QStringLiteral("Kunne ikke lese navigatorkatalogene: ") + e.Message());
        }
        // Each id has its own try, so one directory that cannot be fetched costs only its own
        // group. With "#12#40" and 12 failing, 40 is still added.
        for (int id : QivParseNavigatorDirectories(text)) {
            TQivDBSelectionDirectoryObject* directory = nullptr;
            try {
                directory = selection->GetDirectoryFromId(id);
            } catch (const Exception& e) {
                DebugWindow()->Warning(QStringLiteral("Fant ikke navigatorkatalog %1: %2").arg(id).arg(e.Message()));
            }
            // A directory gone, or shown already, is left out.
            if (directory && GroupOfDirectory(directory) < 0)
                AddNavigatorGroup(directory, false);
        }
    }
    // Comes after the extra directories, so that the user's own groups stand between the navigator
    // directory and the recently used entries.
    if (TQivDBSelectionDirectoryObject* last = LastAccessedDirectory())
        AddNavigatorGroup(last, true);
    // Unlike the search for the selection root, this goes through all the root's directories and
    // adds a group for every tools directory found.
    for (int i = 0; i < root->CountDirectories(); ++i)
        if (auto* tools = dynamic_cast<TQivDBToolsDirectoryObject*>(root->Directory(i)))
            AddNavigatorGroup(tools, true);
    // A test database is seen at once.
    if (i_usingTestDB)
        QivDirectoryDCOutBar->SetGroupBackground(QColor(255, 0, 0), QColor(128, 0, 0));
    // An empty bar has no group 0 to make active.
    if (QivDirectoryDCOutBar->GroupCount() > 0)
        QivDirectoryDCOutBar->SetActiveGroupIndex(0);
    // Raised last, once every group that could be built is on the bar. The caller must expect an
    // exception although the navigator is usable.
    if (!problem.isEmpty())
        throw Exception(problem);
}

QString TFormMain::NavigatorDirectoriesText() const
{
    // The navigator directory and the recently used entries are left out because
    // InitializeNavigator adds them by itself. Groups that show no selection directory have no id
    // to store and are skipped too. The order of the groups becomes their order at the next start.
    QList<int> ids;
    TQivDBSelectionDirectoryObject* navigator = NavigatorDirectory();
    TQivDBSelectionDirectoryObject* last = LastAccessedDirectory();
    for (int i = 0; i < QivDirectoryDCOutBar->GroupCount(); ++i) {
        TQivDirectoryDCOutBarVertListView* group = QivDirectoryDCOutBar->Group(i);
        auto* directory = group ? dynamic_cast<TQivDBSelectionDirectoryObject*>(group->GetDirectory()) : nullptr;
        if (directory && directory != navigator && directory != last)
            ids << directory->DirectoryId();
    }
    return QivNavigatorDirectoriesText(ids);
}

QList<TQivDBSelectionDirectoryObject*> TFormMain::DroppedDirectories(QObject* Sender, QObject* Source) const
{
    // Each refusal returns an empty list, which the drop handler reads as a drop not taken.
    if (Sender != QivDirectoryDCOutBar)
        return {};
    auto* drag = qobject_cast<TQivDirectoryObjectDragObject*>(Source);
    if (!drag)
        return {};
    QList<TQivDBSelectionDirectoryObject*> directories;
    // All or nothing: a single dragged object that is not a live selection directory refuses the
    // whole drag, so a mixed selection is never taken in part.
    for (const QivRef<IQivDirectoryContentObject>& handle : drag->Objects()) {
        auto* directory = LiveAs<TQivDBSelectionDirectoryObject>(handle);
        if (!directory)
            return {};
        directories << directory;
    }
    return directories;
}

bool TFormMain::QivDirectoryDCOutBarDragDrop(QObject* Sender, QObject* Source)
{
    const QList<TQivDBSelectionDirectoryObject*> directories = DroppedDirectories(Sender, Source);
    if (directories.isEmpty())
        return false;
    // New groups go in at the active group's place and push it down, but never ahead of the first
    // group. With group 0 or none active they start at 1, or at 0 when the bar is empty.
    int index = QivDirectoryDCOutBar->ActiveGroupIndex();
    if (index <= 0)
        index = QivDirectoryDCOutBar->GroupCount() > 0 ? 1 : 0;
    const int first = index;
    // The index moves on only when a group is added, so directories already shown leave no gap.
    // Dropping A, B and C at 2 with B shown already puts A at 2 and C at 3.
    for (TQivDBSelectionDirectoryObject* directory : directories)
        if (GroupOfDirectory(directory) < 0)
            AddNavigatorGroup(directory, false, index++);
    // The limit matters when nothing was added: with one group on the bar first is 1, and the last
    // valid index is 0.
    QivDirectoryDCOutBar->SetActiveGroupIndex(qMin(first, QivDirectoryDCOutBar->GroupCount() - 1));
    return true;
}

void TFormMain::OutBarPopupMenuPopup()
{
    // The menu is built anew each time it opens, so it follows groups added or removed since. The
    // choice of groups matches NavigatorDirectoriesText: what can be taken away is what the
    // settings store.
    OutBarPopupMenu->clear();
    TQivDBSelectionDirectoryObject* navigator = NavigatorDirectory();
    TQivDBSelectionDirectoryObject* last = LastAccessedDirectory();
    for (int i = 0; i < QivDirectoryDCOutBar->GroupCount(); ++i) {
        TQivDirectoryDCOutBarVertListView* group = QivDirectoryDCOutBar->Group(i);
        auto* directory = group ? dynamic_cast<TQivDBSelectionDirectoryObject*>(group->GetDirectory()) : nullptr;
        if (!directory || directory == navigator || directory == last)
            continue;
        QAction* item = OutBarPopupMenu->addAction(QivRemoveFromNavigatorText.arg(MenuText(directory->Caption())));
        // The item holds a guarded pointer and looks the index up when it is chosen. A stored
        // index could point at another group by then, and a view already destroyed makes the item
        // do nothing.
        QPointer<TQivDirectoryDCOutBarVertListView> view(group);
        connect(item, &QAction::triggered, this, [this, view] {
            if (view)
                QivDirectoryDCOutBar->RemoveGroup(QivDirectoryDCOutBar->IndexOfGroup(view));
        });
    }
}

void TFormMain::ActionNavigatorPreferencesExecute()
{
    if (TQivDBSelectionDirectoryObject* navigator = NavigatorDirectory())
        navigator->AppendFromStandardNavigators(false);
}

// ---------------------------------------------------------------------------------------------
// Operations and opening

TQivDirectoryExplorer* TFormMain::OpenExplorer()
{
    auto* explorer = new TQivDirectoryExplorer(this);
    explorer->SetOptions(eoStatusBar | eoToolBar | eoTreeView | eoSingleWindowBrowsing);
    explorer->SetDirectoryController(DirectoryController());
    // The handler is attached before the window is shown, so an operation chosen in the explorer
    // finds it in place. Its arguments are swapped as in AddNavigatorGroup.
    explorer->OnObjectOperation = [this](QObject* Sender, TQivDirectoryContentObject* AnObject,
                                         TQivDirectoryOperation* Operation, bool& Handled) {
        OnObjectOperation(Sender, AnObject, Handled, Operation);
    };
    explorer->FrameWindow()->show();
    // Only a frame that is an MDI sub-window can be activated in the MDI area; with any other
    // frame the cast gives null and the window is just shown.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(explorer->FrameWindow()))
        MDIClient->setActiveSubWindow(sub);
    return explorer;
}

namespace {

// The first explorer among the MDI children, or null.
TQivDirectoryExplorer* FirstExplorer(const QList<QMdiSubWindow*>& AChildren)
{
    // Goes through the children in the order given, so with MDIChildren the explorer opened first
    // is the one reused.
    for (QMdiSubWindow* child : AChildren)
        if (auto* explorer = qobject_cast<TQivDirectoryExplorer*>(child->widget()))
            return explorer;
    return nullptr;
}

} // namespace

void TFormMain::OnObjectOperation(QObject* Sender, TQivDirectoryContentObject* AnObject, bool& Handled,
                                  TQivDirectoryOperation* Operation)
{
    Q_UNUSED(Sender);
    // Handled stays false for a missing or unknown operation, which tells the sender that nothing
    // was done here.
    Handled = false;
    if (!Operation)
        return;
    // Must be read before the operation runs: afterwards the new window itself would count as a
    // child, and AfterOpening would not maximise the first one.
    const bool hadChildren = !MDIChildren().isEmpty();
    const QString& name = Operation->Name();
    if (name == QivDirectoryOperationOpen) {
        Handled = OpenContentObject(AnObject, true);
    } else if (name == QivDirectoryOperationOpenNew) {
        Handled = OpenContentObject(AnObject, false);
    } else if (name == QivDirectoryOperationExplore) {
        // An open explorer is used again and a new one is made only when there is none. The tools'
        // explorer entry names no directory to go to, so for it the explorer keeps the directory
        // it shows.
        TQivDirectoryExplorer* explorer = FirstExplorer(MDIChildren());
        if (!explorer)
            explorer = OpenExplorer();
        Handled = true;
        if (!dynamic_cast<TQivDBToolsExplorer*>(AnObject))
            if (auto* directory = dynamic_cast<TQivDirectoryObject*>(AnObject))
                explorer->SetDirectory(directory);
        ShowWindow(qobject_cast<QMdiSubWindow*>(explorer->FrameWindow()));
    } else if (name == QivDirectoryOperationDelete) {
        // The controller is reached through the parent, so a node without a parent is not deleted.
        // The operation still counts as handled in that case.
        if (AnObject && AnObject->Parent())
            if (TQivDirectoryController* controller = AnObject->Parent()->DirectoryController())
                controller->DeleteObject(AnObject);
        Handled = true;
    } else if (name == QivExplorerSetDBPassword) {
        ChangePassword();
        Handled = true;
    } else if (name == QivExplorerOpenSQLWindow) {
        OpenSQLWindow();
        Handled = true;
    }
    AfterOpening(hadChildren);
}

// AHadChildren is the state before the operation. False means that the active window is the first
// one, which is maximised; otherwise the active window is only restored when minimised, and its
// size is left alone. OpenContentObject may already have called this for the same operation, and a
// second call gives the same result.
void TFormMain::AfterOpening(bool AHadChildren)
{
    QMdiSubWindow* active = MDIClient->activeSubWindow();
    if (!active)
        return;
    if (!AHadChildren)
        active->showMaximized();
    else if (active->isMinimized())
        active->showNormal();
}

bool TFormMain::ShowWindow(QMdiSubWindow* AWindow)
{
    // A null window is accepted, so callers may pass the result of a cast directly and read False
    // as nothing shown.
    if (!AWindow)
        return false;
    // Restored before it is activated, so that the window that gets the focus is also visible.
    if (AWindow->isMinimized() || AWindow->isHidden())
        AWindow->showNormal();
    MDIClient->setActiveSubWindow(AWindow);
    return true;
}

QMdiSubWindow* TFormMain::FindWindowShowing(int AListId, int ATableId) const
{
    // The windows most recently used first.
    QList<QMdiSubWindow*> windows;
    QList<TQivShownObject> shown;
    const QList<QMdiSubWindow*> open = MDIChildren();
    // The activation history ends with the window used last, so it is walked backwards. If two
    // windows show the same table, the one the user worked in last is brought forward.
    const QList<QMdiSubWindow*> history = MDIClient->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        // The history may hold sub-windows that MDIChildren does not count as open; those are
        // passed over.
        if (!open.contains(*it))
            continue;
        auto* form = dynamic_cast<IQivSearchFormWindow*>((*it)->widget());
        if (!form)
            continue;
        TQivShownObject object;
        try {
            TQivMetaData_Table* table = form->GetCurrentTable();
            const QivRef<IQivDBList> list = form->CurrentList();
            object.TableId = table ? table->ID() : 0;
            object.HasList = list != nullptr;
            object.ListId = list ? list->GetListId() : 0;
        } catch (const Exception& e) {
            // A window that cannot tell what it shows is not reused.
            DebugWindow()->Warning(e.Message());
            continue;
        }
        // Both lists grow together, after everything that can skip a window. That keeps an index
        // found in shown valid for windows.
        windows << *it;
        shown << object;
    }
    // A list id above 0 decides for the list search and ATableId is then ignored; OpenTable passes
    // 0 to search by table.
    const int found = AListId > 0 ? QivFindWindowShowingList(shown, AListId) : QivFindWindowShowingTable(shown, ATableId);
    return found < 0 ? nullptr : windows.at(found);
}

bool TFormMain::OpenList(TQivDirectoryContentObject* AListNode, bool AReuseWindow)
{
    // A node that is no list gives null here and the method answers False, so the operation is
    // reported as not handled.
    const QivRef<IQivDBList> list = AListNode ? Supports<IQivDBList>(AListNode->InterfacedContentObject()) : nullptr;
    if (!list)
        return false;
    if (AReuseWindow)
        if (QMdiSubWindow* window = FindWindowShowing(list->GetListId(), 0))
            return ShowWindow(window);
    TQIV_MetaController* controller = MetaController();
    QIV_ASSERT(controller != nullptr);
    controller->BrowseList(list);
    // Comes after BrowseList, so a list that fails to open with an exception is not recorded as
    // used.
    RememberListUse(list);
    return true;
}

bool TFormMain::OpenTable(int ATableId, bool AReuseWindow)
{
    TQIV_MetaController* controller = MetaController();
    QIV_ASSERT(controller != nullptr);
    // The table is looked up before any window is searched for, so an id the metadata no longer
    // knows raises the message even if a window for it is still open.
    const QivRef<IQIVMetaData> metaData = controller->MetaData();
    TQivMetaData_Table* table = metaData ? metaData->FindTableByID(ATableId) : nullptr;
    if (!table)
        throw Exception(QivShortcutTableGoneText);
    if (AReuseWindow)
        if (QMdiSubWindow* window = FindWindowShowing(0, table->ID()))
            return ShowWindow(window);
    controller->BrowseTable(std::make_shared<TQivBrowseTableArguments>(table, nullptr));
    RememberTableUse(table);
    return true;
}

bool TFormMain::OpenContentObject(TQivDirectoryContentObject* AnObject, bool AReuseWindow)
{
    if (!AnObject)
        return false;
    // Read here as well as in OnObjectOperation, because the open dialog and the drop-down of the
    // open button call this method directly.
    const bool hadChildren = !MDIChildren().isEmpty();
    bool opened = false;
    if (auto* node = dynamic_cast<TQivDBSelectionObject*>(AnObject)) {
        const QString type = node->ShortcutType();
        // An entry without a shortcut type is the list itself. The other types name a target by
        // id, and a type not listed below leaves opened at false.
        if (type.isEmpty()) {
            opened = OpenList(node, AReuseWindow);
        } else if (type == QivShortcutDirectory) {
            TQivDBSelectionRootDirectoryObject* selection = SelectionRoot();
            TQivDBSelectionDirectoryObject* directory =
                selection ? selection->GetDirectoryFromId(node->ShortcutDirectoryId()) : nullptr;
            // Tested before an explorer is found or made, so a missing target leaves no empty
            // explorer window behind.
            if (!directory)
                throw Exception(QivShortcutDirectoryGoneText);
            TQivDirectoryExplorer* explorer = AReuseWindow ? FirstExplorer(MDIChildren()) : nullptr;
            if (!explorer)
                explorer = OpenExplorer();
            explorer->SetDirectory(directory);
            ShowWindow(qobject_cast<QMdiSubWindow*>(explorer->FrameWindow()));
            opened = true;
        } else if (type == QivShortcutList) {
            TQivDBSelectionRootDirectoryObject* selection = SelectionRoot();
            TQivDBSelectionObject* target = selection ? selection->GetSelectionObjectFromId(node->ShortcutListId()) : nullptr;
            // The target must be a list itself. A shortcut that leads to another shortcut is
            // treated as gone, so shortcuts are never followed in a chain.
            if (!target || !target->ShortcutType().isEmpty())
                throw Exception(QivShortcutListGoneText);
            opened = OpenList(target, AReuseWindow);
        } else if (type == QivShortcutSearchForm) {
            opened = OpenTable(node->TableId(), AReuseWindow);
        }
    } else if (auto* source = dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(AnObject)) {
        opened = OpenTable(source->TableId(), AReuseWindow);
    }
    AfterOpening(hadChildren);
    return opened;
}

// ---------------------------------------------------------------------------------------------
// The recently used entries

void TFormMain::RememberUse(const std::function<bool(TQivDBSelectionObject*)>& AMatches,
                            const std::function<TQivDBSelectionObject*(TQivDBSelectionDirectoryObject*)>& AAdd)
{
    TQivDBSelectionDirectoryObject* last = LastAccessedDirectory();
    if (!last)
        return;
    // Called for its effect, not its result: the loop below walks only the content that is loaded.
    last->CountContent();
    QList<TQivDBSelectionObject*> entries;
    QList<TQivRecentEntry> rule;
    for (int i = 0; i < last->LoadedContentCount(); ++i)
        if (auto* entry = dynamic_cast<TQivDBSelectionObject*>(last->Content(i))) {
            // entries and rule get their items together. Content of other types is in neither, so
            // the indexes from QivDecideRecentUse belong to entries and not to the directory's
            // content.
            entries << entry;
            rule << TQivRecentEntry{AMatches(entry), entry->Modified()};
        }
    // With ten entries, none matching and the fourth the oldest, Evict is 3: that entry is deleted
    // and the new one brings the number back to ten. With a match nothing is deleted or added.
    const TQivRecentUse use = QivDecideRecentUse(rule);
    TQivDBSelectionObject* entry = nullptr;
    if (use.Match >= 0) {
        entry = entries.at(use.Match);
    } else {
        // Room is made without a question: the user asked for nothing to be deleted.
        if (use.Evict >= 0)
            entries.at(use.Evict)->DeleteWithoutQuestion();
        entry = AAdd(last);
    }
    // Runs for a found entry and for a new one, so the time that decides the next eviction is that
    // of the latest use. AAdd may give null, and then there is nothing to touch.
    if (entry)
        entry->Touch();
}

void TFormMain::RememberListUse(const QivRef<IQivDBList>& AList)
{
    if (!AList)
        return;
    // The id and name are copied first and captured by value, so the two functions do not depend
    // on the list object while RememberUse changes the directory.
    const int id = AList->GetListId();
    const QString name = AList->GetName();
    RememberUse([id](TQivDBSelectionObject* AEntry) { return AEntry->ShortcutListId() == id; },
                [id, name](TQivDBSelectionDirectoryObject* ALast) { return ALast->AddShortcutToList(id, name); });
}

void TFormMain::RememberTableUse(TQivMetaData_Table* ATable)
{
    if (!ATable)
        return;
    const int id = ATable->ID();
    const QString name = ATable->DisplayName();
    // The table id alone is not enough: an entry of another kind can carry the same table id, and
    // the type test keeps it from being taken for the table's search form.
    RememberUse(
        [id](TQivDBSelectionObject* AEntry) { return AEntry->TableId() == id && AEntry->ShortcutType() == QivShortcutSearchForm; },
        [id, name](TQivDBSelectionDirectoryObject* ALast) { return ALast->AddShortcutToSearchSchema(id, name); });
}

// ---------------------------------------------------------------------------------------------
// The open and save dialogs

void TFormMain::CreateDialogs()
{
    // ActionSaveInList must exist already, since it is given the save dialog below. HomeDirectory
    // gives a directory only once InitializeNavigator has run.
    TQivDirectoryController* controller = DirectoryController();
    // The window owns the filters through its members and the dialogs receive plain pointers, so a
    // filter must not be replaced while a dialog still uses it.
    FFilterAll = std::make_unique<TQivDirectoryFilterDisplayAllObjects>();
    FFilterKnownObjects = std::make_unique<TQivDirectoryFilterDisplayKnownObjects>();
    FFilterKnownLists = std::make_unique<TQivDirectoryFilterDisplayKnownLists>();
    FFilterKnownSearchObjects = std::make_unique<TQivDirectoryFilterDisplayAllSearchObjects>();
    FFilterSavePickList = std::make_unique<TQivDirectoryFilterSaveInListOfTableType>();
    FFilterSavePickList->SetListType(ltPickList);
    FFilterSaveSearchList = std::make_unique<TQivDirectoryFilterSaveInListOfTableType>();
    FFilterSaveSearchList->SetListType(ltQuery);

    OpenDialog = new TQivDirectoryOpenDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->SetDirectoryController(controller);
    OpenDialog->OnObjectOperation = [this](QObject* Sender, TQivDirectoryContentObject* AnObject,
                                           TQivDirectoryOperation* Operation, bool& Handled) {
        OnObjectOperation(Sender, AnObject, Handled, Operation);
    };
    OpenDialog->AddFilter(FFilterAll.get());
    OpenDialog->AddFilter(FFilterKnownObjects.get());
    OpenDialog->AddFilter(FFilterKnownLists.get());
    OpenDialog->AddFilter(FFilterKnownSearchObjects.get());
    OpenDialog->SelectFilter(FFilterKnownObjects.get());

    SaveDialog = new TQivDirectorySaveDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->SetDirectoryController(controller);
    // The save dialog offers only filters that carry a list type and a table. ActionSaveNew reads
    // both from the selected filter to decide what kind of list to make.
    SaveDialog->AddFilter(FFilterSavePickList.get());
    SaveDialog->AddFilter(FFilterSaveSearchList.get());
    SaveDialog->SelectFilter(FFilterSavePickList.get());
    ActionSaveInList->SetDialog(SaveDialog);

    // Without a home directory neither dialog is given a starting directory here.
    if (TQivDBSelectionDirectoryObject* home = HomeDirectory()) {
        OpenDialog->SetDirectory(home);
        SaveDialog->SetDirectory(home);
    }
}

void TFormMain::QivListActionOpenListExecute()
{
    if (!OpenDialog || !OpenDialog->Execute())
        return;
    // The choice is copied out as handles before anything is opened. Opening a list can delete the
    // oldest recently used entry, which may itself be among the chosen nodes; the second loop
    // looks each node up again and passes over one that is gone.
    TQivDirectoryContentInterfaceList chosen;
    for (int i = 0; i < OpenDialog->CountSelected(); ++i)
        if (TQivDirectoryContentObject* node = OpenDialog->Selected(i))
            chosen << node->InterfacedContentObject();
    for (const QivRef<IQivDirectoryContentObject>& handle : chosen)
        if (TQivDirectoryContentObject* node = QivLiveObject(handle))
            OpenContentObject(node, true);
}

void TFormMain::PMOpenedListsPopup()
{
    // Filled again at each opening, as every list or search form opened since may have changed the
    // entries.
    PMOpenedLists->clear();
    TQivDBSelectionDirectoryObject* last = LastAccessedDirectory();
    if (!last)
        return;
    for (int i = 0; i < last->CountContent(); ++i) {
        TQivDirectoryContentObject* entry = last->Content(i);
        auto* item = new TQivDirectoryContentObjectMenuItem(PMOpenedLists);
        item->setText(MenuText(entry->Caption()));
        item->setIcon(NodeIcon(entry));
        item->SetContentObject(entry);
        // The item is asked for its node when it is chosen, not when the menu is built, and
        // OpenContentObject answers False if it has none.
        connect(item, &QAction::triggered, this, [this, item] { OpenContentObject(item->ContentObject(), true); });
        PMOpenedLists->addAction(item);
    }
}

void TFormMain::PMSavedListsPopup()
{
    PMSavedLists->clear();
    TQivDBSelectionDirectoryObject* last = LastAccessedDirectory();
    TQivDBSelectionRootDirectoryObject* selection = SelectionRoot();
    if (!last)
        return;
    for (int i = 0; i < last->CountContent(); ++i) {
        // Here list is first the entry and may then be replaced by the shortcut's target, so the
        // tests, the caption and the icon below concern the list that would be saved into.
        auto* list = dynamic_cast<TQivDBSelectionObject*>(last->Content(i));
        if (!list)
            continue;
        // A shortcut to a list stands for the list; one whose list is gone offers nothing.
        if (list->ShortcutType() == QivShortcutList)
            list = selection ? selection->GetSelectionObjectFromId(list->ShortcutListId()) : nullptr;
        // Only pick lists are offered. Search form and directory shortcuts fall out because their
        // type is not empty, and saved queries because of their list type.
        if (!list || !list->ShortcutType().isEmpty() || list->ListType() != ltPickList)
            continue;
        auto* item = new TQivDirectoryContentObjectSaveInObjectAction(PMSavedLists);
        item->SetSelectionObject(list);
        item->setText(MenuText(list->Caption()));
        item->setIcon(NodeIcon(list));
        PMSavedLists->addAction(item);
    }
    // Comes after the last item is added, so that the new actions take part in the update.
    TQivTargetAction::UpdateAll();
}

void TFormMain::ActionSaveOpen()
{
    // A chosen node that is no longer live, or is no list, is not recorded.
    if (TQivDirectoryContentObject* chosen = QivLiveObject(ActionSaveInList->SelectedObject()))
        if (const QivRef<IQivDBList> list = Supports<IQivDBList>(chosen->InterfacedContentObject()))
            RememberListUse(list);
    // The open dialog follows the save dialog, so the next open starts in the directory where the
    // user last saved.
    if (OpenDialog && SaveDialog && SaveDialog->Directory())
        OpenDialog->SetDirectory(SaveDialog->Directory());
}

void TFormMain::ActionSaveNew()
{
    // The new list needs a selection directory to stand in, a name that is not blank and a filter
    // that gives its table and type. If one is missing the method ends and creates nothing.
    auto* directory = dynamic_cast<TQivDBSelectionDirectoryObject*>(SaveDialog->Directory());
    const QString name = QivTrimText(SaveDialog->ObjectName());
    auto* filter = dynamic_cast<TQivDirectoryFilterSaveInListOfTableType*>(SaveDialog->SelectedFilter());
    if (!directory || name.isEmpty() || !filter)
        return;
    TQivDBSelectionObject* list = directory->AddNewList(filter->TableId(), nullptr);
    QIV_ASSERT(list != nullptr);
    TOracleSession* session = list->OracleSession();
    // Name, query and commit belong together: if one fails the session is rolled back and the same
    // exception goes on to the caller, so no half-made list is committed.
    try {
        list->SetName(name);
        if (filter->ListType() == ltQuery)
            list->SetQuery(QStringLiteral("<QUERY>"));
        session->Commit();
    } catch (...) {
        session->Rollback();
        throw;
    }
    // The dialog is refreshed first, so that its view includes the new list when that list is
    // selected.
    SaveDialog->Refresh();
    SaveDialog->SelectObject(list);
    // The new list must now be the action's selected object.
    QIV_ASSERT(QivLiveObject(ActionSaveInList->SelectedObject()) != nullptr);
}
