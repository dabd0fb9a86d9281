#pragma once
// The picture viewer's arithmetic, apart from its window: zoom steps, the zoom lens, the list of
// media file ids in text form and the page text.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

inline const QString QivImageViewerNoPicturesText = QStringLiteral("Ingen bilder å vise");
inline const QString QivImageViewerNoIdsText = QStringLiteral("Mystisk intern feil i forbindelse med visning av etnokort");

// Rounds to the nearest integer, halves to the even neighbour.
int QivRoundHalfEven(double AValue);
// The zoom after one step in (x 1.25) or out (x 0.8) from the zoom AZoom (a percentage, rounded
// first). A step in always grows, also from 1 % and 2 %; a step out never goes below 1 %.
int QivZoomInStep(double AZoom);
int QivZoomOutStep(double AZoom);

// The lens square on screen around the mouse position: AWidth div 2 and AHeight div 2 to either side.
QRect QivZoomLensScreenRect(const QPoint& AMouse, int AWidth, int AHeight);
// The side of the lens in picture pixels at the zoom: round(side x 100 / zoom).
int QivZoomLensPictureSide(int AScreenSide, double AZoom);
// The square of the picture (side ASide + 1) the lens copies, from the picture coordinates of
// its top left corner, clamped to the picture; empty when the lens lies wholly outside it.
QRect QivZoomLensSourceRect(const QPoint& APictureTopLeft, int ASide, const QSize& APictureSize);

// The ids of a text of decimal numbers joined by "#": an empty piece in the middle counts (and
// fails converting), a blank tail after the last "#" is dropped. No pieces: QivImageViewerNoIdsText;
// a piece that is no number raises the conversion error.
QVector<qint64> QivParseMediafileIds(const QString& AText);
// "2 av 5" for the index 1 of 5 ids.
QString QivImageViewerPageText(int AIndex, int ACount);

// Whether two file extensions name the same picture format (jpg and jpeg, tif and tiff), case aside.
bool QivSameImageFormat(const QString& ASuffix, const QString& AOtherSuffix);
// The filter of the dialog that saves a copy: the formats a copy can be written in, the one of the
// extension AStoredSuffix (the stored file's) first; an unknown one gets an entry of its own.
QString QivImageSaveFilter(const QString& AStoredSuffix);

// The picture shown in place of one that cannot be shown.
QImage QivUnknownPicture();
