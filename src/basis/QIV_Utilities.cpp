#include "basis/QIV_Utilities.h"
#include "basis/L1DebugWindow.h"
#include "basis/L1String.h"
#include "basis/Qiv_Misc.h"
#include "platform/common/QivException.h"
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>
#include <filesystem>

// The version block every program file built with this unit carries. It is found in the file
// by its start marker, so the version can be read from any of the program's files on disk.
#define QIV_STR2(x) #x
#define QIV_STR(x) QIV_STR2(x)
extern "C" {
extern const char QivVersionInfoBlock[];
[[gnu::used]] const char QivVersionInfoBlock[] =
    "\x01QIVVERSIONINFO\x02"
    "ProductName=Kolvane\x02"
    "ProductVersion=" KOLVANE_VERSION "\x02"
    "FileVersion=" QIV_STR(KOLVANE_VERSION_MAJOR) "." QIV_STR(KOLVANE_VERSION_MINOR) "." QIV_STR(
        KOLVANE_VERSION_PATCH) ".0\x02"
    "FileDescription=Kolvane\x02"
    "InternalName=Kolvane\x03";
}

namespace {

const int MaxPath = 260;

// The marker is put together at run time, so that this code's own texts never match it.
QByteArray VersionMarker()
{
    return QByteArray("\x01QIVVERSION") + QByteArray("INFO\x02");
}

// name -> value of the file's version block; false when the file has none.
bool ReadVersionBlock(const QString& AFileName, QList<QPair<QString, QString>>& AValues)
{
    QFile file(AFileName);
    if (!QFileInfo(AFileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    const uchar* mapped = file.map(0, size);
    QByteArray contents;
    QByteArrayView view;
    if (mapped) {
        view = QByteArrayView(reinterpret_cast<const char*>(mapped), size);
    } else {
        contents = file.readAll();
        view = contents;
    }
    const QByteArray marker = VersionMarker();
    const qsizetype start = view.indexOf(marker);
    if (start < 0)
        return false;
    const qsizetype end = view.indexOf('\x03', start);
    if (end < 0)
        return false;
    const QByteArrayView body = view.sliced(start + marker.size(), end - start - marker.size());
    for (const QByteArray& entry : body.toByteArray().split('\x02')) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0)
            AValues.append({QString::fromUtf8(entry.left(eq)), QString::fromUtf8(entry.mid(eq + 1))});
    }
    return true;
}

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

// Ends the drag detection on the first move outside the rectangle or on a button release.
class TDragDetector : public QObject {
public:
    TDragDetector(const QRect& ARect, QEventLoop& ALoop) : fRect(ARect), fLoop(ALoop) {}
    bool Result = false;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        switch (AEvent->type()) {
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint();
            if (!fRect.contains(p)) {
                Result = true;
                fLoop.quit();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto button = static_cast<QMouseEvent*>(AEvent)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton) {
                Result = false;
                fLoop.quit();
            }
            break;
        }
        case QEvent::ApplicationDeactivate:
        case QEvent::UngrabMouse:
            Result = false;
            fLoop.quit();
            break;
        default:
            break;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QRect fRect;
    QEventLoop& fLoop;
};

} // namespace

bool DragDetectPlus(QWidget* AWindow, const QPoint& APoint)
{
    if (!AWindow)
        return false;
    // Without a button held there is nothing left to detect.
    if (!(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)))
        return false;
    const QPoint center = AWindow->mapToGlobal(APoint);
    const int d = QApplication::startDragDistance();
    const QRect rect(center.x() - d, center.y() - d, 2 * d, 2 * d);

    QEventLoop loop;
    TDragDetector detector(rect, loop);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    qApp->installEventFilter(&detector);
    AWindow->grabMouse();
    DebugWindow()->Print(QStringLiteral("DragDetectPlus start"));
    loop.exec();
    AWindow->releaseMouse();
    qApp->removeEventFilter(&detector);
    DebugWindow()->Print(QStringLiteral("DragDetectPlus end"));
    return detector.Result;
}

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

qint64 GetFileVersionNumber(const QString& AFileName)
{
    QList<QPair<QString, QString>> values;
    if (!ReadVersionBlock(AFileName, values))
        return -1;
    return ParseVersion(ValueOf(values, QStringLiteral("FileVersion")));
}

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
    if (!AExtension.isEmpty() && !name.contains(u'.'))
        name += AExtension.startsWith(u'.') ? AExtension : u'.' + AExtension;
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
        if (QFileInfo::exists(backup) && !QFile::remove(backup))
            return false;
        std::error_code ec;
        fs::create_hard_link(ATarget.toStdU16String(), backup.toStdU16String(), ec);
        if (ec && !QFile::copy(ATarget, backup))
            return false;
    }
    // A source left behind after the new file is in place does not undo the replacement.
    try {
        QivMoveFile(ASource, ATarget, true);
    } catch (const Exception&) {
        return false;
    }
    return true;
}
