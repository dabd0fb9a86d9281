#include "basis/widgets/QIV_Style.h"

#include <QApplication>
#include <QChildEvent>
#include <QGroupBox>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <cmath>

namespace {

// A line edit's panel is copied where the base style draws it from the option alone (its size,
// state and palette), and where a copy gives the same pixels: the painter only moved by whole
// pixels, fully opaque, painting over; plain colours, so that no pattern lines up elsewhere.
bool CopiedPanel(const QStyle* ABase, const QStyleOption* AOption, const QPainter* APainter)
{
    if (!QivStyleIsFusionBased(ABase))
        return false;
    if (!APainter || !APainter->device() || AOption->rect.isEmpty())
        return false;
    const QTransform& t = APainter->worldTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return false;
    if (APainter->opacity() != 1.0 || APainter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QPalette& p = AOption->palette;
    return p.base().style() == Qt::SolidPattern && p.window().style() == Qt::SolidPattern &&
           p.highlight().style() == Qt::SolidPattern;
}

// What the base style draws an element from besides the option's size, state, palette and
// direction, as text for the key of its copy; empty for an element that is not copied.
QString CopiedFrom(QStyle::PrimitiveElement AElement, const QStyleOption* AOption, const QWidget* AWidget)
{
    if (AElement == QStyle::PE_PanelLineEdit) {
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(AOption))
            return QLatin1String("panel-") + QString::number(frame->lineWidth) + u'-' +
                   QString::number(frame->midLineWidth) + u'-' + QString::number(uint(frame->features)) + u'-' +
                   QString::number(int(frame->frameShape));
    } else if (AElement == QStyle::PE_FrameGroupBox) {
        // The frame is a picture that the style loads and stretches each time; it begins below the
        // title, so far down as the title's font and whether the box has a check box or a title say.
        const auto* box = qobject_cast<const QGroupBox*>(AWidget);
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(AOption))
            return QLatin1String("box-") + QString::number(AOption->fontMetrics.height()) + u'-' +
                   QString::number(box && box->isCheckable()) + u'-' + QString::number(box && box->title().isEmpty()) +
                   u'-' + QString::number(frame->lineWidth) + u'-' + QString::number(uint(frame->features));
    }
    return QString();
}

// The rectangles of the region being painted that meet ARect, each in the painter's coordinates,
// when the region has more than one; none otherwise, or when the painter clips or turns.
QVector<QRect> PaintedRects(const QPainter* APainter, const QRect& ARect)
{
    QVector<QRect> rects;
    QPaintEngine* engine = APainter ? APainter->paintEngine() : nullptr;
    if (!engine || APainter->hasClipping())
        return rects;
    const QTransform& t = APainter->deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return rects;
    const QRegion region = engine->systemClip();
    if (region.rectCount() < 2)
        return rects;
    const QPoint offset(int(t.dx()), int(t.dy()));
    const QRect area = ARect.translated(offset);
    for (const QRect& r : region) {
        const QRect part = r & area;
        if (!part.isEmpty())
            rects << part.translated(-offset);
    }
    return rects;
}

// The tab widget whose pages AStack holds, when it is one's.
QTabWidget* TabWidgetOfStack(const QWidget* AStack)
{
    if (!AStack || !qobject_cast<const QStackedWidget*>(AStack) ||
        AStack->objectName() != QLatin1String("qt_tabwidget_stackedwidget"))
        return nullptr;
    return qobject_cast<QTabWidget*>(AStack->parentWidget());
}

// The page paints its own background, or none at all: the pane is not painted behind it.
bool PaintsOwnBackground(const QWidget* APage)
{
    return APage->isWindow() || APage->autoFillBackground() || APage->testAttribute(Qt::WA_StyledBackground) ||
           APage->testAttribute(Qt::WA_NoSystemBackground) || APage->testAttribute(Qt::WA_TranslucentBackground);
}

const char* const kPanePage = "qivPanePage";

} // namespace

TQivStyle::TQivStyle(QStyle* ABase) : QProxyStyle(ABase) {}

void TQivStyle::polish(QWidget* AWidget)
{
    QProxyStyle::polish(AWidget);
    if (!QivStyleIsFusionBased(baseStyle()))
        return;
    if (TabWidgetOfStack(AWidget)) {
        // Pages come and go in the stack after it is polished.
        AWidget->installEventFilter(this);
        for (QObject* child : AWidget->children())
            if (child->isWidgetType())
                TakePage(static_cast<QWidget*>(child));
    } else if (TabWidgetOfStack(AWidget->parentWidget())) {
        TakePage(AWidget);
    }
}

void TQivStyle::unpolish(QWidget* AWidget)
{
    if (TabWidgetOfStack(AWidget))
        AWidget->removeEventFilter(this);
    LeavePage(AWidget);
    fPanes.remove(AWidget);
    QProxyStyle::unpolish(AWidget);
}

void TQivStyle::TakePage(QWidget* APage)
{
    // Only where this style paints both the page and the pane behind it.
    const QTabWidget* tabs = TabWidgetOfStack(APage->parentWidget());
    if (!tabs || tabs->style() != this || APage->style() != this || APage->property(kPanePage).toBool() ||
        PaintsOwnBackground(APage) || APage->testAttribute(Qt::WA_OpaquePaintEvent))
        return;
    APage->setProperty(kPanePage, true);
    APage->setAttribute(Qt::WA_OpaquePaintEvent);
    APage->installEventFilter(this);
}

void TQivStyle::LeavePage(QWidget* APage)
{
    if (!APage->property(kPanePage).toBool())
        return;
    APage->setProperty(kPanePage, QVariant());
    APage->setAttribute(Qt::WA_OpaquePaintEvent, false);
    APage->removeEventFilter(this);
}

bool TQivStyle::eventFilter(QObject* AObject, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::ChildAdded:
        // A page that leaves its tab widget later finds none behind it at its next paint.
        if (auto* stack = qobject_cast<QWidget*>(AObject); stack && TabWidgetOfStack(stack)) {
            QObject* child = static_cast<QChildEvent*>(AEvent)->child();
            if (child->isWidgetType())
                TakePage(static_cast<QWidget*>(child));
        }
        break;
    case QEvent::Paint:
        if (auto* page = qobject_cast<QWidget*>(AObject); page && page->property(kPanePage).toBool())
            PaintBehindPage(page, static_cast<QPaintEvent*>(AEvent)->region());
        break;
    default:
        break;
    }
    return QProxyStyle::eventFilter(AObject, AEvent);
}

void TQivStyle::PaintBehindPage(QWidget* APage, const QRegion& ARegion)
{
    // What the tab widget paints behind the page is its pane alone, as it painted it last: it
    // paints before the pages in the same pass, and anything that changes its pane (its size,
    // palette, state, tabs) has it painted again. A page whose tab widget has painted no pane
    // yet, shows none (document mode) or no longer holds the page, or that paints its own
    // background by now, is painted as Qt paints it, from the next paint on: this once it gets
    // the window's colour.
    QTabWidget* tabs = TabWidgetOfStack(APage->parentWidget());
    const auto pane = tabs ? fPanes.constFind(tabs) : fPanes.constEnd();
    const QRect at(tabs ? APage->mapTo(tabs, QPoint(0, 0)) : QPoint(), APage->size());
    QPainter p(APage);
    if (pane == fPanes.constEnd() || tabs->documentMode() || PaintsOwnBackground(APage) ||
        !pane.value().rect.contains(at)) {
        p.fillRect(ARegion.boundingRect(), APage->palette().brush(QPalette::Window));
        LeavePage(APage);
        APage->update();
        return;
    }
    p.translate(-at.topLeft());
    fBehindPage = true;
    drawPrimitive(PE_FrameTabWidget, &pane.value(), &p, tabs);
    fBehindPage = false;
}

void TQivStyle::drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                              const QWidget* AWidget) const
{
    if (AElement == PE_FrameTabWidget && AWidget && !fBehindPage) {
        // Kept for the pages, as the tab widget painted it.
        if (const auto* pane = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(AOption)) {
            auto known = fPanes.find(AWidget);
            if (known == fPanes.end()) {
                connect(AWidget, &QObject::destroyed, this, [this, AWidget] { fPanes.remove(AWidget); });
                fPanes.insert(AWidget, *pane);
            } else {
                known.value() = *pane;
            }
        }
    }
    if (AElement == PE_FrameTabWidget && DrawPaneByRects(AOption, APainter, AWidget))
        return;
    const QString drawnFrom = CopiedFrom(AElement, AOption, AWidget);
    if (drawnFrom.isEmpty() || !CopiedPanel(baseStyle(), AOption, APainter)) {
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
        return;
    }
    const qreal dpr = APainter->device()->devicePixelRatio();
    const QSize size = AOption->rect.size();
    const QString key = QLatin1String("qiv-") + drawnFrom + u'-' + QString::number(uint(AOption->state)) + u'-' +
                        QString::number(size.width()) + u'x' + QString::number(size.height()) + u'-' +
                        QString::number(AOption->palette.cacheKey()) + u'-' + QString::number(dpr) + u'-' +
                        QString::number(int(AOption->direction));
    QPixmap copy;
    if (!QPixmapCache::find(key, &copy)) {
        copy = QPixmap(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))));
        copy.setDevicePixelRatio(dpr);
        copy.fill(Qt::transparent);
        QPainter p(&copy);
        p.setFont(APainter->font());
        p.translate(-AOption->rect.topLeft());
        QProxyStyle::drawPrimitive(AElement, AOption, &p, AWidget);
        p.end();
        QPixmapCache::insert(key, copy);
    }
    // A large frame painted where only some fields of a card changed: the region painted is a
    // scatter of small rectangles, and the raster engine blends a picture into such a region span
    // by span, handing the spans out to threads and waiting for them. Copied into one rectangle at
    // a time, each copy is a plain one, and the pixels are the same.
    const QVector<QRect> rects = AElement == PE_PanelLineEdit ? QVector<QRect>() : PaintedRects(APainter, AOption->rect);
    if (rects.isEmpty()) {
        APainter->drawPixmap(AOption->rect.topLeft(), copy);
        return;
    }
    for (const QRect& r : rects)
        APainter->drawPixmap(r.topLeft(), copy, QRectF(QPointF(r.topLeft() - AOption->rect.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

bool TQivStyle::DrawPaneByRects(const QStyleOption* AOption, QPainter* APainter, const QWidget* AWidget) const
{
    // A tab widget's pane is filled across the whole of it and framed at its edges. Where only
    // some fields of a card changed, the region painted is a scatter of small rectangles; the
    // raster engine fills such a region span by span, handing the spans of a large fill out to
    // threads and waiting for them, and strokes the frame through the whole scatter. A rectangle
    // well inside the frame is the pane's one colour: it is filled with it on its own. A
    // rectangle that meets the frame is drawn by the base style, clipped to it.
    const auto* pane = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(AOption);
    if (!pane || !CopiedPanel(baseStyle(), AOption, APainter))
        return false;
    const QVector<QRect> rects = PaintedRects(APainter, AOption->rect);
    if (rects.isEmpty())
        return false;
    // The colour inside, as the base style fills a small pane of the same kind: only when every
    // pixel there is that one opaque colour.
    constexpr int kInset = 4;
    const QString key = QString::number(int(pane->shape)) + u'-' + QString::number(uint(AOption->state)) + u'-' +
                        QString::number(AOption->palette.cacheKey()) + u'-' + QString::number(int(AOption->direction)) +
                        u'-' + QString::number(pane->lineWidth) + u'-' + QString::number(pane->midLineWidth);
    auto inside = fPaneInside.constFind(key);
    if (inside == fPaneInside.constEnd()) {
        QStyleOptionTabWidgetFrame small(*pane);
        small.rect = QRect(0, 0, 8 * kInset, 8 * kInset);
        QImage image(small.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QProxyStyle::drawPrimitive(PE_FrameTabWidget, &small, &p, AWidget);
        p.end();
        const QRgb first = image.pixel(kInset, kInset);
        bool one = qAlpha(first) == 255;
        for (int y = kInset; one && y < image.height() - kInset; ++y)
            for (int x = kInset; one && x < image.width() - kInset; ++x)
                one = image.pixel(x, y) == first;
        if (fPaneInside.size() > 64)
            fPaneInside.clear();
        inside = fPaneInside.insert(key, one ? std::optional<QRgb>(first) : std::nullopt);
    }
    if (!inside.value())
        return false;
    const QColor colour = QColor::fromRgba(*inside.value());
    const QRect well = AOption->rect.adjusted(kInset, kInset, -kInset, -kInset);
    for (const QRect& r : rects) {
        if (well.contains(r)) {
            APainter->fillRect(r, colour);
            continue;
        }
        APainter->save();
        APainter->setClipRect(r);
        QProxyStyle::drawPrimitive(PE_FrameTabWidget, AOption, APainter, AWidget);
        APainter->restore();
    }
    return true;
}

bool QivStyleIsFusionBased(const QStyle* AStyle)
{
    if (const auto* proxy = qobject_cast<const QProxyStyle*>(AStyle))
        AStyle = proxy->baseStyle();
    return AStyle && AStyle->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void QivInstallStyle()
{
    // Over the style chosen for this machine or on the command line (-style).
    QApplication::setStyle(new TQivStyle(QStyleFactory::create(QApplication::style()->name())));
}
