#pragma once
// The basic library's generic query dataset and database connection interfaces.
#include "basis/QIV_DOABasis.h"
#include "platform/common/QivInterface.h"
#include "platform/oracle/OracleTypes.h"

#include <QString>

class TOracleDataSet;
class TOracleSession;

class IL1QueryDataset : public virtual IInterface {
public:
    QIV_INTERFACE("{A8763121-90EE-11D2-AB74-0060977396E7}")
    virtual QString GetSQL() = 0;
    virtual void SetSQL(const QString& Value) = 0;
    virtual TOracleDataSet* GetDataset() = 0;
    virtual void SetDataset(TOracleDataSet* Value) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
};

class IQIVDatabaseConnection : public virtual IQivDBServices {
public:
    QIV_INTERFACE("{1AF51542-A648-11D3-8737-00500440EA8A}")
    virtual QivRef<IL1QueryDataset> CreateQueryDataset() = 0;
};

class IQIVDatabaseConnection_DOA : public virtual IQIVDatabaseConnection {
public:
    QIV_INTERFACE("{F27B0823-E556-11D4-881E-00500440EA8A}")
    virtual TOracleSession* GetSession() = 0;
};

// True for the field types that hold text (string, small integer, memos, fixed char, wide
// string, CLOB).
bool L1IsStringFieldType(TFieldType AFieldType);
