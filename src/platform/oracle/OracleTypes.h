#pragma once
// Oracle data types as bind variables and fields know them.
#include <QString>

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
