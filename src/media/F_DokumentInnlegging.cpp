/*
 * Opens the document registration dialog for media cards or for a collection object. Callers name
 * their tables by id or by metadata object, the argument type picks the overload, and the tables
 * go on to Vis with the media card table first.
 */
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
    // The two int table ids change places on the way to Vis; the compiler would not notice a
    // mix-up.
    Vis<TfrmDokumentInnlegging>(i_dbServices, i_mediakortTabellId, i_samlingsobjektTabellId, i_destinasjonsKort,
                                i_relasjonID);
}

void TfrmDokumentInnlegging::LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices,
                                                 TQivMetaData_Table* i_mediakortTable, const QString& i_destinasjonsKort)
{
    // The cast gives the null the type of a table pointer, in the place of a collection object
    // table; the 0 means no relation.
    Vis<TfrmDokumentInnlegging>(i_dbServices, i_mediakortTable, static_cast<TQivMetaData_Table*>(nullptr),
                                i_destinasjonsKort, 0);
}

void TfrmDokumentInnlegging::LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices,
                                                        TQivMetaData_Table* i_samlingsobjektTable,
                                                        const QString& i_destinasjonsKort,
                                                        TQivMetaData_Table* i_mediakortTable, int i_relasjonID)
{
    // Stops a missing media card table before a dialog is built.
    QIV_ASSERT(i_mediakortTable != nullptr);
    Vis<TfrmDokumentInnlegging>(i_dbServices, i_mediakortTable, i_samlingsobjektTable, i_destinasjonsKort,
                                i_relasjonID);
}

void TfrmDokumentInnlegging::LastOppTilSamlingsobjekt(const QivRef<IQivDBServices>& i_dbServices,
                                                      TQivMetaData_Table* i_samlingsobjektTable,
                                                      const QString& i_destinasjonsKort)
{
    // Neither a media card table nor a relation is given here, so only the collection object's
    // table and the card are passed on.
    VelgOgLastOppTilSamlingsobjekt(i_dbServices, i_samlingsobjektTable, i_destinasjonsKort);
}
