#pragma once
// Module version control: the program file and its package files keep their newer versions in
// the database, each compressed (one zlib stream) in a BLOB. At start-up the program compares
// its file's version with the newest one stored for it; when the database holds a newer one the
// file is downloaded beside the old one, checked, swapped in (the old file kept as ".bak") and
// the program restarts itself in place. Administrators store the running program's version
// with RegisterApplication (the dialog "Applikasjonsvedlikahald"); the stored files belong to
// the administrators' role, and the server keeps the checksum of each, which every download
// must match before its file is used.
//
// A program version is stored with the versions of the shared libraries it loads from its own
// folders (beside it, or in ../lib), and an upgrade brings those down with the program: every
// file is downloaded and checked before the first one is replaced, so that either all of them
// are swapped in or none.
#include "basis/QIV_DOABasis.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TOracleSession;
class TQivModuleVersionControl;
class TQivTaskContext;

// lmtDll: a shared library that a program version uses, found where the program loads it from.
enum TQivLoadableModuleType { lmtBpl, lmtDll, lmtApplication };

// The registry key and value of the default package folder.
inline const QString QivVersionControlRegistryKey = QStringLiteral("\\Software\\QIV\\Admin\\VersionControl");
inline const QString QivBplDirectoryValue = QStringLiteral("BplDirectory");
// The switch that hands the logon to a restarted program: its value is the path of a file that
// only the user can read; the program reads the logon from it and deletes it.
inline const QString QivLogonHandOverSwitch = QStringLiteral("ufil");

// One program or package file known to the version control.
class TQivLoadableModule {
public:
    explicit TQivLoadableModule(TQivModuleVersionControl* AOwner);
    virtual ~TQivLoadableModule();
    // The running program, registered in the database (AFileName empty), or a package file.
    static std::unique_ptr<TQivLoadableModule> CreateFromFile(TQivModuleVersionControl* AOwner, const QString& AFileName);
    // The module as the database knows it (silent abort when it does not).
    static std::unique_ptr<TQivLoadableModule> CreateFromDatabase(TQivModuleVersionControl* AOwner,
                                                                  const QString& AModuleId);

    QString ModuleName() const { return FModuleName; }
    QString ModuleId() const { return FModuleId; }
    TQivLoadableModuleType ModuleType() const { return FModuleType; }
    QString FullPath() const { return FFullPath; }
    qint64 DBVersion() const { return FDBVersion; }
    qint64 FileVersion() const { return FFileVersion; }
    qint64 Size() const { return FSize; }
    bool RestartNeeded() const { return FRestartNeeded; }

    void ReadFromDatabase(const QString& AModuleId);
    void RegisterInDatabase(const QString& AFileName);
    // True when the file is missing or older than the stored version, or a sub-module needs an
    // upgrade.
    bool NeedsUpgrade();
    // The libraries of a program version (none for a package).
    int SubModuleCount() const { return int(FModuleList.size()); }
    TQivLoadableModule* SubModule(int AIndex) const { return FModuleList.at(AIndex); }
    // Downloads the stored file and those of the sub-modules that need an upgrade beside the
    // old ones, checks them all and then swaps them in. When anything fails nothing is
    // replaced, the downloaded files are removed and the error is raised.
    void Upgrade();

protected:
    friend class TQivModuleVersionControl;
    // Registers a package file (with the package that requires it, when there is one). A
    // package is loaded to see that it loads and its required packages are registered with it;
    // a library of the program (AProgramLibrary) is not: the program loads it.
    void RegisterPackageFile(const QString& AFileName, const QString& ABaseName, qint64 ABaseVersion,
                             bool AProgramLibrary = false);
    // The libraries the stored version of this program uses, as sub-modules listed by the owner.
    void ReadLibrariesFromDatabase();
    // The file itself is missing or older than the stored version.
    bool FileNeedsUpgrade() const;
    // Fetches the stored file over ASession into a new file beside the old one and checks it:
    // its stream ended, its size and its version are as stored, and the stored stream has the
    // checksum the server computed when it was registered. Answers the new file's name; nothing
    // is replaced, and when anything fails (or the work is stopped) the new file is removed.
    // ADone and ATotal count the bytes of the whole upgrade for the progress.
    QString Download(TOracleSession* ASession, qint64 ADone, qint64 ATotal);

    TQivModuleVersionControl* FOwner = nullptr;
    QString FModuleName;
    QString FModuleId;
    TQivLoadableModuleType FModuleType = lmtBpl;
    QString FFullPath;
    qint64 FDBVersion = 0;
    qint64 FFileVersion = 0;
    qint64 FSize = 0;
    bool FRestartNeeded = false;
    std::vector<TQivLoadableModule*> FModuleList; // sub-modules, not owned
};

class TQivModuleVersionControl : public QObject {
    Q_OBJECT
public:
    explicit TQivModuleVersionControl(QObject* AOwner = nullptr);
    ~TQivModuleVersionControl() override;

    TOracleSession* Session() const { return FSession; }
    void SetSession(TOracleSession* ASession);
    QivRef<IQivDBServices> DBServices() const { return FDBServices; }
    QString DefaultBplDirectory() const { return FDefaultBplDirectory; }
    // Also kept in the registry (value "BplDirectory").
    void SetDefaultBplDirectory(const QString& AValue);

    // True when a listed module (the running program is listed first) needs an upgrade.
    bool UpgradeNeeded();
    void Upgrade();
    // No upgrades for the rest of the run.
    void DisableUpgrade() { FDisableUpgrade = true; }
    bool UpgradeDisabled() const { return FDisableUpgrade; }
    bool RestartNeeded();
    // Starts the program anew in this process, with the old parameters when UseOldCmdLine (never
    // a logon: ALogon goes to the new program through a file only the user can read) and
    // AppendParameters that are not there already. Returns only when the restart failed,
    // raising "Klarer ikke å starte programmet på nytt".
    void RestartApplication(bool UseOldCmdLine, const QStringList& AppendParameters, const QString& ALogon = QString());
    TQivLoadableModule* GetModule(const QString& ModuleId);
    TQivLoadableModule* RegisterApplication();
    // Stores the version of the program file with its libraries and packages, as
    // RegisterApplication does, in the window for long work on a connection of its own (the
    // session's logon), and commits it there; a stop or a failure stores nothing. A failure is
    // raised here, a stop as the silent abort.
    void StoreApplicationVersion();
    TQivLoadableModule* RegisterModule(const QString& FileName);
    // Every listed module is downloaded again, once per module id.
    void Synchronize();
    // The restart file (made on first use, readable only by the user).
    QString RestartIniFileName();

    int ModuleCount() const { return int(FModuleList.size()); }
    TQivLoadableModule* Module(int AIndex) const { return FModuleList.at(AIndex).get(); }

    // The running program's file (tests may name another).
    QString ProgramFile() const;
    void SetProgramFile(const QString& AFileName) { FProgramFile = AFileName; }
    // The parameters of the running program (tests may give others).
    QStringList ProgramArguments() const;
    void SetProgramArguments(const QStringList& AArguments) { FProgramArguments = AArguments; }
    // Replaces this process by the program with the parameters; answers only when it could not.
    // Tests put something else here.
    std::function<void(const QString& AProgram, const QStringList& AArguments)> Exec;

    // Called after each piece of a download with the bytes written so far and the whole size, on
    // the thread of the download; an exception ends the upgrade with nothing replaced.
    std::function<void(qint64 ADone, qint64 ATotal)> OnProgress;

private:
    friend class TQivLoadableModule;
    // Downloads and checks every file of AModules, then swaps them all in.
    void UpgradeModules(const std::vector<TQivLoadableModule*>& AModules);
    // Runs AWork in the window for long work on a connection of its own with the session's
    // logon; a failure is raised here, after the window, and a stop as the silent abort.
    void RunInWindow(const QString& AMessage, const std::function<void(TOracleSession&, TQivTaskContext&)>& AWork);
    // Within that work: ends it when it was asked to stop, and shows how far it is.
    void Step(double APercent, const QString& AStatus);
    TQivTaskContext* FTask = nullptr;
    QPointer<TOracleSession> FSession;
    std::vector<std::unique_ptr<TQivLoadableModule>> FModuleList;
    QString FRestartIniFileName;
    QString FDefaultBplDirectory;
    QivRef<IQivDBServices> FDBServices;
    bool FDisableUpgrade = false;
    QString FProgramFile;
    QStringList FProgramArguments;
};

// The folder macros of a stored folder: "{app}" the program's folder (with a trailing
// separator), "{sys}" the system's library folder and "{win}" the program's folder (both
// without); each replaced at its first occurrence, letter case ignored. The program's folder is
// the running program's unless AProgramFolder names another.
QString QivExpandFolderMacros(const QString& AFolder, const QString& AProgramFolder = QString());

// The folders where a program or library looks for the libraries it needs (its run path),
// "$ORIGIN" replaced by its own folder.
QStringList QivLibraryFolders(const QString& AFile);
// The shared libraries with a version block that a program loads from its own folders: its own
// folder and those of its run path given relative to it ("$ORIGIN", "$ORIGIN/../lib"), not a
// folder it reaches by an absolute path. Each once, in the order the loader meets them: what
// the program needs, then what those need.
QStringList QivOwnLibraries(const QString& AProgram);
// A folder and a file name joined with one separator.
QString QivJoinPath(const QString& AFolder, const QString& AFileName);

// The zlib stream of a file (maximum compression) handed to AWrite in pieces; answers the
// file's size.
qint64 QivDeflateFileTo(const QString& AFileName, const std::function<void(const QByteArray&)>& AWrite);

// The logon handed to a restarted program: written to a new file that only the user can read,
// in the user's runtime folder; answers the file's name (the switch's value).
QString QivWriteLogonHandOver(const QString& ALogon);
QString QivLogonHandOverPath(const QString& AName);
// Reads the logon from the hand-over file of that name and deletes it. False (and the file left
// alone) when it is no plain file of this user that only the user can read.
bool QivReadLogonHandOver(const QString& AFileName, QString& ALogon);
// The logon value start-up takes: switch u, or the hand-over file named by switch ufil.
QString QivStartupLogonValue(const QStringList& AArguments);

// Start-up's upgrade step: asks when a newer version is stored, upgrades, tells about the
// restart and restarts with the main session's logon; otherwise upgrades are disabled. A
// silent abort is ignored, any other error is shown; start-up goes on either way.
void QivUpgradeAtStartup(TQivModuleVersionControl* AControl, TOracleSession* AMainSession);
