#pragma once
// A test of the program logged on to the archive's application (application 3), with its main
// data module started and its metadata at hand.
#include "forms/SearchFormTestSupport.h"

#include "shell/QIVF_DMain.h"

class ToparkAppTest : public SearchFormTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        QStringList arguments = ProgramArguments();
        arguments.last() = QStringLiteral("3"); // the archive's application
        ASSERT_TRUE(QivCreateMainDataModule(arguments));
        ASSERT_TRUE(QIVFdmMain && QIVFdmMain->StartupError().isEmpty());
    }
    static QString Stored(const QString& ASql) { return KolvaneTest::AdminSelect(ASql); }
};
