// Pictures read in parts: a part at its own size is the picture's own pixels, a smaller one the
// average of the pixels that fall on each, a TIFF's screen needs memory for the screen only, and
// a stop ends the reading. A picture whose structure claims more than it holds never reaches a
// decoder.
#include "basis/QIV_Graphics.h"
#include "platform/common/QivException.h"
#include "support/LargePictures.h"
#include "support/TiffFiles.h"
#include "support/TimeLimits.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace KolvaneTest;

namespace {

QImage Pattern(int AWidth, int AHeight)
{
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    for (int y = 0; y < AHeight; ++y)
        for (int x = 0; x < AWidth; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (y * 5) & 0xff, (x ^ y) & 0xff));
    return image;
}

int MaxDifference(const QImage& A, const QImage& B)
{
    int most = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
            most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    return most;
}

QByteArray Encoded(const QImage& AImage, const char* AFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(AImage.save(&buffer, AFormat));
    return bytes;
}

QByteArray DataFile(const QString& AName)
{
    QFile file(QStringLiteral(KOLVANE_BASIS_TEST_DATA "/") + AName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    return file.readAll();
}

// Bytes in memory that count what is read of them, and stop themselves once AStopAt bytes were
// read (as a stop from elsewhere comes while a decoder reads); negative: never.
class TStoppingBytes : public TQivPictureBytes {
public:
    TStoppingBytes(const QByteArray& AData, qint64 AStopAt) : fData(AData), fStopAt(AStopAt) {}
    qint64 Size() override { return fData.size(); }
    qint64 ReadAt(qint64 AAt, char* ADest, qint64 AMax) override
    {
        if (fStopped)
            ++ReadsAfterStop;
        const qint64 n = qMax<qint64>(0, qMin<qint64>(AMax, fData.size() - AAt));
        std::memcpy(ADest, fData.constData() + AAt, size_t(n));
        Read += n;
        if (fStopAt >= 0 && Read >= fStopAt && !fStopped) {
            fStopped = true;
            Stop();
        }
        return n;
    }
    qint64 Read = 0;
    int ReadsAfterStop = 0;

private:
    bool fStopped = false;
    const QByteArray fData;
    const qint64 fStopAt;
};

} // namespace

TEST(PictureReader, APartOfATiffAtItsOwnSizeIsThePagesOwnPixelsInEveryForm)
{
    const QImage pattern = Pattern(301, 203);
    QImage bilevel(301, 203, QImage::Format_RGB32);
    bilevel.fill(Qt::white);
    for (int y = 0; y < 203; y += 3)
        for (int x = y % 5; x < 301; x += 4)
            bilevel.setPixel(x, y, qRgb(0, 0, 0));
    // Colour in strips read as they are stored; black and white through libtiff's general reading.
    for (const bool bilevelPage : {false, true}) {
        SCOPED_TRACE(bilevelPage ? "black and white" : "colour");
        const QByteArray tiff = WriteTiff({{bilevelPage ? bilevel : pattern, bilevelPage}});
        const QImage whole = TQivTiffReader(tiff).ReadPage(0).convertToFormat(QImage::Format_RGB32);
        TQivPictureReader reader(TQivPictureBytes::InMemory(tiff));
        EXPECT_EQ(reader.Size(), QSize(301, 203));
        for (const QRect part : {QRect(0, 0, 301, 203), QRect(17, 9, 120, 77), QRect(250, 190, 80, 40)}) {
            const QRect inside = part.intersected(QRect(0, 0, 301, 203));
            const QImage read = reader.Read(part, part.size());
            ASSERT_EQ(read.size(), inside.size());
            EXPECT_EQ(MaxDifference(read.convertToFormat(QImage::Format_RGB32), whole.copy(inside)), 0)
                << part.x() << "," << part.y() << " " << qPrintable(QString::number(read.pixel(0, 0), 16)) << " "
                << qPrintable(QString::number(whole.copy(inside).pixel(0, 0), 16));
        }
    }
}

TEST(PictureReader, ASmallerPartIsTheAverageOfThePixelsThatFallOnEach)
{
    const QImage pattern = Pattern(300, 200);
    TQivPictureReader reader(TQivPictureBytes::InMemory(WriteTiff({{pattern, false}})));
    const QImage half = reader.Read(QRect(0, 0, 300, 200), QSize(150, 100));
    ASSERT_EQ(half.size(), QSize(150, 100));
    for (const QPoint p : {QPoint(0, 0), QPoint(37, 81), QPoint(149, 99)}) {
        int sum[3] = {0, 0, 0};
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const QRgb c = pattern.pixel(2 * p.x() + dx, 2 * p.y() + dy);
                sum[0] += qRed(c);
                sum[1] += qGreen(c);
                sum[2] += qBlue(c);
            }
        EXPECT_EQ(half.pixel(p), qRgb((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4)) << p.x() << "," << p.y();
    }
    // Fitted into a box: never larger than the picture.
    EXPECT_EQ(reader.Fitted(QSize(100, 100)).size(), QSize(100, 66));
    EXPECT_EQ(reader.Fitted(QSize(1000, 1000)).size(), QSize(300, 200));
}

// The screen of a page far larger than the reader may hold is read into the screen's pixels only,
// band by band from the top, and a stop between the bands ends it.
TEST(PictureReader, ALargeTiffsScreenIsReadInTheScreensMemoryAsItsBandsCome)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("skann.tif"));
    WriteLargeTiff(path, 6000, 4000);
    auto file = std::make_unique<QFile>(path);
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    auto bytes = TQivPictureBytes::InFile(std::move(file));
    TQivTiffReader tiff(bytes);
    // Never more pixels held than a screen's.
    tiff.SetMaxPixels(1'000'000);
    EXPECT_THROW(tiff.ReadPage(0), Exception) << "the page whole is more than the reader may hold";
    QList<int> rows;
    const QImage screen = tiff.ReadRegion(0, QRect(0, 0, 6000, 4000), QSize(900, 600), [&](const QImage& APicture, int ARowsDone) {
        EXPECT_EQ(APicture.size(), QSize(900, 600));
        rows << ARowsDone;
    });
    ASSERT_EQ(screen.size(), QSize(900, 600));
    EXPECT_GT(rows.size(), 2) << "the screen comes in bands";
    EXPECT_EQ(rows.last(), 600);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    // A pixel of the screen is the average of its block of the page.
    std::vector<unsigned char> row(6000 * 3);
    int sum = 0, n = 0;
    for (int y = 20 * 4000 / 600 + 1; y < 21 * 4000 / 600 + 1; ++y) {
        LargePictureRow(y, 6000, 4000, row.data());
        for (int x = 0; x < 6000; ++x)
            if (x * 900 / 6000 == 450 && y * 600 / 4000 == 20) {
                sum += row[3 * x];
                ++n;
            }
    }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(qRed(screen.pixel(450, 20)), double(sum) / n, 1.0);

    int seen = 0;
    EXPECT_THROW(tiff.ReadRegion(0, QRect(0, 0, 6000, 4000), QSize(900, 600),
                                 [&](const QImage&, int) {
                                     ++seen;
                                     throw EAbort(QStringLiteral("stoppet"));
                                 }),
                 EAbort);
    EXPECT_EQ(seen, 1);
    // The reader reads on after a stop.
    EXPECT_EQ(tiff.ReadRegion(0, QRect(3000, 2000, 40, 30), QSize(40, 30)).size(), QSize(40, 30));
}

TEST(PictureReader, AJpegIsReadScaledOrInPartsNearTheWholeDecoding)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Pattern(640, 480).save(&buffer, "JPEG", 95));
    }
    QImage whole;
    ASSERT_TRUE(whole.loadFromData(jpeg));
    whole = whole.convertToFormat(QImage::Format_RGB32);
    TQivPictureReader reader(TQivPictureBytes::InMemory(jpeg));
    EXPECT_EQ(reader.Size(), QSize(640, 480));
    const QRect part(96, 64, 200, 120);
    const QImage read = reader.Read(part, part.size()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(read.size(), part.size());
    EXPECT_LE(MaxDifference(read, whole.copy(part)), 8);
    EXPECT_EQ(reader.Fitted(QSize(320, 320)).size(), QSize(320, 240));
    // A JPEG cut short is refused as the whole decoding refuses it, when it is read: its end is
    // looked at only then, as the bytes may still be on their way before.
    try {
        TQivPictureReader cut(TQivPictureBytes::InMemory(jpeg.left(jpeg.size() / 2)));
        cut.Fitted(QSize(320, 320));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Bildet kan ikke leses: JPEG-filen er ufullstendig"));
    }
    EXPECT_THROW(TQivPictureReader(TQivPictureBytes::InMemory(QByteArray("ikke et bilde"))), Exception);
}

// A JPEG turned by its EXIF orientation is read as it is shown: its size and every part of it.
TEST(PictureReader, ATurnedJpegIsReadAsItIsShown)
{
    for (const auto transformation : {QImageIOHandler::TransformationRotate90, QImageIOHandler::TransformationRotate180,
                                      QImageIOHandler::TransformationMirror, QImageIOHandler::TransformationRotate270}) {
        SCOPED_TRACE(int(transformation));
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
                GTEST_SKIP() << "Qt writes no EXIF orientation";
            writer.setTransformation(transformation);
            writer.setQuality(95);
            ASSERT_TRUE(writer.write(Pattern(320, 200)));
        }
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::ReadOnly);
        QImageReader shown(&buffer);
        shown.setAutoTransform(true);
        const QImage picture = shown.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        TQivPictureReader reader(TQivPictureBytes::InMemory(jpeg));
        EXPECT_EQ(reader.Size(), picture.size());
        const QRect part(24, 40, 96, 64);
        const QImage read = reader.Read(part, part.size()).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(read.size(), part.size());
        EXPECT_LE(MaxDifference(read, picture.copy(part)), 12);
    }
}

// A picture whose structure claims more bytes than the file holds is refused before the system's
// decoder sees it (that decoder makes room for all a PNG chunk claims: 2 GB for the 534 bytes of
// the file kept here, which held it for many seconds), in every way a picture is read, with the
// words a damaged picture gets. A picture cut short is such a file too.
TEST(PictureReader, APngWhoseChunkClaimsMoreThanTheFileHoldsIsRefusedAtOnce)
{
    const QByteArray claims = DataFile(QStringLiteral("png-text-chunk-claims-2gb.png"));
    ASSERT_EQ(claims.size(), 534);
    const QByteArray sound = Encoded(Pattern(300, 200), "PNG");
    const QString refused = QStringLiteral("Bildet kan ikke leses: PNG-filen er ufullstendig");
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"a text chunk that claims 2 GB", claims},
        {"a picture cut short in its pixels", sound.left(sound.size() / 2 + 5)},
    };
    const CpuStopwatch clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto expectRefused = [&](const char* AHow, const std::function<void()>& ARead) {
            try {
                ARead();
                ADD_FAILURE() << AHow << ": read as a picture";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), refused) << AHow;
            }
        };
        expectRefused("decoded", [&] { QivDecodePicture(c.data); });
        expectRefused("decoded where the bytes lie", [&] { QivDecodePicture(TQivPictureBytes::InMemory(c.data)); });
        expectRefused("read in parts", [&] { TQivPictureReader(TQivPictureBytes::InMemory(c.data)).Fitted(QSize(64, 48)); });
        TQivPicture picture;
        expectRefused("loaded from a BLOB", [&] { QivLoadPictureFromBlob(&c.data, &picture); });
    }
    EXPECT_LT(clock.ElapsedMs(), qint64(2000 * TimeFactor())) << "the decoder was given them";
    // The sound picture is read, also without the checksum of its end (the decoder puts up with that).
    EXPECT_EQ(QivDecodePicture(sound).size(), QSize(300, 200));
    EXPECT_EQ(TQivPictureReader(TQivPictureBytes::InMemory(sound.left(sound.size() - 4))).Fitted(QSize(600, 600)).size(),
              QSize(300, 200));
}

// A decoding whose bytes are stopped while it reads them (in its checks of the file or in the
// decoder) ends at its next read: it reads nothing more and is stopped (EAbort), decoded whole or
// read in parts.
TEST(PictureReader, ADecodingWhoseBytesAreStoppedEndsAtItsNextRead)
{
    for (const char* format : {"PNG", "JPEG"}) {
        const QByteArray data = Encoded(Pattern(1200, 900), format);
        // What a whole decoding reads, and what the reader reads for its screen after its size.
        auto all = std::make_shared<TStoppingBytes>(data, -1);
        EXPECT_EQ(QivDecodePicture(all).size(), QSize(1200, 900));
        auto allParts = std::make_shared<TStoppingBytes>(data, -1);
        TQivPictureReader measured(allParts);
        const qint64 sizeRead = allParts->Read;
        measured.Fitted(QSize(300, 300));
        for (const double stopAt : {0.1, 0.5, 0.9}) {
            SCOPED_TRACE(std::string(format) + " stopped at " + std::to_string(stopAt));
            auto whole = std::make_shared<TStoppingBytes>(data, qint64(all->Read * stopAt));
            EXPECT_THROW(QivDecodePicture(whole), EAbort);
            EXPECT_EQ(whole->ReadsAfterStop, 0);

            auto parts = std::make_shared<TStoppingBytes>(data, sizeRead + qint64((allParts->Read - sizeRead) * stopAt));
            TQivPictureReader reader(parts);
            EXPECT_THROW(reader.Fitted(QSize(300, 300)), EAbort);
            EXPECT_EQ(parts->ReadsAfterStop, 0);
        }
    }
}
