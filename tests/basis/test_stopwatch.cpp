// The stop watches and their results window.
#include <gtest/gtest.h>
#include "basis/widgets/F_swatch.h"
#include "basis/L1StopWatch.h"
#include "support/FakeInteraction.h"
#include <QPushButton>
#include <QTableWidget>

// Ticks divided by megahertz give microseconds, so 400'000'000 ticks at 400 MHz are 1'000'000
// microseconds, written as one second.
TEST(StopWatch, ElapsedTimeText)
{
    struct Case {
        qint64 ticks;
        int megaHertz;
        const char* text;
    };
    // Microseconds are shown only below 50 ms: 49'999 gives "49 ms 999 mikrosec", 50'000 just "50
    // ms ". Zero hours, minutes and seconds are left out, but the milliseconds stay even at zero.
    // The last two rows test rounding: 44/90 of a microsecond goes down to 1234, 46/90 goes up to
    // 1235.
    const Case cases[] = {
        {400'000'000, 400, "1 sec 0 ms "},
        {4'000'000, 400, "10 ms 0 mikrosec"},
        {0, 400, "0 ms 0 mikrosec"},
        {1'440'000'000'000, 400, "1 h 0 ms "},
        {400LL * 3'723'004'000, 400, "1 h 2 min 3 sec 4 ms "},
        {400LL * 49'999, 400, "49 ms 999 mikrosec"},
        {400LL * 50'000, 400, "50 ms "},
        {90 * 1234 + 44, 90, "1 ms 234 mikrosec"},
        {90 * 1234 + 46, 90, "1 ms 235 mikrosec"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TL1StopWatch::ElapsedTimeText(c.ticks, c.megaHertz), c.text) << c.ticks;
}

TEST(StopWatch, WatchesAreCreatedOnDemandAndAddUp)
{
    TL1StopWatch watch;
    EXPECT_EQ(watch.ProcessorMegaHertz(), 90);
    // The shared instance runs at 400, while an instance made directly starts at 90.
    EXPECT_EQ(StopWatch()->ProcessorMegaHertz(), 400);

    // Starting number 5 on an empty object also creates numbers 0 to 4, hence six watches, with
    // the lower ones unstarted.
    watch.Start(5);
    EXPECT_EQ(watch.WatchCount(), 6);
    EXPECT_EQ(watch.Watch(0)->NumStarts(), 0);
    watch.Stop(5);
    watch.Start(5);
    watch.Stop(5);
    EXPECT_EQ(watch.Watch(5)->NumStarts(), 2);
    EXPECT_GT(watch.Watch(5)->TotalTicksElapsed(), 0);

    // InitWatch on a used watch clears its starts and ticks as well as naming it.
    watch.InitWatch(5, "Søk");
    EXPECT_EQ(watch.Watch(5)->NumStarts(), 0);
    EXPECT_EQ(watch.Watch(5)->TotalTicksElapsed(), 0);
    EXPECT_EQ(watch.Watch(5)->Description(), "Søk");
    watch.InitWatch(7, "Ny");
    EXPECT_EQ(watch.WatchCount(), 8);
}

TEST(StopWatch, ResultsWindowListsEveryWatch)
{
    TL1StopWatch watch;
    // At the default of 90 the same ticks would read as over four seconds instead of one.
    watch.SetProcessorMegaHertz(400);
    watch.InitWatch(0, "Innlesing");
    watch.GetWatch(0)->SetTotalTicksElapsed(400'000'000);
    watch.GetWatch(0)->SetNumStarts(3);
    // Only asking for watch 5 creates it and the gaps before it, so the grid gets six rows.
    watch.GetWatch(5);

    QStringList header, row0, row5;
    int rows = -1;
    QString caption;
    TScopedFakeInteraction user;
    // The handler stands in for the user while Show runs; it must copy the grid's texts out, since
    // they are checked after the form is done.
    user->AnswerForm<TQivDialogRequest<TfrmStopWatch>>([&](TQivDialogRequest<TfrmStopWatch>& r) {
        TfrmStopWatch* form = r.Dialog;
        caption = form->windowTitle();
        rows = form->Grid->rowCount();
        for (int c = 0; c < form->Grid->columnCount(); ++c) {
            header << form->Grid->horizontalHeaderItem(c)->text();
            row0 << form->Grid->item(0, c)->text();
            row5 << form->Grid->item(5, c)->text();
        }
        form->BtnClose->click();
        return form->result() == QDialog::Accepted;
    });
    watch.Show();
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_EQ(caption, "StopWatch results");
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(header, (QStringList{"WatchNr", "NumStarts", "Total Elapsed time", "Description"}));
    EXPECT_EQ(row0, (QStringList{"0", "3", "1 sec 0 ms ", "Innlesing"}));
    EXPECT_EQ(row5, (QStringList{"5", "0", "0 ms 0 mikrosec", ""}));
}
