#pragma once
// The contract between the host and the viewer packages. A package is either a shared library
// exporting RegisterPackage and UnRegisterPackage, or the same code linked into the program and
// registered under its package file name.
#include "basis/QIV_Basis.h"
#include "platform/common/QivInterface.h"

#include <QString>
#include <functional>

class IQIVApplication;
class IQivOperationHandler;
class TQIV_DOAMetaController;

// A viewer frame class as a package lists it: the class name and its virtual constructor
// (owner, meta controller, table id), which answers the new frame's viewer interface.
struct TQivViewerFrameClass {
    QString ClassName;
    std::function<QivRef<IQIVObjectViewer>(QObject* AOwner, TQIV_DOAMetaController* AMetaController, int ATableId)>
        Create;
};

class IQIVDynamicLoadViewerData : public virtual IInterface {
public:
    QIV_INTERFACE("{BFB4EE46-5298-11D6-90F5-0004761B9FAF}")
    virtual void SetMetaController(TQIV_DOAMetaController* AValue) = 0;
    virtual TQIV_DOAMetaController* GetMetaController() = 0;
    virtual void SetTableID(int AValue) = 0;
    virtual int GetTableID() = 0;
    virtual void SetOwner(QObject* AValue) = 0;
    virtual QObject* GetOwner() = 0;
};

// Nothing implements it and nothing calls it; kept for the package contract.
class IQIVDynamicLoadPackageData : public virtual IInterface {
public:
    QIV_INTERFACE("{BFB4EE45-5298-11D6-90F5-0004761B9FAF}")
};

class IQIVDynamicLoadPackage : public virtual IInterface {
public:
    QIV_INTERFACE("{BFB4EE47-5298-11D6-90F5-0004761B9FAF}")
    virtual QivRef<IQIVObjectViewer> CreateViewer(const QString& ViewerName,
                                                  const QivRef<IQIVDynamicLoadViewerData>& ViewerData) = 0;
    virtual bool ViewerExists(const QString& ViewerName) = 0;
    virtual QString GetViewerList() = 0;
    virtual void InitializePackage(const QivRef<IQIVDynamicLoadPackageData>& PackageData) = 0;
};

class IQivDynamicLoadPackageEx : public virtual IQIVDynamicLoadPackage {
public:
    virtual int AddViewer(const TQivViewerFrameClass* AViewer) = 0;
    virtual int AddOperationHandler(const QString& AName, const QivRef<IQivOperationHandler>& AHandler) = 0;
    virtual void RegisterOperationHandlers(const QivRef<IQIVApplication>& AnApplication) = 0;
    virtual bool CanUnregister() = 0;
    virtual void AssertIfRefCountIsLarge() = 0;
};

// The entry points every package exports (extern "C") under these names.
inline constexpr const char* QivRegisterPackageEntry = "RegisterPackage";
inline constexpr const char* QivUnRegisterPackageEntry = "UnRegisterPackage";
using TQivLoadableModuleRegisterFunction = void (*)(const QivRef<IQIVApplication>& AnApplication,
                                                     QivRef<IQIVDynamicLoadPackage>& Result);
using TQivLoadableModuleUnRegisterFunction = bool (*)();
