// Application information: the wrapper of QIV_METADATA.QIV_APPLICATION_INFO against the demo's
// pages, a database that cannot answer, and the frame that shows a page.
#include "FormsTestSupport.h"

#include "forms/widgets/Fra_ApplicationInfo.h"
#include "forms/QIV_ApplicationInfo.h"
#include "forms/Qiv_OraclePackage_ApplicationInfo.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleError.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QUrl>

namespace {

// Takes the addresses the program hands to the desktop instead of opening them.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so Open must stay a slot with this spelling. Only https
    // addresses are caught; other schemes would still go to the desktop.
    TUrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    }
    // Qt keeps a pointer to the handler object, so it must be unregistered before the object is
    // gone.
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> Opened;
public Q_SLOTS:
    void Open(const QUrl& AUrl) { Opened << AUrl; }
};

using ApplicationInfoTest = FormsTest;

} // namespace

// Object type 101 has a page of its own for application 1 on platform 1, and other combinations
// fall back to the general page. Type 111 shows the opposite: its page is found on platform 1 but
// not on platform 2, so there is nothing to fall back to.
TEST_F(ApplicationInfoTest, PagesByObjectTypeApplicationAndPlatform)
{
    auto services = NewServices();
    struct TCase {
        int objectType, application, platform;
        bool has;
        QString contains;
    };
    const TCase cases[] = {
        {101, 1, 1, true, QStringLiteral("<h2>Fotokort i fotoarkivet</h2>")}, // the application's own page
        {101, 2, 1, true, QStringLiteral("forvaltes av fotoarkivet")},        // the page for all
        {101, 1, 2, true, QStringLiteral("forvaltes av fotoarkivet")},        // another platform
        {111, 3, 1, true, QStringLiteral("Personregisteret")},
        {111, 3, 2, false, QString()},
        {103, 1, 1, false, QString()},
        {999, 1, 1, false, QString()},
    };
    for (const TCase& c : cases) {
        // Names the failing case in the output, for instance "101/2/1", since all cases share the
        // same expectations.
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.objectType).arg(c.application).arg(c.platform).toStdString());
        EXPECT_EQ(QivHasApplicationInfo(services, c.objectType, c.application, c.platform), c.has);
        // Fetched even where no page is expected: the answer must then be an empty string and not
        // an error.
        const QString page = QivGetApplicationInfo(services, c.objectType, c.application, c.platform);
        if (c.has)
            EXPECT_TRUE(page.contains(c.contains)) << page.toStdString();
        else
            EXPECT_TRUE(page.isEmpty());
    }
}

// Both callers get the same wrapper object, and each call moves it to the session of the services
// passed in. Code holding on to the wrapper therefore cannot count on its session after somebody
// else's call.
TEST_F(ApplicationInfoTest, TheOneWrapperWorksOnTheSessionOfTheLastCaller)
{
    auto first = NewServices();
    auto second = NewServices();
    QivHasApplicationInfo(first, 101, 1, 1);
    TQivApplicationInfo* wrapper = QivApplicationInfoPackage();
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->Session(), Supports<IQivOracleDOADBServices>(first)->GetSession());
    QivGetApplicationInfo(second, 101, 1, 1);
    EXPECT_EQ(QivApplicationInfoPackage(), wrapper);
    EXPECT_EQ(wrapper->Session(), Supports<IQivOracleDOADBServices>(second)->GetSession());
    // Without services there is no session to move to, which counts as a programming error.
    EXPECT_THROW(QivPrepareApplicationInfo(nullptr), EAssertionFailed);
}

// A database that cannot say whether a page exists must not keep a form from opening: the
// failure is taken as no page, and the caller's transaction is untouched. Fetching a page that
// fails is reported to the caller.
TEST_F(ApplicationInfoTest, FailingHasInfoIsNoPageAndFailingGetInfoIsAnError)
{
    auto services = NewServices();
    // The real routines step aside for the test and come back after it.
    const QString args = QStringLiteral("(numeric, numeric, numeric)");
    for (const QString& f : {QStringLiteral("has_info"), QStringLiteral("get_info")})
        KolvaneTest::AdminExec(QStringLiteral("ALTER FUNCTION qiv_application_info.%1%2 RENAME TO %1_ekte").arg(f, args));
    // Restoring in a destructor makes it happen also when an assertion or an exception ends the
    // test early; otherwise later tests would meet the failing routines.
    struct TRestore {
        QString args;
        ~TRestore()
        {
            for (const QString& f : {QStringLiteral("has_info"), QStringLiteral("get_info")})
                KolvaneTest::AdminExec(QStringLiteral("DROP FUNCTION qiv_application_info.%1%2; "
                                                      "ALTER FUNCTION qiv_application_info.%1_ekte%2 RENAME TO %1")
                                           .arg(f, args));
        }
    } restore{args};
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION qiv_application_info.has_info(i_object_type numeric, i_application_id numeric, "
        "i_platform_id numeric) RETURNS numeric LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM qiv_support.raise_application_error(-20042, 'Infotjenesten er nede'); RETURN 1; END $$;"
        "CREATE OR REPLACE FUNCTION qiv_application_info.get_info(i_object_type numeric, i_application_id numeric, "
        "i_platform_id numeric) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM qiv_support.raise_application_error(-20042, 'Infotjenesten er nede'); RETURN NULL; END $$;"));
    // An uncommitted change serves as the probe. In PostgreSQL an error aborts the whole
    // transaction unless it is contained by a savepoint, so reading 'x' back after the failed call
    // shows that the transaction is still usable and has lost nothing.
    services->ExecSQL(QStringLiteral("update QIV_FELLES.FOLKEGRUPPE set OWC = 'x' where FOLKEGRUPPE_ID = 2"));
    EXPECT_FALSE(QivHasApplicationInfo(services, 101, 1, 1));
    EXPECT_EQ(services->SelectString(
                  QStringLiteral("select OWC from QIV_FELLES.FOLKEGRUPPE where FOLKEGRUPPE_ID = 2"), QString()),
              QStringLiteral("x"));
    try {
        QivGetApplicationInfo(services, 101, 1, 1);
        FAIL() << "the failure was not reported";
    } catch (const EOracleError& e) {
        // The routine raises -20042, but the exception carries the code without its sign.
        EXPECT_EQ(e.ErrorCode(), 20042);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Infotjenesten er nede"))) << e.what();
    }
    // Discards the probe, so the row is left as it was for other tests.
    services->Rollback();
}

// Follows the frame through its required order: ShowInfo() asserts until Init() has been given
// services and a table, and only then is the page fetched into the viewer.
TEST_F(ApplicationInfoTest, FrameShowsThePageAndLinksOpenOutside)
{
    auto services = NewServices();
    TfraApplicationInfo frame;
    EXPECT_THROW(frame.ShowInfo(), EAssertionFailed);
    EXPECT_THROW(frame.Init(services, nullptr, 1, 1), EAssertionFailed);
    frame.Init(services, Table(101), 1, QivApplicationInfoPlatform);
    frame.ShowInfo();
    const QString text = frame.HTMLViewer->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Fotokort i fotoarkivet"))) << text.toStdString();

    // Must be in place before the link is followed, or the address would go to the real desktop.
    TUrlCatcher catcher;
    const QUrl link(QStringLiteral("https://intranett.solgran-museum.no/samling/rutiner/fotoarkiv"));
    const QString html = frame.HTMLViewer->toHtml();
    // Emitting the signal directly replaces a mouse click, so the test does not depend on where
    // the link is laid out.
    Q_EMIT frame.HTMLViewer->anchorClicked(link);
    EXPECT_EQ(catcher.Opened, QList<QUrl>{link});
    EXPECT_EQ(frame.HTMLViewer->toHtml(), html) << "the page stays as it was";
    // With openLinks on, QTextBrowser would itself try to load the address in place of the page.
    EXPECT_FALSE(frame.HTMLViewer->openLinks());
}

#include "test_applicationinfo.moc"
