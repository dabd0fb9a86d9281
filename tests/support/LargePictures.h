#pragma once
// Large pictures written a row at a time with libtiff and libjpeg, never held whole: a scan-like
// pattern (smooth tones with fine detail) as an LZW-compressed RGB TIFF or as a JPEG.
#include <QFile>
#include <QString>
#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>
#include <tiffio.h>
#include <vector>

namespace KolvaneTest {

// The pattern's row AY of a picture AWidth x AHeight, as red, green and blue bytes.
inline void LargePictureRow(int AY, int AWidth, int AHeight, unsigned char* ARgb)
{
    for (int x = 0; x < AWidth; ++x) {
        ARgb[3 * x] = static_cast<unsigned char>((x * 255 / AWidth + ((x ^ AY) & 7)) & 0xff);
        ARgb[3 * x + 1] = static_cast<unsigned char>((AY * 255 / AHeight + ((x * 3 + AY) & 3)) & 0xff);
        ARgb[3 * x + 2] = static_cast<unsigned char>(((x + AY) / 64) & 0xff);
    }
}

// An RGB TIFF of 8 bits a sample, LZW-compressed, ARowsPerStrip rows to a strip.
inline void WriteLargeTiff(const QString& APath, int AWidth, int AHeight, int ARowsPerStrip = 16)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(APath).constData(), "w");
    if (!tif)
        throw std::runtime_error("cannot write the TIFF");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(AWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(AHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(ARowsPerStrip));
    std::vector<unsigned char> row(size_t(AWidth) * 3);
    for (int y = 0; y < AHeight; ++y) {
        LargePictureRow(y, AWidth, AHeight, row.data());
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
            TIFFClose(tif);
            throw std::runtime_error("cannot write the TIFF's rows");
        }
    }
    TIFFClose(tif);
}

// A colour JPEG of the quality.
inline void WriteLargeJpeg(const QString& APath, int AWidth, int AHeight, int AQuality = 85)
{
    FILE* file = std::fopen(QFile::encodeName(APath).constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write the JPEG");
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(AWidth);
    info.image_height = JDIMENSION(AHeight);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, AQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(AWidth) * 3);
    for (int y = 0; y < AHeight; ++y) {
        LargePictureRow(y, AWidth, AHeight, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

} // namespace KolvaneTest
