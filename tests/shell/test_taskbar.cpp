// The window task bar: its geometry and caption fitting as tables of cases, and the bar following
// the children of an MDI area.
#include "shell/widgets/llTaskBar.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TllTaskBarMetrics Bar(int AWidth, int AHeight, int AButtons = 0, int AActive = -1)
{
    TllTaskBarMetrics m;
    m.Width = AWidth;
    m.Height = AHeight;
    m.ButtonCount = AButtons;
    m.ActiveButton = AActive;
    return m;
}

TEST(TaskBarGeometry, SizeCorrectionKeepsWholeRows)
{
    struct Case {
        TllTaskBarKind kind;
        bool picture;
        QSize asked, given;
    };
    const Case cases[] = {
        {lltbHorizontal, false, {300, 30}, {300, 26}},  // one row
        {lltbHorizontal, false, {300, 40}, {300, 50}},  // two rows
        {lltbHorizontal, false, {300, 38}, {300, 50}},  // one and a half rows: halves to even
        {lltbHorizontal, false, {300, 62}, {300, 50}},  // two and a half: to even again
        {lltbHorizontal, false, {300, 26}, {300, 26}},  // already whole
        {lltbHorizontal, false, {300, 5}, {300, 26}},   // at least one row
        {lltbHorizontal, false, {10, 26}, {44, 26}},    // at least a button and the scroll bar wide
        {lltbHorizontal, true, {10, 26}, {68, 26}},     // ... and the picture
        {lltbVertical, false, {10, 100}, {26, 92}},     // three buttons and the scroll bar
        {lltbVertical, true, {60, 100}, {60, 92}},      // two buttons, the scroll bar and the picture
    };
    for (const Case& c : cases) {
        TllTaskBarMetrics m = Bar(c.asked.width(), c.asked.height());
        m.Kind = c.kind;
        m.HasPicture = c.picture;
        EXPECT_EQ(llCorrectTaskBarSize(m, c.asked), c.given)
            << "kind " << c.kind << " picture " << c.picture << " asked " << c.asked.width() << "x" << c.asked.height();
    }
}

TEST(TaskBarGeometry, LayoutAndPaging)
{
    struct Case {
        const char* what;
        TllTaskBarMetrics metrics;
        int width, perLine, lines, page, first, scrollMax, scrollPosition;
        bool scrollBar;
    };
    TllTaskBarMetrics vertical = Bar(100, 100, 10);
    vertical.Kind = lltbVertical;
    TllTaskBarMetrics picture = Bar(1000, 26, 3);
    picture.HasPicture = true;
    const Case cases[] = {
        {"few buttons get the maximum width", Bar(1000, 26, 3), 150, 6, 1, 6, 0, 1, 1, false},
        {"many buttons shrink to the minimum and page", Bar(1000, 26, 100, 0), 22, 40, 3, 40, 0, 3, 1, true},
        {"the active button is on the page shown", Bar(1000, 26, 100, 95), 22, 40, 3, 40, 56, 4, 3, true},
        {"two rows share the buttons", Bar(400, 50, 10), 77, 5, 2, 10, 0, 1, 1, false},
        {"no buttons", Bar(300, 26, 0), 150, 1, 0, 1, 0, 1, 1, false},
        {"a picture takes its strip", picture, 150, 6, 1, 6, 0, 1, 1, false},
        {"a vertical bar pages by columns", vertical, 96, 3, 4, 3, 0, 4, 1, true},
    };
    for (const Case& c : cases) {
        const TllTaskBarLayout l = llComputeTaskBarLayout(c.metrics);
        EXPECT_EQ(l.ButtonWidth, c.width) << c.what;
        EXPECT_EQ(l.ButtonsInLine, c.perLine) << c.what;
        EXPECT_EQ(l.Lines, c.lines) << c.what;
        EXPECT_EQ(l.Page, c.page) << c.what;
        EXPECT_EQ(l.FirstButton, c.first) << c.what;
        EXPECT_EQ(l.ScrollMax, c.scrollMax) << c.what;
        EXPECT_EQ(l.ScrollPosition, c.scrollPosition) << c.what;
        EXPECT_EQ(l.ScrollBarVisible, c.scrollBar) << c.what;
    }

    // Where the buttons stand: row by row, two pixels apart; outside the page, nowhere.
    TllTaskBarMetrics two = Bar(400, 50, 10);
    const TllTaskBarLayout l = llComputeTaskBarLayout(two);
    EXPECT_EQ(llTaskButtonRect(two, l, 0), QRect(2, 2, 77, 22));
    EXPECT_EQ(llTaskButtonRect(two, l, 1), QRect(81, 2, 77, 22));
    EXPECT_EQ(llTaskButtonRect(two, l, 5), QRect(2, 26, 77, 22));
    TllTaskBarMetrics many = Bar(1000, 26, 100, 95);
    const TllTaskBarLayout paged = llComputeTaskBarLayout(many);
    EXPECT_TRUE(llTaskButtonRect(many, paged, 0).isEmpty());
    EXPECT_EQ(llTaskButtonRect(many, paged, 95), QRect(2 + 39 * 24, 2, 22, 22));
    EXPECT_EQ(llTaskButtonRect(vertical, llComputeTaskBarLayout(vertical), 2), QRect(2, 50, 96, 22));
    // A picture at the left moves the buttons right.
    picture.PictureAlign = paLeftTop;
    EXPECT_EQ(llTaskButtonRect(picture, llComputeTaskBarLayout(picture), 0), QRect(28, 2, 150, 22));

    // Scrolling a line pages; the last page is full.
    EXPECT_EQ(llScrollFirstButton(0, 40, 100, true), 40);
    EXPECT_EQ(llScrollFirstButton(40, 40, 100, true), 60);
    EXPECT_EQ(llScrollFirstButton(60, 40, 100, false), 20);
    EXPECT_EQ(llScrollFirstButton(20, 40, 100, false), 0);
    EXPECT_EQ(llScrollFirstButton(0, 40, 30, true), 0);
    // The scroll bar stands at the right edge of a horizontal bar, left of a picture there.
    EXPECT_EQ(llScrollBarRect(Bar(300, 26)), QRect(282, 2, 16, 22));
    TllTaskBarMetrics pictureRight = Bar(300, 26);
    pictureRight.HasPicture = true;
    EXPECT_EQ(llScrollBarRect(pictureRight), QRect(258, 2, 16, 22));
}

TEST(TaskBarGeometry, PictureRectangle)
{
    TllTaskBarMetrics m = Bar(1000, 26);
    m.HasPicture = true;
    const QSize picture(44, 22);
    // Scaled to the strip's width, then centred.
    EXPECT_EQ(llPictureRect(m, picture, {}), QRect(976, 7, 21, 10));
    // Without keeping the ratio it fills the strip; a bevel takes a pixel on every side.
    EXPECT_EQ(llPictureRect(m, picture, {false, false, true, true}), QRect(976, 2, 21, 21));
    EXPECT_EQ(llPictureRect(m, picture, {true, false, true, true}), QRect(977, 3, 19, 19));
    // At the left and top, not centred.
    m.PictureAlign = paLeftTop;
    EXPECT_EQ(llPictureRect(m, picture, {false, true, true, false}), QRect(2, 2, 21, 10));
    // Nothing to draw.
    EXPECT_TRUE(llPictureRect(m, QSize(1, 20), {}).isEmpty());
    m.HasPicture = false;
    EXPECT_TRUE(llPictureRect(m, picture, {}).isEmpty());
}

TEST(TaskBarGeometry, CaptionFitting)
{
    // Every character 7 pixels wide.
    const auto width = [](const QString& t) { return int(t.size()) * 7; };
    struct Case {
        const char* caption;
        int buttonWidth, glyph;
        const char* shown;
        bool hint;
    };
    const Case cases[] = {
        {"SQL", 150, 16, "SQL", false},                           // fits: no hint
        {"Søkeskjema Fotoark", 150, 16, "Søkeskjema Fot...", true}, // cut to what fits before "..."
        {"Søkeskjema", 40, 0, "S...", true},                       // room for one character
        {"Søkeskjema", 40, 16, "S...", true},                      // no room left after "...": the first one
        {"Søkeskjema", 22, 16, "Søkeskjema", true},                // no room at all: the whole, as hint
        {"", 150, 16, "", false},                                  // nothing to show
    };
    for (const Case& c : cases) {
        const TllFittedCaption fitted =
            llFitCaption(QString::fromUtf8(c.caption), c.buttonWidth, c.glyph, width);
        EXPECT_EQ(fitted.Caption, QString::fromUtf8(c.shown)) << c.caption << " in " << c.buttonWidth;
        EXPECT_EQ(fitted.ShowHint, c.hint) << c.caption << " in " << c.buttonWidth;
    }
}

TEST(TaskBarGeometry, ResizeEdges)
{
    const QSize size(100, 26);
    EXPECT_EQ(llResizeEdges(llalTop, {50, 25}, size), rYb);
    EXPECT_EQ(llResizeEdges(llalTop, {50, 0}, size), 0);
    EXPECT_EQ(llResizeEdges(llalBottom, {50, 0}, size), rYt);
    EXPECT_EQ(llResizeEdges(llalLeft, {99, 10}, size), rXb);
    EXPECT_EQ(llResizeEdges(llalRight, {0, 10}, size), rXt);
    EXPECT_EQ(llResizeEdges(llalNone, {0, 0}, size), rXt | rYt);
    EXPECT_EQ(llResizeEdges(llalClient, {0, 0}, size), 0);
}

// ---------------------------------------------------------------------------------------------

class TaskBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(800, 500);
        area = new QMdiArea(&frame);
        frame.setCentralWidget(area);
        bar = new TllTaskBar(&frame);
        bar->SetAlign(llalTop);
        bar->SetFlat(true);
        bar->setGeometry(0, 0, 800, 26);
        bar->SetForm(area);
        frame.show();
    }
    QMdiSubWindow* Open(const QString& ACaption)
    {
        auto* form = new QWidget;
        form->setWindowTitle(ACaption);
        QMdiSubWindow* sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(300, 200);
        sub->show();
        area->setActiveSubWindow(sub);
        return sub;
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (int i = 0; i < bar->ButtonCount(); ++i)
            captions << bar->Buttons(i)->FullCaption();
        return captions;
    }
    // The index of the button that is down (and bold); -1 when none is; -2 when the buttons
    // disagree.
    int DownButton() const
    {
        int down = -1;
        for (int i = 0; i < bar->ButtonCount(); ++i) {
            TllTaskButton* b = bar->Buttons(i);
            if (b->Down() != b->font().bold())
                return -2;
            if (b->Down())
                down = down == -1 ? i : -2;
        }
        return down;
    }
    QMainWindow frame;
    QMdiArea* area = nullptr;
    TllTaskBar* bar = nullptr;
};

TEST_F(TaskBarTest, FollowsChildrenOpeningClosingAndRenaming)
{
    QMdiSubWindow* a = Open(QStringLiteral("Søkeskjema Fotoark"));
    QMdiSubWindow* b = Open(QStringLiteral("Utforsker"));
    QMdiSubWindow* c = Open(QStringLiteral("SQL"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar->ButtonCount()) == (3); })) << "bar->ButtonCount() == 3";
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Søkeskjema Fotoark"), QStringLiteral("Utforsker"),
                                       QStringLiteral("SQL")}));
    EXPECT_EQ(bar->ButtonOf(a), bar->Buttons(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (DownButton()) == (2); })) << "DownButton() == 2";

    area->setActiveSubWindow(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (DownButton()) == (0); })) << "DownButton() == 0";

    // Renaming the child renames its button.
    c->widget()->setWindowTitle(QStringLiteral("SQL - kolvane"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar->Buttons(2)->FullCaption()) == (QStringLiteral("SQL - kolvane")); })) << "bar->Buttons(2)->FullCaption() == QStringLiteral(\"SQL - kolvane\")";

    // Closing a child removes its button; the others close up.
    b->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar->ButtonCount()) == (2); })) << "bar->ButtonCount() == 2";
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Søkeskjema Fotoark"), QStringLiteral("SQL - kolvane")}));
    EXPECT_EQ(bar->Buttons(1)->geometry().left(), bar->ButtonWidth() + 4);
    c->close();
    a->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar->ButtonCount()) == (0); })) << "bar->ButtonCount() == 0";
}

TEST_F(TaskBarTest, ClickMinimisesAndRestores)
{
    Open(QStringLiteral("Første"));
    QMdiSubWindow* second = Open(QStringLiteral("Andre"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar->ButtonCount()) == (2); })) << "bar->ButtonCount() == 2";
    ASSERT_TRUE(QTest::qWaitFor([&] { return (DownButton()) == (1); })) << "DownButton() == 1";

    // The active child's button minimises it, and the minimised child is hidden.
    QTest::mouseClick(bar->Buttons(1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(second->isMinimized()); })) << "second->isMinimized()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(second->isHidden()); })) << "second->isHidden()";
    // Its button stays on the bar, the way back to it.
    EXPECT_EQ(bar->ButtonCount(), 2);

    // Clicking it again brings it back, active.
    QTest::mouseClick(bar->Buttons(1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!second->isMinimized()); })) << "!second->isMinimized()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(second->isVisible()); })) << "second->isVisible()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return (area->currentSubWindow()) == (second); })) << "area->currentSubWindow() == second";
    ASSERT_TRUE(QTest::qWaitFor([&] { return (DownButton()) == (1); })) << "DownButton() == 1";

    // Another child's button activates it.
    QTest::mouseClick(bar->Buttons(0), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (DownButton()) == (0); })) << "DownButton() == 0";

    // Not hiding minimised children shows them again, minimised.
    second->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(second->isHidden()); })) << "second->isHidden()";
    bar->SetHideMinimizedMDI(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(second->isVisible()); })) << "second->isVisible()";
    EXPECT_TRUE(second->isMinimized());
}

TEST_F(TaskBarTest, PagesThroughManyChildrenAndFitsCaptions)
{
    bar->setGeometry(0, 0, 300, 26);
    QList<QMdiSubWindow*> children;
    for (int i = 0; i < 30; ++i)
        children << Open(QStringLiteral("Vindu %1 med en lang tittel").arg(i + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar->ButtonCount()) == (30); })) << "bar->ButtonCount() == 30";
    // The page shown holds the active (last) child's button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(bar->Buttons(29)->isVisible()); })) << "bar->Buttons(29)->isVisible()";
    EXPECT_TRUE(bar->ScrollBar()->isVisible());
    EXPECT_EQ(bar->ButtonWidth(), bar->MinButtonWidth());
    EXPECT_FALSE(bar->Buttons(0)->isVisible());
    // A cut caption has the whole as hint.
    EXPECT_TRUE(bar->Buttons(29)->HintShown());
    EXPECT_EQ(bar->Buttons(29)->toolTip(), QStringLiteral("Vindu 30 med en lang tittel"));

    // A line up on the scroll bar shows the page before.
    const int first = bar->FirstButton();
    bar->ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_LT(bar->FirstButton(), first);
    EXPECT_TRUE(bar->Buttons(bar->FirstButton())->isVisible());
    EXPECT_FALSE(bar->Buttons(29)->isVisible());

    // Asking for a height that is no whole number of rows gives whole rows.
    bar->setMinimumHeight(0);
    bar->setMaximumHeight(QWIDGETSIZE_MAX);
    bar->resize(300, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar->height()) == (50); })) << "bar->height() == 50";
    // The maximum width may not go below the minimum.
    bar->SetMaxButtonWidth(10);
    EXPECT_EQ(bar->MaxButtonWidth(), 150);
}

} // namespace
