// The archive's scanned documents: a 1 000-page TIFF split into page files against the same split
// done with libtiff alone in this process, on one thread and on every core, the time per page
// from 100 to 1 000 pages and the peak memory; and 200 page files stored as the pages of a document against storing the same
// files with libpq alone.
#include "Bench.h"

#include "basis/QIV_DOABasis.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivTask.h"
#include "support/KolvaneTestDb.h"
#include "topark/U_ToparkUpload.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <tiffio.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A scan of black-and-white pages (group 4) with every tenth page grey (LZW) and every twentieth
// in colour (LZW), as an archive's scanner delivers letters with a photograph here and there.
void WriteScan(const QString& AFileName, int APages)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(AFileName).constData(), "w");
    if (!tif)
        return;
    const int width = 1240, height = 1754; // A4 at 150 dots per inch
    std::vector<uchar> row(3 * width);
    for (int p = 0; p < APages; ++p) {
        const bool colour = p % 20 == 19;
        const bool grey = p % 10 == 9 && !colour;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, grey || colour ? 8 : 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, colour ? 3 : 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     colour ? PHOTOMETRIC_RGB : grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, grey || colour ? COMPRESSION_LZW : COMPRESSION_CCITTFAX4);
        for (int y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), uchar(0));
            if (colour) {
                for (int x = 0; x < width; ++x) {
                    row[3 * x] = uchar((x + p) % 256);
                    row[3 * x + 1] = uchar((y + p) % 256);
                    row[3 * x + 2] = uchar((x * y) % 256);
                }
            } else if (grey) {
                for (int x = 0; x < width; ++x)
                    row[x] = uchar((x + y + p) % 256);
            } else if (y % 24 < 12) {
                // lines of text
                for (int x = 60; x < width - 60; ++x)
                    if ((x * 7 + y * 3 + p) % 11 < 4)
                        row[x / 8] |= uchar(0x80 >> (x % 8));
            }
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// The seconds the split takes; its files are left for the caller when asked, else removed.
double SplitSeconds(const QString& AScan, const QString& ARoot, int* APages = nullptr, int AThreads = 0,
                    bool AKeep = false)
{
    QDir(ARoot).removeRecursively();
    TDokumentSiderData pages;
    QElapsedTimer t;
    t.start();
    SplittTiffTilSider(AScan, false, ARoot, &pages, nullptr, AThreads);
    const double s = t.nsecsElapsed() / 1e9;
    if (APages)
        *APages = pages.Count();
    if (!AKeep)
        QDir(ARoot).removeRecursively();
    return s;
}

// The same split done with libtiff alone, in this process: the chain of directories followed
// once, then each thread opens the file and takes the next page, decodes it (row by row, or whole
// as RGBA for a colour page) and writes it uncompressed to a file of its own.
double LibtiffSplitSeconds(const QString& AScan, const QString& ARoot, int AThreads, bool AKeep = false)
{
    QDir(ARoot).removeRecursively();
    QDir().mkpath(ARoot);
    const QByteArray scan = QFile::encodeName(AScan);
    QElapsedTimer t;
    t.start();
    std::vector<toff_t> offsets;
    if (TIFF* tif = TIFFOpen(scan.constData(), "rm")) {
        do
            offsets.push_back(TIFFCurrentDirOffset(tif));
        while (TIFFReadDirectory(tif));
        TIFFClose(tif);
    }
    std::atomic<int> next{0};
    const int count = int(offsets.size());
    const auto work = [&] {
        TIFF* in = TIFFOpen(scan.constData(), "rm");
        if (!in)
            return;
        std::vector<uint32_t> raster;
        std::vector<uchar> row;
        for (int i = next++; i < count; i = next++) {
            TIFFSetSubDirectory(in, offsets[size_t(i)]);
            uint32_t width = 0, height = 0;
            uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
            TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
            TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
            TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
            TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
            const bool rows = samples == 1 && (bits == 1 || bits == 8);
            const QByteArray name = QFile::encodeName(ARoot + QStringLiteral("/side_%1.tif").arg(i));
            TIFF* out = TIFFOpen(name.constData(), "w");
            TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
            TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, rows ? bits : uint16_t(8));
            TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, rows ? samples : uint16_t(3));
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, rows ? photometric : uint16_t(PHOTOMETRIC_RGB));
            TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(out, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
            TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
            if (rows) {
                row.resize(size_t(TIFFScanlineSize(in)));
                for (uint32_t y = 0; y < height; ++y) {
                    TIFFReadScanline(in, row.data(), y, 0);
                    TIFFWriteScanline(out, row.data(), y, 0);
                }
            } else {
                raster.resize(size_t(width) * height);
                TIFFReadRGBAImageOriented(in, width, height, raster.data(), ORIENTATION_TOPLEFT, 1);
                row.resize(size_t(width) * 3);
                for (uint32_t y = 0; y < height; ++y) {
                    for (uint32_t x = 0; x < width; ++x) {
                        const uint32_t c = raster[size_t(y) * width + x];
                        row[3 * x] = uchar(TIFFGetR(c));
                        row[3 * x + 1] = uchar(TIFFGetG(c));
                        row[3 * x + 2] = uchar(TIFFGetB(c));
                    }
                    TIFFWriteScanline(out, row.data(), y, 0);
                }
            }
            TIFFWriteDirectory(out);
            TIFFClose(out);
        }
        TIFFClose(in);
    };
    std::vector<std::thread> others;
    for (int k = 1; k < AThreads; ++k)
        others.emplace_back(work);
    work();
    for (std::thread& other : others)
        other.join();
    const double s = t.nsecsElapsed() / 1e9;
    if (!AKeep)
        QDir(ARoot).removeRecursively();
    return s;
}

// The bytes of every file below the folder.
qint64 FolderBytes(const QString& ARoot)
{
    qint64 bytes = 0;
    QDirIterator it(ARoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += it.nextFileInfo().size();
    return bytes;
}

} // namespace

KOLVANE_BENCH(topark_split)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("1000.tif"));
    const QString small = dir.filePath(QStringLiteral("100.tif"));
    WriteScan(big, 1000);
    WriteScan(small, 100);
    const QString root = dir.filePath(QStringLiteral("topark"));
    const QString theirRoot = dir.filePath(QStringLiteral("libtiff"));

    BenchResetPeakRss();
    const long before = BenchCurrentRssKiB();
    const double small100 = SplitSeconds(small, root);
    const long peak100 = BenchPeakRssKiB() - before;
    BenchResetPeakRss();
    int pages = 0;
    double ours = SplitSeconds(big, root, &pages, 0, true);
    const long peak1000 = BenchPeakRssKiB() - before;
    // Both sides write the same pages: the same bytes on disk.
    const qint64 ourBytes = FolderBytes(root);
    QDir(root).removeRecursively();
    LibtiffSplitSeconds(big, theirRoot, 1, true);
    const qint64 theirBytes = FolderBytes(theirRoot);
    QDir(theirRoot).removeRecursively();
    if (ourBytes != theirBytes)
        throw std::runtime_error("the split and libtiff alone did not write the same bytes");

    // The same work with libtiff alone, on one thread and on as many as the machine has cores.
    // The machine's load varies: each side runs three times, the sides in turn, and the quickest
    // run of each counts; every run starts without the files of the run before.
    const int cores = QivTaskComputeSlots();
    double ours1 = 0, theirs1 = 0, theirsN = 0;
    for (int round = 0; round < 3; ++round) {
        const auto best = [round](double& ABest, double ASeconds) { ABest = round == 0 ? ASeconds : qMin(ABest, ASeconds); };
        best(ours1, SplitSeconds(big, root, nullptr, 1));
        best(theirs1, LibtiffSplitSeconds(big, theirRoot, 1));
        ours = qMin(ours, SplitSeconds(big, root, nullptr, cores));
        best(theirsN, LibtiffSplitSeconds(big, theirRoot, cores));
    }

    out << "topark_split: " << pages << " pages in " << ours << " s (" << ours / pages * 1000 << " ms a page), "
        << ourBytes / 1048576 << " MiB written, as libtiff alone writes\n";
    out << "  one thread: " << ours1 << " s; libtiff alone in this process " << theirs1 << " s, ratio "
        << ours1 / theirs1 << " (aim: at most 1.2)\n";
    out << "  " << cores << " threads: " << ours << " s; libtiff alone " << theirsN << " s, ratio " << ours / theirsN
        << " (aim: at most 1.2); " << ours1 / ours << " times as fast as on one thread (libtiff alone: "
        << theirs1 / theirsN << ")\n";
    out << "  100 pages: " << small100 / 100 * 1000 << " ms a page; 1000 pages: " << ours / 1000 * 1000
        << " ms a page; growth per page " << (ours / 1000) / (small100 / 100) << " (1 is linear)\n";
    out << "  peak memory above the start: " << peak100 << " KiB for 100 pages, " << peak1000
        << " KiB for 1000 pages\n";
}

KOLVANE_BENCH(topark_upload)
{
    QTemporaryDir dir;
    const QString scan = dir.filePath(QStringLiteral("990200.tif"));
    WriteScan(scan, 200);
    TDokumentSiderData pages;
    SplittTiffTilSider(scan, false, dir.filePath(QStringLiteral("topark")), &pages);
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO topark.fysisk_dokument (doknr, id_mappe) VALUES (990200, 102) "
                                          "ON CONFLICT DO NOTHING"));
    // The replacement asks nothing; its window for long work shows on the dialogs of the program.
    QivInstallDialogInteraction();
    auto services = BenchLoggedOnServices();
    TQivMetaData_Table table(QStringLiteral("FYSISK_DOKUMENT"), nullptr);
    table.SetID(301);
    QElapsedTimer t;
    t.start();
    {
        QivRef<IQivToparkFilerTilServer> upload = std::make_shared<TToparkFilerTilServer>(services, &table);
        upload->SendTilServer_ErstattSider(990200, &pages);
    }
    const double ours = t.nsecsElapsed() / 1e9;

    pg_conn* conn = BenchLibpqConnect();
    t.restart();
    BenchCheck(PQexec(conn, "BEGIN"), PGRES_COMMAND_OK);
    for (int i = 0; i < pages.Count(); ++i)
        BenchLibpqWriteLargeObject(conn, pages.Items(i)->Filnavn());
    BenchCheck(PQexec(conn, "ROLLBACK"), PGRES_COMMAND_OK);
    const double theirs = t.nsecsElapsed() / 1e9;
    PQfinish(conn);
    out << "topark_upload: " << pages.Count() << " pages stored in " << ours << " s; the same files as large objects "
        << "with libpq alone: " << theirs << " s; ratio " << ours / theirs << "\n";
}
