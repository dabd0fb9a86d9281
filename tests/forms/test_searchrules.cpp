// The search form's rules without its window: the first-rows hint, the count of distinct objects,
// the IN lists of object ids, the sorting choices and the kinds of saved list. Where a rule makes
// SQL, the SQL also runs on the demo database.
#include "FormsTestSupport.h"
#include "SearchFormTestSupport.h"

#include "forms/U_Sokeskjema.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "platform/common/QivException.h"

#include <QRegularExpression>

namespace {

// Checks the rules that turn search choices, object ids and saved lists into SQL text, and runs
// much of that SQL to show that the database accepts it. The fixture gives each TEST_F its own
// query object for table 101 with two result fields; the tests ask it for SQL, compare the text,
// and pass it to Rows to see what it finds. Message turns an expected refusal into text that can
// be compared. The two plain TEST cases work on strings alone and use neither the fixture nor a
// database.
class SearchRulesTest : public FormsTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next lines already use Controller() and
        // Table().
        FormsTest::SetUp();
        query = std::make_unique<TQivSearchFormQuery>(Controller()->MetaData(), Table(101));
        // The result shows the key and the title.
        QivRef<IQivMetaData_FieldsInLayout> fields = query->Layout()->GetFields();
        for (const char* name : {"FOTOARK_ID", "TITTEL"}) {
            QivRef<IQivMetaData_FieldInLayout> entry = fields->Add();
            // An entry is added empty and bound afterwards. Both fields belong to table 101
            // itself, so their node is the builder's root and not that of a related table.
            entry->SetTableNode(query->Builder()->GetRootNode());
            entry->SetField(Table(101)->MustFindFieldByName(QString::fromLatin1(name)));
        }
    }
    void TearDown() override
    {
        // The query was built on the controller's metadata, so it and the services are let go
        // before the base class takes its own parts down.
        query.reset();
        fServices.reset();
        FormsTest::TearDown();
    }
    // The first column of every row the SQL selects.
    QStringList Rows(const QString& ASQL)
    {
        // The services are made at the first call and kept until TearDown, so a test that runs
        // many statements sets them up once.
        if (!fServices)
            fServices = NewServices();
        TOracleDataSet ds;
        fServices->AssignConnectionTo(&ds);
        ds.ReadOnly = true;
        ds.SetSQL(ASQL);
        ds.Open();
        // RecordCount tells only how many rows have been fetched so far. Going to the last row
        // brings in the rest; without it the loop below could stop short on a large result such as
        // the 2500 ids.
        ds.Last();
        QStringList rows;
        for (int row = 0; row < ds.RecordCount(); ++row)
            rows << ds.FieldValue(row, 0).toString();
        return rows;
    }
    // Runs the step and returns the text of the Exception it throws, or an empty string if it
    // throws none. Comparing the result with an expected text therefore also fails when the step
    // goes through. An exception of another type is not caught here and ends the test.
    static QString Message(const std::function<void()>& AStep)
    {
        try {
            AStep();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
    std::unique_ptr<TQivSearchFormQuery> query;
    QivRef<IQivDBServices> fServices;
};

} // namespace

TEST(SearchRules, FirstRowsHintGoesAfterTheSeventhCharacterOfASelect)
{
    // The seventh character ends up on both sides of the hint: the result is the first seven
    // characters, the hint with a blank on each side, then the text from the seventh character on.
    // "SeLeCt\na" shows it, with a line break before and after the hint; with a blank there, two
    // blanks stand on each side. The case of the keyword does not matter. A text too short to hold
    // the keyword, or empty, comes back unchanged.
    const struct {
        QString sql, hinted;
    } cases[] = {
        {QStringLiteral("SELECT a FROM t"), QStringLiteral("SELECT  /*+FIRST_ROWS(25)*/  a FROM t")},
        {QStringLiteral("select a from t"), QStringLiteral("select  /*+FIRST_ROWS(25)*/  a from t")},
        {QStringLiteral("SeLeCt\na from t"), QStringLiteral("SeLeCt\n /*+FIRST_ROWS(25)*/ \na from t")},
        // Only a statement that starts with select gets it.
        {QStringLiteral(" select a from t"), QStringLiteral(" select a from t")},
        {QStringLiteral("with x as (select 1 from dual) select * from x"),
         QStringLiteral("with x as (select 1 from dual) select * from x")},
        {QStringLiteral("sel"), QStringLiteral("sel")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QivInsertFirstRowsHint(c.sql), c.hinted) << c.sql.toStdString();
}

TEST(SearchRules, CountOfDistinctObjectsWrapsTheSelectList)
{
    // The texts are compared exactly, so case counts: "select" and "from" come out in lower case,
    // while the select list and what follows the FROM keep theirs. The count is over distinct ids
    // because a search that joins related tables can give the same object several rows.
    const struct {
        QString ids, count;
    } cases[] = {
        {QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK WHERE upper(FOTOARK.TITTEL) LIKE "
                        "'%A%'"),
         QStringLiteral("select count(distinct(FOTOARK.FOTOARK_ID)) from FOTO_SOLGRAN.FOTOARK FOTOARK WHERE "
                        "upper(FOTOARK.TITTEL) LIKE '%A%'")},
        // A pick list's SQL keeps everything after its FROM.
        {QStringLiteral("SELECT OBJEKT_ID FROM LISTER__LISTEDATA WHERE LISTE_ID=12"),
         QStringLiteral("select count(distinct(OBJEKT_ID)) from LISTER__LISTEDATA WHERE LISTE_ID=12")},
        {QStringLiteral("select f.fotoark_id from foto_solgran.fotoark f where f.fotoark_id < 10"),
         QStringLiteral("select count(distinct(f.fotoark_id)) from foto_solgran.fotoark f where f.fotoark_id < 10")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QivCountDistinctSQL(c.ids), c.count) << c.ids.toStdString();
    // A statement that is no select is refused by an assertion, unlike in the hint rule, which
    // hands such a text back as it was.
    EXPECT_THROW(QivCountDistinctSQL(QStringLiteral("update t set a = 1")), EAssertionFailed);
}

TEST_F(SearchRulesTest, ObjectIdsBecomeCheckedInListsThatNeverExceedAThousand)
{
    QStringList ids2500;
    for (int i = 1; i <= 2500; ++i)
        ids2500 << QString::number(i);
    // Captures what stands between the parentheses, and matches only if that is digits, commas and
    // minus signs. A list holding anything else is not found, and the number of lists then comes
    // out wrong.
    const QRegularExpression inList(QStringLiteral("FOTOARK_ID in \\(([0-9,-]*)\\)"));
    // The sizes stand on both sides of the limit: 1000 ids fit in one list, 1001 need two and 2500
    // need three. In the second case the ids 3, 12 and 5 give a list that begins with 5, and the
    // blanks around 12 do no harm.
    const struct {
        QStringList ids;
        int lists;
        QString first; // the first id of the first list: the ids go from the last to the first
        int rows;
    } cases[] = {
        {{QStringLiteral("7")}, 1, QStringLiteral("7"), 1},
        {{QStringLiteral("3"), QStringLiteral(" 12 "), QStringLiteral("5")}, 1, QStringLiteral("5"), 3},
        {ids2500.mid(0, 1000), 1, QStringLiteral("1000"), 1000},
        {ids2500.mid(0, 1001), 2, QStringLiteral("1001"), 1001},
        {ids2500, 3, QStringLiteral("2500"), 2500},
    };
    for (const auto& c : cases) {
        const QString sql = query->IDsSQL(c.ids, TQivSearchOptions()).Text();
        QStringList lists;
        for (auto it = inList.globalMatch(sql); it.hasNext();)
            lists << it.next().captured(1);
        // This has to be an ASSERT, since lists.first() below needs at least one list. Only the
        // start of the SQL is printed, as 2500 ids would fill the output.
        ASSERT_EQ(lists.size(), c.lists) << sql.left(300).toStdString();
        for (const QString& list : lists)
            EXPECT_LE(list.split(u',').size(), QivMaxInListExpressions);
        EXPECT_EQ(lists.first().section(u',', 0, 0), c.first);
        EXPECT_FALSE(sql.contains(QStringLiteral("FIRST_ROWS"))) << "a search over ids has no hint";
        // The photo cards 1..3000 exist: every id is found, once.
        const QStringList rows = Rows(sql);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), c.rows);
    }
    // Anything but a whole number is refused before any SQL is made, naming the id.
    for (const QString& bad : {QStringLiteral("1) or (1=1"), QStringLiteral("7.5"), QStringLiteral("abc"),
                               QStringLiteral(""), QStringLiteral("12345678901234567890")}) {
        // The bad id stands beside a good one, so the message must name the very id that fails.
        // The last of the bad ids is all digits but larger than a signed 64-bit integer holds, so
        // a check for digits alone would let it through.
        const QString message = Message([&] { query->IDsSQL({QStringLiteral("1"), bad}, TQivSearchOptions()); });
        EXPECT_EQ(message, QivInvalidObjectIDText(bad)) << bad.toStdString();
    }
    // No ids: nothing to search for.
    EXPECT_TRUE(Message([&] { query->IDsSQL({}, TQivSearchOptions()); }).startsWith(QStringLiteral("Intern feil: ")));
}

TEST_F(SearchRulesTest, SortingChoicesMapToTheBuildersOrdering)
{
    const QList<TQivSortChoice> choices = QivSortChoices(Table(101));
    // Guards the two fixed entries read by index below, and asks for at least one field after
    // them.
    ASSERT_GT(choices.size(), 2);
    EXPECT_EQ(choices[0].Text, QStringLiteral("...ingen..."));
    EXPECT_EQ(choices[1].Text, QStringLiteral("...primærnøkkel..."));
    int shown = 0;
    for (TQivMetaData_Field* field : Table(101)->Fields())
        if (!field->Ignore()) {
            // Finding each shown field among the choices does not rule out that an ignored one is
            // there too. The count settles that: the list must be exactly as long as the shown
            // fields and the two fixed entries together.
            ++shown;
            EXPECT_TRUE(std::any_of(choices.begin(), choices.end(), [&](const TQivSortChoice& c) {
                return c.FieldID == field->ID() && c.Text == field->DisplayName();
            })) << field->FieldName().toStdString();
        }
    EXPECT_EQ(choices.size(), shown + 2) << "no ignored field is offered";

    const int tittel = Table(101)->MustFindFieldByName(QStringLiteral("TITTEL"))->ID();
    // For indexes 0 and 1 the index alone decides and the field id stays 0. Index 2 comes with the
    // id of TITTEL, and the ordering names that column.
    const struct {
        int index, fieldID;
        QString orderBy;
    } cases[] = {
        {0, 0, QString()},
        {1, 0, QStringLiteral("ORDER BY FOTOARK.FOTOARK_ID")},
        {2, tittel, QStringLiteral("ORDER BY FOTOARK.TITTEL")},
    };
    for (const auto& c : cases) {
        TQivSearchOptions options;
        options.SortIndex = c.index;
        options.SortFieldID = c.fieldID;
        const QString sql = query->StandardSQL(options).Text();
        // The standard search carries the hint, unlike the search over ids, and has the rowid
        // ahead of the layout's own columns.
        EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT  /*+FIRST_ROWS(25)*/  FOTOARK.rowid, "))) << sql.toStdString();
        // The unsorted case needs a check of its own: any text ends with an empty string, so
        // endsWith would prove nothing there.
        if (c.orderBy.isEmpty())
            EXPECT_FALSE(sql.contains(QStringLiteral("ORDER BY"))) << sql.toStdString();
        else
            EXPECT_TRUE(sql.endsWith(c.orderBy)) << sql.toStdString();
        EXPECT_FALSE(Rows(sql).isEmpty());
    }
}

TEST_F(SearchRulesTest, EachKindOfListOpensItsOwnWay)
{
    // Every list here is for table 101 and has the id 12, which is where the LISTE_ID=12 in the
    // expected SQL comes from.
    auto list = [](TQivDBListType AType, const QString& AQuery) {
        return std::make_shared<TTestDBList>(101, AType, QStringLiteral("L"), AQuery, 12);
    };
    const QString sql = QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id in (4, 9)");
    // Pick lists and custom-SQL lists open the same way, as a search within the list; a stored
    // query has its own way, and a shortcut is refused by an assertion.
    EXPECT_EQ(QivListOpeningOf(list(ltPickList, QString())), loListSearch);
    EXPECT_EQ(QivListOpeningOf(list(ltCustomSQL, sql)), loListSearch);
    EXPECT_EQ(QivListOpeningOf(list(ltQuery, QStringLiteral("<Query/>"))), loStoredQuery);
    EXPECT_THROW(QivListOpeningOf(list(ltShortcut, QString())), EAssertionFailed);

    const QivRef<IQIVMetaData> model = Controller()->MetaData();
    // A pick list has no query text of its own, so its SQL is made from its id. A custom-SQL
    // list's text comes back unchanged once it has passed the checks.
    EXPECT_EQ(QivListSearchSQL(list(ltPickList, QString()), model),
              QStringLiteral("SELECT OBJEKT_ID FROM LISTER__LISTEDATA WHERE LISTE_ID=12"));
    EXPECT_EQ(QivListSearchSQL(list(ltCustomSQL, sql), model), sql);
    // A stored SQL that would go on past the parentheses around it is no list's SQL.
    const QString notAQuery = QivListSQLRefusedText(12, QStringLiteral("SQL-en til lista er ikke en enkel spørring."));
    EXPECT_EQ(Message([&] { QivListSearchSQL(list(ltCustomSQL, QStringLiteral("select 1 from dual) or (1=1")), model); }),
              notAQuery);
    EXPECT_EQ(Message([&] { QivListSearchSQL(list(ltCustomSQL, QStringLiteral("delete from foto_solgran.fotoark")), model); }),
              notAQuery);
    // Nor is SQL that names what the program does not know: whoever opens the list would run it.
    EXPECT_EQ(Message([&] {
                  QivListSearchSQL(list(ltCustomSQL, QStringLiteral("select fotoark_id from foto_solgran.fotoark "
                                                                    "where pg_try_advisory_lock(fotoark_id)")),
                                   model);
              }),
              QivListSQLRefusedText(12, QivUnknownListSQLNameText(QStringLiteral("pg_try_advisory_lock"))));
    // ListSQL refuses such a text too, so the check does not depend on the caller having asked
    // QivListSearchSQL first.
    EXPECT_THROW(query->ListSQL(list(ltCustomSQL, QStringLiteral("select fotoark_id from foto_solgran.fotoark "
                                                                  "where set_config('application_name', tittel, false) is not null")),
                                false, TQivSearchOptions()),
                 Exception);

    // The list search restricts to the list without the hint; the result ids are the list's. Each
    // statement that holds the list's own SQL carries the rule to run read-only, whoever runs it.
    const TOracleSQL search = query->ListSQL(list(ltCustomSQL, sql), false, TQivSearchOptions());
    EXPECT_TRUE(search.ReadOnly());
    EXPECT_FALSE(search.Text().contains(QStringLiteral("FIRST_ROWS")));
    // The list's SQL goes unchanged between the inner parentheses, which is why a text that closes
    // one too early is refused above.
    EXPECT_TRUE(search.Text().contains(QStringLiteral("(FOTOARK.FOTOARK_ID in (") + sql + QStringLiteral("))")))
        << search.Text().toStdString();
    EXPECT_EQ(Rows(search.Text()), (QStringList{QStringLiteral("4"), QStringLiteral("9")}));
    // A custom-SQL list's text counts as Stored, a pick list's as Own, because the program makes
    // the latter itself. ReadOnly divides them likewise: true for the search in the custom-SQL
    // list, false for the one in the pick list.
    EXPECT_EQ(query->ResultIDsSQL(list(ltCustomSQL, sql), true), TOracleSQL::Stored(sql));
    EXPECT_EQ(query->ResultIDsSQL(list(ltPickList, QString()), true),
              TOracleSQL::Own(QStringLiteral("SELECT OBJEKT_ID FROM LISTER__LISTEDATA WHERE LISTE_ID=12")));
    EXPECT_FALSE(query->ListSQL(list(ltPickList, QString()), false, TQivSearchOptions()).ReadOnly());
    // A stored query's form: the ids of what its query finds ("Last inn" of the photo list, the count).
    const QString pickList = QStringLiteral("select objekt_id from lister__listedata where liste_id = 12");
    // The stored query limits table 101 to the ids its sub-query selects, and the sub-query is the
    // pick list's SQL put in for %1. Its result can then be compared with the same SQL run alone,
    // whatever ids the list holds.
    const QString stored = QStringLiteral("<Query><Node ID=\"1\" TableID=\"101\"/><Constraints><Constraint "
                                          "Type=\"InSubQuery\"><Value>%1</Value><FieldRef NodeID=\"1\" "
                                          "FieldID=\"10101\"/></Constraint></Constraints></Query>")
                               .arg(pickList);
    EXPECT_EQ(Rows(query->ResultIDsSQL(list(ltQuery, stored), true).Text()), Rows(pickList));
    EXPECT_TRUE(Message([&] { query->ResultIDsSQL(list(ltShortcut, QString()), true); })
                    .contains(QStringLiteral("Denne listetypen er ikke støttet her.")));

    // Without list: the ids of what the search values match, through a builder of its own.
    query->BuildConstraints = [](const QivRef<IQivQueryBuilder>& ABuilder) {
        ABuilder->SetState(qsCustomizingQuery);
        QivRef<IQivQueryConstraints> constraints = ABuilder->GetQueryConstraints();
        QivRef<IQivTableNode> root = ABuilder->GetRootNode();
        TQivMetaData_Field* id = root->GetTable()->MustFindFieldByName(QStringLiteral("FOTOARK_ID"));
        // "..3" is a range with no lower end that includes 3. The cards' ids begin at 1, so it
        // matches cards 1, 2 and 3.
        constraints->Add(constraints->CreateConstraintFromText(std::make_shared<TQivNodeField>(root, id),
                                                               QStringLiteral("..3")));
    };
    const TOracleSQL idsSQL = query->ResultIDsSQL(nullptr, true);
    EXPECT_FALSE(idsSQL.ReadOnly());
    const QString ids = idsSQL.Text();
    EXPECT_TRUE(ids.startsWith(QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM "))) << ids.toStdString();
    EXPECT_EQ(Rows(ids).size(), 3);
    // The count wraps the very SQL whose rows were counted above, so both must come to 3; here it
    // is the value in the single row returned.
    EXPECT_EQ(Rows(QivCountDistinctSQL(ids)), QStringList{QStringLiteral("3")});
}
