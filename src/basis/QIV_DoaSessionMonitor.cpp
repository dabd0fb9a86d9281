#include "basis/QIV_DoaSessionMonitor.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_DBRoutine.h"

#include "platform/oracle/OracleEvent.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleRoutine.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"

#include "basis/QIV_Interaction.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDeadlineTimer>

namespace {

// While a question about the statement that holds the GUI thread stands, the widgets library
// keeps the program's timers waiting (QivSetWaitingStatementQuestionGuard).
std::function<void(const std::function<void()>&)>& waitingStatementQuestionGuard()
{
    static std::function<void(const std::function<void()>&)> guard;
    return guard;
}

} // namespace

void QivSetWaitingStatementQuestionGuard(std::function<void(const std::function<void()>&)> AGuard)
{
    waitingStatementQuestionGuard() = std::move(AGuard);
}

void QivAskAboutWaitingStatement(const std::function<void()>& AQuestion)
{
    if (waitingStatementQuestionGuard())
        waitingStatementQuestionGuard()(AQuestion);
    else
        AQuestion();
}

namespace {

// A routine of the session package qiv.qiv_session_info, called by position.
TOracleRoutine sessionInfoRoutine(const QString& AName)
{
    return TOracleRoutine(QStringLiteral("qiv"), QStringLiteral("qiv_session_info"), AName, TOracleCallLayout::Positional);
}

// The name of one of the session package's signals.
QString selectSignal(TOracleSession* session, const QString& function)
{
    return sessionInfoRoutine(function).Returns(otString).Call(session, {}).Result.toString();
}

// Runs a statement on the alert listener's own session. That session may have been ended on the
// server while the listening connection stayed: it is then connected again, and asked once more.
template <class F>
auto onInternalSession(TOracleSession* AInternal, F AStatement)
{
    try {
        return AStatement();
    } catch (const EOracleError&) {
        if (AInternal->CheckConnection(true) != TOracleSession::ccReconnected)
            throw;
    }
    return AStatement();
}

// The user whose lock blocks the session, asked on the alert listener's own session.
QString blockingUser(TOracleSession* AInternal, const QString& AAudSid)
{
    return onInternalSession(AInternal, [&] {
        static const TOracleRoutine routine =
            sessionInfoRoutine(QStringLiteral("username_of_blocking_session")).In(otFloat).Returns(otString);
        const QString user = routine.Call(AInternal, {AAudSid}).Result.toString();
        // The server's view of its sessions holds still within a transaction: the listener's own
        // session ends its transaction, so that the next question sees the sessions of that moment.
        AInternal->Commit();
        return user;
    });
}

// The broadcast messages the server's broadcast routine wrote after the one with this id.
QList<QPair<qint64, QString>> broadcastsAfter(TOracleSession* ASession, qint64 AId)
{
    TOracleQuery q;
    q.SetSession(ASession);
    q.SetSQL(QStringLiteral("select id, melding from qiv_session_info.driftsmelding where id > :siste order by id"));
    q.DeclareVariable(QStringLiteral("siste"), otInteger);
    q.SetVariable(QStringLiteral("siste"), AId);
    q.Execute();
    QList<QPair<qint64, QString>> messages;
    for (; !q.Eof(); q.Next())
        messages << qMakePair(q.FieldAsInteger(0), q.FieldAsString(1));
    return messages;
}

qint64 lastBroadcastId(TOracleSession* ASession)
{
    TOracleQuery q;
    q.SetSession(ASession);
    q.SetSQL(QStringLiteral("select nvl(max(id), 0) from qiv_session_info.driftsmelding"));
    q.Execute();
    return q.FieldAsInteger(0);
}

} // namespace

QRecursiveMutex& QivDoaSessionMonitorLock()
{
    static QRecursiveMutex lock;
    return lock;
}

void QivTraceAlertListener(TOracleEvent* AEvent)
{
    // The signals come from the listener's thread; the debug window takes trace on the GUI thread
    // only. The names are taken now: the listener may be gone when a line is written.
    QObject* gui = QCoreApplication::instance();
    QObject* context = gui ? gui : static_cast<QObject*>(AEvent);
    const QString who = QStringLiteral("Lytteren for ") + AEvent->ObjectNames;
    QObject::connect(AEvent, &TOracleEvent::ConnectionLost, context, [who](const QString& AError) {
        DebugWindow()->Warning(who + QStringLiteral(" mistet forbindelsen til databasen og kobler til på nytt: ") +
                               AError);
    });
    QObject::connect(AEvent, &TOracleEvent::ConnectFailed, context, [who](const QString& AError, int AAttempt) {
        DebugWindow()->Warning(who + QStringLiteral(" fikk ikke koblet til databasen (forsøk %1): ").arg(AAttempt) +
                               AError);
    });
    QObject::connect(AEvent, &TOracleEvent::Reconnected, context, [who] {
        DebugWindow()->Print(who + QStringLiteral(" er koblet til databasen igjen. Varsler sendt mens "
                                                  "forbindelsen var borte, er tapt."));
    });
}

namespace {
// The listeners stop when the application object goes, while Qt still stands.
void StopMonitorListeners()
{
    QivDoaSessionMonitor()->StopListeners();
}
} // namespace

TQivDoaSessionMonitor* QivDoaSessionMonitor()
{
    static TQivDoaSessionMonitor monitor;
    static const bool cleanup = (QivAddPostRoutine(StopMonitorListeners), true);
    Q_UNUSED(cleanup);
    return &monitor;
}

void QivDoaSessionMonitorAdd(TOracleSession* ASession)
{
    QivDoaSessionMonitor()->AddSession(ASession);
}

void QivDoaSessionMonitorRefresh(TOracleSession* ASession)
{
    QivDoaSessionMonitor()->RemoveSession(ASession);
    QivDoaSessionMonitor()->AddSession(ASession);
}

TQivDoaSessionMonitor::TQivDoaSessionMonitor(QObject* AOwner) : QObject(AOwner)
{
    TQivSqlBridge::RegisterNoArgRoutine(QStringLiteral("qiv_session_info.get_blocking_signal_name"));
    TQivSqlBridge::RegisterNoArgRoutine(QStringLiteral("qiv_session_info.get_broadcast_msg_signal_name"));
}

TQivDoaSessionMonitor::~TQivDoaSessionMonitor()
{
    StopListeners();
    fHolders.clear();
}

void TQivDoaSessionMonitor::StopListeners()
{
    // Taken out under the lock, stopped without it: a listener may be handling an alert.
    decltype(FOracleEventList) listeners;
    {
        QMutexLocker lock(&QivDoaSessionMonitorLock());
        listeners.swap(FOracleEventList);
    }
    for (auto& e : listeners)
        e.event->Stop();
}

TQivDoaSessionHolder* TQivDoaSessionMonitor::FindHolder(TOracleSession* ASession)
{
    for (auto& h : fHolders)
        if (h->FSessionKey == ASession)
            return h.get();
    return nullptr;
}

void TQivDoaSessionMonitor::AddSession(TOracleSession* ASession)
{
    QMutexLocker lock(&QivDoaSessionMonitorLock());
    TQivDoaSessionHolder* h = FindHolder(ASession);
    if (!h) {
        auto holder = std::make_unique<TQivDoaSessionHolder>();
        holder->FSession = ASession;
        holder->FSessionKey = ASession;
        h = holder.get();
        fHolders.push_back(std::move(holder));
        // Forget the session when it is freed.
        QObject::connect(ASession, &QObject::destroyed, this, [this, ASession] { RemoveSession(ASession); },
                         Qt::DirectConnection);
    }
    h->FConnected = ASession->Connected();
    h->FLogonDatabase = ASession->LogonDatabase();
    h->FLogonUsername = ASession->LogonUsername();
    h->FLogonPassword = ASession->LogonPassword();
    h->FAudSid.clear();
    if (h->FConnected) {
        TOracleQuery q;
        q.SetSession(ASession);
        q.SetSQL(QStringLiteral("select sys_context('userenv', 'sessionid') from dual"));
        q.Execute();
        h->FAudSid = q.FieldAsString(0);
        AddOracleEventIfNecessary(ASession);
    }
}

void TQivDoaSessionMonitor::RemoveSession(TOracleSession* ASession)
{
    QMutexLocker lock(&QivDoaSessionMonitorLock());
    for (auto it = fHolders.begin(); it != fHolders.end(); ++it) {
        if ((*it)->FSessionKey == ASession) {
            fHolders.erase(it);
            return;
        }
    }
}

int TQivDoaSessionMonitor::HolderCount()
{
    QMutexLocker lock(&QivDoaSessionMonitorLock());
    return int(fHolders.size());
}

int TQivDoaSessionMonitor::ListenerCount()
{
    QMutexLocker lock(&QivDoaSessionMonitorLock());
    return int(FOracleEventList.size());
}

QString TQivDoaSessionMonitor::BlockingSignalName()
{
    QMutexLocker lock(&QivDoaSessionMonitorLock());
    return FBlockingSignalName;
}

QString TQivDoaSessionMonitor::BroadcastSignalName()
{
    QMutexLocker lock(&QivDoaSessionMonitorLock());
    return FBroadcastSignalName;
}

int TQivDoaSessionMonitor::ListenerProcessId(const QString& ALogonDatabase)
{
    QMutexLocker lock(&QivDoaSessionMonitorLock());
    for (auto& e : FOracleEventList)
        if (e.logonDatabase == ALogonDatabase)
            return e.event->ListenerProcessId();
    return 0;
}

bool TQivDoaSessionMonitor::WaitListening(int msecs)
{
    QDeadlineTimer deadline(msecs);
    QList<TOracleEvent*> listeners;
    {
        QMutexLocker lock(&QivDoaSessionMonitorLock());
        for (auto& e : FOracleEventList)
            listeners << e.event.get();
    }
    for (TOracleEvent* e : listeners)
        if (!e->WaitListening(int(qMax<qint64>(0, deadline.remainingTime()))))
            return false;
    return true;
}

void TQivDoaSessionMonitor::AddOracleEventIfNecessary(TOracleSession* ASession)
{
    for (auto& e : FOracleEventList)
        if (e.logonDatabase == ASession->LogonDatabase())
            return;
    TListener listener;
    listener.logonDatabase = ASession->LogonDatabase();
    listener.blockingSignalName = selectSignal(ASession, QStringLiteral("get_blocking_signal_name"));
    listener.broadcastSignalName = selectSignal(ASession, QStringLiteral("get_broadcast_msg_signal_name"));
    FBlockingSignalName = listener.blockingSignalName;
    FBroadcastSignalName = listener.broadcastSignalName;
    // Broadcasts from before the program started are not shown.
    listener.lastBroadcastId = lastBroadcastId(ASession);
    listener.event = std::make_unique<TOracleEvent>();
    listener.event->SetSession(ASession);
    listener.event->ObjectNames = listener.blockingSignalName + QLatin1Char(';') + listener.broadcastSignalName;
    listener.event->OnEvent = [this](TOracleEvent* sender, const QString& name, const QStringList& info) {
        OnOracleEvent(sender, name, info);
    };
    QivTraceAlertListener(listener.event.get());
    // It connects on its own thread; the logon that registered the session does not wait for it.
    listener.event->Start();
    FOracleEventList.push_back(std::move(listener));
}

void TQivDoaSessionMonitor::OnOracleEvent(TOracleEvent* Sender, const QString& ObjectName, const QStringList& Info)
{
    QMutexLocker lock(&QivDoaSessionMonitorLock());
    QString message = Info.value(0);
    // The names and the sessions of the listener's own database.
    TListener* listener = nullptr;
    for (auto& e : FOracleEventList)
        if (e.event.get() == Sender)
            listener = &e;
    QString blockingName = listener ? listener->blockingSignalName : FBlockingSignalName;
    QString broadcastName = listener ? listener->broadcastSignalName : FBroadcastSignalName;
    TOracleSession* internal = Sender ? Sender->InternalSession() : nullptr;
    if (ObjectName == blockingName) {
        for (auto& h : fHolders) {
            if (!h->FConnected)
                continue;
            if (listener && h->FLogonDatabase != listener->logonDatabase)
                continue;
            if (!message.isEmpty() && !message.contains(QLatin1Char('#') + h->FAudSid + QLatin1Char('#')))
                continue;
            QString user = internal ? blockingUser(internal, h->FAudSid) : QString();
            if (user.isEmpty())
                continue;
            TQivMessageRequest question;
            question.Type = mtWarning;
            question.Caption = QStringLiteral("Blokkert av ") + user;
            question.Text = QStringLiteral("Operasjonen din er blokkert av [") + user + QStringLiteral("]. ") +
                            QLatin1Char('\n') + QStringLiteral("Vil du prøve på nytt, eller avbryte?");
            question.Buttons = {QivButton::Retry, QivButton::Cancel};
            question.DefaultIndex = 0;
            question.CancelIndex = 1;
            QPointer<TOracleSession> blocked = h->FSession;
            const TOracleSession* blockedKey = h->FSessionKey;
            // The question is put on the GUI thread, which may itself want to register a session
            // meanwhile: do not hold the lock while the user decides. The break is sent from
            // there too: the sessions live on the GUI thread, so only there can it be known that
            // the session still exists (it may go as soon as its statement ends).
            lock.unlock();
            auto ask = [question, blocked] {
                if (QivInteraction().ShowMessage(question).Index != 0 && blocked)
                    blocked->BreakExecution();
            };
            // A statement that holds the GUI thread runs no handler of the program while it waits:
            // it puts the question itself, from its wait. Otherwise the GUI thread is free to.
            if (!TOracleSession::AskWhileWaiting(blockedKey, [ask] { QivAskAboutWaitingStatement(ask); }))
                QivRunOnGuiThread(ask);
            return;
        }
    } else if (ObjectName == broadcastName && listener && internal) {
        ShowNewBroadcasts(*listener, internal, lock);
    }
}

void TQivDoaSessionMonitor::ShowNewBroadcasts(TListener& AListener, TOracleSession* AInternal,
                                              QMutexLocker<QRecursiveMutex>& ALock)
{
    // The signal only wakes the listener: what is shown is what the server's own broadcast
    // routine wrote since the last message shown. Anyone can raise the signal; a signal without
    // such a message shows nothing.
    const qint64 after = AListener.lastBroadcastId;
    const QList<QPair<qint64, QString>> messages =
        onInternalSession(AInternal, [&] { return broadcastsAfter(AInternal, after); });
    if (messages.isEmpty())
        return;
    AListener.lastBroadcastId = messages.last().first;
    ALock.unlock();
    for (const auto& m : messages)
        QivTell(m.second, mtInformation, QStringLiteral("Driftsmelding fra TARNO"));
}

QString QivBroadcastMessageText(const QString& AMessage)
{
    return AMessage.trimmed();
}

bool QivSendBroadcastMessage(IQivDBServices& AServices, const QString& AMessage)
{
    static const TOracleRoutine send = sessionInfoRoutine(QStringLiteral("send_broadcast_message"))
                                           .In(QStringLiteral("message"), otString);
    const QString text = QivBroadcastMessageText(AMessage);
    if (text.isEmpty())
        return false;
    QivRef<IQivDBServices> own = AServices.Clone();
    QIV_ASSERT(own != nullptr);
    QivCallRoutine(own, send, {text});
    own->Commit();
    return true;
}
