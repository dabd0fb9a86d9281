// Storing and fetching a 100 MB file through the BLOB locators of the layer, against libpq's own
// large-object calls in the same process doing the same: a large object created, written from the
// file in pieces and its reference stored in a row, committed; then the reference read and the
// object read in pieces into a file. Each side in turn, best of runs, with
// the client's peak memory of each.
#include "Bench.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"
#include "support/KolvaneTestDb.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <libpq/libpq-fs.h>
#include <stdexcept>

namespace {

QByteArray Md5Of(const QString& AFile)
{
    QFile f(AFile);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result();
}

struct TTimes {
    qint64 store = 0;
    qint64 total = 0;
};

// Through the layer: insert returning the locator, fill it from the file, commit, fetch it
// through a locator a block hands out and write it to a file.
TTimes LayerRoundTrip(TOracleSession& ASession, const QString& AIn, const QString& AOut)
{
    TTimes times;
    QElapsedTimer t;
    t.start();
    {
        TOracleQuery ins;
        ins.SetSession(&ASession);
        ins.SetSQL(QStringLiteral("begin insert into kolvane.bench_blob (id, data) values (1, empty_blob()) "
                                  "returning data into :data; end;"));
        ins.DeclareVariable(QStringLiteral("data"), otBLOB);
        TLOBLocator lob(&ASession, otBLOB);
        ins.SetComplexVariable(QStringLiteral("data"), &lob);
        ins.Execute();
        lob.LoadFromFile(AIn);
        ASession.Commit();
    }
    times.store = t.nsecsElapsed();
    {
        TOracleQuery sel;
        sel.SetSession(&ASession);
        sel.SetSQL(QStringLiteral("begin select data into :data from kolvane.bench_blob where id = 1; end;"));
        sel.DeclareVariable(QStringLiteral("data"), otBLOB);
        TLOBLocator lob(&ASession, otBLOB);
        sel.SetComplexVariable(QStringLiteral("data"), &lob);
        sel.Execute();
        lob.SaveToFile(AOut);
    }
    times.total = t.nsecsElapsed();
    return times;
}

void Exec(PGconn* c, const char* ASql, ExecStatusType AWanted = PGRES_COMMAND_OK)
{
    PGresult* r = PQexec(c, ASql);
    const bool ok = PQresultStatus(r) == AWanted;
    const std::string error = ok ? std::string() : PQresultErrorMessage(r);
    PQclear(r);
    if (!ok)
        throw std::runtime_error(error);
}

// libpq's large objects: created and written in pieces inside a transaction with its reference
// stored, committed; then read back in pieces into a file.
TTimes LibpqRoundTrip(PGconn* c, const QString& AIn, const QString& AOut)
{
    // libpq's calls are quickest with pieces of 64 KiB: tried from 16 KiB to 4 MiB, larger pieces
    // took up to three times as long.
    const int piece = 64 * 1024;
    QByteArray buffer(piece, Qt::Uninitialized);
    TTimes times;
    QElapsedTimer t;
    t.start();
    {
        QFile f(AIn);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the file");
        Exec(c, "BEGIN");
        const Oid id = lo_creat(c, INV_READ | INV_WRITE);
        const int fd = lo_open(c, id, INV_WRITE);
        if (id == InvalidOid || fd < 0)
            throw std::runtime_error(PQerrorMessage(c));
        for (;;) {
            const qint64 n = f.read(buffer.data(), piece);
            if (n <= 0)
                break;
            if (lo_write(c, fd, buffer.constData(), size_t(n)) != int(n))
                throw std::runtime_error(PQerrorMessage(c));
        }
        lo_close(c, fd);
        const QByteArray idText = QByteArray::number(id);
        const char* values[1] = {idText.constData()};
        PGresult* r = PQexecParams(c, "INSERT INTO kolvane.bench_lo (id, data) VALUES (1, $1)", 1, nullptr, values,
                                   nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(c));
        Exec(c, "COMMIT");
    }
    times.store = t.nsecsElapsed();
    {
        Exec(c, "BEGIN");
        PGresult* r = PQexec(c, "SELECT data FROM kolvane.bench_lo WHERE id = 1");
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) {
            PQclear(r);
            throw std::runtime_error(PQerrorMessage(c));
        }
        const Oid id = Oid(QByteArray(PQgetvalue(r, 0, 0)).toUInt());
        PQclear(r);
        const int fd = lo_open(c, id, INV_READ);
        if (fd < 0)
            throw std::runtime_error(PQerrorMessage(c));
        QFile f(AOut);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the file");
        for (;;) {
            const int n = lo_read(c, fd, buffer.data(), size_t(piece));
            if (n < 0)
                throw std::runtime_error(PQerrorMessage(c));
            if (n == 0)
                break;
            f.write(buffer.constData(), n);
        }
        f.close();
        lo_close(c, fd);
        Exec(c, "COMMIT");
    }
    times.total = t.nsecsElapsed();
    return times;
}

} // namespace

KOLVANE_BENCH(blob_locators)
{
    const qint64 size = 100LL * 1024 * 1024;
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.bench_blob (id integer PRIMARY KEY, data qiv_support.blob);"
        "CREATE TABLE IF NOT EXISTS kolvane.bench_lo (id integer PRIMARY KEY, data oid);"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.bench_blob, kolvane.bench_lo TO \"KOLVANE\";"
        "DELETE FROM kolvane.bench_blob;"
        "SELECT lo_unlink(data) FROM kolvane.bench_lo; DELETE FROM kolvane.bench_lo;"));
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("inn.bin"));
    BenchWritePatternFile(in, size);
    const QByteArray md5 = Md5Of(in);
    const QString layerOut = dir.filePath(QStringLiteral("lag.bin"));
    const QString libpqOut = dir.filePath(QStringLiteral("libpq.bin"));

    const std::unique_ptr<TOracleSession> session = BenchLogOn();
    PGconn* c = BenchLibpqConnect();

    // One warm-up of each, which gives the peak memory, then the best of two, taken in turn; the
    // rows and objects of a run are removed before the next.
    TTimes layer{-1, -1}, libpq{-1, -1};
    long layerKiB = 0, libpqKiB = 0;
    try {
        for (int run = 0; run < 3; ++run) {
            BenchResetPeakRss();
            long before = BenchCurrentRssKiB();
            const TTimes l = LayerRoundTrip(*session, in, layerOut);
            if (run == 0)
                layerKiB = BenchPeakRssKiB() - before;
            if (Md5Of(layerOut) != md5)
                throw std::runtime_error("the layer gave back other bytes");
            QFile::remove(layerOut);
            BenchResetPeakRss();
            before = BenchCurrentRssKiB();
            const TTimes p = LibpqRoundTrip(c, in, libpqOut);
            if (run == 0)
                libpqKiB = BenchPeakRssKiB() - before;
            if (Md5Of(libpqOut) != md5)
                throw std::runtime_error("libpq gave back other bytes");
            QFile::remove(libpqOut);
            if (run > 0) {
                if (layer.total < 0 || l.total < layer.total)
                    layer = l;
                if (libpq.total < 0 || p.total < libpq.total)
                    libpq = p;
            }
            KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.bench_blob; "
                                                  "SELECT lo_unlink(data) FROM kolvane.bench_lo; DELETE FROM kolvane.bench_lo;"));
        }
    } catch (...) {
        PQfinish(c);
        throw;
    }
    PQfinish(c);

    out << QStringLiteral("   100 MB stored and fetched: locators %1 ms (store %2), libpq large objects %3 ms (store %4), "
                          "ratio %5 (aim: at most 1.5)\n")
               .arg(layer.total / 1e6, 0, 'f', 0)
               .arg(layer.store / 1e6, 0, 'f', 0)
               .arg(libpq.total / 1e6, 0, 'f', 0)
               .arg(libpq.store / 1e6, 0, 'f', 0)
               .arg(double(layer.total) / double(libpq.total), 0, 'f', 2);
    out << QStringLiteral("   client peak memory: locators +%1 MiB, libpq's +%2 MiB; the file is %3 MiB (aim: under twice "
                          "the file)\n")
               .arg(layerKiB / 1024.0, 0, 'f', 1)
               .arg(libpqKiB / 1024.0, 0, 'f', 1)
               .arg(size / (1024 * 1024));
}
