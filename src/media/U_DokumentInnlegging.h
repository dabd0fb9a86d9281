#pragma once
// The set-up of document registration (the same data object as image registration's; the
// document form has no analog controls), and the check of the files it takes.
#include "media/U_BildeInnlegging.h"

class TDokumentOppsettDataObjekt : public TFotoOppsettDataObjekt {
public:
    using TFotoOppsettDataObjekt::TFotoOppsettDataObjekt;
    // The analog data of the document form: nothing to read (it is cleared), nothing to show.
    void ReadFromForm_Analog() { Clear(); }
    void WriteToForm_Analog() const {}
};

// Refuses a document that registration does not take: any extension but PDF (in any case), an
// empty file, or one named .pdf whose content is not a PDF. Of a file that does not exist only the
// name is examined.
void CheckSupportedDocumentFile(const QString& fileName);
// True when CheckSupportedDocumentFile refuses nothing.
bool IsSupportedDocumentFile(const QString& fileName);
