// Query datasets, the database connection, the session routines, field helpers and LOB fetches.
#include "basis/L1DOA.h"
#include "basis/L1dbmisc.h"
#include "basis/QIV_Blobs.h"
#include "support/KolvaneTestDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The rows are laid down once for the suite, while each test gets a session and a connection of
// its own. Tests that change rows must roll back, or the later ones find other data.
class L1DBTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Deleting before inserting makes the start the same after an earlier run. The flagg
        // values are the cases for the boolean reading: '1', '0', NULL and the unaccepted 'true'.
        // In lob_test, 501 has contents, 502 is empty and 503 is null.
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.l1_rad (id integer, kode varchar(20), flagg varchar(5),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.l1_rad TO \"KOLVANE\";"
            "DELETE FROM kolvane.l1_rad;"
            "INSERT INTO kolvane.l1_rad (id, kode, flagg) VALUES (1, 'a', '1'), (2, 'o''brien', '0'),"
            "  (3, 'c', NULL), (4, 'd', 'true');"
            "DELETE FROM kolvane.lob_test WHERE id IN (501, 502, 503);"
            "INSERT INTO kolvane.lob_test (id, tekst, data) VALUES (501, 'tekst', '\\x010203'),"
            "  (502, '', ''), (503, NULL, NULL);"));
    }
    void SetUp() override
    {
        auto logon = KolvaneTest::MainUser();
        session = new TOracleSession;
        session->SetLogonUsername(logon.user);
        session->SetLogonPassword(logon.password);
        session->SetLogonDatabase(logon.database);
        session->LogOn();
        connection = std::make_shared<TQIVDatabaseConnection>(session, true);
    }
    TOracleSession* session = nullptr;
    QivRef<TQIVDatabaseConnection> connection;
};

TEST_F(L1DBTest, QueryDatasetOfTheConnection)
{
    QivRef<IQIVDatabaseConnection> asInterface = connection;
    ASSERT_TRUE(Supports<IQIVDatabaseConnection_DOA>(asInterface));
    // The connection hands out the very session it was made with, not one of its own.
    EXPECT_EQ(Supports<IQIVDatabaseConnection_DOA>(asInterface)->GetSession(), session);
    QivRef<IL1QueryDataset> q = asInterface->CreateQueryDataset();
    q->SetSQL(QStringLiteral("  select id, kode from kolvane.l1_rad order by id\n"));
    // The blanks in front and the line break at the end are gone: the text is trimmed when it is
    // set.
    EXPECT_EQ(q->GetSQL(), QStringLiteral("select id, kode from kolvane.l1_rad order by id"));
    q->Open();
    EXPECT_TRUE(q->GetDataset()->Active());
    EXPECT_EQ(q->GetDataset()->RecordCount(), 4);
    q->Close();
    EXPECT_FALSE(q->GetDataset()->Active());
    // The interface has a setter that this dataset refuses, even for null. FAIL() returns from the
    // test if no exception comes.
    try {
        q->SetDataset(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TL1DOAQueryDataset.SetDataset is not meant to be called.")));
    }
}

TEST_F(L1DBTest, SessionRoutinesAndRowIds)
{
    EXPECT_EQ(L1SelectString(session, QStringLiteral("select kode from kolvane.l1_rad where id = 1")), QStringLiteral("a"));
    // No row gives an empty string and no exception, so the caller cannot tell a missing row from
    // an empty value.
    EXPECT_EQ(L1SelectString(session, QStringLiteral("select kode from kolvane.l1_rad where id = 99")), QString());
    int n = L1GetNextSequenceValue(session, QStringLiteral("kolvane.test_seq"));
    // Holds only while nothing else draws from the sequence between the two calls.
    EXPECT_EQ(L1GetNextSequenceValue(session, QStringLiteral("kolvane.test_seq")), n + 1);
    L1ExecuteSQL(session, QStringLiteral("update kolvane.l1_rad set kode = 'a' where id = 1"));
    // L1ExecuteSQL does not commit; the change waits for the caller to commit or roll back.
    EXPECT_TRUE(session->InTransaction());
    session->Rollback();

    // Fetched over the administrator's connection, so the expected value does not depend on the
    // routines being tested.
    QString expected = KolvaneTest::AdminSelect(QStringLiteral("select rowid from kolvane.l1_rad where id = 2"));
    EXPECT_EQ(L1GetRowIdByKey(session, QStringLiteral("kolvane.l1_rad"), QStringLiteral("id"), 2), expected);
    // The same key given twice still names row 2, as both conditions hold for it.
    EXPECT_EQ(L1GetRowIdByTwoKeys(session, QStringLiteral("kolvane.l1_rad"), QStringLiteral("id"), 2, QStringLiteral("id"), 2),
              expected);
    // The text key is bound: a quote in it is a character of the key, and no text widens the search.
    EXPECT_EQ(L1GetRowIdByKeyAndText(session, QStringLiteral("kolvane.l1_rad"), QStringLiteral("id"), 2,
                                     QStringLiteral("kode"), QStringLiteral("o'brien")),
              expected);
    // Set between quotes in the statement, this text would read as kode = 'x' or '1'='1'. Bound,
    // it is only a value that no row holds, so the search ends in an exception.
    EXPECT_THROW(L1GetRowIdByKeyAndText(session, QStringLiteral("kolvane.l1_rad"), QStringLiteral("id"), 2,
                                        QStringLiteral("kode"), QStringLiteral("x' or '1'='1")),
                 Exception);
    try {
        // A missing row is an error here, unlike in L1SelectString, and the message names the
        // table searched.
        L1GetRowIdByKey(session, QStringLiteral("kolvane.l1_rad"), QStringLiteral("id"), 99);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to get rowid for table: kolvane.l1_rad."));
    }
    // Database errors pass unchanged.
    EXPECT_THROW(L1OpenQuery(session, QStringLiteral("select * from kolvane.finnes_ikke")), EOracleError);
    // No session is a programming fault.
    EXPECT_THROW(L1OpenQuery(nullptr, QStringLiteral("select 1 from dual")), EAssertionFailed);
    EXPECT_THROW(L1SelectString(nullptr, QStringLiteral("select 1 from dual")), EAssertionFailed);
}

TEST_F(L1DBTest, FieldTypeNames)
{
    // The lower-case names show that case does not matter. DATEINTERVAL gives ftString although it
    // begins with DATE, so the start of a name is not enough to match, while a timestamp is
    // recognised with its precision and time zone attached.
    struct Case {
        const char* name;
        TFieldType type;
    } cases[] = {
        {"varchar2", ftString},        {"CHAR", ftString},           {"NUMBER", ftFloat},
        {"DATE", ftDate},              {"BOOLEAN", ftBoolean},       {"LONG", ftMemo},
        {"CLOB", ftOraClob},           {"LONG RAW", ftMemo},         {"FLOAT", ftFloat},
        {"PL/SQL BOOLEAN", ftBoolean}, {"INTEGER", ftInteger},       {"BLOB", ftOraBlob},
        {"BFILE", ftOraBlob},          {"ROWID", ftString},          {"ORDIMAGE", ftBlob},
        {"XMLTYPE", ftOraClob},        {"NVARCHAR2", ftWideString},  {"TIMESTAMP(6) WITH TIME ZONE", ftDateTime},
        {"timestamp", ftDateTime},     {"DATEINTERVAL", ftString},   {"RAW", ftBlob},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L1FieldTypeNameToFieldType(QString::fromUtf8(c.name)), c.type) << c.name;
    // A number type with its precision is not in the table and is refused with an exception, not
    // given a default type.
    try {
        L1FieldTypeNameToFieldType(QStringLiteral("NUMBER(10)"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The routine L1FieldTypeNameToFieldType in unit L1DBMisc doesn't implement "
                                              "casting of the type 'NUMBER(10)'.\r\nThis routine must be extended to handle this type."));
    }
    EXPECT_TRUE(L1IsStringFieldType(ftOraClob));
    EXPECT_TRUE(L1IsStringFieldType(ftSmallint));
    EXPECT_FALSE(L1IsStringFieldType(ftInteger));
    EXPECT_FALSE(L1IsStringFieldType(ftOraBlob));

    // The columns of the server's types are named with Oracle's type names, which the table knows.
    TOracleDataSet ds;
    ds.SetSession(session);
    // The 1.5 and sysdate are expressions, added to get a NUMBER and a DATE column beside those of
    // the table.
    ds.SetSQL(QStringLiteral("select id, navn, 1.5 as tall, sysdate as dato, tekst, data, fil from kolvane.lob_test where id = 501"));
    ds.Open();
    QStringList names;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        names << ds.Fields(i)->OracleTypeName();
        EXPECT_NO_THROW(L1FieldTypeNameToFieldType(ds.Fields(i)->OracleTypeName())) << ds.Fields(i)->FieldName().toStdString();
    }
    // The names come without length or precision, VARCHAR2 and not VARCHAR2(20), in the form the
    // lookup takes.
    EXPECT_EQ(names, (QStringList{"INTEGER", "VARCHAR2", "NUMBER", "DATE", "CLOB", "BLOB", "BFILE"}));
}

TEST_F(L1DBTest, StringFieldAsBooleanAndBookmark)
{
    TOracleDataSet ds;
    ds.SetSession(session);
    ds.SetSQL(QStringLiteral("select id, flagg from kolvane.l1_rad order by id"));
    ds.Open();
    // Fetched once: the field follows the dataset and gives the value of the current row after
    // each Next().
    TOracleField* f = ds.FieldByName(QStringLiteral("FLAGG"));
    // The second argument is the answer for a null field. In rows 1 and 2 it is the opposite of
    // the stored value, so the results must come from the field.
    EXPECT_TRUE(L1StringFieldAsBoolean(f, false));
    // Taken on row 1, before the moves below, so that the return from row 4 can be seen by its ID.
    L1Bookmark()->SetIt(&ds);
    ds.Next();
    EXPECT_FALSE(L1StringFieldAsBoolean(f, true));
    ds.Next();
    // Row 3 is null, so the default comes back, whichever it is.
    EXPECT_TRUE(L1StringFieldAsBoolean(f, true));
    EXPECT_FALSE(L1StringFieldAsBoolean(f, false));
    ds.Next();
    // Row 4 holds the text 'true', which is refused even though a default was given: the default
    // covers null, not unknown text.
    try {
        L1StringFieldAsBoolean(f, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Forventet boolsk verdi (av type streng) i feltet: FLAGG, men verdien var: true"));
    }
    L1Bookmark()->GotoAndFree();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    // L1Bookmark() gives the same holder on each call, so what one caller leaves in it is there
    // for the next. Going back also empties it.
    EXPECT_FALSE(L1Bookmark()->HasBookmark());
    L1Bookmark()->GotoAndFree(); // nothing held: nothing happens

    // A dataset freed while its bookmark is held is not touched again.
    auto* gone = new TOracleDataSet;
    gone->SetSession(session);
    gone->SetSQL(QStringLiteral("select id from kolvane.l1_rad order by id"));
    gone->Open();
    // The holder has to notice that the dataset is deleted; going back through the old pointer
    // would use freed memory.
    L1Bookmark()->SetIt(gone);
    delete gone;
    EXPECT_NO_THROW(L1Bookmark()->GotoAndFree());
    EXPECT_FALSE(L1Bookmark()->HasBookmark());
}

TEST_F(L1DBTest, LobToFileAndHandler)
{
    QTemporaryDir dir;
    TOracleQuery q;
    q.SetSession(session);
    q.SetSQL(QStringLiteral("select data from kolvane.lob_test where id = :id"));
    // The variable is declared as text because this call passes the key as a string; the handler
    // query below declares an integer and passes a number.
    q.DeclareVariable(QStringLiteral("id"), otString);
    QString file = dir.filePath(QStringLiteral("a.bin"));
    EXPECT_TRUE(QivQueryLobToFile(&q, QStringLiteral("id"), QStringLiteral("501"), QStringLiteral("DATA"), file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x01\x02\x03"));
    // The query is closed again after the fetch, which leaves it ready for the next key.
    EXPECT_FALSE(q.Active());
    // An empty, non-null LOB still gives a file; a null one does not.
    QString empty = dir.filePath(QStringLiteral("tom.bin"));
    EXPECT_TRUE(QivQueryLobToFile(&q, QStringLiteral("id"), QStringLiteral("502"), QStringLiteral("DATA"), empty));
    EXPECT_TRUE(QFile::exists(empty));
    EXPECT_FALSE(QivQueryLobToFile(&q, QStringLiteral("id"), QStringLiteral("503"), QStringLiteral("DATA"),
                                   dir.filePath(QStringLiteral("null.bin"))));
    // The result false goes with no file at all, so a caller need not clean up after a null LOB.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("null.bin"))));

    TOracleQuery h;
    h.SetSession(session);
    h.SetSQL(QStringLiteral("select tekst from kolvane.lob_test where id = :id"));
    h.DeclareVariable(QStringLiteral("id"), otInteger);
    QByteArray got;
    int calls = 0;
    // Reads the whole stream within the call and keeps a copy, as the query is closed by the time
    // the result is checked.
    auto handler = [&](QIODevice* stream) {
        ++calls;
        got = stream->readAll();
    };
    EXPECT_TRUE(QivQueryLobToHandler(&h, QStringLiteral("id"), 501, handler, QStringLiteral("TEKST")));
    EXPECT_EQ(got, QByteArray("tekst"));
    // Here an empty LOB counts as none: the handler is not called and the result is false, while
    // QivQueryLobToFile answers true for an empty one. The count of 1 further down confirms that
    // only key 501 reached the handler.
    EXPECT_FALSE(QivQueryLobToHandler(&h, QStringLiteral("id"), 502, handler, QStringLiteral("TEKST")));
    EXPECT_FALSE(QivQueryLobToHandler(&h, QStringLiteral("id"), 503, handler, QStringLiteral("TEKST")));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(h.Active());
}

} // namespace
