#include "media/F_DokumentInnlegging.h"

#include <memory>

void TfrmDokumentInnlegging::LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices, int i_mediakortTabellId,
                                                 const QString& i_destinasjonsKort)
{
    std::unique_ptr<TfrmDokumentInnlegging> dialog(new TfrmDokumentInnlegging(nullptr, i_dbServices));
    dialog->Open(i_mediakortTabellId, 0, i_destinasjonsKort, 0);
    Show(dialog.get());
}

void TfrmDokumentInnlegging::LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices,
                                                        int i_samlingsobjektTabellId, const QString& i_destinasjonsKort,
                                                        int i_mediakortTabellId, int i_relasjonID)
{
    std::unique_ptr<TfrmDokumentInnlegging> dialog(new TfrmDokumentInnlegging(nullptr, i_dbServices));
    dialog->Open(i_mediakortTabellId, i_samlingsobjektTabellId, i_destinasjonsKort, i_relasjonID);
    Show(dialog.get());
}
