// Alert listeners: alerts arrive with name and message on the listener's thread, a listener
// stops cleanly even while its handler waits for the GUI thread, and one whose connection is lost
// connects again and listens for the same names.
#include "platform/oracle/OracleEvent.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>

namespace {

class EventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
    }

    void signal(const QString& name, const QString& message)
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("select pg_notify(:name, :message) from dual"));
        q.DeclareVariable(QStringLiteral("name"), otString);
        q.DeclareVariable(QStringLiteral("message"), otString);
        q.SetVariable(QStringLiteral("name"), name);
        q.SetVariable(QStringLiteral("message"), message);
        q.Execute();
    }

    template <class Pred>
    static bool waitUntil(Pred pred, int msecs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < msecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return pred();
    }

    // Sets the listener up for a fresh database of its own, one that may refuse connections
    // without troubling the rest of the test; answers the database's name.
    QString onNewDatabase(TOracleEvent& event, const QString& names)
    {
        const QString db = KolvaneTest::NewDatabase(QStringLiteral("lytt"));
        TOracleSession logon; // the listener copies the logon only
        logon.SetLogonUsername(session.LogonUsername());
        logon.SetLogonPassword(session.LogonPassword());
        logon.SetLogonDatabase(KolvaneTest::Database().section(QLatin1Char('/'), 0, 0) + QLatin1Char('/') + db);
        event.SetSession(&logon);
        event.ObjectNames = names;
        return db;
    }

    TOracleSession session;
};

// What a listener told about its connection, in order, as "lost", "failed N" and "back".
class ConnectionLog {
public:
    explicit ConnectionLog(TOracleEvent& event)
    {
        // Direct: recorded on the listener's thread as it happens.
        QObject::connect(&event, &TOracleEvent::ConnectionLost, &event,
                         [this](const QString& error) { add(QStringLiteral("lost"), error); }, Qt::DirectConnection);
        QObject::connect(
            &event, &TOracleEvent::ConnectFailed, &event,
            [this](const QString& error, int attempt) { add(QStringLiteral("failed %1").arg(attempt), error); },
            Qt::DirectConnection);
        QObject::connect(&event, &TOracleEvent::Reconnected, &event, [this] { add(QStringLiteral("back"), {}); },
                         Qt::DirectConnection);
    }
    QStringList Entries()
    {
        QMutexLocker l(&fLock);
        return fEntries;
    }
    QStringList Errors()
    {
        QMutexLocker l(&fLock);
        return fErrors;
    }

private:
    void add(const QString& what, const QString& error)
    {
        QMutexLocker l(&fLock);
        fEntries << what;
        if (!error.isEmpty())
            fErrors << error;
    }
    QMutex fLock;
    QStringList fEntries, fErrors;
};

// Collects the alerts a listener hands on.
struct Received {
    void Attach(TOracleEvent& event)
    {
        event.OnEvent = [this](TOracleEvent*, const QString& name, const QStringList& info) {
            QMutexLocker l(&lock);
            got << name + QLatin1Char('|') + info.value(0);
        };
    }
    bool Has(const QString& entry)
    {
        QMutexLocker l(&lock);
        return got.contains(entry);
    }
    QMutex lock;
    QStringList got;
};

QString processExists(int pid)
{
    return KolvaneTest::AdminSelect(
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND query LIKE 'LISTEN %'").arg(pid));
}

void terminateBackend(int pid)
{
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
}

void allowConnections(const QString& database, bool allow)
{
    KolvaneTest::AdminExec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2")
                               .arg(database, allow ? QStringLiteral("true") : QStringLiteral("false")));
}

// Waits without delivering events (the listener's signals are recorded directly).
template <class Pred>
bool waitState(Pred pred, int msecs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < msecs)
        QThread::msleep(10);
    return pred();
}

TEST_F(EventTest, AlertsOfTheRegisteredNamesArriveWithTheirMessage)
{
    TOracleEvent event;
    event.SetSession(&session);
    event.ObjectNames = QStringLiteral("kolvane_varsel_a; kolvane_varsel_b");
    QMutex lock;
    QStringList got;
    std::atomic<bool> onListenerThread{true};
    event.OnEvent = [&](TOracleEvent* sender, const QString& name, const QStringList& info) {
        if (sender != &event || QThread::currentThread() == QCoreApplication::instance()->thread())
            onListenerThread = false;
        QMutexLocker l(&lock);
        got << name + QLatin1Char('|') + info.join(QLatin1Char(','));
    };
    event.Start();
    ASSERT_TRUE(event.WaitListening(30000)) << event.LastError().toStdString();

    signal(QStringLiteral("kolvane_varsel_b"), QStringLiteral("12#update#7"));
    signal(QStringLiteral("kolvane_ukjent"), QStringLiteral("ikke for oss"));
    signal(QStringLiteral("kolvane_varsel_a"), QString());
    ASSERT_TRUE(waitUntil([&] {
        QMutexLocker l(&lock);
        return got.size() >= 2;
    }));
    event.Stop();
    EXPECT_FALSE(event.isRunning());
    EXPECT_FALSE(event.Listening());
    EXPECT_TRUE(onListenerThread);
    EXPECT_EQ(got, (QStringList{QStringLiteral("kolvane_varsel_b|12#update#7"), QStringLiteral("kolvane_varsel_a|")}));
}

TEST_F(EventTest, StopWhileTheHandlerWaitsForTheGuiThread)
{
    auto event = std::make_unique<TOracleEvent>();
    event->SetSession(&session);
    event->ObjectNames = QStringLiteral("kolvane_varsel_gui");
    std::atomic<bool> inHandler{false};
    bool ranOnGui = false;
    event->OnEvent = [&](TOracleEvent*, const QString&, const QStringList&) {
        inHandler = true;
        QivRunOnGuiThread([&] { ranOnGui = true; });
    };
    event->Start();
    ASSERT_TRUE(event->WaitListening(30000)) << event->LastError().toStdString();
    signal(QStringLiteral("kolvane_varsel_gui"), QStringLiteral("x"));
    // Wait without delivering events, so the handler is stuck until the listener is stopped.
    QElapsedTimer t;
    t.start();
    while (!inHandler && t.elapsed() < 30000)
        QThread::msleep(5);
    ASSERT_TRUE(inHandler);
    event->Stop();
    EXPECT_TRUE(ranOnGui);
    EXPECT_FALSE(event->isRunning());
    event.reset(); // freeing a stopped listener is safe
}

TEST_F(EventTest, ListensAgainAfterItsConnectionIsKilled)
{
    TOracleEvent event;
    event.SetSession(&session);
    event.ObjectNames = QStringLiteral("kolvane_varsel_c;kolvane_varsel_d");
    ConnectionLog log(event);
    Received received;
    received.Attach(event);
    event.Start();
    ASSERT_TRUE(event.WaitListening(30000)) << event.LastError().toStdString();
    const int first = event.ListenerProcessId();
    ASSERT_GT(first, 0);
    EXPECT_EQ(processExists(first), QStringLiteral("1")) << "the listening connection is the one named";
    EXPECT_FALSE(event.Reconnecting());

    terminateBackend(first);
    // The process id is read once: read twice, a loss between the two reads looks like a new one.
    ASSERT_TRUE(waitState([&] {
        const int pid = event.ListenerProcessId();
        return event.Listening() && pid > 0 && pid != first;
    }))
        << event.LastError().toStdString();
    EXPECT_FALSE(event.Reconnecting());
    EXPECT_EQ(event.FailedAttempts(), 0);
    EXPECT_EQ(log.Entries(), (QStringList{QStringLiteral("lost"), QStringLiteral("back")}));
    EXPECT_EQ(log.Errors().size(), 1) << "the loss is told with its reason";

    // Both names are listened for again; an alert from another connection arrives.
    signal(QStringLiteral("kolvane_varsel_d"), QStringLiteral("etter"));
    signal(QStringLiteral("kolvane_varsel_c"), QStringLiteral("også"));
    EXPECT_TRUE(waitUntil([&] {
        return received.Has(QStringLiteral("kolvane_varsel_d|etter")) &&
               received.Has(QStringLiteral("kolvane_varsel_c|også"));
    }));
    event.Stop();
    EXPECT_FALSE(event.isRunning());
    EXPECT_FALSE(event.Listening());
    EXPECT_EQ(event.ListenerProcessId(), 0);
}

// A database that refuses connections for a while: the listener keeps trying with growing pauses,
// listens again when it can, and a stop during a long pause ends it at once.
TEST_F(EventTest, KeepsTryingWhileTheDatabaseRefusesAndStopsAtOnceWhileItWaits)
{
    TOracleEvent event;
    const QString db = onNewDatabase(event, QStringLiteral("kolvane_varsel_e"));
    event.SetReconnectPauses(20, 200);
    ConnectionLog log(event);
    Received received;
    received.Attach(event);
    event.Start();
    ASSERT_TRUE(event.WaitListening(30000)) << event.LastError().toStdString();

    allowConnections(db, false);
    terminateBackend(event.ListenerProcessId());
    ASSERT_TRUE(waitState([&] { return event.FailedAttempts() >= 3; })) << event.LastError().toStdString();
    EXPECT_TRUE(event.Reconnecting());
    EXPECT_FALSE(event.Listening());
    EXPECT_EQ(event.ListenerProcessId(), 0);
    EXPECT_FALSE(event.LastError().isEmpty());
    EXPECT_TRUE(event.isRunning());
    QStringList entries = log.Entries();
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries.mid(0, 4), (QStringList{QStringLiteral("lost"), QStringLiteral("failed 1"),
                                              QStringLiteral("failed 2"), QStringLiteral("failed 3")}));

    allowConnections(db, true);
    ASSERT_TRUE(waitState([&] { return event.Listening(); })) << event.LastError().toStdString();
    EXPECT_EQ(event.FailedAttempts(), 0);
    EXPECT_TRUE(event.LastError().isEmpty());
    EXPECT_EQ(log.Entries().last(), QStringLiteral("back"));
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('kolvane_varsel_e', 'igjen')"), db);
    EXPECT_TRUE(waitUntil([&] { return received.Has(QStringLiteral("kolvane_varsel_e|igjen")); }));

    // Lost again, now with pauses of a minute: the stop does not wait for the pause.
    event.SetReconnectPauses(60000, 60000);
    terminateBackend(event.ListenerProcessId());
    ASSERT_TRUE(waitState([&] { return event.Reconnecting(); }));
    QElapsedTimer t;
    t.start();
    event.Stop();
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_FALSE(event.isRunning());
    EXPECT_FALSE(event.Reconnecting());
    EXPECT_EQ(log.Entries().last(), QStringLiteral("lost"));
}

// A listener that never got a connection: the start reports the failure at once, the listener
// keeps trying, and stops at once when asked to.
TEST_F(EventTest, ListenerThatNeverConnectedKeepsTryingAndStops)
{
    TOracleEvent event;
    const QString db = onNewDatabase(event, QStringLiteral("kolvane_varsel_f"));
    allowConnections(db, false);
    event.SetReconnectPauses(60000, 60000);
    ConnectionLog log(event);
    event.Start();
    EXPECT_FALSE(event.WaitListening(30000));
    EXPECT_FALSE(event.LastError().isEmpty());
    EXPECT_TRUE(event.Reconnecting());
    EXPECT_TRUE(event.isRunning());
    QElapsedTimer t;
    t.start();
    event.Stop();
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_FALSE(event.isRunning());
    EXPECT_EQ(log.Entries(), QStringList{QStringLiteral("failed 1")});

    // Started again with short pauses, it listens once the database lets it in.
    Received received;
    received.Attach(event);
    event.SetReconnectPauses(20, 200);
    event.Start();
    ASSERT_TRUE(waitState([&] { return event.FailedAttempts() >= 2; }));
    allowConnections(db, true);
    ASSERT_TRUE(waitState([&] { return event.Listening(); })) << event.LastError().toStdString();
    EXPECT_EQ(log.Entries().last(), QStringLiteral("back"));
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('kolvane_varsel_f', 'endelig')"), db);
    EXPECT_TRUE(waitUntil([&] { return received.Has(QStringLiteral("kolvane_varsel_f|endelig")); }));
    event.Stop();
    EXPECT_FALSE(event.isRunning());
}

} // namespace
