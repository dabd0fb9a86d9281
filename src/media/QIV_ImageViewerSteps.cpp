/*
 * Stateless helpers for a picture viewer: whole-number zoom steps, lens rectangles, parsing of an
 * id list, a page label, a placeholder picture and a save-dialog filter. The zoom steps and the
 * lens side share one rounding function, so they agree on halves. The format questions are
 * answered from one static table, in which a format is recognised by the address of its entry.
 */
#include "media/QIV_ImageViewerSteps.h"

#include "basis/L1String.h"
#include "platform/common/QivException.h"

#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

int QivRoundHalfEven(double AValue)
{
    // nearbyint follows the current rounding mode, by default to nearest with halves to even: 2.5
    // gives 2, 3.5 gives 4.
    return int(std::nearbyint(AValue));
}

int QivZoomInStep(double AZoom)
{
    const int z = QivRoundHalfEven(AZoom);
    // At 2 the product 2.5 rounds back to 2, so z + 1 takes over and gives 3; 100 gives 125.
    return std::max(z + 1, QivRoundHalfEven(z * 1.25));
}

int QivZoomOutStep(double AZoom)
{
    const int z = QivRoundHalfEven(AZoom);
    // The lower bound catches a zoom that rounds to 0, which comes out as 1; 100 gives 80.
    return std::max(1, QivRoundHalfEven(z * 0.8));
}

QRect QivZoomLensScreenRect(const QPoint& AMouse, int AWidth, int AHeight)
{
    // Integer halves: a width of 101 reaches 50 to either side, so the rectangle is 100 wide.
    const int left = AMouse.x() - AWidth / 2;
    const int top = AMouse.y() - AHeight / 2;
    const int right = AMouse.x() + AWidth / 2;
    const int bottom = AMouse.y() + AHeight / 2;
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

int QivZoomLensPictureSide(int AScreenSide, double AZoom)
{
    // Keeps the division below from a zero or negative zoom; at 200 % a lens of 150 covers 75
    // picture pixels.
    if (AZoom <= 0)
        return 0;
    return QivRoundHalfEven(AScreenSide * 100.0 / AZoom);
}

QRect QivZoomLensSourceRect(const QPoint& APictureTopLeft, int ASide, const QSize& APictureSize)
{
    const QRect wanted(APictureTopLeft, QSize(ASide + 1, ASide + 1));
    // With the corner at (-10, -10) and side 50, the wanted 51 x 51 square shrinks to 41 x 41 at
    // (0, 0).
    return wanted.intersected(QRect(QPoint(0, 0), APictureSize));
}

QVector<qint64> QivParseMediafileIds(const QString& AText)
{
    QStringList pieces;
    if (L1SplitString(pieces, AText, QLatin1Char('#')) == 0)
        throw Exception(QivImageViewerNoIdsText);
    QVector<qint64> ids;
    for (const QString& piece : pieces) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        // One bad piece rejects the whole text; blanks around a number are tolerated.
        if (!ok)
            throw Exception(QStringLiteral("'%1' er ikke et gyldig heltall").arg(piece));
        ids << id;
    }
    return ids;
}

QString QivImageViewerPageText(int AIndex, int ACount)
{
    return QStringLiteral("%1 av %2").arg(AIndex + 1).arg(ACount);
}

QImage QivUnknownPicture()
{
    // A grey card with a question mark.
    QImage picture(96, 96, QImage::Format_RGB32);
    picture.fill(QColor(0xe0, 0xe0, 0xe0));
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 3));
    // The inset leaves one free pixel outside the 3-wide border on each side.
    painter.drawRect(picture.rect().adjusted(2, 2, -3, -3));
    QFont font = painter.font();
    font.setPixelSize(56);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("?"));
    return picture;
}

namespace {

struct TImageFormat {
    const char* Name;
    QStringList Suffixes;
};

const QList<TImageFormat>& ImageFormats()
{
    // Built once and kept, since FormatOf hands out pointers into it.
    static const QList<TImageFormat> formats{
        {"JPEG", {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif")}},
        {"TIFF", {QStringLiteral("tif"), QStringLiteral("tiff")}},
        {"PNG", {QStringLiteral("png")}},
        {"BMP", {QStringLiteral("bmp")}},
    };
    return formats;
}

const TImageFormat* FormatOf(const QString& ASuffix)
{
    for (const TImageFormat& format : ImageFormats())
        if (format.Suffixes.contains(ASuffix.toLower()))
            return &format;
    return nullptr;
}

QString FilterEntry(const QString& AName, const QStringList& ASuffixes)
{
    QStringList patterns;
    for (const QString& suffix : ASuffixes)
        patterns << QStringLiteral("*.") + suffix;
    return AName + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace

bool QivSameImageFormat(const QString& ASuffix, const QString& AOtherSuffix)
{
    if (ASuffix.isEmpty() || AOtherSuffix.isEmpty())
        return false;
    if (ASuffix.compare(AOtherSuffix, Qt::CaseInsensitive) == 0)
        return true;
    const TImageFormat* format = FormatOf(ASuffix);
    // Both must find the same entry; two unknown suffixes match only by the comparison above.
    return format && format == FormatOf(AOtherSuffix);
}

QString QivImageSaveFilter(const QString& AStoredSuffix)
{
    QStringList entries;
    const TImageFormat* stored = AStoredSuffix.isEmpty() ? nullptr : FormatOf(AStoredSuffix);
    // "webp" is in no entry, so "WEBP (*.webp)" comes first, followed by the known formats.
    if (!AStoredSuffix.isEmpty() && !stored)
        entries << FilterEntry(AStoredSuffix.toUpper(), {AStoredSuffix.toLower()});
    if (stored)
        entries << FilterEntry(QString::fromLatin1(stored->Name), stored->Suffixes);
    for (const TImageFormat& format : ImageFormats())
        if (&format != stored)
            entries << FilterEntry(QString::fromLatin1(format.Name), format.Suffixes);
    return entries.join(QStringLiteral(";;"));
}
