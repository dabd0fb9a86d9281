/*
 * Tells whether a field type is handled as text; types not listed give false.
 */
#include "basis/L1DBBasis.h"

bool L1IsStringFieldType(TFieldType AFieldType)
{
    switch (AFieldType) {
    case ftString:
    case ftSmallint:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftOraClob:
        return true;
    default:
        return false;
    }
}
