#include "media/D_QivFelles_ImageLoader.h"

#include "basis/QIV_Blobs.h"
#include "basis/QIV_Graphics.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>
#include <QIODevice>
#include <QPointer>

TdmImageLoader::TdmImageLoader(QObject* AOwner) : QObject(AOwner)
{
    qryHentMediaFiliBFile = new TOracleQuery(this);
    qryHentMediaFiliBFile->setObjectName(QStringLiteral("qryHentMediaFiliBFile"));
    qryHentMediaFiliBFile->SetSQL(QStringLiteral(
        "select mediafil_ID, bilde_bfile content from qiv_felles.media_fil mf where mediafil_id=:mediafil_ID"));
    qryHentMediaFiliBFile->DeclareVariable(QStringLiteral("MEDIAFIL_ID"), otInteger);

    qryHentMediaFiliBlob = new TOracleQuery(this);
    qryHentMediaFiliBlob->setObjectName(QStringLiteral("qryHentMediaFiliBlob"));
    qryHentMediaFiliBlob->SetSQL(QStringLiteral("select mediafil_ID, mf.bilde.source.localData content from "
                                                "qiv_felles.media_fil mf where mediafil_id=:mediafil_ID"));
    qryHentMediaFiliBlob->DeclareVariable(QStringLiteral("MEDIAFIL_ID"), otInteger);
}

TOracleQuery* TdmImageLoader::QueryFor(const QivRef<IQivDBServices>&, qint64) const
{
    return qryHentMediaFiliBFile;
}

bool TdmImageLoader::HentMediaFilFotoSomMemoryStream(const QivRef<IQivDBServices>& AServices, qint64 AMediafilId,
                                                     QByteArray& ADest)
{
    QIV_ASSERT(AServices != nullptr);
    AServices->AssignConnectionToAll(this);
    return QivQueryLobToHandler(
        QueryFor(AServices, AMediafilId), QStringLiteral("MEDIAFIL_ID"), AMediafilId,
        // In pieces straight into the bytes: a scan of hundreds of megabytes is held once.
        [&ADest](QIODevice* AStream) { QivReadStreamWhole(AStream, ADest); }, QStringLiteral("CONTENT"));
}

std::unique_ptr<TLOBLocator> TdmImageLoader::HentMediaFil(const QivRef<IQivDBServices>& AServices, qint64 AMediafilId)
{
    QIV_ASSERT(AServices != nullptr);
    AServices->AssignConnectionToAll(this);
    TOracleQuery* query = QueryFor(AServices, AMediafilId);
    std::unique_ptr<TLOBLocator> file;
    QivQueryLobToHandler(
        query, QStringLiteral("MEDIAFIL_ID"), AMediafilId,
        [&](QIODevice*) {
            const TLOBLocator* stored = query->LOBField(QStringLiteral("CONTENT"));
            QIV_ASSERT(stored->LOBType() == otBFile);
            file = std::make_unique<TLOBLocator>(query->Session(), otBFile);
            file->SetBFile(stored->DirectoryAlias(), stored->FileName());
        },
        QStringLiteral("CONTENT"));
    return file;
}

bool TdmImageLoader::HentMediaFilFotoSomMemoryStream_NoException(const QivRef<IQivDBServices>& AServices,
                                                                 qint64 AMediafilId, QByteArray& ADest)
{
    try {
        return HentMediaFilFotoSomMemoryStream(AServices, AMediafilId, ADest);
    } catch (...) {
        return false;
    }
}

bool TdmImageLoader::HentMediaFilTilImage(const QivRef<IQivDBServices>& AServices, qint64 AMediaFilId, QImage& AImage)
{
    QByteArray bytes;
    if (!HentMediaFilFotoSomMemoryStream(AServices, AMediaFilId, bytes))
        return false;
    AImage = QivDecodePicture(bytes);
    return true;
}

std::shared_ptr<TQivPictureBytes> QivStoredFileBytes(TLOBLocator& AFile, const std::function<void()>& ABetween)
{
    auto copy = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("kolvane_bilde_XXXXXX")));
    if (!copy->open())
        throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(copy->fileTemplate(), copy->errorString()));
    // Pieces that the layer reads through one descriptor each, straight into the buffer.
    constexpr qint64 kPiece = 8 * 1024 * 1024;
    QByteArray piece(kPiece, Qt::Uninitialized);
    AFile.Seek(0);
    for (;;) {
        if (ABetween)
            ABetween();
        const qint64 n = AFile.ReadInto(piece.data(), kPiece);
        if (n <= 0)
            break;
        if (copy->write(piece.constData(), n) != n)
            throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(copy->fileName(), copy->errorString()));
    }
    if (!copy->flush())
        throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(copy->fileName(), copy->errorString()));
    return TQivPictureBytes::InFile(std::move(copy));
}

TdmImageLoader* QivGetImageLoader()
{
    static QPointer<TdmImageLoader> loader;
    if (!loader)
        loader = new TdmImageLoader(QCoreApplication::instance());
    return loader;
}
