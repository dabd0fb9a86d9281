#pragma once
// A stored-procedure package component over a session, and the wrapper of the metadata
// schema's generic methods package (MERGE_ENTITIES).
#include "platform/oracle/OracleQuery.h"

#include <QPointer>
#include <QVariant>
#include <QVariantList>

// Calls routines of one database package. With positional parameters the arguments are bound
// in order as :p1, :p2 ...; the call runs in the session's transaction (no commit).
class TOraclePackage : public TOracleQuery {
    Q_OBJECT
public:
    explicit TOraclePackage(QObject* owner = nullptr) : TOracleQuery(owner) {}
    QString PackageName() const { return fPackageName; }
    void SetPackageName(const QString& i_name) { fPackageName = i_name; }
    bool ParameterMode_Positional() const { return fPositional; }
    void SetParameterModePositional(bool i_value) { fPositional = i_value; }
    // Runs "begin <package>.<procedure>(:p1, ...); end;" with the arguments (texts, integers,
    // floats; a null variant binds null text).
    void CallProcedure(const QString& i_procedureName, const QVariantList& i_arguments);

private:
    QString fPackageName;
    bool fPositional = false;
};

class TPackage_PAKKA {
public:
    TOraclePackage* OraclePackage() const { return fOraclePackage; }
    void SetOraclePackage(TOraclePackage* i_package) { fOraclePackage = i_package; }
    void MERGE_ENTITIES(const QString& i_schemaName, const QVariant& TABLE_ID, const QVariant& MERGE_IDS,
                        const QVariant& TO_ID);

private:
    // Not owned: a package that is gone counts as none.
    QPointer<TOraclePackage> fOraclePackage;
};

// The one wrapper instance the meta controller uses.
TPackage_PAKKA* Package_PAKKA();
