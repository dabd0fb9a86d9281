#pragma once
// The view of one picture: zoomed by percent, scrolled, smoothed as asked, with a lens rectangle on
// top. The picture viewer, the archive's page frame and the object viewer's picture show through it.
#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

// A picture at a zoom (percent), scrolled; paints only the part in sight, straight from the
// picture, and the lens rectangle on top.
class TQivImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TQivImageView(QWidget* AParent = nullptr);
    void SetImage(const QImage& AImage);
    const QImage& Image() const { return fImage; }
    double Zoom() const { return fZoom; }
    void SetZoom(double AZoom);
    // The zoom at which the whole picture fits the area.
    void Fit();
    // The picture coordinates of a point of the area.
    QPoint ScreenToBitmap(const QPoint& APoint) const;
    // The part of the picture in sight.
    QRectF VisibleBitmapRect() const;
    // Scrolls so that the picture point stands in the middle.
    void CenterOn(const QPointF& APicturePoint);
    // The area's rectangle that shows the picture rectangle.
    QRect BitmapToScreen(const QRectF& ABitmapRect) const;
    // Zooms and scrolls so that the picture rectangle fills the area as far as its shape allows.
    void ZoomToRect(const QRectF& ABitmapRect);
    // The lens rectangle drawn in red; empty: none.
    void SetLensRect(const QRect& ARect);
    QRect LensRect() const { return fLens; }
    // How the picture is drawn when zoomed: smoothed below 100 % (the default), never, or always.
    enum TSmoothing { smBelowFullSize, smNever, smAlways };
    void SetSmoothing(TSmoothing ASmoothing);
    TSmoothing Smoothing() const { return fSmoothing; }

signals:
    void ViewChanged();
    void MouseMovedTo(const QPoint& APoint);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;

private:
    void UpdateScrollBars();
    QImage fImage;
    double fZoom = 100;
    QRect fLens;
    TSmoothing fSmoothing = smBelowFullSize;
};
