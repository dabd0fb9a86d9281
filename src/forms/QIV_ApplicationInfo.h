#pragma once
// Application information: whether the database holds an information page for a table (object
// type), application and platform, and the page itself. One wrapper of the server package
// serves every caller, always on the session of the last one.
#include "platform/common/QivInterface.h"

#include <QString>

class IQivDBServices;
class TQivApplicationInfo;

// The platform this program passes.
constexpr int QivApplicationInfoPlatform = 1;

// Makes the shared wrapper when there is none and gives it the services' session.
void QivPrepareApplicationInfo(const QivRef<IQivDBServices>& i_dbServices);
// True when a page exists. A database that cannot answer is traced and taken as no page.
bool QivHasApplicationInfo(const QivRef<IQivDBServices>& i_dbServices, int i_objectTypeID, int i_applicationID,
                           int i_platformID);
// The page's HTML. Database errors propagate.
QString QivGetApplicationInfo(const QivRef<IQivDBServices>& i_dbServices, int i_objectTypeID, int i_applicationID,
                              int i_platformID);
// The shared wrapper (null before the first use).
TQivApplicationInfo* QivApplicationInfoPackage();
// Frees the shared wrapper (at the end of the program).
void QivFreeApplicationInfo();
