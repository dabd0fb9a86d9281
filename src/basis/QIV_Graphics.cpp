#include "basis/QIV_Graphics.h"
#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include <QBuffer>
#include <QImageReader>
#include "platform/common/QivTask.h"
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstring>
#include <tiffio.h>

TQivGraphicClass QivGraphicClassForStream(QIODevice* AStream)
{
    QIV_ASSERT(AStream);
    const qint64 position = AStream->pos();
    if (QivIsTiff(AStream->peek(4)))
        return gcTiff;
    const QByteArray format = QImageReader::imageFormat(AStream).toLower();
    AStream->seek(position);
    if (format == "jpeg" || format == "jpg")
        return gcJpeg;
    if (format == "png")
        return gcPng;
    if (format == "gif")
        return gcGif;
    if (format.isEmpty() || format == "bmp")
        return gcBitmap;
    if (format == "tif" || format == "tiff")
        return gcTiff;
    return gcNone;
}

bool QivLoadPictureFromBlob(const QByteArray* ABlob, TQivPicture* APicture)
{
    QIV_ASSERT(ABlob);
    QIV_ASSERT(APicture);
    if (ABlob->isEmpty())
        return false;
    QByteArray data = *ABlob;
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    const TQivGraphicClass graphicClass = QivGraphicClassForStream(&stream);
    if (graphicClass == gcNone)
        return false;
    QImage image;
    if (graphicClass == gcTiff) {
        image = TQivTiffReader(data).ReadPage(0);
    } else {
        static const char* const formats[] = {nullptr, "bmp", "jpeg", "png", "gif"};
        QImageReader reader(&stream, formats[graphicClass]);
        image = reader.read();
        if (image.isNull())
            throw Exception(QStringLiteral("Bildet kan ikke leses: ") + reader.errorString());
    }
    APicture->Graphic = image;
    APicture->GraphicClass = graphicClass;
    return true;
}

bool QivIsTiff(const QByteArray& AData)
{
    if (AData.size() < 4)
        return false;
    return AData.startsWith(QByteArrayLiteral("II*\0")) || AData.startsWith(QByteArrayLiteral("MM\0*")) ||
           AData.startsWith(QByteArrayLiteral("II+\0")) || AData.startsWith(QByteArrayLiteral("MM\0+"));
}

// --- Picture bytes --------------------------------------------------------------------------------

namespace {

class TMemoryPictureBytes : public TQivPictureBytes {
public:
    explicit TMemoryPictureBytes(const QByteArray& AData) : fData(AData) {}
    qint64 Size() override { return fData.size(); }
    qint64 ReadAt(qint64 AAt, char* ADest, qint64 AMax) override
    {
        const qint64 n = qMax<qint64>(0, qMin<qint64>(AMax, fData.size() - AAt));
        if (n > 0)
            std::memcpy(ADest, fData.constData() + AAt, size_t(n));
        return n;
    }

private:
    const QByteArray fData;
};

} // namespace

std::shared_ptr<TQivPictureBytes> TQivPictureBytes::InMemory(const QByteArray& AData)
{
    return std::make_shared<TMemoryPictureBytes>(AData);
}

QByteArray TQivPictureBytes::Head(int ACount)
{
    QByteArray head(ACount, Qt::Uninitialized);
    head.resize(ReadAt(0, head.data(), ACount));
    return head;
}

QByteArray TQivPictureBytes::All()
{
    QByteArray all(Size(), Qt::Uninitialized);
    qint64 at = 0;
    while (at < all.size()) {
        const qint64 n = ReadAt(at, all.data() + at, all.size() - at);
        if (n <= 0)
            break;
        at += n;
    }
    all.resize(at);
    return all;
}

// --- TIFF ----------------------------------------------------------------------------------------

TQivTiffPages QivTiffCountPages(tiff* ATif, const QString& ALibtiffError)
{
    QIV_ASSERT(ATif);
    TQivTiffPages pages;
    // libtiff follows the links without reading the pages, and stops at a chain that loops back.
    const tdir_t count = TIFFNumberOfDirectories(ATif);
    if (count > tdir_t(QivTiffMaxPages))
        pages.Fault = QStringLiteral("filen har %1 sider, flere enn programmet håndterer (høyst %2)")
                          .arg(count)
                          .arg(QivTiffMaxPages);
    else if (!ALibtiffError.isEmpty())
        pages.Fault = QStringLiteral("listen over sidene er skadet");
    else if (count == 0)
        pages.Fault = QStringLiteral("filen har ingen sider");
    else
        pages.Count = int(count);
    return pages;
}

QString QivTiffPageFault(int APage, bool ADecoded, const QString& ALibtiffError)
{
    if (!ADecoded)
        return QStringLiteral("side %1 kan ikke leses").arg(APage + 1);
    if (!ALibtiffError.isEmpty())
        return QStringLiteral("side %1 er skadet").arg(APage + 1);
    return QString();
}

// The file as libtiff reads it, and the first error libtiff reported about it (or the read did).
struct TQivTiffReader::TFile {
    std::shared_ptr<TQivPictureBytes> data;
    qint64 size = 0;
    qint64 position = 0;
    TIFF* tif = nullptr;
    QString error;

    static tmsize_t Read(thandle_t AHandle, void* ABuffer, tmsize_t ASize)
    {
        auto* f = static_cast<TFile*>(AHandle);
        qint64 done = 0;
        try {
            while (done < ASize) {
                const qint64 n = f->data->ReadAt(f->position + done, static_cast<char*>(ABuffer) + done, ASize - done);
                if (n <= 0)
                    break;
                done += n;
            }
        } catch (const Exception& e) {
            // libtiff sees a short read and fails the page; the reason is kept for the message.
            if (f->error.isEmpty())
                f->error = e.Message();
        } catch (const std::exception& e) {
            if (f->error.isEmpty())
                f->error = QString::fromUtf8(e.what());
        }
        f->position += done;
        return tmsize_t(done);
    }
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
    static toff_t Seek(thandle_t AHandle, toff_t AOffset, int AWhence)
    {
        auto* f = static_cast<TFile*>(AHandle);
        qint64 base = 0;
        if (AWhence == SEEK_CUR)
            base = f->position;
        else if (AWhence == SEEK_END)
            base = f->size;
        const qint64 target = base + qint64(AOffset);
        if (target < 0)
            return toff_t(-1);
        f->position = target;
        return toff_t(target);
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t AHandle) { return toff_t(static_cast<TFile*>(AHandle)->size); }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
    static int Error(TIFF*, void* AUser, const char* AModule, const char* AFormat, va_list AArgs)
    {
        auto* f = static_cast<TFile*>(AUser);
        if (f->error.isEmpty()) {
            char text[512];
            vsnprintf(text, sizeof text, AFormat, AArgs);
            f->error = QString::fromLocal8Bit(text);
        }
        return 1; // handled: nothing goes to the standard error
    }
    static int Warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

// Opens the file in memory for libtiff; null when libtiff refuses it.
static TIFF* OpenTiff(TQivTiffReader::TFile* AFile);

TQivTiffReader::TQivTiffReader(const QByteArray& AData) : TQivTiffReader(TQivPictureBytes::InMemory(AData)) {}

TQivTiffReader::TQivTiffReader(std::shared_ptr<TQivPictureBytes> AData) : fFile(std::make_unique<TFile>())
{
    fFile->data = std::move(AData);
    if (!QivIsTiff(fFile->data->Head(4)))
        throw Exception(QStringLiteral("Filen er ikke et TIFF-bilde"));
    fFile->size = fFile->data->Size();
    fFile->tif = OpenTiff(fFile.get());
    if (!fFile->tif)
        Fail(QStringLiteral("Filen kan ikke åpnes"));
    const TQivTiffPages pages = QivTiffCountPages(fFile->tif, fFile->error);
    if (!pages.Fault.isEmpty()) {
        // No destructor runs after a constructor throws: the file is closed here.
        TIFFClose(fFile->tif);
        fFile->tif = nullptr;
        Fail(pages.Fault);
    }
    fPageCount = pages.Count;
}

static TIFF* OpenTiff(TQivTiffReader::TFile* AFile)
{
    using TFile = TQivTiffReader::TFile;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TFile::Error, AFile);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TFile::Warning, AFile);
    // No single allocation of libtiff's own beyond this, whatever a damaged file claims.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 * 1024 * 1024);
    TIFF* tif = TIFFClientOpenExt("bilde", "rm", AFile, &TFile::Read, &TFile::Write, &TFile::Seek, &TFile::Close,
                                  &TFile::Size, &TFile::Map, &TFile::Unmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

TQivTiffReader::~TQivTiffReader()
{
    if (fFile->tif)
        TIFFClose(fFile->tif);
}

void TQivTiffReader::Fail(const QString& AWhat)
{
    QString message = QStringLiteral("TIFF-bildet kan ikke leses: ") + AWhat;
    if (!fFile->error.isEmpty())
        message += QStringLiteral(" (") + fFile->error + QLatin1Char(')');
    fFile->error.clear();
    throw Exception(message);
}

void TQivTiffReader::SelectPage(int APage)
{
    if (APage < 0 || APage >= fPageCount)
        throw Exception(QStringLiteral("TIFF-bildet har ingen side %1: det har %2 sider").arg(APage + 1).arg(fPageCount));
    fFile->error.clear();
    if (TIFFCurrentDirectory(fFile->tif) != tdir_t(APage) && !TIFFSetDirectory(fFile->tif, tdir_t(APage)))
        Fail(QStringLiteral("side %1 kan ikke leses").arg(APage + 1));
}

TQivTiffPageInfo TQivTiffReader::PageInfo(int APage)
{
    SelectPage(APage);
    TIFF* tif = fFile->tif;
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE, photometric = 0, unit = RESUNIT_INCH;
    float xres = 0, yres = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TQivTiffPageInfo info;
    info.Size = QSize(int(qMin<uint32_t>(width, INT_MAX)), int(qMin<uint32_t>(height, INT_MAX)));
    info.BitsPerSample = bits;
    info.SamplesPerPixel = samples;
    info.Compression = compression;
    info.Photometric = photometric;
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    if (unit != RESUNIT_NONE && std::isfinite(xres) && std::isfinite(yres) && xres > 0 && yres > 0) {
        info.XResolution = xres * perInch;
        info.YResolution = yres * perInch;
    }
    return info;
}

QImage TQivTiffReader::ReadPage(int APage, const std::function<void(const QImage&, int)>& ABand)
{
    const TQivTiffPageInfo info = PageInfo(APage);
    const qint64 width = info.Size.width();
    const qint64 height = info.Size.height();
    if (width <= 0 || height <= 0)
        Fail(QStringLiteral("side %1 har ingen størrelse").arg(APage + 1));
    if (width * height > fMaxPixels || width > 65535 || height > 65535)
        throw Exception(QStringLiteral("TIFF-bildet er for stort: side %1 er %2 x %3 punkter")
                            .arg(APage + 1)
                            .arg(width)
                            .arg(height));
    const QImage strips = ReadStrips(APage, info, ABand);
    if (!strips.isNull())
        return strips;
    char why[1024] = "";
    if (!TIFFRGBAImageOK(fFile->tif, why))
        Fail(QStringLiteral("side %1 har en form programmet ikke leser: %2").arg(APage + 1).arg(QString::fromLocal8Bit(why)));
    // The page as 8-bit red, green, blue and alpha, top row first (libtiff's order in memory).
    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    if (image.isNull())
        throw Exception(QStringLiteral("Ikke nok minne til side %1 av TIFF-bildet").arg(APage + 1));
    // A band of rows at a time, top row first, straight into the picture: a large page can be
    // stopped and watched while it comes, and nothing but the picture is held.
    TIFFRGBAImage reading;
    if (!TIFFRGBAImageBegin(&reading, fFile->tif, 1, why))
        Fail(QStringLiteral("side %1 kan ikke leses: %2").arg(APage + 1).arg(QString::fromLocal8Bit(why)));
    reading.req_orientation = ORIENTATION_TOPLEFT;
    // About 16 MB of picture a band, in whole strips (or rows of tiles): a strip is decoded once.
    uint32_t unit = 0;
    if (TIFFIsTiled(fFile->tif))
        TIFFGetField(fFile->tif, TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(fFile->tif, TIFFTAG_ROWSPERSTRIP, &unit);
    const qint64 strip = qBound<qint64>(1, unit, height);
    const qint64 wanted = qMax<qint64>(1, 4 * 1024 * 1024 / width);
    const int band = int(qMin<qint64>(height, (wanted + strip - 1) / strip * strip));
    bool read = true;
    try {
        for (int row = 0; row < height && read; row += band) {
            const int rows = int(qMin<qint64>(band, height - row));
            reading.row_offset = row;
            reading.col_offset = 0;
            // A band that libtiff reports an error in ends the page: it is damaged.
            read = TIFFRGBAImageGet(&reading, reinterpret_cast<uint32_t*>(image.scanLine(row)), uint32_t(width),
                                    uint32_t(rows)) != 0 &&
                   fFile->error.isEmpty();
            if (read && ABand)
                ABand(image, row + rows);
        }
    } catch (...) {
        TIFFRGBAImageEnd(&reading);
        throw;
    }
    TIFFRGBAImageEnd(&reading);
    if (const QString fault = QivTiffPageFault(APage, read || !fFile->error.isEmpty(), fFile->error); !fault.isEmpty())
        Fail(fault);
    if (info.SamplesPerPixel < 2 || (info.Photometric == PHOTOMETRIC_RGB && info.SamplesPerPixel < 4))
        image.reinterpretAsFormat(QImage::Format_RGBX8888);
    if (info.XResolution > 0) {
        image.setDotsPerMeterX(qRound(info.XResolution / 0.0254));
        image.setDotsPerMeterY(qRound(info.YResolution / 0.0254));
    }
    return image;
}

namespace {

// The strips of one page decoded by several hands at once, each taking the next strip no hand has
// taken, straight into the rows of the one picture.
struct TStripWork {
    std::shared_ptr<TQivPictureBytes> Data; // the file, read by every hand
    qint64 Size = 0;
    int Page = 0;
    int Width = 0;
    int Height = 0;
    int RowsPerStrip = 0;
    int Strips = 0;
    bool Grey = false;
    bool MinIsWhite = false;
    uchar* Bits = nullptr;
    qsizetype BytesPerLine = 0;
    std::atomic<int> Next{0};
    std::unique_ptr<std::atomic<bool>[]> Done;
    std::atomic<bool> Stop{false};
    std::mutex Lock;
    std::condition_variable Idle;
    int Active = 0;      // helping hands at work
    bool Closed = false; // no helping hand begins any more
    QString Error;       // the first failure

    void Fail(const QString& AError)
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (Error.isEmpty())
            Error = AError;
        Stop = true;
    }

    // Decodes strips until none is left or the work stops; AAfterStrip runs after each.
    void Decode(TIFF* ATif, const QString* AFileError, const std::function<void()>& AAfterStrip)
    {
        const qsizetype stripBytes = qsizetype(RowsPerStrip) * Width * (Grey ? 1 : 3);
        std::unique_ptr<uchar[]> buffer(new (std::nothrow) uchar[size_t(stripBytes)]);
        if (!buffer) {
            Fail(QStringLiteral("Ikke nok minne til side %1 av TIFF-bildet").arg(Page + 1));
            return;
        }
        while (!Stop) {
            const int strip = Next.fetch_add(1);
            if (strip >= Strips)
                return;
            const int top = strip * RowsPerStrip;
            const int rows = qMin(RowsPerStrip, Height - top);
            const tmsize_t wanted = tmsize_t(rows) * Width * (Grey ? 1 : 3);
            const QString fault =
                QivTiffPageFault(Page, TIFFReadEncodedStrip(ATif, uint32_t(strip), buffer.get(), wanted) >= wanted, *AFileError);
            if (!fault.isEmpty()) {
                QString message = QStringLiteral("TIFF-bildet kan ikke leses: ") + fault;
                if (!AFileError->isEmpty())
                    message += QStringLiteral(" (") + *AFileError + QLatin1Char(')');
                Fail(message);
                return;
            }
            const uchar* from = buffer.get();
            for (int row = top; row < top + rows; ++row) {
                auto* to = reinterpret_cast<QRgb*>(Bits + row * BytesPerLine);
                if (Grey) {
                    const uchar flip = MinIsWhite ? 0xff : 0;
                    for (int x = 0; x < Width; ++x)
                        to[x] = 0xff000000u | (uint(from[x] ^ flip) * 0x010101u);
                    from += Width;
                } else {
                    for (int x = 0; x < Width; ++x, from += 3)
                        to[x] = 0xff000000u | (uint(from[0]) << 16) | (uint(from[1]) << 8) | from[2];
                }
            }
            Done[strip].store(true, std::memory_order_release);
            if (AAfterStrip)
                AAfterStrip();
        }
    }
};

} // namespace

QImage TQivTiffReader::ReadStrips(int APage, const TQivTiffPageInfo& AInfo,
                                  const std::function<void(const QImage&, int)>& ABand)
{
    TIFF* tif = fFile->tif;
    uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const bool rgb = AInfo.Photometric == PHOTOMETRIC_RGB && AInfo.SamplesPerPixel == 3;
    const bool grey = (AInfo.Photometric == PHOTOMETRIC_MINISBLACK || AInfo.Photometric == PHOTOMETRIC_MINISWHITE) &&
                      AInfo.SamplesPerPixel == 1;
    const int width = AInfo.Size.width();
    const int height = AInfo.Size.height();
    // Every other form (tiles, planes, other depths, palettes, turned pages, a codec libtiff
    // lacks) goes the general way.
    if (TIFFIsTiled(tif) || AInfo.BitsPerSample != 8 || !(rgb || grey) ||
        (planar != PLANARCONFIG_CONTIG && !grey) || orientation != ORIENTATION_TOPLEFT ||
        !TIFFIsCODECConfigured(uint16_t(AInfo.Compression)))
        return QImage();
    const qint64 rows = qBound(qint64(1), qint64(rowsPerStrip), qint64(height));
    const qint64 strips = (height + rows - 1) / rows;
    // A strip is held once by each hand while it is spread into the picture: a page of few, huge
    // strips goes the general way too.
    if (qint64(TIFFNumberOfStrips(tif)) < strips || qint64(TIFFScanlineSize64(tif)) != qint64(width) * (grey ? 1 : 3) ||
        rows * width * (grey ? 1 : 3) > 16 * 1024 * 1024)
        return QImage();

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw Exception(QStringLiteral("Ikke nok minne til side %1 av TIFF-bildet").arg(APage + 1));
    auto work = std::make_shared<TStripWork>();
    work->Data = fFile->data;
    work->Size = fFile->size;
    work->Page = APage;
    work->Width = width;
    work->Height = height;
    work->RowsPerStrip = int(rows);
    work->Strips = int(strips);
    work->Grey = grey;
    work->MinIsWhite = AInfo.Photometric == PHOTOMETRIC_MINISWHITE;
    work->Bits = image.bits();
    work->BytesPerLine = image.bytesPerLine();
    work->Done.reset(new std::atomic<bool>[size_t(strips)]);
    for (qint64 i = 0; i < strips; ++i)
        work->Done[size_t(i)] = false;

    // Helping hands on the task pool for a large page; each reads the file through a libtiff of
    // its own. A hand that starts after the work is over does nothing.
    const int hands = width * qint64(height) < 4'000'000 ? 0 : qBound(0, QivTaskComputeSlots() - 1, int(qMin<qint64>(7, strips / 4)));
    for (int i = 0; i < hands; ++i)
        TQivTask::Start(nullptr, [work](TQivTaskContext&) {
            {
                std::lock_guard<std::mutex> lock(work->Lock);
                if (work->Closed)
                    return;
                ++work->Active;
            }
            TFile file;
            file.data = work->Data;
            file.size = work->Size;
            TIFF* own = OpenTiff(&file);
            if (!own || (work->Page > 0 && !TIFFSetDirectory(own, tdir_t(work->Page))))
                work->Fail(QStringLiteral("TIFF-bildet kan ikke leses: side %1 kan ikke leses").arg(work->Page + 1));
            else
                work->Decode(own, &file.error, {});
            if (own)
                TIFFClose(own);
            std::lock_guard<std::mutex> lock(work->Lock);
            --work->Active;
            work->Idle.notify_all();
        });

    // This hand decodes too, and shows the rows done from the top, a band of about 4 MB of
    // pixels at a time.
    const int band = int(qMin<qint64>(height, (qMax<qint64>(1, 4 * 1024 * 1024 / width) + rows - 1) / rows * rows));
    int topDone = 0; // strips done from the top
    int shown = 0;   // rows shown so far
    const auto showBands = [&](bool AAll) {
        while (topDone < strips && work->Done[size_t(topDone)].load(std::memory_order_acquire))
            ++topDone;
        const int rowsDone = int(qMin<qint64>(height, topDone * rows));
        while (ABand && rowsDone > shown && (rowsDone - shown >= band || (AAll && rowsDone == height))) {
            shown = qMin(height, shown + band);
            ABand(image, shown);
        }
    };
    const auto finish = [&] {
        std::unique_lock<std::mutex> lock(work->Lock);
        work->Closed = true;
        work->Idle.wait(lock, [&] { return work->Active == 0; });
    };
    try {
        // What libtiff reported since the page was chosen counts: its directory belongs to it.
        work->Decode(tif, &fFile->error, [&] { showBands(false); });
        finish();
        if (!work->Error.isEmpty())
            throw Exception(work->Error);
        showBands(true);
    } catch (...) {
        work->Stop = true;
        finish();
        throw;
    }
    if (AInfo.XResolution > 0) {
        image.setDotsPerMeterX(qRound(AInfo.XResolution / 0.0254));
        image.setDotsPerMeterY(qRound(AInfo.YResolution / 0.0254));
    }
    return image;
}

QImage QivDecodePicture(const QByteArray& AData, int APage, const std::function<void(const QImage&, int)>& ABand)
{
    if (AData.isEmpty())
        throw Exception(QStringLiteral("Bildet er tomt"));
    if (QivIsTiff(AData))
        return TQivTiffReader(AData).ReadPage(APage, ABand);
    // A JPEG cut short decodes with its lower part grey and no error: its last scan must end.
    if (AData.startsWith("\xFF\xD8")) {
        const qsizetype lastScan = AData.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
        if (lastScan < 0 || AData.indexOf(QByteArrayLiteral("\xFF\xD9"), lastScan) < 0)
            throw Exception(QStringLiteral("Bildet kan ikke leses: JPEG-filen er ufullstendig"));
    }
    QByteArray data = AData;
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    QImageReader reader(&stream);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw Exception(QStringLiteral("Bildet kan ikke leses: ") + reader.errorString());
    return image;
}

QImage QivDecodePicture(const std::shared_ptr<TQivPictureBytes>& AData, int APage,
                        const std::function<void(const QImage&, int)>& ABand)
{
    QIV_ASSERT(AData != nullptr);
    if (QivIsTiff(AData->Head(4)))
        return TQivTiffReader(AData).ReadPage(APage, ABand);
    return QivDecodePicture(AData->All(), APage, ABand);
}

QImage QivDecodeScaledPreview(const QByteArray& AData, const QSize& ASize)
{
    if (AData.isEmpty() || ASize.isEmpty() || QivIsTiff(AData))
        return QImage();
    QByteArray data = AData;
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    QImageReader reader(&stream);
    reader.setAutoTransform(true);
    // Only a reader that decodes smaller by itself makes the first view cheaper than the picture.
    if (!reader.supportsOption(QImageIOHandler::ScaledSize))
        return QImage();
    QSize size = reader.size();
    if (!size.isValid() || (size.width() <= ASize.width() && size.height() <= ASize.height()))
        return QImage();
    // The orientation of the file may turn the picture: scale the stored size so that either way fits.
    size.scale(ASize.expandedTo(ASize.transposed()), Qt::KeepAspectRatio);
    reader.setScaledSize(size);
    return reader.read();
}
