/*
 * Measures stretches of work by adding up counter ticks per numbered watch, and turns tick sums
 * into readable times. Start stores the counter in the watch, Stop adds the difference to its
 * total, and ElapsedTimeText divides by the processor speed. Watches appear on first use through
 * GetWatch, so InitWatch is needed only to name or reset one.
 */
#include "basis/L1StopWatch.h"
#include "platform/common/QivException.h"
#include <chrono>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

TL0SingleWatch* TL1StopWatch::GetWatch(int i_nWatchIndex)
{
    QIV_ASSERT(i_nWatchIndex >= 0);
    // Asking for watch 3 in an empty list creates 0 to 3. The list holds pointers, so growing it
    // does not move watches already handed out.
    while (int(fWatches.size()) <= i_nWatchIndex)
        fWatches.push_back(std::make_unique<TL0SingleWatch>());
    return fWatches[size_t(i_nWatchIndex)].get();
}

void TL1StopWatch::InitWatch(int i_nStopWatchNr, const QString& i_strDesc)
{
    TL0SingleWatch* watch = GetWatch(i_nStopWatchNr);
    watch->SetStartTick(0);
    watch->SetTotalTicksElapsed(0);
    watch->SetNumStarts(0);
    watch->SetDescription(i_strDesc);
}

void TL1StopWatch::Start(int i_nStopWatchNr)
{
    TL0SingleWatch* watch = GetWatch(i_nStopWatchNr);
    watch->SetNumStarts(watch->NumStarts() + 1);
    watch->SetStartTick(ReadTimeStampCounter());
}

void TL1StopWatch::Stop(int i_nStopWatchNr)
{
    TL0SingleWatch* watch = GetWatch(i_nStopWatchNr);
    // Needs a Start before it; a second Stop without a new Start would count the first stretch
    // again.
    watch->SetTotalTicksElapsed(watch->TotalTicksElapsed() + (ReadTimeStampCounter() - watch->StartTick()));
}

qint64 TL1StopWatch::ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return qint64(__rdtsc());
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

QString TL1StopWatch::ElapsedTimeText(qint64 ATicks, int AProcessorMegaHertz)
{
    // Ticks divided by megahertz give microseconds: 1200000 ticks at 400 MHz are 3000, shown as "3
    // ms 0 mikrosec". Without a positive speed the ticks themselves count as microseconds.
    const qint64 u = AProcessorMegaHertz > 0 ? std::llround(double(ATicks) / AProcessorMegaHertz) : ATicks;
    const qint64 t = u / 1000;
    QString text;
    if (const qint64 hours = t / 3600000; hours > 0)
        text += QString::number(hours) + QStringLiteral(" h ");
    if (const qint64 minutes = (t % 3600000) / 60000; minutes > 0)
        text += QString::number(minutes) + QStringLiteral(" min ");
    if (const qint64 seconds = (t % 60000) / 1000; seconds > 0)
        text += QString::number(seconds) + QStringLiteral(" sec ");
    text += QString::number(t % 1000) + QStringLiteral(" ms ");
    if (u < 50000)
        text += QString::number(u - 1000 * t) + QStringLiteral(" mikrosec");
    return text;
}

TL1StopWatch* StopWatch()
{
    static TL1StopWatch* instance = [] {
        auto* watch = new TL1StopWatch;
        watch->SetProcessorMegaHertz(400);
        return watch;
    }();
    return instance;
}
