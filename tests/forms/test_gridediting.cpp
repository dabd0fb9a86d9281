// The result grid over an editable dataset on the real server: the row the dataset inserts (at
// the end or at the current row) or edits is shown and typed into cell by cell, posted when the
// grid moves off it, kept with the reason when the post is refused, cancelled with Escape; a new
// row brings the grid out of the sorting-and-grouping mode.
#include "GridTestSupport.h"
#include "platform/oracle/OracleQuery.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace GridTest;

namespace {

class GridEditing : public GridFixture {
protected:
    void SetUp() override
    {
        user->AcceptEverything();
        CreateTable(); // every test edits rows of its own
        GridFixture::SetUp();
        // An editable result keeps its rows: fetched as the grid shows them, no window.
        ds.Close();
        ds.ReadOnly = false;
        ds.RowWindow = 0;
        ds.Open();
        ds.FieldByName(QStringLiteral("NAVN"))->Required = true;
        ds.FieldByName(QStringLiteral("NAVN"))->SetDisplayLabel(QStringLiteral("Navn"));
        ds.FieldByName(QStringLiteral("BELOEP"))->SetDisplayLabel(QStringLiteral("Beløp"));
        QivExpressGrid_SetEditing(&grid, true);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.View()->setFocus();
    }

    QTreeView* view() { return grid.View(); }
    TQivGridModel* model() { return grid.Model(); }
    // The editor open in the focused cell.
    QLineEdit* editor() { return qobject_cast<QLineEdit*>(view()->indexWidget(view()->currentIndex())); }
    // Types into the focused cell (its editor opened by the first key, as a user does) and
    // takes the value with Enter, which moves on to the next cell.
    void Type(const QString& AText)
    {
        if (!editor())
            QTest::keyClick(view(), AText.at(0).toLatin1());
        ASSERT_TRUE(editor());
        editor()->setText(AText);
        QTest::keyClick(editor(), Qt::Key_Return);
    }
    // Closes the editor of the focused cell, the value typed into it left.
    void LeaveCell()
    {
        if (editor())
            QTest::keyClick(editor(), Qt::Key_Escape);
    }
    // The row's value in the server's view of the session (posted, not committed).
    QString Posted(int AId, const QString& AColumn)
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("select %1 from kolvane.rutenett where id = %2").arg(AColumn).arg(AId));
        q.Execute();
        return q.Eof() ? QStringLiteral("<ingen rad>") : q.Field(0).toString();
    }
    QString Cell(int ARow, int AColumn) { return model()->data(model()->index(ARow, AColumn)).toString(); }
    QStringList messages() const { return user->MessageTexts(); }
    TScopedFakeInteraction user;
};

TEST_F(GridEditing, AnAppendedRowIsTypedCellByCellAndPostedWhenTheGridMovesOff)
{
    const int shown = model()->rowCount();
    const int fetched = ds.RecordCount();
    ds.OnNewRecord = [](TOracleDataSet* d) { d->FieldByName(QStringLiteral("ID"))->SetValue(1001); };
    ds.Append();
    // The new row after the rows shown, nothing more fetched for it, focused at its first empty cell.
    ASSERT_EQ(model()->rowCount(), shown + 1);
    EXPECT_EQ(ds.RecordCount(), fetched);
    EXPECT_FALSE(model()->canFetchMore(QModelIndex()));
    EXPECT_EQ(view()->currentIndex(), model()->index(shown, 1));
    EXPECT_EQ(model()->RecordOf(view()->currentIndex()), TQivGridModel::kNewRecord);
    EXPECT_EQ(Cell(shown, 0), QStringLiteral("1001"));
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(shown, QModelIndex()));

    // Typed cell by cell: Enter goes on to the next cell; nothing is posted yet.
    QTest::keyClick(view(), 'K');
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), QStringLiteral("K"));
    QTest::keyClicks(editor(), QStringLiteral("vener på Ørnefjellet"));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(view()->currentIndex(), model()->index(shown, 2));
    Type(QStringLiteral("Alfa"));
    Type(QStringLiteral("17.05.1905"));
    Type(QStringLiteral("12,5"));
    EXPECT_EQ(view()->currentIndex().column(), 5); // the picture: not typed into
    EXPECT_FALSE(editor());
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(Cell(shown, 1), QStringLiteral("Kvener på Ørnefjellet"));
    EXPECT_EQ(Cell(shown, 3), QStringLiteral("17.05.1905"));
    EXPECT_EQ(Cell(shown, 4), QStringLiteral("12.5"));
    EXPECT_EQ(Posted(1001, QStringLiteral("navn")), QStringLiteral("<ingen rad>"));

    // Moving off posts the row; it stays where it was shown, one of the rows now.
    QTest::keyClick(view(), Qt::Key_Up);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(Posted(1001, QStringLiteral("navn")), QStringLiteral("Kvener på Ørnefjellet"));
    EXPECT_EQ(Posted(1001, QStringLiteral("to_char(dato, 'YYYY-MM-DD')")), QStringLiteral("1905-05-17"));
    EXPECT_EQ(Posted(1001, QStringLiteral("beloep")).toDouble(), 12.5);
    ASSERT_EQ(model()->rowCount(), shown + 1);
    EXPECT_EQ(model()->RecordOf(model()->index(shown, 0)), shown);
    EXPECT_EQ(Cell(shown, 1), QStringLiteral("Kvener på Ørnefjellet"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), shown); // on the row above
    EXPECT_TRUE(model()->canFetchMore(QModelIndex()));
}

TEST_F(GridEditing, ARefusedPostKeepsTheRowAndItsValuesEscapeCancelsIt)
{
    // A new row at the current row: the rows from there on move down.
    view()->setCurrentIndex(model()->index(3, 0));
    const int shown = model()->rowCount();
    ds.Insert();
    ASSERT_EQ(model()->rowCount(), shown + 1);
    EXPECT_EQ(view()->currentIndex(), model()->index(3, 0)); // the key is empty: typed first
    EXPECT_EQ(Cell(4, 0), QStringLiteral("4"));
    EXPECT_EQ(model()->RecordOf(model()->index(4, 0)), 3);
    Type(QStringLiteral("2001"));
    Type(QString(QLatin1Char(' '))); // the name left empty
    Type(QStringLiteral("Beta"));
    QTest::keyClick(editor(), Qt::Key_Return); // no date
    EXPECT_EQ(view()->currentIndex().column(), 4);
    Type(QStringLiteral("1,5"));
    // A value the field cannot hold: typed again, as it was typed, with the reason.
    view()->setCurrentIndex(model()->index(3, 4));
    Type(QStringLiteral("tolv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages(), QStringList(QStringLiteral("Feltet 'Beløp' skal ha et tall, ikke \"tolv\"")));
    ASSERT_TRUE(editor());
    EXPECT_EQ(view()->currentIndex(), model()->index(3, 4));
    EXPECT_EQ(editor()->text(), QStringLiteral("tolv"));
    LeaveCell();
    user->Clear();

    // Moving off: the post is refused (the name is required), the row stays with its values, at
    // the empty name.
    QTest::keyClick(view(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages(), QStringList(QStringLiteral("Raden er ikke lagret.\n\nFeltet 'Navn' må ha en verdi\n\n"
                                                     "Rett opp raden, eller trykk Esc for å angre den.")));
    EXPECT_EQ(view()->currentIndex(), model()->index(3, 1));
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(Cell(3, 0), QStringLiteral("2001"));
    EXPECT_EQ(Cell(3, 2), QStringLiteral("Beta"));
    EXPECT_EQ(Cell(3, 4), QStringLiteral("1.5"));
    EXPECT_EQ(Posted(2001, QStringLiteral("navn")), QStringLiteral("<ingen rad>"));

    // Escape cancels the new row: it goes, and the rows are as they were.
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    ASSERT_EQ(model()->rowCount(), shown);
    EXPECT_EQ(Cell(3, 0), QStringLiteral("4"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
    EXPECT_EQ(Posted(2001, QStringLiteral("navn")), QStringLiteral("<ingen rad>"));

    // An existing row typed into is edited until the grid moves off it; Escape gives its values
    // back, moving off posts it.
    view()->setCurrentIndex(model()->index(5, 1));
    Type(QStringLiteral("Endret navn"));
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(Cell(5, 1), QStringLiteral("Endret navn"));
    LeaveCell();
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Cell(5, 1), Name(6));
    view()->setCurrentIndex(model()->index(5, 1));
    Type(QStringLiteral("Endret navn"));
    LeaveCell();
    QTest::keyClick(view(), Qt::Key_Up);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Posted(6, QStringLiteral("navn")), QStringLiteral("Endret navn"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
}

TEST_F(GridEditing, ANewRowBringsTheGridBackToGridModeAndIsPostedBeforeSorting)
{
    QSignalSpy modes(&grid, &TQivGrid::SortGroupModeChanged);
    QivExpressGrid_SetGroupingMode(&grid, true);
    grid.GroupByColumn(2, true);
    modes.clear();
    ds.OnNewRecord = [](TOracleDataSet* d) { d->FieldByName(QStringLiteral("ID"))->SetValue(3001); };
    ds.Append();
    EXPECT_TRUE(QivExpressGrid_IsGridMode(&grid));
    ASSERT_EQ(modes.size(), 1);
    EXPECT_FALSE(modes.first().first().toBool());
    const int row = model()->rowCount() - 1;
    EXPECT_EQ(view()->currentIndex(), model()->index(row, 1));
    EXPECT_EQ(Cell(row, 0), QStringLiteral("3001"));

    // Sorting needs the row posted: refused while it cannot be, the grid stays as it is.
    EXPECT_THROW(QivExpressGrid_SetSortGroupMode(&grid, true), Exception);
    EXPECT_TRUE(QivExpressGrid_IsGridMode(&grid));
    EXPECT_EQ(ds.State(), dsInsert);
    Type(QStringLiteral("Sist inn"));
    QivExpressGrid_SetSortGroupMode(&grid, true);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(model()->LoadedCount(), kRows + 1);
    EXPECT_EQ(Posted(3001, QStringLiteral("navn")), QStringLiteral("Sist inn"));
}

} // namespace

namespace {

// A result as the search form reads it: a hundred rows at open, a window of a thousand.
class GridWheel : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        ds.Close();
        ds.FetchBatch = 100;
        ds.RowWindow = 1000;
        ds.Open();
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Turns the wheel down over the rows until the grid shows more than `rows` rows or the wheel
    // turned a hundred times.
    bool WheelPast(int rows)
    {
        QWidget* viewport = grid.View()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        for (int turn = 0; turn < 100 && grid.Model()->rowCount() <= rows; ++turn) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QCoreApplication::processEvents();
        }
        return grid.Model()->rowCount() > rows;
    }
};

// The wheel reads on past the rows fetched so far, as the scroll bar and the keys do: at first,
// and after the session committed work of its own (the result's cursor went with the transaction).
TEST_F(GridWheel, TheWheelReadsOnPastTheRowsFetchedAlsoAfterACommit)
{
    ASSERT_EQ(grid.Model()->rowCount(), 100);
    TOracleQuery w;
    w.SetSession(&session);
    w.SetSQL(QStringLiteral("update kolvane.rutenett set merknad = merknad where id = 1"));
    w.Execute();
    session.Commit();
    EXPECT_TRUE(WheelPast(100)) << "the wheel stopped at row " << grid.Model()->rowCount();
    EXPECT_TRUE(WheelPast(200)) << "the wheel stopped at row " << grid.Model()->rowCount();
    EXPECT_EQ(grid.Model()->data(grid.Model()->index(200, 0), QivGridRole::Value).toInt(), 201);
}

} // namespace
