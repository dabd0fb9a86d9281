// Background operations: progress from the pipe while the job's transaction is open, stopping,
// failures that end with a failure caption and a message, and the close refusal.
#include "basis/widgets/QIV_DOABackgroundThread.h"
#include "basis/QIV_DOABasis.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleEvent.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Runs the demo job of the database on the operation's own session.
class DemoJob : public TInterfacedObject, public IQivDBBackgroundThread {
public:
    DemoJob(int steps, double sleep, int failAt = 0, QString message = QString())
        : fSteps(steps), fSleep(sleep), fFailAt(failAt), fMessage(std::move(message))
    {
    }
    QString GetCaption() override { return QStringLiteral("Demojobb"); }
    QString GetMessage() override { return fMessage; }
    void Execute(const QivRef<IQivDBBackgroundThreadArgument>& AArgument) override
    {
        AArgument->GetDBServices()->ExecSQL(QStringLiteral("begin qiv_background.demo_long_job('%1', %2, %3, %4); end;")
                                                .arg(AArgument->GetPipename())
                                                .arg(fSteps)
                                                .arg(fSleep)
                                                .arg(fFailAt),
                                            false);
    }

private:
    int fSteps;
    double fSleep;
    int fFailAt;
    QString fMessage;
};

// Waits in a long statement; when that is broken, fails with another error of its own.
class FailsAfterTheBreak : public TInterfacedObject, public IQivDBBackgroundThread {
public:
    QString GetCaption() override { return QStringLiteral("Opprydding"); }
    QString GetMessage() override { return QString(); }
    void Execute(const QivRef<IQivDBBackgroundThreadArgument>& AArgument) override
    {
        try {
            AArgument->GetDBServices()->ExecSQL(QStringLiteral("select pg_sleep(30) from dual"), false);
        } catch (const EOracleError& e) {
            if (e.ErrorCode() != OraCode::Cancelled)
                throw;
        }
        throw EOracleError(OraCode::TableNotFound,
                           EOracleError::Format(OraCode::TableNotFound, QStringLiteral("table or view does not exist")));
    }
};

class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto logon = KolvaneTest::MainUser();
        session = new TOracleSession;
        session->SetLogonUsername(logon.user);
        session->SetLogonPassword(logon.password);
        session->SetLogonDatabase(logon.database);
        session->LogOn();
        services = std::make_shared<TQIVDOADBServices>(session, true);
        // Messages are answered as they come; the stop questions are scripted by each test.
        user->AcceptEverything();
    }
    // What the window told the user (not the stop questions), and whether each was an error.
    QStringList messages() const
    {
        QStringList texts;
        for (const TQivMessageRequest& r : user->Messages())
            if (r.Caption != QStringLiteral("Avslutt operasjon"))
                texts << r.Text;
        return texts;
    }
    QList<bool> errors() const
    {
        QList<bool> list;
        for (const TQivMessageRequest& r : user->Messages())
            if (r.Caption != QStringLiteral("Avslutt operasjon"))
                list << (r.Type == mtError);
        return list;
    }
    template <class Pred>
    bool waitUntil(Pred pred, int msecs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < msecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return pred();
    }
    TQivDOADBBackgroundThreadWindow* open(const QivRef<IQivDBBackgroundThread>& job)
    {
        return static_cast<TQivDOADBBackgroundThreadWindow*>(services->ExecuteInBackground(job));
    }

    TScopedFakeInteraction user;
    TOracleSession* session = nullptr;
    QivRef<TQIVDOADBServices> services;
};

TEST_F(BackgroundTest, ProgressArrivesWhileTheJobsTransactionIsOpen)
{
    QPointer<TQivDOADBBackgroundThreadWindow> w = open(std::make_shared<DemoJob>(4, 1.0, 0, QStringLiteral("Vent litt")));
    ASSERT_FALSE(w->PipeName().isEmpty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Aktiv - Demojobb"));
    ASSERT_TRUE(waitUntil([&] { return w->Progress() > 0; }));
    // The job is still running and has not committed its rows.
    EXPECT_TRUE(w->Running());
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from qiv_background.demo_logg where pipename = '%1'")
                                           .arg(w->PipeName())),
              QStringLiteral("0"));
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("% - Demojobb"))) << w->windowTitle().toStdString();

    // Closing is refused while it runs.
    EXPECT_FALSE(w->close());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], QStringLiteral("Du har en aktiv prosess. Avbryt denne før du kan lukke vinduet"));

    ASSERT_TRUE(waitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ferdig - Demojobb"));
    // The last messages may arrive after the worker ended (the pipe is read on its own connection).
    waitUntil([&] { return w->Progress() == 100 && w->LogLines().size() == 4; });
    EXPECT_EQ(w->Progress(), 100);
    EXPECT_EQ(w->StatusText(), QStringLiteral("Steg 4 av 4"));
    EXPECT_EQ(w->LogLines(), (QStringList{"Steg 1 ferdig", "Steg 2 ferdig", "Steg 3 ferdig", "Steg 4 ferdig"}));
    // A late progress message moves the bar but leaves the caption.
    w->HandlePipeMessage({1.0, 42.5});
    EXPECT_EQ(w->Progress(), 42);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ferdig - Demojobb"));
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(w->close());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(BackgroundTest, AChildOfTheMainFormWhenThatIsAnMdiFrame)
{
    // Without a main form the window stands on its own.
    QPointer<TQivDOADBBackgroundThreadWindow> alone = static_cast<TQivDOADBBackgroundThreadWindow*>(
        services->ExecSQLInBackground(QStringLiteral("select 1 from dual"), QStringLiteral("Alene"), QString()));
    EXPECT_TRUE(alone->isWindow());
    ASSERT_TRUE(waitUntil([&] { return !alone->Running(); }));
    delete alone.data();

    QMainWindow main;
    auto* mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    main.resize(1000, 700);
    main.show();
    QPointer<TQivDOADBBackgroundThreadWindow> w = open(std::make_shared<DemoJob>(3, 0.5));
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(mdi->subWindowList(), QList<QMdiSubWindow*>{sub.data()});
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Aktiv - Demojobb"));
    // The frame's close is refused while the job runs, as the window's own.
    EXPECT_FALSE(sub->close());
    EXPECT_TRUE(w);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Du har en aktiv prosess. Avbryt denne før du kan lukke vinduet")});
    ASSERT_TRUE(waitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Ferdig - Demojobb"));
    EXPECT_TRUE(sub->close());
    // Deferred deletes wait for the main event loop, which a test does not run: deliver them.
    waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull() && sub.isNull();
    }, 5000);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(mdi->subWindowList().isEmpty());

    // Freed directly, it takes its frame window along.
    w = open(std::make_shared<DemoJob>(1, 0.1));
    sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    ASSERT_TRUE(waitUntil([&] { return !w->Running(); }));
    delete w.data();
    waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sub.isNull();
    }, 5000);
    EXPECT_TRUE(sub.isNull());
}

TEST_F(BackgroundTest, StopBreaksTheJobAndFortsettChangesNothing)
{
    QElapsedTimer t;
    t.start();
    QPointer<TQivDOADBBackgroundThreadWindow> w = open(std::make_shared<DemoJob>(50, 0.4));
    ASSERT_TRUE(waitUntil([&] { return w->Progress() > 0; }));
    user->AnswerButton(QStringLiteral("&Fortsett"));
    w->StopButtonClick();
    ASSERT_EQ(user->Messages().size(), 1);
    const TQivMessageRequest question = user->Messages()[0];
    EXPECT_EQ(question.Caption, QStringLiteral("Avslutt operasjon"));
    EXPECT_EQ(question.Text, QStringLiteral("Dette vil stoppe databaseoperasjonen"));
    EXPECT_EQ(question.Type, mtWarning);
    EXPECT_EQ(question.Buttons, (QStringList{QStringLiteral("&Stopp"), QStringLiteral("&Fortsett")}));
    EXPECT_EQ(question.DefaultIndex, 0);
    EXPECT_EQ(question.CancelIndex, 1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_TRUE(w->Running());
    user->AnswerButton(QStringLiteral("&Stopp"));
    w->StopButtonClick();
    ASSERT_TRUE(waitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Avbrutt - Demojobb"));
    EXPECT_TRUE(messages().isEmpty()); // the break the user asked for is not an error
    EXPECT_LT(w->Progress(), 100);
    EXPECT_LT(t.elapsed(), 15000); // the job alone would take 20 s
    delete w.data();
}

TEST_F(BackgroundTest, FailuresEndWithAFailureCaptionAndOneMessage)
{
    QPointer<TQivDOADBBackgroundThreadWindow> w = open(std::make_shared<DemoJob>(5, 0.05, 2));
    ASSERT_TRUE(waitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Feilet - Demojobb"));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("Demojobben feilet i steg 2"))) << messages()[0].toStdString();
    EXPECT_TRUE(errors()[0]);
    delete w.data();

    // The simple operation of the services, with a statement that fails.
    user->Clear();
    QPointer<TQivDOADBBackgroundThreadWindow> s = static_cast<TQivDOADBBackgroundThreadWindow*>(
        services->ExecSQLInBackground(QStringLiteral("update kolvane.finnes_ikke set x = 1"), QStringLiteral("Oppdatering"),
                                      QString()));
    ASSERT_TRUE(waitUntil([&] { return !s->Running(); }));
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Feilet - Oppdatering"));
    ASSERT_EQ(messages().size(), 1);
    // The server's sentence, without its code.
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("relation \"kolvane.finnes_ikke\" does not exist")))
        << messages()[0].toStdString();
    delete s.data();

    // And one that works.
    user->Clear();
    QPointer<TQivDOADBBackgroundThreadWindow> ok = static_cast<TQivDOADBBackgroundThreadWindow*>(
        services->ExecSQLInBackground(QStringLiteral("update kolvane.lob_test set navn = navn where id = -1"),
                                      QStringLiteral("Vent"), QString()));
    ASSERT_TRUE(waitUntil([&] { return !ok->Running(); }));
    EXPECT_EQ(ok->windowTitle(), QStringLiteral("Ferdig - Vent"));
    EXPECT_TRUE(messages().isEmpty());
    delete ok.data();
}

TEST_F(BackgroundTest, AnotherErrorAfterAConfirmedStopIsShown)
{
    QPointer<TQivDOADBBackgroundThreadWindow> w = open(std::make_shared<FailsAfterTheBreak>());
    user->AnswerButton(QStringLiteral("&Stopp"));
    w->StopButtonClick();
    ASSERT_TRUE(waitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Feilet - Opprydding"));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("does not exist"))) << messages()[0].toStdString();
    EXPECT_FALSE(messages()[0].contains(QStringLiteral("ORA-"))) << messages()[0].toStdString();
    EXPECT_TRUE(errors()[0]);
    delete w.data();
}

TEST_F(BackgroundTest, WindowFreedWhileTheJobRunsEndsItQuietly)
{
    // As when the program ends with an operation still running.
    QPointer<TQivDOADBBackgroundThreadWindow> w = open(std::make_shared<DemoJob>(100, 0.2));
    ASSERT_TRUE(waitUntil([&] { return w->Progress() > 0; }));
    ASSERT_TRUE(w->Running());
    QElapsedTimer t;
    t.start();
    delete w.data();
    EXPECT_LT(t.elapsed(), 15000); // the job alone would take 20 s
    EXPECT_TRUE(messages().isEmpty()); // the break is the program's own, not an error to show
}

// The pipe listener's connection is ended on the server while the job runs: the listener connects
// again and reads on, and no message of the job is lost (they wait in the pipe meanwhile).
TEST_F(BackgroundTest, PipeListenerConnectsAgainAndLosesNoMessage)
{
    // Steps long enough that the listener is back before the job ends, however loaded the machine.
    QPointer<TQivDOADBBackgroundThreadWindow> w = open(std::make_shared<DemoJob>(6, 2.0));
    TOracleEvent* listener = w->PipeListener();
    ASSERT_TRUE(listener->WaitListening(30000)) << listener->LastError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !w->LogLines().isEmpty(); }));
    const int first = listener->ListenerProcessId();
    ASSERT_GT(first, 0);
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(first));
    // The process id is read once: read twice, a loss between the two reads looks like a new one.
    ASSERT_TRUE(waitUntil([&] {
        const int pid = listener->ListenerProcessId();
        return pid > 0 && pid != first;
    }))
        << listener->LastError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ferdig - Demojobb"));
    waitUntil([&] { return w->LogLines().size() == 6 && w->Progress() == 100; });
    EXPECT_EQ(w->LogLines(), (QStringList{"Steg 1 ferdig", "Steg 2 ferdig", "Steg 3 ferdig", "Steg 4 ferdig",
                                          "Steg 5 ferdig", "Steg 6 ferdig"}));
    EXPECT_EQ(w->Progress(), 100);
    EXPECT_TRUE(messages().isEmpty());
    delete w.data();
}

TEST_F(BackgroundTest, PipeMessageWithThreePairs)
{
    QPointer<TQivDOADBBackgroundThreadWindow> w = open(std::make_shared<DemoJob>(100, 0.1));
    w->HandlePipeMessage({0.0, QStringLiteral("en status"), 1.0, 42.5, 2.0, QStringLiteral("en linje"), 7.0, QStringLiteral("ukjent")});
    EXPECT_EQ(w->StatusText(), QStringLiteral("en status"));
    EXPECT_EQ(w->Progress(), 42);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("42.5% - Demojobb"));
    EXPECT_EQ(w->LogLines(), QStringList{QStringLiteral("en linje")});
    // A kind that is not a whole number is an unknown kind: ignored, not taken for a status.
    w->HandlePipeMessage({QStringLiteral("tekst"), QStringLiteral("ikke status"), 0.5, QStringLiteral("heller ikke")});
    EXPECT_EQ(w->StatusText(), QStringLiteral("en status"));
    // A stop confirmed at once, maybe before the job's statement runs, still ends it.
    user->AnswerButton(QStringLiteral("&Stopp"));
    w->StopButtonClick();
    ASSERT_TRUE(waitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Avbrutt - Demojobb"));
    delete w.data();
}

} // namespace
