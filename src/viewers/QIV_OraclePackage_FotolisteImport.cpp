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
                                .Returns(otFloat))
            .Add("OppdaterfotokortMotEksport",
                 QivMediaRoutine("QIV_FOTO_FELLES", "FOTOLISTE_IMPORT", "OPPDATERFOTOKORT")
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
                     .In(QStringLiteral("I_EKSPORTERT"), otFloat)
                     .In(QStringLiteral("I_EKS_MOTIVBESKRIVELSE"), otString)
                     .In(QStringLiteral("I_EKS_STRUKTURNR"), otString)
                     .In(QStringLiteral("I_EKS_RETNING_SETT_MOT"), otString)
                     .In(QStringLiteral("I_EKS_RUTE"), otString)
                     .In(QStringLiteral("I_EKS_LOKALITETSID"), otString)
                     .In(QStringLiteral("I_EKS_FOTOGRAFNAVN"), otString)
                     .In(QStringLiteral("I_EKS_OPPTAKSDATO"), otDate)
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

QVariant TFotolisteImport::OppdaterfotokortMotEksport(
    const QVariant& IMuseumId, const QVariant& ITabellId, const QVariant& IFilnavn, const QVariant& IMotivbeskrivelse,
    const QVariant& IStrukturnr, const QVariant& IRetningSettMot, const QVariant& IRute, const QVariant& ILokalitetsid,
    const QVariant& IFotografnavn, const QVariant& IOpptaksdato, const QVariant& IEksMotivbeskrivelse,
    const QVariant& IEksStrukturnr, const QVariant& IEksRetningSettMot, const QVariant& IEksRute,
    const QVariant& IEksLokalitetsid, const QVariant& IEksFotografnavn, const QVariant& IEksOpptaksdato)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("OppdaterfotokortMotEksport")),
                        {IMuseumId, ITabellId, IFilnavn, IMotivbeskrivelse, IStrukturnr, IRetningSettMot, IRute,
                         ILokalitetsid, IFotografnavn, IOpptaksdato, 1, IEksMotivbeskrivelse, IEksStrukturnr,
                         IEksRetningSettMot, IEksRute, IEksLokalitetsid, IEksFotografnavn, IEksOpptaksdato});
}
