#pragma once
// Query datasets and the database connection over a session, and routines that run SQL directly
// on a session (select one text, next sequence value, execute, open a query, a row's ROWID).
#include "basis/L1DBBasis.h"
#include "basis/QIV_DOABasis.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

class TL1BaseDOAQueryDataset : public TInterfacedObject, public IL1QueryDataset {
public:
    TL1BaseDOAQueryDataset();
    ~TL1BaseDOAQueryDataset() override;
    QString GetSQL() override;
    void SetSQL(const QString& Value) override;
    TOracleDataSet* GetDataset() override { return fDataset; }
    void SetDataset(TOracleDataSet* Value) override;
    void Open() override;
    void Close() override;
    virtual QString ClassName() const { return QStringLiteral("TL1BaseDOAQueryDataset"); }

protected:
    TOracleDataSet* fDataset;
};

class TL1DOAQueryDataset : public TL1BaseDOAQueryDataset {
public:
    explicit TL1DOAQueryDataset(TOracleSession* i_Session);
    QString ClassName() const override { return QStringLiteral("TL1DOAQueryDataset"); }
};

class TQIVDatabaseConnection : public TQIVDOADBServices, public IQIVDatabaseConnection_DOA {
public:
    TQIVDatabaseConnection(TOracleSession* i_session, bool i_ownsSession);
    QivRef<IL1QueryDataset> CreateQueryDataset() override;
    TOracleSession* GetSession() override { return fSession; }
    QString ClassName() const override { return QStringLiteral("TQIVDatabaseConnection"); }
};

// A new executed query on the session; the caller frees it.
TOracleQuery* L1OpenQuery(TOracleSession* ASession, const QString& ASQL);
// The first column of the first row as text; empty without a row.
QString L1SelectString(TOracleSession* ASession, const QString& ASQL);
void L1ExecuteSQL(TOracleSession* ASession, const QString& ASQL);
int L1GetNextSequenceValue(TOracleSession* ASession, const QString& ASequenceName);
QString L1GetRowIdByKey(TOracleSession* ASession, const QString& ATableName, const QString& AKeyField, int AKeyValue);
QString L1GetRowIdByTwoKeys(TOracleSession* ASession, const QString& ATableName, const QString& AKeyField1,
                            int AKeyValue1, const QString& AKeyField2, int AKeyValue2);
QString L1GetRowIdByKeyAndText(TOracleSession* ASession, const QString& ATableName, const QString& AKeyField1,
                               int AKeyValue1, const QString& AKeyField2, const QString& AKeyValue2);
