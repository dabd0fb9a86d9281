// Runs every registered benchmark (or those named on the command line) and prints the results.
#include "Bench.h"

#include <QApplication>
#include <QStandardPaths>
#include <exception>
#include <sys/resource.h>

std::vector<BenchEntry>& BenchRegistry()
{
    static std::vector<BenchEntry> entries;
    return entries;
}

long BenchPeakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    QTextStream out(stdout);
    int failed = 0;
    for (const BenchEntry& e : BenchRegistry()) {
        if (!wanted.isEmpty() && !wanted.contains(QString::fromLatin1(e.name)))
            continue;
        out << "-- " << e.name << "\n";
        out.flush();
        try {
            e.run(out);
        } catch (const std::exception& ex) {
            out << "   FEIL: " << ex.what() << "\n";
            ++failed;
        }
        out.flush();
    }
    return failed ? 1 : 0;
}
