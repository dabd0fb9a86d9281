// The task mechanism: progress reaches the GUI thread throttled but complete, a stop reaches work
// that waits, every way the work can end has its outcome, callbacks go with their receiver, and a
// GUI thread that waits for a task still serves the task's calls to it.
#include "platform/common/QivException.h"
#include "platform/common/QivTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include "support/TimeLimits.h"
#include <gtest/gtest.h>
#include <atomic>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using KolvaneTest::WaitUntil;

bool onGui()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Two connected sockets: the work waits on one, the test writes to the other.
struct SocketPair {
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~SocketPair()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

TEST(Task, ProgressComesThrottledOnTheGuiThreadWithTheLatestValuesAndEveryLogLine)
{
    QStringList log, events;
    double percent = -1;
    QString status;
    int deliveries = 0;
    bool allOnGui = true;
    bool finished = false;
    TQivTask task = TQivTask::Start(
        nullptr,
        [](TQivTaskContext& ctx) {
            for (int i = 1; i <= 2000; ++i) {
                ctx.Progress(i / 20.0, QStringLiteral("Steg %1").arg(i));
                if (i % 100 == 0)
                    ctx.Log(QStringLiteral("Linje %1").arg(i / 100));
            }
        },
        {.OnProgress =
             [&](const TQivTaskProgress& p) {
                 allOnGui = allOnGui && onGui();
                 ++deliveries;
                 percent = p.Percent;
                 status = p.Status;
                 log << p.LogLines;
                 events << QStringLiteral("progress");
             },
         .OnFinished =
             [&](const TQivTaskOutcome& o) {
                 allOnGui = allOnGui && onGui();
                 EXPECT_EQ(o.State, TQivTaskOutcome::tsDone);
                 events << QStringLiteral("finished");
                 finished = true;
             }});
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(allOnGui);
    EXPECT_LT(deliveries, 200) << "2000 reports, delivered at most every 50 ms";
    EXPECT_EQ(percent, 100.0);
    EXPECT_EQ(status, QStringLiteral("Steg 2000"));
    ASSERT_EQ(log.size(), 20);
    EXPECT_EQ(log.first(), QStringLiteral("Linje 1"));
    EXPECT_EQ(log.last(), QStringLiteral("Linje 20"));
    EXPECT_EQ(events.last(), QStringLiteral("finished"));
    EXPECT_EQ(events.count(QStringLiteral("finished")), 1);
    EXPECT_FALSE(task.Running());
}

TEST(Task, AStopReachesWorkThatWaitsAtOnce)
{
    // Work that waits where only its cancel callback reaches it (a blocking read, as a statement
    // that only a break ends), then in the task's own waits.
    SocketPair blocking, socket;
    std::atomic<bool> waiting{false};
    std::atomic<bool> callbackOnGui{false};
    TQivTaskContext::TWaitResult waited = TQivTaskContext::wrReadable;
    bool pauseEnded = true, lateCallback = false;
    TQivTask task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
        {
            auto guard = ctx.OnCancel([&] {
                callbackOnGui = onGui();
                EXPECT_EQ(::write(blocking.fds[1], "x", 1), 1);
            });
            waiting = true;
            char c;
            EXPECT_EQ(::read(blocking.fds[0], &c, 1), 1);
        }
        waited = ctx.WaitReadable(socket.fds[0]); // nothing is ever written
        pauseEnded = ctx.Pause(600000);
        // Registered after the stop: runs here and now.
        auto late = ctx.OnCancel([&] { lateCallback = true; });
        ctx.ThrowIfCanceled();
    });
    ASSERT_TRUE(WaitUntil([&] { return waiting.load(); }));
    EXPECT_TRUE(task.Running());
    QElapsedTimer t;
    t.start();
    task.Cancel();
    task.Wait();
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(callbackOnGui) << "the callback runs on the thread that stops";
    EXPECT_EQ(waited, TQivTaskContext::wrCanceled);
    EXPECT_FALSE(pauseEnded);
    EXPECT_TRUE(lateCallback);
    EXPECT_TRUE(task.CancelRequested());
    EXPECT_EQ(task.Outcome().State, TQivTaskOutcome::tsStopped);
    EXPECT_TRUE(task.Outcome().StopRequested);
}

TEST(Task, WaitReadableSeesDataAndTimesOut)
{
    SocketPair pair;
    std::atomic<int> stage{0};
    QList<TQivTaskContext::TWaitResult> results;
    TQivTask task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
        results << ctx.WaitReadable(pair.fds[0], 10);
        stage = 1;
        results << ctx.WaitReadable(pair.fds[0]);
    });
    ASSERT_TRUE(WaitUntil([&] { return stage.load() == 1; }));
    ASSERT_EQ(::write(pair.fds[1], "x", 1), 1);
    task.Wait();
    EXPECT_EQ(results, (QList<TQivTaskContext::TWaitResult>{TQivTaskContext::wrTimedOut, TQivTaskContext::wrReadable}));
    EXPECT_EQ(task.Outcome().State, TQivTaskOutcome::tsDone);
}

TEST(Task, EveryEndHasItsOutcome)
{
    struct Case {
        const char* name;
        std::function<void(TQivTaskContext&)> work;
        bool stop;
        TQivTaskOutcome::TState state;
        QString error;
    };
    const Case cases[] = {
        {"returns", [](TQivTaskContext&) {}, false, TQivTaskOutcome::tsDone, QString()},
        {"silent abort", [](TQivTaskContext&) { throw EAbort(); }, false, TQivTaskOutcome::tsAborted, QString()},
        {"failure", [](TQivTaskContext&) { throw Exception(QStringLiteral("Fila finnes ikke")); }, false,
         TQivTaskOutcome::tsFailed, QStringLiteral("Fila finnes ikke")},
        {"standard failure", [](TQivTaskContext&) { throw std::runtime_error("disk full"); }, false,
         TQivTaskOutcome::tsFailed, QStringLiteral("disk full")},
        {"returns after a stop", [](TQivTaskContext& ctx) { ctx.Pause(600000); }, true, TQivTaskOutcome::tsStopped,
         QString()},
        {"fails after a stop", [](TQivTaskContext& ctx) {
             ctx.Pause(600000);
             throw Exception(QStringLiteral("Opprydding feilet"));
         }, true, TQivTaskOutcome::tsFailed, QStringLiteral("Opprydding feilet")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TQivTaskOutcome> heard;
        bool runningWhenHeard = true;
        TQivTask task;
        task = TQivTask::Start(nullptr, c.work,
                               {.OnProgress = nullptr, .OnFinished = [&](const TQivTaskOutcome& o) {
                                    heard = o;
                                    runningWhenHeard = task.Running();
                                }});
        if (c.stop)
            task.Cancel();
        ASSERT_TRUE(WaitUntil([&] { return heard.has_value(); }));
        // A receiver that starts the next work from the outcome sees this work as ended.
        EXPECT_FALSE(runningWhenHeard);
        EXPECT_EQ(heard->State, c.state);
        EXPECT_EQ(heard->Error, c.error);
        EXPECT_EQ(heard->StopRequested, c.stop);
        EXPECT_EQ(bool(heard->Exception), c.state == TQivTaskOutcome::tsFailed);
        EXPECT_EQ(task.Outcome().State, c.state);
    }
}

TEST(Task, CallbacksAndPostsGoWithTheirReceiver)
{
    auto receiver = std::make_unique<QObject>();
    SocketPair release;
    bool heard = false, posted = false;
    TQivTask task = TQivTask::Start(
        receiver.get(),
        [&](TQivTaskContext& ctx) {
            ctx.WaitReadable(release.fds[0]);
            ctx.Post([&] { posted = true; });
            ctx.Progress(50);
        },
        {.OnProgress = [&](const TQivTaskProgress&) { heard = true; },
         .OnFinished = [&](const TQivTaskOutcome&) { heard = true; }});
    receiver.reset();
    ASSERT_EQ(::write(release.fds[1], "x", 1), 1);
    task.Wait();
    // Whatever was on its way to the GUI thread is delivered now, or dropped.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
    EXPECT_FALSE(posted);
    EXPECT_EQ(task.Outcome().State, TQivTaskOutcome::tsDone);
}

TEST(Task, TheGuiThreadWaitingForATaskServesItsCallsToTheGuiThread)
{
    bool ranOnGui = false;
    TQivTask task = TQivTask::Start(nullptr, [&](TQivTaskContext&) {
        // As a question to the user does.
        QivRunOnGuiThread([&] { ranOnGui = onGui(); });
    });
    // No event loop runs here: only the wait itself can serve the call.
    task.Wait();
    EXPECT_TRUE(ranOnGui);
    EXPECT_FALSE(task.Running());

    // A failure on the GUI thread reaches the work that asked.
    TQivTask failing = TQivTask::Start(nullptr, [](TQivTaskContext&) {
        QivRunOnGuiThread([] { throw Exception(QStringLiteral("Avvist")); });
    });
    failing.Wait();
    EXPECT_EQ(failing.Outcome().Error, QStringLiteral("Avvist"));
}

} // namespace
