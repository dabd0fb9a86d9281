/*
 * Shows the cards of a search as an editable grid and keeps the focused row and the viewer's card
 * in step. Rows and persons belong to the card's model and the viewer is reached through
 * IQivFotolisteKort, so Init must run before the list is loaded or edited. LastInn fills the
 * dataset from the search form's ids; a change of focus goes through VisRad to the viewer, and
 * MerkKort moves the focus the other way. Cell editors come from a delegate that asks KanEndre
 * first. Another search in the form expires the rows, at once or, while a row is being edited, at
 * a later MerkKort.
 */
#include "viewers/widgets/QIVFrame_Fotokort1_Fotoliste.h"

#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/Fra_ObjectViewer.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "media/QIV_MediaFrames.h"
#include "viewers/widgets/F_QIVFelles_FotoListeImport.h"
#include "viewers/QIV_FotolisteImportKjoring.h"
#include "viewers/QIV_FotolisteRegler.h"
#include "viewers/U_FotoKortModel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kFotograf = QStringLiteral("FOTOGRAF_ID");
const QString kOpptaksdato = QStringLiteral("OPPTAKSDATO");

// The editor of a cell that follows a rule of its row: none where the rule says no; the
// photographer chosen among the persons by name, or a new name typed in; the direction among
// the points of the compass and those the list uses, or typed; the recording date typed, cleared or set to today.
class TFotolisteDelegate : public QStyledItemDelegate {
public:
    // Chosen per column in Init; it decides which editor is made and how its content is turned
    // into the stored value.
    enum TSort { Tekst, Person, Retning, Dato };
    TFotolisteDelegate(TframeFotoliste* AFrame, const QHash<int, QString>* APersoner, TSort ASort, QObject* AParent)
        : QStyledItemDelegate(AParent), fFrame(AFrame), fPersoner(APersoner), fSort(ASort)
    {
    }
    QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        // Asked each time an editor is about to open, since the answer depends on the row's
        // values; returning null keeps the cell closed.
        if (!fFrame->KanEndre(AIndex))
            return nullptr;
        switch (fSort) {
        case Tekst:
            return QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
        case Person: {
            auto* combo = new QComboBox(AParent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            // The empty entry must stay at index 0: setEditorData falls back to it and
            // setModelData uses it to store null.
            combo->addItem(QString(), QVariant());
            QList<QPair<QString, int>> navn;
            for (auto it = fPersoner->cbegin(); it != fPersoner->cend(); ++it)
                navn << qMakePair(it.value(), it.key());
            // A hash has no useful order, so the pairs are sorted by name, with the id deciding
            // between equal names.
            std::sort(navn.begin(), navn.end());
            for (const auto& [n, id] : navn)
                combo->addItem(n, id);
            return combo;
        }
        case Retning: {
            auto* combo = new QComboBox(AParent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setMaxVisibleItems(7);
            combo->addItems(fFrame->Retninger());
            return combo;
        }
        case Dato: {
            auto* editor = new TFotolisteDatoEditor(AParent);
            // A click on a button inside the editor does not end the editing by itself, so the
            // delegate does it: first the value is committed, then the editor is closed. The cast
            // is needed because createEditor is const while the signals are not.
            const auto ferdig = [this, editor] {
                auto* self = const_cast<TFotolisteDelegate*>(this);
                emit self->commitData(editor);
                emit self->closeEditor(editor);
            };
            connect(editor, &TFotolisteDatoEditor::Valgt, this, ferdig);
            return editor;
        }
        }
        return nullptr;
    }
    void updateEditorGeometry(QWidget* AEditor, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        if (fSort != Dato) {
            QStyledItemDelegate::updateEditorGeometry(AEditor, AOption, AIndex);
            return;
        }
        // A whole date and both buttons, however narrow the column: the editor reaches over the
        // cells beside it, inside the view.
        QRect r = AOption.rect;
        // With a cell 80 wide at x 320, an editor needing 150 and a view 400 wide, the editor
        // would end at 469; it is moved left to 250. In a view narrower than the editor it starts
        // at 0, so the date field stays visible.
        const QSize minst = AEditor->minimumSizeHint();
        r.setWidth(qMax(r.width(), minst.width()));
        r.setHeight(qMax(r.height(), minst.height()));
        if (const QWidget* flate = AEditor->parentWidget(); flate && r.right() >= flate->width())
            r.moveLeft(qMax(0, flate->width() - r.width()));
        AEditor->setGeometry(r);
    }
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override
    {
        // The stored value, not the text shown: for a photographer that is the person's id, which
        // findData looks up. An id the box lacks gives -1, raised to 0, the empty entry.
        const QVariant verdi = AIndex.data(QivGridRole::Value);
        if (auto* dato = qobject_cast<TFotolisteDatoEditor*>(AEditor))
            dato->SetDato(verdi.toDate());
        else if (auto* combo = qobject_cast<QComboBox*>(AEditor); combo && fSort == Person)
            combo->setCurrentIndex(qMax(0, combo->findData(verdi)));
        else if (combo)
            combo->setEditText(verdi.toString());
        else
            QStyledItemDelegate::setEditorData(AEditor, AIndex);
    }
    void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override
    {
        if (auto* dato = qobject_cast<TFotolisteDatoEditor*>(AEditor)) {
            const QDate d = dato->Dato();
            // The date is stored as a date and time at midnight, and an emptied editor as null.
            AModel->setData(AIndex, d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(), Qt::EditRole);
        } else if (auto* combo = qobject_cast<QComboBox*>(AEditor); combo && fSort == Person) {
            const QString navn = combo->currentText().trimmed();
            // Blank text means index 0 and so clears the photographer. Otherwise the whole name
            // must match, without regard to case: "ola nordmann" finds "Ola Nordmann", but "Ola"
            // alone does not.
            const int i = navn.isEmpty() ? 0 : combo->findText(navn, Qt::MatchFixedString);
            if (i >= 0) {
                AModel->setData(AIndex, combo->itemData(i), Qt::EditRole);
                return;
            }
            // A name the list does not know becomes a new person of the viewer's universe.
            QVariant id;
            // The id stays null when no person was made, and the cell then keeps the value it had.
            QivRunCommand([&] { id = fFrame->NyFotograf(navn); });
            if (id.isNull())
                return;
            // The box knows the person now: committed once more, it makes no second one.
            combo->addItem(navn, id);
            combo->setCurrentIndex(combo->count() - 1);
            AModel->setData(AIndex, id, Qt::EditRole);
        } else if (combo) {
            // Spaces alone count as empty and are stored as null, so a blank direction is not kept
            // as a text of its own.
            const QString tekst = combo->currentText().trimmed();
            AModel->setData(AIndex, tekst.isEmpty() ? QVariant() : QVariant(tekst), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
        }
    }

private:
    TframeFotoliste* fFrame;
    // The model's own table, not a copy: persons read again later are in the drop-down the next
    // time an editor opens. The model must therefore outlive the delegate's use.
    const QHash<int, QString>* fPersoner;
    TSort fSort;
};

} // namespace

TFotolisteDatoEditor::TFotolisteDatoEditor(QWidget* AParent) : QWidget(AParent)
{
    // The editor lies on top of the cell and may cover its neighbours; without a filled background
    // their text would show between its parts.
    setAutoFillBackground(true);
    auto* rad = new QHBoxLayout(this);
    rad->setContentsMargins(0, 0, 0, 0);
    rad->setSpacing(0);
    edtDato = new QLineEdit(this);
    // Room for a whole date in the editor's font, whatever the screen's scale.
    const QFontMetrics fm(edtDato->font());
    QStyleOptionFrame ramme;
    ramme.initFrom(edtDato);
    ramme.lineWidth = edtDato->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &ramme, edtDato);
    const QSize tekst(fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 2 * fm.averageCharWidth(), fm.height());
    // The style adds its frame and margins to the text size. This minimum also counts in the
    // editor's minimumSizeHint, which the delegate uses to widen the editor beyond a narrow
    // column.
    edtDato->setMinimumWidth(edtDato->style()->sizeFromContents(QStyle::CT_LineEdit, &ramme, tekst, edtDato).width());
    rad->addWidget(edtDato, 1);
    btnToem = new QToolButton(this);
    btnToem->setText(QStringLiteral("Tøm"));
    rad->addWidget(btnToem);
    btnIDag = new QToolButton(this);
    btnIDag->setText(QStringLiteral("I dag"));
    rad->addWidget(btnIDag);
    // The view gives the focus to the editor as a whole; the proxy passes it on, so that typing
    // lands in the date field.
    setFocusProxy(edtDato);
    // The field is changed before the signal is sent, because the delegate reads the date while
    // handling Valgt.
    connect(btnToem, &QToolButton::clicked, this, [this] {
        edtDato->clear();
        emit Valgt();
    });
    connect(btnIDag, &QToolButton::clicked, this, [this] {
        SetDato(QDate::currentDate());
        emit Valgt();
    });
}

void TFotolisteDatoEditor::SetDato(const QDate& ADato)
{
    edtDato->setText(ADato.isValid() ? ADato.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

QDate TFotolisteDatoEditor::Dato() const
{
    // Tested before parsing, so that an empty field gives a null date and is kept apart from a
    // text that cannot be read as a date.
    if (edtDato->text().trimmed().isEmpty())
        return QDate();
    bool ok = false;
    const QDate dato = QivFotolisteDato(edtDato->text().trimmed(), ok);
    return ok && dato.isValid() ? dato : QDate::currentDate();
}

TframeFotoliste::TframeFotoliste(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frameFotoliste"));
    auto* hoved = new QVBoxLayout(this);
    hoved->setContentsMargins(0, 0, 0, 0);
    auto* topp = new QHBoxLayout();
    topp->addWidget(new QLabel(QivFotolisteTekst::AntallRader, this));
    txtAntallRader = new QLineEdit(this);
    txtAntallRader->setReadOnly(true);
    txtAntallRader->setMaximumWidth(80);
    topp->addWidget(txtAntallRader);
    // Makes a button that runs a member function as a command of the user. The connection copies
    // the member pointer, since the parameters of this helper are gone by the time of the click.
    const auto knapp = [&](const QString& ATekst, const QString& AHint, void (TframeFotoliste::*AGjoer)()) {
        auto* b = new QPushButton(ATekst, this);
        b->setToolTip(AHint);
        topp->addWidget(b);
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
    lblFraForrigeSoek = new QLabel(QivFotolisteFraForrigeSoekTekst, this);
    lblFraForrigeSoek->setWordWrap(true);
    lblFraForrigeSoek->hide();
    hoved->addWidget(lblFraForrigeSoek);

    grdFotoliste = new TQivGrid(this);
    grdFotoliste->BeginUpdate();
    // Adds a column and returns its index, which is used below to set the column's kind or lookup.
    const auto kolonne = [&](const QString& AFelt, const QString& ATekst) {
        TQivGridColumn c;
        c.FieldName = AFelt;
        c.Caption = ATekst;
        return grdFotoliste->AddColumn(c);
    };
    // Must stay the first column: Init hides column 0. The id is still read through the hidden
    // column, by MerkKort for instance.
    kolonne(QStringLiteral("FOTOARK_ID"), QStringLiteral("fotokort_id"));
    kolonne(QStringLiteral("FILNAVN"), QStringLiteral("Filnavn"));
    kolonne(QStringLiteral("MOTIVBESKRIVELSE"), QStringLiteral("Motiv"));
    kolonne(QStringLiteral("STRUKTURNR"), QStringLiteral("Strukturnr/Objektnr"));
    kolonne(QStringLiteral("RETNING_SETT_MOT"), QStringLiteral("Sett mot"));
    kolonne(QStringLiteral("RUTE"), QStringLiteral("Rute"));
    kolonne(QStringLiteral("LOKALITETSID"), QStringLiteral("LokalitetsID"));
    // Whether the card has photographs: "Ja" or "Nei", as the result grid shows a yes/no field.
    grdFotoliste->Column(kolonne(QStringLiteral("HAR_FOTOGRAFIER"), QStringLiteral("Foto"))).Kind = gckYesNo;
    const int fotograf = kolonne(kFotograf, QStringLiteral("Fotograf"));
    // Turns the stored id into the person's name when the cell is shown; an id without a known
    // person is shown as the number itself. The model is tested because the grid exists before
    // Init has set it.
    grdFotoliste->Column(fotograf).Lookup = [this](const QVariant& AId) -> QVariant {
        return AId.isNull() || !fModel ? QVariant() : QVariant(fModel->Personer().value(AId.toInt(), AId.toString()));
    };
    kolonne(kOpptaksdato, QStringLiteral("Opptaksdato"));
    grdFotoliste->EndUpdate();
    grdFotoliste->SetKeyFieldNames(QStringLiteral("FOTOARK_ID"));
    // A list saved as a workbook carries its rows as exported: the import then changes only what
    // the user changed, and never what others changed on the cards since.
    grdFotoliste->SetExportCopySheet(QivFotolisteTekst::EksportArk);
    // Both the user's moves and those made by the code end here; VisRad itself stops when the
    // row's card is already shown.
    connect(grdFotoliste, &TQivGrid::FocusedRowChanged, this, [this] { QivRunCommand([this] { VisRad(); }); });
    hoved->addWidget(grdFotoliste, 1);
}

TframeFotoliste::~TframeFotoliste() = default;

int TframeFotoliste::Kolonne(const QString& AFelt) const { return grdFotoliste->ColumnIndexOfField(AFelt); }

void TframeFotoliste::Init(IQivFotolisteKort* i_fotokort)
{
    QIV_ASSERT(i_fotokort != nullptr);
    fFotokort = i_fotokort;
    // The interface knows nothing of viewer frames, so the same object is cast across to reach its
    // database services and its browser. An object that is not a viewer frame stops at the
    // assertion.
    fViewer = dynamic_cast<TQivObjectViewerFrame*>(i_fotokort);
    QIV_ASSERT(fViewer != nullptr);
    fModel = i_fotokort->Model();
    QIV_ASSERT(fModel != nullptr);
    // The rows and the persons are the model's, on the viewer's session.
    dsetFotoliste = fModel->dsetFotoliste;
    dsetPerson = fModel->dsetPerson;
    grdFotoliste->SetDataSet(dsetFotoliste);
    grdFotoliste->Model()->SetEditingWhenLoaded(true);
    QivExpressGrid_SetEditing(grdFotoliste, true);
    grdFotoliste->View()->setColumnHidden(0, true);
    // The editors of the cells that follow a rule of their row.
    const QHash<int, QString>* personer = &fModel->Personer();
    // The plain delegate is set on all columns first, so that KanEndre is asked for each of them;
    // the three special ones then replace it on their own columns. Reversing the order would lose
    // the special editors.
    auto* vanlig = new TFotolisteDelegate(this, personer, TFotolisteDelegate::Tekst, this);
    for (int c = 0; c < grdFotoliste->ColumnCount(); ++c)
        grdFotoliste->View()->setItemDelegateForColumn(c, vanlig);
    grdFotoliste->View()->setItemDelegateForColumn(Kolonne(kFotograf), new TFotolisteDelegate(this, personer, TFotolisteDelegate::Person, this));
    grdFotoliste->View()->setItemDelegateForColumn(Kolonne(QStringLiteral("RETNING_SETT_MOT")),
                                                   new TFotolisteDelegate(this, personer, TFotolisteDelegate::Retning, this));
    grdFotoliste->View()->setItemDelegateForColumn(Kolonne(kOpptaksdato),
                                                   new TFotolisteDelegate(this, personer, TFotolisteDelegate::Dato, this));
    // Fills the table the delegates and the name lookup already refer to, for the viewer's own
    // universe of persons.
    fModel->LesPersoner(fFotokort->PersonUniversID());
}

QVariant TframeFotoliste::NyFotograf(const QString& ANavn)
{
    QIV_ASSERT(fFotokort != nullptr);
    const auto oracle = Supports<IQivOracleDBServices>(fViewer->GetDBServices());
    QIV_ASSERT(oracle != nullptr);
    // An id of 0 or less means that no person was added, which the caller gets as null.
    const int id = QivLeggTilNyPerson(oracle, ANavn, fFotokort->PersonUniversID());
    if (id <= 0)
        return QVariant();
    // Read again before the id goes back, so that the photographer column can show the new name as
    // soon as the cell holds the id.
    fModel->LesPersoner(fFotokort->PersonUniversID());
    return id;
}

QStringList TframeFotoliste::Retninger() const
{
    // The points of the compass first, then what else the rows say.
    QStringList retninger{QStringLiteral("Nord"), QStringLiteral("Nordøst"), QStringLiteral("Øst"), QStringLiteral("Sørøst"),
                          QStringLiteral("Sør"),  QStringLiteral("Sørvest"), QStringLiteral("Vest"), QStringLiteral("Nordvest")};
    if (!dsetFotoliste->Active())
        return retninger;
    const int felt = dsetFotoliste->FieldByName(QStringLiteral("RETNING_SETT_MOT"))->Index();
    QStringList andre;
    for (int r = 0; r < dsetFotoliste->RecordCount(); ++r) {
        const QString v = dsetFotoliste->FieldValue(r, felt).toString().trimmed();
        // Compared without regard to case against both lists: "nord" adds nothing beside "Nord",
        // and "NNØ" and "nnø" in two rows give one entry, spelled as in the first.
        if (!v.isEmpty() && !retninger.contains(v, Qt::CaseInsensitive) && !andre.contains(v, Qt::CaseInsensitive))
            andre << v;
    }
    andre.sort(Qt::CaseInsensitive);
    return retninger + andre;
}

// The rule behind each cell editor of the list. The card's id and the yes/no column are closed,
// photographer and date follow the row's own values, and the other columns are open.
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
        // If person 12 is picked in an empty cell, the grid reads 12 while OldValue() is still
        // null, and the rule is given the null. Outside editing the cell's own value is the loaded
        // one.
        const QVariant lastet = felt && dsetFotoliste->State() == dsEdit ? felt->OldValue() : ACelle.data(QivGridRole::Value);
        return QivFotolisteKanEndreFotografEllerDato(harFoto, lastet);
    }
    return true;
}

void TframeFotoliste::LastInn()
{
    QIV_ASSERT(fFotokort != nullptr);
    // Pending edits are settled first, because the dataset holding the edited row is closed
    // further down.
    fFotokort->MaybeSaveUpdates();
    const QivRef<IQIVObjectViewerBrowser_SearchForm> sok = Supports<IQIVObjectViewerBrowser_SearchForm>(fViewer->GetBrowser());
    if (!sok)
        throw Exception(QStringLiteral("Fotolista lastes fra et søk: fotokortet er ikke åpnet fra et søkeskjema."));
    // The list follows the search form it is loaded from: another search there leaves it behind.
    if (auto* browser = dynamic_cast<TQivObjectViewerBrowser*>(sok.get()); browser && browser->Form() != fSoekeskjema) {
        // The former form must be let go, or a search there would expire rows that no longer came
        // from it. The guarded pointer turns null if that form is destroyed, so a dead form is not
        // touched here.
        if (fSoekeskjema)
            disconnect(fSoekeskjema, nullptr, this, nullptr);
        fSoekeskjema = browser->Form();
        if (fSoekeskjema)
            connect(browser->Form(), &TfrmObjektRedigering::SearchFinished, this, [this] { NyttSoek(); });
    }
    // The ids may be a saved list's SQL: the statements made from them keep its read-only rule.
    const TOracleSQL r = sok->GetResultIDsSQL();
    // Counted from the same ids and judged before the dataset is closed, so a refusal leaves the
    // rows on screen as they are.
    const int antall = QivSelectInteger(fViewer->GetDBServices(), r.Around(QivFotolisteTellSQL), -1);
    if (!QivFotolisteKanLasteInn(antall))
        return;
    txtAntallRader->setText(QString::number(antall));
    // The coming rows belong to the form's present search, so the mark of an outdated list and its
    // notice are taken away.
    fFraForrigeSoek = false;
    lblFraForrigeSoek->hide();
    const IQivWait timeglass = QivWaitManager()->Wait();
    // The persons are read before the rows are opened, so that the photographer column finds its
    // names when the rows are first shown.
    fModel->LesPersoner(fFotokort->PersonUniversID());
    dsetFotoliste->Close();
    dsetFotoliste->SetSQL(r.Around([this](const QString& AIds) { return QivFotolisteSQL(fFotokort->FotokortTabellID(), AIds); }));
    dsetFotoliste->Open();
    QivExpressGrid_SetSortGroupMode(grdFotoliste, true);
    fModel->LesFotografer();
    QivExpressGrid_ApplyBestFit(grdFotoliste);
    // File name is only the starting order: it is set at the first load, and not if the grid is
    // sorted already. Later loads leave the user's sorting alone.
    if (!fHarAlleredeLastetInnData && grdFotoliste->Model()->SortColumns().isEmpty())
        grdFotoliste->View()->sortByColumn(Kolonne(QStringLiteral("FILNAVN")), Qt::AscendingOrder);
    fHarAlleredeLastetInnData = true;
    const QModelIndex foerste = QivExpressGrid_GetFirstRecord(grdFotoliste);
    if (!foerste.isValid())
        return;
    grdFotoliste->View()->scrollTo(foerste);
    // Setting the current index to the row that has it already sends no change of focus, so the
    // card is then shown directly. Otherwise the change of focus calls VisRad.
    if (QivExpressGrid_GetFocusedRecord(grdFotoliste) == foerste)
        VisRad();
    else
        grdFotoliste->View()->setCurrentIndex(foerste);
}

void TframeFotoliste::VisRad()
{
    if (!dsetFotoliste->Active() || dsetFotoliste->RecNo() < 0 || !fFotokort)
        return;
    const int id = int(dsetFotoliste->FieldByName(QStringLiteral("FOTOARK_ID"))->AsInteger());
    // Stops the round trip: when MerkKort moves the focus to the viewer's card, the change of
    // focus comes back here and must not show that card again.
    if (id == 0 || id == fFotokort->GjeldendeFotoArkID())
        return;
    try {
        fFotokort->VisObjekt(id);
    } catch (...) {
        // The viewer kept its card (the user answered "Avbryt"): the mark goes back to it.
        MerkKort(fFotokort->GjeldendeFotoArkID());
        throw;
    }
}

void TframeFotoliste::NyttSoek()
{
    // Without open rows there is nothing to expire, and the notice is not put up for a list that
    // was never loaded.
    if (!dsetFotoliste || !dsetFotoliste->Active())
        return;
    fFraForrigeSoek = true;
    FjernRaderFraForrigeSoek();
}

// Run when the form searches and again at each MerkKort, so rows held back by an edit go on a
// later call. The flag is cleared here, which makes further calls do nothing until another search
// has run.
void TframeFotoliste::FjernRaderFraForrigeSoek()
{
    // A row being typed into is part of the card's edits: it goes once the viewer has asked
    // about them, as it shows the next card.
    if (!fFraForrigeSoek || !dsetFotoliste->Active() || dsetFotoliste->State() != dsBrowse)
        return;
    fFraForrigeSoek = false;
    dsetFotoliste->Close();
    txtAntallRader->clear();
    lblFraForrigeSoek->show();
}

void TframeFotoliste::MerkKort(int i_fotokort_id)
{
    // Comes before the search for the row: if the rows are outdated the dataset is closed here,
    // and the test below then ends the call.
    FjernRaderFraForrigeSoek();
    if (i_fotokort_id == 0 || !dsetFotoliste || !dsetFotoliste->Active())
        return;
    const QModelIndex fokus = QivExpressGrid_GetFocusedRecord(grdFotoliste);
    const int noekkel = dsetFotoliste->FieldByName(QStringLiteral("FOTOARK_ID"))->Index();
    // The focus is already on the card, so it is left alone and no change of focus is sent.
    if (fokus.isValid() && fokus.siblingAtColumn(Kolonne(QStringLiteral("FOTOARK_ID"))).data(QivGridRole::Value).toInt() == i_fotokort_id)
        return;
    // The row the mark leaves is not being edited: the viewer saved or discarded it before it
    // showed another card.
    QivExpressGrid_FocusRecordWithKey(grdFotoliste, noekkel, i_fotokort_id);
}

void TframeFotoliste::SlettKort()
{
    if (!dsetFotoliste->Active() || dsetFotoliste->RecNo() < 0)
        return;
    if (!QivAskYesNoCancel(QivFotolisteTekst::SlettKortSpoersmaal))
        return;
    const QModelIndex fokus = QivExpressGrid_GetFocusedRecord(grdFotoliste);
    // Found before the removal, as the index the following row will move up to: with row 4 of 10
    // focused, the old row 5 is at index 4 afterwards. For the last row it is -1, and the focus is
    // left to the grid.
    const int neste = fokus.isValid() && fokus.row() + 1 < grdFotoliste->Model()->rowCount() ? fokus.row() : -1;
    // The card's removal first, as the viewer removes a card: what else is pending is asked
    // about, never stored with it unasked (while the list's own row is being deleted it would
    // count as pending itself).
    const int fjernet = int(dsetFotoliste->FieldByName(QStringLiteral("FOTOARK_ID"))->AsInteger());
    fModel->SettFjernetKort(fjernet);
    try {
        // The row is deleted only after the viewer has removed the card, so if that throws, the
        // list keeps its row. The model's mark is reset on both ways out, or it would still name
        // this card at a later save.
        fFotokort->SlettFotokort(fjernet);
        dsetFotoliste->Delete();
    } catch (...) {
        fModel->SettFjernetKort(0);
        throw;
    }
    fModel->SettFjernetKort(0);
    fFotokort->MaybeSaveUpdates();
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
    // The import stores on its own beside the card's edits, so these must be stored before it
    // starts. Without that the user gets a message and the abort ends the command.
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
    // Where the list was saved as a workbook.
    if (const QString eksport = GetExpressGridExport()->LastFile(efXLSX); !eksport.isEmpty())
        velg.Folder = QFileInfo(eksport).absolutePath();
    // Ends quietly when the dialog is cancelled, and also when it is accepted without a file,
    // since first() below needs one.
    if (!QivInteraction().ExecuteForm(velg) || velg.Files.isEmpty())
        return;
    // A false result means nothing was stored, so the list and the card need no reading again.
    if (!TfrmFotoListeImport::ExecuteModal(velg.Files.first(), fViewer->GetDBServices(), fFotokort->PersonUniversID(),
                                           fFotokort->FotokortTabellID()))
        return;
    // Stored: the list, the card and the search's rows show what the import changed.
    LesRadeneIgjen();
    fFotokort->VisLagredeEndringer();
}

void TframeFotoliste::LesRadeneIgjen()
{
    // Only a list at rest is read again; doing it while a row is being typed into would put that
    // input at risk.
    if (!dsetFotoliste->Active() || dsetFotoliste->State() != dsBrowse)
        return;
    const IQivWait timeglass = QivWaitManager()->Wait();
    // The persons come before the rows here too, so that photographers new to the list are shown
    // by name and not by id.
    fModel->LesPersoner(fFotokort->PersonUniversID());
    QivExpressGrid_ReadAgain(grdFotoliste, dsetFotoliste->FieldByName(QStringLiteral("FOTOARK_ID"))->Index());
    fModel->LesFotografer();
    // The number of rows may have changed since the list was loaded, so the count is taken from
    // the rows just read.
    txtAntallRader->setText(QString::number(dsetFotoliste->RecordCount()));
}
