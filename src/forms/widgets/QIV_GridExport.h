#pragma once
// Export of a result grid to HTML or XLSX, written row by row from a source of rows: the rows a
// grid has loaded (sorting-and-grouping mode, all or the marked ones, with their groups), or a
// cursor of its own over the grid's query (grid mode, every row, a batch at a time), so that a
// result of a million rows never needs a million rows in memory.
//
// The file is written under a temporary name beside the chosen one and takes the chosen name
// only when every row is in it: a stopped or failed export leaves no half-written file under the
// chosen name (and a file that stood there before stays as it was).
#include "forms/widgets/QIV_ExpressGrid.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class TOracleDataSet;
class TOracleSession;

struct TQivExportColumn {
    QString Caption;
    int Width = 0; // pixels; 0: a default
    TQivGridColumnKind Kind = gckText;
};

struct TQivExportRow {
    // A group row: its text (caption, value and " Antall: #") and level; else the values.
    bool IsGroup = false;
    int Level = 0;
    QString GroupText;
    QVector<QVariant> Values;
    // The pictures of image columns, by column (empty where none).
    QVector<QByteArray> Images;
};

class TQivExportSource {
public:
    virtual ~TQivExportSource() = default;
    virtual QVector<TQivExportColumn> Columns() const = 0;
    // Rows to come, for the progress; -1 when not known.
    virtual qint64 RowCountHint() const = 0;
    // The next row; false at the end. Runs on the thread of the export.
    virtual bool Next(TQivExportRow& ARow) = 0;
    // A workbook also writes the rows, without pictures, on a hidden sheet of this name (empty:
    // none): what they held when they were exported.
    virtual QString CopySheet() const { return QString(); }
};

// Progress and stop of an export: polled between rows, reported now and then.
struct TQivExportMonitor {
    std::function<bool()> StopRequested;
    // Rows written so far and the rows to come in all (-1 when not known).
    std::function<void(qint64 ADone, qint64 ATotal)> Progress;
};

enum TQivExportFormat { efHTML, efXLSX };

// Writes the source's rows to the file. A stop raises EAbort; errors raise with their text. In
// both cases no file is left under the name.
void QivExportRows(TQivExportSource& ASource, TQivExportFormat AFormat, const QString& AFileName,
                   const TQivExportMonitor& AMonitor = {});

// The rows a grid in the sorting-and-grouping mode has loaded, in the order it shows them, groups
// expanded; all of them or only the marked ones. Made on the GUI thread, it takes the rows from
// the grid at once and reads nothing of it afterwards; the pictures of BFILE values are read
// through the given session (may be null: none) on the thread that reads the rows.
std::unique_ptr<TQivExportSource> QivCreateGridExportSource(TQivGrid* AGrid, bool ASaveAll, TOracleSession* ASession);

// Every row of the grid's query, read through a cursor of its own on the given session (the
// grid's dataset is not moved). The source opens its cursor on its first row, on the thread that
// reads it.
std::unique_ptr<TQivExportSource> QivCreateCursorExportSource(TQivGrid* AGrid, TOracleSession* ASession);

