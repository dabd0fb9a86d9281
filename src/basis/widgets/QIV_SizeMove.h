#pragma once
// The start and the end of moving or sizing a window. Qt reports each move and resize on its own,
// not the user's dragging as a whole: the first move or resize of a shown window starts a
// size-move, and a pause of QuietMs without another ends it. Windows that tell the program's event
// handlers about their moving and sizing watch themselves with this; an MDI child's frame is
// watched with it.
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;

class TQivSizeMoveWatcher : public QObject {
    Q_OBJECT
public:
    TQivSizeMoveWatcher(QWidget* AWindow, std::function<void()> AOnEnter, std::function<void()> AOnExit);
    ~TQivSizeMoveWatcher() override;
    bool InSizeMove() const { return fInSizeMove; }
    static constexpr int QuietMs = 300;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void Exit();
    void WatchFrame();

    QPointer<QWidget> fWindow;
    // The MDI frame around the window, when it has one.
    QPointer<QWidget> fFrame;
    std::function<void()> fOnEnter;
    std::function<void()> fOnExit;
    QTimer* fQuiet;
    bool fInSizeMove = false;
};
