// The task pool is bounded by the machine's cores: a thousand computing tasks queue instead of
// taking a thousand threads, waiting work (a listener) runs beside them without a place, and a
// computing task that waits gives its place up. A task with a caption is listed among the running
// jobs until it ends.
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

// Counts the tasks that run at once, and the most there ever were.
struct TConcurrency {
    std::atomic<int> now{0}, most{0}, done{0};
    void Enter()
    {
        const int n = ++now;
        int m = most.load();
        while (n > m && !most.compare_exchange_weak(m, n)) {
        }
    }
    void Leave()
    {
        --now;
        ++done;
    }
};

// Holds the tasks that wait on it until it opens.
struct TGate {
    std::atomic<bool> open{false};
    void Hold(TQivTaskContext& ctx) const
    {
        while (!open.load() && !ctx.Canceled()) {
            // Busy, as computing work is: no wait that would give the place up.
            QThread::yieldCurrentThread();
        }
    }
};

TEST(TaskPool, AThousandComputingTasksQueueAndNeverRunMoreThanTheCores)
{
    const int places = QivTaskComputeSlots();
    EXPECT_EQ(places, qMax(1, QThread::idealThreadCount()));
    TConcurrency c;
    QList<TQivTask> tasks;
    for (int i = 0; i < 1000; ++i)
        tasks << TQivTask::Start(nullptr, [&c](TQivTaskContext&) {
            c.Enter();
            QElapsedTimer t;
            t.start();
            while (t.nsecsElapsed() < 200000) {
            }
            c.Leave();
        });
    for (const TQivTask& t : tasks)
        t.Wait();
    EXPECT_EQ(c.done.load(), 1000);
    EXPECT_LE(c.most.load(), places);
    EXPECT_GE(c.most.load(), 1);
}

TEST(TaskPool, WaitingWorkRunsWhileEveryPlaceIsTakenAndComputingWorkQueues)
{
    const int places = QivTaskComputeSlots();
    TGate gate;
    TConcurrency busy;
    QList<TQivTask> holders;
    for (int i = 0; i < places; ++i)
        holders << TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
            busy.Enter();
            gate.Hold(ctx);
            busy.Leave();
        });
    ASSERT_TRUE(WaitUntil([&] { return busy.now.load() == places; }));

    std::atomic<bool> queuedRan{false}, listenerRan{false};
    TQivTask queued = TQivTask::Start(nullptr, [&](TQivTaskContext&) { queuedRan = true; });
    TQivTask listener = TQivTask::Start(nullptr, [&](TQivTaskContext&) { listenerRan = true; }, {}, {.Kind = tkWaiting, .Caption = {}});
    listener.Wait();
    EXPECT_TRUE(listenerRan.load());
    // Every place is still held: the computing task has not begun.
    EXPECT_FALSE(queuedRan.load());
    EXPECT_TRUE(queued.Running());

    gate.open = true;
    queued.Wait();
    EXPECT_TRUE(queuedRan.load());
    for (const TQivTask& t : holders)
        t.Wait();
}

TEST(TaskPool, AComputingTaskThatWaitsGivesItsPlaceUp)
{
    const int places = QivTaskComputeSlots();
    // Each place is taken by a task that waits for a task of its own: without giving the place
    // up while it waits, none of the inner tasks could start.
    std::atomic<int> inner{0};
    QList<TQivTask> outer;
    for (int i = 0; i < places; ++i)
        outer << TQivTask::Start(nullptr, [&](TQivTaskContext&) {
            TQivTask::Start(nullptr, [&](TQivTaskContext&) { ++inner; }).Wait();
        });
    ASSERT_TRUE(WaitUntil([&] { return std::none_of(outer.cbegin(), outer.cend(), [](const TQivTask& t) { return t.Running(); }); }));
    EXPECT_EQ(inner.load(), places);

    // The same for tasks that wait on a socket, and for a blocking call in TQivTaskWaiting.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::atomic<bool> release{false};
    QList<TQivTask> waiting;
    for (int i = 0; i < places; ++i)
        waiting << TQivTask::Start(nullptr, [&, i](TQivTaskContext& ctx) {
            if (i % 2 == 0) {
                ctx.WaitReadable(fds[0]);
            } else {
                TQivTaskWaiting w;
                while (!release.load())
                    QThread::msleep(1);
            }
        });
    std::atomic<bool> ran{false};
    TQivTask after = TQivTask::Start(nullptr, [&](TQivTaskContext&) { ran = true; });
    after.Wait();
    EXPECT_TRUE(ran.load());
    release = true;
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    for (const TQivTask& t : waiting)
        t.Wait();
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(TaskPool, ATaskWithACaptionIsARunningJobUntilItEnds)
{
    int changes = 0;
    QObject::connect(QivRunningJobs(), &TQivRunningJobs::Changed, QivRunningJobs(), [&] { ++changes; });
    TQivTask job = TQivTask::Start(
        nullptr,
        [](TQivTaskContext& ctx) {
            ctx.Progress(40, QStringLiteral("Halvveis"));
            ctx.Pause(600000);
        },
        {}, {.Kind = tkCompute, .Caption = QStringLiteral("Rapport")});
    ASSERT_EQ(QivRunningJobs()->Jobs().size(), 1);
    EXPECT_EQ(QivRunningJobs()->Jobs().first(), job);
    EXPECT_EQ(job.Caption(), QStringLiteral("Rapport"));
    ASSERT_TRUE(WaitUntil([&] { return job.LatestProgress().Percent == 40; }));
    EXPECT_EQ(job.LatestProgress().Status, QStringLiteral("Halvveis"));
    // A task without a caption is no job.
    TQivTask plain = TQivTask::Start(nullptr, [](TQivTaskContext&) {});
    EXPECT_EQ(QivRunningJobs()->Jobs().size(), 1);

    job.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return QivRunningJobs()->Jobs().isEmpty(); }));
    EXPECT_EQ(job.Outcome().State, TQivTaskOutcome::tsStopped);
    EXPECT_EQ(changes, 2);
    plain.Wait();
}

} // namespace
