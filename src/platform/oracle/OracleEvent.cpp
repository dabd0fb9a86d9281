#include "platform/oracle/OracleEvent.h"

#include "platform/oracle/OracleSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>

namespace {

QString connectionError(pg_conn* conn)
{
    QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return text.isEmpty() ? QStringLiteral("the connection to the server was lost") : text;
}

} // namespace

TOracleEvent::TOracleEvent(QObject* owner) : QObject(owner) {}

TOracleEvent::~TOracleEvent()
{
    Stop();
}

void TOracleEvent::SetSession(TOracleSession* session)
{
    fUser = session->LogonUsername();
    fPassword = session->LogonPassword();
    fDatabase = session->LogonDatabase();
}

void TOracleEvent::SetReconnectPauses(int firstMsecs, int longestMsecs)
{
    fFirstPause = std::max(1, firstMsecs);
    fLongestPause = std::max(fFirstPause.load(), longestMsecs);
}

void TOracleEvent::Start()
{
    if (fThread.joinable()) {
        if (fRunning)
            return;
        fThread.join();
    }
    fStop = false;
    fListening = false;
    fFailed = false;
    fReconnecting = false;
    fFailedAttempts = 0;
    fRunning = true;
    fThread = std::thread([this] {
        run();
        fRunning = false;
    });
}

void TOracleEvent::Stop()
{
    {
        // Under the pause's lock, so that a listener about to pause sees it.
        std::lock_guard<std::mutex> pause(fPauseLock);
        fStop = true;
    }
    fPauseWake.notify_all();
    if (!fThread.joinable())
        return;
    // The listener ends within its poll interval, at once when it pauses before connecting again,
    // or when a logon under way gives up. A handler may meanwhile wait for the GUI thread: when
    // that is us, its calls are delivered while we wait.
    QCoreApplication* app = QCoreApplication::instance();
    const bool gui = app && QThread::currentThread() == app->thread();
    while (fRunning) {
        if (gui)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Joined, not only finished: nothing of the thread outlives the listener.
    fThread.join();
}

bool TOracleEvent::WaitListening(int msecs)
{
    QElapsedTimer t;
    t.start();
    while (!fListening && !fFailed && t.elapsed() < msecs)
        QThread::msleep(5);
    return fListening;
}

QString TOracleEvent::LastError() const
{
    QMutexLocker l(&fLock);
    return fError;
}

void TOracleEvent::SetError(const QString& error)
{
    QMutexLocker l(&fLock);
    fError = error;
}

void TOracleEvent::Pause(int failedAttempts)
{
    qint64 msecs = fFirstPause.load();
    for (int i = 0; i < failedAttempts && msecs < fLongestPause.load(); ++i)
        msecs *= 2;
    msecs = std::min<qint64>(msecs, fLongestPause.load());
    std::unique_lock<std::mutex> lock(fPauseLock);
    fPauseWake.wait_for(lock, std::chrono::milliseconds(msecs), [this] { return fStop.load(); });
}

bool TOracleEvent::Connect(TOracleSession& internal, TOracleSession& listener, QString& error)
{
    try {
        // The handler's session is kept while it answers, and made anew when it does not.
        if (internal.CheckConnection(false) != TOracleSession::ccOK) {
            internal.LogOff();
            internal.LogOn();
        }
        if (fStop)
            return false;
        // A plain connection of its own for LISTEN: notifications arrive between statements.
        listener.LogOff();
        listener.LogOn();
        for (const QString& name : ObjectNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString n = name.trimmed();
            n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            listener.ExecuteNative(QStringLiteral("LISTEN \"%1\"").arg(n).toUtf8(), {}, false);
        }
        return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error while connecting");
    }
    listener.LogOff();
    return false;
}

QString TOracleEvent::Listen(pg_conn* conn)
{
    while (!fStop) {
        pollfd p{PQsocket(conn), POLLIN, 0};
        int n = ::poll(&p, 1, 100);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        if (n > 0 && !PQconsumeInput(conn))
            return connectionError(conn);
        while (PGnotify* note = PQnotifies(conn)) {
            QString name = QString::fromUtf8(note->relname);
            QString message = QString::fromUtf8(note->extra);
            PQfreemem(note);
            if (OnEvent) {
                try {
                    OnEvent(this, name, QStringList{message});
                } catch (...) {
                    // a handler's failure must not end the listener
                }
            }
        }
        if (PQstatus(conn) != CONNECTION_OK)
            return connectionError(conn);
    }
    return QString();
}

void TOracleEvent::run()
{
    auto prepare = [this](TOracleSession& s) {
        s.SetLogonUsername(fUser);
        s.SetLogonPassword(fPassword);
        s.SetLogonDatabase(fDatabase);
    };
    TOracleSession internal;
    prepare(internal);
    internal.SetThreadSafe(true);
    TOracleSession listener;
    prepare(listener);
    fInternal = &internal;
    int failed = 0; // attempts that failed since the listener last listened
    bool listenedBefore = false;
    // Each change is told before it shows in the state, so that whoever waits for the state has
    // been told too.
    while (!fStop) {
        QString error;
        if (Connect(internal, listener, error)) {
            SetError(QString());
            fListenerPid = PQbackendPID(listener.Handle());
            if (listenedBefore || failed > 0)
                Q_EMIT Reconnected();
            listenedBefore = true;
            failed = 0;
            fFailedAttempts = 0;
            fFailed = false;
            fReconnecting = false;
            fListening = true;
            error = Listen(listener.Handle());
            fListening = false;
            fListenerPid = 0;
            listener.LogOff();
            if (fStop)
                break;
            SetError(error);
            Q_EMIT ConnectionLost(error);
            fReconnecting = true;
        } else {
            if (fStop)
                break;
            SetError(error);
            Q_EMIT ConnectFailed(error, ++failed);
            fReconnecting = true;
            fFailedAttempts = failed;
            fFailed = true;
        }
        Pause(failed);
    }
    fListening = false;
    fReconnecting = false;
    fListenerPid = 0;
    fInternal = nullptr;
}
