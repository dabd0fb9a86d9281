#pragma once
// Pictures loaded from a stream or from the stored file of a row: the format told from the data or
// given. Nothing to load (no stream, an empty one, a row that names no file) leaves the picture as
// it was and answers false; so does data that is no picture of the format.
#include "topark/QIV_Oracle_BFileImage.h"

#include <QImage>

class QIODevice;

// The formats a picture is loaded as; 0 tells the format from the data.
enum TQivImageFileType { iftDetect = 0, iftTIFF = 1 };

bool QivImageEnLoadFromStream(QImage& io, int i_fileType, QIODevice* i_stream);
// The row's stored file, read while its query is held; AStored, when given, gets the file's bytes
// (empty when nothing was loaded).
bool QivImageEnLoadOracleImage(QImage& io, const QivRef<IQivOracleBFileImage>& i_image, int i_id, int i_fileType,
                               QByteArray* AStored = nullptr);
// The format of the row's stored file: the archive keeps its pages as TIFF.
int QivImageEnFileTypeOf(const QivRef<IQivOracleBFileImage>& i_image, int i_id);
bool QivImageEnLoadOracleTiff(QImage& io, const QivRef<IQivOracleBFileImage>& i_image, int i_id);
