// The one page list every page and picture step goes through: steps that never pass either end
// and leave the list where it was when refused, the page shown by id and place, and "2 av 5".
#include "media/QIV_PageStepper.h"

#include <gtest/gtest.h>

namespace {

enum TStep { Next, Previous, Goto };

// Ids and Start build the stepper, Step is the one move made on it, and the fields from Moved on
// are the state expected afterwards. With no page shown, Current is -1, CurrentId 0 and Text
// empty.
struct TCase {
    const char* Name;
    QVector<qint64> Ids;
    int Start;
    TStep Step;
    int Target; // for Goto
    bool Moved;
    int Current;
    qint64 CurrentId;
    const char* Text;
};

} // namespace

TEST(PageStepper, StepsStayInsideTheListAndARefusedStepMovesNothing)
{
    const QVector<qint64> five{11, 12, 13, 14, 15};
    // The last row gives start 9 for five ids: it counts as -1, so Next lands on index 0, id 11.
    const TCase cases[] = {
        {"first step of a fresh list", five, -1, Next, 0, true, 0, 11, "1 av 5"},
        {"next in the middle", five, 1, Next, 0, true, 2, 13, "3 av 5"},
        {"next at the end", five, 4, Next, 0, false, 4, 15, "5 av 5"},
        {"previous in the middle", five, 2, Previous, 0, true, 1, 12, "2 av 5"},
        {"previous at the start", five, 0, Previous, 0, false, 0, 11, "1 av 5"},
        {"previous before any page", five, -1, Previous, 0, false, -1, 0, ""},
        {"goto a page", five, 0, Goto, 3, true, 3, 14, "4 av 5"},
        {"goto past the end", five, 2, Goto, 5, false, 2, 13, "3 av 5"},
        {"goto before the start", five, 2, Goto, -1, false, 2, 13, "3 av 5"},
        {"empty list: next", {}, -1, Next, 0, false, -1, 0, ""},
        {"empty list: previous", {}, -1, Previous, 0, false, -1, 0, ""},
        {"one page: next", {7}, 0, Next, 0, false, 0, 7, "1 av 1"},
        {"a start outside the list is no page", five, 9, Next, 0, true, 0, 11, "1 av 5"},
    };
    for (const TCase& c : cases) {
        // Each row gets its own stepper, so no row depends on the one before it.
        TQivPageStepper pages(c.Ids, c.Start);
        const bool moved = c.Step == Next ? pages.Next() : c.Step == Previous ? pages.Previous() : pages.Goto(c.Target);
        EXPECT_EQ(moved, c.Moved) << c.Name;
        EXPECT_EQ(pages.Current(), c.Current) << c.Name;
        EXPECT_EQ(pages.CurrentId(), c.CurrentId) << c.Name;
        EXPECT_EQ(pages.PageText(), QString::fromUtf8(c.Text)) << c.Name;
        // Worked out from Current: before the first of five pages 0 < 5 promises a next page,
        // while an empty list gives 0 < 0 and none.
        EXPECT_EQ(pages.HasNext(), c.Current + 1 < c.Ids.size()) << c.Name;
        EXPECT_EQ(pages.HasPrevious(), c.Current > 0) << c.Name;
    }
}

TEST(PageStepper, AListGivenAgainStartsOverAndFindsPagesById)
{
    TQivPageStepper pages({21, 22, 23}, 2);
    EXPECT_EQ(pages.IndexOf(22), 1);
    EXPECT_EQ(pages.IndexOf(99), -1);
    // The stepper stood on index 2, which a list of two ids does not have, so the old position
    // must not be carried over.
    pages.SetIds({31, 32});
    EXPECT_EQ(pages.Current(), -1) << "a new list shows nothing until stepped";
    EXPECT_EQ(pages.Count(), 2);
    ASSERT_TRUE(pages.Next());
    EXPECT_EQ(pages.CurrentId(), 31);
}

TEST(PageStepper, TheBrowserAsksItsOwnerForEachStep)
{
    TQivPageStepper pages({41, 42});
    QVector<qint64> shown;
    // The callback holds pages and shown by reference, so both are declared before the browser and
    // outlive it. A refused step returns before its id is recorded.
    TQivPageBrowser browser(nullptr, [&](bool ANext) {
        if (!(ANext ? pages.Next() : pages.Previous()))
            return false;
        shown << pages.CurrentId();
        return true;
    });
    EXPECT_TRUE(browser.GotoNextObject(false));
    EXPECT_TRUE(browser.GotoNextObject(false));
    EXPECT_FALSE(browser.GotoNextObject(false));
    EXPECT_TRUE(browser.GotoPreviousObject(false));
    EXPECT_FALSE(browser.GotoPreviousObject(false));
    // Five calls leave three entries: 41 and 42 going forward, then 41 going back; the two refused
    // steps add nothing.
    EXPECT_EQ(shown, (QVector<qint64>{41, 42, 41}));
    EXPECT_FALSE(TQivPageBrowser(nullptr, nullptr).GotoNextObject(false)) << "no owner: no step";
}
