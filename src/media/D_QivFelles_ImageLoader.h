#pragma once
// The image loader: reads the stored file of one media file (its BFILE column) on the caller's
// session, into bytes or decoded into a picture. One loader per run of the program.
//
//   QByteArray bytes;
//   if (QivGetImageLoader()->HentMediaFilFotoSomMemoryStream(services, id, bytes)) ...
#include "basis/QIV_Basis.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

class TLOBLocator;
class TQivPictureBytes;
class TOracleQuery;

class TdmImageLoader : public QObject {
    Q_OBJECT
public:
    explicit TdmImageLoader(QObject* AOwner = nullptr);

    // Fills ADest with the stored file's bytes; true when there were bytes. Without a stored file
    // (no row, no file, an empty file) ADest is left as it was and the answer is false. Database
    // errors pass on.
    bool HentMediaFilFotoSomMemoryStream(const QivRef<IQivDBServices>& AServices, qint64 AMediafilId, QByteArray& ADest);
    // The stored file to read later in pieces (TLOBLocator::OpenStream) on the caller's session;
    // null without a stored file (no row, no file, an empty file). Database errors pass on.
    std::unique_ptr<TLOBLocator> HentMediaFil(const QivRef<IQivDBServices>& AServices, qint64 AMediafilId);
    // The same; any error answers false.
    bool HentMediaFilFotoSomMemoryStream_NoException(const QivRef<IQivDBServices>& AServices, qint64 AMediafilId,
                                                     QByteArray& ADest);
    // Decodes the stored file into AImage (the first page of a TIFF); true when there were bytes.
    // Without a stored file AImage keeps what it held and the answer is false; bytes that are no
    // picture raise an Exception that says why.
    bool HentMediaFilTilImage(const QivRef<IQivDBServices>& AServices, qint64 AMediaFilId, QImage& AImage);

    TOracleQuery* qryHentMediaFiliBFile = nullptr;
    TOracleQuery* qryHentMediaFiliBlob = nullptr;

private:
    // The query that holds the media file's picture (always the BFILE one: the pictures are files
    // on the media server).
    TOracleQuery* QueryFor(const QivRef<IQivDBServices>& AServices, qint64 AMediafilId) const;
};

// The stored file's bytes copied into a temporary file of the user's temporary folder, read from
// the stored file in large pieces on its session (ABetween runs between the pieces and may throw
// to stop), so that a decoder reads them where they lie and they are never held whole in memory;
// the file is removed when the bytes go.
std::shared_ptr<TQivPictureBytes> QivStoredFileBytes(TLOBLocator& AFile, const std::function<void()>& ABetween = {});

// The loader of this run, made on first use.
TdmImageLoader* QivGetImageLoader();
