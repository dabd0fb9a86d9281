// Test main: a headless QApplication, settings kept away from the user's own, a scripted user
// that fails the test on any question nobody scripted, then GoogleTest.
#include "support/FakeInteraction.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// GoogleTest marks the tests of a suite whose set-up failed as skipped, and CTest counts a test
// whose output says "skipped" as skipped, not failed. This printer reports such tests as failed,
// so that a broken fixture fails the run; everything else goes to the usual printer.
class SuiteSetUpAwarePrinter : public ::testing::TestEventListener {
public:
    explicit SuiteSetUpAwarePrinter(::testing::TestEventListener* inner) : fInner(inner) {}

    void OnTestProgramStart(const ::testing::UnitTest& u) override { fInner->OnTestProgramStart(u); }
    void OnTestIterationStart(const ::testing::UnitTest& u, int i) override { fInner->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const ::testing::UnitTest& u) override { fInner->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& u) override { fInner->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const ::testing::TestSuite& s) override { fInner->OnTestSuiteStart(s); }
    void OnTestStart(const ::testing::TestInfo& t) override { fInner->OnTestStart(t); }
    void OnTestDisabled(const ::testing::TestInfo& t) override { fInner->OnTestDisabled(t); }
    void OnTestPartResult(const ::testing::TestPartResult& r) override { fInner->OnTestPartResult(r); }
    void OnTestSuiteEnd(const ::testing::TestSuite& s) override { fInner->OnTestSuiteEnd(s); }
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest& u) override { fInner->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& u) override { fInner->OnEnvironmentsTearDownEnd(u); }
    void OnTestProgramEnd(const ::testing::UnitTest& u) override { fInner->OnTestProgramEnd(u); }

    void OnTestEnd(const ::testing::TestInfo& t) override
    {
        const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
        if (t.result()->Skipped() && suite && suite->ad_hoc_test_result().Failed()) {
            std::printf("[  FAILED  ] %s.%s (the suite's set-up failed)\n", t.test_suite_name(), t.name());
            std::fflush(stdout);
            return;
        }
        fInner->OnTestEnd(t);
    }

    void OnTestIterationEnd(const ::testing::UnitTest& u, int i) override
    {
        for (int s = 0; s < u.total_test_suite_count(); ++s) {
            const ::testing::TestSuite* suite = u.GetTestSuite(s);
            if (suite->ad_hoc_test_result().Failed()) {
                std::printf("[  FAILED  ] %s: the suite's set-up or tear-down failed\n", suite->name());
                std::fflush(stdout);
                return;
            }
        }
        fInner->OnTestIterationEnd(u, i);
    }

private:
    std::unique_ptr<::testing::TestEventListener> fInner;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QIV"));
    QApplication::setApplicationName(QStringLiteral("KolvaneTest"));
    // Every test process keeps its settings to itself: tests run side by side.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    // No test can hang on a real dialog: what a test does not answer itself fails it.
    QivSetInteraction(std::make_shared<TFakeInteraction>());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    if (::testing::TestEventListener* printer = listeners.default_result_printer()) {
        listeners.Release(printer);
        listeners.Append(new SuiteSetUpAwarePrinter(printer));
    }
    return RUN_ALL_TESTS();
}
