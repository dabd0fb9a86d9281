// The archive's folder tree on the real archive, logged on to the archive's application: counties
// and municipalities down to a farm folder, its documents, pages and page copies; the farms of a
// municipality by name and by number; a document moved to another folder, committed at once on
// the tree's own session while another session's edit stays pending; a move that fails rolled
// back; a page and a document deleted; a page opened in the document viewer.
#include "ToparkAppTest.h"

#include "basis/QIV_ExplorerModel.h"
#include "platform/common/QivException.h"
#include "topark/U_FilerTilServer.h"
#include "topark/widgets/V_Topark_DokumentInit.h"

#include <gtest/gtest.h>

namespace {

// Opens the archive's folder tree on a live database session, with no window, and checks what its
// nodes show and what moving, deleting and opening do to the stored rows. SetUp builds one
// session, the shared felles object, a root node and its model; the tests walk down with Child and
// compare the row texts from Open, often against the tables as well. Changes the tree commits, and
// rows written with AdminExec, outlive the rollback in TearDown, so a test whose data is needed
// again puts the old values back itself.
class MappeTreDb : public ToparkAppTest {
protected:
    void SetUp() override
    {
        ToparkAppTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before a session is opened.
        if (HasFatalFailure())
            return;
        services = NewServices();
        // Carries the session, table 301 and the address of tree to the nodes, so those must exist
        // before it and outlive it.
        felles = std::make_unique<TMappeTre_NodeKontroller_FellesFast>(services, Table(301), &tree);
        root = new TMappeTre_NodeKontroller_VirtuellRot(felles.get());
        // The root goes into tree before the model is taken from it, and the columns are set
        // before the first rows are filled in.
        tree.SetRoot(root);
        model = root->TreeModel();
        model->SetColumns(MappeTreKolonner());
        root->ClearAndPopulateSubNodes();
        model->fetchMore(model->index(0, 0));
    }
    void TearDown() override
    {
        // Taken down in reverse: the root leaves tree while felles and the session still exist.
        // The rollback then drops what a test left uncommitted.
        tree.SetRoot(nullptr);
        felles.reset();
        services->Rollback();
        services.reset();
        ToparkAppTest::TearDown();
    }
    // The texts of the children of the node (name, farm number and type), opening it first.
    QStringList Open(TQivDirectoryContentObject* ANode)
    {
        const QModelIndex parent = model->IndexOf(ANode);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a list.
        EXPECT_TRUE(parent.isValid());
        // A node already loaded is not fetched again, so the texts after a move or a deletion show
        // what that operation itself refilled.
        if (model->canFetchMore(parent))
            model->fetchMore(parent);
        QStringList texts;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            QStringList columns;
            for (int column = 0; column < model->columnCount(); ++column)
                columns << model->index(row, column, parent).data().toString();
            // Empty columns keep their place: a county gives "Innlandet||", a document
            // "10001||Dokument" and a farm "Røisheim|16  |Sted".
            texts << columns.join(u'|');
        }
        return texts;
    }
    // The child of the node whose name is the text, opening the node first.
    template <class T = TMappeTre_NodeKontroller>
    T* Child(TQivDirectoryContentObject* ANode, const QString& ACaption)
    {
        Open(ANode);
        // The cast is not checked at run time, so ANode must be a node that can have children.
        auto* dir = static_cast<TQivDirectoryObject*>(ANode);
        // The loaded counts cover what Open has fetched. Directories are searched before contents,
        // so a directory wins if both have the same caption.
        for (int i = 0; i < dir->LoadedDirectoryCount(); ++i)
            if (dir->Directory(i)->Caption() == ACaption)
                return dynamic_cast<T*>(dir->Directory(i));
        for (int i = 0; i < dir->LoadedContentCount(); ++i)
            if (dir->Content(i)->Caption() == ACaption)
                return dynamic_cast<T*>(dir->Content(i));
        ADD_FAILURE() << "no " << ACaption.toStdString() << " below " << ANode->Caption().toStdString();
        return nullptr;
    }
    // The farm folder of document 10001: Røisheim in Lom, Innlandet.
    TMappeTre_NodeKontroller_Mappe* Roisheim()
    {
        // Walks from the root at each call, so after a move or a deletion it gives the node that
        // is in the tree now, not one kept from before a refill.
        auto* lom = Child(Child(Child(root, QStringLiteral("Gårdsmapper")), QStringLiteral("Innlandet")), QStringLiteral("Lom"));
        return Child<TMappeTre_NodeKontroller_Mappe>(lom, QStringLiteral("Røisheim"));
    }

    // The session and tree stand before felles, which works on both; members are destroyed in
    // reverse order, so felles goes first.
    QivRef<IQivDBServices> services;
    TQivDirectoryController tree;
    std::unique_ptr<TMappeTre_NodeKontroller_FellesFast> felles;
    // Handed to tree with SetRoot and not deleted by the fixture. The model is taken from it.
    TMappeTre_NodeKontroller_VirtuellRot* root = nullptr;
    TQivDirectoryTreeModel* model = nullptr;
};

} // namespace

// Goes down one level at a time and compares whole lists where the data is fixed, so a wrong
// order, a missing row and an extra row are all caught.
TEST_F(MappeTreDb, ExpandsCountiesToAFarmFolderItsDocumentsPagesAndCopies)
{
    EXPECT_EQ(Open(root), (QStringList{QStringLiteral("Gårdsmapper||"), QStringLiteral("Prosjektmapper||")}));
    auto* gaardsmapper = Child(root, QStringLiteral("Gårdsmapper"));
    EXPECT_EQ(Open(gaardsmapper), (QStringList{QStringLiteral("Innlandet||"), QStringLiteral("Nordland||"),
                                                QStringLiteral("Trøndelag||"), QStringLiteral("Vestland||")}));
    EXPECT_EQ(Open(Child(gaardsmapper, QStringLiteral("Innlandet"))),
              (QStringList{QStringLiteral("Lillehammer||"), QStringLiteral("Lom||"), QStringLiteral("Ringebu||"),
                           QStringLiteral("Sel||"), QStringLiteral("Vågå||")}));
    EXPECT_EQ(Open(Child(root, QStringLiteral("Prosjektmapper"))),
              (QStringList{QStringLiteral("Seterregistrering 1970||Prosjekt"), QStringLiteral("Stavkirkeprosjektet||Prosjekt")}));

    TMappeTre_NodeKontroller_Mappe* mappe = Roisheim();
    ASSERT_TRUE(mappe);
    // The number text ends with two spaces, and so do the farm rows compared in the next test.
    EXPECT_EQ(mappe->GaardsNrText(), QStringLiteral("16  "));
    EXPECT_EQ(mappe->TypeText(), QStringLiteral("Sted"));
    const QStringList dokumenter = Open(mappe);
    // Compared with the stored count and not a fixed number, so the check holds whether or not the
    // deletion test has already removed 10041 from this folder.
    EXPECT_EQ(dokumenter.size(), Stored(QStringLiteral("select count(*) from topark.fysisk_dokument where id_mappe = %1").arg(mappe->MappeID())).toInt());
    EXPECT_EQ(dokumenter.first(), QStringLiteral("10001||Dokument"));

    auto* dokument = Child<TMappeTre_NodeKontroller_Dokument>(mappe, QStringLiteral("10001"));
    ASSERT_TRUE(dokument);
    EXPECT_EQ(Open(dokument), (QStringList{QStringLiteral("Side: 1  (mediagruppeid: 960011)||Side (Mediagruppe)"),
                                           QStringLiteral("Side: 2  (mediagruppeid: 960012)||Side (Mediagruppe)")}));
    auto* side = Child(dokument, QStringLiteral("Side: 1  (mediagruppeid: 960011)"));
    EXPECT_EQ(Open(side), QStringList{QStringLiteral("Mediaobjekt: 960011  ID I Samling: DOK-10001||")});
    auto* kopi = Child<TMappeTre_NodeKontroller_DokumentSideKopi>(side, QStringLiteral("Mediaobjekt: 960011  ID I Samling: DOK-10001"));
    ASSERT_TRUE(kopi);
    // The path joins the captions from the level below the root down to the copy with backslashes;
    // the root itself adds nothing.
    EXPECT_EQ(kopi->PathText(), QStringLiteral("Gårdsmapper\\Innlandet\\Lom\\Røisheim\\10001\\Side: 1  (mediagruppeid: "
                                               "960011)\\Mediaobjekt: 960011  ID I Samling: DOK-10001"));
    // A document refilled on its own reads its pages itself.
    dokument->ClearAndPopulateSubNodes();
    EXPECT_EQ(Open(dokument).size(), 2);
}

TEST_F(MappeTreDb, FarmsOfAMunicipalityByNameOrByNumber)
{
    auto* lom = Child<TMappeTre_NodeKontroller_Kommune>(
        Child(Child(root, QStringLiteral("Gårdsmapper")), QStringLiteral("Innlandet")), QStringLiteral("Lom"));
    ASSERT_TRUE(lom);
    // The database builds the same text as Open joined with commas, for instance "Røisheim|16
    // |Sted", and %1 takes the column to sort by. The two spaces after gnr match the number text
    // of the nodes.
    const QString sql = QStringLiteral("select string_agg(initcap(gnavn) || '|' || gnr || '  |Sted', ',' order by %1) "
                                       "from topark.admsted1 a join topark.mappe m on m.id_admsted1 = a.id_sted where id_kommune = 3434");
    EXPECT_EQ(Open(lom).join(u','), Stored(sql.arg(QStringLiteral("gnavn"))));
    // The order is read from the shared object when the farms are fetched, so the tree has to be
    // filled again from the root, and lom looked up anew, before it shows.
    felles->Sortering = gstNr;
    root->ClearAndPopulateSubNodes();
    lom = Child<TMappeTre_NodeKontroller_Kommune>(Child(Child(root, QStringLiteral("Gårdsmapper")), QStringLiteral("Innlandet")),
                                                  QStringLiteral("Lom"));
    EXPECT_EQ(Open(lom).join(u','), Stored(sql.arg(QStringLiteral("gnr"))));
}

TEST_F(MappeTreDb, AMovedDocumentIsCommittedAtOnceWhileAnotherSessionsEditStaysPending)
{
    // The document viewer's session holds an unsaved edit.
    QivRef<IQivDBServices> viewer = NewServices();
    // Stays uncommitted. It touches another row than the one moved below, so its row lock does not
    // hold up the move.
    viewer->ExecSQL(QStringLiteral("update topark.fysisk_dokument set merknad = 'ulagret' where doknr = 10081"), false);

    TMappeTre_NodeKontroller_Mappe* fra = Roisheim();
    auto* prosjekt = Child<TMappeTre_NodeKontroller_Mappe>(Child(root, QStringLiteral("Prosjektmapper")), QStringLiteral("Stavkirkeprosjektet"));
    ASSERT_TRUE(fra && prosjekt);
    auto* dokument = Child<TMappeTre_NodeKontroller_Dokument>(fra, QStringLiteral("10001"));
    ASSERT_TRUE(dokument);
    // The drag object is made and dropped directly, without a mouse. The caller owns it.
    std::unique_ptr<TQivDragControlObject> drag(dokument->CreateDragObject(nullptr));
    auto* flytt = dynamic_cast<TToparkDocumentPartDragObject*>(drag.get());
    ASSERT_TRUE(flytt);
    EXPECT_EQ(flytt->ObjectIDs(), QStringList{QStringLiteral("10001")});
    EXPECT_FALSE(flytt->AcceptsDropOnNode(dokument)) << "only folders take a document";
    EXPECT_TRUE(flytt->AcceptsDropOnNode(prosjekt));

    // Onto its own folder: the message, nothing changes.
    flytt->ExecuteDropOnNode(fra);
    EXPECT_EQ(messages().last(), QStringLiteral("Å flytte et dokument til samme mappe er \"meningsløst\""));

    // No answer has been set for the question, and the move then goes ahead.
    flytt->ExecuteDropOnNode(prosjekt);
    EXPECT_EQ(messages().last(), QStringLiteral("Er du sikker på at du ønsker å flytte dokument: 10001\r\ntil: Stavkirkeprosjektet?"));
    EXPECT_EQ(Stored(QStringLiteral("select id_mappe from topark.fysisk_dokument where doknr = 10001")), QStringLiteral("101"))
        << "committed";
    EXPECT_FALSE(services->HasPendingChanges(nullptr, true));
    EXPECT_TRUE(Open(prosjekt).contains(QStringLiteral("10001||Dokument")));
    // Looked up again instead of using fra, since the drop refills the folders.
    EXPECT_FALSE(Open(Roisheim()).contains(QStringLiteral("10001||Dokument")));
    // The other session's edit is neither saved nor lost.
    EXPECT_EQ(Stored(QStringLiteral("select coalesce(merknad, 'null') from topark.fysisk_dokument where doknr = 10081")),
              QStringLiteral("null"));
    EXPECT_EQ(viewer->SelectString(QStringLiteral("select merknad from topark.fysisk_dokument where doknr = 10081"), QString()),
              QStringLiteral("ulagret"));
    viewer->Rollback();
    // The move was committed, so the rollback in TearDown cannot undo it. Folder 2 is Røisheim,
    // where the other tests expect 10001.
    KolvaneTest::AdminExec(QStringLiteral("update topark.fysisk_dokument set id_mappe = 2 where doknr = 10001"));
}

TEST_F(MappeTreDb, AMoveThatFailsIsRolledBackAndRefillsNothing)
{
    TMappeTre_NodeKontroller_Mappe* fra = Roisheim();
    ASSERT_TRUE(fra);
    auto* dokument = Child<TMappeTre_NodeKontroller_Dokument>(fra, QStringLiteral("10001"));
    ASSERT_TRUE(dokument);
    // A folder the archive does not have (removed by someone else meanwhile).
    auto* borte = root->AddSubNodeKontroller<TMappeTre_NodeKontroller_Prosjektmappe>(QStringLiteral("Borte"), 999999);
    // Gives the rollback something to undo. Without a pending change, the checks below would also
    // pass if the failed move had rolled nothing back.
    services->ExecSQL(QStringLiteral("update topark.fysisk_dokument set merknad = 'halvferdig' where doknr = 10002"), false);
    std::unique_ptr<TQivDragControlObject> drag(dokument->CreateDragObject(nullptr));
    EXPECT_THROW(static_cast<TToparkDocumentPartDragObject*>(drag.get())->ExecuteDropOnNode(borte), Exception);
    EXPECT_FALSE(services->HasPendingChanges(nullptr, true)) << "rolled back";
    // Read on the same session, which sees its own uncommitted changes: null therefore means
    // rolled back, not merely unsaved.
    EXPECT_EQ(services->SelectString(QStringLiteral("select coalesce(merknad, 'null') from topark.fysisk_dokument where doknr = 10002"),
                                     QString()),
              QStringLiteral("null"));
    EXPECT_EQ(Stored(QStringLiteral("select id_mappe from topark.fysisk_dokument where doknr = 10001")), QStringLiteral("2"));
    EXPECT_EQ(dokument->Parent(), fra) << "the folder was not refilled";
}

TEST_F(MappeTreDb, DeletesAPageAndADocumentCommittingEach)
{
    auto* dokument = Child<TMappeTre_NodeKontroller_Dokument>(Roisheim(), QStringLiteral("10041"));
    ASSERT_TRUE(dokument) << "10041 lies in the same folder as 10001";
    // Replaces the document's pages with two of the test's own, each with a media group, one file
    // and a link to row 10041 of table 301. The groups come first because the other rows carry
    // their ids.
    KolvaneTest::AdminExec(QStringLiteral(
        "insert into qiv_felles.mediagruppe_enhet (mediagruppe_enhets_id) values (970001), (970002);"
        "insert into qiv_felles.media_fil (mediafil_id, mediagruppe_enhets_id, fil_storrelse, sidenr) values (970001, 970001, 1, 1), (970002, 970002, 1, 2);"
        "insert into qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse) values (970001, 301, 10041), (970002, 301, 10041);"
        "delete from topark.dokumentside where doknr = 10041;"
        "insert into topark.dokumentside (doknr, sidenummer, mediagruppe_enhets_id) values (10041, 1, 970001), (10041, 2, 970002)"));
    // The rows were written behind the tree's back, so the document must read its pages again.
    dokument->ClearAndPopulateSubNodes();
    ASSERT_EQ(Open(dokument).size(), 2);

    // No: nothing happens.
    user->AnswerButton(QivButton::No);
    MappeTre_SlettDokumentSide(Child<TMappeTre_NodeKontroller_Mediagruppe>(dokument, QStringLiteral("Side: 2  (mediagruppeid: 970002)")));
    EXPECT_EQ(Open(dokument).size(), 2);

    MappeTre_SlettDokumentSide(Child<TMappeTre_NodeKontroller_Mediagruppe>(dokument, QStringLiteral("Side: 2  (mediagruppeid: 970002)")));
    EXPECT_EQ(messages().last(), QStringLiteral("Er du sikker på at du ønsker å slette denne siden (alle dens innskannede versjoner)?"));
    // The remaining page keeps its number and group, and the document was refilled without help
    // from the test.
    EXPECT_EQ(Open(dokument), QStringList{QStringLiteral("Side: 1  (mediagruppeid: 970001)||Side (Mediagruppe)")});
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from topark.dokumentside where doknr = 10041")), QStringLiteral("1"));

    TMappeTre_NodeKontroller_Mappe* mappe = Roisheim();
    MappeTre_SlettDokument(Child<TMappeTre_NodeKontroller_Dokument>(mappe, QStringLiteral("10041")));
    EXPECT_FALSE(Open(mappe).contains(QStringLiteral("10041||Dokument")));
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from topark.fysisk_dokument where doknr = 10041")), QStringLiteral("0"));
    // Counts the links of both pages: 970002 went with its page and 970001 with the document.
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt where rad_id_beskrivelse = 10041 "
                                    "and tabell_id_beskrivelse = 301")),
              QStringLiteral("0"))
        << "no page of the removed document stays linked to it";
    // A missing node is refused with an exception.
    EXPECT_THROW(MappeTre_SlettDokument(nullptr), Exception);
}

TEST_F(MappeTreDb, APageWithoutADefaultCopyCannotOpen)
{
    KolvaneTest::AdminExec(QStringLiteral("update qiv_felles.mediagruppe_enhet set fremvisnings_mediafil_id = null where mediagruppe_enhets_id = 960022"));
    // Both nodes are built by hand outside the tree, and SetParent tells the page which document
    // it belongs to.
    auto* side = new TMappeTre_NodeKontroller_Mediagruppe(felles.get(), 960022, 2);
    std::unique_ptr<TMappeTre_NodeKontroller_Dokument> dokument(new TMappeTre_NodeKontroller_Dokument(felles.get(), 10002));
    side->SetParent(dokument.get());
    // Caught by hand because EXPECT_THROW checks the type but not the message, which must name the
    // group.
    try {
        MappeTre_AapneDokumentSide(side);
        ADD_FAILURE() << "expected the message";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fant ingen default sidekopi for side/mediagruppe: 960022"));
    }
    // Written by AdminExec, so TearDown does not undo it. The catch above lets the test get this
    // far after the expected exception.
    KolvaneTest::AdminExec(QStringLiteral("update qiv_felles.mediagruppe_enhet set fremvisnings_mediafil_id = 960022 where mediagruppe_enhets_id = 960022"));
}
