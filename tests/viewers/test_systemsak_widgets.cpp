// The viewer of system cases as a user of the natural-history application sees it: new cases
// numbered one above the highest with today's date bound as a date, saved and deleted with the
// hideable confirmation, labels from the table's display names, and two users creating a case at
// the same moment.
#include "shell/ShellTestSupport.h"
#include "forms/FormsTestSupport.h"

#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/QIVP_StaticLinkMiniDokumentKort.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "viewers/widgets/QIVV_SystemSak.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Gives each test a main data module and a shown viewer whose control is the system case widget,
// so the tests can press its actions directly. Frame is a QPointer and turns null if the widget is
// deleted elsewhere; Sak is a plain pointer and must not be used once the viewer is torn down.
class SystemSakWidgets : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        QStringList argumenter = ProgramArguments();
        // Overwrites the last argument before the data module is made, so ProgramArguments must
        // give at least one.
        argumenter.last() = QStringLiteral("2");
        ASSERT_TRUE(QivCreateMainDataModule(argumenter));
        ASSERT_TRUE(QIVFdmMain);
        // Linked before the packages are registered and before the viewer is asked for; TearDown
        // undoes it with the matching unlink call.
        QivStaticLinkMiniDokumentKort();
        QivRegisterLinkedPackages();
        Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 205, QString());
        ASSERT_TRUE(Viewer);
        Frame = Viewer->GetControl();
        Viewer->SetBrowser(std::make_shared<TRecordingBrowser>(QIVFdmMain->OracleDBServices()->Clone()));
        Frame->resize(900, 700);
        Frame->show();
        Sak = qobject_cast<TQIVV_SystemSak*>(Viewer->GetControl());
        ASSERT_TRUE(Sak) << "the case table docks the system case viewer";
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown also when an ASSERT in SetUp has stopped it halfway, so there
        // may be no viewer yet.
        if (Viewer)
            Viewer->SetBrowser(nullptr);
        // The browser goes first, then the reference to the viewer, then the widget. If the widget
        // is already gone by then, the QPointer gives null and the delete does nothing.
        Viewer.reset();
        delete Frame.data();
        // No event loop runs here, so objects given to deleteLater are deleted by hand, before the
        // package is unlinked and the base class tears down the rest.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QivStaticUnlinkMiniDokumentKort();
        MainDataModuleTest::TearDown();
    }
    // Asks the database itself rather than the viewer, so it shows only what has been committed.
    // On an empty table max gives null, which coalesce turns into 0.
    static int Hoyeste() { return KolvaneTest::AdminSelect(QStringLiteral("select coalesce(max(saksnr), 0) from nh.systemsak")).toInt(); }
    QivRef<IQIVObjectViewer> Viewer;
    QPointer<QWidget> Frame;
    TQIVV_SystemSak* Sak = nullptr;
};

} // namespace

TEST_F(SystemSakWidgets, ANewCaseIsNumberedDatedSavedAndDeleted)
{
    TScopedFakeInteraction bruker;
    // With no rows the highest number is 0, so the next case must be 1, as checked below.
    KolvaneTest::AdminExec(QStringLiteral("delete from nh.systemsak"));
    EXPECT_EQ(Sak->Etikett(QStringLiteral("SAKSNR")), QStringLiteral("SaksNr"));
    EXPECT_EQ(Sak->Etikett(QStringLiteral("KOMMENTAR_FAGLIG")), QStringLiteral("Kommentar, Faglig"));
    EXPECT_EQ(Sak->ActionRollback->text(), QStringLiteral("Angre"));
    ASSERT_TRUE(Sak->ActionNew->isEnabled());
    Sak->ActionNew->trigger();
    EXPECT_EQ(Sak->GetObjectId(), QStringLiteral("1")) << "the first case of an empty table";
    EXPECT_EQ(static_cast<QLineEdit*>(Sak->Kontroll(QStringLiteral("INNMELDTDATO")))->text(),
              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    static_cast<QPlainTextEdit*>(Sak->Kontroll(QStringLiteral("BESKRIVELSE")))->setPlainText(QStringLiteral("Søket henger"));
    // The unsaved case can be committed, but another one cannot be started until it is.
    ASSERT_TRUE(Sak->ActionCommit->isEnabled());
    EXPECT_FALSE(Sak->ActionNew->isEnabled());
    Sak->ActionCommit->trigger();
    // Joining the comparison to the text makes PostgreSQL write it as true, so one string shows
    // both that the description was stored and that the column equals the server's own date.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "select beskrivelse || ' ' || (innmeldtdato = current_date) from nh.systemsak where saksnr = 1")),
              QStringLiteral("Søket henger true"));
    Sak->ActionNew->trigger();
    EXPECT_EQ(Sak->GetObjectId(), QStringLiteral("2"));
    // a date that is no date is said so and not stored
    auto* statusdato = static_cast<QLineEdit*>(Sak->Kontroll(QStringLiteral("STATUSDATO")));
    // setText does not send textEdited, which Qt keeps for changes made by the user, so that
    // signal and editingFinished are sent by hand.
    statusdato->setText(QStringLiteral("31.02.2025"));
    emit statusdato->textEdited(statusdato->text());
    // The answer must be ready beforehand, since the message is shown while editingFinished is
    // being sent.
    bruker->AnswerClose();
    emit statusdato->editingFinished();
    ASSERT_EQ(bruker->Messages().size(), 1);
    EXPECT_EQ(bruker->Messages().at(0).Text, QivSystemSakText_UgyldigDato.arg(QStringLiteral("31.02.2025")));
    EXPECT_TRUE(statusdato->text().isEmpty());
    Sak->ActionCommit->trigger();
    // count on a column skips nulls, so 0 means that neither of the two cases got a status date.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(statusdato) from nh.systemsak")), QStringLiteral("0"));
    if (const QByteArray dir = qgetenv("KOLVANE_SCREENSHOT_DIR"); !dir.isEmpty())
        Frame->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("systemsak.png")));

    // deleting: asked while the message shows, at once when the user has hidden it
    QivResetHiddenMessages(QivHiddenMessagesKey);
    // The first press is cancelled and the second confirmed with the box for hiding the message
    // ticked. The deletion is then committed, which leaves case 1 as the highest.
    bruker->AnswerButton(QStringLiteral("&Avbryt"));
    Sak->ActionDelete->trigger();
    bruker->AnswerButton(QStringLiteral("&Slett"), true);
    Sak->ActionDelete->trigger();
    Sak->ActionCommit->trigger();
    EXPECT_EQ(Hoyeste(), 1);
    Viewer->ViewObject(QStringLiteral("1"), nullptr);
    Sak->ActionDelete->trigger();
    Sak->ActionCommit->trigger();
    EXPECT_EQ(Hoyeste(), 0);
    // One message about the date and two delete questions make 3; the third deletion added none.
    EXPECT_EQ(bruker->Messages().size(), 3) << "the hidden question is not asked again";
    // Brings the question back, so that the hidden state does not follow into later tests.
    QivResetHiddenMessages(QivHiddenMessagesKey);
}

TEST_F(SystemSakWidgets, TwoUsersCreatingACaseAtOnceKeepTheFirstAndTellTheSecond)
{
    TScopedFakeInteraction bruker;
    bruker->AcceptEverything();
    // Worked out before the other session starts. That session computes the same number itself, so
    // both aim at one key.
    const int nummer = Hoyeste() + 1;
    // The other user inserts the same number and holds it until our insert waits for it.
    std::thread annen([] {
        // The block is one transaction, so its row stays uncommitted, and unseen by our session,
        // until the loop ends. It ends when some other session waits for a lock, or after 1200
        // rounds of 0.05 seconds, about a minute.
        KolvaneTest::AdminExec(QStringLiteral(
            "DO $$ DECLARE n int; BEGIN"
            "  SELECT coalesce(max(saksnr), 0) + 1 INTO n FROM nh.systemsak;"
            "  INSERT INTO nh.systemsak (saksnr, beskrivelse) VALUES (n, 'Den andre brukerens sak');"
            "  FOR i IN 1..1200 LOOP"
            "    EXIT WHEN EXISTS (SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND pid <> pg_backend_pid());"
            "    PERFORM pg_sleep(0.05);"
            "  END LOOP;"
            "END $$"));
    });
    // wait until the other insert is made and its session waits
    for (int i = 0; i < 1200; ++i) {
        // The other session sleeps only after its insert, so seeing it in PgSleep means the number
        // is taken. Starting earlier could let our insert go first, and there would be no clash to
        // test.
        if (KolvaneTest::AdminSelect(QStringLiteral(
                "select count(*) from pg_stat_activity where wait_event = 'PgSleep' and pid <> pg_backend_pid()")) != QLatin1String("0"))
            break;
        std::this_thread::yield();
    }
    Sak->ActionNew->trigger();
    annen.join();
    const QStringList tekster = bruker->MessageTexts();
    ASSERT_FALSE(tekster.isEmpty());
    EXPECT_EQ(tekster.last(), QivSystemSakText_Opptatt.arg(nummer));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select beskrivelse from nh.systemsak where saksnr = ") + QString::number(nummer)),
              QStringLiteral("Den andre brukerens sak"));
    // trying again gives the next number
    Sak->ActionNew->trigger();
    // The other row is now committed and counted: if the table was empty, the other user has 1 and
    // this case gets 2.
    EXPECT_EQ(Sak->GetObjectId(), QString::number(nummer + 1));
    Sak->ActionCommit->trigger();
    EXPECT_EQ(Hoyeste(), nummer + 1);
}
