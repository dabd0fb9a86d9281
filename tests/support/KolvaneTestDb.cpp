/*
 * Gives a test process databases of its own in PostgreSQL, cloned from a template, and drops them
 * when the process exits. Administrative statements go through exec, which opens a superuser
 * connection, runs the SQL and closes it again; TableLock instead keeps its connection open,
 * because the lock lasts only as long as its transaction. The process's main database is created
 * on the first call that needs its name, and later calls reuse that name. Server settings come
 * from environment variables, and a missing one throws.
 */
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace KolvaneTest {
namespace {

// Guards gDatabase, gCreated and the counter in NewDatabase. It is not recursive.
QMutex gMutex;
QString gDatabase;
QStringList gCreated;

QString env(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string("the test database is not set up (") + name +
                                 " is missing): run the tests through ./test");
    return QString::fromUtf8(v);
}

PGconn* adminConnect(const QString& db)
{
    QString conninfo = QStringLiteral("host='%1' port=%2 dbname='%3' user=postgres")
                           .arg(env("KOLVANE_TEST_PGSOCKET"), env("KOLVANE_TEST_PGPORT"), db);
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish, which is due even
        // after a failed connect.
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("admin connection failed: " + msg);
    }
    // Without this, libpq prints notices to stderr, such as the one DROP DATABASE IF EXISTS gives
    // for an absent database.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    return c;
}

// Session state does not carry over between calls, as each has its own connection. The result is a
// null QString when no value is wanted, no row came back or the first field is NULL.
QString exec(const QString& db, const QString& sql, bool wantValue)
{
    PGconn* c = adminConnect(db);
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        throw std::runtime_error("admin SQL failed: " + msg + "\n" + sql.toStdString());
    }
    QString value;
    if (wantValue && st == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        value = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    PQfinish(c);
    return value;
}

// Runs from atexit, where an escaping exception would terminate the process; catching inside the
// loop also lets the remaining databases be dropped.
void dropAll()
{
    for (const QString& db : std::as_const(gCreated)) {
        try {
            exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db), false);
        } catch (...) {
        }
    }
    gCreated.clear();
}

} // namespace

QString NewDatabase(const QString& prefix)
{
    QMutexLocker lock(&gMutex);
    static int counter = 0;
    // With process id 4711, a first call for "kolvane" gives kolvane_test_4711_1 and a second for
    // "kt" gives kt_test_4711_2.
    QString name = QStringLiteral("%1_test_%2_%3").arg(prefix).arg(::getpid()).arg(++counter);
    // A database of this name was left by an earlier process with our process id that did not
    // end normally; that process is gone.
    exec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name), false);
    // Kept apart from the DROP: several statements in one PQexec share a transaction, and CREATE
    // DATABASE refuses to run in one.
    exec(QStringLiteral("postgres"),
         QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(name, env("KOLVANE_TEST_TEMPLATE")), false);
    // The list is emptied only by dropAll, so the handler is registered once.
    if (gCreated.isEmpty())
        std::atexit(dropAll);
    gCreated << name;
    return name;
}

QString DatabaseName()
{
    {
        QMutexLocker lock(&gMutex);
        if (!gDatabase.isEmpty())
            return gDatabase;
    }
    // The lock is released by now, since NewDatabase takes the same mutex and would deadlock.
    QString name = NewDatabase(QStringLiteral("kolvane"));
    QMutexLocker lock(&gMutex);
    gDatabase = name;
    return gDatabase;
}

QString Database()
{
    return QStringLiteral("127.0.0.1:%1/%2").arg(env("KOLVANE_TEST_PGPORT"), DatabaseName());
}

Logon User(const QString& name, const QString& password)
{
    return Logon{name, password, Database()};
}

Logon MainUser()
{
    return User(QStringLiteral("kolvane"));
}

void AdminExec(const QString& sql, const QString& database)
{
    exec(database.isEmpty() ? DatabaseName() : database, sql, false);
}

QString AdminSelect(const QString& sql, const QString& database)
{
    return exec(database.isEmpty() ? DatabaseName() : database, sql, true);
}

TableLock::TableLock(const QString& table) : fConn(adminConnect(DatabaseName())), fTable(table)
{
    // PQexec returns the last statement's result, here that of LOCK TABLE, or the first error.
    PGresult* r = PQexec(fConn, QStringLiteral("BEGIN; LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table).toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) {
        // A throwing constructor gets no destructor call, so the connection is closed here.
        PQfinish(fConn);
        throw std::runtime_error("lock failed: " + msg);
    }
}

TableLock::~TableLock()
{
    PQclear(PQexec(fConn, "ROLLBACK"));
    PQfinish(fConn);
}

bool TableLock::Awaited() const
{
    return AdminSelect(QStringLiteral("select count(*) from pg_locks where not granted and relation = '%1'::regclass")
                           .arg(fTable)) != QStringLiteral("0");
}

void EnsureMillionPhotoCards()
{
    if (AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark")).toInt() >= 1000000)
        return;
    QFile f(QStringLiteral(KOLVANE_SOURCE_DIR "/db/generate_photocards.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("db/generate_photocards.sql is missing");
    QString sql;
    // psql's own commands (\timing) are left out.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.startsWith('\\'))
            sql += QString::fromUtf8(line) + QLatin1Char('\n');
    AdminExec(sql);
}

} // namespace KolvaneTest
