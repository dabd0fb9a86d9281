#pragma once
// Reading spreadsheets (.xlsx) that users bring from outside: the first worksheet's used cells,
// row by row, as texts. The workbook is read straight from its zip container: the worksheet is
// unpacked and parsed in pieces as the rows are handed on, so only the shared strings and the
// row at hand are held. Damaged or hostile files (not a zip, cut short, a worksheet missing,
// entries that unpack to far more than they claim or than any real sheet would) are refused with
// an `EQivXlsx` whose text the user can read.
//
// Cell texts: a text (shared or inline) as it stands; a number as the shortest text that gives
// it back (dates are numbers in a workbook: the day count from 30.12.1899, see
// `QivXlsxSerialToDate`), except in a cell whose format shows a date: that one is the date as
// yyyy-mm-dd; a truth value as "SANN" or "USANN"; an error value as written ("#N/A");
// an empty cell as an empty text.
#include "platform/common/QivException.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

class EQivXlsx : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EQivXlsx"; }
};

namespace QivXlsxTekst {
inline const QString KanIkkeAapne = QStringLiteral("Kan ikke åpne filen ");
inline const QString IkkeRegneark =
    QStringLiteral("Filen er ikke et Excel-regneark (.xlsx), eller den er skadet eller ufullstendig.");
inline const QString IngenArk = QStringLiteral("Regnearket har ikke noe arbeidsark.");
inline const QString ArkMangler = QStringLiteral("Det første arbeidsarket mangler i filen: ");
inline const QString Skadet = QStringLiteral("Regnearket er skadet og kan ikke leses: ");
inline const QString ForStort = QStringLiteral(
    "Regnearket pakkes ut til langt mer data enn et vanlig regneark, og blir ikke lest (filen kan være laget for å skade).");
inline const QString ForMangeCeller =
    QStringLiteral("Regnearket har flere enn %1 celler med innhold, mer enn det kan leses inn.");
inline const QString Sann = QStringLiteral("SANN");
inline const QString Usann = QStringLiteral("USANN");
} // namespace QivXlsxTekst

class TQivXlsxReader {
public:
    // What one entry of the workbook may unpack to, and how much more than its packed size.
    struct TLimits {
        qint64 MaxEntryBytes = qint64(2) * 1024 * 1024 * 1024;
        qint64 MaxRatio = 250;          // unpacked / packed, above SmallEntryBytes
        qint64 SmallEntryBytes = 8 * 1024 * 1024;
        qint64 MaxSharedStringChars = 128 * 1024 * 1024;
        // The cells ReadUsedRange holds at once, counting the empty ones before a row's last value.
        qint64 MaxCells = 10'000'000;
    };

    // Reads the file of that name (opened at `ReadFirstSheet`).
    explicit TQivXlsxReader(const QString& AFileName);
    // Reads an open, seekable device (kept by the caller).
    explicit TQivXlsxReader(QIODevice* ADevice);
    ~TQivXlsxReader();
    TQivXlsxReader(const TQivXlsxReader&) = delete;
    TQivXlsxReader& operator=(const TQivXlsxReader&) = delete;

    void SetLimits(const TLimits& ALimits) { fLimits = ALimits; }

    // One row with at least one cell: its 1-based number and its cells from column A to its last
    // cell with a value. Return false to stop reading.
    using TRowHandler = std::function<bool(int ARow, const QStringList& ACells)>;
    // Hands on the rows of the workbook's first worksheet in order. Raises EQivXlsx.
    void ReadFirstSheet(const TRowHandler& ARow);
    // Hands on the rows of the worksheet of that name (hidden or not) as ReadFirstSheet does;
    // false, reading nothing, when the workbook has none by that name. Raises EQivXlsx.
    bool ReadNamedSheet(const QString& AName, const TRowHandler& ARow);

    // After reading: the last row and the last column (1-based) holding a value; 0 when none.
    int LastRow() const { return fLastRow; }
    int LastColumn() const { return fLastColumn; }

    // Every row of the first worksheet from row 1 to its last row, each up to its own last value
    // (a row without any is an empty list): the used range as a table of texts, held as the cells
    // that are there, never as the range's whole area. More than ALimits.MaxCells cells are
    // refused. Raises EQivXlsx.
    static QList<QStringList> ReadUsedRange(const QString& AFileName, const TLimits& ALimits);
    static QList<QStringList> ReadUsedRange(const QString& AFileName);
    // The same of the worksheet of that name; AFound (may be null) tells whether the workbook has
    // one (none: no rows).
    static QList<QStringList> ReadUsedRange(const QString& AFileName, const TLimits& ALimits, const QString& ASheetName,
                                            bool* AFound);

    // The open workbook while it is read (inside the reader only).
    struct TZip;

private:
    void Open(TZip& AZip);
    QString FirstSheetPath(TZip& AZip, QString& ASharedStrings);
    // The part of the sheet of that name (the first one when empty); empty when there is none by
    // that name.
    QString SheetPath(TZip& AZip, QString& ASharedStrings, const QString& AName);
    void ReadSharedStrings(TZip& AZip, const QString& APath);
    // Which cell formats show dates.
    void ReadStyles(TZip& AZip);
    void ReadSheet(TZip& AZip, const QString& APath, const TRowHandler& ARow);

    QString fFileName;
    QIODevice* fDevice = nullptr;
    TLimits fLimits;
    QStringList fShared;
    QList<bool> fDateStyles; // by cell format index
    int fLastRow = 0;
    int fLastColumn = 0;
};

// A workbook's day number (days since 30.12.1899, the fraction being the time of day) as the
// date; an invalid date outside the years 1900-9999.
QDate QivXlsxSerialToDate(double ASerial);
