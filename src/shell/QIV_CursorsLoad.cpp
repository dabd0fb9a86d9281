/*
 * Paints the four drag cursors into 32 by 32 pixmaps at run time and installs each under its own
 * number, so no cursor image has to be loaded.
 */
#include "shell/QIV_CursorsLoad.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// An arrow with one page (or a stack of pages) and a plus or minus sign; the hot spot is
// the arrow's tip.
QCursor MakeDragCursor(bool AMulti, bool APlus)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 15);
    arrow.lineTo(4, 11);
    arrow.lineTo(7, 17);
    arrow.lineTo(9, 16);
    arrow.lineTo(6, 10);
    arrow.lineTo(11, 10);
    arrow.closeSubpath();
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const int pages = AMulti ? 3 : 1;
    // Drawn back to front: with three pages the one at (16, 12) comes first and the one at (10,
    // 18) last, so the front page covers the others.
    for (int i = pages - 1; i >= 0; --i)
        p.drawRect(10 + 3 * i, 18 - 3 * i, 10, 10);
    p.setBrush(Qt::black);
    p.fillRect(22, 24, 9, 3, Qt::black);
    // Both bars have their middle at x 26, y 25, so the upright turns the minus into a plus.
    if (APlus)
        p.fillRect(25, 21, 3, 9, Qt::black);
    p.end();
    return QCursor(pixmap, 0, 0);
}

} // namespace

void QivLoadCursors()
{
    QivSetScreenCursor(crQivDragPlus, MakeDragCursor(false, true));
    QivSetScreenCursor(crQivDragMinus, MakeDragCursor(false, false));
    QivSetScreenCursor(crQivMultiDragPlus, MakeDragCursor(true, true));
    QivSetScreenCursor(crQivMultiDragMinus, MakeDragCursor(true, false));
}
