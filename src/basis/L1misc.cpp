/*
 * Shows forms, asks and informs the user, and reports the progress of long tasks in a status bar
 * and progress bar. A reporter is first given its bars with Assign; TaskStarting then saves the
 * status text and shows the task's description, SetPosition moves the bar, and TaskFinished puts
 * both back. Either bar may be null, and its part of the reporting is then left out.
 */
#include "basis/L1misc.h"
#include "basis/QIV_Interaction.h"
#include "basis/Qiv_Misc.h"
#include "platform/common/QivException.h"
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QWidget>

void L1ShellOpen(const QString& AFileNameOrAddress)
{
    QivShellOpen(AFileNameOrAddress);
}

void L1ShowForm(QWidget* AForm)
{
    if (!AForm)
        return;
    // show() alone would leave a minimized window minimized.
    if (AForm->isMinimized())
        AForm->showNormal();
    else
        AForm->show();
}

QAction* QivNewFormAction(QWidget* AForm, const QString& AName, const QString& AText, const QKeySequence& AShortcut)
{
    auto* action = new QAction(AText, AForm);
    action->setObjectName(AName);
    if (!AShortcut.isEmpty()) {
        action->setShortcut(AShortcut);
        // The key works only while the focus is in the form or its children, so two open forms can
        // use the same one. The action must also be added to the form, or the key would not be
        // heard.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        AForm->addAction(action);
    }
    return action;
}

QMdiSubWindow* QivShowAsMdiChild(QWidget* AForm, const QSize& ASize)
{
    QIV_ASSERT(AForm != nullptr);
    // The form is deleted when it closes, so the caller's pointer is good only until then.
    AForm->setAttribute(Qt::WA_DeleteOnClose);
    QMdiArea* area = nullptr;
    // Takes the first visible main window whose central widget is an MDI area. If there is none,
    // area ends as null and the form becomes a window of its own.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible())
            if ((area = qobject_cast<QMdiArea*>(main->centralWidget())))
                break;
    if (!area) {
        AForm->resize(ASize);
        AForm->show();
        return nullptr;
    }
    QMdiSubWindow* frame = area->addSubWindow(AForm);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The minimum is applied last and wins: 800x600 in a 640x480 area becomes 640x480, but in a
    // 150x100 area it becomes 200x120.
    frame->resize(ASize.boundedTo(area->viewport()->size()).expandedTo(QSize(200, 120)));
    frame->show();
    area->setActiveSubWindow(frame);
    return frame;
}

void L1ClearEdits(const QList<QLineEdit*>& AEdits)
{
    for (QLineEdit* edit : AEdits)
        if (edit)
            edit->clear();
}

bool L1AskYesNoCancel(const QString& AMessage)
{
    switch (QivMessageBox(AMessage, mtConfirmation, {QivButton::Yes, QivButton::No, QivButton::Cancel}, 0, 2)) {
    case 0: return true;
    case 1: return false;
    // Cancel leaves by exception, so callers get only yes or no and their remaining steps are
    // skipped.
    default: throw EAbort();
    }
}

int L1ShowInformation(const QString& AMessage)
{
    QivTell(AMessage);
    return L1ModalResultOK;
}

QString TL1AbstractProgressBarStatusReporter::GetStatusText()
{
    return QString();
}

void TL1AbstractProgressBarStatusReporter::SetStatusText(const QString& Value)
{
    Q_UNUSED(Value);
}

void TL1ProgressBarStatusReporter::Assign(const QString& i_strTaskDescription, QStatusBar* i_statusbar,
                                          QProgressBar* i_progressBar)
{
    fTaskDescription = i_strTaskDescription;
    fStatusBar = i_statusbar;
    fProgressBar = i_progressBar;
}

void TL1ProgressBarStatusReporter::SetPosition(int Value)
{
    if (fProgressBar)
        fProgressBar->setValue(Value);
}

int TL1ProgressBarStatusReporter::GetPosition()
{
    return fProgressBar ? fProgressBar->value() : 0;
}

void TL1ProgressBarStatusReporter::SetTaskDescription(const QString& Value)
{
    fTaskDescription = Value;
}

QString TL1ProgressBarStatusReporter::GetTaskDescription()
{
    return fTaskDescription;
}

void TL1ProgressBarStatusReporter::TaskStarting(int i_nItemCount)
{
    // Positions count from 0: 10 items give a maximum of 9, which the last item reaches.
    if (fProgressBar)
        fProgressBar->setMaximum(i_nItemCount - 1);
    // Must be read before the description replaces it. Only one text is kept, so a second
    // TaskStarting before TaskFinished would lose the original.
    fPreviousStatusText = GetStatusText();
    SetStatusText(fTaskDescription);
}

void TL1ProgressBarStatusReporter::TaskFinished()
{
    SetStatusText(fPreviousStatusText);
    SetPosition(0);
}

QString TL1ProgressBarStatusReporter::GetStatusText()
{
    return fStatusBar ? fStatusBar->currentMessage() : QString();
}

void TL1ProgressBarStatusReporter::SetStatusText(const QString& Value)
{
    if (!fStatusBar)
        return;
    fStatusBar->showMessage(Value);
}

TL1ProgressBarStatusReporter* L1ProgressBarStatusReporter()
{
    // One shared reporter, not to be deleted by callers; it keeps its bars until the next Assign.
    static TL1ProgressBarStatusReporter instance;
    return &instance;
}
