#include "basis/QIV_Blobs.h"

#include "platform/common/QivException.h"
#include "platform/oracle/OracleLob.h"

#include <QList>
#include <QMutex>
#include <QWaitCondition>
#include <cstring>

namespace {

struct TQueryCloser {
    TOracleQuery* q;
    ~TQueryCloser() { q->Close(); }
};

// The pieces of a LOB as readers on several threads want them. A piece is read once, by the
// first reader that wants it, while the others copy from the pieces kept or wait for theirs.
class TLobPictureBytes : public TQivPictureBytes {
public:
    TLobPictureBytes(std::shared_ptr<TLOBLocator> ALob, std::function<void()> ABetween)
        : fLob(std::move(ALob)), fBetween(std::move(ABetween))
    {
    }

    qint64 Size() override
    {
        QMutexLocker read(&fReadLock);
        if (fSize < 0)
            fSize = fLob->Size();
        return fSize;
    }

    qint64 ReadAt(qint64 AAt, char* ADest, qint64 AMax) override
    {
        const qint64 size = Size();
        qint64 done = 0;
        while (done < AMax && AAt + done < size) {
            const qint64 at = AAt + done;
            const QByteArray piece = Piece(at / kPiece * kPiece);
            const qint64 from = at % kPiece;
            const qint64 n = qMin<qint64>(AMax - done, piece.size() - from);
            if (n <= 0)
                break;
            std::memcpy(ADest + done, piece.constData() + from, size_t(n));
            done += n;
        }
        return done;
    }

private:
    // The piece that starts at AStart: kept, being read by another reader, or read now.
    QByteArray Piece(qint64 AStart)
    {
        QMutexLocker lock(&fLock);
        for (;;) {
            for (const auto& [start, piece] : std::as_const(fPieces))
                if (start == AStart)
                    return piece;
            if (!fReading.contains(AStart))
                break;
            fCame.wait(&fLock);
        }
        fReading << AStart;
        // The memory of the piece read longest ago is used again when no reader holds it.
        QByteArray piece;
        if (fPieces.size() >= kKept)
            piece = fPieces.takeLast().second;
        lock.unlock();
        piece.resize(kPiece);
        try {
            if (fBetween)
                fBetween();
            QMutexLocker read(&fReadLock);
            fLob->Seek(AStart);
            piece.resize(fLob->ReadInto(piece.data(), kPiece));
        } catch (...) {
            lock.relock();
            fReading.removeAll(AStart);
            fCame.wakeAll();
            throw;
        }
        lock.relock();
        fReading.removeAll(AStart);
        fPieces.prepend(qMakePair(AStart, piece));
        while (fPieces.size() > kKept)
            fPieces.removeLast();
        fCame.wakeAll();
        return piece;
    }

    // Pieces as the layer reads a BFILE fastest; enough kept for every reader's strip at once.
    static constexpr qint64 kPiece = 96 * 1024;
    static constexpr int kKept = 32;
    std::shared_ptr<TLOBLocator> fLob;
    std::function<void()> fBetween;
    QMutex fReadLock; // the LOB is read by one reader at a time
    qint64 fSize = -1;
    QMutex fLock;     // the pieces
    QWaitCondition fCame;
    QList<QPair<qint64, QByteArray>> fPieces; // the last read first
    QList<qint64> fReading;
};

} // namespace

bool QivQueryLobToFile(TOracleQuery* AQuery, const QString& AVariableName, const QString& AValue,
                       const QString& ALobColumnName, const QString& AFileName)
{
    QIV_ASSERT(AQuery != nullptr);
    TQueryCloser closer{AQuery};
    AQuery->SetVariable(AVariableName, AValue);
    AQuery->Execute();
    if (AQuery->Eof())
        return false;
    TLOBLocator* lob = AQuery->LOBField(ALobColumnName);
    if (!lob || lob->IsNull())
        return false;
    lob->Seek(0);
    lob->SaveToFile(AFileName);
    return true;
}

bool QivQueryLobToHandler(TOracleQuery* AQuery, const QString& AVariableName, qint64 AValue, const TQivLobHandler& AHandler,
                          const QString& ALobColumnName)
{
    QIV_ASSERT(static_cast<bool>(AHandler));
    QIV_ASSERT(AQuery != nullptr);
    TQueryCloser closer{AQuery};
    AQuery->SetVariable(AVariableName, AValue);
    AQuery->Execute();
    if (AQuery->Eof())
        return false;
    TLOBLocator* lob = AQuery->LOBField(ALobColumnName);
    if (!lob || lob->Size() <= 0)
        return false;
    lob->Seek(0);
    std::unique_ptr<QIODevice> stream = lob->OpenStream();
    AHandler(stream.get());
    return true;
}

void QivReadStreamWhole(QIODevice* AStream, QByteArray& ADest, const std::function<void()>& ABetween)
{
    QIV_ASSERT(AStream != nullptr);
    constexpr qint64 piece = 2 * 1024 * 1024;
    const qint64 size = qMax<qint64>(0, AStream->size() - (AStream->isSequential() ? 0 : AStream->pos()));
    ADest = QByteArray();
    ADest.resize(size);
    qint64 at = 0;
    while (at < size) {
        if (ABetween)
            ABetween();
        const qint64 n = AStream->read(ADest.data() + at, qMin(piece, size - at));
        if (n < 0)
            throw Exception(QStringLiteral("Kan ikke lese de lagrede dataene: ") + AStream->errorString());
        if (n == 0)
            break;
        at += n;
    }
    ADest.resize(at);
}

std::shared_ptr<TQivPictureBytes> QivLobPictureBytes(std::shared_ptr<TLOBLocator> ALob, std::function<void()> ABetween)
{
    QIV_ASSERT(ALob != nullptr);
    return std::make_shared<TLobPictureBytes>(std::move(ALob), std::move(ABetween));
}
