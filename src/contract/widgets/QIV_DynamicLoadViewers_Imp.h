#pragma once
// The package object every viewer package keeps: its viewer classes and operation handlers.
#include "contract/QIV_DynamicLoadViewers.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

// Viewer frame classes; a class is identified by its record.
class TQivDynamicLoadViewerList {
public:
    // Keeps an existing class at its index.
    int Add(const TQivViewerFrameClass* AViewer);
    // Letter case ignored.
    int IndexOf(const QString& AClassName) const;
    int IndexOf(const TQivViewerFrameClass* AViewer) const { return fItems.indexOf(AViewer); }
    void Insert(int AIndex, const TQivViewerFrameClass* AViewer) { fItems.insert(AIndex, AViewer); }
    void Remove(const TQivViewerFrameClass* AViewer) { fItems.removeAll(AViewer); }
    int Count() const { return fItems.size(); }
    const TQivViewerFrameClass* Item(int AIndex) const { return fItems.at(AIndex); }
    void Clear() { fItems.clear(); }
private:
    QList<const TQivViewerFrameClass*> fItems;
};

struct TQivOperationNameHandlerConnection {
    QivRef<IQivOperationHandler> FHandler;
    QString FName;
};

class TQivOperationNameHandlerConnectionList {
public:
    int Add(std::unique_ptr<TQivOperationNameHandlerConnection> AItem);
    int Count() const { return int(fItems.size()); }
    TQivOperationNameHandlerConnection* GetItem(int AIndex) const { return fItems.at(AIndex).get(); }
    void SetItem(int AIndex, std::unique_ptr<TQivOperationNameHandlerConnection> AItem);
    void Clear() { fItems.clear(); }
private:
    std::vector<std::unique_ptr<TQivOperationNameHandlerConnection>> fItems;
};

class TQivDynamicLoadPackage : public TInterfacedObject, public IQivDynamicLoadPackageEx {
public:
    TQivDynamicLoadPackage() = default;
    ~TQivDynamicLoadPackage() override;

    QivRef<IQIVObjectViewer> CreateViewer(const QString& ViewerName,
                                          const QivRef<IQIVDynamicLoadViewerData>& ViewerData) override;
    bool ViewerExists(const QString& ViewerName) override;
    QString GetViewerList() override;
    void InitializePackage(const QivRef<IQIVDynamicLoadPackageData>& PackageData) override;

    int AddViewer(const TQivViewerFrameClass* AViewer) override;
    int AddOperationHandler(const QString& AName, const QivRef<IQivOperationHandler>& AHandler) override;
    void RegisterOperationHandlers(const QivRef<IQIVApplication>& AnApplication) override;
    bool CanUnregister() override;
    void AssertIfRefCountIsLarge() override;

    // The references held on this object (the caller's own temporary ones not counted).
    long RefCount() const { return weak_from_this().use_count(); }
    // The viewers made by this package that still exist, as objects or as controls. Their code
    // is the package's: while one exists the package is not let go.
    int LiveViewerCount();

private:
    struct TMadeViewer {
        std::weak_ptr<IQIVObjectViewer> Viewer;
        QPointer<QWidget> Control;
    };
    std::vector<TMadeViewer> FMadeViewers;
    TQivDynamicLoadViewerList FViewerList;
    TQivOperationNameHandlerConnectionList FOperationHandlerList;
    QivRef<IQIVDynamicLoadPackageData> FPackageData;
};

// The state a package unit keeps: its one package object and the application it was given.
// RegisterPackage and UnRegisterPackage of a package are written with it. ASetup adds the
// package's viewer classes and operation handlers; it runs whenever the package object is made,
// so a package released by UnRegisterPackage can be registered again (reloading the viewers).
class TQivPackageUnit {
public:
    using TSetup = std::function<void(IQivDynamicLoadPackageEx& APackage)>;
    explicit TQivPackageUnit(TSetup ASetup);
    ~TQivPackageUnit();
    IQivDynamicLoadPackageEx* Package() const { return fPackage.get(); }
    // Asserts the application, keeps it, registers the operation handlers, answers the package.
    QivRef<IQIVDynamicLoadPackage> RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
    // When the package may be unregistered: releases it and answers True; else False.
    bool UnRegisterPackage();
    // A viewer class that a unit of the package adds besides those of ASetup: it is added to the
    // package now and whenever the package is made again; a class already there keeps its place.
    // Answers its index in the package (-1 while the package is released).
    int AddViewer(const TQivViewerFrameClass* AViewer);
    QivRef<IQIVApplication> Application() const { return fApplication; }
private:
    void MakePackage();
    TSetup fSetup;
    QList<const TQivViewerFrameClass*> fAddedViewers;
    QivRef<TQivDynamicLoadPackage> fPackage;
    QivRef<IQIVApplication> fApplication;
};
