/*
 * Runs the metadata layer over one Oracle session: it loads the model, gives data sets their SQL
 * and session, and calls the merge procedure of the generic-operations package. The session and
 * the package query must be set before Activate, which registers the loading extensions, builds a
 * new model and hands the package query to the shared Package_PAKKA wrapper. BuildImageLists and
 * ExecuteMergeEntities then work on that model. A merge borrows the package query for the caller's
 * connection and puts its former session back afterwards.
 */
#include "meta/QIV_DoaMetaController.h"

#include "meta/QIV_MetaData_Operations_Imp.h"
#include "meta/QIV_Reports_Imp.h"
#include "meta/QIV_Treeview.h"

#include "basis/L1DOA.h"
#include "basis/L1DebugWindow.h"
#include "basis/QIV_DOABasis.h"
#include "meta/D_QIV_MetaData.h"
#include "meta/QIV_GraphicSymbols.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_ObjectSelector_Imp.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"

#include <QCoreApplication>
#include <memory>

QivRef<IQivMetaData_FieldLayoutManager> TQIV_DOAMetaController::CreateFieldLayoutManager()
{
    return std::make_shared<TQivMetaData_OracleFieldLayoutManager>(GetDBServices());
}

void TQIV_DOAMetaController::BuildImageLists(TdmQivMetadata* i_dataModule)
{
    QIV_ASSERT(i_dataModule != nullptr);
    QIV_ASSERT(fSession != nullptr);
    // The table pictures are built from the model, so Activate has to come first.
    QIV_ASSERT(fMetaData != nullptr);
    i_dataModule->BuildImageListsForMetaTables(fSession, fMetaData.get());
}

void TQIV_DOAMetaController::Activate()
{
    QIV_ASSERT(fSession != nullptr);
    DebugWindow()->xBegin(QStringLiteral("TQIV_DOAMetaController.Activate"));
    // Both ways out call xEnd, so the debug section is closed before an exception travels on.
    try {
        // The loading steps of operations, node types, graphic symbols and reports.
        QivRegisterOperationsWithMetaData();
        QivRegisterTreeviewWithMetaData();
        QivRegisterGraphicSymbolsWithMetaData();
        QivRegisterReportsWithMetaData();
        QivRegisterObjectSelectorFactory();
        QivRef<IQIVDatabaseConnection> connection = std::make_shared<TQIVDatabaseConnection>(fSession, false);
        // The controller lets go of the old model before the new one is created, and fMetaData
        // already refers to the new model while it loads.
        fMetaData.reset();
        QivRef<TQIVMetaData> model = TQIVMetaData::Create();
        fMetaData = model;
        model->BuildFromDatabaseConnection(connection, ApplicationID);
        InternalPackageSetup();
    } catch (...) {
        DebugWindow()->xEnd(QStringLiteral("TQIV_DOAMetaController.Activate"));
        throw;
    }
    DebugWindow()->xEnd(QStringLiteral("TQIV_DOAMetaController.Activate"));
}

void TQIV_DOAMetaController::InternalPackageSetup()
{
    // This is tested only after the model has been built, so a forgotten package query shows up at
    // the end of Activate.
    if (!fGenericOperationsPackage)
        QivRaiseInternalError(QStringLiteral("Mangler GenericOperationsPackage."),
                              ClassName() + QStringLiteral(".InternalPackageSetup"));
    Package_PAKKA()->SetOraclePackage(fGenericOperationsPackage);
    // A package name that was set earlier is kept.
    if (Package_PAKKA()->PackageName().isEmpty())
        Package_PAKKA()->SetPackageName(QStringLiteral("QIV_METADATA.METODER"));
}

void TQIV_DOAMetaController::ExecuteSessionInitializationStatements(TOracleSession* i_session)
{
    QIV_ASSERT(i_session != nullptr);
    // The statements run in list order, each with a query of its own, on the session passed in and
    // not on fSession.
    for (const QString& statement : SessionInitializationStatements) {
        IQivWait wait = QivWaitManager()->Wait();
        TOracleQuery query;
        query.SetSession(i_session);
        query.SetSQL(statement);
        query.Execute();
    }
}

TOracleDataSet* TQIV_DOAMetaController::GetDatasetFor(TQivMetaData_Table* i_table, bool i_allowReuse)
{
    QIV_ASSERT(i_table != nullptr);
    auto* dataset = new TOracleDataSet(i_allowReuse ? QCoreApplication::instance() : nullptr);
    dataset->QueryAllRecords = false;
    // ROWID is named because .* does not include it, and the star carries the table name because
    // Oracle rejects a bare * beside other columns.
    dataset->SetSQL(QStringLiteral("SELECT ROWID, ") + i_table->TableName() + QStringLiteral(".* FROM ") +
                    i_table->TableName());
    // The data set has no session yet; SetDBConnectionOnDataset gives it the main one.
    return dataset;
}

void TQIV_DOAMetaController::ExecuteMergeEntities(const QivRef<IQivDBServices>& i_dbServices, int i_tableID,
                                                  const QStringList& i_idsOfEntitiesToMerge, const QString& i_destID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    TPackage_PAKKA* wrapper = Package_PAKKA();
    QIV_ASSERT(wrapper != nullptr);
    QIV_ASSERT(fMetaData != nullptr);
    TQivMetaData_Table* table = fMetaData->FindTableByID(i_tableID);
    QIV_ASSERT(table != nullptr);
    // The schema name is the first argument of the merge call, so a table without one is refused
    // before the package query is touched.
    if (table->SchemaName().isEmpty())
        QivRaiseInternalError(QStringLiteral("Table.Schemaname egenskapen må være satt før kall."),
                              ClassName() + QStringLiteral("ExecuteMergeEntities"));
    if (!wrapper->OraclePackage())
        wrapper->SetOraclePackage(fGenericOperationsPackage);
    TOracleQuery* package = wrapper->OraclePackage();
    QIV_ASSERT(package != nullptr);
    if (wrapper->PackageName().isEmpty())
        wrapper->SetPackageName(QStringLiteral("METODER"));

    QString joined;
    // Each id is followed by #, the last one too: 12 and 15 give 12#15#, and an empty list gives
    // an empty string.
    for (const QString& id : i_idsOfEntitiesToMerge)
        joined += id + QStringLiteral("#");

    TOracleSession* rememberedSession = package->Session();
    // The package query is shared with other callers, so the destructor puts its session back even
    // when the merge throws.
    struct TRestore {
        TOracleQuery* package;
        TOracleSession* session;
        ~TRestore() { package->SetSession(session); }
    } restore{package, rememberedSession};
    i_dbServices->AssignConnectionTo(package);
    IQivWait wait = QivWaitManager()->Wait();
    wrapper->MERGE_ENTITIES(table->SchemaName(), QVariant(i_tableID), QVariant(joined), QVariant(i_destID));
}

void TQIV_DOAMetaController::SetDBConnectionOnDataset(QObject* i_dataset)
{
    auto* dataset = qobject_cast<TOracleDataSet*>(i_dataset);
    // The cast gives null both for a null pointer and for an object of another type, and neither
    // gets past this point.
    QIV_ASSERT(dataset != nullptr);
    dataset->SetSession(fSession);
}
