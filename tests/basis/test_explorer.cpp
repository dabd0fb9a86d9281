// The explorer framework without widgets: lazy loading, weak handles, sort order, operations and
// their intersection, change propagation to viewers, deleting, the item model every view shares,
// and the drop decisions.
#include "ExplorerTestSupport.h"

#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/QIV_ExplorerModel.h"
#include "basis/QIV_ImageList.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

using namespace ExplorerTest;

namespace {

// Runs the action and turns a thrown Exception into its message. When nothing is thrown the result
// is a null string, so a comparison with an expected text fails just as a wrong message would.
// Other exception types are not caught here.
QString MessageOf(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// Collects what QAbstractItemModelTester finds wrong.
struct TModelFailures {
    // The message handler is a plain function pointer and cannot carry an object, so the texts go
    // to one static list that every TModelFailures shares.
    static QStringList& List()
    {
        static QStringList list;
        return list;
    }
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& AText)
    {
        // The model tester in Warning mode reports through Qt's message system with texts that
        // contain "FAIL". Other messages are swallowed while this handler is installed.
        if (AText.contains(QLatin1String("FAIL")))
            List() << AText;
    }
    TModelFailures()
    {
        // The list outlives each test, so it is emptied here; otherwise failures from an earlier
        // test would be counted again.
        List().clear();
        fOld = qInstallMessageHandler(&TModelFailures::Handler);
    }
    // Puts the former handler back. Tests declare this object first, so it is destroyed last and
    // the handler is still in place while the model and the tester go.
    ~TModelFailures() { qInstallMessageHandler(fOld); }
    QtMessageHandler fOld;
};

class ExplorerTree : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(ExplorerTree, LoadsOnFirstUseAndTriesAFailedLoadAgain)
{
    // Two sub-directories and one content object are what a load will deliver; nothing is loaded
    // by the constructor.
    TTestDirectory dir(QStringLiteral("D"), {QStringLiteral("x"), QStringLiteral("y")}, {QStringLiteral("l")});
    // The first directory load fails. That gives a count of 0 without an exception and leaves the
    // directory marked as not loaded, so the next count tries again.
    dir.FailDirLoads = 1;
    EXPECT_EQ(dir.CountDirectories(), 0);
    EXPECT_FALSE(dir.DirectoriesLoaded());
    EXPECT_EQ(dir.CountDirectories(), 2);
    EXPECT_TRUE(dir.DirectoriesLoaded());
    EXPECT_EQ(dir.CountDirectories(), 2);
    // One failed attempt and one good one make 2. The third count is answered from what is already
    // loaded and adds nothing.
    EXPECT_EQ(dir.DirLoads, 2);
    // Sub-directories and content load each on their own.
    EXPECT_EQ(dir.ContentLoads, 0);
    EXPECT_EQ(dir.CountContent(), 1);
    EXPECT_EQ(dir.ContentLoads, 1);
    EXPECT_EQ(dir.Directory(1)->Caption(), QStringLiteral("y"));
    EXPECT_EQ(dir.Directory(1)->Index(), 1);
}

TEST_F(ExplorerTree, LoadContentOfAnUnloadedDirectoryReplacesWhatItHeld)
{
    TQivDirectoryController controller;
    auto* root = new TTestDirectory(QStringLiteral("Rot"), {}, {QStringLiteral("ny")});
    controller.SetRoot(root);
    TFakeViewer viewer;
    viewer.SetDirectoryController(&controller);
    // Handles are kept instead of pointers because the nodes are freed by the load below, and only
    // a handle can still be asked whether its node lives.
    QList<QivRef<IQivDirectoryContentObject>> old;
    // Adding to a directory does not mark its content as loaded, so a, b and c are held by a
    // directory that still counts as unloaded.
    for (const char* name : {"a", "b", "c"})
        old << root->AddContent(QString::fromLatin1(name))->InterfacedContentObject();
    // Drops the calls made while the nodes were added, so that only those caused by the load are
    // looked at.
    viewer.Calls.clear();
    root->LoadContent();
    // Each of the three old nodes is reported as removed before the loaded one takes their place.
    EXPECT_EQ(viewer.CallsOf(QStringLiteral("remove")).size(), 3);
    for (const auto& handle : old)
        EXPECT_FALSE(handle->IsAlive());
    ASSERT_EQ(root->LoadedContentCount(), 1);
    EXPECT_EQ(root->Content(0)->Caption(), QStringLiteral("ny"));
    // Loaded now: a second call changes nothing.
    root->LoadContent();
    EXPECT_EQ(root->ContentLoads, 1);
}

TEST_F(ExplorerTree, AViewerThatReloadsWhenToldOfARemovalDoesNotLoadTwice)
{
    TQivDirectoryController controller;
    auto* root = new TTestDirectory(QStringLiteral("Rot"), {}, {QStringLiteral("ny")});
    controller.SetRoot(root);
    TFakeViewer viewer;
    viewer.SetDirectoryController(&controller);
    root->AddContent(QStringLiteral("gammel 1"));
    root->AddContent(QStringLiteral("gammel 2"));
    // The viewer calls LoadContent from inside the LoadContent that is clearing out the old nodes.
    // The inner call must do nothing: if it loaded as well, the load count would be 2 or "ny"
    // could appear twice.
    viewer.OnRemove = [&](TQivDirectoryContentObject*) { root->LoadContent(); };
    root->LoadContent();
    EXPECT_EQ(root->ContentLoads, 1);
    ASSERT_EQ(root->LoadedContentCount(), 1);
    EXPECT_EQ(root->Content(0)->Caption(), QStringLiteral("ny"));
}

// ---------------------------------------------------------------------------------------------
// Handles

TEST_F(ExplorerTree, HandleOfAFreedNodeSaysSoAndRaises)
{
    auto* node = new TTestContent(QStringLiteral("Liste"));
    QivRef<IQivDirectoryContentObject> handle = node->InterfacedContentObject();
    // A menu item refers to its node too, and must notice in the same way as a handle that the
    // node is gone.
    TQivDirectoryContentObjectMenuItem item;
    item.SetContentObject(node);
    EXPECT_TRUE(handle->IsAlive());
    EXPECT_EQ(handle->GetContentObject(), node);
    EXPECT_EQ(item.ContentObject(), node);
    delete node;
    EXPECT_FALSE(handle->IsAlive());
    // QivLiveObject is the way to ask without an exception: it gives nullptr where
    // GetContentObject raises.
    EXPECT_EQ(QivLiveObject(handle), nullptr);
    EXPECT_EQ(MessageOf([&] { handle->GetContentObject(); }), QivObjectGoneText);
    EXPECT_EQ(MessageOf([&] { item.ContentObject(); }), QivObjectGoneText);
}

TEST_F(ExplorerTree, FreeingANodeTakesItOutOfItsParent)
{
    TTestDirectory dir(QStringLiteral("D"));
    auto* a = dir.AddContent(QStringLiteral("a"));
    dir.AddContent(QStringLiteral("b"));
    // The node is deleted directly, with no call to the parent. The node itself has to leave the
    // parent's list, or the count below would still include a pointer to freed memory.
    delete a;
    ASSERT_EQ(dir.LoadedContentCount(), 1);
    EXPECT_EQ(dir.Content(0)->Caption(), QStringLiteral("b"));
}

// ---------------------------------------------------------------------------------------------
// Sort order, paths and images

TEST_F(ExplorerTree, CompareFollowsCaptionsAndSubItems)
{
    // Captions that differ only in letter case compare as equal.
    TQivDirectoryContentObject lower(QStringLiteral("fotografi")), upper(QStringLiteral("FOTOGRAFI"));
    EXPECT_EQ(lower.Compare(&upper, 0, true), 0);

    TQivDirectoryContentObject a(QStringLiteral("Arkiv")), b(QStringLiteral("bilder"));
    EXPECT_LT(a.Compare(&b, 0, true), 0);
    EXPECT_GT(a.Compare(&b, 0, false), 0);

    // Column 0 compares captions, and column n compares sub-item n - 1. So column 1 looks at the
    // first sub-item and column 2 at the second.
    struct Case {
        QStringList mine, theirs;
        int column;
        bool ascending;
        int expected;
    };
    // Sub-items are compared as text: in the last case "2" against "10" gives 1, because the
    // character 2 comes after 1. A missing sub-item sorts before a present one when ascending, and
    // the sign turns when descending.
    const Case cases[] = {
        {{}, {}, 1, true, 0},                                       // both lack sub-item 0
        {{QStringLiteral("x")}, {}, 1, true, 1},                    // only self has it: after
        {{QStringLiteral("x")}, {}, 1, false, -1},                  // ... before when descending
        {{}, {QStringLiteral("x")}, 1, true, -1},
        {{QStringLiteral("b")}, {QStringLiteral("A")}, 1, true, 1}, // letter case ignored
        {{QStringLiteral("a"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("10")}, 2, true, 1},
    };
    for (const Case& c : cases) {
        // The captions differ on purpose. The first case still expects 0, which shows that equal
        // sub-items are not decided by caption.
        TQivDirectoryContentObject self(QStringLiteral("s")), other(QStringLiteral("o"));
        self.SetSubItems(c.mine);
        other.SetSubItems(c.theirs);
        EXPECT_EQ(self.Compare(&other, c.column, c.ascending), c.expected) << c.mine.join(',').toStdString() << " / "
                                                                            << c.theirs.join(',').toStdString();
    }
}

TEST_F(ExplorerTree, FullPathsAndPathEntries)
{
    // No controller takes this tree, so the test owns the root itself.
    std::unique_ptr<TTestDirectory> root(MakeLoadedTree());
    TQivDirectoryObject* c = root->Directory(0)->Directory(0)->Directory(0);
    EXPECT_EQ(root->GetFullPath(), QStringLiteral("Rot"));
    EXPECT_EQ(c->GetFullPath(), QStringLiteral("Rot/A/B/C"));
    EXPECT_EQ(c->Content(0)->GetFullPath(), QStringLiteral("Rot/A/B/C/Liste C"));
    // The path runs from the root down to the directory itself, both included: Rot, A, B and C
    // make 4.
    const QList<TQivDirectoryObject*> path = QivDirectoryPath(c);
    ASSERT_EQ(path.size(), 4);
    EXPECT_EQ(path.first(), root.get());
    // An entry is indented by two spaces plus two for each level: level 0 gets 2 spaces and level
    // 3 gets 2 + 2 * 3 = 8.
    EXPECT_EQ(QivPathEntryText(QStringLiteral("Rot"), 0), QStringLiteral("  Rot"));
    EXPECT_EQ(QivPathEntryText(QStringLiteral("C"), 3), QStringLiteral("        C"));
    EXPECT_TRUE(c->IsDescendantOf(root.get()));
    EXPECT_FALSE(root->IsDescendantOf(c));
    EXPECT_EQ(c->GetRootNode(), root.get());
    // The search starts at the node's parent, so the directory that holds the content object is
    // already a hit.
    EXPECT_EQ(c->Content(0)->GetFirstParentOfClass<TTestDirectory>(), c);
}

TEST_F(ExplorerTree, ImageListsComeFromTheParentWhileAllowed)
{
    // Declared before the directory, which keeps a pointer to it, so that the image list is
    // destroyed last.
    TImageList small(16, 16);
    TTestDirectory dir(QStringLiteral("D"));
    dir.SetSmallImages(&small);
    auto* node = dir.AddContent(QStringLiteral("n"));
    EXPECT_EQ(node->SmallImages(), &small);
    // Only small images were set on the parent, so asking for large ones finds nothing.
    EXPECT_EQ(node->LargeImages(), nullptr);
    // With the parent ruled out the node has only its own list left, and none was set.
    node->SetParentImages(false);
    EXPECT_EQ(node->SmallImages(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Operations

namespace {

// Stands for a node class that adjusts its operations at the time they are asked for, to show that
// Operations() runs UpdateOperations before the list is handed out.
class TDisablingNode : public TQivDirectoryContentObject {
public:
    TDisablingNode() : TQivDirectoryContentObject(QStringLiteral("n")) {}
    void UpdateOperations() override
    {
        // The list may not hold "Slett" yet, as when Operations() is first called in order to add
        // it, so a result of nullptr has to be accepted.
        if (auto* op = OperationList()->Find(QStringLiteral("Slett")))
            op->SetEnabled(false);
    }
};

} // namespace

TEST_F(ExplorerTree, OperationListsOwnLookUpAndMove)
{
    TDisablingNode node;
    node.Operations()->Add(QStringLiteral("Slett"), QStringLiteral("Slett"));
    // The operation was added enabled. This second call to Operations() runs UpdateOperations
    // again, which now finds it and disables it.
    EXPECT_FALSE(node.Operations()->Items(0)->Enabled());

    TQivDirectoryOperations ops;
    // The two names differ only in letter case and stay two separate operations. Lookup is
    // case-sensitive: "aapne" is at 1 and "AAPNE" is not found.
    ops.Add(QStringLiteral("Aapne"), QStringLiteral("Åpne"));
    ops.Add(QStringLiteral("aapne"), QStringLiteral("åpne"), true);
    EXPECT_EQ(ops.IndexOf(QStringLiteral("aapne")), 1);
    EXPECT_EQ(ops.IndexOf(QStringLiteral("AAPNE")), -1);
    EXPECT_EQ(ops.IndexOfDefault(), 1);

    TQivDirectoryOperations other;
    TQivDirectoryOperation* moved = ops.Items(0);
    // Adding an operation that already sits in another list moves it. The object stays the same,
    // the old list shrinks from 2 to 1 and the owner changes with it, so that two lists never hold
    // the same operation.
    other.Add(moved);
    EXPECT_EQ(ops.Count(), 1);
    EXPECT_EQ(other.Items(0), moved);
    EXPECT_EQ(moved->Owner(), &other);

    // A copy keeps names, captions and states; the target is not cleared.
    TQivDirectoryOperations copy;
    copy.Add(QStringLiteral("Forrige"), QStringLiteral("Forrige"));
    ops.AssignTo(&copy);
    // The one operation already there plus the one left in ops make 2, and the copy lands after
    // the existing one.
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(1)->Name(), QStringLiteral("aapne"));
    EXPECT_TRUE(copy.Items(1)->Default());
}

TEST_F(ExplorerTree, IntersectionKeepsCommonNamesAndTheStatesAllShare)
{
    TQivDirectoryOperations mine, theirs;
    // The returned pointers are kept to show that the intersection narrows this list in place and
    // does not replace the operations that remain.
    auto* open = mine.Add(QStringLiteral("Open"), QStringLiteral("Åpne"), true);
    auto* print = mine.Add(QStringLiteral("Print"), QStringLiteral("Skriv"));
    mine.Add(QStringLiteral("Rename"), QStringLiteral("Gi nytt navn"));
    auto* hidden = mine.Add(QStringLiteral("Export"), QStringLiteral("Eksporter"));
    theirs.Add(QStringLiteral("Open"), QStringLiteral("Åpne"));  // not default there
    theirs.Add(QStringLiteral("Print"), QStringLiteral("Skriv"))->SetEnabled(false);
    theirs.Add(QStringLiteral("Export"), QStringLiteral("Eksporter"))->SetVisible(false);
    theirs.Add(QStringLiteral("Only"), QStringLiteral("Bare der"));
    // An operation stays only if its name is in both lists, and a state stays set only if it is
    // set in both. Open loses its default, Print is disabled and Export is hidden; Rename drops
    // out, and Only is not brought in from the other list.
    mine.IntersectWith(theirs);
    ASSERT_EQ(mine.Count(), 3);
    EXPECT_EQ(mine.Items(0), open);
    EXPECT_FALSE(open->Default());
    EXPECT_TRUE(open->Enabled());
    EXPECT_FALSE(print->Enabled());
    EXPECT_FALSE(hidden->Visible());
    EXPECT_EQ(mine.IndexOf(QStringLiteral("Rename")), -1);
    EXPECT_EQ(mine.IndexOf(QStringLiteral("Only")), -1);
    // A disabled operation still counts as visible: Open and Print make 2, while Export is hidden.
    EXPECT_EQ(QivVisibleOperationCount(mine), 2);
}

TEST_F(ExplorerTree, SelectIsPutFirstOnlyWhereTheSelectionCanBeOpened)
{
    TQivDirectoryOperations openable;
    openable.Add(QStringLiteral("QivDirectoryOperationOpen"), QStringLiteral("Åpne"), true);
    openable.Add(QStringLiteral("Slett"), QStringLiteral("Slett"));
    QivAddSelectOperation(&openable);
    // The two operations get two more in front: Select itself and a separator, recognised by the
    // caption "-" and an empty name.
    ASSERT_EQ(openable.Count(), 4);
    EXPECT_EQ(openable.Items(0)->Name(), QivDirectoryOperationSelect);
    EXPECT_EQ(openable.Items(0)->Caption(), QStringLiteral("Velg"));
    EXPECT_TRUE(openable.Items(0)->Default());
    EXPECT_EQ(openable.Items(1)->Caption(), QStringLiteral("-"));
    EXPECT_TRUE(openable.Items(1)->Name().isEmpty());
    EXPECT_FALSE(openable.Items(1)->Default());
    // Select is now what a lookup of the default operation finds, ahead of Open.
    EXPECT_EQ(openable.IndexOfDefault(), 0);

    // Without an Open operation the list is left untouched, and Explore remains the default.
    TQivDirectoryOperations directory;
    directory.Add(QivDirectoryOperationExplore, QStringLiteral("Utforsk"), true);
    QivAddSelectOperation(&directory);
    ASSERT_EQ(directory.Count(), 1);
    EXPECT_TRUE(directory.Items(0)->Default());
}

// ---------------------------------------------------------------------------------------------
// Controllers and change propagation

class ExplorerControllers : public ExplorerTree {
protected:
    // Builds the loaded chain root, A, B, C and hands it to the controller. The casts rely on
    // MakeLoadedTree creating its directories as TTestDirectory.
    void SetUp() override
    {
        ExplorerTree::SetUp();
        root = MakeLoadedTree();
        controller.SetRoot(root);
        a = static_cast<TTestDirectory*>(root->Directory(0));
        b = static_cast<TTestDirectory*>(a->Directory(0));
    }
    // Takes the tree from the controller while the fixture is still whole. Viewers local to a test
    // are already destroyed by then, so they do not hear of it.
    void TearDown() override { controller.SetRoot(nullptr); }

    TQivDirectoryController controller;
    TTestDirectory* root = nullptr;
    // These point into the tree and do not own anything. A test that deletes one of them, or
    // replaces the root, must not use the old pointer afterwards.
    TTestDirectory* a = nullptr;
    TTestDirectory* b = nullptr;
};

TEST_F(ExplorerControllers, EveryViewerOfADirectoryHearsEveryChangeOnce)
{
    TFakeViewer one(QStringLiteral("one")), two(QStringLiteral("two"));
    one.SetDirectoryController(&controller);
    two.SetDirectoryController(&controller);
    one.SetDirectory(a);
    two.SetDirectory(a);
    // Both show A through one content controller.
    EXPECT_EQ(one.GetContentController(), two.GetContentController());
    // Registering and choosing a directory cause calls of their own, which would disturb the exact
    // lists compared below.
    one.Calls.clear();
    two.Calls.clear();

    TQivDirectoryContentObject* list = a->Content(0);
    list->SetCaption(QStringLiteral("Omdøpt"));
    list->SetImageIndex(3);
    auto* added = a->AddContent(QStringLiteral("Ny liste"));
    delete added;
    for (TFakeViewer* v : {&one, &two}) {
        // The caption and the image index give one update each. Both are logged as "Omdøpt", since
        // the new caption is in place before the viewers are told.
        EXPECT_EQ(v->CallsOf(QStringLiteral("update")), QStringList({QStringLiteral("Omdøpt"), QStringLiteral("Omdøpt")}))
            << v->Name.toStdString();
        EXPECT_EQ(v->CallsOf(QStringLiteral("add")), QStringList{QStringLiteral("Ny liste")});
        EXPECT_EQ(v->CallsOf(QStringLiteral("remove")), QStringList{QStringLiteral("Ny liste")});
    }
    // A directory's change also reaches the navigators of every viewer of the tree.
    one.Calls.clear();
    // B lies below the directory shown, so this is heard through the directory controller that the
    // viewer is registered with.
    b->SetCaption(QStringLiteral("B2"));
    EXPECT_TRUE(one.Calls.contains(QStringLiteral("navigators B2 0")));
}

TEST_F(ExplorerControllers, AChangeReportedWhileViewersAreToldIsDropped)
{
    TFakeViewer one, two;
    one.SetDirectoryController(&controller);
    two.SetDirectoryController(&controller);
    one.SetDirectory(a);
    two.SetDirectory(a);
    TQivDirectoryContentObject* first = a->Content(0);
    TQivDirectoryContentObject* second = a->Content(1);
    one.Calls.clear();
    two.Calls.clear();
    // The first viewer changes another node while the controller is still telling viewers of the
    // removal. Passing that on would start a second round inside the first.
    one.OnRemove = [&](TQivDirectoryContentObject*) { second->SetCaption(QStringLiteral("under refresh")); };
    a->RemoveObject(first, true);
    // Only the report is dropped, not the change: the second viewer gets no update, yet the node
    // has its new caption.
    EXPECT_TRUE(two.CallsOf(QStringLiteral("update")).isEmpty());
    EXPECT_EQ(second->Caption(), QStringLiteral("under refresh"));
}

TEST_F(ExplorerControllers, RegisteringTwiceReloadsOnceAndANewRootReachesEveryViewer)
{
    TFakeViewer viewer;
    auto controllerOfA = a->GetContentController();
    // This viewer is registered with the content controller directly. The second registration is
    // recognised as a duplicate and causes no further reload.
    controllerOfA->RegisterContentViewer(&viewer);
    controllerOfA->RegisterContentViewer(&viewer);
    EXPECT_EQ(viewer.Reloads, 1);
    controllerOfA->UnRegisterContentViewer(&viewer);

    // A QObject that does not implement the viewer interface is turned away with an exception.
    QObject plain;
    EXPECT_EQ(MessageOf([&] { controller.RegisterContentViewer(&plain); }), QivWrongViewerInterfaceText);

    TFakeViewer one, two;
    one.SetDirectoryController(&controller);
    two.SetDirectoryController(&controller);
    // No directory was chosen: a viewer that is given a controller starts at its root.
    EXPECT_EQ(one.GetDirectory(), root);
    auto* other = new TTestDirectory(QStringLiteral("Ny rot"));
    controller.SetRoot(other);
    // The fixture's pointer has to follow, since it would otherwise refer to the former root.
    root = other;
    EXPECT_EQ(one.GetDirectory(), other);
    EXPECT_EQ(two.GetDirectory(), other);
}

TEST_F(ExplorerControllers, DeleteAsksTheNodeTellsTheViewersAndThenFrees)
{
    TFakeViewer viewer;
    viewer.SetDirectoryController(&controller);
    viewer.SetDirectory(a);
    // The last argument makes this node refuse to be deleted. The controller asks before it tells
    // anyone, so the viewers hear nothing and the count stays at 2 + 1 = 3.
    auto* refusing = a->AddContent(QStringLiteral("Låst"), false);
    viewer.Calls.clear();
    controller.DeleteObject(refusing);
    EXPECT_TRUE(viewer.Calls.isEmpty());
    EXPECT_EQ(a->LoadedContentCount(), 3);

    // The viewers hear of the removal while the node still lives; then it is freed.
    TQivDirectoryContentObject* doomed = a->Content(0);
    QivRef<IQivDirectoryContentObject> handle = doomed->InterfacedContentObject();
    bool aliveWhenTold = false;
    // The handle is asked during the callback, since afterwards the node is gone. The results are
    // joined with "or" in case the viewer is told more than once.
    viewer.OnRemove = [&](TQivDirectoryContentObject*) { aliveWhenTold = aliveWhenTold || handle->IsAlive(); };
    controller.DeleteObject(doomed);
    EXPECT_TRUE(aliveWhenTold);
    EXPECT_FALSE(handle->IsAlive());
    EXPECT_FALSE(viewer.CallsOf(QStringLiteral("remove")).isEmpty());
    EXPECT_EQ(a->LoadedContentCount(), 2);

    // The root is never deleted.
    controller.DeleteObject(root);
    EXPECT_EQ(controller.Root(), root);
}

TEST_F(ExplorerControllers, ViewersOfADeletedDirectoryMoveToItsParent)
{
    TFakeViewer onB, onC, onRoot;
    for (TFakeViewer* v : {&onB, &onC, &onRoot})
        v->SetDirectoryController(&controller);
    // One viewer shows the doomed directory and one shows a directory below it. Both have to
    // leave, and both end at the doomed directory's parent, the nearest one that remains. The
    // viewer at the root is not moved.
    onB.SetDirectory(b);
    onC.SetDirectory(b->Directory(0));
    controller.DeleteObject(b);
    EXPECT_EQ(onB.GetDirectory(), a);
    EXPECT_EQ(onC.GetDirectory(), a);
    EXPECT_EQ(onRoot.GetDirectory(), root);
    EXPECT_EQ(a->LoadedDirectoryCount(), 0);
}

TEST_F(ExplorerControllers, ADirectoryFreedDirectlyStillMovesItsViewersFirst)
{
    // Freed without the controller (as a subclass may do): the viewer of a directory below it
    // must not be left showing a freed directory.
    TFakeViewer viewer;
    viewer.SetDirectoryController(&controller);
    viewer.SetDirectory(b->Directory(0));
    // The directory itself has to move the viewers on before its children go, because no
    // controller call has prepared for this.
    delete b;
    EXPECT_EQ(viewer.GetDirectory(), a);

    // A parent that was never loaded reloads when its viewer comes to it, and frees what it
    // held: the directory being freed is not freed twice.
    auto* unloaded = new TTestDirectory(QStringLiteral("Ulastet"), {QStringLiteral("Fra lasting")});
    // Setting the parent places the directory in the tree without loading it, so "Ulastet" holds
    // "Dømt" and still counts as unloaded.
    unloaded->SetParent(root);
    auto* doomed = new TTestDirectory(QStringLiteral("Dømt"));
    doomed->SetParent(unloaded);
    // Makes the viewer load the directory it arrives at, which sets off the chain tested here:
    // deleting "Dømt" moves the viewer to "Ulastet", which then loads and clears out what it held,
    // while "Dømt" is still being destroyed.
    viewer.LoadOnReload = true;
    viewer.SetDirectory(doomed);
    delete doomed;
    EXPECT_EQ(viewer.GetDirectory(), unloaded);
    // Only the loaded directory is left: the half-destroyed one was let go of and not put back.
    ASSERT_EQ(unloaded->LoadedDirectoryCount(), 1);
    EXPECT_EQ(unloaded->Directory(0)->Caption(), QStringLiteral("Fra lasting"));
}

TEST_F(ExplorerControllers, TheFacadeOutlivesTheControllerAndSaysSo)
{
    auto own = std::make_unique<TQivDirectoryController>();
    // The facade is held by reference and can live longer than the controller it stands for.
    QivRef<IQivDirectoryController> facade = own->InterfacedDirectoryController();
    EXPECT_EQ(facade->GetDirectoryController(), own.get());
    own.reset();
    EXPECT_EQ(MessageOf([&] { facade->GetDirectoryController(); }), QivObjectGoneText);
    // The cast leads to the implementing class, where IsAlive can be asked without an exception.
    EXPECT_FALSE(std::static_pointer_cast<TQivInterfacedDirectoryController>(facade)->IsAlive());
}

TEST_F(ExplorerControllers, RootsAndChildrenAreKeptApart)
{
    TTestDirectory loose(QStringLiteral("løs"));
    auto* child = loose.AddDirectory(QStringLiteral("barn"));
    // Only part of the message is looked for. If nothing were thrown the text would be empty,
    // indexOf would give -1 and the check would fail.
    EXPECT_NE(MessageOf([&] { controller.SetRoot(child); }).indexOf(QStringLiteral("A root node cannot have any parents")), -1);
    EXPECT_NE(MessageOf([&] { child->SetDirectoryController(&controller); })
                  .indexOf(QStringLiteral("Can not assign directory-controller to child node")),
              -1);
    // Registering an empty class takes away what a content controller is made from, so asking for
    // one has to raise.
    child->RegisterControllerClass({});
    EXPECT_NE(MessageOf([&] { child->GetContentController(); }).indexOf(QStringLiteral("No controller class assignd")), -1);
}

// ---------------------------------------------------------------------------------------------
// The item model

TEST_F(ExplorerTree, TheModelLoadsLazilyAndReportsALoadAsOneInsertion)
{
    TModelFailures failures;
    auto* root = new TTestDirectory(QStringLiteral("Rot"), {QStringLiteral("Datakilder"), QStringLiteral("Utvalg")});
    TQivDirectoryController controller;
    controller.SetRoot(root);
    TQivDirectoryTreeModel* model = controller.Model();

    const QModelIndex rootIndex = model->index(0, 0);
    // Asking for the row count must not load. The model says 0 rows but also that there is more to
    // fetch and that there are children, so a view can offer to expand the node.
    EXPECT_EQ(model->rowCount(rootIndex), 0);
    EXPECT_TRUE(model->canFetchMore(rootIndex));
    EXPECT_TRUE(model->hasChildren(rootIndex));
    EXPECT_EQ(root->DirLoads, 0);

    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    model->fetchMore(rootIndex);
    EXPECT_EQ(root->DirLoads, 1);
    EXPECT_EQ(model->rowCount(rootIndex), 2);
    // Both directories arrive in one insertion, and the empty content adds no signal.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_FALSE(model->canFetchMore(rootIndex));

    // A big directory: one insertion for all of it, nothing loaded below it.
    auto* big = static_cast<TTestDirectory*>(root->Directory(1));
    // The names can still be changed because this directory has not been loaded; they are read
    // when it is.
    big->SubDirs << QStringLiteral("Under");
    for (int i = 0; i < 500; ++i)
        big->ContentNames << QStringLiteral("Liste %1").arg(i);
    const QModelIndex bigIndex = model->index(1, 0, rootIndex);
    inserted.clear();
    model->fetchMore(bigIndex);
    EXPECT_EQ(model->rowCount(bigIndex), 501);
    // One insertion for the sub-directory and one for the 500 lists, not 501 single ones.
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(static_cast<TTestDirectory*>(big->Directory(0))->DirLoads, 0);
    // Directories come before content, so list number i stands in row i + 1 here: "Liste 7" is in
    // row 8.
    EXPECT_EQ(model->data(model->index(8, 0, bigIndex)).toString(), QStringLiteral("Liste 7"));
    EXPECT_EQ(model->parent(model->index(8, 0, bigIndex)), bigIndex);

    // Changes of shown nodes arrive as they happen, checked by the model tester.
    {
        // The tester walks through the model and may fetch as it goes, so it is attached only
        // after the checks of lazy loading are done.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
        big->Content(3)->SetCaption(QStringLiteral("Omdøpt"));
        EXPECT_EQ(model->data(model->index(4, 0, bigIndex)).toString(), QStringLiteral("Omdøpt"));
        // The new directory goes after "Under" and before the content, into row 1, and pushes the
        // lists one row down.
        big->AddDirectory(QStringLiteral("Underkatalog"));
        EXPECT_EQ(model->data(model->index(1, 0, bigIndex)).toString(), QStringLiteral("Underkatalog"));
        EXPECT_EQ(model->rowCount(bigIndex), 502);
        controller.DeleteObject(big->Content(10));
        EXPECT_EQ(model->rowCount(bigIndex), 501);
    }
    // A directory moved elsewhere is shown there afresh, with what it holds.
    auto* other = static_cast<TTestDirectory*>(root->Directory(0));
    big->SetParent(other);
    EXPECT_EQ(model->rowCount(rootIndex), 1);
    // The index is looked up anew, because the one taken before the move describes the old place.
    // "Datakilder" is now the only row below the root.
    const QModelIndex movedIndex = model->index(0, 0, model->index(0, 0, rootIndex));
    EXPECT_EQ(model->data(movedIndex).toString(), QStringLiteral("Utvalg"));
    // After the move the model treats the directory as not yet fetched, although its nodes are
    // still there.
    EXPECT_EQ(model->rowCount(movedIndex), 0);
    ASSERT_TRUE(model->canFetchMore(movedIndex));
    model->fetchMore(movedIndex);
    // Two directories and the 499 lists left after the deletion make 501.
    EXPECT_EQ(model->rowCount(movedIndex), 501);
    controller.DeleteObject(big);
    EXPECT_EQ(model->rowCount(model->index(0, 0, rootIndex)), 0);
    EXPECT_TRUE(failures.List().isEmpty()) << failures.List().join('\n').toStdString();
}

TEST_F(ExplorerTree, TheDirectoryProxyLoadsOnlyDirectories)
{
    TModelFailures failures;
    auto* root = new TTestDirectory(QStringLiteral("Rot"), {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("l1")});
    TQivDirectoryController controller;
    controller.SetRoot(root);
    TQivDirectoryTreeProxy proxy;
    // The proxy is declared after the controller that owns the model, so it is destroyed first.
    proxy.setSourceModel(controller.Model());
    const QModelIndex rootIndex = proxy.index(0, 0);
    EXPECT_TRUE(proxy.hasChildren(rootIndex));
    proxy.fetchMore(rootIndex);
    EXPECT_EQ(proxy.rowCount(rootIndex), 2);
    // Fetching through the proxy asks for directories only, so the content of the root stays
    // unloaded.
    EXPECT_EQ(root->ContentLoads, 0);
    // A directory without sub-directories shows no children once it has been asked.
    const QModelIndex a = proxy.index(0, 0, rootIndex);
    // Before it has been asked, a directory is taken to have children; the fetch then shows that
    // there are none.
    EXPECT_TRUE(proxy.hasChildren(a));
    proxy.fetchMore(a);
    EXPECT_FALSE(proxy.hasChildren(a));
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Content shown in the model does not show here.
    controller.Model()->fetchMore(controller.Model()->index(0, 0));
    EXPECT_EQ(proxy.rowCount(rootIndex), 2);
    root->AddDirectory(QStringLiteral("C"));
    EXPECT_EQ(proxy.rowCount(rootIndex), 3);
    EXPECT_EQ(proxy.data(proxy.index(2, 0, rootIndex)).toString(), QStringLiteral("C"));
    // Deleted without the controller: the removal still has to pass through the model to the
    // proxy, which goes from 3 rows to 2.
    delete root->Directory(0);
    EXPECT_EQ(proxy.rowCount(rootIndex), 2);
    EXPECT_TRUE(failures.List().isEmpty()) << failures.List().join('\n').toStdString();
}

TEST_F(ExplorerTree, TheListModelLetsGoOfNodesBeforeTheyAreFreed)
{
    TModelFailures failures;
    TQivDirectoryController controller;
    auto* root = MakeLoadedTree();
    controller.SetRoot(root);
    auto* a = static_cast<TTestDirectory*>(root->Directory(0));
    TQivDirectoryContentListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
    list.Rebuild(a, {});
    // The list shows directories and content together: B and the two content objects of A.
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.data(list.index(0, 0)).toString(), QStringLiteral("B"));
    // A node added later goes to the end.
    a->AddDirectory(QStringLiteral("Ny katalog"));
    // Here a new directory lands after the content, unlike in the tree model, where directories
    // stay in front.
    EXPECT_EQ(list.data(list.index(3, 0)).toString(), QStringLiteral("Ny katalog"));
    // A removed node's row goes before the node does.
    QList<TQivDirectoryContentObject*> told;
    // The signal is the last chance for a receiver to drop its pointers, as the nodes are freed
    // soon after.
    QObject::connect(&list, &TQivDirectoryContentListModel::NodesAboutToBeRemoved, &list,
                     [&](const QList<TQivDirectoryContentObject*>& nodes) { told << nodes; });
    TQivDirectoryContentObject* doomed = a->Content(0);
    controller.DeleteObject(doomed);
    // By now the node is freed, so the pointer is only compared as an address and must not be
    // followed.
    EXPECT_EQ(told, QList<TQivDirectoryContentObject*>{doomed});
    EXPECT_EQ(list.rowCount(), 3);
    // When the shown directory goes, everything listed goes.
    controller.DeleteObject(a);
    EXPECT_EQ(list.rowCount(), 0);
    // The model also forgets the directory itself, so that it is not left pointing at a freed one.
    EXPECT_EQ(list.Directory(), nullptr);
    EXPECT_TRUE(failures.List().isEmpty()) << failures.List().join('\n').toStdString();
}

// ---------------------------------------------------------------------------------------------
// Drops

TEST(ExplorerDrops, TheButtonAndTheDefaultDecide)
{
    TQivDirectoryOperations withDefault, withoutDefault, empty;
    withDefault.Add(QStringLiteral("Copy"), QStringLiteral("Kopier"), true);
    withDefault.Add(QStringLiteral("Move"), QStringLiteral("Flytt"));
    withoutDefault.Add(QStringLiteral("Move"), QStringLiteral("Flytt"));
    // The left button alone runs the default, if there is one. A right button always brings the
    // menu, also together with the left. Without a default, or with nothing offered, the left
    // button brings the menu too. With neither of the two the answer is NoButton.
    struct Case {
        Qt::MouseButtons buttons;
        const TQivDirectoryOperations* offer;
        TQivDropDecision expected;
    } const cases[] = {
        {Qt::LeftButton, &withDefault, TQivDropDecision::RunDefault},
        {Qt::RightButton, &withDefault, TQivDropDecision::ShowMenu},
        {Qt::LeftButton | Qt::RightButton, &withDefault, TQivDropDecision::ShowMenu},
        {Qt::LeftButton, &withoutDefault, TQivDropDecision::ShowMenu},
        {Qt::LeftButton, &empty, TQivDropDecision::ShowMenu},
        {Qt::MiddleButton, &withDefault, TQivDropDecision::NoButton},
        {Qt::NoButton, &withDefault, TQivDropDecision::NoButton},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QivDecideDrop(c.buttons, *c.offer), c.expected) << int(c.buttons);
    EXPECT_EQ(QivVisibleOperationCount(empty), 0);

    // The buttons of a drag of nodes are the ones that started it; any other drag counts as left.
    TQivDirectoryObjectDragObject drag(nullptr, {Qt::ShiftModifier, Qt::RightButton});
    // Only the button is returned; the Shift key given along with it does not affect the result.
    EXPECT_EQ(QivDragButtons(&drag), Qt::MouseButtons(Qt::RightButton));
    QObject foreign;
    EXPECT_EQ(QivDragButtons(&foreign), Qt::MouseButtons(Qt::LeftButton));
}

TEST(ExplorerDialogs, TheSavedObjectIsTheSelectedNodeWhoseTrimmedCaptionIsTheName)
{
    // Blanks, tabs and line breaks go at both ends, while the space inside the text stays.
    EXPECT_EQ(QivTrimText(QStringLiteral(" \t Foto 1\n ")), QStringLiteral("Foto 1"));
    TQivDirectoryController controller;
    auto* root = MakeLoadedTree();
    controller.SetRoot(root);
    TQivDirectorySaveDialog dialog;
    dialog.SetDirectoryController(&controller);
    TQivDirectoryContentObject* list = root->Content(0);  // "Liste rot"
    ASSERT_TRUE(dialog.SelectObject(list));
    // The name is shown with its trailing space. Setting the same text again still finds the node,
    // so that space does not stand in the way of a match.
    EXPECT_EQ(dialog.ObjectName(), QStringLiteral("Liste rot "));
    EXPECT_EQ(dialog.SelectedObject(), list);
    dialog.SetObjectName(QStringLiteral("Liste rot "));
    EXPECT_EQ(dialog.SelectedObject(), list);
    // Letter case does count here, unlike in the sort order: "liste rot" matches no node, and the
    // result is nullptr just as for a new name.
    dialog.SetObjectName(QStringLiteral("liste rot"));
    EXPECT_EQ(dialog.SelectedObject(), nullptr);
    dialog.SetObjectName(QStringLiteral("Ny liste"));
    EXPECT_EQ(dialog.SelectedObject(), nullptr);
}
