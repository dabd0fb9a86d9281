#include "platform/oracle/OracleEvent.h"

#include "platform/oracle/OracleSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <libpq-fe.h>
#include <poll.h>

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
    fRunning = true;
    fThread = std::thread([this] {
        run();
        fRunning = false;
    });
}

void TOracleEvent::Stop()
{
    fStop = true;
    if (!fThread.joinable())
        return;
    // The listener ends within its poll interval, or when its logon gives up. A handler may
    // meanwhile wait for the GUI thread: when that is us, its calls are delivered while we wait.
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

void TOracleEvent::run()
{
    TOracleSession internal;
    internal.SetLogonUsername(fUser);
    internal.SetLogonPassword(fPassword);
    internal.SetLogonDatabase(fDatabase);
    internal.SetThreadSafe(true);
    try {
        internal.LogOn();
    } catch (const std::exception& e) {
        QMutexLocker l(&fLock);
        fError = QString::fromUtf8(e.what());
        fFailed = true;
        return;
    }
    if (fStop)
        return;
    fInternal = &internal;
    // A plain connection of its own for LISTEN: notifications arrive between statements.
    TOracleSession listener;
    listener.SetLogonUsername(fUser);
    listener.SetLogonPassword(fPassword);
    listener.SetLogonDatabase(fDatabase);
    try {
        listener.LogOn();
        for (const QString& name : ObjectNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString n = name.trimmed();
            n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            listener.ExecuteNative(QStringLiteral("LISTEN \"%1\"").arg(n).toUtf8(), {}, false);
        }
    } catch (const std::exception& e) {
        QMutexLocker l(&fLock);
        fError = QString::fromUtf8(e.what());
        fFailed = true;
        fInternal = nullptr;
        return;
    }
    fListening = true;
    pg_conn* conn = listener.Handle();
    while (!fStop) {
        pollfd p{PQsocket(conn), POLLIN, 0};
        int n = ::poll(&p, 1, 100);
        if (n < 0)
            break;
        if (n > 0 && !PQconsumeInput(conn))
            break;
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
            break;
    }
    fListening = false;
    fInternal = nullptr;
}
