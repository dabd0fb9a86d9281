/*
 * Runs one package routine through a temporary query on the services' connection.
 */
#include "basis/QIV_DBRoutine.h"

#include "platform/common/QivException.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleQuery.h"

TOracleCallResult QivCallRoutine(const QivRef<IQivDBServices>& AServices, const TOracleRoutine& ARoutine,
                                 const QVector<TOracleArg>& AArguments, bool AShowWait)
{
    QIV_ASSERT(AServices != nullptr);
    TOracleQuery query;
    AServices->AssignConnectionTo(&query);
    // Held until the return so that the hourglass spans the call; a worker thread gets an empty
    // one.
    const IQivWait wait = AShowWait && QivOnGuiThread() ? QivWaitManager()->Wait() : IQivWait();
    return ARoutine.Call(query, AArguments);
}
