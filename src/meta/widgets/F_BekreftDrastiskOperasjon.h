#pragma once
// Asks before a drastic operation runs, every time.
#include <QDialog>

class QPlainTextEdit;
class TQivConfirmDrasticOperationRequest;

class TfrmBekreftDrastiskOperasjon : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBekreftDrastiskOperasjon(const TQivConfirmDrasticOperationRequest& i_request,
                                          QWidget* parent = nullptr);
    // Shows the form modally; true when the user confirmed.
    static bool Execute(TQivConfirmDrasticOperationRequest& i_request);

    QPlainTextEdit* memOperationCaption = nullptr;
};
