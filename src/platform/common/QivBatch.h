#pragma once
// Work over a list of items inside a task, one outcome per item. Each item is done on its own:
// one that fails is noted with its message and the batch goes on; one the work declines is
// skipped with its reason. A stop is seen between items and, through the task's context, inside
// a long item; the items not begun then are "not reached". Progress goes per item.
//
//   TQivBatchResult r = QivRunBatch(ctx, names, [&](TQivBatchItem& item) {
//       if (alreadyDone(item.Index))
//           item.Skip(QStringLiteral("Er allerede behandlet"));
//       for (int part = 0; part < parts; ++part) {
//           item.Task.ThrowIfCanceled();
//           ...
//           item.Progress(double(part + 1) / parts);
//       }
//   });
//   ctx.Log(r.Summary());
//
// An item that ends in EAbort (a stop, or the silent cancel that leaves everything as it was)
// counts as not reached, and the batch ends there.
#include "platform/common/QivException.h"
#include "platform/common/QivTask.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TQivBatchOutcome {
    enum TState {
        bsNotReached, // not begun (or left as it was) because the batch was stopped
        bsDone,
        bsFailed,  // Message: what went wrong
        bsSkipped, // Message: why
    };
    TState State = bsNotReached;
    QString Message;
};

// Thrown by TQivBatchItem::Skip.
class EQivBatchSkip : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EQivBatchSkip"; }
};

// The item's side of the batch.
class TQivBatchItem {
public:
    TQivBatchItem(TQivTaskContext& ATask, int AIndex, int ACount, QString AName)
        : Task(ATask), Index(AIndex), Count(ACount), Name(std::move(AName))
    {
    }
    TQivTaskContext& Task;
    const int Index;
    const int Count;
    const QString Name;
    // How far this item is (0-1), with an optional status; the batch's percent follows.
    void Progress(double AFraction, const QString& AStatus = QString());
    // Leaves the item as skipped, with the reason.
    [[noreturn]] void Skip(const QString& AReason);
};

struct TQivBatchResult {
    QList<TQivBatchOutcome> Items;
    // Whether the batch ended before its last item.
    bool Stopped = false;
    int CountOf(TQivBatchOutcome::TState AState) const;
    // "3 utført, 1 feilet, 1 hoppet over, 2 ikke nådd" (the kinds that occur).
    QString Summary() const;
};

// Runs ADo for each of the items (named for progress and the log) in order. A failure or a skip
// is logged with the item's name. With AStopAtFailure the first failure ends the batch (work that
// stands or falls as a whole): the items after it are not reached.
TQivBatchResult QivRunBatch(TQivTaskContext& ATask, const QStringList& AItemNames,
                            const std::function<void(TQivBatchItem&)>& ADo, bool AStopAtFailure = false);
