#pragma once
// Fuzzing of the program's readers: mutations of valid inputs for a bounded time, each input
// checked for what a reader must never do with bad input: end the program (the test crashes),
// hang (each input has a limit of the processor time it may take), take memory out of
// proportion to the input (counted below, and a single request past the limit is refused), or
// fail with anything but the program's own exception (an assertion counts as a failure: it is a
// programming error).
//
// Include this header in exactly one source file of a test program: it stands in for the C
// library's allocation routines to count what the running thread takes. Under AddressSanitizer,
// which has allocation routines of its own, memory is not counted.
//
// KOLVANE_FUZZ_SECONDS sets the time of each fuzz run (default 3; scripts/fuzz runs longer),
// KOLVANE_FUZZ_SEED the seed (default: from the clock; a failure names it, so the run can be
// repeated), KOLVANE_TIME_FACTOR stretches the time limits on slow builds.
#include "platform/common/QivException.h"
#include "support/TimeLimits.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KOLVANE_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOLVANE_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef KOLVANE_COUNTS_ALLOCATIONS
#define KOLVANE_COUNTS_ALLOCATIONS 1
#endif

namespace KolvaneFuzz {

struct Meter {
    long long current = 0;
    long long peak = 0;
    long long limit = 0; // a single request above it fails while > 0
    bool refused = false;
};
inline thread_local Meter tMeter;

inline void Took(void* p)
{
    if (!p)
        return;
    tMeter.current += (long long)malloc_usable_size(p);
    if (tMeter.current > tMeter.peak)
        tMeter.peak = tMeter.current;
}
inline void Gave(void* p)
{
    if (p)
        tMeter.current -= (long long)malloc_usable_size(p);
}
inline bool Allowed(size_t n)
{
    if (tMeter.limit > 0 && (long long)n > tMeter.limit) {
        tMeter.refused = true;
        return false;
    }
    return true;
}

} // namespace KolvaneFuzz

#if KOLVANE_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n)
{
    if (!KolvaneFuzz::Allowed(n))
        return nullptr;
    void* p = __libc_malloc(n);
    KolvaneFuzz::Took(p);
    return p;
}
void* calloc(size_t n, size_t size)
{
    if (size && n > size_t(-1) / size)
        return nullptr;
    if (!KolvaneFuzz::Allowed(n * size))
        return nullptr;
    void* p = __libc_calloc(n, size);
    KolvaneFuzz::Took(p);
    return p;
}
void* realloc(void* old, size_t n)
{
    if (!KolvaneFuzz::Allowed(n))
        return nullptr;
    KolvaneFuzz::Gave(old);
    void* p = __libc_realloc(old, n);
    KolvaneFuzz::Took(p ? p : (n ? old : nullptr));
    return p;
}
void free(void* p)
{
    KolvaneFuzz::Gave(p);
    __libc_free(p);
}
}
#endif

namespace KolvaneFuzz {

inline bool CountsAllocations() { return KOLVANE_COUNTS_ALLOCATIONS != 0; }

using KolvaneTest::TimeFactor;

inline double Seconds()
{
    const double s = qEnvironmentVariable("KOLVANE_FUZZ_SECONDS").toDouble();
    return s > 0 ? s : 3.0;
}

inline quint32 Seed()
{
    bool ok = false;
    const quint32 s = qEnvironmentVariable("KOLVANE_FUZZ_SEED").toUInt(&ok);
    return ok ? s : quint32(QDateTime::currentMSecsSinceEpoch());
}

// What one input may cost: time, and heap in proportion to its size.
struct Limits {
    qint64 milliseconds = 2000;
    long long bytesPerInputUnit = 2000; // a unit is a character of a text, a byte of a block
    long long bytesBase = 16 * 1024 * 1024;
};

// Runs one input. Gives an empty text when the reader behaved, else what went wrong.
template <class Input>
std::string Check(const Input& input, const std::function<void(const Input&)>& read, const Limits& limits)
{
    const long long allowed = limits.bytesBase + limits.bytesPerInputUnit * (long long)input.size();
    tMeter.peak = tMeter.current;
    const long long start = tMeter.current;
    tMeter.limit = CountsAllocations() ? allowed : 0;
    tMeter.refused = false;
    std::string fault;
    const KolvaneTest::CpuStopwatch timer;
    try {
        read(input);
    } catch (const EAssertionFailed& e) {
        fault = std::string("an assertion failed: ") + e.what();
    } catch (const Exception&) {
        // a refusal in the program's own words
    } catch (const std::bad_alloc&) {
        fault = "an allocation past the limit";
    } catch (const std::exception& e) {
        fault = std::string("a foreign exception: ") + e.what();
    } catch (...) {
        fault = "an exception of unknown type";
    }
    tMeter.limit = 0;
    const qint64 ms = timer.ElapsedMs();
    if (fault.empty() && tMeter.refused)
        fault = "an allocation past the limit (swallowed)";
    if (fault.empty() && CountsAllocations() && tMeter.peak - start > allowed)
        fault = "took " + std::to_string(tMeter.peak - start) + " bytes of heap";
    if (fault.empty() && ms > qint64(limits.milliseconds * TimeFactor()))
        fault = "took " + std::to_string(ms) + " ms";
    return fault;
}

inline std::string Show(const QString& s) { return s.left(400).toStdString(); }
inline std::string Show(const QByteArray& s) { return s.left(400).toHex(' ').toStdString(); }

// Mutations of a corpus of valid inputs (QString or QByteArray) with pieces of a dictionary.
template <class Input>
class Mutator {
public:
    Mutator(std::vector<Input> corpus, std::vector<Input> dictionary, quint32 seed)
        : fCorpus(std::move(corpus)), fDictionary(std::move(dictionary)), fRandom(seed)
    {
    }

    Input Next()
    {
        Input s = fCorpus[fRandom.bounded(int(fCorpus.size()))];
        const int steps = 1 + fRandom.bounded(6);
        for (int k = 0; k < steps; ++k)
            Mutate(s);
        return s;
    }

private:
    int Pos(const Input& s) { return s.isEmpty() ? 0 : fRandom.bounded(int(s.size()) + 1); }
    Input Piece()
    {
        if (!fDictionary.empty() && fRandom.bounded(3) != 0)
            return fDictionary[fRandom.bounded(int(fDictionary.size()))];
        const Input& other = fCorpus[fRandom.bounded(int(fCorpus.size()))];
        const int a = Pos(other);
        return other.mid(a, fRandom.bounded(40));
    }
    void Mutate(Input& s)
    {
        switch (fRandom.bounded(8)) {
        case 0: { // remove a range
            const int a = Pos(s);
            s.remove(a, fRandom.bounded(20));
            break;
        }
        case 1: // insert a piece
            s.insert(Pos(s), Piece());
            break;
        case 2: { // change one unit
            if (s.isEmpty())
                break;
            const int a = fRandom.bounded(int(s.size()));
            s[a] = typename Input::value_type(fRandom.bounded(128) + (fRandom.bounded(10) == 0 ? 128 : 0));
            break;
        }
        case 3: { // duplicate a range in place
            const int a = Pos(s);
            const Input r = s.mid(a, fRandom.bounded(30));
            s.insert(a, r);
            break;
        }
        case 4: { // repeat a piece many times
            const Input p = Piece();
            const int times = 1 + fRandom.bounded(fRandom.bounded(4) == 0 ? 2000 : 50);
            Input r;
            for (int i = 0; i < times && r.size() < 200000; ++i)
                r += p;
            s.insert(Pos(s), r);
            break;
        }
        case 5: // cut the tail
            s.truncate(Pos(s));
            break;
        case 6: { // move a range elsewhere
            const int a = Pos(s);
            const Input r = s.mid(a, fRandom.bounded(30));
            s.remove(a, r.size());
            s.insert(Pos(s), r);
            break;
        }
        default: // replace a range with a piece
            s.replace(Pos(s), fRandom.bounded(10), Piece());
            break;
        }
        if (s.size() > 400000)
            s.truncate(400000);
    }

    std::vector<Input> fCorpus;
    std::vector<Input> fDictionary;
    QRandomGenerator fRandom;
};

// Crafted inputs first, then mutations until the time is up. Stops at the first fault, naming
// the input and the seed.
template <class Input>
void Run(const std::vector<Input>& corpus, const std::vector<Input>& dictionary, const std::vector<Input>& crafted,
         const std::function<void(const Input&)>& read, const Limits& limits = {})
{
    for (const Input& c : crafted) {
        const std::string fault = Check<Input>(c, read, limits);
        ASSERT_TRUE(fault.empty()) << "crafted input " << Show(c) << ": " << fault;
    }
    for (const Input& c : corpus) {
        const std::string fault = Check<Input>(c, read, limits);
        ASSERT_TRUE(fault.empty()) << "valid input " << Show(c) << ": " << fault;
    }
    const quint32 seed = Seed();
    Mutator<Input> mutator(corpus, dictionary, seed);
    QElapsedTimer clock;
    clock.start();
    long long runs = 0;
    while (clock.elapsed() < qint64(Seconds() * 1000)) {
        const Input input = mutator.Next();
        const std::string fault = Check<Input>(input, read, limits);
        ++runs;
        ASSERT_TRUE(fault.empty()) << "input " << Show(input) << " (KOLVANE_FUZZ_SEED=" << seed << ", run " << runs
                                   << "): " << fault;
    }
    ::testing::Test::RecordProperty("runs", std::to_string(runs));
}

} // namespace KolvaneFuzz
