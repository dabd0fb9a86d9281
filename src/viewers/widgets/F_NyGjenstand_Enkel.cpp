/*
 * Shows a small form with three line edits and hands what was typed back to the caller.
 * ExecuteModal builds the dialog, fills the edits from its reference arguments, runs it through
 * QivInteraction and copies the texts back only when the form was accepted. The texts are neither
 * trimmed nor checked on the way.
 */
#include "viewers/widgets/F_NyGjenstand_Enkel.h"

#include "basis/QIV_Interaction.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNyGjenstand_Enkel::TfrmNyGjenstand_Enkel(QWidget* i_parent) : QDialog(i_parent)
{
    setObjectName(QStringLiteral("frmNyGjenstand_Enkel"));
    setWindowTitle(QStringLiteral("Opprett gjenstand i fotobasen"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    txtMuseumsnr = new QLineEdit(this);
    txtMuseumsnr->setObjectName(QStringLiteral("txtMuseumsnr"));
    txtUNr = new QLineEdit(this);
    txtUNr->setObjectName(QStringLiteral("txtUNr"));
    txtGjenstand = new QLineEdit(this);
    txtGjenstand->setObjectName(QStringLiteral("txtGjenstand"));
    txtGjenstand->setToolTip(QStringLiteral(
        "Behøver kun å fylles ut dersom ikke denne gjenstanden finnes i arkeologisk eller etnografisk gjenstandsbase"));
    txtGjenstand->setMinimumWidth(320);
    form->addRow(QStringLiteral("Museumsnr"), txtMuseumsnr);
    form->addRow(QStringLiteral("UNr"), txtUNr);
    form->addRow(QStringLiteral("Gjenstand"), txtGjenstand);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    // As the default button, OK is what Enter presses from the edits, so the form can be finished
    // from the keyboard.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TfrmNyGjenstand_Enkel::ExecuteModal(QString& e_museumsNr, QString& e_uNr, QString& e_gjenstand)
{
    TfrmNyGjenstand_Enkel dialog;
    // The arguments work both ways: what the caller passes in is what the user sees first, so a
    // museum number already typed elsewhere need not be typed again.
    dialog.txtMuseumsnr->setText(e_museumsNr);
    dialog.txtUNr->setText(e_uNr);
    dialog.txtGjenstand->setText(e_gjenstand);
    TQivDialogRequest<TfrmNyGjenstand_Enkel> request(&dialog);
    if (!QivInteraction().ExecuteForm(request))
        return false;
    e_museumsNr = dialog.txtMuseumsnr->text();
    e_uNr = dialog.txtUNr->text();
    e_gjenstand = dialog.txtGjenstand->text();
    return true;
}
