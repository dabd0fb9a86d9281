#pragma once
// A magnifier for a picture view: while the mouse button is held on the picture, a window that
// stays on top shows the part of the picture around the mouse, enlarged by its own zoom (its scroll
// bar, 100 to 3000 %) on top of the view's, and the part is marked on the view. The magnifier's
// view is a picture view of the same kind; its menu chooses the drawing filter.
#include "media/widgets/QIV_ImageView.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

class QMenu;
class QScrollBar;
class QWidget;

enum TQivImageEnExtMagnifierType { mtNone, mtPopup, mtFloating };

// The part of a picture of the size that the magnifier shows around the picture point: as wide and
// high as the magnifier's view shows at its zoom on top of the master's zoom (never more than the
// picture), kept inside the picture. Empty for a point that is not inside the picture.
QRect QivImageEnExtZoomRect(const QPoint& APoint, const QSize& ABitmap, const QSize& AMagnifierView, int AZoom,
                            double AMasterZoom);

class TQivImageEnExt : public QObject {
    Q_OBJECT
public:
    explicit TQivImageEnExt(QObject* AOwner = nullptr);
    ~TQivImageEnExt() override;

    TQivImageEnExtMagnifierType Magnifier() const { return FMagnifier; }
    // Every kind but none works as the popup window.
    void SetMagnifier(TQivImageEnExtMagnifierType AValue);
    // The panner is not offered: it stays hidden whatever is asked.
    bool PannerVisible() const { return FPannerVisible; }
    void SetPannerVisible(bool) { FPannerVisible = false; }
    TQivImageView* ImageEnView() const { return FImageEnView; }
    void SetImageEnView(TQivImageView* AView);
    // The size of the magnifier window and its zoom (the position of its scroll bar).
    int ZoomWidth();
    void SetZoomWidth(int AValue);
    int ZoomHeight();
    void SetZoomHeight(int AValue);
    int Zoom();
    void SetZoom(int AValue);

    // The part of the master's picture shown, in picture coordinates.
    QRect ZoomRect() const { return FZoomRect; }
    // Takes the part around the master's picture point, as a press of the button there does.
    void ZoomAt(const QPoint& ABitmapPoint);
    void PopupUpdate();
    QWidget* PopupForm() const { return FPopupForm; }
    TQivImageView* PopupImageEnView() const { return FPopupImageEnView; }
    // Sets the magnifier view's drawing filter by its name in the menu.
    void SelectFilter(const QString& AName);
    QString FilterName() const { return fFilter; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void MakePopup();
    void Recentre();
    void DrawOnMaster();
    QRect ZoomRectAround(const QPoint& ABitmapPoint);

    QRect FZoomRect;
    QRect FPrevZoomRect;
    bool FMouseDown = false;
    bool FMouseInImage = false;
    QPointer<QWidget> FPopupForm;
    QScrollBar* FPopupZoomScroller = nullptr;
    TQivImageView* FPopupImageEnView = nullptr;
    QPointer<TQivImageView> FImageEnView;
    // The view's viewport, which the filter watches: compared as an object, so that an event
    // that reaches the filter while the view is being destroyed never touches the view.
    QPointer<QObject> FViewport;
    bool FPannerVisible = false;
    TQivImageEnExtMagnifierType FMagnifier = mtNone;
    QMenu* FFilterPopupMenu = nullptr;
    QString fFilter = QStringLiteral("FastLinear");
};
