/*
 * Sees paint events through an event filter and sums them over the watched widgets.
 */
#pragma once
// Counts the paints of the widgets it watches.

#include <QEvent>
#include <QObject>
#include <QWidget>

class TPaintCounter : public QObject {
public:
    TPaintCounter() = default;
    explicit TPaintCounter(QWidget* AWidget) { Watch(AWidget); }
    void Watch(QWidget* AWidget) { AWidget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            ++Paints;
        // False lets the widget still receive its event.
        return false;
    }
    int Paints = 0;
};
