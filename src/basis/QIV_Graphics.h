#pragma once
// Pictures kept in database BLOBs.
#include <QByteArray>
#include <QImage>

class QIODevice;

// The kinds of graphic the program reads from a BLOB; gcNone: a format it does not show.
enum TQivGraphicClass { gcNone, gcBitmap, gcJpeg, gcPng, gcGif };

// A picture: its own copy of the image and the kind of graphic it was read as.
struct TQivPicture {
    QImage Graphic;
    TQivGraphicClass GraphicClass = gcNone;
};

// The graphic class able to read the data from the stream's current position (which is kept);
// unrecognised data gives the bitmap class; TIFF raises an internal error.
TQivGraphicClass QivGraphicClassForStream(QIODevice* AStream);
// False for an empty BLOB or a format the program does not show (the picture is left as it was).
bool QivLoadPictureFromBlob(const QByteArray* ABlob, TQivPicture* APicture);
