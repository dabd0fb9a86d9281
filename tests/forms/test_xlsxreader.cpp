// The reader of spreadsheets users bring: what it gives of the first sheet, and what it refuses.
#include "forms/QIV_XlsxReader.h"
#include "support/Fuzz.h"
#include "support/XlsxWorkbooks.h"

#include <QBuffer>
#include <QRandomGenerator>

using namespace KolvaneTest;

namespace {

// What one reading gave: the rows in the order the callback got them, each with its row number,
// and the message of the refusal. Error stays empty when nothing was thrown; rows handed over
// before a refusal stay in Rows.
struct TRead {
    QList<QPair<int, QStringList>> Rows;
    QString Error;
};

// Writes the parts to a workbook file and reads its first sheet to the end, turning an EQivXlsx
// into text so that one test can compare rows and refusals alike. Any other exception passes
// through and fails the test. The file is checked with EXPECT because an ASSERT cannot stand in a
// function that returns a value.
TRead Read(const std::vector<TZipPart>& AParts)
{
    TRead r;
    const TWorkbookFile file(AParts);
    EXPECT_TRUE(file.Ok());
    try {
        TQivXlsxReader reader(file.Path());
        reader.ReadFirstSheet([&](int ARow, const QStringList& ACells) {
            r.Rows.append({ARow, ACells});
            return true;
        });
    } catch (const EQivXlsx& e) {
        r.Error = e.Message();
    }
    return r;
}

} // namespace

TEST(XlsxReader, GivesTheCellsOfTheFirstSheetAsTexts)
{
    // The cells with t="s" hold an index from 0 into the shared texts given to WorkbookParts
    // below: 0 is "Filnavn", 1 is "Æ ø å", 2 is the text with spaces around it. C1 is left out, so
    // D1 must still land in the fourth place.
    const QByteArray first =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Motiv &amp; sted</t></is></c>"
        "<c r=\"D1\" t=\"s\"><v>1</v></c></row>"
        // a gap of a row; numbers, a date's day number, a truth value, an error, a formula's text
        "<row r=\"3\"><c r=\"A3\"><v>12</v></c><c r=\"B3\" s=\"1\"><v>45000</v></c><c r=\"C3\"><v>0.30000000000000004</v></c>"
        "<c r=\"D3\" t=\"b\"><v>1</v></c><c r=\"E3\" t=\"b\"><v>0</v></c><c r=\"F3\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"G3\" t=\"str\"><f>A1</f><v>Filnavn</v></c></row>"
        // cells without references follow each other; an empty cell and a rich inline text
        "<row><c><v>-1.5E3</v></c><c/><c t=\"inlineStr\"><is><r><t>To </t></r><r><t>deler</t></r><rPh><t>x</t></rPh></is></c>"
        "<c r=\"F4\" t=\"s\"/></row>"
        "<row r=\"5\"><c r=\"C5\" t=\"s\"><v>2</v></c></row>";
    // The second sheet is there to show that none of its rows reach the callback.
    const TRead r = Read(WorkbookParts({first, InlineRow(1, {QStringLiteral("andre ark")})},
                                       {QStringLiteral("Filnavn"), QStringLiteral("Æ ø å"), QStringLiteral("  mellomrom ")}));
    ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    // Row 2 is not handed over at all, and the row without a number becomes 4, the one after 3. In
    // it the phonetic text (rPh) is left out of "To deler", and F4, which has no value, does not
    // lengthen the row. In row 5 the gap before C5 is filled with two empty texts, and the spaces
    // of the shared text are kept.
    const QList<QPair<int, QStringList>> expected{
        {1, {QStringLiteral("Filnavn"), QStringLiteral("Motiv & sted"), QString(), QStringLiteral("Æ ø å")}},
        {3, {QStringLiteral("12"), QStringLiteral("45000"), QStringLiteral("0.3"), QStringLiteral("SANN"),
             QStringLiteral("USANN"), QStringLiteral("#N/A"), QStringLiteral("Filnavn")}},
        {4, {QStringLiteral("-1500"), QString(), QStringLiteral("To deler")}},
        {5, {QString(), QString(), QStringLiteral("  mellomrom ")}},
    };
    EXPECT_EQ(r.Rows, expected);
}

TEST(XlsxReader, UsedRangeIsATableFromTheFirstRowToTheLast)
{
    // Each row as far as its own last value: what is held follows the cells that are there.
    const TWorkbookFile file(WorkbookParts(
        {InlineRow(2, {QStringLiteral("a"), QString(), QStringLiteral("c")}) + InlineRow(4, {QStringLiteral("d")})}));
    // The place in the list is the row number less one, so rows 1 and 3, which the sheet does not
    // have, stand as empty lists and "d" of row 4 is at index 3.
    const QList<QStringList> range = TQivXlsxReader::ReadUsedRange(file.Path());
    const QList<QStringList> expected{{}, {QStringLiteral("a"), QString(), QStringLiteral("c")}, {}, {QStringLiteral("d")}};
    EXPECT_EQ(range, expected);
}

TEST(XlsxReader, ASheetIsFoundByItsName)
{
    const TWorkbookFile file(WorkbookParts({InlineRow(1, {QStringLiteral("første")}), InlineRow(2, {QStringLiteral("andre")})}));
    bool found = false;
    EXPECT_EQ(TQivXlsxReader::ReadUsedRange(file.Path(), {}, QStringLiteral("Ark2"), &found),
              (QList<QStringList>{{}, {QStringLiteral("andre")}}));
    EXPECT_TRUE(found);
    // found is still true from the call above, so this also shows that a name that is not there
    // sets it back to false.
    EXPECT_TRUE(TQivXlsxReader::ReadUsedRange(file.Path(), {}, QStringLiteral("Finnes ikke"), &found).isEmpty());
    EXPECT_FALSE(found);
    // The first sheet stays the first, whatever else the workbook holds.
    EXPECT_EQ(TQivXlsxReader::ReadUsedRange(file.Path()), (QList<QStringList>{{QStringLiteral("første")}}));
}

TEST(XlsxReader, UsedRangeHoldsTheCellsThereNotTheArea)
{
    // Two cells at opposite corners of the largest sheet: a file of about a kilobyte.
    const TWorkbookFile corners(WorkbookParts({InlineRow(1, {QStringLiteral("Filnavn")}) +
                                               "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>x</t></is></c></row>"}));
    ASSERT_LT(corners.Bytes().size(), 2000);
    const QList<QStringList> range = TQivXlsxReader::ReadUsedRange(corners.Path());
    // One list for each row up to the last, 1048576, though only two rows hold anything. XFD is
    // column 24*676 + 6*26 + 4 = 16384, which is the length of the last row.
    ASSERT_EQ(range.size(), 1048576);
    EXPECT_EQ(range.first(), QStringList{QStringLiteral("Filnavn")});
    EXPECT_TRUE(range[1].isEmpty());
    EXPECT_EQ(range.last().size(), 16384);
    EXPECT_EQ(range.last().last(), QStringLiteral("x"));

    // More cells than the caller holds are refused while reading, the empty ones before a
    // row's last value counted.
    TQivXlsxReader::TLimits limits;
    // The sheet below counts as six cells: two in row 1, and four in row 2, where the two empty
    // ones before "f" count too.
    limits.MaxCells = 5;
    const TWorkbookFile six(WorkbookParts({InlineRow(1, {QStringLiteral("a"), QStringLiteral("b")}) +
                                           InlineRow(2, {QStringLiteral("c"), QString(), QString(), QStringLiteral("f")})}));
    try {
        TQivXlsxReader::ReadUsedRange(six.Path(), limits);
        ADD_FAILURE() << "a sheet of six cells read with room for five";
    } catch (const EQivXlsx& e) {
        EXPECT_EQ(e.Message(), QivXlsxTekst::ForMangeCeller.arg(5));
    }
    // The limit is inclusive: six cells fit in room for six.
    limits.MaxCells = 6;
    EXPECT_EQ(TQivXlsxReader::ReadUsedRange(six.Path(), limits).size(), 2);
}

TEST(XlsxReader, DayNumbersAreDates)
{
    // Day 60 is 29 February 1900 in the spreadsheet's calendar, a day that never was, so it gives
    // no date, while 59 and 61 are the days on either side. A fraction is the time of day and is
    // dropped. Below 1 and past 2958465, the last day of 9999, the date is invalid.
    const QList<QPair<double, QDate>> cases{
        {1, QDate(1900, 1, 1)},     {59, QDate(1900, 2, 28)}, {61, QDate(1900, 3, 1)},
        {45000, QDate(2023, 3, 15)}, {45000.75, QDate(2023, 3, 15)}, {2958465, QDate(9999, 12, 31)},
        {60, QDate()},               {0, QDate()},             {-3, QDate()}, {2958466, QDate()}};
    for (const auto& [serial, date] : cases)
        EXPECT_EQ(QivXlsxSerialToDate(serial), date) << serial;
}

TEST(XlsxReader, RefusesDamagedAndHostileFiles)
{
    const std::vector<TZipPart> good = WorkbookParts({InlineRow(1, {QStringLiteral("Filnavn")})});
    // The good workbook less the one part at this path.
    auto without = [&](const QString& path) {
        std::vector<TZipPart> parts;
        for (const TZipPart& p : good)
            if (p.Path != path)
                parts.push_back(p);
        return parts;
    };
    // The good workbook with the XML of its worksheet replaced, everything around it left whole,
    // so that a refusal comes from the sheet itself.
    auto withSheet = [&](const QByteArray& sheet) {
        std::vector<TZipPart> parts = good;
        for (TZipPart& p : parts)
            if (p.Path.startsWith(QLatin1String("xl/worksheets/")))
                p.Data = sheet;
        return parts;
    };
    // Fifty megabytes of one letter pack into a few kilobytes: honest about its size, and lying.
    const QByteArray huge(50 * 1024 * 1024, 'a');
    // Complete XML whose only trouble is its size, so the refusal must be ForStort and not one
    // about damage.
    std::vector<TZipPart> bomb = withSheet("<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>" + huge +
                                           "</t></is></c></row></sheetData></worksheet>");
    std::vector<TZipPart> liar = good;
    for (TZipPart& p : liar)
        if (p.Path.startsWith(QLatin1String("xl/worksheets/"))) {
            // The data is already deflated here and the claimed size is set by hand: the entry
            // says 2000 bytes and unpacks to over 50 MB. It is refused as no spreadsheet, not as
            // too large.
            p.Data = RawDeflate("<worksheet><sheetData>" + huge);
            p.ClaimedSize = 2000;
        }
    const QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    // Each message is compared whole, so a file refused for another reason than the one meant
    // fails its case. The shared text asked for is index 3 in a workbook without any, and XFE is
    // the column just past the last, XFD.
    const struct {
        const char* Case;
        std::vector<TZipPart> Parts;
        QString Message;
    } cases[] = {
        {"no workbook", without(QStringLiteral("xl/workbook.xml")), QivXlsxTekst::IkkeRegneark},
        {"the sheet missing", without(sheetPath), QivXlsxTekst::ArkMangler + sheetPath},
        {"no sheet", WorkbookParts({}), QivXlsxTekst::IngenArk},
        {"a zip bomb", bomb, QivXlsxTekst::ForStort},
        {"an entry larger than it claims", liar, QivXlsxTekst::IkkeRegneark},
        {"sheet XML cut short", withSheet("<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>x"),
         QivXlsxTekst::Skadet + QStringLiteral("delen xl/worksheets/sheet1.xml slutter for tidlig.")},
        {"a shared text that is not there", withSheet("<worksheet><sheetData><row><c t=\"s\"><v>3</v></c></row></sheetData></worksheet>"),
         QivXlsxTekst::Skadet + QStringLiteral("en celle viser til en tekst som ikke finnes.")},
        {"rows out of order",
         withSheet("<worksheet><sheetData><row r=\"2\"/><row r=\"1\"/></sheetData></worksheet>"),
         QivXlsxTekst::Skadet + QStringLiteral("radene står ikke i rekkefølge.")},
        {"a cell beyond the sheet",
         withSheet("<worksheet><sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>"),
         QivXlsxTekst::Skadet + QStringLiteral("ugyldig cellereferanse XFE1.")},
    };
    for (const auto& c : cases) {
        const TRead r = Read(c.Parts);
        EXPECT_EQ(r.Error, c.Message) << c.Case;
    }
    // Not a zip at all, and a good workbook cut short.
    const QByteArray whole = TWorkbookFile(good).Bytes();
    // Plain text, a zip without its end, where its directory of entries stands, and no bytes at
    // all: the three get the same message.
    for (const QByteArray& bytes : {QByteArray("Filnavn;Motiv\n"), whole.left(whole.size() * 2 / 3), QByteArray()}) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // Made outside the try: the refusal is expected from ReadFirstSheet, not from the
        // constructor.
        TQivXlsxReader reader(&buffer);
        try {
            reader.ReadFirstSheet([](int, const QStringList&) { return true; });
            ADD_FAILURE() << "read " << bytes.size() << " bytes";
        } catch (const EQivXlsx& e) {
            EXPECT_EQ(e.Message(), QivXlsxTekst::IkkeRegneark);
        }
    }
    try {
        TQivXlsxReader(QStringLiteral("/finnes/ikke.xlsx")).ReadFirstSheet([](int, const QStringList&) { return true; });
        ADD_FAILURE();
    } catch (const EQivXlsx& e) {
        // Only the start is compared, since more may follow the path in the message.
        EXPECT_TRUE(e.Message().startsWith(QivXlsxTekst::KanIkkeAapne + QStringLiteral("/finnes/ikke.xlsx"))) << e.what();
    }
}

TEST(XlsxReader, ReadsALargeSheetWithFlatMemoryAndStopsWhenAsked)
{
    // Rows of eight cells, with texts that mostly differ from row to row.
    auto sheet = [](int rows) {
        QByteArray data;
        for (int r = 1; r <= rows; ++r)
            data += InlineRow(r, {QStringLiteral("IMG_%1.tif").arg(r), QStringLiteral("Motiv nummer %1").arg(r),
                                  QStringLiteral("S-%1").arg(r), QStringLiteral("Nord"), QStringLiteral("R%1").arg(r % 7),
                                  QStringLiteral("L%1").arg(r), QStringLiteral("Ola Nordmann"), QStringLiteral("01.02.2003")});
        return data;
    };
    // Gives the most memory held during the reading beyond what was held before it. The peak is
    // first brought down to the present level, or an earlier, higher peak would be counted, such
    // as that of building the workbooks.
    auto peakWhileReading = [](const TWorkbookFile& file, int& rows) {
        KolvaneFuzz::tMeter.peak = KolvaneFuzz::tMeter.current;
        const long long start = KolvaneFuzz::tMeter.current;
        rows = 0;
        TQivXlsxReader reader(file.Path());
        reader.ReadFirstSheet([&](int, const QStringList& ACells) {
            // Only rows with all eight cells count, so a lost row and a short one both show in the
            // number.
            rows += ACells.size() == 8 ? 1 : 0;
            return true;
        });
        return KolvaneFuzz::tMeter.peak - start;
    };
    const TWorkbookFile small(WorkbookParts({sheet(5000)}));
    const TWorkbookFile large(WorkbookParts({sheet(50000)}));
    int smallRows = 0, largeRows = 0;
    const long long smallPeak = peakWhileReading(small, smallRows);
    const long long largePeak = peakWhileReading(large, largeRows);
    EXPECT_EQ(smallRows, 5000);
    EXPECT_EQ(largeRows, 50000);
    // Without counted allocations the meter says nothing about memory, and only the row counts are
    // checked.
    if (KolvaneFuzz::CountsAllocations()) {
        // The sheet of 50,000 rows unpacks to some 20 MB; reading it takes what a few rows take.
        EXPECT_LT(largePeak, 4 * 1024 * 1024) << largePeak;
        // Ten times the rows may take at most twice the memory and 256 KB: a small peak of 300 KB
        // allows 856 KB, while memory that followed the rows would come near 3000 KB.
        EXPECT_LT(largePeak, smallPeak * 2 + 256 * 1024) << smallPeak << " " << largePeak;
    }
    int seen = 0;
    TQivXlsxReader reader(large.Path());
    // The callback gives false at the tenth row, and it must not be called again after that: seen
    // would become 11.
    reader.ReadFirstSheet([&](int, const QStringList&) { return ++seen < 10; });
    EXPECT_EQ(seen, 10);
}

TEST(XlsxReader, ANumberShownAsADateIsTheDate)
{
    // The s of a cell is an index from 0 into cellXfs of the styles below: 1 is the built-in date
    // format 14, 2 the workbook's own date format 164, and 3 is format 165, a number with a text
    // before it. D1 has no s.
    std::vector<TZipPart> parts = WorkbookParts(
        {"<row r=\"1\"><c r=\"A1\" s=\"1\"><v>2416</v></c><c r=\"B1\" s=\"2\"><v>45000.5</v></c><c r=\"C1\" s=\"3\"><v>2416</v></c>"
         "<c r=\"D1\"><v>2416</v></c><c r=\"E1\" s=\"1\"><v>-5</v></c></row>"});
    parts.push_back({QStringLiteral("xl/styles.xml"),
                     "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"2\">"
                     "<numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\"/><numFmt numFmtId=\"165\" formatCode=\"&quot;Nr &quot;0\"/>"
                     "</numFmts><cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
                     "</cellXfs></styleSheet>"});
    const TRead r = Read(parts);
    ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    ASSERT_EQ(r.Rows.size(), 1);
    // The same 2416 is a date in A1 and a number in C1 and D1, by format alone. The half day of
    // 45000.5 is dropped, and -5, which is no day number, stays a number though its format is a
    // date's.
    EXPECT_EQ(r.Rows[0].second, (QStringList{QStringLiteral("1906-08-12"), QStringLiteral("2023-03-15"), QStringLiteral("2416"),
                                             QStringLiteral("2416"), QStringLiteral("-5")}));
}

TEST(XlsxReader, ANumberIsTheShortestTextThatGivesItBack)
{
    // Numbers written as they would be read back are given as written; any other is written anew
    // at 15 digits. Many numbers of every shape are checked against that rule.
    const QList<QPair<QByteArray, QString>> cases{
        {"20001", QStringLiteral("20001")},       {"0.5", QStringLiteral("0.5")},
        {"-0.25", QStringLiteral("-0.25")},       {"0.0001", QStringLiteral("0.0001")},
        {"0.00001", QStringLiteral("1e-05")},     {"123456789012345", QStringLiteral("123456789012345")},
        {"1234567890123456", QStringLiteral("1.23456789012346e+15")},
        {"007", QStringLiteral("7")},             {"1.50", QStringLiteral("1.5")},
        {"1.", QStringLiteral("1")},              {"0.30000000000000004", QStringLiteral("0.3")},
        {"12345678901234.5", QStringLiteral("12345678901234.5")},
        {"1234567890123.456", QStringLiteral("1234567890123.46")}};
    // A fixed seed, so that each run checks the same numbers and a failure can be repeated.
    QRandomGenerator random(11);
    QList<QByteArray> written;
    // The cases go first, so that their index in written, and in what is read, is their index in
    // cases.
    for (const auto& c : cases)
        written << c.first;
    written << "-0" << "0" << "-0.0" << ".5" << "5e3" << " 12 ";
    while (written.size() < 3000) {
        QByteArray w = random.bounded(3) == 0 ? "-" : "";
        // One to 17 digits, as the upper bound is not included, with zeros more frequent than
        // other digits so that leading and trailing ones are common.
        for (int i = random.bounded(1, 18); i > 0; --i)
            w += char('0' + (random.bounded(3) == 0 ? 0 : random.bounded(10)));
        if (random.bounded(2)) {
            w += '.';
            // There may be no digit after the point, which gives numbers such as "12.".
            for (int i = random.bounded(0, 18); i > 0; --i)
                w += char('0' + (random.bounded(3) == 0 ? 0 : random.bounded(10)));
        }
        written << w;
    }
    QByteArray data;
    // A hundred cells to a row, 30 rows for the 3000 numbers. The cells have no references and so
    // follow each other from column A.
    for (int r = 0; r * 100 < written.size(); ++r) {
        data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = r * 100; c < qMin(written.size(), (r + 1) * 100); ++c)
            data += "<c><v>" + written[c] + "</v></c>";
        data += "</row>";
    }
    const TRead r = Read(WorkbookParts({data}));
    ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    QStringList read;
    for (const auto& row : r.Rows)
        read += row.second;
    // Must hold before the loops below, which use the same index in both lists.
    ASSERT_EQ(read.size(), written.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(read[i], cases[i].second) << cases[i].first.constData();
    for (int i = 0; i < written.size(); ++i) {
        const QString text = QString::fromLatin1(written[i]);
        bool ok = false;
        const double v = text.toDouble(&ok);
        // The rule itself, reckoned here apart from the reader: what parses as a number is written
        // at 15 digits, anything else is the text without spaces around it.
        EXPECT_EQ(read[i], ok ? QString::number(v, 'g', 15) : text.trimmed()) << written[i].constData();
    }
}
