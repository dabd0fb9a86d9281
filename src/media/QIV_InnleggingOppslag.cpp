/*
 * Supplies the choices of registration forms from the shared Oracle schema. The plain name lists
 * go through one helper that fills a fresh list from a select; the roles need an id beside each
 * name and so run a query of their own. The person search is handed out as SQL text, for the
 * caller to bind and run.
 */
#include "media/QIV_InnleggingOppslag.h"

#include "platform/oracle/OracleQuery.h"

namespace {

QStringList Navn(IQivDBServices& AServices, const QString& ASQL)
{
    QStringList names;
    AServices.FillStrings(ASQL, names, false, 0);
    return names;
}

} // namespace

QString QivInnlegging_PersonSokSQL(bool AMedTekst)
{
    // The variable :navn exists in this variant alone; its value must be in upper case, as the
    // column side is.
    if (AMedTekst)
        return QStringLiteral("SELECT person_id, Navn, Adresse FROM FELLES__PERSON PERSON WHERE Upper(NAVN) LIKE :navn "
                              "ESCAPE '\\' AND (MUSEUMS_ID=:univers OR MUSEUMS_ID IS NULL) ORDER BY NAVN");
    return QStringLiteral("SELECT person_id, Navn, Adresse FROM FELLES__PERSON PERSON WHERE MUSEUMS_ID=:univers OR "
                          "MUSEUMS_ID IS NULL ORDER BY NAVN");
}

QList<QPair<QString, QVariant>> QivInnlegging_PersonRoller(IQivDBServices& AServices)
{
    TOracleQuery q;
    AServices.AssignConnectionTo(&q);
    q.SetSQL(QStringLiteral("select personrolle_id, navn from qiv_felles.personrolle  where er_prosess_relatert='1'"));
    q.Execute();
    QList<QPair<QString, QVariant>> roller;
    // The select has no order, so the roles come as the database returns them.
    for (; !q.Eof(); q.Next())
        roller.append({q.FieldAsString(QStringLiteral("navn")), int(q.FieldAsInteger(QStringLiteral("personrolle_id")))});
    return roller;
}

QStringList QivInnlegging_Opptaksenheter(IQivDBServices& AServices, bool ADigital)
{
    // Type 1 is digital, 2 analog.
    return Navn(AServices, QStringLiteral("select navn from qiv_felles.opptaksenhet where enhets_type=%1 order by navn")
                               .arg(ADigital ? 1 : 2));
}

QStringList QivInnlegging_Basematerialer(IQivDBServices& AServices)
{
    return Navn(AServices, QStringLiteral("select navn from qiv_felles.basemateriale order by navn"));
}

QStringList QivInnlegging_Filmformater(IQivDBServices& AServices, bool ARefleksKopi)
{
    // Here 2 is the reflex copy and 1 the film.
    return Navn(AServices, QStringLiteral("select navn from qiv_felles.filmformat where enhets_type=%1 order by navn")
                               .arg(ARefleksKopi ? 2 : 1));
}
