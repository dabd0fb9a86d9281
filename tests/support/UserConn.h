#pragma once
// A session of one user of the test database over plain libpq, as psql would send its SQL: what
// the server lets an ordinary user do, past the program and its layer.
#include "support/KolvaneTestDb.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <libpq-fe.h>

#include <stdexcept>
#include <string>

namespace KolvaneTest {

// A session of one user, speaking the server's SQL directly.
class UserConn {
public:
    explicit UserConn(const char* user)
    {
        const QString info = QStringLiteral("host='%1' port=%2 dbname='%3' user='%4' password=kolvane")
                                 .arg(qEnvironmentVariable("KOLVANE_TEST_PGSOCKET"), qEnvironmentVariable("KOLVANE_TEST_PGPORT"),
                                      KolvaneTest::DatabaseName(), QString::fromUtf8(user));
        fConn = PQconnectdb(info.toUtf8().constData());
        if (PQstatus(fConn) != CONNECTION_OK)
            throw std::runtime_error(std::string("logon failed: ") + PQerrorMessage(fConn));
        PQsetNoticeProcessor(fConn, [](void*, const char*) {}, nullptr);
    }
    ~UserConn() { PQfinish(fConn); }
    UserConn(const UserConn&) = delete;
    UserConn& operator=(const UserConn&) = delete;

    // The first value of the statement's result (empty when none); throws the server's message.
    QByteArray Value(const QString& sql, const QVector<QByteArray>& params = {}, bool binaryResult = false)
    {
        QVector<const char*> values;
        QVector<int> lengths, formats;
        for (const QByteArray& p : params) {
            values << p.constData();
            lengths << int(p.size());
            formats << 1;
        }
        PGresult* r = PQexecParams(fConn, sql.toUtf8().constData(), int(params.size()), nullptr, values.constData(),
                                   lengths.constData(), formats.constData(), binaryResult ? 1 : 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const std::string msg = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : "";
            PQclear(r);
            throw std::runtime_error(msg);
        }
        QByteArray v;
        if (st == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
            v = QByteArray(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
        PQclear(r);
        return v;
    }
    // The server's message for a statement that must fail (empty when it did not fail).
    QString Error(const QString& sql, const QVector<QByteArray>& params = {})
    {
        try {
            Value(QStringLiteral("SAVEPOINT f"));
        } catch (const std::runtime_error&) {
            // outside a transaction: nothing to go back to
        }
        try {
            Value(sql, params);
        } catch (const std::runtime_error& e) {
            try {
                Value(QStringLiteral("ROLLBACK TO SAVEPOINT f"));
            } catch (const std::runtime_error&) {
            }
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

private:
    PGconn* fConn = nullptr;
};

} // namespace KolvaneTest
