// Stored queries: the query XML written by the builder reads back into the same SQL, values
// with markup and quotes included; reader errors; a query saved in the database opens again.
#include "QueryTestSupport.h"

using namespace QueryTest;

namespace {

QivRef<TQivQueryBuilder> Builder()
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    b->SetState(qsCustomizingQuery);
    return b;
}

QivRef<IQivTableNode> Sted(const QivRef<TQivQueryBuilder>& b)
{
    return Child(Child(b->GetRootNode(), QStringLiteral("FOTOARK_STED_FOTOARK")), QStringLiteral("FOTOARK_STED_STED"));
}

QString Reloaded(const QString& xml)
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    b->LoadFromXML(xml);
    return b->GetSQL();
}

} // namespace

TEST(QueryXML, RoundTripKeepsEveryConstraint)
{
    auto b = Builder();
    Constrain(b, b->GetRootNode(), QStringLiteral("TITTEL"), QStringLiteral("<Bryllup> & \"fest\" hos O'Hara"));
    Constrain(b, b->GetRootNode(), QStringLiteral("FOTOARK_ID"), QStringLiteral("1, 2, 5..7"));
    Constrain(b, b->GetRootNode(), QStringLiteral("DATERING_DATO"), QStringLiteral("1950-01-01..1960-12-31"));
    Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("{Haugen}"));
    Constrain(b, Child(b->GetRootNode(), QStringLiteral("FOTOARK_FOTOGRAF")), QStringLiteral("NAVN"),
              QStringLiteral("#null"));
    b->SetUseOuterJoins(true);
    const QString sql = b->GetSQL();
    const QString xml = b->GetXML();
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<Query>\r\n   <Node ID=\"1\" TableID=\"101\">"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "      <Constraint Type=\"AdvancedString\">\r\n         <Value>&lt;Bryllup&gt; &amp; \"fest\" hos O'Hara</Value>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Constraint Type=\"Null\">"))) << xml.toStdString();

    auto again = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    again->SetUseOuterJoins(true);
    again->LoadFromXML(xml);
    EXPECT_EQ(again->GetSQL(), sql);
    EXPECT_EQ(again->GetXML(), xml);
    EXPECT_NO_THROW(Rows(sql));
}

TEST(QueryXML, QueryWithoutConstraintsReadsBack)
{
    auto b = Builder();
    const QString xml = b->GetXML();
    EXPECT_EQ(xml, QStringLiteral("<Query>\r\n   <Node ID=\"1\" TableID=\"101\">\r\n   </Node>\r\n   <Constraints>\r\n"
                                  "   </Constraints>\r\n</Query>"));
    EXPECT_EQ(Reloaded(xml), QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK"));
    // Without any Node element the query names the root only.
    const QString noNode = QStringLiteral("<Query><Constraints><Constraint Type=\"Normal\"><Value>17</Value>"
                                          "<FieldRef NodeID=\"1\" FieldID=\"10101\"/></Constraint></Constraints></Query>");
    EXPECT_EQ(Reloaded(noNode),
              QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK WHERE FOTOARK.FOTOARK_ID = 17"));
}

TEST(QueryXML, ReaderErrors)
{
    const auto wrap = [](const QString& constraint) {
        return QStringLiteral("<Query><Node ID=\"1\" TableID=\"101\"/><Constraints>") + constraint +
               QStringLiteral("</Constraints></Query>");
    };
    EXPECT_EQ(Reloaded(wrap(QStringLiteral("<Constraint Type=\"null\"><Value/><FieldRef NodeID=\"1\" FieldID=\"10102\"/>"
                                           "</Constraint>"))),
              QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK WHERE FOTOARK.TITTEL IS NULL"));
    EXPECT_EQ(ErrorOf([&] { Reloaded(wrap(QStringLiteral("<Constraint Type=\"Standard\"><Value/></Constraint>"))); }),
              QivInternalErrorText(QStringLiteral("Constraint type \"Standard\" i <Constraint> element er ukjent."),
                                   QStringLiteral("TQivQueryBuilder.CreateConstraintFromDomElement")));
    EXPECT_TRUE(ErrorOf([&] {
                    Reloaded(wrap(QStringLiteral("<Constraint Type=\"Normal\"><Value>1</Value><Value>2</Value>"
                                                 "<FieldRef NodeID=\"1\" FieldID=\"10101\"/></Constraint>")));
                }).contains(QStringLiteral("Ikke entyding <Value> element i <Constraint>")));
    EXPECT_EQ(ErrorOf([&] {
                  Reloaded(wrap(QStringLiteral("<Constraint Type=\"Normal\"><Value>1</Value>"
                                               "<FieldRef NodeID=\"9\" FieldID=\"10101\"/></Constraint>")));
              }),
              QStringLiteral("Klarte ikke avbilde nodeID=9 til gjeldende node"));
    EXPECT_TRUE(ErrorOf([] { Reloaded(QStringLiteral("  ")); }).contains(QStringLiteral("XML spørring mangler hovedelement.")));
}

TEST(QueryXML, SavedQueryOpensIntoTheSameSQL)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.lagret_sporring (id integer PRIMARY KEY, tabell_id integer, innhold text, "
        "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.lagret_sporring TO \"KOLVANE\";"));
    auto b = Builder();
    Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("%haug%"));
    Constrain(b, b->GetRootNode(), QStringLiteral("MOTIVBESKRIVELSE"), QStringLiteral("gård"));
    const QString sql = b->GetSQL();
    TOracleQuery q;
    q.SetSession(Services()->GetSession());
    q.SetSQL(QStringLiteral("INSERT INTO kolvane.lagret_sporring (id, tabell_id, innhold) VALUES (1, 101, :innhold)"));
    q.DeclareVariable(QStringLiteral("innhold"), otString);
    q.SetVariable(QStringLiteral("innhold"), b->GetXML());
    q.Execute();
    Services()->Commit();
    const QString stored =
        Services()->SelectString(QStringLiteral("SELECT innhold FROM kolvane.lagret_sporring WHERE id = 1"), QString());
    EXPECT_EQ(QivQueryXMLToSQL(Model(1), 101, stored), sql);
    EXPECT_EQ(Rows(QivQueryXMLToSQL(Model(1), 101, stored)), Rows(sql));
}
