/*
 * Edits the fields of a TToparkPersonRequest in place: the constructor fills the controls from it
 * and done() copies them back when the dialog closes. The request is changed on a cancel too, so
 * the dialog's result, not the fields, tells whether the user confirmed. NyPerson() goes through
 * ToparkNyPerson, and Show() is the handler registered for the request.
 */
#include "topark/widgets/F_ToparkPerson.h"

#include "basis/widgets/QIV_InteractionDialogs.h"
#include "topark/widgets/F_VelgFraDatasett.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmToparkPerson::TfrmToparkPerson(TToparkPersonRequest& ARequest, QWidget* AParent)
    : QDialog(AParent), fRequest(ARequest)
{
    setObjectName(QStringLiteral("frmToparkPerson"));
    setWindowTitle(ToparkPersonCaption);
    resize(380, 170);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    txtNavn = new QLineEdit(ARequest.Navn, this);
    txtNavn->setObjectName(QStringLiteral("txtNavn"));
    txtAdresse = new QLineEdit(ARequest.Adresse, this);
    txtAdresse->setObjectName(QStringLiteral("txtAdresse"));
    txtStilling = new QLineEdit(ARequest.Stilling, this);
    txtStilling->setObjectName(QStringLiteral("txtStilling"));
    form->addRow(QStringLiteral("Navn"), txtNavn);
    form->addRow(QStringLiteral("Adresse"), txtAdresse);
    form->addRow(QStringLiteral("Stilling"), txtStilling);
    layout->addLayout(form);
    chkInstitutt = new QCheckBox(QStringLiteral("Organisasjon/Institusjon"), this);
    chkInstitutt->setObjectName(QStringLiteral("chkInstitutt"));
    // Lets the user click back to the grayed state; the request carries a Qt::CheckState, so
    // grayed stays distinct from unchecked.
    chkInstitutt->setTristate(true);
    chkInstitutt->setCheckState(ARequest.Institutt);
    layout->addWidget(chkInstitutt);
    layout->addLayout(ToparkOkAvbrytKnapper(this, btnOK, btnAvbryt));
    // Connected after the slot that calls reject(), so it runs second: done() has already copied
    // the fields when the flag is set.
    connect(btnAvbryt, &QPushButton::clicked, this, [this] { fRequest.Avbrutt = true; });
}

// accept() and reject() both end in done(), which makes this the one place where the controls are
// read.
void TfrmToparkPerson::done(int r)
{
    fRequest.Navn = txtNavn->text();
    fRequest.Adresse = txtAdresse->text();
    fRequest.Stilling = txtStilling->text();
    fRequest.Institutt = chkInstitutt->checkState();
    QDialog::done(r);
}

int TfrmToparkPerson::NyPerson(TTopark* i_toparkPackage, QString& io_navn)
{
    return ToparkNyPerson(i_toparkPackage, io_navn);
}

bool TfrmToparkPerson::Show(TToparkPersonRequest& ARequest)
{
    TfrmToparkPerson form(ARequest, QApplication::activeWindow());
    return QivExecDialog(&form);
}

namespace {
const bool gFormRegistered = QivRegisterForm<TToparkPersonRequest>(
    [](TToparkPersonRequest& ARequest) { return TfrmToparkPerson::Show(ARequest); });
} // namespace
