// The result grid on the real server: grid mode fetches only what is shown, the
// sorting-and-grouping mode loads all, sorts and groups with counts, marked rows give their keys.
#include "GridTestSupport.h"

#include <QHeaderView>
#include <QTest>

using namespace GridTest;

namespace {

using GridModes = GridFixture;

TEST_F(GridModes, GridModeFetchesOnlyWhatIsShownAndTheDataSetFollowsTheFocus)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_TRUE(QivExpressGrid_IsGridMode(&grid));
    // A small view needs no more than a batch or two.
    EXPECT_LE(ds.RecordCount(), 100);
    TQivGridModel* m = grid.Model();
    EXPECT_EQ(m->rowCount(), ds.RecordCount());
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), Name(1));
    EXPECT_EQ(m->data(m->index(9, 4)).toString(), QStringLiteral("25")); // 25.00
    EXPECT_EQ(m->data(m->index(2, 4)).toString(), QStringLiteral("7.5"));
    EXPECT_EQ(m->data(m->index(5, 4)).toString(), QString()); // null
    EXPECT_EQ(m->data(m->index(1, 3)).toString(), QStringLiteral("03.03.1952 13:45:10"));
    EXPECT_EQ(m->data(m->index(2, 3)).toString(), QStringLiteral("04.04.1953"));
    EXPECT_EQ(m->data(m->index(9, 6)).toString(), QStringLiteral("Første linje andre linje"));
    EXPECT_FALSE(m->data(m->index(3, 5), QivGridRole::Image).value<QImage>().isNull());
    EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Beløp"));

    // The view laid out again over rows that fill it asks the server for nothing; a view the
    // rows do not fill fetches on until they do.
    const int filled = ds.RecordCount();
    grid.View()->doItemsLayout();
    EXPECT_EQ(ds.RecordCount(), filled);
    grid.resize(700, 400 + 2 * filled * grid.View()->sizeHintForRow(0));
    grid.View()->doItemsLayout();
    EXPECT_GT(ds.RecordCount(), filled);
    EXPECT_LT(ds.RecordCount(), kRows);
    grid.resize(700, 400);

    // Focusing a row moves the dataset there.
    Screenshot(grid, QStringLiteral("grid-mode"));
    grid.View()->setCurrentIndex(m->index(12, 0));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 13);
    EXPECT_EQ(QivExpressGrid_GetFocusedRecord(&grid).row(), 12);
    EXPECT_EQ(QivExpressGrid_GetFirstRecord(&grid).row(), 0);

    // Scrolling to the bottom fetches the next rows only.
    const int before = ds.RecordCount();
    grid.View()->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_GT(ds.RecordCount(), before);
    EXPECT_LT(ds.RecordCount(), kRows);
    // Sorting needs the sorting-and-grouping mode: a header click in grid mode leaves the order.
    QTest::mouseClick(grid.View()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.View()->header()->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(m->data(m->index(0, 0)).toInt(), 1);
}

// The focus and the dataset stand on the same row after the dataset removed one: the first, one in
// the middle and the last.
TEST_F(GridModes, ARowTheDataSetRemovesLeavesTheFocusAndTheDataSetOnOneRow)
{
    ds.Close();
    ds.ReadOnly = false;
    ds.RowWindow = 0;
    ds.OnApplyRecord = [](TOracleDataSet*, TUpdateKind, QString&, bool& AHandled) { AHandled = true; };
    ds.Open();
    TQivGridModel* m = grid.Model();
    // The last row is the last one shown when its turn comes.
    for (int row : {0, 5, -1}) {
        if (row < 0)
            row = m->rowCount() - 1;
        grid.View()->setCurrentIndex(m->index(row, 0));
        const int removed = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
        ds.Delete();
        const int focused = grid.View()->currentIndex().row();
        ASSERT_GE(focused, 0);
        EXPECT_EQ(ds.RecNo(), focused) << "row " << row;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), m->data(m->index(focused, 0)).toInt());
        EXPECT_NE(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), removed);
    }
}

TEST_F(GridModes, SortGroupModeLoadsAllSortsAndGroupsWithCounts)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.View()->setCurrentIndex(grid.Model()->index(3, 0));
    QivExpressGrid_SetGroupingMode(&grid, true);
    EXPECT_TRUE(QivExpressGrid_IsSortGroupMode(&grid));
    EXPECT_TRUE(QivExpressGrid_IsGroupByBoxVisible(&grid));
    TQivGridModel* m = grid.Model();
    EXPECT_EQ(m->LoadedCount(), kRows);
    EXPECT_EQ(m->rowCount(), kRows);

    // A header click sorts; a second one turns the order.
    QHeaderView* header = grid.View()->header();
    const QPoint onAmount(header->sectionViewportPosition(4) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onAmount);
    EXPECT_EQ(m->data(m->index(0, 4)).toString(), QString()); // nulls first
    EXPECT_EQ(m->data(m->index(kRows - 1, 0)).toInt(), 250);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onAmount);
    EXPECT_EQ(m->data(m->index(0, 0)).toInt(), 250);
    // Texts sort in Norwegian order: Ø after the other groups' letters.
    m->sort(2, Qt::DescendingOrder);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), QStringLiteral("Øst"));

    // Grouping: one group row per value, with the count; the rows below it.
    grid.GroupByColumn(2, true);
    ASSERT_EQ(m->rowCount(), 3);
    const QModelIndex first = m->index(0, 0);
    EXPECT_TRUE(m->data(first, QivGridRole::IsGroup).toBool());
    EXPECT_EQ(m->data(first).toString(), QStringLiteral("Gruppe : Øst Antall: 83"));
    EXPECT_EQ(m->rowCount(first), 83);
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), QStringLiteral("Gruppe : Beta Antall: 84"));
    EXPECT_TRUE(grid.View()->isFirstColumnSpanned(0, QModelIndex()));
    // The rows of a group are sorted as the grid is (descending amounts).
    EXPECT_EQ(m->data(m->index(0, 0, m->index(2, 0))).toInt(), 249);
    // A second level.
    grid.GroupByColumn(4, true);
    EXPECT_EQ(m->GroupLevels(), 2);
    const QModelIndex sub = m->index(0, 0, first);
    EXPECT_TRUE(m->data(sub, QivGridRole::IsGroup).toBool());
    EXPECT_TRUE(m->data(sub).toString().startsWith(QStringLiteral("Beløp : ")));
    EXPECT_TRUE(m->data(sub).toString().endsWith(QStringLiteral(" Antall: 1")));
    QivExpressGrid_FullExpand(&grid);
    EXPECT_TRUE(grid.View()->isExpanded(sub));
    QCoreApplication::processEvents();
    Screenshot(grid, QStringLiteral("grid-grouped"));

    // The dataset follows the focused row through its bookmark.
    grid.View()->setCurrentIndex(IndexOfId(77));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 77);

    // Off: no grouping left, the box hidden, grid mode again.
    QivExpressGrid_SetGroupingMode(&grid, false);
    EXPECT_EQ(m->GroupLevels(), 0);
    EXPECT_FALSE(QivExpressGrid_IsGroupByBoxVisible(&grid));
    EXPECT_TRUE(QivExpressGrid_IsGridMode(&grid));
    EXPECT_EQ(m->data(m->index(0, 0)).toInt(), 1);
}

TEST_F(GridModes, MarkedRowsGiveTheirKeysAsTextGroupRowsNone)
{
    QivExpressGrid_SetMultiSelect(&grid, true);
    QItemSelectionModel* sel = grid.View()->selectionModel();
    TQivGridModel* m = grid.Model();
    // Grid mode: the rows shown can be marked.
    sel->select(m->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(m->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList ids;
    EXPECT_EQ(QivExpressGrid_AddIDsOfSelectedRecords(&grid, QStringLiteral("ID"), ids), 2);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("2"), QStringLiteral("5")}));

    // Grouped: two data rows and a group row marked give two ids, in the order shown; a list
    // with three entries already ends with five.
    QivExpressGrid_SetGroupingMode(&grid, true);
    grid.GroupByColumn(2, true);
    QivExpressGrid_FullExpand(&grid);
    sel->clearSelection();
    sel->select(IndexOfId(10), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(IndexOfId(3), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(m->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(QivExpressGrid_GetSelectedCount(&grid), 3);
    QStringList list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(QivExpressGrid_AddIDsOfSelectedRecords(&grid, QString(), list), 5);
    // Groups in order Alfa (3 % 3 == 0), Beta (10 % 3 == 1).
    EXPECT_EQ(list.mid(3), (QStringList{QStringLiteral("3"), QStringLiteral("10")}));

    // A grid without a dataset cannot give keys.
    TQivGrid empty;
    empty.setObjectName(QStringLiteral("tomtGrid"));
    QStringList none;
    try {
        QivExpressGrid_AddIDsOfSelectedRecords(&empty, QStringLiteral("ID"), none);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Grid 'tomtGrid' must have Datasource.Dataset<>nil")))
            << e.Message().toStdString();
    }
}

// A paint reads each cell it shows once, whatever roles it paints the cell with, as a view over
// values held ready does; in grid mode and in the sorting-and-grouping mode alike.
TEST_F(GridModes, APaintReadsEachCellItShowsOnce)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTreeView* view = grid.View();
    TQivGridModel* m = grid.Model();
    for (const bool sortGroup : {false, true}) {
        QivExpressGrid_SetSortGroupMode(&grid, sortGroup);
        if (sortGroup)
            grid.GroupByColumn(2, true);
        view->expandAll();
        QCoreApplication::processEvents();
        // The data cells the viewport shows, at least in part.
        int cells = 0;
        for (QModelIndex row = view->indexAt(QPoint(1, 1)); row.isValid() &&
                                                              view->visualRect(row).top() < view->viewport()->height();
             row = view->indexBelow(row))
            if (!m->data(row, QivGridRole::IsGroup).toBool())
                cells += m->columnCount();
        ASSERT_GT(cells, 0) << sortGroup;
        const qint64 before = m->CellReads();
        view->viewport()->repaint();
        const qint64 reads = m->CellReads() - before;
        EXPECT_GT(reads, 0) << sortGroup;
        EXPECT_LE(reads, cells) << sortGroup;
    }
}

TEST_F(GridModes, BestFitWidensColumnsToTheirTexts)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.View()->setColumnWidth(1, 20);
    QivExpressGrid_EnableSortGroupMode(&grid);
    QivExpressGrid_ApplyBestFit(&grid);
    EXPECT_GT(grid.View()->columnWidth(1), grid.View()->fontMetrics().horizontalAdvance(Name(1)));
}

TEST_F(GridModes, AStatementWithTheFieldsInAnotherOrderKeepsEveryColumnOverItsField)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    TQivGridModel* m = grid.Model();
    // A narrower search gives the same fields behind a row id, and one field fewer.
    for (const bool sortGroup : {false, true}) {
        QivExpressGrid_SetSortGroupMode(&grid, sortGroup);
        ds.Close();
        ds.SetSQL(QStringLiteral("select rowid, beloep, navn, id, gruppe, dato, bilde from kolvane.rutenett "
                                 "where id between 8 and 12 order by id"));
        ds.Open();
        ASSERT_EQ(m->rowCount(), 5) << sortGroup;
        EXPECT_EQ(m->data(m->index(2, 0)).toInt(), 10) << sortGroup;
        EXPECT_EQ(m->data(m->index(2, 1)).toString(), Name(10)) << sortGroup;
        EXPECT_EQ(m->data(m->index(2, 4)).toString(), QStringLiteral("25")) << sortGroup;
        EXPECT_EQ(m->data(m->index(2, 6)).toString(), QString()) << sortGroup;
        QStringList ids;
        grid.View()->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QivExpressGrid_AddIDsOfSelectedRecords(&grid, QStringLiteral("ID"), ids);
        EXPECT_EQ(ids, QStringList(QStringLiteral("10"))) << sortGroup;
        grid.View()->selectionModel()->clearSelection();
    }
}

} // namespace
