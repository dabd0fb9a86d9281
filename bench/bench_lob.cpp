// Storing and fetching a 100 MB file through the BLOB locators of the layer, against a raw libpq
// bytea insert and select of the same bytes (binary parameters and results), with the client's
// peak memory of each.
#include "Bench.h"
#include "platform/oracle/OracleQuery.h"
#include "support/KolvaneTestDb.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <libpq-fe.h>

namespace {

// The peak resident memory since the last reset, in KiB (Linux).
long PeakSinceReset()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
    return BenchPeakRssKiB();
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray Md5Of(const QString& AFile)
{
    QFile f(AFile);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result();
}

} // namespace

KOLVANE_BENCH(blob_locators)
{
    const qint64 size = 100LL * 1024 * 1024;
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.bench_blob (id integer PRIMARY KEY, data qiv_support.blob);"
        "CREATE TABLE IF NOT EXISTS kolvane.bench_bytea (id integer PRIMARY KEY, data bytea);"
        "ALTER TABLE kolvane.bench_bytea ALTER COLUMN data SET STORAGE EXTERNAL;"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.bench_blob, kolvane.bench_bytea TO \"KOLVANE\";"));
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("inn.bin"));
    BenchWritePatternFile(in, size);
    const QByteArray md5 = Md5Of(in);
    const auto logon = KolvaneTest::MainUser();

    // Through the layer: insert returning the locator, fill it from the file, commit, fetch it
    // through a locator a block hands out and write it to a file.
    TOracleSession session;
    session.SetLogonUsername(logon.user);
    session.SetLogonPassword(logon.password);
    session.SetLogonDatabase(logon.database);
    session.LogOn();
    const QString layerOut = dir.filePath(QStringLiteral("lag.bin"));
    ResetPeak();
    const long layerBase = BenchPeakRssKiB() > 0 ? PeakSinceReset() : 0;
    QElapsedTimer t;
    t.start();
    {
        TOracleQuery ins;
        ins.SetSession(&session);
        ins.SetSQL(QStringLiteral("begin insert into kolvane.bench_blob (id, data) values (1, empty_blob()) "
                                  "returning data into :data; end;"));
        ins.DeclareVariable(QStringLiteral("data"), otBLOB);
        TLOBLocator lob(&session, otBLOB);
        ins.SetComplexVariable(QStringLiteral("data"), &lob);
        ins.Execute();
        lob.LoadFromFile(in);
        session.Commit();
    }
    const qint64 layerStore = t.nsecsElapsed();
    {
        TOracleQuery sel;
        sel.SetSession(&session);
        sel.SetSQL(QStringLiteral("begin select data into :data from kolvane.bench_blob where id = 1; end;"));
        sel.DeclareVariable(QStringLiteral("data"), otBLOB);
        TLOBLocator lob(&session, otBLOB);
        sel.SetComplexVariable(QStringLiteral("data"), &lob);
        sel.Execute();
        lob.SaveToFile(layerOut);
    }
    const qint64 layerNs = t.nsecsElapsed();
    const long layerPeak = PeakSinceReset();
    if (Md5Of(layerOut) != md5)
        throw std::runtime_error("the layer gave back other bytes");
    QFile::remove(layerOut);

    // Raw libpq: the whole file in memory, one binary insert, one binary select.
    QString host = logon.database.section(QLatin1Char('/'), 0, 0);
    const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=KOLVANE password=%4")
                                 .arg(host.section(QLatin1Char(':'), 0, 0), host.section(QLatin1Char(':'), 1),
                                      logon.database.section(QLatin1Char('/'), 1), logon.password);
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c));
    const QString rawOut = dir.filePath(QStringLiteral("raa.bin"));
    ResetPeak();
    const long rawBase = PeakSinceReset();
    t.restart();
    {
        QFile f(in);
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        const char* values[1] = {bytes.constData()};
        const int lengths[1] = {int(bytes.size())};
        const int formats[1] = {1};
        PGresult* r = PQexecParams(c, "INSERT INTO kolvane.bench_bytea (id, data) VALUES (1, $1)", 1, nullptr, values,
                                   lengths, formats, 1);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(r));
        PQclear(r);
    }
    const qint64 rawStore = t.nsecsElapsed();
    {
        PGresult* r = PQexecParams(c, "SELECT data FROM kolvane.bench_bytea WHERE id = 1", 0, nullptr, nullptr, nullptr,
                                   nullptr, 1);
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            throw std::runtime_error(PQresultErrorMessage(r));
        QFile f(rawOut);
        f.open(QIODevice::WriteOnly);
        f.write(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
        f.close();
        PQclear(r);
    }
    const qint64 rawNs = t.nsecsElapsed();
    const long rawPeak = PeakSinceReset();
    PQfinish(c);
    if (Md5Of(rawOut) != md5)
        throw std::runtime_error("raw libpq gave back other bytes");
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.bench_blob; DELETE FROM kolvane.bench_bytea;"));

    out << QStringLiteral("   100 MB stored and fetched: locators %1 ms (store %2), raw libpq bytea %3 ms (store %4), "
                          "ratio %5 (aim: at most 1.5)\n")
               .arg(layerNs / 1e6, 0, 'f', 0)
               .arg(layerStore / 1e6, 0, 'f', 0)
               .arg(rawNs / 1e6, 0, 'f', 0)
               .arg(rawStore / 1e6, 0, 'f', 0)
               .arg(double(layerNs) / double(rawNs), 0, 'f', 2);
    out << QStringLiteral("   client peak memory: locators %1 MB (+%2 MB), raw libpq %3 MB (+%4 MB); the file is %5 MB "
                          "(aim: under twice the file)\n")
               .arg(layerPeak / 1024)
               .arg((layerPeak - layerBase) / 1024)
               .arg(rawPeak / 1024)
               .arg((rawPeak - rawBase) / 1024)
               .arg(size / (1024 * 1024));
}
