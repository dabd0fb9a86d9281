#include "viewers/QIV_OraclePackage_FotolisteImport.h"

const TQivPackageRoutines& TFotolisteImport::Routines()
{
    static const TQivPackageRoutines routines = TQivPackageRoutines().Add(
        "Oppdaterfotokort", QivMediaRoutine("QIV_FOTO_FELLES", "FOTOLISTE_IMPORT", "OPPDATERFOTOKORT")
                                .In(QStringLiteral("I_MUSEUM_ID"), otFloat)
                                .In(QStringLiteral("I_TABELL_ID"), otFloat)
                                .In(QStringLiteral("I_FILNAVN"), otString)
                                .In(QStringLiteral("I_MOTIVBESKRIVELSE"), otString)
                                .In(QStringLiteral("I_STRUKTURNR"), otString)
                                .In(QStringLiteral("I_RETNING_SETT_MOT"), otString)
                                .In(QStringLiteral("I_RUTE"), otString)
                                .In(QStringLiteral("I_LOKALITETSID"), otString)
                                .In(QStringLiteral("I_FOTOGRAFNAVN"), otString)
                                .In(QStringLiteral("I_OPPTAKSDATO"), otDate)
                                .Returns(otFloat));
    return routines;
}

QVariant TFotolisteImport::Oppdaterfotokort(const QVariant& IMuseumId, const QVariant& ITabellId,
                                            const QVariant& IFilnavn, const QVariant& IMotivbeskrivelse,
                                            const QVariant& IStrukturnr, const QVariant& IRetningSettMot,
                                            const QVariant& IRute, const QVariant& ILokalitetsid,
                                            const QVariant& IFotografnavn, const QVariant& IOpptaksdato)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("Oppdaterfotokort")),
                        {IMuseumId, ITabellId, IFilnavn, IMotivbeskrivelse, IStrukturnr, IRetningSettMot, IRute,
                         ILokalitetsid, IFotografnavn, IOpptaksdato});
}
