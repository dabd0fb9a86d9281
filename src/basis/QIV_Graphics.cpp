#include "basis/QIV_Graphics.h"
#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include <QBuffer>
#include <QImageReader>
#include <climits>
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

// --- TIFF ----------------------------------------------------------------------------------------

// The file in memory as libtiff reads it, and the first error libtiff reported about it.
struct TQivTiffReader::TFile {
    QByteArray data;
    qint64 position = 0;
    TIFF* tif = nullptr;
    QString error;

    static tmsize_t Read(thandle_t AHandle, void* ABuffer, tmsize_t ASize)
    {
        auto* f = static_cast<TFile*>(AHandle);
        const qint64 available = qMax<qint64>(0, f->data.size() - f->position);
        const qint64 n = qMin<qint64>(available, ASize);
        if (n > 0)
            std::memcpy(ABuffer, f->data.constData() + f->position, size_t(n));
        f->position += n;
        return tmsize_t(n);
    }
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
    static toff_t Seek(thandle_t AHandle, toff_t AOffset, int AWhence)
    {
        auto* f = static_cast<TFile*>(AHandle);
        qint64 base = 0;
        if (AWhence == SEEK_CUR)
            base = f->position;
        else if (AWhence == SEEK_END)
            base = f->data.size();
        const qint64 target = base + qint64(AOffset);
        if (target < 0)
            return toff_t(-1);
        f->position = target;
        return toff_t(target);
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t AHandle) { return toff_t(static_cast<TFile*>(AHandle)->data.size()); }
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

TQivTiffReader::TQivTiffReader(const QByteArray& AData) : fFile(std::make_unique<TFile>())
{
    fFile->data = AData;
    if (!QivIsTiff(AData))
        throw Exception(QStringLiteral("Filen er ikke et TIFF-bilde"));
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TFile::Error, fFile.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TFile::Warning, fFile.get());
    // No single allocation of libtiff's own beyond this, whatever a damaged file claims.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 * 1024 * 1024);
    fFile->tif = TIFFClientOpenExt("bilde", "rm", fFile.get(), &TFile::Read, &TFile::Write, &TFile::Seek, &TFile::Close,
                                   &TFile::Size, &TFile::Map, &TFile::Unmap, options);
    TIFFOpenOptionsFree(options);
    if (!fFile->tif)
        Fail(QStringLiteral("Filen kan ikke åpnes"));
    // libtiff stops at a loop of directories; a count that runs past any sensible file is one.
    const tdir_t pages = TIFFNumberOfDirectories(fFile->tif);
    if (pages == 0 || pages > 100000)
        Fail(QStringLiteral("Filen har ingen sider"));
    fPageCount = int(pages);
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
    if (!TIFFRGBAImageBegin(&reading, fFile->tif, 0, why))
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
            read = TIFFRGBAImageGet(&reading, reinterpret_cast<uint32_t*>(image.scanLine(row)), uint32_t(width),
                                    uint32_t(rows)) != 0;
            if (read && ABand)
                ABand(image, row + rows);
        }
    } catch (...) {
        TIFFRGBAImageEnd(&reading);
        throw;
    }
    TIFFRGBAImageEnd(&reading);
    if (!read)
        Fail(QStringLiteral("side %1 kan ikke leses").arg(APage + 1));
    if (info.SamplesPerPixel < 2 || (info.Photometric == PHOTOMETRIC_RGB && info.SamplesPerPixel < 4))
        image.reinterpretAsFormat(QImage::Format_RGBX8888);
    if (info.XResolution > 0) {
        image.setDotsPerMeterX(qRound(info.XResolution / 0.0254));
        image.setDotsPerMeterY(qRound(info.YResolution / 0.0254));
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
