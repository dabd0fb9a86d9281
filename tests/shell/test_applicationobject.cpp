// The application object: an exception that an event handler lets through is shown (the silent
// abort is not) and the program goes on.
#include "shell/QIVF_ApplicationObject.h"
#include "shell/QIV_ShowMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QThread>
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
    void SetUp() override
    {
        QivShowMessageHook = [this](const QString& AText, TMsgDlgType AType) {
            messages << AText;
            types << AType;
        };
    }
    void TearDown() override { QivShowMessageHook = nullptr; }
    // One event delivered as the application object delivers it.
    bool Deliver(TThrowingObject& AObject)
    {
        QEvent event(QEvent::User);
        return QivDeliverGuarded([&] { return qApp->QApplication::notify(&AObject, &event); });
    }
    QStringList messages;
    QList<TMsgDlgType> types;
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
    };
    for (const Case& c : cases) {
        messages.clear();
        types.clear();
        TThrowingObject object;
        object.Throw = c.thrower;
        EXPECT_EQ(Deliver(object), !c.thrower) << c.name;
        EXPECT_EQ(messages, c.shown) << c.name;
        for (TMsgDlgType type : types)
            EXPECT_EQ(type, mtError) << c.name;
    }
}

TEST_F(ApplicationObjectTest, FromAnotherThreadTheMessageIsShownOnTheGuiThread)
{
    QThread* shownOn = nullptr;
    QivShowMessageHook = [&](const QString& AText, TMsgDlgType) {
        messages << AText;
        shownOn = QThread::currentThread();
    };
    std::unique_ptr<QThread> worker(QThread::create([] {
        QivDeliverGuarded([]() -> bool { throw Exception(QStringLiteral("Feil i tråden")); });
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(messages.isEmpty()) << "not shown on the worker thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Feil i tråden")});
    EXPECT_EQ(shownOn, qApp->thread());
}

} // namespace
