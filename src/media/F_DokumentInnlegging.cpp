#include "media/F_DokumentInnlegging.h"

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
