// Single-row selects with a bind through the database layer against libpq in the same process
// with a prepared statement, in rounds of each in turn.
#include "Bench.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/QivSqlBridge.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <libpq-fe.h>
#include <stdexcept>

KOLVANE_BENCH(layer_select)
{
    const int n = 10000;
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE kolvane.bench_rad (id integer PRIMARY KEY, navn varchar(40));"
        "INSERT INTO kolvane.bench_rad SELECT g, 'Navn ' || g FROM generate_series(1, 1000) g;"
        "GRANT SELECT ON kolvane.bench_rad TO \"KOLVANE\";"));
    auto logon = KolvaneTest::MainUser();
    TOracleSession session;
    session.SetLogonUsername(logon.user);
    session.SetLogonPassword(logon.password);
    session.SetLogonDatabase(logon.database);
    session.LogOn();

    const QString oracleSql = QStringLiteral("select navn from kolvane.bench_rad where id = :id");
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(oracleSql);
    q.DeclareVariable(QStringLiteral("id"), otInteger);

    // The comparison: libpq in this process with a prepared statement (prepared once, executed
    // each time), reading the value as text as the layer does. It runs on the layer's own
    // connection, out of its pipeline while the layer is idle: both then talk to the same server
    // process over the same socket, and only what the layer does around libpq differs.
    PGconn* c = session.Handle();
    const auto rawCalls = [c](const auto& calls) {
        if (PQexitPipelineMode(c) != 1)
            throw std::runtime_error(PQerrorMessage(c));
        calls();
        if (PQenterPipelineMode(c) != 1)
            throw std::runtime_error(PQerrorMessage(c));
    };
    QByteArray pgSql = TQivSqlBridge::Translate(oracleSql).text.toUtf8();
    rawCalls([&] {
        PGresult* prepared = PQprepare(c, "bench_navn", pgSql.constData(), 1, nullptr);
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQerrorMessage(c));
        PQclear(prepared);
    });

    // Rounds of each in turn, so that both see the same load of the machine, which goes first
    // changing from round to round; the first round of each (statements prepared, caches filled)
    // is not counted. The rounds' own ratios are compared by their median, and the sums besides;
    // the same on the calling thread's CPU time: the server does the same work for both, so what
    // the client spends is what the layer adds.
    const int rounds = 20, perRound = n / rounds;
    qint64 check = 0, check2 = 0, layerNs = 0, rawNs = 0, layerCpuNs = 0, rawCpuNs = 0;
    QList<double> ratios, cpuRatios;
    QElapsedTimer t;
    const auto runLayer = [&](bool counted) {
        for (int i = 0; i < perRound; ++i) {
            q.SetVariable(QStringLiteral("id"), i % 1000 + 1);
            q.Execute();
            if (counted)
                check += q.FieldAsString(0).size();
        }
    };
    const auto runRaw = [&](bool counted) {
        rawCalls([&] {
            for (int i = 0; i < perRound; ++i) {
                QByteArray v = QByteArray::number(i % 1000 + 1);
                const char* values[1] = {v.constData()};
                PGresult* r = PQexecPrepared(c, "bench_navn", 1, values, nullptr, nullptr, 0);
                if (counted)
                    check2 += QString::fromUtf8(PQgetvalue(r, 0, 0)).size();
                PQclear(r);
            }
        });
    };
    for (int round = -1; round < rounds; ++round) {
        qint64 layer = 0, layerCpu = 0, raw = 0, rawCpu = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool layerTurn = (turn == 0) == (round % 2 == 0);
            t.start();
            const qint64 cpu = BenchThreadCpuNs();
            if (layerTurn)
                runLayer(round >= 0);
            else
                runRaw(round >= 0);
            (layerTurn ? layer : raw) = t.nsecsElapsed();
            (layerTurn ? layerCpu : rawCpu) = BenchThreadCpuNs() - cpu;
        }
        if (round < 0)
            continue;
        layerNs += layer;
        rawNs += raw;
        layerCpuNs += layerCpu;
        rawCpuNs += rawCpu;
        ratios << double(layer) / double(qMax<qint64>(1, raw));
        cpuRatios << double(layerCpu) / double(qMax<qint64>(1, rawCpu));
    }
    rawCalls([&] { PQclear(PQexec(c, "DEALLOCATE bench_navn")); });
    if (check != check2)
        throw std::runtime_error("the two runs read different rows");
    out << QStringLiteral("   %1 selects in %2 rounds of each in turn: layer %3 ms, libpq prepared %4 ms; ratio %5) "
                          "(aim: at most 1.0); on the thread's CPU time: layer %6 ms, libpq %7 ms, ratio %8 (median "
                          "of the rounds)\n")
               .arg(n)
               .arg(rounds)
               .arg(layerNs / 1e6, 0, 'f', 1)
               .arg(rawNs / 1e6, 0, 'f', 1)
               .arg(BenchRoundsRatio(ratios, double(layerNs) / double(rawNs)))
               .arg(layerCpuNs / 1e6, 0, 'f', 1)
               .arg(rawCpuNs / 1e6, 0, 'f', 1)
               .arg(BenchMedian(cpuRatios), 0, 'f', 2);
}
