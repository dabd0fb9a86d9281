// Fuzzing the reader of the clipboard block: another program may put anything there.
#include "basis/Qiv_ClipBrd.h"
#include "support/Fuzz.h"

#include <QtEndian>

namespace {

// Puts a four-byte little-endian total before the text, unchecked against the real length, so a
// caller can make it lie.
QByteArray Block(const QByteArray& text, qint32 total)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(total, b.data());
    return b + text;
}

// The honest total counts its own four bytes: "12#1#" gives 9.
QByteArray Block(const QByteArray& text)
{
    return Block(text, qint32(4 + text.size()));
}

} // namespace

TEST(FuzzClipboard, ReadingAnyBlockNeverFails)
{
    TQivTableObjectsClipboardObject written;
    written.AddObjectIds(12, {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("-7")});
    written.AddObjectIds(101, {QStringLiteral("1")});
    // Literals are split where a digit follows an escape, since "\0" "1" joined would be one octal
    // escape. Texts with zero bytes need an explicit length, or they would end at the first zero.
    const std::vector<QByteArray> corpus{
        written.SaveToBlock(),
        Block("12#1001#1002#\r\n"),
        Block("\xEF\xBB\xBF" "5#1#2#3#\n6#4#\r\n"),
        Block(QByteArray("\xFF\xFE", 2) + QByteArray("7\0#\0" "1\0#\0\r\0\n\0", 12)),
        Block(QByteArray("\xFE\xFF", 2) + QByteArray("\0" "8\0#\0" "2\0#", 8)),
    };
    // 2147483647 and 2147483648 lie on either side of the signed 32-bit limit.
    const std::vector<QByteArray> dictionary{"#", "\r\n", "\n", "\r", "-", "0", "2147483647", "2147483648",
                                             "99999999999999999999", "\xEF\xBB\xBF", QByteArray("\xFF\xFE", 2),
                                             QByteArray("\0\0\0\0", 4), QByteArray("\xFF\xFF\xFF\x7F", 4), "##", "a"};
    // Totals here are negative, far too large or smaller than the total field itself; 1001 bytes
    // after a UTF-16 mark leave half a character.
    const std::vector<QByteArray> crafted{
        QByteArray(),
        QByteArray(3, '\x01'),
        Block("12#1#", -5),
        Block("12#1#", 0x7FFFFFFF),
        Block("12#1#", 2),
        Block(QByteArray(1000000, '#')),
        Block(QByteArray(1000000, '\n')),
        Block("1#" + QByteArray(200000, '1') + "#"),
        Block(QByteArray("\xFF\xFE", 2) + QByteArray(1001, 'x')),
    };
    KolvaneFuzz::Run<QByteArray>(corpus, dictionary, crafted, [](const QByteArray& block) {
        // A new object for each input keeps one block's tables out of the next.
        TQivTableObjectsClipboardObject clip;
        clip.LoadFromBlock(block);
        for (int i = 0; i < clip.TableCount(); ++i) {
            QStringList ids;
            clip.GetObjectIds(clip.GetTableId(i), ids);
        }
        clip.SaveToBlock();
    });
}
