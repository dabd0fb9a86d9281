/*
 * Maps a type code to fixed English text through one stateless switch; otObject gives just OBJECT,
 * so the database type's own name must come from elsewhere.
 */
#include "platform/oracle/OracleTypes.h"

QString OracleTypeName(TOracleType t)
{
    switch (t) {
    case otInteger: return QStringLiteral("INTEGER");
    case otFloat: return QStringLiteral("FLOAT");
    case otString: return QStringLiteral("VARCHAR2");
    case otDate: return QStringLiteral("DATE");
    case otCLOB: return QStringLiteral("CLOB");
    case otBLOB: return QStringLiteral("BLOB");
    case otBFile: return QStringLiteral("BFILE");
    case otCursor: return QStringLiteral("CURSOR");
    case otPLSQLBoolean: return QStringLiteral("PL/SQL BOOLEAN");
    case otLong: return QStringLiteral("LONG");
    case otLongRaw: return QStringLiteral("LONG RAW");
    case otRowId: return QStringLiteral("ROWID");
    case otChar: return QStringLiteral("CHAR");
    case otObject: return QStringLiteral("OBJECT");
    }
    // Reached only when t holds a value without a case, such as 99 cast to the enum; the caller
    // gets a null string, not an error.
    return QString();
}
