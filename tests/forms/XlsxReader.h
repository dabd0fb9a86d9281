#pragma once
// A small reader of XLSX files for the tests, written from the file format alone: the cells of
// the first sheet (texts, numbers, and the style of each), and the pictures the workbook holds.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

struct TXlsxCell {
    QString Text;      // a text cell's text, or a number's text as written
    bool IsNumber = false;
    double Number = 0;
    int Style = 0;
};

struct TXlsxSheet {
    bool Ok = false;
    QString Error;
    // (row, column), both 0-based.
    QMap<QPair<int, int>, TXlsxCell> Cells;
    int Rows = 0;
    // The number formats of the styles, by style index ("dd.mm.yyyy" ...); empty for general.
    QHash<int, QString> StyleFormats;
    // Paths of the pictures in the package (xl/media/...).
    QStringList Media;
    // Whether the style makes the text bold.
    QHash<int, bool> StyleBold;

    QString Text(int ARow, int ACol) const { return Cells.value({ARow, ACol}).Text; }
    bool Has(int ARow, int ACol) const { return Cells.contains({ARow, ACol}); }
};

// Reads the first sheet of the workbook.
TXlsxSheet XlsxReadFirstSheet(const QString& AFileName);
// An Excel date serial as a date and time.
QDateTime XlsxSerialToDateTime(double ASerial);
