/*
 * Shows one picture through a scroll area, keeping three coordinate systems apart: picture pixels,
 * pixels of the images held, and viewport pixels. The zoom, the scroll bars and Origin together
 * map picture to viewport, and painting, hit testing and centring all go through them. After a
 * change of picture, zoom, size or scroll position ViewChanged is emitted; a listener can then ask
 * WantedDetail for the part to fetch and hand it back through SetDetail.
 */
#include "media/widgets/QIV_ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {
// Percent of the picture's own size: at 3200 one picture pixel covers 32 by 32 screen pixels.
constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 3200;
} // namespace

TQivImageView::TQivImageView(QWidget* AParent) : QAbstractScrollArea(AParent)
{
    // Without tracking Qt sends move events only while a button is down, and MouseMovedTo would be
    // silent on a plain hover.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Button);
}

void TQivImageView::SetImage(const QImage& AImage)
{
    SetPicture(AImage, AImage.size());
}

void TQivImageView::SetPicture(const QImage& AOverview, const QSize& ASize)
{
    fImage = AOverview;
    // A null overview leaves the size empty too, whatever ASize says, so the scroll ranges fall to
    // 0.
    fSize = AOverview.isNull() ? QSize() : ASize;
    // The sharper part belongs to the picture before and would be painted over the new one.
    fDetail = QImage();
    fDetailRect = QRect();
    UpdateScrollBars();
    viewport()->update();
    emit ViewChanged();
}

// Emits no ViewChanged, so a listener that answers that signal with a detail does not set itself
// off again.
void TQivImageView::SetDetail(const QImage& ADetail, const QRect& ARect)
{
    fDetail = ADetail;
    fDetailRect = ADetail.isNull() ? QRect() : ARect;
    viewport()->update();
}

bool TQivImageView::WantedDetail(QRect* ARect, QSize* ASize) const
{
    if (fImage.isNull() || fSize.isEmpty())
        return false;
    // Pixels of the picture a pixel of the screen needs, and what the view holds.
    const double needed = std::min(1.0, fZoom / 100);
    // An overview 2000 wide of a picture 10000 wide holds 0.2. At zoom 20 that is enough; at zoom
    // 50 the view needs 0.5 and a detail is wanted. The factor 0.99 absorbs rounding of the image
    // sizes.
    const double held = double(fImage.width()) / fSize.width();
    if (held >= needed * 0.99)
        return false;
    const QRectF visible = VisibleBitmapRect();
    if (visible.isEmpty())
        return false;
    // The detail at hand still serves when it is sharp enough and covers all that is in sight.
    if (!fDetail.isNull() && double(fDetail.width()) / fDetailRect.width() >= needed * 0.99 &&
        QRectF(fDetailRect).contains(visible))
        return false;
    // A quarter of the part in sight around it, so that a small scroll needs nothing new.
    const QRectF margin = visible.adjusted(-visible.width() / 4, -visible.height() / 4, visible.width() / 4,
                                           visible.height() / 4);
    const QRect rect = margin.toAlignedRect().intersected(QRect(QPoint(0, 0), fSize));
    if (ARect)
        *ARect = rect;
    // With 1600 by 1200 picture pixels in sight at zoom 50, and room around them, the margin makes
    // ARect 2400 by 1800 and ASize 1200 by 900. The bounds keep at least one pixel and never ask
    // for more than the picture has.
    if (ASize)
        *ASize = (QSizeF(rect.size()) * needed).toSize().expandedTo(QSize(1, 1)).boundedTo(rect.size());
    return true;
}

void TQivImageView::DrawPicture(QPainter& APainter, const QRectF& ASource, const QRectF& ATarget) const
{
    if (fImage.isNull() || ASource.isEmpty())
        return;
    // AImageRect is the place the image takes in the picture, in picture pixels. fx and fy turn
    // picture pixels into pixels of the image, sx and sy turn them into target pixels, so sx / fx
    // is the real scaling of the image drawn.
    const auto draw = [&](const QImage& AImage, const QRectF& AImageRect) {
        const QRectF part = ASource.intersected(AImageRect);
        if (part.isEmpty())
            return;
        const double fx = AImage.width() / AImageRect.width();
        const double fy = AImage.height() / AImageRect.height();
        const QRectF from((part.x() - AImageRect.x()) * fx, (part.y() - AImageRect.y()) * fy, part.width() * fx,
                          part.height() * fy);
        const double sx = ATarget.width() / ASource.width();
        const double sy = ATarget.height() / ASource.height();
        const QRectF to(ATarget.x() + (part.x() - ASource.x()) * sx, ATarget.y() + (part.y() - ASource.y()) * sy,
                        part.width() * sx, part.height() * sy);
        // Smoothed where the pixels held are made smaller on the screen, as asked.
        APainter.setRenderHint(QPainter::SmoothPixmapTransform,
                               fSmoothing == smAlways || (fSmoothing == smBelowFullSize && sx / fx < 0.999));
        APainter.drawImage(to, AImage, from);
    };
    // The order matters: the overview fills the whole part first, then the detail covers it where
    // it reaches.
    draw(fImage, QRectF(QPointF(0, 0), QSizeF(fSize)));
    if (!fDetail.isNull())
        draw(fDetail, QRectF(fDetailRect));
}

QImage TQivImageView::Grab(const QRect& ARect, const QColor& ABackground) const
{
    if (ARect.isEmpty())
        return QImage();
    QImage grabbed(ARect.size(), fImage.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    grabbed.fill(ABackground);
    // Only the overlap with the picture is drawn, shifted by ARect's corner. For ARect at (-10, 0)
    // the picture starts at x 10 in the result and the background stays to its left.
    const QRect inside = ARect.intersected(QRect(QPoint(0, 0), fSize));
    if (!inside.isEmpty()) {
        QPainter painter(&grabbed);
        DrawPicture(painter, QRectF(inside), QRectF(inside.translated(-ARect.topLeft())));
    }
    return grabbed;
}

void TQivImageView::SetZoom(double AZoom)
{
    // Read before fZoom changes, since it depends on the zoom; afterwards the same picture point
    // is put back in the middle.
    const QPointF centre = VisibleBitmapRect().center();
    fZoom = std::clamp(AZoom, kMinZoom, kMaxZoom);
    UpdateScrollBars();
    CenterOn(centre);
    viewport()->update();
    emit ViewChanged();
}

void TQivImageView::Fit()
{
    if (fImage.isNull())
        return;
    const QSize area = viewport()->size();
    // The tighter direction decides: a picture of 2000 by 1000 in an area of 500 by 500 gives 25
    // and 50, so 25. SetZoom still limits the result to its range.
    const double zoom = std::min(area.width() * 100.0 / fSize.width(), area.height() * 100.0 / fSize.height());
    SetZoom(zoom);
}

// The picture's top left corner in the area: centred when it is smaller, else scrolled.
static QPointF Origin(const QSize& AArea, const QSizeF& AScaled, int AScrollX, int AScrollY)
{
    // Each direction is decided by itself, so a wide, low picture is scrolled across and centred
    // down.
    return QPointF(AScaled.width() < AArea.width() ? (AArea.width() - AScaled.width()) / 2 : -AScrollX,
                   AScaled.height() < AArea.height() ? (AArea.height() - AScaled.height()) / 2 : -AScrollY);
}

QPoint TQivImageView::ScreenToBitmap(const QPoint& APoint) const
{
    const QPointF origin = Origin(viewport()->size(), QSizeF(fSize) * (fZoom / 100),
                                  horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Rounded down, not towards zero: half a picture pixel left of the edge gives -1, outside the
    // picture, where a plain cast would give 0. The result is not limited to the picture.
    return QPoint(int(std::floor((APoint.x() - origin.x()) * 100 / fZoom)),
                  int(std::floor((APoint.y() - origin.y()) * 100 / fZoom)));
}

QRectF TQivImageView::VisibleBitmapRect() const
{
    const QPointF origin = Origin(viewport()->size(), QSizeF(fSize) * (fZoom / 100),
                                  horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The viewport's rectangle turned into picture pixels; the intersection then cuts off the
    // empty border around a small picture.
    const QRectF area(-origin * 100 / fZoom, QSizeF(viewport()->size()) * 100 / fZoom);
    return area.intersected(QRectF(QPointF(0, 0), QSizeF(fSize)));
}

void TQivImageView::CenterOn(const QPointF& APicturePoint)
{
    const double f = fZoom / 100;
    // The scroll bar limits the value to its range, so a point near the edge ends as close to the
    // middle as scrolling allows.
    horizontalScrollBar()->setValue(int(APicturePoint.x() * f - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(int(APicturePoint.y() * f - viewport()->height() / 2.0));
}

QRect TQivImageView::BitmapToScreen(const QRectF& ABitmapRect) const
{
    const QPointF origin = Origin(viewport()->size(), QSizeF(fSize) * (fZoom / 100),
                                  horizontalScrollBar()->value(), verticalScrollBar()->value());
    return QRectF(origin + ABitmapRect.topLeft() * fZoom / 100, ABitmapRect.size() * fZoom / 100).toRect();
}

void TQivImageView::ZoomToRect(const QRectF& ABitmapRect)
{
    const QRectF rect = ABitmapRect.normalized();
    // Drops a rectangle of less than one picture pixel, such as an empty one, which would divide
    // by zero below.
    if (rect.width() < 1 || rect.height() < 1)
        return;
    const QSize area = viewport()->size();
    SetZoom(std::min(area.width() * 100.0 / rect.width(), area.height() * 100.0 / rect.height()));
    // Must follow SetZoom, which restores the old centre and sets the scroll ranges this needs.
    CenterOn(rect.center());
}

void TQivImageView::SetSmoothing(TSmoothing ASmoothing)
{
    if (ASmoothing == fSmoothing)
        return;
    fSmoothing = ASmoothing;
    viewport()->update();
}

// The rectangle is in viewport pixels and stays where it is when the picture is scrolled or
// zoomed.
void TQivImageView::SetLensRect(const QRect& ARect)
{
    if (ARect == fLens)
        return;
    fLens = ARect;
    viewport()->update();
}

void TQivImageView::UpdateScrollBars()
{
    const QSize scaled = (QSizeF(fSize) * (fZoom / 100)).toSize();
    const QSize area = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, scaled.width() - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, scaled.height() - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
}

void TQivImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!fImage.isNull()) {
        // Only the part in sight is drawn, from the picture itself: no scaled copy is kept.
        const QRectF source = VisibleBitmapRect();
        const QPointF origin = Origin(viewport()->size(), QSizeF(fSize) * (fZoom / 100),
                                      horizontalScrollBar()->value(), verticalScrollBar()->value());
        const QRectF target(origin + source.topLeft() * fZoom / 100, source.size() * fZoom / 100);
        DrawPicture(painter, source, target);
    }
    if (!fLens.isEmpty()) {
        painter.setPen(QPen(Qt::red, 1, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(fLens);
    }
}

void TQivImageView::resizeEvent(QResizeEvent* AEvent)
{
    QAbstractScrollArea::resizeEvent(AEvent);
    UpdateScrollBars();
    emit ViewChanged();
}

void TQivImageView::scrollContentsBy(int, int)
{
    // Repaints instead of shifting pixels, because paintEvent works out the part in sight from the
    // scroll bars, and the lens must not move along.
    viewport()->update();
    emit ViewChanged();
}

void TQivImageView::mouseMoveEvent(QMouseEvent* AEvent)
{
    emit MouseMovedTo(AEvent->position().toPoint());
    QAbstractScrollArea::mouseMoveEvent(AEvent);
}
