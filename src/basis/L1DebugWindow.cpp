/*
 * Sends trace commands over a local socket to a separate window, and drops them when there is
 * none. Each trace method first asks Active, which checks the thread and the connection and may
 * reconnect, and then hands its text to Send. Send gives up the connection on a failed write or
 * too large a backlog, so fServerObject may be null after it returns. Connecting includes a
 * version check, and a window that fails it is not tried again. DebugWindow makes the one shared
 * client on first use.
 */
#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "basis/L1DebugWindowProtocol.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocalSocket>
#include <QMutex>
#include <QThread>

namespace {

// Waiting for the connection or an answer blocks the owner thread, so these two limits, in
// milliseconds, bound how long each wait holds it up.
constexpr int kConnectTimeoutMs = 100;
constexpr int kAnswerTimeoutMs = 1000;
constexpr int kMaxPrintLength = 4000;
// Trace that a window has not taken yet is held here up to this size; a window that stays this
// far behind (hung or stopped) is dropped, so that the program's memory does not grow with it.
constexpr qint64 kMaxUnsentBytes = 4 * 1024 * 1024;

} // namespace

TL1DebugWindow::TL1DebugWindow(const QString& AServerName, int ARetryIntervalMs)
    : fServerName(AServerName.isEmpty() ? L1DebugWindowServerName : AServerName), fRetryIntervalMs(ARetryIntervalMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the creating thread becomes the owner.
    fOwnerThread = app ? app->thread() : QThread::currentThread();
    // Made on another thread: the GUI thread connects when it first traces.
    if (QThread::currentThread() == fOwnerThread)
        TryConnect();
}

TL1DebugWindow::~TL1DebugWindow()
{
    fServerIsRunning = false;
    if (fServerObject) {
        // Sends out what is still buffered before closing, unlike Disconnect, which aborts and
        // throws it away.
        fServerObject->flush();
        fServerObject->disconnectFromServer();
    }
}

void TL1DebugWindow::Disconnect()
{
    fServerIsRunning = false;
    if (fServerObject) {
        fServerObject->abort();
        fServerObject.reset();
    }
}

void TL1DebugWindow::TryConnect()
{
    // Started before the attempt, so that a failed one also holds off the next for the retry
    // interval.
    fSinceLastAttempt.start();
    Disconnect();
    try {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(fServerName, QIODevice::ReadWrite);
        if (socket->state() != QLocalSocket::ConnectedState && !socket->waitForConnected(kConnectTimeoutMs))
            return;
        fServerObject = std::move(socket);
        fServerIsRunning = true;
        Send(QStringLiteral("Print"), {QStringLiteral("Service running...")});
        // No answer in time gives 0, which counts as too old as well.
        if (AskMajorVersionNr() < 2) {
            const QString text = QStringLiteral("This version requires major version 2 of DebugWindow (or newer version).");
            Send(QStringLiteral("Print"), {text});
            Send(QStringLiteral("Warning"), {text});
            // Either Send above may have dropped the connection and reset the pointer.
            if (fServerObject)
                fServerObject->flush();
            // A window that is too old counts as absent for good: it would only warn again.
            fServerTooOld = true;
            Disconnect();
        }
    } catch (...) {
        Disconnect();
    }
}

bool TL1DebugWindow::Active()
{
    if (fDisableNestingLevel > 0)
        return false;
    // The connection belongs to the GUI thread; trace from other threads is not sent.
    if (QThread::currentThread() != fOwnerThread)
        return false;
    if (fServerIsRunning && fServerObject && fServerObject->state() == QLocalSocket::ConnectedState)
        return true;
    // The flag is still set but the socket is no longer connected, so the old state is cleared
    // before a retry is considered.
    if (fServerIsRunning)
        Disconnect();
    // With an interval of 5000 ms, a call 3000 ms after the last attempt returns false at once.
    // Before the first attempt the timer is not valid, and connecting is tried straight away.
    if (fServerTooOld || (fSinceLastAttempt.isValid() && fSinceLastAttempt.elapsed() < fRetryIntervalMs))
        return false;
    TryConnect();
    return fServerIsRunning;
}

bool TL1DebugWindow::Send(const QString& ACommand, const QStringList& AArgs, bool AWithNumber, int ANumber)
{
    if (!fServerObject)
        return false;
    QJsonArray args;
    for (const QString& a : AArgs)
        args.append(a);
    // The number goes last and as a JSON number, not as text: Count with name x and ID 3 gives the
    // arguments "x" and 3.
    if (AWithNumber)
        args.append(ANumber);
    const QByteArray line = L1DebugWindowEncode(ACommand, args);
    // A short write would leave part of a line in the stream, so the connection is given up.
    if (fServerObject->write(line) != line.size()) {
        Disconnect();
        return false;
    }
    fServerObject->flush();
    if (fServerObject->state() != QLocalSocket::ConnectedState || fServerObject->bytesToWrite() > kMaxUnsentBytes) {
        Disconnect();
        return false;
    }
    return true;
}

int TL1DebugWindow::AskMajorVersionNr()
{
    if (!fServerObject || !Send(QStringLiteral("GetMajorVersionNr"), {}))
        return 0;
    QByteArray line;
    while (!fServerObject->canReadLine()) {
        // The time limit holds for each wait: a partial line that arrives starts a new one.
        if (!fServerObject->waitForReadyRead(kAnswerTimeoutMs))
            return 0;
    }
    line = fServerObject->readLine();
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    // An answer that is not JSON, or has no numeric result, gives 0.
    return doc.object().value(QStringLiteral("result")).toInt(0);
}

void TL1DebugWindow::Print(const QString& i_str)
{
    if (!Active())
        return;
    QString text = i_str;
    // A text of 4500 characters goes out as 4003: the first 4000 and the dots.
    if (text.size() >= kMaxPrintLength)
        text = text.left(kMaxPrintLength) + QStringLiteral("...");
    Send(QStringLiteral("Print"), {text});
}

void TL1DebugWindow::Warning(const QString& i_strMessage)
{
    if (!Active())
        return;
    Send(QStringLiteral("Warning"), {i_strMessage + QStringLiteral("   [") + fApplicationName + u']'});
}

void TL1DebugWindow::Bug(const QString& i_strMessage, const QString& i_strRoutineName)
{
    if (!Active())
        return;
    Send(QStringLiteral("Bug"), {i_strMessage + QStringLiteral("   [in: ") + i_strRoutineName + QStringLiteral("] [")
                                 + fApplicationName + u']'});
}

void TL1DebugWindow::xBegin(const QString& i_strProcessName)
{
    if (!Active())
        return;
    Send(QStringLiteral("xBegin"), {i_strProcessName});
}

void TL1DebugWindow::xEnd(const QString& i_strProcessName)
{
    if (!Active())
        return;
    Send(QStringLiteral("xEnd"), {i_strProcessName});
}

void TL1DebugWindow::Clear()
{
    if (!Active())
        return;
    Send(QStringLiteral("Clear"), {});
}

void TL1DebugWindow::Count(const QString& i_strCounterName, int i_nCounterID)
{
    if (!Active())
        return;
    Send(QStringLiteral("Count"), {i_strCounterName}, true, i_nCounterID);
}

void TL1DebugWindow::ShowCountResults()
{
    if (!Active())
        return;
    Send(QStringLiteral("ShowCountResults"), {});
}

int TL1DebugWindow::GetMajorVersionNr()
{
    if (!Active())
        return 0;
    return AskMajorVersionNr();
}

namespace {

TL1DebugWindow* gDebugWindow = nullptr;

void FreeDebugWindow()
{
    delete gDebugWindow;
    // Set to null so that a later DebugWindow call makes a new client instead of returning a freed
    // one.
    gDebugWindow = nullptr;
}

} // namespace

TL1DebugWindow* DebugWindow()
{
    // Trace may start on any thread; there is one client.
    static QMutex lock;
    // Held while testing and creating, so that two threads tracing for the first time cannot both
    // make a client.
    QMutexLocker locker(&lock);
    if (!gDebugWindow) {
        gDebugWindow = new TL1DebugWindow();
        if (QCoreApplication::instance()) {
            gDebugWindow->SetApplicationName(QCoreApplication::applicationName());
            QivAddPostRoutine(FreeDebugWindow);
        }
    }
    return gDebugWindow;
}
