#pragma once
// The SQL window's tests: a table of their own to change, and sessions of the test users.
#include "ShellTestSupport.h"

#include "platform/oracle/OracleSession.h"

#include <memory>

// A table the tests change; the test database is this process's own.
inline void CreateTable()
{
    KolvaneTest::AdminExec(QStringLiteral(
        "DROP TABLE IF EXISTS kolvane.sql_vindu_prove;"
        "CREATE TABLE kolvane.sql_vindu_prove (id integer PRIMARY KEY, navn varchar(40),"
        " rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
        "INSERT INTO kolvane.sql_vindu_prove (id, navn) SELECT g, 'Gjenstand ' || g FROM generate_series(1, 500) g;"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.sql_vindu_prove TO \"KOLVANE\", \"KOLVANE_ADMIN\";"));
}

inline QString Name(int AId)
{
    return KolvaneTest::AdminSelect(QStringLiteral("SELECT navn FROM kolvane.sql_vindu_prove WHERE id = %1").arg(AId));
}

inline std::unique_ptr<TOracleSession> LogOn(const KolvaneTest::Logon& ALogon)
{
    auto session = std::make_unique<TOracleSession>();
    session->SetLogonUsername(ALogon.user);
    session->SetLogonPassword(ALogon.password);
    session->SetLogonDatabase(ALogon.database);
    session->LogOn();
    return session;
}

class SQLWindowTest : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        CreateTable();
    }
};
