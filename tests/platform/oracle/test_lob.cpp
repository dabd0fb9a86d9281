// BLOB locators against the real server: writing into the BLOB a statement returns, reading a
// stored BLOB in pieces, and the transaction around them.
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <libpq-fe.h>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const QString InsertReturning = QStringLiteral(
    "begin insert into kolvane.lob_locator_test (id, navn, data) values (:id, :navn, empty_blob()) "
    "returning data into :data; end;");
const QString SelectInto = QStringLiteral("begin select data into :data from kolvane.lob_locator_test where id = :id; end;");

QByteArray Pattern(qint64 size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed);
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

class LobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.lob_locator_test"));
        const auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
    }

    // Inserts a row with an empty BLOB and answers the locator the statement handed back.
    std::unique_ptr<TLOBLocator> InsertEmpty(int AId, TOracleQuery& AQuery)
    {
        AQuery.SetSession(&session);
        AQuery.SetSQL(InsertReturning);
        AQuery.DeclareVariable(QStringLiteral("id"), otInteger);
        AQuery.DeclareVariable(QStringLiteral("navn"), otString);
        AQuery.DeclareVariable(QStringLiteral("data"), otBLOB);
        auto lob = std::make_unique<TLOBLocator>(&session, otBLOB);
        AQuery.SetVariable(QStringLiteral("id"), AId);
        AQuery.SetVariable(QStringLiteral("navn"), QStringLiteral("rad %1").arg(AId));
        AQuery.SetComplexVariable(QStringLiteral("data"), lob.get());
        AQuery.Execute();
        return lob;
    }

    // The stored bytes as the server has them (committed or not: asked on the same session).
    QByteArray StoredBytes(int AId)
    {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(SelectInto);
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.DeclareVariable(QStringLiteral("data"), otBLOB);
        TLOBLocator lob(&session, otBLOB);
        q.SetVariable(QStringLiteral("id"), AId);
        q.SetComplexVariable(QStringLiteral("data"), &lob);
        q.Execute();
        return lob.AsBytes();
    }

    int LargeObjects() { return KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).toInt(); }

    TOracleSession session;
};

// The writer fills the BLOB a statement returned, a piece at a time; another statement hands
// out a locator to the stored BLOB, which reads it back in pieces, equal to what was written.
TEST_F(LobTest, TenMegabytesWrittenInPiecesIntoTheReturnedBlobReadBackEqual)
{
    const QByteArray data = Pattern(10 * 1024 * 1024 + 123, 1);
    {
        TOracleQuery ins;
        auto lob = InsertEmpty(1, ins);
        ASSERT_TRUE(lob->IsLocator());
        ASSERT_FALSE(lob->IsNull());
        EXPECT_EQ(lob->Size(), 0);
        for (qint64 at = 0; at < data.size(); at += 16384)
            lob->Write(data.mid(at, 16384));
        EXPECT_EQ(lob->Position(), data.size());
    }
    session.Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "SELECT md5(lo_get(data::oid)) FROM kolvane.lob_locator_test WHERE id = 1")),
              QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));

    // Read through an out-bound locator of a block, in the pieces the caller asks for.
    TOracleQuery sel;
    sel.SetSession(&session);
    sel.SetSQL(SelectInto);
    sel.DeclareVariable(QStringLiteral("id"), otInteger);
    sel.DeclareVariable(QStringLiteral("data"), otBLOB);
    TLOBLocator out(&session, otBLOB);
    sel.SetVariable(QStringLiteral("id"), 1);
    sel.SetComplexVariable(QStringLiteral("data"), &out);
    sel.Execute();
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(out.Size(), data.size());
    QCryptographicHash read(QCryptographicHash::Md5);
    qint64 total = 0;
    int pieces = 0;
    for (;;) {
        const QByteArray part = out.Read(16384);
        if (part.isEmpty())
            break;
        EXPECT_LE(part.size(), 16384);
        read.addData(part);
        total += part.size();
        ++pieces;
    }
    EXPECT_EQ(total, data.size());
    EXPECT_GT(pieces, 600);
    EXPECT_EQ(read.result(), QCryptographicHash::hash(data, QCryptographicHash::Md5));

    // The column read by a query gives a locator too, and the whole value on request.
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select navn, data from kolvane.lob_locator_test where id = 1"));
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldType(1), otBLOB);
    TLOBLocator* field = q.LOBField(1);
    EXPECT_TRUE(field->IsLocator());
    EXPECT_EQ(field->LocatorId(), out.LocatorId());
    EXPECT_EQ(q.FieldAsBytes(1), data);
}

// Nothing of a rolled-back insert stays: neither the row nor its BLOB, also when the writes
// had reached the server before the rollback.
TEST_F(LobTest, RolledBackInsertLeavesNothing)
{
    const int before = LargeObjects();
    {
        TOracleQuery ins;
        auto lob = InsertEmpty(2, ins);
        lob->Write(Pattern(3 * TLOBLocator::PieceSize() + 7, 2)); // sent at once
        lob->Write(QByteArrayLiteral("held back"));                  // still held
        EXPECT_TRUE(session.InTransaction());
        session.Rollback();
    }
    EXPECT_EQ(LargeObjects(), before);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM kolvane.lob_locator_test")), "0");
    // The session goes on as usual.
    TOracleQuery next;
    auto lob = InsertEmpty(3, next);
    lob->Write(QByteArrayLiteral("etter"));
    session.Commit();
    EXPECT_EQ(StoredBytes(3), QByteArrayLiteral("etter"));
    EXPECT_EQ(LargeObjects(), before + 1);
}

// A write held back reaches the row before anything else runs on the session, and at commit,
// also when the locator that wrote it is gone by then; a deleted row takes its BLOB along.
TEST_F(LobTest, HeldWritesReachTheRowBeforeTheNextStatementAndAtCommit)
{
    TOracleQuery ins;
    auto lob = InsertEmpty(4, ins);
    lob->Write(QByteArrayLiteral("Ålesund"));
    EXPECT_EQ(StoredBytes(4), QByteArrayLiteral("Ålesund"));
    lob->Write(QByteArrayLiteral(" museum"));
    lob.reset();
    session.Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "SELECT convert_from(lo_get(data::oid), 'UTF8') FROM kolvane.lob_locator_test WHERE id = 4")),
              QStringLiteral("Ålesund museum"));

    const int before = LargeObjects();
    TOracleQuery del;
    del.SetSession(&session);
    del.SetSQL(QStringLiteral("delete from kolvane.lob_locator_test where id = 4"));
    del.Execute();
    session.Commit();
    EXPECT_EQ(LargeObjects(), before - 1);
}

// Writing at a position overwrites, Trim cuts, SetBytes replaces, and files go in and out in
// pieces; a null locator reads nothing and refuses writes.
TEST_F(LobTest, PositionsTrimAndFiles)
{
    TOracleQuery ins;
    auto lob = InsertEmpty(5, ins);
    lob->Write(QByteArrayLiteral("0123456789"));
    lob->Seek(3);
    lob->Write(QByteArrayLiteral("abc"));
    EXPECT_EQ(lob->AsBytes(), QByteArrayLiteral("012abc6789"));
    lob->Trim(4);
    EXPECT_EQ(lob->Size(), 4);
    lob->SetBytes(QByteArrayLiteral("ny"));
    EXPECT_EQ(lob->AsBytes(), QByteArrayLiteral("ny"));

    QTemporaryDir dir;
    const QByteArray data = Pattern(TLOBLocator::PieceSize() * 2 + 999, 5);
    const QString in = dir.filePath(QStringLiteral("inn.bin"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    lob->LoadFromFile(in);
    session.Commit();
    EXPECT_EQ(StoredBytes(5), data);
    lob->Seek(0);
    const QString out = dir.filePath(QStringLiteral("ut.bin"));
    lob->SaveToFile(out);
    QFile g(out);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), data);
    lob->Seek(5);
    auto stream = lob->OpenStream();
    EXPECT_EQ(stream->readAll(), data.mid(5));

    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO kolvane.lob_locator_test (id, navn) VALUES (6, 'tom')"));
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select data from kolvane.lob_locator_test where id = 6"));
    q.Execute();
    TLOBLocator* none = q.LOBField(0);
    EXPECT_TRUE(none->IsNull());
    EXPECT_TRUE(none->Read(100).isEmpty());
    EXPECT_EQ(none->Size(), 0);
    try {
        none->Write(QByteArrayLiteral("x"));
        FAIL() << "a write through a null locator must fail";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 22275);
    }
}

// A temporary BLOB lives on the server, in the session's transaction: filled in pieces, read by a
// block through its reference, and gone without a trace when freed or rolled back.
TEST_F(LobTest, TemporaryBlobOnTheServer)
{
    const int before = LargeObjects();
    const QByteArray bytes = Pattern(3 * TLOBLocator::PieceSize() + 1234, 11);
    auto temp = TLOBLocator::CreateTemporaryBlob(&session);
    EXPECT_TRUE(temp->IsTemporaryBlob());
    EXPECT_FALSE(temp->IsNull());
    EXPECT_TRUE(session.InTransaction());
    temp->Write(bytes.left(1000));
    temp->Write(bytes.mid(1000));
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("begin :n := qiv_support.blob_length(:b); end;"));
    q.DeclareVariable(QStringLiteral("n"), otInteger);
    q.DeclareVariable(QStringLiteral("b"), otBLOB);
    q.SetComplexVariable(QStringLiteral("b"), temp.get());
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("n")).toLongLong(), bytes.size());
    q.Clear();
    temp->Seek(0);
    EXPECT_EQ(temp->AsBytes(), bytes);
    temp->FreeTemporary();
    EXPECT_TRUE(temp->IsNull());
    EXPECT_NO_THROW(temp->FreeTemporary()) << "freed once";
    session.Commit();
    EXPECT_EQ(LargeObjects(), before);

    // rolled back before it was freed: gone with the transaction, writes held for it dropped, and
    // freeing it afterwards is no error
    auto rolledBack = TLOBLocator::CreateTemporaryBlob(&session);
    rolledBack->Write(QByteArrayLiteral("abc"));
    session.Rollback();
    EXPECT_NO_THROW(rolledBack->FreeTemporary());
    session.Commit();
    EXPECT_EQ(LargeObjects(), before);

    // writes still held when it is freed go nowhere
    auto held = TLOBLocator::CreateTemporaryBlob(&session);
    held->Write(QByteArrayLiteral("x"));
    held->FreeTemporary();
    session.Commit();
    EXPECT_EQ(LargeObjects(), before);
}

// A temporary BLOB made with its first bytes holds them, goes on from after them, and is undone
// with the transaction, or alone, with its writes, when they fail in an older transaction.
TEST_F(LobTest, TemporaryBlobMadeWithItsFirstBytes)
{
    const int before = LargeObjects();
    const QByteArray bytes = Pattern(2 * TLOBLocator::PieceSize() + 777, 12);
    auto temp = TLOBLocator::CreateTemporaryBlob(&session, bytes.left(TLOBLocator::PieceSize() + 5));
    EXPECT_TRUE(temp->IsTemporaryBlob());
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(temp->Position(), TLOBLocator::PieceSize() + 5);
    temp->Write(bytes.mid(TLOBLocator::PieceSize() + 5));
    EXPECT_EQ(temp->Size(), bytes.size());
    temp->Seek(0);
    EXPECT_EQ(temp->AsBytes(), bytes);
    session.Rollback();
    EXPECT_EQ(LargeObjects(), before) << "gone with the transaction";

    // in a transaction holding work of its own: a made BLOB stays with it, and the work too
    TOracleQuery insert;
    InsertEmpty(77, insert)->SetBytes(QByteArrayLiteral("rad"));
    auto empty = TLOBLocator::CreateTemporaryBlob(&session, QByteArray());
    EXPECT_EQ(empty->Size(), 0);
    empty->FreeTemporary();
    EXPECT_EQ(StoredBytes(77), QByteArrayLiteral("rad"));
    session.Rollback();
    EXPECT_EQ(LargeObjects(), before);
}

// Stores a file of 3.2 MB (md5 of the numbers 1..200000, as bytes) as "stor.bin" in the
// directories LOBLES (read by QIV_BRUKER) and LOBSTENGT (read by QIVR_LOKALADM); its bytes.
QByteArray StoreTestFile()
{
    QByteArray expected;
    for (int g = 1; g <= 200000; ++g)
        expected += QCryptographicHash::hash(QByteArray::number(g), QCryptographicHash::Md5);
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO qiv_support.directories (directory_name, path, lese_rolle) VALUES "
        "('LOBLES', NULL, 'QIV_BRUKER'), ('LOBSTENGT', NULL, 'QIVR_LOKALADM') ON CONFLICT DO NOTHING;"
        "DELETE FROM qiv_support.lagret_fil WHERE directory_name IN ('LOBLES', 'LOBSTENGT');"
        "INSERT INTO qiv_support.lagret_fil (directory_name, filename, innhold, bytes) "
        "SELECT d, 'stor.bin', lo_from_bytea(0, b), length(b) FROM (SELECT string_agg(decode(md5(g::text), 'hex'), '' "
        "ORDER BY g) b FROM generate_series(1, 200000) g) x, unnest(ARRAY['LOBLES', 'LOBSTENGT']) d;"));
    return expected;
}

// A file held in the database, read whole and in pieces of every size through the descriptor the
// server opens for the reader after checking his right: the bytes are the file's, a piece past the
// end is empty, the descriptor reads and nothing else, and a reader outside the directory's read
// role gets nothing.
TEST_F(LobTest, StoredFileReadThroughTheDescriptorTheServerOpens)
{
    const QByteArray expected = StoreTestFile();
    const QString dir = QStringLiteral("LOBLES"), name = QStringLiteral("stor.bin");
    EXPECT_EQ(session.BFileLength(dir, name), expected.size());
    EXPECT_EQ(session.ReadBFile(dir, name), expected);

    struct Piece {
        qint64 offset, amount, wanted;
    };
    const qint64 size = expected.size();
    for (const Piece& p : {Piece{0, 1, 1}, Piece{0, 100000, 100000}, Piece{1234567, 2 * 1024 * 1024, size - 1234567},
                           Piece{size - 10, 100, 10}, Piece{size, 100, 0}, Piece{size + 5, 100, 0}, Piece{7, 0, 0}}) {
        QByteArray got(qMax<qint64>(p.amount, 1), '\0');
        const qint64 n = session.ReadBFile(dir, name, p.offset, p.amount, got.data());
        EXPECT_EQ(n, p.wanted) << p.offset << " " << p.amount;
        EXPECT_EQ(got.left(n), expected.mid(p.offset, p.wanted)) << p.offset << " " << p.amount;
    }
    // through a locator's stream, in reads smaller and larger than what it reads ahead
    TLOBLocator lob(&session, otBFile);
    lob.SetBFile(dir, name);
    QByteArray streamed;
    for (qint64 want : {qint64(1000), qint64(3 * 1024 * 1024), qint64(70000), qint64(5 * 1024 * 1024)}) {
        QByteArray part(want, '\0');
        part.resize(lob.ReadInto(part.data(), want));
        streamed += part;
    }
    EXPECT_EQ(streamed, expected);
    EXPECT_FALSE(session.InTransaction()) << "reading opened no transaction that stays";

    // the descriptor the reader is given reads only: writing through it fails, the file stays
    TOracleSession own;
    const auto logon = KolvaneTest::MainUser();
    own.SetLogonUsername(logon.user);
    own.SetLogonPassword(logon.password);
    own.SetLogonDatabase(logon.database);
    own.LogOn();
    own.Savepoint(QStringLiteral("LESER"));
    QVector<TOracleParam> none;
    auto opened = own.ExecuteNative(
        QByteArrayLiteral("SELECT fd FROM qiv_support.bfile_open(qiv_support.bfilename('LOBLES', 'stor.bin'))"), none, false);
    const QByteArray fd(PQgetvalue(opened.result.get(), 0, 0));
    ASSERT_FALSE(fd.isEmpty());
    EXPECT_THROW(own.ExecuteNative("SELECT lowrite(" + fd + ", 'falsk')", none, true), EOracleError);
    EXPECT_THROW(own.ExecuteNative("SELECT lo_truncate(" + fd + ", 0)", none, true), EOracleError);
    own.Rollback();
    EXPECT_EQ(session.ReadBFile(dir, name).left(16), expected.left(16));

    // outside the read role: refused, by the same check as before
    try {
        session.ReadBFile(QStringLiteral("LOBSTENGT"), name);
        ADD_FAILURE() << "read without the right";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 22286) << e.Message().toStdString();
    }
    QByteArray none1(10, '\0');
    EXPECT_THROW(session.ReadBFile(QStringLiteral("LOBSTENGT"), name, 0, 10, none1.data()), EOracleError);
    EXPECT_FALSE(session.InTransaction());
}

// A write through a locator that fails (a large object the user may not write) undoes itself
// alone: the row written before it in the transaction stays, and the session works on.
TEST_F(LobTest, FailedWriteThroughALocatorUndoesOnlyItself)
{
    const QString other = KolvaneTest::AdminSelect(QStringLiteral("SELECT lo_from_bytea(0, 'fremmed')"));
    TOracleQuery q;
    auto lob = InsertEmpty(1, q);
    lob->Write(QByteArrayLiteral("eget"));
    lob->Flush();
    TLOBLocator foreign(&session, otBLOB);
    foreign.SetLocatorId(other.toUInt());
    try {
        foreign.Write(Pattern(2 * TLOBLocator::PieceSize(), 3));
        foreign.Flush();
        ADD_FAILURE() << "wrote a large object of another owner";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), OraCode::InsufficientPrivileges) << e.Message().toStdString();
    }
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(StoredBytes(1), QByteArrayLiteral("eget"));
    session.Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM kolvane.lob_locator_test")), QStringLiteral("1"));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT encode(lo_get(%1), 'escape')").arg(other)),
              QStringLiteral("fremmed"));
    KolvaneTest::AdminExec(QStringLiteral("SELECT lo_unlink(%1)").arg(other));
}

// Reads and writes through descriptors inside a transaction go on when the user has let the
// prepared statements go (the SQL window): the call runs again, and the transaction stays.
TEST_F(LobTest, LargeObjectCallsGoOnAfterTheUserLetsPreparedStatementsGo)
{
    const QByteArray expected = StoreTestFile();
    TOracleQuery q;
    auto lob = InsertEmpty(1, q);
    const qint64 large = 2 * 1024 * 1024; // read through a descriptor
    QByteArray piece(large, '\0');
    for (int i = 0; i < 3; ++i) // the statement that opens it is kept prepared from the second on
        ASSERT_EQ(session.ReadBFile(QStringLiteral("LOBLES"), QStringLiteral("stor.bin"), 10, large, piece.data()), large);
    session.ExecuteNative(QByteArrayLiteral("DEALLOCATE ALL"), {}, false);
    EXPECT_EQ(session.ReadBFile(QStringLiteral("LOBLES"), QStringLiteral("stor.bin"), 20, large, piece.data()), large);
    EXPECT_EQ(piece, expected.mid(20, large));
    lob->Write(QByteArrayLiteral("etter"));
    lob->Flush();
    EXPECT_TRUE(session.InTransaction());
    session.Commit();
    EXPECT_EQ(StoredBytes(1), QByteArrayLiteral("etter"));
}

// Large-object calls in a transaction that holds work keep the statement rule around what comes
// after them: a failing statement undoes only itself, a savepoint set after them keeps them, one
// set before them takes them away, and the transaction goes on each time.
TEST_F(LobTest, WorkAfterLargeObjectCallsKeepsTheStatementRule)
{
    TOracleQuery q;
    auto lob = InsertEmpty(1, q);
    const QByteArray first = Pattern(TLOBLocator::PieceSize() + 77, 5);
    lob->Write(first);
    lob->Flush();
    TOracleQuery bad;
    bad.SetSession(&session);
    bad.SetSQL(QStringLiteral("insert into kolvane.lob_locator_test (id, navn) values (1, 'igjen')"));
    EXPECT_THROW(bad.Execute(), EOracleError) << "the key is taken";
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(StoredBytes(1), first);

    session.Savepoint(QStringLiteral("FOER"));
    lob->Seek(0);
    lob->Write(Pattern(2 * TLOBLocator::PieceSize(), 6));
    lob->Flush();
    session.Savepoint(QStringLiteral("ETTER"));
    auto second = InsertEmpty(2, q);
    second->Write(QByteArrayLiteral("to"));
    second->Flush();
    session.RollbackToSavepoint(QStringLiteral("ETTER"));
    EXPECT_EQ(StoredBytes(1), Pattern(2 * TLOBLocator::PieceSize(), 6)) << "written before the savepoint";
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM kolvane.lob_locator_test")), QStringLiteral("0"))
        << "nothing committed yet";
    session.RollbackToSavepoint(QStringLiteral("FOER"));
    EXPECT_EQ(StoredBytes(1), first);
    lob->Seek(first.size());
    lob->Write(QByteArrayLiteral("slutt"));
    lob->Flush();
    session.Commit();
    EXPECT_EQ(StoredBytes(1), first + QByteArrayLiteral("slutt"));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM kolvane.lob_locator_test")), QStringLiteral("1"));
}

// A large-object call the server leaves waiting (another session holds the table of the objects'
// pieces) comes under the questions of a waiting statement, reads and writes alike: past the time
// limit the user is asked whether to wait on or stop it, and a question another thread puts to
// the wait (a lock blocks it) is asked from inside it. Stopping ends the call alone: work written
// before it stays, and the session goes on once the lock goes.
TEST_F(LobTest, ALargeObjectCallHeldUpByALockIsAskedAboutAndStopped)
{
    TOracleQuery ins;
    InsertEmpty(1, ins)->Write(QByteArrayLiteral("lagret"));
    session.Commit();
    const quint32 id = KolvaneTest::AdminSelect(
                           QStringLiteral("SELECT data::oid FROM kolvane.lob_locator_test WHERE id = 1")).toUInt();
    ASSERT_NE(id, 0u);
    const auto selectOne = [&](const QByteArray& sql) {
        return QString::fromLatin1(PQgetvalue(session.ExecuteNative(sql, {}, false).result.get(), 0, 0));
    };
    const QString pid = selectOne(QByteArrayLiteral("SELECT pg_backend_pid()"));
    // A call that no question reaches fails on its own after a while instead of waiting forever.
    session.ExecuteNative(QByteArrayLiteral("SET lock_timeout = '10s'"), {}, false);
    ASSERT_EQ(selectOne(QByteArrayLiteral("SHOW lock_timeout")), QStringLiteral("10s"));
    const auto waitsForLock = [&] {
        return KolvaneTest::AdminSelect(
                   QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE pid = %1").arg(pid)) ==
               QLatin1String("Lock");
    };
    const auto forget = qScopeGuard([] { TOracleSession::SetLongStatementQuestion({}); });

    struct TCase {
        const char* name;
        bool write;
        bool fromAnotherThread; // the question another thread puts, else the one past the time limit
    };
    int nextRow = 2;
    for (const TCase& c : {TCase{"read, time limit", false, false}, TCase{"write, time limit", true, false},
                           TCase{"read, another thread", false, true}, TCase{"write, another thread", true, true}}) {
        SCOPED_TRACE(c.name);
        // Work of the transaction before the call (a write's), which the stop must leave.
        if (c.write) {
            TOracleQuery before;
            InsertEmpty(nextRow++, before);
        }
        std::atomic<int> asked{0};
        std::atomic<bool> done{false};
        std::thread asker;
        const auto stopAsker = [&] {
            done = true;
            if (asker.joinable())
                asker.join();
        };
        const auto stopAskerAnyway = qScopeGuard(stopAsker);
        if (c.fromAnotherThread) {
            session.SetStatementTimeLimit(0);
            asker = std::thread([&] {
                // Put once the server shows the call waiting for the lock.
                while (!done && !waitsForLock())
                    std::this_thread::yield();
                while (!done && !TOracleSession::AskWhileWaiting(&session, [&] {
                    ++asked;
                    session.BreakExecution();
                }))
                    std::this_thread::yield();
            });
        } else {
            session.SetStatementTimeLimit(200);
            TOracleSession::SetLongStatementQuestion([&](TOracleSession* busy, int) {
                // Waits on while something else than the lock holds the call.
                if (busy != &session || !waitsForLock())
                    return false;
                ++asked;
                return true;
            });
        }
        int code = 0;
        TLOBLocator lob(&session, otBLOB);
        lob.SetLocatorId(id);
        {
            KolvaneTest::TableLock held(QStringLiteral("pg_largeobject"));
            try {
                if (c.write) {
                    lob.Write(QByteArrayLiteral("ny"));
                    lob.Flush();
                } else {
                    lob.Read(100);
                }
            } catch (const EOracleError& e) {
                code = e.ErrorCode();
            }
        }
        stopAsker();
        TOracleSession::SetLongStatementQuestion({});
        EXPECT_EQ(asked.load(), 1);
        EXPECT_EQ(code, OraCode::Cancelled);
        EXPECT_EQ(session.InTransaction(), c.write) << "the stop took more than the call";
        // The locator reads what is stored, not what the stopped call left.
        lob.Seek(0);
        EXPECT_EQ(lob.Read(100), QByteArrayLiteral("lagret"));
        session.Commit(); // the next case's lock waits for nothing of this one
        EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM kolvane.lob_locator_test")).toInt(),
                  nextRow - 1);
    }
}

} // namespace
