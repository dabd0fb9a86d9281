// The search inspector: each kind of row turned into its constraint and run on the demo museum,
// values the field cannot hold refused at the row, lookups mapped between keys and texts, and
// search layouts with preset values saved and loaded again.
#include "InspectorTestSupport.h"

#include <QComboBox>
#include <QLineEdit>

using namespace InspectorTest;

namespace {

// Doubles each single quote before adding the outer ones, so d'Or becomes 'd''Or'. The same helper
// writes the conditions expected from the inspector, the counting queries, and the layout XML put
// into the INSERT of the saving test, so a quote in the data cannot end the literal early.
QString Quoted(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// The message for a value of the photo card's date field that is no date.
QString NotADate(const QString& value)
{
    return QStringLiteral("Søkeverdien \"%1\" er ikke en dato. Feltet Dato kan bare søkes med datoer (skrevet "
                          "dd.mm.åååå, eller fra..til for et tidsrom).")
        .arg(value);
}

// The cases append their WHERE clause directly, so the trailing space must stay. Only one table is
// read here, which lets the conditions use bare column names.
const QString kCards = QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark f ");
// Counts one row for each pair of card and place: a card with two matching places counts as two.
// That agrees with the builder's query, which joins the same tables without DISTINCT.
const QString kCardsAtPlaces = QStringLiteral(
    "SELECT count(*) FROM foto_solgran.fotoark f JOIN foto_solgran.fotoark_sted fs ON fs.fotoark_id = f.fotoark_id "
    "JOIN foto_solgran.sted s ON s.sted_id = fs.sted_id ");

} // namespace

// Each case is checked twice: the constraint text must be exactly the one expected, and the query
// built from it must return as many rows as a separately written count on the same tables. The
// first catches a changed form, the second a form that is well written but finds the wrong cards.
TEST_F(InspectorFixture, EveryKindOfRowGivesItsConstraintAndFindsItsCards)
{
    inspector->LoadSearchTreeLayout(NewLayout());
    const QString title13 = KolvaneTest::AdminSelect(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = 13"));
    // Takes what follows the last comma and space, so a title "Smie, Bø" gives "Bø". A title
    // without that separator gives the whole title, and the pattern with a leading % still matches
    // it.
    const QString place13 = title13.section(QStringLiteral(", "), -1);
    // Formatted as a user types a date, because the value is used as the typed text and also
    // appears unchanged in the expected condition.
    const QString date17 =
        KolvaneTest::AdminSelect(QStringLiteral("SELECT to_char(datering_dato, 'DD.MM.YYYY') FROM foto_solgran.fotoark WHERE fotoark_id = 17"));
    const QString period = KolvaneTest::AdminSelect(QStringLiteral("SELECT navn FROM qiv_felles.periode WHERE periode_id = 3"));
    // An empty title would turn the quoted and the braced case into searches for nothing, so the
    // test stops here.
    ASSERT_FALSE(title13.isEmpty());

    struct Case {
        QivRef<IQivTableNode> node;
        const char* field;
        QString typed;
        // Every occurrence of %1 is replaced by one arg() call, so a condition may name the alias
        // twice, as the interval forms do. The alias is filled in late, since it is not known when
        // the list is written.
        QString condition; // %1: the alias of the node
        QString count;     // the cards (or card-place rows) the search must find, counted apart
    };
    // The typed form picks the constraint. A leading % is compared on reversed text, which moves
    // the wildcard to the end of the pattern; braces compare the first four characters of a sound
    // code; brackets compare normalized text. The span 1920..1925 on the interval asks for
    // overlap: a card dated 1924 to 1930 is found, as 1920 <= 1930 and 1924 <= 1925, while one
    // dated 1926 to 1930 is not, as 1926 <= 1925 fails.
    const QList<Case> cases{
        // Free text: the advanced string forms and the plain pattern.
        {root, "TITTEL", QStringLiteral("smie%"), QStringLiteral("upper(%1.TITTEL) LIKE 'SMIE%'"),
         kCards + QStringLiteral("WHERE upper(tittel) LIKE 'SMIE%'")},
        {root, "TITTEL", u'"' + title13 + u'"', QStringLiteral("%1.TITTEL like ") + Quoted(title13),
         kCards + QStringLiteral("WHERE tittel = ") + Quoted(title13)},
        {root, "TITTEL", u'%' + place13,
         QStringLiteral("substr(qiv_charutil.reverse(%1.TITTEL), 1, 200) like (select substr(qiv_charutil.reverse(") +
             Quoted(u'%' + place13) + QStringLiteral("), 1, 200) from dual)"),
         kCards + QStringLiteral("WHERE tittel LIKE ") + Quoted(u'%' + place13)},
        {root, "TITTEL", u'{' + title13 + u'}',
         QStringLiteral("substr(qiv_charutil.nor_soundex(%1.TITTEL), 1, 4) = (select qiv_charutil.nor_soundex(") +
             Quoted(title13) + QStringLiteral(") from dual)"),
         kCards + QStringLiteral("WHERE substr(qiv_charutil.nor_soundex(tittel), 1, 4) = qiv_charutil.nor_soundex(") +
             Quoted(title13) + u')'},
        {root, "TITTEL", QStringLiteral("[smie%]"),
         QStringLiteral("substr(qiv_charutil.normalize(%1.TITTEL), 1, 200) like (select "
                        "substr(qiv_charutil.normalize_arg('smie%'), 1, 200) from dual)"),
         kCards + QStringLiteral("WHERE substr(qiv_charutil.normalize(tittel), 1, 200) LIKE "
                                 "substr(qiv_charutil.normalize_arg('smie%'), 1, 200)")},
        // Numbers: one value, a list with a range, a range.
        {root, "FOTOARK_ID", QStringLiteral("17"), QStringLiteral("%1.FOTOARK_ID = 17"),
         kCards + QStringLiteral("WHERE fotoark_id = 17")},
        {root, "FOTOARK_ID", QStringLiteral("1, 2,10..12"),
         QStringLiteral("((%1.FOTOARK_ID in (1,2)) or ((%1.FOTOARK_ID BETWEEN 10 AND 12)))"),
         kCards + QStringLiteral("WHERE fotoark_id IN (1, 2, 10, 11, 12)")},
        {root, "DATERING_FRA", QStringLiteral("1900..1905"), QStringLiteral("%1.DATERING_FRA BETWEEN 1900 AND 1905"),
         kCards + QStringLiteral("WHERE datering_fra BETWEEN 1900 AND 1905")},
        // Dates: one day and a span.
        {root, "DATERING_DATO", date17, QStringLiteral("%1.DATERING_DATO = ") + Quoted(date17),
         kCards + QStringLiteral("WHERE datering_dato = to_timestamp(") + Quoted(date17) + QStringLiteral(", 'DD.MM.YYYY')")},
        {root, "DATERING_DATO", QStringLiteral("01.01.1900..31.12.1905"),
         QStringLiteral("%1.DATERING_DATO BETWEEN '01.01.1900' AND '31.12.1905'"),
         kCards + QStringLiteral("WHERE datering_dato BETWEEN '1900-01-01' AND '1905-12-31'")},
        // The interval: a year in it, and a span that overlaps it.
        {root, "DATERING", QStringLiteral("1925"), QStringLiteral("(1925 between %1.DATERING_FRA and %1.DATERING_TIL)"),
         kCards + QStringLiteral("WHERE 1925 BETWEEN datering_fra AND datering_til")},
        {root, "DATERING", QStringLiteral("1920..1925"),
         QStringLiteral("( 1920 <= %1.DATERING_TIL AND %1.DATERING_FRA <= 1925)"),
         kCards + QStringLiteral("WHERE 1920 <= datering_til AND datering_fra <= 1925")},
        // Lookups: the text chosen, the key searched.
        {root, "REGISTRERT_AV", QStringLiteral("Per Solberg"), QStringLiteral("%1.REGISTRERT_AV = 4"),
         kCards + QStringLiteral("WHERE registrert_av = 4")},
        {root, "DATERING_PERIODE", period, QStringLiteral("upper(%1.DATERING_PERIODE) = ") + Quoted(period.toUpper()),
         kCards + QStringLiteral("WHERE datering_periode = ") + Quoted(period)},
        // A context field, and the empty value.
        {root, "EMNEORD", QStringLiteral("kirke"), QStringLiteral("Contains(%1.EMNEORD,'kirke')>0"),
         kCards + QStringLiteral("WHERE qiv_support.contains(emneord, 'kirke') > 0")},
        {root, "LOKALITETSID", QStringLiteral("#null"), QStringLiteral("%1.LOKALITETSID IS NULL"),
         kCards + QStringLiteral("WHERE lokalitetsid IS NULL")},
        // A pick list on a related table, and an upper-case field.
        {sted, "FYLKE", QStringLiteral("Telemark"), QStringLiteral("upper(%1.FYLKE) = 'TELEMARK'"),
         kCardsAtPlaces + QStringLiteral("WHERE s.fylke = 'Telemark'")},
        {gjenstand, "MUSEUMSNR", QStringLiteral("SM.1007"), QStringLiteral("%1.MUSEUMSNR = 'SM.1007'"),
         QStringLiteral("SELECT count(*) FROM foto_solgran.gjenstand_paa_foto gp JOIN foto_solgran.gjenstand g "
                        "ON g.gjenstand_id = gp.gjenstand_id WHERE g.museumsnr = 'SM.1007'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(QString::fromLatin1(c.field), c.typed).toStdString());
        // The value of the case before must go first, or its constraint would be joined to this
        // one and the count of exactly one would fail.
        QIV_ClearInspectorValues(&grid);
        ASSERT_TRUE(Type(RowOf(c.node, c.field), c.typed));
        inspector->BuildConstraints(builder);
        ASSERT_EQ(builder->GetQueryConstraints()->Count(), 1);
        const QString sql = builder->GetSQL(); // gives the nodes their aliases
        EXPECT_EQ(builder->GetQueryConstraints()->GetSQL(), c.condition.arg(c.node->GetAliasName()));
        const int expected = AdminCount(c.count);
        // Without this, a condition that matches nothing would pass whenever the demo data also
        // held no such card: zero would equal zero.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(RowCount(sql), expected);
    }

    // Rows filled together are joined in the grid's order, and the builder writes the joins.
    QIV_ClearInspectorValues(&grid);
    ASSERT_TRUE(Type(RowOf(root, "DATERING"), QStringLiteral("1900..1950")));
    ASSERT_TRUE(Type(RowOf(sted, "FYLKE"), QStringLiteral("Telemark")));
    inspector->BuildConstraints(builder);
    const QString sql = builder->GetSQL();
    // The node before the place node on its path is the link table between cards and places. Both
    // aliases are read after GetSQL, which assigns them.
    const QString s = sted->GetAliasName(), link = sted->GetPrevNode()->GetAliasName();
    // The join conditions come first, then the constraints in row order: the dating on the card
    // before the county on the place. The two-argument arg() fills %1 with the place alias and %2
    // with the link alias in one pass.
    EXPECT_EQ(sql, QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK, "
                                  "FOTO_SOLGRAN.STED %1, FOTO_SOLGRAN.FOTOARK_STED %2 "
                                  "WHERE FOTOARK.FOTOARK_ID=%2.FOTOARK_ID AND %2.STED_ID=%1.STED_ID AND "
                                  "( 1900 <= FOTOARK.DATERING_TIL AND FOTOARK.DATERING_FRA <= 1950) AND "
                                  "upper(%1.FYLKE) = 'TELEMARK'")
                       .arg(s, link));
    EXPECT_EQ(RowCount(sql), AdminCount(kCardsAtPlaces + QStringLiteral("WHERE s.fylke = 'Telemark' AND "
                                                                        "1900 <= f.datering_til AND f.datering_fra <= 1950")));

    // Emptied rows ask nothing.
    QIV_ClearInspectorValues(&grid);
    // The builder still held two constraints from the search above, so a count of zero also shows
    // that building replaces the old constraints instead of adding to them.
    inspector->BuildConstraints(builder);
    EXPECT_EQ(builder->GetQueryConstraints()->Count(), 0);
}

TEST_F(InspectorFixture, AValueTheFieldCannotHoldIsRefusedAtTheRowBeforeAnySearch)
{
    TScopedFakeInteraction user;
    inspector->LoadSearchTreeLayout(NewLayout());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    // The value named in the message is the part that failed, not all that was typed:
    // "1900..nitten" is reported as "nitten". The field is named by its caption, such as "År,
    // fra", not by its column.
    auto notANumber = [](const QString& value, const QString& field) {
        return QStringLiteral("Søkeverdien \"%1\" er ikke et tall. Feltet %2 kan bare søkes med tall (desimaltall "
                              "skrives med komma eller punktum).")
            .arg(value, field);
    };
    struct Case {
        const char* field;
        QString typed;
        // Left empty where only the refusal and its error type are checked and not the wording, as
        // for "19x5" in the interval field.
        QString message;
    };
    // The dates fail for different reasons: 31.02.1925 has the right shape but no such day exists,
    // 1925 is a year and not a day, and in 01.01.1900..1.13.1900 only the end is wrong, with month
    // 13, so only the end is reported.
    const QList<Case> cases{
        {"FOTOARK_ID", QStringLiteral("12a"), notANumber(QStringLiteral("12a"), QStringLiteral("Fotokort-ID"))},
        {"DATERING_FRA", QStringLiteral("1900..nitten"), notANumber(QStringLiteral("nitten"), QStringLiteral("År, fra"))},
        {"DATERING_DATO", QStringLiteral("31.02.1925"), NotADate(QStringLiteral("31.02.1925"))},
        {"DATERING_DATO", QStringLiteral("1925"), NotADate(QStringLiteral("1925"))},
        {"DATERING_DATO", QStringLiteral("01.01.1900..1.13.1900"), NotADate(QStringLiteral("1.13.1900"))},
        {"DATERING", QStringLiteral("19x5"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TQIV_dxInspectorTextRow* row = RowOf(root, c.field);
        // Emptied first, so that the later check for an empty value proves the refusal and cannot
        // be upset by what an earlier case left in the same row.
        row->SetSearchText(QString());
        user->Clear();
        // The answer is queued before anything is typed, because the message comes as a
        // consequence of the typing and must find its answer ready.
        user->AnswerIndex(0);
        EXPECT_FALSE(Type(row, c.typed));
        ASSERT_TRUE(WaitFor([&] { return user->Messages().size() == 1; }));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(user->MessageTexts().value(0), c.message);
        }
        EXPECT_EQ(user->Messages().value(0).Type, mtError);
        EXPECT_EQ(row->Value().toString(), QString()); // the row did not take it
        // The user goes on from what was typed.
        ASSERT_TRUE(WaitFor([&] { return grid.OpenEditor() != nullptr; }));
        auto* edit = qobject_cast<QLineEdit*>(grid.OpenEditor());
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), c.typed);
        EXPECT_EQ(grid.FocusedRow(), row);
        // Empties and posts the reopened editor, so that the refused text does not stay in it and
        // get posted again when the next case moves to another row.
        edit->setText(QString());
        grid.PostEdit();
    }

    // Typed in an editor that is still open: posting it refuses it, and no search is made.
    TQIV_dxInspectorTextRow* number = RowOf(root, "FOTOARK_ID");
    user->Clear();
    user->AnswerIndex(0);
    grid.FocusRow(number);
    ASSERT_TRUE(WaitFor([&] { return grid.OpenEditor() != nullptr; }));
    auto* edit = qobject_cast<QLineEdit*>(grid.OpenEditor());
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, QStringLiteral("sytten"));
    // Puts the builder in a known state to serve as a marker: if the build had started before the
    // refusal, the state would no longer be qsInitial afterwards.
    builder->SetState(qsInitial);
    // The open editor is posted before anything is built. The user has already been told by the
    // row's message, so the build ends with EAbort, the silent exception, and the message count
    // stays at one.
    EXPECT_THROW(inspector->BuildConstraints(builder), EAbort);
    EXPECT_EQ(builder->GetState(), qsInitial); // nothing was built
    EXPECT_EQ(user->MessageTexts().size(), 1);
    EXPECT_TRUE(user->MessageTexts().value(0).startsWith(QStringLiteral("Søkeverdien \"sytten\" er ikke et tall.")));
    ASSERT_TRUE(WaitFor([&] { return grid.OpenEditor() != nullptr; }));
    // Fetched anew, since the refusal may have closed the first editor and opened another one,
    // which would leave the old pointer dangling.
    edit = qobject_cast<QLineEdit*>(grid.OpenEditor());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("sytten"));
    // Mended, the typed value counts without leaving the row.
    edit->setText(QStringLiteral("17"));
    inspector->BuildConstraints(builder);
    EXPECT_EQ(builder->GetQueryConstraints()->Count(), 1);
    // Called for its effect on the nodes: the condition read on the next line needs the alias that
    // writing the SQL assigns.
    builder->GetSQL();
    EXPECT_EQ(builder->GetQueryConstraints()->GetSQL(), QStringLiteral("FOTOARK.FOTOARK_ID = 17"));
    EXPECT_EQ(user->MessageTexts().size(), 1);

    // A value that came from elsewhere (a layout, the form's own code) is refused when the search
    // is built: the row is focused and the reason raised.
    QIV_ClearInspectorValues(&grid);
    TQIV_dxInspectorTextRow* date = RowOf(root, "DATERING_DATO");
    // The year is written with the letter O in place of a zero. Setting the text from code does
    // not check it, so the bad value stays in the row until the build finds it. There the reason
    // arrives as an exception, not as a message box.
    date->SetSearchText(QStringLiteral("1.1.19O5"));
    EXPECT_EQ(ErrorOf([&] { inspector->BuildConstraints(builder); }), NotADate(QStringLiteral("1.1.19O5")));
    EXPECT_EQ(grid.FocusedRow(), date);
    // The build of 17 had left one constraint in the builder; none may remain after the failed
    // build, or an old search could be run in place of the refused one.
    EXPECT_EQ(builder->GetQueryConstraints()->Count(), 0);
    EXPECT_EQ(user->Unanswered(), 0);
}

// A lookup row holds the text as its value and turns it into the key when asked for its search
// text. Setting the search text goes the other way: 4 becomes "Per Solberg", and reading it back
// gives 4 again.
TEST_F(InspectorFixture, LookupRowsShowTextsAndSearchWithKeys)
{
    TScopedFakeInteraction user;
    inspector->LoadSearchTreeLayout(NewLayout());
    auto* lookup = dynamic_cast<TQIV_dxInspectorTextPickRow_LookupPick*>(RowOf(root, "REGISTRERT_AV"));
    ASSERT_TRUE(lookup);
    EXPECT_FALSE(lookup->HasPopulatedCombobox()); // read when first needed

    // A key shows its text; the search uses the key.
    lookup->SetSearchText(QStringLiteral("4"));
    EXPECT_TRUE(lookup->HasPopulatedCombobox());
    // The list comes in Norwegian alphabetical order, with Å last. The position matters further
    // down, where an entry is chosen by its index.
    EXPECT_EQ(lookup->Properties().Items,
              QStringList({QStringLiteral("Ingrid Haugen"), QStringLiteral("Kolvane administrator"),
                           QStringLiteral("Kolvane bruker"), QStringLiteral("Per Solberg"), QStringLiteral("Åse Nygård")}));
    EXPECT_EQ(lookup->Value().toString(), QStringLiteral("Per Solberg"));
    EXPECT_EQ(lookup->GetSearchText(), QStringLiteral("4"));
    EXPECT_EQ(inspector->GetValue(lookup->GetNodeField()), QStringLiteral("4"));

    // A key no longer in the list: told, and the row is emptied.
    user->AnswerIndex(0);
    lookup->SetSearchText(QStringLiteral("99"));
    EXPECT_EQ(user->MessageTexts(),
              QStringList(QStringLiteral("Dette søket lette etter en spesiell verdi i feltet: Registrert av i tabellen: "
                                         "Fotokort, men denne verdien finnes ikke lengre i oppslaget.")));
    // The row must not keep showing 99 or the name from before: the unknown key leaves both the
    // value and the search text empty, so the row adds nothing to a search.
    EXPECT_TRUE(lookup->Value().isNull());
    EXPECT_EQ(lookup->GetSearchText(), QString());

    // Only listed texts are taken.
    user->Clear();
    user->AnswerIndex(0);
    EXPECT_FALSE(Type(lookup, QStringLiteral("Ola Nordmann")));
    ASSERT_TRUE(WaitFor([&] { return user->Messages().size() == 1; }));
    EXPECT_EQ(user->MessageTexts().value(0), QStringLiteral("Kan ikke søke ved hjelp av verdien: Ola Nordmann fordi "
                                                            "denne verdien ikke finnes i oppslaget"));
    ASSERT_TRUE(WaitFor([&] { return grid.OpenEditor() != nullptr; }));
    grid.PostEdit(); // nothing chosen
    EXPECT_TRUE(lookup->Value().toString().isEmpty());
    user->Clear();
    // A text the list lost since it was typed stops the search.
    lookup->SetValue(QStringLiteral("Ola Nordmann"));
    EXPECT_EQ(ErrorOf([&] { inspector->BuildConstraints(builder); }),
              QStringLiteral("Kan ikke søke ved hjelp av verdien: Ola Nordmann fordi denne verdien ikke finnes i oppslaget"));
    EXPECT_EQ(grid.FocusedRow(), lookup);

    // The editor: only the listed texts (and empty), chosen with the mouse.
    lookup->SetSearchText(QString());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.FocusRow(lookup);
    ASSERT_TRUE(WaitFor([&] { return grid.OpenEditor() != nullptr; }));
    auto* combo = qobject_cast<QComboBox*>(grid.OpenEditor());
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEditable());
    // The five names and an empty entry in front of them, which lets the user clear the row
    // although the box cannot be edited.
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->itemText(0), QString());
    combo->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand. Index 1 is the first name after the empty entry, Ingrid Haugen,
    // whose key is 3.
    Q_EMIT combo->activated(1);
    EXPECT_EQ(lookup->Value().toString(), QStringLiteral("Ingrid Haugen"));
    EXPECT_EQ(lookup->GetSearchText(), QStringLiteral("3"));

    // A pick list takes free text and suggests the counties.
    TQIV_dxInspectorTextRow* county = RowOf(sted, "FYLKE");
    grid.FocusRow(county);
    // The lookup's editor is a combo box too, so waiting for a combo box alone could end while the
    // old one is still open. The focused row is therefore part of the condition.
    ASSERT_TRUE(WaitFor([&] { return qobject_cast<QComboBox*>(grid.OpenEditor()) && grid.FocusedRow() == county; }));
    combo = qobject_cast<QComboBox*>(grid.OpenEditor());
    EXPECT_TRUE(combo->isEditable());
    EXPECT_GE(combo->findText(QStringLiteral("Telemark")), 0);
    // The suggestions are the distinct counties and nothing more: unlike the lookup, this box has
    // no empty entry, since its text can simply be erased.
    EXPECT_EQ(combo->count(), AdminCount(QStringLiteral("SELECT count(DISTINCT fylke) FROM foto_solgran.sted")));
    combo->setEditText(QStringLiteral("Tele%"));
    grid.PostEdit();
    EXPECT_EQ(county->GetSearchText(), QStringLiteral("Tele%"));

    // A query read back shows the text of its key in the lookup row, and its values in the rows.
    auto stored = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    stored->SetState(qsCustomizingQuery);
    Constrain(stored, stored->GetRootNode(), QStringLiteral("REGISTRERT_AV"), QStringLiteral("5"));
    Constrain(stored, stored->GetRootNode(), QStringLiteral("TITTEL"), QStringLiteral("Smie%"));
    builder->LoadFromXML(stored->GetXML());
    inspector->ShowConstraintValues(builder);
    EXPECT_EQ(lookup->Value().toString(), QStringLiteral("Åse Nygård"));
    EXPECT_EQ(RowOf(root, "TITTEL")->RawStringValue(), QStringLiteral("Smie%"));
    // The county row held "Tele%" from the step above. Showing a query also empties the rows it
    // has no constraint for, so the grid shows that query and not a mixture.
    EXPECT_EQ(county->RawStringValue(), QString());
    EXPECT_EQ(user->Unanswered(), 0);
}

TEST_F(InspectorFixture, ALayoutWithPresetValuesOfEveryKindSurvivesSavingAndLoading)
{
    TScopedFakeInteraction user;
    // The values of one card: a smithy registered by Per Solberg.
    const QString card = KolvaneTest::AdminSelect(QStringLiteral(
        "SELECT min(fotoark_id) FROM foto_solgran.fotoark WHERE fotoark_id % 25 = 13 AND registrert_av = 4 "
        "AND lokalitetsid IS NULL"));
    const QString period = KolvaneTest::AdminSelect(
        QStringLiteral("SELECT datering_periode FROM foto_solgran.fotoark WHERE fotoark_id = ") + card);
    // A card can be tied to several places, so min() picks one county. Any of them would let the
    // joined search find the card.
    const QString county = KolvaneTest::AdminSelect(
        QStringLiteral("SELECT min(s.fylke) FROM foto_solgran.fotoark_sted fs JOIN foto_solgran.sted s "
                       "ON s.sted_id = fs.sted_id WHERE fs.fotoark_id = ") + card);
    ASSERT_FALSE(county.isEmpty());
    auto layout = NewLayout();
    // Keyed by field name. Ten entries have content and MUSEUMSNR has none, which gives the ten
    // constraints counted later and leaves one row to show how an empty preset is saved. The
    // ranges are wide so that the card's own values fall inside them.
    const QMap<QString, QString> preset{
        {QStringLiteral("TITTEL"), QStringLiteral("smie%")},
        {QStringLiteral("FOTOARK_ID"), QStringLiteral("1,2,10..3000")},
        {QStringLiteral("DATERING_FRA"), QStringLiteral("1880..1990")},
        {QStringLiteral("DATERING_DATO"), QStringLiteral("01.01.1880..31.12.1990")},
        {QStringLiteral("DATERING"), QStringLiteral("1880..1990")},
        {QStringLiteral("REGISTRERT_AV"), QStringLiteral("4")},
        {QStringLiteral("DATERING_PERIODE"), period},
        {QStringLiteral("EMNEORD"), QStringLiteral("smed")},
        {QStringLiteral("LOKALITETSID"), QStringLiteral("#NULL")},
        {QStringLiteral("FYLKE"), county},
        {QStringLiteral("MUSEUMSNR"), QString()},
    };
    // Declared as std::function because the lambda calls itself for the subgroups. A field that is
    // not in the map gets an empty content, as QMap::value returns an empty string for it.
    std::function<void(const QivRef<IQivSearchTreeLayout_FieldGroup>&)> fill = [&](const auto& group) {
        for (int i = 0; i < group->SubFieldCount(); ++i) {
            auto f = group->GetSubField(i);
            f->SetContent(preset.value(f->GetNodeField()->GetField()->FieldName()));
        }
        for (int i = 0; i < group->SubFieldGroupCount(); ++i)
            fill(group->GetSubFieldGroup(i));
    };
    fill(layout->GetRootFieldGroup());
    layout->GetRootFieldGroup()->GetSubField(0)->SetCustomTitle(QStringLiteral("Bildetittel"));
    const QString xml = layout->GetXML();

    // Stored in the database and loaded from there, as a search form opens it.
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_metadata.skjema__soeke_oppsett WHERE soeke_oppsett_id = 900;"
                                          "INSERT INTO qiv_metadata.skjema__soeke_oppsett (soeke_oppsett_id, navn, type_id, "
                                          "soeke_oppsett_innhold) VALUES (900, 'Alle slag', 101, ") +
                           Quoted(xml) + QStringLiteral(")"));
    auto loaded = std::make_shared<TQivSearchTreeLayout>(Model(1));
    loaded->LoadFromDB(root, 900);
    inspector->LoadSearchTreeLayout(loaded);

    // The rows show what a user would have typed: the lookup its text.
    EXPECT_EQ(RowOf(root, "REGISTRERT_AV")->Value().toString(), QStringLiteral("Per Solberg"));
    EXPECT_EQ(RowOf(root, "DATERING_PERIODE")->Value().toString(), period);
    EXPECT_EQ(RowOf(root, "TITTEL")->Caption(), QStringLiteral("Bildetittel (%)"));
    EXPECT_EQ(RowOf(root, "DATERING")->Caption(), QStringLiteral("Datering (Intervall)"));
    EXPECT_EQ(RowOf(root, "LOKALITETSID")->Hint(), QStringLiteral("Askeladden IDer. Kommaseparert liste."));
    QStringList categories;
    for (TQivVerticalGridRow* r : grid.AllRows())
        if (QIV_IsInspectorCategoryRow(r))
            categories << QIV_GetInspectorRowCaption(r);
    EXPECT_EQ(categories, QStringList({QStringLiteral("Sted"), QStringLiteral("Gjenstand")}));

    // It searches as it was saved.
    auto direct = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    direct->SetRootNode(root);
    direct->SetState(qsCustomizingQuery);
    for (TQivVerticalGridRow* r : grid.AllRows())
        if (auto row = QIV_FindInspectorRow(r))
            if (const QString content = preset.value(row->GetNodeField()->GetField()->FieldName()); !content.isEmpty())
                direct->GetQueryConstraints()->Add(
                    direct->GetQueryConstraints()->CreateConstraintFromText(row->GetNodeField(), content));
    inspector->BuildConstraints(builder);
    const QString sql = builder->GetSQL();
    EXPECT_EQ(builder->GetQueryConstraints()->Count(), 10);
    EXPECT_EQ(sql, direct->GetSQL());
    EXPECT_TRUE(Rows(sql).contains(card));

    // Saved again it is the same layout.
    auto saved = std::make_shared<TQivSearchTreeLayout>(Model(1));
    saved->SetRootNode(root);
    inspector->SaveToSearchTreeLayout(saved);
    // Equality of the whole XML means that the lookup was written as its key 4 and not as "Per
    // Solberg", that the custom title came back without the "(%)" of its caption, and that the row
    // without content was kept.
    EXPECT_EQ(saved->GetXML(), xml);

    // As initial values only the rows with content are kept, and come back.
    RowOf(root, "TITTEL")->SetSearchText(QString());
    RowOf(sted, "FYLKE")->SetSearchText(QString());
    auto init = std::make_shared<TQivInitObjectLayout>(Model(1));
    init->SetRootNode(root);
    inspector->SaveToInitObjectLayout(init);
    const QString initXML = init->GetXML();
    EXPECT_FALSE(initXML.contains(QStringLiteral("Sted")));
    EXPECT_TRUE(initXML.contains(QStringLiteral(">4</Field>")));
    auto initLoaded = std::make_shared<TQivInitObjectLayout>(Model(1));
    initLoaded->LoadFromXML(root, initXML);
    inspector->LoadInitObjectLayout(initLoaded);
    // Of the ten rows with content, the title and the county were emptied, which leaves eight, all
    // on the card itself. The object group is gone as well, since its only row never had a value.
    EXPECT_EQ(grid.AllRows().size(), 8); // the place group had nothing left
    EXPECT_EQ(RowOf(root, "REGISTRERT_AV")->Value().toString(), QStringLiteral("Per Solberg"));
    EXPECT_EQ(inspector->FindRowByNodeAndField(root, Table(1, 101)->FieldByName(QStringLiteral("TITTEL")), false), nullptr);
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_TRUE(user->Messages().isEmpty());
}

TEST_F(InspectorFixture, RowsAreFoundByTheirNodeFieldAndCaptionsKeptOnlyWhenTheyDiffer)
{
    auto layout = std::make_shared<TQivSearchTreeLayout>(Model(1));
    layout->SetRootNode(root);
    auto first = NodeField(root, QStringLiteral("TITTEL"));
    // A second node field on the same node and column. Rows are told apart by the node field
    // object they carry, so the two titles are found separately, and a third object made the same
    // way below finds no row.
    auto second = NodeField(root, QStringLiteral("TITTEL"));
    layout->GetRootFieldGroup()->AddSubField()->SetNodeField(first);
    layout->GetRootFieldGroup()->AddSubField()->SetNodeField(second);
    layout->GetRootFieldGroup()->AddSubFieldGroup()->SetCustomTitle(QStringLiteral("Tom gruppe"));
    inspector->LoadSearchTreeLayout(layout);
    ASSERT_EQ(grid.AllRows().size(), 3);
    TQivVerticalGridRow* a = grid.AllRows().at(0);
    TQivVerticalGridRow* b = grid.AllRows().at(1);
    EXPECT_TRUE(QIV_IsInspectorCategoryRow(grid.AllRows().at(2))); // a group without fields still shows

    EXPECT_EQ(inspector->FindRow(second, true).get(), QIV_FindInspectorRow(b).get());
    EXPECT_EQ(inspector->FindRow(first, true).get(), QIV_FindInspectorRow(a).get());
    EXPECT_EQ(inspector->FindRow(NodeField(root, QStringLiteral("TITTEL")), false), nullptr);
    // The flag decides what a miss means: with false the result is null, with true an exception
    // names the node that has no row.
    EXPECT_TRUE(ErrorOf([&] { inspector->FindRow(NodeField(root, QStringLiteral("TITTEL")), true); })
                    .contains(QStringLiteral("Klarte ikke finne inspector-rad for node")));
    EXPECT_TRUE(ErrorOf([&] { QIV_GetInspectorRow(grid.AllRows().at(2)); })
                    .contains(QStringLiteral("Ukjent/ubehandlet radtype: TQivVerticalGridCategoryRow")));

    // One constraint shows in both rows on its node and field.
    inspector->SetValue(second, QStringLiteral("Smie%"));
    EXPECT_EQ(QIV_GetInspectorRowSearchText(a), QString());
    inspector->BuildConstraints(builder);
    // Only the second row had a value, so the build makes one constraint. Showing it matches on
    // node and field, not on the object, and therefore fills the first row too.
    inspector->ShowConstraintValues(builder);
    EXPECT_EQ(QIV_GetInspectorRowSearchText(a), QStringLiteral("Smie%"));
    EXPECT_EQ(inspector->GetValue(second), QStringLiteral("Smie%"));

    // A caption is kept as the title only where it differs, without its type indicator.
    EXPECT_EQ(QIV_GetInspectorRowCaption(a), QStringLiteral("Tittel (%)"));
    // Saving trims the spaces and drops the type indicator, leaving "Bildetittel". The first row
    // still has the field's standard caption, so its title is saved empty.
    QIV_SetInspectorRowCaption(b, QStringLiteral("  Bildetittel (%) "));
    auto saved = std::make_shared<TQivSearchTreeLayout>(Model(1));
    saved->SetRootNode(root);
    inspector->SaveToSearchTreeLayout(saved);
    EXPECT_EQ(saved->GetRootFieldGroup()->GetSubField(0)->GetCustomTitle(), QString());
    EXPECT_EQ(saved->GetRootFieldGroup()->GetSubField(1)->GetCustomTitle(), QStringLiteral("Bildetittel"));
    EXPECT_EQ(saved->GetRootFieldGroup()->GetSubFieldGroup(0)->GetCustomTitle(), QStringLiteral("Tom gruppe"));
    QIV_CopyInspectorRowCaption(a, b);
    EXPECT_EQ(QIV_GetInspectorRowCaption(b), QStringLiteral("Tittel (%)"));
}

TEST_F(InspectorFixture, EditorsWriteInTheFieldsLetterCase)
{
    inspector->LoadSearchTreeLayout(NewLayout());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    TQIV_dxInspectorTextRow* museumNo = RowOf(gjenstand, "MUSEUMSNR");
    grid.FocusRow(museumNo);
    ASSERT_TRUE(WaitFor([&] { return grid.OpenEditor() != nullptr; }));
    auto* edit = qobject_cast<QLineEdit*>(grid.OpenEditor());
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, QStringLiteral("sm.1007"));
    // Read before Return is pressed: the capitals appear in the editor during typing and are not
    // put in when the value is posted.
    EXPECT_EQ(edit->text(), QStringLiteral("SM.1007"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents(); // the grid takes the value once the key is handled
    EXPECT_EQ(museumNo->RawStringValue(), QStringLiteral("SM.1007"));

    // A title keeps what is typed.
    TQIV_dxInspectorTextRow* title = RowOf(root, "TITTEL");
    grid.FocusRow(title);
    // The museum number used a line edit as well, so the focused row is checked along with the
    // editor to be sure that the new one is open.
    ASSERT_TRUE(WaitFor([&] { return grid.OpenEditor() != nullptr && grid.FocusedRow() == title; }));
    edit = qobject_cast<QLineEdit*>(grid.OpenEditor());
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, QStringLiteral("Smie"));
    // Nothing has posted the editor here, yet the value is current: GetValue takes account of text
    // still being typed.
    EXPECT_EQ(inspector->GetValue(title->GetNodeField()), QStringLiteral("Smie"));

    RowOf(root, "REGISTRERT_AV")->SetSearchText(QStringLiteral("4"));
    RowOf(root, "DATERING")->SetSearchText(QStringLiteral("1900..1920"));
    RowOf(sted, "FYLKE")->SetSearchText(QStringLiteral("Telemark"));
    QApplication::processEvents();
    Screenshot(grid, QStringLiteral("inspector"));
}

// The caption column is as wide as the captions shown, so that none is cut ("Motivbeskrivelse"),
// and leaves the values a third of a narrow grid.
TEST(VerticalGridCaptions, TheFirstColumnFitsItsCaptions)
{
    TQivVerticalGrid grid;
    auto* group = grid.AddRow<TQivVerticalGridCategoryRow>();
    group->SetCaption(QStringLiteral("Fotokort"));
    grid.AddRow<TQivVerticalGridEditorRow>(group)->SetCaption(QStringLiteral("Id"));
    grid.resize(420, 300);
    grid.show();
    grid.expandAll();
    // Added when the grid is already shown and expanded, so the column has to grow for a caption
    // that was not there when it was first laid out.
    auto* longRow = grid.AddRow<TQivVerticalGridEditorRow>(group);
    longRow->SetCaption(QStringLiteral("Motivbeskrivelse og tilleggsopplysninger"));
    // The row stands one level below its group, so the text starts one indentation further in and
    // the column needs that much more than the width of the text.
    const int needed = grid.fontMetrics().horizontalAdvance(longRow->Caption()) + grid.indentation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.columnWidth(0) >= needed; }))
        << grid.columnWidth(0) << " < " << needed;
    // Fitting the captions has a limit: the first column may take at most two thirds of the
    // viewport, about 280 of 420 pixels here.
    EXPECT_LE(grid.columnWidth(0), grid.viewport()->width() * 2 / 3);

    // Narrow, the values keep a third.
    grid.resize(200, 300);
    // At 200 pixels the limit falls to about 133, so the column must shrink again even if the long
    // caption is then cut. The width may follow the resize only after events have run, hence the
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.columnWidth(0) <= grid.viewport()->width() * 2 / 3; }));
}
