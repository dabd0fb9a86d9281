#pragma once
// The people-group picker ("Velg folkegruppe"): searches the shared register of people groups by
// name and OWC code, hands each double-clicked group to the caller and adds a new group; a user
// without the right to the register's sequence or rows is told so in plain words.
#include "viewers/widgets/F_FotoRegisterVelger.h"

using TFolkegruppeTilFotoEvent = TRegisterIdEvent;

class TfrmFotoFolkegruppeVelger : public TQivRegisterPicker<TfrmFotoFolkegruppeVelger, QivFotoRegister_Folkegruppe> {
public:
    using TQivRegisterPicker::TQivRegisterPicker;
};
