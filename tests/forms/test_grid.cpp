// The result grid on the real server: grid mode fetches only what is shown, the
// sorting-and-grouping mode loads all, sorts and groups with counts, marked rows give their keys;
// the search form's grid filters a column from its header, shows group footers, an indicator
// column and searches as the user types.
#include "GridTestSupport.h"
#include "support/PaintCounter.h"
#include "support/TimeLimits.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <functional>
#include <malloc.h>
#include <chrono>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <QSignalSpy>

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

// Each new result lays the rows out anew, and the view asks the first row in view how high it is.
// A cell of one line of plain text is then measured on one letter: the rows are as high as the
// whole texts make them, in any font.
TEST_F(GridModes, RowsAreAsHighAsTheirTextsMeasuredWhole)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTreeView* view = grid.View();
    const auto readAgain = [this](const QString& AOrder) {
        ds.Close();
        ds.SetSQL(QStringLiteral("select id, navn, gruppe, merknad from kolvane.rutenett order by ") + AOrder);
        ds.Open();
        QivExpressGrid_CreateAllColumns(&grid, false);
        grid.ColumnsChanged();
        QCoreApplication::processEvents();
    };
    const auto rowHeight = [view] { return view->visualRect(view->model()->index(0, 0)).height(); };
    readAgain(QStringLiteral("id"));
    const int plain = rowHeight();
    EXPECT_GT(plain, 0);
    EXPECT_EQ(plain, view->sizeHintForRow(0));
    QFont font = view->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    view->setFont(font);
    // A first row with a note of two lines.
    readAgain(QStringLiteral("id % 10, id"));
    EXPECT_GT(rowHeight(), plain);
    EXPECT_EQ(rowHeight(), view->sizeHintForRow(0));
    font.setPointSizeF(font.pointSizeF() / 4);
    view->setFont(font);
    readAgain(QStringLiteral("id desc"));
    EXPECT_LT(rowHeight(), plain);
    EXPECT_EQ(rowHeight(), view->sizeHintForRow(0));
}

// A cell of one line of text is drawn from a layout the grid keeps for its text: the pixels are
// the ones the style draws for the cell, in every state a cell is painted in, and for cells the
// style draws itself (cut short, focused, with a picture, of two lines).
TEST_F(GridModes, ACellsTextIsDrawnWhereAndAsTheStyleDrawsIt)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTreeView* view = grid.View();
    TQivGridModel* m = grid.Model();
    view->setColumnWidth(1, 45); // the names are cut short there
    view->setColumnWidth(4, 24); // and the amounts, aligned to the right
    view->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->setCurrentIndex(m->index(4, 2));
    view->setFocus();
    QAbstractItemDelegate* ours = view->itemDelegate();
    QStyledItemDelegate plain;
    QWidget front;
    const auto shot = [view] {
        QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        view->viewport()->render(&image);
        return image;
    };
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"as shown", [] {}},
        {"twice, from the layouts kept", [] {}},
        {"in a window in the background", [&front] {
             front.show();
             QApplication::setActiveWindow(&front);
         }},
        {"disabled", [view] { view->setEnabled(false); }},
        {"right to left", [view] {
             view->setEnabled(true);
             view->setLayoutDirection(Qt::RightToLeft);
         }},
        {"in another font", [view] {
             view->setLayoutDirection(Qt::LeftToRight);
             QFont font = view->font();
             font.setPointSizeF(font.pointSizeF() * 1.5);
             font.setItalic(true);
             view->setFont(font);
         }},
    };
    for (const auto& [name, change] : cases) {
        change();
        QCoreApplication::processEvents();
        const QImage drawn = shot();
        view->setItemDelegate(&plain);
        const QImage expected = shot();
        view->setItemDelegate(ours);
        ASSERT_EQ(drawn.size(), expected.size()) << name;
        EXPECT_TRUE(drawn == expected) << name;
    }
}

namespace {

// A cell of the view as its delegate paints it, in AFont, on a picture of ASize.
QImage PaintedCell(const QAbstractItemDelegate& ADelegate, QTreeView* AView, const QModelIndex& ACell, const QFont& AFont,
                   QSize ASize = QSize(240, 60))
{
    QStyleOptionViewItem option;
    option.initFrom(AView);
    option.widget = AView;
    option.state &= ~QStyle::State_HasFocus;
    option.font = AFont;
    option.fontMetrics = QFontMetrics(AFont);
    option.rect = QRect(QPoint(0, 0), ASize);
    option.showDecorationSelected = true;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QImage image(ASize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter p(&image);
    ADelegate.paint(&p, option, ACell);
    return image;
}

// What the process holds on its heap.
qint64 HeapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

} // namespace

// A view moved to a screen of another resolution gets its font for that one, which compares equal
// to the font it had: a cell's text is laid out at the resolution of the font it is drawn in, not
// taken from the layout kept for the other.
TEST_F(GridModes, ACellsTextIsLaidOutAtTheResolutionOfItsFont)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTreeView* view = grid.View();
    const QStyledItemDelegate plain;
    QImage fine(8, 8, QImage::Format_ARGB32_Premultiplied);
    fine.setDotsPerMeterX(qRound(300 / 0.0254));
    fine.setDotsPerMeterY(qRound(300 / 0.0254));
    const QFont screen = view->font();
    const QFont sharper(screen, &fine);
    ASSERT_TRUE(sharper == screen);
    ASSERT_NE(QFontMetricsF(sharper).height(), QFontMetricsF(screen).height());
    const QModelIndex name = grid.Model()->index(1, 1);
    for (const QFont& font : {screen, sharper, screen})
        EXPECT_TRUE(PaintedCell(*view->itemDelegate(), view, name, font) == PaintedCell(plain, view, name, font))
            << QFontMetricsF(font).fontDpi();
}

// The layouts a grid keeps are bounded by what they hold, not by how many they are: a column of
// long remarks shown row by row keeps few of them, and a font change lets them go.
TEST_F(GridModes, TheLayoutsAGridKeepsAreBoundedByWhatTheyHold)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTreeView* view = grid.View();
    QStandardItemModel remarks(300, 1);
    for (int r = 0; r < remarks.rowCount(); ++r)
        remarks.setData(remarks.index(r, 0),
                        QString::number(r) + QStringLiteral(" Fotografert fra kirketårnet mot nord.").repeated(500));
    const QFont font = view->font();
    PaintedCell(*view->itemDelegate(), view, remarks.index(0, 0), font, QSize(240, 24));
    const qint64 before = HeapBytes();
    for (int r = 1; r < remarks.rowCount(); ++r)
        PaintedCell(*view->itemDelegate(), view, remarks.index(r, 0), font, QSize(240, 24));
    const qint64 kept = HeapBytes() - before;
    // Each text is 38 kB: kept all, their keys alone would hold 11 MB.
    EXPECT_LT(kept, 4 * 1024 * 1024);
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() + 2);
    view->setFont(larger);
    EXPECT_LT(HeapBytes() - before, 512 * 1024) << kept;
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

// A dataset read again with other rows (a detail following its master) replaces the grid's rows:
// the columns and their header stay as they are, not reset (nor measured again), and a row
// focused moves the dataset onto it.
TEST_F(GridModes, AnotherResultReplacesTheRowsUnderAHeaderLeftAsItIs)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    TQivGridModel* m = grid.Model();
    QHeaderView* header = grid.View()->header();
    header->resizeSection(1, 150);
    const auto readAgain = [this](int AFirst, int ALast) {
        ds.Close();
        ds.SetSQL(QStringLiteral("select id, navn, gruppe, dato, beloep, bilde, merknad from kolvane.rutenett where id "
                                 "between %1 and %2 order by id")
                      .arg(AFirst)
                      .arg(ALast));
        ds.Open();
        QCoreApplication::processEvents();
    };
    // Fewer rows than the view holds, before and after: the header keeps its width.
    readAgain(1, 3);
    int resets = 0;
    QObject::connect(m, &QAbstractItemModel::modelReset, &grid, [&resets] { ++resets; });
    // Nor painted again as the rows change below it.
    TPaintCounter paints(header->viewport());
    for (const auto& [first, last] : {std::pair{8, 12}, {20, 19}, {30, 31}}) {
        readAgain(first, last);
        ASSERT_EQ(m->rowCount(), qMax(0, last - first + 1)) << first;
        if (m->rowCount() > 0) {
            EXPECT_EQ(m->data(m->index(0, 0)).toInt(), first);
            EXPECT_EQ(m->data(m->index(m->rowCount() - 1, 1)).toString(), Name(last));
        }
    }
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(header->sectionSize(1), 150);
    grid.View()->setCurrentIndex(m->index(1, 0));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 31);
    readAgain(8, 12); // the row focused goes: its column's section shows it
    paints.Paints = 0;
    for (int i = 0; i < 6; ++i)
        readAgain(i % 2 ? 8 : 30, i % 2 ? 12 : 31);
    EXPECT_EQ(paints.Paints, 0);
    // A header that changes is shown: in another font, laid out and painted again.
    paints.Paints = 0;
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    readAgain(8, 12);
    EXPECT_GT(paints.Paints, 0);
}

// A detail grid following its master keeps its rows when the next master row has as many: the
// cells whose values changed are drawn again, the others not, and no rows go and come to be laid
// out anew. With another number of rows, or closed for good, the rows go as before; either way no
// row is left current or marked, and the view is at the top.
TEST_F(GridModes, ADetailWithAsManyRowsForTheNextMasterRowRedrawsOnlyTheCellsThatChanged)
{
    TOracleDataSet master, detail;
    master.SetSession(&session);
    master.SetSQL(QStringLiteral("select id from kolvane.rutenett where id in (1, 2, 3, 248) order by id"));
    detail.SetSession(&session);
    detail.ReadOnly = true;
    // Two rows for each master row under 248, one for 248: a number, a group that changes with
    // it, and a text that stays.
    detail.SetSQL(QStringLiteral("select x.id, x.gruppe, 'Samme tekst' fast from kolvane.rutenett x where x.id in "
                                 "(:id, :id + 3) order by x.id"));
    detail.DeclareVariable(QStringLiteral("id"), otInteger);
    detail.MasterFields = QStringLiteral("ID");
    detail.DetailFields = QStringLiteral("ID");
    detail.SetMaster(&master);
    TQivGrid details;
    details.resize(400, 120);
    details.SetDataSet(&detail);
    master.Open();
    QivExpressGrid_CreateAllColumns(&details, false);
    details.ColumnsChanged();
    details.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
    TQivGridModel* m = details.Model();
    ASSERT_EQ(m->rowCount(), 2);

    int rowsWent = 0, rowsCame = 0;
    QList<std::pair<QModelIndex, QModelIndex>> redrawn;
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, &details, [&rowsWent] { ++rowsWent; });
    QObject::connect(m, &QAbstractItemModel::rowsInserted, &details, [&rowsCame] { ++rowsCame; });
    QObject::connect(m, &QAbstractItemModel::modelReset, &details, [&rowsWent] { ++rowsWent; });
    QObject::connect(m, &QAbstractItemModel::dataChanged, &details,
                     [&redrawn](const QModelIndex& a, const QModelIndex& b) { redrawn << std::pair{a, b}; });
    const auto shown = [m] {
        QStringList cells;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->data(m->index(r, c)).toString();
        return cells;
    };
    const auto redrawnCell = [&redrawn](int r, int c) {
        return std::any_of(redrawn.cbegin(), redrawn.cend(), [r, c](const auto& range) {
            return range.first.row() <= r && r <= range.second.row() && range.first.column() <= c &&
                   c <= range.second.column();
        });
    };

    // The user marked the second row; the master moves on (rows 2 and 5 after 1 and 4).
    details.View()->setCurrentIndex(m->index(1, 0));
    QStringList before = shown();
    master.Next();
    QStringList after = shown();
    EXPECT_EQ(after, (QStringList{QStringLiteral("2"), QStringLiteral("Øst"), QStringLiteral("Samme tekst"),
                                  QStringLiteral("5"), QStringLiteral("Øst"), QStringLiteral("Samme tekst")}))
        << after.join(u'|').toStdString();
    EXPECT_EQ(rowsWent, 0);
    EXPECT_EQ(rowsCame, 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(redrawnCell(r, c), before[r * 3 + c] != after[r * 3 + c]) << r << "," << c;
    EXPECT_FALSE(details.View()->currentIndex().isValid());
    EXPECT_TRUE(details.View()->selectionModel()->selectedIndexes().isEmpty());

    // The same rows again (the master read again on its first row): nothing is drawn again.
    master.First();
    after = shown();
    redrawn.clear();
    master.Refresh();
    EXPECT_EQ(shown(), after);
    EXPECT_TRUE(redrawn.isEmpty());
    EXPECT_EQ(rowsWent + rowsCame, 0);

    // One row for the last master row: the two go and the one comes.
    master.Last();
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->data(m->index(0, 0)).toInt(), 248);
    EXPECT_GT(rowsWent, 0);
    EXPECT_GT(rowsCame, 0);

    // Closed in a reopen that ends without opening it again: the rows kept go as it ends.
    master.First();
    ASSERT_EQ(m->rowCount(), 2);
    {
        const TOracleDataSet::TReopen reopen({&master});
        master.Close();
        EXPECT_EQ(m->rowCount(), 2) << "kept while the reopen lasts";
        EXPECT_EQ(m->data(m->index(1, 0)).toInt(), 4) << "as they were shown";
    }
    EXPECT_EQ(m->rowCount(), 0);
    QCoreApplication::processEvents();
}

// Qt measures every caption again for the header's size after any column's width has changed,
// as widths do with each new result. The grid measures them again only when a caption, the font,
// the style or the columns shown can have changed.
TEST_F(GridModes, WidthsThatChangeLeaveTheCaptionsUnmeasured)
{
    struct TMeasures : QProxyStyle {
        mutable int Count = 0;
        QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ASize,
                               const QWidget* AWidget) const override
        {
            Count += AType == CT_HeaderSection;
            return QProxyStyle::sizeFromContents(AType, AOption, ASize, AWidget);
        }
    };
    TMeasures measures;
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView* header = grid.View()->header();
    header->setStyle(&measures);
    const auto styleBack = qScopeGuard([header] { header->setStyle(nullptr); });
    const int height = header->sizeHint().height();
    measures.Count = 0;
    for (const int width : {80, 140, 95}) {
        header->resizeSection(1, width);
        ds.Close();
        ds.Open();
        grid.View()->doItemsLayout();
        EXPECT_EQ(header->sizeHint().height(), height);
    }
    EXPECT_EQ(measures.Count, 0);
    // A column hidden: measured again.
    header->hideSection(2);
    EXPECT_EQ(header->sizeHint().height(), height);
    EXPECT_GT(measures.Count, 0);
    // A larger font: measured again, and taller.
    measures.Count = 0;
    QFont font = header->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    header->setFont(font);
    EXPECT_GT(header->sizeHint().height(), height);
    EXPECT_GT(measures.Count, 0);
}

// A scroll bar of the grid painted again while it shows the same (the view lays its scroll bars
// out again with every batch of rows) is not drawn by the style again; it shows what a plain
// scroll bar shows, and a scroll bar moved is drawn anew.
TEST_F(GridModes, AScrollBarPaintedAgainUnchangedIsNotDrawnAgainAndLooksAsAnyScrollBar)
{
    struct TCountingStyle : QProxyStyle {
        using QProxyStyle::QProxyStyle;
        void drawComplexControl(ComplexControl AControl, const QStyleOptionComplex* AOption, QPainter* APainter,
                                const QWidget* AWidget) const override
        {
            Draws += AControl == CC_ScrollBar;
            QProxyStyle::drawComplexControl(AControl, AOption, APainter, AWidget);
        }
        mutable int Draws = 0;
    };
    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (QScrollBar* bar : {grid.View()->horizontalScrollBar(), grid.View()->verticalScrollBar()}) {
        ASSERT_TRUE(bar->isVisible());
        auto* style = new TCountingStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(bar);
        bar->setStyle(style);
        QScrollBar plain(bar->orientation(), &grid);
        plain.setStyle(style);
        const auto samePicture = [&] {
            plain.resize(bar->size());
            plain.setRange(bar->minimum(), bar->maximum());
            plain.setPageStep(bar->pageStep());
            plain.setValue(bar->value());
            return bar->grab().toImage() == plain.grab().toImage();
        };
        for (const int value : {0, bar->maximum() / 2}) {
            bar->setValue(value);
            const int before = style->Draws;
            for (int i = 0; i < 3; ++i)
                bar->repaint();
            EXPECT_EQ(style->Draws - before, 1) << bar->orientation() << " " << value;
            EXPECT_TRUE(samePicture()) << bar->orientation() << " " << value;
        }
    }
}

// The grid as the search form sets it up.
class GridFunctions : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        grid.SetFilterDropDowns(true);
        grid.SetGroupFooters(true);
        grid.SetIndicatorVisible(true);
        grid.SetIncrementalSearch(true);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Clicks the filter button in the column's header: the list it drops down, nullptr when none.
    QListWidget* OpenFilter(int column)
    {
        QHeaderView* header = grid.View()->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) - 6, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        return grid.FilterDropDown();
    }
    static QStringList Entries(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static void Choose(QListWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->scrollToItem(found[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    }
    QStringList Column(int column)
    {
        QStringList out;
        for (int r = 0; r < grid.Model()->rowCount(); ++r)
            out << grid.Model()->data(grid.Model()->index(r, column)).toString();
        return out;
    }
};

TEST_F(GridFunctions, AColumnFilteredFromItsHeaderShowsOnlyItsRowsAndClearingShowsAllAgain)
{
    TQivGridModel* m = grid.Model();
    // A picture column has no filter.
    EXPECT_EQ(OpenFilter(5), nullptr);
    // In grid mode the list offers the values of the rows fetched so far.
    QListWidget* list = OpenFilter(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Entries(list), (QStringList{QStringLiteral("(Alle)"), QStringLiteral("(Tomme)"),
                                          QStringLiteral("(Ikke tomme)"), QStringLiteral("Alfa"),
                                          QStringLiteral("Beta"), QStringLiteral("Øst")}));
    Screenshot(grid, QStringLiteral("grid-filter-list"));
    grid.View()->setCurrentIndex(m->index(3, 0));
    Choose(list, QStringLiteral("Beta"));
    EXPECT_EQ(grid.FilterDropDown(), nullptr);
    // The filter keeps the rows of the whole result.
    EXPECT_TRUE(QivExpressGrid_IsSortGroupMode(&grid));
    EXPECT_EQ(Column(2), QStringList(84, QStringLiteral("Beta")));
    EXPECT_EQ(m->data(m->index(0, 0)).toInt(), 1); // the button does not sort
    // The focus stays on the row focused when it is kept, and the dataset with it.
    EXPECT_EQ(m->data(grid.View()->currentIndex().siblingAtColumn(0)).toInt(), 4);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
    EXPECT_TRUE(grid.FilterBar()->isVisible());
    EXPECT_EQ(grid.FilterText(), QStringLiteral("Gruppe = Beta"));

    // A second column's filter keeps the rows both keep: blank dates of the group Beta.
    list = OpenFilter(3);
    ASSERT_NE(list, nullptr);
    Choose(list, QStringLiteral("(Tomme)"));
    ASSERT_EQ(m->rowCount(), 12);
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_EQ(m->data(m->index(r, 0)).toInt() % 21, 7);
    // A row the filter does not keep leaves the focus on the first row kept.
    EXPECT_EQ(grid.View()->currentIndex().row(), 0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
    EXPECT_EQ(grid.FilterText(), QStringLiteral("Gruppe = Beta og Dato er tom"));
    // A column's list offers the values of the rows the other filters keep, its own filter chosen.
    list = OpenFilter(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Entries(list).mid(3), (QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Øst")}));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Beta"));
    // Escape closes the list and leaves the filter, as a click beside the list does.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(grid.FilterDropDown(), nullptr);
    EXPECT_EQ(m->rowCount(), 12);
    list = OpenFilter(2);
    ASSERT_TRUE(list);
    // (The press outside goes to the list's window, as the windowing system hands it over.)
    QTest::mousePress(list->window(), Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(grid.FilterDropDown(), nullptr);
    EXPECT_EQ(m->rowCount(), 12);
    // Groups count the rows kept.
    grid.GroupByColumn(2, true);
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("Gruppe : Beta Antall: 12"));
    grid.UngroupAll();
    Screenshot(grid, QStringLiteral("grid-filtered"));

    // The filter bar's button takes every filter off.
    QTest::mouseClick(grid.FilterBar()->findChild<QToolButton*>(QStringLiteral("FilterBarClear")), Qt::LeftButton);
    EXPECT_EQ(m->rowCount(), kRows);
    EXPECT_FALSE(grid.FilterBar()->isVisible());
    EXPECT_EQ(grid.FilterText(), QString());
    // "(Alle)" takes the column's filter off.
    Choose(OpenFilter(2), QStringLiteral("Øst"));
    EXPECT_EQ(m->rowCount(), 83);
    Choose(OpenFilter(2), QStringLiteral("(Alle)"));
    EXPECT_EQ(m->rowCount(), kRows);
    // Back to grid mode, and a new result, the filter goes.
    Choose(OpenFilter(2), QStringLiteral("Alfa"));
    QivExpressGrid_SetGroupingMode(&grid, false);
    EXPECT_EQ(grid.FilterText(), QString());
    EXPECT_FALSE(grid.FilterBar()->isVisible());
    Choose(OpenFilter(2), QStringLiteral("Alfa"));
    ds.Close();
    ds.Open();
    EXPECT_TRUE(QivExpressGrid_IsGridMode(&grid));
    EXPECT_EQ(grid.FilterText(), QString());
    EXPECT_EQ(m->data(m->index(1, 2)).toString(), QStringLiteral("Øst"));
}

TEST_F(GridFunctions, AFilterListOffersAtMostAThousandValuesTwelveAtATime)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.rutenett_mange (n integer, t varchar(20));"
        "GRANT SELECT ON kolvane.rutenett_mange TO \"KOLVANE\";"
        "DELETE FROM kolvane.rutenett_mange;"
        "INSERT INTO kolvane.rutenett_mange SELECT g, 'v' || g FROM generate_series(1, 1500) g;"));
    ds.Close();
    ds.SetSQL(QStringLiteral("select n, t from kolvane.rutenett_mange order by n desc"));
    ds.Open();
    QivExpressGrid_CreateAllColumns(&grid, false);
    QivExpressGrid_EnableSortGroupMode(&grid);
    QListWidget* list = OpenFilter(0);
    ASSERT_NE(list, nullptr);
    // The first thousand values in the column's order (numbers as numbers).
    ASSERT_EQ(list->count(), 3 + TQivGrid::kFilterMaxValues);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("1"));
    EXPECT_EQ(list->item(12)->text(), QStringLiteral("10"));
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("1000"));
    // Twelve rows high.
    EXPECT_EQ(list->height(), 12 * list->sizeHintForRow(0) + 2 * list->frameWidth());
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    // A short list is as high as its entries.
    Choose(OpenFilter(1), QStringLiteral("v7"));
    list = OpenFilter(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Entries(list).mid(3), QStringList(QStringLiteral("7")));
    EXPECT_EQ(list->height(), 4 * list->sizeHintForRow(0) + 2 * list->frameWidth());
    QTest::keyClick(list, Qt::Key_Escape);
}

TEST_F(GridFunctions, GroupFootersShowTheGroupCountWhenTheGroupIsExpanded)
{
    QivExpressGrid_SetGroupingMode(&grid, true);
    grid.GroupByColumn(2, true);
    TQivGridModel* m = grid.Model();
    QTreeView* view = grid.View();
    const QModelIndex alfa = m->index(0, 0);
    ASSERT_EQ(m->rowCount(alfa), 83 + 1);
    const QModelIndex footer = m->index(83, 0, alfa);
    EXPECT_TRUE(m->data(footer, QivGridRole::IsFooter).toBool());
    EXPECT_FALSE(m->data(footer, QivGridRole::IsGroup).toBool());
    EXPECT_EQ(m->data(footer).toString(), QStringLiteral("Antall: 83"));
    EXPECT_EQ(m->RecordOf(footer), -1);
    EXPECT_FALSE(m->flags(footer) & Qt::ItemIsSelectable);
    EXPECT_TRUE(view->isFirstColumnSpanned(83, alfa));
    EXPECT_EQ(m->parent(footer), alfa);
    // Shown under the expanded group only.
    QivExpressGrid_FullCollapse(&grid);
    EXPECT_TRUE(view->visualRect(footer).isEmpty());
    view->expand(alfa);
    view->scrollTo(footer);
    EXPECT_FALSE(view->visualRect(footer).isEmpty());
    EXPECT_EQ(view->indexBelow(m->index(82, 0, alfa)), footer);
    Screenshot(grid, QStringLiteral("grid-footer"));

    // Two levels: each group its footer, the outer one's after its groups.
    grid.GroupByColumn(4, true);
    const QModelIndex outer = m->index(1, 0);
    EXPECT_EQ(m->data(m->index(m->rowCount(outer) - 1, 0, outer)).toString(), QStringLiteral("Antall: 84"));
    const QModelIndex inner = m->index(0, 0, outer);
    ASSERT_TRUE(m->data(inner, QivGridRole::IsGroup).toBool());
    EXPECT_EQ(m->data(m->index(m->rowCount(inner) - 1, 0, inner)).toString(),
              QStringLiteral("Antall: %1").arg(m->rowCount(inner) - 1));

    // Marking every row gives the data rows' keys: footers add none.
    QivExpressGrid_SetMultiSelect(&grid, true);
    QivExpressGrid_FullExpand(&grid);
    view->selectAll();
    QStringList ids;
    EXPECT_EQ(QivExpressGrid_AddIDsOfSelectedRecords(&grid, QStringLiteral("ID"), ids), kRows);
}

TEST_F(GridFunctions, TheIndicatorColumnMarksTheFocusedRowAndTheRowBeingEdited)
{
    QWidget* indicator = grid.IndicatorColumn();
    QTreeView* view = grid.View();
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_LE(indicator->geometry().right(), view->geometry().left());
    TQivGridModel* m = grid.Model();
    view->setCurrentIndex(m->index(3, 1));
    EXPECT_EQ(grid.RowIndicator(m->index(3, 0)), riFocused);
    EXPECT_EQ(grid.RowIndicator(m->index(4, 0)), riNone);
    // Painted beside its row, and beside no other, on the screen.
    const QColor background = indicator->palette().button().color();
    auto marked = [&](int row) {
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(grid.winId()).toImage();
        const QRect cell = view->visualRect(m->index(row, 0));
        const QPoint origin = indicator->mapTo(&grid, QPoint(0, view->y() - indicator->y() + view->viewport()->y()));
        int differing = 0;
        for (int y = origin.y() + cell.top(); y < origin.y() + cell.bottom(); ++y)
            for (int x = origin.x(); x < origin.x() + indicator->width() - 1; ++x)
                differing += image.pixelColor(x, y) != background;
        return differing > 4;
    };
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return marked(3); }, 5000));
    EXPECT_FALSE(marked(5));
    view->setCurrentIndex(m->index(5, 1));
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return marked(5); }, 5000));
    EXPECT_FALSE(marked(3));
    Screenshot(grid, QStringLiteral("grid-indicator"));

    // Editing and inserting.
    ds.Close();
    ds.ReadOnly = false;
    ds.RowWindow = 0;
    ds.OnApplyRecord = [](TOracleDataSet*, TUpdateKind, QString&, bool& AHandled) { AHandled = true; };
    ds.Open();
    QivExpressGrid_SetEditing(&grid, true);
    view->setCurrentIndex(m->index(2, 1));
    ds.Edit();
    EXPECT_EQ(grid.RowIndicator(m->index(2, 0)), riEditing);
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return marked(2); }, 5000));
    ds.Cancel();
    EXPECT_EQ(grid.RowIndicator(m->index(2, 0)), riFocused);
    ds.Insert();
    ASSERT_GE(m->EditedRow(), 0);
    EXPECT_EQ(grid.RowIndicator(m->index(m->EditedRow(), 0)), riInserting);
    EXPECT_EQ(view->currentIndex().row(), m->EditedRow());
    ds.Cancel();
    EXPECT_EQ(grid.RowIndicator(view->currentIndex()), riFocused);
}

TEST_F(GridFunctions, IncrementalSearchMovesToTheFirstRowBeginningWithWhatIsTyped)
{
    TQivGridModel* m = grid.Model();
    QTreeView* view = grid.View();
    auto focusedId = [&] { return m->data(view->currentIndex().siblingAtColumn(0)).toInt(); };
    view->setFocus();
    // In the focused column, from the focused row on, whatever the case.
    view->setCurrentIndex(m->index(0, 1));
    QTest::keyClicks(view, QStringLiteral("kirke"));
    EXPECT_EQ(focusedId(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(grid.IncrementalSearchText(), QStringLiteral("kirke"));
    Screenshot(grid, QStringLiteral("grid-search"));
    // A letter no row goes on with is not taken.
    QTest::keyClicks(view, QStringLiteral("x"));
    EXPECT_EQ(focusedId(), 2);
    EXPECT_EQ(grid.IncrementalSearchText(), QStringLiteral("kirke"));
    // Blanks are letters; Backspace takes one off; Escape ends the search.
    QTest::keyClicks(view, QStringLiteral("bakken"));
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClicks(view, QStringLiteral("&"));
    EXPECT_EQ(grid.IncrementalSearchText(), QStringLiteral("kirkebakken &"));
    EXPECT_EQ(focusedId(), 2);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(grid.IncrementalSearchText(), QStringLiteral("kirkebakken "));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(grid.IncrementalSearchText(), QString());
    // Moving the focus ends it too; the next search starts at the row focused.
    view->setCurrentIndex(m->index(4, 1));
    QTest::keyClicks(view, QStringLiteral("kir"));
    EXPECT_EQ(focusedId(), 6);
    view->setCurrentIndex(m->index(4, 1));
    EXPECT_EQ(grid.IncrementalSearchText(), QString());
    // Past the last row fetched it goes on from the top (the numbers from 30 to the last one
    // shown, under 200, begin with no 2).
    view->setCurrentIndex(m->index(m->rowCount() - 1, 0));
    ASSERT_GE(focusedId(), 30);
    ASSERT_LT(m->rowCount(), 200);
    QTest::keyClicks(view, QStringLiteral("2"));
    EXPECT_EQ(focusedId(), 2);
    QTest::keyClick(view, Qt::Key_Escape);

    // Grouped and collapsed: the row found is shown, its group expanded.
    QivExpressGrid_SetGroupingMode(&grid, true);
    grid.GroupByColumn(2, true);
    QivExpressGrid_FullCollapse(&grid);
    view->setCurrentIndex(m->index(0, 0));
    QTest::keyClicks(view, QStringLiteral("77"));
    EXPECT_EQ(focusedId(), 77);
    EXPECT_TRUE(view->isExpanded(view->currentIndex().parent()));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 77);
}

// A stored file's picture is never read inside a paint: the cell asks the picture source, which
// reads it off the GUI thread, and is drawn when it comes. While the server holds the stored
// files back, the grid answers and paints at once; the picture comes when they are let go.
// The stored files' stamps, each in a cell of the grid's picture column.
struct StampGrid {
    explicit StampGrid(TOracleSession* ASession)
    {
        cards.SetSession(ASession);
        cards.ReadOnly = true;
        cards.SetSQL(QStringLiteral("select mediafil_id, icon_representation_bfile from qiv_felles.media_fil "
                                    "where icon_representation_bfile is not null order by mediafil_id"));
        cards.Open();
        stamps.resize(400, 300);
        stamps.SetDataSet(&cards);
        QivExpressGrid_CreateAllColumns(&stamps, false);
        stamps.Column(1).Kind = gckImage;
        stamps.ColumnsChanged();
    }
    TOracleDataSet cards;
    TQivGrid stamps;
};

TEST_F(GridModes, AStoredPictureIsReadOffTheGuiThreadAndDrawnWhenItComes)
{
    StampGrid shown(&session);
    TOracleDataSet& cards = shown.cards;
    TQivGrid& stamps = shown.stamps;
    ASSERT_FALSE(cards.IsEmpty());
    TQivGridModel* m = stamps.Model();
    const QModelIndex cell = m->index(0, 1);

    auto held = std::make_unique<KolvaneTest::TableLock>(QStringLiteral("qiv_support.directories"));
    std::mutex heldLock;
    std::condition_variable answered;
    bool done = false, letGo = false;
    // a read on the GUI thread would wait for the lock: unless the grid has answered by then, a
    // watchdog lets the lock go, and says so
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(heldLock);
        if (!answered.wait_for(guard, std::chrono::milliseconds(qint64(10000 * KolvaneTest::TimeFactor())), [&] { return done; })) {
            letGo = true;
            held.reset();
        }
    });
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(m->data(cell, QivGridRole::Image).value<QImage>().isNull()) << "on its way";
    stamps.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stamps));
    stamps.grab();
    {
        std::lock_guard<std::mutex> guard(heldLock);
        EXPECT_FALSE(letGo) << "the grid waited for the server while it answered and painted";
        done = true;
        held.reset();
    }
    answered.notify_all();
    watchdog.join();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !m->data(cell, QivGridRole::Image).value<QImage>().isNull(); }));
    EXPECT_FALSE(changed.isEmpty()) << "the cell is drawn again when its picture comes";
    const QImage stamp = m->data(cell, QivGridRole::Image).value<QImage>();
    EXPECT_LE(stamp.height(), 36);

}

TEST_F(GridModes, AStoredPictureUnderAGroupIsDrawnWhenItComes)
{
    StampGrid shown(&session);
    TOracleDataSet& cards = shown.cards;
    TQivGrid& stamps = shown.stamps;
    ASSERT_FALSE(cards.IsEmpty());
    QivExpressGrid_SetSortGroupMode(&stamps, true);
    stamps.GroupByColumn(0, true);
    stamps.View()->expandAll();
    TQivGridModel* m = stamps.Model();
    const QModelIndex cell = m->index(0, 1, m->index(0, 0));
    ASSERT_FALSE(m->data(cell, QivGridRole::IsGroup).toBool());
    // the view draws again the cells the model names: the picture's cell must be among them
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    const auto named = [&] {
        for (const QList<QVariant>& c : std::as_const(changed)) {
            const auto from = c.value(0).value<QModelIndex>(), to = c.value(1).value<QModelIndex>();
            if (from.parent() == cell.parent() && from.row() <= cell.row() && to.row() >= cell.row() &&
                from.column() <= cell.column() && to.column() >= cell.column())
                return true;
        }
        return false;
    };
    stamps.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stamps));
    // The cells are named in the same step as the picture is kept (other cells may be named
    // earlier, for other reasons).
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !m->data(cell, QivGridRole::Image).value<QImage>().isNull(); }, 10000));
    EXPECT_TRUE(named()) << "the cell under its group is drawn again when its picture comes";
}

// A picture is read with the rights of the logon that reads it, and kept for that logon only: a
// grid given another user's logon reads it again, and what he may not read he does not see.
TEST_F(GridModes, APictureReadWithOneUsersRightsIsNotShownOnAnotherUsersLogon)
{
    KolvaneTest::AdminExec(
        QStringLiteral("INSERT INTO qiv_support.directories (directory_name, path, lese_rolle) "
                       "VALUES ('BILDESTENGT', NULL, 'QIVR_LOKALADM') ON CONFLICT DO NOTHING;"
                       "DELETE FROM qiv_support.lagret_fil WHERE directory_name = 'BILDESTENGT';"
                       "INSERT INTO qiv_support.lagret_fil (directory_name, filename, innhold, bytes) "
                       "SELECT 'BILDESTENGT', 'stengt.png', lo_from_bytea(0, b), length(b) FROM (SELECT decode('%1', 'hex') b) x")
            .arg(QString::fromLatin1(GridTest::Picture(7).toHex())));
    // the administrator may read the directory, the everyday user may not
    TOracleSession admin;
    const auto logon = KolvaneTest::User(QStringLiteral("KOLVANE_ADMIN"));
    admin.SetLogonUsername(logon.user);
    admin.SetLogonPassword(logon.password);
    admin.SetLogonDatabase(logon.database);
    admin.LogOn();
    TOracleDataSet stamp;
    stamp.SetSession(&admin);
    stamp.ReadOnly = true;
    stamp.SetSQL(QStringLiteral("select bfilename('BILDESTENGT', 'stengt.png') bilde from dual"));
    stamp.Open();
    TQivGrid shown;
    shown.resize(300, 200);
    shown.SetDataSet(&stamp);
    QivExpressGrid_CreateAllColumns(&shown, false);
    shown.Column(0).Kind = gckImage;
    shown.ColumnsChanged();
    TQivGridModel* m = shown.Model();
    const auto picture = [&] { return m->data(m->index(0, 0), QivGridRole::Image).value<QImage>(); };
    const auto state = [&] { return m->data(m->index(0, 0), QivGridRole::PictureState).toInt(); };
    EXPECT_EQ(state(), gpsComing);
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return state() != gpsComing; }));
    ASSERT_FALSE(picture().isNull()) << "the administrator sees it: "
                                     << m->data(m->index(0, 0), Qt::ToolTipRole).toString().toStdString() << " "
                                     << state() << " " << m->data(m->index(0, 0), QivGridRole::Value).toString().toStdString();

    // the same grid on the everyday user's logon
    stamp.Close();
    stamp.SetSession(&session);
    stamp.Open();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return state() != gpsComing; }));
    EXPECT_TRUE(picture().isNull()) << "shown from what was read with the administrator's rights";
    EXPECT_EQ(state(), gpsUnreadable);
    // Its tool tip says why in words; the server's code goes to the trace.
    const QString why = m->data(m->index(0, 0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(why.contains(QStringLiteral("du har ikke lesetilgang til katalogen"))) << why.toStdString();
    EXPECT_FALSE(why.contains(QStringLiteral("ORA-"))) << why.toStdString();
}

} // namespace
