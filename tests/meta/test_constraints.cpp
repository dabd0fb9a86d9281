// Search constraints: which handler a typed value gets, the SQL each type writes, values that
// try to change the statement, empty values, and the advanced string search.
#include "QueryTestSupport.h"

using namespace QueryTest;

namespace {

// One row of the handler table. The value is typed into the field of table tableID; type is the
// expected GetTypeName() and sql the exact expected GetSQLConstraint(). A row with runs set to
// false is compared as text only, for values that give a well-formed literal but not one the
// column's type accepts.
struct Case {
    int tableID;
    const char* field;
    QString value;
    const char* type;
    QString sql;
    // The statement runs on the demo database.
    bool runs = true;
};

// Each call gives a new builder, but the model behind it is cached and shared, so a change to a
// field's metadata outlives the builder. The order of the two calls matters: the first GetSQL()
// settles the aliases that the expected texts contain, and the state must be customizing before
// constraints are added.
QivRef<TQivQueryBuilder> Builder(int tableID)
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, tableID));
    b->GetSQL(); // aliases
    b->SetState(qsCustomizingQuery);
    return b;
}

// Only creates the constraint; it takes part in the statement once the caller adds it to the list.
// A refused value leaves here as an exception, which ErrorOf turns into text.
QivRef<IQivQueryConstraint> FromText(const QivRef<TQivQueryBuilder>& b, const char* field, const QString& value)
{
    return b->GetQueryConstraints()->CreateConstraintFromText(NodeField(b->GetRootNode(), QString::fromLatin1(field)),
                                                              value);
}

} // namespace

TEST(Constraints, HandlersAndTheirSQL)
{
    // Lists gather their single numbers in one "in" and join each range with "or": "1, 2,\t5..7"
    // gives in (1,2) or BETWEEN 5 AND 7, while "5..7,9.." has no singles and so no "in". A comma
    // separates list items in FOTOARK_ID but is a decimal sign in DATERING, where 1925,5 becomes
    // 1925.5. Interval bounds are written bare only when both are plain digits: 1920..-1 quotes
    // the 1920 too. A leading % alone uses the reversed column; with a % at both ends the value
    // goes to String.
    const std::vector<Case> cases = {
        {101, "TITTEL", "Bryllup", "AdvancedString", "upper(FOTOARK.TITTEL) = 'BRYLLUP'"},
        {101, "TITTEL", "%", "String", "FOTOARK.TITTEL LIKE '%'"},
        {101, "TITTEL", "%bryllup%", "String", "upper(FOTOARK.TITTEL) LIKE '%BRYLLUP%'"},
        {101, "TITTEL", "sen%", "AdvancedString", "upper(FOTOARK.TITTEL) LIKE 'SEN%'"},
        {101, "TITTEL", "a_b", "AdvancedString", "upper(FOTOARK.TITTEL) LIKE 'A_B'"},
        {101, "TITTEL", "a\\%b", "AdvancedString", "upper(FOTOARK.TITTEL) LIKE 'A\\%B' ESCAPE '\\'"},
        {101, "TITTEL", "a\\\\b\\_", "AdvancedString", "upper(FOTOARK.TITTEL) LIKE 'A\\\\B\\_' ESCAPE '\\'"},
        {101, "TITTEL", "%a\\\\%", "String", "upper(FOTOARK.TITTEL) LIKE '%A\\\\%' ESCAPE '\\'"},
        {101, "TITTEL", "#Null", "Null", "FOTOARK.TITTEL IS NULL"},
        {101, "TITTEL", "#NULL ", "AdvancedString", "upper(FOTOARK.TITTEL) = '#NULL '"},
        {101, "MOTIVBESKRIVELSE", "kirke", "Context", "Contains(FOTOARK.MOTIVBESKRIVELSE,'kirke')>0"},
        {101, "FOTOARK_ID", "5", "Normal", "FOTOARK.FOTOARK_ID = 5"},
        {101, "FOTOARK_ID", " 7 ", "Normal", "FOTOARK.FOTOARK_ID = 7"},
        {101, "FOTOARK_ID", "1,5", "DisjunctiveIntegers", "FOTOARK.FOTOARK_ID in (1,5)"},
        {101, "FOTOARK_ID", "1, 2,\t5..7", "DisjunctiveIntegers",
         "((FOTOARK.FOTOARK_ID in (1,2)) or ((FOTOARK.FOTOARK_ID BETWEEN 5 AND 7)))"},
        {101, "FOTOARK_ID", "5..7,9..", "DisjunctiveIntegers",
         "((FOTOARK.FOTOARK_ID BETWEEN 5 AND 7) or (FOTOARK.FOTOARK_ID >=9))"},
        {101, "FOTOARK_ID", "..5", "Range", "FOTOARK.FOTOARK_ID <= 5"},
        {101, "FOTOARK_ID", "5..", "Range", "FOTOARK.FOTOARK_ID >=5"},
        {101, "FOTOARK_ID", "3..8", "Range", "FOTOARK.FOTOARK_ID BETWEEN 3 AND 8"},
        {101, "FOTOARK_ID", "..", "Range", ""},
        {101, "DATERING_DATO", "1950-01-01", "Normal", "FOTOARK.DATERING_DATO = '1950-01-01'"},
        {101, "DATERING_DATO", "1950-01-01..1960-12-31", "Range",
         "FOTOARK.DATERING_DATO BETWEEN '1950-01-01' AND '1960-12-31'"},
        {101, "DATERING_DATO", "x'y..", "Range", "FOTOARK.DATERING_DATO >='x''y'", false},
        {101, "DATERING", "1925", "IntervalSingleValue", "(1925 between FOTOARK.DATERING_FRA and FOTOARK.DATERING_TIL)"},
        {101, "DATERING", " 1925,5 ", "IntervalSingleValue",
         "(1925.5 between FOTOARK.DATERING_FRA and FOTOARK.DATERING_TIL)"},
        {101, "DATERING", "1920..1930", "IntervalRange",
         "( 1920 <= FOTOARK.DATERING_TIL AND FOTOARK.DATERING_FRA <= 1930)"},
        {101, "DATERING", "1920..-1", "IntervalRange",
         "( '1920' <= FOTOARK.DATERING_TIL AND FOTOARK.DATERING_FRA <= '-1')"},
        {101, "DATERING", "1920,5..1930", "IntervalRange",
         "( '1920.5' <= FOTOARK.DATERING_TIL AND FOTOARK.DATERING_FRA <= '1930')"},
        {101, "DATERING", "..1930", "IntervalRange", "FOTOARK.DATERING_FRA <= 1930"},
        {101, "DATERING", "1920..", "IntervalRange", "1920 <= FOTOARK.DATERING_TIL"},
        {102, "MUSEUMSNR", "ab-12", "AdvancedString", "GJENSTAND.MUSEUMSNR = 'AB-12'"},
        // advanced forms
        {101, "TITTEL", "{Hansen}", "AdvancedString",
         "substr(qiv_charutil.nor_soundex(FOTOARK.TITTEL), 1, 4) = (select qiv_charutil.nor_soundex('Hansen') from dual)"},
        {101, "TITTEL", "  {Hansen} ", "AdvancedString",
         "substr(qiv_charutil.nor_soundex(FOTOARK.TITTEL), 1, 4) = (select qiv_charutil.nor_soundex('Hansen') from dual)"},
        {101, "TITTEL", "{Hansen}x", "AdvancedString", "upper(FOTOARK.TITTEL) = '{HANSEN}X'"},
        {101, "TITTEL", "{a}b}", "AdvancedString", "upper(FOTOARK.TITTEL) = '{A}B}'"},
        {101, "TITTEL", "[aa]", "AdvancedString",
         "substr(qiv_charutil.normalize(FOTOARK.TITTEL), 1, 200) like (select "
         "substr(qiv_charutil.normalize_arg('aa'), 1, 200) from dual)"},
        {101, "TITTEL", "[]", "AdvancedString",
         "substr(qiv_charutil.normalize(FOTOARK.TITTEL), 1, 200) like (select "
         "substr(qiv_charutil.normalize_arg(''), 1, 200) from dual)"},
        {101, "TITTEL", "\"Ola\"", "AdvancedString", "FOTOARK.TITTEL like 'Ola'"},
        {101, "TITTEL", "\"", "AdvancedString", "FOTOARK.TITTEL like ''"},
        {101, "TITTEL", "%sen", "AdvancedString",
         "substr(qiv_charutil.reverse(FOTOARK.TITTEL), 1, 200) like (select substr(qiv_charutil.reverse('%sen'), 1, "
         "200) from dual)"},
        {101, "TITTEL", "%sen%", "String", "upper(FOTOARK.TITTEL) LIKE '%SEN%'"},
    };
    for (const auto& c : cases) {
        // A fresh builder for each row keeps the statement down to that row's constraint, so a
        // failure points at one value.
        auto b = Builder(c.tableID);
        auto constraint = FromText(b, c.field, c.value);
        EXPECT_EQ(constraint->GetTypeName(), QString::fromLatin1(c.type)) << c.field << " " << c.value.toStdString();
        EXPECT_EQ(constraint->GetSQLConstraint(), c.sql) << c.field << " " << c.value.toStdString();
        if (c.runs) {
            b->GetQueryConstraints()->Add(constraint);
            // This checks only that the server accepts the statement, not which rows it finds. The
            // row ".." also comes here: its SQL is empty, and the statement must still be valid.
            EXPECT_NO_THROW(Rows(b->GetSQL())) << c.field << " " << c.value.toStdString();
        }
    }
}

TEST(Constraints, QuotesAreDoubledInEveryStringLiteral)
{
    // The values cover the different places where a literal is written: plain comparison, sound,
    // normalised, exact and reversed forms, LIKE, Contains, and a date range with a quote in both
    // bounds.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"TITTEL", "x' or '1'='1"},      {"TITTEL", "{O'Hara}"},        {"TITTEL", "[O'Hara]"},
        {"TITTEL", "\"O'Hara\""},        {"TITTEL", "%O'Hara"},         {"TITTEL", "%x' or 1=1 --%"},
        {"MOTIVBESKRIVELSE", "x')>0 or 1=1 or contains(tittel,'"},       {"DATERING_DATO", "x' or '1'='1"},
        {"DATERING_DATO", "a'..b'"},
    };
    auto b = Builder(101);
    for (const auto& [field, value] : cases) {
        auto constraint = FromText(b, field, value);
        b->GetQueryConstraints()->Add(constraint);
        const QString sql = constraint->GetSQLConstraint();
        // The literal parts hold only doubled quotes: removing them leaves an even count.
        EXPECT_EQ(sql.count(u'\'') % 2, 0) << sql.toStdString();
        // The even count is not enough alone. In x' or '1'='1 the four quotes become eight, ten
        // with the delimiters; left single they would make six, also even. Only the doubled pair
        // tells the two apart.
        EXPECT_TRUE(sql.contains(QStringLiteral("''"))) << sql.toStdString();
    }
    // The whole statement runs and finds nothing: no value escaped its literal.
    b->GetSQL();
    // Entering the customizing state again starts from an empty constraint list, so each value
    // below is run by itself rather than together with the ones added above.
    b->SetState(qsCustomizingQuery);
    for (const auto& [field, value] : cases) {
        if (QString::fromLatin1(field) == QLatin1String("DATERING_DATO"))
            continue; // not dates: the server would refuse the text as a date
        b->GetQueryConstraints()->Add(FromText(b, field, value));
        // If a value closed its literal, its "or 1=1" would hold for every row and the count would
        // rise above zero.
        EXPECT_EQ(RowCount(b->GetSQL()), 0) << field << " " << value.toStdString();
        b->SetState(qsCustomizingQuery);
    }
}

TEST(Constraints, NumberFieldsTakeNumbersOnly)
{
    auto b = Builder(101);
    // The message quotes the refused piece and the field's display name. The checks that follow
    // compare only its start, since just the quoted piece differs.
    const QString refused = QStringLiteral("Søkeverdien \"5 or 1=1\" er ikke et tall. Feltet Fotokort-ID kan bare søkes "
                                           "med tall (desimaltall skrives med komma eller punktum).");
    EXPECT_EQ(ErrorOf([&] { FromText(b, "FOTOARK_ID", QStringLiteral("5 or 1=1")); }), refused);
    // A range is checked bound by bound: 1 passes, and the message names the upper bound alone,
    // not the whole typed text.
    EXPECT_TRUE(ErrorOf([&] { FromText(b, "FOTOARK_ID", QStringLiteral("1..5 or 1=1")); })
                    .startsWith(QStringLiteral("Søkeverdien \"5 or 1=1\" er ikke et tall.")));
    // Blanks are removed from a list before its items are checked, which is why "2 or 1=1" comes
    // back as "2or1=1".
    EXPECT_TRUE(ErrorOf([&] { FromText(b, "FOTOARK_ID", QStringLiteral("1,2 or 1=1")); })
                    .startsWith(QStringLiteral("Søkeverdien \"2or1=1\" er ikke et tall.")));
    // Two commas in a row make an empty item, which is refused rather than skipped.
    EXPECT_TRUE(ErrorOf([&] { FromText(b, "FOTOARK_ID", QStringLiteral("1,,2")); })
                    .startsWith(QStringLiteral("Søkeverdien \"\" er ikke et tall.")));
    // A range inside a list must have whole numbers as bounds and has its own message. A range
    // standing alone may have decimals, as 1,5..2,5 below shows.
    EXPECT_EQ(ErrorOf([&] { FromText(b, "FOTOARK_ID", QStringLiteral("1,3..x")); }),
              QStringLiteral("Grensen \"x\" i intervallet 3..x er ikke et heltall."));
    // Constraints read from stored queries are checked the same way.
    auto reader = QivConstraintReaders()->FindReader(QStringLiteral("Normal"));
    // The reader is dereferenced next, so a missing registration has to end the test here.
    ASSERT_TRUE(reader);
    auto* id = Table(1, 101)->FieldByName(QStringLiteral("FOTOARK_ID"));
    EXPECT_EQ(ErrorOf([&] {
                  // The cast is not checked at run time: it relies on the reader registered under
                  // "Normal" being of this class.
                  std::static_pointer_cast<TQivSimpleQueryConstraintReader>(reader)->CreateConstraint(
                      b->GetRootNode(), id, QStringLiteral("5 or 1=1"));
              }),
              refused);
    // A decimal comma is taken as a decimal point.
    TQivSimpleNormalConstraint decimal(b->GetRootNode(), id, QStringLiteral("2,5"));
    // Typed through FromText, a comma in this field makes a list, as the row "1,5" of the handler
    // table shows. Building the constraint directly reaches the decimal reading instead.
    EXPECT_EQ(decimal.GetSQLConstraint(), QStringLiteral("FOTOARK.FOTOARK_ID = 2.5"));
    TQivSimpleRangeConstraint range(b->GetRootNode(), id, QStringLiteral("1,5..2,5"));
    EXPECT_EQ(range.GetSQLConstraint(), QStringLiteral("FOTOARK.FOTOARK_ID BETWEEN 1.5 AND 2.5"));
    // GetValue() gives back the text as it was entered, with commas; only the SQL gets decimal
    // points.
    EXPECT_EQ(range.GetValue(), QStringLiteral("1,5..2,5"));
}

TEST(Constraints, IntervalFieldsTakeNumbersForTheirNumberBounds)
{
    // The demo's Datering is searched in the years from DATERING_FRA to DATERING_TIL.
    auto b = Builder(101);
    const auto found = [&](const char* value) {
        // The builder is reused, so it goes back to the initial state and then to customizing
        // before each value. Without this an earlier constraint could narrow the next count.
        b->SetState(qsInitial);
        b->SetState(qsCustomizingQuery);
        Constrain(b, b->GetRootNode(), QStringLiteral("DATERING"), QString::fromLatin1(value));
        return RowCount(b->GetSQL());
    };
    // The expected counts come from SQL written out by hand, so they do not depend on the builder
    // being tested.
    const int in1925 = AdminCount(
        QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE 1925 BETWEEN datering_fra AND datering_til"));
    // Without this, the comparison below could pass with zero on both sides.
    EXPECT_GT(in1925, 0);
    EXPECT_EQ(found("1925"), in1925);
    // A range matches every interval that overlaps it, not just those inside it: 1915 to 1922
    // counts for 1920..1930 because it ends after 1920 and starts before 1930, while 1931 to 1935
    // does not.
    EXPECT_EQ(found("1920..1930"), AdminCount(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE "
                                                             "1920 <= datering_til AND datering_fra <= 1930")));
    EXPECT_EQ(found("..1900"),
              AdminCount(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE datering_fra <= 1900")));

    // Anything but a number is refused before it reaches the statement, typed or stored.
    const QString field = Table(1, 101)->FieldByName(QStringLiteral("DATERING"))->DisplayName();
    const auto refused = [&](const char* bound) {
        return QStringLiteral("Søkeverdien \"%1\" er ikke et tall. Feltet %2 kan bare søkes med tall (desimaltall skrives "
                              "med komma eller punktum).")
            .arg(QString::fromLatin1(bound), field);
    };
    // Each pair holds the typed value and the piece the message must name. In a range that is the
    // bad bound, and when both are bad, as in 1950-01-01..1960-12-31, the first one.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"1950-06-01", "1950-06-01"}, {"ca. 1920", "ca. 1920"},  {"1925 or 1=1", "1925 or 1=1"},
        {"a'b", "a'b"},               {"1920..19x0", "19x0"},    {"x' or 1=1 --..1930", "x' or 1=1 --"},
        {"1950-01-01..1960-12-31", "1950-01-01"},
    };
    for (const auto& [value, bound] : cases)
        EXPECT_EQ(ErrorOf([&] { FromText(b, "DATERING", QString::fromLatin1(value)); }), refused(bound)) << value;
    auto* datering = Table(1, 101)->FieldByName(QStringLiteral("DATERING"));
    for (const char* type : {"IntervalSingleValue", "IntervalRange"}) {
        auto reader = std::static_pointer_cast<TQivSimpleQueryConstraintReader>(
            QivConstraintReaders()->FindReader(QString::fromLatin1(type)));
        ASSERT_TRUE(reader);
        // Both readers get the same text. The range reader splits it at "..", accepts 1900 and
        // refuses abc; the single-value reader does not split and refuses the whole text.
        EXPECT_EQ(ErrorOf([&] { reader->CreateConstraint(b->GetRootNode(), datering, QStringLiteral("1900..abc")); }),
                  refused(std::string(type) == "IntervalRange" ? "abc" : "1900..abc"))
            << type;
    }
}

TEST(Constraints, IntervalFieldsWithDateOrTextBoundsTakeLiterals)
{
    // No demo interval has date or text bounds: one is lent to a comment field for this test
    // (each test runs in a program of its own).
    auto* fotoark = Table(1, 101);
    auto* field = fotoark->FieldByName(QStringLiteral("DATERING_KOMM"));
    // The field belongs to the cached model, so the interval has to be taken off again however the
    // test ends. The guard is declared before the builder and is therefore destroyed after it. It
    // sets null and does not restore an earlier value.
    struct TLent {
        TQivMetaData_Field* field;
        ~TLent() { field->SetIntervalInfo(nullptr); }
    } lent{field};
    auto b = Builder(101);
    // Gives the SQL without adding the constraint to the list, so these checks leave the builder's
    // statement alone. A refusal passes through as an exception.
    const auto sql = [&](const char* value) {
        return b->GetQueryConstraints()
            ->CreateConstraintFromText(NodeField(b->GetRootNode(), QStringLiteral("DATERING_KOMM")),
                                       QString::fromLatin1(value))
            ->GetSQLConstraint();
    };
    // The first argument is the lower bound and the second the upper, as the "between" below
    // shows. The info must be in place before sql() is called, because the value is judged by the
    // type of these bound fields.
    field->SetIntervalInfo(new TQivMetaData_IntervalFieldInfo(fotoark->FieldByName(QStringLiteral("REGISTRERT_DATO")),
                                                              fotoark->FieldByName(QStringLiteral("KORR1_DATO"))));
    EXPECT_EQ(sql("01.06.2000"), QStringLiteral("('01.06.2000' between FOTOARK.REGISTRERT_DATO and FOTOARK.KORR1_DATO)"));
    EXPECT_EQ(sql("2000-01-01..2000-12-31"),
              QStringLiteral("( '2000-01-01' <= FOTOARK.KORR1_DATO AND FOTOARK.REGISTRERT_DATO <= '2000-12-31')"));
    const QString refused = QStringLiteral("Søkeverdien \"1925\" er ikke en dato. Feltet %1 kan bare søkes med datoer "
                                           "(skrevet dd.mm.åååå).")
                                .arg(field->DisplayName());
    EXPECT_EQ(ErrorOf([&] { sql("1925"); }), refused);
    // The second bound is a valid date, so this shows that one bad bound is enough to refuse the
    // range.
    EXPECT_EQ(ErrorOf([&] { sql("1925..2000-01-01"); }), refused);
    b->GetQueryConstraints()->Add(b->GetQueryConstraints()->CreateConstraintFromText(
        NodeField(b->GetRootNode(), QStringLiteral("DATERING_KOMM")), QStringLiteral("01.06.2000..31.12.2001")));
    EXPECT_NO_THROW(Rows(b->GetSQL()));

    // Starts a new round without the date constraint just run, before the same field is given text
    // bounds.
    b->SetState(qsCustomizingQuery);
    field->SetIntervalInfo(new TQivMetaData_IntervalFieldInfo(fotoark->FieldByName(QStringLiteral("FILMNR")),
                                                              fotoark->FieldByName(QStringLiteral("FILNAVN"))));
    // The value refused for date bounds is accepted here, since any text can be compared with a
    // text column.
    EXPECT_EQ(sql("1925"), QStringLiteral("('1925' between FOTOARK.FILMNR and FOTOARK.FILNAVN)"));
    EXPECT_EQ(sql("F0001..F0002"), QStringLiteral("( 'F0001' <= FOTOARK.FILNAVN AND FOTOARK.FILMNR <= 'F0002')"));
    // Digits stay quoted with text bounds, whereas 1920..1930 against number bounds is written
    // bare.
    EXPECT_EQ(sql("1..2"), QStringLiteral("( '1' <= FOTOARK.FILNAVN AND FOTOARK.FILMNR <= '2')"));
    b->GetQueryConstraints()->Add(b->GetQueryConstraints()->CreateConstraintFromText(
        NodeField(b->GetRootNode(), QStringLiteral("DATERING_KOMM")), QStringLiteral("1..2")));
    EXPECT_NO_THROW(Rows(b->GetSQL()));
}

TEST(Constraints, BackslashesMakeValidPatternsOrAreRefused)
{
    // The backslash escapes "%", "_" and itself; one standing before anything else, or last,
    // would make the server refuse the pattern, so the value is refused first.
    auto b = Builder(101);
    // The two-argument arg() fills both places in one pass. With two chained calls, a "%1" or "%2"
    // inside the value itself could be taken for a placeholder.
    const auto refused = [](const QString& value, const char* field) {
        return QStringLiteral("Søkeverdien \"%1\" kan ikke brukes i feltet %2: tegnet \\ må stå foran %, _ eller \\ "
                              "(skriv \\\\ for å søke etter selve tegnet \\).")
            .arg(value, QString::fromLatin1(field));
    };
    for (const QString& value : {QStringLiteral("abc\\"), QStringLiteral("a\\b"), QStringLiteral("%a\\b%"),
                                 QStringLiteral("a\\\\\\"), QStringLiteral("{x}\\"), QStringLiteral("x\\ ")})
        EXPECT_EQ(ErrorOf([&] { FromText(b, "TITTEL", value); }), refused(value, "Tittel")) << value.toStdString();
    EXPECT_EQ(ErrorOf([&] { FromText(b, "FILNAVN", QStringLiteral("C:\\foto")); }),
              refused(QStringLiteral("C:\\foto"), "Filnavn"));
    // Stored queries are read through the same check.
    auto* tittel = Table(1, 101)->FieldByName(QStringLiteral("TITTEL"));
    for (const char* type : {"String", "AdvancedString"}) {
        auto reader = std::static_pointer_cast<TQivSimpleQueryConstraintReader>(
            QivConstraintReaders()->FindReader(QString::fromLatin1(type)));
        ASSERT_TRUE(reader);
        EXPECT_EQ(ErrorOf([&] { reader->CreateConstraint(b->GetRootNode(), tittel, QStringLiteral("abc\\")); }),
                  refused(QStringLiteral("abc\\"), "Tittel"))
            << type;
    }
    // The sound, normalised and exact forms write no escape character: a backslash is plain there.
    EXPECT_EQ(ErrorOf([&] { FromText(b, "TITTEL", QStringLiteral("{Hans\\en}")); }), QStringLiteral("<no error>"));
    // Escaped wildcards find only the characters themselves.
    b->GetQueryConstraints()->Add(FromText(b, "TITTEL", QStringLiteral("%\\%%")));
    // The pattern reads as any text, a real percent sign, any text, and no title in the demo holds
    // one. Were the middle % still a wildcard, every non-null title would match.
    EXPECT_EQ(RowCount(b->GetSQL()), 0);
    b->SetState(qsCustomizingQuery);
    b->GetQueryConstraints()->Add(FromText(b, "FILNAVN", QStringLiteral("SM\\_F%")));
    // The escaped underscore must match only an underscore, so the count is compared with the same
    // escaped pattern in plain SQL.
    EXPECT_EQ(RowCount(b->GetSQL()),
              AdminCount(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE upper(filnavn) LIKE 'SM\\_F%'")));
}

TEST(Constraints, EmptyValuesLeaveNoDanglingAnd)
{
    auto b = Builder(101);
    auto* id = Table(1, 101)->FieldByName(QStringLiteral("FOTOARK_ID"));
    auto list = b->GetQueryConstraints();
    // A subquery of blanks only gives an empty condition, just like the range ".." added after it.
    list->Add(std::make_shared<TQivInSubQueryConstraint>(b->GetRootNode(), id, QStringLiteral("  ")));
    list->Add(FromText(b, "FOTOARK_ID", QStringLiteral("..")));
    // Two empty conditions must give an empty text, not a lone "and". QString compares a null
    // string equal to an empty one, so either passes.
    EXPECT_EQ(list->GetSQL(), QString());
    list->Add(FromText(b, "FOTOARK_ID", QStringLiteral("12")));
    // The real condition now has empty ones on both sides, so a separator left over before or
    // after it would show in the text.
    list->Add(std::make_shared<TQivInSubQueryConstraint>(b->GetRootNode(), id, QString()));
    EXPECT_EQ(list->GetSQL(), QStringLiteral("FOTOARK.FOTOARK_ID = 12"));
    EXPECT_EQ(b->GetSQL(), QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK WHERE "
                                          "FOTOARK.FOTOARK_ID = 12"));
    b->SetState(qsCustomizingQuery);
    b->GetQueryConstraints()->Add(FromText(b, "FOTOARK_ID", QStringLiteral("..")));
    // With only empty conditions the word WHERE has to go as well. The missing "= 12" also shows
    // that the earlier constraints were dropped when customizing began again.
    EXPECT_EQ(b->GetSQL(), QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK"));
    // An empty typed value is a programming error: the search form skips empty rows.
    EXPECT_NE(ErrorOf([&] { FromText(b, "TITTEL", QString()); }), QStringLiteral("<no error>"));
}

TEST(Constraints, InSubQueryAndEditableLookup)
{
    auto b = Builder(101);
    auto* id = Table(1, 101)->FieldByName(QStringLiteral("FOTOARK_ID"));
    TQivInSubQueryConstraint wrapped(b->GetRootNode(), id, QStringLiteral("select 1 from dual"));
    EXPECT_EQ(wrapped.GetSQLConstraint(), QStringLiteral("(FOTOARK.FOTOARK_ID in (select 1 from dual))"));
    TQivInSubQueryConstraint asIs(b->GetRootNode(), id, QStringLiteral("(select 2 from dual)"));
    // A subquery already in parentheses is not wrapped a second time; compare the bare one above.
    EXPECT_EQ(asIs.GetSQLConstraint(), QStringLiteral("(FOTOARK.FOTOARK_ID in (select 2 from dual))"));
    auto list = b->GetQueryConstraints();
    // This constraint stands first in the list and is on the same field, so the search below must
    // pass over it to reach the editable one.
    list->Add(std::make_shared<TQivInSubQueryConstraint>(b->GetRootNode(), id, QStringLiteral("select 3 from dual")));
    auto normal = FromText(b, "FOTOARK_ID", QStringLiteral("3"));
    list->Add(normal);
    auto found = list->FindEditableConstraint(b->GetRootNode(), id);
    ASSERT_TRUE(found);
    // The list returns a different interface from the one FromText returns, so the cast brings
    // both to the same type before the addresses are compared. Equal addresses mean the very
    // object that was added, not a copy.
    EXPECT_EQ(found.get(), dynamic_cast<IQivInspectorEditableQueryConstraint*>(normal.get()));
    EXPECT_EQ(found->GetValue(), QStringLiteral("3"));
    EXPECT_EQ(QivRemoveTypeIndicator(Table(1, 101)->FieldByName(QStringLiteral("TITTEL")), QStringLiteral(" Tittel (%) ")),
              QStringLiteral("Tittel"));
    // Only an indicator at the end is removed; the same characters at the front belong to the text
    // and stay.
    EXPECT_EQ(QivRemoveTypeIndicator(Table(1, 101)->FieldByName(QStringLiteral("TITTEL")), QStringLiteral("(%) Tittel")),
              QStringLiteral("(%) Tittel"));
}

TEST(Constraints, AdvancedSearchFindsTheRightRows)
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 111));
    // Runs one value alone on the shared builder and counts the rows. The two state changes clear
    // what the previous value left.
    auto run = [&](const QString& value) {
        b->SetState(qsInitial);
        b->SetState(qsCustomizingQuery);
        Constrain(b, b->GetRootNode(), QStringLiteral("NAVN"), value);
        return RowCount(b->GetSQL());
    };
    const QString name = KolvaneTest::AdminSelect(
        QStringLiteral("SELECT navn FROM qiv_felles.person WHERE navn LIKE '%sen' ORDER BY person_id LIMIT 1"));
    // The checks below are built from this name; an empty one would make them search for nothing.
    ASSERT_FALSE(name.isEmpty());
    // Takes the last word, so "Kari Hansen" gives "Hansen".
    const QString last = name.section(u' ', -1);
    // The reversed-column form must find the same rows as an ordinary LIKE with the leading
    // wildcard.
    EXPECT_EQ(run(QStringLiteral("%sen")),
              AdminCount(QStringLiteral("SELECT count(*) FROM qiv_felles.person WHERE navn LIKE '%sen'")));
    EXPECT_EQ(run(u'{' + last + u'}'),
              AdminCount(QStringLiteral("SELECT count(*) FROM qiv_felles.person WHERE substr(qiv_charutil.nor_soundex(navn), 1, 4) = "
                                        "qiv_charutil.nor_soundex('%1')")
                             .arg(last)));
    // Keeps the comparison above from passing on zero rows.
    EXPECT_GT(run(u'{' + last + u'}'), 0);
    EXPECT_EQ(run(u'"' + name + u'"'), AdminCount(QStringLiteral("SELECT count(*) FROM qiv_felles.person WHERE navn = '%1'").arg(name)));
    // The quoted form respects case, so the upper-case name finds nothing, while the normalised
    // form below finds its row from lower case.
    EXPECT_EQ(run(u'"' + name.toUpper() + u'"'), 0);
    EXPECT_GT(run(u'[' + name.toLower() + u']'), 0);
    EXPECT_EQ(run(QStringLiteral("{O'Hara}")), 0);
    // Only the column's code is cut to four places, so the argument's code must have four too:
    // a long name, whose sound has more than three consonant groups, still finds itself.
    const QString longName = KolvaneTest::AdminSelect(QStringLiteral(
        "SELECT navn FROM qiv_felles.person WHERE length(regexp_replace(upper(navn), '[^BCDFGKLMNPQRSTVXZ]', '', 'g')) "
        ">= 6 ORDER BY person_id LIMIT 1"));
    ASSERT_FALSE(longName.isEmpty());
    // The name goes into a literal here, so its quotes are doubled first. The code must be exactly
    // four long: a longer one could never equal the column's code, which is cut to four.
    EXPECT_EQ(KolvaneTest::AdminSelect(
                  QStringLiteral("SELECT length(qiv_charutil.nor_soundex('%1'))").arg(QString(longName).replace(u'\'', QStringLiteral("''")))),
              QStringLiteral("4"));
    EXPECT_GT(run(u'{' + longName + u'}'), 0) << longName.toStdString();
}
