/*
 * Unpacks the needed XML parts of a workbook's zip archive into memory and walks them with stream
 * readers to fill one result struct. Order matters: shared strings are loaded before the sheet
 * because text cells refer to them by index, and the styles become lookup maps keyed by the index
 * each cell carries. Missing strings or styles are tolerated, while a missing sheet or malformed
 * sheet XML ends with Error set and Ok left false. Ok turns true only as the last step.
 */
#include "forms/XlsxReader.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

namespace {

// Succeeds only if the entry was read to its end: unzReadCurrentFile gives 0 there and a negative
// number on failure, which the last line tells apart. The 1 passed to unzLocateFile makes the name
// match case-sensitive. If the entry is not found, out keeps what it held.
bool readEntry(unzFile zip, const char* name, QByteArray& out)
{
    if (unzLocateFile(zip, name, 1) != UNZ_OK)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    out.clear();
    char buf[65536];
    int n;
    while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
        out.append(buf, n);
    unzCloseCurrentFile(zip);
    return n == 0;
}

// "B12" -> (11, 1)
QPair<int, int> cellRef(const QString& ref)
{
    // The letters are base 26 digits running from A=1 to Z=26, with no zero. "AB12" goes 1, then 1
    // * 26 + 2 = 28, giving column 27 and row 11. An empty reference gives (-1, -1).
    int col = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    return {ref.mid(i).toInt() - 1, col - 1};
}

} // namespace

// The whole part of the serial counts days and the fraction is the time of day: 1.5 becomes 31
// December 1899, 12:00. Counting from 30 December makes serials from 61 (1 March 1900) on agree
// with Excel, which counts a 29 February 1900 that never was. Adding 0.5 rounds to the nearest
// millisecond.
QDateTime XlsxSerialToDateTime(double ASerial)
{
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base.addMSecs(qint64(ASerial * 86400000.0 + 0.5));
}

TXlsxSheet XlsxReadFirstSheet(const QString& AFileName)
{
    TXlsxSheet sheet;
    unzFile zip = unzOpen(AFileName.toLocal8Bit().constData());
    if (!zip) {
        sheet.Error = QStringLiteral("not a zip file");
        return sheet;
    }
    QByteArray shared, styles, data;
    QStringList sharedStrings;
    if (readEntry(zip, "xl/sharedStrings.xml", shared)) {
        QXmlStreamReader x(shared);
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                // A string with mixed formatting is split into several runs, each with its own t,
                // so the pieces are joined until the si ends.
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                // One entry is added for each si, even an empty one, because cells refer to
                // strings by position.
                sharedStrings << current;
                inSi = false;
            }
        }
    }
    if (readEntry(zip, "xl/styles.xml", styles)) {
        QXmlStreamReader x(styles);
        QHash<int, QString> numFmts;
        QVector<bool> fontBold;
        // The flags are needed because font and xf elements also occur elsewhere in the styles
        // part, and counting those would shift the indexes.
        bool inCellXfs = false, inFonts = false;
        int xf = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    numFmts.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                   x.attributes().value(QLatin1String("formatCode")).toString());
                else if (x.name() == QLatin1String("fonts"))
                    inFonts = true;
                else if (x.name() == QLatin1String("font") && inFonts)
                    fontBold << false;
                else if (x.name() == QLatin1String("b") && inFonts && !fontBold.isEmpty())
                    fontBold.last() = true;
                else if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (x.name() == QLatin1String("xf") && inCellXfs) {
                    const int fmt = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    const int font = x.attributes().value(QLatin1String("fontId")).toInt();
                    // A format id the workbook does not declare itself, such as a built-in one,
                    // gives an empty string.
                    sheet.StyleFormats.insert(xf, numFmts.value(fmt));
                    sheet.StyleBold.insert(xf, fontBold.value(font));
                    ++xf;
                }
            } else if (x.isEndElement()) {
                if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = false;
                else if (x.name() == QLatin1String("fonts"))
                    inFonts = false;
            }
        }
    }
    if (!readEntry(zip, "xl/worksheets/sheet1.xml", data)) {
        sheet.Error = QStringLiteral("no first sheet");
        unzClose(zip);
        return sheet;
    }
    // The pictures.
    if (unzGoToFirstFile(zip) == UNZ_OK) {
        do {
            char name[512];
            unz_file_info info;
            if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
                QByteArray(name).startsWith("xl/media/"))
                sheet.Media << QString::fromUtf8(name);
        } while (unzGoToNextFile(zip) == UNZ_OK);
    }
    // Everything needed is in memory by now, so the archive can be closed before the sheet is
    // parsed.
    unzClose(zip);

    QXmlStreamReader x(data);
    // These carry the position and type from a c element to the v or t elements inside it, which
    // arrive as later events.
    QPair<int, int> at;
    QString type;
    int style = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            // The highest row number counts, so a sheet with only rows 1 and 5 has Rows 5.
            sheet.Rows = qMax(sheet.Rows, x.attributes().value(QLatin1String("r")).toInt());
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            at = cellRef(x.attributes().value(QLatin1String("r")).toString());
            type = x.attributes().value(QLatin1String("t")).toString();
            style = x.attributes().value(QLatin1String("s")).toInt();
            TXlsxCell cell;
            cell.Style = style;
            // Inserted before any value is seen, so a cell that has only a style still exists for
            // Has().
            sheet.Cells.insert(at, cell);
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            TXlsxCell& cell = sheet.Cells[at];
            if (type == QLatin1String("s")) {
                // Here v is an index into the shared strings; one out of range gives an empty
                // text.
                cell.Text = sharedStrings.value(v.toInt());
            } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr")) {
                cell.Text = v;
            } else {
                // A cell without a type attribute is a number and lands here.
                cell.IsNumber = true;
                cell.Number = v.toDouble();
                cell.Text = v;
            }
        } else if (x.isStartElement() && x.name() == QLatin1String("t")) {
            sheet.Cells[at].Text += x.readElementText(); // an inline string
        }
    }
    // Cells read before the XML error stay in the result, so callers must look at Ok first.
    if (x.hasError()) {
        sheet.Error = x.errorString();
        return sheet;
    }
    sheet.Ok = true;
    return sheet;
}
