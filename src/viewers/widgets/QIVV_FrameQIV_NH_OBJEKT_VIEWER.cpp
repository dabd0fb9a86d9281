/*
 * Binds a form to the datasets of one object's model and runs the commands that create, save,
 * delete, illustrate and label the object. The constructor builds and connects the widgets without
 * needing a session; Init then attaches the session and sets up the picture frames, and LoadObject
 * fills them for the id in FObjectId. fSiste holds the values remembered from the object last
 * shown, for copying into new ones. Barcode commands turn ids into texts, the texts into HTML, and
 * the HTML into a print or a preview. UpdateActions brings the buttons back in line after
 * commands, field edits and changes in the kit.
 */
#include "viewers/widgets/QIVV_FrameQIV_NH_OBJEKT_VIEWER.h"

#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_PictureSource.h"
#include "media/widgets/QIV_ImageView.h"
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"
#include "media/widgets/Fra_MiniBilde.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/QIV_WebTjeneste.h"
#include "forms/widgets/QIV_FieldBinder.h"

#include "ui_QIVV_FrameQIV_NH_OBJEKT_VIEWER.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

TQIV_NH_OBJEKT_VIEWER::TQIV_NH_OBJEKT_VIEWER(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
{
    fModel = new TQivNHObjektModel(this);
    // These pointers are the model's own datasets under shorter names, so a change through either
    // is the same change.
    OracleDataSet = fModel->OracleDataSet;
    dsetFagomr = fModel->dsetFagomr;
    dsetSamling = fModel->dsetSamling;
    dsetObjekttype = fModel->dsetObjekttype;
    // Saved and discarded through the kit; what the session holds lights "Lagre" by itself.
    SetDatasetKit(fModel->Kit());
    fBilder = new TQivPictureSource(this);

    Ui::NHObjektViewer ui;
    ui.setupUi(this);
    pgcHoved = ui.pgcHoved;
    chkKopierFraForrige = ui.chkKopierFraForrige;
    btnLastBilde = ui.btnLastBilde;
    btnOpprettNye = ui.btnOpprettNye;
    btnSkrivUtStrekkode = ui.btnSkrivUtStrekkode;
    btnStrekkoderGjenstander = ui.btnStrekkoderGjenstander;
    btnStrekkoderMagasin = ui.btnStrekkoderMagasin;
    pnlMiniBilde = ui.pnlMiniBilde;
    pnlBilde = ui.pnlBilde;
    edtFraID = ui.edtFraID;
    edtTilID = ui.edtTilID;
    edtKolonner = ui.edtKolonner;
    edtRader = ui.edtRader;
    FImageEnView = ui.FImageEnView;
    // The wheel scrolls; with Ctrl it zooms.
    FImageEnView->viewport()->installEventFilter(this);
    auto* verktoy = new QToolBar(this);
    ui.layViser->insertWidget(0, verktoy);

    // The object's fields, written as they are typed; the row is posted when it is saved.
    fFelter = new TQivFieldBinder(OracleDataSet, this);
    fFelter->WriteAsTyped = true;
    fFelter->PostAtOnce = false;
    fFelter->AfterWrite = [this] { UpdateActions(); };
    // The object name given in the form design doubles as the column name, so renaming one of
    // these widgets there changes what it is bound to. For the lists below, cutting the last two
    // characters turns FAGOMRID into FAGOMR.
    for (QLineEdit* e : {ui.OBJEKTNR, ui.NAVN_LATIN, ui.NAVN_NORSK, ui.CURRENTPLACE, ui.GAMMELTNR, ui.STREKKODEID})
        fFelter->Bind(e, e->objectName());
    fFelter->Bind(ui.BESKRIVELSE, ui.BESKRIVELSE->objectName());
    // Each list's name is the column of the object without "ID".
    for (const auto& [combo, liste] : {std::pair{ui.FAGOMRID, dsetFagomr}, std::pair{ui.SAMLINGID, dsetSamling},
                                       std::pair{ui.OBJEKTTYPEID, dsetObjekttype}})
        fFelter->Bind(combo, combo->objectName(), liste, combo->objectName(), combo->objectName().chopped(2));
    fFelter->Bind(ui.KAN_WEBPUBLISERES, ui.KAN_WEBPUBLISERES->objectName());
    // Filed under the same column names, so that Kontroll can find a widget by its column.
    for (QWidget* kontroll : std::initializer_list<QWidget*>{ui.OBJEKTNR, ui.BESKRIVELSE, ui.NAVN_LATIN, ui.NAVN_NORSK,
                                                             ui.FAGOMRID, ui.SAMLINGID, ui.OBJEKTTYPEID, ui.CURRENTPLACE,
                                                             ui.GAMMELTNR, ui.STREKKODEID, ui.KAN_WEBPUBLISERES})
        fKontroller.insert(kontroll->objectName(), kontroll);

    // All six are plain QAction pointers, so the order here must match the order
    // QivAddViewerActions returns them in; a swap would still compile.
    std::tie(ActionNew, ActionCommit, ActionRollback, ActionDelete, ActionPrevious, ActionNext) =
        QivAddViewerActions(this, verktoy);
    // Saving and discarding through the kit can change what is pending without any field being
    // typed in, so the buttons follow this signal as well.
    connect(fModel->Kit(), &TQivDatasetKit::PendingChanged, this, [this] { UpdateActions(); });
    acDebug = new QAction(QStringLiteral("Debug"), this);
    acDebug->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
    acDebug->setEnabled(false);
    addAction(acDebug);

    // The command is captured by value because the connection lives on after the constructor's
    // locals are gone.
    auto kommando = [this](QAction* AAction, std::function<void()> AKommando) {
        connect(AAction, &QAction::triggered, this, [this, AKommando] {
            QivRunCommand(AKommando);
            UpdateActions();
        });
    };
    kommando(ActionNew, [this] { ClearObject(true); });
    // The values are remembered before the commit, so a new object created afterwards can copy
    // what was just saved, including edits made since loading.
    kommando(ActionCommit, [this] {
        HuskVerdier();
        Commit();
    });
    kommando(ActionRollback, [this] { ReloadObject(); });
    kommando(ActionDelete, [this] { SlettObjekt(); });
    kommando(ActionPrevious, [this] { GotoPreviousObject(); });
    kommando(ActionNext, [this] { GotoNextObject(); });
    connect(btnOpprettNye, &QPushButton::clicked, this, [this] {
        QivRunCommand([this] { OpprettNyeObjekter(); });
        UpdateActions();
    });
    connect(btnSkrivUtStrekkode, &QPushButton::clicked, this,
            [this] { QivRunCommand([this] { SkrivUtStrekkodeForGjenstand(); }); });
    connect(btnStrekkoderGjenstander, &QPushButton::clicked, this,
            [this] { QivRunCommand([this] { LagStrekkoderGjenstander(); }); });
    connect(btnStrekkoderMagasin, &QPushButton::clicked, this, [this] { QivRunCommand([this] { LagStrekkoderMagasin(); }); });
    connect(btnLastBilde, &QPushButton::clicked, this, [this] { QivRunCommand([this] { LastBilde(); }); });
    // Either way the box is toggled, the values now shown are remembered; whether they are used is
    // decided when an object is created.
    connect(chkKopierFraForrige, &QCheckBox::toggled, this, [this] { HuskVerdier(); });
    UpdateActions();
}

TQIV_NH_OBJEKT_VIEWER::~TQIV_NH_OBJEKT_VIEWER() = default;

// Gives nullptr for a column without a control.
QWidget* TQIV_NH_OBJEKT_VIEWER::Kontroll(const QString& AKolonne) const
{
    return fKontroller.value(AKolonne);
}

bool TQIV_NH_OBJEKT_VIEWER::ViserObjekt() const
{
    return fModel->ViserObjekt();
}

// With no object shown, the earlier values are kept, so they can still be copied into a new
// object.
void TQIV_NH_OBJEKT_VIEWER::HuskVerdier()
{
    if (ViserObjekt())
        fSiste = fModel->Verdier();
}

// Handles the wheel over the image only while Ctrl is held; other events go on to the base.
// Returning true keeps the picture from scrolling while it zooms.
bool TQIV_NH_OBJEKT_VIEWER::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Wheel && AWatched == FImageEnView->viewport()) {
        auto* hjul = static_cast<QWheelEvent*>(AEvent);
        if (hjul->modifiers() & Qt::ControlModifier) {
            // The two factors cancel out: from zoom 1.0 one step up gives 1.25, and one step down
            // from there gives 1.0 again. A purely sideways turn has y = 0 and changes nothing,
            // but is still consumed.
            const int steg = hjul->angleDelta().y();
            if (steg != 0)
                FImageEnView->SetZoom(FImageEnView->Zoom() * (steg > 0 ? 1.25 : 0.8));
            return true;
        }
    }
    return TQivCommonBasicObjectViewer::eventFilter(AWatched, AEvent);
}

// Can run more than once: the frames are created the first time they are needed and after that
// only initialised again with the new services and table.
void TQIV_NH_OBJEKT_VIEWER::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivCommonBasicObjectViewer::Init(i_arguments);
    // Switched off before the early return below, so they stay off when there are no services.
    // Otherwise UpdateActions at the end decides.
    for (QPushButton* knapp : {btnSkrivUtStrekkode, btnStrekkoderGjenstander, btnStrekkoderMagasin})
        knapp->setEnabled(false);
    // Values remembered before this initialisation must not be copied into objects created after
    // it.
    fSiste = {};
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services)
        return;
    QIV_ASSERT(MetaTable() != nullptr);
    fModel->Kit()->SetSession(OracleDataSet->Session());
    // The answer decides both whether tab 1 is enabled and whether LoadObject fills the photo
    // frame. A frame left from an earlier Init stays but is not filled while the right is lacking.
    Ffoto_opplasting = QivNHObjekt_FotoOpplastingTillatt(*services);
    pgcHoved->setTabEnabled(1, Ffoto_opplasting);
    if (Ffoto_opplasting) {
        if (!FFotoFrame) {
            QWidget* side = pgcHoved->widget(1);
            FFotoFrame = new TfraMediaGruppeEnhet_Enkel(side);
            side->layout()->addWidget(FFotoFrame);
        }
        FFotoFrame->InitForSamlingsobjektViewer(services, MetaTable(), this);
    }
    if (!FfraMinibilde)
        FfraMinibilde = CreateMiniBildeFrame(pnlMiniBilde, services, MetaTable(), this);
    else
        FfraMinibilde->InitMiniBildeViewer(services, MetaTable(), this);
    QivSetViewerActionTexts(ActionNew, ActionCommit, ActionRollback, ActionDelete, ActionPrevious, ActionNext);
    UpdateActions();
}

// A null pointer instead of fSiste means there are no earlier values to copy. Services are
// required here, while OpprettNyeObjekter quietly does nothing without them.
QString TQIV_NH_OBJEKT_VIEWER::CreateNewObject()
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    return QivNHObjekt_Opprett(*services, chkKopierFraForrige->isChecked() ? &fSiste : nullptr);
}

// The picture request is stopped and the image emptied first, so that the former object's picture
// is not left beside the new object's fields. The values are remembered only after the model has
// moved to the new object, since they are read from it.
void TQIV_NH_OBJEKT_VIEWER::LoadObject()
{
    fBilder->Stop();
    FImageEnView->SetImage(QImage());
    fFelter->BeginUpdate();
    fModel->VisObjekt(FObjectId);
    fFelter->EndUpdate();
    HuskVerdier();
    if (FfraMinibilde)
        FfraMinibilde->VisMediaGruppe(fModel->MediagruppeEnhet());
    if (FFotoFrame && Ffoto_opplasting)
        FFotoFrame->VisMediaGrupper(FObjectId);
    UpdateActions();
}

// Goes through ViewObject with the same id, so the object is shown again by the ordinary route.
void TQIV_NH_OBJEKT_VIEWER::RefreshObject()
{
    ViewObject(FObjectId, nullptr);
}

void TQIV_NH_OBJEKT_VIEWER::OpprettNyeObjekter()
{
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services)
        return;
    QivNHObjekt_OpprettNye(*services, chkKopierFraForrige->isChecked() ? &fSiste : nullptr);
}

// The question comes up only when an object is shown, because the first test ends the condition
// early. The row is deleted in the dataset here, without a commit.
void TQIV_NH_OBJEKT_VIEWER::SlettObjekt()
{
    if (!ViserObjekt() || !QivNHObjekt_BekreftSletting())
        return;
    OracleDataSet->Delete();
}

// The address is built from the object's media group unit and kept in fBildeAdresse. The answer
// arrives in the callback, where a failed fetch, data that could not be decoded and a usable image
// are told apart in that order.
void TQIV_NH_OBJEKT_VIEWER::LastBilde()
{
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services || FObjectId.isEmpty())
        return;
    fBildeAdresse = QivWebBildeAdresse(QivNHObjekt_MediagruppeEnhet(*services, FObjectId));
    fBilder->Request(TQivPictureRequest::FromAddress(fBildeAdresse), this, [this](const TQivPictureResult& r) {
        if (!r.Error.isEmpty())
            QivError(r.Error);
        else if (r.Image.isNull())
            QivError(QStringLiteral("Kunne ikke vise bildet ") + fBildeAdresse + QStringLiteral(":\r\n") + r.DecodeError);
        else {
            FImageEnView->SetImage(r.Image);
            FImageEnView->Fit();
        }
    });
}

// Pending changes turn saving and discarding on and creation of a single object off, so edits must
// be settled before a new object replaces the one shown. Without a connection there are no
// services, and whatever needs them is disabled.
void TQIV_NH_OBJEKT_VIEWER::UpdateActions()
{
    QivRef<IQivDBServices> services = IsConnected() ? GetDBServices() : nullptr;
    const bool endret = services && services->HasPendingChanges(this, true);
    ActionNew->setEnabled(services && !endret);
    ActionCommit->setEnabled(endret);
    ActionRollback->setEnabled(endret);
    ActionDelete->setEnabled(ViserObjekt() && !OracleDataSet->ReadOnly);
    ActionPrevious->setEnabled(GetBrowser() != nullptr);
    ActionNext->setEnabled(GetBrowser() != nullptr);
    btnOpprettNye->setEnabled(services != nullptr);
    btnSkrivUtStrekkode->setEnabled(ViserObjekt());
    btnStrekkoderGjenstander->setEnabled(services != nullptr);
    btnStrekkoderMagasin->setEnabled(services != nullptr);
}

// Objects and storage places have separate lookups, so the id alone is not enough; ASted says
// which kind it belongs to.
QString TQIV_NH_OBJEKT_VIEWER::StrekkodeTekst(qlonglong AID, bool ASted)
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    return ASted ? QivNHObjekt_StedStrekkodeTekst(*services, AID) : QivNHObjekt_StrekkodeTekst(*services, AID);
}

void TQIV_NH_OBJEKT_VIEWER::SkrivUtEtiketter(const QString& AHtml, bool AForhaandsvisning)
{
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(AHtml);
    if (AForhaandsvisning)
        QivHTMLPrint_PrintPreview(args);
    else
        QivHTMLPrint_Print(args);
}

// The text is kept only after the printing call has returned, so if an exception leaves that call,
// fSisteStrekkode still holds the earlier label.
void TQIV_NH_OBJEKT_VIEWER::SkrivUtStrekkode(qlonglong i_objectID, bool i_sted)
{
    const QString tekst = StrekkodeTekst(i_objectID, i_sted);
    SkrivUtEtiketter(QivNHObjekt_EtikettHtml(tekst), false);
    fSisteStrekkode = tekst;
}

void TQIV_NH_OBJEKT_VIEWER::SkrivUtStrekkodeUI(qlonglong i_objectID, bool i_sted)
{
    const QString tekst = StrekkodeTekst(i_objectID, i_sted);
    SkrivUtEtiketter(QivNHObjekt_EtikettHtml(tekst), true);
    fSisteStrekkode = tekst;
}

// With no object shown, the last label text is emptied, so it does not pass for the result of this
// command.
void TQIV_NH_OBJEKT_VIEWER::SkrivUtStrekkodeForGjenstand()
{
    if (!ViserObjekt()) {
        fSisteStrekkode.clear();
        return;
    }
    SkrivUtStrekkodeUI(FObjectId.toLongLong(), false);
}

// The layout is read and checked before the ids are looked up, so wrong numbers stop the command
// before any label text is made.
void TQIV_NH_OBJEKT_VIEWER::LagStrekkoderGjenstander()
{
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services)
        return;
    const auto [kolonner, rader] = StrekkodeOppsett();
    QStringList tekster;
    for (qlonglong id : QivNHObjekt_IDerForListe(*services, edtFraID->text(), edtTilID->text()))
        tekster << StrekkodeTekst(id, false);
    LeggUtStrekkoder(tekster, kolonner, rader, QivNHObjektText_ListeGjenstander);
}

// Runs in the order layout, question, lookup, so the user is not asked to confirm a layout that
// fails its check, and the places are fetched only after a yes.
void TQIV_NH_OBJEKT_VIEWER::LagStrekkoderMagasin()
{
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services)
        return;
    const auto [kolonner, rader] = StrekkodeOppsett();
    if (!QivAskOkCancel(QivNHObjektText_HeleMagasinet))
        return;
    QStringList tekster;
    {
        // The block ends the wait before the preview opens, so the wait covers the lookups only.
        const IQivWait timeglass = QivWaitManager()->Wait();
        for (const TQivNHMagasinSted& sted : QivNHObjekt_MagasinSteder(*services))
            tekster << StrekkodeTekst(sted.StedID, true);
    }
    LeggUtStrekkoder(tekster, kolonner, rader, QivNHObjektText_ListeMagasin);
}

// Columns come first in the pair. Both parts are int, so callers that unpack them in the other
// order would compile and lay the labels out wrongly.
std::pair<int, int> TQIV_NH_OBJEKT_VIEWER::StrekkodeOppsett() const
{
    const int kolonner = QivNHObjekt_ListeTall(QStringLiteral("Kolonner"), edtKolonner->text());
    const int rader = QivNHObjekt_ListeTall(QStringLiteral("Rader pr etikett"), edtRader->text());
    // The layout is checked before anything is printed.
    QivNHObjekt_StrekkodeListe({}, kolonner, rader);
    return {kolonner, rader};
}

void TQIV_NH_OBJEKT_VIEWER::LeggUtStrekkoder(const QStringList& ATekster, int AKolonner, int ARader,
                                             const QString& AMelding)
{
    // With no labels there is no preview and fSisteStrekkode keeps its value, but the clipboard is
    // still set and the message still told.
    if (!ATekster.isEmpty()) {
        // A sheet of labels, laid out as the list is, is seen before it is printed, and the user
        // chooses where it goes, as with the label of the object shown.
        SkrivUtEtiketter(QivNHObjekt_EtikettArkHtml(ATekster, AKolonner, ARader), true);
        fSisteStrekkode = ATekster.last();
    }
    // One label text may hold several lines, so joining and splitting gives one entry per line:
    // "A\nB" and "C" become A, B, C. Splitting an empty text gives one empty entry, not none,
    // which is why an empty list is passed on separately below.
    const QStringList linjer = ATekster.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(
        QivNHObjekt_StrekkodeListe(ATekster.isEmpty() ? QStringList() : linjer, AKolonner, ARader).join(QLatin1Char('\n')));
    QivTell(AMelding);
}
