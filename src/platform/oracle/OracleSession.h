#pragma once
// The database session of the program. It speaks Oracle to its callers (Oracle SQL text, Oracle
// transaction semantics, ORA- errors) and PostgreSQL to the server, through the SQL bridge.
//
// Transactions behave as Oracle's: one starts implicitly with the first statement that may write,
// InTransaction is true only once something was written, and a failing statement undoes only
// itself. Statements block the thread that runs them, the GUI thread too: no handler of the
// program runs in the middle of a statement (work that must keep a window painted or stoppable
// runs on a task). A statement on the GUI thread that runs longer than the session's time limit
// asks the user (through the question the program installs) whether to wait on or stop it. A running
// statement can be broken from any thread without that thread waiting for the server; a statement
// whose server does not answer the break is given up with its connection.
//
// A transaction lost with its connection is remembered: Commit refuses (ORA-25402) until a
// Rollback has acknowledged it, so that the loss is never taken for a commit.
//
// A read counts as pending work too once something it called wrote: the session asks the server
// in the same round trip. Text that is not the program's own (a saved list's SQL) runs through
// ExecuteReadOnly, where nothing may write.
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleTypes.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <vector>
#include <atomic>
#include <functional>
#include <list>
#include <memory>

struct pg_conn;
struct pg_result;
struct TQivBridgeStatement;

// One parameter of a statement as the server gets it.
struct TOracleParam {
    QByteArray value;   // text form (bytea: raw bytes)
    bool isNull = true;
    bool binary = false; // raw bytes (bytea)
    unsigned int typeOid = 0; // 0: the server infers it
};

// One statement as a caller handed it to the layer: its Oracle text and the values bound to it.
struct TOracleLoggedStatement {
    quint64 session = 0;   // TOracleSession::Serial() of the session it ran on
    QString sql;           // the Oracle text as written
    QStringList names;     // the bind variables it names, upper case, in the order of the text
    QVector<TOracleType> types;
    QVariantList values;   // as bound (a LOB or object: its text or bytes)
};

// A record of the statements sessions run, for measuring and tracing. A session writes to one
// only when it is given one; several sessions (on several threads) may share it.
class TOracleStatementLog {
public:
    void Add(TOracleLoggedStatement AStatement);
    QVector<TOracleLoggedStatement> Statements() const;
    int Count() const;
    void Clear();

private:
    mutable QMutex fLock;
    QVector<TOracleLoggedStatement> fStatements;
};

// A PostgreSQL result owned by RAII.
class TPgResult {
public:
    TPgResult() = default;
    explicit TPgResult(pg_result* r) : fResult(r) {}
    TPgResult(TPgResult&& o) noexcept : fResult(o.fResult) { o.fResult = nullptr; }
    TPgResult& operator=(TPgResult&& o) noexcept;
    TPgResult(const TPgResult&) = delete;
    TPgResult& operator=(const TPgResult&) = delete;
    ~TPgResult();
    pg_result* get() const { return fResult; }
    explicit operator bool() const { return fResult != nullptr; }
    void reset(pg_result* r = nullptr);

private:
    pg_result* fResult = nullptr;
};

class TOracleSession : public QObject {
    Q_OBJECT
public:
    enum TConnectAs { caNormal, caSYSDBA, caSYSOPER };
    enum TCheckConnectionResult { ccOK, ccError, ccReconnected };
    using TSessionEvent = std::function<void(TOracleSession*)>;

    explicit TOracleSession(QObject* owner = nullptr);
    ~TOracleSession() override;

    // Logon
    QString LogonUsername() const { return fUsername; }
    void SetLogonUsername(const QString& v) { fUsername = v; }
    QString LogonPassword() const { return fPassword; }
    void SetLogonPassword(const QString& v) { fPassword = v; }
    QString LogonDatabase() const { return fDatabase; }
    void SetLogonDatabase(const QString& v) { fDatabase = v; }
    TConnectAs ConnectAs() const { return fConnectAs; }
    void SetConnectAs(TConnectAs v) { fConnectAs = v; }

    // Properties a clone copies
    bool AutoCommit() const { return fAutoCommit; }
    void SetAutoCommit(bool v) { fAutoCommit = v; }
    bool ThreadSafe() const { return fThreadSafe; }
    void SetThreadSafe(bool v) { fThreadSafe = v; }
    int BytesPerCharacter() const { return fBytesPerCharacter; }
    void SetBytesPerCharacter(int v) { fBytesPerCharacter = v; }
    int Cursor() const { return fCursor; } // a Qt::CursorShape, shown while statements run
    void SetCursor(int v) { fCursor = v; }
    // How long (milliseconds) a statement on the GUI thread runs before the user is asked whether
    // to wait on or stop it, and again after as long each time the user waits on; 0: never asked.
    int StatementTimeLimit() const { return fStatementTimeLimit; }
    void SetStatementTimeLimit(int ms) { fStatementTimeLimit = qMax(0, ms); }
    static constexpr int DefaultStatementTimeLimit = 30000;
    TSessionEvent AfterLogOn, BeforeLogOn, OnChange;

    bool Connected() const;
    void SetConnected(bool value);
    void LogOn();
    void LogOff();
    // Checks the connection with a trivial statement; reconnects when asked and needed.
    TCheckConnectionResult CheckConnection(bool reconnect);

    // Commits. When the transaction was lost with a connection since the last Commit or Rollback,
    // nothing is committed and ORA-25402 is raised, as long as no Rollback acknowledged the loss.
    void Commit();
    void Rollback();
    void Savepoint(const QString& name);
    void RollbackToSavepoint(const QString& name);
    // True once the open transaction has written something (Oracle's meaning), and while a
    // transaction lost with its connection waits for its Rollback.
    bool InTransaction() const { return fInTransaction || fTransactionLost; }
    // True from the loss of a transaction with its connection until the next Rollback.
    bool TransactionLost() const { return fTransactionLost; }

    // Breaks the statement running on this session (from any thread, which never waits for the
    // server): it fails with ORA-01013. When the server has not answered the break within
    // BreakTimeoutMs of its sending, the statement is given up as AbandonExecution does.
    void BreakExecution();
    // While set, each call asks it as it begins whether a break was asked for before there was
    // a statement to break (a stop that came just before the call began); the call then breaks
    // itself. Set and cleared on the thread that makes the calls; empty clears it.
    void SetBreakAskedBefore(std::function<bool()> AAsked) { fBreakAskedBefore = std::move(AAsked); }
    // Gives up the running statement at once (from any thread): its connection is closed and it
    // fails with ORA-01013; an open transaction is lost with the connection.
    void AbandonExecution();
    static constexpr int BreakTimeoutMs = 10000;
    // True while a statement runs.
    bool Executing() const { return fExecuting.load(); }
    // The question put to the user when a statement on the GUI thread has run past its session's
    // time limit (the program installs one that asks through its interaction service): answers
    // true to stop the statement (it then fails with ORA-01013, as a break does). It is asked on
    // the GUI thread, while the statement goes on in the server. None installed: no question.
    // A call that reaches the session from a handler running while the question stands (the
    // statement under it is still running) ends with the silent EAbort, never ORA-24909.
    using TLongStatementQuestion = std::function<bool(TOracleSession* session, int waitedMs)>;
    static void SetLongStatementQuestion(TLongStatementQuestion question);
    // Has `question` put to the user from inside the wait of the statement that `session` runs on
    // the GUI thread, as the question about a long statement is: what another thread learns about
    // that statement (a lock blocks it) reaches the user while it waits. From any thread; the
    // session is only compared, never used. False (nothing is put) when no statement of that
    // session holds the GUI thread; a question put is dropped if the statement ends first.
    static bool AskWhileWaiting(const TOracleSession* session, std::function<void()> question);

    // Changes the password of the logged-on user at once, on a connection of its own (the open
    // transaction neither holds nor undoes it), and logs on with it from now on. The password is
    // hashed here; the server gets only the hash.
    void ChangePassword(const QString& newPassword);
    // Waits up to `timeoutSecs` for the next message on the database pipe `pipe`; its items come
    // as numbers (double) or texts. False when none came in time.
    bool ReceivePipeMessage(const QString& pipe, int timeoutSecs, QVariantList& items);
    // The items of the pipe message the session received last (a listener that waits for the
    // message on its own reads them with this).
    QVariantList ReadPipeMessageItems();
    // The character set of the connection as the server names it ("UTF8"); empty when not connected.
    QString ClientEncoding() const;
    // Statements that repeat are kept prepared on the server, at most this many per connection
    // (the least recently used go); a statement run once is never prepared.
    static constexpr int PreparedStatementLimit = 200;

    // Every statement run through a query or dataset on this session is added to the log (none:
    // nothing is recorded, and recording costs nothing). Set it while no statement runs.
    void SetStatementLog(std::shared_ptr<TOracleStatementLog> log) { fStatementLog = std::move(log); }
    TOracleStatementLog* StatementLog() const { return fStatementLog.get(); }
    // The log every session made from now on starts with (none: they record nothing), so that
    // the sessions a piece of work makes for itself can be recorded too.
    static void SetStatementLogOfNewSessions(std::shared_ptr<TOracleStatementLog> log);
    // A number of this session's own, unique in the process.
    quint64 Serial() const { return fSerial; }
    // The round trips to the server this session has made so far (each call's statements go in one).
    quint64 RoundTrips() const { return fRoundTrips.load(); }

    // The name the server shows for this session (application info).
    void SetApplicationName(const QString& name);
    QString ApplicationName() const { return fApplicationName; }
    // The current schema as the last "alter session set current_schema" left it (upper case).
    QString CurrentSchema() const { return fCurrentSchema.toUpper(); }

    // --- Used by queries, datasets and the services; not for forms ---------------------------
    struct TExecResult {
        TPgResult result;       // rows, or the command's status
        qint64 rowsProcessed = 0;
        // With several main steps in one round trip: the results of those before the last, in order.
        std::vector<TPgResult> earlier;
    };
    // Runs one translated statement with its parameters under Oracle transaction semantics.
    TExecResult Execute(const TQivBridgeStatement& statement, const QVector<TOracleParam>& params);
    // Runs one translated PL/SQL block with its bind types; returns the row of INOUT values.
    // `typeNames` gives the database type of a bind where it is not the one of its TOracleType
    // (object and collection binds); empty entries keep the type's own.
    TExecResult ExecuteBlock(const TQivBridgeStatement& statement, const QVector<TOracleType>& bindTypes,
                             const QVector<TOracleParam>& params, const QStringList& typeNames = {});
    // Runs PostgreSQL text directly (no translation), as a read or as a possible write; with
    // binaryResult the values come back as the server's binary form (bytea: the raw bytes).
    TExecResult ExecuteNative(const QByteArray& sql, const QVector<TOracleParam>& params, bool mayWrite,
                              bool binaryResult = false);
    // Runs several PostgreSQL statements in one round trip; `mainIndex` names the one whose result
    // is answered. With `openBlock` a transaction block is opened even for reads (cursors live in it).
    struct TNativeStep {
        QByteArray sql;
        const QVector<TOracleParam>* params = nullptr;
    };
    TExecResult ExecuteNativeSteps(const QVector<TNativeStep>& steps, int mainIndex, bool mayWrite, bool openBlock);
    // Several queries in one round trip (the details of a master opened together). Each part's
    // steps run in order; `mainIndex` names the step whose rows answer for the part, and with
    // `prepare` a part of one step is kept prepared as Execute keeps a query. Answers the results
    // of the parts in their order. A failure undoes them all, as a failing statement is undone.
    struct TQueryPart {
        QVector<TNativeStep> steps;
        int mainIndex = 0;
        bool prepare = false;
    };
    std::vector<TPgResult> ExecuteQueries(const QVector<TQueryPart>& parts, bool mayWrite, bool openBlock);
    // Closes a cursor declared in the open transaction block without a round trip of its own: the
    // CLOSE goes with the next statement the session runs in that block. A transaction that ends
    // first closes it with the rest.
    void CloseCursor(const QByteArray& name);
    // Whether a cursor declared on this session is still there to read: declared in the open
    // transaction block and not closed since. A commit, a rollback or a lost connection takes the
    // cursors of the block along; their readers declare them again instead of reading one gone.
    bool CursorLive(const QByteArray& name) const;
    // Ends the open transaction when it holds nothing: nothing written, no cursor still read, no
    // savepoint of the caller's, and only reads run in it since the last statement that may have
    // left something in it. A read in such a transaction ends it in its own round trip; this is
    // for a transaction left so by a cursor closed afterwards (the session asks it of itself, on
    // its thread, once the program is idle). Answers whether it ended one.
    bool EndIdleTransaction();
    // Runs a query so that nothing it calls may change anything: in a read-only transaction of its
    // own, or, while a transaction is open, in a read-only part of it, undone afterwards either way
    // (also what it did to the session's settings). A write fails with ORA-01456 and changes
    // nothing. For SQL that is not the program's own, such as a saved list's.
    TExecResult ExecuteReadOnly(const QByteArray& sql, const QVector<TOracleParam>& params);
    // Type ids of the server types the layer maps specially (looked up once per connection).
    unsigned int BFileTypeOid() const { return fBFileOid; }
    unsigned int Varchar2TypeOid() const { return fVarchar2Oid; }
    // The type of BLOB columns read and written through locators (qiv_support.blob); 0 when the
    // database has none.
    unsigned int BlobTypeOid() const { return fBlobOid; }
    // Writes a LOB locator holds back, keyed by their owner: sent before the session runs
    // anything else (and so before a commit), dropped when the transaction is rolled back.
    using TPendingWrite = std::function<void(bool send)>;
    void SetPendingWrite(const void* owner, TPendingWrite write);
    void ClearPendingWrite(const void* owner);
    // Reads a BFILE value ("(DIR,name)") through the server.
    QByteArray ReadBFile(const QString& directory, const QString& fileName);
    // At most amount bytes of the BFILE from offset (0: its first byte), copied to dest; the
    // number copied, 0 at the end of the file.
    qint64 ReadBFile(const QString& directory, const QString& fileName, qint64 offset, qint64 amount, char* dest);
    // The length of the file a BFILE names (its file must exist).
    qint64 BFileLength(const QString& directory, const QString& fileName);
    // Large objects through the server's routines on descriptors, each call one of the layer's own
    // statements kept prepared: the bytes of a piece go to and from the server as they are, and a
    // call waits as a statement does (on the GUI thread, under the questions about a waiting
    // statement; a break or the user's stop ends it, as it ends a statement). `calls` runs in the open
    // transaction or in one opened for it (a read's is ended afterwards); when it fails, what it
    // did is undone alone, as a failing statement's is, and the transaction lives on. `openSql`,
    // when given, runs first in the same round trip (a routine that checks the caller's right to
    // a file once and opens a descriptor on it for him); its row is Opened(). A break ends the
    // call it finds running, or the next one.
    class TLargeObjects {
    public:
        static constexpr int ReadMode = 0x40000;  // INV_READ
        static constexpr int WriteMode = 0x20000; // INV_WRITE
        int Open(quint32 oid, int mode);
        // Closes the descriptor; one that the end of the calls' own transaction closes anyway (a
        // read outside a transaction block) is left to it, without a round trip.
        void Close(int fd);
        // Moves the descriptor's position (whence: 0 from the start, 2 from the end); the new one.
        qint64 Seek(int fd, qint64 offset, int whence = 0);
        // Up to n bytes from the position into dest; fewer only at the end.
        qint64 Read(int fd, char* dest, qint64 n);
        void Write(int fd, const char* data, qint64 n);
        pg_result* Opened() const { return fOpened.get(); }

    private:
        friend class TOracleSession;
        explicit TLargeObjects(TOracleSession* session) : fSession(session) {}
        // One routine's call; its row of one value.
        TPgResult Call(const QByteArray& sql, const QVector<TOracleParam>& params, bool binaryResult = false);
        TOracleSession* fSession;
        TPgResult fOpened;
        bool fClosedByEnd = false; // the calls' transaction ends with them, closing every descriptor
    };
    void RunLargeObjectCalls(const QByteArray& openSql, const QVector<TOracleParam>& params, bool mayWrite,
                             const std::function<void(TLargeObjects&)>& calls);
    pg_conn* Handle() const { return fConn; }
    // Serialises use of the connection between threads.
    QRecursiveMutex& ConnectionLock() { return fLock; }

Q_SIGNALS:
    void ConnectionChanged(bool connected);
    // InTransaction() changed: the transaction began (something was written) or ended (a commit,
    // a rollback, its loss with the connection, or its acknowledgement by a Rollback). Emitted once
    // the call that changed it has ended, never from inside a statement, on the thread that made
    // the call (a receiver on another thread gets it queued).
    void TransactionChanged(bool inTransaction);

private:
    struct Step {
        QByteArray sql;
        const QVector<TOracleParam>* params = nullptr;
        bool main = false;
        bool prepare = false; // run as a named prepared statement, kept for the next time
        bool binaryResult = false;
        // A break may end it: the caller's own statements (a cursor waiting on a lock as it is
        // declared as much as the fetch), not what the layer wraps around them.
        bool breakable = false;
        // One of the layer's own statements (a question after a statement, a large-object call): kept
        // prepared from its first run, under a name of its own, apart from the callers' statements
        // and their limit. Its parameters' types are the same at every run.
        bool own = false;
    };
    class TCallSpan; // one call on the session, from its beginning to its end
    // The session's lock held by a call made from outside; the outermost one, as it lets go,
    // tells whether the call changed InTransaction().
    class TCallLock;
    int fCallLocks = 0;              // calls holding the lock (nested on the thread that holds it)
    bool fToldInTransaction = false; // InTransaction() as TransactionChanged told it last
    QByteArray ConnInfo() const;
    void EnsureConnected() const;
    // Undoes a failed call: the statement's savepoint, or the transaction opened for it. When
    // the savepoint is not there any more, the whole transaction goes, and the caller hears so.
    // Only while the call's error is being handled: passes it on (or the loss of the transaction).
    [[noreturn]] void UndoFailedCall(bool fresh, bool savepointSet, const EOracleError& e);
    // Sends the steps as one pipeline and waits; returns the main step's result. Throws on error
    // (the error of the first failing step), having first run `onError` steps.
    TExecResult RunPipeline(const QVector<Step>& steps, int* failedStep);
    // The round trip of RunPipeline, inside a call it began (or the large-object calls began):
    // sends the steps, then waits for their answers as a statement waits, under its questions,
    // break and giving up, the time limit counted from now.
    TExecResult RoundTrip(const QVector<Step>& steps, int* failedStep);
    void WaitReadable();
    // On the GUI thread, once the call has run past the time limit: asks whether to stop it.
    void AskAboutLongStatement();
    // On the GUI thread: asks the question another thread put to this statement's wait.
    void AskWaitingQuestion();
    // Sends the cancel request from a thread of its own; never waits for it.
    void SendCancel();
    // A break reaches the server only while the main statement of a call runs, never while the
    // statement's savepoint or its clean-up runs: failing those would end the whole transaction.
    void OpenBreakWindow();
    // Waits for a cancel on its way; false when the statement had to be given up meanwhile.
    bool CloseBreakWindow();
    // The statement is to be given up: asked for, or a break left unanswered too long.
    bool MustAbandon() const;
    // Closes the connection under a statement that is given up (on the statement's thread).
    void AbandonConnection();
    // Prepared statements: the key of a text, the name of a kept one, or whether it ran before.
    QByteArray PreparedKey(const QByteArray& sql, const QVector<TOracleParam>& params) const;
    QByteArray PreparedName(const QByteArray& key);
    bool RanBefore(const QByteArray& key);
    void KeepPrepared(const QByteArray& key, const QByteArray& name);
    void ForgetPrepared(const QByteArray& key);
    void DeallocateEvicted();
    TPgResult NextResult();
    void Simple(const QByteArray& sql);
    void RunInTransaction(const QVector<Step>& mainSteps, bool mayWrite, TExecResult& out, bool openBlock = false);
    // With mayEnd, a read that leaves the transaction holding nothing ends it (see IdleEndable).
    void RunInTransactionOnce(const QVector<Step>& mainSteps, bool mayWrite, TExecResult& out, bool openBlock,
                              bool mayEnd = true);
    // Whether the steps may run code, and so write through it (see mayRunCode).
    bool StepsMayRunCode(const QVector<Step>& steps) const;
    // What a statement's first words say of it, read once for a text run again and again (the
    // same shared bytes, which cannot change while they are held here).
    struct TFirstWords {
        bool readsCursor = false; // FETCH or MOVE
        bool declares = false;    // DECLARE (a cursor)
        bool closes = false;      // CLOSE
        bool mayRunCode = false;
        bool cursorWork() const { return readsCursor || declares || closes; } // declares, reads or closes one
    };
    TFirstWords FirstWords(const QByteArray& sql) const;
    mutable QByteArray fFirstWordsOf;
    mutable TFirstWords fFirstWords;
    // The server no longer has the statements kept prepared (the user let them go): forget them.
    void ForgetAllPrepared();
    EOracleError ErrorFrom(const TPgResult& r);
    void ConnectionLost();
    void ResetSessionState();
    void DropPendingBlockFunctions();
    void Committed(); // the transaction ended with a commit
    void RolledBack(); // the transaction ended with a rollback
    void ApplySessionSettings(QVector<Step>& steps);
    void RunPendingWrites(bool send);
    QString EnsureBlockFunction(const TQivBridgeStatement& statement, const QVector<TOracleType>& bindTypes,
                                QString& callSql, const QStringList& typeNames = {});

    QString fUsername, fPassword, fDatabase;
    TConnectAs fConnectAs = caNormal;
    bool fAutoCommit = false;
    bool fThreadSafe = false;
    int fBytesPerCharacter = 1;
    int fCursor = 0;
    int fStatementTimeLimit = DefaultStatementTimeLimit;
    qint64 fCallStarted = 0;    // when the running call began (monotonic ms)
    qint64 fNextQuestionAt = 0; // when the user is asked about it (next), 0: not on the GUI thread
    QString fApplicationName;
    QString fCurrentSchema; // lower case, as PostgreSQL names it

    pg_conn* fConn = nullptr;
    quint64 fSerial;
    std::atomic<quint64> fRoundTrips{0};
    std::shared_ptr<TOracleStatementLog> fStatementLog;
    struct TCanceller; // the cancel request of one connection and the state of its break window
    std::shared_ptr<TCanceller> fCanceller;
    QMutex fCancellerLock; // guards the pointer only
    QRecursiveMutex fLock;
    std::atomic<bool> fExecuting{false};
    std::atomic<Qt::HANDLE> fExecutingThread{nullptr}; // the thread of the running call
    // A break asked for while the current call runs; the cancel is sent again until the call ends,
    // since the server ignores one that reaches it before it has read the statement.
    std::atomic<bool> fBreakPending{false};
    std::function<bool()> fBreakAskedBefore;
    std::atomic<qint64> fBreakSince{0}; // when the call's first cancel went out (monotonic ms), 0: none
    std::atomic<bool> fAbandonAsked{false};
    bool fAbandoned = false;     // the current call's connection was closed under it
    bool fTxOpen = false;       // a transaction block is open on the server
    bool fInTransaction = false; // it has written something
    bool fTransactionLost = false; // a transaction went with its connection; no Rollback yet
    int fUserSavepoints = 0;     // savepoints the caller set in the open block
    // The savepoint of the last large-object calls is still to be released: its RELEASE goes with
    // the next round trip in the transaction instead of one of its own.
    bool fReleasePending = false;
    // Cursors of the open block closed by their owners, whose CLOSE goes with the next statement
    // (in the order they were closed).
    QVector<QByteArray> fCursorsToClose;
    // Cursors of the open block declared over a query that runs no code: reading them asks
    // nothing after it.
    QSet<QByteArray> fQuietCursors;
    // Guards the two above: a cursor is closed from any thread without waiting for a statement.
    mutable QMutex fCursorsLock;
    void ForgetCursors(); // the transaction block ended, and its cursors with it
    // Cursors declared in the open block and not closed by their owners (guarded by fCursorsLock).
    QSet<QByteArray> fLiveCursors;
    // The open block holds nothing a statement may have left but reads: the last statement that
    // ran in it was a read (a routine call, a write or a statement that locks keeps it open).
    bool fLastStatementRead = false;
    std::atomic<bool> fIdleEndQueued{false};
    // Whether the open transaction can end without losing anything (under the call lock).
    bool IdleEndable() const;
    // Asks EndIdleTransaction of the session's own thread once the program is idle.
    void QueueIdleEnd();
    bool fSessionSettingsDirty = false; // search path or application name changed inside the open block
    unsigned int fBFileOid = 0, fVarchar2Oid = 0, fBlobOid = 0;
    QHash<const void*, TPendingWrite> fPendingWrites;

    struct BlockFunction {
        QString name;
        bool pending; // created inside a transaction that has not ended yet
    };
    QHash<QString, BlockFunction> fBlockFunctions;
    struct Prepared {
        QByteArray key; // schema + text + types
        QByteArray name;
    };
    std::list<Prepared> fPreparedLru; // most recently used first
    QHash<QByteArray, std::list<Prepared>::iterator> fPrepared;
    std::list<size_t> fRanOnceLru; // hashes of texts run once, most recent first
    QHash<size_t, std::list<size_t>::iterator> fRanOnce;
    QVector<QByteArray> fEvicted; // prepared statements to deallocate once no transaction is open
    // The key PreparedKey made last, and what it was made of.
    mutable QByteArray fLastKey, fLastKeySql;
    mutable QString fLastKeySchema;
    mutable QVector<unsigned int> fLastKeyTypes;
    QHash<QByteArray, QByteArray> fOwnPrepared; // the layer's own statements kept prepared: text -> name
    int fPreparedCounter = 0;
    int fBlockCounter = 0;
};
