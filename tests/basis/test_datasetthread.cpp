// Searches on a worker thread: the GUI thread stays responsive, one search per session, a break
// ends it with ORA-01013, and every failure reaches the completion handler as a failure.
#include "basis/QIV_DatasetThread.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

const char* kSlowSearch = "select s.id, s.navn from kolvane.dt_stor s, (select pg_sleep(0.8)) p order by s.id";

class DataSetThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.dt_stor (id integer PRIMARY KEY, navn varchar(50),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "GRANT SELECT ON kolvane.dt_stor TO \"KOLVANE\";"
            "DELETE FROM kolvane.dt_stor;"
            "INSERT INTO kolvane.dt_stor (id, navn) SELECT g, 'rad ' || g FROM generate_series(1, 200000) g;"));
    }
    void SetUp() override
    {
        for (TOracleSession* s : {&session, &other}) {
            auto logon = KolvaneTest::MainUser();
            s->SetLogonUsername(logon.user);
            s->SetLogonPassword(logon.password);
            s->SetLogonDatabase(logon.database);
            s->SetThreadSafe(true);
            s->LogOn();
        }
    }
    // The next message is read by the user: noted with whether it came on the GUI thread.
    void expectMessage()
    {
        user->Answer([this](const TQivMessageRequest& r) {
            shownOnGui = QThread::currentThread() == QCoreApplication::instance()->thread();
            plain = r.Type == mtCustom;
            return TQivMessageAnswer{0, false};
        });
    }
    QStringList shown() const { return user->MessageTexts(); }

    bool waitFor(const bool& flag, int msecs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!flag && t.elapsed() < msecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return flag;
    }

    // Ends a search that still runs when a check has failed, so that its worker never outlives
    // the dataset and the flags its handler sets.
    struct SearchGuard {
        DataSetThreadTest* test;
        TOracleSession* session;
        const bool& done;
        ~SearchGuard()
        {
            QElapsedTimer t;
            t.start();
            while (!done && t.elapsed() < 120000) {
                session->BreakExecution();
                test->waitFor(done, 250);
            }
        }
    };

    TScopedFakeInteraction user;
    TOracleSession session, other;
    bool shownOnGui = false, plain = false;
};

TEST_F(DataSetThreadTest, SearchRunsBesideTheGuiAndRefusesASecondOnTheSession)
{
    TOracleDataSet ds, ds2, ds3;
    ds.SetSession(&session);
    ds2.SetSession(&session);
    ds3.SetSession(&other);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QivSessionHasDataSetThread(&session))
            ++ticks;
    });
    timer.start(20);

    bool done = false, done3 = false, errorSeen = true;
    SearchGuard guard{this, &session, done}, guard3{this, &other, done3};
    QString refusedInHandler;
    QivStartDataSetThread(&ds, QString::fromUtf8(kSlowSearch), [&](TQIVDataSetThread* t) {
        errorSeen = t->OracleError();
        // Still busy while the handler runs.
        try {
            QivStartDataSetThread(&ds2, QStringLiteral("select 1 from dual"), nullptr);
        } catch (const Exception& e) {
            refusedInHandler = e.Message();
        }
        done = true;
    });
    EXPECT_TRUE(QivSessionHasDataSetThread(&session));
    try {
        QivStartDataSetThread(&ds2, QStringLiteral("select 1 from dual"), nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
    }
    EXPECT_FALSE(ds2.Active());
    // Another session may search at the same time.
    QivStartDataSetThread(&ds3, QString::fromUtf8(kSlowSearch), [&](TQIVDataSetThread*) { done3 = true; });
    ASSERT_TRUE(waitFor(done));
    ASSERT_TRUE(waitFor(done3));
    EXPECT_GE(ticks, 3); // the GUI thread went on while the search ran
    EXPECT_FALSE(errorSeen);
    EXPECT_EQ(refusedInHandler, QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
    EXPECT_FALSE(QivSessionHasDataSetThread(&session));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 200000);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(DataSetThreadTest, BreakEndsTheSearchWithOra01013)
{
    // Broken at once, as soon as the worker's statement has begun, after it has run a while, and
    // while it waits for a table another session holds (as its cursor is declared). A break is
    // the user's stop: the search ends as stopped, and no error is shown.
    const struct {
        int delay;
        bool locked;
    } cases[] = {{0, false}, {300, false}, {300, true}};
    for (const auto& [delay, locked] : cases) {
        std::optional<KolvaneTest::TableLock> lock;
        if (locked)
            lock.emplace(QStringLiteral("kolvane.dt_stor"));
        user->Clear();
        TOracleDataSet ds;
        ds.SetSession(&session);
        bool done = false, error = false, stopped = false;
        QString message;
        QivStartDataSetThread(&ds,
                              locked ? QStringLiteral("select s.id from kolvane.dt_stor s")
                                     : QStringLiteral("select 1 as n from dual, (select pg_sleep(30)) p"),
                              [&](TQIVDataSetThread* t) {
                                  error = t->OracleError();
                                  stopped = t->Stopped();
                                  message = t->ErrorMessage();
                                  done = true;
                              });
        SearchGuard guard{this, &session, done};
        QElapsedTimer t;
        t.start();
        while (!session.Executing() && !done && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ASSERT_TRUE(session.Executing()) << "delay " << delay;
        if (delay > 0) {
            t.restart();
            while (t.elapsed() < delay)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        t.restart();
        session.BreakExecution();
        ASSERT_TRUE(waitFor(done)) << "delay " << delay;
        EXPECT_LT(t.elapsed(), 25000) << "delay " << delay; // the statement alone would take 30 s
        EXPECT_TRUE(error) << "the search has no rows";
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-01013"))) << message.toStdString();
        EXPECT_TRUE(shown().isEmpty()) << shown().join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(ds.Active());
        EXPECT_FALSE(QivSessionHasDataSetThread(&session));
    }
}

TEST_F(DataSetThreadTest, EveryFailureIsShownOnceAndReportedAsOne)
{
    struct Case {
        const char* sql;
        const char* start;
    } cases[] = {
        // The server's sentence, as the search window shows it: its code goes to the trace.
        {"select * from kolvane.finnes_ikke", "relation \"kolvane.finnes_ikke\" does not exist"},
        // Not a database error: the dataset refuses a statement that is no query.
        {"update kolvane.dt_stor set navn = navn where id = 0", "Datasettet kan bare"},
    };
    for (const Case& c : cases) {
        user->Clear();
        expectMessage();
        TOracleDataSet ds;
        ds.SetSession(&session);
        bool done = false, error = false;
        SearchGuard guard{this, &session, done};
        QivStartDataSetThread(&ds, QString::fromUtf8(c.sql), [&](TQIVDataSetThread* t) {
            error = t->OracleError();
            done = true;
        });
        ASSERT_TRUE(waitFor(done));
        EXPECT_TRUE(error) << c.sql;
        ASSERT_EQ(shown().size(), 1) << c.sql;
        EXPECT_TRUE(shown()[0].startsWith(QString::fromUtf8(c.start))) << shown()[0].toStdString();
        EXPECT_FALSE(shown()[0].contains(QStringLiteral("ORA-"))) << shown()[0].toStdString();
        EXPECT_FALSE(ds.Active());
    }
    // An empty SQL keeps the text already set.
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.SetSQL(QStringLiteral("select id from kolvane.dt_stor where id = 5"));
    bool done = false;
    SearchGuard guard{this, &session, done};
    QivStartDataSetThread(&ds, QString(), [&](TQIVDataSetThread*) { done = true; });
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(DataSetThreadTest, AnEndedSearchIsFreedWithItsCompletionDeliveredOrDropped)
{
    // A window that goes ends its search: the session is free again and the window's handler is
    // not called, whether the completion still comes or never does.
    for (const bool delivered : {true, false}) {
        TOracleDataSet ds;
        ds.SetSession(&session);
        bool told = false;
        QivStartDataSetThread(&ds, QStringLiteral("select 1 as n from dual, (select pg_sleep(30)) p"),
                              [&](TQIVDataSetThread*) { told = true; });
        QElapsedTimer t;
        t.start();
        while (!session.Executing() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ASSERT_TRUE(session.Executing());
        QivEndDataSetThread(&ds);
        EXPECT_FALSE(ds.Active()) << delivered;
        // The completion is on its way once the worker has let the dataset go: it is delivered, or
        // dropped as the application goes.
        if (delivered)
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        else
            QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        EXPECT_FALSE(QivSessionHasDataSetThread(&session)) << delivered;
        EXPECT_FALSE(told) << delivered;
    }
    EXPECT_TRUE(shown().isEmpty());
}

} // namespace
