// Database services over a real session.
#include "basis/widgets/F_QIV_ChangePassword.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_DoaSessionMonitor.h"
#include "platform/oracle/OracleLob.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace {

// The session is allocated for the caller; the tests hand it to a TQIVDOADBServices and do not
// delete it themselves. With connect false it carries the logon values but has not logged on.
TOracleSession* newSession(const KolvaneTest::Logon& logon, bool connect = true)
{
    auto* s = new TOracleSession;
    s->SetLogonUsername(logon.user);
    s->SetLogonPassword(logon.password);
    s->SetLogonDatabase(logon.database);
    if (connect)
        s->LogOn();
    return s;
}

// The tables are made once for the suite, while the rows, the session and the services are made
// anew for each test. Settings such as the schema or the statement time limit therefore do not
// carry over from one test to the next. Tests work on the two rows that SetUp leaves and use the
// admin connection to see what is really committed.
class DBServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // IF NOT EXISTS lets the suite run again on the same database. The rowid column is an
        // ordinary identity column here, selected by the test of cached updates. The sequence
        // starts at -1 and counts down, so it yields nothing but negative values.
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.tjeneste_rad (id integer PRIMARY KEY, navn varchar(40),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.tjeneste_rad TO \"KOLVANE\";"
            "CREATE SEQUENCE IF NOT EXISTS kolvane.minus_seq START -1 MINVALUE -10 INCREMENT -1;"
            "GRANT USAGE, SELECT ON SEQUENCE kolvane.minus_seq TO \"KOLVANE\";"));
    }
    void SetUp() override
    {
        // Row 1 has a name and row 2 has NULL; the tests of defaults and empty names rely on that
        // difference.
        KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.tjeneste_rad; "
                                              "INSERT INTO kolvane.tjeneste_rad (id, navn) VALUES (1, 'Ask'), (2, NULL);"));
        session = newSession(KolvaneTest::MainUser());
        services = std::make_shared<TQIVDOADBServices>(session, true);
    }
    TOracleSession* session = nullptr;
    QivRef<TQIVDOADBServices> services;
};

TEST_F(DBServicesTest, SelectsAnswerDefaultsOnNoRowOrNull)
{
    // Three cases in turn: no row, a row holding NULL, and a real value. The first two both give
    // the default 17.
    EXPECT_EQ(services->SelectInteger(QStringLiteral("select id from kolvane.tjeneste_rad where id = 99"), 17), 17);
    EXPECT_EQ(services->SelectInteger(QStringLiteral("select null from dual"), 17), 17);
    EXPECT_EQ(services->SelectInteger(QStringLiteral("select id from kolvane.tjeneste_rad where id = 1"), 17), 1);
    EXPECT_EQ(services->SelectString(QStringLiteral("select navn from kolvane.tjeneste_rad where id = 2"),
                                     QStringLiteral("ingen")),
              QStringLiteral("ingen"));
    EXPECT_EQ(services->SelectVariant(QStringLiteral("select navn from kolvane.tjeneste_rad where id = 1"), QVariant())
                  .toString(),
              QStringLiteral("Ask"));
    // The text has 11 characters repeated 5000 times, 55000 in all. Comparing it whole shows that
    // a long text column is read to its end and not just its first piece.
    QString clob = QString(QStringLiteral("lang tekst ")).repeated(5000);
    KolvaneTest::AdminExec(
        QStringLiteral("INSERT INTO kolvane.lob_test (id, tekst) VALUES (77, repeat('lang tekst ', 5000))"));
    EXPECT_EQ(services->SelectString(QStringLiteral("select tekst from kolvane.lob_test where id = 77"), QString()), clob);
}

TEST_F(DBServicesTest, SelectRow)
{
    // No row gives an invalid QVariant, one row a list with a value per column in the order of the
    // select, and more than one row an exception.
    EXPECT_FALSE(services->SelectRow(QStringLiteral("select * from kolvane.tjeneste_rad where id = 99")).isValid());
    QVariantList row = services->SelectRow(QStringLiteral("select id, navn from kolvane.tjeneste_rad where id = 1")).toList();
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0].toInt(), 1);
    EXPECT_EQ(row[1].toString(), QStringLiteral("Ask"));
    try {
        // Without a where clause both rows match.
        services->SelectRow(QStringLiteral("select id from kolvane.tjeneste_rad"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Spørring returnerer mer enn en rad"));
    }
}

TEST_F(DBServicesTest, StatementsCountRowsAndHandTheirQueryOn)
{
    // The count is of rows matched, not of values changed: setting navn to itself still counts
    // both rows.
    EXPECT_EQ(services->ExecSQLRowsProcessed(QStringLiteral("update kolvane.tjeneste_rad set navn = navn")), 2);
    EXPECT_EQ(services->ExecSQLRowsProcessed(QStringLiteral("delete from kolvane.tjeneste_rad where id = 99")), 0);
    // Ends the transaction the update opened, so its row locks are not held through the rest of
    // the test.
    services->Rollback();

    // the executed query stands on its first row; a holder frees it with the last reference
    QPointer<TOracleQuery> query = services->ExecuteQuery(QStringLiteral("select id, navn from kolvane.tjeneste_rad order by id"), false);
    {
        // Two holders share the query, and the QPointer outside watches it. Resetting one leaves
        // the query alive; it goes when the block ends and the second holder with it.
        QivRef<IQivOracleQueryHolder> holder = std::make_shared<TQivOracleQueryHolder>(query.data());
        QivRef<IQivOracleQueryHolder> second = holder;
        holder.reset();
        ASSERT_TRUE(query);
        EXPECT_EQ(second->GetQuery()->FieldAsInteger(0), 1);
        // Moves on to row 2, whose name is NULL. The field is found as NAVN although the select
        // writes it in lower case.
        second->GetQuery()->Next();
        EXPECT_TRUE(second->GetQuery()->FieldIsNull(QStringLiteral("NAVN")));
    }
    EXPECT_FALSE(query) << "freed with the last reference";

    // an error reaches the caller as the database gave it
    try {
        // Row 1 already has this id, so the primary key refuses the insert. The error carries
        // number 1, as Oracle numbers a broken unique constraint (ORA-00001).
        services->ExecSQL(QStringLiteral("insert into kolvane.tjeneste_rad (id) values (1)"));
        FAIL();
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 1);
    }
    QStringList names;
    QVector<int> ids;
    // The first column fills the names and the second the ids, and the result is the number of
    // rows. A NULL name becomes an empty string, so the two lists stay in step.
    EXPECT_EQ(services->FillStrings(QStringLiteral("select navn, id from kolvane.tjeneste_rad order by id"), names, true, -5,
                                    &ids),
              2);
    EXPECT_EQ(names, QStringList({QStringLiteral("Ask"), QString()}));
    EXPECT_EQ(ids, QVector<int>({1, 2}));
    names.clear();
    ids.clear();
    // A NULL in the id column is replaced by the given default, here -5.
    services->FillStrings(QStringLiteral("select navn, null from kolvane.tjeneste_rad where id = 1"), names, true, -5, &ids);
    EXPECT_EQ(ids, QVector<int>({-5}));
}

TEST_F(DBServicesTest, RolesAndInjection)
{
    QStringList roles = services->GetRoles().split(QStringLiteral(", "));
    EXPECT_TRUE(roles.contains(QStringLiteral("QIV_BRUKER")));
    // The role is found whatever the case: "qiv_bruker" matches QIV_BRUKER.
    EXPECT_TRUE(services->HasRole(QStringLiteral("qiv_bruker")));
    EXPECT_FALSE(services->HasRole(QStringLiteral("QIV_ADMIN")));
    // The name has to be compared as a value. Pasted into the statement as it stands, its quotes
    // would close the string and the added condition would be true, so the answer would be true as
    // well.
    EXPECT_FALSE(services->HasRole(QStringLiteral("x') or ('1'='1")));

    // A user without roles gives an empty string and not an error.
    auto noRoles = std::make_shared<TQIVDOADBServices>(newSession(KolvaneTest::User(QStringLiteral("kolvane_norole"))), true);
    EXPECT_EQ(noRoles->GetRoles(), QString());
}

TEST_F(DBServicesTest, SequencesSessionAndSchema)
{
    int a = services->GetNextSequenceValue(QStringLiteral("kolvane.test_seq"));
    // Exactly one more, which holds as long as no other session draws from the sequence between
    // the two calls.
    EXPECT_EQ(services->GetNextSequenceValue(QStringLiteral("kolvane.test_seq")), a + 1);
    EXPECT_GT(services->GetSessionID(), 0);
    try {
        // The value drawn is negative and is taken as no value found. The exception names both the
        // sequence and the method it came from.
        services->GetNextSequenceValue(QStringLiteral("kolvane.minus_seq"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Intern feil: ")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Klarte ikke finne verdi for sekvens: kolvane.minus_seq")))
            << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TQIVDOADBServices.GetNextSequenceValue"))) << e.what();
    }
    EXPECT_EQ(services->GetCurrentSchema(), QStringLiteral("KOLVANE"));
    // The schema is given in lower case and read back in upper case.
    services->SetCurrentSchema(QStringLiteral("qiv_felles"));
    EXPECT_EQ(services->GetCurrentSchema(), QStringLiteral("QIV_FELLES"));
}

// A statement on the GUI thread that runs past its session's time limit asks the user, through
// the interaction service, whether to wait on or stop it: waiting asks again after as long, and
// stopping breaks the statement as a break does.
TEST_F(DBServicesTest, ALongStatementOnTheGuiThreadAsksWhetherToWaitOrStop)
{
    // The default is checked before it is replaced by a limit short enough for the test to reach.
    EXPECT_EQ(session->StatementTimeLimit(), TOracleSession::DefaultStatementTimeLimit);
    session->SetStatementTimeLimit(300);
    TScopedFakeInteraction user;
    // Answers are used in the order they are queued: the first question is told to wait, and the
    // one that follows after another limit is told to stop. That makes two messages in all.
    user->AnswerButton(QivLongStatementWaitButton);
    user->AnswerButton(QivLongStatementStopButton);
    QElapsedTimer t;
    t.start();
    try {
        // Left alone, the statement would run for 60 seconds. The bound of 45 seconds below shows
        // that it was broken off and did not simply finish.
        services->ExecSQL(QStringLiteral("select pg_sleep(60) from dual"), false);
        ADD_FAILURE() << "the statement was not stopped";
    } catch (const EOracleError& e) {
        // 1013 is Oracle's number for a statement cancelled by the user (ORA-01013).
        EXPECT_EQ(e.ErrorCode(), 1013) << e.what();
    }
    EXPECT_LT(t.elapsed(), 45000);
    ASSERT_EQ(user->Messages().size(), 2);
    for (const TQivMessageRequest& question : user->Messages()) {
        EXPECT_EQ(question.Caption, QivLongStatementCaption);
        EXPECT_TRUE(question.Text.startsWith(QStringLiteral("Databasen har ikke svart på "))) << question.Text.toStdString();
    }
    // The session goes on; a clone keeps the limit.
    EXPECT_EQ(services->SelectInteger(QStringLiteral("select 1 from dual"), 0), 1);
    EXPECT_EQ(Supports<IQivOracleDOADBServices>(services->Clone())->GetSession()->StatementTimeLimit(), 300);
    // Still two: neither the short select nor the cloning raised a question.
    EXPECT_EQ(user->Messages().size(), 2);
}

// A large-object call that another session's lock holds up (on the table of the objects' pieces)
// asks the same question as a long statement: waiting asks again, and stopping ends the call,
// after which the session reads the object as before.
TEST_F(DBServicesTest, ALargeObjectCallHeldUpByALockAsksWhetherToWaitOrStop)
{
    // The admin connection creates the object, so the test's user needs the grant below before it
    // can read it.
    const QString id = KolvaneTest::AdminSelect(QStringLiteral("SELECT lo_from_bytea(0, 'lagret')"));
    // The guard removes the object also when an assertion leaves the test early.
    const auto unlink = qScopeGuard([&] { KolvaneTest::AdminExec(QStringLiteral("SELECT lo_unlink(%1)").arg(id)); });
    KolvaneTest::AdminExec(QStringLiteral("GRANT SELECT ON LARGE OBJECT %1 TO \"KOLVANE\"").arg(id));
    // A call the question does not reach fails on its own after a while instead of waiting forever.
    session->ExecuteNative(QByteArrayLiteral("SET lock_timeout = '20s'"), {}, false);
    // Reading the setting back proves the fallback is in force before the lock is taken; without
    // it an unasked question would leave the test hanging.
    ASSERT_EQ(QByteArray(PQgetvalue(session->ExecuteNative(QByteArrayLiteral("SHOW lock_timeout"), {}, false)
                                        .result.get(), 0, 0)),
              QByteArrayLiteral("20s"));
    // Far shorter than the lock timeout of 20 seconds, so the question comes before the database
    // gives up by itself.
    session->SetStatementTimeLimit(300);
    TScopedFakeInteraction user;
    user->AnswerButton(QivLongStatementWaitButton);
    user->AnswerButton(QivLongStatementStopButton);
    TLOBLocator lob(session, otBLOB);
    lob.SetLocatorId(id.toUInt());
    {
        // PostgreSQL keeps the pieces of large objects in pg_largeobject, so a lock on that table
        // holds up the read. It is released at the end of the block, which the second read needs.
        KolvaneTest::TableLock held(QStringLiteral("pg_largeobject"));
        try {
            lob.Read(100);
            ADD_FAILURE() << "the call was not stopped";
        } catch (const EOracleError& e) {
            EXPECT_EQ(e.ErrorCode(), 1013) << e.what();
        }
    }
    ASSERT_EQ(user->Messages().size(), 2);
    for (const TQivMessageRequest& question : user->Messages())
        EXPECT_EQ(question.Caption, QivLongStatementCaption);
    // Starting again from position 0 reads the whole value, whatever position the stopped call
    // left behind.
    lob.Seek(0);
    EXPECT_EQ(lob.AsBytes(), QByteArrayLiteral("lagret"));
    // Neither the stopped call nor the read after it leaves a transaction open.
    EXPECT_FALSE(session->InTransaction());
    EXPECT_EQ(user->Messages().size(), 2);
}

// While the question stands its window runs events, and the statement under it still holds the
// session: a timer of the program waits until after the answer, and a queued call that reaches the
// session ends silently; neither gets ORA-24909.
TEST_F(DBServicesTest, NothingOfTheProgramMeetsTheBusySessionWhileTheLongStatementQuestionStands)
{
    session->SetStatementTimeLimit(300);
    TScopedFakeInteraction user;
    bool questionStands = false;
    int timerValue = 0;
    bool timerRanInQuestion = false;
    // Due after 50 ms, long before the question's 400 ms of events are over. If the timer still
    // has not run while the question stood, it was held back and not merely late.
    QTimer::singleShot(50, [&] {
        timerRanInQuestion = questionStands;
        timerValue = services->SelectInteger(QStringLiteral("select 7 from dual"), 0);
    });
    bool queuedRan = false, queuedAborted = false;
    // This answer plays the question's window: it runs events for a while and then chooses to
    // wait.
    user->Answer([&](const TQivMessageRequest& ARequest) {
        // What the question's window does while it stands: it runs events.
        questionStands = true;
        // The call is posted to the event queue, so the loop below runs it while the statement
        // still holds the session. Unlike the timer it is not held back; its select ends in
        // EAbort, which is caught here just to record it.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                queuedRan = true;
                try {
                    services->SelectInteger(QStringLiteral("select 8 from dual"), 0);
                } catch (const EAbort&) {
                    queuedAborted = true;
                }
            },
            Qt::QueuedConnection);
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Cleared before the answer is returned, so a timer that runs afterwards counts as outside
        // the question.
        questionStands = false;
        return TQivMessageAnswer{int(ARequest.Buttons.indexOf(QivLongStatementWaitButton)), false};
    });
    // The statement may pass its limit again after the first answer. Those further questions are
    // accepted without running events, and how many there are depends on timing, hence the check
    // for at least one.
    user->AcceptEverything();
    services->ExecSQL(QStringLiteral("select pg_sleep(1) from dual"), false);
    ASSERT_GE(user->Messages().size(), 1);
    EXPECT_TRUE(queuedRan);
    EXPECT_TRUE(queuedAborted);
    // The delayed timer still has to run; qWaitFor runs events until it has, for at most 10
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return timerValue != 0; }, 10000));
    EXPECT_EQ(timerValue, 7);
    EXPECT_FALSE(timerRanInQuestion);
}

TEST_F(DBServicesTest, CloneHasSameLogonAndSchemaButOwnTransaction)
{
    services->SetCurrentSchema(QStringLiteral("QIV_FELLES"));
    // Left uncommitted on purpose: a clone sharing the source's transaction would see row 3 at
    // once, while one with its own sees it after the commit below.
    services->ExecSQL(QStringLiteral("insert into kolvane.tjeneste_rad (id, navn) values (3, 'Bjørk')"));
    QivRef<IQivDBServices> clone = services->Clone();
    auto oracle = Supports<IQivOracleDOADBServices>(clone);
    // Everything after this goes through the Oracle interface, so the test stops here if the clone
    // does not offer it.
    ASSERT_TRUE(oracle);
    EXPECT_TRUE(oracle->GetSession()->Connected());
    EXPECT_NE(oracle->GetSession(), session);
    EXPECT_EQ(clone->GetLogonUsername(), services->GetLogonUsername());
    EXPECT_EQ(oracle->GetCurrentSchema(), QStringLiteral("QIV_FELLES"));
    EXPECT_EQ(clone->SelectInteger(QStringLiteral("select count(*) from kolvane.tjeneste_rad where id = 3"), -1), 0)
        << "the clone does not see the source's uncommitted row";
    services->Commit();
    EXPECT_EQ(clone->SelectInteger(QStringLiteral("select count(*) from kolvane.tjeneste_rad where id = 3"), -1), 1);
    // The source and the clone both count. Other sessions may be alive as well, so the check is a
    // lower bound.
    EXPECT_GE(QivDoaSessionMonitor()->HolderCount(), 2);
}

TEST_F(DBServicesTest, CloneOfDisconnectedSessionStaysDisconnected)
{
    // The source has its logon values but is not connected. The clone takes over the values, as
    // its database name shows, without logging on.
    auto disconnected = std::make_shared<TQIVDOADBServices>(newSession(KolvaneTest::MainUser(), false), true);
    QivRef<IQivDBServices> clone = disconnected->Clone();
    EXPECT_FALSE(Supports<IQivOracleDOADBServices>(clone)->GetSession()->Connected());
    EXPECT_EQ(clone->GetLogonDatabase(), KolvaneTest::Database());
}

TEST_F(DBServicesTest, CloneThatCannotConnectPassesTheErrorOn)
{
    // The source stays connected while its logon no longer works: the clone's logon fails.
    session->SetLogonPassword(QStringLiteral("feil"));
    try {
        // The clone logs on with the source's stored values, which now hold a wrong password. 1017
        // is Oracle's number for a refused user name or password (ORA-01017).
        services->Clone();
        FAIL() << "the clone should not connect";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 1017) << e.what();
    }
    // The failed clone leaves the source's own connection usable.
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(services->SelectInteger(QStringLiteral("select 1 from dual"), 0), 1);
}

TEST_F(DBServicesTest, ChangedPasswordOutlivesARollback)
{
    // The role is created once, but its password is set back on every run, because the test ends
    // with it changed.
    KolvaneTest::AdminExec(QStringLiteral(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'KOLVANE_PASSORD') THEN "
        "CREATE ROLE \"KOLVANE_PASSORD\" LOGIN; END IF; END $$;"
        "ALTER ROLE \"KOLVANE_PASSORD\" PASSWORD 'gammelt'; GRANT \"QIV_BRUKER\" TO \"KOLVANE_PASSORD\";"));
    auto* own = new TOracleSession;
    own->SetLogonUsername(QStringLiteral("kolvane_passord"));
    own->SetLogonPassword(QStringLiteral("gammelt"));
    own->SetLogonDatabase(KolvaneTest::Database());
    own->LogOn();
    auto pwServices = std::make_shared<TQIVDOADBServices>(own, true);
    // The savepoint gives the later Rollback a transaction to undo. A password changed inside that
    // transaction would be lost with it.
    pwServices->Savepoint(QStringLiteral("FOR_PASSORD")); // an open transaction
    TScopedFakeInteraction user;
    // Cancel changes nothing.
    user->AnswerForm<TQivChangePasswordRequest>([](TQivChangePasswordRequest&) { return false; });
    pwServices->ChangePassword();
    EXPECT_EQ(pwServices->GetLogonPassword(), QStringLiteral("gammelt"));
    // A wrong old password and new passwords that differ are refused with a warning, and the
    // form is asked again until the answer can be used.
    auto answer = [&](const char* oldPw, const char* newPw, const char* again) {
        // The arguments are captured by value because the answer is used later, during
        // ChangePassword, when this call has long returned.
        user->AnswerForm<TQivChangePasswordRequest>([=](TQivChangePasswordRequest& r) {
            r.OldPassword = QString::fromUtf8(oldPw);
            r.NewPassword = QString::fromUtf8(newPw);
            r.Confirmation = QString::fromUtf8(again);
            return true;
        });
    };
    // The queue alternates as one ChangePassword call will need it: a wrong old password, OK to
    // its warning, two new passwords that differ, OK again, and at last an answer that can be
    // used.
    answer("feil", "nytt", "nytt");
    user->AnswerButton(QivButton::OK);
    answer("gammelt", "nytt", "nyt");
    user->AnswerButton(QivButton::OK);
    answer("gammelt", "nytt", "nytt");
    pwServices->ChangePassword();
    EXPECT_EQ(user->MessageTexts(),
              (QStringList{QStringLiteral("Det gamle passordet er feil."), QStringLiteral("De nye passordene er ikke like.")}));
    // Nothing is left in the queue, so the form was asked exactly as often as planned.
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_EQ(pwServices->GetLogonPassword(), QStringLiteral("nytt"));
    pwServices->Rollback();
    // A clone logs on with the new password.
    QivRef<IQivDBServices> clone = pwServices->Clone();
    EXPECT_TRUE(clone->CheckConnection());
}

// The form keeps itself open, with the warning, until its answer can be used.
TEST(ChangePasswordForm, RefusesAnUnusableAnswerAndHandsOnAUsableOne)
{
    TScopedFakeInteraction user;
    TQivChangePasswordRequest request;
    request.CurrentPassword = QStringLiteral("gammelt");
    TfrmQivChangePassword form(request);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Endre passord"));
    EXPECT_EQ(form.EditOldPassword->echoMode(), QLineEdit::Password);
    QTest::keyClicks(form.EditOldPassword, QStringLiteral("gammelt"));
    QTest::keyClicks(form.EditNewPassword, QStringLiteral("nytt"));
    // Queued before the click, because the warning is shown and answered while the click is being
    // handled. The confirmation is still empty and so differs from the new password.
    user->AnswerButton(QivButton::OK);
    QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("De nye passordene er ikke like.")});
    EXPECT_EQ(user->Messages().value(0).Caption, QStringLiteral("Endre passord"));

    // Typing the confirmation alone is enough: the refused attempt left the other two fields as
    // they were.
    QTest::keyClicks(form.EditConfirmation, QStringLiteral("nytt"));
    QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The form writes its answer into the request it was made with, which the caller reads after
    // it closes.
    EXPECT_EQ(request.NewPassword, QStringLiteral("nytt"));
    EXPECT_TRUE(request.Problem().isEmpty());
    // Still the one warning from the first click; the second raised none.
    EXPECT_EQ(user->Messages().size(), 1);
}

TEST_F(DBServicesTest, PendingChanges)
{
    // The services look for datasets among the children of this object. It also deletes them when
    // the test ends, before the fixture lets its session go.
    QObject owner;
    auto* ds = new TOracleDataSet(&owner);
    ds->SetSession(session);
    ds->SetSQL(QStringLiteral("select id, navn from kolvane.tjeneste_rad order by id"));
    ds->Open();
    // An open dataset without edits is not a pending change, even when an open transaction would
    // count.
    EXPECT_FALSE(services->HasPendingChanges(&owner, true));
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Alm"));
    EXPECT_TRUE(services->HasPendingChanges(&owner, false));
    // Posting writes the row but does not commit. The dataset is back in browse state with nothing
    // pending of its own, and what remains is the open transaction, which counts when the flag is
    // true.
    services->PostChanges(&owner);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_FALSE(services->HasPendingChanges(&owner, false)) << "the open transaction is ignored without the flag";
    EXPECT_TRUE(services->HasPendingChanges(&owner, true));
    ds->Edit();
    // Cancelling takes the dataset out of edit state without writing anything.
    services->CancelChanges(&owner);
    EXPECT_EQ(ds->State(), dsBrowse);
    services->Rollback();
}

// Logging off with written changes asks, as closing does: save, discard, or stay logged on.
TEST_F(DBServicesTest, LoggingOffWithWrittenChangesAsksFirst)
{
    // Read over the admin connection, so it sees committed values alone. A row without a name
    // gives "-".
    auto stored = [] {
        return KolvaneTest::AdminSelect(QStringLiteral("SELECT coalesce(navn, '-') FROM kolvane.tjeneste_rad WHERE id = 2"));
    };
    auto write = [this](const QString& AName) {
        services->ExecSQL(QStringLiteral("update kolvane.tjeneste_rad set navn = '%1' where id = 2").arg(AName), false);
    };
    TScopedFakeInteraction user;
    QStringList asked;
    // Queues the answer to one question and notes the question's text when it comes. The button is
    // looked up by its caption, and the cancel index 2 must point at "&Avbryt".
    auto answer = [&](const QString& AButton) {
        user->Answer([&asked, AButton](const TQivMessageRequest& r) {
            asked << r.Caption + QStringLiteral(": ") + r.Text;
            EXPECT_EQ(r.Buttons, (QStringList{QStringLiteral("&Lagre"), QStringLiteral("&Forkast"), QStringLiteral("&Avbryt")}));
            EXPECT_EQ(r.CancelIndex, 2);
            return TQivMessageAnswer{int(r.Buttons.indexOf(AButton)), false};
        });
    };
    const QString question = QivLogOffQuestionCaption + QStringLiteral(": ") + QivLogOffQuestionText;

    // Cancel: still logged on, the change still pending.
    write(QStringLiteral("Bjørk"));
    answer(QStringLiteral("&Avbryt"));
    // Cancelling ends the call with EAbort, which leaves the session connected and its transaction
    // open, ready for the next attempt.
    EXPECT_THROW(services->SetConnected(false), EAbort);
    EXPECT_TRUE(session->Connected());
    EXPECT_TRUE(session->InTransaction());
    // Discard.
    answer(QStringLiteral("&Forkast"));
    // Discarding drops "Bjørk": row 2 still has no name in the database.
    services->SetConnected(false);
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(stored(), QStringLiteral("-"));
    // Save.
    services->SetConnected(true);
    write(QStringLiteral("Selje"));
    answer(QStringLiteral("&Lagre"));
    services->SetConnected(false);
    EXPECT_EQ(stored(), QStringLiteral("Selje"));
    // The same question three times: for cancel, discard and save.
    EXPECT_EQ(asked, QStringList(3, question));
    // Nothing written: no question.
    services->SetConnected(true);
    // A select alone writes nothing, so logging off afterwards adds no fourth question.
    services->SelectString(QStringLiteral("select navn from kolvane.tjeneste_rad where id = 1"), QString());
    services->SetConnected(false);
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(DBServicesTest, PendingChangesOfCachedAndForeignDatasets)
{
    QObject owner;
    // The datasets hang one level further down, so the services have to search below the direct
    // children of owner.
    auto* inner = new QObject(&owner);
    // a dataset of another session, in edit state, is not this session's business
    auto otherServices = std::make_shared<TQIVDOADBServices>(newSession(KolvaneTest::MainUser()), true);
    auto* foreign = new TOracleDataSet(inner);
    foreign->SetSession(otherServices->GetSession());
    foreign->SetSQL(QStringLiteral("select id, navn from kolvane.tjeneste_rad order by id"));
    foreign->Open();
    foreign->Edit();
    EXPECT_FALSE(services->HasPendingChanges(&owner, true));
    // The same dataset does count for the services whose session it uses.
    EXPECT_TRUE(otherServices->HasPendingChanges(&owner, false));
    otherServices->CancelChanges(&owner);
    EXPECT_EQ(foreign->State(), dsBrowse);

    // cached updates count until they are applied; applying them does not commit
    auto* cached = new TOracleDataSet(inner);
    cached->SetSession(session);
    // With cached updates, Post keeps the change in memory and sends nothing to the database. The
    // dataset has left edit state by then, yet the change still counts as pending.
    cached->CachedUpdates = true;
    cached->SetSQL(QStringLiteral("select rowid, id, navn from kolvane.tjeneste_rad order by id"));
    cached->Open();
    cached->Edit();
    cached->FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Rogn"));
    cached->Post();
    EXPECT_TRUE(services->HasPendingChanges(&owner, false));
    // Applying sends the cached change inside the open transaction. The admin connection goes on
    // reading "Ask" until the Commit below, then "Rogn".
    services->PostChanges(&owner);
    EXPECT_FALSE(services->HasPendingChanges(&owner, false));
    EXPECT_TRUE(services->HasPendingChanges(&owner, true));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT navn FROM kolvane.tjeneste_rad WHERE id = 1")),
              QStringLiteral("Ask"))
        << "not committed";
    services->Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT navn FROM kolvane.tjeneste_rad WHERE id = 1")),
              QStringLiteral("Rogn"));
}

TEST_F(DBServicesTest, AssignConnection)
{
    QObject plain;
    try {
        // A plain QObject has no session to set, so the call throws and names both the object's
        // class and the method.
        services->AssignConnectionTo(&plain);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Klarte ikke tilordne TOracleSession til objekt med klasse: QObject")))
            << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TQIVDOADBServices.AssignConnectionTo"))) << e.what();
    }
    // The query is a direct child and the dataset sits one level deeper; both must get the
    // session. The plain objects around them are passed over without the exception above.
    auto* q = new TOracleQuery(&plain);
    auto* inner = new QObject(&plain);
    auto* ds = new TOracleDataSet(inner);
    services->AssignConnectionToAll(&plain);
    EXPECT_EQ(q->Session(), session);
    EXPECT_EQ(ds->Session(), session);
}

TEST(LogonSwitch, Forms)
{
    // The user ends at the first "/", and the password at the first "@" after it; the rest is the
    // database. "a/p@ss@db" therefore gives "a", "p" and "ss@db". "a@b/c" is refused since no "@"
    // follows its "/", while empty parts are allowed, as in "/@c".
    struct Case {
        const char* value;
        bool ok;
        const char *user, *password, *database;
    } cases[] = {
        {"a/b@c", true, "a", "b", "c"},
        {"kolvane/hemmelig@db@vert", true, "kolvane", "hemmelig", "db@vert"},
        {"a/p@ss@db", true, "a", "p", "ss@db"},
        {"", false, "", "", ""},
        {"abc", false, "", "", ""},
        {"a@b/c", false, "", "", ""},
        {"/b@c", true, "", "b", "c"},
        {"/@c", true, "", "", "c"},
        {"a@", false, "", "", ""},
        {"a/b", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TOracleSession s;
        // a refused value leaves the logon the session had
        s.SetLogonUsername(QStringLiteral("før"));
        s.SetLogonPassword(QStringLiteral("pw"));
        s.SetLogonDatabase(QStringLiteral("db"));
        EXPECT_EQ(QivLogonFromValue(&s, QString::fromUtf8(c.value)), c.ok);
        EXPECT_EQ(s.LogonUsername(), c.ok ? QString::fromUtf8(c.user) : QStringLiteral("før"));
        EXPECT_EQ(s.LogonPassword(), c.ok ? QString::fromUtf8(c.password) : QStringLiteral("pw"));
        EXPECT_EQ(s.LogonDatabase(), c.ok ? QString::fromUtf8(c.database) : QStringLiteral("db"));
        // An accepted value comes back unchanged when the logon string is put together again, also
        // with empty parts. After a refusal it is built from the old logon.
        EXPECT_EQ(QivGetLogonString(&s), c.ok ? QString::fromUtf8(c.value) : QStringLiteral("før/pw@db"));
        // Taking a value sets the logon but does not log on.
        EXPECT_FALSE(s.Connected());
    }
    // the switch is not on this program's command line
    TOracleSession s;
    s.SetLogonUsername(QStringLiteral("før"));
    EXPECT_FALSE(QivLogonFromCmdLine(&s, QStringLiteral("u")));
    // The separators are written even when the password and database are empty.
    EXPECT_EQ(QivGetLogonString(&s), QStringLiteral("før/@"));
}

} // namespace
