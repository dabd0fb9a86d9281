#include "basis/QIV_PictureSource.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Graphics.h"
#include "platform/common/QivException.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleRoutine.h"
#include "platform/oracle/OracleSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

// A routine of the picture conversion package, called by position.
TOracleRoutine LobConvertRoutine(const QString& AName)
{
    return TOracleRoutine(QStringLiteral("qiv"), QStringLiteral("qiv_lobconvert"), AName, TOracleCallLayout::Positional);
}

// The most a web picture may bring.
constexpr qint64 kMaxWebPicture = 256 * 1024 * 1024;
// The pieces a BLOB held by the server is read in.
constexpr qint64 kLobPiece = 64 * 1024;

// A picture's width or height: a whole number, 0 or more.
int WholeNumber(const QString& AText, const QString& AWhat, const QString& AURL)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    if (!ok || value < 0)
        throw Exception(QStringLiteral("Ugyldig %1 [%2] i bildeadressen (må være et helt tall):\r\n%3")
                            .arg(AWhat, AText, AURL));
    return value;
}

TOracleType TypeOf(const QVariant& AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return otInteger;
    case QMetaType::Double:
        return otFloat;
    default:
        return otString;
    }
}

// Unlocks the session at the end of a read.
struct TUnlock {
    QMutex* lock;
    ~TUnlock() { lock->unlock(); }
};

} // namespace

// --- Requests and addresses ------------------------------------------------------------------------

QString TQivPictureAddress::Value(const QString& AName) const
{
    for (const auto& parameter : Parameters)
        if (parameter.first == AName)
            return parameter.second;
    return QString();
}

TQivPictureAddress QivSplitPictureAddress(const QString& AURL)
{
    TQivPictureAddress address;
    QString rest = AURL;
    const int protocolEnd = int(AURL.indexOf(QStringLiteral("://")));
    if (protocolEnd >= 0) {
        address.Protocol = AURL.left(protocolEnd);
        rest = AURL.mid(protocolEnd + 3);
    }
    const int slash = int(rest.indexOf(QLatin1Char('/')));
    address.Host = slash < 0 ? rest : rest.left(slash);
    rest = slash < 0 ? QString() : rest.mid(slash + 1);
    const int question = int(rest.indexOf(QLatin1Char('?')));
    address.ScriptName = question < 0 ? rest : rest.left(question);
    const QString tail = question < 0 ? QString() : rest.mid(question + 1);
    if (!tail.isEmpty())
        for (const QString& entry : tail.split(QLatin1Char('&'))) {
            const int equals = int(entry.indexOf(QLatin1Char('=')));
            address.Parameters << (equals < 0 ? qMakePair(entry, QString())
                                              : qMakePair(entry.left(equals), entry.mid(equals + 1)));
        }
    return address;
}

TQivPictureRequest TQivPictureRequest::FromAddress(const QString& AAddress)
{
    TQivPictureRequest request;
    request.Address = AAddress;
    return request;
}

TQivPictureRequest TQivPictureRequest::FromQuery(const QString& ASQL, const QString& AVariable, const QVariant& AValue,
                                                 const QString& ALobColumn)
{
    TQivPictureRequest request;
    request.SQL = ASQL;
    if (!AVariable.isEmpty())
        request.Variables << qMakePair(AVariable, AValue);
    request.LobColumn = ALobColumn;
    return request;
}

void TQivPictureRequest::Execute(TOracleQuery& AQuery, TOracleSession* ASession) const
{
    QIV_ASSERT(!SQL.isEmpty() && !LobColumn.isEmpty());
    AQuery.SetSession(ASession);
    AQuery.SetSQL(SQL);
    for (const auto& [name, value] : Variables) {
        AQuery.DeclareVariable(name, TypeOf(value));
        AQuery.SetVariable(name, value);
    }
    AQuery.Execute();
}

QString TQivPictureRequest::Key() const
{
    QString key = Address.isEmpty() ? QStringLiteral("sql:") + SQL + QLatin1Char('\n') + LobColumn : Address;
    for (const auto& variable : Variables)
        key += QLatin1Char('\n') + variable.first + QLatin1Char('=') + variable.second.toString();
    if (Page > 0)
        key += QStringLiteral("\npage=") + QString::number(Page);
    return key;
}

// --- The source ----------------------------------------------------------------------------------

// The receivers waiting for one read. It holds no handle of the read's task: the task's outcome
// holds it until delivered.
struct TQivPictureSource::TPending {
    QList<QPair<QPointer<QObject>, std::function<void(const TQivPictureResult&)>>> Waiting;
};

TQivPictureSource::TQivPictureSource(QObject* AParent) : QObject(AParent) {}

TQivPictureSource::~TQivPictureSource()
{
    Stop();
    for (const TQivTask& task : std::as_const(fTasks))
        task.Wait();
}

void TQivPictureSource::SetLogonOf(TOracleSession* ASession)
{
    // No read may still use the session that goes.
    Stop();
    for (const TQivTask& task : std::as_const(fTasks))
        task.Wait();
    fTasks.clear();
    // What was read belongs to the logon that read it: another user may not see it.
    ClearCache();
    fSession.reset();
    fSchema.clear();
    fLogonOf.clear();
    if (!ASession)
        return;
    // Only what a logon needs is taken over; the session itself is never used here.
    fSession = std::make_unique<TOracleSession>();
    fSession->SetLogonUsername(ASession->LogonUsername());
    fSession->SetLogonPassword(ASession->LogonPassword());
    fSession->SetLogonDatabase(ASession->LogonDatabase());
    fSession->SetConnectAs(ASession->ConnectAs());
    fSession->SetAutoCommit(ASession->AutoCommit());
    fSession->SetThreadSafe(true);
    fSession->AfterLogOn = ASession->AfterLogOn;
    fSession->SetApplicationName(QStringLiteral("Kolvane bilder"));
    // The schema only when the session has gone to another than its user's own, which a logon
    // starts in (a user need not have a schema of his own).
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    if (identifier.match(ASession->CurrentSchema()).hasMatch() &&
        ASession->CurrentSchema().compare(ASession->LogonUsername(), Qt::CaseInsensitive) != 0)
        fSchema = ASession->CurrentSchema();
}

bool TQivPictureSource::UseLogonOf(TOracleSession* ASession)
{
    const QString logon = ASession ? QString::number(ASession->Serial()) + QLatin1Char('/') + ASession->LogonUsername() +
                                         QLatin1Char('@') + ASession->LogonDatabase() + QLatin1Char('/') +
                                         ASession->CurrentSchema()
                                   : QString();
    if (logon == fLogonOf && (fSession != nullptr) == (ASession != nullptr))
        return false;
    SetLogonOf(ASession);
    fLogonOf = logon;
    return true;
}

void TQivPictureSource::Request(const TQivPictureRequest& ARequest, QObject* AReceiver,
                                std::function<void(const TQivPictureResult&)> ADone)
{
    const QString key = ARequest.Key();
    TQivPictureResult cached;
    if (Cached(key, &cached)) {
        ADone(cached);
        return;
    }
    if (auto pending = fPending.value(key)) {
        pending->Waiting << qMakePair(QPointer<QObject>(AReceiver), std::move(ADone));
        return;
    }
    auto pending = std::make_shared<TPending>();
    pending->Waiting << qMakePair(QPointer<QObject>(AReceiver), std::move(ADone));
    fPending.insert(key, pending);
    auto result = std::make_shared<TQivPictureResult>();
    fTasks.removeIf([](const TQivTask& ATask) { return !ATask.Running(); });
    const TQivTask task = TQivTask::Start(
        this, [this, ARequest, result](TQivTaskContext& ctx) { *result = Read(ARequest, ctx); },
        {.OnProgress = nullptr, .OnFinished = [this, key, pending, result](const TQivTaskOutcome&) {
             // A read stopped, and perhaps asked for again since, answers nobody.
             if (fPending.value(key) != pending)
                 return;
             fPending.remove(key);
             if (result->Stopped)
                 return;
             if (result->Error.isEmpty())
                 Keep(*result);
             for (const auto& [receiver, done] : std::as_const(pending->Waiting))
                 if (receiver)
                     done(*result);
         }});
    fTasks << task;
}

void TQivPictureSource::Stop()
{
    fPending.clear();
    for (const TQivTask& task : std::as_const(fTasks))
        task.Cancel();
}

TQivPictureResult TQivPictureSource::Read(const TQivPictureRequest& ARequest, TQivTaskContext& AContext)
{
    TQivPictureResult result;
    result.Key = ARequest.Key();
    try {
        AContext.ThrowIfCanceled();
        result.Data = ARequest.Address.isEmpty() ? ReadQuery(ARequest, AContext) : ReadAddress(ARequest, AContext);
        AContext.ThrowIfCanceled();
        if (!result.Data.isEmpty()) {
            try {
                // A stop ends the decoding too: whoever waits for the read (the source as it
                // goes) does not wait for the decoder to finish.
                const auto bytes = TQivPictureBytes::InMemory(result.Data);
                const auto stopDecoding = AContext.OnCancel([bytes] { bytes->Stop(); });
                result.Image = QivDecodePicture(bytes, ARequest.Page,
                                                [&AContext](const QImage&, int) { AContext.ThrowIfCanceled(); });
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                result.DecodeError = e.Message();
            } catch (const std::bad_alloc&) {
                result.DecodeError = QStringLiteral("Ikke nok minne til å vise bildet");
            }
        }
    } catch (const Exception& e) {
        if (AContext.Canceled() || dynamic_cast<const EAbort*>(&e)) {
            result = TQivPictureResult();
            result.Key = ARequest.Key();
            result.Stopped = true;
        } else {
            result.Error = e.Message();
        }
    } catch (const std::exception& e) {
        result.Error = QString::fromUtf8(e.what());
    }
    return result;
}

QByteArray TQivPictureSource::ReadAddress(const TQivPictureRequest& ARequest, TQivTaskContext& AContext)
{
    const QString& address = ARequest.Address;
    const TQivPictureAddress parts = QivSplitPictureAddress(address);
    if (parts.Protocol == QLatin1String("internal"))
        return ReadConverted(parts, AContext);
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return ReadWeb(address, AContext);
    if (url.isLocalFile() || scheme.isEmpty()) {
        QFile file(url.isLocalFile() ? url.toLocalFile() : address);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(file.fileName(), file.errorString()));
        QByteArray data;
        for (;;) {
            AContext.ThrowIfCanceled();
            const QByteArray piece = file.read(kLobPiece * 16);
            if (piece.isEmpty())
                break;
            data += piece;
        }
        if (file.error() != QFileDevice::NoError)
            throw Exception(QStringLiteral("Kan ikke lese filen %1: %2").arg(file.fileName(), file.errorString()));
        return data;
    }
    throw Exception(QStringLiteral("Ukjent adresse"));
}

QByteArray TQivPictureSource::ReadWeb(const QString& AURL, TQivTaskContext& AContext)
{
    ++fWebRequests;
    // All of it lives on this thread, in this call: the network access needs an event loop, and
    // this one runs on the task's own thread, never on the GUI thread.
    QNetworkAccessManager http;
    QNetworkRequest request{QUrl(AURL)};
    request.setTransferTimeout(QivPictureTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(http.get(request));
    bool tooLarge = false;
    {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 AReceived, qint64 ATotal) {
            if (!tooLarge && (AReceived > kMaxWebPicture || ATotal > kMaxWebPicture)) {
                tooLarge = true;
                reply->abort();
            }
        });
        QNetworkReply* aborted = reply.get();
        // The stop comes from another thread: the reply is aborted on its own.
        auto guard = AContext.OnCancel(
            [&loop, aborted] { QMetaObject::invokeMethod(&loop, [aborted] { aborted->abort(); }, Qt::QueuedConnection); });
        // The reply lives on this task's thread and needs that thread's own event loop to
        // come; the task waits for the network meanwhile, and gives its place in the pool up.
        if (!reply->isFinished()) {
            TQivTaskWaiting waiting;
            loop.exec();
        }
        guard.Release();
        QCoreApplication::removePostedEvents(&loop);
    }
    AContext.ThrowIfCanceled();
    if (tooLarge)
        throw Exception(QStringLiteral("Kunne ikke hente bildet %1:\r\nBildet er større enn %2 MB")
                            .arg(AURL)
                            .arg(kMaxWebPicture / (1024 * 1024)));
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(QStringLiteral("Kunne ikke hente bildet %1:\r\n%2").arg(AURL, reply->errorString()));
    return reply->readAll();
}

QByteArray TQivPictureSource::OnSession(TQivTaskContext& AContext,
                                        const std::function<QByteArray(TOracleSession*)>& AWork)
{
    if (!fSession)
        throw Exception(QStringLiteral("Bildet ligger i databasen, men bildene har ingen databasekobling"));
    while (!fSessionLock.tryLock(50))
        AContext.ThrowIfCanceled();
    TUnlock unlock{&fSessionLock};
    AContext.ThrowIfCanceled();
    TOracleSession* session = fSession.get();
    auto guard = AContext.OnCancel([session] { session->BreakExecution(); });
    try {
        if (!session->Connected()) {
            session->LogOn();
            if (!fSchema.isEmpty()) {
                TOracleQuery schema;
                schema.SetSession(session);
                schema.SetSQL(QStringLiteral("alter session set current_schema = ") + fSchema);
                schema.Execute();
            }
        }
        return AWork(session);
    } catch (const EOracleError&) {
        if (AContext.Canceled())
            throw EAbort();
        throw;
    }
}

QByteArray TQivPictureSource::ReadConverted(const TQivPictureAddress& AAddress, TQivTaskContext& AContext)
{
    if (AAddress.ScriptName != QLatin1String("images.cgi"))
        throw Exception(QivFormat(QivCannotHandleScriptText, {AAddress.ScriptName, AAddress.Protocol}));
    const QString sql = AAddress.Value(QStringLiteral("sql"));
    const QString dataType = AAddress.Value(QStringLiteral("datatype"));
    const QString mimeIn = AAddress.Value(QStringLiteral("mimein"));
    QString mimeOut = AAddress.Value(QStringLiteral("mimeout"));
    if (mimeOut.isEmpty())
        mimeOut = QStringLiteral("image/jpeg");
    const QString url = AAddress.Protocol + QStringLiteral("://") + AAddress.Host + QLatin1Char('/') + AAddress.ScriptName;
    const QString widthText = AAddress.Value(QStringLiteral("w"));
    const QString heightText = AAddress.Value(QStringLiteral("h"));
    const int width = WholeNumber(widthText.isEmpty() ? QStringLiteral("0") : widthText, QStringLiteral("bredde"), url);
    const int height = WholeNumber(heightText.isEmpty() ? QStringLiteral("0") : heightText, QStringLiteral("høyde"), url);

    return OnSession(AContext, [&](TOracleSession* ASession) {
        static const TOracleRoutine retrieve = LobConvertRoutine(QStringLiteral("retrievelob"))
                                                   .In(QStringLiteral("Sql"), otString)
                                                   .In(QStringLiteral("DataType"), otString)
                                                   .In(QStringLiteral("MimeIn"), otString)
                                                   .In(QStringLiteral("MimeOut"), otString)
                                                   .Out(QStringLiteral("BufferSize"), otInteger)
                                                   .In(QStringLiteral("W"), otInteger)
                                                   .In(QStringLiteral("H"), otInteger);
        static const TOracleRoutine read = LobConvertRoutine(QStringLiteral("readlob"))
                                               .InOut(QStringLiteral("Buffer"), otLongRaw)
                                               .Out(QStringLiteral("Size"), otInteger);
        TOracleQuery query;
        query.SetSession(ASession);
        // Every value of the address goes to the database bound, never as part of the text.
        const TOracleCallResult retrieved = retrieve.Call(query, {sql, dataType, mimeIn, mimeOut, QVariant(), width, height});
        const qint64 size = TOracleQuery::VariantToInteger(retrieved.Params.value(4));
        QByteArray picture;
        if (size <= 0)
            return picture;
        picture.reserve(int(qMin<qint64>(size, 64 * 1024 * 1024)));
        for (;;) {
            AContext.ThrowIfCanceled();
            const TOracleCallResult piece = read.Call(query, {QByteArray(QivPictureBufferSize, '\0')});
            ++fPieceReads;
            const QByteArray buffer = piece.Params.value(0).toByteArray();
            const qint64 length = qBound<qint64>(0, TOracleQuery::VariantToInteger(piece.Params.value(1)), buffer.size());
            picture.append(buffer.constData(), int(length));
            // A short piece ends the picture; so does a server that gives more than it announced.
            if (length < QivPictureBufferSize || picture.size() > size)
                break;
        }
        return picture;
    });
}

QByteArray TQivPictureSource::ReadQuery(const TQivPictureRequest& ARequest, TQivTaskContext& AContext)
{
    QIV_ASSERT(!ARequest.SQL.isEmpty() && !ARequest.LobColumn.isEmpty());
    return OnSession(AContext, [&](TOracleSession* ASession) {
        TOracleQuery query;
        ARequest.Execute(query, ASession);
        QByteArray picture;
        if (!query.Eof()) {
            TLOBLocator* lob = query.LOBField(ARequest.LobColumn);
            if (lob && !lob->IsNull()) {
                if (lob->IsLocator()) {
                    // A BLOB held by the server: a piece at a time, so that a stop comes between.
                    lob->Seek(0);
                    for (;;) {
                        AContext.ThrowIfCanceled();
                        const QByteArray piece = lob->Read(kLobPiece);
                        ++fPieceReads;
                        if (piece.isEmpty())
                            break;
                        picture += piece;
                    }
                } else {
                    picture = lob->AsBytes();
                }
            }
        }
        query.Close();
        return picture;
    });
}

// --- The cache -------------------------------------------------------------------------------------

bool TQivPictureSource::Cached(const QString& AKey, TQivPictureResult* AResult)
{
    auto it = fCache.find(AKey);
    if (it == fCache.end())
        return false;
    it->Used = ++fCacheClock;
    if (AResult)
        *AResult = it->Result;
    return true;
}

void TQivPictureSource::Keep(const TQivPictureResult& AResult)
{
    if (!AResult.Error.isEmpty() || AResult.Stopped)
        return;
    TCacheEntry entry{AResult, AResult.Data.size() + AResult.Image.sizeInBytes() + 64, ++fCacheClock};
    if (entry.Cost > fCacheLimit)
        return;
    if (auto old = fCache.find(AResult.Key); old != fCache.end())
        fCacheUsed -= old->Cost;
    fCacheUsed += entry.Cost;
    fCache.insert(AResult.Key, entry);
    Trim();
}

void TQivPictureSource::ClearCache()
{
    fCache.clear();
    fCacheUsed = 0;
}

void TQivPictureSource::SetCacheSize(qint64 ABytes)
{
    fCacheLimit = qMax<qint64>(0, ABytes);
    Trim();
}

void TQivPictureSource::Trim()
{
    while (fCacheUsed > fCacheLimit && !fCache.isEmpty()) {
        auto oldest = fCache.begin();
        for (auto it = fCache.begin(); it != fCache.end(); ++it)
            if (it->Used < oldest->Used)
                oldest = it;
        fCacheUsed -= oldest->Cost;
        fCache.erase(oldest);
    }
}

// --- Stored files on the caller's session ----------------------------------------------------------

TQivPictureSource* QivPictureSourceFor(const QivRef<IQivDBServices>& i_dbServices, QObject* AParent)
{
    auto* source = new TQivPictureSource(AParent);
    QivUsePictureLogonOf(source, i_dbServices);
    return source;
}

void QivUsePictureLogonOf(TQivPictureSource* ASource, const QivRef<IQivDBServices>& i_dbServices)
{
    QIV_ASSERT(ASource != nullptr);
    auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(i_dbServices);
    ASource->UseLogonOf(doa ? doa->GetSession() : nullptr);
}

std::shared_ptr<TLOBLocator> QivStoredFile(const QivRef<IQivDBServices>& i_dbServices, const TQivPictureRequest& ARequest)
{
    auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(i_dbServices);
    QIV_ASSERT(doa != nullptr && doa->GetSession() != nullptr);
    TOracleQuery query;
    ARequest.Execute(query, doa->GetSession());
    if (query.Eof())
        return nullptr;
    TLOBLocator* stored = query.LOBField(ARequest.LobColumn);
    if (!stored || stored->IsNull() || stored->Size() <= 0)
        return nullptr;
    QIV_ASSERT(stored->LOBType() == otBFile);
    // The file by its name, valid after the query has gone.
    auto file = std::make_unique<TLOBLocator>(doa->GetSession(), otBFile);
    file->SetBFile(stored->DirectoryAlias(), stored->FileName());
    // The file holds on to the services, and so to the session it is read on: a copy that still
    // reads it when the window that asked has gone keeps the session until the copy ends. They
    // are let go on the GUI thread, where the session lives.
    return std::shared_ptr<TLOBLocator>(file.release(), [services = i_dbServices](TLOBLocator* AFile) mutable {
        delete AFile;
        if (QivOnGuiThread() || !QCoreApplication::instance())
            services.reset();
        else
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [services = std::move(services)]() mutable { services.reset(); },
                Qt::QueuedConnection);
    });
}

namespace {

// Where the copy of a stored file stands; shared by its readers and the task that copies it.
struct TStoredCopy {
    std::unique_ptr<QTemporaryFile> File;
    int Handle = -1;
    qint64 Size = 0;
    std::mutex Lock;
    std::condition_variable Arrived;
    qint64 Copied = 0;              // bytes from the start that are in the file
    bool Ended = false;             // the copy ended, whole or not
    bool Stopped = false;           // the bytes are not wanted any more (Stop)
    std::exception_ptr Failure;     // why it ended early
};

// The bytes of a stored file while a task of their own copies them into the temporary file: a
// reader begins at once and waits only for bytes not copied yet. The copy stops when the bytes go
// or are stopped.
class TStoredFileBytes : public TQivPictureBytes {
public:
    TStoredFileBytes(std::shared_ptr<TStoredCopy> ACopy, TQivTask ATask) : fCopy(std::move(ACopy)), fTask(std::move(ATask)) {}
    ~TStoredFileBytes() override { fTask.Cancel(); }
    qint64 Size() override { return fCopy->Size; }
    qint64 ReadAt(qint64 AAt, char* ADest, qint64 AMax) override
    {
        if (AAt >= fCopy->Size || AMax <= 0)
            return 0;
        const qint64 end = AAt + qMin(AMax, fCopy->Size - AAt);
        const qint64 copied = WaitFor([this, end] { return fCopy->Copied >= end; });
        const qint64 n = qMin(end, copied) - AAt;
        return n <= 0 ? 0 : ReadFile(*fCopy, AAt, ADest, n);
    }
    void CheckWhole() override
    {
        // The copy's end, also after a stop (the copy then ends before its next piece).
        WaitFor([this] { return fCopy->Ended && !fCopy->Failure; }, false);
    }

protected:
    void OnStop() override
    {
        {
            std::lock_guard<std::mutex> lock(fCopy->Lock);
            fCopy->Stopped = true;
        }
        fCopy->Arrived.notify_all();
        fTask.Cancel();
    }

private:
    static qint64 ReadFile(TStoredCopy& ACopy, qint64 AAt, char* ADest, qint64 ACount)
    {
        qint64 done = 0;
        while (done < ACount) {
            const ssize_t n = ::pread(ACopy.Handle, ADest + done, size_t(ACount - done), off_t(AAt + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Exception(QStringLiteral("Kan ikke lese filen %1: %2")
                                    .arg(ACopy.File->fileName(), QString::fromLocal8Bit(strerror(errno))));
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    // Waits until AEnough holds, the copy has ended or (AStopEnds) the bytes were stopped, and
    // returns the bytes copied by then; when AEnough does not hold, throws why the copy ended
    // early, or EAbort when the bytes were stopped.
    template <class TEnough>
    qint64 WaitFor(const TEnough& AEnough, bool AStopEnds = true)
    {
        const auto over = [&] { return AEnough() || fCopy->Ended || (AStopEnds && fCopy->Stopped); };
        {
            std::lock_guard<std::mutex> lock(fCopy->Lock);
            if (over())
                return Copied(AEnough);
        }
        // Another task's work is awaited: this one's place in the pool goes meanwhile. The place
        // is taken again only after the lock is let go (the guards end in reverse order), so
        // that a task waiting for a place never holds up the readers that hold one.
        TQivTaskWaiting waiting;
        std::unique_lock<std::mutex> lock(fCopy->Lock);
        fCopy->Arrived.wait(lock, over);
        return Copied(AEnough);
    }
    // Under the lock.
    template <class TEnough>
    qint64 Copied(const TEnough& AEnough)
    {
        if (!AEnough()) {
            if (fCopy->Failure)
                std::rethrow_exception(fCopy->Failure);
            if (fCopy->Stopped)
                throw EAbort();
        }
        return fCopy->Copied;
    }

    std::shared_ptr<TStoredCopy> fCopy;
    TQivTask fTask;
};

// Copies the stored file into the copy's file in large pieces, straight from the layer's buffer;
// AStop is asked before each piece.
void CopyStoredFile(TLOBLocator& AFile, TStoredCopy& ACopy, const std::function<void()>& AStop)
{
    // Pieces that the layer reads through one descriptor each, straight into the buffer: the
    // first of a MiB, so that a reader may begin soon, each after it twice the one before up to
    // 8 MiB.
    constexpr qint64 kFirstPiece = 1024 * 1024;
    constexpr qint64 kLargestPiece = 8 * 1024 * 1024;
    QByteArray piece(kLargestPiece, Qt::Uninitialized);
    AFile.Seek(0);
    for (qint64 at = 0, size = kFirstPiece;; size = qMin(kLargestPiece, size * 2)) {
        if (AStop)
            AStop();
        const qint64 n = AFile.ReadInto(piece.data(), size);
        if (n <= 0)
            break;
        for (qint64 written = 0; written < n;) {
            const ssize_t w = ::pwrite(ACopy.Handle, piece.constData() + written, size_t(n - written), off_t(at + written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2")
                                    .arg(ACopy.File->fileName(), QString::fromLocal8Bit(strerror(errno))));
            written += w;
        }
        at += n;
        {
            std::lock_guard<std::mutex> lock(ACopy.Lock);
            ACopy.Copied = at;
        }
        ACopy.Arrived.notify_all();
    }
}

} // namespace

std::shared_ptr<TQivPictureBytes> QivStoredFileBytes(const std::shared_ptr<TLOBLocator>& AFile)
{
    QIV_ASSERT(AFile != nullptr);
    auto copy = std::make_shared<TStoredCopy>();
    copy->File = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("kolvane_bilde_XXXXXX")));
    if (!copy->File->open())
        throw Exception(QStringLiteral("Kan ikke skrive filen %1: %2").arg(copy->File->fileTemplate(), copy->File->errorString()));
    copy->Handle = copy->File->handle();
    TOracleSession* session = AFile->Session();
    if (!(session && session->ThreadSafe())) {
        // The session belongs to this thread: copied here and now, and read as any file.
        CopyStoredFile(*AFile, *copy, {});
        return TQivPictureBytes::InFile(std::move(copy->File));
    }
    copy->Size = AFile->Size();
    // A waiting task: it waits mostly for the server, and the readers wait for it.
    TQivTask task = TQivTask::Start(
        nullptr,
        [copy, AFile](TQivTaskContext& AContext) {
            try {
                CopyStoredFile(*AFile, *copy, [&AContext] { AContext.ThrowIfCanceled(); });
            } catch (...) {
                std::lock_guard<std::mutex> lock(copy->Lock);
                copy->Failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(copy->Lock);
                copy->Ended = true;
            }
            copy->Arrived.notify_all();
        },
        {}, {.Kind = tkWaiting, .Caption = QString()});
    return std::make_shared<TStoredFileBytes>(copy, task);
}
