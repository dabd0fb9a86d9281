// The navigator bar over a tree held in memory, driven as a user drives it (offscreen): clicks and
// double clicks, its menu and the view switches that reach every group, hidden directories, the
// order in which an operation reaches the selected nodes, drags over a group; and the main
// window's rules of the navigator settings, the recently used entries and window reuse.
#include "basis/ExplorerTestSupport.h"

#include "basis/widgets/QIV_ExplorerViewer.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/widgets/QIV_ExplorerOutBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace ExplorerTest;

namespace {

// ---------------------------------------------------------------------------------------------
// The rules

TEST(NavigatorRules, DirectoriesOfTheSettings)
{
    const struct {
        const char* text;
        QList<int> ids;
    } cases[] = {
        {"#12#40", {12, 40}},
        {"#12#abc#40", {12, 40}},
        {"", {}},
        {"#", {}},
        {"12#40", {12, 40}},
        {"#-3#7", {7}},
        {"# 12#0", {0}},
        {"#99999999999999#5", {5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QivParseNavigatorDirectories(QString::fromUtf8(c.text)), c.ids) << c.text;
    EXPECT_EQ(QivNavigatorDirectoriesText({12, 40}), QStringLiteral("#12#40"));
    EXPECT_EQ(QivNavigatorDirectoriesText({}), QString());
}

TEST(NavigatorRules, RememberingAUse)
{
    const QDateTime t0(QDate(2024, 5, 1), QTime(12, 0));
    // Entries with the ages given (minutes after t0) and the one that matches (-1: none).
    const auto entries = [&](const QList<int>& AMinutes, int AMatch) {
        QList<TQivRecentEntry> list;
        for (int i = 0; i < AMinutes.size(); ++i)
            list << TQivRecentEntry{i == AMatch, t0.addSecs(60 * AMinutes.at(i))};
        return list;
    };
    const struct {
        const char* what;
        QList<int> minutes;
        int match;
        int expectMatch;
        int expectEvict;
    } cases[] = {
        {"empty", {}, -1, -1, -1},
        {"nine, new", {5, 1, 7, 3, 2, 8, 9, 4, 6}, -1, -1, -1},
        {"ten, new: the oldest goes", {5, 1, 7, 3, 2, 8, 9, 4, 6, 10}, -1, -1, 1},
        {"ten, new: the first of equal times goes", {5, 2, 7, 3, 2, 8, 9, 4, 6, 10}, -1, -1, 1},
        {"ten, one matches: only touched", {5, 1, 7, 3, 2, 8, 9, 4, 6, 10}, 6, 6, -1},
        {"twelve, new: never grows", {5, 1, 7, 3, 2, 8, 9, 4, 6, 10, 0, 11}, -1, -1, 10},
    };
    for (const auto& c : cases) {
        const TQivRecentUse use = QivDecideRecentUse(entries(c.minutes, c.match));
        EXPECT_EQ(use.Match, c.expectMatch) << c.what;
        EXPECT_EQ(use.Evict, c.expectEvict) << c.what;
    }
}

TEST(NavigatorRules, WindowReuse)
{
    const QList<TQivShownObject> windows = {
        {101, 5, true},   // a search form that shows list 5
        {101, 0, false},  // a search of table 101
        {103, 0, false},  // a reference-table editor of table 103
        {101, 7, true},
    };
    EXPECT_EQ(QivFindWindowShowingList(windows, 5), 0);
    EXPECT_EQ(QivFindWindowShowingList(windows, 7), 3);
    EXPECT_EQ(QivFindWindowShowingList(windows, 6), -1);
    // A form that shows a list is not the table's search form.
    EXPECT_EQ(QivFindWindowShowingTable(windows, 101), 1);
    EXPECT_EQ(QivFindWindowShowingTable(windows, 103), 2);
    EXPECT_EQ(QivFindWindowShowingTable({{101, 5, true}}, 101), -1);
    EXPECT_EQ(QivFindWindowShowingTable(windows, 102), -1);
}

// ---------------------------------------------------------------------------------------------
// The bar

// A node with "Åpne" (the default) and "Slett".
class TOpenable : public TTestContent {
public:
    using TTestContent::TTestContent;
    void UpdateOperations() override
    {
        if (OperationList()->Count() > 0)
            return;
        OperationList()->Add(QivDirectoryOperationOpen, QStringLiteral("Åpne"), true);
        OperationList()->Add(QivDirectoryOperationDelete, QStringLiteral("Slett"));
    }
};

// A directory that says whether it takes what is dragged over it.
class TDropDirectory : public TTestDirectory {
public:
    using TTestDirectory::TTestDirectory;
    bool HandlesDraggedObjects(QObject* AnObject, TQivShiftState) override
    {
        Log() << QStringLiteral("asked %1").arg(Caption());
        return AnObject != nullptr;
    }
};

// The texts of the next menu that pops up while AAction runs; AThen may act on it (else it is
// closed).
QStringList MenuDuring(const std::function<void()>& AAction, const std::function<void(QMenu*)>& AThen = {})
{
    QStringList texts;
    QTimer timer;
    QElapsedTimer started;
    started.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (started.elapsed() > 5000)
                timer.stop();
            return;
        }
        timer.stop();
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (AThen)
            AThen(menu);
        else
            menu->close();
    });
    timer.start(10);
    AAction();
    return texts;
}

QAction* Item(QMenu* AMenu, const QString& APath)
{
    QMenu* menu = AMenu;
    const QStringList parts = APath.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == parts.at(i))
                found = a;
        if (!found)
            return nullptr;
        if (i == parts.size() - 1)
            return found;
        menu = found->menu();
        if (!menu)
            return nullptr;
    }
    return nullptr;
}

class NavigatorBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        root = new TTestDirectory(QStringLiteral("Rot"));
        first = root->AddDirectory(QStringLiteral("Datakilder"));
        first->AddDirectory(QStringLiteral("Underkatalog"));
        fotokort = new TOpenable(QStringLiteral("Fotokort"));
        fotokort->SetParent(first);
        stader = new TOpenable(QStringLiteral("Stader"));
        stader->SetParent(first);
        second = new TDropDirectory(QStringLiteral("Verktøy"));
        second->SetParent(root);
        (new TOpenable(QStringLiteral("SQL-vindu")))->SetParent(second);
        root->MarkLoaded();
        controller.SetRoot(root);

        bar = new TQivDirectoryDCOutBar;
        bar->resize(130, 500);
        bar->show();
        // The node operations go on to the nodes, as when the main window does not take them.
        const auto notHandled = [](QObject*, TQivDirectoryContentObject*, TQivDirectoryOperation*, bool& Handled) {
            Handled = false;
        };
        group1 = bar->AddGroup(first->Caption(), &controller, first, true, notHandled);
        group2 = bar->AddGroup(second->Caption(), &controller, second, true, notHandled);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    }
    void TearDown() override
    {
        delete bar;
        controller.SetRoot(nullptr);
    }
    static QStringList Items(TQivDirectoryDCOutBarVertListView* AGroup)
    {
        QStringList items;
        for (int r = 0; r < AGroup->ListModel()->rowCount(); ++r)
            items << AGroup->ListModel()->NodeAt(r)->Caption();
        return items;
    }
    QPoint At(TQivDirectoryDCOutBarVertListView* AGroup, TQivDirectoryContentObject* ANode)
    {
        return AGroup->ListView()->visualRect(AGroup->ListModel()->index(AGroup->ListModel()->RowOf(ANode), 0)).center();
    }
    // Empty space below the items.
    QPoint Empty(TQivDirectoryDCOutBarVertListView* AGroup)
    {
        return QPoint(5, AGroup->ListView()->viewport()->height() - 5);
    }
    void Click(TQivDirectoryDCOutBarVertListView* AGroup, const QPoint& AAt)
    {
        QTest::mouseClick(AGroup->ListView()->viewport(), Qt::LeftButton, {}, AAt);
    }
    // A double click as the platform delivers it: press, release, then the second press as a
    // double click, and its release.
    void DoubleClick(TQivDirectoryDCOutBarVertListView* AGroup, const QPoint& AAt)
    {
        QWidget* viewport = AGroup->ListView()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, AAt);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, AAt);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, AAt, viewport->mapToGlobal(AAt), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &dbl);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, AAt);
    }
    QStringList RightClick(TQivDirectoryDCOutBarVertListView* AGroup, const QPoint& AAt,
                           const std::function<void(QMenu*)>& AThen = {})
    {
        QWidget* viewport = AGroup->ListView()->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, AAt);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, AAt);
        return MenuDuring(
            [&] {
                QContextMenuEvent event(QContextMenuEvent::Mouse, AAt, viewport->mapToGlobal(AAt));
                QApplication::sendEvent(viewport, &event);
            },
            AThen);
    }
    QStringList Opened() const { return Log().filter(QStringLiteral("op ")); }

    TQivDirectoryController controller;
    TTestDirectory* root = nullptr;
    TTestDirectory* first = nullptr;
    TDropDirectory* second = nullptr;
    TOpenable* fotokort = nullptr;
    TOpenable* stader = nullptr;
    TQivDirectoryDCOutBar* bar = nullptr;
    TQivDirectoryDCOutBarVertListView* group1 = nullptr;
    TQivDirectoryDCOutBarVertListView* group2 = nullptr;
};

TEST_F(NavigatorBar, GroupsShowTheirDirectoriesInTheBarsLook)
{
    EXPECT_EQ(bar->GroupCount(), 2);
    EXPECT_EQ(bar->itemText(0), QStringLiteral("Datakilder"));
    // Directories hidden: only the content.
    EXPECT_EQ(Items(group1), (QStringList{QStringLiteral("Fotokort"), QStringLiteral("Stader")}));
    EXPECT_EQ(Items(group2), QStringList{QStringLiteral("SQL-vindu")});
    EXPECT_EQ(group1->Background().color(), QColor(128, 128, 128));
    EXPECT_EQ(group1->ListView()->palette().color(QPalette::Text), QColor(Qt::white));
    // Every item is as wide as the column, its caption whole.
    const QRect rect = group1->ListView()->visualRect(group1->ListModel()->index(0, 0));
    EXPECT_GE(rect.width(), group1->ListView()->viewport()->width() - 4);

    // A test database: every group red to maroon, top to bottom.
    bar->SetGroupBackground(QColor(255, 0, 0), QColor(128, 0, 0));
    for (auto* group : {group1, group2}) {
        const QGradient* gradient = group->Background().gradient();
        ASSERT_TRUE(gradient);
        EXPECT_EQ(gradient->stops().first().second, QColor(255, 0, 0));
        EXPECT_EQ(gradient->stops().last().second, QColor(128, 0, 0));
    }
}

TEST_F(NavigatorBar, ASingleOrADoubleClickRunsTheDefaultOperation)
{
    // A single click opens; the double click of which it is the first click opens nothing more.
    Click(group1, At(group1, fotokort));
    EXPECT_EQ(Opened(), QStringList{QStringLiteral("op Fotokort QivDirectoryOperationOpen")});
    Log().clear();
    DoubleClick(group1, At(group1, stader));
    EXPECT_EQ(Opened(), QStringList{QStringLiteral("op Stader QivDirectoryOperationOpen")});

    // "Dobbeltklikk" sets every group of the bar.
    Log().clear();
    RightClick(group2, Empty(group2), [](QMenu* menu) {
        QAction* item = Item(menu, QStringLiteral("Aktiviser/Dobbeltklikk"));
        ASSERT_TRUE(item);
        menu->close();
        item->trigger();
    });
    EXPECT_FALSE(bar->ExecuteOnClick());
    EXPECT_FALSE(group1->ExecuteOnClick());
    EXPECT_FALSE(group2->ExecuteOnClick());
    Click(group1, At(group1, fotokort));
    EXPECT_TRUE(Opened().isEmpty());
    DoubleClick(group1, At(group1, fotokort));
    EXPECT_EQ(Opened(), QStringList{QStringLiteral("op Fotokort QivDirectoryOperationOpen")});

    // Enter opens the chosen item whatever the click rule.
    Log().clear();
    group1->ListView()->setFocus();
    group1->SelectObject(stader);
    QTest::keyClick(group1->ListView(), Qt::Key_Return);
    EXPECT_EQ(Opened(), QStringList{QStringLiteral("op Stader QivDirectoryOperationOpen")});
}

TEST_F(NavigatorBar, TheMenuHoldsTheOperationsOfTheSelectionAndTheViewItems)
{
    // On an icon not selected: it becomes the selected one.
    const QStringList onIcon = RightClick(group1, At(group1, stader));
    EXPECT_EQ(group1->Selected(0), stader);
    EXPECT_EQ(onIcon, (QStringList{QStringLiteral("Åpne"), QStringLiteral("Slett"), QStringLiteral("-"),
                                   QivOutBarViewText, QivOutBarActivateText}));
    // On empty space: the view items alone, and nothing stays selected.
    const QStringList onEmpty = RightClick(group1, Empty(group1));
    EXPECT_EQ(group1->CountSelected(), 0);
    EXPECT_EQ(onEmpty, (QStringList{QStringLiteral("-"), QivOutBarViewText, QivOutBarActivateText}));

    // "Små ikon" switches every group; "Vis kataloger" lists the sub-directories first everywhere.
    RightClick(group1, Empty(group1), [](QMenu* menu) {
        QAction* item = Item(menu, QStringLiteral("Vis/Små ikon"));
        ASSERT_TRUE(item);
        menu->close();
        item->trigger();
    });
    EXPECT_EQ(group1->ViewStyle(), vsSmallIcon);
    EXPECT_EQ(group2->ViewStyle(), vsSmallIcon);
    EXPECT_EQ(group2->ListView()->viewMode(), QListView::ListMode);
    RightClick(group2, Empty(group2), [](QMenu* menu) {
        QAction* item = Item(menu, QStringLiteral("Vis/Vis kataloger"));
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->isChecked());
        menu->close();
        item->trigger();
    });
    EXPECT_FALSE(bar->HideDirectories());
    EXPECT_EQ(Items(group1), (QStringList{QStringLiteral("Underkatalog"), QStringLiteral("Fotokort"), QStringLiteral("Stader")}));
}

TEST_F(NavigatorBar, HiddenDirectoriesStayHiddenWhenAdded)
{
    first->AddDirectory(QStringLiteral("Ny katalog"));
    first->AddContent(QStringLiteral("Ny liste"));
    EXPECT_EQ(Items(group1), (QStringList{QStringLiteral("Fotokort"), QStringLiteral("Stader"), QStringLiteral("Ny liste")}));
    // A node that goes takes its item with it.
    delete stader;
    stader = nullptr;
    EXPECT_EQ(Items(group1), (QStringList{QStringLiteral("Fotokort"), QStringLiteral("Ny liste")}));
}

TEST_F(NavigatorBar, AnOperationReachesTheSelectedNodesFirstSelectedFirst)
{
    group1->ListView()->setSelectionMode(QAbstractItemView::MultiSelection);
    group1->SelectObject(stader);
    group1->ListView()->selectionModel()->select(group1->ListModel()->index(group1->ListModel()->RowOf(fotokort), 0),
                                                 QItemSelectionModel::Select);
    ASSERT_EQ(group1->CountSelected(), 2);
    TQivDirectoryOperation operation(QivDirectoryOperationOpen, QStringLiteral("Åpne"));
    group1->DoOperation(&operation);
    EXPECT_EQ(Opened(), (QStringList{QStringLiteral("op Stader QivDirectoryOperationOpen"),
                                     QStringLiteral("op Fotokort QivDirectoryOperationOpen")}));

    // The handler of the node operations takes them over when it says so.
    Log().clear();
    QStringList handled;
    group1->SetOnObjectOperation([&](QObject*, TQivDirectoryContentObject* node, TQivDirectoryOperation* op, bool& Handled) {
        handled << node->Caption() + QLatin1Char(' ') + op->Name();
        Handled = node == stader;
    });
    group1->DoOperation(&operation);
    EXPECT_EQ(handled, (QStringList{QStringLiteral("Stader QivDirectoryOperationOpen"),
                                    QStringLiteral("Fotokort QivDirectoryOperationOpen")}));
    EXPECT_EQ(Opened(), QStringList{QStringLiteral("op Fotokort QivDirectoryOperationOpen")});
}

TEST_F(NavigatorBar, ADragOverEmptySpaceAsksTheGroupsDirectory)
{
    bar->SetActiveGroupIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return group2->isVisible(); }));
    EXPECT_EQ(group2->GetObjectAt(Empty(group2).x(), Empty(group2).y()), second);
    QObject dragged;
    TQivDragMimeData data(&dragged);
    QWidget* viewport = group2->ListView()->viewport();
    QDragEnterEvent enter(Empty(group2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(Empty(group2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_TRUE(Log().contains(QStringLiteral("asked Verktøy")));
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
}

} // namespace
