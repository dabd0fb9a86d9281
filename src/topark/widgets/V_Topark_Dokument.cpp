#include "topark/widgets/V_Topark_Dokument.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/U_Topark_Operasjoner.h"
#include "topark/widgets/F_FilerTilServer.h"
#include "topark/widgets/Fra_ImageEnSingleImage.h"
#include "topark/U_ToparkDokumentKopier.h"
#include "topark/widgets/U_Topark_MultiPagePrint.h"
#include "forms/widgets/D_L1ExpressGridExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <limits>

// The page frame's browser: its "Neste" and "Forrige" step through the viewer's page list.
class TToparkSideListeBrowser : public TInterfacedObject, public virtual IQIVObjectViewerBrowser {
public:
    TToparkSideListeBrowser(TQIVV_Topark_Dokument* AViewer, const QivRef<IQivDBServices>& AServices)
        : fViewer(AViewer), fServices(AServices)
    {
    }
    bool GotoNextObject(bool) override { return fViewer && fViewer->GaaTilSide(true); }
    bool GotoPreviousObject(bool) override { return fViewer && fViewer->GaaTilSide(false); }
    void BrowseObjects(const QStringList&) override {}
    QivRef<IQivDBServices> GetDBServices() override { return fServices; }

private:
    QPointer<TQIVV_Topark_Dokument> fViewer;
    QivRef<IQivDBServices> fServices;
};

namespace {

const QString kEn = QStringLiteral("1");
const QString kNull = QStringLiteral("0");

QString S(const char* AText)
{
    return QString::fromUtf8(AText);
}

// A date as the user types it (dd.MM.yyyy, also with a two-digit year); empty is null.
QDateTime TolketDato(const QString& AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return {};
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "d.M.yy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    throw Exception(ToparkDokumentText::UgyldigDato + text);
}

QString DatoTekst(const QVariant& AValue)
{
    return AValue.isNull() ? QString() : AValue.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

TQIVV_Topark_Dokument::TQIVV_Topark_Dokument(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
{
    // The datasets, with the statements the archive is read with.
    dsetFysiskDokument = NyttDatasett("dsetFysiskDokument",
        {S("select FYSISK_DOKUMENT.ROWID, FYSISK_DOKUMENT.*, mappe.navn mappe_navn from FYSISK_DOKUMENT, mappe where "
           "DOKNR=:DOKNR and id_mappe=mappe.id(+)")});
    dsetFysiskDokument->DeclareVariable(QStringLiteral("DOKNR"), otInteger);
    dsetLogiskDokument = NyttDatasett("dsetLogiskDokument",
        {S("select LOGISK_DOKUMENT.ROWID, LOGISK_DOKUMENT.*, dokumenttype.beskrivelse dokumenttypebeskrivelse from "
           "LOGISK_DOKUMENT, dokumenttype where logisk_dokument.fysisk_dokument_nr=:fysisk_dokument_nr and "
           "ID_Dokumenttype=DOKUMENTTYPE.ID(+) order by dato")});
    Koble(dsetLogiskDokument, dsetFysiskDokument, QStringLiteral("DOKNR"), QStringLiteral("FYSISK_DOKUMENT_NR"));
    dsetLogiskDokument->SequenceFields << QStringLiteral("ID=LOGISK_DOKUMENT_SEQ");
    dsetAvsender = NyttDatasett("dsetAvsender",
        {S("select V_AVSENDER.ROWID, V_AVSENDER.* from V_AVSENDER where logisk_dokument = :logisk_dokument")});
    Koble(dsetAvsender, dsetLogiskDokument, QStringLiteral("ID"), QStringLiteral("LOGISK_DOKUMENT"));
    dsetMottaker = NyttDatasett("dsetMottaker",
        {S("select V_MOTTAKER.ROWID, V_MOTTAKER.* from V_MOTTAKER where logisk_dokument = :logisk_dokument")});
    Koble(dsetMottaker, dsetLogiskDokument, QStringLiteral("ID"), QStringLiteral("LOGISK_DOKUMENT"));
    dsetJournalNrForDokument = NyttDatasett("dsetJournalNrForDokument",
        {S("select journalnr_for_dokument.rowid, journalnr_for_dokument.* from journalnr_for_dokument where "
           "logisk_dokument_id = :logisk_dokument_id")});
    Koble(dsetJournalNrForDokument, dsetLogiskDokument, QStringLiteral("ID"), QStringLiteral("LOGISK_DOKUMENT_ID"));
    dsetLokalitetForDokument = NyttDatasett("dsetLokalitetForDokument",
        {S("select t.ROWID, t.* from V_LOKALITET_FOR_DOKUMENT t where logisk_dokument_id = :logisk_dokument_id")});
    Koble(dsetLokalitetForDokument, dsetLogiskDokument, QStringLiteral("ID"), QStringLiteral("LOGISK_DOKUMENT_ID"));
    dsetKartskapForDokument = NyttDatasett("dsetKartskapForDokument",
        {S("select t.ROWID, t.* from V_KARTSKAP_FOR_DOKUMENT t where logisk_dokument_id = :logisk_dokument_id")});
    Koble(dsetKartskapForDokument, dsetLogiskDokument, QStringLiteral("ID"), QStringLiteral("LOGISK_DOKUMENT_ID"));
    dsetSakIDokument = NyttDatasett("dsetSakIDokument",
        {S("select sak_i_dokument.rowid, sak_i_dokument.* from sak_i_dokument where logisk_dokument_id = "
           ":logisk_dokument_id")});
    Koble(dsetSakIDokument, dsetLogiskDokument, QStringLiteral("ID"), QStringLiteral("LOGISK_DOKUMENT_ID"));
    dsetSakIDokument->SequenceFields << QStringLiteral("SAK_I_DOKUMENT_ID=SAK_I_DOKUMENT_SEQ");
    dsetTemaForSakIDokument = NyttDatasett("dsetTemaForSakIDokument",
        {S("select rowid, sak_i_dokument_id, beskrivelse from tema_for_sak_i_dokument where sak_i_dokument_id = "
           ":sak_i_dokument_id")});
    Koble(dsetTemaForSakIDokument, dsetSakIDokument, QStringLiteral("SAK_I_DOKUMENT_ID"), QStringLiteral("SAK_I_DOKUMENT_ID"));
    dsetArkivTypeForSakIDokument = NyttDatasett("dsetArkivTypeForSakIDokument",
        {S("select arkivtype_i_sak_i_dokument.rowid, arkivtype_i_sak_i_dokument.*, arkivtype.beskrivelse"),
         S("from arkivtype_i_sak_i_dokument, arkivtype where arkivtype.id(+)= arkivtype_i_sak_i_dokument.arkivType_id "
           "AND sak_i_dokument_id = :sak_i_dokument_id")});
    Koble(dsetArkivTypeForSakIDokument, dsetSakIDokument, QStringLiteral("SAK_I_DOKUMENT_ID"),
          QStringLiteral("SAK_I_DOKUMENT_ID"));
    dsetStedForSakIDokument = NyttDatasett("dsetStedForSakIDokument",
        {S("select sted_for_sak_i_dokument.rowid, sted_for_sak_i_dokument.*, gnavn, gnr, kommunenavn from "
           "sted_for_sak_i_dokument, admsted1"),
         S("where admsted1.id_sted(+)= sted_for_sak_i_dokument.id_sted and sak_i_dokument_id = :sak_i_dokument_id "
           "order by kommunenavn, gnavn, gnr")});
    Koble(dsetStedForSakIDokument, dsetSakIDokument, QStringLiteral("SAK_I_DOKUMENT_ID"), QStringLiteral("SAK_I_DOKUMENT_ID"));
    dsetStedForSakIDokument->UpdatingTable = QStringLiteral("sted_for_sak_i_dokument");
    dsetGjenstandISakIDokument = NyttDatasett("dsetGjenstandISakIDokument",
        {S("select t.rowid, t.sak_i_dokument_id, t.signatur, t.museumsnr_fra, t.v_MUSEUMSNR_TIL"),
         S("from v_gjenstand_i_sak_i_dokument t "), S("where sak_i_dokument_id = :sak_i_dokument_id")});
    Koble(dsetGjenstandISakIDokument, dsetSakIDokument, QStringLiteral("SAK_I_DOKUMENT_ID"),
          QStringLiteral("SAK_I_DOKUMENT_ID"));
    dsetMappeForSakIDokument = NyttDatasett("dsetMappeForSakIDokument",
        {S("select t.rowid, m.navn, t.*/*t.id_mappe, t.sak_i_dokument_id */ from mappe_for_sak_i_dokument t, mappe m "
           "where  sak_i_dokument_id = :sak_i_dokument_id  and t.id_mappe=m.id order by m.navn")});
    Koble(dsetMappeForSakIDokument, dsetSakIDokument, QStringLiteral("SAK_I_DOKUMENT_ID"), QStringLiteral("SAK_I_DOKUMENT_ID"));
    dsetMappeForSakIDokument->UpdatingTable = QStringLiteral("mappe_for_sak_i_dokument");
    dsetSideKopi = NyttDatasett("dsetSideKopi",
        {S("select * from ("),
         S("SELECT    fil.mediafil_id, qiv_felles.mediagruppe_sidenr(fil.mediagruppe_enhets_id) sidenr, null "
           "Billedpunkter_Horisontalt, null Billedpunkter_Vertikalt,"),
         S("null Format,"),
         S("qiv_felles.getOrdImageBFilename(fil.icon_representation) DOKUMENTKOPI_FRIMERKE,  fil_storrelse "
           "contentlength  FROM "),
         S("qiv_felles.media_fil fil,"), S("       qiv_felles.mediagruppe_eksterntobjekt"), S("where"),
         S("       mediagruppe_eksterntobjekt.mediagruppe_enhets_id = fil.mediagruppe_enhets_id"),
         S("       and mediagruppe_eksterntobjekt.tabell_id_beskrivelse=:tabell_id"),
         S("and mediagruppe_eksterntobjekt.rad_id_beskrivelse=:doknr"), S(")"),
         S("where contentlength > 0  order by sidenr, format")});
    dsetSideKopi->DeclareVariable(QStringLiteral("TABELL_ID"), otInteger);
    Koble(dsetSideKopi, dsetFysiskDokument, QStringLiteral("DOKNR"), QStringLiteral("DOKNR"));
    dsetSideKopi->ReadOnly = true;
    // The lists under a document are short: each is read whole in one round trip, which costs less
    // than a cursor read as the grid scrolls.
    // The lookups.
    qryJuridiskPerson = NyttDatasett("qryJuridiskPerson", {S("select rowid, id,navn from juridisk_person order by navn")});
    dsetPerson = NyttDatasett("dsetPerson", {S("select id, navn from person order by navn")});
    qryDokumentType = NyttDatasett("qryDokumentType", {S("select id, beskrivelse from dokumenttype order by beskrivelse")});
    dsetHendelse = NyttDatasett("dsetHendelse", {S("select * from hendelse order by beskrivelse")});
    dsetArkivType = NyttDatasett("dsetArkivType", {S("select * from arkivtype order by beskrivelse")});
    dsetOppbevaringssted = NyttDatasett("dsetOppbevaringssted",
                                        {S("select id, paaskrift from oppbevaringssted order by paaskrift")});
    for (TOracleDataSet* ds : {qryJuridiskPerson, dsetPerson, qryDokumentType, dsetHendelse, dsetArkivType, dsetOppbevaringssted})
        ds->ReadOnly = true;
    qryKommuneIDForDokument = new TOracleQuery(this);
    qryKommuneIDForDokument->setObjectName(QStringLiteral("qryKommuneIDForDokument"));
    qryKommuneIDForDokument->SetSQL(S("select admsted1.id_kommune from fysisk_dokument, mappe, admsted1 where "
                                      "fysisk_dokument.doknr=:doknr and mappe.id=fysisk_dokument.id_mappe and "
                                      "mappe.id_admsted1=admsted1.id_sted"));
    qryKommuneIDForDokument->DeclareVariable(QStringLiteral("DOKNR"), otInteger);

    // The package's writers take every change of the editable datasets; the views of localities,
    // map cabinets and museum numbers are written by the datasets themselves.
    SkrivGjennom(dsetFysiskDokument, ApplyRecord_FysiskDokument);
    SkrivGjennom(dsetLogiskDokument, ApplyRecord_LogiskDokument);
    SkrivGjennom(dsetAvsender, ApplyRecord_Avsender);
    SkrivGjennom(dsetMottaker, ApplyRecord_Mottaker);
    SkrivGjennom(dsetJournalNrForDokument, ApplyRecord_JournalNrForDokument);
    SkrivGjennom(dsetSakIDokument, ApplyRecord_SakIDokument);
    SkrivGjennom(dsetTemaForSakIDokument, ApplyRecord_TemaForSakIDokument);
    SkrivGjennom(dsetArkivTypeForSakIDokument, ApplyRecord_ArkivTypeForSakIDokument);
    SkrivGjennom(dsetStedForSakIDokument, ApplyRecord_StedForSakIDokument);
    SkrivGjennom(dsetMappeForSakIDokument, ApplyRecord_MappeForSakIDokument);
    SkrivGjennom(dsetLokalitetForDokument, nullptr);
    SkrivGjennom(dsetKartskapForDokument, nullptr);
    SkrivGjennom(dsetGjenstandISakIDokument, nullptr);

    // New rows.
    dsetLogiskDokument->OnNewRecord = [this](TOracleDataSet* ds) {
        ds->FieldByName(QStringLiteral("FYSISK_DOKUMENT_NR"))->SetValue(GjeldendeDokNr());
        ds->FieldByName(QStringLiteral("REGISTRERINGSDATO"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        for (const char* f : {"USIKKER", "ER_VEDLEGG", "AVSENDERMOTTAKER_ER_AVSKJERMET"})
            ds->FieldByName(QString::fromLatin1(f))->SetValue(kNull);
    };
    for (TOracleDataSet* ds : {dsetLokalitetForDokument, dsetKartskapForDokument})
        ds->OnNewRecord = [this](TOracleDataSet* d) {
            d->FieldByName(QStringLiteral("LOGISK_DOKUMENT_ID"))->SetValue(GjeldendeLogiskDokumentID());
        };
    for (TOracleDataSet* ds : {dsetAvsender, dsetMottaker})
        ds->OnNewRecord = [this](TOracleDataSet* d) {
            d->FieldByName(QStringLiteral("LOGISK_DOKUMENT"))->SetValue(GjeldendeLogiskDokumentID());
        };
    for (TOracleDataSet* ds : {dsetJournalNrForDokument, dsetSakIDokument})
        ds->OnNewRecord = [this](TOracleDataSet* d) {
            d->FieldByName(QStringLiteral("LOGISK_DOKUMENT_ID"))->SetValue(GjeldendeLogiskDokumentID());
        };
    for (TOracleDataSet* ds : {dsetTemaForSakIDokument, dsetArkivTypeForSakIDokument, dsetStedForSakIDokument,
                               dsetGjenstandISakIDokument, dsetMappeForSakIDokument})
        ds->OnNewRecord = [this](TOracleDataSet* d) {
            d->FieldByName(QStringLiteral("SAK_I_DOKUMENT_ID"))
                ->SetValue(dsetSakIDokument->FieldByName(QStringLiteral("SAK_I_DOKUMENT_ID"))->Value());
        };
    // A range of one stores only its start: the archive clears an end equal to the start, and the
    // row is read again after it was written.

    // The person search.
    searchPerson = new TQivSearchDialog(this);
    searchPerson->setObjectName(QStringLiteral("searchPerson"));
    searchPerson->SetAutoSearch(true);
    searchPerson->SetAutoReturn(false);
    searchPerson->SetMultiSelect(false);
    searchPerson->SetKeyField(QStringLiteral("ID"));
    searchPerson->HiddenFields().push_back({QStringLiteral("ID")});
    searchPerson->Headers().push_back({QStringLiteral("NAVN"), QStringLiteral("Navn")});
    searchPerson->Headers().push_back({QStringLiteral("ADRESSE"), QStringLiteral("Adresse")});
    searchPerson->SetWidth(380);
    searchPerson->SetHeigth(280);
    searchPerson->SetSearchTextLabel(QStringLiteral("Søke&tekst"));
    searchPerson->SetPosition(dpOwnerFormCenter);
    searchPerson->SetReopenPosition(roLastPosition);
    TQivSearchDialogCustomButton* ny = searchPerson->CustomButtons().Add();
    ny->SetButtonName(QStringLiteral("NyPerson"));
    ny->SetCaption(QStringLiteral("Ny Person"));
    ny->SetModalResult(QivSearchDialogResult::Cancel);
    // The typed text is bound, never written into the statement.
    searchPerson->OnQueryRequest = [](QString& ASearch, TQivSearchDialogQuery& AQuery) {
        AQuery.SQL = S("select navn, adresse, id from juridisk_person where upper(navn) like :navn escape '\\' order by navn");
        AQuery.Bind(QStringLiteral("navn"), QivSearchDialogContainsPattern(ASearch.toUpper()));
    };
    searchPerson->OnCustomButtonClick = [this](TQivSearchDialog*, TQivSearchDialogCustomButton* AButton,
                                               TQivSearchDialogAction& AAction) { NyPerson(AButton, AAction); };

    // The screen.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* header = new QWidget(this);
    BuildHeader(header);
    layout->addWidget(header);
    pcSider = new QTabWidget(this);
    pcSider->setObjectName(QStringLiteral("pcSider"));
    tsDokument = new QWidget;
    tsDokument->setObjectName(QStringLiteral("tsDokument"));
    tsSaker = new QWidget;
    tsSaker->setObjectName(QStringLiteral("tsSaker"));
    tsKopier = new QWidget;
    tsKopier->setObjectName(QStringLiteral("tsKopier"));
    tsMediagrupper = new QWidget;
    tsMediagrupper->setObjectName(QStringLiteral("tsMediagrupper"));
    pcSider->addTab(tsDokument, QStringLiteral("Dokument"));
    pcSider->addTab(tsSaker, QStringLiteral("Saker"));
    pcSider->addTab(tsKopier, QStringLiteral("Kopier"));
    pcSider->addTab(tsMediagrupper, QStringLiteral("Mediagrupper"));
    layout->addWidget(pcSider, 1);
    BuildDokument();
    BuildSaker();
    // "Kopier": the version list, the two "Alle sider" buttons and the page list on the left, the
    // page image beside it.
    {
        auto* kopier = new QHBoxLayout(tsKopier);
        auto* venstre = new QVBoxLayout;
        auto* bar = new QHBoxLayout;
        cboVersion = new QComboBox(tsKopier);
        cboVersion->setObjectName(QStringLiteral("cboVersion"));
        cboVersion->setToolTip(ToparkVersjonHint);
        btnLagreAlleSider = new QPushButton(QStringLiteral("Alle sider"), tsKopier);
        btnLagreAlleSider->setObjectName(QStringLiteral("btnLagreAlleSider"));
        btnLagreAlleSider->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        btnLagreAlleSider->setToolTip(QStringLiteral("Lagrer alle sidene i dokumentet (default side der en side har flere versjoner)"));
        btnSkrivUtAlleSider = new QPushButton(QStringLiteral("Alle sider"), tsKopier);
        btnSkrivUtAlleSider->setObjectName(QStringLiteral("btnSkrivUtAlleSider"));
        btnSkrivUtAlleSider->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        btnSkrivUtAlleSider->setToolTip(QStringLiteral("Skriver ut alle sidene i dokumentet (default side der en side har flere versjoner)"));
        bar->addWidget(cboVersion, 1);
        bar->addWidget(btnLagreAlleSider);
        bar->addWidget(btnSkrivUtAlleSider);
        venstre->addLayout(bar);
        QWidget* liste = Rutenett(dsetSideKopi, QString(),
                                  {{QStringLiteral("DOKUMENTKOPI_FRIMERKE"), QStringLiteral("Frimerke")},
                                   {QStringLiteral("SIDENR"), QStringLiteral("Side")},
                                   {QStringLiteral("FORMAT"), QStringLiteral("Format")}},
                                  false, false, false);
        venstre->addWidget(liste, 1);
        kopier->addLayout(venstre);
        pnlSidevisning = new QWidget(tsKopier);
        pnlSidevisning->setObjectName(QStringLiteral("pnlSidevisning"));
        new QVBoxLayout(pnlSidevisning);
        pnlSidevisning->layout()->setContentsMargins(0, 0, 0, 0);
        kopier->addWidget(pnlSidevisning, 1);
        frameSide = new TframeImageEnSingleImage(pnlSidevisning);
        frameSide->setObjectName(QStringLiteral("frameSide"));
        pnlSidevisning->layout()->addWidget(frameSide);
        if (TQivGrid* grid = Grids.value(dsetSideKopi))
            connect(grid->View(), &QAbstractItemView::doubleClicked, this, [this] { QivRunCommand([this] { VisValgtSide(); }); });
        connect(btnLagreAlleSider, &QPushButton::clicked, this, [this] {
            QivRunCommand([this] {
                TQivSaveFileRequest request;
                request.Caption = QStringLiteral("Lagre alle sider");
                request.Filter = QStringLiteral("TIFF Bitmap (TIF)|*.tif");
                request.DefaultSuffix = QStringLiteral("tif");
                if (QivInteraction().ExecuteForm(request) && !request.FileName.isEmpty())
                    LagreAlleSider(request.FileName);
            });
        });
        connect(btnSkrivUtAlleSider, &QPushButton::clicked, this, [this] { QivRunCommand([this] { SkrivUtAlleSider(); }); });
        // Only the user turning to the tab blanks the page view, not the program bringing it forward.
        connect(pcSider, &QTabWidget::tabBarClicked, this, [this](int AIndex) {
            QTimer::singleShot(0, this, [this, AIndex] {
                if (pcSider->currentIndex() == AIndex)
                    BlankSidevisningVedBehov();
            });
        });
    }
    new QVBoxLayout(tsMediagrupper);
    connect(pcSider, &QTabWidget::currentChanged, this, [this] {
        if (fMediagrupperUtdatert && pcSider->currentWidget() == tsMediagrupper)
            QivRunCommand([this] { VisMediagrupperVedBehov(); });
    });

    connect(dsetFysiskDokument, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
    dsetFysiskDokument->AfterScroll = [this](TOracleDataSet*) { FysiskDokumentFlyttet(); };
    connect(dsetLogiskDokument, &TOracleDataSet::CurrentChanged, this, [this] { VisLogiskDokument(); });
    connect(dsetLogiskDokument, &TOracleDataSet::StateChanged, this, [this] { VisLogiskDokument(); });
    connect(dsetSakIDokument, &TOracleDataSet::CurrentChanged, this, [this] { VisSakIDokument(); });
    connect(dsetSakIDokument, &TOracleDataSet::StateChanged, this, [this] { VisSakIDokument(); });

    fActionTimer = new QTimer(this);
    fActionTimer->setInterval(500);
    connect(fActionTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateActions();
    });
    fActionTimer->start();
}

TQIVV_Topark_Dokument::~TQIVV_Topark_Dokument()
{
    TL1DebugSection section(QStringLiteral("TfrmFysiskDokument.Destroy"));
    fActionTimer->stop();
    // The datasets close as the frame goes: nothing of the frame may hear it then.
    for (TOracleDataSet* ds : findChildren<TOracleDataSet*>()) {
        disconnect(ds, nullptr, this, nullptr);
        ds->AfterScroll = nullptr;
    }
    try {
        SetBrowser(nullptr);
    } catch (const Exception&) {
        // going anyway
    }
    delete fToparkPackage;
    fToparkPackage = nullptr;
}

TOracleDataSet* TQIVV_Topark_Dokument::NyttDatasett(const char* AName, const QStringList& ASql)
{
    auto* ds = new TOracleDataSet(this);
    ds->setObjectName(QString::fromLatin1(AName));
    for (const QString& line : ASql)
        ds->AddSQL(line);
    return ds;
}

void TQIVV_Topark_Dokument::Koble(TOracleDataSet* ADetail, TOracleDataSet* AMaster, const QString& AMasterField,
                                  const QString& ADetailField)
{
    if (ADetail->VariableIndex(ADetailField) < 0)
        ADetail->DeclareVariable(ADetailField, otInteger);
    ADetail->MasterFields = AMasterField;
    ADetail->DetailFields = ADetailField;
    ADetail->SetMaster(AMaster);
}

void TQIVV_Topark_Dokument::SkrivGjennom(TOracleDataSet* ADataSet, TToparkRecordHandler AHandler)
{
    ADataSet->OnApplyRecord = [this, ADataSet, AHandler](TOracleDataSet*, TUpdateKind AKind, QString& ARowId,
                                                         bool& AHandled) {
        if (AKind == ukInsert)
            KontrollerMastere(ADataSet);
        // A name typed into a sender or recipient row: the person of that name, else the search.
        if (AKind != ukDelete && (ADataSet == dsetAvsender || ADataSet == dsetMottaker))
            PersonTekst(ADataSet, ADataSet == dsetAvsender);
        if (!AHandler)
            return;
        ToparkApplyRecordHook(AHandler, fToparkPackage)(ADataSet, AKind, ARowId, AHandled);
    };
}

QList<TOracleDataSet*> TQIVV_Topark_Dokument::Mastere(TOracleDataSet* ADataSet) const
{
    if (ADataSet == dsetLogiskDokument)
        return {dsetFysiskDokument};
    if (ADataSet == dsetAvsender || ADataSet == dsetMottaker || ADataSet == dsetJournalNrForDokument ||
        ADataSet == dsetSakIDokument || ADataSet == dsetMappeForSakIDokument)
        return {dsetFysiskDokument, dsetLogiskDokument};
    if (ADataSet == dsetStedForSakIDokument || ADataSet == dsetArkivTypeForSakIDokument)
        return {dsetFysiskDokument, dsetLogiskDokument, dsetSakIDokument};
    return {};
}

void TQIVV_Topark_Dokument::KontrollerMastere(TOracleDataSet* ADataSet) const
{
    for (TOracleDataSet* master : Mastere(ADataSet))
        if (master->State() == dsInsert)
            QivRaiseInternalError(ToparkDokumentText::MasterIkkeLagret + QStringLiteral(" (") + master->objectName() +
                                      QStringLiteral(" > ") + ADataSet->objectName() + u')',
                                  QStringLiteral("TQIVV_Topark_Dokument.KontrollerMastere"));
}

void TQIVV_Topark_Dokument::FolgMaster(TOracleDataSet* AMaster)
{
    for (TOracleDataSet* d : AMaster->DetailList()) {
        d->Close();
        d->Open();
    }
}

void TQIVV_Topark_Dokument::NyRad(TOracleDataSet* ADataSet)
{
    QIV_ASSERT(ADataSet != nullptr);
    // The case row is stored before anything is added to it.
    if (ADataSet->Master() == dsetSakIDokument && dsetSakIDokument->State() == dsInsert) {
        dsetSakIDokument->Post();
        FolgMaster(dsetSakIDokument);
    }
    KontrollerMastere(ADataSet);
    ADataSet->Append();
    if (ADataSet == dsetLogiskDokument) {
        // A new logical document is stored at once (its writer asks first); its details follow it.
        try {
            ADataSet->Post();
        } catch (...) {
            ADataSet->Cancel();
            throw;
        }
        FolgMaster(ADataSet);
        if (edtDato->isVisible())
            edtDato->setFocus();
    } else if (TQivGrid* grid = Grids.value(ADataSet)) {
        grid->View()->setFocus();
    }
    AskAgain();
}

void TQIVV_Topark_Dokument::SlettRad(TOracleDataSet* ADataSet)
{
    QIV_ASSERT(ADataSet != nullptr);
    if (!ADataSet->Active() || ADataSet->IsEmpty())
        return;
    if (ADataSet->property("medBekreftelse").toBool() && ADataSet->State() != dsInsert &&
        !QivAskOkCancel(ToparkDokumentText::SlettePosten))
        return;
    ADataSet->Delete();
    AskAgain();
}

QWidget* TQIVV_Topark_Dokument::Rutenett(TOracleDataSet* ADataSet, const QString& ATittel,
                                         const QList<QPair<QString, QString>>& AKolonner, bool ANy, bool AMedBekreftelse,
                                         bool ARedigerbar)
{
    QWidget* box;
    if (ATittel.isEmpty())
        box = new QWidget;
    else
        box = new QGroupBox(ATittel);
    box->setObjectName(QStringLiteral("pnl") + ADataSet->objectName().mid(4));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    ADataSet->setProperty("medBekreftelse", AMedBekreftelse);
    if (ARedigerbar) {
        auto* nav = new QToolBar(box);
        nav->setObjectName(QStringLiteral("nav") + ADataSet->objectName().mid(4));
        nav->setIconSize(QSize(12, 12));
        nav->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (ANy) {
            QAction* a = nav->addAction(QStringLiteral("+"));
            a->setObjectName(QStringLiteral("Ny"));
            a->setToolTip(QStringLiteral("Ny rad"));
            connect(a, &QAction::triggered, this, [this, ADataSet] { QivRunCommand([this, ADataSet] { NyRad(ADataSet); }); });
        }
        QAction* d = nav->addAction(QStringLiteral("−"));
        d->setObjectName(QStringLiteral("Slett"));
        d->setToolTip(QStringLiteral("Slett rad"));
        connect(d, &QAction::triggered, this, [this, ADataSet] { QivRunCommand([this, ADataSet] { SlettRad(ADataSet); }); });
        layout->addWidget(nav);
        Navigators.insert(ADataSet, nav);
    }
    auto* grid = new TQivGrid(box);
    grid->setObjectName(QStringLiteral("grd") + ADataSet->objectName().mid(4));
    grid->SetGroupByBoxVisible(false);
    grid->BeginUpdate();
    for (const auto& [field, caption] : AKolonner) {
        TQivGridColumn column;
        column.FieldName = field;
        column.Caption = caption;
        grid->AddColumn(column);
    }
    grid->SetDataSet(ADataSet);
    grid->EndUpdate();
    QivExpressGrid_SetEditing(grid, ARedigerbar);
    layout->addWidget(grid, 1);
    Grids.insert(ADataSet, grid);
    return box;
}

void TQIVV_Topark_Dokument::BuildHeader(QWidget* AHeader)
{
    auto* row = new QHBoxLayout(AHeader);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QGridLayout;
    edtDokNr = new QLineEdit(AHeader);
    edtDokNr->setObjectName(QStringLiteral("edtDokNr"));
    edtMappe = new QLineEdit(AHeader);
    edtMappe->setObjectName(QStringLiteral("edtMappe"));
    edtMappe->setReadOnly(true);
    edtSider = new QLineEdit(AHeader);
    edtSider->setObjectName(QStringLiteral("edtSider"));
    edtSider->setReadOnly(true);
    edtSider->setMaximumWidth(60);
    cboOppbevaringssted = new QComboBox(AHeader);
    cboOppbevaringssted->setObjectName(QStringLiteral("cboOppbevaringssted"));
    auto* tools = new QToolBar(AHeader);
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [this, tools](const char* AName, const QString& ACaption, const QString& AHint) {
        auto* a = new QAction(ACaption, this);
        a->setObjectName(QString::fromLatin1(AName));
        a->setToolTip(AHint);
        a->setStatusTip(AHint);
        tools->addAction(a);
        return a;
    };
    ActionForrige = action("ActionForrige", QStringLiteral("<"), QStringLiteral("Forrige dokument"));
    ActionNeste = action("ActionNeste", QStringLiteral(">"), QStringLiteral("Neste dokument"));
    ActionOppfrisk = action("ActionOppfrisk", QStringLiteral("Oppfrisk"), QStringLiteral("Oppfrisk"));
    tools->addSeparator();
    ActionLagre = action("ActionLagre", QStringLiteral("Lagre"), QStringLiteral("Lagre endringer"));
    ActionLagre->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionLagre->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionLagre);
    ActionAngre = action("ActionAngre", QStringLiteral("Angre"), QStringLiteral("Angre endringer"));
    ActionSlett = action("ActionSlett", QStringLiteral("Slett"), QStringLiteral("Slett dokument"));
    ActionNytt = new QAction(QStringLiteral("Nytt"), this);
    ActionNytt->setObjectName(QStringLiteral("ActionNytt"));
    ActionNytt->setToolTip(QStringLiteral("Nytt dokument"));
    ActionNytt->setVisible(false);
    // The frame's pop-up menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    btnFilerTilServer = new QPushButton(QStringLiteral("Filer til server..."), AHeader);
    btnFilerTilServer->setObjectName(QStringLiteral("btnFilerTilServer"));
    btnFilerTilServer->setToolTip(QStringLiteral("Overføre dokumenter til server"));
    btnFilerTilServer->setEnabled(false);
    connect(btnFilerTilServer, &QPushButton::clicked, this,
            [this] { QivRunCommand([this] { TfrmFilerTilServer::Execute(GetDBServices(), MetaTable()); }); });

    left->addWidget(new QLabel(QStringLiteral("Dokumentnr")), 0, 0);
    left->addWidget(edtDokNr, 0, 1);
    left->addWidget(new QLabel(QStringLiteral("Mappe")), 0, 2);
    left->addWidget(edtMappe, 0, 3);
    left->addWidget(new QLabel(QStringLiteral("Oppbevaringssted")), 1, 0);
    left->addWidget(cboOppbevaringssted, 1, 1);
    left->addWidget(new QLabel(QStringLiteral("Sider")), 1, 2);
    left->addWidget(edtSider, 1, 3);
    left->addWidget(tools, 2, 0, 1, 3);
    left->addWidget(btnFilerTilServer, 2, 3);
    auto* leftBox = new QVBoxLayout;
    leftBox->addLayout(left);
    leftBox->addStretch();
    row->addLayout(leftBox);
    QWidget* logiske = Rutenett(dsetLogiskDokument, QString(),
                                {{QStringLiteral("DATO"), QStringLiteral("Dato")},
                                 {QStringLiteral("DOKUMENTTYPEBESKRIVELSE"), QStringLiteral("Dokumenttype")}},
                                true, true, true);
    QivExpressGrid_SetEditing(Grids.value(dsetLogiskDokument), false);
    Navigators.value(dsetLogiskDokument)->actions().at(0)->setToolTip(QStringLiteral("Nytt logisk dokument"));
    Navigators.value(dsetLogiskDokument)->actions().at(1)->setToolTip(QStringLiteral("Slett logisk dokument"));
    logiske->setMaximumHeight(130);
    row->addWidget(logiske, 1);

    connect(ActionLagre, &QAction::triggered, this, [this] { QivRunCommand([this] { Lagre(); }); });
    connect(ActionAngre, &QAction::triggered, this, [this] { QivRunCommand([this] { Angre(); }); });
    connect(ActionSlett, &QAction::triggered, this, [this] { QivRunCommand([this] { Slett(); }); });
    connect(ActionOppfrisk, &QAction::triggered, this, [this] { QivRunCommand([this] { Oppfrisk(); }); });
    connect(ActionForrige, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoPreviousObject(); }); });
    connect(ActionNeste, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoNextObject(); }); });
    connect(ActionNytt, &QAction::triggered, this, [this] {
        QivRunCommand([this] {
            SporOmLagring();
            dsetFysiskDokument->Append();
            edtDokNr->setReadOnly(false);
        });
    });
    // The number is typed only into a new document that was never stored: an edit of a stored
    // number would address another document.
    connect(edtDokNr, &QLineEdit::editingFinished, this, [this] {
        if (edtDokNr->isReadOnly() || dsetFysiskDokument->State() != dsInsert)
            return;
        QivRunCommand([this] { dsetFysiskDokument->FieldByName(QStringLiteral("DOKNR"))->SetAsString(edtDokNr->text()); });
    });
    connect(cboOppbevaringssted, &QComboBox::activated, this, [this](int AIndex) {
        if (fShowing)
            return;
        QivRunCommand([this, AIndex] {
            if (!dsetFysiskDokument->Active() || dsetFysiskDokument->IsEmpty())
                return;
            if (dsetFysiskDokument->State() == dsBrowse)
                dsetFysiskDokument->Edit();
            dsetFysiskDokument->FieldByName(QStringLiteral("ID_OPPBEVARINGSSTED"))->SetValue(cboOppbevaringssted->itemData(AIndex));
            dsetFysiskDokument->Post();
            AskAgain();
        });
    });
}

void TQIVV_Topark_Dokument::BuildDokument()
{
    auto* split = new QSplitter(Qt::Vertical, tsDokument);
    auto* tabLayout = new QVBoxLayout(tsDokument);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(split);
    auto* upper = new QWidget(split);
    auto* grid = new QGridLayout(upper);
    const auto edit = [upper](const char* AName, int AWidth = 90) {
        auto* e = new QLineEdit(upper);
        e->setObjectName(QString::fromLatin1(AName));
        if (AWidth > 0)
            e->setMaximumWidth(AWidth);
        return e;
    };
    const auto combo = [upper](const char* AName) {
        auto* c = new QComboBox(upper);
        c->setObjectName(QString::fromLatin1(AName));
        return c;
    };
    edtID = edit("edtID");
    edtID->setReadOnly(true);
    edtDato = edit("edtDato");
    edtFradato = edit("edtFradato");
    edtTildato = edit("edtTildato");
    edtRegDato = edit("edtRegDato");
    edtSideHenvisning = edit("edtSideHenvisning", 60);
    cboDokumentType = combo("cboDokumentType");
    cboRegistreringssignatur = combo("cboRegistreringssignatur");
    lblRegistreringssignatur = new QLabel(QStringLiteral("Registreringssignatur"), upper);
    memMerknad = new QPlainTextEdit(upper);
    memMerknad->setObjectName(QStringLiteral("memMerknad"));
    memMerknad->setMaximumHeight(60);
    chkErVedlegg = new QCheckBox(QStringLiteral("Er vedlegg"), upper);
    chkErVedlegg->setObjectName(QStringLiteral("chkErVedlegg"));
    chkUsikker = new QCheckBox(QStringLiteral("Usikker"), upper);
    chkUsikker->setObjectName(QStringLiteral("chkUsikker"));
    chkAvskjermetAvsenderMottaker = new QCheckBox(QStringLiteral("Avskjermet mottaker/avsender"), upper);
    chkAvskjermetAvsenderMottaker->setObjectName(QStringLiteral("chkAvskjermetAvsenderMottaker"));
    chkAvskjermetDokument = new QCheckBox(QStringLiteral("Avskjermet dokument"), upper);
    chkAvskjermetDokument->setObjectName(QStringLiteral("chkAvskjermetDokument"));
    grpKorrektur = new QGroupBox(QStringLiteral("Korrektur"), upper);
    grpKorrektur->setObjectName(QStringLiteral("grpKorrektur"));
    grpFagligKorrektur = new QGroupBox(QStringLiteral("Faglig korrektur"), upper);
    grpFagligKorrektur->setObjectName(QStringLiteral("grpFagligKorrektur"));
    cboKorrekturPerson = combo("cboKorrekturPerson");
    edtKorrekturDato = edit("edtKorrekturDato");
    cboFagligKorrekturPerson = combo("cboFagligKorrekturPerson");
    edtFagligKorrekturDato = edit("edtFagligKorrekturDato");
    for (auto [box, person, dato] : {std::tuple{grpKorrektur, cboKorrekturPerson, edtKorrekturDato},
                                     std::tuple{grpFagligKorrektur, cboFagligKorrekturPerson, edtFagligKorrekturDato}}) {
        auto* form = new QFormLayout(box);
        form->addRow(QStringLiteral("Person"), person);
        form->addRow(QStringLiteral("Dato"), dato);
    }
    grid->addWidget(new QLabel(QStringLiteral("ID")), 0, 0);
    grid->addWidget(edtID, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Dato")), 1, 0);
    grid->addWidget(edtDato, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Fradato")), 2, 0);
    grid->addWidget(edtFradato, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tildato")), 3, 0);
    grid->addWidget(edtTildato, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Reg. dato")), 4, 0);
    grid->addWidget(edtRegDato, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("DokumentType")), 0, 2);
    grid->addWidget(cboDokumentType, 0, 3);
    grid->addWidget(lblRegistreringssignatur, 1, 2);
    grid->addWidget(cboRegistreringssignatur, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Sidehenv.")), 2, 2);
    grid->addWidget(edtSideHenvisning, 2, 3);
    grid->addWidget(chkErVedlegg, 3, 2);
    grid->addWidget(chkUsikker, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("Merknad")), 4, 2);
    grid->addWidget(memMerknad, 4, 3, 2, 1);
    grid->addWidget(grpKorrektur, 0, 4, 3, 1);
    grid->addWidget(grpFagligKorrektur, 3, 4, 3, 1);
    grid->addWidget(Rutenett(dsetJournalNrForDokument, QStringLiteral("Journalnr"),
                             {{QStringLiteral("JOURNALNR"), QStringLiteral("Journalnr")}}, true, true),
                    0, 5, 5, 1);
    grid->addWidget(chkAvskjermetAvsenderMottaker, 5, 5);
    grid->addWidget(chkAvskjermetDokument, 6, 5);

    auto* lower = new QWidget(split);
    auto* row = new QHBoxLayout(lower);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Rutenett(dsetAvsender, QStringLiteral("Avsendere"), {{QStringLiteral("NAVN"), QStringLiteral("Avsendere")}},
                            true, false));
    row->addWidget(Rutenett(dsetMottaker, QStringLiteral("Mottakere"), {{QStringLiteral("NAVN"), QStringLiteral("Mottakere")}},
                            true, false));
    row->addWidget(Rutenett(dsetLokalitetForDokument, QStringLiteral("Lokaliteter (Askeladden ID)"),
                            {{QStringLiteral("LOKALITET_ID_FRA"), QStringLiteral("Fra")},
                             {QStringLiteral("V_LOKALITET_ID_TIL"), QStringLiteral("Til")}},
                            true, true));
    row->addWidget(Rutenett(dsetKartskapForDokument, QStringLiteral("Relaterte kartskap"),
                            {{QStringLiteral("KARTSKAPNR_FRA"), QStringLiteral("Fra")},
                             {QStringLiteral("V_KARTSKAPNR_TIL"), QStringLiteral("Til")},
                             {QStringLiteral("UNR"), QStringLiteral("UNr")}},
                            true, true));
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);

    // Each field goes to the logical document as the user leaves it.
    for (auto [e, field] : {std::pair{edtDato, "DATO"}, std::pair{edtFradato, "FRADATO"}, std::pair{edtTildato, "TILDATO"},
                            std::pair{edtRegDato, "REGISTRERINGSDATO"}, std::pair{edtKorrekturDato, "KORREKTURDATO"},
                            std::pair{edtFagligKorrekturDato, "FAGLIG_KORREKTURDATO"}}) {
        const QString f = QString::fromLatin1(field);
        QLineEdit* box = e;
        connect(box, &QLineEdit::editingFinished, this, [this, box, f] {
            if (fShowing || box->isReadOnly() || !box->isModified())
                return;
            box->setModified(false);
            QivRunCommand([this, box, f] {
                const QDateTime dato = TolketDato(box->text());
                KontrollerDato(dato);
                SettLogiskFelt(f, dato.isValid() ? QVariant(dato) : QVariant());
            });
        });
    }
    connect(edtSideHenvisning, &QLineEdit::editingFinished, this, [this] {
        if (fShowing || !edtSideHenvisning->isModified())
            return;
        edtSideHenvisning->setModified(false);
        QivRunCommand([this] { SettLogiskFelt(QStringLiteral("SIDE_HENVISNING"), edtSideHenvisning->text().trimmed()); });
    });
    for (auto [c, field] : {std::pair{cboDokumentType, "ID_DOKUMENTTYPE"},
                            std::pair{cboRegistreringssignatur, "ID_REGISTRERINGSSIGNATUR"},
                            std::pair{cboKorrekturPerson, "ID_KORREKTURPERSON"},
                            std::pair{cboFagligKorrekturPerson, "ID_FAGLIG_KORREKTURPERSON"}}) {
        const QString f = QString::fromLatin1(field);
        QComboBox* box = c;
        connect(box, &QComboBox::activated, this, [this, box, f](int AIndex) {
            if (!fShowing)
                QivRunCommand([this, box, f, AIndex] { SettLogiskFelt(f, box->itemData(AIndex)); });
        });
    }
    for (auto [c, field] : {std::pair{chkErVedlegg, "ER_VEDLEGG"}, std::pair{chkUsikker, "USIKKER"},
                            std::pair{chkAvskjermetAvsenderMottaker, "AVSENDERMOTTAKER_ER_AVSKJERMET"}}) {
        const QString f = QString::fromLatin1(field);
        connect(c, &QCheckBox::clicked, this, [this, f](bool AOn) {
            if (!fShowing)
                QivRunCommand([this, f, AOn] { SettLogiskFelt(f, AOn ? kEn : kNull); });
        });
    }
    connect(chkAvskjermetDokument, &QCheckBox::clicked, this, [this](bool AOn) {
        if (!fShowing)
            QivRunCommand([this, AOn] { SettAvskjermetDokument(AOn); });
    });
    // The remark is stored when the user leaves it.
    memMerknad->installEventFilter(this);
}

bool TQIVV_Topark_Dokument::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == memMerknad && AEvent->type() == QEvent::FocusOut && !fShowing && !memMerknad->isReadOnly() &&
        memMerknad->document()->isModified()) {
        memMerknad->document()->setModified(false);
        QivRunCommand([this] { SettLogiskFelt(QStringLiteral("MERKNAD"), memMerknad->toPlainText()); });
    }
    return TQivCommonBasicObjectViewer::eventFilter(AWatched, AEvent);
}

void TQIVV_Topark_Dokument::BuildSaker()
{
    auto* layout = new QGridLayout(tsSaker);
    auto* saker = Rutenett(dsetSakIDokument, QString(),
                           {{QStringLiteral("SAK_ID"), QStringLiteral("Sak")},
                            {QStringLiteral("HENDELSE_ID"), QStringLiteral("Hendelse_ID")}},
                           true, false);
    lblHendelse = new QLabel(saker);
    lblHendelse->setObjectName(QStringLiteral("lblHendelse"));
    saker->layout()->addWidget(lblHendelse);
    layout->addWidget(saker, 0, 0, 2, 1);
    layout->addWidget(Rutenett(dsetTemaForSakIDokument, QStringLiteral("Tema"),
                               {{QStringLiteral("BESKRIVELSE"), QStringLiteral("Tema")}}, true, true),
                      0, 1);
    layout->addWidget(Rutenett(dsetArkivTypeForSakIDokument, QStringLiteral("Arkivtyper"),
                               {{QStringLiteral("ARKIVTYPE_ID"), QStringLiteral("ArkivType")},
                                {QStringLiteral("BESKRIVELSE"), QStringLiteral("ArkivTypeNavn")},
                                {QStringLiteral("ANTALL"), QStringLiteral("Antall")}},
                               true, false),
                      0, 2);
    QWidget* steder = Rutenett(dsetStedForSakIDokument, QStringLiteral("Steder nevnt i dokument (i forb. med sak)"),
                               {{QStringLiteral("GNAVN"), QStringLiteral("Gårdsnavn")},
                                {QStringLiteral("GNR"), QStringLiteral("GNr")},
                                {QStringLiteral("KOMMUNENAVN"), QStringLiteral("Kommune")}},
                               false, false);
    btnSteder = new QPushButton(QStringLiteral("Steder..."), steder);
    btnSteder->setObjectName(QStringLiteral("btnSteder"));
    steder->layout()->addWidget(btnSteder);
    layout->addWidget(steder, 1, 1);
    layout->addWidget(Rutenett(dsetGjenstandISakIDokument, QStringLiteral("Museumsnumre"),
                               {{QStringLiteral("SIGNATUR"), QStringLiteral("Sign.")},
                                {QStringLiteral("MUSEUMSNR_FRA"), QStringLiteral("Fra")},
                                {QStringLiteral("V_MUSEUMSNR_TIL"), QStringLiteral("Til")}},
                               true, true),
                      1, 2);
    QWidget* mapper = Rutenett(dsetMappeForSakIDokument, QStringLiteral("Særmapper nevnt i dok (sak)"),
                               {{QStringLiteral("NAVN"), QStringLiteral("Særmappe")}}, false, false);
    btnMapper = new QPushButton(QStringLiteral("Mapper..."), mapper);
    btnMapper->setObjectName(QStringLiteral("btnMapper"));
    mapper->layout()->addWidget(btnMapper);
    layout->addWidget(mapper, 0, 3, 2, 1);
    connect(btnSteder, &QPushButton::clicked, this, [this] { QivRunCommand([this] { VelgSteder(); }); });
    connect(btnMapper, &QPushButton::clicked, this, [this] { QivRunCommand([this] { VelgMapper(); }); });
}

void TQIVV_Topark_Dokument::PersonTekst(TOracleDataSet* ADataSet, bool ACaseSensitive)
{
    TOracleDataSet* d = ADataSet;
    TOracleField* navn = d->FieldByName(QStringLiteral("NAVN"));
    TOracleField* id = d->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"));
    const QString typed = navn->AsString().trimmed();
    const bool changed = navn->Value() != navn->OldValue() || d->State() == dsInsert;
    if (!changed || typed.isEmpty())
        return;
    // The name in the list of persons: that person (the list's first of that name).
    const Qt::CaseSensitivity cs = ACaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const TBookmark mark = qryJuridiskPerson->GetBookmark();
    bool found = false;
    for (qryJuridiskPerson->First(); !qryJuridiskPerson->Eof() && !found; qryJuridiskPerson->Next())
        if (QString::compare(qryJuridiskPerson->FieldByName(QStringLiteral("NAVN"))->AsString(), typed, cs) == 0) {
            id->SetValue(qryJuridiskPerson->FieldByName(QStringLiteral("ID"))->Value());
            found = true;
        }
    if (mark != 0 && qryJuridiskPerson->BookmarkValid(mark))
        qryJuridiskPerson->GotoBookmark(mark);
    if (found)
        return;
    // Not in the list: the search, with what was typed; nothing picked keeps the row as it is.
    if (!VelgPerson(d, typed))
        QivAbort();
}

bool TQIVV_Topark_Dokument::VelgPerson(TOracleDataSet* ADataSet, const QString& ASokeTekst)
{
    QIV_ASSERT(ADataSet != nullptr);
    fGjeldendePersonDataset = ADataSet;
    struct TSlutt {
        TOracleDataSet*& fDs;
        ~TSlutt() { fDs = nullptr; }
    } slutt{fGjeldendePersonDataset};
    searchPerson->SetDBServices(GetDBServices());
    searchPerson->SetSearchText(ASokeTekst);
    const QVariant before = ADataSet->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->Value();
    if (searchPerson->Execute()) {
        if (ADataSet->State() == dsBrowse)
            ADataSet->Edit();
        ADataSet->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->SetValue(searchPerson->GetFieldValueByName(QStringLiteral("ID")));
        return true;
    }
    // "Ny Person" filled the row and closed the search.
    const QVariant after = ADataSet->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->Value();
    return !after.isNull() && (before.isNull() || after != before);
}

void TQIVV_Topark_Dokument::NyPerson(TQivSearchDialogCustomButton* AButton, TQivSearchDialogAction& AAction)
{
    QIV_ASSERT(fGjeldendePersonDataset != nullptr);
    QString navn = searchPerson->SearchText();
    int id = -1;
    try {
        id = ToparkNyPerson(fToparkPackage, navn);
    } catch (const EAbort&) {
        // "Avbryt": the search stays open, nothing filled in.
        AAction = daNone;
        AButton->SetModalResult(QivSearchDialogResult::None);
        return;
    }
    qryJuridiskPerson->Refresh();
    if (id == -1) {
        AAction = daNone;
        AButton->SetModalResult(QivSearchDialogResult::None);
        return;
    }
    if (fGjeldendePersonDataset->State() == dsBrowse)
        fGjeldendePersonDataset->Edit();
    fGjeldendePersonDataset->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->SetValue(id);
    AButton->SetModalResult(QivSearchDialogResult::Cancel);
}

void TQIVV_Topark_Dokument::FyllOppslag(QComboBox* ABox, TOracleDataSet* ADataSet, const QString& AIdField,
                                        const QString& ATextField)
{
    ABox->clear();
    ABox->addItem(QString(), QVariant());
    if (!ADataSet->Active())
        return;
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
        ABox->addItem(ADataSet->FieldByName(ATextField)->AsString(), ADataSet->FieldByName(AIdField)->Value());
    ADataSet->First();
}

void TQIVV_Topark_Dokument::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivCommonBasicObjectViewer::Init(i_arguments);
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services)
        return;
    if (!fToparkPackage) {
        fToparkPackage = new TTopark();
        fToparkPackage->setObjectName(QStringLiteral("fToparkPackage"));
    }
    services->AssignConnectionToAll(this);
    services->AssignConnectionTo(fToparkPackage);
    // Without write access: the registration and proof-reading and the screening of parties hidden.
    const bool skrive = HarSkrivetilgang();
    lblRegistreringssignatur->setVisible(skrive);
    cboRegistreringssignatur->setVisible(skrive);
    grpKorrektur->setVisible(skrive);
    grpFagligKorrektur->setVisible(skrive);
    chkUsikker->setVisible(skrive);
    chkAvskjermetAvsenderMottaker->setVisible(HarSkrivetilgang());

    const auto activate = [](TOracleDataSet* ds) {
        DebugWindow()->Print(QStringLiteral("Activate: ") + ds->objectName());
        ds->Close();
        ds->Open();
    };
    for (TOracleDataSet* ds : {dsetFysiskDokument, dsetLogiskDokument, qryJuridiskPerson, dsetLokalitetForDokument,
                               dsetKartskapForDokument, dsetOppbevaringssted, dsetAvsender, dsetMottaker, qryDokumentType,
                               dsetHendelse, dsetSakIDokument, dsetTemaForSakIDokument, dsetArkivTypeForSakIDokument,
                               dsetGjenstandISakIDokument, dsetStedForSakIDokument, dsetMappeForSakIDokument, dsetArkivType,
                               dsetSideKopi, dsetJournalNrForDokument, dsetPerson}) {
        activate(ds);
        // The end of a range may stay empty (under either name the view gives it).
        for (const char* til : {"LOKALITET_ID_TIL", "V_LOKALITET_ID_TIL", "KARTSKAPNR_TIL", "V_KARTSKAPNR_TIL"})
            if (TOracleField* f = ds->FindField(QString::fromLatin1(til)))
                f->Required = false;
    }
    DebugWindow()->Print(QStringLiteral("...ferdig med aktivering..."));
    fShowing = true;
    FyllOppslag(cboOppbevaringssted, dsetOppbevaringssted, QStringLiteral("ID"), QStringLiteral("PAASKRIFT"));
    FyllOppslag(cboDokumentType, qryDokumentType, QStringLiteral("ID"), QStringLiteral("BESKRIVELSE"));
    for (QComboBox* box : {cboRegistreringssignatur, cboKorrekturPerson, cboFagligKorrekturPerson})
        FyllOppslag(box, dsetPerson, QStringLiteral("ID"), QStringLiteral("NAVN"));
    fShowing = false;
    pcSider->setCurrentWidget(tsDokument);

    // The archive's operations on documents, for the metadata that holds the viewer's table.
    if (TQivMetaData_Table* table = MetaTable())
        if (TQIVMetaData* meta = table->MetaData())
            ToparkRegisterOperations(meta->GetOperationSystem(), table, services);

    // The media groups of the document, read-only until their own tab is given its tools.
    if (!fraMediagrupper && MetaTable()) {
        fraMediagrupper = new TfraMediaGruppeEnhet_Enkel(tsMediagrupper);
        fraMediagrupper->setObjectName(QStringLiteral("fraMediagrupper"));
        tsMediagrupper->layout()->addWidget(fraMediagrupper);
        fraMediagrupper->InitForMediakortViewer(services, MetaTable(), this);
    }
    // The page frame steps through the page list through the viewer.
    if (frameSide) {
        frameSide->SetDBServicesAndInit(services, std::make_shared<TToparkSideListeBrowser>(this, services));
        cboVersion->clear();
        for (const TToparkVersjon& versjon : ToparkVersjoner())
            cboVersion->addItem(versjon.Tekst, int(versjon.Filter));
        cboVersion->setCurrentIndex(0);
    }
    btnFilerTilServer->setEnabled(MetaTable() != nullptr);
    fInitDone = true;
    if (!HarSkrivetilgang())
        SettReadOnly();
    if (fraMediagrupper) {
        for (TOracleDataSet* ds : fraMediagrupper->findChildren<TOracleDataSet*>())
            ds->ReadOnly = true;
        for (TOracleDataSet* ds : fraMediagrupper->Enheter()->findChildren<TOracleDataSet*>())
            ds->ReadOnly = true;
    }
    FysiskDokumentFlyttet();
    VisLogiskDokument();
    UpdateActions();
}

void TQIVV_Topark_Dokument::SettReadOnly()
{
    fReadOnlyMode = true;
    for (QToolBar* nav : std::as_const(Navigators))
        nav->hide();
    for (TOracleDataSet* ds : findChildren<TOracleDataSet*>())
        ds->ReadOnly = true;
    for (TQivGrid* grid : std::as_const(Grids))
        QivExpressGrid_SetEditing(grid, false);
    btnSteder->hide();
    btnMapper->hide();
    // What the server would refuse is not offered.
    btnFilerTilServer->setEnabled(false);
    UpdateActions();
}

bool TQIVV_Topark_Dokument::HarSkrivetilgang()
{
    QIV_ASSERT(fToparkPackage != nullptr);
    const QVariant svar = fToparkPackage->GetHarSkrivetilgang();
    return !svar.isNull() && svar.toInt() != 0;
}

void TQIVV_Topark_Dokument::LoadObject()
{
    fHarBlanketUtBildeSideEllerVistNoeFraGjeldendeDokument = false;
    VisDokument(FObjectId.isEmpty() ? 0 : FObjectId.toInt());
    BlankSidevisningVedBehov();
    // Opened on a page or a page copy (from the files-to-server window): that page, on "Kopier".
    if (fViewObjectArgument)
        if (auto visning = std::dynamic_pointer_cast<ITopark_DocumentViewerArgument>(fViewObjectArgument->GetCustomInterface()))
            if (visning->GetViewType() != vtDocument && visning->GetID() > 0) {
                pcSider->setCurrentWidget(tsKopier);
                VisSide(visning->GetID());
            }
    UpdateActions();
}

void TQIVV_Topark_Dokument::VisSide(qint64 AMediafilID)
{
    QIV_ASSERT_MSG(frameSide, "Sidevisningen mangler");
    fHarBlanketUtBildeSideEllerVistNoeFraGjeldendeDokument = true;
    frameSide->ViewObject(QString::number(AMediafilID), nullptr);
}

void TQIVV_Topark_Dokument::BlankSidevisningVedBehov()
{
    TToparkSideBlanking blanking;
    if (fHarBlanketUtBildeSideEllerVistNoeFraGjeldendeDokument)
        blanking.MerkVist();
    if (!blanking.SkalBlanke(pcSider->currentWidget() == tsKopier))
        return;
    DebugWindow()->Print(QStringLiteral("Blanker sidevisning"));
    VisSide(0);
}

bool TQIVV_Topark_Dokument::GaaTilSide(bool ANeste)
{
    if (!dsetSideKopi->Active() || dsetSideKopi->IsEmpty())
        return false;
    if (ANeste) {
        dsetSideKopi->Next();
        if (dsetSideKopi->Eof())
            return false;
    } else {
        dsetSideKopi->Prior();
        if (dsetSideKopi->Bof())
            return false;
    }
    // The page list marks the page shown: the list is read-only and fetched as it goes, so its
    // rows are the dataset's.
    if (TQivGrid* grid = Grids.value(dsetSideKopi); grid && grid->IsGridMode()) {
        const QModelIndex row = grid->View()->model()->index(dsetSideKopi->RecNo(), 0);
        if (row.isValid()) {
            grid->View()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                                     QItemSelectionModel::Rows);
            grid->View()->scrollTo(row);
        }
    }
    VisSide(dsetSideKopi->FieldByName(QStringLiteral("MEDIAFIL_ID"))->AsInteger());
    return true;
}

void TQIVV_Topark_Dokument::VisValgtSide()
{
    TOracleField* id = dsetSideKopi->Active() && !dsetSideKopi->IsEmpty() ? dsetSideKopi->FieldByName(QStringLiteral("MEDIAFIL_ID")) : nullptr;
    if (!id || id->IsNull())
        throw Exception(QStringLiteral("Ingen valgt side å vise."));
    VisSide(id->AsInteger());
}

TQivTask TQIVV_Topark_Dokument::LagreAlleSider(const QString& AFilnavn)
{
    return ToparkMultiPageSave(GetDBServices(), MetaTable(), GjeldendeDokNr(), AFilnavn,
                        TToparkPageFilter(cboVersion->currentData().toInt()));
}

TQivTask TQIVV_Topark_Dokument::SkrivUtAlleSider()
{
    return ToparkMultiPagePrint(GetDBServices(), MetaTable(), GjeldendeDokNr(), TToparkPageFilter(cboVersion->currentData().toInt()));
}

void TQIVV_Topark_Dokument::VisDokument(int ADokNr)
{
    SporOmLagring();
    IQivWait wait = QivWaitManager()->Wait();
    if (!fInitDone)
        return;
    dsetFysiskDokument->Close();
    dsetSideKopi->Close();
    dsetFysiskDokument->SetVariable(QStringLiteral("DOKNR"), ADokNr);
    dsetSideKopi->SetVariable(QStringLiteral("TABELL_ID"), MetaTable() ? MetaTable()->ID() : 0);
    // The page list and every other detail follow the document as it opens.
    dsetFysiskDokument->Open();
}

void TQIVV_Topark_Dokument::FysiskDokumentFlyttet()
{
    fShowing = true;
    const bool row = dsetFysiskDokument->Active() && !dsetFysiskDokument->IsEmpty();
    const int doknr = GjeldendeDokNr();
    edtDokNr->setText(row ? dsetFysiskDokument->FieldByName(QStringLiteral("DOKNR"))->AsString()
                          : (doknr > 0 ? QString::number(doknr) : QString()));
    // Only a new document that was never stored takes a number typed in.
    edtDokNr->setReadOnly(dsetFysiskDokument->State() != dsInsert);
    edtMappe->setText(row ? dsetFysiskDokument->FieldByName(QStringLiteral("MAPPE_NAVN"))->AsString() : QString());
    const QVariant sted = row ? dsetFysiskDokument->FieldByName(QStringLiteral("ID_OPPBEVARINGSSTED"))->Value() : QVariant();
    int index = 0;
    for (int i = 1; i < cboOppbevaringssted->count(); ++i)
        if (!sted.isNull() && cboOppbevaringssted->itemData(i).toInt() == sted.toInt())
            index = i;
    cboOppbevaringssted->setCurrentIndex(index);
    cboOppbevaringssted->setEnabled(row && !dsetFysiskDokument->ReadOnly);
    chkAvskjermetDokument->setChecked(row && dsetFysiskDokument->FieldByName(QStringLiteral("DOKUMENTET_ER_AVSKJERMET"))->AsString() == kEn);
    chkAvskjermetDokument->setEnabled(row && !dsetFysiskDokument->ReadOnly);
    fShowing = false;
    // The media groups and the page count of the document.
    VisMediagrupperVedBehov();
    if (doknr == 0 || !fToparkPackage || !fInitDone) {
        edtSider->clear();
    } else {
        try {
            const QVariant sider = fToparkPackage->BeregnAntallSider(doknr);
            edtSider->setText(sider.isNull() ? QString() : QString::number(sider.toInt()));
        } catch (const Exception&) {
            edtSider->setText(QStringLiteral("?"));
        }
    }
}

void TQIVV_Topark_Dokument::VisMediagrupperVedBehov()
{
    // Read while their tab shows; else when the user turns to it.
    fMediagrupperUtdatert = !fraMediagrupper || pcSider->currentWidget() != tsMediagrupper;
    if (fMediagrupperUtdatert)
        return;
    QString id;
    GetObjectID(id);
    fraMediagrupper->VisMediaGrupper(id);
}

void TQIVV_Topark_Dokument::VisLogiskDokument()
{
    fShowing = true;
    TOracleDataSet* ds = dsetLogiskDokument;
    const bool row = ds->Active() && (ds->State() != dsBrowse || !ds->IsEmpty());
    const auto value = [ds, row](const char* AField) {
        return row ? ds->FieldByName(QString::fromLatin1(AField))->Value() : QVariant();
    };
    edtID->setText(value("ID").toString());
    edtDato->setText(DatoTekst(value("DATO")));
    edtFradato->setText(DatoTekst(value("FRADATO")));
    edtTildato->setText(DatoTekst(value("TILDATO")));
    edtRegDato->setText(DatoTekst(value("REGISTRERINGSDATO")));
    edtKorrekturDato->setText(DatoTekst(value("KORREKTURDATO")));
    edtFagligKorrekturDato->setText(DatoTekst(value("FAGLIG_KORREKTURDATO")));
    edtSideHenvisning->setText(value("SIDE_HENVISNING").toString());
    memMerknad->setPlainText(value("MERKNAD").toString());
    for (auto [box, field] : {std::pair{cboDokumentType, "ID_DOKUMENTTYPE"},
                              std::pair{cboRegistreringssignatur, "ID_REGISTRERINGSSIGNATUR"},
                              std::pair{cboKorrekturPerson, "ID_KORREKTURPERSON"},
                              std::pair{cboFagligKorrekturPerson, "ID_FAGLIG_KORREKTURPERSON"}}) {
        const QVariant v = value(field);
        int index = 0;
        for (int i = 1; i < box->count(); ++i)
            if (!v.isNull() && box->itemData(i).toInt() == v.toInt())
                index = i;
        box->setCurrentIndex(index);
    }
    chkErVedlegg->setChecked(value("ER_VEDLEGG").toString() == kEn);
    chkUsikker->setChecked(value("USIKKER").toString() == kEn);
    chkAvskjermetAvsenderMottaker->setChecked(value("AVSENDERMOTTAKER_ER_AVSKJERMET").toString() == kEn);
    const bool editable = row && !ds->ReadOnly;
    for (QLineEdit* e : {edtDato, edtFradato, edtTildato, edtRegDato, edtKorrekturDato, edtFagligKorrekturDato,
                         edtSideHenvisning})
        e->setReadOnly(!editable);
    memMerknad->setReadOnly(!editable);
    for (QWidget* w : std::initializer_list<QWidget*>{cboDokumentType, cboRegistreringssignatur, cboKorrekturPerson,
                                                     cboFagligKorrekturPerson, chkErVedlegg, chkUsikker,
                                                     chkAvskjermetAvsenderMottaker})
        w->setEnabled(editable);
    fShowing = false;
}

void TQIVV_Topark_Dokument::VisSakIDokument()
{
    QString text;
    if (dsetSakIDokument->Active() && !dsetSakIDokument->IsEmpty()) {
        const QVariant hendelse = dsetSakIDokument->FieldByName(QStringLiteral("HENDELSE_ID"))->Value();
        if (!hendelse.isNull() && dsetHendelse->Active()) {
            const TBookmark mark = dsetHendelse->GetBookmark();
            for (dsetHendelse->First(); !dsetHendelse->Eof(); dsetHendelse->Next())
                if (dsetHendelse->FieldByName(QStringLiteral("ID"))->AsInteger() == hendelse.toInt()) {
                    text = dsetHendelse->FieldByName(QStringLiteral("BESKRIVELSE"))->AsString().left(50);
                    break;
                }
            if (mark != 0 && dsetHendelse->BookmarkValid(mark))
                dsetHendelse->GotoBookmark(mark);
        }
    }
    lblHendelse->setText(QStringLiteral("Hendelse: ") + text);
}

void TQIVV_Topark_Dokument::KontrollerDato(const QDateTime& ADato)
{
    if (!ADato.isValid())
        return;
    if (ADato.date().year() < 1500)
        throw Exception(ToparkDokumentText::DatoFor1500 + ADato.date().toString(QStringLiteral("dd.MM.yyyy")));
    if (ADato.date() > QDate::currentDate())
        throw Exception(ToparkDokumentText::DatoIFremtiden);
}

void TQIVV_Topark_Dokument::SettLogiskFelt(const QString& AField, const QVariant& AValue)
{
    TOracleDataSet* ds = dsetLogiskDokument;
    if (!ds->Active() || (ds->State() == dsBrowse && ds->IsEmpty()))
        return;
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(AField)->SetValue(AValue);
    try {
        ds->Post();
    } catch (...) {
        ds->Cancel();
        VisLogiskDokument();
        throw;
    }
    AskAgain();
}

void TQIVV_Topark_Dokument::SettAvskjermetDokument(bool AOn)
{
    TOracleDataSet* ds = dsetFysiskDokument;
    if (!ds->Active() || ds->IsEmpty())
        return;
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(QStringLiteral("DOKUMENTET_ER_AVSKJERMET"))->SetValue(AOn ? kEn : kNull);
    ds->Post();
    AskAgain();
}

int TQIVV_Topark_Dokument::GjeldendeDokNr() const
{
    if (!dsetFysiskDokument->Active())
        return 0;
    if (dsetFysiskDokument->State() != dsInsert && !const_cast<TOracleDataSet*>(dsetFysiskDokument)->IsEmpty())
        return int(dsetFysiskDokument->FieldByName(QStringLiteral("DOKNR"))->AsInteger());
    const QVariant asked = dsetFysiskDokument->GetVariable(QStringLiteral("DOKNR"));
    return asked.isNull() ? 0 : asked.toInt();
}

int TQIVV_Topark_Dokument::KommuneIDForGjeldendeDokument()
{
    if (!dsetFysiskDokument->Active())
        return -1;
    IQivWait wait = QivWaitManager()->Wait();
    qryKommuneIDForDokument->SetVariable(QStringLiteral("DOKNR"), GjeldendeDokNr());
    qryKommuneIDForDokument->Execute();
    if (qryKommuneIDForDokument->Eof() || qryKommuneIDForDokument->Field(0).isNull())
        return -1;
    return qryKommuneIDForDokument->Field(0).toInt();
}

int TQIVV_Topark_Dokument::GjeldendeLogiskDokumentID() const
{
    TOracleDataSet* ds = dsetLogiskDokument;
    QIV_ASSERT(ds->Active());
    if (ds->State() != dsInsert && ds->IsEmpty())
        throw Exception(ToparkDokumentText::DatasettTomt);
    TOracleField* id = ds->FieldByName(QStringLiteral("ID"));
    if (id->IsNull())
        throw Exception(ToparkDokumentText::IdNull);
    if (id->AsInteger() == 0)
        throw Exception(ToparkDokumentText::IdNull0);
    return int(id->AsInteger());
}

bool TQIVV_Topark_Dokument::LeggTilMappeForSakIDokument(int i_mappeID)
{
    QIV_ASSERT(dsetSakIDokument->Active());
    KontrollerMastere(dsetMappeForSakIDokument);
    if (dsetSakIDokument->State() != dsInsert && dsetSakIDokument->IsEmpty())
        return false;
    dsetMappeForSakIDokument->Append();
    dsetMappeForSakIDokument->FieldByName(QStringLiteral("ID_MAPPE"))->SetValue(i_mappeID);
    try {
        dsetMappeForSakIDokument->Post();
    } catch (...) {
        dsetMappeForSakIDokument->Cancel();
        throw;
    }
    dsetMappeForSakIDokument->Refresh();
    AskAgain();
    return true;
}

bool TQIVV_Topark_Dokument::LeggTilStedForSakIDokument(int i_stedID)
{
    QIV_ASSERT(dsetSakIDokument->Active());
    KontrollerMastere(dsetStedForSakIDokument);
    if (dsetSakIDokument->State() != dsInsert && dsetSakIDokument->IsEmpty())
        return false;
    dsetStedForSakIDokument->Append();
    dsetStedForSakIDokument->FieldByName(QStringLiteral("ID_STED"))->SetValue(i_stedID);
    try {
        dsetStedForSakIDokument->Post();
    } catch (...) {
        dsetStedForSakIDokument->Cancel();
        throw;
    }
    dsetStedForSakIDokument->Refresh();
    AskAgain();
    return true;
}

void TQIVV_Topark_Dokument::VelgMapper()
{
    ToparkMappeVelgerExecute(GetDBServices(), this);
}

void TQIVV_Topark_Dokument::VelgSteder()
{
    ToparkStedVelgerExecute(KommuneIDForGjeldendeDokument(), GetDBServices(), this);
}

void TQIVV_Topark_Dokument::SaveChanges()
{
    TL1DebugSection section(QStringLiteral("SaveChanges"));
    Commit();
    AskAgain();
}

void TQIVV_Topark_Dokument::SporOmLagring()
{
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services || !services->HasPendingChanges(this, true))
        return;
    if (QivAskYesNoCancel(ToparkDokumentText::SporOmLagring))
        SaveChanges();
    else
        Rollback();
    AskAgain();
}

void TQIVV_Topark_Dokument::Lagre()
{
    SaveChanges();
}

void TQIVV_Topark_Dokument::Angre()
{
    ReloadObject();
    AskAgain();
}

void TQIVV_Topark_Dokument::Slett()
{
    if (!dsetFysiskDokument->Active() || dsetFysiskDokument->IsEmpty())
        return;
    QString rowId;
    bool applied = false;
    // The package removes the document with everything under it; the question follows the
    // removal at once, so that it is saved, discarded or left pending as the user answers.
    ToparkApplyRecord(ApplyRecord_FysiskDokument, fToparkPackage, dsetFysiskDokument, u'D', rowId, applied);
    AskAgain();
    ClearObject(false);
    UpdateActions();
}

void TQIVV_Topark_Dokument::Oppfrisk()
{
    ViewObject(QString::number(GjeldendeDokNr()), nullptr);
}

void TQIVV_Topark_Dokument::RefreshObject()
{
    Oppfrisk();
}

bool TQIVV_Topark_Dokument::HasObject()
{
    return GjeldendeDokNr() > 0;
}

void TQIVV_Topark_Dokument::GetObjectID(QString& o_id)
{
    const int doknr = GjeldendeDokNr();
    o_id = doknr == 0 ? QString() : QString::number(doknr);
}

void TQIVV_Topark_Dokument::ParentWindowClosing(TCloseAction& Action)
{
    try {
        {
            TL1DebugSection section(QStringLiteral("TfrmFysiskDokument.ParentWindowClosing"));
            TQivCommonBasicObjectViewer::ParentWindowClosing(Action);
        }
        Action = caFree;
        SporOmLagring();
    } catch (const EAbort&) {
        Action = caNone;
    }
}

void TQIVV_Topark_Dokument::AskAgain()
{
    // The last answer on pending changes is old now.
    FPendingUpdatesTime = std::numeric_limits<qint64>::min() / 2;
    UpdateActions();
}

void TQIVV_Topark_Dokument::UpdateActions()
{
    const bool pending = IsConnected() ? HasPendingUpdates() : false;
    ActionLagre->setEnabled(pending);
    ActionAngre->setEnabled(pending);
    ActionSlett->setEnabled(!fReadOnlyMode && dsetFysiskDokument->Active() && !dsetFysiskDokument->IsEmpty());
    ActionOppfrisk->setEnabled(dsetFysiskDokument->Active());
    ActionForrige->setEnabled(GetBrowser() != nullptr);
    ActionNeste->setEnabled(GetBrowser() != nullptr);
}
