/*
 * Writes rows pulled one at a time from a TQivExportSource to an HTML or XLSX file. QivExportRows
 * drives the work: it makes a TPendingFile, lets writeHtml or writeXlsx call Next until it answers
 * false, and commits the file last. Both writers call TRowCounter::Row after each row, and a stop
 * leaves them as an EAbort whose unwinding removes the temporary file. The rows come from a copy
 * of what a grid holds or from a second dataset with the grid's query; either source is set up
 * from the grid first and then read once, forward only.
 */
#include "forms/widgets/QIV_GridExport.h"

#include "basis/QIV_Graphics.h"
#include "basis/Qiv_Misc.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <xlsxwriter.h>

namespace {

// Pictures in the exported files are no larger than this.
constexpr int kImageHeight = 60;
// The most characters a spreadsheet cell holds.
constexpr int kMaxCellText = 32767;
// A file under a temporary name beside the chosen one; it takes the chosen name at Commit and
// is removed otherwise. Its failures name the chosen file, which is the one the user knows.
class TPendingFile {
public:
    // Creates the empty temporary file, so a folder that cannot be written to shows before any row
    // is written. When this constructor throws, the destructor does not run, but then no file was
    // made either.
    explicit TPendingFile(const QString& AFileName) : fTarget(AFileName)
    {
        // Made as any program makes a new file (the user's umask decides who may read it); a file
        // that is replaced keeps the permissions it had.
        const QFileInfo info(AFileName);
        struct stat existing {};
        // The mode is read now because the rename in Commit puts the temporary file in the old
        // one's place, permissions included.
        const bool replaces = ::stat(QFile::encodeName(AFileName).constData(), &existing) == 0;
        // For report.xlsx the name is .report.xlsx. followed by eight hexadecimal digits. EEXIST
        // means the name is taken and another number is drawn, until the 101st try reports it as a
        // failure; other errors are reported at once.
        for (int attempt = 0; fTemp.isEmpty(); ++attempt) {
            const QString name = info.absoluteDir().filePath(
                QStringLiteral(".%1.%2").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            // O_EXCL makes the call fail rather than open a file that is already there. The umask
            // is taken off 0666: with 022 the file gets 0644.
            const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                const int error = errno;
                if (error == EEXIST && attempt < 100)
                    continue;
                Failed(error, QString::fromLocal8Bit(std::strerror(error)));
            }
            if (replaces)
                (void)::fchmod(fd, existing.st_mode & 07777);
            ::close(fd);
            fTemp = name;
        }
    }
    QString Target() const { return fTarget; }
    // Raises the failure of a write: the disk is full, or the reason given (AError: errno as it
    // stood right after the failing call).
    [[noreturn]] void Failed(int AError, const QString& AReason) const
    {
        ThrowIfDiskFull(AError);
        throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(fTarget, AReason));
    }
    // Returns normally when the disk is not the cause, so the caller must still raise an error of
    // its own.
    void ThrowIfDiskFull(int AError) const
    {
        if (QivDiskFull(fTemp.isEmpty() ? fTarget : fTemp, AError))
            throw Exception(QStringLiteral("Disken er full, så filen %1 kunne ikke skrives. Gjør plass på disken, "
                                           "eller lagre filen et annet sted.")
                                .arg(fTarget));
    }
    // Runs after success as well as during unwinding; only Commit turns the removal off. The
    // writers' file objects are locals of theirs and are closed before this runs.
    ~TPendingFile()
    {
        if (!fCommitted)
            QFile::remove(fTemp);
    }
    QString TempName() const { return fTemp; }
    void Commit()
    {
        // rename replaces an existing target in one step, so a reader finds either the old file or
        // the complete new one. If it fails, fCommitted stays false and the temporary file is
        // removed.
        if (std::rename(QFile::encodeName(fTemp).constData(), QFile::encodeName(fTarget).constData()) != 0)
            throw Exception(QStringLiteral("Kan ikke skrive filen %1").arg(fTarget));
        fCommitted = true;
    }

private:
    QString fTarget, fTemp;
    bool fCommitted = false;
};

// Calls the monitor between rows: a stop is looked for at every row, progress now and then.
class TRowCounter {
public:
    TRowCounter(const TQivExportMonitor& AMonitor, qint64 ATotal) : fMonitor(AMonitor), fTotal(ATotal) {}
    // Counts group rows too, as the grid source's total does. For 2500 rows Progress is called at
    // 1000 and 2000, and End adds the 2500.
    void Row()
    {
        ++fDone;
        if (fMonitor.StopRequested && fMonitor.StopRequested())
            throw EAbort();
        if (fMonitor.Progress && (fDone % 1000) == 0)
            fMonitor.Progress(fDone, fTotal);
    }
    // Called before the file is created, so a stop asked for by then makes no temporary file.
    void Start()
    {
        if (fMonitor.StopRequested && fMonitor.StopRequested())
            throw EAbort();
        if (fMonitor.Progress)
            fMonitor.Progress(0, fTotal);
    }
    void End()
    {
        if (fMonitor.Progress)
            fMonitor.Progress(fDone, fTotal);
    }

private:
    // Held by reference: the monitor must outlive the counter, as the argument of QivExportRows
    // does.
    const TQivExportMonitor& fMonitor;
    qint64 fTotal;
    qint64 fDone = 0;
};

bool isNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double;
}

// A picture for the files: at most kImageHeight high, its own bytes when it is JPEG or PNG
// already that small, else PNG.
QByteArray exportPicture(const QByteArray& ABytes, QSize* ASize)
{
    // ASize is set only when a picture is returned, so callers test the result for emptiness
    // before they use it.
    QImage img;
    // One unreadable picture must not end the export of all the other rows, so the failure stops
    // here.
    try {
        img = QivDecodePicture(ABytes);
    } catch (const Exception&) {
        return QByteArray(); // no picture: an empty cell
    }
    if (img.isNull())
        return QByteArray();
    // Both sides count, as the box is 240 by 60 pixels: a picture 300 wide and 40 high is scaled
    // down too.
    const bool small = img.height() <= kImageHeight && img.width() <= 4 * kImageHeight;
    // The first bytes tell JPEG and PNG. A small picture in another format keeps its size but is
    // encoded as PNG below.
    const bool known = ABytes.startsWith("\xFF\xD8") || ABytes.startsWith("\x89PNG");
    if (small && known) {
        *ASize = img.size();
        return ABytes;
    }
    // The side that exceeds the box most decides the scale: 800 by 600 becomes 80 by 60, and 1000
    // by 100 becomes 240 by 24.
    if (!small)
        img = img.scaled(4 * kImageHeight, kImageHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    *ASize = img.size();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return out;
}

// --- HTML ---------------------------------------------------------------------------------------

void writeHtml(TQivExportSource& ASource, const TPendingFile& AFile, TRowCounter& ACounter)
{
    // Written straight through, so that a failure shows at the write that failed.
    QFile f(AFile.TempName());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        AFile.Failed(errno, f.errorString());
    QByteArray buf;
    buf.reserve(1 << 16);
    // Output is gathered and written in pieces of at least 64 KB; always forces out the remainder
    // at the end.
    auto flush = [&](bool always) {
        if (!always && buf.size() < (1 << 16))
            return;
        // Cleared so that an errno left by an earlier call is not taken for the cause of this
        // failure.
        errno = 0;
        if (f.write(buf) != buf.size())
            AFile.Failed(errno, f.errorString());
        buf.clear();
    };
    const QVector<TQivExportColumn> columns = ASource.Columns();
    buf += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>Eksport</title>\n<style>\n"
           "table { border-collapse: collapse; font-family: sans-serif; font-size: 10pt; }\n"
           "th, td { border: 1px solid #a0a0a0; padding: 2px 4px; vertical-align: top; }\n"
           "th { background: #d8d8d8; text-align: left; }\n"
           "td.n { text-align: right; }\n"
           "tr.g td { background: #ececec; font-weight: bold; }\n"
           "</style>\n</head>\n<body>\n<table>\n<thead>\n<tr>";
    for (const TQivExportColumn& c : columns) {
        buf += "<th";
        if (c.Width > 0)
            buf += " style=\"min-width: " + QByteArray::number(c.Width) + "px\"";
        buf += ">" + c.Caption.toHtmlEscaped().toUtf8() + "</th>";
    }
    buf += "</tr>\n</thead>\n<tbody>\n";
    TQivExportRow row;
    while (ASource.Next(row)) {
        if (row.IsGroup) {
            // colspan must be at least 1, even without columns. The indent grows by 16 pixels a
            // level: level 0 gives 4 pixels, level 2 gives 36.
            buf += "<tr class=\"g\"><td colspan=\"" + QByteArray::number(qMax(1, int(columns.size()))) +
                   "\" style=\"padding-left: " + QByteArray::number(4 + 16 * row.Level) + "px\">" +
                   row.GroupText.toHtmlEscaped().toUtf8() + "</td></tr>\n";
        } else {
            buf += "<tr>";
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant v = row.Values.value(c);
                if (columns[c].Kind == gckImage) {
                    QSize size;
                    const QByteArray pic = exportPicture(row.Images.value(c), &size);
                    // The cell is written even without a picture, or the cells after it would move
                    // one column to the left.
                    buf += "<td>";
                    if (!pic.isEmpty())
                        buf += QByteArray("<img alt=\"\" width=\"") + QByteArray::number(size.width()) + "\" height=\"" +
                               QByteArray::number(size.height()) + "\" src=\"data:image/" +
                               (pic.startsWith("\xFF\xD8") ? "jpeg" : "png") + ";base64," + pic.toBase64() + "\"/>";
                    buf += "</td>";
                    continue;
                }
                buf += isNumber(v) ? "<td class=\"n\">" : "<td>";
                QString text = QivGridValueText(v).toHtmlEscaped();
                // The breaks go in after the escaping, which would otherwise turn them into
                // visible text.
                if (columns[c].Kind == gckMemo)
                    text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
                buf += text.toUtf8() + "</td>";
            }
            buf += "</tr>\n";
        }
        flush(false);
        ACounter.Row();
    }
    buf += "</tbody>\n</table>\n</body>\n</html>\n";
    flush(true);
    errno = 0;
    if (!f.flush())
        AFile.Failed(errno, f.errorString());
    f.close();
}

// --- XLSX ---------------------------------------------------------------------------------------

class TWorkbook {
public:
    explicit TWorkbook(const TPendingFile& AFile) : fFile(AFile)
    {
        lxw_workbook_options options{};
        // With constant_memory the library holds only the current row of a sheet and writes it out
        // when a later row begins. Cells must therefore come in row order, and a finished row
        // cannot be changed.
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        // The rows wait in files of the library's own beside the chosen file, not in the
        // system's temporary folder: the export then needs room on one disk only, the user's.
        fTempDir = QFile::encodeName(QFileInfo(AFile.TempName()).absolutePath());
        options.tmpdir = fTempDir.data();
        fName = QFile::encodeName(AFile.TempName());
        errno = 0;
        fBook = workbook_new_opt(fName.constData(), &options);
        if (!fBook)
            AFile.Failed(errno, QStringLiteral("regnearket kan ikke lages"));
    }
    // Finds a workbook only when Close has not run, that is during unwinding. The result is
    // ignored because an exception is already on its way.
    ~TWorkbook()
    {
        if (fBook)
            workbook_close(fBook); // an export that failed: the temporary file goes anyway
    }
    lxw_workbook* get() const { return fBook; }
    // Raises a failure of the library (a full disk shows first where the library keeps its files).
    void Check(lxw_error AError) const
    {
        // A cell outside the sheet's limits is dropped without ending the export. writeXlsx tests
        // the row limit itself, so this is left to concern columns.
        if (AError == LXW_NO_ERROR || AError == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
            return;
        fFile.ThrowIfDiskFull(errno);
        throw Exception(QStringLiteral("Feil under skriving av regnearket %1: %2")
                            .arg(fFile.Target(), QString::fromUtf8(lxw_strerror(AError))));
    }
    // Puts the workbook file together from the rows in the library's temporary files. Errors in
    // that work show only here, so the export is not done until this has returned.
    void Close()
    {
        errno = 0;
        lxw_error err = workbook_close(fBook);
        const int error = errno;
        // workbook_close frees the workbook even when it fails, so the pointer is cleared before
        // the throw; otherwise the destructor would close it a second time.
        fBook = nullptr;
        if (err != LXW_NO_ERROR)
            fFile.Failed(error, QString::fromUtf8(lxw_strerror(err)));
    }

private:
    const TPendingFile& fFile;
    QByteArray fName, fTempDir;
    lxw_workbook* fBook = nullptr;
};

void writeXlsx(TQivExportSource& ASource, const TPendingFile& AFile, TRowCounter& ACounter)
{
    TWorkbook book(AFile);
    const auto check = [&book](lxw_error AError) { book.Check(AError); };
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), "Eksport");
    lxw_format* header = workbook_add_format(book.get());
    format_set_bold(header);
    format_set_bg_color(header, 0xD8D8D8);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format* group = workbook_add_format(book.get());
    format_set_bold(group);
    format_set_bg_color(group, 0xECECEC);
    lxw_format* date = workbook_add_format(book.get());
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* dateTime = workbook_add_format(book.get());
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");
    lxw_format* memo = workbook_add_format(book.get());
    format_set_text_wrap(memo);
    format_set_align(memo, LXW_ALIGN_VERTICAL_TOP);

    const QVector<TQivExportColumn> columns = ASource.Columns();
    for (int c = 0; c < columns.size(); ++c) {
        // The library takes widths in characters, counted here as 7 pixels each: 140 pixels make
        // 20. A column without a width gets 16.
        const double chars = columns[c].Width > 0 ? columns[c].Width / 7.0 : 16.0;
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), chars, columns[c].Kind == gckMemo ? memo : nullptr));
    }
    for (int c = 0; c < columns.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].Caption.toUtf8().constData(), header));
    // What the rows held when they were exported, on a sheet the user does not see.
    lxw_worksheet* copy = nullptr;
    const QByteArray copyName = ASource.CopySheet().toUtf8();
    if (!copyName.isEmpty()) {
        copy = workbook_add_worksheet(book.get(), copyName.constData());
        // The library returns null for a name it does not accept, such as one already in use. The
        // error code is then supplied by hand so that check raises.
        if (!copy)
            check(LXW_ERROR_PARAMETER_VALIDATION);
        worksheet_hide(copy);
        for (int c = 0; c < columns.size(); ++c)
            check(worksheet_write_string(copy, 0, lxw_col_t(c), columns[c].Caption.toUtf8().constData(), nullptr));
    }
    // One value in a cell, as the sheets show it.
    const auto writeValue = [&](lxw_worksheet* ASheet, lxw_row_t r, lxw_col_t col, int c, const QVariant& v) {
        // The cell's type follows the value and not the column's kind, so a number stays a number
        // that can be summed.
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
            check(worksheet_write_number(ASheet, r, col, v.toDouble(), nullptr));
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // A plain date is taken as midnight, and midnight is shown without a time, also when
            // it comes from a date-time value. 5 March 2024 at 00:00 reads 05.03.2024; at 08:30 it
            // reads 05.03.2024 08:30:00.
            const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            const bool withTime = dt.time() != QTime(0, 0);
            if (dt.date().year() < 1900) {
                // The spreadsheet counts days from 1900: an older date is written as its text.
                check(worksheet_write_string(ASheet, r, col, QivGridValueText(v).toUtf8().constData(), nullptr));
                break;
            }
            lxw_datetime d{dt.date().year(), dt.date().month(), dt.date().day(),
                           dt.time().hour(), dt.time().minute(), double(dt.time().second())};
            check(worksheet_write_datetime(ASheet, r, col, &d, withTime ? dateTime : date));
            break;
        }
        case QMetaType::QByteArray: break;
        default: {
            QString text = QivGridValueText(v);
            // The library refuses a longer string with an error, which check would turn into a
            // failed export; the text is cut instead.
            if (text.size() > kMaxCellText)
                text.truncate(kMaxCellText);
            check(worksheet_write_string(ASheet, r, col, text.toUtf8().constData(), columns[c].Kind == gckMemo ? memo : nullptr));
            break;
        }
        }
    };
    // Pictures are kept until the workbook is written.
    QVector<QByteArray> pictures;
    // Row 0 holds the captions. Both sheets use the same r, so a row and its copy have the same
    // number.
    lxw_row_t r = 1;
    TQivExportRow row;
    while (ASource.Next(row)) {
        // LXW_ROW_MAX is 1048576 and the captions take one row, so 1048575 rows fit. Without this
        // test the rows beyond would vanish silently, as Check lets the out-of-range error pass.
        if (r >= LXW_ROW_MAX)
            throw Exception(QStringLiteral("Regnearket kan ikke ha flere enn %1 rader").arg(LXW_ROW_MAX));
        if (row.IsGroup) {
            check(worksheet_write_string(sheet, r, 0, row.GroupText.toUtf8().constData(), group));
            if (copy)
                check(worksheet_write_string(copy, r, 0, row.GroupText.toUtf8().constData(), nullptr));
        } else {
            double height = 0;
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant v = row.Values.value(c);
                const lxw_col_t col = lxw_col_t(c);
                if (columns[c].Kind == gckImage) {
                    QSize size;
                    const QByteArray pic = exportPicture(row.Images.value(c), &size);
                    if (pic.isEmpty())
                        continue;
                    pictures << pic;
                    lxw_image_options opt{};
                    opt.x_offset = 2;
                    opt.y_offset = 2;
                    opt.x_scale = 1;
                    opt.y_scale = 1;
                    opt.object_position = LXW_OBJECT_MOVE_AND_SIZE;
                    check(worksheet_insert_image_buffer_opt(sheet, r, col,
                                                            reinterpret_cast<const unsigned char*>(pictures.last().constData()),
                                                            size_t(pictures.last().size()), &opt));
                    // Pixels become points at 96 pixels to the inch, with the offset of 2 above
                    // the picture and as much below: a picture 60 high asks for 64 * 0.75 = 48
                    // points.
                    height = qMax(height, (size.height() + 4) * 0.75);
                    continue;
                }
                if (!v.isValid() || v.isNull())
                    continue;
                writeValue(sheet, r, col, c, v);
                if (copy)
                    writeValue(copy, r, col, c, v);
            }
            // Comes after the cells, when the tallest picture is known, but before the next row
            // begins, while the library still holds this one.
            if (height > 0)
                check(worksheet_set_row(sheet, r, height, nullptr));
        }
        ++r;
        ACounter.Row();
    }
    // Not left to the destructor, which ignores errors.
    book.Close();
}

// --- Sources ------------------------------------------------------------------------------------

// The grid's columns as the files show them: caption, width on screen and kind.
QVector<TQivExportColumn> exportColumns(TQivGrid* AGrid)
{
    QVector<TQivExportColumn> columns;
    for (int c = 0; c < AGrid->ColumnCount(); ++c) {
        TQivExportColumn col;
        col.Caption = AGrid->Column(c).Caption;
        col.Width = AGrid->View()->columnWidth(c);
        col.Kind = AGrid->Column(c).Kind;
        columns << col;
    }
    return columns;
}

// Copies a grid's rows in the constructor and hands them out in Next. Walk first lays out the list
// of group and data rows, then the values are filled in; afterwards only the session is still
// used, for pictures. The rows can be read once, as Next gives each row's values away.
class TGridExportSource : public TQivExportSource {
public:
    TGridExportSource(TQivGrid* AGrid, bool ASaveAll, TOracleSession* ASession) : fSession(ASession)
    {
        TQivGridModel* model = AGrid->Model();
        fColumns = exportColumns(AGrid);
        fCopySheet = AGrid->ExportCopySheet();
        QVector<int> fields;
        for (int c = 0; c < AGrid->ColumnCount(); ++c)
            fields << AGrid->Column(c).FieldIndex;
        // The rows in the order shown, groups expanded: group rows before their rows.
        QSet<int> selected;
        // Marks are kept as record numbers, which Walk looks up; an index without a record is
        // passed over.
        if (!ASaveAll)
            for (const QModelIndex& i : AGrid->View()->selectionModel()->selectedRows(0))
                if (model->RecordOf(i) >= 0)
                    selected.insert(model->RecordOf(i));
        Walk(model, QModelIndex(), ASaveAll, selected);
        // The values now: the grid may change, or go, while the rows are written.
        for (Item& item : fItems) {
            if (item.record < 0)
                continue;
            item.values.reserve(fColumns.size());
            for (int c = 0; c < fColumns.size(); ++c) {
                const QVariant v = model->RecordValue(item.record, fields[c]);
                const TQivGridColumn& column = AGrid->Column(c);
                // A lookup wins over the yes/no text. Other values keep their type, so numbers and
                // dates reach the workbook as such.
                item.values << (column.Lookup             ? column.Lookup(v)
                                : column.Kind == gckYesNo ? QVariant(QivGridYesNoText(v))
                                                          : v);
            }
        }
    }
    QVector<TQivExportColumn> Columns() const override { return fColumns; }
    QString CopySheet() const override { return fCopySheet; }
    qint64 RowCountHint() const override { return fItems.size(); }
    bool Next(TQivExportRow& ARow) override
    {
        if (fAt >= fItems.size())
            return false;
        Item& item = fItems[fAt++];
        ARow.IsGroup = item.record < 0;
        ARow.Level = item.level;
        ARow.Values.clear();
        ARow.Images.clear();
        if (ARow.IsGroup) {
            ARow.GroupText = item.groupText;
            return true;
        }
        // A row written is not kept.
        ARow.Values = std::exchange(item.values, {});
        for (int c = 0; c < fColumns.size(); ++c) {
            if (fColumns[c].Kind == gckImage) {
                // Images gets a size only when there is a picture column; the writers read it with
                // value(), which answers empty beyond the end.
                ARow.Images.resize(fColumns.size());
                ARow.Images[c] = QivGridImageBytes(ARow.Values.value(c), fSession);
            }
        }
        return true;
    }

private:
    struct Item {
        int record; // -1: a group row
        int level;
        QString groupText;
        QVector<QVariant> values;
    };
    // Adds the rows under the parent; answers whether any data row was added (a group without
    // marked rows is left out with its rows).
    bool Walk(TQivGridModel* AModel, const QModelIndex& AParent, bool AAll, const QSet<int>& ASelected)
    {
        bool any = false;
        for (int r = 0; r < AModel->rowCount(AParent); ++r) {
            const QModelIndex i = AModel->index(r, 0, AParent);
            if (AModel->data(i, QivGridRole::IsGroup).toBool()) {
                // The group goes in before its rows, to stand ahead of them. The position is
                // remembered so that the group can be taken out again when the walk below it adds
                // no data row.
                const int at = fItems.size();
                int level = 0;
                // Counts the groups above this one: 0 for an outermost group, 1 for a group inside
                // it.
                for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
                    ++level;
                fItems << Item{-1, level, AModel->data(i, Qt::DisplayRole).toString(), {}};
                if (Walk(AModel, i, AAll, ASelected))
                    any = true;
                else
                    fItems.remove(at, fItems.size() - at);
                continue;
            }
            const int record = AModel->RecordOf(i);
            if (record < 0)
                continue; // a new row not posted yet
            if (AAll || ASelected.contains(record)) {
                fItems << Item{record, 0, QString(), {}};
                any = true;
            }
        }
        return any;
    }

    // Borrowed: a session that is given must stay alive until the last row is read.
    TOracleSession* fSession;
    QVector<TQivExportColumn> fColumns;
    QString fCopySheet;
    QVector<Item> fItems;
    int fAt = 0;
};

// Reads the grid's query through a dataset of its own. The constructor copies what it needs from
// the grid; the first Next opens the dataset and turns field names into indexes, and later calls
// walk forward, fetching more when the loaded rows are used up.
class TCursorExportSource : public TQivExportSource {
public:
    TCursorExportSource(TQivGrid* AGrid, TOracleSession* ASession) : fSession(ASession)
    {
        TOracleDataSet* source = AGrid->DataSet();
        QIV_ASSERT(source);
        fColumns = exportColumns(AGrid);
        fCopySheet = AGrid->ExportCopySheet();
        for (int c = 0; c < AGrid->ColumnCount(); ++c)
            fFieldNames << AGrid->Column(c).FieldName;
        // The query is taken now, on the thread of the grid; the cursor opens where the rows are read.
        fDataSet = std::make_unique<TOracleDataSet>();
        fDataSet->AssignQuery(*source);
        fDataSet->ReadOnly = true;
        // Next asks for rows in rising order and does not return to an earlier one, so batches and
        // a limited window are enough.
        fDataSet->QueryAllRecords = false;
        fDataSet->FetchBatch = 1000;
        fDataSet->RowWindow = 1000;
        // The grid's record count is the total only when it has fetched everything; before that it
        // covers just the loaded part, and the total is given as unknown.
        fCount = source->AllFetched() ? source->RecordCount() : -1;
    }
    ~TCursorExportSource() override
    {
        // An exception that leaves a destructor ends the program.
        try {
            fDataSet->Close();
        } catch (...) {
        }
    }
    QVector<TQivExportColumn> Columns() const override { return fColumns; }
    QString CopySheet() const override { return fCopySheet; }
    qint64 RowCountHint() const override { return fCount; }
    bool Next(TQivExportRow& ARow) override
    {
        if (!fDataSet->Active()) {
            fDataSet->SetSession(fSession);
            fDataSet->Open();
            for (const QString& name : std::as_const(fFieldNames)) {
                // The index is stored in column order, and -1 marks a column without a field in
                // the query, which gets a null value in every row.
                TOracleField* f = name.isEmpty() ? nullptr : fDataSet->FindField(name);
                fFields << (f ? f->Index() : -1);
            }
        }
        // RecordCount covers the rows fetched so far. When fRow reaches it more are fetched, and
        // the result ends when the dataset has them all or a fetch brings none.
        while (fRow >= fDataSet->RecordCount()) {
            if (fDataSet->AllFetched() || fDataSet->FetchMore() == 0)
                return false;
        }
        ARow.IsGroup = false;
        ARow.Level = 0;
        ARow.Values.clear();
        ARow.Images.clear();
        ARow.Values.reserve(fColumns.size());
        for (int c = 0; c < fColumns.size(); ++c) {
            const QVariant v = fFields[c] >= 0 ? fDataSet->FieldValue(fRow, fFields[c]) : QVariant();
            // A yes/no field as its cells show it.
            ARow.Values << (fColumns[c].Kind == gckYesNo ? QVariant(QivGridYesNoText(v)) : v);
            if (fColumns[c].Kind == gckImage) {
                ARow.Images.resize(fColumns.size());
                ARow.Images[c] = QivGridImageBytes(v, fSession);
            }
        }
        ++fRow;
        return true;
    }

private:
    TOracleSession* fSession;
    QVector<TQivExportColumn> fColumns;
    QString fCopySheet;
    QStringList fFieldNames;
    QVector<int> fFields;
    std::unique_ptr<TOracleDataSet> fDataSet;
    qint64 fCount = -1;
    int fRow = 0;
};

} // namespace

// The order of steps matters. A stop is looked for before any file is made, the writer has closed
// its file before Commit renames it, and Commit comes last so that an exception before it, even
// one from the final progress report, leaves the target untouched. Any format other than efHTML is
// written as a workbook.
void QivExportRows(TQivExportSource& ASource, TQivExportFormat AFormat, const QString& AFileName,
                   const TQivExportMonitor& AMonitor)
{
    TRowCounter counter(AMonitor, ASource.RowCountHint());
    counter.Start();
    TPendingFile file(AFileName);
    if (AFormat == efHTML)
        writeHtml(ASource, file, counter);
    else
        writeXlsx(ASource, file, counter);
    counter.End();
    file.Commit();
}

std::unique_ptr<TQivExportSource> QivCreateGridExportSource(TQivGrid* AGrid, bool ASaveAll, TOracleSession* ASession)
{
    QIV_ASSERT(AGrid);
    return std::make_unique<TGridExportSource>(AGrid, ASaveAll, ASession);
}

// The cursor is not opened here, so an error in running the query shows at the first Next, during
// the export.
std::unique_ptr<TQivExportSource> QivCreateCursorExportSource(TQivGrid* AGrid, TOracleSession* ASession)
{
    QIV_ASSERT(AGrid);
    return std::make_unique<TCursorExportSource>(AGrid, ASession);
}
