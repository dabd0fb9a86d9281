// Fuzzing the split of scanned TIFF files: they come from scanners and from users' folders,
// damaged or made to harm. Whatever the file, the split refuses it with a message or writes pages.
#include "ToparkPageFiles.h"

#include "support/Fuzz.h"
#include "support/TiffFiles.h"
#include "topark/U_ToparkUpload.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

using namespace ToparkTest;

TEST(FuzzToparkSplit, SplittingAnyFileNeverFails)
{
    QTemporaryDir dir;
    auto bytesOf = [&](const QList<TScanPage>& APages) {
        const QString name = dir.filePath(QStringLiteral("kilde.tif"));
        WriteScan(name, APages);
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const std::vector<QByteArray> corpus{bytesOf({{pkBlackAndWhite, 24, 16}, {pkGrey, 16, 8}}),
                                         bytesOf({{pkColour, 12, 10, 100}, {pkPalette, 10, 10, 50}}),
                                         bytesOf({{pkColour, 20, 12, 240}})};
    auto entry = [](quint16 tag, quint16 type, quint32 count, quint32 value) {
        QByteArray e(12, '\0');
        qToLittleEndian<quint16>(tag, e.data());
        qToLittleEndian<quint16>(type, e.data() + 2);
        qToLittleEndian<quint32>(count, e.data() + 4);
        qToLittleEndian<quint32>(value, e.data() + 8);
        return e;
    };
    const std::vector<QByteArray> dictionary{
        QByteArray("II*\0", 4), QByteArray("\xFF\xFF\xFF\x7F", 4), QByteArray("\0\0\0\0", 4), QByteArray("\x08\0\0\0", 4),
        entry(256, 4, 1, 60000), entry(257, 4, 1, 60000), entry(256, 3, 1, 0), entry(258, 3, 1, 16),
        entry(258, 3, 1, 1), entry(259, 3, 1, 4), entry(262, 3, 1, 3), entry(273, 4, 1, 8), entry(277, 3, 1, 4),
        entry(278, 4, 1, 1), entry(279, 4, 1, 0x7FFFFFFF), entry(320, 3, 768, 8)};
    // A directory that points back at itself, and one that claims a page of 60000 x 60000.
    const QByteArray loop = QByteArray("II*\0\x08\0\0\0", 8) + QByteArray("\x01\0", 2) + entry(256, 4, 1, 10) +
                            QByteArray("\x08\0\0\0", 4);
    const QByteArray huge = QByteArray("II*\0\x08\0\0\0", 8) + QByteArray("\x05\0", 2) + entry(256, 4, 1, 60000) +
                            entry(257, 4, 1, 60000) + entry(258, 3, 1, 8) + entry(273, 4, 1, 8) +
                            entry(279, 4, 1, 100) + QByteArray("\0\0\0\0", 4);
    // A page of garbage that libtiff decodes with errors, and three pages cut in the third directory.
    const QByteArray three = bytesOf({{pkBlackAndWhite, 24, 16}, {pkGrey, 16, 8}, {pkColour, 12, 10, 100}});
    const QByteArray cut = three.left(KolvaneTest::TiffDirectoryOffset(three, 2) + 26);
    const std::vector<QByteArray> crafted{QByteArray(), QByteArray("II*\0", 4), loop, huge,
                                          KolvaneTest::GarbageGroup4Tiff(1000, 1000, 64), cut, KolvaneTest::ManyPagesTiff(40)};
    const QString file = dir.filePath(QStringLiteral("5.tif"));
    const QString root = dir.filePath(QStringLiteral("topark"));
    KolvaneFuzz::Limits limits;
    limits.bytesBase = 64 * 1024 * 1024;
    KolvaneFuzz::Run<QByteArray>(corpus, dictionary, crafted, [&](const QByteArray& data) {
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Exception(QStringLiteral("kan ikke skrive prøvefilen"));
            f.write(data);
        }
        TDokumentSiderData pages;
        SplittTiffTilSider(file, true, root, &pages);
    }, limits);
}
