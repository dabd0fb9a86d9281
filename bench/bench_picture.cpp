// Opening a stored 12,000 x 9,000 TIFF in the picture viewer to its first painted view, against
// decoding the same bytes with QImageReader alone in the same process; time and the client's peak
// memory of each, the peak against the decoded picture.
#include "Bench.h"
#include "basis/QIV_DOABasis.h"
#include "media/D_QivFelles_ImageLoader.h"
#include "media/widgets/F_QIVFelles_ImageViewer_V2.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

constexpr int kWidth = 12000;
constexpr int kHeight = 9000;

// A scan-like picture: smooth tones with fine detail, stored as an LZW-compressed RGB TIFF.
void WriteScan(const QString& AFile)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            line[3 * x] = uchar((x * 255 / kWidth + ((x ^ y) & 7)) & 0xff);
            line[3 * x + 1] = uchar((y * 255 / kHeight + ((x * 3 + y) & 3)) & 0xff);
            line[3 * x + 2] = uchar(((x + y) / 64) & 0xff);
        }
    }
    QImageWriter writer(AFile, "tiff");
    writer.setCompression(1); // LZW
    if (!writer.write(image))
        throw std::runtime_error("cannot write the TIFF: " + writer.errorString().toStdString());
}

template <class Pred>
void WaitFor(Pred APred)
{
    QElapsedTimer t;
    t.start();
    while (!APred()) {
        if (t.elapsed() > 600000)
            throw std::runtime_error("the picture did not come");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

KOLVANE_BENCH(picture_open)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SCAN_12000x9000.tif"));
    WriteScan(file);
    const qint64 fileSize = QFileInfo(file).size();
    const auto services = BenchLoggedOnServices();
    // As the program's main session: the stored file may be read off the GUI thread.
    services->GetSession()->SetThreadSafe(true);
    TMediaServer server;
    services->AssignConnectionTo(&server);
    const QString dest = server.GetDestPath(1, 101).toString();
    QivPhotoUploading_SendFileToServer(services, file, dest);
    QVariant kort, fil;
    server.LoadImageTilNyttMediakort(dest, 101, QVariant(), 1, QString(), QStringLiteral("SCAN_12000x9000.tif"), kort, fil);
    services->Commit();
    if (fil.isNull())
        throw std::runtime_error("no media file registered");

    // The program: the viewer opens the stored file and paints its first view.
    BenchResetPeakRss();
    const long programBase = BenchPeakRssKiB();
    QElapsedTimer t;
    t.start();
    QivImageViewerV2_ShowMediafile(services, fil.toLongLong());
    TfrmImageViewerV2* viewer = TfrmImageViewerV2::Instance();
    WaitFor([viewer] { return !viewer->Loading() && !viewer->Picture().isNull(); });
    viewer->ImageEnView1->viewport()->repaint();
    const qint64 programNs = t.nsecsElapsed();
    const long programPeak = BenchPeakRssKiB();
    const QSize shown = viewer->Picture().size();
    const bool fallback = viewer->ShowsFallback();
    const std::string status = viewer->StatusText().toStdString();
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (fallback || shown != QSize(kWidth, kHeight))
        throw std::runtime_error("the viewer did not show the picture: " + status);

    // Of which the read of the stored file on the caller's session.
    BenchResetPeakRss();
    const long readBase = BenchPeakRssKiB();
    t.restart();
    qint64 readBytes = 0;
    {
        QByteArray stored;
        QivGetImageLoader()->HentMediaFilFotoSomMemoryStream(services, fil.toLongLong(), stored);
        readBytes = stored.size();
    }
    const qint64 readNs = t.nsecsElapsed();
    const long readPeak = BenchPeakRssKiB();

    // QImageReader alone on the same bytes.
    QByteArray bytes;
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
    BenchResetPeakRss();
    const long rawBase = BenchPeakRssKiB();
    t.restart();
    qint64 decodedBytes = 0;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The reader refuses pictures over 128 MB unless told otherwise.
        QImageReader::setAllocationLimit(0);
        QImageReader reader(&buffer, "tiff");
        const QImage image = reader.read();
        if (image.isNull())
            throw std::runtime_error("QImageReader: " + reader.errorString().toStdString());
        decodedBytes = image.sizeInBytes();
    }
    const qint64 rawNs = t.nsecsElapsed();
    const long rawPeak = BenchPeakRssKiB();
    // The decoded picture as the viewer holds it: four bytes a pixel.
    const double decodedMiB = double(kWidth) * kHeight * 4 / (1024 * 1024);

    out << QStringLiteral("   stored %1 x %2 TIFF (%3 MB) to its first painted view: %4 ms; QImageReader decoding the "
                          "same bytes: %5 ms; ratio %6 (aim: at most 1.3)\n")
               .arg(kWidth)
               .arg(kHeight)
               .arg(fileSize / (1024 * 1024))
               .arg(programNs / 1e6, 0, 'f', 0)
               .arg(rawNs / 1e6, 0, 'f', 0)
               .arg(double(programNs) / double(rawNs), 0, 'f', 2);
    out << QStringLiteral("   of which reading the stored file (%1 MB) on the caller's session alone: %2 ms, +%3 MB\n")
               .arg(readBytes / (1024 * 1024))
               .arg(readNs / 1e6, 0, 'f', 0)
               .arg((readPeak - readBase) / 1024);
    out << QStringLiteral("   client peak memory: the viewer +%1 MB, QImageReader +%2 MB (its picture %3 MB); the decoded "
                          "picture is %4 MB; the viewer's peak is %5 times it (aim: under 1.5)\n")
               .arg((programPeak - programBase) / 1024)
               .arg((rawPeak - rawBase) / 1024)
               .arg(decodedBytes / (1024 * 1024))
               .arg(decodedMiB, 0, 'f', 0)
               .arg((programPeak - programBase) / 1024.0 / decodedMiB, 0, 'f', 2);
}
