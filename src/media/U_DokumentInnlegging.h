#pragma once
// The set-up of document registration: the same data object as image registration's; the
// document form has no analog controls.
#include "media/U_BildeInnlegging.h"

class TDokumentOppsettDataObjekt : public TFotoOppsettDataObjekt {
public:
    using TFotoOppsettDataObjekt::TFotoOppsettDataObjekt;
    // The analog data of the document form: nothing to read (it is cleared), nothing to show.
    void ReadFromForm_Analog() { Clear(); }
    void WriteToForm_Analog() const {}
};
