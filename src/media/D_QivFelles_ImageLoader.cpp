/*
 * Builds a request for one media file's BFILE, selected as content, which Oracle reports as
 * CONTENT.
 */
#include "media/D_QivFelles_ImageLoader.h"

TQivPictureRequest QivMediafilBilde(qint64 AMediafilId)
{
    return TQivPictureRequest::FromQuery(
        QStringLiteral("select mediafil_ID, bilde_bfile content from qiv_felles.media_fil mf where mediafil_id=:mediafil_ID"),
        QStringLiteral("MEDIAFIL_ID"), AMediafilId, QStringLiteral("CONTENT"));
}
