/*
 * Magnifies the part of a picture view around the mouse in a separate top-level window. An event
 * filter on the master view's viewport turns presses and drags into picture points, ZoomRectAround
 * turns a point into a rectangle, and PopupUpdate copies that rectangle into the popup's own view
 * and marks it on the master. FZoomRect is the state these steps share: a new popup zoom or size
 * recomputes it around its own centre. The popup is built at first need, so the size and zoom
 * accessors work while the magnifier is still off.
 */
#include "topark/widgets/QIV_ImageEnExt.h"

#include "basis/L1DebugWindow.h"
#include "media/widgets/QIV_PictureCommands.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cmath>

QRect QivImageEnExtZoomRect(const QPoint& APoint, const QSize& ABitmap, const QSize& AMagnifierView, int AZoom,
                            double AMasterZoom)
{
    const int x = APoint.x();
    const int y = APoint.y();
    // A zoom of zero or less is turned away here, before it can become a divisor below.
    if (AZoom <= 0 || AMasterZoom <= 0 || !(0 < x && x < ABitmap.width() && 0 < y && y < ABitmap.height()))
        return QRect();
    // Both zooms are percentages, hence the factor 10000. A magnifier view 300 wide at 200 % over
    // a master at 50 % shows 300 * 10000 / 200 / 50 = 300 picture pixels, cut to the picture's
    // width if that is smaller.
    const int w = std::min(ABitmap.width(), int(std::lround(AMagnifierView.width() * 10000.0 / AZoom / AMasterZoom)));
    const int h = std::min(ABitmap.height(), int(std::lround(AMagnifierView.height() * 10000.0 / AZoom / AMasterZoom)));
    // Centres the part on the point, but pushes it back inside at either end. For a part of 100 in
    // a picture of 1000, point 10 starts at 0, point 500 at 450 and point 980 at 900.
    auto start = [](int AAt, int ASize, int AWhole) {
        if (AAt < ASize / 2)
            return 0;
        if (AAt > AWhole - ASize / 2)
            return AWhole - ASize;
        return AAt - ASize / 2;
    };
    return QRect(start(x, w, ABitmap.width()), start(y, h, ABitmap.height()), w, h);
}

TQivImageEnExt::TQivImageEnExt(QObject* AOwner) : QObject(AOwner) {}

TQivImageEnExt::~TQivImageEnExt()
{
    // The window has no parent to delete it, so it goes here together with its view, scroll bar
    // and menu. The guarded pointer is null if it was never made or is already gone.
    delete FPopupForm.data();
}

void TQivImageEnExt::MakePopup()
{
    if (FPopupForm)
        return;
    // The window has no parent widget: it stays on top of every window of the program.
    FPopupForm = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    FPopupForm->resize(320, 240);
    auto* layout = new QHBoxLayout(FPopupForm);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPopupImageEnView = new TQivImageView(FPopupForm);
    FPopupImageEnView->setContextMenuPolicy(Qt::CustomContextMenu);
    FPopupImageEnView->SetSmoothing(QivFilterSmoothing(fFilter));
    layout->addWidget(FPopupImageEnView, 1);
    FPopupZoomScroller = new QScrollBar(Qt::Vertical, FPopupForm);
    // The lower bound keeps Zoom() above zero for the division in QivImageEnExtZoomRect;
    // SetZoom(50) ends up as 100 and SetZoom(5000) as 3000.
    FPopupZoomScroller->setRange(100, 3000);
    FPopupZoomScroller->setSingleStep(100);
    FPopupZoomScroller->setPageStep(100);
    FPopupZoomScroller->setValue(100);
    layout->addWidget(FPopupZoomScroller);
    connect(FPopupZoomScroller, &QScrollBar::valueChanged, this, [this] { Recentre(); });
    FFilterPopupMenu = new QMenu(FPopupForm);
    auto* group = new QActionGroup(FFilterPopupMenu);
    for (const QString& name : QivResampleFilterNamesByName()) {
        QAction* item = FFilterPopupMenu->addAction(name);
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, name] { SelectFilter(name); });
    }
    connect(FPopupImageEnView, &QWidget::customContextMenuRequested, this, [this](const QPoint& AAt) {
        // The check marks are set each time the menu opens, because SelectFilter can change the
        // filter without going through the menu.
        for (QAction* item : FFilterPopupMenu->actions())
            item->setChecked(item->text() == fFilter);
        FFilterPopupMenu->popup(FPopupImageEnView->mapToGlobal(AAt));
    });
    // The filter on the popup's view reports its resizing, after which a different amount of the
    // picture fits.
    FPopupImageEnView->installEventFilter(this);
}

void TQivImageEnExt::SelectFilter(const QString& AName)
{
    // The name is matched without regard to case but stored as the list spells it, since the menu
    // compares its texts exactly. An unknown name keeps the present filter.
    for (const QString& name : QivResampleFilterNamesByName())
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            fFilter = name;
    if (FPopupImageEnView)
        FPopupImageEnView->SetSmoothing(QivFilterSmoothing(fFilter));
}

void TQivImageEnExt::SetMagnifier(TQivImageEnExtMagnifierType AValue)
{
    if (AValue == FMagnifier)
        return;
    if (FPopupForm)
        FPopupForm->hide();
    // Only mtNone and mtPopup are ever stored, so asking for mtFloating makes Magnifier() answer
    // mtPopup.
    FMagnifier = AValue == mtNone ? mtNone : mtPopup;
    if (FMagnifier == mtPopup) {
        MakePopup();
        FPopupForm->show();
    }
    if (FMagnifier == mtNone && FImageEnView)
        FImageEnView->SetLensRect(QRect());
}

void TQivImageEnExt::SetImageEnView(TQivImageView* AView)
{
    if (AView == FImageEnView)
        return;
    // The old viewport is let go first; otherwise its mouse events would still move the magnifier
    // over the new view.
    if (FViewport)
        FViewport->removeEventFilter(this);
    FImageEnView = AView;
    FViewport = AView ? AView->viewport() : nullptr;
    if (FViewport)
        FViewport->installEventFilter(this);
}

int TQivImageEnExt::ZoomWidth()
{
    MakePopup();
    return FPopupForm->width();
}

void TQivImageEnExt::SetZoomWidth(int AValue)
{
    MakePopup();
    FPopupForm->resize(AValue, FPopupForm->height());
}

int TQivImageEnExt::ZoomHeight()
{
    MakePopup();
    return FPopupForm->height();
}

void TQivImageEnExt::SetZoomHeight(int AValue)
{
    MakePopup();
    FPopupForm->resize(FPopupForm->width(), AValue);
}

int TQivImageEnExt::Zoom()
{
    MakePopup();
    return FPopupZoomScroller->value();
}

void TQivImageEnExt::SetZoom(int AValue)
{
    MakePopup();
    FPopupZoomScroller->setValue(AValue);
}

QRect TQivImageEnExt::ZoomRectAround(const QPoint& ABitmapPoint)
{
    if (!FImageEnView)
        return QRect();
    // The popup's viewport size and scroll bar enter the calculation, so the window must exist
    // even if it is not shown.
    MakePopup();
    return QivImageEnExtZoomRect(ABitmapPoint, FImageEnView->Image().size(), FPopupImageEnView->viewport()->size(),
                                 Zoom(), FImageEnView->Zoom());
}

void TQivImageEnExt::ZoomAt(const QPoint& ABitmapPoint)
{
    FZoomRect = ZoomRectAround(ABitmapPoint);
    // The rectangle is kept even while the magnifier is off; only the drawing is left out.
    if (FMagnifier == mtPopup)
        PopupUpdate();
}

void TQivImageEnExt::Recentre()
{
    if (FZoomRect.isEmpty())
        return;
    // The centre of the old part becomes the point for the new one: left 100 and width 50 give
    // 125, and a new width of 20 then starts at 115.
    FZoomRect = ZoomRectAround(QPoint(FZoomRect.width() / 2 + FZoomRect.left(), FZoomRect.height() / 2 + FZoomRect.top()));
    PopupUpdate();
}

void TQivImageEnExt::PopupUpdate()
{
    if (FMagnifier != mtPopup || !FImageEnView || FZoomRect.width() == 0 || FZoomRect.height() == 0)
        return;
    MakePopup();
    // Updates are held back so that the new part is never painted at the zoom of the previous one.
    FPopupImageEnView->setUpdatesEnabled(false);
    FPopupImageEnView->SetImage(FImageEnView->Image().copy(FZoomRect));
    // The two percentages multiply: 200 % over a master at 50 % draws the copied part at 100 %.
    FPopupImageEnView->SetZoom(Zoom() * FImageEnView->Zoom() / 100);
    FPopupImageEnView->setUpdatesEnabled(true);
    DrawOnMaster();
    FPopupForm->setWindowTitle(QStringLiteral("Zoom %1% ").arg(Zoom()));
}

void TQivImageEnExt::DrawOnMaster()
{
    // The part shown is marked on the master where it stands now.
    FImageEnView->SetLensRect(FImageEnView->BitmapToScreen(FZoomRect));
    FPrevZoomRect = FZoomRect;
}

bool TQivImageEnExt::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Resize && FPopupImageEnView && AWatched == FPopupImageEnView) {
        Recentre();
        return false;
    }
    if (!FViewport || AWatched != FViewport.data() || FMagnifier == mtNone)
        return QObject::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
        FMouseDown = true;
        // The mouse position is in viewport coordinates, while ZoomAt expects a point of the
        // picture.
        ZoomAt(FImageEnView->ScreenToBitmap(static_cast<QMouseEvent*>(AEvent)->position().toPoint()));
        break;
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(AEvent)->position().toPoint();
        if (FMouseDown && FMouseInImage)
            ZoomAt(FImageEnView->ScreenToBitmap(at));
        else if (FMouseDown)
            DebugWindow()->Print(QStringLiteral("MouseDown: %1, %2").arg(at.x()).arg(at.y()));
        break;
    }
    case QEvent::MouseButtonRelease:
        FMouseDown = false;
        break;
    case QEvent::Enter:
        FMouseInImage = true;
        break;
    case QEvent::Leave:
        FMouseInImage = false;
        break;
    case QEvent::Paint:
        // Scrolling or zooming the master moves the marked part on the screen, so the mark is
        // compared at each paint. Setting it only when it differs keeps a paint from asking for
        // the next one endlessly.
        if (FPrevZoomRect != FZoomRect || FImageEnView->LensRect() != FImageEnView->BitmapToScreen(FZoomRect))
            DrawOnMaster();
        break;
    default:
        break;
    }
    // Mouse and paint events are only watched, not consumed, so the master view still handles them
    // itself.
    return QObject::eventFilter(AWatched, AEvent);
}
