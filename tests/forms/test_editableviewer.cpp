// The editable viewer base against the real server, with the user's answers scripted: showing
// objects, the save question (save, discard, cancel), commit and rollback failures, the pending
// check with its 2000 ms and a connection that is killed under the viewer.
#include "FormsTestSupport.h"

#include "forms/widgets/Fra_CommonBasicObjectViewer.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleError.h"

#include <QPointer>

namespace {

// A viewer of the people groups (QIV_FELLES.FOLKEGRUPPE, table 104): one dataset on the open
// object, owned by a panel inside the frame, so that the base has to find it.
class TFolkegruppeViewer : public TQivCommonBasicObjectViewer {
    Q_OBJECT
public:
    TFolkegruppeViewer(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
        : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
    {
        auto* panel = new QWidget(this);
        Data = new TOracleDataSet(panel);
        Data->SetSQL(QStringLiteral("select FOLKEGRUPPE_ID, NAVN, OWC from QIV_FELLES.FOLKEGRUPPE where FOLKEGRUPPE_ID = :ID"));
        Data->DeclareVariable(QStringLiteral("ID"), otInteger);
    }
    void LoadObject() override
    {
        Data->Close();
        Loaded << FObjectId;
        Arguments << fViewObjectArgument;
        if (FObjectId.isEmpty())
            return;
        Data->SetVariable(QStringLiteral("ID"), FObjectId.toInt());
        Data->Open();
    }
    QString CreateNewObject() override
    {
        if (!MakesObjects)
            return TQivCommonBasicObjectViewer::CreateNewObject();
        GetDBServices()->ExecSQL(QStringLiteral(
            "insert into QIV_FELLES.FOLKEGRUPPE (FOLKEGRUPPE_ID, NAVN) values (990, 'Ny folkegruppe')"));
        return QStringLiteral("990");
    }
    void SetName(const QVariant& AName)
    {
        Data->Edit();
        Data->FieldByName(QStringLiteral("NAVN"))->SetValue(AName);
    }
    QString Name() const { return Data->FieldByName(QStringLiteral("NAVN"))->AsString(); }

    TOracleDataSet* Data;
    QStringList Loaded;
    QList<QivRef<IQIVObjectViewerArgument>> Arguments;
    bool MakesObjects = false;
};

class EditableViewerTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        user->AcceptEverything(false);
        services = NewServices();
        browser = std::make_shared<TRecordingBrowser>(services);
        viewer.reset(TQivObjectViewerFrame::Create<TFolkegruppeViewer>(nullptr, Controller(), 104));
        viewer->SetClock([this] { return now; });
        viewer->SetBrowser(browser);
    }
    void TearDown() override
    {
        if (viewer)
            viewer->SetBrowser(nullptr);
        viewer.reset();
        browser.reset();
        services.reset();
        FormsTest::TearDown();
    }
    static QString Stored(int AId)
    {
        return KolvaneTest::AdminSelect(
            QStringLiteral("select navn from qiv_felles.folkegruppe where folkegruppe_id = %1").arg(AId));
    }
    static QString StoredName1() { return Stored(1); }
    bool InTransaction() const
    {
        return Supports<IQivOracleDOADBServices>(services)->GetSession()->InTransaction();
    }
    // The save question, answered with the button of that caption.
    void AnswerSaveQuestion(const QString& AButton)
    {
        user->Answer([AButton](const TQivMessageRequest& r) {
            EXPECT_EQ(r.Caption, QStringLiteral("Objekt er endret"));
            EXPECT_EQ(r.Text, QStringLiteral("Objektet er endret. Vil du lagre endringer?"));
            EXPECT_EQ(r.Buttons, (QStringList{QStringLiteral("&Lagre"), QStringLiteral("&Forkast"),
                                              QStringLiteral("&Avbryt")}));
            EXPECT_EQ(r.CancelIndex, 2);
            return TQivMessageAnswer{int(r.Buttons.indexOf(AButton)), false};
        });
    }

    QivRef<IQivDBServices> services;
    std::shared_ptr<TRecordingBrowser> browser;
    std::unique_ptr<TFolkegruppeViewer> viewer;
    qint64 now = 0;
};

} // namespace

TEST_F(EditableViewerTest, AttachingGivesEveryDatasetOfTheFrameTheBrowsersSession)
{
    EXPECT_TRUE(viewer->IsConnected());
    EXPECT_EQ(viewer->Data->Session(), Supports<IQivOracleDOADBServices>(services)->GetSession());
    EXPECT_TRUE(viewer->GetObjectId().isEmpty());
    viewer->SetBrowser(nullptr);
    EXPECT_FALSE(viewer->IsConnected()) << "a detached viewer has no session to work on";
}

TEST_F(EditableViewerTest, ShowingObjectsAsksToSaveOnlyWhatChanged)
{
    const QString before = StoredName1();
    auto argument = std::make_shared<TQIVObjectViewerArgument>();
    viewer->ViewObject(QStringLiteral("1"), argument);
    EXPECT_EQ(viewer->GetObjectId(), QStringLiteral("1"));
    EXPECT_EQ(viewer->Name(), before);
    EXPECT_EQ(viewer->Arguments.value(0), argument) << "the load sees the caller's argument";

    // Nothing changed: nothing is asked. The same id again is closed and loaded again.
    viewer->ViewObject(QStringLiteral("1"), nullptr);
    EXPECT_EQ(viewer->Loaded, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_TRUE(messages().isEmpty());

    // Save: the change is committed and the next object shown.
    viewer->SetName(QStringLiteral("Samer (endret)"));
    AnswerSaveQuestion(QStringLiteral("&Lagre"));
    viewer->ViewObject(QStringLiteral("2"), nullptr);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(StoredName1(), QStringLiteral("Samer (endret)"));
    EXPECT_EQ(viewer->GetObjectId(), QStringLiteral("2"));
    EXPECT_FALSE(InTransaction());

    // Discard: the change is rolled back.
    const QString second = Stored(2);
    viewer->SetName(QStringLiteral("Forkastes"));
    AnswerSaveQuestion(QStringLiteral("&Forkast"));
    viewer->ClearObject(false);
    EXPECT_EQ(Stored(2), second);
    EXPECT_FALSE(InTransaction());
    EXPECT_TRUE(viewer->GetObjectId().isEmpty());
    EXPECT_EQ(messages().size(), 2);
    EXPECT_TRUE(viewer->Arguments.last() == nullptr) << "the argument lives only during its ViewObject";
}

TEST_F(EditableViewerTest, CancelKeepsTheObjectItsChangesAndTheWindow)
{
    viewer->ViewObject(QStringLiteral("1"), nullptr);
    const QString before = StoredName1();
    viewer->SetName(QStringLiteral("Ikke lagret ennå"));

    AnswerSaveQuestion(QStringLiteral("&Avbryt"));
    EXPECT_THROW(viewer->ViewObject(QStringLiteral("2"), nullptr), EAbort);
    EXPECT_EQ(viewer->GetObjectId(), QStringLiteral("1"));
    EXPECT_EQ(viewer->Name(), QStringLiteral("Ikke lagret ennå"));
    EXPECT_EQ(viewer->Loaded, QStringList{QStringLiteral("1")}) << "the new object is not shown";

    // The host's window stays open, and nothing was written.
    AnswerSaveQuestion(QStringLiteral("&Avbryt"));
    TCloseAction action = caFree;
    viewer->ParentWindowClosing(action);
    EXPECT_EQ(action, caNone);
    EXPECT_EQ(StoredName1(), before);

    // Closing again and saving lets the window go.
    AnswerSaveQuestion(QStringLiteral("&Lagre"));
    action = caFree;
    viewer->ParentWindowClosing(action);
    EXPECT_EQ(action, caFree);
    EXPECT_EQ(StoredName1(), QStringLiteral("Ikke lagret ennå"));
    EXPECT_TRUE(viewer->GetObjectId().isEmpty());
}

TEST_F(EditableViewerTest, ClosingWithoutAnObjectNeitherAsksNorRollsBack)
{
    // Work of someone else on the same session is not the viewer's to undo.
    services->ExecSQL(QStringLiteral("update QIV_FELLES.FOLKEGRUPPE set OWC = 'x' where FOLKEGRUPPE_ID = 2"));
    ASSERT_TRUE(InTransaction());
    viewer->CloseObject(false);
    viewer->CloseObject(true);
    TCloseAction action = caFree;
    viewer->ParentWindowClosing(action);
    EXPECT_EQ(action, caFree);
    EXPECT_TRUE(InTransaction());
    EXPECT_TRUE(messages().isEmpty());
    services->Rollback();
}

TEST_F(EditableViewerTest, NewObjectsAndReloading)
{
    // A viewer that makes no objects opens the empty one.
    viewer->ClearObject(true);
    EXPECT_TRUE(viewer->GetObjectId().isEmpty());
    EXPECT_EQ(viewer->Loaded, QStringList{QString()});

    viewer->MakesObjects = true;
    viewer->ClearObject(true);
    EXPECT_EQ(viewer->GetObjectId(), QStringLiteral("990"));
    EXPECT_EQ(viewer->Name(), QStringLiteral("Ny folkegruppe"));
    // Reloading discards the new object without asking.
    viewer->ReloadObject();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(viewer->GetObjectId(), QStringLiteral("990"));
    EXPECT_TRUE(viewer->Data->IsEmpty()) << "the insert was rolled back";
}

// A commit that the database refuses (here a name that must not be empty) is reported with the
// database's message; Abort cancels what was going on, Ignore goes on as if it had passed.
TEST_F(EditableViewerTest, CommitFailureWithAbortAndWithIgnore)
{
    viewer->ViewObject(QStringLiteral("1"), nullptr);
    const QString before = StoredName1();
    viewer->SetName(QVariant());
    QString shown;
    user->Answer([&](const TQivMessageRequest& r) {
        shown = r.Text;
        EXPECT_EQ(r.Type, mtError);
        EXPECT_EQ(r.Buttons, (QStringList{QivButton::Abort, QivButton::Ignore}));
        return TQivMessageAnswer{0, false};
    });
    EXPECT_THROW(viewer->Commit(), EAbort);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Kan ikke lagre data. \r\nFeilmelding fra basen: \r\n[")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("ORA-"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QLatin1Char(']')));

    // Ignore: the step counts as done, the answer of the pending check is left as it was.
    now = 5000;
    viewer->Data->Cancel();
    viewer->SetName(QStringLiteral("Først lagret"));
    viewer->Data->Post();
    ASSERT_TRUE(viewer->HasPendingUpdates());
    viewer->SetName(QVariant());
    user->AnswerButton(QivButton::Ignore);
    EXPECT_NO_THROW(viewer->Commit());
    EXPECT_TRUE(viewer->HasPendingUpdates());
    EXPECT_TRUE(InTransaction()) << "the transaction is left open";
    EXPECT_EQ(StoredName1(), before);

    // Discarding reaches the database again and leaves nothing behind.
    viewer->Rollback();
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(StoredName1(), before);
    EXPECT_EQ(messages().size(), 2);
}

// The pending check asks the database at most once per 2000 ms; in between it answers from the
// last answer, starting with False at creation.
TEST_F(EditableViewerTest, PendingCheckAsksAtMostOncePer2000Ms)
{
    viewer->ViewObject(QStringLiteral("1"), nullptr);
    viewer->SetName(QStringLiteral("Venter"));
    viewer->Data->Post();
    ASSERT_TRUE(InTransaction());
    now = 1000;
    EXPECT_FALSE(viewer->HasPendingUpdates()) << "within 2000 ms of creation nothing is asked";
    now = 2000;
    EXPECT_FALSE(viewer->HasPendingUpdates());
    now = 2001;
    EXPECT_TRUE(viewer->HasPendingUpdates());
    services->Rollback(); // behind the viewer's back
    now = 4001;
    EXPECT_TRUE(viewer->HasPendingUpdates()) << "the cached answer";
    now = 4002;
    EXPECT_FALSE(viewer->HasPendingUpdates());

    // Saving clears the answer at once.
    viewer->SetName(QStringLiteral("Venter igjen"));
    now = 7000;
    EXPECT_TRUE(viewer->HasPendingUpdates()) << "an edit not yet posted counts";
    viewer->Commit();
    EXPECT_FALSE(viewer->HasPendingUpdates());
    EXPECT_EQ(StoredName1(), QStringLiteral("Venter igjen"));
    EXPECT_TRUE(messages().isEmpty());
}

// A connection killed under the viewer: a write that went with it is still reported as pending,
// so that saving tells of the loss; once nothing is pending the viewer reports once that it is no
// longer connected and from then on answers without asking.
TEST_F(EditableViewerTest, KilledConnection)
{
    viewer->ViewObject(QStringLiteral("1"), nullptr);
    const QString before = StoredName1();
    viewer->SetName(QStringLiteral("Mistes"));
    viewer->Data->Post();
    KolvaneTest::AdminSelect(QStringLiteral("SELECT pg_terminate_backend(%1, 60000)").arg(BackendPid(services)));

    QString shown;
    user->Answer([&](const TQivMessageRequest& r) {
        shown = r.Text;
        return TQivMessageAnswer{int(r.Buttons.indexOf(QivButton::Ignore)), false};
    });
    viewer->Commit();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Kan ikke lagre data. \r\nFeilmelding fra basen: \r\n[")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("ORA-"))) << shown.toStdString();
    now = 3000;
    EXPECT_TRUE(viewer->HasPendingUpdates()) << "the lost write is not taken for nothing to save";
    EXPECT_TRUE(viewer->IsConnected());

    // Closing asks to save; saving tells of the loss again, discarding acknowledges it.
    AnswerSaveQuestion(QStringLiteral("&Lagre"));
    user->Answer([&](const TQivMessageRequest& r) {
        shown = r.Text;
        return TQivMessageAnswer{int(r.Buttons.indexOf(QivButton::Abort)), false};
    });
    TCloseAction action = caFree;
    viewer->ParentWindowClosing(action);
    EXPECT_EQ(action, caNone);
    // In words: the server's code goes to the trace.
    EXPECT_TRUE(shown.contains(QStringLiteral("transaksjonen må rulles tilbake"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("ORA-"))) << shown.toStdString();
    AnswerSaveQuestion(QStringLiteral("&Forkast"));
    action = caFree;
    viewer->ParentWindowClosing(action);
    EXPECT_EQ(action, caFree);
    EXPECT_EQ(StoredName1(), before);

    // Nothing pending on a connection that is gone: told once, then quiet.
    user->Clear();
    now = 6000;
    user->AnswerButton(QivButton::OK);
    EXPECT_FALSE(viewer->HasPendingUpdates());
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "Er ikke koblet til databasen. Du kan ikke lenger lagre endringer i databasen")});
    EXPECT_FALSE(viewer->IsConnected());
    now = 9000;
    EXPECT_FALSE(viewer->HasPendingUpdates());
    EXPECT_EQ(messages().size(), 1);
}

#include "test_editableviewer.moc"
