// The meta controller on the demo database: activation, browse requests on cloned sessions,
// viewers, datasets of a table, the facade, the object selector and merging of rows.
#include "basis/QIV_DOABasis.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_GUIController.h"
#include "meta/QIV_InterfacedMetaControllerImp.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_ObjectSelector_Imp.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "platform/oracle/OracleDataSet.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The session is logged on before it is returned. The caller owns the raw pointer; both uses here
// put it straight into a unique_ptr.
TOracleSession* NewSession()
{
    auto logon = KolvaneTest::MainUser();
    auto* s = new TOracleSession;
    s->SetLogonUsername(logon.user);
    s->SetLogonPassword(logon.password);
    s->SetLogonDatabase(logon.database);
    s->LogOn();
    return s;
}

// Tells which database session lies behind the services, so a test can separate a real clone from
// a second wrapper around the same session. The services must support IQivOracleDBServices, as the
// result of the cast is used unchecked.
int SessionIdOf(const QivRef<IQivDBServices>& i_services)
{
    return Supports<IQivOracleDBServices>(i_services)->GetSessionID();
}

// A browser that can show one object directly.
class TViewingBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser_WithViewObjectMethod {
public:
    bool GotoNextObject(bool) override { return false; }
    bool GotoPreviousObject(bool) override { return false; }
    void BrowseObjects(const QStringList&) override {}
    QivRef<IQivDBServices> GetDBServices() override { return nullptr; }
    // Keeps both values, so that a test can see the id arrive and also see whether a null argument
    // was replaced on the way.
    void ViewObject(const QString& AObjectID, const QivRef<IQIVObjectViewerArgument>& ACustomArgument) override
    {
        viewed = AObjectID;
        argument = ACustomArgument;
    }
    QString viewed;
    QivRef<IQIVObjectViewerArgument> argument;
};

// Implements the browser interface without ViewObject, which is exactly what BrowseObject has to
// refuse.
class TPlainBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser {
public:
    bool GotoNextObject(bool) override { return false; }
    bool GotoPreviousObject(bool) override { return false; }
    void BrowseObjects(const QStringList&) override {}
    QivRef<IQivDBServices> GetDBServices() override { return nullptr; }
};

// Stands in for the metadata-driven forms: records what reaches it, leaves a browser in the
// arguments and picks fixed ids when asked to run as an object picker.
class TStandInBrowseImplementation : public TInterfacedObject,
                                     public IQIVBrowseImplementation,
                                     public IQIVObjectSelectorImplementation {
public:
    // The arguments object is shared with the caller, so a browser set here can be read back once
    // the call returns. CreateBrowserFor and BrowseObject get their browser this way. With
    // browserToLeave empty the arguments are left as they came.
    void BrowseTable(TQIV_MetaController* i_metaController,
                     const QivRef<IQivBrowseTableArguments>& i_arguments) override
    {
        controller = i_metaController;
        arguments.append(i_arguments);
        if (browserToLeave)
            i_arguments->SetBrowser(browserToLeave);
    }
    QWidget* BrowseList(TQIV_MetaController*, const QivRef<IQivDBList>&) override
    {
        ++lists;
        return nullptr;
    }
    // A false answer plays the user cancelling and returns before any id is written. An accepting
    // answer appends to the selector's own list, which must exist then; after ExtractResultIDs the
    // getter gives null.
    bool ExecuteObjectSelector(const QivRef<IQIVObjectSelector>& i_selector) override
    {
        selector = i_selector;
        if (!answerOK)
            return false;
        i_selector->GetResultIDs()->append(pick);
        return true;
    }

    TQIV_MetaController* controller = nullptr;
    QList<QivRef<IQivBrowseTableArguments>> arguments;
    QivRef<IQIVObjectViewerBrowser> browserToLeave;
    int lists = 0;
    QivRef<IQIVObjectSelector> selector;
    bool answerOK = true;
    QStringList pick;
};

// The members refer to each other by raw pointers, so their order matters. They are destroyed in
// reverse: controller before gui, then package, and the session last, since the package and the
// controller work on it.
class MetaControllerTest : public ::testing::Test {
protected:
    // Wires everything but leaves the controller off, so that tests can look at the state before
    // activation or break one link first. Tests that need the metadata call Activate() themselves.
    void SetUp() override
    {
        session.reset(NewSession());
        package = std::make_unique<TOracleQuery>();
        package->SetSession(session.get());
        controller = std::make_unique<TQIV_DOAMetaController>();
        controller->SetSession(session.get());
        // Activation needs this package: without it SetActive(true) throws, as
        // FailingActivationLeavesTheControllerOff shows.
        controller->SetGenericOperationsPackage(package.get());
        controller->ApplicationID = 1;
        gui = std::make_unique<TQIVStandardGUIController>();
        // The link has to be made in both directions. The GUI controller needs its meta controller
        // and the meta controller its GUI controller, and each reports its own error when the
        // other is lacking.
        gui->SetMetaController(controller.get());
        controller->SetGUIController(gui.get());
        standIn = std::make_shared<TStandInBrowseImplementation>();
        // The registration is global and not tied to this fixture, which is why TearDown takes it
        // away again.
        QivSetBrowseImplementation(standIn);
    }
    void TearDown() override
    {
        QivSetBrowseImplementation(nullptr);
        controller.reset();
    }
    // ASSERT_TRUE only returns from this helper, not from the test that called it.
    void Activate()
    {
        controller->SetActive(true);
        ASSERT_TRUE(controller->Active());
    }

    std::unique_ptr<TOracleSession> session;
    std::unique_ptr<TOracleQuery> package;
    std::unique_ptr<TQIVStandardGUIController> gui;
    std::unique_ptr<TQIV_DOAMetaController> controller;
    QivRef<TStandInBrowseImplementation> standIn;
};

TEST_F(MetaControllerTest, ActivationLoadsTheDemoApplicationOnce)
{
    // The controller counts as the current one as soon as it is set up, while the metadata model
    // stays null until activation.
    EXPECT_EQ(QivCurrentMetaController(), controller.get());
    EXPECT_EQ(controller->MetaData(), nullptr);
    Activate();
    auto model = controller->MetaData();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetApplicationID(), 1);
    ASSERT_NE(model->FindTableByID(101), nullptr);
    EXPECT_EQ(model->FindTableByID(101)->TableName(), QStringLiteral("FOTO_SOLGRAN.FOTOARK"));
    EXPECT_EQ(model->FindTableByID(201), nullptr); // another application's table
    EXPECT_EQ(Package_PAKKA()->PackageName(), QStringLiteral("QIV_METADATA.METODER"));
    EXPECT_EQ(Package_PAKKA()->OraclePackage(), package.get());
    // The services are the main session's.
    EXPECT_EQ(SessionIdOf(controller->GetDBServices()),
              Supports<IQivOracleDBServices>(std::make_shared<TQIVDOADBServices>(session.get(), false))->GetSessionID());

    controller->SetActive(true); // already on: nothing is rebuilt
    EXPECT_EQ(controller->MetaData(), model);
    // The field-layout manager is made on first use and kept, also over a new model.
    auto layouts = controller->FieldLayoutManager();
    ASSERT_NE(layouts, nullptr);
    QStringList names;
    QList<int> ids;
    // The return value is the number of layouts and has to agree with the names filled in. The
    // demo data has at least one layout for table 101.
    const int listed = layouts->ListFieldLayouts(101, names, ids);
    EXPECT_GE(listed, 1);
    EXPECT_EQ(listed, names.size());
    EXPECT_EQ(controller->FieldLayoutManager(), layouts);
    controller->SetActive(false);
    EXPECT_FALSE(controller->Active());
    EXPECT_EQ(controller->MetaData(), model); // switching off keeps the model
    // Coming from the off state, Connect switches the controller on and loads a new model, unlike
    // SetActive(true) on a controller that is already on.
    controller->Connect();
    EXPECT_TRUE(controller->Active());
    EXPECT_NE(controller->MetaData(), model);
    EXPECT_EQ(controller->FieldLayoutManager(), layouts);

    // The base class has no field-layout manager to offer, so asking for one throws instead of
    // giving null.
    TQIV_MetaController base;
    EXPECT_THROW(base.FieldLayoutManager(), Exception);
}

TEST_F(MetaControllerTest, FailingActivationLeavesTheControllerOff)
{
    controller->SetGenericOperationsPackage(nullptr);
    try {
        controller->SetActive(true);
        // FAIL records the failure and returns from the test. It throws no Exception by default,
        // so the catch below cannot swallow it.
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The message has to carry both the reason and the name of the method where it arose, so
        // the two parts are checked separately.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Mangler GenericOperationsPackage."))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TQIV_DOAMetaController.InternalPackageSetup"))) << e.what();
    }
    EXPECT_FALSE(controller->Active());
}

TEST_F(MetaControllerTest, BrowseWithoutServicesReachesTheImplementationOnAClonedSession)
{
    Activate();
    auto* fotoark = controller->MetaData()->FindTableByID(101);
    auto arguments = std::make_shared<TQivBrowseTableArguments>(fotoark, nullptr);
    controller->BrowseTable(arguments);
    ASSERT_EQ(standIn->arguments.size(), 1);
    EXPECT_EQ(standIn->controller, controller.get());
    auto services = standIn->arguments[0]->GetDBServices();
    ASSERT_NE(services, nullptr);
    // A different object is not enough, as two wrappers could share one session. The session ids
    // must differ as well.
    EXPECT_NE(services, controller->GetDBServices());
    EXPECT_NE(SessionIdOf(services), SessionIdOf(controller->GetDBServices()));
    // A transaction of its own: an uncommitted change there is not seen by the main session.
    services->ExecSQL(QStringLiteral("update foto_solgran.fotoark set tittel = 'Klonet' where fotoark_id = 1"));
    EXPECT_NE(controller->GetDBServices()->SelectString(
                  QStringLiteral("select tittel from foto_solgran.fotoark where fotoark_id = 1"), QString()),
              QStringLiteral("Klonet"));
    // Takes back the changed title, so the demo row is as before for the other tests and no lock
    // stays on it.
    services->Rollback();

    // Services given by the caller go through unchanged.
    auto own = controller->GetDBServices();
    controller->BrowseTable(std::make_shared<TQivBrowseTableArguments>(fotoark, own));
    ASSERT_EQ(standIn->arguments.size(), 2);
    EXPECT_EQ(standIn->arguments[1]->GetDBServices(), own);

    // By name: unprefixed name and schema, and a fresh clone again.
    controller->BrowseTableByName(QStringLiteral("FOTOARK"), QStringLiteral("FOTO_SOLGRAN"));
    ASSERT_EQ(standIn->arguments.size(), 3);
    EXPECT_EQ(standIn->arguments[2]->GetTable(), fotoark);
    // The first clone is still held in services, so its id is in use and a new session cannot have
    // been given the same one.
    EXPECT_NE(SessionIdOf(standIn->arguments[2]->GetDBServices()), SessionIdOf(services));
    try {
        controller->BrowseTableByName(QStringLiteral("FINNES_IKKE"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Klarte ikke finne tabell med navn: FINNES_IKKE"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TQIV_DOAMetaController.BrowseTableByName"))) << e.what();
    }
}

TEST_F(MetaControllerTest, RequestsGoToTheEventsBeforeTheImplementation)
{
    Activate();
    auto* fotoark = controller->MetaData()->FindTableByID(101);
    int events = 0;
    gui->OnBrowseTable = [&](const QivRef<IQivBrowseTableArguments>&) { ++events; };
    controller->BrowseTable(std::make_shared<TQivBrowseTableArguments>(fotoark, nullptr));
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(standIn->arguments.isEmpty());

    // The handler above covers tables only, so a list still goes to the implementation.
    controller->BrowseList(nullptr);
    EXPECT_EQ(standIn->lists, 1);

    // No OnCreateViewer handler is set yet, so there is nobody to make a viewer and the result is
    // null.
    EXPECT_EQ(controller->CreateViewerFor(fotoark, vsViewingExisting), nullptr);
    auto viewerSeen = std::make_shared<TQIVObjectViewerArgument>(); // any interface will do as a marker
    TQivMetaData_Table* tableSeen = nullptr;
    // The handler leaves the viewer reference untouched and only records what it was given: the
    // table, and a state that must arrive unchanged as vsEditingNew.
    gui->OnCreateViewer = [&](TQivMetaData_Table* t, TObjectViewerState s, QivRef<IQIVObjectViewer>&) {
        tableSeen = t;
        EXPECT_EQ(s, vsEditingNew);
    };
    controller->CreateViewerFor(fotoark, vsEditingNew);
    EXPECT_EQ(tableSeen, fotoark);
}

TEST_F(MetaControllerTest, BrowseObjectNeedsABrowserThatViewsObjects)
{
    Activate();
    auto* fotoark = controller->MetaData()->FindTableByID(101);
    auto viewing = std::make_shared<TViewingBrowser>();
    standIn->browserToLeave = viewing;
    EXPECT_EQ(controller->CreateBrowserFor(fotoark), viewing);
    controller->BrowseObject(fotoark, QStringLiteral("17"), nullptr);
    EXPECT_EQ(viewing->viewed, QStringLiteral("17"));
    EXPECT_NE(viewing->argument, nullptr); // an empty argument is made

    // The request is the same as before; only the browser's missing ViewObject interface makes the
    // difference between success and an error.
    standIn->browserToLeave = std::make_shared<TPlainBrowser>();
    try {
        controller->BrowseObject(fotoark, QStringLiteral("17"), nullptr);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("må vieweren implementere"))) << e.what();
    }
}

TEST_F(MetaControllerTest, MissingControllersAreInternalErrors)
{
    Activate();
    auto* fotoark = controller->MetaData()->FindTableByID(101);
    // Breaks the link from the meta controller's side. The controller is still active, so the
    // error comes from the missing GUI controller alone.
    controller->SetGUIController(nullptr);
    try {
        controller->BrowseTable(std::make_shared<TQivBrowseTableArguments>(fotoark, nullptr));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("MetaControlleren mangler GUIController"))) << e.what();
    }
    // The opposite case: a GUI controller that was never given a meta controller.
    TQIVStandardGUIController lonely;
    try {
        lonely.BrowseTable(std::make_shared<TQivBrowseTableArguments>(fotoark, nullptr));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("GUIControlleren mangler MetaController"))) << e.what();
    }
    // Without event and implementation a browse request does nothing.
    QivSetBrowseImplementation(nullptr);
    // Puts back the link removed above; otherwise the request would fail on the missing GUI
    // controller before the lack of an implementation could matter.
    controller->SetGUIController(gui.get());
    // There is nothing to compare here. The check is that the call returns without throwing.
    controller->BrowseTable(std::make_shared<TQivBrowseTableArguments>(fotoark, nullptr));

    // A list without an implementation only tells the user why nothing opens.
    TScopedFakeInteraction user;
    // The answer must be in place before BrowseList, because the message is shown during that
    // call.
    user->AnswerButton(QivButton::OK);
    controller->BrowseList(nullptr);
    // value(0) gives an empty string when no message was shown, so the comparison fails normally
    // instead of reading past the end of the list.
    const QString shown = user->MessageTexts().value(0);
    EXPECT_EQ(shown, QStringLiteral("Kunne ikke vise lista: \r\n\r\nDu må inkludere QIV_StandardBrowseImplementation i "
                                    "prosjektet ditt!"));
    EXPECT_EQ(standIn->lists, 0);
}

TEST_F(MetaControllerTest, FacadeForwardsAndAssertsAController)
{
    Activate();
    auto facade = std::make_shared<TQIVInterfacedMetaController>(controller.get());
    QivRef<IQIVMetaController> asInterface = facade;
    EXPECT_TRUE(asInterface->GetActive());
    EXPECT_EQ(asInterface->GetGUIController(), gui.get());
    // The schema may also stand in front of the table name with the schema argument empty. This
    // must find table 103, just as a separate name and schema find FOTOARK in the browse test.
    asInterface->BrowseTableByName(QStringLiteral("FOTO_SOLGRAN.STED"), QString());
    ASSERT_EQ(standIn->arguments.size(), 1);
    EXPECT_EQ(standIn->arguments[0]->GetTable()->ID(), 103);
    EXPECT_THROW(asInterface->GetMetaTableImagelist(), EAssertionFailed);
    // The extended interface is the way from the facade back to the controller behind it.
    EXPECT_EQ(Supports<IQIVMetaControllerEx>(asInterface)->GetMetaController(), controller.get());

    // A facade can be made without a controller. The error comes at the first call that needs one,
    // not at construction.
    auto empty = std::make_shared<TQIVInterfacedMetaController>();
    try {
        empty->GetActive();
        FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ingen MetaController tilordna"));
    }
    // A controller that is gone counts as none.
    controller.reset();
    EXPECT_THROW(facade->GetActive(), EAssertionFailed);
}

TEST_F(MetaControllerTest, DatasetOfATableAndSessionStatements)
{
    Activate();
    auto* table = controller->MetaData()->FindTableByID(104);
    // The dataset has no parent, so the caller must delete it; the unique_ptr does so here.
    std::unique_ptr<TOracleDataSet> ds(controller->GetDatasetFor(table, false));
    EXPECT_EQ(ds->SQL(), QStringLiteral("SELECT ROWID, QIV_FELLES.FOLKEGRUPPE.* FROM QIV_FELLES.FOLKEGRUPPE"));
    EXPECT_FALSE(ds->QueryAllRecords);
    EXPECT_EQ(ds->parent(), nullptr);
    // The dataset comes with its SQL but is given its connection separately, and that has to
    // happen before Open.
    controller->SetDBConnectionOnDataset(ds.get());
    ds->Open();
    EXPECT_FALSE(ds->Eof());

    std::unique_ptr<TOracleSession> other(NewSession());
    // The order of the statements counts, as the insert needs the table made by the first one. A
    // temporary table is seen only by the session that created it, so reading 42 through other
    // proves that both ran there, in that order.
    controller->SessionInitializationStatements
        << QStringLiteral("create temporary table h9_init (n integer)")
        << QStringLiteral("insert into h9_init values (42)");
    controller->ExecuteSessionInitializationStatements(other.get());
    TQIVDOADBServices services(other.get(), false);
    EXPECT_EQ(services.SelectInteger(QStringLiteral("select n from h9_init"), 0), 42);

    TQIV_MetaController base;
    EXPECT_THROW(base.GetDatasetFor(table, false), Exception);
    EXPECT_THROW(base.ExecuteMergeEntities(nullptr, 104, {}, QStringLiteral("1")), Exception);
}

TEST_F(MetaControllerTest, MergeWrapperForgetsAPackageThatIsGone)
{
    Activate();
    EXPECT_EQ(Package_PAKKA()->OraclePackage(), package.get());
    package.reset();
    EXPECT_EQ(Package_PAKKA()->OraclePackage(), nullptr);
    try {
        // With the package gone the wrapper must stop at its own assertion. Only the start of the
        // message is compared, so the rest of the text may change.
        Package_PAKKA()->MERGE_ENTITIES(QStringLiteral("QIV_FELLES"), QVariant(104), QVariant(QStringLiteral("1#")),
                                        QVariant(QStringLiteral("2")));
        FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The OraclePackage property was not set"))) << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Object selector

TEST_F(MetaControllerTest, ObjectSelectorPicksThroughTheRegisteredImplementation)
{
    Activate();
    auto* folkegruppe = controller->MetaData()->FindTableByID(104);
    QivRef<IQIVObjectSelector> selector = folkegruppe->CreateObjectSelector(nullptr);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetMetaTable(), folkegruppe);
    // A new selector lets the user pick several rows and is not read-only, without anything being
    // set.
    EXPECT_TRUE(selector->GetMultiSelect());
    EXPECT_FALSE(selector->GetReadOnly());
    // Without services it works on a session of its own.
    EXPECT_NE(SessionIdOf(selector->GetDBServices()), SessionIdOf(controller->GetDBServices()));

    standIn->pick = {QStringLiteral("3"), QStringLiteral("5")};
    EXPECT_TRUE(selector->Execute());
    EXPECT_EQ(standIn->selector, selector);
    EXPECT_EQ(*selector->GetResultIDs(), QStringList({QStringLiteral("3"), QStringLiteral("5")}));
    // Extracting hands the list over to the caller. The selector has none afterwards, so both a
    // second extraction and GetResultIDs give null.
    auto ids = selector->ExtractResultIDs();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->size(), 2);
    EXPECT_EQ(selector->ExtractResultIDs(), nullptr);
    EXPECT_EQ(selector->GetResultIDs(), nullptr);

    standIn->answerOK = false;
    EXPECT_FALSE(selector->Execute());

    auto given = controller->GetDBServices();
    EXPECT_EQ(folkegruppe->CreateObjectSelector(given)->GetDBServices(), given);

    QivSetBrowseImplementation(nullptr);
    // Without an implementation the selector throws, unlike BrowseTable, which does nothing, and
    // BrowseList, which shows a message. The caller is waiting for a result here.
    EXPECT_THROW(selector->Execute(), Exception);
}

// ---------------------------------------------------------------------------------------------
// Merging rows

class MergeTest : public MetaControllerTest {
protected:
    // Ids 9001 to 9004 belong to these tests. They are deleted before they are inserted, so rows
    // left by an earlier run do no harm, and the links go first because they point at the groups.
    void SetUp() override
    {
        MetaControllerTest::SetUp();
        KolvaneTest::AdminExec(QStringLiteral(
            "DELETE FROM foto_solgran.fotoark_folkegruppe WHERE folkegruppe_id BETWEEN 9001 AND 9004;"
            "DELETE FROM qiv_felles.folkegruppe WHERE folkegruppe_id BETWEEN 9001 AND 9004;"
            "INSERT INTO qiv_felles.folkegruppe (folkegruppe_id, navn) VALUES"
            "  (9001, 'Samar'), (9002, 'Samer'), (9003, 'Sámi'), (9004, 'Kvener');"
            "INSERT INTO foto_solgran.fotoark_folkegruppe (fotoark_id, folkegruppe_id) VALUES"
            "  (1, 9001), (1, 9002), (2, 9002), (3, 9003), (3, 9004);"));
        Activate();
    }
    // Gives each link as card:group in a fixed order, such as 1:9001,1:9002, so the whole state
    // compares as one string. It reads outside the merging session and so sees only what is
    // committed.
    QString Links()
    {
        return KolvaneTest::AdminSelect(QStringLiteral(
            "SELECT string_agg(fotoark_id || ':' || folkegruppe_id, ',' ORDER BY fotoark_id, folkegruppe_id) "
            "FROM foto_solgran.fotoark_folkegruppe WHERE folkegruppe_id BETWEEN 9001 AND 9004"));
    }
    QString Groups()
    {
        return KolvaneTest::AdminSelect(QStringLiteral(
            "SELECT string_agg(folkegruppe_id::text, ',' ORDER BY folkegruppe_id) FROM qiv_felles.folkegruppe "
            "WHERE folkegruppe_id BETWEEN 9001 AND 9004"));
    }
};

TEST_F(MergeTest, MergeMovesReferencesAndDeletesTheMergedRowsInOneTransaction)
{
    // The merge runs on a session of its own, so the commit and rollback below concern nothing but
    // the merge.
    auto services = controller->GetDBServices()->Clone();
    controller->ExecuteMergeEntities(services, 104, {QStringLiteral("9002"), QStringLiteral("9003")},
                                     QStringLiteral("9001"));
    // Nothing is committed by the merge itself.
    EXPECT_EQ(Groups(), QStringLiteral("9001,9002,9003,9004"));
    services->Rollback();
    EXPECT_EQ(Links(), QStringLiteral("1:9001,1:9002,2:9002,3:9003,3:9004"));

    // The rollback restored all five links, so the same merge starts afresh. 2:9002 becomes 2:9001
    // and 3:9003 becomes 3:9001, while 1:9002 would only repeat 1:9001. 3:9004 is not part of the
    // merge.
    controller->ExecuteMergeEntities(services, 104, {QStringLiteral("9002"), QStringLiteral("9003")},
                                     QStringLiteral("9001"));
    services->Commit();
    EXPECT_EQ(Groups(), QStringLiteral("9001,9004"));
    // Card 1 already pointed at 9001: its link to 9002 goes, the others move.
    EXPECT_EQ(Links(), QStringLiteral("1:9001,2:9001,3:9001,3:9004"));
    // The package is back on its own session.
    EXPECT_EQ(package->Session(), session.get());
}

TEST_F(MergeTest, KeptIdInTheListAndFailuresLeaveEverything)
{
    auto services = controller->GetDBServices()->Clone();
    // The kept id among the merged ones is kept.
    controller->ExecuteMergeEntities(services, 104, {QStringLiteral("9001"), QStringLiteral("9004")},
                                     QStringLiteral("9001"));
    services->Commit();
    EXPECT_EQ(Groups(), QStringLiteral("9001,9002,9003"));

    // A kept id that does not exist: the database refuses, nothing changes.
    EXPECT_THROW(controller->ExecuteMergeEntities(services, 104, {QStringLiteral("9002")}, QStringLiteral("999999")),
                 Exception);
    // Ends the transaction of the refused merge before the services are used again. The merge of
    // 9004 was committed earlier and is not undone, so three groups remain.
    services->Rollback();
    EXPECT_EQ(Groups(), QStringLiteral("9001,9002,9003"));
    // An empty list merges nothing.
    controller->ExecuteMergeEntities(services, 104, {}, QStringLiteral("9001"));
    // Commits even though nothing should have changed; a wrongly deleted row would otherwise stay
    // invisible to Groups().
    services->Commit();
    EXPECT_EQ(Groups(), QStringLiteral("9001,9002,9003"));
    // Also holds after a merge that threw: the package must not be left on the clone's session.
    EXPECT_EQ(package->Session(), session.get());
}

TEST_F(MergeTest, PlacesAboveEachOtherNeverEndUpBelowThemselves)
{
    // Builds the chain 9100, 9101, 9102, 9103, each place lying below the one before. The
    // references are cleared before the delete so that no place still points at another one being
    // removed. It must run while the clone has no uncommitted changes to these rows, or it would
    // wait for their locks.
    auto reset = []() {
        KolvaneTest::AdminExec(QStringLiteral(
            "UPDATE foto_solgran.sted SET over_sted_id = NULL WHERE sted_id BETWEEN 9100 AND 9103;"
            "DELETE FROM foto_solgran.sted WHERE sted_id BETWEEN 9100 AND 9103;"
            "INSERT INTO foto_solgran.sted (sted_id, kommune, over_sted_id) VALUES"
            "  (9100, 'Nordland', NULL), (9101, 'Solgran', 9100), (9102, 'Solgrand', 9101), (9103, 'Hamna', 9102);"));
    };
    // Gives each place with the one above it, such as 9101:9100. The dash stands for no place
    // above; without coalesce the whole text would be null for such a row, and string_agg would
    // skip it.
    auto places = []() {
        return KolvaneTest::AdminSelect(QStringLiteral(
            "SELECT string_agg(sted_id || ':' || coalesce(over_sted_id::text, '-'), ',' ORDER BY sted_id) "
            "FROM foto_solgran.sted WHERE sted_id BETWEEN 9100 AND 9103"));
    };
    auto services = controller->GetDBServices()->Clone();

    // The merged place was right above the kept one: the kept one takes its place in the tree.
    reset();
    // Places below 9101 are to move to 9102, but 9102 is itself the one below 9101 and would point
    // at itself. It takes over 9101's own parent instead, giving 9102:9100, and 9103 stays below
    // 9102.
    controller->ExecuteMergeEntities(services, 103, {QStringLiteral("9101")}, QStringLiteral("9102"));
    services->Commit();
    EXPECT_EQ(places(), QStringLiteral("9100:-,9102:9100,9103:9102"));

    // The merged place lies further up: the kept one would come below itself, so nothing is done.
    reset();
    try {
        // Here 9101 would move from 9100 to 9102, while 9102 already lies below 9101. The two
        // would then be above each other in a ring, so the merge is refused.
        controller->ExecuteMergeEntities(services, 103, {QStringLiteral("9100")}, QStringLiteral("9102"));
        // ADD_FAILURE lets the test go on where FAIL would return, so the rollback and the
        // clean-up at the end still run.
        ADD_FAILURE() << "merged into a place below itself";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Kan ikke slå sammen: raden 9102 i"))) << e.what();
    }
    services->Rollback();
    EXPECT_EQ(places(), QStringLiteral("9100:-,9101:9100,9102:9101,9103:9102"));

    // The fixture's SetUp clears only the groups and their links, so this test removes its own
    // places, again clearing the references first.
    KolvaneTest::AdminExec(QStringLiteral(
        "UPDATE foto_solgran.sted SET over_sted_id = NULL WHERE sted_id BETWEEN 9100 AND 9103;"
        "DELETE FROM foto_solgran.sted WHERE sted_id BETWEEN 9100 AND 9103;"));
}

} // namespace
