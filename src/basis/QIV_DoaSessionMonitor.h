#pragma once
// Keeps every session the database services use, so that blocking-session and broadcast alerts
// from the database reach the user.
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TOracleSession;
class TOracleEvent;
class IQivDBServices;

// The text of a broadcast message as it is sent: trimmed; empty means nothing is sent.
QString QivBroadcastMessageText(const QString& AMessage);
// Sends a broadcast message to everybody who has the program open, on a session of its own cloned
// from AServices (committed there, so that nothing else of the caller's work goes with it). The
// text is bound, never written into the statement. False when the trimmed text is empty.
bool QivSendBroadcastMessage(IQivDBServices& AServices, const QString& AMessage);

// Asks AQuestion (through the interaction service) about the statement that holds the GUI
// thread, from inside its wait: the question's window runs events, but the program's timers wait
// until it is answered, so that no timer's handler meets the busy session. The long statement's
// question and the monitor's question about a lock are asked so.
void QivAskAboutWaitingStatement(const std::function<void()>& AQuestion);
// How the windows keep the timers waiting while such a question stands (the Qt implementation of
// the interaction service sets it); without it the question is simply asked.
void QivSetWaitingStatementQuestionGuard(std::function<void(const std::function<void()>&)> AGuard);

class TQivDoaSessionHolder {
public:
    QPointer<TOracleSession> FSession;
    QString FAudSid;
    QString FLogonDatabase, FLogonUsername, FLogonPassword;
    bool FConnected = false;
    TOracleSession* FSessionKey = nullptr; // the session's address, also after it is gone
};

class TQivDoaSessionMonitor : public QObject {
    Q_OBJECT
public:
    explicit TQivDoaSessionMonitor(QObject* AOwner = nullptr);
    ~TQivDoaSessionMonitor() override;
    void AddSession(TOracleSession* ASession);
    void RemoveSession(TOracleSession* ASession);
    // Stops and frees the alert listeners (at the end of the program).
    void StopListeners();
    // What the monitor knows (for tests and the status view).
    int HolderCount();
    int ListenerCount();
    QString BlockingSignalName();
    QString BroadcastSignalName();
    // The server process of the listening connection of the database's alert listener; 0 while
    // it does not listen or there is none.
    int ListenerProcessId(const QString& ALogonDatabase);
    // Waits until every alert listener listens; False when one does not in time.
    bool WaitListening(int msecs);
    // Called on a listener's thread for every alert (public for the listeners). The user is asked
    // and told through the interaction interface (QIV_Interaction.h).
    void OnOracleEvent(TOracleEvent* Sender, const QString& ObjectName, const QStringList& Info);

private:
    void AddOracleEventIfNecessary(TOracleSession* ASession);
    TQivDoaSessionHolder* FindHolder(TOracleSession* ASession);

    // One alert listener per database, with the signal names that database answered.
    struct TListener {
        std::unique_ptr<TOracleEvent> event;
        QString logonDatabase;
        QString blockingSignalName, broadcastSignalName;
        // The latest broadcast message of the database that was shown (or that was there when
        // the listener started).
        qint64 lastBroadcastId = 0;
    };
    void ShowNewBroadcasts(TListener& AListener, TOracleSession* AInternal, QMutexLocker<QRecursiveMutex>& ALock);
    std::vector<std::unique_ptr<TQivDoaSessionHolder>> fHolders;
    std::vector<TListener> FOracleEventList;
    // The names of the latest database that got a listener.
    QString FBlockingSignalName, FBroadcastSignalName;
};

// The one monitor of the program (created on first use, before any logon).
TQivDoaSessionMonitor* QivDoaSessionMonitor();
void QivDoaSessionMonitorAdd(TOracleSession* ASession);
void QivDoaSessionMonitorRefresh(TOracleSession* ASession);
// The critical section that guards registration and alert handling.
QRecursiveMutex& QivDoaSessionMonitorLock();
// Traces to the debug window when the alert listener loses its connection, fails to connect and
// listens again; the lines are written on the GUI thread.
void QivTraceAlertListener(TOracleEvent* AEvent);
