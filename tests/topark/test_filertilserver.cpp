// The archive's folder tree without a server: the texts of its nodes, the order of the farms,
// pages read with their folder shown when their document opens, page copies without children,
// the path text, and the lookups of a node's controller.
#include "basis/QIV_ExplorerModel.h"
#include "platform/common/QivException.h"
#include "topark/U_FilerTilServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

#include <optional>
#include <gtest/gtest.h>

namespace {

// The context the tree's controllers are built on, with null for metadata, services, package and
// tree view, so a test has to hand over its nodes and pages itself. Farm sorting is the one real
// answer, by name.
class TFellesUtenDatabase : public TMappeTre_NodeKontroller_Felles {
public:
    TQivMetaData_Table* DocumentObjectType() override { return nullptr; }
    TQIVMetaData* Metadata() override { return nullptr; }
    QivRef<IQivDBServices> DBServices() override { return nullptr; }
    TGaardsSorteringsType GaardsSorteringsType() override { return gstNavn; }
    TTopark* ToparkPackage() override { return nullptr; }
    TQivDirectoryController* Treeview() override { return nullptr; }
};

// A root that holds what a test puts in it.
class TTestRot : public TMappeTre_NodeKontroller {
public:
    using TMappeTre_NodeKontroller::TMappeTre_NodeKontroller;
};

// A farm folder whose documents the test gives.
class TTestGaard : public TMappeTre_NodeKontroller_Gaard {
public:
    using TMappeTre_NodeKontroller_Gaard::TMappeTre_NodeKontroller_Gaard;

protected:
    // Left empty so that opening the farm reads nothing: the rows under it are exactly those the
    // test added with AddSubNodeKontroller.
    void PopulateSubNodes() override {}
};

// Gives one string per row with its columns joined by a bar, so an empty column shows as two bars
// in a row: "5||Dokument". It does not fetch, so a caller has to run fetchMore on the parent
// first.
QStringList Texts(TQivDirectoryTreeModel* AModel, const QModelIndex& AParent)
{
    QStringList texts;
    for (int row = 0; row < AModel->rowCount(AParent); ++row) {
        QStringList columns;
        for (int column = 0; column < AModel->columnCount(); ++column)
            columns << AModel->index(row, column, AParent).data().toString();
        texts << columns.join(u'|');
    }
    return texts;
}

} // namespace

TEST(MappeTre, NodeTextsAsTheTreeShowsThem)
{
    EXPECT_EQ(MappeTre_GaardsNavnTekst(QStringLiteral("NEDRE HAUGEN")), QStringLiteral("Nedre Haugen"));
    // Each word gets its capital, and letters outside ASCII have to follow: ø becomes Ø.
    EXPECT_EQ(MappeTre_GaardsNavnTekst(QStringLiteral("øvre bø")), QStringLiteral("Øvre Bø"));
    // The two trailing spaces are part of the text and come back in the tree's number column, so
    // trimming them breaks both tests.
    EXPECT_EQ(MappeTre_GaardsNrTekst(QStringLiteral("12")), QStringLiteral("12  "));
    EXPECT_EQ(MappeTre_SideTekst(3, 960013), QStringLiteral("Side: 3  (mediagruppeid: 960013)"));
    // A page number that is null shows as a question mark, while the media group id is still
    // written.
    EXPECT_EQ(MappeTre_SideTekst(QVariant(), 7), QStringLiteral("Side: ?  (mediagruppeid: 7)"));
    // With a null collection id the label goes too, not just its value.
    EXPECT_EQ(MappeTre_SideKopiTekst(55, QVariant()), QStringLiteral("Mediaobjekt: 55"));
    EXPECT_EQ(MappeTre_SideKopiTekst(55, QStringLiteral("DOK-1")), QStringLiteral("Mediaobjekt: 55  ID I Samling: DOK-1"));
}

TEST(MappeTre, FarmsAreOrderedByNameOrByNumber)
{
    // Checking the end of the statement pins the ordering as its last clause, after the
    // municipality filter.
    EXPECT_TRUE(MappeTre_GaardSql(3435, gstNavn).endsWith(QStringLiteral("ADMSTED1.ID_KOMMUNE= 3435 ORDER BY admsted1.gnavn")));
    EXPECT_TRUE(MappeTre_GaardSql(3435, gstNr).endsWith(QStringLiteral("ADMSTED1.ID_KOMMUNE= 3435 ORDER BY admsted1.gnr")));
    // The (+) is Oracle's outer join mark: without it this condition would drop rows that have no
    // matching row in me.
    EXPECT_TRUE(MappeTre_MappeSql(12, 301).contains(QStringLiteral("ID_Mappe=12 AND 301=me.tabell_id_beskrivelse(+) ")));
}

TEST(MappeTre, PagesReadWithTheFolderAppearWhenTheDocumentOpens)
{
    // Declared before the tree so that it outlives it, since the root is built on its address.
    TFellesUtenDatabase felles;
    TQivDirectoryController tree;
    auto* root = new TTestRot(&felles);
    tree.SetRoot(root);
    TQivDirectoryTreeModel* model = root->TreeModel();
    model->SetColumns(MappeTreKolonner());
    auto* gaard = root->AddSubNodeKontroller<TTestGaard>(QStringLiteral("Nedre Haugen"), 12);
    gaard->SetGaardsNrText(MappeTre_GaardsNrTekst(12));
    auto* dokument = gaard->AddSubNodeKontroller<TMappeTre_NodeKontroller_Dokument>(5);
    // Marks the pages as already read, so opening the document takes them from Sider. Each pair is
    // media group id and page number: {41, 1} becomes "Side: 1  (mediagruppeid: 41)".
    dokument->SiderLest = true;
    dokument->Sider = {{41, 1}, {42, QVariant()}};
    // Read, but with an empty list: this document is known to have no pages, which the tree shows
    // only once it is opened.
    gaard->AddSubNodeKontroller<TMappeTre_NodeKontroller_Dokument>(7)->SiderLest = true;

    // The root has a row of its own, and the farms lie below it. Each level is fetched before its
    // rows are compared.
    const QModelIndex top = model->index(0, 0);
    model->fetchMore(top);
    EXPECT_EQ(Texts(model, top), QStringList{QStringLiteral("Nedre Haugen|12  |Sted")});
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Gårdsnr"));
    // Masked with AlignRight because the role's value may also carry a vertical alignment.
    EXPECT_EQ(model->index(0, 1, top).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);

    const QModelIndex gaardIndex = model->index(0, 0, top);
    model->fetchMore(gaardIndex);
    EXPECT_EQ(Texts(model, gaardIndex), (QStringList{QStringLiteral("5||Dokument"), QStringLiteral("7||Dokument")}));
    const QModelIndex fem = model->index(0, 0, gaardIndex), sju = model->index(1, 0, gaardIndex);
    // Document 7 must claim children until it is opened, or the user would have no mark to open it
    // by.
    EXPECT_TRUE(model->hasChildren(sju)) << "not opened yet";
    model->fetchMore(fem);
    model->fetchMore(sju);
    EXPECT_EQ(Texts(model, fem), (QStringList{QStringLiteral("Side: 1  (mediagruppeid: 41)||Side (Mediagruppe)"),
                                              QStringLiteral("Side: ?  (mediagruppeid: 42)||Side (Mediagruppe)")}));
    EXPECT_FALSE(model->hasChildren(sju)) << "a document without pages loses its mark once opened";

    // The way from a row to its controller: index to node, node to controller, then a cast that
    // gives null for another kind, which the assertion stops before use.
    auto* side = dynamic_cast<TMappeTre_NodeKontroller_Mediagruppe*>(QivMustGetNodeKontrollerOf(TQivDirectoryTreeModel::NodeOf(model->index(0, 0, fem))));
    ASSERT_TRUE(side);
    EXPECT_EQ(side->DokNr(), 5);
    EXPECT_EQ(side->ImageIndex(), 3);
    // The copy is given only its media object 99 and a null collection id. The media group 41 and
    // document number 5 it reports come from the nodes above it.
    auto* kopi = side->AddSubNodeKontroller<TMappeTre_NodeKontroller_DokumentSideKopi>(99, QVariant());
    EXPECT_FALSE(kopi->IsDirectory()) << "a page copy has no children";
    EXPECT_EQ(kopi->MediaGruppeID(), 41);
    EXPECT_EQ(kopi->DokNr(), 5);
    // The path joins the node texts with backslashes from the farm down; the root adds nothing.
    EXPECT_EQ(kopi->PathText(), QStringLiteral("Nedre Haugen\\5\\Side: 1  (mediagruppeid: 41)\\Mediaobjekt: 99"));
    EXPECT_EQ(dynamic_cast<TMappeTre_NodeKontroller*>(TQivDirectoryTreeModel::NodeOf(sju))->PathText(),
              QStringLiteral("Nedre Haugen\\7"));

    // Nodes that are not the tree's: the tolerant lookup gives null, the strict one the error.
    TQivDirectoryObject fremmed;
    EXPECT_EQ(QivGetNodeKontrollerOf(&fremmed), nullptr);
    try {
        QivMustGetNodeKontrollerOf(&fremmed);
        FAIL() << "expected the internal error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Forventet å finne nodekontroller ved TcxTreeListNode"))) << e.Message().toStdString();
    }
}

// MappeTre_GodtarSlipp tells whether a drop is accepted, and MappeTre_Slipp returns what the drop
// leads to or raises a message. Both are asked about each case, as their answers differ in form:
// with no node the first says false and the second raises.
TEST(MappeTre, DropRules)
{
    TFellesUtenDatabase felles;
    TQivDirectoryController tree;
    auto* root = new TTestRot(&felles);
    tree.SetRoot(root);
    auto* gaard = root->AddSubNodeKontroller<TTestGaard>(QStringLiteral("Bakke"), 3);
    auto* dokument = gaard->AddSubNodeKontroller<TMappeTre_NodeKontroller_Dokument>(5);
    auto* side = dokument->AddSubNodeKontroller<TMappeTre_NodeKontroller_Mediagruppe>(41, 1);
    TQivDirectoryObject fremmed;
    using K = TMappeTreKilde;
    using S = TMappeTreSlipp;
    struct TCase {
        const char* what;
        K kilde;
        TQivDirectoryContentObject* node;
        bool godtas;
        std::optional<S> slipp; // none: the drop raises its message
        // Compared in full when slipp is empty. The row with the foreign node leaves it blank
        // because the loop checks that text on its own.
        const char* melding;
    };
    const TCase cases[] = {
        {"a file on a farm folder uploads", K::FilTreet, gaard, true, S::LastOpp, ""},
        {"a file on a document does nothing", K::FilTreet, dokument, false, S::Ingenting, ""},
        {"a file on a page does nothing", K::FilTreet, side, false, S::Ingenting, ""},
        {"no node under the mouse", K::FilTreet, nullptr, false, std::nullopt, "Ingenting dratt."},
        {"from elsewhere", K::Annet, gaard, false, std::nullopt,
         "Forventet at det ble dratt fra venstre TdxTreeList. Overføring ikke foretatt."},
        {"a node without a controller", K::FilTreet, &fremmed, false, std::nullopt, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Here the acceptance check raises instead of answering, so there is no result to hold
        // against godtas, and the case skips the common checks below.
        if (c.node == &fremmed) {
            EXPECT_THROW(MappeTre_GodtarSlipp(c.kilde, nullptr, c.node), Exception) << "the strict lookup";
            try {
                MappeTre_Slipp(c.kilde, c.node);
                ADD_FAILURE();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Ingenting \"interessant\" dratt."));
            }
            continue;
        }
        EXPECT_EQ(MappeTre_GodtarSlipp(c.kilde, nullptr, c.node), c.godtas);
        if (c.slipp) {
            EXPECT_EQ(MappeTre_Slipp(c.kilde, c.node), *c.slipp);
        } else {
            try {
                MappeTre_Slipp(c.kilde, c.node);
                // Records the failure without leaving the test, so the remaining cases still run.
                ADD_FAILURE();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.melding));
            }
        }
    }
    // For a document dragged onto a farm the two answers part: the drop itself means a move, while
    // the acceptance check says false.
    EXPECT_EQ(MappeTre_Slipp(K::Dokument, gaard), S::Flytt);
    EXPECT_FALSE(MappeTre_GodtarSlipp(K::Dokument, nullptr, gaard));
}

TEST(MappeTre, OnlyAnExistingFileIsUploaded)
{
    const QString mappe = QDir::tempPath() + QStringLiteral("/");
    // Three ways to have no file: a folder that exists, a name that does not, and an empty path.
    // The empty one leaves two spaces in the message, between "Filen" and "finnes".
    for (const QString& sti : {mappe, mappe + QStringLiteral("finnes-ikke-9f3a.tif"), QString()}) {
        try {
            MappeTre_SjekkFil(sti);
            ADD_FAILURE() << sti.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Filen ") + sti + QStringLiteral(" finnes ikke. Ingen overføring foretatt."));
        }
    }
    // Opening is what creates the file on disk and gives it its name, so it must come before
    // fileName() is used. The file is removed when fil goes out of scope.
    QTemporaryFile fil;
    ASSERT_TRUE(fil.open());
    EXPECT_NO_THROW(MappeTre_SjekkFil(fil.fileName()));
}
