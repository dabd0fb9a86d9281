// The main data module: the metadata and the sessions after start-up, the change alert from
// the database to the mailboxes, the application's handlers and the language statement.
#include "ShellTestSupport.h"

#include "basis/QIV_PostofficeImp.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_GraphicSymbols.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_MetaData_Operations_Imp.h"
#include "platform/oracle/OracleEvent.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "platform/common/QivException.h"
#include "contract/QIV_Application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <libpq-fe.h>

namespace {

// Tests the main data module at two levels. On a module that is merely constructed, alert texts go
// to the parser or straight to the event handler, and the idle and size-move handlers are called
// by hand. On a module started by the fixture, changes and notifications are made in the database
// and travel through the listener and the post office. Both alert routes end in a mailbox that
// records what it receives, and the tests compare those records. A database alert test first waits
// for the listener and registers its mailbox, then sends, and runs the event loop until a record
// appears.
struct TReceived {
    int session;
    int table;
    QString object;
    TQIVMailboxOperation operation;
};

class TTestMailbox : public TInterfacedObject, public IQIVMailbox {
public:
    // This overload is given a sender object instead of a session number, so it records -1. A test
    // that expects session 17 therefore also proves that the alert came through the other
    // overload.
    void ReceiveMessage(const QivRef<IQIVMailbox>&, QObject*, int ATableId, const QString& ObjectId,
                        TQIVMailboxOperation Operation) override
    {
        received.push_back({-1, ATableId, ObjectId, Operation});
    }
    void ReceiveMessage(const QivRef<IQIVMailbox>&, int Session, int ATableId, const QString& ObjectId,
                        TQIVMailboxOperation Operation) override
    {
        received.push_back({Session, ATableId, ObjectId, Operation});
    }
    // Kept in order of delivery. Tests read the newest at the back, and clear the vector between
    // steps so that a count covers one step.
    std::vector<TReceived> received;
};

// Runs the event loop until ACondition holds or AMsecs have passed.
bool WaitFor(const std::function<bool()>& ACondition, int AMsecs)
{
    QElapsedTimer t;
    t.start();
    // The condition is asked before the clock, so one that already holds costs no wait. qWait
    // keeps processing events, which a plain sleep would not do, and alerts that come through this
    // thread's event loop would then stay undelivered.
    while (!ACondition() && t.elapsed() < AMsecs)
        QTest::qWait(20);
    // Asked once more, so that a condition fulfilled during the last 20 ms counts although the
    // time has run out. ACondition is called many times and should have no side effects.
    return ACondition();
}

} // namespace

TEST(PostOfficeAlert, TextsAreSplitIntoSessionOperationTableAndObject)
{
    struct Case {
        const char* text;
        bool delivered;
        int session, table;
        const char* object;
        TQIVMailboxOperation operation;
    };
    // The pieces are session, operation, table and object: "17#update#42#1001" is session 17, a
    // change, table 42, object "1001". The operation is accepted in upper, lower and mixed case.
    // Too few or too many pieces give false without an exception, and the remaining columns of
    // those rows are mere fillers.
    const Case cases[] = {
        {"17#update#42#1001", true, 17, 42, "1001", umoChange},
        {"17#INSERT#42#abc", true, 17, 42, "abc", umoNew},
        {"5#Delete#7#9", true, 5, 7, "9", umoDelete},
        {"17#UPDATE#42#1001#", true, 17, 42, "1001", umoChange}, // a blank tail is no piece
        {"17#UPDATE#42", false, 0, 0, "", umoChange},
        {"17#UPDATE#42#1001#x", false, 0, 0, "", umoChange},
        {"", false, 0, 0, "", umoChange},
    };
    for (const Case& c : cases) {
        // A fresh alert for each row, so that a field the parser forgot to fill cannot pass with
        // the value from the row before.
        TQivPostOfficeAlert alert;
        ASSERT_EQ(QivParsePostOfficeAlert(QString::fromLatin1(c.text), alert), c.delivered) << c.text;
        if (!c.delivered)
            continue;
        EXPECT_EQ(alert.Session, c.session) << c.text;
        EXPECT_EQ(alert.TableId, c.table) << c.text;
        EXPECT_EQ(alert.ObjectId, QString::fromLatin1(c.object)) << c.text;
        EXPECT_EQ(alert.Operation, c.operation) << c.text;
    }
    TQivPostOfficeAlert alert;
    // With four pieces in place, a bad piece raises instead of returning false, so callers have
    // two kinds of refusal to handle. The exception is caught here by hand because its text is
    // checked too: it quotes the operation as it was written.
    try {
        QivParsePostOfficeAlert(QStringLiteral("17#MERGE#42#1001"), alert);
        FAIL() << "an unknown operation must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ukjent databaseoperasjon [MERGE]"));
    }
    EXPECT_THROW(QivParsePostOfficeAlert(QStringLiteral("x#UPDATE#42#1"), alert), Exception);
    EXPECT_THROW(QivParsePostOfficeAlert(QStringLiteral("17#UPDATE#tabell#1"), alert), Exception);
}

TEST(PostOfficeAlert, MalformedAlertsAreIgnoredAndGoodOnesDelivered)
{
    TQIVFdmMain dm;
    auto mailbox = std::make_shared<TTestMailbox>();
    dm.PostOffice()->RegisterMailbox(mailbox, 42);
    // The first three texts make the parser raise and the last three make it return false. The
    // handler has to turn both into no delivery and no exception.
    for (const char* text : {"17#MERGE#42#1001", "x#UPDATE#42#1001", "17#UPDATE#tabell#1001", "17#UPDATE#42",
                             "17#UPDATE#42#1001#x", ""})
        EXPECT_NO_THROW(dm.OracleEventEvent(nullptr, QivPostOfficeAlertName, {QString::fromLatin1(text)})) << text;
    // An alert without any text differs from one with an empty text: there is no first element to
    // read.
    EXPECT_NO_THROW(dm.OracleEventEvent(nullptr, QivPostOfficeAlertName, {}));
    EXPECT_TRUE(mailbox->received.empty());
    dm.OracleEventEvent(nullptr, QivPostOfficeAlertName, {QStringLiteral("17#update#42#1001")});
    // An assertion that ends the test, since the lines below index the vector and must not do so
    // when it is empty.
    ASSERT_EQ(mailbox->received.size(), 1u);
    EXPECT_EQ(mailbox->received[0].session, 17);
    EXPECT_EQ(mailbox->received[0].object, QStringLiteral("1001"));
    EXPECT_EQ(mailbox->received[0].operation, umoChange);

    // A mailbox that fails while it takes the message does not take the handler down with it,
    // whatever it throws; the next alert is delivered as before.
    struct TFailingMailbox : public TTestMailbox {
        // Records first and throws afterwards, so the failed deliveries are counted as well. That
        // is why three alerts give three records below, although two of them threw.
        void ReceiveMessage(const QivRef<IQIVMailbox>& AMailbox, int Session, int ATableId, const QString& ObjectId,
                            TQIVMailboxOperation Operation) override
        {
            TTestMailbox::ReceiveMessage(AMailbox, Session, ATableId, ObjectId, Operation);
            if (ObjectId == QLatin1String("1"))
                throw Exception(QStringLiteral("Postkassen feilet"));
            // An int belongs to no exception class, so a handler that caught only Exception or
            // std::exception would let it through.
            if (ObjectId == QLatin1String("2"))
                throw 2;
        }
    };
    auto failing = std::make_shared<TFailingMailbox>();
    dm.PostOffice()->RegisterMailbox(failing, 43);
    EXPECT_NO_THROW(dm.OracleEventEvent(nullptr, QivPostOfficeAlertName, {QStringLiteral("17#INSERT#43#1")}));
    EXPECT_NO_THROW(dm.OracleEventEvent(nullptr, QivPostOfficeAlertName, {QStringLiteral("17#INSERT#43#2")}));
    EXPECT_NO_THROW(dm.OracleEventEvent(nullptr, QivPostOfficeAlertName, {QStringLiteral("17#DELETE#43#3")}));
    ASSERT_EQ(failing->received.size(), 3u);
    EXPECT_EQ(failing->received[2].operation, umoDelete);
}

TEST(MainDataModule, LanguageStatementFollowsThePrimaryLanguage)
{
    EXPECT_EQ(QivSessionLanguageStatement(20), QStringLiteral("alter session set nls_language = NORWEGIAN"));
    EXPECT_EQ(QivSessionLanguageStatement(9), QStringLiteral("alter session set nls_language = ENGLISH"));
    EXPECT_EQ(QivSessionLanguageStatement(29), QStringLiteral("alter session set nls_language = SWEDISH"));
    // A language without a statement gives an empty string, which the code run after a logon has
    // to take as nothing to execute.
    EXPECT_TRUE(QivSessionLanguageStatement(7).isEmpty());
}

TEST(MainDataModule, IdleHandlersAgreeAndSizeMoveHandlersAreRelayed)
{
    TQIVFdmMain dm;
    int a = 0, b = 0;
    bool bAgrees = true;
    // Both keys hold 0; it is their addresses that tell the handlers apart, since a lambda cannot
    // be compared with another. The keys must therefore outlive the registrations.
    const int keyA = 0, keyB = 0;
    QEventLoop* loopToQuit = nullptr;
    // Captured by reference together with loopToQuit, so the handler registered now can be told
    // later when to end the loop.
    int quitAbove = 0;
    TQivIdleEventHandler ha{&dm, &keyA, [&](QObject* ASender, bool& ADone) {
                                EXPECT_EQ(ASender, QCoreApplication::instance());
                                // The increment stands first, so calls are counted also while
                                // loopToQuit is null. This handler leaves ADone as it got it, so
                                // when it is alone the result shows the starting value, true.
                                if (++a > quitAbove && loopToQuit)
                                    loopToQuit->quit();
                            }};
    TQivIdleEventHandler hb{&dm, &keyB, [&](QObject*, bool& ADone) {
                                ++b;
                                ADone = bAgrees;
                            }};
    dm.RegisterOnIdleEventHandler(ha);
    dm.RegisterOnIdleEventHandler(ha); // the same handler twice: one entry
    dm.RegisterOnIdleEventHandler(hb);
    EXPECT_TRUE(dm.OnApplicationIdle());
    EXPECT_EQ(a, 1);
    bAgrees = false;
    // One handler that is not done is enough to make the whole answer false. bAgrees stays false
    // during the loop below, which keeps the idle calls coming.
    EXPECT_FALSE(dm.OnApplicationIdle());
    // The event loop calls the handlers whenever it is about to wait.
    // One run of the event loop, which the handler ends once it has had its further calls.
    const int before = a;
    {
        QEventLoop loop;
        // The loop is the timer's context object, so the pending shot is dropped with it when the
        // handler ends the loop early.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit); // only should the calls not come
        // The two direct calls have brought a to 2, so quitAbove is 3 and the loop ends when a
        // reaches 4, at its second idle call. A single call would not show that an unfinished
        // handler is asked again.
        quitAbove = before + 1;
        loopToQuit = &loop;
        loop.exec();
        // Must be cleared before the loop goes out of scope: a is already above quitAbove, so the
        // next idle call would otherwise quit a destroyed loop.
        loopToQuit = nullptr;
    }
    EXPECT_GT(a, before + 1) << "a handler that is not done gets further idle calls";
    dm.UnRegisterOnIdleEventHandler(hb);
    // The handler that disagreed is gone, so the answer is true again.
    EXPECT_TRUE(dm.OnApplicationIdle());
    dm.UnRegisterOnIdleEventHandler(ha);
    a = 0;
    dm.OnApplicationIdle();
    EXPECT_EQ(a, 0);

    QStringList calls;
    const int keyEnter = 0, keyExit = 0;
    QObject window;
    TQivNotifyEventHandler enter{&dm, &keyEnter, [&](QObject* ASender) {
                                     EXPECT_EQ(ASender, &window);
                                     calls << QStringLiteral("inn");
                                 }};
    TQivNotifyEventHandler exit{&dm, &keyExit, [&](QObject*) { calls << QStringLiteral("ut"); }};
    dm.RegisterOnEnterSizeMoveEvent(enter);
    // Registered twice but expected once in the calls, and the single removal below takes it out
    // entirely.
    dm.RegisterOnEnterSizeMoveEvent(enter);
    dm.RegisterOnExitSizeMoveEvent(exit);
    dm.DoEnterSizeMoveEvent(&window);
    dm.DoExitSizeMoveEvent(&window);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("inn"), QStringLiteral("ut")}));
    dm.UnRegisterOnEnterSizeMoveEvent(enter);
    dm.UnRegisterOnExitSizeMoveEvent(exit);
    dm.DoEnterSizeMoveEvent(&window);
    dm.DoExitSizeMoveEvent(&window);
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(MainDataModuleTest, StartUpActivatesTheMetadataAndHandsOutTheApplication)
{
    StartDataModule();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(QIVFdmMain->TheMetaController->Active());
    QivRef<IQIVApplication> app = GetQivApplication();
    ASSERT_TRUE(app->MetaData());
    EXPECT_TRUE(app->MetaData()->FindTableByID(103));
    EXPECT_TRUE(app->PostOffice());
    EXPECT_TRUE(app->DBRegister());
    EXPECT_EQ(app->DBServices()->GetLogonDatabase(), KolvaneTest::Database());
    auto ex = Supports<IQIVMetaControllerEx>(app->MetaController());
    ASSERT_TRUE(ex);
    EXPECT_EQ(ex->GetMetaController(), QIVFdmMain->TheMetaController);
    // The module itself implements these interfaces. The casts give the address of the matching
    // base part, which is what the application hands out.
    EXPECT_EQ(app->ViewerFactory().get(), static_cast<IQIVViewerFactory*>(QIVFdmMain));
    EXPECT_EQ(app->EventHandlers(), static_cast<IQIVEventHandlers*>(QIVFdmMain));
    EXPECT_TRUE(QIVFdmMain->OracleEvent->WaitListening(30000));
    // The state marks drawn over the table pictures.
    for (TImageList* list : {QIVFdmMain->TheMetaController->SmallImages(), QIVFdmMain->TheMetaController->LargeImages()}) {
        // Overlay numbers 0, 1 and 2 lead to pictures 6, 2 and 3 in both lists; number 3 is not
        // set and answers -1.
        EXPECT_EQ(list->OverlayImage(0), 6);
        EXPECT_EQ(list->OverlayImage(1), 2);
        EXPECT_EQ(list->OverlayImage(2), 3);
        EXPECT_EQ(list->OverlayImage(3), -1);
    }

    // A new session: connected with the main session's logon, its language statement run too.
    std::unique_ptr<TOracleSession> session(app->CreateSession());
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(session->LogonUsername(), QIVFdmMain->mainSession->LogonUsername());
    EXPECT_TRUE(session->AfterLogOn);
    QObject notASession;
    // An object of the wrong class is refused with an assertion failure, not silently passed over.
    EXPECT_THROW(app->InitializeSession(&notASession), EAssertionFailed);
}

TEST_F(MainDataModuleTest, LanguageStatementRunsAfterEveryLogon)
{
    StartDataModule();
    QIVFdmMain->SetPrimaryLanguage(20);
    TOracleSession session;
    // No logon is made here: InitializeSession connects the session itself. The language is set
    // beforehand so that this logon already uses it.
    QIVFdmMain->InitializeSession(&session);
    ASSERT_TRUE(session.Connected());
    // The statement also runs when the after-logon event is raised again, without an error.
    EXPECT_NO_THROW(QIVFdmMain->mainSessionAfterLogOn(&session));
    // There is no statement for 7, so the event must run nothing rather than send an empty
    // statement to the server.
    QIVFdmMain->SetPrimaryLanguage(7);
    EXPECT_NO_THROW(QIVFdmMain->mainSessionAfterLogOn(&session));
}

TEST_F(MainDataModuleTest, OperationHandlersAreSetByExactName)
{
    // One name on two tables: a handler registered by that name serves both.
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO qiv_metadata.skjema__operasjon (operasjon_id, tabell_id, navn, tittel, rad_mot_rad, "
        "rad_mot_tabell, operasjon_paa_rad, alle_rader_i_resultatsett, er_drastisk, kilde_tabell_id) VALUES "
        "(90, 102, 'KNYTT_STEDER', 'Knytt steder til gjenstand', '1', '0', '0', '0', '0', 103)"));
    // Started after the insert, because the operations are loaded at start-up and nothing below
    // loads them again.
    StartDataModule();
    struct TNoHandler : public TQivOperationBase {
        void Execute(const QivRef<IQivOperationArguments>&) override {}
    };
    QivRef<IQivOperationSystem> system = QIVFdmMain->MetaData()->GetOperationSystem();
    QivRef<IQivOperations> all = system ? system->GetAllOperations() : nullptr;
    ASSERT_TRUE(all && all->Count() > 0) << "the operations of the application, the one added above among them, were not loaded";
    EXPECT_FALSE(QIVFdmMain->RegisterOperationHandler(QStringLiteral("INGEN"), std::make_shared<TNoHandler>()));
    const QString name = QStringLiteral("KNYTT_STEDER");
    struct THandler : public TQivOperationBase {
        void Execute(const QivRef<IQivOperationArguments>&) override {}
    };
    auto h = std::make_shared<THandler>();
    EXPECT_FALSE(QIVFdmMain->RegisterOperationHandler(name.toLower(), h)) << "letter case counts";
    EXPECT_FALSE(QIVFdmMain->RegisterOperationHandler(QStringLiteral("INGEN_SLIK"), h));
    // Compared by identity: the refused registrations must not have left h on any operation,
    // whatever handler was there before.
    for (int i = 0; i < all->Count(); ++i)
        EXPECT_NE(all->GetItem(i)->GetHandler(), h) << "a name that matched nothing changed nothing";
    EXPECT_TRUE(QIVFdmMain->RegisterOperationHandler(name, h));
    int withHandler = 0;
    for (int i = 0; i < all->Count(); ++i) {
        if (all->GetItem(i)->GetName() == name) {
            EXPECT_EQ(all->GetItem(i)->GetHandler(), h);
            ++withHandler;
        } else {
            EXPECT_NE(all->GetItem(i)->GetHandler(), h);
        }
    }
    // The row inserted above and the one that was there already. Stopping at the first match would
    // give 1.
    EXPECT_EQ(withHandler, 2);
}

// A change made and committed by another connection reaches the mailbox of its table; one that
// is rolled back does not.
TEST_F(MainDataModuleTest, ChangeAlertReachesMailboxAfterCommitOnly)
{
    StartDataModule();
    ASSERT_TRUE(QIVFdmMain->OracleEvent->WaitListening(30000));
    auto mailbox = std::make_shared<TTestMailbox>();
    QIVFdmMain->PostOffice()->RegisterMailbox(mailbox, 103);

    const auto logon = KolvaneTest::MainUser();
    // A connection of its own, so its transaction is separate from the main session's and can be
    // rolled back or committed at will.
    TOracleSession other;
    other.SetLogonUsername(logon.user);
    other.SetLogonPassword(logon.password);
    other.SetLogonDatabase(logon.database);
    other.LogOn();
    // Leaves the transaction open; the caller decides whether the row is committed.
    auto insert = [&](int AId) {
        TOracleQuery q;
        q.SetSession(&other);
        q.SetSQL(QStringLiteral("insert into foto_solgran.sted (sted_id, gaardsnavn) values (:id, 'Varselgard')"));
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.SetVariable(QStringLiteral("id"), AId);
        q.Execute();
    };

    // A notification sent after the changes reaches the listener after anything they sent: once
    // it has arrived, what has not arrived was not sent.
    int markers = 0;
    auto marker = [&] {
        // A new number for every marker, 880001 and then 880002, so an earlier marker cannot be
        // mistaken for the one being waited for.
        const QString object = QStringLiteral("%1").arg(880000 + ++markers);
        KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('qiv_postoffice_alert', '1#UPDATE#103#%1')").arg(object));
        EXPECT_TRUE(WaitFor([&] { return !mailbox->received.empty() && mailbox->received.back().object == object; },
                            30000))
            << "the marker did not arrive";
    };

    insert(990001);
    other.Rollback();
    insert(990002);
    marker();
    // At this point 990001 is rolled back and 990002 is still uncommitted, so the marker has to be
    // the sole record.
    ASSERT_EQ(mailbox->received.size(), 1u) << "nothing is told before the commit";
    mailbox->received.clear();
    other.Commit();
    ASSERT_TRUE(WaitFor([&] { return !mailbox->received.empty(); }, 5000))
        << "no alert reached the mailbox (are the change triggers of the demo tables loaded?)";
    // Waiting for the first alert would not reveal a second one. The marker closes the series: a
    // duplicate alert would make the count 3.
    marker();
    ASSERT_EQ(mailbox->received.size(), 2u) << "one alert for the commit, then the marker";
    EXPECT_EQ(mailbox->received[0].table, 103);
    EXPECT_EQ(mailbox->received[0].object, QStringLiteral("990002"));
    EXPECT_EQ(mailbox->received[0].operation, umoNew);
    // The session is the server process of the connection that made the change.
    {
        // Asked on the same connection that made the change, as the number belongs to the
        // connection. The text is converted while r still owns the result it points into.
        auto r = other.ExecuteNative(QByteArrayLiteral("SELECT pg_backend_pid()"), {}, false);
        EXPECT_EQ(mailbox->received[0].session, QString::fromLatin1(PQgetvalue(r.result.get(), 0, 0)).toInt());
    }

    // Updates and deletes are told as such.
    mailbox->received.clear();
    {
        TOracleQuery q;
        q.SetSession(&other);
        q.SetSQL(QStringLiteral("update foto_solgran.sted set gaardsnavn = 'Nygard' where sted_id = 990002"));
        q.Execute();
        q.SetSQL(QStringLiteral("delete from foto_solgran.sted where sted_id = 990002"));
        q.Execute();
        // Both statements are in one transaction, so nothing is sent before this commit.
        // PostgreSQL then delivers the notifications in the order they were raised: the change
        // first, the delete second.
        other.Commit();
    }
    ASSERT_TRUE(WaitFor([&] { return mailbox->received.size() >= 2; }, 5000));
    EXPECT_EQ(mailbox->received[0].operation, umoChange);
    EXPECT_EQ(mailbox->received[1].operation, umoDelete);
}

// A start-up step that fails after the logon leaves the program running, and change
// notifications reach it all the same.
TEST_F(MainDataModuleTest, ChangeAlertListensAlsoWhenALaterStartUpStepFailed)
{
    const auto logon = KolvaneTest::MainUser();
    const QStringList args{QStringLiteral("kolvane"), QStringLiteral("-u"),
                           logon.user + QLatin1Char('/') + logon.password + QLatin1Char('@') + logon.database,
                           QStringLiteral("-a"), QStringLiteral("fotoarkiv")};
    // True although a step failed: the logon succeeded, and the failure is reported through
    // StartupError and a message instead.
    ASSERT_TRUE(QivCreateMainDataModule(args));
    EXPECT_FALSE(QIVFdmMain->StartupError().isEmpty());
    EXPECT_EQ(messages().size(), 1) << "the failed step is shown";
    ASSERT_TRUE(QIVFdmMain->OracleEvent->WaitListening(30000));
    auto mailbox = std::make_shared<TTestMailbox>();
    QIVFdmMain->PostOffice()->RegisterMailbox(mailbox, 4243);
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('qiv_postoffice_alert', '5#UPDATE#4243#12')"));
    ASSERT_TRUE(WaitFor([&] { return !mailbox->received.empty(); }, 5000));
    EXPECT_EQ(mailbox->received[0].object, QStringLiteral("12"));
}

// The listener itself, with the alert raised by hand: a malformed text on the wire is ignored
// and the listener goes on delivering.
TEST_F(MainDataModuleTest, ListenerIgnoresMalformedAlertsFromTheDatabase)
{
    StartDataModule();
    ASSERT_TRUE(QIVFdmMain->OracleEvent->WaitListening(30000));
    auto mailbox = std::make_shared<TTestMailbox>();
    QIVFdmMain->PostOffice()->RegisterMailbox(mailbox, 4242);
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('qiv_postoffice_alert', '1#MERGE#4242#1')"));
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('qiv_postoffice_alert', 'x#INSERT#4242#1')"));
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('qiv_postoffice_alert', '1#INSERT#4242')"));
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('qiv_postoffice_alert', '77#DELETE#4242#55')"));
    // A last one, sent after the others, arrives after them: once it is here, the malformed ones
    // have been handled.
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('qiv_postoffice_alert', '78#UPDATE#4242#56')"));
    ASSERT_TRUE(WaitFor([&] { return mailbox->received.size() >= 2; }, 5000));
    // The wait is satisfied by two or more; exactly two shows that none of the three malformed
    // texts was delivered.
    ASSERT_EQ(mailbox->received.size(), 2u);
    EXPECT_EQ(mailbox->received[0].session, 77);
    EXPECT_EQ(mailbox->received[0].object, QStringLiteral("55"));
    EXPECT_EQ(mailbox->received[0].operation, umoDelete);
    EXPECT_EQ(mailbox->received[1].object, QStringLiteral("56"));
}

// The listener's connection is killed on the server: it connects again by itself, and the change
// alerts sent from then on reach the mailboxes as before.
TEST_F(MainDataModuleTest, ChangeAlertReachesMailboxAfterTheListenerConnectedAgain)
{
    StartDataModule();
    ASSERT_TRUE(QIVFdmMain->OracleEvent->WaitListening(30000));
    const int before = QIVFdmMain->OracleEvent->ListenerProcessId();
    ASSERT_GT(before, 0);
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(before));
    ASSERT_TRUE(WaitFor(
        [&] {
            const int now = QIVFdmMain->OracleEvent->ListenerProcessId();
            // Listening may still be true just after the kill, before the loss is noticed, so the
            // process number must also have changed. Zero is excluded because it would differ from
            // the old number too.
            return QIVFdmMain->OracleEvent->Listening() && now != 0 && now != before;
        },
        60000))
        << QIVFdmMain->OracleEvent->LastError().toStdString();
    auto mailbox = std::make_shared<TTestMailbox>();
    QIVFdmMain->PostOffice()->RegisterMailbox(mailbox, 4244);
    // Sent only after the new connection listens, since PostgreSQL does not keep notifications for
    // a listener that is away.
    KolvaneTest::AdminExec(QStringLiteral("SELECT pg_notify('qiv_postoffice_alert', '8#INSERT#4244#21')"));
    ASSERT_TRUE(WaitFor([&] { return !mailbox->received.empty(); }, 30000));
    EXPECT_EQ(mailbox->received[0].object, QStringLiteral("21"));
    EXPECT_EQ(mailbox->received[0].operation, umoNew);
}
