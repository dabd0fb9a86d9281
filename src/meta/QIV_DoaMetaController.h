/*
 * Declares the Oracle form of the meta controller, which holds the main session and the query of
 * the generic-operations package and overrides the steps that need them. Both are set from outside
 * and must be in place before Activate runs.
 */
#pragma once
// The meta controller over an Oracle session.
#include "meta/QIV_MetaController.h"
#include "meta/QIV_Package_MetaData_Pakke.h"

#include <QPointer>

class TOracleSession;

class TQIV_DOAMetaController : public TQIV_MetaController {
    Q_OBJECT
public:
    explicit TQIV_DOAMetaController(QObject* i_owner = nullptr) : TQIV_MetaController(i_owner) {}

    // The main session (not owned).
    TOracleSession* Session() const { return fSession; }
    void SetSession(TOracleSession* i_session) { fSession = i_session; }
    // The query of the generic-operations package, of the owning data module (not owned).
    TOracleQuery* GenericOperationsPackage() const { return fGenericOperationsPackage; }
    void SetGenericOperationsPackage(TOracleQuery* i_package) { fGenericOperationsPackage = i_package; }

    QivRef<IQivMetaData_FieldLayoutManager> CreateFieldLayoutManager() override;
    void BuildImageLists(TdmQivMetadata* i_dataModule) override;
    void Activate() override;
    void ExecuteSessionInitializationStatements(TOracleSession* i_session) override;
    // With i_allowReuse the data set belongs to the application object; without it the caller has
    // to delete it.
    TOracleDataSet* GetDatasetFor(TQivMetaData_Table* i_table, bool i_allowReuse) override;
    void ExecuteMergeEntities(const QivRef<IQivDBServices>& i_dbServices, int i_tableID,
                              const QStringList& i_idsOfEntitiesToMerge, const QString& i_destID) override;
    void SetDBConnectionOnDataset(QObject* i_dataset) override;
    QString ClassName() const override { return QStringLiteral("TQIV_DOAMetaController"); }

private:
    void InternalPackageSetup();

    // A QPointer turns null when its object is destroyed, so the assertions on fSession also catch
    // a session that its owner has deleted.
    QPointer<TOracleSession> fSession;
    QPointer<TOracleQuery> fGenericOperationsPackage;
};
