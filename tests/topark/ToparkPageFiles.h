/*
 * Writes test scans page by page through libtiff and reads them back, either as the tags of a
 * file's first page or as the colour points of one chosen page. WriteScan makes the points of each
 * TScanPage by a fixed formula, so a test can work out what to expect. PageColour serves both the
 * colour pages and the colour map of palette pages. The readers show failure in their result,
 * while WriteScan records a gtest failure.
 */
#pragma once
// Multi-page TIFF files of the kinds a scanner delivers, made with libtiff for the archive's
// tests: black-and-white pages, grey pages, palette pages and colour pages, and what a written
// page file holds.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace ToparkTest {

enum TPageKind { pkBlackAndWhite, pkGrey, pkPalette, pkColour };

struct TScanPage {
    TPageKind Kind = pkGrey;
    int Width = 40;
    int Height = 30;
    // For a colour page: the number of distinct colours drawn (at most Width * Height).
    int Colours = 300;
};

// The colour of point i of a page with n distinct colours.
inline uint32_t PageColour(int AIndex, int ACount)
{
    // ACount must be above 0. Multiplying by the odd 37 gives 256 different reds within a block of
    // 256 numbers, and the next block is set apart by its blue: number 256 has red 0 and green 0
    // like number 0, but blue 128.
    const int c = AIndex % ACount;
    return uint32_t((c * 37) % 256) | (uint32_t((c * 11) % 256) << 8) | (uint32_t(c / 256 * 128) << 16);
}

// Writes the pages to the file, compressed as scanners do (group 4 for black and white, LZW for
// the rest).
inline void WriteScan(const QString& AFileName, const QList<TScanPage>& APages)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(AFileName).constData(), "w");
    // On failure this returns from WriteScan only, so the caller runs on; it also needs the
    // function to return void.
    ASSERT_TRUE(tif);
    for (const TScanPage& page : APages) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.Width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.Height));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        QByteArray row;
        switch (page.Kind) {
        case pkBlackAndWhite:
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            row.resize((page.Width + 7) / 8);
            for (int y = 0; y < page.Height; ++y) {
                // Bits are only set below, never cleared, so without this the black points of the
                // row before would stay. A set bit is black, highest bit first: x = 9 in row 0
                // sets 0x40 in byte 1.
                row.fill('\0');
                for (int x = 0; x < page.Width; ++x)
                    if ((x + y) % 3 == 0)
                        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
                TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
            }
            break;
        case pkGrey:
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            row.resize(page.Width);
            for (int y = 0; y < page.Height; ++y) {
                // A ramp from 0 at the left to 255 at the right; with 40 points, x = 20 gives 5100
                // / 39 = 130. qMax keeps a page one point wide from dividing by zero.
                for (int x = 0; x < page.Width; ++x)
                    row[x] = char((x * 255) / qMax(1, page.Width - 1));
                TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
            }
            break;
        case pkPalette: {
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            std::vector<uint16_t> map(3 * 256, 0);
            for (int i = 0; i < 256; ++i) {
                const uint32_t c = PageColour(i, 256);
                // The map holds 16-bit values, and 257 stretches 8 bits over that range: 255
                // becomes 65535.
                map[i] = uint16_t((c & 0xFF) * 257);
                map[256 + i] = uint16_t(((c >> 8) & 0xFF) * 257);
                map[512 + i] = uint16_t(((c >> 16) & 0xFF) * 257);
            }
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
            row.resize(page.Width);
            for (int y = 0; y < page.Height; ++y) {
                // Colours limits palette pages too, capped at the 256 entries, and must be above
                // 0. With the default 300, point 256 starts again at entry 0.
                for (int x = 0; x < page.Width; ++x)
                    row[x] = char((y * page.Width + x) % qMin(page.Colours, 256));
                TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
            }
            break;
        }
        case pkColour:
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            row.resize(page.Width * 3);
            for (int y = 0; y < page.Height; ++y) {
                for (int x = 0; x < page.Width; ++x) {
                    // Points are numbered across rows, so the colours run on from row to row: with
                    // 40 points and 300 colours, they start over at row 7, x = 20.
                    const uint32_t c = PageColour(y * page.Width + x, page.Colours);
                    row[3 * x] = char(c & 0xFF);
                    row[3 * x + 1] = char((c >> 8) & 0xFF);
                    row[3 * x + 2] = char((c >> 16) & 0xFF);
                }
                TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
            }
            break;
        }
        // Ends the page and starts an empty directory, which is why the tags are set anew for each
        // page.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// What a single-page file holds.
struct TPageFileInfo {
    int Pages = 0;
    uint32_t Width = 0, Height = 0;
    uint16_t Bits = 0, Samples = 0, Photometric = 0, Compression = 0;
    // True once the file has opened, whatever tags it holds.
    bool Ok = false;
};

inline TPageFileInfo ReadPageInfo(const QString& AFileName)
{
    TPageFileInfo info;
    TIFF* tif = TIFFOpen(QFile::encodeName(AFileName).constData(), "r");
    if (!tif)
        return info;
    info.Pages = int(TIFFNumberOfDirectories(tif));
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.Width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.Height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &info.Bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &info.Samples);
    // Without this tag the field stays 0, which is also the value of PHOTOMETRIC_MINISWHITE.
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &info.Photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &info.Compression);
    info.Ok = true;
    TIFFClose(tif);
    return info;
}

// The page's points as colours (0xAABBGGRR, as libtiff gives them), top row first.
inline std::vector<uint32_t> ReadPagePixels(const QString& AFileName, int APage = 0)
{
    // Stays empty when the file does not open, the page does not exist or a size tag is missing.
    std::vector<uint32_t> pixels;
    TIFF* tif = TIFFOpen(QFile::encodeName(AFileName).constData(), "r");
    if (!tif)
        return pixels;
    uint32_t w = 0, h = 0;
    if (TIFFSetDirectory(tif, tdir_t(APage)) && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
        pixels.resize(size_t(w) * h);
        if (!TIFFReadRGBAImageOriented(tif, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0))
            pixels.clear();
    }
    TIFFClose(tif);
    return pixels;
}

} // namespace ToparkTest
