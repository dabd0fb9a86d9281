#include "basis/widgets/QIV_Style.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QStyleOption>
#include <cmath>

namespace {

// A line edit's panel is copied where the base style draws it from the option alone (its size,
// state and palette), and where a copy gives the same pixels: the painter only moved by whole
// pixels, fully opaque, painting over; plain colours, so that no pattern lines up elsewhere.
bool CopiedPanel(const QStyle* ABase, const QStyleOption* AOption, const QPainter* APainter)
{
    if (!ABase || ABase->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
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

} // namespace

TQivStyle::TQivStyle(QStyle* ABase) : QProxyStyle(ABase) {}

void TQivStyle::drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                              const QWidget* AWidget) const
{
    const auto* frame = AElement == PE_PanelLineEdit ? qstyleoption_cast<const QStyleOptionFrame*>(AOption) : nullptr;
    if (!frame || !CopiedPanel(baseStyle(), AOption, APainter)) {
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
        return;
    }
    const qreal dpr = APainter->device()->devicePixelRatio();
    const QSize size = frame->rect.size();
    const QString key = QLatin1String("qiv-panel-") + QString::number(uint(frame->state)) + u'-' +
                        QString::number(size.width()) + u'x' + QString::number(size.height()) + u'-' +
                        QString::number(frame->palette.cacheKey()) + u'-' + QString::number(dpr) + u'-' +
                        QString::number(frame->lineWidth) + u'-' + QString::number(frame->midLineWidth) + u'-' +
                        QString::number(uint(frame->features)) + u'-' + QString::number(int(frame->frameShape)) +
                        u'-' + QString::number(int(frame->direction));
    QPixmap panel;
    if (!QPixmapCache::find(key, &panel)) {
        panel = QPixmap(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))));
        panel.setDevicePixelRatio(dpr);
        panel.fill(Qt::transparent);
        QStyleOptionFrame atOrigin(*frame);
        atOrigin.rect = QRect(QPoint(0, 0), size);
        QPainter p(&panel);
        p.setFont(APainter->font());
        QProxyStyle::drawPrimitive(AElement, &atOrigin, &p, AWidget);
        p.end();
        QPixmapCache::insert(key, panel);
    }
    APainter->drawPixmap(frame->rect.topLeft(), panel);
}

void QivInstallStyle()
{
    // Over the style chosen for this machine or on the command line (-style).
    QApplication::setStyle(new TQivStyle(QStyleFactory::create(QApplication::style()->name())));
}
