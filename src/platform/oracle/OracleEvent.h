#pragma once
// Listens for database alerts on a connection and thread of its own. Each alert is handed to
// OnEvent, on the listener's thread, with its name and message.
//
// When its connection is lost (the server restarts, the session is killed) the listener tells so
// and connects again by itself, after a pause that grows with every failed attempt, and then
// listens for the same names again. Alerts sent while it was away are lost, as with Oracle.
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TOracleSession;
struct pg_conn;

class TOracleEvent : public QObject {
    Q_OBJECT
public:
    explicit TOracleEvent(QObject* owner = nullptr);
    ~TOracleEvent() override;

    // The session whose logon the listener copies (it connects on its own).
    void SetSession(TOracleSession* session);
    // Alert names, separated by ";" (as Oracle's event component takes them).
    QString ObjectNames;
    std::function<void(TOracleEvent* sender, const QString& name, const QStringList& info)> OnEvent;

    void Start();
    // Returns when the listener's thread has ended completely: at once also while it waits to
    // connect again.
    void Stop();
    bool isRunning() const { return fRunning.load(); }
    bool Listening() const { return fListening.load(); }
    // True from a lost or failed connection until the listener listens again.
    bool Reconnecting() const { return fReconnecting.load(); }
    // Failed attempts to connect since the listener last listened.
    int FailedAttempts() const { return fFailedAttempts.load(); }
    // The server process of the listening connection; 0 while there is none.
    int ListenerProcessId() const { return fListenerPid.load(); }
    // The pause before the first attempt to connect again, doubled after every failed attempt
    // up to the longest (milliseconds). Takes effect at the next pause.
    void SetReconnectPauses(int firstMsecs, int longestMsecs);
    // Waits until the listener is connected and listening (or an attempt failed); for tests and
    // start-up.
    bool WaitListening(int msecs);
    QString LastError() const;
    // The listener's own session: a second connection with the same logon, used by the handler
    // for statements of its own while the alert is handled (on the listener's thread).
    TOracleSession* InternalSession() const { return fInternal; }

Q_SIGNALS:
    // Emitted on the listener's thread; a receiver on another thread gets them queued.
    // The listening connection was lost; the listener will connect again.
    void ConnectionLost(const QString& error);
    // An attempt to connect failed (also the first one); the listener tries again after a pause.
    void ConnectFailed(const QString& error, int attempt);
    // The listener listens again after its connection was lost.
    void Reconnected();

private:
    void run();
    bool Connect(TOracleSession& internal, TOracleSession& listener, QString& error);
    // Hands on alerts until the connection is lost (answers why) or the listener is stopped.
    QString Listen(pg_conn* conn);
    void Pause(int failedAttempts);
    void SetError(const QString& error);

    std::thread fThread;
    std::atomic<bool> fRunning{false};
    QString fUser, fPassword, fDatabase;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fListening{false};
    std::atomic<bool> fFailed{false};
    std::atomic<bool> fReconnecting{false};
    std::atomic<int> fFailedAttempts{0};
    std::atomic<int> fListenerPid{0};
    std::atomic<int> fFirstPause{500};
    std::atomic<int> fLongestPause{30000};
    std::mutex fPauseLock;
    std::condition_variable fPauseWake;
    mutable QMutex fLock;
    QString fError;
    TOracleSession* fInternal = nullptr;
};
