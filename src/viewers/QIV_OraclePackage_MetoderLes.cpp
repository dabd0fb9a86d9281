/*
 * Looks up copy setup types through two server functions: one gives a table's type as a number,
 * the other the name of a type. Both answers come back as QVariant.
 */
#include "viewers/QIV_OraclePackage_MetoderLes.h"

const TQivPackageRoutines& TMetoderLes::Routines()
{
    // Built on the first call and kept, so later lookups reuse the same descriptions.
    static const TQivPackageRoutines routines =
        TQivPackageRoutines()
            .Add("GetKopiOppsettTypeForTab", QivMediaRoutine("QIV_METADATA", "METODER_LES", "GET_KOPI_OPPSETT_TYPE_FOR_TAB")
                                                 .In(QStringLiteral("I_TABELL_ID"), otFloat)
                                                 .Returns(otFloat))
            .Add("GetKopiOppsettTypeNavn", QivMediaRoutine("QIV_METADATA", "METODER_LES", "GET_KOPI_OPPSETT_TYPE_NAVN")
                                               .In(QStringLiteral("I_TYPE_ID"), otFloat)
                                               .Returns(otString));
    return routines;
}

QVariant TMetoderLes::GetKopiOppsettTypeForTab(const QVariant& ITabellId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetKopiOppsettTypeForTab")), {ITabellId});
}

QVariant TMetoderLes::GetKopiOppsettTypeNavn(const QVariant& ITypeId)
{
    // Takes a type id, the kind of value GetKopiOppsettTypeForTab answers, not a table id.
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetKopiOppsettTypeNavn")), {ITypeId});
}
