/*
 * Reads one worksheet of an xlsx file as a stream and hands its rows, as texts, to a callback. A
 * read opens the zip, finds the sheet through the workbook and its relations, loads the shared
 * strings and date styles, and only then walks the sheet, whose cells refer to both by index. TZip
 * serves these steps with one open entry at a time and checks sizes while unpacking. Damage or
 * excess that is found ends the read with EQivXlsx. ReadUsedRange gathers the rows in a list where
 * the index is the row number less one.
 */
#include "forms/QIV_XlsxReader.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>

#include <cmath>
#include <unzip.h>

namespace {

// The zip library reads through these, so a file and a block in memory go the same way.
voidpf ZOpen(voidpf opaque, const void*, int) { return opaque; }
// A failed read is told as 0 bytes, which the zip library sees as fewer than it asked for.
uLong ZRead(voidpf, voidpf stream, void* buf, uLong size)
{
    const qint64 n = static_cast<QIODevice*>(stream)->read(static_cast<char*>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}
uLong ZWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<QIODevice*>(stream)->pos()); }
// Turns the three origins into one absolute position and refuses any outside the device: in 100
// bytes, 20 on from position 90 would be 110, so the answer is -1 and the position stays.
long ZSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* d = static_cast<QIODevice*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = d->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = d->size();
    const qint64 to = base + qint64(offset);
    return to < 0 || to > d->size() || !d->seek(to) ? -1 : 0;
}
// Nothing is closed here, as the device belongs to the caller or to TZip::File and not to the zip
// library.
int ZClose(voidpf, voidpf) { return 0; }
int ZError(voidpf, voidpf) { return 0; }

// A missing attribute gives an empty string, the same as one written empty.
QString Attr(const QXmlStreamReader& x, const char* name) { return x.attributes().value(QLatin1String(name)).toString(); }

// Whether an element's or attribute's name is that ASCII name. Inline, since a sheet compares a
// few names for every cell it holds.
inline bool Is(QStringView AName, const char* AAscii)
{
    // The zero at the end of the ASCII name is tested first, so a longer AName never reads past
    // it; the last line refuses an AName that is only the beginning, such as "r" against "row".
    for (qsizetype i = 0; i < AName.size(); ++i)
        if (AAscii[i] == 0 || AName[i].unicode() != char16_t(AAscii[i]))
            return false;
    return AAscii[AName.size()] == 0;
}

// "BC12" -> column 55, row 12; false for anything else or beyond the sheet's bounds.
bool CellRef(QStringView ref, int& ARow, int& ACol)
{
    int i = 0, col = 0, row = 0;
    // Letters count as digits of base 26 that begin at 1: "BC" is 2 * 26 + 3 = 55. A fourth letter
    // is left for the digit loop, which refuses it.
    while (i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z' && i < 3)
        col = col * 26 + (ref[i++].unicode() - 'A' + 1);
    if (col == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        // Testing the row before it grows keeps it from overflowing: it can reach 10485769 at most
        // before the next digit is refused.
        if (ref[i] < u'0' || ref[i] > u'9' || row > 1048576)
            return false;
        row = row * 10 + (ref[i].unicode() - '0');
    }
    if (col > 16384 || row < 1 || row > 1048576)
        return false;
    // The results are written only on success, so a refused reference leaves the caller's values
    // as they were.
    ARow = row;
    ACol = col;
    return true;
}

// Whether a written number is already the shortest text that gives it back at 15 digits: an
// integer or decimal without exponent, leading or trailing zeros, of at most 15 significant
// digits, that the text of 15 digits would not write with an exponent (0.0001 and up).
bool PlainNumber(QStringView s)
{
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    const qsizetype intStart = i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        ++i;
    const qsizetype intLen = i - intStart;
    // Refuses ".5" and "007", which NumberText then converts and writes anew.
    if (intLen == 0 || (intLen > 1 && s[intStart] == u'0'))
        return false;
    const bool zeroInt = s[intStart] == u'0';
    if (i == s.size())
        return intLen <= 15 && !(zeroInt && intStart == 1); // "-0" is written anew
    // An exponent as in "1e5" stops here, and so does "1.50", whose last zero is not needed.
    if (s[i] != u'.' || s.back() == u'0')
        return false;
    const qsizetype fracStart = ++i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        ++i;
    if (i != s.size() || i == fracStart)
        return false;
    qsizetype significant = zeroInt ? 0 : intLen, zeros = 0;
    if (zeroInt) {
        // The loop cannot run off the end, since the last character is known to be a digit other
        // than 0.
        while (s[fracStart + zeros] == u'0')
            ++zeros;
        // "0.0001" has three zeros and passes; "0.00001" has four, and the conversion would write
        // it with an exponent.
        if (zeros > 3)
            return false;
    }
    // Zeros right after "0." are not significant: "0.0012" counts 4 - 2 = 2 digits, while "12.34"
    // counts 2 + 2 = 4.
    significant += i - fracStart - zeros;
    return significant <= 15;
}

// Spares the conversion for texts that would come out unchanged. The rest is rounded to 15 digits,
// so "0.30000000000000004" becomes "0.3" and "1.50" becomes "1.5"; what is no finite number is
// kept as trimmed text.
QString NumberText(const QString& written)
{
    if (PlainNumber(written))
        return written;
    bool ok = false;
    const double v = written.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return written.trimmed();
    return QString::number(v, 'g', 15);
}

} // namespace

QDate QivXlsxSerialToDate(double ASerial)
{
    // The comparison comes before the cast to an integer, so neither a huge value nor one that is
    // no number reaches it. The last day taken, 2958465, is 31.12.9999.
    if (!std::isfinite(ASerial) || ASerial < 1 || ASerial >= 2958466)
        return {};
    // Day 60 is 29.02.1900, a day that never was; the days from 1.3.1900 on count from 30.12.1899.
    const qint64 day = qint64(std::floor(ASerial));
    if (day == 60)
        return {};
    // The two starting days meet around the gap: 59 gives 28.02.1900 and 61 gives 01.03.1900. A
    // time of day has already gone with the rounding down.
    return day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
}

// The open container and the entry being read, with the checks on what it unpacks to.
struct TQivXlsxReader::TZip {
    // Filled only when the reader was given a file name; Device then points at it, and otherwise
    // at the caller's device.
    std::unique_ptr<QFile> File;
    QIODevice* Device = nullptr;
    unzFile Handle = nullptr;
    bool EntryOpen = false;
    // For the current entry: the unpacked and packed sizes its zip record claims, and the bytes
    // that have come out so far.
    qint64 Declared = 0, Packed = 0, Unpacked = 0;
    TLimits Limits;

    ~TZip()
    {
        // The entry is closed before the container, and both before File, which is destroyed only
        // after this body has run and is still read from until then.
        CloseEntry();
        if (Handle)
            unzClose(Handle);
    }
    void CloseEntry()
    {
        if (EntryOpen)
            unzCloseCurrentFile(Handle);
        EntryOpen = false;
    }
    // A hit also makes the entry the current one of the handle, which OpenEntry builds on. The 2
    // asks for a comparison without regard to case.
    bool Has(const QString& path) { return unzLocateFile(Handle, path.toUtf8().constData(), 2) == UNZ_OK; }
    void OpenEntry(const QString& path)
    {
        CloseEntry();
        if (!Has(path))
            throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("delen %1 mangler.").arg(path));
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(Handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(Handle) != UNZ_OK)
            throw EQivXlsx(QivXlsxTekst::IkkeRegneark);
        EntryOpen = true;
        Declared = qint64(info.uncompressed_size);
        Packed = qint64(info.compressed_size);
        Unpacked = 0;
        // Judged on the claimed sizes before anything is unpacked. The ratio counts only above
        // SmallEntryBytes, as small parts may pack very well; with a ratio of 100, say, 1000
        // packed bytes may claim up to 100000. A packed size of 0 is measured as 1.
        if (Declared > Limits.MaxEntryBytes ||
            (Declared > Limits.SmallEntryBytes && Declared > Limits.MaxRatio * qMax<qint64>(Packed, 1)))
            throw EQivXlsx(QivXlsxTekst::ForStort);
    }
    // The next piece of the open entry; empty at its end.
    QByteArray Next()
    {
        // Hands out up to 64 KB a call. The empty piece at the end has also closed the entry, so
        // OpenEntry must come before another call.
        QByteArray buf(64 * 1024, Qt::Uninitialized);
        const int n = unzReadCurrentFile(Handle, buf.data(), unsigned(buf.size()));
        if (n < 0)
            throw EQivXlsx(QivXlsxTekst::IkkeRegneark);
        Unpacked += n;
        // An entry that unpacks to more than it claims is lying about its size.
        if (Unpacked > Declared)
            throw EQivXlsx(QivXlsxTekst::ForStort);
        buf.truncate(n);
        if (n == 0) {
            // The end: the data must be all the entry claims, and whole (the zip library stops
            // at the claimed size, so an entry packed to more fails on its checksum).
            EntryOpen = false;
            if (unzCloseCurrentFile(Handle) != UNZ_OK || Unpacked != Declared)
                throw EQivXlsx(QivXlsxTekst::IkkeRegneark);
        }
        return buf;
    }
    // For parts that are needed whole. The cap of 16 MB is held against the claimed size, and Next
    // in turn lets no entry grow past its claim.
    QByteArray ReadSmall(const QString& path)
    {
        OpenEntry(path);
        if (Declared > 16 * 1024 * 1024)
            throw EQivXlsx(QivXlsxTekst::ForStort);
        QByteArray all;
        for (QByteArray piece = Next(); !piece.isEmpty(); piece = Next())
            all += piece;
        CloseEntry();
        return all;
    }
};

TQivXlsxReader::TQivXlsxReader(const QString& AFileName) : fFileName(AFileName) {}
// The device is not owned: it must be open for reading, be able to seek, and outlive the reads.
TQivXlsxReader::TQivXlsxReader(QIODevice* ADevice) : fDevice(ADevice) {}
TQivXlsxReader::~TQivXlsxReader() = default;

void TQivXlsxReader::Open(TZip& AZip)
{
    AZip.Limits = fLimits;
    AZip.Device = fDevice;
    if (!AZip.Device) {
        AZip.File = std::make_unique<QFile>(fFileName);
        if (!AZip.File->open(QIODevice::ReadOnly))
            throw EQivXlsx(QivXlsxTekst::KanIkkeAapne + fFileName + QStringLiteral(": ") + AZip.File->errorString());
        AZip.Device = AZip.File.get();
    }
    // The caller may have read from the device already, and one that cannot go back to its start
    // is of no use to the zip library.
    if (!AZip.Device->seek(0))
        throw EQivXlsx(QivXlsxTekst::IkkeRegneark);
    zlib_filefunc64_def io{};
    io.zopen64_file = ZOpen;
    io.zread_file = ZRead;
    io.zwrite_file = ZWrite;
    io.ztell64_file = ZTell;
    io.zseek64_file = ZSeek;
    io.zclose_file = ZClose;
    io.zerror_file = ZError;
    // ZOpen returns this pointer as the stream, and so the device reaches the reading, telling and
    // seeking functions.
    io.opaque = AZip.Device;
    AZip.Handle = unzOpen2_64("", &io);
    if (!AZip.Handle)
        throw EQivXlsx(QivXlsxTekst::IkkeRegneark);
}

namespace {

// A path of the relations (absolute "/xl/..." or relative to "xl/") as the zip names it.
QString PartPath(const QString& target)
{
    // Both "/xl/worksheets/a.xml" and "./worksheets/a.xml" become "xl/worksheets/a.xml".
    QString t = target;
    if (t.startsWith(u'/'))
        return t.mid(1);
    while (t.startsWith(QStringLiteral("./")))
        t = t.mid(2);
    return QStringLiteral("xl/") + t;
}

// Does not return, so callers need no way on after it.
void XmlFailed(const QXmlStreamReader& x)
{
    throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("feil i XML på linje %1 (%2)").arg(x.lineNumber()).arg(x.errorString()));
}

} // namespace

QString TQivXlsxReader::FirstSheetPath(TZip& AZip, QString& ASharedStrings)
{
    return SheetPath(AZip, ASharedStrings, QString());
}

// Goes in two steps: workbook.xml gives the relation id for the sheet's name, and the relations
// give the path for that id, with the shared strings found on the way. An empty name takes the
// first sheet. A name not found gives an empty path, but a workbook without sheets is an error.
QString TQivXlsxReader::SheetPath(TZip& AZip, QString& ASharedStrings, const QString& AName)
{
    if (!AZip.Has(QStringLiteral("xl/workbook.xml")))
        throw EQivXlsx(QivXlsxTekst::IkkeRegneark);
    QString firstId;
    bool any = false;
    {
        QXmlStreamReader x(AZip.ReadSmall(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd() && firstId.isEmpty()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet")) {
                any = true;
                // The name must match exactly, upper and lower case included.
                if (!AName.isEmpty() && Attr(x, "name") != AName)
                    continue;
                const QXmlStreamAttributes attributes = x.attributes();
                // Compared without its prefix, so "r:id" is found whatever prefix the workbook
                // uses; "sheetId" is another name and is passed over.
                for (const auto& a : attributes)
                    if (a.name() == QLatin1String("id"))
                        firstId = a.value().toString();
                if (firstId.isEmpty())
                    throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("arbeidsarket har ingen henvisning."));
            }
        }
        // The loop ends at the wanted sheet, so only an XML error met before it is raised.
        if (x.hasError() && firstId.isEmpty())
            XmlFailed(x);
    }
    if (firstId.isEmpty() && (!any || AName.isEmpty()))
        throw EQivXlsx(QivXlsxTekst::IngenArk);
    if (firstId.isEmpty())
        return QString(); // no sheet of that name
    QString sheet;
    ASharedStrings.clear();
    if (AZip.Has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader x(AZip.ReadSmall(QStringLiteral("xl/_rels/workbook.xml.rels")));
        // Reading goes on after the sheet is found, since the relation for the shared strings may
        // come later.
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("Relationship"))
                continue;
            if (Attr(x, "Id") == firstId)
                sheet = PartPath(Attr(x, "Target"));
            else if (Attr(x, "Type").endsWith(QLatin1String("/sharedStrings")))
                ASharedStrings = PartPath(Attr(x, "Target"));
        }
        if (x.hasError())
            XmlFailed(x);
    }
    // A workbook without a relations part ends here too, as the path was never filled; the message
    // then names the relation id.
    if (sheet.isEmpty() || !AZip.Has(sheet))
        throw EQivXlsx(QivXlsxTekst::ArkMangler + (sheet.isEmpty() ? firstId : sheet));
    // With no relation for them, the shared strings are looked for under their usual name. If they
    // are not there either, the path stays empty and ReadSharedStrings leaves an empty table.
    if (ASharedStrings.isEmpty() && AZip.Has(QStringLiteral("xl/sharedStrings.xml")))
        ASharedStrings = QStringLiteral("xl/sharedStrings.xml");
    return sheet;
}

namespace {

// Runs the XML reader over an entry, handing it the next piece whenever it runs dry.
template <class OnToken>
void StreamEntry(TQivXlsxReader::TZip& zip, const QString& path, OnToken onToken)
{
    zip.OpenEntry(path);
    QXmlStreamReader x;
    bool ended = false;
    while (true) {
        const QXmlStreamReader::TokenType t = x.readNext();
        if (t == QXmlStreamReader::Invalid) {
            // A premature end only means that the XML reader has used up what it was given, and it
            // goes on once more data is added. Any other error is a real one.
            if (x.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                XmlFailed(x);
            // The entry had already ended when the reader asked again, so the document itself is
            // cut short. This also keeps Next from being called on a closed entry.
            if (ended)
                throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("delen %1 slutter for tidlig.").arg(path));
            const QByteArray piece = zip.Next();
            if (piece.isEmpty())
                ended = true;
            else
                x.addData(piece);
            continue;
        }
        if (t == QXmlStreamReader::EndDocument)
            break;
        // The handler stops the walk by returning false; the close below then gives up the rest of
        // the entry.
        if (!onToken(x))
            break;
    }
    zip.CloseEntry();
}

} // namespace

void TQivXlsxReader::ReadSharedStrings(TZip& AZip, const QString& APath)
{
    fShared.clear();
    if (APath.isEmpty())
        return;
    QString current;
    // An item's text is all its t elements joined, so runs of "Ab" and "c" give "Abc". Those
    // inside rPh are phonetic readings and are left out.
    bool inItem = false, inText = false;
    int depthPhonetic = 0;
    qint64 chars = 0;
    StreamEntry(AZip, APath, [&](QXmlStreamReader& x) {
        if (x.isStartElement()) {
            const QStringView n = x.name();
            if (Is(n, "si")) {
                inItem = true;
                current.clear();
            } else if (Is(n, "rPh")) {
                ++depthPhonetic;
            } else if (Is(n, "t") && inItem && depthPhonetic == 0) {
                inText = true;
            }
        } else if (x.isEndElement()) {
            const QStringView n = x.name();
            if (Is(n, "si")) {
                // A flat 8 is added for each string, so that empty ones count against the limit
                // too: three strings of 10 characters count as 54.
                chars += current.size() + 8;
                if (chars > fLimits.MaxSharedStringChars)
                    throw EQivXlsx(QivXlsxTekst::ForStort);
                // Empty strings are kept as well, since cells point at a string by its position.
                fShared.append(current);
                inItem = false;
            } else if (Is(n, "rPh")) {
                --depthPhonetic;
            } else if (Is(n, "t")) {
                inText = false;
            }
        } else if (x.isCharacters() && inText) {
            current += x.text();
            // Measured while the text grows, so an overlong one is stopped before its end is
            // reached.
            if (current.size() > 32767 * 4)
                throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("en tekst er lengre enn et regneark tillater."));
        }
        return true;
    });
}

namespace {

// Whether a number format shows a date: the built-in date formats, or a format of its own with
// day, month or year in it (outside quoted texts and brackets).
bool DateFormat(int AId, const QString& ACode)
{
    if ((AId >= 14 && AId <= 22) || (AId >= 45 && AId <= 47))
        return true;
    // The letters that decide are d and y: "dd.mm.yyyy" is a date at its first letter, while the d
    // in "[Red]0.00" stands in brackets and does not count.
    bool quoted = false, bracket = false;
    for (QChar c : ACode) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            bracket = true;
        else if (!quoted && c == u']')
            bracket = false;
        else if (!quoted && !bracket && (c == u'd' || c == u'D' || c == u'y' || c == u'Y'))
            return true;
    }
    return false;
}

} // namespace

void TQivXlsxReader::ReadStyles(TZip& AZip)
{
    fDateStyles.clear();
    const QString path = QStringLiteral("xl/styles.xml");
    // Without a styles part the list stays empty, and numbers are then never read as dates.
    if (!AZip.Has(path))
        return;
    QHash<int, QString> codes;
    // Elements named xf also stand in cellStyleXfs. Counting those would shift the positions, and
    // a cell's style is a position in cellXfs alone.
    bool inXfs = false;
    StreamEntry(AZip, path, [&](QXmlStreamReader& x) {
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                codes.insert(Attr(x, "numFmtId").toInt(), Attr(x, "formatCode"));
            else if (x.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (inXfs && x.name() == QLatin1String("xf")) {
                const int id = Attr(x, "numFmtId").toInt();
                // A built-in format has no code of its own in the part, so the lookup gives an
                // empty one and the id decides.
                fDateStyles.append(DateFormat(id, codes.value(id)));
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        }
        return true;
    });
}

namespace {

// What a cell's type attribute makes of its value.
enum class TCellType { Number, Shared, Truth, Text };

// A missing or unknown type counts as a number.
TCellType CellType(QStringView t)
{
    if (Is(t, "s"))
        return TCellType::Shared;
    if (Is(t, "b"))
        return TCellType::Truth;
    if (Is(t, "inlineStr") || Is(t, "str") || Is(t, "e"))
        return TCellType::Text;
    return TCellType::Number;
}

// The first attribute of each of the names, read once from the element's attributes.
template <std::size_t N>
void Attrs(const QXmlStreamReader& x, const char* const (&names)[N], QStringView (&values)[N])
{
    // Held as const: walking a temporary list would copy every attribute of every cell.
    const QXmlStreamAttributes attributes = x.attributes();
    // The values must come in as null, since null marks a name not met yet. That is why an
    // attribute written empty is stored as an empty view that is not null.
    for (const QXmlStreamAttribute& a : attributes) {
        const QStringView name = a.qualifiedName();
        for (std::size_t i = 0; i < N; ++i)
            if (values[i].isNull() && Is(name, names[i])) {
                values[i] = a.value().isNull() ? QStringView(u"") : a.value();
                break;
            }
    }
}

} // namespace

// Collects the cells while a row's tokens pass and hands the row on at its end tag. Row and column
// numbers must rise throughout, so a row goes out once at most and a cell can be placed by
// appending. The shared strings and date styles must have been read before.
void TQivXlsxReader::ReadSheet(TZip& AZip, const QString& APath, const TRowHandler& ARow)
{
    // The row being read; cells placed by their column.
    QStringList cells;
    // colNo is the column of the latest cell, also of one without text, so it can be ahead of the
    // length of cells.
    int rowNo = 0, prevRow = 0, colNo = 0;
    bool inRow = false, inCell = false, inValue = false, inInline = false;
    int phonetic = 0;
    TCellType type = TCellType::Number;
    QString value;
    int style = 0;
    bool stop = false;
    constexpr int MaxColumns = 16384;
    auto finishRow = [&]() {
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        // A row without any text is not handed on, so the handler can see gaps in the row numbers.
        if (!cells.isEmpty()) {
            fLastRow = rowNo;
            // Rows rise, so the latest is the last; widths vary, so the widest has to be kept.
            fLastColumn = qMax(fLastColumn, int(cells.size()));
            if (!ARow(rowNo, cells))
                stop = true;
        }
        cells.clear();
    };
    auto cellText = [&]() -> QString {
        if (value.isEmpty())
            return value; // a cell with a style and no value
        switch (type) {
        case TCellType::Shared: {
            bool ok = false;
            // An index outside the table is an error and not an empty text, as the cell would
            // otherwise lose its content unseen.
            const int i = QStringView(value).trimmed().toInt(&ok);
            if (!ok || i < 0 || i >= fShared.size())
                throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("en celle viser til en tekst som ikke finnes."));
            return fShared.at(i);
        }
        case TCellType::Truth:
            return QStringView(value).trimmed() == QLatin1String("1") ? QivXlsxTekst::Sann : QivXlsxTekst::Usann;
        case TCellType::Text:
            // The text may be given away, since value is cleared when the next cell begins.
            return std::move(value);
        case TCellType::Number:
            break;
        }
        // A style beyond the list counts as no date.
        if (style >= 0 && style < fDateStyles.size() && fDateStyles[style]) {
            // A number shown as a date: the date itself, so it is never taken for a plain number.
            const QDate d = QivXlsxSerialToDate(value.toDouble());
            // A serial that gives no day, such as 0.5 for a mere time or 60, falls through and is
            // written as a number.
            if (d.isValid())
                return d.toString(Qt::ISODate);
        }
        return NumberText(value);
    };
    StreamEntry(AZip, APath, [&](QXmlStreamReader& x) {
        if (x.isStartElement()) {
            const QStringView n = x.name();
            if (Is(n, "row")) {
                inRow = true;
                static const char* const names[] = {"r"};
                QStringView a[1];
                Attrs(x, names, a);
                const QStringView r = a[0];
                // A row without a number follows the one before: after row 4 it is row 5.
                int next = prevRow + 1;
                if (!r.isEmpty()) {
                    bool ok = false;
                    next = r.toInt(&ok);
                    if (!ok || next < 1 || next > 1048576)
                        throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("ugyldig radnummer %1.").arg(r.left(20)));
                }
                // An equal number is refused as well, so no row can come twice.
                if (next <= prevRow)
                    throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("radene står ikke i rekkefølge."));
                rowNo = prevRow = next;
                colNo = 0;
            } else if (Is(n, "c") && inRow) {
                inCell = true;
                static const char* const names[] = {"t", "s", "r"};
                QStringView a[3];
                Attrs(x, names, a);
                type = CellType(a[0]);
                // No style attribute gives 0, the first style.
                style = a[1].toInt();
                value.clear();
                const QStringView ref = a[2];
                // A cell without a reference takes the next column; with one, CellRef replaces
                // both values.
                int r = rowNo, c = colNo + 1;
                if (!ref.isEmpty() && !CellRef(ref, r, c))
                    throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("ugyldig cellereferanse %1.").arg(ref.left(20)));
                // The reference must name this row and a column further right: after C, a cell in
                // B fails because 2 is not above 3.
                if (r != rowNo || c <= colNo || c > MaxColumns)
                    throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("cellen %1 står på feil plass.").arg(ref.left(20)));
                colNo = c;
            } else if (inCell && Is(n, "v")) {
                // Text is collected only inside v, or inside t within is, so a formula in the cell
                // is passed over.
                inValue = true;
            } else if (inCell && Is(n, "is")) {
                inInline = true;
            } else if (inInline && Is(n, "rPh")) {
                ++phonetic;
            } else if (inInline && Is(n, "t") && phonetic == 0) {
                inValue = true;
            }
        } else if (x.isEndElement()) {
            const QStringView n = x.name();
            if (Is(n, "row")) {
                finishRow();
                inRow = false;
            } else if (Is(n, "c") && inCell) {
                QString text = cellText();
                if (!text.isEmpty()) {
                    // Columns skipped on the way are filled in here: with texts in A and D, one
                    // cell stands when D comes, and two empty ones are put in before it.
                    while (cells.size() < colNo - 1)
                        cells.append(QString());
                    cells.append(std::move(text));
                }
                inCell = false;
            } else if (Is(n, "v") || Is(n, "t")) {
                inValue = false;
            } else if (Is(n, "rPh")) {
                --phonetic;
            } else if (Is(n, "is")) {
                inInline = false;
            }
        } else if (x.isCharacters() && inValue) {
            // One text can come as several tokens, for instance when a piece of the entry ends
            // within it, so it is added up and measured as it grows.
            value += x.text();
            if (value.size() > 32767 * 4)
                throw EQivXlsx(QivXlsxTekst::Skadet + QStringLiteral("en celle er lengre enn et regneark tillater."));
        }
        return !stop;
    });
}

void TQivXlsxReader::ReadFirstSheet(const TRowHandler& ARow)
{
    // Cleared first, so that a reader used again does not answer with the extent of an earlier
    // sheet.
    fLastRow = fLastColumn = 0;
    // A local object, so the entry and the container are closed on every way out, exceptions
    // included.
    TZip zip;
    Open(zip);
    QString shared;
    const QString sheet = FirstSheetPath(zip, shared);
    ReadSharedStrings(zip, shared);
    ReadStyles(zip);
    ReadSheet(zip, sheet, ARow);
}

bool TQivXlsxReader::ReadNamedSheet(const QString& AName, const TRowHandler& ARow)
{
    fLastRow = fLastColumn = 0;
    TZip zip;
    Open(zip);
    QString shared;
    const QString sheet = SheetPath(zip, shared, AName);
    // A name not found is an answer and no error, given before strings and styles are read. An
    // empty name reads the first sheet.
    if (sheet.isEmpty())
        return false;
    ReadSharedStrings(zip, shared);
    ReadStyles(zip);
    ReadSheet(zip, sheet, ARow);
    return true;
}

QList<QStringList> TQivXlsxReader::ReadUsedRange(const QString& AFileName, const TLimits& ALimits)
{
    return ReadUsedRange(AFileName, ALimits, QString(), nullptr);
}

QList<QStringList> TQivXlsxReader::ReadUsedRange(const QString& AFileName, const TLimits& ALimits,
                                                 const QString& ASheetName, bool* AFound)
{
    TQivXlsxReader reader(AFileName);
    reader.SetLimits(ALimits);
    QList<QStringList> rows;
    qint64 cells = 0;
    const TRowHandler handler = [&](int ARow, const QStringList& ACells) {
        // Empty cells that fill gaps within a row count too: texts in A and D make four. The empty
        // rows put in below do not.
        cells += ACells.size();
        if (cells > ALimits.MaxCells)
            throw EQivXlsx(QivXlsxTekst::ForMangeCeller.arg(ALimits.MaxCells));
        // Keeps row n at index n - 1: when row 4 follows row 1, two empty rows are added for 2 and
        // 3.
        while (rows.size() < ARow - 1)
            rows.append(QStringList());
        rows.append(ACells);
        return true;
    };
    if (ASheetName.isEmpty()) {
        reader.ReadFirstSheet(handler);
    } else {
        const bool found = reader.ReadNamedSheet(ASheetName, handler);
        // Set only when a sheet was asked for by name; otherwise the caller's value is left as it
        // was.
        if (AFound)
            *AFound = found;
    }
    return rows;
}

QList<QStringList> TQivXlsxReader::ReadUsedRange(const QString& AFileName)
{
    return ReadUsedRange(AFileName, TLimits());
}
