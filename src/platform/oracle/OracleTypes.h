#pragma once
// Oracle data types as bind variables and fields know them.
#include <QString>

#include <utility>

enum TOracleType {
    otInteger,
    otFloat,
    otString,
    otDate,
    otCLOB,
    otBLOB,
    otBFile,
    otCursor,
    otPLSQLBoolean,
    otLong,
    otLongRaw,
    otRowId,
    otChar,
    otObject, // an object or collection type of the database (TOracleObject)
};

// The field types the program works with (what a column reads as).
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftBCD,
    ftBoolean,
    ftDate,
    ftDateTime,
    ftMemo,
    ftFmtMemo,
    ftFixedChar,
    ftWideString,
    ftBlob,
    ftOraBlob,
    ftOraClob,
};

QString OracleTypeName(TOracleType t);

// A query's text together with the rule it runs under. SQL that holds text which is not the
// program's own (the SQL a saved list or a stored query brings) runs read-only, so that nothing
// it calls may change anything. A query or dataset takes text and rule at once (SetSQL), and a
// statement made around the text keeps the rule (Around), so that no caller can run such text
// with the reader's write rights by forgetting a flag.
class TOracleSQL {
public:
    TOracleSQL() = default;
    TOracleSQL(QString AText, bool AReadOnly) : fText(std::move(AText)), fReadOnly(AReadOnly) {}
    // The program's own statement.
    static TOracleSQL Own(const QString& AText) { return TOracleSQL(AText, false); }
    // A statement that holds stored SQL: it runs read-only.
    static TOracleSQL Stored(const QString& AText) { return TOracleSQL(AText, true); }

    const QString& Text() const { return fText; }
    bool ReadOnly() const { return fReadOnly; }
    bool IsEmpty() const { return fText.isEmpty(); }

    // The statement that AMake builds around this text, under this text's rule.
    template <class F>
    TOracleSQL Around(F&& AMake) const
    {
        return TOracleSQL(std::forward<F>(AMake)(fText), fReadOnly);
    }

    bool operator==(const TOracleSQL&) const = default;

private:
    QString fText;
    bool fReadOnly = false;
};
