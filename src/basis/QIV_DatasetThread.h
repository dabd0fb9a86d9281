#pragma once
// Opens a dataset on a worker thread, so that a search does not freeze the window. At most one
// such thread runs per session; the caller hears about completion on the GUI thread.
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"

#include <QString>
#include <QThread>
#include <functional>

class TQIVDataSetThread;
using TQIVDatasetThreadTerminate = std::function<void(TQIVDataSetThread* i_datasetThread)>;

class TQIVDataSetThread : public QThread {
    Q_OBJECT
public:
    TQIVDataSetThread(TOracleDataSet* ADataSet, TQIVDatasetThreadTerminate AOnTerminate);
    ~TQIVDataSetThread() override;
    // True when opening the dataset failed (an Oracle error, or any other failure on the worker).
    bool OracleError() const { return fOracleError; }
    QString ErrorMessage() const { return fErrorMessage; }
    int ReturnValue() const { return fReturnValue; }
    TOracleDataSet* DataSet() const { return fOracleDataSet; }

protected:
    void run() override;

private:
    void Completed();

    QString fErrorMessage;
    TOracleDataSet* fOracleDataSet;
    bool fOracleError = false;
    TQIVDatasetThreadTerminate fOnTerminate;
    TOracleSession* fSession;
    int fReturnValue = 0;
};

// Starts a thread that opens the dataset (with ASQL as its new SQL text when not empty). Raises
// "Kan ikkje starte søk før det forrige er avslutta eller avbrutt" while one runs on the session.
void QivStartDataSetThread(TOracleDataSet* ADataSet, const QString& ASQL, TQIVDatasetThreadTerminate AOnTerminate);
bool QivSessionHasDataSetThread(TOracleSession* ASession);

// How a failure is shown to the user (a plain message box on the GUI thread); replaceable.
std::function<void(const QString& AText)>& QivDataSetThreadShowError();
