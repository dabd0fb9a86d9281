// The alert listener: the time from sending a notification until the listener's handler has it,
// 1,000 times, through the layer's listener (handler on the listener's thread, and handed to the
// GUI thread) against a bare libpq connection that polls its socket and gets the same
// notifications at the same time; then the CPU time the whole process uses in 10 seconds while
// the listener waits.
#include "Bench.h"
#include "platform/oracle/OracleEvent.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <libpq-fe.h>
#include <mutex>
#include <numeric>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

const char* kChannel = "kolvane_bench_latency";
constexpr int kNotifications = 1000;

QElapsedTimer& Clock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

// Arrival times, noted by whichever receiver runs.
struct Arrivals {
    std::mutex lock;
    std::condition_variable arrived;
    int count = 0;
    qint64 lastNs = 0;
    void Note()
    {
        const qint64 now = Clock().nsecsElapsed();
        std::lock_guard<std::mutex> l(lock);
        ++count;
        lastNs = now;
        arrived.notify_all();
    }
    // Waits (without events) for the n-th arrival; its time.
    qint64 WaitFor(int n)
    {
        std::unique_lock<std::mutex> l(lock);
        if (!arrived.wait_for(l, std::chrono::seconds(10), [&] { return count >= n; }))
            throw std::runtime_error("a notification did not arrive");
        return lastNs;
    }
};

PGconn* rawConnection(const KolvaneTest::Logon& logon)
{
    const QString host = logon.database.section(QLatin1Char('/'), 0, 0);
    const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                 .arg(host.section(QLatin1Char(':'), 0, 0), host.section(QLatin1Char(':'), 1),
                                      logon.database.section(QLatin1Char('/'), 1), logon.user.toUpper(), logon.password);
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c));
    return c;
}

void exec(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    if (!ok)
        throw std::runtime_error(PQerrorMessage(c));
}

struct Latencies {
    QVector<double> ms;
    double Mean() const { return std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
    double Quantile(double q) const
    {
        QVector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min<qsizetype>(s.size() - 1, qsizetype(q * s.size()))];
    }
    QString Text() const
    {
        return QStringLiteral("mean %1 ms, median %2 ms, 99th percentile %3 ms")
            .arg(Mean(), 0, 'f', 3)
            .arg(Quantile(0.5), 0, 'f', 3)
            .arg(Quantile(0.99), 0, 'f', 3);
    }
};

// Sends the notifications one by one, each when the one before has reached every receiver;
// `wait` waits until the n-th has reached them. Answers the latency of each receiver.
QVector<Latencies> measure(PGconn* sender, const QVector<Arrivals*>& receivers, const std::function<void(int)>& wait)
{
    QVector<Latencies> l(receivers.size());
    for (int i = 1; i <= kNotifications; ++i) {
        const QByteArray payload = QByteArray::number(i);
        const char* values[2] = {kChannel, payload.constData()};
        const qint64 sent = Clock().nsecsElapsed();
        PGresult* r = PQexecParams(sender, "SELECT pg_notify($1, $2)", 2, nullptr, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(sender));
        wait(i);
        for (int k = 0; k < receivers.size(); ++k)
            l[k].ms << (receivers[k]->WaitFor(i) - sent) / 1e6;
    }
    return l;
}

double processCpuMs()
{
    return BenchProcessCpuNs() / 1e6;
}

} // namespace

KOLVANE_BENCH(alert_listener)
{
    const auto logon = KolvaneTest::MainUser();
    TOracleSession session;
    session.SetLogonUsername(logon.user);
    session.SetLogonPassword(logon.password);
    session.SetLogonDatabase(logon.database);
    PGconn* sender = rawConnection(logon);

    // The comparison: a bare connection that listens and polls its socket on a thread of its own.
    // It listens throughout, so that each notification reaches it and the layer's listener alike.
    Arrivals bare;
    PGconn* listener = rawConnection(logon);
    exec(listener, "LISTEN kolvane_bench_latency");
    int stop[2];
    if (::pipe(stop) != 0)
        throw std::runtime_error("pipe");
    std::thread bareThread([&] {
        for (;;) {
            pollfd p[2] = {{PQsocket(listener), POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 || p[1].revents)
                return;
            PQconsumeInput(listener);
            while (PGnotify* n = PQnotifies(listener)) {
                PQfreemem(n);
                bare.Note();
            }
        }
    });

    // The layer's listener, handler on its own thread.
    Arrivals onThread;
    TOracleEvent event;
    event.SetSession(&session);
    event.ObjectNames = QString::fromLatin1(kChannel);
    event.OnEvent = [&](TOracleEvent*, const QString&, const QStringList&) { onThread.Note(); };
    event.Start();
    if (!event.WaitListening(30000))
        throw std::runtime_error(event.LastError().toStdString());
    const QVector<Latencies> first = measure(sender, {&onThread, &bare}, [](int) {});
    event.Stop();

    // The same listener handing each alert to the GUI thread, as the change alert does.
    Arrivals onGui;
    event.Synchronized = true;
    event.OnEvent = [&](TOracleEvent*, const QString&, const QStringList&) { onGui.Note(); };
    event.Start();
    if (!event.WaitListening(30000))
        throw std::runtime_error(event.LastError().toStdString());
    const QVector<Latencies> second = measure(sender, {&onGui}, [&](int n) {
        for (;;) {
            {
                std::lock_guard<std::mutex> l(onGui.lock);
                if (onGui.count >= n)
                    return;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    });
    ssize_t written = ::write(stop[1], "x", 1);
    Q_UNUSED(written);
    bareThread.join();
    ::close(stop[0]);
    ::close(stop[1]);
    PQfinish(listener);
    PQfinish(sender);
    const Latencies& layer = first[0];
    const Latencies& raw = first[1];
    const Latencies& gui = second[0];

    out << QStringLiteral("   %1 notifications, one at a time (aim: under 5 ms each)\n").arg(kNotifications);
    out << QStringLiteral("   layer listener, handler on its thread: %1\n").arg(layer.Text());
    out << QStringLiteral("   layer listener, handed to the GUI thread: %1\n").arg(gui.Text());
    out << QStringLiteral("   bare libpq listener: %1\n").arg(raw.Text());
    out << QStringLiteral("   ratio layer/bare (mean): %1; peak memory %2 MiB\n")
               .arg(layer.Mean() / raw.Mean(), 0, 'f', 2)
               .arg(BenchPeakRssKiB() / 1024.0, 0, 'f', 1);
    out.flush();

    // Idle: the listener waits on its socket; nothing in the process should wake meanwhile.
    const double before = processCpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double idle = processCpuMs() - before;
    const bool listening = event.Listening();
    event.Stop();
    if (!listening)
        throw std::runtime_error("the listener stopped listening while idle");
    out << QStringLiteral("   process CPU time over 10 idle seconds with the listener waiting: %1 ms (aim: none)\n")
               .arg(idle, 0, 'f', 2);
}
