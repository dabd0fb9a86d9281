/*
 * Asks the user to confirm an operation and carries one more answer back: whether to skip the
 * question next time. The request goes in through the registered function and Execute, the yes or
 * no returns as a bool, and the tick is written into the request itself.
 */
#include "meta/widgets/F_BekreftOperasjon.h"

#include "basis/widgets/QIV_InteractionDialogs.h"
#include "meta/QIV_MetaData_Operations_Imp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Keeps a reference to the request, which must outlive the form; Execute ensures this by holding
// the form on its own stack.
TfrmBekreftOperasjon::TfrmBekreftOperasjon(TQivConfirmOperationRequest& i_request, QWidget* parent)
    : QDialog(parent), fRequest(i_request)
{
    setObjectName(QStringLiteral("frmBekreftOperasjon"));
    setWindowTitle(QStringLiteral("Bekreft operasjon"));
    setFixedSize(357, 180);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Er du sikker på at du ønsker å utføre operasjonen:"), this));
    memOperationCaption = new QPlainTextEdit(this);
    memOperationCaption->setObjectName(QStringLiteral("memOperationCaption"));
    memOperationCaption->setReadOnly(true);
    memOperationCaption->setFrameShape(QFrame::NoFrame);
    memOperationCaption->setPlainText(fRequest.Caption);
    layout->addWidget(memOperationCaption);
    chkDisableConfirmation = new QCheckBox(QStringLiteral("Ikke be om bekreftelse neste gang"), this);
    chkDisableConfirmation->setObjectName(QStringLiteral("chkDisableConfirmation"));
    // Starts from the request's value, so an untouched box writes the same value back.
    chkDisableConfirmation->setChecked(fRequest.DisableConfirmation);
    layout->addWidget(chkDisableConfirmation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Avbryt"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// QDialog sends both accept and reject through done, so this one place catches every way of
// closing, Esc included. The tick is therefore kept even when the answer is no.
void TfrmBekreftOperasjon::done(int r)
{
    fRequest.DisableConfirmation = chkDisableConfirmation->isChecked();
    QDialog::done(r);
}

bool TfrmBekreftOperasjon::Execute(TQivConfirmOperationRequest& i_request)
{
    TfrmBekreftOperasjon form(i_request, QApplication::activeWindow());
    QivStandAboveWindowsOnTop(&form);
    // By the time exec returns, done has already updated the request.
    return form.exec() == QDialog::Accepted;
}

namespace {
// Runs during static initialization, so the form is registered without a call from elsewhere.
const bool gFormRegistered = QivRegisterForm<TQivConfirmOperationRequest>([](TQivConfirmOperationRequest& ARequest) { return TfrmBekreftOperasjon::Execute(ARequest); });
} // namespace
