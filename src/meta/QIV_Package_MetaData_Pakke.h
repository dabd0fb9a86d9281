#pragma once
// The wrapper of the metadata schema's generic methods package (MERGE_ENTITIES).
#include "platform/oracle/OracleQuery.h"

#include <QPointer>
#include <QString>
#include <QVariant>

// Calls the routines of the generic methods package by position on its package query, whose
// session the caller gives; the call runs in the session's transaction (no commit).
class TPackage_PAKKA {
public:
    // The package query (not owned: a query that is gone counts as none).
    TOracleQuery* OraclePackage() const { return fOraclePackage; }
    void SetOraclePackage(TOracleQuery* i_package) { fOraclePackage = i_package; }
    // The package's name as called, with its schema when it has one ("QIV_METADATA.METODER").
    QString PackageName() const { return fPackageName; }
    void SetPackageName(const QString& i_name) { fPackageName = i_name; }
    void MERGE_ENTITIES(const QString& i_schemaName, const QVariant& TABLE_ID, const QVariant& MERGE_IDS,
                        const QVariant& TO_ID);

private:
    QPointer<TOracleQuery> fOraclePackage;
    QString fPackageName;
};

// The one wrapper instance the meta controller uses.
TPackage_PAKKA* Package_PAKKA();
