// Table-object iterators, drag objects and the clipboard block.
#include "basis/Qiv_ClipBrd.h"
#include "basis/QIV_DOABasis.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Starts with First, so the iterator's position before the call doesn't matter, and leaves it at
// its end. Tests that read a row after a walk therefore have to call First again.
QStringList Walk(IQivTableObjectIterator& it)
{
    QStringList ids;
    for (it.First(); !it.GetEOF(); it.Next())
        ids.append(it.GetID());
    return ids;
}

// Gives each test its own model with two tables. Table a gets an ID but no primary key or field,
// and the dataset test relies on that when it expects a to be refused.
class TableObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = TQIVMetaData::Create();
        a = model->CreateTable(QStringLiteral("A"));
        a->SetID(1);
        b = model->CreateTable(QStringLiteral("B"));
        b->SetID(2);
    }
    QivRef<TQIVMetaData> model;
    TQivMetaData_Table* a = nullptr;
    TQivMetaData_Table* b = nullptr;
};

TEST_F(TableObjects, SimpleIteratorKeepsSingleTypeOnlyForOneTable)
{
    auto it = TQivSimpleTableObjectIterator::Create();
    EXPECT_EQ(it->GetSingleType(), nullptr);
    EXPECT_FALSE(it->First());
    EXPECT_TRUE(it->GetEOF());
    it->Add(a, QStringLiteral("1"));
    it->Add(a, QStringLiteral("2"));
    EXPECT_EQ(it->GetSingleType(), a);
    // One row of another table clears the single type for good: after a, a, b, a it is still null,
    // so it isn't taken from the last row added.
    it->Add(b, QStringLiteral("3"));
    EXPECT_EQ(it->GetSingleType(), nullptr);
    it->Add(a, QStringLiteral("4"));
    EXPECT_EQ(it->GetSingleType(), nullptr);
    EXPECT_EQ(Walk(*it), (QStringList{"1", "2", "3", "4"}));
    // Walk left the iterator at its end. Moving on from there must keep returning false, and
    // reading an ID there throws instead of repeating "4".
    EXPECT_FALSE(it->Next());
    EXPECT_FALSE(it->Next());
    EXPECT_THROW(it->GetID(), EAssertionFailed);
    EXPECT_THROW(it->Add(nullptr, QStringLiteral("5")), EAssertionFailed);
    // First and two steps land on the third row, "3", which is the only one added for b.
    it->First();
    it->Next();
    it->Next();
    EXPECT_EQ(it->GetTable(), b);
}

TEST_F(TableObjects, DragObjectWrapper)
{
    auto* drag = new TQivTableObjectsDragObject(nullptr, a); // owned by the drag machinery
    TQivTableObjectIterator_DragObjectWrapper it(drag);
    // With no IDs yet the walk is empty, but the table is already known from the drag object. An
    // empty simple iterator has no single type.
    EXPECT_FALSE(it.First());
    EXPECT_TRUE(it.GetEOF());
    EXPECT_EQ(it.GetSingleType(), a);
    // These IDs are added after the wrapper was built and still show up in the walk, so the
    // wrapper reads the drag object's own list and not a copy taken earlier.
    drag->ObjectIDs() << QStringLiteral("10") << QStringLiteral("11");
    EXPECT_EQ(Walk(it), (QStringList{"10", "11"}));
    it.First();
    EXPECT_EQ(it.GetTable(), a);
    // The next drag frees this one: the wrapper then walks an empty set instead of freed memory.
    TQivDragControlObject::FreeCurrent();
    // The wrapper stood on "10" before the free, so this end comes from losing the drag object and
    // not from a finished walk. The pointer drag must not be used from here on.
    EXPECT_TRUE(it.GetEOF());
    EXPECT_FALSE(it.First());
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(it.GetSingleType(), a);
    EXPECT_THROW(it.GetID(), EAssertionFailed);

    TQivStandardQueryDragObject query(nullptr, 101, QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_EQ(query.TableID(), 101);
    EXPECT_EQ(query.QueryText(), QStringLiteral("SELECT 1 FROM DUAL"));
}

TEST_F(TableObjects, CopyOfADatasetIteratorLeavesTheDatasetAtItsEnd)
{
    const auto logon = KolvaneTest::MainUser();
    auto* session = new TOracleSession;
    session->SetLogonUsername(logon.user);
    session->SetLogonPassword(logon.password);
    session->SetLogonDatabase(logon.database);
    session->LogOn();
    auto services = std::make_shared<TQIVDOADBServices>(session, true);
    // The subquery yields the lowest key plus 0, 1 and 2, for instance 5, 6 and 7 when the lowest
    // is 5. The count of 3 below holds only if rows with all three keys exist. The iterator gets a
    // raw pointer to ds, which is declared earlier and so outlives it.
    std::unique_ptr<TOracleDataSet> ds(services->OpenDataSet(QStringLiteral(
        "SELECT FOTOARK_ID, TITTEL FROM FOTO_SOLGRAN.FOTOARK WHERE FOTOARK_ID IN (SELECT MIN(FOTOARK_ID) + n "
        "FROM FOTO_SOLGRAN.FOTOARK, generate_series(0, 2) n GROUP BY n) ORDER BY FOTOARK_ID")));
    auto* table = model->CreateTable(QStringLiteral("FOTO_SOLGRAN.FOTOARK"));
    table->PrimaryKey()->AddFieldName(QStringLiteral("FOTOARK_ID"));
    table->CreateField(QStringLiteral("FOTOARK_ID"));
    auto it = std::make_shared<TQivDatasetTableObjectIterator>(ds.get(), table);
    // Copying reads the source through to its end, so the dataset and the source iterator have
    // both moved when it returns. Code that needs the dataset's current row must read it before
    // copying.
    auto copy = TQivSimpleTableObjectIterator::CreateCopyOf(it);
    EXPECT_EQ(copy->Count(), 3);
    EXPECT_EQ(copy->GetSingleType(), table);
    EXPECT_TRUE(ds->Eof());
    EXPECT_FALSE(it->Next());
    // A dataset without the key column, and a table without a single-field key, are refused.
    auto* other = model->CreateTable(QStringLiteral("ANNEN"));
    // Key and field agree within this table, so the refusal comes from the query having no
    // ANNEN_ID column.
    other->PrimaryKey()->AddFieldName(QStringLiteral("ANNEN_ID"));
    other->CreateField(QStringLiteral("ANNEN_ID"));
    EXPECT_THROW(TQivDatasetTableObjectIterator(ds.get(), other), EAssertionFailed);
    EXPECT_THROW(TQivDatasetTableObjectIterator(ds.get(), a), Exception);
}

TEST(ClipboardBlock, BytesOfOneTable)
{
    TQivTableObjectsClipboardObject clip;
    clip.AddObjectId(12, QStringLiteral("1001"));
    clip.AddObjectId(12, QStringLiteral("1002"));
    // The first four bytes hold the total in little-endian order, header included: 0x13 is 19,
    // which is 4 + 15 for "12#1001#1002#" with CR LF. Both IDs share one line because the table is
    // the same.
    EXPECT_EQ(clip.SaveToBlock(), QByteArray::fromHex("13000000313223313030312331303032230D0A"));
    EXPECT_EQ(clip.SaveToBlock().size(), 19);

    TQivTableObjectsClipboardObject empty;
    EXPECT_EQ(empty.SaveToBlock(), QByteArray::fromHex("04000000"));
    TQivTableObjectsClipboardObject read;
    // Filled first, so that the count of 0 proves that loading replaces the old content.
    read.AddObjectId(1, QStringLiteral("1"));
    read.LoadFromBlock(empty.SaveToBlock());
    EXPECT_EQ(read.TableCount(), 0);
}

TEST(ClipboardBlock, LinesAndDeletion)
{
    TQivTableObjectsClipboardObject clip;
    clip.AddObjectId(12, QStringLiteral("1001"));
    clip.AddObjectId(12, QStringLiteral("1001"));
    EXPECT_EQ(clip.Lines().at(0), QStringLiteral("12#1001#1001#"));
    QStringList ids;
    clip.GetObjectIds(12, ids);
    EXPECT_EQ(ids.size(), 2);
    // The list still holds two IDs from the call before, so an unknown table must clear it and not
    // just add nothing.
    clip.GetObjectIds(99, ids);
    EXPECT_TRUE(ids.isEmpty());

    TQivTableObjectsClipboardObject del;
    del.AddObjectIds(12, {"5", "1001", "5"});
    del.DeleteObjectId(12, QStringLiteral("1001"));
    // One 5 remains of the two passed in, whereas single adds above kept their duplicate.
    EXPECT_EQ(del.Lines().at(0), QStringLiteral("12#5#"));
    del.DeleteObjectId(13, QStringLiteral("5"));
    EXPECT_EQ(del.TableCount(), 1);
    del.DeleteObjectId(12, QStringLiteral("5"));
    // Deleting the last ID leaves the table's line in place, so the table still counts and keeps
    // its index.
    EXPECT_EQ(del.Lines().at(0), QStringLiteral("12#"));
    EXPECT_EQ(del.GetTableId(0), 12);

    // The table id matches exactly as decimal text.
    TQivTableObjectsClipboardObject zero;
    zero.LoadFromBlock(QByteArray::fromHex("0b000000") + "012#5#\r\n");
    EXPECT_EQ(zero.TableCount(), 1);
    EXPECT_EQ(zero.IndexOf(12), -1);
}

TEST(ClipboardBlock, DamagedBlocksAreReadSafely)
{
    struct Case {
        const char* what;
        QByteArray block;
        QStringList lines;
    };
    const QByteArray text = "12#1001#1002#\r\n7#3#\r\n";
    auto withTotal = [&](qint32 total) {
        QByteArray b(4, '\0');
        qToLittleEndian<qint32>(total, b.data());
        return b + text;
    };
    // The text is 15 + 6 = 21 bytes, so the exact total is 25. A total of 4 + 15 + 2 = 21 keeps
    // the first line and only "7#" of the second. In the last row a bad object ID drops just that
    // ID, while a bad table ID drops its whole line.
    const Case cases[] = {
        {"exact", withTotal(4 + text.size()), {"12#1001#1002#", "7#3#"}},
        {"bytes after the total are ignored", withTotal(4 + text.size()) + QByteArray("99#1#\r\n"), {"12#1001#1002#", "7#3#"}},
        {"total beyond the block", withTotal(100000), {"12#1001#1002#", "7#3#"}},
        {"total cuts the second line", withTotal(4 + 15 + 2), {"12#1001#1002#", "7#"}},
        {"negative total", withTotal(-5), {}},
        {"total below the header", withTotal(2), {}},
        {"short block", QByteArray("\x13\x00", 2), {}},
        {"ids that are no whole numbers are dropped",
         QByteArray::fromHex("00000000") + "12#1001#1 OR 1=1#-4#x#\r\nA#1#\r\n13#\n99999999999#1#\r\n", {"12#1001#-4#", "13#"}},
    };
    for (const auto& c : cases) {
        QByteArray block = c.block;
        // The row is found by the start of its name and its zero header is overwritten. If it were
        // renamed the total would stay 0, below the header size, and no lines would be read.
        if (QByteArray(c.what).startsWith("ids")) // total = whole block
            qToLittleEndian<qint32>(qint32(block.size()), block.data());
        TQivTableObjectsClipboardObject clip;
        clip.LoadFromBlock(block);
        EXPECT_EQ(clip.Lines(), c.lines) << c.what;
    }
}

TEST(ClipboardBlock, TravelsOnTheClipboardAlone)
{
    // Puts known content without a block on the clipboard first, so the result doesn't depend on
    // what was there before. The text must also be gone after saving.
    QGuiApplication::clipboard()->setText(QStringLiteral("tekst"));
    EXPECT_FALSE(TQivTableObjectsClipboardObject::OnClipboard());
    TQivTableObjectsClipboardObject clip;
    clip.AddObjectIds(12, {"1001", "1002"});
    clip.SaveToClipboard();
    EXPECT_TRUE(TQivTableObjectsClipboardObject::OnClipboard());
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
    TQivTableObjectsClipboardObject pasted;
    pasted.LoadFromClipboard();
    QStringList ids;
    pasted.GetObjectIds(12, ids);
    EXPECT_EQ(ids, (QStringList{"1001", "1002"}));
    QGuiApplication::clipboard()->setText(QStringLiteral("tekst"));
    // The object still holds two IDs here. Loading from a clipboard without the block must empty
    // it.
    pasted.LoadFromClipboard();
    EXPECT_EQ(pasted.TableCount(), 0);
}

} // namespace
