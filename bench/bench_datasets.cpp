// A dataset over 1,000,000 rows: time to the first 100 rows and memory, against libpq in the same
// process fetching the first 100 rows through a cursor; then scrolling to the end in grid-sized
// steps with every row kept (the grid's benchmark scrolls with a window of rows).
#include "Bench.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <libpq-fe.h>
#include <stdexcept>

namespace {

// The resident memory of this process now, in KiB.
long currentRssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The key is 6 characters long, so "VmRSS:   51200 kB" leaves "51200 kB" and gives 51200. A
    // file that cannot be read gives 0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

KOLVANE_BENCH(dataset_first_rows)
{
    const int rows = 1000000;
    const int grid = 100;
    // Made by the administrator, so the everyday user needs the grant to read it. ANALYZE gives
    // the planner the table's real size before the first timed query.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE kolvane.bench_stor (id integer PRIMARY KEY, navn varchar(40), sted varchar(40), registrert date,"
        "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
        "INSERT INTO kolvane.bench_stor (id, navn, sted, registrert)"
        "  SELECT g, 'Gjenstand ' || g, 'Sted ' || (g % 500), date '2000-01-01' + (g % 7000)"
        "  FROM generate_series(1, %1) g;"
        "ANALYZE kolvane.bench_stor;"
        "GRANT SELECT ON kolvane.bench_stor TO \"KOLVANE\";").arg(rows));
    // The order follows the primary key, so the server can deliver the first rows from the index
    // without sorting a million.
    const QString sql = QStringLiteral("select id, navn, sted, registrert from kolvane.bench_stor order by id");
    auto logon = KolvaneTest::MainUser();

    // Ours: log on, open fetching on demand, show the first rows of the grid.
    qint64 oursNs = -1;
    long rssBefore = 0, rssFirst = 0;
    // The first run warms caches and is not counted; the fastest of the other three is kept. Runs
    // of 40, 12, 11 and 13 ms give 11.
    for (int run = 0; run < 4; ++run) {
        rssBefore = currentRssKiB();
        QElapsedTimer t;
        t.start();
        // Declared in this order so that they are destroyed in reverse: the model before its
        // dataset, the dataset before its session.
        TOracleSession session;
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
        TOracleDataSet ds;
        ds.SetSession(&session);
        // With fetching on demand, Open brings one batch of 100 instead of the whole table. The
        // row count below holds it to that.
        ds.QueryAllRecords = false;
        ds.FetchBatch = grid;
        ds.SetSQL(sql);
        ds.Open();
        TOracleDataSetModel model(&ds);
        // Adding up the lengths makes each name be converted and read, as showing it would; a sum
        // of 0 would mean that the cells were empty.
        qint64 check = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            check += model.data(model.index(r, 1)).toString().size();
        const qint64 ns = t.nsecsElapsed();
        // Read while the session and the dataset still live. Both readings are overwritten in each
        // run, so the last run's are reported, when earlier runs have already claimed memory; that
        // is why the printed growth is held at 0 or more.
        rssFirst = currentRssKiB();
        if (model.rowCount() != grid || check == 0)
            throw std::runtime_error("the dataset did not show the first rows");
        if (run > 0 && (oursNs < 0 || ns < oursNs))
            oursNs = ns;
    }

    // Taken here because the libpq runs and the scrolling below would raise the peak.
    const long peakFirst = BenchPeakRssKiB();

    // libpq in this process: connect, declare a cursor, fetch the first 100 rows, read them.
    const QByteArray pgSql = sql.toUtf8();
    qint64 libpqNs = -1;
    for (int run = 0; run < 4; ++run) {
        QElapsedTimer t;
        t.start();
        PGconn* c = BenchLibpqConnect();
        // A cursor declared without HOLD exists only inside a transaction.
        PQclear(PQexec(c, "BEGIN"));
        PQclear(PQexec(c, "DECLARE c NO SCROLL CURSOR FOR " + pgSql));
        PGresult* r = PQexec(c, "FETCH FORWARD 100 FROM c");
        qint64 check = 0;
        for (int row = 0; row < PQntuples(r); ++row)
            check += QString::fromUtf8(PQgetvalue(r, row, 1)).size();
        // The count is taken before PQclear frees the result.
        const int got = PQntuples(r);
        PQclear(r);
        PQclear(PQexec(c, "CLOSE c"));
        PQclear(PQexec(c, "COMMIT"));
        PQfinish(c);
        const qint64 ns = t.nsecsElapsed();
        if (got != grid || check == 0)
            throw std::runtime_error("libpq did not read the first rows");
        if (run > 0 && (libpqNs < 0 || ns < libpqNs))
            libpqNs = ns;
    }

    // Scrolling to the end in grid-sized steps, as a view asks.
    TOracleSession session;
    session.SetLogonUsername(logon.user);
    session.SetLogonPassword(logon.password);
    session.SetLogonDatabase(logon.database);
    session.LogOn();
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.QueryAllRecords = false;
    ds.FetchBatch = grid;
    ds.SetSQL(sql);
    // Read before Open, so that the first batch counts in the growth.
    long rssOpen0 = currentRssKiB();
    ds.Open();
    TOracleDataSetModel model(&ds);
    QElapsedTimer t;
    t.start();
    int steps = 0;
    long rssHalf = 0;
    // Open has brought 100 rows, so the remaining 999 900 take 9 999 full batches.
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        ++steps;
        // The count hits 500 000 exactly because the batch of 100 divides it. With a batch that
        // does not, the half-way reading would stay 0.
        if (model.rowCount() == rows / 2)
            rssHalf = currentRssKiB();
    }
    const qint64 scrollNs = t.nsecsElapsed();
    long rssEnd = currentRssKiB();
    if (model.rowCount() != rows)
        throw std::runtime_error("scrolling did not reach the end");

    out << QStringLiteral("   first %1 of %2 rows, logon included: dataset %3 ms, libpq with a cursor %4 ms, ratio %5 "
                          "(aim: at most 1.5)\n")
               .arg(grid)
               .arg(rows)
               .arg(oursNs / 1e6, 0, 'f', 1)
               .arg(libpqNs / 1e6, 0, 'f', 1)
               .arg(double(oursNs) / double(libpqNs), 0, 'f', 2);
    out << QStringLiteral("   memory for the first rows: +%1 KiB in this process (peak %2 KiB with Qt)\n")
               .arg(qMax(0L, rssFirst - rssBefore))
               .arg(peakFirst);
    // A ratio near 2 means memory growing evenly with the rows: +40 000 KiB at half and +80 000 at
    // the end give 2.00. The divisor is at least 1, so no growth at half does not divide by zero.
    out << QStringLiteral("   scroll to the end in %1 steps of %2: %3 ms; memory +%4 KiB at half, +%5 KiB at the end "
                          "(ratio end/half %6: grows with the rows fetched)\n")
               .arg(steps)
               .arg(grid)
               .arg(scrollNs / 1e6, 0, 'f', 0)
               .arg(rssHalf - rssOpen0)
               .arg(rssEnd - rssOpen0)
               .arg(double(rssEnd - rssOpen0) / double(qMax(1L, rssHalf - rssOpen0)), 0, 'f', 2);
}
