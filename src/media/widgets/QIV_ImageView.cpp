#include "media/widgets/QIV_ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 3200;
} // namespace

TQivImageView::TQivImageView(QWidget* AParent) : QAbstractScrollArea(AParent)
{
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Button);
}

void TQivImageView::SetImage(const QImage& AImage)
{
    fImage = AImage;
    UpdateScrollBars();
    viewport()->update();
    emit ViewChanged();
}

void TQivImageView::SetZoom(double AZoom)
{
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
    const double zoom = std::min(area.width() * 100.0 / fImage.width(), area.height() * 100.0 / fImage.height());
    SetZoom(zoom);
}

// The picture's top left corner in the area: centred when it is smaller, else scrolled.
static QPointF Origin(const QSize& AArea, const QSizeF& AScaled, int AScrollX, int AScrollY)
{
    return QPointF(AScaled.width() < AArea.width() ? (AArea.width() - AScaled.width()) / 2 : -AScrollX,
                   AScaled.height() < AArea.height() ? (AArea.height() - AScaled.height()) / 2 : -AScrollY);
}

QPoint TQivImageView::ScreenToBitmap(const QPoint& APoint) const
{
    const QPointF origin = Origin(viewport()->size(), QSizeF(fImage.size()) * (fZoom / 100),
                                  horizontalScrollBar()->value(), verticalScrollBar()->value());
    return QPoint(int(std::floor((APoint.x() - origin.x()) * 100 / fZoom)),
                  int(std::floor((APoint.y() - origin.y()) * 100 / fZoom)));
}

QRectF TQivImageView::VisibleBitmapRect() const
{
    const QPointF origin = Origin(viewport()->size(), QSizeF(fImage.size()) * (fZoom / 100),
                                  horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF area(-origin * 100 / fZoom, QSizeF(viewport()->size()) * 100 / fZoom);
    return area.intersected(QRectF(QPointF(0, 0), QSizeF(fImage.size())));
}

void TQivImageView::CenterOn(const QPointF& APicturePoint)
{
    const double f = fZoom / 100;
    horizontalScrollBar()->setValue(int(APicturePoint.x() * f - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(int(APicturePoint.y() * f - viewport()->height() / 2.0));
}

QRect TQivImageView::BitmapToScreen(const QRectF& ABitmapRect) const
{
    const QPointF origin = Origin(viewport()->size(), QSizeF(fImage.size()) * (fZoom / 100),
                                  horizontalScrollBar()->value(), verticalScrollBar()->value());
    return QRectF(origin + ABitmapRect.topLeft() * fZoom / 100, ABitmapRect.size() * fZoom / 100).toRect();
}

void TQivImageView::ZoomToRect(const QRectF& ABitmapRect)
{
    const QRectF rect = ABitmapRect.normalized();
    if (rect.width() < 1 || rect.height() < 1)
        return;
    const QSize area = viewport()->size();
    SetZoom(std::min(area.width() * 100.0 / rect.width(), area.height() * 100.0 / rect.height()));
    CenterOn(rect.center());
}

void TQivImageView::SetSmoothing(TSmoothing ASmoothing)
{
    if (ASmoothing == fSmoothing)
        return;
    fSmoothing = ASmoothing;
    viewport()->update();
}

void TQivImageView::SetLensRect(const QRect& ARect)
{
    if (ARect == fLens)
        return;
    fLens = ARect;
    viewport()->update();
}

void TQivImageView::UpdateScrollBars()
{
    const QSize scaled = (QSizeF(fImage.size()) * (fZoom / 100)).toSize();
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
        const QPointF origin = Origin(viewport()->size(), QSizeF(fImage.size()) * (fZoom / 100),
                                      horizontalScrollBar()->value(), verticalScrollBar()->value());
        const QRectF target(origin + source.topLeft() * fZoom / 100, source.size() * fZoom / 100);
        painter.setRenderHint(QPainter::SmoothPixmapTransform,
                              fSmoothing == smAlways || (fSmoothing == smBelowFullSize && fZoom < 100));
        painter.drawImage(target, fImage, source);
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
    viewport()->update();
    emit ViewChanged();
}

void TQivImageView::mouseMoveEvent(QMouseEvent* AEvent)
{
    emit MouseMovedTo(AEvent->position().toPoint());
    QAbstractScrollArea::mouseMoveEvent(AEvent);
}
