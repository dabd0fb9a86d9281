#include "basis/widgets/QIV_Style.h"

#include <QApplication>
#include <QChildEvent>
#include <QGroupBox>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <cmath>

namespace {

// Whether AValue is a whole number of pixels.
bool Whole(qreal AValue)
{
    return std::abs(AValue - std::round(AValue)) < 1e-6;
}

// A line edit's panel is copied where the base style draws it from the option alone (its size,
// state and palette), and where a copy gives the same pixels: the painter neither turned nor
// scaled beyond the device's pixel ratio, the copy's corner on a whole device pixel (a panel at
// a whole position of a screen scaled by 1.25 or 1.5 may lie between device pixels, where the
// base style draws its edges otherwise), fully opaque, painting over; plain colours, so that no
// pattern lines up elsewhere.
bool CopiedPanel(const QStyle* ABase, const QStyleOption* AOption, const QPainter* APainter)
{
    if (!QivStyleIsFusionBased(ABase))
        return false;
    if (!APainter || !APainter->device() || AOption->rect.isEmpty())
        return false;
    const QTransform& t = APainter->deviceTransform();
    const qreal ratio = APainter->device()->devicePixelRatio();
    if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio)
        return false;
    const QPointF corner = t.map(QPointF(AOption->rect.topLeft()));
    if (!Whole(corner.x()) || !Whole(corner.y()))
        return false;
    if (APainter->opacity() != 1.0 || APainter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QPalette& p = AOption->palette;
    return p.base().style() == Qt::SolidPattern && p.window().style() == Qt::SolidPattern &&
           p.highlight().style() == Qt::SolidPattern;
}

// What the base style draws an element from besides the option's size, state, palette and
// direction, into AParts; false for an element that is not copied.
bool CopiedFrom(QStyle::PrimitiveElement AElement, const QStyleOption* AOption, const QWidget* AWidget, int (&AParts)[5])
{
    if (AElement == QStyle::PE_PanelLineEdit) {
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(AOption)) {
            AParts[0] = frame->lineWidth;
            AParts[1] = frame->midLineWidth;
            AParts[2] = int(frame->features);
            AParts[3] = int(frame->frameShape);
            return true;
        }
    } else if (AElement == QStyle::PE_FrameGroupBox) {
        // The frame is a picture that the style loads and stretches each time; it begins below the
        // title, so far down as the title's font and whether the box has a check box or a title say.
        const auto* box = qobject_cast<const QGroupBox*>(AWidget);
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(AOption)) {
            AParts[0] = AOption->fontMetrics.height();
            AParts[1] = box && box->isCheckable();
            AParts[2] = box && box->title().isEmpty();
            AParts[3] = frame->lineWidth;
            AParts[4] = int(frame->features);
            return true;
        }
    }
    return false;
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
    fGroupBoxes.remove(AWidget);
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
    if (AElement == PE_Frame && DrawFrameOnWholePixels(AOption, APainter, AWidget))
        return;
    TDrawnFrom key;
    if (!CopiedFrom(AElement, AOption, AWidget, key.Parts) || !CopiedPanel(baseStyle(), AOption, APainter)) {
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
        return;
    }
    const qreal dpr = APainter->device()->devicePixelRatio();
    const QSize size = AOption->rect.size();
    key.Element = int(AElement);
    key.State = uint(AOption->state);
    key.Size = size;
    key.Palette = AOption->palette.cacheKey();
    key.Dpr = dpr;
    key.Direction = int(AOption->direction);
    key.Hints = int(APainter->renderHints());
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
    const QPixmap* kept = fCopies.object(key);
    if (!kept) {
        if (bytes > fCopies.maxCost()) {
            QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
            return;
        }
        auto* made = new QPixmap(pixels);
        made->setDevicePixelRatio(dpr);
        made->fill(Qt::transparent);
        QPainter p(made);
        p.setFont(APainter->font());
        // Drawn as the painter would draw it: a picture the style scales (a group box's frame on
        // a screen of two device pixels to one) is smoothed where the painter smooths it.
        p.setRenderHints(p.renderHints(), false);
        p.setRenderHints(APainter->renderHints());
        p.translate(-AOption->rect.topLeft());
        QProxyStyle::drawPrimitive(AElement, AOption, &p, AWidget);
        p.end();
        kept = made;
        fCopies.insert(key, made, bytes);
    }
    const QPixmap& copy = *kept;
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
    TDrawnFrom key;
    key.Element = int(PE_FrameTabWidget);
    key.Parts[0] = int(pane->shape);
    key.Parts[1] = pane->lineWidth;
    key.Parts[2] = pane->midLineWidth;
    key.State = uint(AOption->state);
    key.Palette = AOption->palette.cacheKey();
    key.Direction = int(AOption->direction);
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

bool TQivStyle::DrawFrameOnWholePixels(const QStyleOption* AOption, QPainter* APainter, const QWidget* AWidget) const
{
    // The base style strokes a styled panel's frame as a line one pixel wide along the edges of
    // its rectangle. On a screen scaled by 1.25 or 1.5 the line is 1.25 or 1.5 device pixels wide
    // and its edges lie between device pixels: at the left and top it falls mostly outside the
    // pixels the widget paints, at the right and bottom it may fall on the pixels the viewport of
    // a scroll area covers, and the memo or list shows no edge there. The widget paints the
    // device pixels its rectangle covers when rounded as Qt rounds it (its corner and its size
    // each to the nearest pixel); its viewport, one pixel in, covers none of the outermost ones.
    // There the line is drawn, one device pixel wide, in the colour the base style draws it.
    if (!APainter || !APainter->device() || !QivStyleIsFusionBased(baseStyle()) || AOption->rect.width() < 3 ||
        AOption->rect.height() < 3 || (AWidget && AWidget->inherits("QComboBoxPrivateContainer")))
        return false;
    const QTransform t = APainter->deviceTransform();
    if (t.type() > QTransform::TxScale || (Whole(t.m11()) && Whole(t.m22())) || t.m11() < 1 || t.m22() < 1)
        return false;
    TDrawnFrom key;
    key.Element = int(PE_Frame);
    key.State = uint(AOption->state);
    key.Palette = AOption->palette.cacheKey();
    key.Direction = int(AOption->direction);
    auto line = fFrameLine.constFind(key);
    if (line == fFrameLine.constEnd()) {
        // The base style's frame of a small panel at one device pixel to one: a line of one opaque
        // colour all round and nothing inside, or it is left to the base style.
        QStyleOption small(*AOption);
        small.rect = QRect(0, 0, 8, 8);
        QImage image(small.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QProxyStyle::drawPrimitive(PE_Frame, &small, &p, AWidget);
        p.end();
        const QRgb edge = image.pixel(0, 4);
        bool one = qAlpha(edge) == 255;
        for (int i = 0; one && i < 8; ++i)
            one = image.pixel(i, 0) == edge && image.pixel(i, 7) == edge && image.pixel(0, i) == edge &&
                  image.pixel(7, i) == edge;
        for (int y = 1; one && y < 7; ++y)
            for (int x = 1; one && x < 7; ++x)
                one = qAlpha(image.pixel(x, y)) == 0;
        if (fFrameLine.size() > 64)
            fFrameLine.clear();
        line = fFrameLine.insert(key, one ? std::optional<QRgb>(edge) : std::nullopt);
    }
    if (!line.value())
        return false;
    const QRect& r = AOption->rect;
    const QPointF topLeft = t.map(QPointF(r.topLeft())), bottomRight = t.map(QPointF(r.x() + r.width(), r.y() + r.height()));
    const QRect pixels(QPoint(qRound(topLeft.x()), qRound(topLeft.y())),
                       QPoint(qRound(bottomRight.x()) - 1, qRound(bottomRight.y()) - 1));
    if (pixels.width() < 3 || pixels.height() < 3)
        return false;
    const QColor colour = QColor::fromRgba(*line.value());
    APainter->save();
    // In device pixels.
    APainter->setWorldTransform(t.inverted() * APainter->worldTransform());
    APainter->setRenderHint(QPainter::Antialiasing, false);
    APainter->fillRect(QRect(pixels.left(), pixels.top(), pixels.width(), 1), colour);
    APainter->fillRect(QRect(pixels.left(), pixels.bottom(), pixels.width(), 1), colour);
    APainter->fillRect(QRect(pixels.left(), pixels.top() + 1, 1, pixels.height() - 2), colour);
    APainter->fillRect(QRect(pixels.right(), pixels.top() + 1, 1, pixels.height() - 2), colour);
    APainter->restore();
    return true;
}

void TQivStyle::drawItemText(QPainter* APainter, const QRect& ARect, int AFlags, const QPalette& APalette,
                             bool AEnabled, const QString& AText, QPalette::ColorRole ATextRole) const
{
    // A text on one line (not wrapped) runs out of its rectangle sideways as far as it is long, but
    // above and below only by as much as its line is higher than the rectangle (and half a line
    // more is left for marks above capitals): one whose band lies wholly outside the region being
    // painted leaves no pixel there (a group box's title while a field inside the box repaints). It
    // is not laid out.
    const bool oneLine = !(AFlags & (Qt::TextWordWrap | Qt::TextWrapAnywhere)) && !AText.contains(u'\n') &&
                         !AText.contains(QChar::LineSeparator);
    if (QPaintEngine* engine = APainter ? APainter->paintEngine() : nullptr;
        engine && oneLine && !APainter->hasClipping()) {
        const QRegion painted = engine->systemClip();
        const QTransform& t = APainter->deviceTransform();
        if (!painted.isEmpty() && t.type() <= QTransform::TxTranslate) {
            const int line = APainter->fontMetrics().height();
            const int over = qMax(0, line - ARect.height()) + line / 2 + 1;
            const QRect across = painted.boundingRect();
            const QRect band = QRect(across.left(), ARect.top() - over, across.width(), ARect.height() + 2 * over)
                                   .translated(0, int(std::floor(t.dy())));
            if (!painted.intersects(band))
                return;
        }
    }
    QProxyStyle::drawItemText(APainter, ARect, AFlags, APalette, AEnabled, AText, ATextRole);
}

QRect TQivStyle::subControlRect(ComplexControl AControl, const QStyleOptionComplex* AOption, SubControl ASubControl,
                                const QWidget* AWidget) const
{
    // A group box's parts are placed by its title's size, which the base style measures each time
    // it paints the box (and each paint asks for three of them): they are kept for the box while
    // the option they are placed from stays the same.
    const auto* box = AControl == CC_GroupBox ? qstyleoption_cast<const QStyleOptionGroupBox*>(AOption) : nullptr;
    if (!box || !AWidget || !QivStyleIsFusionBased(baseStyle()))
        return QProxyStyle::subControlRect(AControl, AOption, ASubControl, AWidget);
    auto known = fGroupBoxes.find(AWidget);
    if (known == fGroupBoxes.end()) {
        connect(AWidget, &QObject::destroyed, this, [this, AWidget] { fGroupBoxes.remove(AWidget); });
        known = fGroupBoxes.insert(AWidget, TGroupBoxParts());
    }
    TGroupBoxParts& parts = known.value();
    if (parts.Rect != box->rect || parts.Text != box->text || !(parts.Metrics == box->fontMetrics) ||
        parts.SubControls != uint(box->subControls) || parts.Features != uint(box->features) ||
        parts.State != uint(box->state) || parts.LineWidth != box->lineWidth ||
        parts.MidLineWidth != box->midLineWidth || parts.Alignment != int(box->textAlignment) ||
        parts.Direction != int(box->direction)) {
        parts.Rect = box->rect;
        parts.Text = box->text;
        parts.Metrics = box->fontMetrics;
        parts.SubControls = uint(box->subControls);
        parts.Features = uint(box->features);
        parts.State = uint(box->state);
        parts.LineWidth = box->lineWidth;
        parts.MidLineWidth = box->midLineWidth;
        parts.Alignment = int(box->textAlignment);
        parts.Direction = int(box->direction);
        parts.Parts.clear();
    }
    auto part = parts.Parts.constFind(int(ASubControl));
    if (part == parts.Parts.constEnd())
        part = parts.Parts.insert(int(ASubControl), QProxyStyle::subControlRect(AControl, AOption, ASubControl, AWidget));
    return part.value();
}

bool TQivStyle::TDrawnFrom::operator==(const TDrawnFrom& AOther) const
{
    return Element == AOther.Element && std::equal(std::begin(Parts), std::end(Parts), std::begin(AOther.Parts)) &&
           State == AOther.State && Size == AOther.Size && Palette == AOther.Palette && Dpr == AOther.Dpr &&
           Direction == AOther.Direction && Hints == AOther.Hints;
}

size_t qHash(const TQivStyle::TDrawnFrom& AKey, size_t ASeed)
{
    return qHashMulti(ASeed, AKey.Element, AKey.Parts[0], AKey.Parts[1], AKey.Parts[2], AKey.Parts[3], AKey.Parts[4],
                      AKey.State, AKey.Size.width(), AKey.Size.height(), AKey.Palette, AKey.Dpr, AKey.Direction, AKey.Hints);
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
