// The application object: an exception that an event handler lets through is shown (the silent
// abort is not) and the program goes on.
#include "platform/oracle/OracleError.h"
#include "shell/widgets/QIVF_ApplicationObject.h"
#include "support/FakeInteraction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QMainWindow>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <functional>
#include <stdexcept>

namespace {

// An object whose event handler throws what it is told to.
class TThrowingObject : public QObject {
public:
    std::function<void()> Throw;
    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::User && Throw)
            Throw();
        return QObject::event(AEvent);
    }
};

class ApplicationObjectTest : public ::testing::Test {
protected:
    void SetUp() override { user->AcceptEverything(); }
    // One event delivered as the application object delivers it.
    bool Deliver(TThrowingObject& AObject)
    {
        QEvent event(QEvent::User);
        return QivDeliverGuarded([&] { return qApp->QApplication::notify(&AObject, &event); });
    }
    TScopedFakeInteraction user;
};

TEST_F(ApplicationObjectTest, WhatAHandlerThrowsIsShownAndTheSilentAbortIsNot)
{
    struct Case {
        const char* name;
        std::function<void()> thrower;
        QStringList shown;
    };
    const Case cases[] = {
        {"nothing", nullptr, {}},
        {"Exception", [] { throw Exception(QStringLiteral("Kan ikke lagre posten")); }, {"Kan ikke lagre posten"}},
        {"EAbort", [] { throw EAbort(QStringLiteral("Operasjon avbrutt.")); }, {}},
        {"std::exception", [] { throw std::runtime_error("tom for minne"); }, {"tom for minne"}},
        // a refusal of the application's own is told in its words, without the code
        {"EOracleError", [] { throw EOracleError(20653, QStringLiteral("Opptaksdatoen kan ikke lagres")); },
         {"Opptaksdatoen kan ikke lagres"}},
    };
    for (const Case& c : cases) {
        user->Clear();
        TThrowingObject object;
        object.Throw = c.thrower;
        EXPECT_EQ(Deliver(object), !c.thrower) << c.name;
        EXPECT_EQ(user->MessageTexts(), c.shown) << c.name;
        for (const TQivMessageRequest& shown : user->Messages())
            EXPECT_EQ(shown.Type, mtError) << c.name;
    }
}

TEST_F(ApplicationObjectTest, FromAnotherThreadTheMessageIsShownOnTheGuiThread)
{
    QThread* shownOn = nullptr;
    user->Answer([&](const TQivMessageRequest& r) {
        shownOn = QThread::currentThread();
        return TQivMessageAnswer{r.DefaultIndex, false};
    });
    std::unique_ptr<QThread> worker(QThread::create([] {
        QivDeliverGuarded([]() -> bool { throw Exception(QStringLiteral("Feil i tråden")); });
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(user->Messages().isEmpty()) << "not shown on the worker thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Feil i tråden")});
    EXPECT_EQ(shownOn, qApp->thread());
}

} // namespace

// A termination signal (the ./run script passes Ctrl+C on as one) closes the program as the user
// would: the dialog that waits for an answer is cancelled, and any that opens after it, and the
// windows close.
TEST(ApplicationObjectSignals, TerminationSignalCancelsTheDialogAndClosesTheWindows)
{
    QivCloseOnTerminationSignals();
    ASSERT_FALSE(QivCloseRequested());
    QMainWindow window;
    window.show();
    QDialog question(&window);
    QTimer::singleShot(0, &question, [] { ::raise(SIGTERM); });
    EXPECT_EQ(question.exec(), QDialog::Rejected);
    EXPECT_TRUE(QivCloseRequested());
    EXPECT_FALSE(question.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));

    // A dialog that opens afterwards (start-up asking for the logon next) is cancelled too.
    QDialog logon;
    EXPECT_EQ(logon.exec(), QDialog::Rejected);
}

// A handler that waits on a dialog when the program is asked to close (a viewer's "Nye Fotokort"
// with its registration dialog open) goes on after the dialog with its window still there; the
// window closes once the handler has returned.
TEST(ApplicationObjectSignals, AWindowClosesOnlyAfterTheHandlerWaitingOnADialogHasReturned)
{
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<QMainWindow> alive(window);
    bool handlerRan = false, windowAfterDialog = false;
    QEventLoop program;
    QTimer::singleShot(0, window, [&] {
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        QTimer::singleShot(0, &dialog, [] { QivRequestClose(); });
        dialog.exec();
        // The handler's own code after the dialog, as a viewer updates its actions.
        handlerRan = true;
        windowAfterDialog = !alive.isNull() && alive->isVisible();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &program, [&] {
        if (handlerRan && alive.isNull())
            program.quit();
    });
    poll.start(10);
    QTimer::singleShot(60000, &program, &QEventLoop::quit);
    program.exec();
    EXPECT_TRUE(handlerRan);
    EXPECT_TRUE(windowAfterDialog) << "the window closed under the handler that waited on the dialog";
    EXPECT_TRUE(alive.isNull()) << "the window did not close after the handler returned";
    delete alive.data();
}
