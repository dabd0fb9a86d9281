// Start-up: the unit order, logon from the switch or the dialog, the database checks, the two
// sessions and the main window, against the real server.
#include "basis/QIV_Basis.h"
#include "meta/QIV_DoaMetaController.h"
#include "platform/oracle/OracleSession.h"
#include "shell/DoaNLS.h"
#include "shell/OracleLogon.h"
#include "shell/widgets/OracleLogonDialog.h"
#include "shell/QIVF_DMain.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/widgets/QIVF_FSplash.h"
#include "shell/widgets/QIVF_Startup.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>
#include <tuple>
#include <optional>
#include <libpq-fe.h>

namespace {

// Runs the program's start-up against a live test database, with a fake user in place of message
// boxes and dialogs. The rule tests call single functions without a logon. The others drive either
// a lone data module through Initialize, or the whole unit sequence and then the main window, and
// read back messages, dialogs, sessions and registry entries. Together they pin the order of the
// steps: main logon, role statement, list session, application id. A cancelled dialog halts the
// program, while a failing later step keeps what was already made. Answers, environment and
// registry must be prepared before Initialize, which is where they are used.
QString LogonText(const KolvaneTest::Logon& logon)
{
    return logon.user + QLatin1Char('/') + logon.password + QLatin1Char('@') + logon.database;
}

// Runs the query on the given session's own connection, so settings that hold for that connection
// alone can be read. Only the first column of the first row is returned, and an SQL null reads as
// an empty string. The text is copied while r still owns the result that PQgetvalue points into.
QString SessionSetting(TOracleSession* ASession, const char* ASql)
{
    auto r = ASession->ExecuteNative(QByteArray(ASql), {}, false);
    return QString::fromUtf8(PQgetvalue(r.result.get(), 0, 0));
}

// Asks the server, over the admin connection, how many connections to the test database carry
// exactly this application name. Counting there proves that a session is really open and named,
// apart from what the program's own objects say. Both values go into one arg call, so a percent
// sign in the first is not taken as a place for the second.
int SessionsNamed(const QString& AName)
{
    return KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                                   "AND application_name = '%2'")
                                        .arg(KolvaneTest::DatabaseName(), AName))
        .toInt();
}

// Takes the messages of start-up as read; a test that expects the logon dialog answers it.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        user->AcceptEverything();
        // The dialog offers the latest logon from this section, so entries left by an earlier test
        // would change what is shown and how many keys are stored.
        QivUserRegistry()->remove(QivRegistryGroup(QivLogonHistorySection));
        // An unset NLS_LANG reads as empty, which the character set check accepts with a UTF8
        // connection. A value from the machine could otherwise add a message that the tests count.
        qunsetenv("NLS_LANG");
    }
    // The environment belongs to the process, not to the fixture, so a value set by one test would
    // reach the next.
    void TearDown() override { qunsetenv("NLS_LANG"); }
    // A data module on its own, reading the given command line.
    std::unique_ptr<TQIVFdmMain> NewDataModule(const QStringList& AArguments)
    {
        auto dm = std::make_unique<TQIVFdmMain>();
        // The program's name comes first, as in argv, so the switches start at index 1. The
        // arguments must be set before Initialize reads them; the caller does that call and owns
        // the module.
        dm->SetArguments(QStringList{QStringLiteral("kolvane")} + AArguments);
        return dm;
    }
    // The next logon dialog logs on with the given logon, or is cancelled without one; what was
    // shown before it is kept.
    void AnswerLogonDialog(const std::optional<KolvaneTest::Logon>& AAnswer)
    {
        // The handler runs later, inside Initialize, when this function has returned, so the
        // answer is captured by value. Call this before the start-up that is to open the dialog.
        user->AnswerForm<TQivLogonRequest>([this, AAnswer](TQivLogonRequest& ARequest) {
            // The copy taken here separates messages shown before the dialog from those shown
            // after it, which the full list at the end cannot do.
            messagesBeforeDialog = user->MessageTexts();
            // Returning false stands for a cancelled dialog, and the request is left as it was.
            if (!AAnswer)
                return false;
            ARequest.Username = AAnswer->user;
            ARequest.Password = AAnswer->password;
            ARequest.Database = AAnswer->database;
            return true;
        });
    }
    QStringList messages() const { return user->MessageTexts(); }
    int dialogs() const { return int(user->Forms().size()); }

    // The test framework makes a new fixture for each test, so the messages and forms counted here
    // belong to one test.
    TScopedFakeInteraction user;
    // Filled only when the dialog set up by AnswerLogonDialog opens; without a dialog it stays
    // empty.
    QStringList messagesBeforeDialog;
};

TEST(StartupRules, TestDatabaseNamesAndWarning)
{
    struct Case {
        const char* name;
        bool test;
    } cases[] = {
        {"kolvane", false},          {"museum", false},          {"kolvane_test_4711", true},
        {"PRODTEST", true},          {"samling_TST", true},      {"Utvikling", true},
        {"127.0.0.1:5432/utv1", true}, {"attestert", true},      {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QivIsTestDatabaseName(QString::fromUtf8(c.name)), c.test) << c.name;
    EXPECT_EQ(QivTestDatabaseWarning(QStringLiteral("MUSEUMTEST")),
              QStringLiteral("NB: Du logger deg nå på MUSEUMTEST. Denne skal kun brukes for testing! Ingenting du gjør "
                             "her blir lagret i den \"ordentlige\" databasen!"));
}

TEST(StartupRules, CharacterSetCheck)
{
    // Both sides must be UTF-8, with one exception: an empty NLS_LANG passes when the connection
    // is UTF8. Blanks around the value and its case are ignored, so \"  norwegian_norway.al32utf8
    // \" with \"utf8\" passes. An empty encoding fails even when NLS_LANG is empty too.
    struct Case {
        const char* nlsLang;
        const char* encoding;
        bool ok;
    } cases[] = {
        {"", "UTF8", true},
        {"NORWEGIAN_NORWAY.AL32UTF8", "UTF8", true},
        {"  norwegian_norway.al32utf8 ", "utf8", true},
        {"AMERICAN_AMERICA.WE8ISO8859P1", "UTF8", false},
        {"NORWEGIAN_NORWAY.WE8ISO8859P1", "UTF8", false},
        {"", "LATIN1", false},
        {"NORWEGIAN_NORWAY.AL32UTF8", "SQL_ASCII", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        QString report;
        EXPECT_EQ(QivCheckCharacterSetValues(QString::fromUtf8(c.nlsLang), QString::fromUtf8(c.encoding), report), c.ok)
            << c.nlsLang << " / " << c.encoding;
        // The report is filled in whether the check passes or not, and with the values as they
        // came: the padded NLS_LANG keeps its blanks here although the comparison ignores them.
        EXPECT_EQ(report, QStringLiteral("Intern feilmelding:\r\nNLS_LANG (environment variable): ") +
                              QString::fromUtf8(c.nlsLang) + QStringLiteral("\r\nclient_encoding (database connection): ") +
                              QString::fromUtf8(c.encoding));
    }
    // The report stands last in the message, so the same function called with an empty report
    // gives the fixed beginning. The start-up test for a wrong character set relies on that.
    EXPECT_EQ(QivWrongCharacterSetMessage(QStringLiteral("R")),
              QStringLiteral("Feil tegnsett på klienten! (Er rett versjon av Oracle-klienten installert?)\r\nR"));
    EXPECT_EQ(QivCannotReadNLSLangMessage(QStringLiteral("E")),
              QStringLiteral("Kunne ikke lese NLS_LANG. Det er mulig Oracle-klienten ikke er riktig installert på "
                             "maskinen.\r\nE"));
}

// Qt's own dialogs (the file dialog's dates and sizes, the print dialogs' numbers) take the machine's
// locale, not the program's: the program makes that bokmål too, and leaves the machine's character
// set and C locale as they were.
TEST(StartupRules, QtsOwnDialogsWriteDatesAndNumbersInBokmalWhateverTheMachinesLocale)
{
    // A separate process is needed because the locale comes from the environment the program
    // starts with. The rest of the environment is passed on, so the probe can still find its
    // libraries. The lambda returns a value, which rules out the ASSERT macros; the callers check
    // the number of lines before they index.
    const auto probe = [](const QStringList& AArguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KOLVANE_LOCALE_PROBE), AArguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    };
    const QStringList english = probe({});
    ASSERT_GE(english.size(), 4);
    // This is the control: if the plain run already wrote the date the Norwegian way, the run with
    // the switch would prove nothing.
    ASSERT_NE(english[0], QStringLiteral("13.12.2026 21:42")) << "the machine's locale is not English here";
    const QStringList norwegian = probe({QStringLiteral("--norsk")});
    ASSERT_GE(norwegian.size(), 4);
    EXPECT_EQ(norwegian[0], QStringLiteral("13.12.2026 21:42"));
    EXPECT_EQ(norwegian[1], QStringLiteral("38,8"));
    EXPECT_EQ(norwegian[2], QStringLiteral("en_US.UTF-8")) << "the character set is the machine's";
    // Compared with the plain run and not with a fixed text, as the point is that the switch
    // changes nothing here.
    EXPECT_EQ(norwegian[3], english[3]) << "the C library's locale is the machine's";
}

TEST(StartupRules, ApplicationIdFromSwitch)
{
    // The second argument is the value to use when the switch is empty. The same -1 is passed
    // below, but \"12\" and \"-3\" override it, so negative numbers are read too.
    EXPECT_EQ(QivApplicationIdFromSwitch(QString(), -1), -1);
    EXPECT_EQ(QivApplicationIdFromSwitch(QStringLiteral("12"), -1), 12);
    EXPECT_EQ(QivApplicationIdFromSwitch(QStringLiteral("-3"), -1), -3);
    for (const char* bad : {"x", "12a", "1.5"}) {
        try {
            // The whole text has to be a whole number: \"12a\" is refused and not read as 12. The
            // failure after this line is reached only when nothing is thrown.
            QivApplicationIdFromSwitch(QString::fromUtf8(bad), -1);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(QString::fromUtf8(bad)));
        }
    }
}

TEST(StartupRules, LogonDialogTextsFollowTheLanguage)
{
    EXPECT_EQ(DoaNLSTextsFor(QLocale(QLocale::NorwegianBokmal)).Username, QStringLiteral("Brukernavn"));
    EXPECT_EQ(DoaNLSTextsFor(QLocale(QLocale::NorwegianNynorsk)).Username, QStringLiteral("Brukarnamn"));
    EXPECT_EQ(DoaNLSTextsFor(QLocale(QLocale::NorwegianNynorsk)).ChangePasswordCaption, QStringLiteral("Endre passord"));
    EXPECT_EQ(DoaNLSTextsFor(QLocale(QLocale::NorwegianBokmal)).LogonCaption, QStringLiteral("Oracle-pålogging"));
    // Languages without texts of their own fall back to the platform's. That holds for Swedish
    // too, close as it is to Norwegian. The expected text is fetched from the same source, since
    // it can differ between platforms.
    EXPECT_EQ(DoaNLSTextsFor(QLocale(QLocale::German)).Username, DoaNLSPlatformTexts().Username);
    EXPECT_EQ(DoaNLSTextsFor(QLocale(QLocale::Swedish)).Cancel, DoaNLSPlatformTexts().Cancel);
}

// The logon dialog shows what the logon component asks with, fills user and database from a
// history entry (never a password), and hands back what was typed.
TEST(StartupRules, LogonDialogShowsTheRequestAndHandsBackWhatWasTyped)
{
    TQivLogonRequest request;
    request.History = {QStringLiteral("ola@museum"), QStringLiteral("kari@arkiv")};
    request.Databases = {QStringLiteral("museum"), QStringLiteral("arkiv")};
    request.Username = QStringLiteral("ola");
    request.Password = QStringLiteral("hemmelig");
    request.Database = QStringLiteral("museum");
    TOracleLogonDialog dialog;
    dialog.ShowRequest(request);
    dialog.show();
    EXPECT_EQ(dialog.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.EditDatabase->count(), 2);
    // No history entry is selected at first, so the dialog does not suggest that the user and
    // database shown were picked from the list.
    EXPECT_EQ(dialog.History->currentIndex(), -1);
    EXPECT_EQ(dialog.Password(), QStringLiteral("hemmelig"));

    dialog.History->setCurrentIndex(1);
    // Qt sends activated only when the user picks an entry, not when the index is set from code,
    // so the test sends it itself. The dialog fills the fields on that signal.
    emit dialog.History->activated(1);
    EXPECT_EQ(dialog.Username(), QStringLiteral("kari"));
    EXPECT_EQ(dialog.Database(), QStringLiteral("arkiv"));
    // The password shown belonged to \"ola\", so picking \"kari@arkiv\" must clear it. The field
    // is then empty, and the typing below gives exactly \"nytt\".
    EXPECT_TRUE(dialog.Password().isEmpty());
    QTest::keyClicks(dialog.EditPassword, QStringLiteral("nytt"));
    QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The answer goes back into the same request that filled the dialog, so the old user, password
    // and database are overwritten.
    dialog.ReadAnswer(request);
    EXPECT_EQ(request.Username, QStringLiteral("kari"));
    EXPECT_EQ(request.Password, QStringLiteral("nytt"));
    EXPECT_EQ(request.Database, QStringLiteral("arkiv"));

    // Without history and with a fixed database both stay closed.
    TQivLogonRequest fixed;
    fixed.HistoryEnabled = false;
    fixed.DatabaseEnabled = false;
    TOracleLogonDialog other;
    other.ShowRequest(fixed);
    EXPECT_FALSE(other.History->isEnabled());
    EXPECT_FALSE(other.EditDatabase->isEnabled());
}

TEST(StartupUnits, FinalisationsRunInReverseOfTheInitialisationsThatRan)
{
    // Declared outside the block because the finalisers write to it when the sequence is destroyed
    // at the end of the block.
    QStringList trace;
    {
        TQivUnitSequence units;
        // The lambdas outlive the loop's turn, so they copy the name; only the trace is held by
        // reference.
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            units.Add(
                name,
                [&trace, name] {
                    trace << QStringLiteral("init ") + name;
                    return name != QStringLiteral("C"); // C halts the program
                },
                [&trace, name] { trace << QStringLiteral("fin ") + name; });
        // C returns false, which stops the sequence: D is neither initialised nor finalised.
        EXPECT_FALSE(units.Initialize());
        // A unit that asks for a halt has still run, so C is listed and its finaliser runs first
        // of the three.
        EXPECT_EQ(units.InitializedUnits(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    } // the destructor finalises
    EXPECT_EQ(trace, (QStringList{QStringLiteral("init A"), QStringLiteral("init B"), QStringLiteral("init C"),
                                  QStringLiteral("fin C"), QStringLiteral("fin B"), QStringLiteral("fin A")}));
}

TEST(StartupUnits, ProgramOrder)
{
    TQivUnitSequence units;
    // The units are only added here, not initialised, so the order can be read without a database
    // or windows.
    QivAddProgramUnits(units);
    const QStringList names = units.UnitNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("QIVF_FSplash"));
    // These pairs name the dependencies that matter. A missing name would give index -1 and so
    // count as earlier; the comparison with the whole list at the end rules that out.
    EXPECT_LT(names.indexOf(QStringLiteral("L1DebugWindow")), names.indexOf(QStringLiteral("QIV_Basis")));
    EXPECT_LT(names.indexOf(QStringLiteral("QIV_DoaSessionMonitor")), names.indexOf(QStringLiteral("QIVF_DMain")));
    EXPECT_LT(names.indexOf(QStringLiteral("DoaNLS")), names.indexOf(QStringLiteral("QIVF_DMain")));
    EXPECT_LT(names.indexOf(QStringLiteral("QIVF_DMain")), names.indexOf(QStringLiteral("QIVF_FMain")));
    EXPECT_LT(names.indexOf(QStringLiteral("QIVF_FMain")), names.indexOf(QStringLiteral("QIV_CursorsLoad")));
    // The whole order, the units this program does not have yet included where they belong.
    const QStringList order = QStringLiteral(
        "QIVF_FSplash L1DebugWindow QIV_Basis L1Basis L1DBMisc QIV_QuerySystem_Imp F_BekreftOperasjon DoaNLS "
        "QIV_DatasetThread QIV_DoaSessionMonitor L1misc L1StopWatch QIV_Package_MetaData_Pakke Qiv_ClipBrd "
        "Qiv_Actions QIV_MultiObjectViewerDummyBrowser QIV_DBList QIVF_DMain QIVF_UViewerDefinitions "
        "QIVF_FDynamicVersionControl QIVF_FMain QIVStandardBrowseImplementation QIV_CursorsLoad fremviserpakkene")
                                  .split(u' ');
    EXPECT_EQ(names, order);
}

// The whole start-up up to the message loop, logged on from the switch.
TEST_F(StartupTest, SwitchLogonBuildsSessionsAndMainWindow)
{
    // Application 12 must exist before the start-up looks it up. An unknown id gives a message, as
    // the test with 999 shows, and this test expects none.
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO qiv_metadata.skjema__applikasjon (applikasjon_id, navn) VALUES (12, 'Tolvte')"));
    const auto logon = KolvaneTest::MainUser();
    TQivUnitSequence units;
    // The two switches are written differently on purpose: a dash or a slash may begin a switch,
    // and the letter may be in either case.
    QivAddProgramUnits(units, {QStringLiteral("kolvane"), QStringLiteral("-u"), LogonText(logon), QStringLiteral("/A"),
                               QStringLiteral("12")});
    // Start-up replaces the program's default locale, so the one in force is kept here and
    // compared after Finalize, which has to put it back.
    const QLocale machine;
    // Stops the test at once on failure, since the lines below use the data module that this call
    // creates.
    ASSERT_TRUE(units.Initialize());
    ASSERT_TRUE(QIVFdmMain);
    EXPECT_TRUE(SplashScreen) << "the splash stands until the main window is ready";
    // A missing icon file would give empty images on both sides of the next comparison, which
    // would then pass; this line excludes that.
    ASSERT_FALSE(QIcon(QStringLiteral(":/qiv/main/kolvane.svg")).pixmap(32).isNull());
    EXPECT_EQ(QApplication::windowIcon().pixmap(32).toImage(),
              QIcon(QStringLiteral(":/qiv/main/kolvane.svg")).pixmap(32).toImage())
        << "every window carries the program's icon, not Qt's";
    // Norwegian whatever the machine's locale: numbers, the logon dialog and Qt's own buttons.
    EXPECT_EQ(QLocale().language(), QLocale::NorwegianBokmal);
    EXPECT_EQ(QLocale().toString(2.5, 'f', 1), QStringLiteral("2,5"));
    EXPECT_EQ(DoaNLSTexts().Username, QStringLiteral("Brukernavn"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Avbryt"));
    // The file and print dialogs in bokmål, as the rest of the program (Qt brings only nynorsk).
    for (const auto& [context, source, bokmal] :
         {std::tuple{"QFileDialog", "Look in:", "Søk i:"}, std::tuple{"QFileDialog", "File &name:", "Fil&navn:"},
          std::tuple{"QFileDialog", "&Open", "&Åpne"}, std::tuple{"QFileDialog", "&Save", "&Lagre"},
          std::tuple{"QFileSystemModel", "Size", "Størrelse"}, std::tuple{"QAbstractFileIconProvider", "Folder", "Mappe"}, std::tuple{"QPrintWidget", "Printer", "Skriver"},
          std::tuple{"QPrintDialog", "&Print", "&Skriv ut"}, std::tuple{"QPrintPreviewDialog", "Previous page", "Forrige side"},
          std::tuple{"QPlatformTheme", "Save", "Lagre"}})
        EXPECT_EQ(QCoreApplication::translate(context, source), QString::fromUtf8(bokmal)) << source;
    // What the table does not hold still comes from Qt's own translation.
    EXPECT_EQ(QCoreApplication::translate("QCupsJobWidget", "Banner Pages"), QStringLiteral("Bannersider"));
    EXPECT_EQ(QIVFdmMain->PrimaryLanguage(), 20);
    EXPECT_EQ(dialogs(), 0);
    // No test database warning comes either, although the module knows it is on a test database.
    // The warning belongs to a logon through the dialog.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(QIVFdmMain->mainSession->Connected());
    EXPECT_TRUE(QIVFdmMain->listSession->Connected());
    EXPECT_TRUE(QIVFdmMain->LoggedOnFromSwitch());
    EXPECT_TRUE(QIVFdmMain->fUsingTestDB); // the test database's name holds "test"
    EXPECT_EQ(QIVFdmMain->ApplicationID(), 12);
    EXPECT_TRUE(QIVFdmMain->StartupError().isEmpty());
    EXPECT_TRUE(QIVFdmMain->mainSession->ThreadSafe());
    // The role statement ran on the main session.
    EXPECT_TRUE(SessionSetting(QIVFdmMain->mainSession, "SELECT current_setting('qiv.enabled_roles', true)")
                    .contains(QStringLiteral("QIV_BRUKER")));
    // The explorer's tree is made over the list session.
    QStringList log;
    QivStartupLog()->CopyLinesTo(log);
    EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("Rotkatalogen i utforskeren laget")));
    EXPECT_TRUE(QIVFdmMain->ExplorerRoot());
    EXPECT_TRUE(QIVFdmMain->DirectoryController());

    // The main window is made after the units are initialised, because it shows the logon held by
    // the data module. Making it also takes down the splash, which was still up after Initialize.
    TFormMain* main = QivCreateMainWindow();
    ASSERT_TRUE(main);
    EXPECT_FALSE(SplashScreen);
    // The program's name once in the title the window system shows (it adds the display name to a
    // title that does not end with it), with a maximised child too.
    auto shownTitle = [main] {
        // Builds the title as the window system would show it. An empty title gives the display
        // name alone; a title already ending in that name is left alone; \"Fotokort\" would get a
        // dash and the name added.
        const QString title = main->windowTitle();
        return title.endsWith(QApplication::applicationDisplayName())
                   ? title
                   : (title.isEmpty() ? QString() : title + QStringLiteral(" \u2014 ")) + QApplication::applicationDisplayName();
    };
    EXPECT_EQ(QApplication::applicationDisplayName(), QivApplicationTitle);
    EXPECT_EQ(shownTitle(), QivApplicationTitle);
    QMdiSubWindow* child = main->MDIClient->addSubWindow(new QWidget);
    child->setWindowTitle(QStringLiteral("Fotokort"));
    child->showMaximized();
    EXPECT_EQ(shownTitle(), QStringLiteral("Fotokort \u2014 ") + QivApplicationTitle);
    // Guards against the name appearing twice, once from the window's own title and once from the
    // display name.
    EXPECT_EQ(shownTitle().count(QivApplicationTitle), 1);
    delete child;
    // Panel 2 holds the logon as user@database, panel 1 the name of the program file and panel 0
    // the hint.
    EXPECT_EQ(main->PanelText(2), logon.user + QLatin1Char('@') + logon.database);
    EXPECT_EQ(main->PanelText(1), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_TRUE(main->MDIClient);
    EXPECT_EQ(SessionsNamed(QivApplicationTitle + QStringLiteral(" - Hovudsesjon")), 1);
    EXPECT_EQ(SessionsNamed(QivApplicationTitle + QStringLiteral(" - Listesesjon")), 1);
    // A hint may have two parts with a bar between them, and the status panel takes the one after
    // the bar. Without a bar, as in the next hint, the whole text is shown.
    main->DisplayHint(QStringLiteral("Åpne|Åpne liste eller søkeskjema"));
    EXPECT_EQ(main->PanelText(0), QStringLiteral("Åpne liste eller søkeskjema"));
    main->DisplayHint(QStringLiteral("Vis statusfelt"));
    EXPECT_EQ(main->PanelText(0), QStringLiteral("Vis statusfelt"));

    // Called here and not left to the destructor, so that its effects can be checked: the data
    // module, the main window and the list of initialised units are all gone afterwards.
    units.Finalize();
    EXPECT_FALSE(QIVFdmMain);
    EXPECT_FALSE(FormMain);
    EXPECT_TRUE(units.InitializedUnits().isEmpty());
    EXPECT_EQ(QLocale(), machine);
}

TEST_F(StartupTest, WrongPasswordShowsTheErrorThenTheDialogAndCancelHalts)
{
    auto logon = KolvaneTest::MainUser();
    // User and database stay right, so the password alone makes the server refuse the logon.
    logon.password = QStringLiteral("feil-passord");
    TQivUnitSequence units;
    QivAddProgramUnits(units, {QStringLiteral("kolvane"), QStringLiteral("-u"), LogonText(logon)});
    AnswerLogonDialog(std::nullopt);
    EXPECT_FALSE(units.Initialize());
    EXPECT_EQ(dialogs(), 1);
    // The size is asserted before the first message is indexed. That it was there when the dialog
    // opened shows the error comes first.
    ASSERT_EQ(messagesBeforeDialog.size(), 1);
    // The server's sentence; its code goes to the trace.
    EXPECT_FALSE(messagesBeforeDialog[0].contains(QStringLiteral("ORA-"))) << messagesBeforeDialog[0].toStdString();
    EXPECT_TRUE(messagesBeforeDialog[0].contains(QStringLiteral("password"))) << messagesBeforeDialog[0].toStdString();
    // The program halts after the data module; nothing after it ran.
    EXPECT_EQ(units.InitializedUnits().last(), QStringLiteral("QIVF_DMain"));
    // A start-up that halted must still be finalised: the splash and the data module were made
    // before the halt and have to go.
    units.Finalize();
    EXPECT_FALSE(QIVFdmMain);
    EXPECT_FALSE(SplashScreen);
}

TEST_F(StartupTest, DialogLogonToTestDatabaseWarnsAndKeepsHistoryWithoutPassword)
{
    auto wrong = KolvaneTest::MainUser();
    wrong.password = QStringLiteral("hemmelig-feil");
    const std::optional<KolvaneTest::Logon> dialogAnswer = KolvaneTest::MainUser();
    AnswerLogonDialog(dialogAnswer);
    auto dm = NewDataModule({QStringLiteral("-u"), LogonText(wrong)});
    EXPECT_EQ(dm->Initialize(-1), TQIVFdmMain::irComplete);
    EXPECT_EQ(dialogs(), 1);
    // The switch was given but its logon failed, so the flag tells how the logon succeeded, not
    // whether a switch was there.
    EXPECT_FALSE(dm->LoggedOnFromSwitch());
    EXPECT_TRUE(dm->fUsingTestDB);
    // The order is fixed: first the server's refusal of the switch's logon, then the warning once
    // the dialog has logged on to the test database.
    ASSERT_EQ(messages().size(), 2);
    EXPECT_FALSE(messages()[0].contains(QStringLiteral("ORA-"))) << messages()[0].toStdString();
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("password"))) << messages()[0].toStdString();
    EXPECT_EQ(messages()[1], QivTestDatabaseWarning(dialogAnswer->database));
    EXPECT_TRUE(dm->listSession->Connected());

    const QStringList history = dm->mainLogon.ReadHistory();
    ASSERT_FALSE(history.isEmpty());
    // The latest logon comes first and is stored as user@database, which has no place for a
    // password.
    EXPECT_EQ(history.first(), dialogAnswer->user + QLatin1Char('@') + dialogAnswer->database);
    auto reg = QivUserRegistry();
    // Reads the stored keys directly, past ReadHistory, so that anything else saved in the section
    // would show up.
    reg->beginGroup(QivRegistryGroup(QivLogonHistorySection));
    // One entry of user and database, and nothing else stored.
    const QStringList keys = reg->allKeys();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(reg->value(keys.first()).toString(), history.first());
}

TEST_F(StartupTest, WithoutSwitchTheDialogOffersTheLatestLogonAndCancelHaltsSilently)
{
    // A separate logon object writes the entry, so the data module below must find it in the
    // registry and not in its own memory.
    TOracleLogon(nullptr).AddToHistory(QStringLiteral("ola"), QStringLiteral("museum"));
    QString shownUser, shownDatabase, shownPassword;
    QStringList shownHistory;
    // The locals are captured by reference, which holds because the dialog opens inside
    // Initialize, while they still exist. They are copied out here because the request is only at
    // hand during the call.
    user->AnswerForm<TQivLogonRequest>([&](TQivLogonRequest& ARequest) {
        shownUser = ARequest.Username;
        shownDatabase = ARequest.Database;
        shownPassword = ARequest.Password;
        shownHistory = ARequest.History;
        return false;
    });
    // The switch -x carries no logon, so start-up goes straight to the dialog without the message
    // that an unreadable -u gives.
    auto dm = NewDataModule({QStringLiteral("-x")});
    EXPECT_EQ(dm->Initialize(-1), TQIVFdmMain::irHalt);
    EXPECT_EQ(dialogs(), 1);
    EXPECT_EQ(shownUser, QStringLiteral("ola"));
    EXPECT_EQ(shownDatabase, QStringLiteral("museum"));
    EXPECT_TRUE(shownPassword.isEmpty());
    EXPECT_EQ(shownHistory, QStringList{QStringLiteral("ola@museum")});
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(dm->mainSession->Connected());
}

TEST_F(StartupTest, WrongCharacterSetIsReportedAndStartupGoesOn)
{
    // Set before Initialize, whose check reads it. The part after the dot names a character set
    // other than UTF-8, so the check fails although the connection is UTF8.
    qputenv("NLS_LANG", "AMERICAN_AMERICA.WE8MSWIN1252");
    auto dm = NewDataModule({QStringLiteral("-u"), LogonText(KolvaneTest::MainUser())});
    EXPECT_EQ(dm->Initialize(-1), TQIVFdmMain::irComplete);
    // The wrong character set is only reported and does not make the start-up incomplete. It is
    // the only message, as a logon from the switch gives no test database warning.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QivWrongCharacterSetMessage(QString())));
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("NLS_LANG (environment variable): AMERICAN_AMERICA.WE8MSWIN1252")));
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("client_encoding (database connection): UTF8")));
    EXPECT_TRUE(dm->listSession->Connected());

    QString report;
    qputenv("NLS_LANG", "NORWEGIAN_NORWAY.AL32UTF8");
    // The same module now passes, so the environment is read at each check and not kept from the
    // start-up.
    EXPECT_TRUE(dm->CheckCharacterSet(report)) << report.toStdString();
}

TEST_F(StartupTest, ApplicationIdThatIsNoNumberIsShownAndTheRestSkipped)
{
    auto dm = NewDataModule({QStringLiteral("/u"), LogonText(KolvaneTest::MainUser()), QStringLiteral("-a"),
                             QStringLiteral("tolv")});
    // The result lies between complete and halt: the program goes on with what it has, and the
    // error text is both shown and kept in StartupError.
    EXPECT_EQ(dm->Initialize(-1), TQIVFdmMain::irIncomplete);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], QStringLiteral("'tolv' er ikke en gyldig heltallsverdi"));
    EXPECT_EQ(dm->StartupError(), messages()[0]);
    EXPECT_EQ(dm->ApplicationID(), -1);
    // What ran before the failing step stays usable.
    EXPECT_TRUE(dm->mainSession->Connected());
    // The list session is up although the id could not be read, so it is made before that step.
    EXPECT_TRUE(dm->listSession->Connected());
}

// An application the database does not have is named in a message, with those it has; start-up
// skips the metadata and goes on with what it has.
TEST_F(StartupTest, ApplicationTheDatabaseLacksIsReported)
{
    auto dm = NewDataModule({QStringLiteral("-u"), LogonText(KolvaneTest::MainUser()), QStringLiteral("-a"),
                             QStringLiteral("999")});
    EXPECT_EQ(dm->Initialize(-1), TQIVFdmMain::irIncomplete);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], QStringLiteral("Databasen har ingen applikasjon med id 999 (bryteren -a). Applikasjonene "
                                            "den har: 1 Fotoarkiv, 2 Naturhistorie, 3 Topark."));
    EXPECT_EQ(dm->StartupError(), messages()[0]);
    // The id is a valid number and is kept even though the database lacks it, while \"tolv\" above
    // leaves -1. What shows that no metadata was loaded is the inactive controller.
    EXPECT_EQ(dm->ApplicationID(), 999);
    EXPECT_FALSE(dm->TheMetaController->Active());
    EXPECT_TRUE(dm->listSession->Connected());
}

// A switch u that is no logon is reported before the logon dialog asks instead.
TEST_F(StartupTest, LogonSwitchThatIsNoLogonIsReportedBeforeTheDialog)
{
    const KolvaneTest::Logon logon = KolvaneTest::MainUser();
    AnswerLogonDialog(logon);
    // \"garbage\" has neither the slash nor the at sign of user/password@database. Application 1
    // exists, so the start-up can still end complete.
    auto dm = NewDataModule({QStringLiteral("-u"), QStringLiteral("garbage"), QStringLiteral("-a"), QStringLiteral("1")});
    EXPECT_EQ(dm->Initialize(-1), TQIVFdmMain::irComplete);
    EXPECT_EQ(dialogs(), 1);
    EXPECT_EQ(messagesBeforeDialog, QStringList{QivLogonSwitchNotUnderstoodText});
    EXPECT_FALSE(dm->LoggedOnFromSwitch());
    EXPECT_TRUE(dm->mainSession->Connected());
    // The complaint about the switch comes first, and the warning follows since the logon was then
    // made through the dialog.
    EXPECT_EQ(messages(), (QStringList{QivLogonSwitchNotUnderstoodText, QivTestDatabaseWarning(logon.database)}));
}

TEST_F(StartupTest, FailingRoleStatementIsShownAndLeavesNoListSession)
{
    // Taking away the right to run this procedure makes the role step fail, while the logon before
    // it still works.
    KolvaneTest::AdminExec(QStringLiteral("REVOKE EXECUTE ON PROCEDURE qiv_role_admin.enable_roles_for_meta_appl() "
                                          "FROM PUBLIC"));
    auto dm = NewDataModule({QStringLiteral("-u"), LogonText(KolvaneTest::MainUser())});
    // The result is kept and checked only after the right is given back. An assertion that ended
    // the test before that would leave the right revoked in the shared database.
    const auto result = dm->Initialize(-1);
    KolvaneTest::AdminExec(QStringLiteral("GRANT EXECUTE ON PROCEDURE qiv_role_admin.enable_roles_for_meta_appl() "
                                          "TO PUBLIC"));
    EXPECT_EQ(result, TQIVFdmMain::irIncomplete);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_FALSE(messages()[0].contains(QStringLiteral("ORA-"))) << messages()[0].toStdString();
    EXPECT_FALSE(messages()[0].trimmed().isEmpty());
    EXPECT_TRUE(dm->mainSession->Connected());
    // The role step comes before the list session, so its failure means that session is never
    // opened; the main session stays connected.
    EXPECT_FALSE(dm->listSession->Connected());
}

} // namespace

namespace {

// Started without an application, the main window tells which the user may open and how.
TEST_F(StartupTest, WithoutAnApplicationTheWindowTellsWhichThereAre)
{
    TQivUnitSequence units;
    QivAddProgramUnits(units, {QStringLiteral("kolvane"), QStringLiteral("-u"), LogonText(KolvaneTest::MainUser())});
    ASSERT_TRUE(units.Initialize());
    // Initialize itself says nothing about the missing application. The message comes when the
    // main window is made, so the module only has the list ready until then.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QStringLiteral(" | ")).toStdString();
    const QStringList applications{QStringLiteral("1 Fotoarkiv"), QStringLiteral("2 Naturhistorie"),
                                   QStringLiteral("3 Topark")};
    EXPECT_EQ(QIVFdmMain->ApplicationsToOffer(), applications);
    ASSERT_TRUE(QivCreateMainWindow());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], QivNoApplicationMessage(applications));
    // The line above compares with the function that builds the message, so these literal pieces
    // check that its text really holds the list and an example using the first id.
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("1 Fotoarkiv, 2 Naturhistorie, 3 Topark")));
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("«-a 1»")));
    units.Finalize();
}

// A step after the logon fails: its message is shown once, and the main window still opens and
// shows the logon, without the list session that was never made.
TEST_F(StartupTest, FailedStepAfterLogonStillOpensAWorkingMainWindow)
{
    KolvaneTest::AdminExec(QStringLiteral("REVOKE EXECUTE ON PROCEDURE qiv_role_admin.enable_roles_for_meta_appl() "
                                          "FROM PUBLIC"));
    const auto logon = KolvaneTest::MainUser();
    TQivUnitSequence units;
    QivAddProgramUnits(units, {QStringLiteral("kolvane"), QStringLiteral("-u"), LogonText(logon)});
    const bool goOn = units.Initialize();
    KolvaneTest::AdminExec(QStringLiteral("GRANT EXECUTE ON PROCEDURE qiv_role_admin.enable_roles_for_meta_appl() "
                                          "TO PUBLIC"));
    // An incomplete start-up still lets the sequence go on; only a halt makes Initialize return
    // false.
    ASSERT_TRUE(goOn);
    ASSERT_TRUE(QIVFdmMain);
    EXPECT_FALSE(QIVFdmMain->StartupError().isEmpty());
    EXPECT_FALSE(QIVFdmMain->listSession->Connected());
    ASSERT_EQ(messages().size(), 1);

    TFormMain* main = QivCreateMainWindow();
    ASSERT_TRUE(main);
    EXPECT_FALSE(SplashScreen);
    EXPECT_EQ(main->PanelText(2), logon.user + QLatin1Char('@') + logon.database);
    EXPECT_EQ(SessionsNamed(QivApplicationTitle + QStringLiteral(" - Hovudsesjon")), 1);
    // Opening the window adds no message: the error is not repeated, and the notice about
    // available applications is left out although no application was given.
    EXPECT_EQ(messages().size(), 1) << messages().join(QStringLiteral(" | ")).toStdString();
    units.Finalize();
    EXPECT_FALSE(QIVFdmMain);
    EXPECT_FALSE(FormMain);
}

} // namespace
