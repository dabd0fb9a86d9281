#pragma once
// "Dokumentinnlegging": the registration dialog of PDF documents, the twin of image registration
// without pairing and raw files.
#include "media/widgets/F_BildeInnlegging.h"

class TfrmDokumentInnlegging : public TfrmMediaInnlegging {
    Q_OBJECT
public:
    TfrmDokumentInnlegging(QWidget* AParent, const QivRef<IQivDBServices>& i_dbServices)
        : TfrmMediaInnlegging(AParent, i_dbServices, iaDokumenter)
    {}
    // Registers documents on new cards of the document card table, or on the given card.
    static void LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices, int i_mediakortTabellId,
                                    const QString& i_destinasjonsKort);
    // Registers documents on the collection object through new document cards of the table.
    static void LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices, int i_samlingsobjektTabellId,
                                           const QString& i_destinasjonsKort, int i_mediakortTabellId,
                                           int i_relasjonID);
    static void LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_mediakortTable,
                                    const QString& i_destinasjonsKort);
    static void LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices,
                                           TQivMetaData_Table* i_samlingsobjektTable, const QString& i_destinasjonsKort,
                                           TQivMetaData_Table* i_mediakortTable, int i_relasjonID);
    static void LastOppTilSamlingsobjekt(const QivRef<IQivDBServices>& i_dbServices,
                                         TQivMetaData_Table* i_samlingsobjektTable, const QString& i_destinasjonsKort);
};
