#pragma once
// The one window for every long operation the user waits for: the state and the operation's name
// in the caption, an optional bold message, a progress bar, a status line, a log that appears
// with its first line, and a stop button that asks before it stops. It runs the work as a task
// (platform/common/QivTask.h) and shows what the task reports.
//
//   auto* w = new TQivTaskWindow(QStringLiteral("Eksport"), QStringLiteral("Eksporterer resultatet"));
//   w->Start([rows](TQivTaskContext& ctx) {
//       for (int i = 0; i < rows; ++i) {
//           ctx.ThrowIfCanceled();
//           ...
//           ctx.Progress(100.0 * (i + 1) / rows, QStringLiteral("Rad %1 av %2").arg(i + 1).arg(rows));
//       }
//       ctx.Log(QStringLiteral("Ferdig eksportert"));
//   });
//
// The window lives on its own (a child of the main form when that is an MDI frame) and frees
// itself when closed; it cannot be closed while the work runs. Captions: "Starter" while it is
// built, "Aktiv" (or the percent) while the work runs, then "Ferdig", "Avbrutt" after a
// confirmed stop, or "Feilet" after a failure, which is also shown to the user (unless the
// caller takes the failure, SetTellsFailure). Once the work has ended the window stays for the
// user to read how, and goes by itself when the user has seen it and moved on: it was the active
// window after the end, and then another window became active or it was minimised. It goes at
// once with its "Lukk" (shown once the work has ended) or Escape; and it never holds the
// program's input after the work: a window the caller waited in is modal no more.
//
// A window whose work waits in something the task's stop does not reach by itself (a running
// statement) overrides BreakWork; the background operations of the database services do so.
#include "platform/common/QivTask.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTimer;
class QFrame;

// The question before long work stops ("&Stopp" or "&Fortsett"); true for stop.
bool QivAskToStop(const QString& AQuestion);

class TQivTaskWindow : public QWidget {
    Q_OBJECT
public:
    TQivTaskWindow(const QString& AOperationCaption, const QString& AMessage = QString());
    ~TQivTaskWindow() override;

    // Runs the work and shows the window as active.
    void Start(TQivTaskWork AWork);

    // What the window shows; the task's reports come here, and so may reports from elsewhere.
    void ShowProgress(double APercent);
    void ShowStatus(const QString& AStatus);
    void AddLogLine(const QString& ALine);

    // Waits until the work has ended, the program alive and the stop button answering meanwhile
    // (through the interaction service), and answers the outcome; also when the window goes
    // meanwhile (the program ending stops the work). AStopsToo: the caller's own button that
    // stops the work (a dialog's "Avbryt"); it answers too, and the window stands over the
    // caller's window instead of above the whole program.
    TQivTaskOutcome WaitForEnd(QWidget* AStopsToo = nullptr);

    // The stop button: asks, then stops the work.
    void StopButtonClick();
    // A window whose work ends well or is stopped goes by itself, and the program's status bar
    // tells the run from its start ("Eksport pågår") to its end ("Eksport ferdig: 120 rader
    // skrevet", "Eksport avbrutt: 15 av 840"); a failure keeps it standing ("Eksport feilet").
    void SetCloseWhenDone(bool AValue) { fCloseWhenDone = AValue; }
    // Off: a failure is not shown by the window, because the caller raises it (from the outcome)
    // and the user would read it twice.
    void SetTellsFailure(bool AValue) { fTellsFailure = AValue; }
    // True until the work has ended and the window shows how.
    bool Running() const { return fStarted && !fEnded; }
    QString OperationCaption() const { return fOperationCaption; }
    QString StatusText() const;
    int Progress() const;
    QStringList LogLines() const;
    TQivTask Task() const { return fTask; }

Q_SIGNALS:
    // The work has ended, and the window shows how.
    void Ended();

protected:
    // The text of the stop question ("Dette vil stoppe operasjonen" unless set).
    void SetStopQuestion(const QString& AText) { fStopQuestion = AText; }
    // Reaches work that waits where the task's stop does not: called at a confirmed stop and then
    // again every 200 ms until the work has ended.
    virtual void BreakWork() {}
    // Stops running work without a word (the window goes away) and waits until it has ended. A
    // subclass that overrides BreakWork calls it first thing in its destructor.
    void StopAndWait();
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window after its work has ended: seen by the user when it is the active window, and
    // gone when the user, having seen it, turns to another window.
    void FollowActivation();
    bool ShownToUser() const;
    void CloseSeen();
    // Closes the window (its frame in the MDI frame) once the calls at hand have let go of it.
    void CloseLater();
    void Finished(const TQivTaskOutcome& AOutcome);
    void ShowReport(const TQivTaskProgress& AProgress);
    void SetCaption(const QString& AState);

    QString fOperationCaption;
    QString fStopQuestion;
    TQivTask fTask;
    bool fStarted = false;
    bool fEnded = false;
    bool fGoingAway = false;
    bool fCloseWhenDone = false;
    bool fTellsFailure = true;
    bool fSeen = false;
    bool fClosing = false; // a close is on its way
    QFrame* fStatusBar = nullptr;
    QToolButton* fStopButton = nullptr;
    QPushButton* fCloseButton = nullptr;
    QProgressBar* fProgressBar = nullptr;
    QLabel* fStatusText = nullptr;
    QLabel* fMessage = nullptr;
    QPlainTextEdit* fLogMessages = nullptr;
    QTimer* fBreakTimer = nullptr;
};
