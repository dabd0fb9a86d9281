// Fuzzing the reader of pictures in parts: the screen and a part of a TIFF or a JPEG that comes
// from outside, damaged or made to harm.
#include "basis/QIV_Graphics.h"
#include "support/Fuzz.h"
#include "support/TiffFiles.h"

#include <QBuffer>

using KolvaneTest::TwoColours;
using KolvaneTest::WriteTiff;

TEST(FuzzPictureReader, ReadingAnyFileInPartsNeverFails)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(TwoColours(48, 32).save(&buffer, "JPEG"));
    }
    const QByteArray colour = WriteTiff({{TwoColours(40, 24), false}});
    const QByteArray bilevel = WriteTiff({{TwoColours(40, 24), true}});
    const std::vector<QByteArray> corpus{colour, bilevel, jpeg};
    const std::vector<QByteArray> dictionary{QByteArray("II*\0", 4), QByteArray("\xFF\xD8", 2), QByteArray("\xFF\xD9", 2),
                                             QByteArray("\xFF\xDA", 2), QByteArray("\xFF\xC0\0\x11\x08\xFF\xFF\xFF\xFF", 9),
                                             QByteArray("\xFF\xFF\xFF\x7F", 4), QByteArray("\0\0\0\0", 4)};
    const std::vector<QByteArray> crafted{QByteArray(), QByteArray("\xFF\xD8\xFF\xD9", 4), KolvaneTest::GarbageGroup4Tiff(1000, 1000, 64)};
    KolvaneFuzz::Limits limits;
    limits.bytesBase = 64 * 1024 * 1024;
    KolvaneFuzz::Run<QByteArray>(corpus, dictionary, crafted, [](const QByteArray& data) {
        TQivPictureReader reader(TQivPictureBytes::InMemory(data));
        // A screen and a part at its own size: never more pixels than a screen's.
        reader.Fitted(QSize(64, 48));
        const QSize size = reader.Size();
        reader.Read(QRect(size.width() / 3, size.height() / 3, 32, 24), QSize(32, 24));
    }, limits);
}
