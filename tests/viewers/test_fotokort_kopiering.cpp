// When the photo card viewer reads the card being left for copying.
#include "viewers/QIV_FotoKortKopiering.h"

#include <gtest/gtest.h>

// Runs QivLesKortForKopiering through a table of cases, where the card shown is read only if there
// is a chooser, a card is shown, it was not the last one read and the next id is another.
TEST(FotokortKopiering, TheCardLeftIsReadOnceAndNeverForItself)
{
    const struct {
        const char* Hva;
        bool Velger;
        // 0 means that no card is shown.
        int Vist;
        int SistLest;
        const char* Neste;
        bool Leses;
    } tilfeller[] = {
        {"another card", true, 5, 0, "6", true},
        {"no chooser", false, 5, 0, "6", false},
        {"no card shown", true, 0, 0, "6", false},
        {"read already", true, 5, 5, "6", false},
        {"the same card again (refresh)", true, 5, 3, "5", false},
        {"the same card, blanks around its id", true, 5, 3, " 5 ", false},
        {"an empty card next", true, 5, 3, "", true},
        {"an id that is no number counts as 0", true, 5, 3, "abc", true},
    };
    for (const auto& t : tilfeller) {
        // Names the case when it fails.
        SCOPED_TRACE(t.Hva);
        EXPECT_EQ(QivLesKortForKopiering(t.Velger, t.Vist, t.SistLest, QString::fromLatin1(t.Neste)), t.Leses);
    }
}
