#include "media/widgets/F_DokumentInnlegging.h"

#include "media/widgets/F_BildeInnlegging_Forvalg.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "meta/QIV_MetaData.h"


void TfrmDokumentInnlegging::LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices, int i_mediakortTabellId,
                                                 const QString& i_destinasjonsKort)
{
    Vis<TfrmDokumentInnlegging>(i_dbServices, i_mediakortTabellId, 0, i_destinasjonsKort, 0);
}

void TfrmDokumentInnlegging::LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices,
                                                        int i_samlingsobjektTabellId, const QString& i_destinasjonsKort,
                                                        int i_mediakortTabellId, int i_relasjonID)
{
    Vis<TfrmDokumentInnlegging>(i_dbServices, i_mediakortTabellId, i_samlingsobjektTabellId, i_destinasjonsKort,
                                i_relasjonID);
}

void TfrmDokumentInnlegging::LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices,
                                                 TQivMetaData_Table* i_mediakortTable, const QString& i_destinasjonsKort)
{
    Vis<TfrmDokumentInnlegging>(i_dbServices, i_mediakortTable, static_cast<TQivMetaData_Table*>(nullptr),
                                i_destinasjonsKort, 0);
}

void TfrmDokumentInnlegging::LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices,
                                                        TQivMetaData_Table* i_samlingsobjektTable,
                                                        const QString& i_destinasjonsKort,
                                                        TQivMetaData_Table* i_mediakortTable, int i_relasjonID)
{
    QIV_ASSERT(i_mediakortTable != nullptr);
    Vis<TfrmDokumentInnlegging>(i_dbServices, i_mediakortTable, i_samlingsobjektTable, i_destinasjonsKort,
                                i_relasjonID);
}

void TfrmDokumentInnlegging::LastOppTilSamlingsobjekt(const QivRef<IQivDBServices>& i_dbServices,
                                                      TQivMetaData_Table* i_samlingsobjektTable,
                                                      const QString& i_destinasjonsKort)
{
    VelgOgLastOppTilSamlingsobjekt(i_dbServices, i_samlingsobjektTable, i_destinasjonsKort);
}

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
    i_dbServices->AssignConnectionTo(&server);
    if (server.MediakortErDokumentkort(mediakort->ID()).toInt() != 0)
        TfrmDokumentInnlegging::LastOppTilSamlingsobjektEx(i_dbServices, i_samlingsobjektTable, i_destinasjonsKort,
                                                           mediakort, relasjon);
    else
        TfrmBildeInnlegging::LastOppTilSamlingsobjektEx(i_dbServices, i_samlingsobjektTable, i_destinasjonsKort,
                                                        mediakort, relasjon);
}
