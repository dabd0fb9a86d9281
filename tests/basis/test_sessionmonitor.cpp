// The session monitor against the real server: a statement blocked by another connection's lock
// is offered the blocking dialog on the GUI thread and broken by Cancel; broadcasts reach the user.
#include "FakeDebugWindow.h"
#include "basis/L1DebugWindow.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_DoaSessionMonitor.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

TOracleSession* newSession(const KolvaneTest::Logon& logon)
{
    auto* s = new TOracleSession;
    s->SetLogonUsername(logon.user);
    s->SetLogonPassword(logon.password);
    s->SetLogonDatabase(logon.database);
    s->LogOn();
    return s;
}

void exec(TOracleSession* s, const QString& sql)
{
    TOracleQuery q;
    q.SetSession(s);
    q.SetSQL(sql);
    q.Execute();
}

// Waits (on another thread) until some session of the test database waits for a lock.
bool waitForBlockedSession(int msecs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msecs) {
        QString n = KolvaneTest::AdminSelect(QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
            " AND cardinality(pg_blocking_pids(pid)) > 0"));
        if (n.toInt() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

class SessionMonitorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.monitor_rad (id integer PRIMARY KEY, navn varchar(40),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.monitor_rad TO \"KOLVANE\";"
            "INSERT INTO kolvane.monitor_rad (id, navn) VALUES (1, 'en') ON CONFLICT DO NOTHING;"));
    }
    void TearDown() override
    {
        // Back to the real dialogs for whoever comes next.
        QivDoaSessionMonitor()->AskBlocked = savedAsk;
        QivDoaSessionMonitor()->ShowBroadcast = savedShow;
    }
    void SetUp() override
    {
        savedAsk = QivDoaSessionMonitor()->AskBlocked;
        savedShow = QivDoaSessionMonitor()->ShowBroadcast;
    }
    // A statement blocked by another connection's row lock is offered the dialog on the GUI
    // thread, and Cancel breaks it.
    void ExpectCancelBreaksABlockedStatement()
    {
        TOracleSession* blocked = newSession(KolvaneTest::MainUser());
        auto services = std::make_shared<TQIVDOADBServices>(blocked, true);
        ASSERT_GE(QivDoaSessionMonitor()->ListenerCount(), 1);
        EXPECT_FALSE(QivDoaSessionMonitor()->BlockingSignalName().isEmpty());

        // Another connection holds the row.
        std::unique_ptr<TOracleSession> holder(newSession(KolvaneTest::MainUser()));
        exec(holder.get(), QStringLiteral("update kolvane.monitor_rad set navn = 'låst' where id = 1"));

        ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
        std::atomic<bool> askedOnGuiThread{false};
        QString caption, text;
        std::atomic<int> asked{0};
        QivDoaSessionMonitor()->AskBlocked = [&](const QString& c, const QString& t) {
            askedOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            caption = c;
            text = t;
            ++asked;
            return false; // Cancel
        };

        // The server's signal, sent once the statement below waits for the lock. Should the
        // statement not end, the lock is let go, so that the test fails instead of waiting for ever.
        std::atomic<bool> ended{false};
        std::thread signaller([&] {
            if (waitForBlockedSession(60000))
                KolvaneTest::AdminExec(QStringLiteral("SELECT qiv_session_info.signal_blocked_sessions()"));
            QElapsedTimer t;
            t.start();
            while (!ended && t.elapsed() < 60000)
                QThread::msleep(20);
            if (!ended)
                holder->Rollback();
        });
        int code = 0;
        try {
            services->ExecSQL(QStringLiteral("update kolvane.monitor_rad set navn = 'mitt' where id = 1"), true);
        } catch (const EOracleError& e) {
            code = e.ErrorCode();
        }
        ended = true;
        signaller.join();
        EXPECT_EQ(code, 1013);
        EXPECT_EQ(asked.load(), 1);
        EXPECT_TRUE(askedOnGuiThread);
        EXPECT_EQ(caption, QStringLiteral("Blokkert av KOLVANE"));
        EXPECT_EQ(text,
                  QStringLiteral("Operasjonen din er blokkert av [KOLVANE]. \nVil du prøve på nytt, eller avbryte?"));
        holder->Rollback();
        // The session still works after the break.
        EXPECT_EQ(
            services->SelectString(QStringLiteral("select navn from kolvane.monitor_rad where id = 1"), QString()),
            QStringLiteral("en"));
    }

    // A broadcast from the operators is shown with its text, on the GUI thread.
    void ExpectBroadcastShown(const QString& AText)
    {
        QString caption, text;
        bool onGui = false;
        QivDoaSessionMonitor()->ShowBroadcast = [&](const QString& c, const QString& t) {
            onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
            caption = c;
            text = t;
        };
        ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
        KolvaneTest::AdminExec(QStringLiteral("CALL qiv_session_info.broadcast('%1')").arg(AText));
        QElapsedTimer t;
        t.start();
        while (text.isEmpty() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QivDoaSessionMonitor()->ShowBroadcast = savedShow;
        EXPECT_EQ(caption, QStringLiteral("Driftsmelding fra TARNO"));
        EXPECT_EQ(text, AText);
        EXPECT_TRUE(onGui);
    }

    std::function<bool(const QString&, const QString&)> savedAsk;
    std::function<void(const QString&, const QString&)> savedShow;
};

TEST_F(SessionMonitorTest, BlockedStatementIsOfferedTheDialogAndCancelBreaksIt)
{
    ExpectCancelBreaksABlockedStatement();
}

TEST_F(SessionMonitorTest, RetryKeepsWaitingAndOtherSessionsAreNotAsked)
{
    TOracleSession* idle = newSession(KolvaneTest::MainUser());
    auto idleServices = std::make_shared<TQIVDOADBServices>(idle, true);
    TOracleSession* blocked = newSession(KolvaneTest::MainUser());
    auto services = std::make_shared<TQIVDOADBServices>(blocked, true);
    std::unique_ptr<TOracleSession> holder(newSession(KolvaneTest::MainUser()));
    exec(holder.get(), QStringLiteral("update kolvane.monitor_rad set navn = 'låst' where id = 1"));

    ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
    std::atomic<int> asked{0};
    QivDoaSessionMonitor()->AskBlocked = [&](const QString&, const QString&) {
        ++asked;
        return true; // Retry: the statement keeps waiting
    };
    std::thread signaller([&] {
        if (waitForBlockedSession(60000)) {
            KolvaneTest::AdminExec(QStringLiteral("SELECT qiv_session_info.signal_blocked_sessions()"));
            // The user is asked while the statement still waits.
            QElapsedTimer t;
            t.start();
            while (asked == 0 && t.elapsed() < 60000)
                QThread::msleep(20);
        }
        holder->Rollback(); // the lock goes, the statement ends normally
    });
    services->ExecSQL(QStringLiteral("update kolvane.monitor_rad set navn = 'mitt' where id = 1"), true);
    signaller.join();
    EXPECT_EQ(asked.load(), 1); // only the blocked session was offered the dialog
    services->Rollback();
}

TEST_F(SessionMonitorTest, BroadcastShowsItsMessage)
{
    TOracleSession* s = newSession(KolvaneTest::MainUser());
    auto services = std::make_shared<TQIVDOADBServices>(s, true);
    ExpectBroadcastShown(QStringLiteral("Systemet stoppes kl. 16"));
}

TEST_F(SessionMonitorTest, OneListenerPerDatabaseWithItsOwnSignalNames)
{
    int before = QivDoaSessionMonitor()->ListenerCount();
    TOracleSession* a = newSession(KolvaneTest::MainUser());
    auto sa = std::make_shared<TQIVDOADBServices>(a, true);
    TOracleSession* b = newSession(KolvaneTest::MainUser());
    auto sb = std::make_shared<TQIVDOADBServices>(b, true);
    int afterSame = QivDoaSessionMonitor()->ListenerCount();
    EXPECT_LE(afterSame, before + 1);

    // A second database answers other signal names; both keep their own.
    QString db2 = KolvaneTest::NewDatabase(QStringLiteral("mon"));
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION qiv_session_info.get_blocking_signal_name() RETURNS varchar"
        " LANGUAGE sql IMMUTABLE AS $$ SELECT 'ANDRE_BLOKKERT'::varchar $$;"
        "CREATE OR REPLACE FUNCTION qiv_session_info.get_broadcast_msg_signal_name() RETURNS varchar"
        " LANGUAGE sql IMMUTABLE AS $$ SELECT 'ANDRE_DRIFT'::varchar $$;"),
        db2);
    KolvaneTest::Logon logon2 = KolvaneTest::MainUser();
    logon2.database = KolvaneTest::Database().section(QLatin1Char('/'), 0, 0) + QLatin1Char('/') + db2;
    TOracleSession* c = newSession(logon2);
    auto sc = std::make_shared<TQIVDOADBServices>(c, true);
    EXPECT_EQ(QivDoaSessionMonitor()->ListenerCount(), afterSame + 1);

    // A broadcast in the first database still arrives under its own name.
    ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
    QString text;
    QivDoaSessionMonitor()->ShowBroadcast = [&](const QString&, const QString& t) { text = t; };
    KolvaneTest::AdminExec(QStringLiteral("CALL qiv_session_info.broadcast('første')"));
    QElapsedTimer t;
    t.start();
    while (text.isEmpty() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(text, QStringLiteral("første"));
    text.clear();
    KolvaneTest::AdminExec(QStringLiteral("CALL qiv_session_info.broadcast('andre')"), db2);
    t.restart();
    while (text.isEmpty() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(text, QStringLiteral("andre"));
    sc.reset();
    c = nullptr;
}

// The listener's connections are ended on the server: all of them as in a server restart, or
// only its second session, with which the blocking dialog asks who blocks. Either way the
// blocking dialog and broadcasts work as before, with the listener connected again.
TEST_F(SessionMonitorTest, AlertsStillWorkAfterTheListenersConnectionsWereEnded)
{
    TOracleSession* first = newSession(KolvaneTest::MainUser());
    auto firstServices = std::make_shared<TQIVDOADBServices>(first, true);
    struct Case {
        const char* name;
        bool listenerToo;
    };
    for (const Case& c : {Case{"server restart", true}, Case{"second session only", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
        const int before = QivDoaSessionMonitor()->ListenerProcessId(KolvaneTest::Database());
        ASSERT_GT(before, 0);
        KolvaneTest::AdminExec(QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database()"
            " AND pid <> pg_backend_pid() AND backend_type = 'client backend' AND (%1 OR pid <> %2)")
                                   .arg(c.listenerToo ? QStringLiteral("true") : QStringLiteral("false"))
                                   .arg(before));
        if (c.listenerToo) {
            QElapsedTimer t;
            t.start();
            int after = 0;
            while (t.elapsed() < 60000) {
                after = QivDoaSessionMonitor()->ListenerProcessId(KolvaneTest::Database());
                if (after != 0 && after != before)
                    break;
                QThread::msleep(20);
            }
            ASSERT_NE(after, 0);
            ASSERT_NE(after, before);
        }
        EXPECT_EQ(QivDoaSessionMonitor()->ListenerCount(), 1) << "the same listener, connected again";
        ExpectBroadcastShown(QStringLiteral("Tilbake etter omstart"));
        ExpectCancelBreaksABlockedStatement();
    }
}

// The listener tells the debug window when its connection goes and when it listens again.
TEST_F(SessionMonitorTest, ListenerTracesItsLostConnectionToTheDebugWindow)
{
    // A debug window for this test alone: the client finds it by its name in the temporary folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", folder.path().toLocal8Bit());
    struct Restore {
        const QByteArray& value;
        bool had;
        ~Restore() { had ? qputenv("TMPDIR", value) : qunsetenv("TMPDIR"); }
    } restore{savedTmp, hadTmp};
    FakeDebugWindow window(L1DebugWindowServerName, 2);
    window.StartListening();
    QElapsedTimer t;
    t.start();
    while (!DebugWindow()->ServerIsRunning() && t.elapsed() < 30000) {
        DebugWindow()->Print(QStringLiteral("venter på vinduet"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(DebugWindow()->ServerIsRunning());

    TOracleSession* s = newSession(KolvaneTest::MainUser());
    auto services = std::make_shared<TQIVDOADBServices>(s, true);
    ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
    const int before = QivDoaSessionMonitor()->ListenerProcessId(KolvaneTest::Database());
    ASSERT_GT(before, 0);
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(before));

    const QString who = QStringLiteral("Lytteren for ") + QivDoaSessionMonitor()->BlockingSignalName() +
                        QLatin1Char(';') + QivDoaSessionMonitor()->BroadcastSignalName();
    auto has = [&](const QString& AStart) {
        for (const QString& line : window.Received())
            if (line.startsWith(AStart))
                return true;
        return false;
    };
    const QString lost =
        QStringLiteral("Warning|") + who + QStringLiteral(" mistet forbindelsen til databasen og kobler til på nytt: ");
    const QString back = QStringLiteral("Print|") + who +
                         QStringLiteral(" er koblet til databasen igjen. Varsler sendt mens forbindelsen var "
                                        "borte, er tapt.");
    t.restart();
    while (!(has(lost) && has(back)) && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(has(lost)) << window.Received().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(has(back)) << window.Received().join(QLatin1Char('\n')).toStdString();
}

} // namespace
