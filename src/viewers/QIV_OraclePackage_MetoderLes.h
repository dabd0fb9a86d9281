#pragma once
// Wrapper of the server package QIV_METADATA.METODER_LES, which answers questions about the
// metadata tables (the copy set-up type of a table and its name). Bound to a session through
// IQivDBServices::AssignConnectionTo; it never commits.
#include "media/QIV_OraclePackage_MediaCall.h"
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>

class TMetoderLes : public TOracleQuery {
    Q_OBJECT
public:
    explicit TMetoderLes(QObject* owner = nullptr) : TOracleQuery(owner) {}

    static const TQivPackageRoutines& Routines();

    // The copy set-up type id of the table; the server raises when the table has none.
    QVariant GetKopiOppsettTypeForTab(const QVariant& ITabellId);
    // The name of a copy set-up type.
    QVariant GetKopiOppsettTypeNavn(const QVariant& ITypeId);
};
