/*
 * Shows one fotoark row at a time and lets the user edit, create, delete, print and copy between
 * such cards. Koble ties each control to a field: VisFelter pushes the record into the controls,
 * and a user's change goes back through SettFelt into dsetFotoArk, where it waits until
 * SaveUpdates posts and commits. ViewObject is the path by which a card is loaded or cleared, and
 * it first settles pending edits through MaybeSaveUpdates. The flag fViser tells the handlers that
 * the program, not the user, is changing a control. The constructor builds the screen without a
 * session, so Init must run before a card is shown.
 */
#include "viewers/QIVV_FotoKort1.h"

#include "media/QIV_MediaFrames.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/U_PackageWrapper_GeneriskFoto_Imp.h"
#include "viewers/QIVV_FotoKortCustomizer.h"
#include "viewers/QIV_FeltSkjema.h"
#include "basis/L1DebugWindow.h"
#include "viewers/F_KopieringsOppsett.h"
#include "viewers/QIV_FotoKortKopiering.h"
#include "viewers/QIV_OraclePackage_MetoderLes.h"
#include "basis/F_QIV_HTMLPrint.h"
#include "basis/Qiv_Misc.h"
#include "forms/D_L1ExpressGridExport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The same format shows and parses dates, so a shown date can be typed back unchanged. Capital MM
// is the month in Qt formats; small mm would be minutes.
const QString DatoFormat = QStringLiteral("dd.MM.yyyy");

// Text for a date field: null gives an empty text, and a value that is no valid date is shown as
// it stands instead of vanishing. The time of day is dropped, so 5 March 2024 14:30 shows as
// 05.03.2024.
QString DatoTekst(const QVariant& AVerdi)
{
    if (AVerdi.isNull())
        return QString();
    const QDateTime tid = AVerdi.toDateTime();
    return tid.isValid() ? tid.date().toString(DatoFormat) : AVerdi.toString();
}

} // namespace

TQIVVFotoark1::TQIVVFotoark1(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TframeObjektMedMediaObjekter(AOwner, AMetaController, ATableId)
{
    fKopiMetaController = AMetaController;
    dsetFotoArk = new TOracleDataSet(this);
    dsetFotoArk->setObjectName(QStringLiteral("dsetFotoArk"));
    // The rowid is selected along with the columns because edited rows are written back to
    // UpdatingTable. The dataset is only described here; it is opened by ViewObject, once Init has
    // seen that it has a session.
    dsetFotoArk->SetSQL(QStringLiteral("select rowid, fotoark.* from fotoark where fotoark_id=:fotoark_id"));
    dsetFotoArk->DeclareVariable(QStringLiteral("FOTOARK_ID"), otInteger);
    dsetFotoArk->UpdatingTable = QStringLiteral("fotoark");
    dsetBruker = new TOracleDataSet(this);
    dsetBruker->setObjectName(QStringLiteral("dsetBruker"));
    dsetBruker->SetSQL(QStringLiteral("select Bruker_ID, Navn from bruker order by navn"));
    dsetBruker->ReadOnly = true;
    BuildScreen();
    // Runs before there is a session; HasPendingUpdates answers false then, so the buttons start
    // out disabled.
    UpdateActions();
}

TQIVVFotoark1::~TQIVVFotoark1()
{
    // The child objects are deleted by the base class destructors, after this class's own members
    // are gone. A StateChanged raised while a dataset closes at that point would run UpdateActions
    // on a half destroyed viewer, so every dataset connected to it is cut loose first.
    for (TOracleDataSet* ds : frameMediaGrupper->Enheter()->findChildren<TOracleDataSet*>())
        disconnect(ds, nullptr, this, nullptr);
    disconnect(dsetFotoArk, nullptr, this, nullptr);
    disconnect(dset_fotoark_ospelid_ekstra, nullptr, this, nullptr);
}

void TQIVVFotoark1::BuildScreen()
{
    // Makes an action that runs its command through QivRunCommand and then refreshes the buttons.
    // The inner lambda keeps its own copy of AGjoer, since the reference is dead by the time the
    // action is triggered.
    const auto handling = [this](const QString& ACaption, const std::function<void()>& AGjoer) {
        auto* action = new QAction(ACaption, this);
        ControlBar1->addAction(action);
        connect(action, &QAction::triggered, this, [this, AGjoer] {
            QivRunCommand(AGjoer);
            UpdateActions();
        });
        // Besides the toolbar, the action belongs to the viewer itself: the context menu set up
        // below lists the widget's own actions, and the Ctrl+S shortcut needs the widget to know
        // where it applies.
        addAction(action);
        return action;
    };
    acNyttFotokort = handling(QStringLiteral("Nytt Fotokort"), [this] { NyttFotokort(); });
    acLagre = handling(QStringLiteral("Lagre Fotokort"), [this] { SaveUpdates(); });
    acLagre->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Ctrl+S works only while the focus is in this viewer or one of its children, so two open
    // viewers do not compete for it.
    acLagre->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    acOppfrisk = handling(QStringLiteral("Oppfrisk"), [this] {
        // The id is read before pending edits are saved or dropped, so the same card is loaded
        // again whatever that does to the dataset.
        const int id = GjeldendeFotoArkID();
        MaybeSaveUpdates();
        VisObjekt(id);
    });
    acSlett = handling(QStringLiteral("Slett Fotokort"), [this] {
        if (QivAskYesNoCancel(QivFotokortTekst::SlettSpoersmaal))
            SlettFotokort(GjeldendeFotoArkID());
    });
    acForhaandsvisning = handling(QStringLiteral("Forhåndsvisning"), [this] { SkrivUt(true); });
    acForhaandsvisning->setToolTip(QStringLiteral("Forhåndsvisning av HTML rapport"));
    acSkrivUt = handling(QStringLiteral("Skriv ut"), [this] { SkrivUt(false); });
    acRapportTilFil = handling(QStringLiteral("Rapport til fil"), [this] { RapportTilFil(); });
    acRapportTilFil->setToolTip(QStringLiteral("Lagrer HTML fil til lokal harddisk og viser i default browser"));
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Called after the ordinary actions so that the copy controls land behind them in the toolbar.
    // They are not added to the widget and therefore stay out of the context menu.
    BuildKopieringsoppsett();

    // The head of the card, beside the mini picture.
    auto* hode = new QWidget(pnlHeader);
    auto* grid = new QGridLayout(hode);
    grid->setContentsMargins(4, 4, 4, 4);
    // Each logical column takes two grid columns, label then control: AKol 0 uses 0 and 1, AKol 1
    // uses 2 and 3. The check box placed directly at row 2, column 3 therefore lines up with the
    // second column of controls.
    const auto felt = [&](int ARad, int AKol, const QString& ALedetekst, QWidget* AKontroll) {
        grid->addWidget(new QLabel(ALedetekst, hode), ARad, AKol * 2);
        grid->addWidget(AKontroll, ARad, AKol * 2 + 1);
    };
    edtFotokortID = new QLineEdit(hode);
    edtFotokortID->setReadOnly(true);
    edtTittel = new QLineEdit(hode);
    edtFilmnr = new QLineEdit(hode);
    edtFilnavn = new QLineEdit(hode);
    chkWebpubliseres = new QCheckBox(QStringLiteral("Webpubliseres"), hode);
    chkWebpubliseres->setToolTip(QStringLiteral("Hvorvidt dette fotokortet skal være tilgjengelig på web"));
    edtLokalitetsID = new QLineEdit(hode);
    edtLokalitetsID->setToolTip(QStringLiteral("Askeladden IDer. Kommaseparert liste."));
    edtDato = new QLineEdit(hode);
    edtDato->setPlaceholderText(QStringLiteral("dd.mm.åååå"));
    cbPeriode = new QComboBox(hode);
    felt(0, 0, QStringLiteral("FOTOKORT_ID"), edtFotokortID);
    felt(0, 1, QStringLiteral("Filmnr"), edtFilmnr);
    felt(1, 0, QStringLiteral("Tittel"), edtTittel);
    felt(1, 1, QStringLiteral("Filnavn"), edtFilnavn);
    felt(2, 0, QStringLiteral("LokalitetsID (Askeladden)"), edtLokalitetsID);
    grid->addWidget(chkWebpubliseres, 2, 3);
    felt(3, 0, QStringLiteral("Dato"), edtDato);
    felt(3, 1, QStringLiteral("Periode"), cbPeriode);

    auto* registrering = new QGroupBox(QStringLiteral("Registrering"), hode);
    auto* reg = new QGridLayout(registrering);
    chkRegistrert = new QCheckBox(QStringLiteral("Er utført"), registrering);
    cbRegistrertAv = new QComboBox(registrering);
    edtRegistrertDato = new QLineEdit(registrering);
    chkKorrekturlest = new QCheckBox(QStringLiteral("Korrekturlest"), registrering);
    cbKorrAv = new QComboBox(registrering);
    edtKorrDato = new QLineEdit(registrering);
    reg->addWidget(chkRegistrert, 0, 0);
    reg->addWidget(new QLabel(QStringLiteral("Registrert av"), registrering), 0, 1);
    reg->addWidget(cbRegistrertAv, 0, 2);
    reg->addWidget(new QLabel(QStringLiteral("Registeringsdato"), registrering), 0, 3);
    reg->addWidget(edtRegistrertDato, 0, 4);
    reg->addWidget(chkKorrekturlest, 1, 0);
    reg->addWidget(new QLabel(QStringLiteral("Korrekturlest av"), registrering), 1, 1);
    reg->addWidget(cbKorrAv, 1, 2);
    reg->addWidget(new QLabel(QStringLiteral("Korrekturdato"), registrering), 1, 3);
    reg->addWidget(edtKorrDato, 1, 4);
    grid->addWidget(registrering, 4, 0, 1, 4);
    grid->setVerticalSpacing(2);
    reg->setVerticalSpacing(2);
    pnlHeader->layout()->addWidget(hode);
    // The head with its registration group is taller than the mini picture.
    Panel1->setMaximumHeight(QWIDGETSIZE_MAX);
    // Measured only now, when all the fields and the tighter spacing are in place; an earlier size
    // hint would be too small.
    Panel1->setMinimumHeight(hode->sizeHint().height());

    // The pages below the head.
    pgcHoved = new QTabWidget(pnlClient);
    auto* klassifikasjon = new QWidget(pgcHoved);
    auto* form = new QFormLayout(klassifikasjon);
    memMotivbeskrivelse = new QPlainTextEdit(klassifikasjon);
    memInternMerknad = new QPlainTextEdit(klassifikasjon);
    for (QPlainTextEdit* memo : {memMotivbeskrivelse, memInternMerknad})
        memo->setMaximumHeight(90);
    edtDatoFra = new QLineEdit(klassifikasjon);
    edtDatoTil = new QLineEdit(klassifikasjon);
    edtEmneord = new QLineEdit(klassifikasjon);
    edtRetningSettMot = new QLineEdit(klassifikasjon);
    edtStrukturnr = new QLineEdit(klassifikasjon);
    edtRute = new QLineEdit(klassifikasjon);
    form->addRow(QStringLiteral("Motivbeskrivelse"), memMotivbeskrivelse);
    form->addRow(QStringLiteral("Intern merknad"), memInternMerknad);
    form->addRow(QStringLiteral("Dato, fra"), edtDatoFra);
    form->addRow(QStringLiteral("Dato, til"), edtDatoTil);
    // Shown only where the museum's customiser wants them.
    form->setRowVisible(edtDatoFra, false);
    form->setRowVisible(edtDatoTil, false);
    form->addRow(QStringLiteral("Emneord"), edtEmneord);
    form->addRow(QStringLiteral("Retning (sett mot)"), edtRetningSettMot);
    form->addRow(QStringLiteral("Strukturnr"), edtStrukturnr);
    form->addRow(QStringLiteral("Rute"), edtRute);
    // Needs the form layout to exist already, as it appends its own row at the bottom, and needs
    // dsetFotoArk as the master of its dataset.
    BuildMuseumFelter(klassifikasjon);
    pgcHoved->addTab(klassifikasjon, QStringLiteral("Klassifikasjon"));
    auto* fotografier = new QWidget(pgcHoved);
    auto* fotoLayout = new QVBoxLayout(fotografier);
    fotoLayout->setContentsMargins(0, 0, 0, 0);
    frameMediaGrupper = new TfraMediaGruppeEnhet_Enkel(fotografier);
    fotoLayout->addWidget(frameMediaGrupper);
    pgcHoved->addTab(fotografier, QStringLiteral("Fotografier"));
    auto* fotoliste = new QWidget(pgcHoved);
    const int fotolisteSide = pgcHoved->addTab(fotoliste, QStringLiteral("Fotoliste"));
    pgcHoved->setTabToolTip(fotolisteSide, QStringLiteral("Hurtigregistrering av fotokort"));
    pnlClient->layout()->addWidget(pgcHoved);

    // Binds controls to columns. The last argument depends on the control: for a line edit true
    // means a date, for a combo box true means a lookup that stores an id and false a plain list
    // of texts. Each name must be a field of dsetFotoArk, since VisFelter asks for all of them by
    // name.
    Koble(edtFotokortID, QStringLiteral("FOTOARK_ID"));
    Koble(edtTittel, QStringLiteral("TITTEL"));
    Koble(edtFilmnr, QStringLiteral("FILMNR"));
    Koble(edtFilnavn, QStringLiteral("FILNAVN"));
    Koble(chkWebpubliseres, QStringLiteral("KAN_WEBPUBLISERES"));
    Koble(edtLokalitetsID, QStringLiteral("LOKALITETSID"));
    Koble(edtDato, QStringLiteral("DATERING_DATO"), true);
    Koble(cbPeriode, QStringLiteral("DATERING_PERIODE"), false);
    Koble(chkRegistrert, QStringLiteral("REGISTRERT"));
    Koble(cbRegistrertAv, QStringLiteral("REGISTRERT_AV"), true);
    Koble(edtRegistrertDato, QStringLiteral("REGISTRERT_DATO"), true);
    Koble(chkKorrekturlest, QStringLiteral("KORR1_LEST"));
    Koble(cbKorrAv, QStringLiteral("KORR1_AV"), true);
    Koble(edtKorrDato, QStringLiteral("KORR1_DATO"), true);
    Koble(memMotivbeskrivelse, QStringLiteral("MOTIVBESKRIVELSE"));
    Koble(memInternMerknad, QStringLiteral("UTFYLLENDE_INFO"));
    Koble(edtDatoFra, QStringLiteral("DATERING_FRA"));
    Koble(edtDatoTil, QStringLiteral("DATERING_TIL"));
    Koble(edtEmneord, QStringLiteral("EMNEORD"));
    Koble(edtRetningSettMot, QStringLiteral("RETNING_SETT_MOT"));
    Koble(edtStrukturnr, QStringLiteral("STRUKTURNR"));
    Koble(edtRute, QStringLiteral("RUTE"));

    connect(dsetFotoArk, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
    // Edits to photographs and links live in the media frame's own datasets, so their state
    // changes must refresh the save button too. Only datasets that exist at this moment are
    // connected.
    for (TOracleDataSet* ds : frameMediaGrupper->Enheter()->findChildren<TOracleDataSet*>())
        connect(ds, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
}

// Binds a line edit both ways. The first half registers how a value is shown; the second stores
// what the user typed once editing is finished.
void TQIVVFotoark1::Koble(QLineEdit* AEdit, const QString& AFelt, bool ADato)
{
    fKoblinger.push_back({AFelt, [AEdit, ADato](const QVariant& AVerdi) {
                              AEdit->setText(ADato ? DatoTekst(AVerdi) : AVerdi.toString());
                              // A long text shows from its start.
                              AEdit->setCursorPosition(0);
                          }});
    // A read-only field is shown but never stored, which is what keeps FOTOARK_ID out of the
    // edits.
    if (AEdit->isReadOnly())
        return;
    connect(AEdit, &QLineEdit::editingFinished, this, [this, AEdit, AFelt, ADato] {
        // editingFinished also fires when the user merely leaves the field. Without the isModified
        // test, tabbing through a card would put it in edit mode and round a stored time down to
        // midnight.
        if (fViser || !AEdit->isModified())
            return;
        // Cleared before the work starts, because Return followed by loss of focus raises the
        // signal twice and the second one must find nothing to do.
        AEdit->setModified(false);
        QivRunCommand([&] {
            const QString tekst = AEdit->text().trimmed();
            if (!ADato || tekst.isEmpty()) {
                // Blanks alone count as empty and are stored as null, but other text keeps its
                // blanks: " Bryggen " is stored with both of them. The trimmed copy serves only
                // this test and the date parsing.
                SettFelt(AFelt, tekst.isEmpty() ? QVariant() : QVariant(AEdit->text()));
                return;
            }
            // Impossible dates are refused as well as malformed ones: 05.03.2024 is accepted,
            // 31.02.2024 is not. An accepted date is stored at midnight.
            const QDate dato = QDate::fromString(tekst, DatoFormat);
            if (!dato.isValid()) {
                // The field keeps what it had; the user sees why.
                VisFelter();
                // Uses the text copied earlier, since VisFelter has by now put the old value back
                // in the edit.
                throw Exception(QivFotokortTekst::UgyldigDato + tekst);
            }
            SettFelt(AFelt, QDateTime(dato, QTime(0, 0)));
        });
    });
}

void TQIVVFotoark1::Koble(QCheckBox* ABox, const QString& AFelt)
{
    // Only the text "1" shows as checked; "0", null and anything else show as unchecked. toggled
    // also fires for setChecked from the program, so without the fViser test showing a card would
    // write to it.
    fKoblinger.push_back({AFelt, [ABox](const QVariant& AVerdi) { ABox->setChecked(AVerdi.toString() == QLatin1String("1")); }});
    connect(ABox, &QCheckBox::toggled, this, [this, AFelt](bool APaa) {
        if (!fViser)
            QivRunCommand([&] { SettFelt(AFelt, APaa ? QStringLiteral("1") : QStringLiteral("0")); });
    });
}

// Binds a memo, which has no editingFinished signal: each change of the text is stored at once. An
// empty memo becomes null, while one holding only blanks is stored as it is, unlike in a line
// edit.
void TQIVVFotoark1::Koble(QPlainTextEdit* AMemo, const QString& AFelt)
{
    fKoblinger.push_back({AFelt, [AMemo](const QVariant& AVerdi) { AMemo->setPlainText(AVerdi.toString()); }});
    connect(AMemo, &QPlainTextEdit::textChanged, this, [this, AMemo, AFelt] {
        if (!fViser)
            QivRunCommand([&] {
                const QString tekst = AMemo->toPlainText();
                SettFelt(AFelt, tekst.isEmpty() ? QVariant() : QVariant(tekst));
            });
    });
}

void TQIVVFotoark1::Koble(QComboBox* ACombo, const QString& AFelt, bool AOppslag)
{
    // A lookup shows the name and stores the id kept with it; a list stores the text.
    fKoblinger.push_back({AFelt, [ACombo, AOppslag](const QVariant& AVerdi) {
                              // Index 0 is the blank entry and stands for null. findData compares
                              // with the ids that FyllBrukere stored as int, hence toInt here.
                              int index = AVerdi.isNull() ? 0
                                          : AOppslag      ? ACombo->findData(AVerdi.toInt())
                                                          : ACombo->findText(AVerdi.toString());
                              // A stored text missing from the list is added so that it can be
                              // shown. With the items blank, A and B and the value C, findText
                              // gives -1, C is appended and the index becomes 3 - 0, the last of
                              // four entries. It stays in the list for later cards. An unknown id
                              // in a lookup has no name to add and shows as blank, leaving the
                              // record untouched.
                              if (index < 0 && !AOppslag) {
                                  ACombo->addItem(AVerdi.toString());
                                  index = ACombo->count() - 1;
                              }
                              ACombo->setCurrentIndex(qMax(index, 0));
                          }});
    // activated fires only when the user picks an entry, not when the program sets the index, so
    // showing a card cannot store anything here.
    connect(ACombo, &QComboBox::activated, this, [this, ACombo, AFelt, AOppslag](int AIndex) {
        if (fViser)
            return;
        QivRunCommand([&] {
            // Picking the blank entry clears the field to null rather than storing an empty text
            // or an id of 0.
            if (AIndex <= 0)
                SettFelt(AFelt, QVariant());
            else
                SettFelt(AFelt, AOppslag ? ACombo->itemData(AIndex) : QVariant(ACombo->itemText(AIndex)));
        });
    });
}

// The way in for every bound control: puts the card in edit mode at the first change and writes
// the field in the dataset only. Nothing reaches the database until SaveUpdates, and the control
// is not refreshed, so callers that set a field from code must call VisFelter themselves.
void TQIVVFotoark1::SettFelt(const QString& AFelt, const QVariant& AVerdi)
{
    // Without a card there is no row to edit, so the change is dropped.
    if (!ViserObjekt())
        return;
    if (dsetFotoArk->State() != dsEdit)
        dsetFotoArk->Edit();
    dsetFotoArk->FieldByName(AFelt)->SetValue(AVerdi);
    UpdateActions();
}

// Brings all bound controls in line with the current record, or empties them when there is none.
// Call it after anything that changes dsetFotoArk behind the controls, such as a cancel or a
// paste.
void TQIVVFotoark1::VisFelter()
{
    const bool viser = ViserObjekt();
    // Must stay set during the whole loop: check boxes and memos signal program changes as well,
    // and would otherwise write each value straight back and mark the card as edited.
    fViser = true;
    for (const TFeltKobling& kobling : fKoblinger)
        kobling.Vis(viser ? dsetFotoArk->FieldByName(kobling.Felt)->Value() : QVariant());
    fViser = false;
    // Covers the nested registration group too, as findChildren searches all levels. The id field
    // is left out because it is read-only anyway.
    for (QWidget* kontroll : pnlHeader->findChildren<QWidget*>())
        if (kontroll != edtFotokortID && (qobject_cast<QLineEdit*>(kontroll) || qobject_cast<QCheckBox*>(kontroll) ||
                                          qobject_cast<QComboBox*>(kontroll)))
            kontroll->setEnabled(viser);
    // Page 0 is Klassifikasjon, the only page with bound controls; the other pages stay usable
    // without a card.
    pgcHoved->widget(0)->setEnabled(viser);
}

// Refills the two user lists from the database. Clearing a combo box loses its selection, so
// VisFelter has to follow, as it does in ViewObject.
void TQIVVFotoark1::FyllBrukere()
{
    dsetBruker->Close();
    dsetBruker->Open();
    fViser = true;
    for (QComboBox* combo : {cbRegistrertAv, cbKorrAv}) {
        combo->clear();
        // The blank entry must come first: index 0 means null both when showing and when storing.
        combo->addItem(QString());
        // The dataset is walked once for each combo box, hence First at the start of each round.
        for (dsetBruker->First(); !dsetBruker->Eof(); dsetBruker->Next())
            combo->addItem(dsetBruker->Fields(1)->AsString(), int(dsetBruker->Fields(0)->AsInteger()));
    }
    fViser = false;
}

void TQIVVFotoark1::UpdateActions()
{
    const bool viser = ViserObjekt();
    bool ventende = false;
    // This runs from state signals and after each command, so a failing query about pending
    // changes must not escape. The save button is then simply disabled.
    try {
        ventende = HasPendingUpdates();
    } catch (const Exception&) {
        ventende = false;
    }
    acLagre->setEnabled(ventende);
    acOppfrisk->setEnabled(viser);
    acSlett->setEnabled(viser);
    UpdateKopiActions();
}

// Makes the viewer ready for use, once the base class has supplied the table and the session. The
// museum must be known before its customiser is chosen, and the customiser comes after the frames
// and the copy set-up it may work on. No card is loaded: the last VisFelter leaves the fields
// empty and disabled.
void TQIVVFotoark1::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TframeObjektMedMediaObjekter::Init(i_arguments);
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    QIV_ASSERT(MetaTable() != nullptr);
    QIV_ASSERT(frameMediaGrupper != nullptr);
    QIV_ASSERT(dsetFotoArk->Session() != nullptr);
    InitMuseum();
    fFotoPakkeWrapper = std::make_shared<TFotoPakkeWrapper>(services, MetaTable());
    frameMediaGrupper->InitForMediakortViewer(services, MetaTable(), this);
    InitKopieringsoppsett();
    InitCustomizer();
    pgcHoved->setCurrentIndex(0);
    // The periods, in their order.
    QStringList perioder;
    // Fetched before the combo box is cleared, so a failing query leaves the old list standing.
    services->FillStrings(QStringLiteral("select * from qiv_felles.periode order by rekkefolge"), perioder, false, 0);
    cbPeriode->clear();
    cbPeriode->addItem(QString());
    cbPeriode->addItems(perioder);
    VisFelter();
    UpdateActions();
}

// Asks about the viewer as a whole, not just dsetFotoArk, so edits to photographs, links and the
// museum's extra fields count as well. Answers false while there is no session, which lets
// UpdateActions call it from the constructor.
bool TQIVVFotoark1::HasPendingUpdates()
{
    QivRef<IQivDBServices> services = GetDBServices();
    return services && dsetFotoArk->Session() && services->HasPendingChanges(this, true);
}

void TQIVVFotoark1::SaveUpdates()
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    // Edits must be posted before the commit, or they would not be part of what it makes
    // permanent.
    services->PostChanges(this);
    services->Commit();
    UpdateActions();
}

// Settles pending edits before anything that leaves the card or commits the session. An EAbort
// raised in here is not caught, so it also stops the caller: ViewObject keeps the present card and
// ParentWindowClosing keeps the window open.
void TQIVVFotoark1::MaybeSaveUpdates()
{
    if (!HasPendingUpdates())
        return;
    if (QivAskYesNoCancel(QivFotokortTekst::LagreEndringer)) {
        SaveUpdates();
    } else {
        QivRef<IQivDBServices> services = GetDBServices();
        // Drops edits still held in the datasets as well as those already sent to the session;
        // VisFelter then shows the old values again.
        services->CancelChanges(this);
        services->Rollback();
        VisFelter();
    }
    UpdateActions();
}

void TQIVVFotoark1::SlettFotokort(int i_fotokort_id)
{
    QIV_ASSERT(fFotoPakkeWrapper != nullptr);
    // The card's own edits go with it: nothing is written to the row being removed. What else is
    // pending (links, photographs) is asked about before the removal commits the session.
    if (i_fotokort_id == GjeldendeFotoArkID()) {
        if (dsetFotoArk->State() == dsEdit)
            dsetFotoArk->Cancel();
        VisFelter();
    }
    MaybeSaveUpdates();
    fFotoPakkeWrapper->FjernArkivkort(i_fotokort_id);
    fFotoPakkeWrapper->Commit();
    // An empty id leaves the viewer without a card, also when the removed card was not the one
    // shown.
    ViewObject(QString(), nullptr);
}

void TQIVVFotoark1::VisObjekt(int i_fotokort_id)
{
    ViewObject(QString::number(i_fotokort_id), nullptr);
}

void TQIVVFotoark1::NyttFotokort()
{
    // Comes first because SaveUpdates below commits the session, and that would carry along edits
    // the user has not agreed to save.
    MaybeSaveUpdates();
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    const int id = frameMediaGrupper->Enheter()
                       ->MediaServerPackage()
                       .OpprettNyttKort(MetaTable()->ID(), QVariant(), QVariant())
                       .toInt();
    QIV_ASSERT(id != 0);
    // Finds the bruker row of the logged-in Oracle user; -1 means there is none, and the card is
    // then created without REGISTRERT_AV.
    const int bruker = services->SelectInteger(QStringLiteral("select bruker_ID from bruker where oracle_ID=uid"), -1);
    if (bruker != -1)
        services->ExecSQL(QStringLiteral("UPDATE ") + MetaTable()->PrefixedTableName() +
                              QStringLiteral(" SET REGISTRERT_AV=") + QString::number(bruker) +
                              QStringLiteral(" WHERE FOTOARK_ID=") + QString::number(id),
                          true);
    // The new row is committed before VisObjekt, whose own MaybeSaveUpdates could otherwise offer
    // to roll it back.
    SaveUpdates();
    VisObjekt(id);
    // The new card stays unsaved until the user stores it, dated today.
    SettFelt(QStringLiteral("REGISTRERT_DATO"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    // SettFelt changed only the dataset, so the date has to be brought to the screen here.
    VisFelter();
}

void TQIVVFotoark1::SkrivUt(bool AForhaandsvisning)
{
    QIV_ASSERT(fFotoPakkeWrapper != nullptr);
    QString html;
    fFotoPakkeWrapper->GetFotoarkRappHtml(GjeldendeFotoArkID(), html);
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetOrientation(QPageLayout::Landscape);
    args->SetToPage(2);
    args->SetPrintMarginTop(1.0);
    args->SetHTML(html);
    if (AForhaandsvisning)
        QivHTMLPrint_PrintPreview(args);
    else
        QivHTMLPrint_Print(args);
}

void TQIVVFotoark1::RapportTilFil()
{
    QIV_ASSERT(fFotoPakkeWrapper != nullptr);
    TQivSaveFileRequest request;
    request.Caption = QStringLiteral("Rapport til fil");
    request.Filter = QStringLiteral("HTML (*.html *.htm)");
    request.DefaultSuffix = QStringLiteral("html");
    if (!QivInteraction().ExecuteForm(request) || request.FileName.isEmpty())
        return;
    QString filnavn = request.FileName;
    // Only a name without any suffix gets one: "kort" becomes "kort.html", while "kort.htm" is
    // kept.
    if (QFileInfo(filnavn).suffix().isEmpty())
        filnavn += QStringLiteral(".html");
    QString html;
    // The report is fetched before the file is opened, since opening truncates: if the fetch
    // fails, an existing file keeps its content.
    fFotoPakkeWrapper->GetFotoarkRappHtml(GjeldendeFotoArkID(), html);
    QFile fil(filnavn);
    // flush is part of the test because writes are buffered, and a full disk may not show until
    // the data really goes out.
    if (!fil.open(QIODevice::WriteOnly | QIODevice::Truncate) || fil.write(html.toUtf8()) < 0 || !fil.flush())
        throw Exception(QivFotokortTekst::KanIkkeSkrive + filnavn + QStringLiteral(": ") + fil.errorString());
    // Closed before it is handed to the browser, so that the whole report is on disk and the file
    // is free.
    fil.close();
    QivShellOpen(filnavn);
}

// Gives 0 when no card is shown. Callers rely on that: GetObjectID turns it into an empty text,
// and ViewObject passes "0" on to the media frame.
int TQIVVFotoark1::GjeldendeFotoArkID() const
{
    return ViserObjekt() ? int(dsetFotoArk->FieldByName(QStringLiteral("FOTOARK_ID"))->AsInteger()) : 0;
}

// True only for an open dataset with a row. An id that does not exist also opens the dataset, but
// empty, so both tests are needed before a field may be read.
bool TQIVVFotoark1::ViserObjekt() const
{
    return dsetFotoArk->Active() && dsetFotoArk->RecordCount() > 0;
}

int TQIVVFotoark1::FotokortTabellID() const
{
    return MetaTable() ? MetaTable()->ID() : 0;
}

int TQIVVFotoark1::PersonUniversID() const
{
    return MetaTable() ? MetaTable()->PersonUniverse() : 0;
}

QivRef<IQivOracleDBServices> TQIVVFotoark1::OracleDBServices()
{
    return Supports<IQivOracleDBServices>(GetDBServices());
}

void TQIVVFotoark1::GetObjectID(QString& o_id)
{
    const int id = GjeldendeFotoArkID();
    o_id = id == 0 ? QString() : QString::number(id);
}

// Leaves the present card and loads another; an empty id clears the viewer. The order matters:
// pending edits are settled and the old card is read for copying while dsetFotoArk still holds it,
// and the user lists are filled before VisFelter looks names up in them.
void TQIVVFotoark1::ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&)
{
    MaybeSaveUpdates();
    // Taken after the question about saving, so the wait is not in force while the user is
    // answering.
    IQivWait wait = QivWaitManager()->Wait();
    LesKortForKopiering(i_idOfObjectToView);
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    FyllBrukere();
    dsetFotoArk->Close();
    // An empty id binds null, and fotoark_id = null is true for no row, so the dataset opens
    // empty.
    dsetFotoArk->SetVariable(QStringLiteral("FOTOARK_ID"),
                             i_idOfObjectToView.isEmpty() ? QVariant() : QVariant(i_idOfObjectToView.toInt()));
    dsetFotoArk->Open();
    VisFelter();
    QIV_ASSERT(MetaTable() != nullptr);
    const int id = GjeldendeFotoArkID();
    int enhet = -1;
    if (ViserObjekt()) {
        TOracleField* felt = dsetFotoArk->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
        // The card's own MEDIAGRUPPE_ENHETS_ID wins. Only when it is null is the link looked up in
        // FELLES__ORIGINAL_KILDE, by card id together with table id, since the same number may
        // occur in several tables. The result is -1 when neither has one, or when there is no
        // card.
        enhet = felt->IsNull()
                    ? services->SelectInteger(
                          QStringLiteral("SELECT MEDIAGRUPPE_ENHETS_ID FROM FELLES__ORIGINAL_KILDE WHERE RAD_ID_BESKRIVELSE=") +
                              QString::number(id) + QStringLiteral(" AND TABELL_ID_BESKRIVELSE=") +
                              QString::number(MetaTable()->ID()),
                          -1)
                    : int(felt->AsInteger());
    }
    VisMediaGruppe(enhet);
    frameMediaGrupper->VisMediaGrupper(id == 0 ? QStringLiteral("0") : QString::number(id));
    UpdateActions();
}

void TQIVVFotoark1::ClearObject(bool)
{
    ViewObject(QString(), nullptr);
}

// Asks about pending edits before the window closes. Only EAbort is turned into a refusal to
// close; other exceptions go on to the caller.
void TQIVVFotoark1::ParentWindowClosing(TCloseAction& Action)
{
    try {
        MaybeSaveUpdates();
    } catch (const EAbort&) {
        Action = caNone;
    }
}

// The museum of the card table's schema --------------------------------------------------------

void TQIVVFotoark1::BuildMuseumFelter(QWidget* AKlassifikasjon)
{
    dset_fotoark_ospelid_ekstra = new TOracleDataSet(this);
    dset_fotoark_ospelid_ekstra->setObjectName(QStringLiteral("dset_fotoark_ospelid_ekstra"));
    dset_fotoark_ospelid_ekstra->SetSQL(
        QStringLiteral("select t.rowid, t.* from v_fotokort_ekstra_ospelid t where t.fotoark_id=:fotoark_id"));
    dset_fotoark_ospelid_ekstra->DeclareVariable(QStringLiteral("FOTOARK_ID"), otInteger);
    dset_fotoark_ospelid_ekstra->UpdatingTable = QStringLiteral("v_fotokort_ekstra_ospelid");
    dset_fotoark_ospelid_ekstra->MasterFields = QStringLiteral("FOTOARK_ID");
    dset_fotoark_ospelid_ekstra->DetailFields = QStringLiteral("FOTOARK_ID");
    // Linked on FOTOARK_ID, the extra row follows the card without ViewObject having to open it.
    // The master must exist by now, which is why the constructor creates dsetFotoArk before it
    // builds the screen.
    dset_fotoark_ospelid_ekstra->SetMaster(dsetFotoArk);
    cxdbInspector_Ospelid = new TQivFeltSkjema(AKlassifikasjon);
    cxdbInspector_Ospelid->setObjectName(QStringLiteral("cxdbInspector_Ospelid"));
    cxdbInspector_Ospelid->SetLedetekstBredde(108);
    cxdbInspector_Ospelid->SetDataSet(dset_fotoark_ospelid_ekstra);
    // Starts hidden, because the extra fields do not concern every museum.
    cxdbInspector_Ospelid->setVisible(false);
    if (auto* form = qobject_cast<QFormLayout*>(AKlassifikasjon->layout()))
        form->addRow(cxdbInspector_Ospelid);
    // Lets edits in the extra fields enable the save button. This dataset is not among those of
    // the media frame, so the destructor disconnects it separately.
    connect(dset_fotoark_ospelid_ekstra, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
}

void TQIVVFotoark1::InitMuseum()
{
    QString advarsel;
    try {
        fFotoMuseer = TQivFotoMuseer::LesFraDatabase(GetDBServices());
    } catch (const Exception& e) {
        // Without the site's table every schema is unknown: the card is shown plain.
        DebugWindow()->Warning(e.Message());
    }
    // Also reached after a failed read, with fFotoMuseer as it was, so fMuseum always gets a value
    // for InitCustomizer to choose by.
    fMuseum = fFotoMuseer.MuseumForSkjema(MetaTable()->SchemaName(), &advarsel);
    if (!advarsel.isEmpty())
        DebugWindow()->Warning(advarsel);
}

// Needs the finished screen and the museum found by InitMuseum. The customiser is kept in a
// member, so it lives on after Customize returns.
void TQIVVFotoark1::InitCustomizer()
{
    fCustomizer = QivFotoKortViewerCustomizerFor(fMuseum, this);
    fCustomizer->Customize();
}

// Copy set-up ----------------------------------------------------------------------------------

void TQIVVFotoark1::BuildKopieringsoppsett()
{
    ControlBar1->addSeparator();
    cboKopiOppsett = new QComboBox(ControlBar1);
    cboKopiOppsett->setObjectName(QStringLiteral("cboKopiOppsett"));
    cboKopiOppsett->setToolTip(QStringLiteral("Velg evt. kopieringsoppsett her"));
    cboKopiOppsett->setMinimumWidth(160);
    cboKopiOppsett->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A widget in a toolbar is shown and hidden through the action that addWidget returns, not
    // through the widget. The action is named so that it can be found again when its visibility is
    // decided.
    ControlBar1->addWidget(cboKopiOppsett)->setObjectName(QStringLiteral("cboKopiOppsettAction"));
    acRedigerKopiOppsett = new QAction(QStringLiteral("..."), this);
    acRedigerKopiOppsett->setObjectName(QStringLiteral("acRedigerKopiOppsett"));
    acRedigerKopiOppsett->setToolTip(QStringLiteral("Velg evt. kopieringsoppsett her"));
    acKopier = new QAction(QStringLiteral("Lim inn"), this);
    acKopier->setObjectName(QStringLiteral("acKopier"));
    acKopier->setToolTip(QStringLiteral("Limer inn data fra foregående post (i henhold til gjeldende kopieringsoppsett)"));
    ControlBar1->addAction(acRedigerKopiOppsett);
    ControlBar1->addAction(acKopier);
    connect(acRedigerKopiOppsett, &QAction::triggered, this, [this] {
        QivRunCommand([this] {
            QIV_ASSERT(fKopieringsoppsett != nullptr);
            fKopieringsoppsett->EditOppsett();
        });
        UpdateActions();
    });
    connect(acKopier, &QAction::triggered, this, [this] {
        QivRunCommand([this] { LimInnKopi(); });
        UpdateActions();
    });
    // Pasting depends on which set-up is selected, so each new choice re-evaluates acKopier.
    connect(cboKopiOppsett, &QComboBox::currentIndexChanged, this, [this] { UpdateKopiActions(); });
    // Shown once the table proves to have a copy set-up type.
    for (QAction* a : ControlBar1->actions())
        if (a->objectName() == QLatin1String("cboKopiOppsettAction"))
            a->setVisible(false);
    acRedigerKopiOppsett->setVisible(false);
    acKopier->setVisible(false);
}

// Finds out whether the card table has a type of copy set-up and shows the copy controls only if
// so. A failed lookup is logged and treated as no type, so the viewer opens either way, with
// fKopieringsoppsett left unset.
void TQIVVFotoark1::InitKopieringsoppsett()
{
    QivRef<IQivDBServices> services = GetDBServices();
    fMetadata_MetoderLes = new TMetoderLes(this);
    services->AssignConnectionTo(fMetadata_MetoderLes);
    QString typenavn;
    try {
        const int typeID = fMetadata_MetoderLes->GetKopiOppsettTypeForTab(MetaTable()->ID()).toInt();
        typenavn = fMetadata_MetoderLes->GetKopiOppsettTypeNavn(typeID).toString();
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("Klarte ikke finne kopiOppsettTypenavn for tabell: ") +
                               MetaTable()->PrefixedTableName() + QStringLiteral(" i viewer: ") + ClassName() +
                               QStringLiteral(".") + QStringLiteral("\r\n\r\n") + e.Message());
        typenavn.clear();
    }
    if (!typenavn.isEmpty()) {
        fKopieringsoppsett = std::make_shared<TQivKopieringsoppsett_Combobox>(typenavn, cboKopiOppsett, services,
                                                                             fKopiMetaController);
        fKopieringsoppsett->AddDataset(QStringLiteral("FOTOARK"), false, dsetFotoArk, true);
    }
    const bool vis = !typenavn.isEmpty();
    for (QAction* a : ControlBar1->actions())
        if (a->objectName() == QLatin1String("cboKopiOppsettAction"))
            a->setVisible(vis);
    acRedigerKopiOppsett->setVisible(vis);
    acKopier->setVisible(vis);
    acRedigerKopiOppsett->setEnabled(vis);
    // 0 means that no card has been read for copying yet.
    fIDforKopiertObjekt = 0;
    UpdateKopiActions();
}

// Reads the card about to be left, so that its values can be pasted into the next one. ViewObject
// must call it before closing dsetFotoArk. QivLesKortForKopiering decides from the shown card, the
// one last read and the next id whether a read is due.
void TQIVVFotoark1::LesKortForKopiering(const QString& i_nesteID)
{
    const int vist = GjeldendeFotoArkID();
    if (!QivLesKortForKopiering(fKopieringsoppsett != nullptr && ViserObjekt(), vist, fIDforKopiertObjekt, i_nesteID))
        return;
    try {
        fKopieringsoppsett->ReadFromDatasets();
        // Set only after a successful read, so the id keeps matching the values actually held.
        fIDforKopiertObjekt = vist;
    } catch (const EAbort&) {
        // An abort has to reach ViewObject and stop it before the present card is closed; the
        // handler below would instead show it as an error and go on.
        throw;
    } catch (const Exception& e) {
        // The next card is shown all the same; what was read before stays to be pasted.
        QivError(e.Message());
    }
}

void TQIVVFotoark1::LimInnKopi()
{
    if (!fKopieringsoppsett || !fKopieringsoppsett->HasSelectedOppsett() || !ViserObjekt())
        return;
    // The paste goes into the datasets as ordinary unsaved edits, past the controls, so VisFelter
    // must follow. The user can still save or drop them.
    fKopieringsoppsett->WriteToDatasets();
    VisFelter();
    UpdateActions();
}

// Pasting needs both a copy set-up for the table and one selected in the list; before Init there
// is none, and the action stays disabled.
void TQIVVFotoark1::UpdateKopiActions()
{
    if (acKopier)
        acKopier->setEnabled(fKopieringsoppsett != nullptr && fKopieringsoppsett->HasSelectedOppsett());
}
