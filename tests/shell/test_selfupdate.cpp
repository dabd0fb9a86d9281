// End to end: the newer build of a small program is registered in the database with its library;
// the older build, started in a folder of the test's own with its older library, finds it,
// replaces itself and the library and comes back as the new version on the new library, with its
// logon handed over privately. Nothing of the build is touched.
#include "basis/QIV_Utilities.h"
#include "shell/QIV_DynamicModuleVersionControl.h"
#include "support/KolvaneTestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString OldProgram = QStringLiteral(QIV_SELFTEST_OLD);
const QString NewProgram = QStringLiteral(QIV_SELFTEST_NEW);
const QString OldLibrary = QStringLiteral(QIV_SELFTEST_OLD_LIBRARY);
const QString NewLibrary = QStringLiteral(QIV_SELFTEST_NEW_LIBRARY);
const QString LibraryName = QStringLiteral("libkolvane_selvtestlib.so");

// The build's own files, by name and contents.
QMap<QString, QByteArray> BuildFiles()
{
    QMap<QString, QByteArray> files;
    for (const QString& folder : {QFileInfo(OldProgram).path(), QFileInfo(NewProgram).path(), QStringLiteral(QIV_BUILD_LIBRARY_FOLDER)})
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            files[file.filePath()] = f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
        }
    return files;
}

QString LogonOf(const KolvaneTest::Logon& ALogon)
{
    return ALogon.user + QLatin1Char('/') + ALogon.password + QLatin1Char('@') + ALogon.database;
}

QStringList RunProgram(const QString& AProgram, const QStringList& AArguments, const QString& AResult, int* AExitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(AProgram, AArguments + QStringList{QStringLiteral("-resultat"), AResult});
    EXPECT_TRUE(p.waitForStarted(30000));
    EXPECT_TRUE(p.waitForFinished(120000)) << "the program did not end";
    *AExitCode = p.exitCode();
    QFile f(AResult);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

TEST(SelfUpdate, OldProgramReplacesItselfAndRestartsAsTheNewVersion)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "DELETE FROM qiv_metadata.app__app_pakke_ver_kpl WHERE app_id = 'KOLVANE_SELVTEST';"
        "DELETE FROM qiv_metadata.app__app_versjonar WHERE app_id = 'KOLVANE_SELVTEST';"
        "DELETE FROM qiv_metadata.app__pakke_versjonar WHERE pakke_id = 'LIBKOLVANE_SELVTESTLIB.SO'"));
    const QMap<QString, QByteArray> build = BuildFiles();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString installed = QivJoinPath(folder.path(), QStringLiteral("kolvane_selvtest"));
    const QString installedLibrary = QivJoinPath(folder.path(), LibraryName);
    ASSERT_TRUE(QFile::copy(OldProgram, installed));
    ASSERT_TRUE(QFile::copy(OldLibrary, installedLibrary));

    // The administrator registers the newer build from where it was built.
    int code = -1;
    const QStringList registered = RunProgram(NewProgram,
                                       {QStringLiteral("--registrer"), QStringLiteral("-u"),
                                        LogonOf(KolvaneTest::User(QStringLiteral("KOLVANE_ADMIN")))},
                                       folder.filePath(QStringLiteral("registrert.txt")), &code);
    ASSERT_EQ(code, 0) << registered.join(u'\n').toStdString();
    EXPECT_EQ(registered, QStringList{QStringLiteral("registrert 1.0.0.2")});

    // The user starts the older build: it upgrades, restarts and runs as the newer one.
    const auto user = KolvaneTest::MainUser();
    const QString result = folder.filePath(QStringLiteral("resultat.txt"));
    const QStringList lines = RunProgram(installed, {QStringLiteral("-a"), QStringLiteral("1"), QStringLiteral("-u"), LogonOf(user)},
                                  result, &code);
    ASSERT_EQ(code, 0) << lines.join(u'\n').toStdString();
    // The old one asked and told about the restart; the new one ran to the end.
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(all.startsWith(QStringLiteral("melding Det er kommet en nyere versjon av applikasjonen."))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("melding Applikasjonen startes automatisk på nytt"))) << all.toStdString();
    ASSERT_GE(lines.size(), 3);
    // It runs on the new library, which it loaded from beside itself.
    const QString library = QStringLiteral("bibliotek 1.0.2.0 ") + QFileInfo(installedLibrary).canonicalFilePath();
    EXPECT_EQ(lines[lines.size() - 3], library);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("versjon 1.0.0.2"));
    // The new instance got its parameters, but the logon only through the hand-over file.
    const QString arguments = lines.last();
    EXPECT_TRUE(arguments.startsWith(QStringLiteral("argumenter -a 1 -resultat "))) << arguments.toStdString();
    EXPECT_FALSE(arguments.contains(LogonOf(user))) << arguments.toStdString();
    EXPECT_FALSE(arguments.contains(QLatin1Char('/') + user.password + QLatin1Char('@'))) << arguments.toStdString();
    EXPECT_FALSE(arguments.contains(QStringLiteral("-u "))) << arguments.toStdString();
    const QString handOver = arguments.section(QStringLiteral("-ufil "), 1).section(u' ', 0, 0);
    ASSERT_FALSE(handOver.isEmpty()) << arguments.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QivLogonHandOverPath(handOver)));

    EXPECT_EQ(GetFileVersionNumber(installed), GetFileVersionNumber(NewProgram));
    EXPECT_EQ(GetFileVersionNumber(installed + QStringLiteral(".bak")), GetFileVersionNumber(OldProgram));
    EXPECT_EQ(GetFileVersionNumber(installedLibrary), GetFileVersionNumber(NewLibrary));
    EXPECT_EQ(GetFileVersionNumber(installedLibrary + QStringLiteral(".bak")), GetFileVersionNumber(OldLibrary));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("kolvane_selvtest"), QStringLiteral("kolvane_selvtest.bak"), LibraryName,
                           LibraryName + QStringLiteral(".bak"), QStringLiteral("registrert.txt"), QStringLiteral("resultat.txt")}));
    // The build's programs and libraries are as they were, and nothing was left beside them.
    EXPECT_EQ(BuildFiles(), build);

    // Started again, it is up to date and stays as it is.
    QFile::remove(result);
    const QStringList again = RunProgram(installed, {QStringLiteral("-u"), LogonOf(user)}, result, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(again, (QStringList{library, QStringLiteral("versjon 1.0.0.2"), again.value(2)}));
}

} // namespace
