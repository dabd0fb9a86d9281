// The main window's navigation against the demo database, as user KOLVANE: the navigator groups
// and their settings, opening lists, search forms and directories with window reuse, the ten
// recently used entries, shortcuts whose target is gone, the tools, the drop-downs of the open and
// save buttons and a new list made in the save dialog.
#include "ListTestSupport.h"

#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/widgets/QIV_ExplorerForm.h"
#include "basis/Qiv_DBregister.h"
#include "basis/QIV_ImageList.h"
#include "basis/widgets/Qiv_Actions.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/QIV_SearchFormWindow.h"
#include "forms/widgets/Qiv_StandardBrowseImplementation.h"
#include "contract/QIV_Application.h"
#include "contract/QIV_EventHandlers.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/QIV_DBListOpenDialog.h"
#include "contract/QIV_ListActions.h"
#include "shell/widgets/QIV_ExplorerOutBar.h"

#include <QApplication>
#include <QMenuBar>
#include <QTreeView>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QMenu>
#include <QTest>

namespace {

class MainNavigatorTest : public ListsClientTest {
protected:
    void SetUp() override
    {
        ListsClientTest::SetUp();
        QivInstallStandardBrowseImplementation();
    }
    void TearDown() override
    {
        delete main;
        main = nullptr;
        QivRemoveStandardBrowseImplementation();
        ListsClientTest::TearDown();
    }
    TFormMain* NewMain()
    {
        delete main;
        main = new TFormMain;
        main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        return main;
    }
    QStringList Groups() const
    {
        QStringList captions;
        for (int i = 0; i < main->QivDirectoryDCOutBar->GroupCount(); ++i)
            captions << main->QivDirectoryDCOutBar->itemText(i);
        return captions;
    }
    QStringList GroupItems(int AIndex) const
    {
        QStringList items;
        TQivDirectoryDCOutBarVertListView* group = main->QivDirectoryDCOutBar->Group(AIndex);
        for (int r = 0; r < group->ListModel()->rowCount(); ++r)
            items << group->ListModel()->NodeAt(r)->Caption();
        return items;
    }
    TQivDirectoryContentObject* GroupItem(int AGroup, const QString& ACaption) const
    {
        TQivDirectoryDCOutBarVertListView* group = main->QivDirectoryDCOutBar->Group(AGroup);
        for (int r = 0; r < group->ListModel()->rowCount(); ++r)
            if (group->ListModel()->NodeAt(r)->Caption() == ACaption)
                return group->ListModel()->NodeAt(r);
        return nullptr;
    }
    // The operation as a user chooses it on the node.
    bool Run(TQivDirectoryContentObject* ANode, const QString& AnOperation)
    {
        TQivDirectoryOperation operation(AnOperation, AnOperation);
        bool handled = false;
        main->OnObjectOperation(nullptr, ANode, handled, &operation);
        return handled;
    }
    TQivDBSelectionObject* List(const QString& AName) { return selection()->GetSelectionObjectFromId(ListId(AName)); }
    // What the windows show: "list <name>" or "table <id>".
    QStringList Windows() const
    {
        QStringList shown;
        for (QMdiSubWindow* child : main->MDIChildren())
            if (auto* form = dynamic_cast<IQivSearchFormWindow*>(child->widget())) {
                const QivRef<IQivDBList> list = form->CurrentList();
                shown << (list ? QStringLiteral("list ") + list->GetName()
                               : QStringLiteral("table %1").arg(form->GetCurrentTable()->ID()));
            } else if (qobject_cast<TQivDirectoryExplorer*>(child->widget())) {
                shown << QStringLiteral("explorer");
            }
        return shown;
    }
    QStringList RecentlyUsed() const { return ContentCaptions(main->LastAccessedDirectory()); }
    TFormMain* main = nullptr;
};

TEST_F(MainNavigatorTest, TheUsersGroupsAndTheDirectoriesAddedToThem)
{
    const int registrering = DirId(QStringLiteral("Registrering"));
    QIVFdmMain->DBRegister()->writeAsString(QivKeyApplicationNavigatorDirectories,
                                           QStringLiteral("#%1#abc#987654").arg(registrering));
    QIVFdmMain->OracleDBServices()->Commit();
    NewMain();
    // The navigator, the directory of the settings (the piece that is no number and the directory
    // that does not exist are left out), the recently used entries, the tools.
    EXPECT_EQ(Groups(), (QStringList{QStringLiteral("Navigator"), QStringLiteral("Registrering"),
                                     QStringLiteral("Sist brukt"), QStringLiteral("Verktøy")}));
    EXPECT_TRUE(GroupItems(0).contains(QStringLiteral("Fotokort")));
    EXPECT_FALSE(GroupItems(0).contains(QStringLiteral("Sist brukt"))) << "the navigator's directories are hidden";
    EXPECT_EQ(GroupItems(1), ContentCaptions(selection()->GetDirectoryFromId(registrering)));
    EXPECT_EQ(GroupItems(1).size(), 4);
    EXPECT_EQ(GroupItems(2).size(), 3);
    EXPECT_EQ(GroupItems(3), (QStringList{QStringLiteral("Utforsker"), QStringLiteral("Endre passord"), QStringLiteral("SQL-vindu")}));
    // The tests' database is a test database: every group red to maroon.
    ASSERT_TRUE(QIVFdmMain->fUsingTestDB);
    const QGradient* gradient = main->QivDirectoryDCOutBar->Group(3)->Background().gradient();
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->stops().first().second, QColor(255, 0, 0));

    // A dropped list is no group; a dropped directory becomes one after the open group.
    auto dragOf = [&](TQivDirectoryContentObject* ANode) {
        auto* drag = new TQivDirectoryObjectDragObject(main);
        drag->Objects().append(ANode->InterfacedContentObject());
        return std::unique_ptr<TQivDirectoryObjectDragObject>(drag);
    };
    EXPECT_FALSE(main->QivDirectoryDCOutBarDragDrop(main->QivDirectoryDCOutBar, dragOf(List(QStringLiteral("Bryllup"))).get()));
    EXPECT_EQ(Groups().size(), 4);
    auto* gjenstandar = selection()->GetDirectoryFromId(DirId(QStringLiteral("Gjenstandar")));
    ASSERT_TRUE(gjenstandar);
    EXPECT_TRUE(main->QivDirectoryDCOutBarDragDrop(main->QivDirectoryDCOutBar, dragOf(gjenstandar).get()));
    EXPECT_EQ(Groups().at(1), QStringLiteral("Gjenstandar"));
    EXPECT_EQ(main->QivDirectoryDCOutBar->ActiveGroupIndex(), 1);
    EXPECT_EQ(GroupItems(1).size(), 3);
    // One shown already is not added again.
    main->QivDirectoryDCOutBarDragDrop(main->QivDirectoryDCOutBar, dragOf(gjenstandar).get());
    EXPECT_EQ(Groups().size(), 5);

    // The navigator's menu takes away the groups a user added, and only those.
    emit main->OutBarPopupMenu->aboutToShow();
    QStringList items;
    for (QAction* a : main->OutBarPopupMenu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("&Fjern «Gjenstandar» fra navigator"),
                                  QStringLiteral("&Fjern «Registrering» fra navigator")}));
    main->OutBarPopupMenu->actions().first()->trigger();
    EXPECT_EQ(Groups(), (QStringList{QStringLiteral("Navigator"), QStringLiteral("Registrering"),
                                     QStringLiteral("Sist brukt"), QStringLiteral("Verktøy")}));

    // Closing keeps the added directories.
    main->close();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select verdi from pk_register.register where brukernavn = 'KOLVANE' "
                                                      "and egenskap = 'qivapplicationnavigatordirectories'")),
              QStringLiteral("#%1").arg(registrering));
}

// The open group shows its first icons when the window opens and after another group was open;
// what does not fit scrolls in the group's own list, never the group's page in the bar.
TEST_F(MainNavigatorTest, TheOpenGroupShowsItsFirstIcons)
{
    NewMain();
    TQivDirectoryDCOutBar* bar = main->QivDirectoryDCOutBar;
    const auto firstIconInSight = [&] {
        TQivDirectoryDCOutBarVertListView* group = bar->Group(bar->ActiveGroupIndex());
        QListView* list = group->ListView();
        if (!group->isVisible() || list->model()->rowCount() == 0)
            return false;
        // The page of the bar that holds the group.
        QWidget* page = group->parentWidget();
        const QRect first = list->visualRect(list->model()->index(0, 0));
        const QRect seen(list->viewport()->mapTo(page, first.topLeft()), first.size());
        return first.top() >= 0 && page->rect().contains(seen);
    };
    ASSERT_GT(GroupItems(0).size(), 5);
    EXPECT_TRUE(QTest::qWaitFor(firstIconInSight, 5000)) << "Navigator";
    TQivDirectoryDCOutBarVertListView* navigator = bar->Group(0);
    EXPECT_LE(navigator->height(), navigator->parentWidget()->height());

    // Lower than its icons: still its first icons, and its own list scrolls to the others.
    main->resize(main->width(), 360);
    EXPECT_TRUE(QTest::qWaitFor(firstIconInSight, 5000)) << "lower";
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigator->ListView()->verticalScrollBar()->maximum() > 0; }, 5000));
    EXPECT_LE(navigator->height(), navigator->parentWidget()->height());

    bar->SetActiveGroupIndex(bar->GroupCount() - 1);
    EXPECT_TRUE(QTest::qWaitFor(firstIconInSight, 5000)) << "Verktøy";
    bar->SetActiveGroupIndex(0);
    EXPECT_TRUE(QTest::qWaitFor(firstIconInSight, 5000)) << "Navigator again";
}

// A search form's shortcut shows its table's own picture, its mark in a corner of it.
TEST_F(MainNavigatorTest, ShortcutsShowThePicturesOfTheirTables)
{
    NewMain();
    TQivDirectoryDCOutBarVertListView* group = main->QivDirectoryDCOutBar->Group(0);
    TImageList* pictures = controller()->LargeImages();
    int checked = 0;
    for (int r = 0; r < group->ListModel()->rowCount(); ++r) {
        auto* node = dynamic_cast<TQivDBSelectionObject*>(group->ListModel()->NodeAt(r));
        TQivMetaData_Table* table = node ? controller()->MetaData()->FindTableByID(node->TableId()) : nullptr;
        if (!table || node->ShortcutType() != QivShortcutSearchForm)
            continue;
        const QIcon icon = group->ListModel()->data(group->ListModel()->index(r, 0), Qt::DecorationRole).value<QIcon>();
        const QSize size(pictures->Width(), pictures->Height());
        const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage own = pictures->Pixmap(table->ImageIndex()).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), own.size()) << node->Caption().toStdString();
        // The upper half and the right half are the table's picture; the mark is in the lower left.
        EXPECT_EQ(shown.copy(0, 0, size.width(), size.height() / 2), own.copy(0, 0, size.width(), size.height() / 2))
            << node->Caption().toStdString();
        EXPECT_EQ(shown.copy(size.width() / 2, 0, size.width() / 2, size.height()),
                  own.copy(size.width() / 2, 0, size.width() / 2, size.height()))
            << node->Caption().toStdString();
        EXPECT_NE(shown, own) << "the shortcut's mark is drawn: " << node->Caption().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 3) << "Fotokort, Stader, Personar, Dokumentkort";
}

// "Lagre i liste" follows the window with the marked rows, not the control that has the focus:
// reached from the keyboard (the focus in the menu bar) it is enabled and saves the rows there,
// the status bar saying where they went.
TEST_F(MainNavigatorTest, SaveInListFollowsTheWindowWithTheRowsFromTheKeyboard)
{
    NewMain();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_TRUE(Run(GroupItem(0, QStringLiteral("Fotokort")), QivDirectoryOperationOpen));
    TfrmObjektRedigering* form = nullptr;
    for (QMdiSubWindow* child : main->MDIChildren())
        if (auto* f = qobject_cast<TfrmObjektRedigering*>(child->widget()))
            form = f;
    ASSERT_TRUE(form);
    form->acExecuteSearch->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Searching(); }, 30000));
    QTreeView* grid = form->Grid1->View();
    ASSERT_GE(grid->model()->rowCount(), 2);
    grid->setFocus();
    grid->selectionModel()->select(QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    TQivTargetAction::UpdateAll();
    EXPECT_TRUE(main->ActionSaveInList->isEnabled()) << "the grid has the focus";

    // Alt gives the menu bar the focus; the navigator's list is another control outside the form.
    QTest::keyClick(grid, Qt::Key_Alt);
    if (QApplication::focusWidget() != main->menuBar())
        main->menuBar()->setFocus(Qt::MenuBarFocusReason);
    for (QWidget* elsewhere : {static_cast<QWidget*>(main->QivDirectoryDCOutBar->Group(0)->ListView()),
                               static_cast<QWidget*>(main->menuBar())}) {
        elsewhere->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), elsewhere);
        TQivTargetAction::UpdateAll();
        EXPECT_TRUE(main->ActionSaveInList->isEnabled()) << elsewhere->metaObject()->className();
    }

    // Chosen from the menu: a new list, named in the dialog, gets the marked rows.
    user->AnswerForm<TQivDirectoryDialogRequest>([&](TQivDirectoryDialogRequest& r) {
        r.Dialog->SetDirectory(main->HomeDirectory());
        for (int i = 0; i < r.Dialog->CountFilters(); ++i)
            if (auto* filter = dynamic_cast<TQivDirectoryFilterSaveInListOfTableType*>(r.Dialog->Filters(i));
                filter && filter->ListType() == 0)
                r.Dialog->SelectFilter(filter);
        static_cast<TQivDirectorySaveDialog*>(r.Dialog)->SetObjectName(QStringLiteral("Fra tastaturet"));
        return true;
    });
    main->ActionSaveInList->trigger();
    const QString saved = QStringLiteral("Lagre i liste ferdig: 2 av 2 objekter lagret i lista «Fra tastaturet»");
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->StatusBar->currentMessage() == saved; }, 30000))
        << main->StatusBar->currentMessage().toStdString();
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__listedata where liste_id = :id"),
                   ListId(QStringLiteral("Fra tastaturet"))),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(user->Unanswered(), 0);
}

// The open action is a list action: the search form that becomes active gives its table to the
// list-open dialog the action holds, which is activated again and filters nothing by it.
TEST_F(MainNavigatorTest, TheActiveSearchFormsTableGoesToTheListDialogOfTheOpenAction)
{
    NewMain();
    auto* action = qobject_cast<TQivListAction*>(main->ActionOpen);
    ASSERT_TRUE(action);
    TQivDBListOpenDialog* dialog = QIVFdmMain->QivDBListOpenDialog;
    ASSERT_EQ(action->Dialog(), static_cast<IQivListOpenDialog*>(dialog));
    dialog->SetActive(false);
    const QString query = dialog->BuildListQuery();

    ASSERT_TRUE(Run(GroupItem(0, QStringLiteral("Fotokort")), QivDirectoryOperationOpen));
    QMdiSubWindow* cards = main->MDIClient->activeSubWindow();
    ASSERT_TRUE(cards);
    EXPECT_EQ(dialog->TableId(), 101);
    EXPECT_TRUE(dialog->Active()) << "activated again";
    EXPECT_EQ(dialog->BuildListQuery(), query) << "the table filters nothing";
    ASSERT_TRUE(Run(GroupItem(0, QStringLiteral("Stader")), QivDirectoryOperationOpenNew));
    EXPECT_EQ(dialog->TableId(), 103);
    main->MDIClient->setActiveSubWindow(cards);
    EXPECT_EQ(dialog->TableId(), 101);

    // Any other action, or a list action without a dialog, is left alone.
    QAction plain;
    SetListActionTableId(&plain, 5);
    SetListActionTableId(nullptr, 5);
    TQivListAction empty(QStringLiteral("Tom"));
    EXPECT_EQ(empty.Dialog(), nullptr);
    SetListActionTableId(&empty, 5);
    EXPECT_EQ(dialog->TableId(), 101);
    SetListActionTableId(action, 104);
    EXPECT_EQ(dialog->TableId(), 104);
}

TEST_F(MainNavigatorTest, AListOrATableOpenedAgainBringsItsWindowForward)
{
    NewMain();
    TQivDBSelectionObject* seterliv = List(QStringLiteral("Seterliv"));
    ASSERT_TRUE(seterliv);
    EXPECT_TRUE(Run(seterliv, QivDirectoryOperationOpen));
    EXPECT_EQ(Windows(), QStringList{QStringLiteral("list Seterliv")});
    // The first window opened fills the area.
    EXPECT_TRUE(main->MDIClient->activeSubWindow()->isMaximized());
    EXPECT_TRUE(Run(seterliv, QivDirectoryOperationOpen));
    EXPECT_EQ(Windows().size(), 1);
    EXPECT_TRUE(Run(seterliv, QivDirectoryOperationOpenNew));
    EXPECT_EQ(Windows(), (QStringList{QStringLiteral("list Seterliv"), QStringLiteral("list Seterliv")}));

    // The search form of the table: the windows that show lists of it are not it.
    TQivDirectoryContentObject* fotokort = GroupItem(0, QStringLiteral("Fotokort"));
    ASSERT_TRUE(fotokort);
    EXPECT_TRUE(Run(fotokort, QivDirectoryOperationOpen));
    EXPECT_EQ(Windows().size(), 3);
    EXPECT_EQ(Windows().last(), QStringLiteral("table 101"));
    // Another window in front, then the table again: its window comes forward.
    main->MDIClient->setActiveSubWindow(main->MDIChildren().first());
    EXPECT_TRUE(Run(fotokort, QivDirectoryOperationOpen));
    EXPECT_EQ(Windows().size(), 3);
    EXPECT_EQ(main->MDIClient->activeSubWindow(), main->MDIChildren().last());

    // A shortcut to a list opens the list.
    TQivDirectoryContentObject* nyregistrerte = GroupItem(0, QStringLiteral("Nyregistrerte fotokort"));
    ASSERT_TRUE(nyregistrerte);
    EXPECT_TRUE(Run(nyregistrerte, QivDirectoryOperationOpen));
    EXPECT_EQ(Windows().last(), QStringLiteral("list Nyregistrerte fotokort"));

    // Each was recorded among the recently used entries, the list once.
    const QStringList recent = RecentlyUsed();
    EXPECT_EQ(recent.count(QStringLiteral("Seterliv")), 1);
    EXPECT_EQ(recent.count(QStringLiteral("Fotokort")), 1);
    EXPECT_EQ(recent.count(QStringLiteral("Nyregistrerte fotokort")), 1);
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where katalog_id = :id"),
                   main->LastAccessedDirectory()->DirectoryId()),
              QStringList{QString::number(recent.size())});
}

TEST_F(MainNavigatorTest, TheEleventhListMakesRoomWithoutAQuestion)
{
    // The demo's three entries, the oldest first.
    const int sist = DirId(QStringLiteral("Sist brukt"));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.liste SET endra = now() - interval '3 days' WHERE katalog_id = %1 AND namn = 'Bilete frå Lom';"
                                          "UPDATE lister.liste SET endra = now() - interval '2 days' WHERE katalog_id = %1 AND namn = 'Til korrektur';"
                                          "UPDATE lister.liste SET endra = now() - interval '1 days' WHERE katalog_id = %1 AND namn = 'Bryllup';")
                               .arg(sist));
    NewMain();
    ASSERT_EQ(RecentlyUsed().size(), 3);
    for (const char* name : {"Seterliv", "Slåttonn", "Tømmerfløting", "Smie og handverk", "Skiløparar", "17. mai",
                             "Jul på garden"})
        main->RememberListUse(Supports<IQivDBList>(List(QString::fromUtf8(name))->InterfacedContentObject()));
    ASSERT_EQ(RecentlyUsed().size(), 10);

    // The eleventh: the oldest goes, without a question.
    user->Clear();
    main->RememberListUse(Supports<IQivDBList>(List(QStringLiteral("Stabbur"))->InterfacedContentObject()));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    QStringList recent = RecentlyUsed();
    EXPECT_EQ(recent.size(), 10);
    EXPECT_FALSE(recent.contains(QStringLiteral("Bilete frå Lom")));
    EXPECT_TRUE(recent.contains(QStringLiteral("Stabbur")));
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where katalog_id = :id"), sist), QStringList{QStringLiteral("10")});

    // One of the ten is only touched: nothing goes, and it is no longer the oldest.
    TQivDBSelectionObject* korrektur = Child<TQivDBSelectionObject>(main->LastAccessedDirectory(), QStringLiteral("Til korrektur"));
    ASSERT_TRUE(korrektur);
    const QDateTime before = korrektur->Modified();
    main->RememberListUse(Supports<IQivDBList>(List(QStringLiteral("Til korrektur"))->InterfacedContentObject()));
    recent = RecentlyUsed();
    EXPECT_EQ(recent.size(), 10);
    EXPECT_TRUE(recent.contains(QStringLiteral("Til korrektur")));
    EXPECT_GT(korrektur->Modified(), before);
    main->RememberListUse(Supports<IQivDBList>(List(QStringLiteral("Hesteskyss"))->InterfacedContentObject()));
    EXPECT_FALSE(RecentlyUsed().contains(QStringLiteral("Bryllup")));
    EXPECT_TRUE(RecentlyUsed().contains(QStringLiteral("Til korrektur")));
}

TEST_F(MainNavigatorTest, AShortcutWhoseTargetIsGoneSaysSoAndOpensNothing)
{
    // Shortcuts in the navigator to a list, a directory and the search form of a table this
    // application does not have.
    const int navigator = Id(QStringLiteral("SELECT katalog_id FROM lister.katalog WHERE usr = 'KOLVANE' AND katalogtype = 'NAVIGATOR'"));
    const int directory = Id(QStringLiteral("INSERT INTO lister.katalog (forelder_id, namn, usr, modus) VALUES (%1, 'Tom katalog', "
                                            "'KOLVANE', 0) RETURNING katalog_id")
                                 .arg(Home(QStringLiteral("KOLVANE"))));
    const QString shortcut = QStringLiteral("INSERT INTO lister.liste (katalog_id, namn, usr, modus, tabell_id, snarvegtype, "
                                            "snarveg_til_liste_id, snarveg_til_katalog_id) VALUES (%1, '%2', 'KOLVANE', 0, %3, '%4', %5, %6)");
    KolvaneTest::AdminExec(shortcut.arg(navigator).arg(QStringLiteral("Til feler")).arg(QStringLiteral("NULL"), QivShortcutList)
                               .arg(ListId(QStringLiteral("Hardingfeler"))).arg(QStringLiteral("NULL")));
    KolvaneTest::AdminExec(shortcut.arg(navigator).arg(QStringLiteral("Til tom katalog")).arg(QStringLiteral("NULL"), QivShortcutDirectory)
                               .arg(QStringLiteral("NULL")).arg(directory));
    KolvaneTest::AdminExec(shortcut.arg(navigator).arg(QStringLiteral("Til ukjent søk")).arg(QStringLiteral("9876"), QivShortcutSearchForm)
                               .arg(QStringLiteral("NULL"), QStringLiteral("NULL")));
    NewMain();
    TQivDBSelectionDirectoryObject* shortcuts = main->NavigatorDirectory();
    auto* toList = Child<TQivDBSelectionObject>(shortcuts, QStringLiteral("Til feler"));
    auto* toDirectory = Child<TQivDBSelectionObject>(shortcuts, QStringLiteral("Til tom katalog"));
    auto* toTable = Child<TQivDBSelectionObject>(shortcuts, QStringLiteral("Til ukjent søk"));
    ASSERT_TRUE(toList && toDirectory && toTable);
    // The targets go meanwhile (another user's work, say).
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM lister.liste WHERE liste_id = %1").arg(ListId(QStringLiteral("Hardingfeler"))));
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM lister.katalog WHERE katalog_id = %1").arg(directory));

    EXPECT_EQ(ErrorOf([&] { main->OpenContentObject(toList, true); }), QivShortcutListGoneText);
    EXPECT_EQ(ErrorOf([&] { main->OpenContentObject(toDirectory, true); }), QivShortcutDirectoryGoneText);
    EXPECT_EQ(ErrorOf([&] { main->OpenContentObject(toTable, true); }), QivShortcutTableGoneText);
    EXPECT_TRUE(main->MDIChildren().isEmpty());
}

TEST_F(MainNavigatorTest, ToolsExplorerAndTheDropDownsOfTheListButtons)
{
    NewMain();
    // "Utforsker" among the tools opens the explorer at the root; exploring a directory uses it.
    EXPECT_TRUE(Run(GroupItem(2, QStringLiteral("Utforsker")), QivDirectoryOperationExplore));
    ASSERT_EQ(Windows(), QStringList{QStringLiteral("explorer")});
    auto* explorer = qobject_cast<TQivDirectoryExplorer*>(main->MDIChildren().first()->widget());
    EXPECT_EQ(explorer->Directory(), root());
    // Its menu, when shown, stands in the main window's menu bar, not in one of its own.
    explorer->SetOptions(explorer->Options() | eoMenu);
    EXPECT_FALSE(explorer->MainMenu()->isVisible());
    bool merged = false;
    for (QAction* a : main->menuBar()->actions())
        merged = merged || (a->isVisible() && a->text() == QStringLiteral("Utforsker"));
    EXPECT_TRUE(merged);
    auto* registrering = selection()->GetDirectoryFromId(DirId(QStringLiteral("Registrering")));
    EXPECT_TRUE(Run(registrering, QivDirectoryOperationExplore));
    EXPECT_EQ(Windows().size(), 1);
    EXPECT_EQ(explorer->Directory(), registrering);
    // A shortcut to a directory shows it there too.
    TQivDirectoryContentObject* fotoarkivet = GroupItem(0, QStringLiteral("Fotoarkivet"));
    ASSERT_TRUE(fotoarkivet);
    EXPECT_TRUE(Run(fotoarkivet, QivDirectoryOperationOpen));
    EXPECT_EQ(explorer->Directory()->Caption(), QStringLiteral("Fotoarkivet"));
    EXPECT_EQ(Windows().size(), 1);
    // "&Utforsker" in the menu opens one more.
    main->ActionExplorer->trigger();
    EXPECT_EQ(Windows().size(), 2);

    // The open button's drop-down: the recently used entries; one of them opens its list.
    emit main->PMOpenedLists->aboutToShow();
    QStringList items;
    for (QAction* a : main->PMOpenedLists->actions())
        items << a->text();
    EXPECT_EQ(items, RecentlyUsed());
    for (QAction* a : main->PMOpenedLists->actions())
        if (a->text() == QStringLiteral("Bryllup"))
            a->trigger();
    EXPECT_EQ(Windows().last(), QStringLiteral("list Bryllup"));
    // The search form's menus stand in the main window's menu bar, between its own, while the
    // form is the active window.
    QStringList menus;
    for (QAction* a : main->menuBar()->actions())
        if (a->isVisible())
            menus << a->text();
    EXPECT_TRUE(menus.contains(QStringLiteral("Søk"))) << menus.join(u',').toStdString();
    EXPECT_TRUE(menus.contains(QStringLiteral("Eksportere resultat"))) << menus.join(u',').toStdString();
    EXPECT_TRUE(menus.contains(QStringLiteral("&Arkiv"))) << menus.join(u',').toStdString();
    // Moving its window is told to the program's event handlers, with the form as the window,
    // once at the start and once when the moving has ended.
    {
        QStringList calls;
        const int keyEnter = 0, keyExit = 0;
        QMdiSubWindow* frame = main->MDIChildren().last();
        QObject* form = frame->widget();
        TQivNotifyEventHandler enter{nullptr, &keyEnter, [&](QObject* AWindow) {
                                         if (AWindow == form)
                                             calls << QStringLiteral("inn");
                                     }};
        TQivNotifyEventHandler exit{nullptr, &keyExit, [&](QObject* AWindow) {
                                        if (AWindow == form)
                                            calls << QStringLiteral("ut");
                                    }};
        IQIVEventHandlers* handlers = GetQivApplication()->EventHandlers();
        handlers->RegisterOnEnterSizeMoveEvent(enter);
        handlers->RegisterOnExitSizeMoveEvent(exit);
        frame->move(frame->pos() + QPoint(20, 10));
        frame->move(frame->pos() + QPoint(20, 10));
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 5000));
        EXPECT_EQ(calls, (QStringList{QStringLiteral("inn"), QStringLiteral("ut")}));
        handlers->UnRegisterOnEnterSizeMoveEvent(enter);
        handlers->UnRegisterOnExitSizeMoveEvent(exit);
    }

    // The save button's drop-down: the pick lists among them, which wait for a window that saves.
    emit main->PMSavedLists->aboutToShow();
    items.clear();
    for (QAction* a : main->PMSavedLists->actions()) {
        items << a->text();
        auto* save = qobject_cast<TQivDirectoryContentObjectSaveInObjectAction*>(a);
        ASSERT_TRUE(save);
        EXPECT_EQ(save->SelectionObject()->Caption(), a->text());
        EXPECT_FALSE(a->isEnabled());
    }
    // The demo's three entries are shortcuts to pick lists; the list just opened is one of them.
    EXPECT_EQ(items.size(), 3) << items.join(QLatin1Char(',')).toStdString();
    for (const QString& name : {QStringLiteral("Bryllup"), QStringLiteral("Bilete frå Lom"), QStringLiteral("Til korrektur")})
        EXPECT_TRUE(items.contains(name)) << name.toStdString();
}

TEST_F(MainNavigatorTest, ANewListIsMadeInTheSaveDialog)
{
    NewMain();
    // The dialogs start in the user's home directory.
    EXPECT_EQ(main->SaveDialog->Directory(), main->HomeDirectory());
    EXPECT_EQ(main->OpenDialog->Directory(), main->HomeDirectory());
    EXPECT_EQ(main->OpenDialog->SelectedFilter()->Caption(), QStringLiteral("Kjente objekter"));
    auto* registrering = selection()->GetDirectoryFromId(DirId(QStringLiteral("Registrering")));
    main->SaveDialog->SetDirectory(registrering);
    main->SaveDialog->SelectFilter(main->SaveDialog->Filters(1));
    main->SaveDialog->SetObjectName(QStringLiteral("  Utval til utstilling "));
    main->ActionSaveNew();
    TQivDBSelectionObject* made = Child<TQivDBSelectionObject>(registrering, QStringLiteral("Utval til utstilling"));
    ASSERT_TRUE(made);
    EXPECT_EQ(QivLiveObject(main->ActionSaveInList->SelectedObject()), made);
    EXPECT_EQ(Seen(QStringLiteral("select sporring from lister__liste where liste_id = :id"), made->ListId()),
              QStringList{QStringLiteral("<QUERY>")});
    // Chosen: it is recorded, and the open dialog moves to where it was saved.
    main->ActionSaveOpen();
    EXPECT_TRUE(RecentlyUsed().contains(QStringLiteral("Utval til utstilling")));
    EXPECT_EQ(main->OpenDialog->Directory(), registrering);
}

} // namespace
