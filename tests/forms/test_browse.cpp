// Opening tables and lists: the meta controller's requests go through the GUI controller to the
// standard browse implementation, which opens a standard table where it is searched, a reference
// table where it is edited, a list of one table with its objects, and nothing for other tables.
// The window that opens hosts the table's viewer, feeds it and lets it go on every path.
#include "FormsTestSupport.h"

#include "forms/F_ReferanseTabellRedigering.h"
#include "forms/F_TabellVisning.h"
#include "forms/U_ReferanseTabellRedigering.h"
#include "forms/Fra_ApplicationInfo.h"
#include "forms/Fra_ObjectViewer.h"
#include "forms/Qiv_StandardBrowseImplementation.h"
#include "forms/Qiv_ViewerFrameClass.h"
#include "meta/QIV_GUIController.h"
#include "platform/common/QivException.h"
#include "shell/contract/QIV_DynamicLoadViewers_Imp.h"
#include "shell/QIVF_UViewerDefinitions.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>

namespace {

QList<TfrmTabellVisning*> Windows()
{
    QList<TfrmTabellVisning*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TfrmTabellVisning*>(w))
            windows << window;
    return windows;
}

// A saved list that the test makes up: its objects are those its SQL selects.
class TTestList : public TInterfacedObject, public IQivDBList {
public:
    TTestList(int ATableId, QString AName, QString ASQL)
        : fTableId(ATableId), fName(std::move(AName)), fSQL(std::move(ASQL)) {}
    QString GetComment() override { return QString(); }
    int GetListId() override { return 77; }
    QString GetName() override { return fName; }
    QString GetQuery() override { return fSQL; }
    int GetTableId() override { return fTableId; }
    TQivDBListType GetListType() override { return ltCustomSQL; }
    bool GetWriteable() override { return false; }
    QivRef<IQivTableObjectIterator> CreateObjectIterator() override { return nullptr; }
    QString GetObjectIDsSQLQuery() override { return fSQL; }
    void SetQuery(const QString& i_query) override { fSQL = i_query; }
    void RemoveObjects(int, const QStringList&) override {}
    void Add(int, const QStringList&, QStringList&) override {}

private:
    int fTableId;
    QString fName;
    QString fSQL;
};

class BrowseTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivInstallStandardBrowseImplementation();
    }
    void TearDown() override
    {
        for (TfrmTabellVisning* window : Windows())
            delete window;
        Flush();
        QivRemoveStandardBrowseImplementation();
        FormsTest::TearDown();
    }
    // Opens the table as the navigator does and answers the window that opened (null when none).
    TfrmTabellVisning* Open(int ATableId, QivRef<IQivBrowseTableArguments>* AArguments = nullptr)
    {
        const QList<TfrmTabellVisning*> before = Windows();
        auto arguments = std::make_shared<TQivBrowseTableArguments>(Table(ATableId), nullptr);
        Controller()->BrowseTable(arguments);
        if (AArguments)
            *AArguments = arguments;
        for (TfrmTabellVisning* window : Windows())
            if (!before.contains(window))
                return window;
        return nullptr;
    }
};

} // namespace

TEST_F(BrowseTest, StandardTableOpensWithItsRowsOnASessionOfItsOwn)
{
    EXPECT_TRUE(Supports<TQIVStandardBrowseImplementation>(QivGetBrowseImplementation()));
    QivRef<IQivBrowseTableArguments> arguments;
    TfrmTabellVisning* window = Open(101, &arguments);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Kind(), TfrmTabellVisning::tkSearchForm);
    EXPECT_EQ(window->GetCurrentTable(), Table(101));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fotokort"));
    EXPECT_FALSE(window->CurrentList());
    EXPECT_TRUE(window->isVisible());
    ASSERT_GT(window->RowCount(), 0);
    EXPECT_EQ(window->CurrentObjectId(), QStringLiteral("1"));
    EXPECT_FALSE(window->ObjectViewer()) << "no viewer of the photo card is part of the program";
    // The caller reaches the window's browser through the arguments; the window works on a
    // session of its own.
    EXPECT_EQ(arguments->GetBrowser(), window->Browser());
    EXPECT_EQ(window->Browser()->GetDBServices(), window->DBServices());
    EXPECT_NE(BackendPid(window->DBServices()), BackendPid(QIVFdmMain->OracleDBServices()));
    // The columns carry the metadata's names.
    QAbstractItemModel* model = window->Grid1->model();
    QStringList titles;
    for (int i = 0; i < model->columnCount(); ++i)
        titles << model->headerData(i, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(Table(101)->MustFindFieldByName(QStringLiteral("TITTEL"))->DisplayName()))
        << titles.join(u',').toStdString();

    // A closed window goes with its session; its browser no longer reaches one.
    QivRef<IQIVObjectViewerBrowser> browser = window->Browser();
    QPointer<TfrmTabellVisning> gone = window;
    EXPECT_TRUE(window->close());
    Flush();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(browser->GetDBServices(), nullptr);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

TEST_F(BrowseTest, EachKindOfTableReachesItsOwnPlace)
{
    // A reference table opens in the reference-table editor.
    EXPECT_EQ(Open(104), nullptr);
    TfrmReferanseTabellRedigering* reference = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* editor = qobject_cast<TfrmReferanseTabellRedigering*>(w))
            reference = editor;
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->windowTitle(), QStringLiteral("Folkegrupper"));
    EXPECT_GT(reference->Editor()->DataSet()->RecordCount(), 0);
    reference->window()->close();
    Flush();

    // A table of the other kind opens nothing and tells nothing.
    ASSERT_EQ(Table(105)->TableType(), ttOther);
    EXPECT_EQ(Open(105), nullptr);
    EXPECT_EQ(Windows().size(), 0);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(BrowseTest, ListOfOneTableOpensWithItsObjects)
{
    auto list = std::make_shared<TTestList>(101, QStringLiteral("Mine fotokort"),
                                            QStringLiteral("select FOTOARK_ID from FOTO_SOLGRAN.FOTOARK "
                                                           "where FOTOARK_ID in (5, 2, 3)"));
    Controller()->BrowseList(list);
    ASSERT_EQ(Windows().size(), 1);
    TfrmTabellVisning* window = Windows().first();
    EXPECT_EQ(window->CurrentList(), list);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mine fotokort"));
    EXPECT_EQ(window->Header1->text(), QStringLiteral("Mine fotokort"));
    ASSERT_EQ(window->RowCount(), 3);
    QStringList ids;
    for (int i = 0; i < 3; ++i, window->MoveBy(1))
        ids << window->CurrentObjectId();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")}));

    // The implementation answers the window it opened; a list without a name keeps the table's.
    QWidget* opened = QivGetBrowseImplementation()->BrowseList(
        Controller(), std::make_shared<TTestList>(101, QString(), QStringLiteral("select 4 from dual")));
    auto* second = qobject_cast<TfrmTabellVisning*>(opened);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Fotokort"));
    EXPECT_EQ(second->RowCount(), 1);
    EXPECT_NE(second->DBServices(), window->DBServices()) << "every list gets a session of its own";
}

TEST_F(BrowseTest, ListsThatCannotBeShownAreRefused)
{
    auto refusal = [&](const QivRef<IQivDBList>& AList) {
        try {
            Controller()->BrowseList(AList);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(refusal(std::make_shared<TTestList>(0, QStringLiteral("Blandet"), QString())),
              QStringLiteral("Heterogene lister er ikke støttet ennå"));
    EXPECT_EQ(refusal(std::make_shared<TTestList>(999, QStringLiteral("Ukjent"), QString())),
              QStringLiteral("Fant ikke tilhørende tabell"));
    // A list whose SQL the database refuses leaves no window behind.
    EXPECT_TRUE(refusal(std::make_shared<TTestList>(101, QStringLiteral("Feil"), QStringLiteral("select finnes_ikke")))
                    .startsWith(QStringLiteral("ORA-")));
    Flush();
    EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(BrowseTest, InfoPageIsThereWhenTheDatabaseHasOneAndIsFetchedWhenFirstShown)
{
    TfrmTabellVisning* photos = Open(101);
    ASSERT_TRUE(photos);
    ASSERT_TRUE(photos->ApplicationInfoPage());
    EXPECT_EQ(photos->PageControl2->tabText(photos->PageControl2->indexOf(photos->ApplicationInfoPage())),
              QStringLiteral("Info"));
    EXPECT_FALSE(photos->ApplicationInfo()) << "nothing is fetched before the page is shown";
    photos->PageControl2->setCurrentWidget(photos->ApplicationInfoPage());
    ASSERT_TRUE(photos->ApplicationInfo());
    EXPECT_TRUE(photos->ApplicationInfo()->HTMLViewer->toPlainText().contains(QStringLiteral("Fotokort i fotoarkivet")));
    TfraApplicationInfo* frame = photos->ApplicationInfo();
    photos->PageControl2->setCurrentIndex(0);
    photos->PageControl2->setCurrentWidget(photos->ApplicationInfoPage());
    EXPECT_EQ(photos->ApplicationInfo(), frame) << "one frame for the window's life";

    TfrmTabellVisning* places = Open(103);
    ASSERT_TRUE(places);
    EXPECT_FALSE(places->ApplicationInfoPage());
    EXPECT_EQ(places->PageControl2->count(), 1);
}

// A database that cannot answer whether there is a page does not keep the window from opening.
TEST_F(BrowseTest, FailingHasInfoOpensTheWindowWithoutInfoPage)
{
    const QString args = QStringLiteral("(numeric, numeric, numeric)");
    KolvaneTest::AdminExec(QStringLiteral("ALTER FUNCTION qiv_application_info.has_info%1 RENAME TO has_info_ekte").arg(args));
    struct TRestore {
        QString args;
        ~TRestore()
        {
            KolvaneTest::AdminExec(QStringLiteral("DROP FUNCTION qiv_application_info.has_info%1; ALTER FUNCTION "
                                                  "qiv_application_info.has_info_ekte%1 RENAME TO has_info")
                                       .arg(args));
        }
    } restore{args};
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE FUNCTION qiv_application_info.has_info(i_object_type numeric, i_application_id numeric, "
        "i_platform_id numeric) RETURNS numeric LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM qiv_support.raise_application_error(-20042, 'Infotjenesten er nede'); RETURN 1; END $$"));
    TfrmTabellVisning* window = Open(101);
    ASSERT_TRUE(window);
    EXPECT_GT(window->RowCount(), 0);
    EXPECT_FALSE(window->ApplicationInfoPage());
    EXPECT_TRUE(messages().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The window as host of the table's viewer

namespace {

// What the hosted viewers saw, kept beyond their lives.
struct THostedLog {
    int Inits = 0;
    int Detaches = 0;
    int Destroyed = 0;
    // At its destruction: whether the viewer was detached and its session still stood.
    bool DetachedAtDestroy = false;
    bool SessionAtDestroy = false;
    QStringList Viewed;
    bool Refuse = false;
    bool FailInit = false;
};
THostedLog gLog;

class THostedViewer : public TQivObjectViewerFrame {
    Q_OBJECT
public:
    using TQivObjectViewerFrame::TQivObjectViewerFrame;
    ~THostedViewer() override
    {
        ++gLog.Destroyed;
        gLog.DetachedAtDestroy = GetBrowser() == nullptr;
        gLog.SessionAtDestroy = !fSession.isNull();
    }
    void Init(const QivRef<IQivViewerInitArguments>&) override
    {
        ++gLog.Inits;
        if (gLog.FailInit)
            throw Exception(QStringLiteral("Init feilet"));
        fSession = Supports<IQivOracleDOADBServices>(GetDBServices())->GetSession();
    }
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser) override
    {
        if (!ABrowser && GetBrowser())
            ++gLog.Detaches;
        TQivObjectViewerFrame::SetBrowser(ABrowser);
    }
    void ViewObject(const QString& i_id, const QivRef<IQIVObjectViewerArgument>&) override { gLog.Viewed << i_id; }
    void ParentWindowClosing(TCloseAction& Action) override
    {
        if (gLog.Refuse)
            Action = caNone;
    }

private:
    QPointer<TOracleSession> fSession;
};

const TQivViewerFrameClass HostedViewerClass = QivViewerFrameClass<THostedViewer>();

TQivPackageUnit& HostedUnit()
{
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&HostedViewerClass); });
    return unit;
}

class ViewerHostTest : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        gLog = THostedLog();
        KolvaneTest::AdminExec(QStringLiteral(
            "INSERT INTO qiv_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) "
            "VALUES (101, 'THostedViewer', 'QIVSKJEMATEST.BPL', 0) ON CONFLICT DO NOTHING"));
        QivAddLinkedPackage(QStringLiteral("QIVSkjemaTest.bpl"), [](const QivRef<IQIVApplication>& AnApplication) {
            return HostedUnit().RegisterPackage(AnApplication);
        });
        QIVFdmMain->ReloadViewers();
    }
    void TearDown() override
    {
        BrowseTest::TearDown();
        QivRemoveLinkedPackage(QStringLiteral("QIVSkjemaTest.bpl"));
    }
    static THostedViewer* Hosted(TfrmTabellVisning* AWindow)
    {
        return AWindow && AWindow->ObjectViewer() ? dynamic_cast<THostedViewer*>(AWindow->ObjectViewer()->GetControl())
                                                  : nullptr;
    }
};

} // namespace

TEST_F(ViewerHostTest, TheTablesViewerIsDockedAndFedByTheWindow)
{
    TfrmTabellVisning* window = Open(101);
    THostedViewer* viewer = Hosted(window);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(gLog.Inits, 1);
    EXPECT_EQ(viewer->GetBrowser(), window->Browser());
    EXPECT_EQ(viewer->GetDBServices(), window->DBServices());
    EXPECT_EQ(window->ViewerPage(), viewer);
    EXPECT_EQ(window->PageControl2->indexOf(viewer), 1);
    EXPECT_EQ(window->PageControl2->tabText(1), Table(101)->ObjectViewerTabsheetCaption());
    EXPECT_EQ(window->PageControl2->currentIndex(), 0) << "the window opens on its rows";

    // The viewer page shows the current row's object; the viewer steps through the rows.
    window->PageControl2->setCurrentIndex(1);
    EXPECT_EQ(gLog.Viewed, QStringList{QStringLiteral("1")});
    EXPECT_TRUE(viewer->GotoNextObject());
    EXPECT_TRUE(viewer->GotoNextObject());
    EXPECT_EQ(window->CurrentRow(), 2);
    EXPECT_TRUE(viewer->GotoPreviousObject());
    EXPECT_EQ(gLog.Viewed, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                         QStringLiteral("2")}));
    EXPECT_TRUE(viewer->GotoPreviousObject());
    EXPECT_FALSE(viewer->GotoPreviousObject()) << "no row before the first";

    // The meta controller shows one object in a window of its own.
    gLog.Viewed.clear();
    Controller()->BrowseObject(Table(101), QStringLiteral("7"), nullptr);
    ASSERT_EQ(Windows().size(), 2);
    EXPECT_EQ(gLog.Viewed, QStringList{QStringLiteral("7")});
}

TEST_F(ViewerHostTest, ClosingAsksTheViewerAndLetsItGoBeforeTheSession)
{
    TfrmTabellVisning* window = Open(101);
    QPointer<THostedViewer> viewer = Hosted(window);
    ASSERT_TRUE(viewer);
    gLog.Refuse = true;
    EXPECT_FALSE(window->close());
    Flush();
    ASSERT_FALSE(viewer.isNull());
    EXPECT_EQ(window->ObjectViewer()->GetBrowser(), window->Browser()) << "the refusal keeps everything";
    EXPECT_EQ(gLog.Detaches, 0);

    gLog.Refuse = false;
    EXPECT_TRUE(window->close());
    Flush();
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(gLog.Detaches, 1);
    EXPECT_TRUE(gLog.DetachedAtDestroy);
    EXPECT_TRUE(gLog.SessionAtDestroy) << "the viewer went before its browser's session";
}

TEST_F(ViewerHostTest, DestroyingTheWindowLetsTheViewerGoFirst)
{
    TfrmTabellVisning* window = Open(101);
    QPointer<THostedViewer> viewer = Hosted(window);
    ASSERT_TRUE(viewer);
    delete window;
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(gLog.Detaches, 1);
    EXPECT_TRUE(gLog.DetachedAtDestroy);
    EXPECT_TRUE(gLog.SessionAtDestroy);
}

TEST_F(ViewerHostTest, AViewerThatFailsToStartIsLetGoWithItsWindow)
{
    gLog.FailInit = true;
    try {
        Open(101);
        FAIL() << "the failure was not reported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Init feilet"));
    }
    Flush();
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(gLog.Destroyed, 1);
    EXPECT_TRUE(gLog.DetachedAtDestroy);
}

#include "test_browse.moc"
