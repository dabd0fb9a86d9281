/*
 * Describes one server function, which takes two floats and returns a string, in a table built on
 * the first call, and runs it on this query object, which needs a session by then.
 */
#include "viewers/QIV_OraclePackage_WebLes.h"

const TQivPackageRoutines& TWebLes::Routines()
{
    static const TQivPackageRoutines routines = TQivPackageRoutines().Add(
        "Urlforobjekt", QivMediaRoutine("QIV_FELLES", "WEB_LES", "URLFOROBJEKT")
                            .In(QStringLiteral("I_TABELL_ID"), otFloat)
                            .In(QStringLiteral("I_OBJEKT_ID"), otFloat)
                            .Returns(otString));
    return routines;
}

QVariant TWebLes::Urlforobjekt(const QVariant& ITabellId, const QVariant& IObjektId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("Urlforobjekt")), {ITabellId, IObjektId});
}
