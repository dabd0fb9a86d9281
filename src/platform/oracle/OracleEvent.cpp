#include "platform/oracle/OracleEvent.h"

#include "platform/oracle/OracleSession.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <libpq-fe.h>
#include <poll.h>

namespace {

// How long the server waits for a pipe message in one call (seconds): the listener waits on its
// socket meanwhile, and simply asks again when the call ends without one.
constexpr int kPipeWaitSeconds = 86400;
// How long the clean-up after a stop waits for the server to give up the call the listener was
// waiting in (it looks about once a second), before it leaves the connection.
constexpr int kCancelAnswerMsecs = 5000;

QString connectionError(pg_conn* conn)
{
    QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return text.isEmpty() ? QStringLiteral("the connection to the server was lost") : text;
}

bool connectionOk(pg_conn* conn)
{
    return conn && PQstatus(conn) == CONNECTION_OK && PQsocket(conn) >= 0;
}

// Waits (without the task: after a stop) until the socket can be read; False on time-out.
bool socketReadable(int socket, int msecs)
{
    QDeadlineTimer deadline(msecs);
    for (;;) {
        pollfd p{socket, POLLIN, 0};
        const int n = ::poll(&p, 1, int(deadline.remainingTime()));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

void sendCancel(pg_conn* conn)
{
    if (PGcancel* cancel = PQgetCancel(conn)) {
        char buffer[256];
        PQcancel(cancel, buffer, sizeof buffer);
        PQfreeCancel(cancel);
    }
}

// One statement with one text parameter on the listening connection (which stays in the
// pipeline mode of the layer's sessions), waiting on the socket so that a stop ends the wait at
// once. A stop cancels the statement on the server and returns without waiting for the answer.
struct TWaitingCall {
    enum TEnd { ceDone, ceStopped, ceFailed };
    TEnd end = ceFailed;
    QByteArray value; // the first column of the first row
    QString error;
};

TWaitingCall callWaiting(TQivTaskContext& ctx, pg_conn* conn, const char* sql, const QByteArray& param)
{
    TWaitingCall call;
    const char* values[1] = {param.constData()};
    if (!PQsendQueryParams(conn, sql, 1, nullptr, values, nullptr, nullptr, 0) || !PQpipelineSync(conn)) {
        call.error = connectionError(conn);
        return call;
    }
    bool failed = false;
    for (;;) {
        while (PQisBusy(conn)) {
            if (ctx.WaitReadable(PQsocket(conn)) == TQivTaskContext::wrCanceled) {
                sendCancel(conn);
                call.end = TWaitingCall::ceStopped;
                return call;
            }
            if (!PQconsumeInput(conn)) {
                call.error = connectionError(conn);
                return call;
            }
        }
        PGresult* r = PQgetResult(conn);
        if (!r) {
            if (!connectionOk(conn)) {
                call.error = connectionError(conn);
                return call;
            }
            continue; // the end of the statement's results; the sync follows
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0)
            call.value = QByteArray(PQgetvalue(r, 0, 0));
        else if (status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_SYNC) {
            failed = true;
            call.error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
        PQclear(r);
        if (status == PGRES_PIPELINE_SYNC)
            break;
    }
    call.end = failed ? TWaitingCall::ceFailed : TWaitingCall::ceDone;
    return call;
}

// After a stop: waits until the server has given up the cancelled call, so that the connection
// can be used again. The cancel is sent again now and then, since the server ignores one that
// reaches it before it has begun the call. False when it does not answer in time or the
// connection is gone.
bool awaitCancelledCall(pg_conn* conn)
{
    QDeadlineTimer deadline(kCancelAnswerMsecs);
    for (;;) {
        while (PQisBusy(conn)) {
            if (deadline.hasExpired())
                return false;
            if (!socketReadable(PQsocket(conn), int(qMin<qint64>(1000, deadline.remainingTime())))) {
                sendCancel(conn);
                continue;
            }
            if (!PQconsumeInput(conn))
                return false;
        }
        PGresult* r = PQgetResult(conn);
        if (!r) {
            if (!connectionOk(conn))
                return false;
            continue;
        }
        const bool synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (synced)
            return true;
    }
}

// A pipe goes with its listener, with whatever it still holds.
void removePipe(TOracleSession& ASession, const QString& APipe)
{
    if (!connectionOk(ASession.Handle()))
        return;
    QVector<TOracleParam> name{{APipe.toUtf8(), false, false, 0}};
    try {
        ASession.ExecuteNative(QByteArrayLiteral("SELECT dbms_pipe.purge($1), dbms_pipe.remove_pipe($1)"), name, false);
    } catch (const std::exception&) {
        // the pipe stays until the server restarts
    }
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
    if (fTask.Running())
        return;
    fListening = false;
    fReconnecting = false;
    fFailedAttempts = 0;
    {
        QMutexLocker l(&fLock);
        fFailed = false;
    }
    fTask = TQivTask::Start(this, [this](TQivTaskContext& ctx) { Run(ctx); }, {}, {.Kind = tkWaiting, .Caption = {}});
}

void TOracleEvent::Stop()
{
    fTask.Cancel();
    // Joined, not only asked: nothing of the listener's work outlives the listener.
    fTask.Wait();
    SetState(false, false);
}

bool TOracleEvent::WaitListening(int msecs)
{
    QDeadlineTimer deadline(msecs);
    QMutexLocker l(&fLock);
    while (!fListening.load() && !fFailed && fTask.Running())
        if (!fStateChanged.wait(&fLock, deadline))
            break;
    return fListening.load();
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

void TOracleEvent::SetState(bool listening, bool failed)
{
    QMutexLocker l(&fLock);
    fListening = listening;
    fFailed = failed;
    fStateChanged.wakeAll();
}

int TOracleEvent::PauseBefore(int failedAttempts) const
{
    qint64 msecs = fFirstPause.load();
    for (int i = 0; i < failedAttempts && msecs < fLongestPause.load(); ++i)
        msecs *= 2;
    return int(std::min<qint64>(msecs, fLongestPause.load()));
}

bool TOracleEvent::Connect(TOracleSession& internal, TOracleSession& listener, QString& error)
{
    try {
        // The handler's session is kept while it answers, and made anew when it does not.
        if (ObjectType == otAlert && internal.CheckConnection(false) != TOracleSession::ccOK) {
            internal.LogOff();
            internal.LogOn();
        }
        // A plain connection of its own: notifications arrive between statements, and a pipe
        // is waited for in one long call.
        listener.LogOff();
        listener.LogOn();
        // A server call waits long for a pipe: should this program vanish meanwhile, the server
        // notices within seconds instead of when the call ends.
        listener.ExecuteNative(QByteArrayLiteral("SET client_connection_check_interval = 5000"), {}, false);
        if (ObjectType == otAlert) {
            for (const QString& name : ObjectNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                QString n = name.trimmed();
                n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                listener.ExecuteNative(QStringLiteral("LISTEN \"%1\"").arg(n).toUtf8(), {}, false);
            }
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

void TOracleEvent::Deliver(TQivTaskContext& ctx, const QString& name, const QString& message)
{
    if (Synchronized) {
        ctx.Post([this, name, message] {
            if (OnEvent)
                OnEvent(this, name, QStringList{message});
        });
        return;
    }
    if (!OnEvent)
        return;
    try {
        OnEvent(this, name, QStringList{message});
    } catch (...) {
        // a handler's failure must not end the listener
    }
}

void TOracleEvent::DeliverPipeMessage(TQivTaskContext& ctx, const QString& pipe, const QVariantList& items)
{
    if (Synchronized) {
        ctx.Post([this, pipe, items] {
            if (OnMessage)
                OnMessage(this, pipe, items);
        });
        return;
    }
    if (!OnMessage)
        return;
    try {
        OnMessage(this, pipe, items);
    } catch (...) {
        // a handler's failure must not end the listener
    }
}

QString TOracleEvent::ListenForAlerts(TQivTaskContext& ctx, TOracleSession& listener)
{
    pg_conn* conn = listener.Handle();
    for (;;) {
        // What arrived with the answers of earlier statements first.
        while (PGnotify* note = PQnotifies(conn)) {
            const QString name = QString::fromUtf8(note->relname);
            const QString message = QString::fromUtf8(note->extra);
            PQfreemem(note);
            Deliver(ctx, name, message);
        }
        if (!connectionOk(conn))
            return connectionError(conn);
        if (ctx.WaitReadable(PQsocket(conn)) == TQivTaskContext::wrCanceled)
            return QString();
        if (!PQconsumeInput(conn))
            return connectionError(conn);
    }
}

QString TOracleEvent::ReceivePipeMessages(TQivTaskContext& ctx, TOracleSession& listener, bool& callPending)
{
    const QString pipe = ObjectNames.trimmed();
    const QByteArray pipeName = pipe.toUtf8();
    const QByteArray receive =
        QByteArrayLiteral("SELECT dbms_pipe.receive_message($1, ") + QByteArray::number(kPipeWaitSeconds) + ")";
    for (;;) {
        TWaitingCall call = callWaiting(ctx, listener.Handle(), receive.constData(), pipeName);
        if (call.end == TWaitingCall::ceStopped) {
            callPending = true;
            return QString();
        }
        if (call.end == TWaitingCall::ceFailed)
            return call.error;
        if (call.value.toInt() != 0)
            continue; // the wait ran out: ask again
        // The message is in the session's buffer. Not transactional: it arrives while the
        // sender's transaction is still open.
        QVariantList items;
        try {
            items = listener.ReadPipeMessageItems();
        } catch (const std::exception& e) {
            if (!connectionOk(listener.Handle()))
                return QString::fromUtf8(e.what());
            continue; // a message that cannot be read is skipped
        }
        DeliverPipeMessage(ctx, pipe, items);
    }
}

void TOracleEvent::Run(TQivTaskContext& ctx)
{
    auto prepare = [this](TOracleSession& s) {
        s.SetLogonUsername(fUser);
        s.SetLogonPassword(fPassword);
        s.SetLogonDatabase(fDatabase);
    };
    TOracleSession internal;
    prepare(internal);
    internal.SetThreadSafe(true);
    // Shared: after a stop, a pipe's listening connection may outlive the listener (below).
    auto listener = std::make_shared<TOracleSession>();
    prepare(*listener);
    fInternal = &internal;
    int failed = 0; // attempts that failed since the listener last listened
    bool listenedBefore = false;
    bool connected = false;
    bool callPending = false; // a stop left a cancelled call on the server
    // Each change is told before it shows in the state, so that whoever waits for the state has
    // been told too.
    while (!ctx.Canceled()) {
        QString error;
        connected = Connect(internal, *listener, error);
        if (connected) {
            SetError(QString());
            fListenerPid = PQbackendPID(listener->Handle());
            if (listenedBefore || failed > 0)
                Q_EMIT Reconnected();
            listenedBefore = true;
            failed = 0;
            fFailedAttempts = 0;
            fReconnecting = false;
            SetState(true, false);
            error = ObjectType == otAlert ? ListenForAlerts(ctx, *listener)
                                          : ReceivePipeMessages(ctx, *listener, callPending);
            SetState(false, false);
            fListenerPid = 0;
            if (ctx.Canceled())
                break;
            listener->LogOff();
            connected = false;
            SetError(error);
            Q_EMIT ConnectionLost(error);
            fReconnecting = true;
        } else {
            if (ctx.Canceled())
                break;
            SetError(error);
            Q_EMIT ConnectFailed(error, ++failed);
            fReconnecting = true;
            fFailedAttempts = failed;
            SetState(false, true);
        }
        if (!ctx.Pause(PauseBefore(failed)))
            break;
    }
    fReconnecting = false;
    fListenerPid = 0;
    fInternal = nullptr;
    SetState(false, false);
    if (connected && ObjectType == otPipe) {
        // The server gives up the cancelled wait only within a second or so; the pipe goes after
        // that, on a task of its own, so that the stop does not wait for the server.
        TQivTask::Start(nullptr, [listener, pipe = ObjectNames.trimmed(), callPending](TQivTaskContext&) {
            if (!callPending || awaitCancelledCall(listener->Handle()))
                removePipe(*listener, pipe);
            listener->LogOff();
        }, {}, {.Kind = tkWaiting, .Caption = {}});
    } else {
        listener->LogOff();
    }
}
