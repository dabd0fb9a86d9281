#include "basis/widgets/QIV_DragDetect.h"
#include "basis/L1DebugWindow.h"
#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>

namespace {

// Ends the drag detection on the first move outside the rectangle or on a button release.
class TDragDetector : public QObject {
public:
    TDragDetector(const QRect& ARect, QEventLoop& ALoop) : fRect(ARect), fLoop(ALoop) {}
    bool Result = false;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        switch (AEvent->type()) {
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint();
            if (!fRect.contains(p)) {
                Result = true;
                fLoop.quit();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto button = static_cast<QMouseEvent*>(AEvent)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton) {
                Result = false;
                fLoop.quit();
            }
            break;
        }
        case QEvent::ApplicationDeactivate:
        case QEvent::UngrabMouse:
            Result = false;
            fLoop.quit();
            break;
        default:
            break;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QRect fRect;
    QEventLoop& fLoop;
};

} // namespace

bool DragDetectPlus(QWidget* AWindow, const QPoint& APoint)
{
    if (!AWindow)
        return false;
    // Without a button held there is nothing left to detect.
    if (!(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)))
        return false;
    const QPoint center = AWindow->mapToGlobal(APoint);
    const int d = QApplication::startDragDistance();
    const QRect rect(center.x() - d, center.y() - d, 2 * d, 2 * d);

    // A loop of its own: whether the mouse leaves the rectangle before its button comes up is
    // known only from the mouse events that follow, and the caller wants the answer now (as
    // Qt's own drag does, with its loop).
    QEventLoop loop;
    TDragDetector detector(rect, loop);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    qApp->installEventFilter(&detector);
    AWindow->grabMouse();
    DebugWindow()->Print(QStringLiteral("DragDetectPlus start"));
    loop.exec();
    AWindow->releaseMouse();
    qApp->removeEventFilter(&detector);
    DebugWindow()->Print(QStringLiteral("DragDetectPlus end"));
    return detector.Result;
}
