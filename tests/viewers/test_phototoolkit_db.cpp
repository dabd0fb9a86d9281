// The photo card's toolkit against the demo database: the photo schema's package, the
// metadata-methods and web-read packages, and copy set-ups (their XML, their lookups and the row
// duplicators they configure).
#include "forms/FormsTestSupport.h"
#include "support/KolvaneTestDb.h"

#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleError.h"
#include "viewers/QIV_Kopieringsoppsett.h"
#include "viewers/QIV_OraclePackage_MetoderLes.h"
#include "viewers/QIV_OraclePackage_WebLes.h"
#include "viewers/U_PackageWrapper_GeneriskFoto_Imp.h"

#include <functional>

namespace {

// Checks the photo toolkit against a live demo database, from the package wrappers through the
// copy set-ups to the row duplicators built on them. The tests work through the main services or a
// session of their own and compare what they see with administrator queries, which see committed
// data. Refusals are turned into text by one helper, so a wrong id, table or type can be checked
// in a single expression.
class PhotoToolkitTest : public FormsTest {
protected:
    // Returns a null string when the step does not throw, so a check that the text contains
    // something also fails when no error came. Exceptions not derived from Exception pass straight
    // through.
    static QString Message(const std::function<void()>& AStep)
    {
        try {
            AStep();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
    QivRef<IQivDBServices> Main() const { return QIVFdmMain->DBServices(); }
    // The query must yield a single number, since toInt turns any other text into 0.
    int Count(const QString& ASQL) const { return KolvaneTest::AdminSelect(ASQL).toInt(); }
};

// The exact text the writer must give for set-up 1: CRLF line ends, three spaces per level and the
// fields in set-up order. The comparison covers the whole string, so a change of layout in the
// writer shows up here.
const QString kSammeFilm = QStringLiteral("<oppsett>\r\n"
                                          "   <tabell navn=\"FOTOARK\" skjema=\"FOTO_SOLGRAN\">\r\n"
                                          "      <felt navn=\"FILMNR\"/>\r\n"
                                          "      <felt navn=\"DATERING_DATO\"/>\r\n"
                                          "      <felt navn=\"DATERING\"/>\r\n"
                                          "      <felt navn=\"FOTOGRAF_ID\"/>\r\n"
                                          "   </tabell>\r\n"
                                          "</oppsett>\r\n");

} // namespace

TEST_F(PhotoToolkitTest, PackageWrappersCallTheServer)
{
    // The blocks as the packages expect them.
    EXPECT_EQ(TMetoderLes::Routines().Routine(QStringLiteral("GetKopiOppsettTypeForTab")).BlockText(),
              QStringLiteral("begin\n  :function_result := \"QIV_METADATA\".\"METODER_LES\".\"GET_KOPI_OPPSETT_TYPE_FOR_TAB\"(I_TABELL_ID => :I_TABELL_ID);\nend;"));
    EXPECT_EQ(TMetoderLes::Routines().Routine(QStringLiteral("GetKopiOppsettTypeNavn")).BlockText(),
              QStringLiteral("begin\n  :function_result := \"QIV_METADATA\".\"METODER_LES\".\"GET_KOPI_OPPSETT_TYPE_NAVN\"(I_TYPE_ID => :I_TYPE_ID);\nend;"));
    // With two parameters the block puts each argument on its own line, while the calls with one
    // parameter above stay on a single line.
    EXPECT_EQ(TWebLes::Routines().Routine(QStringLiteral("Urlforobjekt")).BlockText(),
              QStringLiteral("begin\n  :function_result := \"QIV_FELLES\".\"WEB_LES\".\"URLFOROBJEKT\"(\n    I_TABELL_ID => :I_TABELL_ID,\n"
                             "    I_OBJEKT_ID => :I_OBJEKT_ID);\nend;"));

    TMetoderLes metoder;
    // The wrapper is created without a session, so it is given the connection before its first
    // call.
    Main()->AssignConnectionTo(&metoder);
    // The result stays a QVariant because the next call takes it as it is: table 101 gives type 1,
    // and type 1 gives the name Fotokort.
    const QVariant type = metoder.GetKopiOppsettTypeForTab(101);
    EXPECT_EQ(type.toInt(), 1);
    EXPECT_EQ(metoder.GetKopiOppsettTypeNavn(type).toString(), QStringLiteral("Fotokort"));
    // A table without a type: the server's error reaches the caller as it is.
    try {
        metoder.GetKopiOppsettTypeForTab(201);
        // Reached only if the call returns normally; without it a missing error would let the test
        // pass.
        ADD_FAILURE() << "no error";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 20401);
    }

    TWebLes web;
    Main()->AssignConnectionTo(&web);
    EXPECT_EQ(web.Urlforobjekt(101, 1).toString(), QStringLiteral("https://foto.solgran-museum.no/fotokort/1"));
    // The flag decides whether a card has an address: card 1 gives one, card 2 gives an empty text
    // once its flag is '0'. A table without web addresses, 201, also gives an empty text, unlike
    // the type lookup above, which raises an error for the same table.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET kan_webpubliseres = '0' WHERE fotoark_id = 2"));
    EXPECT_TRUE(web.Urlforobjekt(101, 2).toString().isEmpty());
    EXPECT_TRUE(web.Urlforobjekt(201, 1).toString().isEmpty());
}

TEST_F(PhotoToolkitTest, PhotoPackageRemovesACardOnlyWhenCommittedAndRendersItsReport)
{
    // The removal is made in this session, and the same session is asked afterwards, so its
    // uncommitted work can be told apart from what others see.
    const QivRef<IQivDBServices> viewer = NewServices();
    auto wrapper = std::make_shared<TFotoPakkeWrapper>(viewer, Table(101));
    EXPECT_EQ(wrapper->Pakkenavn(), QStringLiteral("FOTO_SOLGRAN_PAKKE"));
    // The package name is read through the concrete class; the calls that follow go through the
    // interface, as the shared pointer converts to it.
    QivRef<IFotoPakkeWrapper> pakke = wrapper;

    const int card = 2999;
    // Links the card to a people group so that the report has a list item to show. ON CONFLICT DO
    // NOTHING keeps the step harmless when the link is there already.
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO foto_solgran.fotoark_folkegruppe (fotoark_id, folkegruppe_id) VALUES (2999, 2) ON CONFLICT DO NOTHING"));
    const QString title = KolvaneTest::AdminSelect(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = 2999"));
    QString html;
    pakke->GetFotoarkRappHtml(card, html);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html>"))) << html.toStdString();
    // The title is read from the table, not fixed here, and is compared in escaped form because
    // the report is HTML: a title with & appears as &amp;.
    EXPECT_TRUE(html.contains(title.toHtmlEscaped())) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<li>Samer</li>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<h2>Steder</h2><ul><li>"))) << html.toStdString();

    pakke->FjernArkivkort(card);
    const QString exists = QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE fotoark_id = 2999");
    // One query, two sessions: the deleting session already counts 0, while the administrator's
    // still counts 1 until Commit.
    EXPECT_EQ(viewer->SelectInteger(exists, -1), 0);
    EXPECT_EQ(Count(exists), 1) << "removed before the commit";
    pakke->Commit();
    EXPECT_EQ(Count(exists), 0);
    // The card's links to places must go with it, not just the card row.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark_sted WHERE fotoark_id = 2999")), 0);
    // An unknown card: the package's error passes unchanged.
    EXPECT_TRUE(Message([&] { pakke->FjernArkivkort(card); }).contains(QStringLiteral("Fant ikke fotokort 2999")));

    // A schema whose function names no package fails the assertion with the schema's name.
    const QString function = QStringLiteral("CREATE OR REPLACE FUNCTION foto_solgran.get_photo_package_name() RETURNS varchar "
                                            "LANGUAGE sql AS $$ SELECT %1::varchar $$");
    // The argument carries its own SQL quotes, since %1 is placed in the function body as a
    // complete literal.
    KolvaneTest::AdminExec(function.arg(QStringLiteral("''")));
    // Message catches the refusal, so control goes on to the next line, which puts the real
    // package name back. The text is examined only after that.
    const QString refused = Message([&] { TFotoPakkeWrapper w(viewer, Table(101)); });
    KolvaneTest::AdminExec(function.arg(QStringLiteral("'FOTO_SOLGRAN_PAKKE'")));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Metoden GET_PHOTO_PACKAGE_NAME må implementeres i skjemaet: FOTO_SOLGRAN")))
        << refused.toStdString();
}

TEST_F(PhotoToolkitTest, CopySetUpXmlRoundTrip)
{
    // One object is reused for the reads below, so each successful read must replace the tables
    // left by the one before.
    TQivKopieringsoppsett oppsett(Controller(), Main());
    oppsett.LesFraDatabase(1);
    EXPECT_EQ(oppsett.Navn(), QStringLiteral("Samme film"));
    ASSERT_EQ(oppsett.Tabeller().Count(), 1);
    EXPECT_EQ(oppsett.Tabeller().GetItem(0)->AliasName(), QStringLiteral("FOTOARK"));
    EXPECT_EQ(oppsett.GetAsXML(), kSammeFilm);

    // Empty or blank content: no tables, written as the two lines.
    for (const QString& empty : {QString(), QStringLiteral("  \r\n ")}) {
        // The previous read left tables behind, so an output without any also proves that reading
        // blank content clears them. Both a null string and one of spaces and a line break are
        // tried.
        oppsett.LesFraXML(empty);
        EXPECT_EQ(oppsett.GetAsXML(), QStringLiteral("<oppsett>\r\n</oppsett>\r\n"));
    }

    // A field the table lacks costs only that field, and the user is told.
    oppsett.LesFraXML(QStringLiteral("<x><tabell navn=\"fotoark_sted\" skjema=\"FOTO_SOLGRAN\"><felt navn=\"FINNES_IKKE\"/>"
                                     "<felt navn=\"STED_ID\"/></tabell></x>"));
    EXPECT_TRUE(messages().contains(QStringLiteral(
        "Fant ikke meta-felt: FINNES_IKKE i metabasen. Dette for tabellen: FOTO_SOLGRAN.FOTOARK_STED")))
        << messages().join(u'|').toStdString();
    // The input has another root name, a table name in lower case and no line breaks. The output
    // has the fixed root and the name as the metadata spells it, so the writer works from the
    // model and not from the text read. The unknown field is gone and STED_ID remains.
    EXPECT_EQ(oppsett.GetAsXML(), QStringLiteral("<oppsett>\r\n   <tabell navn=\"FOTOARK_STED\" skjema=\"FOTO_SOLGRAN\">\r\n"
                                                 "      <felt navn=\"STED_ID\"/>\r\n   </tabell>\r\n</oppsett>\r\n"));

    // A table the model does not hold stops the whole read.
    EXPECT_TRUE(Message([&] { oppsett.LesFraXML(QStringLiteral("<oppsett><tabell navn=\"UKJENT\"/></oppsett>")); })
                    .contains(QStringLiteral("Fant ikke meta-tabell: UKJENT i metabasen.")));
    EXPECT_TRUE(Message([&] { oppsett.LesFraXML(QStringLiteral("<oppsett><tabell/></oppsett>")); })
                    .contains(QStringLiteral("Manglende Tabellnavn for <Tabell> element")));
    // For XML that is cut off, only the fact that an error with some text comes out is fixed, not
    // its wording.
    EXPECT_FALSE(Message([&] { oppsett.LesFraXML(QStringLiteral("<oppsett><tabell")); }).isEmpty());
    EXPECT_TRUE(Message([&] { oppsett.LesFraDatabase(999); })
                    .contains(QStringLiteral("Fant ikke oppsett med kopi_oppsett_id= 999 KOPI_OPPSETT__OPPSETT meta-tabellen.")));

    // Names are written as they are; what would break the XML is escaped.
    {
        // The written name is the part after the dot. S.TAB&"<1> is cut to TAB&"<1> and then
        // escaped to TAB&amp;&quot;&lt;1&gt;. The apostrophe in S'K stays, since the attributes
        // stand in double quotes.
        TQivMetaData_Table odd(QStringLiteral("S.TAB&\"<1>"), nullptr);
        odd.SetSchemaName(QStringLiteral("S'K"));
        // Table and field are declared before the set-up that is given their addresses, so they
        // are destroyed after it.
        TQivMetaData_Field field(&odd, QStringLiteral("F\"&"));
        TQivKopieringsoppsett written(Controller(), Main());
        TQivKopieringsoppsett_Tabell* tabell = written.Tabeller().AddNew(&odd);
        tabell->Felter().AddNew(tabell, &field);
        EXPECT_EQ(written.GetAsXML(), QStringLiteral("<oppsett>\r\n   <tabell navn=\"TAB&amp;&quot;&lt;1&gt;\" skjema=\"S'K\">\r\n"
                                                     "      <felt navn=\"F&quot;&amp;\"/>\r\n   </tabell>\r\n</oppsett>\r\n"));
    }

    // The default set-up of the type.
    oppsett.LesDefaultOppsettFraDatabase(1);
    // The call takes a type id, whereas this is the id of the set-up found: type 1 has set-up 1 as
    // its default.
    EXPECT_EQ(oppsett.OppsettID(), 1);
    EXPECT_FALSE(Message([&] { oppsett.LesDefaultOppsettFraDatabase(2); }).isEmpty()) << "type 2 has no default";
}

TEST_F(PhotoToolkitTest, CopySetUpTypesAndTheirLookups)
{
    TQivKopieringsoppsettType type(Controller());
    type.LesFraDatabase(2);
    EXPECT_EQ(type.Navn(), QStringLiteral("Fotokort (flat liste)"));
    EXPECT_TRUE(type.VisUtflatet());
    // 0 stands for no default set-up, which agrees with the refusal for type 2 in the XML test.
    EXPECT_EQ(type.DefaultOppsettID(), 0);
    ASSERT_EQ(type.Tabeller().Count(), 4);
    // Each table with the fields the metadata marks for copying, in field order.
    const TQivKopieringsoppsett_Tabell* fotoark = type.Tabeller().FindTableWithAliasName(QStringLiteral("fotoark"));
    // Stops the test before the pointer is used. The lookup was given the alias in lower case, so
    // it must ignore case to find the table.
    ASSERT_NE(fotoark, nullptr);
    QStringList fields;
    for (int i = 0; i < fotoark->Felter().Count(); ++i)
        fields << fotoark->Felter().GetItem(i)->Meta()->FieldName();
    // The type offers eight fields, while the set-up named Samme film uses four of them: a type
    // says what may be copied and a set-up chooses from it.
    EXPECT_EQ(fields, (QStringList{"FILMNR", "DATERING_DATO", "DATERING_PERIODE", "DATERING", "FOTOGRAF_ID", "EMNEORD", "STRUKTURNR",
                                   "RUTE"})) << fields.join(u',').toStdString();
    EXPECT_TRUE(Message([&] { type.LesFraDatabase(77); })
                    .contains(QStringLiteral("Fant ikke oppsettType med type_id= 77 KOPI_OPPSETT__TYPE meta-tabellen.")));

    // The type's name is bound: wildcards work, quotes are only characters.
    EXPECT_EQ(Qiv_FinnKopieringsoppsettType(Main(), QStringLiteral("fotokort"), true), 1);
    // The wildcard finds "Fotokort (flat liste)", type 2. The search above has none, so it matches
    // the whole name Fotokort, ignoring case, and gives 1.
    EXPECT_EQ(Qiv_FinnKopieringsoppsettType(Main(), QStringLiteral("%flat%"), true), 2);
    // Pasted into the statement, this text would end the literal and add a condition that holds
    // for any row. Bound, it is just a name no type has. The last argument decides what a miss
    // gives: -1 for false, an error naming the text for true.
    EXPECT_EQ(Qiv_FinnKopieringsoppsettType(Main(), QStringLiteral("x') or ('1'='1"), false), -1);
    EXPECT_TRUE(Message([&] { Qiv_FinnKopieringsoppsettType(Main(), QStringLiteral("O'Neill"), true); })
                    .contains(QStringLiteral("Ukjent kopi-oppsettstype: O'Neill")));

    QStringList names;
    QVector<int> ids;
    // The two lists run in parallel, so a choice at position i in the names has its id at position
    // i in the ids. The blank entry comes first, with id 0.
    Qiv_ListKopieringsoppsett(Main(), 1, names, ids);
    EXPECT_EQ(names.value(0), QStringLiteral("..blank.."));
    EXPECT_TRUE(names.contains(QStringLiteral("Samme sted")));
    EXPECT_EQ(ids.value(0), 0);
    EXPECT_EQ(names.size(), ids.size());
    // The same lists are passed again and end up with just the blank entry, so the call must
    // refill them and not append.
    Qiv_ListKopieringsoppsett(Main(), 2, names, ids);
    EXPECT_EQ(names, QStringList{QStringLiteral("..blank..")});
}

// The duplicators follow the set-up's tables by name, copy only into empty fields, stay off for a
// table the set-up does not list, and read the set-up again only when asked for another or after a
// refresh.
TEST_F(PhotoToolkitTest, RowDuplicatorsFollowTheSetUp)
{
    const QivRef<IQivDBServices> viewer = NewServices();
    // The queries below name their tables without a schema, so this has to come before the first
    // Open.
    viewer->ExecSQL(QStringLiteral("alter session set current_schema = FOTO_SOLGRAN"));
    // Declared before the duplicators that receive their addresses, so the datasets outlive them.
    TOracleDataSet card, places, groups;
    for (TOracleDataSet* ds : {&card, &places, &groups})
        viewer->AssignConnectionTo(ds);
    card.setObjectName(QStringLiteral("dsetFotoark"));
    card.SetSQL(QStringLiteral("select f.rowid, f.fotoark_id, f.filmnr, f.fotograf_id, f.datering, f.datering_dato, f.tittel "
                               "from fotoark f where fotoark_id = :id"));
    card.DeclareVariable(QStringLiteral("id"), otInteger);
    places.SetSQL(QStringLiteral("select s.rowid, s.fotoark_id, s.sted_id from fotoark_sted s where fotoark_id = :id"));
    places.DeclareVariable(QStringLiteral("id"), otInteger);
    groups.SetSQL(QStringLiteral("select g.rowid, g.fotoark_id, g.folkegruppe_id from fotoark_folkegruppe g where fotoark_id = :id"));
    groups.DeclareVariable(QStringLiteral("id"), otInteger);
    auto show = [&](int AId) {
        // Closing and reopening makes the query run with the new id. The three datasets move
        // together, so they show the same card.
        for (TOracleDataSet* ds : {&card, &places, &groups}) {
            ds->Close();
            ds->SetVariable(QStringLiteral("id"), AId);
            ds->Open();
        }
    };

    TQivKopieringsoppsett_RowDuplicators dup(1, Controller(), viewer);
    // The name is given in lower case but must find the set-up's FOTOARK. The third name below
    // belongs to no table in the set-up, so its duplicator has to stay off.
    dup.AddDataset(QStringLiteral("fotoark"), false, &card, true);
    dup.AddDataset(QStringLiteral("FOTOARK_STED"), true, &places, false);
    dup.AddDataset(QStringLiteral("SKAL_IKKE_FINNES"), true, &groups, false);
    EXPECT_FALSE(dup.GetItem(0)->Enabled());

    show(1);
    // Kept as text now, because the datasets have moved to another card when the copies are
    // compared.
    const QString film = card.FieldByName(QStringLiteral("FILMNR"))->AsString();
    const QString photographer = card.FieldByName(QStringLiteral("FOTOGRAF_ID"))->AsString();
    dup.ReadFromDatasets(1);
    EXPECT_TRUE(dup.GetItem(0)->Enabled());
    // The columns come in the order of the set-up's XML. The query also fetches TITTEL, which is
    // not copied because the set-up does not list it.
    EXPECT_EQ(dup.GetItem(0)->RowDuplicator()->GetColumnNames(),
              (QStringList{"FILMNR", "DATERING_DATO", "DATERING", "FOTOGRAF_ID"}));
    EXPECT_FALSE(dup.GetItem(1)->Enabled()) << "set-up 1 lists no places";
    EXPECT_FALSE(dup.GetItem(2)->Enabled());

    // A new card: the copied fields arrive, what the card holds already stays.
    const int fresh = 2998;
    show(fresh);
    card.Edit();
    // Two fields are emptied and one gets its own value, which shows both sides of the rule:
    // FILMNR and FOTOGRAF_ID are filled from card 1, while DATERING keeps "egen" although the
    // set-up lists it.
    card.FieldByName(QStringLiteral("FILMNR"))->SetValue(QVariant());
    card.FieldByName(QStringLiteral("FOTOGRAF_ID"))->SetValue(QVariant());
    card.FieldByName(QStringLiteral("DATERING"))->SetValue(QStringLiteral("egen"));
    card.Post();
    const int placesBefore = places.RecordCount();
    dup.WriteToDatasets();
    // Writing may leave the card in edit state, and it is posted only in that case.
    if (card.State() != dsBrowse)
        card.Post();
    EXPECT_EQ(card.FieldByName(QStringLiteral("FILMNR"))->AsString(), film);
    EXPECT_EQ(card.FieldByName(QStringLiteral("FOTOGRAF_ID"))->AsString(), photographer);
    EXPECT_EQ(card.FieldByName(QStringLiteral("DATERING"))->AsString(), QStringLiteral("egen"));
    EXPECT_EQ(places.RecordCount(), placesBefore) << "a disabled table is left alone";

    // The set-up changes in the database: the same id is not read again until a refresh.
    KolvaneTest::AdminExec(QStringLiteral(
        "UPDATE qiv_metadata.kopi_oppsett__oppsett SET kopi_oppsett_innhold = "
        "'<oppsett><tabell navn=\"FOTOARK_STED\" skjema=\"FOTO_SOLGRAN\"><felt navn=\"STED_ID\"/></tabell></oppsett>' "
        "WHERE kopi_oppsett_id = 1"));
    show(1);
    // Set-up 1 was read before, so its old content still decides: cards on, places off. After the
    // refresh the same call reads the new content and the two change places.
    dup.ReadFromDatasets(1);
    EXPECT_TRUE(dup.GetItem(0)->Enabled());
    EXPECT_FALSE(dup.GetItem(1)->Enabled());
    dup.RefreshKopiOppsett();
    dup.ReadFromDatasets(1);
    EXPECT_FALSE(dup.GetItem(0)->Enabled());
    EXPECT_TRUE(dup.GetItem(1)->Enabled());
    EXPECT_EQ(dup.GetItem(1)->RowDuplicator()->GetColumnNames(), QStringList{QStringLiteral("STED_ID")});
    // Discards the rows posted in this session, which were never committed.
    viewer->Rollback();

    // An unknown type fails the creation.
    EXPECT_TRUE(Message([&] { TQivKopieringsoppsett_RowDuplicators none(55, Controller(), viewer); })
                    .contains(QStringLiteral("Fant ikke oppsettType med type_id= 55")));
}
