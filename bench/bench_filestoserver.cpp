// The archive's folder tree of the files-to-server window: a farm folder holding 10 000 documents
// opened from the municipality to its first visible rows in a tree view (the statement of the
// folder, a node per document, the rows shown and painted), against the folder's statement run
// alone on the same session with every row read; and the memory the folder's nodes take.
#include "Bench.h"

#include "basis/QIV_DOABasis.h"
#include "basis/QIV_ExplorerModel.h"
#include "platform/oracle/OracleDataSet.h"
#include "support/KolvaneTestDb.h"
#include "topark/U_FilerTilServer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTreeView>

#include <memory>
#include <stdexcept>

namespace {

// Also the id of the farm the folder belongs to. The SQL in EnsureBigFolder writes 9000 and 10000
// out as literals, so a change here has to be made there too.
constexpr int Folder = 9000;
constexpr int Documents = 10000;

// A farm in Lom with 10 000 documents, the first hundred with two pages each.
void EnsureBigFolder()
{
    // A full folder from an earlier run is kept as it is. Any other count runs the inserts, where
    // "on conflict do nothing" lets a partly filled folder be completed.
    if (KolvaneTest::AdminSelect(QStringLiteral("select count(*) from topark.fysisk_dokument where id_mappe = %1").arg(Folder)).toInt()
        == Documents)
        return;
    // Documents get the numbers 2000001 to 2010000. The 200 media units pair up by whole-number
    // division: g = 1 and 2 both give document 2000001, g = 199 and 200 give 2000100. Within a
    // pair 1 + g % 2 gives page 2 and then page 1. The analyze gives the planner statistics that
    // include the new rows.
    KolvaneTest::AdminExec(QStringLiteral(
        "insert into topark.admsted1 (id_sted, gnavn, gnr, id_kommune, kommunenavn, id_fylke) values (9000, 'STORGARDEN', '999', 3434, 'Lom', 34) on conflict do nothing;"
        "insert into topark.mappe (id, navn, type, id_admsted1) values (9000, 'Storgarden gnr. 999', 1, 9000) on conflict do nothing;"
        "insert into topark.fysisk_dokument (doknr, id_mappe, antallsider) select 2000000 + g, 9000, 2 from generate_series(1, 10000) g on conflict do nothing;"
        "insert into qiv_felles.mediagruppe_enhet (mediagruppe_enhets_id) select 2000000 + g from generate_series(1, 200) g on conflict do nothing;"
        "insert into qiv_felles.media_fil (mediafil_id, mediagruppe_enhets_id, fil_storrelse, sidenr) select 2000000 + g, 2000000 + g, 1, 1 + g % 2 from generate_series(1, 200) g on conflict do nothing;"
        "insert into qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse) select 2000000 + g, 301, 2000001 + (g - 1) / 2 from generate_series(1, 200) g on conflict do nothing;"
        "analyze topark.fysisk_dokument; analyze qiv_felles.mediagruppe_eksterntobjekt"));
}

// The child of the node with the caption, the node opened in the view first.
template <class T = TMappeTre_NodeKontroller>
T* Child(QTreeView& AView, TQivDirectoryObject* ANode, const QString& ACaption)
{
    // The cast is unchecked, so the view must already have a TQivDirectoryTreeModel set.
    auto* model = static_cast<TQivDirectoryTreeModel*>(AView.model());
    const QModelIndex index = model->IndexOf(ANode);
    // The loop below looks only at children already loaded, so they are fetched first.
    if (model->canFetchMore(index))
        model->fetchMore(index);
    AView.expand(index);
    // The first child with the caption decides: if it is not a T the result is null, while a
    // caption not found throws.
    for (int i = 0; i < ANode->LoadedDirectoryCount(); ++i)
        if (ANode->Directory(i)->Caption() == ACaption)
            return dynamic_cast<T*>(ANode->Directory(i));
    throw std::runtime_error(("no node " + ACaption).toStdString());
}

} // namespace

KOLVANE_BENCH(files_to_server_tree)
{
    EnsureBigFolder();
    std::shared_ptr<TQIVDOADBServices> services = BenchLoggedOnServices();
    TQivMetaData_Table table(QStringLiteral("TOPARK.FYSISK_DOKUMENT"), nullptr);
    table.SetID(301);
    // 301 is the id given to the table above and the one the page links were inserted with.
    const QString sql = MappeTre_MappeSql(Folder, 301);

    qint64 treeNs = -1, plainNs = -1;
    long treeKiB = 0, plainKiB = 0;
    int shown = 0, rows = 0;
    // Run 0 warms up and gives the memory figures; the times are the best of runs 1 to 5. The tree
    // is built anew each run, so the folder is never loaded beforehand.
    for (int run = 0; run < 6; ++run) {
        TQivDirectoryController tree;
        TMappeTre_NodeKontroller_FellesFast felles(services, &table, &tree);
        auto* root = new TMappeTre_NodeKontroller_VirtuellRot(&felles);
        tree.SetRoot(root);
        TQivDirectoryTreeModel* model = root->TreeModel();
        model->SetColumns(MappeTreKolonner());
        QTreeView view;
        view.resize(600, 400);
        view.setModel(model);
        root->ClearAndPopulateSubNodes();
        // The innermost call runs first, walking down one level at a time. Child opens the node it
        // is given, not the one it returns, so the farm folder is still closed when the clock
        // starts.
        auto* lom = Child<TMappeTre_NodeKontroller_Kommune>(
            view, Child(view, Child(view, root, QStringLiteral("Gårdsmapper")), QStringLiteral("Innlandet")), QStringLiteral("Lom"));
        auto* gaard = Child<TMappeTre_NodeKontroller_Mappe>(view, lom, QStringLiteral("Storgarden"));
        QImage image(view.size(), QImage::Format_ARGB32);

        if (run == 0)
            BenchResetPeakRss();
        long before = BenchCurrentRssKiB();
        QElapsedTimer t;
        t.start();
        const QModelIndex folder = model->IndexOf(gaard);
        view.expand(folder);
        if (model->canFetchMore(folder))
            model->fetchMore(folder);
        // Brings the first document to the top, so that the render paints document rows and not
        // the levels above them.
        view.scrollTo(model->index(0, 0, folder), QAbstractItemView::PositionAtTop);
        view.render(&image);
        const qint64 treeTime = t.nsecsElapsed();
        shown = model->rowCount(folder);
        if (run == 0) {
            treeKiB = BenchPeakRssKiB() - before;
            // Without this second reset the tree's peak would count as the statement's. The tree
            // is still alive here, so its memory is part of the new starting point.
            BenchResetPeakRss();
            before = BenchCurrentRssKiB();
        }

        t.restart();
        {
            // The inner scope destroys the dataset before the time is taken, so its clean-up
            // counts as well.
            std::unique_ptr<TOracleDataSet> ds(services->OpenDataSet(sql));
            rows = 0;
            for (; !ds->Eof(); ds->Next()) {
                ds->FieldByName(QStringLiteral("DOKNR"))->AsInteger();
                ++rows;
            }
        }
        const qint64 plain = t.nsecsElapsed();
        if (run == 0)
            plainKiB = BenchPeakRssKiB() - before;
        if (run > 0) {
            // -1 means no time yet: with 40, 38 and 41 the value goes -1, 40, 38, 38.
            treeNs = treeNs < 0 ? treeTime : qMin(treeNs, treeTime);
            plainNs = plainNs < 0 ? plain : qMin(plainNs, plain);
        }
    }
    if (shown != Documents)
        throw std::runtime_error("the farm folder did not show its 10 000 documents");
    // Bytes a document is whole-number division: 5000 KiB over 10000 documents gives 512.
    out << QStringLiteral("   Farm folder of %1 documents opened to its first rows %2 ms, its statement alone (%3 rows "
                          "read) %4 ms, ratio %5 (aim: at most 1.5); peak memory +%6 KiB (%7 bytes a document), "
                          "the statement's +%8 KiB\n")
               .arg(shown)
               .arg(treeNs / 1e6, 0, 'f', 1)
               .arg(rows)
               .arg(plainNs / 1e6, 0, 'f', 1)
               .arg(double(treeNs) / double(plainNs), 0, 'f', 2)
               .arg(treeKiB)
               .arg(treeKiB * 1024 / Documents)
               .arg(plainKiB);
}
