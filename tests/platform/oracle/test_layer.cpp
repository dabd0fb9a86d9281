// The database layer against the real server: transactions, errors, binds, LOBs, cancel.
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/OracleSessionLoan.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class LayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.lag_forelder (id integer PRIMARY KEY, navn varchar(50) NOT NULL);"
            "CREATE TABLE IF NOT EXISTS kolvane.lag_barn (id integer PRIMARY KEY,"
            "  forelder_id integer REFERENCES kolvane.lag_forelder(id), navn varchar(50));"
            "CREATE TABLE IF NOT EXISTS kolvane.lag_hemmelig (id integer);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.lag_forelder, kolvane.lag_barn TO \"KOLVANE\";"
            "CREATE SCHEMA IF NOT EXISTS lagpakke; GRANT USAGE ON SCHEMA lagpakke TO PUBLIC;"
            "CREATE OR REPLACE FUNCTION lagpakke.legg_til(p_id integer, p_navn text) RETURNS integer"
            "  LANGUAGE plpgsql AS $$ BEGIN INSERT INTO kolvane.lag_forelder VALUES (p_id, p_navn); RETURN p_id; END $$;"
            "CREATE OR REPLACE FUNCTION lagpakke.antall() RETURNS integer"
            "  LANGUAGE sql AS $$ SELECT count(*)::integer FROM kolvane.lag_forelder $$;"
            "CREATE OR REPLACE FUNCTION lagpakke.er_stor(p_tall integer) RETURNS boolean"
            "  LANGUAGE sql AS $$ SELECT p_tall > 100 $$;"));
    }

    void SetUp() override
    {
        KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.lag_barn; DELETE FROM kolvane.lag_forelder;"));
        auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
    }

    int count(const QString& table)
    {
        return KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM kolvane.%1").arg(table)).toInt();
    }

    void exec(const QString& sql)
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(sql);
        q.Execute();
    }

    int errorCodeOf(const QString& sql)
    {
        try {
            exec(sql);
        } catch (const EOracleError& e) {
            return e.ErrorCode();
        }
        return 0;
    }

    // The server process of the session.
    int backendPid()
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("select pg_backend_pid() from dual"));
        q.Execute();
        return int(q.FieldAsInteger(0));
    }

    // Waits (without fixed sleeps deciding anything) until the condition holds or the time is up.
    static bool waitUntil(const std::function<bool()>& condition, int msecs)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > msecs)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Until the server shows the backend waiting for `waitEvent` (the server's own name of it).
    static bool waitForBackend(int pid, const QString& waitEvent)
    {
        return waitUntil(
            [&] {
                return KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND "
                                                               "wait_event = '%2'")
                                                    .arg(pid)
                                                    .arg(waitEvent)) == QLatin1String("1");
            },
            60000);
    }

    // Prepared statements the session keeps on the server for its callers (not its own questions
    // after them).
    int preparedOnServer(const QString& like = QStringLiteral("%"))
    {
        QVector<TOracleParam> p(1);
        p[0].value = like.toUtf8();
        p[0].isNull = false;
        TOracleSession::TExecResult r = session.ExecuteNative(
            QByteArrayLiteral("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE $1 AND name NOT LIKE "
                              "'qivown%'"),
            p, false);
        return QByteArray(PQgetvalue(r.result.get(), 0, 0)).toInt();
    }

    TOracleSession session;
};

// Stops server processes (SIGSTOP) as a server that no longer answers; they go on (SIGCONT) when
// told, when this goes, and, should the test process die first, from a watchdog process.
class TFrozenServer {
public:
    explicit TFrozenServer(std::vector<pid_t> pids) : fPids(std::move(pids))
    {
        const pid_t parent = ::getpid();
        pid_t stop[8] = {0};
        for (size_t i = 0; i < fPids.size() && i < 8; ++i)
            stop[i] = fPids[i];
        fWatchdog = ::fork();
        if (fWatchdog == 0) {
            for (int i = 0; i < 90 && ::getppid() == parent; ++i)
                ::sleep(1);
            for (pid_t p : stop)
                if (p > 0)
                    ::kill(p, SIGCONT);
            ::_exit(0);
        }
        for (pid_t p : fPids)
            fStopped = ::kill(p, SIGSTOP) == 0 && fStopped;
    }
    ~TFrozenServer()
    {
        for (pid_t p : fPids)
            ::kill(p, SIGCONT);
        if (fWatchdog > 0) {
            ::kill(fWatchdog, SIGKILL);
            ::waitpid(fWatchdog, nullptr, 0);
        }
    }
    bool Stopped() const { return fStopped && fWatchdog > 0; }
    static void Thaw(pid_t pid) { ::kill(pid, SIGCONT); }

private:
    std::vector<pid_t> fPids;
    pid_t fWatchdog = -1;
    bool fStopped = true;
};

// The parent of a process (for a backend: the server's main process).
pid_t parentOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold blanks, so read after its closing parenthesis
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields[1].toInt()) : 0;
}

TEST_F(LayerTest, WrongPasswordIsLogonDenied)
{
    TOracleSession s;
    s.SetLogonUsername(QStringLiteral("kolvane"));
    s.SetLogonPassword(QStringLiteral("feil"));
    s.SetLogonDatabase(KolvaneTest::Database());
    try {
        s.LogOn();
        FAIL() << "logon should fail";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 1017);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ORA-01017: "))) << e.what();
    }
    EXPECT_FALSE(s.Connected());
}

TEST_F(LayerTest, UserAndSchemaAreOracleLike)
{
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select user, sys_context('userenv', 'current_schema') schema from dual"));
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldName(0), QStringLiteral("USER"));
    EXPECT_EQ(q.FieldAsString(0), QStringLiteral("KOLVANE"));
    EXPECT_EQ(q.FieldAsString(QStringLiteral("schema")), QStringLiteral("KOLVANE"));

    exec(QStringLiteral("alter session set current_schema = QIV_FELLES"));
    q.Execute();
    EXPECT_EQ(q.FieldAsString(1), QStringLiteral("QIV_FELLES"));
    EXPECT_EQ(session.CurrentSchema(), QStringLiteral("QIV_FELLES"));
    // Tables of the new current schema need no prefix.
    q.SetSQL(QStringLiteral("select tekst from felles_info where id = 1"));
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), QStringLiteral("Felles skjema"));

    EXPECT_EQ(errorCodeOf(QStringLiteral("alter session set current_schema = finnes_ikke")), 1435);
    EXPECT_NE(errorCodeOf(QStringLiteral("alter session set current_schema = kolvane.lag_forelder")), 0);
    EXPECT_EQ(session.CurrentSchema(), QStringLiteral("QIV_FELLES"));
}

TEST_F(LayerTest, TransactionStartsOnlyWithAWrite)
{
    exec(QStringLiteral("select * from kolvane.lag_forelder"));
    EXPECT_FALSE(session.InTransaction());
    exec(QStringLiteral("select lagpakke.antall() from dual"));
    EXPECT_FALSE(session.InTransaction());

    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("begin :n := lagpakke.antall(); end;"));
    q.DeclareVariable(QStringLiteral("n"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("n")).toInt(), 0);
    EXPECT_FALSE(session.InTransaction()) << "a block that only reads does not start a transaction";

    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Ola')"));
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 0) << "not visible to others before commit";
    session.Commit();
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
}

TEST_F(LayerTest, SignalWaitingForCommitCountsAsTransaction)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE OR REPLACE PROCEDURE lagpakke.signaler(p_tekst text) LANGUAGE plpgsql AS $$"
        "  BEGIN PERFORM pg_current_xact_id(); PERFORM pg_notify('lag_signal', p_tekst); END $$;"));
    exec(QStringLiteral("begin lagpakke.signaler('hei'); end;"));
    EXPECT_TRUE(session.InTransaction()) << "the signal leaves at commit";
    session.Commit();
    EXPECT_FALSE(session.InTransaction());
}

TEST_F(LayerTest, WritingPackageCallCountsAsTransaction)
{
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("begin\n  :function_result := \"LAGPAKKE\".\"LEGG_TIL\"(\n    p_id => :p_id,\n"
                            "    p_navn => :p_navn);\nend;"));
    q.DeclareVariable(QStringLiteral("function_result"), otInteger);
    q.DeclareVariable(QStringLiteral("p_id"), otInteger);
    q.DeclareVariable(QStringLiteral("p_navn"), otString);
    q.SetVariable(QStringLiteral("p_id"), 7);
    q.SetVariable(QStringLiteral("p_navn"), QStringLiteral("Kari"));
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("function_result")).toInt(), 7);
    EXPECT_TRUE(session.InTransaction());
    session.Rollback();
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 0);

    // The same block again after the rollback still runs.
    q.SetVariable(QStringLiteral("p_id"), 8);
    q.Execute();
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
}

// The session tells when its transaction begins and ends: once the call that changed it has
// ended (never from inside a statement), with what InTransaction() then answers, on the thread
// that made the call; a receiver on another thread hears it queued.
TEST_F(LayerTest, TheSessionTellsWhenItsTransactionBeginsAndEnds)
{
    struct TTold {
        bool inTransaction;
        bool answered;  // InTransaction() as the receiver heard it
        bool executing; // a statement was running
        Qt::HANDLE thread;
    };
    QVector<TTold> told;
    QObject::connect(&session, &TOracleSession::TransactionChanged, &session, [&](bool inTransaction) {
        told << TTold{inTransaction, session.InTransaction(), session.Executing(), QThread::currentThreadId()};
    }, Qt::DirectConnection);
    const auto values = [&] {
        QString out;
        for (const TTold& t : std::as_const(told)) {
            out += t.inTransaction ? QLatin1Char('1') : QLatin1Char('0');
            EXPECT_EQ(t.inTransaction, t.answered);
            EXPECT_FALSE(t.executing) << "told from inside a statement";
        }
        told.clear();
        return out;
    };
    const QString packageCall = QStringLiteral("begin :r := lagpakke.legg_til(:id, 'Pakke'); end;");
    const auto callPackage = [&](int id) {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(packageCall);
        q.DeclareVariable(QStringLiteral("r"), otInteger);
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.SetVariable(QStringLiteral("id"), id);
        q.Execute();
    };

    const struct {
        const char* what;
        std::function<void()> work;
        const char* expected;
    } steps[] = {
        {"a read", [&] { exec(QStringLiteral("select * from kolvane.lag_forelder")); }, ""},
        {"a write", [&] { exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')")); }, "1"},
        {"a second write", [&] { exec(QStringLiteral("update kolvane.lag_forelder set navn = 'Ein'")); }, ""},
        {"a commit", [&] { session.Commit(); }, "0"},
        {"a commit of nothing", [&] { session.Commit(); }, ""},
        {"a package call that writes", [&] { callPackage(2); }, "1"},
        {"a rollback", [&] { session.Rollback(); }, "0"},
        {"a read whose function writes",
         [&] { exec(QStringLiteral("select lagpakke.legg_til(3, 'Lest') from dual")); }, "1"},
        {"a commit written as a statement", [&] { exec(QStringLiteral("commit")); }, "0"},
        {"a first write that fails", [&] { EXPECT_NE(errorCodeOf(QStringLiteral(
                                                  "insert into kolvane.lag_forelder (id, navn) values (1, 'Igjen')")), 0); },
         ""},
        {"a package call after a savepoint", [&] { session.Savepoint(QStringLiteral("FOER")); callPackage(4); }, "1"},
        {"a rollback to the savepoint", [&] { session.RollbackToSavepoint(QStringLiteral("FOER")); }, ""},
        {"a rollback written as a statement", [&] { exec(QStringLiteral("rollback")); }, "0"},
    };
    for (const auto& step : steps) {
        step.work();
        EXPECT_EQ(values(), QString::fromLatin1(step.expected)) << step.what;
    }
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 2);

    // Lost with its connection: still pending (a commit must not pass for it) until a rollback
    // acknowledges the loss.
    callPackage(5);
    EXPECT_EQ(values(), QStringLiteral("1"));
    ASSERT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT pg_terminate_backend(%1, 60000)").arg(backendPid())),
              QStringLiteral("t"));
    EXPECT_NE(errorCodeOf(QStringLiteral("select 1 from dual")), 0);
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::ccReconnected);
    EXPECT_EQ(values(), QString());
    EXPECT_TRUE(session.InTransaction());
    session.Rollback();
    EXPECT_EQ(values(), QStringLiteral("0"));

    // Logged off with its work, the work is gone.
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (6, 'Seks')"));
    session.LogOff();
    EXPECT_EQ(values(), QStringLiteral("10"));
    session.LogOn();
    EXPECT_EQ(values(), QString());

    // A call on a worker thread tells there; a receiver living on this thread hears it queued.
    QObject receiver;
    QVector<std::pair<bool, Qt::HANDLE>> queued;
    QObject::connect(&session, &TOracleSession::TransactionChanged, &receiver,
                     [&](bool inTransaction) { queued << std::make_pair(inTransaction, QThread::currentThreadId()); });
    Qt::HANDLE worker = nullptr;
    std::thread([&] {
        worker = QThread::currentThreadId();
        exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (7, 'Sju')"));
    }).join();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.front().thread, worker);
    EXPECT_TRUE(queued.isEmpty()) << "a receiver of another thread heard it directly";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queued.isEmpty(); }, 10000));
    EXPECT_TRUE(queued.front().first);
    EXPECT_EQ(queued.front().second, QThread::currentThreadId());
    EXPECT_EQ(values(), QStringLiteral("1"));
    session.Rollback();
}

// A read whose function writes is pending work: the write waits for the commit and goes with a
// rollback, outside a transaction as inside one and through a dataset's cursor; a sequence's
// draw, which the server may give a transaction id for, is none.
TEST_F(LayerTest, AReadThatWritesIsPendingWork)
{
    const QString writes = QStringLiteral("select lagpakke.legg_til(5, 'Lest') from dual");
    const struct {
        const char* how;
        std::function<void()> read;
    } reads[] = {
        {"a query outside a transaction", [&] { exec(writes); }},
        {"a query while a cursor holds a transaction open",
         [&] {
             TOracleDataSet open;
             open.SetSession(&session);
             open.ReadOnly = true;
             open.QueryAllRecords = false;
             open.SetSQL(QStringLiteral("select * from kolvane.lag_barn"));
             open.Open();
             EXPECT_FALSE(session.InTransaction());
             exec(writes);
         }},
        {"a dataset's cursor",
         [&] {
             TOracleDataSet ds;
             ds.SetSession(&session);
             ds.ReadOnly = true;
             ds.QueryAllRecords = false;
             ds.SetSQL(QStringLiteral("select lagpakke.legg_til(5, 'Lest') id from dual"));
             ds.Open();
             EXPECT_EQ(ds.Fields(0)->AsInteger(), 5);
         }},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.how);
        for (bool commit : {false, true}) {
            r.read();
            EXPECT_TRUE(session.InTransaction());
            EXPECT_EQ(count(QStringLiteral("lag_forelder")), 0) << "the write waits for the commit";
            commit ? session.Commit() : session.Rollback();
            EXPECT_FALSE(session.InTransaction());
            EXPECT_EQ(count(QStringLiteral("lag_forelder")), commit ? 1 : 0);
            KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.lag_forelder"));
        }
    }
    // A checkpoint makes the next draw write its record, which takes a transaction id.
    KolvaneTest::AdminExec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS kolvane.lag_sekvens;"
                                          "GRANT USAGE, SELECT ON SEQUENCE kolvane.lag_sekvens TO \"KOLVANE\"; CHECKPOINT"));
    exec(QStringLiteral("select kolvane.lag_sekvens.nextval from dual"));
    EXPECT_FALSE(session.InTransaction());
}

// SQL that is not the program's own (a saved list's) runs read-only: a write anywhere in it fails
// with the Norwegian message and changes nothing, however the rows would be read and whether or
// not the session has work of its own pending; and what it does to the session's settings goes too.
TEST_F(LayerTest, ReadOnlySQLChangesNothing)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION lagpakke.skriv_ved(p_nr integer, p_ved integer) RETURNS integer LANGUAGE plpgsql"
        "  AS $$ BEGIN IF p_nr = p_ved THEN INSERT INTO kolvane.lag_forelder VALUES (p_nr, 'Skrevet'); END IF;"
        "  RETURN p_nr; END $$;"));
    // The write comes at the 150th row, after the first batch a cursor would read.
    const QString writes = QStringLiteral("select lagpakke.skriv_ved(n, 150) n from generate_series(1, 300) n");
    const auto expectRefused = [](const std::function<void()>& run) {
        try {
            run();
            ADD_FAILURE() << "the write went through";
        } catch (const EOracleError& e) {
            EXPECT_EQ(e.ErrorCode(), 1456);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("får bare lese fra databasen"))) << e.what();
        }
    };
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "with work pending" : "without work pending");
        if (pending)
            exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Ola')"));
        expectRefused([&] {
            TOracleQuery q;
            q.SetSession(&session);
            q.ReadOnlySQL = true;
            q.SetSQL(writes);
            q.Execute();
        });
        expectRefused([&] {
            TOracleDataSet ds;
            ds.SetSession(&session);
            ds.ReadOnlySQL = true;
            ds.QueryAllRecords = false;
            ds.FetchBatch = 100;
            ds.SetSQL(writes);
            ds.Open();
        });
        EXPECT_EQ(session.InTransaction(), pending);
        session.Commit();
        EXPECT_EQ(count(QStringLiteral("lag_forelder")), pending ? 1 : 0) << "the session's own work stays, the SQL's goes";
        KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.lag_forelder"));
    }
    // What only reads reads, every row of it.
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.ReadOnlySQL = true;
    ds.QueryAllRecords = false;
    ds.FetchBatch = 100;
    ds.SetSQL(QStringLiteral("select lagpakke.skriv_ved(n, 0) n from generate_series(1, 300) n"));
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 300);
    EXPECT_TRUE(ds.AllFetched());
    // A statement that is no query is refused before it runs.
    TOracleQuery q;
    q.SetSession(&session);
    q.ReadOnlySQL = true;
    q.SetSQL(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'Kari')"));
    expectRefused([&] { q.Execute(); });
    // The session's search path stays the program's.
    q.SetSQL(QStringLiteral("select set_config('search_path', 'lagpakke', false) from dual"));
    q.Execute();
    q.ReadOnlySQL = false;
    q.SetSQL(QStringLiteral("select current_setting('search_path') from dual"));
    q.Execute();
    EXPECT_TRUE(q.FieldAsString(0).startsWith(QStringLiteral("kolvane"))) << q.FieldAsString(0).toStdString();
    EXPECT_FALSE(session.InTransaction());
}

TEST_F(LayerTest, FailingStatementUndoesOnlyItself)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Ola')"));
    EXPECT_EQ(errorCodeOf(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Igjen')")), 1);
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'Kari')"));
    EXPECT_TRUE(session.InTransaction());
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 2);
}

// A query run again with the same text is translated anew once the bridge has learnt that a name
// in it is a routine without arguments: the translation the query keeps from its last run is not
// used after that.
TEST_F(LayerTest, AQueryRunAgainFollowsARoutineRegisteredMeanwhile)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION lagpakke.antall_foreldre() RETURNS integer"
        "  LANGUAGE sql AS $$ SELECT count(*)::integer FROM kolvane.lag_forelder $$;"));
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Ola')"));
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select lagpakke.antall_foreldre from dual"));
    EXPECT_THROW(q.Execute(), EOracleError) << "a column of a table, as far as the bridge knows";
    TQivSqlBridge::RegisterNoArgRoutine(QStringLiteral("lagpakke.antall_foreldre"));
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 1);
    // The same statement run again reads anew.
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'Kari')"));
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 2);
}

TEST_F(LayerTest, ErrorCodes)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Ola')"));
    exec(QStringLiteral("insert into kolvane.lag_barn (id, forelder_id) values (1, 1)"));
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"select * from finnes_ikke", 942},
        {"select * from kolvane.lag_hemmelig", 1031},
        {"insert into kolvane.lag_forelder (id, navn) values (1, 'Dobbel')", 1},
        {"insert into kolvane.lag_forelder (id) values (3)", 1400},
        {"insert into kolvane.lag_barn (id, forelder_id) values (2, 99)", 2291},
        {"delete from kolvane.lag_forelder where id = 1", 2292},
        {"begin raise_application_error(-20042, 'Ikke tillatt'); end;", 20042},
        {"declare v integer; begin select id into v from kolvane.lag_forelder where id = 99; end;", 1403},
        {"declare v integer; begin select id into v from (select 1 id from dual union all select 2 from dual) x; end;",
         1422},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            exec(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "no error";
        } catch (const EOracleError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << e.what();
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ORA-%1: ").arg(c.code, 5, 10, QLatin1Char('0'))))
                << e.what();
        }
    }
    try {
        exec(QStringLiteral("begin raise_application_error(-20042, 'Ikke tillatt'); end;"));
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ORA-20042: Ikke tillatt"));
    }
    // The earlier work of the transaction survived every failure.
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_barn")), 1);
}

TEST_F(LayerTest, BindsAndFieldTypes)
{
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select :tall + 1 as neste, :tekst || '!' as rop, :tom is null as er_tom,"
                            " to_date('24.12.2026', 'DD.MM.YYYY') as jul, 2.5 * :tall as flyt from dual"));
    q.DeclareVariable(QStringLiteral(":TALL"), otInteger);
    q.DeclareVariable(QStringLiteral("tekst"), otString);
    q.DeclareVariable(QStringLiteral("tom"), otString);
    q.SetVariable(QStringLiteral("tall"), 41);
    q.SetVariable(QStringLiteral("TEKST"), QStringLiteral("Blåbær"));
    q.SetVariable(QStringLiteral("tom"), QString());
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(QStringLiteral("NESTE")), 42);
    EXPECT_EQ(q.FieldAsString(QStringLiteral("rop")), QStringLiteral("Blåbær!"));
    EXPECT_TRUE(q.Field(QStringLiteral("er_tom")).toBool()) << "an empty string binds as NULL";
    EXPECT_EQ(q.FieldAsDate(QStringLiteral("jul")).date(), QDate(2026, 12, 24));
    EXPECT_EQ(q.FieldAsString(QStringLiteral("jul")), QStringLiteral("24.12.2026"));
    EXPECT_DOUBLE_EQ(q.FieldAsFloat(QStringLiteral("flyt")), 102.5);

    q.SetVariable(QStringLiteral("tom"), QStringLiteral(""));
    q.Execute();
    EXPECT_TRUE(q.Field(QStringLiteral("er_tom")).toBool());
    // whole numbers of either width and sign, the name in any case, with or without its colon
    q.SetVariable(QStringLiteral(":Tall"), -41);
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(QStringLiteral("neste")), -40);
    q.SetVariable(QStringLiteral(" tall "), qlonglong(2000000000));
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(QStringLiteral("neste")), 2000000001);
    EXPECT_THROW(q.SetVariable(QStringLiteral("talll"), 1), Exception);

    // a float reaches a NUMBER column with the decimals it shows, not the binary value's tail
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.lag_maal (id integer PRIMARY KEY, verdi numeric);"
        "GRANT SELECT, INSERT ON kolvane.lag_maal TO \"KOLVANE\"; DELETE FROM kolvane.lag_maal;"));
    TOracleQuery ins;
    ins.SetSession(&session);
    ins.SetSQL(QStringLiteral("insert into kolvane.lag_maal (id, verdi) values (:id, :verdi)"));
    ins.DeclareVariable(QStringLiteral("id"), otInteger);
    ins.DeclareVariable(QStringLiteral("verdi"), otFloat);
    const double values[] = {0.1, 2.3, -1234.5678, 1e-7};
    for (int i = 0; i < 4; ++i) {
        ins.SetVariable(QStringLiteral("id"), i);
        ins.SetVariable(QStringLiteral("verdi"), values[i]);
        ins.Execute();
    }
    session.Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT string_agg(verdi::text, ' ' ORDER BY id) FROM kolvane.lag_maal"))
                  .toStdString(),
              "0.1 2.3 -1234.5678 0.0000001");

    TOracleQuery missing;
    missing.SetSession(&session);
    missing.SetSQL(QStringLiteral("select :x from dual"));
    try {
        missing.Execute();
        FAIL();
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 1008);
    }
}

TEST_F(LayerTest, ConcatenationTreatsNullAsEmpty)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Per')"));
    TOracleQuery q;
    q.SetSession(&session);
    // as the photo card's object list and the place text write it
    q.SetSQL(QStringLiteral(
        "select navn || (case id when 2 then ' (web)' else null end) base,"
        " nvl2(:nasjon, 'Nasjon: ' || :nasjon || ' ', null) || nvl2(navn, 'Fylke: ' || navn || '  ', null) sted,"
        " 'Nr. ' || :nr || '.' nr, :nr || null tom from kolvane.lag_forelder where id = 1"));
    q.DeclareVariable(QStringLiteral("nasjon"), otString);
    q.DeclareVariable(QStringLiteral("nr"), otInteger);
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString(QStringLiteral("base")), QStringLiteral("Per"));
    EXPECT_EQ(q.FieldAsString(QStringLiteral("sted")), QStringLiteral("Fylke: Per  "));
    EXPECT_EQ(q.FieldAsString(QStringLiteral("nr")), QStringLiteral("Nr. ."));
    EXPECT_TRUE(q.FieldIsNull(QStringLiteral("tom"))) << "null || null stays null";
    q.SetVariable(QStringLiteral("nasjon"), QStringLiteral("Norge"));
    q.SetVariable(QStringLiteral("nr"), 7);
    q.Execute();
    EXPECT_EQ(q.FieldAsString(QStringLiteral("sted")), QStringLiteral("Nasjon: Norge Fylke: Per  "));
    EXPECT_EQ(q.FieldAsString(QStringLiteral("nr")), QStringLiteral("Nr. 7."));
    EXPECT_EQ(q.FieldAsString(QStringLiteral("tom")), QStringLiteral("7"));
}

TEST_F(LayerTest, BooleansAndOutBindsThroughABlock)
{
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("declare\n  function_result integer;\nbegin\n"
                            "  function_result := :inn * 2;\n"
                            "  :function_result := sys.diutil.bool_to_int(lagpakke.er_stor(function_result));\n"
                            "  :ut := function_result;\n"
                            "  :flagg := not :flagg;\nend;"));
    q.DeclareVariable(QStringLiteral("inn"), otInteger);
    q.DeclareVariable(QStringLiteral("function_result"), otInteger);
    q.DeclareVariable(QStringLiteral("ut"), otInteger);
    q.DeclareVariable(QStringLiteral("flagg"), otPLSQLBoolean);
    q.SetVariable(QStringLiteral("inn"), 60);
    q.SetVariable(QStringLiteral("flagg"), true);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("function_result")).toInt(), 1);
    EXPECT_EQ(q.GetVariable(QStringLiteral("ut")).toInt(), 120);
    EXPECT_EQ(q.GetVariable(QStringLiteral("flagg")).toBool(), false);
    q.SetVariable(QStringLiteral("inn"), 10);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("function_result")).toInt(), 0);

    // an empty text comes back as NULL, as Oracle has no empty strings
    TOracleQuery t;
    t.SetSession(&session);
    t.SetSQL(QStringLiteral("begin :tom := substr('abc', 5); :tekst := 'abc' || :tom; end;"));
    t.DeclareVariable(QStringLiteral("tom"), otString);
    t.DeclareVariable(QStringLiteral("tekst"), otString);
    t.SetVariable(QStringLiteral("tom"), QStringLiteral("x"));
    t.Execute();
    EXPECT_TRUE(t.GetVariable(QStringLiteral("tom")).isNull());
    EXPECT_EQ(t.GetVariable(QStringLiteral("tekst")).toString(), QStringLiteral("abc"));
}

// PL/SQL tables are arrays on the server: bound in, and read back after the block.
TEST_F(LayerTest, PlsqlTablesThroughABlock)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE OR REPLACE PROCEDURE lagpakke.snu(p_inn integer[], INOUT p_ut integer[], p_tekst text[], INOUT p_tekst_ut text[])"
        "  LANGUAGE plpgsql AS $$ BEGIN"
        "    p_ut := array(SELECT x * 10 FROM unnest(p_inn) WITH ORDINALITY u(x, n) ORDER BY n DESC);"
        "    p_tekst_ut := CASE WHEN p_tekst IS NOT NULL THEN"
        "      array(SELECT coalesce(x, '?') FROM unnest(p_tekst) WITH ORDINALITY u(x, n) ORDER BY n DESC) END;"
        "  END $$;"));
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("begin lagpakke.snu(:inn, :ut, :tekst, :tekst_ut); end;"));
    for (const char* v : {"inn", "ut"})
        q.DeclareVariable(QLatin1String(v), otInteger);
    for (const char* v : {"tekst", "tekst_ut"})
        q.DeclareVariable(QLatin1String(v), otString);
    for (const char* v : {"inn", "ut", "tekst", "tekst_ut"})
        q.DimPLSQLTable(QLatin1String(v), 4, 100);
    q.SetVariable(QStringLiteral("inn"), QVariantList{1, 2, QVariant(), 4});
    q.SetVariable(QStringLiteral("tekst"),
                  QVariantList{QStringLiteral("a, \"b\""), QString(), QStringLiteral("C:\\foto"), QStringLiteral("NULL")});
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("ut")).toList(), (QVariantList{40LL, QVariant(), 20LL, 10LL}));
    EXPECT_EQ(q.GetVariable(QStringLiteral("tekst_ut")).toList(),
              (QVariantList{QStringLiteral("NULL"), QStringLiteral("C:\\foto"), QStringLiteral("?"), QStringLiteral("a, \"b\"")}));
    // an empty table, and a table without value
    q.SetVariable(QStringLiteral("inn"), QVariantList{});
    q.SetVariable(QStringLiteral("tekst"), QVariant());
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("ut")).toList(), QVariantList{});
    EXPECT_TRUE(q.GetVariable(QStringLiteral("tekst_ut")).isNull());
    // declaring the variable again makes it a single value once more
    q.DeclareVariable(QStringLiteral("inn"), otInteger);
    q.SetVariable(QStringLiteral("inn"), 5);
    EXPECT_THROW(q.Execute(), EOracleError);
}

TEST_F(LayerTest, LobsReadWhole)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kolvane-bfile-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup);
    QByteArray picture(300000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    QFile f(dir.filePath(QStringLiteral("bilde.jpg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(picture);
    f.close();
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_support.directories VALUES ('LAGTEST', '%1') "
                                          "ON CONFLICT (directory_name) DO UPDATE SET path = excluded.path").arg(dir.path()));

    QString longText = QString(QStringLiteral("Ærlig talt, ")).repeated(20000);
    TOracleQuery ins;
    ins.SetSession(&session);
    ins.SetSQL(QStringLiteral("insert into kolvane.lob_test (id, navn, tekst, data, fil) "
                              "values (:id, 'lob', :tekst, :data, bfilename('LAGTEST', 'bilde.jpg'))"));
    ins.DeclareVariable(QStringLiteral("id"), otInteger);
    ins.DeclareVariable(QStringLiteral("tekst"), otCLOB);
    ins.DeclareVariable(QStringLiteral("data"), otBLOB);
    ins.SetVariable(QStringLiteral("id"), 1);
    ins.SetVariable(QStringLiteral("tekst"), longText);
    auto temp = TLOBLocator::CreateTemporary(&session, otBLOB);
    temp->Write(picture.left(1000));
    temp->Write(picture.mid(1000));
    ins.SetComplexVariable(QStringLiteral("data"), temp.get());
    ins.Execute();

    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select tekst, data, fil from kolvane.lob_test where id = 1"));
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldType(0), otCLOB);
    EXPECT_EQ(q.FieldType(1), otBLOB);
    EXPECT_EQ(q.FieldType(2), otBFile);
    EXPECT_EQ(q.FieldAsString(0), longText);
    EXPECT_EQ(q.LOBField(1)->AsBytes(), picture);
    TLOBLocator* bfile = q.LOBField(2);
    EXPECT_EQ(bfile->DirectoryAlias(), QStringLiteral("LAGTEST"));
    EXPECT_EQ(bfile->FileName(), QStringLiteral("bilde.jpg"));
    EXPECT_TRUE(bfile->FileExists());
    EXPECT_EQ(bfile->Size(), picture.size());
    EXPECT_EQ(bfile->AsBytes(), picture);

    // A BFILE read in pieces, never whole: small reads come from a piece read ahead, a large one
    // straight into the caller's memory, and the stream's size is the file's.
    TLOBLocator pieces(&session, otBFile);
    pieces.SetBFile(QStringLiteral("LAGTEST"), QStringLiteral("bilde.jpg"));
    EXPECT_EQ(pieces.Size(), picture.size());
    EXPECT_EQ(pieces.Read(10), picture.left(10));
    EXPECT_EQ(pieces.Read(5), picture.mid(10, 5));
    pieces.Seek(1000);
    QByteArray rest(picture.size(), '\0');
    EXPECT_EQ(pieces.ReadInto(rest.data(), rest.size()), picture.size() - 1000);
    EXPECT_EQ(rest.left(picture.size() - 1000), picture.mid(1000));
    EXPECT_EQ(pieces.ReadInto(rest.data(), 10), 0) << "nothing after the end";
    pieces.Seek(0);
    auto stream = pieces.OpenStream();
    EXPECT_EQ(stream->size(), picture.size());
    EXPECT_EQ(stream->readAll(), picture);

    // A name that climbs out of the directory is refused by the server.
    exec(QStringLiteral("update kolvane.lob_test set fil = bfilename('LAGTEST', '../../etc/passwd') where id = 1"));
    q.Execute();
    EXPECT_THROW(q.LOBField(2)->AsBytes(), EOracleError);
    EXPECT_THROW(q.LOBField(2)->Size(), EOracleError);
    EXPECT_THROW(q.LOBField(2)->Read(10), EOracleError);
    session.Rollback();
}

TEST_F(LayerTest, BreakExecutionFromAnotherThread)
{
    QElapsedTimer t;
    t.start();
    // The break comes once the server runs the statement (a break while nothing runs is
    // forgotten, so breaking at a fixed time would race with a slow start).
    const int pid = backendPid();
    auto breakSoon = [this, pid] {
        waitForBackend(pid, QStringLiteral("PgSleep"));
        session.BreakExecution();
    };
    std::thread breaker(breakSoon);
    int code = 0;
    try {
        exec(QStringLiteral("select pg_sleep(20) from dual"));
    } catch (const EOracleError& e) {
        code = e.ErrorCode();
    }
    breaker.join();
    EXPECT_EQ(code, 1013);
    EXPECT_LT(t.elapsed(), 15000); // the statement alone would take 20 s
    // The session goes on working, also inside a transaction.
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (5, 'Per')"));
    std::thread breaker2(breakSoon);
    EXPECT_EQ(errorCodeOf(QStringLiteral("select pg_sleep(20) from dual")), 1013);
    breaker2.join();
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
}

TEST_F(LayerTest, BreakAtTheVeryStartOfACallStillEndsIt)
{
    // The break is asked for as soon as the call begins. The statement carries a large value, so
    // the server is still reading it when the cancel arrives, and a cancel it gets while reading
    // a statement it ignores.
    const QString big(48 * 1024 * 1024, QLatin1Char('x'));
    for (int round = 0; round < 2; ++round) {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("select pg_sleep(20 + 0 * length(:big)) from dual"));
        q.DeclareVariable(QStringLiteral("big"), otString);
        q.SetVariable(QStringLiteral("big"), big);
        QElapsedTimer t;
        t.start();
        std::atomic<bool> stop{false};
        std::thread breaker([&] {
            while (!session.Executing() && !stop)
                std::this_thread::yield();
            session.BreakExecution();
        });
        int code = 0;
        try {
            q.Execute();
        } catch (const EOracleError& e) {
            code = e.ErrorCode();
        }
        stop = true;
        breaker.join();
        EXPECT_EQ(code, 1013) << "round " << round;
        EXPECT_LT(t.elapsed(), 15000) << "round " << round; // the statement alone would take 20 s
    }
    // A break while nothing runs is forgotten: the next call is not hit by it.
    session.BreakExecution();
    EXPECT_NO_THROW(exec(QStringLiteral("select pg_sleep(0.3) from dual")));
}

TEST_F(LayerTest, BreakAtTheStartOfACallInATransactionUndoesOnlyThatStatement)
{
    // The statement runs behind a savepoint; a break asked for as the call begins must end the
    // statement, never the transaction with the rows written before it.
    for (int round = 1; round <= 3; ++round) {
        exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (%1, 'rad')").arg(round));
        std::atomic<bool> stop{false};
        std::thread breaker([&] {
            while (!session.Executing() && !stop)
                std::this_thread::yield();
            session.BreakExecution();
        });
        QElapsedTimer t;
        t.start();
        const int code = errorCodeOf(QStringLiteral("select pg_sleep(20) from dual"));
        stop = true;
        breaker.join();
        EXPECT_EQ(code, 1013) << "round " << round;
        EXPECT_LT(t.elapsed(), 15000) << "round " << round; // the statement alone would take 20 s
        EXPECT_TRUE(session.InTransaction()) << "round " << round;
    }
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 3);
}

TEST_F(LayerTest, BreaksNeverUndoMoreThanTheStatementTheyEnd)
{
    // Breaks rain on a transaction of short inserts, so that they reach the server at every
    // stage of a call, the statement's savepoint and its undoing included. Each insert either stands or is undone on its own: the rows written before
    // it stay, and the transaction goes on.
    std::atomic<bool> stop{false};
    std::thread storm([&] {
        while (!stop) {
            session.BreakExecution();
            std::this_thread::yield();
        }
    });
    QList<int> kept;
    for (int i = 1; i <= 2000; ++i) {
        const int code = errorCodeOf(
            QStringLiteral("insert into kolvane.lag_forelder (id, navn) select %1, 'rad' from (select pg_sleep(0.0003)) p").arg(i));
        if (code == 0) {
            kept << i;
        } else if (code != 1013) {
            ADD_FAILURE() << "insert " << i << " failed with ORA-" << code;
            break;
        }
    }
    stop = true;
    storm.join();
    ASSERT_NO_THROW(session.Commit());
    QStringList expected;
    for (int id : kept)
        expected << QString::number(id);
    EXPECT_EQ(KolvaneTest::AdminSelect(
                  QStringLiteral("SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM kolvane.lag_forelder"))
                  .toStdString(),
              expected.join(QLatin1Char(',')).toStdString());
}

// A statement on the GUI thread blocks it: a timer due in the middle of it fires after it, and its
// own statement on the same session then runs as any other.
TEST_F(LayerTest, AHandlerDueDuringAGuiThreadStatementRunsAfterIt)
{
    QElapsedTimer clock;
    clock.start();
    qint64 firstEnded = -1, timerRan = -1;
    int timerCode = -1;
    QTimer::singleShot(100, [&] {
        timerRan = clock.elapsed();
        timerCode = errorCodeOf(QStringLiteral("select 1 from dual"));
    });
    exec(QStringLiteral("select pg_sleep(1) from dual"));
    firstEnded = clock.elapsed();
    EXPECT_EQ(timerRan, -1) << "the timer's handler ran inside the statement";
    ASSERT_TRUE(QTest::qWaitFor([&] { return timerCode != -1; }, 10000));
    EXPECT_EQ(timerCode, 0) << "ORA-" << timerCode;
    EXPECT_GE(timerRan, firstEnded);
}

// The question about a long statement runs events while the statement goes on: a handler that
// reaches the busy session then ends silently (EAbort) instead of failing with ORA-24909, and
// neither the statement under it nor its transaction suffers.
TEST_F(LayerTest, AStatementFromInsideTheLongStatementQuestionEndsSilently)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    struct TNestedCall {
        bool aborted = false;
        int oracleCode = 0;
    };
    QVector<TNestedCall> calls;
    TOracleSession::SetLongStatementQuestion([&](TOracleSession* busy, int) {
        TNestedCall call;
        try {
            TOracleQuery q;
            q.SetSession(busy);
            q.SetSQL(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'To')"));
            q.Execute();
        } catch (const EAbort&) {
            call.aborted = true;
        } catch (const EOracleError& e) {
            call.oracleCode = e.ErrorCode();
        }
        calls << call;
        return false; // wait on
    });
    const auto forget = qScopeGuard([] { TOracleSession::SetLongStatementQuestion({}); });
    session.SetStatementTimeLimit(200);
    exec(QStringLiteral("select pg_sleep(1) from dual"));
    ASSERT_FALSE(calls.isEmpty()) << "the question was not asked";
    for (const TNestedCall& call : calls) {
        EXPECT_TRUE(call.aborted);
        EXPECT_EQ(call.oracleCode, 0);
    }
    EXPECT_TRUE(session.InTransaction());
    session.Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM kolvane.lag_forelder")),
              QStringLiteral("1"));
}

TEST_F(LayerTest, LostConnectionIsAnErrorNotACrash)
{
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select to_number(sys_context('userenv', 'sessionid')) from dual"));
    q.Execute();
    QString pid = q.FieldAsString(0);
    // Waits until the server process is gone.
    ASSERT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT pg_terminate_backend(%1, 60000)").arg(pid)),
              QStringLiteral("t"));
    try {
        exec(QStringLiteral("select 1 from dual"));
        FAIL();
    } catch (const EOracleError& e) {
        EXPECT_TRUE(e.ErrorCode() == 3113 || e.ErrorCode() == 3114) << e.what();
    }
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::ccReconnected);
    exec(QStringLiteral("select 1 from dual"));
}

TEST_F(LayerTest, SavepointsAndRollback)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    session.Savepoint(QStringLiteral("SP1"));
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'To')"));
    session.RollbackToSavepoint(QStringLiteral("SP1"));
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
    EXPECT_THROW(session.RollbackToSavepoint(QStringLiteral("SP1")), EOracleError);

    // Oracle names may hold # and $, also when written as statements
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (3, 'Tre')"));
    exec(QStringLiteral("savepoint SP#2"));
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (4, 'Fire')"));
    exec(QStringLiteral("rollback to savepoint SP#2"));
    session.Savepoint(QStringLiteral("SP$3"));
    session.RollbackToSavepoint(QStringLiteral("SP$3"));
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 2);
}

TEST_F(LayerTest, CommitAndRollbackWrittenAsStatements)
{
    // as a user types them in the SQL window
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    exec(QStringLiteral("commit"));
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'To')"));
    EXPECT_TRUE(session.InTransaction());
    exec(QStringLiteral("ROLLBACK WORK;"));
    EXPECT_FALSE(session.InTransaction());
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (3, 'Tre')"));
    exec(QStringLiteral("Commit Work"));
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 2);
    // with the additions Oracle allows
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (7, 'Sju')"));
    exec(QStringLiteral("COMMIT WORK COMMENT 'dagens registrering' WRITE NOWAIT;"));
    EXPECT_FALSE(session.InTransaction());
    exec(QStringLiteral("delete from kolvane.lag_forelder where id = 7"));
    exec(QStringLiteral("commit"));
    // the session goes on as before: a failing statement still undoes only itself
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (4, 'Fire')"));
    EXPECT_EQ(errorCodeOf(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (4, 'Igjen')")), 1);
    exec(QStringLiteral("commit"));
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 3);
    // a savepoint set by a statement outlives the next statements
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (5, 'Fem')"));
    exec(QStringLiteral("savepoint foer_seks"));
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (6, 'Seks')"));
    exec(QStringLiteral("rollback to savepoint foer_seks"));
    exec(QStringLiteral("commit"));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM kolvane.lag_forelder")),
              QStringLiteral("1,3,4,5"));
    // with nothing open they do nothing
    exec(QStringLiteral("rollback"));
    exec(QStringLiteral("commit"));
    EXPECT_FALSE(session.InTransaction());
}

TEST_F(LayerTest, FailedCommitEndsTheTransaction)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.lag_utsatt (id integer PRIMARY KEY, forelder_id integer"
        "  REFERENCES kolvane.lag_forelder(id) DEFERRABLE INITIALLY DEFERRED);"
        "GRANT SELECT, INSERT, DELETE ON kolvane.lag_utsatt TO \"KOLVANE\"; DELETE FROM kolvane.lag_utsatt;"));
    exec(QStringLiteral("insert into kolvane.lag_utsatt (id, forelder_id) values (1, 99)"));
    try {
        session.Commit();
        FAIL() << "the deferred check should fail at commit";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 2291) << e.what();
    }
    EXPECT_FALSE(session.InTransaction()) << "the failed commit rolled the transaction back";
    // The session goes on with a new transaction.
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    EXPECT_TRUE(session.InTransaction());
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
    EXPECT_EQ(count(QStringLiteral("lag_utsatt")), 0);
}

TEST_F(LayerTest, KeptStatementsFollowTableChangesAndSchema)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    session.Commit();
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select * from lag_forelder where id = :id"));
    q.DeclareVariable(QStringLiteral("id"), otInteger);
    q.SetVariable(QStringLiteral("id"), 1);
    q.Execute();
    q.Execute();
    EXPECT_EQ(q.FieldCount(), 2);
    KolvaneTest::AdminExec(QStringLiteral("ALTER TABLE kolvane.lag_forelder ADD COLUMN merknad varchar(20)"));
    q.Execute();
    EXPECT_EQ(q.FieldCount(), 3);
    KolvaneTest::AdminExec(QStringLiteral("ALTER TABLE kolvane.lag_forelder DROP COLUMN merknad"));
    // The same text in another current schema names another table.
    exec(QStringLiteral("alter session set current_schema = qiv_felles"));
    EXPECT_THROW(q.Execute(), EOracleError);
}

TEST_F(LayerTest, ABreakWhileTheServerIsFrozenReturnsAtOnceAndTheStatementIsGivenUp)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    ASSERT_TRUE(session.InTransaction());
    const pid_t backend = backendPid();
    const pid_t postmaster = parentOf(backend);
    ASSERT_GT(postmaster, 1);
    std::atomic<bool> ended{false};
    int code = 0;
    QString message;
    std::thread statement([&] {
        try {
            exec(QStringLiteral("select pg_sleep(120) from dual"));
        } catch (const EOracleError& e) {
            code = e.ErrorCode();
            message = e.Message();
        }
        ended = true;
    });
    ASSERT_TRUE(waitForBackend(backend, QStringLiteral("PgSleep")));
    {
        // The whole server stops answering: the statement's process and the one a cancel request
        // goes to.
        TFrozenServer frozen({backend, postmaster});
        ASSERT_TRUE(frozen.Stopped()) << "the test must be able to signal the server's processes";
        std::atomic<bool> breakReturned{false};
        std::thread breaker([&] {
            session.BreakExecution();
            breakReturned = true;
        });
        EXPECT_TRUE(waitUntil([&] { return breakReturned.load(); }, 3000)) << "the break waited for the server";
        // The rest of the server goes on for the other tests; the statement's process stays stopped.
        TFrozenServer::Thaw(postmaster);
        breaker.join();
        // The break goes unanswered: the statement is given up with its connection.
        EXPECT_TRUE(waitUntil([&] { return ended.load(); }, TOracleSession::BreakTimeoutMs + 30000))
            << "the statement still waits for the frozen server";
    }
    statement.join();
    EXPECT_EQ(code, 1013) << message.toStdString();
    EXPECT_FALSE(session.Connected());
    // The transaction went with the connection: Commit says so instead of passing for a commit.
    EXPECT_TRUE(session.TransactionLost());
    try {
        session.Commit();
        ADD_FAILURE() << "the commit of a lost transaction passed";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 25402) << e.what();
    }
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::ccReconnected);
    session.Rollback();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 0);
}

TEST_F(LayerTest, AStatementCanBeGivenUpWhileItsServerProcessIsFrozen)
{
    const pid_t backend = backendPid();
    std::atomic<bool> ended{false};
    int code = 0;
    std::thread statement([&] {
        code = errorCodeOf(QStringLiteral("select pg_sleep(120) from dual"));
        ended = true;
    });
    ASSERT_TRUE(waitForBackend(backend, QStringLiteral("PgSleep")));
    QElapsedTimer t;
    {
        TFrozenServer frozen({backend});
        ASSERT_TRUE(frozen.Stopped());
        session.BreakExecution(); // reaches a process that does not run
        t.start();
        session.AbandonExecution();
        EXPECT_TRUE(waitUntil([&] { return ended.load(); }, 30000)) << "the statement still waits";
    }
    statement.join();
    EXPECT_EQ(code, 1013);
    EXPECT_LT(t.elapsed(), TOracleSession::BreakTimeoutMs) << "given up at once when asked, not after the break timed out";
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.TransactionLost()) << "nothing was written";
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::ccReconnected);
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
    // With nothing running there is nothing to give up: the next statement is not hit.
    session.AbandonExecution();
    exec(QStringLiteral("select 1 from dual"));
    EXPECT_TRUE(session.Connected());
}

TEST_F(LayerTest, ATransactionLostWithItsConnectionIsReportedAtCommitUntilRolledBack)
{
    auto terminate = [this] {
        ASSERT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT pg_terminate_backend(%1, 60000)").arg(backendPid())),
                  QStringLiteral("t"));
    };
    auto commitCode = [this] {
        try {
            session.Commit();
        } catch (const EOracleError& e) {
            return e.ErrorCode();
        }
        return 0;
    };
    // Lost between two statements; the session connects again and goes on writing.
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    terminate();
    EXPECT_EQ(errorCodeOf(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'To')")), 3113);
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::ccReconnected);
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (3, 'Tre')"));
    EXPECT_TRUE(session.InTransaction());
    try {
        session.Commit();
        FAIL() << "the commit passed";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 25402);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ORA-25402: "))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("endringene ble ikke lagret"))) << e.what();
    }
    EXPECT_EQ(commitCode(), 25402) << "told again until a rollback acknowledges it";
    EXPECT_EQ(errorCodeOf(QStringLiteral("commit")), 25402); // the SQL window's commit goes the same way
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 0) << "nothing of a transaction cut in two is committed";
    session.Rollback();
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(commitCode(), 0);
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (4, 'Fire')"));
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);

    // Ended by the server under the commit itself: the server said so, the commit fails, and so
    // does the next one.
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (5, 'Fem')"));
    terminate();
    EXPECT_EQ(commitCode(), 3113);
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::ccReconnected);
    EXPECT_EQ(commitCode(), 25402);
    exec(QStringLiteral("rollback")); // acknowledged as a statement
    EXPECT_EQ(commitCode(), 0);

    // A transaction that only read loses nothing.
    session.Savepoint(QStringLiteral("LESING"));
    exec(QStringLiteral("select navn from kolvane.lag_forelder"));
    terminate();
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::ccReconnected);
    EXPECT_FALSE(session.TransactionLost());
    EXPECT_EQ(commitCode(), 0);
}

// A connection that goes silently while the commit is on its way: the server may well have
// committed (here it has), so the error says the outcome is unknown and that the data must be
// checked, never that nothing was saved. Until a rollback acknowledges it no later commit passes
// for it: one after the reconnect would save nothing of what was edited before.
TEST_F(LayerTest, ACommitWhoseConnectionGoesSilentlyHasAnUnknownOutcome)
{
    // The server answers this commit only after a while, when the client has long stopped
    // listening: what came before the reading side was shut would still be read.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION kolvane.lag_sover() RETURNS trigger LANGUAGE plpgsql"
        "  AS $$ BEGIN PERFORM pg_sleep(2); RETURN NULL; END $$;"
        "DROP TRIGGER IF EXISTS lag_sover ON kolvane.lag_forelder;"
        "CREATE CONSTRAINT TRIGGER lag_sover AFTER INSERT ON kolvane.lag_forelder DEFERRABLE INITIALLY DEFERRED"
        "  FOR EACH ROW WHEN (NEW.navn = 'Sover') EXECUTE FUNCTION kolvane.lag_sover();"));
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (6, 'Sover')"));
    // The answer never reaches us; the commit itself does reach the server.
    ASSERT_EQ(::shutdown(PQsocket(session.Handle()), SHUT_RD), 0);
    try {
        session.Commit();
        FAIL() << "the commit passed";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 3113);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Det er ukjent om de ble lagret: kontroller dataene")))
            << e.what();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("ikke lagret"))) << e.what();
    }
    EXPECT_TRUE(session.InTransaction()) << "the edits of before are not taken for saved";
    EXPECT_TRUE(session.TransactionLost());
    QElapsedTimer waited;
    waited.start();
    while (count(QStringLiteral("lag_forelder")) != 1 && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1) << "the server committed what the client could not hear of";
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::ccReconnected);

    // The next commit, with or without edits after the reconnect, says so again and saves nothing.
    auto commitError = [this] {
        try {
            session.Commit();
        } catch (const EOracleError& e) {
            return e;
        }
        return EOracleError(0, QString());
    };
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited after the reconnect" : "nothing edited since");
        if (edited)
            exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (7, 'Etter')"));
        const EOracleError e = commitError();
        EXPECT_EQ(e.ErrorCode(), 25402) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Det er ukjent om de ble lagret: kontroller dataene"))) << e.what();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("ikke lagret"))) << e.what();
        EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
    }
    session.Rollback();
    EXPECT_FALSE(session.InTransaction());
    session.Commit();
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (8, 'Ny')"));
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 2);
}

// A session lent to work on another thread: the lender's calls are refused at once, whether the
// work is in the middle of a statement or between two, and nothing of them mixes into the work's
// transaction; the work goes on, and a break still reaches it.
TEST_F(LayerTest, ASessionLentToWorkRefusesTheLendersCallsAtOnce)
{
    const pid_t backend = backendPid();
    auto loan = std::make_unique<TOracleSessionLoan>(&session);
    EXPECT_TRUE(TOracleSessionLoan::LentByThisThread(&session));
    int workCode = -1;
    std::thread work([&] {
        try {
            exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Arbeidet')"));
            exec(QStringLiteral("select pg_sleep(600) from dual"));
            workCode = 0;
        } catch (const EOracleError& e) {
            workCode = e.ErrorCode();
        }
    });
    ASSERT_TRUE(waitForBackend(backend, QStringLiteral("PgSleep")));
    const std::function<void()> calls[] = {
        [this] { exec(QStringLiteral("select 1 from dual")); },
        [this] { session.Commit(); },
        [this] { session.Rollback(); },
        [this] { session.Savepoint(QStringLiteral("HER")); },
    };
    auto refusedAtOnce = [&] {
        for (const auto& call : calls) {
            QElapsedTimer t;
            t.start();
            int code = 0;
            try {
                call();
            } catch (const EOracleError& e) {
                code = e.ErrorCode();
            }
            EXPECT_EQ(code, 24909);
            EXPECT_LT(t.elapsed(), 5000) << "the call waited for the work's statement";
        }
    };
    refusedAtOnce();
    // The break reaches the work from here.
    session.BreakExecution();
    work.join();
    EXPECT_EQ(workCode, 1013);
    EXPECT_TRUE(session.InTransaction()) << "the work's transaction goes on without the broken statement";
    // Between the work's statements the same: nothing runs inside its transaction.
    refusedAtOnce();
    std::thread([this] { session.Commit(); }).join();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
    // Once the loan has ended the session is the lender's again.
    loan.reset();
    EXPECT_FALSE(TOracleSessionLoan::LentByThisThread(&session));
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'Etterpå')"));
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 2);
}

TEST_F(LayerTest, EveryConnectionNoticesAVanishedServerWithinAMinute)
{
    const int fd = PQsocket(session.Handle());
    ASSERT_GE(fd, 0);
    auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t len = sizeof value;
        EXPECT_EQ(::getsockopt(fd, level, name, &value, &len), 0);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    const int idle = option(IPPROTO_TCP, TCP_KEEPIDLE);
    const int interval = option(IPPROTO_TCP, TCP_KEEPINTVL);
    const int probes = option(IPPROTO_TCP, TCP_KEEPCNT);
    EXPECT_LE(idle + interval * probes, 60) << "an idle connection to a vanished server is noticed within a minute";
    const int userTimeout = option(IPPROTO_TCP, TCP_USER_TIMEOUT);
    EXPECT_GT(userTimeout, 0);
    EXPECT_LE(userTimeout, 60000) << "unanswered data ends the connection within a minute";
}

TEST_F(LayerTest, BackslashesInTextsAreOrdinaryCharactersWhateverTheServerIsSetTo)
{
    // A database set to the old escaping: the values written into statements must keep their
    // backslashes (paths, search patterns) all the same.
    const QString db = KolvaneTest::DatabaseName();
    KolvaneTest::AdminExec(
        QStringLiteral("ALTER ROLE \"KOLVANE\" IN DATABASE \"%1\" SET standard_conforming_strings = off").arg(db));
    struct Reset {
        QString db;
        ~Reset()
        {
            KolvaneTest::AdminExec(
                QStringLiteral("ALTER ROLE \"KOLVANE\" IN DATABASE \"%1\" RESET standard_conforming_strings").arg(db));
        }
    } reset{db};
    session.LogOff();
    session.LogOn();
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select 'C:\\foto\\nord\\' from dual"));
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), QStringLiteral("C:\\foto\\nord\\"));
}

TEST_F(LayerTest, OnlyStatementsThatRepeatAreKeptPreparedAndNeverTooMany)
{
    auto run = [this](const QString& sql, int id) {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(sql);
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.SetVariable(QStringLiteral("id"), id);
        q.Execute();
    };
    // A day of searches, each with its values written into its text, each run once.
    for (int i = 0; i < 300; ++i)
        run(QStringLiteral("select navn from kolvane.lag_forelder where navn = 'Søk %1' and id > :id").arg(i), i);
    EXPECT_EQ(preparedOnServer(), 0);
    // A statement that repeats is kept.
    const QString repeated = QStringLiteral("select navn from kolvane.lag_forelder where id = :id");
    run(repeated, 1);
    run(repeated, 2);
    EXPECT_EQ(preparedOnServer(), 1);
    // Many that repeat: the least recently used go, on the server too.
    const int n = TOracleSession::PreparedStatementLimit + 40;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k)
            run(QStringLiteral("select navn from kolvane.lag_forelder where id = :id + %1").arg(i), k);
    EXPECT_EQ(preparedOnServer(), TOracleSession::PreparedStatementLimit);
    EXPECT_EQ(preparedOnServer(QStringLiteral("%= $1 + %1").arg(n - 1)), 1) << "the latest is kept";
    EXPECT_EQ(preparedOnServer(QStringLiteral("%= $1 + 0")), 0) << "the oldest went";
    // Inside a transaction the server lets them go once it has ended.
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));
    for (int i = n; i < n + 20; ++i)
        for (int k = 0; k < 2; ++k)
            run(QStringLiteral("select navn from kolvane.lag_forelder where id = :id + %1").arg(i), k);
    session.Commit();
    EXPECT_EQ(preparedOnServer(), TOracleSession::PreparedStatementLimit);
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 1);
    // Prepared statements the user lets go himself (the SQL window) are made again when needed.
    const QString latest = QStringLiteral("select navn from kolvane.lag_forelder where id = :id + %1").arg(n + 19);
    exec(QStringLiteral("deallocate all"));
    EXPECT_NO_THROW(run(latest, 1));
    EXPECT_EQ(preparedOnServer(), 0);
    for (int k = 0; k < 3; ++k)
        run(latest, k);
    EXPECT_EQ(preparedOnServer(), 1);
}

// A dataset opened again and again (a detail following its master) runs its statement as a query
// does: kept prepared once it repeats, and read afresh when its table changed under it.
TEST_F(LayerTest, ADatasetOpenedAgainIsKeptPreparedAndFollowsItsTable)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "DROP TABLE IF EXISTS kolvane.lag_endres; CREATE TABLE kolvane.lag_endres (id integer PRIMARY KEY, navn text);"
        "INSERT INTO kolvane.lag_endres VALUES (1, 'En'), (2, 'To'); GRANT SELECT ON kolvane.lag_endres TO \"KOLVANE\";"));
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.ReadOnly = true;
    ds.SetSQL(QStringLiteral("select * from kolvane.lag_endres where id = :id"));
    ds.DeclareVariable(QStringLiteral("ID"), otInteger);
    const auto open = [&ds](int AId) {
        ds.Close();
        ds.SetVariable(QStringLiteral("ID"), AId);
        ds.Open();
        return ds.FieldByName(QStringLiteral("NAVN"))->AsString();
    };
    EXPECT_EQ(open(1), QStringLiteral("En"));
    EXPECT_EQ(open(2), QStringLiteral("To"));
    EXPECT_EQ(open(1), QStringLiteral("En"));
    EXPECT_EQ(preparedOnServer(QStringLiteral("%lag_endres%")), 1);
    KolvaneTest::AdminExec(QStringLiteral("ALTER TABLE kolvane.lag_endres ADD COLUMN merknad text DEFAULT 'ny'"));
    EXPECT_EQ(open(2), QStringLiteral("To"));
    ASSERT_NE(ds.FindField(QStringLiteral("MERKNAD")), nullptr);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MERKNAD"))->AsString(), QStringLiteral("ny"));
    EXPECT_EQ(open(1), QStringLiteral("En"));
    KolvaneTest::AdminExec(QStringLiteral("DROP TABLE kolvane.lag_endres"));
}

TEST_F(LayerTest, APasswordChangeSendsTheServerOnlyAHash)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'KOLVANE_LAG_PASSORD') THEN "
        "CREATE ROLE \"KOLVANE_LAG_PASSORD\" LOGIN; END IF; END $$;"
        "ALTER ROLE \"KOLVANE_LAG_PASSORD\" PASSWORD 'gammelt';"));
    auto logon = [](const QString& password) {
        auto s = std::make_unique<TOracleSession>();
        s->SetLogonUsername(QStringLiteral("kolvane_lag_passord"));
        s->SetLogonPassword(password);
        s->SetLogonDatabase(KolvaneTest::Database());
        s->LogOn();
        return s;
    };
    auto s = logon(QStringLiteral("gammelt"));
    // The routine of the server takes a hash and nothing else.
    {
        TOracleQuery q;
        q.SetSession(s.get());
        q.SetSQL(QStringLiteral("select qiv_support.change_password('nytt') from dual"));
        EXPECT_THROW(q.Execute(), EOracleError);
    }
    const QString password = QStringLiteral("nytt 'passord' æøå");
    s->ChangePassword(password);
    EXPECT_EQ(s->LogonPassword(), password);
    EXPECT_TRUE(KolvaneTest::AdminSelect(QStringLiteral(
                    "SELECT rolpassword FROM pg_authid WHERE rolname = 'KOLVANE_LAG_PASSORD'")).startsWith(QStringLiteral("SCRAM-SHA-256$")));
    EXPECT_NO_THROW(logon(password));
    try {
        logon(QStringLiteral("gammelt"));
        ADD_FAILURE() << "the old password still works";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 1017);
    }
}

TEST_F(LayerTest, PipeMessagesArriveWithTheirItems)
{
    const QString pipe = QStringLiteral("KOLVANE_LAGTEST_%1").arg(::getpid());
    QVariantList items;
    EXPECT_FALSE(session.ReceivePipeMessage(pipe, 0, items)) << "nothing sent yet";
    KolvaneTest::AdminExec(QStringLiteral("CALL qiv_background.send('%1', 1, '42.5');"
                                          "CALL qiv_background.send('%1', 0, 'Skriver rad 3');")
                               .arg(pipe));
    ASSERT_TRUE(session.ReceivePipeMessage(pipe, 5, items));
    EXPECT_EQ(items, (QVariantList{1.0, 42.5}));
    ASSERT_TRUE(session.ReceivePipeMessage(pipe, 5, items));
    EXPECT_EQ(items, (QVariantList{0.0, QStringLiteral("Skriver rad 3")}));
    // The pipe goes with what it still holds when its operation is done.
    KolvaneTest::AdminExec(QStringLiteral("CALL qiv_background.send('%1', 2, 'ikke lest');").arg(pipe));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT qiv_background.remove_pipe('%1')").arg(pipe)),
              QStringLiteral("0"));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM dbms_pipe.db_pipes WHERE name = '%1'").arg(pipe)),
              QStringLiteral("0"));
    EXPECT_FALSE(session.ReceivePipeMessage(pipe, 0, items));
}

// The planner's estimates over the rights-checking views are far above what their statements
// cost; compiling them to machine code would take many times longer than running them.
TEST_F(LayerTest, StatementsAreNotCompiledToMachineCode)
{
    TOracleSession::TExecResult r = session.ExecuteNative(QByteArrayLiteral("SHOW jit"), {}, false);
    EXPECT_STREQ(PQgetvalue(r.result.get(), 0, 0), "off");
}

TEST_F(LayerTest, ClientEncodingIsTheConnections)
{
    EXPECT_EQ(session.ClientEncoding(), QStringLiteral("UTF8"));
    session.LogOff();
    EXPECT_EQ(session.ClientEncoding(), QString());
}

} // namespace

namespace {

// A number reads as Oracle writes it, whatever scale its column has.
TEST_F(LayerTest, ScaledNumbersReadWithoutTrailingZeros)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.lag_tall (a numeric(6,2), b numeric(6,2), c numeric(6,3), d numeric(6,2),"
        "  e numeric(8,0), f numeric(30,4), g numeric(6,2));"
        "DELETE FROM kolvane.lag_tall;"
        "INSERT INTO kolvane.lag_tall VALUES (12.5, 12, -0.5, 0, 1200, 12345678901234567890.12, NULL);"
        "GRANT SELECT ON kolvane.lag_tall TO \"KOLVANE\";"));
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select a, b, c, d, e, f, g from kolvane.lag_tall"));
    q.Execute();
    const QStringList expected{QStringLiteral("12.5"), QStringLiteral("12"), QStringLiteral("-0.5"), QStringLiteral("0"),
                               QStringLiteral("1200"), QStringLiteral("12345678901234567890.12"), QString()};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(q.FieldAsString(i), expected[i]) << i;
}

TEST_F(LayerTest, DatesAndWholeNumbersReadTheSameEveryTime)
{
    // Many distinct dates and times, read twice in another order: each is the local date and
    // time the server wrote, however often it came before; whole numbers at their limits too.
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral(
        "select d, extract(epoch from d)::bigint as s from ("
        "  select timestamp '1850-01-01 00:00:00' + (g::bigint * 7919 % 40000) * interval '1 day'"
        "    + (g % 5) * interval '1 hour 1 minute 1 second' as d"
        "  from generate_series(1, 40000) g union all"
        "  select timestamp '1850-01-01 00:00:00' + (g::bigint * 104729 % 40000) * interval '1 day'"
        "    + (g % 5) * interval '1 hour 1 minute 1 second'"
        "  from generate_series(1, 40000) g) t"));
    q.Execute();
    int rows = 0, wrong = 0;
    for (; !q.Eof(); q.Next(), ++rows) {
        const qint64 secs = q.FieldAsInteger(1);
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
        const QDateTime expected(utc.date(), utc.time());
        if (q.FieldAsDate(0) != expected || q.FieldAsDate(0).timeSpec() != Qt::LocalTime)
            ++wrong;
    }
    EXPECT_EQ(rows, 80000);
    EXPECT_EQ(wrong, 0);

    q.SetSQL(QStringLiteral("select 9223372036854775807::bigint, cast('-9223372036854775808' as bigint), 0::bigint, -7::integer,"
                            " 123456789012345678::bigint, 1234567890123456789::bigint from dual"));
    q.Execute();
    const QList<qlonglong> expected{Q_INT64_C(9223372036854775807), std::numeric_limits<qlonglong>::min(), 0, -7,
                                    Q_INT64_C(123456789012345678), Q_INT64_C(1234567890123456789)};
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(q.Field(i).typeId(), QMetaType::LongLong) << i;
        EXPECT_EQ(q.Field(i).toLongLong(), expected[i]) << i;
    }
}

} // namespace

// The statement log: off unless given; records the Oracle text and the values bound, of queries,
// blocks and datasets, each with its session; sessions made while a log is set for new sessions
// start with it.
TEST_F(LayerTest, StatementLogRecordsTextAndBoundValuesOnlyWhenGiven)
{
    EXPECT_EQ(session.StatementLog(), nullptr);
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'En')"));

    auto log = std::make_shared<TOracleStatementLog>();
    session.SetStatementLog(log);
    const QString select = QStringLiteral("select navn from kolvane.lag_forelder where id = :id and navn <> :navn");
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(select);
        q.DeclareVariable(QStringLiteral("navn"), otString);
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.DeclareVariable(QStringLiteral("ubrukt"), otString);
        q.SetVariable(QStringLiteral("id"), 1);
        q.SetVariable(QStringLiteral("navn"), QStringLiteral("Ø'st"));
        q.Execute();
        EXPECT_EQ(q.FieldAsString(0), QStringLiteral("En"));
    }
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("begin :n := lagpakke.antall(); end;"));
        q.DeclareVariable(QStringLiteral("n"), otInteger);
        q.Execute();
        EXPECT_EQ(q.GetVariable(QStringLiteral("n")).toInt(), 1);
    }
    {
        TOracleDataSet ds;
        ds.SetSession(&session);
        ds.QueryAllRecords = false;
        ds.SetSQL(QStringLiteral("select distinct id from kolvane.lag_forelder where id >= :fra"));
        ds.DeclareVariable(QStringLiteral("fra"), otInteger);
        ds.SetVariable(QStringLiteral("fra"), 0);
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), 1);
    }
    // A failing statement is recorded too: it was run.
    EXPECT_NE(errorCodeOf(QStringLiteral("select * from kolvane.finnes_ikke")), 0);

    const QVector<TOracleLoggedStatement> statements = log->Statements();
    ASSERT_EQ(statements.size(), 4);
    for (const TOracleLoggedStatement& s : statements)
        EXPECT_EQ(s.session, session.Serial());
    EXPECT_EQ(statements[0].sql, select);
    EXPECT_EQ(statements[0].names, (QStringList{QStringLiteral("ID"), QStringLiteral("NAVN")}));
    EXPECT_EQ(statements[0].types, (QVector<TOracleType>{otInteger, otString}));
    EXPECT_EQ(statements[0].values, (QVariantList{1, QStringLiteral("Ø'st")}));
    EXPECT_EQ(statements[1].names, QStringList{QStringLiteral("N")});
    EXPECT_EQ(statements[2].sql, QStringLiteral("select distinct id from kolvane.lag_forelder where id >= :fra"));
    EXPECT_EQ(statements[2].values, QVariantList{0});
    EXPECT_EQ(statements[3].sql, QStringLiteral("select * from kolvane.finnes_ikke"));

    // Off again: nothing more is recorded.
    session.SetStatementLog(nullptr);
    exec(QStringLiteral("select 1 from dual"));
    EXPECT_EQ(log->Count(), 4);

    // Sessions made while a log is set for new ones share it, each under its own number; those
    // made before and after do not.
    auto shared = std::make_shared<TOracleStatementLog>();
    TOracleSession before;
    TOracleSession::SetStatementLogOfNewSessions(shared);
    TOracleSession first, second;
    TOracleSession::SetStatementLogOfNewSessions(nullptr);
    TOracleSession after;
    EXPECT_EQ(before.StatementLog(), nullptr);
    EXPECT_EQ(after.StatementLog(), nullptr);
    EXPECT_EQ(first.StatementLog(), shared.get());
    EXPECT_NE(first.Serial(), second.Serial());
    const auto logon = KolvaneTest::MainUser();
    for (TOracleSession* s : {&first, &second}) {
        s->SetLogonUsername(logon.user);
        s->SetLogonPassword(logon.password);
        s->SetLogonDatabase(logon.database);
        s->LogOn();
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(QStringLiteral("select count(*) from kolvane.lag_forelder"));
        q.Execute();
    }
    const QVector<TOracleLoggedStatement> both = shared->Statements();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].session, first.Serial());
    EXPECT_EQ(both[1].session, second.Serial());
    shared->Clear();
    EXPECT_EQ(shared->Count(), 0);
}

namespace {

// A bind variable that stands only where the server cannot tell its type from its use (":x is
// not null", a part of a concatenation, a column of its own) reaches the server with the type it
// was declared with, null or not, in one round trip; one that stands beside a column once keeps
// the column's type there, as Oracle converts it.
TEST_F(LayerTest, ABindVariableReachesTheServerWithItsDeclaredTypeWhereItsUseGivesNone)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Ola')"));
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'Kari')"));
    session.Commit();
    const QString groups = QStringLiteral(
        "select count(*) from kolvane.lag_forelder t where t.id > :n or (:groups is not null and "
        "instr(',' || :groups || ',', ',' || t.id || ',') = 0)");
    struct TCase {
        const char* name;
        QString sql;
        QList<std::tuple<QString, TOracleType, QVariant>> binds;
        QString expected;
    };
    const QList<TCase> cases{
        {"groups null", groups, {{"n", otInteger, 5}, {"groups", otString, QVariant()}}, "0"},
        {"groups given", groups, {{"n", otInteger, 5}, {"groups", otString, QStringLiteral("1,3")}}, "1"},
        {"a column of its own", QStringLiteral("select :x from dual"), {{"x", otInteger, QVariant()}}, ""},
        {"a date that is null", QStringLiteral("select count(*) from dual where :d is null"), {{"d", otDate, QVariant()}}, "1"},
        {"text beside a number column", QStringLiteral("select count(*) from kolvane.lag_forelder where id = :id or :n is null"),
         {{"id", otString, QStringLiteral("2")}, {"n", otInteger, QVariant()}}, "2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool dataSet : {false, true}) {
            SCOPED_TRACE(dataSet ? "dataset" : "query");
            const quint64 before = session.RoundTrips();
            QString answer;
            try {
                if (dataSet) {
                    TOracleDataSet ds;
                    ds.SetSession(&session);
                    ds.ReadOnly = true;
                    ds.SetSQL(c.sql);
                    for (const auto& [name, type, value] : c.binds) {
                        ds.DeclareVariable(name, type);
                        ds.SetVariable(name, value);
                    }
                    ds.Open();
                    answer = ds.Fields(0)->AsString();
                } else {
                    TOracleQuery q;
                    q.SetSession(&session);
                    q.SetSQL(c.sql);
                    for (const auto& [name, type, value] : c.binds) {
                        q.DeclareVariable(name, type);
                        q.SetVariable(name, value);
                    }
                    q.Execute();
                    answer = q.FieldAsString(0);
                }
            } catch (const EOracleError& e) {
                ADD_FAILURE() << e.what();
            }
            EXPECT_EQ(answer, c.expected);
            EXPECT_EQ(session.RoundTrips() - before, 1u) << "the server failed the statement first";
        }
    }
}

// An idle session holds nothing: after a routine call that writes nothing and reads of every kind
// (a query, results read through cursors to their end) its transaction is ended, and the server
// shows it idle, holding no lock on any table. A write keeps its transaction, reads after it too,
// until the commit; a result still read through its cursor keeps its transaction as well.
TEST_F(LayerTest, AnIdleSessionHoldsNothingButWhatItWroteOrStillReads)
{
    for (int i = 1; i <= 120; ++i)
        exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (%1, 'Navn %1')").arg(i));
    session.Commit();
    const int pid = PQbackendPID(session.Handle());
    const auto state = [pid] {
        return KolvaneTest::AdminSelect(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1").arg(pid));
    };
    const auto tableLocks = [pid] {
        return KolvaneTest::AdminSelect(
                   QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = %1 AND locktype = 'relation'").arg(pid))
            .toInt();
    };
    // Until the session is idle (events run meanwhile, as the program's loop runs them).
    const auto idle = [&] {
        return waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return state() == QLatin1String("idle");
            },
            10000);
    };
    int told = 0;
    QObject::connect(&session, &TOracleSession::TransactionChanged, [&](bool) { ++told; });
    const auto onDemand = [&](TOracleDataSet& ds, int batch) {
        ds.SetSession(&session);
        ds.QueryAllRecords = false;
        ds.FetchBatch = batch;
        ds.ReadOnly = true;
        ds.SetSQL(QStringLiteral("select id, navn from kolvane.lag_forelder order by id"));
        ds.Open();
    };

    TOracleQuery block;
    block.SetSession(&session);
    block.SetSQL(QStringLiteral("begin :n := lagpakke.antall(); end;"));
    block.DeclareVariable(QStringLiteral("n"), otInteger);
    block.Execute();
    exec(QStringLiteral("select * from kolvane.lag_forelder, kolvane.lag_barn"));
    {
        TOracleDataSet whole, inBatches;
        onDemand(whole, 500);
        onDemand(inBatches, 50);
        exec(QStringLiteral("select count(*) from kolvane.lag_barn"));
        inBatches.Last();
        EXPECT_TRUE(inBatches.AllFetched());
    }
    ASSERT_TRUE(idle()) << state().toStdString();
    EXPECT_EQ(tableLocks(), 0);
    EXPECT_FALSE(session.InTransaction());
    // A read after that runs outside any transaction.
    exec(QStringLiteral("select * from kolvane.lag_forelder"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(tableLocks(), 0);

    // A write keeps its transaction, with the reads after it, until the commit.
    exec(QStringLiteral("update kolvane.lag_forelder set navn = 'Endret' where id = 1"));
    exec(QStringLiteral("select * from kolvane.lag_barn"));
    QCoreApplication::processEvents();
    EXPECT_EQ(state(), QStringLiteral("idle in transaction"));
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(told, 1);
    session.Commit();
    EXPECT_TRUE(idle());
    EXPECT_EQ(told, 2);

    // A result still read through its cursor keeps it, and its transaction; read to its end, it
    // lets both go.
    TOracleDataSet open;
    onDemand(open, 50);
    exec(QStringLiteral("select * from kolvane.lag_barn"));
    QCoreApplication::processEvents();
    EXPECT_EQ(state(), QStringLiteral("idle in transaction"));
    open.Last();
    EXPECT_EQ(open.RecordCount(), 120);
    EXPECT_TRUE(idle());
    EXPECT_EQ(tableLocks(), 0);
    EXPECT_EQ(told, 2) << "a transaction that wrote nothing is told of by nobody";
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.lag_forelder"));
}

} // namespace
