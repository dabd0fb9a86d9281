// The work of the SQL window against the real server: what counts as a query, who may change
// data, and running, saving and discarding statements.
#include "SQLTestSupport.h"

#include "platform/oracle/OracleDataSet.h"
#include "shell/QIV_SQLRunner.h"

namespace {

TEST(SQLWindow, WhatCountsAsAQuery)
{
    struct Case {
        const char* text;
        bool query;
    };
    const Case cases[] = {
        {"select * from dual", true},
        {"SELECT 1 FROM dual", true},
        {"  \n\t select 1 from dual", true},   // leading blanks and line breaks
        {"Select\n1 from dual", true},
        {"with x as (select 1 from dual) select * from x", false},
        {"(select 1 from dual)", false},
        {"update t set a = 1", false},
        {"selec", false},
        {"", false},
        {"selectx from y", true}, // the first six characters decide
    };
    for (const Case& c : cases)
        EXPECT_EQ(QivIsSQLQuery(QString::fromUtf8(c.text)), c.query) << c.text;
}

TEST_F(SQLWindowTest, RightsToChangeData)
{
    // Neither the role nor a row in the view.
    EXPECT_FALSE(QivSQLWindowMayChangeData(LogOn(KolvaneTest::MainUser()).get()));
    // A row in the view.
    EXPECT_TRUE(QivSQLWindowMayChangeData(LogOn(KolvaneTest::User(QStringLiteral("kolvane_admin"))).get()));
    // The role DEVELOPER, without a row.
    KolvaneTest::AdminExec(QStringLiteral(
        "DO $$ BEGIN "
        "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'DEVELOPER') THEN "
        "  BEGIN CREATE ROLE \"DEVELOPER\" NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END; END IF;"
        "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'KOLVANE_UTVIKLER') THEN "
        "  BEGIN CREATE ROLE \"KOLVANE_UTVIKLER\" LOGIN PASSWORD 'kolvane'; EXCEPTION WHEN duplicate_object THEN NULL; END;"
        " END IF; END $$; GRANT \"DEVELOPER\" TO \"KOLVANE_UTVIKLER\";"));
    EXPECT_TRUE(QivSQLWindowMayChangeData(LogOn(KolvaneTest::User(QStringLiteral("kolvane_utvikler"))).get()));
    // The user name is bound: a name with a quote in it is looked up as it is.
    KolvaneTest::AdminExec(QStringLiteral(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'O''HARA') THEN "
        "  BEGIN CREATE ROLE \"O'HARA\" LOGIN PASSWORD 'kolvane'; EXCEPTION WHEN duplicate_object THEN NULL; END;"
        " END IF; END $$;"
        "INSERT INTO qiv_metadata.sql_vindu_tilgang (usr, kan_oppdatere) VALUES ('O''HARA', 1) ON CONFLICT DO NOTHING;"));
    EXPECT_TRUE(QivSQLWindowMayChangeData(LogOn(KolvaneTest::User(QStringLiteral("o'hara"))).get()));
    // A row that does not allow it.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.sql_vindu_tilgang SET kan_oppdatere = 0 WHERE usr = 'O''HARA'"));
    EXPECT_FALSE(QivSQLWindowMayChangeData(LogOn(KolvaneTest::User(QStringLiteral("o'hara"))).get()));
}

// A view or table named session_roles that the user makes himself, in his own schema (which
// comes first in his search path) or among his session's temporary objects, gives him no role:
// the checks name the view with its owner's schema.
TEST_F(SQLWindowTest, AnObjectOfTheUsersOwnGivesNoRole)
{
    const struct {
        const char* name;
        const char* make;
        const char* drop;
    } cases[] = {
        {"view", "CREATE VIEW kolvane.session_roles AS SELECT 'DEVELOPER'::varchar AS role", "DROP VIEW kolvane.session_roles"},
        {"table", "CREATE TABLE kolvane.session_roles AS SELECT 'DEVELOPER'::varchar AS role", "DROP TABLE kolvane.session_roles"},
        {"temporary view", "CREATE TEMP VIEW session_roles AS SELECT 'DEVELOPER'::varchar AS role", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = LogOn(KolvaneTest::MainUser());
        session->ExecuteNative(QByteArray(c.make), {}, true);
        if (c.drop)
            session->Commit();
        EXPECT_FALSE(QivSQLWindowMayChangeData(session.get()));
        TQIVDOADBServices services(session.get(), false);
        EXPECT_FALSE(services.HasRole(QStringLiteral("DEVELOPER")));
        EXPECT_FALSE(services.GetRoles().split(QStringLiteral(", ")).contains(QStringLiteral("DEVELOPER")));
        EXPECT_TRUE(services.HasRole(QStringLiteral("QIV_BRUKER")));
        session->Rollback();
        if (c.drop)
            KolvaneTest::AdminExec(QString::fromUtf8(c.drop));
    }
}

TEST_F(SQLWindowTest, RunnerSelectsUpdatesCommitsAndRollsBack)
{
    auto session = LogOn(KolvaneTest::User(QStringLiteral("kolvane_admin")));
    TOracleDataSet dataSet;
    dataSet.SetSession(session.get());
    dataSet.QueryAllRecords = false;
    dataSet.ReadOnly = true;
    TQivSQLRunner runner(session.get(), &dataSet);

    // A query fills the dataset, a batch at a time.
    auto result = runner.Run(QStringLiteral("\n  select id, navn from kolvane.sql_vindu_prove order by id"));
    EXPECT_TRUE(result.Query);
    EXPECT_EQ(result.Message, QStringLiteral("Spørring utført"));
    EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    EXPECT_EQ(dataSet.FieldCount(), 2);
    EXPECT_LT(dataSet.RecordCount(), 500);
    EXPECT_FALSE(runner.InTransaction());

    // An update stays pending until it is saved.
    result = runner.Run(QStringLiteral("update kolvane.sql_vindu_prove set navn = 'Endret' where id <= 3"));
    EXPECT_EQ(result.Message, QStringLiteral("3 rader endret"));
    EXPECT_EQ(result.RowsProcessed, 3);
    EXPECT_FALSE(dataSet.Active());
    EXPECT_TRUE(runner.InTransaction());
    EXPECT_EQ(Name(1), QStringLiteral("Gjenstand 1"));
    runner.Commit();
    EXPECT_FALSE(runner.InTransaction());
    EXPECT_EQ(Name(1), QStringLiteral("Endret"));

    // A statement that fails inside a transaction undoes only itself.
    runner.Run(QStringLiteral("update kolvane.sql_vindu_prove set navn = 'Først' where id = 10"));
    result = runner.Run(QStringLiteral("update kolvane.sql_vindu_prove set id = 11 where id = 10"));
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_TRUE(result.Message.isEmpty());
    EXPECT_TRUE(runner.InTransaction());
    result = runner.Run(QStringLiteral("select navn from kolvane.sql_vindu_prove where id = 10"));
    EXPECT_EQ(dataSet.FieldValue(0, 0).toString(), QStringLiteral("Først"));
    // Discarding leaves the database as it was.
    runner.Rollback();
    EXPECT_FALSE(runner.InTransaction());
    EXPECT_EQ(Name(10), QStringLiteral("Gjenstand 10"));

    // A query error leaves the message and nothing else.
    result = runner.Run(QStringLiteral("select * from finnes_ikke"));
    EXPECT_TRUE(result.Message.isEmpty());
    EXPECT_FALSE(result.Error.isEmpty());
}

TEST_F(SQLWindowTest, NoDataChangesWithoutTheRight)
{
    auto session = LogOn(KolvaneTest::MainUser());
    TOracleDataSet dataSet;
    dataSet.SetSession(session.get());
    TQivSQLRunner runner(session.get(), &dataSet);
    for (const char* statement : {"update kolvane.sql_vindu_prove set navn = 'Nei' where id = 1",
                                  "with x as (select 1 from dual) select * from x", "(select 1 from dual)"}) {
        const auto result = runner.Run(QString::fromUtf8(statement));
        EXPECT_TRUE(result.Refused) << statement;
        EXPECT_TRUE(result.Message.isEmpty());
    }
    EXPECT_FALSE(runner.InTransaction());
    EXPECT_EQ(Name(1), QStringLiteral("Gjenstand 1"));
}

// What the window's session holds on the server shows as a transaction, to save or discard as a
// change is: rows a query locks (for a user without the right to change data too; all of its
// result, not only the rows shown) and a table a statement locks, which other users wait on until
// the window lets them go.
TEST_F(SQLWindowTest, ALockTheWindowHoldsShowsAsItsTransaction)
{
    const auto othersWait = [](const char* sql) {
        try {
            KolvaneTest::AdminExec(QString::fromUtf8(sql));
        } catch (const std::exception&) {
            return true;
        }
        return false;
    };
    const char* rowFree = "SELECT id FROM kolvane.sql_vindu_prove WHERE id = 5 FOR UPDATE NOWAIT";
    // far beyond the rows the window has read (a batch of 100)
    const char* lastRowFree = "SELECT id FROM kolvane.sql_vindu_prove WHERE id = 450 FOR UPDATE NOWAIT";
    const char* tableFree = "BEGIN; LOCK TABLE kolvane.sql_vindu_prove IN SHARE MODE NOWAIT; COMMIT";
    struct Case {
        KolvaneTest::Logon user;
        const char* text;
        const char* othersTry;
        bool save;
    };
    const Case cases[] = {
        {KolvaneTest::MainUser(), "select id, navn from kolvane.sql_vindu_prove where id between 4 and 6 for update", rowFree, false},
        {KolvaneTest::MainUser(), "select id, navn from kolvane.sql_vindu_prove where id = 5 for update", rowFree, true},
        {KolvaneTest::MainUser(), "select id, navn from kolvane.sql_vindu_prove order by id for update", lastRowFree, false},
        {KolvaneTest::User(QStringLiteral("kolvane_admin")), "lock table kolvane.sql_vindu_prove in exclusive mode", tableFree, false},
    };
    for (const Case& c : cases) {
        auto session = LogOn(c.user);
        TOracleDataSet dataSet;
        dataSet.SetSession(session.get());
        dataSet.QueryAllRecords = false;
        dataSet.ReadOnly = true;
        TQivSQLRunner runner(session.get(), &dataSet);
        const auto result = runner.Run(QString::fromUtf8(c.text));
        ASSERT_TRUE(result.Error.isEmpty()) << c.text << ": " << result.Error.toStdString();
        EXPECT_TRUE(othersWait(c.othersTry)) << c.text;
        EXPECT_TRUE(runner.InTransaction()) << c.text;
        if (c.save)
            runner.Commit();
        else
            runner.Rollback();
        EXPECT_FALSE(runner.InTransaction()) << c.text;
        EXPECT_FALSE(othersWait(c.othersTry)) << c.text;
        EXPECT_EQ(Name(5), QStringLiteral("Gjenstand 5"));
    }
}

} // namespace
