/*
 * Works through a list of items in order inside a task, turning the way each callback ends into an
 * outcome and the item's place into an overall percent. QivRunBatch sizes the result before the
 * loop, so an item it does not get to keeps the default bsNotReached. The item object passed to
 * the callback reports through the same percent and text helpers as the loop, and a skip leaves
 * the callback as an exception that the loop catches.
 */
#include "platform/common/QivBatch.h"

namespace {

// Index 1 of 4 at half way gives 100 * 1.5 / 4 = 37.5. The clamp keeps an item within its own
// share, and an empty batch counts as 100.
double overallPercent(int AIndex, int ACount, double AFraction)
{
    return ACount > 0 ? 100.0 * (AIndex + qBound(0.0, AFraction, 1.0)) / ACount : 100.0;
}

QString itemStatus(int AIndex, int ACount, const QString& AName)
{
    const QString head = QStringLiteral("%1 av %2").arg(AIndex + 1).arg(ACount);
    return AName.isEmpty() ? head : head + QStringLiteral(": ") + AName;
}

} // namespace

void TQivBatchItem::Progress(double AFraction, const QString& AStatus)
{
    Task.Progress(overallPercent(Index, Count, AFraction),
                  AStatus.isEmpty() ? itemStatus(Index, Count, Name)
                                    : itemStatus(Index, Count, Name) + QStringLiteral(" - ") + AStatus);
}

void TQivBatchItem::Skip(const QString& AReason)
{
    throw EQivBatchSkip(AReason);
}

int TQivBatchResult::CountOf(TQivBatchOutcome::TState AState) const
{
    int n = 0;
    for (const TQivBatchOutcome& o : Items)
        if (o.State == AState)
            ++n;
    return n;
}

QString TQivBatchResult::Summary() const
{
    const std::pair<TQivBatchOutcome::TState, QString> kinds[] = {
        {TQivBatchOutcome::bsDone, QStringLiteral("utført")},
        {TQivBatchOutcome::bsFailed, QStringLiteral("feilet")},
        {TQivBatchOutcome::bsSkipped, QStringLiteral("hoppet over")},
        {TQivBatchOutcome::bsNotReached, QStringLiteral("ikke nådd")},
    };
    QStringList parts;
    for (const auto& [state, text] : kinds)
        if (const int n = CountOf(state))
            parts << QStringLiteral("%1 %2").arg(n).arg(text);
    return parts.join(QStringLiteral(", "));
}

TQivBatchResult QivRunBatch(TQivTaskContext& ATask, const QStringList& AItemNames,
                            const std::function<void(TQivBatchItem&)>& ADo, bool AStopAtFailure)
{
    TQivBatchResult result;
    const int count = int(AItemNames.size());
    result.Items.resize(count);
    for (int i = 0; i < count; ++i) {
        if (ATask.Canceled()) {
            result.Stopped = true;
            break;
        }
        TQivBatchItem item(ATask, i, count, AItemNames[i]);
        ATask.Progress(overallPercent(i, count, 0), itemStatus(i, count, AItemNames[i]));
        TQivBatchOutcome& outcome = result.Items[i];
        // EQivBatchSkip and EAbort derive from Exception, so their handlers must come before its
        // handler, or a skip or a stop would be recorded as a failure.
        try {
            ADo(item);
            outcome.State = TQivBatchOutcome::bsDone;
        } catch (const EQivBatchSkip& e) {
            outcome = {TQivBatchOutcome::bsSkipped, e.Message()};
        } catch (const EAbort&) {
            // The outcome is not assigned here, so it stays bsNotReached.
            result.Stopped = true;
            break;
        } catch (const Exception& e) {
            outcome = {TQivBatchOutcome::bsFailed, e.Message()};
        } catch (const std::exception& e) {
            outcome = {TQivBatchOutcome::bsFailed, QString::fromUtf8(e.what())};
        }
        if (outcome.State != TQivBatchOutcome::bsDone)
            ATask.Log(AItemNames[i] + QStringLiteral(": ") + outcome.Message);
        ATask.Progress(overallPercent(i + 1, count, 0));
        if (AStopAtFailure && outcome.State == TQivBatchOutcome::bsFailed) {
            // A failure in the last item leaves Stopped false, since no items remained.
            result.Stopped = i + 1 < count;
            break;
        }
    }
    return result;
}
