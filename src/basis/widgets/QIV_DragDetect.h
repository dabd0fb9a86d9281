#pragma once
// Drag detection: whether the user drags from a point of a window.
#include <QPoint>

class QWidget;

// True when the mouse leaves the drag rectangle around the point (in the window's
// coordinates) before the button is released.
bool DragDetectPlus(QWidget* AWindow, const QPoint& APoint);
