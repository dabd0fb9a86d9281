#pragma once
// The tracing client. Trace goes over a local socket to the debug window (tools/debugwindow)
// when one listens; when none does every call returns at once and the lines are dropped, so
// tracing calls may stand anywhere. A window started later is found on a later call: the
// client tries to connect at most once per retry interval, never per message.
#include <QElapsedTimer>
#include <QString>

#include <memory>

class QLocalSocket;
class QThread;

class TL1DebugWindow {
public:
    explicit TL1DebugWindow(const QString& AServerName = QString(), int ARetryIntervalMs = 3000);
    ~TL1DebugWindow();
    TL1DebugWindow(const TL1DebugWindow&) = delete;
    TL1DebugWindow& operator=(const TL1DebugWindow&) = delete;

    void Print(const QString& i_str);
    void Warning(const QString& i_strMessage);
    void Bug(const QString& i_strMessage, const QString& i_strRoutineName);
    void xBegin(const QString& i_strProcessName);
    void xEnd(const QString& i_strProcessName);
    void Clear();
    void Count(const QString& i_strCounterName, int i_nCounterID);
    void ShowCountResults();
    // Output is suppressed while Disable calls outnumber Enable calls.
    void Disable() { ++fDisableNestingLevel; }
    void Enable() { --fDisableNestingLevel; }
    // The window's major version; 0 when none runs or it does not answer.
    int GetMajorVersionNr();

    // A window is connected (version 2 or newer) and output is not suppressed.
    bool ServerIsRunning() const { return fServerIsRunning && fDisableNestingLevel == 0; }
    int MajorVersionNr() { return GetMajorVersionNr(); }
    const QString& ApplicationName() const { return fApplicationName; }
    void SetApplicationName(const QString& AValue) { fApplicationName = AValue; }

    // Connects when no window is connected and the retry interval has passed; answers whether
    // output may go out (what costs to write is written only then).
    bool Active();

private:
    void TryConnect();
    void Disconnect();
    bool Send(const QString& ACommand, const QStringList& AArgs, bool AWithNumber = false, int ANumber = 0);
    int AskMajorVersionNr();

    int fDisableNestingLevel = 0;
    bool fServerIsRunning = false;
    bool fServerTooOld = false;
    std::unique_ptr<QLocalSocket> fServerObject;
    QString fApplicationName = QStringLiteral("Application unspecified");
    QString fServerName;
    int fRetryIntervalMs;
    QThread* fOwnerThread = nullptr;
    QElapsedTimer fSinceLastAttempt;
};

// The program's tracing client; created on first use with the application's name.
TL1DebugWindow* DebugWindow();

// Brackets a stretch with one debug-window section, also when it is left by an exception.
class TL1DebugSection {
public:
    explicit TL1DebugSection(QString AName) : fName(std::move(AName)) { DebugWindow()->xBegin(fName); }
    ~TL1DebugSection() { DebugWindow()->xEnd(fName); }
    TL1DebugSection(const TL1DebugSection&) = delete;
    TL1DebugSection& operator=(const TL1DebugSection&) = delete;

private:
    QString fName;
};
