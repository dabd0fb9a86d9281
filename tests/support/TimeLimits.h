#pragma once
// Time limits of the tests.
//
// A machine under load, or a build with sanitizers (scripts/sanitize), may be some times slower
// than a quiet one: KOLVANE_TIME_FACTOR stretches the tests' own time limits by that much.
//
// What a piece of computing may cost is measured in the processor time of the thread that does
// it (CpuStopwatch), not on the clock: other processes on a loaded machine take the clock's time,
// not the thread's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QtGlobal>
#include <ctime>

namespace KolvaneTest {

inline double TimeFactor()
{
    const double f = qEnvironmentVariable("KOLVANE_TIME_FACTOR").toDouble();
    return f > 0 ? f : 1.0;
}

// The processor time the calling thread has used since the stopwatch started.
class CpuStopwatch {
public:
    CpuStopwatch() : fStart(Now()) {}
    void Restart() { fStart = Now(); }
    qint64 ElapsedMs() const { return (Now() - fStart) / 1000000; }

private:
    static qint64 Now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 fStart;
};

// Waits for a state (never for a time): runs the events until APred holds or the limit, stretched
// by the time factor, has passed; answers whether it holds.
template <class Pred>
bool WaitUntil(Pred APred, int AMsecs = 30000)
{
    QElapsedTimer t;
    t.start();
    const qint64 limit = qint64(AMsecs * TimeFactor());
    while (!APred() && t.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return APred();
}

} // namespace KolvaneTest
