#pragma once
// Listens to the database on a connection of its own, as a task of the program's task pool
// (platform/common/QivTask.h): for alerts (ObjectType otAlert, the names in ObjectNames) or for
// the messages of one pipe (otPipe, the pipe's name in ObjectNames). The listener waits on its
// connection's socket and uses no time while nothing arrives; Stop ends it at once.
//
// When its connection is lost (the server restarts, the session is killed) the listener tells so
// and connects again by itself, after a pause that grows with every failed attempt, and then
// listens as before. Alerts sent while it was away are lost, as with Oracle; a pipe keeps its
// messages on the server, so a pipe listener misses none.
//
// A pipe belongs to its listener: when the listener stops, the pipe goes with whatever it still
// holds (the server keeps only a few pipes). The server gives up a cancelled wait only within a
// second or so: that clean-up runs as a task of its own, on the listening connection alone, so
// that the stop itself does not wait for it.
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWaitCondition>
#include <atomic>
#include <functional>

#include "platform/common/QivTask.h"

class TOracleSession;

class TOracleEvent : public QObject {
    Q_OBJECT
public:
    enum TObjectType { otAlert, otPipe };

    explicit TOracleEvent(QObject* owner = nullptr);
    ~TOracleEvent() override;

    // The session whose logon the listener copies (it connects on its own).
    void SetSession(TOracleSession* session);
    TObjectType ObjectType = otAlert;
    // Alert names, separated by ";" (as Oracle's event component takes them); or the pipe's name.
    QString ObjectNames;
    // False: the handlers run on the listener's thread, which waits for them. True: they run on
    // the GUI thread, in the order things arrived, while the listener goes on; they are dropped
    // once the listener is freed.
    bool Synchronized = false;
    // An alert: its name, and its message as the one element of info.
    std::function<void(TOracleEvent* sender, const QString& name, const QStringList& info)> OnEvent;
    // A pipe message: the pipe's name and the message's items in order (numbers as double, the
    // rest as text).
    std::function<void(TOracleEvent* sender, const QString& pipe, const QVariantList& items)> OnMessage;

    void Start();
    // Returns when the listener has ended completely: at once, also while it waits to connect
    // again. A handler that waits for the GUI thread meanwhile is served when that is us.
    void Stop();
    bool isRunning() const { return fTask.Running(); }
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
    // Waits until the listener is connected and listening, or an attempt to connect failed; for
    // tests and start-up. True when it listens.
    bool WaitListening(int msecs);
    QString LastError() const;
    // The listener's own session for alerts: a second connection with the same logon, used by
    // the handler for statements of its own while the alert is handled (on the listener's thread).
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
    void Run(TQivTaskContext& ctx);
    bool Connect(TOracleSession& internal, TOracleSession& listener, QString& error);
    // Hands on what arrives until the connection is lost (answers why) or the listener is stopped.
    QString ListenForAlerts(TQivTaskContext& ctx, TOracleSession& listener);
    // callPending: a stop left the waiting call on the server, cancelled.
    QString ReceivePipeMessages(TQivTaskContext& ctx, TOracleSession& listener, bool& callPending);
    void Deliver(TQivTaskContext& ctx, const QString& name, const QString& message);
    void DeliverPipeMessage(TQivTaskContext& ctx, const QString& pipe, const QVariantList& items);
    int PauseBefore(int failedAttempts) const;
    void SetError(const QString& error);
    // Sets the listening state and wakes whoever waits for it.
    void SetState(bool listening, bool failed);

    TQivTask fTask;
    QString fUser, fPassword, fDatabase;
    std::atomic<bool> fListening{false};
    std::atomic<bool> fReconnecting{false};
    std::atomic<int> fFailedAttempts{0};
    std::atomic<int> fListenerPid{0};
    std::atomic<int> fFirstPause{500};
    std::atomic<int> fLongestPause{30000};
    mutable QMutex fLock;
    QWaitCondition fStateChanged;
    bool fFailed = false;
    QString fError;
    TOracleSession* fInternal = nullptr;
};
