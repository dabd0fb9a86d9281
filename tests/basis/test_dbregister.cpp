// The settings register over Pk_register: values of each type survive a new logon.
#include "basis/Qiv_DBregisterImp.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <gtest/gtest.h>

namespace {

// Opens a logged-on session that the caller owns. The test writes settings through a register
// bound to one session, commits, and reads them back through a second logon of the same user. A
// different user and a register without a session then cover separation and failure.
std::unique_ptr<TOracleSession> logOn(const KolvaneTest::Logon& logon)
{
    auto s = std::make_unique<TOracleSession>();
    s->SetLogonUsername(logon.user);
    s->SetLogonPassword(logon.password);
    s->SetLogonDatabase(logon.database);
    s->LogOn();
    return s;
}

TEST(DBRegisterTest, ValuesSurviveANewLogonAndBelongToTheUser)
{
    {
        // The register gets a raw pointer to the session. Being declared after it, the register is
        // destroyed first, and both are gone before the second logon.
        auto s = logOn(KolvaneTest::MainUser());
        QivRef<IQiv_DBregister> reg = QivCreateDBregister();
        reg->SetSession(s.get());
        EXPECT_EQ(reg->GetSession(), s.get());
        // Needs a register without this key at the start; the test commits it below and does not
        // remove it.
        EXPECT_FALSE(reg->egenskapExist(QStringLiteral("Hovedvindu.Bredde")));
        reg->writeAsInteger(QStringLiteral("Hovedvindu.Bredde"), 1280);
        reg->writeAsString(QStringLiteral("Mappe"), QStringLiteral("/home/æøå/bilder"));
        reg->writeAsBoolean(QStringLiteral("VisNavigator"), true);
        reg->writeAsBoolean(QStringLiteral("VisStatus"), false);
        reg->writeAsString(QStringLiteral("Slettes"), QStringLiteral("x"));
        reg->deleteFromRegister(QStringLiteral("Slettes"));
        reg->deleteFromRegister(QStringLiteral("FantesAldri")); // as the package defines: nothing
        EXPECT_TRUE(s->InTransaction()); // the register commits nothing itself
        // Without this the second session could not see the values, since uncommitted changes are
        // visible only to their own session.
        s->Commit();
    }
    auto s = logOn(KolvaneTest::MainUser());
    QivRef<IQiv_DBregister> reg = QivCreateDBregister();
    reg->SetSession(s.get());
    EXPECT_TRUE(reg->egenskapExist(QStringLiteral("Hovedvindu.Bredde")));
    EXPECT_EQ(reg->readAsInteger(QStringLiteral("Hovedvindu.Bredde")), 1280);
    EXPECT_EQ(reg->readAsString(QStringLiteral("Mappe")), QStringLiteral("/home/æøå/bilder"));
    EXPECT_TRUE(reg->readAsBoolean(QStringLiteral("VisNavigator")));
    EXPECT_FALSE(reg->readAsBoolean(QStringLiteral("VisStatus")));
    EXPECT_FALSE(reg->egenskapExist(QStringLiteral("Slettes")));
    // QString compares null and empty as equal, so either result passes for an absent key.
    EXPECT_EQ(reg->readAsString(QStringLiteral("FantesAldri")), QString());

    // Another user has a register of its own.
    auto admin = logOn(KolvaneTest::User(QStringLiteral("KOLVANE_ADMIN")));
    QivRef<IQiv_DBregister> adminReg = QivCreateDBregister();
    adminReg->SetSession(admin.get());
    // The key is already committed, so its absence here comes from the user, not from an open
    // transaction.
    EXPECT_FALSE(adminReg->egenskapExist(QStringLiteral("Hovedvindu.Bredde")));

    // Without a session the call fails as Oracle's would.
    QivRef<IQiv_DBregister> none = QivCreateDBregister();
    EXPECT_THROW(none->readAsString(QStringLiteral("Mappe")), EOracleError);
}

} // namespace
