/*
 * Compares the program and its libraries on the disk with the versions registered in an Oracle
 * database, brings down newer files and registers new ones. UpgradeNeeded fills the module list
 * through GetModule, and Upgrade passes the old ones to UpgradeModules. There Download unpacks and
 * checks each file before SwapFiles replaces them together; a failed swap is noted in an ini file
 * for RestartApplication to carry out. Registration goes the other way, deflating files into BLOBs
 * and linking versions. The free functions find libraries by run path and hand the logon to the
 * restarted program.
 */
#include "shell/QIV_DynamicModuleVersionControl.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_Utilities.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_ShowMessage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The size of the pieces read and of the zlib output buffers. The loops take a completely filled
// output buffer as the sign that more output may be waiting.
constexpr int ChunkSize = 16384;

// One id is looked for among programs and packages at once, and the literal type tells which table
// answered. The version comes as text so that it can be read as a 64-bit whole number.
const QString SelectModule = QStringLiteral(
    "select app_namn namn, to_char(versjon) versjon, bytes, 'app' type, katalog from app__app_versjon where app_id = "
    ":id union select pakke_namn namn, to_char(versjon) versjon, bytes, 'pkg' type, katalog from app__pakke_versjon "
    "where pakke_id = :id");
const QString FetchApplication =
    QStringLiteral("begin select binkode into :bincode from app__app_versjon_alle where app_id = :id and versjon = :versjon; end;");
const QString FetchPackage =
    QStringLiteral("begin select bpl into :bincode from app__pakke_versjon_alle where pakke_id = :id and versjon = :versjon; end;");
// The checksum of the version that is fetched: the SHA-256 of its stored stream, in hexadecimal,
// which the server computes when the file is registered.
const QString SelectApplicationChecksum = QStringLiteral(
    "select sjekksum from app__app_versjon_alle where app_id = :id and versjon = to_number(:versjon)");
const QString SelectPackageChecksum = QStringLiteral(
    "select sjekksum from app__pakke_versjon_alle where pakke_id = :id and versjon = to_number(:versjon)");
const QString InsertApplication =
    QStringLiteral("begin insert into app__applikasjon (app_id, app_namn) values (:app_id, :app_namn); end;");
// The row is made with an empty BLOB whose locator comes back through the returning clause; the
// compressed bytes are written through that locator afterwards. The column bytes holds the size
// before compression, which Download compares with what it unpacks.
const QString InsertApplicationVersion = QStringLiteral(
    "begin insert into app__app_versjonar (app_id, versjon, binkode, bytes) values (:app_id, to_number(:versjon), "
    "empty_blob(), :bytes) returning binkode into :binkode; end;");
const QString InsertApplicationPackageLink = QStringLiteral(
    "begin insert into app__app_pakke_ver_kpl (app_id, app_versjon, pakke_id, pakke_versjon) values (:app_id, "
    ":app_versjon, :pakke_id, :pakke_versjon); end;");
// max gives one row even for a package without versions, so the select into raises no error;
// RegisterPackageFile reads the null as -1.
const QString SelectPackageVersion =
    QStringLiteral("begin select to_char(max(versjon)) into :versjon from app__pakke_versjonar where pakke_id = :pakke_id; end;");
const QString InsertPackage = QStringLiteral(
    "begin insert into app__pakke (pakke_namn, reg_prosedyre, katalog) values (:pakke_namn, :reg_prosedyre, :katalog); end;");
const QString InsertPackageVersion = QStringLiteral(
    "begin insert into app__pakke_versjonar (pakke_id, versjon, bpl, bytes) values (:pakke_id, to_number(:versjon), "
    "empty_blob(), :bytes) returning bpl into :bpl; end;");
// The package versions a program version uses (a version the user may not read has no size).
const QString SelectLibraries = QStringLiteral(
    "select p.pakke_id, p.pakke_namn namn, to_char(k.pakke_versjon) versjon, v.bytes, p.katalog from "
    "app__app_pakke_ver_kpl k, app__pakke p, app__pakke_versjon_alle v where k.app_id = :id and k.app_versjon = "
    "to_number(:versjon) and p.pakke_id = k.pakke_id and v.pakke_id (+) = k.pakke_id and v.versjon (+) = "
    "k.pakke_versjon order by p.pakke_namn");
const QString InsertPackageLink = QStringLiteral(
    "begin insert into app__pakke_versjonar_kopling (pakke_id, versjon, basis_pakke_id, basis_versjon) values "
    "(:pakke_id, to_number(:versjon), :basis_pakke_id, to_number(:basis_versjon));  end;");

QString NothingReplaced()
{
    return QStringLiteral(" Ingenting er bytta ut.");
}

// A query on the version control's session with string variables.
struct TBlock {
    TOracleQuery q;
    TBlock(TOracleSession* ASession, const QString& ASql)
    {
        q.SetSession(ASession);
        q.SetSQL(ASql);
    }
    // Declares before it sets and returns the block itself, so that several variables can be given
    // in one expression.
    TBlock& Var(const QString& AName, const QVariant& AValue, TOracleType AType = otString)
    {
        q.DeclareVariable(AName, AType);
        q.SetVariable(AName, AValue);
        return *this;
    }
};

bool IsUniqueViolation(const EOracleError& e)
{
    return e.ErrorCode() == OraCode::UniqueConstraint;
}

// The files of the shared objects loaded in this process (not the program itself).
QStringList LoadedObjects()
{
    QStringList files;
    // The callback is a plain function pointer and captures nothing, so the list travels as AData.
    // The program itself has an empty name and is skipped; returning 0 carries the walk on to the
    // next object.
    dl_iterate_phdr(
        [](dl_phdr_info* AInfo, size_t, void* AData) {
            if (AInfo->dlpi_name && AInfo->dlpi_name[0])
                static_cast<QStringList*>(AData)->append(QString::fromLocal8Bit(AInfo->dlpi_name));
            return 0;
        },
        &files);
    return files;
}

bool SameFile(const QString& A, const QString& B)
{
    const QFileInfo a(A), b(B);
    // canonicalFilePath is empty for a file that does not exist, so two different missing files
    // would seem equal. They are compared by their cleaned absolute paths instead.
    if (!a.exists() || !b.exists())
        return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
    return a.canonicalFilePath() == b.canonicalFilePath();
}

// Removes a downloaded file unless it was moved into place.
struct TTempFileGuard {
    // Whoever takes the file over clears the name, and the destructor then leaves the file alone.
    QString Name;
    ~TTempFileGuard()
    {
        if (!Name.isEmpty())
            QFile::remove(Name);
    }
};

// The folder of a file with links resolved, as the loader sees it ("$ORIGIN").
QString CanonicalFolder(const QString& AFile)
{
    const QFileInfo info(AFile);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // A folder that does not exist has no canonical path; its cleaned absolute path stands in for
    // it.
    return folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder;
}

// The folders of a file's run path, "$ORIGIN" replaced by the file's own folder; with AOnlyOwn
// only those given relative to it.
QStringList RunPathFolders(const QString& AFile, bool AOnlyOwn)
{
    const QString origin = CanonicalFolder(AFile);
    QStringList folders;
    for (QString entry : GetLibrarySearchPath(AFile)) {
        bool own = false;
        // The token counts only when it ends the entry or a slash follows. For a file in
        // /opt/app/bin, "$ORIGIN/../lib" becomes /opt/app/bin/../lib and is cleaned to
        // /opt/app/lib, while "$ORIGINAL" is not taken for the token.
        for (const QString& token : {QStringLiteral("$ORIGIN"), QStringLiteral("${ORIGIN}")})
            if (entry.startsWith(token) && (entry.size() == token.size() || entry.at(token.size()) == u'/')) {
                entry = origin + entry.mid(token.size());
                own = true;
                break;
            }
        // The loader's other tokens ($LIB, $PLATFORM) name no folder of the program's own.
        if (entry.contains(u'$') || !QDir::isAbsolutePath(entry) || (AOnlyOwn && !own))
            continue;
        folders << QDir::cleanPath(entry);
    }
    return folders;
}

// The program's own folders (see QivOwnLibraries) that exist, with links resolved.
QStringList OwnFolders(const QString& AProgram)
{
    // The program's own folder comes first and is listed in any case. Run path folders follow only
    // when they exist and are not listed yet, so two links to one folder give one entry.
    QStringList folders{CanonicalFolder(AProgram)};
    for (const QString& entry : RunPathFolders(AProgram, true)) {
        const QString folder = QFileInfo(entry).canonicalFilePath();
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

// The first of the folders that holds the library, or empty.
QString FindLibrary(const QString& AName, const QStringList& AFolders)
{
    // The order of the folders decides: when two of them hold the name, the earlier one wins.
    for (const QString& folder : AFolders) {
        const QFileInfo candidate(QDir(folder), AName);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}

// Puts each new file in place of its target, the old target kept as ".bak". Every backup is
// made before the first target is replaced, and when one cannot be replaced those replaced
// already are put back: answers whether all were replaced; when not, none was, and every new
// file is still there under its own name.
bool SwapFiles(const QList<QPair<QString, QString>>& AFiles)
{
    namespace fs = std::filesystem;
    // Runs parallel to AFiles. The rollback needs it to tell a target that had an old file to
    // restore from one that was new.
    std::vector<bool> hadTarget;
    for (const auto& [source, target] : AFiles) {
        if (!QFileInfo(source).isFile())
            return false;
        hadTarget.push_back(QFileInfo::exists(target));
        if (!hadTarget.back())
            continue;
        // The backup is a second name (or a copy) of the old file, which stays in place.
        const QString backup = target + QStringLiteral(".bak");
        // A backup from an earlier swap has to go first, because neither a hard link nor
        // QFile::copy writes over an existing name.
        if (QFileInfo::exists(backup) && !QFile::remove(backup))
            return false;
        std::error_code ec;
        // A hard link costs no copying and leaves the target in use. Where the file system refuses
        // links, the old file is copied instead.
        fs::create_hard_link(QFile::encodeName(target).toStdString(), QFile::encodeName(backup).toStdString(), ec);
        if (ec && !QFile::copy(target, backup))
            return false;
    }
    // Each new file is beside its target: it takes the target's name in one step.
    for (int i = 0; i < AFiles.size(); ++i) {
        // rename replaces the target in one step, so no moment exists without a file of that name,
        // and a process that has the old file open keeps it. It works only within one file system,
        // hence new files must lie beside their targets.
        if (::rename(QFile::encodeName(AFiles[i].first).constData(), QFile::encodeName(AFiles[i].second).constData()) == 0)
            continue;
        // Undoes the finished replacements from the last to the first: when the third file fails,
        // the second and then the first are put back. Linking the new file to its old name before
        // the backup is renamed keeps the target name in use throughout; if the link fails, a
        // plain rename does it.
        for (int j = i - 1; j >= 0; --j) {
            const QByteArray source = QFile::encodeName(AFiles[j].first);
            const QByteArray target = QFile::encodeName(AFiles[j].second);
            if (!hadTarget[j]) {
                ::rename(target.constData(), source.constData());
                continue;
            }
            // The new file gets its own name back, then the old one its place.
            if (::link(target.constData(), source.constData()) != 0)
                ::rename(target.constData(), source.constData());
            ::rename(QFile::encodeName(AFiles[j].second + QStringLiteral(".bak")).constData(), target.constData());
        }
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString QivJoinPath(const QString& AFolder, const QString& AFileName)
{
    // An empty folder gives the name unchanged, so the path stays relative.
    if (AFolder.isEmpty())
        return AFileName;
    return QDir::cleanPath(QDir(AFolder).filePath(AFileName));
}

// Replaces the first occurrence of each macro, whatever its case. {app} brings a closing slash and
// {win} does not: with the program in /opt/kol, "{app}lib" becomes /opt/kol/lib and "{win}/lib"
// the same.
QString QivExpandFolderMacros(const QString& AFolder, const QString& AProgramFolder)
{
    QString folder = AFolder;
    const QString program = AProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : AProgramFolder;
    auto replaceFirst = [&](const QString& AMacro, const QString& AValue) {
        const qsizetype at = folder.indexOf(AMacro, 0, Qt::CaseInsensitive);
        if (at >= 0)
            folder.replace(at, AMacro.size(), AValue);
    };
    replaceFirst(QStringLiteral("{sys}"), QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::LibrariesPath)));
    replaceFirst(QStringLiteral("{win}"), QDir::cleanPath(program));
    replaceFirst(QStringLiteral("{app}"), QDir::cleanPath(program) + QLatin1Char('/'));
    return folder;
}

QStringList QivLibraryFolders(const QString& AFile)
{
    return RunPathFolders(AFile, false);
}

// Follows the required modules outwards from the program. Each file's needs are looked up through
// that file's own run path, as a library may have another one than the program.
QStringList QivOwnLibraries(const QString& AProgram)
{
    const QStringList own = OwnFolders(AProgram);
    QStringList libraries;
    QStringList pending{AProgram};
    while (!pending.isEmpty()) {
        const QString file = pending.takeFirst();
        const QStringList folders = QivLibraryFolders(file);
        for (const QString& name : GetRequiredModules(file)) {
            const QString found = FindLibrary(name, folders);
            // Left out are names that were not found, libraries outside the program's own folders,
            // such as those of the system, and files without a version number, which could not be
            // registered.
            if (found.isEmpty() || !own.contains(CanonicalFolder(found)) || GetFileVersionNumber(found) < 0)
                continue;
            // Named as the loader names it: by the name needed, in its folder.
            const QString library = QivJoinPath(CanonicalFolder(found), name);
            // The result list also tells what has been visited, so libraries that require each
            // other do not keep the loop going.
            if (libraries.contains(library))
                continue;
            libraries << library;
            pending << library;
        }
    }
    return libraries;
}

// Hands the file to AWrite in compressed pieces and answers its size before compression. AWrite
// may throw; the guard below then still frees the zlib state.
qint64 QivDeflateFileTo(const QString& AFileName, const std::function<void(const QByteArray&)>& AWrite)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(AFileName, file.errorString()));
    z_stream z{};
    // Window bits of 15 give a stream with the zlib header and trailer, which inflateInit2 in
    // Download expects with the same value.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Exception(QStringLiteral("Kan ikke pakke filen %1").arg(AFileName));
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    QByteArray in(ChunkSize, Qt::Uninitialized), out(ChunkSize, Qt::Uninitialized);
    qint64 size = 0;
    int flush = Z_NO_FLUSH;
    // The round that reads nothing finishes the stream, so an empty file also gives a complete
    // one. A file of 40000 bytes takes four rounds: 16384, 16384, 7232 and 0.
    do {
        const qint64 n = file.read(in.data(), ChunkSize);
        if (n < 0)
            throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(AFileName, file.errorString()));
        size += n;
        flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(n);
        // One piece of input can give more output than the buffer holds, above all at the end,
        // when zlib lets out what it has kept back. The loop goes on until a round leaves room in
        // the buffer.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = ChunkSize;
            deflate(&z, flush);
            const int produced = ChunkSize - int(z.avail_out);
            if (produced > 0)
                AWrite(QByteArray(out.constData(), produced));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    return size;
}

namespace {

// The folder of hand-over files: the user's runtime folder, which is his own; the temporary
// folder where there is none.
QString HandOverFolder()
{
    // Writer and reader both ask here and must get the same folder, since only the bare file name
    // is passed on. execv hands the environment on unchanged, so the restarted program gets the
    // same answer.
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::tempPath();
}

} // namespace

QString QivWriteLogonHandOver(const QString& ALogon)
{
    QTemporaryFile file(QivJoinPath(HandOverFolder(), QStringLiteral("kolvane-logon-XXXXXX")));
    // The file must outlive this object, because the restarted program is the one that reads it.
    file.setAutoRemove(false);
    // A new temporary file can be read and written by its owner only.
    if (!file.open())
        throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = ALogon.toUtf8();
    // The flush is part of the test so that a full disk shows here; a file written in part is
    // removed before the error is raised.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
    }
    file.close();
    // Only the name without its folder goes on the command line; QivReadLogonHandOver refuses a
    // name with a slash.
    return QFileInfo(file.fileName()).fileName();
}

bool QivReadLogonHandOver(const QString& AFileName, QString& ALogon)
{
    // Only a file of the hand-over folder is read.
    if (AFileName.isEmpty() || AFileName.contains(u'/'))
        return false;
    const QByteArray path = QFile::encodeName(QivJoinPath(HandOverFolder(), AFileName));
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, and O_CLOEXEC keeps the
    // descriptor out of a program started by exec.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The tests use the open descriptor, so they hold for the very file that is read next. It must
    // be a regular file of this user, at most 4096 bytes long and closed to group and others: mode
    // 0600 gives 0 with the mask 077 and passes, 0640 gives 040 and is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 ||
        st.st_size > 4096) {
        ::close(fd);
        return false;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    // read may give fewer bytes than asked for, so it is repeated until the size from fstat is
    // reached, or the file ends or fails.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    ::unlink(path.constData());
    // By now the file has been unlinked, also when it was read short, so a logon can be fetched
    // once at most.
    if (got != bytes.size())
        return false;
    ALogon = QString::fromUtf8(bytes);
    return true;
}

QString QivLogonHandOverPath(const QString& AName)
{
    return QivJoinPath(HandOverFolder(), AName);
}

// A value given with the u switch wins, and the hand-over file is then neither read nor removed.
// An empty answer means that neither source gave a logon.
QString QivStartupLogonValue(const QStringList& AArguments)
{
    const QString value = QivGetCmdLineSwitchValue(AArguments, QStringLiteral("u"), QStringLiteral("-/"), true);
    if (!value.isEmpty())
        return value;
    const QString file = QivGetCmdLineSwitchValue(AArguments, QivLogonHandOverSwitch, QStringLiteral("-/"), true);
    QString logon;
    if (!file.isEmpty() && QivReadLogonHandOver(file, logon))
        return logon;
    return QString();
}

void QivUpgradeAtStartup(TQivModuleVersionControl* AControl, TOracleSession* AMainSession)
{
    // Failures end in a message and do not reach the caller, so the program can start with the
    // files it has. EAbort is swallowed without a message, because it stands for the user's own
    // stop.
    try {
        // Answer 0 is the first button, the upgrade. The else branch is taken both when nothing is
        // newer and when the user declines.
        if (AControl->UpgradeNeeded() &&
            QivShowHideableMessage(QStringLiteral("Oppgradering av applikasjonen"), mtConfirmation,
                                   QStringLiteral("Det er kommet en nyere versjon av applikasjonen. Vil du oppgradere til "
                                                  "denne? \r\n(Vi anbefaler *sterkt* at du oppgraderer!)"),
                                   {}, {QStringLiteral("&Oppgrader"), QStringLiteral("&Avbryt")}, 0, 1, QString()) == 0) {
            AControl->Upgrade();
            if (AControl->RestartNeeded()) {
                QivShowHideableMessage(QStringLiteral("Omstart"), mtInformation,
                                       QStringLiteral("Applikasjonen startes automatisk på nytt for at oppgraderingen "
                                                      "skal ta effekt."),
                                       {}, {QStringLiteral("&OK")}, 0, 0, QivHiddenMessagesKey);
                TL1DebugSection section(QStringLiteral("RestartApplication"));
                // Does not come back after a successful start, since the process is replaced. A
                // failed start comes back as an exception and is shown below.
                AControl->RestartApplication(true, {}, QivGetLogonString(AMainSession));
            }
        } else {
            AControl->DisableUpgrade();
        }
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        QivShowMessage(e.Message(), mtError);
    } catch (const std::exception& e) {
        QivShowMessage(QString::fromUtf8(e.what()), mtError);
    }
}

// ---------------------------------------------------------------------------------------------

TQivLoadableModule::TQivLoadableModule(TQivModuleVersionControl* AOwner) : FOwner(AOwner) {}

TQivLoadableModule::~TQivLoadableModule() = default;

// An empty file name registers the program itself, a given one a package; RegisterInDatabase makes
// that choice.
std::unique_ptr<TQivLoadableModule> TQivLoadableModule::CreateFromFile(TQivModuleVersionControl* AOwner,
                                                                       const QString& AFileName)
{
    auto module = std::make_unique<TQivLoadableModule>(AOwner);
    module->RegisterInDatabase(AFileName);
    return module;
}

std::unique_ptr<TQivLoadableModule> TQivLoadableModule::CreateFromDatabase(TQivModuleVersionControl* AOwner,
                                                                           const QString& AModuleId)
{
    auto module = std::make_unique<TQivLoadableModule>(AOwner);
    module->ReadFromDatabase(AModuleId);
    return module;
}

// Ids are file names in upper case, so the id given is raised before the search. Both the
// registered version and the version of the file on the disk are read here, and the later upgrade
// tests compare the two.
void TQivLoadableModule::ReadFromDatabase(const QString& AModuleId)
{
    const QString id = AModuleId.toUpper();
    TBlock b(FOwner->Session(), SelectModule);
    b.Var(QStringLiteral("id"), id);
    b.q.Execute();
    bool found = false;
    for (; !b.q.Eof(); b.q.Next()) {
        found = true;
        FModuleId = id;
        FDBVersion = b.q.FieldAsString(QStringLiteral("VERSJON")).toLongLong();
        FModuleName = b.q.FieldAsString(QStringLiteral("NAMN"));
        FSize = b.q.FieldAsInteger(QStringLiteral("BYTES"));
        const QString type = b.q.FieldAsString(QStringLiteral("TYPE"));
        FModuleType = type == QLatin1String("app") ? lmtApplication : lmtBpl;
        // The program is taken from where it runs, not from the search path, which might hold
        // another copy. Everything else is searched for by name.
        const QString onDisk = FModuleType == lmtApplication && FModuleId == QFileInfo(FOwner->ProgramFile()).fileName().toUpper()
                                   ? FOwner->ProgramFile()
                                   : SearchFileInPath(FModuleName, QString());
        if (QFileInfo(onDisk).isFile()) {
            FFullPath = QFileInfo(onDisk).absoluteFilePath();
            FFileVersion = GetFileVersionNumber(FFullPath);
        } else {
            // With no file on the disk, the stored folder tells where a new one goes: "{app}"
            // becomes the program's folder. The file version 0 makes a registered version above 0
            // count as newer.
            FFullPath = QivJoinPath(QivExpandFolderMacros(b.q.FieldAsString(QStringLiteral("KATALOG")),
                                                          QFileInfo(FOwner->ProgramFile()).absolutePath()),
                                    FModuleName);
            FFileVersion = 0;
        }
    }
    // A module without a row leaves a warning in the debug window and then aborts.
    if (!found) {
        DebugWindow()->Warning(QivFormat(QStringLiteral("Modulen [%s] finnes ikke"), {id}));
        QivAbort();
    }
}

// For a library the version alone decides, because FFullPath may name the place for a new file
// while the loaded one lies elsewhere. If version 5 is registered and the loader finds version 5
// in another folder, nothing is fetched. Other modules also need an upgrade when their file is
// gone.
bool TQivLoadableModule::FileNeedsUpgrade() const
{
    // A library counts by the file the program loads now, wherever that is.
    if (FModuleType == lmtDll)
        return FFileVersion < FDBVersion;
    return !QFileInfo(FFullPath).isFile() || FFileVersion < FDBVersion;
}

// A program also counts as old when just one of its libraries is.
bool TQivLoadableModule::NeedsUpgrade()
{
    if (FileNeedsUpgrade())
        return true;
    for (TQivLoadableModule* sub : FModuleList)
        if (sub->NeedsUpgrade())
            return true;
    return false;
}

void TQivLoadableModule::Upgrade()
{
    // This module is fetched in any case, even when only a library under it is old.
    // TQivModuleVersionControl::Upgrade differs there, as it tests each file by itself.
    std::vector<TQivLoadableModule*> modules{this};
    for (TQivLoadableModule* sub : FModuleList)
        if (sub->NeedsUpgrade())
            modules.push_back(sub);
    FOwner->UpgradeModules(modules);
}

// Fetches the registered version into a temporary file and answers its name; nothing is replaced
// here, and the caller then owns the file. ADone and ATotal are unpacked bytes of the whole batch
// and serve the progress only.
QString TQivLoadableModule::Download(TOracleSession* ASession, qint64 ADone, qint64 ATotal)
{
    // A version the user may not read is no file for him.
    if (FSize < 0)
        throw Exception(QivFormat(QStringLiteral("Det er ikkje lagra noka fil for versjon %s av [%s]."),
                                  {FileVersionToText(FDBVersion), FModuleName}) + NothingReplaced());
    // With 1000000 bytes done before, 500000 written of this file and 4000000 in all, the window
    // shows 37.5 percent. Step also throws when the user has stopped the work, so each call is a
    // point where the download can end.
    auto step = [&](qint64 AWritten) {
        FOwner->Step(ATotal > 0 ? 100.0 * double(ADone + AWritten) / double(ATotal) : 0,
                     QivFormat(QStringLiteral("Oppgraderer [%s] (%d kb av %d kb er lagret)"),
                               {FModuleName, AWritten / 1000, FSize / 1000}));
    };
    step(0);

    // The new file is written beside the old one, so that it can take its place in one step.
    const QString folder = QFileInfo(FFullPath).absolutePath();
    // Every exception below removes the half-made file through this guard.
    TTempFileGuard temp;
    try {
        temp.Name = QivGetTempFileName(folder, QStringLiteral("qiv"), true);
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
    }

    // The file is taken only as it was registered: with the size and the checksum of its row.
    TBlock check(ASession, FModuleType == lmtApplication ? SelectApplicationChecksum : SelectPackageChecksum);
    check.Var(QStringLiteral("id"), FModuleId.toUpper()).Var(QStringLiteral("versjon"), QString::number(FDBVersion));
    check.q.Execute();
    // A missing row gives an empty text, which is refused below before anything is written.
    // Trimming and lower case bring the stored text to the form that toHex gives.
    const QByteArray storedChecksum =
        check.q.Eof() ? QByteArray() : check.q.FieldAsString(QStringLiteral("SJEKKSUM")).trimmed().toLower().toLatin1();
    TBlock fetch(ASession, FModuleType == lmtApplication ? FetchApplication : FetchPackage);
    fetch.Var(QStringLiteral("id"), FModuleId.toUpper());
    // Versions are numbers in the database, handed over as decimal text.
    fetch.Var(QStringLiteral("versjon"), QString::number(FDBVersion), otFloat);
    fetch.q.DeclareVariable(QStringLiteral("bincode"), otBLOB);
    TLOBLocator lob(ASession, otBLOB);
    // The block fills this locator with the stored BLOB, so it must be bound before Execute. The
    // content itself is read later, piece by piece.
    fetch.q.SetComplexVariable(QStringLiteral("bincode"), &lob);
    fetch.q.Execute();
    if (lob.IsNull())
        throw Exception(QivFormat(QStringLiteral("Det er ikkje lagra noka fil for versjon %s av [%s]."),
                                  {FileVersionToText(FDBVersion), FModuleName}) + NothingReplaced());
    if (storedChecksum.isEmpty())
        throw Exception(QivFormat(QStringLiteral("Programfila [%s] i databasen har inga sjekksum og kan ikkje kontrollerast."),
                                  {FModuleName}) + NothingReplaced());

    QFile out(temp.Name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
    auto writeFailed = [&](const QString& AReason) {
        return Exception(QivFormat(QStringLiteral("Kan ikke skrive programfila [%s]: %s."), {temp.Name, AReason}) +
                         NothingReplaced());
    };
    auto damaged = [&](const QString& AReason) {
        return Exception(QivFormat(QStringLiteral("Programfila [%s] i databasen er skadd eller ufullstendig (%s)."),
                                   {FModuleName, AReason}) + NothingReplaced());
    };

    // Runs over the compressed bytes as they are stored, not over the unpacked file, because the
    // registered checksum was made from that stream.
    QCryptographicHash checksum(QCryptographicHash::Sha256);
    z_stream z{};
    if (inflateInit2(&z, 15) != Z_OK)
        throw damaged(QStringLiteral("kan ikke pakke ut"));
    struct TEnd {
        z_stream& z;
        ~TEnd() { inflateEnd(&z); }
    } end{z};
    QByteArray outBuf(ChunkSize, Qt::Uninitialized);
    qint64 written = 0;
    bool streamEnd = false;
    // An empty read means the end of the BLOB. What has been unpacked is written before the
    // checksum can be compared, which does no harm to the old file since the output is still a
    // temporary one.
    for (;;) {
        const QByteArray in = lob.Read(ChunkSize);
        if (in.isEmpty())
            break;
        checksum.addData(in);
        // Catches bytes that follow the end of the stream in a later piece; the test on avail_in
        // below catches those in the same piece.
        if (streamEnd)
            throw damaged(QStringLiteral("data etter slutten"));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        qint64 chunk = 0;
        // A piece of 16384 compressed bytes may unpack to many times that, so inflate is repeated
        // as long as it fills the buffer. When the last round filled it exactly and no input is
        // left, the next call answers Z_BUF_ERROR, which here only means that there is nothing to
        // do.
        do {
            z.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            z.avail_out = ChunkSize;
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                streamEnd = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw damaged(QString::fromLatin1(z.msg ? z.msg : "ugyldig data"));
            const int produced = ChunkSize - int(z.avail_out);
            if (produced > 0 && out.write(outBuf.constData(), produced) != produced)
                throw writeFailed(out.errorString());
            chunk += produced;
        } while (z.avail_out == 0 && !streamEnd);
        if (z.avail_in > 0)
            throw damaged(QStringLiteral("data etter slutten"));
        written += chunk;
        // Tested after every piece, so a stream that unpacks to more than its registered size is
        // stopped early and does not go on filling the disk.
        if (written > FSize)
            throw damaged(QivFormat(QStringLiteral("mer enn %d byte"), {FSize}));
        step(written);
        if (FOwner->OnProgress)
            FOwner->OnProgress(ADone + written, ATotal);
    }
    // A BLOB that was cut off ends without the stream's end mark, even if each piece unpacked
    // without an error.
    if (!streamEnd)
        throw damaged(QStringLiteral("slutten mangler"));
    if (written != FSize)
        throw damaged(QivFormat(QStringLiteral("%d byte, men skulle ha %d"), {written, FSize}));
    // Comes last because the sum is complete only when the whole BLOB has been read.
    if (checksum.result().toHex() != storedChecksum)
        throw Exception(QivFormat(QStringLiteral("Programfila [%s] i databasen er endra etter at ho vart registrert: "
                                                 "sjekksummen stemmer ikkje."),
                                  {FModuleName}) + NothingReplaced());
    // The whole file must be on the disk before it takes the old one's place.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw writeFailed(out.error() != QFileDevice::NoError ? out.errorString()
                                                              : QString::fromLocal8Bit(std::strerror(errno)));
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw writeFailed(out.errorString());
    // The new file may be run as the old one could.
    const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // Taken over from the file to be replaced, so that the mode set for it survives the upgrade. A
    // file that is new gets 0755: all for the owner, read and execute for the rest.
    QFile::setPermissions(temp.Name, QFileInfo::exists(FFullPath) ? QFile::permissions(FFullPath) : executable);

    // The version inside the file must be the registered one. Otherwise the module would be marked
    // as upgraded, while the next start would read another version from the disk and find it old
    // again.
    const qint64 version = GetFileVersionNumber(temp.Name);
    if (version != FDBVersion)
        throw Exception(QivFormat(QStringLiteral("Programfila [%s] frå databasen har versjon %s, men er registrert som %s."),
                                  {FModuleName, FileVersionToText(version), FileVersionToText(FDBVersion)}) +
                        NothingReplaced());
    // The name is copied before the guard is cleared; from there on the caller has to remove the
    // file or move it into place.
    const QString name = temp.Name;
    temp.Name.clear();
    return name;

}

// Lists the libraries linked to the registered program version and settles for each where its file
// is or will go. It needs FModuleId and FDBVersion, so ReadFromDatabase has to run first.
void TQivLoadableModule::ReadLibrariesFromDatabase()
{
    // The program as it is on the disk loads its libraries from the folders of its run path.
    const QString program = QFileInfo(FFullPath).isFile() ? FFullPath : FOwner->ProgramFile();
    const QStringList folders = QivLibraryFolders(program);
    const QStringList own = OwnFolders(program);
    TBlock b(FOwner->Session(), SelectLibraries);
    b.Var(QStringLiteral("id"), FModuleId).Var(QStringLiteral("versjon"), QString::number(FDBVersion));
    b.q.Execute();
    QString libraryFolder;
    std::vector<std::pair<TQivLoadableModule*, QString>> elsewhere;
    for (; !b.q.Eof(); b.q.Next()) {
        const QString id = b.q.FieldAsString(QStringLiteral("PAKKE_ID"));
        const auto listed = std::find_if(FOwner->FModuleList.cbegin(), FOwner->FModuleList.cend(),
                                         [&](const auto& AModule) { return AModule->FModuleId == id; });
        // A library that is listed already keeps its one module object, so one file is not fetched
        // twice. It is only added to this program's own list, and there once.
        if (listed != FOwner->FModuleList.cend()) {
            if (std::find(FModuleList.cbegin(), FModuleList.cend(), listed->get()) == FModuleList.cend())
                FModuleList.push_back(listed->get());
            continue;
        }
        auto library = std::make_unique<TQivLoadableModule>(FOwner);
        library->FModuleId = id;
        library->FModuleName = b.q.FieldAsString(QStringLiteral("NAMN"));
        library->FModuleType = lmtDll;
        library->FDBVersion = b.q.FieldAsString(QStringLiteral("VERSJON")).toLongLong();
        // A null size becomes -1. UpgradeModules counts it as 0 in the total, and Download refuses
        // to fetch such a version.
        library->FSize = b.q.FieldIsNull(QStringLiteral("BYTES")) ? -1 : b.q.FieldAsInteger(QStringLiteral("BYTES"));
        const QString found = FindLibrary(library->FModuleName, folders);
        library->FFileVersion = found.isEmpty() ? 0 : GetFileVersionNumber(found);
        // A library in the program's own folders is replaced where it is; one it finds
        // elsewhere (or not at all) is never touched: the new file goes to the program's folders.
        if (!found.isEmpty() && own.contains(CanonicalFolder(found))) {
            library->FFullPath = found;
            if (libraryFolder.isEmpty())
                libraryFolder = QFileInfo(found).absolutePath();
        } else {
            // The path is left open until all rows are read, because the folder of the other
            // libraries may first be known from a later row.
            elsewhere.emplace_back(library.get(), b.q.FieldAsString(QStringLiteral("KATALOG")));
        }
        // The owner's list owns the object and this one holds a plain pointer to it. The pointer
        // must be taken before the move in the next line empties the unique_ptr.
        FModuleList.push_back(library.get());
        FOwner->FModuleList.push_back(std::move(library));
    }
    // Beside the program's other libraries, which find it there as it finds them; or, when it
    // has none yet, in the stored folder.
    for (const auto& [library, folder] : elsewhere)
        library->FFullPath = QivJoinPath(libraryFolder.isEmpty()
                                             ? QivExpandFolderMacros(folder, QFileInfo(program).absolutePath())
                                             : libraryFolder,
                                         library->FModuleName);
}

// Without a file name the program itself is registered: its row, its version with the content,
// then each library and package with a link to that version. The order matters, as each link needs
// the ids and versions of both sides.
void TQivLoadableModule::RegisterInDatabase(const QString& AFileName)
{
    if (!AFileName.isEmpty()) {
        RegisterPackageFile(AFileName, QString(), -1);
        return;
    }
    TOracleSession* session = FOwner->Session();
    const QString program = FOwner->ProgramFile();
    const QString name = QFileInfo(program).fileName();
    const qint64 version = GetFileVersionNumber(program);
    if (version < 0)
        throw Exception(QivFormat(QStringLiteral("Finner ikke versjonsinformasjon for [%s]"), {program}));
    try {
        TBlock(session, InsertApplication).Var(QStringLiteral("app_id"), name.toUpper()).Var(QStringLiteral("app_namn"), name).q.Execute();
    } catch (const EOracleError& e) {
        // The program's row is there from its first registration, so a duplicate here is expected
        // and passed over. For the version row below a duplicate is an error that the user is told
        // about.
        if (!IsUniqueViolation(e))
            throw;
    }
    try {
        TBlock b(session, InsertApplicationVersion);
        b.Var(QStringLiteral("app_id"), name.toUpper())
            .Var(QStringLiteral("versjon"), QString::number(version))
            .Var(QStringLiteral("bytes"), QFileInfo(program).size(), otFloat);
        b.q.DeclareVariable(QStringLiteral("binkode"), otBLOB);
        TLOBLocator lob(session, otBLOB);
        // The locator is bound before Execute because the insert returns the new row's BLOB into
        // it; only then can the pieces be written.
        b.q.SetComplexVariable(QStringLiteral("binkode"), &lob);
        b.q.Execute();
        qint64 stored = 0;
        QivDeflateFileTo(program, [&](const QByteArray& APiece) {
            // The -1 stands for no known percentage, so just the text changes. The call is also
            // where a stop by the user breaks off the storing.
            FOwner->Step(-1, QivFormat(QStringLiteral("Lagrar [%s] (%d kb komprimert)"), {name, stored / 1000}));
            lob.Write(APiece);
            stored += APiece.size();
        });
        lob.Flush();
    } catch (const EOracleError& e) {
        // Only a second row of the same version means that it is registered already.
        if (IsUniqueViolation(e))
            throw Exception(QivFormat(QStringLiteral("Denne versjonen av %s er allereie registrert"), {name}));
        throw;
    }
    FModuleName = name;
    FModuleId = name.toUpper();
    FModuleType = lmtApplication;
    FDBVersion = version;
    FFileVersion = version;
    FFullPath = QFileInfo(program).absoluteFilePath();
    FRestartNeeded = false;

    // The libraries the program loads from its own folders belong to this version of it, and
    // so do the packages the running program has loaded from there or from the package folder.
    QStringList files = QivOwnLibraries(program);
    // Marks the border in files: entries before it came from QivOwnLibraries, entries after it are
    // packages found in the running process. The loop below passes this on as AProgramLibrary.
    const qsizetype libraries = files.size();
    // What this process has loaded says something about the program only if that program is the
    // one running; for another file this step is left out.
    if (SameFile(program, QCoreApplication::applicationFilePath())) {
        QStringList folders = OwnFolders(program);
        const QString packages = QFileInfo(FOwner->DefaultBplDirectory()).canonicalFilePath();
        if (!packages.isEmpty())
            folders << packages;
        // Taken are objects with a version number that lie in the program's or the package folder.
        // The program itself and files listed already are left out, compared as files so that a
        // link under another name does not give a second entry.
        for (const QString& object : LoadedObjects())
            if (GetFileVersionNumber(object) >= 0 && !SameFile(object, program) && folders.contains(CanonicalFolder(object)) &&
                std::none_of(files.cbegin(), files.cend(), [&](const QString& AFile) { return SameFile(AFile, object); }))
                files << object;
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Lives for one round only, to register the file and give the id and version for the link;
        // it does not enter the owner's list.
        TQivLoadableModule package(FOwner);
        package.RegisterPackageFile(files[i], QString(), -1, i < libraries);
        try {
            TBlock link(session, InsertApplicationPackageLink);
            link.Var(QStringLiteral("app_id"), FModuleId)
                .Var(QStringLiteral("app_versjon"), QString::number(version), otFloat)
                .Var(QStringLiteral("pakke_id"), package.FModuleId)
                .Var(QStringLiteral("pakke_versjon"), QString::number(package.FFileVersion), otFloat);
            link.q.Execute();
        } catch (const EOracleError& e) {
            // The link exists already, which changes nothing; other database errors go on.
            if (!IsUniqueViolation(e))
                throw;
        }
    }
}

// Stores the file when its version is higher than the highest one registered, then notes who
// requires it. ABaseName and ABaseVersion name the package that requires this file; an empty name
// means that no link is wanted.
void TQivLoadableModule::RegisterPackageFile(const QString& AFileName, const QString& ABaseName, qint64 ABaseVersion,
                                             bool AProgramLibrary)
{
    if (AFileName.isEmpty())
        throw Exception(QivFormat(QStringLiteral("Tomt filnavn for modul [%s]"), {ABaseName}));
    TOracleSession* session = FOwner->Session();
    const QString name = QFileInfo(AFileName).fileName();
    const QString id = name.toUpper();
    const qint64 fileVersion = GetFileVersionNumber(AFileName);

    TBlock stored(session, SelectPackageVersion);
    stored.Var(QStringLiteral("pakke_id"), id);
    stored.q.DeclareVariable(QStringLiteral("versjon"), otString);
    stored.q.Execute();
    const QVariant storedText = stored.q.GetVariable(QStringLiteral("versjon"));
    // With nothing stored the version is -1, so every valid file version, 0 included, counts as
    // newer.
    const qint64 storedVersion = storedText.isNull() ? -1 : storedText.toString().toLongLong();

    if (fileVersion < 0)
        throw Exception(QivFormat(QStringLiteral("Finner ikke versjonsinformasjon for [%s]"), {AFileName}));
    TBlock(session, InsertPackage)
        .Var(QStringLiteral("pakke_namn"), name)
        .Var(QStringLiteral("reg_prosedyre"), QString())
        .Var(QStringLiteral("katalog"), QStringLiteral("{app}"))
        .q.Execute();
    // With version 7 stored and version 7 in the file nothing is uploaded, but the link below is
    // still made, since another package may be the one that asks this time.
    const bool newer = storedVersion < fileVersion;
    if (newer) {
        TBlock b(session, InsertPackageVersion);
        b.Var(QStringLiteral("pakke_id"), id)
            .Var(QStringLiteral("versjon"), QString::number(fileVersion))
            .Var(QStringLiteral("bytes"), QFileInfo(AFileName).size(), otFloat);
        b.q.DeclareVariable(QStringLiteral("bpl"), otBLOB);
        TLOBLocator lob(session, otBLOB);
        b.q.SetComplexVariable(QStringLiteral("bpl"), &lob);
        b.q.Execute();
        qint64 stored = 0;
        QivDeflateFileTo(AFileName, [&](const QByteArray& APiece) {
            FOwner->Step(-1, QivFormat(QStringLiteral("Lagrar [%s] (%d kb komprimert)"), {name, stored / 1000}));
            lob.Write(APiece);
            stored += APiece.size();
        });
        lob.Flush();
    }
    if (!ABaseName.isEmpty()) {
        try {
            TBlock link(session, InsertPackageLink);
            // The requiring package goes in as pakke_id and this file as basis_pakke_id, so the
            // link reads from the package to what it builds on.
            link.Var(QStringLiteral("pakke_id"), ABaseName.toUpper())
                .Var(QStringLiteral("versjon"), QString::number(ABaseVersion))
                .Var(QStringLiteral("basis_pakke_id"), id)
                .Var(QStringLiteral("basis_versjon"), QString::number(fileVersion));
            link.q.Execute();
        } catch (const EOracleError& e) {
            // The link is there already.
            if (!IsUniqueViolation(e))
                throw;
        }
    }
    FModuleName = name;
    FModuleId = id;
    FModuleType = lmtBpl;
    FFileVersion = fileVersion;
    FDBVersion = fileVersion;
    FFullPath = QFileInfo(AFileName).absoluteFilePath();
    // A program's libraries stop here because QivOwnLibraries has already followed what they
    // require. Stopping for a version that is stored also ends the recursion when packages require
    // each other: the second visit to the first one finds its version in place.
    if (!newer || AProgramLibrary)
        return;
    // The package must load; the packages it requires are registered with it as their base.
    QLibrary library(FFullPath);
    if (!library.load())
        throw Exception(QStringLiteral("Kan ikkje laste modul ") + FFullPath);
    for (const QString& required : GetRequiredModules(FFullPath)) {
        const QString found = SearchFileInPath(required, QString());
        // Names that are not found, or that have no version number, as system libraries may not,
        // are passed over and not registered.
        if (!QFileInfo(found).isFile() || GetFileVersionNumber(found) < 0)
            continue;
        TQivLoadableModule base(FOwner);
        // The file found becomes the base, and this package is passed as the one that requires it.
        // The call may go deeper in the same way.
        base.RegisterPackageFile(found, name, fileVersion);
    }
}

// ---------------------------------------------------------------------------------------------

TQivModuleVersionControl::TQivModuleVersionControl(QObject* AOwner) : QObject(AOwner)
{
    // The program's folder is the default; a value in the user's settings takes its place.
    FDefaultBplDirectory = QivExpandFolderMacros(QStringLiteral("{win}"));
    auto registry = QivUserRegistry();
    registry->beginGroup(QivRegistryGroup(QivVersionControlRegistryKey));
    if (registry->contains(QivBplDirectoryValue))
        FDefaultBplDirectory = registry->value(QivBplDirectoryValue).toString();
    registry->endGroup();
    // Kept in a member so that the way of starting can be exchanged. execv puts the new program in
    // place of this process under the same process id, and it returns only when it fails.
    Exec = [](const QString& AProgram, const QStringList& AArguments) {
        const QByteArray program = QFile::encodeName(AProgram);
        // Holds the bytes the argv pointers lead to, so it must be filled before they are taken
        // and live until execv is called. Its first entry is the program's path, as argv[0].
        std::vector<QByteArray> store;
        store.push_back(program);
        for (const QString& a : AArguments)
            store.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& s : store)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execv(program.constData(), argv.data());
    };
}

TQivModuleVersionControl::~TQivModuleVersionControl() = default;

void TQivModuleVersionControl::SetSession(TOracleSession* ASession)
{
    if (FSession == ASession)
        return;
    FSession = ASession;
    FDBServices = ASession ? QivRef<IQivDBServices>(std::make_shared<TQIVDOADBServices>(ASession, false)) : nullptr;
}

// Also writes the folder to the user's settings, where the constructor of the next version control
// reads it.
void TQivModuleVersionControl::SetDefaultBplDirectory(const QString& AValue)
{
    FDefaultBplDirectory = AValue;
    auto registry = QivUserRegistry();
    registry->beginGroup(QivRegistryGroup(QivVersionControlRegistryKey));
    registry->setValue(QivBplDirectoryValue, AValue);
    registry->endGroup();
}

QString TQivModuleVersionControl::ProgramFile() const
{
    return FProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : FProgramFile;
}

QStringList TQivModuleVersionControl::ProgramArguments() const
{
    // The first entry is the program's name, as QCoreApplication gives it; RestartApplication
    // drops it. A list set in FProgramArguments must therefore begin with one too.
    return FProgramArguments.isEmpty() ? QCoreApplication::arguments() : FProgramArguments;
}

// Each id is read from the database once and then answered from the list, so a version registered
// later is not seen by an object that has the module already.
TQivLoadableModule* TQivModuleVersionControl::GetModule(const QString& ModuleId)
{
    const QString id = ModuleId.toUpper();
    for (const auto& module : FModuleList)
        if (module->ModuleId() == id)
            return module.get();
    FModuleList.push_back(TQivLoadableModule::CreateFromDatabase(this, id));
    // Reading the libraries makes FModuleList grow, but the pointer stays valid because the vector
    // holds unique_ptrs and the module does not move.
    TQivLoadableModule* module = FModuleList.back().get();
    if (module->ModuleType() == lmtApplication)
        module->ReadLibrariesFromDatabase();
    return module;
}

bool TQivModuleVersionControl::UpgradeNeeded()
{
    if (FDisableUpgrade)
        return false;
    // Called for its effect: it puts the program and its libraries into FModuleList, which the
    // loop then tests and Upgrade later works on.
    GetModule(QFileInfo(ProgramFile()).fileName());
    for (const auto& module : FModuleList)
        if (module->NeedsUpgrade())
            return true;
    return false;
}

// Works on the modules listed so far, so UpgradeNeeded or GetModule has to come first; with an
// empty list nothing happens. Each file is tested by itself, and a current program with one old
// library has only that library fetched.
void TQivModuleVersionControl::Upgrade()
{
    if (FDisableUpgrade)
        return;
    // A program's libraries are listed too: each file that is old is brought down, all at once.
    std::vector<TQivLoadableModule*> modules;
    for (const auto& module : FModuleList)
        if (module->FileNeedsUpgrade())
            modules.push_back(module.get());
    if (!modules.empty())
        UpgradeModules(modules);
}

// Replaces the files of all given modules or none of them. An exception during the download leaves
// every old file as it was, and the guards remove what had been fetched.
void TQivModuleVersionControl::UpgradeModules(const std::vector<TQivLoadableModule*>& AModules)
{
    std::vector<TQivLoadableModule*> modules;
    qint64 total = 0;
    for (TQivLoadableModule* module : AModules)
        if (std::find(modules.cbegin(), modules.cend(), module) == modules.cend()) {
            // A module given twice is taken once, since a second round would fetch it again and
            // swap the same target twice. A size of -1 adds nothing to the total.
            modules.push_back(module);
            total += qMax<qint64>(module->Size(), 0);
        }

    // Every file is downloaded and checked before the first one is replaced: in the window for
    // long work, on a connection of its own.
    std::vector<TTempFileGuard> downloaded(modules.size());
    QList<QPair<QString, QString>> files;
    // The work only downloads. The guards are declared outside it, so the files outlive the window
    // and are still there to be swapped.
    RunInWindow(QStringLiteral("Laster ned den nye versjonen"), [&](TOracleSession& ASession, TQivTaskContext&) {
        qint64 done = 0;
        for (size_t i = 0; i < modules.size(); ++i) {
            downloaded[i].Name = modules[i]->Download(&ASession, done, total);
            done += modules[i]->Size();
        }
    });
    for (size_t i = 0; i < modules.size(); ++i)
        files << qMakePair(downloaded[i].Name, modules[i]->FullPath());
    if (!SwapFiles(files)) {
        // What cannot be replaced now is replaced, all together, when the program restarts.
        QSettings ini(RestartIniFileName(), QSettings::IniFormat);
        // An earlier upgrade in this run may have left entries in the same file, so the new ones
        // are added after them: with 2 there and 3 new ones, the indexes are 2, 3 and 4.
        const int n = ini.beginReadArray(QStringLiteral("rename"));
        ini.endArray();
        ini.beginWriteArray(QStringLiteral("rename"));
        for (qsizetype i = 0; i < files.size(); ++i) {
            ini.setArrayIndex(n + int(i));
            ini.setValue(QStringLiteral("target"), files[i].second);
            ini.setValue(QStringLiteral("source"), files[i].first);
        }
        ini.endArray();
        // Forces the entries to the disk so that status can tell of a failure. If it does, the
        // exception leaves the guards to remove the downloads, and nothing is marked as upgraded.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
        for (TQivLoadableModule* module : modules)
            module->FRestartNeeded = true;
    }
    const QStringList objects = LoadedObjects();
    for (size_t i = 0; i < modules.size(); ++i) {
        TQivLoadableModule* module = modules[i];
        // Released only now, when the file is in place or its name is in the ini file; an
        // exception before this point still removes it.
        downloaded[i].Name.clear();
        // Counted as upgraded even when the swap waits for the restart, so that the same version
        // is not fetched again in this run.
        module->FFileVersion = module->FDBVersion;
        // A file of the running process takes effect when the program restarts.
        if (SameFile(module->FFullPath, ProgramFile()) ||
            std::any_of(objects.cbegin(), objects.cend(), [&](const QString& f) { return SameFile(f, module->FFullPath); }))
            module->FRestartNeeded = true;
    }
}

bool TQivModuleVersionControl::RestartNeeded()
{
    for (const auto& module : FModuleList)
        if (module->RestartNeeded())
            return true;
    return false;
}

// Fetches every listed module without comparing versions, so files that are current are brought
// down again too.
void TQivModuleVersionControl::Synchronize()
{
    QStringList done;
    std::vector<TQivLoadableModule*> modules;
    for (const auto& module : FModuleList) {
        if (done.contains(module->ModuleId()))
            continue;
        done << module->ModuleId();
        modules.push_back(module.get());
    }
    if (!modules.empty())
        UpgradeModules(modules);
}

TQivLoadableModule* TQivModuleVersionControl::RegisterApplication()
{
    if (!FSession)
        throw Exception(QStringLiteral("Sesjonen er udefinert"));
    // The empty name stands for the program itself. The module enters the list only when the
    // registration has gone through without an exception.
    FModuleList.push_back(TQivLoadableModule::CreateFromFile(this, QString()));
    return FModuleList.back().get();
}

// Registers the program in one transaction on a connection of its own, so a stop or an error on
// the way leaves no half-registered version.
void TQivModuleVersionControl::StoreApplicationVersion()
{
    if (!FSession)
        throw Exception(QStringLiteral("Sesjonen er udefinert"));
    RunInWindow(QStringLiteral("Lagrer programversjonen"), [this](TOracleSession& ASession, TQivTaskContext& ACtx) {
        // A version control of the work's own over its connection; nothing of this one is used
        // from the work but what it was given.
        TQivModuleVersionControl own;
        // The fields are set directly and not through the setters: SetDefaultBplDirectory would
        // write to the user's settings.
        own.FSession = &ASession;
        own.FProgramFile = FProgramFile;
        own.FDefaultBplDirectory = FDefaultBplDirectory;
        // Lets Step in the inner object report to this window and notice a stop; without it the
        // storing could not be broken off.
        own.FTask = &ACtx;
        try {
            own.RegisterApplication();
            // The last chance to stop. After the commit in the next line the version is
            // registered.
            ACtx.ThrowIfCanceled();
            ASession.Commit();
        } catch (...) {
            try {
                // A rollback that fails as well is passed over, so that the caller sees the error
                // that came first.
                ASession.Rollback();
            } catch (const std::exception&) {
            }
            throw;
        }
    });
}

// Runs AWork behind a task window on a new session with the logon of FSession, and returns
// normally only when the work was finished and not stopped. A stop comes out as EAbort, any other
// failure as the exception the work threw.
void TQivModuleVersionControl::RunInWindow(const QString& AMessage,
                                           const std::function<void(TOracleSession&, TQivTaskContext&)>& AWork)
{
    auto session = std::make_shared<TOracleSession>();
    QivCopyLogon(FSession, session.get());
    // The work's failure is raised here, not shown by the window as well.
    auto failure = std::make_shared<std::exception_ptr>();
    TQivTaskWindowRequest request;
    request.Caption = QStringLiteral("Modulversjonar");
    request.Message = AMessage;
    request.Session = session.get();
    // AWork is held by reference, so the form must not return while the work still runs. Session
    // and failure are shared and live as long as the work keeps them.
    request.Work = [this, session, failure, &AWork](TQivTaskContext& ctx) {
        try {
            ctx.ThrowIfCanceled();
            session->LogOn();
            // Step reports through this pointer. It is set for the duration of the work only and
            // cleared on both ways out, because the context belongs to the window.
            FTask = &ctx;
            AWork(*session, ctx);
            FTask = nullptr;
            session->LogOff();
        } catch (...) {
            FTask = nullptr;
            // After a stop, whatever error the work ended with is taken as its consequence and
            // turned into EAbort, so that the user is not shown a failure he caused himself.
            if (ctx.Canceled())
                throw EAbort(); // what the stop broke
            *failure = std::current_exception();
        }
    };
    QivInteraction().ExecuteForm(request);
    const TQivTaskOutcome& outcome = request.Outcome;
    // The stored failure goes first, as it says more than the state of the outcome. A stop that
    // was asked for counts even if the work got to its end.
    if (*failure)
        std::rethrow_exception(*failure);
    if (outcome.State != TQivTaskOutcome::tsDone || outcome.StopRequested)
        throw EAbort();
}

// Does nothing without a running task, so registration also works outside a window. Otherwise it
// first throws if the user has stopped, then shows the percentage with the text, or for a negative
// one the text alone.
void TQivModuleVersionControl::Step(double APercent, const QString& AStatus)
{
    if (!FTask)
        return;
    FTask->ThrowIfCanceled();
    if (APercent >= 0)
        FTask->Progress(APercent, AStatus);
    else
        FTask->Status(AStatus);
}

TQivLoadableModule* TQivModuleVersionControl::RegisterModule(const QString& FileName)
{
    if (!FSession)
        throw Exception(QStringLiteral("Sesjonen er udefinert"));
    auto module = std::make_unique<TQivLoadableModule>(this);
    // Comes before the list is touched, so a file that cannot be registered leaves FModuleList as
    // it was.
    module->RegisterPackageFile(FileName, QString(), -1);
    FModuleList.push_back(std::move(module));
    return FModuleList.back().get();
}

// Makes the file at the first call and gives the same name after that, so that the entries
// UpgradeModules leaves are found by RestartApplication, which clears the name when it is done
// with the file.
QString TQivModuleVersionControl::RestartIniFileName()
{
    if (FRestartIniFileName.isEmpty()) {
        const QString folder = QDir::tempPath();
        if (folder.isEmpty() || folder.size() > 260 || !QFileInfo(folder).isDir())
            throw Exception(QivFormat(QStringLiteral("Finner ikke katalogen for temporære filer (%d)"), {folder.size()}));
        // A new temporary file can be read and written by its owner only.
        QTemporaryFile file(QivJoinPath(folder, QStringLiteral("iniXXXXXX")));
        file.setAutoRemove(false);
        if (!file.open())
            throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
        FRestartIniFileName = file.fileName();
    }
    return FRestartIniFileName;
}

// Starts the program again in this process and never returns normally: either the process is
// replaced, or an exception tells that the start failed. Replacements that had to wait are carried
// out first.
void TQivModuleVersionControl::RestartApplication(bool UseOldCmdLine, const QStringList& AppendParameters,
                                                  const QString& ALogon)
{
    const QString failed = QStringLiteral("Klarer ikke å starte programmet på nytt");
    const QString program = ProgramFile();
    QStringList arguments;
    if (UseOldCmdLine) {
        // Every parameter is kept but a logon: that goes to the new program by file only.
        const QStringList old = ProgramArguments().mid(1);
        for (int i = 0; i < old.size(); ++i) {
            const QString& a = old[i];
            // A lone "-" or "/" is an ordinary parameter, since a switch needs at least one
            // character after the sign.
            const bool isSwitch = a.size() > 1 && (a.startsWith(u'-') || a.startsWith(u'/'));
            const QString name = isSwitch ? a.mid(1) : QString();
            if (isSwitch && (name.compare(QLatin1String("u"), Qt::CaseInsensitive) == 0 ||
                             name.compare(QivLogonHandOverSwitch, Qt::CaseInsensitive) == 0)) {
                // The value after a logon switch goes with it, unless it looks like a switch
                // itself. From "-u name /x a.txt" the parameters "/x" and "a.txt" are kept; from
                // "-u /x" only "/x".
                if (i + 1 < old.size() && !old[i + 1].startsWith(u'-') && !old[i + 1].startsWith(u'/'))
                    ++i;
                continue;
            }
            arguments << a;
        }
    }
    if (!AppendParameters.isEmpty()) {
        bool present = false;
        // Looks for the parameters side by side and in order: "b c" is found in "a b c" but not in
        // "b a c". This keeps them from piling up over several restarts.
        for (int i = 0; i + AppendParameters.size() <= arguments.size() && !present; ++i)
            present = arguments.mid(i, AppendParameters.size()) == AppendParameters;
        if (!present)
            arguments += AppendParameters;
    }
    QString handOver;
    try {
        if (!ALogon.isEmpty()) {
            handOver = QivWriteLogonHandOver(ALogon);
            arguments << QLatin1Char('-') + QivLogonHandOverSwitch << handOver;
        }
        const QString iniName = RestartIniFileName();
        {
            // Lives in a block of its own, so that it is gone before the file is removed; a
            // QSettings that still had something to write would make the file again when
            // destroyed.
            QSettings ini(iniName, QSettings::IniFormat);
            ini.setValue(QStringLiteral("restart/application"), program);
            ini.setValue(QStringLiteral("restart/cmdline"), arguments.join(QLatin1Char(' ')));
            ini.setValue(QStringLiteral("restart/handle"), qint64(::getpid()));
            ini.sync();
            // The files that could not be replaced at once are replaced now, all or none.
            const int n = ini.beginReadArray(QStringLiteral("rename"));
            QList<QPair<QString, QString>> files;
            for (int i = 0; i < n; ++i) {
                ini.setArrayIndex(i);
                const QString source = ini.value(QStringLiteral("source")).toString();
                // An entry whose new file no longer exists is left out, because SwapFiles would
                // refuse the whole set for it.
                if (QFileInfo::exists(source))
                    files << qMakePair(source, ini.value(QStringLiteral("target")).toString());
            }
            ini.endArray();
            // On a failure the ini file and its name are kept, so another attempt finds the same
            // entries and tries all of them again.
            if (!files.isEmpty() && !SwapFiles(files))
                throw Exception(failed);
        }
        QFile::remove(iniName);
        FRestartIniFileName.clear();
        // Tested before the start, as the swap may just have put a new file here.
        if (!QFileInfo(program).isExecutable())
            throw Exception(failed);
        DebugWindow()->Print(QStringLiteral("Starter på nytt: ") + program);
        Exec(program, arguments);
    } catch (...) {
    }
    // Still here: the new program did not start.
    if (!handOver.isEmpty())
        QFile::remove(QivLogonHandOverPath(handOver));
    // Also reached when Exec returns without an exception, since a successful start leaves nothing
    // here to go on. The cause of the failure is not passed on; the caller gets this one message.
    throw Exception(failed);
}
