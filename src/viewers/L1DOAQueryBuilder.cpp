/*
 * Hands the assembled select and its binds to an Oracle dataset, or just the binds to a query
 * whose text the caller has set.
 */
#include "viewers/L1DOAQueryBuilder.h"

#include "basis/QIV_Basis.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"

TDOAQueryBuilder::TDOAQueryBuilder(QObject* i_Owner) : TCustomQueryBuilder(i_Owner)
{
    SetDatabaseEngine(deOracle);
}

void TDOAQueryBuilder::AssignToQuery(TOracleDataSet* i_query)
{
    QIV_ASSERT(i_query != nullptr);
    const IQivWait wait = QivOnGuiThread() ? QivWaitManager()->Wait() : IQivWait();
    i_query->Close();
    i_query->SetSQL(SQLSelectQuery());
    // Drops the variables of the dataset's previous statement. The new ones are declared as
    // strings, since the builder's filters bind nothing but text.
    i_query->DeleteVariables();
    for (const auto& [name, value] : BindValues()) {
        i_query->DeclareVariable(name, otString);
        i_query->SetVariable(name, value);
    }
    i_query->Open();
}

void TDOAQueryBuilder::DeclareBindsOn(TOracleQuery& i_query) const
{
    for (const auto& [name, value] : BindValues()) {
        i_query.DeclareVariable(name, otString);
        i_query.SetVariable(name, value);
    }
}
