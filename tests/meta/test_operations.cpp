// Metadata-defined operations on the demo museum: loading, which operations apply, menus,
// confirmation and the single-object handler's commit or rollback on the user's answer.
#include "basis/L1DOA.h"
#include "meta/widgets/F_BekreftDrastiskOperasjon.h"
#include "meta/widgets/F_BekreftOperasjon.h"
#include "meta/QIV_MetaData.h"
#include "meta/widgets/QIV_MetaDataMenus.h"
#include "meta/QIV_MetaData_Operations_Imp.h"
#include "basis/widgets/QIV_TaskWindow.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the confirmation of the operation (optionally ticking "not again"), and when
// confirmed, the save question after the calls.
void AnswerConfirmThenSave(TFakeInteraction& user, bool i_confirm, bool i_save, bool i_tick = false)
{
    // The lambda copies its values because it runs later, when the form is requested and this
    // function has returned. The tick is set whatever the answer, as a user can tick the box and
    // still decline.
    user.AnswerForm<TQivConfirmOperationRequest>([=](TQivConfirmOperationRequest& r) {
        r.DisableConfirmation = i_tick;
        return i_confirm;
    });
    // Queued just for a confirmed run. A declined one asks nothing more, and the extra answer
    // would be left over for a later question.
    if (i_confirm)
        user.AnswerButton(i_save ? QivButton::OK : QivButton::Cancel);
}

// Notes what each run was handed. The operation holds its handler and the arguments hold the
// operation, so the note holds the operation weakly.
class TStandInHandler : public TQivOperationBase {
public:
    struct Run {
        std::weak_ptr<IQivOperation> Operation;
        QivRef<IQivTableObjectIterator> SourceObjects;
        TQivOperationType OperationType;
    };
    void Execute(const QivRef<IQivOperationArguments>& i_arguments) override
    {
        // The arguments are read during the call and not stored themselves, since they hold the
        // operation strongly.
        Runs.append(Run{i_arguments->GetOperation(), i_arguments->GetSourceObjects(), i_arguments->GetOperationType()});
    }
    // The tests switch Accept to show which operations ask their handler and which are decided by
    // their source table.
    bool CanHandle(const QivRef<IQivOperationArguments>&) override { return Accept; }
    bool Accept = true;
    QList<Run> Runs;
};

// Keeps the ids as given, in order, with duplicates and empty ones, since the tests count rows and
// objects separately. Passing i_otherTable adds one object of a second table, which makes the
// collection mixed.
QivRef<IQivTableObjectIterator> Objects(TQivMetaData_Table* i_table, const QStringList& i_ids,
                                        TQivMetaData_Table* i_otherTable = nullptr)
{
    auto it = TQivSimpleTableObjectIterator::Create();
    for (const QString& id : i_ids)
        it->Add(i_table, id);
    if (i_otherTable)
        it->Add(i_otherTable, QStringLiteral("1"));
    return it;
}

// Reads through the admin connection and not the operation's session, so it shows what has been
// committed and not what is still pending there.
QString Korrektur(int i_id)
{
    return KolvaneTest::AdminSelect(
        QStringLiteral("SELECT korr1_lest FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(i_id));
}

class OperationsTest : public ::testing::Test {
protected:
    // ON CONFLICT DO NOTHING lets the suite run again on the same database. The flag columns
    // deliberately mix several spellings, which the loading test checks.
    static void SetUpTestSuite()
    {
        // A rows-to-rows operation without source table: its handler decides.
        KolvaneTest::AdminExec(QStringLiteral(
            "INSERT INTO qiv_metadata.skjema__operasjon (operasjon_id, tabell_id, navn, tittel, rad_mot_rad, "
            "rad_mot_tabell, operasjon_paa_rad, alle_rader_i_resultatsett, er_drastisk) "
            "VALUES (90, 101, 'KNYTT_ALT', 'Knytt hva som helst', 'YES', 'no', 'False', '0', '0') "
            "ON CONFLICT DO NOTHING"));
    }

    void SetUp() override
    {
        // Saves and then empties each slot in the order of kinds, so that TearDown can pair them
        // by index. Operations are the one extension registered again below.
        for (auto kind : kinds) {
            saved.append(QivMetaDataExtension(kind));
            QivRegisterMetaDataExtension(kind, nullptr);
        }
        QivRegisterOperationsWithMetaData();
        // Tests in this suite commit changes to these three rows, so each one starts by setting
        // them back to not proofread.
        KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET korr1_lest = '0', korr1_av = NULL "
                                              "WHERE fotoark_id IN (1, 2, 3)"));
        // The exemptions outlive a single model and test. Without this, a tick made in one test
        // would silence the confirmation another one waits for.
        QivClearOperationExemptions();
        const auto logon = KolvaneTest::MainUser();
        auto* s = new TOracleSession;
        s->SetLogonUsername(logon.user);
        s->SetLogonPassword(logon.password);
        s->SetLogonDatabase(logon.database);
        s->LogOn();
        connection = std::make_shared<TQIVDatabaseConnection>(s, true);
        model = TQIVMetaData::Create();
        // The extension must already be registered here, since the operation system is fetched
        // from the model right after loading.
        model->BuildFromDatabaseConnection(connection, 1);
        system = model->GetOperationSystem();
        ASSERT_TRUE(system);
        fotoark = model->FindTableByID(101);
        ASSERT_TRUE(fotoark);
    }

    // Puts the saved extensions back in their slots, also after a failed assertion in SetUp, so
    // other suites find the registrations they had.
    void TearDown() override
    {
        for (int i = 0; i < saved.size(); ++i)
            QivRegisterMetaDataExtension(kinds[i], saved.at(i));
    }

    // Looks among the operations of fotoark alone. An operation loaded without a table, such as
    // LUKK_SYSTEMSAK, has to be found another way.
    QivRef<IQivOperation> Op(const QString& i_name)
    {
        return system->GetAllOperations()->FindByTableAndName(fotoark, i_name);
    }

    const TQivMetaDataExtensionKind kinds[4] = {mekOperations, mekGraphicSymbols, mekTreeViewNodeTypes, mekReports};
    QList<QivRef<IQivMetaDataExtension>> saved;
    QivRef<TQIVDatabaseConnection> connection;
    QivRef<TQIVMetaData> model;
    QivRef<IQivOperationSystem> system;
    TQivMetaData_Table* fotoark = nullptr;
};

TEST_F(OperationsTest, LoadsGenericAndSingleObjectOperations)
{
    auto all = system->GetAllOperations();
    // All three names are given in lower case, while the operation is stored as
    // MERK_WEBPUBLISERING, so the lookup must ignore case.
    auto merk = all->FindByName(QStringLiteral("foto_solgran"), QStringLiteral("fotoark"),
                                QStringLiteral("merk_webpublisering"));
    ASSERT_TRUE(merk);
    EXPECT_EQ(merk->GetCaption(), QStringLiteral("Merk for webpublisering"));
    EXPECT_TRUE(merk->Supports(otRows));
    EXPECT_FALSE(merk->Supports(otRowsToRows));
    EXPECT_FALSE(merk->GetHandler()) << "generic operations wait for a package's handler";
    auto knytt = Op(QStringLiteral("KNYTT_GJENSTANDER"));
    ASSERT_TRUE(knytt);
    // The source table decides which dropped objects the operation accepts; here it is table 102.
    ASSERT_TRUE(knytt->GetSourceTable());
    EXPECT_EQ(knytt->GetSourceTable()->ID(), 102);
    auto alt = Op(QStringLiteral("KNYTT_ALT"));
    ASSERT_TRUE(alt);
    EXPECT_TRUE(alt->Supports(otRowsToRows)) << "YES/no/False are accepted flag words";
    EXPECT_FALSE(alt->Supports(otRows));

    auto marker = Op(QStringLiteral("MARKER_KORREKTURLEST"));
    ASSERT_TRUE(marker);
    // Unlike the generic operations, this one gets its handler while loading, so it can be run
    // without any package registering one.
    EXPECT_TRUE(marker->GetHandler());
    EXPECT_TRUE(marker->GetSupportsAllRowsInResultSet());
    // The natural-history operation's table is not in this application: loaded, never offered.
    QivRef<IQivOperation> lukk;
    // Goes through the whole list because Op() searches under fotoark and this operation has no
    // table.
    for (int i = 0; i < all->Count(); ++i)
        if (all->GetItem(i)->GetName() == QLatin1String("LUKK_SYSTEMSAK"))
            lukk = all->GetItem(i);
    ASSERT_TRUE(lukk);
    EXPECT_EQ(lukk->GetTable(), nullptr);
    EXPECT_TRUE(lukk->GetIsDrastic());

    // Internal ids grow over the whole run, also across models.
    for (int i = 1; i < all->Count(); ++i)
        EXPECT_GT(all->GetItem(i)->GetInternalID(), all->GetItem(i - 1)->GetInternalID());
    // A second model from the same rows gets new internal ids. Its first must be higher than the
    // last of the first model, so an id from a menu cannot point to an operation in both.
    auto again = TQIVMetaData::Create();
    again->BuildFromDatabaseConnection(connection, 1);
    EXPECT_GT(again->GetOperationSystem()->GetAllOperations()->GetItem(0)->GetInternalID(),
              all->GetItem(all->Count() - 1)->GetInternalID());
    EXPECT_EQ(all->FindByInternalID(marker->GetInternalID()), marker);

    auto handler = std::make_shared<TStandInHandler>();
    // Returns true when the operation exists. The same table and operation under the schema NH
    // below gives false, and nothing is attached.
    EXPECT_TRUE(system->RegisterOperationHandler(QStringLiteral("FOTO_SOLGRAN"), QStringLiteral("FOTOARK"),
                                                 QStringLiteral("Merk_Webpublisering"), handler));
    EXPECT_EQ(merk->GetHandler(), handler);
    EXPECT_FALSE(system->RegisterOperationHandler(QStringLiteral("NH"), QStringLiteral("FOTOARK"),
                                                  QStringLiteral("MERK_WEBPUBLISERING"), handler));
}

TEST_F(OperationsTest, BadFlagTextStopsTheLoading)
{
    // JA is not among the accepted flag words. Row 90 is the one added for this suite, so the
    // original demo rows stay as they are.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__operasjon SET er_drastisk = 'JA' WHERE operasjon_id = 90"));
    // A separate model takes the failing load, so the one loaded by the fixture is not involved.
    auto other = TQIVMetaData::Create();
    try {
        other->BuildFromDatabaseConnection(connection, 1);
        ADD_FAILURE() << "loaded with a bad flag";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Couldn't cast JA to boolean."));
    }
    // Must be put back: every SetUp loads this row, and the remaining tests would stop there with
    // the same exception.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__operasjon SET er_drastisk = '0' WHERE operasjon_id = 90"));
}

TEST_F(OperationsTest, WhichOperationsApplyAndTheirMenus)
{
    auto all = system->GetAllOperations();
    QivRef<IQivOperations> list;
    // The list is handed back through the third argument. Source and target may be null here, as
    // the question is just what the table offers for rows.
    all->ListOperationsFor(nullptr, nullptr, list, otRows, fotoark);
    ASSERT_EQ(list->Count(), 1) << "only the single-object operation has a handler yet";
    EXPECT_EQ(list->GetItem(0)->GetName(), QStringLiteral("MARKER_KORREKTURLEST"));

    auto handler = std::make_shared<TStandInHandler>();
    // One handler serves all four, so its Accept flag and its list of runs cover them together.
    for (const char* name : {"MERK_WEBPUBLISERING", "KNYTT_GJENSTANDER", "KNYTT_STEDER", "KNYTT_ALT"})
        ASSERT_TRUE(system->RegisterOperationHandler(QStringLiteral("FOTO_SOLGRAN"), QStringLiteral("FOTOARK"),
                                                     QLatin1String(name), handler));
    all->ListOperationsFor(nullptr, nullptr, list, otRows, fotoark);
    // Two of the five fotoark operations now qualify. The three KNYTT operations have handlers
    // too, but they work from rows to rows and are not listed for otRows.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(0)->GetName(), QStringLiteral("MERK_WEBPUBLISERING"));

    QMenu menu;
    // An old entry that must be gone afterwards, as building the menu replaces its content.
    menu.addAction(QStringLiteral("gammel"));
    QObject* clicked = nullptr;
    // With both flags set, each operation gives one entry for the marked rows and one for all
    // rows, so two operations make four entries.
    QivBuildOperationsMenu(list, &menu, true, true, [&](QObject* sender) { clicked = sender; });
    QStringList captions;
    for (QAction* a : menu.actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Merk for webpublisering  (Markerte rader)"),
                                     QStringLiteral("Merk for webpublisering  (Alle rader)"),
                                     QStringLiteral("Marker som korrekturlest  (Markerte rader)"),
                                     QStringLiteral("Marker som korrekturlest  (Alle rader)")}));
    // Entry 1 is the first operation for all rows. The callback gets the QAction itself, whose
    // data holds the internal id that leads back to the operation.
    menu.actions().at(1)->trigger();
    ASSERT_EQ(clicked, menu.actions().at(1));
    EXPECT_EQ(all->FindByInternalID(menu.actions().at(1)->data().toInt()), list->GetItem(0));
    // Without the choice of all rows there is one entry per operation, and the text in parentheses
    // goes away. A null callback is accepted.
    QivBuildOperationsMenu(list, &menu, true, false, nullptr);
    EXPECT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("Merk for webpublisering"));

    // Dropped objects: operations with a source table take only objects of that one table;
    // the others ask their handler.
    TQivMetaData_Table* gjenstand = model->FindTableByID(102);
    TQivMetaData_Table* sted = model->FindTableByID(103);
    ASSERT_TRUE(gjenstand && sted);
    // An object from table 102 fits KNYTT_GJENSTANDER by its source table and KNYTT_ALT through
    // the handler's consent. KNYTT_STEDER drops out because its source is another table.
    all->ListOperationsFor(Objects(gjenstand, {QStringLiteral("1")}), nullptr, list, otRowsToRows, fotoark);
    QStringList names;
    for (int i = 0; i < list->Count(); ++i)
        names << list->GetItem(i)->GetName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("KNYTT_GJENSTANDER"), QStringLiteral("KNYTT_ALT")}));
    handler->Accept = false;
    all->ListOperationsFor(Objects(gjenstand, {QStringLiteral("1")}, sted), nullptr, list, otRowsToRows, fotoark);
    EXPECT_EQ(list->Count(), 0) << "mixed tables: no single type, and the handler refuses";
    EXPECT_FALSE(all->HasOperationsFor(Objects(gjenstand, {QStringLiteral("1")}, sted), otRowsToRows, fotoark));
    // The handler still refuses, yet KNYTT_STEDER applies: its source table matches, and that
    // decides without asking the handler.
    EXPECT_TRUE(all->HasOperationsFor(Objects(sted, {QStringLiteral("4")}), otRowsToRows, fotoark));
    EXPECT_FALSE(all->HasOperationsFor(Objects(sted, {QStringLiteral("4")}), otRowsToTable, fotoark));

    // Running hands the handler its arguments.
    auto knytt = Op(QStringLiteral("KNYTT_STEDER"));
    auto source = Objects(sted, {QStringLiteral("4")});
    // Execute runs straight away without any confirmation, which is why no fake user is needed
    // here.
    knytt->Execute(source, nullptr, otRowsToRows);
    ASSERT_EQ(handler->Runs.size(), 1);
    EXPECT_EQ(handler->Runs[0].Operation.lock(), knytt);
    EXPECT_EQ(handler->Runs[0].SourceObjects, source);
    EXPECT_EQ(handler->Runs[0].OperationType, otRowsToRows);
    auto merk = Op(QStringLiteral("MERK_WEBPUBLISERING"));
    // Without a handler the two ways of running differ: ConfirmAndExecute quietly returns false,
    // while Execute raises an exception.
    merk->SetHandler(nullptr);
    EXPECT_FALSE(merk->ConfirmAndExecute(nullptr, nullptr, otRows)) << "no handler: nothing asked";
    try {
        merk->Execute(nullptr, nullptr, otRows);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No Operation Handler"));
    }
}

TEST_F(OperationsTest, ConfirmedRunIsKeptOrUndoneOnTheUsersAnswer)
{
    auto marker = Op(QStringLiteral("MARKER_KORREKTURLEST"));
    ASSERT_TRUE(marker);
    // Two objects in three rows, and a row without id.
    auto targets = Objects(fotoark, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QString()});

    TScopedFakeInteraction user;
    // The user confirms the operation but then answers Cancel to the question about saving.
    AnswerConfirmThenSave(*user, true, false);
    // True means that the operation was confirmed and run, not that its changes were kept.
    EXPECT_TRUE(marker->ConfirmAndExecute(nullptr, targets, otRows));
    ASSERT_EQ(user->Messages().size(), 1);
    // The ids are 1, 2, 1 and an empty one: four rows, but two different objects once the repeat
    // and the empty id are left out.
    EXPECT_EQ(user->Messages()[0].Text,
              QStringLiteral("Operasjonen \"Marker som korrekturlest\" ble utført på 2 objekter (4 rader).") +
                  QStringLiteral("\r\n\r\nEr du sikker på at du ønsker å lagre dette?"));
    EXPECT_EQ(user->Messages()[0].Type, mtConfirmation);
    EXPECT_EQ(Korrektur(1), QStringLiteral("0")) << "Cancel rolls the run back";
    EXPECT_EQ(Korrektur(2), QStringLiteral("0"));

    AnswerConfirmThenSave(*user, false, false);
    EXPECT_FALSE(marker->ConfirmAndExecute(nullptr, targets, otRows));
    // The messages are counted from the start of the test, so the one from the run above is still
    // there and no second has come.
    EXPECT_EQ(user->Messages().size(), 1) << "not confirmed: nothing runs and nothing more is asked";

    // Empties the recorded messages and forms, so that the checks below start from zero.
    user->Clear();
    AnswerConfirmThenSave(*user, true, true);
    EXPECT_TRUE(marker->ConfirmAndExecute(nullptr, Objects(fotoark, {QStringLiteral("1")}), otRows));
    // One object in one row must give the singular words, where the first run gave "2 objekter (4
    // rader)".
    EXPECT_TRUE(user->MessageTexts().value(0).contains(QStringLiteral("på 1 objekt (1 rad).")));
    EXPECT_EQ(Korrektur(1), QStringLiteral("1")) << "OK commits in the operation's own session";
    EXPECT_EQ(Korrektur(2), QStringLiteral("0"));

    // Only empty ids: nothing runs and nothing is asked after the confirmation.
    user->Clear();
    // Just the form gets an answer, because no save question is expected when there is no object
    // to work on. The result is still true, as the user did confirm.
    user->AnswerForm<TQivConfirmOperationRequest>([](TQivConfirmOperationRequest&) { return true; });
    EXPECT_TRUE(marker->ConfirmAndExecute(nullptr, Objects(fotoark, {QString(), QString()}), otRows));
    EXPECT_TRUE(user->Messages().isEmpty());
    EXPECT_EQ(user->Forms().size(), 1);
    EXPECT_EQ(user->Unanswered(), 0);
}

TEST_F(OperationsTest, FailingProcedureUndoesTheEarlierObjects)
{
    auto marker = Op(QStringLiteral("MARKER_KORREKTURLEST"));
    try {
        // Object 3 succeeds first and 999999 does not exist, so the failure comes with a change
        // already pending in the operation's session.
        marker->Execute(nullptr, Objects(fotoark, {QStringLiteral("3"), QStringLiteral("999999")}), otRows);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // Compares the beginning of the message, as the database may add more text after its own
        // error line.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
            "Klarte ikke utføre operasjonen som kaller Oarcle prosedyren: foto_solgran.marker_korrekturlest fordi: "
            "\r\n\r\nORA-20001: Fant ikke fotokort med ID=999999")))
            << e.Message().toStdString();
    }
    // The clone was rolled back: committing it now keeps nothing.
    auto handler = std::dynamic_pointer_cast<TQivOperationHandler_OracleSingleObject>(marker->GetHandler());
    // The cast reaches the handler's own session, the one its procedure calls ran in.
    ASSERT_TRUE(handler && handler->ClonedServices());
    // Had the change to object 3 still been pending, this commit would make it visible and the
    // check below would read 1.
    handler->ClonedServices()->Commit();
    EXPECT_EQ(Korrektur(3), QStringLiteral("0"));
}

// Over many objects the procedure runs in the window for long work, object by object with its
// progress; a stop breaks the object that waits, and the user decides about those done.
TEST_F(OperationsTest, ManyObjectsShowProgressAndCanBeStopped)
{
    auto marker = Op(QStringLiteral("MARKER_KORREKTURLEST"));
    ASSERT_TRUE(marker);
    // Another session holds the second object.
    TOracleSession other;
    const auto logon = KolvaneTest::MainUser();
    other.SetLogonUsername(logon.user);
    other.SetLogonPassword(logon.password);
    other.SetLogonDatabase(logon.database);
    other.LogOn();
    {
        TOracleQuery hold;
        hold.SetSession(&other);
        // Sets the column to its own value: no data changes, but the row stays locked until this
        // session ends its transaction. The lock belongs to the transaction, so it outlives the
        // query object.
        hold.SetSQL(QStringLiteral("UPDATE foto_solgran.fotoark SET korr1_av = korr1_av WHERE fotoark_id = 2"));
        hold.Execute();
    }

    TScopedFakeInteraction user;
    QString status;
    QTimer timer;
    // Execute does not return while the work goes on, so the stop has to come from a timer that
    // fires in the event loop of the task window.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<TQivTaskWindow*>(w);
            // Waits until the window has come to the second object. By then the first is done and
            // the second is held by the lock, so the outcome does not depend on timing.
            if (!window || !window->Running() || !window->StatusText().startsWith(QStringLiteral("2 av 3")))
                continue;
            status = window->StatusText();
            // Stopped before the click, so that the answers are queued once and the button is
            // pressed once.
            timer.stop();
            // The answers are used in the order the questions come: first whether to stop, then
            // whether to save what was done. Both must be queued before the click that leads to
            // them.
            user->AnswerButton(QStringLiteral("&Stopp"));
            user->AnswerButton(QivButton::OK);
            window->StopButtonClick();
        }
    });
    timer.start(20);
    marker->Execute(nullptr, Objects(fotoark, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}), otRows);
    // The lock is released after Execute has returned. Released earlier, the second object could
    // have gone through instead of being stopped.
    other.Rollback();
    // The place in the row comes first and the object's id after the colon; both are 2 here.
    EXPECT_EQ(status, QStringLiteral("2 av 3: 2"));
    // The first message is the question about stopping, the second the one about saving, whose
    // text is checked next.
    ASSERT_EQ(user->Messages().size(), 2);
    EXPECT_EQ(user->Messages()[1].Text,
              QStringLiteral("Operasjonen \"Marker som korrekturlest\" ble utført på 1 objekt (1 rad).") +
                  QStringLiteral("\r\n\r\nEr du sikker på at du ønsker å lagre dette?"));
    EXPECT_EQ(Korrektur(1), QStringLiteral("1")) << "the object done is kept on the user's word";
    EXPECT_EQ(Korrektur(2), QStringLiteral("0"));
    EXPECT_EQ(Korrektur(3), QStringLiteral("0")) << "not reached";
}

TEST_F(OperationsTest, ConfirmationExemptionAndDrasticDialog)
{
    auto merk = Op(QStringLiteral("MERK_WEBPUBLISERING"));
    auto handler = std::make_shared<TStandInHandler>();
    merk->SetHandler(handler);
    TScopedFakeInteraction user;
    QString shownCaption;
    // The user ticks the box and declines at the same time. The one answer queued here has to do
    // for both calls of ConfirmAndExecute below.
    user->AnswerForm<TQivConfirmOperationRequest>([&](TQivConfirmOperationRequest& r) {
        shownCaption = r.Caption;
        r.DisableConfirmation = true;
        return false;
    });
    // Declining keeps the handler from running, but the tick still counts: the next call runs
    // without showing the form.
    EXPECT_FALSE(merk->ConfirmAndExecute(nullptr, Objects(fotoark, {QStringLiteral("1")}), otRows));
    EXPECT_EQ(shownCaption, QStringLiteral("Merk for webpublisering"));
    EXPECT_TRUE(handler->Runs.isEmpty());
    // Not asked again during this run.
    EXPECT_TRUE(merk->ConfirmAndExecute(nullptr, Objects(fotoark, {QStringLiteral("1")}), otRows));
    EXPECT_EQ(handler->Runs.size(), 1);
    // Still one form after two calls, so the second went straight to the handler.
    EXPECT_EQ(user->Forms().size(), 1);

    // A drastic operation is asked every time, with its own form.
    QivRef<IQivOperation> op = Op(QStringLiteral("MARKER_KORREKTURLEST"));
    QString caption;
    user->AnswerForm<TQivConfirmDrasticOperationRequest>([&](TQivConfirmDrasticOperationRequest& r) {
        caption = r.Caption;
        return true;
    });
    // Empty schema and table names find an operation that was loaded without a table.
    auto lukk = system->GetAllOperations()->FindByName(QString(), QString(), QStringLiteral("LUKK_SYSTEMSAK"));
    ASSERT_TRUE(lukk);
    EXPECT_TRUE(lukk->ConfirmDrastic());
    EXPECT_EQ(caption, lukk->GetCaption());
    // A second answer is needed because the first gave no exemption: the drastic form comes up
    // again and its answer is the result.
    user->AnswerForm<TQivConfirmDrasticOperationRequest>([](TQivConfirmDrasticOperationRequest&) { return false; });
    EXPECT_FALSE(lukk->ConfirmDrastic());
    // One plain form and two drastic ones.
    EXPECT_EQ(user->Forms().size(), 3);
    // The drastic confirmation is for operations marked as drastic; calling it for another one is
    // a programming error and raises an assertion.
    EXPECT_THROW(op->ConfirmDrastic(), EAssertionFailed);
}

// The two forms: the operation's caption shown, the tick handed back whichever button closes the
// plain one, and the drastic one's own title.
TEST(OperationConfirmationForms, ShowTheCaptionAndHandBackTheTick)
{
    TQivConfirmOperationRequest request;
    request.Caption = QStringLiteral("Marker som korrekturlest");
    // The form writes the tick back into the request it was given, so the request must live as
    // long as the form.
    TfrmBekreftOperasjon form(request);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Bekreft operasjon"));
    EXPECT_EQ(form.size(), QSize(357, 180));
    EXPECT_EQ(form.memOperationCaption->toPlainText(), request.Caption);
    EXPECT_TRUE(form.memOperationCaption->isReadOnly());
    form.chkDisableConfirmation->setChecked(true);
    // Escape rejects the dialog, which is the harder case: the tick has to reach the request
    // although the user did not confirm.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(request.DisableConfirmation);

    TQivConfirmDrasticOperationRequest drastic;
    drastic.Caption = QStringLiteral("Lukk systemsak");
    TfrmBekreftDrastiskOperasjon drasticForm(drastic);
    EXPECT_EQ(drasticForm.windowTitle(), QStringLiteral("Bekreft *DRASTISK* operasjon"));
    EXPECT_EQ(drasticForm.size(), QSize(333, 204));
    EXPECT_EQ(drasticForm.memOperationCaption->toPlainText(), drastic.Caption);
}

// The requests live in the core and their forms in the widgets library, which registers them:
// a request shown for real opens its own form.
TEST(OperationConfirmationForms, RequestsOpenTheFormsTheWidgetsRegistered)
{
    TQivConfirmOperationRequest plain;
    TQivConfirmDrasticOperationRequest drastic;
    // Pointers to the base class let both requests go through the same ShowForm call, so the title
    // shows which form was picked.
    const struct {
        TQivFormRequest* request;
        QString title;
    } cases[] = {{&plain, QStringLiteral("Bekreft operasjon")}, {&drastic, QStringLiteral("Bekreft *DRASTISK* operasjon")}};
    for (const auto& c : cases) {
        QString shown;
        // Runs inside the form's own modal loop, once the form is the modal window.
        QTimer::singleShot(0, [&shown] {
            // The timer is started before ShowForm blocks and fires once the form's loop handles
            // events. The form is found as the active modal window, because the test has no
            // pointer to it.
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            shown = form->windowTitle();
            // Closing the form ends its modal loop. Without this ShowForm would not return and the
            // test would hang.
            QTest::keyClick(form, Qt::Key_Escape);
        });
        // Escape counts as a refusal, so false is expected for both forms.
        EXPECT_FALSE(c.request->ShowForm()) << c.title.toStdString();
        EXPECT_EQ(shown, c.title);
    }
}

} // namespace
