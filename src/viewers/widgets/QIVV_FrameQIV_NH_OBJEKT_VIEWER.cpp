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

namespace {

QString Oppslag(const char* ATabell)
{
    return QStringLiteral("SELECT t.*, ROWID\nFROM  %1 t").arg(QLatin1String(ATabell));
}

} // namespace

TQIV_NH_OBJEKT_VIEWER::TQIV_NH_OBJEKT_VIEWER(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
{
    OracleDataSet = new TOracleDataSet(this);
    OracleDataSet->setObjectName(QStringLiteral("OracleDataSet"));
    OracleDataSet->SetSQL(QStringLiteral("SELECT t.*, ROWID\nFROM  OBJEKT t\nWHERE  OBJEKTID = :ID"));
    OracleDataSet->DeclareVariable(QStringLiteral("ID"), otInteger);
    auto oppslag = [this](const char* navn, const char* tabell) {
        auto* ds = new TOracleDataSet(this);
        ds->setObjectName(QLatin1String(navn));
        ds->SetSQL(Oppslag(tabell));
        return ds;
    };
    dsetFagomr = oppslag("dsetFagomr", "FAGOMR");
    dsetSamling = oppslag("dsetSamling", "SAMLING");
    dsetObjekttype = oppslag("dsetObjekttype", "OBJEKTTYPE");
    fBilder = new TQivPictureSource(this);

    auto* hoved = new QVBoxLayout(this);
    hoved->setContentsMargins(0, 0, 0, 0);
    auto* verktoy = new QToolBar(this);
    hoved->addWidget(verktoy);
    pgcHoved = new QTabWidget(this);
    hoved->addWidget(pgcHoved);

    // The tab "Objekt": the fields on the left, the stamp picture and the picture on the right.
    auto* rulle = new QScrollArea(pgcHoved);
    rulle->setWidgetResizable(true);
    rulle->setFrameShape(QFrame::NoFrame);
    auto* objekt = new QWidget(rulle);
    rulle->setWidget(objekt);
    pgcHoved->addTab(rulle, QStringLiteral("Objekt"));
    auto* objektLayout = new QHBoxLayout(objekt);
    auto* venstre = new QVBoxLayout;
    objektLayout->addLayout(venstre, 3);
    auto* felter = new QGridLayout;
    venstre->addLayout(felter);
    int rad = 0;
    auto linje = [&](const char* kolonne, const char* etikett, QWidget* kontroll) {
        auto* lbl = new QLabel(QString::fromUtf8(etikett), objekt);
        lbl->setBuddy(kontroll);
        felter->addWidget(lbl, rad, 0, Qt::AlignTop);
        felter->addWidget(kontroll, rad++, 1);
        Koble(kontroll, QString::fromLatin1(kolonne));
    };
    auto* objektnr = new QLineEdit(objekt);
    linje("OBJEKTNR", "Objektnr", objektnr);
    auto* beskrivelse = new QPlainTextEdit(objekt);
    beskrivelse->setMinimumHeight(70);
    linje("BESKRIVELSE", "Objektbeskrivelse", beskrivelse);
    linje("NAVN_LATIN", "Navn, latin", new QLineEdit(objekt));
    linje("NAVN_NORSK", "Navn, norsk", new QLineEdit(objekt));
    auto oppslagsboks = [&](const char* kolonne, const char* etikett, TOracleDataSet* ds) {
        auto* combo = new QComboBox(objekt);
        fOppslag << std::make_pair(ds, combo);
        linje(kolonne, etikett, combo);
    };
    oppslagsboks("FAGOMRID", "Fagområde", dsetFagomr);
    oppslagsboks("SAMLINGID", "Samling", dsetSamling);
    oppslagsboks("OBJEKTTYPEID", "Objekttype", dsetObjekttype);
    auto* plassering = new QLineEdit(objekt);
    plassering->setReadOnly(true);
    linje("CURRENTPLACE", "Plassering", plassering);
    linje("GAMMELTNR", "Gammelt nr", new QLineEdit(objekt));
    auto* strekkode = new QLineEdit(objekt);
    strekkode->setReadOnly(true);
    linje("STREKKODEID", "Strekkodeid", strekkode);
    auto* web = new QCheckBox(QStringLiteral("Kan webpubliseres"), objekt);
    felter->addWidget(web, rad++, 1);
    Koble(web, QStringLiteral("KAN_WEBPUBLISERES"));

    chkKopierFraForrige = new QCheckBox(QStringLiteral("Kopier fra forrige"), objekt);
    chkKopierFraForrige->setToolTip(
        QStringLiteral("Setter verdier for fagområde, samling og objekttype ved oppretting av nytt objekt"));
    auto* knapper = new QHBoxLayout;
    btnOpprettNye = new QPushButton(QStringLiteral("Opprett nye objekter"), objekt);
    btnSkrivUtStrekkode = new QPushButton(QStringLiteral("Skriv ut strekkode for gjenstand"), objekt);
    knapper->addWidget(chkKopierFraForrige);
    knapper->addStretch();
    knapper->addWidget(btnOpprettNye);
    knapper->addWidget(btnSkrivUtStrekkode);
    venstre->addLayout(knapper);

    auto* strekkoder = new QGroupBox(QStringLiteral("Lage strekkodeliste"), objekt);
    auto* s = new QGridLayout(strekkoder);
    auto tall = [&](const char* etikett, const char* forvalg, int r, int k) {
        auto* edt = new QLineEdit(QLatin1String(forvalg), strekkoder);
        edt->setMaximumWidth(80);
        s->addWidget(new QLabel(QString::fromUtf8(etikett), strekkoder), r, k * 2);
        s->addWidget(edt, r, k * 2 + 1);
        return edt;
    };
    edtFraID = tall("Fra ID", "", 0, 0);
    edtTilID = tall("Til ID", "", 0, 1);
    edtKolonner = tall("Kolonner", "3", 1, 0);
    edtRader = tall("Rader pr etikett", "3", 1, 1);
    btnStrekkoderGjenstander = new QPushButton(QStringLiteral("Lag strekkoder for gjenstander"), strekkoder);
    btnStrekkoderMagasin = new QPushButton(QStringLiteral("Lag strekkoder for magasin"), strekkoder);
    s->addWidget(btnStrekkoderGjenstander, 0, 4);
    s->addWidget(btnStrekkoderMagasin, 1, 4);
    venstre->addWidget(strekkoder);
    venstre->addStretch();

    auto* hoyre = new QVBoxLayout;
    objektLayout->addLayout(hoyre, 2);
    pnlMiniBilde = new QFrame(objekt);
    pnlMiniBilde->setObjectName(QStringLiteral("pnlMiniBilde"));
    pnlMiniBilde->setFixedSize(160, 160);
    (new QVBoxLayout(pnlMiniBilde))->setContentsMargins(0, 0, 0, 0);
    hoyre->addWidget(pnlMiniBilde, 0, Qt::AlignHCenter);
    pnlBilde = new QFrame(objekt);
    pnlBilde->setObjectName(QStringLiteral("pnlBilde"));
    pnlBilde->setMinimumSize(200, 200);
    auto* bildeLayout = new QVBoxLayout(pnlBilde);
    bildeLayout->setContentsMargins(0, 0, 0, 0);
    // The button stands above the picture, in sight when the viewer is docked low.
    btnLastBilde = new QPushButton(QStringLiteral("Last bilde"), pnlBilde);
    bildeLayout->addWidget(btnLastBilde);
    FImageEnView = new TQivImageView(pnlBilde);
    // The wheel scrolls; with Ctrl it zooms.
    FImageEnView->viewport()->installEventFilter(this);
    bildeLayout->addWidget(FImageEnView, 1);
    hoyre->addWidget(pnlBilde, 1);

    auto* foto = new QWidget(pgcHoved);
    (new QVBoxLayout(foto))->setContentsMargins(0, 0, 0, 0);
    pgcHoved->addTab(foto, QStringLiteral("Foto"));
    pgcHoved->addTab(new QWidget(pgcHoved), QStringLiteral("Magasin"));

    std::tie(ActionNew, ActionCommit, ActionRollback, ActionDelete, ActionPrevious, ActionNext) =
        QivAddViewerActions(this, verktoy);
    acDebug = new QAction(QStringLiteral("Debug"), this);
    acDebug->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
    acDebug->setEnabled(false);
    addAction(acDebug);

    auto kommando = [this](QAction* AAction, std::function<void()> AKommando) {
        connect(AAction, &QAction::triggered, this, [this, AKommando] {
            QivRunCommand(AKommando);
            UpdateActions();
        });
    };
    kommando(ActionNew, [this] { ClearObject(true); });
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
    connect(chkKopierFraForrige, &QCheckBox::toggled, this, [this] { HuskVerdier(); });
    VisFelter();
    UpdateActions();
}

TQIV_NH_OBJEKT_VIEWER::~TQIV_NH_OBJEKT_VIEWER() = default;

void TQIV_NH_OBJEKT_VIEWER::Koble(QWidget* AKontroll, const QString& AKolonne)
{
    AKontroll->setObjectName(AKolonne);
    TFelt felt{AKolonne, AKontroll, {}};
    if (auto* edt = qobject_cast<QLineEdit*>(AKontroll)) {
        felt.Vis = [edt](const QVariant& v) {
            edt->setText(v.toString());
            edt->setCursorPosition(0);
        };
        connect(edt, &QLineEdit::textEdited, this,
                [this, AKolonne](const QString& t) { SettFelt(AKolonne, t.isEmpty() ? QVariant() : QVariant(t)); });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(AKontroll)) {
        felt.Vis = [memo](const QVariant& v) { memo->setPlainText(v.toString()); };
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, AKolonne] {
            const QString t = memo->toPlainText();
            SettFelt(AKolonne, t.isEmpty() ? QVariant() : QVariant(t));
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(AKontroll)) {
        // The list shows the names and stores the id kept with each; the first entry is empty.
        felt.Vis = [combo](const QVariant& v) { combo->setCurrentIndex(v.isNull() ? 0 : qMax(0, combo->findData(v.toLongLong()))); };
        connect(combo, &QComboBox::activated, this,
                [this, combo, AKolonne](int i) { SettFelt(AKolonne, i <= 0 ? QVariant() : combo->itemData(i)); });
    } else if (auto* boks = qobject_cast<QCheckBox*>(AKontroll)) {
        felt.Vis = [boks](const QVariant& v) { boks->setChecked(v.toString() == QLatin1String("1")); };
        connect(boks, &QCheckBox::toggled, this,
                [this, AKolonne](bool paa) { SettFelt(AKolonne, paa ? QStringLiteral("1") : QStringLiteral("0")); });
    }
    fFelter << felt;
}

QWidget* TQIV_NH_OBJEKT_VIEWER::Kontroll(const QString& AKolonne) const
{
    for (const TFelt& felt : fFelter)
        if (felt.Kolonne == AKolonne)
            return felt.Kontroll;
    return nullptr;
}

bool TQIV_NH_OBJEKT_VIEWER::ViserObjekt() const
{
    return OracleDataSet->Active() && !OracleDataSet->IsEmpty();
}

void TQIV_NH_OBJEKT_VIEWER::SettFelt(const QString& AKolonne, const QVariant& AVerdi)
{
    if (fViser || !ViserObjekt())
        return;
    QivRunCommand([&] {
        if (OracleDataSet->State() == dsBrowse)
            OracleDataSet->Edit();
        OracleDataSet->FieldByName(AKolonne)->SetValue(AVerdi);
    });
    UpdateActions();
}

void TQIV_NH_OBJEKT_VIEWER::VisFelter()
{
    const bool viser = ViserObjekt();
    fViser = true;
    for (const TFelt& felt : fFelter) {
        QVariant verdi;
        if (viser) {
            TOracleField* f = OracleDataSet->FieldByName(felt.Kolonne);
            if (!f->IsNull())
                verdi = f->Value();
        }
        felt.Vis(verdi);
        felt.Kontroll->setEnabled(viser);
    }
    fViser = false;
}

void TQIV_NH_OBJEKT_VIEWER::FyllOppslag(TOracleDataSet* ADataSet, QComboBox* ACombo)
{
    ADataSet->Close();
    ADataSet->Open();
    const bool viser = fViser;
    fViser = true;
    ACombo->clear();
    ACombo->addItem(QString());
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
        ACombo->addItem(ADataSet->FieldByName(ACombo->objectName().chopped(2))->AsString(),
                        ADataSet->FieldByName(ACombo->objectName())->Value().toLongLong());
    fViser = viser;
}

void TQIV_NH_OBJEKT_VIEWER::HuskVerdier()
{
    if (!ViserObjekt())
        return;
    auto verdi = [this](const char* kolonne) {
        TOracleField* f = OracleDataSet->FieldByName(QLatin1String(kolonne));
        return f->IsNull() ? QVariant() : f->Value();
    };
    fSiste = {verdi("FAGOMRID"), verdi("SAMLINGID"), verdi("OBJEKTTYPEID")};
}

bool TQIV_NH_OBJEKT_VIEWER::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Wheel && AWatched == FImageEnView->viewport()) {
        auto* hjul = static_cast<QWheelEvent*>(AEvent);
        if (hjul->modifiers() & Qt::ControlModifier) {
            const int steg = hjul->angleDelta().y();
            if (steg != 0)
                FImageEnView->SetZoom(FImageEnView->Zoom() * (steg > 0 ? 1.25 : 0.8));
            return true;
        }
    }
    return TQivCommonBasicObjectViewer::eventFilter(AWatched, AEvent);
}

void TQIV_NH_OBJEKT_VIEWER::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivCommonBasicObjectViewer::Init(i_arguments);
    for (QPushButton* knapp : {btnSkrivUtStrekkode, btnStrekkoderGjenstander, btnStrekkoderMagasin})
        knapp->setEnabled(false);
    fSiste = {};
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services)
        return;
    QIV_ASSERT(MetaTable() != nullptr);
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

QString TQIV_NH_OBJEKT_VIEWER::CreateNewObject()
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    return QivNHObjekt_Opprett(*services, chkKopierFraForrige->isChecked() ? &fSiste : nullptr);
}

void TQIV_NH_OBJEKT_VIEWER::LoadObject()
{
    fBilder->Stop();
    FImageEnView->SetImage(QImage());
    if (FObjectId.isEmpty()) {
        OracleDataSet->Close();
    } else {
        for (const auto& [ds, combo] : fOppslag)
            FyllOppslag(ds, combo);
        OracleDataSet->Close();
        OracleDataSet->SetVariable(QStringLiteral("ID"), FObjectId.toLongLong());
        OracleDataSet->Open();
        HuskVerdier();
    }
    VisFelter();
    if (FfraMinibilde)
        FfraMinibilde->VisMediaGruppe(ViserObjekt() ? OracleDataSet->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"))->Value().toInt() : 0);
    if (FFotoFrame && Ffoto_opplasting)
        FFotoFrame->VisMediaGrupper(FObjectId);
    UpdateActions();
}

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

void TQIV_NH_OBJEKT_VIEWER::SlettObjekt()
{
    if (!ViserObjekt() || !QivNHObjekt_BekreftSletting())
        return;
    OracleDataSet->Delete();
    VisFelter();
}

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

QString TQIV_NH_OBJEKT_VIEWER::StrekkodeTekst(qlonglong AID, bool ASted)
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    return ASted ? QivNHObjekt_StedStrekkodeTekst(*services, AID) : QivNHObjekt_StrekkodeTekst(*services, AID);
}

void TQIV_NH_OBJEKT_VIEWER::SkrivUtEtiketter(const QStringList& ATekster)
{
    // One label to a page, all in one print.
    QString html = QStringLiteral("<html><body>");
    for (qsizetype i = 0; i < ATekster.size(); ++i) {
        QString side = QivNHObjekt_EtikettHtml(ATekster.at(i));
        side.remove(QStringLiteral("<html><body>")).remove(QStringLiteral("</body></html>"));
        if (i > 0)
            side.replace(QStringLiteral("<table "), QStringLiteral("<table style=\"page-break-before:always\" "));
        html += side;
    }
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(html + QStringLiteral("</body></html>"));
    TfrmHTMLPrint::KanskjeLagForm()->Print(args, StrekkodeFil);
}

void TQIV_NH_OBJEKT_VIEWER::SkrivUtStrekkode(qlonglong i_objectID, bool i_sted)
{
    const QString tekst = StrekkodeTekst(i_objectID, i_sted);
    SkrivUtEtiketter({tekst});
    fSisteStrekkode = tekst;
}

void TQIV_NH_OBJEKT_VIEWER::SkrivUtStrekkodeUI(qlonglong i_objectID, bool i_sted)
{
    const QString tekst = StrekkodeTekst(i_objectID, i_sted);
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(QivNHObjekt_EtikettHtml(tekst));
    QivHTMLPrint_PrintPreview(args);
    fSisteStrekkode = tekst;
}

void TQIV_NH_OBJEKT_VIEWER::SkrivUtStrekkodeForGjenstand()
{
    if (!ViserObjekt()) {
        fSisteStrekkode.clear();
        return;
    }
    SkrivUtStrekkodeUI(FObjectId.toLongLong(), false);
}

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
        const IQivWait timeglass = QivWaitManager()->Wait();
        for (const TQivNHMagasinSted& sted : QivNHObjekt_MagasinSteder(*services))
            tekster << StrekkodeTekst(sted.StedID, true);
    }
    LeggUtStrekkoder(tekster, kolonner, rader, QivNHObjektText_ListeMagasin);
}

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
    if (!ATekster.isEmpty()) {
        SkrivUtEtiketter(ATekster);
        fSisteStrekkode = ATekster.last();
    }
    const QStringList linjer = ATekster.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(
        QivNHObjekt_StrekkodeListe(ATekster.isEmpty() ? QStringList() : linjer, AKolonner, ARader).join(QLatin1Char('\n')));
    QivTell(AMelding);
}
