#pragma once
// The stored file of a media file (its BFILE column) as the picture source reads it: off the GUI
// thread on the source's own session, or found on the caller's session where a file not committed
// yet must be seen (QivStoredFile, basis/QIV_PictureSource.h).
//
//   fBilder->Request(QivMediafilBilde(id), this, [this](const TQivPictureResult& r) { ... });
#include "basis/QIV_PictureSource.h"

// The picture of the media file, its id bound (the pictures are files on the media server).
TQivPictureRequest QivMediafilBilde(qint64 AMediafilId);
