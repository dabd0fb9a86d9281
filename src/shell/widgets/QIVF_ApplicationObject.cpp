#include "shell/widgets/QIVF_ApplicationObject.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "shell/QIV_ShowMessage.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write: it wakes the GUI thread through a socket pair.
int gSignalSockets[2] = {-1, -1};
std::atomic<bool> gCloseRequested{false};

// Once the program is to end, a dialog that opens after all (the logon dialog after a cancelled
// message, say) is cancelled as soon as it shows.
class TCancelDialogsFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(AWatched); widget && widget->isWindow() && widget->isModal())
                QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
};

void OnTerminationSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalSockets[1], &c, 1);
}

} // namespace

void QivCloseOnTerminationSignals()
{
    if (gSignalSockets[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalSockets) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalSockets[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(gSignalSockets[0], &c, 1);
        DebugWindow()->Print(QStringLiteral("Programmet blir bedt om å avslutte"));
        QivRequestClose();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

namespace {

// Each dialog or menu that waits for the user is cancelled, the innermost first.
void CancelWaitingDialogs()
{
    for (int guard = 0; guard < 100; ++guard) {
        QWidget* waiting = QApplication::activePopupWidget();
        if (!waiting)
            waiting = QApplication::activeModalWidget();
        if (!waiting || !waiting->close())
            break;
    }
}

// The windows close from the program's own event loop, once every handler that waited on a
// dialog has returned: closed under such a handler, a window would be freed while its code still
// runs after the dialog.
void CloseWindowsWhenUnwound()
{
    CancelWaitingDialogs();
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        QTimer::singleShot(20, qApp, &CloseWindowsWhenUnwound);
        return;
    }
    QApplication::closeAllWindows();
}

} // namespace

void QivRequestClose()
{
    if (!gCloseRequested.exchange(true))
        qApp->installEventFilter(new TCancelDialogsFilter(qApp));
    CloseWindowsWhenUnwound();
}

bool QivCloseRequested()
{
    return gCloseRequested;
}

void QivShowUnhandledException(const QString& AMessage)
{
    DebugWindow()->Warning(QStringLiteral("Ubehandlet feil: ") + AMessage);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        QivShowMessage(AMessage, mtError);
    else
        QMetaObject::invokeMethod(app, [AMessage] { QivShowMessage(AMessage, mtError); }, Qt::QueuedConnection);
}
