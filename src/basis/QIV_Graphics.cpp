#include "basis/QIV_Graphics.h"
#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include <QBuffer>
#include <QImageReader>

TQivGraphicClass QivGraphicClassForStream(QIODevice* AStream)
{
    QIV_ASSERT(AStream);
    const qint64 position = AStream->pos();
    const QByteArray format = QImageReader::imageFormat(AStream).toLower();
    AStream->seek(position);
    if (format == "jpeg" || format == "jpg")
        return gcJpeg;
    if (format == "png")
        return gcPng;
    if (format == "gif")
        return gcGif;
    if (format.isEmpty() || format == "bmp")
        return gcBitmap;
    if (format == "tif" || format == "tiff")
        QivRaiseInternalError(QStringLiteral("Tif not supported in this context"));
    return gcNone;
}

bool QivLoadPictureFromBlob(const QByteArray* ABlob, TQivPicture* APicture)
{
    QIV_ASSERT(ABlob);
    QIV_ASSERT(APicture);
    if (ABlob->isEmpty())
        return false;
    QByteArray data = *ABlob;
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    const TQivGraphicClass graphicClass = QivGraphicClassForStream(&stream);
    if (graphicClass == gcNone)
        return false;
    static const char* const formats[] = {nullptr, "bmp", "jpeg", "png", "gif"};
    QImageReader reader(&stream, formats[graphicClass]);
    QImage image = reader.read();
    if (image.isNull())
        throw Exception(QStringLiteral("Bildet kan ikke leses: ") + reader.errorString());
    APicture->Graphic = image;
    APicture->GraphicClass = graphicClass;
    return true;
}
