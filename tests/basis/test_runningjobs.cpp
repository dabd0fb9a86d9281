// The running jobs in the status bar: the button counts the jobs that run and hides when none
// does, its list shows each with its progress, and a stop from the list asks and stops that job.
#include "basis/widgets/QIV_RunningJobsView.h"
#include "support/FakeInteraction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include "support/TimeLimits.h"
#include <gtest/gtest.h>

namespace {

using KolvaneTest::WaitUntil;

TQivTask startJob(const QString& ACaption, double APercent)
{
    return TQivTask::Start(
        nullptr,
        [APercent](TQivTaskContext& ctx) {
            ctx.Progress(APercent, QStringLiteral("Side %1").arg(APercent));
            ctx.Pause(600000);
        },
        {}, {.Kind = tkCompute, .Caption = ACaption});
}

TEST(RunningJobs, TheStatusBarShowsTheJobsAndAStopFromTheListStopsThatJob)
{
    TScopedFakeInteraction user;
    QStatusBar bar;
    auto* view = new TQivRunningJobsView(&bar);
    bar.addPermanentWidget(view);
    bar.show();
    EXPECT_TRUE(view->isHidden());

    TQivTask report = startJob(QStringLiteral("Rapport"), 40);
    TQivTask pictures = startJob(QStringLiteral("Bilder"), 10);
    ASSERT_TRUE(WaitUntil([&] { return view->text() == QStringLiteral("2 jobber"); }));
    EXPECT_FALSE(view->isHidden());

    view->click();
    QFrame* list = view->List();
    ASSERT_TRUE(list);
    const QList<QToolButton*> stops = list->findChildren<QToolButton*>(QStringLiteral("StopButton"));
    ASSERT_EQ(stops.size(), 2);
    ASSERT_TRUE(WaitUntil([&] {
        const auto bars = list->findChildren<QProgressBar*>(QStringLiteral("Progress"));
        return bars.size() == 2 && bars[0]->value() == 40 && bars[1]->value() == 10;
    }));
    const auto labels = list->findChildren<QLabel*>(QStringLiteral("Status"));
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Side 40"));

    // "Fortsett" leaves the job running; "Stopp" stops that job and no other.
    user->AnswerButton(QStringLiteral("&Fortsett"));
    stops[0]->click();
    EXPECT_FALSE(report.CancelRequested());
    user->AnswerButton(QStringLiteral("&Stopp"));
    stops[0]->click();
    ASSERT_EQ(user->Messages().size(), 2);
    EXPECT_EQ(user->Messages()[1].Text, QStringLiteral("Dette vil stoppe jobben \"Rapport\""));
    report.Wait();
    EXPECT_EQ(report.Outcome().State, TQivTaskOutcome::tsStopped);
    EXPECT_TRUE(pictures.Running());
    ASSERT_TRUE(WaitUntil([&] { return view->text() == QStringLiteral("1 jobb"); }));
    ASSERT_TRUE(view->List());
    EXPECT_EQ(view->List()->findChildren<QToolButton*>(QStringLiteral("StopButton")).size(), 1);

    // The last job gone, the button and its list go.
    pictures.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return view->isHidden(); }));
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view->List() == nullptr;
    }));
}

} // namespace
