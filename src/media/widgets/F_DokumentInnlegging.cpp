/*
 * Asks for a media card table and a relation, then starts the registration that fits the card:
 * documents when the media server answers non-zero for the table's id, images otherwise. Both
 * branches pass on the same services, collection object table, destination card, card table and
 * relation. A cancelled choice ends the method before the server is asked.
 */
#include "media/widgets/F_DokumentInnlegging.h"

#include "media/widgets/F_BildeInnlegging_Forvalg.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "meta/QIV_MetaData.h"

void TfrmMediaInnlegging::VelgOgLastOppTilSamlingsobjekt(const QivRef<IQivDBServices>& i_dbServices,
                                                         TQivMetaData_Table* i_samlingsobjektTable,
                                                         const QString& i_destinasjonsKort)
{
    TQivMetaData_Table* mediakort = nullptr;
    int relasjon = 0;
    if (!TfrmBildeInnlegging_Forvalg::Execute(i_dbServices, i_samlingsobjektTable, mediakort, relasjon))
        return;
    // A card type that holds documents takes PDF documents, whichever registration asked.
    TMediaServer server;
    // The query below runs on the connection of i_dbServices, so it has to be assigned first.
    i_dbServices->AssignConnectionTo(&server);
    if (server.MediakortErDokumentkort(mediakort->ID()).toInt() != 0)
        TfrmDokumentInnlegging::LastOppTilSamlingsobjektEx(i_dbServices, i_samlingsobjektTable, i_destinasjonsKort,
                                                           mediakort, relasjon);
    else
        TfrmBildeInnlegging::LastOppTilSamlingsobjektEx(i_dbServices, i_samlingsobjektTable, i_destinasjonsKort,
                                                        mediakort, relasjon);
}
