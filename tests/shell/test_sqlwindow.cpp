// The SQL window against the real server: it logs on in a session of its own, runs, saves and
// discards, refuses data changes to a user without the right, and stops a long statement.
#include "SQLTestSupport.h"

#include "basis/QIV_DOABasis.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/OracleLogon.h"
#include "shell/widgets/QIVF_FSQL.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include "forms/widgets/QIV_ExpressGrid.h"

#include <QTreeView>
#include <QTest>

namespace {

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
