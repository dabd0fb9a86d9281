#include "basis/QIV_DatasetThread.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleError.h"

#include <QList>
#include <QMutex>
#include <QScopeGuard>
#include <algorithm>
#include <memory>

namespace {

QMutex gBusyLock;
QList<TOracleSession*> gBusySessions;
// The searches running, to be found by their dataset. A search is held here from its start until
// its completion comes or its dataset's owner ends it, and no longer (GUI thread only).
QList<std::shared_ptr<TQIVDataSetThread>> gSearches;

std::shared_ptr<TQIVDataSetThread> takeSearch(const TQIVDataSetThread* ASearch)
{
    for (qsizetype i = 0; i < gSearches.size(); ++i)
        if (gSearches[i].get() == ASearch)
            return gSearches.takeAt(i);
    return nullptr;
}

void addBusy(TOracleSession* ASession)
{
    QMutexLocker l(&gBusyLock);
    if (gBusySessions.contains(ASession))
        throw Exception(QStringLiteral("Duplicates not allowed"));
    gBusySessions << ASession;
}

void removeBusy(TOracleSession* ASession)
{
    QMutexLocker l(&gBusyLock);
    gBusySessions.removeAll(ASession);
}

} // namespace

bool QivSessionHasDataSetThread(TOracleSession* ASession)
{
    QMutexLocker l(&gBusyLock);
    return gBusySessions.contains(ASession);
}

TQIVDataSetThread::TQIVDataSetThread(TOracleDataSet* ADataSet, TQIVDatasetThreadTerminate AOnTerminate)
    : fOracleDataSet(ADataSet), fOnTerminate(std::move(AOnTerminate)), fSession(ADataSet->Session())
{
    addBusy(fSession);
}

TQIVDataSetThread::~TQIVDataSetThread()
{
    removeBusy(fSession);
}

void TQIVDataSetThread::Completed(const TQivTaskOutcome& AOutcome)
{
    if (fEnded)
        return;
    // A stop that came when the statement had ended already leaves the search done: its rows
    // are read and shown.
    const bool opened = AOutcome.State == TQivTaskOutcome::tsStopped && fOracleDataSet && fOracleDataSet->Active();
    if (AOutcome.State != TQivTaskOutcome::tsDone && !opened) {
        fOracleError = true;
        fErrorMessage = AOutcome.Error;
        // A statement broken on the user's request is a stop, not a failure.
        fStopped = AOutcome.State == TQivTaskOutcome::tsStopped;
        if (AOutcome.State == TQivTaskOutcome::tsFailed && AOutcome.Exception) {
            try {
                std::rethrow_exception(AOutcome.Exception);
            } catch (const EOracleError& e) {
                fStopped = e.ErrorCode() == OraCode::Cancelled;
            } catch (...) {
            }
        }
        // Every other failure, not only a database error, is shown, as a plain message.
        if (AOutcome.State == TQivTaskOutcome::tsFailed && !fStopped)
            QivTell(fErrorMessage, mtCustom);
    }
    if (fOnTerminate)
        fOnTerminate(this);
}

void QivEndDataSetThread(TOracleDataSet* ADataSet)
{
    const auto found = std::find_if(gSearches.cbegin(), gSearches.cend(), [ADataSet](const auto& s) {
        return s->fOracleDataSet == ADataSet && !s->fEnded;
    });
    if (found == gSearches.cend())
        return;
    const std::shared_ptr<TQIVDataSetThread> search = *found;
    search->fEnded = true;
    search->fOnTerminate = nullptr;
    if (TOracleSession* session = ADataSet->Session())
        session->BreakExecution();
    search->fTask.Wait();
    // Nothing is left to be told: the search goes now, and its completion, delivered or dropped
    // as the program ends, finds nothing.
    takeSearch(search.get());
}

void QivStopDataSetThread(TOracleDataSet* ADataSet)
{
    const auto found = std::find_if(gSearches.cbegin(), gSearches.cend(), [ADataSet](const auto& s) {
        return s->fOracleDataSet == ADataSet && !s->fEnded;
    });
    if (found != gSearches.cend())
        (*found)->fTask.Cancel();
    else if (TOracleSession* session = ADataSet->Session())
        session->BreakExecution();
}

void QivStartDataSetThread(TOracleDataSet* ADataSet, const TOracleSQL& ASQL, TQIVDatasetThreadTerminate AOnTerminate)
{
    QIV_ASSERT(ADataSet != nullptr);
    QIV_ASSERT(!ASQL.IsEmpty());
    if (QivSessionHasDataSetThread(ADataSet->Session()))
        throw Exception(QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
    ADataSet->SetSQL(ASQL);
    QivStartDataSetThread(ADataSet, QString(), std::move(AOnTerminate));
}

void QivStartDataSetThread(TOracleDataSet* ADataSet, const QString& ASQL, TQIVDatasetThreadTerminate AOnTerminate)
{
    QIV_ASSERT(ADataSet != nullptr);
    if (QivSessionHasDataSetThread(ADataSet->Session()))
        throw Exception(QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
    ADataSet->Close();
    if (!ASQL.isEmpty())
        ADataSet->SetSQL(ASQL);
    TL1DebugSection section(QStringLiteral("TQIVDataSetThread.Create"));
    std::shared_ptr<TQIVDataSetThread> search(new TQIVDataSetThread(ADataSet, std::move(AOnTerminate)));
    // The completion comes on the GUI thread whatever becomes of the caller's windows: it ends
    // the session's busy state, which lasts until the caller's handler has returned. It holds
    // the search only weakly: the task, and the completion with it, may go on another thread. A
    // search waits for the server: it takes no place of the computing work.
    search->fTask = TQivTask::Start(
        nullptr,
        [ADataSet](TQivTaskContext& AContext) {
            // Stopped while it waited for its turn: it never reaches the server. Stopped later,
            // its statement is broken, also one that was only about to begin.
            AContext.ThrowIfCanceled();
            TOracleSession* session = ADataSet->Session();
            const auto breaks = AContext.OnCancel([session] {
                if (session)
                    session->BreakExecution();
            });
            if (session)
                session->SetBreakAskedBefore([&AContext] { return AContext.Canceled(); });
            const auto asked = qScopeGuard([session] {
                if (session)
                    session->SetBreakAskedBefore(nullptr);
            });
            ADataSet->SetActive(true);
        },
        {.OnProgress = nullptr, .OnFinished = [weak = std::weak_ptr<TQIVDataSetThread>(search)](const TQivTaskOutcome& o) {
             if (const std::shared_ptr<TQIVDataSetThread> running = takeSearch(weak.lock().get()))
                 running->Completed(o);
         }},
        {.Kind = tkWaiting, .Caption = {}});
    gSearches << search;
}
