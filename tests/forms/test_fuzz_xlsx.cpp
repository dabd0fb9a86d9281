// Fuzzing the spreadsheet reader: workbooks come from outside, damaged or made to harm.
#include "forms/QIV_XlsxReader.h"
#include "support/Fuzz.h"
#include "support/XlsxWorkbooks.h"

#include <QBuffer>

using namespace KolvaneTest;

TEST(FuzzXlsx, ReadingAnyWorkbookNeverFails)
{
    const QByteArray rows = InlineRow(1, {QStringLiteral("Filnavn"), QStringLiteral("Motiv")}) +
                            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><v>45000.5</v></c>"
                            "<c r=\"C2\" t=\"b\"><v>1</v></c><c t=\"inlineStr\"><is><r><t>a</t></r></is></c></row>";
    std::vector<TZipPart> packed = WorkbookParts({rows, InlineRow(1, {QStringLiteral("x")})}, {QStringLiteral("IMG_1.tif")});
    std::vector<TZipPart> stored = packed;
    for (TZipPart& p : stored)
        p.Stored = true; // mutations then reach the XML itself
    const QByteArray a = TWorkbookFile(packed).Bytes(), b = TWorkbookFile(stored).Bytes();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const std::vector<QByteArray> dictionary{
        "<row r=\"1048576\">", "<row r=\"0\">", "<row>", "</row>", "<c r=\"XFD1\">", "<c r=\"A99999999999\">", "<c t=\"s\">",
        "<v>4294967296</v>", "<v>-1</v>", "<v>1e308</v>", "<is><t>", "</t></is>", "<rPh>", "</c>", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>",
        "&a;", "PK\x03\x04", "PK\x01\x02", "PK\x05\x06", QByteArray("\xFF\xFF\xFF\xFF", 4), QByteArray("\0\0\0\0", 4)};
    // Two values at opposite corners of the largest sheet.
    const QByteArray corners =
        TWorkbookFile(WorkbookParts({InlineRow(1, {QStringLiteral("Filnavn")}) +
                                     "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>x</t></is></c></row>"}))
            .Bytes();
    const std::vector<QByteArray> crafted{QByteArray(), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), a.left(a.size() / 2),
                                          b.left(b.size() - 30), corners};
    KolvaneFuzz::Limits limits;
    limits.bytesBase = 32 * 1024 * 1024;
    limits.bytesPerInputUnit = 200;
    KolvaneFuzz::Run<QByteArray>({a, b}, dictionary, crafted, [](const QByteArray& data) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        try {
            TQivXlsxReader reader(&buffer);
            reader.ReadFirstSheet([](int, const QStringList&) { return true; });
        } catch (const EQivXlsx&) {
            // refused with a text the user reads: the named sheet is read all the same
        }
        // A sheet found by its name, as the photo list import finds what its export wrote.
        buffer.seek(0);
        TQivXlsxReader named(&buffer);
        named.ReadNamedSheet(QStringLiteral("Ark2"), [](int, const QStringList&) { return true; });
    }, limits);
}
