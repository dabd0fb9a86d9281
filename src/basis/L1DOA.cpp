/*
 * Wraps an Oracle session: dataset objects that each own a TOracleDataSet, a connection that hands
 * them out on its session, and free functions that run one statement. L1OpenQuery executes,
 * L1SelectString reads one value through it, and the sequence function and the ROWID lookups by
 * number build on that value. A missing row is an empty string from L1SelectString but an
 * exception from the ROWID functions. Sessions come in as raw pointers and must not be null.
 */
#include "basis/QIV_Basis.h"
#include "basis/L1DOA.h"

#include "basis/L1basis.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// The hourglass while a statement runs (GUI thread only).
IL1Wait hourglass()
{
    // Off the GUI thread the result is an empty wait, so the cursor is not touched there. Callers
    // hold it in a local variable, which makes it last until they return.
    return QivOnGuiThread() ? L1WaitCursor()->SpawnWait() : IL1Wait();
}

QString rowIdOrRaise(TOracleSession* ASession, const QString& ATableName, const QString& ASQL)
{
    QString rowId = L1SelectString(ASession, ASQL);
    // No row and an empty value both arrive as an empty string, so one test covers both. If
    // several rows match, the first one fetched is used.
    if (rowId.isEmpty())
        throw Exception(QStringLiteral("Unable to get rowid for table: ") + ATableName + QStringLiteral("."));
    return rowId;
}

TOracleSession* assertedSession(TOracleSession* ASession)
{
    // Called from an initializer list, so the check comes before the base class gets the pointer;
    // the constructor body would be too late.
    QIV_ASSERT(ASession != nullptr);
    return ASession;
}

} // namespace

// --- Query datasets ---------------------------------------------------------------------------

TL1BaseDOAQueryDataset::TL1BaseDOAQueryDataset() : fDataset(new TOracleDataSet) {}

TL1BaseDOAQueryDataset::~TL1BaseDOAQueryDataset()
{
    delete fDataset;
}

QString TL1BaseDOAQueryDataset::GetSQL()
{
    return fDataset->SQL().trimmed();
}

void TL1BaseDOAQueryDataset::SetSQL(const QString& Value)
{
    fDataset->SetSQL(Value);
}

void TL1BaseDOAQueryDataset::SetDataset(TOracleDataSet*)
{
    // The dataset is made in the constructor and freed in the destructor; one put in from outside
    // would upset that ownership.
    L1RaiseInternalError(ClassName() + QStringLiteral(".SetDataset is not meant to be called."));
}

void TL1BaseDOAQueryDataset::Open()
{
    fDataset->SetActive(true);
}

void TL1BaseDOAQueryDataset::Close()
{
    fDataset->SetActive(false);
}

TL1DOAQueryDataset::TL1DOAQueryDataset(TOracleSession* i_Session)
{
    QIV_ASSERT(i_Session != nullptr);
    fDataset->SetSession(i_Session);
}

// --- Database connection ----------------------------------------------------------------------

TQIVDatabaseConnection::TQIVDatabaseConnection(TOracleSession* i_session, bool i_ownsSession)
    : TQIVDOADBServices(assertedSession(i_session), i_ownsSession)
{
    QIV_ASSERT(fSession != nullptr);
}

QivRef<IL1QueryDataset> TQIVDatabaseConnection::CreateQueryDataset()
{
    QIV_ASSERT(fSession != nullptr);
    return std::make_shared<TL1DOAQueryDataset>(fSession);
}

// --- Routines on a session --------------------------------------------------------------------

TOracleQuery* L1OpenQuery(TOracleSession* ASession, const QString& ASQL)
{
    QIV_ASSERT(ASession != nullptr);
    IL1Wait wait = hourglass();
    auto* q = new TOracleQuery;
    try {
        q->SetSession(ASession);
        q->SetSQL(ASQL);
        q->Execute();
    } catch (...) {
        // The caller never receives the pointer when the statement fails, so the query must be
        // freed here.
        delete q;
        throw;
    }
    return q;
}

QString L1SelectString(TOracleSession* ASession, const QString& ASQL)
{
    // Takes over the query that L1OpenQuery leaves to its caller, so it is freed on both returns
    // and on an exception.
    std::unique_ptr<TOracleQuery> q(L1OpenQuery(ASession, ASQL));
    if (q->Eof())
        return QString();
    return q->FieldAsString(0);
}

void L1ExecuteSQL(TOracleSession* ASession, const QString& ASQL)
{
    QIV_ASSERT(ASession != nullptr);
    IL1Wait wait = hourglass();
    TOracleQuery q;
    q.SetSession(ASession);
    q.SetSQL(ASQL);
    q.Execute();
}

int L1GetNextSequenceValue(TOracleSession* ASession, const QString& ASequenceName)
{
    // Each successful select uses up a sequence number, even if the caller then drops it.
    QString text = L1SelectString(ASession, QStringLiteral("SELECT ") + ASequenceName + QStringLiteral(".NextVal FROM DUAL"));
    bool ok = false;
    int value = text.toInt(&ok);
    // Empty text fails here, and so does a number beyond int: 2147483647 passes, 2147483648
    // throws.
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString L1GetRowIdByKey(TOracleSession* ASession, const QString& ATableName, const QString& AKeyField, int AKeyValue)
{
    QIV_ASSERT(ASession != nullptr);
    return rowIdOrRaise(ASession, ATableName,
                        QStringLiteral("SELECT ROWID FROM ") + ATableName + QStringLiteral(" WHERE ") + AKeyField +
                            QLatin1Char('=') + QString::number(AKeyValue));
}

QString L1GetRowIdByTwoKeys(TOracleSession* ASession, const QString& ATableName, const QString& AKeyField1,
                            int AKeyValue1, const QString& AKeyField2, int AKeyValue2)
{
    QIV_ASSERT(ASession != nullptr);
    // Both keys must match: A with 1 and B with 2 give WHERE A=1 AND B=2.
    return rowIdOrRaise(ASession, ATableName,
                        QStringLiteral("SELECT ROWID FROM ") + ATableName + QStringLiteral(" WHERE ") + AKeyField1 +
                            QLatin1Char('=') + QString::number(AKeyValue1) + QStringLiteral(" AND ") + AKeyField2 +
                            QLatin1Char('=') + QString::number(AKeyValue2));
}

QString L1GetRowIdByKeyAndText(TOracleSession* ASession, const QString& ATableName, const QString& AKeyField1,
                               int AKeyValue1, const QString& AKeyField2, const QString& AKeyValue2)
{
    QIV_ASSERT(ASession != nullptr);
    // The text is bound, never written into the statement: a journal number or a theme may hold
    // anything.
    IL1Wait wait = hourglass();
    TOracleQuery q;
    q.SetSession(ASession);
    q.SetSQL(QStringLiteral("SELECT ROWID FROM ") + ATableName + QStringLiteral(" WHERE ") + AKeyField1 +
             QLatin1Char('=') + QString::number(AKeyValue1) + QStringLiteral(" AND ") + AKeyField2 +
             QStringLiteral("=:KEYTEXT"));
    // The variable is named here without the colon that marks it in the statement, and is declared
    // before its value is set.
    q.DeclareVariable(QStringLiteral("KEYTEXT"), otString);
    q.SetVariable(QStringLiteral("KEYTEXT"), AKeyValue2);
    q.Execute();
    if (q.Eof() || q.FieldAsString(0).isEmpty())
        throw Exception(QStringLiteral("Unable to get rowid for table: ") + ATableName + QStringLiteral("."));
    return q.FieldAsString(0);
}
