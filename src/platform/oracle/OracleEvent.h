#pragma once
// Listens for database alerts on a connection and thread of its own. Each alert is handed to
// OnEvent, on the listener's thread, with its name and message.
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QObject>
#include <atomic>
#include <functional>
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
    // Returns when the listener's thread has ended completely.
    void Stop();
    bool isRunning() const { return fRunning.load(); }
    bool Listening() const { return fListening.load(); }
    // Waits until the listener is connected and listening (or failed); for tests and start-up.
    bool WaitListening(int msecs);
    QString LastError() const;
    // The listener's own session: a second connection with the same logon, used by the handler
    // for statements of its own while the alert is handled (on the listener's thread).
    TOracleSession* InternalSession() const { return fInternal; }

private:
    void run();

    std::thread fThread;
    std::atomic<bool> fRunning{false};
    QString fUser, fPassword, fDatabase;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fListening{false};
    std::atomic<bool> fFailed{false};
    mutable QMutex fLock;
    QString fError;
    TOracleSession* fInternal = nullptr;
};
