// Object and collection binds: composite and array values of the server, written and read back
// through PL/SQL blocks.
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleObject.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <gtest/gtest.h>

namespace {

// The fixture gives every test its own logged-on session and creates the server types once for the
// suite. One test reads type descriptions from the server and checks how names, nulls and unknown
// types behave. The other binds both kinds of object to one block and reads the results from the
// same client objects, so their contents carry over from one Execute to the next and the order of
// its steps matters.
class ObjectBindTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // CREATE TYPE and CREATE DOMAIN have no IF NOT EXISTS, so each sits in a DO block that
        // swallows duplicate_object. A type left by an earlier run is therefore kept as it is, and
        // an edited definition takes effect only after the old type is dropped.
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE SCHEMA IF NOT EXISTS objtest; GRANT USAGE ON SCHEMA objtest TO PUBLIC;"
            "DO $$ BEGIN CREATE TYPE objtest.skriver_t AS (buffer text, antall integer);"
            "  EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
            "DO $$ BEGIN CREATE DOMAIN objtest.id_liste_t AS text[];"
            "  EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
            "CREATE OR REPLACE PROCEDURE objtest.skriv(i_ider objtest.id_liste_t, INOUT io_skriver objtest.skriver_t)"
            "  LANGUAGE plpgsql AS $$ BEGIN"
            "    io_skriver.buffer := coalesce(io_skriver.buffer, '') || array_to_string(i_ider, ';');"
            "    io_skriver.antall := coalesce(cardinality(i_ider), 0); END $$;"
            "GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA objtest TO PUBLIC;"));
    }

    void SetUp() override
    {
        auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
    }

    TOracleSession session;
};

TEST_F(ObjectBindTest, TypesAreReadFromTheCatalogue)
{
    // The mixed-case name must still find the type: TypeName comes back in lower case, attribute
    // names in upper case, and attributes are found in any case.
    TOracleObject writer(&session, QStringLiteral("OBJTEST.Skriver_T"));
    EXPECT_FALSE(writer.IsCollection());
    EXPECT_EQ(writer.TypeName(), QStringLiteral("objtest.skriver_t"));
    ASSERT_EQ(writer.AttrCount(), 2);
    EXPECT_EQ(writer.AttrName(0), QStringLiteral("BUFFER"));
    EXPECT_TRUE(writer.IsNull());
    // Assigning an attribute makes the object non-null, even when the value is a null string.
    writer.SetAttr(QStringLiteral("Buffer"), QString());
    EXPECT_FALSE(writer.IsNull());
    EXPECT_THROW(writer.SetAttr(QStringLiteral("finnes_ikke"), 1), EOracleError);

    TOracleObject list(&session, QStringLiteral("objtest.id_liste_t"));
    EXPECT_TRUE(list.IsCollection());
    try {
        TOracleObject none(&session, QStringLiteral("objtest.finnes_ikke_t"));
        FAIL() << "an unknown type was accepted";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 4043);
    }
}

TEST_F(ObjectBindTest, BlockWritesTheObjectBack)
{
    TOracleObject writer(&session, QStringLiteral("objtest.skriver_t"));
    // Quotes, a backslash, a comma and a colon have to survive the trip into the composite value
    // and back.
    writer.SetAttr(QStringLiteral("buffer"), QStringLiteral("start \"sitert\", \\ med komma:"));
    TOracleObject list(&session, QStringLiteral("objtest.id_liste_t"));
    list.ElementClear();
    const QStringList ids{QStringLiteral("7"), QStringLiteral("a,b"), QStringLiteral("\"q\""), QStringLiteral("7")};
    for (int i = 0; i < ids.size(); ++i)
        list.SetElement(i, ids[i]);
    ASSERT_EQ(list.ElementCount(), 4);

    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("begin objtest.skriv(:liste, :skriver); end;"));
    // The variables are declared in the opposite order to their placeholders, so the binds must
    // match by name.
    q.DeclareVariable(QStringLiteral("skriver"), otObject);
    q.DeclareVariable(QStringLiteral("liste"), otObject);
    q.SetComplexVariable(QStringLiteral("skriver"), &writer);
    q.SetComplexVariable(QStringLiteral("liste"), &list);
    q.Execute();
    EXPECT_EQ(writer.GetAttr(QStringLiteral("BUFFER")).toString(),
              QStringLiteral("start \"sitert\", \\ med komma:7;a,b;\"q\";7"));
    EXPECT_EQ(writer.GetAttr(QStringLiteral("antall")).toInt(), 4);
    ASSERT_EQ(list.ElementCount(), 4);
    EXPECT_EQ(list.GetElement(1).toString(), QStringLiteral("a,b"));
    EXPECT_EQ(list.GetElement(2).toString(), QStringLiteral("\"q\""));

    // An empty list is an empty array, not a null one; a null element stays null.
    list.ElementClear();
    writer.SetAttr(QStringLiteral("buffer"), QVariant());
    q.Execute();
    EXPECT_EQ(writer.GetAttr(QStringLiteral("antall")).toInt(), 0);
    EXPECT_EQ(list.ElementCount(), 0);
    // Writing index 1 of an empty list grows it to two elements and leaves element 0 null.
    // array_to_string skips nulls, so the buffer becomes "x" and not ";x".
    list.SetElement(1, QStringLiteral("x"));
    EXPECT_TRUE(list.GetElement(0).isNull());
    q.Execute();
    ASSERT_EQ(list.ElementCount(), 2);
    EXPECT_TRUE(list.GetElement(0).isNull());
    EXPECT_EQ(writer.GetAttr(QStringLiteral("buffer")).toString(), QStringLiteral("x"));
    // With two elements the last index is 1; reading past it throws and does not return a null.
    EXPECT_THROW(list.GetElement(2), EOracleError);
}

} // namespace
