// The SQL assembler of the pickers: the statements each kind of piece gives, as a table of cases,
// and that what the user types never becomes statement text: it is bound, or read as a number.
#include "support/FakeInteraction.h"
#include "viewers/L1DOAQueryBuilder.h"

#include "platform/common/QivException.h"

#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

namespace {

using TBinds = QVector<QPair<QString, QVariant>>;

// A builder over the place register with two optional tables behind it: MUNICIPALITY joined to
// STED, and COUNTY joined to MUNICIPALITY.
void Places(TCustomQueryBuilder& b)
{
    b.CreateBasisAlias(QStringLiteral("STED"), QStringLiteral("STED"));
    // The last argument names the alias the join leans on. K leans on STED and F leans on K, so a
    // piece that uses F brings in both joins; the chained case below gets KOMMUNE K in its FROM
    // without asking for K.
    b.CreateNonBasisAlias(QStringLiteral("K"), QStringLiteral("KOMMUNE"), QStringLiteral("K.NAVN=STED.KOMMUNE"),
                          QStringLiteral("STED"));
    b.CreateNonBasisAlias(QStringLiteral("F"), QStringLiteral("FYLKE"), QStringLiteral("F.NR=K.FYLKE_NR"),
                          QStringLiteral("K"));
}

// Runs the step and gives the text of the Exception it throws, or an empty string when it ends
// normally. Exceptions of other types pass through and fail the test, so an empty result is not
// mistaken for them.
QString Message(const std::function<void()>& AStep)
{
    try {
        AStep();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(QueryBuilder, StatementsOfEachPiece)
{
    // Each row builds on a fresh builder set up by Places and states the whole statement it must
    // give, not a fragment, so an extra join, bracket or condition shows as a failure.
    const struct {
        const char* what;
        std::function<void(TDOAQueryBuilder&)> build;
        QString select;
        // Empty unless the row says otherwise, and compared all the same: a row without binds also
        // asserts that the builder bound nothing. The interval rows rely on this, as their numbers
        // stand in the statement itself.
        TBinds binds = {};
    } cases[] = {
        {"only the basis alias", [](TDOAQueryBuilder&) {}, QStringLiteral("SELECT * FROM STED STED")},
        {"text filter: the text is bound as typed",
         [](TDOAQueryBuilder& b) { b.AddFilterExpression_Text(QStringLiteral("NASJON"), QStringLiteral("O'Brien "), QStringLiteral("STED")); },
         QStringLiteral("SELECT * FROM STED STED WHERE NASJON=:QB_VERDI1"),
         {{QStringLiteral("QB_VERDI1"), QStringLiteral("O'Brien ")}}},
        {"the same filter twice stands once",
         [](TDOAQueryBuilder& b) {
             // Without case sensitivity the value is upper-cased before it is bound, so nord% and
             // NORD% give the same condition and the same value. The second call must leave
             // neither a second condition nor a QB_VERDI2.
             b.AddFilterExpression_Like(QStringLiteral("FYLKE"), QStringLiteral("nord%"), QStringLiteral("STED"));
             b.AddFilterExpression_Like(QStringLiteral("FYLKE"), QStringLiteral("NORD%"), QStringLiteral("STED"));
         },
         QStringLiteral("SELECT * FROM STED STED WHERE Upper(FYLKE) LIKE :QB_VERDI1"),
         {{QStringLiteral("QB_VERDI1"), QStringLiteral("NORD%")}}},
        {"like, case sensitive",
         [](TDOAQueryBuilder& b) {
             // The switch changes both sides of the comparison: the column stands without Upper()
             // and the text keeps its case. The apostrophe in Nord'land needs no doubling, since
             // the value is bound.
             b.SetCaseSensitive(true);
             b.AddFilterExpression_Like(QStringLiteral("FYLKE"), QStringLiteral("Nord'land"), QStringLiteral("STED"));
         },
         QStringLiteral("SELECT * FROM STED STED WHERE FYLKE LIKE :QB_VERDI1"),
         {{QStringLiteral("QB_VERDI1"), QStringLiteral("Nord'land")}}},
        {"like with wildcards at both ends",
         [](TDOAQueryBuilder& b) { b.AddFilterExpression_LikeStarStar(QStringLiteral("F"), QStringLiteral(" ab "), QStringLiteral("STED")); },
         QStringLiteral("SELECT * FROM STED STED WHERE Upper(F) LIKE :QB_VERDI1"), {{QStringLiteral("QB_VERDI1"), QStringLiteral("%AB%")}}},
        {"like star keeps a wildcard typed",
         [](TDOAQueryBuilder& b) { b.AddFilterExpression_LikeStar(QStringLiteral("F"), QStringLiteral("ab%"), QStringLiteral("STED")); },
         QStringLiteral("SELECT * FROM STED STED WHERE Upper(F) LIKE :QB_VERDI1"), {{QStringLiteral("QB_VERDI1"), QStringLiteral("AB%")}}},
        {"case-sensitive like, upper-cased on request",
         [](TDOAQueryBuilder& b) {
             // The true upper-cases the value alone: " ab " is trimmed and bound as AB, while the
             // column stays bare F. Rows stored in lower case are therefore not matched, unlike
             // with the plain like filter above.
             b.AddFilterExpression_CaseSensitiveLike(QStringLiteral("F"), QStringLiteral(" ab "), true, QStringLiteral("STED"));
         },
         QStringLiteral("SELECT * FROM STED STED WHERE F LIKE :QB_VERDI1"), {{QStringLiteral("QB_VERDI1"), QStringLiteral("AB")}}},
        {"empty values add nothing",
         [](TDOAQueryBuilder& b) {
             // Blanks count as empty, just as a null string does, and the result false tells the
             // caller that no condition was added. These checks run while the row's build step is
             // called, before the statement is compared.
             EXPECT_FALSE(b.AddFilterExpression_Text(QStringLiteral("A"), QStringLiteral("  "), QStringLiteral("STED")));
             EXPECT_FALSE(b.AddFilterExpression_Like(QStringLiteral("A"), QString(), QStringLiteral("STED")));
             EXPECT_FALSE(b.AddFilterExpression_Date(QStringLiteral("A"), QStringLiteral(" "), QStringLiteral("STED")));
             // An interval is left out only when both its ends are blank; the rows further down
             // show that one end is enough to give a condition.
             EXPECT_FALSE(b.AddPointInIntervalFilter(QStringLiteral("A"), QStringLiteral(" "), QString(), QStringLiteral("STED")));
             EXPECT_FALSE(b.AddIntervalIntersectionFilter(QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral(" "), QStringLiteral("STED")));
         },
         QStringLiteral("SELECT * FROM STED STED")},
        {"date filter: the date read, with an explicit format",
         [](TDOAQueryBuilder& b) { b.AddFilterExpression_Date(QStringLiteral("DATO"), QStringLiteral("3.4.1950"), QStringLiteral("STED")); },
         QStringLiteral("SELECT * FROM STED STED WHERE DATO=TO_DATE(:QB_VERDI1, 'DD.MM.YYYY')"),
         {{QStringLiteral("QB_VERDI1"), QStringLiteral("03.04.1950")}}},
        {"point in interval, decimal comma, only a minimum",
         [](TDOAQueryBuilder& b) { b.AddPointInIntervalFilter(QStringLiteral("GNR"), QStringLiteral(" 1,5 "), QString(), QStringLiteral("STED")); },
         QStringLiteral("SELECT * FROM STED STED WHERE ((1.5 <= GNR))")},
        {"point in interval, only a maximum",
         [](TDOAQueryBuilder& b) { b.AddPointInIntervalFilter(QStringLiteral("GNR"), QString(), QStringLiteral("20"), QStringLiteral("STED")); },
         QStringLiteral("SELECT * FROM STED STED WHERE ((GNR <= 20))")},
        {"point in interval, both",
         [](TDOAQueryBuilder& b) { b.AddPointInIntervalFilter(QStringLiteral("GNR"), QStringLiteral("-2"), QStringLiteral(".5"), QStringLiteral("STED")); },
         QStringLiteral("SELECT * FROM STED STED WHERE (((-2 <= GNR) and (GNR <= .5)))")},
        {"interval intersection, both ends",
         [](TDOAQueryBuilder& b) {
             // FRA has no alias of its own and gets the STED. of the last argument, while K.TIL is
             // kept as written. The three parts catch a row that starts inside, ends inside or
             // covers the whole range: a row from 1890 to 1960 has neither end within 1900 to
             // 1950.5, but passes the third, as 1890 <= 1900 and 1950.5 <= 1960.
             b.AddIntervalIntersectionFilter(QStringLiteral("FRA"), QStringLiteral("K.TIL"), QStringLiteral("1900"), QStringLiteral("1950,5"), QStringLiteral("STED"));
         },
         QStringLiteral("SELECT * FROM STED STED WHERE (((1900 <= STED.FRA) and (STED.FRA <= 1950.5)) or ((1900 <= K.TIL) and "
                        "(K.TIL <= 1950.5)) or ((STED.FRA <= 1900) and (1950.5 <= K.TIL)))")},
        {"interval intersection, only the start",
         [](TDOAQueryBuilder& b) {
             // With no upper limit it is enough that either end lies at or after 1900. A row from
             // 1890 to 1910 fails on its start but passes on its end, 1900 <= 1910.
             b.AddIntervalIntersectionFilter(QStringLiteral("FRA"), QStringLiteral("TIL"), QStringLiteral("1900"), QString(), QStringLiteral("STED"));
         },
         QStringLiteral("SELECT * FROM STED STED WHERE ((1900 <= STED.FRA) or (1900 <= STED.TIL))")},
        {"interval intersection, only the end",
         [](TDOAQueryBuilder& b) {
             // The mirror of the row above: a row from 1940 to 1960 passes on its start, 1940 <=
             // 1950, though it ends later.
             b.AddIntervalIntersectionFilter(QStringLiteral("FRA"), QStringLiteral("TIL"), QString(), QStringLiteral("1950"), QStringLiteral("STED"));
         },
         QStringLiteral("SELECT * FROM STED STED WHERE ((STED.FRA <= 1950) or (STED.TIL <= 1950))")},
        {"a chain of joined aliases: joins before filters",
         [](TDOAQueryBuilder& b) {
             // The filter on STED is added first, yet the joins must come before it in the WHERE.
             // The bind numbers follow the order of the filters, so Norge stays QB_VERDI1 however
             // many joins are put in front.
             b.AddFilterExpression_Text(QStringLiteral("NASJON"), QStringLiteral("Norge"), QStringLiteral("STED"));
             b.AddFilterExpression_Text(QStringLiteral("F.NAVN"), QStringLiteral("Troms"), QStringLiteral("F"));
         },
         QStringLiteral("SELECT * FROM STED STED, FYLKE F, KOMMUNE K WHERE F.NR=K.FYLKE_NR AND K.NAVN=STED.KOMMUNE AND "
                        "NASJON=:QB_VERDI1 AND F.NAVN=:QB_VERDI2"),
         {{QStringLiteral("QB_VERDI1"), QStringLiteral("Norge")}, {QStringLiteral("QB_VERDI2"), QStringLiteral("Troms")}}},
        {"select fields mark their aliases, ordering",
         [](TDOAQueryBuilder& b) {
             // K.NAVN and k.navn differ only in case and are selected once, in the spelling that
             // came first. Naming K in a field is enough to bring in KOMMUNE and its join, with no
             // filter on it.
             b.AddSelectFields({QStringLiteral("STED.STED_ID"), QStringLiteral("K.NAVN"), QStringLiteral("k.navn")});
             // The last argument is true for ascending, which adds no word, and false for DESC.
             // The fields keep the order they were added in, because that order decides the
             // sorting.
             b.AddOrderBy(QStringLiteral("K.NAVN"), QStringLiteral("K"), false);
             b.AddOrderBy(QStringLiteral("STED_ID"), QStringLiteral("STED"), true);
         },
         QStringLiteral("SELECT STED.STED_ID, K.NAVN FROM STED STED, KOMMUNE K WHERE K.NAVN=STED.KOMMUNE Order by K.NAVN DESC , STED_ID")},
        {"row id",
         [](TDOAQueryBuilder& b) {
             // With no select fields given, the row id is put in front and the star is tied to its
             // alias, giving STED.* where the other rows have a bare star.
             b.SetIncludeRowID(true);
             b.SetRowIDTableAlias(QStringLiteral("STED"));
         },
         QStringLiteral("SELECT STED.rowid, STED.* FROM STED STED")},
        {"context field: the text is bound",
         [](TDOAQueryBuilder& b) { b.AddContextField(QStringLiteral("NAVN"), QStringLiteral("a')>0 or 1=1 --"), QStringLiteral("STED")); },
         QStringLiteral("SELECT * FROM STED STED WHERE Contains(STED.NAVN, :QB_VERDI1)>0"),
         {{QStringLiteral("QB_VERDI1"), QStringLiteral("a')>0 or 1=1 --")}}},
    };
    for (const auto& c : cases) {
        // The builder gathers state, so it is made anew for each row; otherwise filters would pile
        // up and the numbering would not begin at QB_VERDI1 again.
        TDOAQueryBuilder b;
        Places(b);
        c.build(b);
        EXPECT_EQ(b.SQLSelectQuery(), c.select) << c.what;
        // Name, value and position of each pair all count here, so a value bound under the wrong
        // number fails even when the statement is right.
        EXPECT_EQ(b.BindValues(), c.binds) << c.what;
    }
}

// Takes one builder through its life: counting without filters, counting with a joined filter,
// emptying the query and at last dropping the aliases. The steps build on each other, so their
// order matters.
TEST(QueryBuilder, CountsAndLists)
{
    TDOAQueryBuilder b;
    Places(b);
    EXPECT_EQ(b.SQLRowCountQuery(), QStringLiteral("SELECT COUNT(*) FROM STED STED"));
    b.AddFilterExpression_Like(QStringLiteral("K.NAVN"), QStringLiteral("tromsø"), QStringLiteral("K"));
    EXPECT_EQ(b.SQLFromList(), QStringLiteral("STED STED, KOMMUNE K"));
    // The alias is matched without regard to case: k takes KOMMUNE K out of the list returned. The
    // count below still has it, so the builder itself is not changed.
    EXPECT_EQ(b.GetSQLFromListMinusAlias(QStringLiteral("k")), QStringLiteral("STED STED"));
    // The list comes without the word WHERE, and the join stands before the filter just as in the
    // full statement.
    EXPECT_EQ(b.SQLWhereList(), QStringLiteral("K.NAVN=STED.KOMMUNE AND Upper(K.NAVN) LIKE :QB_VERDI1"));
    EXPECT_EQ(b.SQLRowCountQuery(),
              QStringLiteral("SELECT COUNT(*) FROM STED STED, KOMMUNE K WHERE K.NAVN=STED.KOMMUNE AND Upper(K.NAVN) LIKE :QB_VERDI1"));
    // The field goes into COUNT(DISTINCT ...) as written, while FROM and WHERE are the same as for
    // the plain row count, so the two counts cover the same rows.
    EXPECT_EQ(b.GetDistinctCountQuery(QStringLiteral("STED.FYLKE")),
              QStringLiteral("SELECT COUNT(DISTINCT STED.FYLKE) FROM STED STED, KOMMUNE K WHERE K.NAVN=STED.KOMMUNE AND "
                             "Upper(K.NAVN) LIKE :QB_VERDI1"));
    // The names come in alphabetical order, not in the order of Places, which registered STED
    // first. F is listed although nothing has used it.
    EXPECT_EQ(b.RegisteredAliases(), (QStringList{QStringLiteral("F"), QStringLiteral("K"), QStringLiteral("STED")}));
    // Emptying the query drops the filter, its bind and the use of K, but keeps the registered
    // aliases, so new filters can be added at once. Only ResetAliasStructure removes the aliases.
    b.ResetQuery();
    EXPECT_EQ(b.SQLSelectQuery(), QStringLiteral("SELECT * FROM STED STED"));
    EXPECT_TRUE(b.BindValues().isEmpty());
    EXPECT_TRUE(b.HasAliasStructure());
    b.ResetAliasStructure();
    EXPECT_FALSE(b.HasAliasStructure());

    // The base class differs in two ways: the table name sted.db is put in double quotes, and the
    // wildcard put at both ends is a star, so ab is bound as *AB* where TDOAQueryBuilder binds
    // %AB%.
    TCustomQueryBuilder paradox;
    paradox.CreateBasisAlias(QStringLiteral("S"), QStringLiteral("sted.db"));
    paradox.AddFilterExpression_LikeStarStar(QStringLiteral("F"), QStringLiteral("ab"), QStringLiteral("S"));
    EXPECT_EQ(paradox.SQLSelectQuery(), QStringLiteral("SELECT * FROM \"sted.db\" S WHERE Upper(F) LIKE :QB_VERDI1"));
    EXPECT_EQ(paradox.BindValues(), (TBinds{{QStringLiteral("QB_VERDI1"), QStringLiteral("*AB*")}}));
}

// Numbers and dates reach the statement only as what they were read as; anything else is refused
// with a message naming it, and nothing is added.
TEST(QueryBuilder, RefusesWhatIsNoNumberOrDate)
{
    // Pasted into a condition as it stands, this text would close the bracket and add a part that
    // is true for each row. It starts with a valid number, so reading only the leading digits
    // would not be enough to refuse it.
    const QString hostile = QStringLiteral("1) or (1=1");
    const struct {
        const char* what;
        std::function<void(TDOAQueryBuilder&)> step;
        QString message;
    } cases[] = {
        {"interval minimum", [&](TDOAQueryBuilder& b) { b.AddPointInIntervalFilter(QStringLiteral("G"), hostile, QString(), QStringLiteral("STED")); },
         QStringLiteral("'1) or (1=1' er ikke et gyldig tall.")},
        {"interval maximum", [](TDOAQueryBuilder& b) { b.AddPointInIntervalFilter(QStringLiteral("G"), QStringLiteral("1"), QStringLiteral("to"), QStringLiteral("STED")); },
         QStringLiteral("'to' er ikke et gyldig tall.")},
        {"two commas", [](TDOAQueryBuilder& b) { b.AddPointInIntervalFilter(QStringLiteral("G"), QStringLiteral("1,2,3"), QString(), QStringLiteral("STED")); },
         QStringLiteral("'1,2,3' er ikke et gyldig tall.")},
        {"intersection start", [&](TDOAQueryBuilder& b) { b.AddIntervalIntersectionFilter(QStringLiteral("A"), QStringLiteral("B"), hostile, QString(), QStringLiteral("STED")); },
         QStringLiteral("'1) or (1=1' er ikke et gyldig tall.")},
        {"intersection end", [](TDOAQueryBuilder& b) { b.AddIntervalIntersectionFilter(QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral("1'"), QStringLiteral("STED")); },
         QStringLiteral("'1'' er ikke et gyldig tall.")},
        {"date", [](TDOAQueryBuilder& b) { b.AddFilterExpression_Date(QStringLiteral("D"), QStringLiteral("1.1.1950' or '1'='1"), QStringLiteral("STED")); },
         QStringLiteral("'1.1.1950' or '1'='1' er ikke en gyldig dato.")},
    };
    for (const auto& c : cases) {
        TDOAQueryBuilder b;
        Places(b);
        // The whole message is compared, with the text quoted exactly as typed, even when it holds
        // quotes of its own.
        EXPECT_EQ(Message([&] { c.step(b); }), c.message) << c.what;
        // In the row with a bad maximum the minimum 1 is a proper number, yet the statement still
        // has no WHERE: a refused end must not leave the other half of the interval behind.
        EXPECT_EQ(b.SQLSelectQuery(), QStringLiteral("SELECT * FROM STED STED")) << c.what;
    }
}

TEST(QueryBuilder, AnAliasNeverRegisteredIsAPreconditionFailure)
{
    TScopedFakeInteraction user;
    user->AcceptEverything();
    TDOAQueryBuilder b;
    Places(b);
    // Places registers STED, K and F only, so ordering by UKJENT must throw. The message is
    // searched for two pieces rather than compared whole: the alias asked for and the place that
    // reports it.
    const QString message = Message([&] { b.AddOrderBy(QStringLiteral("X"), QStringLiteral("UKJENT"), true); });
    EXPECT_TRUE(message.contains(QStringLiteral("Alias UKJENT is not registered, but searched after."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("TDOAQueryBuilder.UseAlias"))) << message.toStdString();
    // An empty alias is refused as well. Only that something is thrown with a text is checked
    // here, not its wording.
    EXPECT_FALSE(Message([&] { b.AddOrderBy(QStringLiteral("X"), QString(), true); }).isEmpty());
}
