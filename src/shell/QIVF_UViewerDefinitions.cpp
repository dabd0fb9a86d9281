/*
 * Decides which viewer shows a metadata table and holds the packages that make those viewers.
 * InitializeViewerDefinitions creates two shared lists: connections tie a table id to a viewer
 * name and a package id, and the package list resolves that id to a live package, linked in or
 * loaded from a library file. A lookup picks the connection with the lowest priority number whose
 * package knows the viewer, and CreateViewer then asks that package for it.
 * FinalizeViewerDefinitions empties both lists, but the records of linked packages and loaded
 * files lie outside them, so QivRestorePackages can fill a new package list after the next
 * initialisation.
 */
#include "shell/QIVF_UViewerDefinitions.h"

#include "basis/L1DebugWindow.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"
#include "contract/QIV_Application.h"
#include "shell/QIV_ShowMessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace {

// Members are destroyed in reverse order, so at program exit the packages go before the
// connections, and the host they were registered with goes last.
struct TViewerDefinitions {
    QivRef<IQIVApplication> host;
    std::unique_ptr<TQivTableViewerConnectionList> connections;
    std::unique_ptr<TQivLoadablePackageList> packages;
};

// The object is built on the first call, so it does not depend on the order in which units
// initialise their statics.
TViewerDefinitions& Definitions()
{
    static TViewerDefinitions d;
    return d;
}

// Arguments that stand in for the command line of the process. While the list is empty,
// PackageSwitch reads the real one.
QStringList& SwitchArguments()
{
    static QStringList a;
    return a;
}

// Keeps a linked package's registration function until QivRegisterLinkedPackages runs it.
// Recording the package runs none of its code.
struct TLinkedPackage {
    QString fileName;
    TQivStaticRegisterFunction registerPackage;
};

// Kept apart from Definitions(), so the records survive FinalizeViewerDefinitions. As a local
// static it can also be filled before InitializeViewerDefinitions has run.
std::vector<TLinkedPackage>& LinkedPackages()
{
    static std::vector<TLinkedPackage> list;
    return list;
}

// A package file that loaded once, with the id it was loaded under, so that QivRestorePackages can
// load it again.
struct TPackageFile {
    QString moduleId;
    QString fullPath;
};

std::vector<TPackageFile>& PackageFiles()
{
    static std::vector<TPackageFile> list;
    return list;
}

// The value of switch p, upper-cased; empty without the switch.
QString PackageSwitch()
{
    const QStringList args = SwitchArguments().isEmpty() ? QCoreApplication::arguments() : SwitchArguments();
    return QivGetCmdLineSwitchValue(args, QStringLiteral("p"), QStringLiteral("-/"), true).toUpper();
}

} // namespace

// ---------------------------------------------------------------------------------------------

TQivTableViewerConnection::TQivTableViewerConnection(int APriorityNumber, const QString& APackage,
                                                     const QString& AViewer, int ATableId)
    : FTableID(ATableId)
{
    // With switch p set, a connection to another package keeps its table id but gets no viewer or
    // package. With the switch ABC, package "abc" is taken and "abd" is left blank;
    // ViewerRegistered then answers false for the blank one, and lookups pass it over.
    const QString onlyPackage = PackageSwitch();
    if (onlyPackage.isEmpty() || onlyPackage == APackage.toUpper()) {
        FViewer = AViewer;
        FPackage = APackage;
        FPriorityNumber = APriorityNumber;
    }
}

TQivTableViewerConnection::TQivTableViewerConnection(TOracleSession* ASession, int ATableId) : FTableID(ATableId)
{
    QIV_ASSERT(ASession != nullptr);
    TOracleQuery query;
    query.SetSession(ASession);
    // Ascending order puts the lowest priority number first, and only that first row is read.
    query.SetSQL(QStringLiteral("select viewer_id, pakke_id, prioritet from app__tabell_viewer where tabell_id = "
                                ":tabell_id order by prioritet"));
    query.DeclareVariable(QStringLiteral("TABELL_ID"), otInteger);
    query.SetVariable(QStringLiteral("TABELL_ID"), ATableId);
    query.Execute();
    if (!query.Eof()) {
        // The row goes through the other constructor so that the package switch applies here too.
        // Without a row, only the table id is set.
        TQivTableViewerConnection first(int(query.FieldAsInteger(QStringLiteral("PRIORITET"))),
                                        query.FieldAsString(QStringLiteral("PAKKE_ID")),
                                        query.FieldAsString(QStringLiteral("VIEWER_ID")), ATableId);
        FViewer = first.FViewer;
        FPackage = first.FPackage;
        FPriorityNumber = first.FPriorityNumber;
    }
}

bool TQivTableViewerConnection::ViewerRegistered()
{
    TQivLoadablePackageList* packages = QivLoadablePackages();
    if (!packages || FPackage.isEmpty())
        return false;
    // The id must match exactly, including case. Linked packages are held under upper-cased ids,
    // so a connection finds one only when its own package id is in upper case.
    const int index = packages->IndexOf(FPackage);
    if (index < 0)
        return false;
    QivRef<IQIVDynamicLoadPackage> package = packages->Item(index)->GetPackage();
    if (package && package->ViewerExists(FViewer))
        return true;
    // Reached when the package is in the list but does not offer the viewer. A package missing
    // from the list gives false without a trace.
    DebugWindow()->Print(QStringLiteral("Kan ikkje finne viewer [") + FViewer + QStringLiteral("] i pakken [") +
                         FPackage + QLatin1Char(']'));
    return false;
}

// The table id handed to the viewer is the caller's, not the connection's FTableID. The result is
// null when the package is not in the list or has no package object, so callers must check it.
QivRef<IQIVObjectViewer> TQivTableViewerConnection::CreateViewer(QObject* Owner, TQIV_DOAMetaController* AMetaController,
                                                                 int TableId)
{
    TQivLoadablePackageList* packages = QivLoadablePackages();
    const int index = packages ? packages->IndexOf(FPackage) : -1;
    if (index < 0)
        return nullptr;
    auto data = std::make_shared<TQivLoadablePackageViewerData>();
    data->SetMetaController(AMetaController);
    data->SetTableID(TableId);
    data->SetOwner(Owner);
    QivRef<IQIVDynamicLoadPackage> package = packages->Item(index)->GetPackage();
    return package ? package->CreateViewer(FViewer, data) : nullptr;
}

// ---------------------------------------------------------------------------------------------

int TQivTableViewerConnectionList::Add(std::unique_ptr<TQivTableViewerConnection> AObject)
{
    fItems.push_back(std::move(AObject));
    return Count() - 1;
}

// Index must lie from 0 to Count(); Count() itself appends.
void TQivTableViewerConnectionList::Insert(int Index, std::unique_ptr<TQivTableViewerConnection> AObject)
{
    fItems.insert(fItems.begin() + Index, std::move(AObject));
}

int TQivTableViewerConnectionList::IndexOf(int ATableID)
{
    int best = -1;
    for (int i = 0; i < Count(); ++i) {
        TQivTableViewerConnection* c = Item(i);
        // The registration test comes last because it searches the package list and may write a
        // debug line, which is wasted on connections of other tables.
        if (c->FTableID != ATableID || !c->ViewerRegistered())
            continue;
        // The strict comparison lets the earliest entry win a tie: usable connections with
        // priorities 5, 2 and 2 at positions 0, 1 and 2 give index 1.
        if (best < 0 || c->FPriorityNumber < Item(best)->FPriorityNumber)
            best = i;
    }
    return best;
}

// Same choice as the lookup by table alone, limited to connections with the given viewer name,
// compared without regard to case.
int TQivTableViewerConnectionList::IndexOf(int ATableID, const QString& AViewerName)
{
    const QString name = AViewerName.toUpper();
    int best = -1;
    for (int i = 0; i < Count(); ++i) {
        TQivTableViewerConnection* c = Item(i);
        if (c->FTableID != ATableID || c->FViewer.toUpper() != name || !c->ViewerRegistered())
            continue;
        if (best < 0 || c->FPriorityNumber < Item(best)->FPriorityNumber)
            best = i;
    }
    return best;
}

TQivTableViewerConnection* TQivTableViewerConnectionList::ConnectionByTable(TQivMetaData_Table* ATable,
                                                                           const QString& AViewerName)
{
    QIV_ASSERT(ATable != nullptr);
    return ConnectionByTable(ATable->ID(), AViewerName);
}

TQivTableViewerConnection* TQivTableViewerConnectionList::ConnectionByTable(int ATableID, const QString& AViewerName)
{
    // An empty viewer name means the best viewer of the table, whatever its name. The pointer
    // returned still belongs to the list; null means that no usable connection was found.
    const int index = AViewerName.isEmpty() ? IndexOf(ATableID) : IndexOf(ATableID, AViewerName);
    return index < 0 ? nullptr : Item(index);
}

// ---------------------------------------------------------------------------------------------

void QivCheckPackageDescription(const QString& AFullPath, const QJsonObject& ADescription)
{
    // A missing key reads as an empty text, so a file without plugin metadata needs no test of its
    // own.
    if (ADescription.value(QStringLiteral("IID")).toString() != QLatin1String(IQIVDynamicLoadPackage::IID))
        throw Exception(QivFormat(QivNoPackageText, {AFullPath}));
    // Qt places the plugin's own JSON under "MetaData", beside the IID, so the version is read one
    // level down.
    const QString version =
        ADescription.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("version")).toString();
    // The versions are compared as plain text: "1.2" and "1.2.0" count as different, and the
    // package is refused.
    if (version != QivPackageVersion())
        throw Exception(QivFormat(QivWrongPackageVersionText,
                                  {AFullPath,
                                   version.isEmpty() ? QStringLiteral("en ukjent versjon")
                                                     : QStringLiteral("versjon ") + version,
                                   QivPackageVersion()}));
}

// ---------------------------------------------------------------------------------------------

TQivLoadablePackage::TQivLoadablePackage()
{
    DebugWindow()->Print(QStringLiteral("Oppretter pakke"));
}

// Loads the file at once, so an exception from Load reaches the caller and no unloaded package is
// handed out. The module id is kept as given, while CreateStatic upper-cases it.
std::unique_ptr<TQivLoadablePackage> TQivLoadablePackage::CreateFromFile(const QString& AModuleId,
                                                                         const QString& AFullPath)
{
    auto package = std::make_unique<TQivLoadablePackage>();
    package->FModuleId = AModuleId;
    package->FFullPath = AFullPath;
    package->GetPackage();
    return package;
}

// The package object already exists, so GetPackage has nothing to load. No unregister function is
// set either, and the destructor only drops the reference.
std::unique_ptr<TQivLoadablePackage> TQivLoadablePackage::CreateStatic(
    const QString& AModuleId, const QivRef<IQIVDynamicLoadPackage>& ADynamicLoadPackage)
{
    auto package = std::make_unique<TQivLoadablePackage>();
    package->FModuleId = AModuleId.toUpper();
    package->FPackage = ADynamicLoadPackage;
    return package;
}

TQivLoadablePackage::~TQivLoadablePackage()
{
    // Our own reference goes first: the object's code lies in the library, so it must be released
    // before the package is asked to unregister and the library is unloaded.
    FPackage.reset();
    if (!FUnRegister)
        return;
    // Stays false when the unregister function throws. The exception is caught because it must not
    // leave a destructor, and the package is then treated as still in use.
    bool unregistered = false;
    try {
        unregistered = FUnRegister();
    } catch (const std::exception& e) {
        DebugWindow()->Warning(QString::fromUtf8(e.what()));
    }
    if (unregistered) {
        if (FModule && FModule->isLoaded())
            FModule->unload();
    } else {
        // The package is still in use: it stays loaded, and the user is told.
        const QString text = QivFormat(QivCannotUnregisterPackageText, {FModuleId});
        DebugWindow()->Warning(text);
        QivShowMessage(text, mtWarning);
    }
}

// Everything that can fail is done on local variables, and the fields are set last. A failed load
// therefore leaves the object without a package, and the next GetPackage tries again from the
// start.
void TQivLoadablePackage::Load()
{
    QivRef<IQIVApplication> host = QivViewerDefinitionsHost();
    QIV_ASSERT(host != nullptr);
    DebugWindow()->Print(QStringLiteral("Laster pakke: ") + FFullPath);
    // QLibrary may try other prefixes and suffixes when a name does not exist. This test makes
    // sure that the file checked is the file named.
    if (!QFileInfo(FFullPath).isFile())
        throw Exception(QivFormat(QivCannotLoadPackageText, {FFullPath}));
    // The package's description is read from the file without running any of its code.
    QivCheckPackageDescription(FFullPath, QPluginLoader(FFullPath).metaData());
    auto module = std::make_unique<QLibrary>(FFullPath);
    if (!module->load())
        throw Exception(QivFormat(QivCannotLoadPackageText, {FFullPath}));
    // A file without the entry points is no package: nothing of it has run, so it goes again.
    auto missingEntry = [&](const QString& AEntry) {
        module->unload();
        return Exception(QivFormat(QStringLiteral("Kan ikke finne prosedyre [%s] i pakke [%s]"), {AEntry, FFullPath}));
    };
    auto reg = reinterpret_cast<TQivLoadableModuleRegisterFunction>(module->resolve(FRegProcName.toLatin1()));
    if (!reg)
        throw missingEntry(FRegProcName);
    auto unreg = reinterpret_cast<TQivLoadableModuleUnRegisterFunction>(module->resolve(FUnRegProcName.toLatin1()));
    if (!unreg)
        throw missingEntry(FUnRegProcName);
    QivRef<IQIVDynamicLoadPackage> package;
    // The package hands back its object through the second argument. Both entry points are
    // resolved before this call, so no package is registered that could not be unregistered later.
    reg(host, package);
    FModule = std::move(module);
    FRegister = reg;
    FUnRegister = unreg;
    FPackage = package;
}

QivRef<IQIVDynamicLoadPackage> TQivLoadablePackage::GetPackage()
{
    if (!FPackage)
        Load();
    return FPackage;
}

// ---------------------------------------------------------------------------------------------

int TQivLoadablePackageList::Add(std::unique_ptr<TQivLoadablePackage> AObject)
{
    fItems.push_back(std::move(AObject));
    return Count() - 1;
}

// Compares case-sensitively and returns the first match, so a later entry with the same id is not
// found by name.
int TQivLoadablePackageList::IndexOf(const QString& AName) const
{
    for (int i = 0; i < Count(); ++i)
        if (fItems[i]->ModuleId() == AName)
            return i;
    return -1;
}

// Releases the packages in the reverse of the order they were added. Each leaves the list before
// its destructor runs, so code called from there, such as the warning to the user, does not find a
// half-destroyed entry.
void TQivLoadablePackageList::Clear()
{
    while (!fItems.empty()) {
        std::unique_ptr<TQivLoadablePackage> last = std::move(fItems.back());
        fItems.pop_back();
        last.reset();
    }
}

// ---------------------------------------------------------------------------------------------

void InitializeViewerDefinitions(const QivRef<IQIVApplication>& AHost)
{
    // Both lists start empty. Linked packages enter only through QivRegisterLinkedPackages, which
    // needs the host and the package list set here.
    DebugWindow()->Print(QStringLiteral("Kjører InitializeViewerDefinitions"));
    TViewerDefinitions& d = Definitions();
    d.host = AHost;
    d.connections = std::make_unique<TQivTableViewerConnectionList>();
    d.packages = std::make_unique<TQivLoadablePackageList>();
}

void FinalizeViewerDefinitions()
{
    const QString section = QStringLiteral("finalization QIVF_UViewerDefinitions");
    DebugWindow()->xBegin(section);
    TViewerDefinitions& d = Definitions();
    // Connections refer to packages by name only, so they can go first. The host goes last because
    // packages may still need it while they unregister.
    d.connections.reset();
    // Emptying the list before resetting its pointer keeps QivLoadablePackages() valid while the
    // packages unregister.
    if (d.packages)
        d.packages->Clear();
    d.packages.reset();
    d.host.reset();
    DebugWindow()->xEnd(section);
}

TQivTableViewerConnectionList* QivTableViewerConnectionList()
{
    return Definitions().connections.get();
}

// Null before InitializeViewerDefinitions and after FinalizeViewerDefinitions.
TQivLoadablePackageList* QivLoadablePackages()
{
    return Definitions().packages.get();
}

QivRef<IQIVApplication> QivViewerDefinitionsHost()
{
    return Definitions().host;
}

// Affects only connections made afterwards, since the switch is read when a connection is
// constructed. An empty list brings back the arguments of the process.
void QivSetViewerDefinitionsArguments(const QStringList& AArguments)
{
    SwitchArguments() = AArguments;
}

void QivAddLinkedPackage(const QString& APackageFileName, TQivStaticRegisterFunction ARegister)
{
    // A package file name recorded twice (by two units) keeps its first registration: the
    // package list holds module ids upper-cased and finds the first entry of a name.
    for (const TLinkedPackage& p : LinkedPackages())
        if (p.fileName.compare(APackageFileName, Qt::CaseInsensitive) == 0)
            return;
    LinkedPackages().push_back({APackageFileName, std::move(ARegister)});
}

// Removes the record only. A package already registered from it stays in the package list.
void QivRemoveLinkedPackage(const QString& APackageFileName)
{
    auto& list = LinkedPackages();
    std::erase_if(list, [&](const TLinkedPackage& p) {
        return p.fileName.compare(APackageFileName, Qt::CaseInsensitive) == 0;
    });
}

void QivRegisterLinkedPackages()
{
    TQivLoadablePackageList* packages = QivLoadablePackages();
    QivRef<IQIVApplication> host = QivViewerDefinitionsHost();
    QIV_ASSERT(packages != nullptr);
    QIV_ASSERT(host != nullptr);
    // The loop walks the record itself, so a registration function must not add or remove linked
    // packages.
    for (const TLinkedPackage& linked : LinkedPackages()) {
        // The name is upper-cased to match the id CreateStatic gives: "abc.dll" is looked up as
        // "ABC.DLL". Packages already present are skipped, so the routine can be called
        // repeatedly.
        if (packages->IndexOf(linked.fileName.toUpper()) >= 0)
            continue;
        QivRef<IQIVDynamicLoadPackage> package = linked.registerPackage(host);
        packages->Add(TQivLoadablePackage::CreateStatic(linked.fileName, package));
    }
}

int QivLoadPackageFile(const QString& AModuleId, const QString& AFullPath)
{
    TQivLoadablePackageList* packages = QivLoadablePackages();
    QIV_ASSERT(packages != nullptr);
    // Loading comes before recording. When it throws, neither the package list nor the record of
    // files changes.
    const int index = packages->Add(TQivLoadablePackage::CreateFromFile(AModuleId, AFullPath));
    auto& files = PackageFiles();
    // Keeps one record per module id. Loading the same id from another path replaces the old path
    // and moves the record to the end.
    std::erase_if(files, [&](const TPackageFile& f) { return f.moduleId == AModuleId; });
    files.push_back({AModuleId, AFullPath});
    return index;
}

// Packages already loaded stay in the list; they are just not loaded again by a later
// QivRestorePackages.
void QivForgetPackageFiles()
{
    PackageFiles().clear();
}

void QivRestorePackages()
{
    TQivLoadablePackageList* packages = QivLoadablePackages();
    QIV_ASSERT(packages != nullptr);
    // Linked packages come first, so a recorded file with the same id as one of them is skipped
    // below.
    QivRegisterLinkedPackages();
    for (const TPackageFile& file : PackageFiles()) {
        if (packages->IndexOf(file.moduleId) >= 0)
            continue;
        try {
            // Adds to the list directly instead of through QivLoadPackageFile, which would change
            // the record of files while this loop walks it.
            packages->Add(TQivLoadablePackage::CreateFromFile(file.moduleId, file.fullPath));
        } catch (const Exception& e) {
            // One package that cannot be loaded again must not keep the others away.
            DebugWindow()->Warning(e.Message());
            QivShowMessage(e.Message(), mtError);
        }
    }
}
