#pragma once
// What the tracing client and the debug window say to each other over the local socket:
// one compact JSON object per line.
//   client -> window: {"cmd": "<method>", "args": [...]}
//   window -> client: {"result": <value>}   (only for GetMajorVersionNr)
// Methods: Print(text), Warning(text), Bug(text), xBegin(name), xEnd(name), Clear,
// Count(counter name, counter id), ShowCountResults, GetMajorVersionNr.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <unistd.h>

// The socket the program and the debug window meet on: one per user, so that two users of one
// machine each reach their own window.
inline QString L1DebugWindowServerNameOfUser()
{
    return QStringLiteral("KolvaneDebugWindow-%1").arg(uint(getuid()));
}
inline const QString L1DebugWindowServerName = L1DebugWindowServerNameOfUser();
constexpr int L1DebugWindowMajorVersion = 2;

inline QByteArray L1DebugWindowEncode(const QString& ACommand, const QJsonArray& AArgs = QJsonArray())
{
    QJsonObject o;
    o.insert(QStringLiteral("cmd"), ACommand);
    if (!AArgs.isEmpty())
        o.insert(QStringLiteral("args"), AArgs);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}
