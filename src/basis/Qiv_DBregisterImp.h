#pragma once
// The settings register over the package Pk_register on a session. Nothing is committed here.
#include "basis/Qiv_DBregister.h"
#include "platform/oracle/OracleRoutine.h"

#include <QPointer>
#include <QVariant>

class TQiv_DBregister : public TInterfacedObject, public IQiv_DBregister {
public:
    TQiv_DBregister() = default;
    TOracleSession* GetSession() override { return fSession; }
    void SetSession(TOracleSession* Value) override { fSession = Value; }
    bool egenskapExist(const QString& v_egenskap) override;
    QString readAsString(const QString& v_egenskap) override;
    int readAsInteger(const QString& v_egenskap) override;
    bool readAsBoolean(const QString& v_egenskap) override;
    void writeAsString(const QString& v_egenskap, const QString& v_verdi) override;
    void writeAsInteger(const QString& v_egenskap, int v_verdi) override;
    void writeAsBoolean(const QString& v_egenskap, bool v_verdi) override;
    void deleteFromRegister(const QString& v_egenskap) override;

private:
    // One call of a routine of the package on the register's session.
    QVariant Call(const TOracleRoutine& ARoutine, const QVector<TOracleArg>& AArgs);

    TOracleSession* fSession = nullptr;
};

QivRef<IQiv_DBregister> QivCreateDBregister();
