#include "viewers/widgets/QIVV_FotoKort1.h"

#include "basis/L1DebugWindow.h"
#include "basis/Qiv_Misc.h"
#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/QIV_FieldBinder.h"
#include "media/QIV_MediaFrames.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/QIV_FotoKortKopiering.h"
#include "viewers/U_FotoKortModel.h"
#include "viewers/U_PackageWrapper_GeneriskFoto_Imp.h"
#include "viewers/widgets/F_KopieringsOppsett.h"
#include "viewers/widgets/QIV_FeltSkjema.h"
#include "ui_QIVV_FotoKort1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>

namespace {

// The search form whose result the viewer steps through; null under another browser.
TfrmObjektRedigering* SokeskjemaAv(const QivRef<IQIVObjectViewerBrowser>& ABrowser)
{
    auto* browser = dynamic_cast<TQivObjectViewerBrowser*>(ABrowser.get());
    return browser ? browser->Form() : nullptr;
}

} // namespace

TQIVVFotoark1::TQIVVFotoark1(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TframeObjektMedMediaObjekter(AOwner, AMetaController, ATableId)
{
    fKopiMetaController = AMetaController;
    fModel = new TFotoKortModel(this);
    // The model's datasets, under the names the viewer has always given them.
    const TFotoKortModel& m = *fModel;
    dsetFotoArk = m.dsetFotoArk;
    dsetBruker = m.dsetBruker;
    dsetGjenstandPaaFoto = m.dsetGjenstandPaaFoto;
    dsetSteder = m.dsetSteder;
    dsetFolkegruppe = m.dsetFolkegruppe;
    dsetFotokortVerdi = m.dsetFotokortVerdi;
    dsetVerditype = m.dsetVerditype;
    dset_fotoark_ospelid_ekstra = m.dset_fotoark_ospelid_ekstra;
    // A row that leaves the photo list takes its card along, as "Slett Fotokort" does.
    fModel->SlettKort = [this](int AId) { SlettFotokort(AId); };
    BuildScreen();
    UpdateActions();
}

TQIVVFotoark1::~TQIVVFotoark1()
{
    for (TOracleDataSet* ds : frameMediaGrupper->Enheter()->findChildren<TOracleDataSet*>())
        disconnect(ds, nullptr, this, nullptr);
    disconnect(fModel->Kit(), nullptr, this, nullptr);
    delete fBinder;
    fBinder = nullptr;
}

void TQIVVFotoark1::BuildScreen()
{
    auto* innhold = new QWidget(pnlClient);
    Ui::FotoKortInnhold ui;
    ui.setupUi(innhold);
    edtFotokortID = ui.edtFotokortID; edtTittel = ui.edtTittel; edtFilmnr = ui.edtFilmnr; edtFilnavn = ui.edtFilnavn;
    edtLokalitetsID = ui.edtLokalitetsID; edtDato = ui.edtDato; edtRegistrertDato = ui.edtRegistrertDato;
    edtKorrDato = ui.edtKorrDato; chkWebpubliseres = ui.chkWebpubliseres; chkRegistrert = ui.chkRegistrert;
    chkKorrekturlest = ui.chkKorrekturlest; cbPeriode = ui.cbPeriode; cbRegistrertAv = ui.cbRegistrertAv;
    cbKorrAv = ui.cbKorrAv; pgcHoved = ui.pgcHoved; frameMediaGrupper = ui.frameMediaGrupper;
    fFotolisteFrame = ui.frameFotoliste;
    // "Klassifikasjon": its lists on the model's links, its fields bound with the head's.
    Klassifikasjon = ui.Klassifikasjon;
    Klassifikasjon->SettModell(fModel);
    const TfraFotokortKlassifikasjon& k = *Klassifikasjon;
    memMotivbeskrivelse = k.memMotivbeskrivelse; memInternMerknad = k.memInternMerknad; edtDatoFra = k.edtDatoFra;
    edtDatoTil = k.edtDatoTil; edtEmneord = k.edtEmneord; edtRetningSettMot = k.edtRetningSettMot;
    edtStrukturnr = k.edtStrukturnr; edtRute = k.edtRute; edtBilag = k.edtBilag; edtRetningSettFra = k.edtRetningSettFra;
    edtDateringKomm = k.edtDateringKomm; cxdbInspector_Ospelid = k.cxdbInspector_Ospelid;
    connect(Klassifikasjon, &TfraFotokortKlassifikasjon::Endret, this, [this] { UpdateActions(); });
    // The head beside the mini picture, the pages below; the head with its registration group is
    // taller than the picture.
    pnlHeader->layout()->addWidget(ui.hode);
    pnlClient->layout()->addWidget(innhold);
    Panel1->setMaximumHeight(QWIDGETSIZE_MAX);
    Panel1->setMinimumHeight(ui.hode->sizeHint().height());

    // The tool bar's actions, also on the frame's pop-up menu; the copy set-up's row below the bar.
    acNyttFotokort = ui.acNyttFotokort; acNyeFotokort = ui.acNyeFotokort; acLagre = ui.acLagre; acOppfrisk = ui.acOppfrisk;
    acSlett = ui.acSlett; acForhaandsvisning = ui.acForhaandsvisning; acSkrivUt = ui.acSkrivUt;
    acRapportTilFil = ui.acRapportTilFil; acRedigerKopiOppsett = ui.acRedigerKopiOppsett; acKopier = ui.acKopier;
    tbKopiOppsett = ui.tbKopiOppsett; cboKopiOppsett = ui.cboKopiOppsett;
    const std::pair<QAction*, std::function<void()>> handlinger[] = {
        {acNyttFotokort, [this] { NyttFotokort(); }},
        {acNyeFotokort, [this] { NyeFotokort(); }},
        {acLagre, [this] { SaveUpdates(); }},
        {acOppfrisk,
         [this] {
             const int id = GjeldendeFotoArkID();
             MaybeSaveUpdates();
             // The lists of users and value types are read again with the card.
             fOppslagLest = false;
             VisObjekt(id);
         }},
        {acSlett,
         [this] {
             if (QivAskYesNoCancel(QivFotokortTekst::SlettSpoersmaal))
                 SlettFotokort(GjeldendeFotoArkID());
         }},
        {acForhaandsvisning, [this] { SkrivUt(true); }},
        {acSkrivUt, [this] { SkrivUt(false); }},
        {acRapportTilFil, [this] { RapportTilFil(); }},
        {acRedigerKopiOppsett,
         [this] {
             QIV_ASSERT(fKopieringsoppsett != nullptr);
             fKopieringsoppsett->EditOppsett();
         }},
        {acKopier, [this] { LimInnKopi(); }},
    };
    for (const auto& [action, gjoer] : handlinger) {
        if (action != acRedigerKopiOppsett && action != acKopier) {
            ControlBar1->addAction(action);
            addAction(action);
        }
        connect(action, &QAction::triggered, this, [this, gjoer] {
            QivRunCommand(gjoer);
            UpdateActions();
        });
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Every command keeps a button of its own, never folded away behind the bar's edge: where the
    // room is narrower than the bar (a scaled screen, the card below the rows), the card scrolls.
    ControlBar1->ensurePolished();
    ControlBar1->setMinimumWidth(qMax(600, ControlBar1->sizeHint().width()));
    tbKopiOppsett->insertWidget(acRedigerKopiOppsett, cboKopiOppsett);
    if (auto* rader = qobject_cast<QBoxLayout*>(ControlBar1->parentWidget()->layout()))
        rader->insertWidget(rader->indexOf(ControlBar1) + 1, tbKopiOppsett);
    connect(cboKopiOppsett, &QComboBox::currentIndexChanged, this, [this] { UpdateKopiActions(); });

    KobleFelter();

    // What is pending follows the card's datasets, the session and the media frames' datasets.
    connect(fModel->Kit(), &TQivDatasetKit::PendingChanged, this, [this] { UpdateActions(); });
    for (TOracleDataSet* ds : frameMediaGrupper->Enheter()->findChildren<TOracleDataSet*>())
        connect(ds, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
}

void TQIVVFotoark1::KobleFelter()
{
    // The card's own edits wait in its row until it is stored or left.
    fBinder = new TQivFieldBinder(dsetFotoArk);
    fBinder->PostAtOnce = false;
    // A value written stays in the row being edited: the editors show it at once.
    fBinder->AfterWrite = [this] {
        fBinder->Show();
        UpdateActions();
    };
    TQivFieldBinder& b = *fBinder;
    for (const auto& [edit, felt] :
         {std::pair{edtFotokortID, "FOTOARK_ID"}, {edtTittel, "TITTEL"}, {edtFilmnr, "FILMNR"}, {edtFilnavn, "FILNAVN"},
          {edtLokalitetsID, "LOKALITETSID"}, {edtDatoFra, "DATERING_FRA"}, {edtDatoTil, "DATERING_TIL"},
          {edtEmneord, "EMNEORD"}, {edtRetningSettMot, "RETNING_SETT_MOT"}, {edtStrukturnr, "STRUKTURNR"},
          {edtRute, "RUTE"}, {edtBilag, "BILAG"}, {edtRetningSettFra, "RETNING_SETT_FRA"},
          {edtDateringKomm, "DATERING_KOMM"}})
        b.Bind(edit, QString::fromLatin1(felt));
    for (const auto& [edit, felt] :
         {std::pair{edtDato, "DATERING_DATO"}, {edtRegistrertDato, "REGISTRERT_DATO"}, {edtKorrDato, "KORR1_DATO"}})
        b.Bind(edit, QString::fromLatin1(felt), TQivLineKind::Date);
    for (const auto& [check, felt] :
         {std::pair{chkWebpubliseres, "KAN_WEBPUBLISERES"}, {chkRegistrert, "REGISTRERT"}, {chkKorrekturlest, "KORR1_LEST"}})
        b.Bind(check, QString::fromLatin1(felt));
    for (const auto& [combo, felt] : {std::pair{cbRegistrertAv, "REGISTRERT_AV"}, {cbKorrAv, "KORR1_AV"}})
        b.Bind(combo, QString::fromLatin1(felt), dsetBruker, QStringLiteral("BRUKER_ID"), QStringLiteral("NAVN"));
    b.Bind(memMotivbeskrivelse, QStringLiteral("MOTIVBESKRIVELSE"));
    b.Bind(memInternMerknad, QStringLiteral("UTFYLLENDE_INFO"));
}

void TQIVVFotoark1::TaMedRedigering()
{
    // Leaving a line hands its text to the binder (a memo's is in the card as it is typed); a line
    // not typed into has nothing to hand over, and keeps its focus.
    QWidget* fokus = QApplication::focusWidget();
    const auto* linje = qobject_cast<QLineEdit*>(fokus);
    if (fokus && isAncestorOf(fokus) && linje && linje->isModified()) {
        fokus->clearFocus();
        fokus->setFocus();
    }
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
    pgcHoved->widget(0)->setEnabled(viser);
    UpdateKopiActions();
}

void TQIVVFotoark1::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TframeObjektMedMediaObjekter::Init(i_arguments);
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    QIV_ASSERT(MetaTable() != nullptr);
    QIV_ASSERT(frameMediaGrupper != nullptr);
    fModel->SetServices(services);
    fModel->SettFotolisteTabell(MetaTable()->ID());
    QIV_ASSERT(dsetFotoArk->Session() != nullptr);
    fModel->LesMuseum(MetaTable()->SchemaName());
    fFotoPakkeWrapper = std::make_shared<TFotoPakkeWrapper>(services, MetaTable());
    frameMediaGrupper->InitForMediakortViewer(services, MetaTable(), this);
    InitKopieringsoppsett();
    InitCustomizer();
    // Only Ospelid's cards show their own fields: nobody else's read them with every card.
    if (Museum() != kmOspelid)
        fModel->Kit()->SetFollowing(dset_fotoark_ospelid_ekstra, false);
    pgcHoved->setCurrentIndex(0);
    Klassifikasjon->Init();
    // The periods, in their order; the text is stored.
    QList<QPair<QString, QVariant>> perioder;
    for (const QString& p : fModel->Perioder())
        perioder << qMakePair(p, QVariant(p));
    fBinder->Bind(cbPeriode, QStringLiteral("DATERING_PERIODE"), perioder);
    UpdateActions();
    fFotolisteFrame->Init(this);
}

bool TQIVVFotoark1::HasPendingUpdates()
{
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services || !dsetFotoArk->Session())
        return false;
    // Links and photo list rows count through the session's transaction; the media frame's
    // edits are in the datasets of its units, asked without walking the frame's widgets.
    return fModel->Kit()->Pending() || frameMediaGrupper->Enheter()->HasPendingChanges();
}

void TQIVVFotoark1::SaveUpdates()
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    TaMedRedigering();
    services->PostChanges(this);
    fModel->Kit()->Save();
    UpdateActions();
    // The search's rows of the card show what was stored.
    if (const int id = GjeldendeFotoArkID(); id != 0)
        if (TfrmObjektRedigering* sok = SokeskjemaAv(GetBrowser())) {
            try {
                sok->ShowStoredObject(QString::number(id));
            } catch (const Exception& e) {
                // Stored all the same: the row shows it after the next search.
                DebugWindow()->Warning(QStringLiteral("Fotokortets rad i søket ble ikke lest på nytt: ") + e.Message());
            }
        }
}

void TQIVVFotoark1::MaybeSaveUpdates()
{
    TaMedRedigering();
    if (!HasPendingUpdates())
        return;
    if (QivAskYesNoCancel(QivFotokortTekst::LagreEndringer)) {
        SaveUpdates();
    } else {
        QivRef<IQivDBServices> services = GetDBServices();
        services->CancelChanges(this);
        fModel->Kit()->Discard();
        fBinder->Show();
    }
    UpdateActions();
}

void TQIVVFotoark1::SlettFotokort(int i_fotokort_id)
{
    QIV_ASSERT(fFotoPakkeWrapper != nullptr);
    // The card's own edits go with it: nothing is written to the row being removed. What else is
    // pending (links, photographs) is asked about before the removal commits the session.
    if (i_fotokort_id == GjeldendeFotoArkID() && dsetFotoArk->State() == dsEdit)
        dsetFotoArk->Cancel();
    MaybeSaveUpdates();
    fFotoPakkeWrapper->FjernArkivkort(i_fotokort_id);
    fFotoPakkeWrapper->Commit();
    ViewObject(QString(), nullptr);
}

void TQIVVFotoark1::VisObjekt(int i_fotokort_id)
{
    ViewObject(QString::number(i_fotokort_id), nullptr);
    if (TfrmObjektRedigering* sok = SokeskjemaAv(GetBrowser()))
        sok->FollowViewedObject(QString::number(i_fotokort_id));
}

void TQIVVFotoark1::VisLagredeEndringer()
{
    if (TfrmObjektRedigering* sok = SokeskjemaAv(GetBrowser()))
        sok->ReadResultAgain();
    if (ViserObjekt())
        RefreshObject();
}

void TQIVVFotoark1::NyttFotokort()
{
    MaybeSaveUpdates();
    QIV_ASSERT(GetDBServices() != nullptr);
    const int id = frameMediaGrupper->Enheter()
                       ->MediaServerPackage()
                       .OpprettNyttKort(MetaTable()->ID(), QVariant(), QVariant())
                       .toInt();
    QIV_ASSERT(id != 0);
    fModel->SettRegistrertAv(MetaTable()->PrefixedTableName(), id);
    SaveUpdates();
    VisObjekt(id);
    // The new card stays unsaved until the user stores it, dated today.
    fBinder->Write(QStringLiteral("REGISTRERT_DATO"), QDateTime(QDate::currentDate(), QTime(0, 0)));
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
    QString html;
    fFotoPakkeWrapper->GetFotoarkRappHtml(GjeldendeFotoArkID(), html);
    const QString filnavn = TFotoKortModel::SkrivRapport(request.FileName, html);
    QivShellOpen(filnavn);
}

int TQIVVFotoark1::GjeldendeFotoArkID() const
{
    return fModel->GjeldendeFotoArkID();
}

bool TQIVVFotoark1::ViserObjekt() const
{
    return fModel->ViserObjekt();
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
    QIV_ASSERT(GetDBServices() != nullptr);
    QIV_ASSERT(MetaTable() != nullptr);
    // While the card is being shown its datasets close and open: the fields and the actions
    // follow once, after.
    fVisesNaa = true;
    fBinder->BeginUpdate();
    try {
        // The users are read with the first card, on "Oppfrisk", and again for a card that names a
        // user the lists do not hold yet.
        // The card's photographs are read with it, for the card asked for.
        const QVariant kort = i_idOfObjectToView.isEmpty() ? QVariant() : QVariant(i_idOfObjectToView.toInt());
        const TOracleDataSet::TReopen reopen({frameMediaGrupper->Enheter()->MediagruppeListe()});
        TOracleDataSet* fotografier =
            frameMediaGrupper->Enheter()->ListeForLesing(kort.isNull() ? QStringLiteral("0") : QString::number(kort.toInt()));
        fModel->VisKort(kort, !fOppslagLest, MetaTable()->ID(), {fotografier});
        fOppslagLest = true;
        fBinder->EndUpdate();
        const int id = GjeldendeFotoArkID();
        VisMediaGruppe(fModel->MediaGruppeEnhet(MetaTable()->ID()));
        frameMediaGrupper->VisMediaGrupper(id == 0 ? QStringLiteral("0") : QString::number(id));
        // The photo list marks the card shown, however it came.
        fFotolisteFrame->MerkKort(id);
    } catch (...) {
        fVisesNaa = false;
        fBinder->EndUpdate();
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

QString TQIVVFotoark1::FotokortSkjema() const
{
    return MetaTable() ? MetaTable()->SchemaName() : QString();
}

TKulturMuseum TQIVVFotoark1::Museum() const
{
    return fModel->Museum();
}

const TQivFotoMuseer& TQIVVFotoark1::FotoMuseer() const
{
    return fModel->FotoMuseer();
}

void TQIVVFotoark1::InitCustomizer()
{
    fCustomizer = QivFotoKortViewerCustomizerFor(Museum(), this);
    fCustomizer->Customize();
}

// Copy set-up ----------------------------------------------------------------------------------

void TQIVVFotoark1::InitKopieringsoppsett()
{
    QString feil;
    const QString typenavn = fModel->KopiOppsettTypenavn(MetaTable()->ID(), feil);
    if (!feil.isEmpty())
        DebugWindow()->Warning(QStringLiteral("Klarte ikke finne kopiOppsettTypenavn for tabell: ") +
                               MetaTable()->PrefixedTableName() + QStringLiteral(" i viewer: ") + ClassName() +
                               QStringLiteral(".") + QStringLiteral("\r\n\r\n") + feil);
    if (!typenavn.isEmpty()) {
        fKopieringsoppsett = std::make_shared<TQivKopieringsoppsett_Combobox>(typenavn, cboKopiOppsett, GetDBServices(),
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
    fBinder->Show();
    UpdateActions();
}

void TQIVVFotoark1::UpdateKopiActions()
{
    if (acKopier)
        acKopier->setEnabled(fKopieringsoppsett != nullptr && fKopieringsoppsett->HasSelectedOppsett());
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
