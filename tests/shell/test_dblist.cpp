// The saved lists of the list-open dialog: the kinds of a list, the SQL of its objects run on
// the server, the texts of its type, adding and removing objects, the iterator, the dialog's
// path walk, filters and choice by name, and the property dialog of a list.
#include "ListTestSupport.h"

#include "shell/QIV_DBListOpenDialog.h"

#include "platform/oracle/OracleError.h"


namespace {

class DBList : public ListsClientTest {
protected:
    QivRef<TQivDBList> Read(int AListId)
    {
        auto list = TQivDBList::Create(listSession(), controller());
        list->ReadFromDB(AListId);
        return list;
    }
    // The members of a pick list, as the second session sees them.
    QStringList Members(int AListId)
    {
        return Seen(QStringLiteral("select objekt_id from lister__listedata where liste_id = :id order by objekt_id"), AListId);
    }
    // A fresh pick list of photo cards 10, 20, 30 in KOLVANE's home directory, committed.
    QivRef<TQivDBList> NewPhotoList()
    {
        auto list = TQivDBList::Create(listSession(), controller());
        list->Insert(Home(QStringLiteral("KOLVANE")), 101);
        QStringList added;
        list->Add(101, {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}, added);
        return list;
    }
};

TEST(DBListRules, TheKindFollowsTheStoredQuery)
{
    const struct {
        const char* query;
        TQivDBListType kind;
    } cases[] = {
        {"", ltPickList},
        {"   ", ltPickList},
        {"select fotoark_id from foto_solgran.fotoark", ltCustomSQL},
        {"<Query><Node ID=\"1\" TableID=\"101\"/></Query>", ltQuery},
        {"  \n <query>\n<Node/></query>", ltQuery},
        {"<Quer", ltCustomSQL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QivListTypeOfQuery(QString::fromUtf8(c.query)), c.kind) << c.query;
    EXPECT_EQ(QivPickListObjectIDsSQL(42), QStringLiteral("select objekt_id from lister__listedata where liste_id = 42"));
    QList<int> ids{7};
    EXPECT_TRUE(QivParseIdList(QStringLiteral(" 1, 2 ,4"), ids));
    EXPECT_EQ(ids, (QList<int>{1, 2, 4}));
    EXPECT_TRUE(QivParseIdList(QString(), ids));
    EXPECT_TRUE(ids.isEmpty());
    ids = {7};
    EXPECT_FALSE(QivParseIdList(QStringLiteral("1,2) or (1=1"), ids));
    EXPECT_EQ(ids, QList<int>{7});
}

TEST_F(DBList, TheObjectIdSQLOfEveryKindGivesTheListsObjectsOnTheServer)
{
    // a pick list: its members
    auto pick = Read(ListId(QStringLiteral("Bryllup")));
    EXPECT_EQ(pick->GetListType(), ltPickList);
    EXPECT_EQ(pick->GetTableId(), 101);
    EXPECT_TRUE(pick->GetWriteable());
    EXPECT_FALSE(pick->GetObjectIDsSQLQuery().ReadOnly()) << "the program's own SQL";
    QStringList ids = Rows(listSession(), pick->GetObjectIDsSQLQuery().Text());
    ids.sort();
    QStringList members = Members(pick->GetListId());
    members.sort();
    EXPECT_EQ(ids, members);
    EXPECT_EQ(ids.size(), 20);
    // an SQL list: its text as it stands, to run read-only
    auto sql = Read(ListId(QStringLiteral("Krigsåra 1940-1945")));
    EXPECT_EQ(sql->GetListType(), ltCustomSQL);
    EXPECT_EQ(sql->GetObjectIDsSQLQuery(), TOracleSQL::Stored(sql->GetQuery()));
    EXPECT_EQ(Rows(listSession(), sql->GetObjectIDsSQLQuery().Text()).size(),
              Id(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE datering_fra >= 1940 AND datering_til <= 1945")));
    // a stored query: SQL built from the query rooted at the list's table, to run read-only
    auto query = Read(ListId(QStringLiteral("Stavkyrkjer før 1950")));
    EXPECT_EQ(query->GetListType(), ltQuery);
    EXPECT_TRUE(query->GetObjectIDsSQLQuery().ReadOnly());
    const QStringList found = Rows(listSession(), query->GetObjectIDsSQLQuery().Text());
    EXPECT_FALSE(found.isEmpty());
    // the lookup by id that readers of saved queries use gives the same SQL
    EXPECT_EQ(QivListObjectIDsSQLById(listSession(), controller()->MetaData(), query->GetListId()), query->GetObjectIDsSQLQuery());
    EXPECT_EQ(QivListObjectIDsSQLById(listSession(), controller()->MetaData(), pick->GetListId()),
              TOracleSQL::Own(QivPickListObjectIDsSQL(pick->GetListId())));
    // a list the user cannot see
    EXPECT_EQ(ErrorOf([&] {
                  QivListObjectIDsSQLById(listSession(), controller()->MetaData(), ListId(QStringLiteral("Mine favorittar")));
              }),
              QStringLiteral("Lista finst ikkje: %1").arg(ListId(QStringLiteral("Mine favorittar"))));
}

TEST_F(DBList, TheTypeTextsOfAListItem)
{
    const QivRef<IQIVMetaData> metaData = controller()->MetaData();
    const TQivListTypeLook photo = QivListTypeLook(metaData.get(), 101);
    EXPECT_EQ(photo.Text, metaData->FindTableByID(101)->DisplayName());
    EXPECT_EQ(photo.ImageIndex, metaData->FindTableByID(101)->ImageIndex());
    EXPECT_EQ(QivListTypeLook(metaData.get(), 0).Text, QStringLiteral("Multiliste"));
    EXPECT_EQ(QivListTypeLook(metaData.get(), 0).ImageIndex, 7);
    EXPECT_EQ(QivListTypeLook(metaData.get(), 4711).Text, QStringLiteral("(ukjend)"));
    EXPECT_EQ(QivListTypeLook(metaData.get(), 4711).ImageIndex, 7);

    // the item of a list shows name, type, comment and picture, and keeps the list alive
    auto* item = new TQivDBViewItem;
    int changes = 0;
    item->OnChanged = [&](TQivDBViewItem*) { ++changes; };
    std::weak_ptr<TQivDBList> weak;
    {
        auto list = Read(ListId(QStringLiteral("Stabbur")));
        weak = list;
        list->SetListItem(item);
    }
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(item->Text(0), QStringLiteral("Stabbur"));
    EXPECT_EQ(item->Text(1), photo.Text);
    EXPECT_EQ(item->Text(2), QStringLiteral("Kandidatar til plakaten"));
    EXPECT_EQ(item->ImageIndex(), photo.ImageIndex);
    EXPECT_GT(changes, 0);
    // a new name shows at once (here only in the client: nothing is written while initializing)
    changes = 0;
    {
        const QivRef<IQivDBListInternal> internal = item->Keeper()->ListInternalInterface();
        internal->SetInitializing(true);
        internal->SetName(QStringLiteral("Stabbur og bur"));
        internal->SetInitializing(false);
    }
    EXPECT_EQ(item->Text(0), QStringLiteral("Stabbur og bur"));
    EXPECT_EQ(changes, 1);
    delete item;
    EXPECT_TRUE(weak.expired());
}

TEST_F(DBList, AddGivesTheIdsAddedAndCommits)
{
    auto list = NewPhotoList();
    EXPECT_EQ(Members(list->GetListId()), (QStringList{"10", "20", "30"}));
    QStringList added;
    list->Add(101, {QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("10")}, added);
    EXPECT_EQ(added, QStringList{QStringLiteral("40")});
    EXPECT_EQ(Members(list->GetListId()), (QStringList{"10", "20", "30", "40"}));
    // objects of another table: the error reaches the caller, nothing stays behind
    added.clear();
    EXPECT_THROW(list->Add(201, {QStringLiteral("50")}, added), EOracleError);
    EXPECT_TRUE(added.isEmpty());
    EXPECT_FALSE(listSession()->InTransaction());
}

// A failure part-way through the removal leaves nothing removed, and is not taken for success.
TEST_F(DBList, RemoveObjectsRollsBackAndRaisesWhenAnIdFailsPartWay)
{
    auto list = NewPhotoList();
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE FUNCTION lister.test_stopp() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF OLD.objekt_id = 20 THEN RAISE EXCEPTION 'ORA-20999: stopp'; END IF; RETURN OLD; END $$;"
        "CREATE TRIGGER test_stopp BEFORE DELETE ON lister.listedata FOR EACH ROW EXECUTE FUNCTION lister.test_stopp();"));
    EXPECT_ANY_THROW(list->RemoveObjects(101, {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}));
    // a later commit of the list session makes nothing of the failed removal permanent
    listSession()->Commit();
    EXPECT_EQ(Members(list->GetListId()), (QStringList{"10", "20", "30"}));
    KolvaneTest::AdminExec(QStringLiteral("DROP TRIGGER test_stopp ON lister.listedata; DROP FUNCTION lister.test_stopp()"));
    list->RemoveObjects(101, {QStringLiteral("10"), QStringLiteral("30")});
    EXPECT_EQ(Members(list->GetListId()), QStringList{QStringLiteral("20")});
    // an id that is no number is refused before anything is removed
    EXPECT_ANY_THROW(list->RemoveObjects(101, {QStringLiteral("20"), QStringLiteral("x")}));
    EXPECT_EQ(Members(list->GetListId()), QStringList{QStringLiteral("20")});
}

TEST_F(DBList, SettersWriteOnlyChangesAndTheNewListIsReadBack)
{
    auto list = TQivDBList::Create(listSession(), controller());
    list->Insert(Home(QStringLiteral("KOLVANE")), 0);
    EXPECT_EQ(list->GetName(), QStringLiteral("Ny liste"));
    EXPECT_EQ(list->GetTableId(), 0);
    EXPECT_EQ(list->GetOwner(), QStringLiteral("KOLVANE"));
    list->SetName(QStringLiteral("Til årsmeldinga"));
    list->SetComment(QStringLiteral("Bilete og gjenstandar"));
    EXPECT_EQ(Seen(QStringLiteral("select namn from lister__liste where liste_id = :id"), list->GetListId()),
              QStringList{QStringLiteral("Til årsmeldinga")});
    // the same name again calls nothing: a list the user may no longer change is not touched
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.liste SET usr = 'KOLVANE_ADMIN', modus = 3 WHERE liste_id = %1")
                               .arg(list->GetListId()));
    EXPECT_NO_THROW(list->SetName(QStringLiteral("Til årsmeldinga")));
    EXPECT_THROW(list->SetName(QStringLiteral("Anna")), EOracleError);
    list->Refresh();
    EXPECT_FALSE(list->GetWriteable());
    EXPECT_EQ(list->GetOwner(), QStringLiteral("KOLVANE_ADMIN"));
}

// A query too long for a list is refused by the server: the user gets its reason, and the list
// keeps its query and its kind.
TEST_F(DBList, AQueryTooLongForAListIsRefusedWithTheServersReason)
{
    auto list = NewPhotoList();
    const QString query = QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id in (") +
                          QString(1024 * 1024, u'1') + QStringLiteral(")");
    EXPECT_EQ(ErrorOf([&] { list->SetQuery(query); }), QStringLiteral("ORA-20112: Spørringa kan ha høgst 100000 teikn"));
    EXPECT_EQ(list->GetQuery(), QString());
    EXPECT_EQ(list->GetListType(), ltPickList);
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from lister__liste where liste_id = :id and sporring is null"), list->GetListId()),
              QStringList{QStringLiteral("1")});
}

// ---------------------------------------------------------------------------------------------
// The iterator

TEST_F(DBList, TheIteratorWalksTheObjectsWithTheirTables)
{
    // a list of several tables: each object with its own table, no single type
    auto multi = Read(ListId(QStringLiteral("Foredrag om stølsdrift")));
    EXPECT_EQ(multi->GetTableId(), 0);
    auto it = multi->CreateObjectIterator();
    EXPECT_EQ(it->GetSingleType(), nullptr);
    // (the natural-history objects are of a table the photo archive's metadata lacks)
    QMap<int, int> perTable;
    for (it->First(); !it->GetEOF(); it->Next())
        ++perTable[it->GetTable() ? it->GetTable()->ID() : -1];
    EXPECT_EQ(perTable.keys(), (QList<int>{-1, 101, 102}));
    EXPECT_EQ(perTable.value(101), 8);
    EXPECT_EQ(ErrorOf([&] { it->GetID(); }), QivIteratorEOFText);
    EXPECT_EQ(ErrorOf([&] { it->GetTable(); }), QivIteratorEOFText);
    // First after Next starts again
    ASSERT_TRUE(it->First());
    const QString first = it->GetID();
    it->Next();
    it->Next();
    ASSERT_TRUE(it->First());
    EXPECT_EQ(it->GetID(), first);

    // an SQL list: the ids its SQL selects, each of the list's own table
    auto sql = Read(ListId(QStringLiteral("Krigsåra 1940-1945")));
    auto sqlIt = sql->CreateObjectIterator();
    ASSERT_FALSE(sqlIt->GetEOF());
    EXPECT_EQ(sqlIt->GetTable()->ID(), 101);
    EXPECT_EQ(sqlIt->GetSingleType()->ID(), 101);
    int n = 0;
    for (sqlIt->First(); !sqlIt->GetEOF(); sqlIt->Next())
        ++n;
    EXPECT_EQ(n, Rows(listSession(), sql->GetQuery()).size());
}

// ---------------------------------------------------------------------------------------------
// The list-open dialog

class DBListOpenDialog : public DBList {
protected:
    void SetUp() override
    {
        DBList::SetUp();
        TQivDBListOpenDialog::SetRememberedDirId(0);
        dialog = QIVFdmMain->QivDBListOpenDialog;
        dialog->SetActive(true);
        ASSERT_TRUE(dialog->Active());
    }
    QStringList Shown() const
    {
        QStringList names;
        for (int i = 0; i < dialog->Content()->ChildCount(); ++i)
            names << dialog->Content()->Child(i)->Text(0);
        return names;
    }
    void ChooseType(const QString& ACaption)
    {
        const QList<TQivDBListTypeChoice>& choices = dialog->ListTypes();
        for (int i = 0; i < choices.size(); ++i)
            if (choices.at(i).Caption == ACaption)
                return dialog->ListTypeChanged(i);
        FAIL() << ACaption.toStdString();
    }
    // The row of the content that shows the name.
    TQivDBViewItem* Row(const QString& AName) const
    {
        for (int i = 0; i < dialog->Content()->ChildCount(); ++i)
            if (dialog->Content()->Child(i)->Text(0) == AName)
                return dialog->Content()->Child(i);
        return nullptr;
    }
    TQivDBListOpenDialog* dialog = nullptr;
};

TEST_F(DBListOpenDialog, WalksThePathAndShowsDirectoriesAndLists)
{
    dialog->SetDirId(0);
    EXPECT_EQ(dialog->PathNames(), QStringList{QStringLiteral("Lister")});
    EXPECT_TRUE(Shown().contains(QStringLiteral("Kolvane bruker")));
    // two levels below the home directory
    const int order = DirId(QStringLiteral("Bestillingar"));
    dialog->SetDirId(order);
    // (the administrator's home, which holds the shared directories, is out of the user's sight:
    // the walk ends there)
    EXPECT_EQ(dialog->PathNames(),
              (QStringList{QStringLiteral("Lister"), QStringLiteral("Fotoarkivet"), QStringLiteral("Bestillingar")}));
    EXPECT_EQ(Shown().size(), 2);
    // up one level: the path is cut and the parent shown
    dialog->UpClicked();
    EXPECT_EQ(dialog->PathNames().last(), QStringLiteral("Fotoarkivet"));
    EXPECT_TRUE(Shown().contains(QStringLiteral("Bestillingar")));
    EXPECT_TRUE(Shown().contains(QStringLiteral("Bilete frå Lom")));
    // a directory row that names itself as parent is not its own child, and a ring ends the walk
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO lister.katalog (katalog_id, forelder_id, namn, usr, gruppe_id, modus) VALUES (900, 900, 'Gamal import', 'KOLVANE', 2, 0);"
        "INSERT INTO lister.katalog (katalog_id, forelder_id, namn, usr, gruppe_id, modus) VALUES (901, 900, 'Under', 'KOLVANE', 2, 0);"));
    dialog->SetDirId(900);
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Under")});
    EXPECT_EQ(dialog->PathNames(), (QStringList{QStringLiteral("Lister"), QStringLiteral("Gamal import")}));
}

TEST_F(DBListOpenDialog, TheListTypeFiltersTheLists)
{
    const int dir = Home(QStringLiteral("KOLVANE"));
    // a second list of several tables, with table 0 rather than none
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id) "
                                          "VALUES (%1, 'Blanda utval', 'KOLVANE', 2, 0, 0)").arg(dir));
    const QString known = dialog->KnownListTypes();
    EXPECT_TRUE(known.split(u',').contains(QStringLiteral("101")));
    dialog->SetActive(true);
    EXPECT_EQ(dialog->KnownListTypes(), known);
    dialog->SetDirId(dir);
    ChooseType(QStringLiteral("Multiliste"));
    EXPECT_TRUE(Shown().contains(QStringLiteral("Foredrag om stølsdrift")));
    EXPECT_TRUE(Shown().contains(QStringLiteral("Blanda utval")));
    EXPECT_FALSE(Shown().contains(QStringLiteral("Krigsåra 1940-1945")));
    ChooseType(QStringLiteral("Kjende listetypar"));
    EXPECT_TRUE(Shown().contains(QStringLiteral("Blanda utval")));
    EXPECT_TRUE(Shown().contains(QStringLiteral("Foredrag om stølsdrift")));
    // one table
    dialog->SetDirId(DirId(QStringLiteral("Gjenstandar")));
    ChooseType(controller()->MetaData()->FindTableByID(102)->DisplayName());
    EXPECT_EQ(Shown().size(), 3);
    ChooseType(controller()->MetaData()->FindTableByID(101)->DisplayName());
    EXPECT_EQ(Shown(), QStringList());
    EXPECT_TRUE(dialog->BuildListQuery().contains(QLatin1String(":table_id")));
}

TEST_F(DBListOpenDialog, PicksAListByItsName)
{
    TQivDBListOpenDialog::SetRememberedDirId(DirId(QStringLiteral("Utstilling «Bygdeliv»")));
    // the user selects a list, types the name of another list of the directory and presses "Opne"
    user->AnswerForm<TQivDBListOpenRequest>([](TQivDBListOpenRequest& r) {
        r.Dialog->ItemSelected(r.Dialog->Content()->Child(0));
        EXPECT_EQ(r.Dialog->ListName(), r.Dialog->Content()->Child(0)->Text(0));
        r.Dialog->SetListName(QStringLiteral("Seterliv"));
        return r.Dialog->CanCloseWithOk();
    });
    ASSERT_TRUE(dialog->Execute());
    ASSERT_TRUE(dialog->List());
    EXPECT_EQ(dialog->List()->GetName(), QStringLiteral("Seterliv"));
    EXPECT_EQ(dialog->List()->GetListId(), ListId(QStringLiteral("Seterliv")));

    // a name no list of the directory has: "Ukjend liste", and the window stays
    user->AnswerForm<TQivDBListOpenRequest>([](TQivDBListOpenRequest& r) {
        r.Dialog->ItemSelected(r.Dialog->Content()->Child(0));
        r.Dialog->SetListName(QStringLiteral("Finst ikkje"));
        EXPECT_FALSE(r.Dialog->CanCloseWithOk());
        return false;
    });
    user->AnswerButton(QivButton::OK);
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(messages().contains(QivUnknownListText));

    // a double click on a directory opens it; on a list it chooses the list
    dialog->SetDirId(Home(QStringLiteral("KOLVANE")));
    const QStringList before = dialog->PathNames();
    for (int i = 0; i < dialog->Content()->ChildCount(); ++i)
        if (TQivDBViewItem* row = dialog->Content()->Child(i); row->Directory()) {
            const QString name = row->Text(0);
            dialog->ItemDoubleClicked(row);
            EXPECT_EQ(dialog->PathNames(), before + QStringList{name});
            break;
        }
    dialog->SetDirId(DirId(QStringLiteral("Utstilling «Bygdeliv»")));
    bool chosen = false;
    QObject watch;
    QObject::connect(dialog, &TQivDBListOpenDialog::ListChosen, &watch, [&] { chosen = true; });
    dialog->ItemDoubleClicked(Row(QStringLiteral("Seterliv")));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog->ListName(), QStringLiteral("Seterliv"));
    EXPECT_TRUE(dialog->CanCloseWithOk());
}

TEST_F(DBListOpenDialog, CannotWorkWithoutASession)
{
    TQivDBListOpenDialog lonely;
    EXPECT_EQ(ErrorOf([&] { lonely.Execute(); }), QivDialogNotActiveText);
}

// ---------------------------------------------------------------------------------------------
// The property dialog of a list

TEST_F(DBList, ThePropertyDialogChecksBeforeItWritesAndRollsBackOnError)
{
    auto list = NewPhotoList();
    list->SetName(QStringLiteral("Eigenskapar"));
    // what the dialog offers
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        EXPECT_EQ(r.Caption, QStringLiteral("Eigenskapar"));
        EXPECT_EQ(r.Owner.Items.size(), 9) << "the users who may own lists";
        EXPECT_EQ(r.Owner.Items.value(r.Owner.Selected), QStringLiteral("Kolvane bruker"));
        EXPECT_FALSE(r.Owner.Enabled);
        EXPECT_TRUE(r.Group.Enabled);
        EXPECT_EQ(r.Group.Items.value(r.Group.Selected), QStringLiteral("Fotoarkivet"));
        EXPECT_EQ(r.Mode.Items.size(), 6);
        EXPECT_EQ(r.Kind, 0);
        // an empty name is refused before anything is written
        r.Name = QString();
        r.Mode.Selected = 5;
        return true;
    });
    EXPECT_EQ(ErrorOf([&] { list->EditProperties(); }), QStringLiteral("Namnet kan ikkje vere tomt"));
    EXPECT_EQ(Seen(QStringLiteral("select modus from lister__liste where liste_id = :id"), list->GetListId()),
              QStringList{QStringLiteral("0")});
    // a refusal of the server part-way: nothing of the change stays
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE FUNCTION lister.test_stopp() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.modus = 5 THEN RAISE EXCEPTION 'ORA-20999: stopp'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER test_stopp BEFORE UPDATE ON lister.liste FOR EACH ROW EXECUTE FUNCTION lister.test_stopp();"));
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        r.Name = QStringLiteral("Nytt namn");
        r.Mode.Selected = 5;
        return true;
    });
    EXPECT_ANY_THROW(list->EditProperties());
    EXPECT_EQ(list->GetName(), QStringLiteral("Eigenskapar"));
    listSession()->Commit();
    EXPECT_EQ(Seen(QStringLiteral("select namn from lister__liste where liste_id = :id"), list->GetListId()),
              QStringList{QStringLiteral("Eigenskapar")});
    KolvaneTest::AdminExec(QStringLiteral("DROP TRIGGER test_stopp ON lister.liste; DROP FUNCTION lister.test_stopp()"));
    // a box without a choice leaves its value
    user->AnswerForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& r) {
        r.Name = QStringLiteral("Nytt namn");
        r.Group.Selected = -1;
        r.Mode.Selected = 2;
        return true;
    });
    list->EditProperties();
    EXPECT_EQ(Seen(QStringLiteral("select namn || '|' || gruppe_id || '|' || modus from lister__liste where liste_id = :id"),
                   list->GetListId()),
              QStringList{QStringLiteral("Nytt namn|2|2")});
}

} // namespace
