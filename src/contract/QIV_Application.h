#pragma once
// The application interface: what viewer packages and the shell's own windows get of the host.
#include "basis/QIV_Postoffice.h"
#include "platform/common/QivInterface.h"
#include "contract/QIV_EventHandlers.h"
#include "contract/QIV_ViewerFactory.h"

#include <QString>

class IQIVMetaController;
class IQIVMetaData;
class IQivDirectoryController;
class IQiv_DBregister;
class IQivDBServices;
class IQivOperationHandler;
class TOracleSession;

class IQIVApplication : public virtual IInterface {
public:
    QIV_INTERFACE("{BFB4EE43-5298-11D6-90F5-0004761B9FAF}")
    virtual QivRef<IQIVPostOffice> PostOffice() = 0;
    virtual QivRef<IQIVMetaController> MetaController() = 0;
    virtual QivRef<IQIVMetaData> MetaData() = 0;
    // The facade of the explorer's directory controller (data sources, saved lists, tools).
    virtual QivRef<IQivDirectoryController> DirectoryController() = 0;
    virtual QivRef<IQIVViewerFactory> ViewerFactory() = 0;
    virtual QivRef<IQiv_DBregister> DBRegister() = 0;
    virtual QivRef<IQivDBServices> DBServices() = 0;
    virtual IQIVEventHandlers* EventHandlers() = 0;
    // A new session with the main session's logon; the caller owns it.
    virtual TOracleSession* CreateSession() = 0;
    // Sets the handler on every operation of that exact name; False when none has it.
    virtual bool RegisterOperationHandler(const QString& OperationName,
                                          const QivRef<IQivOperationHandler>& OperationHandler) = 0;
    // Connects ASession with the main session's logon (and its after-logon event).
    virtual void InitializeSession(QObject* ASession) = 0;
    virtual void RegisterOnIdleEventHandler(const TQivIdleEventHandler& AnEventHandler) = 0;
    virtual void UnRegisterOnIdleEventHandler(const TQivIdleEventHandler& AnEventHandler) = 0;
};

// The main data module as application interface; an assertion when it does not exist.
QivRef<IQIVApplication> GetQivApplication();
// The main data module makes itself the application while it exists (null when it goes). The
// layers below the shell and the packages reach it through GetQivApplication only.
void QivSetApplication(IQIVApplication* AnApplication);
