// The debug window program's window, driven over its socket as the tracing client drives it.
#include "DebugWindowMain.h"
#include "basis/L1DebugWindowProtocol.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTreeWidget>
#include <QUuid>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Lets the window's event loop run until the condition holds (or a while has passed).
bool Until(const std::function<bool()>& ACondition)
{
    // The window and the sockets that play its programs share this thread, so the window takes in
    // messages just while events are run here. Each pass runs them for at most about 10 ms, and
    // the whole wait ends after 5 seconds.
    QElapsedTimer t;
    t.start();
    while (!ACondition() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The condition is asked once more, so one that came true in the last pass still counts. It is
    // called many times and must therefore change nothing.
    return ACondition();
}

// The caller owns the socket, and destroying it ends the connection. A failed connection is
// recorded as a test failure but the socket is still returned. The window handles the new
// connection later, when Until runs its events.
std::unique_ptr<QLocalSocket> Connect(const QString& AName)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(AName);
    EXPECT_TRUE(socket->waitForConnected(2000));
    return socket;
}

// Flushing passes the message on without waiting for this side's event loop. Messages on one
// socket arrive in the order sent; between two sockets there is no such order, so tests that need
// one wait with Until in between.
void Send(QLocalSocket& ASocket, const QString& ACommand, const QJsonArray& AArgs = QJsonArray())
{
    ASocket.write(L1DebugWindowEncode(ACommand, AArgs));
    ASocket.flush();
}

// The tree under an item as "text(child, child ...)".
QString Shape(QTreeWidgetItem* AItem)
{
    // A leaf is its bare text, and an item with children adds them in parentheses, recursively:
    // "Start" holding "x" and "Søk" holding "w" gives "Start(x, Søk(w))".
    QString s = AItem->text(0);
    if (AItem->childCount() == 0)
        return s;
    QStringList children;
    for (int i = 0; i < AItem->childCount(); ++i)
        children << Shape(AItem->child(i));
    return s + u'(' + children.join(QStringLiteral(", ")) + u')';
}

// One string per top-level item, in the order of the tree, so a single comparison checks both the
// nesting and the order of the programs.
QStringList Roots(QTreeWidget* ATree)
{
    QStringList roots;
    for (int i = 0; i < ATree->topLevelItemCount(); ++i)
        roots << Shape(ATree->topLevelItem(i));
    return roots;
}

} // namespace

TEST(DebugWindowProgram, AnswersTheVersionAndShowsNestedSections)
{
    const QString name = QStringLiteral("KolvaneDebugWindowTest-") + QUuid::createUuid().toString(QUuid::Id128);
    TDebugWindowMain window(name);
    ASSERT_TRUE(window.IsListening());

    auto program = Connect(name);
    Send(*program, QStringLiteral("Print"), {QStringLiteral("Service running...")});
    Send(*program, QStringLiteral("GetMajorVersionNr"));
    // The answer is one line of JSON; waiting for a whole line keeps the parse below from seeing
    // half of it.
    ASSERT_TRUE(Until([&] { return program->canReadLine(); }));
    EXPECT_EQ(QJsonDocument::fromJson(program->readLine()).object().value(QStringLiteral("result")).toInt(),
              L1DebugWindowMajorVersion);
    // The tracing client refuses a window below major version 2, so the program must not answer
    // less.
    EXPECT_GE(L1DebugWindowMajorVersion, 2);

    // What follows an xBegin is placed under it until its xEnd. The warning thus lands in "Søk",
    // and the bug, sent after "Søk" has ended, lands back in "Start".
    Send(*program, QStringLiteral("xBegin"), {QStringLiteral("Start")});
    Send(*program, QStringLiteral("Print"), {QStringLiteral("x")});
    Send(*program, QStringLiteral("xBegin"), {QStringLiteral("Søk")});
    Send(*program, QStringLiteral("Warning"), {QStringLiteral("w   [Kolvane]")});
    Send(*program, QStringLiteral("xEnd"), {QStringLiteral("Søk")});
    Send(*program, QStringLiteral("Bug"), {QStringLiteral("b   [in: T.M] [Kolvane]")});
    Send(*program, QStringLiteral("xEnd"), {QStringLiteral("Start")});
    // No section is open any more. The window reports the stray xEnd as an entry directly under
    // the program.
    Send(*program, QStringLiteral("xEnd"), {QStringLiteral("Ukjent")});
    // Counting shows nothing by itself. The two equal counts become the single entry "Teller rader
    // [7]: 2" once the results are asked for.
    Send(*program, QStringLiteral("Count"), QJsonArray{QStringLiteral("rader"), 7});
    Send(*program, QStringLiteral("Count"), QJsonArray{QStringLiteral("rader"), 7});
    Send(*program, QStringLiteral("ShowCountResults"));
    const QString expected = QStringLiteral(
        "Program 1(Service running..., Start(x, Søk(Advarsel: w   [Kolvane]), BUG: b   [in: T.M] [Kolvane]), "
        "xEnd uten xBegin: Ukjent, Teller rader [7]: 2)");
    EXPECT_TRUE(Until([&] { return Roots(window.Tree()) == QStringList{expected}; }))
        << Roots(window.Tree()).join(u'\n').toStdString();
}

TEST(DebugWindowProgram, EachProgramKeepsItsOwnNumberThroughClearAndEnd)
{
    const QString name = QStringLiteral("KolvaneDebugWindowTest-") + QUuid::createUuid().toString(QUuid::Id128);
    TDebugWindowMain window(name);
    ASSERT_TRUE(window.IsListening());

    // Numbers follow the order of connecting, so this program is 1 and the next is 2, whichever of
    // them traces first.
    auto first = Connect(name);
    auto second = Connect(name);
    // The second program traces before the first one does.
    Send(*second, QStringLiteral("Print"), {QStringLiteral("b")});
    // Waiting for the first entry fixes the order of the tree: Program 2 stands before Program 1
    // below because its trace came in first.
    ASSERT_TRUE(Until([&] { return window.Tree()->topLevelItemCount() == 1; }));
    Send(*first, QStringLiteral("Print"), {QStringLiteral("a")});
    EXPECT_TRUE(Until([&] { return Roots(window.Tree()) == QStringList{"Program 2(b)", "Program 1(a)"}; }))
        << Roots(window.Tree()).join(u'\n').toStdString();

    // Clear empties only that program's trace; what it sends next is still its own.
    Send(*first, QStringLiteral("Clear"));
    Send(*first, QStringLiteral("Print"), {QStringLiteral("a2")});
    EXPECT_TRUE(Until([&] { return Roots(window.Tree()) == QStringList{"Program 2(b)", "Program 1(a2)"}; }))
        << Roots(window.Tree()).join(u'\n').toStdString();

    // The trace of a program that has ended stays in the tree; its title gets "(avsluttet)" after
    // the number.
    second->disconnectFromServer();
    EXPECT_TRUE(Until([&] { return Roots(window.Tree()).value(0) == QStringLiteral("Program 2 (avsluttet)(b)"); }))
        << Roots(window.Tree()).join(u'\n').toStdString();
}

// Each program counts for itself, and starting afresh (its Clear, or the window's "Tøm") starts its
// counters afresh too.
TEST(DebugWindowProgram, CountersAreEachProgramsOwnAndClearResetsThem)
{
    const QString name = QStringLiteral("KolvaneDebugWindowTest-") + QUuid::createUuid().toString(QUuid::Id128);
    TDebugWindowMain window(name);
    ASSERT_TRUE(window.IsListening());
    auto first = Connect(name);
    auto second = Connect(name);
    // Both programs use the same counter name and value, so a shared counter would show up as a
    // wrong sum.
    auto count = [](QLocalSocket& AProgram, int ATimes) {
        for (int i = 0; i < ATimes; ++i)
            Send(AProgram, QStringLiteral("Count"), QJsonArray{QStringLiteral("rader"), 7});
    };
    count(*first, 2);
    // The print puts Program 1 in the tree before the second program sends anything, which makes
    // the expected order certain.
    Send(*first, QStringLiteral("Print"), {QStringLiteral("a")});
    ASSERT_TRUE(Until([&] { return window.Tree()->topLevelItemCount() == 1; }));
    count(*second, 3);
    Send(*second, QStringLiteral("ShowCountResults"));
    Send(*first, QStringLiteral("ShowCountResults"));
    EXPECT_TRUE(Until([&] {
        return Roots(window.Tree()) ==
               QStringList{"Program 1(a, Teller rader [7]: 2)", "Program 2(Teller rader [7]: 3)"};
    })) << Roots(window.Tree()).join(u'\n').toStdString();

    // Clear takes the program's entry out of the tree, so Program 1 comes back behind Program 2.
    // Its counter restarts: 1, not 3.
    Send(*first, QStringLiteral("Clear"));
    count(*first, 1);
    Send(*first, QStringLiteral("ShowCountResults"));
    EXPECT_TRUE(Until([&] {
        return Roots(window.Tree()) ==
               QStringList{"Program 2(Teller rader [7]: 3)", "Program 1(Teller rader [7]: 1)"};
    })) << Roots(window.Tree()).join(u'\n').toStdString();

    // The action is found by its text, which includes the & that marks its shortcut key.
    QAction* empty = nullptr;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == QStringLiteral("&Tøm"))
            empty = action;
    ASSERT_TRUE(empty);
    empty->trigger();
    // Emptying the window reset this counter too: the result is 1, where the three earlier counts
    // would have made it 4.
    count(*second, 1);
    Send(*second, QStringLiteral("ShowCountResults"));
    ASSERT_TRUE(Until([&] { return window.Tree()->topLevelItemCount() == 1; }));
    // The first program's counter was emptied as well and it has counted nothing since, so asking
    // for results adds no entry and "slutt" stands alone under it.
    Send(*first, QStringLiteral("ShowCountResults"));
    Send(*first, QStringLiteral("Print"), {QStringLiteral("slutt")});
    EXPECT_TRUE(Until([&] {
        return Roots(window.Tree()) == QStringList{"Program 2(Teller rader [7]: 1)", "Program 1(slutt)"};
    })) << Roots(window.Tree()).join(u'\n').toStdString();
}

TEST(DebugWindowProgram, ClosesWhileProgramsAreStillConnected)
{
    const QString name = QStringLiteral("KolvaneDebugWindowTest-") + QUuid::createUuid().toString(QUuid::Id128);
    // Declared outside the block so that the socket outlives the window and can see the connection
    // end.
    auto program = std::make_unique<QLocalSocket>();
    {
        TDebugWindowMain window(name);
        ASSERT_TRUE(window.IsListening());
        program->connectToServer(name);
        ASSERT_TRUE(program->waitForConnected(2000));
        Send(*program, QStringLiteral("Print"), {QStringLiteral("a")});
        // Once the entry is there the window has surely taken the connection in, so it closes with
        // a live program attached.
        ASSERT_TRUE(Until([&] { return window.Tree()->topLevelItemCount() == 1; }));
    }
    // The window is gone; the program sees its connection end.
    EXPECT_TRUE(Until([&] { return program->state() == QLocalSocket::UnconnectedState; }));
}

// The program and the window meet on a name of the user's own. A second window does not take the
// socket from the one that listens on it; a socket file left behind by a window that is gone is
// taken over.
TEST(DebugWindowProgram, SecondWindowLeavesTheRunningOneItsSocket)
{
    // The default name ends in the numeric user id: user 1000 gets "KolvaneDebugWindow-1000". Two
    // users on one machine therefore do not share a window.
    EXPECT_EQ(L1DebugWindowServerName, QStringLiteral("KolvaneDebugWindow-%1").arg(uint(getuid())));

    const QString name = QStringLiteral("KolvaneDebugWindowTest-") + QUuid::createUuid().toString(QUuid::Id128);
    TDebugWindowMain first(name);
    ASSERT_TRUE(first.IsListening());
    {
        // This window is made and destroyed while the first one listens. Connecting afterwards
        // shows that neither step took the first window's socket away.
        TDebugWindowMain second(name);
        EXPECT_FALSE(second.IsListening());
    }
    auto program = Connect(name);
    Send(*program, QStringLiteral("Print"), {QStringLiteral("a")});
    // The program is number 2, although it is the first to trace: number 1 was used up while the
    // second window was being made.
    EXPECT_TRUE(Until([&] { return Roots(first.Tree()) == QStringList{"Program 2(a)"}; }))
        << Roots(first.Tree()).join(u'\n').toStdString();

    const QString stale = QStringLiteral("KolvaneDebugWindowTest-") + QUuid::createUuid().toString(QUuid::Id128);
    // QLocalServer on Unix keeps the socket of a plain name in the temp directory. An ordinary
    // file by that name, with nobody behind it, plays the leftover.
    QFile leftBehind(QDir::temp().filePath(stale));
    ASSERT_TRUE(leftBehind.open(QIODevice::WriteOnly));
    leftBehind.close();
    TDebugWindowMain window(stale);
    EXPECT_TRUE(window.IsListening());
}
