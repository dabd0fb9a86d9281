/*
 * Asks for the old password and the new one with its confirmation, and puts the answer into the
 * caller's request. The constructor fills the fields from the request, and OKClicked writes them
 * back, lets the request judge them and closes the form only when it finds no problem. A
 * registration at program start ties the form to its request type, so that code asking for a
 * password change need not know this class.
 */
#include "basis/widgets/F_QIV_ChangePassword.h"

#include "basis/widgets/QIV_InteractionDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmQivChangePassword::TfrmQivChangePassword(TQivChangePasswordRequest& ARequest, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fRequest(ARequest)
{
    setObjectName(QStringLiteral("frmQivChangePassword"));
    setWindowTitle(QivChangePasswordCaption);
    auto* form = new QFormLayout(this);
    EditOldPassword = new QLineEdit(fRequest.OldPassword);
    EditOldPassword->setObjectName(QStringLiteral("EditOldPassword"));
    EditNewPassword = new QLineEdit(fRequest.NewPassword);
    EditNewPassword->setObjectName(QStringLiteral("EditNewPassword"));
    EditConfirmation = new QLineEdit(fRequest.Confirmation);
    EditConfirmation->setObjectName(QStringLiteral("EditConfirmation"));
    // Masked before the form is shown, since the fields may already hold passwords from the
    // request.
    for (QLineEdit* e : {EditOldPassword, EditNewPassword, EditConfirmation})
        e->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Gammelt passord:"), EditOldPassword);
    form->addRow(QStringLiteral("Nytt passord:"), EditNewPassword);
    form->addRow(QStringLiteral("Bekreft nytt passord:"), EditConfirmation);
    auto* buttons = new QDialogButtonBox;
    ButtonOK = buttons->addButton(QivButton::OK, QDialogButtonBox::AcceptRole);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = buttons->addButton(QivButton::Cancel, QDialogButtonBox::RejectRole);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK does not go straight to accept as Cancel goes to reject; the answer must pass the check
    // in OKClicked first.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmQivChangePassword::OKClicked);
}

void TfrmQivChangePassword::OKClicked()
{
    // The request itself does the checking, so the fields are copied into it first. An answer that
    // is refused therefore stays in the request, even if the user then cancels.
    fRequest.OldPassword = EditOldPassword->text();
    fRequest.NewPassword = EditNewPassword->text();
    fRequest.Confirmation = EditConfirmation->text();
    const QString problem = fRequest.Problem();
    if (problem.isEmpty())
        accept();
    else
        QivWarn(problem, windowTitle());
}

namespace {
// The constant exists for the side effect of its initialiser, which registers the function before
// main runs. A new form is made for each request, and the function answers true only when the form
// was accepted.
const bool gFormRegistered = QivRegisterForm<TQivChangePasswordRequest>([](TQivChangePasswordRequest& ARequest) {
    TfrmQivChangePassword form(ARequest);
    QivStandAboveWindowsOnTop(&form);
    return form.exec() == QDialog::Accepted;
});
} // namespace
