#pragma once
// Fetching one LOB of a query into a file or into a handler.
#include "basis/QIV_Graphics.h"
#include "platform/oracle/OracleQuery.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

class TLOBLocator;

using TQivLobHandler = std::function<void(QIODevice* AStream)>;

// Sets the variable, executes, saves the LOB column of the first row to the file when it exists
// and is not null. The query is closed in every case.
bool QivQueryLobToFile(TOracleQuery* AQuery, const QString& AVariableName, const QString& AValue,
                       const QString& ALobColumnName, const QString& AFileName);
// Sets the variable, executes, hands the LOB column of the first row to the handler when it is
// not empty. The query is closed in every case.
bool QivQueryLobToHandler(TOracleQuery* AQuery, const QString& AVariableName, qint64 AValue, const TQivLobHandler& AHandler,
                          const QString& ALobColumnName);

// Reads the stream from its position to its end into ADest, made the stream's size first, a
// piece at a time: the bytes are held once. ABetween (when given) runs between the pieces and
// may throw to stop the read. A stream that ends early leaves ADest as long as what came.
void QivReadStreamWhole(QIODevice* AStream, QByteArray& ADest, const std::function<void()>& ABetween = {});

