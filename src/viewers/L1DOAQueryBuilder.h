#pragma once
// The Oracle flavour of the assembler: "%" as wildcard, and the statement put into a dataset.
#include "viewers/L1CustomQueryBuilder.h"

class TOracleDataSet;
class TOracleQuery;

class TDOAQueryBuilder : public TCustomQueryBuilder {
    Q_OBJECT
public:
    explicit TDOAQueryBuilder(QObject* i_Owner = nullptr);
    // Closes the dataset, gives it the select statement with its bind variables and opens it,
    // under the hourglass.
    void AssignToQuery(TOracleDataSet* i_query);
    // Declares and sets the builder's bind variables on a query that runs one of its statements.
    void DeclareBindsOn(TOracleQuery& i_query) const;
};
