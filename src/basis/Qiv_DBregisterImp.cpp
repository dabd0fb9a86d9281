#include "basis/Qiv_DBregisterImp.h"

#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"

QivRef<IQiv_DBregister> QivCreateDBregister()
{
    return std::make_shared<TQiv_DBregister>();
}

QVariant TQiv_DBregister::Call(const QString& AName, const QVector<Arg>& AArgs, bool AIsFunction, TOracleType AResultType)
{
    if (!fSession)
        throw EOracleError(OraCode::NotConnected, EOracleError::Format(OraCode::NotConnected, QStringLiteral("not connected to ORACLE")));
    TOracleQuery q;
    q.SetSession(fSession);
    QStringList names;
    for (int i = 0; i < AArgs.size(); ++i) {
        QString name = QStringLiteral("p%1").arg(i + 1);
        names << QLatin1Char(':') + name;
        q.DeclareVariable(name, AArgs[i].type);
        q.SetVariable(name, AArgs[i].value);
    }
    QString call = fPackageName + QLatin1Char('.') + AName + QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (AIsFunction) {
        q.DeclareVariable(QStringLiteral("function_result"), AResultType);
        q.SetSQL(QStringLiteral("begin :function_result := ") + call + QStringLiteral("; end;"));
    } else {
        q.SetSQL(QStringLiteral("begin ") + call + QStringLiteral("; end;"));
    }
    q.Execute();
    return AIsFunction ? q.GetVariable(QStringLiteral("function_result")) : QVariant();
}

bool TQiv_DBregister::egenskapExist(const QString& v_egenskap)
{
    return Call(QStringLiteral("egenskapExist"), {{v_egenskap, otString}}, true, otPLSQLBoolean).toBool();
}

QString TQiv_DBregister::readAsString(const QString& v_egenskap)
{
    return Call(QStringLiteral("ReadAsString"), {{v_egenskap, otString}}, true, otString).toString();
}

int TQiv_DBregister::readAsInteger(const QString& v_egenskap)
{
    return Call(QStringLiteral("ReadAsInteger"), {{v_egenskap, otString}}, true, otInteger).toInt();
}

bool TQiv_DBregister::readAsBoolean(const QString& v_egenskap)
{
    return Call(QStringLiteral("ReadAsBoolean"), {{v_egenskap, otString}}, true, otPLSQLBoolean).toBool();
}

void TQiv_DBregister::writeAsString(const QString& v_egenskap, const QString& v_verdi)
{
    Call(QStringLiteral("writeAsString"), {{v_egenskap, otString}, {v_verdi, otString}}, false, otString);
}

void TQiv_DBregister::writeAsInteger(const QString& v_egenskap, int v_verdi)
{
    Call(QStringLiteral("writeAsInteger"), {{v_egenskap, otString}, {v_verdi, otInteger}}, false, otString);
}

void TQiv_DBregister::writeAsBoolean(const QString& v_egenskap, bool v_verdi)
{
    Call(QStringLiteral("writeAsBoolean"), {{v_egenskap, otString}, {v_verdi, otPLSQLBoolean}}, false, otString);
}

void TQiv_DBregister::deleteFromRegister(const QString& v_egenskap)
{
    Call(QStringLiteral("deleteFromRegister"), {{v_egenskap, otString}}, false, otString);
}
