// Fuzzing the readers of pictures: the screen and a part of a TIFF, a JPEG or a PNG that comes
// from outside, damaged or made to harm, and the same bytes decoded whole.
#include "basis/QIV_Graphics.h"
#include "support/Fuzz.h"
#include "support/TiffFiles.h"

#include <QBuffer>
#include <QFile>
#include <functional>

using KolvaneTest::TwoColours;
using KolvaneTest::WriteTiff;

TEST(FuzzPictureReader, ReadingAnyFileInPartsNeverFails)
{
    QByteArray jpeg;
    QByteArray png;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(TwoColours(48, 32).save(&buffer, "JPEG"));
    }
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(TwoColours(48, 32).save(&buffer, "PNG"));
    }
    QFile claims(QStringLiteral(KOLVANE_BASIS_TEST_DATA "/png-text-chunk-claims-2gb.png"));
    ASSERT_TRUE(claims.open(QIODevice::ReadOnly));
    const QByteArray colour = WriteTiff({{TwoColours(40, 24), false}});
    const QByteArray bilevel = WriteTiff({{TwoColours(40, 24), true}});
    const std::vector<QByteArray> corpus{colour, bilevel, jpeg, png};
    const std::vector<QByteArray> dictionary{QByteArray("II*\0", 4), QByteArray("\xFF\xD8", 2), QByteArray("\xFF\xD9", 2),
                                             QByteArray("\xFF\xDA", 2), QByteArray("\xFF\xC0\0\x11\x08\xFF\xFF\xFF\xFF", 9),
                                             QByteArray("\xFF\xFF\xFF\x7F", 4), QByteArray("\0\0\0\0", 4),
                                             QByteArray("\x7D\x11\x18\0tEXt", 8), QByteArray("\0\0\0\0IEND", 8)};
    // A PNG whose chunk of text claims 2 GB in a file of 534 bytes.
    const std::vector<QByteArray> crafted{QByteArray(), QByteArray("\xFF\xD8\xFF\xD9", 4), KolvaneTest::GarbageGroup4Tiff(1000, 1000, 64),
                                          claims.readAll()};
    KolvaneFuzz::Limits limits;
    limits.bytesBase = 64 * 1024 * 1024;
    // A JPEG of a few hundred bytes may claim 65535 x 65535 pixels, and its missing data decodes
    // grey: a part low in it is read through every row above it, which takes more than a second
    // of a fast machine's time for the largest claim, and a slow or loaded machine some times that.
    // Only what takes far longer than any claim can ask for is a fault.
    limits.milliseconds = 10000;
    KolvaneFuzz::Run<QByteArray>(corpus, dictionary, crafted, [](const QByteArray& data) {
        // Every other way of reading the picture reads it or says why not.
        const auto readOrRefuse = [](const std::function<void()>& ARead) {
            try {
                ARead();
            } catch (const EAssertionFailed&) {
                throw;
            } catch (const Exception&) {
            }
        };
        // (A TIFF is decoded whole by the reader of TIFF files: only what Qt's reader reads.)
        if (!QivIsTiff(data)) {
            readOrRefuse([&] { QivDecodePicture(data); });
            readOrRefuse([&] {
                TQivPicture picture;
                QivLoadPictureFromBlob(&data, &picture);
            });
        }
        TQivPictureReader reader(TQivPictureBytes::InMemory(data));
        // A screen and a part at its own size: never more pixels than a screen's.
        reader.Fitted(QSize(64, 48));
        const QSize size = reader.Size();
        reader.Read(QRect(size.width() / 3, size.height() / 3, 32, 24), QSize(32, 24));
    }, limits);
}
