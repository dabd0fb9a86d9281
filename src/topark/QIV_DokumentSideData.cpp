/*
 * Appends pages held by shared_ptr, so returned pointers survive list growth.
 */
#include "topark/QIV_DokumentSideData.h"

TDokumentSideData* TDokumentSiderData::AddNew()
{
    fList.append(std::make_shared<TDokumentSideData>());
    return fList.last().get();
}
