// The case viewer on the real archive: showing a case, choosing its event, "Angre", "Lagre", "Ny"
// (a case made at once through the package) and "Slett" with its hideable question; and the two
// archive packages linked into the program under their file names, the case viewer made for the
// case table.
#include "forms/FormsTestSupport.h"

#include "shell/QIVF_DMain.h"
#include "shell/widgets/QIVF_Startup.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "topark/widgets/QIVV_FrameQIVToparkSak.h"
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/U_Topark_Operasjoner.h"
#include "topark/widgets/V_Topark_DokumentInit.h"
#include "topark/widgets/V_Topark_SakInit.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// The program's command line, logged on to the archive's application.
QStringList ArchiveArguments()
{
    const KolvaneTest::Logon logon = KolvaneTest::MainUser();
    // The logon is one argument of the form user/password@database, and the application follows -a
    // as an argument of its own.
    return {QStringLiteral("kolvane"), QStringLiteral("-u"),
            logon.user + QLatin1Char('/') + logon.password + QLatin1Char('@') + logon.database, QStringLiteral("-a"),
            QStringLiteral("3")};
}

// Fixture that starts the main data module as the program does and puts a case viewer for table
// 303 on top of it. The browser records the steps asked of it, and the clock is the field now, so
// time stands still unless a test moves it. Stored reads through AdminSelect instead of the
// viewer, so a test can compare what is shown with what is saved.
class CaseViewer : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        // Automatic acceptance is turned off, so the answers are the ones a test scripts, such as
        // keeping the case at the first deletion question.
        user->AcceptEverything(false);
        // A failed assertion leaves SetUp at once with viewer still null, which is why TearDown
        // tests it before use.
        ASSERT_TRUE(QivCreateMainDataModule(ArchiveArguments()));
        ASSERT_TRUE(QIVFdmMain && QIVFdmMain->StartupError().isEmpty());
        services = QIVFdmMain->OracleDBServices()->Clone();
        browser = std::make_shared<TRecordingBrowser>(services);
        viewer.reset(TQivObjectViewerFrame::Create<TQIVV_ToparkSak>(nullptr, QIVFdmMain->TheMetaController, 303));
        // The lambda reads the fixture's own field, so the viewer must not outlive the fixture.
        viewer->SetClock([this] { return now; });
        viewer->SetBrowser(browser);
    }
    void TearDown() override
    {
        if (viewer) {
            // Pending changes are undone while the viewer still exists. The services were made
            // before it, so they are present whenever it is.
            services->Rollback();
            viewer->SetBrowser(nullptr);
        }
        // The objects are released in the reverse of the order they were made, and before the base
        // class takes down the data module they came from.
        viewer.reset();
        browser.reset();
        services.reset();
        // A test may hide the deletion question for good; without this reset the next test would
        // not be asked.
        QivResetHiddenMessages(QivHiddenMessagesKey);
        MainDataModuleTest::TearDown();
    }
    void Choose(const QString& AHendelse)
    {
        const int index = viewer->cboHendelse->findText(AHendelse);
        ASSERT_GE(index, 0) << AHendelse.toStdString();
        viewer->cboHendelse->setCurrentIndex(index);
        // Qt emits activated only when the user picks an entry, not when setCurrentIndex is
        // called, so the choice is signalled by hand.
        Q_EMIT viewer->cboHendelse->activated(index);
    }
    // The left join keeps a case that has no event, and coalesce turns its missing description
    // into "-". An inner join would find no row for such a case.
    static QString Stored(const QString& AId)
    {
        return KolvaneTest::AdminSelect(
            QStringLiteral("select coalesce(h.beskrivelse, '-') from topark.sak s left join topark.hendelse h on h.id = s.id_hendelse where s.id = %1")
                .arg(AId));
    }
    QivRef<IQivDBServices> services;
    std::shared_ptr<TRecordingBrowser> browser;
    std::unique_ptr<TQIVV_ToparkSak> viewer;
    qint64 now = 0;
};

} // namespace

TEST_F(CaseViewer, ShowsChangesUndoesAndSavesACase)
{
    EXPECT_EQ(viewer->ActionNew->text(), QStringLiteral("Ny"));
    EXPECT_EQ(viewer->ActionCommit->toolTip(), QStringLiteral("Lagre gjeldene objekt"));
    EXPECT_EQ(viewer->ActionRollback->statusTip(), QStringLiteral("Angre|Angre alle endringer på gjeldene objekt"));
    EXPECT_EQ(viewer->ActionNext->toolTip(), QStringLiteral("Vis neste fra søkeresultat"));
    EXPECT_EQ(viewer->fToparkPackage->parent(), viewer.get()) << "the viewer owns its package";

    viewer->ViewObject(QStringLiteral("1"), nullptr);
    EXPECT_EQ(viewer->edtSaksNr->text(), QStringLiteral("1"));
    EXPECT_EQ(viewer->cboHendelse->currentText(), QStringLiteral("Restaurering"));
    EXPECT_TRUE(viewer->ActionNew->isEnabled());
    // Nothing is pending just after a case is shown, so there is nothing to save yet.
    EXPECT_FALSE(viewer->ActionCommit->isEnabled());
    EXPECT_TRUE(viewer->ActionDelete->isEnabled());
    EXPECT_TRUE(viewer->ActionNext->isEnabled());
    viewer->ActionNext->trigger();
    // The viewer does not find the next case itself: the request arrives at the browser given in
    // SetUp.
    EXPECT_EQ(browser->Steps, QStringList{QStringLiteral("neste")});

    // A new event: pending until saved; "Ny" waits for it; "Angre" shows the case as stored.
    Choose(QStringLiteral("Fredning"));
    EXPECT_TRUE(viewer->ActionCommit->isEnabled());
    EXPECT_TRUE(viewer->ActionRollback->isEnabled());
    EXPECT_FALSE(viewer->ActionNew->isEnabled());
    viewer->ActionRollback->trigger();
    EXPECT_EQ(viewer->cboHendelse->currentText(), QStringLiteral("Restaurering"));
    EXPECT_FALSE(viewer->ActionCommit->isEnabled());
    // The database is asked too, since the combo box alone could look right while the new event
    // had been stored.
    EXPECT_EQ(Stored(QStringLiteral("1")), QStringLiteral("Restaurering"));

    Choose(QStringLiteral("Utgraving"));
    viewer->ActionCommit->trigger();
    // Stored sees the new event once "Lagre" has run; until then the choice was only pending.
    EXPECT_EQ(Stored(QStringLiteral("1")), QStringLiteral("Utgraving"));
    EXPECT_FALSE(viewer->ActionCommit->isEnabled());
    EXPECT_TRUE(viewer->ActionNew->isEnabled());
    // Showing, undoing and saving have all gone through without a message to the user.
    EXPECT_TRUE(user->MessageTexts().isEmpty());

    // A case that does not exist shows an empty record, and nothing to delete.
    viewer->ViewObject(QStringLiteral("999999"), nullptr);
    EXPECT_TRUE(viewer->edtSaksNr->text().isEmpty());
    EXPECT_FALSE(viewer->ActionDelete->isEnabled());
}

TEST_F(CaseViewer, NewCaseAndDeleteWithTheHideableQuestion)
{
    // "Ny" makes the case at once, without an event; "Lagre" keeps it.
    viewer->ActionNew->trigger();
    const QString id = viewer->GetObjectId();
    // Fatal, because the id becomes part of the queries below.
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(viewer->edtSaksNr->text(), id);
    EXPECT_TRUE(viewer->cboHendelse->currentText().isEmpty());
    EXPECT_TRUE(viewer->ActionCommit->isEnabled()) << "the new case waits in the transaction";
    EXPECT_FALSE(viewer->ActionNew->isEnabled());
    viewer->ActionCommit->trigger();
    // The "-" proves two things: the case is stored, and it has no event.
    EXPECT_EQ(Stored(id), QStringLiteral("-"));

    // "Slett": the question; "&Avbryt" keeps the case.
    user->Answer([](const TQivMessageRequest& r) {
        EXPECT_EQ(r.Caption, QStringLiteral("Slett objekt"));
        EXPECT_EQ(r.Text, QStringLiteral("Vil du slette objektet?"));
        EXPECT_EQ(r.Buttons, (QStringList{QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}));
        EXPECT_EQ(r.Form, mfHideable);
        return TQivMessageAnswer{1, false};
    });
    viewer->ActionDelete->trigger();
    EXPECT_TRUE(viewer->ActionDelete->isEnabled());
    // "&Slett" with the question hidden from now on; "Lagre" deletes it for good.
    user->AnswerButton(QStringLiteral("&Slett"), true);
    viewer->ActionDelete->trigger();
    // The deletion waits in the transaction like any other change, while the viewer already has
    // nothing left to delete.
    EXPECT_TRUE(viewer->ActionCommit->isEnabled());
    EXPECT_FALSE(viewer->ActionDelete->isEnabled());
    viewer->ActionCommit->trigger();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from topark.sak where id = ") + id), QStringLiteral("0"));

    // The next deletion is not asked.
    viewer->ActionNew->trigger();
    const QString second = viewer->GetObjectId();
    // The count is taken after "Ny" and just before the deletion, so a question from "Slett" is
    // the only thing that can raise it.
    const int asked = int(user->MessageTexts().size());
    viewer->ActionDelete->trigger();
    EXPECT_EQ(user->MessageTexts().size(), asked);
    // Neither the making nor the deletion of the second case was saved, so the rollback takes back
    // both and no row remains.
    viewer->ActionRollback->trigger();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from topark.sak where id = ") + second), QStringLiteral("0"))
        << "\"Angre\" takes the new case back";
}

// The program links both archive packages in under their file names; the case table gets the
// case viewer.
TEST_F(MainDataModuleTest, ArchivePackagesAreLinkedAtStartUp)
{
    // This test runs the start-up units itself and uses the base fixture, without the viewer that
    // CaseViewer builds.
    TQivUnitSequence units;
    QivAddProgramUnits(units, ArchiveArguments());
    ASSERT_TRUE(units.Initialize());
    ASSERT_TRUE(QivLoadablePackages());
    for (const QString& name : {QStringLiteral("QIVTOPARK.BPL"), QStringLiteral("QIVTOPARK2.BPL")}) {
        const int index = QivLoadablePackages()->IndexOf(name);
        ASSERT_GE(index, 0) << name.toStdString();
        // Linked in means that the entry has its package at hand although it does not count as
        // loaded.
        EXPECT_FALSE(QivLoadablePackages()->Item(index)->Loaded()) << "linked, not loaded from a file";
        EXPECT_TRUE(QivLoadablePackages()->Item(index)->GetPackage());
    }
    EXPECT_EQ(V_Topark_SakPackage()->GetViewerList(), QStringLiteral("TQIVV_ToparkSak"));
    EXPECT_TRUE(ToparkDokumentApplication()) << "the document package keeps the application for its operations";
    // An operation is looked up by schema, table and operation name. That it has a handler shows
    // that the package attached its code and not just the name.
    QivRef<IQivOperation> count = QIVFdmMain->TheMetaController->MetaData()->GetOperationSystem()->GetAllOperations()->FindByName(
        QStringLiteral("TOPARK"), QStringLiteral("FYSISK_DOKUMENT"), ToparkTellOperation);
    ASSERT_TRUE(count);
    EXPECT_TRUE(count->GetHandler());

    QWidget owner;
    QivRef<IQIVObjectViewer> viewer = QIVFdmMain->CreateViewer(&owner, QIVFdmMain->MetaController(), 303, QString());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(QString::fromLatin1(viewer->GetControl()->metaObject()->className()), QStringLiteral("TQIVV_ToparkSak"));
    // The widget goes before Finalize shuts down the units, so it does not outlive the package
    // behind it.
    delete viewer->GetControl();
    units.Finalize();
    // The application kept for the operations is let go at shutdown; the same call gave one while
    // the units were running.
    EXPECT_FALSE(ToparkDokumentApplication());
}
