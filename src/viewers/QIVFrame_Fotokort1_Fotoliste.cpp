/*
 * Lists the photo cards of a search in an editable grid and keeps that list in step with the card
 * viewer it belongs to. Init must come first, as it ties the frame to the viewer and gives the
 * datasets their connection. LastInn fills the list from the search's own SQL, and moving to a row
 * shows its card in the viewer. Changed rows are stored through LagreRad and the write package,
 * while deletions go through the viewer. The person names in fPersoner serve both the display of
 * photographers and the choice of one.
 */
#include "viewers/QIVFrame_Fotokort1_Fotoliste.h"

#include "basis/QIV_Interaction.h"
#include "forms/D_L1ExpressGridExport.h"
#include "forms/Fra_ObjectViewer.h"
#include "forms/QIV_ExpressGrid.h"
#include "media/F_BildeInnlegging.h"
#include "viewers/F_QIVFelles_FotoListeImport.h"
#include "viewers/QIV_FotolisteRegler.h"
#include "viewers/QIV_OraclePackage_FotolisteSkriv.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kFotograf = QStringLiteral("FOTOGRAF_ID");
const QString kOpptaksdato = QStringLiteral("OPPTAKSDATO");

// The editor of a cell that follows a rule of its row: none where the rule says no; the
// photographer chosen among the persons by name.
class TFotolisteDelegate : public QStyledItemDelegate {
public:
    // Keeps a pointer to the frame's names and not a copy, so an editor opened after a reload
    // offers the names of that moment.
    TFotolisteDelegate(TframeFotoliste* AFrame, const QHash<int, QString>* APersoner, bool APerson, QObject* AParent)
        : QStyledItemDelegate(AParent), fFrame(AFrame), fPersoner(APersoner), fPerson(APerson)
    {
    }
    QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        // Without an editor the cell cannot be changed, so this is where the rules of KanEndre
        // take effect in the grid.
        if (!fFrame->KanEndre(AIndex))
            return nullptr;
        if (!fPerson)
            return QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
        auto* combo = new QComboBox(AParent);
        // The blank entry stands first so that a photographer can be removed, and so that index 0
        // can serve as "none" in setEditorData.
        combo->addItem(QString(), QVariant());
        // The hash has no order of its own. Pairs with the name first sort by name, and by id
        // among persons of the same name.
        QList<QPair<QString, int>> navn;
        for (auto it = fPersoner->cbegin(); it != fPersoner->cend(); ++it)
            navn << qMakePair(it.value(), it.key());
        std::sort(navn.begin(), navn.end());
        for (const auto& [n, id] : navn)
            combo->addItem(n, id);
        return combo;
    }
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(AEditor))
            combo->setCurrentIndex(qMax(0, combo->findData(AIndex.data(QivGridRole::Value))));
        else
            QStyledItemDelegate::setEditorData(AEditor, AIndex);
    }
    void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(AEditor))
            AModel->setData(AIndex, combo->currentData(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
    }

private:
    TframeFotoliste* fFrame;
    const QHash<int, QString>* fPersoner;
    bool fPerson;
};

} // namespace

// Builds the datasets, buttons and grid without touching the database: the connection and the
// person query's museum id are not known until Init.
TframeFotoliste::TframeFotoliste(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frameFotoliste"));
    dsetFotoliste = new TOracleDataSet(this);
    dsetFotoliste->setObjectName(QStringLiteral("dsetFotoliste"));
    dsetFotoliste->RefreshAfterPost = true;
    dsetFotoliste->OnApplyRecord = [this](TOracleDataSet* ADataSet, TUpdateKind AKind, QString& ARowId, bool& AHandled) {
        LagreRad(ADataSet, AKind, ARowId, AHandled);
    };
    dsetPerson = new TOracleDataSet(this);
    dsetPerson->setObjectName(QStringLiteral("dsetPerson"));
    dsetPerson->SetSQL(QStringLiteral("select t.* from qiv_felles.person t where t.museums_id=:museums_id"));
    dsetPerson->DeclareVariable(QStringLiteral("MUSEUMS_ID"), otInteger);
    dsetPerson->ReadOnly = true;

    auto* hoved = new QVBoxLayout(this);
    hoved->setContentsMargins(0, 0, 0, 0);
    auto* topp = new QHBoxLayout();
    topp->addWidget(new QLabel(QivFotolisteTekst::AntallRader, this));
    txtAntallRader = new QLineEdit(this);
    txtAntallRader->setReadOnly(true);
    txtAntallRader->setMaximumWidth(80);
    topp->addWidget(txtAntallRader);
    const auto knapp = [&](const QString& ATekst, const QString& AHint, void (TframeFotoliste::*AGjoer)()) {
        auto* b = new QPushButton(ATekst, this);
        b->setToolTip(AHint);
        topp->addWidget(b);
        // The inner functions take the method pointer by value, since this helper's parameters are
        // gone by the time the button is clicked.
        connect(b, &QPushButton::clicked, this, [this, AGjoer] { QivRunCommand([this, AGjoer] { (this->*AGjoer)(); }); });
        return b;
    };
    btnLastInn = knapp(QStringLiteral("Last inn"), QStringLiteral("Last inn fotolista"), &TframeFotoliste::LastInn);
    btnSlettKort = knapp(QStringLiteral("Slett kort"), QStringLiteral("Sletter gjeldende kort"), &TframeFotoliste::SlettKort);
    btnLagreTilExcel = knapp(QStringLiteral("Lagre til Excel"), QStringLiteral("Lagrer fotolista som et excel-regneark"),
                             &TframeFotoliste::LagreTilExcel);
    btnFotolisteImport = knapp(QStringLiteral("Fotoliste import"), QString(), &TframeFotoliste::FotolisteImport);
    topp->addStretch(1);
    hoved->addLayout(topp);

    grdFotoliste = new TQivGrid(this);
    grdFotoliste->BeginUpdate();
    const auto kolonne = [&](const QString& AFelt, const QString& ATekst) {
        TQivGridColumn c;
        c.FieldName = AFelt;
        c.Caption = ATekst;
        return grdFotoliste->AddColumn(c);
    };
    kolonne(QStringLiteral("FOTOARK_ID"), QStringLiteral("fotokort_id"));
    kolonne(QStringLiteral("FILNAVN"), QStringLiteral("Filnavn"));
    kolonne(QStringLiteral("MOTIVBESKRIVELSE"), QStringLiteral("Motiv"));
    kolonne(QStringLiteral("STRUKTURNR"), QStringLiteral("Strukturnr/Objektnr"));
    kolonne(QStringLiteral("RETNING_SETT_MOT"), QStringLiteral("Sett mot"));
    kolonne(QStringLiteral("RUTE"), QStringLiteral("Rute"));
    kolonne(QStringLiteral("LOKALITETSID"), QStringLiteral("LokalitetsID"));
    kolonne(QStringLiteral("HAR_FOTOGRAFIER"), QStringLiteral("Foto"));
    const int fotograf = kolonne(kFotograf, QStringLiteral("Fotograf"));
    // The cell keeps the id and shows the name. The names are looked up at display time, so those
    // added by FyllFotografer after the rows were loaded are found too; an id without a name shows
    // as its number.
    grdFotoliste->Column(fotograf).Lookup = [this](const QVariant& AId) -> QVariant {
        return AId.isNull() ? QVariant() : QVariant(fPersoner.value(AId.toInt(), AId.toString()));
    };
    kolonne(kOpptaksdato, QStringLiteral("Opptaksdato"));
    grdFotoliste->EndUpdate();
    grdFotoliste->SetKeyFieldNames(QStringLiteral("FOTOARK_ID"));
    grdFotoliste->SetDataSet(dsetFotoliste);
    grdFotoliste->Model()->SetEditingWhenLoaded(true);
    QivExpressGrid_SetEditing(grdFotoliste, true);
    // Column 0 is FOTOARK_ID because it is added first above. It is hidden but has to exist, being
    // the grid's key, so a new column may not be put before it.
    grdFotoliste->View()->setColumnHidden(0, true);
    // Every column gets a delegate that asks KanEndre, and the photographer's also brings the list
    // of names. A column given another delegate would escape the row rules.
    auto* vanlig = new TFotolisteDelegate(this, &fPersoner, false, this);
    for (int c = 0; c < grdFotoliste->ColumnCount(); ++c)
        if (c != fotograf)
            grdFotoliste->View()->setItemDelegateForColumn(c, vanlig);
    grdFotoliste->View()->setItemDelegateForColumn(fotograf, new TFotolisteDelegate(this, &fPersoner, true, this));
    connect(grdFotoliste, &TQivGrid::FocusedRowChanged, this, [this] { QivRunCommand([this] { VisRad(); }); });
    hoved->addWidget(grdFotoliste, 1);
}

TframeFotoliste::~TframeFotoliste() = default;

int TframeFotoliste::Kolonne(const QString& AFelt) const { return grdFotoliste->ColumnIndexOfField(AFelt); }

// The card interface must be implemented by an object viewer frame, since the services and the
// browser are reached through that side of it.
void TframeFotoliste::Init(IQivFotolisteKort* i_fotokort)
{
    QIV_ASSERT(i_fotokort != nullptr);
    fFotokort = i_fotokort;
    fViewer = dynamic_cast<TQivObjectViewerFrame*>(i_fotokort);
    QIV_ASSERT(fViewer != nullptr);
    // Created before the connections are handed out just below, so that it gets one as well;
    // FyllPersoner comes last because it opens a dataset and needs both the connection and the
    // museum id.
    fFotolisteSkrivPakke = new TFotolisteSkriv(this);
    dsetPerson->SetVariable(QStringLiteral("MUSEUMS_ID"), fFotokort->PersonUniversID());
    const QivRef<IQivDBServices> services = fViewer->GetDBServices();
    QIV_ASSERT(services != nullptr);
    services->AssignConnectionTo(fFotolisteSkrivPakke);
    services->AssignConnectionToAll(this);
    FyllPersoner();
}

// Reads the persons afresh. Clearing the map also removes the names FyllFotografer added from
// elsewhere, so that method has to run again after this one once the list is loaded.
void TframeFotoliste::FyllPersoner()
{
    dsetPerson->Close();
    dsetPerson->Open();
    fPersoner.clear();
    TOracleField* id = dsetPerson->FieldByName(QStringLiteral("PERSON_ID"));
    TOracleField* navn = dsetPerson->FieldByName(QStringLiteral("NAVN"));
    for (dsetPerson->First(); !dsetPerson->Eof(); dsetPerson->Next())
        fPersoner.insert(int(id->AsInteger()), navn->AsString());
}

void TframeFotoliste::FyllFotografer()
{
    // Photographers from outside the viewer's person universe are shown by name too.
    QStringList mangler;
    const int felt = dsetFotoliste->FieldByName(kFotograf)->Index();
    for (int r = 0; r < dsetFotoliste->RecordCount(); ++r) {
        const QVariant id = dsetFotoliste->FieldValue(r, felt);
        // Collects the ids that lack a name, once each: rows with 7, 12 and 7, where 12 is known,
        // leave just "7". Going through toInt ensures that the text joined into the statement
        // below consists of whole numbers.
        if (!id.isNull() && !fPersoner.contains(id.toInt()) && !mangler.contains(QString::number(id.toInt())))
            mangler << QString::number(id.toInt());
    }
    if (mangler.isEmpty())
        return;
    TOracleDataSet navn(this);
    fViewer->GetDBServices()->AssignConnectionTo(&navn);
    navn.ReadOnly = true;
    navn.SetSQL(QStringLiteral("select person_id, navn from qiv_felles.person where person_id in (") + mangler.join(QLatin1Char(',')) +
                QStringLiteral(")"));
    navn.Open();
    for (navn.First(); !navn.Eof(); navn.Next())
        fPersoner.insert(int(navn.Fields(0)->AsInteger()), navn.Fields(1)->AsString());
}

// The card's id and the photo mark are never edited here. Photographer and date depend on the
// photo mark of the same row and on the value that was loaded; the remaining columns are free.
bool TframeFotoliste::KanEndre(const QModelIndex& ACelle) const
{
    if (!ACelle.isValid())
        return false;
    const int kolonne = ACelle.column();
    if (kolonne == Kolonne(QStringLiteral("HAR_FOTOGRAFIER")) || kolonne == Kolonne(QStringLiteral("FOTOARK_ID")))
        return false;
    if (kolonne == Kolonne(kFotograf) || kolonne == Kolonne(kOpptaksdato)) {
        const QVariant harFoto = ACelle.siblingAtColumn(Kolonne(QStringLiteral("HAR_FOTOGRAFIER"))).data(QivGridRole::Value);
        // The value as loaded: a photographer typed in this row stays editable until stored.
        TOracleField* felt = dsetFotoliste->FindField(kolonne == Kolonne(kFotograf) ? kFotograf : kOpptaksdato);
        // OldValue belongs to the dataset's current record and not to ACelle's row, so during an
        // edit the cell asked about has to be in the focused row.
        const QVariant lastet = felt && dsetFotoliste->State() == dsEdit ? felt->OldValue() : ACelle.data(QivGridRole::Value);
        return QivFotolisteKanEndreFotografEllerDato(harFoto, lastet);
    }
    return true;
}

void TframeFotoliste::LastInn()
{
    QIV_ASSERT(fFotokort != nullptr);
    // Pending changes are dealt with before the list is replaced, since showing the first row at
    // the end may move the viewer to another card.
    fFotokort->MaybeSaveUpdates();
    const QivRef<IQIVObjectViewerBrowser_SearchForm> sok = Supports<IQIVObjectViewerBrowser_SearchForm>(fViewer->GetBrowser());
    if (!sok)
        throw Exception(QStringLiteral("Fotolista lastes fra et søk: fotokortet er ikke åpnet fra et søkeskjema."));
    // This is statement text, not a list of ids: it is built into both the counting and the
    // listing statement, so the two work from the same search.
    const QString r = sok->GetResultIDsSQL();
    const QivRef<IQivDBServices> services = fViewer->GetDBServices();
    const int antall = services->SelectInteger(QivFotolisteTellSQL(r), -1);
    // A refusal leaves before anything is touched, so the previous list and its count stay on the
    // screen.
    if (!QivFotolisteKanLasteInn(antall))
        return;
    txtAntallRader->setText(QString::number(antall));
    const IQivWait timeglass = QivWaitManager()->Wait();
    // The names are read before the rows, so that the photographer column can show them as soon as
    // the list opens.
    FyllPersoner();
    dsetFotoliste->Close();
    dsetFotoliste->SetSQL(QivFotolisteSQL(fFotokort->FotokortTabellID(), r));
    dsetFotoliste->Open();
    QivExpressGrid_SetSortGroupMode(grdFotoliste, true);
    // Has to follow Open, as it goes through the loaded rows, and precede the best fit, so that
    // the widths are measured with names and not with bare ids.
    FyllFotografer();
    QivExpressGrid_ApplyBestFit(grdFotoliste);
    // The file name order is a starting point for the first load only, and gives way to sorting
    // already set; later loads leave the user's choice alone.
    if (!fHarAlleredeLastetInnData && grdFotoliste->Model()->SortColumns().isEmpty())
        grdFotoliste->View()->sortByColumn(Kolonne(QStringLiteral("FILNAVN")), Qt::AscendingOrder);
    fHarAlleredeLastetInnData = true;
    const QModelIndex foerste = QivExpressGrid_GetFirstRecord(grdFotoliste);
    if (!foerste.isValid())
        return;
    grdFotoliste->View()->scrollTo(foerste);
    // Setting a current index that is already current gives no change signal, so the card is shown
    // directly. Otherwise the move itself raises FocusedRowChanged, which calls VisRad.
    if (QivExpressGrid_GetFocusedRecord(grdFotoliste) == foerste)
        VisRad();
    else
        grdFotoliste->View()->setCurrentIndex(foerste);
}

void TframeFotoliste::VisRad()
{
    // The grid can report a focus change while the dataset is closed, has no current row or Init
    // has not run yet.
    if (!dsetFotoliste->Active() || dsetFotoliste->RecNo() < 0 || !fFotokort)
        return;
    const int id = int(dsetFotoliste->FieldByName(QStringLiteral("FOTOARK_ID"))->AsInteger());
    // An id of 0 means no card. The card already on show is skipped, so that coming back to its
    // row does not load it again.
    if (id != 0 && id != fFotokort->GjeldendeFotoArkID())
        fFotokort->VisObjekt(id);
}

// Stores one row on behalf of the dataset. AHandled tells it that the work is done; it is set for
// changes and deletions, and other kinds pass through untouched.
void TframeFotoliste::LagreRad(TOracleDataSet* ADataSet, TUpdateKind AKind, QString&, bool& AHandled)
{
    QIV_ASSERT(fFotokort != nullptr);
    const auto verdi = [ADataSet](const char* AFelt) { return ADataSet->FieldByName(QLatin1String(AFelt))->Value(); };
    if (AKind == ukModify) {
        TFotolisteRad ny, lastet;
        ny.FotoarkID = verdi("FOTOARK_ID");
        ny.Filnavn = verdi("FILNAVN");
        ny.Motivbeskrivelse = verdi("MOTIVBESKRIVELSE");
        ny.Strukturnr = verdi("STRUKTURNR");
        ny.RetningSettMot = verdi("RETNING_SETT_MOT");
        ny.Rute = verdi("RUTE");
        ny.LokalitetsID = verdi("LOKALITETSID");
        ny.FotografID = verdi("FOTOGRAF_ID");
        ny.Opptaksdato = verdi("OPPTAKSDATO");
        // Of the loaded values just these two are passed along, the same two fields whose editing
        // depends on what was loaded.
        lastet.FotografID = ADataSet->FieldByName(kFotograf)->OldValue();
        lastet.Opptaksdato = ADataSet->FieldByName(kOpptaksdato)->OldValue();
        QivFotolisteLagreRad(*fFotolisteSkrivPakke, fFotokort->FotokortTabellID(), lastet, ny);
        AHandled = true;
    } else if (AKind == ukDelete) {
        // The card went through the viewer's removal already (SlettKort): the row only leaves
        // the list. Removed any other way, the viewer removes it now.
        const int id = int(ADataSet->FieldByName(QStringLiteral("FOTOARK_ID"))->AsInteger());
        QIV_ASSERT(id >= 1);
        // fFjernet holds the id SlettKort has just removed through the viewer; without this test
        // the same card would be removed twice.
        if (id != fFjernet)
            fFotokort->SlettFotokort(id);
        AHandled = true;
    }
}

void TframeFotoliste::SlettKort()
{
    if (!dsetFotoliste->Active() || dsetFotoliste->RecNo() < 0)
        return;
    if (!QivAskYesNoCancel(QivFotolisteTekst::SlettKortSpoersmaal))
        return;
    const QModelIndex fokus = QivExpressGrid_GetFocusedRecord(grdFotoliste);
    // The row after the deleted one moves up into its index, so the same number is kept: deleting
    // index 2 of 10 rows selects what was index 3. For the last row nothing follows, and -1 leaves
    // the focus to the grid.
    const int neste = fokus.isValid() && fokus.row() + 1 < grdFotoliste->Model()->rowCount() ? fokus.row() : -1;
    // The card's removal first, as the viewer removes a card: what else is pending is asked
    // about, never stored with it unasked (while the list's own row is being deleted it would
    // count as pending itself).
    fFjernet = int(dsetFotoliste->FieldByName(QStringLiteral("FOTOARK_ID"))->AsInteger());
    fFotokort->SlettFotokort(fFjernet);
    try {
        dsetFotoliste->Delete();
    } catch (...) {
        // The mark must not outlast a failed delete, or a later removal of that row would pass
        // LagreRad without reaching the viewer.
        fFjernet = 0;
        throw;
    }
    fFjernet = 0;
    fFotokort->MaybeSaveUpdates();
    // Taken from the rows left in the list; the search is not counted again.
    txtAntallRader->setText(QString::number(dsetFotoliste->RecordCount()));
    if (neste != -1)
        grdFotoliste->View()->setCurrentIndex(grdFotoliste->Model()->index(neste, 0));
}

void TframeFotoliste::LagreTilExcel()
{
    // Every column goes into the workbook, the card's id too: the import knows it again.
    GetExpressGridExport()->MaybeSaveToXLS(grdFotoliste, true);
}

void TframeFotoliste::FotolisteImport()
{
    QIV_ASSERT(fFotokort != nullptr);
    // The import starts only with a card that has nothing pending. Anything but a yes ends in a
    // message and EAbort, which stops the command before a file is chosen.
    if (fFotokort->HasPendingUpdates()) {
        if (QivAskYesNoCancel(QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på fotokortet?"))) {
            fFotokort->SaveUpdates();
        } else {
            QivTell(QivFotolisteTekst::MaaLagreFoerst);
            throw EAbort();
        }
    }
    TQivVelgFilerRequest velg;
    velg.Caption = QStringLiteral("Fotoliste import");
    velg.Filter = QStringLiteral("Excel-regneark (*.xlsx);;Alle filer (*)");
    velg.Single = true;
    // Closing the dialog or choosing no file ends the command quietly.
    if (!QivInteraction().ExecuteForm(velg) || velg.Files.isEmpty())
        return;
    // The import works with the same person universe and card table as this list. The rows shown
    // are not reloaded here, so LastInn has to be run to see what was imported.
    TfrmFotoListeImport::ExecuteModal(velg.Files.first(), fViewer->GetDBServices(), fFotokort->PersonUniversID(),
                                      fFotokort->FotokortTabellID());
}
