/*
 * Calls a stored routine in a package whose name is set at run time, on a query supplied by the
 * caller. Both must be set before MERGE_ENTITIES, and they stay set on the shared wrapper for
 * later calls.
 */
#include "meta/QIV_Package_MetaData_Pakke.h"

#include "platform/common/QivException.h"
#include "platform/oracle/OracleRoutine.h"

#include <memory>

void TPackage_PAKKA::MERGE_ENTITIES(const QString& i_schemaName, const QVariant& TABLE_ID, const QVariant& MERGE_IDS,
                                    const QVariant& TO_ID)
{
    if (!fOraclePackage)
        throw EAssertionFailed(QStringLiteral("The OraclePackage property was not set, please assign a DOA "
                                              "OraclePacakge component to this property."));
    QIV_ASSERT(!fPackageName.isEmpty());
    // Built anew for each call because the package name can change; with positional layout, the
    // order of the In types must match the values below.
    const TOracleRoutine routine = TOracleRoutine(QString(), fPackageName, QStringLiteral("MERGE_ENTITIES"),
                                                  TOracleCallLayout::Positional)
                                       .In(otString)
                                       .In(otInteger)
                                       .In(otString)
                                       .In(otString);
    routine.Call(*fOraclePackage, {i_schemaName, TABLE_ID, MERGE_IDS, TO_ID});
}

TPackage_PAKKA* Package_PAKKA()
{
    static std::unique_ptr<TPackage_PAKKA> instance = std::make_unique<TPackage_PAKKA>();
    return instance.get();
}
