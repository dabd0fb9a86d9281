/*
 * Runs a query for one row and passes that row's LOB on, either into a file or to a handler as an
 * open stream. Both query functions return false when there is no row or no usable LOB.
 * QivReadStreamWhole can pull such a stream into memory in pieces.
 */
#include "basis/QIV_Blobs.h"

#include "platform/common/QivException.h"
#include "platform/oracle/OracleLob.h"

namespace {

// Closes the query in its destructor, so early returns and exceptions are covered too.
struct TQueryCloser {
    TOracleQuery* q;
    ~TQueryCloser() { q->Close(); }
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
    // An empty LOB that is not null still reaches SaveToFile; the handler version below turns size
    // 0 away.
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
    // The stream dies when this function returns, so the handler must not keep the pointer.
    AHandler(stream.get());
    return true;
}

void QivReadStreamWhole(QIODevice* AStream, QByteArray& ADest, const std::function<void()>& ABetween)
{
    QIV_ASSERT(AStream != nullptr);
    constexpr qint64 piece = 2 * 1024 * 1024;
    // 5 MB at position 1 MB leaves 4 MB, read as 2 and 2. A sequential stream has no position to
    // subtract.
    const qint64 size = qMax<qint64>(0, AStream->size() - (AStream->isSequential() ? 0 : AStream->pos()));
    // Drops the old contents before the new buffer is allocated.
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
