#pragma once
// Viewers for a table, as the database's table-to-viewer registrations name them.
#include "basis/QIV_Basis.h"
#include "platform/common/QivInterface.h"

class IQIVMetaController;

class IQivViewerInformationList : public virtual IInterface {};

class IQIVViewerFactory : public virtual IInterface {
public:
    QIV_INTERFACE("{BFB4EE48-5298-11D6-90F5-0004761B9FAF}")
    // Null when the table has no usable viewer (or none of that name).
    virtual QivRef<IQIVObjectViewer> CreateViewer(QObject* Owner, const QivRef<IQIVMetaController>& AMetaController,
                                                  int TableId, const QString& AViewerName) = 0;
    virtual QivRef<IQivViewerInformationList> GetViewerListForTable(int ATableId) = 0;
    virtual void RegisterViewers() = 0;
    virtual void UnRegisterViewers() = 0;
};
