// The SQL window against the real server: what counts as a query, who may change data, running,
// saving and discarding, and the window itself.
#include "ShellTestSupport.h"

#include "basis/QIV_DOABasis.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIVF_FMain.h"
#include "shell/OracleLogon.h"
#include "shell/QIVF_FSQL.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include "forms/QIV_ExpressGrid.h"

#include <QTreeView>
#include <QTest>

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

// A table the tests change; the test database is this process's own.
void CreateTable()
{
    KolvaneTest::AdminExec(QStringLiteral(
        "DROP TABLE IF EXISTS kolvane.sql_vindu_prove;"
        "CREATE TABLE kolvane.sql_vindu_prove (id integer PRIMARY KEY, navn varchar(40),"
        " rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
        "INSERT INTO kolvane.sql_vindu_prove (id, navn) SELECT g, 'Gjenstand ' || g FROM generate_series(1, 500) g;"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.sql_vindu_prove TO \"KOLVANE\", \"KOLVANE_ADMIN\";"));
}

QString Name(int AId)
{
    return KolvaneTest::AdminSelect(QStringLiteral("SELECT navn FROM kolvane.sql_vindu_prove WHERE id = %1").arg(AId));
}

std::unique_ptr<TOracleSession> LogOn(const KolvaneTest::Logon& ALogon)
{
    auto session = std::make_unique<TOracleSession>();
    session->SetLogonUsername(ALogon.user);
    session->SetLogonPassword(ALogon.password);
    session->SetLogonDatabase(ALogon.database);
    session->LogOn();
    return session;
}

class SQLWindowTest : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        CreateTable();
    }
};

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

class SQLWindowFormTest : public SQLWindowTest {
protected:
    void SetUp() override
    {
        SQLWindowTest::SetUp();
        StartDataModule();
        main = new TFormMain;
        main->show();
        // Keys reach the actions of the active window only.
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    void TearDown() override
    {
        delete main;
        SQLWindowTest::TearDown();
    }
    // The next logon dialog logs on as this user, or is cancelled.
    void AnswerLogon(const std::optional<KolvaneTest::Logon>& ALogon)
    {
        user->AnswerForm<TQivLogonRequest>([ALogon](TQivLogonRequest& r) {
            if (!ALogon)
                return false;
            r.Username = ALogon->user;
            r.Password = ALogon->password;
            r.Database = ALogon->database;
            return true;
        });
    }
    // Types the text and presses F5; waits until the statement has run.
    void Run(TQIVFormSQL* AForm, const QString& AText)
    {
        AForm->MemoSQL->setPlainText(AText);
        AForm->MemoSQL->setFocus();
        QTest::keyClick(AForm->MemoSQL, Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !AForm->Running(); }, 20000)) << AText.toStdString();
    }
    TFormMain* main = nullptr;
};

TEST_F(SQLWindowFormTest, ACancelledLogonClosesTheWindow)
{
    AnswerLogon(std::nullopt);
    EXPECT_EQ(main->OpenSQLWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(main->MDIChildren().isEmpty()); })) << "main->MDIChildren().isEmpty()";
    EXPECT_EQ(user->Unanswered(), 0);
}

TEST_F(SQLWindowFormTest, RunsCommitsAndRollsBackInItsOwnSession)
{
    AnswerLogon(KolvaneTest::User(QStringLiteral("kolvane_admin")));
    TQIVFormSQL* form = main->OpenSQLWindow();
    ASSERT_TRUE(form);
    ASSERT_EQ(main->MDIChildren().size(), 1);
    const KolvaneTest::Logon admin = KolvaneTest::User(QStringLiteral("kolvane_admin"));
    EXPECT_EQ(main->MDIChildren()[0]->windowTitle(), QStringLiteral("SQL - ") + admin.user + QLatin1Char('@') + admin.database);
    EXPECT_EQ(form->PanelText(1), admin.user + QLatin1Char('@') + admin.database);
    EXPECT_TRUE(form->MemoSQL->toPlainText().isEmpty());
    // Its own session, not the program's.
    EXPECT_NE(form->OracleSession, QIVFdmMain->mainSession);
    EXPECT_FALSE(form->ActionCommit->isEnabled());
    EXPECT_FALSE(form->ActionRollback->isEnabled());

    // F5 runs a query into the grid, which fetches rows as it scrolls.
    Run(form, QStringLiteral("select id, navn from kolvane.sql_vindu_prove order by id"));
    EXPECT_EQ(form->PanelText(0), QStringLiteral("Spørring utført"));
    EXPECT_EQ(form->DBGrid->Model()->columnCount(), 2);
    const int shown = form->DBGrid->Model()->rowCount();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 500);
    form->DBGrid->View()->scrollToBottom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(form->DBGrid->Model()->rowCount() > shown); })) << "form->DBGrid->Model()->rowCount() > shown";

    // An update enables saving and discarding; saving writes it, for others to see.
    Run(form, QStringLiteral("update kolvane.sql_vindu_prove set navn = 'Lagret' where id = 5"));
    EXPECT_EQ(form->PanelText(0), QStringLiteral("1 rader endret"));
    EXPECT_TRUE(form->ActionCommit->isEnabled());
    EXPECT_TRUE(form->ActionRollback->isEnabled());
    EXPECT_FALSE(QIVFdmMain->mainSession->InTransaction());
    form->ActionCommit->trigger();
    EXPECT_FALSE(form->ActionCommit->isEnabled());
    EXPECT_EQ(Name(5), QStringLiteral("Lagret"));

    // A failing statement after a pending one: the error in panel 2, the earlier change still
    // pending, and discarding undoes it.
    Run(form, QStringLiteral("update kolvane.sql_vindu_prove set navn = 'Forkastet' where id = 6"));
    Run(form, QStringLiteral("update kolvane.sql_vindu_prove set id = 7 where id = 6"));
    EXPECT_FALSE(form->PanelText(2).isEmpty());
    EXPECT_TRUE(form->PanelText(0).isEmpty());
    EXPECT_TRUE(form->ActionRollback->isEnabled());
    form->ActionRollback->trigger();
    EXPECT_FALSE(form->ActionRollback->isEnabled());
    EXPECT_EQ(Name(6), QStringLiteral("Gjenstand 6"));

    // "Tøm spørring" empties the text.
    form->ActionClear->trigger();
    EXPECT_TRUE(form->MemoSQL->toPlainText().isEmpty());

    // Closing the window with a change pending discards it.
    Run(form, QStringLiteral("update kolvane.sql_vindu_prove set navn = 'Borte' where id = 8"));
    form->CloseWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(main->MDIChildren().isEmpty()); })) << "main->MDIChildren().isEmpty()";
    EXPECT_EQ(Name(8), QStringLiteral("Gjenstand 8"));
}

// The logon dialog offers the program's own user and database, not the latest of the history that
// every run of this system user shares; the window then says where it is.
TEST_F(SQLWindowFormTest, OffersTheProgramsOwnLogonAndShowsWhereItIs)
{
    TOracleLogon(nullptr).AddToHistory(QStringLiteral("ola"), QStringLiteral("annen-server/museum"));
    const KolvaneTest::Logon own = KolvaneTest::MainUser();
    QString offeredUser, offeredDatabase, offeredPassword;
    user->AnswerForm<TQivLogonRequest>([&](TQivLogonRequest& r) {
        offeredUser = r.Username;
        offeredDatabase = r.Database;
        offeredPassword = r.Password;
        r.Password = own.password;
        return true;
    });
    TQIVFormSQL* form = main->OpenSQLWindow();
    ASSERT_TRUE(form);
    EXPECT_EQ(offeredUser, QIVFdmMain->mainSession->LogonUsername());
    EXPECT_EQ(offeredDatabase, QIVFdmMain->mainSession->LogonDatabase());
    EXPECT_TRUE(offeredPassword.isEmpty()) << "the password is typed";
    const QString where = QIVFdmMain->mainSession->LogonUsername() + QLatin1Char('@') + QIVFdmMain->mainSession->LogonDatabase();
    EXPECT_EQ(form->ConnectionText(), where);
    EXPECT_EQ(main->MDIChildren()[0]->windowTitle(), QStringLiteral("SQL - ") + where);
    Run(form, QStringLiteral("select 1 from dual"));
    EXPECT_EQ(form->PanelText(1), where) << "the status bar keeps saying it after a statement";
}

TEST_F(SQLWindowFormTest, RefusesDataChangesToAUserWithoutTheRight)
{
    AnswerLogon(KolvaneTest::MainUser());
    TQIVFormSQL* form = main->OpenSQLWindow();
    ASSERT_TRUE(form);
    Run(form, QStringLiteral("select count(*) from kolvane.sql_vindu_prove"));
    EXPECT_EQ(form->PanelText(0), QStringLiteral("Spørring utført"));
    user->Clear();
    Run(form, QStringLiteral("delete from kolvane.sql_vindu_prove"));
    EXPECT_EQ(user->MessageTexts(), QStringList{QivSQLNoRightsMessage});
    // Nothing ran, and the result stays in the window.
    EXPECT_EQ(form->PanelText(0), QStringLiteral("Spørring utført"));
    EXPECT_FALSE(form->ActionCommit->isEnabled());
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM kolvane.sql_vindu_prove")),
              QStringLiteral("500"));
}

TEST_F(SQLWindowFormTest, ALongStatementCanBeStopped)
{
    AnswerLogon(KolvaneTest::User(QStringLiteral("kolvane_admin")));
    TQIVFormSQL* form = main->OpenSQLWindow();
    ASSERT_TRUE(form);
    Run(form, QStringLiteral("update kolvane.sql_vindu_prove set navn = 'Før' where id = 1"));
    EXPECT_EQ(form->PanelText(0), QStringLiteral("1 rader endret"));

    QElapsedTimer clock;
    clock.start();
    form->MemoSQL->setPlainText(QStringLiteral("select count(*) from kolvane.sql_vindu_prove, pg_sleep(60)"));
    form->ActionRun->trigger();
    EXPECT_TRUE(form->Running());
    EXPECT_TRUE(form->ActionStop->isVisible());
    EXPECT_FALSE(form->ActionRun->isEnabled());
    EXPECT_FALSE(form->ActionCommit->isEnabled());
    // The window answers while the statement runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->OracleSession->Executing(); }, 10000));
    form->ActionStop->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Running(); }, 20000));
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_FALSE(form->ActionStop->isVisible());
    EXPECT_TRUE(form->PanelText(2).contains(QStringLiteral("01013"))) << form->PanelText(2).toStdString();
    // The change made before it is still pending.
    EXPECT_TRUE(form->ActionRollback->isEnabled());
    Run(form, QStringLiteral("select navn from kolvane.sql_vindu_prove where id = 1"));
    EXPECT_EQ(form->DBGrid->Model()->data(form->DBGrid->Model()->index(0, 0)).toString(), QStringLiteral("Før"));
    form->ActionRollback->trigger();
    EXPECT_EQ(Name(1), QStringLiteral("Gjenstand 1"));
}

} // namespace
