#pragma once
// Fetching one LOB of a query into a file or into a handler.
#include "platform/oracle/OracleQuery.h"

#include <QIODevice>
#include <QString>
#include <functional>

using TQivLobHandler = std::function<void(QIODevice* AStream)>;

// Sets the variable, executes, saves the LOB column of the first row to the file when it exists
// and is not null. The query is closed in every case.
bool QivQueryLobToFile(TOracleQuery* AQuery, const QString& AVariableName, const QString& AValue,
                       const QString& ALobColumnName, const QString& AFileName);
// Sets the variable, executes, hands the LOB column of the first row to the handler when it is
// not empty. The query is closed in every case.
bool QivQueryLobToHandler(TOracleQuery* AQuery, const QString& AVariableName, qint64 AValue, const TQivLobHandler& AHandler,
                          const QString& ALobColumnName);
