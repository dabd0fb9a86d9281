/*
 * Builds the window once in the constructor and from then on works through the three controls it
 * keeps. A cancel key, a close request and a mouse click all end in the button's clicked signal,
 * then ButtonClick, then OnCancel. That happens while CheckCancel processes events, so OnCancel
 * can run in the middle of a getter or setter. The window does not hide itself on cancel; the
 * owner of the loop has to do that with SetVisible(false). LayoutButton must run after a change of
 * width, caption or button visibility, because the window's height and the button's place are
 * computed there.
 */
#include "shell/QIV_ProgressDialog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

// The window: Escape, Enter and closing it press the cancel button instead of closing.
class TQivProgressDialogForm : public QDialog {
public:
    // Set by the TQivProgressDialog constructor. It is empty until then, so each handler tests it
    // before calling.
    std::function<void()> Cancel;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override
    {
        // The three keys return without reaching QDialog, whose own handling of Escape would
        // reject the dialog. Other keys keep their normal meaning.
        switch (AEvent->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (Cancel)
                Cancel();
            return;
        default:
            QDialog::keyPressEvent(AEvent);
        }
    }
    // QDialog::reject would hide the window. It is deliberately not called here, so a cancel
    // request leaves the window up until SetVisible(false).
    void reject() override
    {
        if (Cancel)
            Cancel();
    }
    void closeEvent(QCloseEvent* AEvent) override
    {
        // An accepted close event would hide the window while the loop is still running.
        AEvent->ignore();
        if (Cancel)
            Cancel();
    }
};

// Returns the first visible QMainWindow found, or nullptr when there is none, as during startup.
// The caller must handle nullptr.
QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

TQivProgressDialog::TQivProgressDialog(QObject* AOwner) : QObject(AOwner)
{
    // The form has no parent widget, so the destructor deletes it, and its child controls go with
    // it. FDialogForm is a QPointer and turns null if the form is destroyed earlier, which makes
    // that delete harmless.
    auto* form = new TQivProgressDialogForm();
    FDialogForm = form;
    form->setObjectName(QStringLiteral("QivProgressDialog"));
    // CustomizeWindowHint drops the default title bar buttons, leaving just the title that is
    // asked for here.
    form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    // While it is shown no other window takes input: the loop that polls it cannot be entered again.
    form->setWindowModality(Qt::ApplicationModal);
    form->resize(400, 120);
    const int clientWidth = 400;
    const int lineHeight = qMax(13, form->fontMetrics().height());

    FLabel = new QLabel(form);
    FLabel->setObjectName(QStringLiteral("Label"));
    FLabel->setGeometry(10, 10, clientWidth - 20, lineHeight);

    FProgressBar = new QProgressBar(form);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setTextVisible(false);
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a line height of
    // 16 the label covers rows 10 to 25, and the bar starts at 25 + 1 + 10 = 36.
    FProgressBar->setGeometry(10, FLabel->geometry().bottom() + 1 + 10, clientWidth - 20,
                              FProgressBar->sizeHint().height());

    FButton = new QPushButton(QStringLiteral("&Cancel"), form);
    FButton->setObjectName(QStringLiteral("Button"));
    // Enter is handled by the form's keyPressEvent, so the button need not become the dialog's
    // default button.
    FButton->setAutoDefault(false);
    FButton->setGeometry(0, FProgressBar->geometry().bottom() + 1 + 20, 75, FButton->sizeHint().height());
    connect(FButton, &QPushButton::clicked, this, [this] { ButtonClick(); });
    // Going through click() gives keys and close requests the same route as the mouse. With the
    // button hidden or disabled they do nothing.
    form->Cancel = [this] {
        if (FButton->isVisible() && FButton->isEnabled())
            FButton->click();
    };
    LayoutButton();
}

TQivProgressDialog::~TQivProgressDialog()
{
    delete FDialogForm;
}

void TQivProgressDialog::ButtonClick()
{
    if (OnCancel)
        OnCancel(this);
}

// Fits the button to its caption, centres it and fixes the window's size around it. It reads the
// form's current width, so a new width must be set before the call.
void TQivProgressDialog::LayoutButton()
{
    const int clientWidth = FDialogForm->width();
    const int textWidth = FButton->fontMetrics().horizontalAdvance(QString(FButton->text()).remove(QLatin1Char('&')));
    // The '&' of the hot key is not drawn and so not measured. A text of 60 pixels gives 70, which
    // is above 64 and is used; a text of 40 gives 50, so the width becomes 75.
    const int buttonWidth = textWidth + 10 > 64 ? textWidth + 10 : 75;
    FButton->setGeometry((clientWidth - buttonWidth) / 2, FButton->y(), buttonWidth, FButton->height());
    // isHidden() tells whether the button itself was hidden, while isVisible() would also be false
    // as long as the window is not shown. Without the button the window ends 20 pixels below the
    // bar.
    const int bottom = !FButton->isHidden() ? FButton->geometry().bottom() + 1 : FProgressBar->geometry().bottom() + 1;
    FDialogForm->setFixedSize(clientWidth, bottom + 20);
}

// Handles waiting events for about 5 ms at most, so frequent property access stays cheap. With the
// window or the button hidden there is nothing to cancel and no events are processed.
void TQivProgressDialog::CheckCancel()
{
    if (!FDialogForm || !FDialogForm->isVisible() || FButton->isHidden())
        return;
    // Only this window takes input while it is shown (it is application modal).
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString TQivProgressDialog::Caption()
{
    CheckCancel();
    return FDialogForm->windowTitle();
}

void TQivProgressDialog::SetCaption(const QString& AValue)
{
    CheckCancel();
    FDialogForm->setWindowTitle(AValue);
}

QString TQivProgressDialog::Message()
{
    CheckCancel();
    return FLabel->text();
}

void TQivProgressDialog::SetMessage(const QString& AValue)
{
    CheckCancel();
    FLabel->setText(AValue);
    // The running loop does not return to the event loop, so the new text is painted now instead
    // of by a later paint event.
    if (FLabel->isVisible())
        FLabel->repaint();
}

int TQivProgressDialog::Min()
{
    CheckCancel();
    return FProgressBar->minimum();
}

void TQivProgressDialog::SetMin(int AValue)
{
    CheckCancel();
    FProgressBar->setMinimum(AValue);
}

int TQivProgressDialog::Max()
{
    CheckCancel();
    return FProgressBar->maximum();
}

void TQivProgressDialog::SetMax(int AValue)
{
    CheckCancel();
    FProgressBar->setMaximum(AValue);
}

int TQivProgressDialog::Position()
{
    CheckCancel();
    return FProgressBar->value();
}

void TQivProgressDialog::SetPosition(int AValue)
{
    CheckCancel();
    // The value is kept inside the bar's range: with 0 to 100, a value of 130 becomes 100. An
    // unchanged value returns early and saves the repaint in tight loops.
    const int value = qBound(FProgressBar->minimum(), AValue, FProgressBar->maximum());
    if (value == FProgressBar->value())
        return;
    FProgressBar->setValue(value);
    if (FProgressBar->isVisible())
        FProgressBar->repaint();
}

int TQivProgressDialog::Step()
{
    CheckCancel();
    return FStep;
}

void TQivProgressDialog::SetStep(int AValue)
{
    CheckCancel();
    FStep = AValue;
}

bool TQivProgressDialog::Smooth()
{
    CheckCancel();
    return FSmooth;
}

void TQivProgressDialog::SetSmooth(bool AValue)
{
    CheckCancel();
    FSmooth = AValue;
}

int TQivProgressDialog::Width()
{
    CheckCancel();
    return FDialogForm->width();
}

void TQivProgressDialog::SetWidth(int AValue)
{
    CheckCancel();
    // The form is resized first because LayoutButton centres the button from its width. A width of
    // 500 gives a label and bar of 480, which keeps the margin of 10 on both sides.
    FDialogForm->setFixedWidth(AValue);
    FLabel->resize(AValue - 20, FLabel->height());
    FProgressBar->resize(AValue - 20, FProgressBar->height());
    LayoutButton();
}

bool TQivProgressDialog::Visible()
{
    CheckCancel();
    return FDialogForm->isVisible();
}

void TQivProgressDialog::SetVisible(bool AValue)
{
    CheckCancel();
    // Only the change from hidden to shown places the window, so a repeated true leaves it where
    // the user has moved it.
    if (AValue && !FDialogForm->isVisible()) {
        // Centred on the main window (or the screen while there is none).
        const QWidget* main = MainWindow();
        const QRect area = main ? main->frameGeometry()
                                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                    : QRect(0, 0, 800, 600));
        FDialogForm->move(area.center() - QPoint(FDialogForm->width() / 2, FDialogForm->height() / 2));
    }
    FDialogForm->setVisible(AValue);
    FLabel->setVisible(AValue);
    if (AValue) {
        // The window is put on the screen now (no input is taken), so that the loop that follows
        // can repaint it without a message loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        FDialogForm->repaint();
    } else if (QWidget* grabber = QWidget::mouseGrabber(); grabber && FDialogForm->isAncestorOf(grabber)) {
        // A control that still held the mouse would go on receiving its events after the window is
        // hidden.
        grabber->releaseMouse();
    }
}

QString TQivProgressDialog::CancelCaption()
{
    CheckCancel();
    return FButton->text();
}

void TQivProgressDialog::SetCancelCaption(const QString& AValue)
{
    CheckCancel();
    FButton->setText(AValue);
    LayoutButton();
}

bool TQivProgressDialog::CancelEnabled() const
{
    // Answers from the button's own setting, so the result is right before the window is shown
    // too.
    return !FButton->isHidden();
}

// Hiding the button also stops CheckCancel from processing events, so this switches off cancelling
// for a stretch of the loop.
void TQivProgressDialog::SetCancelEnabled(bool AValue)
{
    FButton->setVisible(AValue);
    FButton->setEnabled(AValue);
    LayoutButton();
}

void TQivProgressDialog::StepBy(int ADelta)
{
    // Position and SetPosition each run CheckCancel, so OnCancel may be called before the new
    // position is set. SetPosition limits the sum: 95 plus 10 ends at 100 in the default range.
    SetPosition(Position() + ADelta);
}

void TQivProgressDialog::StepIt()
{
    SetPosition(Position() + Step());
}
