// The picture viewer's arithmetic: zoom steps, the lens, the id list in text form, the page text.
#include "media/QIV_ImageViewerSteps.h"

#include "platform/common/QivException.h"

#include <gtest/gtest.h>

TEST(ImageViewerSteps, ZoomStepsRoundHalfToEvenAndAlwaysMove)
{
    struct Case {
        double zoom;
        int in, out;
    };
    const Case cases[] = {
        {1, 2, 1},         // 1.25 rounds to 1: a step in still grows; out stays at 1
        {2, 3, 2},         // 2.5 rounds to 2 (half to even): a step in still grows; 1.6 rounds to 2
        {6, 8, 5},         // 7.5 rounds to 8, 4.8 to 5
        {10, 12, 8},       // 12.5 rounds to 12
        {99, 124, 79},     // 123.75, 79.2
        {100, 125, 80},
        {101, 126, 81},    // 126.25, 80.8
        {99.6, 125, 80},   // the shown zoom is rounded first
        {3200, 4000, 2560},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QivZoomInStep(c.zoom), c.in) << c.zoom;
        EXPECT_EQ(QivZoomOutStep(c.zoom), c.out) << c.zoom;
    }
    EXPECT_EQ(QivRoundHalfEven(2.5), 2);
    EXPECT_EQ(QivRoundHalfEven(3.5), 4);
}

TEST(ImageViewerSteps, LensCopiesOnlyInsideThePicture)
{
    // The 50-pixel lens around (100, 80).
    const QRect screen = QivZoomLensScreenRect(QPoint(100, 80), 50, 50);
    EXPECT_EQ(screen, QRect(QPoint(75, 55), QSize(50, 50)));
    EXPECT_EQ(screen.width(), screen.height());
    // An odd size: div truncates, both sides alike.
    EXPECT_EQ(QivZoomLensScreenRect(QPoint(10, 10), 51, 51), QRect(QPoint(-15, -15), QSize(50, 50)));

    // At zoom 200 the lens shows 26 x 26 picture pixels, at 100 51 x 51.
    EXPECT_EQ(QivZoomLensPictureSide(50, 200), 25);
    EXPECT_EQ(QivZoomLensPictureSide(50, 100), 50);
    EXPECT_EQ(QivZoomLensPictureSide(50, 0), 0);

    const QSize picture(640, 427);
    struct Case {
        QPoint corner;
        QRect source;
    };
    const Case cases[] = {
        {{100, 100}, QRect(100, 100, 26, 26)},   // inside
        {{-10, -5}, QRect(0, 0, 16, 21)},        // top left corner: clamped
        {{630, 420}, QRect(630, 420, 10, 7)},    // bottom right corner: clamped
        {{-10, 410}, QRect(0, 410, 16, 17)},     // bottom left
        {{700, 500}, QRect()},                   // wholly outside: nothing
    };
    for (const Case& c : cases) {
        const QRect r = QivZoomLensSourceRect(c.corner, 25, picture);
        if (c.source.isEmpty())
            EXPECT_TRUE(r.isEmpty()) << c.corner.x();
        else
            EXPECT_EQ(r, c.source) << c.corner.x() << "," << c.corner.y();
    }
}

TEST(ImageViewerSteps, IdListInTextForm)
{
    EXPECT_EQ(QivParseMediafileIds(QStringLiteral("12")), QVector<qint64>({12}));
    EXPECT_EQ(QivParseMediafileIds(QStringLiteral("12#13#14")), QVector<qint64>({12, 13, 14}));
    // A "#" at the end adds no id, nor does a blank tail.
    EXPECT_EQ(QivParseMediafileIds(QStringLiteral("12#13#")), QVector<qint64>({12, 13}));
    EXPECT_EQ(QivParseMediafileIds(QStringLiteral("12# ")), QVector<qint64>({12}));
    // The whole 64-bit id is kept.
    EXPECT_EQ(QivParseMediafileIds(QStringLiteral("5000000000#1")), QVector<qint64>({5000000000LL, 1}));

    // No pieces at all.
    for (const QString& text : {QString(), QStringLiteral(" ")}) {
        try {
            QivParseMediafileIds(text);
            ADD_FAILURE() << "no error for an empty list";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QivImageViewerNoIdsText);
        }
    }
    // An empty first piece, an empty piece in the middle, a piece that is no number.
    for (const QString& text : {QStringLiteral("#12"), QStringLiteral("12##13"), QStringLiteral("12#x")})
        EXPECT_THROW(QivParseMediafileIds(text), Exception) << text.toStdString();
}

TEST(ImageViewerSteps, PageText)
{
    EXPECT_EQ(QivImageViewerPageText(0, 1), QStringLiteral("1 av 1"));
    EXPECT_EQ(QivImageViewerPageText(2, 3), QStringLiteral("3 av 3"));
}

// A copy is the stored file itself when it keeps the stored file's format: extensions of one
// format count as the same, and the dialog offers that format first.
TEST(ImageViewerSteps, TheStoredFilesFormatComesFirst)
{
    EXPECT_TRUE(QivSameImageFormat(QStringLiteral("jpeg"), QStringLiteral("JPG")));
    EXPECT_TRUE(QivSameImageFormat(QStringLiteral("TIFF"), QStringLiteral("tif")));
    EXPECT_TRUE(QivSameImageFormat(QStringLiteral("cr2"), QStringLiteral("CR2")));
    EXPECT_FALSE(QivSameImageFormat(QStringLiteral("png"), QStringLiteral("jpg")));
    EXPECT_FALSE(QivSameImageFormat(QString(), QString()));
    EXPECT_EQ(QivImageSaveFilter(QStringLiteral("tif")),
              QStringLiteral("TIFF (*.tif *.tiff);;JPEG (*.jpg *.jpeg *.jpe *.jfif);;PNG (*.png);;BMP (*.bmp)"));
    EXPECT_TRUE(QivImageSaveFilter(QStringLiteral("JPEG")).startsWith(QStringLiteral("JPEG (")));
    EXPECT_TRUE(QivImageSaveFilter(QStringLiteral("gif")).startsWith(QStringLiteral("GIF (*.gif);;JPEG (")));
    EXPECT_TRUE(QivImageSaveFilter(QString()).startsWith(QStringLiteral("JPEG (")));
}
