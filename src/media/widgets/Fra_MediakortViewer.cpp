/*
 * Shows one media card: its title in the header, its default picture, and the media group units in
 * an embedded frame that works on the viewer's own session. Init hands that frame the services,
 * the table and this viewer as its host, so it has to run before ViewObject fills the frame. Edits
 * stay pending on the session until SaveChanges posts and commits them, or a "no" to the question
 * cancels and rolls them back. The save button follows this pending state, refreshed on dataset
 * state changes and after each load, refresh or save.
 */
#include "media/widgets/Fra_MediakortViewer.h"

#include "ui_Fra_MediakortViewer.h"

#include "media/QIV_MediaFrames.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleQuery.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QLayout>

TQivMediakortViewer::TQivMediakortViewer(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TframeObjektMedMediaObjekter(AOwner, AMetaController, ATableId)
{
    // The ui struct holds only pointers, so it may go out of scope here; the widgets live on under
    // their Qt parents.
    auto* innhold = new QWidget(pnlClient);
    Ui::MediakortInnhold ui;
    ui.setupUi(innhold);
    lblTittel = ui.lblTittel;
    fraMediagrupper = ui.fraMediagrupper;
    pnlHeader->layout()->addWidget(lblTittel);
    pnlClient->layout()->addWidget(innhold);
    acLagre = new QAction(QStringLiteral("Lagre"), this);
    acLagre->setToolTip(QStringLiteral("Lagrer endringene i fotografiene til kortet"));
    ControlBar1->addAction(acLagre);
    connect(acLagre, &QAction::triggered, this, [this] {
        QivRunCommand([this] { SaveChanges(); });
        OppdaterLagre();
    });
    // Only datasets that exist now are found and followed; one created later would not update the
    // button.
    for (TOracleDataSet* ds : fraMediagrupper->Enheter()->findChildren<TOracleDataSet*>())
        connect(ds, &TOracleDataSet::StateChanged, this, [this] { OppdaterLagre(); });
    OppdaterLagre();
}

TQivMediakortViewer::~TQivMediakortViewer()
{
    // The frames' datasets close as they go; the viewer no longer follows them.
    for (TOracleDataSet* ds : fraMediagrupper->Enheter()->findChildren<TOracleDataSet*>())
        disconnect(ds, nullptr, this, nullptr);
}

bool TQivMediakortViewer::HarEndringer()
{
    // Without services the answer is false, so callers that got true may use the services
    // unchecked.
    QivRef<IQivDBServices> services = GetDBServices();
    return services && services->HasPendingChanges(this, true);
}

void TQivMediakortViewer::OppdaterLagre()
{
    acLagre->setEnabled(HarEndringer());
}

void TQivMediakortViewer::SaveChanges()
{
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services)
        return;
    services->PostChanges(this);
    services->Commit();
    OppdaterLagre();
}

void TQivMediakortViewer::RefreshObject()
{
    TframeObjektMedMediaObjekter::RefreshObject();
    OppdaterLagre();
}

void TQivMediakortViewer::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TframeObjektMedMediaObjekter::Init(i_arguments);
    fraMediagrupper->InitForMediakortViewer(GetDBServices(), MetaTable(), this);
}

void TQivMediakortViewer::ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&)
{
    QivRef<IQivDBServices> services = GetDBServices();
    // Another object: what was changed on this one is stored or thrown away first.
    if (i_idOfObjectToView != fObjektID && HarEndringer()) {
        // An EAbort from the question or the saving leaves before fObjektID is assigned, so the
        // current card stays.
        if (QivAskYesNoCancel(QivMediaFrameText::LagreEndringer)) {
            SaveChanges();
        } else {
            services->CancelChanges(this);
            services->Rollback();
        }
    }
    fObjektID = i_idOfObjectToView;
    QString tittel;
    int enhet = 0;
    if (services && MetaTable() && !fObjektID.isEmpty()) {
        // The card's title and default picture, where its table has them.
        const TQivMediakortHode hode = QivMediakort_Hode(*services, *MetaTable(), fObjektID);
        tittel = hode.Tittel;
        enhet = hode.MediagruppeEnhetsID;
    }
    lblTittel->setText(tittel);
    // Must come before the fallback below, which asks the frame for its current unit: with no
    // default (0) and current unit 57, picture 57 is shown.
    fraMediagrupper->VisMediaGrupper(fObjektID);
    // Without a default picture: the first unit of the card.
    if (enhet <= 0)
        enhet = fraMediagrupper->GjeldendeMediagruppeEnhetsID();
    VisMediaGruppe(enhet);
    fraMediagrupper->UpdateActions();
    OppdaterLagre();
}

void TQivMediakortViewer::ClearObject(bool)
{
    // An empty ID skips the header lookup and blanks the title; pending changes still raise the
    // question.
    ViewObject(QString(), nullptr);
}

void TQivMediakortViewer::ParentWindowClosing(TCloseAction& Action)
{
    if (!HarEndringer())
        return;
    try {
        if (QivAskYesNoCancel(QivMediaFrameText::LagreEndringer)) {
            SaveChanges();
        } else {
            GetDBServices()->CancelChanges(this);
            GetDBServices()->Rollback();
        }
    } catch (const EAbort&) {
        // An aborted question or save keeps the window open, with the changes still pending.
        Action = caNone;
    }
}
