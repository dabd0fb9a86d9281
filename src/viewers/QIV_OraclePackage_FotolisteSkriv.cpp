/*
 * Declares two server procedures with their parameters and passes the callers' values on to them.
 * Both take the table id and the card id first, which together say where to write. The
 * descriptions are created on first use and then shared by all objects of the class.
 */
#include "viewers/QIV_OraclePackage_FotolisteSkriv.h"

const TQivPackageRoutines& TFotolisteSkriv::Routines()
{
    // Neither entry declares a return value, which is why both methods are void. The photographer
    // goes in as a numeric id and the date as a date, while the card's own fields are texts.
    static const TQivPackageRoutines routines =
        TQivPackageRoutines()
            .Add("FotokortUpdate", QivMediaRoutine("QIV_FELLES", "FOTOLISTE_SKRIV", "FOTOKORT_UPDATE")
                                       .In(QStringLiteral("I_TABELL_ID"), otFloat)
                                       .In(QStringLiteral("I_FOTOKORT_ID"), otFloat)
                                       .In(QStringLiteral("I_FILNAVN"), otString)
                                       .In(QStringLiteral("I_MOTIVBESKRIVELSE"), otString)
                                       .In(QStringLiteral("I_STRUKTURNR"), otString)
                                       .In(QStringLiteral("I_RETNING_SETT_MOT"), otString)
                                       .In(QStringLiteral("I_RUTE"), otString)
                                       .In(QStringLiteral("I_LOKALITETSID"), otString))
            .Add("MaybeUpdateFotografOgDato",
                 QivMediaRoutine("QIV_FELLES", "FOTOLISTE_SKRIV", "MAYBE_UPDATE_FOTOGRAF_OG_DATO")
                     .In(QStringLiteral("I_TABELL_ID"), otFloat)
                     .In(QStringLiteral("I_FOTOKORT_ID"), otFloat)
                     .In(QStringLiteral("I_FOTOGRAF_ID"), otFloat)
                     .In(QStringLiteral("I_OPPTAKSDATO"), otDate));
    return routines;
}

void TFotolisteSkriv::FotokortUpdate(const QVariant& ITabellId, const QVariant& IFotokortId, const QVariant& IFilnavn,
                                     const QVariant& IMotivbeskrivelse, const QVariant& IStrukturnr,
                                     const QVariant& IRetningSettMot, const QVariant& IRute, const QVariant& ILokalitetsid)
{
    // Values follow the order of the .In calls above. Six of them are texts in a row, so two that
    // were swapped would still fit the declared types.
    QivMediaCall(*this, Routines().Routine(QStringLiteral("FotokortUpdate")),
                 {ITabellId, IFotokortId, IFilnavn, IMotivbeskrivelse, IStrukturnr, IRetningSettMot, IRute, ILokalitetsid});
}

void TFotolisteSkriv::MaybeUpdateFotografOgDato(const QVariant& ITabellId, const QVariant& IFotokortId,
                                                const QVariant& IFotografId, const QVariant& IOpptaksdato)
{
    // The name must match the key given to Add in Routines(), letter for letter.
    QivMediaCall(*this, Routines().Routine(QStringLiteral("MaybeUpdateFotografOgDato")),
                 {ITabellId, IFotokortId, IFotografId, IOpptaksdato});
}
