/*
 * Moves local files to the media server through the caller's Oracle session, and reads the media
 * group relations into a cache for the whole process. Registering a source file follows a fixed
 * order: get a destination name, send the bytes there, register that name, then store the original
 * file name on the new id. The bytes go through an open stream, either as one whole value or as a
 * temporary BLOB built in pieces. Failures leave as exceptions, so no later step runs after a
 * failed one.
 */
#include "media/QIV_PhotoUploading_Imp.h"

#include "basis/L1String.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"

#include <QFile>

namespace {

// Format 1: the file itself (the format the server gives every upload of the registration).
constexpr int kFormatId = 1;

// Returned by reference, so that filling and forgetting the relations work on the same static
// variable.
QivRef<IQivMediagruppeRelasjoner>& RelationCache()
{
    static QivRef<IQivMediagruppeRelasjoner> cache;
    return cache;
}

// The id the server answered for a new media file.
int NewMediafilId(const QVariant& AId)
{
    // Tested before the conversion, so that SetFileAsSource never stores a file name on an id the
    // server did not give.
    if (AId.isNull() || !AId.isValid())
        throw Exception(QStringLiteral("Mediaserveren ga ingen id for den nye mediafilen."));
    return int(TOracleQuery::VariantToInteger(AId));
}

using TSetAsSource = QVariant (TMediaServer::*)(const QVariant&, const QVariant&, const QVariant&, const QVariant&);

// The common path of the two upload functions, which differ only in the server method passed as
// ASetAsSource; that method decides whether i_ownerId is a media object or a media group.
int SetFileAsSource(TMediaServer* i_mediaServer, const QivRef<IQivDBServices>& i_dbServices,
                    const QString& i_localFileName, int i_tabellId, int i_ownerId, TSetAsSource ASetAsSource)
{
    QIV_ASSERT(i_mediaServer != nullptr);
    QIV_ASSERT(i_dbServices != nullptr);
    // The same name must serve both the write and the registration below, so it is fetched once
    // and kept.
    const QString serverFileName = i_mediaServer->GetDestPath(kFormatId, i_tabellId).toString();
    QivPhotoUploading_SendFileToServer(i_dbServices, i_localFileName, serverFileName);
    // Must follow the sending, because the routine registers a file that is already written.
    const int id = NewMediafilId((i_mediaServer->*ASetAsSource)(serverFileName, i_ownerId, kFormatId, i_tabellId));
    i_mediaServer->SettOpprinneligFilnavn(id, L1ExtractFileName(i_localFileName));
    return id;
}

} // namespace

void QivPhotoUploading_SendFileToServer(const QivRef<IQivDBServices>& i_dbServices, const QString& i_localFileName,
                                        const QString& i_serverFileName)
{
    // Opening comes before any BLOB is made, so a missing file fails without leaving one behind.
    const std::unique_ptr<QIODevice> stream = QivPhotoUploading_OpenUploadStream(i_localFileName);
    QivPhotoUploading_WriteStreamToServer(i_dbServices, *stream, i_serverFileName);
}

std::unique_ptr<QIODevice> QivPhotoUploading_OpenUploadStream(const QString& i_fileName)
{
    auto file = std::make_unique<QFile>(i_fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Kan ikke åpne filen \"%1\": %2").arg(i_fileName, file->errorString()));
    return file;
}

namespace {

// A larger file is written in pieces of this size: one call of the large-object interface each.
constexpr qint64 kUploadPiece = 8 * 1024 * 1024;

QByteArray ReadUploadPiece(QIODevice& i_stream, qint64 i_size)
{
    const QByteArray piece = i_stream.read(i_size);
    // read() gives an empty array both at the end and on an error; for a file, atEnd() tells the
    // two apart. On a sequential stream an empty read counts as the end.
    if (piece.isEmpty() && !i_stream.isSequential() && !i_stream.atEnd())
        throw Exception(QStringLiteral("Kan ikke lese filen som skal sendes: %1").arg(i_stream.errorString()));
    return piece;
}

} // namespace

void QivPhotoUploading_WriteStreamToServer(const QivRef<IQivDBServices>& i_dbServices, QIODevice& i_stream,
                                           const QString& i_serverFileName)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_stream.isReadable());
    TMediaServer server;
    i_dbServices->AssignConnectionTo(&server);
    QIV_ASSERT(server.Session() != nullptr);
    // Taken only on the GUI thread; a worker gets an empty wait. The local variable holds it until
    // the function returns.
    const IQivWait wait = QivOnGuiThread() ? QivWaitManager()->Wait() : IQivWait();
    // The caller may already have read from the stream; without the rewind only the rest would be
    // sent. Sequential streams cannot seek.
    if (!i_stream.isSequential())
        i_stream.seek(0);
    // A file of at most a piece (a stamp picture, a small document) goes whole as the value of the
    // one call.
    if (!i_stream.isSequential() && i_stream.size() <= TLOBLocator::PieceSize()) {
        const std::unique_ptr<TLOBLocator> value = TLOBLocator::CreateTemporary(server.Session(), otBLOB);
        value->SetBytes(ReadUploadPiece(i_stream, TLOBLocator::PieceSize() + 1));
        // A short read that is not empty passes ReadUploadPiece, so the sizes are compared before
        // anything is stored. An empty file gives 0 on both sides and is sent.
        if (value->Size() != i_stream.size())
            throw Exception(QStringLiteral("Kan ikke lese filen som skal sendes: %1").arg(i_stream.errorString()));
        server.WriteToFile(value.get(), i_serverFileName);
        return;
    }
    const auto nextPiece = [&] {
        // no more than is left of a file: the piece is held whole while it goes
        const qint64 left = i_stream.isSequential() ? kUploadPiece : qMax<qint64>(i_stream.size() - i_stream.pos(), 1);
        // If PieceSize() is at most 8 MiB, a 20 MiB file goes as 8, 8 and 4 MiB. At the end
        // nothing is left, but qMax above still asks for 1 byte; that read comes back empty and
        // ends the loop.
        return ReadUploadPiece(i_stream, qMin(qMax(kUploadPiece, TLOBLocator::PieceSize()), left));
    };
    // the BLOB is made in the round trip that writes its first piece
    const std::unique_ptr<TLOBLocator> blob = TLOBLocator::CreateTemporaryBlob(server.Session(), nextPiece());
    // From here a BLOB exists and has to be freed if a read, a write or the server call fails. The
    // first piece was read before the BLOB was made, so its failure needs no cleanup.
    try {
        for (;;) {
            const QByteArray piece = nextPiece();
            if (piece.isEmpty())
                break;
            blob->Write(piece);
        }
        // Called only after the loop, when the BLOB holds the whole stream.
        server.WriteToFile(blob.get(), i_serverFileName);
    } catch (...) {
        try {
            blob->FreeTemporary();
        } catch (const Exception&) {
            // the first error is the one to tell; a rollback takes the BLOB along
        }
        // The inner handler has ended here, so this rethrows the original error, not one from
        // FreeTemporary.
        throw;
    }
    // the media server keeps a temporary BLOB of the caller's transaction as the stored file
    blob->ForgetKeptTemporary();
}

int QivPhotoUploading_SetFileAsMediaSource(TMediaServer* i_mediaServer, const QivRef<IQivDBServices>& i_dbServices,
                                           const QString& i_localFileName, int i_tabellId, int i_mediaobjektId)
{
    return SetFileAsSource(i_mediaServer, i_dbServices, i_localFileName, i_tabellId, i_mediaobjektId,
                           &TMediaServer::SetFileAsMediasrc);
}

int QivPhotoUploading_SetFileAsMediagroupSource(TMediaServer* i_mediaServer,
                                                const QivRef<IQivDBServices>& i_dbServices,
                                                const QString& i_localFileName, int i_tabellId, int i_mediagruppeId)
{
    return SetFileAsSource(i_mediaServer, i_dbServices, i_localFileName, i_tabellId, i_mediagruppeId,
                           &TMediaServer::SetFileAsMediasrcMg);
}

// The services are used only while the cache is empty; later callers get the same list object, so
// a change made through one reference shows in all.
void QivPhotoUploading_GetMediagruppeRoller(const QivRef<IQivDBServices>& i_dbServices,
                                            QivRef<IQivMediagruppeRelasjoner>& o_roller)
{
    QivRef<IQivMediagruppeRelasjoner>& cache = RelationCache();
    if (!cache) {
        // Kept only once read whole: a failed read is tried again by the next caller.
        auto roller = std::make_shared<TQivMediagruppeRoller>();
        roller->Load(i_dbServices);
        cache = roller;
    }
    o_roller = cache;
}

void QivPhotoUploading_ForgetMediagruppeRoller()
{
    // Drops only the cache's own reference; a caller still holding the list keeps it.
    RelationCache().reset();
}

void TQivMediagruppeRoller::GetRelasjon(int AIndex, QivRef<IQivMediagruppeRelasjon>& ARelasjon)
{
    QIV_ASSERT(AIndex >= 0 && AIndex < fList.size());
    ARelasjon = fList.at(AIndex);
}

void TQivMediagruppeRoller::Load(const QivRef<IQivDBServices>& ADBServices)
{
    QIV_ASSERT(ADBServices != nullptr);
    // The alias beskrivelse is the name FieldByName reads below. Without an "order by", the list
    // order is whatever the database returns.
    std::unique_ptr<TOracleDataSet> ds(ADBServices->OpenDataSet(
        QStringLiteral("select id, navn, kort_beskrivelse beskrivelse, standard  from qiv_felles.mediagruppe_relasjon")));
    // Rows are appended to what fList already holds, which is why the cache loads a new object
    // each time. Only the text "1" makes a relation standard.
    for (; !ds->Eof(); ds->Next())
        fList << std::make_shared<TQivMediagruppeRolle>(
            int(ds->FieldByName(QStringLiteral("Id"))->AsInteger()), ds->FieldByName(QStringLiteral("Navn"))->AsString(),
            ds->FieldByName(QStringLiteral("Beskrivelse"))->AsString(),
            ds->FieldByName(QStringLiteral("Standard"))->AsString() == QLatin1String("1"));
}

void TQivMediagruppeRoller::FindRelasjon(int AId, bool ARaiseIfMissing, QivRef<IQivMediagruppeRelasjon>& ARelasjon)
{
    for (const auto& r : fList)
        if (r->GetID() == AId) {
            ARelasjon = r;
            return;
        }
    // Cleared before the possible error, so the caller is not left with a relation from an earlier
    // search.
    ARelasjon.reset();
    if (ARaiseIfMissing)
        QivRaiseInternalError(QStringLiteral("Forventet å finne MediagruppeRelasjon med id=%1").arg(AId),
                              QStringLiteral("TQivMediagruppeRoller.FindRelasjon"));
}

void TQivMediagruppeRoller::FillStrings(QStringList& AStrings, bool AWithIds, bool AIncludeAll, QVector<int>* AIds)
{
    // AIds may be null only when no ids are asked for.
    QIV_ASSERT(!AWithIds || AIds != nullptr);
    for (const auto& r : fList) {
        // Skips name and id together, which keeps the lists in step: of relations 1 (standard), 2
        // (not) and 3 (standard), two names and the ids 1 and 3 are added.
        if (!AIncludeAll && !r->GetStandard())
            continue;
        AStrings << r->GetNavn();
        if (AWithIds)
            *AIds << r->GetID();
    }
}
