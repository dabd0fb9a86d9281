// The archive's scanned documents: a 1 000-page TIFF split into page files against libtiff's own
// tiffsplit on the same file in the same run, the time per page from 100 to 1 000 pages and the
// peak memory; and 200 page files stored as the pages of a document against storing the same
// files with libpq alone.
#include "Bench.h"

#include "basis/QIV_DOABasis.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "meta/QIV_MetaData.h"
#include "support/KolvaneTestDb.h"
#include "topark/U_ToparkUpload.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <tiffio.h>

namespace {

// A scan of black-and-white pages (group 4) with every tenth page grey (LZW), as an archive's
// scanner delivers letters with a photograph here and there.
void WriteScan(const QString& AFileName, int APages)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(AFileName).constData(), "w");
    if (!tif)
        return;
    const int width = 1240, height = 1754; // A4 at 150 dots per inch
    std::vector<uchar> row(width);
    for (int p = 0; p < APages; ++p) {
        const bool grey = p % 10 == 9;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, grey ? 8 : 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, grey ? COMPRESSION_LZW : COMPRESSION_CCITTFAX4);
        for (int y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), uchar(0));
            if (grey) {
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

double SplitSeconds(const QString& AScan, const QString& ARoot, int* APages = nullptr)
{
    QDir(ARoot).removeRecursively();
    TDokumentSiderData pages;
    QElapsedTimer t;
    t.start();
    SplittTiffTilSider(AScan, false, ARoot, &pages);
    const double s = t.nsecsElapsed() / 1e9;
    if (APages)
        *APages = pages.Count();
    return s;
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

    BenchResetPeakRss();
    const long before = BenchCurrentRssKiB();
    const double small100 = SplitSeconds(small, root);
    const long peak100 = BenchPeakRssKiB() - before;
    BenchResetPeakRss();
    int pages = 0;
    const double ours = SplitSeconds(big, root, &pages);
    const long peak1000 = BenchPeakRssKiB() - before;
    QDir(root).removeRecursively();

    out << "topark_split: " << pages << " pages in " << ours << " s (" << ours / pages * 1000 << " ms a page)\n";
    const QString tiffsplit = QStandardPaths::findExecutable(QStringLiteral("tiffsplit"));
    if (tiffsplit.isEmpty()) {
        out << "  tiffsplit: not installed (libtiff-tools), no comparison\n";
    } else {
        QDir().mkpath(root);
        QElapsedTimer t;
        t.start();
        QProcess::execute(tiffsplit, {big, root + QStringLiteral("/side_")});
        const double theirs = t.nsecsElapsed() / 1e9;
        out << "  tiffsplit on the same file: " << theirs << " s, ratio " << ours / theirs
            << " (tiffsplit copies the compressed pages; the split decodes and writes them uncompressed)\n";
        QDir(root).removeRecursively();
    }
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
