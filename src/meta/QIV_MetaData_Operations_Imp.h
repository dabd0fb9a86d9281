#pragma once
// Metadata-defined operations: the operations of an application's tables read from the
// metadata schema, the handlers viewer packages attach to them by name, which of them apply to
// a table and a set of objects, menus of them, confirmation and running. Also the program's own
// handler that calls one stored procedure per object on a session of its own and then lets the
// user keep or undo what it did.
#include "basis/QIV_Interaction.h"
#include "meta/QIV_MetaData.h"

#include <QString>
#include <QVector>

#include <functional>

// ---------------------------------------------------------------------------------------------

class TQivOperationArguments : public TInterfacedObject, public IQivOperationArguments {
public:
    TQivOperationArguments(TQivOperationType i_operationType, const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                           const QivRef<IQivTableObjectIterator>& i_targetObjects);
    QivRef<IQivTableObjectIterator> GetSourceObjects() override { return fSourceObjects; }
    QivRef<IQivTableObjectIterator> GetTargetObjects() override { return fTargetObjects; }
    TQivOperationType GetOperationType() override { return fOperationType; }
    QivRef<IQivOperation> GetOperation() override { return fOperation; }
    void SetOperation(const QivRef<IQivOperation>& i_operation) override { fOperation = i_operation; }

private:
    QivRef<IQivTableObjectIterator> fSourceObjects;
    QivRef<IQivTableObjectIterator> fTargetObjects;
    TQivOperationType fOperationType;
    QivRef<IQivOperation> fOperation;
};

class TQivOperation : public TInterfacedObject, public IQivOperation {
public:
    TQivOperation();
    QivRef<IQivOperationHandler> GetHandler() override { return fHandler; }
    void SetHandler(const QivRef<IQivOperationHandler>& i_handler) override { fHandler = i_handler; }
    QString GetCaption() override { return fCaption; }
    void SetCaption(const QString& i_caption) override { fCaption = i_caption; }
    QString GetSchemaName() override { return fSchemaName; }
    QString GetTableName() override { return fTableName; }
    QString GetName() override { return fName; }
    TQivMetaData_Table* GetTable() override { return fTable; }
    bool GetSupportsRowsToRows() override { return fSupportsRowsToRows; }
    bool GetSupportsRowsToTable() override { return fSupportsRowsToTable; }
    bool GetSupportsOperationOnRows() override { return fSupportsOperationOnRows; }
    bool GetSupportsAllRowsInResultSet() override { return fSupportsAllRowsInResultSet; }
    bool GetIsAvailable() override { return true; }
    int GetInternalID() override { return fInternalID; }
    TQivMetaData_Table* GetSourceTable() override { return fSourceTable; }
    bool GetIsDrastic() override { return fIsDrastic; }
    bool ConfirmAndExecute(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                           const QivRef<IQivTableObjectIterator>& i_targetObjects,
                           TQivOperationType i_operationType) override;
    void Execute(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                 const QivRef<IQivTableObjectIterator>& i_targetObjects, TQivOperationType i_operationType) override;
    bool ConfirmDrastic() override;
    bool Supports(TQivOperationType i_operationType) override;
    void ReadFromDataset(TOracleDataSet* i_dataset, IQIVMetaData* i_metaData) override;

protected:
    TQivMetaData_Table* fTable = nullptr;
    QivRef<IQivOperationHandler> fHandler;
    QString fCaption;
    QString fSchemaName;
    QString fTableName;
    QString fName;
    bool fSupportsRowsToRows = false;
    bool fSupportsRowsToTable = false;
    bool fSupportsOperationOnRows = false;
    bool fSupportsAllRowsInResultSet = false;
    TQivMetaData_Table* fSourceTable = nullptr;
    bool fIsDrastic = false;
    int fInternalID;
};

class TQivOperation_OracleSingleObject : public TQivOperation {
public:
    void ReadFromDataset(TOracleDataSet* i_dataset, IQIVMetaData* i_metaData) override;
    QString OracleProcedureName() const { return fOracleProcedureName; }

private:
    QString fOracleProcedureName;
};

class TQivOperations : public TInterfacedObject, public IQivOperations {
public:
    void Add(const QivRef<IQivOperation>& i_operation) override;
    QivRef<IQivOperation> GetItem(int i_index) override { return fList.at(i_index); }
    int Count() override { return fList.size(); }
    QivRef<IQivOperation> FindByName(const QString& i_schemaName, const QString& i_tableName,
                                     const QString& i_operationName) override;
    QivRef<IQivOperation> FindByTableAndName(TQivMetaData_Table* i_table, const QString& i_operationName) override;
    QivRef<IQivOperation> FindByInternalID(int i_internalID) override;
    bool HasOperationsFor(const QivRef<IQivTableObjectIterator>& i_sourceObjects, TQivOperationType i_operationType,
                          TQivMetaData_Table* i_table) override;
    QivRef<IQivOperations> ListOperationsFor(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                                             const QivRef<IQivTableObjectIterator>& i_targetObjects,
                                             QivRef<IQivOperations>& e_list, TQivOperationType i_operationType,
                                             TQivMetaData_Table* i_table) override;

private:
    // Walks the list as ListOperationsFor does; stops at the first match when i_firstOnly.
    void Collect(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                 const QivRef<IQivTableObjectIterator>& i_targetObjects, TQivOperationType i_operationType,
                 TQivMetaData_Table* i_table, bool i_firstOnly, QVector<QivRef<IQivOperation>>& e_found);
    QVector<QivRef<IQivOperation>> fList;
};

class TQivOperationSystem : public TInterfacedObject, public IQivOperationSystem {
public:
    TQivOperationSystem();
    bool RegisterOperationHandler(const QString& i_schemaName, const QString& i_tableName,
                                  const QString& i_operationName,
                                  const QivRef<IQivOperationHandler>& i_handler) override;
    QivRef<IQivOperations> GetAllOperations() override { return fAllOperations; }
    void LoadOperations(const QivRef<IQIVDatabaseConnection>& i_connection, IQIVMetaData* i_metaData,
                        int i_applicationID) override;
    // The loading over plain database services (LoadOperations runs it).
    void LoadOperationsFrom(IQivDBServices* i_dbServices, IQIVMetaData* i_metaData, int i_applicationID);

private:
    QivRef<IQivOperations> fAllOperations;
};

// Calls one stored procedure per distinct object id in a session of its own, then asks whether
// to keep what it did: OK commits that session, Cancel rolls it back.
class TQivOperationHandler_OracleSingleObject : public TQivOperationBase {
public:
    TQivOperationHandler_OracleSingleObject(const QivRef<IQivDBServices>& i_DBServices,
                                            const QString& i_procedureName, const QString& i_operationTitle);
    ~TQivOperationHandler_OracleSingleObject() override;
    void Execute(const QivRef<IQivOperationArguments>& i_arguments) override;
    // The session the calls run in (empty before the first run).
    QivRef<IQivDBServices> ClonedServices() const { return fDBServicesClone; }
    // The question asked after the calls: "Operasjonen "..." ble utført på ...".
    static QString SaveQuestion(const QString& i_title, int i_objects, int i_rows);

private:
    QivRef<IQivDBServices> fDBServicesOrig;
    QivRef<IQivDBServices> fDBServicesClone;
    QString fProcedureName;
    QString fOperationTitle;
};

// The confirmations asked before an operation runs, each shown in a form of its own. The answer:
// the user confirmed (OK), and for the plain confirmation whether the user ticked that this
// operation is not to be confirmed again during this run (ticked counts whichever button closed it).
class TQivConfirmOperationRequest : public TQivFormRequest {
public:
    QString Caption;
    bool DisableConfirmation = false;
    bool ShowForm() override; // TfrmBekreftOperasjon
};
class TQivConfirmDrasticOperationRequest : public TQivFormRequest {
public:
    QString Caption;
    bool ShowForm() override; // TfrmBekreftDrastiskOperasjon
};

// Asks before the operation runs, unless the user asked earlier in this run not to be asked for
// it; true when confirmed. The operation is asserted.
bool QivConfirmOperation(const QivRef<IQivOperation>& i_operation);
// Asks before a drastic operation runs, every time; true when confirmed.
bool QivConfirmDrasticOperation(const QivRef<IQivOperation>& i_operation);
// Forgets the operations the user asked not to be asked about.
void QivClearOperationExemptions();

// Makes the metadata model create its operation system and load the operations at its step.
// Does nothing while an extension of the kind is registered.
void QivRegisterOperationsWithMetaData();
