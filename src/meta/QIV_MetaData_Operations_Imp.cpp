/*
 * Loads the operations a user can run on table rows, finds those that fit a selection, asks for
 * confirmation and runs them. The metadata extension first installs an empty operation system and
 * later fills it from two queries. Operations from the first query get their handler afterwards
 * through RegisterOperationHandler, while those from the second bring a handler that calls an
 * Oracle procedure. An operation without a handler is never offered by the list. Executing goes
 * from the operation to its handler, which for procedures works on a cloned connection and lets
 * the user decide between commit and rollback. The id counter and the list of exemptions from
 * confirmation are shared by the whole process.
 */
#include "meta/QIV_MetaData_Operations_Imp.h"

#include "basis/L1DBBasis.h"
#include "basis/L1DebugWindow.h"
#include "basis/L1String.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivBatch.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleRoutine.h"

#include <QSet>

#include <memory>

namespace {

// One counter for the whole run: ids 1, 2, 3 ... never reused.
int gOperationCounter = 0;

using TDataSetHolder = std::unique_ptr<TOracleDataSet>;

QString Str(TOracleDataSet* i_ds, const char* i_name)
{
    return i_ds->FieldByName(QLatin1String(i_name))->AsString();
}

bool Flag(TOracleDataSet* i_ds, const char* i_name)
{
    return L1StrToBool(Str(i_ds, i_name));
}

// Narrows the field's integer to int, so it suits ids that fit in 32 bits.
int Int(TOracleDataSet* i_ds, const char* i_name)
{
    return int(i_ds->FieldByName(QLatin1String(i_name))->AsInteger());
}

class TOperationsExtension : public TInterfacedObject, public IQivMetaDataExtension {
public:
    void Create(TQIVMetaData* i_metaData) override
    {
        // Starts out empty; the rows are read in Load, which expects to find this object in place.
        i_metaData->SetOperationSystem(std::make_shared<TQivOperationSystem>());
    }
    void Load(TQIVMetaData* i_metaData) override
    {
        auto system = std::dynamic_pointer_cast<TQivOperationSystem>(i_metaData->GetOperationSystem());
        // When the metadata has no operation system, or one of another class, there is nothing
        // this extension can fill, and loading goes on without operations.
        if (!system)
            return;
        QIV_ASSERT(i_metaData->GetDBServices() != nullptr);
        system->LoadOperationsFrom(i_metaData->GetDBServices().get(), i_metaData, i_metaData->GetApplicationID());
    }
};

} // namespace

// --- Arguments --------------------------------------------------------------------------------

TQivOperationArguments::TQivOperationArguments(TQivOperationType i_operationType,
                                               const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                                               const QivRef<IQivTableObjectIterator>& i_targetObjects)
    : fSourceObjects(i_sourceObjects), fTargetObjects(i_targetObjects), fOperationType(i_operationType)
{
}

// --- Operation --------------------------------------------------------------------------------

TQivOperation::TQivOperation() : fInternalID(++gOperationCounter) {}

bool TQivOperation::Supports(TQivOperationType i_operationType)
{
    // No default branch, so a compiler can warn when a new operation type is added but not
    // handled. A value outside the three cases falls through to the exception.
    switch (i_operationType) {
    case otRowsToRows: return fSupportsRowsToRows;
    case otRowsToTable: return fSupportsRowsToTable;
    case otRows: return fSupportsOperationOnRows;
    }
    throw EAssertionFailed(QStringLiteral("Ukjent operasjonstype (Supports)"));
}

void TQivOperation::Execute(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                            const QivRef<IQivTableObjectIterator>& i_targetObjects, TQivOperationType i_operationType)
{
    // Calling this without a handler is treated as an error, whereas ConfirmAndExecute quietly
    // returns false; check for a handler before calling Execute directly.
    if (!fHandler)
        throw Exception(QStringLiteral("No Operation Handler"));
    auto args = std::make_shared<TQivOperationArguments>(i_operationType, i_sourceObjects, i_targetObjects);
    // The handler learns through the arguments which operation it runs for. SelfRef hands out a
    // shared reference to this object, so operations have to be created with make_shared, as the
    // loader does.
    args->SetOperation(SelfRef<IQivOperation>());
    fHandler->Execute(args);
}

bool TQivOperation::ConfirmAndExecute(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                                      const QivRef<IQivTableObjectIterator>& i_targetObjects,
                                      TQivOperationType i_operationType)
{
    // Tested before the question is put, so the user is not asked to confirm something that cannot
    // run.
    if (!fHandler)
        return false;
    QivRef<IQivOperation> self = SelfRef<IQivOperation>();
    // The drastic question knows no exemptions and is put each time; the ordinary one is skipped
    // for operations the user has exempted.
    const bool confirmed = fIsDrastic ? QivConfirmDrasticOperation(self) : QivConfirmOperation(self);
    if (!confirmed)
        return false;
    Execute(i_sourceObjects, i_targetObjects, i_operationType);
    // True means that the handler returned normally, not that data was changed: the procedure
    // handler also returns normally when there are no objects or when the user declines to save.
    return true;
}

bool TQivOperation::ConfirmDrastic()
{
    QIV_ASSERT(fIsDrastic);
    return QivConfirmDrasticOperation(SelfRef<IQivOperation>());
}

void TQivOperation::ReadFromDataset(TOracleDataSet* i_dataset, IQIVMetaData* i_metaData)
{
    QIV_ASSERT(i_dataset != nullptr);
    QIV_ASSERT(i_metaData != nullptr);
    const int tableID = Int(i_dataset, "TABELL_ID");
    fName = Str(i_dataset, "NAVN");
    fCaption = Str(i_dataset, "TITTEL");
    fSupportsRowsToRows = Flag(i_dataset, "RAD_MOT_RAD");
    fSupportsRowsToTable = Flag(i_dataset, "RAD_MOT_TABELL");
    fSupportsOperationOnRows = Flag(i_dataset, "OPERASJON_PAA_RAD");
    fSupportsAllRowsInResultSet = Flag(i_dataset, "ALLE_RADER_I_RESULTATSETT");
    fIsDrastic = Flag(i_dataset, "ER_DRASTISK");
    fTable = i_metaData->FindTableByID(tableID);
    // A missing table is fatal here. The query picks only tables of the application, so the table
    // is expected to be known; the loader does not catch this, and the rest of the load is
    // abandoned.
    if (!fTable)
        throw Exception(QStringLiteral("Klarte ikke finne tabell for tableID=") + QString::number(tableID) +
                        QStringLiteral(" som burde være assosiert med tabell i forbindelse med operasjon: ") + fName);
    fSchemaName = fTable->SchemaName();
    fTableName = fTable->UnprefixedTableName();
    // The source table is optional. It stays null when the column is null or the table is unknown,
    // and Collect then leaves the decision to the handler's CanHandle.
    fSourceTable = nullptr;
    TOracleField* source = i_dataset->FieldByName(QStringLiteral("KILDE_TABELL_ID"));
    if (!source->IsNull())
        fSourceTable = i_metaData->FindTableByID(int(source->AsInteger()));
}

void TQivOperation_OracleSingleObject::ReadFromDataset(TOracleDataSet* i_dataset, IQIVMetaData* i_metaData)
{
    QIV_ASSERT(i_dataset != nullptr);
    QIV_ASSERT(i_metaData != nullptr);
    const int tableID = Int(i_dataset, "TABELL_ID");
    fName = Str(i_dataset, "NAVN");
    fCaption = Str(i_dataset, "TITTEL");
    fOracleProcedureName = Str(i_dataset, "PROSEDYRENAVN");
    // The view behind these operations is not asked for the support flags, so they are fixed: the
    // procedure takes one object id, which makes this an operation on rows and nothing else.
    fSupportsRowsToRows = false;
    fSupportsRowsToTable = false;
    fSupportsOperationOnRows = true;
    fSupportsAllRowsInResultSet = true;
    fIsDrastic = Flag(i_dataset, "ER_DRASTISK");
    fTable = i_metaData->FindTableByID(tableID);
    // Tolerated, unlike in the base class, because the query for these operations is not limited
    // to the application. The operation stays in the list with a null table, and searches by
    // table, which require a non-null one, never match it.
    if (!fTable) {
        DebugWindow()->Print(QStringLiteral("Klarte ikke finne tabell for tableID=") + QString::number(tableID) +
                             QStringLiteral(" som burde være assosiert med tabell i forbindelse med operasjon: ") +
                             fName +
                             QStringLiteral(" Dette er ok hvis denne tabelleren er irrelevant for denne applikasjonen."));
    } else {
        fSchemaName = fTable->SchemaName();
        fTableName = fTable->UnprefixedTableName();
    }
    fSourceTable = nullptr;
    SetHandler(std::make_shared<TQivOperationHandler_OracleSingleObject>(i_metaData->GetDBServices(),
                                                                         fOracleProcedureName, fCaption));
}

// --- List -------------------------------------------------------------------------------------

void TQivOperations::Add(const QivRef<IQivOperation>& i_operation)
{
    // The searches below dereference each entry without a test, so a null must not get in.
    QIV_ASSERT(i_operation != nullptr);
    fList.append(i_operation);
}

QivRef<IQivOperation> TQivOperations::FindByName(const QString& i_schemaName, const QString& i_tableName,
                                                 const QString& i_operationName)
{
    // Ignores case in all three names and returns the first match in load order; a later operation
    // with the same names is not reachable this way.
    for (const auto& op : std::as_const(fList))
        if (op->GetSchemaName().compare(i_schemaName, Qt::CaseInsensitive) == 0 &&
            op->GetTableName().compare(i_tableName, Qt::CaseInsensitive) == 0 &&
            op->GetName().compare(i_operationName, Qt::CaseInsensitive) == 0)
            return op;
    return nullptr;
}

QivRef<IQivOperation> TQivOperations::FindByTableAndName(TQivMetaData_Table* i_table, const QString& i_operationName)
{
    QIV_ASSERT(i_table != nullptr);
    for (const auto& op : std::as_const(fList))
        if (op->GetTable() == i_table && op->GetName().compare(i_operationName, Qt::CaseInsensitive) == 0)
            return op;
    return nullptr;
}

QivRef<IQivOperation> TQivOperations::FindByInternalID(int i_internalID)
{
    for (const auto& op : std::as_const(fList))
        if (op->GetInternalID() == i_internalID)
            return op;
    return nullptr;
}

// Shared search behind HasOperationsFor and ListOperationsFor. With i_firstOnly it stops at the
// first hit, which is enough to answer whether there is one. Matches are appended to e_found in
// load order, and what it already holds is kept.
void TQivOperations::Collect(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                             const QivRef<IQivTableObjectIterator>& i_targetObjects,
                             TQivOperationType i_operationType, TQivMetaData_Table* i_table, bool i_firstOnly,
                             QVector<QivRef<IQivOperation>>& e_found)
{
    QIV_ASSERT(i_table != nullptr);
    // Operations on rows depend on the table alone, so neither iterator is touched and both may be
    // null; for the other types the source iterator is required.
    if (i_operationType == otRows) {
        for (const auto& op : std::as_const(fList)) {
            if (op->GetTable() == i_table && op->GetHandler() && op->Supports(otRows)) {
                e_found.append(op);
                if (i_firstOnly)
                    return;
            }
        }
        return;
    }
    QIV_ASSERT(i_sourceObjects != nullptr);
    // One arguments object serves the whole loop and is pointed at each operation in turn. A
    // handler must therefore not keep it after CanHandle, since its operation changes with the
    // next round.
    auto args = std::make_shared<TQivOperationArguments>(i_operationType, i_sourceObjects, i_targetObjects);
    TQivMetaData_Table* singleType = i_sourceObjects->GetSingleType();
    for (const auto& op : std::as_const(fList)) {
        args->SetOperation(op);
        if (op->GetTable() != i_table || !op->GetHandler() || !op->Supports(i_operationType))
            continue;
        // A fixed source table settles the matter without asking the handler: an operation with
        // source table A is refused when the selection's single type is B. Without a source table
        // the handler decides.
        bool take = op->GetSourceTable() ? op->GetSourceTable() == singleType : op->GetHandler()->CanHandle(args);
        if (take) {
            e_found.append(op);
            if (i_firstOnly)
                return;
        }
    }
}

bool TQivOperations::HasOperationsFor(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                                      TQivOperationType i_operationType, TQivMetaData_Table* i_table)
{
    QVector<QivRef<IQivOperation>> found;
    // No targets are known at this point, so CanHandle is called with null target objects and has
    // to cope with that.
    Collect(i_sourceObjects, nullptr, i_operationType, i_table, true, found);
    return !found.isEmpty();
}

QivRef<IQivOperations> TQivOperations::ListOperationsFor(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                                                         const QivRef<IQivTableObjectIterator>& i_targetObjects,
                                                         QivRef<IQivOperations>& e_list,
                                                         TQivOperationType i_operationType, TQivMetaData_Table* i_table)
{
    auto list = std::make_shared<TQivOperations>();
    // The out parameter and the return value are the same list, so a change through one is seen
    // through the other. It is a fresh list, but the operations in it are shared with this one.
    e_list = list;
    Collect(i_sourceObjects, i_targetObjects, i_operationType, i_table, false, list->fList);
    return list;
}

// --- System -----------------------------------------------------------------------------------

TQivOperationSystem::TQivOperationSystem() : fAllOperations(std::make_shared<TQivOperations>()) {}

bool TQivOperationSystem::RegisterOperationHandler(const QString& i_schemaName, const QString& i_tableName,
                                                   const QString& i_operationName,
                                                   const QivRef<IQivOperationHandler>& i_handler)
{
    QIV_ASSERT(i_handler != nullptr);
    // The operations must be loaded first, because a handler can only be attached to an operation
    // that is already in the list.
    QivRef<IQivOperation> op = fAllOperations->FindByName(i_schemaName, i_tableName, i_operationName);
    if (!op) {
        DebugWindow()->Warning(QStringLiteral("Fant ikke Operasjon med navn: ") + i_operationName +
                               QStringLiteral(" (og riktig skjema og tabellnavn)"));
        return false;
    }
    // Replaces any earlier handler of the operation, including the one that a single-object
    // operation was loaded with.
    op->SetHandler(i_handler);
    return true;
}

void TQivOperationSystem::LoadOperations(const QivRef<IQIVDatabaseConnection>& i_connection, IQIVMetaData* i_metaData,
                                         int i_applicationID)
{
    QIV_ASSERT(i_connection != nullptr);
    LoadOperationsFrom(i_connection.get(), i_metaData, i_applicationID);
}

// Appends to the operations already held and does not clear them, so a second load on the same
// system would list each operation twice, with new internal ids.
void TQivOperationSystem::LoadOperationsFrom(IQivDBServices* i_dbServices, IQIVMetaData* i_metaData,
                                             int i_applicationID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_metaData != nullptr);
    {
        // The inner scope closes the first dataset before the second one is opened.
        TDataSetHolder ds(i_dbServices->OpenDataSet(
            QStringLiteral("SELECT * FROM SKJEMA__OPERASJON WHERE TABELL_ID IN (SELECT TABELL_ID FROM "
                           "MA_SKJEMA__TABELL_FOR_APPL WHERE APPLIKASJON_ID = ") +
            QString::number(i_applicationID) + QStringLiteral(")")));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            auto op = std::make_shared<TQivOperation>();
            op->ReadFromDataset(ds.get(), i_metaData);
            fAllOperations->Add(op);
        }
    }
    TDataSetHolder ds(i_dbServices->OpenDataSet(
        QStringLiteral("SELECT navn, tittel, bruker_dokumentasjon, er_drastisk, tabell_id, prosedyrenavn FROM "
                       "QIV_METADATA.v_operasjon_imp_enkeltobjekt")));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto op = std::make_shared<TQivOperation_OracleSingleObject>();
        // A row that cannot be read costs only that operation: it is reported as a warning, and
        // the continue skips the Add so that no half-filled operation enters the list.
        try {
            op->ReadFromDataset(ds.get(), i_metaData);
        } catch (const std::exception& e) {
            DebugWindow()->Warning(QStringLiteral("Exception under lesing av operationsmetadata: ") +
                                   QString::fromUtf8(e.what()));
            continue;
        }
        fAllOperations->Add(op);
    }
}

// --- Single-object handler --------------------------------------------------------------------

TQivOperationHandler_OracleSingleObject::TQivOperationHandler_OracleSingleObject(
    const QivRef<IQivDBServices>& i_DBServices, const QString& i_procedureName, const QString& i_operationTitle)
    : fDBServicesOrig(i_DBServices), fProcedureName(i_procedureName), fOperationTitle(i_operationTitle)
{
    QIV_ASSERT(fDBServicesOrig != nullptr);
    QIV_ASSERT(!fProcedureName.isEmpty());
}

TQivOperationHandler_OracleSingleObject::~TQivOperationHandler_OracleSingleObject() = default;

// The endings follow the counts: 1 and 1 give "1 objekt (1 rad)", 3 and 5 give "3 objekter (5
// rader)", and 0 takes the plural as well.
QString TQivOperationHandler_OracleSingleObject::SaveQuestion(const QString& i_title, int i_objects, int i_rows)
{
    auto s = [](int k) { return k == 1 ? QString() : QStringLiteral("er"); };
    return QStringLiteral("Operasjonen \"") + i_title + QStringLiteral("\" ble utført på ") +
           QString::number(i_objects) + QStringLiteral(" objekt") + s(i_objects) + QStringLiteral(" (") +
           QString::number(i_rows) + QStringLiteral(" rad") + s(i_rows) + QStringLiteral(").") +
           QStringLiteral("\r\n\r\n") + QStringLiteral("Er du sikker på at du ønsker å lagre dette?");
}

// Runs the procedure for the distinct target objects in one transaction, then asks whether to keep
// the result. Returning normally covers a commit, a declined save and an empty selection; failures
// come out as exceptions after a rollback attempt.
void TQivOperationHandler_OracleSingleObject::Execute(const QivRef<IQivOperationArguments>& i_arguments)
{
    QIV_ASSERT(i_arguments != nullptr);
    // Made at the first run and kept for later ones. Since the commit and rollback below act on
    // this clone, the transaction of the original services is not touched.
    if (!fDBServicesClone)
        fDBServicesClone = fDBServicesOrig->Clone();
    auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(fDBServicesClone);
    QIV_ASSERT(doa != nullptr);
    TOracleSession* session = doa->GetSession();

    // Each object once, in the order of the rows.
    QStringList ids;
    int rows = 0;
    if (QivRef<IQivTableObjectIterator> targets = i_arguments->GetTargetObjects()) {
        QSet<QString> seen;
        for (targets->First(); !targets->GetEOF(); targets->Next()) {
            // Counts rows before duplicates and empty ids are dropped. Rows with ids A, A and B
            // give rows = 3 and two objects, and both numbers appear in the question about saving.
            ++rows;
            const QString id = targets->GetID();
            if (!id.isEmpty() && !seen.contains(id)) {
                seen.insert(id);
                ids << id;
            }
        }
    }
    // Also the way out when there are no target objects at all; no window is opened and no
    // transaction work is done.
    if (ids.isEmpty())
        return;

    // The procedure runs object by object in the window for long work, on the operation's own
    // session, which nothing else uses meanwhile; the first failure ends it.
    const TOracleRoutine procedure =
        TOracleRoutine(QString(), QString(), fProcedureName, TOracleCallLayout::Positional).In(QStringLiteral("object_id"), otString);
    // Shared between the work function and the code after the window, so the outcome of each
    // object can still be read when the work has ended.
    auto result = std::make_shared<TQivBatchResult>();
    TQivTaskWindowRequest request;
    request.Caption = fOperationTitle;
    request.Message = QStringLiteral("Utfører operasjonen \"%1\"").arg(fOperationTitle);
    request.Session = session;
    // Captures copies of the routine, the ids and the result pointer instead of references to
    // locals. The session is a plain pointer, kept valid by the clone that this handler holds.
    request.Work = [session, procedure, ids, result](TQivTaskContext& ctx) {
        TOracleQuery query;
        query.SetSession(session);
        *result = QivRunBatch(
            ctx, ids,
            [&](TQivBatchItem& item) {
                try {
                    procedure.Call(query, {item.Name});
                } catch (const EOracleError& e) {
                    // Both conditions are needed. A cancelled statement counts as a stop only if
                    // the user asked for one; a cancellation with another cause is rethrown and
                    // ends up as a failure of the object.
                    if (e.ErrorCode() == OraCode::Cancelled && ctx.Canceled())
                        throw EAbort(); // the stop broke the statement
                    throw;
                }
            },
            true);
    };
    QivInteraction().ExecuteForm(request);
    const TQivTaskOutcome outcome = request.Outcome;

    auto rollback = [&] {
        // An error from the rollback is swallowed so that it does not hide the failure that led
        // here.
        try {
            fDBServicesClone->Rollback();
        } catch (const std::exception&) {
        }
    };
    // Building the exception also rolls back, so each throw of failure(...) below undoes the
    // uncommitted work first.
    auto failure = [&](const QString& AReason) {
        rollback();
        return Exception(QStringLiteral("Klarte ikke utføre operasjonen som kaller Oarcle prosedyren: ") +
                         fProcedureName + QStringLiteral(" fordi: ") + QStringLiteral("\r\n\r\n") + AReason);
    };
    // Looked at before the outcome of the whole task, since an item's message names the cause more
    // closely. One failure undoes everything: if the third of five objects fails, the first two
    // are rolled back with it.
    for (const TQivBatchOutcome& item : std::as_const(result->Items))
        if (item.State == TQivBatchOutcome::bsFailed)
            throw failure(item.Message);
    if (outcome.State == TQivTaskOutcome::tsFailed)
        throw failure(outcome.Error);
    // After a stop the user decides about the objects that were done.
    const int done = result->CountOf(TQivBatchOutcome::bsDone);
    // Nothing was completed, so there is nothing to ask about. An interrupted run leaves through
    // EAbort so that callers do not take it for a finished one.
    if (done == 0) {
        rollback();
        if (outcome.State != TQivTaskOutcome::tsDone)
            throw EAbort();
        return;
    }
    // After a stop the row count of the finished objects is not known, so the object count stands
    // in for it: 10 rows over 4 objects, stopped after 2, are reported as 2 objects and 2 rows.
    const bool keep = QivAskOkCancel(SaveQuestion(fOperationTitle, done, result->Stopped ? done : rows));
    // Taken after the question has been answered, so the wait state covers the commit or rollback
    // and not the user's thinking time; it lasts until the function is left.
    IQivWait wait = QivWaitManager()->Wait();
    try {
        if (keep)
            fDBServicesClone->Commit();
        else
            fDBServicesClone->Rollback();
    } catch (const std::exception& e) {
        // A failed commit is rolled back as well, so the cloned session does not carry the changes
        // into the next run.
        throw failure(QString::fromUtf8(e.what()));
    }
}

namespace {
// Internal ids (decimal text) of the operations the user asked not to be asked about again.
QStringList& Exemptions()
{
    // Created at the first call and kept until the program ends; returned by reference so that
    // callers change the one shared list.
    static QStringList list;
    return list;
}
} // namespace

bool TQivConfirmOperationRequest::ShowForm()
{
    return QivShowRegisteredForm(*this);
}

bool TQivConfirmDrasticOperationRequest::ShowForm()
{
    return QivShowRegisteredForm(*this);
}

bool QivConfirmOperation(const QivRef<IQivOperation>& i_operation)
{
    QIV_ASSERT(i_operation != nullptr);
    // The internal id is unique within a run, whereas names may repeat across tables. It is handed
    // out anew at each start, so an exemption cannot usefully outlive the run.
    const QString id = QString::number(i_operation->GetInternalID());
    if (Exemptions().contains(id))
        return true;
    TQivConfirmOperationRequest request;
    request.Caption = i_operation->GetCaption();
    const bool ok = QivInteraction().ExecuteForm(request);
    if (request.DisableConfirmation && !Exemptions().contains(id))
        Exemptions().append(id);
    return ok;
}

// Consults no exemptions and offers no way to add one; the answer of the form is returned as it
// is.
bool QivConfirmDrasticOperation(const QivRef<IQivOperation>& i_operation)
{
    QIV_ASSERT(i_operation != nullptr);
    TQivConfirmDrasticOperationRequest request;
    request.Caption = i_operation->GetCaption();
    return QivInteraction().ExecuteForm(request);
}

void QivClearOperationExemptions()
{
    // After this the ordinary confirmations are asked again for all operations.
    Exemptions().clear();
}

void QivRegisterOperationsWithMetaData()
{
    // Repeated calls are harmless: an extension that is already registered for operations stays in
    // place and is not replaced.
    if (!QivMetaDataExtension(mekOperations))
        QivRegisterMetaDataExtension(mekOperations, std::make_shared<TOperationsExtension>());
}
