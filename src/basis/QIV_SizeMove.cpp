/*
 * Turns a visible window's stream of move and resize events into one enter call at the first event
 * and one exit call once QuietMs has passed without another.
 */
#include "basis/QIV_SizeMove.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TQivSizeMoveWatcher::TQivSizeMoveWatcher(QWidget* AWindow, std::function<void()> AOnEnter,
                                         std::function<void()> AOnExit)
    : QObject(AWindow), fWindow(AWindow), fOnEnter(std::move(AOnEnter)), fOnExit(std::move(AOnExit)),
      fQuiet(new QTimer(this))
{
    fQuiet->setSingleShot(true);
    fQuiet->setInterval(QuietMs);
    connect(fQuiet, &QTimer::timeout, this, &TQivSizeMoveWatcher::Exit);
    AWindow->installEventFilter(this);
}

TQivSizeMoveWatcher::~TQivSizeMoveWatcher()
{
    if (fWindow)
        fWindow->removeEventFilter(this);
}

bool TQivSizeMoveWatcher::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == fWindow && (AEvent->type() == QEvent::Move || AEvent->type() == QEvent::Resize) &&
        fWindow->isVisible()) {
        if (!fInSizeMove) {
            fInSizeMove = true;
            if (fOnEnter)
                fOnEnter();
        }
        // Starting a running timer begins its interval again, so each event puts off Exit.
        fQuiet->start();
    }
    return false;
}

void TQivSizeMoveWatcher::Exit()
{
    if (!fInSizeMove)
        return;
    // Cleared before the call, so a resize made by fOnExit begins a new period.
    fInSizeMove = false;
    if (fOnExit)
        fOnExit();
}
