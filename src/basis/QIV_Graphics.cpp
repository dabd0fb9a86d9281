#include "basis/QIV_Graphics.h"
#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include "platform/common/QivTask.h"
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <cmath>
#include <cstring>
#include <tiffio.h>

namespace {
void CheckClaims(TQivPictureBytes& AData, bool AWhole = true);
QString ClaimFault(TQivPictureBytes& AData, bool AWhole = true);
} // namespace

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
        CheckClaims(*TQivPictureBytes::InMemory(data));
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

// The bytes as Qt's image reader reads them, from their start. Bytes that are stopped give the
// decoder no more: it ends at its next read. Nothing may unwind through the decoder's own code, so
// a read that fails gives it an end, and its failure is kept to be thrown when the decoder is
// back (ThrowIfFailed).
class TPictureBytesDevice : public QIODevice {
public:
    explicit TPictureBytesDevice(std::shared_ptr<TQivPictureBytes> AData) : fData(std::move(AData))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return fData->Size(); }
    // Throws EAbort when the bytes were stopped, else why a read failed (if one did).
    void ThrowIfFailed() const
    {
        if (fData->Stopped())
            throw EAbort();
        if (fFailure)
            std::rethrow_exception(fFailure);
    }

protected:
    qint64 readData(char* AData, qint64 AMax) override
    {
        if (fData->Stopped()) {
            setErrorString(QStringLiteral("stoppet"));
            return -1;
        }
        try {
            return fData->ReadAt(pos(), AData, AMax);
        } catch (const Exception& e) {
            setErrorString(e.Message());
        } catch (const std::exception& e) {
            setErrorString(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            setErrorString(QStringLiteral("ukjent feil"));
        }
        if (!fFailure)
            fFailure = std::current_exception();
        return -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<TQivPictureBytes> fData;
    std::exception_ptr fFailure;
};

// Up to ACount bytes from AAt, fewer only at the end, for a decoding: bytes that are stopped are
// read no more (EAbort).
qint64 ReadFully(TQivPictureBytes& AData, qint64 AAt, char* ADest, qint64 ACount)
{
    qint64 done = 0;
    while (done < ACount) {
        if (AData.Stopped())
            throw EAbort();
        const qint64 n = AData.ReadAt(AAt + done, ADest + done, ACount - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// A PNG file is a chain of chunks: each its length, type, data and checksum. The system's decoder
// takes a chunk's length at its word and makes room for all of it before it reads on (2 GB for a
// chunk of text in a file of a few hundred bytes, which holds it for many seconds), so a chunk
// that claims more than is left of the file is found here, before the decoder sees it. AWhole
// false: only the chunks before the pixels, from which the decoder reads the picture's size.
bool PngClaimsMoreThanItHolds(TQivPictureBytes& AData, bool AWhole)
{
    const qint64 size = AData.Size();
    // The chunks' heads are read a window at a time: a file of many small chunks takes few reads.
    constexpr qint64 kWindow = 64 * 1024;
    QByteArray window;
    qint64 windowAt = 0;
    for (qint64 at = 8; size - at >= 8;) {
        if (at < windowAt || at + 8 > windowAt + window.size()) {
            window.resize(qMin(kWindow, size - at));
            window.resize(ReadFully(AData, at, window.data(), window.size()));
            windowAt = at;
            // The decoder finds a file that ends early by itself.
            if (window.size() < 8)
                return false;
        }
        const auto* head = reinterpret_cast<const uchar*>(window.constData() + (at - windowAt));
        const quint32 length = qFromBigEndian<quint32>(head);
        const bool end = std::memcmp(head + 4, "IEND", 4) == 0;
        // The decoder reads a file whose end lacks its checksum all the same.
        if (length > 0x7FFFFFFFu || qint64(length) + (end ? 8 : 12) > size - at)
            return true;
        if (end || (!AWhole && std::memcmp(head + 4, "IDAT", 4) == 0))
            return false;
        at += 12 + qint64(length);
    }
    return false;
}

// Why bytes are no picture for their structure alone (a part that claims more bytes than the
// file holds), before a decoder is given them; empty when they may be decoded. Every reading of a
// picture through Qt's image reader asks this first.
QString ClaimFault(TQivPictureBytes& AData, bool AWhole)
{
    char signature[8];
    if (ReadFully(AData, 0, signature, 8) == 8 && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        PngClaimsMoreThanItHolds(AData, AWhole))
        return QStringLiteral("Bildet kan ikke leses: PNG-filen er ufullstendig");
    return QString();
}

void CheckClaims(TQivPictureBytes& AData, bool AWhole)
{
    const QString fault = ClaimFault(AData, AWhole);
    if (!fault.isEmpty())
        throw Exception(fault);
}

// A JPEG cut short decodes with its lower part grey and no error: its last scan must end, that
// is, after the last start of a scan comes an end of the picture. Read from the end backwards.
bool JpegEnds(TQivPictureBytes& AData)
{
    const qint64 size = AData.Size();
    constexpr qint64 kChunk = 256 * 1024;
    QByteArray chunk;
    for (qint64 end = size; end > 0;) {
        const qint64 start = qMax<qint64>(0, end - kChunk);
        // One byte more, so that a marker across two chunks is seen.
        chunk.resize(qMin(size, end + 1) - start);
        chunk.resize(ReadFully(AData, start, chunk.data(), chunk.size()));
        for (qsizetype i = chunk.size() - 2; i >= 0; --i)
            if (uchar(chunk[i]) == 0xFF && (uchar(chunk[i + 1]) == 0xD9 || uchar(chunk[i + 1]) == 0xDA))
                return uchar(chunk[i + 1]) == 0xD9;
        end = start;
    }
    return false;
}

} // namespace

void TQivPictureBytes::Stop()
{
    fStopped = true;
    OnStop();
}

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

// The work of one page shared by several hands at once, each taking the next piece (a strip, a
// band) no hand has taken, straight into the rows of the one picture.
struct TPageWork {
    std::shared_ptr<TQivPictureBytes> Data; // the file, read by every hand
    qint64 Size = 0;
    int Page = 0;
    int RowsPerStrip = 0;
    bool Grey = false;
    bool MinIsWhite = false;
    uchar* Bits = nullptr;
    qsizetype BytesPerLine = 0;
    std::atomic<int> Next{0};
    std::unique_ptr<std::atomic<bool>[]> Done; // of each piece
    std::atomic<bool> Stop{false};
    std::mutex Lock;
    std::condition_variable Idle;
    int Active = 0;      // helping hands at work
    bool Closed = false; // no helping hand begins any more
    QString Error;       // the first failure

    // The page of the file, of the form and photometric interpretation, decoded into AImage in
    // APieces pieces.
    void Begin(const TQivTiffReader::TFile& AFile, int APage, bool AGrey, qint64 ARowsPerStrip, int APhotometric,
               QImage& AImage, int APieces)
    {
        Data = AFile.data;
        Size = AFile.size;
        Page = APage;
        Grey = AGrey;
        MinIsWhite = APhotometric == PHOTOMETRIC_MINISWHITE;
        RowsPerStrip = int(ARowsPerStrip);
        Bits = AImage.bits();
        BytesPerLine = AImage.bytesPerLine();
        Done.reset(new std::atomic<bool>[size_t(APieces)]);
        for (int i = 0; i < APieces; ++i)
            Done[size_t(i)] = false;
    }
    void Fail(const QString& AError)
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (Error.isEmpty())
            Error = AError;
        Stop = true;
    }
};

// The strips of one page, decoded as they are stored.
struct TStripWork : TPageWork {
    int Width = 0;
    int Height = 0;
    int Strips = 0;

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

namespace {

// Whether a page's strips can be read as they are stored and spread into the picture by the
// program itself: 8-bit RGB or grey, in strips of at most AMaxStripBytes, top row first, in a
// codec libtiff has.
struct TStripForm {
    bool AsStored = false;
    bool Grey = false;
    qint64 RowsPerStrip = 1;
};

TStripForm StripForm(TIFF* ATif, const TQivTiffPageInfo& AInfo, qint64 AMaxStripBytes)
{
    uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(ATif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(ATif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(ATif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TStripForm form;
    const bool rgb = AInfo.Photometric == PHOTOMETRIC_RGB && AInfo.SamplesPerPixel == 3;
    form.Grey = (AInfo.Photometric == PHOTOMETRIC_MINISBLACK || AInfo.Photometric == PHOTOMETRIC_MINISWHITE) &&
                AInfo.SamplesPerPixel == 1;
    const qint64 width = AInfo.Size.width();
    const qint64 height = AInfo.Size.height();
    form.RowsPerStrip = qBound(qint64(1), qint64(rowsPerStrip), qMax<qint64>(1, height));
    const qint64 bytesPerPixel = form.Grey ? 1 : 3;
    form.AsStored = !TIFFIsTiled(ATif) && AInfo.BitsPerSample == 8 && (rgb || form.Grey) &&
                    (planar == PLANARCONFIG_CONTIG || form.Grey) && orientation == ORIENTATION_TOPLEFT &&
                    TIFFIsCODECConfigured(uint16_t(AInfo.Compression)) &&
                    qint64(TIFFNumberOfStrips(ATif)) >= (height + form.RowsPerStrip - 1) / form.RowsPerStrip &&
                    qint64(TIFFScanlineSize64(ATif)) == width * bytesPerPixel &&
                    form.RowsPerStrip * width * bytesPerPixel <= AMaxStripBytes;
    return form;
}

// Starts helping hands on the task pool for the work of one page (a TStripWork or a
// TRegionWork), each reading the file through a libtiff of its own. A hand that starts after the
// work is closed does nothing.
template <class TWork>
void StartHands(const std::shared_ptr<TWork>& AWork, int AHands)
{
    using TFile = TQivTiffReader::TFile;
    for (int i = 0; i < AHands; ++i)
        TQivTask::Start(nullptr, [work = AWork](TQivTaskContext&) {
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
}

// No hand begins any more; waits for those at work.
template <class TWork>
void CloseHands(TWork& AWork)
{
    {
        std::lock_guard<std::mutex> lock(AWork.Lock);
        AWork.Closed = true;
        if (AWork.Active == 0)
            return;
    }
    // A hand may itself wait for a place in the pool (one that waited for the bytes of a stored
    // file being copied takes its place again): this task gives its own meanwhile, and takes it
    // again only after letting go of the lock (the guards end in reverse order).
    TQivTaskWaiting waiting;
    std::unique_lock<std::mutex> lock(AWork.Lock);
    AWork.Idle.wait(lock, [&] { return AWork.Active == 0; });
}

} // namespace

QImage TQivTiffReader::ReadStrips(int APage, const TQivTiffPageInfo& AInfo,
                                  const std::function<void(const QImage&, int)>& ABand)
{
    TIFF* tif = fFile->tif;
    const int width = AInfo.Size.width();
    const int height = AInfo.Size.height();
    // A strip is held once by each hand while it is spread into the picture: a page of few, huge
    // strips goes the general way too.
    const TStripForm form = StripForm(tif, AInfo, 16 * 1024 * 1024);
    if (!form.AsStored)
        return QImage();
    const bool grey = form.Grey;
    const qint64 rows = form.RowsPerStrip;
    const qint64 strips = (height + rows - 1) / rows;

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw Exception(QStringLiteral("Ikke nok minne til side %1 av TIFF-bildet").arg(APage + 1));
    auto work = std::make_shared<TStripWork>();
    work->Begin(*fFile, APage, grey, rows, AInfo.Photometric, image, int(strips));
    work->Width = width;
    work->Height = height;
    work->Strips = int(strips);

    // Helping hands on the task pool for a large page; each reads the file through a libtiff of
    // its own. A hand that starts after the work is over does nothing.
    const int hands = width * qint64(height) < 4'000'000 ? 0 : qBound(0, QivTaskComputeSlots() - 1, int(qMin<qint64>(7, strips / 4)));
    StartHands(work, hands);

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
    const auto finish = [&] { CloseHands(*work); };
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
    return QivDecodePicture(TQivPictureBytes::InMemory(AData), APage, ABand);
}

QImage QivDecodePicture(const std::shared_ptr<TQivPictureBytes>& AData, int APage,
                        const std::function<void(const QImage&, int)>& ABand)
{
    QIV_ASSERT(AData != nullptr);
    if (AData->Size() <= 0)
        throw Exception(QStringLiteral("Bildet er tomt"));
    const QByteArray head = AData->Head(4);
    if (QivIsTiff(head))
        return TQivTiffReader(AData).ReadPage(APage, ABand);
    CheckClaims(*AData);
    // A JPEG cut short decodes with its lower part grey and no error: its last scan must end.
    if (head.startsWith("\xFF\xD8")) {
        AData->CheckWhole();
        if (!JpegEnds(*AData))
            throw Exception(QStringLiteral("Bildet kan ikke leses: JPEG-filen er ufullstendig"));
    }
    // Read where the bytes lie, so that a stop of the bytes ends the decoding.
    TPictureBytesDevice device(AData);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    device.ThrowIfFailed();
    if (image.isNull())
        throw Exception(QStringLiteral("Bildet kan ikke leses: ") + reader.errorString());
    return image;
}

// --- Pictures read in parts ---------------------------------------------------------------------

namespace {

class TFilePictureBytes : public TQivPictureBytes {
public:
    explicit TFilePictureBytes(std::unique_ptr<QFile> AFile) : fFile(std::move(AFile))
    {
        if (!fFile->isOpen() && !fFile->open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(fFile->fileName(), fFile->errorString()));
        fSize = fFile->size();
    }
    qint64 Size() override { return fSize; }
    qint64 ReadAt(qint64 AAt, char* ADest, qint64 AMax) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (AAt >= fSize || AMax <= 0)
            return 0;
        if (!fFile->seek(AAt))
            throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(fFile->fileName(), fFile->errorString()));
        const qint64 n = fFile->read(ADest, qMin(AMax, fSize - AAt));
        if (n < 0)
            throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(fFile->fileName(), fFile->errorString()));
        return n;
    }

private:
    std::unique_ptr<QFile> fFile;
    qint64 fSize = 0;
    std::mutex fLock;
};

} // namespace

std::shared_ptr<TQivPictureBytes> TQivPictureBytes::InFile(std::unique_ptr<QFile> AFile)
{
    QIV_ASSERT(AFile != nullptr);
    return std::make_shared<TFilePictureBytes>(std::move(AFile));
}

namespace {

// The work of one region of a TIFF page: bands of the result's rows, each decoded and filtered by
// the hand that takes it.
struct TRegionWork : TPageWork {
    QRect Part;      // of the page
    QSize Out;       // the result's size
    bool Fast = false;   // 8-bit RGB or grey in strips, read as they are
    int PageWidth = 0;
    int PageHeight = 0;
    int BandRows = 1;    // of the result
    int Bands = 0;
    std::vector<int> ColumnOf;   // the result's column of each of the part's columns
    std::vector<int> ColumnCount; // the part's columns on each of the result's columns

    // The first row of the part that falls on the result's row AOut (AOut == Out.height(): the
    // part's end).
    int FirstRow(int AOut) const
    {
        return Part.top() + int((qint64(AOut) * Part.height() + Out.height() - 1) / Out.height());
    }

    // Takes bands until none is left or the work stops; AAfterBand runs after each.
    void Decode(TIFF* ATif, const QString* AFileError, const std::function<void()>& AAfterBand)
    {
        const int partWidth = Part.width();
        const int outWidth = Out.width();
        std::vector<quint64> sums(size_t(outWidth) * 4);
        // The rows as they are decoded: a strip as it is stored, or a chunk of RGBA rows.
        std::vector<uchar> strip;
        int stripHeld = -1;
        std::vector<quint32> raster;
        int rasterTop = 0, rasterRows = 0;
        TIFFRGBAImage general;
        bool generalBegun = false;
        const auto fault = [&](bool ADecoded) {
            const QString why = QivTiffPageFault(Page, ADecoded, *AFileError);
            if (why.isEmpty())
                return false;
            QString message = QStringLiteral("TIFF-bildet kan ikke leses: ") + why;
            if (!AFileError->isEmpty())
                message += QStringLiteral(" (") + *AFileError + QLatin1Char(')');
            Fail(message);
            return true;
        };
        if (!Fast) {
            char why[1024] = "";
            if (!TIFFRGBAImageBegin(&general, ATif, 1, why)) {
                Fail(QStringLiteral("TIFF-bildet kan ikke leses: side %1 kan ikke leses: %2")
                         .arg(Page + 1)
                         .arg(QString::fromLocal8Bit(why)));
                return;
            }
            generalBegun = true;
            general.req_orientation = ORIENTATION_TOPLEFT;
        }
        // libtiff's RGBA reading leaves out the columns to the left of the part wrongly for pages of
        // less than a byte a pixel: whole rows are read, the part's columns taken here.
        const int chunkRows = int(qBound(qint64(1), qint64(4 * 1024 * 1024) / (qint64(PageWidth) * 4), qint64(1024)));
        // One row of the part, added into the sums.
        const auto addRow = [&](int AY) -> bool {
            if (Fast) {
                const int s = AY / RowsPerStrip;
                const int bytesPerPixel = Grey ? 1 : 3;
                if (s != stripHeld) {
                    // A strip at the page's foot may hold fewer rows.
                    const qint64 rows = qMin<qint64>(RowsPerStrip, PageHeight - qint64(s) * RowsPerStrip);
                    const tmsize_t needed = tmsize_t(rows) * PageWidth * bytesPerPixel;
                    if (fault(TIFFReadEncodedStrip(ATif, uint32_t(s), strip.data(), needed) >= needed))
                        return false;
                    stripHeld = s;
                }
                const uchar* row = strip.data() + qsizetype(AY - s * RowsPerStrip) * PageWidth * bytesPerPixel +
                                   qsizetype(Part.left()) * bytesPerPixel;
                if (Grey) {
                    const uint flip = MinIsWhite ? 0xff : 0;
                    for (int x = 0; x < partWidth; ++x)
                        sums[size_t(ColumnOf[size_t(x)]) * 4] += row[x] ^ flip;
                } else {
                    for (int x = 0; x < partWidth; ++x, row += 3) {
                        quint64* sum = &sums[size_t(ColumnOf[size_t(x)]) * 4];
                        sum[0] += row[0];
                        sum[1] += row[1];
                        sum[2] += row[2];
                    }
                }
                return true;
            }
            if (AY < rasterTop || AY >= rasterTop + rasterRows) {
                rasterTop = AY;
                rasterRows = qMin(chunkRows, Part.bottom() + 1 - AY);
                raster.resize(size_t(PageWidth) * size_t(rasterRows));
                general.row_offset = rasterTop;
                general.col_offset = 0;
                const bool got = TIFFRGBAImageGet(&general, raster.data(), uint32_t(PageWidth), uint32_t(rasterRows)) != 0;
                if (fault(got && AFileError->isEmpty())) {
                    rasterRows = 0;
                    return false;
                }
            }
            const auto* row =
                reinterpret_cast<const uchar*>(raster.data() + size_t(AY - rasterTop) * PageWidth + Part.left());
            for (int x = 0; x < partWidth; ++x, row += 4) {
                quint64* sum = &sums[size_t(ColumnOf[size_t(x)]) * 4];
                sum[0] += row[0];
                sum[1] += row[1];
                sum[2] += row[2];
                sum[3] += row[3];
            }
            return true;
        };
        if (Fast)
            strip.resize(size_t(TIFFStripSize64(ATif)));
        while (!Stop) {
            const int band = Next.fetch_add(1);
            if (band >= Bands)
                break;
            const int first = band * BandRows;
            const int last = qMin(Out.height(), first + BandRows);
            bool ok = true;
            for (int oy = first; oy < last && ok && !Stop; ++oy) {
                std::fill(sums.begin(), sums.end(), quint64(0));
                const int y0 = FirstRow(oy);
                const int y1 = FirstRow(oy + 1);
                for (int y = y0; y < y1 && ok; ++y)
                    ok = addRow(y);
                if (!ok)
                    break;
                const quint64 rows = quint64(qMax(1, y1 - y0));
                auto* to = reinterpret_cast<QRgb*>(Bits + oy * BytesPerLine);
                for (int ox = 0; ox < outWidth; ++ox) {
                    const quint32 n = rows * quint32(ColumnCount[size_t(ox)]);
                    const quint64* sum = &sums[size_t(ox) * 4];
                    if (Fast && Grey) {
                        const uint v = (sum[0] + n / 2) / n;
                        to[ox] = 0xff000000u | v * 0x010101u;
                    } else if (Fast) {
                        to[ox] = qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n));
                    } else {
                        to[ox] = qRgba(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n),
                                       int((sum[3] + n / 2) / n));
                    }
                }
            }
            if (!ok || Stop)
                break;
            Done[size_t(band)].store(true, std::memory_order_release);
            if (AAfterBand)
                AAfterBand();
        }
        if (generalBegun)
            TIFFRGBAImageEnd(&general);
    }
};

} // namespace

QImage TQivTiffReader::ReadRegion(int APage, const QRect& ARect, const QSize& ASize,
                                  const std::function<void(const QImage&, int)>& AProgress)
{
    const TQivTiffPageInfo info = PageInfo(APage);
    if (info.Size.isEmpty())
        Fail(QStringLiteral("side %1 har ingen størrelse").arg(APage + 1));
    const QRect part = ARect.intersected(QRect(QPoint(0, 0), info.Size));
    if (part.isEmpty())
        return QImage();
    const QSize out = ASize.boundedTo(part.size()).expandedTo(QSize(1, 1));
    if (qint64(out.width()) * out.height() > fMaxPixels)
        throw Exception(QStringLiteral("TIFF-bildet er for stort: side %1 er %2 x %3 punkter")
                            .arg(APage + 1)
                            .arg(out.width())
                            .arg(out.height()));
    TIFF* tif = fFile->tif;
    // The strips read as they are stored where they can be; every other form (tiles, planes,
    // other depths, palettes, turned pages, strips too large to hold per hand) through libtiff's
    // RGBA reading, a chunk of rows at a time.
    const TStripForm form = StripForm(tif, info, 64 * 1024 * 1024);
    const bool fast = form.AsStored;
    const bool grey = form.Grey;
    const qint64 stripRows = form.RowsPerStrip;
    if (!fast) {
        char why[1024] = "";
        if (!TIFFRGBAImageOK(tif, why))
            Fail(QStringLiteral("side %1 har en form programmet ikke leser: %2").arg(APage + 1).arg(QString::fromLocal8Bit(why)));
    }
    const bool alpha = !fast && !(info.SamplesPerPixel < 2 || (info.Photometric == PHOTOMETRIC_RGB && info.SamplesPerPixel < 4));
    QImage image(out, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw Exception(QStringLiteral("Ikke nok minne til side %1 av TIFF-bildet").arg(APage + 1));

    auto work = std::make_shared<TRegionWork>();
    work->Part = part;
    work->Out = out;
    work->Fast = fast;
    work->PageWidth = info.Size.width();
    work->PageHeight = info.Size.height();
    work->ColumnOf.resize(size_t(part.width()));
    work->ColumnCount.assign(size_t(out.width()), 0);
    for (int x = 0; x < part.width(); ++x) {
        const int column = int(qint64(x) * out.width() / part.width());
        work->ColumnOf[size_t(x)] = column;
        ++work->ColumnCount[size_t(column)];
    }
    // Bands of several strips each, so that a strip is seldom decoded by two hands.
    const qint64 bandInputRows = qMax<qint64>(qMax<qint64>(64, 4 * stripRows), 1);
    work->BandRows = int(qBound(qint64(1), bandInputRows * out.height() / part.height(), qint64(out.height())));
    work->Bands = (out.height() + work->BandRows - 1) / work->BandRows;
    work->Begin(*fFile, APage, grey, stripRows, info.Photometric, image, work->Bands);

    // Helping hands on the task pool for a large part, each reading the file through a libtiff of
    // its own. A hand that starts after the work is over does nothing.
    const int hands = qint64(part.width()) * part.height() < 4'000'000
                          ? 0
                          : qBound(0, QivTaskComputeSlots() - 1, qMin(7, work->Bands / 4));
    StartHands(work, hands);

    int topDone = 0;
    const auto finish = [&] { CloseHands(*work); };
    try {
        work->Decode(tif, &fFile->error, [&] {
            while (topDone < work->Bands && work->Done[size_t(topDone)].load(std::memory_order_acquire))
                ++topDone;
            if (AProgress)
                AProgress(image, qMin(out.height(), topDone * work->BandRows));
        });
        finish();
        if (!work->Error.isEmpty())
            throw Exception(work->Error);
    } catch (...) {
        work->Stop = true;
        finish();
        fFile->error.clear();
        throw;
    }
    if (AProgress)
        AProgress(image, out.height());
    return image;
}

// --- The reader of any picture in parts ----------------------------------------------------------

TQivPictureReader::TQivPictureReader(std::shared_ptr<TQivPictureBytes> AData, int APage)
    : fData(std::move(AData)), fPage(APage), fLock(std::make_unique<std::mutex>())
{
    QIV_ASSERT(fData != nullptr);
    if (fData->Size() <= 0)
        throw Exception(QStringLiteral("Bildet er tomt"));
    if (QivIsTiff(fData->Head(4))) {
        fTiff = std::make_unique<TQivTiffReader>(fData);
        fSize = fTiff->PageInfo(APage).Size;
        if (fSize.isEmpty())
            throw Exception(QStringLiteral("TIFF-bildet kan ikke leses: side %1 har ingen størrelse").arg(APage + 1));
        return;
    }
    // Whether a JPEG ends is told from its last bytes, which may still be on their way: it is
    // asked when the picture has been read, or has failed to read.
    fJpeg = fData->Head(2) == QByteArrayLiteral("\xFF\xD8");
    // The size is read from the head: only that is looked at yet (the rest may be on its way).
    CheckClaims(*fData, false);
    TPictureBytesDevice device(fData);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    fFormat = reader.format();
    if (!stored.isValid() || stored.isEmpty() || fFormat.isEmpty()) {
        device.ThrowIfFailed();
        CheckJpegEnds();
        throw Exception(QStringLiteral("Bildet kan ikke leses: ") + reader.errorString());
    }
    fTransformation = int(reader.transformation());
    fSize = (fTransformation & QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

TQivPictureReader::~TQivPictureReader() = default;

void TQivPictureReader::CheckJpegEnds()
{
    if (!fJpeg || fJpegEnds)
        return;
    fData->CheckWhole();
    if (!JpegEnds(*fData))
        throw Exception(QStringLiteral("Bildet kan ikke leses: JPEG-filen er ufullstendig"));
    fJpegEnds = true;
}

QSize TQivPictureReader::FittedSize(const QSize& ABox) const
{
    if (fSize.width() <= ABox.width() && fSize.height() <= ABox.height())
        return fSize;
    return fSize.scaled(ABox.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage TQivPictureReader::Fitted(const QSize& ABox, const std::function<void(const QImage&, int)>& AProgress)
{
    return Read(QRect(QPoint(0, 0), fSize), FittedSize(ABox), AProgress);
}

QImage TQivPictureReader::Read(const QRect& ARect, const QSize& ASize, const std::function<void(const QImage&, int)>& AProgress)
{
    const QRect part = ARect.intersected(QRect(QPoint(0, 0), fSize));
    if (part.isEmpty())
        return QImage();
    const QSize out = ASize.boundedTo(part.size()).expandedTo(QSize(1, 1));
    std::lock_guard<std::mutex> lock(*fLock);
    if (fTiff)
        return fTiff->ReadRegion(fPage, part, out, AProgress);
    QImage image = ReadOther(part, out);
    if (AProgress)
        AProgress(image, image.height());
    return image;
}

QImage TQivPictureReader::ReadOther(const QRect& APart, const QSize& AOut)
{
    // The part and size as the file stores the picture, before it is turned.
    const QSize stored = (fTransformation & QImageIOHandler::TransformationRotate90) ? fSize.transposed() : fSize;
    QRect part = APart;
    QSize out = AOut;
    if (fTransformation & QImageIOHandler::TransformationRotate90) {
        part = QRect(APart.y(), stored.height() - APart.x() - APart.width(), APart.height(), APart.width());
        out = AOut.transposed();
    }
    if (fTransformation & QImageIOHandler::TransformationMirror)
        part.moveLeft(stored.width() - part.x() - part.width());
    if (fTransformation & QImageIOHandler::TransformationFlip)
        part.moveTop(stored.height() - part.y() - part.height());

    if (!fClaimsChecked) {
        CheckClaims(*fData);
        fClaimsChecked = true;
    }
    TPictureBytesDevice device(fData);
    QImageReader reader(&device, fFormat);
    reader.setAutoTransform(true);
    const bool whole = part == QRect(QPoint(0, 0), stored);
    const bool clips = !whole && reader.supportsOption(QImageIOHandler::ClipRect);
    const bool scales = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (clips)
        reader.setClipRect(part);
    if (scales && (clips || whole) && out != part.size())
        reader.setScaledSize(out);
    // What the reader holds at once: the part (the whole picture where it cannot clip), decoded
    // at most twice the size asked for where it scales. Qt refuses more than its limit; a picture
    // a camera or scanner writes is never refused for its size, so the limit is raised as far as
    // this read needs (never lowered).
    const QSize held = clips ? part.size() : whole && scales ? (out * 2).boundedTo(stored) : stored;
    const qint64 heldMiB = qint64(held.width()) * held.height() * 4 / (1024 * 1024) + 1;
    if (QImageReader::allocationLimit() > 0 && QImageReader::allocationLimit() < heldMiB)
        QImageReader::setAllocationLimit(int(qMin<qint64>(heldMiB, INT_MAX)));
    QImage image = reader.read();
    device.ThrowIfFailed();
    CheckJpegEnds();
    // Bytes stopped while the end was looked at.
    device.ThrowIfFailed();
    if (image.isNull())
        throw Exception(QStringLiteral("Bildet kan ikke leses: ") + reader.errorString());
    // The reader turned what it read: from here on all is as the picture is shown.
    if (!clips && !whole)
        image = image.copy(APart);
    if (image.size() != AOut)
        image = image.scaled(AOut, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
