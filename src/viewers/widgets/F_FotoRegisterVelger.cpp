#include "viewers/widgets/F_FotoRegisterVelger.h"

#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "viewers/L1DOAQueryBuilder.h"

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
    : QDialog(i_parent), fRegister(i_register), fDBServices(i_dbServices), fOnChosen(std::move(i_onChosen))
{
    QIV_ASSERT(fDBServices != nullptr);
    QIV_ASSERT(fOnChosen != nullptr);
    setWindowTitle(fRegister.Caption);
    resize(929, 455);

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const QString& ACaption, const std::function<void()>& AStep) {
        QAction* a = tools->addAction(ACaption);
        connect(a, &QAction::triggered, this, [this, AStep] { Run(AStep); });
        return a;
    };
    QAction* search = add(QStringLiteral("Utfør søk"), [this] { UtforSok(); });
    search->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(search);
    add(QStringLiteral("Blank ut søkekriterier"), [this] { BlankUt(); });
    add(fRegister.AddCaption, [this] { LeggTilNy(); });
    add(QStringLiteral("Les fra gjeldende rad"), [this] { LesFraGjeldendeRad(); });
    connect(tools->addAction(QStringLiteral("Lukk")), &QAction::triggered, this, &QDialog::reject);
    layout->addWidget(tools);

    auto* hint = new QLabel(fRegister.Hint, this);
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
    layout->addWidget(hint);

    // The criteria in three columns of label and edit.
    auto* criteria = new QGridLayout;
    const int perColumn = (int(fRegister.Criteria.size()) + 2) / 3;
    for (int i = 0; i < fRegister.Criteria.size(); ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(fRegister.Criteria[i].Edit);
        connect(edit, &QLineEdit::returnPressed, this, [this] { Run([this] { UtforSok(); }); });
        auto* label = new QLabel(fRegister.Criteria[i].Label, this);
        label->setBuddy(edit);
        const int column = perColumn > 0 ? (i / perColumn) * 2 : 0;
        criteria->addWidget(label, perColumn > 0 ? i % perColumn : i, column);
        criteria->addWidget(edit, perColumn > 0 ? i % perColumn : i, column + 1);
        fEdits << edit;
    }
    layout->addLayout(criteria);

    fDataset = new TOracleDataSet(this);
    fDataset->setObjectName(fRegister.DatasetName);
    fDataset->ReadOnly = true;
    fDBServices->AssignConnectionToAll(this);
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
    connect(fGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& AIndex) { Run([this, AIndex] { VelgRad(AIndex.row()); }); });
    layout->addWidget(fGrid, 1);
    fCount = new QLabel(this);
    layout->addWidget(fCount);
}

TfrmFotoRegisterVelger::~TfrmFotoRegisterVelger() = default;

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

void TfrmFotoRegisterVelger::SetCriteriaTexts(const QStringList& i_texts)
{
    for (int i = 0; i < fEdits.size(); ++i)
        fEdits[i]->setText(i_texts.value(i));
}

QString TfrmFotoRegisterVelger::CriterionText(const TCriterion& i_criterion) const
{
    QLineEdit* e = Edit(i_criterion.Edit);
    return e ? e->text() : QString();
}

void TfrmFotoRegisterVelger::UtforSok()
{
    // A fresh assembler for each search.
    fQueryBuilder = std::make_unique<TDOAQueryBuilder>();
    struct Release {
        std::unique_ptr<TDOAQueryBuilder>& b;
        ~Release() { b.reset(); }
    } release{fQueryBuilder};
    fQueryBuilder->CreateBasisAlias(fRegister.Alias, fRegister.Table);
    for (const TCriterion& c : fRegister.Criteria)
        fQueryBuilder->AddFilterExpression_Like(c.Column, CriterionText(c), fRegister.Alias);
    for (const QString& column : fRegister.OrderBy)
        fQueryBuilder->AddOrderBy(column, fRegister.Alias, true);
    fQueryBuilder->AssignToQuery(fDataset);
    // Only the columns of the grid, with their captions; the key is there but hidden.
    auto* captions = static_cast<TQivCaptionModel*>(fCaptions);
    captions->Captions.clear();
    for (int i = 0; i < fDataset->FieldCount(); ++i) {
        const QString name = fDataset->Fields(i)->FieldName();
        bool shown = false;
        for (const TColumn& c : fRegister.GridColumns)
            if (c.Column.compare(name, Qt::CaseInsensitive) == 0) {
                captions->Captions.insert(i, c.Caption);
                shown = true;
            }
        fGrid->setColumnHidden(i, !shown);
    }
    for (int to = 0; to < fRegister.GridColumns.size(); ++to) {
        const int field = FieldIndexOf(fDataset, fRegister.GridColumns[to].Column);
        const int from = fGrid->horizontalHeader()->visualIndex(field);
        if (field >= 0 && from != to)
            fGrid->horizontalHeader()->moveSection(from, to);
    }
    fGrid->resizeColumnsToContents();
    TOracleQuery count;
    fDBServices->AssignConnectionTo(&count);
    count.SetSQL(fQueryBuilder->SQLRowCountQuery());
    fQueryBuilder->DeclareBindsOn(count);
    count.Execute();
    fCount->setText(fRegister.CountText.arg(count.FieldAsInteger(0)));
}

void TfrmFotoRegisterVelger::BlankUt()
{
    for (QLineEdit* e : fEdits)
        e->clear();
}

void TfrmFotoRegisterVelger::LesFraGjeldendeRad()
{
    const QModelIndex current = fGrid->currentIndex();
    if (!fDataset->Active() || fDataset->IsEmpty() || !current.isValid())
        throw Exception(fRegister.NoCurrentRowMessage);
    fDataset->SetRecNo(current.row());
    for (const TCriterion& c : fRegister.Criteria)
        if (QLineEdit* e = Edit(c.Edit))
            e->setText(fDataset->FieldByName(c.Column)->AsString());
}

void TfrmFotoRegisterVelger::VelgRad(int i_row)
{
    QIV_ASSERT(fOnChosen != nullptr);
    fDataset->SetRecNo(i_row);
    fOnChosen(int(fDataset->FieldByName(fRegister.KeyColumn)->AsInteger()));
}

void TfrmFotoRegisterVelger::WithRightsMessage(const std::function<void()>& i_step)
{
    try {
        i_step();
    } catch (const EOracleError& e) {
        if (!fRegister.RightsMessage.isEmpty() && (e.ErrorCode() == 942 || e.ErrorCode() == 1031))
            throw EOracleError(e.ErrorCode(), fRegister.RightsMessage, e.SqlState());
        throw;
    }
}

int TfrmFotoRegisterVelger::NextId()
{
    QivRef<IQivOracleDBServices> oracle = Supports<IQivOracleDBServices>(fDBServices);
    QIV_ASSERT(oracle != nullptr);
    int id = 0;
    WithRightsMessage([&] { id = oracle->GetNextSequenceValue(fRegister.Sequence); });
    return id;
}

void TfrmFotoRegisterVelger::ExecInsert(const QString& i_sql, const QVector<QPair<QString, QVariant>>& i_values)
{
    TOracleQuery insert;
    fDBServices->AssignConnectionTo(&insert);
    insert.SetSQL(i_sql);
    for (const auto& [name, value] : i_values) {
        insert.DeclareVariable(name, value.typeId() == QMetaType::Int ? otInteger : otString);
        insert.SetVariable(name, value);
    }
    const IQivWait wait = QivWaitManager()->Wait();
    WithRightsMessage([&] { insert.Execute(); });
}

void TfrmFotoRegisterVelger::LeggTilNy()
{
    const int id = NextId();
    QIV_ASSERT(id > 0);
    // Each value is bound to a variable named as its column.
    QString columns = fRegister.KeyColumn;
    QString values = u':' + fRegister.KeyColumn;
    QVector<QPair<QString, QVariant>> bound{{fRegister.KeyColumn, id}};
    for (const QString& column : fRegister.InsertOrder) {
        QString text;
        for (const TCriterion& c : fRegister.Criteria)
            if (c.Column == column)
                text = CriterionText(c).trimmed();
        if (text.isEmpty())
            continue;
        columns += QStringLiteral(", ") + column;
        values += QStringLiteral(", :") + column;
        bound.append({column, text});
    }
    // No commit: the new row belongs to the caller's transaction.
    ExecInsert(QStringLiteral("INSERT INTO ") + fRegister.Table + u'(' + columns + QStringLiteral(") VALUES (") + values + u')',
               bound);
    QIV_ASSERT(fOnChosen != nullptr);
    fOnChosen(id);
    accept();
}
