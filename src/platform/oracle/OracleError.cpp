#include "platform/oracle/OracleError.h"

#include <QRegularExpression>
#include <libpq-fe.h>

EOracleError::EOracleError(int code, const QString& text, const QString& sqlState)
    : Exception(Format(code, text)), fErrorCode(code), fSqlState(sqlState)
{
}

QString EOracleError::Format(int code, const QString& text)
{
    return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text);
}

int EOracleError::CodeFor(const QString& state, const QString& message)
{
    struct Map {
        const char* state;
        int code;
    };
    static const Map table[] = {
        {"42P01", 942},   // undefined table
        {"42501", 1031},  // insufficient privilege
        {"23505", 1},     // unique violation
        {"23502", 1400},  // not null violation
        {"57014", 1013},  // query cancelled
        {"P0002", 1403},  // no data found
        {"P0003", 1422},  // too many rows
        {"42703", 904},   // undefined column
        {"42883", 904},   // undefined function
        {"3F000", 1435},  // undefined schema
        {"22012", 1476},  // division by zero
        {"22001", 12899}, // value too long
        {"22003", 1438},  // numeric value out of range
        {"22P02", 1722},  // invalid number
        {"22007", 1858},  // invalid date
        {"22008", 1843},  // date out of range
        {"40P01", 60},    // deadlock
        {"55P03", 54},    // lock not available (NOWAIT)
        {"23514", 2290},  // check constraint
        {"42601", 900},   // syntax error
        {"28P01", 1017},  // invalid password
        {"28000", 1017},  // invalid authorisation
        {"3D000", 12514}, // unknown database
        {"25P02", 1013},  // aborted transaction after a cancel
        {"25006", 1456},  // a write in a read-only transaction
    };
    if (state == QLatin1String("23503")) // foreign key: parent missing, or children still there
        return message.startsWith(QLatin1String("update or delete")) ? 2292 : 2291;
    if (state == QLatin1String("P0002"))
        return 1403;
    if (state == QLatin1String("P0003"))
        return 1422;
    if (state.startsWith(QLatin1String("P0"))) {
        // raise_application_error keeps its own code in the text: "ORA-20001: ..."
        static const QRegularExpression re(QStringLiteral("^ORA-(\\d{5}): "));
        auto m = re.match(message);
        if (m.hasMatch())
            return m.captured(1).toInt();
        return 6510; // unhandled user-defined exception
    }
    if (state.startsWith(QLatin1String("08")))
        return 3113;
    for (const Map& m : table)
        if (state == QLatin1String(m.state))
            return m.code;
    return 600;
}

EOracleError EOracleError::FromResult(const pg_result* result, const QString& connectionMessage)
{
    QString state, primary, detail;
    if (result) {
        auto field = [&](int code) {
            const char* v = PQresultErrorField(result, code);
            return v ? QString::fromUtf8(v) : QString();
        };
        state = field(PG_DIAG_SQLSTATE);
        primary = field(PG_DIAG_MESSAGE_PRIMARY);
        detail = field(PG_DIAG_MESSAGE_DETAIL);
    }
    if (primary.isEmpty())
        primary = connectionMessage.trimmed();
    if (state.isEmpty() && primary.isEmpty())
        primary = QStringLiteral("end-of-file on communication channel");
    int code = state.isEmpty() ? OraCode::ConnectionLost : CodeFor(state, primary);
    QString text = primary;
    static const QRegularExpression ora(QStringLiteral("^ORA-\\d{5}: "));
    if (ora.match(text).hasMatch())
        text = text.mid(11);
    else if (code == 600)
        text = QStringLiteral("[%1] %2").arg(state, primary);
    if (!detail.isEmpty() && code != 600)
        text += QStringLiteral(" (%1)").arg(detail);
    return EOracleError(code, text, state);
}
