#pragma once
// The place picker ("Velg sted"): searches the place register STED by twelve criteria, hands each
// double-clicked place to the caller and adds a new place from the criteria typed.
#include "viewers/widgets/F_FotoRegisterVelger.h"

using TStedTilFotoEvent = TRegisterIdEvent;

class TfrmFotoStedVelger : public TfrmFotoRegisterVelger {
    Q_OBJECT
public:
    TfrmFotoStedVelger(const QivRef<IQivDBServices>& i_dbServices, TStedTilFotoEvent i_stedTilFoto,
                       QWidget* i_parent = nullptr);
    // Shows the picker modally over the criteria of its last use; each place chosen goes to the
    // callback.
    static void VisModalt(const QivRef<IQivDBServices>& i_dbServices, TStedTilFotoEvent i_stedTilFotoEvent);
};
