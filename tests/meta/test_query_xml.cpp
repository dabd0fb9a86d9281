// Stored queries: the query XML written by the builder reads back into the same SQL, values
// with markup and quotes included; reader errors; a query saved in the database opens again.
#include "QueryTestSupport.h"
#include "meta/QIV_SearchTreeLayout.h"

using namespace QueryTest;

namespace {

// A new builder on the photo card table of model 1, already in the state for taking constraints. A
// test that adds more constraints after GetSQL sets this state again first.
QivRef<TQivQueryBuilder> Builder()
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    b->SetState(qsCustomizingQuery);
    return b;
}

// Walks two steps from the root: to the link table, then on to the place table. Each call walks
// the tree anew, yet the tests compare the result by pointer, so they rely on Child giving the
// same node object each time for one tree.
QivRef<IQivTableNode> Sted(const QivRef<TQivQueryBuilder>& b)
{
    return Child(Child(b->GetRootNode(), QStringLiteral("FOTOARK_STED_FOTOARK")), QStringLiteral("FOTOARK_STED_STED"));
}

// Reads into a builder of its own, so nothing but the XML text can carry the query over. Outer
// joins are left at the default here, so a query written with them switched on needs its own
// reload. Reader errors pass through to the caller, where ErrorOf catches them.
QString Reloaded(const QString& xml)
{
    auto b = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    b->LoadFromXML(xml);
    return b->GetSQL();
}

} // namespace

// Each constraint takes another path through the writer: text with markup, a list with a range, a
// date range, a braced value two tables away, and a null test on a child table. The reload is
// compared both as SQL and as XML.
TEST(QueryXML, RoundTripKeepsEveryConstraint)
{
    auto b = Builder();
    Constrain(b, b->GetRootNode(), QStringLiteral("TITTEL"), QStringLiteral("<Bryllup> & \"fest\" hos O'Hara"));
    Constrain(b, b->GetRootNode(), QStringLiteral("FOTOARK_ID"), QStringLiteral("1, 2, 5..7"));
    Constrain(b, b->GetRootNode(), QStringLiteral("DATERING_DATO"), QStringLiteral("1950-01-01..1960-12-31"));
    Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("{Haugen}"));
    Constrain(b, Child(b->GetRootNode(), QStringLiteral("FOTOARK_FOTOGRAF")), QStringLiteral("NAVN"),
              QStringLiteral("#null"));
    // The reading builder below gets the same setting by hand, so the SQL comparison does not
    // depend on whether the XML carries the join style.
    b->SetUseOuterJoins(true);
    const QString sql = b->GetSQL();
    const QString xml = b->GetXML();
    // Pins the layout as well as the content: CRLF line ends, three spaces for each level, and the
    // root as node 1.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<Query>\r\n   <Node ID=\"1\" TableID=\"101\">"))) << xml.toStdString();
    // In element text just <, > and & are escaped; the double quotes and the apostrophe of O'Hara
    // stay as they are.
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "      <Constraint Type=\"AdvancedString\">\r\n         <Value>&lt;Bryllup&gt; &amp; \"fest\" hos O'Hara</Value>")))
        << xml.toStdString();
    // The text "#null" is not stored as a value to search for; it turns into a constraint type of
    // its own.
    EXPECT_TRUE(xml.contains(QStringLiteral("<Constraint Type=\"Null\">"))) << xml.toStdString();

    auto again = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    again->SetUseOuterJoins(true);
    again->LoadFromXML(xml);
    EXPECT_EQ(again->GetSQL(), sql);
    // Writing the reloaded query again must give identical text, which also catches a loss that
    // happens not to show in the SQL.
    EXPECT_EQ(again->GetXML(), xml);
    // Equal SQL could be equally wrong, so the database must accept it too. Which rows come back
    // is not checked here.
    EXPECT_NO_THROW(Rows(sql));
}

TEST(QueryXML, QueryWithoutConstraintsReadsBack)
{
    auto b = Builder();
    const QString xml = b->GetXML();
    // The empty Constraints element is still written as a start and an end tag on separate lines,
    // and no line end follows the closing Query tag.
    EXPECT_EQ(xml, QStringLiteral("<Query>\r\n   <Node ID=\"1\" TableID=\"101\">\r\n   </Node>\r\n   <Constraints>\r\n"
                                  "   </Constraints>\r\n</Query>"));
    EXPECT_EQ(Reloaded(xml), QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK"));
    // Without any Node element the query names the root only.
    const QString noNode = QStringLiteral("<Query><Constraints><Constraint Type=\"Normal\"><Value>17</Value>"
                                          "<FieldRef NodeID=\"1\" FieldID=\"10101\"/></Constraint></Constraints></Query>");
    // NodeID 1 finds the root although no Node element declares it, and the numeric field gives 17
    // without quotes.
    EXPECT_EQ(Reloaded(noNode),
              QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK WHERE FOTOARK.FOTOARK_ID = 17"));
}

TEST(QueryXML, ReaderErrors)
{
    // The smallest valid frame, declaring the root as node 1 only, so each case below differs from
    // a readable query just by its constraint.
    const auto wrap = [](const QString& constraint) {
        return QStringLiteral("<Query><Node ID=\"1\" TableID=\"101\"/><Constraints>") + constraint +
               QStringLiteral("</Constraints></Query>");
    };
    // Not an error: the type name is read without regard to case, since the writer spells it
    // "Null", and the empty Value element is accepted.
    EXPECT_EQ(Reloaded(wrap(QStringLiteral("<Constraint Type=\"null\"><Value/><FieldRef NodeID=\"1\" FieldID=\"10102\"/>"
                                           "</Constraint>"))),
              QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM FOTO_SOLGRAN.FOTOARK FOTOARK WHERE FOTOARK.TITTEL IS NULL"));
    // This constraint has no FieldRef either, so the expected text also shows that the unknown
    // type is what gets reported.
    EXPECT_EQ(ErrorOf([&] { Reloaded(wrap(QStringLiteral("<Constraint Type=\"Standard\"><Value/></Constraint>"))); }),
              QivInternalErrorText(QStringLiteral("Constraint type \"Standard\" i <Constraint> element er ukjent."),
                                   QStringLiteral("TQivQueryBuilder.CreateConstraintFromDomElement")));
    // Two values are refused; the reader does not pick the first or the last.
    EXPECT_TRUE(ErrorOf([&] {
                    Reloaded(wrap(QStringLiteral("<Constraint Type=\"Normal\"><Value>1</Value><Value>2</Value>"
                                                 "<FieldRef NodeID=\"1\" FieldID=\"10101\"/></Constraint>")));
                }).contains(QStringLiteral("Ikke entyding <Value> element i <Constraint>")));
    // Node 9 is declared nowhere in the document, so the field reference has no table occurrence
    // to attach to.
    EXPECT_EQ(ErrorOf([&] {
                  Reloaded(wrap(QStringLiteral("<Constraint Type=\"Normal\"><Value>1</Value>"
                                               "<FieldRef NodeID=\"9\" FieldID=\"10101\"/></Constraint>")));
              }),
              QStringLiteral("Klarte ikke avbilde nodeID=9 til gjeldende node"));
    EXPECT_TRUE(ErrorOf([] { Reloaded(QStringLiteral("  ")); }).contains(QStringLiteral("XML spørring mangler hovedelement.")));
}

TEST(QueryXML, SavedQueryOpensIntoTheSameSQL)
{
    // Run as administrator, with rights granted to the application's user, who does the insert and
    // the select below. The rowid column fills itself, so the INSERT names only the other three.
    // The insert uses the fixed id 1, so no row with that key may exist beforehand.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.lagret_sporring (id integer PRIMARY KEY, tabell_id integer, innhold text, "
        "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.lagret_sporring TO \"KOLVANE\";"));
    auto b = Builder();
    Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("%haug%"));
    // A value with a letter outside ASCII, so the stored text must also keep its characters
    // through the database.
    Constrain(b, b->GetRootNode(), QStringLiteral("MOTIVBESKRIVELSE"), QStringLiteral("gård"));
    const QString sql = b->GetSQL();
    TOracleQuery q;
    q.SetSession(Services()->GetSession());
    q.SetSQL(QStringLiteral("INSERT INTO kolvane.lagret_sporring (id, tabell_id, innhold) VALUES (1, 101, :innhold)"));
    // The XML goes in as a bound variable, so its quotes need no escaping in the statement. The
    // variable is declared before it is given a value.
    q.DeclareVariable(QStringLiteral("innhold"), otString);
    q.SetVariable(QStringLiteral("innhold"), b->GetXML());
    q.Execute();
    Services()->Commit();
    const QString stored =
        Services()->SelectString(QStringLiteral("SELECT innhold FROM kolvane.lagret_sporring WHERE id = 1"), QString());
    // This entry point takes the table's id and builds the SQL without a builder from the caller;
    // the result is an SQL object, hence the wrapping of the expected text.
    EXPECT_EQ(QivQueryXMLToSQL(Model(1), 101, stored), TOracleSQL::Stored(sql));
    EXPECT_EQ(Rows(QivQueryXMLToSQL(Model(1), 101, stored).Text()), Rows(sql));
}

namespace {

// The constraints a search form makes from the filled rows of a search layout.
void ConstrainFromLayoutGroup(const QivRef<IQivQueryBuilder>& b, const QivRef<IQivSearchTreeLayout_FieldGroup>& g)
{
    // A group's own fields come before those of its subgroups, so the constraints are added depth
    // first. Rows left empty add nothing.
    for (int i = 0; i < g->SubFieldCount(); ++i) {
        auto f = g->GetSubField(i);
        if (f->HasContent())
            b->GetQueryConstraints()->Add(b->GetQueryConstraints()->CreateConstraintFromText(f->GetNodeField(),
                                                                                            f->GetContent()));
    }
    // The recursion ends by itself at a group without subgroups, where this loop runs zero times.
    for (int i = 0; i < g->SubFieldGroupCount(); ++i)
        ConstrainFromLayoutGroup(b, g->GetSubFieldGroup(i));
}

} // namespace

TEST(QueryXML, DemoSearchLayoutOpensBackIntoTheSameSQL)
{
    // The demo's stored search layout "Registrering" (with its preset value) and its stored result
    // layout, both from the metadata tables, make a search; its query XML opens into the same SQL.
    auto b = Builder();
    auto search = std::make_shared<TQivSearchTreeLayout>(Model(1));
    // The layout is loaded onto the builder's own root, so its fields refer to nodes of that tree
    // and their constraints can be added to the same builder.
    search->LoadFromDB(b->GetRootNode(), 2);
    ConstrainFromLayoutGroup(b, search->GetRootFieldGroup());
    // Only the preset row has content, so exactly one constraint is expected; every other row of
    // the layout must have been skipped.
    ASSERT_EQ(b->GetQueryConstraints()->Count(), 1);
    // A second constraint on a joined table, so the reopened query has to restore a join besides
    // the preset's condition on the root.
    Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("%haug%"));
    const QString sql = b->GetSQL();
    EXPECT_TRUE(sql.contains(QStringLiteral("upper(FOTOARK.REGISTRERT) = '0'"))) << sql.toStdString();
    EXPECT_EQ(QivQueryXMLToSQL(Model(1), 101, b->GetXML()), TOracleSQL::Stored(sql));
    EXPECT_EQ(Rows(QivQueryXMLToSQL(Model(1), 101, b->GetXML()).Text()), Rows(sql));
}

TEST(QueryXML, QueryWrittenAfterTheTreeWasRenumberedReadsBack)
{
    // The nodes' numbers are shared and anyone may number some of them anew; a query or a
    // result layout written afterwards must still give every node a number of its own.
    auto b = Builder();
    // The link table's node, between the root and the place.
    auto link = Sted(b)->GetPrevNode();
    Sted(b)->SetInternalID(2);
    link->SetInternalID(3);
    QivRef<IQivTableNode> clash;
    // Finds another node that already bears number 2 or 3, so two nodes now share it. It needs a
    // primary key because the key's first field is what gets constrained. The search stops at the
    // first match.
    for (int i = 0; i < b->GetAllNodes()->Count() && !clash; ++i) {
        auto n = b->GetAllNodes()->GetItem(i);
        if (n.get() != Sted(b).get() && n.get() != link.get() && (n->GetInternalID() == 2 || n->GetInternalID() == 3) &&
            n->GetTable()->HasPrimaryKey())
            clash = n;
    }
    // Without such a node there would be no clash, and the rest would pass without testing
    // anything.
    ASSERT_TRUE(clash);
    // Both sides of the clash must take part in the query. If the place and this node were both
    // written as 2, the reader could not tell which of them a field reference with NodeID 2 means.
    Constrain(b, clash, clash->GetTable()->PrimaryKey()->GetFieldName(0), QStringLiteral("1"));
    Constrain(b, Sted(b), QStringLiteral("GAARDSNAVN"), QStringLiteral("Haugen"));
    const QString sql = b->GetSQL();
    EXPECT_EQ(Reloaded(b->GetXML()), sql);

    // The same for a result layout.
    auto fields = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    fields->SetRootNode(b->GetRootNode());
    const QString key = clash->GetTable()->PrimaryKey()->GetFieldName(0);
    // The clashing node goes in first and the place second; the checks after reading go by these
    // positions.
    for (const auto& [node, name] : {std::pair{clash, key}, std::pair{Sted(b), QStringLiteral("GAARDSNAVN")}}) {
        auto e = fields->GetFields()->Add();
        e->SetTableNode(node);
        e->SetField(node->GetTable()->FieldByName(name));
    }
    // Set again so that the layout too is written from a tree with clashing numbers, whatever
    // writing the query did to them.
    Sted(b)->SetInternalID(2);
    link->SetInternalID(3);
    const QString xml = fields->GetXML();
    auto other = Builder();
    auto read = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    read->SetRootNode(other->GetRootNode());
    read->LoadFromXML(xml);
    ASSERT_EQ(read->GetFields()->Count(), 2);
    // The clashing node was found by search, not by a known path, so its counterpart in the other
    // tree is checked by table, and then for not being the place.
    EXPECT_EQ(read->GetFields()->GetItem(0)->GetTableNode()->GetTable(), clash->GetTable());
    EXPECT_NE(read->GetFields()->GetItem(0)->GetTableNode().get(), Sted(other).get());
    EXPECT_EQ(read->GetFields()->GetItem(1)->GetTableNode().get(), Sted(other).get());
}

TEST(QueryXML, ATableReachedTwiceReadsBackOntoTheSameOccurrence)
{
    // The users' table is reached from the photo card twice: "Registrert av" and
    // "Korrekturlest av". A saved question about the second must not come back about the first.
    auto b = Builder();
    auto registered = Child(b->GetRootNode(), QStringLiteral("FOTOARK_REGISTRERT_AV"));
    auto proofread = Child(b->GetRootNode(), QStringLiteral("FOTOARK_KORR1_AV"));
    // Same table, different nodes: only the way from the root tells the two apart, so a reader
    // going by table alone could choose the wrong one.
    ASSERT_EQ(registered->GetTable(), proofread->GetTable());
    Constrain(b, proofread, QStringLiteral("NAVN"), QStringLiteral("Kari%"));
    const QString sql = b->GetSQL();
    // The join must go through the proofreader's column, otherwise the reload could match SQL that
    // was wrong from the start.
    EXPECT_TRUE(sql.contains(QStringLiteral("FOTOARK.KORR1_AV="))) << sql.toStdString();
    EXPECT_EQ(Reloaded(b->GetXML()), sql);

    // GetSQL has been called since the builder was set up, so the customizing state is set anew
    // before more constraints are added.
    b->SetState(qsCustomizingQuery);
    Constrain(b, proofread, QStringLiteral("NAVN"), QStringLiteral("Kari%"));
    Constrain(b, registered, QStringLiteral("NAVN"), QStringLiteral("Ola%"));
    const QString both = b->GetSQL();
    EXPECT_EQ(Reloaded(b->GetXML()), both);

    // A result layout showing both names keeps them apart too.
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    layout->SetRootNode(b->GetRootNode());
    // The proofreader comes first here, and the search layout below uses the opposite order, so
    // the reader cannot succeed by handing out the two occurrences in one fixed order.
    for (const auto& node : {proofread, registered}) {
        auto e = layout->GetFields()->Add();
        e->SetTableNode(node);
        e->SetField(node->GetTable()->FieldByName(QStringLiteral("NAVN")));
    }
    auto other = Builder();
    auto read = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    read->SetRootNode(other->GetRootNode());
    read->LoadFromXML(layout->GetXML());
    ASSERT_EQ(read->GetFields()->Count(), 2);
    EXPECT_EQ(read->GetFields()->GetItem(0)->GetTableNode().get(),
              Child(other->GetRootNode(), QStringLiteral("FOTOARK_KORR1_AV")).get());
    EXPECT_EQ(read->GetFields()->GetItem(1)->GetTableNode().get(),
              Child(other->GetRootNode(), QStringLiteral("FOTOARK_REGISTRERT_AV")).get());
    // So does a search layout with a preset value under each.
    auto search = std::make_shared<TQivSearchTreeLayout>(Model(1));
    search->SetRootNode(b->GetRootNode());
    for (const auto& [node, value] : {std::pair{registered, QStringLiteral("Ola")}, std::pair{proofread, QStringLiteral("Kari")}}) {
        auto group = search->GetRootFieldGroup()->AddSubFieldGroup();
        // The title is stored as plain text while the node is found by the reader, so comparing
        // the two afterwards reveals a swap.
        group->SetCustomTitle(node->GetDisplayName());
        auto f = group->AddSubField();
        f->SetNodeField(NodeField(node, QStringLiteral("NAVN")));
        f->SetContent(value);
    }
    auto again = std::make_shared<TQivSearchTreeLayout>(Model(1));
    again->LoadFromXML(other->GetRootNode(), search->GetXML());
    ASSERT_EQ(again->GetRootFieldGroup()->SubFieldGroupCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto g = again->GetRootFieldGroup()->GetSubFieldGroup(i);
        EXPECT_EQ(g->GetSubField(0)->GetNodeField()->GetTableNode()->GetDisplayName(), g->GetCustomTitle());
    }
    // Compares the node itself as well, since the title check alone would not notice two nodes
    // with the same display name.
    EXPECT_EQ(again->GetRootFieldGroup()->GetSubFieldGroup(1)->GetSubField(0)->GetNodeField()->GetTableNode().get(),
              Child(other->GetRootNode(), QStringLiteral("FOTOARK_KORR1_AV")).get());

    // A document whose numbers are not the tree's falls back on the first child of the table.
    const int users = registered->GetTable()->ID();
    // Numbers 900 and 901 belong to no node of the tree. The field asks for 901, the second of the
    // two, yet ends on the node FindByTable gives. The first arg call fills both %1 places, the
    // next fills %2.
    read->LoadFromXML(QStringLiteral("<Layout><Node ID=\"1\" TableID=\"101\"><Node ID=\"900\" TableID=\"%1\"/>"
                                     "<Node ID=\"901\" TableID=\"%1\"/></Node><Fields><Field ID=\"%2\" Node=\"901\"/>"
                                     "</Fields></Layout>")
                          .arg(users)
                          .arg(registered->GetTable()->FieldByName(QStringLiteral("NAVN"))->ID()));
    // The same layout object held two fields from the earlier read; a count of one shows that
    // loading replaces them instead of adding to them.
    ASSERT_EQ(read->GetFields()->Count(), 1);
    EXPECT_EQ(read->GetFields()->GetItem(0)->GetTableNode().get(),
              other->GetRootNode()->GetNextNodes()->FindByTable(registered->GetTable()).get());
}
