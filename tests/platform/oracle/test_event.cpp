// Alert listeners: alerts arrive with name and message on the listener's thread, and a listener
// stops cleanly even while its handler waits for the GUI thread.
#include "platform/oracle/OracleEvent.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>

namespace {

class EventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
    }

    void signal(const QString& name, const QString& message)
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("select pg_notify(:name, :message) from dual"));
        q.DeclareVariable(QStringLiteral("name"), otString);
        q.DeclareVariable(QStringLiteral("message"), otString);
        q.SetVariable(QStringLiteral("name"), name);
        q.SetVariable(QStringLiteral("message"), message);
        q.Execute();
    }

    template <class Pred>
    static bool waitUntil(Pred pred, int msecs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < msecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return pred();
    }

    TOracleSession session;
};

TEST_F(EventTest, AlertsOfTheRegisteredNamesArriveWithTheirMessage)
{
    TOracleEvent event;
    event.SetSession(&session);
    event.ObjectNames = QStringLiteral("kolvane_varsel_a; kolvane_varsel_b");
    QMutex lock;
    QStringList got;
    std::atomic<bool> onListenerThread{true};
    event.OnEvent = [&](TOracleEvent* sender, const QString& name, const QStringList& info) {
        if (sender != &event || QThread::currentThread() == QCoreApplication::instance()->thread())
            onListenerThread = false;
        QMutexLocker l(&lock);
        got << name + QLatin1Char('|') + info.join(QLatin1Char(','));
    };
    event.Start();
    ASSERT_TRUE(event.WaitListening(30000)) << event.LastError().toStdString();

    signal(QStringLiteral("kolvane_varsel_b"), QStringLiteral("12#update#7"));
    signal(QStringLiteral("kolvane_ukjent"), QStringLiteral("ikke for oss"));
    signal(QStringLiteral("kolvane_varsel_a"), QString());
    ASSERT_TRUE(waitUntil([&] {
        QMutexLocker l(&lock);
        return got.size() >= 2;
    }));
    event.Stop();
    EXPECT_FALSE(event.isRunning());
    EXPECT_FALSE(event.Listening());
    EXPECT_TRUE(onListenerThread);
    EXPECT_EQ(got, (QStringList{QStringLiteral("kolvane_varsel_b|12#update#7"), QStringLiteral("kolvane_varsel_a|")}));
}

TEST_F(EventTest, StopWhileTheHandlerWaitsForTheGuiThread)
{
    auto event = std::make_unique<TOracleEvent>();
    event->SetSession(&session);
    event->ObjectNames = QStringLiteral("kolvane_varsel_gui");
    std::atomic<bool> inHandler{false};
    bool ranOnGui = false;
    event->OnEvent = [&](TOracleEvent*, const QString&, const QStringList&) {
        inHandler = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { ranOnGui = true; }, Qt::BlockingQueuedConnection);
    };
    event->Start();
    ASSERT_TRUE(event->WaitListening(30000)) << event->LastError().toStdString();
    signal(QStringLiteral("kolvane_varsel_gui"), QStringLiteral("x"));
    // Wait without delivering events, so the handler is stuck until the listener is stopped.
    QElapsedTimer t;
    t.start();
    while (!inHandler && t.elapsed() < 30000)
        QThread::msleep(5);
    ASSERT_TRUE(inHandler);
    event->Stop();
    EXPECT_TRUE(ranOnGui);
    EXPECT_FALSE(event->isRunning());
    event.reset(); // freeing a stopped listener is safe
}

} // namespace
