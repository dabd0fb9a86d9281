#pragma once
// A small progress window for long loops that run on the GUI thread without a message loop
// (the download of a program file during an upgrade). It shows a message, a progress bar and a
// cancel button, and looks for a click on the button or a cancel key whenever the loop touches
// one of its properties. While it is shown it is the only window that takes input, so the input
// it processes cannot start anything in the program's other windows.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TQivProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit TQivProgressDialog(QObject* AOwner = nullptr);
    ~TQivProgressDialog() override;

    // Every getter and setter first runs CheckCancel (CancelEnabled's own do not).
    QString Caption();
    void SetCaption(const QString& AValue);
    QString Message();
    void SetMessage(const QString& AValue); // repaints the label at once
    int Min();
    void SetMin(int AValue);
    int Max();
    void SetMax(int AValue);
    int Position();
    void SetPosition(int AValue);
    int Step();
    void SetStep(int AValue);
    bool Smooth();
    void SetSmooth(bool AValue);
    int Width();
    void SetWidth(int AValue);
    bool Visible();
    void SetVisible(bool AValue);
    QString CancelCaption();
    void SetCancelCaption(const QString& AValue);
    bool CancelEnabled() const;
    void SetCancelEnabled(bool AValue);
    // Called with the dialog when the cancel button is clicked (or a cancel key pressed).
    std::function<void(TQivProgressDialog*)> OnCancel;

    void StepBy(int ADelta);
    void StepIt();
    // Processes the input waiting for the dialog (only while it is shown with its cancel
    // button): a click on the button, Escape, Enter or the button's hot key cancel.
    void CheckCancel();

    // The window and its controls (for tests and for placing it).
    QDialog* DialogForm() const { return FDialogForm; }
    QLabel* Label() const { return FLabel; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QPushButton* Button() const { return FButton; }

private:
    void LayoutButton();
    void ButtonClick();

    QPointer<QDialog> FDialogForm;
    QProgressBar* FProgressBar = nullptr;
    QLabel* FLabel = nullptr;
    QPushButton* FButton = nullptr;
    int FStep = 10;
    bool FSmooth = false;
};
