#pragma once
// Wrapper of the server package QIV_METADATA.QIV_APPLICATION_INFO: the information pages (HTML)
// that the database holds per object type, application and platform.
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>
#include <memory>

class TQivApplicationInfo : public TOracleQuery {
    Q_OBJECT
public:
    explicit TQivApplicationInfo(QObject* owner = nullptr) : TOracleQuery(owner) {}
    // The page's HTML; the caller owns the locator. Database errors propagate (nothing is left
    // behind).
    std::unique_ptr<TLOBLocator> GetInfo(const QVariant& IObjectType, const QVariant& IApplicationId,
                                         const QVariant& IPlatformId);
    // Non-zero when a page exists.
    QVariant HasInfo(const QVariant& IObjectType, const QVariant& IApplicationId, const QVariant& IPlatformId);
};
