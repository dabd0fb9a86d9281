// The magnifier without a server: the part of the picture it takes around a point (kept inside the
// picture, empty outside it), its kinds, its window and its marking on the master view; and the
// page frame's zoom tool, whose dragged rectangle fills the view and whose click zooms one step.
#include "media/widgets/QIV_ImageView.h"
#include "support/FakeInteraction.h"
#include "topark/widgets/Fra_ImageEnSingleImage.h"
#include "topark/widgets/QIV_ImageEnExt.h"

#include <QAction>
#include <QComboBox>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Checks the magnifier first as plain arithmetic and then with simulated mouse presses on real
// widgets, and last the zoom tool of the page frame. The table here fixes what
// QivImageEnExtZoomRect returns; the next test uses the same function to work out what the live
// magnifier should show, so an error in the arithmetic has to be caught here. The widget tests
// convert picture points to screen positions with BitmapToScreen.
TEST(ToparkMagnifier, TakesThePartAroundThePointInsideThePicture)
{
    // The point, bitmap and expected rectangle are in picture points, the view is in screen
    // pixels, and both zooms are percentages.
    struct Case {
        const char* what;
        QPoint at;
        QSize bitmap;
        QSize view;
        int zoom;
        double masterZoom;
        QRect expected;
    };
    // Each side is the view's side times 100/zoom times 100/masterZoom, centred on the point: with
    // the master at 50, 320 becomes 640 and the left edge 500 - 320 = 180. The rectangle is then
    // pushed inside the picture: at x 990 it would start at 830 but is held at 1000 - 320 = 680.
    // In the rounded row 100/3 gives 33, and the corner lies 16 points before the centre. A point
    // at x 0 already counts as outside, as does x 1000.
    const Case cases[] = {
        {"middle", {500, 400}, {1000, 800}, {320, 240}, 100, 100, QRect(340, 280, 320, 240)},
        {"zoomed twice by the magnifier", {500, 400}, {1000, 800}, {320, 240}, 200, 100, QRect(420, 340, 160, 120)},
        {"master at 50 %", {500, 400}, {1000, 800}, {320, 240}, 100, 50, QRect(180, 160, 640, 480)},
        {"near the left and top edges", {10, 5}, {1000, 800}, {320, 240}, 100, 100, QRect(0, 0, 320, 240)},
        {"near the right edge, ends at the width", {990, 400}, {1000, 800}, {320, 240}, 100, 100, QRect(680, 280, 320, 240)},
        {"near the bottom edge", {500, 799}, {1000, 800}, {320, 240}, 100, 100, QRect(340, 560, 320, 240)},
        {"never wider than the picture", {50, 50}, {100, 100}, {320, 240}, 100, 100, QRect(0, 0, 100, 100)},
        {"rounded", {500, 400}, {1000, 800}, {100, 100}, 300, 100, QRect(484, 384, 33, 33)},
        {"on the left edge", {0, 400}, {1000, 800}, {320, 240}, 100, 100, QRect()},
        {"on the right edge", {1000, 400}, {1000, 800}, {320, 240}, 100, 100, QRect()},
        {"above", {500, -3}, {1000, 800}, {320, 240}, 100, 100, QRect()},
        {"no picture", {1, 1}, {0, 0}, {320, 240}, 100, 100, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QivImageEnExtZoomRect(c.at, c.bitmap, c.view, c.zoom, c.masterZoom), c.expected) << c.what;
}

TEST(ToparkMagnifier, ShowsAndMarksThePartWhileTheButtonIsHeld)
{
    TScopedFakeInteraction user;
    TQivImageEnExt magnifier;
    EXPECT_EQ(magnifier.Magnifier(), mtNone);
    // With no kind chosen, asking for the panner has no effect.
    magnifier.SetPannerVisible(true);
    EXPECT_FALSE(magnifier.PannerVisible());
    EXPECT_EQ(magnifier.Zoom(), 100);
    EXPECT_EQ(magnifier.ZoomWidth(), 320);
    EXPECT_EQ(magnifier.ZoomHeight(), 240);
    // The floating kind works as the popup window, and reads back so.
    magnifier.SetMagnifier(mtFloating);
    EXPECT_EQ(magnifier.Magnifier(), mtPopup);
    ASSERT_NE(magnifier.PopupForm(), nullptr);
    EXPECT_TRUE(magnifier.PopupForm()->isVisible());
    // Hides the window but keeps it, so PopupForm can still be asked.
    magnifier.SetMagnifier(mtNone);
    EXPECT_FALSE(magnifier.PopupForm()->isVisible());

    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // One red point in a white picture makes the comparison of the copied part below depend on its
    // position.
    picture.setPixelColor(700, 300, Qt::red);
    TQivImageView master;
    master.resize(400, 300);
    master.SetImage(picture);
    master.SetZoom(100);
    master.show();
    magnifier.SetImageEnView(&master);

    // Without a kind the master's mouse does nothing.
    QTest::mousePress(master.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(master.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(magnifier.ZoomRect().isEmpty());
    EXPECT_TRUE(master.LensRect().isEmpty());

    magnifier.SetMagnifier(mtPopup);
    magnifier.SetZoom(400);
    const QPoint at = master.BitmapToScreen(QRectF(700, 300, 1, 1)).topLeft();
    QTest::mousePress(master.viewport(), Qt::LeftButton, {}, at);
    // The real viewport is measured instead of assuming 320 by 240, since the window's layout
    // decides its size.
    const QSize view = magnifier.PopupImageEnView()->viewport()->size();
    // At zoom 400 over a master at 100, a view of 320 by 240 would take 80 by 60 points from (660,
    // 270).
    const QRect expected = QivImageEnExtZoomRect(QPoint(700, 300), picture.size(), view, 400, master.Zoom());
    // Stops here if empty, as the comparisons below could then pass with nothing shown.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(magnifier.ZoomRect(), expected);
    EXPECT_EQ(magnifier.PopupImageEnView()->Image(), picture.copy(expected));
    EXPECT_EQ(magnifier.PopupImageEnView()->Zoom(), 400);
    EXPECT_EQ(magnifier.PopupForm()->windowTitle(), QStringLiteral("Zoom 400% "));
    EXPECT_EQ(master.LensRect(), master.BitmapToScreen(expected));
    QTest::mouseRelease(master.viewport(), Qt::LeftButton, {}, at);

    // The magnifier's filter menu chooses how its view draws.
    magnifier.SelectFilter(QStringLiteral("nearest"));
    EXPECT_EQ(magnifier.FilterName(), QStringLiteral("Nearest"));
    EXPECT_EQ(magnifier.PopupImageEnView()->Smoothing(), TQivImageView::smNever);
    magnifier.SelectFilter(QStringLiteral("Lanczos3"));
    EXPECT_EQ(magnifier.PopupImageEnView()->Smoothing(), TQivImageView::smAlways);
}

TEST(ToparkPageFrame, TheZoomToolZoomsToADraggedRectangleAndStepsOnAClick)
{
    TScopedFakeInteraction user;
    std::unique_ptr<TframeImageEnSingleImage> frame(TQivObjectViewerFrame::Create<TframeImageEnSingleImage>(nullptr));
    frame->resize(600, 500);
    frame->show();
    QImage picture(1000, 800, QImage::Format_RGB32);
    picture.fill(Qt::white);
    frame->Viewer->SetImage(picture);
    frame->Viewer->SetZoom(50);
    // The two tools exclude each other: checking one unchecks the other.
    frame->acZoomTool->setChecked(true);
    EXPECT_FALSE(frame->acScrollTool->isChecked());
    QWidget* area = frame->Viewer->viewport();

    // A rectangle of 200 by 100 picture points is dragged: it fills the view as far as its shape allows.
    const QRect marked(200, 300, 200, 100);
    const QRect screen = frame->Viewer->BitmapToScreen(marked);
    QTest::mousePress(area, Qt::LeftButton, {}, screen.topLeft());
    QTest::mouseMove(area, screen.bottomRight());
    EXPECT_FALSE(frame->Viewer->LensRect().isEmpty());
    QTest::mouseRelease(area, Qt::LeftButton, {}, screen.bottomRight());
    EXPECT_TRUE(frame->Viewer->LensRect().isEmpty());
    const QSize size = area->size();
    // The tighter side decides: a view of 580 by 420 would give min(290, 420) = 290.
    const double expected = std::min(size.width() * 100.0 / marked.width(), size.height() * 100.0 / marked.height());
    // The drag ends on whole pixels, and bottomRight lies one pixel inside the width and height.
    // At zoom 50 the mark is about 100 by 50 pixels, so that pixel alone is 1 to 2 %.
    EXPECT_NEAR(frame->Zoom(), expected, expected * 0.03);
    const QPointF centre = frame->Viewer->VisibleBitmapRect().center();
    // The middle of the marked rectangle: 200 + 100 and 300 + 50.
    EXPECT_NEAR(centre.x(), 300, 3);
    EXPECT_NEAR(centre.y(), 350, 3);
    // A whole zoom is written without decimals, any other with one, in the user's locale.
    EXPECT_EQ(frame->cboZoomLevel->currentText(), QLocale().toString(frame->Zoom(), 'f', frame->Zoom() == qRound(frame->Zoom()) ? 0 : 1));

    // A click without a drag zooms one step in, the right button one step out.
    const double before = frame->Zoom();
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(100, 100));
    // The step is added to the zoom as it stands, without rounding to a multiple of 25, so the
    // right button leads back to the same value.
    EXPECT_DOUBLE_EQ(frame->Zoom(), before + 25);
    QTest::mouseClick(area, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_DOUBLE_EQ(frame->Zoom(), before);
}
