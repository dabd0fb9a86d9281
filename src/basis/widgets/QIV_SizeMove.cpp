/*
 * Turns the stream of resize and move events of a window into one enter and one exit callback. The
 * event filter calls enter at the first such event and restarts a single-shot timer at each; when
 * the timer runs out, Exit ends the size move. For a window inside an MDI sub-window the filter
 * also sits on that frame, and WatchFrame shifts it when the window's parent changes.
 */
#include "basis/widgets/QIV_SizeMove.h"

#include <QEvent>
#include <QMdiSubWindow>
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
    WatchFrame();
}

void TQivSizeMoveWatcher::WatchFrame()
{
    // An MDI child is moved and sized by the frame around it.
    auto* frame = fWindow ? qobject_cast<QMdiSubWindow*>(fWindow->parentWidget()) : nullptr;
    if (frame == fFrame)
        return;
    if (fFrame)
        fFrame->removeEventFilter(this);
    fFrame = frame;
    if (fFrame)
        fFrame->installEventFilter(this);
}

TQivSizeMoveWatcher::~TQivSizeMoveWatcher()
{
    if (fWindow)
        fWindow->removeEventFilter(this);
    if (fFrame)
        fFrame->removeEventFilter(this);
}

bool TQivSizeMoveWatcher::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == fWindow && AEvent->type() == QEvent::ParentChange)
        WatchFrame();
    // The frame's moves count; the window's own moves inside its frame do not, once it has one.
    const bool mine = (AWatched == fWindow && (AEvent->type() == QEvent::Resize ||
                                               (AEvent->type() == QEvent::Move && !fFrame))) ||
                      (fFrame && AWatched == fFrame && AEvent->type() == QEvent::Move);
    // Events of a hidden window, such as its sizing before it is shown, start nothing.
    if (mine && fWindow && fWindow->isVisible()) {
        if (!fInSizeMove) {
            fInSizeMove = true;
            if (fOnEnter)
                fOnEnter();
        }
        fQuiet->start();
    }
    return false;
}

void TQivSizeMoveWatcher::Exit()
{
    if (!fInSizeMove)
        return;
    // Cleared before the callback, so that a resize made in it begins a new size move with its own
    // enter.
    fInSizeMove = false;
    if (fOnExit)
        fOnExit();
}
