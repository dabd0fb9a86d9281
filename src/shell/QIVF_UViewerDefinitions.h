#pragma once
// Which viewer shows an object of a table: the table-to-viewer registrations of the database
// (app__tabell_viewer) as a list of connections, and the loadable-package list, in which the
// packages linked into the program and the packages loaded from files are kept by module id.
#include "contract/QIV_DynamicLoadViewers.h"

#include <QJsonObject>
#include <QLibrary>
#include <QString>
#include <memory>
#include <vector>

class IQIVApplication;
class TQIV_DOAMetaController;
class TQivMetaData_Table;
class TOracleSession;

// The message shown when a package refuses to be unregistered (it then stays loaded).
inline const QString QivCannotUnregisterPackageText = QStringLiteral("Kan ikke avinstallere pakke [%s]");
// The package file is missing or cannot be loaded (the full path).
inline const QString QivCannotLoadPackageText = QStringLiteral("Kan ikke laste pakke [%s]");
// The file does not describe itself as a viewer package (the full path).
inline const QString QivNoPackageText =
    QStringLiteral("Kan ikke laste pakke [%s]: filen er ingen fremviserpakke for dette programmet.");
// The package is built for another version of the program (the full path, the package's version,
// the program's version).
inline const QString QivWrongPackageVersionText =
    QStringLiteral("Kan ikke laste pakke [%s]: pakken er bygget for %s av programmet, men dette programmet har "
                   "versjon %s. Pakken må bygges på nytt for denne versjonen.");

// Raises one of the two texts above unless the description a package file carries (as
// QPluginLoader reads it) names the package interface and the program's own version.
void QivCheckPackageDescription(const QString& AFullPath, const QJsonObject& ADescription);

// One row of the registrations, or an empty connection (which never counts as registered) when
// switch p names another package.
class TQivTableViewerConnection {
public:
    TQivTableViewerConnection(int APriorityNumber, const QString& APackage, const QString& AViewer, int ATableId);
    // Reads the table's first registration itself, on ASession.
    TQivTableViewerConnection(TOracleSession* ASession, int ATableId);

    QivRef<IQIVObjectViewer> CreateViewer(QObject* Owner, TQIV_DOAMetaController* AMetaController, int TableId);
    // The package is listed and knows the viewer class (loads the package when needed).
    bool ViewerRegistered();

    int FTableID = 0;
    QString FViewer;
    QString FPackage;
    int FPriorityNumber = -1;
};

class TQivTableViewerConnectionList {
public:
    int Add(std::unique_ptr<TQivTableViewerConnection> AObject);
    void Insert(int Index, std::unique_ptr<TQivTableViewerConnection> AObject);
    int Count() const { return int(fItems.size()); }
    TQivTableViewerConnection* Item(int AIndex) const { return fItems.at(AIndex).get(); }
    void Clear() { fItems.clear(); }
    // The registered connection of the table with the lowest priority number (the first of
    // equals); -1 when none.
    int IndexOf(int ATableID);
    int IndexOf(int ATableID, const QString& AViewerName);
    TQivTableViewerConnection* ConnectionByTable(TQivMetaData_Table* ATable, const QString& AViewerName);
    TQivTableViewerConnection* ConnectionByTable(int ATableID, const QString& AViewerName);
private:
    std::vector<std::unique_ptr<TQivTableViewerConnection>> fItems;
};

class TQivLoadablePackage {
public:
    TQivLoadablePackage();
    // A package file: loaded and registered at once (raises when it cannot be).
    static std::unique_ptr<TQivLoadablePackage> CreateFromFile(const QString& AModuleId, const QString& AFullPath);
    // A package linked into the program: registered under AModuleId upper-cased.
    static std::unique_ptr<TQivLoadablePackage> CreateStatic(const QString& AModuleId,
                                                             const QivRef<IQIVDynamicLoadPackage>& ADynamicLoadPackage);
    // Releases the package; a loaded file is unregistered and unloaded. A package that refuses
    // to be unregistered is reported and stays loaded.
    ~TQivLoadablePackage();

    // The package, loaded and registered first when it is not yet.
    QivRef<IQIVDynamicLoadPackage> GetPackage();
    QString ModuleId() const { return FModuleId; }
    QString FullPath() const { return FFullPath; }
    bool Loaded() const { return FModule && FModule->isLoaded(); }

private:
    void Load();

    std::unique_ptr<QLibrary> FModule; // a loaded package file; none for a linked package
    QivRef<IQIVDynamicLoadPackage> FPackage;
    QString FRegProcName = QString::fromLatin1(QivRegisterPackageEntry);
    QString FUnRegProcName = QString::fromLatin1(QivUnRegisterPackageEntry);
    QString FModuleId;
    QString FFullPath;
    TQivLoadableModuleRegisterFunction FRegister = nullptr;
    TQivLoadableModuleUnRegisterFunction FUnRegister = nullptr;
};

class TQivLoadablePackageList {
public:
    int Add(std::unique_ptr<TQivLoadablePackage> AObject);
    int Count() const { return int(fItems.size()); }
    TQivLoadablePackage* Item(int AIndex) const { return fItems.at(AIndex).get(); }
    // Exact comparison of module ids; -1 when none.
    int IndexOf(const QString& AName) const;
    // Frees the packages from the last to the first.
    void Clear();
private:
    std::vector<std::unique_ptr<TQivLoadablePackage>> fItems;
};

class TQivLoadablePackageViewerData : public TInterfacedObject, public IQIVDynamicLoadViewerData {
public:
    void SetMetaController(TQIV_DOAMetaController* AValue) override { FMetaController = AValue; }
    TQIV_DOAMetaController* GetMetaController() override { return FMetaController; }
    void SetTableID(int AValue) override { FTableID = AValue; }
    int GetTableID() override { return FTableID; }
    void SetOwner(QObject* AValue) override { FOwner = AValue; }
    QObject* GetOwner() override { return FOwner; }
private:
    TQIV_DOAMetaController* FMetaController = nullptr;
    int FTableID = 0;
    QObject* FOwner = nullptr;
};

// Makes the connection list and the package list and keeps the host; FinalizeViewerDefinitions
// frees them (unregistering every package).
void InitializeViewerDefinitions(const QivRef<IQIVApplication>& AHost);
void FinalizeViewerDefinitions();
// Null before InitializeViewerDefinitions and after FinalizeViewerDefinitions.
TQivTableViewerConnectionList* QivTableViewerConnectionList();
TQivLoadablePackageList* QivLoadablePackages();
QivRef<IQIVApplication> QivViewerDefinitionsHost();

// The command line that switch p is read from (the program's own unless set).
void QivSetViewerDefinitionsArguments(const QStringList& AArguments);

// Packages linked into the program. A static-link unit records its package's RegisterPackage
// here under the package file name; QivRegisterLinkedPackages registers every recorded package
// with the host and adds it to the package list (at start-up and again after the viewers are
// reloaded). A name recorded twice (letter case ignored) keeps its first registration.
using TQivStaticRegisterFunction = std::function<QivRef<IQIVDynamicLoadPackage>(const QivRef<IQIVApplication>&)>;
void QivAddLinkedPackage(const QString& APackageFileName, TQivStaticRegisterFunction ARegister);
void QivRemoveLinkedPackage(const QString& APackageFileName);
void QivRegisterLinkedPackages();

// Packages loaded from files during the run: loaded and registered now, and loaded again after
// the viewers are reloaded. Answers the package's index in the package list.
int QivLoadPackageFile(const QString& AModuleId, const QString& AFullPath);
void QivForgetPackageFiles();
// Puts back every package after the lists were cleared: the linked ones and those loaded from
// files.
void QivRestorePackages();
