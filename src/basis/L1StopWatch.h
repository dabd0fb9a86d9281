#pragma once
// Numbered stop watches adding up processor time-stamp ticks between Start and Stop.
#include <QString>
#include <memory>
#include <vector>

class TL0SingleWatch {
public:
    qint64 StartTick() const { return fStartTick; }
    void SetStartTick(qint64 AValue) { fStartTick = AValue; }
    qint64 TotalTicksElapsed() const { return fTotalTicksElapsed; }
    void SetTotalTicksElapsed(qint64 AValue) { fTotalTicksElapsed = AValue; }
    int NumStarts() const { return fNumStarts; }
    void SetNumStarts(int AValue) { fNumStarts = AValue; }
    QString Description() const { return fDescription; }
    void SetDescription(const QString& AValue) { fDescription = AValue; }

private:
    qint64 fStartTick = 0;
    qint64 fTotalTicksElapsed = 0;
    int fNumStarts = 0;
    QString fDescription;
};

class TL1StopWatch {
public:
    TL1StopWatch() = default;
    // The watch with that number; missing watches up to it are created.
    TL0SingleWatch* GetWatch(int i_nWatchIndex);
    TL0SingleWatch* Watch(int i_nWatchIndex) const { return fWatches.at(size_t(i_nWatchIndex)).get(); }
    int WatchCount() const { return int(fWatches.size()); }
    int ProcessorMegaHertz() const { return fProcessorMegaHertz; }
    void SetProcessorMegaHertz(int AValue) { fProcessorMegaHertz = AValue; }

    void InitWatch(int i_nStopWatchNr, const QString& i_strDesc);
    void Start(int i_nStopWatchNr);
    void Stop(int i_nStopWatchNr);
    // The results window, modal (defined with the window, F_swatch).
    void Show();

    // The processor's time-stamp counter.
    static qint64 ReadTimeStampCounter();
    // Ticks as "1 h 2 min 3 sec 4 ms " (with the microseconds below 50 ms).
    static QString ElapsedTimeText(qint64 ATicks, int AProcessorMegaHertz);

private:
    std::vector<std::unique_ptr<TL0SingleWatch>> fWatches;
    int fProcessorMegaHertz = 90;
};

// The program's shared stop watch (400 MHz until the main window sets the machine's value).
TL1StopWatch* StopWatch();
