// The database layer against the real server: transactions, errors, binds, LOBs, cancel.
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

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

    TOracleSession session;
};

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

TEST_F(LayerTest, FailingStatementUndoesOnlyItself)
{
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Ola')"));
    EXPECT_EQ(errorCodeOf(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (1, 'Igjen')")), 1);
    exec(QStringLiteral("insert into kolvane.lag_forelder (id, navn) values (2, 'Kari')"));
    EXPECT_TRUE(session.InTransaction());
    session.Commit();
    EXPECT_EQ(count(QStringLiteral("lag_forelder")), 2);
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

    // A name that climbs out of the directory is refused by the server.
    exec(QStringLiteral("update kolvane.lob_test set fil = bfilename('LAGTEST', '../../etc/passwd') where id = 1"));
    q.Execute();
    EXPECT_THROW(q.LOBField(2)->AsBytes(), EOracleError);
    session.Rollback();
}

TEST_F(LayerTest, BreakExecutionFromAnotherThread)
{
    QElapsedTimer t;
    t.start();
    // The break comes a while after the statement has begun (a break while nothing runs is
    // forgotten, so waiting a fixed time would race with a slow start).
    auto breakSoon = [this] {
        QElapsedTimer w;
        w.start();
        while (!session.Executing() && w.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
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

TEST_F(LayerTest, GuiThreadKeepsRunningWhileAStatementWaits)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    exec(QStringLiteral("select pg_sleep(1.5) from dual"));
    EXPECT_GE(ticks, 5) << "timers fire while the GUI thread waits for the server";

    // A statement started from inside that wait is refused, not interleaved.
    int nestedCode = 0;
    QTimer::singleShot(50, [&] {
        nestedCode = errorCodeOf(QStringLiteral("select 1 from dual"));
    });
    exec(QStringLiteral("select pg_sleep(2) from dual"));
    EXPECT_EQ(nestedCode, 24909);

    // What a dialog shown during the wait does: break the statement from the GUI thread itself.
    QElapsedTimer t;
    t.start();
    QTimer::singleShot(200, [&] { session.BreakExecution(); });
    EXPECT_EQ(errorCodeOf(QStringLiteral("select pg_sleep(20) from dual")), 1013);
    EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(LayerTest, LostConnectionIsAnErrorNotACrash)
{
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select to_number(sys_context('userenv', 'sessionid')) from dual"));
    q.Execute();
    QString pid = q.FieldAsString(0);
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    QThread::msleep(100);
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

} // namespace
