// A directory of 100,000 saved lists: showing it in the explorer's list viewer (the model reset
// and the first paint) and sorting it by caption, against the same rows in a QStandardItemModel
// shown in a QTreeView; and the memory each node takes.
#include "Bench.h"

#include "basis/widgets/QIV_ExplorerListViewer.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <malloc.h>
#include <stdexcept>

namespace {

// The bytes the heap holds in use now (freed memory that the process keeps does not count, so
// what an earlier benchmark freed does not hide what this one takes).
qint64 HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

struct TRow {
    QString caption, type, changed;
};

// The rows in a random order, captions of mixed letter case as users write them.
QVector<TRow> MakeRows(int ACount)
{
    static const char* const words[] = {"Fotografi", "gjenstand", "Negativ", "album", "Bryllup", "fiskevær",
                                        "Portrett", "samisk", "Glassplate", "utstilling"};
    QRandomGenerator random(1234);
    QVector<TRow> rows;
    rows.reserve(ACount);
    for (int i = 0; i < ACount; ++i)
        rows.append({QStringLiteral("%1 %2").arg(QString::fromLatin1(words[random.bounded(10)])).arg(random.bounded(1000000), 6, 10, QLatin1Char('0')),
                     QStringLiteral("Utvalg"), QStringLiteral("%1.%2.2024").arg(1 + random.bounded(28)).arg(1 + random.bounded(12))});
    return rows;
}

class TBigDirectory : public TQivDirectoryObject {
public:
    TBigDirectory(const QString& ACaption, const QVector<TRow>* ARows) : TQivDirectoryObject(ACaption), fRows(ARows) {}
    void DoLoadContent(bool& Success) override
    {
        if (fRows)
            for (const TRow& row : *fRows) {
                auto* node = new TQivDirectoryContentObject(row.caption);
                node->SubItems() << row.type << row.changed;
                node->SetParent(this);
            }
        Success = true;
    }
    void DoLoadDirectories(bool& Success) override { Success = true; }

private:
    const QVector<TRow>* fRows;
};

class TColumnsController : public TQivDirectoryContentController {
public:
    TColumnsController()
    {
        Columns()->Add(QStringLiteral("Navn"), 240);
        Columns()->Add(QStringLiteral("Type"), 100);
        Columns()->Add(QStringLiteral("Endret"), 100);
    }
};

void Paint(QWidget* AWidget, QImage& AImage)
{
    AWidget->render(&AImage);
}

// The best of the runs after the first.
template <class F>
qint64 Best(int ARuns, F&& AOnce)
{
    qint64 best = -1;
    for (int run = 0; run < ARuns; ++run) {
        const qint64 ns = AOnce();
        if (run > 0 && (best < 0 || ns < best))
            best = ns;
    }
    return best;
}

} // namespace

KOLVANE_BENCH(explorer_list_viewer)
{
    const int count = 100000;
    const QVector<TRow> rows = MakeRows(count);
    QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);

    // The tree, with the big directory loaded: the memory its nodes take.
    TQivDirectoryController controller;
    auto* root = new TBigDirectory(QStringLiteral("Kolvane"), nullptr);
    root->RegisterControllerClass(QivControllerClass<TColumnsController>());
    controller.SetRoot(root);
    // Loaded (empty) before its children are attached by hand, so that no load replaces them.
    root->CountDirectories();
    root->CountContent();
    auto* small = new TBigDirectory(QStringLiteral("Tom"), nullptr);
    small->RegisterControllerClass(QivControllerClass<TColumnsController>());
    small->SetParent(root);
    auto* big = new TBigDirectory(QStringLiteral("Alle registreringer"), &rows);
    big->RegisterControllerClass(QivControllerClass<TColumnsController>());
    big->SetParent(root);
    const qint64 beforeLoad = HeapInUse();
    QElapsedTimer loadClock;
    loadClock.start();
    big->CountContent();
    const qint64 loadNs = loadClock.nsecsElapsed();
    const qint64 afterLoad = HeapInUse();
    if (big->LoadedContentCount() != count)
        throw std::runtime_error("the directory did not load");

    // Ours: the list viewer in details style, over the tree's shared model.
    TQivDirectoryContentListViewer viewer;
    viewer.resize(image.size());
    viewer.SetViewStyle(vsReport);
    viewer.SetDirectoryController(&controller);
    viewer.show();
    const qint64 beforeShow = HeapInUse();
    const qint64 oursShowNs = Best(5, [&] {
        viewer.SetDirectory(small);
        Paint(&viewer, image);
        QElapsedTimer t;
        t.start();
        viewer.SetDirectory(big);
        Paint(&viewer, image);
        return t.nsecsElapsed();
    });
    const qint64 afterShow = HeapInUse();
    if (viewer.ListModel()->rowCount() != count)
        throw std::runtime_error("the list viewer did not list the directory");
    const qint64 oursSortNs = Best(4, [&] {
        viewer.Reload();
        Paint(&viewer, image);
        QElapsedTimer t;
        t.start();
        viewer.SortBy(0, true);
        Paint(&viewer, image);
        return t.nsecsElapsed();
    });
    if (QString::compare(viewer.ListModel()->NodeAt(0)->Caption(), viewer.ListModel()->NodeAt(count - 1)->Caption(),
                         Qt::CaseInsensitive) > 0)
        throw std::runtime_error("the list viewer did not sort");

    // The first opening of a directory that is not loaded yet: the load runs inside the show.
    auto* unloaded = new TBigDirectory(QStringLiteral("Nye registreringer"), &rows);
    unloaded->RegisterControllerClass(QivControllerClass<TColumnsController>());
    unloaded->SetParent(root);
    viewer.SetDirectory(small);
    QElapsedTimer firstClock;
    firstClock.start();
    viewer.SetDirectory(unloaded);
    Paint(&viewer, image);
    const qint64 firstOpenNs = firstClock.nsecsElapsed();
    if (viewer.ListModel()->rowCount() != count)
        throw std::runtime_error("the list viewer did not load the directory");

    // Icon style, for the record.
    viewer.SetViewStyle(vsIcon);
    const qint64 iconShowNs = Best(3, [&] {
        viewer.SetDirectory(small);
        Paint(&viewer, image);
        QElapsedTimer t;
        t.start();
        viewer.SetDirectory(big);
        Paint(&viewer, image);
        return t.nsecsElapsed();
    });

    // The comparison: the same rows in a QStandardItemModel shown in a QTreeView.
    QStandardItemModel model(0, 4);
    model.setHorizontalHeaderLabels({QStringLiteral("Navn"), QStringLiteral("Type"), QStringLiteral("Endret"), QString()});
    {
        QList<QStandardItem*> columns;
        for (int i = 0; i < rows.size(); ++i) {
            auto* order = new QStandardItem;
            order->setData(i, Qt::DisplayRole);
            model.appendRow({new QStandardItem(rows[i].caption), new QStandardItem(rows[i].type),
                             new QStandardItem(rows[i].changed), order});
        }
    }
    QTreeView tree;
    tree.resize(image.size());
    tree.setRootIsDecorated(false);
    tree.setUniformRowHeights(true);
    tree.setColumnHidden(3, true);
    tree.show();
    const qint64 plainShowNs = Best(5, [&] {
        tree.setModel(nullptr);
        Paint(&tree, image);
        QElapsedTimer t;
        t.start();
        tree.setModel(&model);
        tree.setColumnHidden(3, true);
        Paint(&tree, image);
        return t.nsecsElapsed();
    });
    const qint64 plainSortNs = Best(4, [&] {
        // Back to the order the rows came in, as the viewer's reload does.
        model.sort(3, Qt::AscendingOrder);
        Paint(&tree, image);
        QElapsedTimer t;
        t.start();
        tree.sortByColumn(0, Qt::AscendingOrder);
        Paint(&tree, image);
        return t.nsecsElapsed();
    });

    const double perNode = double(afterLoad - beforeLoad) / count;
    const double perShown = double(qMax(qint64(0), afterShow - beforeShow)) / count;
    out << QStringLiteral("   %1 nodes loaded in %2 ms; memory %3 bytes per node (aim: under 1024), listing adds %4 bytes per row\n")
               .arg(count)
               .arg(loadNs / 1e6, 0, 'f', 0)
               .arg(perNode, 0, 'f', 0)
               .arg(perShown, 0, 'f', 0);
    out << QStringLiteral("   show in the list viewer: %1 ms, QStandardItemModel in a QTreeView %2 ms, ratio %3 (aim: at most 1.5)\n")
               .arg(oursShowNs / 1e6, 0, 'f', 1)
               .arg(plainShowNs / 1e6, 0, 'f', 1)
               .arg(double(oursShowNs) / double(plainShowNs), 0, 'f', 2);
    out << QStringLiteral("   sort by caption: %1 ms, QStandardItemModel in a QTreeView %2 ms, ratio %3 (aim: at most 1.5)\n")
               .arg(oursSortNs / 1e6, 0, 'f', 1)
               .arg(plainSortNs / 1e6, 0, 'f', 1)
               .arg(double(oursSortNs) / double(plainSortNs), 0, 'f', 2);
    out << QStringLiteral("   first opening with the load of %1 nodes: %2 ms; show in icon style: %3 ms; peak memory %4 KiB\n")
               .arg(count)
               .arg(firstOpenNs / 1e6, 0, 'f', 0)
               .arg(iconShowNs / 1e6, 0, 'f', 1)
               .arg(BenchPeakRssKiB());
}
