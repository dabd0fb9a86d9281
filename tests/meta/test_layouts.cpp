// Field layouts (XML and storage in SKJEMA__FELT_OPPSETT), search-tree layouts, and who sees and changes them.
#include "QueryTestSupport.h"
#include "meta/QIV_SearchTreeLayout.h"
#include <memory>

using namespace QueryTest;

namespace {

// The initialisers run in the order of declaration and each uses the member above it, so the order
// must be kept. Every Tree has its own builder, and two trees therefore have different node
// objects for the same tables.
struct Tree {
    QivRef<TQivQueryBuilder> builder = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    QivRef<IQivTableNode> root = builder->GetRootNode();
    QivRef<IQivTableNode> link = Child(root, QStringLiteral("FOTOARK_STED_FOTOARK"));
    QivRef<IQivTableNode> sted = Child(link, QStringLiteral("FOTOARK_STED_STED"));
};

// The root node is set at once, because reading XML has to match the stored nodes against an
// existing tree.
QivRef<TQivMetaData_FieldLayout> NewLayout(const Tree& t)
{
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    layout->SetRootNode(t.root);
    return layout;
}

// The default width of 0 and QivNoDisplayOrder mean "not chosen", and the XML leaves such
// attributes out.
void Add(const QivRef<TQivMetaData_FieldLayout>& layout, const QivRef<IQivTableNode>& node, const char* field,
         int width = 0, int order = QivNoDisplayOrder)
{
    auto e = layout->GetFields()->Add();
    e->SetTableNode(node);
    e->SetField(node->GetTable()->FieldByName(QString::fromLatin1(field)));
    e->SetWidth(width);
    e->SetDisplayOrder(order);
}

} // namespace

TEST(FieldLayouts, XMLWritesOnlyTheNodesInUseAndReadsBack)
{
    Tree t;
    auto layout = NewLayout(t);
    // The three fields cover the combinations: width and order, neither of them, and order without
    // width.
    Add(layout, t.root, "TITTEL", 120, 3);
    Add(layout, t.root, "FILNAVN");
    Add(layout, t.sted, "GAARDSNAVN", 0, 1);
    const QString xml = layout->GetXML();
    // The link table has no field in the layout but is written all the same, since the node of
    // GAARDSNAVN hangs below it. The two lower node IDs are taken from the tree, while the root is
    // 1. FILNAVN appears without Width and DisplayOrder.
    EXPECT_EQ(xml, QStringLiteral("<Layout>\r\n   <Node ID=\"1\" TableID=\"101\">\r\n      <Node ID=\"%1\" TableID=\"106\">\r\n"
                                  "         <Node ID=\"%2\" TableID=\"103\">\r\n         </Node>\r\n      </Node>\r\n   </Node>\r\n"
                                  "   <Fields>\r\n      <Field ID=\"10102\" Node=\"1\" Width=\"120\" DisplayOrder=\"3\"/>\r\n"
                                  "      <Field ID=\"10104\" Node=\"1\"/>\r\n      <Field ID=\"10309\" Node=\"%2\" DisplayOrder=\"1\"/>\r\n"
                                  "   </Fields>\r\n</Layout>")
                       .arg(t.link->GetInternalID())
                       .arg(t.sted->GetInternalID()));
    EXPECT_EQ(layout->GetXML(), xml); // the kept writer starts afresh

    // Reading goes into a second tree, so the nodes must be found again by ID and table rather
    // than by pointer. The node check below compares with the node of this tree.
    Tree other;
    auto read = NewLayout(other);
    read->LoadFromXML(xml);
    ASSERT_EQ(read->GetFields()->Count(), 3);
    auto first = read->GetFields()->GetItem(0);
    EXPECT_EQ(first->GetWidth(), 120); // the chosen width is kept
    EXPECT_EQ(first->GetDisplayOrder(), 3);
    EXPECT_EQ(read->GetFields()->GetItem(1)->GetDisplayOrder(), QivNoDisplayOrder);
    EXPECT_EQ(read->GetFields()->GetItem(2)->GetTableNode().get(), other.sted.get());
    // Writing again gives the same text, node IDs included, because both trees were built in the
    // same way from the same table.
    EXPECT_EQ(read->GetXML(), xml);

    // The builder shows the layout's fields in display order, the key added.
    other.builder->SetFieldLayout(read);
    // GAARDSNAVN has order 1 and TITTEL order 3, so they lead although they were added in another
    // sequence. FILNAVN has no order and comes after them, and FOTOARK_ID is last because the
    // layout did not name it.
    EXPECT_EQ(other.builder->GetSQL(),
              QStringLiteral("SELECT STED7.GAARDSNAVN, FOTOARK.TITTEL, FOTOARK.FILNAVN, FOTOARK.FOTOARK_ID FROM "
                             "FOTO_SOLGRAN.STED STED7, FOTO_SOLGRAN.FOTOARK_STED FOTOARK_STED3, FOTO_SOLGRAN.FOTOARK FOTOARK "
                             "WHERE FOTOARK.FOTOARK_ID=FOTOARK_STED3.FOTOARK_ID AND FOTOARK_STED3.STED_ID=STED7.STED_ID"));
}

TEST(FieldLayouts, ReadingSurvivesRemovedFieldsButNotRemovedTables)
{
    Tree t;
    auto layout = NewLayout(t);
    // Field 999999 is unknown and node 7 is not among the nodes of the document. Both entries are
    // dropped without an error, and the one good field is left.
    layout->LoadFromXML(QStringLiteral("<Layout><Node ID=\"1\" TableID=\"101\"/><Fields><Field ID=\"10102\" Node=\"1\"/>"
                                       "<Field ID=\"999999\" Node=\"1\"/><Field ID=\"10104\" Node=\"7\"/></Fields></Layout>"));
    EXPECT_EQ(layout->GetFields()->Count(), 1);
    // A missing table stops the reading with an exception, even though no field refers to its
    // node.
    EXPECT_TRUE(ErrorOf([&] {
                    layout->LoadFromXML(QStringLiteral("<Layout><Node ID=\"1\" TableID=\"101\"><Node ID=\"2\" TableID=\"99999\"/>"
                                                       "</Node><Fields/></Layout>"));
                }).contains(QStringLiteral("Tabell med ID: 99999 finnes ikke lenger.")));
    EXPECT_EQ(layout->GetOrdering(), orNone);
    // The marker for the primary key is compared letter by letter. In lower case the same text
    // counts as an ordinary field name.
    layout->SetOrderBy(QStringLiteral(".PK."));
    EXPECT_EQ(layout->GetOrdering(), orPrimaryKey);
    layout->SetOrderBy(QStringLiteral(".pk."));
    EXPECT_EQ(layout->GetOrdering(), orFieldName);
}

TEST(FieldLayouts, StoredLayoutsKeepEveryChoice)
{
    auto manager = std::make_shared<TQivMetaData_OracleFieldLayoutManager>(Services());
    auto info = std::make_shared<TQivMetaData_FieldLayoutInfo>();
    // The apostrophe and the markup would break an SQL text that was put together without quoting.
    info->SetName(QStringLiteral("Kari's <utvalg> & mer"));
    info->SetTableID(101);
    info->SetUseOuterJoins(false);
    info->SetOrderBy(QStringLiteral("TITTEL"));
    // This text is no usable layout. It is compared as stored text only, and no tree is involved.
    info->SetXMLContent(QStringLiteral("<Layout a='1'>O'Hara</Layout>"));
    manager->SaveFieldLayoutInfo(info);
    // The save gives the info object its ID. The rest of the test finds the row by that ID, so
    // there is no point in going on without one.
    ASSERT_GT(info->GetID(), 0);
    // The first save already stores the outer-join and ordering choices.
    auto loaded = manager->LoadFieldLayoutInfo(info->GetID());
    EXPECT_EQ(loaded->GetName(), info->GetName());
    EXPECT_EQ(loaded->GetTableID(), 101);
    EXPECT_FALSE(loaded->GetUseOuterJoins());
    EXPECT_EQ(loaded->GetOrderBy(), QStringLiteral("TITTEL"));
    EXPECT_EQ(loaded->GetXMLContent(), info->GetXMLContent());

    // An empty ordering is stored and read back as "no ordering".
    info->SetOrderBy(QString());
    // The outer-join choice is turned round as well, so the second save must really change the row
    // and not just leave the earlier values.
    info->SetUseOuterJoins(true);
    manager->SaveFieldLayoutInfo(info);
    loaded = manager->LoadFieldLayoutInfo(info->GetID());
    EXPECT_TRUE(loaded->GetUseOuterJoins());
    Tree t;
    auto layout = NewLayout(t);
    // However the database returns the empty text, what counts is that the layout reads it as no
    // ordering.
    layout->SetOrderBy(loaded->GetOrderBy());
    EXPECT_EQ(layout->GetOrdering(), orNone);

    QStringList names;
    QList<int> ids;
    // The list holds at least the layout just saved and the demo's standard one for the same
    // table. Other tests may leave more, hence no exact number.
    EXPECT_GE(manager->ListFieldLayouts(101, names, ids), 2);
    EXPECT_TRUE(ids.contains(info->GetID()) && names.contains(info->GetName()));
    manager->DeleteFieldLayout(info->GetID());
    // Loading an ID that does not exist throws nothing; the info comes back with table ID 0, and
    // callers have to test for that. Deleting the same ID again does throw, as the next check
    // shows.
    EXPECT_EQ(manager->LoadFieldLayoutInfo(info->GetID())->GetTableID(), 0);
    EXPECT_EQ(ErrorOf([&] { manager->DeleteFieldLayout(info->GetID()); }),
              QStringLiteral("Ble bedt om å slette layout med ID=%1, men ingen slik layout finnes i databasen. Derfor "
                             "ingenting slettet.")
                  .arg(info->GetID()));
}

TEST(FieldLayouts, ALayoutStoredAndOpenedAgainGivesTheSameSearch)
{
    // The search form's road: a layout with widths, display order, an ordering column and inner
    // joins goes to the table and comes back into another tree.
    Tree t;
    auto layout = NewLayout(t);
    Add(layout, t.root, "TITTEL", 150, 2);
    Add(layout, t.sted, "GAARDSNAVN", 90, 1);
    // The third field comes from another branch and has neither width nor order, so the layout
    // spans two joins from the root and a field that sorts after the others.
    Add(layout, Child(t.root, QStringLiteral("FOTOARK_FOTOGRAF")), "NAVN");
    layout->SetName(QStringLiteral("Steder og fotograf"));
    layout->SetOrderBy(QStringLiteral("TITTEL"));
    layout->SetUseOuterJoins(false);
    auto manager = std::make_shared<TQivMetaData_OracleFieldLayoutManager>(Services());
    auto info = std::make_shared<TQivMetaData_FieldLayoutInfo>();
    info->SetName(layout->GetName());
    info->SetTableID(101);
    // The XML does not carry everything: name, ordering and join choice have columns of their own
    // and are copied one by one, here and again after loading.
    info->SetOrderBy(layout->GetOrderBy());
    info->SetUseOuterJoins(layout->GetUseOuterJoins());
    info->SetXMLContent(layout->GetXML());
    manager->SaveFieldLayoutInfo(info);
    // Giving the builder a layout sets its fields. The join choice and the ordering are passed on
    // separately, and leaving one out would make the SQL ignore that part of the layout. Both
    // trees use this one helper, so a difference in SQL can only come from the layouts.
    auto search = [](const QivRef<TQivQueryBuilder>& b, const QivRef<IQivMetaData_FieldLayout>& l) {
        b->SetFieldLayout(l);
        b->SetUseOuterJoins(l->GetUseOuterJoins());
        b->SetOrdering(l->GetOrdering());
        b->SetOrderByFieldname(l->GetOrderBy());
        return b->GetSQL();
    };
    // Taken before the loading, as the answer that the restored layout must reproduce.
    const QString sql = search(t.builder, layout);

    Tree other;
    auto stored = manager->LoadFieldLayoutInfo(info->GetID());
    auto read = NewLayout(other);
    // The XML is read into a fresh tree, and the values from the columns follow.
    read->LoadFromXML(stored->GetXMLContent());
    read->SetName(stored->GetName());
    read->SetOrderBy(stored->GetOrderBy());
    read->SetUseOuterJoins(stored->GetUseOuterJoins());
    ASSERT_EQ(read->GetFields()->Count(), 3);
    EXPECT_EQ(read->GetFields()->GetItem(0)->GetWidth(), 150);
    EXPECT_EQ(read->GetFields()->GetItem(1)->GetWidth(), 90);
    EXPECT_EQ(read->GetFields()->GetItem(1)->GetDisplayOrder(), 1);
    EXPECT_EQ(read->GetName(), QStringLiteral("Steder og fotograf"));
    // The ordering kind is not stored. It is worked out from the text: TITTEL is neither empty nor
    // the key marker, so it means a field name.
    EXPECT_EQ(read->GetOrdering(), orFieldName);
    EXPECT_FALSE(read->GetUseOuterJoins());
    EXPECT_EQ(read->GetXML(), layout->GetXML());
    // Equal text also requires equal table aliases, which holds because both trees number their
    // nodes alike.
    EXPECT_EQ(search(other.builder, read), sql);
    EXPECT_TRUE(sql.endsWith(QStringLiteral(" ORDER BY FOTOARK.TITTEL"))) << sql.toStdString();
    // "(+)" is Oracle's mark for an outer join, and this layout asks for inner joins.
    EXPECT_FALSE(sql.contains(QStringLiteral("(+)"))) << sql.toStdString();
    EXPECT_EQ(Rows(search(other.builder, read)), Rows(sql));
    // The row is removed so that the list of layouts is as it was before.
    manager->DeleteFieldLayout(info->GetID());
}

TEST(FieldLayouts, DemoLayoutLoadsFromTheDatabase)
{
    auto manager = std::make_shared<TQivMetaData_OracleFieldLayoutManager>(Services());
    auto info = manager->LoadFieldLayoutInfo(1);
    EXPECT_EQ(info->GetName(), QStringLiteral("Standard"));
    Tree t;
    auto layout = NewLayout(t);
    layout->LoadFromXML(info->GetXMLContent());
    // The ordering is stored outside the XML, so it has to be set on the layout before the builder
    // can be told about it.
    layout->SetOrderBy(info->GetOrderBy());
    ASSERT_EQ(layout->GetFields()->Count(), 5);
    EXPECT_EQ(layout->GetFields()->GetItem(1)->GetWidth(), 220);
    t.builder->SetFieldLayout(layout);
    t.builder->SetOrdering(layout->GetOrdering());
    // The layout already has the key among its five fields, so the key is not added a second time.
    // No field has to come from another table, and FROM names one table without a join.
    EXPECT_EQ(t.builder->GetSQL(),
              QStringLiteral("SELECT FOTOARK.DATERING_DATO, FOTOARK.FILNAVN, FOTOARK.FOTOARK_ID, FOTOARK.MOTIVBESKRIVELSE, "
                             "FOTOARK.TITTEL FROM FOTO_SOLGRAN.FOTOARK FOTOARK ORDER BY FOTOARK.FOTOARK_ID"));
    // Without joins or constraints the search must find every row. The number is counted through
    // the administrator's connection and not through the builder.
    EXPECT_EQ(RowCount(t.builder->GetSQL()), AdminCount(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark")));
}

TEST(SearchTreeLayouts, DemoLayoutRoundTrips)
{
    Tree t;
    auto layout = std::make_shared<TQivSearchTreeLayout>(Model(1));
    // The stored layout is read against the tree of this test, so its field references resolve to
    // nodes of that tree.
    layout->LoadFromDB(t.root, 2);
    auto root = layout->GetRootFieldGroup();
    ASSERT_EQ(root->SubFieldGroupCount(), 1);
    EXPECT_EQ(root->GetSubFieldGroup(0)->GetCustomTitle(), QStringLiteral("Registrering"));
    EXPECT_EQ(root->GetSubFieldGroup(0)->GetSubField(0)->GetContent(), QStringLiteral("0"));
    EXPECT_EQ(root->GetSubField(0)->GetNodeField()->GetField()->FieldName(), QStringLiteral("FILMNR"));
    const QString xml = layout->GetXML();
    // Fields come before sub-groups.
    EXPECT_LT(xml.indexOf(QStringLiteral("<Field ID=\"10103\"")), xml.indexOf(QStringLiteral("<Group Title")));
    auto again = std::make_shared<TQivSearchTreeLayout>(Model(1));
    // The second layout is filled from text alone. If it writes the same text again, nothing was
    // lost on the way.
    again->LoadFromXML(t.root, xml);
    EXPECT_EQ(again->GetXML(), xml);
    // An unknown ID throws, unlike the loading of a field layout, which comes back with table ID
    // 0.
    EXPECT_EQ(ErrorOf([&] { again->LoadFromDB(t.root, 4711); }), QStringLiteral("Fant ikke søkeoppsett med ID=4711"));
}

TEST(SearchTreeLayouts, ValuesAndTitlesWithMarkupReadBack)
{
    Tree t;
    auto layout = std::make_shared<TQivSearchTreeLayout>(Model(1));
    layout->SetRootNode(t.root);
    auto group = layout->GetRootFieldGroup()->AddSubFieldGroup();
    group->SetCustomTitle(QStringLiteral("Sted & \"gård\" <ny>"));
    auto field = group->AddSubField();
    // Each place where text enters the XML gets characters that need escaping: the group title,
    // the field's content and the field's title.
    field->SetNodeField(NodeField(t.sted, QStringLiteral("GAARDSNAVN")));
    field->SetContent(QStringLiteral("<Haug> & 'Li'"));
    field->SetCustomTitle(QStringLiteral("Gård's <navn>"));
    // This field has no content. It comes back in the search layout but is dropped by the
    // init-object layout further down.
    layout->GetRootFieldGroup()->AddSubField()->SetNodeField(NodeField(t.root, QStringLiteral("TITTEL")));
    const QString xml = layout->GetXML();
    auto again = std::make_shared<TQivSearchTreeLayout>(Model(1));
    again->LoadFromXML(t.root, xml);
    auto g = again->GetRootFieldGroup()->GetSubFieldGroup(0);
    EXPECT_EQ(g->GetCustomTitle(), QStringLiteral("Sted & \"gård\" <ny>"));
    EXPECT_EQ(g->GetSubField(0)->GetContent(), QStringLiteral("<Haug> & 'Li'"));
    EXPECT_EQ(g->GetSubField(0)->GetCustomTitle(), QStringLiteral("Gård's <navn>"));
    // Both layouts were given the same root, so the node must be the same object and not just one
    // for the same table.
    EXPECT_EQ(g->GetSubField(0)->GetNodeField()->GetTableNode().get(), t.sted.get());
    EXPECT_EQ(again->GetXML(), xml);

    // An init-object layout keeps only the fields with a value and the nodes they need.
    auto init = std::make_shared<TQivInitObjectLayout>(Model(1));
    // The init-object layout reads the format of the search layout. Field 10309 has a value and
    // stays; 10102 has none and goes.
    init->LoadFromXML(t.root, xml);
    const QString initXml = init->GetXML();
    EXPECT_TRUE(initXml.contains(QStringLiteral("10309")));
    EXPECT_FALSE(initXml.contains(QStringLiteral("10102")));
    // With its only value gone, the layout is written as an empty string and not as a document
    // without fields.
    field->SetContent(QString());
    init->LoadFromXML(t.root, layout->GetXML());
    EXPECT_EQ(init->GetXML(), QString());
    // Text of nothing but blanks is accepted as a layout without fields; no exception is thrown.
    init->LoadFromXML(t.root, QStringLiteral("   "));
    EXPECT_EQ(init->GetRootFieldGroup()->SubFieldCount(), 0);
}

TEST(SearchTreeLayouts, FullSearchTreeMirrorsTheTableTree)
{
    Tree t;
    auto layout = TQivSearchTreeLayout::CreateFullSearchTree(t.root);
    auto root = layout->GetRootFieldGroup();
    // Each node directly below the root becomes one group, in a layout where nobody has chosen
    // anything.
    EXPECT_EQ(root->SubFieldGroupCount(), t.root->GetNextNodes()->Count());
    // The root's own fields are checked one by one: fields marked as ignored must not appear, and
    // neither must a bare foreign key such as FOTOGRAF_ID.
    for (int i = 0; i < root->SubFieldCount(); ++i) {
        auto* f = root->GetSubField(i)->GetNodeField()->GetField();
        EXPECT_FALSE(f->Ignore());
        EXPECT_NE(f->FieldName(), QStringLiteral("FOTOGRAF_ID")); // a key field without a popup list
    }
    EXPECT_EQ(root->GetSubFieldGroup(1)->GetCustomTitle(), QStringLiteral("Fotograf"));
}

TEST(SearchTreeLayouts, InitObjectLayoutLoadsFromItsView)
{
    // The demo's public initial-value layout of new photo cards, read through its view.
    Tree t;
    auto init = std::make_shared<TQivInitObjectLayout>(Model(1));
    // The same ID could exist for an ordinary search layout as well; the class decides where the
    // layout is read from.
    init->LoadFromDB(t.root, 1);
    auto root = init->GetRootFieldGroup();
    ASSERT_EQ(root->SubFieldCount(), 1);
    EXPECT_EQ(root->GetSubField(0)->GetNodeField()->GetField()->FieldName(), QStringLiteral("KAN_WEBPUBLISERES"));
    EXPECT_EQ(root->GetSubField(0)->GetContent(), QStringLiteral("0")) << "new cards wait for proof-reading";
    EXPECT_EQ(root->GetSubField(0)->GetNodeField()->GetTableNode().get(), t.root.get());
    // Written again it keeps the one field with its value.
    const QString xml = init->GetXML();
    // The value is written as the text of the Field element, not as an attribute.
    EXPECT_TRUE(xml.contains(QStringLiteral("NodeID=\"1\">0</Field>"))) << xml.toStdString();
    // The error text is the one the search layout gives, although the row is looked for elsewhere.
    EXPECT_EQ(ErrorOf([&] { init->LoadFromDB(t.root, 4711); }), QStringLiteral("Fant ikke søkeoppsett med ID=4711"));
}

// Every layout has an owner. Another user's private layout is not seen at all; a public one is
// seen by everybody and changed only by its owner or an administrator; a table's default layouts
// are set by an administrator alone, and only to a public layout of that table.
TEST(LayoutRights, OwnersPublicAndPrivateLayoutsAndTheDefaults)
{
    // IDs from 900 upwards belong to this test and are cleared first, so that a run after a broken
    // one starts from the same rows. In each table 901 is private and 902 public; the init layouts
    // have just the private one.
    KolvaneTest::AdminExec(QStringLiteral(
        "DELETE FROM qiv_metadata.skjema__felt_oppsett WHERE felt_oppsett_id >= 900;"
        "DELETE FROM qiv_metadata.skjema__soeke_oppsett WHERE soeke_oppsett_id >= 900;"
        "DELETE FROM qiv_metadata.skjema__init_oppsett WHERE init_oppsett_id >= 900;"
        "INSERT INTO qiv_metadata.skjema__felt_oppsett (felt_oppsett_id, navn, tabell_id, eier, offentlig) VALUES "
        "  (901, 'Admins eige', 101, 'KOLVANE_ADMIN', '0'), (902, 'Admins felles', 101, 'KOLVANE_ADMIN', '1');"
        "INSERT INTO qiv_metadata.skjema__soeke_oppsett (soeke_oppsett_id, navn, type_id, eier, offentlig) VALUES "
        "  (901, 'Admins eige', 101, 'KOLVANE_ADMIN', '0'), (902, 'Admins felles', 101, 'KOLVANE_ADMIN', '1');"
        "INSERT INTO qiv_metadata.skjema__init_oppsett (init_oppsett_id, navn, tabell_id, eier, offentlig) VALUES "
        "  (901, 'Admins eige', 101, 'KOLVANE_ADMIN', '0');"));
    // Two logins are open at once, since what is tested is the difference between the users'
    // rights on the same rows.
    std::unique_ptr<TOracleSession> kari(NewSession(KolvaneTest::User(QStringLiteral("kolvane"))));
    std::unique_ptr<TOracleSession> admin(NewSession(KolvaneTest::User(QStringLiteral("kolvane_admin"))));
    // Gives the first column of the first row as text, so that a count is compared as a string.
    const auto one = [](TOracleSession* s, const QString& sql) {
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(sql);
        q.Execute();
        return q.FieldAsString(0);
    };

    // what each sees, through the names the client uses and in the tables themselves
    const struct {
        const char* sql;
        const char* kari;
        const char* admin;
    } seen[] = {
        {"select count(*) from SKJEMA__FELT_OPPSETT where felt_oppsett_id in (901, 902)", "1", "2"},
        {"select count(*) from qiv_metadata.skjema__felt_oppsett where felt_oppsett_id = 901", "0", "1"},
        {"select count(*) from SKJEMA__SOEKE_OPPSETT where soeke_oppsett_id in (901, 902)", "1", "2"},
        {"select count(*) from QIV_Metadata.SKJEMA__SOEKE_OPPSETT where soeke_oppsett_id = 901", "0", "1"},
        {"select count(*) from QIV_METADATA.v_skjema__init_oppsett__som_so where soeke_oppsett_id = 901", "0", "1"},
        {"select count(*) from qiv_metadata.skjema__init_oppsett where init_oppsett_id = 901", "0", "1"},
    };
    for (const auto& c : seen) {
        EXPECT_EQ(one(kari.get(), QString::fromLatin1(c.sql)), QString::fromLatin1(c.kari)) << c.sql;
        EXPECT_EQ(one(admin.get(), QString::fromLatin1(c.sql)), QString::fromLatin1(c.admin)) << c.sql;
    }

    // Both defaults are joined into one string, such as 904/0. If either were NULL, PostgreSQL
    // would make the whole string NULL.
    const auto defaults = [] {
        return KolvaneTest::AdminSelect(QStringLiteral(
            "SELECT default_felt_oppsett_id || '/' || default_soeke_oppsett_id FROM qiv_metadata.skjema__tabell WHERE tabell_id = 101"));
    };
    // Remembered before the changes, because the administrator's updates below are committed.
    const QString before = defaults();
    // The rows form a sequence and must keep their order: 904 has to be inserted before it can be
    // renamed, made the default and at last deleted. The number is the expected error code, and 0
    // stands for a statement that goes through, also when it finds no row to change.
    const struct {
        TOracleSession* session;
        const char* sql;
        int error;
    } changes[] = {
        // the demo's public layouts belong to the administrator
        {kari.get(), "update SKJEMA__FELT_OPPSETT set navn = 'Mitt' where felt_oppsett_id = 1", 20030},
        {kari.get(), "delete from SKJEMA__FELT_OPPSETT where felt_oppsett_id = 1", 20030},
        {kari.get(), "update SKJEMA__SOEKE_OPPSETT set beskrivelse = 'Mitt' where soeke_oppsett_id = 1", 20030},
        {kari.get(), "delete from SKJEMA__SOEKE_OPPSETT where soeke_oppsett_id = 902", 20030},
        // a private one is out of reach: nothing to change
        {kari.get(), "update SKJEMA__FELT_OPPSETT set navn = 'Mitt' where felt_oppsett_id = 901", 0},
        {kari.get(), "delete from SKJEMA__SOEKE_OPPSETT where soeke_oppsett_id = 901", 0},
        // nobody stores a layout in another's name
        {kari.get(), "insert into SKJEMA__FELT_OPPSETT (felt_oppsett_id, navn, tabell_id, eier) values (903, 'Falsk', 101, 'KOLVANE_ADMIN')",
         20030},
        // one's own layout, and the administrator over a public one
        {kari.get(), "insert into SKJEMA__FELT_OPPSETT (felt_oppsett_id, navn, tabell_id) values (904, 'Kari sitt', 101)", 0},
        {kari.get(), "update SKJEMA__FELT_OPPSETT set navn = 'Kari sitt utval' where felt_oppsett_id = 904", 0},
        {kari.get(), "update SKJEMA__FELT_OPPSETT set eier = 'KOLVANE_ADMIN' where felt_oppsett_id = 904", 20030},
        {admin.get(), "update SKJEMA__FELT_OPPSETT set vis_alle = '0' where felt_oppsett_id = 904", 0},
        {admin.get(), "update SKJEMA__SOEKE_OPPSETT set beskrivelse = 'Retta' where soeke_oppsett_id = 1", 0},
        // the defaults of the table
        {kari.get(), "update MA_SKJEMA__TABELL set DEFAULT_FELT_OPPSETT_ID=904 where TABELL_ID=101", 20030},
        {kari.get(), "update MA_SKJEMA__TABELL set DEFAULT_SOEKE_OPPSETT_ID=0 where TABELL_ID=101", 20030},
        {admin.get(), "update MA_SKJEMA__TABELL set DEFAULT_FELT_OPPSETT_ID=901 where TABELL_ID=101", 20030},
        {admin.get(), "update MA_SKJEMA__TABELL set DEFAULT_FELT_OPPSETT_ID=4711 where TABELL_ID=101", 20030},
        {admin.get(), "update MA_SKJEMA__TABELL set DEFAULT_SOEKE_OPPSETT_ID=3 where TABELL_ID=101", 20030},
        {admin.get(), "update MA_SKJEMA__TABELL set DEFAULT_FELT_OPPSETT_ID=904 where TABELL_ID=101", 0},
        {admin.get(), "update MA_SKJEMA__TABELL set DEFAULT_SOEKE_OPPSETT_ID=0 where TABELL_ID=101", 0},
        {kari.get(), "delete from SKJEMA__FELT_OPPSETT where felt_oppsett_id = 904", 0},
    };
    // The statements are committed one by one, so each sees the effect of those before it.
    for (const auto& c : changes)
        EXPECT_EQ(ErrorCodeOfCommitted(c.session, QString::fromLatin1(c.sql)), c.error) << c.sql;
    // (the standard layouts of the natural-history objects and of the archive's documents stand apart from these)
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT string_agg(navn || ':' || eier, ',' ORDER BY felt_oppsett_id) "
                                                      "FROM qiv_metadata.skjema__felt_oppsett WHERE tabell_id NOT IN (201, 301)")),
              QStringLiteral("Standard:KOLVANE_ADMIN,Admins eige:KOLVANE_ADMIN,Admins felles:KOLVANE_ADMIN"));
    // Both search layouts are still there: one deletion was refused and the other did not find its
    // row.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_metadata.skjema__soeke_oppsett WHERE soeke_oppsett_id IN (901, 902)")),
              QStringLiteral("2"));
    // The administrator's last two updates are what remains. The default still names 904 although
    // that layout was deleted by the final statement.
    EXPECT_EQ(defaults(), QStringLiteral("904/0"));
    // The remembered string is split at the slash and both defaults are put back, so later tests
    // find the table as it was.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET default_felt_oppsett_id = %1, default_soeke_oppsett_id = %2 "
                                          "WHERE tabell_id = 101").arg(before.section(u'/', 0, 0), before.section(u'/', 1, 1)));
}

// The client's failure carries the server's reason: the result layout of the demo, saved or
// deleted by a user who does not own it.
TEST(LayoutRights, TheFieldLayoutManagerGivesTheServersReason)
{
    auto manager = std::make_shared<TQivMetaData_OracleFieldLayoutManager>(Services());
    auto info = manager->LoadFieldLayoutInfo(1);
    // The rest of the test depends on row 1 being the demo's standard layout, so it stops here if
    // that is not so.
    ASSERT_EQ(info->GetName(), QStringLiteral("Standard"));
    // The name changes in memory only. The expected message still says «Standard», since the
    // server speaks of the row as it is stored.
    info->SetName(QStringLiteral("Mitt standard"));
    const QString refused = QStringLiteral("ORA-20030: Oppsettet «Standard» tilhører KOLVANE_ADMIN; bare eieren kan endre eller slette det");
    EXPECT_EQ(ErrorOf([&] { manager->SaveFieldLayoutInfo(info); }), refused);
    EXPECT_EQ(ErrorOf([&] { manager->DeleteFieldLayout(1); }), refused);
    // Loaded afresh from the database, to show that neither the refused save nor the refused
    // deletion left a trace.
    EXPECT_EQ(manager->LoadFieldLayoutInfo(1)->GetName(), QStringLiteral("Standard"));
}
