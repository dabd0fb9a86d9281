#include "basis/QIV_DatasetThread.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"

#include <QList>
#include <QMutex>
#include <memory>

namespace {

QMutex gBusyLock;
QList<TOracleSession*> gBusySessions;
// The searches running, to be found by their dataset (GUI thread only).
QList<TQIVDataSetThread*> gSearches;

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
    gSearches << this;
}

TQIVDataSetThread::~TQIVDataSetThread()
{
    gSearches.removeAll(this);
    removeBusy(fSession);
}

void TQIVDataSetThread::Completed(const TQivTaskOutcome& AOutcome)
{
    if (fEnded)
        return;
    if (AOutcome.State != TQivTaskOutcome::tsDone) {
        fOracleError = true;
        fErrorMessage = AOutcome.Error;
        // Every failure, not only a database error, is shown, as a plain message.
        if (AOutcome.State == TQivTaskOutcome::tsFailed)
            QivTell(fErrorMessage, mtCustom);
    }
    if (fOnTerminate)
        fOnTerminate(this);
}

void QivEndDataSetThread(TOracleDataSet* ADataSet)
{
    for (TQIVDataSetThread* search : gSearches) {
        if (search->fOracleDataSet != ADataSet || search->fEnded)
            continue;
        search->fEnded = true;
        search->fOnTerminate = nullptr;
        if (TOracleSession* session = ADataSet->Session())
            session->BreakExecution();
        search->fTask.Wait();
        // What is left of the search is its completion, which only frees it. The search lets
        // the task go, so that both go with the completion even when it is never delivered (the
        // program ends first).
        search->fTask = TQivTask();
        return;
    }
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
    std::shared_ptr<TQIVDataSetThread> owner(new TQIVDataSetThread(ADataSet, std::move(AOnTerminate)));
    TQIVDataSetThread* search = owner.get();
    // The completion comes on the GUI thread whatever becomes of the caller's windows: it ends
    // the session's busy state. The search belongs to it, and goes when the caller's handler has
    // returned (or with the task, when the completion is dropped).
    search->fTask = TQivTask::Start(nullptr, [ADataSet](TQivTaskContext&) { ADataSet->SetActive(true); },
                                    {.OnProgress = nullptr, .OnFinished = [owner](const TQivTaskOutcome& o) mutable {
                                         const std::shared_ptr<TQIVDataSetThread> self = std::move(owner);
                                         self->Completed(o);
                                     }});
}
