#pragma once
// TIFF files made by libtiff for the tests: pages of colour (LZW) or of black and white (CCITT
// group 4).
#include <QFile>
#include <QImage>
#include <QList>
#include <QTemporaryDir>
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

} // namespace KolvaneTest
