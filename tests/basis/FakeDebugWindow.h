#pragma once
// A debug window for tests: it listens on a local socket in a thread of its own, as the real one
// is another program, answers the version question and records every command it gets.
#include "basis/L1DebugWindowProtocol.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// A debug window that records every command it gets, as "Cmd|arg|arg".
class FakeDebugWindow : public QThread {
public:
    FakeDebugWindow(const QString& AName, int AMajorVersion) : fName(AName), fVersion(AMajorVersion) {}
    ~FakeDebugWindow() override
    {
        quit();
        wait();
    }
    void StartListening()
    {
        start();
        fReady.acquire();
    }
    // From now on the window takes nothing more from its connections (as a hung window).
    void StopReading() { fDeaf = true; }
    QStringList Received()
    {
        QMutexLocker lock(&fMutex);
        return fReceived;
    }
    // Waits until the window has received ACount commands (or a while has passed).
    QStringList WaitFor(int ACount)
    {
        WaitUntil([&] { return Received().size() >= ACount; });
        return Received();
    }
    // Waits until ACount connections to the window have ended (all they sent has been read then).
    bool WaitForEnded(int ACount)
    {
        return WaitUntil([&] { return fEnded.load() >= ACount; });
    }
    int Connections() const { return fConnections.load(); }

protected:
    void run() override
    {
        QLocalServer server;
        QLocalServer::removeServer(fName);
        server.listen(fName);
        QObject::connect(&server, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                ++fConnections;
                // A window that stops reading lets its connection fill up instead of taking it all.
                socket->setReadBufferSize(64 * 1024);
                QObject::connect(socket, &QLocalSocket::disconnected, [this] { ++fEnded; });
                QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] {
                    if (fDeaf)
                        return;
                    while (socket->canReadLine()) {
                        const QJsonObject o = QJsonDocument::fromJson(socket->readLine()).object();
                        const QString cmd = o.value(QStringLiteral("cmd")).toString();
                        QStringList parts{cmd};
                        for (const QJsonValue& v : o.value(QStringLiteral("args")).toArray())
                            parts << (v.isDouble() ? QString::number(v.toInt()) : v.toString());
                        {
                            QMutexLocker lock(&fMutex);
                            fReceived << parts.join(u'|');
                        }
                        if (cmd == QStringLiteral("GetMajorVersionNr")) {
                            QJsonObject answer{{QStringLiteral("result"), fVersion}};
                            socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
                            socket->flush();
                        }
                    }
                });
            }
        });
        fReady.release();
        exec();
    }

private:
    template <class Pred>
    static bool WaitUntil(Pred APred)
    {
        QElapsedTimer t;
        t.start();
        while (!APred() && t.elapsed() < 30000)
            QThread::msleep(5);
        return APred();
    }

    QString fName;
    int fVersion;
    QSemaphore fReady;
    QMutex fMutex;
    QStringList fReceived;
    std::atomic<bool> fDeaf{false};
    std::atomic<int> fConnections{0};
    std::atomic<int> fEnded{0};
};
