#pragma once
// The main data module of a test: created and initialised as start-up does, logged on from the
// switch to this process's database with the demo application, and freed again.
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QStringList>
#include <gtest/gtest.h>

class MainDataModuleTest : public ::testing::Test {
protected:
    // Every message is taken as read: the tests look at what was shown.
    void SetUp() override { user->AcceptEverything(); }
    void TearDown() override
    {
        QivFreeMainDataModule();
        QivSetViewerDefinitionsArguments({});
    }
    // Start-up's share of the data module, with more switches when given.
    void StartDataModule(const QStringList& AMoreArguments = {}, const KolvaneTest::Logon& ALogon = KolvaneTest::MainUser())
    {
        ASSERT_TRUE(QivCreateMainDataModule(ProgramArguments(ALogon) + AMoreArguments));
        ASSERT_TRUE(QIVFdmMain);
        ASSERT_TRUE(QIVFdmMain->StartupError().isEmpty()) << QIVFdmMain->StartupError().toStdString();
    }
    // The command line of the program logged on from the switch to the demo application.
    static QStringList ProgramArguments(const KolvaneTest::Logon& logon = KolvaneTest::MainUser())
    {
        return {QStringLiteral("kolvane"), QStringLiteral("-u"),
                logon.user + QLatin1Char('/') + logon.password + QLatin1Char('@') + logon.database,
                QStringLiteral("-a"), QStringLiteral("1")};
    }
    // The texts shown to the user, in order.
    QStringList messages() const { return user->MessageTexts(); }
    TScopedFakeInteraction user;
};
