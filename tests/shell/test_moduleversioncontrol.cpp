// Module version control against the real server: versions, folder macros, registering a
// program with its libraries and its packages, finding a newer version, downloading and swapping
// it with its libraries in a folder of the test's own, refusing a stored file that is damaged,
// and the restart's logon hand-over.
#include "basis/QIV_Utilities.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_DynamicModuleVersionControl.h"
#include "basis/widgets/QIV_TaskWindow.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString OldProgram = QStringLiteral(QIV_SELFTEST_OLD);
const QString NewProgram = QStringLiteral(QIV_SELFTEST_NEW);
const QString ProgramName = QStringLiteral("kolvane_selvtest");
// The program's own library, beside each build.
const QString OldLibrary = QStringLiteral(QIV_SELFTEST_OLD_LIBRARY);
const QString NewLibrary = QStringLiteral(QIV_SELFTEST_NEW_LIBRARY);
const QString LibraryName = QStringLiteral("libkolvane_selvtestlib.so");

qint64 Version(int a, int b, int c, int d)
{
    return (qint64(a) << 48) | (qint64(b) << 32) | (qint64(c) << 16) | qint64(d);
}

// The windows for long work still shown.
QList<TQivTaskWindow*> OpenTaskWindows()
{
    QList<TQivTaskWindow*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TQivTaskWindow*>(w); t && t->isVisible())
            open << t;
    return open;
}

QByteArray Contents(const QString& AFile)
{
    QFile f(AFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ModuleVersionControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        KolvaneTest::AdminExec(QStringLiteral(
            "DELETE FROM qiv_metadata.app__app_pakke_ver_kpl; DELETE FROM qiv_metadata.app__pakke_versjonar_kopling;"
            "DELETE FROM qiv_metadata.app__pakke_versjonar; DELETE FROM qiv_metadata.app__pakke;"
            "DELETE FROM qiv_metadata.app__app_versjonar WHERE app_id <> 'KOLVANE';"
            "DELETE FROM qiv_metadata.app__applikasjon WHERE app_id <> 'KOLVANE';"));
        Logon(admin, KolvaneTest::User(QStringLiteral("KOLVANE_ADMIN")));
        Logon(user, KolvaneTest::MainUser());
        // The program the user runs: the older build with its library, in a folder of the
        // test's own.
        installed = QivJoinPath(folder.path(), ProgramName);
        installedLibrary = QivJoinPath(folder.path(), LibraryName);
        ASSERT_TRUE(QFile::copy(OldProgram, installed));
        ASSERT_TRUE(QFile::copy(OldLibrary, installedLibrary));
    }

    static void Logon(TOracleSession& ASession, const KolvaneTest::Logon& ALogon)
    {
        ASession.SetLogonUsername(ALogon.user);
        ASession.SetLogonPassword(ALogon.password);
        ASession.SetLogonDatabase(ALogon.database);
        ASession.LogOn();
    }

    // The administrator registers the newer build as the running program.
    void RegisterNewBuild()
    {
        TQivModuleVersionControl control;
        control.SetSession(&admin);
        control.SetProgramFile(NewProgram);
        control.RegisterApplication();
        admin.Commit();
    }

    // The version control of the user who runs the installed older build.
    std::unique_ptr<TQivModuleVersionControl> UserControl()
    {
        auto control = std::make_unique<TQivModuleVersionControl>();
        control->SetSession(&user);
        control->SetProgramFile(installed);
        return control;
    }

    // The installed program and its library are the old ones still, and nothing else was left
    // in their folder.
    void ExpectOldProgramInPlace()
    {
        EXPECT_EQ(Contents(installed), Contents(OldProgram));
        EXPECT_EQ(Contents(installedLibrary), Contents(OldLibrary));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{ProgramName, LibraryName}));
        EXPECT_EQ(GetFileVersionNumber(installed), Version(1, 0, 0, 1));
    }

    // The user's upgrade is refused with the message, and nothing is replaced.
    void ExpectUpgradeRefused(const char* AExpected)
    {
        auto control = UserControl();
        ASSERT_TRUE(control->UpgradeNeeded());
        try {
            control->Upgrade();
            ADD_FAILURE() << "the upgrade was taken";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(AExpected))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Ingenting er bytta ut"))) << e.Message().toStdString();
        }
        EXPECT_FALSE(control->RestartNeeded());
        EXPECT_TRUE(OpenTaskWindows().isEmpty());
        ExpectOldProgramInPlace();
    }

    QString AdminSelect(const QString& ASql) { return KolvaneTest::AdminSelect(ASql); }

    QTemporaryDir folder;
    QString installed, installedLibrary;
    TOracleSession admin, user;
};

TEST(ModuleVersions, CompareFormatAndFolderMacros)
{
    EXPECT_EQ(GetFileVersionNumber(OldProgram), Version(1, 0, 0, 1));
    EXPECT_EQ(GetFileVersionNumber(NewProgram), Version(1, 0, 0, 2));
    EXPECT_EQ(FileVersionToText(Version(2, 1, 0, 35)), QStringLiteral("2.1.0.35"));
    EXPECT_LT(Version(2, 1, 0, 35), Version(2, 1, 0, 36));
    EXPECT_LT(Version(1, 65535, 65535, 65535), Version(2, 0, 0, 0));
    QStringList block;
    GetFileVersionStrings(NewProgram, block);
    EXPECT_TRUE(block.contains(QStringLiteral("FileVersion: 1.0.0.2"))) << block.join(u'|').toStdString();

    const QString app = QCoreApplication::applicationDirPath();
    const struct {
        const char* stored;
        QString expected;
    } cases[] = {
        {"{app}", app + QLatin1Char('/')},
        {"{APP}pakker", app + QStringLiteral("/pakker")},
        {"{App}{app}", app + QStringLiteral("/{app}")},
        {"{win}", app},
        {"/opt/kolvane", QStringLiteral("/opt/kolvane")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QivExpandFolderMacros(QString::fromUtf8(c.stored)), c.expected) << c.stored;
    EXPECT_FALSE(QivExpandFolderMacros(QStringLiteral("{sys}")).contains(u'{'));
    EXPECT_EQ(QivJoinPath(QStringLiteral("/opt/kolvane/"), QStringLiteral("a.so")), QStringLiteral("/opt/kolvane/a.so"));
    EXPECT_EQ(QivJoinPath(QStringLiteral("/opt/kolvane"), QStringLiteral("a.so")), QStringLiteral("/opt/kolvane/a.so"));
}

// The administrator registers the program and two packages; the user's older program sees the
// newer version, downloads it with progress and swaps it in, keeping the old file as ".bak".
TEST_F(ModuleVersionControlTest, RegisterDetectDownloadAndSwap)
{
    RegisterNewBuild();
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT app_namn || ' ' || bytes FROM qiv_metadata.app__app_versjonar "
                                         "JOIN qiv_metadata.app__applikasjon USING (app_id) WHERE app_id = 'KOLVANE_SELVTEST'")),
              ProgramName + QLatin1Char(' ') + QString::number(QFileInfo(NewProgram).size()));
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT versjon FROM qiv_metadata.app__app_versjonar WHERE app_id = 'KOLVANE_SELVTEST'")),
              QString::number(Version(1, 0, 0, 2)));
    // With the library it loads from beside itself, but none of the framework's, which it loads
    // from the build.
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT string_agg(pakke_id || ' ' || pakke_versjon, ',') FROM "
                                         "qiv_metadata.app__app_pakke_ver_kpl WHERE app_id = 'KOLVANE_SELVTEST' "
                                         "AND app_versjon = %1").arg(Version(1, 0, 0, 2))),
              QStringLiteral("LIBKOLVANE_SELVTESTLIB.SO %1").arg(Version(1, 0, 2, 0)));
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT string_agg(pakke_id || ' ' || bytes, ',') FROM qiv_metadata.app__pakke_versjonar")),
              QStringLiteral("LIBKOLVANE_SELVTESTLIB.SO %1").arg(QFileInfo(NewLibrary).size()));

    // Two packages: the test package and a copy of it under another name.
    const QString second = QivJoinPath(folder.path(), QStringLiteral("libqiv_andrepakke.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QIV_TEST_PACKAGE_PATH), second));
    {
        TQivModuleVersionControl control;
        control.SetSession(&admin);
        TQivLoadableModule* first = control.RegisterModule(QStringLiteral(QIV_TEST_PACKAGE_PATH));
        EXPECT_EQ(first->ModuleId(), QFileInfo(QStringLiteral(QIV_TEST_PACKAGE_PATH)).fileName().toUpper());
        EXPECT_EQ(first->ModuleType(), lmtBpl);
        control.RegisterModule(second);
        // Registering the same file again stores no second version.
        control.RegisterModule(second);
        admin.Commit();
    }
    QFile::remove(second);
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT string_agg(pakke_id || '=' || katalog, ',' ORDER BY pakke_id) "
                                         "FROM qiv_metadata.app__pakke")),
              QStringLiteral("LIBKOLVANE_SELVTESTLIB.SO={app},LIBQIV_ANDREPAKKE.SO={app},LIBQIV_TESTPACKAGE.SO={app}"));
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_support.app__pakke_versjon_alle")), "3");

    auto control = UserControl();
    EXPECT_TRUE(control->UpgradeNeeded());
    TQivLoadableModule* program = control->GetModule(ProgramName);
    // The program and the library its stored version uses.
    ASSERT_EQ(control->ModuleCount(), 2);
    EXPECT_EQ(program->ModuleType(), lmtApplication);
    EXPECT_EQ(program->DBVersion(), Version(1, 0, 0, 2));
    EXPECT_EQ(program->FileVersion(), Version(1, 0, 0, 1));
    EXPECT_EQ(program->FullPath(), QFileInfo(installed).absoluteFilePath());
    ASSERT_EQ(program->SubModuleCount(), 1);
    TQivLoadableModule* library = program->SubModule(0);
    EXPECT_EQ(control->Module(1), library);
    EXPECT_EQ(library->ModuleType(), lmtDll);
    EXPECT_EQ(library->ModuleName(), LibraryName);
    EXPECT_EQ(library->DBVersion(), Version(1, 0, 2, 0));
    EXPECT_EQ(library->FileVersion(), Version(1, 0, 1, 0));
    EXPECT_EQ(library->FullPath(), QFileInfo(installedLibrary).absoluteFilePath());

    const qint64 total = QFileInfo(NewProgram).size() + QFileInfo(NewLibrary).size();
    std::vector<qint64> steps;
    control->OnProgress = [&](qint64 ADone, qint64 ATotal) {
        EXPECT_EQ(ATotal, total);
        // The download is off the GUI thread, which shows it in the window for long work.
        EXPECT_FALSE(QivOnGuiThread());
        // Until every file is there and checked, the old program and library are untouched.
        EXPECT_EQ(GetFileVersionNumber(installed), Version(1, 0, 0, 1));
        EXPECT_EQ(GetFileVersionNumber(installedLibrary), Version(1, 0, 1, 0));
        steps.push_back(ADone);
    };
    control->Upgrade();
    ASSERT_GT(steps.size(), 2u);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.back(), total);
    EXPECT_TRUE(OpenTaskWindows().isEmpty());

    EXPECT_EQ(Contents(installed), Contents(NewProgram));
    EXPECT_TRUE(QFileInfo(installed).isExecutable());
    EXPECT_EQ(Contents(installed + QStringLiteral(".bak")), Contents(OldProgram));
    EXPECT_EQ(program->FileVersion(), Version(1, 0, 0, 2));
    EXPECT_EQ(Contents(installedLibrary), Contents(NewLibrary));
    EXPECT_EQ(Contents(installedLibrary + QStringLiteral(".bak")), Contents(OldLibrary));
    EXPECT_EQ(library->FileVersion(), Version(1, 0, 2, 0));
    // The swapped file is the running program's own: it takes effect after a restart.
    EXPECT_TRUE(control->RestartNeeded());
    // The next start finds nothing newer.
    EXPECT_FALSE(UserControl()->UpgradeNeeded());
}

// A program's own libraries are those it loads from its own folder or from ../lib, found as the
// loader finds them; not those it reaches in the build by an absolute path. Every library of the
// framework carries the program's version.
TEST(ModuleVersions, AProgramsOwnLibraries)
{
    const QString build = QFileInfo(QStringLiteral(QIV_BUILD_LIBRARY_FOLDER)).canonicalFilePath();
    EXPECT_EQ(QivOwnLibraries(NewProgram), QStringList{QFileInfo(NewLibrary).canonicalFilePath()});
    EXPECT_TRUE(QivLibraryFolders(NewProgram).contains(build));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* program;
        const char* library;
        bool own;
    } layouts[] = {
        {"a/kolvane_selvtest", "a/libkolvane_selvtestlib.so", true},
        {"b/bin/kolvane_selvtest", "b/lib/libkolvane_selvtestlib.so", true},
        {"c/bin/kolvane_selvtest", "c/andre/libkolvane_selvtestlib.so", false},
    };
    for (const auto& l : layouts) {
        const QString program = folder.filePath(QString::fromUtf8(l.program));
        const QString library = folder.filePath(QString::fromUtf8(l.library));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()) && QDir().mkpath(QFileInfo(library).path()));
        ASSERT_TRUE(QFile::copy(OldProgram, program) && QFile::copy(OldLibrary, library));
        EXPECT_EQ(QivOwnLibraries(program), l.own ? QStringList{QFileInfo(library).canonicalFilePath()} : QStringList())
            << l.program;
    }

    // The program itself: every layer it loads, from the build's lib/, with the program's version.
    QStringList names;
    for (const QString& library : QivOwnLibraries(QStringLiteral(QIV_PROGRAM))) {
        names << QFileInfo(library).fileName();
        EXPECT_EQ(QFileInfo(library).path(), build) << library.toStdString();
        EXPECT_EQ(GetFileVersionNumber(library), QivBuildFileVersion()) << library.toStdString();
    }
    // Each layer is its core library, its widgets library or both.
    for (const char* layer : {"common", "oracle", "basis", "meta", "contract", "forms", "shell"})
        EXPECT_TRUE(names.contains(QStringLiteral("libkolvane_%1.so").arg(QLatin1String(layer)))
                    || names.contains(QStringLiteral("libkolvane_%1_widgets.so").arg(QLatin1String(layer))))
            << layer;
}

// A program that is up to date but has an older library gets only the library.
TEST_F(ModuleVersionControlTest, OnlyAnOlderLibraryIsUpgraded)
{
    RegisterNewBuild();
    ASSERT_TRUE(QFile::remove(installed) && QFile::copy(NewProgram, installed));
    auto control = UserControl();
    ASSERT_TRUE(control->UpgradeNeeded());
    control->Upgrade();
    EXPECT_EQ(Contents(installed), Contents(NewProgram));
    EXPECT_EQ(Contents(installedLibrary), Contents(NewLibrary));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{ProgramName, LibraryName, LibraryName + QStringLiteral(".bak")}));
    EXPECT_FALSE(UserControl()->UpgradeNeeded());
}

// A library the program does not have yet lands beside its other libraries, where they find it
// (with bin/ and lib/: in lib/); a program that has none gets it in the stored folder, "{app}":
// its own folder.
TEST_F(ModuleVersionControlTest, ALibraryTheProgramLacksLandsBesideItsLibraries)
{
    RegisterNewBuild();
    // The newer version uses a second library, which no folder of the program holds.
    const QString package = QStringLiteral(QIV_TEST_PACKAGE_PATH);
    const QString second = QStringLiteral("libkolvane_andre.so");
    ASSERT_TRUE(QFile::copy(package, folder.filePath(second)));
    {
        TQivModuleVersionControl control;
        control.SetSession(&admin);
        control.RegisterModule(folder.filePath(second));
        admin.Commit();
    }
    QFile::remove(folder.filePath(second));
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_metadata.app__app_pakke_ver_kpl (app_id, app_versjon, pakke_id, "
                                          "pakke_versjon) VALUES ('KOLVANE_SELVTEST', %1, 'LIBKOLVANE_ANDRE.SO', %2)")
                               .arg(Version(1, 0, 0, 2))
                               .arg(GetFileVersionNumber(package)));

    auto upgrade = [&](const QString& AProgram) {
        TQivModuleVersionControl control;
        control.SetSession(&user);
        control.SetProgramFile(AProgram);
        ASSERT_TRUE(control.UpgradeNeeded());
        control.Upgrade();
        EXPECT_EQ(Contents(AProgram), Contents(NewProgram));
    };
    const QString bin = folder.filePath(QStringLiteral("inst/bin")), lib = folder.filePath(QStringLiteral("inst/lib"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(lib));
    ASSERT_TRUE(QFile::copy(OldProgram, QivJoinPath(bin, ProgramName)) && QFile::copy(OldLibrary, QivJoinPath(lib, LibraryName)));
    upgrade(QivJoinPath(bin, ProgramName));
    EXPECT_EQ(QDir(bin).entryList(QDir::Files), (QStringList{ProgramName, ProgramName + QStringLiteral(".bak")}));
    EXPECT_EQ(QDir(lib).entryList(QDir::Files), (QStringList{second, LibraryName, LibraryName + QStringLiteral(".bak")}));
    EXPECT_EQ(Contents(QivJoinPath(lib, LibraryName)), Contents(NewLibrary));
    EXPECT_EQ(Contents(QivJoinPath(lib, second)), Contents(package));

    const QString alone = folder.filePath(QStringLiteral("alene"));
    ASSERT_TRUE(QDir().mkpath(alone) && QFile::copy(OldProgram, QivJoinPath(alone, ProgramName)));
    upgrade(QivJoinPath(alone, ProgramName));
    EXPECT_EQ(QDir(alone).entryList(QDir::Files),
              (QStringList{ProgramName, ProgramName + QStringLiteral(".bak"), second, LibraryName}));
    EXPECT_EQ(Contents(QivJoinPath(alone, LibraryName)), Contents(NewLibrary));
}

// When the library cannot be had (its stored file cut short, or a version the user may not read)
// nothing is replaced: not the program either, whose stored file is sound.
TEST_F(ModuleVersionControlTest, ALibraryThatCannotBeHadReplacesNothing)
{
    RegisterNewBuild();
    const struct {
        const char* name;
        QString damage;
        const char* expected;
    } cases[] = {
        {"read role",
         QStringLiteral("UPDATE qiv_metadata.app__pakke_versjonar SET \"ktrl#les_rolle\" = 'QIV_ADMIN' "
                        "WHERE pakke_id = 'LIBKOLVANE_SELVTESTLIB.SO'"),
         "Det er ikkje lagra noka fil for versjon 1.0.2.0 av [libkolvane_selvtestlib.so]."},
        {"cut short", QStringLiteral("SELECT lo_truncate(lo_open((SELECT bpl::oid FROM qiv_metadata.app__pakke_versjonar "
                                       "WHERE pakke_id = 'LIBKOLVANE_SELVTESTLIB.SO'), 131072), 100)"),
         "slutten mangler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KolvaneTest::AdminExec(c.damage);
        ExpectUpgradeRefused(c.expected);
        KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.app__pakke_versjonar SET \"ktrl#les_rolle\" = NULL"));
    }
}

// Files that cannot be swapped in now (an old library cannot get its ".bak" name) stay as they
// were, all of them; they are swapped in together when the program restarts, or not at all.
TEST_F(ModuleVersionControlTest, FilesThatCannotBeSwappedNowAreSwappedTogetherAtTheRestart)
{
    RegisterNewBuild();
    // In the way of the library's backup: a folder that is not empty.
    const QString blocker = installedLibrary + QStringLiteral(".bak");
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/x")));
    auto control = UserControl();
    control->SetProgramArguments({installed});
    ASSERT_TRUE(control->UpgradeNeeded());
    control->Upgrade();
    EXPECT_TRUE(control->RestartNeeded());
    EXPECT_EQ(Contents(installed), Contents(OldProgram));
    EXPECT_EQ(Contents(installedLibrary), Contents(OldLibrary));

    int started = 0;
    control->Exec = [&](const QString&, const QStringList&) {
        ++started;
        // The new program starts with the new files in place.
        EXPECT_EQ(Contents(installed), Contents(NewProgram));
        EXPECT_EQ(Contents(installedLibrary), Contents(NewLibrary));
        throw Exception(QStringLiteral("exec stopped by the test"));
    };
    // Still in the way: the restart fails, having replaced nothing.
    EXPECT_THROW(control->RestartApplication(true, {}), Exception);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(Contents(installed), Contents(OldProgram));
    EXPECT_EQ(Contents(installedLibrary), Contents(OldLibrary));
    // Out of the way: both are swapped in before the new program starts.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    EXPECT_THROW(control->RestartApplication(true, {}), Exception);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Contents(installedLibrary + QStringLiteral(".bak")), Contents(OldLibrary));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{ProgramName, ProgramName + QStringLiteral(".bak"), LibraryName, LibraryName + QStringLiteral(".bak")}));
}

// The read role: a version the user may not read is not offered to him, nor is its file.
TEST_F(ModuleVersionControlTest, ReadRoleHidesAVersion)
{
    RegisterNewBuild();
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.app__app_versjonar SET \"ktrl#les_rolle\" = 'QIV_ADMIN' "
                                          "WHERE app_id = 'KOLVANE_SELVTEST'"));
    // The only version is hidden: the program is unknown to this user, which is a silent abort.
    EXPECT_THROW(UserControl()->UpgradeNeeded(), EAbort);
    const QString blob = AdminSelect(QStringLiteral(
        "SELECT binkode::oid FROM qiv_metadata.app__app_versjonar WHERE app_id = 'KOLVANE_SELVTEST'"));
    QVector<TOracleParam> p(1);
    p[0].value = blob.toUtf8();
    p[0].isNull = false;
    EXPECT_THROW(user.ExecuteNative(QByteArrayLiteral("SELECT lo_get($1::oid, 0, 10)"), p, false), EOracleError);

    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.app__app_versjonar SET \"ktrl#les_rolle\" = NULL "
                                          "WHERE app_id = 'KOLVANE_SELVTEST'"));
    EXPECT_TRUE(UserControl()->UpgradeNeeded());
    EXPECT_NO_THROW(user.ExecuteNative(QByteArrayLiteral("SELECT lo_get($1::oid, 0, 10)"), p, false));
}

// "Denne versjonen ... er allereie registrert" is said for a version stored already, and for
// nothing else: another error reaches the user as itself.
TEST_F(ModuleVersionControlTest, AlreadyRegisteredOnlyForAUniqueViolation)
{
    RegisterNewBuild();
    try {
        RegisterNewBuild();
        FAIL() << "the same version registered twice";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Denne versjonen av kolvane_selvtest er allereie registrert"));
    }
    admin.Rollback();

    // An everyday user may not register: the server says so, in its own words.
    TQivModuleVersionControl control;
    control.SetSession(&user);
    control.SetProgramFile(OldProgram);
    try {
        control.RegisterApplication();
        FAIL() << "a user without the administrator's role registered a version";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), OraCode::InsufficientPrivileges) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("allereie registrert")));
    }
    user.Rollback();
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_metadata.app__app_versjonar "
                                         "WHERE app_id = 'KOLVANE_SELVTEST'")), "1");
}

// Storing a program version and downloading it run in the window for long work, on connections
// of their own, and a stop from the window leaves nothing stored and nothing replaced.
TEST_F(ModuleVersionControlTest, StoringAndDownloadingRunInTheWindowAndCanBeStopped)
{
    TScopedFakeInteraction scripted;
    // Presses the stop button of the window once its work runs and AReady says so.
    auto stopWhen = [&](std::function<bool()> AReady, std::atomic<bool>& AStopped) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer, AReady] {
            const QList<TQivTaskWindow*> windows = OpenTaskWindows();
            if (windows.size() != 1 || !windows[0]->Running() || !AReady())
                return;
            scripted->AnswerButton(QStringLiteral("&Stopp"));
            windows[0]->StopButtonClick();
            AStopped = true;
            timer->deleteLater();
        });
        timer->start(20);
    };

    // Another administrator's new row of the program holds the storing at its first statement.
    TOracleSession other;
    Logon(other, KolvaneTest::User(QStringLiteral("KOLVANE_ADMIN")));
    TQivModuleVersionControl control;
    control.SetSession(&admin);
    control.SetProgramFile(NewProgram);
    {
        TOracleQuery hold;
        hold.SetSession(&other);
        hold.SetSQL(QStringLiteral("INSERT INTO qiv_metadata.app__applikasjon (app_id, app_namn) "
                                   "VALUES ('KOLVANE_SELVTEST', 'kolvane_selvtest')"));
        hold.Execute();
    }
    std::atomic<bool> stopped{false};
    stopWhen([] { return true; }, stopped);
    EXPECT_THROW(control.StoreApplicationVersion(), EAbort);
    EXPECT_TRUE(stopped.load());
    other.Rollback();
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_metadata.app__app_versjonar "
                                         "WHERE app_id = 'KOLVANE_SELVTEST'")), "0");

    // Unhindered, it is stored and committed on its own connection.
    control.StoreApplicationVersion();
    EXPECT_FALSE(admin.InTransaction());
    EXPECT_EQ(AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_metadata.app__app_versjonar "
                                         "WHERE app_id = 'KOLVANE_SELVTEST'")), "1");
    EXPECT_EQ(scripted->Messages().size(), 1);

    // The download stopped half way: nothing is replaced and nothing left beside the program.
    auto user = UserControl();
    ASSERT_TRUE(user->UpgradeNeeded());
    std::atomic<bool> downloading{false}, stoppedDownload{false};
    user->OnProgress = [&](qint64, qint64) {
        downloading = true;
        for (int i = 0; i < 6000 && !stoppedDownload.load(); ++i)
            QThread::msleep(10);
    };
    stopWhen([&] { return downloading.load(); }, stoppedDownload);
    EXPECT_THROW(user->Upgrade(), EAbort);
    EXPECT_TRUE(stoppedDownload.load());
    EXPECT_FALSE(user->RestartNeeded());
    ExpectOldProgramInPlace();
}

// A stored file that is cut short, damaged, of another size than stored or changed after it was
// registered (a sound file of the same size and version, but not the one registered) is refused
// before anything is replaced: the old program stays, and nothing is left beside it.
TEST_F(ModuleVersionControlTest, DamagedStoredFileIsRefused)
{
    RegisterNewBuild();
    const QString blob = QStringLiteral("(SELECT binkode::oid FROM qiv_metadata.app__app_versjonar WHERE app_id = 'KOLVANE_SELVTEST')");
    const QString saved = AdminSelect(QStringLiteral("SELECT encode(lo_get(%1), 'base64')").arg(blob));
    // The other program: the newer build with one byte of its code changed, stored as it would be.
    QByteArray other = Contents(NewProgram);
    other[other.size() / 3] = char(other[other.size() / 3] ^ 0x5a);
    const QString otherFile = folder.filePath(QStringLiteral("annan"));
    {
        QFile f(otherFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(other) == other.size());
    }
    ASSERT_EQ(GetFileVersionNumber(otherFile), Version(1, 0, 0, 2));
    QByteArray otherStream;
    QivDeflateFileTo(otherFile, [&](const QByteArray& APiece) { otherStream += APiece; });
    QFile::remove(otherFile);
    const struct {
        const char* name;
        QString damage;
        const char* expected;
    } cases[] = {
        {"cut short", QStringLiteral("SELECT lo_truncate(lo_open(%1, 131072), 5000)").arg(blob), "slutten mangler"},
        {"damaged", QStringLiteral("SELECT lo_put(%1, 3000, '\\xdeadbeefdeadbeefdeadbeef'::bytea)").arg(blob), "skadd"},
        {"size", QStringLiteral("UPDATE qiv_metadata.app__app_versjonar SET bytes = bytes + 1 WHERE app_id = 'KOLVANE_SELVTEST'"),
         "skulle ha"},
        {"empty", QStringLiteral("SELECT lo_truncate(lo_open(%1, 131072), 0)").arg(blob), "slutten mangler"},
        {"changed", QStringLiteral("SELECT lo_truncate(lo_open(%1, 131072), 0); SELECT lo_put(%1, 0, decode('%2', 'base64'))")
                        .arg(blob, QString::fromLatin1(otherStream.toBase64())),
         "sjekksummen stemmer ikkje"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KolvaneTest::AdminExec(c.damage);
        ExpectUpgradeRefused(c.expected);
        // The stored file as it was, for the next case.
        KolvaneTest::AdminExec(QStringLiteral("SELECT lo_truncate(lo_open(%1, 131072), 0); "
                                              "SELECT lo_put(%1, 0, decode('%2', 'base64'));"
                                              "UPDATE qiv_metadata.app__app_versjonar SET bytes = %3 WHERE app_id = 'KOLVANE_SELVTEST'")
                                   .arg(blob, saved.simplified().remove(u' '))
                                   .arg(QFileInfo(NewProgram).size()));
    }
    // Mended, the stored file is taken.
    auto control = UserControl();
    ASSERT_TRUE(control->UpgradeNeeded());
    control->Upgrade();
    EXPECT_EQ(Contents(installed), Contents(NewProgram));
}

// An everyday user can neither change nor remove the stored files, in any way round: not
// directly, not through a row of his own that names one (the trigger that takes a row's file
// along runs as its owner), and not by misleading a routine that runs as its owner with objects
// of his own. Whichever administrator registered them, the files belong to the administrators'
// role, and every user reads them.
TEST_F(ModuleVersionControlTest, StoredFilesAreOutOfAnEverydayUsersReach)
{
    RegisterNewBuild();
    const QStringList files = AdminSelect(QStringLiteral(
        "SELECT string_agg(f, ' ' ORDER BY f) FROM (SELECT binkode::oid::text f FROM qiv_metadata.app__app_versjonar "
        "WHERE app_id = 'KOLVANE_SELVTEST' UNION ALL SELECT bpl::oid::text FROM qiv_metadata.app__pakke_versjonar) x")).split(u' ');
    ASSERT_EQ(files.size(), 2);
    // As registered: the administrators' own, read by every user, checksum of what is stored.
    const QString state = QStringLiteral(
        "SELECT pg_get_userbyid(m.lomowner) || ' ' || m.lomacl::text || ' ' || (encode(sha256(lo_get(m.oid)), 'hex') = "
        "(SELECT sjekksum FROM qiv_metadata.app__app_versjonar WHERE binkode::oid = m.oid UNION ALL "
        " SELECT sjekksum FROM qiv_metadata.app__pakke_versjonar WHERE bpl::oid = m.oid)) "
        "FROM pg_largeobject_metadata m WHERE m.oid = %1");
    for (const QString& file : files)
        ASSERT_EQ(AdminSelect(state.arg(file)), QStringLiteral("QIV_ADMIN {QIV_ADMIN=rw/QIV_ADMIN,QIV_BRUKER=r/QIV_ADMIN} true"));

    // The statements the user runs, in order: the last is refused.
    const struct {
        const char* name;
        std::vector<const char*> statements;
    } cases[] = {
        {"unlink", {"SELECT lo_unlink(%1)"}},
        {"write", {"SELECT lo_put(%1, 0, '\\x00')"}},
        {"cut", {"SELECT lo_truncate(lo_open(%1, 131072), 0)"}},
        {"take over", {"ALTER LARGE OBJECT %1 OWNER TO \"KOLVANE\""}},
        {"name it in a row", {"INSERT INTO kolvane.lob_locator_test (id, data) VALUES (1, '%1')"}},
        {"delete a row that names it", {"DELETE FROM kolvane.lob_locator_test WHERE id = 2"}},
        {"name another in the row", {"UPDATE kolvane.lob_locator_test SET data = empty_blob() WHERE id = 2"}},
        {"a catalog table of his own",
         {"CREATE TEMP TABLE pg_largeobject_metadata AS SELECT %1::oid AS oid, (SELECT oid FROM pg_catalog.pg_roles "
          "WHERE rolname = current_user) AS lomowner, NULL::aclitem[] AS lomacl",
          "DELETE FROM kolvane.lob_locator_test WHERE id = 2"}},
        {"a trigger of his own run by a routine of the superuser's",
         {"CREATE TEMP TABLE ora_alerts (event text, message text)",
          "CREATE FUNCTION pg_temp.fjern() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_catalog.lo_unlink(%1); "
          "RETURN NULL; END $$",
          "CREATE TRIGGER fjern AFTER INSERT ON ora_alerts FOR EACH ROW EXECUTE FUNCTION pg_temp.fjern()",
          "SELECT dbms_alert.signal('x', 'y')"}},
    };
    for (const QString& file : files) {
        // A row of his own table that names the file, made behind his back.
        KolvaneTest::AdminExec(QStringLiteral("INSERT INTO kolvane.lob_locator_test (id, navn, data) VALUES (2, 'fremmed', '%1')").arg(file));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + file.toStdString());
            for (size_t i = 0; i < c.statements.size(); ++i) {
                const QByteArray sql = QString::fromUtf8(c.statements[i]).arg(file).toUtf8();
                if (i + 1 < c.statements.size())
                    ASSERT_NO_THROW(user.ExecuteNative(sql, {}, true)) << sql.constData();
                else
                    EXPECT_THROW(user.ExecuteNative(sql, {}, true), EOracleError) << sql.constData();
            }
            user.Rollback();
            EXPECT_EQ(AdminSelect(state.arg(file)), QStringLiteral("QIV_ADMIN {QIV_ADMIN=rw/QIV_ADMIN,QIV_BRUKER=r/QIV_ADMIN} true"));
        }
        // The row goes without its file.
        KolvaneTest::AdminExec(QStringLiteral("SET session_replication_role = replica; DELETE FROM kolvane.lob_locator_test"));
    }
    // Untouched, the new version is taken.
    auto control = UserControl();
    ASSERT_TRUE(control->UpgradeNeeded());
    control->Upgrade();
    EXPECT_EQ(Contents(installed), Contents(NewProgram));
}

// Every routine that runs as its owner and that an everyday user may call sets its own search
// path, ending with pg_temp: otherwise his temporary tables would come first in it.
TEST(DatabaseRights, RoutinesThatRunAsTheirOwnerSetTheirSearchPath)
{
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "SELECT string_agg(p.oid::regprocedure::text, ', ' ORDER BY p.oid::regprocedure::text) FROM pg_proc p "
                  "WHERE p.prosecdef AND has_function_privilege('KOLVANE', p.oid, 'EXECUTE') "
                  "AND has_schema_privilege('KOLVANE', p.pronamespace, 'USAGE') "
                  "AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c ~ '^search_path=.*, ?pg_temp$')")),
              QString());
}

// A download that stops half way (the program killed) and a disk that fills up leave the old
// program in place and runnable, and nothing beside it.
TEST_F(ModuleVersionControlTest, StoppedDownloadAndFullDiskLeaveTheOldProgram)
{
    RegisterNewBuild();
    {
        auto control = UserControl();
        control->OnProgress = [](qint64 ADone, qint64) {
            if (ADone > 100000)
                throw Exception(QStringLiteral("stoppet"));
        };
        ASSERT_TRUE(control->UpgradeNeeded());
        EXPECT_THROW(control->Upgrade(), Exception);
        ExpectOldProgramInPlace();
    }
    {
        // The disk is full after 64 KiB: writes beyond that fail.
        signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        auto control = UserControl();
        ASSERT_TRUE(control->UpgradeNeeded());
        try {
            control->Upgrade();
            ADD_FAILURE() << "a file was written past a full disk";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Kan ikke skrive programfila"))) << e.Message().toStdString();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        ExpectOldProgramInPlace();
    }
}

// The restart keeps the program's parameters but never a logon: the logon goes to the new
// program in a file that only the user can read, which the new program deletes when it reads it.
TEST_F(ModuleVersionControlTest, RestartHandsTheLogonOverInAPrivateFile)
{
    auto control = UserControl();
    control->SetProgramArguments({installed, QStringLiteral("-a"), QStringLiteral("1"), QStringLiteral("-U"),
                                  QStringLiteral("kolvane/hemmelig@db"), QStringLiteral("/p"), QStringLiteral("QIVTOPARK.BPL")});
    QString program;
    QStringList arguments;
    control->Exec = [&](const QString& AProgram, const QStringList& AArguments) {
        program = AProgram;
        arguments = AArguments;
        // Looked at here, while the old program would still be there.
        const QString file = QivLogonHandOverPath(
            QivGetCmdLineSwitchValue(QStringList{AProgram} + AArguments, QivLogonHandOverSwitch, QStringLiteral("-/"), true));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, ::getuid());
        throw Exception(QStringLiteral("exec stopped by the test"));
    };
    const QString logon = QStringLiteral("kolvane/hemmelig@db");
    try {
        control->RestartApplication(true, {QStringLiteral("-a"), QStringLiteral("1")}, logon);
        FAIL() << "RestartApplication returned without an error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Klarer ikke å starte programmet på nytt"));
    }
    EXPECT_EQ(program, installed);
    EXPECT_FALSE(arguments.join(u' ').contains(QStringLiteral("hemmelig")));
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{QStringLiteral("-a"), QStringLiteral("1"), QStringLiteral("/p"),
                                                QStringLiteral("QIVTOPARK.BPL")}));
    // A failed restart takes the hand-over file away again.
    const QString handOver = arguments.value(5);
    EXPECT_EQ(arguments.value(4), QStringLiteral("-ufil"));
    EXPECT_FALSE(handOver.contains(u'/'));
    EXPECT_FALSE(QFileInfo::exists(QivLogonHandOverPath(handOver)));

    // The new program reads the hand-over once; the file is gone after.
    const QString file = QivWriteLogonHandOver(logon);
    const QStringList newArguments{installed, QStringLiteral("-ufil"), file};
    EXPECT_EQ(QivStartupLogonValue(newArguments), logon);
    EXPECT_FALSE(QFileInfo::exists(QivLogonHandOverPath(file)));
    EXPECT_TRUE(QivStartupLogonValue(newArguments).isEmpty());

    // A file others can read is not taken (and not touched).
    const QString open = QivWriteLogonHandOver(logon);
    QFile::setPermissions(QivLogonHandOverPath(open), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QString read;
    EXPECT_FALSE(QivReadLogonHandOver(open, read));
    EXPECT_TRUE(QFileInfo::exists(QivLogonHandOverPath(open)));
    QFile::remove(QivLogonHandOverPath(open));
    // Only a name in the hand-over folder is taken, never a path.
    EXPECT_FALSE(QivReadLogonHandOver(QStringLiteral("/etc/passwd"), read));
}

} // namespace
