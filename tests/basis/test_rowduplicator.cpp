// The row duplicator: copies chosen columns without overwriting what the target holds.
#include "basis/QIV_Basis.h"
#include "platform/oracle/OracleDataSet.h"
#include "support/KolvaneTestDb.h"

#include <gtest/gtest.h>

namespace {

// Runs a row duplicator against two small tables, reading from a source dataset and writing to a
// target that caches its updates. Both datasets share one session, and they are reopened on fresh
// rows before each test. A test names the columns, reads one row or all rows into the duplicator,
// then writes them to the target. A single row is left in edit or insert state for the caller,
// while a read of all rows ends in rows already posted.
class RowDuplicatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.dup_kilde (id integer PRIMARY KEY, navn varchar(40), sted varchar(40),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "CREATE TABLE IF NOT EXISTS kolvane.dup_maal (id integer, navn varchar(40), sted varchar(40),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.dup_kilde, kolvane.dup_maal TO \"KOLVANE\";"));
    }
    void SetUp() override
    {
        // The tables outlive a test, so old rows are deleted first. The source insert names no
        // columns: its three values fill id, navn and sted, and the identity fills rowid, which
        // must therefore stay last.
        KolvaneTest::AdminExec(QStringLiteral(
            "DELETE FROM kolvane.dup_kilde; DELETE FROM kolvane.dup_maal;"
            "INSERT INTO kolvane.dup_kilde VALUES (1, 'Ask', 'Oslo'), (2, 'Embla', NULL), (3, 'Odin', 'Bergen');"
            "INSERT INTO kolvane.dup_maal (id, navn, sted) VALUES (9, 'Frigg', NULL);"));
        auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
        source.SetSession(&session);
        source.SetSQL(QStringLiteral("select id, navn, sted from kolvane.dup_kilde order by id"));
        // Opening leaves the source on id 1, Ask, which the tests take as their first current row.
        source.Open();
        target.SetSession(&session);
        target.CachedUpdates = true;
        target.SetSQL(QStringLiteral("select id, navn, sted from kolvane.dup_maal order by id"));
        target.Open();
    }
    TOracleSession session;
    TOracleDataSet source, target;
};

TEST_F(RowDuplicatorTest, OneRowMergesOrInsertsWithoutOverwriting)
{
    QivRef<IQivRowDuplicator> merge = QivCreateRowDuplicator(true);
    merge->AddColumnNames({QStringLiteral("navn"), QStringLiteral("STED")}); // any letter case
    merge->ReadCurrentRow(&source);
    EXPECT_EQ(merge->WriteTo(&target), 1);
    EXPECT_EQ(target.State(), dsEdit); // left for the caller to post
    EXPECT_EQ(target.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("Frigg")); // kept
    EXPECT_EQ(target.FieldByName(QStringLiteral("STED"))->AsString(), QStringLiteral("Oslo")); // filled
    // Drops the pending edit, so the insert below starts from browse state.
    target.Cancel();

    QivRef<IQivRowDuplicator> insert = QivCreateRowDuplicator(false);
    // Names streamed into the returned list must reach the duplicator itself, or Embla would not
    // be copied.
    insert->GetColumnNames() << QStringLiteral("NAVN") << QStringLiteral("STED");
    source.Next(); // Embla, no place
    insert->ReadCurrentRow(&source);
    EXPECT_EQ(insert->WriteTo(&target), 1);
    EXPECT_EQ(target.State(), dsInsert);
    EXPECT_EQ(target.FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("Embla"));
    EXPECT_TRUE(target.FieldByName(QStringLiteral("STED"))->IsNull()); // nulls are never written
    target.Cancel();
}

TEST_F(RowDuplicatorTest, AllRowsArePostedAndThePositionKept)
{
    QivRef<IQivRowDuplicator> dup = QivCreateRowDuplicator(true);
    dup->AddColumnNames({QStringLiteral("ID"), QStringLiteral("NAVN"), QStringLiteral("STED")});
    // Starting on the second of three rows tells a restored position from one left at either end.
    source.Next();
    dup->ReadAllRows(&source);
    EXPECT_EQ(source.FieldByName(QStringLiteral("ID"))->AsInteger(), 2); // back where it was
    // Though created with true, as the merging one above, it adds three rows to the one there,
    // giving 4, and Frigg keeps its null sted.
    EXPECT_EQ(dup->WriteTo(&target), 3);
    EXPECT_EQ(target.State(), dsBrowse);
    EXPECT_EQ(target.RecordCount(), 4);
    // The posted rows are only cached until this call sends them to the table, so it must precede
    // the commit.
    target.ApplyUpdates();
    session.Commit();
    // Without coalesce a null sted would make the whole entry null, and string_agg would skip
    // Embla and Frigg.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "select string_agg(id || ':' || navn || ':' || coalesce(sted, '-'), ',' order by id) from kolvane.dup_maal")),
              QStringLiteral("1:Ask:Oslo,2:Embla:-,3:Odin:Bergen,9:Frigg:-"));
}

TEST_F(RowDuplicatorTest, EmptySourceAndErrors)
{
    TOracleDataSet empty;
    empty.SetSession(&session);
    empty.SetSQL(QStringLiteral("select id, navn from kolvane.dup_kilde where id < 0"));
    empty.Open();
    QivRef<IQivRowDuplicator> dup = QivCreateRowDuplicator(false);
    dup->AddColumnNames({QStringLiteral("NAVN")});
    dup->ReadAllRows(&empty);
    // With nothing read, no insert is begun and the target stays in browse state.
    EXPECT_EQ(dup->WriteTo(&target), 0);
    EXPECT_EQ(target.State(), dsBrowse);

    // A column the target lacks: the field error passes on and the row it began is cancelled.
    TOracleDataSet narrow;
    narrow.SetSession(&session);
    narrow.SetSQL(QStringLiteral("select id from kolvane.dup_maal"));
    narrow.Open();
    // This replaces the empty read with Ask, whose navn is not null, so there is a value to write
    // to the missing field.
    dup->ReadCurrentRow(&source);
    EXPECT_THROW(dup->WriteTo(&narrow), Exception);
    EXPECT_EQ(narrow.State(), dsBrowse);

    // A closed dataset is in no state to write to.
    TOracleDataSet closed;
    try {
        dup->WriteTo(&closed);
        // FAIL records the failure and returns, so a write that does not throw cannot pass
        // unnoticed.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Datasettets tilstand tillater ikke å skrive til raden")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TQivRowDuplicator.InternalWriteRow")));
    }
}

} // namespace
