// Datasets against the real server: fetching on demand beside other statements, editing with and
// without cached updates, master-detail, sequence keys, the apply-record event, the grid model.
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QTableView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace {

class DataSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.ds_mester (id integer PRIMARY KEY, navn varchar(50),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "CREATE TABLE IF NOT EXISTS kolvane.ds_detalj (id integer PRIMARY KEY,"
            "  mester_id integer REFERENCES kolvane.ds_mester(id), tekst varchar(50),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "CREATE TABLE IF NOT EXISTS kolvane.ds_stor (id integer PRIMARY KEY, navn varchar(50),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.ds_mester, kolvane.ds_detalj, kolvane.ds_stor"
            "  TO \"KOLVANE\";"
            "DELETE FROM kolvane.ds_stor;"
            "INSERT INTO kolvane.ds_stor (id, navn) SELECT g, 'rad ' || g FROM generate_series(1, 1000) g;"));
    }

    void SetUp() override
    {
        KolvaneTest::AdminExec(QStringLiteral(
            "DELETE FROM kolvane.ds_detalj; DELETE FROM kolvane.ds_mester;"
            "INSERT INTO kolvane.ds_mester (id, navn) VALUES (1, 'Alfa'), (2, 'Beta'), (3, 'Gamma');"
            "INSERT INTO kolvane.ds_detalj (id, mester_id, tekst) VALUES"
            "  (11, 1, 'a1'), (12, 1, 'a2'), (21, 2, 'b1');"));
        auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
    }

    QString admin(const QString& sql) { return KolvaneTest::AdminSelect(sql); }

    // Fetched on demand, 50 rows at a time, with a window of rows when window is above 0.
    void PrepareOnDemand(TOracleDataSet& ds, const QString& sql, int window)
    {
        ds.SetSession(&session);
        ds.QueryAllRecords = false;
        ds.FetchBatch = 50;
        ds.RowWindow = window;
        ds.SetSQL(sql);
    }

    // Scrolls the model to the last row as a view does, checking that what it shows at the
    // bottom is there (the rows are numbered by their id); answers the most rows held in memory.
    static int ScrollToTheEnd(TOracleDataSetModel& model, TOracleDataSet& ds)
    {
        int most = 0;
        while (model.canFetchMore(QModelIndex())) {
            model.fetchMore(QModelIndex());
            most = qMax(most, ds.RowsInMemory());
            const int last = model.rowCount() - 1;
            EXPECT_EQ(model.data(model.index(last, 0)).toInt(), last + 1);
        }
        return most;
    }

    // A detail of the master linked by its ID to :mester_id.
    void Detail(TOracleDataSet& ADetail, TOracleDataSet& AMaster, const QString& ASql)
    {
        ADetail.SetSession(&session);
        ADetail.SetSQL(ASql);
        ADetail.DeclareVariable(QStringLiteral("mester_id"), otInteger);
        ADetail.MasterFields = QStringLiteral("ID");
        ADetail.DetailFields = QStringLiteral("mester_id");
        ADetail.SetMaster(&AMaster);
    }

    QString selectOne(const QString& sql)
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(sql);
        q.Execute();
        return q.FieldAsString(0);
    }
    // A write, then the end of its transaction: a commit or a rollback.
    void WriteAndEnd(bool ACommit)
    {
        TOracleQuery w;
        w.SetSession(&session);
        w.SetSQL(QStringLiteral("update kolvane.ds_mester set navn = 'Endret' where id = 1"));
        w.Execute();
        ACommit ? session.Commit() : session.Rollback();
    }
    // A PL/SQL block the session has not run before (it commits what holds nothing written before
    // its first run).
    void RunANewBlock()
    {
        TOracleQuery b;
        b.SetSession(&session);
        b.SetSQL(QStringLiteral("declare n integer := %1; begin null; end;").arg(++fBlocks));
        b.Execute();
    }

    TOracleSession session;

private:
    int fBlocks = 0;
};

TEST_F(DataSetTest, FetchOnDemandLeavesTheSessionFreeAndSurvivesCommit)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.QueryAllRecords = false;
    ds.FetchBatch = 50;
    ds.SetSQL(QStringLiteral("select id, navn from kolvane.ds_stor order by id"));
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 50);
    EXPECT_FALSE(ds.AllFetched());
    EXPECT_FALSE(session.InTransaction());

    // Other statements on the same session while the dataset still has rows to fetch.
    EXPECT_EQ(selectOne(QStringLiteral("select count(*) from kolvane.ds_mester")), QStringLiteral("3"));
    TOracleQuery w;
    w.SetSession(&session);
    w.SetSQL(QStringLiteral("update kolvane.ds_mester set navn = 'Endret' where id = 1"));
    w.Execute();
    EXPECT_TRUE(session.InTransaction());
    session.Commit();
    EXPECT_FALSE(session.InTransaction());

    // The cursor survived the commit: the next rows follow on.
    ds.MoveBy(60);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 61);
    EXPECT_EQ(ds.RecordCount(), 100);

    // And a rollback as well (the cursor is opened again where it was).
    w.SetSQL(QStringLiteral("update kolvane.ds_mester set navn = 'Igjen' where id = 2"));
    w.Execute();
    session.Rollback();
    ds.Last();
    EXPECT_EQ(ds.RecordCount(), 1000);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsInteger(), 1000);
    EXPECT_TRUE(ds.AllFetched());
    ds.Close();
    // Closing let go of the server cursor.
    EXPECT_EQ(selectOne(QStringLiteral("select count(*) from pg_cursors where name like 'qivcur%'")), QStringLiteral("0"));
}

TEST_F(DataSetTest, FieldsByNameTypedAndBookmarks)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.SetSQL(QStringLiteral("select id, navn, sysdate as naa from kolvane.ds_mester where id >= :fra order by id"));
    ds.DeclareVariable(QStringLiteral("fra"), otInteger);
    ds.SetVariable(QStringLiteral("fra"), 2);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);
    ASSERT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Navn"))->AsString(), QStringLiteral("Beta"));
    EXPECT_EQ(ds.Fields(0)->OracleTypeName(), QStringLiteral("INTEGER"));
    EXPECT_EQ(ds.Fields(1)->OracleTypeName(), QStringLiteral("VARCHAR2"));
    EXPECT_EQ(ds.Fields(2)->OracleTypeName(), QStringLiteral("DATE"));
    EXPECT_FALSE(ds.RowId().isEmpty());
    TBookmark mark = ds.GetBookmark();
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    ds.GotoBookmark(mark);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_THROW(ds.FieldByName(QStringLiteral("finnes_ikke")), Exception);
}

// A dataset opened again, as a detail is for each master row, describes each result by its own
// columns: the same columns read as before, with nothing set on them before; other columns as
// themselves, whether their names, types or sizes differ.
TEST_F(DataSetTest, ADatasetOpenedAgainDescribesEachResultByItsOwnColumns)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    const auto openOn = [&ds](const QString& ASql) {
        ds.Close();
        ds.SetSQL(ASql);
        ds.Open();
    };
    openOn(QStringLiteral("select id, navn from kolvane.ds_mester where id = 1"));
    ds.Fields(1)->ReadOnly = true;
    ds.Fields(1)->Required = true;
    ds.Fields(1)->SetDisplayLabel(QStringLiteral("Navnet"));
    openOn(QStringLiteral("select id, navn from kolvane.ds_mester where id = 2"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("Beta"));
    EXPECT_FALSE(ds.Fields(1)->ReadOnly);
    EXPECT_FALSE(ds.Fields(1)->Required);
    EXPECT_EQ(ds.Fields(1)->DisplayLabel(), QStringLiteral("NAVN"));
    struct Case {
        const char* sql;
        const char* name;
        const char* type;
        int size;
    };
    const Case cases[] = {
        {"select id, tekst from kolvane.ds_detalj where id = 11", "TEKST", "VARCHAR2", 50},
        {"select id, mester_id as tekst from kolvane.ds_detalj where id = 11", "TEKST", "INTEGER", 0},
        {"select id, cast(tekst as varchar(7)) as tekst from kolvane.ds_detalj where id = 11", "TEKST", "VARCHAR2", 7},
        {"select id, navn from kolvane.ds_mester where id = 3", "NAVN", "VARCHAR2", 50},
    };
    for (const Case& c : cases) {
        openOn(QString::fromLatin1(c.sql));
        ASSERT_EQ(ds.FieldCount(), 2) << c.sql;
        EXPECT_EQ(ds.Fields(1)->FieldName(), QLatin1String(c.name)) << c.sql;
        EXPECT_EQ(ds.Fields(1)->OracleTypeName(), QLatin1String(c.type)) << c.sql;
        EXPECT_EQ(ds.Fields(1)->Size(), c.size) << c.sql;
        EXPECT_FALSE(ds.Fields(1)->IsNull()) << c.sql;
    }
    EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("Gamma"));
    EXPECT_EQ(ds.Fields(0)->AsInteger(), 3);
}

TEST_F(DataSetTest, EditInsertDeleteWithoutCachedUpdates)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.SetSQL(QStringLiteral("select id, navn from kolvane.ds_mester order by id"));
    ds.Open();
    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Alfa 2"));
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(session.InTransaction());

    ds.Append();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName(QStringLiteral("ID"))->SetValue(4);
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Delta"));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_FALSE(ds.RowId().isEmpty());

    ds.First();
    ds.MoveBy(2); // Gamma
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 3);

    ds.Edit();
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Angret"));
    ds.Cancel();
    EXPECT_NE(ds.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("Angret"));

    session.Commit();
    EXPECT_EQ(admin(QStringLiteral("select string_agg(id || '=' || navn, ',' order by id) from kolvane.ds_mester")),
              QStringLiteral("1=Alfa 2,2=Beta,4=Delta"));
}

TEST_F(DataSetTest, CachedUpdatesWriteOnlyOnApply)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.CachedUpdates = true;
    ds.SetSQL(QStringLiteral("select id, navn from kolvane.ds_mester order by id"));
    ds.Open();
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Alfa C"));
    ds.Post();
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->SetValue(5);
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Epsilon"));
    ds.Post();
    ds.First();
    ds.MoveBy(2); // Gamma
    ds.Delete();
    EXPECT_TRUE(ds.UpdatesPending());
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(admin(QStringLiteral("select navn from kolvane.ds_mester where id = 1")), QStringLiteral("Alfa"));

    ds.ApplyUpdates();
    EXPECT_TRUE(session.InTransaction());
    ds.CommitUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    session.Commit();
    EXPECT_EQ(admin(QStringLiteral("select string_agg(id || '=' || navn, ',' order by id) from kolvane.ds_mester")),
              QStringLiteral("1=Alfa C,2=Beta,5=Epsilon"));

    // Cancelling the cache brings the rows back as read.
    ds.First();
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Bort"));
    ds.Post();
    ds.Delete();
    EXPECT_TRUE(ds.UpdatesPending());
    ds.CancelUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("Alfa C"));
}

TEST_F(DataSetTest, MasterDetailFollowsTheMaster)
{
    TOracleDataSet master, detail;
    master.SetSession(&session);
    master.SetSQL(QStringLiteral("select id, navn from kolvane.ds_mester order by id"));
    detail.SetSession(&session);
    detail.SetSQL(QStringLiteral("select id, tekst from kolvane.ds_detalj where mester_id = :mester_id order by id"));
    detail.DeclareVariable(QStringLiteral("mester_id"), otInteger);
    detail.MasterFields = QStringLiteral("ID");
    detail.DetailFields = QStringLiteral("mester_id");
    detail.SetMaster(&master);
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 2);
    master.Next();
    ASSERT_TRUE(detail.Active());
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("TEKST"))->AsString(), QStringLiteral("b1"));
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 0);
    master.First();
    EXPECT_EQ(detail.RecordCount(), 2);
    ASSERT_EQ(master.DetailList().size(), 1);
    EXPECT_EQ(master.DetailList()[0], &detail);
    // Several fields, in lists separated by ';' or ',' with spaces around the names.
    TOracleDataSet both;
    both.SetSession(&session);
    both.SetSQL(QStringLiteral("select id from kolvane.ds_detalj where mester_id = :mester_id and tekst <> :navn"));
    both.DeclareVariable(QStringLiteral("mester_id"), otInteger);
    both.DeclareVariable(QStringLiteral("navn"), otString);
    both.MasterFields = QStringLiteral("ID; NAVN");
    both.DetailFields = QStringLiteral(" mester_id ,navn;");
    both.SetMaster(&master);
    both.Open();
    EXPECT_EQ(both.RecordCount(), 2);
    EXPECT_EQ(both.GetVariable(QStringLiteral("NAVN")), master.FieldByName(QStringLiteral("NAVN"))->Value());
}

TEST_F(DataSetTest, DetailsOfAMasterAreReadInOneRoundTrip)
{
    TOracleDataSet master, rows, count, onDemand;
    master.SetSession(&session);
    master.SetSQL(QStringLiteral("select id, navn from kolvane.ds_mester order by id"));
    const auto detail = [&](TOracleDataSet& ADetail, const QString& ASql) { Detail(ADetail, master, ASql); };
    detail(rows, QStringLiteral("select id, tekst from kolvane.ds_detalj where mester_id = :mester_id order by id"));
    detail(count, QStringLiteral("select count(*) antall from kolvane.ds_detalj where mester_id = :mester_id"));
    count.ReadOnly = true;
    // Through a cursor, one row at a time: the second batch comes later, on its own.
    detail(onDemand, QStringLiteral("select tekst from kolvane.ds_detalj where mester_id = :mester_id order by id"));
    onDemand.QueryAllRecords = false;
    onDemand.FetchBatch = 1;
    master.Open();
    const struct {
        int rows;
        QString first;
    } cases[] = {{2, QStringLiteral("a1")}, {1, QStringLiteral("b1")}, {0, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(master.FieldByName(QStringLiteral("NAVN"))->AsString().toStdString());
        ASSERT_TRUE(rows.Active() && count.Active() && onDemand.Active());
        EXPECT_EQ(rows.RecordCount(), c.rows);
        EXPECT_EQ(count.FieldByName(QStringLiteral("ANTALL"))->AsInteger(), c.rows);
        EXPECT_EQ(onDemand.IsEmpty() ? QString() : onDemand.FieldByName(QStringLiteral("TEKST"))->AsString(), c.first);
        if (c.rows > 1) {
            onDemand.Last();
            EXPECT_EQ(onDemand.RecordCount(), c.rows);
        }
        const quint64 before = session.RoundTrips();
        master.Next();
        // The details' rows together; the cursor of the row before let go, and the new one when
        // its rows all came at once (one by one it took five).
        if (!master.Eof()) {
            EXPECT_LE(session.RoundTrips() - before, 3u);
        }
    }

    // A detail that fails fails as it does alone, and the details before it show their rows.
    TOracleDataSet broken;
    detail(broken, QStringLiteral("select id from kolvane.ds_finnes_ikke where mester_id = :mester_id"));
    EXPECT_THROW(master.First(), EOracleError);
    EXPECT_TRUE(rows.Active());
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_FALSE(broken.Active());
    // The session goes on: nothing of the failed statement is left in its way.
    broken.SetMaster(nullptr);
    master.Next();
    EXPECT_EQ(rows.RecordCount(), 1);
}

TEST_F(DataSetTest, AMasterItsDetailsAndOthersOpenTogetherInOneRoundTrip)
{
    TOracleDataSet master, rows, onDemand, other;
    master.SetSession(&session);
    master.SetSQL(QStringLiteral("select id, navn from kolvane.ds_mester where id = :id"));
    master.DeclareVariable(QStringLiteral("id"), otInteger);
    const auto detail = [&](TOracleDataSet& ADetail, const QString& ASql) { Detail(ADetail, master, ASql); };
    detail(rows, QStringLiteral("select id, tekst from kolvane.ds_detalj where mester_id = :mester_id order by id"));
    detail(onDemand, QStringLiteral("select tekst from kolvane.ds_detalj where mester_id = :mester_id order by id"));
    onDemand.QueryAllRecords = false;
    onDemand.FetchBatch = 1;
    other.SetSession(&session);
    other.ReadOnly = true;
    other.SetSQL(QStringLiteral("select count(*) antall from kolvane.ds_stor"));
    // The master's row, what its details read under it and what a given detail variable makes
    // of it: the rows stay those of the master's row (or of none), whatever the detail was given;
    // a detail given another row's link is read again on its own. Rows read in batches that are
    // more than a batch (master 1's two, a batch of one) come through a cursor declared after.
    const struct {
        QVariant id, given;
        int rows;
        QString first;
        quint64 roundTrips;
    } cases[] = {{1, 1, 2, QStringLiteral("a1"), 2}, {2, 2, 1, QStringLiteral("b1"), 1}, {3, 3, 0, QString(), 1},
                 {QVariant(), QVariant(), 0, QString(), 1}, {1, 2, 2, QStringLiteral("a1"), 3},
                 {9, 9, 0, QString(), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toString().toStdString() + " / " + c.given.toString().toStdString());
        master.Close();
        other.Close();
        master.SetVariable(QStringLiteral("id"), c.id);
        for (TOracleDataSet* d : {&rows, &onDemand})
            d->SetVariable(QStringLiteral("mester_id"), c.given);
        const quint64 before = session.RoundTrips();
        TOracleDataSet::OpenTogether({&master, &rows, &onDemand, &other});
        EXPECT_EQ(session.RoundTrips() - before, c.roundTrips);
        ASSERT_TRUE(master.Active() && rows.Active() && onDemand.Active() && other.Active());
        EXPECT_EQ(rows.RecordCount(), c.rows);
        EXPECT_EQ(rows.IsEmpty() ? QString() : rows.FieldByName(QStringLiteral("TEKST"))->AsString(), c.first);
        EXPECT_EQ(onDemand.IsEmpty() ? QString() : onDemand.FieldByName(QStringLiteral("TEKST"))->AsString(), c.first);
        onDemand.Last();
        EXPECT_EQ(onDemand.RecordCount(), c.rows);
        EXPECT_EQ(other.FieldByName(QStringLiteral("ANTALL"))->AsInteger(), 1000);
    }
    // The master moving on takes its details along, as always.
    master.Close();
    master.SetSQL(QStringLiteral("select id, navn from kolvane.ds_mester order by id"));
    TOracleDataSet::OpenTogether({&master, &rows});
    EXPECT_EQ(rows.RecordCount(), 2);
    master.Next();
    EXPECT_EQ(rows.RecordCount(), 1);

    // A dataset that fails fails as it does alone, after the ones before it opened.
    TOracleDataSet broken;
    broken.SetSession(&session);
    broken.SetSQL(QStringLiteral("select id from kolvane.ds_finnes_ikke"));
    master.Close();
    other.Close();
    EXPECT_THROW(TOracleDataSet::OpenTogether({&master, &other, &broken}), EOracleError);
    EXPECT_TRUE(master.Active() && rows.Active() && other.Active());
    EXPECT_FALSE(broken.Active());
    EXPECT_EQ(rows.RecordCount(), 2);
}

// A dataset read in batches and opened with others reads a result that fits in a batch whole,
// in the others' round trip; a larger one comes through a cursor a batch at a time, every row
// once and in order.
TEST_F(DataSetTest, RowsReadInBatchesWithOthersComeWholeWhenABatchHoldsThem)
{
    TOracleDataSet batches, other;
    batches.SetSession(&session);
    batches.QueryAllRecords = false;
    batches.FetchBatch = 50;
    batches.SetSQL(QStringLiteral("select id, navn from kolvane.ds_stor where id <= :siste order by id desc"));
    batches.DeclareVariable(QStringLiteral("siste"), otInteger);
    other.SetSession(&session);
    other.SetSQL(QStringLiteral("select navn from kolvane.ds_mester where id = 1"));
    for (const int last : {0, 7, 50, 51, 1000}) {
        SCOPED_TRACE(last);
        batches.Close();
        other.Close();
        batches.SetVariable(QStringLiteral("siste"), last);
        const quint64 before = session.RoundTrips();
        TOracleDataSet::OpenTogether({&other, &batches});
        EXPECT_EQ(session.RoundTrips() - before, last <= 50 ? 1u : 2u);
        EXPECT_EQ(batches.AllFetched(), last <= 50);
        EXPECT_EQ(batches.RecordCount(), qMin(last, 50));
        EXPECT_EQ(other.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("Alfa"));
        int expected = last;
        for (batches.First(); !batches.Eof(); batches.Next())
            EXPECT_EQ(batches.FieldByName(QStringLiteral("ID"))->AsInteger(), expected--);
        EXPECT_EQ(expected, 0);
        EXPECT_EQ(batches.RecordCount(), last);
    }
}

// A query that locks its rows (FOR UPDATE) locks its whole result when it is opened, as one run
// whole does, while its rows come in batches as they are asked for: however it is opened (alone,
// in a window of rows, together with others), another session finds a row beyond the first batch
// taken until the transaction ends.
TEST_F(DataSetTest, ALockingQueryLocksItsWholeResultAtOpen)
{
    const auto othersFindTaken = [](int id) {
        try {
            KolvaneTest::AdminExec(QStringLiteral("SELECT id FROM kolvane.ds_stor WHERE id = %1 FOR UPDATE NOWAIT").arg(id));
        } catch (const std::exception&) {
            return true;
        }
        return false;
    };
    const struct {
        const char* name;
        int window;
        bool together;
    } openings[] = {{"alone", 0, false}, {"in a window of rows", 200, false}, {"together with another", 0, true}};
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.name);
        TOracleDataSet ds, other;
        PrepareOnDemand(ds, QStringLiteral("select id, navn from kolvane.ds_stor order by id for update"), opening.window);
        other.SetSession(&session);
        other.SetSQL(QStringLiteral("select navn from kolvane.ds_mester where id = 1"));
        try {
            if (opening.together)
                TOracleDataSet::OpenTogether({&other, &ds});
            else
                ds.Open();
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
            session.Rollback();
            continue;
        }
        EXPECT_EQ(ds.RecordCount(), 50) << "the first batch";
        EXPECT_FALSE(ds.AllFetched());
        EXPECT_TRUE(session.InTransaction());
        EXPECT_TRUE(othersFindTaken(1000));
        EXPECT_TRUE(othersFindTaken(51));
        // the rows come as before, in their order
        int expected = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), ++expected);
        EXPECT_EQ(expected, 1000);
        if (opening.window > 0) {
            EXPECT_LT(ds.RowsInMemory(), 400);
        }
        session.Rollback();
        EXPECT_FALSE(othersFindTaken(1000));
        ds.Close();
    }
    EXPECT_EQ(selectOne(QStringLiteral("select count(*) from pg_cursors where name like 'qivcur%'")), QStringLiteral("0"));
}

TEST_F(DataSetTest, SequenceKeysAndRefreshAfterPost)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.SetSQL(QStringLiteral("select id, navn, upper(navn) as stor from kolvane.ds_mester order by id"));
    ds.UpdatingTable = QStringLiteral("kolvane.ds_mester");
    ds.SequenceFields << QStringLiteral("ID=kolvane.test_seq");
    ds.Open();
    ds.FieldByName(QStringLiteral("STOR"))->ReadOnly = true;
    ds.Insert();
    qint64 id = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_GE(id, 1000);
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("ny"));
    ds.Post();
    // Read again by ROWID: the computed column shows what the server made of the row.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("STOR"))->AsString(), QStringLiteral("NY"));
    ds.Insert();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), id + 1);
    ds.Cancel();
    EXPECT_EQ(admin(QStringLiteral("select count(*) from kolvane.ds_mester")), QStringLiteral("3"));
    session.Commit();
    EXPECT_EQ(admin(QStringLiteral("select navn from kolvane.ds_mester where id = %1").arg(id)), QStringLiteral("ny"));
}

TEST_F(DataSetTest, ApplyRecordEventWritesTheRowItself)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.SetSQL(QStringLiteral("select id, navn from kolvane.ds_mester order by id"));
    QStringList calls;
    ds.OnApplyRecord = [&](TOracleDataSet* d, TUpdateKind kind, QString& rowId, bool& handled) {
        TOracleQuery q;
        q.SetSession(&session);
        switch (kind) {
        case ukInsert:
            calls << QStringLiteral("insert");
            q.SetSQL(QStringLiteral("insert into kolvane.ds_mester (id, navn) values (:id, upper(:navn))"));
            q.DeclareVariable(QStringLiteral("id"), otInteger);
            q.DeclareVariable(QStringLiteral("navn"), otString);
            q.SetVariable(QStringLiteral("id"), d->FieldByName(QStringLiteral("ID"))->Value());
            q.SetVariable(QStringLiteral("navn"), d->FieldByName(QStringLiteral("NAVN"))->Value());
            q.Execute();
            rowId = selectOne(QStringLiteral("select rowid from kolvane.ds_mester where id = %1")
                                  .arg(d->FieldByName(QStringLiteral("ID"))->AsInteger()));
            break;
        case ukModify:
            calls << QStringLiteral("update");
            q.SetSQL(QStringLiteral("update kolvane.ds_mester set navn = lower(:navn) where rowid = :rid"));
            q.DeclareVariable(QStringLiteral("navn"), otString);
            q.DeclareVariable(QStringLiteral("rid"), otString);
            q.SetVariable(QStringLiteral("navn"), d->FieldByName(QStringLiteral("NAVN"))->Value());
            q.SetVariable(QStringLiteral("rid"), rowId);
            q.Execute();
            break;
        case ukDelete:
            calls << QStringLiteral("delete");
            handled = false; // the dataset's own statement does it
            return;
        }
        handled = true;
    };
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->SetValue(7);
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("ny rad"));
    ds.Post();
    // The handed-back ROWID is used to read the row again.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("NY RAD"));
    ds.Edit();
    ds.FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("ENDRET"));
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("endret"));
    ds.Delete();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")}));
    EXPECT_TRUE(session.InTransaction());
    session.Commit();
    EXPECT_EQ(admin(QStringLiteral("select count(*) from kolvane.ds_mester where id = 7")), QStringLiteral("0"));
}

TEST_F(DataSetTest, ModelFetchesOnlyAsTheViewAsks)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.QueryAllRecords = false;
    ds.FetchBatch = 40;
    ds.ReadOnly = true;
    ds.SetSQL(QStringLiteral("select id, navn from kolvane.ds_stor order by id"));
    ds.Open();
    TOracleDataSetModel model(&ds);
    EXPECT_EQ(model.rowCount(), 40);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAVN"));
    EXPECT_EQ(model.data(model.index(39, 0)).toInt(), 40);
    EXPECT_EQ(ds.RecordCount(), 40);

    QTableView view;
    view.resize(300, 200);
    view.setModel(&model);
    view.show();
    QCoreApplication::processEvents();
    // A small view needs no more than the first batch.
    EXPECT_EQ(ds.RecordCount(), 40);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 80);
    EXPECT_EQ(ds.RecordCount(), 80);
    view.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_LT(ds.RecordCount(), 1000);
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.data(model.index(999, 1)).toString(), QStringLiteral("rad 1000"));
}

} // namespace

namespace {

// A read-only result fetched on demand keeps only a window of rows, whatever the scrolling.
TEST_F(DataSetTest, RowWindowKeepsMemoryFlatAndRowsReachable)
{
    TOracleDataSet ds;
    ds.SetSession(&session);
    ds.QueryAllRecords = false;
    ds.FetchBatch = 50;
    ds.RowWindow = 200;
    ds.ReadOnly = true;
    ds.SetSQL(QStringLiteral("select id, navn from kolvane.ds_stor order by id"));
    ds.Open();
    TOracleDataSetModel model(&ds);
    ds.MoveBy(9);
    const TBookmark tenth = ds.GetBookmark();
    const int most = ScrollToTheEnd(model, ds);
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(ds.RecordCount(), 1000);
    EXPECT_LT(most, 400); // the window and at most as many again before they are let go
    // Rows that fell out of the window come back from the server, in any order.
    for (int row : {5, 999, 0, 512, 511, 250})
        EXPECT_EQ(model.data(model.index(row, 1)).toString(), QStringLiteral("rad %1").arg(row + 1)) << row;
    // The current row and bookmarks keep their rows.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 10);
    ds.Last();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 1000);
    EXPECT_TRUE(ds.BookmarkValid(tenth));
    ds.GotoBookmark(tenth);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("rad 10"));
    ds.MoveBy(-5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    EXPECT_FALSE(ds.BookmarkValid(1001));

    // A rollback takes the server's cursor: the window is read from a new one.
    TOracleQuery w;
    w.SetSession(&session);
    w.SetSQL(QStringLiteral("update kolvane.ds_mester set navn = 'Igjen' where id = 2"));
    w.Execute();
    session.Rollback();
    EXPECT_EQ(model.data(model.index(700, 0)).toInt(), 701);
    EXPECT_LT(ds.RowsInMemory(), 400);
    ds.Close();
    EXPECT_EQ(selectOne(QStringLiteral("select count(*) from pg_cursors where name like 'qivcur%'")), QStringLiteral("0"));
}

// An editable dataset keeps a window of rows too, and besides it the rows changed here: edited,
// inserted and deleted rows stay so while the grid scrolls far past them, bookmarks find them,
// and they are written (at once, or when the cached updates are applied) or undone.
TEST_F(DataSetTest, AnEditableRowWindowKeepsTheRowsChangedAndWritesThem)
{
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached updates" : "written at once");
        TOracleDataSet ds;
        PrepareOnDemand(ds, QStringLiteral("select id, navn from kolvane.ds_stor order by id"), 100);
        ds.CachedUpdates = cached;
        ds.Open();
        TOracleDataSetModel model(&ds);
        auto id = [&](int row) { return ds.FieldValue(row, 0).toInt(); };
        auto name = [&](int row) { return ds.FieldValue(row, 1).toString(); };
        TBookmark edited = 0, inserted = 0;
        // Row 10 edited, a new row before row 20, the row then at 31 (id 31) deleted.
        auto change = [&] {
            ds.SetRecNo(10);
            ds.Edit();
            ds.FieldByName(QStringLiteral("NAVN"))->SetAsString(QStringLiteral("endret"));
            ds.Post();
            edited = ds.GetBookmark();
            ds.SetRecNo(20);
            ds.Insert();
            ds.FieldByName(QStringLiteral("ID"))->SetValue(5001);
            ds.FieldByName(QStringLiteral("NAVN"))->SetAsString(QStringLiteral("ny"));
            ds.Post();
            inserted = ds.GetBookmark();
            ds.SetRecNo(31);
            ASSERT_EQ(id(31), 31);
            ds.Delete();
        };
        change();
        EXPECT_LT(ScrollToTheEnd(model, ds), 400) << "the window, as many again before they are let go, and the rows changed";
        EXPECT_EQ(ds.RecordCount(), 1000);
        EXPECT_EQ(name(10), QStringLiteral("endret"));
        EXPECT_EQ(id(20), 5001);
        EXPECT_EQ(name(20), QStringLiteral("ny"));
        EXPECT_EQ(id(21), 21);
        EXPECT_EQ(id(31), 32) << "the deleted row is gone";
        EXPECT_EQ(name(5), QStringLiteral("rad 6"));
        EXPECT_EQ(name(999), QStringLiteral("rad 1000"));
        ASSERT_TRUE(ds.BookmarkValid(edited));
        ds.GotoBookmark(edited);
        EXPECT_EQ(ds.RecNo(), 10);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("endret"));
        ds.GotoBookmark(inserted);
        EXPECT_EQ(ds.RecNo(), 20);
        EXPECT_EQ(ds.UpdatesPending(), cached);
        if (cached) {
            // Undone: the rows are as the server has them, each where it stood.
            ds.CancelUpdates();
            EXPECT_EQ(ds.RecordCount(), 1000);
            EXPECT_EQ(name(10), QStringLiteral("rad 11"));
            EXPECT_EQ(id(20), 21);
            EXPECT_EQ(id(30), 31);
            EXPECT_FALSE(ds.UpdatesPending());
            change();
            ds.Last();
            ds.ApplyUpdates();
            ds.CommitUpdates();
            EXPECT_FALSE(ds.UpdatesPending());
        }
        EXPECT_EQ(selectOne(QStringLiteral("select navn from kolvane.ds_stor where id = 11")), QStringLiteral("endret"));
        EXPECT_EQ(selectOne(QStringLiteral("select count(*) from kolvane.ds_stor where id = 5001")), QStringLiteral("1"));
        EXPECT_EQ(selectOne(QStringLiteral("select count(*) from kolvane.ds_stor where id = 31")), QStringLiteral("0"));
        EXPECT_EQ(name(10), QStringLiteral("endret"));
        session.Rollback();
        ds.Close();
    }
}

// A commit, and a PL/SQL block that commits what holds nothing written, leave the rows of an
// open cursor that are not fetched yet alone: the server does not compute them to keep them
// past the transaction (a million rows would freeze the window). The rows come afterwards as the
// grid asks for them.
TEST_F(DataSetTest, ACommitOrABlockDoesNotComputeTheRowsStillToCome)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE SEQUENCE IF NOT EXISTS kolvane.ds_kall;"
        "CREATE OR REPLACE FUNCTION kolvane.ds_telt(i integer) RETURNS integer LANGUAGE sql VOLATILE AS"
        "  'select i + 0 * nextval(''kolvane.ds_kall'')::integer';"
        "GRANT USAGE ON SEQUENCE kolvane.ds_kall TO \"KOLVANE\";"
        "GRANT EXECUTE ON FUNCTION kolvane.ds_telt(integer) TO \"KOLVANE\";"));
    auto calls = [] { return KolvaneTest::AdminSelect(QStringLiteral("select nextval('kolvane.ds_kall')")).toLongLong(); };
    const QVector<std::pair<const char*, std::function<void()>>> cases{
        {"commit", [&] { WriteAndEnd(true); }},
        {"PL/SQL block", [&] { RunANewBlock(); }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        for (const int window : {100, 0}) {
            TOracleDataSet ds;
            PrepareOnDemand(ds, QStringLiteral("select id, kolvane.ds_telt(id) t from kolvane.ds_stor"), window);
            const qint64 before = calls();
            ds.Open();
            EXPECT_EQ(selectOne(QStringLiteral("select count(*) from pg_cursors where is_holdable")), QStringLiteral("0"));
            act();
            EXPECT_FALSE(session.InTransaction());
            EXPECT_LT(calls() - before, 200) << "the rows still to come were computed";
            // The grid reads on where it was.
            ds.MoveBy(60);
            EXPECT_EQ(ds.RecNo(), 60);
            EXPECT_EQ(ds.FieldByName(QStringLiteral("T"))->AsInteger(), ds.FieldByName(QStringLiteral("ID"))->AsInteger());
            ds.Last();
            EXPECT_EQ(ds.RecordCount(), 1000);
            ds.Close();
        }
    }
}

// A fetch that fails in a transaction that holds nothing written ends that transaction and
// leaves the session usable; one that fails after a write keeps the write.
TEST_F(DataSetTest, AFailingFetchLosesNothingWritten)
{
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "after a write" : "nothing written");
        TOracleDataSet ds;
        PrepareOnDemand(ds, QStringLiteral("select id, 100 / (id - 900) q from kolvane.ds_stor"), 100);
        ds.Open();
        if (written) {
            TOracleQuery w;
            w.SetSession(&session);
            w.SetSQL(QStringLiteral("update kolvane.ds_mester set navn = 'Skrevet' where id = 3"));
            w.Execute();
        }
        EXPECT_THROW(ds.Last(), EOracleError);
        EXPECT_EQ(session.InTransaction(), written);
        EXPECT_EQ(selectOne(QStringLiteral("select navn from kolvane.ds_mester where id = 3")),
                  written ? QStringLiteral("Skrevet") : QStringLiteral("Gamma"));
        ds.Close();
        session.Rollback();
    }
}

// A dataset closed while another thread begins a transaction on its session: its cursor went with
// the transaction before, and the next statement in the new one runs in one round trip, keeping
// what the new one wrote.
TEST_F(DataSetTest, ACursorClosedWhileATransactionBeginsIsNotClosedInTheNewOne)
{
    TOracleDataSet ds;
    PrepareOnDemand(ds, QStringLiteral("select id, navn from kolvane.ds_stor order by id"), 0);
    ds.Open();
    ASSERT_FALSE(ds.AllFetched());
    session.Commit();
    std::thread writer([this] {
        session.ExecuteNative(QByteArrayLiteral("UPDATE kolvane.ds_mester SET navn = 'Skrevet' WHERE id = 1 AND "
                                                "(SELECT count(*) FROM pg_sleep(0.3)) = 1"),
                              {}, true);
    });
    QElapsedTimer waited;
    waited.start();
    while (!session.Executing() && waited.elapsed() < 10000)
        std::this_thread::yield();
    EXPECT_TRUE(session.Executing());
    ds.Close();
    writer.join();
    ASSERT_TRUE(session.InTransaction());
    const quint64 before = session.RoundTrips();
    EXPECT_EQ(selectOne(QStringLiteral("select navn from kolvane.ds_mester where id = 1")), QStringLiteral("Skrevet"));
    EXPECT_EQ(session.RoundTrips() - before, 1u);
    session.Rollback();
}

} // namespace

namespace {

// A transaction that ends under a result still read (a commit, a rollback, the commit a new
// PL/SQL block makes before it is first run) takes the result's cursor along. The result reads on
// where it stood from a cursor declared anew, in one round trip, never from the one gone, and its
// close names none gone either: the server is never asked for a cursor that does not exist.
TEST_F(DataSetTest, AResultReadsOnAfterItsTransactionEndsWithoutAskingForTheCursorGone)
{
    const QVector<std::pair<const char*, std::function<void()>>> ends{
        {"commit", [&] { WriteAndEnd(true); }},
        {"rollback", [&] { WriteAndEnd(false); }},
        {"new PL/SQL block", [&] { RunANewBlock(); }},
    };
    for (const auto& [what, end] : ends) {
        SCOPED_TRACE(what);
        for (const int window : {100, 0}) {
            SCOPED_TRACE(window ? "windowed" : "every row kept");
            TOracleDataSet ds;
            PrepareOnDemand(ds, QStringLiteral("select id, navn from kolvane.ds_stor order by id"), window);
            ds.Open();
            ASSERT_EQ(ds.RecordCount(), 50);
            end();
            quint64 before = session.RoundTrips();
            ds.SetRecNo(ds.RecordCount() - 1);
            ds.Next();
            EXPECT_EQ(session.RoundTrips() - before, 1u) << "the cursor gone was read first";
            EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 51);
            if (window) {
                // Rows that fell out of the window come back after an end as well.
                ds.MoveBy(300);
                end();
                before = session.RoundTrips();
                EXPECT_EQ(ds.FieldValue(3, 0).toInt(), 4);
                EXPECT_EQ(session.RoundTrips() - before, 1u) << "the cursor gone was read first";
            }
            // Closed after its transaction ended: nothing is sent for it.
            end();
            ds.Close();
            before = session.RoundTrips();
            EXPECT_EQ(selectOne(QStringLiteral("select count(*) from pg_cursors where name like 'qivcur%'")),
                      QStringLiteral("0"));
            EXPECT_EQ(session.RoundTrips() - before, 1u);
        }
    }
}

} // namespace
