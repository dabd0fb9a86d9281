#pragma once
// Work off the GUI thread, done one way in the whole program: searches, long database
// operations, exports, uploads, registrations, page splitting, and the listeners that wait for
// the database. Use this, not a thread of your own.
//
// A task runs one function on a thread of the program's task pool. The function gets a
// TQivTaskContext, through which it
//   - sees whether it was asked to stop (Canceled, ThrowIfCanceled), and has a blocking call
//     interrupted when that happens (OnCancel: break the running statement, close a file);
//   - waits on a socket, or pauses, in a way that a stop ends at once (WaitReadable, Pause);
//   - reports percent, status and log lines (Progress, Status, Log), which reach the GUI thread
//     at most every 50 ms, the latest report winning and no log line lost;
//   - hands anything else to the GUI thread, in order (Post).
// Whoever starts it holds a TQivTask: progress and the outcome arrive on the GUI thread, Cancel
// asks the task to stop, Wait waits for it.
//
//   TQivTask task = TQivTask::Start(window, [files](TQivTaskContext& ctx) {
//       for (int i = 0; i < files.size(); ++i) {
//           ctx.ThrowIfCanceled();
//           Export(files[i]);
//           ctx.Progress(100.0 * (i + 1) / files.size(), QStringLiteral("%1 av %2").arg(i + 1).arg(files.size()));
//       }
//   }, {.OnProgress = [window](const TQivTaskProgress& p) { window->Show(p); },
//       .OnFinished = [window](const TQivTaskOutcome& o) { if (o.State == TQivTaskOutcome::tsFailed) ... }});
//   ...
//   task.Cancel(); // the stop button
//
// The callbacks run only while the receiver (`window` above) lives; a task whose receiver is
// gone runs on, unheard, until it ends.
//
// The pool is bounded: work that computes (the default) runs on at most as many threads as the
// machine has cores, and what is started beyond that waits its turn in order. Work that mostly
// waits (a listener, a search waiting for the server) is started as tkWaiting and runs at once,
// outside that bound. A computing task that waits (WaitReadable, Pause, waiting for another task,
// a call to the GUI thread, or inside a TQivTaskWaiting) gives its place to the next one
// meanwhile, so tasks that wait for each other never hold the pool up. A task the user waits for is shown in the one window
// with progress and a stop button, TQivTaskWindow (basis/QIV_TaskWindow.h).
//
// The work may throw: EAbort (or ThrowIfCanceled) ends it as stopped, anything else as failed
// with the exception's text. It must not touch widgets; it may ask the user through the
// interaction interface (basis/QIV_Interaction.h), which carries the question to the GUI thread
// with QivRunOnGuiThread below.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class TQivTaskState;

// What a task reported since the last delivery.
struct TQivTaskProgress {
    // The latest percent (0-100, may have decimals); negative when none was reported.
    double Percent = -1;
    // The latest status text; a null string when none was reported.
    QString Status;
    // The log lines reported since the last delivery, in order.
    QStringList LogLines;
};

struct TQivTaskOutcome {
    enum TState {
        tsDone,    // the work returned
        tsStopped, // it was asked to stop (Cancel), and returned or threw EAbort
        tsAborted, // it threw EAbort without being asked to stop: a silent end, not a success
        tsFailed,  // it threw anything else
    };
    TState State = tsDone;
    // Whether Cancel was called, whatever the work then did.
    bool StopRequested = false;
    // The failure's text (tsFailed), and the failure itself to rethrow or inspect.
    QString Error;
    std::exception_ptr Exception;
};

enum TQivTaskKind {
    tkCompute, // counts against the machine's cores
    tkWaiting, // spends its life waiting: started at once, outside that bound
};

struct TQivTaskOptions {
    TQivTaskKind Kind = tkCompute;
    // A task with a caption is a job of the user's that runs without a window of its own: it is
    // listed among the running jobs (QivRunningJobs) until it ends, with its latest progress, and
    // can be stopped from there.
    QString Caption;
};

struct TQivTaskCallbacks {
    // On the GUI thread, throttled.
    std::function<void(const TQivTaskProgress&)> OnProgress;
    // On the GUI thread, once, after the last progress.
    std::function<void(const TQivTaskOutcome&)> OnFinished;
};

// The work's side of a task. Only the task's own thread uses it, except where said.
class TQivTaskContext {
public:
    explicit TQivTaskContext(std::shared_ptr<TQivTaskState> AState) : fState(std::move(AState)) {}

    // Whether the task was asked to stop.
    bool Canceled() const;
    // Throws EAbort when the task was asked to stop.
    void ThrowIfCanceled() const;

    // While the returned guard lives, ACallback runs when the task is asked to stop: on the
    // thread that asks, at once (or here and now, when it already was). Use it to interrupt a
    // call that blocks. The guard's end waits for a callback that is running.
    class TCancelGuard {
    public:
        TCancelGuard() = default;
        TCancelGuard(TCancelGuard&& o) noexcept : fState(std::move(o.fState)), fId(o.fId) { o.fId = 0; }
        TCancelGuard& operator=(TCancelGuard&& o) noexcept;
        TCancelGuard(const TCancelGuard&) = delete;
        TCancelGuard& operator=(const TCancelGuard&) = delete;
        ~TCancelGuard() { Release(); }
        void Release();

    private:
        friend class TQivTaskContext;
        std::shared_ptr<TQivTaskState> fState;
        int fId = 0;
    };
    [[nodiscard]] TCancelGuard OnCancel(std::function<void()> ACallback);

    // Waits until the socket can be read (data, end of file or an error), the time-out ends
    // (milliseconds; negative waits without end) or the task is asked to stop.
    enum TWaitResult { wrReadable, wrTimedOut, wrCanceled };
    TWaitResult WaitReadable(int ASocket, int ATimeoutMsecs = -1);
    // Waits the given time; False when the task was asked to stop meanwhile (at once).
    bool Pause(int AMsecs);

    // Reports to OnProgress. Any thread may report.
    void Progress(double APercent, const QString& AStatus = QString());
    void Status(const QString& AStatus);
    void Log(const QString& ALine);

    // Runs AFunction on the GUI thread, after what was posted before, while the receiver lives.
    // It does not wait.
    void Post(std::function<void()> AFunction);

private:
    std::shared_ptr<TQivTaskState> fState;
};

using TQivTaskWork = std::function<void(TQivTaskContext&)>;

// A handle of a running or finished task; copies share the task. An empty handle (the default)
// is no task.
class TQivTask {
public:
    TQivTask() = default;

    // Starts AWork on the task pool. AReceiver (may be null: the application) must live on the
    // GUI thread; the callbacks and posted functions are dropped once it is gone.
    static TQivTask Start(QObject* AReceiver, TQivTaskWork AWork, TQivTaskCallbacks ACallbacks = {},
                          TQivTaskOptions AOptions = {});

    bool IsValid() const { return fState != nullptr; }
    // True from Start until the work has ended (the outcome may still be on its way to the GUI
    // thread).
    bool Running() const;
    // Asks the task to stop: Canceled turns true, waits end, the cancel callbacks run now, on
    // this thread. Any thread may ask; asking again does nothing.
    void Cancel() const;
    bool CancelRequested() const;
    // Waits until the work has ended. On the GUI thread it runs, meanwhile, what work asks of the
    // GUI thread through QivRunOnGuiThread (a question to the user), so that such work can end;
    // other events wait.
    void Wait() const;
    // The same for at most AMsecs; True when the work has ended.
    bool WaitFor(int AMsecs) const;
    // The outcome once the work has ended.
    TQivTaskOutcome Outcome() const;
    // The caption it was started with, and its latest progress (what was last delivered or is on
    // its way: percent and status).
    QString Caption() const;
    TQivTaskProgress LatestProgress() const;

    bool operator==(const TQivTask& o) const { return fState == o.fState; }

private:
    friend class TQivRunningJobs;
    friend class TQivTaskState;
    explicit TQivTask(std::shared_ptr<TQivTaskState> AState) : fState(std::move(AState)) {}
    std::shared_ptr<TQivTaskState> fState;
};

// While it lives, the computing task on this thread (if any) counts as waiting: its place in the
// pool goes to the next task, and it takes a place again (waiting for one, before tasks not yet
// started) when the guard ends. For a blocking call the task cannot wait for through its context.
class TQivTaskWaiting {
public:
    TQivTaskWaiting();
    ~TQivTaskWaiting();
    TQivTaskWaiting(const TQivTaskWaiting&) = delete;
    TQivTaskWaiting& operator=(const TQivTaskWaiting&) = delete;

private:
    bool fReleased = false;
};

// The number of computing tasks that run at once (the machine's cores).
int QivTaskComputeSlots();

// The jobs running with a caption (TQivTaskOptions::Caption), oldest first; Changed is emitted
// on the GUI thread when one starts or ends, and Progressed when one reports.
class TQivRunningJobs : public QObject {
    Q_OBJECT
public:
    QList<TQivTask> Jobs() const;

Q_SIGNALS:
    void Changed();
    void Progressed();

private:
    friend class TQivTaskState;
    friend class TQivTask;
    friend TQivRunningJobs* QivRunningJobs();
    TQivRunningJobs() = default;
    void Add(const TQivTask& ATask);
    void Remove(const TQivTask& ATask);
    QList<TQivTask> fJobs;
};
TQivRunningJobs* QivRunningJobs();

// True on the thread of the application object (the GUI thread).
bool QivOnGuiThread();
// Runs f on the GUI thread and waits for it (at once when already there, or without an
// application object). Work of a task that needs the GUI thread goes through this: the call is
// run also while the GUI thread waits for a task to end.
void QivRunOnGuiThread(const std::function<void()>& f);
