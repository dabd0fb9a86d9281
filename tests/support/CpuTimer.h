#pragma once
// The processor time the calling thread has used, in milliseconds: a limit on the work a reader
// or translator does over one input holds on a loaded machine too, where the wall clock also
// counts the time other processes had the processor.
#include <QtGlobal>
#include <time.h>

namespace KolvaneTest {

class TCpuTimer {
public:
    TCpuTimer() { start(); }
    void start() { fStart = Now(); }
    qint64 elapsed() const { return (Now() - fStart) / 1000000; }

private:
    static qint64 Now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 fStart = 0;
};

} // namespace KolvaneTest
