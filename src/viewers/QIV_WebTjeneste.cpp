/*
 * Takes the service's base address from the environment or a built-in default, cuts its closing
 * slashes, and appends the picture page's path with the unit's id.
 */
#include "viewers/QIV_WebTjeneste.h"

QString QivWebTjeneste()
{
    QString adresse = qEnvironmentVariable("KOLVANE_WEB_TJENESTE");
    if (adresse.isEmpty())
        adresse = QStringLiteral("https://bilder.kolvane.no");
    while (adresse.endsWith(QLatin1Char('/')))
        adresse.chop(1);
    return adresse;
}

QString QivWebBildeAdresse(int i_mediagruppeEnhetsID)
{
    return QivWebTjeneste() + QStringLiteral("/felles/bilder/web_hent_bilde.php?id=") +
           QString::number(i_mediagruppeEnhetsID) + QStringLiteral("&type=jpeg");
}
