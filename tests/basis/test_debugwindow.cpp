// The tracing client against a debug window that listens (a small window in a thread of its
// own, as the real one is another program) and without one.
#include "basis/L1DebugWindow.h"
#include "basis/L1DebugWindowProtocol.h"
#include "FakeDebugWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QUuid>

#include <atomic>

namespace {

// A fresh UUID per call gives every test a socket name of its own, so tests running side by side,
// or a real window on the same machine, do not reach each other.
QString UniqueServerName()
{
    return QStringLiteral("KolvaneDebugWindowTest-") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

TEST(DebugWindow, SendsTraceToAListeningWindow)
{
    const QString name = UniqueServerName();
    // The 2 is the major version this window answers with; the last check of the test reads it
    // back through the client.
    FakeDebugWindow window(name, 2);
    // The window has to listen before the client is made, because the client is asked for its
    // connection straight after construction.
    window.StartListening();

    TL1DebugWindow client(name);
    ASSERT_TRUE(client.ServerIsRunning());
    // The application name sends nothing itself. It is appended to warnings and bugs but not to
    // plain prints: "pass på" arrives as "pass på   [Kolvane]", while "linje" arrives as it was.
    client.SetApplicationName(QStringLiteral("Kolvane"));
    client.xBegin(QStringLiteral("TQIVDataSetThread.Create"));
    client.Print(QStringLiteral("linje"));
    client.Warning(QStringLiteral("pass på"));
    client.Bug(QStringLiteral("feil"), QStringLiteral("TQivX.Y"));
    client.Count(QStringLiteral("rader"), 7);
    client.ShowCountResults();
    client.xEnd(QStringLiteral("TQIVDataSetThread.Create"));
    client.Clear();

    // Ten messages: the two the client sends on connecting, then one for each of the eight calls
    // from xBegin to Clear.
    const QStringList got = window.WaitFor(10);
    EXPECT_EQ(got, (QStringList{
                       QStringLiteral("Print|Service running..."),
                       QStringLiteral("GetMajorVersionNr"),
                       QStringLiteral("xBegin|TQIVDataSetThread.Create"),
                       QStringLiteral("Print|linje"),
                       QStringLiteral("Warning|pass på   [Kolvane]"),
                       QStringLiteral("Bug|feil   [in: TQivX.Y] [Kolvane]"),
                       QStringLiteral("Count|rader|7"),
                       QStringLiteral("ShowCountResults"),
                       QStringLiteral("xEnd|TQIVDataSetThread.Create"),
                       QStringLiteral("Clear"),
                   }));
    EXPECT_EQ(client.GetMajorVersionNr(), 2);
}

TEST(DebugWindow, LongTextsAreCutAndDisableNests)
{
    const QString name = UniqueServerName();
    // A window of major version 3 is accepted as well; the client asks for 2 or newer.
    FakeDebugWindow window(name, 3);
    window.StartListening();
    TL1DebugWindow client(name);
    ASSERT_TRUE(client.ServerIsRunning());

    // One text on each side of the limit: 3999 characters pass whole, while 4500 are cut to the
    // first 4000 with "..." added.
    client.Print(QString(3999, u'a'));
    client.Print(QString(4500, u'b'));
    // Disabling is counted. After two Disable calls and one Enable the client still reports no
    // window and drops "skjult"; the second Enable opens it again.
    client.Disable();
    client.Disable();
    client.Enable();
    EXPECT_FALSE(client.ServerIsRunning());
    client.Print(QStringLiteral("skjult"));
    client.Enable();
    client.Print(QStringLiteral("synlig"));

    const QStringList got = window.WaitFor(5);
    // An assertion, as the indexing below needs all five entries. The first two are the greeting,
    // so the texts start at index 2, and "synlig" at index 4 shows that "skjult" was not sent.
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got[2], QStringLiteral("Print|") + QString(3999, u'a'));
    EXPECT_EQ(got[3], QStringLiteral("Print|") + QString(4000, u'b') + QStringLiteral("..."));
    EXPECT_EQ(got[4], QStringLiteral("Print|synlig"));
}

TEST(DebugWindow, AnOldWindowIsToldOnceAndThenTreatedAsAbsent)
{
    const QString name = UniqueServerName();
    FakeDebugWindow window(name, 1);
    window.StartListening();
    // With a retry interval of 0 nothing but the refusal keeps the client from connecting again,
    // which gives the connection count at the end its meaning.
    TL1DebugWindow client(name, 0);
    EXPECT_FALSE(client.ServerIsRunning());
    client.Print(QStringLiteral("tapt"));
    client.Print(QStringLiteral("tapt igjen"));
    const QString text = QStringLiteral("This version requires major version 2 of DebugWindow (or newer version).");
    // The client let its only connection go: once the window has seen it end, all it sent is in.
    ASSERT_TRUE(window.WaitForEnded(1));
    // The refusal goes out both as a print and as a warning, once each, and neither "tapt" text
    // follows it.
    EXPECT_EQ(window.Received(), (QStringList{QStringLiteral("Print|Service running..."), QStringLiteral("GetMajorVersionNr"),
                                              QStringLiteral("Print|") + text, QStringLiteral("Warning|") + text}));
    // The version of a refused window is not kept: the client answers 0, as it does with no window
    // at all.
    EXPECT_EQ(client.GetMajorVersionNr(), 0);
    EXPECT_EQ(window.Connections(), 1) << "the client came back";
}

TEST(DebugWindow, WithoutAWindowEveryCallDoesNothingUntilOneStarts)
{
    const QString name = UniqueServerName();
    TL1DebugWindow client(name, 200);
    EXPECT_FALSE(client.ServerIsRunning());
    // Each kind of call is repeated with nobody listening; none may fail, and none may make the
    // client believe it has a window.
    for (int i = 0; i < 1000; ++i) {
        client.Print(QStringLiteral("ingen lytter"));
        client.xBegin(QStringLiteral("x"));
        client.xEnd(QStringLiteral("x"));
        client.Warning(QStringLiteral("w"));
        client.Bug(QStringLiteral("b"), QStringLiteral("r"));
        client.Count(QStringLiteral("c"), 1);
    }
    EXPECT_EQ(client.GetMajorVersionNr(), 0);
    EXPECT_FALSE(client.ServerIsRunning());

    // A window started later is found once the retry interval has passed: the trace printed
    // until then goes nowhere, the first one after it to the window.
    FakeDebugWindow window(name, 2);
    window.StartListening();
    // Print is what looks for the window; ServerIsRunning just reports. The loop therefore prints
    // until one attempt connects, for at most 30 seconds.
    QElapsedTimer t;
    t.start();
    while (!client.ServerIsRunning() && t.elapsed() < 30000) {
        client.Print(QStringLiteral("nå"));
        // Checking before the sleep ends the loop without a pause once a print has connected. That
        // print is itself delivered, so exactly one "nå" is expected below.
        if (!client.ServerIsRunning())
            QThread::msleep(5);
    }
    EXPECT_TRUE(client.ServerIsRunning());
    EXPECT_EQ(window.WaitFor(3), (QStringList{QStringLiteral("Print|Service running..."), QStringLiteral("GetMajorVersionNr"),
                                              QStringLiteral("Print|nå")}));
}

TEST(DebugWindow, AWindowThatGoesAwayIsDropped)
{
    const QString name = UniqueServerName();
    // The client has to outlive the window, which is destroyed at the end of the inner block, so
    // it is made on the heap inside the block and deleted at the end.
    TL1DebugWindow* client = nullptr;
    {
        FakeDebugWindow window(name, 2);
        window.StartListening();
        client = new TL1DebugWindow(name, 100000);
        EXPECT_TRUE(client->ServerIsRunning());
    }
    QElapsedTimer t;
    t.start();
    // The loss may not show at once, so the client keeps printing until it has noticed that the
    // other end is gone.
    while (client->ServerIsRunning() && t.elapsed() < 30000) {
        client->Print(QStringLiteral("til ingen"));
        QThread::msleep(5);
    }
    EXPECT_FALSE(client->ServerIsRunning());
    delete client;
}

TEST(DebugWindow, AWindowThatStopsReadingIsDroppedBeforeTheTraceFillsMemory)
{
    const QString name = UniqueServerName();
    FakeDebugWindow window(name, 2);
    window.StartListening();
    // The window goes on listening after it stops reading. The long retry interval keeps the next
    // print from connecting anew and making ServerIsRunning true again.
    TL1DebugWindow client(name, 100000);
    ASSERT_TRUE(client.ServerIsRunning());
    // The greeting is taken in first, so reading stops on a connection that is fully set up.
    window.WaitFor(2);
    window.StopReading();
    // 15 MB of trace that nobody takes: the client lets the window go instead of keeping it all.
    const QString line(3000, u'x');
    // The loop ends at the first print after which the window has been dropped. If that never
    // came, all 5000 lines would be sent and the check below would fail.
    for (int i = 0; i < 5000 && client.ServerIsRunning(); ++i)
        client.Print(line);
    EXPECT_FALSE(client.ServerIsRunning());
    client.Print(line); // and further trace costs nothing
    EXPECT_FALSE(client.ServerIsRunning());
}

namespace {

TEST(DebugWindow, OnlyTheGuiThreadTracesAndConnects)
{
    const QString name = UniqueServerName();
    // Made on a worker before any window listens: it does not connect from there.
    TL1DebugWindow* client = nullptr;
    // The interval of 0 rules out waiting as the reason for not connecting; what remains is the
    // thread the call comes from.
    std::unique_ptr<QThread> maker(QThread::create([&] { client = new TL1DebugWindow(name, 0); }));
    maker->start();
    // The worker writes the pointer through a reference, so it must have finished before the
    // pointer is read here.
    maker->wait();
    FakeDebugWindow window(name, 2);
    window.StartListening();

    // Workers tracing while no connection exists neither connect nor send.
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back(QThread::create([client] {
            for (int n = 0; n < 200; ++n)
                client->Print(QStringLiteral("fra tråd"));
        }));
    for (auto& w : workers)
        w->start();
    for (auto& w : workers)
        w->wait();
    // A window listens by now and 800 prints have been made from workers, yet there is still no
    // connection.
    EXPECT_FALSE(client->ServerIsRunning());

    // The first print from the GUI thread connects and is delivered itself, although the client
    // was made on another thread.
    client->Print(QStringLiteral("fra GUI"));
    EXPECT_TRUE(client->ServerIsRunning());
    // With the connection up, a print from a worker is still dropped: "fra tråd" is missing from
    // the list below.
    std::unique_ptr<QThread> late(QThread::create([client] { client->Print(QStringLiteral("fra tråd")); }));
    late->start();
    late->wait();
    // Sent last on the only connection: once it is in, so is everything sent before it.
    client->Print(QStringLiteral("slutt"));
    const QStringList got = window.WaitFor(4);
    EXPECT_EQ(got, (QStringList{QStringLiteral("Print|Service running..."), QStringLiteral("GetMajorVersionNr"),
                                QStringLiteral("Print|fra GUI"), QStringLiteral("Print|slutt")}));
    EXPECT_EQ(window.Connections(), 1) << "a worker connected";
    delete client;
}

} // namespace
