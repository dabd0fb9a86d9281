/*
 * Runs the text of the SQL window and reports the outcome as a TResult instead of throwing. Run
 * sorts the text with QivIsSQLQuery: a query goes to the dataset, while other text must first pass
 * QivSQLWindowMayChangeData and then runs in a query object of its own. Both paths use the same
 * session, whose transaction Commit and Rollback end.
 */
#include "shell/QIV_SQLRunner.h"

#include "basis/QIV_Basis.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

namespace {

// A null AUser means that the SQL has no :usr variable to bind. Being at the end right after
// Execute means that no row was found.
bool HasRow(TOracleSession* ASession, const QString& ASQL, const QString& AUser = QString())
{
    TOracleQuery query;
    query.SetSession(ASession);
    query.SetSQL(ASQL);
    if (!AUser.isNull()) {
        query.DeclareVariable(QStringLiteral("usr"), otString);
        query.SetVariable(QStringLiteral("usr"), AUser);
    }
    query.Execute();
    return !query.Eof();
}

} // namespace

bool QivIsSQLQuery(const QString& AText)
{
    return AText.trimmed().left(6).toUpper() == QLatin1String("SELECT");
}

bool QivSQLWindowMayChangeData(TOracleSession* ASession)
{
    if (HasRow(ASession, QivSQLRoleCheck))
        return true;
    // The user name is bound: a name with a quote in it is only a name.
    return HasRow(ASession, QivSQLAccessCheck, ASession->LogonUsername());
}

// ---------------------------------------------------------------------------------------------

TQivSQLRunner::TQivSQLRunner(TOracleSession* ASession, TOracleDataSet* ADataSet)
    : fSession(ASession), fDataSet(ADataSet)
{
}

TQivSQLRunner::TResult TQivSQLRunner::Run(const QString& AText)
{
    TResult result;
    const QString statement = AText.trimmed();
    result.Query = QivIsSQLQuery(statement);
    try {
        if (result.Query) {
            fDataSet->Close();
            fDataSet->SetSQL(statement);
            fDataSet->Open();
            result.Message = QivSQLQueryDoneMessage;
            return result;
        }
        // The check is inside the try: if it fails with an exception, the error is reported and
        // the statement does not run. A refusal leaves Message and Error empty, so the caller must
        // look at Refused.
        if (!QivSQLWindowMayChangeData(fSession)) {
            result.Refused = true;
            return result;
        }
        // Closes the previous query's rows before the statement runs, after the right has been
        // checked.
        fDataSet->Close();
        TOracleQuery query;
        query.SetSession(fSession);
        query.SetSQL(statement);
        query.Execute();
        result.RowsProcessed = query.RowsProcessed();
        result.Message = QivFormat(QivSQLRowsChangedMessage, {result.RowsProcessed});
    } catch (const Exception& e) {
        result.Error = e.Message();
    } catch (const std::exception& e) {
        result.Error = QString::fromUtf8(e.what());
    }
    return result;
}

bool TQivSQLRunner::InTransaction() const
{
    // A session that is not connected answers false without being asked about a transaction.
    return fSession->Connected() && fSession->InTransaction();
}

void TQivSQLRunner::Commit()
{
    fSession->Commit();
}

void TQivSQLRunner::Rollback()
{
    fSession->Rollback();
}
