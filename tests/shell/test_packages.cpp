// Viewer packages: the registrations of the table-to-viewer table, packages linked into the
// program and a package loaded from its file at run time, unloaded and loaded again when the
// viewers are reloaded.
#include "ShellTestSupport.h"

#include "meta/QIV_Package_MetaData_Pakke.h"
#include "meta/QIV_DoaMetaController.h"
#include "platform/common/QivException.h"
#include "contract/QIV_Application.h"
#include "shell/widgets/QIVF_Startup.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"
#include "basis/QIV_Utilities.h"
#include "shell/widgets/QIVF_FSplash.h"
#include "shell/widgets/QIVF_FVersionInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QWidget>
#include <dlfcn.h>

namespace {

const QString TestPackagePath = QStringLiteral(QIV_TEST_PACKAGE_PATH);
const QString TestPackageId = QStringLiteral("QIVTESTPAKKE.BPL");
const QString LinkedPackageId = QStringLiteral("QIVTestStatisk.bpl");

// Whether the package file is in the process (without loading it).
bool PackageFileLoaded(const QString& APath = TestPackagePath)
{
    void* handle = dlopen(APath.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

void HoldTestPackage(bool AHold)
{
    void* handle = dlopen(TestPackagePath.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(handle);
    auto hold = reinterpret_cast<void (*)(bool)>(dlsym(handle, "QivTestPackageHoldReference"));
    ASSERT_TRUE(hold);
    hold(AHold);
    dlclose(handle);
}

// The viewers of the linked test package.
class TLinkedViewer : public TInterfacedObject, public IQIVObjectViewer {
public:
    TLinkedViewer(QString AClassName, int ATableId) : ClassName(std::move(AClassName)), TableId(ATableId) {}
    void ViewObject(const QString&, const QivRef<IQIVObjectViewerArgument>&) override {}
    void ClearObject(bool) override {}
    void ParentWindowClosing(TCloseAction&) override {}
    QWidget* GetControl() override { return nullptr; }
    QivRef<IQIVObjectViewerBrowser> GetBrowser() override { return nullptr; }
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>&) override {}
    bool GotoNextObject() override { return false; }
    bool GotoPreviousObject() override { return false; }
    QString ClassName;
    int TableId;
};

TQivViewerFrameClass LinkedViewerClass(const QString& AName)
{
    return {AName, [AName](QObject*, TQIV_DOAMetaController* AController, int ATableId) -> QivRef<IQIVObjectViewer> {
                QIV_ASSERT(AController != nullptr);
                return std::make_shared<TLinkedViewer>(AName, ATableId);
            }};
}

const TQivViewerFrameClass StatiskViewer = LinkedViewerClass(QStringLiteral("TQivStatiskViewer"));
const TQivViewerFrameClass AnnenViewer = LinkedViewerClass(QStringLiteral("TQivAnnenViewer"));

TQivPackageUnit& LinkedUnit()
{
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) {
        APackage.AddViewer(&StatiskViewer);
        APackage.AddViewer(&AnnenViewer);
    });
    return unit;
}

QString ViewerName(const QivRef<IQIVObjectViewer>& AViewer)
{
    if (!AViewer)
        return QStringLiteral("(ingen)");
    if (auto linked = std::dynamic_pointer_cast<TLinkedViewer>(AViewer))
        return linked->ClassName;
    return AViewer->GetControl() ? AViewer->GetControl()->objectName() : QStringLiteral("(ukjent)");
}

class PackageTest : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        KolvaneTest::AdminExec(QStringLiteral(
            "INSERT INTO qiv_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) VALUES "
            "(103, 'TQivUkjent', 'QIVTESTSTATISK.BPL', 1), (103, 'TQivStatiskViewer', 'QIVTESTSTATISK.BPL', 5), "
            "(111, 'TQivStatiskViewer', 'qivteststatisk.bpl', 1), (111, 'TQivAnnenViewer', 'QIVTESTSTATISK.BPL', 3), "
            "(102, 'TQivTestViewer', 'QIVTESTPAKKE.BPL', 1) ON CONFLICT DO NOTHING"));
        QivAddLinkedPackage(LinkedPackageId, [](const QivRef<IQIVApplication>& AnApplication) {
            return LinkedUnit().RegisterPackage(AnApplication);
        });
    }
    void TearDown() override
    {
        MainDataModuleTest::TearDown();
        QivRemoveLinkedPackage(LinkedPackageId);
        QivForgetPackageFiles();
    }
    // Start-up up to the linked packages (their units run after the data module's).
    void Start(const QStringList& AMoreArguments = {})
    {
        StartDataModule(AMoreArguments);
        QivRegisterLinkedPackages();
    }
    QivRef<IQIVObjectViewer> Viewer(int ATableId, const QString& AName = QString())
    {
        return QIVFdmMain->CreateViewer(&owner, QIVFdmMain->MetaController(), ATableId, AName);
    }
    QWidget owner;
};

} // namespace

TEST(PackageObject, ViewerListAndReferenceCount)
{
    auto package = std::make_shared<TQivDynamicLoadPackage>();
    EXPECT_EQ(package->AddViewer(&StatiskViewer), 0);
    EXPECT_EQ(package->AddViewer(&AnnenViewer), 1);
    EXPECT_EQ(package->AddViewer(&StatiskViewer), 0) << "a listed class keeps its index";
    EXPECT_THROW(package->AddViewer(nullptr), EAssertionFailed);
    EXPECT_TRUE(package->ViewerExists(QStringLiteral("tqivannenviewer")));
    EXPECT_FALSE(package->ViewerExists(QStringLiteral("TQivUkjent")));
    EXPECT_EQ(package->GetViewerList(), QStringLiteral("TQivStatiskViewer, TQivAnnenViewer"));
    EXPECT_FALSE(package->CreateViewer(QStringLiteral("TQivUkjent"), std::make_shared<TQivLoadablePackageViewerData>()));

    EXPECT_TRUE(package->CanUnregister());
    EXPECT_NO_THROW(package->AssertIfRefCountIsLarge());
    QivRef<IQIVDynamicLoadPackage> second = package;
    EXPECT_FALSE(package->CanUnregister());
    try {
        package->AssertIfRefCountIsLarge();
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Reference count for object ")));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("classname TQivDynamicLoadPackage, is 2")));
    }
    second.reset();
    // A registered handler that someone else still holds keeps the package too.
    struct THandler : public TQivOperationBase {
        void Execute(const QivRef<IQivOperationArguments>&) override {}
    };
    auto handler = std::make_shared<THandler>();
    package->AddOperationHandler(QStringLiteral("SLÅ_SAMMEN"), handler);
    EXPECT_FALSE(package->CanUnregister());
    handler.reset();
    EXPECT_TRUE(package->CanUnregister());
}

TEST_F(PackageTest, RegistrationsAreReadFromTheTableAndChosenByPriority)
{
    Start();
    TQivTableViewerConnectionList* connections = QivTableViewerConnectionList();
    ASSERT_TRUE(connections);
    // A table's rows stand in descending priority.
    QList<int> priorities103;
    for (int i = 0; i < connections->Count(); ++i)
        if (connections->Item(i)->FTableID == 103)
            priorities103 << connections->Item(i)->FPriorityNumber;
    EXPECT_EQ(priorities103, (QList<int>{5, 1, 1}));

    // Priority 1 names a class the package lacks: the priority-5 viewer is chosen.
    EXPECT_EQ(ViewerName(Viewer(103)), QStringLiteral("TQivStatiskViewer"));
    // A lower-case package id never counts as registered.
    EXPECT_EQ(ViewerName(Viewer(111)), QStringLiteral("TQivAnnenViewer"));
    EXPECT_EQ(ViewerName(Viewer(111, QStringLiteral("tqivstatiskviewer"))), QStringLiteral("(ingen)"));
    EXPECT_EQ(ViewerName(Viewer(111, QStringLiteral("TQIVANNENVIEWER"))), QStringLiteral("TQivAnnenViewer"));
    // Tables whose packages are not in the program, and tables without registrations.
    EXPECT_FALSE(Viewer(101));
    EXPECT_FALSE(Viewer(999));
    // The viewer gets the table it was made for.
    auto linked = std::dynamic_pointer_cast<TLinkedViewer>(Viewer(103));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->TableId, 103);

    // The GUI controller's viewer requests go the same way.
    QivRef<IQIVObjectViewer> fromGui;
    QIVFdmMain->GUIControllerCreateViewer(QIVFdmMain->MetaData()->FindTableByID(103), vsViewingExisting, fromGui);
    EXPECT_EQ(ViewerName(fromGui), QStringLiteral("TQivStatiskViewer"));

    // Equal lowest priorities: the first in the list wins, with or without a viewer name.
    {
        const QString linked = LinkedPackageId.toUpper();
        TQivTableViewerConnectionList list;
        list.Add(std::make_unique<TQivTableViewerConnection>(3, linked, QStringLiteral("TQivStatiskViewer"), 500));
        list.Add(std::make_unique<TQivTableViewerConnection>(2, linked, QStringLiteral("TQivAnnenViewer"), 500));
        list.Add(std::make_unique<TQivTableViewerConnection>(2, linked, QStringLiteral("TQivStatiskViewer"), 500));
        list.Add(std::make_unique<TQivTableViewerConnection>(2, linked, QStringLiteral("TQivStatiskViewer"), 500));
        EXPECT_EQ(list.IndexOf(500), 1);
        EXPECT_EQ(list.IndexOf(500, QStringLiteral("tqivstatiskviewer")), 2);
        EXPECT_EQ(list.IndexOf(501), -1);
    }

    // A connection that reads its table's first registration itself, by ascending priority.
    {
        TQivTableViewerConnection photo(QIVFdmMain->mainSession, 101);
        EXPECT_EQ(photo.FViewer, QStringLiteral("TQIVVFotoark1"));
        EXPECT_EQ(photo.FPackage, QStringLiteral("QIVFOTOARK1.BPL"));
        EXPECT_EQ(photo.FPriorityNumber, 1);
        EXPECT_EQ(photo.FTableID, 101);
        TQivTableViewerConnection none(QIVFdmMain->mainSession, 999);
        EXPECT_TRUE(none.FViewer.isEmpty());
        EXPECT_EQ(none.FPriorityNumber, -1);
        EXPECT_FALSE(none.ViewerRegistered());
    }

    // An empty connection list is read again when a viewer is asked for.
    connections->Clear();
    EXPECT_EQ(ViewerName(Viewer(103)), QStringLiteral("TQivStatiskViewer"));
    EXPECT_GT(connections->Count(), 0);
}

// The program's own start-up: the linked packages register after the main data module, each
// under its package file name upper-cased, and count as loaded; the end releases them.
TEST_F(PackageTest, StartUpRegistersTheLinkedPackages)
{
    // The common package's own viewer (the object HTML view) would otherwise show table 103.
    KolvaneTest::AdminExec(QStringLiteral(
        "DELETE FROM qiv_metadata.app__tabell_viewer WHERE tabell_id = 103 AND viewer_id = 'TQivViewHTML'"));
    const auto logon = KolvaneTest::MainUser();
    TQivUnitSequence units;
    QivAddProgramUnits(units, {QStringLiteral("kolvane"), QStringLiteral("-u"),
                               logon.user + QLatin1Char('/') + logon.password + QLatin1Char('@') + logon.database,
                               QStringLiteral("-a"), QStringLiteral("1")});
    ASSERT_TRUE(units.Initialize());
    ASSERT_TRUE(QIVFdmMain);
    ASSERT_TRUE(QivLoadablePackages());
    const int index = QivLoadablePackages()->IndexOf(LinkedPackageId.toUpper());
    ASSERT_GE(index, 0);
    EXPECT_FALSE(QivLoadablePackages()->Item(index)->Loaded()) << "a linked package has no file";
    EXPECT_TRUE(QivLoadablePackages()->Item(index)->GetPackage());
    EXPECT_EQ(ViewerName(Viewer(103)), QStringLiteral("TQivStatiskViewer"));
    units.Finalize();
    EXPECT_FALSE(QIVFdmMain);
    EXPECT_FALSE(QivLoadablePackages());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QStringLiteral(" | ")).toStdString();
}

// The demo database names the packages by the module ids the linked packages register under
// (their file names upper-cased), so a package linked in as "QIVFotoark1.bpl" serves photo cards.
TEST_F(PackageTest, DemoRegistrationsNameTheLinkedPackagesModuleIds)
{
    const QStringList fileNames{QStringLiteral("QIVFellesViewer.bpl"), QStringLiteral("QIVSystemSakPackage.bpl"),
                                QStringLiteral("QIVV_MiniDokumentKort.bpl"), QStringLiteral("QIVFelles_Mediagrupper.bpl"),
                                QStringLiteral("QIVFotoark1.bpl"), QStringLiteral("QIVTOPARK.BPL"),
                                QStringLiteral("QIVTOPARK2.BPL"), QStringLiteral("QIV_NH_OBJEKT.bpl")};
    QStringList moduleIds;
    for (const QString& name : fileNames)
        moduleIds << name.toUpper();
    const QStringList used = KolvaneTest::AdminSelect(QStringLiteral(
        "SELECT string_agg(DISTINCT pakke_id, ',' ORDER BY pakke_id) FROM qiv_metadata.app__tabell_viewer "
        "WHERE pakke_id NOT LIKE 'QIVTEST%' AND pakke_id NOT LIKE 'qivtest%'")).split(QLatin1Char(','));
    ASSERT_EQ(used.size(), moduleIds.size());
    for (const QString& id : used)
        EXPECT_TRUE(moduleIds.contains(id)) << id.toStdString();

    static const TQivViewerFrameClass photoCard = LinkedViewerClass(QStringLiteral("TQIVVFotoark1"));
    static TQivPackageUnit photoPackage([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&photoCard); });
    QivAddLinkedPackage(QStringLiteral("QIVFotoark1.bpl"), [](const QivRef<IQIVApplication>& AnApplication) {
        return photoPackage.RegisterPackage(AnApplication);
    });
    Start();
    QivRemoveLinkedPackage(QStringLiteral("QIVFotoark1.bpl"));
    EXPECT_EQ(ViewerName(Viewer(101)), QStringLiteral("TQIVVFotoark1"));
    EXPECT_FALSE(Viewer(301)) << "the archive packages are not linked in here";
}

// Two units that link in a package under one file name: the first registration is the one found.
TEST_F(PackageTest, PackageLinkedTwiceUnderOneNameKeepsTheFirst)
{
    static TQivPackageUnit second([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&AnnenViewer); });
    QivAddLinkedPackage(LinkedPackageId, [](const QivRef<IQIVApplication>& AnApplication) {
        return second.RegisterPackage(AnApplication);
    });
    QivAddLinkedPackage(LinkedPackageId.toUpper(), [](const QivRef<IQIVApplication>& AnApplication) {
        return second.RegisterPackage(AnApplication);
    });
    Start();
    int entries = 0;
    for (int i = 0; i < QivLoadablePackages()->Count(); ++i)
        entries += QivLoadablePackages()->Item(i)->ModuleId() == LinkedPackageId.toUpper() ? 1 : 0;
    EXPECT_EQ(entries, 1);
    // Only the first package holds this viewer.
    EXPECT_EQ(ViewerName(Viewer(103)), QStringLiteral("TQivStatiskViewer"));
    // Reloading the viewers keeps it so.
    QIVFdmMain->ReloadViewers();
    EXPECT_EQ(ViewerName(Viewer(103)), QStringLiteral("TQivStatiskViewer"));
}

TEST_F(PackageTest, SwitchPKeepsOnlyThatPackagesViewers)
{
    Start({QStringLiteral("/P"), QStringLiteral("qivteststatisk.bpl")});
    EXPECT_EQ(ViewerName(Viewer(103)), QStringLiteral("TQivStatiskViewer"));
    // A connection that reads its own row is empty too when the row is another package's.
    TQivTableViewerConnection photo(QIVFdmMain->mainSession, 101);
    EXPECT_TRUE(photo.FViewer.isEmpty());
    EXPECT_TRUE(photo.FPackage.isEmpty());
    EXPECT_EQ(photo.FPriorityNumber, -1);
    QivLoadPackageFile(TestPackageId, TestPackagePath);
    EXPECT_FALSE(Viewer(102)) << "the run-time package's rows are empty under the switch";
}

TEST_F(PackageTest, PackageFileIsLoadedUnloadedAndLoadedAgainWhenViewersAreReloaded)
{
    Start();
    ASSERT_FALSE(PackageFileLoaded());
    const int index = QivLoadPackageFile(TestPackageId, TestPackagePath);
    EXPECT_TRUE(PackageFileLoaded());
    EXPECT_EQ(QivLoadablePackages()->IndexOf(TestPackageId), index);
    EXPECT_EQ(QivLoadablePackages()->IndexOf(LinkedPackageId.toUpper()), 0);
    {
        QivRef<IQIVObjectViewer> viewer = Viewer(102);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(ViewerName(viewer), QStringLiteral("TQivTestViewer"));
        EXPECT_EQ(viewer->GetControl()->parent(), &owner);
        delete viewer->GetControl();
    }

    // Unregistering the viewers unloads the package file.
    QIVFdmMain->UnRegisterViewers();
    EXPECT_EQ(QivLoadablePackages()->Count(), 0);
    EXPECT_FALSE(PackageFileLoaded());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QStringLiteral(" | ")).toStdString();

    // Reloading brings back the linked package and the package file.
    QIVFdmMain->ReloadViewers();
    EXPECT_TRUE(PackageFileLoaded());
    EXPECT_GE(QivLoadablePackages()->IndexOf(TestPackageId), 0);
    EXPECT_GE(QivLoadablePackages()->IndexOf(LinkedPackageId.toUpper()), 0);
    {
        QivRef<IQIVObjectViewer> viewer = Viewer(102);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(ViewerName(viewer), QStringLiteral("TQivTestViewer"));
        delete viewer->GetControl();
    }
    EXPECT_EQ(ViewerName(Viewer(103)), QStringLiteral("TQivStatiskViewer"));

    // The end of the program unregisters and unloads it too.
    QivFreeMainDataModule();
    EXPECT_FALSE(PackageFileLoaded());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(PackageTest, PackageThatRefusesToUnregisterIsReportedAndStaysLoaded)
{
    Start();
    QivLoadPackageFile(TestPackageId, TestPackagePath);
    HoldTestPackage(true);
    QIVFdmMain->UnRegisterViewers();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Kan ikke avinstallere pakke [QIVTESTPAKKE.BPL]")});
    EXPECT_TRUE(PackageFileLoaded());
    HoldTestPackage(false);
    // Loaded again, the same package works and now lets go.
    user->Clear();
    QivLoadPackageFile(TestPackageId, TestPackagePath);
    {
        QivRef<IQIVObjectViewer> viewer = Viewer(102);
        ASSERT_TRUE(viewer);
        delete viewer->GetControl();
    }
    QIVFdmMain->UnRegisterViewers();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QStringLiteral(" | ")).toStdString();
}

// The code of a viewer is its package's: while the viewer or its window exists, the package
// refuses to go, and says so; once both are gone it is let go.
TEST_F(PackageTest, PackageWithAViewerStillOpenIsNotUnloaded)
{
    Start();
    QivLoadPackageFile(TestPackageId, TestPackagePath);
    QivRef<IQIVObjectViewer> viewer = Viewer(102);
    ASSERT_TRUE(viewer);
    QWidget* control = viewer->GetControl();
    ASSERT_TRUE(control);
    QIVFdmMain->UnRegisterViewers();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Kan ikke avinstallere pakke [QIVTESTPAKKE.BPL]")});
    EXPECT_TRUE(PackageFileLoaded());
    viewer->ClearObject(false);

    // The viewer let go of, but its window still open.
    viewer.reset();
    user->Clear();
    QivLoadPackageFile(TestPackageId, TestPackagePath);
    QIVFdmMain->UnRegisterViewers();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Kan ikke avinstallere pakke [QIVTESTPAKKE.BPL]")});

    // Both gone: the package goes without a word.
    delete control;
    user->Clear();
    QivLoadPackageFile(TestPackageId, TestPackagePath);
    QIVFdmMain->UnRegisterViewers();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(PackageTest, FilesThatAreNoPackagesAreRefused)
{
    Start();
    // The message a refused file gives; none at all counts as a failure.
    auto refusal = [](const QString& AModuleId, const QString& APath) {
        try {
            QivLoadPackageFile(AModuleId, APath);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    const QString missing = QStringLiteral("/nonexistent/QIVBORTE.BPL");
    EXPECT_EQ(refusal(QStringLiteral("QIVBORTE.BPL"), missing),
              QStringLiteral("Kan ikke laste pakke [/nonexistent/QIVBORTE.BPL]"));
    // A shared library without the entry points is refused and not left in the process.
    const QString noPackage = QStringLiteral(QIV_NO_PACKAGE_PATH);
    EXPECT_EQ(refusal(QStringLiteral("QIVINGEN.BPL"), noPackage),
              QStringLiteral("Kan ikke finne prosedyre [RegisterPackage] i pakke [") + noPackage + QLatin1Char(']'));
    EXPECT_FALSE(PackageFileLoaded(noPackage));
    EXPECT_EQ(QivLoadablePackages()->IndexOf(QStringLiteral("QIVINGEN.BPL")), -1);
    // A shared library that does not describe itself as a package is refused before it is loaded.
    Dl_info info{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&dlopen), &info));
    const QString library = QString::fromLocal8Bit(info.dli_fname);
    EXPECT_EQ(refusal(QStringLiteral("LIBC.BPL"), library),
              QStringLiteral("Kan ikke laste pakke [") + library +
                  QStringLiteral("]: filen er ingen fremviserpakke for dette programmet."));
    EXPECT_EQ(QivLoadablePackages()->IndexOf(QStringLiteral("LIBC.BPL")), -1);
}

// A package built for another version of the program is refused with a message, and none of its
// code has run: it is not in the process. The package of the program's own version loads.
TEST_F(PackageTest, PackageOfAnotherVersionIsRefused)
{
    Start();
    const QString other = QStringLiteral(QIV_OTHER_VERSION_PACKAGE_PATH);
    try {
        QivLoadPackageFile(QStringLiteral("QIVANNENVERSJON.BPL"), other);
        FAIL() << "loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Kan ikke laste pakke [") + other +
                                   QStringLiteral("]: pakken er bygget for versjon 0.9.0 av programmet, men dette "
                                                  "programmet har versjon ") +
                                   QStringLiteral(KOLVANE_VERSION) +
                                   QStringLiteral(". Pakken må bygges på nytt for denne versjonen."));
    }
    EXPECT_FALSE(PackageFileLoaded(other));
    EXPECT_EQ(QivLoadablePackages()->IndexOf(QStringLiteral("QIVANNENVERSJON.BPL")), -1);

    QivLoadPackageFile(TestPackageId, TestPackagePath);
    EXPECT_TRUE(PackageFileLoaded());
    EXPECT_EQ(ViewerName(Viewer(102)), QStringLiteral("TQivTestViewer"));
}

// What the host accepts of a package's description: the package interface and its own version.
TEST(PackageDescription, OnlyThePackageInterfaceOfTheProgramsVersionPasses)
{
    const QString path = QStringLiteral("/pakker/QIVX.BPL");
    auto description = [](const QString& AIID, const QJsonValue& AVersion) {
        QJsonObject meta;
        if (!AVersion.isUndefined())
            meta.insert(QStringLiteral("version"), AVersion);
        return QJsonObject{{QStringLiteral("IID"), AIID}, {QStringLiteral("MetaData"), meta}};
    };
    auto verdict = [&](const QJsonObject& ADescription) {
        try {
            QivCheckPackageDescription(path, ADescription);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("godtatt");
    };
    const QString iid = QStringLiteral(QIV_DYNAMIC_LOAD_PACKAGE_IID);
    const QString version = QivPackageVersion();
    const QString noPackage = QivFormat(QivNoPackageText, {path});
    EXPECT_EQ(version, QStringLiteral(KOLVANE_VERSION));
    EXPECT_EQ(verdict(description(iid, version)), QStringLiteral("godtatt"));
    EXPECT_EQ(verdict(QJsonObject()), noPackage);
    EXPECT_EQ(verdict(description(QStringLiteral("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface"),
                                  version)),
              noPackage);
    EXPECT_EQ(verdict(description(iid, QStringLiteral("0.9.0"))),
              QivFormat(QivWrongPackageVersionText, {path, QStringLiteral("versjon 0.9.0"), version}));
    EXPECT_EQ(verdict(description(iid, QJsonValue::Undefined)),
              QivFormat(QivWrongPackageVersionText, {path, QStringLiteral("en ukjent versjon"), version}));
    EXPECT_EQ(verdict(description(iid, QString())),
              QivFormat(QivWrongPackageVersionText, {path, QStringLiteral("en ukjent versjon"), version}));
}

// The version box lists the program and every package file loaded during the run, wherever the
// file lies, each with its version lines.
TEST_F(PackageTest, VersionBoxListsTheLoadedPackageFile)
{
    Start();
    const QString package = QFileInfo(TestPackagePath).canonicalFilePath();
    ASSERT_FALSE(TFormVersionInfo::ModuleFiles().contains(package));
    QivLoadPackageFile(TestPackageId, TestPackagePath);
    const QStringList modules = TFormVersionInfo::ModuleFiles();
    ASSERT_FALSE(modules.isEmpty());
    EXPECT_EQ(modules.first(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(modules.count(package), 1) << modules.join(u' ').toStdString();

    QivShowSplashScreen();
    TFormVersionInfo box;
    QivFreeSplashScreen();
    box.show();
    QStringList block;
    GetFileVersionStrings(package, block);
    EXPECT_TRUE(box.VersionInfo->toPlainText().contains(block.join(u'\n') + QStringLiteral("\n\n--------------\n")));

    // Once unloaded, the file is no longer listed.
    QIVFdmMain->UnRegisterViewers();
    EXPECT_FALSE(TFormVersionInfo::ModuleFiles().contains(package));
}
