#pragma once
// TIFF files made by libtiff for the tests: pages of colour (LZW) or of black and white (CCITT
// group 4).
#include <QFile>
#include <QImage>
#include <QList>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace KolvaneTest {

struct TTiffPage {
    QImage Image;
    bool Bilevel = false;
};

// The file's bytes: the pages in order, each with 8 rows to a strip and 300 dots per inch.
inline QByteArray WriteTiff(const QList<TTiffPage>& APages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sider.tif"));
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_TRUE(tif);
    if (!tif)
        return QByteArray();
    for (const TTiffPage& page : APages) {
        const QImage image = page.Image.convertToFormat(QImage::Format_RGB888);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        if (page.Bilevel) {
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            QByteArray row((image.width() + 7) / 8, '\0');
            for (int y = 0; y < image.height(); ++y) {
                row.fill('\0');
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 128)
                        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
                TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
            }
        } else {
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            for (int y = 0; y < image.height(); ++y)
                TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), uint32_t(y), 0);
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A picture of two halves: red (or the colour given) above, blue (or the colour given) below.
inline QImage TwoColours(int AWidth, int AHeight, QColor ATop = Qt::red, QColor ABottom = Qt::blue)
{
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(ATop);
    for (int y = AHeight / 2; y < AHeight; ++y)
        for (int x = 0; x < AWidth; ++x)
            image.setPixel(x, y, ABottom.rgb());
    return image;
}

// A black-and-white page (CCITT group 4) whose data is ABytes of garbage: libtiff decodes rows
// from it, reporting errors as it goes.
inline QByteArray GarbageGroup4Tiff(int AWidth, int AHeight, int ABytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("skadet.tif"));
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_TRUE(tif);
    if (!tif)
        return QByteArray();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(AWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(AHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(AHeight));
    QByteArray garbage(ABytes, '\0');
    for (int i = 0; i < ABytes; ++i)
        garbage[i] = char(i * 37 + 11);
    TIFFWriteRawStrip(tif, 0, garbage.data(), garbage.size());
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The offset of page APage's directory (from 0) in a classic little-endian TIFF; 0 when there
// is no such page.
inline quint32 TiffDirectoryOffset(const QByteArray& AData, int APage)
{
    quint32 at = qFromLittleEndian<quint32>(AData.constData() + 4);
    for (int page = 0; page < APage && at != 0; ++page) {
        if (qint64(at) + 2 > AData.size())
            return 0;
        const quint16 entries = qFromLittleEndian<quint16>(AData.constData() + at);
        const qint64 link = qint64(at) + 2 + 12 * qint64(entries);
        if (link + 4 > AData.size())
            return 0;
        at = qFromLittleEndian<quint32>(AData.constData() + link);
    }
    return at;
}

// A classic little-endian TIFF of APages pages of one grey point each, all sharing one byte of
// data: a file of many pages that costs little to make and to read.
inline QByteArray ManyPagesTiff(int APages)
{
    constexpr int entries = 9;
    constexpr int directory = 2 + 12 * entries + 4;
    QByteArray data(8 + qsizetype(directory) * APages + 1, '\0');
    char* d = data.data();
    memcpy(d, "II*\0", 4);
    qToLittleEndian<quint32>(8, d + 4);
    const quint32 pixel = quint32(data.size() - 1);
    data[pixel] = char(0x80);
    for (int page = 0; page < APages; ++page) {
        char* ifd = d + 8 + qsizetype(directory) * page;
        qToLittleEndian<quint16>(entries, ifd);
        const quint16 tags[entries][3] = {{256, 4, 1}, {257, 4, 1}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                                          {273, 4, 0}, {277, 3, 1}, {278, 4, 1}, {279, 4, 1}};
        for (int e = 0; e < entries; ++e) {
            char* entry = ifd + 2 + 12 * e;
            qToLittleEndian<quint16>(tags[e][0], entry);
            qToLittleEndian<quint16>(tags[e][1], entry + 2);
            qToLittleEndian<quint32>(1, entry + 4);
            const quint32 value = tags[e][0] == 273 ? pixel : tags[e][2];
            if (tags[e][1] == 3)
                qToLittleEndian<quint16>(quint16(value), entry + 8);
            else
                qToLittleEndian<quint32>(value, entry + 8);
        }
        const bool last = page == APages - 1;
        qToLittleEndian<quint32>(last ? 0 : quint32(8 + qsizetype(directory) * (page + 1)), ifd + 2 + 12 * entries);
    }
    return data;
}

} // namespace KolvaneTest
