/*
 * Splits a multi-page TIFF into uncompressed page files and stores such pages, or a whole PDF, as
 * one document in the archive. A file becomes a page list first: its name gives the document
 * number, a PDF is kept as it is, and a TIFF is split by several workers, each with its own open
 * file, message store and raster. The list then goes to the upload class, which decides between a
 * new document and replaced copies and does the server work as one transaction, ended by one
 * commit or one rollback. The multi-page writer runs the other way and gathers stored pictures
 * into one TIFF through the same page code, aimed at an open file. Page files on disk stay until
 * the list is handed to ToparkFjernSidefiler.
 */
#include "topark/U_ToparkUpload.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Graphics.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_UserText.h"
#include "basis/Qiv_Misc.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "media/U_DokumentInnlegging.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleSession.h"
#include "topark/QIV_OraclePackage_Topark.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <limits>
#include <utility>
#include <vector>

// --- Names -----------------------------------------------------------------------------------

int DokNrFraFilnavn(const QString& fileName)
{
    // Only the last suffix is dropped: "123.tif" gives "123", while "123.a.tif" gives "123.a" and
    // is refused below.
    const QString name = QFileInfo(fileName).completeBaseName();
    // Only a plain positive decimal number names a document: no sign, no fraction, no letters.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    bool ok = false;
    const qlonglong number = digits.match(name).hasMatch() ? name.toLongLong(&ok) : 0;
    // Ten digits may still be too much for an int: 2147483648 passes the pattern and is refused
    // here, as is 0. A name that fails the pattern leaves ok false.
    if (!ok || number <= 0 || number > std::numeric_limits<int>::max())
        throw Exception(ToparkForventetDokNrText + name);
    return int(number);
}

// The index counts from 0 and the number in the name from 1, so index 0 of document 1234 with kind
// "bw" becomes root/001000/bw/bw_1234_1.tif.
QString SideFilnavn(const QString& root, int dokNr, const QString& kind, int index)
{
    // Integer division groups 250 documents in a folder: 1234 / 250 is 4, and 4 * 250 gives
    // "001000", the folder of documents 1000 to 1249.
    const QString group = QStringLiteral("%1").arg(dokNr / 250 * 250, 6, 10, QLatin1Char('0'));
    return root + u'/' + group + u'/' + kind + u'/' + kind + u'_' + QString::number(dokNr) + u'_' +
           QString::number(index + 1) + QStringLiteral(".tif");
}

QString ToparkSideRot()
{
    return QivGetTempPath() + QStringLiteral("topark");
}

// The two kinds of page differ in one attribute: a black-and-white page also carries
// ignore_extra_processing.
QString ToparkProsessString(bool erSortHvitt)
{
    return QStringLiteral(" <IMAGE type=\"Digital_kopi\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\""
                          " default=\"1\" hardware=\"\" settings=\"\" software=\"\"") +
           (erSortHvitt ? QStringLiteral(" ignore_extra_processing=\"1\"") : QString()) + QStringLiteral("></IMAGE>");
}

// --- Splitting a TIFF --------------------------------------------------------------------------

namespace {

// What libtiff said about one file: the first error, and the warnings, which go to the trace.
struct TTiffMessages {
    // An empty text means that libtiff has reported no error so far. Nothing clears it, so after
    // one error each later page check with the same object sees that error too.
    QString Error;
    QStringList Warnings;

    static QString Text(const char* AModule, const char* AFormat, va_list AArgs)
    {
        // A longer message is cut at 511 characters; vsnprintf ends the text with a zero in either
        // case.
        char text[512];
        vsnprintf(text, sizeof text, AFormat, AArgs);
        return (AModule ? QString::fromLocal8Bit(AModule) + QStringLiteral(": ") : QString()) +
               QString::fromLocal8Bit(text);
    }
    static int OnError(TIFF*, void* AUser, const char* AModule, const char* AFormat, va_list AArgs)
    {
        auto* m = static_cast<TTiffMessages*>(AUser);
        // The first error is kept because those that follow are often mere consequences of it.
        if (m->Error.isEmpty())
            m->Error = Text(AModule, AFormat, AArgs);
        return 1; // handled: nothing reaches the standard error
    }
    static int OnWarning(TIFF*, void* AUser, const char* AModule, const char* AFormat, va_list AArgs)
    {
        auto* m = static_cast<TTiffMessages*>(AUser);
        // The limit keeps a badly damaged file from filling memory and the trace with thousands of
        // warnings.
        if (m->Warnings.size() < 50)
            m->Warnings << Text(AModule, AFormat, AArgs);
        return 1;
    }
};

// Why a file could not be written, in the user's words: from the system's error right after the
// failing call (AError), or from what the folder and the file tell. Empty when neither says.
QString SkrivefeilGrunn(const QString& AFileName, int AError)
{
    // The order of the tests matters: a folder that does not exist is not writable either, so it
    // has to be ruled out before the access test, or the user would be told of missing rights.
    // With AError 0 the state of the folder and the file decides alone.
    const QFileInfo fil(AFileName);
    const QFileInfo mappe(fil.absolutePath());
    if (!mappe.exists())
        return QStringLiteral("mappen %1 finnes ikke").arg(QDir::toNativeSeparators(mappe.filePath()));
    if (!mappe.isDir())
        return QStringLiteral("%1 er ingen mappe").arg(QDir::toNativeSeparators(mappe.filePath()));
    if (fil.isDir())
        return QStringLiteral("det finnes en mappe med det navnet");
    if (AError == EROFS)
        return QStringLiteral("stedet kan bare leses");
    if (AError == EACCES || AError == EPERM || !mappe.isWritable() || (fil.exists() && !fil.isWritable()))
        return QStringLiteral("du har ikke skrivetilgang der");
    if (QivDiskFull(AFileName, AError))
        return QStringLiteral("disken er full");
    return QString();
}

// "Kan ikke skrive <what> <file>: <reason>." for the user; what libtiff said goes to the trace (from
// the GUI thread, where trace is sent), as its words are no help to the user.
[[noreturn]] void SkrivefeilITiff(const QString& AHva, const QString& AFileName, int AError,
                                  const QString& ALibtiffFeil)
{
    // The error number comes in as an argument because the file lookups made from here on may
    // change errno.
    const QString grunn = SkrivefeilGrunn(AFileName, AError);
    const QString tekst = QStringLiteral("Kan ikke skrive %1 %2").arg(AHva, QDir::toNativeSeparators(AFileName)) +
                          (grunn.isEmpty() ? QString() : QStringLiteral(": ") + grunn) + u'.';
    if (!ALibtiffFeil.isEmpty()) {
        // The line is captured by value, since the queued call may run after the exception has
        // left this function and its locals are gone.
        auto spor = [linje = tekst + QStringLiteral(" (") + ALibtiffFeil + u')'] { DebugWindow()->Warning(linje); };
        // Without an application object there is no event loop to queue the call in, so the line
        // is written at once.
        if (QivOnGuiThread() || !QCoreApplication::instance())
            spor();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), spor, Qt::QueuedConnection);
    }
    throw Exception(tekst);
}

// Answers null when the file cannot be opened, with the reason in AMessages. The handlers keep
// that pointer until the file is closed, so AMessages must outlive the handle; callers declare it
// before the handle for this reason. The "m" in the mode "rm" turns off memory mapping of the
// file.
TIFF* OpenTiff(const QString& AFileName, const char* AMode, TTiffMessages* AMessages)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TTiffMessages::OnError, AMessages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TTiffMessages::OnWarning, AMessages);
    // Whatever a damaged file claims, libtiff allocates no more than this at once.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 512 * 1024 * 1024);
    TIFF* tif = TIFFOpenExt(QFile::encodeName(AFileName).constData(), AMode, options);
    // libtiff has taken over what it needs from the options once the open call returns, so they
    // can go whether or not it succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}

// A unique_ptr does not call its deleter for null, so a handle from a failed open needs no test
// here.
struct TTiffCloser {
    void operator()(TIFF* ATif) const { TIFFClose(ATif); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffCloser>;

// The largest page decoded whole (a colour A3 page at 600 dots per inch is 50 million points).
constexpr qint64 MaxPixels = 150'000'000;

// The defaults describe a black-and-white page in which a set bit is black. The colour table is
// borrowed, so the vector behind it has to live until the page is written.
struct TPageFormat {
    uint32_t Width = 0, Height = 0;
    uint16_t Bits = 1, Samples = 1, Photometric = PHOTOMETRIC_MINISWHITE;
    // Zero stands for a page without a stated resolution; no resolution tags are then written.
    float XRes = 0, YRes = 0;
    uint16_t ResUnit = RESUNIT_INCH;
    const std::vector<uint16_t>* Colormap = nullptr; // 3 x 256 for a palette page
};

// Writes one uncompressed single-page TIFF, row by row from AFillRow.
// Writes one uncompressed page as the next directory of the open file, row by row from AFillRow.
void WritePageTo(TIFF* tif, const TPageFormat& AFormat, const std::function<void(uint32_t, uchar*)>& AFillRow,
                 const std::function<void()>& AFail)
{
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, AFormat.Width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, AFormat.Height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, AFormat.Bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, AFormat.Samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, AFormat.Photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (AFormat.XRes > 0 && AFormat.YRes > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, AFormat.XRes);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, AFormat.YRes);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, AFormat.ResUnit);
    }
    // The table holds 256 red values, then 256 green, then 256 blue, hence the offsets 256 and
    // 512.
    if (AFormat.Colormap)
        TIFFSetField(tif, TIFFTAG_COLORMAP, AFormat.Colormap->data(), AFormat.Colormap->data() + 256,
                     AFormat.Colormap->data() + 512);
    // The default strip size and the scanline size below are computed from the width, bits and
    // samples, so those tags must be set before this point.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<uchar> row(size_t(TIFFScanlineSize64(tif)));
    for (uint32_t y = 0; y < AFormat.Height; ++y) {
        // The black-and-white fillers only set bits and never clear them, so without this the
        // black points of one row would show in the rows after it.
        std::fill(row.begin(), row.end(), uchar(0));
        AFillRow(y, row.data());
        // AFail has to throw: if it returned, the loop would go on writing rows after the failed
        // one.
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
            AFail();
    }
    // This ends the page and leaves the handle ready for the tags of a next one, which is how
    // several pages come to lie in one file.
    if (!TIFFWriteDirectory(tif))
        AFail();
}

// Writes one uncompressed single-page TIFF file.
void WritePage(const QString& AFileName, const TPageFormat& AFormat,
               const std::function<void(uint32_t, uchar*)>& AFillRow)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    TTiffMessages messages;
    // Cleared so that an old error number from some earlier call is not given to the user as the
    // reason.
    errno = 0;
    TTiffHandle out(OpenTiff(AFileName, "w", &messages));
    auto fail = [&] { SkrivefeilITiff(QStringLiteral("sidefilen"), AFileName, errno, messages.Error); };
    if (!out)
        fail();
    WritePageTo(out.get(), AFormat, AFillRow, fail);
    // The handle gives up the file first, so that it is not closed twice. The close is made by
    // hand because it may still write data, and a failure then shows only in the messages, as
    // TIFFClose returns nothing.
    TIFF* closing = out.release();
    TIFFClose(closing);
    if (!messages.Error.isEmpty())
        fail();
}

// The weights add up to 1000, so the result stays within 0 to 255: white gives 255 and pure red
// 255 * 299 / 1000 = 76.
inline int Grey(uint32_t ARgba)
{
    return (int(TIFFGetR(ARgba)) * 299 + int(TIFFGetG(ARgba)) * 587 + int(TIFFGetB(ARgba)) * 114) / 1000;
}

// The distinct colours of a page, while there are fewer than 256 of them.
class TColourTable {
public:
    // False once the 256th colour is met.
    bool Add(uint32_t AColour)
    {
        // The search starts at the hash and steps to the next slot, wrapping at the end, until it
        // meets the colour or a free slot.
        uint32_t slot = Hash(AColour);
        while (fUsed[slot]) {
            if (fKeys[slot] == AColour)
                return true;
            slot = (slot + 1) & (Slots - 1);
        }
        // Stopping at 255 colours keeps the index within one byte and leaves most of the 1024
        // slots free, so the search for a free slot always ends. A colour already in the table is
        // still accepted when it is full.
        if (fColours.size() == 255)
            return false;
        fUsed[slot] = true;
        fKeys[slot] = AColour;
        fIndex[slot] = uchar(fColours.size());
        fColours.push_back(AColour);
        return true;
    }
    // The colour must have been added before: this search does not look at fUsed and ends only
    // when it finds the key. Callers set the top byte to 0xFF in both Add and IndexOf, so a colour
    // is never 0 and cannot match the zero key of an empty slot.
    uchar IndexOf(uint32_t AColour) const
    {
        uint32_t slot = Hash(AColour);
        while (fKeys[slot] != AColour)
            slot = (slot + 1) & (Slots - 1);
        return fIndex[slot];
    }
    const std::vector<uint32_t>& Colours() const { return fColours; }

private:
    static constexpr uint32_t Slots = 1024;
    // The shift by 22 leaves the top 10 bits of the product, 0 to 1023, which matches Slots; the
    // two have to be changed together.
    static uint32_t Hash(uint32_t AColour) { return (AColour * 2654435761u) >> 22; }
    bool fUsed[Slots] = {};
    uint32_t fKeys[Slots] = {};
    uchar fIndex[Slots] = {};
    std::vector<uint32_t> fColours;
};

// The page files of one page of the split, each with whether it is black and white.
using TPageFiles = std::vector<std::pair<QString, bool>>;

// One page of the split at a time.
struct TSplitter {
    QString FileName;
    QString Root;
    int DokNr = 0;
    bool Copies = false;
    // The files written for the page being split go here.
    TPageFiles* Files = nullptr;
    // OpenTiff gives libtiff the address of this field, so a splitter must not be moved or copied
    // away while its file is open.
    TTiffMessages Messages;
    // Borrowed: the caller's TTiffHandle owns the file and closes it.
    TIFF* Tif = nullptr;
    // When set, every page goes as the next page into this file, and no page is listed.
    TIFF* Sink = nullptr;
    // Called when a write to Sink fails; like the fail function for page files it has to throw.
    std::function<void()> SinkFail;
    // The decoded points of a page that is neither black and white nor grey in strips, kept from
    // page to page: a colour page needs no new, zero-filled raster of its own.
    std::unique_ptr<uint32_t[]> Raster;
    // The capacity of Raster, which may be larger than the page being split.
    size_t RasterPoints = 0;

    void Write(const QString& AFileName, const TPageFormat& AFormat,
               const std::function<void(uint32_t, uchar*)>& AFillRow)
    {
        // With a sink the file name is ignored and the page is added to the open file.
        if (Sink)
            WritePageTo(Sink, AFormat, AFillRow, SinkFail);
        else
            WritePage(AFileName, AFormat, AFillRow);
    }

    [[noreturn]] void Fail(const QString& AWhat)
    {
        QString text = QStringLiteral("TIFF-filen %1 kan ikke leses: ").arg(QFileInfo(FileName).fileName()) + AWhat;
        if (!Messages.Error.isEmpty())
            text += QStringLiteral(" (") + Messages.Error + u')';
        throw Exception(text);
    }

    // Ends the split at a page that could not be decoded or that libtiff reported an error in.
    void CheckPage(int AIndex, bool ADecoded)
    {
        // An empty answer lets the page go on. The row readers call this for each row, so a
        // damaged page ends at the row where the fault shows and not after the whole page has been
        // written.
        if (const QString fault = QivTiffPageFault(AIndex, ADecoded, Messages.Error); !fault.isEmpty())
            Fail(fault);
    }

    void Add(int, const QString& AFileName, bool ABlackAndWhite)
    {
        // Called after the file has been written. With a sink there is nothing to list, and Files
        // may then be null.
        if (!Sink)
            Files->emplace_back(AFileName, ABlackAndWhite);
    }

    // Splits the page whose directory is current in Tif. Black-and-white, 8-bit grey and 8-bit
    // palette pages in strips are copied by rows with little memory. The rest are decoded whole to
    // colour points and written as black and white, 8-bit grey, palette or RGB, depending on what
    // the points turn out to hold.
    void Page(int AIndex)
    {
        TPageFormat in;
        uint16_t planar = PLANARCONFIG_CONTIG;
        TIFFGetField(Tif, TIFFTAG_IMAGEWIDTH, &in.Width);
        TIFFGetField(Tif, TIFFTAG_IMAGELENGTH, &in.Height);
        TIFFGetFieldDefaulted(Tif, TIFFTAG_BITSPERSAMPLE, &in.Bits);
        TIFFGetFieldDefaulted(Tif, TIFFTAG_SAMPLESPERPIXEL, &in.Samples);
        TIFFGetFieldDefaulted(Tif, TIFFTAG_PLANARCONFIG, &planar);
        // A page that does not say how its values are to be read is taken as RGB with three
        // samples or more, otherwise as grey with 0 for black.
        if (!TIFFGetField(Tif, TIFFTAG_PHOTOMETRIC, &in.Photometric))
            in.Photometric = in.Samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        TIFFGetField(Tif, TIFFTAG_XRESOLUTION, &in.XRes);
        TIFFGetField(Tif, TIFFTAG_YRESOLUTION, &in.YRes);
        TIFFGetFieldDefaulted(Tif, TIFFTAG_RESOLUTIONUNIT, &in.ResUnit);
        if (in.Width == 0 || in.Height == 0)
            Fail(QStringLiteral("side %1 er tom (0 punkter)").arg(AIndex + 1));
        // The product is formed in 64 bits, as two 32-bit sides can overflow 32 bits. A page of
        // 12248 x 12248 has 150013504 points and is refused, one of 12247 x 12247 passes.
        if (qint64(in.Width) * qint64(in.Height) > MaxPixels)
            Fail(QStringLiteral("side %1 er for stor (%2 x %3 punkter)").arg(AIndex + 1).arg(in.Width).arg(in.Height));

        const bool blackAndWhite = in.Bits == 1 && in.Samples == 1;
        // A 1-bit page can count as plain grey too; blackAndWhite is therefore tested first where
        // the two need different treatment.
        const bool plainGrey = (in.Photometric == PHOTOMETRIC_MINISBLACK || in.Photometric == PHOTOMETRIC_MINISWHITE) &&
                               in.Samples == 1;
        // Colour pages go under "gr" as well; the name only separates them from the
        // black-and-white ones. A copy under "bw" cannot overwrite the page itself, since copies
        // are made only of pages named "gr".
        const QString kind = blackAndWhite ? QStringLiteral("bw") : QStringLiteral("gr");
        const QString name = SideFilnavn(Root, DokNr, kind, AIndex);
        const QString copyName = SideFilnavn(Root, DokNr, QStringLiteral("bw"), AIndex);
        // Size and resolution are carried over to the copy. This is done before a colour table is
        // attached to the source format, so the copy has none.
        TPageFormat bw = in;
        bw.Bits = 1;
        bw.Samples = 1;
        bw.Photometric = PHOTOMETRIC_MINISWHITE;

        // Black-and-white, 8-bit grey and 8-bit palette pages in strips are copied row by row, as
        // they are (a palette page keeps its colours).
        const bool palette = in.Photometric == PHOTOMETRIC_PALETTE && in.Bits == 8 && in.Samples == 1;
        std::vector<uint16_t> colormap;
        if (palette) {
            uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
            if (!TIFFGetField(Tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
                Fail(QStringLiteral("side %1 mangler fargetabell").arg(AIndex + 1));
            // The three arrays belong to libtiff, so they are copied into one vector in the order
            // WritePageTo expects. It lives to the end of the method, longer than the writes that
            // point to it.
            colormap.assign(red, red + 256);
            colormap.insert(colormap.end(), green, green + 256);
            colormap.insert(colormap.end(), blue, blue + 256);
            in.Colormap = &colormap;
        }
        // Tiled pages cannot be read by scanline, and other depths have to be converted, so they
        // take the decoded route further down.
        if (((plainGrey && (in.Bits == 1 || in.Bits == 8)) || palette) && !TIFFIsTiled(Tif) &&
            planar == PLANARCONFIG_CONTIG) {
            const tmsize_t rowSize = TIFFScanlineSize(Tif);
            // The bytes that hold points, rounded up: 1001 points of 1 bit need (1001 + 7) / 8 =
            // 126 bytes, and of 8 bits 1001. A scanline shorter than this is refused, or the
            // copying below would read past the row buffer.
            const size_t used = size_t((qint64(in.Width) * in.Bits + 7) / 8);
            if (rowSize < tmsize_t(used))
                Fail(QStringLiteral("side %1 kan ikke leses").arg(AIndex + 1));
            std::vector<uchar> row(static_cast<size_t>(rowSize));
            Write(name, in, [&](uint32_t y, uchar* out) {
                // The source row is read while the target row is being filled, so one row in
                // memory is enough.
                CheckPage(AIndex, TIFFReadScanline(Tif, row.data(), y, 0) >= 0);
                memcpy(out, row.data(), used);
            });
            Add(AIndex, name, blackAndWhite);
            if (Copies && !blackAndWhite) {
                // The copy reads the page again from its first row.
                const bool whiteIsZero = in.Photometric == PHOTOMETRIC_MINISWHITE;
                Write(copyName, bw, [&](uint32_t y, uchar* out) {
                    CheckPage(AIndex, TIFFReadScanline(Tif, row.data(), y, 0) >= 0);
                    for (uint32_t x = 0; x < in.Width; ++x) {
                        const uchar v = row[x];
                        // Colour table values have 16 bits, and dividing by 257 brings them to 8:
                        // 65535 / 257 = 255. The weights are those of Grey. Where 0 means white
                        // the value is turned round, so that low is dark in all three cases.
                        const int grey = palette ? (colormap[v] / 257 * 299 + colormap[256 + v] / 257 * 587 +
                                                    colormap[512 + v] / 257 * 114) / 1000
                                                 : whiteIsZero ? 255 - v : v;
                        // Anything darker than 150 becomes black. The leftmost point is the
                        // highest bit: x = 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20.
                        if (grey < 150)
                            out[x / 8] |= uchar(0x80 >> (x % 8));
                    }
                });
                Add(AIndex, copyName, true);
            }
            return;
        }

        // libtiff writes its reason here when it cannot decode the format.
        char why[1024] = "";
        if (!TIFFRGBAImageOK(Tif, why))
            Fail(QStringLiteral("side %1 har et format som ikke støttes (%2)").arg(AIndex + 1).arg(QString::fromLocal8Bit(why)));
        const size_t points = size_t(in.Width) * in.Height;
        // The raster only grows. The old one is released before the larger one is requested, so
        // the two never take up memory together, and the capacity is set to 0 meanwhile so that it
        // stays true if the allocation fails.
        if (RasterPoints < points) {
            Raster.reset();
            RasterPoints = 0;
            try {
                Raster.reset(new uint32_t[points]); // every point is decoded into it below
            } catch (const std::bad_alloc&) {
                Fail(QStringLiteral("ikke nok minne til side %1").arg(AIndex + 1));
            }
            RasterPoints = points;
        }
        uint32_t* const raster = Raster.get();
        // The top-left origin puts row 0 first, as the point lookup below and the orientation tag
        // of the written page require. The final 1 makes libtiff stop at the first error instead
        // of handing over a partly decoded page.
        CheckPage(AIndex, TIFFReadRGBAImageOriented(Tif, in.Width, in.Height, raster, ORIENTATION_TOPLEFT, 1) != 0);
        auto pixel = [&](uint32_t x, uint32_t y) { return raster[size_t(y) * in.Width + x]; };
        // Points darker than the threshold become set bits, which are black in the format passed
        // in.
        auto writeBlackAndWhite = [&](const QString& AName, const TPageFormat& AFormat, int AThreshold) {
            Write(AName, AFormat, [&](uint32_t y, uchar* out) {
                for (uint32_t x = 0; x < in.Width; ++x)
                    if (Grey(pixel(x, y)) < AThreshold)
                        out[x / 8] |= uchar(0x80 >> (x % 8));
            });
        };

        // A 1-bit page that could not be copied by rows, for instance a tiled one. It gets no
        // copy, being black and white already.
        if (blackAndWhite) {
            writeBlackAndWhite(name, bw, 128);
            Add(AIndex, name, true);
            return;
        }
        TColourTable colours;
        bool few = true;
        // The count ends at the first colour that finds the table full, so a photograph is
        // normally given up early. If few is still true afterwards, each point of the page has its
        // colour in the table.
        for (size_t i = 0; i < points && few; ++i)
            few = colours.Add(raster[i] | 0xFF000000u);
        TPageFormat out = in;
        out.Bits = 8;
        out.Colormap = nullptr;
        std::vector<uint16_t> table;
        bool allGrey = plainGrey;
        if (plainGrey)
            for (uint32_t c : colours.Colours())
                allGrey = allGrey && TIFFGetR(c) == TIFFGetG(c) && TIFFGetG(c) == TIFFGetB(c);
        // Decoded grey can have 256 levels, one more than the table takes, so a full table does
        // not speak against grey here.
        if (plainGrey && (allGrey || !few)) {
            // a deeper grey page: 8 bits of grey
            out.Samples = 1;
            out.Photometric = PHOTOMETRIC_MINISBLACK;
            Write(name, out, [&](uint32_t y, uchar* row) {
                for (uint32_t x = 0; x < in.Width; ++x)
                    row[x] = uchar(Grey(pixel(x, y)));
            });
        } else if (few) {
            // fewer than 256 colours: a palette page, which keeps its colours
            out.Samples = 1;
            out.Photometric = PHOTOMETRIC_PALETTE;
            // Entries beyond the colours found stay 0; no point refers to them.
            table.assign(3 * 256, 0);
            for (size_t i = 0; i < colours.Colours().size(); ++i) {
                const uint32_t c = colours.Colours()[i];
                // Multiplying by 257 spreads 8 bits over 16, so that 255 becomes 65535; it is the
                // reverse of the division in the row copy above.
                table[i] = uint16_t(TIFFGetR(c) * 257);
                table[256 + i] = uint16_t(TIFFGetG(c) * 257);
                table[512 + i] = uint16_t(TIFFGetB(c) * 257);
            }
            out.Colormap = &table;
            Write(name, out, [&](uint32_t y, uchar* row) {
                for (uint32_t x = 0; x < in.Width; ++x)
                    row[x] = colours.IndexOf(pixel(x, y) | 0xFF000000u);
            });
        } else {
            // What is left has at least 256 colours and is stored with three bytes a point.
            out.Samples = 3;
            out.Photometric = PHOTOMETRIC_RGB;
            Write(name, out, [&](uint32_t y, uchar* row) {
                for (uint32_t x = 0; x < in.Width; ++x) {
                    const uint32_t c = pixel(x, y);
                    row[3 * x] = uchar(TIFFGetR(c));
                    row[3 * x + 1] = uchar(TIFFGetG(c));
                    row[3 * x + 2] = uchar(TIFFGetB(c));
                }
            });
        }
        Add(AIndex, name, false);
        if (Copies) {
            // The copy is made from the points already decoded, with the same limit of 150 as in
            // the row copy, so a page gives like results by either route.
            writeBlackAndWhite(copyName, bw, 150);
            Add(AIndex, copyName, true);
        }
    }
};

void TraceWarnings(const QStringList& AWarnings, TQivTaskContext* ATask)
{
    if (AWarnings.isEmpty())
        return;
    // The list is copied into the function, as a posted call may run after the caller's list is
    // gone.
    auto trace = [AWarnings] {
        for (const QString& w : AWarnings)
            DebugWindow()->Warning(w);
    };
    if (ATask)
        ATask->Post(trace);
    else
        trace();
}

// Reads the first four bytes. A file that is missing or cannot be opened answers false as well,
// and is then reported like a file of the wrong type.
bool HasTiffHead(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QivIsTiff(file.read(4));
}

} // namespace

// Answers the document number and adds the written files to the list in page order. On failure the
// files already recorded are listed first, and then the error of the lowest failing page is
// thrown. The number of threads is a wish; 0 or less leaves it to the task runner's slots.
int SplittTiffTilSider(const QString& fileName, bool withBlackAndWhiteCopies, const QString& root,
                       TDokumentSiderData* pages, TQivTaskContext* task, int threads)
{
    // Read first, so that a file with an unusable name is refused before anything is opened or
    // written.
    const int dokNr = DokNrFraFilnavn(fileName);
    IQivWait wait;
    if (QivOnGuiThread())
        wait = QivWaitManager()->Wait();
    // Each open file gets a splitter of its own, because messages and raster must not be shared
    // between threads.
    const auto splitter = [&] {
        TSplitter split;
        split.FileName = fileName;
        split.Root = root;
        split.DokNr = dokNr;
        split.Copies = withBlackAndWhiteCopies;
        return split;
    };
    if (!HasTiffHead(fileName))
        throw Exception(QStringLiteral("Filen %1 er ikke et TIFF-bilde.").arg(QFileInfo(fileName).fileName()));

    // The chain of page directories is followed once, here: each page is then found at once by
    // the offset of its directory.
    std::vector<toff_t> offsets;
    {
        TSplitter chain = splitter();
        TTiffHandle tif(OpenTiff(fileName, "rm", &chain.Messages));
        const auto fail = [&](const QString& AFault) {
            // The warnings are passed on before the throw, since they go away with the splitter.
            TraceWarnings(chain.Messages.Warnings, task);
            chain.Fail(AFault);
        };
        if (!tif)
            fail(QStringLiteral("filen kan ikke åpnes"));
        const TQivTiffPages counted = QivTiffCountPages(tif.get(), chain.Messages.Error);
        if (!counted.Fault.isEmpty())
            fail(counted.Fault);
        offsets.reserve(size_t(counted.Count));
        for (int i = 0; i < counted.Count; ++i) {
            // The walk starts from directory 0 again, whichever directory the count left current.
            if (!(i == 0 ? TIFFSetDirectory(tif.get(), 0) : TIFFReadDirectory(tif.get())))
                fail(QivTiffPageFault(i, false, chain.Messages.Error));
            // A directory may be read and libtiff still report an error; that too ends the split,
            // before any page file is written.
            if (!chain.Messages.Error.isEmpty())
                fail(QivTiffPageFault(i, true, chain.Messages.Error));
            offsets.push_back(TIFFCurrentDirOffset(tif.get()));
        }
        TraceWarnings(chain.Messages.Warnings, task);
    }

    // The pages are split on the task runner, as many at once as the machine has cores, each
    // worker with the file open on its own; the first page that fails ends the split.
    const int count = int(offsets.size());
    // One slot per page, filled by the one worker that took the page. The slots are read after the
    // workers have ended, so they need no lock.
    struct TResult {
        TPageFiles Files;
        QStringList Warnings;
        std::exception_ptr Failure;
    };
    std::vector<TResult> results(static_cast<size_t>(count));
    // firstFailure equal to the page count means that no page has failed.
    std::atomic<int> next{0}, done{0}, firstFailure{count};
    std::atomic<bool> stop{false};
    TQivTaskContext::TCancelGuard stopGuard;
    // The function holds a reference to stop. The guard is declared after stop and is therefore
    // destroyed before it.
    if (task)
        stopGuard = task->OnCancel([&stop] { stop = true; });
    const auto work = [&] {
        TSplitter split = splitter();
        TTiffHandle tif(OpenTiff(fileName, "rm", &split.Messages));
        split.Tif = tif.get();
        // next++ gives each page to one worker. Pages are handed out in rising order, so when one
        // fails all lower pages have already been taken and are still tried; later ones are
        // skipped. The failure reported is thus that of the lowest failing page, whatever the
        // timing.
        for (int i = next++; i < count && i < firstFailure; i = next++) {
            TResult& result = results[size_t(i)];
            try {
                // A cancelled split counts as a failure of the page just taken, which stops the
                // other workers by the same means.
                if (stop)
                    throw EAbort();
                // A failed open is told here, within the try, so that it ends up in a page's slot
                // and does not escape from the worker.
                if (!tif)
                    split.Fail(QStringLiteral("filen kan ikke åpnes"));
                // The stored offset leads straight to the page; following the chain from the start
                // for each page would cost more the further in it lies.
                if (!TIFFSetSubDirectory(split.Tif, offsets[size_t(i)]))
                    split.Fail(QivTiffPageFault(i, false, split.Messages.Error));
                split.Files = &result.Files;
                try {
                    split.Page(i);
                } catch (const std::bad_alloc&) {
                    split.Fail(QStringLiteral("ikke nok minne til side %1").arg(i + 1));
                }
            } catch (...) {
                // No exception may leave the worker here; it is kept with the page and thrown
                // again by the calling thread at the end.
                result.Failure = std::current_exception();
                // Lowers firstFailure to this page and never raises it. A failed exchange loads
                // the current value into f and the test is made again: if pages 7 and 3 fail, the
                // result is 3 in either order.
                for (int f = firstFailure; i < f && !firstFailure.compare_exchange_weak(f, i);) {
                }
            }
            // The list is moved out and left empty, so that warnings stay with their own page and
            // the limit of 50 applies to each page anew.
            result.Warnings = std::exchange(split.Messages.Warnings, {});
            // Counts finished pages and not page numbers, as the pages end in no fixed order.
            const int n = ++done;
            if (task)
                task->Progress(100.0 * n / count, QStringLiteral("Side %1 av %2").arg(n).arg(count));
        }
    };
    // At least one worker, and no more than there are pages: 3 pages with 8 slots give 3 workers,
    // which is two tasks and the calling thread.
    const int workers = std::clamp(threads > 0 ? threads : QivTaskComputeSlots(), 1, std::max(count, 1));
    QList<TQivTask> others;
    {
        // The workers use what lives here: they have ended before it goes.
        const auto joined = qScopeGuard([&] {
            for (const TQivTask& other : std::as_const(others))
                other.Wait();
        });
        // Starts at 1 because the calling thread is a worker itself; the split moves on even while
        // the tasks wait for their turn.
        for (int w = 1; w < workers; ++w)
            others << TQivTask::Start(nullptr, [&work](TQivTaskContext&) { work(); });
        work();
    }

    QStringList warnings;
    // Done by the calling thread alone after the workers have ended, so the list needs no lock and
    // gets its entries in page order.
    for (int i = 0; i < count; ++i) {
        const TResult& result = results[size_t(i)];
        warnings << result.Warnings;
        // Every page written is listed, also after a page that failed, so that the caller removes
        // all of them.
        for (const auto& [file, blackAndWhite] : result.Files) {
            TL1DebugSection section(QStringLiteral("MuligensLeggTilResultatListe"));
            DebugWindow()->Print(file);
            TDokumentSideData* page = pages->AddNew();
            page->SetFilnavn(file);
            page->SetErSortHvitt(blackAndWhite);
            // A page and its black-and-white copy get the same page number.
            page->SetSideNr(i + 1);
        }
    }
    TraceWarnings(warnings, task);
    if (firstFailure < count)
        std::rethrow_exception(results[size_t(firstFailure.load())].Failure);
    return dokNr;
}

void ToparkFjernSidefiler(const TDokumentSiderData* pages)
{
    // The list of a PDF refers to the user's own file and not to files made by the split, so
    // nothing may be deleted.
    if (!pages || pages->ErPdfEtcDokumentfil())
        return;
    // The list keeps its entries; the result of each removal is ignored, so a file that is already
    // gone does no harm.
    for (int i = 0; i < pages->Count(); ++i)
        QFile::remove(pages->Items(i)->Filnavn());
}

std::unique_ptr<TDokumentSiderData> ToparkLesDokumentfil(const QString& fileName, const QString& root)
{
    // Called for its exception only: a file whose name gives no document number is refused before
    // any other work.
    DokNrFraFilnavn(fileName);
    const QString bare = QFileInfo(fileName).fileName();
    // A PDF is recognised by its suffix, a TIFF by its first bytes whatever the suffix says.
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0) {
        if (!QFileInfo::exists(fileName))
            throw Exception(QStringLiteral("Finner ikke filen %1").arg(QDir::toNativeSeparators(fileName)));
        CheckSupportedDocumentFile(fileName);
        return std::make_unique<TPdfEtcDokumentData>(fileName);
    }
    if (!HasTiffHead(fileName))
        throw Exception(QStringLiteral("Filen %1 er verken et TIFF-bilde eller et PDF-dokument, og kan ikke lastes opp.")
                            .arg(bare));
    auto pages = std::make_unique<TDokumentSiderData>();
    TQivTaskWindowRequest request;
    request.Caption = QStringLiteral("Deler opp TIFF-fil");
    request.Message = QStringLiteral("Deler opp %1 i sider").arg(bare);
    // Set as the last step of the work, so it tells a finished split from one that was never
    // started or broke off.
    bool ran = false;
    std::exception_ptr failure;
    request.Work = [&](TQivTaskContext& ctx) {
        try {
            SplittTiffTilSider(fileName, false, root, pages.get(), &ctx);
        } catch (const EAbort&) {
            // A cancelled split goes on as it is and is not recorded as a failure.
            throw;
        } catch (...) {
            // told to the user once, below, and not by the window as well
            failure = std::current_exception();
            throw EAbort();
        }
        ran = true;
    };
    QivInteraction().ExecuteForm(request);
    const TQivTaskOutcome outcome = request.Outcome;
    if (outcome.State == TQivTaskOutcome::tsDone && ran)
        return pages;
    // Reached when the split was stopped or failed; the pages written until then are of no use and
    // are removed before anything is thrown.
    ToparkFjernSidefiler(pages.get());
    // If the user had asked to stop, an error that came up as well is not shown, and the call ends
    // silently below.
    if (failure && !outcome.StopRequested)
        std::rethrow_exception(failure);
    // An error the work itself did not catch and that the task reports instead.
    if (outcome.State == TQivTaskOutcome::tsFailed && outcome.Exception)
        std::rethrow_exception(outcome.Exception);
    QivAbort();
}

// --- Multi-page files -------------------------------------------------------------------------

struct TToparkTiffSkriver::TImpl {
    QString FileName;
    TTiffMessages Messages;
    // Null before the file is open and again after Close.
    TIFF* Out = nullptr;
    int Pages = 0;

    // errno as the failing call left it.
    [[noreturn]] void Fail() { SkrivefeilITiff(QStringLiteral("filen"), FileName, errno, Messages.Error); }
};

// Opening for writing empties a file of the same name that is there already.
TToparkTiffSkriver::TToparkTiffSkriver(const QString& fileName) : fImpl(std::make_unique<TImpl>())
{
    fImpl->FileName = fileName;
    errno = 0;
    fImpl->Out = OpenTiff(fileName, "w", &fImpl->Messages);
    if (!fImpl->Out)
        fImpl->Fail();
}

TToparkTiffSkriver::~TToparkTiffSkriver()
{
    // Nothing is reported from here, as a destructor must not throw. A caller who needs to know
    // whether the file was completed has to call Close first.
    if (fImpl->Out)
        TIFFClose(fImpl->Out);
}

int TToparkTiffSkriver::Pages() const
{
    return fImpl->Pages;
}

// A stored TIFF may add several pages, any other picture adds one.
void TToparkTiffSkriver::LeggTil(const QByteArray& picture)
{
    auto fail = [this] { fImpl->Fail(); };
    if (QivIsTiff(picture)) {
        // libtiff reads the stored page from a file of its own
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("side.tif"));
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size())
            throw Exception(QStringLiteral("Kan ikke skrive den midlertidige filen %1").arg(source));
        // Closed before libtiff opens the same file, so that all bytes have been handed to the
        // system. The folder is declared before the file and the handle and is thus removed after
        // both are closed.
        file.close();
        TSplitter split;
        split.FileName = source;
        // With a sink, root and document number play no part, and the pages follow each other in
        // the output file.
        split.Sink = fImpl->Out;
        split.SinkFail = fail;
        TTiffHandle tif(OpenTiff(source, "rm", &split.Messages));
        if (!tif)
            split.Fail(QStringLiteral("filen kan ikke åpnes"));
        split.Tif = tif.get();
        const TQivTiffPages pages = QivTiffCountPages(split.Tif, split.Messages.Error);
        if (!pages.Fault.isEmpty())
            split.Fail(pages.Fault);
        for (int index = 0; index < pages.Count; ++index) {
            if (index > 0 && !TIFFReadDirectory(split.Tif))
                split.Fail(QivTiffPageFault(index, false, split.Messages.Error));
            split.Page(index);
            // Counted page by page, so that after an error Pages() still tells how many were
            // written.
            ++fImpl->Pages;
        }
        TraceWarnings(split.Messages.Warnings, nullptr);
        return;
    }
    // RGB888 has three bytes a point in the order red, green, blue, as a TIFF page with three
    // samples expects. An undecodable picture stays null through the conversion and is refused
    // below.
    const QImage image = QivDecodePicture(picture).convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        throw Exception(QStringLiteral("Siden er ikke et bilde som kan lagres i en TIFF-fil"));
    TPageFormat format;
    format.Width = uint32_t(image.width());
    format.Height = uint32_t(image.height());
    format.Bits = 8;
    format.Samples = 3;
    format.Photometric = PHOTOMETRIC_RGB;
    // QImage pads its rows to a multiple of 4 bytes, so only the points are copied: 101 points are
    // 303 bytes of a 304-byte row.
    WritePageTo(fImpl->Out, format,
                [&](uint32_t y, uchar* row) { memcpy(row, image.constScanLine(int(y)), size_t(image.width()) * 3); },
                fail);
    ++fImpl->Pages;
}

void TToparkTiffSkriver::Close()
{
    TIFF* out = fImpl->Out;
    // Cleared before the file is closed, so that neither the destructor nor a second Close closes
    // it again.
    fImpl->Out = nullptr;
    if (out)
        TIFFClose(out);
    // TIFFClose returns nothing; an error from its last writes, or one from earlier, shows only in
    // the messages.
    if (!fImpl->Messages.Error.isEmpty())
        fImpl->Fail();
}

// --- Storing ---------------------------------------------------------------------------------

TToparkFilerTilServer::TToparkFilerTilServer(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table)
    : fDBServices(std::dynamic_pointer_cast<IQivOracleDBServices>(i_dbServices)), fToparkPakke(std::make_unique<TTopark>()),
      fMediaServer(std::make_unique<TMediaServer>()), fToparkTable(i_table)
{
    Q_ASSERT(fDBServices);
    Q_ASSERT(fToparkTable);
    // The cast above gives null for services that are not Oracle services, so this catches those
    // as well as missing ones. The assertions have no effect in a release build, but this test
    // does.
    if (!fDBServices || !fToparkTable)
        QivRaiseInternalError(QStringLiteral("Mangler databasetjenester eller dokumenttabell"),
                              QStringLiteral("TToparkFilerTilServer.Create"));
    // Both packages work on the connection of fDBServices, which is what lets LastOpp commit or
    // undo their work through it.
    fDBServices->AssignConnectionTo(fToparkPakke.get());
    fDBServices->AssignConnectionTo(fMediaServer.get());
}

TToparkFilerTilServer::~TToparkFilerTilServer() = default;

void TToparkFilerTilServer::SjekkSider(int dokNr, TDokumentSiderData* pages) const
{
    if (dokNr <= 0)
        throw Exception(ToparkForventetDokNrText + QString::number(dokNr));
    // A PDF passes whatever its page count is, since it is sent as one file.
    if (!pages || (!pages->ErPdfEtcDokumentfil() && pages->Count() == 0))
        throw Exception(QStringLiteral("Fant ingen sider å laste opp for doknr: %1").arg(dokNr));
}

// Four outcomes: an unknown document is created after a question, one without a folder and one in
// another folder are refused, and one in the given folder has its copies replaced after a
// question.
void TToparkFilerTilServer::SendTilServer(int dokNr, TDokumentSiderData* pages, int folderId)
{
    TL1DebugSection section(QStringLiteral("SendTilServer"));
    SjekkSider(dokNr, pages);
    IQivWait wait = QivWaitManager()->Wait();
    const QString nr = QString::number(dokNr);
    // A document without folder is an existing document all the same, and not a new one.
    const bool exists =
        fDBServices->SelectInteger(QStringLiteral("select count(*) from fysisk_dokument where doknr=") + nr, 0) > 0;
    // A document without a folder gives 0 here, just like a missing one; the row count above keeps
    // the two apart.
    const int currentFolder =
        fDBServices->SelectInteger(QStringLiteral("select ID_Mappe from fysisk_dokument where doknr=") + nr, 0);
    if (!exists) {
        if (!QivAskYesNoCancel(QStringLiteral("Dette dokumentet (doknr: ") + nr +
                               QStringLiteral(" er helt \"nytt\" (finnes ikke i databasen). Er du sikker på at du ønsker "
                                              "å opprette \"tomt\" dokument for dette dokumentet?")))
            QivAbort();
        LastOpp(stNyttDokument, dokNr, folderId, pages);
        return;
    }
    if (currentFolder == 0)
        throw Exception(QStringLiteral("Dette dokumentet (doknr: ") + nr +
                        QStringLiteral(" finnes allerede, men ligger ikke i noen mappe. Operasjon avbrutt."));
    if (currentFolder != folderId)
        throw Exception(QStringLiteral("Dette dokumentet (doknr: ") + nr +
                        QStringLiteral(" er allerede lagt inn i en annen mappe. Operasjon avbrutt."));
    if (!QivAskYesNoCancel(QStringLiteral("Dette dokumentet (doknr: ") + nr +
                           QStringLiteral(" finnes allerede i denne mappen. Er du sikker på at du ønsker å erstatte "
                                          "eksisterende dokumentkopier (innscannende versjoner) med denne nye?")))
        QivAbort();
    // The folder is not used when copies are replaced; it has just been compared with the stored
    // one.
    LastOpp(stErstattKopier, dokNr, folderId, pages);
}

// Replaces the copies without asking and without comparing folders; the document only has to be
// found.
void TToparkFilerTilServer::SendTilServer_ErstattSider(int dokNr, TDokumentSiderData* pages)
{
    TL1DebugSection section(QStringLiteral("SendTilServer_ErstattSider"));
    SjekkSider(dokNr, pages);
    const QString nr = QString::number(dokNr);
    // The default is -1 and not 0, so that a missing document is not taken for one with folder 0.
    if (fDBServices->SelectInteger(QStringLiteral("select ID_Mappe from fysisk_dokument where doknr=") + nr, -1) == -1)
        throw Exception(QStringLiteral("Fant ikke mappe for doknr: ") + nr);
    IQivWait wait = QivWaitManager()->Wait();
    LastOpp(stErstattKopier, dokNr, 0, pages);
}

// Runs the upload in a task window and settles the transaction afterwards. It returns only after a
// commit; each other way out rolls back first and then throws, silently if the user stopped it.
void TToparkFilerTilServer::LastOpp(TStart AStart, int dokNr, int folderId, TDokumentSiderData* pages)
{
    TOracleSession* session = nullptr;
    // Other kinds of services have no such session, and the window then gets null.
    if (auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(fDBServices))
        session = doa->GetSession();
    // An error from the rollback itself is swallowed, so that the user is told the original cause
    // instead.
    auto rollback = [this] {
        try {
            fDBServices->Rollback();
        } catch (const std::exception&) {
            // a lost connection has undone the work already
        }
    };
    TQivTaskWindowRequest request;
    request.Caption = QStringLiteral("Laster opp dokument");
    request.Message = QStringLiteral("Laster opp dokument %1").arg(dokNr);
    request.Session = session;
    bool ran = false;
    QString failure;
    request.Work = [&](TQivTaskContext& ctx) {
        try {
            ctx.Progress(0, QStringLiteral("Forbereder dokument %1").arg(dokNr));
            // A new document needs its physical and logical rows before files can be tied to it.
            // When copies are replaced, the old ones are removed first, in the same transaction,
            // so a later failure brings them back.
            if (AStart == stNyttDokument) {
                fToparkPakke->NewFysiskDokument(dokNr, QVariant(), folderId, QVariant(), QVariant(), QVariant(),
                                                QVariant(), QVariant(), QStringLiteral("0"));
                fToparkPakke->NewEmptyLogiskDokument(dokNr);
            } else {
                fToparkPakke->RemoveDokumentkopierForDok(dokNr);
            }
            // Catches a stop asked for during the preparation, before the slow sending of files
            // begins.
            ctx.ThrowIfCanceled();
            LastOppDokumentKopi(pages, dokNr, ctx);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            // told to the user once, below, and not by the window as well
            failure = QivUserText(e);
            throw EAbort();
        }
        ran = true;
    };
    QivInteraction().ExecuteForm(request);
    const TQivTaskOutcome outcome = request.Outcome;
    // A stop requested just as the work ended still counts: nothing is committed unless the work
    // ran to its end with no such request.
    if (outcome.State == TQivTaskOutcome::tsDone && ran && !outcome.StopRequested) {
        try {
            fDBServices->Commit();
            return;
        } catch (const Exception& e) {
            rollback();
            throw Exception(ToparkInnleggingAvbruttText + QStringLiteral("\r\n\r\n") + e.Message());
        }
    }
    // Nothing of the upload stays: the new document, the removal of the old copies and the pages
    // stored so far go together.
    rollback();
    // An aborted task with a failure text is the work's own EAbort after an error, not a wish of
    // the user, so it goes on to the message below.
    if (outcome.StopRequested || outcome.State == TQivTaskOutcome::tsStopped ||
        (outcome.State == TQivTaskOutcome::tsAborted && failure.isEmpty()))
        QivAbort();
    // The work left no text of its own: either the task reports an error or the work never ran.
    if (failure.isEmpty())
        failure = outcome.Error.isEmpty() ? QStringLiteral("Opplastingen ble ikke kjørt.") : outcome.Error;
    throw Exception(ToparkInnleggingAvbruttText + QStringLiteral("\r\n\r\n") + failure);
}

// Sends the files and ties them to the document, but commits nothing; that is left to LastOpp.
void TToparkFilerTilServer::LastOppDokumentKopi(TDokumentSiderData* pages, int dokNr, TQivTaskContext& ATask)
{
    TL1DebugSection section(QStringLiteral("LastOppDokumentKopi"));
    const int tabellId = fToparkTable->ID();
    // The type of the list decides: a PDF is sent whole, while page files go one at a time.
    if (auto* document = dynamic_cast<TPdfEtcDokumentData*>(pages)) {
        ATask.Status(QStringLiteral("Sender %1").arg(QFileInfo(document->Filnavn()).fileName()));
        LastOppPdfEtcDokument(document, dokNr);
    } else {
        // The trace is written on the GUI thread, in order.
        const auto trace = [&ATask](const QString& ALine) { ATask.Post([ALine] { DebugWindow()->Print(ALine); }); };
        trace(QStringLiteral("i_dokumentData.Count: ") + QString::number(pages->Count()));
        const QivRef<IQivDBServices> services = fDBServices;
        for (int i = 0; i < pages->Count(); ++i) {
            ATask.ThrowIfCanceled();
            const TDokumentSideData* page = pages->Items(i);
            const QString prosess = ToparkProsessString(page->ErSortHvitt());
            trace(QStringLiteral("Filnavn: ") + page->Filnavn() + QStringLiteral("    XMLScript: ") + prosess);
            // The order for each page is fixed: the server names a destination, the file is sent
            // there, loading it from there gives the media file's id, and that id is needed to set
            // the page number.
            const QString tmp = fMediaServer->GetDestPath(QVariant(), tabellId).toString();
            QivPhotoUploading_SendFileToServer(services, page->Filnavn(), tmp);
            QVariant mediafilId;
            fMediaServer->LoadImageTilMediakort(tmp, tabellId, dokNr, QVariant(), prosess, page->Filnavn(), mediafilId);
            fToparkPakke->SetSidenummer(mediafilId.toInt(), page->SideNr());
            // Counts list entries, of which a page with a black-and-white copy has two, so the
            // total may be higher than the number of pages.
            ATask.Progress(100.0 * (i + 1) / pages->Count(),
                           QStringLiteral("Side %1 av %2").arg(i + 1).arg(pages->Count()));
        }
    }
    // Called once, after the files of either kind have been loaded, and still within the
    // transaction.
    fToparkPakke->Kanskjeavskjermdokument(dokNr);
}

// Unlike a page file, the document gets an empty process text and no page number, so the id that
// comes back is not used further.
void TToparkFilerTilServer::LastOppPdfEtcDokument(TPdfEtcDokumentData* document, int dokNr)
{
    const int tabellId = fToparkTable->ID();
    const QString tmp = fMediaServer->GetDestPath(1, tabellId).toString();
    QivPhotoUploading_SendFileToServer(fDBServices, document->Filnavn(), tmp);
    QVariant mediafilId;
    fMediaServer->LoadDokTilMediakort(tmp, tabellId, dokNr, QVariant(), QString(), document->Filnavn(), mediafilId);
}

void SendDokumentTilServer(TQivMetaData_Table* documentTable, const QivRef<IQivDBServices>& dbServices, int dokNr,
                           TDokumentSiderData* pages, int folderId)
{
    // Set up first, so that the page files are removed on each way out, also when the upload
    // throws or the user says no. The list can therefore not be sent a second time, unless it is a
    // PDF, whose file is left alone.
    auto cleanUp = qScopeGuard([pages] { ToparkFjernSidefiler(pages); });
    QivRef<IQivToparkFilerTilServer> upload = std::make_shared<TToparkFilerTilServer>(dbServices, documentTable);
    upload->SendTilServer(dokNr, pages, folderId);
}
