#include "platform/oracle/OracleLob.h"

#include "platform/oracle/OracleSession.h"

#include <QBuffer>
#include <QFile>
#include <libpq-fe.h>

namespace {

// What a small read of a BFILE reads ahead and keeps; a larger read goes in one call. Readers
// that take a picture apart on several threads ask for pieces of this size at places of their
// own: a larger piece read ahead would be read again and again for each of them.
constexpr qint64 kBFilePiece = 96 * 1024;

TOracleParam textParam(const QByteArray& text)
{
    TOracleParam p;
    p.value = text;
    p.isNull = false;
    return p;
}

} // namespace

qint64 TLOBLocator::sPieceSize = 1024 * 1024;

void TLOBLocator::SetPieceSize(qint64 size)
{
    sPieceSize = qMax<qint64>(size, 16 * 1024);
}

// The server side of a BLOB locator: its reference, the writes not sent yet and the piece read
// last. Shared with the session while writes wait, so that they are sent even when the locator
// is gone by then.
struct TLOBLocator::Stored : std::enable_shared_from_this<TLOBLocator::Stored> {
    QPointer<TOracleSession> session;
    quint32 id = 0;
    // A temporary BLOB: reached only through the descriptor the server made with it, which the
    // server hands out again in the round trip that starts each call.
    bool temporary = false;
    QByteArray pending;     // bytes to write at pendingAt
    qint64 pendingAt = 0;
    QByteArray piece;       // bytes read at pieceAt
    qint64 pieceAt = 0;

    TOracleSession* Live() const
    {
        if (!session || !session->Connected())
            throw EOracleError(OraCode::NotConnected, QStringLiteral("not connected to ORACLE"));
        return session;
    }
    QByteArray IdText() const { return QByteArray::number(id); }

    // Runs calls on a descriptor of the BLOB: its own (a temporary BLOB), or one opened for them,
    // placed at `at` (unless negative) in the same round trip.
    void OnDescriptor(bool write, qint64 at, const std::function<void(TOracleSession::TLargeObjects&, int fd)>& calls)
    {
        static const QByteArray temporaryFd = QByteArrayLiteral(
            "SELECT s.fd, pg_catalog.lo_lseek64(s.fd, $2::bigint, 0) FROM (SELECT qiv_support.blob_temporary_fd($1::oid) AS fd "
            "OFFSET 0) s");
        static const QByteArray storedFd = QByteArrayLiteral(
            "SELECT s.fd, pg_catalog.lo_lseek64(s.fd, $2::bigint, 0) FROM (SELECT pg_catalog.lo_open($1::oid, $3::integer) "
            "AS fd OFFSET 0) s");
        const int mode = write ? TOracleSession::TLargeObjects::WriteMode : TOracleSession::TLargeObjects::ReadMode;
        const QVector<TOracleParam> p{textParam(IdText()), textParam(QByteArray::number(qMax<qint64>(at, 0))),
                                      textParam(QByteArray::number(mode))};
        Live()->RunLargeObjectCalls(temporary ? temporaryFd : storedFd, temporary ? p.mid(0, 2) : p, write,
                                    [&](TOracleSession::TLargeObjects& objects) {
            pg_result* r = objects.Opened();
            // A temporary BLOB is gone with the transaction that made it.
            if (!r || PQntuples(r) != 1 || PQgetisnull(r, 0, 0))
                throw EOracleError(22275, QStringLiteral("invalid LOB locator specified"));
            const int fd = QByteArray(PQgetvalue(r, 0, 0)).toInt();
            calls(objects, fd);
            if (!temporary)
                objects.Close(fd);
        });
    }

    void Send()
    {
        if (pending.isEmpty())
            return;
        auto keepAlive = shared_from_this();
        TOracleSession* s = Live();
        s->ClearPendingWrite(this);
        const QByteArray bytes = std::move(pending);
        const qint64 at = pendingAt;
        pending.clear();
        // Through a descriptor: the server checks the right to write once, as it opens it.
        OnDescriptor(true, at, [&](TOracleSession::TLargeObjects& objects, int fd) {
            objects.Write(fd, bytes.constData(), bytes.size());
        });
    }
    void Drop()
    {
        pending.clear();
        piece.clear();
    }
    void Hold(const QByteArray& data, qint64 at)
    {
        if (!pending.isEmpty() && at != pendingAt + pending.size())
            Send();
        if (pending.isEmpty())
            pendingAt = at;
        pending += data;
        piece.clear();
        if (pending.size() >= TLOBLocator::PieceSize()) {
            Send();
            return;
        }
        std::shared_ptr<Stored> keep = shared_from_this();
        Live()->SetPendingWrite(this, [keep](bool write) {
            if (write)
                keep->Send();
            else
                keep->Drop();
        });
    }
    qint64 Size()
    {
        Send();
        qint64 size = 0;
        OnDescriptor(false, -1, [&](TOracleSession::TLargeObjects& objects, int fd) { size = objects.Seek(fd, 0, 2); });
        return size;
    }
    // Up to maxSize bytes at the position, from the piece held or a new piece read ahead.
    QByteArray ReadAt(qint64 at, qint64 maxSize)
    {
        Send();
        if (at < pieceAt || at >= pieceAt + piece.size()) {
            const qint64 want = qMin<qint64>(qMax(maxSize, TLOBLocator::PieceSize()), 0x7fffffff);
            piece.resize(want);
            try {
                OnDescriptor(false, at, [&](TOracleSession::TLargeObjects& objects, int fd) {
                    piece.resize(objects.Read(fd, piece.data(), want));
                });
            } catch (...) {
                piece.clear(); // a read that failed (a stop) holds nothing to read from later
                throw;
            }
            pieceAt = at;
            if (piece.isEmpty())
                return QByteArray();
        }
        return piece.mid(at - pieceAt, maxSize);
    }
    void Trim(qint64 size)
    {
        Send();
        piece.clear();
        QVector<TOracleParam> p{textParam(IdText()), textParam(QByteArray::number(size))};
        Live()->ExecuteNative(QByteArrayLiteral("SELECT qiv_support.blob_trim($1::oid, $2::bigint)"), p, true);
    }
};

// A sequential stream over a LOB read in pieces (a BLOB locator, a BFILE).
class TLOBLocatorStream : public QIODevice {
public:
    explicit TLOBLocatorStream(TLOBLocator* lob) : fLob(lob) {}
    bool isSequential() const override { return true; }
    qint64 size() const override
    {
        if (fSize < 0)
            fSize = fLob->Size();
        return fSize;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return fLob->ReadInto(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TLOBLocator* fLob;
    mutable qint64 fSize = -1;
};

TLOBLocator::TLOBLocator(TOracleSession* session, TOracleType type) : fSession(session), fType(type)
{
    // A BLOB locator of a session: it takes the reference a statement hands it.
    if (type == otBLOB && session) {
        fKind = Kind::Locator;
        fStored = std::make_shared<Stored>();
        fStored->session = session;
    } else if (type == otBFile) {
        fKind = Kind::BFile;
    }
}

TLOBLocator::~TLOBLocator() = default;

std::unique_ptr<TLOBLocator> TLOBLocator::CreateTemporary(TOracleSession* session, TOracleType type)
{
    auto lob = std::make_unique<TLOBLocator>(nullptr, type);
    lob->fSession = session;
    lob->fKind = Kind::Temporary;
    lob->fNull = false; // an empty temporary LOB, not a null one
    return lob;
}

std::unique_ptr<TLOBLocator> TLOBLocator::CreateTemporaryBlob(TOracleSession* session)
{
    auto lob = std::make_unique<TLOBLocator>(session, otBLOB);
    auto r = lob->LiveSession()->ExecuteNative(QByteArrayLiteral("SELECT blob FROM qiv_support.blob_temporary()"), {}, true);
    lob->SetLocatorId(QByteArray(PQgetvalue(r.result.get(), 0, 0)).toUInt());
    lob->fStored->temporary = true;
    lob->fTemporaryBlob = true;
    return lob;
}

std::unique_ptr<TLOBLocator> TLOBLocator::CreateTemporaryBlob(TOracleSession* session, const QByteArray& data)
{
    auto lob = std::make_unique<TLOBLocator>(session, otBLOB);
    quint32 id = 0;
    // Made, opened and written in the same calls: a failing write undoes the BLOB with it.
    lob->LiveSession()->RunLargeObjectCalls(QByteArrayLiteral("SELECT blob, fd FROM qiv_support.blob_temporary()"), {},
                                            true, [&](TOracleSession::TLargeObjects& objects) {
        pg_result* r = objects.Opened();
        if (!r || PQntuples(r) != 1 || PQgetisnull(r, 0, 0))
            throw EOracleError(22275, QStringLiteral("invalid LOB locator specified"));
        id = QByteArray(PQgetvalue(r, 0, 0)).toUInt();
        objects.Write(QByteArray(PQgetvalue(r, 0, 1)).toInt(), data.constData(), data.size());
    });
    lob->SetLocatorId(id);
    lob->fStored->temporary = true;
    lob->fTemporaryBlob = true;
    lob->fPosition = data.size();
    return lob;
}

void TLOBLocator::ForgetKeptTemporary()
{
    if (!fTemporaryBlob || IsNull())
        return;
    if (TOracleSession* s = fStored->session)
        s->ClearPendingWrite(fStored.get());
    fStored->Drop();
    SetLocatorId(0);
    fTemporaryBlob = false;
}

void TLOBLocator::FreeTemporary()
{
    if (!fTemporaryBlob || IsNull())
        return;
    const QByteArray id = fStored->IdText();
    ForgetKeptTemporary();
    // Gone already when the transaction that made it was rolled back, and no longer the user's
    // once a routine has kept it.
    QVector<TOracleParam> p{textParam(id)};
    LiveSession()->ExecuteNative(QByteArrayLiteral("SELECT qiv_support.blob_free_temporary($1::oid)"), p, true);
}

TOracleSession* TLOBLocator::Session() const
{
    return fSession;
}

TOracleSession* TLOBLocator::LiveSession() const
{
    if (!fSession)
        throw EOracleError(OraCode::NotConnected, QStringLiteral("not connected to ORACLE"));
    return fSession;
}

bool TLOBLocator::IsNull() const
{
    if (fKind == Kind::Locator)
        return fStored->id == 0;
    return fNull;
}

void TLOBLocator::SetNull()
{
    if (fKind == Kind::Locator) {
        SetLocatorId(0);
        return;
    }
    fNull = true;
    fData.clear();
    fLoaded = true;
}

quint32 TLOBLocator::LocatorId() const
{
    return fStored ? fStored->id : 0;
}

void TLOBLocator::SetLocatorId(quint32 id)
{
    if (fKind != Kind::Locator) {
        fKind = Kind::Locator;
        fType = otBLOB;
        fData.clear();
        fLoaded = true;
    }
    if (fStored && fStored->id == id)
        return;
    // Writes held for the BLOB referred to so far still go to it; this locator moves on.
    fStored = std::make_shared<Stored>();
    fStored->session = fSession;
    fStored->id = id;
    fPosition = 0;
}

void TLOBLocator::Flush()
{
    if (fKind == Kind::Locator && fStored->id)
        fStored->Send();
}

void TLOBLocator::Load()
{
    if (fLoaded)
        return;
    fLoaded = true;
    if (fKind == Kind::BFile) {
        fBFilePiece.clear();
        fData = LiveSession()->ReadBFile(fDirectory, fFileName);
    }
}

static void requireBlob(bool isNull)
{
    // ORA-22275: writing or reading through a locator that refers to nothing.
    if (isNull)
        throw EOracleError(22275, QStringLiteral("invalid LOB locator specified"));
}

qint64 TLOBLocator::Size()
{
    if (fKind == Kind::Locator)
        return IsNull() ? 0 : fStored->Size();
    if (fKind == Kind::BFile && !fLoaded) {
        // Asked of the server: the file itself is read only when wanted.
        if (fBFileSize < 0)
            fBFileSize = LiveSession()->BFileLength(fDirectory, fFileName);
        return fBFileSize;
    }
    Load();
    return fData.size();
}

QByteArray TLOBLocator::AsBytes()
{
    if (fKind == Kind::Locator) {
        if (IsNull())
            return QByteArray();
        QByteArray all;
        for (qint64 at = 0;;) {
            const QByteArray part = fStored->ReadAt(at, PieceSize());
            if (part.isEmpty())
                break;
            all += part;
            at += part.size();
        }
        return all;
    }
    Load();
    return fData;
}

QString TLOBLocator::AsString()
{
    return QString::fromUtf8(AsBytes());
}

void TLOBLocator::SetBytes(const QByteArray& data)
{
    if (fKind == Kind::Locator) {
        requireBlob(IsNull());
        fStored->Trim(0);
        fStored->Hold(data, 0);
        fPosition = data.size();
        return;
    }
    fData = data;
    fNull = false;
    fLoaded = true;
    fPosition = data.size();
}

void TLOBLocator::SetString(const QString& text)
{
    SetBytes(text.toUtf8());
}

void TLOBLocator::Write(const QByteArray& data)
{
    if (fKind == Kind::Locator) {
        requireBlob(IsNull());
        if (!data.isEmpty())
            fStored->Hold(data, fPosition);
        fPosition += data.size();
        return;
    }
    Load();
    if (fPosition > fData.size())
        fData.resize(fPosition, '\0');
    fData.replace(fPosition, qMin<qint64>(data.size(), fData.size() - fPosition), data);
    fPosition += data.size();
    fNull = false;
}

QByteArray TLOBLocator::Read(qint64 maxSize)
{
    if (fKind == Kind::Locator) {
        if (IsNull() || maxSize <= 0)
            return QByteArray();
        const QByteArray part = fStored->ReadAt(fPosition, maxSize);
        fPosition += part.size();
        return part;
    }
    if (fKind == Kind::BFile && !fLoaded) {
        if (maxSize <= 0)
            return QByteArray();
        QByteArray part(qMin(maxSize, qMax<qint64>(0, Size() - fPosition)), Qt::Uninitialized);
        part.resize(ReadInto(part.data(), part.size()));
        return part;
    }
    Load();
    QByteArray part = fData.mid(fPosition, maxSize);
    fPosition += part.size();
    return part;
}

qint64 TLOBLocator::ReadInto(char* dest, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    if (fKind == Kind::BFile && !fLoaded) {
        qint64 done = 0;
        // From the piece held, as far as it goes.
        if (fPosition >= fBFilePieceAt && fPosition < fBFilePieceAt + fBFilePiece.size()) {
            done = qMin(maxSize, fBFilePieceAt + fBFilePiece.size() - fPosition);
            memcpy(dest, fBFilePiece.constData() + (fPosition - fBFilePieceAt), size_t(done));
            fPosition += done;
        }
        while (done < maxSize) {
            const qint64 wanted = maxSize - done;
            qint64 n = 0;
            if (wanted >= kBFilePiece) {
                // A large read goes straight where it is wanted.
                n = LiveSession()->ReadBFile(fDirectory, fFileName, fPosition, wanted, dest + done);
            } else {
                // A small one reads a piece ahead and keeps it for the next.
                fBFilePiece.resize(kBFilePiece);
                fBFilePiece.resize(LiveSession()->ReadBFile(fDirectory, fFileName, fPosition, kBFilePiece, fBFilePiece.data()));
                fBFilePieceAt = fPosition;
                n = qMin<qint64>(wanted, fBFilePiece.size());
                memcpy(dest + done, fBFilePiece.constData(), size_t(n));
            }
            if (n <= 0)
                break;
            done += n;
            fPosition += n;
        }
        return done;
    }
    const QByteArray part = Read(maxSize);
    memcpy(dest, part.constData(), size_t(part.size()));
    return part.size();
}

void TLOBLocator::Trim(qint64 newSize)
{
    if (fKind == Kind::Locator) {
        requireBlob(IsNull());
        fStored->Trim(newSize);
        return;
    }
    Load();
    if (newSize < fData.size())
        fData.truncate(newSize);
}

void TLOBLocator::SaveToFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(fileName, f.errorString()));
    auto fail = [&] {
        throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(fileName, f.errorString()));
    };
    if (fKind == Kind::Locator) {
        for (;;) {
            const QByteArray part = Read(PieceSize());
            if (part.isEmpty())
                break;
            if (f.write(part) != part.size())
                fail();
        }
        if (!f.flush())
            fail();
        return;
    }
    Load();
    const QByteArray part = fData.mid(fPosition);
    if (f.write(part) != part.size())
        fail();
}

void TLOBLocator::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(fileName, f.errorString()));
    if (fKind == Kind::Locator) {
        requireBlob(IsNull());
        Trim(0);
        fPosition = 0;
        for (;;) {
            const QByteArray part = f.read(PieceSize());
            if (part.isEmpty())
                break;
            Write(part);
        }
        if (f.error() != QFileDevice::NoError)
            throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(fileName, f.errorString()));
        return;
    }
    SetBytes(f.readAll());
}

std::unique_ptr<QIODevice> TLOBLocator::OpenStream()
{
    if (fKind == Kind::Locator || (fKind == Kind::BFile && !fLoaded)) {
        auto stream = std::make_unique<TLOBLocatorStream>(this);
        stream->open(QIODevice::ReadOnly);
        return stream;
    }
    Load();
    auto buf = std::make_unique<QBuffer>();
    buf->setData(fData);
    buf->open(QIODevice::ReadOnly);
    buf->seek(qMin<qint64>(fPosition, fData.size()));
    return buf;
}

void TLOBLocator::SetBFile(const QString& directory, const QString& fileName)
{
    fType = otBFile;
    fKind = Kind::BFile;
    fStored.reset();
    fDirectory = directory;
    fFileName = fileName;
    fNull = directory.isEmpty() && fileName.isEmpty();
    fLoaded = fNull;
    fData.clear();
    fBFileSize = -1;
    fBFilePiece.clear();
}

bool TLOBLocator::FileExists()
{
    if (fNull || !fSession)
        return false;
    QVector<TOracleParam> p{textParam(fDirectory.toUtf8()), textParam(fFileName.toUtf8())};
    auto r = fSession->ExecuteNative(
        QByteArrayLiteral("SELECT qiv_support.bfile_exists(qiv_support.bfilename($1, $2))"), p, false);
    return PQntuples(r.result.get()) == 1 && PQgetvalue(r.result.get(), 0, 0)[0] == 't';
}
