#pragma once
// The database of one test process: cloned from the template database that ./test loads,
// dropped again when the process ends.
#include "support/TimeLimits.h"

#include <QString>
#include <libpq-fe.h>

namespace KolvaneTest {

struct Logon {
    QString user;
    QString password;
    QString database;
};

// Name of this process's database (created on first use).
QString DatabaseName();
// The database text the layer takes: "127.0.0.1:port/name".
QString Database();
// The everyday user of the tests, with password, on this process's database.
Logon MainUser();
// Another user of the same database.
Logon User(const QString& name, const QString& password = QStringLiteral("kolvane"));
// A further fresh database from the template (dropped at exit too).
QString NewDatabase(const QString& prefix = QStringLiteral("kt"));
// Runs SQL as the superuser on this process's database (or on `database`); throws on error.
void AdminExec(const QString& sql, const QString& database = QString());
// One value from a query run as the superuser.
QString AdminSelect(const QString& sql, const QString& database = QString());

// A table locked against every other session, readers too, by the superuser in a transaction of
// its own until the lock goes: a statement on the table waits meanwhile, as long as a test needs.
class TableLock {
public:
    explicit TableLock(const QString& table);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    // Whether a session waits for the table. Only a wait for this table counts: a session that
    // waits a moment for something else does not make the state come and go.
    bool Awaited() const;

private:
    PGconn* fConn;
    QString fTable;
};


// Scales the demo photo cards of this process's database to a million with
// db/generate_photocards.sql, unless they are there already (about a minute).
void EnsureMillionPhotoCards();

} // namespace KolvaneTest
