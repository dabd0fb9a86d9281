#pragma once
// The database session of the program. It speaks Oracle to its callers (Oracle SQL text, Oracle
// transaction semantics, ORA- errors) and PostgreSQL to the server, through the SQL bridge.
//
// Transactions behave as Oracle's: one starts implicitly with the first statement that may write,
// InTransaction is true only once something was written, and a failing statement undoes only
// itself. Statements on the GUI thread wait in a local event loop that excludes user input, so
// timers and the session monitor stay alive; on other threads they simply block. A running
// statement can be broken from any thread.
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleTypes.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;
struct pg_cancel;
struct TQivBridgeStatement;

// One parameter of a statement as the server gets it.
struct TOracleParam {
    QByteArray value;   // text form (bytea: raw bytes)
    bool isNull = true;
    bool binary = false; // raw bytes (bytea)
    unsigned int typeOid = 0; // 0: the server infers it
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
    TSessionEvent AfterLogOn, BeforeLogOn, OnChange;

    bool Connected() const;
    void SetConnected(bool value);
    void LogOn();
    void LogOff();
    // Checks the connection with a trivial statement; reconnects when asked and needed.
    TCheckConnectionResult CheckConnection(bool reconnect);

    void Commit();
    void Rollback();
    void Savepoint(const QString& name);
    void RollbackToSavepoint(const QString& name);
    // True once the open transaction has written something (Oracle's meaning).
    bool InTransaction() const { return fInTransaction; }

    // Breaks the statement running on this session (from any thread): it fails with ORA-01013.
    void BreakExecution();
    // True while a statement runs.
    bool Executing() const { return fExecuting.load(); }

    // The name the server shows for this session (application info).
    void SetApplicationName(const QString& name);
    QString ApplicationName() const { return fApplicationName; }
    // The current schema as the last "alter session set current_schema" left it (upper case).
    QString CurrentSchema() const { return fCurrentSchema.toUpper(); }

    // --- Used by queries, datasets and the services; not for forms ---------------------------
    struct TExecResult {
        TPgResult result;       // rows, or the command's status
        qint64 rowsProcessed = 0;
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
    pg_conn* Handle() const { return fConn; }
    // Serialises use of the connection between threads.
    QRecursiveMutex& ConnectionLock() { return fLock; }

Q_SIGNALS:
    void ConnectionChanged(bool connected);

private:
    struct Step {
        QByteArray sql;
        const QVector<TOracleParam>* params = nullptr;
        bool main = false;
        bool prepare = false; // run as a named prepared statement, kept for the next time
        bool binaryResult = false;
    };
    QByteArray ConnInfo() const;
    void EnsureConnected() const;
    // Sends the steps as one pipeline and waits; returns the main step's result. Throws on error
    // (the error of the first failing step), having first run `onError` steps.
    TExecResult RunPipeline(const QVector<Step>& steps, int* failedStep);
    void WaitReadable();
    void SendCancel();
    // A break reaches the server only while the main statement of a call runs, never while the
    // statement's savepoint or its clean-up runs: failing those would end the whole transaction.
    void OpenBreakWindow();
    void CloseBreakWindow();
    TPgResult NextResult();
    void Simple(const QByteArray& sql);
    void RunInTransaction(const QVector<Step>& mainSteps, bool mayWrite, TExecResult& out, bool openBlock = false);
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
    QString fApplicationName;
    QString fCurrentSchema; // lower case, as PostgreSQL names it

    pg_conn* fConn = nullptr;
    pg_cancel* fCancel = nullptr;
    QMutex fCancelLock;
    QRecursiveMutex fLock;
    std::atomic<bool> fExecuting{false};
    // A break asked for while the current call runs; the cancel is sent again until the call ends,
    // since the server ignores one that reaches it before it has read the statement.
    std::atomic<bool> fBreakPending{false};
    std::atomic<bool> fBreakWindowOpen{false}; // guarded by fCancelLock for closing
    bool fTxOpen = false;       // a transaction block is open on the server
    bool fInTransaction = false; // it has written something
    int fUserSavepoints = 0;     // savepoints the caller set in the open block
    bool fSessionSettingsDirty = false; // search path or application name changed inside the open block
    unsigned int fBFileOid = 0, fVarchar2Oid = 0, fBlobOid = 0;
    QHash<const void*, TPendingWrite> fPendingWrites;

    struct BlockFunction {
        QString name;
        bool pending; // created inside a transaction that has not ended yet
    };
    QHash<QString, BlockFunction> fBlockFunctions;
    QHash<QByteArray, QByteArray> fPrepared; // schema + text + types -> statement name
    int fPreparedCounter = 0;
    int fBlockCounter = 0;
};
