// The one progress-and-stop window with work that is not a database operation: it shows what the
// task reports, stops the task when the user confirms, and tells how the work ended.
#include "basis/widgets/QIV_TaskWindow.h"
#include "basis/widgets/L1misc.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/OracleSessionLoan.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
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

// What the window shows stays readable: the percent in the caption to a tenth, so that the button
// on the task bar has room for the operation's name; the progress box whole; a refusal the work
// logs in its own words.
TEST(TaskWindow, ShowsItsProgressReadably)
{
    TScopedFakeInteraction user;
    QPointer<TQivTaskWindow> w = new TQivTaskWindow(QStringLiteral("Import"), QStringLiteral("Importerer fotolisten"));
    w->Start([](TQivTaskContext& ctx) {
        ctx.Progress(100.0 * 89 / 420, QStringLiteral("Rad 89 av 420"));
        ctx.Log(QStringLiteral("bilde_0089.tif: ORA-20651: Fant ikke fotokortet"));
        ctx.Pause(600000); // until stopped
    });
    ASSERT_TRUE(WaitUntil([&] { return w->Progress() == 21 && !w->LogLines().isEmpty(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("21.2% - Import"));
    EXPECT_EQ(w->LogLines(), QStringList{QStringLiteral("bilde_0089.tif: Fant ikke fotokortet")});
    auto* bar = w->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    QCoreApplication::processEvents();
    EXPECT_GE(bar->height(), bar->sizeHint().height()) << "the progress box is cut";
    EXPECT_GE(bar->parentWidget()->height(), bar->geometry().bottom() + 1);
    delete w.data();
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

// While the caller waits for work in the window, only that window takes the user's input: the
// window the work was started from can be neither closed nor used, and a call on the session the
// caller lent the work is refused, while the window's stop button still stops the work.
TEST(TaskWindow, WhileTheCallerWaitsOnlyTheWindowTakesInput)
{
    TScopedFakeInteraction user;
    user->ShowForms<TQivTaskWindowRequest>();
    TOracleSession session;
    const KolvaneTest::Logon logon = KolvaneTest::MainUser();
    session.SetLogonUsername(logon.user);
    session.SetLogonPassword(logon.password);
    session.SetLogonDatabase(logon.database);
    session.LogOn();
    auto run = [&session](const QString& ASql) {
        TOracleQuery query;
        query.SetSession(&session);
        query.SetSQL(ASql);
        query.Execute();
    };

    // The window the work is started from: a button and a shortcut close it.
    QPointer<QWidget> starting = new QWidget;
    auto* closeButton = new QPushButton(QStringLiteral("Lukk"), starting);
    QObject::connect(closeButton, &QPushButton::clicked, starting, &QWidget::close);
    auto* closeAction = new QAction(QStringLiteral("Lukk"), starting);
    closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    starting->addAction(closeAction);
    QObject::connect(closeAction, &QAction::triggered, starting, &QWidget::close);
    starting->setAttribute(Qt::WA_DeleteOnClose);
    starting->show();

    TQivTaskWindowRequest request;
    request.Caption = QStringLiteral("Jobb");
    // The request lends the session to its work and breaks its statement at a stop by itself.
    request.Session = &session;
    request.Work = [&](TQivTaskContext& ctx) {
        try {
            run(QStringLiteral("select pg_sleep(600) from dual"));
        } catch (const EOracleError& e) {
            if (e.ErrorCode() == OraCode::Cancelled && ctx.Canceled())
                throw EAbort(); // the stop broke it
            throw;
        }
    };
    bool windowModal = false;
    int statementCode = 0;
    qint64 statementTook = -1;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        TQivTaskWindow* window = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* t = qobject_cast<TQivTaskWindow*>(w); t && t->Running())
                window = t;
        windowModal = window && QApplication::activeModalWidget() == window;
        // The user tries the window he started from.
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QTest::keyClick(starting, Qt::Key_W, Qt::ControlModifier);
        QTest::keyClick(closeButton, Qt::Key_Space);
        QCoreApplication::processEvents();
        stillOpen = starting && starting->isVisible();
        // Something reaches the session the work runs on.
        QElapsedTimer t;
        t.start();
        try {
            run(QStringLiteral("select 1 from dual"));
        } catch (const EOracleError& e) {
            statementCode = e.ErrorCode();
        }
        statementTook = t.elapsed();
        // The stop button answers.
        if (window) {
            user->AnswerButton(QStringLiteral("&Stopp"));
            QTest::mouseClick(window->findChild<QToolButton*>(), Qt::LeftButton);
        }
    });
    QivInteraction().ExecuteForm(request);
    QCoreApplication::processEvents();
    EXPECT_TRUE(windowModal) << "the window is application modal while the caller waits";
    EXPECT_TRUE(stillOpen) << "the starting window was closed during the wait";
    EXPECT_TRUE(starting && starting->isVisible()) << "the input of the wait came after it";
    EXPECT_EQ(statementCode, OraCode::CallInProgress);
    EXPECT_LT(statementTook, 5000) << "the statement waited for the work's";
    EXPECT_TRUE(request.Outcome.StopRequested);
    EXPECT_EQ(request.Outcome.State, TQivTaskOutcome::tsStopped) << request.Outcome.Error.toStdString();
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Dette vil stoppe operasjonen")});
    // After the wait the session and the window are the user's again.
    EXPECT_FALSE(TOracleSessionLoan::LentByThisThread(&session));
    run(QStringLiteral("select 1 from dual"));
    QTest::mouseClick(closeButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(starting.isNull());
}

// Work the caller waits for in the window: its failure comes back in the outcome for the caller
// to raise, and the window does not show it as well (the user would read it twice).
TEST(TaskWindow, AFailureTheCallerRaisesIsShownOnlyByTheCaller)
{
    TScopedFakeInteraction user;
    user->ShowForms<TQivTaskWindowRequest>();
    TQivTaskWindowRequest request;
    request.Caption = QStringLiteral("Jobb");
    request.Work = [](TQivTaskContext&) { throw Exception(QStringLiteral("Disken er full")); };
    QivInteraction().ExecuteForm(request);
    QCoreApplication::processEvents();
    EXPECT_EQ(request.Outcome.State, TQivTaskOutcome::tsFailed);
    EXPECT_EQ(request.Outcome.Error, QStringLiteral("Disken er full"));
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
}

// A window whose work has ended stays for the user to read how, and goes once the user has seen
// it and turned to another window: it does not pile up in the task bar as "Ferdig - ...".
TEST(TaskWindow, AnEndedWindowGoesOnceTheUserHasSeenIt)
{
    TScopedFakeInteraction user;
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(800, 600);
    main.show();
    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    other->show();
    const auto frameOf = [](TQivTaskWindow* AWindow) { return qobject_cast<QMdiSubWindow*>(AWindow->parentWidget()); };

    // Watched as it ends: seen; it goes when the user turns to another window.
    QPointer<TQivTaskWindow> watched = new TQivTaskWindow(QStringLiteral("Jobb"));
    ASSERT_TRUE(frameOf(watched)) << "a child of the main window";
    area->setActiveSubWindow(frameOf(watched));
    watched->Start([](TQivTaskContext& ctx) { ctx.Progress(100); });
    ASSERT_TRUE(WaitUntil([&] { return !watched->Running(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(watched) << "it stays while the user reads it";
    EXPECT_EQ(watched->windowTitle(), QStringLiteral("Ferdig - Jobb"));
    area->setActiveSubWindow(other);
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));

    // Ended behind another window: it waits for the user, who looks at it and moves on.
    std::atomic<bool> go{false};
    QPointer<TQivTaskWindow> behind = new TQivTaskWindow(QStringLiteral("Jobb"));
    QPointer<QMdiSubWindow> frame = frameOf(behind);
    ASSERT_TRUE(frame);
    behind->Start([&go](TQivTaskContext& ctx) {
        while (!go)
            ctx.Pause(10);
    });
    area->setActiveSubWindow(other);
    go = true;
    ASSERT_TRUE(WaitUntil([&] { return !behind->Running(); }));
    area->setActiveSubWindow(other);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(behind) << "not seen yet";
    area->setActiveSubWindow(frame);
    QCoreApplication::processEvents();
    ASSERT_TRUE(behind) << "seen, and still looked at";
    area->setActiveSubWindow(other);
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return behind.isNull() && frame.isNull();
    }));

    // A stopped or failed one goes the same way; a question over it does not count as moving on.
    QPointer<TQivTaskWindow> failed = new TQivTaskWindow(QStringLiteral("Jobb"));
    area->setActiveSubWindow(frameOf(failed));
    user->AnswerButton(QivButton::OK);
    failed->Start([](TQivTaskContext&) { throw Exception(QStringLiteral("Disken er full")); });
    ASSERT_TRUE(WaitUntil([&] { return !failed->Running(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->windowTitle(), QStringLiteral("Feilet - Jobb"));
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Disken er full")});
    frameOf(failed)->showMinimized();
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return failed.isNull();
    }));
}

// A task window in the main window's frame stands over the user's windows as they are: a
// maximised window stays maximised, and the others keep their places, while the work runs and
// after it, whether the caller waits for it or not.
TEST(TaskWindow, LeavesTheUsersWindowsAsTheyWere)
{
    TScopedFakeInteraction user;
    user->ShowForms<TQivTaskWindowRequest>();
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder); // as the program's
    main.resize(900, 650);
    main.show();
    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    other->setGeometry(30, 40, 300, 200);
    other->show();
    QMdiSubWindow* form = area->addSubWindow(new QWidget);
    form->show();
    form->showMaximized();
    area->setActiveSubWindow(form);
    ASSERT_TRUE(form->isMaximized());
    const QRect otherPlace = other->geometry();
    const auto asTheyWere = [&] { return form->isMaximized() && !other->isMaximized() && other->geometry() == otherPlace; };

    // Waited for: the window stands above the program while the work runs.
    bool duringWait = false;
    TQivTaskWindowRequest request;
    request.Caption = QStringLiteral("Import");
    request.Work = [&](TQivTaskContext& ctx) {
        QMetaObject::invokeMethod(&main, [&] { duringWait = asTheyWere(); }, Qt::BlockingQueuedConnection);
        ctx.Progress(100);
    };
    QivInteraction().ExecuteForm(request);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(request.Outcome.State, TQivTaskOutcome::tsDone);
    EXPECT_TRUE(duringWait) << "while the caller waited";
    EXPECT_TRUE(asTheyWere()) << "after the wait";
    EXPECT_EQ(area->activeSubWindow(), form);

    // Beside the user's work: the window stands in the frame over the maximised one.
    QPointer<TQivTaskWindow> beside = new TQivTaskWindow(QStringLiteral("Eksport"));
    beside->SetCloseWhenDone(true);
    std::atomic<bool> go{false};
    beside->Start([&go](TQivTaskContext& ctx) {
        while (!go)
            ctx.Pause(10);
    });
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(beside->parentWidget()));
    EXPECT_TRUE(beside->parentWidget()->isVisible());
    EXPECT_TRUE(asTheyWere()) << "while the work runs";
    // The user turns back to the form and then to it again (to stop it, say): it is activated
    // as it stands, the form staying maximised beneath it.
    auto* task = qobject_cast<QMdiSubWindow*>(beside->parentWidget());
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    area->setActiveSubWindow(form);
    QCoreApplication::processEvents();
    ASSERT_EQ(area->activeSubWindow(), form);
    EXPECT_TRUE(asTheyWere()) << "back at the form";
    area->setActiveSubWindow(task);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), task);
    EXPECT_FALSE(task->isMaximized()) << "activated by hand";
    EXPECT_TRUE(asTheyWere()) << "activated by hand";
    // Clicked from the form: active, not maximised, the form maximised beneath it.
    const auto clickedOverTheForm = [&](TQivTaskWindow* AWindow) {
        area->setActiveSubWindow(form);
        QTest::mouseClick(AWindow, Qt::LeftButton, {}, QPoint(10, 10));
        QCoreApplication::processEvents();
        auto* frame = qobject_cast<QMdiSubWindow*>(AWindow->parentWidget());
        return area->activeSubWindow() == frame && !frame->isMaximized() && asTheyWere();
    };
    EXPECT_TRUE(clickedOverTheForm(beside)) << "clicked";
    area->setActiveSubWindow(form);
    // A second one stands while the first goes: it is clicked over the form as the first was.
    QPointer<TQivTaskWindow> second = new TQivTaskWindow(QStringLiteral("Import"));
    second->SetCloseWhenDone(true);
    std::atomic<bool> secondGo{false};
    second->Start([&secondGo](TQivTaskContext& ctx) {
        while (!secondGo)
            ctx.Pause(10);
    });
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    area->setActiveSubWindow(form);
    go = true;
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return beside.isNull() && !area->subWindowList().contains(task);
    }));
    EXPECT_TRUE(asTheyWere()) << "after the work";
    EXPECT_TRUE(clickedOverTheForm(second)) << "the second clicked";
    area->setActiveSubWindow(form);
    secondGo = true;
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return second.isNull();
    }));
    EXPECT_TRUE(asTheyWere()) << "after the second";
    // With the last task window's frame window gone, the frame maximises on activation again.
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    }));
    EXPECT_EQ(area->subWindowList().size(), 2);
}

// While a task window stands, the user's other windows come up as the frame shows them without it:
// the frame's setting is the user's, and only the task window itself is kept out of the maximised
// state. A form switched to over a maximised one comes up maximised, as always.
TEST(TaskWindow, TheUsersOtherWindowsComeUpAsTheFrameShowsThem)
{
    TScopedFakeInteraction user;
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    main.resize(900, 650);
    main.show();
    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    other->setGeometry(30, 40, 300, 200);
    other->show();
    QMdiSubWindow* form = area->addSubWindow(new QWidget);
    form->show();
    form->showMaximized();
    area->setActiveSubWindow(form);
    ASSERT_TRUE(form->isMaximized());

    QPointer<TQivTaskWindow> w = new TQivTaskWindow(QStringLiteral("Eksport"));
    w->SetCloseWhenDone(true);
    std::atomic<bool> go{false};
    w->Start([&go](TQivTaskContext& ctx) {
        while (!go)
            ctx.Pause(10);
    });
    auto* task = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(task);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), task);
    EXPECT_FALSE(task->isMaximized());
    EXPECT_TRUE(form->isMaximized());
    EXPECT_FALSE(area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation)) << "the user's setting";

    // From the task window to the other form: it comes up maximised in the maximised one's place.
    area->setActiveSubWindow(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), other);
    EXPECT_TRUE(other->isMaximized()) << "switched to from the task window";
    EXPECT_FALSE(task->isMaximized());
    // Back to the task window: it stands over the maximised form as it is.
    area->setActiveSubWindow(task);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task->isMaximized());
    EXPECT_TRUE(other->isMaximized());
    EXPECT_FALSE(area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation));

    go = true;
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    // A user who has the frame not maximise on activation keeps that too.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    QPointer<TQivTaskWindow> second = new TQivTaskWindow(QStringLiteral("Import"));
    second->Start([](TQivTaskContext&) {});
    ASSERT_TRUE(WaitUntil([&] { return !second->Running(); }));
    area->setActiveSubWindow(form);
    EXPECT_TRUE(area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation));
    // The main window goes with the task window standing in it: nothing reads the window area
    // while it goes (the sanitizer's build sees it).
}

// A stopped run lets go: a window that goes by itself when done goes when stopped too, and the
// status bar tells this run from its start to its stop, not the run before. A window the caller
// waited in holds the program's input no more once the work has ended, and goes with its own
// "Lukk" or Escape.
TEST(TaskWindow, AStoppedRunLetsGo)
{
    TScopedFakeInteraction user;
    QMainWindow main;
    main.show();
    L1ProgressBarStatusReporter()->SetStatusBar(main.statusBar());
    const auto statusBar = qScopeGuard([] { L1ProgressBarStatusReporter()->SetStatusBar(nullptr); });
    L1ProgressBarStatusReporter()->SetStatusText(QStringLiteral("Import ferdig: 20160 av 20160"));

    QPointer<TQivTaskWindow> run = new TQivTaskWindow(QStringLiteral("Import"));
    run->SetCloseWhenDone(true);
    run->Start([](TQivTaskContext& ctx) {
        ctx.Progress(2, QStringLiteral("15 av 840"));
        ctx.Pause(600000); // until stopped
    });
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Import pågår"));
    ASSERT_TRUE(WaitUntil([&] { return run->StatusText() == QStringLiteral("15 av 840"); }));
    user->AnswerButton(QStringLiteral("&Stopp"));
    run->StopButtonClick();
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return run.isNull();
    })) << "the stopped run's window stays";
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Import avbrutt: 15 av 840"));

    // Waited for, stopped, and kept: the program answers again, and the window goes with its own
    // button or Escape.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Lukk");
        QPointer<TQivTaskWindow> waited = new TQivTaskWindow(QStringLiteral("Jobb"));
        waited->Start([](TQivTaskContext& ctx) { ctx.Pause(600000); });
        QTimer::singleShot(0, [&] {
            user->AnswerButton(QStringLiteral("&Stopp"));
            QTest::mouseClick(waited->findChild<QToolButton*>(), Qt::LeftButton);
        });
        const TQivTaskOutcome outcome = waited->WaitForEnd();
        EXPECT_TRUE(outcome.StopRequested);
        QCoreApplication::processEvents();
        ASSERT_TRUE(waited);
        EXPECT_EQ(waited->windowTitle(), QStringLiteral("Avbrutt - Jobb"));
        EXPECT_EQ(waited->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the program's windows do not answer";
        QPushButton* lukk = nullptr;
        for (QPushButton* b : waited->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Lukk"))
                lukk = b;
        ASSERT_TRUE(lukk);
        EXPECT_TRUE(lukk->isVisible());
        if (escape)
            QTest::keyClick(waited, Qt::Key_Escape);
        else
            QTest::mouseClick(lukk, Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return waited.isNull();
        }));
    }
}

// The caller's own button that stops the work (a dialog's "Avbryt") answers while the caller waits
// in the window, and stops the work; the rest of the caller's window does not answer meanwhile.
TEST(TaskWindow, TheCallersOwnStopAnswersWhileItWaits)
{
    TScopedFakeInteraction user;
    QDialog dialog;
    auto* avbryt = new QPushButton(QStringLiteral("Avbryt"), &dialog);
    auto* annen = new QPushButton(QStringLiteral("Annen"), &dialog);
    annen->move(0, 40);
    int annenKlikk = 0;
    QObject::connect(annen, &QPushButton::clicked, [&] { ++annenKlikk; });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QPointer<TQivTaskWindow> w = new TQivTaskWindow(QStringLiteral("Jobb"));
    QObject::connect(avbryt, &QPushButton::clicked, [&] {
        if (w)
            w->Task().Cancel();
    });
    w->Start([](TQivTaskContext& ctx) { ctx.Pause(600000); });
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(annen, Qt::LeftButton);
        QTest::mouseClick(avbryt, Qt::LeftButton);
    });
    const TQivTaskOutcome outcome = w->WaitForEnd(avbryt);
    EXPECT_TRUE(outcome.StopRequested) << "the caller's own stop did not reach the work";
    EXPECT_EQ(annenKlikk, 0);
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
    delete w.data();
}

} // namespace
