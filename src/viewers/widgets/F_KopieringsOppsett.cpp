/*
 * Lets the user maintain named copying set-ups, each a choice of metadata fields kept as XML in
 * one database row, and ties the chosen set-up to a combo box and the row duplicators. In the
 * dialog, GaTilRad moves fCurrentRow, VisGjeldendeOppsett loads that record into fOppsett, and
 * LesFraOppsett ticks the tree from it. Saving runs the other way, from the ticks through
 * SkrivTilOppsett into fOppsett and on as XML into the row. fIncludeInfoModified marks unsaved
 * ticks, and SporOmLagring must settle them while fCurrentRow still points at the row they belong
 * to.
 */
#include "viewers/widgets/F_KopieringsOppsett.h"

#include "basis/QIV_Interaction.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/widgets/F_FotoRegisterVelger.h"
#include "viewers/QIV_Kopieringsoppsett.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum { kColName = 0, kColInclude = 1 };
// Under this role the name column of a node keeps its metadata name: the table name for a table
// node, table name, dot and field name for a field node. Node and FieldOf work from it, not from
// the text displayed.
constexpr int kMetaRole = Qt::UserRole + 1;

} // namespace

// The order matters: the tree is built from the set-up type before the first GaTilRad, because
// showing a record ticks nodes that must already exist. The widgets are made before that too,
// since GaTilRad fills the edits and the memo.
TfrmKopiOppsett::TfrmKopiOppsett(QWidget* AOwner, int i_oppsettTypeID, TQIV_MetaController* i_metaController,
                                 const QivRef<IQivDBServices>& i_dbServices, int i_selectedOppsettID)
    : QDialog(AOwner), fOppsettTypeID(i_oppsettTypeID), fMetaController(i_metaController)
{
    QIV_ASSERT(i_metaController != nullptr);
    QIV_ASSERT(i_dbServices != nullptr);
    // A session of its own: its commits take nothing else along.
    fDBServices = i_dbServices->Clone();
    setObjectName(QStringLiteral("frmKopiOppsett"));
    setWindowTitle(QStringLiteral("Kopieringsoppsett"));
    resize(1000, 560);

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);
    auto* left = new QWidget(splitter);
    left->setMinimumWidth(433);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(left);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(tools->addAction(QStringLiteral("Nytt oppsett")), &QAction::triggered, this, [this] { QivRunCommand([this] { NyttOppsett(); }); });
    connect(tools->addAction(QStringLiteral("Slett oppsett")), &QAction::triggered, this, [this] { QivRunCommand([this] { SlettOppsett(); }); });
    auto* lagre = new QPushButton(QStringLiteral("Lagre oppsett"), left);
    lagre->setObjectName(QStringLiteral("btnLagreOppsett"));
    connect(lagre, &QPushButton::clicked, this, [this] { QivRunCommand([this] { LagreOppsett(); }); });
    tools->addWidget(lagre);
    leftLayout->addWidget(tools);

    auto* leftSplit = new QSplitter(Qt::Vertical, left);
    const TQivDatasetDecl liste = QivKopieringsoppsett_Oppsettliste(fOppsettTypeID);
    fDataset = (new TQivDatasetKit(this, {liste}))->DataSet(liste.Name);
    // The list dataset is given the dialog's own session before it is opened further down, so the
    // Commit calls on fDBServices cover what is posted through it.
    fDBServices->AssignConnectionToAll(this);
    fGrid = new QTableView(leftSplit);
    fGrid->setObjectName(QStringLiteral("cxGrid1"));
    auto* captions = new TQivCaptionModel(this);
    captions->setSourceModel(new TOracleDataSetModel(fDataset, this));
    fGrid->setModel(captions);
    fGrid->setWordWrap(false);
    fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->verticalHeader()->hide();
    fGrid->horizontalHeader()->setStretchLastSection(true);
    // The name and description of the current set-up, saved when the user leaves the edit.
    auto* details = new QWidget(leftSplit);
    auto* detailsLayout = new QFormLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    fNavn = new QLineEdit(details);
    fNavn->setObjectName(QStringLiteral("txtNavn"));
    fBeskrivelse = new QLineEdit(details);
    fBeskrivelse->setObjectName(QStringLiteral("txtBeskrivelse"));
    detailsLayout->addRow(QStringLiteral("Navn"), fNavn);
    detailsLayout->addRow(QStringLiteral("Beskrivelse"), fBeskrivelse);
    // editingFinished comes on Enter and when the edit loses focus, so it can fire with nothing
    // changed; LagreNavnOgBeskrivelse compares with the stored values before it writes.
    for (QLineEdit* edit : {fNavn, fBeskrivelse})
        connect(edit, &QLineEdit::editingFinished, this, [this] { QivRunCommand([this] { LagreNavnOgBeskrivelse(); }); });
    fMemo = new QPlainTextEdit(leftSplit);
    fMemo->setObjectName(QStringLiteral("memoInnhold"));
    fMemo->setReadOnly(true);
    fMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    leftLayout->addWidget(leftSplit);

    fTree = new QTreeWidget(splitter);
    fTree->setObjectName(QStringLiteral("cxTreeList1"));
    fTree->setHeaderLabels({QStringLiteral("Felt"), QStringLiteral("Inkludér")});
    fTree->header()->setSectionResizeMode(kColName, QHeaderView::Stretch);
    fTree->header()->setStretchLastSection(false);
    fTree->setSortingEnabled(false);
    connect(fTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* AItem, int AColumn) {
        // fFilling is up while the code itself sets the ticks, which emits the same signal as a
        // click. Without the test, loading a set-up would count as an edit by the user.
        if (!fFilling && AColumn == kColInclude)
            QivRunCommand([&] { NodeChanged(AItem, AColumn); });
    });
    splitter->setStretchFactor(1, 1);

    fOppsettType = std::make_unique<TQivKopieringsoppsettType>(fMetaController);
    fOppsett = std::make_unique<TQivKopieringsoppsett>(fMetaController, fDBServices);
    fOppsettType->LesFraDatabase(fOppsettTypeID);
    VisOppsettType();
    fDataset->SetVariable(QStringLiteral("type_id"), fOppsettTypeID);
    fDataset->Open();
    // Show only the id, the name and the description.
    for (int i = 0; i < fDataset->FieldCount(); ++i) {
        const QString name = fDataset->Fields(i)->FieldName().toUpper();
        if (name == QLatin1String("KOPI_OPPSETT_ID"))
            captions->Captions.insert(i, QStringLiteral("ID"));
        else if (name == QLatin1String("NAVN"))
            captions->Captions.insert(i, QStringLiteral("Navn"));
        else if (name == QLatin1String("BESKRIVELSE"))
            captions->Captions.insert(i, QStringLiteral("Beskrivelse"));
        // A column without a caption is hidden. KOPI_OPPSETT_INNHOLD gets none above, so its XML
        // stays out of the grid but can still be read by field name.
        fGrid->setColumnHidden(i, !captions->Captions.contains(i));
    }
    fGrid->resizeColumnsToContents();
    // Record numbers and grid rows are used as the same zero-based number. An id that isn't in the
    // list, such as the 0 passed when the combo has no choice, leaves the first row selected.
    int row = 0;
    for (int i = 0; i < fDataset->RecordCount(); ++i) {
        fDataset->SetRecNo(i);
        if (fDataset->FieldByName(QStringLiteral("KOPI_OPPSETT_ID"))->AsInteger() == i_selectedOppsettID)
            row = i;
    }
    // With -1 here GaTilRad can't take row 0 for the row already shown and return before loading
    // it. An empty list goes to row -1, which clears the edits and the ticks.
    fCurrentRow = -1;
    GaTilRad(fDataset->RecordCount() > 0 ? row : -1);
    // Connected after setModel, which gives the grid a new selection model, and after the first
    // GaTilRad. When the user cancels the question about saving, the old row is selected again;
    // that signal carries fCurrentRow itself and so ends at the first test.
    connect(fGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& ACurrent, const QModelIndex&) {
                if (ACurrent.row() != fCurrentRow && !GaTilRad(ACurrent.row()))
                    fGrid->selectRow(fCurrentRow);
            });
}

TfrmKopiOppsett::~TfrmKopiOppsett() = default;

int TfrmKopiOppsett::ExecuteModal(int i_oppsettTypeID, TQIV_MetaController* i_metaController,
                                  const QivRef<IQivDBServices>& i_dbServices, int i_selectedOppsettID)
{
    TfrmKopiOppsett form(nullptr, i_oppsettTypeID, i_metaController, i_dbServices, i_selectedOppsettID);
    TQivDialogRequest<TfrmKopiOppsett> request(&form);
    // Qiv_EditKopieringsoppsett ignores this result, since each change is committed inside the
    // dialog as it is made and can't be undone by how the dialog closes.
    return QivInteraction().ExecuteForm(request) ? QDialog::Accepted : QDialog::Rejected;
}

// Builds the tree in one of two shapes: fields under a bold table node, or, when VisUtflatet is
// true, all fields at the top level with no table nodes. The other methods cope with both by
// treating a node without children as a field.
void TfrmKopiOppsett::VisOppsettType()
{
    fFilling = true;
    fTree->clear();
    TQivKopieringsoppsett_Tabeller& tabeller = fOppsettType->Tabeller();
    for (int t = 0; t < tabeller.Count(); ++t) {
        TQivKopieringsoppsett_Tabell* tabell = tabeller.GetItem(t);
        QTreeWidgetItem* parent = nullptr;
        if (!fOppsettType->VisUtflatet()) {
            parent = new QTreeWidgetItem(fTree, {tabell->Meta()->DisplayName()});
            parent->setData(kColName, kMetaRole, tabell->Meta()->TableName());
            parent->setCheckState(kColInclude, Qt::Unchecked);
            QFont bold = parent->font(kColName);
            bold.setBold(true);
            parent->setFont(kColName, bold);
            parent->setBackground(kColName, palette().button());
            parent->setBackground(kColInclude, palette().button());
        }
        for (int f = 0; f < tabell->Felter().Count(); ++f) {
            TQivMetaData_Field* field = tabell->Felter().GetItem(f)->Meta();
            auto* node = parent ? new QTreeWidgetItem(parent, {field->DisplayName()})
                                : new QTreeWidgetItem(fTree, {field->DisplayName()});
            // The table name is part of the key even in the flat shape, where no parent node could
            // tell two fields of the same name apart.
            node->setData(kColName, kMetaRole, tabell->Meta()->TableName() + u'.' + field->FieldName());
            node->setCheckState(kColInclude, Qt::Unchecked);
        }
    }
    fTree->expandAll();
    fTree->resizeColumnToContents(kColInclude);
    fFilling = false;
}

QTreeWidgetItem* TfrmKopiOppsett::Node(const QString& i_name) const
{
    for (QTreeWidgetItemIterator it(fTree); *it; ++it) {
        const QString name = (*it)->data(kColName, kMetaRole).toString();
        // Accepts the full name or just its last part, ignoring case. The dot keeps "NAVN" from
        // matching a field ETTERNAVN, while "SAK.NAVN" does match. With the same field name in
        // several tables, the first node in tree order is returned.
        if (name.compare(i_name, Qt::CaseInsensitive) == 0 || name.endsWith(u'.' + i_name, Qt::CaseInsensitive))
            return *it;
    }
    return nullptr;
}

bool TfrmKopiOppsett::IsNodeIncluded(const QTreeWidgetItem* i_node) const
{
    return i_node->checkState(kColInclude) == Qt::Checked;
}

void TfrmKopiOppsett::SetNodeIncluded(QTreeWidgetItem* i_node, bool i_included)
{
    // Emits itemChanged when the state changes, so a caller that isn't acting for the user has to
    // raise fFilling first, as LesFraOppsett does.
    i_node->setCheckState(kColInclude, i_included ? Qt::Checked : Qt::Unchecked);
}

// The node's field: its table in the metadata, and the field of that table.
namespace {
TQivMetaData_Field* FieldOf(TQIV_MetaController* AController, const QTreeWidgetItem* ANode)
{
    const QString name = ANode->data(kColName, kMetaRole).toString();
    // Splits at the last dot, so a table name may contain dots itself: "A.B.C" gives table "A.B"
    // and field "C". An unknown table gives null, which LesFraOppsett shows as unticked and
    // SkrivTilOppsett asserts against.
    const int dot = name.lastIndexOf(u'.');
    TQivMetaData_Table* table = AController->MetaData()->FindTableByName(name.left(dot));
    return table ? table->FieldByName(name.mid(dot + 1)) : nullptr;
}
} // namespace

// Loads the record at fCurrentRow into the set-up object, the memo, the edits and the tree. With
// no record, fOppsett is cleared first, so LesFraOppsett unticks the fields.
void TfrmKopiOppsett::VisGjeldendeOppsett()
{
    if (fDataset->IsEmpty() || fCurrentRow < 0) {
        fOppsett->Clear();
        fMemo->clear();
        fNavn->clear();
        fBeskrivelse->clear();
    } else {
        fDataset->SetRecNo(fCurrentRow);
        fOppsett->LesFraDataset(fDataset);
        fMemo->setPlainText(fDataset->FieldByName(QStringLiteral("KOPI_OPPSETT_INNHOLD"))->AsString());
        fNavn->setText(fOppsett->Navn());
        fBeskrivelse->setText(fOppsett->Beskrivelse());
    }
    fNavn->setEnabled(fCurrentRow >= 0);
    fBeskrivelse->setEnabled(fCurrentRow >= 0);
    LesFraOppsett();
    // The ticks now mirror the stored record, so nothing is waiting to be saved.
    fIncludeInfoModified = false;
}

void TfrmKopiOppsett::LesFraOppsett()
{
    fFilling = true;
    for (QTreeWidgetItemIterator it(fTree); *it; ++it) {
        if ((*it)->childCount() > 0)
            continue;
        TQivMetaData_Field* field = FieldOf(fMetaController, *it);
        const TQivKopieringsoppsett_Tabell* tabell = field ? fOppsett->Tabeller().FindTableWithMetaTable(field->Table()) : nullptr;
        // A field is ticked when the set-up holds both its table and the field itself, looked up
        // by metadata object and not by name.
        SetNodeIncluded(*it, tabell != nullptr && tabell->Felter().FindFieldWithMetaField(field) != nullptr);
    }
    fFilling = false;
}

void TfrmKopiOppsett::SkrivTilOppsett()
{
    // Collected in a temporary set-up first, because a table is added there as soon as one of its
    // fields is met, ticked or not. The copy below leaves out tables that ended with no fields:
    // with two ticks under one table and none under another, fOppsett gets just the first table.
    TQivKopieringsoppsett temp(fMetaController, fDBServices);
    for (QTreeWidgetItemIterator it(fTree); *it; ++it) {
        if ((*it)->childCount() > 0)
            continue;
        TQivMetaData_Field* field = FieldOf(fMetaController, *it);
        QIV_ASSERT(field != nullptr);
        TQivKopieringsoppsett_Tabell* tabell = temp.Tabeller().FindTableWithMetaTable(field->Table());
        if (tabell == nullptr)
            tabell = temp.Tabeller().AddNew(field->Table());
        if (IsNodeIncluded(*it))
            tabell->Felter().AddNew(tabell, field);
    }
    fOppsett->Clear();
    for (int t = 0; t < temp.Tabeller().Count(); ++t) {
        TQivKopieringsoppsett_Tabell* from = temp.Tabeller().GetItem(t);
        if (from->Felter().Count() == 0)
            continue;
        TQivKopieringsoppsett_Tabell* to = fOppsett->Tabeller().AddNew(from->Meta());
        for (int f = 0; f < from->Felter().Count(); ++f)
            to->Felter().AddNew(to, from->Felter().GetItem(f)->Meta());
    }
}

void TfrmKopiOppsett::NodeChanged(QTreeWidgetItem* i_node, int)
{
    QIV_ASSERT(i_node != nullptr);
    // A field node just marks the set-up as changed. This also covers the signals raised by the
    // loop at the end, so ticking a whole table asks its question once and not again for each
    // field.
    if (i_node->childCount() == 0) {
        fIncludeInfoModified = true;
        return;
    }
    const bool checked = IsNodeIncluded(i_node);
    // The box has already changed when this runs, so its new state tells which question to ask and
    // what the fields are set to.
    const bool yes = QivAskYesNoCancel(checked ? QStringLiteral("Ønsker du å markere alle felter for denne tabellen?")
                                               : QStringLiteral("Ønsker du å fjerne markeringen på alle felter for denne tabellen?"));
    if (!yes)
        return;
    fIncludeInfoModified = true;
    for (int i = 0; i < i_node->childCount(); ++i)
        SetNodeIncluded(i_node->child(i), checked);
}

void TfrmKopiOppsett::LagreOppsett()
{
    if (fCurrentRow < 0 || fDataset->IsEmpty())
        throw Exception(QStringLiteral("Velg eller lag et oppsett å lagre markeringene i."));
    SkrivTilOppsett();
    fIncludeInfoModified = false;
    // The record is found by fCurrentRow and not by the grid's selection. When saving is triggered
    // by a click on another row, the grid is already on the new row while the ticks still belong
    // to the old one.
    fDataset->SetRecNo(fCurrentRow);
    fDataset->Edit();
    fDataset->FieldByName(QStringLiteral("KOPI_OPPSETT_INNHOLD"))->SetValue(fOppsett->GetAsXML());
    fDataset->Post();
    fDBServices->Commit();
    fMemo->setPlainText(fOppsett->GetAsXML());
}

void TfrmKopiOppsett::LagreNavnOgBeskrivelse()
{
    if (fCurrentRow < 0 || fDataset->IsEmpty())
        return;
    fDataset->SetRecNo(fCurrentRow);
    // Both texts are trimmed before the comparison, so adding spaces around a name causes no write
    // and no commit.
    const QString navn = fNavn->text().trimmed();
    const QString beskrivelse = fBeskrivelse->text().trimmed();
    if (navn == fDataset->FieldByName(QStringLiteral("NAVN"))->AsString() &&
        beskrivelse == fDataset->FieldByName(QStringLiteral("BESKRIVELSE"))->AsString())
        return;
    if (navn.isEmpty()) {
        // The stored name is put back before the exception, or the empty edit would raise the same
        // error each time it is left.
        fNavn->setText(fDataset->FieldByName(QStringLiteral("NAVN"))->AsString());
        throw Exception(QStringLiteral("Oppsettet må ha et navn."));
    }
    fDataset->Edit();
    fDataset->FieldByName(QStringLiteral("NAVN"))->SetAsString(navn);
    fDataset->FieldByName(QStringLiteral("BESKRIVELSE"))->SetAsString(beskrivelse);
    fDataset->Post();
    fDBServices->Commit();
}

void TfrmKopiOppsett::NyttOppsett()
{
    // Asked before anything is created, because the new set-up replaces the ticks shown.
    // Cancelling here or in the name prompt leaves the database untouched.
    if (!SporOmLagring())
        return;
    QString navn;
    if (!QivInteraction().InputText(QStringLiteral("Kopieringsoppsett"), QStringLiteral("Navn på det nye oppsettet:"), navn, false))
        return;
    if (navn.trimmed().isEmpty())
        throw Exception(QStringLiteral("Oppsettet må ha et navn."));
    QivRef<IQivOracleDBServices> oracle = Supports<IQivOracleDBServices>(fDBServices);
    QIV_ASSERT(oracle != nullptr);
    // The key is drawn before the row is appended. Oracle doesn't roll a sequence back, so a
    // failed insert leaves a gap in the ids.
    const int id = oracle->GetNextSequenceValue(QStringLiteral("QIV_METADATA.KOPI_OPPSETT__OPPSETT_SEQ"));
    fDataset->Append();
    fDataset->FieldByName(QStringLiteral("KOPI_OPPSETT_ID"))->SetValue(id);
    fDataset->FieldByName(QStringLiteral("NAVN"))->SetValue(navn.trimmed());
    fDataset->Post();
    fDBServices->Commit();
    fIncludeInfoModified = false;
    // The appended record is taken to be the last: with three set-ups before, there are now four
    // records and the new one is row 3. Resetting fCurrentRow to -1 makes GaTilRad load it even if
    // that number was current before.
    const int row = fDataset->RecordCount() - 1;
    fCurrentRow = -1;
    GaTilRad(row);
}

void TfrmKopiOppsett::SlettOppsett()
{
    if (fCurrentRow < 0 || fDataset->IsEmpty())
        return;
    fDataset->SetRecNo(fCurrentRow);
    if (!QivAskYesNo(QStringLiteral("Slette oppsettet «") + fDataset->FieldByName(QStringLiteral("NAVN"))->AsString() +
                     QStringLiteral("»?")))
        return;
    fDataset->Delete();
    fDBServices->Commit();
    // Unsaved ticks belonged to the deleted set-up and are dropped with it. Otherwise GaTilRad
    // would offer to save them, and LagreOppsett would throw because fCurrentRow is -1.
    fIncludeInfoModified = false;
    fCurrentRow = -1;
    GaTilRad(fDataset->RecordCount() > 0 ? 0 : -1);
}

// Returns whether the caller may go on. Yes saves and no discards, both giving true; cancel
// arrives as EAbort and gives false with the changes still marked. Other exceptions from
// LagreOppsett pass through to the caller, so a failed save also stops the move or the closing.
bool TfrmKopiOppsett::SporOmLagring()
{
    if (!fIncludeInfoModified)
        return true;
    try {
        if (QivAskYesNoCancel(QStringLiteral("Lagre endringer foretatt på oppsettet?")))
            LagreOppsett();
    } catch (const EAbort&) {
        return false;
    }
    fIncludeInfoModified = false;
    return true;
}

bool TfrmKopiOppsett::GaTilRad(int i_row)
{
    // Row -1 isn't cut short even when it is current already, so that the form is cleared after
    // the last set-up is deleted.
    if (i_row == fCurrentRow && i_row >= 0)
        return true;
    // Must come before fCurrentRow changes, since LagreOppsett writes to the row that fCurrentRow
    // names.
    if (!SporOmLagring())
        return false;
    fCurrentRow = i_row;
    if (i_row >= 0) {
        // Signals are held back so that this selection doesn't run the currentRowChanged handler.
        const QSignalBlocker block(fGrid->selectionModel());
        fGrid->selectRow(i_row);
    }
    VisGjeldendeOppsett();
    return true;
}

void TfrmKopiOppsett::reject()
{
    // Escape and the window's close button both end up here in a QDialog, so neither closes the
    // dialog past the question. Name and description aren't part of it, as they are saved when
    // their edits are left.
    if (SporOmLagring())
        QDialog::reject();
}

// The chooser -----------------------------------------------------------------------------------

void Qiv_FillKopieringsoppsettCombo(const QivRef<IQivDBServices>& i_dbServices, int i_typeID, QComboBox* i_comboBox)
{
    QIV_ASSERT(i_comboBox != nullptr);
    // The id is remembered and not the index, because set-ups may have been added or deleted since
    // the combo was filled.
    const int chosen = i_comboBox->currentIndex() >= 0 ? i_comboBox->currentData().toInt() : 0;
    QStringList names;
    QVector<int> ids;
    Qiv_ListKopieringsoppsett(i_dbServices, i_typeID, names, ids);
    // Holds until the function returns, so listeners see neither the emptied combo nor the choice
    // being restored.
    const QSignalBlocker block(i_comboBox);
    i_comboBox->clear();
    for (int i = 0; i < names.size(); ++i)
        i_comboBox->addItem(names[i], ids.value(i));
    // If the chosen set-up is gone, findData gives -1 and the combo is left without a choice,
    // which GetSelectedOppsettID reports as 0.
    i_comboBox->setCurrentIndex(i_comboBox->findData(chosen));
}

void Qiv_EditKopieringsoppsett(int i_typeID, TQIV_MetaController* i_metaController,
                               const QivRef<IQivDBServices>& i_dbServices,
                               TQivKopieringsoppsett_RowDuplicators* i_rowDuplicators, QComboBox* i_comboBox)
{
    QIV_ASSERT(i_metaController != nullptr);
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_rowDuplicators != nullptr);
    QIV_ASSERT(i_comboBox != nullptr);
    const int chosen = i_comboBox->currentIndex() >= 0 ? i_comboBox->currentData().toInt() : 0;
    TfrmKopiOppsett::ExecuteModal(i_typeID, i_metaController, i_dbServices, chosen);
    // The combo and the duplicators are refreshed however the dialog was closed, because its
    // changes are already committed.
    Qiv_FillKopieringsoppsettCombo(i_dbServices, i_typeID, i_comboBox);
    i_rowDuplicators->RefreshKopiOppsett();
}

TQivKopieringsoppsett_Combobox::TQivKopieringsoppsett_Combobox(const QString& i_oppsettTypeNavn, QComboBox* i_comboBox,
                                                               const QivRef<IQivDBServices>& i_dbServices,
                                                               TQIV_MetaController* i_metaController)
    : fDBServices(i_dbServices), fMetaController(i_metaController), fComboBox(i_comboBox)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_comboBox != nullptr);
    QIV_ASSERT(i_metaController != nullptr);
    // The type id is looked up first, since both the duplicators and the filling of the combo need
    // it.
    fOppsettTypeID = Qiv_FinnKopieringsoppsettType(fDBServices, i_oppsettTypeNavn, true);
    fRowDuplicators = std::make_unique<TQivKopieringsoppsett_RowDuplicators>(fOppsettTypeID, fMetaController, fDBServices);
    FillComboBox();
}

TQivKopieringsoppsett_Combobox::~TQivKopieringsoppsett_Combobox() = default;

int TQivKopieringsoppsett_Combobox::GetSelectedOppsettID() const
{
    QIV_ASSERT(fComboBox != nullptr);
    return fComboBox->currentIndex() < 0 ? 0 : fComboBox->currentData().toInt();
}

void TQivKopieringsoppsett_Combobox::FillComboBox()
{
    Qiv_FillKopieringsoppsettCombo(fDBServices, fOppsettTypeID, fComboBox);
}

void TQivKopieringsoppsett_Combobox::EditOppsett()
{
    Qiv_EditKopieringsoppsett(fOppsettTypeID, fMetaController, fDBServices, fRowDuplicators.get(), fComboBox);
}

void TQivKopieringsoppsett_Combobox::AddDataset(const QString& i_name, bool i_copyAllRowsInDataset,
                                                TOracleDataSet* i_dataset, bool i_preferMerge)
{
    fRowDuplicators->AddDataset(i_name, i_copyAllRowsInDataset, i_dataset, i_preferMerge);
}

void TQivKopieringsoppsett_Combobox::ReadFromDatasets()
{
    const int id = GetSelectedOppsettID();
    // With no set-up chosen the id is 0 and nothing is read.
    if (id > 0)
        fRowDuplicators->ReadFromDatasets(id);
}

void TQivKopieringsoppsett_Combobox::WriteToDatasets()
{
    // The combo isn't consulted here; the choice that matters is the one in force when
    // ReadFromDatasets was called.
    fRowDuplicators->WriteToDatasets();
}
