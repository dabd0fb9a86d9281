#pragma once
// Asks before an operation runs; the user may ask not to be asked again for that operation
// during this run of the program.
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class TQivConfirmOperationRequest;

class TfrmBekreftOperasjon : public QDialog {
    Q_OBJECT
public:
    // Shows the request's operation; the tick of the check box goes back into the request
    // whichever button closes the form.
    explicit TfrmBekreftOperasjon(TQivConfirmOperationRequest& i_request, QWidget* parent = nullptr);
    // Shows the form modally; true when the user confirmed.
    static bool Execute(TQivConfirmOperationRequest& i_request);

    void done(int r) override;

    QPlainTextEdit* memOperationCaption = nullptr;
    QCheckBox* chkDisableConfirmation = nullptr;

private:
    TQivConfirmOperationRequest& fRequest;
};
