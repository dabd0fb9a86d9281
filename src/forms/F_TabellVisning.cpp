/*
 * Shows the rows of a table or a saved list in a grid and keeps the table's object viewer, on a
 * second tab, in step with the grid. BrowseTable constructs the window and then calls
 * InternalBrowseTable, which sets the controller and table id that nearly all later calls need;
 * BrowseList does the same and then narrows the rows with ShowList. Each load of rows ends in
 * ShowRows, which takes the SQL text that selects the keys. An EAbort from the viewer means that
 * it keeps its object, and the window then stays or goes back to where it was. On the way out the
 * viewer and the dataset go before the session they use.
 */
#include "forms/F_TabellVisning.h"

#include "basis/L1DebugWindow.h"
#include "basis/L1misc.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "forms/Fra_ApplicationInfo.h"
#include "forms/QIV_ApplicationInfo.h"
#include "meta/QIV_GraphicSymbols.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The window's browser, as its viewer sees it: steps through the rows of the grid.
class TTableWindowBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser_WithViewObjectMethod {
public:
    explicit TTableWindowBrowser(TfrmTabellVisning* AForm) : fForm(AForm) {}
    bool GotoNextObject(bool) override { return fForm && fForm->MoveBy(1); }
    bool GotoPreviousObject(bool) override { return fForm && fForm->MoveBy(-1); }
    void BrowseObjects(const QStringList& i_objectIDs) override
    {
        if (!fForm)
            return;
        // The ids are written as literals, so no text of theirs becomes SQL.
        QStringList literals;
        // Quotes are doubled inside the literal: the id O'Neil becomes 'O''Neil', and the ids A1
        // and B2 give 'A1','B2' for the IN clause. An empty list must not reach ShowRows as empty
        // text, which would mean the whole table, so a query without rows takes its place.
        for (const QString& id : i_objectIDs)
            literals << QLatin1Char('\'') + QString(id).replace(QLatin1Char('\''), QStringLiteral("''")) +
                            QLatin1Char('\'');
        fForm->ShowRows(literals.isEmpty() ? QStringLiteral("select null from dual where 1 = 0")
                                           : literals.join(QLatin1Char(',')));
    }
    QivRef<IQivDBServices> GetDBServices() override { return fForm ? fForm->DBServices() : nullptr; }
    void ViewObject(const QString& AObjectID, const QivRef<IQIVObjectViewerArgument>& ACustomArgument) override
    {
        if (fForm)
            fForm->ViewObject(AObjectID, ACustomArgument);
    }

private:
    // A viewer may hold the browser longer than the window lives. The pointer then turns null, and
    // the methods answer False or null or do nothing.
    QPointer<TfrmTabellVisning> fForm;
};

// The grid's column titles: the display names of the metadata.
class TDisplayLabels : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Sections without a label, or beyond the end of the list, fall back to the heading of the
    // dataset's own model.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < Labels.size() &&
            !Labels[section].isEmpty())
            return Labels[section];
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QStringList Labels;
};

} // namespace

TfrmTabellVisning* TfrmTabellVisning::BrowseTable(TQIV_MetaController* i_controller,
                                                  const QivRef<IQivBrowseTableArguments>& i_arguments, TKind i_kind)
{
    TL1DebugSection section(QStringLiteral("BrowseTable"));
    QIV_ASSERT(i_arguments != nullptr);
    QIV_ASSERT(i_controller != nullptr);
    QIV_ASSERT(i_controller->MetaData() != nullptr);
    QIV_ASSERT(i_controller->GetDBServices() != nullptr);
    IQivWait wait = QivWaitManager()->Wait();
    QivRef<IQivDBServices> services = i_arguments->GetDBServices();
    if (!services)
        services = i_controller->GetDBServices()->Clone();
    TQivMetaData_Table* table = i_arguments->GetTable();
    QIV_ASSERT(table != nullptr);
    // Done before the window is made, because opening it already selects from the table through
    // these services.
    QivEnableRolesForMetaTable(services, table);
    auto* form = new TfrmTabellVisning(services, table, i_kind);
    // Until it is shown as an MDI child the form has no parent, so a failure has to delete it
    // here.
    try {
        form->InternalBrowseTable(i_controller, i_arguments);
    } catch (...) {
        delete form;
        throw;
    }
    QivShowAsMdiChild(form, QSize(910, 648));
    return form;
}

TfrmTabellVisning* TfrmTabellVisning::BrowseList(TQIV_MetaController* i_controller, const QivRef<IQivDBList>& i_list)
{
    QIV_ASSERT(i_controller != nullptr);
    QIV_ASSERT(i_controller->MetaData() != nullptr);
    QIV_ASSERT(i_list != nullptr);
    TQivMetaData_Table* table = i_controller->MetaData()->FindTableByID(i_list->GetTableId());
    if (!table)
        throw Exception(QStringLiteral("Fant ikke tilhørende tabell"));
    // The list gets a session of its own.
    TfrmTabellVisning* form =
        BrowseTable(i_controller, std::make_shared<TQivBrowseTableArguments>(table, nullptr), tkSearchForm);
    // BrowseTable has already shown the window with all rows of the table, so a failure now closes
    // it as a window instead of deleting the bare object.
    try {
        form->ShowList(i_list);
    } catch (...) {
        form->close();
        throw;
    }
    return form;
}

// Builds the widgets and binds the dataset to the session, but runs no query on the table. The
// table is used here only for its schema; the controller and the table id come with
// InternalBrowseTable, and until then GetCurrentTable asserts.
TfrmTabellVisning::TfrmTabellVisning(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table,
                                     TKind i_kind, QWidget* AParent)
    : QWidget(AParent), fKind(i_kind)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_table != nullptr);
    setObjectName(QStringLiteral("frmTabellVisning"));
    // The whole session resolves unqualified names in the table's schema, as the viewers expect.
    if (!i_table->SchemaName().isEmpty())
        if (auto oracle = Supports<IQivOracleDBServices>(i_dbServices))
            oracle->SetCurrentSchema(i_table->SchemaName());
    fDBServices = i_dbServices;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    layout->addWidget(PageControl2);

    tshTableView = new QWidget(PageControl2);
    tshTableView->setObjectName(QStringLiteral("tshTableView"));
    auto* pageLayout = new QVBoxLayout(tshTableView);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    Header1 = new QLabel(tshTableView);
    Header1->setObjectName(QStringLiteral("Header1"));
    Header1->setContentsMargins(8, 4, 8, 4);
    pageLayout->addWidget(Header1);
    Grid1 = new QTableView(tshTableView);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setAlternatingRowColors(true);
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 6);
    pageLayout->addWidget(Grid1);
    PageControl2->addTab(tshTableView, QStringLiteral("Søking"));

    OracleDataSet1 = new TOracleDataSet(this);
    OracleDataSet1->setObjectName(QStringLiteral("OracleDataSet1"));
    // Rows are fetched as they are needed, so the model may hold fewer rows than the query has.
    // MoveBy relies on this when it fetches more.
    OracleDataSet1->QueryAllRecords = false;
    OracleDataSet1->ReadOnly = true;
    fDBServices->AssignConnectionTo(OracleDataSet1);
    fModel = new TOracleDataSetModel(OracleDataSet1, this);
    // The proxy sits between the dataset's model and the grid. ShowRows casts the grid's model
    // back to this class, so another model must not be set on the grid without changing that cast.
    auto* labels = new TDisplayLabels(this);
    labels->setSourceModel(fModel);
    Grid1->setModel(labels);
    connect(Grid1, &QAbstractItemView::activated, this, [this] {
        if (ObjectViewer())
            ViewObject(CurrentObjectId(), nullptr);
        else
            QivTell(QivNoSingleViewerText);
    });
    // Connected after the first tab was added, since adding it changes the current page and would
    // otherwise call PageChanged on a half-built window.
    connect(PageControl2, &QTabWidget::currentChanged, this, &TfrmTabellVisning::PageChanged);

    fObjectViewerBrowser = std::make_shared<TTableWindowBrowser>(this);
}

TfrmTabellVisning::~TfrmTabellVisning()
{
    TL1DebugSection section(QStringLiteral("TfrmTabellVisning.Destroy"));
    // The viewer and the grid's rows go before the session they live on.
    fViewerHost.Release();
    // The grid lets go of its model before the dataset behind it is deleted. Qt would delete the
    // dataset as a child only after the members, the session reference among them, are gone.
    Grid1->setModel(nullptr);
    delete OracleDataSet1;
    OracleDataSet1 = nullptr;
    fObjectViewerBrowser.reset();
    fCurrentList.reset();
    fDBServices.reset();
}

// The table is looked up by its id at each call and no pointer to it is kept. Valid only after
// InternalBrowseTable has set the controller and the id.
TQivMetaData_Table* TfrmTabellVisning::GetCurrentTable() const
{
    QIV_ASSERT(fController != nullptr && fController->MetaData() != nullptr);
    QIV_ASSERT(fTableID != 0);
    TQivMetaData_Table* table = fController->MetaData()->FindTableByID(fTableID);
    QIV_ASSERT(table != nullptr);
    return table;
}

void TfrmTabellVisning::InternalBrowseTable(TQIV_MetaController* i_controller,
                                            const QivRef<IQivBrowseTableArguments>& i_arguments)
{
    QIV_ASSERT(i_controller != nullptr);
    QIV_ASSERT(i_arguments != nullptr);
    fCurrentList.reset();
    TL1DebugSection section(QStringLiteral("InternalBrowseTable"));
    i_arguments->SetBrowser(fObjectViewerBrowser);
    // The controller and the table id must be set before ShowRows below, which builds its SQL and
    // column titles from GetCurrentTable.
    fController = i_controller;
    TQivMetaData_Table* table = i_arguments->GetTable();
    QIV_ASSERT(table != nullptr);
    fTableID = table->ID();
    setWindowTitle(table->DisplayName());
    Header1->setText(table->DisplayName());
    Header1->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12pt; "
                                          "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                          "stop:0 #1f3f9f, stop:1 #8fa8e0);"));
    if (TImageList* images = fController->MetaTableImagelist();
        images && table->ImageIndex() >= 0 && table->ImageIndex() < images->Count())
        setWindowIcon(images->Icon(table->ImageIndex()));
    // Without a GUI controller or a viewer for the table, fViewerPage stays null and the window
    // works as a grid alone; the methods that use the viewer test for this.
    if (fController->GUIController())
        if (QivRef<IQIVObjectViewer> viewer = fController->CreateViewerFor(table, vsViewingNothing)) {
            fViewerHost.Attach(viewer, fObjectViewerBrowser);
            fViewerPage = fViewerHost.Control();
            PageControl2->addTab(fViewerPage, table->ObjectViewerTabsheetCaption());
            PageControl2->setCurrentWidget(tshTableView);
        }
    ShowRows(QString());
    // Only an empty page is added here; PageChanged fills it when the user first enters it.
    if (QivHasApplicationInfo(fDBServices, fTableID, fController->ApplicationID, QivApplicationInfoPlatform)) {
        fApplicationInfoTabSheet = new QWidget(PageControl2);
        fApplicationInfoTabSheet->setObjectName(QStringLiteral("ApplicationInfoTabSheet"));
        PageControl2->addTab(fApplicationInfoTabSheet, QStringLiteral("Info"));
    }
}

// For a table T with key ID and the ids 1,2 the result is SELECT t.* FROM T t WHERE t.ID IN (1,2)
// ORDER BY t.ID. The ids text, literals or a subquery, goes in unchanged, so the caller must have
// quoted it. A single key field is required only for this filter; without one the full table is
// read unordered.
QString TfrmTabellVisning::SelectSQL(const QString& i_idsSQL) const
{
    TQivMetaData_Table* table = GetCurrentTable();
    TQivMetaData_Field* key = table->FindSinglePrimaryKeyField();
    QString sql = QStringLiteral("SELECT t.* FROM ") + table->PrefixedOrUnprefixedTableName() + QStringLiteral(" t");
    if (!i_idsSQL.isEmpty()) {
        key = table->MustFindSinglePrimaryKeyField(QStringLiteral("TfrmTabellVisning.ShowRows"));
        sql += QStringLiteral(" WHERE t.") + key->FieldName() + QStringLiteral(" IN (") + i_idsSQL +
               QLatin1Char(')');
    }
    if (key)
        sql += QStringLiteral(" ORDER BY t.") + key->FieldName();
    return sql;
}

void TfrmTabellVisning::ShowRows(const QString& i_idsSQL)
{
    IQivWait wait = QivWaitManager()->Wait();
    OracleDataSet1->Close();
    OracleDataSet1->SetSQL(SelectSQL(i_idsSQL));
    OracleDataSet1->Open();
    auto* labels = static_cast<TDisplayLabels*>(Grid1->model());
    // The labels are matched to the columns of the result, which are known only once the dataset
    // is open. Changing the list tells the header nothing, hence the signal after it.
    labels->Labels = QivDisplayLabelsFromMetaData(OracleDataSet1, GetCurrentTable());
    Q_EMIT labels->headerDataChanged(Qt::Horizontal, 0, qMax(0, labels->columnCount() - 1));
    // Making the first row current gives CurrentObjectId a value at once. An empty result has no
    // current row, and CurrentRow answers -1.
    if (labels->rowCount() > 0)
        Grid1->setCurrentIndex(labels->index(0, 0));
    Grid1->resizeColumnsToContents();
}

void TfrmTabellVisning::ShowList(const QivRef<IQivDBList>& i_list)
{
    QIV_ASSERT(i_list != nullptr);
    fCurrentList = i_list;
    // Green marks a list, where a whole table has a blue header. A list without a name keeps the
    // table's title.
    Header1->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12pt; "
                                          "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                          "stop:0 #1f7f2f, stop:1 #8fd09a);"));
    if (!i_list->GetName().isEmpty()) {
        Header1->setText(i_list->GetName());
        setWindowTitle(i_list->GetName());
    }
    ShowRows(i_list->GetObjectIDsSQLQuery());
}

int TfrmTabellVisning::RowCount() const
{
    // Counts the rows the model holds now, which can be fewer than the query would give.
    return Grid1->model()->rowCount();
}

int TfrmTabellVisning::CurrentRow() const
{
    return Grid1->currentIndex().isValid() ? Grid1->currentIndex().row() : -1;
}

// The proxy keeps the row order of the dataset, so the grid's row number can be used on the
// dataset directly. The answer is also empty when the table has no single key field or the result
// lacks its column.
QString TfrmTabellVisning::CurrentObjectId() const
{
    TQivMetaData_Field* key = GetCurrentTable()->FindSinglePrimaryKeyField();
    TOracleField* field = key ? OracleDataSet1->FindField(key->FieldName()) : nullptr;
    const int row = CurrentRow();
    if (!field || row < 0)
        return QString();
    return OracleDataSet1->FieldValue(row, field->Index()).toString();
}

bool TfrmTabellVisning::MoveBy(int i_distance)
{
    QAbstractItemModel* model = Grid1->model();
    // With no current row a step of 1 gives -1 + 1 = 0, the first row; a step of -1 from row 0
    // gives -1 and is refused.
    const int row = CurrentRow() + i_distance;
    if (row < 0)
        return false;
    // With 50 rows loaded and row 49 current, a step of 1 asks for row 50, so rows are fetched
    // until that one exists or the query has no more.
    while (row >= model->rowCount() && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    if (row >= model->rowCount())
        return false;
    const int from = CurrentRow();
    // The grid moves first, because CurrentObjectId reads the id from the current row. The column
    // is -1 when nothing is current, so it is raised to 0.
    Grid1->setCurrentIndex(model->index(row, qMax(0, Grid1->currentIndex().column())));
    if (QivRef<IQIVObjectViewer> viewer = ObjectViewer()) {
        try {
            viewer->ViewObject(CurrentObjectId(), nullptr);
        } catch (const EAbort&) {
            // The viewer keeps its object: so does the grid.
            Grid1->setCurrentIndex(model->index(from, qMax(0, Grid1->currentIndex().column())));
            return false;
        }
    }
    return true;
}

void TfrmTabellVisning::ViewObject(const QString& i_objectID, const QivRef<IQIVObjectViewerArgument>& i_argument)
{
    QivRef<IQIVObjectViewer> viewer = ObjectViewer();
    if (!viewer) {
        QivTell(QivNoSingleViewerText);
        return;
    }
    try {
        viewer->ViewObject(i_objectID, i_argument);
    } catch (const EAbort&) {
        return;
    }
    // The flag keeps PageChanged out while the page is switched. It would otherwise load the
    // object of the grid's current row over the one asked for here, which can be a different one.
    // As PageChanged then records nothing, fShownPage is set by hand.
    fChangingPage = true;
    PageControl2->setCurrentWidget(fViewerPage);
    fShownPage = PageControl2->currentIndex();
    fChangingPage = false;
}

// Qt signals after the tab has changed, so the page being left is known only from fShownPage. A
// refusal is carried out by switching back: going from page 0 to 1 and refused, the window returns
// to 0 with the flag set, so that the second change asks nobody.
void TfrmTabellVisning::PageChanged(int AIndex)
{
    if (fChangingPage)
        return;
    QWidget* leaving = PageControl2->widget(fShownPage);
    QWidget* entering = PageControl2->widget(AIndex);
    auto events = Supports<IQIVObjectViewer_VisibleAndInvisibleEvents>(ObjectViewer());
    bool allow = true;
    // The test for a null fViewerPage matters in a window without a viewer, where a missing page
    // would otherwise compare equal to it.
    if (events && leaving == fViewerPage && fViewerPage)
        events->BeforeInvisible(allow);
    if (allow && events && entering == fViewerPage && fViewerPage)
        events->BeforeVisible(allow);
    if (!allow) {
        fChangingPage = true;
        PageControl2->setCurrentIndex(fShownPage);
        fChangingPage = false;
        return;
    }
    fShownPage = AIndex;
    if (entering == fViewerPage && fViewerPage) {
        const QString id = CurrentObjectId();
        // The viewer is loaded only if it shows another object than the current row. One without
        // IQIVObjectViewerEx cannot tell what it shows, so it is loaded each time its page is
        // entered.
        auto shown = Supports<IQIVObjectViewerEx>(ObjectViewer());
        if (!id.isEmpty() && (!shown || shown->GetObjectId() != id)) {
            try {
                ObjectViewer()->ViewObject(id, nullptr);
            } catch (const EAbort&) {
            }
        }
    }
    // Built on the first entry only; the pointer being set keeps later entries from making a
    // second frame and layout.
    if (entering == fApplicationInfoTabSheet && fApplicationInfoTabSheet && !fApplicationInfo) {
        fApplicationInfo = new TfraApplicationInfo(fApplicationInfoTabSheet);
        auto* layout = new QVBoxLayout(fApplicationInfoTabSheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(fApplicationInfo);
        fApplicationInfo->Init(fDBServices, GetCurrentTable(), fController->ApplicationID, QivApplicationInfoPlatform);
        // Errors are reported here because an exception must not travel out through Qt's signal
        // handling. An abort is passed over without a message.
        try {
            fApplicationInfo->ShowInfo();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            QivError(e.Message());
        }
    }
}

void TfrmTabellVisning::closeEvent(QCloseEvent* AEvent)
{
    TL1DebugSection section(QStringLiteral("TabellVisning.FormCloseQuery"));
    bool mayClose = true;
    // An abort means that the viewer wants to stay open, so the close is refused. After any other
    // error mayClose is still true and the window closes once the message has been shown.
    try {
        mayClose = fViewerHost.CloseQuery();
    } catch (const EAbort&) {
        mayClose = false;
    } catch (const Exception& e) {
        // A viewer that fails here must not hold the window for ever.
        QivError(e.Message());
    }
    if (!mayClose) {
        AEvent->ignore();
        return;
    }
    // The viewer is let go at closing, as the window object itself may live on for a while. The
    // destructor calls Release again, so that call has to bear being repeated.
    fViewerHost.Release();
    fCurrentList.reset();
    AEvent->accept();
}
