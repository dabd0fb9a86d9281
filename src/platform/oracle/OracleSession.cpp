#include "platform/oracle/OracleSession.h"
#include "platform/oracle/OracleSessionLoan.h"

#include "platform/oracle/QivSqlBridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QVarLengthArray>
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Whether the transaction holds anything another session may wait on: it has an id (it wrote, or
// locked rows), or it holds a table lock other than a read's or a row write's (LOCK TABLE, or a
// FOR UPDATE read's, even one that locked no row).
const QByteArray kXidCheck = QByteArrayLiteral(
    "SELECT CASE WHEN pg_current_xact_id_if_assigned() IS NOT NULL THEN true ELSE EXISTS (SELECT 1 FROM pg_locks l "
    "WHERE l.pid = pg_backend_pid() AND l.locktype = 'relation' AND l.granted "
    "AND l.mode NOT IN ('AccessShareLock', 'RowExclusiveLock')) END");
// Whether a read wrote something (a function it called): the transaction has an id, and a lock
// that writing takes, on anything but a sequence, explains it. A sequence's draw takes an id now
// and then without writing anything the transaction could keep or undo; an id that no lock
// explains at all (taken on purpose, to count as pending work) counts. The locks are read only
// when there is an id.
#define QIV_READ_WROTE_LOCKS                                                                                          \
    "(SELECT coalesce(bool_or(c.relkind IS DISTINCT FROM 'S'), true) FROM pg_locks l LEFT JOIN pg_class c ON "       \
    "c.oid = l.relation WHERE l.pid = pg_backend_pid() AND l.locktype = 'relation' AND l.mode = 'RowExclusiveLock')"
const QByteArray kReadWroteCheck = QByteArrayLiteral(
    "SELECT CASE WHEN pg_current_xact_id_if_assigned() IS NULL THEN false ELSE " QIV_READ_WROTE_LOCKS " END");
// The same after a read that runs in the implicit transaction of its round trip: it fails that
// transaction when the read wrote, so that the write is undone with it (a text that is no
// boolean; computed in the server, so that it fails only then).
const QByteArray kReadWroteGuard = QByteArrayLiteral(
    "SELECT CASE WHEN pg_current_xact_id_if_assigned() IS NULL THEN true WHEN " QIV_READ_WROTE_LOCKS
    " THEN (pg_backend_pid()::text || ' skrev')::boolean ELSE true END");
#undef QIV_READ_WROTE_LOCKS
const QByteArray kReadOnlyBegin = QByteArrayLiteral("BEGIN TRANSACTION READ ONLY");
const QByteArray kReadOnlyPart = QByteArrayLiteral("SET LOCAL transaction_read_only = on");
const QByteArray kStmtSavepoint = QByteArrayLiteral("SAVEPOINT qiv_stmt");
const QByteArray kStmtRelease = QByteArrayLiteral("RELEASE SAVEPOINT qiv_stmt");
const QByteArray kStmtRollback = QByteArrayLiteral("ROLLBACK TO SAVEPOINT qiv_stmt");

bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString quoteIdent(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString searchPathFor(const QString& schema)
{
    return quoteIdent(schema) + QStringLiteral(", qiv_support, oracle, pg_catalog");
}

QString pgTypeFor(TOracleType t)
{
    switch (t) {
    case otInteger: return QStringLiteral("integer");
    case otFloat: return QStringLiteral("numeric");
    case otDate: return QStringLiteral("timestamp");
    case otBLOB:
    case otLongRaw: return QStringLiteral("bytea");
    case otPLSQLBoolean: return QStringLiteral("boolean");
    case otCursor: return QStringLiteral("refcursor");
    case otBFile: return QStringLiteral("qiv_support.bfile");
    default: return QStringLiteral("text");
    }
}

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() + 1;
}

// Whether a read may run code and so write through it: it calls a function (a parenthesis is the
// sign; the views and policies it reads through are the database's own), or it reads a cursor,
// whose query runs as it is read. A statement that only sets or shows the session's state runs
// none, whatever it holds. Reads that run no code are asked nothing after them.
bool mayRunCode(const QByteArray& sql)
{
    // The first word, read in place: every statement passes here.
    qsizetype i = 0;
    while (i < sql.size() && std::isspace(uchar(sql[i])))
        ++i;
    qsizetype end = i;
    while (end < sql.size() && end - i < 16 && (std::isalnum(uchar(sql[end])) || sql[end] == '_'))
        ++end;
    const auto is = [&](const char* word) {
        const qsizetype n = qsizetype(qstrlen(word));
        return end - i == n && qstrnicmp(sql.constData() + i, word, n) == 0;
    };
    if (is("fetch") || is("move"))
        return true;
    for (const char* word : {"listen", "unlisten", "set", "reset", "show", "close", "deallocate"})
        if (is(word))
            return false;
    return sql.contains('(');
}

// Whether a statement begins with one of the words (and more after it), read in place: every
// statement passes here.
bool startsWithWord(const QByteArray& sql, std::initializer_list<const char*> words)
{
    qsizetype i = 0;
    while (i < sql.size() && std::isspace(uchar(sql[i])))
        ++i;
    for (const char* word : words) {
        const qsizetype n = qsizetype(qstrlen(word));
        if (sql.size() - i > n && qstrnicmp(sql.constData() + i, word, n) == 0 && !std::isalnum(uchar(sql[i + n])))
            return true;
    }
    return false;
}

// Whether a statement only reads on from a cursor (FETCH or MOVE).
bool readsCursor(const QByteArray& sql)
{
    return startsWithWord(sql, {"fetch", "move"});
}

// The cursor a FETCH or MOVE reads from (its last word), or a DECLARE declares (its second).
QByteArray cursorOf(const QByteArray& sql)
{
    const QList<QByteArray> words = sql.simplified().split(' ');
    if (words.size() < 2)
        return QByteArray();
    return startsWithWord(sql, {"declare"}) ? words[1] : words.last();
}

// Texts run once are remembered (by hash) this long, so that the second run prepares them.
constexpr int kRanOnceLimit = 1000;

} // namespace

// The cancel request of one connection. It is sent from a thread of its own, which holds this
// object: the request may wait for an unanswering server long after the session has given up
// the connection. `windowOpen` and `inFlight` change under `m` only.
struct TOracleSession::TCanceller {
    pg_cancel* cancel = nullptr;
    std::mutex m;
    std::condition_variable done;
    bool windowOpen = false;
    bool inFlight = false;
    ~TCanceller()
    {
        if (cancel)
            PQfreeCancel(cancel);
    }
};

namespace {

// Clears the state of a call however the call ends.
struct ExecutingGuard {
    std::atomic<bool>& flag;
    std::atomic<bool>& breakPending;
    std::atomic<qint64>& breakSince;
    std::atomic<bool>& abandonAsked;
    ExecutingGuard(std::atomic<bool>& f, std::atomic<bool>& b, std::atomic<qint64>& since, std::atomic<bool>& a)
        : flag(f), breakPending(b), breakSince(since), abandonAsked(a)
    {
        flag = true;
    }
    ~ExecutingGuard()
    {
        flag = false;
        breakPending = false;
        breakSince = 0;
        abandonAsked = false;
    }
};

} // namespace

// --- TPgResult --------------------------------------------------------------------------------

TPgResult& TPgResult::operator=(TPgResult&& o) noexcept
{
    if (this != &o) {
        reset(o.fResult);
        o.fResult = nullptr;
    }
    return *this;
}

TPgResult::~TPgResult()
{
    if (fResult)
        PQclear(fResult);
}

void TPgResult::reset(pg_result* r)
{
    if (fResult && fResult != r)
        PQclear(fResult);
    fResult = r;
}

// --- TOracleSession ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------
// The statement log

void TOracleStatementLog::Add(TOracleLoggedStatement AStatement)
{
    QMutexLocker lock(&fLock);
    fStatements.append(std::move(AStatement));
}

QVector<TOracleLoggedStatement> TOracleStatementLog::Statements() const
{
    QMutexLocker lock(&fLock);
    return fStatements;
}

int TOracleStatementLog::Count() const
{
    QMutexLocker lock(&fLock);
    return int(fStatements.size());
}

void TOracleStatementLog::Clear()
{
    QMutexLocker lock(&fLock);
    fStatements.clear();
}

namespace {

std::atomic<quint64> gSessionSerial{0};
QMutex gNewSessionLogLock;
std::shared_ptr<TOracleStatementLog> gNewSessionLog;
QMutex gQuestionLock;
TOracleSession::TLongStatementQuestion gLongStatementQuestion;
// The session whose statement holds the GUI thread, and a question put to its wait from another
// thread.
QMutex gGuiWaitLock;
const TOracleSession* gGuiWaiting = nullptr;
std::function<void()> gGuiWaitQuestion;

// Marks the session whose statement holds the GUI thread for the length of its call.
class TGuiWaitScope {
public:
    explicit TGuiWaitScope(const TOracleSession* ASession) : fActive(onGuiThread())
    {
        if (!fActive)
            return;
        QMutexLocker lock(&gGuiWaitLock);
        fPrevious = gGuiWaiting;
        gGuiWaiting = ASession;
        gGuiWaitQuestion = nullptr;
    }
    ~TGuiWaitScope()
    {
        if (!fActive)
            return;
        QMutexLocker lock(&gGuiWaitLock);
        gGuiWaiting = fPrevious;
        gGuiWaitQuestion = nullptr;
    }
    TGuiWaitScope(const TGuiWaitScope&) = delete;
    TGuiWaitScope& operator=(const TGuiWaitScope&) = delete;

private:
    bool fActive;
    const TOracleSession* fPrevious = nullptr;
};

// What is kept about a session beside it: its loan to work on another thread, and whether the
// transaction it lost went in a commit whose outcome is unknown.
struct TSessionAside {
    Qt::HANDLE Lender = nullptr;
    int Loans = 0;
    bool CommitOutcomeUnknown = false;
    bool Empty() const { return Loans == 0 && !CommitOutcomeUnknown; }
};
QMutex gAsideLock;
QHash<const TOracleSession*, TSessionAside> gAside;
std::atomic<int> gLoans{0}; // loans in the process; with none, no call looks further

void forgetAside(const TOracleSession* ASession)
{
    QMutexLocker lock(&gAsideLock);
    const auto it = gAside.find(ASession);
    if (it == gAside.end())
        return;
    gLoans -= it->Loans;
    gAside.erase(it);
}

bool commitOutcomeUnknown(const TOracleSession* ASession)
{
    QMutexLocker lock(&gAsideLock);
    const auto it = gAside.constFind(ASession);
    return it != gAside.constEnd() && it->CommitOutcomeUnknown;
}

void setCommitOutcomeUnknown(const TOracleSession* ASession, bool AValue)
{
    QMutexLocker lock(&gAsideLock);
    if (!AValue && !gAside.contains(ASession))
        return;
    TSessionAside& aside = gAside[ASession];
    aside.CommitOutcomeUnknown = AValue;
    if (aside.Empty())
        gAside.remove(ASession);
}

// A call on the thread that lent the session: the work it is lent to may be in the middle of a
// statement, or between two of its transaction. Waiting for it would freeze this thread, running
// now would mix this call into the work's transaction: it is refused.
void refuseIfLent(const TOracleSession* ASession)
{
    if (gLoans.load() == 0 || !TOracleSessionLoan::LentByThisThread(ASession))
        return;
    throw EOracleError(OraCode::CallInProgress,
                       QStringLiteral("call in progress. Current operation cancelled (økten brukes av en operasjon "
                                      "som ikke er ferdig)"));
}

} // namespace

TOracleSessionLoan::TOracleSessionLoan(TOracleSession* ASession) : fSession(ASession)
{
    if (!fSession)
        return;
    QMutexLocker lock(&gAsideLock);
    TSessionAside& aside = gAside[fSession];
    Q_ASSERT(aside.Loans == 0 || aside.Lender == QThread::currentThreadId()); // one thread lends it
    aside.Lender = QThread::currentThreadId();
    ++aside.Loans;
    ++gLoans;
}

TOracleSessionLoan::~TOracleSessionLoan()
{
    if (!fSession)
        return;
    QMutexLocker lock(&gAsideLock);
    const auto it = gAside.find(fSession);
    if (it == gAside.end() || it->Loans == 0)
        return; // the session went first
    --gLoans;
    if (--it->Loans == 0)
        it->Lender = nullptr;
    if (it->Empty())
        gAside.erase(it);
}

bool TOracleSessionLoan::LentByThisThread(const TOracleSession* ASession)
{
    QMutexLocker lock(&gAsideLock);
    const auto it = gAside.constFind(ASession);
    return it != gAside.constEnd() && it->Loans > 0 && it->Lender == QThread::currentThreadId();
}

void TOracleSession::SetStatementLogOfNewSessions(std::shared_ptr<TOracleStatementLog> log)
{
    QMutexLocker lock(&gNewSessionLogLock);
    gNewSessionLog = std::move(log);
}

void TOracleSession::SetLongStatementQuestion(TLongStatementQuestion question)
{
    QMutexLocker lock(&gQuestionLock);
    gLongStatementQuestion = std::move(question);
}

bool TOracleSession::AskWhileWaiting(const TOracleSession* session, std::function<void()> question)
{
    QMutexLocker lock(&gGuiWaitLock);
    if (!session || gGuiWaiting != session)
        return false;
    gGuiWaitQuestion = std::move(question);
    return true;
}

// ---------------------------------------------------------------------------------------------

TOracleSession::TOracleSession(QObject* owner) : QObject(owner), fSerial(++gSessionSerial)
{
    QMutexLocker lock(&gNewSessionLogLock);
    fStatementLog = gNewSessionLog;
}

// The lock of a call made on the session from outside. Calls nest on the thread that holds it;
// the outermost, as it lets go, tells whether InTransaction() changed since it was told last:
// after the call has ended, never from inside a statement, on the thread that made the call.
class TOracleSession::TCallLock {
public:
    explicit TCallLock(TOracleSession* ASession) : fSession(ASession), fLock(&ASession->fLock)
    {
        ++ASession->fCallLocks;
    }
    ~TCallLock()
    {
        const bool now = fSession->InTransaction();
        const bool tell = --fSession->fCallLocks == 0 && now != fSession->fToldInTransaction;
        if (tell)
            fSession->fToldInTransaction = now;
        fLock.unlock();
        if (!tell)
            return;
        try {
            Q_EMIT fSession->TransactionChanged(now);
        } catch (...) {
            // A receiver's failure is not the call's: the call ended as it ended.
        }
    }
    TCallLock(const TCallLock&) = delete;
    TCallLock& operator=(const TCallLock&) = delete;

private:
    TOracleSession* fSession;
    QMutexLocker<QRecursiveMutex> fLock;
};

TOracleSession::~TOracleSession()
{
    try {
        LogOff();
    } catch (...) {
    }
    forgetAside(this);
}

bool TOracleSession::Connected() const
{
    return fConn && PQstatus(fConn) == CONNECTION_OK;
}

void TOracleSession::SetConnected(bool value)
{
    if (value == Connected())
        return;
    if (value)
        LogOn();
    else
        LogOff();
}

QByteArray TOracleSession::ConnInfo() const
{
    // Keyword/value pairs joined as a conninfo string; values quoted as libpq wants them.
    auto quote = [](const QString& v) {
        QString q = v;
        q.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + q + QLatin1Char('\'');
    };
    QStringList parts;
    QString db = fDatabase.trimmed();
    int slash = db.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        parts << QStringLiteral("service=") + quote(db);
    } else {
        QString hostPort = db.left(slash);
        QString dbname = db.mid(slash + 1);
        int colon = hostPort.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && !hostPort.endsWith(QLatin1Char(']'))) {
            parts << QStringLiteral("host=") + quote(hostPort.left(colon));
            parts << QStringLiteral("port=") + quote(hostPort.mid(colon + 1));
        } else if (!hostPort.isEmpty()) {
            parts << QStringLiteral("host=") + quote(hostPort);
        }
        parts << QStringLiteral("dbname=") + quote(dbname);
    }
    QString schema = fUsername.trimmed().toLower();
    // The quoting of values written into statements relies on standard_conforming_strings.
    // Statements are not compiled to machine code: the program's statements are short, and the
    // planner's estimates over the rights-checking views are so far above what they cost that
    // compiling (tens of milliseconds) would take many times longer than running them.
    QString options = QStringLiteral("-c search_path=%1 -c DateStyle=German,DMY -c standard_conforming_strings=on -c jit=off")
                          .arg(searchPathFor(schema).remove(QLatin1Char(' ')));
    parts << QStringLiteral("user=") + quote(fUsername.trimmed().toUpper());
    parts << QStringLiteral("password=") + quote(fPassword);
    parts << QStringLiteral("options=") + quote(options);
    parts << QStringLiteral("client_encoding='UTF8'");
    parts << QStringLiteral("connect_timeout='15'");
    // A server that vanishes (a dead network, a machine gone) ends the connection within a minute
    // instead of leaving a statement waiting for hours.
    parts << QStringLiteral("keepalives='1' keepalives_idle='20' keepalives_interval='5' keepalives_count='4'");
    parts << QStringLiteral("tcp_user_timeout='45000'");
    if (!fApplicationName.isEmpty())
        parts << QStringLiteral("application_name=") + quote(fApplicationName);
    return parts.join(QLatin1Char(' ')).toUtf8();
}

void TOracleSession::LogOn()
{
    TCallLock lock(this);
    if (Connected())
        return;
    if (BeforeLogOn)
        BeforeLogOn(this);
    LogOff();
    if (fDatabase.trimmed().isEmpty() && fUsername.trimmed().isEmpty())
        throw EOracleError(OraCode::LogonDenied, QStringLiteral("invalid username/password; logon denied"));
    pg_conn* conn = PQconnectdb(ConnInfo().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        int code = OraCode::ConnectionLost;
        QString text = msg;
        if (msg.contains(QLatin1String("password authentication failed")) ||
            (msg.contains(QLatin1String("does not exist")) && msg.contains(QLatin1String("role"))) ||
            msg.contains(QLatin1String("no password supplied"))) {
            code = OraCode::LogonDenied;
            text = QStringLiteral("invalid username/password; logon denied");
        } else if (msg.contains(QLatin1String("definition of service"))) {
            code = OraCode::CannotResolveIdentifier;
            text = QStringLiteral("TNS:could not resolve the connect identifier specified (%1)").arg(fDatabase);
        } else if (msg.contains(QLatin1String("database \"")) && msg.contains(QLatin1String("does not exist"))) {
            code = 12514;
            text = QStringLiteral("TNS:listener does not currently know of service requested (%1)").arg(fDatabase);
        } else if (msg.contains(QLatin1String("Connection refused")) || msg.contains(QLatin1String("could not connect"))) {
            code = OraCode::NoListener;
            text = QStringLiteral("TNS:no listener (%1)").arg(msg);
        }
        throw EOracleError(code, text);
    }
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    if (PQenterPipelineMode(conn) != 1) {
        PQfinish(conn);
        throw EOracleError(OraCode::ConnectionLost, QStringLiteral("could not enter pipeline mode"));
    }
    fConn = conn;
    {
        auto canceller = std::make_shared<TCanceller>();
        canceller->cancel = PQgetCancel(conn);
        QMutexLocker c(&fCancellerLock);
        fCanceller = std::move(canceller);
    }
    ResetSessionState();
    fCurrentSchema = fUsername.trimmed().toLower();
    try {
        QVector<TOracleParam> none;
        QVector<Step> steps{{QByteArrayLiteral(
                                 "SELECT (SELECT oid FROM pg_type WHERE typname = 'bfile' AND typnamespace = "
                                 "to_regnamespace('qiv_support')), (SELECT oid FROM pg_type WHERE typname = "
                                 "'varchar2' AND typnamespace = to_regnamespace('oracle')), (SELECT oid FROM "
                                 "pg_type WHERE typname = 'blob' AND typnamespace = to_regnamespace('qiv_support'))"),
                             &none, true}};
        int failed = -1;
        TExecResult r = RunPipeline(steps, &failed);
        if (PQntuples(r.result.get()) > 0) {
            fBFileOid = QByteArray(PQgetvalue(r.result.get(), 0, 0)).toUInt();
            fVarchar2Oid = QByteArray(PQgetvalue(r.result.get(), 0, 1)).toUInt();
            fBlobOid = QByteArray(PQgetvalue(r.result.get(), 0, 2)).toUInt();
        }
    } catch (...) {
        LogOff();
        throw;
    }
    Q_EMIT ConnectionChanged(true);
    if (AfterLogOn)
        AfterLogOn(this);
    if (OnChange)
        OnChange(this);
}

void TOracleSession::LogOff()
{
    TCallLock lock(this);
    bool was = fConn != nullptr;
    {
        QMutexLocker c(&fCancellerLock);
        fCanceller.reset();
    }
    if (fConn)
        PQfinish(fConn);
    fConn = nullptr;
    ResetSessionState();
    if (was) {
        Q_EMIT ConnectionChanged(false);
        if (OnChange)
            OnChange(this);
    }
}

void TOracleSession::ResetSessionState()
{
    RunPendingWrites(false);
    fTxOpen = false;
    fInTransaction = false;
    fSessionSettingsDirty = false;
    fBlockFunctions.clear();
    fPrepared.clear();
    fPreparedLru.clear();
    fOwnPrepared.clear();
    fRanOnce.clear();
    fRanOnceLru.clear();
    fEvicted.clear();
    fUserSavepoints = 0;
    fReleasePending = false;
    ForgetCursors();
}

TOracleSession::TCheckConnectionResult TOracleSession::CheckConnection(bool reconnect)
{
    try {
        if (Connected()) {
            QVector<TOracleParam> none;
            ExecuteNative(QByteArrayLiteral("SELECT 1"), none, false);
            return ccOK;
        }
    } catch (const EOracleError&) {
    }
    if (!reconnect)
        return ccError;
    try {
        LogOff();
        LogOn();
        return ccReconnected;
    } catch (const EOracleError&) {
        return ccError;
    }
}

void TOracleSession::EnsureConnected() const
{
    if (!Connected())
        throw EOracleError(OraCode::NotConnected, QStringLiteral("not connected to ORACLE"));
}

void TOracleSession::BreakExecution()
{
    // Nothing runs: nothing to break, and the next call must not fail for it.
    if (!fExecuting.load())
        return;
    fBreakPending = true;
    SendCancel();
}

void TOracleSession::AbandonExecution()
{
    if (!fExecuting.load())
        return;
    fAbandonAsked = true;
}

void TOracleSession::SendCancel()
{
    std::shared_ptr<TCanceller> canceller;
    {
        QMutexLocker c(&fCancellerLock);
        canceller = fCanceller;
    }
    if (!canceller || !canceller->cancel)
        return;
    {
        std::lock_guard<std::mutex> g(canceller->m);
        if (!canceller->windowOpen || canceller->inFlight)
            return;
        canceller->inFlight = true;
    }
    // From the first request on, the server has BreakTimeoutMs to answer.
    qint64 none = 0;
    fBreakSince.compare_exchange_strong(none, monotonicMs());
    auto landed = [canceller] {
        {
            std::lock_guard<std::mutex> g(canceller->m);
            canceller->inFlight = false;
        }
        canceller->done.notify_all();
    };
    try {
        // The request opens a connection to the server and waits for it to close: an unanswering
        // server would hold the caller here.
        std::thread([canceller, landed] {
            char buf[256];
            PQcancel(canceller->cancel, buf, sizeof buf);
            landed();
        }).detach();
    } catch (const std::system_error&) {
        landed();
    }
}

void TOracleSession::OpenBreakWindow()
{
    if (!fCanceller)
        return;
    {
        std::lock_guard<std::mutex> g(fCanceller->m);
        fCanceller->windowOpen = true;
    }
    // A break asked for while the statement's savepoint ran is sent now.
    if (fBreakPending.load())
        SendCancel();
}

bool TOracleSession::CloseBreakWindow()
{
    // Waits for a cancel on its way: once it has landed, it can only hit what is left of this call
    // or an idle server, which ignores it. A cancel that does not land (the server does not
    // answer) leaves the statement to be given up with its connection.
    std::shared_ptr<TCanceller> canceller = fCanceller;
    if (!canceller)
        return true;
    std::unique_lock<std::mutex> g(canceller->m);
    canceller->windowOpen = false;
    while (canceller->inFlight) {
        if (MustAbandon())
            return false;
        canceller->done.wait_for(g, std::chrono::milliseconds(50));
    }
    return true;
}

bool TOracleSession::MustAbandon() const
{
    if (fAbandonAsked.load())
        return true;
    const qint64 since = fBreakSince.load();
    return since != 0 && monotonicMs() - since > BreakTimeoutMs;
}

void TOracleSession::AbandonConnection()
{
    if (!fConn)
        return;
    {
        QMutexLocker c(&fCancellerLock);
        fCanceller.reset();
    }
    // The server may not take the goodbye: it must not hold us either.
    PQsetnonblocking(fConn, 1);
    PQfinish(fConn);
    fConn = nullptr;
    fAbandoned = true;
    ConnectionLost();
}

void TOracleSession::ConnectionLost()
{
    // The connection is gone; keep the object usable (Connected() answers False). A transaction
    // that had written something went with it: the next Commit must not pass for its commit.
    if (fInTransaction)
        fTransactionLost = true;
    ResetSessionState();
    Q_EMIT ConnectionChanged(false);
}

EOracleError TOracleSession::ErrorFrom(const TPgResult& r)
{
    if (fAbandoned)
        return EOracleError(OraCode::Cancelled,
                            QStringLiteral("user requested cancel of current operation (the server did not answer; "
                                           "the connection was closed)"));
    QString connMsg = fConn ? QString::fromUtf8(PQerrorMessage(fConn)) : QString();
    EOracleError e = EOracleError::FromResult(r.get(), connMsg);
    if (fConn && PQstatus(fConn) != CONNECTION_OK) {
        ConnectionLost();
        if (e.ErrorCode() != OraCode::ConnectionLost)
            return EOracleError(OraCode::ConnectionLost,
                                QStringLiteral("end-of-file on communication channel (%1)").arg(e.Message()), e.SqlState());
    }
    return e;
}

void TOracleSession::WaitReadable()
{
    // Blocks, on the GUI thread as on any other: no handler of the program runs in the middle of
    // a statement. A pending break is sent again now and then until the call ends. On the GUI
    // thread the wait puts the questions about the statement itself: one past its time limit asks
    // the user whether to wait on or stop it, and one another thread put to it (AskWhileWaiting)
    // is asked.
    const bool gui = onGuiThread();
    int sock = PQsocket(fConn);
    pollfd p{sock, POLLIN, 0};
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    for (;;) {
        int n = ::poll(&p, 1, 50);
        if (n != 0)
            return;
        if (MustAbandon()) {
            AbandonConnection();
            return;
        }
        if (fBreakPending.load() && sinceCancel.elapsed() >= 250) {
            SendCancel();
            sinceCancel.restart();
        }
        if (gui && fConn)
            AskWaitingQuestion();
        if (fNextQuestionAt != 0 && monotonicMs() >= fNextQuestionAt && fConn)
            AskAboutLongStatement();
        if (!fConn)
            return;
    }
}

void TOracleSession::AskWaitingQuestion()
{
    std::function<void()> question;
    {
        QMutexLocker lock(&gGuiWaitLock);
        if (gGuiWaiting != this || !gGuiWaitQuestion)
            return;
        question = std::move(gGuiWaitQuestion);
        gGuiWaitQuestion = nullptr;
    }
    try {
        question();
    } catch (...) {
        // what the question could not show leaves the statement waiting
    }
}

void TOracleSession::AskAboutLongStatement()
{
    // Not asked again while the question stands, nor once a break is on its way. The question's
    // window runs events meanwhile: a handler that reaches this session then finds it busy on its
    // own thread and ends silently (see RunPipeline).
    fNextQuestionAt = 0;
    if (fBreakPending.load())
        return;
    TLongStatementQuestion question;
    {
        QMutexLocker lock(&gQuestionLock);
        question = gLongStatementQuestion;
    }
    if (!question)
        return;
    bool stop = false;
    try {
        stop = question(this, int(monotonicMs() - fCallStarted));
    } catch (...) {
        stop = false; // a question that cannot be asked leaves the statement waiting, as before
    }
    if (stop)
        BreakExecution();
    else if (fStatementTimeLimit > 0)
        fNextQuestionAt = monotonicMs() + fStatementTimeLimit;
}

TPgResult TOracleSession::NextResult()
{
    while (PQisBusy(fConn)) {
        WaitReadable();
        if (!fConn || !PQconsumeInput(fConn))
            break;
    }
    if (!fConn)
        return TPgResult(nullptr);
    TPgResult r(PQgetResult(fConn));
    if (r && PQresultStatus(r.get()) == PGRES_FATAL_ERROR)
        fBreakPending = false; // the break (if any) has landed, or the call fails anyway
    return r;
}

// A call on this session, from its beginning to its end: the session is busy on this thread (a
// break finds the call, and a handler that reaches the session ends silently), and on the GUI
// thread its wait puts the questions another thread has for it.
class TOracleSession::TCallSpan {
public:
    explicit TCallSpan(TOracleSession* ASession)
        : fGuard(ASession->fExecuting, ASession->fBreakPending, ASession->fBreakSince, ASession->fAbandonAsked),
          fGuiWait(ASession)
    {
        ASession->fExecutingThread = QThread::currentThreadId();
    }

private:
    ExecutingGuard fGuard;
    TGuiWaitScope fGuiWait;
};

TOracleSession::TExecResult TOracleSession::RunPipeline(const QVector<Step>& callerSteps, int* failedStep)
{
    EnsureConnected();
    if (fExecuting.load()) {
        // Busy on this very thread: the call comes from a handler that runs while the question
        // about a long statement stands (its window runs events; nothing else does in the middle
        // of a statement). The statement under it cannot go on until the question is answered,
        // so this call cannot wait for it: it ends silently, as when the user cancels, having
        // touched nothing. The transaction of the running statement is left as it was, and
        // nothing is shown for it. Another thread's call is a fault of the caller.
        if (fExecutingThread.load() == QThread::currentThreadId())
            throw EAbort();
        throw EOracleError(OraCode::CallInProgress, QStringLiteral("call in progress. Current operation cancelled"));
    }
    // A break or a giving up that came as the last call ended is not this call's.
    fBreakPending = false;
    fBreakSince = 0;
    fAbandonAsked = false;
    fAbandoned = false;
    TCallSpan span(this);
    // A break asked for from now on finds this call running; one asked for before is asked here.
    if (fBreakAskedBefore && fBreakAskedBefore())
        fBreakPending = true;
    return RoundTrip(callerSteps, failedStep);
}

TOracleSession::TExecResult TOracleSession::RoundTrip(const QVector<Step>& callerSteps, int* failedStep)
{
    static const QVector<TOracleParam> none;
    *failedStep = -1;
    // The savepoint that large-object calls left to release goes first, in the same round trip;
    // a commit or a rollback of the whole transaction takes it along, and without a transaction
    // block there is none.
    const bool endsTransaction = !callerSteps.isEmpty() && (callerSteps.first().sql == QByteArrayLiteral("COMMIT") ||
                                                            callerSteps.first().sql == QByteArrayLiteral("ROLLBACK"));
    if (!fTxOpen)
        fReleasePending = false;
    const int shift = fReleasePending && !endsTransaction ? 1 : 0;
    QVector<Step> withRelease;
    if (shift) {
        withRelease.reserve(callerSteps.size() + 1);
        withRelease << Step{kStmtRelease, &none, false};
        withRelease += callerSteps;
    }
    const QVector<Step>& steps = shift ? withRelease : callerSteps;
    fCallStarted = monotonicMs();
    fNextQuestionAt = 0;
    if (fStatementTimeLimit > 0 && onGuiThread()) {
        QMutexLocker lock(&gQuestionLock);
        if (gLongStatementQuestion)
            fNextQuestionAt = fCallStarted + fStatementTimeLimit;
    }

    // What was sent, in order: each step, preceded by its Parse when it is prepared the first time.
    struct Sent {
        int step;
        bool parse;
        QByteArray key, name;
        bool own = false;
    };
    QVarLengthArray<Sent, 8> sent;
    sent.reserve(steps.size() + 1);
    // The server keeps its answers until the end of the pipeline unless asked. The answers to
    // what goes before the main statement must come at once: a break waits for them. Those of
    // the statements a break may end are read while it may, and can wait.
    bool answersWanted = false; // something whose answer is read outside the break's reach was sent
    auto flushBeforeMain = [&](const Step& s) {
        if (!s.main && !s.breakable) {
            answersWanted = true;
            return;
        }
        if (answersWanted && !PQsendFlushRequest(fConn)) {
            TPgResult none;
            throw ErrorFrom(none);
        }
        answersWanted = false;
    };
    for (int si = 0; si < steps.size(); ++si) {
        const Step& s = steps[si];
        const QVector<TOracleParam>& ps = *s.params;
        int n = ps.size();
        QVarLengthArray<const char*, 16> values(n);
        QVarLengthArray<int, 16> lengths(n), formats(n);
        QVarLengthArray<unsigned int, 16> types(n);
        for (int i = 0; i < n; ++i) {
            values[i] = ps[i].isNull ? nullptr : ps[i].value.constData();
            lengths[i] = ps[i].value.size();
            formats[i] = ps[i].binary ? 1 : 0;
            types[i] = ps[i].typeOid;
        }
        int ok = 0;
        if (s.own) {
            QByteArray name = fOwnPrepared.value(s.sql);
            if (name.isEmpty()) {
                name = "qivown_" + QByteArray::number(++fPreparedCounter);
                if (!PQsendPrepare(fConn, name.constData(), s.sql.constData(), n, n ? types.constData() : nullptr)) {
                    TPgResult none;
                    throw ErrorFrom(none);
                }
                sent << Sent{si, true, s.sql, name, true};
                answersWanted = true;
            }
            flushBeforeMain(s);
            if (!PQsendQueryPrepared(fConn, name.constData(), n, n ? values.constData() : nullptr,
                                     n ? lengths.constData() : nullptr, n ? formats.constData() : nullptr,
                                     s.binaryResult ? 1 : 0)) {
                TPgResult none;
                throw ErrorFrom(none);
            }
            sent << Sent{si, false, {}, {}};
            continue;
        }
        if (s.prepare) {
            const QByteArray key = PreparedKey(s.sql, ps);
            QByteArray name = PreparedName(key);
            // Prepared when it runs the second time; a text run once (a search with its values
            // written in) goes unnamed and leaves nothing behind on the server. While a long
            // transaction holds back the ones to let go, no more are made.
            if (name.isEmpty() && RanBefore(key) && fEvicted.size() < PreparedStatementLimit / 4) {
                name = "qivps_" + QByteArray::number(++fPreparedCounter);
                if (!PQsendPrepare(fConn, name.constData(), s.sql.constData(), n, types.constData())) {
                    TPgResult none;
                    throw ErrorFrom(none);
                }
                sent << Sent{si, true, key, name};
                answersWanted = true;
            }
            if (!name.isEmpty()) {
                flushBeforeMain(s);
                ok = PQsendQueryPrepared(fConn, name.constData(), n, values.constData(), lengths.constData(),
                                         formats.constData(), s.binaryResult ? 1 : 0);
                sent << Sent{si, false, {}, {}};
                if (!ok) {
                    TPgResult none;
                    throw ErrorFrom(none);
                }
                continue;
            }
        }
        flushBeforeMain(s);
        ok = PQsendQueryParams(fConn, s.sql.constData(), n, n ? types.constData() : nullptr,
                               n ? values.constData() : nullptr, n ? lengths.constData() : nullptr,
                               n ? formats.constData() : nullptr, s.binaryResult ? 1 : 0);
        if (!ok) {
            TPgResult none;
            throw ErrorFrom(none);
        }
        sent << Sent{si, false, {}, {}};
    }
    if (!PQpipelineSync(fConn)) {
        TPgResult none;
        throw ErrorFrom(none);
    }
    ++fRoundTrips;

    TExecResult out;
    TPgResult firstError;
    struct BreakWindow {
        TOracleSession* session;
        explicit BreakWindow(TOracleSession* s) : session(s) { session->OpenBreakWindow(); }
        ~BreakWindow()
        {
            if (!session->CloseBreakWindow())
                session->AbandonConnection();
        }
    };
    for (const Sent& c : sent) {
        int i = c.step;
        TPgResult r;
        if (!c.parse && (steps[i].main || steps[i].breakable)) {
            BreakWindow window(this);
            r = NextResult();
        } else {
            r = NextResult();
        }
        if (fAbandoned)
            throw ErrorFrom(r);
        if (!r) {
            if (PQstatus(fConn) != CONNECTION_OK)
                throw ErrorFrom(r);
            continue;
        }
        ExecStatusType st = PQresultStatus(r.get());
        // Each query's results end with a null result.
        while (TPgResult extra = TPgResult(PQgetResult(fConn))) {
            if (PQstatus(fConn) != CONNECTION_OK)
                break;
        }
        if (st == PGRES_FATAL_ERROR) {
            if (!firstError) {
                firstError = std::move(r);
                *failedStep = i - shift; // -1: the release that went first
            }
        } else if (st == PGRES_PIPELINE_ABORTED) {
            // skipped after an earlier error
        } else if (i < shift) {
            fReleasePending = false;
        } else if (c.parse && c.own) {
            fOwnPrepared.insert(c.key, c.name);
        } else if (c.parse) {
            KeepPrepared(c.key, c.name);
        } else if (steps[i].main) {
            out.rowsProcessed = std::strtoll(PQcmdTuples(r.get()), nullptr, 10);
            if (out.result)
                out.earlier.push_back(std::move(out.result));
            out.result = std::move(r);
        } else if (st == PGRES_TUPLES_OK && (steps[i].sql == kXidCheck || steps[i].sql == kReadWroteCheck) &&
                   PQntuples(r.get()) == 1) {
            if (PQgetvalue(r.get(), 0, 0)[0] == 't')
                fInTransaction = true;
        }
        if (PQstatus(fConn) != CONNECTION_OK)
            throw ErrorFrom(firstError);
    }
    // The sync point
    for (;;) {
        TPgResult r = NextResult();
        if (!r) {
            if (PQstatus(fConn) != CONNECTION_OK)
                throw ErrorFrom(firstError);
            continue;
        }
        if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC)
            break;
    }
    if (firstError)
        throw ErrorFrom(firstError);
    if (endsTransaction)
        fReleasePending = false;
    return out;
}

QByteArray TOracleSession::PreparedKey(const QByteArray& sql, const QVector<TOracleParam>& params) const
{
    // Made for every statement that may be kept: in one piece, without passing through numbers'
    // own texts. A statement run again with the same text (the same shared bytes, which cannot
    // change while the last key holds them), schema and parameter types has the last key again.
    const auto sameTypes = [&] {
        if (fLastKeyTypes.size() != params.size())
            return false;
        for (qsizetype i = 0; i < params.size(); ++i)
            if (fLastKeyTypes[i] != params[i].typeOid)
                return false;
        return true;
    };
    if (!fLastKey.isEmpty() && sql.constData() == fLastKeySql.constData() && sql.size() == fLastKeySql.size() &&
        fLastKeySchema == fCurrentSchema && sameTypes())
        return fLastKey;
    QByteArray schemaText = fCurrentSchema.toUtf8();
    QByteArray key;
    key.reserve(schemaText.size() + sql.size() + 2 + params.size() * 11);
    key += schemaText;
    key += '\x1f';
    key += sql;
    key += '\x1f';
    fLastKeyTypes.resize(params.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, params[i].typeOid).ptr;
        key.append(digits, end - digits);
        key += ',';
        fLastKeyTypes[i] = params[i].typeOid;
    }
    fLastKeySql = sql;
    fLastKeySchema = fCurrentSchema;
    fLastKey = key;
    return key;
}

QByteArray TOracleSession::PreparedName(const QByteArray& key)
{
    // The statement used last, run again (its key the same shared bytes): first already.
    if (!fPreparedLru.empty() && fPreparedLru.front().key.constData() == key.constData() &&
        fPreparedLru.front().key.size() == key.size())
        return fPreparedLru.front().name;
    auto it = fPrepared.constFind(key);
    if (it == fPrepared.constEnd())
        return QByteArray();
    fPreparedLru.splice(fPreparedLru.begin(), fPreparedLru, it.value());
    return it.value()->name;
}

bool TOracleSession::RanBefore(const QByteArray& key)
{
    const size_t h = qHash(key);
    auto it = fRanOnce.find(h);
    if (it != fRanOnce.end()) {
        fRanOnceLru.erase(it.value());
        fRanOnce.erase(it);
        return true;
    }
    fRanOnceLru.push_front(h);
    fRanOnce.insert(h, fRanOnceLru.begin());
    if (fRanOnce.size() > kRanOnceLimit) {
        fRanOnce.remove(fRanOnceLru.back());
        fRanOnceLru.pop_back();
    }
    return false;
}

void TOracleSession::KeepPrepared(const QByteArray& key, const QByteArray& name)
{
    fPreparedLru.push_front(Prepared{key, name});
    fPrepared.insert(key, fPreparedLru.begin());
    // The least recently used go when there are too many; the server lets them go once no
    // transaction is open (a failing DEALLOCATE must not end a transaction).
    while (fPrepared.size() > PreparedStatementLimit) {
        fEvicted << fPreparedLru.back().name;
        fPrepared.remove(fPreparedLru.back().key);
        fPreparedLru.pop_back();
    }
}

void TOracleSession::ForgetPrepared(const QByteArray& key)
{
    auto it = fPrepared.find(key);
    if (it == fPrepared.end())
        return;
    fEvicted << it.value()->name;
    fPreparedLru.erase(it.value());
    fPrepared.erase(it);
}

void TOracleSession::DeallocateEvicted()
{
    static const QVector<TOracleParam> none;
    if (fEvicted.isEmpty() || fTxOpen || !Connected())
        return;
    QVector<Step> steps;
    for (const QByteArray& name : std::as_const(fEvicted))
        steps << Step{"DEALLOCATE " + name, &none, false};
    fEvicted.clear();
    try {
        int failed = -1;
        RunPipeline(steps, &failed);
    } catch (const EOracleError&) {
        // Not there any more (the connection was new, or the user deallocated them): nothing to do.
    }
}

void TOracleSession::Simple(const QByteArray& sql)
{
    QVector<TOracleParam> none;
    int failed = -1;
    RunPipeline({Step{sql, &none, false}}, &failed);
}

void TOracleSession::ApplySessionSettings(QVector<Step>& steps)
{
    static const QVector<TOracleParam> none;
    QString sql = QStringLiteral("SELECT set_config('search_path', '%1', false)")
                      .arg(searchPathFor(fCurrentSchema).replace(QLatin1Char('\''), QStringLiteral("''")));
    steps << Step{sql.toUtf8(), &none, false};
    if (!fApplicationName.isEmpty()) {
        QString app = fApplicationName;
        app.replace(QLatin1Char('\''), QStringLiteral("''"));
        steps << Step{QStringLiteral("SELECT set_config('application_name', '%1', false)").arg(app).toUtf8(), &none,
                      false};
    }
}

void TOracleSession::ForgetAllPrepared()
{
    fPrepared.clear();
    fPreparedLru.clear();
    fOwnPrepared.clear();
}

void TOracleSession::RunInTransaction(const QVector<Step>& mainSteps, bool mayWrite, TExecResult& out, bool openBlock)
{
    refuseIfLent(this);
    TCallLock lock(this);
    try {
        RunInTransactionOnce(mainSteps, mayWrite, out, openBlock);
    } catch (const EOracleError& e) {
        // Statements kept prepared that the server no longer has (the user let them go): the call
        // was undone, and runs once more with them made anew.
        if (e.SqlState() != QLatin1String("26000") || e.ErrorCode() == OraCode::TransactionRolledBack || !Connected())
            throw;
        ForgetAllPrepared();
        RunInTransactionOnce(mainSteps, mayWrite, out, openBlock);
    }
}

TOracleSession::TFirstWords TOracleSession::FirstWords(const QByteArray& sql) const
{
    if (sql.constData() == fFirstWordsOf.constData() && sql.size() == fFirstWordsOf.size())
        return fFirstWords;
    TFirstWords words;
    words.readsCursor = readsCursor(sql);
    words.declares = startsWithWord(sql, {"declare"});
    words.closes = startsWithWord(sql, {"close"});
    words.mayRunCode = mayRunCode(sql);
    fFirstWordsOf = sql;
    fFirstWords = words;
    return words;
}

bool TOracleSession::StepsMayRunCode(const QVector<Step>& steps) const
{
    // A read from a cursor runs the cursor's query: one declared over a query that runs no code
    // (in this call or before) runs none either.
    QVarLengthArray<QByteArray, 2> quiet;
    QMutexLocker cursors(&fCursorsLock);
    for (const Step& s : steps) {
        const TFirstWords words = FirstWords(s.sql);
        if (words.readsCursor) {
            const QByteArray cursor = cursorOf(s.sql);
            if (!quiet.contains(cursor) && !fQuietCursors.contains(cursor))
                return true;
        } else if (words.mayRunCode) {
            return true;
        } else if (words.declares) {
            quiet << cursorOf(s.sql);
        }
    }
    return false;
}

void TOracleSession::RunInTransactionOnce(const QVector<Step>& mainSteps, bool mayWrite, TExecResult& out, bool openBlock,
                                          bool mayEnd)
{
    static const QVector<TOracleParam> none;
    EnsureConnected();
    DeallocateEvicted();
    RunPendingWrites(true);
    int failed = -1;
    const bool runsCode = StepsMayRunCode(mainSteps);
    if (!mayWrite && !fTxOpen && !openBlock) {
        // A read outside a transaction runs in the implicit transaction of its round trip; the
        // guard after it fails that transaction, undoing the write, when something the read
        // called wrote. The read then runs again below, in a transaction that stays open with the
        // write as pending work.
        if (!runsCode) {
            out = RunPipeline(mainSteps, &failed);
            return;
        }
        QVector<Step> guarded = mainSteps;
        Step guard{kReadWroteGuard, &none, false};
        guard.own = true;
        guarded << guard;
        try {
            out = RunPipeline(guarded, &failed);
            return;
        } catch (const EOracleError& e) {
            if (failed != guarded.size() - 1 || e.SqlState() == QLatin1String("26000") || !Connected())
                throw;
        }
        mayWrite = true;
    }
    QVector<Step> steps;
    const bool fresh = !fTxOpen;
    // Cursors live only in a transaction block: those closed while none is open went with theirs.
    if (fresh)
        ForgetCursors();
    // Work on cursors (opening one, reading on from one) that writes nothing, in a transaction
    // that holds nothing written, needs no savepoint of its own: when it fails, the whole
    // transaction goes with it and nothing is lost (the cursors that go with it are declared
    // again when they are read).
    const bool plain = !fresh && !mayWrite && !fInTransaction && fUserSavepoints == 0 &&
                       std::all_of(mainSteps.begin(), mainSteps.end(),
                                   [this](const Step& s) { return FirstWords(s.sql).cursorWork(); });
    // A read in a transaction that has written nothing and holds no cursor still read and no
    // savepoint of the caller's ends it in the same round trip: an idle session holds no locks.
    // A read that writes after all (a function it calls) fails its guard and runs again below,
    // keeping the transaction with the write as pending work.
    const bool ends = mayEnd && !fresh && !plain && !mayWrite && !openBlock && !fAutoCommit && !fInTransaction &&
                      !fTransactionLost && fUserSavepoints == 0 && fPendingWrites.isEmpty() &&
                      std::none_of(mainSteps.begin(), mainSteps.end(),
                                   [this](const Step& s) { return FirstWords(s.sql).cursorWork(); }) &&
                      [this] {
                          QMutexLocker cursors(&fCursorsLock);
                          return fLiveCursors.isEmpty();
                      }();
    if (fresh)
        steps << Step{QByteArrayLiteral("BEGIN"), &none, false};
    else if (!plain)
        steps << Step{kStmtSavepoint, &none, false};
    // The cursors closed since the last call go first, in the same round trip. A transaction that
    // begins here has none of them: one closed from another thread meanwhile was a cursor of the
    // transaction that ended before, and it is not sent (it would fail the new one).
    const int closesFrom = steps.size();
    if (!fresh) {
        QMutexLocker cursors(&fCursorsLock);
        for (const QByteArray& cursor : std::as_const(fCursorsToClose))
            steps << Step{"CLOSE " + cursor, &none, false};
    }
    const int closesTo = steps.size();
    // Those sent are taken off the list once they ran (others may have been added meanwhile).
    const auto closed = [&](int count) {
        QMutexLocker cursors(&fCursorsLock);
        fCursorsToClose.remove(0, qBound(0, count, int(fCursorsToClose.size())));
    };
    steps += mainSteps;
    // Asked inside the statement's savepoint, so that a failure of the question undoes the
    // statement alone.
    int guardAt = -1;
    if (!fInTransaction && (mayWrite || runsCode)) {
        Step check{mayWrite ? kXidCheck : ends ? kReadWroteGuard : kReadWroteCheck, &none, false};
        check.own = true;
        if (ends)
            guardAt = steps.size();
        steps << check;
    }
    if (!fresh && !plain)
        steps << Step{kStmtRelease, &none, false};
    // A cursor lives in its transaction block: it is not committed away under its reader.
    const bool commits = (fAutoCommit && mayWrite && !openBlock) || ends;
    if (commits)
        steps << Step{QByteArrayLiteral("COMMIT"), &none, false};
    try {
        out = RunPipeline(steps, &failed);
        fTxOpen = true;
        fLastStatementRead = !mayWrite;
        if (!commits) {
            QMutexLocker cursors(&fCursorsLock);
            for (const Step& s : mainSteps)
                if (FirstWords(s.sql).declares)
                    fLiveCursors.insert(cursorOf(s.sql));
        }
        // Those closed meanwhile in a transaction begun here were of the one before, too.
        closed(fresh ? std::numeric_limits<int>::max() : closesTo - closesFrom);
        if (!runsCode) {
            QMutexLocker cursors(&fCursorsLock);
            for (const Step& s : mainSteps)
                if (FirstWords(s.sql).declares)
                    fQuietCursors.insert(cursorOf(s.sql));
        }
        if (commits)
            Committed();
    } catch (const EOracleError& e) {
        // A close is not undone with the statement: those that ran before the failure are done.
        // One that failed names a cursor gone already (with a savepoint rolled back to): the call
        // is undone and runs again without it.
        const bool closeFailed = failed >= closesFrom && failed < closesTo;
        closed(closeFailed ? closesTo - closesFrom : qMin(failed, closesTo) - closesFrom);
        // The failed statement undone with its savepoint, the block goes on.
        const auto undoStatement = [&] {
            try {
                int undoFailed = -1;
                RunPipeline({{kStmtRollback, &none, false}, {kStmtRelease, &none, false}}, &undoFailed);
                return true;
            } catch (const EOracleError&) {
                return false;
            }
        };
        if (failed >= 0 && failed == guardAt && Connected()) {
            // The read wrote: undone with its savepoint, it runs again in the open transaction.
            if (undoStatement()) {
                RunInTransactionOnce(mainSteps, mayWrite, out, openBlock, false);
                return;
            }
        }
        if (plain && Connected()) {
            bool rolledBack = false;
            try {
                Simple(QByteArrayLiteral("ROLLBACK"));
                RolledBack();
                rolledBack = true;
            } catch (const EOracleError&) {
            }
            if (!closeFailed || !rolledBack)
                throw;
            RunInTransactionOnce(mainSteps, mayWrite, out, openBlock);
            return;
        }
        if (closeFailed && Connected()) {
            if (undoStatement()) {
                RunInTransactionOnce(mainSteps, mayWrite, out, openBlock);
                return;
            }
        }
        UndoFailedCall(fresh, failed >= 1, e);
    }
}

void TOracleSession::UndoFailedCall(bool fresh, bool savepointSet, const EOracleError& e)
{
    static const QVector<TOracleParam> none;
    // Called while the call's error is being handled: `throw;` passes it on as it came.
    if (!Connected())
        throw;
    // Undo only the failing statement; a transaction opened for it ends with it.
    if (fresh) {
        try {
            Simple(QByteArrayLiteral("ROLLBACK"));
        } catch (const EOracleError&) {
        }
        fTxOpen = false;
        fInTransaction = false;
        throw;
    }
    bool undone = false;
    if (savepointSet) {
        QVector<Step> undo{{kStmtRollback, &none, false}, {kStmtRelease, &none, false}};
        for (int attempt = 0; attempt < 2 && !undone && Connected(); ++attempt) {
            try {
                int f2 = -1;
                RunPipeline(undo, &f2);
                undone = true;
            } catch (const EOracleError&) {
            }
        }
    }
    if (undone || !Connected())
        throw;
    // The statement's savepoint is not there to go back to: the server has only the whole
    // transaction left to undo. The caller must hear that its earlier work is gone too.
    const bool lost = fInTransaction;
    try {
        Simple(QByteArrayLiteral("ROLLBACK"));
    } catch (const EOracleError&) {
    }
    try {
        RolledBack();
    } catch (const EOracleError&) {
    }
    if (lost)
        throw EOracleError(OraCode::TransactionRolledBack,
                           QStringLiteral("transaction rolled back (%1)").arg(e.Message()), e.SqlState());
    throw;
}

TOracleSession::TExecResult TOracleSession::ExecuteReadOnly(const QByteArray& sql, const QVector<TOracleParam>& params)
{
    static const QVector<TOracleParam> none;
    refuseIfLent(this);
    TCallLock lock(this);
    EnsureConnected();
    DeallocateEvicted();
    RunPendingWrites(true);
    // Undone at the end whatever it did: a transaction of its own is rolled back, a part of the
    // open one rolled back to its savepoint.
    const bool fresh = !fTxOpen;
    QVector<Step> steps;
    if (fresh)
        steps << Step{kReadOnlyBegin, &none, false};
    else
        steps << Step{kStmtSavepoint, &none, false} << Step{kReadOnlyPart, &none, false};
    Step main{sql, &params, true};
    main.breakable = true;
    steps << main;
    if (fresh)
        steps << Step{QByteArrayLiteral("ROLLBACK"), &none, false};
    else
        steps << Step{kStmtRollback, &none, false} << Step{kStmtRelease, &none, false};
    int failed = -1;
    try {
        return RunPipeline(steps, &failed);
    } catch (const EOracleError& e) {
        if (Connected()) {
            const QVector<Step> undo = fresh ? QVector<Step>{{QByteArrayLiteral("ROLLBACK"), &none, false}}
                                             : QVector<Step>{{kStmtRollback, &none, false}, {kStmtRelease, &none, false}};
            try {
                int f2 = -1;
                RunPipeline(undo, &f2);
            } catch (const EOracleError&) {
                // Only the whole transaction is left to undo: the caller must hear that its
                // earlier work is gone too.
                const bool lost = fInTransaction;
                try {
                    Simple(QByteArrayLiteral("ROLLBACK"));
                    RolledBack();
                } catch (const EOracleError&) {
                }
                if (lost)
                    throw EOracleError(OraCode::TransactionRolledBack,
                                       QStringLiteral("transaction rolled back (%1)").arg(e.Message()), e.SqlState());
            }
        }
        if (e.ErrorCode() == OraCode::ReadOnlyViolation)
            throw EOracleError(OraCode::ReadOnlyViolation,
                               QStringLiteral("SQL-en får bare lese fra databasen, men prøvde å endre data der. "
                                              "Ingenting er endret. (%1)")
                                   .arg(e.Message().mid(11)),
                               e.SqlState());
        throw;
    }
}

TOracleSession::TExecResult TOracleSession::Execute(const TQivBridgeStatement& statement,
                                                     const QVector<TOracleParam>& params)
{
    refuseIfLent(this);
    TCallLock lock(this);
    TExecResult out;
    if (statement.kind == TQivBridgeStatement::Kind::SetSchema) {
        QString schema = statement.schema;
        QVector<TOracleParam> p(1);
        p[0].value = schema.toUtf8();
        p[0].isNull = false;
        TExecResult found = ExecuteNative(QByteArrayLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"), p, false);
        if (PQntuples(found.result.get()) == 0)
            throw EOracleError(OraCode::UserNotFound, QStringLiteral("user does not exist"));
        QString previous = fCurrentSchema;
        fCurrentSchema = schema;
        QVector<Step> steps;
        ApplySessionSettings(steps);
        try {
            RunInTransaction(steps, false, out);
        } catch (...) {
            fCurrentSchema = previous;
            throw;
        }
        if (fTxOpen)
            fSessionSettingsDirty = true;
        return out;
    }
    if (statement.kind == TQivBridgeStatement::Kind::TransactionControl && params.isEmpty()) {
        // Transaction control written as a statement (the SQL window) ends or marks the
        // transaction as the calls of the same name do; run inside the statement's own savepoint
        // it would lose its meaning and the session its bookkeeping.
        switch (statement.control) {
        case TQivBridgeStatement::Control::Commit: Commit(); break;
        case TQivBridgeStatement::Control::Rollback: Rollback(); break;
        case TQivBridgeStatement::Control::Savepoint: Savepoint(statement.savepoint); break;
        case TQivBridgeStatement::Control::RollbackToSavepoint: RollbackToSavepoint(statement.savepoint); break;
        case TQivBridgeStatement::Control::None: break;
        }
        return out;
    }
    bool mayWrite = !(statement.kind == TQivBridgeStatement::Kind::Query && statement.readOnly);
    const QByteArray sql = statement.utf8.isEmpty() ? statement.text.toUtf8() : statement.utf8;
    bool prepare = statement.kind == TQivBridgeStatement::Kind::Query || statement.kind == TQivBridgeStatement::Kind::Dml;
    try {
        RunInTransaction({Step{sql, &params, true, prepare}}, mayWrite, out);
    } catch (const EOracleError& e) {
        if (!prepare || !Connected() || e.SqlState() != QLatin1String("0A000"))
            throw;
        // A kept statement whose tables changed under it: let it go, and run it afresh, unnamed.
        ForgetPrepared(PreparedKey(sql, params));
        RunInTransaction({Step{sql, &params, true, false}}, mayWrite, out);
    }
    return out;
}

TOracleSession::TExecResult TOracleSession::ExecuteNative(const QByteArray& sql, const QVector<TOracleParam>& params,
                                                           bool mayWrite, bool binaryResult)
{
    TExecResult out;
    Step step{sql, &params, true};
    step.binaryResult = binaryResult;
    RunInTransaction({step}, mayWrite, out);
    return out;
}

void TOracleSession::SetPendingWrite(const void* owner, TPendingWrite write)
{
    QMutexLocker lock(&fLock);
    fPendingWrites.insert(owner, std::move(write));
}

void TOracleSession::ClearPendingWrite(const void* owner)
{
    QMutexLocker lock(&fLock);
    fPendingWrites.remove(owner);
}

void TOracleSession::RunPendingWrites(bool send)
{
    // Each write leaves the list before it runs: sending it runs statements on this session.
    while (!fPendingWrites.isEmpty()) {
        auto it = fPendingWrites.begin();
        TPendingWrite write = std::move(it.value());
        fPendingWrites.erase(it);
        write(send && Connected());
    }
}

void TOracleSession::CloseCursor(const QByteArray& name)
{
    bool last = false;
    {
        QMutexLocker lock(&fCursorsLock);
        fQuietCursors.remove(name);
        // One that went with its transaction is not closed again.
        if (!fLiveCursors.remove(name))
            return;
        if (!fCursorsToClose.contains(name))
            fCursorsToClose << name;
        last = fLiveCursors.isEmpty();
    }
    // The last cursor of a transaction that holds nothing else: it ends once the program is idle.
    if (last)
        QueueIdleEnd();
}

bool TOracleSession::CursorLive(const QByteArray& name) const
{
    QMutexLocker lock(&fCursorsLock);
    return fLiveCursors.contains(name);
}

void TOracleSession::ForgetCursors()
{
    QMutexLocker lock(&fCursorsLock);
    fCursorsToClose.clear();
    fQuietCursors.clear();
    fLiveCursors.clear();
}

bool TOracleSession::IdleEndable() const
{
    if (!fTxOpen || !fLastStatementRead || fInTransaction || fTransactionLost || fUserSavepoints > 0 ||
        !fPendingWrites.isEmpty() || fExecuting.load())
        return false;
    QMutexLocker cursors(&fCursorsLock);
    return fLiveCursors.isEmpty();
}

void TOracleSession::QueueIdleEnd()
{
    // Only where the session's thread runs events; elsewhere the next read ends it.
    QThread* own = thread();
    if (!own || !own->eventDispatcher() || fIdleEndQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fIdleEndQueued = false;
            try {
                EndIdleTransaction();
            } catch (...) {
                // The next statement finds the transaction as it was.
            }
        },
        Qt::QueuedConnection);
}

bool TOracleSession::EndIdleTransaction()
{
    static const QVector<TOracleParam> none;
    // Not from a handler that runs while a statement of this session waits on this thread.
    if (fExecuting.load() && fExecutingThread.load() == QThread::currentThreadId())
        return false;
    // Nor does it wait for another thread's statement (a search the user may be stopping from
    // this thread): that thread's next read ends it, or its last cursor closed queues this again.
    if (!fLock.tryLock())
        return false;
    TCallLock lock(this);
    fLock.unlock(); // the call lock holds it now
    if (!Connected() || !IdleEndable())
        return false;
    // The closed cursors go first: the commit would otherwise close them with the rest.
    QVector<Step> steps;
    {
        QMutexLocker cursors(&fCursorsLock);
        for (const QByteArray& cursor : std::as_const(fCursorsToClose))
            steps << Step{"CLOSE " + cursor, &none, false};
    }
    steps << Step{QByteArrayLiteral("COMMIT"), &none, false};
    int failed = -1;
    try {
        RunPipeline(steps, &failed);
    } catch (const EOracleError&) {
        // A close that failed (its cursor went with a savepoint) leaves the block aborted: it
        // ends, with nothing in it to lose.
        if (!Connected())
            return false;
        try {
            Simple(QByteArrayLiteral("ROLLBACK"));
            RolledBack();
        } catch (const EOracleError&) {
        }
        return !fTxOpen;
    }
    Committed();
    return true;
}

TOracleSession::TExecResult TOracleSession::ExecuteNativeSteps(const QVector<TNativeStep>& steps, int mainIndex,
                                                                bool mayWrite, bool openBlock)
{
    static const QVector<TOracleParam> none;
    QVector<Step> s;
    for (int i = 0; i < steps.size(); ++i)
        s << Step{steps[i].sql, steps[i].params ? steps[i].params : &none, i == mainIndex, false, false, true};
    TExecResult out;
    RunInTransaction(s, mayWrite, out, openBlock);
    return out;
}

std::vector<TPgResult> TOracleSession::ExecuteQueries(const QVector<TQueryPart>& parts, bool mayWrite, bool openBlock)
{
    static const QVector<TOracleParam> none;
    refuseIfLent(this);
    TCallLock lock(this);
    QVector<Step> s;
    for (const TQueryPart& part : parts)
        for (int i = 0; i < part.steps.size(); ++i) {
            const TNativeStep& step = part.steps[i];
            const bool main = i == part.mainIndex;
            // As Execute runs a query (kept prepared), or as ExecuteNativeSteps runs its steps.
            s << Step{step.sql, step.params ? step.params : &none, main, part.prepare && main, false,
                      !part.prepare};
        }
    TExecResult out;
    RunInTransaction(s, mayWrite, out, openBlock);
    std::vector<TPgResult> results = std::move(out.earlier);
    results.push_back(std::move(out.result));
    return results;
}

QString TOracleSession::EnsureBlockFunction(const TQivBridgeStatement& statement,
                                            const QVector<TOracleType>& bindTypes, QString& callSql,
                                            const QStringList& typeNames)
{
    static const QVector<TOracleParam> none;
    QStringList types;
    for (int i = 0; i < bindTypes.size(); ++i)
        types << (typeNames.value(i).isEmpty() ? pgTypeFor(bindTypes[i]) : typeNames.value(i));
    QString key = statement.text + QChar(0x1f) + types.join(QLatin1Char(','));
    auto it = fBlockFunctions.constFind(key);
    QString name;
    if (it != fBlockFunctions.constEnd()) {
        name = it->name;
    } else {
        name = QStringLiteral("qivblk_%1").arg(++fBlockCounter);
        QStringList params;
        for (int i = 0; i < statement.binds.size(); ++i)
            params << QStringLiteral("INOUT %1 %2").arg(TQivSqlBridge::BindParamName(statement.binds[i]), types[i]);
        QString body = statement.text;
        QString tag = QStringLiteral("$qivblk$");
        while (body.contains(tag))
            tag.insert(tag.size() - 1, QLatin1Char('x'));
        QString create = QStringLiteral("CREATE FUNCTION pg_temp.%1(%2)%3 LANGUAGE plpgsql AS %4\n%5\n%4")
                             .arg(name, params.join(QStringLiteral(", ")),
                                  params.isEmpty() ? QStringLiteral(" RETURNS void") : QString(), tag, body);
        QByteArray createSql = create.toUtf8();
        int failed = -1;
        bool pending = false;
        // Creating the function writes to the catalogue; do it outside the caller's transaction
        // when that loses nothing, so that InTransaction keeps its meaning.
        // The cursors of the block go with it; their readers declare them again where they were.
        if (fTxOpen && !fInTransaction && fUserSavepoints == 0) {
            Simple(QByteArrayLiteral("COMMIT"));
            Committed();
        }
        if (!fTxOpen) {
            RunPipeline({Step{createSql, &none, false}}, &failed);
        } else {
            QVector<Step> steps{{kStmtSavepoint, &none, false}, {createSql, &none, false}, {kStmtRelease, &none, false}};
            try {
                RunPipeline(steps, &failed);
            } catch (const EOracleError&) {
                if (Connected()) {
                    int f2 = -1;
                    QVector<Step> undo{{kStmtRollback, &none, false}, {kStmtRelease, &none, false}};
                    try {
                        RunPipeline(undo, &f2);
                    } catch (const EOracleError&) {
                    }
                }
                throw;
            }
            pending = true;
            fLastStatementRead = false;
        }
        fBlockFunctions.insert(key, BlockFunction{name, pending});
    }
    QStringList args;
    for (int i = 0; i < types.size(); ++i)
        args << QStringLiteral("$%1::%2").arg(i + 1).arg(types[i]);
    if (args.isEmpty())
        callSql = QStringLiteral("SELECT pg_temp.%1()").arg(name);
    else
        callSql = QStringLiteral("SELECT * FROM pg_temp.%1(%2)").arg(name, args.join(QStringLiteral(", ")));
    return name;
}

TOracleSession::TExecResult TOracleSession::ExecuteBlock(const TQivBridgeStatement& statement,
                                                          const QVector<TOracleType>& bindTypes,
                                                          const QVector<TOracleParam>& params,
                                                          const QStringList& typeNames)
{
    refuseIfLent(this);
    TCallLock lock(this);
    EnsureConnected();
    RunPendingWrites(true);
    QString call;
    EnsureBlockFunction(statement, bindTypes, call, typeNames);
    TExecResult out;
    RunInTransaction({Step{call.toUtf8(), &params, true}}, true, out);
    return out;
}

void TOracleSession::Commit()
{
    refuseIfLent(this);
    TCallLock lock(this);
    if (fTransactionLost)
        throw EOracleError(OraCode::TransactionMustRollBack,
                           commitOutcomeUnknown(this)
                               ? QStringLiteral("transaksjonen må rulles tilbake: ") + QivCommitOutcomeUnknownText
                               : QStringLiteral("transaksjonen må rulles tilbake: forbindelsen til databasen ble brutt, "
                                                "og endringene ble ikke lagret"));
    EnsureConnected();
    RunPendingWrites(true);
    if (!fTxOpen)
        return;
    try {
        Simple(QByteArrayLiteral("COMMIT"));
    } catch (const EOracleError& e) {
        // The connection went while the commit was on its way without a word from the server: it
        // may have committed or not, and nobody here can tell; the user is told to look at the
        // data. The transaction stays lost until a Rollback acknowledges it, so that no later
        // commit (after a reconnect, with nothing of it left to commit) passes for its commit. A
        // server that ended the session (SQLSTATE class 57) said so instead of committing: that
        // transaction is lost, as before.
        if (!Connected() && !fAbandoned && !e.SqlState().startsWith(QLatin1String("57"))) {
            setCommitOutcomeUnknown(this, fTransactionLost);
            throw EOracleError(OraCode::ConnectionLost, QivCommitOutcomeUnknownText + QStringLiteral(" (") +
                                                            e.Message() + QLatin1Char(')'));
        }
        // A commit that fails (a deferred check) ends the transaction with a rollback on the server.
        if (Connected()) {
            try {
                RolledBack();
            } catch (const EOracleError&) {
            }
        }
        throw;
    }
    Committed();
}

void TOracleSession::Committed()
{
    fTxOpen = false;
    fReleasePending = false;
    ForgetCursors();
    fInTransaction = false;
    fSessionSettingsDirty = false;
    fUserSavepoints = 0;
    for (auto& f : fBlockFunctions)
        f.pending = false;
}

void TOracleSession::Rollback()
{
    refuseIfLent(this);
    TCallLock lock(this);
    // Acknowledges a transaction lost with its connection: there is nothing of it to undo.
    const bool lost = fTransactionLost;
    fTransactionLost = false;
    setCommitOutcomeUnknown(this, false);
    if (lost && !Connected())
        return;
    EnsureConnected();
    RunPendingWrites(false);
    if (!fTxOpen)
        return;
    Simple(QByteArrayLiteral("ROLLBACK"));
    RolledBack();
}

void TOracleSession::RolledBack()
{
    fTxOpen = false;
    fReleasePending = false;
    ForgetCursors();
    fInTransaction = false;
    fUserSavepoints = 0;
    DropPendingBlockFunctions();
    if (fSessionSettingsDirty) {
        // Oracle's session settings are not transactional; put them back as they were set.
        fSessionSettingsDirty = false;
        QVector<Step> steps;
        ApplySessionSettings(steps);
        int failed = -1;
        RunPipeline(steps, &failed);
    }
}

static QString checkedSavepointName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    if (!re.match(name).hasMatch())
        throw EOracleError(1086, QStringLiteral("savepoint '%1' never established in this session or is invalid").arg(name));
    // PostgreSQL reads # as an operator: such a name is written quoted, in the case it folds to.
    if (name.contains(u'#') || name.contains(u'$'))
        return QLatin1Char('"') + name.toLower() + QLatin1Char('"');
    return name.toLower();
}

void TOracleSession::Savepoint(const QString& name)
{
    static const QVector<TOracleParam> none;
    refuseIfLent(this);
    TCallLock lock(this);
    EnsureConnected();
    RunPendingWrites(true);
    QByteArray sql = (QStringLiteral("SAVEPOINT ") + checkedSavepointName(name)).toUtf8();
    int failed = -1;
    if (fTxOpen) {
        Simple(sql);
    } else {
        RunPipeline({Step{QByteArrayLiteral("BEGIN"), &none, false}, Step{sql, &none, false}}, &failed);
        fTxOpen = true;
    }
    ++fUserSavepoints;
    fLastStatementRead = false;
}

void TOracleSession::RollbackToSavepoint(const QString& name)
{
    refuseIfLent(this);
    TCallLock lock(this);
    EnsureConnected();
    QString sp = checkedSavepointName(name);
    RunPendingWrites(false);
    if (!fTxOpen)
        throw EOracleError(1086, QStringLiteral("savepoint '%1' never established in this session or is invalid").arg(name));
    try {
        Simple((QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp).toUtf8());
    } catch (const EOracleError& e) {
        if (e.SqlState() == QLatin1String("3B001"))
            throw EOracleError(1086, QStringLiteral("savepoint '%1' never established in this session or is invalid").arg(name));
        throw;
    }
    DropPendingBlockFunctions();
    if (fSessionSettingsDirty) {
        QVector<Step> steps;
        ApplySessionSettings(steps);
        int failed = -1;
        RunPipeline(steps, &failed);
    }
}

void TOracleSession::SetApplicationName(const QString& name)
{
    refuseIfLent(this);
    TCallLock lock(this);
    fApplicationName = name;
    if (!Connected())
        return;
    QVector<Step> steps;
    ApplySessionSettings(steps);
    TExecResult out;
    RunInTransaction(steps, false, out);
    if (fTxOpen)
        fSessionSettingsDirty = true;
}

// --- Large objects ----------------------------------------------------------------------------

namespace {

// The server's large-object routines, each called as one of the layer's own statements, so that
// a call waits as any statement does: under the questions about a waiting statement, stopped by a
// break, given up with its connection when the server does not answer the break.
const QByteArray kLoOpen = QByteArrayLiteral("SELECT pg_catalog.lo_open($1::oid, $2::integer)");
const QByteArray kLoClose = QByteArrayLiteral("SELECT pg_catalog.lo_close($1::integer)");
const QByteArray kLoRead = QByteArrayLiteral("SELECT pg_catalog.loread($1::integer, $2::integer)");
const QByteArray kLoWrite = QByteArrayLiteral("SELECT pg_catalog.lowrite($1::integer, $2::bytea)");
const QByteArray kLoSeek64 = QByteArrayLiteral("SELECT pg_catalog.lo_lseek64($1::integer, $2::bigint, $3::integer)");
constexpr unsigned int kByteaOid = 17;
// The most one call carries: the server holds a piece whole while it reads or writes it. A MiB:
// a larger piece costs the server more than the round trip it saves (16 MB read in pieces of
// 8 MiB take nine times as long as in pieces of 1 MiB, 2 MB written in one call one and a half
// times as long as in two), and a smaller one adds round trips, which a loaded machine makes dear.
constexpr qint64 kLargeObjectCall = 1024 * 1024;

TOracleParam numberParam(qint64 v)
{
    TOracleParam p;
    p.value = QByteArray::number(v);
    p.isNull = false;
    return p;
}

} // namespace

TPgResult TOracleSession::TLargeObjects::Call(const QByteArray& sql, const QVector<TOracleParam>& params,
                                              bool binaryResult)
{
    if (fSession->fBreakPending.load())
        throw EOracleError(OraCode::Cancelled, QStringLiteral("user requested cancel of current operation"));
    fSession->EnsureConnected();
    Step step{sql, &params, true};
    step.own = true;
    step.binaryResult = binaryResult;
    int failed = -1;
    TPgResult r = fSession->RoundTrip({step}, &failed).result;
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
        throw fSession->ErrorFrom(r);
    return r;
}

int TOracleSession::TLargeObjects::Open(quint32 oid, int mode)
{
    const TPgResult r = Call(kLoOpen, {numberParam(oid), numberParam(mode)});
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toInt();
}

void TOracleSession::TLargeObjects::Close(int fd)
{
    if (fClosedByEnd)
        return;
    Call(kLoClose, {numberParam(fd)});
}

qint64 TOracleSession::TLargeObjects::Seek(int fd, qint64 offset, int whence)
{
    const TPgResult r = Call(kLoSeek64, {numberParam(fd), numberParam(offset), numberParam(whence)});
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

qint64 TOracleSession::TLargeObjects::Read(int fd, char* dest, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const int want = int(qMin(n - done, kLargeObjectCall));
        // The piece comes as it is (the binary form).
        const TPgResult r = Call(kLoRead, {numberParam(fd), numberParam(want)}, true);
        const int got = qMin(PQgetlength(r.get(), 0, 0), want);
        memcpy(dest + done, PQgetvalue(r.get(), 0, 0), size_t(got));
        done += got;
        if (got < want)
            break;
    }
    return done;
}

void TOracleSession::TLargeObjects::Write(int fd, const char* data, qint64 n)
{
    for (qint64 done = 0; done < n;) {
        const int piece = int(qMin(n - done, kLargeObjectCall));
        // The piece goes as it is (the binary form), from the caller's bytes.
        TOracleParam bytes;
        bytes.value = QByteArray::fromRawData(data + done, piece);
        bytes.isNull = false;
        bytes.binary = true;
        bytes.typeOid = kByteaOid;
        const TPgResult r = Call(kLoWrite, {numberParam(fd), bytes});
        const int written = QByteArray(PQgetvalue(r.get(), 0, 0)).toInt();
        if (written != piece)
            throw EOracleError(OraCode::ConnectionLost, QStringLiteral("the large object took %1 of %2 bytes").arg(written).arg(piece));
        done += piece;
    }
}

void TOracleSession::RunLargeObjectCalls(const QByteArray& openSql, const QVector<TOracleParam>& params, bool mayWrite,
                                         const std::function<void(TLargeObjects&)>& calls)
{
    static const QVector<TOracleParam> none;
    refuseIfLent(this);
    TCallLock lock(this);
    EnsureConnected();
    DeallocateEvicted();
    RunPendingWrites(true);
    bool fresh = false;
    const auto once = [&] {
        // Descriptors live in a transaction block: the open one, behind the calls' own savepoint,
        // or one opened for them.
        fresh = !fTxOpen;
        QVector<Step> steps{Step{fresh ? QByteArrayLiteral("BEGIN") : kStmtSavepoint, &none, false}};
        if (!openSql.isEmpty())
            steps << Step{openSql, &params, true, true};
        TLargeObjects objects(this);
        // A read in a transaction of its own ends it, and every descriptor with it.
        objects.fClosedByEnd = fresh && !mayWrite;
        int failed = -1;
        bool begun = false; // the transaction block, or the savepoint, is there
        try {
            objects.fOpened = RunPipeline(steps, &failed).result;
            begun = true;
            fTxOpen = true;
            {
                // One call from the first of them to the last: a break between two ends the rest.
                TCallSpan span(this);
                calls(objects);
            }
            // The calls' savepoint is released with the next round trip (a commit takes it along).
            QVector<Step> end;
            if (!fresh)
                fReleasePending = true;
            else if (!mayWrite)
                end << Step{QByteArrayLiteral("ROLLBACK"), &none, false};
            if (fAutoCommit && mayWrite)
                end << Step{QByteArrayLiteral("COMMIT"), &none, false};
            if (!end.isEmpty())
                RunPipeline(end, &failed);
        } catch (const EOracleError& e) {
            UndoFailedCall(fresh, !fresh && (begun || failed >= 1), e);
        } catch (const std::exception& e) {
            UndoFailedCall(fresh, !fresh && (begun || failed >= 1), EOracleError(0, QString::fromUtf8(e.what())));
        }
    };
    try {
        once();
    } catch (const EOracleError& e) {
        // Statements kept prepared that the user let go (the SQL window): the calls were undone,
        // and run once more with them made anew.
        if (e.SqlState() != QLatin1String("26000") || e.ErrorCode() == OraCode::TransactionRolledBack || !Connected())
            throw;
        ForgetAllPrepared();
        once();
    }
    if (fresh && !mayWrite)
        fTxOpen = false;
    else if (mayWrite)
        fInTransaction = true;
    if (mayWrite)
        fLastStatementRead = false;
    if (fAutoCommit && mayWrite)
        Committed();
}

// The bind values of a BFILE's directory and name, then room for as many more.
static QVector<TOracleParam> bfileParams(const QString& directory, const QString& fileName, int more = 0)
{
    QVector<TOracleParam> p(2 + more);
    p[0].value = directory.toUtf8();
    p[0].isNull = directory.isNull();
    p[1].value = fileName.toUtf8();
    p[1].isNull = fileName.isNull();
    return p;
}

// A file held in the database is read through a descriptor the server opens for the caller once
// it has checked his right to read it; a file of a server folder has none and is read by statements.
// A file or a piece up to this size comes in the answer of one statement: fewer round trips.
constexpr qint64 kSmallBFile = 1024 * 1024;
static const QByteArray kBFileOpen =
    QByteArrayLiteral("SELECT fd, bytes FROM qiv_support.bfile_open(qiv_support.bfilename($1, $2))");

QByteArray TOracleSession::ReadBFile(const QString& directory, const QString& fileName)
{
    const QVector<TOracleParam> p = bfileParams(directory, fileName);
    // A small file (a stamp picture) comes whole in the answer of one statement, as it is (the
    // binary form); a larger one through a descriptor.
    QVector<TOracleParam> small = bfileParams(directory, fileName, 1);
    small[2].value = QByteArray::number(kSmallBFile);
    small[2].isNull = false;
    TExecResult r = ExecuteNative(
        QByteArrayLiteral("SELECT bytes, content FROM qiv_support.bfile_read_up_to(qiv_support.bfilename($1, $2), $3::bigint)"),
        small, false, true);
    if (PQntuples(r.result.get()) == 0 || PQgetisnull(r.result.get(), 0, 0))
        return QByteArray();
    if (!PQgetisnull(r.result.get(), 0, 1))
        return QByteArray(PQgetvalue(r.result.get(), 0, 1), static_cast<qsizetype>(PQgetlength(r.result.get(), 0, 1)));
    QByteArray bytes;
    bool stored = false;
    RunLargeObjectCalls(kBFileOpen, p, false, [&](TLargeObjects& objects) {
        pg_result* opened = objects.Opened();
        if (!opened || PQntuples(opened) == 0 || PQgetisnull(opened, 0, 0))
            return;
        stored = true;
        const int fd = QByteArray(PQgetvalue(opened, 0, 0)).toInt();
        bytes.resize(QByteArray(PQgetvalue(opened, 0, 1)).toLongLong());
        bytes.resize(objects.Read(fd, bytes.data(), bytes.size()));
        objects.Close(fd);
    });
    if (stored)
        return bytes;
    r = ExecuteNative(QByteArrayLiteral("SELECT qiv_support.bfile_read(qiv_support.bfilename($1, $2))"), p, false, true);
    if (PQntuples(r.result.get()) == 0 || PQgetisnull(r.result.get(), 0, 0))
        return QByteArray();
    return QByteArray(PQgetvalue(r.result.get(), 0, 0), static_cast<qsizetype>(PQgetlength(r.result.get(), 0, 0)));
}

qint64 TOracleSession::ReadBFile(const QString& directory, const QString& fileName, qint64 offset, qint64 amount,
                                 char* dest)
{
    if (offset < 0 || amount < 0)
        throw EOracleError(21560, QStringLiteral("ugyldig posisjon eller lengde"));
    QVector<TOracleParam> p = bfileParams(directory, fileName, 2);
    qint64 length = 0;
    // A large piece through a descriptor (a file of a server folder has none).
    if (amount > kSmallBFile) {
        bool stored = false;
        RunLargeObjectCalls(kBFileOpen, bfileParams(directory, fileName), false, [&](TLargeObjects& objects) {
            pg_result* opened = objects.Opened();
            if (!opened || PQntuples(opened) == 0 || PQgetisnull(opened, 0, 0))
                return;
            stored = true;
            const int fd = QByteArray(PQgetvalue(opened, 0, 0)).toInt();
            const qint64 size = QByteArray(PQgetvalue(opened, 0, 1)).toLongLong();
            if (offset < size) {
                objects.Seek(fd, offset);
                length = objects.Read(fd, dest, qMin(amount, size - offset));
            }
            objects.Close(fd);
        });
        if (stored)
            return length;
    }
    // A small piece, or a file of a server folder: a statement a piece, straight from the
    // server's answer to where the caller wants it.
    for (qint64 at = 0; at < amount;) {
        p[2].value = QByteArray::number(offset + at);
        p[2].isNull = false;
        p[3].value = QByteArray::number(qMin<qint64>(amount - at, kLargeObjectCall));
        p[3].isNull = false;
        TExecResult r = ExecuteNative(
            QByteArrayLiteral("SELECT qiv_support.bfile_read(qiv_support.bfilename($1, $2), $3::bigint, $4::integer)"),
            p, false, true);
        if (PQntuples(r.result.get()) == 0 || PQgetisnull(r.result.get(), 0, 0))
            break;
        const qint64 n = qMin<qint64>(PQgetlength(r.result.get(), 0, 0), amount - at);
        memcpy(dest + at, PQgetvalue(r.result.get(), 0, 0), size_t(n));
        at += n;
        length = at;
        if (n == 0)
            break;
    }
    return length;
}

qint64 TOracleSession::BFileLength(const QString& directory, const QString& fileName)
{
    const QVector<TOracleParam> p = bfileParams(directory, fileName);
    TExecResult r =
        ExecuteNative(QByteArrayLiteral("SELECT qiv_support.bfile_length(qiv_support.bfilename($1, $2))"), p, false);
    if (PQntuples(r.result.get()) == 0 || PQgetisnull(r.result.get(), 0, 0))
        return 0;
    return QByteArray(PQgetvalue(r.result.get(), 0, 0)).toLongLong();
}

void TOracleSession::DropPendingBlockFunctions()
{
    // Functions created inside a transaction that was rolled back no longer exist.
    for (auto it = fBlockFunctions.begin(); it != fBlockFunctions.end();) {
        if (it->pending)
            it = fBlockFunctions.erase(it);
        else
            ++it;
    }
}

void TOracleSession::ChangePassword(const QString& newPassword)
{
    TOracleSession own;
    own.SetLogonUsername(fUsername);
    own.SetLogonPassword(fPassword);
    own.SetLogonDatabase(fDatabase);
    own.LogOn();
    const QByteArray pw = newPassword.toUtf8();
    // The server's own choice of hash (password_encryption), made here: the password itself
    // never travels nor lands in a server log.
    TExecResult setting =
        own.ExecuteNative(QByteArrayLiteral("SELECT current_setting('password_encryption')"), {}, false);
    const QByteArray algorithm(PQgetvalue(setting.result.get(), 0, 0));
    char* hashed = PQencryptPasswordConn(own.fConn, pw.constData(), PQuser(own.fConn), algorithm.constData());
    if (!hashed)
        throw EOracleError(OraCode::ConnectionLost, QString::fromUtf8(PQerrorMessage(own.fConn)).trimmed());
    QVector<TOracleParam> p(1);
    p[0].value = QByteArray(hashed);
    p[0].isNull = false;
    PQfreemem(hashed);
    own.ExecuteNative(QByteArrayLiteral("SELECT qiv_support.change_password($1)"), p, true);
    own.Commit();
    own.LogOff();
    fPassword = newPassword;
}

bool TOracleSession::ReceivePipeMessage(const QString& pipe, int timeoutSecs, QVariantList& items)
{
    refuseIfLent(this);
    TCallLock lock(this);
    items.clear();
    QVector<TOracleParam> p(2);
    p[0].value = pipe.toUtf8();
    p[0].isNull = false;
    p[1].value = QByteArray::number(timeoutSecs);
    p[1].isNull = false;
    // The pipe is not transactional: messages arrive while the sender's transaction is still open.
    TExecResult r = ExecuteNative(QByteArrayLiteral("SELECT dbms_pipe.receive_message($1, $2::integer)"), p, false);
    if (QByteArray(PQgetvalue(r.result.get(), 0, 0)).toInt() != 0)
        return false;
    items = ReadPipeMessageItems();
    return true;
}

QVariantList TOracleSession::ReadPipeMessageItems()
{
    TCallLock lock(this);
    QVariantList items;
    for (;;) {
        TExecResult t = ExecuteNative(QByteArrayLiteral("SELECT dbms_pipe.next_item_type()"), {}, false);
        const int type = QByteArray(PQgetvalue(t.result.get(), 0, 0)).toInt();
        if (type == 0)
            break;
        QByteArray unpack;
        switch (type) {
        case 9: unpack = "SELECT dbms_pipe.unpack_message_number()::text"; break;
        case 12: unpack = "SELECT dbms_pipe.unpack_message_date()::text"; break;
        case 13: unpack = "SELECT dbms_pipe.unpack_message_timestamp()::text"; break;
        case 23: unpack = "SELECT encode(dbms_pipe.unpack_message_bytea(), 'escape')"; break;
        default: unpack = "SELECT dbms_pipe.unpack_message_text()"; break;
        }
        TExecResult v = ExecuteNative(unpack, {}, false);
        const QString text = QString::fromUtf8(PQgetvalue(v.result.get(), 0, 0));
        if (type == 9)
            items << QVariant(text.toDouble());
        else
            items << QVariant(text);
    }
    return items;
}

QString TOracleSession::ClientEncoding() const
{
    if (!Connected())
        return QString();
    const char* encoding = PQparameterStatus(fConn, "client_encoding");
    return encoding ? QString::fromLatin1(encoding) : QString();
}
