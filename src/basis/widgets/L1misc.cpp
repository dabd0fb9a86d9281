/*
 * Helpers for forms, actions, message boxes and progress display. Forms are shown either as
 * children of the main window's MDI area or as windows of their own. Tool buttons follow their
 * action through an event filter that passes on only the changes needing a new layout. The
 * progress reporter brackets a task: TaskStarting saves the status text and shows the description,
 * and TaskFinished puts the saved text back and resets the bar.
 */
#include "basis/widgets/L1misc.h"
#include "basis/QIV_Interaction.h"
#include "basis/Qiv_Misc.h"
#include "platform/common/QivException.h"
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>

void L1ShellOpen(const QString& AFileNameOrAddress)
{
    QivShellOpen(AFileNameOrAddress);
}

void L1ShowForm(QWidget* AForm)
{
    if (!AForm)
        return;
    if (AForm->isMinimized())
        AForm->showNormal();
    else
        AForm->show();
    // A child window of the main window comes forward (and out of its minimised state) as the
    // active one.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(AForm->parentWidget())) {
        // The form and its frame are minimised separately, so the frame is restored too.
        if (frame->isMinimized())
            frame->showNormal();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    }
}

QAction* QivNewFormAction(QWidget* AForm, const QString& AName, const QString& AText, const QKeySequence& AShortcut)
{
    auto* action = new QAction(AText, AForm);
    action->setObjectName(AName);
    // A shortcut works only once its action is added to a widget, so the form gets it here. An
    // action without one is just owned by the form, and the caller places it.
    if (!AShortcut.isEmpty()) {
        action->setShortcut(AShortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        AForm->addAction(action);
    }
    return action;
}

namespace {

// Follows the enabled and checked state of a tool button's default action; any other change goes
// to the button as usual.
class TQivButtonActionFollower : public QObject {
public:
    // The button is the parent, so the follower is freed along with it.
    TQivButtonActionFollower(QToolButton* AButton, QAction* AAction) : QObject(AButton) { Remember(AAction); }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::ActionChanged)
            return false;
        auto* button = static_cast<QToolButton*>(AWatched);
        QAction* action = static_cast<QActionEvent*>(AEvent)->action();
        // A button can hold further actions, for instance those of its menu; their changes pass
        // through untouched.
        if (action != button->defaultAction())
            return false;
        // When the text goes from "Play" to "Pause", say, the look differs: the new one is
        // remembered, and the button handles the event and takes everything over again. Without
        // remembering it, later changes of state alone would also go that way.
        if (Look(action) != fLook) {
            Remember(action);
            return false;
        }
        button->setEnabled(action->isEnabled());
        if (action->isCheckable())
            button->setChecked(action->isChecked());
        // Returning true stops the event here, so the button's own handler, which would set the
        // default action anew, does not run.
        return true;
    }

private:
    // What the button shows of the action, beyond its state.
    static QStringList Look(QAction* AAction)
    {
        // Enabled and checked are left out, so a change in them alone compares equal. Checkable is
        // in, because the short way in eventFilter does not carry it over to the button. The icon
        // is compared by its cache key, not by its pixels.
        return {AAction->text(),
                AAction->iconText(),
                QString::number(AAction->icon().cacheKey()),
                AAction->toolTip(),
                AAction->statusTip(),
                AAction->whatsThis(),
                AAction->font().toString(),
                QString::number(AAction->isCheckable()),
                QString::number(quintptr(AAction->menu<QMenu*>()))};
    }
    void Remember(QAction* AAction) { fLook = Look(AAction); }

    QStringList fLook;
};

} // namespace

void QivSetButtonAction(QToolButton* AButton, QAction* AAction)
{
    QIV_ASSERT(AButton != nullptr);
    QIV_ASSERT(AAction != nullptr);
    AButton->setDefaultAction(AAction);
    AButton->installEventFilter(new TQivButtonActionFollower(AButton, AAction));
}

QMdiSubWindow* QivShowAsMdiChild(QWidget* AForm, const QSize& ASize)
{
    QIV_ASSERT(AForm != nullptr);
    // Set before the search for an area, so the form is freed on closing in a window of its own as
    // well.
    AForm->setAttribute(Qt::WA_DeleteOnClose);
    QMdiArea* area = nullptr;
    // Takes the first visible main window whose central widget is an MDI area. A failed cast
    // leaves area null and the search goes on.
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
    // The lower limit is applied last and wins: 800 x 600 in a viewport of 640 x 480 gives 640 x
    // 480, but in one of 150 x 100 it gives 200 x 120.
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
    // The answer is the position in the button list, so the cases must keep its order. Anything
    // but 0 or 1 aborts, and a caller that gets a return value has a real yes or no.
    switch (QivMessageBox(AMessage, mtConfirmation, {QivButton::Yes, QivButton::No, QivButton::Cancel}, 0, 2)) {
    case 0: return true;
    case 1: return false;
    default: throw EAbort();
    }
}

int L1ShowInformation(const QString& AMessage)
{
    QivTell(AMessage);
    return L1ModalResultOK;
}

// The base class keeps no text: reading gives an empty string and writing is ignored, until a
// subclass overrides both.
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
    // Both widgets are held by QPointer, which turns null when a widget is destroyed. Hence the
    // null checks in the methods below: a reporter without widgets does nothing visible.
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
    // Positions count from 0, so with 10 items the maximum is 9 and the last item fills the bar.
    if (fProgressBar)
        fProgressBar->setMaximum(i_nItemCount - 1);
    // Must be read before the description replaces it. There is room for one text, so each task
    // has to finish before the next one starts on the same reporter.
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
    // Made at the first call and kept until the program ends; callers share it and must not delete
    // it. Assign replaces the description and widgets for all of them.
    static TL1ProgressBarStatusReporter instance;
    return &instance;
}
