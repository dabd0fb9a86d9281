#pragma once
// When the photo card viewer reads the card being left for copying: with a copy set-up chooser,
// a card shown (id not 0) that was not the one read last and is not the card about to be shown.
// So each card is read at most once in a row, and showing the same card again reads nothing.
#include <QString>

inline bool QivLesKortForKopiering(bool i_harVelger, int i_vistKort, int i_sistLest, const QString& i_nesteID)
{
    bool tall = false;
    const int neste = i_nesteID.trimmed().toInt(&tall);
    return i_harVelger && i_vistKort != 0 && i_vistKort != i_sistLest && i_vistKort != (tall ? neste : 0);
}
