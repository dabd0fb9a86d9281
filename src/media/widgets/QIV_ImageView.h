#pragma once
// The view of one picture: zoomed by percent, scrolled, smoothed as asked, with a lens rectangle on
// top. The picture viewer, the archive's page frame and the object viewer's picture show through it.
// A picture too large to hold whole is shown through a smaller copy of it and, where the view
// needs more of its pixels than that copy has, a sharper part (see WantedDetail), so that the
// view never holds more than a few screens of pixels.
#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

// A picture at a zoom (percent), scrolled; paints only the part in sight, straight from the
// picture, and the lens rectangle on top.
class TQivImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TQivImageView(QWidget* AParent = nullptr);
    // The picture, held whole.
    void SetImage(const QImage& AImage);
    // A picture of ASize shown through a smaller copy of it (AOverview, the whole picture scaled).
    void SetPicture(const QImage& AOverview, const QSize& ASize);
    // The pixels of the part ARect of the picture at a finer scale than the smaller copy; shown
    // over it until the picture changes.
    void SetDetail(const QImage& ADetail, const QRect& ARect);
    // The picture as held: whole, or its smaller copy.
    const QImage& Image() const { return fImage; }
    // The size of the picture (in its own pixels, the unit of every picture rectangle and point).
    QSize PictureSize() const { return fSize; }
    const QImage& Detail() const { return fDetail; }
    QRect DetailRect() const { return fDetailRect; }
    // Whether the part in sight needs more pixels than the view holds, and which: the part in
    // sight and a margin around it (ARect), at the size the zoom shows it, never above the
    // picture's own pixels (ASize).
    bool WantedDetail(QRect* ARect, QSize* ASize) const;
    // The part ARect of the picture at its own size, from the best pixels the view holds; what
    // lies outside the picture is ABackground.
    QImage Grab(const QRect& ARect, const QColor& ABackground) const;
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
    // Draws the picture's part ASource into ATarget.
    void DrawPicture(QPainter& APainter, const QRectF& ASource, const QRectF& ATarget) const;
    QImage fImage;
    QSize fSize;
    QImage fDetail;
    QRect fDetailRect;
    double fZoom = 100;
    QRect fLens;
    TSmoothing fSmoothing = smBelowFullSize;
};
