// The explorer's database tree over the demo museum: the root and its three directories, data
// sources, the selection root with its special directories, lists and directories made, filled,
// renamed, moved and deleted (each change seen at once by a second session), the drop rules,
// the "Ny" menu, shortcuts, the standard navigator, reports, filters and property dialogs.
#include "ListTestSupport.h"

#include "basis/widgets/QIV_ExplorerListViewer.h"
#include "platform/oracle/OracleError.h"


namespace {

// Exercises the explorer tree over the demo database: a test finds nodes from root() or
// selection(), runs an operation on them and compares the nodes with the stored rows. Seen and
// AdminSelect read those rows apart from the tree, so a change that stayed in the nodes or in an
// open transaction does not pass. Drags go through two helpers: Offer asks a target which
// operations it gives, Drop runs one by its name. Answers to questions and forms are queued on
// user before the call that asks, and triggers made with AdminExec force failures part-way.
class ExplorerDB : public ListsClientTest {
protected:
    TQivDBSelectionDirectoryObject* HomeDir() { return selection()->GetHomeDirectory(); }
    // Dragged nodes, as a drop gives them.
    static std::unique_ptr<TQivDirectoryContentObjectList> Nodes(std::initializer_list<TQivDirectoryContentObject*> ANodes)
    {
        // The list only refers to the nodes: tests go on using them after the list has gone. A
        // temporary from Nodes lives to the end of the full expression, so passing its get()
        // straight to Offer or Drop is valid, but keeping that pointer for a later statement is
        // not.
        auto list = std::make_unique<TQivDirectoryContentObjectList>();
        for (TQivDirectoryContentObject* node : ANodes)
            list->Add(node);
        return list;
    }
    // Gives the captions in the order of the offer and marks a default operation with a star. A
    // single default "Ny liste" comes out as "Ny liste*", while "Flytt" and "Lag snarvei" without
    // stars mean that neither is the default.
    static QStringList Offer(TQivDirectoryContentObject* ATarget, QObject* ADragged)
    {
        TQivDirectoryOperations ops;
        ATarget->GetDropOperations(&ops, ADragged, {});
        QStringList names;
        for (int i = 0; i < ops.Count(); ++i)
            names << ops.Items(i)->Caption() + (ops.Items(i)->Default() ? QStringLiteral("*") : QString());
        return names;
    }
    // Builds the operation from its name alone, with an empty caption, and asks neither
    // HandlesDraggedObjects nor GetDropOperations first. The target therefore gets drops it would
    // have refused during the drag. An operation that needs a tag has to be built by the test
    // itself.
    void Drop(TQivDirectoryContentObject* ATarget, const QString& AnOperation, QObject* ADropped)
    {
        TQivDirectoryOperation op(AnOperation, QString());
        ATarget->DoDropOperation(nullptr, &op, ADropped);
    }
    // A drag of photo cards (the framework owns it: the next drag frees it).
    TQivTableObjectsDragObject* PhotoDrag(const QStringList& AIds)
    {
        auto* drag = new TQivTableObjectsDragObject(nullptr, controller()->MetaData()->FindTableByID(101));
        drag->ObjectIDs() = AIds;
        return drag;
    }
};

TEST_F(ExplorerDB, TheRootShowsDataSourcesSelectionsAndTools)
{
    ASSERT_TRUE(root());
    EXPECT_EQ(DirectoryCaptions(root()), (QStringList{QStringLiteral("Datakilder"), QStringLiteral("Utvalg"), QStringLiteral("Verktøy")}));
    EXPECT_EQ(ContentCaptions(root()), QStringList());
    // data sources: the categories that hold tables, each with its tables last to first
    auto* sources = Child<TQivDBSearchSystemDirectoryObject>(root(), QStringLiteral("Datakilder"));
    ASSERT_TRUE(sources);
    TQivMetaData_TableCategory* top = controller()->MetaData()->GetTopLevelTableCategory();
    QStringList expected;
    // The expected captions come from the metadata, so the test follows it when categories change.
    // A category counts as soon as a table lies anywhere below it; one whose whole branch is empty
    // must not appear.
    for (TQivMetaData_TableCategory* sub : top->SubCategories)
        if (sub->HasTables_Recursive())
            expected << sub->Name;
    EXPECT_EQ(DirectoryCaptions(sources), expected);
    // Two empty lists would also have compared equal, so this makes sure that the comparison above
    // had something to compare.
    ASSERT_FALSE(expected.isEmpty());
    // the first category that holds tables itself
    std::function<TQivDBSearchSystemDirectoryObject*(TQivDBSearchSystemDirectoryObject*)> withTables =
        [&](TQivDBSearchSystemDirectoryObject* ADir) -> TQivDBSearchSystemDirectoryObject* {
        // The search goes depth first and tests a directory before its children, so it returns the
        // highest match on the first branch that has one. The static_cast below relies on the
        // subdirectories of a data source directory being of the same class.
        if (ADir->TableCategory()->TableCount() > 0)
            return ADir;
        for (int i = 0; i < ADir->CountDirectories(); ++i)
            if (auto* hit = withTables(static_cast<TQivDBSearchSystemDirectoryObject*>(ADir->Directory(i))))
                return hit;
        return nullptr;
    };
    auto* first = withTables(sources);
    ASSERT_TRUE(first);
    QStringList tables;
    // The count runs down because the directory shows its tables in reverse: tables A, B, C of the
    // category are expected as C, B, A.
    for (int i = first->TableCategory()->TableCount() - 1; i >= 0; --i)
        tables << first->TableCategory()->GetTable(i)->DisplayName();
    EXPECT_EQ(ContentCaptions(first), tables);
    auto* source = dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(first->Content(0));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->SubItems().value(0), QStringLiteral("Datakilder"));
    EXPECT_EQ(source->Operations()->Items(0)->Caption(), QStringLiteral("Åpne"));
    // tools
    auto* tools = Child<TQivDBToolsDirectoryObject>(root(), QStringLiteral("Verktøy"));
    ASSERT_TRUE(tools);
    EXPECT_EQ(ContentCaptions(tools), (QStringList{QStringLiteral("Utforsker"), QStringLiteral("Endre passord"), QStringLiteral("SQL-vindu")}));
    EXPECT_EQ(tools->Content(2)->Operations()->Items(0)->Name(), QivExplorerOpenSQLWindow);
    // nothing of the root may be deleted
    bool allow = true;
    // The flag starts as true, so the false that follows must have been set by the root's
    // DoDelete.
    root()->DoDelete(allow);
    EXPECT_FALSE(allow);
    selection()->DoDelete(allow);
    EXPECT_FALSE(allow);
}

TEST_F(ExplorerDB, DataSourcesTakeObjectsOfTheirTableAndOfferTheOperationsOfOthers)
{
    auto* sources = Child<TQivDBSearchSystemDirectoryObject>(root(), QStringLiteral("Datakilder"));
    std::function<TQivDBSearchSystemDirectoryContentObject*(TQivDirectoryObject*, int)> find =
        [&](TQivDirectoryObject* ADir, int ATableId) -> TQivDBSearchSystemDirectoryContentObject* {
        // Content is searched before subdirectories, and the dynamic_cast passes over entries that
        // are no data sources. The result is the first data source of the table, or null when no
        // branch has one.
        for (int i = 0; i < ADir->CountContent(); ++i)
            if (auto* s = dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(ADir->Content(i)); s && s->TableId() == ATableId)
                return s;
        for (int i = 0; i < ADir->CountDirectories(); ++i)
            if (auto* hit = find(ADir->Directory(i), ATableId))
                return hit;
        return nullptr;
    };
    TQivDBSearchSystemDirectoryContentObject* photos = find(sources, 101);
    TQivDBSearchSystemDirectoryContentObject* places = find(sources, 103);
    ASSERT_TRUE(photos);
    ASSERT_TRUE(places);
    auto* drag = PhotoDrag({QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_TRUE(photos->HandlesDraggedObjects(drag, {}));
    const QStringList offer = Offer(photos, drag);
    ASSERT_FALSE(offer.isEmpty());
    EXPECT_EQ(offer.first(), QStringLiteral("Vis objekter i søkeskjema"));
    // on another table's data source: the browse item, and only operations that take photo cards
    EXPECT_EQ(Offer(places, drag).value(0), QStringLiteral("Vis objekter i søkeskjema"));
    EXPECT_NO_THROW(Drop(places, QivExplorerMenuBrowseTableObjects, drag));
    // an operation gone between offer and drop
    TQivDirectoryOperation gone(QivExplorerMetaDataOperationPrefix + QStringLiteral("Borte"), QString(), false, 987654);
    // The prefix in the name marks an operation from the metadata, and the tag 987654 is the id it
    // is looked up by. No operation has that id, so the drop must end in an error naming it.
    EXPECT_TRUE(ErrorOf([&] { places->DoDropOperation(nullptr, &gone, drag); })
                    .contains(QStringLiteral("Klarte ikke finne operasjon med intern-ID=987654")));
    // nodes of the explorer are no objects for a data source
    EXPECT_FALSE(photos->HandlesDraggedObjects(new TQivDirectoryObjectDragObject(nullptr), {}));
}

TEST_F(ExplorerDB, TheSelectionRootFindsDirectoriesListsAndTheUsersSpecialDirectories)
{
    QStringList tops = DirectoryCaptions(selection());
    // The position of the home directory is checked before the sort, which would lose it. The
    // other directories are compared sorted, so their order among themselves is left open.
    EXPECT_EQ(tops.last(), QStringLiteral("Kolvane bruker"));
    tops.sort();
    EXPECT_EQ(tops, (QStringList{QStringLiteral("Felles for alle"), QStringLiteral("Fotoarkivet"), QStringLiteral("Kolvane bruker"),
                                 QStringLiteral("Standardnavigator")}));
    EXPECT_EQ(HomeDir()->Caption(), QStringLiteral("Kolvane bruker"));
    // two levels below a visible top directory: exactly the directories on the way are loaded
    auto* order = selection()->GetDirectoryFromId(DirId(QStringLiteral("Bestillingar")));
    ASSERT_TRUE(order);
    // section from field 1 cuts off everything before the first slash, which is the caption of the
    // root, so the comparison starts at "Utvalg".
    EXPECT_EQ(order->GetFullPath().section(u'/', 1), QStringLiteral("Utvalg/Fotoarkivet/Bestillingar"));
    // The caption of this directory was read above with its parent's other children, yet its own
    // subdirectories must still be unloaded: neither that listing nor the search for
    // "Bestillingar" may reach into it.
    EXPECT_FALSE(Child<TQivDBSelectionDirectoryObject>(selection(), QStringLiteral("Felles for alle"))->DirectoriesLoaded());
    auto* list = selection()->GetSelectionObjectFromId(ListId(QStringLiteral("Bryllup")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Parent()->Caption(), QStringLiteral("Utstilling «Bygdeliv»"));
    // A list that the user may not see is answered with null, just like the unknown directory id
    // below, so callers have to test the result and get no exception.
    EXPECT_EQ(selection()->GetSelectionObjectFromId(ListId(QStringLiteral("Mine favorittar"))), nullptr);
    EXPECT_EQ(selection()->GetDirectoryFromId(987654), nullptr);
    // the navigator and the recently used lists of the demo user
    TQivDBSelectionDirectoryObject* navigator = root()->Navigator();
    ASSERT_TRUE(navigator);
    EXPECT_EQ(navigator->Caption(), QStringLiteral("Navigator"));
    EXPECT_EQ(navigator->CountContent(), 7) << "the shortcuts of the photo archive and of everybody";
    TQivDBSelectionDirectoryObject* last = root()->LastAccessed();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Parent(), navigator);
    EXPECT_EQ(ContentCaptions(last).size(), 3);
}

TEST_F(ExplorerDB, ADirectoryThatIsItsOwnParentIsNeverItsOwnChild)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO lister.katalog (katalog_id, forelder_id, namn, usr, gruppe_id, modus) VALUES (900, 900, 'Gamal import', 'KOLVANE', 2, 0);"
        "INSERT INTO lister.katalog (katalog_id, forelder_id, namn, usr, gruppe_id, modus) VALUES (901, 900, 'Under', 'KOLVANE', 2, 0);"));
    // Row 900 has no parent but itself, so no other directory would show it. It must still turn up
    // at the top, or its contents could not be reached.
    auto* old = Child<TQivDBSelectionDirectoryObject>(selection(), QStringLiteral("Gamal import"));
    ASSERT_TRUE(old);
    // Row 900 matches a plain search for children of 900, just as row 901 does. Unless it is left
    // out, the directory would contain itself and the tree would have no end.
    EXPECT_EQ(DirectoryCaptions(old), QStringList{QStringLiteral("Under")});
    // The way up from 901 is 900, then 900 again. The search has to stop at the repeated id, and
    // it must return a node below the one already loaded, not below a second copy.
    EXPECT_EQ(selection()->GetDirectoryFromId(901)->Parent(), old);
}

// Every change is seen by a second session of the user at once.
TEST_F(ExplorerDB, AListIsCreatedFilledRenamedMovedAndDeleted)
{
    TQivDBSelectionDirectoryObject* home = HomeDir();
    const int homeId = home->DirectoryId();
    // a directory, made through the "Ny" menu
    auto controllerOfHome = std::dynamic_pointer_cast<TQivDBDirectoryContentController>(
        std::dynamic_pointer_cast<TQivDirectoryContentController>(home->GetContentController()));
    ASSERT_TRUE(controllerOfHome);
    TQivDirectoryOperations* create = controllerOfHome->GetCreateOperations();
    // The menu holds three fixed entries, directory, shortcut and separator, followed by entries
    // for new lists. That is why at least four are needed and why the photo entry cannot stand
    // before index 3.
    ASSERT_GE(create->Count(), 4);
    EXPECT_EQ(create->Items(0)->Caption(), QStringLiteral("Ny katalog"));
    EXPECT_EQ(create->Items(1)->Caption(), QStringLiteral("Ny snarvei"));
    EXPECT_FALSE(create->Items(1)->Enabled());
    EXPECT_EQ(create->Items(2)->Caption(), QStringLiteral("-"));
    // The table id is both in the name of the entry and in its tag, here 101 in each.
    const int photoIndex = create->IndexOf(QStringLiteral("QivExplorerMenuCreateNewList_101"));
    ASSERT_GE(photoIndex, 3);
    EXPECT_EQ(create->Items(photoIndex)->Tag(), 101);
    EXPECT_EQ(controllerOfHome->GetCreateOperations()->Count(), create->Count());
    // Home reads its subdirectories before the new one is made, so the new node has to be added to
    // a list that is already loaded. ANewDirectoryIsCommittedAlsoWhereNoNodeShowsItYet covers the
    // parent that is not loaded.
    home->CountDirectories();
    controllerOfHome->DoOperation(nullptr, create->Items(0));
    auto* made = Child<TQivDBSelectionDirectoryObject>(home, QStringLiteral("Ny katalog"));
    ASSERT_TRUE(made);
    // Home holds other directories from the demo data too, so the test looks for the name among
    // them and does not compare the whole list.
    EXPECT_TRUE(Seen(QStringLiteral("select namn from lister__katalog where forelder_id = :id"), homeId).contains(QStringLiteral("Ny katalog")));
    made->Rename(QStringLiteral("Til utstillinga"));
    EXPECT_TRUE(Seen(QStringLiteral("select namn from lister__katalog where forelder_id = :id"), homeId).contains(QStringLiteral("Til utstillinga")));

    // a list, made by dropping photo cards on the directory
    auto drag = PhotoDrag({QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")});
    EXPECT_TRUE(made->HandlesDraggedObjects(drag, {}));
    EXPECT_EQ(Offer(made, drag), QStringList{QStringLiteral("Ny liste*")});
    // The operation's name carries no table id here, unlike the menu entry with 101 at its end.
    // The new list must take its table from the dragged objects, as the check of TableId shows.
    Drop(made, QivExplorerMenuCreateNewList, drag);
    ASSERT_EQ(made->CountContent(), 1);
    auto* list = dynamic_cast<TQivDBSelectionObject*>(made->Content(0));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->TableId(), 101);
    const QString members = QStringLiteral("select objekt_id from lister__listedata where liste_id = :id order by objekt_id");
    EXPECT_EQ(Seen(members, list->ListId()), (QStringList{"5", "6", "7"}));
    // filled by dropping more on the list
    auto more = PhotoDrag({QStringLiteral("7"), QStringLiteral("8")});
    EXPECT_TRUE(list->HandlesDraggedObjects(more, {}));
    EXPECT_EQ(Offer(list, more), QStringList{QStringLiteral("Legg til liste*")});
    Drop(list, QivExplorerMenuAddToList, more);
    // Card 7 was in the list already: 5, 6, 7 with 7 and 8 dropped on it gives 5, 6, 7, 8. A
    // duplicate is passed over, and the rest of the drop is still added.
    EXPECT_EQ(Seen(members, list->ListId()), (QStringList{"5", "6", "7", "8"}));
    // renamed in place
    bool allow = false;
    // The flag starts as false, so the permission must come from the controller. It is the
    // controller of home that is asked, although the list lies in a directory below it.
    controllerOfHome->CanEditObject(list, allow);
    EXPECT_TRUE(allow);
    list->Rename(QStringLiteral("Utstillingsbilete"));
    EXPECT_EQ(Seen(QStringLiteral("select namn from lister__liste where liste_id = :id"), list->ListId()),
              QStringList{QStringLiteral("Utstillingsbilete")});
    // moved by a drop on another directory
    TQivDBSelectionDirectoryObject* target = Dir(QStringLiteral("Registrering"));
    auto dropped = Nodes({list});
    EXPECT_EQ(Offer(target, dropped.get()), (QStringList{QStringLiteral("Flytt"), QStringLiteral("Lag snarvei")}));
    Drop(target, QivDirectoryOperationMove, dropped.get());
    // The move keeps the node and changes its parent, so pointers to the list stay valid. A reload
    // of the two directories would have replaced it.
    EXPECT_EQ(list->Parent(), target);
    EXPECT_EQ(Seen(QStringLiteral("select katalog_id from lister__liste where liste_id = :id"), list->ListId()),
              QStringList{QString::number(target->DirectoryId())});
    EXPECT_FALSE(listSession()->InTransaction());
    // deleted, after the question
    const int listId = list->ListId();
    // The question comes up inside DeleteObject, so its answer has to be queued first. The list's
    // id was copied before that, because the node must not be used once it is deleted.
    user->AnswerButton(QivButton::OK);
    root()->DirectoryController()->DeleteObject(list);
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where liste_id = :id"), listId), QStringList{QStringLiteral("0")});
    EXPECT_FALSE(ContentCaptions(target).contains(QStringLiteral("Utstillingsbilete")));
    // and the directory too, after its question: Cancel leaves it and its lists
    const int madeId = made->DirectoryId();
    const QString dirs = QStringLiteral("select namn from lister__katalog where forelder_id = :id");
    Drop(made, QivExplorerMenuCreateNewList, PhotoDrag({QStringLiteral("9")}));
    ASSERT_EQ(made->CountContent(), 1);
    // The id is kept as a number so that the row can still be looked up after the directory and
    // the nodes in it have gone.
    const int keptList = dynamic_cast<TQivDBSelectionObject*>(made->Content(0))->ListId();
    // Earlier questions are still recorded, among them the one about the list. They are cleared so
    // that the check of the texts sees just the question about the directory.
    user->Clear();
    // The question is closed without pressing OK, and that has to count as a refusal: the
    // directory, its list and its node must all stay.
    user->AnswerClose();
    root()->DirectoryController()->DeleteObject(made);
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Slett katalogen med underkatalogar og lister?")});
    EXPECT_EQ(user->Messages().value(0).Buttons, (QStringList{QivButton::OK, QivButton::Cancel}));
    EXPECT_TRUE(Seen(dirs, homeId).contains(QStringLiteral("Til utstillinga")));
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where liste_id = :id"), keptList), QStringList{QStringLiteral("1")});
    // The same pointer comes back, so the refused delete has not taken the node out of the tree
    // and loaded a new one in its place.
    EXPECT_EQ(selection()->GetDirectoryFromId(madeId), made);
    user->AnswerButton(QivButton::OK);
    root()->DirectoryController()->DeleteObject(made);
    // Deleting the directory takes the lists in it along: the list counted as 1 after the refusal
    // is counted as 0 now.
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where liste_id = :id"), keptList), QStringList{QStringLiteral("0")});
    EXPECT_FALSE(Seen(QStringLiteral("select namn from lister__katalog where forelder_id = :id"), homeId).contains(QStringLiteral("Til utstillinga")));
}

TEST_F(ExplorerDB, ANewDirectoryIsCommittedAlsoWhereNoNodeShowsItYet)
{
    TQivDBSelectionDirectoryObject* reg = Dir(QStringLiteral("Registrering"));
    // The test is about a parent whose subdirectories have not been read, so it stops if something
    // has loaded them already.
    ASSERT_FALSE(reg->DirectoriesLoaded());
    const int id = reg->AddNewDirectory();
    EXPECT_GT(id, 0);
    // No node may be put into the unloaded parent. The later load reads the new row from the
    // database, and a node added here could then show the directory twice or pass for the complete
    // content.
    EXPECT_EQ(reg->LoadedDirectoryCount(), 0);
    EXPECT_FALSE(listSession()->InTransaction());
    EXPECT_EQ(Seen(QStringLiteral("select namn from lister__katalog where katalog_id = :id"), id), QStringList{QStringLiteral("Ny katalog")});
    // This first load must find the new directory exactly once.
    EXPECT_EQ(DirectoryCaptions(reg), QStringList{QStringLiteral("Ny katalog")});
}

TEST_F(ExplorerDB, TouchStampsAndCommits)
{
    TQivDBSelectionObject* list = selection()->GetSelectionObjectFromId(ListId(QStringLiteral("Seterliv")));
    ASSERT_TRUE(list);
    // The stamp is set back by two days, outside the one-day window of the checks. Without this a
    // list changed recently in the demo data would pass even if Touch did nothing.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.liste SET endra = endra - interval '2 days' WHERE liste_id = %1").arg(list->ListId()));
    list->Touch();
    EXPECT_FALSE(listSession()->InTransaction());
    // Oracle date arithmetic counts in days: a stamp two days old fails "endra > sysdate - 1", and
    // one set by Touch passes.
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where liste_id = :id and endra > sysdate - 1"), list->ListId()),
              QStringList{QStringLiteral("1")});
    // The node's own time must follow as well, without a refresh of the node.
    EXPECT_GT(list->Modified(), QDateTime::currentDateTime().addDays(-1));
}

TEST_F(ExplorerDB, TheDropRules)
{
    TQivDBSelectionDirectoryObject* home = HomeDir();
    TQivDBSelectionDirectoryObject* exhibition = Dir(QStringLiteral("Utstilling «Bygdeliv»"));
    TQivDBSelectionDirectoryObject* reg = Dir(QStringLiteral("Registrering"));
    // a directory on itself or below itself: a shortcut only
    EXPECT_EQ(Offer(exhibition, Nodes({exhibition}).get()), QStringList{QStringLiteral("Lag snarvei")});
    // Home lies above the exhibition directory. Moving it there would make each of them an
    // ancestor of the other and cut both off from the root, so only the shortcut is left.
    EXPECT_EQ(Offer(exhibition, Nodes({home}).get()), QStringList{QStringLiteral("Lag snarvei")});
    auto* self = new TQivDirectoryObjectDragObject(nullptr);
    // HandlesDraggedObjects is asked with a drag object that holds the interface of a node,
    // whereas Offer and Drop get a list of the nodes themselves. The rules have to agree for both
    // forms.
    self->Objects() << exhibition->InterfacedContentObject();
    EXPECT_FALSE(exhibition->HandlesDraggedObjects(self, {}));
    EXPECT_TRUE(reg->HandlesDraggedObjects(self, {}));
    EXPECT_FALSE(home->HandlesDraggedObjects(self, {})); // already there
    // lists and directories that may move: move or shortcut; several nodes: what all allow
    auto* list = exhibition->FindList(ListId(QStringLiteral("Bryllup")));
    EXPECT_EQ(Offer(reg, Nodes({list, exhibition}).get()), (QStringList{QStringLiteral("Flytt"), QStringLiteral("Lag snarvei")}));
    // a list the user may not move (a standard shortcut, which the group only reads): a shortcut
    auto* shared = Dir(QStringLiteral("Standardnavigator"));
    ASSERT_GT(shared->CountContent(), 0);
    auto* notMine = dynamic_cast<TQivDBSelectionObject*>(shared->Content(0));
    ASSERT_TRUE(notMine);
    EXPECT_FALSE(notMine->Writeable());
    // Several nodes get only what each of them allows: the list allows move and shortcut, the
    // other one shortcut alone, so shortcut is what they share.
    EXPECT_EQ(Offer(reg, Nodes({list, notMine}).get()), QStringList{QStringLiteral("Lag snarvei")});
    // a data source: a shortcut
    auto* sources = Child<TQivDBSearchSystemDirectoryObject>(root(), QStringLiteral("Datakilder"));
    TQivDirectoryContentObject* source = nullptr;
    // The loop ends at the first category directly below the data sources that has content of its
    // own. If the tables all lay deeper, source would stay null and the assertion would stop the
    // test.
    for (int i = 0; i < sources->CountDirectories() && !source; ++i)
        if (sources->Directory(i)->CountContent() > 0)
            source = sources->Directory(i)->Content(0);
    ASSERT_TRUE(source);
    EXPECT_EQ(Offer(reg, Nodes({source}).get()), QStringList{QStringLiteral("Lag snarvei")});
    // a report among lists: a move only where the lists may move
    auto* photoArchive = Dir(QStringLiteral("Fotoarkivet"));
    TQivDBReportObject* report = nullptr;
    for (int i = 0; i < photoArchive->CountContent(); ++i)
        if (auto* r = dynamic_cast<TQivDBReportObject*>(photoArchive->Content(i)))
            report = r;
    ASSERT_TRUE(report);
    // A report allows a move but no shortcut. With a movable list, which allows both, the move is
    // what remains.
    EXPECT_EQ(Offer(reg, Nodes({report, list}).get()), QStringList{QStringLiteral("Flytt")});
    // Here the report allows only the move and the list only the shortcut. They have nothing in
    // common, so the offer is empty.
    EXPECT_EQ(Offer(reg, Nodes({report, notMine}).get()), QStringList());
    // photo cards on a directory that is not writeable: offered, but nothing is made
    auto drag = PhotoDrag({QStringLiteral("1")});
    EXPECT_FALSE(shared->Writeable());
    EXPECT_FALSE(shared->HandlesDraggedObjects(drag, {}));
    EXPECT_EQ(Offer(shared, drag), QStringList{QStringLiteral("Ny liste*")});
    const int before = shared->CountContent();
    // The drop goes past the refusal of HandlesDraggedObjects, as a caller that trusts the offer
    // would do. The directory must check for itself that it is writeable, and it makes nothing
    // without raising an error.
    Drop(shared, QivExplorerMenuCreateNewList, drag);
    EXPECT_EQ(shared->CountContent(), before);
    // photo cards on a list of objects: refused
    auto* objects = Dir(QStringLiteral("Gjenstandar"))->FindList(ListId(QStringLiteral("Hardingfeler")));
    EXPECT_FALSE(objects->HandlesDraggedObjects(drag, {}));
    // unknown drops
    auto nodes = Nodes({list});
    // An operation name that the directory does not know raises an error, so a misspelt or
    // outdated name cannot pass for a drop that was carried out.
    EXPECT_EQ(ErrorOf([&] { Drop(reg, QStringLiteral("Noko anna"), nodes.get()); }), QivUnknownOperationText);
}

TEST_F(ExplorerDB, RemovingObjectsFromAListNodeRollsBackOnAFailurePartWay)
{
    auto* list = Dir(QStringLiteral("Utstilling «Bygdeliv»"))->FindList(ListId(QStringLiteral("Hesteskyss")));
    ASSERT_TRUE(list);
    const QString members = QStringLiteral("select objekt_id from lister__listedata where liste_id = :id order by objekt_id");
    const QStringList before = Rows(listSession(), members, list->ListId());
    // Three members are needed: the second is the one that fails, with one id before it and one
    // after it in the call.
    ASSERT_GE(before.size(), 3);
    // The trigger refuses a single id and lets the others go, so the removal can fail after part
    // of its work has been done.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE FUNCTION lister.test_stopp() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF OLD.objekt_id = %1 THEN RAISE EXCEPTION 'ORA-20999: stopp'; END IF; RETURN OLD; END $$;"
        "CREATE TRIGGER test_stopp BEFORE DELETE ON lister.listedata FOR EACH ROW EXECUTE FUNCTION lister.test_stopp();")
                               .arg(before.at(1)));
    auto handle = std::dynamic_pointer_cast<IQivDBList>(list->InterfacedContentObject());
    ASSERT_TRUE(handle);
    EXPECT_ANY_THROW(handle->RemoveObjects(101, before.mid(0, 3)));
    // If the failed call had left deleted rows in an open transaction, this commit would make them
    // permanent and the next check would find them missing.
    listSession()->Commit();
    EXPECT_EQ(Seen(members, list->ListId()), before);
    KolvaneTest::AdminExec(QStringLiteral("DROP TRIGGER test_stopp ON lister.listedata; DROP FUNCTION lister.test_stopp()"));
    handle->RemoveObjects(101, before.mid(0, 1));
    EXPECT_EQ(Seen(members, list->ListId()), before.mid(1));
    // the handle's objects are the list's: the SQL and the iterator
    EXPECT_EQ(handle->GetObjectIDsSQLQuery(), TOracleSQL::Own(QivPickListObjectIDsSQL(list->ListId())));
    auto it = handle->CreateObjectIterator();
    // A new iterator already stands on its first object, so GetID works without a call of First.
    // With the first member removed, that object is the second of the old list.
    EXPECT_EQ(it->GetID(), before.at(1));
}

TEST_F(ExplorerDB, ShortcutsToAListADirectoryAndASearchForm)
{
    TQivDBSelectionDirectoryObject* home = HomeDir();
    home->CountDirectories();
    TQivDBSelectionObject* toList = home->AddShortcutToList(ListId(QStringLiteral("Seterliv")), QString());
    TQivDBSelectionObject* toDir = home->AddShortcutToDirectory(DirId(QStringLiteral("Registrering")), QStringLiteral("Registrering"));
    TQivDBSelectionObject* toForm = home->AddShortcutToSearchSchema(101, QStringLiteral("Fotokort"));
    for (auto* s : {toList, toDir, toForm})
        ASSERT_TRUE(s);
    EXPECT_EQ(toList->ShortcutType(), QivShortcutList);
    EXPECT_EQ(toDir->ShortcutType(), QivShortcutDirectory);
    EXPECT_EQ(toForm->ShortcutType(), QivShortcutSearchForm);
    EXPECT_EQ(toForm->TableId(), 101);
    // no name is no name, not an empty text; seen by the other session
    EXPECT_EQ(Seen(QStringLiteral("select nvl(namn, '<null>') from lister__liste where liste_id = :id"), toList->ListId()),
              QStringList{QStringLiteral("<null>")});
    EXPECT_EQ(Seen(QStringLiteral("select snarveg_til_katalog_id from lister__liste where liste_id = :id"), toDir->ListId()),
              QStringList{QString::number(DirId(QStringLiteral("Registrering")))});
    // by the operation of a list node, and by dropping a data source
    TQivDBSelectionObject* seterliv = Dir(QStringLiteral("Utstilling «Bygdeliv»"))->FindList(ListId(QStringLiteral("Seterliv")));
    // The shortcut is placed in the directory of the list it points to. The count of loaded
    // content is compared, so the new node must have been added at once.
    const int before = seterliv->Parent()->LoadedContentCount();
    seterliv->DoOperation(nullptr, seterliv->Operations()->Find(QivDirectoryOperationShortcut));
    EXPECT_EQ(seterliv->Parent()->LoadedContentCount(), before + 1);
    // the filters of the dialogs
    TQivDirectoryFilterDisplayKnownLists lists;
    TQivDirectoryFilterDisplayAllSearchObjects forms;
    TQivDirectoryFilterDisplayKnownObjects known;
    TQivDirectoryFilterDisplayAllObjects all;
    TQivDirectoryFilterSaveInListOfTableType save;
    save.SetTableId(101);
    // Runs a filter on one node and returns its verdict. The result starts as false, so a filter
    // that leaves it alone hides the node.
    const auto shows = [](TQivDirectoryFilter& AFilter, TQivDirectoryContentObject* ANode) {
        bool display = false;
        AFilter.OnFilter()(nullptr, ANode, display);
        return display;
    };
    EXPECT_TRUE(shows(all, toForm));
    EXPECT_FALSE(shows(lists, toForm));
    EXPECT_TRUE(shows(forms, toForm));
    EXPECT_TRUE(shows(known, toForm));
    // The shortcut to the search form has table 101, the very table the save filter is set to. It
    // is refused all the same, because it is no list that could take objects.
    EXPECT_FALSE(shows(save, toForm));
    EXPECT_TRUE(shows(lists, toDir));
    // A shortcut to a directory passes the save filter although it has no list behind it, so a
    // matching table is not the only way through.
    EXPECT_TRUE(shows(save, toDir));
    EXPECT_TRUE(shows(lists, seterliv));
    EXPECT_FALSE(shows(forms, seterliv));
    EXPECT_TRUE(shows(save, seterliv));
    save.SetListType(2);
    EXPECT_EQ(save.Caption(), QStringLiteral("Søkeliste"));
    // Just the list type has changed since the save filter let this list through, so the type is
    // checked in addition to the table.
    EXPECT_FALSE(shows(save, seterliv));
    EXPECT_EQ(lists.Caption(), QStringLiteral("Kjente listetyper"));
}

// The standard shortcuts come once; shortcuts without a table are found again (null-safe).
TEST_F(ExplorerDB, TheStandardNavigatorIsCopiedOnceWithNullTablesComparedSafely)
{
    TQivDBSelectionDirectoryObject* navigator = root()->Navigator();
    const int count = navigator->CountContent();
    // shortcuts without a table (directories and a list) are in the navigator already: a full copy adds nothing
    navigator->AppendFromStandardNavigators(true);
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where katalog_id = :id"), navigator->DirectoryId()),
              QStringList{QString::number(count)});
    // a text in the register that is not a list of numbers never reaches a statement
    KolvaneTest::AdminExec(QStringLiteral("UPDATE pk_register.register SET verdi = '1,2 x' "
                                          "WHERE brukernavn = 'KOLVANE' AND egenskap = 'qivexplorerdbnavigatorprevgroups'"));
    // The register holds the groups whose shortcuts have been copied before. Its text "1,2 x" is
    // no list of ids; the call must neither fail on it nor copy anything again, and it writes
    // "1,2" back.
    EXPECT_NO_THROW(navigator->AppendFromStandardNavigators(false));
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where katalog_id = :id"), navigator->DirectoryId()),
              QStringList{QString::number(count)});
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT verdi FROM pk_register.register WHERE brukernavn = 'KOLVANE' "
                                                      "AND egenskap = 'qivexplorerdbnavigatorprevgroups'")),
              QStringLiteral("1,2"));
    // a new group brings its shortcut, even though it is older than the navigator
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO lister.brukar_gruppe (usr, gruppe_id) VALUES ('KOLVANE', 3)"));
    // The register says 1,2 while the user now belongs to group 3 as well. Only the new group is
    // copied, which is why the count grows by exactly one.
    navigator->AppendFromStandardNavigators(false);
    EXPECT_TRUE(ContentCaptions(navigator).contains(QStringLiteral("Naturhistoriske objekt")));
    EXPECT_EQ(navigator->LoadedContentCount(), count + 1);
}

TEST_F(ExplorerDB, ANavigatorIsMadeForAUserWithoutOne)
{
    // the administrator has none: it is made in his home directory with every standard shortcut
    QIVFdmMain->listSession->LogOff();
    const auto admin = KolvaneTest::User(QStringLiteral("kolvane_admin"));
    // The name and password are set between LogOff and LogOn, so the same session object is opened
    // again for another user. The tree must be asked after that, and nodes fetched earlier would
    // belong to the previous user.
    QIVFdmMain->listSession->SetLogonUsername(admin.user);
    QIVFdmMain->listSession->SetLogonPassword(admin.password);
    QIVFdmMain->listSession->LogOn();
    TQivDBSelectionDirectoryObject* navigator = selection()->GetNavigatorDirectory();
    ASSERT_TRUE(navigator);
    EXPECT_EQ(navigator->Caption(), QStringLiteral("Navigator"));
    EXPECT_EQ(navigator->DirectoryCategory(), QivCategoryNavigator);
    EXPECT_EQ(navigator->Parent()->Caption(), QStringLiteral("Kolvane administrator"));
    EXPECT_EQ(navigator->CountContent(), 10);
    // asked again: the same directory, nothing new
    EXPECT_EQ(selection()->GetNavigatorDirectory(), navigator);
    EXPECT_EQ(navigator->LoadedContentCount(), 10);
    TQivDBSelectionDirectoryObject* last = selection()->GetLastAccessedDirectory();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Caption(), QStringLiteral("Sist brukt"));
    EXPECT_EQ(last->Parent(), navigator);
    // The row is counted in the table itself. One row means that the directory was really stored,
    // and that it was not stored twice.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM lister.katalog WHERE usr = 'KOLVANE_ADMIN' "
                                                      "AND katalogtype = 'SIST_AKSESSERT'")),
              QStringLiteral("1"));
}

// Deleting a report commits only the report: other work pending on the main session stays open.
TEST_F(ExplorerDB, AReportIsDeletedWithoutCommittingOtherWorkOfTheMainSession)
{
    // The report is handed to the user of the test before its directory is looked up, so that
    // moving and deleting it are permitted.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.rapport SET usr = 'KOLVANE' WHERE item_name = 'FOTOLISTE'"));
    auto* photoArchive = Dir(QStringLiteral("Fotoarkivet"));
    TQivDBReportObject* report = nullptr;
    for (int i = 0; i < photoArchive->CountContent(); ++i)
        if (auto* r = dynamic_cast<TQivDBReportObject*>(photoArchive->Content(i)); r && r->Name() == QStringLiteral("FOTOLISTE"))
            report = r;
    ASSERT_TRUE(report);
    EXPECT_EQ(report->TableId(), 101);
    // pending work on the main session
    TOracleQuery pending;
    pending.SetSession(QIVFdmMain->mainSession);
    pending.SetSQL(QStringLiteral("update foto_solgran.fotoark set tittel = 'Uferdig' where fotoark_id = 1"));
    // The update is left uncommitted on purpose: it is the other work that the deletion of the
    // report must not touch.
    pending.Execute();
    // a move and the delete
    TQivDBSelectionDirectoryObject* reg = Dir(QStringLiteral("Registrering"));
    Drop(reg, QivDirectoryOperationMove, Nodes({report}).get());
    EXPECT_EQ(report->DirectoryId(), reg->DirectoryId());
    root()->DirectoryController()->DeleteObject(report);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM lister.rapport WHERE item_name = 'FOTOLISTE'")),
              QStringLiteral("0"));
    // The administrator's connection sees only what is committed, so "Uferdig" would appear here
    // if deleting the report had committed the main session.
    EXPECT_NE(KolvaneTest::AdminSelect(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = 1")),
              QStringLiteral("Uferdig"));
    // The check above would also pass after a rollback. The transaction still being open shows
    // that the pending update was not thrown away either.
    EXPECT_TRUE(QIVFdmMain->mainSession->InTransaction());
    QIVFdmMain->mainSession->Rollback();
    // without a report printer, reports are not available
    auto* other = dynamic_cast<TQivDBReportObject*>(photoArchive->Content(photoArchive->LoadedContentCount() - 1));
    ASSERT_TRUE(other);
    EXPECT_EQ(ErrorOf([&] { other->DoOperation(nullptr, other->Operations()->Find(QivDirectoryOperationOpen)); }),
              QivReportsUnavailableText);
}

// ---------------------------------------------------------------------------------------------
// Property dialogs

TEST_F(ExplorerDB, ThePropertyDialogOfAListChangesNameGroupAndMode)
{
    TQivDBSelectionObject* list = Dir(QStringLiteral("Utstilling «Bygdeliv»"))->FindList(ListId(QStringLiteral("Slåttonn")));
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        EXPECT_EQ(r.Caption, QStringLiteral("Egenskaper"));
        EXPECT_EQ(r.Infos.value(0).Label, QStringLiteral("Objekttype"));
        EXPECT_EQ(r.KindItems.value(r.Kind), QStringLiteral("Plukkliste"));
        EXPECT_TRUE(r.Owner.Enabled);
        EXPECT_EQ(r.Owner.Items.value(r.Owner.Selected), QStringLiteral("Kolvane bruker"));
        r.Name = QStringLiteral("Slått og høyonn");
        // The box works with positions in Items, not with group ids. The position is looked up by
        // name, and the id that belongs to it, 1, is what the row shows afterwards.
        r.Group.Selected = int(r.Group.Items.indexOf(QStringLiteral("Alle tilsette")));
        r.Mode.Selected = 3;
        return true;
    });
    list->EditProperties();
    // The three columns are joined with bars so that one string covers the whole change: name,
    // group 1 and mode 3.
    EXPECT_EQ(Seen(QStringLiteral("select namn || '|' || gruppe_id || '|' || modus from lister__liste where liste_id = :id"),
                   list->ListId()),
              QStringList{QStringLiteral("Slått og høyonn|1|3")});
    EXPECT_EQ(list->Caption(), QStringLiteral("Slått og høyonn"));
    // a shortcut to a search form shows its target and no list type
    TQivDBSelectionObject* shortcut = HomeDir()->AddShortcutToSearchSchema(101, QStringLiteral("Fotokort"));
    user->AnswerForm<TQivDBPropertiesRequest>([this](TQivDBPropertiesRequest& r) {
        EXPECT_EQ(r.Infos.value(0).Label, QStringLiteral("Snarveg til"));
        EXPECT_EQ(r.Infos.value(0).Text,
                  QStringLiteral("Søkeskjema for %1").arg(controller()->MetaData()->FindTableByID(101)->DisplayName()));
        EXPECT_TRUE(r.KindItems.isEmpty());
        // Returning false cancels the dialog, so this part reads the request and leaves the
        // shortcut as it was.
        return false;
    });
    shortcut->EditProperties();
}

TEST_F(ExplorerDB, ANonOwnerMayRenameButNotChangeOwnerGroupOrMode)
{
    // a list of the administrator's in the photo archive's directory, which the group may change
    TQivDBSelectionObject* list = Dir(QStringLiteral("Fotoarkivet"))->FindList(ListId(QStringLiteral("Bilete frå Røros")));
    // The case needs a list that the user may write but does not own. Were it not writeable, the
    // closed boxes would prove nothing about ownership.
    ASSERT_TRUE(list->Writeable());
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        EXPECT_TRUE(r.NameEnabled);
        EXPECT_FALSE(r.Owner.Enabled);
        EXPECT_FALSE(r.Group.Enabled);
        EXPECT_FALSE(r.Mode.Enabled);
        r.Name = QStringLiteral("Røros");
        r.Mode.Selected = 5; // a disabled box is not read
        return true;
    });
    list->EditProperties();
    // The new name is stored, but the mode is still 2 although the handler chose 5: the value of a
    // disabled box must not reach the database.
    EXPECT_EQ(Seen(QStringLiteral("select namn || '|' || modus from lister__liste where liste_id = :id"), list->ListId()),
              QStringList{QStringLiteral("Røros|2")});
}

// The directory dialog writes the whole change or nothing of it.
TEST_F(ExplorerDB, ThePropertyDialogOfADirectoryRollsTheWholeChangeBack)
{
    TQivDBSelectionDirectoryObject* dir = Dir(QStringLiteral("Gjenstandar"));
    // The trigger refuses mode 5 and nothing else. The new name alone would be accepted, so it
    // would survive the failure if the parts were not rolled back together.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE FUNCTION lister.test_stopp() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.modus = 5 THEN RAISE EXCEPTION 'ORA-20999: stopp'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER test_stopp BEFORE UPDATE ON lister.katalog FOR EACH ROW EXECUTE FUNCTION lister.test_stopp();"));
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        EXPECT_TRUE(r.Category.Shown);
        EXPECT_EQ(r.Category.Selected, 0);
        r.Name = QStringLiteral("Gjenstandar i magasinet");
        r.Mode.Selected = 5;
        return true;
    });
    EXPECT_ANY_THROW(dir->EditProperties());
    EXPECT_EQ(Seen(QStringLiteral("select namn from lister__katalog where katalog_id = :id"), dir->DirectoryId()),
              QStringList{QStringLiteral("Gjenstandar")});
    // The caption of the node has to stay as well, or the tree would show a name that the database
    // never kept.
    EXPECT_EQ(dir->Caption(), QStringLiteral("Gjenstandar"));
    KolvaneTest::AdminExec(QStringLiteral("DROP TRIGGER test_stopp ON lister.katalog; DROP FUNCTION lister.test_stopp()"));
    // an empty name is refused before anything is written; the category is set and cleared
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        // A name of blanks counts as empty. The mode changed beside it must remain 0, which shows
        // that the name is checked before the first write.
        r.Name = QStringLiteral(" ");
        r.Mode.Selected = 1;
        return true;
    });
    EXPECT_EQ(ErrorOf([&] { dir->EditProperties(); }), QStringLiteral("Navnet kan ikke være tomt"));
    EXPECT_EQ(Seen(QStringLiteral("select modus from lister__katalog where katalog_id = :id"), dir->DirectoryId()),
              QStringList{QStringLiteral("0")});
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        r.Category.Selected = int(r.Category.Items.indexOf(QivCategoryNavigator));
        return true;
    });
    dir->EditProperties();
    EXPECT_EQ(Seen(QStringLiteral("select katalogtype from lister__katalog where katalog_id = :id"), dir->DirectoryId()),
              QStringList{QivCategoryNavigator});
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        // The dialog must open with the stored category selected, otherwise an OK without any
        // change would overwrite it.
        EXPECT_EQ(r.Category.Items.value(r.Category.Selected), QivCategoryNavigator);
        r.Category.Selected = 0;
        return true;
    });
    dir->EditProperties();
    // Entry 0 stands for no category. Choosing it stores null, which Seen gives as "<null>", and
    // not the text of the entry.
    EXPECT_EQ(Seen(QStringLiteral("select katalogtype from lister__katalog where katalog_id = :id"), dir->DirectoryId()),
              QStringList{QStringLiteral("<null>")});
}

} // namespace
