// The explorer's widgets driven as a user drives them (offscreen): the edit actions, the
// navigators, renaming in place, the list viewer's styles, sorting and menus, deleting, drops,
// the explorer window and the open and save dialogs.
#include "ExplorerTestSupport.h"
#include "support/ClosingDialogs.h"
#include "support/FakeInteraction.h"
#include "support/TimeLimits.h"

#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/widgets/QIV_ExplorerForm.h"
#include "basis/widgets/Qiv_Actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace ExplorerTest;

namespace {

// Runs the action and returns the text of the Exception it throws, or an empty string when it
// returns normally. Comparing the result with a non-empty text therefore also proves that the
// action threw. Other exception types are not caught and end the test.
QString MessageOf(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// Acts on the next popup menu or modal window as soon as it shows.
class TWindowDriver {
public:
    // Waits for a QMenu to become the active popup and hands it to AAction. The action runs from a
    // timer, so it reaches a menu whose opening call is still waiting in its own event loop. Arm
    // it before the step that opens the menu, and let the action close the menu so that the
    // waiting call can return.
    void WhenPopup(std::function<void(QMenu*)> AAction)
    {
        Start([AAction](QWidget*) {
            // A popup of another class gives a null cast here, so polling goes on until a real
            // menu is up.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu)
                AAction(menu);
            return menu != nullptr;
        });
    }
    // Same polling for a modal window. Arm it before the call that opens the window, because that
    // call does not return until the action has closed it.
    void WhenModal(std::function<void(QWidget*)> AAction)
    {
        Start([AAction](QWidget*) {
            QWidget* modal = QApplication::activeModalWidget();
            // A window can already count as modal before it is on screen, and clicks or keys sent
            // that early would not act as a user's do, so visibility is required too.
            const bool shown = modal && modal->isVisible();
            if (shown)
                AAction(modal);
            return shown;
        });
    }
    // True only once the action has run and returned. It stays false when nothing matched within
    // the time limit, and it goes back to false each time the driver is armed again.
    bool Seen() const { return fSeen; }

private:
    // Arms the driver: ATry is called every 10 ms until it returns true or more than 5 seconds
    // have passed. The widget argument is always null, since both callers look up their window
    // themselves.
    void Start(std::function<bool(QWidget*)> ATry)
    {
        fSeen = false;
        fStarted.start();
        // The driver is reused within a test. Without dropping the earlier connection, the
        // previous action would run again next to the new one.
        QObject::disconnect(&fTimer, nullptr, nullptr, nullptr);
        QObject::connect(&fTimer, &QTimer::timeout, [this, ATry] {
            if (ATry(nullptr)) {
                fTimer.stop();
                fSeen = true;
            } else if (fStarted.elapsed() > 5000) {
                // Giving up leaves fSeen false, so the test fails on Seen(), and the timer can no
                // longer act on some later window.
                fTimer.stop();
            }
        });
        fTimer.start(10);
    }
    QTimer fTimer;
    QElapsedTimer fStarted;
    bool fSeen = false;
};

// The texts of the top level only, in menu order, with a dash for a separator. A submenu counts as
// one entry under its own title.
QStringList ItemTexts(QMenu* AMenu)
{
    QStringList texts;
    for (QAction* a : AMenu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// Finds the first entry of this menu whose text matches exactly, or null. Submenus are not
// searched: take the submenu's entry first and call this again on its menu().
QAction* ItemNamed(QMenu* AMenu, const QString& AText)
{
    for (QAction* a : AMenu->actions())
        if (a->text() == AText)
            return a;
    return nullptr;
}

// Reads the captions from the model and not from a view, so the result shows filtering and sorting
// in row order whichever view style is active.
QStringList Rows(TQivDirectoryContentListViewer* AViewer)
{
    QStringList rows;
    for (int r = 0; r < AViewer->ListModel()->rowCount(); ++r)
        rows << AViewer->ListModel()->NodeAt(r)->Caption();
    return rows;
}

// An explorer over a tree built at once: Rot / A / B / C with lists in each.
class ExplorerWindow : public ::testing::Test {
protected:
    // Builds the tree and gives it to the controller before the explorer is connected, so the
    // explorer meets a complete tree from the start. The static casts hold only as long as every
    // directory on the first-child path from MakeLoadedTree is a TTestDirectory.
    void SetUp() override
    {
        Log().clear();
        root = MakeLoadedTree();
        controller.SetRoot(root);
        a = static_cast<TTestDirectory*>(root->Directory(0));
        b = static_cast<TTestDirectory*>(a->Directory(0));
        c = static_cast<TTestDirectory*>(b->Directory(0));
        explorer = std::make_unique<TQivDirectoryExplorer>();
        explorer->SetDirectoryController(&controller);
        viewer = explorer->ContentViewer();
    }
    // Windows go first and the tree is detached last, so no explorer is left looking at nodes when
    // the controller lets go of the root. Explorers opened by a test are not owned by the fixture
    // and have to be found among the top-level widgets.
    void TearDown() override
    {
        explorer.reset();
        // Deleting one window may take others in the list with it. The guarded pointers turn null
        // in that case, where plain ones would be deleted twice.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget>& w : windows)
            if (w && qobject_cast<TQivDirectoryExplorer*>(w.data()))
                delete w.data();
        controller.SetRoot(nullptr);
    }
    // Selects the listed node with this caption.
    TQivDirectoryContentObject* Select(const QString& ACaption)
    {
        // Looks the caption up in the model, so a node hidden by the filter cannot be selected.
        // With equal captions the first row wins.
        for (int r = 0; r < viewer->ListModel()->rowCount(); ++r)
            if (viewer->ListModel()->NodeAt(r)->Caption() == ACaption) {
                // Selecting adds to what is selected already: the tests call this several times in
                // a row to build a selection of two or three nodes. Call ClearSelection first to
                // start afresh.
                EXPECT_TRUE(viewer->SelectObject(viewer->ListModel()->NodeAt(r)));
                return viewer->ListModel()->NodeAt(r);
            }
        ADD_FAILURE() << "not listed: " << ACaption.toStdString();
        return nullptr;
    }

    // Declared before the explorer so that it is destroyed after it, since the explorer holds a
    // pointer to it. The directory pointers below only point into the tree and own nothing.
    TQivDirectoryController controller;
    TTestDirectory* root = nullptr;
    TTestDirectory* a = nullptr;
    TTestDirectory* b = nullptr;
    TTestDirectory* c = nullptr;
    std::unique_ptr<TQivDirectoryExplorer> explorer;
    TQivDirectoryContentListViewer* viewer = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Edit actions

TEST(ExplorerActions, CopyAndPasteReachALineEditAndARegisteredHandler)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* list = new QListView(&window);
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("Fotografi 1")));
    list->setModel(&model);
    layout->addWidget(edit);
    layout->addWidget(list);
    // The actions are added to the window itself, so their shortcuts work wherever the focus is
    // inside it. Which widget they act on is then decided by the focus, and that is what this test
    // switches between.
    auto* copy = new TQivActionCopy(&window);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    auto* paste = new TQivActionPaste(&window);
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    window.addAction(copy);
    window.addAction(paste);
    QStringList handled;
    TQivActionHandler handler(&window);
    handler.SetComponent(list);
    // The handler claims every action for the list, enables it, and only records which one ran.
    // Nothing in it touches the clipboard, so a change there would have to come from somewhere
    // else.
    handler.OnHandlesAction = [](QAction*, QObject*, bool& handles) { handles = true; };
    handler.OnUpdate = [](QAction* action, QObject*) { action->setEnabled(true); };
    handler.OnExecute = [&](QAction* action, QObject*) { handled << (action == copy ? QStringLiteral("copy") : QStringLiteral("paste")); };
    window.show();
    window.activateWindow();
    // Focus and shortcuts depend on an active window. Without this wait the key presses below
    // could go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    edit->setText(QStringLiteral("Gjenstand 42"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Gjenstand 42"));
    // Emptying the field between the two keys makes the round trip count: the text can only come
    // back from the clipboard.
    edit->clear();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("Gjenstand 42"));

    // The list's keys go to its handler, not to the list's own copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("uendret"));
    list->setFocus();
    list->setCurrentIndex(model.index(0, 0));
    // Waiting for the focus alone is not enough. A disabled action ignores its shortcut, so the
    // test also waits until the handler's OnUpdate has enabled copy for the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus() && copy->isEnabled(); }));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    // Both keys arrive once each and in the order pressed. The clipboard still holds the marker
    // text set before the focus moved, which shows that no standard copy ran beside the handler.
    EXPECT_EQ(handled, QStringList({QStringLiteral("copy"), QStringLiteral("paste")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("uendret"));
}

TEST(ExplorerActions, HandlersStandardEditActionsAndTheirSecondInstance)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));

    // A focused edit without a selection: copy stays enabled through the second instance.
    TQivActionCopy copy;
    ASSERT_TRUE(copy.HandlesTarget(edit));
    copy.UpdateTarget(edit);
    EXPECT_TRUE(copy.isEnabled());
    // The wrapped instance has its own enabled state and is disabled here because nothing is
    // selected, while the outer action stays enabled. The two must not be assumed to agree.
    EXPECT_FALSE(copy.WrappedAction()->isEnabled());

    // A handler answers alone; one without OnExecute refuses and disables.
    auto handler = std::make_unique<TQivActionHandler>();
    handler->SetComponent(edit);
    // This handler claims the action but has no OnExecute yet. That is enough to be found as the
    // edit's handler, but not enough for the action to accept the edit.
    handler->OnHandlesAction = [](QAction*, QObject*, bool& handles) { handles = true; };
    handler->OnUpdate = [](QAction* action, QObject*) { action->setEnabled(true); };
    EXPECT_EQ(QivFindActionHandler(edit), handler.get());
    EXPECT_FALSE(copy.HandlesTarget(edit));
    // Enabled beforehand so that the false expected below must come from UpdateTarget, which here
    // overrides the handler's OnUpdate that sets the action enabled.
    copy.setEnabled(true);
    // An update runs the update code and nothing else: work queued before it waits for the
    // event loop.
    bool queuedRan = false;
    // A queued call runs only when an event loop turns. If UpdateTarget processed events on the
    // way, the flag would already be true right after it; the later wait shows that the call was
    // really pending.
    QMetaObject::invokeMethod(&window, [&] { queuedRan = true; }, Qt::QueuedConnection);
    copy.UpdateTarget(edit);
    EXPECT_FALSE(copy.isEnabled());
    EXPECT_FALSE(queuedRan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedRan; }));
    int executed = 0;
    handler->OnExecute = [&](QAction*, QObject*) { ++executed; };
    EXPECT_TRUE(copy.HandlesTarget(edit));

    // With Control set to another edit the handler's edit is refused, but reached directly.
    copy.SetControl(other);
    EXPECT_FALSE(copy.HandlesTarget(edit));
    // HandlesTarget refuses the edit because Control names the other field, but ExecuteTarget does
    // not ask again: it goes straight to the handler of the edit it is given, so the count becomes
    // 1.
    copy.ExecuteTarget(edit);
    EXPECT_EQ(executed, 1);
    copy.SetControl(nullptr);

    // Once the handler goes, the standard behaviour is back.
    handler.reset();
    // Destroying the handler also removes its registration, so a lookup finds nothing, and no
    // deregistration call is needed first.
    EXPECT_EQ(QivFindActionHandler(edit), nullptr);
    edit->setText(QStringLiteral("Negativ"));
    edit->selectAll();
    ASSERT_TRUE(copy.HandlesTarget(edit));
    copy.ExecuteTarget(edit);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Negativ"));

    // A plain action has nothing to fall back on.
    TQivAction plain;
    EXPECT_FALSE(plain.HandlesTarget(edit));
    // Starts enabled so that the update has to switch it off, as no handler and no standard
    // behaviour apply to it.
    plain.setEnabled(true);
    plain.UpdateTarget(edit);
    EXPECT_FALSE(plain.isEnabled());

    // Redo accepts a line edit and shows as enabled, yet running it throws the not-implemented
    // message. Given a widget that is not an edit, it fails earlier, on the type cast, with a
    // different message.
    TQivActionRedo redo;
    EXPECT_TRUE(redo.HandlesTarget(edit));
    redo.UpdateTarget(edit);
    EXPECT_TRUE(redo.isEnabled());
    EXPECT_EQ(MessageOf([&] { redo.ExecuteTarget(edit); }), QivRedoNotImplementedText);
    EXPECT_EQ(MessageOf([&] { redo.ExecuteTarget(&window); }), QStringLiteral("Invalid class typecast"));
}

// A dialog closed with the focus in one of its fields is destroyed at once by its caller, while
// the window system still has it active: the focus goes with the field while the dialog is being
// destroyed, and the actions hear of it only once the dialog has gone.
TEST(ExplorerActions, ADialogClosedWithTheFocusInAFieldGoesUntouched)
{
    // Each case pairs the field that gets the focus with the way of closing: the cases with button
    // set pass the Avbryt button to the helper, the others pass null.
    struct {
        int field;
        bool button;
    } const cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        // Every case needs a new dialog, because ownership moves into the helper, which destroys
        // it. The layout mixes fields inside a tab page with a text field and a button outside it,
        // so the focus is lost at different depths of the widget tree.
        auto dialog = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(dialog.get());
        layout->addWidget(new QLabel(QStringLiteral("Fotograf"), dialog.get()));
        auto* tabs = new QTabWidget(dialog.get());
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(new QLineEdit(QStringLiteral("Anders Beer Wilse"), page));
        pageLayout->addWidget(new QComboBox(page));
        tabs->addTab(page, QStringLiteral("Bilde"));
        layout->addWidget(tabs);
        layout->addWidget(new QPlainTextEdit(QStringLiteral("Kristiania, 1910"), dialog.get()));
        auto* cancel = new QPushButton(QStringLiteral("Avbryt"), dialog.get());
        QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
        layout->addWidget(cancel);
        // The raw cancel pointer is still good here because the button is a child of the dialog
        // and lives as long as it does. After this call neither may be used.
        EXPECT_FALSE(KolvaneTest::CloseWithFocusInAField(std::move(dialog), c.button ? cancel : nullptr, c.field).isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// Navigators

TEST_F(ExplorerWindow, UpButtonAndPathListMoveTheViewer)
{
    QComboBox* combo = explorer->ComboNavigator()->ComboBox();
    explorer->SetDirectory(c);
    // One entry per directory on the path, root first, indented by two spaces for each level
    // counted from one: Rot at level 1 has 2 spaces, A has 4, and C at level 4 has 8. The shown
    // directory is the last entry and the selected one.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("  Rot"));
    EXPECT_EQ(combo->itemText(3), QStringLiteral("        C"));
    EXPECT_EQ(combo->currentIndex(), 3);

    QTest::mouseClick(explorer->UpBtnNavigator()->Button(), Qt::LeftButton);
    // Going up drops C from the list, so the path is Rot, A, B and three entries are left.
    EXPECT_EQ(explorer->Directory(), b);
    EXPECT_EQ(combo->count(), 3);

    // Renaming a directory on the path renames its entry and keeps the selected one.
    a->SetCaption(QStringLiteral("Arkiv"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("    Arkiv"));
    EXPECT_EQ(combo->currentIndex(), 2);

    explorer->ComboNavigator()->PickEntry(0);
    EXPECT_EQ(explorer->Directory(), root);
    // The root has no parent, so pressing the button again leaves the viewer where it is and
    // raises nothing.
    QTest::mouseClick(explorer->UpBtnNavigator()->Button(), Qt::LeftButton);
    EXPECT_EQ(explorer->Directory(), root);

    // Down from the root: its first sub-directory; down where there is none: the message.
    explorer->ComboNavigator()->NavigateDown();
    EXPECT_EQ(explorer->Directory(), a);
    explorer->SetDirectory(c);
    // C is the end of the chain and has no directory in it, so the call throws instead of quietly
    // staying put.
    EXPECT_EQ(MessageOf([&] { explorer->ComboNavigator()->NavigateDown(); }), QivNoSubDirectoriesText);
}

TEST_F(ExplorerWindow, TheTreeShowsTheChosenDirectoryHalfASecondLater)
{
    QStringList operations;
    // Records the caption and the operation name of each operation run on a node, so the final
    // comparison shows both which node was explored and that it happened only once.
    explorer->OnObjectOperation = [&](QObject*, TQivDirectoryContentObject* node, TQivDirectoryOperation* op, bool&) {
        operations << node->Caption() + QLatin1Char(' ') + op->Name();
    };
    explorer->SetDirectory(c);
    explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
    QTreeView* tree = explorer->TreeNavigator()->TreeView();
    EXPECT_EQ(explorer->TreeNavigator()->Selected(), c);
    EXPECT_EQ(explorer->TreeNavigator()->ExploreDelay(), 500);
    // Following the viewer explores nothing.
    EXPECT_FALSE(explorer->TreeNavigator()->IsExplorePending());

    const QModelIndex indexOfA = explorer->TreeNavigator()->Proxy()->IndexOf(a);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(indexOfA).center());
    // Checked straight after the click, before the event loop turns again: the click has only
    // started the delay and the viewer still shows C.
    EXPECT_EQ(explorer->Directory(), c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return explorer->Directory() == a; }, 5000));
    // The delay is 500 ms; the limit of 450 leaves room for timer precision while still ruling out
    // an immediate change.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(operations, QStringList{QStringLiteral("A QivDirectoryOperationExplore")});
}

TEST_F(ExplorerWindow, RenameInPlaceGoesThroughTheController)
{
    explorer->SetDirectory(a);
    explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
    viewer->SetViewStyle(vsReport);
    QAbstractItemView* view = viewer->ActiveView();
    TQivDirectoryContentObject* list = Select(QStringLiteral("Liste A1"));
    // F2 edits the view's current item, so the current index is set explicitly and is not left to
    // follow from the selection.
    view->setCurrentIndex(viewer->ListModel()->index(viewer->ListModel()->RowOf(list), 0));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    // The item view creates its editor as a child widget when editing starts, so it has to be
    // looked up afresh after every F2. The assertion guards the calls that follow.
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Utstilling 2024"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The edit is committed through the event loop and not necessarily within the key press, so
    // the caption is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->Caption() == QStringLiteral("Utstilling 2024"); }));
    EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("Utstilling 2024"));

    // A node that keeps its name: the item shows the name the node has.
    auto* stubborn = static_cast<TTestContent*>(Select(QStringLiteral("Liste A2")));
    // This node refuses the new name, so there is no caption change to wait for below. The test
    // waits for the editor to disappear instead, and then checks that the typed text did not stay
    // in the item.
    stubborn->KeepCaptionOnRename = true;
    view->setCurrentIndex(viewer->ListModel()->index(viewer->ListModel()->RowOf(stubborn), 0));
    QTest::keyClick(view, Qt::Key_F2);
    editor = view->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Annet navn"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->findChild<QLineEdit*>() || !view->findChild<QLineEdit*>()->isVisible(); }));
    EXPECT_EQ(view->currentIndex().data().toString(), QStringLiteral("Liste A2"));

    // In the tree: the directory takes the name, then the controller renames it.
    QTreeView* tree = explorer->TreeNavigator()->TreeView();
    tree->setFocus();
    tree->setCurrentIndex(explorer->TreeNavigator()->Proxy()->IndexOf(a));
    // Cleared so that the rename entry checked below can only come from the tree. The entry
    // already carries the new name, which shows that the directory had taken it before the
    // controller was called.
    Log().clear();
    QTest::keyClick(tree, Qt::Key_F2);
    editor = tree->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Arkiv"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->Caption() == QStringLiteral("Arkiv"); }));
    EXPECT_TRUE(Log().contains(QStringLiteral("rename Arkiv")));
    EXPECT_EQ(explorer->ComboNavigator()->ComboBox()->itemText(1), QStringLiteral("    Arkiv"));
}

// ---------------------------------------------------------------------------------------------
// The list viewer

TEST_F(ExplorerWindow, FourStylesOneSelectionAndSortingByHeader)
{
    // Both nodes are added before the directory is shown, so they belong to the first load. The
    // lower-case caption is there to show how sorting treats case.
    auto* d = a->AddDirectory(QStringLiteral("Eldre"));
    Q_UNUSED(d);
    a->AddContent(QStringLiteral("bryllup"));
    explorer->SetDirectory(a);
    explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
    EXPECT_EQ(viewer->ViewStyle(), vsIcon);
    // Directories first, then the content in the directory's order.
    EXPECT_EQ(Rows(viewer), QStringList({QStringLiteral("B"), QStringLiteral("Eldre"), QStringLiteral("Liste A1"),
                                         QStringLiteral("Liste A2"), QStringLiteral("bryllup")}));
    Select(QStringLiteral("Liste A2"));
    // Three of the four styles share one list view and differ in its mode; only vsReport switches
    // to the separate details view. That is why the mode is checked just for the rows without
    // details.
    struct {
        TQivViewStyle style;
        bool details;
        QListView::ViewMode mode;
    } const styles[] = {{vsIcon, false, QListView::IconMode},
                        {vsSmallIcon, false, QListView::ListMode},
                        {vsList, false, QListView::ListMode},
                        {vsReport, true, QListView::ListMode}};
    for (const auto& s : styles) {
        viewer->SetViewStyle(s.style);
        EXPECT_EQ(viewer->ActiveView() == viewer->DetailsView(), s.details);
        EXPECT_TRUE(viewer->ActiveView()->isVisible());
        if (!s.details) {
            EXPECT_EQ(viewer->IconView()->viewMode(), s.mode);
        }
        // Every style drags its nodes and takes drops.
        EXPECT_TRUE(viewer->IconView()->dragEnabled());
        EXPECT_TRUE(viewer->IconView()->viewport()->acceptDrops());
        // The one node selected before the loop must still be selected, and only once, after each
        // change of style, even when the change swaps the view.
        EXPECT_EQ(viewer->CountSelected(), 1);
    }
    viewer->ClearSelection();

    // The controller has no columns here: one, for the caption. First click on it: descending.
    QHeaderView* header = viewer->DetailsView()->header();
    // Ten pixels into the first section, half way down the header: inside the column and away from
    // its edges, where a press would start a resize instead of a sort.
    const QPoint first(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, first);
    EXPECT_FALSE(viewer->SortAscending());
    // Sorting mixes directories and content and ignores case. Downwards that gives Liste A2, Liste
    // A1, Eldre, bryllup, B; with case taken into account, bryllup would come first, as lower-case
    // letters rank after capitals.
    EXPECT_EQ(Rows(viewer), QStringList({QStringLiteral("Liste A2"), QStringLiteral("Liste A1"), QStringLiteral("Eldre"),
                                         QStringLiteral("bryllup"), QStringLiteral("B")}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, first);
    EXPECT_TRUE(viewer->SortAscending());
    EXPECT_EQ(Rows(viewer).first(), QStringLiteral("B"));
    EXPECT_EQ(Rows(viewer).at(1), QStringLiteral("bryllup"));
    // Another column sorts ascending first, then descending.
    viewer->ColumnClick(1);
    // Column 0 counts as sorted ascending from the start, so its first click reversed it. A newly
    // chosen column begins ascending, and only the second click on it turns the order.
    EXPECT_EQ(viewer->SortByColumn(), 1);
    EXPECT_TRUE(viewer->SortAscending());
    viewer->ColumnClick(1);
    EXPECT_FALSE(viewer->SortAscending());
}

TEST_F(ExplorerWindow, TheFilterListsDirectoriesAlwaysAndNewNodesGoLast)
{
    explorer->SetDirectory(a);
    a->AddDirectory(QStringLiteral("Eldre"));
    a->AddContent(QStringLiteral("Skjult"));
    // The callback decides through its display argument. It names both hidden captions, so the
    // later arrival of Skjult 2 in the list cannot be put down to the filter letting it through.
    TQivDirectoryFilter hideOne(QStringLiteral("Uten skjulte"), [](QObject*, TQivDirectoryContentObject* node, bool& display) {
        display = node->Caption() != QStringLiteral("Skjult") && node->Caption() != QStringLiteral("Skjult 2");
    });
    // A filter without a callback holds nothing back. Selecting it reloads all seven nodes of the
    // directory: B, Eldre, Yngre, the two lists and the two hidden ones.
    TQivDirectoryFilter all(QStringLiteral("Alle"), {});
    explorer->AddFilter(&hideOne);
    explorer->AddFilter(&all);
    // The first filter added becomes the selected one, and adding a second does not change that.
    EXPECT_EQ(explorer->SelectedFilter(), &hideOne);
    EXPECT_EQ(Rows(viewer), QStringList({QStringLiteral("B"), QStringLiteral("Eldre"), QStringLiteral("Liste A1"),
                                         QStringLiteral("Liste A2")}));
    // Added after the reload: at the end, whatever the filter says.
    a->AddContent(QStringLiteral("Skjult 2"));
    a->AddDirectory(QStringLiteral("Yngre"));
    EXPECT_EQ(Rows(viewer).mid(4), QStringList({QStringLiteral("Skjult 2"), QStringLiteral("Yngre")}));
    explorer->SelectFilter(&all);
    EXPECT_EQ(Rows(viewer).size(), 7);
    TQivDirectoryFilter stranger;
    // A filter that was never added cannot be selected; the attempt throws instead of adding it.
    EXPECT_EQ(MessageOf([&] { explorer->SelectFilter(&stranger); }), QivFilterMissingText);
    // The filters are locals and end with this test, while the explorer lives until TearDown.
    // Removing them here keeps it from holding pointers to filters that are gone.
    explorer->ClearFilters();
    EXPECT_EQ(explorer->CountFilters(), 0);
}

TEST_F(ExplorerWindow, TheMenuOfASelectionHoldsWhatAllSelectedNodesOffer)
{
    explorer->SetDirectory(a);
    auto* one = static_cast<TTestContent*>(a->Content(0));
    auto* two = static_cast<TTestContent*>(a->Content(1));
    // The last argument marks the operation as the default. Only the first node marks Open this
    // way, which matters once both nodes are selected.
    one->Operations()->Add(QStringLiteral("Open"), QStringLiteral("Åpne"), true);
    one->Operations()->Add(QStringLiteral("Print"), QStringLiteral("Skriv ut"));
    two->Operations()->Add(QStringLiteral("Open"), QStringLiteral("Åpne"));
    two->Operations()->Add(QStringLiteral("Mail"), QStringLiteral("Send"));
    Select(one->Caption());
    viewer->BuildContextMenu();
    EXPECT_EQ(ItemTexts(viewer->PopupMenu()), QStringList({QStringLiteral("Åpne"), QStringLiteral("Skriv ut")}));
    EXPECT_TRUE(TQivDirectoryContentViewerOperationsPopupMenu::IsDefault(viewer->PopupMenu()->actions().first()));
    Select(two->Caption());
    viewer->BuildContextMenu();
    // Both nodes offer Open, while Print and Mail belong to one node each and drop out. Open also
    // loses its default mark, because the second node does not have it as a default.
    ASSERT_EQ(ItemTexts(viewer->PopupMenu()), QStringList{QStringLiteral("Åpne")});
    EXPECT_FALSE(TQivDirectoryContentViewerOperationsPopupMenu::IsDefault(viewer->PopupMenu()->actions().first()));

    // Without a selection: the view menu; arranging only for icons; "Ny" only with create operations.
    viewer->ClearSelection();
    // The list style is chosen so that the arranging entries have to be disabled. They are still
    // in the menu: entries that do not apply are greyed and not left out.
    viewer->SetViewStyle(vsList);
    viewer->BuildContextMenu();
    QMenu* menu = viewer->PopupMenu();
    EXPECT_EQ(ItemTexts(menu), QStringList({QStringLiteral("Vis"), QStringLiteral("-"), QStringLiteral("Ordne"), QStringLiteral("-"),
                                            QStringLiteral("Rydd opp"), QStringLiteral("-"), QStringLiteral("Ny")}));
    EXPECT_FALSE(ItemNamed(menu, QStringLiteral("Rydd opp"))->isEnabled());
    EXPECT_FALSE(ItemNamed(ItemNamed(menu, QStringLiteral("Ordne"))->menu(), QStringLiteral("Automatisk"))->isEnabled());
    EXPECT_FALSE(ItemNamed(menu, QStringLiteral("Ny"))->isEnabled());
    QMenu* show = ItemNamed(menu, QStringLiteral("Vis"))->menu();
    EXPECT_TRUE(ItemNamed(show, QStringLiteral("Liste"))->isChecked());
    // Triggering the entry goes through the same action a user would click, so it also proves that
    // the entry is connected to the style.
    ItemNamed(show, QStringLiteral("Detaljer"))->trigger();
    EXPECT_EQ(viewer->ViewStyle(), vsReport);

    viewer->GetContentController()->GetCreateOperations()->Add(QStringLiteral("NyListe"), QStringLiteral("Ny liste"));
    viewer->SetViewStyle(vsIcon);
    viewer->BuildContextMenu();
    // Fetched again after rebuilding, so the checks below look at the menu built for the icon
    // style and the new create operation.
    menu = viewer->PopupMenu();
    EXPECT_TRUE(ItemNamed(menu, QStringLiteral("Rydd opp"))->isEnabled());
    ASSERT_TRUE(ItemNamed(menu, QStringLiteral("Ny"))->isEnabled());
    QStringList operations;
    // An operation from the Ny submenu concerns no listed node, so it is reported through
    // OnOperation and not through OnObjectOperation.
    explorer->OnOperation = [&](QObject*, TQivDirectoryOperation* op, bool&) { operations << op->Name(); };
    ItemNamed(ItemNamed(menu, QStringLiteral("Ny"))->menu(), QStringLiteral("Ny liste"))->trigger();
    EXPECT_EQ(operations, QStringList{QStringLiteral("NyListe")});
}

TEST_F(ExplorerWindow, ADoubleClickRunsTheDefaultOfTheSelection)
{
    explorer->SetDirectory(a);
    explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
    viewer->SetViewStyle(vsReport);
    auto* list = static_cast<TTestContent*>(a->Content(0));
    list->Operations()->Add(QStringLiteral("Open"), QStringLiteral("Åpne"), true);
    QAbstractItemView* view = viewer->ActiveView();
    // Empty space, nothing selected: nothing.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 5));
    EXPECT_TRUE(Log().isEmpty());
    const QRect rect = view->visualRect(viewer->ListModel()->index(viewer->ListModel()->RowOf(list), 0));
    // The single click comes first because the double click works on the selection, and the
    // selection is empty at this point. The log then holds exactly one run of the default.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("op Liste A1 Open")});
    // A directory's default shows it in this window.
    Log().clear();
    viewer->ClearSelection();
    // The explorer carries out this operation itself by moving to the directory, so the test
    // checks the shown directory and not the log.
    b->Operations()->Add(QivDirectoryOperationExplore, QStringLiteral("Utforsk"), true);
    Select(QStringLiteral("B"));
    viewer->DoubleClick();
    EXPECT_EQ(explorer->Directory(), b);
}

// ---------------------------------------------------------------------------------------------
// Deleting

TEST_F(ExplorerWindow, DeletingTheShownDirectoryMovesTheViewToItsParent)
{
    explorer->SetDirectory(b);
    explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
    // The handle outlives the node it refers to, so the test can still ask it whether the node is
    // alive after the deletion. The plain pointer b must not be followed from then on.
    QivRef<IQivDirectoryContentObject> handle = b->InterfacedContentObject();
    b->Operations()->Add(QivDirectoryOperationExplore, QStringLiteral("Utforsk"), true);
    b->Operations()->Add(QivDirectoryOperationDelete, QStringLiteral("Slett"));
    // Through the tree's context menu, as a user deletes it.
    QTreeView* tree = explorer->TreeNavigator()->TreeView();
    const QRect rect = tree->visualRect(explorer->TreeNavigator()->Proxy()->IndexOf(b));
    TWindowDriver driver;
    QStringList shown;
    driver.WhenPopup([&](QMenu* menu) {
        shown = ItemTexts(menu);
        QAction* remove = ItemNamed(menu, QStringLiteral("Slett"));
        // The action pointer is taken first, then the menu is closed, and only then is the
        // operation triggered, so that the directory is not deleted while its own menu is still
        // open.
        menu->close();
        remove->trigger();
    });
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, rect.center());
    // The press alone already marks the item under the mouse, before any menu shows. The mark has
    // to be gone again once the menu has closed.
    EXPECT_EQ(explorer->TreeNavigator()->DropHighlight(), QPersistentModelIndex(explorer->TreeNavigator()->Proxy()->IndexOf(b)));
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, rect.center());
    // No wait is needed: the release returns only after the menu has been up and the driver has
    // dealt with it, so the deletion is finished here.
    ASSERT_TRUE(driver.Seen());
    EXPECT_EQ(shown, QStringList({QStringLiteral("Utforsk"), QStringLiteral("Slett")}));
    EXPECT_FALSE(handle->IsAlive());
    EXPECT_FALSE(explorer->TreeNavigator()->DropHighlight().isValid());
    // All parts follow together: the viewer and the tree move to A, the path list shrinks to Rot
    // and A, the list no longer has B, and the label shows the new path.
    EXPECT_EQ(explorer->Directory(), a);
    EXPECT_EQ(explorer->TreeNavigator()->Selected(), a);
    EXPECT_EQ(explorer->ComboNavigator()->ComboBox()->count(), 2);
    EXPECT_EQ(Rows(viewer), QStringList({QStringLiteral("Liste A1"), QStringLiteral("Liste A2")}));
    EXPECT_EQ(explorer->ViewerLabel()->text(), QStringLiteral("Rot/A"));
}

TEST_F(ExplorerWindow, AnOperationOnTheSelectionNeverReachesADeletedNode)
{
    explorer->SetDirectory(a);
    // Added with false as its second argument, this node survives the delete operation below,
    // while the two lists from the tree do not.
    auto* kept = a->AddContent(QStringLiteral("Låst"), false);
    QivRef<IQivDirectoryContentObject> first = a->Content(0)->InterfacedContentObject();
    QivRef<IQivDirectoryContentObject> second = a->Content(1)->InterfacedContentObject();
    // The captions go through fromUtf8 because one of them holds a letter outside ASCII, which a
    // Latin-1 conversion would garble.
    for (const char* caption : {"Liste A1", "Liste A2", "Låst"})
        Select(QString::fromUtf8(caption));
    ASSERT_EQ(viewer->CountSelected(), 3);
    // The explorer deletes two of the three; the operation then runs on the survivor only.
    TQivDirectoryOperation remove(QivDirectoryOperationDelete, QStringLiteral("Slett"));
    viewer->DoOperation(&remove);
    EXPECT_FALSE(first->IsAlive());
    EXPECT_FALSE(second->IsAlive());
    // The two deleted nodes leave no entry in the log: the operation did not run on them, neither
    // before nor after they were deleted.
    EXPECT_EQ(Log(), QStringList{QStringLiteral("op Låst QivDirectoryOperationDelete")});
    EXPECT_EQ(viewer->CountSelected(), 1);
    EXPECT_EQ(viewer->GetSelectedObjects(0), kept);

    // Nodes deleted elsewhere leave the selection too.
    Log().clear();
    auto* x = a->AddContent(QStringLiteral("X"));
    auto* y = a->AddContent(QStringLiteral("Y"));
    Select(QStringLiteral("X"));
    Select(QStringLiteral("Y"));
    // Låst is still selected from the first half, so X and Y make three. One is then deleted
    // through the controller and the other directly, as both ways must take a node out of the
    // selection.
    ASSERT_EQ(viewer->CountSelected(), 3);
    controller.DeleteObject(x);
    delete y;
    EXPECT_EQ(viewer->CountSelected(), 1);
    TQivDirectoryOperation exportIt(QStringLiteral("Eksporter"), QStringLiteral("Eksporter"));
    viewer->DoOperation(&exportIt);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("op Låst Eksporter")});
}

// ---------------------------------------------------------------------------------------------
// Drops

TEST_F(ExplorerWindow, ADropRunsTheDefaultOrOffersTheMenu)
{
    explorer->SetDirectory(a);
    explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
    viewer->SetViewStyle(vsReport);
    auto* target = static_cast<TTestContent*>(a->Content(0));
    target->DropOffer.Add(QStringLiteral("Add"), QStringLiteral("Legg til liste"), true);
    target->DropOffer.Add(QStringLiteral("Replace"), QStringLiteral("Erstatt"));
    QAbstractItemView* view = viewer->ActiveView();
    // The middle of the target's row in viewport coordinates, which is what the drop calls below
    // expect together with the viewport.
    const QPoint at = view->visualRect(viewer->ListModel()->index(viewer->ListModel()->RowOf(target), 0)).center();
    TQivDirectoryContentObject* dragged = a->Content(1);
    // Builds a new drag of Liste A2 for every drop, with the given mouse buttons and no modifier
    // keys. The buttons alone decide in these cases whether a default runs at once or the menu is
    // offered.
    auto dragOf = [&](Qt::MouseButtons buttons) {
        auto* drag = new TQivDirectoryObjectDragObject(view, {Qt::NoModifier, buttons});
        drag->Objects().append(dragged->InterfacedContentObject());
        return drag;
    };
    auto ops = viewer->Operations();

    // Left button with a default: it runs at once, with the dropped nodes.
    ops->DoDragDrop(view->viewport(), dragOf(Qt::LeftButton), at.x(), at.y());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("drop Liste A1 Add")});
    // The target receives a list of nodes and not the drag object itself, so what was dragged has
    // to be read through this cast.
    auto* nodes = qobject_cast<TQivDirectoryContentObjectList*>(target->LastDropped);
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->List(), QList<TQivDirectoryContentObject*>{dragged});

    // Right button: the menu, even with a default.
    Log().clear();
    TWindowDriver driver;
    QStringList shown;
    driver.WhenPopup([&](QMenu* menu) {
        shown = ItemTexts(menu);
        QAction* replace = ItemNamed(menu, QStringLiteral("Erstatt"));
        menu->close();
        replace->trigger();
    });
    ops->DoDragDrop(view->viewport(), dragOf(Qt::RightButton), at.x(), at.y());
    // The menu is waited for here, as the drop call need not have finished with it when it
    // returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.Seen(); }));
    EXPECT_EQ(shown, QStringList({QStringLiteral("Legg til liste"), QStringLiteral("Erstatt")}));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("drop Liste A1 Replace")});

    // A foreign drag is offered to the target as it is, and its menu item passes it on.
    Log().clear();
    // With the default gone, the drop has nothing to run at once and must show the menu.
    target->DropOffer.Items(0)->SetDefault(false);
    QObject foreign;
    driver.WhenPopup([&](QMenu* menu) {
        QAction* add = ItemNamed(menu, QStringLiteral("Legg til liste"));
        menu->close();
        add->trigger();
    });
    ops->DoDragDrop(view->viewport(), &foreign, at.x(), at.y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.Seen(); }));
    // The plain object is neither wrapped nor turned into a node list: the target sees the very
    // same pointer when it is asked for its offer and when the drop is carried out.
    EXPECT_EQ(target->OfferedObject, &foreign);
    EXPECT_EQ(target->LastDropped, &foreign);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("drop Liste A1 Add")});

    // An empty offer shows nothing; empty space means the shown directory.
    Log().clear();
    target->DropOffer.Clear();
    // If a menu did come up, this closes it, so the test would fail on Seen() and not hang in an
    // open menu.
    driver.WhenPopup([](QMenu* menu) { menu->close(); });
    ops->DoDragDrop(view->viewport(), dragOf(Qt::RightButton), at.x(), at.y());
    EXPECT_FALSE(driver.Seen());
    // A point below the last row hits no node and therefore stands for the directory on show, so a
    // drop there is meant for A.
    EXPECT_EQ(viewer->GetObjectAt(5, view->viewport()->height() - 5), a);
    TQivDragControlObject::FreeCurrent();
}

// ---------------------------------------------------------------------------------------------
// The explorer window

TEST_F(ExplorerWindow, ExploringSeveralDirectoriesOpensWindowsForTheOthers)
{
    auto* d = root->AddDirectory(QStringLiteral("D"));
    auto* e = root->AddDirectory(QStringLiteral("E"));
    explorer->SetDirectory(root);
    for (const char* caption : {"A", "D", "E"})
        Select(QString::fromLatin1(caption));
    // Counts every explorer among the top-level widgets, hidden ones included. The tests compare
    // with the count taken beforehand and not with a fixed number.
    auto explorers = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TQivDirectoryExplorer*>(w))
                ++n;
        return n;
    };
    const int before = explorers();
    TQivDirectoryOperation explore(QivDirectoryOperationExplore, QStringLiteral("Utforsk"));
    viewer->DoOperation(&explore);
    // With single-window browsing on, this window takes the last node, E, and the remaining two
    // get a window each, hence two more than before.
    EXPECT_EQ(explorer->Directory(), e);
    EXPECT_EQ(explorers(), before + 2);
    // Each further explorer shows its directory, and the user can close it.
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* other = qobject_cast<TQivDirectoryExplorer*>(w); other && other != explorer.get() && other->isVisible())
            shown << other->Directory()->Caption();
    // Qt promises no order for its top-level widgets, so the captions are sorted before they are
    // compared.
    shown.sort();
    EXPECT_EQ(shown, QStringList({QStringLiteral("A"), QStringLiteral("D")}));

    // With this option off, the window stays on the root and both selected directories open
    // elsewhere. The two windows from the first round are still there, so the total is four above
    // the start.
    explorer->SetOptions(explorer->Options() & ~TQivDirectoryExplorerOptions(eoSingleWindowBrowsing));
    explorer->SetDirectory(root);
    Select(QStringLiteral("A"));
    Select(QStringLiteral("D"));
    viewer->DoOperation(&explore);
    EXPECT_EQ(explorer->Directory(), root);
    EXPECT_EQ(explorers(), before + 4);
    Q_UNUSED(d);
}

TEST_F(ExplorerWindow, CaptionNameFieldMenuAndSize)
{
    // Without a caption of its own the title is the bare path; with one, the path follows after a
    // dash. Both forms need eoPathInCaption, set on the next line.
    explorer->SetExplorerCaption(QString());
    explorer->SetOptions(explorer->Options() | eoPathInCaption | eoMenu | eoFilterBar);
    explorer->SetDirectory(b);
    EXPECT_EQ(explorer->windowTitle(), QStringLiteral("Rot/A/B"));
    explorer->SetExplorerCaption(QStringLiteral("Utforsker"));
    explorer->SetDirectory(a);
    EXPECT_EQ(explorer->windowTitle(), QStringLiteral("Utforsker - Rot/A"));

    Select(QStringLiteral("B"));
    Select(QStringLiteral("Liste A1"));
    Select(QStringLiteral("Liste A2"));
    // The name field takes content only, so the selected directory B is left out. Each name is
    // followed by a space, the last one too.
    EXPECT_EQ(explorer->ObjectNameText(), QStringLiteral("Liste A1 Liste A2 "));

    // Visibility is reported only for parts of a window that is itself shown, so the checks on the
    // bars have to come after this.
    explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
    QAction* statusItem = explorer->MenuItemViewStatusbar();
    EXPECT_TRUE(statusItem->isChecked());
    statusItem->trigger();
    EXPECT_FALSE(explorer->StatusBar()->isVisible());
    EXPECT_FALSE(statusItem->isChecked());
    statusItem->trigger();
    EXPECT_TRUE(explorer->StatusBar()->isVisible());
    EXPECT_TRUE(explorer->FilterPanel()->isVisible());
    EXPECT_TRUE(explorer->NavigatorPanel()->isVisible());

    explorer->resize(640, 480);
    // The requested 640 by 480 is below the minimum in both directions, so the window ends up at
    // 700 by 500.
    EXPECT_EQ(explorer->size(), QSize(700, 500));
}

// The large icons show every caption whole: a long word widens the cells, longer captions wrap
// between their words.
TEST_F(ExplorerWindow, LargeIconsShowTheirCaptionsWhole)
{
    // The three captions cover a single short word, one very long word, and several words that may
    // wrap.
    a->AddContent(QStringLiteral("Datakilder"));
    a->AddContent(QStringLiteral("Utstillingsmateriale"));
    a->AddContent(QStringLiteral("Gjenstander i magasinet"));
    explorer->SetDirectory(a);
    viewer->SetViewStyle(vsIcon);
    explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
    QListView* view = viewer->IconView();
    int checked = 0;
    for (int r = 0; r < viewer->ListModel()->rowCount(); ++r) {
        const QModelIndex index = viewer->ListModel()->index(r, 0);
        const QString caption = index.data(Qt::DisplayRole).toString();
        for (const QString& word : caption.split(u' ', Qt::SkipEmptyParts)) {
            // The text may break between words but not inside one, so it is enough that each
            // single word fits the width of its cell.
            EXPECT_LE(view->fontMetrics().horizontalAdvance(word), view->visualRect(index).width()) << caption.toStdString();
            ++checked;
        }
    }
    // Guards against a loop that checked nothing: an empty model would otherwise pass. The six
    // captions hold ten words in all.
    EXPECT_GE(checked, 6);
}

// ---------------------------------------------------------------------------------------------
// Dialogs and actions

TEST_F(ExplorerWindow, ChoosingVelgClosesTheOpenDialogWithTheNode)
{
    auto* list = static_cast<TTestContent*>(a->Content(1));
    list->Operations()->Add(QivDirectoryOperationOpen, QStringLiteral("Åpne"), true);
    TQivDirectoryOpenDialog dialog;
    dialog.SetDirectoryController(&controller);
    dialog.SetDirectory(a);
    EXPECT_GE(dialog.Explorer()->width(), 700);
    TScopedFakeInteraction user;
    // Forms asked for through the fake interaction are really opened from here on, so Execute
    // blocks in a modal window and the driver has to answer it.
    user->ShowForms<TQivDirectoryDialogRequest>();
    TWindowDriver driver;
    driver.WhenModal([&](QWidget*) {
        dialog.SetSelected(0, list);
        // The double click runs the selected node's default, which is the open operation added
        // above, and that confirms the dialog just as its button would.
        dialog.Explorer()->ContentViewer()->DoubleClick();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(driver.Seen());
    ASSERT_EQ(dialog.CountSelected(), 1);
    EXPECT_EQ(dialog.Selected(0), list);
    EXPECT_FALSE(dialog.Explorer()->isVisible());
    EXPECT_EQ(dialog.Explorer()->windowModality(), Qt::NonModal) << "modal only while it is asked";

    driver.WhenModal([&](QWidget*) { QTest::mouseClick(dialog.Explorer()->FilterCancelButton(), Qt::LeftButton); });
    EXPECT_FALSE(dialog.Execute());
    // Escape, and closing the window, cancel as well.
    driver.WhenModal([&](QWidget*) { QTest::keyClick(dialog.Explorer(), Qt::Key_Escape); });
    EXPECT_FALSE(dialog.Execute());
    driver.WhenModal([&](QWidget*) { dialog.Explorer()->close(); });
    EXPECT_FALSE(dialog.Execute());
    // Every Execute asked for one form: the confirmed one and the three cancelled by button, by
    // Escape and by closing the window.
    EXPECT_EQ(user->Forms().size(), 4);
}

TEST_F(ExplorerWindow, TheSaveActionFiresNewAndOpenOnlyWhenConfirmed)
{
    TQivDirectorySaveDialog dialog;
    dialog.SetDirectoryController(&controller);
    dialog.SetDirectory(a);
    EXPECT_EQ(dialog.Explorer()->FilterOkButton()->text(), QStringLiteral("Lagre"));
    TQivDirectoryContentObjectSaveAction action;
    action.SetDialog(&dialog);
    QStringList events;
    // The two callbacks write to one list, so the comparisons below check their order as well:
    // OnNew comes before OnOpen. A dash stands for no selected node.
    action.OnNew = [&](TQivDirectoryContentObjectAction*) { events << QStringLiteral("new ") + dialog.ObjectName(); };
    action.OnOpen = [&](TQivDirectoryContentObjectAction*) {
        auto chosen = action.SelectedObject();
        events << QStringLiteral("open ") + (chosen ? chosen->GetContentObject()->Caption() : QStringLiteral("-"));
    };
    QWidget target;
    TScopedFakeInteraction user;
    // Prepares the answer to the next dialog request without opening a window. Name and node are
    // captured by value because the answer runs later, inside ExecuteTarget, when the arguments of
    // this call are gone.
    auto confirmWith = [&](const QString& name, TQivDirectoryContentObject* node) {
        user->AnswerForm<TQivDirectoryDialogRequest>([&dialog, name, node](TQivDirectoryDialogRequest& r) {
            EXPECT_EQ(r.Dialog, &dialog);
            if (node)
                dialog.SetSelected(0, node);
            // Set after the selection, so that the text given by the test is the one in the field
            // when the dialog is confirmed.
            dialog.SetObjectName(name);
            return true;
        });
    };

    user->AnswerForm<TQivDirectoryDialogRequest>([](TQivDirectoryDialogRequest&) { return false; });
    action.ExecuteTarget(&target);
    EXPECT_TRUE(events.isEmpty());

    // Confirmed with neither a name nor a node: there is nothing to create, so only OnOpen fires,
    // and it finds no selection.
    confirmWith(QString(), nullptr);
    action.ExecuteTarget(&target);
    EXPECT_EQ(events, QStringList{QStringLiteral("open -")});

    events.clear();
    confirmWith(QStringLiteral("Nytt utvalg"), nullptr);
    action.ExecuteTarget(&target);
    EXPECT_EQ(events, QStringList({QStringLiteral("new Nytt utvalg"), QStringLiteral("open -")}));

    events.clear();
    // The trailing space is the form the name field gives to selected content. As the name belongs
    // to the chosen node, OnNew stays silent and OnOpen gets that node.
    confirmWith(QStringLiteral("Liste A2 "), a->Content(1));
    action.ExecuteTarget(&target);
    EXPECT_EQ(events, QStringList{QStringLiteral("open Liste A2")});
    // Every prepared answer has been used, so each ExecuteTarget so far really asked its question.
    EXPECT_EQ(user->Unanswered(), 0);

    // The window's own "Lagre" confirms.
    user->ShowForms<TQivDirectoryDialogRequest>();
    events.clear();
    TWindowDriver driver;
    driver.WhenModal([&](QWidget*) {
        dialog.SetObjectName(QStringLiteral("Fra vinduet"));
        QTest::mouseClick(dialog.Explorer()->FilterOkButton(), Qt::LeftButton);
    });
    action.ExecuteTarget(&target);
    EXPECT_TRUE(driver.Seen());
    EXPECT_EQ(events, QStringList({QStringLiteral("new Fra vinduet"), QStringLiteral("open -")}));
    // So does Enter in the name field, which has the focus with its text chosen when the window opens.
    events.clear();
    driver.WhenModal([&](QWidget*) {
        QLineEdit* name = dialog.Explorer()->FilterObjectName();
        // The name field gets the focus only after the window has opened, so the driver waits for
        // it. The keys then go to whichever widget has the focus, as they would for a user.
        EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return QApplication::focusWidget() == name; }));
        // The field still holds the name from the previous round. Typing replaces it only because
        // the text is selected; otherwise the new name would be joined to the old one in the event
        // checked below.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Utval frå tastaturet"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    action.ExecuteTarget(&target);
    EXPECT_TRUE(driver.Seen());
    EXPECT_EQ(events, QStringList({QStringLiteral("new Utval frå tastaturet"), QStringLiteral("open -")}));

    TQivDirectoryController another;
    action.SetDirectoryController(&another);
    // While a dialog is set, its controller is the one that counts, and assigning another to the
    // action does not change what the action reports.
    EXPECT_EQ(action.GetDirectoryController(), &controller);
}
