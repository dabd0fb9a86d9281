// Opening tables and lists: the meta controller's requests go through the GUI controller to the
// standard browse implementation, which opens a standard table where it is searched, a reference
// table where it is edited, a list of one table with its objects, and nothing for other tables.
// The window that opens hosts the table's viewer, feeds it and lets it go on every path.
#include "meta/QIV_QuerySystem_Imp.h"
#include "SearchFormTestSupport.h"

#include "forms/widgets/F_ReferanseTabellRedigering.h"
#include "forms/widgets/Fra_ApplicationInfo.h"
#include "forms/U_ReferanseTabellRedigering.h"

#include <QTextBrowser>

namespace {

using BrowseTest = SearchFormTest;

TTestDBList* SqlList(int ATableId, const QString& AName, const QString& ASQL)
{
    return new TTestDBList(ATableId, ltCustomSQL, AName, ASQL);
}

} // namespace

TEST_F(BrowseTest, StandardTableOpensInTheSearchFormOnASessionOfItsOwn)
{
    EXPECT_TRUE(Supports<TQIVStandardBrowseImplementation>(QivGetBrowseImplementation()));
    QivRef<IQivBrowseTableArguments> arguments;
    TfrmObjektRedigering* window = Open(101, &arguments);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetCurrentTable(), Table(101));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fotokort"));
    EXPECT_FALSE(window->CurrentList());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Searching()) << "a table opens without searching";
    EXPECT_FALSE(window->ObjectViewer()) << "no viewer of the photo card is part of the program";
    // The caller reaches the window's browser through the arguments; the window works on a
    // session of its own.
    EXPECT_EQ(arguments->GetBrowser(), window->Browser());
    EXPECT_EQ(window->Browser()->GetDBServices(), window->DBServices());
    EXPECT_NE(BackendPid(window->DBServices()), BackendPid(QIVFdmMain->OracleDBServices()));
    // The columns of a search carry the metadata's names.
    Search(window);
    EXPECT_GT(Rows(window), 0);
    EXPECT_EQ(window->GetCurrentID(), QStringLiteral("1"));
    QAbstractItemModel* model = window->Grid1->Model();
    QStringList titles;
    for (int i = 0; i < model->columnCount(); ++i)
        titles << model->headerData(i, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(Table(101)->MustFindFieldByName(QStringLiteral("TITTEL"))->DisplayName()))
        << titles.join(u',').toStdString();

    // A closed window goes with its session; its browser no longer reaches one.
    QivRef<IQIVObjectViewerBrowser> browser = window->Browser();
    QPointer<TfrmObjektRedigering> gone = window;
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
    EXPECT_EQ(Forms().size(), 0);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(BrowseTest, ListOfOneTableOpensWithItsObjects)
{
    QivRef<IQivDBList> list(SqlList(101, QStringLiteral("Mine fotokort"),
                                    QStringLiteral("select FOTOARK_ID from FOTO_SOLGRAN.FOTOARK "
                                                   "where FOTOARK_ID in (5, 2, 3)")));
    Controller()->BrowseList(list);
    ASSERT_EQ(Forms().size(), 1);
    TfrmObjektRedigering* window = Forms().first();
    ASSERT_TRUE(WaitForSearch(window));
    EXPECT_EQ(window->CurrentList(), list);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mine fotokort"));
    EXPECT_EQ(window->Header1->text(), QStringLiteral("Mine fotokort"));
    EXPECT_EQ(Ids(window), (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")}));

    // The implementation answers the window it opened; a list without a name keeps the table's.
    QWidget* opened = QivGetBrowseImplementation()->BrowseList(
        Controller(), QivRef<IQivDBList>(SqlList(101, QString(), QStringLiteral("select 4 from dual"))));
    auto* second = qobject_cast<TfrmObjektRedigering*>(opened);
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitForSearch(second));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Fotokort"));
    EXPECT_EQ(Ids(second), QStringList{QStringLiteral("4")});
    EXPECT_NE(second->DBServices(), window->DBServices()) << "every list gets a session of its own";
}

TEST_F(BrowseTest, ListsThatCannotBeShownAreRefused)
{
    auto refusal = [&](IQivDBList* AList) {
        try {
            Controller()->BrowseList(QivRef<IQivDBList>(AList));
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(refusal(SqlList(0, QStringLiteral("Blandet"), QString())),
              QStringLiteral("Heterogene lister er ikke støttet ennå"));
    EXPECT_EQ(refusal(SqlList(999, QStringLiteral("Ukjent"), QString())), QStringLiteral("Fant ikke tilhørende tabell"));
    EXPECT_EQ(refusal(new TTestDBList(101, ltQuery, QStringLiteral("Tom"), QStringLiteral("  "))),
              QStringLiteral("Lista skulle vært definert via en XML query, men var tom."));
    // A list whose SQL is no plain query leaves no window behind.
    EXPECT_EQ(refusal(SqlList(101, QStringLiteral("Feil"), QStringLiteral("select 1 from dual) or (1=1"))),
              QivListSQLRefusedText(77, QStringLiteral("SQL-en til lista er ikke en enkel spørring.")));
    // Nor does a list whose SQL names what the program does not know.
    EXPECT_EQ(refusal(SqlList(101, QStringLiteral("Lekk"),
                              QStringLiteral("select fotoark_id from foto_solgran.fotoark where pg_sleep(1) is null"))),
              QivListSQLRefusedText(77, QivUnknownListSQLNameText(QStringLiteral("pg_sleep"))));
    Flush();
    EXPECT_TRUE(Forms().isEmpty());

    // A list whose SQL the database refuses opens; the error is shown in words (its code goes to
    // the trace) and the form stays usable.
    Controller()->BrowseList(QivRef<IQivDBList>(SqlList(101, QStringLiteral("Feil"), QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id = 'x'"))));
    ASSERT_EQ(Forms().size(), 1);
    ASSERT_TRUE(WaitForSearch(Forms().first()));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_FALSE(messages().first().contains(QStringLiteral("ORA-"))) << messages().first().toStdString();
    EXPECT_FALSE(messages().first().trimmed().isEmpty());
    EXPECT_TRUE(Forms().first()->acExecuteSearch->isEnabled());
    EXPECT_TRUE(Forms().first()->Grid1->isEnabled());
}

TEST_F(BrowseTest, InfoPageIsThereWhenTheDatabaseHasOneAndIsFetchedWhenFirstShown)
{
    TfrmObjektRedigering* photos = Open(101);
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

    TfrmObjektRedigering* places = Open(103);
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
    TfrmObjektRedigering* window = Open(101);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->ApplicationInfoPage());
    EXPECT_TRUE(messages().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The window as host of the table's viewer

// A viewer laid out larger than the room the window has (a card on a screen scaled by 1.5)
// scrolls on its page and below the grid; it never makes the window larger than the screen.
TEST_F(ViewerHostTest, AViewerLargerThanItsRoomScrollsInsteadOfWideningTheWindow)
{
    TfrmObjektRedigering* window = Open(101);
    THostedViewer* viewer = Hosted(window);
    ASSERT_TRUE(viewer);
    viewer->setMinimumSize(3000, 3000);
    for (const bool below : {false, true}) {
        if (below)
            window->acVisningsmodus->trigger();
        ASSERT_EQ(window->Visningsmodus(), below ? vmKombinert : vmSeparat);
        const QSize least = window->minimumSizeHint();
        EXPECT_LT(least.width(), 1500) << below;
        EXPECT_LT(least.height(), 1500) << below;
        EXPECT_TRUE(window->ViewerDock()->isAncestorOf(viewer));
    }
}

TEST_F(ViewerHostTest, TheTablesViewerIsDockedAndFedByTheWindow)
{
    TfrmObjektRedigering* window = Open(101);
    THostedViewer* viewer = Hosted(window);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(gLog.Inits, 1);
    EXPECT_EQ(viewer->GetBrowser(), window->Browser());
    EXPECT_EQ(viewer->GetDBServices(), window->DBServices());
    EXPECT_EQ(window->ViewerPage(), viewer);
    EXPECT_EQ(window->PageControl2->indexOf(window->ViewerDock()), 1);
    EXPECT_EQ(window->PageControl2->tabText(1), Table(101)->ObjectViewerTabsheetCaption());
    EXPECT_EQ(window->PageControl2->currentIndex(), 0) << "the window opens on its rows";

    // After a search the viewer shows the focused row's object.
    Search(window);
    ASSERT_TRUE(WaitUntil([] { return gLog.Viewed.size() == 1; }));
    EXPECT_EQ(gLog.Viewed, QStringList{QStringLiteral("1")});
    EXPECT_EQ(window->PageControl2->currentIndex(), 0) << "the viewer's page is not shown by that";

    // The meta controller shows one object in a window of its own, on the viewer's page.
    gLog.Viewed.clear();
    Controller()->BrowseObject(Table(101), QStringLiteral("7"), nullptr);
    ASSERT_EQ(Forms().size(), 2);
    EXPECT_EQ(gLog.Viewed, QStringList{QStringLiteral("7")});
    for (TfrmObjektRedigering* form : Forms())
        EXPECT_EQ(form->PageControl2->currentIndex(), form == window ? 0 : 1);
}

TEST_F(ViewerHostTest, ClosingAsksTheViewerAndLetsItGoBeforeTheSession)
{
    TfrmObjektRedigering* window = Open(101);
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
    TfrmObjektRedigering* window = Open(101);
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
    EXPECT_TRUE(Forms().isEmpty());
    EXPECT_EQ(gLog.Destroyed, 1);
    EXPECT_TRUE(gLog.DetachedAtDestroy);
}

