#pragma once
// Shell, forms, message boxes and the progress-bar status reporter.
#include "basis/L1basis.h"
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QSize>
#include <QStatusBar>
#include <QString>

class QAction;
class QKeySequence;
class QLineEdit;
class QMdiSubWindow;
class QToolButton;
class QWidget;

// Opens the file or address with the desktop's associated program; failures are silent.
void L1ShellOpen(const QString& AFileNameOrAddress);
// Shows the form, restoring it when it is minimised; a child window of the main window comes
// forward as the active child.
void L1ShowForm(QWidget* AForm);
// Shows the form as a child window of the program's MDI main window (a window of its own when
// there is none), in the given size, and answers the MDI window that frames it (null when none).
// Closing the frame closes the form, and the form may refuse; a closed form is freed.
QMdiSubWindow* QivShowAsMdiChild(QWidget* AForm, const QSize& ASize);
// An action of a form, named for tests and settings; with a shortcut it is the form's own, working
// while the focus is anywhere inside it (so two forms side by side never take each other's keys).
QAction* QivNewFormAction(QWidget* AForm, const QString& AName, const QString& AText, const QKeySequence& AShortcut = {});
// Makes the action the button's default action (its text, icon, tips, check and state). When only
// the action's enabled or checked state changes, the button follows without asking for a new
// layout: a tool button would take its icon again and lay out every widget up to the nearest tab
// widget, which then paints itself whole.
void QivSetButtonAction(QToolButton* AButton, QAction* AAction);
void L1ClearEdits(const QList<QLineEdit*>& AEdits);
// Yes gives true, No false; Cancel aborts the running operation silently (EAbort).
bool L1AskYesNoCancel(const QString& AMessage);
// An information box with OK; returns the button's result (always OK).
constexpr int L1ModalResultOK = 1;
int L1ShowInformation(const QString& AMessage);

// A status reporter that also has a status text.
class TL1AbstractProgressBarStatusReporter : public TL1StatusReporter {
public:
    virtual QString GetStatusText();
    virtual void SetStatusText(const QString& Value);
};

// Reports progress on a progress bar and the task in a status bar (neither owned).
class TL1ProgressBarStatusReporter : public TL1AbstractProgressBarStatusReporter {
public:
    void Assign(const QString& i_strTaskDescription, QStatusBar* i_statusbar, QProgressBar* i_progressBar);
    void SetPosition(int Value) override;
    int GetPosition() override;
    void SetTaskDescription(const QString& Value) override;
    QString GetTaskDescription() override;
    void TaskStarting(int i_nItemCount) override;
    void TaskFinished() override;
    QString GetStatusText() override;
    void SetStatusText(const QString& Value) override;

    QProgressBar* ProgressBar() const { return fProgressBar; }
    void SetProgressBar(QProgressBar* AValue) { fProgressBar = AValue; }
    QStatusBar* StatusBar() const { return fStatusBar; }
    void SetStatusBar(QStatusBar* AValue) { fStatusBar = AValue; }

private:
    QPointer<QProgressBar> fProgressBar;
    QPointer<QStatusBar> fStatusBar;
    QString fPreviousStatusText;
    QString fTaskDescription;
};

// The shared reporter.
TL1ProgressBarStatusReporter* L1ProgressBarStatusReporter();
