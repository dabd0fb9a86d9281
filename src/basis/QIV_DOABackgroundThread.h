#pragma once
// Long database operations on a worker thread over a thread-safe clone of the caller's session,
// with a small window that shows state, progress, status and a log fed from a database pipe,
// and that lets the user stop the operation.
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"

#include <QPointer>
#include <QThread>
#include <QVariantList>
#include <QWidget>
#include <atomic>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;
class QTimer;
class QFrame;
class TQivDOADBBackgroundThreadWindow;

class TQivDOADBBackgroundThreadArgument : public TInterfacedObject, public IQivDBBackgroundThreadArgument {
public:
    explicit TQivDOADBBackgroundThreadArgument(const QivRef<IQivDBServices>& DBServiceToClone);
    QivRef<IQivDBServices> GetDBServices() override { return FDBServices; }
    QString GetPipename() override { return FPipeName; }

private:
    QivRef<IQivDBServices> FDBServices;
    QString FPipeName;
};

// Receives the messages of one pipe on a connection and thread of its own and hands each one,
// as its list of items, to the GUI thread.
class TQivPipeListener : public QThread {
    Q_OBJECT
public:
    TQivPipeListener(const QString& AUser, const QString& APassword, const QString& ADatabase, const QString& APipeName,
                     QObject* AOwner);
    ~TQivPipeListener() override;
    void Stop();
    bool WaitListening(int msecs);

Q_SIGNALS:
    void MessageReceived(const QVariantList& AItems);

protected:
    void run() override;

private:
    QString fUser, fPassword, fDatabase, fPipeName;
    std::atomic<bool> fStop{false}, fListening{false}, fFailed{false};
};

class TQivDBInternalBackgroundThread : public QThread {
    Q_OBJECT
public:
    explicit TQivDBInternalBackgroundThread(TQivDOADBBackgroundThreadWindow* AOwner);
    bool UserBreak() const { return FUserBreak.load(); }
    void SetUserBreak() { FUserBreak = true; }
    // The window is going away: the worker must no longer wait for the GUI thread.
    void SetQuiet() { fQuiet = true; }
    bool Failed() const { return fFailed; }
    QString ErrorMessage() const { return FErrorMessage; }

protected:
    void run() override;

private:
    TQivDOADBBackgroundThreadWindow* FOwner;
    std::atomic<bool> FUserBreak{false};
    std::atomic<bool> fQuiet{false};
    QString FErrorMessage;
    bool fFailed = false;
};

class TQivDOADBBackgroundThreadWindow : public QWidget {
    Q_OBJECT
public:
    TQivDOADBBackgroundThreadWindow(const QivRef<IQivDBBackgroundThread>& BackgroundThread,
                                    const QivRef<IQivDBServices>& DBServices);
    ~TQivDOADBBackgroundThreadWindow() override;

    // One pipe message: its items form (kind, value) pairs.
    void HandlePipeMessage(const QVariantList& AItems);
    // The stop button: asks, then breaks the running statement of the operation's session.
    void StopButtonClick();
    bool Running() const { return FInternalBackgroundThread != nullptr; }
    QString StatusText() const;
    int Progress() const;
    QStringList LogLines() const;
    QString PipeName() const;

    // How the window asks and tells the user (replaceable so that tests can answer).
    // The stop question answers the index of the pressed button (0 "&Stopp", 1 "&Fortsett").
    static std::function<int()>& AskStop();
    static std::function<void(const QString& ACaption, const QString& AText, bool AError)>& ShowMessage();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TQivDBInternalBackgroundThread;
    void Completed();

    QivRef<IQivDBServices> FDBListenerService;
    QivRef<IQivDBBackgroundThread> FDBBackgroundThread;
    QivRef<IQivDBBackgroundThreadArgument> FDBBackgroundThreadArgument;
    TQivDBInternalBackgroundThread* FInternalBackgroundThread = nullptr;
    QFrame* FStatusBar = nullptr;
    QToolButton* FStopButton = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QLabel* FStatusText = nullptr;
    QLabel* FMessage = nullptr;
    QPlainTextEdit* FLogMessages = nullptr;
    TQivPipeListener* FOracleEvent = nullptr;
    bool fEnded = false;
    QTimer* fBreakTimer = nullptr;
};
