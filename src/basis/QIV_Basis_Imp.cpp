/*
 * Both short names are worked out from the stored full name on each call.
 */
#include "basis/QIV_Basis_Imp.h"
#include "basis/L1String.h"

QString TQIVFilename::GetName()
{
    return L1ExtractFileName(fFullName);
}

QString TQIVFilename::GetNameWithoutExt()
{
    return L1ExtractFileNameWithoutExt(fFullName);
}
