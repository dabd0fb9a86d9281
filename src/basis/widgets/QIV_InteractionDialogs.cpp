#include "basis/widgets/QIV_InteractionDialogs.h"
#include "basis/widgets/QIV_BasisWidgets.h"

#include "basis/QIV_DoaSessionMonitor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

QString CaptionOf(const QString& ACaption)
{
    return ACaption.isEmpty() ? QApplication::applicationDisplayName() : ACaption;
}

bool InRange(int AIndex, const QStringList& AList)
{
    return AIndex >= 0 && AIndex < AList.size();
}

// The window a message box belongs to: the active one, but never the splash screen, which goes
// away during start-up.
QWidget* DialogParent()
{
    QWidget* active = QApplication::activeWindow();
    return active && active->windowType() != Qt::SplashScreen ? active : nullptr;
}

QMessageBox::Icon MessageBoxIconOf(TMsgDlgType AType)
{
    switch (AType) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

QStyle::StandardPixmap StandardIconOf(TMsgDlgType AType)
{
    switch (AType) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

// The plain message box: the buttons in the order given, Enter on the default one, Escape and
// closing on the cancel one (neither closes it without one).
TQivMessageAnswer ShowMessageBox(const TQivMessageRequest& ARequest)
{
    QMessageBox box(MessageBoxIconOf(ARequest.Type), CaptionOf(ARequest.Caption), ARequest.Text, QMessageBox::NoButton,
                    DialogParent());
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < ARequest.Buttons.size(); ++i) {
        QPushButton* button = box.addButton(ARequest.Buttons[i], QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        buttons << button;
    }
    if (InRange(ARequest.DefaultIndex, ARequest.Buttons))
        box.setDefaultButton(static_cast<QPushButton*>(buttons[ARequest.DefaultIndex]));
    if (InRange(ARequest.CancelIndex, ARequest.Buttons))
        box.setEscapeButton(buttons[ARequest.CancelIndex]);
    QCheckBox* check = nullptr;
    if (!ARequest.CheckBox.isEmpty()) {
        check = new QCheckBox(ARequest.CheckBox);
        check->setObjectName(QStringLiteral("CheckBox"));
        box.setCheckBox(check);
    }
    QivStandAboveWindowsOnTop(&box);
    box.exec();
    const int index = int(buttons.indexOf(box.clickedButton()));
    return {index >= 0 ? index : ARequest.CancelIndex, check && check->isChecked()};
}

// ---------------------------------------------------------------------------------------------
// Dialogs with free buttons, laid out at run time

// A dialog whose buttons close it with modal result index + 1; Escape presses the cancel
// button, and without one the dialog cannot be dismissed by Escape or by closing it.
class TQivButtonDialog : public QDialog {
public:
    TQivButtonDialog() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}
    int fCancelIndex = -1;
    int fButtonCount = 0;
    void reject() override
    {
        if (fCancelIndex >= 0 && fCancelIndex < fButtonCount)
            done(fCancelIndex + 1);
    }
};

int TextWidth(const QFontMetrics& fm, const QString& s)
{
    return fm.horizontalAdvance(s);
}

// The largest of 60 and each caption's width + 10.
int ButtonWidth(const QFontMetrics& fm, const QStringList& buttons)
{
    int w = 60;
    for (const QString& caption : buttons)
        w = qMax(w, TextWidth(fm, caption) + 10);
    return w;
}

void CenterOnMainForm(QDialog& dlg)
{
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
            main = w;
            break;
        }
    QRect area;
    if (main)
        area = main->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        dlg.move(area.center() - QPoint(dlg.width() / 2, dlg.height() / 2));
}

// Lays the buttons out in one centred row at the given top; answers the bottom of the row.
int AddButtonRow(TQivButtonDialog& dlg, const QStringList& buttons, int formWidth, int top, int buttonWidth,
                 int cancelIndex, int defaultIndex)
{
    const int rowWidth = int(buttons.size()) * (buttonWidth + 10);
    int left = (formWidth - rowWidth) / 2;
    int bottom = top;
    dlg.fButtonCount = int(buttons.size());
    dlg.fCancelIndex = cancelIndex;
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(buttons[i], &dlg);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        const int h = qMax(25, button->sizeHint().height());
        button->setGeometry(left, top, buttonWidth, h);
        button->setAutoDefault(false);
        if (i == defaultIndex) {
            button->setDefault(true);
            button->setFocus();
        }
        QObject::connect(button, &QPushButton::clicked, &dlg, [&dlg, i] { dlg.done(i + 1); });
        left += buttonWidth + 10;
        bottom = top + h;
    }
    return bottom;
}

int RunButtonDialog(TQivButtonDialog& dlg)
{
    CenterOnMainForm(dlg);
    QivStandAboveWindowsOnTop(&dlg);
    return dlg.exec() - 1;
}

// The text over one centred row of buttons; the form is as wide as the row needs, at least 200.
TQivMessageAnswer ShowButtonDialog(const TQivMessageRequest& ARequest)
{
    TQivButtonDialog dlg;
    dlg.setWindowTitle(CaptionOf(ARequest.Caption));
    const QFontMetrics fm(dlg.font());
    const int buttonWidth = ButtonWidth(fm, ARequest.Buttons);
    const int rowWidth = int(ARequest.Buttons.size()) * (buttonWidth + 10);
    const int formWidth = qMax(rowWidth + 20, 200);

    auto* label = new QLabel(ARequest.Text, &dlg);
    label->setObjectName(QStringLiteral("Label"));
    const int labelWidth = formWidth - 20;
    const int textWidth = TextWidth(fm, ARequest.Text);
    int labelHeight = fm.height();
    if (textWidth > labelWidth) {
        label->setWordWrap(true);
        labelHeight = (textWidth / labelWidth + 3) * fm.height();
    } else {
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    label->setGeometry(10, 10, labelWidth, labelHeight);

    const int bottom = AddButtonRow(dlg, ARequest.Buttons, formWidth, 10 + labelHeight + 10, buttonWidth,
                                    ARequest.CancelIndex, ARequest.DefaultIndex);
    dlg.setFixedSize(formWidth, bottom + 10);
    return {RunButtonDialog(dlg), false};
}

// The 450-wide message with the icon of its type, the text, the check box when asked for, and
// the row of buttons.
TQivMessageAnswer ShowHideableDialog(const TQivMessageRequest& ARequest)
{
    TQivButtonDialog dlg;
    dlg.setWindowTitle(CaptionOf(ARequest.Caption));
    const int formWidth = 450;
    const QFontMetrics fm(dlg.font());

    if (ARequest.Type != mtCustom) {
        auto* image = new QLabel(&dlg);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(dlg.style()->standardIcon(StandardIconOf(ARequest.Type), nullptr, &dlg).pixmap(32, 32));
        image->setGeometry(10, 10, 32, 32);
    }
    const int buttonWidth = ButtonWidth(fm, ARequest.Buttons);

    auto* label = new QLabel(ARequest.Text, &dlg);
    label->setObjectName(QStringLiteral("Label"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int labelWidth = formWidth - 60 - 20;
    const int textWidth = TextWidth(fm, ARequest.Text);
    int labelHeight = 2 * fm.height();
    if (textWidth > labelWidth)
        labelHeight = (textWidth / labelWidth + 2) * fm.height();
    label->setGeometry(60, 10, labelWidth, labelHeight);
    int bottom = 10 + labelHeight;

    QCheckBox* check = nullptr;
    if (!ARequest.CheckBox.isEmpty()) {
        check = new QCheckBox(ARequest.CheckBox, &dlg);
        check->setObjectName(QStringLiteral("CheckBox"));
        const int h = qMax(17, check->sizeHint().height());
        const int w = qMax(TextWidth(fm, ARequest.CheckBox) + 20, check->sizeHint().width());
        check->setGeometry(10, bottom + 15, w, h);
        bottom = bottom + 15 + h;
    }
    bottom = AddButtonRow(dlg, ARequest.Buttons, formWidth, bottom + 10, buttonWidth, ARequest.CancelIndex,
                          ARequest.DefaultIndex);
    dlg.setFixedSize(formWidth, bottom + 10);
    const int index = RunButtonDialog(dlg);
    return {index, check && check->isChecked()};
}

} // namespace

void QivStandAboveWindowsOnTop(QWidget* ADialog)
{
    if (!ADialog)
        return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != ADialog && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            ADialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            return;
        }
}

TQivMessageAnswer TQivDialogInteraction::ShowMessage(const TQivMessageRequest& ARequest)
{
    switch (ARequest.Form) {
    case mfButtons: return ShowButtonDialog(ARequest);
    case mfHideable: return ShowHideableDialog(ARequest);
    case mfMessageBox: break;
    }
    return ShowMessageBox(ARequest);
}

bool TQivDialogInteraction::InputText(const QString& ACaption, const QString& APrompt, QString& AValue, bool APassword)
{
    QInputDialog dlg(DialogParent());
    dlg.setWindowTitle(CaptionOf(ACaption));
    dlg.setLabelText(APrompt);
    dlg.setTextEchoMode(APassword ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setTextValue(AValue);
    dlg.setOkButtonText(QivButton::OK);
    dlg.setCancelButtonText(QivButton::Cancel);
    QivStandAboveWindowsOnTop(&dlg);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    AValue = dlg.textValue();
    return true;
}

bool TQivDialogInteraction::ChooseFromList(const QString& ACaption, const QString& APrompt, const QStringList& AItems,
                                           int& AIndex)
{
    QInputDialog dlg(DialogParent());
    dlg.setWindowTitle(CaptionOf(ACaption));
    dlg.setLabelText(APrompt);
    dlg.setComboBoxItems(AItems);
    dlg.setComboBoxEditable(false);
    if (InRange(AIndex, AItems))
        dlg.setTextValue(AItems[AIndex]);
    dlg.setOkButtonText(QivButton::OK);
    dlg.setCancelButtonText(QivButton::Cancel);
    QivStandAboveWindowsOnTop(&dlg);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The entry's position, also when two entries read the same.
    const auto* combo = dlg.findChild<QComboBox*>();
    const int index = combo ? combo->currentIndex() : int(AItems.indexOf(dlg.textValue()));
    if (index < 0)
        return false;
    AIndex = index;
    return true;
}

bool TQivDialogInteraction::ExecuteForm(TQivFormRequest& ARequest)
{
    return ARequest.ShowForm();
}

namespace {

// Ends the modal wait of a window once it is no longer shown. A minimised window stays shown.
class TModalWindowWatch : public QObject {
public:
    TModalWindowWatch(QWidget* AWindow, QEventLoop& ALoop) : fWindow(AWindow), fLoop(ALoop)
    {
        AWindow->installEventFilter(this);
        connect(AWindow, &QObject::destroyed, &ALoop, &QEventLoop::quit);
    }
    ~TModalWindowWatch() override
    {
        if (fWindow)
            fWindow->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AWatched == fWindow && AEvent->type() == QEvent::Hide && (!AEvent->spontaneous() || !fWindow->isVisible()))
            fLoop.quit();
        return false;
    }

private:
    QPointer<QWidget> fWindow;
    QEventLoop& fLoop;
};

} // namespace

void QivFitWindowToScreen(QWidget* AWindow, const QRect& AArea)
{
    if (!AWindow)
        return;
    QRect area = AArea;
    if (area.isEmpty()) {
        const QWidget* parent = AWindow->parentWidget() ? AWindow->parentWidget()->window() : nullptr;
        QScreen* screen = parent && parent->isVisible() ? parent->screen() : AWindow->screen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    QMargins frame;
    if (AWindow->isVisible()) {
        const QRect outer = AWindow->frameGeometry(), inner = AWindow->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    } else if (AWindow->isWindow()) {
        // The frame as the window system tells it for the window made, and room for a title bar
        // where it tells none yet.
        AWindow->winId();
        if (const QWindow* handle = AWindow->windowHandle())
            frame = handle->frameMargins();
        frame.setTop(std::max(frame.top(), AWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, AWindow)));
    }
    // Laid out as it will be shown: a window that was never sized takes the size its content
    // asks, as it would when shown.
    AWindow->ensurePolished();
    if (QLayout* layout = AWindow->layout())
        layout->activate();
    if (!AWindow->testAttribute(Qt::WA_Resized))
        AWindow->adjustSize();
    const QSize room = area.size().shrunkBy(frame);
    if (AWindow->width() > room.width() || AWindow->height() > room.height())
        AWindow->resize(AWindow->size().boundedTo(room));
    if (AWindow->testAttribute(Qt::WA_Moved) || AWindow->isVisible()) {
        const QRect outer = AWindow->geometry().marginsAdded(frame);
        const int x = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
        const int y = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
        if (x != outer.left() || y != outer.top())
            AWindow->move(AWindow->pos() + QPoint(x - outer.left(), y - outer.top()));
    }
}

bool QivExecDialog(QDialog* ADialog)
{
    QIV_ASSERT(ADialog != nullptr);
    QivFitWindowToScreen(ADialog);
    QivStandAboveWindowsOnTop(ADialog);
    return ADialog->exec() == QDialog::Accepted;
}

void QivShowModalWindow(QWidget* AWindow)
{
    QIV_ASSERT(AWindow != nullptr);
    QPointer<QWidget> window(AWindow);
    const Qt::WindowModality modality = window->windowModality();
    if (!window->isVisible()) {
        window->setWindowModality(Qt::ApplicationModal);
        QivFitWindowToScreen(window);
    }
    QivStandAboveWindowsOnTop(window);
    // The interaction service's own modal wait: the caller goes on only once the window is
    // closed, as after a dialog's exec().
    QEventLoop loop;
    TModalWindowWatch watch(window, loop);
    window->show();
    window->raise();
    window->activateWindow();
    if (window && window->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (window && !window->isVisible())
        window->setWindowModality(modality);
}

void TQivWaitRequest::Finish()
{
    fFinished = true;
    if (fLoop)
        fLoop->quit();
}

namespace {

bool IsUserInput(const QEvent* AEvent)
{
    // The window system's close (the title bar's button); the program's own closes go on.
    if (AEvent->type() == QEvent::Close)
        return AEvent->spontaneous();
    return QivIsUserInput(AEvent);
}

// While a wait without the user's input stands, input reaches only the window that was modal as
// it began (the window of the work waited for, which stands above the program) and the questions
// put meanwhile (modal windows shown since); everywhere else it is dropped, as a modal window
// drops it, never kept to act once the wait is over.
class TInputOnlyForTheWait : public QObject {
public:
    explicit TInputOnlyForTheWait(const QList<QPointer<QObject>>& AReaching)
        : fWindow(AReaching.isEmpty() ? QApplication::activeModalWidget() : nullptr), fReaching(AReaching)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isModal() && w->isVisible())
                fModalBefore << w;
        qApp->installEventFilter(this);
    }
    ~TInputOnlyForTheWait() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (!IsUserInput(AEvent) || Reaches(AWatched))
            return false;
        AEvent->ignore(); // a close refused
        return true;
    }

private:
    bool Reaches(QObject* AReceiver) const
    {
        // A shortcut goes to its action: it is the input of the widgets that show the action.
        if (auto* action = qobject_cast<QAction*>(AReceiver)) {
            const QList<QObject*> shownIn = action->associatedObjects();
            for (QObject* shown : shownIn)
                if (shown->isWidgetType() && Reaches(shown))
                    return true;
            if (!shownIn.isEmpty() || !action->parent())
                return false;
        }
        QObject* o = AReceiver;
        while (o && !o->isWidgetType())
            o = o->parent();
        // The window system's window of a widget passes the input on to the widget, which is
        // judged then.
        if (!o)
            return true;
        auto* widget = static_cast<QWidget*>(o);
        for (QWidget* w = widget; w; w = w->parentWidget())
            if ((fWindow && w == fWindow) || fReaching.contains(w))
                return true;
        QWidget* window = widget->window();
        return window->isModal() && window->isVisible() && !fModalBefore.contains(window);
    }

    QPointer<QWidget> fWindow;
    QList<QPointer<QObject>> fReaching;
    QList<QPointer<QWidget>> fModalBefore;
};

} // namespace

bool TQivWaitRequest::ShowForm()
{
    if (fFinished)
        return true;
    // The interaction service's wait for work on the task runner: the work itself runs on its
    // task; this loop only keeps the windows painted and delivers what the task sends the GUI
    // thread (its progress, its questions, its end) until Finish.
    std::optional<TInputOnlyForTheWait> blocked;
    if (!UserInput)
        blocked.emplace(Reaching);
    QEventLoop loop;
    fLoop = &loop;
    loop.exec(QEventLoop::AllEvents);
    fLoop = nullptr;
    return fFinished;
}

void QivInstallDialogInteraction()
{
    QivSetInteraction(std::make_shared<TQivDialogInteraction>());
}

namespace {

// While a question about the statement that holds the GUI thread stands, its window runs events,
// but the statement under it still holds its session. The program's timers wait meanwhile: a timer event for
// anything outside the question's window is held back, and the timer, still running, fires at
// its next interval after the answer (a single-shot one too: it stops only as it fires). A
// queued call cannot be held back without losing it: if it reaches the busy session, its
// statement ends with the silent abort (see TOracleSession::SetLongStatementQuestion).
class TTimersWaitForTheQuestion : public QObject {
public:
    TTimersWaitForTheQuestion() { qApp->installEventFilter(this); }
    ~TTimersWaitForTheQuestion() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::Timer)
            return false;
        const QWidget* question = QApplication::activeModalWidget();
        for (const QObject* o = AWatched; o; o = o->parent())
            if (o == question)
                return false;
        return true;
    }
};


const bool gWaitingStatementQuestionGuarded = (QivSetWaitingStatementQuestionGuard([](const std::function<void()>& AQuestion) {
    TTimersWaitForTheQuestion timersWait;
    AQuestion();
}), true);

} // namespace
