/*
 * Reads version strings, needed library names and run paths straight out of ELF files, decodes
 * hexadecimal bitmaps, looks for files in folders and swaps one file into another's place. The
 * version and library functions share one path: the file is opened read-only, ElfSection cuts out
 * a named section, and ReadVersionBlock or DynamicStrings parses its bytes. A packed version is
 * four 16-bit fields in a qint64, which ParseVersion and QivBuildFileVersion build and
 * FileVersionToText takes apart. The functions keep no state between calls.
 */
#include "basis/QIV_Utilities.h"
#include "basis/L1DebugWindow.h"
#include "basis/L1String.h"
#include "basis/Qiv_Misc.h"
#include "platform/common/QivException.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <elf.h>
#include <filesystem>
#include <link.h>

namespace {

// Counted in UTF-16 units, as QString::size gives them: a found path of 260 units passes and one
// of 261 makes SearchFileInPath throw.
const int MaxPath = 260;

// A version block must begin with these bytes. The closing 0x02 is also the separator between
// entries, so what follows the marker starts directly with the first "name=value"; a 0x03 ends the
// block.
const QByteArray VersionMarker = QByteArrayLiteral("\x01QIVVERSIONINFO\x02");

// The bytes of one section of an ELF file of this machine's kind; empty when the file is no such
// file or has no such section. Only the headers and the section itself are read.
QByteArray ElfSection(QFile& AFile, const QByteArray& AName, quint32* AType = nullptr)
{
    // Offsets and sizes come from the file itself. A range past the end, a failed seek and a short
    // read all give an empty array, so the callers have one result to test.
    auto readAt = [&](qint64 AOffset, qint64 ASize) {
        if (AOffset < 0 || ASize < 0 || AOffset + ASize > AFile.size() || !AFile.seek(AOffset))
            return QByteArray();
        QByteArray bytes = AFile.read(ASize);
        return bytes.size() == ASize ? bytes : QByteArray();
    };
    const QByteArray head = readAt(0, sizeof(ElfW(Ehdr)));
    // The bytes are copied into this machine's own header struct below, so the pointer size and
    // byte order must match first; otherwise the fields would be read at wrong places or reversed.
    if (head.isEmpty() || memcmp(head.constData(), ELFMAG, SELFMAG) != 0 || head[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        head[EI_DATA] != ELFDATA2LSB)
        return QByteArray();
    ElfW(Ehdr) eh;
    memcpy(&eh, head.constData(), sizeof eh);
    // The lambda "header" steps by e_shentsize but copies sizeof(ElfW(Shdr)) bytes, so the two
    // must be equal. e_shstrndx must lie inside the table because it is used as an index without
    // another test.
    if (eh.e_shentsize != sizeof(ElfW(Shdr)) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
        return QByteArray();
    const QByteArray table = readAt(qint64(eh.e_shoff), qint64(eh.e_shnum) * eh.e_shentsize);
    if (table.isEmpty())
        return QByteArray();
    // Copied with memcpy because the byte array gives no promise of the struct's alignment. AIndex
    // must be below e_shnum.
    auto header = [&](int AIndex) {
        ElfW(Shdr) sh;
        memcpy(&sh, table.constData() + qsizetype(AIndex) * eh.e_shentsize, sizeof sh);
        return sh;
    };
    const ElfW(Shdr) names = header(eh.e_shstrndx);
    const QByteArray nameTable = readAt(qint64(names.sh_offset), qint64(names.sh_size));
    for (int i = 0; i < eh.e_shnum; ++i) {
        const ElfW(Shdr) sh = header(i);
        // sh_name is an offset into the name table. If that table could not be read its size is 0,
        // each section is skipped here and the result is empty. A SHT_NOBITS section has a size
        // but no bytes in the file.
        if (sh.sh_name >= quint64(nameTable.size()) || sh.sh_type == SHT_NOBITS)
            continue;
        // The QByteArray made from a pointer stops at the first zero byte, so this compares one
        // whole name and not the rest of the table.
        if (QByteArray(nameTable.constData() + sh.sh_name) == AName) {
            if (AType)
                *AType = sh.sh_type;
            return readAt(qint64(sh.sh_offset), qint64(sh.sh_size));
        }
    }
    return QByteArray();
}

// name -> value of the file's version block; false when the file has none.
bool ReadVersionBlock(const QString& AFileName, QList<QPair<QString, QString>>& AValues)
{
    QFile file(AFileName);
    if (!QFileInfo(AFileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray section = ElfSection(file, QByteArrayLiteral(".kolvane_version"));
    if (!section.startsWith(VersionMarker))
        return false;
    // Bytes after the end mark are ignored; a block without the mark counts as no block.
    const qsizetype end = section.indexOf('\x03');
    if (end < 0)
        return false;
    const QByteArray body = section.mid(VersionMarker.size(), end - VersionMarker.size());
    for (const QByteArray& entry : body.split('\x02')) {
        const qsizetype eq = entry.indexOf('=');
        // An entry without "=" or with an empty name is skipped. Only the first "=" separates, so
        // "Comments=a=b" gives the value "a=b".
        if (eq > 0)
            AValues.append({QString::fromUtf8(entry.left(eq)), QString::fromUtf8(entry.mid(eq + 1))});
    }
    return true;
}

// The name must match in case, and the first of several equal names wins. A missing name gives an
// empty string, which GetFileVersionStrings leaves out and ParseVersion turns into -1.
QString ValueOf(const QList<QPair<QString, QString>>& AValues, const QString& AName)
{
    for (const auto& pair : AValues)
        if (pair.first == AName)
            return pair.second;
    return QString();
}

qint64 ParseVersion(const QString& AText)
{
    const QStringList parts = AText.split(u'.');
    if (parts.size() != 4)
        return -1;
    quint64 result = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || value > 0xFFFF)
            return -1;
        result = (result << 16) | value;
    }
    return qint64(result);
}

} // namespace

// Each pair of digits becomes one byte, so "424D" gives the two bytes "BM" that open a bitmap
// file. A single digit left at the end is not read. A pair that is not hexadecimal throws before
// the image has been touched.
void QivHexToBitmap(const QString& AHex, QImage* ABitmap)
{
    QIV_ASSERT(ABitmap);
    DebugWindow()->Print(AHex);
    QByteArray bytes;
    bytes.reserve(AHex.size() / 2);
    for (qsizetype i = 0; i + 1 < AHex.size(); i += 2) {
        bool ok = false;
        const uint value = AHex.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            throw Exception(QStringLiteral("'%1' er ikke et gyldig heksadesimalt tall").arg(AHex.mid(i, 2)));
        bytes.append(char(value));
    }
    if (!ABitmap->loadFromData(bytes, "BMP"))
        throw Exception(QStringLiteral("Ugyldig bilde (bitmap)."));
}

void GetFileVersionStrings(const QString& AFileName, QStringList& AList)
{
    AList.clear();
    AList.append(AFileName);
    QList<QPair<QString, QString>> values;
    if (!ReadVersionBlock(AFileName, values)) {
        AList.append(QStringLiteral("???"));
        return;
    }
    static const char* const names[] = {"ProductName", "LegalCopyright", "ProductVersion",
                                        "FileVersion", "Comments",       "CompanyName",
                                        "FileDescription", "InternalName", "OriginalFileName"};
    for (const char* name : names) {
        const QString value = ValueOf(values, QString::fromLatin1(name));
        if (!value.isEmpty())
            AList.append(QString::fromLatin1(name) + QStringLiteral(": ") + value);
    }
}

// A block whose FileVersion is missing or malformed also gives -1, so the caller cannot tell that
// from a file without a block.
qint64 GetFileVersionNumber(const QString& AFileName)
{
    QList<QPair<QString, QString>> values;
    if (!ReadVersionBlock(AFileName, values))
        return -1;
    return ParseVersion(ValueOf(values, QStringLiteral("FileVersion")));
}

namespace {

// The strings of the dynamic entries with the tag ATag of an ELF file, in the file's order.
QStringList DynamicStrings(const QString& AFileName, qint64 ATag)
{
    QFile file(AFileName);
    if (!QFileInfo(AFileName).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // The entries of .dynamic hold offsets into .dynstr, so both sections are needed. For a file
    // that is not ELF both are empty and the loop does not run.
    const QByteArray dynamic = ElfSection(file, QByteArrayLiteral(".dynamic"));
    const QByteArray strings = ElfSection(file, QByteArrayLiteral(".dynstr"));
    QStringList values;
    for (qsizetype at = 0; at + qsizetype(sizeof(ElfW(Dyn))) <= dynamic.size(); at += sizeof(ElfW(Dyn))) {
        ElfW(Dyn) entry;
        memcpy(&entry, dynamic.constData() + at, sizeof entry);
        // DT_NULL ends the list even when the section has room for more entries after it.
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == ATag && entry.d_un.d_val < quint64(strings.size()))
            values << QString::fromUtf8(strings.constData() + entry.d_un.d_val);
    }
    return values;
}

} // namespace

QStringList GetRequiredModules(const QString& AFileName)
{
    return DynamicStrings(AFileName, DT_NEEDED);
}

QStringList GetLibrarySearchPath(const QString& AFileName)
{
    QStringList path = DynamicStrings(AFileName, DT_RUNPATH);
    // DT_RPATH is the older tag, and the dynamic loader ignores it when DT_RUNPATH is present, so
    // it is read only as a fallback. One entry can hold several folders: "$ORIGIN/../lib:/opt/lib"
    // gives two.
    if (path.isEmpty())
        path = DynamicStrings(AFileName, DT_RPATH);
    QStringList folders;
    for (const QString& entry : path)
        folders += entry.split(u':', Qt::SkipEmptyParts);
    return folders;
}

// Works on the unsigned value so that the shifts bring in no sign bits. The -1 of
// GetFileVersionNumber would come out as "65535.65535.65535.65535"; test for it before calling.
QString FileVersionToText(qint64 AVersion)
{
    const quint64 v = quint64(AVersion);
    return QStringLiteral("%1.%2.%3.%4")
        .arg((v >> 48) & 0xFFFF)
        .arg((v >> 32) & 0xFFFF)
        .arg((v >> 16) & 0xFFFF)
        .arg(v & 0xFFFF);
}

qint64 QivBuildFileVersion()
{
    return (qint64(KOLVANE_VERSION_MAJOR) << 48) | (qint64(KOLVANE_VERSION_MINOR) << 32) |
           (qint64(KOLVANE_VERSION_PATCH) << 16);
}

QString SearchFileInPath(const QString& AFileName, const QString& AExtension)
{
    if (AFileName.isEmpty())
        return AFileName;
    QString name = L1ExtractFileName(AFileName);
    // The extension may be given with or without its dot: "report" with "txt" or ".txt" is looked
    // for as "report.txt". A name that already has a dot anywhere is left alone.
    if (!AExtension.isEmpty() && !name.contains(u'.'))
        name += AExtension.startsWith(u'.') ? AExtension : u'.' + AExtension;
    // The order decides which file wins when several folders hold the same name: the first hit is
    // returned.
    QStringList folders{QCoreApplication::applicationDirPath(), QDir::currentPath()};
    folders += qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder), name);
        if (candidate.isFile()) {
            const QString found = candidate.absoluteFilePath();
            if (found.size() > MaxPath)
                throw Exception(QStringLiteral("Returned path longer than MAX_PATH"));
            return found;
        }
    }
    return AFileName;
}

bool ReplaceFileWithBackup(const QString& ASource, const QString& ATarget, bool AKeepBackup)
{
    namespace fs = std::filesystem;
    if (!QFileInfo(ASource).isFile())
        return false;
    if (QFileInfo::exists(ATarget) && AKeepBackup) {
        // The backup is a second name (or a copy) of the old target; the target itself stays
        // in place until the new file replaces it in one step.
        const QString backup = ATarget + QStringLiteral(".bak");
        // Neither the hard link nor QFile::copy replaces an existing file, so an earlier backup
        // must go first.
        if (QFileInfo::exists(backup) && !QFile::remove(backup))
            return false;
        // The error_code overload reports a failed link instead of throwing. A file system without
        // hard links then gets a real copy, and if that fails too the function gives up before the
        // target is touched.
        std::error_code ec;
        fs::create_hard_link(ATarget.toStdU16String(), backup.toStdU16String(), ec);
        if (ec && !QFile::copy(ATarget, backup))
            return false;
    }
    // A source left behind after the new file is in place does not undo the replacement.
    try {
        // A failed move is turned into false here; the backup made above is left where it is.
        QivMoveFile(ASource, ATarget, true);
    } catch (const Exception&) {
        return false;
    }
    return true;
}
