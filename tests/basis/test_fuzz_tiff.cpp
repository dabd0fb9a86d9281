// Fuzzing the TIFF reader: scans and pictures come from outside, damaged or made to harm.
#include "basis/QIV_Graphics.h"
#include "support/Fuzz.h"
#include "support/TiffFiles.h"

#include <QtEndian>

using KolvaneTest::TwoColours;
using KolvaneTest::WriteTiff;

TEST(FuzzTiff, ReadingAnyFileNeverFails)
{
    const QByteArray colour = WriteTiff({{TwoColours(24, 16), false}});
    const QByteArray pages = WriteTiff({{TwoColours(16, 8), false}, {TwoColours(40, 12), true}, {TwoColours(9, 9), true}});
    ASSERT_FALSE(colour.isEmpty());
    ASSERT_FALSE(pages.isEmpty());
    const std::vector<QByteArray> corpus{colour, pages};
    auto entry = [](quint16 tag, quint16 type, quint32 count, quint32 value) {
        QByteArray e(12, '\0');
        qToLittleEndian<quint16>(tag, e.data());
        qToLittleEndian<quint16>(type, e.data() + 2);
        qToLittleEndian<quint32>(count, e.data() + 4);
        qToLittleEndian<quint32>(value, e.data() + 8);
        return e;
    };
    const std::vector<QByteArray> dictionary{
        QByteArray("II*\0", 4), QByteArray("MM\0*", 4), QByteArray("II+\0", 4), QByteArray("\xFF\xFF\xFF\x7F", 4),
        QByteArray("\0\0\0\0", 4), QByteArray("\x08\0\0\0", 4), entry(256, 4, 1, 60000), entry(257, 4, 1, 60000),
        entry(258, 3, 1, 16), entry(259, 3, 1, 5), entry(259, 3, 1, 4), entry(262, 3, 1, 3), entry(273, 4, 1, 8),
        entry(277, 3, 1, 4), entry(278, 4, 1, 1), entry(279, 4, 1, 0x7FFFFFFF), entry(320, 3, 3, 8)};
    // A file whose first directory points back at itself, and one that claims a huge page.
    QByteArray loop = QByteArray("II*\0\x08\0\0\0", 8) + QByteArray("\x01\0", 2) + entry(256, 4, 1, 10) +
                      QByteArray("\x08\0\0\0", 4);
    QByteArray huge = colour;
    // A page of garbage that libtiff decodes with errors, and three pages cut in the third directory.
    const QByteArray three = WriteTiff({{TwoColours(16, 8), false}, {TwoColours(40, 12), true}, {TwoColours(9, 9), false}});
    const QByteArray cut = three.left(KolvaneTest::TiffDirectoryOffset(three, 2) + 26);
    const std::vector<QByteArray> crafted{QByteArray(), QByteArray("II*\0", 4), QByteArray("MM\0*\0\0\0\x08", 8), loop,
                                          huge.replace(QByteArray(entry(256, 3, 1, 24).left(8)),
                                                       entry(256, 4, 1, 60000).left(8)),
                                          KolvaneTest::GarbageGroup4Tiff(1000, 1000, 64), cut, KolvaneTest::ManyPagesTiff(40)};
    KolvaneFuzz::Limits limits;
    limits.bytesBase = 64 * 1024 * 1024;
    KolvaneFuzz::Run<QByteArray>(corpus, dictionary, crafted, [](const QByteArray& data) {
        TQivTiffReader reader(data);
        // Pages as large as a scan would be cost more than a fuzzed input may take.
        reader.SetMaxPixels(4'000'000);
        for (int page = 0; page < qMin(reader.PageCount(), 4); ++page) {
            reader.PageInfo(page);
            reader.ReadPage(page);
        }
    }, limits);
}
