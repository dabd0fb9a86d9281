#include "viewers/widgets/QIVV_FotoKort1.h"

#include "media/QIV_MediaFrames.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/U_PackageWrapper_GeneriskFoto_Imp.h"
#include "viewers/widgets/QIV_FeltSkjema.h"
#include "basis/L1DebugWindow.h"
#include "viewers/widgets/F_KopieringsOppsett.h"
#include "viewers/QIV_FotoKortKopiering.h"
#include "viewers/QIV_OraclePackage_MetoderLes.h"
#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "basis/Qiv_Misc.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "platform/oracle/OracleQuery.h"
#include "viewers/widgets/F_FotoFolkegruppeVelger.h"
#include "viewers/widgets/F_FotoStedVelger.h"
#include "viewers/widgets/F_NyGjenstand_Enkel.h"
#include "viewers/QIV_OraclePackage_MetoderLes.h"
#include "viewers/QIV_OraclePackage_WebLes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDropEvent>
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
#include <QScrollBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString DatoFormat = QStringLiteral("dd.MM.yyyy");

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
    dsetFotoArk->SetSQL(QStringLiteral("select rowid, fotoark.* from fotoark where fotoark_id=:fotoark_id"));
    dsetFotoArk->DeclareVariable(QStringLiteral("FOTOARK_ID"), otInteger);
    dsetFotoArk->UpdatingTable = QStringLiteral("fotoark");
    dsetBruker = new TOracleDataSet(this);
    dsetBruker->setObjectName(QStringLiteral("dsetBruker"));
    dsetBruker->SetSQL(QStringLiteral("select Bruker_ID, Navn from bruker order by navn"));
    dsetBruker->ReadOnly = true;
    BuildScreen();
    UpdateActions();
}

TQIVVFotoark1::~TQIVVFotoark1()
{
    for (TOracleDataSet* ds : frameMediaGrupper->Enheter()->findChildren<TOracleDataSet*>())
        disconnect(ds, nullptr, this, nullptr);
    disconnect(dsetFotoArk, nullptr, this, nullptr);
    disconnect(dset_fotoark_ospelid_ekstra, nullptr, this, nullptr);
    for (TOracleDataSet* ds : {dsetGjenstandPaaFoto, dsetSteder, dsetFolkegruppe, dsetFotokortVerdi})
        disconnect(ds, nullptr, this, nullptr);
    if (grdGjenstander)
        grdGjenstander->View()->viewport()->removeEventFilter(this);
}

void TQIVVFotoark1::BuildScreen()
{
    const auto handling = [this](const QString& ACaption, const std::function<void()>& AGjoer) {
        auto* action = new QAction(ACaption, this);
        ControlBar1->addAction(action);
        connect(action, &QAction::triggered, this, [this, AGjoer] {
            QivRunCommand(AGjoer);
            UpdateActions();
        });
        addAction(action);
        return action;
    };
    acNyttFotokort = handling(QStringLiteral("Nytt Fotokort"), [this] { NyttFotokort(); });
    acNyeFotokort = handling(QStringLiteral("Nye Fotokort"), [this] { NyeFotokort(); });
    acLagre = handling(QStringLiteral("Lagre Fotokort"), [this] { SaveUpdates(); });
    acLagre->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    acLagre->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    acOppfrisk = handling(QStringLiteral("Oppfrisk"), [this] {
        const int id = GjeldendeFotoArkID();
        MaybeSaveUpdates();
        // The lists of users and value types are read again with the card.
        fOppslagLest = false;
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
    BuildKopieringsoppsett();

    // The head of the card, beside the mini picture.
    auto* hode = new QWidget(pnlHeader);
    auto* grid = new QGridLayout(hode);
    grid->setContentsMargins(4, 4, 4, 4);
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
    Panel1->setMinimumHeight(hode->sizeHint().height());

    // The pages below the head.
    pgcHoved = new QTabWidget(pnlClient);
    auto* klassifikasjon = new QWidget(pgcHoved);
    // The card's fields on the left, its links on the right.
    auto* klassifikasjonLayout = new QHBoxLayout(klassifikasjon);
    klassifikasjonLayout->setContentsMargins(2, 2, 2, 2);
    auto* felter = new QWidget(klassifikasjon);
    klassifikasjonLayout->addWidget(felter, 2);
    auto* form = new QFormLayout(felter);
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
    BuildMuseumFelter(klassifikasjon);
    ByggLenker(klassifikasjon);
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
    // The photo list fills its page; it is initialised with the viewer.
    auto* fotolisteLayout = new QVBoxLayout(fotoliste);
    fotolisteLayout->setContentsMargins(0, 0, 0, 0);
    fFotolisteFrame = new TframeFotoliste(fotoliste);
    fotolisteLayout->addWidget(fFotolisteFrame);
    pnlClient->layout()->addWidget(pgcHoved);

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
    for (TOracleDataSet* ds : frameMediaGrupper->Enheter()->findChildren<TOracleDataSet*>())
        connect(ds, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
}

void TQIVVFotoark1::Koble(QLineEdit* AEdit, const QString& AFelt, bool ADato)
{
    fKoblinger.push_back({AFelt, [AEdit, ADato](const QVariant& AVerdi) {
                              const QString tekst = ADato ? DatoTekst(AVerdi) : AVerdi.toString();
                              // A line that already shows the text untouched is left as it is.
                              if (tekst == AEdit->text() && !AEdit->isModified() && !AEdit->isUndoAvailable() &&
                                  !AEdit->isRedoAvailable() && !AEdit->hasSelectedText() && AEdit->cursorPosition() == 0)
                                  return;
                              AEdit->setText(tekst);
                              // A long text shows from its start.
                              AEdit->setCursorPosition(0);
                          }});
    if (AEdit->isReadOnly())
        return;
    connect(AEdit, &QLineEdit::editingFinished, this, [this, AEdit, AFelt, ADato] {
        if (fViser || !AEdit->isModified())
            return;
        AEdit->setModified(false);
        QivRunCommand([&] {
            const QString tekst = AEdit->text().trimmed();
            if (!ADato || tekst.isEmpty()) {
                SettFelt(AFelt, tekst.isEmpty() ? QVariant() : QVariant(AEdit->text()));
                return;
            }
            const QDate dato = QDate::fromString(tekst, DatoFormat);
            if (!dato.isValid()) {
                // The field keeps what it had; the user sees why.
                VisFelter();
                throw Exception(QivFotokortTekst::UgyldigDato + tekst);
            }
            SettFelt(AFelt, QDateTime(dato, QTime(0, 0)));
        });
    });
}

void TQIVVFotoark1::Koble(QCheckBox* ABox, const QString& AFelt)
{
    fKoblinger.push_back({AFelt, [ABox](const QVariant& AVerdi) { ABox->setChecked(AVerdi.toString() == QLatin1String("1")); }});
    connect(ABox, &QCheckBox::toggled, this, [this, AFelt](bool APaa) {
        if (!fViser)
            QivRunCommand([&] { SettFelt(AFelt, APaa ? QStringLiteral("1") : QStringLiteral("0")); });
    });
}

void TQIVVFotoark1::Koble(QPlainTextEdit* AMemo, const QString& AFelt)
{
    fKoblinger.push_back({AFelt, [AMemo](const QVariant& AVerdi) {
                              const QString tekst = AVerdi.toString();
                              // A memo that already shows the text untouched, from its start, is left as it is.
                              const QTextDocument* dokument = AMemo->document();
                              if (!dokument->isModified() && !dokument->isUndoAvailable() && !dokument->isRedoAvailable() &&
                                  AMemo->textCursor().position() == 0 && !AMemo->textCursor().hasSelection() &&
                                  AMemo->verticalScrollBar()->value() == 0 && AMemo->horizontalScrollBar()->value() == 0 &&
                                  tekst == AMemo->toPlainText())
                                  return;
                              AMemo->setPlainText(tekst);
                          }});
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
                              int index = AVerdi.isNull() ? 0
                                          : AOppslag      ? ACombo->findData(AVerdi.toInt())
                                                          : ACombo->findText(AVerdi.toString());
                              if (index < 0 && !AOppslag) {
                                  ACombo->addItem(AVerdi.toString());
                                  index = ACombo->count() - 1;
                              }
                              ACombo->setCurrentIndex(qMax(index, 0));
                          }});
    connect(ACombo, &QComboBox::activated, this, [this, ACombo, AFelt, AOppslag](int AIndex) {
        if (fViser)
            return;
        QivRunCommand([&] {
            if (AIndex <= 0)
                SettFelt(AFelt, QVariant());
            else
                SettFelt(AFelt, AOppslag ? ACombo->itemData(AIndex) : QVariant(ACombo->itemText(AIndex)));
        });
    });
}

void TQIVVFotoark1::SettFelt(const QString& AFelt, const QVariant& AVerdi)
{
    if (!ViserObjekt())
        return;
    if (dsetFotoArk->State() != dsEdit)
        dsetFotoArk->Edit();
    dsetFotoArk->FieldByName(AFelt)->SetValue(AVerdi);
    UpdateActions();
}

void TQIVVFotoark1::VisFelter()
{
    const bool viser = ViserObjekt();
    fViser = true;
    for (const TFeltKobling& kobling : fKoblinger)
        kobling.Vis(viser ? dsetFotoArk->FieldByName(kobling.Felt)->Value() : QVariant());
    fViser = false;
    for (QWidget* kontroll : pnlHeader->findChildren<QWidget*>())
        if (kontroll != edtFotokortID && (qobject_cast<QLineEdit*>(kontroll) || qobject_cast<QCheckBox*>(kontroll) ||
                                          qobject_cast<QComboBox*>(kontroll)))
            kontroll->setEnabled(viser);
    pgcHoved->widget(0)->setEnabled(viser);
}

bool TQIVVFotoark1::BrukerMangler()
{
    if (!ViserObjekt())
        return false;
    for (const auto& [felt, combo] : {std::pair{QStringLiteral("REGISTRERT_AV"), cbRegistrertAv},
                                      std::pair{QStringLiteral("KORR1_AV"), cbKorrAv}}) {
        const QVariant id = dsetFotoArk->FieldByName(felt)->Value();
        if (!id.isNull() && combo->findData(id.toInt()) < 0)
            return true;
    }
    return false;
}

void TQIVVFotoark1::FyllBrukere()
{
    dsetBruker->Close();
    dsetBruker->Open();
    fViser = true;
    for (QComboBox* combo : {cbRegistrertAv, cbKorrAv}) {
        combo->clear();
        combo->addItem(QString());
        for (dsetBruker->First(); !dsetBruker->Eof(); dsetBruker->Next())
            combo->addItem(dsetBruker->Fields(1)->AsString(), int(dsetBruker->Fields(0)->AsInteger()));
    }
    fViser = false;
}

void TQIVVFotoark1::UpdateActions()
{
    // While a card is being shown its datasets close and open: the actions follow once it shows.
    if (fVisesNaa)
        return;
    const bool viser = ViserObjekt();
    bool ventende = false;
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
    fMetadata_MetoderLes = new TMetoderLes(this);
    fQIVFelles_WebLes = new TWebLes(this);
    services->AssignConnectionTo(fMetadata_MetoderLes);
    services->AssignConnectionTo(fQIVFelles_WebLes);
    gjenstandSearchDialog->SetDBServices(services);
    frameMediaGrupper->InitForMediakortViewer(services, MetaTable(), this);
    InitKopieringsoppsett();
    InitCustomizer();
    pgcHoved->setCurrentIndex(0);
    pgcLenker->setTabVisible(pgcLenker->indexOf(tsUtdatertFelt), false);
    pgcLenker->setCurrentIndex(0);
    // The periods, in their order.
    QStringList perioder;
    services->FillStrings(QStringLiteral("select * from qiv_felles.periode order by rekkefolge"), perioder, false, 0);
    cbPeriode->clear();
    cbPeriode->addItem(QString());
    cbPeriode->addItems(perioder);
    VisFelter();
    UpdateActions();
    fFotolisteFrame->Init(this);
}

bool TQIVVFotoark1::HasPendingUpdates()
{
    QivRef<IQivDBServices> services = GetDBServices();
    return services && dsetFotoArk->Session() && services->HasPendingChanges(this, true);
}

void TQIVVFotoark1::SaveUpdates()
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    services->PostChanges(this);
    services->Commit();
    UpdateActions();
}

void TQIVVFotoark1::MaybeSaveUpdates()
{
    if (!HasPendingUpdates())
        return;
    if (QivAskYesNoCancel(QivFotokortTekst::LagreEndringer)) {
        SaveUpdates();
    } else {
        QivRef<IQivDBServices> services = GetDBServices();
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
    ViewObject(QString(), nullptr);
}

void TQIVVFotoark1::VisObjekt(int i_fotokort_id)
{
    ViewObject(QString::number(i_fotokort_id), nullptr);
}

void TQIVVFotoark1::NyttFotokort()
{
    MaybeSaveUpdates();
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    const int id = frameMediaGrupper->Enheter()
                       ->MediaServerPackage()
                       .OpprettNyttKort(MetaTable()->ID(), QVariant(), QVariant())
                       .toInt();
    QIV_ASSERT(id != 0);
    const int bruker = services->SelectInteger(QStringLiteral("select bruker_ID from bruker where oracle_ID=uid"), -1);
    if (bruker != -1)
        services->ExecSQL(QStringLiteral("UPDATE ") + MetaTable()->PrefixedTableName() +
                              QStringLiteral(" SET REGISTRERT_AV=") + QString::number(bruker) +
                              QStringLiteral(" WHERE FOTOARK_ID=") + QString::number(id),
                          true);
    SaveUpdates();
    VisObjekt(id);
    // The new card stays unsaved until the user stores it, dated today.
    SettFelt(QStringLiteral("REGISTRERT_DATO"), QDateTime(QDate::currentDate(), QTime(0, 0)));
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
    if (QFileInfo(filnavn).suffix().isEmpty())
        filnavn += QStringLiteral(".html");
    QString html;
    fFotoPakkeWrapper->GetFotoarkRappHtml(GjeldendeFotoArkID(), html);
    QFile fil(filnavn);
    if (!fil.open(QIODevice::WriteOnly | QIODevice::Truncate) || fil.write(html.toUtf8()) < 0 || !fil.flush())
        throw Exception(QivFotokortTekst::KanIkkeSkrive + filnavn + QStringLiteral(": ") + fil.errorString());
    fil.close();
    QivShellOpen(filnavn);
}

int TQIVVFotoark1::GjeldendeFotoArkID() const
{
    return ViserObjekt() ? int(dsetFotoArk->FieldByName(QStringLiteral("FOTOARK_ID"))->AsInteger()) : 0;
}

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

void TQIVVFotoark1::ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&)
{
    MaybeSaveUpdates();
    IQivWait wait = QivWaitManager()->Wait();
    LesKortForKopiering(i_idOfObjectToView);
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    // While the card is being shown its datasets close and open: the actions follow once, after.
    fVisesNaa = true;
    try {
        // The users are read with the first card, on "Oppfrisk", and again for a card that names a
        // user the lists do not hold yet.
        const bool lesOppslag = !fOppslagLest;
        if (lesOppslag)
            FyllBrukere();
        dsetFotoArk->Close();
        dsetFotoArk->SetVariable(QStringLiteral("FOTOARK_ID"),
                                 i_idOfObjectToView.isEmpty() ? QVariant() : QVariant(i_idOfObjectToView.toInt()));
        dsetFotoArk->Open();
        if (!lesOppslag && BrukerMangler())
            FyllBrukere();
        AapneLenker(lesOppslag);
        fOppslagLest = true;
        VisFelter();
        QIV_ASSERT(MetaTable() != nullptr);
        const int id = GjeldendeFotoArkID();
        int enhet = -1;
        if (ViserObjekt()) {
            TOracleField* felt = dsetFotoArk->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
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
    } catch (...) {
        fVisesNaa = false;
        // A card that failed to show leaves the actions as the datasets are.
        UpdateActions();
        throw;
    }
    fVisesNaa = false;
    UpdateActions();
}

void TQIVVFotoark1::ClearObject(bool)
{
    ViewObject(QString(), nullptr);
}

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
    dset_fotoark_ospelid_ekstra->SetMaster(dsetFotoArk);
    // Below "Rute", in the form of the card's fields.
    auto* form = qobject_cast<QFormLayout*>(edtRute->parentWidget()->layout());
    cxdbInspector_Ospelid = new TQivFeltSkjema(form ? edtRute->parentWidget() : AKlassifikasjon);
    cxdbInspector_Ospelid->setObjectName(QStringLiteral("cxdbInspector_Ospelid"));
    cxdbInspector_Ospelid->SetLedetekstBredde(108);
    cxdbInspector_Ospelid->SetDataSet(dset_fotoark_ospelid_ekstra);
    cxdbInspector_Ospelid->setVisible(false);
    if (form)
        form->addRow(cxdbInspector_Ospelid);
    connect(dset_fotoark_ospelid_ekstra, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
}

QString TQIVVFotoark1::FotokortSkjema() const
{
    return MetaTable() ? MetaTable()->SchemaName() : QString();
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
    fMuseum = fFotoMuseer.MuseumForSkjema(MetaTable()->SchemaName(), &advarsel);
    if (!advarsel.isEmpty())
        DebugWindow()->Warning(advarsel);
}

void TQIVVFotoark1::InitCustomizer()
{
    fCustomizer = QivFotoKortViewerCustomizerFor(fMuseum, this);
    fCustomizer->Customize();
}

// Copy set-up ----------------------------------------------------------------------------------

void TQIVVFotoark1::BuildKopieringsoppsett()
{
    // A row of its own below the card's tool bar.
    tbKopiOppsett = new QToolBar(ControlBar1->parentWidget());
    tbKopiOppsett->setObjectName(QStringLiteral("tbKopiOppsett"));
    tbKopiOppsett->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (auto* rader = qobject_cast<QBoxLayout*>(ControlBar1->parentWidget()->layout()))
        rader->insertWidget(rader->indexOf(ControlBar1) + 1, tbKopiOppsett);
    cboKopiOppsett = new QComboBox(tbKopiOppsett);
    cboKopiOppsett->setObjectName(QStringLiteral("cboKopiOppsett"));
    cboKopiOppsett->setToolTip(QStringLiteral("Velg evt. kopieringsoppsett her"));
    cboKopiOppsett->setMinimumWidth(160);
    cboKopiOppsett->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    tbKopiOppsett->addWidget(cboKopiOppsett);
    acRedigerKopiOppsett = new QAction(QStringLiteral("..."), this);
    acRedigerKopiOppsett->setObjectName(QStringLiteral("acRedigerKopiOppsett"));
    // A tool button would drop the dots of the caption.
    acRedigerKopiOppsett->setIconText(QStringLiteral("..."));
    acRedigerKopiOppsett->setToolTip(QStringLiteral("Velg evt. kopieringsoppsett her"));
    acKopier = new QAction(QStringLiteral("Lim inn"), this);
    acKopier->setObjectName(QStringLiteral("acKopier"));
    acKopier->setToolTip(QStringLiteral("Limer inn data fra foregående post (i henhold til gjeldende kopieringsoppsett)"));
    tbKopiOppsett->addAction(acRedigerKopiOppsett);
    tbKopiOppsett->addAction(acKopier);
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
    connect(cboKopiOppsett, &QComboBox::currentIndexChanged, this, [this] { UpdateKopiActions(); });
    // Shown once the table proves to have a copy set-up type.
    tbKopiOppsett->setVisible(false);
}

void TQIVVFotoark1::InitKopieringsoppsett()
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(fMetadata_MetoderLes != nullptr);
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
        fKopieringsoppsett->AddDataset(QStringLiteral("GJENSTAND_PAA_FOTO"), true, dsetGjenstandPaaFoto, true);
        fKopieringsoppsett->AddDataset(QStringLiteral("FOTOARK_STED"), true, dsetSteder, true);
        fKopieringsoppsett->AddDataset(QStringLiteral("FOTOARK_FOLKEGRUPPE"), true, dsetFolkegruppe, true);
    }
    const bool vis = !typenavn.isEmpty();
    tbKopiOppsett->setVisible(vis);
    acRedigerKopiOppsett->setEnabled(vis);
    fIDforKopiertObjekt = 0;
    UpdateKopiActions();
}

void TQIVVFotoark1::LesKortForKopiering(const QString& i_nesteID)
{
    const int vist = GjeldendeFotoArkID();
    if (!QivLesKortForKopiering(fKopieringsoppsett != nullptr && ViserObjekt(), vist, fIDforKopiertObjekt, i_nesteID))
        return;
    try {
        fKopieringsoppsett->ReadFromDatasets();
        fIDforKopiertObjekt = vist;
    } catch (const EAbort&) {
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
    fKopieringsoppsett->WriteToDatasets();
    for (TOracleDataSet* liste : {dsetGjenstandPaaFoto, dsetSteder, dsetFolkegruppe})
        if (liste->Active())
            liste->Refresh();
    VisFelter();
    UpdateActions();
}

void TQIVVFotoark1::UpdateKopiActions()
{
    if (acKopier)
        acKopier->setEnabled(fKopieringsoppsett != nullptr && fKopieringsoppsett->HasSelectedOppsett());
}

// --- The card's links ---------------------------------------------------------------------------
// Objects, places, ethnic groups and typed values of the card. Every link row is written on the
// viewer's session without a commit: the open transaction counts as pending edits, stored with
// "Lagre Fotokort" or thrown away with the card's other edits.

namespace {

// The list of a detail of the card: a field made optional each time it opens.
void Valgfritt(TOracleDataSet* ADataSet, const QString& AFelt)
{
    if (TOracleField* felt = ADataSet->FindField(AFelt))
        felt->Required = false;
}

} // namespace

void TQIVVFotoark1::ByggLenker(QWidget* AKlassifikasjon)
{
    const auto detalj = [this](const QString& ANavn, const QString& ASQL, const QString& ATabell) {
        auto* ds = new TOracleDataSet(this);
        ds->setObjectName(ANavn);
        ds->SetSQL(ASQL);
        ds->UpdatingTable = ATabell;
        ds->SetMaster(dsetFotoArk);
        ds->MasterFields = QStringLiteral("FOTOARK_ID");
        // A new link row belongs to the card shown.
        ds->OnNewRecord = [this](TOracleDataSet* ADs) {
            const QString felt = ADs->DetailFields;
            ADs->FieldByName(felt)->SetValue(GjeldendeFotoArkID());
        };
        return ds;
    };
    dsetGjenstandPaaFoto = detalj(
        QStringLiteral("dsetGjenstandPaaFoto"),
        QStringLiteral("select gjenstand_paa_foto.rowid, gjenstand_paa_foto.fotoark_ID, gjenstand_paa_foto.gjenstand_id, "
                       "GJENSTAND.museumsnr, gjenstand.unr, GJENSTAND.GJENSTAND, gjenstand.ekstern_gjenstand_tabell_id, "
                       "gjenstand.ekstern_gjenstand_id, "
                       "qiv_metadata.metoder_les.try_global_table_display_name(gjenstand.ekstern_gjenstand_tabell_id) || "
                       "(case qiv_felles.web_les.ErObjektPaaWeb_N(gjenstand.ekstern_gjenstand_tabell_id, "
                       "gjenstand.ekstern_gjenstand_id) when 1 then ' (web)' else null end) Gjenstandsbase "
                       "from GJENSTAND_PAA_FOTO, GJENSTAND "
                       "where gjenstand_paa_foto.fotoark_id=:fotoark_id and gjenstand_paa_foto.gjenstand_id=gjenstand.gjenstand_id "
                       "order by GJENSTAND.museumsnr, gjenstand.unr"),
        QStringLiteral("gjenstand_paa_foto"));
    dsetGjenstandPaaFoto->QueryAllRecords = false;
    dsetGjenstandPaaFoto->FetchBatch = 500;
    dsetSteder = detalj(QStringLiteral("dsetSteder"),
                        QStringLiteral("select fotoark_sted.rowid,fotoark_sted.*, sted.* from fotoark_sted, sted where "
                                       "fotoark_sted.fotoark_id=:fotoark_id and fotoark_sted.sted_id=sted.sted_id"),
                        QStringLiteral("fotoark_sted"));
    dsetFolkegruppe = detalj(QStringLiteral("dsetFolkegruppe"),
                             QStringLiteral("select ff.rowid,ff.*, f.navn, f.owc from fotoark_folkegruppe ff, "
                                            "qiv_felles.folkegruppe f where ff.fotoark_id=:fotoark_id and "
                                            "ff.folkegruppe_id=f.folkegruppe_id"),
                             QStringLiteral("fotoark_folkegruppe"));
    dsetFotokortVerdi = detalj(QStringLiteral("dsetFotokortVerdi"),
                               QStringLiteral("SELECT t.rowid, t.* from fotokort_verdi t where fotokort_id = :fotokort_id"),
                               QStringLiteral("fotokort_verdi"));
    dsetFotokortVerdi->SequenceFields << QStringLiteral("FOTOKORT_VERDI_ID=FOTOKORT_VERDI_SEQ");
    for (TOracleDataSet* ds : {dsetGjenstandPaaFoto, dsetSteder, dsetFolkegruppe})
        ds->DeclareVariable(QStringLiteral("FOTOARK_ID"), otInteger);
    for (TOracleDataSet* ds : {dsetGjenstandPaaFoto, dsetSteder, dsetFolkegruppe})
        ds->DetailFields = QStringLiteral("FOTOARK_ID");
    dsetFotokortVerdi->DeclareVariable(QStringLiteral("FOTOKORT_ID"), otInteger);
    dsetFotokortVerdi->DetailFields = QStringLiteral("FOTOKORT_ID");
    dsetVerditype = new TOracleDataSet(this);
    dsetVerditype->setObjectName(QStringLiteral("dsetVerditype"));
    dsetVerditype->SetSQL(QStringLiteral("select verditype_id, navn, beskrivelse_kort from verditype order by navn"));
    dsetVerditype->ReadOnly = true;

    const auto knapp = [this](QWidget* AParent, QLayout* ALayout, const QString& ACaption, const QString& AHint,
                              const std::function<void()>& AGjoer) {
        auto* action = new QAction(ACaption, AParent);
        // The button shows the caption whole, with its dots.
        action->setIconText(ACaption);
        action->setToolTip(AHint);
        auto* button = new QToolButton(AParent);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ALayout->addWidget(button);
        connect(action, &QAction::triggered, this, [this, AGjoer] {
            QivRunCommand(AGjoer);
            UpdateActions();
        });
        return action;
    };
    const auto liste = [&](QWidget* AParent, TOracleDataSet* ADataSet, const QString& ANavn,
                           std::initializer_list<TQivGridColumn> AKolonner) {
        auto* grid = new TQivGrid(AParent);
        grid->setObjectName(ANavn);
        grid->SetDataSet(ADataSet);
        grid->BeginUpdate();
        for (const TQivGridColumn& c : AKolonner)
            grid->AddColumn(c);
        grid->EndUpdate();
        return grid;
    };

    // The objects on the card, beside the fields.
    auto* lenker = new QWidget(AKlassifikasjon);
    auto* lenkeLayout = new QVBoxLayout(lenker);
    lenkeLayout->setContentsMargins(0, 0, 0, 0);
    auto* gjenstandLinje = new QHBoxLayout;
    gjenstandLinje->addWidget(new QLabel(QStringLiteral("Gjenstander"), lenker));
    grdGjenstander = liste(lenker, dsetGjenstandPaaFoto, QStringLiteral("grdGjenstander"), {{QStringLiteral("MUSEUMSNR"), QStringLiteral("Museumsnr"), 90},
                              {QStringLiteral("UNR"), QStringLiteral("UNr"), 50},
                              {QStringLiteral("GJENSTAND"), QStringLiteral("Gjenstand"), 160},
                              {QStringLiteral("GJENSTANDSBASE"), QStringLiteral("I gjenstandsdatabase"), 130}});
    gjenstandLinje->addWidget(Navigator(lenker, grdGjenstander, false));
    acLeggTilGjenstand = knapp(lenker, gjenstandLinje, QStringLiteral("Legg til Gjenstand..."),
                               QStringLiteral("Knytte gjenstand til fotokortet"), [this] { LeggTilGjenstand(); });
    acVisPaaWeb = knapp(lenker, gjenstandLinje, QStringLiteral("Vis på web"),
                        QStringLiteral("Vise gjeldende gjenstand på web (om den er der)"), [this] { VisGjenstandPaaWeb(); });
    gjenstandLinje->addStretch();
    lenkeLayout->addLayout(gjenstandLinje);
    lenkeLayout->addWidget(grdGjenstander, 1);
    grdGjenstander->View()->viewport()->setAcceptDrops(true);
    grdGjenstander->View()->viewport()->installEventFilter(this);
    connect(grdGjenstander->View(), &QAbstractItemView::doubleClicked, this, [this] {
        QivRunCommand([this] { VisGjenstandPaaWeb(); });
    });

    // Places, ethnic groups and the older fields, on pages of their own.
    pgcLenker = new QTabWidget(lenker);
    pgcLenker->setObjectName(QStringLiteral("pgcLenker"));
    const auto side = [&](const QString& ATittel, TQivGrid*& AGrid, TOracleDataSet* ADataSet, const QString& ANavn,
                          std::initializer_list<TQivGridColumn> AKolonner, QAction*& ALeggTil,
                          const std::function<void()>& AGjoer) {
        auto* page = new QWidget(pgcLenker);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        AGrid = liste(page, ADataSet, ANavn, AKolonner);
        auto* linje = new QHBoxLayout;
        linje->addWidget(Navigator(page, AGrid, false));
        ALeggTil = knapp(page, linje, QStringLiteral("Legg til..."), QString(), AGjoer);
        linje->addStretch();
        layout->addLayout(linje);
        layout->addWidget(AGrid, 1);
        pgcLenker->addTab(page, ATittel);
    };
    side(QStringLiteral("Steder"), grdSteder, dsetSteder, QStringLiteral("grdSteder"),
         {{QStringLiteral("VERDENSDEL"), QStringLiteral("Verdensdel"), 80},
          {QStringLiteral("REGION"), QStringLiteral("Region"), 70},
          {QStringLiteral("NASJON"), QStringLiteral("Nasjon"), 70},
          {QStringLiteral("FYLKE"), QStringLiteral("Fylke"), 80},
          {QStringLiteral("KOMMUNE"), QStringLiteral("Kommune"), 80},
          {QStringLiteral("GAARDSNAVN"), QStringLiteral("Gårdsnavn"), 90},
          {QStringLiteral("GNR"), QStringLiteral("G.Nr"), 40},
          {QStringLiteral("BNR"), QStringLiteral("B.Nr"), 40},
          {QStringLiteral("LOKALITET"), QStringLiteral("Lokalitet"), 100},
          {QStringLiteral("OMRAADE"), QStringLiteral("Område"), 80},
          {QStringLiteral("PRESTEGJELD"), QStringLiteral("Prestegjeld"), 80},
          {QStringLiteral("ADRESSE"), QStringLiteral("Adresse"), 100}},
         acLeggTilSted, [this] { LeggTilSted(); });
    side(QStringLiteral("Folkegrupper"), grdFolkegrupper, dsetFolkegruppe, QStringLiteral("grdFolkegrupper"),
         {{QStringLiteral("NAVN"), QStringLiteral("Navn"), 200}, {QStringLiteral("OWC"), QStringLiteral("OWC"), 60}},
         acLeggTilFolkegruppe, [this] { LeggTilFolkegruppe(); });

    // The older fields and the typed values: kept for the cards that have them, not offered.
    tsUtdatertFelt = new QWidget(pgcLenker);
    auto* utdatert = new QFormLayout(tsUtdatertFelt);
    edtBilag = new QLineEdit(tsUtdatertFelt);
    edtRetningSettFra = new QLineEdit(tsUtdatertFelt);
    edtDateringKomm = new QLineEdit(tsUtdatertFelt);
    utdatert->addRow(QStringLiteral("Bilag"), edtBilag);
    utdatert->addRow(QStringLiteral("Retning (sett fra)"), edtRetningSettFra);
    utdatert->addRow(QStringLiteral("Dateringskommentar"), edtDateringKomm);
    grdVerdier = liste(tsUtdatertFelt, dsetFotokortVerdi, QStringLiteral("grdVerdier"), {{QStringLiteral("VERDITYPE_ID"), QStringLiteral("Verditype"), 90},
                          {QStringLiteral("VERDI"), QStringLiteral("Verdi"), 200}});
    // The value type by its name.
    grdVerdier->Column(grdVerdier->ColumnIndexOfField(QStringLiteral("VERDITYPE_ID"))).Lookup = [this](const QVariant& AId) {
        if (AId.isNull() || !dsetVerditype->Active())
            return AId;
        const int id = dsetVerditype->FieldByName(QStringLiteral("VERDITYPE_ID"))->Index();
        const int navn = dsetVerditype->FieldByName(QStringLiteral("NAVN"))->Index();
        for (int r = 0; r < dsetVerditype->RecordCount(); ++r)
            if (dsetVerditype->FieldValue(r, id).toString() == AId.toString())
                return dsetVerditype->FieldValue(r, navn);
        return AId;
    };
    utdatert->addRow(Navigator(tsUtdatertFelt, grdVerdier, true));
    utdatert->addRow(grdVerdier);
    pgcLenker->addTab(tsUtdatertFelt, QStringLiteral("Utdaterte felt (skal fjernes)"));
    lenkeLayout->addWidget(pgcLenker, 1);
    AKlassifikasjon->layout()->addWidget(lenker);

    Koble(edtBilag, QStringLiteral("BILAG"));
    Koble(edtRetningSettFra, QStringLiteral("RETNING_SETT_FRA"));
    Koble(edtDateringKomm, QStringLiteral("DATERING_KOMM"));

    // Every change of a link list may change what is pending.
    for (TOracleDataSet* ds : {dsetGjenstandPaaFoto, dsetSteder, dsetFolkegruppe, dsetFotokortVerdi})
        connect(ds, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });

    gjenstandSearchDialog = new TQivSearchDialog(this);
    gjenstandSearchDialog->setObjectName(QStringLiteral("gjenstandSearchDialog"));
    gjenstandSearchDialog->SetCaption(QStringLiteral("Legge til gjenstand tilknyttet fotografiet/fotoarket"));
    gjenstandSearchDialog->SetSearchTextLabel(QStringLiteral("Søke&tekst (museumsnr)"));
    gjenstandSearchDialog->SetKeyField(QStringLiteral("GJENSTAND_ID"));
    gjenstandSearchDialog->HiddenFields().push_back({QStringLiteral("GJENSTAND_ID")});
    gjenstandSearchDialog->Headers().push_back({QStringLiteral("MUSEUMSNR"), QStringLiteral("Museumsnr")});
    gjenstandSearchDialog->Headers().push_back({QStringLiteral("GJENSTAND"), QStringLiteral("Gjenstand")});
    gjenstandSearchDialog->SetAutoSearch(false);
    gjenstandSearchDialog->SetAutoReturn(false);
    gjenstandSearchDialog->SetMultiSelect(false);
    gjenstandSearchDialog->SetButtonPosition(bpBottom);
    // Wide enough for the museum number, the object and the buttons.
    gjenstandSearchDialog->SetButtonWidth(95);
    gjenstandSearchDialog->SetWidth(520);
    gjenstandSearchDialog->SetPosition(dpOwnerFormCenter);
    gjenstandSearchDialog->SetReopenPosition(roLastPosition);
    TQivSearchDialogCustomButton* ny = gjenstandSearchDialog->CustomButtons().Add();
    ny->SetButtonName(QStringLiteral("NyGjenstand"));
    ny->SetCaption(QStringLiteral("Ny Gjenstand"));
    ny->SetModalResult(QivSearchDialogResult::Cancel);
    // What the user typed is bound, never pasted into the statement.
    gjenstandSearchDialog->OnQueryRequest = [](QString& ASearch, TQivSearchDialogQuery& AQuery) {
        if (ASearch.isEmpty()) {
            AQuery.SQL = QStringLiteral("SELECT GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND from gjenstand ORDER BY museumsnr, UNr");
            return;
        }
        AQuery.SQL = QStringLiteral("SELECT GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND from gjenstand  WHERE Upper(MUSEUMSNR) "
                                    "LIKE :museumsnr ESCAPE '\\' ORDER BY museumsnr, UNr");
        AQuery.Bind(QStringLiteral("museumsnr"), QivSearchDialogContainsPattern(ASearch.toUpper()));
    };
    gjenstandSearchDialog->OnCustomButtonClick = [this](TQivSearchDialog*, TQivSearchDialogCustomButton* AButton,
                                                        TQivSearchDialogAction& AAction) { NyGjenstand(AButton, AAction); };
}

QToolBar* TQIVVFotoark1::Navigator(QWidget* AParent, TQivGrid* AGrid, bool AEndreRader)
{
    auto* bar = new QToolBar(AParent);
    bar->setIconSize(QSize(16, 16));
    const auto knapp = [&](QStyle::StandardPixmap AIkon, const QString& AHint, const std::function<void()>& AGjoer) {
        QAction* action = bar->addAction(style()->standardIcon(AIkon), AHint);
        connect(action, &QAction::triggered, this, [this, AGjoer] {
            QivRunCommand(AGjoer);
            UpdateActions();
        });
        return action;
    };
    TOracleDataSet* ds = AGrid->DataSet();
    if (AEndreRader)
        knapp(QStyle::SP_FileIcon, QStringLiteral("Ny rad"), [ds] { ds->Append(); });
    knapp(QStyle::SP_TrashIcon, QStringLiteral("Slett raden"), [this, AGrid, ds] {
        if (!ViserObjekt() || !ds->Active())
            return;
        AGrid->CommitCellEdit();
        if (ds->State() == dsInsert) {
            ds->Cancel();
            return;
        }
        if (ds->IsEmpty())
            return;
        // The link row goes from its table; the card is stored or thrown away as a whole.
        ds->Delete();
    });
    if (AEndreRader) {
        knapp(QStyle::SP_DialogApplyButton, QStringLiteral("Bekreft raden"), [AGrid] { AGrid->PostEditedRow(); });
        knapp(QStyle::SP_DialogCancelButton, QStringLiteral("Avbryt endringene i raden"), [ds] {
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Cancel();
        });
    }
    knapp(QStyle::SP_BrowserReload, QStringLiteral("Oppdater radene"), [AGrid, ds] {
        if (ds->Active() && AGrid->PostEditedRow())
            ds->Refresh();
    });
    return bar;
}

void TQIVVFotoark1::AapneLenker(bool ALesVerdityper)
{
    if (ALesVerdityper || !dsetVerditype->Active()) {
        dsetVerditype->Close();
        dsetVerditype->Open();
        dsetVerditype->Last(); // all of them, for the names of the typed values
    }
    // The card's own opening opened them when it found the card; without one they show nothing.
    for (TOracleDataSet* ds : {dsetGjenstandPaaFoto, dsetSteder, dsetFolkegruppe, dsetFotokortVerdi}) {
        if (ds->Active())
            continue;
        ds->SetVariable(ds->DetailFields, dsetFotoArk->GetVariable(QStringLiteral("FOTOARK_ID")));
        ds->Open();
    }
    Valgfritt(dsetGjenstandPaaFoto, QStringLiteral("MUSEUMSNR"));
    Valgfritt(dsetSteder, QStringLiteral("STED_ID"));
}

bool TQIVVFotoark1::GjenstandSlippAksepteres(QObject* ASource) const
{
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ASource);
    if (!drag || !ViserObjekt() || GjeldendeFotoArkID() < 1)
        return false;
    TQivMetaData_Table* tabell = drag->SourceTable();
    return tabell && tabell->UnprefixedTableName().compare(QLatin1String("Gjenstand"), Qt::CaseInsensitive) == 0;
}

void TQIVVFotoark1::SlippGjenstander(QObject* ASource)
{
    if (!GjenstandSlippAksepteres(ASource))
        return;
    const QStringList ider = static_cast<TQivTableObjectsDragObject*>(ASource)->ObjectIDs();
    if (ider.isEmpty())
        return;
    if (!QivAskYesNoCancel(ider.size() == 1 ? QivFotokortTekst::LeggTilEnGjenstand
                                            : QivFotokortTekst::LeggTilGjenstander(int(ider.size()))))
        return;
    const int kort = GjeldendeFotoArkID();
    QIV_ASSERT(kort >= 1);
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    for (const QString& id : ider) {
        bool ok = false;
        const int gjenstand = id.trimmed().toInt(&ok);
        if (!ok)
            QivRaiseInternalError(QivFotokortTekst::FantIkkeGjenstand);
        services->ExecSQL(QStringLiteral("INSERT INTO GJENSTAND_PAA_FOTO ( FOTOARK_ID, GJENSTAND_ID) VALUES (") +
                              QString::number(kort) + QStringLiteral(", ") + QString::number(gjenstand) + QStringLiteral(")"),
                          true);
    }
    dsetGjenstandPaaFoto->Refresh();
    UpdateActions();
}

bool TQIVVFotoark1::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (grdGjenstander && AWatched == grdGjenstander->View()->viewport()) {
        switch (AEvent->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(AEvent);
            if (GjenstandSlippAksepteres(TQivDragMimeData::SourceOf(e->mimeData())))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(AEvent);
            QObject* source = TQivDragMimeData::SourceOf(e->mimeData());
            e->acceptProposedAction();
            QivRunCommand([this, source] { SlippGjenstander(source); });
            UpdateActions();
            return true;
        }
        default:
            break;
        }
    }
    return TframeObjektMedMediaObjekter::eventFilter(AWatched, AEvent);
}

void TQIVVFotoark1::LeggTilGjenstand()
{
    if (!ViserObjekt())
        return;
    gjenstandSearchDialog->SetSearchText(QString());
    if (!gjenstandSearchDialog->Execute())
        return;
    KnyttGjenstand(gjenstandSearchDialog->GetFieldValueByName(QStringLiteral("GJENSTAND_ID")).toInt());
}

void TQIVVFotoark1::KnyttGjenstand(int AGjenstandID)
{
    if (AGjenstandID == 0)
        QivRaiseInternalError(QivFotokortTekst::FantIkkeGjenstand);
    QIV_ASSERT(GjeldendeFotoArkID() >= 1);
    dsetGjenstandPaaFoto->Insert();
    dsetGjenstandPaaFoto->FieldByName(QStringLiteral("GJENSTAND_ID"))->SetValue(AGjenstandID);
    try {
        dsetGjenstandPaaFoto->Post();
    } catch (...) {
        dsetGjenstandPaaFoto->Cancel();
        throw;
    }
    dsetGjenstandPaaFoto->Refresh();
    UpdateActions();
}

void TQIVVFotoark1::NyGjenstand(TQivSearchDialogCustomButton* AButton, TQivSearchDialogAction& AAction)
{
    if (!AButton || AButton->ButtonName() != QLatin1String("NyGjenstand"))
        return;
    QString museumsnr = gjenstandSearchDialog->SearchText();
    QString unr;
    QString gjenstand;
    if (!TfrmNyGjenstand_Enkel::ExecuteModal(museumsnr, unr, gjenstand)) {
        // The search stays open.
        AAction = daNone;
        AButton->SetModalResult(QivSearchDialogResult::None);
        return;
    }
    AButton->SetModalResult(QivSearchDialogResult::Cancel);
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    QivRef<IQivOracleDBServices> oracle = OracleDBServices();
    QIV_ASSERT(oracle != nullptr);
    const int id = oracle->GetNextSequenceValue(QStringLiteral("GJENSTAND_ID_SEQ"));
    {
        IQivWait wait = QivWaitManager()->Wait();
        // The texts as typed, bound: an apostrophe in a museum number is a letter like the others.
        TOracleQuery q;
        services->AssignConnectionTo(&q);
        q.SetSQL(QStringLiteral("INSERT INTO GJENSTAND (GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND) VALUES (:id, :museumsnr, "
                                ":unr, :gjenstand)"));
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.DeclareVariable(QStringLiteral("museumsnr"), otString);
        q.DeclareVariable(QStringLiteral("unr"), otString);
        q.DeclareVariable(QStringLiteral("gjenstand"), otString);
        q.SetVariable(QStringLiteral("id"), id);
        q.SetVariable(QStringLiteral("museumsnr"), museumsnr);
        q.SetVariable(QStringLiteral("unr"), unr);
        q.SetVariable(QStringLiteral("gjenstand"), gjenstand);
        q.Execute();
    }
    KnyttGjenstand(id);
}

void TQIVVFotoark1::VisGjenstandPaaWeb()
{
    if (!dsetGjenstandPaaFoto->Active() || dsetGjenstandPaaFoto->IsEmpty())
        throw Exception(QivFotokortTekst::IngenGjenstander);
    const QVariant tabell = dsetGjenstandPaaFoto->FieldByName(QStringLiteral("EKSTERN_GJENSTAND_TABELL_ID"))->Value();
    const QVariant objekt = dsetGjenstandPaaFoto->FieldByName(QStringLiteral("EKSTERN_GJENSTAND_ID"))->Value();
    if (tabell.isNull() || objekt.isNull())
        throw Exception(QivFotokortTekst::IkkeEksternGjenstand);
    QIV_ASSERT(fQIVFelles_WebLes != nullptr);
    const QString adresse = fQIVFelles_WebLes->Urlforobjekt(tabell, objekt).toString();
    if (adresse.isEmpty())
        throw Exception(QivFotokortTekst::IngenWeblink);
    QivShellOpen(adresse);
}

void TQIVVFotoark1::LeggTilSted()
{
    if (!ViserObjekt())
        return;
    TfrmFotoStedVelger::VisModalt(GetDBServices(), [this](int AId) { StedTilFoto(AId); });
}

void TQIVVFotoark1::LeggTilFolkegruppe()
{
    if (!ViserObjekt())
        return;
    TfrmFotoFolkegruppeVelger::VisModalt(GetDBServices(), [this](int AId) { FolkegruppeTilFoto(AId); });
}

void TQIVVFotoark1::StedTilFoto(int ASted_ID)
{
    const int kort = GjeldendeFotoArkID();
    QIV_ASSERT(kort >= 1);
    GetDBServices()->ExecSQL(QStringLiteral("INSERT INTO FOTOARK_STED (FOTOARK_ID, STED_ID) VALUES (") +
                                 QString::number(kort) + QStringLiteral(", ") + QString::number(ASted_ID) + QStringLiteral(")"),
                             true);
    dsetSteder->Refresh();
    UpdateActions();
}

void TQIVVFotoark1::FolkegruppeTilFoto(int AFolkegruppe_ID)
{
    const int kort = GjeldendeFotoArkID();
    QIV_ASSERT(kort >= 1);
    GetDBServices()->ExecSQL(QStringLiteral("INSERT INTO FOTOARK_FOLKEGRUPPE (FOTOARK_ID, FOLKEGRUPPE_ID) VALUES (") +
                                 QString::number(kort) + QStringLiteral(", ") + QString::number(AFolkegruppe_ID) +
                                 QStringLiteral(")"),
                             true);
    dsetFolkegruppe->Refresh();
    UpdateActions();
}

void TQIVVFotoark1::NyeFotokort()
{
    TfrmBildeInnlegging::LastOppTilMediakort(GetDBServices(), MetaTable(), QString());
}

QivRef<IQIVObjectViewerBrowser_SearchForm> TQIVVFotoark1::SearchForm()
{
    QivRef<IQIVObjectViewerBrowser_SearchForm> form = Supports<IQIVObjectViewerBrowser_SearchForm>(GetBrowser());
    QIV_ASSERT(form != nullptr);
    return form;
}
