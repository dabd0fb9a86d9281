#pragma once
// What the media tests share: database services over a session of the everyday user.
#include "basis/QIV_DOABasis.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <memory>

namespace MediaTest {

// A session of the tests' everyday user, logged on.
inline std::unique_ptr<TOracleSession> LoggedOn()
{
    auto session = std::make_unique<TOracleSession>();
    const auto logon = KolvaneTest::MainUser();
    session->SetLogonUsername(logon.user);
    session->SetLogonPassword(logon.password);
    session->SetLogonDatabase(logon.database);
    session->LogOn();
    return session;
}

// Services that own a logged-on session of their own.
inline QivRef<TQIVDOADBServices> Services()
{
    return std::make_shared<TQIVDOADBServices>(LoggedOn().release(), true);
}

// Services over a session that never logs on: anything that reaches for the database fails.
inline QivRef<TQIVDOADBServices> OfflineServices()
{
    return std::make_shared<TQIVDOADBServices>(new TOracleSession, true);
}

} // namespace MediaTest
