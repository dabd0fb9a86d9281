/*
 * Asks the user to confirm a drastic operation in a small modal form, and registers itself to
 * answer such requests when the program starts. A request reaches the registered function, which
 * calls Execute; that builds the form from the request's caption, waits for a button and returns
 * the answer as a bool.
 */
#include "meta/widgets/F_BekreftDrastiskOperasjon.h"

#include "basis/widgets/QIV_InteractionDialogs.h"
#include "meta/QIV_MetaData_Operations_Imp.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBekreftDrastiskOperasjon::TfrmBekreftDrastiskOperasjon(const TQivConfirmDrasticOperationRequest& i_request,
                                                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBekreftDrastiskOperasjon"));
    setWindowTitle(QStringLiteral("Bekreft *DRASTISK* operasjon"));
    setFixedSize(333, 204);
    auto* layout = new QVBoxLayout(this);
    auto* warning = new QLabel(QStringLiteral("Drastisk operasjon!"), this);
    warning->setStyleSheet(QStringLiteral("font-weight: bold; color: red;"));
    layout->addWidget(warning);
    layout->addWidget(new QLabel(QStringLiteral("Er du sikker på at du ønsker å utføre operasjonen:"), this));
    memOperationCaption = new QPlainTextEdit(this);
    memOperationCaption->setObjectName(QStringLiteral("memOperationCaption"));
    memOperationCaption->setReadOnly(true);
    memOperationCaption->setFrameShape(QFrame::NoFrame);
    // Set as plain text, so characters such as "<" in a caption are shown and not read as markup.
    memOperationCaption->setPlainText(i_request.Caption);
    layout->addWidget(memOperationCaption);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Avbryt"));
    // These two connections turn the buttons into the result that exec returns.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The form lives on the stack and is gone when the answer returns. Closing it by Esc or the title
// bar counts as a no.
bool TfrmBekreftDrastiskOperasjon::Execute(TQivConfirmDrasticOperationRequest& i_request)
{
    TfrmBekreftDrastiskOperasjon form(i_request, QApplication::activeWindow());
    // Must come before exec, which does not return until the form is closed.
    QivStandAboveWindowsOnTop(&form);
    return form.exec() == QDialog::Accepted;
}

namespace {
// The constant exists for its initializer, which registers the form before any code asks.
const bool gFormRegistered = QivRegisterForm<TQivConfirmDrasticOperationRequest>([](TQivConfirmDrasticOperationRequest& ARequest) { return TfrmBekreftDrastiskOperasjon::Execute(ARequest); });
} // namespace
