// The main window against the real server: its menus and commands, its settings in the register,
// closing, the administration commands and the password change.
#include "ShellTestSupport.h"

#include "basis/L1StopWatch.h"
#include "basis/QIV_DoaSessionMonitor.h"
#include "basis/widgets/QIV_MenuMerge.h"
#include "basis/widgets/Qiv_Actions.h"
#include "basis/Qiv_DBregister.h"
#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "platform/oracle/OracleSession.h"
#include "shell/widgets/QIVF_FBroacastMessage.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/widgets/QIVF_FSQL.h"
#include "shell/widgets/QIVF_Startup.h"
#include "forms/widgets/QIV_ObjectHTML.h"
#include "shell/widgets/llTaskBar.h"
#include "media/widgets/F_QIVFelles_ImageViewer_V2.h"
#include "media/widgets/F_QIVFelles_MediumBildeViser.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLineEdit>
#include <QPointer>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>

namespace {

// ClearSettings deletes exactly these keys. A window setting kept under a key that is not listed
// would survive from one test to the next and spoil the first-run expectations.
const QStringList kKeys{QivKeyApplicationMaximized, QivKeyApplicationGeometry, QivKeyApplicationViewStatusBar, QivKeyApplicationViewToolButtons,
                        QivKeyApplicationViewNavigator};

// Fixture that owns at most one main window at a time. The register and the sessions belong to the
// data module, so that is started before a window is made and outlives it.
class MainWindowTest : public MainDataModuleTest {
protected:
    // The order matters: ClearSettings works through QIVFdmMain, which has to be started first.
    // Every test thereby begins as a first run, without kept window settings.
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        StartDataModule();
        ClearSettings();
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what stands beneath it. Tests that
        // never call NewMain, such as SettingsMapping, arrive here with null, which delete
        // accepts.
        delete main;
        main = nullptr;
        MainDataModuleTest::TearDown();
    }
    // Runs before each test, and again at the end of tests that commit settings of their own. It
    // works on the register of whoever is logged on at that moment.
    void ClearSettings()
    {
        for (const QString& key : kKeys)
            QIVFdmMain->DBRegister()->deleteFromRegister(key);
        // Without the commit the deletion would be part of the open transaction, and a rollback
        // such as the one that ends SettingsMapping would bring the old values back.
        QIVFdmMain->OracleDBServices()->Commit();
    }
    // Calling this a second time in a test stands for the next start of the program: the new
    // window reads the register again. Pointers into the former window are dangling afterwards.
    TFormMain* NewMain()
    {
        delete main;
        main = new TFormMain;
        main->show();
        // Keys reach the actions of the active window only.
        main->activateWindow();
        // An EXPECT and not an ASSERT, because the ASSERT macros of GoogleTest return without a
        // value and so cannot stand in a function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
        return main;
    }
    // The menu with this caption in the menu bar as it stands.
    QMenu* BarMenu(const QString& ACaption) const
    {
        // Captions are compared whole, ampersand included, so a menu whose access key has moved is
        // not found and the result is null.
        for (QAction* a : main->menuBar()->actions())
            if (a->menu() && a->text() == ACaption)
                return a->menu();
        return nullptr;
    }
    // Turns a menu into a list that can be compared in one go: a separator becomes "-", and a
    // shortcut follows the text after a blank, as in "Klipp &ut Ctrl+X". Hidden and disabled
    // entries are listed as well. Only the first of several shortcuts shows, since
    // QAction::shortcut() gives the primary one.
    static QStringList Items(QMenu* AMenu)
    {
        QStringList items;
        for (QAction* a : AMenu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->shortcut().isEmpty() ? QString()
                                                                                : QLatin1Char(' ') + a->shortcut().toString()));
        return items;
    }
    // Owned by the fixture and deleted in NewMain and TearDown. It is null until a test calls
    // NewMain.
    TFormMain* main = nullptr;
};

// Needs neither server nor window, as both functions work on plain values. The limit is 30: a
// navigator 29 wide counts as hidden and is opened to 130, one of 30 counts as shown and is closed
// to 0.
TEST(MainWindowSettings, NavigatorRule)
{
    EXPECT_EQ(QivToggledNavigatorWidth(0), 130);
    EXPECT_EQ(QivToggledNavigatorWidth(29), 130);
    EXPECT_EQ(QivToggledNavigatorWidth(30), 0);
    EXPECT_EQ(QivToggledNavigatorWidth(130), 0);
    // A message of blanks and line breaks alone comes out empty. BroadcastMessageIsBound shows the
    // consequence: such a message is not sent.
    EXPECT_EQ(QivBroadcastMessageText(QStringLiteral("  \n ")), QString());
}

// Tests the reading and writing of settings against the register alone, without a window, so that
// the layout of a real window cannot affect the numbers.
TEST_F(MainWindowTest, SettingsMapping)
{
    IQiv_DBregister& reg = *QIVFdmMain->DBRegister();
    // First run: nothing in the register; the window fills the screen.
    TQivMainWindowSettings first = QivReadMainWindowSettings(reg);
    EXPECT_TRUE(first.Maximized);
    EXPECT_FALSE(first.Geometry.isValid());
    EXPECT_TRUE(first.StatusBarVisible);
    EXPECT_TRUE(first.ControlBarVisible);
    EXPECT_EQ(first.NavigatorWidth, 130);

    // What is written is read back; a navigator narrower than the minimum still counts as shown.
    struct Case {
        // The two differ only in the navigator's width, which does not come back as the number
        // that was written.
        TQivMainWindowSettings written;
        TQivMainWindowSettings read;
    };
    // The width is kept only as shown or hidden: 0 comes back as 0, while 20 and 200 both come
    // back as 130. The first case carries no place, and an invalid rectangle must come back for
    // it.
    const Case cases[] = {
        {{true, false, false, 0, {}}, {true, false, false, 0, {}}},
        {{false, true, true, 20, QRect(40, 30, 900, 600)}, {false, true, true, 130, QRect(40, 30, 900, 600)}},
        {{false, true, false, 200, QRect(40, 30, 900, 600)}, {false, true, false, 130, QRect(40, 30, 900, 600)}},
    };
    for (const Case& c : cases) {
        // The cases share one register, so each has to overwrite everything the case before it
        // left there.
        QivWriteMainWindowSettings(reg, c.written);
        const TQivMainWindowSettings read = QivReadMainWindowSettings(reg);
        EXPECT_EQ(read.Maximized, c.read.Maximized);
        EXPECT_EQ(read.StatusBarVisible, c.read.StatusBarVisible);
        EXPECT_EQ(read.ControlBarVisible, c.read.ControlBarVisible);
        EXPECT_EQ(read.NavigatorWidth, c.read.NavigatorWidth);
        EXPECT_EQ(read.Geometry, c.read.Geometry);
    }
    // A place that is not four numbers is passed over.
    for (const QString& bad : {QStringLiteral("1,2,3"), QStringLiteral("a,b,c,d"), QStringLiteral("1,2,0,5")}) {
        // The last text does hold four numbers, but with 0 in third place they make no valid
        // rectangle, and it has to be refused like the other two.
        reg.writeAsString(QivKeyApplicationGeometry, bad);
        EXPECT_FALSE(QivReadMainWindowSettings(reg).Geometry.isValid()) << bad.toStdString();
    }
    // Takes back the uncommitted writes of this test, the unreadable place among them, so that
    // they do not reach the next reader of the register.
    QIVFdmMain->OracleDBServices()->Rollback();
}

TEST_F(MainWindowTest, MenusToolBarsAndShortcuts)
{
    NewMain();
    // The administration menu is there for administrators only; the demo user is none.
    EXPECT_FALSE(main->MenuAdministrasjon->menuAction()->isVisible());
    EXPECT_FALSE(main->MenuDeveloper->menuAction()->isVisible());
    EXPECT_FALSE(main->MenuInnstillinger->menuAction()->isVisible());

    // The whole list is compared, so an added, missing or moved entry fails just as a changed
    // text, access key or shortcut does.
    EXPECT_EQ(Items(BarMenu(QStringLiteral("&Arkiv"))),
              (QStringList{QStringLiteral("&Utforsker"), QStringLiteral("-"), QStringLiteral("&Åpne..."),
                           QStringLiteral("Lagre i liste ..."), QStringLiteral("-"), QStringLiteral("Endre &passord"),
                           QStringLiteral("-"), QStringLiteral("&Avslutt")}));
    EXPECT_EQ(Items(BarMenu(QStringLiteral("&Rediger"))),
              (QStringList{QStringLiteral("&Gjør om Ctrl+Z"), QStringLiteral("&Angre gjør om Ctrl+Y"), QStringLiteral("-"),
                           QStringLiteral("Klipp &ut Ctrl+X"), QStringLiteral("&Kopier Ctrl+C"),
                           QStringLiteral("&Lim inn Ctrl+V"), QStringLiteral("-"), QStringLiteral("&Velg alle Ctrl+A")}));
    EXPECT_EQ(Items(BarMenu(QStringLiteral("V&is"))),
              (QStringList{QStringLiteral("Vis &navigator"), QStringLiteral("Vis &funksjonsknapper"),
                           QStringLiteral("Vis &vindusknapper"), QStringLiteral("Vis &statusfelt")}));
    // This menu is hidden for the demo user, but Items lists it all the same, so its contents can
    // be checked without logging on as an administrator.
    EXPECT_EQ(Items(main->MenuAdministrasjon),
              (QStringList{QStringLiteral("&Brukere .."), QStringLiteral("-"), QStringLiteral("&Moduler .."),
                           QStringLiteral("-"), QStringLiteral("Send driftsmelding...")}));
    EXPECT_FALSE(main->ActionUsers->isEnabled());
    EXPECT_EQ(Items(main->MenuDeveloper),
              (QStringList{QStringLiteral("ActionDisplayDeveloperAid Ctrl+Alt+D"), QStringLiteral("-"),
                           QStringLiteral("ActionReloadViewers Ctrl+Alt+R"), QStringLiteral("ActionResetMessages Ctrl+Alt+M"),
                           QStringLiteral("ActionViewStopWatch Ctrl+Alt+S")}));
    EXPECT_EQ(Items(BarMenu(QStringLiteral("&Vindu"))),
              (QStringList{QStringLiteral("Over&lappe"), QStringLiteral("Ordne &horisontalt"), QStringLiteral("Ordne &vertikalt"),
                           QStringLiteral("-"), QStringLiteral("&Lukk Ctrl+F4")}));
    // Items shows only Ctrl+F4 for this action, so the second key, Ctrl+W, has to be checked on
    // the action itself.
    EXPECT_EQ(main->ActionCloseChild->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)}));
    EXPECT_EQ(Items(BarMenu(QStringLiteral("&Hjelp"))),
              (QStringList{QStringLiteral("&Innhold"), QStringLiteral("&Søk etter emne"), QStringLiteral("Hjelp &for hjelp"),
                           QStringLiteral("-"), QStringLiteral("&Om...")}));
    // Group indexes: Arkiv 0, Rediger 1, Vis 3, the others 50.
    EXPECT_EQ(QivMenuGroupIndex(main->MenuArkiv), 0);
    EXPECT_EQ(QivMenuGroupIndex(main->MenuRediger), 1);
    EXPECT_EQ(QivMenuGroupIndex(main->MenuVis), 3);
    for (QMenu* m : {main->MenuInnstillinger, main->MenuAdministrasjon, main->MenuDeveloper, main->MenuVindu, main->MenuHjelp})
        EXPECT_EQ(QivMenuGroupIndex(m), 50) << m->title().toStdString();
    // Hints: the short part as tool tip, the long part in the status bar.
    EXPECT_EQ(main->ActionOpen->toolTip(), QStringLiteral("Åpne"));
    EXPECT_EQ(main->ActionOpen->statusTip(), QStringLiteral("Åpne liste eller søkeskjema"));
    EXPECT_EQ(main->ActionUndo->statusTip(), QStringLiteral("Gjør om siste endring"));
    EXPECT_EQ(main->ActionTileVertical->statusTip(), QStringLiteral("Ordne vindauga vertilkalt"));
    // The object viewers' next and previous.
    EXPECT_EQ(main->ActionNextObject->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Right));
    EXPECT_EQ(main->ActionPreviousObject->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
    // The tool bars.
    EXPECT_EQ(main->ToolBarButtons->actions(),
              (QList<QAction*>{main->ActionCut, main->ActionCopy, main->ActionPaste, main->ToolBarButtons->actions()[3],
                               main->ActionUndo, main->ActionRedo}));
    // The order differs from the window menu: here vertical stands before horizontal.
    EXPECT_EQ(main->ToolBarWindows->actions(),
              (QList<QAction*>{main->ActionCascade, main->ActionTileVertical, main->ActionTileHorizontal}));
    EXPECT_EQ(main->ButtonOpen->menu(), main->PMOpenedLists);
    EXPECT_EQ(main->ButtonSave->menu(), main->PMSavedLists);
    // The explorer and the open dialog are at hand; saving in a list waits for a window that saves.
    EXPECT_TRUE(main->ActionExplorer->isEnabled());
    EXPECT_TRUE(main->ActionOpen->isEnabled());
    // Brings the target actions up to date at once, so that the next line reads a state worked out
    // for the present situation, with no window open.
    TQivTargetAction::UpdateAll();
    EXPECT_FALSE(main->ActionSaveInList->isEnabled());

    // Ctrl+Alt+D shows the developer menu, also while it is hidden.
    QTest::keyClick(main, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(main->MenuDeveloper->menuAction()->isVisible());
    // The action is a switch: the key press above turned the menu on, and this second use turns it
    // off again.
    main->ActionDisplayDeveloperAid->trigger();
    EXPECT_FALSE(main->MenuDeveloper->menuAction()->isVisible());

    // The status bar: half and a third of its width; the hint in panel 0.
    main->resize(900, 600);
    // A resize reaches the panels only as events are processed, so the width is polled. With a
    // status bar 900 wide the panels become 450 and 300. Panel 1 can be read directly afterwards,
    // as panel 0 already has its new width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (main->Panel(0)->width()) == (main->StatusBar->width() / 2); })) << "main->Panel(0)->width() == main->StatusBar->width() / 2";
    EXPECT_EQ(main->Panel(1)->width(), main->StatusBar->width() / 3);
    // The task bar stands under the control bar, across the window; the navigator's place under it.
    EXPECT_EQ(main->TaskBar->Form(), main->MDIClient);
    EXPECT_EQ(main->TaskBar->height(), 26);
    EXPECT_EQ(main->dockWidgetArea(main->NavigatorDock), Qt::LeftDockWidgetArea);
    // Vertical positions grow downwards, so the task bar stands above the navigator when its
    // bottom edge has the smaller number. The docks get their places from the layout, hence the
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(main->TaskBarDock->geometry().bottom() < main->NavigatorDock->geometry().top()); })) << "main->TaskBarDock->geometry().bottom() < main->NavigatorDock->geometry().top()";
}

TEST_F(MainWindowTest, AnAdministratorSeesTheAdministrationMenu)
{
    // SetUp has already logged on the ordinary user. That data module has to be freed before
    // another can start with a different user, and before NewMain makes a window that uses it.
    QivFreeMainDataModule();
    StartDataModule({}, KolvaneTest::User(QStringLiteral("kolvane_admin")));
    NewMain();
    EXPECT_TRUE(main->MenuAdministrasjon->menuAction()->isVisible());
}

TEST_F(MainWindowTest, ViewSwitchesAreKeptInTheRegister)
{
    NewMain();
    // First run: maximised, everything shown, the navigator 130 wide.
    EXPECT_TRUE(main->isMaximized());
    EXPECT_TRUE(main->StatusBarVisible());
    EXPECT_TRUE(main->ControlBarVisible());
    // The dock gets its width from the layout after the window is shown. Toggling before it has
    // reached 130 could start from another width and give the opposite result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (main->NavigatorWidth()) == (130); })) << "main->NavigatorWidth() == 130";

    // From 130, which is not below the limit of 30, the toggle goes to 0, and the check mark of
    // the action has to follow.
    main->ActionViewNavigator->trigger();
    EXPECT_EQ(main->NavigatorWidth(), 0);
    EXPECT_FALSE(main->ActionViewNavigator->isChecked());
    main->ActionViewStatusBar->trigger();
    EXPECT_FALSE(main->StatusBarVisible());
    main->ActionViewToolButtons->trigger();
    EXPECT_FALSE(main->ControlBarVisible());
    EXPECT_FALSE(main->ToolBarLists->isVisible());
    main->ActionViewToolButtons->trigger();
    EXPECT_TRUE(main->ControlBarVisible());
    // Hiding and showing must bring the tool bar back to its old area and not merely make it
    // visible.
    EXPECT_EQ(main->toolBarArea(main->ToolBarLists), Qt::TopToolBarArea);
    EXPECT_TRUE(main->ActionViewToolButtons->isChecked());
    // The user leaves the window smaller, in a place of his own.
    main->showNormal();
    // The place is set after showNormal, because a maximised window has its size from the screen.
    main->setGeometry(60, 50, 700, 500);
    // The window system may apply both changes later. Closing before that would store the old
    // state, and the second start below would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->isMaximized() && main->geometry().size() == QSize(700, 500); }));

    // Closing writes the settings, committed; the next start reads them.
    EXPECT_TRUE(main->close());
    // Asks the table by SQL and not through the register object, so the value is seen as stored: 0
    // for the hidden navigator, under a key in small letters.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT verdi FROM pk_register.register WHERE brukernavn = "
                                                      "'KOLVANE' AND egenskap = 'qivapplicationviewnavigator'")),
              QStringLiteral("0"));
    // The second start has to show the sum of the changes: navigator and status bar were switched
    // once and stay hidden, the tool buttons were switched twice and are shown.
    NewMain();
    EXPECT_FALSE(main->isMaximized());
    EXPECT_EQ(main->geometry(), QRect(60, 50, 700, 500));
    EXPECT_EQ(main->NavigatorWidth(), 0);
    EXPECT_FALSE(main->StatusBarVisible());
    EXPECT_TRUE(main->ControlBarVisible());
    main->ActionViewNavigator->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (main->NavigatorWidth()) == (130); })) << "main->NavigatorWidth() == 130";
    EXPECT_TRUE(main->ActionViewNavigator->isChecked());
    // Closing has committed its settings, so a rollback could not remove them; they have to be
    // deleted and committed anew.
    ClearSettings();
}

// A place and size kept from a screen of more room (or from a smaller scale: 1360 x 850 left at
// 100 % is 2040 x 1275 at 150 %) opens within the room its screen leaves, frame and title bar
// included; a place that fits stays as it was.
TEST_F(MainWindowTest, TheWindowOpensWithinItsScreen)
{
    // The cases are worked out from the screen the test runs on, so they hold at any resolution.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // On an area of 1920 x 1040 at 0,0 the first place is 3264 x 1768, too large both ways. The
    // second is 960 x 520 at 959,693: small enough, but its bottom would lie at 1212, below the
    // last row 1039, so it has to be moved. The third, 960 x 520 at 40,60, fits and leaves room
    // above for a title bar.
    const struct {
        QRect kept;
        bool staysAsItWas;
    } cases[] = {
        {QRect(area.topLeft() + QPoint(60, 50), area.size() * 1.7), false},
        {QRect(area.bottomRight() - QPoint(area.width() / 2, area.height() / 3), area.size() / 2), false},
        {QRect(area.topLeft() + QPoint(40, 60), area.size() / 2), true},
    };
    IQiv_DBregister& reg = *QIVFdmMain->DBRegister();
    for (const auto& c : cases) {
        TQivMainWindowSettings kept;
        // A maximised window would fill the screen whatever place was kept, and the case would
        // test nothing.
        kept.Maximized = false;
        kept.Geometry = c.kept;
        QivWriteMainWindowSettings(reg, kept);
        QIVFdmMain->OracleDBServices()->Commit();
        NewMain();
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->isVisible(); }));
        EXPECT_FALSE(main->isMaximized());
        // The kept place is that of the contents, without frame and title bar. Comparing
        // frameGeometry catches a window whose contents fit while its title bar lies outside the
        // screen.
        EXPECT_TRUE(area.contains(main->frameGeometry()))
            << c.kept.x() << "," << c.kept.y() << " " << c.kept.width() << "x" << c.kept.height() << " opens at "
            << main->frameGeometry().x() << "," << main->frameGeometry().y() << " " << main->frameGeometry().width()
            << "x" << main->frameGeometry().height();
        // Being inside the screen is not enough here: a place that fits must come back to the
        // pixel.
        if (c.staysAsItWas) {
            EXPECT_EQ(main->geometry(), c.kept);
        }
        main->hide();
    }
    ClearSettings();
}

// The three help items open the guide the program carries in one window, each at its own part.
TEST_F(MainWindowTest, HelpOpensTheGuideAtEachItemsPart)
{
    // ShowHelp finds the name of its file in this property. It belongs to the application and not
    // to the window, so it outlives the test and is set back at the end.
    qApp->setProperty("helpFile", QivHelpFile);
    NewMain();
    main->ActionHelpContents->trigger();
    ASSERT_EQ(main->MDIChildren().size(), 1);
    QMdiSubWindow* sub = main->MDIChildren().first();
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Hjelp"));
    auto* view = qobject_cast<TQivObjectViewHTML*>(sub->widget());
    ASSERT_NE(view, nullptr);
    QTextBrowser* browser = view->FrameBrowser();
    // This heading belongs to a later part, so finding it at once shows that the whole guide is
    // loaded as one document and that the help items only move within it.
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Slik bruker du hjelpen")));
    // The height of the viewport and the scroll position count for the checks below only once the
    // window is laid out and visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->isVisible(); }));
    // Whether the heading (the last text of its words: the contents list names it before) stands
    // whole in the part of the page shown.
    auto shown = [browser](const QString& AHeading) {
        // The search runs backwards from the end so that it meets the heading itself before the
        // same words in the contents list.
        QTextCursor end(browser->document());
        end.movePosition(QTextCursor::End);
        const QTextCursor found = browser->document()->find(AHeading, end, QTextDocument::FindBackward);
        const QRectF block = browser->document()->documentLayout()->blockBoundingRect(found.block());
        const int top = browser->verticalScrollBar()->value();
        // Allows one pixel for rounding. A heading from 1200 to 1230 in a viewport 600 high counts
        // as shown for scroll positions 629 to 1201. A heading that is not found gives false.
        return !found.isNull() && block.top() >= top - 1 && block.bottom() <= top + browser->viewport()->height() + 1;
    };
    // The start may lie a little below 0, so a distance of up to one line of text is accepted.
    EXPECT_LE(browser->verticalScrollBar()->value(), browser->fontMetrics().height()) << "the contents from the start";
    // Guards the checks that follow: if the whole page fitted in the window, every heading would
    // be shown without any scrolling.
    EXPECT_FALSE(shown(QStringLiteral("Slik bruker du hjelpen"))) << "the page is longer than the window";

    main->ActionHelpOnHelp->trigger();
    EXPECT_EQ(main->MDIChildren().size(), 1) << "the window open already comes forward";
    EXPECT_TRUE(shown(QStringLiteral("Slik bruker du hjelpen")));
    main->ActionHelpTopicSearch->trigger();
    EXPECT_TRUE(shown(QStringLiteral("Emner fra A til Å")));
    main->ActionHelpContents->trigger();
    EXPECT_LE(browser->verticalScrollBar()->value(), browser->fontMetrics().height());

    // Without a help file the user is told which one is missing.
    qApp->setProperty("helpFile", QStringLiteral("finnes-ikke.hlp"));
    // The missing file is reported to the user in a message that names it, and the caller gets
    // null instead of a window.
    EXPECT_EQ(main->ShowHelp(QStringLiteral("innhold")), nullptr);
    EXPECT_EQ(messages(), QStringList(QStringLiteral("Fant ikke hjelpefila «finnes-ikke.hlp».")));
    qApp->setProperty("helpFile", QivHelpFile);
}

// A child that will not close.
class TStubbornForm : public QWidget {
public:
    // True from the start; the test sets it to false when the child is to let itself be closed.
    bool refuse = true;

protected:
    // An ignored close event makes close() return false, and the QMdiSubWindow around the widget
    // then stays open too.
    void closeEvent(QCloseEvent* AEvent) override
    {
        if (refuse)
            AEvent->ignore();
        else
            AEvent->accept();
    }
};

// Ctrl+F4 and Ctrl+W close the active window, as "Lukk" in the window menu does; with no window
// left there is nothing to close.
TEST_F(MainWindowTest, TheActiveWindowClosesByItsKeysAndTheWindowMenu)
{
    NewMain();
    // A QPointer becomes null when its object is deleted, which is how the test sees that a window
    // is really gone and not just hidden.
    QList<QPointer<QMdiSubWindow>> children;
    for (int i = 0; i < 3; ++i) {
        // A line edit takes the focus and handles many keys itself, so the shortcuts are tested
        // where the user would be typing.
        auto* edit = new QLineEdit;
        QMdiSubWindow* child = main->MDIClient->addSubWindow(edit);
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
        children << child;
    }
    // Sends the key to the widget inside the child, as typing does, and not to the main window.
    // Activation and focus come first, since the command closes whichever child is active.
    const auto closesByKey = [&](QMdiSubWindow* AChild, const QKeyCombination& AKey) {
        main->MDIClient->setActiveSubWindow(AChild);
        AChild->widget()->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == AChild->widget(); }));
        QTest::keyClick(AChild->widget(), AKey.key(), AKey.keyboardModifiers());
    };
    closesByKey(children[0], Qt::CTRL | Qt::Key_F4);
    // Qt puts off the deletion of a window closed this way until the event loop runs, so the
    // pointer has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return children[0].isNull(); }));
    closesByKey(children[1], Qt::CTRL | Qt::Key_W);
    EXPECT_TRUE(QTest::qWaitFor([&] { return children[1].isNull(); }));
    EXPECT_EQ(main->MDIChildren().size(), 1);
    // Makes the last child active explicitly, so the check of the menu command does not depend on
    // which window Qt chose after the two closings.
    main->MDIClient->setActiveSubWindow(children[2]);
    EXPECT_TRUE(main->ActionCloseChild->isEnabled());
    main->ActionCloseChild->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return children[2].isNull(); }));
    EXPECT_TRUE(main->MDIChildren().isEmpty());
    EXPECT_FALSE(main->ActionCloseChild->isEnabled());
}

// The picture windows are children of the main window like any other: Ctrl+F4 and "Lukk" close
// them.
TEST_F(MainWindowTest, ThePictureWindowsCloseByTheKeysAndTheWindowMenu)
{
    NewMain();
    QPointer<TfrmImageViewerV2> viewer = TfrmImageViewerV2::VisDeg(true);
    ASSERT_TRUE(viewer);
    // Taken while the viewer lives: once it is deleted there is no way from it to its frame. Both
    // are watched, as an empty frame left behind would also be wrong.
    QPointer<QMdiSubWindow> viewerFrame = qobject_cast<QMdiSubWindow*>(viewer->parentWidget());
    ASSERT_TRUE(viewerFrame) << "a child of the main window";
    EXPECT_EQ(main->MDIClient->activeSubWindow(), viewerFrame);
    viewer->ImageEnView1->setFocus();
    QTest::keyClick(viewer->ImageEnView1, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.isNull() && viewerFrame.isNull(); }));
    EXPECT_FALSE(TfrmImageViewerV2::ErAktiv());

    QPointer<TfrmMediumBildeViser> medium = TfrmMediumBildeViser::VisDeg();
    // The parent being a QMdiSubWindow shows that the window was placed inside the main window and
    // not opened on its own.
    ASSERT_TRUE(medium && qobject_cast<QMdiSubWindow*>(medium->parentWidget()));
    EXPECT_EQ(main->MDIClient->activeSubWindow(), medium->parentWidget());
    ASSERT_TRUE(main->ActionCloseChild->isEnabled());
    main->ActionCloseChild->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return medium.isNull(); }));
    EXPECT_TRUE(main->MDIChildren().isEmpty());
}

// One child gives way and one refuses, so the test shows both that the refusal is reported and
// what becomes of the other window.
TEST_F(MainWindowTest, ClosingStopsAtAChildThatStaysOpen)
{
    NewMain();
    auto* willGo = main->MDIClient->addSubWindow(new QWidget);
    willGo->setAttribute(Qt::WA_DeleteOnClose);
    willGo->show();
    auto* stubborn = new TStubbornForm;
    QMdiSubWindow* stays = main->MDIClient->addSubWindow(stubborn);
    stays->setAttribute(Qt::WA_DeleteOnClose);
    stays->show();
    ASSERT_EQ(main->MDIChildren().size(), 2);

    // EXPECT_THROW looks only at the type. The inner catch checks the text and throws the
    // exception on, for otherwise nothing would reach the macro.
    EXPECT_THROW(
        {
            try {
                main->UnloadViewers();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Kan ikke lukke alle vindu"));
                throw;
            }
        },
        Exception);
    // What was closed stays closed: the refusal of one child does not bring the other back.
    EXPECT_EQ(main->MDIChildren(), QList<QMdiSubWindow*>{stays});

    // Closing the program says so and stays open.
    user->Clear();
    // The same refusal that UnloadViewers throws as an exception reaches the user here as a
    // message, and close() returns false.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Kan ikke lukke alle vindu")});
    EXPECT_TRUE(main->isVisible());

    stubborn->refuse = false;
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(main->MDIChildren().isEmpty());
}

TEST_F(MainWindowTest, ReloadViewersAsksFirst)
{
    NewMain();
    QMdiSubWindow* child = main->MDIClient->addSubWindow(new QWidget);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->show();
    TScopedFakeInteraction asked;
    // The answer is laid ready first, because the question is put and answered while trigger()
    // runs.
    asked->AnswerButton(QStringLiteral("&Avbryt"));
    main->ActionReloadViewers->trigger();
    EXPECT_EQ(main->MDIChildren().size(), 1);
    asked->AnswerButton(QStringLiteral("&Lukk vindu"));
    main->ActionReloadViewers->trigger();
    EXPECT_TRUE(main->MDIChildren().isEmpty());
    // An ASSERT, since the lines below index into the list. Two messages means that both the
    // cancelled and the accepted attempt asked.
    ASSERT_EQ(asked->Messages().size(), 2);
    EXPECT_EQ(asked->Messages()[0].Caption, QStringLiteral("Initialiser fremviserer"));
    EXPECT_EQ(asked->Messages()[0].Text, QStringLiteral("Denne operasjonen vil lukke alle vindu."));

    // With no window open there is nothing to close and nothing to ask.
    main->ActionReloadViewers->trigger();
    // The count is still 2, so the third call put no question.
    EXPECT_EQ(asked->Messages().size(), 2);

    // Showing hidden messages again asks too.
    asked->AnswerButton(QStringLiteral("&Vis meldinger"));
    main->ActionResetMessages->trigger();
    EXPECT_EQ(asked->MessageTexts().last(), QStringLiteral("Vil du vise alle tidlegere skjulte meldinger?"));
}

TEST_F(MainWindowTest, ChangePasswordTellsTheOutcome)
{
    // The role is made only if it is missing, but its password is set back every time, because the
    // test changes it and a second run would otherwise fail to log on.
    KolvaneTest::AdminExec(QStringLiteral(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'KOLVANE_HOVUDPASSORD') THEN "
        "CREATE ROLE \"KOLVANE_HOVUDPASSORD\" LOGIN; END IF; END $$;"
        "ALTER ROLE \"KOLVANE_HOVUDPASSORD\" PASSWORD 'gammelt'; GRANT \"QIV_BRUKER\" TO \"KOLVANE_HOVUDPASSORD\";"));
    QivFreeMainDataModule();
    StartDataModule({}, KolvaneTest::User(QStringLiteral("kolvane_hovudpassord"), QStringLiteral("gammelt")));
    NewMain();
    TScopedFakeInteraction asked;
    // Cancelled: nothing changes, nothing is said.
    asked->AnswerForm<TQivChangePasswordRequest>([](TQivChangePasswordRequest&) { return false; });
    main->ActionChangePassword->trigger();
    EXPECT_TRUE(asked->Messages().isEmpty());

    asked->AnswerForm<TQivChangePasswordRequest>([](TQivChangePasswordRequest& r) {
        r.OldPassword = QStringLiteral("gammelt");
        // The apostrophe is there on purpose: put unescaped into an SQL literal, ny'tt would end
        // the text after "ny".
        r.NewPassword = r.Confirmation = QStringLiteral("ny'tt");
        return true;
    });
    // Answers the message that tells of the change, which comes up while the action is still
    // running.
    asked->AnswerButton(QivButton::OK);
    main->ActionChangePassword->trigger();
    EXPECT_EQ(asked->MessageTexts(), QStringList{QStringLiteral("Passordet er endret.")});
    // The session has to remember the new password as well, or a later logon made with its stored
    // one would be turned down.
    EXPECT_EQ(QIVFdmMain->listSession->LogonPassword(), QStringLiteral("ny'tt"));
    // The server takes the new password.
    TOracleSession check;
    // A fresh session with its own logon proves the change on the server; the session already open
    // would go on working with the old password.
    check.SetLogonUsername(QStringLiteral("kolvane_hovudpassord"));
    check.SetLogonPassword(QStringLiteral("ny'tt"));
    check.SetLogonDatabase(KolvaneTest::Database());
    EXPECT_NO_THROW(check.LogOn());
}

TEST_F(MainWindowTest, BroadcastMessageIsBound)
{
    QivFreeMainDataModule();
    StartDataModule({}, KolvaneTest::User(QStringLiteral("kolvane_admin")));
    NewMain();
    // The table may hold messages from earlier runs, so the test compares with the count before
    // and does not expect zero.
    const QString before = KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_session_info.driftsmelding"));
    TScopedFakeInteraction asked;
    // Only blanks: nothing is sent.
    asked->AnswerForm<TQivBroadcastMessageRequest>([](TQivBroadcastMessageRequest& r) {
        r.Message = QStringLiteral("   \n");
        return true;
    });
    main->ActionBroadcast->trigger();
    // Cancelled: nothing is sent either.
    asked->AnswerForm<TQivBroadcastMessageRequest>([](TQivBroadcastMessageRequest& r) {
        r.Message = QStringLiteral("Ikke send");
        // The text is filled in but the form is cancelled, so it is the answer and not an empty
        // message that stops the sending.
        return false;
    });
    main->ActionBroadcast->trigger();
    // One comparison covers both attempts, the blank and the cancelled one.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_session_info.driftsmelding")), before);

    // A quote, and text that would end the block, arrive as they were written.
    const QString text = QStringLiteral("Databasen stoppes kl. 16 i dag');end;--");
    asked->AnswerForm<TQivBroadcastMessageRequest>([&](TQivBroadcastMessageRequest& r) {
        // Blanks before and a line break after are added here, while the checks below expect the
        // bare text: the ends are trimmed and the inside is left as it is.
        r.Message = QStringLiteral("  ") + text + QStringLiteral("\n");
        return true;
    });
    // Everybody who has the program open is shown it, the sender too.
    ASSERT_TRUE(QivDoaSessionMonitor()->WaitListening(30000));
    // The message comes back to this program as a dialog at a moment the test cannot fix, so
    // whatever is asked from here on is accepted.
    asked->AcceptEverything();
    main->ActionBroadcast->trigger();
    // The message travels by way of the server, so it is waited for up to ten seconds; on failure
    // the messages that did arrive are printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked->MessageTexts().contains(text); }, 10000))
        << asked->MessageTexts().join(u'|').toStdString();
    // The newest row is the one just sent, as the two attempts above added none.
    EXPECT_EQ(KolvaneTest::AdminSelect(
                  QStringLiteral("SELECT melding FROM qiv_session_info.driftsmelding ORDER BY id DESC LIMIT 1")),
              text);
    // Nothing of the main session's was committed with it, and it has nothing pending.
    EXPECT_FALSE(QIVFdmMain->mainSession->InTransaction());
}

TEST_F(MainWindowTest, ProcessorSpeedForTheStopWatch)
{
    int mhz = 0;
    // Where the speed cannot be read there is nothing to compare, and the test passes without
    // checking anything.
    if (QivReadProcessorMegaHertz(mhz)) {
        EXPECT_GT(mhz, 0);
        // StopWatch() is shared by the whole program, so its old value is kept here and put back
        // after the comparison.
        const int before = StopWatch()->ProcessorMegaHertz();
        QivInitializeMainWindowUnit();
        EXPECT_EQ(StopWatch()->ProcessorMegaHertz(), mhz);
        StopWatch()->SetProcessorMegaHertz(before);
    }
}

} // namespace
