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
// How long a stopped listener waits for the server to give up a call it was waiting in, before
// it leaves the connection behind.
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

// One statement with one text parameter on the listening connection (which stays in the
// pipeline mode of the layer's sessions), waiting on the socket so that a stop ends the wait at
// once; the statement is then cancelled on the server.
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
    bool stopped = false, failed = false, synced = false;
    while (!synced) {
        while (PQisBusy(conn)) {
            if (!stopped) {
                if (ctx.WaitReadable(PQsocket(conn)) == TQivTaskContext::wrCanceled) {
                    stopped = true;
                    if (PGcancel* cancel = PQgetCancel(conn)) {
                        char buffer[256];
                        PQcancel(cancel, buffer, sizeof buffer);
                        PQfreeCancel(cancel);
                    }
                    continue;
                }
            } else if (!socketReadable(PQsocket(conn), kCancelAnswerMsecs)) {
                call.end = TWaitingCall::ceStopped;
                call.error = QStringLiteral("the server did not give up the call");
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
        switch (PQresultStatus(r)) {
        case PGRES_PIPELINE_SYNC:
            synced = true;
            break;
        case PGRES_TUPLES_OK:
            if (PQntuples(r) > 0 && PQnfields(r) > 0)
                call.value = QByteArray(PQgetvalue(r, 0, 0));
            break;
        default:
            failed = true;
            call.error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            break;
        }
        PQclear(r);
    }
    call.end = stopped ? TWaitingCall::ceStopped : failed ? TWaitingCall::ceFailed : TWaitingCall::ceDone;
    return call;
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
    fTask = TQivTask::Start(this, [this](TQivTaskContext& ctx) { Run(ctx); });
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

QString TOracleEvent::ReceivePipeMessages(TQivTaskContext& ctx, TOracleSession& listener)
{
    const QString pipe = ObjectNames.trimmed();
    const QByteArray pipeName = pipe.toUtf8();
    const QByteArray receive =
        QByteArrayLiteral("SELECT dbms_pipe.receive_message($1, ") + QByteArray::number(kPipeWaitSeconds) + ")";
    for (;;) {
        TWaitingCall call = callWaiting(ctx, listener.Handle(), receive.constData(), pipeName);
        if (call.end == TWaitingCall::ceStopped)
            return QString();
        if (call.end == TWaitingCall::ceFailed)
            return call.error;
        if (call.value.toInt() != 0)
            continue; // the wait ran out: ask again
        // The message is in the session's buffer: its items, one by one. Not transactional: it
        // arrives while the sender's transaction is still open.
        QVariantList items;
        try {
            for (;;) {
                TOracleSession::TExecResult t =
                    listener.ExecuteNative(QByteArrayLiteral("SELECT dbms_pipe.next_item_type()"), {}, false);
                const int type = QByteArray(PQgetvalue(t.result.get(), 0, 0)).toInt();
                if (type == 0)
                    break;
                QByteArray unpack;
                switch (type) {
                case 9: unpack = "SELECT dbms_pipe.unpack_message_number()::text"; break;
                case 12: unpack = "SELECT dbms_pipe.unpack_message_date()::text"; break;
                case 13: unpack = "SELECT dbms_pipe.unpack_message_timestamp()::text"; break;
                case 23: unpack = "SELECT encode(dbms_pipe.unpack_message_bytea(), 'escape')"; break;
                default: unpack = "SELECT dbms_pipe.unpack_message_text()"; break;
                }
                TOracleSession::TExecResult v = listener.ExecuteNative(unpack, {}, false);
                const QString text = QString::fromUtf8(PQgetvalue(v.result.get(), 0, 0));
                if (type == 9)
                    items << QVariant(text.toDouble());
                else
                    items << QVariant(text);
            }
        } catch (const std::exception& e) {
            if (!connectionOk(listener.Handle()))
                return QString::fromUtf8(e.what());
            continue; // a message that cannot be read is skipped
        }
        DeliverPipeMessage(ctx, pipe, items);
    }
}

void TOracleEvent::RemovePipe(TOracleSession& listener)
{
    if (!connectionOk(listener.Handle()))
        return;
    QVector<TOracleParam> name{{ObjectNames.trimmed().toUtf8(), false, false, 0}};
    try {
        listener.ExecuteNative(QByteArrayLiteral("SELECT dbms_pipe.purge($1), dbms_pipe.remove_pipe($1)"), name, false);
    } catch (const std::exception&) {
        // the pipe stays until the server restarts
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
    TOracleSession listener;
    prepare(listener);
    fInternal = &internal;
    int failed = 0; // attempts that failed since the listener last listened
    bool listenedBefore = false;
    bool connected = false;
    // Each change is told before it shows in the state, so that whoever waits for the state has
    // been told too.
    while (!ctx.Canceled()) {
        QString error;
        connected = Connect(internal, listener, error);
        if (connected) {
            SetError(QString());
            fListenerPid = PQbackendPID(listener.Handle());
            if (listenedBefore || failed > 0)
                Q_EMIT Reconnected();
            listenedBefore = true;
            failed = 0;
            fFailedAttempts = 0;
            fReconnecting = false;
            SetState(true, false);
            error = ObjectType == otAlert ? ListenForAlerts(ctx, listener) : ReceivePipeMessages(ctx, listener);
            SetState(false, false);
            fListenerPid = 0;
            if (ctx.Canceled())
                break;
            listener.LogOff();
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
    if (connected && ObjectType == otPipe)
        RemovePipe(listener);
    listener.LogOff();
    fReconnecting = false;
    fListenerPid = 0;
    fInternal = nullptr;
    SetState(false, false);
}
