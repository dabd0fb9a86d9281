#pragma once
// The one source of the pictures the windows show: stored files read in pieces from the
// database, and pictures fetched over HTTP (or read from a local file), decoded off the GUI
// thread, each read a task of the program's task runner (platform/common/QivTask.h) that a stop
// ends, with a small cache of the pictures that came.
//
//   fPictures = new TQivPictureSource(this);
//   fPictures->SetLogonOf(session);       // database pictures: read on a session of the source's own
//   fPictures->Request(TQivPictureRequest::FromAddress(url), this, [this](const TQivPictureResult& r) {
//       if (r.Error.isEmpty()) Show(r.Image);
//   });
//   ...
//   fPictures->Stop();                     // another object: what is on its way is not wanted
//
// Addresses:
//   http://... and https://...  fetched with GET (30 s without data ends it);
//   internal://host/images.cgi?sql=S&datatype=D&mimein=I&mimeout=O&w=W&h=H
//                               the picture the query S selects, prepared by the database's
//                               conversion package (qiv_lobconvert) and read in pieces of 10000 bytes;
//   file:///... or a file name  read from the file.
// A picture can also be the LOB column of a query's first row (FromQuery): a BLOB held by the
// server is read in pieces, a BFILE or a BLOB value as a whole. The query's values are always
// bound, never written into its text.
//
// A window that must see a stored file its own session has not committed yet finds the file on
// that session (QivStoredFile) and copies it in pieces off the GUI thread (QivStoredFileBytes).
#include "basis/QIV_Basis.h"
#include "platform/common/QivTask.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

class TLOBLocator;
class TOracleQuery;
class TOracleSession;
class TQivPictureBytes;

inline const QString QivCannotHandleScriptText = QStringLiteral("Kan ikke håndtere skript [%s], protokoll [%s]");
// The bytes one read of a database picture asks for.
constexpr int QivPictureBufferSize = 10000;
// How long a web picture may go without data before its fetch ends.
constexpr int QivPictureTransferTimeoutMs = 30000;

// A picture's address split as the source reads it: the protocol before the first "://", the
// host up to the first "/", the script name up to the first "?", and the parameters after it
// (split at "&" into name and value at the first "="). Nothing is decoded.
struct TQivPictureAddress {
    QString Protocol;
    QString Host;
    QString ScriptName;
    QList<QPair<QString, QString>> Parameters;
    // The value of the first parameter of that name; empty when there is none.
    QString Value(const QString& AName) const;
};
TQivPictureAddress QivSplitPictureAddress(const QString& AURL);

// Which picture to read.
struct TQivPictureRequest {
    // An address (see above); empty when the picture comes from a query.
    QString Address;
    // The query whose first row holds the picture in its column LobColumn, with its bind
    // variables (name and value, declared by the value's type).
    QString SQL;
    QList<QPair<QString, QVariant>> Variables;
    QString LobColumn;
    // The page of a file of several pages (TIFF), from 0.
    int Page = 0;

    static TQivPictureRequest FromAddress(const QString& AAddress);
    static TQivPictureRequest FromQuery(const QString& ASQL, const QString& AVariable, const QVariant& AValue,
                                        const QString& ALobColumn);
    // Runs the query on the session (its variables declared and bound); the caller reads its
    // first row.
    void Execute(TOracleQuery& AQuery, TOracleSession* ASession) const;
    // What tells two requests apart (the cache and the reads on their way are kept by it).
    QString Key() const;
};

struct TQivPictureResult {
    QString Key;
    // The bytes as they came; empty when there is no picture (a query that selects none).
    QByteArray Data;
    // The decoded picture; null when there are no bytes or they are no picture.
    QImage Image;
    // Why the picture could not be read (the read failed); empty when it was read.
    QString Error;
    // Why the bytes that came are no picture; empty when they are one, or when none came.
    QString DecodeError;
    // The read was stopped before it ended.
    bool Stopped = false;
};

class TQivPictureSource : public QObject {
    Q_OBJECT
public:
    explicit TQivPictureSource(QObject* AParent = nullptr);
    // Stops what is on its way and waits for it to end.
    ~TQivPictureSource() override;

    // Database pictures are read on a session of the source's own that logs on as this one does
    // (user, database, current schema and what it runs after logon), at the first such read; no
    // session: database pictures fail. What is on its way is stopped first, and the cache is
    // emptied: the pictures in it were read with the rights of the logon before.
    void SetLogonOf(TOracleSession* ASession);
    // SetLogonOf, but only when the session, its logon or its schema differ from those of the
    // last call: a window that shows one picture after another logs on once for them all. True
    // when it logged on anew (and so let go what was on its way and what it kept).
    bool UseLogonOf(TOracleSession* ASession);

    // Asks for a picture. ADone gets it on the GUI thread while AReceiver lives: at once when it is
    // in the cache, else when it has been read (a request for a picture on its way joins it). A
    // stopped read answers nobody.
    void Request(const TQivPictureRequest& ARequest, QObject* AReceiver,
                 std::function<void(const TQivPictureResult&)> ADone);
    // Stops every read on its way; nobody is answered.
    void Stop();
    // The reads on their way.
    int Pending() const { return int(fPending.size()); }

    // Reads the picture here and now, on the calling thread: the work of a task, which stops the
    // read with the task. Never throws: the result says what went wrong (a stop: Stopped).
    TQivPictureResult Read(const TQivPictureRequest& ARequest, TQivTaskContext& AContext);

    // The cache (GUI thread): the pictures read, the most recently used kept up to the size.
    bool Cached(const QString& AKey, TQivPictureResult* AResult = nullptr);
    void Keep(const TQivPictureResult& AResult);
    void ClearCache();
    void SetCacheSize(qint64 ABytes);
    qint64 CacheSize() const { return fCacheLimit; }
    qint64 CacheUsed() const { return fCacheUsed; }

    // What the source has done since it was made: the pieces read from the database, the web
    // requests sent.
    int PieceReads() const { return fPieceReads.load(); }
    int WebRequests() const { return fWebRequests.load(); }

private:
    struct TPending;
    struct TCacheEntry {
        TQivPictureResult Result;
        qint64 Cost = 0;
        quint64 Used = 0;
    };
    QByteArray ReadAddress(const TQivPictureRequest& ARequest, TQivTaskContext& AContext);
    QByteArray ReadWeb(const QString& AURL, TQivTaskContext& AContext);
    QByteArray ReadConverted(const TQivPictureAddress& AAddress, TQivTaskContext& AContext);
    QByteArray ReadQuery(const TQivPictureRequest& ARequest, TQivTaskContext& AContext);
    // Runs AWork on the source's own session, logged on, one read at a time; a stop breaks the
    // statement that runs.
    QByteArray OnSession(TQivTaskContext& AContext, const std::function<QByteArray(TOracleSession*)>& AWork);
    void Trim();

    QHash<QString, std::shared_ptr<TPending>> fPending;
    // Every read started that may not have ended yet, stopped ones too: the source outlives them.
    QList<TQivTask> fTasks;
    QHash<QString, TCacheEntry> fCache;
    qint64 fCacheLimit = 32 * 1024 * 1024;
    qint64 fCacheUsed = 0;
    quint64 fCacheClock = 0;
    // The source's own session and its use by one read at a time.
    std::unique_ptr<TOracleSession> fSession;
    QString fSchema;
    // What UseLogonOf was last given (session, user, database and schema).
    QString fLogonOf;
    QMutex fSessionLock;
    std::atomic<int> fPieceReads{0};
    std::atomic<int> fWebRequests{0};
};

// A picture source whose database pictures are read on a session of its own, logged on as the
// services' session is.
TQivPictureSource* QivPictureSourceFor(const QivRef<IQivDBServices>& i_dbServices, QObject* AParent);
// UseLogonOf the services' session.
void QivUsePictureLogonOf(TQivPictureSource* ASource, const QivRef<IQivDBServices>& i_dbServices);

// The stored file (a BFILE) that the request's query selects, found on the services' session, so
// that a file not committed yet is seen; null when the query selects none (no row, a null column,
// an empty file). Database errors pass on. The services stay while the file is held.
std::shared_ptr<TLOBLocator> QivStoredFile(const QivRef<IQivDBServices>& i_dbServices, const TQivPictureRequest& ARequest);
// The stored file's bytes copied into a temporary file of the user's temporary folder, read in
// large pieces on the file's session, so that a decoder reads them where they lie and they are
// never held whole in memory; the file is removed when the bytes go. Where the session may be
// used from any thread, a task of its own copies them and the bytes come back at once: a decoder
// begins on the first piece and waits only for bytes not copied yet, and the copy stops when the
// bytes go. Otherwise they are copied before the call returns.
std::shared_ptr<TQivPictureBytes> QivStoredFileBytes(const std::shared_ptr<TLOBLocator>& AFile);
