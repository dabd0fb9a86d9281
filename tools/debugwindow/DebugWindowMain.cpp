/*
 * Listens on a local socket and turns the lines of JSON that programs send into a tree of trace
 * messages. Bytes gather in the connection's buffer until a newline ends a command, which is then
 * carried out on that connection's own root, open section and counters. This state lives in
 * fClients from connect to disconnect. The items belong to the tree widget, so the pointers kept
 * to them must be cleared whenever items are deleted.
 */
#include "DebugWindowMain.h"

#include "basis/L1DebugWindowProtocol.h"

#include <QAction>
#include <QDateTime>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeWidget>

TDebugWindowMain::TDebugWindowMain(const QString& AServerName, QWidget* AParent) : QMainWindow(AParent)
{
    setWindowTitle(QStringLiteral("Kolvane – feilsøkingsvindu"));
    fTree = new QTreeWidget(this);
    fTree->setHeaderLabels({QStringLiteral("Melding"), QStringLiteral("Tid")});
    fTree->setColumnWidth(0, 640);
    setCentralWidget(fTree);
    resize(900, 600);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Vindu"));
    // Clearing the tree deletes the items that root and current point to, so both are set to null
    // and the next line makes a new root. The connections stay open and keep their numbers and any
    // half-read line.
    menu->addAction(QStringLiteral("&Tøm"), this, [this] {
        fTree->clear();
        for (Client& c : fClients) {
            c.root = c.current = nullptr;
            c.counters.clear();
        }
    });
    menu->addAction(QStringLiteral("&Avslutt"), this, &QWidget::close);

    fServer = new QLocalServer(this);
    // Only this user may connect. A socket left by a window that is gone is removed; one that a
    // running window still listens on is left to it.
    fServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A window that answers within a second keeps the name; this one then never calls listen,
    // IsListening stays false and the status bar says why.
    QLocalSocket probe;
    probe.connectToServer(AServerName);
    if (probe.waitForConnected(1000)) {
        probe.disconnectFromServer();
        statusBar()->showMessage(QStringLiteral("Et annet feilsøkingsvindu lytter allerede på %1").arg(AServerName));
    } else {
        QLocalServer::removeServer(AServerName);
        if (fServer->listen(AServerName))
            statusBar()->showMessage(QStringLiteral("Lytter på %1").arg(AServerName));
        else
            statusBar()->showMessage(
                QStringLiteral("Kan ikke lytte på %1: %2").arg(AServerName, fServer->errorString()));
    }
    connect(fServer, &QLocalServer::newConnection, this, &TDebugWindowMain::NewConnection);
}

TDebugWindowMain::~TDebugWindowMain()
{
    // The connections still open end with the server, after this window's own members are gone:
    // their end must not reach the window any more.
    for (QLocalSocket* socket : fClients.keys())
        socket->disconnect(this);
}

bool TDebugWindowMain::IsListening() const
{
    return fServer->isListening();
}

void TDebugWindowMain::NewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    // Numbers only count up and are not reused after a program has gone.
    while (QLocalSocket* socket = fServer->nextPendingConnection()) {
        Client client;
        client.number = ++fConnections;
        fClients.insert(socket, client);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadClient(socket); });
        // The trace stays in the tree, marked as ended, while the connection's state is dropped.
        // The reference c is dead after the remove, and the socket is deleted later because its
        // own signal is still being handled.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            Client& c = fClients[socket];
            if (c.root)
                c.root->setText(0, c.root->text(0) + QStringLiteral(" (avsluttet)"));
            fClients.remove(socket);
            socket->deleteLater();
        });
    }
}

// A read can bring part of a line or several lines at once. Whole lines are taken off the front
// and carried out in order; a rest without a newline waits in the buffer for the next read.
void TDebugWindowMain::ReadClient(QLocalSocket* ASocket)
{
    Client& client = fClients[ASocket];
    client.buffer += ASocket->readAll();
    int eol;
    while ((eol = int(client.buffer.indexOf('\n'))) >= 0) {
        const QByteArray line = client.buffer.left(eol);
        client.buffer.remove(0, eol + 1);
        // A line that is not a JSON object gives an empty one and so an empty command, which
        // matches no branch in Handle and is passed over.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QStringList args;
        // Numbers are turned into text so that Handle gets strings only: ["loop", 3] becomes
        // "loop" and "3".
        for (const QJsonValue& v : o.value(QStringLiteral("args")).toArray())
            args << (v.isDouble() ? QString::number(v.toInt()) : v.toString());
        Handle(ASocket, client, o.value(QStringLiteral("cmd")).toString(), args);
    }
}

QTreeWidgetItem* TDebugWindowMain::AddLine(Client& AClient, const QString& AText, const QColor& AColor)
{
    // The root is made with the first line shown, so a program that only connects does not appear
    // in the tree. The same step makes a new root after either kind of clearing.
    if (!AClient.root) {
        AClient.root = new QTreeWidgetItem(fTree, {QStringLiteral("Program %1").arg(AClient.number)});
        AClient.root->setExpanded(true);
        AClient.current = AClient.root;
    }
    auto* item = new QTreeWidgetItem(AClient.current,
                                     {AText, QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"))});
    // An invalid colour means the tree's normal text colour, which is what Print asks for.
    if (AColor.isValid())
        item->setForeground(0, AColor);
    fTree->scrollToItem(item);
    return item;
}

void TDebugWindowMain::Handle(QLocalSocket* ASocket, Client& AClient, const QString& ACommand, const QStringList& AArgs)
{
    // Empty when the command came without arguments.
    const QString arg = AArgs.value(0);
    // The only command that is answered. The reply ends with a newline, like the commands, and is
    // flushed so that it does not wait in the buffer.
    if (ACommand == QStringLiteral("GetMajorVersionNr")) {
        const QJsonObject answer{{QStringLiteral("result"), L1DebugWindowMajorVersion}};
        ASocket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        ASocket->flush();
    } else if (ACommand == QStringLiteral("Print")) {
        AddLine(AClient, arg, QColor());
    } else if (ACommand == QStringLiteral("Warning")) {
        AddLine(AClient, QStringLiteral("Advarsel: ") + arg, QColor(0xc0, 0x70, 0x00));
    } else if (ACommand == QStringLiteral("Bug")) {
        AddLine(AClient, QStringLiteral("BUG: ") + arg, Qt::red);
    } else if (ACommand == QStringLiteral("xBegin")) {
        QTreeWidgetItem* item = AddLine(AClient, arg, Qt::darkBlue);
        item->setExpanded(true);
        AClient.current = item;
    } else if (ACommand == QStringLiteral("xEnd")) {
        // Close the innermost open section of that name; an unmatched end is shown as such.
        QTreeWidgetItem* section = AClient.current;
        // Climbs from the innermost section. With B open inside A, an end for A passes B and
        // closes both, and new lines then go beside A. The root is not a section and cannot be
        // closed, even if its text matches.
        while (section && section != AClient.root && section->text(0) != arg)
            section = section->parent();
        if (section && section != AClient.root) {
            AClient.current = section->parent();
        } else {
            AddLine(AClient, QStringLiteral("xEnd uten xBegin: ") + arg, Qt::red);
        }
    } else if (ACommand == QStringLiteral("Clear")) {
        // The program starts afresh: its trace and its counters.
        if (AClient.root) {
            // Deleting the root also deletes its children, one of which may be current, so both
            // pointers are cleared together.
            delete AClient.root;
            AClient.root = AClient.current = nullptr;
        }
        AClient.counters.clear();
    } else if (ACommand == QStringLiteral("Count")) {
        // A counter starts at 0 when first named, and a missing id counts as 0. Counting x with id
        // 3 twice is later shown as "Teller x [3]: 2".
        ++AClient.counters[arg][AArgs.value(1).toInt()];
    } else if (ACommand == QStringLiteral("ShowCountResults")) {
        // Sorted by name and then by id, as QMap keeps them. Showing the counters does not reset
        // them.
        for (auto it = AClient.counters.constBegin(); it != AClient.counters.constEnd(); ++it)
            for (auto c = it.value().constBegin(); c != it.value().constEnd(); ++c)
                AddLine(AClient, QStringLiteral("Teller %1 [%2]: %3").arg(it.key()).arg(c.key()).arg(c.value()), Qt::darkGreen);
    }
}
