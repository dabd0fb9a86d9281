// The first complete screen (1600 x 1200) of a stored 12,000 x 9,000 picture in the picture
// viewer, against the strongest plain way of doing the same work in the same process: for a TIFF
// the stored bytes read whole and libtiff's strips box-filtered into the screen, for a JPEG the
// stored bytes read whole and decoded by QImageReader at the screen's size (setScaledSize). Time
// of each, their ratio, and the viewer's peak memory above the program's resting size. The JPEG's
// first screen comes in a fraction of a second: it is measured in rounds, and their medians compared.
#include "Bench.h"
#include "basis/QIV_Blobs.h"
#include "basis/QIV_DOABasis.h"
#include "media/D_QivFelles_ImageLoader.h"
#include "platform/oracle/OracleLob.h"
#include "media/widgets/F_QIVFelles_ImageViewer_V2.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"
#include "support/LargePictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstring>
#include <stdexcept>
#include <tiffio.h>
#include <vector>

namespace {

constexpr int kWidth = 12000;
constexpr int kHeight = 9000;
const QSize kScreen(1600, 1200);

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

qint64 Store(const QivRef<TQIVDOADBServices>& AServices, const QString& AFile)
{
    TMediaServer server;
    AServices->AssignConnectionTo(&server);
    const QString dest = server.GetDestPath(1, 101).toString();
    QivPhotoUploading_SendFileToServer(AServices, AFile, dest);
    QVariant kort, fil;
    server.LoadImageTilNyttMediakort(dest, 101, QVariant(), 1, QString(), QFileInfo(AFile).fileName(), kort, fil);
    AServices->Commit();
    if (fil.isNull())
        throw std::runtime_error("no media file registered");
    return fil.toLongLong();
}

struct TFirstScreen {
    qint64 Ns = 0;
    long PeakKiB = 0;
};

// The viewer, its viewport the size of the screen, opens the stored file to its first complete screen.
TFirstScreen ViewerFirstScreen(const QivRef<TQIVDOADBServices>& AServices, qint64 AId)
{
    TfrmImageViewerV2* viewer = TfrmImageViewerV2::VisDeg(true);
    viewer->resize(viewer->size() + kScreen - viewer->ImageEnView1->viewport()->size());
    QCoreApplication::processEvents();
    BenchResetPeakRss();
    const long base = BenchCurrentRssKiB();
    QElapsedTimer t;
    t.start();
    QivImageViewerV2_ShowMediafile(AServices, AId);
    WaitFor([viewer] { return !viewer->Loading() && !viewer->Picture().isNull(); });
    viewer->ImageEnView1->viewport()->repaint();
    TFirstScreen result{t.nsecsElapsed(), BenchPeakRssKiB() - base};
    const bool fallback = viewer->ShowsFallback();
    const std::string status = viewer->StatusText().toStdString();
    const QSize size = viewer->PictureSize();
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (fallback || size != QSize(kWidth, kHeight))
        throw std::runtime_error("the viewer did not show the picture: " + status);
    return result;
}

QByteArray StoredBytes(const QivRef<TQIVDOADBServices>& AServices, qint64 AId)
{
    // Straight into memory in large pieces, nothing in between.
    std::shared_ptr<TLOBLocator> file = QivStoredFile(AServices, QivMediafilBilde(AId));
    if (!file)
        throw std::runtime_error("no stored file");
    QByteArray stored;
    file->Seek(0);
    QivReadStreamWhole(file->OpenStream().get(), stored);
    return stored;
}

// The plain way for a TIFF: libtiff over the bytes in memory, strip by strip, each row added into
// the screen's row it falls on, one hand.
QImage LibtiffBoxFilter(const QByteArray& ABytes)
{
    struct TMem {
        const QByteArray* data;
        qint64 at = 0;
    } mem{&ABytes};
    const auto read = [](thandle_t h, void* buf, tmsize_t n) -> tmsize_t {
        auto* m = static_cast<TMem*>(h);
        const qint64 k = qMax<qint64>(0, qMin<qint64>(n, m->data->size() - m->at));
        std::memcpy(buf, m->data->constData() + m->at, size_t(k));
        m->at += k;
        return tmsize_t(k);
    };
    const auto seek = [](thandle_t h, toff_t off, int whence) -> toff_t {
        auto* m = static_cast<TMem*>(h);
        m->at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->data->size()) + qint64(off);
        return toff_t(m->at);
    };
    TIFF* tif = TIFFClientOpen(
        "bench", "rm", &mem, read, [](thandle_t, void*, tmsize_t) -> tmsize_t { return 0; }, seek,
        [](thandle_t) { return 0; }, [](thandle_t h) { return toff_t(static_cast<TMem*>(h)->data->size()); },
        [](thandle_t, void**, toff_t*) { return 0; }, [](thandle_t, void*, toff_t) {});
    if (!tif)
        throw std::runtime_error("libtiff refuses the stored TIFF");
    uint32_t w = 0, h = 0, rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const QSize out = QSize(int(w), int(h)).scaled(kScreen, Qt::KeepAspectRatio);
    QImage screen(out, QImage::Format_RGB32);
    std::vector<uint64_t> sums(size_t(out.width()) * 3 * size_t(out.height()), 0);
    std::vector<uint32_t> counts(size_t(out.width()) * size_t(out.height()), 0);
    std::vector<int> column(w);
    for (uint32_t x = 0; x < w; ++x)
        column[x] = int(uint64_t(x) * uint64_t(out.width()) / w);
    std::vector<unsigned char> strip(size_t(TIFFStripSize(tif)));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        const uint32_t top = s * rowsPerStrip;
        const uint32_t rows = std::min(rowsPerStrip, h - top);
        if (TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(rows) * w * 3) < 0)
            throw std::runtime_error("libtiff cannot read a strip");
        for (uint32_t r = 0; r < rows; ++r) {
            const int oy = int(uint64_t(top + r) * uint64_t(out.height()) / h);
            const unsigned char* p = strip.data() + size_t(r) * w * 3;
            uint64_t* sum = sums.data() + size_t(oy) * out.width() * 3;
            uint32_t* count = counts.data() + size_t(oy) * out.width();
            for (uint32_t x = 0; x < w; ++x, p += 3) {
                const int ox = column[x];
                sum[3 * ox] += p[0];
                sum[3 * ox + 1] += p[1];
                sum[3 * ox + 2] += p[2];
                ++count[ox];
            }
        }
    }
    TIFFClose(tif);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(screen.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const size_t i = size_t(y) * out.width() + x;
            const uint64_t n = qMax<uint32_t>(1, counts[i]);
            line[x] = qRgb(int(sums[3 * i] / n), int(sums[3 * i + 1] / n), int(sums[3 * i + 2] / n));
        }
    }
    return screen;
}

void Report(QTextStream& out, const char* AWhat, const char* ABaseline, const TFirstScreen& AViewer, qint64 ABaselineNs,
            double AAim)
{
    out << QStringLiteral("   stored %1 x %2 %3, first complete screen (%4 x %5) in the picture viewer: %6 ms; %7: %8 ms; "
                          "ratio %9 (aim: at most %10); the viewer's peak memory +%11 MiB above its resting size "
                          "(aim: under 100)\n")
               .arg(kWidth)
               .arg(kHeight)
               .arg(QString::fromLatin1(AWhat))
               .arg(kScreen.width())
               .arg(kScreen.height())
               .arg(AViewer.Ns / 1e6, 0, 'f', 0)
               .arg(QString::fromLatin1(ABaseline))
               .arg(ABaselineNs / 1e6, 0, 'f', 0)
               .arg(double(AViewer.Ns) / double(ABaselineNs), 0, 'f', 2)
               .arg(AAim, 0, 'f', 1)
               .arg(AViewer.PeakKiB / 1024);
}

} // namespace

KOLVANE_BENCH(picture_open)
{
    QTemporaryDir dir;
    const QString tiffFile = dir.filePath(QStringLiteral("SCAN_12000x9000.tif"));
    const QString jpegFile = dir.filePath(QStringLiteral("FOTO_12000x9000.jpg"));
    KolvaneTest::WriteLargeTiff(tiffFile, kWidth, kHeight);
    KolvaneTest::WriteLargeJpeg(jpegFile, kWidth, kHeight);
    const auto services = BenchLoggedOnServices();
    // As the program's main session: the stored file may be read off the GUI thread.
    services->GetSession()->SetThreadSafe(true);
    const qint64 tiff = Store(services, tiffFile);
    const qint64 jpeg = Store(services, jpegFile);

    // The TIFF.
    const TFirstScreen tiffViewer = ViewerFirstScreen(services, tiff);
    QElapsedTimer t;
    t.start();
    {
        const QImage screen = LibtiffBoxFilter(StoredBytes(services, tiff));
        if (screen.isNull())
            throw std::runtime_error("no screen");
    }
    const qint64 tiffBaseline = t.nsecsElapsed();
    Report(out, "TIFF (LZW)", "the stored bytes read whole and libtiff's strips box-filtered into the screen", tiffViewer,
           tiffBaseline, 1.5);

    // The JPEG, in rounds of each in turn (a round takes a fraction of a second, and single runs
    // scatter with the machine's load): the medians are compared, and the viewer's highest peak
    // is shown.
    QList<double> viewerNs, baselineNs;
    TFirstScreen jpegViewer;
    for (int round = 0; round < 5; ++round) {
        const TFirstScreen viewer = ViewerFirstScreen(services, jpeg);
        viewerNs << double(viewer.Ns);
        jpegViewer.PeakKiB = qMax(jpegViewer.PeakKiB, viewer.PeakKiB);
        t.restart();
        {
            QByteArray bytes = StoredBytes(services, jpeg);
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "jpeg");
            reader.setScaledSize(reader.size().scaled(kScreen, Qt::KeepAspectRatio));
            if (reader.read().isNull())
                throw std::runtime_error("QImageReader: " + reader.errorString().toStdString());
        }
        baselineNs << double(t.nsecsElapsed());
    }
    jpegViewer.Ns = qint64(BenchMedian(viewerNs));
    Report(out, "JPEG (median of 5 rounds)", "the stored bytes read whole and QImageReader::setScaledSize", jpegViewer,
           qint64(BenchMedian(baselineNs)), 1.3);
}
