#include "basis/widgets/QIV_TaskWindow.h"

#include "basis/widgets/L1misc.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/OracleSessionLoan.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The stop glyph: a small red square with a dark border, 14 x 14.
QIcon stopGlyph()
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(96, 0, 0));
    p.setBrush(QColor(200, 32, 32));
    p.drawRect(2, 2, 9, 9);
    return QIcon(pm);
}

// The program's main form: its visible main window (none in tools and tests).
QMainWindow* mainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible())
            return main;
    return nullptr;
}

// A task window stands over the user's windows as they are: activated over a maximised window
// (when shown, clicked or chosen on the task bar) the frame would maximise it and bring the
// maximised one back to its normal place. So while the frame decides on the task window's own
// activation, and only then, it does not maximise on activation; a window the user turns to
// from it comes up as the frame's own setting says. The frame decides in its handler of the
// window's aboutToActivate: this one, connected before the window is added to the frame, runs
// ahead of it, and the setting is given back as the activation goes on (windowStateChanged).
QMdiSubWindow* KeptOutOfMaximised(QWidget* AWindow)
{
    auto* sub = new QMdiSubWindow;
    sub->setWidget(AWindow);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame whose setting is lent, as a plain object: one that is going is a frame no more.
    auto lent = std::make_shared<QPointer<QObject>>();
    const auto giveBack = [lent] {
        if (auto* area = qobject_cast<QMdiArea*>(lent->data()))
            area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
        *lent = nullptr;
    };
    QObject::connect(sub, &QMdiSubWindow::aboutToActivate, sub, [sub, lent, giveBack] {
        giveBack();
        QMdiArea* area = sub->mdiArea();
        if (!area || area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation))
            return;
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        *lent = area;
        // Also when the activation ends otherwise.
        QTimer::singleShot(0, sub, giveBack);
    });
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub, giveBack);
    return sub;
}

// The percent in the caption, to a tenth ("42.5", "25"): a number of fifteen digits would fill the
// window's button on the task bar and leave no room for the operation's name.
QString PercentText(double APercent)
{
    QString text = QString::number(APercent, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

} // namespace

TQivTaskWindow::TQivTaskWindow(const QString& AOperationCaption, const QString& AMessage)
    : QWidget(nullptr, Qt::Window), fOperationCaption(AOperationCaption),
      fStopQuestion(QStringLiteral("Dette vil stoppe operasjonen"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 150);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    fStatusBar = new QFrame(this);
    // As high as the progress bar and the stop button need in the style and scale at hand.
    fStatusBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fStatusBar->setFrameShape(QFrame::NoFrame);
    auto* bar = new QHBoxLayout(fStatusBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    fStopButton = new QToolButton(fStatusBar);
    fStopButton->setAutoRaise(true);
    fStopButton->setIcon(stopGlyph());
    fStopButton->setIconSize(QSize(14, 14));
    fStopButton->setToolTip(QStringLiteral("Avbryt"));
    fStopButton->setStatusTip(QStringLiteral("Avbryt den aktive operasjonen"));
    connect(fStopButton, &QToolButton::clicked, this, &TQivTaskWindow::StopButtonClick);
    bar->addWidget(fStopButton);
    fProgressBar = new QProgressBar(fStatusBar);
    fProgressBar->setFixedWidth(150);
    fProgressBar->setRange(0, 100);
    fProgressBar->setValue(0);
    fProgressBar->setTextVisible(false);
    bar->addWidget(fProgressBar);
    auto* statusPanel = new QFrame(fStatusBar);
    statusPanel->setFrameShape(QFrame::Panel);
    statusPanel->setFrameShadow(QFrame::Sunken);
    auto* statusLayout = new QHBoxLayout(statusPanel);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    fStatusText = new QLabel(statusPanel);
    fStatusText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fStatusText->setWordWrap(false);
    statusLayout->addWidget(fStatusText);
    bar->addWidget(statusPanel, 1);
    // Once the work has ended: the window goes with a button of its own.
    fCloseButton = new QPushButton(QStringLiteral("Lukk"), fStatusBar);
    fCloseButton->setAutoDefault(false);
    fCloseButton->hide();
    connect(fCloseButton, &QPushButton::clicked, this, [this] { CloseLater(); });
    bar->addWidget(fCloseButton);

    if (!AMessage.isEmpty()) {
        fMessage = new QLabel(AMessage, this);
        fMessage->setAlignment(Qt::AlignCenter);
        fMessage->setWordWrap(true);
        QFont bold = fMessage->font();
        bold.setBold(true);
        fMessage->setFont(bold);
        layout->addWidget(fMessage, 1);
    } else {
        layout->addStretch(1);
    }
    layout->addWidget(fStatusBar);

    SetCaption(QStringLiteral("Starter"));
    // A child of the main form when that is an MDI frame, else a window of its own; centred on it.
    QMainWindow* main = mainForm();
    if (auto* mdi = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr) {
        QMdiSubWindow* sub = KeptOutOfMaximised(this);
        mdi->addSubWindow(sub);
        connect(mdi, &QMdiArea::subWindowActivated, this, [this] { FollowActivation(); });
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this] { FollowActivation(); });
        sub->resize(sub->sizeHint().expandedTo(QSize(420, 150)));
        sub->move(QPoint(qMax(0, (mdi->viewport()->width() - sub->width()) / 2),
                         qMax(0, (mdi->viewport()->height() - sub->height()) / 2)));
        sub->show();
    } else {
        if (main)
            move(main->frameGeometry().center() - rect().center());
        show();
    }
}

TQivTaskWindow::~TQivTaskWindow()
{
    StopAndWait();
    // Freed directly while it stands in the MDI frame: the frame's window goes with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->deleteLater();
}

void TQivTaskWindow::Start(TQivTaskWork AWork)
{
    QIV_ASSERT(!fStarted);
    fStarted = true;
    fTask = TQivTask::Start(this, std::move(AWork),
                            {.OnProgress = [this](const TQivTaskProgress& p) { ShowReport(p); },
                             .OnFinished = [this](const TQivTaskOutcome& o) { Finished(o); }});
    SetCaption(QStringLiteral("Aktiv"));
    // The status bar tells this run, not the last one.
    if (fCloseWhenDone)
        L1ProgressBarStatusReporter()->SetStatusText(fOperationCaption + QStringLiteral(" pågår"));
}

namespace {

// A window the caller waits for stands on its own above the program's windows, application
// modal: a window of the MDI frame is taken out of it, and a dialog under which the wait began
// does not block its stop button either. With the caller's own stop button it stands over the
// caller's window instead, as a window of it, and blocks nothing: the wait lets the input reach
// the two alone.
void StandAboveTheProgram(TQivTaskWindow* AWindow, QWidget* AStopsToo)
{
    QWidget* over = AStopsToo ? AStopsToo->window() : nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(AWindow->parentWidget())) {
        AWindow->setParent(over, over ? Qt::Dialog : Qt::Window);
        sub->deleteLater();
    } else {
        AWindow->hide(); // the modality takes effect as it is shown again
        if (over)
            AWindow->setParent(over, Qt::Dialog);
    }
    AWindow->setWindowModality(over ? Qt::NonModal : Qt::ApplicationModal);
    AWindow->resize(AWindow->size().expandedTo(QSize(420, 150)));
    if (QMainWindow* main = mainForm())
        AWindow->move(main->frameGeometry().center() - AWindow->rect().center());
    AWindow->show();
    AWindow->raise();
    AWindow->activateWindow();
}

} // namespace

TQivTaskOutcome TQivTaskWindow::WaitForEnd(QWidget* AStopsToo)
{
    // The window may go while we wait: only the task is used after the wait.
    const TQivTask task = fTask;
    const QPointer<TQivTaskWindow> self(this);
    if (Running()) {
        // Meanwhile only this window (and the caller's own stop) takes the user's input: the
        // window whose code waits cannot be closed under it, and nothing reaches what the work
        // holds.
        if (windowModality() != Qt::ApplicationModal || AStopsToo)
            StandAboveTheProgram(this, AStopsToo);
        TQivWaitRequest wait;
        wait.UserInput = false;
        if (AStopsToo)
            wait.Reaching = {this, AStopsToo};
        QObject guard;
        connect(this, &TQivTaskWindow::Ended, &guard, [&wait] { wait.Finish(); });
        connect(this, &QObject::destroyed, &guard, [&wait] { wait.Finish(); });
        QivInteraction().ExecuteForm(wait);
    }
    task.Wait();
    // The wait is over, and with it the window's hold on the program: what stays of it (a stop,
    // a failure to read) leaves the user's windows answering.
    if (self && self->windowModality() != Qt::NonModal) {
        const bool shown = self->isVisible();
        self->hide();
        self->setWindowModality(Qt::NonModal);
        if (shown && !self->fClosing)
            self->show();
    }
    return task.Outcome();
}

void TQivTaskWindow::StopAndWait()
{
    // Only reached with the work still running when the program ends (or the window is freed
    // directly): stop it as the user's stop would, without messages, and keep breaking until it
    // has ended (a break between two statements reaches nothing).
    fGoingAway = true;
    if (!fTask.Running())
        return;
    fTask.Cancel();
    do
        BreakWork();
    while (!fTask.WaitFor(200));
}

void TQivTaskWindow::SetCaption(const QString& AState)
{
    setWindowTitle(AState + QStringLiteral(" - ") + fOperationCaption);
}

void TQivTaskWindow::ShowReport(const TQivTaskProgress& AProgress)
{
    if (!AProgress.Status.isNull())
        ShowStatus(AProgress.Status);
    if (AProgress.Percent >= 0)
        ShowProgress(AProgress.Percent);
    for (const QString& line : AProgress.LogLines)
        AddLogLine(line);
}

void TQivTaskWindow::ShowProgress(double APercent)
{
    fProgressBar->setValue(int(APercent));
    // Once the work has ended the caption keeps saying how.
    if (Running())
        setWindowTitle(PercentText(APercent) + QStringLiteral("% - ") + fOperationCaption);
    fProgressBar->repaint();
}

void TQivTaskWindow::ShowStatus(const QString& AStatus)
{
    fStatusText->setText(AStatus);
}

void TQivTaskWindow::AddLogLine(const QString& ALine)
{
    if (!fLogMessages) {
        fLogMessages = new QPlainTextEdit(this);
        fLogMessages->setReadOnly(true);
        fLogMessages->setMinimumSize(150, 150);
        fLogMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        if (fMessage) {
            fMessage->setFixedHeight(40);
            layout->setStretchFactor(fMessage, 0);
            layout->insertWidget(1, fLogMessages, 1);
        } else {
            // Replaces the stretch that stood above the status bar.
            delete layout->takeAt(0);
            layout->insertWidget(0, fLogMessages, 1);
        }
    }
    // What the work logs is the user's to read: a refusal of the server's shows its words alone.
    fLogMessages->appendPlainText(QivUserText(ALine));
}

bool QivAskToStop(const QString& AQuestion)
{
    TQivMessageRequest question;
    question.Form = mfHideable;
    question.Type = mtWarning;
    question.Caption = QStringLiteral("Avslutt operasjon");
    question.Text = AQuestion;
    question.Buttons = {QStringLiteral("&Stopp"), QStringLiteral("&Fortsett")};
    question.DefaultIndex = 0;
    question.CancelIndex = 1;
    return QivInteraction().ShowMessage(question).Index == 0;
}

void TQivTaskWindow::StopButtonClick()
{
    if (!QivAskToStop(fStopQuestion) || !Running())
        return;
    fTask.Cancel();
    BreakWork();
    if (!fBreakTimer) {
        fBreakTimer = new QTimer(this);
        fBreakTimer->setInterval(200);
        connect(fBreakTimer, &QTimer::timeout, this, [this] {
            if (Running())
                BreakWork();
            else
                fBreakTimer->stop();
        });
    }
    fBreakTimer->start();
}

void TQivTaskWindow::Finished(const TQivTaskOutcome& AOutcome)
{
    if (fGoingAway)
        return;
    if (AOutcome.State == TQivTaskOutcome::tsFailed && fTellsFailure)
        QivError(AOutcome.Error);
    QString state;
    switch (AOutcome.State) {
    case TQivTaskOutcome::tsFailed:
    case TQivTaskOutcome::tsAborted:
        state = QStringLiteral("Feilet"); // never "Ferdig" after an error
        break;
    case TQivTaskOutcome::tsStopped:
        state = QStringLiteral("Avbrutt");
        break;
    case TQivTaskOutcome::tsDone:
        state = AOutcome.StopRequested ? QStringLiteral("Avbrutt") : QStringLiteral("Ferdig");
        break;
    }
    fEnded = true;
    SetCaption(state);
    if (fBreakTimer)
        fBreakTimer->stop();
    fStopButton->setEnabled(false);
    fCloseButton->show();
    // Those who follow the work have their last word first: the status bar repeats it.
    Q_EMIT Ended();
    // The user who watched the work end has seen how.
    fSeen = ShownToUser();
    // A window that goes by itself tells in the status bar how the run ended, and goes once the
    // task that reported this has let go of it; one that failed stays for the user to read.
    if (fCloseWhenDone) {
        const QString status = StatusText();
        const QString ended = state == QStringLiteral("Ferdig")    ? QStringLiteral(" ferdig")
                              : state == QStringLiteral("Avbrutt") ? QStringLiteral(" avbrutt")
                                                                   : QStringLiteral(" feilet");
        L1ProgressBarStatusReporter()->SetStatusText(fOperationCaption + ended +
                                                     (status.isEmpty() ? QString() : QStringLiteral(": ") + status));
        if (state != QStringLiteral("Feilet"))
            CloseLater();
    }
}

bool TQivTaskWindow::ShownToUser() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub && sub->isVisible() && !sub->isMinimized();
    return isVisible() && isActiveWindow() && !isMinimized();
}

void TQivTaskWindow::FollowActivation()
{
    if (!fEnded || fGoingAway)
        return;
    if (ShownToUser()) {
        fSeen = true;
        return;
    }
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Only a turn to another window counts: a question or message box over the program leaves
    // the window where it stands.
    const bool movedOn = sub ? (sub->mdiArea() && sub->mdiArea()->activeSubWindow()) || sub->isMinimized()
                             : isMinimized() || (QApplication::activeWindow() && !QApplication::activeModalWidget());
    if (fSeen && movedOn)
        CloseSeen();
}

void TQivTaskWindow::CloseSeen()
{
    fSeen = false;
    CloseLater();
}

void TQivTaskWindow::CloseLater()
{
    fClosing = true;
    QTimer::singleShot(0, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void TQivTaskWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes a window whose work has ended; while it runs the stop button stops it.
    if (event->key() == Qt::Key_Escape && fEnded) {
        CloseLater();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TQivTaskWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        FollowActivation();
}

void TQivTaskWindow::closeEvent(QCloseEvent* event)
{
    if (Running()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        activateWindow();
        setFocus();
        QivTell(QStringLiteral("Du har en aktiv prosess. Avbryt denne før du kan lukke vinduet"), mtInformation,
                windowTitle());
        event->ignore();
        return;
    }
    event->accept();
}

QString TQivTaskWindow::StatusText() const
{
    return fStatusText->text();
}

int TQivTaskWindow::Progress() const
{
    return fProgressBar->value();
}

QStringList TQivTaskWindow::LogLines() const
{
    return fLogMessages ? fLogMessages->toPlainText().split(QLatin1Char('\n')) : QStringList();
}

namespace {

// The window of work asked for by a core through TQivTaskWindowRequest.
class TRequestedTaskWindow : public TQivTaskWindow {
public:
    TRequestedTaskWindow(const TQivTaskWindowRequest& ARequest)
        : TQivTaskWindow(ARequest.Caption, ARequest.Message), fSession(ARequest.Session), fBreakWork(ARequest.BreakWork)
    {
        // The caller has the outcome, and raises the failure itself.
        SetTellsFailure(false);
    }
    ~TRequestedTaskWindow() override { StopAndWait(); }

protected:
    void BreakWork() override
    {
        if (fSession)
            fSession->BreakExecution();
        if (fBreakWork)
            fBreakWork();
    }

private:
    TOracleSession* fSession;
    std::function<void()> fBreakWork;
};

const bool gTaskWindowRequestShown = QivRegisterForm<TQivTaskWindowRequest>([](TQivTaskWindowRequest& ARequest) {
    const TOracleSessionLoan loan(ARequest.Session);
    QPointer<TRequestedTaskWindow> window = new TRequestedTaskWindow(ARequest);
    window->Start(ARequest.Work);
    ARequest.Outcome = window->WaitForEnd();
    if (window)
        window->close();
    return ARequest.Outcome.State == TQivTaskOutcome::tsDone;
});

} // namespace
