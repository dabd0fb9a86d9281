#include "basis/Qiv_Misc.h"
#include "basis/L1DebugWindow.h"
#include "platform/common/QivException.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QUrl>
#include <cerrno>
#include <filesystem>
#include <system_error>

void QivShellOpen(const QString& AFileNameOrAddress)
{
    if (AFileNameOrAddress.isEmpty())
        return;
    const QUrl url = QFileInfo::exists(AFileNameOrAddress) ? QUrl::fromLocalFile(AFileNameOrAddress)
                                                           : QUrl::fromUserInput(AFileNameOrAddress);
    QDesktopServices::openUrl(url);
}

void QivShellOpenInFolder(const QString& AFileName)
{
    const QString folder = QFileInfo(AFileName).absolutePath();
    QProcess::startDetached(QStringLiteral("xdg-open"), {AFileName}, folder);
}

namespace {

namespace fs = std::filesystem;

[[noreturn]] void RaiseMoveError(const QString& AFrom, const QString& ATo, const QString& ASystemText)
{
    throw Exception(QStringLiteral("Noe gikk galt under flytting av fil fra: ") + AFrom + QStringLiteral(" til: ") +
                    ATo + QStringLiteral("\r\n\r\n") + ASystemText);
}

QString ErrorText(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message());
}

} // namespace

bool QivMoveFile(const QString& AFrom, const QString& ATo, bool AReplaceExisting)
{
    const fs::path from = AFrom.toStdU16String();
    const fs::path to = ATo.toStdU16String();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec)))
        RaiseMoveError(AFrom, ATo, QStringLiteral("Finner ikke filen."));
    if (!AReplaceExisting && fs::exists(fs::symlink_status(to, ec)))
        RaiseMoveError(AFrom, ATo, QStringLiteral("Filen finnes allerede."));
    // A rename replaces an existing target in one step, so the target is never lost.
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        RaiseMoveError(AFrom, ATo, ErrorText(ec));
    // Across file systems: copy beside the target, then rename into place, then remove the source.
    const fs::path temp = fs::path(to).concat(u".qivmove");
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(temp, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        RaiseMoveError(AFrom, ATo, ErrorText(ec));
    }
    // The file is in place now; a source that cannot be removed is left behind beside it.
    fs::remove(from, ec);
    if (!ec)
        return true;
    DebugWindow()->Warning(QStringLiteral("Flyttet fil fra: ") + AFrom + QStringLiteral(" til: ") + ATo +
                           QStringLiteral(", men kunne ikke slette kilden: ") + ErrorText(ec));
    return false;
}

bool QivDiskFull(const QString& AFile, int AError)
{
    // A disk with less than this left for the user counts as full once a write to it has failed.
    constexpr qint64 kFullDiskMargin = 64 * 1024;
    if (AError == ENOSPC || AError == EDQUOT)
        return true;
    const QStorageInfo disk(QFileInfo(AFile).absolutePath());
    return disk.isValid() && disk.bytesAvailable() < kFullDiskMargin;
}
