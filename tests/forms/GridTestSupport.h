/*
 * Fills a database table with generated rows and shows them in a grid. The rows are written once
 * per suite through the admin helper; each test then logs on a session, opens a dataset over the
 * table and binds the grid to it. The row number decides every selected value, mostly by
 * remainders, so a test can work out what a cell should hold.
 */
#pragma once
// A result of 250 photo rows for the grid tests: numbers, dates (some before 1900), nulls,
// Norwegian letters, three groups and small pictures, on a session of the test's own.
#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace GridTest {

constexpr int kRows = 250;

// A small picture of its own colour for row i.
inline QByteArray Picture(int i)
{
    QImage img(24, 16, QImage::Format_RGB32);
    // 37 shares no factor with 360, so the hues of all 250 rows differ; row 10 gives 370 % 360 =
    // 10.
    img.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
    // The painter is a temporary, so it has finished with the image before the image is saved.
    QPainter(&img).drawText(2, 12, QString::number(i));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

inline QString Name(int i)
{
    static const QStringList names{QStringLiteral("Blåbærtur på Ørnefjellet"), QStringLiteral("Sætervollen"),
                                   QStringLiteral("Kirkebakken & <skolen>"), QStringLiteral("Åsmund \"Smed\" Ødegård")};
    // Row 1 gives "Sætervollen nr. 1" and row 4 wraps round to the first name; the number keeps
    // every name unique.
    return names[i % names.size()] + QStringLiteral(" nr. ") + QString::number(i);
}

inline void CreateTable()
{
    // The DELETE empties a table left by an earlier run, so the ids can be inserted again. It
    // doesn't restart the identity, so rowid values keep rising from run to run.
    QString sql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.rutenett (id integer PRIMARY KEY, navn varchar(80), gruppe varchar(20),"
        "  dato timestamp(0), beloep numeric(8,2), bilde bytea, merknad text,"
        "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.rutenett TO \"KOLVANE\";"
        "DELETE FROM kolvane.rutenett;");
    for (int i = 1; i <= kRows; ++i) {
        const QString name = Name(i);
        QString quoted = name;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Each arg() fills the lowest marker left in the whole string, so the values must come in
        // this order, and a name must not contain a marker such as %5. The day stays within 1 to
        // 28, valid in every month. Row 5 gets 1880-6-6 00:00:00 and 12.50; row 42 has neither
        // date nor amount.
        sql += QStringLiteral("INSERT INTO kolvane.rutenett (id, navn, gruppe, dato, beloep, bilde, merknad) VALUES "
                              "(%1, '%2', '%3', %4, %5, %6, %7);")
                   .arg(i)
                   .arg(quoted)
                   .arg(QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Øst")}[i % 3])
                   .arg(i % 7 == 0 ? QStringLiteral("NULL")
                                   : QStringLiteral("timestamp '%1-%2-%3 %4'")
                                         .arg(i % 5 == 0 ? 1875 + i % 20 : 1950 + i % 60)
                                         .arg(1 + i % 12)
                                         .arg(1 + i % 28)
                                         .arg(i % 2 ? QStringLiteral("00:00:00") : QStringLiteral("13:45:10")))
                   .arg(i % 6 == 0 ? QStringLiteral("NULL") : QString::number(i * 2.5, 'f', 2))
                   .arg(i % 4 == 0 ? QStringLiteral("decode('%1', 'hex')").arg(QString::fromLatin1(Picture(i).toHex()))
                                   : QStringLiteral("NULL"))
                   .arg(i % 10 == 0 ? QStringLiteral("'Første linje\nandre linje'") : QStringLiteral("NULL"));
    }
    KolvaneTest::AdminExec(sql);
}

// Saves a picture of the widget when KOLVANE_SCREENSHOT_DIR names a folder (to look at it).
inline void Screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class GridFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CreateTable(); }

    void SetUp() override
    {
        const auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
        ds.SetSession(&session);
        ds.QueryAllRecords = false;
        ds.ReadOnly = true;
        // Batch and window are both smaller than the 250 rows.
        ds.FetchBatch = 50;
        ds.RowWindow = 100;
        ds.SetSQL(QStringLiteral("select id, navn, gruppe, dato, beloep, bilde, merknad from kolvane.rutenett order by id"));
        ds.Open();
        grid.resize(700, 400);
        grid.SetDataSet(&ds);
        QivExpressGrid_CreateAllColumns(&grid, false);
        const QStringList captions{QStringLiteral("Nr."), QStringLiteral("Navn"), QStringLiteral("Gruppe"),
                                   QStringLiteral("Dato"), QStringLiteral("Beløp"), QStringLiteral("Bilde"),
                                   QStringLiteral("Merknad")};
        // The captions follow the order of the select list; a column added there needs a caption
        // here, or the index runs past the list.
        for (int c = 0; c < grid.ColumnCount(); ++c)
            grid.Column(c).Caption = captions[c];
        // Columns 5 and 6 are bilde and merknad, counted from 0.
        grid.Column(5).Kind = gckImage;
        grid.Column(6).Kind = gckMemo;
        grid.ColumnsChanged();
        QivExpressGrid_SetKeyFieldNames(&grid, QStringLiteral("ID"));
    }

    // The data row of the model showing the record with that id (in the sorting-and-grouping mode).
    QModelIndex IndexOfId(int id, const QModelIndex& parent = QModelIndex())
    {
        // Searches depth first, going into group rows and comparing column 0, the id, on data
        // rows. It fetches nothing itself, so an id the model doesn't hold yet gives an invalid
        // index.
        TQivGridModel* m = grid.Model();
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if (m->data(i, QivGridRole::IsGroup).toBool()) {
                QModelIndex found = IndexOfId(id, i);
                if (found.isValid())
                    return found;
            } else if (m->data(i, QivGridRole::Value).toInt() == id) {
                return i;
            }
        }
        return QModelIndex();
    }

    // Members are destroyed in reverse order: the grid goes before its dataset, and the dataset
    // before its session.
    TOracleSession session;
    TOracleDataSet ds;
    TQivGrid grid;
};

} // namespace GridTest
