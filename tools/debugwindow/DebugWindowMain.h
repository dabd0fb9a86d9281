#pragma once
// The debug window: listens on the local socket the tracing client looks for and shows the
// nested trace of each connected program as a tree.
#include <QHash>
#include <QMainWindow>
#include <QMap>

class QLocalServer;
class QLocalSocket;
class QTreeWidget;
class QTreeWidgetItem;

class TDebugWindowMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TDebugWindowMain(const QString& AServerName, QWidget* AParent = nullptr);
    ~TDebugWindowMain() override;
    bool IsListening() const;
    QTreeWidget* Tree() const { return fTree; }

private:
    struct Client {
        QTreeWidgetItem* root = nullptr;
        QTreeWidgetItem* current = nullptr;
        QByteArray buffer;
        int number = 0; // in the order the programs connected
        QMap<QString, QMap<int, int>> counters; // by name and id
    };
    void NewConnection();
    void ReadClient(QLocalSocket* ASocket);
    void Handle(QLocalSocket* ASocket, Client& AClient, const QString& ACommand, const QStringList& AArgs);
    QTreeWidgetItem* AddLine(Client& AClient, const QString& AText, const QColor& AColor);

    QLocalServer* fServer = nullptr;
    QTreeWidget* fTree = nullptr;
    QHash<QLocalSocket*, Client> fClients;
    int fConnections = 0;
};
