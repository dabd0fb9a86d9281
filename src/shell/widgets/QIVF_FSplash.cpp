/*
 * Draws the splash picture in code, rounds its corners and shows it in a frameless window with the
 * program's version on top. The constructor paints the corner pixels in a key colour, turns the
 * pixels of that colour transparent and keeps the result, which the version box later reads
 * through Picture(). It also sets the global SplashScreen, which the destructor clears again, so
 * that QivFreeSplashScreen can be called more than once.
 */
#include "shell/widgets/QIVF_FSplash.h"

#include "basis/QIV_Utilities.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TSplashScreen* SplashScreen = nullptr;

namespace {

// The corner coordinates in QivSplashCornerPixels are written out for exactly this size (columns
// 574 to 579, rows 344 to 349), so a change of width or height needs new coordinates there.
constexpr int kWidth = 580;
constexpr int kHeight = 350;

// The picture of the splash screen: drawn, as it carries only the product name.
QImage DrawSplashPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, kWidth, kHeight);
    g.setColorAt(0, QColor(0x1d, 0x35, 0x4f));
    g.setColorAt(1, QColor(0x3d, 0x6b, 0x8c));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Sans Serif"), 36, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(30, 140, kWidth - 60, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kolvane"));
    QFont sub(QStringLiteral("Sans Serif"), 12);
    p.setFont(sub);
    p.drawText(QRect(32, 200, kWidth - 60, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Fotoarkiv og samlingsforvaltning"));
    return image;
}

// Appends the pixels of one column with both ends included: 0 to 4 gives five points, equal ends
// give one, and y1 below y0 gives none.
void AddColumn(QList<QPoint>& points, int x, int y0, int y1)
{
    for (int y = y0; y <= y1; ++y)
        points << QPoint(x, y);
}

} // namespace

// This colour must not occur in the drawn picture, or holes would be cut in it. The gradient's red
// runs from 0x1d to 0x3d and the white text only raises it, so no drawn pixel has the red of 0
// used here.
QRgb QivSplashTransparentColor()
{
    return qRgb(0x00, 0x80, 0x00);
}

QList<QPoint> QivSplashCornerPixels()
{
    QList<QPoint> p;
    // top left
    AddColumn(p, 0, 0, 4);
    AddColumn(p, 1, 0, 2);
    AddColumn(p, 2, 0, 1);
    AddColumn(p, 3, 0, 0);
    // bottom left
    AddColumn(p, 0, 344, 349);
    AddColumn(p, 1, 346, 349);
    AddColumn(p, 2, 347, 349);
    AddColumn(p, 3, 348, 349);
    AddColumn(p, 4, 349, 349);
    AddColumn(p, 5, 349, 349);
    // top right
    AddColumn(p, 574, 0, 0);
    AddColumn(p, 575, 0, 0);
    AddColumn(p, 576, 0, 1);
    AddColumn(p, 577, 0, 2);
    AddColumn(p, 578, 0, 3);
    AddColumn(p, 579, 0, 5);
    // bottom right
    AddColumn(p, 574, 349, 349);
    AddColumn(p, 575, 349, 349);
    AddColumn(p, 576, 348, 349);
    AddColumn(p, 577, 347, 349);
    AddColumn(p, 578, 346, 349);
    AddColumn(p, 579, 344, 349);
    return p;
}

TSplashScreen::TSplashScreen(QWidget* AParent)
    : QWidget(AParent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashScreen"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::WaitCursor);
    setFixedSize(kWidth, kHeight);

    // The corners are painted in the transparent colour, which is then cut away.
    QImage picture = DrawSplashPicture();
    const QRgb transparent = QivSplashTransparentColor();
    for (const QPoint& pt : QivSplashCornerPixels())
        picture.setPixel(pt, transparent);
    // The comparison masks off the alpha byte and looks at red, green and blue alone.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == (transparent & 0xFFFFFF))
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    fPicture = QPixmap::fromImage(picture);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(0, 0, kWidth, kHeight);
    Image->setCursor(Qt::WaitCursor);
    Image->setAttribute(Qt::WA_TranslucentBackground);
    Image->setPixmap(fPicture);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();

    LblVersion = new QLabel(this);
    LblVersion->setObjectName(QStringLiteral("LblVersion"));
    LblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LblVersion->setAttribute(Qt::WA_TranslucentBackground);
    QFont font(QStringLiteral("Sans Serif"), 8, QFont::Bold);
    LblVersion->setFont(font);
    LblVersion->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    LblVersion->setText(QStringLiteral("Versjon ")
                        + FileVersionToText(GetFileVersionNumber(QCoreApplication::applicationFilePath())));
    // Right-aligned: the label starts at 502 when its text fits there, and otherwise grows to the
    // left, so that its right edge never passes the picture's right margin.
    LblVersion->adjustSize();
    const int width = qMax(LblVersion->width(), QFontMetrics(font).horizontalAdvance(LblVersion->text()) + 2);
    const int right = kWidth - 8;
    // With right at 572, a text 60 wide starts at 502 and its label is 70 wide; one 100 wide
    // starts at 472; one wider than 572 starts at 0.
    const int left = qMax(0, qMin(502, right - width));
    LblVersion->setGeometry(left, 32, right - left, LblVersion->height());

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
    SplashScreen = this;
}

TSplashScreen::~TSplashScreen()
{
    // Destroying an instance that the global does not point to leaves the global as it is.
    if (SplashScreen == this)
        SplashScreen = nullptr;
}

TSplashScreen* QivShowSplashScreen()
{
    auto* splash = new TSplashScreen();
    splash->show();
    splash->repaint();
    return splash;
}

void QivFreeSplashScreen()
{
    // Deleting null does nothing, and the destructor has reset the pointer after the first call.
    delete SplashScreen;
}
