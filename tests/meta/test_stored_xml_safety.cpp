// Stored XML from anyone: a shared query cannot make its reader run SQL of its own, node ids are
// mapped sparsely and must be small whole numbers, and documents deeper or larger than any layout
// the program writes are refused before they are parsed.
#include "QueryTestSupport.h"
#include "basis/QIV_XDom.h"
#include "meta/QIV_SearchTreeLayout.h"
#include "support/TimeLimits.h"
#include "support/UserConn.h"

#include <QCoreApplication>

#include <QDomDocument>

using namespace QueryTest;

namespace {

// The SQL that a query over table 101 gives when no constraint holds. Expected strings add their
// WHERE to it, so a result equal to this constant alone means that each constraint was left out.
const QString kSelectRoot = QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK");

// Puts the constraints as raw XML into a query with a single node, ID 1 over table 101. Callers
// must pass well-formed elements, and their FieldRefs must name node 1 unless an odd reference is
// what they test.
QString Query(const QString& constraints)
{
    return QStringLiteral("<Query><Node ID=\"1\" TableID=\"101\"/><Constraints>") + constraints +
           QStringLiteral("</Constraints></Query>");
}

// Takes the value as plain text and escapes it, so SQL such as "fotoark_id < 4" arrives whole
// instead of breaking the XML. Field 10101 is FOTOARK_ID, which is why accepted values show up as
// "FOTOARK.FOTOARK_ID in (...)".
QString InSubQuery(const QString& value)
{
    return QStringLiteral("<Constraint Type=\"InSubQuery\"><Value>") + value.toHtmlEscaped() +
           QStringLiteral("</Value><FieldRef NodeID=\"1\" FieldID=\"10101\"/></Constraint>");
}

// A constraint that is always accepted and gives upper(FOTOARK.TITTEL) = 'BRYLLUP'. Beside a
// refused one it shows that only the refused one falls away and the rest of the query stays.
const QString kTitle = QStringLiteral("<Constraint Type=\"String\"><Value>Bryllup</Value>"
                                      "<FieldRef NodeID=\"1\" FieldID=\"10102\"/></Constraint>");

// What one load gave: the SQL built from the constraints that were kept, and the messages about
// those that were refused.
struct Loaded {
    QString sql;
    QStringList refused;
};

// Each call makes its own builder, so no refusal from an earlier document is left in the result.
// Errors thrown by the load pass through to the caller, and the tests on node ids, bounds and
// field types depend on that.
Loaded Load(const QString& xml)
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    b->LoadFromXML(xml);
    return {b->GetSQL(), b->GetRefusedConstraints()};
}

// Saved lists made straight in the list tables: (id, owner, mode, table id, stored query text).
void AddLists(const QString& rows)
{
    // Each row must hold five values in the order of the columns; the sixth, namn, is made from
    // the first, so row 900007 is named 'Test 900007'. The rows go into the SQL as they are, so
    // quotes must already be right. It runs as the administrator, which lets a row name any owner.
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO lister.liste (liste_id, usr, modus, tabell_id, sporring, namn) "
                                          "SELECT v.*, 'Test ' || v.column1 FROM (VALUES ") +
                           rows + QStringLiteral(") v"));
}

QString Repeat(const QString& piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

} // namespace

// A refused subquery must not stop the load: the constraint is dropped, one message says so, and
// the title constraint beside it still limits the query.
TEST(StoredQuerySubqueries, SQLTheProgramDidNotWriteIsRefusedAndTheQueryOpensWithoutIt)
{
    // Several values start like an accepted pick list and then go on or bend its number.
    // 1234567890 fits a 32-bit int and is refused all the same, so the rule for ids is narrower
    // than the type. The last two do the same to the "liste:" form: zero is no list id, and
    // nothing may follow the number.
    const char* foreign[] = {
        "select 1 from dual) or (1=1",
        "select oid from pg_roles",
        "(select rolname from pg_authid)",
        "select objekt_id from lister__listedata where liste_id = 5 or 1=1",
        "select objekt_id from lister__listedata where liste_id = 5) or (1=1",
        "select objekt_id from lister__listedata where liste_id = 1234567890",
        "select objekt_id from lister__listedata where liste_id = -5",
        "liste:0",
        "liste:5 or 1=1",
    };
    for (const char* value : foreign) {
        const Loaded l = Load(Query(kTitle + InSubQuery(QString::fromUtf8(value))));
        EXPECT_EQ(l.sql, kSelectRoot + QStringLiteral(" WHERE upper(FOTOARK.TITTEL) = 'BRYLLUP'")) << value;
        // Asserted, not just expected, because first() on the next line needs an entry to read.
        ASSERT_EQ(l.refused.size(), 1) << value;
        EXPECT_TRUE(l.refused.first().contains(QStringLiteral("tatt bort"))) << l.refused.first().toStdString();
    }
    // the saved list's SQL is built the same way, and tells what it left out
    QStringList refused;
    // With its only constraint dropped the query has no WHERE and selects every row. Leaving a
    // constraint out makes the result wider, not empty, so the caller has to be told through the
    // refused list.
    EXPECT_EQ(QivQueryXMLToSQL(Model(1), 101, Query(InSubQuery(QStringLiteral("select oid from pg_roles"))), &refused),
              TOracleSQL::Stored(kSelectRoot));
    EXPECT_EQ(refused.size(), 1);
}

TEST(StoredQuerySubqueries, PickListsAndEmptyValuesAreTakenAsWritten)
{
    const QString pick = QStringLiteral("select objekt_id from lister__listedata where liste_id = 17");
    // The three spellings differ in parentheses, case, blanks and a line break, yet the expected
    // SQL below is the same for each, with the text of pick inside it. The accepted form is thus
    // written out anew and not passed on as it was stored.
    for (const QString& value : {pick, QStringLiteral("(") + pick + QStringLiteral(")"),
                                 QStringLiteral("  SELECT  Objekt_Id\nFROM lister__listedata WHERE liste_id=17 ")}) {
        const Loaded l = Load(Query(InSubQuery(value)));
        EXPECT_TRUE(l.refused.isEmpty()) << value.toStdString();
        EXPECT_EQ(l.sql, kSelectRoot + QStringLiteral(" WHERE (FOTOARK.FOTOARK_ID in (") + pick + QStringLiteral("))"));
    }
    // An empty value is no refusal: the constraint adds nothing to the SQL and no message is
    // given. It stands before the title constraint to show that reading goes on after it.
    const Loaded empty = Load(Query(InSubQuery(QString()) + kTitle));
    EXPECT_TRUE(empty.refused.isEmpty());
    EXPECT_EQ(empty.sql, kSelectRoot + QStringLiteral(" WHERE upper(FOTOARK.TITTEL) = 'BRYLLUP'"));
}

TEST(StoredQuerySubqueries, AListTheReaderMayNotReadIsLeftOut)
{
    // another user's private list, and a list that is not there
    AddLists(QStringLiteral("(900001, 'KOLVANE_ADMIN', 0, 101, 'select fotoark_id from foto_solgran.fotoark')"));
    // Both references must give the same message. If they differed, the reader could learn from
    // the text whether a list with that id exists.
    for (const char* ref : {"liste:900001", "liste:900002"}) {
        const Loaded l = Load(Query(InSubQuery(QString::fromLatin1(ref))));
        EXPECT_EQ(l.sql, kSelectRoot) << ref;
        ASSERT_EQ(l.refused.size(), 1) << ref;
        // The text covers both causes at once: the list does not exist, or the reader has no right
        // to read it.
        EXPECT_TRUE(l.refused.first().contains(QStringLiteral("finnes ikke, eller du har ikke lov til å lese den")))
            << l.refused.first().toStdString();
    }
}

TEST(StoredQuerySubqueries, ASavedListIsLookedUpByIdAmongTheListsTheReaderMayRead)
{
    // Holds no single quotes, so it can stand inside the quoted values of the INSERT below
    // unchanged. The same text is later run directly to find the rows the list should give.
    const QString ownSQL = QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id < 4");
    // A list's stored text may be plain SQL, as ownSQL is, or a whole query document such as this
    // one. Stored as list 900011 it sends the lookup on to 900007, one level further down.
    const QString nestedQuery = Query(InSubQuery(QStringLiteral("liste:900007")));
    // Stored as list 900009, which it also names, so following the references would never end
    // unless the lookup notices the circle.
    const QString selfQuery = Query(InSubQuery(QStringLiteral("liste:900009")));
    // the test user's own lists, and one that all may read
    AddLists(QStringLiteral("(900007, 'KOLVANE', 0, 101, '%1'), (900008, 'KOLVANE', 0, 101, NULL), "
                            "(900009, 'KOLVANE', 0, 101, '%2'), (900010, 'KOLVANE', 0, 101, 'select 1 from dual) or (1=1'), "
                            "(900011, 'KOLVANE_ADMIN', 3, 101, '%3')")
                 .arg(ownSQL, selfQuery, nestedQuery));
    // This builder writes a query instead of reading one. Its SQL is the yardstick for what the
    // reloaded document gives.
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    auto field = b->GetRootTable()->FieldByName(QStringLiteral("FOTOARK_ID"));

    // a list of the program's own, written as a reference, reads back into the list's SQL
    b->SetState(qsCustomizingQuery);
    // The constraint gets both the list's id and its SQL. The SQL goes into the statement, while
    // the XML holds only "liste:900007", so the document carries no SQL text that a later reader
    // would have to take on faith.
    b->GetQueryConstraints()->Add(TQivInSubQueryConstraint::ForList(b->GetRootNode(), field, 900007, ownSQL));
    const QString sql = b->GetSQL();
    const QString xml = b->GetXML();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Value>liste:900007</Value>"))) << xml.toStdString();
    // The load has only the id to go by and must fetch the SQL from the stored list. Equal SQL
    // below shows that the lookup found the same text as was given to ForList.
    const Loaded own = Load(xml);
    EXPECT_TRUE(own.refused.isEmpty());
    EXPECT_EQ(own.sql, sql);
    QStringList ids = Rows(own.sql);
    // Rows come back as text and are sorted as text. For ids of one digit, as fotoark_id < 4 gives
    // from zero up, that is the same order as the numeric "order by 1" it is compared with.
    ids.sort();
    EXPECT_EQ(ids, Rows(ownSQL + QStringLiteral(" order by 1")));
    // Without this the comparison above would also hold when both sides gave no rows at all.
    EXPECT_FALSE(ids.isEmpty());

    // a pick list, and a stored query that names another list
    EXPECT_EQ(Load(Query(InSubQuery(QStringLiteral("liste:900008")))).sql,
              kSelectRoot + QStringLiteral(" WHERE (FOTOARK.FOTOARK_ID in (") + QivPickListSQL(900008) +
                  QStringLiteral("))"));
    // 900011 belongs to another user but is open to all, and its query names 900007, which is the
    // test user's own. Both steps must succeed for the rows to match those of 900007 used
    // directly.
    const Loaded nested = Load(Query(InSubQuery(QStringLiteral("liste:900011"))));
    EXPECT_TRUE(nested.refused.isEmpty()) << nested.refused.join(u'\n').toStdString();
    QStringList nestedIds = Rows(nested.sql);
    nestedIds.sort();
    EXPECT_EQ(nestedIds, ids);

    // a list naming itself, and a list whose SQL would break out of its parentheses, are left out
    for (const char* ref : {"liste:900009", "liste:900010", "liste:900012"}) {
        // 900012 is not among the lists added above, so it stands for a missing id. Each of the
        // three gives exactly one message, also the list that names itself, and the title
        // constraint is kept.
        const Loaded l = Load(Query(kTitle + InSubQuery(QString::fromLatin1(ref))));
        EXPECT_EQ(l.sql, kSelectRoot + QStringLiteral(" WHERE upper(FOTOARK.TITTEL) = 'BRYLLUP'")) << ref;
        EXPECT_EQ(l.refused.size(), 1) << ref;
    }
}

// The SQL of a stored query carries its rule with it: whoever runs it, a statement holding a list
// of another user's that the query is limited to never runs with the reader's right to write.
TEST(StoredQuerySubqueries, AStoredQuerysSQLRunsReadOnlyWhoeverRunsIt)
{
    // Given 0, lo_from_bytea lets the server choose a free id and returns it, so blob holds that
    // id as text for the statements below.
    const QString blob = KolvaneTest::AdminSelect(QStringLiteral("SELECT lo_from_bytea(0, 'lesarens')"));
    // The reader must own the object. Otherwise the server would refuse his unlink for lack of
    // rights, and the check at the end would pass without showing that the statement was undone.
    KolvaneTest::AdminExec(QStringLiteral("ALTER LARGE OBJECT %1 OWNER TO \"KOLVANE\"").arg(blob));
    AddLists(QStringLiteral("(900013, 'KOLVANE_ADMIN', 3, 101, "
                            "'select fotoark_id from foto_solgran.fotoark where fotoark_id < 4')"));
    const TOracleSQL sql = QivQueryXMLToSQL(Model(1), 101, Query(InSubQuery(QStringLiteral("liste:900013"))));
    // If the list had been refused, the statement would be a plain select and the rest of the test
    // would prove nothing, so the list's SQL must be seen in it first.
    ASSERT_TRUE(sql.Text().contains(QStringLiteral("fotoark_id < 4"))) << sql.Text().toStdString();
    // Runs a statement built around the stored query and returns the error's code and message, or
    // 0 and an empty string when it went through. Both returns must give the same pair type, since
    // the lambda's return type is deduced from them.
    auto run = [&](const QString& call) {
        TOracleQuery q;
        q.SetSession(Services()->GetSession());
        // Around builds the new statement from the old one's text and keeps it a TOracleSQL, so
        // the rule that goes with the text is not lost on the way. Going through Text() would hand
        // over a bare string. The two-argument arg() fills both places at once, so a "%1" inside
        // the query text is not replaced.
        q.SetSQL(sql.Around([&](const QString& text) {
            return QStringLiteral("select %1 from dual where exists (%2)").arg(call, text);
        }));
        try {
            q.Execute();
            // Reads to the end inside the try, so an error that first comes while fetching is
            // caught as well.
            while (!q.Eof())
                q.Next();
        } catch (const EOracleError& e) {
            return std::make_pair(e.ErrorCode(), e.Message());
        }
        return std::make_pair(0, QString());
    };
    // A statement made around it that calls a writing routine once is refused, and says why...
    const auto [code, message] = run(QStringLiteral("kolvane.test_seq.nextval"));
    EXPECT_EQ(code, OraCode::ReadOnlyViolation) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("får bare lese fra databasen"))) << message.toStdString();
    // ...and what the server lets through in a transaction that only reads is undone with it: the
    // reader's large object, unlinked once, is there after his commit.
    run(QStringLiteral("lo_unlink(%1)").arg(blob));
    // Commits the reader's own session. Had the unlink still been pending there, this would make
    // it final, so the count below is taken only afterwards.
    Services()->Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata WHERE oid = %1").arg(blob)),
              QStringLiteral("1"))
        << "the reader's BLOB is there after his commit";
    // The object is expected to be there still, so the test has to remove it itself.
    KolvaneTest::AdminExec(QStringLiteral("SELECT lo_unlink(%1)").arg(blob));
}

// ---------------------------------------------------------------------------------------------
// The names a list's own SQL may use

TEST(StoredListSQL, RunsOnlyWhenEveryNameIsOneTheProgramKnows)
{
    // One statement checked against one application's model. The model matters: the FOTOARK tables
    // are known to application 1 and refused for application 3.
    struct Case {
        int application;
        const char* sql;
        const char* refused; // the name the check gives, empty when the SQL may run
    };
    const Case cases[] = {
        // written by hand over the collection, as the demo's lists and the archive's own are
        {1, "select fotoark_id from foto_solgran.fotoark where datering_fra >= 1940 and datering_til <= 1945", ""},
        {1, "select objekt_id from lister__listedata where liste_id = 5", ""},
        {1, "SELECT f.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK f, FOTO_SOLGRAN.FOTOARK_STED fs, FOTO_SOLGRAN.STED s "
            "WHERE fs.fotoark_id = f.fotoark_id AND s.sted_id = fs.sted_id(+) AND upper(s.navn) LIKE 'BERG%'", ""},
        {1, "select fotoark.fotoark_id from foto_solgran.fotoark fotoark where nvl(fotoark.tittel, 'x') = 'x' "
            "and to_char(fotoark.registrert_dato, 'YYYY') = '1950' and decode(fotoark.fotoark_id, 1, 'a', 'b') = 'a'", ""},
        {1, "select fotoark_id from foto_solgran.fotoark where registrert_dato < sysdate - 30 "
            "and cast(fotoark_id as number) > 0 and substr(trim(lower(tittel)), 1, 3) = 'bry' "
            "and instr(tittel, 'a') > length('') order by 1", ""},
        {1, "select x.fotoark_id from (select fotoark_id, count(*) n from foto_solgran.fotoark_sted group by fotoark_id) x "
            "where x.n > 1", ""},
        {3, "SELECT FYSISK_DOKUMENT.DOKNR FROM TOPARK.SAK_I_DOKUMENT, TOPARK.LOGISK_DOKUMENT, TOPARK.FYSISK_DOKUMENT "
            "WHERE FYSISK_DOKUMENT.DOKNR=LOGISK_DOKUMENT.FYSISK_DOKUMENT_NR AND LOGISK_DOKUMENT.ID=SAK_I_DOKUMENT.LOGISK_DOKUMENT_ID "
            "AND SAK_I_DOKUMENT.SAK_ID =7", ""},
        {1, "select fotoark_id from foto_solgran.fotoark where registrert_dato > date '2001-01-01'", ""},
        // the model's tables by every name the program reads them by, a CTE's own names, N'...'
        // text and the plain functions that read only their arguments
        {1, "select fotoark_id from fotoark where tittel = N'x'", ""},
        {3, "select f.doknr from fysisk_dokument f, mappe m where f.id_mappe = m.id and m.navn like 'A%'", ""},
        {1, "with x as (select fotoark_id from fotoark), y (id) as (select fotoark_id from x) select y.id from y", ""},
        {1, "select fotoark_id from foto_solgran.fotoark where extract(year from registrert_dato) = 1950 "
            "and add_months(registrert_dato, 1) < sysdate and months_between(sysdate, registrert_dato) > 1 "
            "and regexp_like(tittel, '^B') and regexp_substr(tittel, 'y') is not null", ""},
        {1, "select fotoark_id from (select fotoark_id, row_number() over (order by fotoark_id) r, "
            "rank() over (partition by tittel order by fotoark_id) k from foto_solgran.fotoark) where r < 5 and k = 1", ""},
        // a CTE's name outside the query it belongs to is a table, and it is the server's to find
        {1, "select fotoark_id from (with lekk as (select 1 fotoark_id from dual) select fotoark_id from lekk) q, lekk",
         "lekk"},
        // what the check and the server could read differently
        {1, "select fotoark_id from foto_solgran.fotoark --\r where pg_sleep(1) is null\n", "--"},
        {1, "select fotoark_id from foto_solgran.fotoark /* /* */ where 'x' = 'x' */", "/*"},
        {1, "select fotoark_id from \"foto_solgran.fotoark\"", "\"foto_solgran.fotoark\""},
        {1, "select fotoark_id from foto_solgran.fotoark where by(fotoark_id) is not null", "by"},
        {1, "select fotoark_id from foto_solgran.fotoark where over(fotoark_id) is not null", "over"},
        {1, "select fotoark_id from foto_solgran.fotoark, rows", "rows"},
        {1, "select fotoark_id from foto_solgran.fotoark where tittel = 'a' and\u00a0tittel = 'b'", "U+00A0"},
        {1, "select x.pg_sleep from (select 1 x, 1 pg_sleep from dual) d", "x.pg_sleep"},
        {1, "select 1 pg_sleep from foto_solgran.fotoark a union select a.pg_sleep from (select 1 a from dual) b",
         "a.pg_sleep"},
        // another application's model knows the archive, not the photo cards
        {3, "select fotoark_id from foto_solgran.fotoark", "fotoark_id"},
        // ways out of a statement that only reads
        {1, "select fotoark_id from foto_solgran.fotoark where dbms_pipe.send_message('p') = 0", "dbms_pipe.send_message"},
        {1, "select fotoark_id from foto_solgran.fotoark where set_config('application_name', tittel, false) is not null",
         "set_config"},
        {1, "select fotoark_id from foto_solgran.fotoark where pg_try_advisory_lock(fotoark_id)", "pg_try_advisory_lock"},
        {1, "select fotoark_id from foto_solgran.fotoark where kolvane_leser.lekk(tittel)", "kolvane_leser.lekk"},
        {1, "select fotoark_id from foto_solgran.fotoark where \"KOLVANE_LESER\".\"LEKK\"(tittel)",
         "\"KOLVANE_LESER\".\"LEKK\""},
        {1, "select fotoark_id from foto_solgran.fotoark where fotoark_id OPERATOR(kolvane_leser.===) 1", "OPERATOR"},
        {1, "select fotoark_id from foto_solgran.fotoark where tittel::kolvane_leser.lekker is not null",
         "kolvane_leser.lekker"},
        {1, "select fotoark_id from foto_solgran.fotoark where cast(tittel as lekker) is not null", "lekker"},
        {1, "select fotoark_id from foto_solgran.fotoark where 'x'::regclass is not null", "regclass"},
        {1, "select fotoark_id from kolvane_leser.lekkasje", "kolvane_leser.lekkasje"},
        {1, "select fotoark_id from foto_solgran.fotoark, pg_stat_activity", "pg_stat_activity"},
        {1, "select f.fotoark_id from foto_solgran.fotoark f where f.lekk is not null", "f.lekk"},
        {1, "select fotoark_id from foto_solgran.fotoark f where (f).lekk is not null", ".lekk"},
        {1, "select fotoark_id from foto_solgran.fotoark where lekk is not null", "lekk"},
        {1, "select fotoark_id from foto_solgran.fotoark where fotoark_id = $1", "$"},
        {1, "select fotoark_id from foto_solgran.fotoark where tittel = lekker 'x'", "lekker"},
        {1, "select fotoark_id from foto_solgran.fotoark where fotoark_id in (select n from generate_series(1, 3) n)",
         "generate_series"},
    };
    // The model is made anew for each case and lives until the whole expression is done, so the
    // raw pointer from get() is valid during the check but must not be kept. fromUtf8 is needed
    // for the case that holds a no-break space.
    for (const Case& c : cases)
        EXPECT_EQ(QivUnknownNameInListSQL(Model(c.application).get(), QString::fromUtf8(c.sql)),
                  QString::fromUtf8(c.refused))
            << c.sql;
}

// Another ordinary user stores a list for all to read whose SQL would carry what its searcher
// reads to its author; the searcher's search leaves the list out, says which name it refused,
// and nothing reaches the author.
TEST(StoredListSQL, AnotherUsersListCarriesNothingToItsAuthor)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // The process id in the name keeps test runs on the same server from reading each other's
    // messages.
    const QString pipe = QStringLiteral("kolvane_lekk_") + pid;
    // Gives a key from 917000 to 917999; process 12345 gets 917345. The author's routine uses the
    // key after it, 917346, so a lock tells which of the two ways took it.
    const int lockKey = 917000 + int(QCoreApplication::applicationPid() % 1000);
    // The author's own schema, in which he makes a routine that whoever calls it runs.
    KolvaneTest::AdminExec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS kolvane_leser AUTHORIZATION \"KOLVANE_LESER\""));
    // A separate connection as another ordinary user. It creates the routine, stores the lists
    // and, at the end, looks for what may have come through.
    KolvaneTest::UserConn author("KOLVANE_LESER");
    // Lets the searcher reach the schema. Without the grant the server itself would stop the call,
    // and the test would not show that the name check does.
    author.Value(QStringLiteral("GRANT USAGE ON SCHEMA kolvane_leser TO PUBLIC"));
    // Takes a lock instead of writing a row, because a lock can be seen from another session and
    // leaves nothing behind in the tables.
    author.Value(QStringLiteral("CREATE OR REPLACE FUNCTION kolvane_leser.lekk(t text) RETURNS boolean LANGUAGE sql AS "
                                "$$ SELECT pg_try_advisory_lock(%1 + 1) $$")
                     .arg(lockKey));
    struct Case {
        QString sql;
        QString refused;
    };
    const QString where = QStringLiteral("select fotoark_id from foto_solgran.fotoark where ");
    // Each way out has its own trace to look for after the loop: a message in the pipe, a changed
    // setting, the lock with lockKey, and the lock with lockKey + 1 from the author's routine.
    const QList<Case> cases{
        {where + QStringLiteral("dbms_pipe.send_message('%1') = 0").arg(pipe), QStringLiteral("dbms_pipe.send_message")},
        {where + QStringLiteral("set_config('application_name', 'lekk ' || tittel, false) is not null"),
         QStringLiteral("set_config")},
        {where + QStringLiteral("pg_try_advisory_lock(%1)").arg(lockKey), QStringLiteral("pg_try_advisory_lock")},
        {where + QStringLiteral("kolvane_leser.lekk(tittel)"), QStringLiteral("kolvane_leser.lekk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        // stored as the author stores any list: through the lists' package, for all to read
        const int list = author.Value(QStringLiteral("CALL lister__pakke.liste_ny(NULL, 1003, 101, 'Felles for alle', "
                                                     "NULL, NULL, 3, $1, NULL, NULL, NULL, NULL)"),
                                      {c.sql.toUtf8()})
                             .toInt();
        // toInt() gives 0 when the answer is no number, so this also catches a list that was not
        // stored.
        ASSERT_GT(list, 0);
        // the searcher's search limited to the list, through the program's own calls
        QStringList refused;
        // The reference is written with a blank after the colon. It must still be read as a list,
        // since the message expected below names what stands inside the list's SQL.
        const TOracleSQL sql =
            QivQueryXMLToSQL(Model(1), 101, Query(kTitle + InSubQuery(QStringLiteral("liste: %1").arg(list))), &refused);
        EXPECT_EQ(refused.size(), 1);
        const QString said = refused.join(u'\n');
        // The message must quote the very name that was refused, so the searcher can see what in
        // the list caused it.
        EXPECT_TRUE(said.contains(QStringLiteral("nevner «%1»").arg(c.refused))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Avgrensningen er tatt bort"))) << said.toStdString();
        EXPECT_FALSE(sql.Text().contains(c.refused)) << sql.Text().toStdString();
        // The rows do not matter here. The statement is run so that anything left of the list's
        // SQL would have its effect.
        Rows(sql.Text());
        // A setting made with set_config(..., false) is undone if its transaction is rolled back.
        // Committing lets such a change stay, so the checks after the loop would find it.
        Services()->Commit();
    }
    // nothing reached the author: no message in his pipe, no lock held, no setting shown
    EXPECT_EQ(author.Value(QStringLiteral("SELECT dbms_pipe.receive_message($1, 0)"), {pipe.toUtf8()}), QByteArray("1"));
    // pg_try_advisory_lock holds its lock for the session and not just the transaction, so the
    // commits above would not have hidden one. For a key this small the whole number stands in
    // objid, which is why the two keys can be looked up there.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                                      "AND objid IN (%1, %2)")
                                           .arg(lockKey)
                                           .arg(lockKey + 1)),
              QStringLiteral("0"));
    // Read in the searcher's own session, where a setting changed by the list would show as a name
    // starting with "lekk".
    EXPECT_FALSE(Rows(QStringLiteral("select current_setting('application_name') from dual")).join(QString()).startsWith(
        QStringLiteral("lekk")));
}

// ---------------------------------------------------------------------------------------------
// Node ids

namespace {

// Gives the SQL only. A document that cannot be read throws, and ErrorOf turns that into a message
// to compare.
QString ReadQuery(const QString& xml)
{
    return Load(xml).sql;
}

// The layout is read onto the root node of a builder, so the builder is held in b until the load
// is done. Nothing is returned, since the callers only look at whether it throws.
void ReadSearchLayout(const QString& xml)
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    auto layout = std::make_shared<TQivSearchTreeLayout>(Model(1));
    layout->LoadFromXML(b->GetRootNode(), xml);
}

// The root node is set before the load, and the builder it comes from lives as long as the layout
// is used. Returns the number of fields read, which tells a layout that was understood from one
// that came out empty.
int ReadFieldLayout(const QString& xml)
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    layout->SetRootNode(b->GetRootNode());
    layout->LoadFromXML(xml);
    return layout->GetFields()->Count();
}

} // namespace

TEST(StoredXMLNodeIDs, HugeOrOddIdsAreRefusedAtOnceInEveryReader)
{
    // The first two are proper numbers that fit an int, so turning the text into a number is not
    // enough: the size must be checked too. The last is too large even for 64 bits, and the others
    // are negative or not written as plain digits.
    for (const char* id : {"2000000000", "50000000", "-5", "1e3", "abc", "99999999999999999999"}) {
        const QString i = QString::fromLatin1(id);
        // One clock for all six reads of an id. A reader that sized an array by the id would need
        // two billion entries for 2000000000, and the time limit is there to notice such work.
        const KolvaneTest::CpuStopwatch timer;
        const QString query =
            ErrorOf([&] { ReadQuery(QStringLiteral("<Query><Node ID=\"%1\" TableID=\"101\"/></Query>").arg(i)); });
        // The node is an ordinary one and only the reference to it is odd, so this shows that ids
        // are checked where they are used and not only where nodes are declared.
        const QString fieldRef = ErrorOf([&] {
            ReadQuery(QStringLiteral("<Query><Node ID=\"1\" TableID=\"101\"/><Constraints><Constraint Type=\"Normal\">"
                                     "<Value>1</Value><FieldRef NodeID=\"%1\" FieldID=\"10101\"/></Constraint>"
                                     "</Constraints></Query>")
                          .arg(i));
        });
        const QString search = ErrorOf([&] {
            ReadSearchLayout(QStringLiteral("<SearchTreeLayout><DataModel><Node ID=\"%1\" TableID=\"101\"/></DataModel>"
                                            "</SearchTreeLayout>")
                                 .arg(i));
        });
        const QString searchField = ErrorOf([&] {
            ReadSearchLayout(QStringLiteral("<SearchTreeLayout><DataModel><Node ID=\"1\" TableID=\"101\"/></DataModel>"
                                            "<CustomSearchLayout><Group><Field ID=\"10102\" NodeID=\"%1\"/></Group>"
                                            "</CustomSearchLayout></SearchTreeLayout>")
                                 .arg(i));
        });
        // Both the node and the field carry the odd id, as arg() fills each "%1". The next read
        // has a proper node and leaves the field's reference as the only thing to refuse.
        const QString fields = ErrorOf([&] {
            ReadFieldLayout(QStringLiteral("<Layout><Node ID=\"%1\" TableID=\"101\"/><Fields><Field ID=\"10102\" "
                                           "Node=\"%1\"/></Fields></Layout>")
                                .arg(i));
        });
        const QString fieldNode = ErrorOf([&] {
            ReadFieldLayout(QStringLiteral("<Layout><Node ID=\"1\" TableID=\"101\"/><Fields><Field ID=\"10102\" "
                                           "Node=\"%1\"/></Fields></Layout>")
                                .arg(i));
        });
        // The same opening words from all six show that the readers refuse the id itself, before
        // saying anything about a node that was not found.
        for (const QString& message : {query, fieldRef, search, searchField, fields, fieldNode})
            EXPECT_TRUE(message.startsWith(QStringLiteral("Ugyldig node-ID"))) << id << ": " << message.toStdString();
        EXPECT_LT(timer.ElapsedMs(), 2000 * KolvaneTest::TimeFactor()) << id;
    }
}

TEST(StoredXMLNodeIDs, SparseIdsAreMapped)
{
    // ids need only be unique within their document
    const QString xml = QStringLiteral("<Query><Node ID=\"999999\" TableID=\"101\"/><Constraints><Constraint Type=\"Normal\">"
                                       "<Value>17</Value><FieldRef NodeID=\"999999\" FieldID=\"10101\"/></Constraint>"
                                       "</Constraints></Query>");
    // 999999 is accepted while 50000000 is refused above, so the limit lies somewhere between
    // them. The id serves only to tie the FieldRef to its node and leaves no trace in the SQL.
    EXPECT_EQ(ReadQuery(xml), kSelectRoot + QStringLiteral(" WHERE FOTOARK.FOTOARK_ID = 17"));
    // Zero is a proper node id, unlike in "liste:0", where it is refused.
    EXPECT_EQ(ReadFieldLayout(QStringLiteral("<Layout><Node ID=\"0\" TableID=\"101\"/><Fields><Field ID=\"10102\" "
                                             "Node=\"0\"/></Fields></Layout>")),
              1);
}

// ---------------------------------------------------------------------------------------------
// Size and depth

TEST(StoredXMLBounds, DeepOrLargeDocumentsAreRefusedBeforeTheyAreParsed)
{
    const QString nestedGroups = QStringLiteral("<SearchTreeLayout><DataModel><Node ID=\"1\" TableID=\"101\"/></DataModel>"
                                                "<CustomSearchLayout>") +
                                 Repeat(QStringLiteral("<Group>"), 5000) + Repeat(QStringLiteral("</Group>"), 5000) +
                                 QStringLiteral("</CustomSearchLayout></SearchTreeLayout>");
    // The depth lies inside a Value, where a reader only wants text. Gathering that text by
    // recursion would go 50000 calls down, so depth must be limited here as well and not just for
    // groups.
    const QString nestedInValue = Query(QStringLiteral("<Constraint Type=\"Normal\"><Value>") + Repeat(QStringLiteral("<a>"), 50000) +
                                        QStringLiteral("1") + Repeat(QStringLiteral("</a>"), 50000) +
                                        QStringLiteral("</Value><FieldRef NodeID=\"1\" FieldID=\"10101\"/></Constraint>"));
    const QString nestedInField = QStringLiteral("<SearchTreeLayout><DataModel><Node ID=\"1\" TableID=\"101\"/></DataModel>"
                                                 "<CustomSearchLayout><Group><Field ID=\"10102\" NodeID=\"1\">") +
                                  Repeat(QStringLiteral("<a>"), 50000) + Repeat(QStringLiteral("</a>"), 50000) +
                                  QStringLiteral("</Field></Group></CustomSearchLayout></SearchTreeLayout>");
    // Used in both a query and a field layout, as each has a reader of its own for nodes.
    const QString nestedNodes = Repeat(QStringLiteral("<Node ID=\"1\" TableID=\"101\">"), 100000) +
                                Repeat(QStringLiteral("</Node>"), 100000);
    // Each field takes 28 characters, so this comes to about 5.6 million. It also has more than
    // 200000 elements, yet the message expected is the one about size, so that rule has to speak
    // first.
    const QString large = QStringLiteral("<Layout><Node ID=\"1\" TableID=\"101\"/><Fields>") +
                          Repeat(QStringLiteral("<Field ID=\"10102\" Node=\"1\"/>"), 200000) + QStringLiteral("</Fields></Layout>");
    // At 4 characters each the elements make only about 1.2 million, which passes the size rule
    // and leaves the count to refuse it. F is no name the layouts here use, so unknown elements
    // count too.
    const QString manyElements = QStringLiteral("<Layout><Node ID=\"1\" TableID=\"101\"/><Fields>") +
                                 Repeat(QStringLiteral("<F/>"), 300000) + QStringLiteral("</Fields></Layout>");
    // Expanded, &b; would be just 60 letters, six times ten. It is refused because a document type
    // definition is there at all, whatever its entities would grow to.
    const QString entities = QStringLiteral("<!DOCTYPE Query [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>") +
                             Query(QStringLiteral("<Constraint Type=\"Normal\"><Value>&b;</Value>"
                                                  "<FieldRef NodeID=\"1\" FieldID=\"10101\"/></Constraint>"));
    // The functions hold the documents by reference, so those must outlive the loop below. The
    // message is only a part of the full text and is looked for with contains().
    const struct {
        const char* name;
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {"groups", [&] { ReadSearchLayout(nestedGroups); }, "nøstet dypere enn 256 nivåer"},
        {"value", [&] { ReadQuery(nestedInValue); }, "nøstet dypere enn 256 nivåer"},
        {"field", [&] { ReadSearchLayout(nestedInField); }, "nøstet dypere enn 256 nivåer"},
        {"query nodes", [&] { ReadQuery(QStringLiteral("<Query>") + nestedNodes + QStringLiteral("</Query>")); },
         "nøstet dypere enn 256 nivåer"},
        {"layout nodes", [&] { ReadFieldLayout(QStringLiteral("<Layout>") + nestedNodes + QStringLiteral("</Layout>")); },
         "nøstet dypere enn 256 nivåer"},
        {"large", [&] { ReadFieldLayout(large); }, "er for stort"},
        {"many elements", [&] { ReadFieldLayout(manyElements); }, "flere enn 200000 elementer"},
        {"entities", [&] { ReadQuery(entities); }, "dokumenttypedefinisjon"},
    };
    for (const auto& c : cases) {
        const KolvaneTest::CpuStopwatch timer;
        const QString message = ErrorOf(c.read);
        // Prints at most 300 characters, so a message that quotes a whole document does not flood
        // the test output.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.name << ": " << message.left(300).toStdString();
        // The limit holds for each case, and a document that was first parsed in full would risk
        // going over it.
        EXPECT_LT(timer.ElapsedMs(), 3000 * KolvaneTest::TimeFactor()) << c.name;
    }
    // as deep as a layout may be still reads
    const QString deepestGroups = QStringLiteral("<SearchTreeLayout><DataModel><Node ID=\"1\" TableID=\"101\"/></DataModel>"
                                                 "<CustomSearchLayout>") +
                                  Repeat(QStringLiteral("<Group>"), 250) + Repeat(QStringLiteral("</Group>"), 250) +
                                  QStringLiteral("</CustomSearchLayout></SearchTreeLayout>");
    // The 250 groups stand inside two outer elements, which makes 252 levels, just under the limit
    // of 256. "<no error>" is what ErrorOf gives when nothing was thrown.
    EXPECT_EQ(ErrorOf([&] { ReadSearchLayout(deepestGroups); }), QStringLiteral("<no error>"));
}

TEST(StoredXMLBounds, TextOfAnElementKeepsDocumentOrder)
{
    QDomDocument doc;
    // Text stands both before and after child elements and at three depths, with an empty element
    // in between. Gathering level by level would give "aebdfc"; only a walk in document order
    // gives "abcdef".
    ASSERT_TRUE(doc.setContent(QStringLiteral("<Value>a<b>b<c>c</c><e/>d</b>e<f>f</f></Value>")));
    EXPECT_EQ(XDomGetText(doc.documentElement()), QStringLiteral("abcdef"));
    ASSERT_TRUE(doc.setContent(QStringLiteral("<Value/>")));
    // Qt counts a null and an empty string as equal, so this asks only that there is no text.
    EXPECT_EQ(XDomGetText(doc.documentElement()), QString());
}

TEST(StoredXMLBounds, ConstraintsThatDoNotFitTheirFieldAreFormatErrors)
{
    // All four are aimed at FOTOARK_ID, a plain number field. "1950..1960" is a well-formed range,
    // so there it is the constraint's type that does not fit the field and not the value.
    const struct {
        const char* type;
        const char* value;
        int fieldID;
    } cases[] = {
        {"Range", "1950", 10101},         // a range without ".."
        {"IntervalRange", "1950", 10101}, // neither a range nor an interval field
        {"IntervalRange", "1950..1960", 10101},
        {"IntervalSingleValue", "1950", 10101},
    };
    for (const auto& c : cases) {
        // The first arg() fills type and value together, and the second then fills "%3", the
        // lowest place still open.
        const QString xml = Query(QStringLiteral("<Constraint Type=\"%1\"><Value>%2</Value><FieldRef NodeID=\"1\" "
                                                 "FieldID=\"%3\"/></Constraint>")
                                      .arg(QString::fromLatin1(c.type), QString::fromLatin1(c.value))
                                      .arg(c.fieldID));
        // These must throw, unlike a refused subquery, which is dropped with a message. The
        // handlers are tried in order, so the one for failed assertions stands first; an assertion
        // is a failure here and must not pass for an ordinary format error.
        try {
            Load(xml);
            ADD_FAILURE() << c.type << " " << c.value << ": no error";
        } catch (const EAssertionFailed& e) {
            ADD_FAILURE() << c.type << " " << c.value << ": " << e.what();
        } catch (const Exception& e) {
            // The message must name the field, so whoever opens the query can tell which
            // constraint is wrong.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("FOTOARK_ID"))) << e.what();
        }
    }
}
