// The query builder on the demo museum: the Oracle text it writes for a table of cases, and the
// rows that text gives when it runs through the layer.
#include "QueryTestSupport.h"

using namespace QueryTest;

namespace {

// One row of the case table. A case is run by making a builder for the application and root table,
// handing it to setUp and then asking for the SQL, so the same builder yields both the text and
// the rows.
struct TextCase {
    // Shown in the failure message and nowhere else, so that a failing case can be told from its
    // neighbours in the loop.
    const char* name;
    int application;
    int rootTableID;
    // Gets a fresh builder before its first GetSQL. Nodes must be looked up from the builder
    // passed in, since every builder has a tree of its own.
    std::function<void(const QivRef<TQivQueryBuilder>&)> setUp;
    // Compared character by character, so alias numbers, the order of the tables in FROM and the
    // order of the conditions are all part of what a case fixes.
    QString expected;
    // The same question in PostgreSQL's own join syntax: its one column holds the rows the
    // Oracle text must give.
    QString rows;
};

// Makes a layout with one entry per pair, in the order given. The nodes must come from the tree of
// the given root, because the entry holds the node itself and the SQL uses that node's alias.
QivRef<IQivMetaData_FieldLayout> Layout(const QivRef<IQivTableNode>& root,
                                        std::initializer_list<std::pair<QivRef<IQivTableNode>, const char*>> fields)
{
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(root->GetMetaData());
    layout->SetRootNode(root);
    for (const auto& [node, name] : fields) {
        auto e = layout->GetFields()->Add();
        e->SetTableNode(node);
        // The field is looked up in the node's own table, so one name can be used on two nodes:
        // NAVN on two PERSON nodes gives the columns PERSON2.NAVN and PERSON.NAVN.
        e->SetField(node->GetTable()->FieldByName(QString::fromLatin1(name)));
    }
    return layout;
}

// Each call gives a new builder with its own tree and state, so nothing set on one builder shows
// up in another, even for the same table.
QivRef<TQivQueryBuilder> Builder(int application, int tableID)
{
    return std::make_shared<TQivQueryBuilder>(Model(application), Table(application, tableID));
}

// Finds the child by the name of its key, not of its table. The step is the join
// FOTOARK.FOTOGRAF_ID=PERSON.PERSON_ID in the expected texts.
QivRef<IQivTableNode> Fotograf(const QivRef<TQivQueryBuilder>& b)
{
    return Child(b->GetRootNode(), QStringLiteral("FOTOARK_FOTOGRAF"));
}

// Takes two steps: back along the key of the link table, then forward from the link to the place.
// The nodes appear in the expected texts as FOTOARK_STED3 and STED7.
QivRef<IQivTableNode> Sted(const QivRef<TQivQueryBuilder>& b)
{
    return Child(Child(b->GetRootNode(), QStringLiteral("FOTOARK_STED_FOTOARK")), QStringLiteral("FOTOARK_STED_STED"));
}

// Belongs before the constraints of a new query. After a GetSQL this change of state empties the
// list, so constraints added ahead of it would be lost; when the builder is already customizing,
// the list is kept.
void Customize(const QivRef<TQivQueryBuilder>& b)
{
    b->SetState(qsCustomizingQuery);
}

// The table is built at the first call and kept for the rest of the run. The lambdas capture
// nothing and work on the builder they are given, so a case can be run more than once.
const std::vector<TextCase>& TextCases()
{
    static const std::vector<TextCase> cases = {
        {"root only", 3, 310, [](auto&) {}, QStringLiteral("SELECT HENDELSE.ID FROM TOPARK.HENDELSE HENDELSE"),
         QStringLiteral("SELECT id FROM topark.hendelse")},
        {"constraint two levels down", 1, 101,
         [](auto& b) {
             // The value is given in lower case and compared as upper(...) = 'BJERKE', so case
             // does not matter. A constraint on the place also draws in the link table between it
             // and the root, though nothing is asked of the link itself.
             Customize(b);
             Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("bjerke"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.STED STED7, FOTO_SOLGRAN.FOTOARK_STED FOTOARK_STED3, "
                        "FOTO_SOLGRAN.FOTOARK FOTOARK WHERE FOTOARK.FOTOARK_ID=FOTOARK_STED3.FOTOARK_ID AND "
                        "FOTOARK_STED3.STED_ID=STED7.STED_ID AND upper(STED7.GAARDSNAVN) = 'BJERKE'"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f JOIN foto_solgran.fotoark_sted fs ON "
                        "fs.fotoark_id = f.fotoark_id JOIN foto_solgran.sted s ON s.sted_id = fs.sted_id WHERE "
                        "upper(s.gaardsnavn) = 'BJERKE'")},
        {"outer joins on, Null constraint", 1, 101,
         [](auto& b) {
             // A Null test is the one constraint on PERSON here, so its join keeps the (+). A card
             // without photographer gets an empty PERSON row, whose NAVN is null, and is therefore
             // found.
             b->SetUseOuterJoins(true);
             Customize(b);
             Constrain(b, Fotograf(b), QStringLiteral("NAVN"), QStringLiteral("#null"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM QIV_FELLES.PERSON PERSON, FOTO_SOLGRAN.FOTOARK FOTOARK WHERE "
                        "FOTOARK.FOTOGRAF_ID=PERSON.PERSON_ID(+) AND PERSON.NAVN IS NULL"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f LEFT JOIN qiv_felles.person p ON p.person_id = "
                        "f.fotograf_id WHERE p.navn IS NULL")},
        {"outer joins on, another type on the same node", 1, 101,
         [](auto& b) {
             b->SetUseOuterJoins(true);
             Customize(b);
             Constrain(b, Fotograf(b), QStringLiteral("NAVN"), QStringLiteral("#null"));
             // An ordinary value on the same node needs a real row, so the (+) is gone even though
             // the Null test stands beside it. The two conditions cannot both hold, so both
             // statements give no rows, and the text is what tells this case apart.
             Constrain(b, Fotograf(b), QStringLiteral("NAVN"), QStringLiteral("Olsen"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM QIV_FELLES.PERSON PERSON, FOTO_SOLGRAN.FOTOARK FOTOARK WHERE "
                        "FOTOARK.FOTOGRAF_ID=PERSON.PERSON_ID AND PERSON.NAVN IS NULL AND upper(PERSON.NAVN) = 'OLSEN'"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f JOIN qiv_felles.person p ON p.person_id = "
                        "f.fotograf_id WHERE p.navn IS NULL AND upper(p.navn) = 'OLSEN'")},
        {"outer joins off, Null constraint", 1, 101,
         [](auto& b) {
             // With outer joins off the same test finds cards that do have a photographer, but one
             // whose name is null. The upper-case #NULL is read like #null in the cases above.
             Customize(b);
             Constrain(b, Fotograf(b), QStringLiteral("NAVN"), QStringLiteral("#NULL"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM QIV_FELLES.PERSON PERSON, FOTO_SOLGRAN.FOTOARK FOTOARK WHERE "
                        "FOTOARK.FOTOGRAF_ID=PERSON.PERSON_ID AND PERSON.NAVN IS NULL"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f JOIN qiv_felles.person p ON p.person_id = "
                        "f.fotograf_id WHERE p.navn IS NULL")},
        {"node needed only by the projection, outer", 1, 101,
         [](auto& b) {
             // No constraint touches the photographer, so PERSON is joined just because the layout
             // shows its NAVN. The key is put first in the select list though the layout does not
             // name it, and NAVN comes before TITTEL although TITTEL was added first.
             b->SetFieldLayout(Layout(b->GetRootNode(), {{b->GetRootNode(), "TITTEL"}, {Fotograf(b), "NAVN"}}));
             b->SetUseOuterJoins(true);
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID, PERSON.NAVN, FOTOARK.TITTEL FROM FOTO_SOLGRAN.FOTOARK FOTOARK, "
                        "QIV_FELLES.PERSON PERSON WHERE FOTOARK.FOTOGRAF_ID=PERSON.PERSON_ID(+)"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f LEFT JOIN qiv_felles.person p ON p.person_id = "
                        "f.fotograf_id")},
        {"node needed only by the projection, inner", 1, 101,
         [](auto& b) {
             // The same layout without outer joins: the columns are the same, but showing a
             // photographer's name now leaves out the cards that have no photographer.
             b->SetFieldLayout(Layout(b->GetRootNode(), {{b->GetRootNode(), "TITTEL"}, {Fotograf(b), "NAVN"}}));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID, PERSON.NAVN, FOTOARK.TITTEL FROM FOTO_SOLGRAN.FOTOARK FOTOARK, "
                        "QIV_FELLES.PERSON PERSON WHERE FOTOARK.FOTOGRAF_ID=PERSON.PERSON_ID"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f JOIN qiv_felles.person p ON p.person_id = "
                        "f.fotograf_id")},
        {"display order, image column and row id", 1, 101,
         [](auto& b) {
             auto layout = Layout(b->GetRootNode(), {{b->GetRootNode(), "TITTEL"}, {b->GetRootNode(), "FRIMERKEBILDE"}});
             // Item 0 is TITTEL, the first pair given to Layout. Its display order 1 moves it
             // ahead of the key, which otherwise leads the list. The image field is selected under
             // another column name, FRIMERKEBILDE_BFILE.
             layout->GetFields()->GetItem(0)->SetDisplayOrder(1);
             b->SetFieldLayout(layout);
             // The row id goes in front of every other column, even the one with a display order.
             // That is why the comparison query of this case selects rowid and not the key.
             b->SetIncludeRootTableRowID(true);
         },
         QStringLiteral("SELECT FOTOARK.rowid, FOTOARK.TITTEL, FOTOARK.FOTOARK_ID, FOTOARK.FRIMERKEBILDE_BFILE FROM "
                        "FOTO_SOLGRAN.FOTOARK FOTOARK"),
         QStringLiteral("SELECT rowid FROM foto_solgran.fotoark")},
        {"ordering by key", 1, 101, [](auto& b) { b->SetOrdering(orPrimaryKey); },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK ORDER BY FOTOARK.FOTOARK_ID"),
         QStringLiteral("SELECT fotoark_id FROM foto_solgran.fotoark")},
        {"ordering by field", 1, 101,
         [](auto& b) {
             // Ordering by a field takes both the kind and the name. The name is given bare and
             // written with the root's alias, as FOTOARK.TITTEL, and the field need not be in the
             // select list. With the kind alone, as in the next case, no ORDER BY is written.
             b->SetOrdering(orFieldName);
             b->SetOrderByFieldname(QStringLiteral("TITTEL"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK ORDER BY FOTOARK.TITTEL"),
         QStringLiteral("SELECT fotoark_id FROM foto_solgran.fotoark")},
        {"ordering by an empty field name", 1, 101, [](auto& b) { b->SetOrdering(orFieldName); },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK"),
         QStringLiteral("SELECT fotoark_id FROM foto_solgran.fotoark")},
        {"table reached twice", 3, 301,
         [](auto& b) {
             // Two keys lead from the document to PERSON, so the table occurs twice and needs two
             // aliases: PERSON2 for REGISTRERT_AV and PERSON for KORREKTUR1_AV. Swapping them
             // would still be valid SQL but would ask the names of the wrong persons.
             Customize(b);
             Constrain(b, Child(b->GetRootNode(), QStringLiteral("FYSISK_DOKUMENT_REG_AV")), QStringLiteral("NAVN"),
                       QStringLiteral("per solberg"));
             // The % turns the comparison from = into LIKE, and the upper-casing must reach
             // letters outside ASCII: 'åse%' becomes 'ÅSE%'.
             Constrain(b, Child(b->GetRootNode(), QStringLiteral("FYSISK_DOKUMENT_KORR1_AV")), QStringLiteral("NAVN"),
                       QStringLiteral("åse%"));
         },
         QStringLiteral("SELECT FYSISK_DOKUMENT.DOKNR FROM TOPARK.PERSON PERSON2, TOPARK.FYSISK_DOKUMENT FYSISK_DOKUMENT, "
                        "TOPARK.PERSON PERSON WHERE FYSISK_DOKUMENT.KORREKTUR1_AV=PERSON.ID AND "
                        "FYSISK_DOKUMENT.REGISTRERT_AV=PERSON2.ID AND upper(PERSON2.NAVN) = 'PER SOLBERG' AND "
                        "upper(PERSON.NAVN) LIKE 'ÅSE%'"),
         QStringLiteral("SELECT d.doknr FROM topark.fysisk_dokument d JOIN topark.person r ON r.id = d.registrert_av JOIN "
                        "topark.person k ON k.id = d.korrektur1_av WHERE upper(r.navn) = 'PER SOLBERG' AND "
                        "upper(k.navn) LIKE 'ÅSE%'")},
        {"outer joins on, Null two levels down", 1, 101,
         [](auto& b) {
             // Both joins on the way down carry the (+). If the upper one were inner, cards with
             // no place link would be lost before the Null test on GAARDSNAVN could find them.
             b->SetUseOuterJoins(true);
             Customize(b);
             Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("#null"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.STED STED7, FOTO_SOLGRAN.FOTOARK_STED FOTOARK_STED3, "
                        "FOTO_SOLGRAN.FOTOARK FOTOARK WHERE FOTOARK.FOTOARK_ID=FOTOARK_STED3.FOTOARK_ID(+) AND "
                        "FOTOARK_STED3.STED_ID=STED7.STED_ID(+) AND STED7.GAARDSNAVN IS NULL"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f LEFT JOIN foto_solgran.fotoark_sted fs ON "
                        "fs.fotoark_id = f.fotoark_id LEFT JOIN foto_solgran.sted s ON s.sted_id = fs.sted_id WHERE "
                        "s.gaardsnavn IS NULL")},
        {"outer joins on, a value two levels down and a range on the root", 1, 101,
         [](auto& b) {
             b->SetUseOuterJoins(true);
             Customize(b);
             // The pattern needs a real place, so the join to STED7 is inner, while the link above
             // keeps its (+). The rows are still those of two inner joins: for a card without
             // links FOTOARK_STED3.STED_ID is null and equals no STED_ID.
             Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("%a%"));
             // Two dots make a range with both ends included: 1..500 becomes BETWEEN 1 AND 500.
             Constrain(b, b->GetRootNode(), QStringLiteral("FOTOARK_ID"), QStringLiteral("1..500"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.STED STED7, FOTO_SOLGRAN.FOTOARK_STED FOTOARK_STED3, "
                        "FOTO_SOLGRAN.FOTOARK FOTOARK WHERE FOTOARK.FOTOARK_ID=FOTOARK_STED3.FOTOARK_ID(+) AND "
                        "FOTOARK_STED3.STED_ID=STED7.STED_ID AND upper(STED7.GAARDSNAVN) LIKE '%A%' AND "
                        "FOTOARK.FOTOARK_ID BETWEEN 1 AND 500"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f JOIN foto_solgran.fotoark_sted fs ON "
                        "fs.fotoark_id = f.fotoark_id JOIN foto_solgran.sted s ON s.sted_id = fs.sted_id WHERE "
                        "upper(s.gaardsnavn) LIKE '%A%' AND f.fotoark_id BETWEEN 1 AND 500")},
        {"outer joins on, Null beside a context search and a list of numbers", 1, 101,
         [](auto& b) {
             b->SetUseOuterJoins(true);
             Customize(b);
             // The other two constraints of this case are on the root, so they do not take the (+)
             // from PERSON. What decides a join is the constraints on its own node and those below
             // it.
             Constrain(b, Fotograf(b), QStringLiteral("NAVN"), QStringLiteral("#NULL"));
             // This field is searched with Contains(...)>0 and the word as typed, not with the
             // upper(...) comparison used for the names.
             Constrain(b, b->GetRootNode(), QStringLiteral("MOTIVBESKRIVELSE"), QStringLiteral("kirke"));
             // One value can mix numbers and ranges. The single numbers 1, 2 and 9999901 are
             // gathered in one IN list and 5..3000 becomes a BETWEEN. The outer parentheses keep
             // the "or" from breaking up the ANDs around it.
             Constrain(b, b->GetRootNode(), QStringLiteral("FOTOARK_ID"), QStringLiteral("1, 2, 9999901, 5..3000"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM QIV_FELLES.PERSON PERSON, FOTO_SOLGRAN.FOTOARK FOTOARK WHERE "
                        "FOTOARK.FOTOGRAF_ID=PERSON.PERSON_ID(+) AND PERSON.NAVN IS NULL AND "
                        "Contains(FOTOARK.MOTIVBESKRIVELSE,'kirke')>0 AND ((FOTOARK.FOTOARK_ID in (1,2,9999901)) or "
                        "((FOTOARK.FOTOARK_ID BETWEEN 5 AND 3000)))"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f LEFT JOIN qiv_felles.person p ON "
                        "p.person_id = f.fotograf_id WHERE p.navn IS NULL AND "
                        "qiv_support.contains(f.motivbeskrivelse, 'kirke') > 0 AND "
                        "(f.fotoark_id IN (1, 2, 9999901) OR f.fotoark_id BETWEEN 5 AND 3000)")},
        {"outer joins on, Null beside an ending search and a saved list", 1, 101,
         [](auto& b) {
             b->SetUseOuterJoins(true);
             Customize(b);
             Constrain(b, Fotograf(b), QStringLiteral("NAVN"), QStringLiteral("#null"));
             // A pattern that starts with % is turned round on both sides, so that it starts with
             // fixed text: '%fotograf' becomes 'fargotof%'. Both sides are cut to 200 characters.
             // Nothing is upper-cased here, so case counts, as in the plain LIKE of the comparison
             // query.
             Constrain(b, b->GetRootNode(), QStringLiteral("TITTEL"), QStringLiteral("%fotograf"));
             // Added to the list directly, since it is made from a finished subquery and not from
             // a typed value. The subquery takes up to 100000 cards, so it shuts none out as long
             // as the table is no larger, and the comparison query can do without it.
             b->GetQueryConstraints()->Add(std::make_shared<TQivInSubQueryConstraint>(
                 b->GetRootNode(), b->GetRootTable()->FieldByName(QStringLiteral("FOTOARK_ID")),
                 QStringLiteral("SELECT FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK WHERE ROWNUM <= 100000")));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM QIV_FELLES.PERSON PERSON, FOTO_SOLGRAN.FOTOARK FOTOARK WHERE "
                        "FOTOARK.FOTOGRAF_ID=PERSON.PERSON_ID(+) AND PERSON.NAVN IS NULL AND "
                        "substr(qiv_charutil.reverse(FOTOARK.TITTEL), 1, 200) like (select "
                        "substr(qiv_charutil.reverse('%fotograf'), 1, 200) from dual) AND (FOTOARK.FOTOARK_ID in "
                        "(SELECT FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK WHERE ROWNUM <= 100000))"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f LEFT JOIN qiv_felles.person p ON "
                        "p.person_id = f.fotograf_id WHERE p.navn IS NULL AND f.tittel LIKE '%fotograf'")},
        {"self reference in the projection, outer", 1, 101,
         [](auto& b) {
             // This key leads from FOTOARK to FOTOARK, so the table stands twice in FROM and the
             // second occurrence is FOTOARK2. The layout shows a field of the second one alone;
             // the key of the first is still added in front.
             auto main = Child(b->GetRootNode(), QStringLiteral("FOTOARK_HOVEDKORT"));
             b->SetFieldLayout(Layout(b->GetRootNode(), {{main, "TITTEL"}}));
             b->SetUseOuterJoins(true);
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID, FOTOARK2.TITTEL FROM FOTO_SOLGRAN.FOTOARK FOTOARK, "
                        "FOTO_SOLGRAN.FOTOARK FOTOARK2 WHERE FOTOARK.HOVEDKORT_ID=FOTOARK2.FOTOARK_ID(+)"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f LEFT JOIN foto_solgran.fotoark h ON "
                        "h.fotoark_id = f.hovedkort_id")},
        {"self reference with a constraint, inner", 1, 101,
         [](auto& b) {
             Customize(b);
             // The range applies to the card pointed to, FOTOARK2, and not to the root. With the
             // aliases mixed up the statement would run and give other cards.
             Constrain(b, Child(b->GetRootNode(), QStringLiteral("FOTOARK_HOVEDKORT")), QStringLiteral("FOTOARK_ID"),
                       QStringLiteral("1..3000"));
         },
         QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK2, FOTO_SOLGRAN.FOTOARK FOTOARK "
                        "WHERE FOTOARK.HOVEDKORT_ID=FOTOARK2.FOTOARK_ID AND FOTOARK2.FOTOARK_ID BETWEEN 1 AND 3000"),
         QStringLiteral("SELECT f.fotoark_id FROM foto_solgran.fotoark f JOIN foto_solgran.fotoark h ON "
                        "h.fotoark_id = f.hovedkort_id WHERE h.fotoark_id BETWEEN 1 AND 3000")},
        {"table reached twice, both outer in the projection", 3, 301,
         [](auto& b) {
             // The same two occurrences of PERSON as in the constraint case above, now wanted for
             // their columns. Each join gets its own (+), so a document missing one or both
             // persons is still listed.
             auto reg = Child(b->GetRootNode(), QStringLiteral("FYSISK_DOKUMENT_REG_AV"));
             auto korr = Child(b->GetRootNode(), QStringLiteral("FYSISK_DOKUMENT_KORR1_AV"));
             b->SetFieldLayout(Layout(b->GetRootNode(), {{reg, "NAVN"}, {korr, "NAVN"}}));
             b->SetUseOuterJoins(true);
             // Here the ORDER BY is checked as text only, because the loop over the cases sorts
             // the rows before it compares them.
             b->SetOrdering(orPrimaryKey);
         },
         QStringLiteral("SELECT FYSISK_DOKUMENT.DOKNR, PERSON2.NAVN, PERSON.NAVN FROM TOPARK.FYSISK_DOKUMENT FYSISK_DOKUMENT, "
                        "TOPARK.PERSON PERSON2, TOPARK.PERSON PERSON WHERE "
                        "FYSISK_DOKUMENT.KORREKTUR1_AV=PERSON.ID(+) AND FYSISK_DOKUMENT.REGISTRERT_AV=PERSON2.ID(+) "
                        "ORDER BY FYSISK_DOKUMENT.DOKNR"),
         QStringLiteral("SELECT d.doknr FROM topark.fysisk_dokument d LEFT JOIN topark.person r ON r.id = "
                        "d.registrert_av LEFT JOIN topark.person k ON k.id = d.korrektur1_av")},
    };
    return cases;
}

// A card without places and without photographer, so that outer and inner joins differ.
void AddCardWithoutPlacesAndPhotographer()
{
    // ON CONFLICT DO NOTHING lets this run again when the card is already there, and it is called
    // from more than one place. The texts are chosen to meet the cases: the title ends in
    // "fotograf", the description holds "Kirke", and the number 9999901 is in the list of numbers.
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO foto_solgran.fotoark (fotoark_id, tittel, motivbeskrivelse) VALUES (9999901, "
        "'Kort uten sted og fotograf', 'Kirke ved fjorden') ON CONFLICT DO NOTHING"));
}

// Tests in this suite can count on the extra card: it is put in once, before the first of them.
// Tests declared with plain TEST do not pass through here.
class QueryBuilderRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AddCardWithoutPlacesAndPhotographer(); }
};

} // namespace

// Checks each case twice: the text against the expected string, then the rows that text gives
// against those of the PostgreSQL query. EXPECT is used throughout, so one bad case does not hide
// the ones after it.
TEST(QueryBuilderText, CasesGiveTheOracleText)
{
    // This test is outside the fixture and may run alone, so it puts in the card itself.
    AddCardWithoutPlacesAndPhotographer();
    for (const auto& c : TextCases()) {
        auto b = Builder(c.application, c.rootTableID);
        c.setUp(b);
        const QString sql = b->GetSQL();
        EXPECT_EQ(sql, c.expected) << c.name;
        // Every case also runs through the layer on the demo database and gives the rows that
        // the same question in join syntax gives.
        QStringList rows;
        // If the statement throws, the test goes on with an empty list, and the SQL is printed
        // with the name of the case.
        EXPECT_NO_THROW(rows = Rows(sql)) << c.name << ": " << sql.toStdString();
        // Few cases have an ORDER BY, so both sides are put in the same text order, where "10"
        // comes before "9". Duplicates are kept: a card that a join yields twice must be there
        // twice on both sides.
        rows.sort();
        // q(v) gives the one column of the case's query the name v, whatever it was called.
        // COLLATE "C" makes the database sort plainly by character code, as the list above is
        // sorted. The outer coalesce turns the null of string_agg over no rows into an empty
        // string, which is also what an empty list joins to.
        const QString expected = KolvaneTest::AdminSelect(
            QStringLiteral("SELECT coalesce(string_agg(coalesce(v::text, ''), ',' ORDER BY coalesce(v::text, '') "
                           "COLLATE \"C\"), '') FROM (") + c.rows + QStringLiteral(") q(v)"));
        EXPECT_EQ(rows.join(u','), expected) << c.name;
    }
}

TEST_F(QueryBuilderRows, OuterJoinKeepsParentsWithoutChildren)
{
    const int all = AdminCount(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark"));
    // Picks the lowest card number that has no place link. With no such card min() is null, and
    // the assertion below stops the test.
    const QString lonely = KolvaneTest::AdminSelect(QStringLiteral(
        "SELECT min(f.fotoark_id) FROM foto_solgran.fotoark f WHERE NOT EXISTS "
        "(SELECT 1 FROM foto_solgran.fotoark_sted s WHERE s.fotoark_id = f.fotoark_id)"));
    ASSERT_FALSE(lonely.isEmpty()) << "the demo needs a card without places";
    for (bool outer : {true, false}) {
        auto b = Builder(1, 101);
        auto link = Child(b->GetRootNode(), QStringLiteral("FOTOARK_STED_FOTOARK"));
        // The link table has to be in the layout: no constraint names it, so without this column
        // it would not be joined and both rounds would give the same rows.
        b->SetFieldLayout(Layout(b->GetRootNode(), {{link, "STED_ID"}}));
        b->SetUseOuterJoins(outer);
        const QStringList ids = Rows(b->GetSQL());
        // Counts rows, not cards: a card with three places counts three times in both joins, and a
        // card with none counts once in the LEFT JOIN and not at all in the INNER JOIN.
        const int expected = AdminCount(
            QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark f %1 JOIN foto_solgran.fotoark_sted s ON "
                           "s.fotoark_id = f.fotoark_id")
                .arg(outer ? QStringLiteral("LEFT") : QStringLiteral("INNER")));
        EXPECT_EQ(ids.size(), expected) << outer;
        // The first column of each row is the card's key, so the list can be searched for the card
        // without places. It must be there in the outer round and missing in the inner one.
        EXPECT_EQ(ids.contains(lonely), outer) << lonely.toStdString();
        if (outer) {
            // An outer join gives at least one row per card: with 10 cards the list must have more
            // than 9 rows.
            EXPECT_GT(ids.size(), all - 1);
        }
    }
}

// Sets the two readings of "no name" side by side: with outer joins a missing photographer counts
// as one without a name, with inner joins it does not.
TEST_F(QueryBuilderRows, NullOnAnOuterChildKeepsItsMeaning)
{
    auto b = Builder(1, 101);
    b->SetUseOuterJoins(true);
    Customize(b);
    Constrain(b, Fotograf(b), QStringLiteral("NAVN"), QStringLiteral("#null"));
    const int expected = AdminCount(QStringLiteral(
        "SELECT count(*) FROM foto_solgran.fotoark f LEFT JOIN qiv_felles.person p ON f.fotograf_id = p.person_id "
        "WHERE p.navn IS NULL"));
    // Makes sure the comparison is not just zero against zero. The card put in by the fixture has
    // no photographer and so belongs to this count.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(RowCount(b->GetSQL()), expected);

    // The same constraint with outer joins off asks for photographers without a name only.
    b->SetUseOuterJoins(false);
    // GetSQL has left the builder in qsQueryReady. The query is begun again from the initial
    // state, and the constraint is entered anew for the second statement.
    b->SetState(qsInitial);
    Customize(b);
    Constrain(b, Fotograf(b), QStringLiteral("NAVN"), QStringLiteral("#null"));
    EXPECT_EQ(RowCount(b->GetSQL()),
              AdminCount(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark f JOIN qiv_felles.person p ON "
                                        "f.fotograf_id = p.person_id WHERE p.navn IS NULL")));
}

TEST_F(QueryBuilderRows, ConstraintTwoLevelsDownAndOrdering)
{
    // Takes the farm name used by the most place links, with ties broken by the name itself (the 1
    // is the first selected column), so the same data gives the same choice in every run.
    const QString place = KolvaneTest::AdminSelect(QStringLiteral(
        "SELECT s.gaardsnavn FROM foto_solgran.sted s JOIN foto_solgran.fotoark_sted fs ON fs.sted_id = s.sted_id "
        "WHERE s.gaardsnavn IS NOT NULL GROUP BY s.gaardsnavn ORDER BY count(*) DESC, 1 LIMIT 1"));
    ASSERT_FALSE(place.isEmpty());
    auto b = Builder(1, 101);
    b->SetUseOuterJoins(true);
    b->SetOrdering(orPrimaryKey);
    Customize(b);
    // Given in lower case to make the upper-casing of the builder do its part. The node is two
    // joins down and outer joins are on, but a value constraint makes the place itself required.
    Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), place.toLower());
    // Not sorted before the comparison, unlike in the loop over the text cases: here the order of
    // the rows is what the ORDER BY is tested on.
    const QStringList ids = Rows(b->GetSQL());
    // No coalesce is needed, because the name was found through the same joins and so belongs to
    // at least one card. A quote in the name is doubled for the SQL literal; the replacement is
    // made on a copy, since it changes the string it works on and place is const.
    const QString expected = KolvaneTest::AdminSelect(
        QStringLiteral("SELECT string_agg(f.fotoark_id::text, ',' ORDER BY f.fotoark_id) FROM foto_solgran.fotoark f "
                       "JOIN foto_solgran.fotoark_sted fs ON fs.fotoark_id = f.fotoark_id JOIN foto_solgran.sted s ON "
                       "s.sted_id = fs.sted_id WHERE upper(s.gaardsnavn) = upper('%1')")
            .arg(QString(place).replace(u'\'', QStringLiteral("''"))));
    EXPECT_EQ(ids.join(u','), expected);
}

TEST(QueryBuilder, StateMachineKeepsOrEmptiesTheConstraints)
{
    auto b = Builder(1, 101);
    Customize(b);
    Constrain(b, b->GetRootNode(), QStringLiteral("TITTEL"), QStringLiteral("Bryllup"));
    // Setting the state the builder already has is no new query, so the constraint just added
    // stays.
    b->SetState(qsCustomizingQuery);
    EXPECT_EQ(b->GetQueryConstraints()->Count(), 1);
    // Called for its effect: making the statement moves the builder to qsQueryReady, and it is the
    // step from there back to customizing that empties the list.
    b->GetSQL();
    EXPECT_EQ(b->GetState(), qsQueryReady);
    b->SetState(qsCustomizingQuery);
    EXPECT_EQ(b->GetQueryConstraints()->Count(), 0);
}

TEST(QueryBuilder, NodeMadeAfterTheTreeJoinsItAndGetsAnAlias)
{
    auto b = Builder(1, 101);
    const int before = b->GetAllNodes()->Count();
    // A second node for the photographer, made by a related-table lookup after the tree was built.
    auto node = b->GetRootNode()->GetNodeForRelatedTable(Table(1, 111), false);
    EXPECT_EQ(node->GetTable()->ID(), 111);
    EXPECT_EQ(b->GetAllNodes()->Count(), before + 1);
    // Internal IDs run on from those of the tree: with 8 nodes before, the new one is number 9.
    EXPECT_EQ(node->GetInternalID(), before + 1);
    Customize(b);
    Constrain(b, node, QStringLiteral("NAVN"), QStringLiteral("Olsen"));
    const QString sql = b->GetSQL();
    EXPECT_FALSE(node->GetAliasName().isEmpty());
    // The join must be written with the new node's own alias and not with that of the first
    // photographer node, which is another occurrence of the same table.
    EXPECT_TRUE(sql.contains(QStringLiteral("FOTOARK.FOTOGRAF_ID=") + node->GetAliasName() +
                             QStringLiteral(".PERSON_ID")))
        << sql.toStdString();
    EXPECT_NO_THROW(Rows(sql));

    // A node of another tree is refused, never written with an empty alias as ".NAVN".
    auto other = Builder(1, 101);
    // The GetSQL above left the query ready, so this empties the list, and the constraint added
    // next is the one that makes the statement fail.
    Customize(b);
    // The node has the same table and key as one in this builder's tree, yet it is another object.
    // What counts is which tree the node belongs to, not what it stands for.
    Constrain(b, Fotograf(other), QStringLiteral("NAVN"), QStringLiteral("Olsen"));
    EXPECT_NE(ErrorOf([&] { b->GetSQL(); }), QStringLiteral("<no error>"));
    // A constraint written on its own for a node that never got an alias says so.
    auto lone = std::make_shared<TQivSimpleStringConstraint>(Fotograf(other), Table(1, 111)->FieldByName(QStringLiteral("NAVN")),
                                                             QStringLiteral("Olsen"));
    EXPECT_TRUE(ErrorOf([&] { lone->GetSQLConstraint(); }).contains(QStringLiteral("alias")));
}

TEST(QueryBuilder, EmptyProjectionGivesAClearError)
{
    auto b = Builder(1, 101);
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    layout->SetRootNode(b->GetRootNode());
    b->SetFieldLayout(layout);
    // The key is added to an empty layout of a table with a key ...
    EXPECT_EQ(b->GetSQL(), QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK"));
    // ... a table without a key has nothing to show.
    auto linkBuilder = Builder(1, 106);
    // Built by hand like the one above: a root node but no fields. The difference in outcome comes
    // from the table alone.
    auto linkLayout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    linkLayout->SetRootNode(linkBuilder->GetRootNode());
    linkBuilder->SetFieldLayout(linkLayout);
    EXPECT_TRUE(ErrorOf([&] { linkBuilder->GetSQL(); }).startsWith(QStringLiteral("Resultatoppsettet har ingen felt")));
}

// An ordering that cannot be made fails the statement instead of leaving its ORDER BY out.
TEST(QueryBuilder, AnOrderingThatCannotBeMadeIsReported)
{
    auto b = Builder(1, 101);
    b->SetOrdering(orFieldName);
    // The text is no field of the table, so it must not reach the ORDER BY. The message repeats it
    // whole, which shows the user what was refused.
    b->SetOrderByFieldname(QStringLiteral("TITTEL; drop table x"));
    EXPECT_EQ(ErrorOf([&] { b->GetSQL(); }), QStringLiteral("Ugyldig sorteringsfelt: TITTEL; drop table x"));

    auto keyless = Builder(1, 106);
    // The table has no key that could be selected by itself, so the layout gives the statement a
    // column. Then it is the ordering that fails, and not an empty select list.
    keyless->SetFieldLayout(Layout(keyless->GetRootNode(), {{keyless->GetRootNode(), "STED_ID"}}));
    keyless->SetOrdering(orPrimaryKey);
    EXPECT_TRUE(ErrorOf([&] { keyless->GetSQL(); }).startsWith(QStringLiteral("Kan ikke sortere etter primærnøkkelen")))
        << ErrorOf([&] { keyless->GetSQL(); }).toStdString();
}

TEST(QueryBuilder, AliasOfATableNamedLikeANumberedOne)
{
    // Tables X and X2 beside two occurrences of X: the second X must not be called X2 twice.
    auto model = TQIVMetaData::Create();
    // Makes a table in memory with the one field ID as its key. Field IDs come from the table's ID
    // (101, 201 and 301), clear of the key columns, which are numbered from 501.
    auto make = [&](const char* name, int id) {
        auto* t = model->CreateTable(QString::fromLatin1(name));
        t->SetID(id);
        t->CreateField(QStringLiteral("ID"))->SetID(id * 100 + 1);
        t->PrimaryKey()->AddFieldName(QStringLiteral("ID"));
        t->SetFieldsFullyRead();
        return t;
    };
    auto* r = make("S.R", 1);
    auto* x = make("S.X", 2);
    auto* x2 = make("S.X2", 3);
    int fieldID = 500;
    // Adds a column to R and a foreign key from it to the target's ID. The column must exist
    // before the key can pair it, and the pair is added before the key goes to the model. Column
    // and key share a number, 501 for A and K1.
    auto key = [&](const char* name, const char* column, TQivMetaData_Table* to) {
        auto* f = r->CreateField(QString::fromLatin1(column));
        f->SetID(++fieldID);
        auto* k = new TQivMetaData_ForeignKey(QString::fromLatin1(name), model.get());
        k->Setup(fieldID, r, to, false);
        k->FieldPairs()->Add(f, to->FieldByName(QStringLiteral("ID")));
        model->AddForeignKey(k);
    };
    key("K1", "A", x);
    key("K2", "B", x);
    key("K3", "C", x2);
    // Comes after the last key and before the builder, whose tree is laid out from these
    // relations.
    model->BuildRelations();
    auto b = std::make_shared<TQivQueryBuilder>(model, r);
    // The text is not looked at here; the call is made because it hands out the aliases read
    // below.
    b->GetSQL();
    QStringList aliases;
    for (int i = 0; i < b->GetAllNodes()->Count(); ++i)
        aliases << b->GetAllNodes()->GetItem(i)->GetAliasName();
    // Traced in node order: R and the first X keep their names, the second X gets a number and
    // becomes X2. That takes the name of the table X2, which must therefore be numbered in turn
    // and becomes X22.
    EXPECT_EQ(aliases, (QStringList{"R", "X", "X2", "X22"}));
    Customize(b);
    // Starts at 1 to pass over the root. Each of the three children gets a constraint, because a
    // node that nothing asks for is left out of the statement and its alias would not be seen
    // there.
    for (int i = 1; i < 4; ++i)
        Constrain(b, b->GetAllNodes()->GetItem(i), QStringLiteral("ID"), QStringLiteral("7"));
    EXPECT_EQ(b->GetSQL(),
              QStringLiteral("SELECT R.ID FROM S.X X, S.R R, S.X X2, S.X2 X22 WHERE R.A=X.ID AND R.B=X2.ID AND "
                             "R.C=X22.ID AND X.ID = 7 AND X2.ID = 7 AND X22.ID = 7"));
}

TEST(QueryBuilder, QueryXMLToSQLOfAnUnknownTable)
{
    // The table is looked up before the query can mean anything, so the message is about the
    // unknown ID and not about the empty XML.
    EXPECT_EQ(ErrorOf([] { QivQueryXMLToSQL(Model(1), 99999, QStringLiteral("<Query/>")); }),
              QStringLiteral("Klarte ikke finne metatabell med id: 99999"));
}

TEST(TableTree, PathExpressionsAndRelatedTables)
{
    auto model = TQIVMetaData::Create();
    // Shared by both lambdas, so every field gets a number of its own: A has 1 and 2, B has 3 and
    // 4, and the key columns B1 and B2 get 5 and 6.
    int fieldID = 0;
    auto make = [&](const char* name, int id) {
        auto* t = model->CreateTable(QString::fromLatin1(name));
        t->SetID(id);
        t->CreateField(QStringLiteral("ID"))->SetID(++fieldID);
        t->CreateField(QStringLiteral("NAVN"))->SetID(++fieldID);
        t->PrimaryKey()->AddFieldName(QStringLiteral("ID"));
        t->SetFieldsFullyRead();
        return t;
    };
    auto* a = make("A", 1);
    auto* b = make("B", 2);
    // Like the helper in the alias test, but the table the key starts from is a parameter too. The
    // column's number is used for the key as well.
    auto key = [&](const char* name, TQivMetaData_Table* from, const char* column, TQivMetaData_Table* to) {
        auto* f = from->CreateField(QString::fromLatin1(column));
        f->SetID(++fieldID);
        auto* k = new TQivMetaData_ForeignKey(QString::fromLatin1(name), model.get());
        k->Setup(fieldID, from, to, false);
        k->FieldPairs()->Add(f, to->FieldByName(QStringLiteral("ID")));
        model->AddForeignKey(k);
    };
    key("A_B1", a, "B1", b);
    key("A_B2", a, "B2", b);
    model->BuildRelations();
    auto builder = std::make_shared<TQivQueryBuilder>(model, a);
    auto root = builder->GetRootNode();
    // Two keys to the same table give two children; a step straight back is never taken.
    ASSERT_EQ(root->GetNextNodes()->Count(), 2);
    // The keys of B lead back to A, where the tree has just come from. Following them would make
    // the tree grow without end.
    EXPECT_EQ(root->GetNextNodes()->GetItem(0)->GetNextNodes()->Count(), 0);
    builder->GetSQL();
    EXPECT_EQ(root->GetNextNodes()->GetItem(1)->GetAliasName(), QStringLiteral("B2"));

    // A dot is followed by the name of a key column, so A.B2 picks the second of the two keys
    // without doubt. The very node of the tree is returned, not a copy.
    EXPECT_EQ(root->GetNodeForPath(QStringLiteral("A.B2"), true).get(), root->GetNextNodes()->GetItem(1).get());
    // A path with no step after the dot ends where it began.
    EXPECT_EQ(root->GetNodeForPath(QStringLiteral("A."), true).get(), root.get());
    // NAVN is a real field of A but no key column, so there is nowhere to go from it. A name that
    // is no field at all gets another message, as the next check shows.
    EXPECT_EQ(ErrorOf([&] { root->GetNodeForPath(QStringLiteral("A.NAVN"), true); }),
              QStringLiteral("Feltet NAVN i sti-uttrykket: A.NAVN synes ikke å være et \"singulært\" fremmednøkkelfelt, "
                             "som det må være for å brukes i sti-uttrykk."));
    EXPECT_EQ(ErrorOf([&] { root->GetNodeForPath(QStringLiteral("A.X"), true); }),
              QStringLiteral("Ugyldig sti-uttrykk: Feltet \"X\" finnes ikke i tabellen: \"A.\r\n\r\nSti-uttrykket var: A.X"));
    // An arrow is followed by a table name, which says nothing about the key. With two keys from A
    // to B the path is ambiguous and is refused rather than settled by taking the first.
    EXPECT_EQ(ErrorOf([&] { root->GetNodeForPath(QStringLiteral("A->B"), true); }),
              QStringLiteral("Det må finnes nøyaktig én fremmednøkkel mellom tabellene: A og B , men istedet ble: 2 "
                             "funnet. Sti-uttrykk: A->B"));
    EXPECT_EQ(ErrorOf([&] { root->GetNodeForPath(QStringLiteral("A..B1"), true); }),
              QStringLiteral("Syntax feil i Sti-uttrykk: A..B1"));
    EXPECT_EQ(ErrorOf([&] { root->GetNodeForPath(QStringLiteral("Q.B1"), true); }),
              QStringLiteral("Fant ikke tabellnavnet: Q referrert i sti-uttrykket: Q.B1"));
    // The separators are kept as items of the list. A lone > is read as ->, while a lone hyphen
    // belongs to the name, so C-D stays in one piece.
    EXPECT_EQ(TQIVPathExpressionCompiler::SplitPath(QStringLiteral("A.B1->B>C-D")),
              (QStringList{"A", ".", "B1", "->", "B", "->", "C-D"}));

    // A related-table lookup without reuse makes a new node (first key), which joins the tree.
    const int before = builder->GetAllNodes()->Count();
    auto extra = root->GetNodeForRelatedTable(b, false);
    // Where a path expression refuses two possible keys, this lookup takes the first one.
    EXPECT_EQ(extra->GetPrevJoin()->GetForeignKey()->Name(), QStringLiteral("A_B1"));
    EXPECT_EQ(builder->GetAllNodes()->Count(), before + 1);
    // With reuse allowed the child from the first key is returned, not the extra node, though both
    // stand for B along the same key.
    EXPECT_EQ(root->GetNodeForRelatedTable(b, true).get(), root->GetNextNodes()->GetItem(0).get());
    // The search also looks upwards: from the extra node the table A is found in its parent, which
    // is the root.
    EXPECT_EQ(extra->GetNodeForRelatedTable(a, true).get(), root.get());
    // The table C is made inside the call and gets no keys, so there is nothing to join it by.
    EXPECT_EQ(ErrorOf([&] { extra->GetNodeForRelatedTable(make("C", 3), false); }),
              QStringLiteral("Ingen fremmednøkkel mellom B og C"));
}

TEST(TableTree, JoinsOfTheDemoTree)
{
    auto b = Builder(1, 101);
    auto photographer = Fotograf(b);
    auto link = Child(b->GetRootNode(), QStringLiteral("FOTOARK_STED_FOTOARK"));
    auto place = Child(link, QStringLiteral("FOTOARK_STED_STED"));
    // A node reached along a key that points to it bears the key's name; one reached backwards
    // the table's.
    EXPECT_EQ(photographer->GetDisplayName(), QStringLiteral("Fotograf"));
    EXPECT_EQ(link->GetDisplayName(), link->GetTable()->DisplayName());
    // A card may lack a photographer and a place; a place link always has its place.
    auto optional = [](const QivRef<IQivTableNode>& n) {
        // The question is answered by the implementation class, so the join is cast from its
        // interface. It belongs to the step from the parent, so the helper is for nodes other than
        // the root.
        return dynamic_cast<TQivTableJoinBase*>(n->GetPrevJoin().get())->IsOptionalJoin();
    };
    EXPECT_TRUE(optional(photographer));
    EXPECT_TRUE(optional(link));
    EXPECT_FALSE(optional(place));
    // The join is written from the parent, whichever way its key points; "(+)" on the child.
    b->GetSQL();
    // Set by hand on this one join, after GetSQL has given the nodes their aliases. The text of
    // the next join down, checked below, shows that the setting does not spread.
    link->GetPrevJoin()->SetIsOuterJoin(true);
    EXPECT_EQ(link->GetPrevJoin()->GetSQL(), QStringLiteral("FOTOARK.FOTOARK_ID=FOTOARK_STED3.FOTOARK_ID(+)"));
    EXPECT_EQ(place->GetPrevJoin()->GetSQL(), QStringLiteral("FOTOARK_STED3.STED_ID=STED7.STED_ID"));
    // A join made from a foreign key has its field pairs from that key, so adding one by hand is
    // an internal error, raised before the null arguments matter.
    EXPECT_EQ(ErrorOf([&] { place->GetPrevJoin()->AddNewFieldPair(nullptr, nullptr); }),
              QivInternalErrorText(QStringLiteral("not meant to be called."),
                                   QStringLiteral("TQivTableJoin_ForeignKey.AddNewFieldPair")));
    // A lookup of a related table finds the node already there.
    EXPECT_EQ(b->GetRootNode()->GetNodeForRelatedTable(photographer->GetTable(), true).get(), photographer.get());
    EXPECT_EQ(place->GetNodeForRelatedTable(link->GetTable(), true).get(), link.get());
}

TEST(QueryBuilder, ANewRootLetsTheOldTreeGo)
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    // Weak pointers, so that the test itself does not keep the tree alive. The same goes for the
    // lock() below, whose strong reference ends with its statement.
    std::weak_ptr<IQivTableNode> oldRoot = b->GetRootNode();
    std::weak_ptr<IQivTableNode> oldLeaf =
        Child(Child(b->GetRootNode(), QStringLiteral("FOTOARK_STED_FOTOARK")), QStringLiteral("FOTOARK_STED_STED"));
    b->SetState(qsCustomizingQuery);
    Constrain(b, oldLeaf.lock(), QStringLiteral("GAARDSNAVN"), QStringLiteral("Nes"));
    b->GetSQL(); // aliases, closures and joins hold nodes of the tree too
    b->SetRootTable(Table(1, 111));
    EXPECT_TRUE(oldRoot.expired());
    EXPECT_TRUE(oldLeaf.expired());
    // The builder starts afresh on the new root.
    EXPECT_EQ(b->GetQueryConstraints()->Count(), 0);
    // The list of nodes must be refilled too: its first entry is the new root and not one left
    // over from the old tree.
    EXPECT_EQ(b->GetAllNodes()->GetItem(0).get(), b->GetRootNode().get());
    EXPECT_EQ(b->GetSQL(), QStringLiteral("SELECT PERSON.PERSON_ID FROM QIV_FELLES.PERSON PERSON"));
    EXPECT_GT(RowCount(b->GetSQL()), 0);
    std::weak_ptr<IQivTableNode> newRoot = b->GetRootNode();
    // The new tree has been used for a statement as well, so freeing the builder must undo what
    // GetSQL set up, just as the change of root did.
    b.reset();
    EXPECT_TRUE(newRoot.expired());
}

TEST(QueryBuilder, ALayoutBuiltOnTheTreeKeepsItWhenTheBuilderLetsGo)
{
    // Whether the builder takes another root or is freed, a layout that still holds the tree
    // keeps it whole.
    for (bool freeTheBuilder : {false, true}) {
        auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
        QivRef<IQivTableNode> root = b->GetRootNode();
        QivRef<IQivTableNode> sted =
            Child(Child(root, QStringLiteral("FOTOARK_STED_FOTOARK")), QStringLiteral("FOTOARK_STED_STED"));
        auto layout = Layout(root, {{root, "TITTEL"}, {sted, "GAARDSNAVN"}});
        b->SetFieldLayout(layout);
        b->GetSQL();
        // Taken while the builder still has the tree, as the measure for what the layout must be
        // able to write after the builder has let go.
        const QString xml = layout->GetXML();
        std::weak_ptr<IQivTableNode> weakRoot = root, weakSted = sted;
        // The test's own strong references must go, or they would keep the tree and the checks
        // below would prove nothing about the layout.
        root.reset();
        sted.reset();
        if (freeTheBuilder)
            b.reset();
        else
            b->SetRootTable(Table(1, 111));
        ASSERT_FALSE(weakSted.expired()) << freeTheBuilder;
        // Two steps up from the place lead through the link to the root. This shows that the
        // parents are alive as well, and not just the nodes the layout has fields on.
        EXPECT_EQ(weakSted.lock()->GetPrevNode()->GetPrevNode().get(), weakRoot.lock().get()) << freeTheBuilder;
        EXPECT_EQ(layout->GetXML(), xml) << freeTheBuilder;
        // After a change of root the builder still holds the layout, so it must give it up before
        // the reset below can free the tree. In the other round the builder is already gone and
        // must not be touched.
        if (!freeTheBuilder)
            b->SetFieldLayout(nullptr);
        // and the tree goes with the layout
        layout.reset();
        EXPECT_TRUE(weakSted.expired()) << freeTheBuilder;
        EXPECT_TRUE(weakRoot.expired()) << freeTheBuilder;
    }
}

TEST(QueryBuilder, TreesGoWithTheirLastHolder)
{
    // A tree held by nothing but its own nodes is freed, however it was built and used.
    std::weak_ptr<IQivTableNode> root, leaf;
    {
        auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
        root = b->GetRootNode();
        leaf = Sted(b);
        Constrain(b, leaf.lock(), QStringLiteral("GAARDSNAVN"), QStringLiteral("Nes"));
        // The layout is handed over without being kept here, so it lives and dies with the builder
        // although it holds nodes of the same tree.
        b->SetFieldLayout(Layout(b->GetRootNode(), {{b->GetRootNode(), "TITTEL"}, {Fotograf(b), "NAVN"}}));
        b->GetSQL();
        // a node made after the tree was built
        ASSERT_TRUE(leaf.lock()->GetNodeForRelatedTable(Table(1, 103), false));
        // The tree must be alive as long as the builder is; otherwise the checks after the block
        // would pass for a tree that was lost too early.
        ASSERT_FALSE(root.expired());
    }
    // The block has ended and the builder with it. A ring of strong references between parents,
    // children, joins or constraints would keep these nodes from expiring.
    EXPECT_TRUE(leaf.expired());
    EXPECT_TRUE(root.expired());
}
