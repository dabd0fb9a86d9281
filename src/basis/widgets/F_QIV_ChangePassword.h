#pragma once
// The form in which the user changes the password of a session: the old password once and the
// new one twice. OK keeps the form open, with a warning, until the answer can be used.
#include "basis/QIV_DOABasis.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmQivChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmQivChangePassword(TQivChangePasswordRequest& ARequest, QWidget* AParent = nullptr);

    QLineEdit* EditOldPassword = nullptr;
    QLineEdit* EditNewPassword = nullptr;
    QLineEdit* EditConfirmation = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

private:
    void OKClicked();
    TQivChangePasswordRequest& fRequest;
};
