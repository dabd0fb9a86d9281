#pragma once
// Pictures kept in database BLOBs, and the decoding of every picture the program reads: TIFF
// through libtiff (with its pages), every other format through Qt's image reader.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QFile;
class QIODevice;

// The kinds of graphic the program reads from a BLOB; gcNone: a format it does not show.
enum TQivGraphicClass { gcNone, gcBitmap, gcJpeg, gcPng, gcGif, gcTiff };

// A picture: its own copy of the image and the kind of graphic it was read as.
struct TQivPicture {
    QImage Graphic;
    TQivGraphicClass GraphicClass = gcNone;
};

// The graphic class able to read the data from the stream's current position (which is kept);
// unrecognised data gives the bitmap class.
TQivGraphicClass QivGraphicClassForStream(QIODevice* AStream);
// False for an empty BLOB or a format the program does not show (the picture is left as it was).
// A TIFF gives its first page.
bool QivLoadPictureFromBlob(const QByteArray* ABlob, TQivPicture* APicture);

// True when the bytes begin as a TIFF file does (classic or BigTIFF, either byte order).
bool QivIsTiff(const QByteArray& AData);

// The bytes of a picture file where a decoder reads them, from any thread: held in memory, or read
// a piece at a time from where they are stored (QivLobPictureBytes, basis/QIV_Blobs.h), so that a
// large file is never held whole.
class TQivPictureBytes {
public:
    virtual ~TQivPictureBytes() = default;
    virtual qint64 Size() = 0;
    // Copies up to AMax bytes from AAt on to ADest; the number copied, 0 at the end. A failure
    // to read throws.
    virtual qint64 ReadAt(qint64 AAt, char* ADest, qint64 AMax) = 0;
    // Waits until all the bytes can be read, and throws why they cannot (bytes that are still
    // being copied from where they are stored).
    virtual void CheckWhole() {}
    // The bytes are not wanted any more: a decoder reading them stops at its next read (the
    // decoding throws EAbort), a copy still on its way stops, and a read that waits for bytes not
    // there yet throws EAbort. Any thread may call it.
    void Stop();
    bool Stopped() const { return fStopped; }
    // The first bytes (to tell the format by).
    QByteArray Head(int ACount);
    // All of them.
    QByteArray All();
    static std::shared_ptr<TQivPictureBytes> InMemory(const QByteArray& AData);
    // The bytes of a file, read where they lie from any thread; the file goes with the bytes (a
    // temporary file is removed then).
    static std::shared_ptr<TQivPictureBytes> InFile(std::unique_ptr<QFile> AFile);

protected:
    // What else a stop ends (a copy on its way, reads that wait for it).
    virtual void OnStop() {}

private:
    std::atomic<bool> fStopped{false};
};

// What makes a TIFF file damaged, decided here for every reader of TIFF files (the picture reader
// below, the split of a scanned document): a chain of page directories in which libtiff reports
// an error (a file cut short loses its last pages without a word otherwise), a file of no page or
// of more pages than the program handles, and a page in whose decoding libtiff reports an error,
// even where it went on and gave rows. A damaged file is refused, never shown as sound.
constexpr int QivTiffMaxPages = 100000;

// The file as libtiff opens it (tiffio.h).
struct tiff;

struct TQivTiffPages {
    int Count = 0;
    // What makes the file damaged, in the program's words ("filen har ingen sider"); empty when
    // the pages can be read.
    QString Fault;
};
// Counts the pages of an open file along its chain of directories. ALibtiffError: the first error
// libtiff reported for the file since it was opened (kept by the file's error handler).
TQivTiffPages QivTiffCountPages(tiff* ATif, const QString& ALibtiffError);
// What makes page APage (from 0) damaged after its decoding: ADecoded false when a decoding call
// failed, ALibtiffError the first error libtiff reported since the page was chosen. Empty when the
// page is sound.
QString QivTiffPageFault(int APage, bool ADecoded, const QString& ALibtiffError);

// One page of a TIFF file as its directory describes it.
struct TQivTiffPageInfo {
    QSize Size;
    int BitsPerSample = 0;
    int SamplesPerPixel = 0;
    // The TIFF compression scheme (1 none, 4 CCITT group 4, 5 LZW, 7 JPEG, 8 Deflate, ...).
    int Compression = 0;
    // The TIFF photometric interpretation (0 and 1 grey or black and white, 2 RGB, 3 palette, ...).
    int Photometric = 0;
    // Dots per inch; 0 when the page does not say.
    double XResolution = 0;
    double YResolution = 0;
};

// A TIFF file held in memory, read through libtiff. Every failure (a file that is not a TIFF, a
// damaged page, a page too large to hold) is an Exception in the program's words.
class TQivTiffReader {
public:
    explicit TQivTiffReader(const QByteArray& AData);
    explicit TQivTiffReader(std::shared_ptr<TQivPictureBytes> AData);
    ~TQivTiffReader();
    TQivTiffReader(const TQivTiffReader&) = delete;
    TQivTiffReader& operator=(const TQivTiffReader&) = delete;

    int PageCount() const { return fPageCount; }
    // APage counts from 0.
    TQivTiffPageInfo PageInfo(int APage);
    // Decodes the page a band of rows at a time; after each band ABand (when given) sees the
    // picture with its rows decoded so far, and may throw to stop the decoding.
    QImage ReadPage(int APage, const std::function<void(const QImage& APicture, int ARowsDone)>& ABand = {});

    // Decodes the part ARect of page APage into a picture of ASize (at most the part's size), each
    // pixel the average of the page's pixels that fall on it (a box filter). The rows are decoded
    // a band at a time on several hands and filtered as they come: only the result and a strip
    // per hand are held, whatever the size of the page. AProgress (when given) sees the result
    // after each band this hand finishes, with the rows finished from the top (only those may be
    // read), and may throw to stop. A damaged page is refused as ReadPage refuses it.
    QImage ReadRegion(int APage, const QRect& ARect, const QSize& ASize,
                      const std::function<void(const QImage& APicture, int ARowsDone)>& AProgress = {});

    // The largest page, in pixels, that ReadPage decodes (a page of more is refused).
    static constexpr qint64 DefaultMaxPixels = 200'000'000;
    void SetMaxPixels(qint64 AValue) { fMaxPixels = AValue; }

    // The file as libtiff reads it (the unit's own).
    struct TFile;

private:
    void SelectPage(int APage);
    // A page of 8-bit RGB or grey in strips, its strips decoded side by side straight into the
    // picture the screen paints; a null picture when the page is of another form.
    QImage ReadStrips(int APage, const TQivTiffPageInfo& AInfo,
                      const std::function<void(const QImage& APicture, int ARowsDone)>& ABand);
    [[noreturn]] void Fail(const QString& AWhat);

    std::unique_ptr<TFile> fFile;
    int fPageCount = 0;
    qint64 fMaxPixels = DefaultMaxPixels;
};

// Decodes a picture's bytes off any thread: a TIFF gives the page asked for (from 0), any other
// format its image. Bytes that are no picture the program reads raise an Exception that says why;
// bytes whose structure claims more than they hold (a PNG chunk longer than the rest of the file)
// are refused so before a decoder is given them, here as by every reader below.
// ABand sees a TIFF page's rows as they are decoded (see TQivTiffReader::ReadPage).
QImage QivDecodePicture(const QByteArray& AData, int APage = 0,
                        const std::function<void(const QImage& APicture, int ARowsDone)>& ABand = {});
// The same for bytes read where they are: a TIFF is decoded as its pieces are read, never held
// whole; any other format is read by Qt's decoder where the bytes lie, and a stop of the bytes
// ends its decoding at its next read (EAbort).
QImage QivDecodePicture(const std::shared_ptr<TQivPictureBytes>& AData, int APage = 0,
                        const std::function<void(const QImage& APicture, int ARowsDone)>& ABand = {});

// A picture read in parts where its bytes lie, never decoded whole: the page of a TIFF, box-filtered
// from its strips or tiles, or a picture of any other format through Qt's reader (a JPEG decoded
// scaled, or only the part asked for). The size is the picture as it is shown (a JPEG turned as
// its EXIF orientation says). One part is read at a time; any thread may read.
//
//   TQivPictureReader picture(bytes);                  // throws for bytes that are no picture
//   const QImage screen = picture.Fitted(QSize(1600, 1200));
//   const QImage detail = picture.Read(QRect(4000, 3000, 800, 600), QSize(800, 600));
class TQivPictureReader {
public:
    explicit TQivPictureReader(std::shared_ptr<TQivPictureBytes> AData, int APage = 0);
    ~TQivPictureReader();
    TQivPictureReader(const TQivPictureReader&) = delete;
    TQivPictureReader& operator=(const TQivPictureReader&) = delete;

    QSize Size() const { return fSize; }
    // The part ARect of the picture (clipped to it) as a picture of ASize (at most the part's
    // size). AProgress (when given) sees a TIFF's result as its bands come (see
    // TQivTiffReader::ReadRegion) and may throw to stop. Bytes that do not decode raise an
    // Exception that says why.
    QImage Read(const QRect& ARect, const QSize& ASize,
                const std::function<void(const QImage& APicture, int ARowsDone)>& AProgress = {});
    // The whole picture fitted into ABox, never larger than the picture.
    QImage Fitted(const QSize& ABox, const std::function<void(const QImage& APicture, int ARowsDone)>& AProgress = {});
    // The size of the whole picture fitted into ABox, never larger than the picture.
    QSize FittedSize(const QSize& ABox) const;

private:
    QImage ReadOther(const QRect& ARect, const QSize& ASize);
    // Throws when a JPEG is cut short (it decodes with its lower part grey and no error).
    void CheckJpegEnds();

    std::shared_ptr<TQivPictureBytes> fData;
    int fPage = 0;
    QSize fSize;
    std::unique_ptr<TQivTiffReader> fTiff;
    QByteArray fFormat;
    int fTransformation = 0;
    bool fJpeg = false;
    bool fJpegEnds = false; // told so
    bool fClaimsChecked = false; // the whole file's structure, before the first decoding
    std::unique_ptr<std::mutex> fLock;
};
