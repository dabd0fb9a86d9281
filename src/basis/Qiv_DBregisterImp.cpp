/*
 * Reads, writes, tests and deletes named settings by calling the routines of the Oracle package
 * Pk_register. Each method describes its routine once, then passes it with the arguments to Call,
 * which runs it on the current session and hands back a QVariant for the method to convert. The
 * session is a plain pointer that the register neither creates nor deletes, so it has to be set
 * before the first call and outlive the last one.
 */
#include "basis/Qiv_DBregisterImp.h"

#include "platform/oracle/OracleError.h"

namespace {

// A routine of Pk_register, its arguments by position, the name sent in the letter case given.
TOracleRoutine Register(const char* AName, std::initializer_list<TOracleType> AParams)
{
    TOracleRoutine routine(QString(), QStringLiteral("Pk_register"), QString::fromLatin1(AName), TOracleCallLayout::Positional);
    for (TOracleType type : AParams)
        routine.In(type);
    return routine;
}

} // namespace

// The new register has no session yet; until SetSession is called, its methods raise the
// not-connected error.
QivRef<IQiv_DBregister> QivCreateDBregister()
{
    return std::make_shared<TQiv_DBregister>();
}

// The one way to the database for all methods, so the check for a session stands here and not in
// each of them.
QVariant TQiv_DBregister::Call(const TOracleRoutine& ARoutine, const QVector<TOracleArg>& AArgs)
{
    if (!fSession)
        throw EOracleError(OraCode::NotConnected, EOracleError::Format(OraCode::NotConnected, QStringLiteral("not connected to ORACLE")));
    return ARoutine.Call(fSession, AArgs).Result;
}

bool TQiv_DBregister::egenskapExist(const QString& v_egenskap)
{
    // Built on the first call and shared by all registers after that; this works because the
    // session is passed with each call and is not part of the routine.
    static const TOracleRoutine routine = Register("egenskapExist", {otString}).Returns(otPLSQLBoolean);
    return Call(routine, {v_egenskap}).toBool();
}

QString TQiv_DBregister::readAsString(const QString& v_egenskap)
{
    static const TOracleRoutine routine = Register("ReadAsString", {otString}).Returns(otString);
    return Call(routine, {v_egenskap}).toString();
}

int TQiv_DBregister::readAsInteger(const QString& v_egenskap)
{
    static const TOracleRoutine routine = Register("ReadAsInteger", {otString}).Returns(otInteger);
    return Call(routine, {v_egenskap}).toInt();
}

bool TQiv_DBregister::readAsBoolean(const QString& v_egenskap)
{
    static const TOracleRoutine routine = Register("ReadAsBoolean", {otString}).Returns(otPLSQLBoolean);
    return Call(routine, {v_egenskap}).toBool();
}

void TQiv_DBregister::writeAsString(const QString& v_egenskap, const QString& v_verdi)
{
    static const TOracleRoutine routine = Register("writeAsString", {otString, otString});
    Call(routine, {v_egenskap, v_verdi});
}

void TQiv_DBregister::writeAsInteger(const QString& v_egenskap, int v_verdi)
{
    static const TOracleRoutine routine = Register("writeAsInteger", {otString, otInteger});
    Call(routine, {v_egenskap, v_verdi});
}

void TQiv_DBregister::writeAsBoolean(const QString& v_egenskap, bool v_verdi)
{
    static const TOracleRoutine routine = Register("writeAsBoolean", {otString, otPLSQLBoolean});
    Call(routine, {v_egenskap, v_verdi});
}

void TQiv_DBregister::deleteFromRegister(const QString& v_egenskap)
{
    static const TOracleRoutine routine = Register("deleteFromRegister", {otString});
    Call(routine, {v_egenskap});
}
