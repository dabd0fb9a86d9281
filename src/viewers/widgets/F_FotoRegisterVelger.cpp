/*
 * Builds a search dialog from a register description and leaves the database work to
 * TQivFotoRegisterSok. The edits stand in the order of the register's criteria, and their texts go
 * to the search and the insert by that position. The grid shows the search's dataset directly,
 * with captions and column order set after each search. Chosen and newly made rows both reach the
 * caller as an id through fOnChosen, and the steps that can fail run through Run.
 */
#include "viewers/widgets/F_FotoRegisterVelger.h"

#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleDataSet.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Field names are compared without regard to case; -1 means that the dataset has no such field.
int FieldIndexOf(const TOracleDataSet* ADataset, const QString& AName)
{
    for (int i = 0; i < ADataset->FieldCount(); ++i)
        if (ADataset->Fields(i)->FieldName().compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

TfrmFotoRegisterVelger::TfrmFotoRegisterVelger(const TRegister& i_register, const QivRef<IQivDBServices>& i_dbServices,
                                               TRegisterIdEvent i_onChosen, QWidget* i_parent)
    : QDialog(i_parent), fOnChosen(std::move(i_onChosen))
{
    QIV_ASSERT(fOnChosen != nullptr);
    fSok = new TQivFotoRegisterSok(this, i_register, i_dbServices);
    fDataset = fSok->Dataset();
    // Refers to the copy held by fSok, not to the caller's register, so it does not matter how
    // long the caller's lives.
    const TRegister& reg = fSok->Register();
    setObjectName(reg.ObjectName);
    setWindowTitle(reg.Caption);
    resize(929, 455);

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The step is copied into the connection, so it outlives this constructor. Run puts each of
    // these buttons under the same error handling.
    auto add = [&](const QString& ACaption, const std::function<void()>& AStep) {
        QAction* a = tools->addAction(ACaption);
        connect(a, &QAction::triggered, this, [this, AStep] { Run(AStep); });
        return a;
    };
    QAction* search = add(QStringLiteral("Utfør søk"), [this] { UtforSok(); });
    search->setShortcut(QKeySequence(Qt::Key_F5));
    // The action is added to the dialog too, so that F5 does not hang on the toolbar alone.
    addAction(search);
    add(QStringLiteral("Blank ut søkekriterier"), [this] { BlankUt(); });
    add(reg.AddCaption, [this] { LeggTilNy(); });
    add(QStringLiteral("Les fra gjeldende rad"), [this] { LesFraGjeldendeRad(); });
    connect(tools->addAction(QStringLiteral("Lukk")), &QAction::triggered, this, &QDialog::reject);
    layout->addWidget(tools);

    auto* hint = new QLabel(reg.Hint, this);
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
    layout->addWidget(hint);

    // The criteria in three columns of label and edit.
    auto* criteria = new QGridLayout;
    // Rounds up, so that three columns are enough: 12 criteria give 4 rows a column, 2 criteria
    // give 1. With 12, criterion 5 lands in row 1 of the second pair, grid columns 2 and 3.
    const int perColumn = (int(reg.Criteria.size()) + 2) / 3;
    for (int i = 0; i < reg.Criteria.size(); ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(reg.Criteria[i].Edit);
        connect(edit, &QLineEdit::returnPressed, this, [this] { Run([this] { UtforSok(); }); });
        auto* label = new QLabel(reg.Criteria[i].Label, this);
        label->setBuddy(edit);
        const int column = perColumn > 0 ? (i / perColumn) * 2 : 0;
        criteria->addWidget(label, perColumn > 0 ? i % perColumn : i, column);
        criteria->addWidget(edit, perColumn > 0 ? i % perColumn : i, column + 1);
        // CriteriaTexts depends on fEdits keeping the order of the criteria.
        fEdits << edit;
    }
    layout->addLayout(criteria);

    fModel = new TOracleDataSetModel(fDataset, this);
    auto* captions = new TQivCaptionModel(this);
    captions->setSourceModel(fModel);
    fCaptions = captions;
    fGrid = new QTableView(this);
    fGrid->setObjectName(QStringLiteral("cxGrid1"));
    fGrid->setModel(fCaptions);
    fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->verticalHeader()->hide();
    fGrid->setWordWrap(false);
    fGrid->horizontalHeader()->setStretchLastSection(true);
    // The view's row is used as the dataset's record number, so a model put in between must not
    // sort or filter rows.
    connect(fGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& AIndex) { Run([this, AIndex] { VelgRad(AIndex.row()); }); });
    layout->addWidget(fGrid, 1);
    fCount = new QLabel(this);
    layout->addWidget(fCount);
}

TfrmFotoRegisterVelger::~TfrmFotoRegisterVelger() = default;

// An exception thrown in a step, such as the one for no current row, passes to QivRunCommand here.
void TfrmFotoRegisterVelger::Run(const std::function<void()>& i_step)
{
    QivRunCommand(i_step);
}

QLineEdit* TfrmFotoRegisterVelger::Edit(const QString& i_name) const
{
    for (QLineEdit* e : fEdits)
        if (e->objectName() == i_name)
            return e;
    return nullptr;
}

QStringList TfrmFotoRegisterVelger::CriteriaTexts() const
{
    QStringList texts;
    for (QLineEdit* e : fEdits)
        texts << e->text();
    return texts;
}

// Missing texts clear their edits and surplus ones are ignored.
void TfrmFotoRegisterVelger::SetCriteriaTexts(const QStringList& i_texts)
{
    for (int i = 0; i < fEdits.size(); ++i)
        fEdits[i]->setText(i_texts.value(i));
}

// Runs the search first, because the columns can only be matched once the dataset has its fields.
void TfrmFotoRegisterVelger::UtforSok()
{
    const TRegister& reg = fSok->Register();
    const int found = fSok->Sok(CriteriaTexts());
    // Only the columns of the grid, with their captions; the key is there but hidden.
    auto* captions = static_cast<TQivCaptionModel*>(fCaptions);
    // Captions are keyed by field index, so they are made afresh for the fields of this search.
    captions->Captions.clear();
    for (int i = 0; i < fDataset->FieldCount(); ++i) {
        const QString name = fDataset->Fields(i)->FieldName();
        bool shown = false;
        for (const TColumn& c : reg.GridColumns)
            if (c.Column.compare(name, Qt::CaseInsensitive) == 0) {
                captions->Captions.insert(i, c.Caption);
                shown = true;
            }
        fGrid->setColumnHidden(i, !shown);
    }
    // Places the columns from left to right, so a move never disturbs those already placed. With
    // fields FOLKEGRUPPE_ID, NAVN, OWC, NAVN moves from 1 to 0 and OWC from 2 to 1, leaving the
    // hidden key last. Positions are asked for each time, as earlier moves and earlier searches
    // shift them.
    for (int to = 0; to < reg.GridColumns.size(); ++to) {
        const int field = FieldIndexOf(fDataset, reg.GridColumns[to].Column);
        const int from = fGrid->horizontalHeader()->visualIndex(field);
        if (field >= 0 && from != to)
            fGrid->horizontalHeader()->moveSection(from, to);
    }
    fGrid->resizeColumnsToContents();
    fCount->setText(reg.CountText.arg(found));
}

void TfrmFotoRegisterVelger::BlankUt()
{
    for (QLineEdit* e : fEdits)
        e->clear();
}

// Copies the current row into the edits, for a new search or as the start of a new row that
// differs a little. The dataset is moved to the grid's row before its fields are read.
void TfrmFotoRegisterVelger::LesFraGjeldendeRad()
{
    const QModelIndex current = fGrid->currentIndex();
    if (!fDataset->Active() || fDataset->IsEmpty() || !current.isValid())
        throw Exception(fSok->Register().NoCurrentRowMessage);
    fDataset->SetRecNo(current.row());
    for (const TCriterion& c : fSok->Register().Criteria)
        if (QLineEdit* e = Edit(c.Edit))
            e->setText(fDataset->FieldByName(c.Column)->AsString());
}

// The dialog stays open, so several rows can be chosen one after another.
void TfrmFotoRegisterVelger::VelgRad(int i_row)
{
    QIV_ASSERT(fOnChosen != nullptr);
    fOnChosen(fSok->Id(i_row));
}

// The dialog closes last: if the insert or the callback throws, it stays open with the texts still
// in the edits.
void TfrmFotoRegisterVelger::LeggTilNy()
{
    // No commit: the new row belongs to the caller's transaction.
    const int id = fSok->LeggTilNy(CriteriaTexts());
    QIV_ASSERT(fOnChosen != nullptr);
    fOnChosen(id);
    accept();
}
