#pragma once
// "Dokumentinnlegging": the registration dialog of PDF documents, the twin of image registration
// without pairing and raw files.
#include "media/widgets/F_BildeInnlegging.h"

class TfrmDokumentInnlegging : public TfrmMediaInnleggingAv<TfrmDokumentInnlegging, iaDokumenter> {
    Q_OBJECT
public:
    using TfrmMediaInnleggingAv::TfrmMediaInnleggingAv;
};
