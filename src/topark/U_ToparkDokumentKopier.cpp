/*
 * Builds the statement behind the list of page files, and finds the page versions to offer by
 * trying each one on the statement builder of the multi-page save.
 */
#include "topark/U_ToparkDokumentKopier.h"

#include "platform/common/QivException.h"

#include <QStringList>

QString ToparkSideKopiSql()
{
    // The lines are joined with newlines, so no piece needs a space at its end. The outer select
    // is there because Oracle does not let a where clause use an alias of its own select list,
    // here contentlength. A null size is left out as well as 0, since null > 0 is not true.
    return QStringList{
        QStringLiteral("select * from ("),
        QStringLiteral("SELECT    fil.mediafil_id, qiv_felles.mediagruppe_sidenr(fil.mediagruppe_enhets_id) sidenr, null "
                       "Billedpunkter_Horisontalt, null Billedpunkter_Vertikalt,"),
        QStringLiteral("null Format,"),
        QStringLiteral("qiv_felles.getOrdImageBFilename(fil.icon_representation) DOKUMENTKOPI_FRIMERKE,  fil_storrelse "
                       "contentlength  FROM "),
        QStringLiteral("qiv_felles.media_fil fil,"),
        QStringLiteral("       qiv_felles.mediagruppe_eksterntobjekt"),
        QStringLiteral("where"),
        QStringLiteral("       mediagruppe_eksterntobjekt.mediagruppe_enhets_id = fil.mediagruppe_enhets_id"),
        QStringLiteral("       and mediagruppe_eksterntobjekt.tabell_id_beskrivelse=:tabell_id"),
        QStringLiteral("and mediagruppe_eksterntobjekt.rad_id_beskrivelse=:doknr"),
        QStringLiteral(")"),
        QStringLiteral("where contentlength > 0  order by sidenr, format"),
    }
        .join(u'\n');
}

QList<TToparkVersjon> ToparkVersjoner()
{
    const QList<TToparkVersjon> alle{{QStringLiteral("Default versjon av sidene"), pfDefaultVersion},
                                     {QStringLiteral("Alle versjoner av sidene"), pfAllVersions},
                                     {QStringLiteral("Alle sort-hvitt versjoner"), pfMonochromeVersions}};
    QList<TToparkVersjon> tilbudt;
    for (const TToparkVersjon& versjon : alle) {
        try {
            // Called only to see whether it throws; the result is dropped. A version that passes
            // keeps its place in the list above.
            ToparkMultiPageSql(0, 0, versjon.Filter, true);
            tilbudt << versjon;
        } catch (const Exception&) {
            // the save and the print refuse this version: not offered
        }
    }
    return tilbudt;
}
