// The session monitor against the real server: a statement blocked by another connection's lock
// is offered the blocking dialog on the GUI thread and broken by Cancel; broadcasts reach the user.
#include "FakeDebugWindow.h"
#include "basis/L1DebugWindow.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_DoaSessionMonitor.h"
#include "support/FakeInteraction.h"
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
    // Sends a broadcast as the operators do, through the server's routine.
    static void broadcast(const QString& AText, const QString& ADatabase = QString())
    {
        KolvaneTest::AdminExec(QStringLiteral("CALL qiv_session_info.send_broadcast_message('%1')").arg(AText),
                               ADatabase);
    }
    // Waits until the user was asked or told ACount things in all.
    bool waitForMessages(int ACount, int msecs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (user->Messages().size() < ACount && t.elapsed() < msecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return user->Messages().size() >= ACount;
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
        user->Clear();
        user->Answer([&](const TQivMessageRequest& r) {
            askedOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            return TQivMessageAnswer{int(r.Buttons.indexOf(QivButton::Cancel)), false};
        });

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
        ASSERT_EQ(user->Messages().size(), 1);
        EXPECT_TRUE(askedOnGuiThread);
        const TQivMessageRequest question = user->Messages()[0];
        EXPECT_EQ(question.Caption, QStringLiteral("Blokkert av KOLVANE"));
        EXPECT_EQ(question.Text,
                  QStringLiteral("Operasjonen din er blokkert av [KOLVANE]. \nVil du prøve på nytt, eller avbryte?"));
        EXPECT_EQ(question.Type, mtWarning);
        EXPECT_EQ(question.Buttons, (QStringList{QivButton::Retry, QivButton::Cancel}));
        holder->Rollback();
        // The session still works after the break.
        EXPECT_EQ(
            services->SelectString(QStringLiteral("select navn from kolvane.monitor_rad where id = 1"), QString()),
            QStringLiteral("en"));
    }

    // A broadcast from the operators is shown with its text, on the GUI thread.
    void ExpectBroadcastShown(const QString& AText)
    {
        bool onGui = false;
        user->Clear();
        user->Answer([&](const TQivMessageRequest&) {
            onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
            return TQivMessageAnswer{0, false};
        });
        ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
        broadcast(AText);
        ASSERT_TRUE(waitForMessages(1));
        const TQivMessageRequest told = user->Messages()[0];
        EXPECT_EQ(told.Caption, QStringLiteral("Driftsmelding fra TARNO"));
        EXPECT_EQ(told.Text, AText);
        EXPECT_TRUE(onGui);
    }

    TScopedFakeInteraction user;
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
    user->AnswerButton(QivButton::Retry); // the statement keeps waiting
    auto asked = [&] { return user->Messages().size(); };
    std::thread signaller([&] {
        if (waitForBlockedSession(60000)) {
            KolvaneTest::AdminExec(QStringLiteral("SELECT qiv_session_info.signal_blocked_sessions()"));
            // The user is asked while the statement still waits.
            QElapsedTimer t;
            t.start();
            while (asked() == 0 && t.elapsed() < 60000)
                QThread::msleep(20);
        }
        holder->Rollback(); // the lock goes, the statement ends normally
    });
    services->ExecSQL(QStringLiteral("update kolvane.monitor_rad set navn = 'mitt' where id = 1"), true);
    signaller.join();
    EXPECT_EQ(asked(), 1); // only the blocked session was offered the dialog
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
    user->AcceptEverything();
    broadcast(QStringLiteral("første"));
    ASSERT_TRUE(waitForMessages(1));
    broadcast(QStringLiteral("andre"), db2);
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(user->MessageTexts(), (QStringList{QStringLiteral("første"), QStringLiteral("andre")}));
    sc.reset();
    c = nullptr;
}

// Anyone may raise the broadcast signal, but only what the server's broadcast routine wrote is
// shown, and that routine takes only users with an administrator's role.
TEST_F(SessionMonitorTest, BroadcastsOnlyFromThoseAllowedToSendThem)
{
    TOracleSession* s = newSession(KolvaneTest::MainUser());
    auto services = std::make_shared<TQIVDOADBServices>(s, true);
    ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
    const QString signal = QivDoaSessionMonitor()->BroadcastSignalName();
    auto raise = [&](const QString& AMessage) {
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(QStringLiteral("select pg_notify(:name, :message) from dual"));
        q.DeclareVariable(QStringLiteral("name"), otString);
        q.DeclareVariable(QStringLiteral("message"), otString);
        q.SetVariable(QStringLiteral("name"), signal);
        q.SetVariable(QStringLiteral("message"), AMessage);
        q.Execute();
        s->Commit();
    };
    user->AcceptEverything();

    // An everyday user: the signal with a text of its own, and the routine, which refuses.
    raise(QStringLiteral("Falsk driftsmelding"));
    auto refusal = [&](const QString& ASQL) {
        try {
            services->ExecSQL(ASQL, false);
        } catch (const EOracleError& e) {
            services->Rollback();
            return e.Message();
        }
        return QString();
    };
    EXPECT_TRUE(refusal(QStringLiteral("begin qiv.qiv_session_info.send_broadcast_message('Ikke lov');end;"))
                    .startsWith(QStringLiteral("ORA-20101: Du har ikke rett til å sende driftsmeldinger")));
    EXPECT_FALSE(refusal(QStringLiteral("insert into qiv_session_info.driftsmelding (melding) values ('Bakveien')"))
                     .isEmpty());

    // An administrator sends through the routine, as the main window does.
    std::unique_ptr<TOracleSession> admin(newSession(KolvaneTest::User(QStringLiteral("KOLVANE_ADMIN"))));
    auto adminServices = std::make_shared<TQIVDOADBServices>(admin.get(), false);
    adminServices->ExecSQL(QStringLiteral("begin qiv.qiv_session_info.send_broadcast_message('Systemet stoppes kl. 16');end;"),
                           false);
    adminServices->Commit();
    ASSERT_TRUE(waitForMessages(1));
    // The signal again with the id of the message shown: nothing new to show.
    raise(KolvaneTest::AdminSelect(QStringLiteral("SELECT max(id) FROM qiv_session_info.driftsmelding")));
    broadcast(QStringLiteral("Systemet er oppe igjen"));
    ASSERT_TRUE(waitForMessages(2));
    // Signals arrive in order: the later message proves that the earlier signals showed nothing.
    EXPECT_EQ(user->MessageTexts(),
              (QStringList{QStringLiteral("Systemet stoppes kl. 16"), QStringLiteral("Systemet er oppe igjen")}));
    for (const TQivMessageRequest& r : user->Messages())
        EXPECT_EQ(r.Caption, QStringLiteral("Driftsmelding fra TARNO"));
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
    TScopedProgramDebugWindow trace;
    ASSERT_TRUE(trace.Connected());

    TOracleSession* s = newSession(KolvaneTest::MainUser());
    auto services = std::make_shared<TQIVDOADBServices>(s, true);
    ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
    const int before = QivDoaSessionMonitor()->ListenerProcessId(KolvaneTest::Database());
    ASSERT_GT(before, 0);
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(before));

    const QString who = QStringLiteral("Lytteren for ") + QivDoaSessionMonitor()->BlockingSignalName() +
                        QLatin1Char(';') + QivDoaSessionMonitor()->BroadcastSignalName();
    const QString lost =
        QStringLiteral("Warning|") + who + QStringLiteral(" mistet forbindelsen til databasen og kobler til på nytt: ");
    const QString back = QStringLiteral("Print|") + who +
                         QStringLiteral(" er koblet til databasen igjen. Varsler sendt mens forbindelsen var "
                                        "borte, er tapt.");
    EXPECT_TRUE(trace.WaitForLine(lost)) << trace.Window().Received().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(trace.WaitForLine(back)) << trace.Window().Received().join(QLatin1Char('\n')).toStdString();
}

} // namespace
