// Runs every registered benchmark (or those named on the command line) and prints the results.
#include "Bench.h"

#include <QApplication>
#include <QStandardPaths>
#include "basis/QIV_DOABasis.h"
#include "basis/widgets/QIV_Style.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QFile>
#include <algorithm>
#include <exception>
#include <libpq-fe.h>
#include <libpq/libpq-fs.h>
#include <malloc.h>
#include <stdexcept>
#include <sys/resource.h>
#include <time.h>

// Keeps the list of benchmarks and runs it, and gives the benchmarks their shared tools: memory
// and CPU readings, medians, file patterns, logons through the layer or plain libpq. The
// registrars fill the list during static initialisation, so it is complete when main starts. main
// sets up Qt, picks the entries to run and calls each inside a try, so a benchmark reports failure
// by throwing, and the helpers here throw std::runtime_error for that purpose. The exit code is 1
// when a benchmark threw.
std::vector<BenchEntry>& BenchRegistry()
{
    // A local static is built on the first call. The registrars are static objects in other source
    // files, whose order of initialisation is not fixed, so a namespace-level vector might not
    // exist yet when the first one pushes into it.
    static std::vector<BenchEntry> entries;
    return entries;
}

namespace {

// Finds the line of /proc/self/status that starts with the key and takes the number after it:
// "VmRSS:   51200 kB" gives 51200. The key must include its colon. An unreadable file or an absent
// key gives 0.
long statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

long BenchPeakRssKiB()
{
    // VmHWM comes first because it is the figure BenchResetPeakRss starts over. An answer of 0
    // means it could not be read, and then getrusage serves, whose ru_maxrss is in KiB on Linux
    // too.
    const long hwm = statusKiB("VmHWM:");
    if (hwm > 0)
        return hwm;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long BenchCurrentRssKiB()
{
    return statusKiB("VmRSS:");
}

namespace {
qint64 CpuNs(clockid_t AClock)
{
    timespec ts{};
    clock_gettime(AClock, &ts);
    // The seconds are widened before the multiplication so that the product is 64 bits whatever
    // time_t is: 2 s and 500 ns give 2 000 000 500.
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
} // namespace

qint64 BenchThreadCpuNs()
{
    return CpuNs(CLOCK_THREAD_CPUTIME_ID);
}

qint64 BenchProcessCpuNs()
{
    return CpuNs(CLOCK_PROCESS_CPUTIME_ID);
}

double BenchMedian(QList<double> ARatios)
{
    if (ARatios.isEmpty())
        return 0.0;
    // The list came by value, so sorting it leaves the caller's rounds in their order. Of 1.3,
    // 0.9, 2.0 and 1.1, index 4 / 2 = 2 of the sorted list answers 1.3.
    std::sort(ARatios.begin(), ARatios.end());
    return ARatios.at(ARatios.size() / 2);
}

QString BenchRoundsRatio(const QList<double>& ARatios, double ASums)
{
    // Without rounds there is no least or most to dereference, so the ratio of the sums stands
    // alone.
    if (ARatios.isEmpty())
        return QString::number(ASums, 'f', 2);
    const auto [least, most] = std::minmax_element(ARatios.cbegin(), ARatios.cend());
    return QStringLiteral("%1 (median of the rounds; %2 to %3, sums %4")
        .arg(BenchMedian(ARatios), 0, 'f', 2)
        .arg(*least, 0, 'f', 2)
        .arg(*most, 0, 'f', 2)
        .arg(ASums, 0, 'f', 2);
}

void BenchResetPeakRss()
{
    // The trim must come before the reset: the new peak starts at the resident size of that
    // moment, and heap pages already freed but still held would count in it.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

bool BenchServerKeepsCommits()
{
    // Any synchronous_commit other than off is accepted, so local or remote_write passes as well
    // as on. The select answers a boolean, whose text is "t" when true.
    return KolvaneTest::AdminSelect(QStringLiteral("select current_setting('fsync') = 'on' and current_setting('full_page_writes') "
                                                   "= 'on' and current_setting('synchronous_commit') <> 'off'"),
                                    QStringLiteral("postgres")) == QLatin1String("t");
}

void BenchEnsureListUser()
{
    // The count decides, not the user's existence: 9 999 lists still run the script, 10 000 or
    // more return at once. A text that is no number counts as 0.
    if (KolvaneTest::AdminSelect(QStringLiteral("select count(*) from lister.liste where usr = 'KOLVANE_YTING'")).toInt() >= 10000)
        return;
    QFile f(QStringLiteral(KOLVANE_SOURCE_DIR "/db/generate_lists.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("db/generate_lists.sql is missing");
    KolvaneTest::AdminExec(QString::fromUtf8(f.readAll()));
}

void BenchWritePatternFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    QByteArray piece(1024 * 1024, Qt::Uninitialized);
    // The state must not start at zero, since shifts and exclusive ors of zero stay zero. It
    // carries on from piece to piece, so the megabytes differ from each other while two files of
    // one size are equal.
    quint32 x = 2463534242u;
    for (qint64 done = 0; done < size; done += piece.size()) {
        for (char& c : piece) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        // The last piece is cut to what remains: 1 572 864 bytes are written as 1 048 576 and then
        // 524 288. A size of 0 leaves an empty file.
        f.write(piece.constData(), qMin<qint64>(piece.size(), size - done));
    }
}

std::shared_ptr<TQIVDOADBServices> BenchLoggedOnServices()
{
    const auto logon = KolvaneTest::MainUser();
    auto* session = new TOracleSession;
    session->SetLogonUsername(logon.user);
    session->SetLogonPassword(logon.password);
    session->SetLogonDatabase(logon.database);
    session->LogOn();
    return std::make_shared<TQIVDOADBServices>(session, true);
}

pg_conn* BenchLibpqConnect(const QString& AUser)
{
    // The database has the form host:port/name. "localhost:5432/test" is cut at the slash and then
    // at the colon into host localhost, port 5432 and dbname test.
    const auto logon = AUser.isEmpty() ? KolvaneTest::MainUser() : KolvaneTest::User(AUser);
    const QString hostPort = logon.database.section(QLatin1Char('/'), 0, 0);
    // The settings the layer's sessions log on with.
    const QString conninfo =
        QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 options='-c search_path=%6,qiv_support,oracle,"
                       "pg_catalog -c DateStyle=German,DMY -c standard_conforming_strings=on -c jit=off' "
                       "client_encoding='UTF8'")
            .arg(hostPort.section(QLatin1Char(':'), 0, 0), hostPort.section(QLatin1Char(':'), 1),
                 logon.database.section(QLatin1Char('/'), 1), logon.user.toUpper(), logon.password,
                 logon.user.toLower());
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it. On
        // success the caller owns the connection and must finish it.
        const std::string error = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error(error);
    }
    return c;
}

std::unique_ptr<TOracleSession> BenchLogOn(const QString& AUser)
{
    const auto logon = AUser.isEmpty() ? KolvaneTest::MainUser() : KolvaneTest::User(AUser);
    // The caller owns the session, and must let it outlive the queries and datasets set on it. If
    // LogOn throws, the unique_ptr frees it.
    auto session = std::make_unique<TOracleSession>();
    session->SetLogonUsername(logon.user);
    session->SetLogonPassword(logon.password);
    session->SetLogonDatabase(logon.database);
    session->LogOn();
    return session;
}

void BenchCheck(pg_result* AResult, int AWantedStatus)
{
    const bool ok = PQresultStatus(AResult) == AWantedStatus;
    // Copied before PQclear, which frees the result and its text. The result is gone on both
    // paths, so the caller must not read it afterwards. libpq reports a null result as a fatal
    // error, so that raises too, with an empty message.
    const std::string message = ok ? std::string() : PQresultErrorMessage(AResult);
    PQclear(AResult);
    if (!ok)
        throw std::runtime_error(message);
}

unsigned BenchLibpqWriteLargeObject(pg_conn* AConnection, const QString& AFile)
{
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + AFile.toStdString());
    const Oid oid = lo_creat(AConnection, INV_READ | INV_WRITE);
    // The descriptor is valid only inside the transaction, which is why the caller must have one
    // open. A file of 1.25 MiB goes in as 512, 512 and 256 KiB.
    const int fd = lo_open(AConnection, oid, INV_WRITE);
    for (;;) {
        const QByteArray piece = f.read(512 * 1024);
        if (piece.isEmpty())
            break;
        // lo_write answers the bytes written or -1, so a short write raises as well as an error.
        // The caller's rollback then removes the unfinished object with its descriptor.
        if (lo_write(AConnection, fd, piece.constData(), size_t(piece.size())) != int(piece.size()))
            throw std::runtime_error(PQerrorMessage(AConnection));
    }
    lo_close(AConnection, fd);
    return oid;
}

qint64 BenchReadAsText(pg_result* AResult)
{
    qint64 length = 0;
    // The length is in UTF-16 units after decoding, not bytes: "blå" is 4 bytes and counts 3.
    // Nulls are left out, and the result stays the caller's to clear.
    for (int row = 0; row < PQntuples(AResult); ++row)
        for (int col = 0; col < PQnfields(AResult); ++col)
            if (!PQgetisnull(AResult, row, col))
                length += QString::fromUtf8(PQgetvalue(AResult, row, col), PQgetlength(AResult, row, col)).size();
    return length;
}

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first. A
    // platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sends the standard paths to Qt's test locations, so a run does not touch the user's own
    // settings or caches.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The program's own style, as the program sets it.
    QivInstallStyle();
    // The benchmarks named, or without names those that measure commits (--durable) or the others.
    QStringList wanted = app.arguments().mid(1);
    // Taken out of the list so that it is not looked up as a benchmark's name. When names are
    // given too, they alone decide and the flag has no effect.
    const bool durable = wanted.removeAll(QStringLiteral("--durable")) > 0;
    QTextStream out(stdout);
    int failed = 0;
    for (const BenchEntry& e : BenchRegistry()) {
        // Without names an entry runs when its durable mark equals the flag; with names, when its
        // own is among them, durable or not.
        if (wanted.isEmpty() ? e.durable != durable : !wanted.contains(QString::fromLatin1(e.name)))
            continue;
        out << "-- " << e.name << "\n";
        // Shows the name before a run that may take minutes.
        out.flush();
        try {
            // Asked inside the try, since the question goes to the server and may itself fail.
            if (e.durable && !BenchServerKeepsCommits())
                out << "   (on a server that does not keep its commits: the times are not those of the demo server)\n";
            e.run(out);
        } catch (const std::exception& ex) {
            out << "   FEIL: " << ex.what() << "\n";
            // A failure is counted and the loop goes on to the next benchmark.
            ++failed;
        }
        out.flush();
    }
    return failed ? 1 : 0;
}
