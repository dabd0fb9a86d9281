#pragma once
// The place picker ("Velg sted"): searches the place register STED by twelve criteria, hands each
// double-clicked place to the caller and adds a new place from the criteria typed.
#include "viewers/widgets/F_FotoRegisterVelger.h"

using TStedTilFotoEvent = TRegisterIdEvent;

class TfrmFotoStedVelger : public TQivRegisterPicker<TfrmFotoStedVelger, QivFotoRegister_Sted> {
public:
    using TQivRegisterPicker::TQivRegisterPicker;
};
