// Menu merging of MDI children: the order rule over group indexes, and the frame's menu bar
// following the active child.
#include "basis/widgets/QIV_MenuMerge.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Item = TQivGroupedItem<QString>;

// Joining the titles into one string lets a single comparison check both which menus are left and
// their order.
QString Merged(const QList<Item>& AFrame, const QList<Item>& AChild)
{
    return QivMergeByGroupIndex(AFrame, AChild).join(QLatin1Char(' '));
}

// The main window's own menus: Arkiv 0, Rediger 1, Vis 3, the others 50.
const QList<Item> kFrame{{0, QStringLiteral("Arkiv")},  {1, QStringLiteral("Rediger")}, {3, QStringLiteral("Vis")},
                         {50, QStringLiteral("Admin")}, {50, QStringLiteral("Vindu")},  {50, QStringLiteral("Hjelp")}};

TEST(MenuMerge, ByGroupIndex)
{
    struct Case {
        const char* what;
        QList<Item> child;
        const char* expected;
    };
    // Groups ascend, and a child's group takes the place of all frame menus with its index. With
    // 4, 0 and 2 given, "Fil" replaces Arkiv at 0, "To" falls between 1 and 3, and "Fire" between
    // 3 and 50.
    const Case cases[] = {
        {"no child menus: the frame's own", {}, "Arkiv Rediger Vis Admin Vindu Hjelp"},
        {"a new group between two of the frame's", {{2, QStringLiteral("Rapporter")}},
         "Arkiv Rediger Rapporter Vis Admin Vindu Hjelp"},
        {"a group replaces the frame's of the same index", {{1, QStringLiteral("Redigering")}},
         "Arkiv Redigering Vis Admin Vindu Hjelp"},
        {"a group shared by several frame menus replaces them all", {{50, QStringLiteral("Søk")}},
         "Arkiv Rediger Vis Søk"},
        {"two child menus of one group keep their order", {{4, QStringLiteral("Søk")}, {4, QStringLiteral("Resultat")}},
         "Arkiv Rediger Vis Søk Resultat Admin Vindu Hjelp"},
        {"a group below all", {{-1, QStringLiteral("Først")}}, "Først Arkiv Rediger Vis Admin Vindu Hjelp"},
        {"a group above all", {{60, QStringLiteral("Sist")}}, "Arkiv Rediger Vis Admin Vindu Hjelp Sist"},
        {"groups given out of order still ascend",
         {{4, QStringLiteral("Fire")}, {0, QStringLiteral("Fil")}, {2, QStringLiteral("To")}},
         "Fil Rediger To Vis Fire Admin Vindu Hjelp"},
    };
    // The expected texts hold letters outside ASCII, so they are read as UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(Merged(kFrame, c.child), QString::fromUtf8(c.expected)) << c.what;
}

// Reads the titles in the order the bar shows them, with the & of their shortcuts left in.
QStringList Titles(QMenuBar* ABar)
{
    QStringList titles;
    for (QAction* a : ABar->actions())
        titles << a->text();
    return titles;
}

TEST(MenuMerge, TheFrameFollowsTheActiveChild)
{
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    auto* arkiv = new QMenu(QStringLiteral("&Arkiv"), &frame);
    auto* rediger = new QMenu(QStringLiteral("&Rediger"), &frame);
    auto* hjelp = new QMenu(QStringLiteral("&Hjelp"), &frame);
    // arkiv is given no index. The merged order below relies on it coming before group 1 and not
    // being replaced.
    QivSetMenuGroupIndex(rediger, 1);
    QivSetMenuGroupIndex(hjelp, 50);
    // Declared after the frame, the merger is destroyed first, while the menu bar and the area it
    // was given still exist.
    TQivMdiMenuMerger merger(frame.menuBar(), area);
    merger.SetFrameMenus({arkiv, rediger, hjelp});
    frame.resize(600, 400);
    frame.show();
    const QStringList own{QStringLiteral("&Arkiv"), QStringLiteral("&Rediger"), QStringLiteral("&Hjelp")};
    EXPECT_EQ(Titles(frame.menuBar()), own);

    // A child with a report menu (group 2) and its own edit menu (group 1).
    auto* form = new QWidget;
    // The form owns its menus, so they go when it is deleted.
    auto* rapporter = new QMenu(QStringLiteral("Ra&pporter"), form);
    auto* redigering = new QMenu(QStringLiteral("R&edigering"), form);
    QivSetMenuGroupIndex(rapporter, 2);
    QivSetMenuGroupIndex(redigering, 1);
    QivSetMergedMenus(form, {redigering, rapporter});
    QMdiSubWindow* child = area->addSubWindow(form);
    // Closing then deletes the subwindow, and with it the form and its menus, instead of just
    // hiding it.
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->show();
    area->setActiveSubWindow(child);
    // R&edigering takes the place of &Rediger, as both are in group 1, and Ra&pporter in group 2
    // goes before &Hjelp in 50.
    const QStringList merged{QStringLiteral("&Arkiv"), QStringLiteral("R&edigering"), QStringLiteral("Ra&pporter"),
                             QStringLiteral("&Hjelp")};
    EXPECT_EQ(Titles(frame.menuBar()), merged);

    // A child without menus shows the frame's own while it is active.
    QMdiSubWindow* plain = area->addSubWindow(new QWidget);
    plain->setAttribute(Qt::WA_DeleteOnClose);
    plain->show();
    area->setActiveSubWindow(plain);
    EXPECT_EQ(Titles(frame.menuBar()), own);
    // Activating the child again must bring its menus back without their being set a second time.
    area->setActiveSubWindow(child);
    EXPECT_EQ(Titles(frame.menuBar()), merged);

    // Menus set again while the child is active merge at once.
    QivSetMergedMenus(form, {rapporter});
    // With redigering no longer in the child's list nothing replaces group 1, so the frame's own
    // &Rediger shows again.
    EXPECT_EQ(Titles(frame.menuBar()),
              (QStringList{QStringLiteral("&Arkiv"), QStringLiteral("&Rediger"), QStringLiteral("Ra&pporter"),
                           QStringLiteral("&Hjelp")}));

    // Closing the children gives the frame its own menus back.
    plain->close();
    child->close();
    // Qt deletes a closed window later, from the event loop, so the test lets events run until the
    // area has no subwindows before it looks at the bar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(area->subWindowList().isEmpty()); })) << "area->subWindowList().isEmpty()";
    EXPECT_EQ(Titles(frame.menuBar()), own);
}

} // namespace
