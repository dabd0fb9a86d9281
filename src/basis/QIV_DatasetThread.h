#pragma once
// Opens a dataset as a task of its own (platform/common/QivTask.h), so that a search does not
// freeze the window. At most one such search runs per session; a failure is shown to the user,
// and the caller hears about completion, all on the GUI thread.
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"

#include <QString>
#include <functional>

class TQIVDataSetThread;
using TQIVDatasetThreadTerminate = std::function<void(TQIVDataSetThread* i_datasetThread)>;

// One search: lives from its start until its completion handler has returned, or until its
// dataset's owner ends it.
class TQIVDataSetThread {
public:
    TQIVDataSetThread(const TQIVDataSetThread&) = delete;
    TQIVDataSetThread& operator=(const TQIVDataSetThread&) = delete;
    ~TQIVDataSetThread();
    // True when opening the dataset failed (an Oracle error, or any other failure on the worker).
    bool OracleError() const { return fOracleError; }
    // The search ended because the user stopped it (its statement was broken): a failure of no
    // search, which is not shown as an error.
    bool Stopped() const { return fStopped; }
    QString ErrorMessage() const { return fErrorMessage; }
    int ReturnValue() const { return fOracleError ? 1 : 0; }
    TOracleDataSet* DataSet() const { return fOracleDataSet; }
    // The task that opens the dataset.
    TQivTask Task() const { return fTask; }

private:
    friend void QivStartDataSetThread(TOracleDataSet*, const QString&, TQIVDatasetThreadTerminate);
    friend void QivEndDataSetThread(TOracleDataSet*);
    friend void QivStopDataSetThread(TOracleDataSet*);
    TQIVDataSetThread(TOracleDataSet* ADataSet, TQIVDatasetThreadTerminate AOnTerminate);
    void Completed(const TQivTaskOutcome& AOutcome);

    QString fErrorMessage;
    TOracleDataSet* fOracleDataSet;
    bool fOracleError = false;
    bool fStopped = false;
    // Ended by its dataset's owner: nothing is shown or told when it completes.
    bool fEnded = false;
    TQIVDatasetThreadTerminate fOnTerminate;
    TOracleSession* fSession;
    TQivTask fTask;
};

// Starts a search that opens the dataset (with ASQL as its new SQL text when not empty). Raises
// "Kan ikkje starte søk før det forrige er avslutta eller avbrutt" while one runs on the session.
void QivStartDataSetThread(TOracleDataSet* ADataSet, const QString& ASQL, TQIVDatasetThreadTerminate AOnTerminate);
// The same with the SQL's rule: SQL that holds a list's stored SQL is opened read-only.
void QivStartDataSetThread(TOracleDataSet* ADataSet, const TOracleSQL& ASQL, TQIVDatasetThreadTerminate AOnTerminate);
bool QivSessionHasDataSetThread(TOracleSession* ASession);
// Stops the search that opens ADataSet, whether its statement runs already or the search still
// waits to begin it: it ends as stopped (Stopped()), and its caller hears of it as always.
void QivStopDataSetThread(TOracleDataSet* ADataSet);
// Ends the search that opens ADataSet, if one runs: its statement is broken and the worker has let
// the dataset go when this returns, so that its owner may free it. The search's caller hears
// nothing more of it.
void QivEndDataSetThread(TOracleDataSet* ADataSet);
