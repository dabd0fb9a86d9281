// The batch helper: one outcome per item, a stop between items and inside a long one, progress
// per item, and the log of what did not go.
#include "platform/common/QivBatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include "support/TimeLimits.h"
#include <gtest/gtest.h>
#include <atomic>

namespace {

using KolvaneTest::WaitUntil;

using S = TQivBatchOutcome::TState;

// What an item does, by its name's first letter: o done, f fails, s skipped, a the silent
// cancel, l a long item that reports half and waits for the stop, w one that waits for the
// stop and then returns.
void doItem(TQivBatchItem& item, std::atomic<int>& AWaiting)
{
    // Reads the first character unchecked, so an item name must not be empty.
    switch (item.Name.at(0).toLatin1()) {
    case 'f':
        throw Exception(QStringLiteral("Objektet er låst"));
    case 's':
        // Skip doesn't return here. If it did, control would run on into the silent cancel and end
        // the batch, and the item would not count as skipped.
        item.Skip(QStringLiteral("Har ikke bilde"));
    case 'a':
        throw EAbort();
    case 'l':
        item.Progress(0.5, QStringLiteral("halvveis"));
        // Raised only after the progress report, so a test that sees the count knows that the half
        // is already recorded.
        ++AWaiting;
        item.Task.Pause(600000);
        // This is what sets l apart from w: throwing after the stop leaves the item not reached,
        // while w returns normally and counts as done.
        item.Task.ThrowIfCanceled();
        return;
    case 'w':
        ++AWaiting;
        item.Task.Pause(600000);
        return;
    default:
        return;
    }
}

TEST(Batch, EachItemHasItsOutcomeAndAStopLeavesTheRestNotReached)
{
    struct Case {
        const char* name;
        QStringList items;
        QList<TQivBatchOutcome> outcomes;
        bool stopped;
        QString summary;
        QStringList log;
        bool stopAtFailure = false;
    };
    const TQivBatchOutcome done{S::bsDone, {}}, notReached{S::bsNotReached, {}};
    const TQivBatchOutcome failed{S::bsFailed, QStringLiteral("Objektet er låst")};
    const TQivBatchOutcome skipped{S::bsSkipped, QStringLiteral("Har ikke bilde")};
    // The item that a stop interrupts counts as not reached along with those after it, so l2 and
    // o3 give "2 ikke nådd". Only failed and skipped items get a log line.
    const Case cases[] = {
        {"each kind, and the batch goes on", {"o1", "f2", "s3", "o4"}, {done, failed, skipped, done}, false,
         QStringLiteral("2 utført, 1 feilet, 1 hoppet over"),
         {QStringLiteral("f2: Objektet er låst"), QStringLiteral("s3: Har ikke bilde")}},
        {"a stop inside a long item", {"o1", "l2", "o3"}, {done, notReached, notReached}, true,
         QStringLiteral("1 utført, 2 ikke nådd"), {}},
        {"a stop seen between items", {"o1", "w2", "o3"}, {done, done, notReached}, true,
         QStringLiteral("2 utført, 1 ikke nådd"), {}},
        {"the silent cancel ends the batch", {"o1", "a2", "o3"}, {done, notReached, notReached}, true,
         QStringLiteral("1 utført, 2 ikke nådd"), {}},
        {"no items", {}, {}, false, QString(), {}},
        {"a failure ends work that stands or falls as a whole", {"o1", "f2", "o3"}, {done, failed, notReached}, true,
         QStringLiteral("1 utført, 1 feilet, 1 ikke nådd"), {QStringLiteral("f2: Objektet er låst")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> waiting{0};
        // The work writes this through a reference from the task, so it is read only after
        // task.Wait().
        TQivBatchResult result;
        QStringList log;
        double percent = -1;
        TQivTask task = TQivTask::Start(
            nullptr, [&](TQivTaskContext& ctx) { result = QivRunBatch(ctx, c.items, [&](TQivBatchItem& i) { doItem(i, waiting); }, c.stopAtFailure); },
            {.OnProgress =
                 [&](const TQivTaskProgress& p) {
                     log << p.LogLines;
                     if (p.Percent >= 0)
                         percent = p.Percent;
                 },
             .OnFinished = nullptr});
        // The stop is sent only once the item waits, or it could end the batch during o1. The
        // silent cancel never raises the count, so the end of the task also ends this wait. A
        // batch that stops at a failure needs no Cancel.
        if (c.stopped && !c.stopAtFailure) {
            ASSERT_TRUE(WaitUntil([&] { return waiting.load() == 1 || !task.Running(); }));
            task.Cancel();
        }
        task.Wait();
        // The task may be over before its progress has been delivered to this thread. An empty
        // batch is not expected to report a percentage, so it is let through at once.
        ASSERT_TRUE(WaitUntil([&] { return percent >= 0 || c.items.isEmpty(); }));
        QCoreApplication::processEvents();
        // Asserted and not just expected, because the loop below indexes the results by the
        // expected count.
        ASSERT_EQ(result.Items.size(), c.outcomes.size());
        for (qsizetype i = 0; i < c.outcomes.size(); ++i) {
            EXPECT_EQ(result.Items[i].State, c.outcomes[i].State) << "item " << i;
            EXPECT_EQ(result.Items[i].Message, c.outcomes[i].Message) << "item " << i;
        }
        // Stopped is also true when the silent cancel or a failure ended the batch, without a stop
        // from outside.
        EXPECT_EQ(result.Stopped, c.stopped);
        EXPECT_EQ(result.Summary(), c.summary);
        EXPECT_EQ(log, c.log);
    }
}

TEST(Batch, ProgressGoesPerItemAndWithinALongItem)
{
    std::atomic<int> waiting{0};
    TQivTask task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
        QivRunBatch(ctx, {QStringLiteral("o1"), QStringLiteral("l2"), QStringLiteral("o3"), QStringLiteral("o4")},
                    [&](TQivBatchItem& i) { doItem(i, waiting); });
    });
    // Half of the second of four items.
    ASSERT_TRUE(WaitUntil([&] { return waiting.load() == 1; }));
    // One finished item plus half of the next is 1.5 of 4, which is 37.5 percent. The value is
    // read straight from the task, so no callback is needed.
    EXPECT_EQ(task.LatestProgress().Percent, 37.5);
    EXPECT_EQ(task.LatestProgress().Status, QStringLiteral("2 av 4: l2 - halvveis"));
    // Ends the pause that l2 is still in, so that Wait can return. Items o3 and o4 are never
    // started.
    task.Cancel();
    task.Wait();
    EXPECT_EQ(task.Outcome().State, TQivTaskOutcome::tsStopped);
}

} // namespace
