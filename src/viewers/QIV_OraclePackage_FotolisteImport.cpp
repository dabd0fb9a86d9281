/*
 * Describes two forms of one server routine and calls them through QivMediaCall: one with a row's
 * values alone, one that adds the values the row had when exported. The descriptions are built
 * once and looked up by name. The value lists in the calls stand in the order the parameters are
 * declared, so a parameter that is added or moved must change in both places.
 */
#include "viewers/QIV_OraclePackage_FotolisteImport.h"

const TQivPackageRoutines& TFotolisteImport::Routines()
{
    // A function-local static is filled on the first call and shared by later ones, so the
    // returned reference stays valid between calls.
    static const TQivPackageRoutines routines = [] {
        // One routine: the row's values, and with the export's values the same values as exported.
        TOracleRoutine row = QivMediaRoutine("QIV_FOTO_FELLES", "FOTOLISTE_IMPORT", "OPPDATERFOTOKORT");
        row.In(QStringLiteral("I_MUSEUM_ID"), otFloat).In(QStringLiteral("I_TABELL_ID"), otFloat);
        // Listed once because the same seven names and types are declared twice, first with the
        // prefix I_ and then with I_EKS_. The file name stays outside, as it has no exported
        // counterpart.
        const QList<std::pair<QString, TOracleType>> values{
            {QStringLiteral("MOTIVBESKRIVELSE"), otString}, {QStringLiteral("STRUKTURNR"), otString},
            {QStringLiteral("RETNING_SETT_MOT"), otString}, {QStringLiteral("RUTE"), otString},
            {QStringLiteral("LOKALITETSID"), otString},     {QStringLiteral("FOTOGRAFNAVN"), otString},
            {QStringLiteral("OPPTAKSDATO"), otDate}};
        row.In(QStringLiteral("I_FILNAVN"), otString);
        for (const auto& [name, type] : values)
            row.In(QStringLiteral("I_") + name, type);
        // Copied after the row's ten inputs are in place, so the longer form starts with the same
        // ones in the same order.
        TOracleRoutine againstExport = row;
        againstExport.In(QStringLiteral("I_EKSPORTERT"), otFloat);
        for (const auto& [name, type] : values)
            againstExport.In(QStringLiteral("I_EKS_") + name, type);
        // These names are the keys the methods below look up; a changed name must be changed there
        // too.
        return TQivPackageRoutines()
            .Add("Oppdaterfotokort", row.Returns(otFloat))
            .Add("OppdaterfotokortMotEksport", againstExport.Returns(otFloat));
    }();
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
    // The 1 fills I_EKSPORTERT, between the ten row values and the seven exported ones, making 18
    // in all.
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("OppdaterfotokortMotEksport")),
                        {IMuseumId, ITabellId, IFilnavn, IMotivbeskrivelse, IStrukturnr, IRetningSettMot, IRute,
                         ILokalitetsid, IFotografnavn, IOpptaksdato, 1, IEksMotivbeskrivelse, IEksStrukturnr,
                         IEksRetningSettMot, IEksRute, IEksLokalitetsid, IEksFotografnavn, IEksOpptaksdato});
}
