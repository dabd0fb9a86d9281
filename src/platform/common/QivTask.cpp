#include "platform/common/QivTask.h"

#include "platform/common/QivException.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QRunnable>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <QDeadlineTimer>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <vector>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Progress reaches the GUI thread at most this often.
constexpr int kProgressIntervalMsecs = 50;

// A call that a thread waits for on the GUI thread. The event loop runs it, or, when the GUI
// thread itself waits for a task to end, the waiting GUI thread does: whoever comes first.
struct TGuiCall {
    explicit TGuiCall(const std::function<void()>& AFunction) : function(AFunction) {}
    const std::function<void()>& function;
    std::atomic<bool> claimed{false};
    QMutex lock;
    QWaitCondition doneCondition;
    bool done = false;
    std::exception_ptr failure;
};

// Calls waiting for the GUI thread, and the wake-up of a GUI thread that waits for a task.
QMutex gGuiLock;
QWaitCondition gGuiWake;
QList<std::shared_ptr<TGuiCall>> gGuiCalls;

void serveGuiCall(const std::shared_ptr<TGuiCall>& ACall)
{
    {
        QMutexLocker g(&gGuiLock);
        gGuiCalls.removeOne(ACall);
    }
    if (ACall->claimed.exchange(true))
        return;
    try {
        ACall->function();
    } catch (...) {
        ACall->failure = std::current_exception();
    }
    QMutexLocker l(&ACall->lock);
    ACall->done = true;
    ACall->doneCondition.wakeAll();
}

void wakeGuiWaiters()
{
    QMutexLocker g(&gGuiLock);
    gGuiWake.wakeAll();
}

} // namespace

bool QivOnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void QivRunOnGuiThread(const std::function<void()>& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    auto call = std::make_shared<TGuiCall>(f);
    {
        QMutexLocker g(&gGuiLock);
        gGuiCalls << call;
        gGuiWake.wakeAll();
    }
    QMetaObject::invokeMethod(app, [call] { serveGuiCall(call); }, Qt::QueuedConnection);
    TQivTaskWaiting waiting;
    QMutexLocker l(&call->lock);
    while (!call->done)
        call->doneCondition.wait(&call->lock);
    if (call->failure)
        std::rethrow_exception(call->failure);
}

// Whether the computing task on this thread holds a place in the pool.
static thread_local bool tHoldsSlot = false;

class TQivTaskState {
public:
    TQivTaskState(QObject* AReceiver, TQivTaskCallbacks ACallbacks, QString ACaption)
        : fReceiver(AReceiver), fHasReceiver(AReceiver != nullptr), fCallbacks(std::move(ACallbacks)),
          fCaption(std::move(ACaption))
    {
    }
    ~TQivTaskState()
    {
        if (fWakeFd >= 0)
            ::close(fWakeFd);
    }

    // --- Stopping -------------------------------------------------------------------------------
    bool Canceled() const { return fCanceled.load(); }

    void Cancel()
    {
        if (fCanceled.exchange(true))
            return;
        {
            QMutexLocker l(&fLock);
            Wake();
        }
        // Held while the callbacks run, so that a guard that ends waits for its callback.
        QMutexLocker c(&fCancelLock);
        for (auto& [id, callback] : fCancelCallbacks)
            callback();
    }

    int AddCancelCallback(std::function<void()> ACallback)
    {
        QMutexLocker c(&fCancelLock);
        if (fCanceled.load()) {
            ACallback();
            return 0;
        }
        const int id = ++fNextCallbackId;
        fCancelCallbacks.emplace(id, std::move(ACallback));
        return id;
    }

    void RemoveCancelCallback(int AId)
    {
        QMutexLocker c(&fCancelLock);
        fCancelCallbacks.erase(AId);
    }

    // The descriptor that turns readable when the task is asked to stop.
    int WakeFd()
    {
        QMutexLocker l(&fLock);
        if (fWakeFd < 0) {
            fWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (fWakeFd < 0)
                throw Exception(QStringLiteral("Kunne ikke lage vekkesignal for bakgrunnsoppgave: %1")
                                    .arg(QString::fromLocal8Bit(strerror(errno))));
            if (fCanceled.load())
                Wake();
        }
        return fWakeFd;
    }

    // --- Delivery to the GUI thread ---------------------------------------------------------------
    // Runs f on the GUI thread while the receiver lives (checked there, where it lives).
    void Post(std::function<void()> f, int ADelayMsecs = 0)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [this, self = Self(), f = std::move(f), ADelayMsecs]() mutable {
                if (fHasReceiver && !fReceiver) {
                    fCallbacks = {};
                    return;
                }
                if (ADelayMsecs <= 0) {
                    f();
                    return;
                }
                QTimer::singleShot(ADelayMsecs, QCoreApplication::instance(), [this, self, f = std::move(f)] {
                    if (!fHasReceiver || fReceiver)
                        f();
                    else
                        fCallbacks = {};
                });
            },
            Qt::QueuedConnection);
    }

    void Report(double APercent, const QString* AStatus, const QString* ALogLine)
    {
        int delay = 0;
        {
            QMutexLocker l(&fLock);
            if (APercent >= 0)
                fPending.Percent = fLatest.Percent = APercent;
            if (AStatus)
                fPending.Status = fLatest.Status = AStatus->isNull() ? QStringLiteral("") : *AStatus;
            if (ALogLine)
                fPending.LogLines << *ALogLine;
            fProgressPending = true;
            if (fDeliveryScheduled)
                return;
            fDeliveryScheduled = true;
            if (fLastDelivery.isValid())
                delay = int(qMax<qint64>(0, kProgressIntervalMsecs - fLastDelivery.elapsed()));
        }
        Post([this] { DeliverProgress(); }, delay);
    }

    // On the GUI thread.
    void DeliverProgress()
    {
        TQivTaskProgress progress;
        {
            QMutexLocker l(&fLock);
            fDeliveryScheduled = false;
            if (!fProgressPending)
                return;
            progress = std::move(fPending);
            fPending = TQivTaskProgress();
            fProgressPending = false;
            fLastDelivery.start();
        }
        if (fCallbacks.OnProgress)
            fCallbacks.OnProgress(progress);
        if (!fCaption.isEmpty())
            Q_EMIT QivRunningJobs()->Progressed();
    }

    QString Caption() const { return fCaption; }
    TQivTaskProgress Latest() const
    {
        QMutexLocker l(&fLock);
        return fLatest;
    }

    // --- The work -------------------------------------------------------------------------------
    void Run(const TQivTaskWork& AWork)
    {
        TQivTaskOutcome outcome;
        try {
            TQivTaskContext context(Self());
            AWork(context);
            outcome.State = Canceled() ? TQivTaskOutcome::tsStopped : TQivTaskOutcome::tsDone;
        } catch (const EAbort&) {
            outcome.State = Canceled() ? TQivTaskOutcome::tsStopped : TQivTaskOutcome::tsAborted;
        } catch (const Exception& e) {
            outcome.State = TQivTaskOutcome::tsFailed;
            outcome.Error = e.Message();
            outcome.Exception = std::current_exception();
        } catch (const std::exception& e) {
            outcome.State = TQivTaskOutcome::tsFailed;
            outcome.Error = QString::fromUtf8(e.what());
            outcome.Exception = std::current_exception();
        } catch (...) {
            outcome.State = TQivTaskOutcome::tsFailed;
            outcome.Error = QStringLiteral("Ukjent feil i bakgrunnsoppgaven");
            outcome.Exception = std::current_exception();
        }
        outcome.StopRequested = Canceled();
        // The work counts as ended before its outcome is posted: a receiver that starts the next
        // work from its OnFinished sees this one as no longer running.
        {
            QMutexLocker l(&fLock);
            fOutcome = outcome;
            fFinished = true;
            fFinishedCondition.wakeAll();
        }
        // The outcome after the last progress, on the GUI thread.
        Post([this, outcome] {
            DeliverProgress();
            const TQivTaskCallbacks callbacks = std::move(fCallbacks);
            fCallbacks = {};
            if (callbacks.OnFinished)
                callbacks.OnFinished(outcome);
        });
        // A job leaves the list of running jobs whether its receiver lives or not.
        if (!fCaption.isEmpty())
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [self = Self()] { QivRunningJobs()->Remove(TQivTask(self)); }, Qt::QueuedConnection);
        wakeGuiWaiters();
    }

    bool Finished() const
    {
        QMutexLocker l(&fLock);
        return fFinished;
    }

    // Waits until the work has ended or the deadline passed; True when it has ended. On the GUI
    // thread the calls that work makes to the GUI thread meanwhile are run here, so that work
    // which waits for the GUI thread (a question to the user) can end.
    bool Wait(QDeadlineTimer ADeadline)
    {
        if (!QivOnGuiThread()) {
            TQivTaskWaiting waiting;
            QMutexLocker l(&fLock);
            while (!fFinished)
                if (!fFinishedCondition.wait(&fLock, ADeadline))
                    break;
            return fFinished;
        }
        for (;;) {
            std::shared_ptr<TGuiCall> call;
            {
                QMutexLocker g(&gGuiLock);
                while (gGuiCalls.isEmpty() && !Finished())
                    if (!gGuiWake.wait(&gGuiLock, ADeadline))
                        return Finished();
                if (gGuiCalls.isEmpty())
                    return true;
                call = gGuiCalls.takeFirst();
            }
            serveGuiCall(call);
        }
    }

    TQivTaskOutcome Outcome() const
    {
        QMutexLocker l(&fLock);
        return fOutcome;
    }

    void SetSelf(const std::shared_ptr<TQivTaskState>& ASelf) { fSelf = ASelf; }
    std::shared_ptr<TQivTaskState> Self() const { return fSelf.lock(); }

private:
    // Under fLock.
    void Wake()
    {
        if (fWakeFd >= 0) {
            const quint64 one = 1;
            ssize_t written = ::write(fWakeFd, &one, sizeof one);
            Q_UNUSED(written); // a counter that is already set stays readable
        }
    }

    std::weak_ptr<TQivTaskState> fSelf;
    QPointer<QObject> fReceiver;
    const bool fHasReceiver;
    // Let go once the outcome is delivered, or once the receiver is gone: what they hold (often a
    // handle of this very task) must not keep the task alive.
    TQivTaskCallbacks fCallbacks;
    const QString fCaption;

    std::atomic<bool> fCanceled{false};
    QMutex fCancelLock;
    std::map<int, std::function<void()>> fCancelCallbacks;
    int fNextCallbackId = 0;

    mutable QMutex fLock;
    int fWakeFd = -1;
    TQivTaskProgress fPending;
    TQivTaskProgress fLatest;
    bool fProgressPending = false;
    bool fDeliveryScheduled = false;
    QElapsedTimer fLastDelivery;
    bool fFinished = false;
    TQivTaskOutcome fOutcome;
    QWaitCondition fFinishedCondition;
};

namespace {

// The program's task pool. Computing tasks run on at most as many threads as the machine has
// cores; the rest wait in order for a place, and a task that waits gives its place up meanwhile
// (taking one again before tasks not yet started). Waiting tasks (listeners) get a thread at once.
// The threads are kept until the process ends: a thread that ends runs the clean-up of the
// libraries it used (libpq's encryption among them), which must not meet the process's own
// clean-up at its end. Tasks still running or queued when the application object goes are asked
// to stop, and waited for.
class TQivTaskPool {
public:
    TQivTaskPool() : fSlots(qMax(1, QThread::idealThreadCount()))
    {
        fPool.setMaxThreadCount(1024);
        fPool.setExpiryTimeout(-1);
    }

    int Slots() const { return fSlots; }

    void Start(const std::shared_ptr<TQivTaskState>& AState, TQivTaskWork AWork, TQivTaskKind AKind)
    {
        QMutexLocker l(&fLock);
        fRunning.insert(AState.get());
        if (!fStopAtEnd && QCoreApplication::instance()) {
            fStopAtEnd = true;
            qAddPostRoutine(StopAll);
        }
        if (AKind == tkWaiting) {
            Launch(AState, std::move(AWork), false);
            return;
        }
        fQueue.emplace_back(AState, std::move(AWork));
        Dispatch();
    }

    // Under fLock: starts queued tasks while there are places no returning task waits for.
    void Dispatch()
    {
        while (fResumers == 0 && fBusy < fSlots && !fQueue.empty()) {
            ++fBusy;
            auto [state, work] = std::move(fQueue.front());
            fQueue.pop_front();
            Launch(state, std::move(work), true);
        }
    }

    void Release()
    {
        QMutexLocker l(&fLock);
        --fBusy;
        if (fResumers > 0)
            fSlotFree.wakeAll();
        else
            Dispatch();
    }

    void Acquire()
    {
        QMutexLocker l(&fLock);
        ++fResumers;
        while (fBusy >= fSlots)
            fSlotFree.wait(&fLock);
        --fResumers;
        ++fBusy;
        Dispatch();
    }

    static void StopAll();

private:
    // Under fLock.
    void Launch(const std::shared_ptr<TQivTaskState>& AState, TQivTaskWork AWork, bool AHoldsSlot)
    {
        fPool.start([this, AState, work = std::move(AWork), AHoldsSlot] {
            tHoldsSlot = AHoldsSlot;
            AState->Run(work);
            const bool holds = tHoldsSlot;
            tHoldsSlot = false;
            if (holds)
                Release();
            QMutexLocker l(&fLock);
            fRunning.remove(AState.get());
        });
    }

    const int fSlots;
    QThreadPool fPool;
    QMutex fLock;
    QWaitCondition fSlotFree;
    int fBusy = 0;
    int fResumers = 0;
    std::deque<std::pair<std::shared_ptr<TQivTaskState>, TQivTaskWork>> fQueue;
    QSet<TQivTaskState*> fRunning;
    bool fStopAtEnd = false;
};

TQivTaskPool& Pool()
{
    static TQivTaskPool* pool = new TQivTaskPool;
    return *pool;
}

void TQivTaskPool::StopAll()
{
    TQivTaskPool& pool = Pool();
    std::vector<std::shared_ptr<TQivTaskState>> running;
    {
        QMutexLocker l(&pool.fLock);
        pool.fStopAtEnd = false;
        for (TQivTaskState* s : std::as_const(pool.fRunning))
            if (auto state = s->Self())
                running.push_back(state);
    }
    for (const auto& state : running)
        state->Cancel();
    for (const auto& state : running)
        state->Wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

} // namespace

// --- Context ------------------------------------------------------------------------------------

bool TQivTaskContext::Canceled() const
{
    return fState->Canceled();
}

void TQivTaskContext::ThrowIfCanceled() const
{
    if (Canceled())
        throw EAbort(QStringLiteral("Operasjon avbrutt."));
}

TQivTaskContext::TCancelGuard& TQivTaskContext::TCancelGuard::operator=(TCancelGuard&& o) noexcept
{
    if (this != &o) {
        Release();
        fState = std::move(o.fState);
        fId = o.fId;
        o.fId = 0;
    }
    return *this;
}

void TQivTaskContext::TCancelGuard::Release()
{
    if (fState && fId)
        fState->RemoveCancelCallback(fId);
    fState.reset();
    fId = 0;
}

TQivTaskContext::TCancelGuard TQivTaskContext::OnCancel(std::function<void()> ACallback)
{
    TCancelGuard guard;
    guard.fState = fState;
    guard.fId = fState->AddCancelCallback(std::move(ACallback));
    return guard;
}

TQivTaskContext::TWaitResult TQivTaskContext::WaitReadable(int ASocket, int ATimeoutMsecs)
{
    const int wake = fState->WakeFd();
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (Canceled())
            return wrCanceled;
        int left = -1;
        if (ATimeoutMsecs >= 0) {
            left = int(qMax<qint64>(0, ATimeoutMsecs - t.elapsed()));
        }
        pollfd p[2] = {{wake, POLLIN, 0}, {ASocket, POLLIN, 0}};
        int n;
        {
            TQivTaskWaiting waiting;
            n = ::poll(p, ASocket >= 0 ? 2 : 1, left);
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Exception(QStringLiteral("Venting på nettverket feilet: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        }
        if (p[0].revents != 0 || Canceled())
            return wrCanceled;
        if (n > 0)
            return wrReadable;
        return wrTimedOut;
    }
}

bool TQivTaskContext::Pause(int AMsecs)
{
    return WaitReadable(-1, qMax(0, AMsecs)) != wrCanceled;
}

void TQivTaskContext::Progress(double APercent, const QString& AStatus)
{
    fState->Report(qMax(0.0, APercent), AStatus.isNull() ? nullptr : &AStatus, nullptr);
}

void TQivTaskContext::Status(const QString& AStatus)
{
    fState->Report(-1, &AStatus, nullptr);
}

void TQivTaskContext::Log(const QString& ALine)
{
    fState->Report(-1, nullptr, &ALine);
}

void TQivTaskContext::Post(std::function<void()> AFunction)
{
    fState->Post(std::move(AFunction));
}

// --- Handle ---------------------------------------------------------------------------------------

TQivTask TQivTask::Start(QObject* AReceiver, TQivTaskWork AWork, TQivTaskCallbacks ACallbacks, TQivTaskOptions AOptions)
{
    auto state = std::make_shared<TQivTaskState>(AReceiver, std::move(ACallbacks), AOptions.Caption);
    state->SetSelf(state);
    TQivTask task(state);
    // Listed before it can end, so that its end always finds it.
    if (!AOptions.Caption.isEmpty())
        QivRunOnGuiThread([&] { QivRunningJobs()->Add(task); });
    Pool().Start(state, std::move(AWork), AOptions.Kind);
    return task;
}

QString TQivTask::Caption() const
{
    return fState ? fState->Caption() : QString();
}

TQivTaskProgress TQivTask::LatestProgress() const
{
    return fState ? fState->Latest() : TQivTaskProgress();
}

// --- Waiting ------------------------------------------------------------------------------------

TQivTaskWaiting::TQivTaskWaiting()
{
    if (tHoldsSlot) {
        tHoldsSlot = false;
        fReleased = true;
        Pool().Release();
    }
}

TQivTaskWaiting::~TQivTaskWaiting()
{
    if (fReleased) {
        Pool().Acquire();
        tHoldsSlot = true;
    }
}

int QivTaskComputeSlots()
{
    return Pool().Slots();
}

// --- Running jobs -------------------------------------------------------------------------------

TQivRunningJobs* QivRunningJobs()
{
    static TQivRunningJobs* jobs = new TQivRunningJobs;
    return jobs;
}

QList<TQivTask> TQivRunningJobs::Jobs() const
{
    return fJobs;
}

void TQivRunningJobs::Add(const TQivTask& ATask)
{
    fJobs << ATask;
    Q_EMIT Changed();
}

void TQivRunningJobs::Remove(const TQivTask& ATask)
{
    if (fJobs.removeAll(ATask) > 0)
        Q_EMIT Changed();
}

bool TQivTask::Running() const
{
    return fState && !fState->Finished();
}

void TQivTask::Cancel() const
{
    if (fState)
        fState->Cancel();
}

bool TQivTask::CancelRequested() const
{
    return fState && fState->Canceled();
}

void TQivTask::Wait() const
{
    if (fState)
        fState->Wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

bool TQivTask::WaitFor(int AMsecs) const
{
    return !fState || fState->Wait(QDeadlineTimer(AMsecs));
}

TQivTaskOutcome TQivTask::Outcome() const
{
    return fState ? fState->Outcome() : TQivTaskOutcome();
}
