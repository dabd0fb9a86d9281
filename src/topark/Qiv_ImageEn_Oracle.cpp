/*
 * Loads a picture from a stream or a row's stored file and replaces the caller's image only when
 * decoding succeeds. All loading ends in Load, which reads the whole stream, checks the TIFF
 * signature when that format is asked for, and then decodes.
 */
#include "topark/Qiv_ImageEn_Oracle.h"

#include "basis/QIV_Blobs.h"
#include "basis/QIV_Graphics.h"
#include "platform/oracle/OracleLob.h"

#include <QIODevice>

namespace {

// Covers classic TIFF and BigTIFF in both byte orders; the length 4 is given because the
// signatures contain a zero byte.
bool IsTiff(const QByteArray& AData)
{
    return AData.startsWith(QByteArray("II*\0", 4)) || AData.startsWith(QByteArray("MM\0*", 4)) ||
           AData.startsWith(QByteArray("II+\0", 4)) || AData.startsWith(QByteArray("MM\0+", 4));
}

bool Load(QImage& io, int i_fileType, QIODevice* i_stream, QByteArray* AStored)
{
    if (AStored)
        AStored->clear();
    if (!i_stream || i_stream->size() == 0)
        return false;
    // A stream that was read before is rewound; a sequential one cannot be.
    if (!i_stream->isSequential())
        i_stream->seek(0);
    QByteArray data;
    QivReadStreamWhole(i_stream, data);
    if (data.isEmpty() || (i_fileType == iftTIFF && !IsTiff(data)))
        return false;
    const QImage picture = QivDecodePicture(data);
    if (picture.isNull())
        return false;
    io = picture;
    if (AStored)
        *AStored = data;
    return true;
}

} // namespace

bool QivImageEnLoadFromStream(QImage& io, int i_fileType, QIODevice* i_stream)
{
    return Load(io, i_fileType, i_stream, nullptr);
}

bool QivImageEnLoadOracleImage(QImage& io, const QivRef<IQivOracleBFileImage>& i_image, int i_id, int i_fileType,
                               QByteArray* AStored)
{
    QIV_ASSERT(i_image != nullptr);
    if (AStored)
        AStored->clear();
    // The holder must outlive the stream, which reads through the locator of its query.
    QivRef<IQivOracleQueryHolder> holder;
    TLOBLocator* lob = i_image->GetImageLob(i_id, holder, false);
    if (!lob)
        return false;
    const std::unique_ptr<QIODevice> stream = lob->OpenStream();
    return Load(io, i_fileType, stream.get(), AStored);
}

int QivImageEnFileTypeOf(const QivRef<IQivOracleBFileImage>&, int)
{
    return iftTIFF;
}

bool QivImageEnLoadOracleTiff(QImage& io, const QivRef<IQivOracleBFileImage>& i_image, int i_id)
{
    return QivImageEnLoadOracleImage(io, i_image, i_id, QivImageEnFileTypeOf(i_image, i_id));
}
