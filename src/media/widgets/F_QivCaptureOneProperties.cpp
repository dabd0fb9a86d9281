/*
 * Edits the settings of an upload object in a modal dialog. The fields are filled from the object
 * when the dialog is built, and the buttons then change only the dialog's own fields and controls.
 * ExecuteModal copies these back and saves the settings once the dialog has been accepted; a
 * cancelled dialog leaves the object's settings as they were. The chosen media card table and
 * relation live in two members, since the controls show only their texts.
 */
#include "media/widgets/F_QivCaptureOneProperties.h"

#include "basis/widgets/L1FileEx.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "media/widgets/F_BildeInnlegging_Forvalg.h"
#include "meta/QIV_MetaData.h"
#include "ui_F_QivCaptureOneProperties.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString IngenMediakorttype =
    QStringLiteral("Velg først hvilken mediakort-type bildene skal lastes opp til (\"Endre...\").");

// Runs during static initialization, so code that sends the request reaches the dialog without
// knowing its class.
const bool registered = QivRegisterForm<TQivCaptureOnePropertiesRequest>([](TQivCaptureOnePropertiesRequest& ARequest) {
    return TfrmCaptureOneProperties::ExecuteModal(ARequest.Opplastingsobjekt);
});

} // namespace

TfrmCaptureOneProperties::TfrmCaptureOneProperties(QWidget* AParent,
                                                   const QivRef<IQivMediaAutoOpplasting>& i_opplastingsobjekt)
    : QDialog(AParent), ui(std::make_unique<Ui::TfrmCaptureOneProperties>()), fOpplastingsobjekt(i_opplastingsobjekt)
{
    (void)registered;
    QIV_ASSERT(fOpplastingsobjekt != nullptr);
    // One of the two tables is enough. Fyll hides the relation group when the collection card
    // table is absent, and Endre requires that table.
    QIV_ASSERT(fOpplastingsobjekt->GetSamlingskortTabell() != nullptr || fOpplastingsobjekt->GetMediakortTabell() != nullptr);
    ui->setupUi(this);
    txtCaptureOneFilename = ui->txtCaptureOneFilename;
    txtRawPath = ui->txtRawPath;
    txtDevelopPath = ui->txtDevelopPath;
    txtTransferredPath = ui->txtTransferredPath;
    txtMediakort = ui->txtMediakort;
    txtRelasjon = ui->txtRelasjon;
    cboRawExtension = ui->cboRawExtension;
    memXMLScript = ui->memXMLScript;
    grpMediakortRelasjon = ui->grpMediakortRelasjon;
    btnCaptureOneFilename = ui->btnCaptureOneFilename;
    btnRawPath = ui->btnRawPath;
    btnDevelopPath = ui->btnDevelopPath;
    btnTransferredPath = ui->btnTransferredPath;
    btnRedigerXML = ui->btnRedigerXML;
    btnEndre = ui->btnEndre;
    btnOk = ui->btnOk;
    btnAvbryt = ui->btnAvbryt;

    connect(btnCaptureOneFilename, &QToolButton::clicked, this, [this] { QivRunCommand([this] { VelgProgram(); }); });
    // Each lambda takes its own copy of the edit pointer, since the loop's variables are gone by
    // the time a button is clicked.
    for (auto [button, edit] : {std::pair{btnRawPath, txtRawPath}, std::pair{btnDevelopPath, txtDevelopPath},
                                std::pair{btnTransferredPath, txtTransferredPath}})
        connect(button, &QToolButton::clicked, this, [edit] { QivRunCommand([edit] { L1SelectDirectoryForEdit(edit); }); });
    connect(btnRedigerXML, &QPushButton::clicked, this, [this] { QivRunCommand([this] { RedigerXML(); }); });
    connect(btnEndre, &QPushButton::clicked, this, [this] { QivRunCommand([this] { Endre(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAvbryt, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last, as it writes to the control pointers taken from the ui above.
    Fyll();
}

// Defined here, where the generated Ui class is fully known, because unique_ptr needs the complete
// type to delete it.
TfrmCaptureOneProperties::~TfrmCaptureOneProperties() = default;

bool TfrmCaptureOneProperties::ExecuteModal(const QivRef<IQivMediaAutoOpplasting>& i_opplastingsobjekt)
{
    TfrmCaptureOneProperties form(QApplication::activeWindow(), i_opplastingsobjekt);
    TQivDialogRequest<TfrmCaptureOneProperties> request(&form);
    // Both must hold: the request was carried out, and the dialog itself ended as accepted.
    const bool ok = QivInteraction().ExecuteForm(request) && form.result() == QDialog::Accepted;
    // The focus leaves the closed window while all of it is there: a control that still holds it
    // would hand it on while the window's controls are being freed, and whoever follows the focus
    // would find the window half gone.
    if (QWidget* focus = QApplication::focusWidget(); focus && form.isAncestorOf(focus))
        focus->clearFocus();
    if (!ok)
        return false;
    // The form is still alive here, so its controls can be read after it has closed. The object
    // must get the values before SaveSettings stores them.
    form.SkrivTilbake();
    i_opplastingsobjekt->SaveSettings();
    return true;
}

void TfrmCaptureOneProperties::Fyll()
{
    fMediakortTabell = fOpplastingsobjekt->GetMediakortTabell();
    txtCaptureOneFilename->setText(fOpplastingsobjekt->GetCaptureOneFilename());
    txtRawPath->setText(fOpplastingsobjekt->GetRawPath());
    txtDevelopPath->setText(fOpplastingsobjekt->GetDevelopPath());
    txtTransferredPath->setText(fOpplastingsobjekt->GetTransferredPath());
    // The stored extension as it stands; the default is not shown.
    cboRawExtension->setCurrentIndex(-1);
    // Follows the index change, because index -1 empties the edit field. An extension missing from
    // the list is therefore shown too.
    cboRawExtension->setEditText(fOpplastingsobjekt->GetRawExtension());
    memXMLScript->setPlainText(fOpplastingsobjekt->GetXMLScript());
    // A collection card table decides whether there is a relation to edit. Without one the group
    // is hidden and the relation id stays 0.
    const bool samlingsobjekt = fOpplastingsobjekt->GetSamlingskortTabell() != nullptr;
    grpMediakortRelasjon->setVisible(samlingsobjekt);
    if (samlingsobjekt) {
        fRelasjonID = fOpplastingsobjekt->GetSamlingsobjektMediagruppeRelasjonID();
        txtRelasjon->setText(fOpplastingsobjekt->GetRelasjonTekst());
        txtMediakort->setText(fOpplastingsobjekt->GetMediakortTypeTekst());
    } else {
        fRelasjonID = 0;
    }
}

// Paths are trimmed, so a field of blanks is stored as empty; the extension and the XML text are
// stored exactly as they stand.
void TfrmCaptureOneProperties::SkrivTilbake()
{
    fOpplastingsobjekt->SetCaptureOneFilename(txtCaptureOneFilename->text().trimmed());
    fOpplastingsobjekt->SetRawPath(txtRawPath->text().trimmed());
    fOpplastingsobjekt->SetDevelopPath(txtDevelopPath->text().trimmed());
    fOpplastingsobjekt->SetTransferredPath(txtTransferredPath->text().trimmed());
    fOpplastingsobjekt->SetRawExtension(cboRawExtension->currentText());
    fOpplastingsobjekt->SetXMLScript(memXMLScript->toPlainText());
    fOpplastingsobjekt->SetMediakortTabell(fMediakortTabell);
    // The same condition as in Fyll: without a collection card table, the 0 set there must not be
    // written over the object's relation.
    if (fOpplastingsobjekt->GetSamlingskortTabell())
        fOpplastingsobjekt->SetSamlingsobjektMediagruppeRelasjonID(fRelasjonID);
}

void TfrmCaptureOneProperties::VelgProgram()
{
    TQivVelgFilerRequest request;
    request.Caption = ui->lblCaptureOneFilename->text();
    request.Filter = QStringLiteral("Programmer (*)");
    request.Single = true;
    // The file dialog starts in the folder of the present program: "/opt/tools/app" gives
    // "/opt/tools". With an empty field the request keeps its default folder.
    if (!txtCaptureOneFilename->text().trimmed().isEmpty())
        request.Folder = QFileInfo(txtCaptureOneFilename->text().trimmed()).absolutePath();
    if (QivInteraction().ExecuteForm(request) && !request.Files.isEmpty())
        txtCaptureOneFilename->setText(request.Files.first());
}

// Edits the text in the memo, including changes not yet saved, and replaces it only if the editor
// answers true. Without a media card table it throws the message instead of opening the editor.
void TfrmCaptureOneProperties::RedigerXML()
{
    // The process string is made for the media card type chosen here, also before OK.
    if (fMediakortTabell == nullptr)
        throw Exception(IngenMediakorttype);
    QivRef<IQivDBServices> services;
    fOpplastingsobjekt->GetDBServices(services);
    QString xml;
    if (TfrmBildeInnlegging::RedigerXMLOppsett(services, fMediakortTabell, memXMLScript->toPlainText(), xml))
        memXMLScript->setPlainText(xml);
}

// Lets the user choose relation and media card type together. The locals receive the answer, so a
// cancelled choice leaves both members and both texts untouched.
void TfrmCaptureOneProperties::Endre()
{
    QIV_ASSERT(fOpplastingsobjekt->GetSamlingskortTabell() != nullptr);
    QivRef<IQivDBServices> services;
    fOpplastingsobjekt->GetDBServices(services);
    TQivMetaData_Table* tabell = nullptr;
    int relasjon = 0;
    if (!TfrmBildeInnlegging_Forvalg::Execute(services, fOpplastingsobjekt->GetSamlingskortTabell(), tabell, relasjon))
        return;
    fRelasjonID = relasjon;
    fMediakortTabell = tabell;
    // The texts are looked up by the new ids, because the upload object keeps its old values until
    // SkrivTilbake.
    txtRelasjon->setText(fOpplastingsobjekt->GetRelasjonTekstFor(relasjon));
    // A null table gives an empty text, and RedigerXML will then refuse until a type is chosen.
    txtMediakort->setText(tabell ? fOpplastingsobjekt->GetMediakortTypeTekstFor(tabell->ID()) : QString());
}
