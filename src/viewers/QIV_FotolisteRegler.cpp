/*
 * Holds the rules the photo list applies around one load and one save. For a load, the result's id
 * statement is wrapped twice, once to count its rows and once to fetch them, and the count is
 * checked against the two limits. For a save, the row as loaded is compared with the row as
 * edited, which decides whether a second database call follows the first. The functions keep no
 * state between calls.
 */
#include "viewers/QIV_FotolisteRegler.h"

#include "basis/QIV_Basis.h"
#include "viewers/QIV_OraclePackage_FotolisteSkriv.h"

QString QivFotolisteTellSQL(const QString& AResultatSQL)
{
    return QStringLiteral("select count(*) from (") + AResultatSQL + QStringLiteral(")");
}

QString QivFotolisteSQL(int AFotokortTabellID, const QString& AResultatSQL)
{
    // The three package calls share this argument pair; with table id 7 it is "7,fotoark_id",
    // giving har_fotografier(7,fotoark_id).
    const QString a = QString::number(AFotokortTabellID) + QStringLiteral(",fotoark_id");
    return QStringLiteral("Select t.rowid, fotoark_id, filnavn, motivbeskrivelse, strukturnr, retning_sett_mot, rute, "
                          "LOKALITETSID, qiv_felles.fotoliste_les.har_fotografier(") +
           a + QStringLiteral(") har_fotografier, qiv_felles.fotoliste_les.fotograf_id(") + a +
           QStringLiteral(") fotograf_id, qiv_felles.fotoliste_les.fotograferingsdato(") + a +
           QStringLiteral(") opptaksdato  from fotoark t where t.fotoark_id in (") + AResultatSQL + QStringLiteral(")");
}

bool QivFotolisteKanLasteInn(int AAntall)
{
    // The refusal comes first, so nobody is asked about a load that cannot happen. Both limits are
    // exclusive: 1000 loads without a question, 1001 and 10000 ask, 10001 throws.
    if (AAntall > QivFotolisteMaksRader)
        throw Exception(QStringLiteral("Vi har valgt å sette en maksimal grense på 10 000 fotokort i fotolista.\n"
                                       " Du forsøker å laste inn: ") +
                        QString::number(AAntall) + QStringLiteral(" fotokort\n\nForsøk å snevre inn søket først!"));
    if (AAntall > QivFotolisteSpoerOver)
        return QivAskYesNoCancel(QStringLiteral("Er du HELT sikker på at du ønsker å laste inn over 1000 fotokort (") +
                                 QString::number(AAntall) +
                                 QStringLiteral(") til fotolista?\n\nDette kan ta en god del tid."));
    return true;
}

bool QivFotolisteKanEndreFotografEllerDato(const QVariant& AHarFotografier, const QVariant& AVerdi)
{
    // Compared as text, so a numeric 1 and the string "1" both count; a null flag gives an empty
    // text and refuses.
    return AHarFotografier.toString() == QLatin1String("1") && AVerdi.isNull();
}

namespace {

bool Lik(const QVariant& A, const QVariant& B)
{
    // Null equals only null. Without this test a null and an empty string would compare equal, as
    // both turn into empty text.
    if (A.isNull() || B.isNull())
        return A.isNull() == B.isNull();
    return A.toString() == B.toString();
}

} // namespace

TFotolisteFotografOgDato QivFotolisteFotografOgDato(const TFotolisteRad& ALastet, const TFotolisteRad& ANy)
{
    // Both values start as null, so a value that is not assigned below is one that is not sent.
    TFotolisteFotografOgDato e;
    if (!Lik(ALastet.FotografID, ANy.FotografID))
        e.FotografID = ANy.FotografID;
    if (!Lik(ALastet.Opptaksdato, ANy.Opptaksdato))
        e.Opptaksdato = ANy.Opptaksdato;
    return e;
}

void QivFotolisteLagreRad(TFotolisteSkriv& APakke, int AFotokortTabellID, const TFotolisteRad& ALastet,
                          const TFotolisteRad& ANy)
{
    // The texts are sent even when unchanged; only photographer and date are compared with the
    // loaded row.
    APakke.FotokortUpdate(AFotokortTabellID, ANy.FotoarkID, ANy.Filnavn, ANy.Motivbeskrivelse, ANy.Strukturnr,
                          ANy.RetningSettMot, ANy.Rute, ANy.LokalitetsID);
    const TFotolisteFotografOgDato e = QivFotolisteFotografOgDato(ALastet, ANy);
    if (e.Sendes())
        APakke.MaybeUpdateFotografOgDato(AFotokortTabellID, ANy.FotoarkID, e.FotografID, e.Opptaksdato);
}
