#pragma once
// A benchmark registers itself with KOLVANE_BENCH(name) { ... } and prints its own comparison.
#include <QList>
#include <QString>
#include <QTextStream>
#include <functional>
#include <memory>
#include <vector>

struct BenchEntry {
    const char* name;
    std::function<void(QTextStream&)> run;
    // It measures commits: run on a server that keeps them.
    bool durable = false;
};
std::vector<BenchEntry>& BenchRegistry();

struct BenchRegistrar {
    BenchRegistrar(const char* name, std::function<void(QTextStream&)> f, bool durable = false)
    {
        BenchRegistry().push_back({name, std::move(f), durable});
    }
};

#define KOLVANE_BENCH(name)                                                  \
    static void bench_##name(QTextStream& out);                              \
    static BenchRegistrar registrar_##name(#name, bench_##name);             \
    static void bench_##name(QTextStream& out)

// A benchmark whose times are commits' as much as work: `kolvane_bench --durable` runs these (and
// only these) on a server that keeps what it acknowledged through a crash, as the demo server does
// (./test starts one for them); named on the command line, it runs on any server, and says so
// when that server does not keep its commits.
#define KOLVANE_BENCH_DURABLE(name)                                          \
    static void bench_##name(QTextStream& out);                              \
    static BenchRegistrar registrar_##name(#name, bench_##name, true);       \
    static void bench_##name(QTextStream& out)

// True when this process's server keeps every commit it acknowledged through a crash: fsync,
// synchronous_commit and full_page_writes on.
bool BenchServerKeepsCommits();

// Peak resident memory of the process so far, in KiB (since the last BenchResetPeakRss).
long BenchPeakRssKiB();
// Resident memory now, in KiB.
long BenchCurrentRssKiB();
// The CPU time the calling thread has used, in nanoseconds: the work done, whatever else the
// machine runs meanwhile.
qint64 BenchThreadCpuNs();
// The CPU time the whole process has used, in nanoseconds: every thread's work, idle or not.
qint64 BenchProcessCpuNs();
// The median of the rounds' ratios (the upper one of the middle two of an even number).
double BenchMedian(QList<double> ARatios);
// The rounds' ratios as the benchmarks print them, the closing parenthesis left to the caller:
// "1.11 (median of the rounds; 0.74 to 2.69, sums 1.20".
QString BenchRoundsRatio(const QList<double>& ARatios, double ASums);
// Gives freed memory back and starts a new peak from what the process holds now.
void BenchResetPeakRss();

// Makes the user KOLVANE_YTING with 10 000 saved lists (db/generate_lists.sql) in this process's
// database, unless it is there already.
void BenchEnsureListUser();

// Writes a file of this many bytes of a fixed pseudo-random pattern (a megabyte at a time).
void BenchWritePatternFile(const QString& path, qint64 size);

class TQIVDOADBServices;
// Database services over a new logged-on session of the tests' everyday user.
std::shared_ptr<TQIVDOADBServices> BenchLoggedOnServices();

struct pg_conn;
struct pg_result;
class TOracleSession;
// A session of the layer logged on as the tests' everyday user (or the user named).
std::unique_ptr<TOracleSession> BenchLogOn(const QString& AUser = QString());

// A libpq connection of this process as the tests' everyday user (or the user named), with the
// session's search path (the comparison of the layer's statements).
pg_conn* BenchLibpqConnect(const QString& AUser = QString());
// Frees the result; a status other than the wanted one (an ExecStatusType) raises its message.
void BenchCheck(pg_result* AResult, int AWantedStatus);
// Writes the file into a new large object a piece (512 KiB) at a time, in the connection's open
// transaction; answers its oid.
unsigned BenchLibpqWriteLargeObject(pg_conn* AConnection, const QString& AFile);
// Reads every value of a result as text, as a program showing them would; answers their length.
qint64 BenchReadAsText(pg_result* AResult);

#include "basis/QIV_Interaction.h"

// The benchmarks ask nobody anything: what would be shown is kept, and a run that shows anything
// fails with it.
class TBenchNoUser : public TInterfacedObject, public IQivInteraction {
public:
    TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) override
    {
        Messages << ARequest.Text;
        return {ARequest.CancelIndex, false};
    }
    bool InputText(const QString&, const QString&, QString&, bool) override { return false; }
    bool ChooseFromList(const QString&, const QString&, const QStringList&, int&) override { return false; }
    bool ExecuteForm(TQivFormRequest&) override { return false; }
    QStringList Messages;
};
