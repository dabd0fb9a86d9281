#pragma once
// A benchmark registers itself with KOLVANE_BENCH(name) { ... } and prints its own comparison.
#include <QString>
#include <QTextStream>
#include <functional>
#include <vector>

struct BenchEntry {
    const char* name;
    std::function<void(QTextStream&)> run;
};
std::vector<BenchEntry>& BenchRegistry();

struct BenchRegistrar {
    BenchRegistrar(const char* name, std::function<void(QTextStream&)> f) { BenchRegistry().push_back({name, std::move(f)}); }
};

#define KOLVANE_BENCH(name)                                                  \
    static void bench_##name(QTextStream& out);                              \
    static BenchRegistrar registrar_##name(#name, bench_##name);             \
    static void bench_##name(QTextStream& out)

// Peak resident memory of the process so far, in KiB.
long BenchPeakRssKiB();
