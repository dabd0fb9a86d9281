// The one progress-and-stop window with work that is not a database operation: it shows what the
// task reports, stops the task when the user confirms, and tells how the work ended.
#include "basis/QIV_TaskWindow.h"
#include "support/FakeInteraction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QToolButton>
#include "support/TimeLimits.h"
#include <gtest/gtest.h>

namespace {

using KolvaneTest::WaitUntil;

TEST(TaskWindow, ShowsWhatTheWorkReportsAndStopsItWhenTheUserConfirms)
{
    TScopedFakeInteraction user;
    QPointer<TQivTaskWindow> w = new TQivTaskWindow(QStringLiteral("Eksport"), QStringLiteral("Eksporterer resultatet"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Starter - Eksport"));
    w->Start([](TQivTaskContext& ctx) {
        ctx.Progress(25, QStringLiteral("Rad 1 av 4"));
        ctx.Log(QStringLiteral("Første rad skrevet"));
        ctx.Pause(600000); // until stopped
    });
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Aktiv - Eksport"));
    ASSERT_TRUE(WaitUntil([&] { return w->Progress() == 25 && !w->LogLines().isEmpty(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("25% - Eksport"));
    EXPECT_EQ(w->StatusText(), QStringLiteral("Rad 1 av 4"));
    EXPECT_EQ(w->LogLines(), QStringList{QStringLiteral("Første rad skrevet")});

    // Closing is refused while the work runs.
    user->AnswerButton(QivButton::OK);
    EXPECT_FALSE(w->close());
    // "&Fortsett" changes nothing; "&Stopp" stops the work.
    user->AnswerButton(QStringLiteral("&Fortsett"));
    w->StopButtonClick();
    EXPECT_TRUE(w->Running());
    user->AnswerButton(QStringLiteral("&Stopp"));
    w->StopButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Avbrutt - Eksport"));
    EXPECT_FALSE(w->findChild<QToolButton*>()->isEnabled());
    const QStringList texts = user->MessageTexts();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Du har en aktiv prosess. Avbryt denne før du kan lukke vinduet"),
                                  QStringLiteral("Dette vil stoppe operasjonen"),
                                  QStringLiteral("Dette vil stoppe operasjonen")}));
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST(TaskWindow, TellsHowTheWorkEnded)
{
    struct Case {
        const char* name;
        std::function<void(TQivTaskContext&)> work;
        const char* caption;
        const char* error;
    } cases[] = {
        {"done", [](TQivTaskContext& ctx) { ctx.Progress(100); }, "Ferdig - Jobb", nullptr},
        {"failed", [](TQivTaskContext&) { throw Exception(QStringLiteral("Disken er full")); }, "Feilet - Jobb",
         "Disken er full"},
        {"aborted", [](TQivTaskContext&) { throw EAbort(); }, "Feilet - Jobb", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScopedFakeInteraction user;
        if (c.error)
            user->AnswerButton(QivButton::OK);
        QPointer<TQivTaskWindow> w = new TQivTaskWindow(QStringLiteral("Jobb"));
        w->Start(c.work);
        ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        if (c.error) {
            ASSERT_EQ(user->Messages().size(), 1);
            EXPECT_EQ(user->Messages()[0].Text, QString::fromUtf8(c.error));
            EXPECT_EQ(user->Messages()[0].Type, mtError);
        } else {
            EXPECT_TRUE(user->Messages().isEmpty());
        }
        delete w.data();
    }
}

// Freed while its work runs (the program ends): the work is stopped, and nothing is shown.
TEST(TaskWindow, FreedWhileTheWorkRunsStopsItQuietly)
{
    TScopedFakeInteraction user;
    std::atomic<bool> started{false};
    auto* w = new TQivTaskWindow(QStringLiteral("Jobb"));
    w->Start([&](TQivTaskContext& ctx) {
        started = true;
        ctx.Pause(600000);
        throw Exception(QStringLiteral("ikke vist"));
    });
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    TQivTask task = w->Task();
    delete w;
    EXPECT_FALSE(task.Running());
    QCoreApplication::processEvents();
    EXPECT_TRUE(user->Messages().isEmpty());
}

} // namespace
