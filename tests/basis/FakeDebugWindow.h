#pragma once
// A debug window for tests: it listens on a local socket in a thread of its own, as the real one
// is another program, answers the version question and records every command it gets.
#include "basis/L1DebugWindow.h"
#include "basis/L1DebugWindowProtocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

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

// The program's own tracing client (DebugWindow()) connected to a debug window of the test's
// alone: the client finds the window by its name in a temporary folder of its own, which is
// TMPDIR while this lives.
class TScopedProgramDebugWindow {
public:
    TScopedProgramDebugWindow()
        : fSavedTmp(qgetenv("TMPDIR")), fHadTmp(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", fFolder.path().toLocal8Bit());
        fWindow = std::make_unique<FakeDebugWindow>(L1DebugWindowServerName, 2);
        fWindow->StartListening();
        QElapsedTimer t;
        t.start();
        while (!DebugWindow()->ServerIsRunning() && t.elapsed() < 30000) {
            DebugWindow()->Print(QStringLiteral("venter på vinduet"));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    ~TScopedProgramDebugWindow()
    {
        fWindow.reset();
        fHadTmp ? qputenv("TMPDIR", fSavedTmp) : qunsetenv("TMPDIR");
    }
    TScopedProgramDebugWindow(const TScopedProgramDebugWindow&) = delete;
    TScopedProgramDebugWindow& operator=(const TScopedProgramDebugWindow&) = delete;
    // The client is connected to the window.
    bool Connected() const { return fFolder.isValid() && DebugWindow()->ServerIsRunning(); }
    FakeDebugWindow& Window() { return *fWindow; }
    // Waits, with the GUI thread going on, until a line the window got starts with AStart.
    bool WaitForLine(const QString& AStart)
    {
        auto has = [&] {
            for (const QString& line : fWindow->Received())
                if (line.startsWith(AStart))
                    return true;
            return false;
        };
        QElapsedTimer t;
        t.start();
        while (!has() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return has();
    }

private:
    QTemporaryDir fFolder;
    QByteArray fSavedTmp;
    bool fHadTmp;
    std::unique_ptr<FakeDebugWindow> fWindow;
};
