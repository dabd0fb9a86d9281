#pragma once
// Database errors as the program knows them: an Oracle error code and "ORA-NNNNN: message".
#include "platform/common/QivException.h"

#include <QString>

struct pg_result;

class EOracleError : public Exception {
public:
    EOracleError(int code, const QString& text, const QString& sqlState = QString());
    int ErrorCode() const noexcept { return fErrorCode; }
    // The SQLSTATE of the PostgreSQL error behind it (empty for client-side errors).
    const QString& SqlState() const noexcept { return fSqlState; }
    const char* ClassName() const noexcept override { return "EOracleError"; }

    // "ORA-00942: " + text
    static QString Format(int code, const QString& text);
    // Maps a failed PostgreSQL result (or, without one, the connection's message) to an Oracle error.
    static EOracleError FromResult(const pg_result* result, const QString& connectionMessage);
    // Maps SQLSTATE and message to the Oracle error code the program expects.
    static int CodeFor(const QString& sqlState, const QString& message);

private:
    int fErrorCode;
    QString fSqlState;
};

// What a commit whose connection went under it says: whether it was saved is not known.
inline const QString QivCommitOutcomeUnknownText =
    QStringLiteral("forbindelsen til databasen ble brutt mens endringene ble lagret. Det er ukjent om de ble "
                   "lagret: kontroller dataene");

// Error codes the layer itself raises.
namespace OraCode {
constexpr int UniqueConstraint = 1;
constexpr int NoData = 1403;
constexpr int NotAllVariablesBound = 1008;
constexpr int Cancelled = 1013;
constexpr int LogonDenied = 1017;
constexpr int NotConnected = 3114;
constexpr int ConnectionLost = 3113;
constexpr int TableNotFound = 942;
constexpr int InsufficientPrivileges = 1031;
constexpr int NotNull = 1400;
constexpr int ParentKeyNotFound = 2291;
constexpr int ChildRecordFound = 2292;
constexpr int UserNotFound = 1435;
constexpr int CallInProgress = 24909;
constexpr int TransactionRolledBack = 2091;
constexpr int TransactionMustRollBack = 25402;
// A write where only reading is allowed (a statement run read-only).
constexpr int ReadOnlyViolation = 1456;
constexpr int CannotResolveIdentifier = 12154;
constexpr int NoListener = 12541;
} // namespace OraCode
