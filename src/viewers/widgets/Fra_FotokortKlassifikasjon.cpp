/*
 * Runs the classification panel of a photo card: its fields, and four lists of linked objects,
 * places, folk groups and values. The panel keeps no card data itself; the lists show datasets
 * owned by fModel, and additions go through the model's methods. Controls are built in the
 * constructor, SettModell then ties them to the model once, and Init follows when the model has
 * its database services. Changes are reported with the Endret signal, sent by the toolbar and
 * button commands and by the methods that add links.
 */
#include "viewers/widgets/Fra_FotokortKlassifikasjon.h"

#include "basis/widgets/QIV_BasisWidgets.h"

#include "basis/Qiv_Misc.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/U_FotoKortModel.h"
#include "viewers/widgets/F_FotoFolkegruppeVelger.h"
#include "viewers/widgets/F_FotoStedVelger.h"
#include "viewers/widgets/F_NyGjenstand_Enkel.h"
#include "viewers/widgets/QIV_FeltSkjema.h"
#include "ui_Fra_FotokortKlassifikasjon.h"

#include <QAction>
#include <QDropEvent>
#include <QFormLayout>
#include <QStyle>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

TfraFotokortKlassifikasjon::TfraFotokortKlassifikasjon(QWidget* AParent) : QWidget(AParent)
{
    // The ui object is only needed during the set-up. The widgets it creates are children of this
    // panel and live on after it, so their pointers are copied into members.
    Ui::fraFotokortKlassifikasjon ui;
    ui.setupUi(this);
    frmFelter = ui.frmFelter; memMotivbeskrivelse = ui.memMotivbeskrivelse; memInternMerknad = ui.memInternMerknad;
    edtDatoFra = ui.edtDatoFra; edtDatoTil = ui.edtDatoTil; edtEmneord = ui.edtEmneord;
    edtRetningSettMot = ui.edtRetningSettMot; edtStrukturnr = ui.edtStrukturnr; edtRute = ui.edtRute;
    cxdbInspector_Ospelid = ui.cxdbInspector_Ospelid; grdGjenstander = ui.grdGjenstander; grdSteder = ui.grdSteder;
    grdFolkegrupper = ui.grdFolkegrupper; grdVerdier = ui.grdVerdier; pgcLenker = ui.pgcLenker;
    tsUtdatertFelt = ui.tsUtdatertFelt; edtBilag = ui.edtBilag; edtRetningSettFra = ui.edtRetningSettFra;
    edtDateringKomm = ui.edtDateringKomm; navGjenstander = ui.navGjenstander; navSteder = ui.navSteder;
    navFolkegrupper = ui.navFolkegrupper; navVerdier = ui.navVerdier;
    // Shown only where the museum's customiser wants them.
    frmFelter->setRowVisible(edtDatoFra, false);
    frmFelter->setRowVisible(edtDatoTil, false);
    // Sizes from the font: the memos five lines high, the extra fields' labels lined up.
    for (QPlainTextEdit* memo : {memMotivbeskrivelse, memInternMerknad})
        memo->setMaximumHeight(QivMemoHeight(memo, 5));
    cxdbInspector_Ospelid->SetLedetekstBredde(fontMetrics().averageCharWidth() * 15);

    // The buttons beside the lists run their actions.
    const auto knapp = [this](QToolButton* AButton, const std::function<void()>& AGjoer) {
        // Caption and tooltip are read from the button before setDefaultAction, which makes the
        // button take both from the action.
        auto* action = new QAction(AButton->text(), AButton);
        // The button shows the caption whole, with its dots.
        action->setIconText(AButton->text());
        action->setToolTip(AButton->toolTip());
        AButton->setDefaultAction(action);
        Kommando(action, AGjoer);
        return action;
    };
    acLeggTilGjenstand = knapp(ui.btnLeggTilGjenstand, [this] { LeggTilGjenstand(); });
    acVisPaaWeb = knapp(ui.btnVisPaaWeb, [this] { VisGjenstandPaaWeb(); });
    acLeggTilSted = knapp(ui.btnLeggTilSted, [this] { LeggTilSted(); });
    acLeggTilFolkegruppe = knapp(ui.btnLeggTilFolkegruppe, [this] { LeggTilFolkegruppe(); });

    // Drag and drop events on an item view arrive at its viewport, so both the accept flag and the
    // filter belong there and not on the grid.
    grdGjenstander->View()->viewport()->setAcceptDrops(true);
    grdGjenstander->View()->viewport()->installEventFilter(this);
    connect(grdGjenstander->View(), &QAbstractItemView::doubleClicked, this, [this] {
        QivRunCommand([this] { VisGjenstandPaaWeb(); });
    });

    gjenstandSearchDialog = new TQivSearchDialog(this);
    gjenstandSearchDialog->setObjectName(QStringLiteral("gjenstandSearchDialog"));
    gjenstandSearchDialog->SetCaption(QStringLiteral("Legge til gjenstand tilknyttet fotografiet/fotoarket"));
    gjenstandSearchDialog->SetSearchTextLabel(QStringLiteral("Søke&tekst (museumsnr)"));
    // The key column is hidden from the user but is what LeggTilGjenstand reads from the chosen
    // row.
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
    // This is the starting value; NyGjenstand sets the result anew on each press, depending on
    // whether the user went through with the new object.
    ny->SetModalResult(QivSearchDialogResult::Cancel);
    gjenstandSearchDialog->OnQueryRequest = [](QString& ASearch, TQivSearchDialogQuery& AQuery) {
        // The SQL and the bind must agree: the same test on the search text picks the statement
        // and decides whether museumsnr is bound. Typing "ab12" binds a pattern made from "AB12",
        // while an empty text binds nothing.
        AQuery.SQL = TFotoKortModel::GjenstandSokSql(!ASearch.isEmpty());
        if (!ASearch.isEmpty())
            AQuery.Bind(QStringLiteral("museumsnr"), QivSearchDialogContainsPattern(ASearch.toUpper()));
    };
    gjenstandSearchDialog->OnCustomButtonClick = [this](TQivSearchDialog*, TQivSearchDialogCustomButton* AButton,
                                                        TQivSearchDialogAction& AAction) { NyGjenstand(AButton, AAction); };
}

TfraFotokortKlassifikasjon::~TfraFotokortKlassifikasjon()
{
    // The grid is a child and is deleted by the base class after this destructor, so the filter is
    // taken off while the panel is still whole.
    grdGjenstander->View()->viewport()->removeEventFilter(this);
}

// Must be called exactly once, before Init and before any command is used. A second call would add
// the columns and toolbar buttons again.
void TfraFotokortKlassifikasjon::SettModell(TFotoKortModel* AModel)
{
    QIV_ASSERT(AModel != nullptr && fModel == nullptr);
    fModel = AModel;
    cxdbInspector_Ospelid->SetDataSet(fModel->dset_fotoark_ospelid_ekstra);
    // Has to come before Navigator, which takes the dataset from the grid and keeps it in its
    // button handlers. Only the list of values lets rows be added and edited directly.
    ByggLenker();
    Navigator(navGjenstander, grdGjenstander, false);
    Navigator(navSteder, grdSteder, false);
    Navigator(navFolkegrupper, grdFolkegrupper, false);
    Navigator(navVerdier, grdVerdier, true);
}

// Called when the model has its services, which the search dialog needs for its queries. The page
// is looked up by widget, so its place among the tabs may change.
void TfraFotokortKlassifikasjon::Init()
{
    QIV_ASSERT(fModel != nullptr && fModel->Services() != nullptr);
    gjenstandSearchDialog->SetDBServices(fModel->Services());
    pgcLenker->setTabVisible(pgcLenker->indexOf(tsUtdatertFelt), false);
    pgcLenker->setCurrentIndex(0);
}

// Ties an action to a piece of work and sends Endret afterwards. The signal also comes when the
// work returned early, for instance when deleting in an empty list, so a receiver should take it
// as a reason to look again and not as proof of a change. AGjoer is copied because the caller's
// object is often a temporary.
void TfraFotokortKlassifikasjon::Kommando(QAction* AAction, const std::function<void()>& AGjoer)
{
    connect(AAction, &QAction::triggered, this, [this, AGjoer] {
        QivRunCommand(AGjoer);
        Q_EMIT Endret();
    });
}

void TfraFotokortKlassifikasjon::ByggLenker()
{
    // The columns are added inside one BeginUpdate and EndUpdate pair, so that a list is set up as
    // one change.
    const auto liste = [](TQivGrid* AGrid, TOracleDataSet* ADataSet, std::initializer_list<TQivGridColumn> AKolonner) {
        AGrid->SetDataSet(ADataSet);
        AGrid->BeginUpdate();
        for (const TQivGridColumn& c : AKolonner)
            AGrid->AddColumn(c);
        AGrid->EndUpdate();
    };
    const auto k = [](const char* AFelt, const char* ATekst, int ABredde) {
        TQivGridColumn c;
        c.FieldName = QString::fromLatin1(AFelt);
        // Captions are read as UTF-8 because some hold Norwegian letters, such as "Gårdsnavn"; the
        // field names are plain ASCII.
        c.Caption = QString::fromUtf8(ATekst);
        c.Width = ABredde;
        return c;
    };
    liste(grdGjenstander, fModel->dsetGjenstandPaaFoto,
          {k("MUSEUMSNR", "Museumsnr", 90), k("UNR", "UNr", 50), k("GJENSTAND", "Gjenstand", 160),
           k("GJENSTANDSBASE", "I gjenstandsdatabase", 130)});
    liste(grdSteder, fModel->dsetSteder,
          {k("VERDENSDEL", "Verdensdel", 80), k("REGION", "Region", 70), k("NASJON", "Nasjon", 70), k("FYLKE", "Fylke", 80),
           k("KOMMUNE", "Kommune", 80), k("GAARDSNAVN", "Gårdsnavn", 90), k("GNR", "G.Nr", 40), k("BNR", "B.Nr", 40),
           k("LOKALITET", "Lokalitet", 100), k("OMRAADE", "Område", 80), k("PRESTEGJELD", "Prestegjeld", 80),
           k("ADRESSE", "Adresse", 100)});
    liste(grdFolkegrupper, fModel->dsetFolkegruppe, {k("NAVN", "Navn", 200), k("OWC", "OWC", 60)});
    liste(grdVerdier, fModel->dsetFotokortVerdi, {k("VERDITYPE_ID", "Verditype", 90), k("VERDI", "Verdi", 200)});
    // The value type by its name.
    grdVerdier->Column(grdVerdier->ColumnIndexOfField(QStringLiteral("VERDITYPE_ID"))).Lookup =
        [this](const QVariant& AId) { return fModel->VerditypeNavn(AId); };
}

// Fills a toolbar with the row commands of one list. Delete and refresh are there for each list,
// while new, confirm and cancel come only with AEndreRader, since the other lists get their rows
// through the choosers.
void TfraFotokortKlassifikasjon::Navigator(QToolBar* ABar, TQivGrid* AGrid, bool AEndreRader)
{
    const auto knapp = [&](QStyle::StandardPixmap AIkon, const QString& AHint, const std::function<void()>& AGjoer) {
        Kommando(ABar->addAction(style()->standardIcon(AIkon), AHint), AGjoer);
    };
    // Read once and captured by value in the handlers, so giving the grid another dataset later
    // would leave the buttons working on the old one.
    TOracleDataSet* ds = AGrid->DataSet();
    if (AEndreRader)
        knapp(QStyle::SP_FileIcon, QStringLiteral("Ny rad"), [ds] { ds->Append(); });
    knapp(QStyle::SP_TrashIcon, QStringLiteral("Slett raden"), [this, AGrid, ds] {
        if (!fModel->ViserObjekt() || !ds->Active())
            return;
        // An open cell editor is closed first, so that it does not write into another row once
        // this one is gone.
        AGrid->CommitCellEdit();
        // A row still being inserted is not in the table yet, so it is cancelled and not deleted.
        // This is tested before IsEmpty, so that a row just begun in an otherwise empty list can
        // be removed too.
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
        // Goes through the grid and not straight to the dataset, so that the grid can take part in
        // posting the row being edited.
        knapp(QStyle::SP_DialogApplyButton, QStringLiteral("Bekreft raden"), [AGrid] { AGrid->PostEditedRow(); });
        knapp(QStyle::SP_DialogCancelButton, QStringLiteral("Avbryt endringene i raden"), [ds] {
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Cancel();
        });
    }
    knapp(QStyle::SP_BrowserReload, QStringLiteral("Oppdater radene"), [AGrid, ds] {
        // Rows are fetched again only if the edited row could be posted; when PostEditedRow
        // returns false the refresh is skipped and the user can correct the row.
        if (ds->Active() && AGrid->PostEditedRow())
            ds->Refresh();
    });
}

bool TfraFotokortKlassifikasjon::GjenstandSlippAksepteres(QObject* ASource) const
{
    // The model alone decides which sources may be dropped. It must have been set before anything
    // is dragged over the list.
    return fModel->GjenstandSlippAksepteres(ASource);
}

void TfraFotokortKlassifikasjon::SlippGjenstander(QObject* ASource)
{
    fModel->SlippGjenstander(ASource);
    Q_EMIT Endret();
}

bool TfraFotokortKlassifikasjon::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The viewport test comes first, so events of other objects go straight to the base class.
    // HandleDropEvent asks the first function whether the source is welcome and calls the second
    // for the drop; returning true keeps the event from the grid's own handling.
    if (AWatched == grdGjenstander->View()->viewport() &&
        TQivDragMimeData::HandleDropEvent(
            AEvent, [this](QObject* ASource) { return GjenstandSlippAksepteres(ASource); },
            [this](QObject* ASource) {
                QivRunCommand([this, ASource] { SlippGjenstander(ASource); });
                Q_EMIT Endret();
            }))
        return true;
    return QWidget::eventFilter(AWatched, AEvent);
}

void TfraFotokortKlassifikasjon::LeggTilGjenstand()
{
    if (!fModel->ViserObjekt())
        return;
    // The dialog is reused for the life of the panel, so the text of the previous search is
    // cleared.
    gjenstandSearchDialog->SetSearchText(QString());
    // "Ny Gjenstand" also ends here: it closes the dialog with the Cancel result after NyGjenstand
    // has linked the object itself, so nothing must be linked again below.
    if (!gjenstandSearchDialog->Execute())
        return;
    KnyttGjenstand(gjenstandSearchDialog->GetFieldValueByName(QStringLiteral("GJENSTAND_ID")).toInt());
}

// Shared by the search and by NyGjenstand, so both ways of adding an object report the change
// alike.
void TfraFotokortKlassifikasjon::KnyttGjenstand(int AGjenstandID)
{
    fModel->KnyttGjenstand(AGjenstandID);
    Q_EMIT Endret();
}

void TfraFotokortKlassifikasjon::NyGjenstand(TQivSearchDialogCustomButton* AButton, TQivSearchDialogAction& AAction)
{
    if (!AButton || AButton->ButtonName() != QLatin1String("NyGjenstand"))
        return;
    // What was searched for is suggested as the museum number, since a new object is usually
    // wanted when the search did not find it.
    QString museumsnr = gjenstandSearchDialog->SearchText();
    QString unr;
    QString gjenstand;
    if (!TfrmNyGjenstand_Enkel::ExecuteModal(museumsnr, unr, gjenstand)) {
        // The search stays open.
        AAction = daNone;
        AButton->SetModalResult(QivSearchDialogResult::None);
        return;
    }
    // Set again on each success, because the button lives as long as the dialog and may still hold
    // None from a time the user backed out.
    AButton->SetModalResult(QivSearchDialogResult::Cancel);
    const int id = fModel->NyGjenstand(museumsnr, unr, gjenstand);
    KnyttGjenstand(id);
}

void TfraFotokortKlassifikasjon::VisGjenstandPaaWeb()
{
    QivShellOpen(fModel->WebAdresseForGjenstand());
}

void TfraFotokortKlassifikasjon::LeggTilSted()
{
    if (!fModel->ViserObjekt())
        return;
    // The chooser hands over the id through the callback and not as a return value. The call is
    // modal, so the captured panel is still there when StedTilFoto runs.
    TfrmFotoStedVelger::VisModalt(fModel->Services(), [this](int AId) { StedTilFoto(AId); });
}

void TfraFotokortKlassifikasjon::LeggTilFolkegruppe()
{
    if (!fModel->ViserObjekt())
        return;
    // Works as for places, with FolkegruppeTilFoto storing the link through the model and sending
    // Endret.
    TfrmFotoFolkegruppeVelger::VisModalt(fModel->Services(), [this](int AId) { FolkegruppeTilFoto(AId); });
}

void TfraFotokortKlassifikasjon::StedTilFoto(int ASted_ID)
{
    fModel->LeggTilSted(ASted_ID);
    Q_EMIT Endret();
}

void TfraFotokortKlassifikasjon::FolkegruppeTilFoto(int AFolkegruppe_ID)
{
    fModel->LeggTilFolkegruppe(AFolkegruppe_ID);
    Q_EMIT Endret();
}
