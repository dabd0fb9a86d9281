#pragma once
// A web server on the loopback (127.0.0.1, a free port) for pictures, run by the test's own event
// loop. A path answers with what the test put there, any other with the default picture when one
// is set, else "404 Not Found". A path held keeps its requests waiting until the test releases
// it, so that a test decides when a picture comes. Requests are counted; a held request whose
// client goes away is no longer waiting.
#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace KolvaneTest {

inline QByteArray PngOf(const QColor& AColor, int AWidth, int AHeight)
{
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class TPictureServer : public QObject {
public:
    TPictureServer()
    {
        EXPECT_TRUE(fServer.listen(QHostAddress::LocalHost, 0));
        connect(&fServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = fServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QObject::destroyed, this, [this, socket] { fHeld.removeAll(socket); });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n") || socket->property("path").isValid())
                        return;
                    ++Requests;
                    QString path = QString::fromUtf8(request.split(' ').value(1));
                    if (path.startsWith(QLatin1Char('/')))
                        path.remove(0, 1);
                    socket->setProperty("path", path);
                    if (fHolding.contains(path))
                        fHeld << socket;
                    else
                        Answer(socket);
                });
            }
        });
    }
    ~TPictureServer() override
    {
        // The connections go with the server after the list of held ones: they must not tell a
        // list that is gone.
        for (QTcpSocket* socket : fServer.findChildren<QTcpSocket*>())
            disconnect(socket, nullptr, this, nullptr);
    }
    QString Url(const QString& APath) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(fServer.serverPort()).arg(APath);
    }
    void Put(const QString& APath, const QByteArray& ABody) { fBodies.insert(APath, ABody); }
    void SetDefault(const QByteArray& ABody) { fDefault = ABody; }
    // Requests of the path wait from now on.
    void Hold(const QString& APath) { fHolding.insert(APath); }
    // The waiting requests of the path are answered, and so are those that come later.
    void Release(const QString& APath)
    {
        fHolding.remove(APath);
        const QList<QTcpSocket*> held = fHeld;
        for (QTcpSocket* socket : held)
            if (fHeld.contains(socket) && socket->property("path").toString() == APath) {
                fHeld.removeAll(socket);
                Answer(socket);
            }
    }
    // Requests held now whose client is still connected.
    int Waiting() const
    {
        int n = 0;
        for (QTcpSocket* socket : fHeld)
            n += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return n;
    }
    int Requests = 0;

private:
    void Answer(QTcpSocket* ASocket)
    {
        const QString path = ASocket->property("path").toString();
        const bool found = fBodies.contains(path) || !fDefault.isEmpty();
        const QByteArray body = found ? fBodies.value(path, fDefault) : QByteArray("ikke funnet");
        ASocket->write((found ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n")
                              : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n")) +
                       "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        ASocket->disconnectFromHost();
    }

    QTcpServer fServer;
    QHash<QString, QByteArray> fBodies;
    QByteArray fDefault;
    QSet<QString> fHolding;
    QList<QTcpSocket*> fHeld;
};

} // namespace KolvaneTest
