#pragma once
// The contract between the host and the viewer packages. A package is either a plug-in (a shared
// library exporting RegisterPackage and UnRegisterPackage) or the same code linked into the
// program and registered under its package file name.
//
// A plug-in describes itself before any of its code runs, with one QObject class:
//
//   class TQivViewerPackagePlugin : public QObject {
//       Q_OBJECT
//       Q_PLUGIN_METADATA(IID QIV_DYNAMIC_LOAD_PACKAGE_IID FILE "QivPackage.json")
//   };
//
// The package template of the viewers (viewers/QIV_ViewerPackage.h) writes it and the two entry
// points once for every package. kolvane_add_package (cmake/KolvaneLayers.cmake) writes QivPackage.json with the version of the
// program the package is built for. The host loads a file only when it names this interface and
// the host's own version (QivPackageVersion): a package shares the host's libraries and class
// layouts, so one built for another version is refused.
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

// The identity of the package interface, which a plug-in names in its description.
#define QIV_DYNAMIC_LOAD_PACKAGE_IID "{BFB4EE47-5298-11D6-90F5-0004761B9FAF}"

class IQIVDynamicLoadPackage : public virtual IInterface {
public:
    QIV_INTERFACE(QIV_DYNAMIC_LOAD_PACKAGE_IID)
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

// The version a package must be built for to be loaded: the program's own.
QString QivPackageVersion();

// The entry points every package exports (extern "C") under these names.
inline constexpr const char* QivRegisterPackageEntry = "RegisterPackage";
inline constexpr const char* QivUnRegisterPackageEntry = "UnRegisterPackage";
using TQivLoadableModuleRegisterFunction = void (*)(const QivRef<IQIVApplication>& AnApplication,
                                                     QivRef<IQIVDynamicLoadPackage>& Result);
using TQivLoadableModuleUnRegisterFunction = bool (*)();
