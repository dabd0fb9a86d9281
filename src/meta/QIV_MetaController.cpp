/*
 * Carries browse requests from the meta controller to its GUI controller and creates the field
 * layout manager and image lists on demand. Requests for a table, by object or by name, end up in
 * TQIV_MetaController::BrowseTable, which passes an arguments object to the GUI controller; an
 * opened browser comes back in that same object. Browsing needs a GUI controller, and also a
 * metadata model when services have to be cloned. Several virtual operations raise an
 * abstract-method error here and need an override in a descendant. The registered browse
 * implementation and the current controller are kept per process.
 */
#include "meta/QIV_MetaController.h"

#include "basis/L1DBBasis.h"
#include "basis/L1basis.h"
#include "basis/QIV_DOABasis.h"
#include "meta/D_QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

#include <QCoreApplication>
#include <memory>

namespace {

// A QPointer, so it turns null when that controller is destroyed; an earlier controller that is
// still alive is not put back.
QPointer<TQIV_MetaController> gCurrentMetaController;

// The function-local static is built on the first call, so registering from another file's static
// initializer works whatever the initialization order.
QivRef<IQIVBrowseImplementation>& BrowseImplementationSlot()
{
    static QivRef<IQIVBrowseImplementation> slot;
    return slot;
}

struct TBrowseImplementationCleanup {
    ~TBrowseImplementationCleanup() { BrowseImplementationSlot().reset(); }
} gBrowseImplementationCleanup;

} // namespace

QivRef<IQIVBrowseImplementation> QivGetBrowseImplementation()
{
    return BrowseImplementationSlot();
}

void QivSetBrowseImplementation(const QivRef<IQIVBrowseImplementation>& i_implementation)
{
    BrowseImplementationSlot() = i_implementation;
}

TQIV_MetaController* QivCurrentMetaController()
{
    return gCurrentMetaController;
}

// ---------------------------------------------------------------------------------------------
// TQivBrowseTableArguments

TQivBrowseTableArguments::TQivBrowseTableArguments(TQivMetaData_Table* i_table,
                                                   const QivRef<IQivDBServices>& i_dbServices)
    : Table(i_table), DBServices(i_dbServices)
{
    QIV_ASSERT(i_table != nullptr);
}

// ---------------------------------------------------------------------------------------------
// TQIVGUIController

QivRef<IQIVObjectViewer> TQIVGUIController::CreateViewerFor(TQivMetaData_Table*, TObjectViewerState)
{
    return nullptr;
}

void TQIVGUIController::CheckMetaController()
{
    if (!fMetaController)
        QivRaiseInternalError(QStringLiteral("GUIControlleren mangler MetaController"),
                              QStringLiteral("TQIVGUIController.CheckMetaController"));
}

// ---------------------------------------------------------------------------------------------
// TQIV_MetaController

TQIV_MetaController::TQIV_MetaController(QObject* i_owner) : QObject(i_owner)
{
    gCurrentMetaController = this;
}

TQIV_MetaController::~TQIV_MetaController() = default;

void TQIV_MetaController::SetActive(bool i_value)
{
    // Setting the value it already has does nothing, so Activate runs only on a change from off to
    // on. Turning off just clears the flag; Activate has no counterpart.
    if (i_value == fActive)
        return;
    if (i_value)
        Activate(); // an exception leaves the controller off
    fActive = i_value;
}

QivRef<IQIVDatabaseConnection> TQIV_MetaController::DBConnection()
{
    QIV_ASSERT(fMetaData != nullptr);
    return fMetaData->GetDBConnection();
}

QivRef<IQivDBServices> TQIV_MetaController::GetDBServices()
{
    QIV_ASSERT(fMetaData != nullptr);
    QivRef<IQivDBServices> services = fMetaData->GetDBServices();
    QIV_ASSERT(services != nullptr);
    return services;
}

QivRef<IQivMetaData_FieldLayoutManager> TQIV_MetaController::GetFieldLayoutManager()
{
    // Created on first use and kept from then on. If creation raises, nothing is stored and the
    // next call tries again.
    if (!fFieldLayoutManager)
        fFieldLayoutManager = CreateFieldLayoutManager();
    return fFieldLayoutManager;
}

QivRef<IQivMetaData_FieldLayoutManager> TQIV_MetaController::CreateFieldLayoutManager()
{
    L1RaiseAbstractMethod(ClassName(), QStringLiteral("CreateFieldLayoutManager"));
}

void TQIV_MetaController::BuildImageLists(TdmQivMetadata*)
{
    L1RaiseAbstractMethod(ClassName(), QStringLiteral("BuildImageLists"));
}

void TQIV_MetaController::EnsureImageLists()
{
    // The small list alone tells whether both are built, as the two are set together below.
    if (fSmallImages)
        return;
    TdmQivMetadata* dataModule = dmQivMetadata();
    // The pointers are stored after this call, so an exception while building leaves them null and
    // the next request builds again.
    BuildImageLists(dataModule);
    fSmallImages = dataModule->metaTableSmallImages;
    fLargeImages = dataModule->metaTableLargeImages;
}

TImageList* TQIV_MetaController::SmallImages()
{
    EnsureImageLists();
    return fSmallImages;
}

TImageList* TQIV_MetaController::LargeImages()
{
    EnsureImageLists();
    return fLargeImages;
}

void TQIV_MetaController::BrowseObject(TQivMetaData_Table* i_table, const QString& i_objectID,
                                       const QivRef<IQIVObjectViewerArgument>& i_argument)
{
    QivRef<IQIVObjectViewerArgument> argument =
        i_argument ? i_argument : QivRef<IQIVObjectViewerArgument>(std::make_shared<TQIVObjectViewerArgument>());
    // Goes the whole way through BrowseTable, so the table has already been browsed when the check
    // below finds that the browser cannot show a single object.
    QivRef<IQIVObjectViewerBrowser> browser = CreateBrowserFor(i_table);
    auto viewing = Supports<IQIVObjectViewerBrowser_WithViewObjectMethod>(browser);
    if (!viewing)
        QivRaiseInternalError(QStringLiteral("For å kunne vise objektet direkte må vieweren implementere "
                                             "IQIVObjectViewerBrowser_WithViewObjectMethod, men det gjør den ikke."),
                              QStringLiteral("TQIV_MetaController.BrowseObject"));
    viewing->ViewObject(i_objectID, argument);
}

void TQIV_MetaController::ExecuteSessionInitializationStatements(TOracleSession*)
{
    L1RaiseAbstractMethod(ClassName(), QStringLiteral("ExecuteSessionInitializationStatements"));
}

TOracleDataSet* TQIV_MetaController::GetDatasetFor(TQivMetaData_Table*, bool)
{
    L1RaiseAbstractMethod(ClassName(), QStringLiteral("GetOpenDatasetFor"));
}

void TQIV_MetaController::ExecuteMergeEntities(const QivRef<IQivDBServices>&, int, const QStringList&, const QString&)
{
    L1RaiseAbstractMethod(ClassName(), QStringLiteral("ExecuteMergeEntities"));
}

void TQIV_MetaController::SetDBConnectionOnDataset(QObject*)
{
    L1RaiseAbstractMethod(ClassName(), QStringLiteral("SetDBConnectionOnDataset"));
}

void TQIV_MetaController::ExecSQL(const QString& i_strSQL)
{
    QivRef<IQIVDatabaseConnection> connection = DBConnection();
    QIV_ASSERT(connection != nullptr);
    connection->ExecSQL(i_strSQL, true);
}

void TQIV_MetaController::CheckGUIController()
{
    // Also true after the GUI controller has been destroyed, since fGUIController is a QPointer.
    if (!fGUIController)
        QivRaiseInternalError(QStringLiteral("MetaControlleren mangler GUIController"),
                              QStringLiteral("TQIV_MetaController.CheckGUIController"));
}

void TQIV_MetaController::BrowseTable(const QivRef<IQivBrowseTableArguments>& i_arguments)
{
    QIV_ASSERT(i_arguments != nullptr);
    // Checked before the arguments are touched, so a missing GUI controller leaves them as they
    // came.
    CheckGUIController();
    // A window opened without services of its own works on its own session and transaction.
    if (!i_arguments->GetDBServices())
        i_arguments->SetDBServices(GetDBServices()->Clone());
    // A clone made above stays in the caller's arguments: browsing again with the same object
    // reuses it, while new arguments without services get another clone.
    fGUIController->BrowseTable(i_arguments);
}

void TQIV_MetaController::BrowseTableByName(const QString& i_tableName, const QString& i_schemaName)
{
    QIV_ASSERT(fMetaData != nullptr);
    TQivMetaData_Table* table = fMetaData->FindTableByName(i_tableName, i_schemaName);
    if (!table)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne tabell med navn: ") + i_tableName,
                              ClassName() + QStringLiteral(".BrowseTableByName"));
    // The services are cloned here already, so BrowseTable finds them set and does not clone
    // again. Opening one table twice by name gives two arguments objects with a clone each.
    BrowseTable(std::make_shared<TQivBrowseTableArguments>(table, GetDBServices()->Clone()));
}

void TQIV_MetaController::BrowseList(const QivRef<IQivDBList>& i_list)
{
    CheckGUIController();
    fGUIController->BrowseList(i_list);
}

QivRef<IQIVObjectViewer> TQIV_MetaController::CreateViewerFor(TQivMetaData_Table* i_table, TObjectViewerState i_state)
{
    CheckGUIController();
    // May answer null: the base GUI controller creates no viewer.
    return fGUIController->CreateViewerFor(i_table, i_state);
}

QivRef<IQIVObjectViewerBrowser> TQIV_MetaController::CreateBrowserFor(TQivMetaData_Table* i_table)
{
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    auto arguments = std::make_shared<TQivBrowseTableArguments>(i_table, services->Clone());
    BrowseTable(arguments);
    // BrowseTable returns nothing, so the browser is read back from the arguments, and is null
    // when the handler did not set it.
    return arguments->GetBrowser();
}

void TQIV_MetaController::FireEvent_ShowObject(const QString& i_tableName, int i_tableID, const QString& i_objectID)
{
    if (OnShowObject)
        OnShowObject(i_tableName, i_tableID, i_objectID);
}
