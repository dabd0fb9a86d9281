#pragma once
// Wrapper of the server package QIV_FELLES.WEB_LES, which builds the web addresses of published
// objects. Bound to a session through IQivDBServices::AssignConnectionTo; it never commits.
#include "media/QIV_OraclePackage_MediaCall.h"
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>

class TWebLes : public TOracleQuery {
    Q_OBJECT
public:
    explicit TWebLes(QObject* owner = nullptr) : TOracleQuery(owner) {}

    static const TQivPackageRoutines& Routines();

    // The web address of the object; null when it has none.
    QVariant Urlforobjekt(const QVariant& ITabellId, const QVariant& IObjektId);
};
