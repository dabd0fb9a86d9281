/*
 * Shows one document card with its file name and media group, and saves, refreshes or opens it on
 * the web. The constructor makes the widgets and actions; the model and the field binder come with
 * the first Init, because they need the table's name. ViewObject settles pending edits before it
 * loads another card, and closing the parent window settles them too. Typed edits stay pending
 * until SaveChanges stores them or Forkast drops them, and UpdateActions sets the buttons from
 * what is pending and whether a card is shown.
 */
#include "viewers/widgets/QIVV_MiniDokumentKort.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "basis/Qiv_Misc.h"
#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "media/widgets/F_DokumentInnlegging.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/QIV_WebTjeneste.h"
#include "viewers/U_MiniDokumentKortModel.h"
#include "forms/widgets/QIV_FieldBinder.h"

#include <QAction>
#include <QFormLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolBar>
#include <QUrl>

// A positive id wins and the file name is then ignored: 42 gives a query of id=42. With 0 the name
// is used, percent-encoded so that spaces and Norwegian letters survive in the query: "a å.pdf"
// becomes a%20%C3%A5.pdf. The encoded form is pure ASCII, so fromLatin1 loses nothing.
QString QivWebDokumentAdresse(int i_mediagruppeEnhetsID, const QString& i_filnavn)
{
    const QString adresse = QivWebTjeneste() + QStringLiteral("/felles/bilder/web_hent_pdf.php?");
    if (i_mediagruppeEnhetsID > 0)
        return adresse + QStringLiteral("id=") + QString::number(i_mediagruppeEnhetsID);
    return adresse + QStringLiteral("filename=") + QString::fromLatin1(QUrl::toPercentEncoding(i_filnavn));
}

TQIVV_MiniDokumentKort::TQIVV_MiniDokumentKort(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TframeObjektMedMediaObjekter(AOwner, AMetaController, ATableId)
{
    auto* felter = new QWidget(pnlHeader);
    auto* form = new QFormLayout(felter);
    edtDokumentkortID = new QLineEdit(felter);
    edtDokumentkortID->setReadOnly(true);
    edtFilnavn = new QLineEdit(felter);
    edtMediagruppeEnhetsID = new QLineEdit(felter);
    edtMediagruppeEnhetsID->setReadOnly(true);
    btnVisPaaWeb = new QPushButton(QStringLiteral("Vis på web"), felter);
    form->addRow(QStringLiteral("Dokumentkort ID"), edtDokumentkortID);
    form->addRow(QStringLiteral("Filnavn"), edtFilnavn);
    form->addRow(QStringLiteral("Mediagruppe_enhets_Id"), edtMediagruppeEnhetsID);
    form->addRow(QString(), btnVisPaaWeb);
    pnlHeader->layout()->addWidget(felter);

    acNyttDokumentKort = new QAction(QStringLiteral("Nytt Dokumentkort"), this);
    acNyttDokumentKort->setVisible(false);
    acNyeDokumentKort = new QAction(QStringLiteral("Nye Dokumentkort"), this);
    acLagre = new QAction(QStringLiteral("Lagre Dokumentkort"), this);
    acOppfrisk = new QAction(QStringLiteral("Oppfrisk"), this);
    acSlett = new QAction(QStringLiteral("Slett Dokumentkort"), this);
    acSlett->setVisible(false);
    // The base put "Forrige" and "Neste" first; the card's own actions go around them.
    QAction* forste = ControlBar1->actions().value(0);
    // If the bar is empty, forste is nullptr and insertActions appends instead.
    ControlBar1->insertActions(forste, {acNyttDokumentKort, acNyeDokumentKort, acLagre, acOppfrisk});
    ControlBar1->addAction(acSlett);

    // The menu shares its actions with the toolbar except for saving, which has an action of its
    // own; enabling or disabling acLagre does not reach it, though both run the same handler.
    auto* meny = new QMenu(this);
    meny->addAction(acNyeDokumentKort);
    auto* lagreMeny = meny->addAction(QStringLiteral("Lagre dokumentkort"));
    meny->addAction(acOppfrisk);
    meny->addAction(acGotoPrev);
    meny->addAction(acGotoNext);
    // customContextMenuRequested is sent only under this policy. Its point is relative to the
    // widget, while popup wants screen coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this, meny](const QPoint& p) { meny->popup(mapToGlobal(p)); });

    connect(acNyttDokumentKort, &QAction::triggered, this, [] {
        QivRunCommand([] { QIV_ASSERT_MSG(false, "acNyttDokumentKort skal ikke kalles ennå"); });
    });
    connect(acNyeDokumentKort, &QAction::triggered, this, [this] {
        QivRunCommand([this] {
            QIV_ASSERT(MetaTable() != nullptr);
            TfrmDokumentInnlegging::LastOppTilMediakort(GetDBServices(), MetaTable()->ID(), QString());
        });
    });
    // Stored in a variable because both the toolbar and the menu action use it.
    auto lagre = [this] {
        QivRunCommand([this] { SaveChanges(); });
        UpdateActions();
    };
    connect(acLagre, &QAction::triggered, this, lagre);
    connect(lagreMeny, &QAction::triggered, this, lagre);
    // The id is read first, before saving or discarding can touch the row it comes from. The edits
    // are settled here, so the same offer inside ViewObject normally finds nothing left to ask
    // about.
    connect(acOppfrisk, &QAction::triggered, this, [this] {
        QivRunCommand([this] {
            const QString id = QString::number(DokumentkortID());
            TilbyLagring();
            ViewObject(id, nullptr);
        });
    });
    connect(acSlett, &QAction::triggered, this, [] {
        QivRunCommand([] {
            if (QivAskYesNo(QStringLiteral("Er du sikker på at du ønsker å slette dette dokumentkortet?")))
                throw Exception(QStringLiteral("Slett dokumentkort ikke implementert ennå"));
        });
    });
    connect(btnVisPaaWeb, &QPushButton::clicked, this, [this] { QivRunCommand([this] { VisPaaWeb(); }); });
    UpdateActions();
}

// The dataset came with a model owned by this widget, and Qt deletes children only after this
// destructor has run. A state change during that teardown would otherwise call UpdateActions on an
// object already partly gone.
TQIVV_MiniDokumentKort::~TQIVV_MiniDokumentKort()
{
    if (dsetDokumentkort)
        disconnect(dsetDokumentkort, nullptr, this, nullptr);
}

// The model, the bindings and the signal connection are made once; a later Init only gives the
// same model a new connection. Repeating the block would connect StateChanged twice.
void TQIVV_MiniDokumentKort::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TframeObjektMedMediaObjekter::Init(i_arguments);
    QIV_ASSERT(GetDBServices() != nullptr);
    QIV_ASSERT(MetaTable() != nullptr);
    if (!fModel) {
        fModel = new TQivMiniDokumentKortModel(this, MetaTable()->TableName());
        dsetDokumentkort = fModel->dsetDokumentkort;
        // The file name is written as it is typed; the card is posted when it is saved.
        fFelter = new TQivFieldBinder(dsetDokumentkort, this);
        fFelter->WriteAsTyped = true;
        fFelter->PostAtOnce = false;
        fFelter->AfterWrite = [this] { UpdateActions(); };
        fFelter->Bind(edtDokumentkortID, QStringLiteral("DOKUMENTKORT_ID"));
        fFelter->Bind(edtFilnavn, QStringLiteral("FILNAVN"));
        fFelter->Bind(edtMediagruppeEnhetsID, QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
        connect(dsetDokumentkort, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
    }
    // The connection must be assigned before the dataset's session is read, since the kit is given
    // that same session.
    GetDBServices()->AssignConnectionToAll(fModel);
    QIV_ASSERT(dsetDokumentkort->Session() != nullptr);
    fModel->Kit()->SetSession(dsetDokumentkort->Session());
    UpdateActions();
}

// Returns 0 until Init has made the model, which lets the constructor call UpdateActions before
// there is one.
int TQIVV_MiniDokumentKort::DokumentkortID() const
{
    return fModel ? fModel->DokumentkortID() : 0;
}

// No card is reported as an empty text and not as "0", which would look like an id.
void TQIVV_MiniDokumentKort::GetObjectID(QString& o_id)
{
    const int id = DokumentkortID();
    o_id = id == 0 ? QString() : QString::number(id);
}

// Without services there is nothing to ask, and the answer is no.
bool TQIVV_MiniDokumentKort::HarEndringer()
{
    QivRef<IQivDBServices> services = GetDBServices();
    return services && services->HasPendingChanges(this, true);
}

// The binder does not post while the user types, so the row is posted first and the kit saves
// after that; in the opposite order the last edits would not be in what is saved. Needs services
// and a model, so Init must have run.
void TQIVV_MiniDokumentKort::SaveChanges()
{
    QivRef<IQivDBServices> services = GetDBServices();
    services->PostChanges(this);
    fModel->Kit()->Save();
    UpdateActions();
}

// The counterpart of SaveChanges: the open edit is cancelled first, then the kit discards what was
// already posted.
void TQIVV_MiniDokumentKort::Forkast()
{
    QivRef<IQivDBServices> services = GetDBServices();
    services->CancelChanges(this);
    fModel->Kit()->Discard();
    UpdateActions();
}

// Asks only when something is pending. A true answer saves and a false one discards, so callers
// can move on to another card afterwards.
void TQIVV_MiniDokumentKort::TilbyLagring()
{
    if (!HarEndringer())
        return;
    if (QivAskYesNoCancel(QivMiniDokumentKortText_Lagre))
        SaveChanges();
    else
        Forkast();
}

// The offer to save comes before the wait starts and before the model moves, while the edits still
// belong to the card shown. The media group is read after the model has loaded, since it comes
// from the new card.
void TQIVV_MiniDokumentKort::ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&)
{
    TilbyLagring();
    IQivWait vent = QivWaitManager()->Wait();
    QIV_ASSERT(fModel != nullptr);
    fFelter->BeginUpdate();
    fModel->VisKort(i_idOfObjectToView);
    fFelter->EndUpdate();
    VisMediaGruppe(fModel->MediagruppeEnhet());
    UpdateActions();
}

void TQIVV_MiniDokumentKort::ParentWindowClosing(TCloseAction&)
{
    TilbyLagring();
}

// Called from the constructor too, so it has to cope with having no model, no services and no
// table.
void TQIVV_MiniDokumentKort::UpdateActions()
{
    const bool har = DokumentkortID() != 0;
    acLagre->setEnabled(HarEndringer());
    acOppfrisk->setEnabled(har);
    btnVisPaaWeb->setEnabled(har);
    acNyeDokumentKort->setEnabled(GetDBServices() != nullptr && MetaTable() != nullptr);
}

// Either column is enough to open the document. A null media group is passed as 0, which makes the
// address fall back on the file name; only when both are null is there nothing to show.
void TQIVV_MiniDokumentKort::VisPaaWeb()
{
    if (DokumentkortID() == 0)
        throw Exception(QivMiniDokumentKortText_IngenKort);
    TOracleField* enhet = dsetDokumentkort->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
    TOracleField* filnavn = dsetDokumentkort->FieldByName(QStringLiteral("FILNAVN"));
    if (enhet->IsNull() && filnavn->IsNull())
        throw Exception(QivMiniDokumentKortText_IngentingAVise);
    QivShellOpen(QivWebDokumentAdresse(enhet->IsNull() ? 0 : int(enhet->AsInteger()), filnavn->AsString()));
}

// Widens the bar to 10 pixels less than its panel when it is narrower than that: in a panel of
// 500, a bar of 400 gets a minimum of 490, while one of 495 is left alone. The base runs first, so
// the widths are compared after its own handling.
void TQIVV_MiniDokumentKort::resizeEvent(QResizeEvent* AEvent)
{
    TframeObjektMedMediaObjekter::resizeEvent(AEvent);
    if (pnlToolbar && ControlBar1->width() < pnlToolbar->width() - 10)
        ControlBar1->setMinimumWidth(pnlToolbar->width() - 10);
}
