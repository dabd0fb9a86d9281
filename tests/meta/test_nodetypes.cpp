// Tree-view node types of the demo museum: loading, child rules and their queries run on the
// demo data through a small stand-in tree, handlers and the default child node.
#include "basis/L1DOA.h"
#include "meta/QIV_GraphicSymbols.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_Treeview_Imp.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <gtest/gtest.h>

namespace {

// Drives the node-type system from stored rules to created nodes, with TTestTree and TTestNode
// taking the place of a real tree view. The fixture swaps in the metadata extensions and creates a
// model, but each fixture test loads it itself, so handlers can be registered before or after
// loading. A node type then works on a parent node, which runs the rule's query in the session
// held by the tree and collects the children. Announcements come back to the tree as recorded
// events. The last test checks the query text rewriting alone and needs no database.
class TTestTree : public TInterfacedObject, public IQivTreeview, public IQivTreeviewEventDispatcher {
public:
    // The tree is its own dispatcher, so whatever is announced through it ends up in Events and
    // LastArgs.
    QivRef<IQivTreeviewEventDispatcher> GetEventDispatcher() override { return SelfRef<IQivTreeviewEventDispatcher>(); }
    // Keeps every event number but just the latest arguments. LastArgs becomes null when the
    // arguments are of another kind, which is why a test asserts on it before use.
    void FireEvent(const QivRef<IInterface>&, int i_eventNo, const QivRef<IInterface>& i_args) override
    {
        Events << i_eventNo;
        LastArgs = std::dynamic_pointer_cast<IQivTreeview_NodeAddedEventArgs>(i_args);
    }
    QList<int> Events;
    QivRef<IQivTreeview_NodeAddedEventArgs> LastArgs;
    // Has to be set before a node runs a query, because both query methods of TTestNode take their
    // session from here.
    TOracleSession* Session = nullptr;
};

// A node that runs the rule queries with its id bound to :parent_id. It holds its tree weakly, as
// a tree's nodes do: the tree keeps the arguments of the last event, and so a node.
class TTestNode : public TInterfacedObject, public IQivTreeNode {
public:
    TTestNode(const QivRef<TTestTree>& i_tree, const QivRef<IQivTreeNodeType>& i_type, const QString& i_id)
        : Tree(i_tree), Type(i_type), ID(i_id) {}
    QivRef<IQivTreeNodeType> GetNodeType() override { return Type; }
    // The new child has an empty id and no text. The caller names it through SetText, and it is
    // already in Children when it is returned.
    QivRef<IQivTreeNode> AddChildNode(const QivRef<IQivTreeNodeType>& i_nodeType) override
    {
        auto child = std::make_shared<TTestNode>(Tree.lock(), i_nodeType, QString());
        Children << child;
        return child;
    }
    void SetText(const QString& i_text) override { Text = i_text; }
    // Expects the query to deliver the columns ID and NAVN, as in "select distinct kommune navn,
    // kommune id". The result tells whether the node has children at all, so children from an
    // earlier call count too.
    bool CreateChildNodesFromQuery(const QString& i_query, const QivRef<IQivTreeNodeType>& i_type) override
    {
        TOracleQuery q;
        q.SetSession(Tree.lock()->Session);
        q.SetSQL(i_query);
        // The variable is declared without the colon that the SQL text has, and bound to this
        // node's id before Execute.
        q.DeclareVariable(QStringLiteral("parent_id"), otString);
        q.SetVariable(QStringLiteral("parent_id"), ID);
        for (q.Execute(); !q.Eof(); q.Next()) {
            auto child = std::make_shared<TTestNode>(Tree.lock(), i_type, q.FieldAsString(QStringLiteral("ID")));
            child->Text = q.FieldAsString(QStringLiteral("NAVN"));
            Children << child;
        }
        return !Children.isEmpty();
    }
    // Reads the first column of the first row as a number, so the query must return a count or
    // similar: 0 means no children, 1 or more means some.
    bool RunHasChildrenQuery(const QString& i_query) override
    {
        // Counted before the query runs, so a test can prove that no question was put to the
        // database.
        ++HasChildrenQueries;
        TOracleQuery q;
        q.SetSession(Tree.lock()->Session);
        q.SetSQL(i_query);
        q.DeclareVariable(QStringLiteral("parent_id"), otString);
        q.SetVariable(QStringLiteral("parent_id"), ID);
        q.Execute();
        return q.FieldAsInteger(0) > 0;
    }
    QivRef<IQivTreeview> GetTreeview() override { return Tree.lock(); }

    std::weak_ptr<TTestTree> Tree;
    QivRef<IQivTreeNodeType> Type;
    QString ID, Text;
    QList<QivRef<TTestNode>> Children;
    int HasChildrenQueries = 0;
};

// A handler that refuses everything. Because it also implements the child factory interface, the
// node type can ask it to create children, and Calls shows whether that happened.
class THandler : public TInterfacedObject, public IQivTreeNodeTypeHandler, public IQivTreeNodeChildFactory {
public:
    // The comma expression counts the call and then returns false, so no child is reported as
    // created.
    bool CreateChildNodes(const QivRef<IQivTreeNode>&, const QivRef<IQivTreeNodeType>&) override { return ++Calls, false; }
    bool HasChildren(const QivRef<IQivTreeNode>&, const QivRef<IQivTreeNodeType>&) override { return false; }
    int Calls = 0;
};

class NodeTypesTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The condition on a null ikon_lite leaves
    // existing icons alone, so repeating it on the same database changes nothing more.
    static void SetUpTestSuite()
    {
        // Icons of the tables the node types show (the node type STED names the STED icon).
        KolvaneTest::AdminExec(QStringLiteral(
            "UPDATE qiv_metadata.skjema__tabell t SET ikon_lite = ((i.image).source).localdata FROM qiv_metadata.qiv__image i "
            "WHERE i.name = 'Tre:Fylke' AND i.format = '16x16' AND t.tabell_id IN (101, 103) AND t.ikon_lite IS NULL"));
    }

    void SetUp() override
    {
        // Each slot is saved before it is emptied, in the order of kinds, so saved[i] belongs to
        // kinds[i]. Operations and reports stay empty during these tests.
        for (auto kind : kinds) {
            saved.append(QivMetaDataExtension(kind));
            QivRegisterMetaDataExtension(kind, nullptr);
        }
        // Registered before the model is created, since the tree view system is fetched from the
        // new model below, before anything is loaded.
        QivRegisterGraphicSymbolsWithMetaData();
        QivRegisterTreeviewWithMetaData();
        const auto logon = KolvaneTest::MainUser();
        session = new TOracleSession;
        session->SetLogonUsername(logon.user);
        session->SetLogonPassword(logon.password);
        session->SetLogonDatabase(logon.database);
        session->LogOn();
        connection = std::make_shared<TQIVDatabaseConnection>(session, true);
        model = TQIVMetaData::Create();
        // Cast to the implementing class to reach members such as QueuedHandlerCount. The model is
        // still unloaded here.
        system = std::dynamic_pointer_cast<TQivTreeViewSystem>(model->GetTreeviewSystem());
        ASSERT_TRUE(system);
        EXPECT_EQ(QivGetTreeViewSystem(), system);
        // The fixture must keep this reference: nodes hold the tree weakly, and their query
        // methods dereference the locked pointer.
        tree = std::make_shared<TTestTree>();
        tree->Session = session;
    }

    // Googletest calls this even when an assertion in SetUp fails, so the process-wide
    // registrations are put back for later suites. The loop follows saved, not kinds, and so
    // restores just what was saved.
    void TearDown() override
    {
        for (int i = 0; i < saved.size(); ++i)
            QivRegisterMetaDataExtension(kinds[i], saved.at(i));
    }

    const TQivMetaDataExtensionKind kinds[4] = {mekOperations, mekGraphicSymbols, mekTreeViewNodeTypes, mekReports};
    QList<QivRef<IQivMetaDataExtension>> saved;
    TOracleSession* session = nullptr;
    QivRef<TQIVDatabaseConnection> connection;
    QivRef<TQIVMetaData> model;
    QivRef<TQivTreeViewSystem> system;
    QivRef<TTestTree> tree;
};

TEST_F(NodeTypesTest, LoadsNodeTypesRulesAndQueuedHandlers)
{
    auto handler = std::make_shared<THandler>();
    // Nothing is loaded yet, so both registrations wait in the queue. The first is written in
    // lower case and must still find STED; the second names a type the demo data does not have.
    system->RegisterNodeTypeHandler(QStringLiteral("sted"), handler);
    system->RegisterNodeTypeHandler(QStringLiteral("FINNES_IKKE"), handler);
    EXPECT_EQ(system->QueuedHandlerCount(), 2);
    model->BuildFromDatabaseConnection(connection, 1);
    // Loading empties the queue completely, including the handler whose node type does not exist.
    EXPECT_EQ(system->QueuedHandlerCount(), 0);
    EXPECT_EQ(system->NodeTypeCount(), 5);

    auto fylke = system->FindNodeTypeByName(QStringLiteral("Fylke"), true);
    auto kommune = system->FindNodeTypeByID(2, false);
    auto sted = system->FindNodeTypeByName(QStringLiteral("STED"), false);
    auto fotokort = system->FindNodeTypeByName(QStringLiteral("fotokort"), false);
    ASSERT_TRUE(fylke && kommune && sted && fotokort);
    EXPECT_EQ(sted->GetNodeTypeHandler(), handler);
    // A node type without a table behind it reports 0, while STED reports its table, 103.
    EXPECT_EQ(fylke->GetObjectTypeID(), 0);
    EXPECT_EQ(sted->GetObjectTypeID(), 103);
    EXPECT_EQ(fylke->GetDisplayName(), QStringLiteral("Fylke"));
    EXPECT_EQ(fotokort->GetDisplayName(), QStringLiteral("FOTOKORT")) << "no display name: the name";
    ASSERT_TRUE(fylke->GetDefaultImage());
    EXPECT_EQ(fylke->GetDefaultImage()->GetName().toUpper(), QStringLiteral("TRE:FYLKE"));
    // The flag works differently in the two lookups: an unknown id gives null even with true,
    // while an unknown name raises the exception checked next.
    EXPECT_EQ(system->FindNodeTypeByID(4711, true), nullptr);
    try {
        system->FindNodeTypeByName(QStringLiteral("Sak"), true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Klarte ikke finne nodeType: \"Sak\". Dette er en intern feil, evt. en metadata feil."));
    }
    // A type can be added after loading. The lookup by name then succeeds for the name that failed
    // just above, again whatever the case.
    system->CreateNodeType(QStringLiteral("Sak"));
    EXPECT_TRUE(system->FindNodeTypeByName(QStringLiteral("SAK"), true));

    ASSERT_EQ(fylke->GetChildNodeTypes()->Count(), 1);
    EXPECT_EQ(fylke->GetChildNodeTypes()->GetItem(0), kommune);
    auto rule = fylke->FindParentChildInfo(kommune);
    ASSERT_TRUE(rule);
    // The rule stores one text with a marked part. The children query leaves that part out, which
    // is why two spaces remain before "order by"; the refresh query keeps it and narrows the
    // result to one child by :id.
    EXPECT_EQ(rule->GetChildrenQuery(), QStringLiteral(
        "select distinct kommune navn, kommune id from foto_solgran.sted where fylke = :parent_id  order by kommune"));
    EXPECT_EQ(rule->GetRefreshChildNodeQuery(), QStringLiteral(
        "select distinct kommune navn, kommune id from foto_solgran.sted where fylke = :parent_id  and kommune = :id  order by kommune"));
    EXPECT_FALSE(rule->GetHasChildrenQuery().isEmpty());
}

TEST_F(NodeTypesTest, ChildQueriesOnTheDemoData)
{
    model->BuildFromDatabaseConnection(connection, 1);
    auto fylke = system->FindNodeTypeByName(QStringLiteral("FYLKE"), true);
    auto kommune = system->FindNodeTypeByName(QStringLiteral("KOMMUNE"), true);
    auto sted = system->FindNodeTypeByName(QStringLiteral("STED"), true);
    // Takes a real value from the data instead of a fixed name, so the test follows the demo data
    // when it changes.
    const QString fylkeNavn = KolvaneTest::AdminSelect(
        QStringLiteral("SELECT fylke FROM foto_solgran.sted WHERE fylke IS NOT NULL ORDER BY sted_id LIMIT 1"));
    ASSERT_FALSE(fylkeNavn.isEmpty());
    // The node's id is the name of the fylke itself, because the rule compares :parent_id with the
    // fylke column.
    auto node = std::make_shared<TTestNode>(tree, fylke, fylkeNavn);
    // The call goes to the child's type, which finds the rule through the type of the parent node
    // and hands its query to that node.
    EXPECT_TRUE(kommune->CreateChildNodes(node));
    // An independent count of what the rule should find. count(DISTINCT) skips nulls while "select
    // distinct" returns one as a row, so the two agree as long as no place in this fylke lacks its
    // kommune.
    const int expected = KolvaneTest::AdminSelect(
        QStringLiteral("SELECT count(DISTINCT kommune) FROM foto_solgran.sted WHERE fylke = '%1'").arg(fylkeNavn)).toInt();
    ASSERT_EQ(node->Children.size(), expected);
    EXPECT_EQ(node->Children[0]->Type, kommune);
    // The rule selects kommune both as name and as id, so the two must be equal.
    EXPECT_EQ(node->Children[0]->Text, node->Children[0]->ID);

    auto rule = std::dynamic_pointer_cast<IQivTreeNodeChildFactory>(fylke->FindParentChildInfo(kommune));
    ASSERT_TRUE(rule);
    EXPECT_TRUE(rule->HasChildren(node, kommune));
    // No place lies in "Atlantis", so the query's number is 0 and the answer is false.
    EXPECT_FALSE(rule->HasChildren(std::make_shared<TTestNode>(tree, fylke, QStringLiteral("Atlantis")), kommune));
    // No has-children query: always has children, nothing is asked.
    auto kommuneNode = node->Children[0];
    auto stedRule = std::dynamic_pointer_cast<IQivTreeNodeChildFactory>(kommune->FindParentChildInfo(sted));
    ASSERT_TRUE(stedRule);
    EXPECT_TRUE(stedRule->HasChildren(kommuneNode, sted));
    EXPECT_EQ(kommuneNode->HasChildrenQueries, 0);
    EXPECT_TRUE(sted->CreateChildNodes(kommuneNode));
    EXPECT_FALSE(kommuneNode->Children.isEmpty());

    // Without a rule: the handler that creates children, else one default node, announced.
    auto fotokort = system->FindNodeTypeByName(QStringLiteral("FOTOKORT"), true);
    // No rule links FOTOKORT to the new type Sak, so the calls below take the path without a
    // query.
    auto loose = std::make_shared<TTestNode>(tree, fotokort, QStringLiteral("1"));
    auto sak = system->CreateNodeType(QStringLiteral("Sak"));
    sak->SetDisplayName(QStringLiteral("Saker"));
    EXPECT_TRUE(sak->CreateChildNodes(loose));
    ASSERT_EQ(loose->Children.size(), 1);
    EXPECT_EQ(loose->Children[0]->Text, QStringLiteral("Saker"));
    // The list holds a single event for the whole test, so the children made from queries above
    // were not announced to this tree.
    EXPECT_EQ(tree->Events, QList<int>{0});
    ASSERT_TRUE(tree->LastArgs);
    EXPECT_EQ(tree->LastArgs->GetNode(), loose->Children[0]);
    auto handler = std::make_shared<THandler>();
    // After loading, a handler reaches its type at once instead of waiting in the queue. Its
    // refusal is final: the call returns false and no default node is added, so the count stays at
    // 1.
    system->RegisterNodeTypeHandler(QStringLiteral("sak"), handler);
    EXPECT_FALSE(sak->CreateChildNodes(loose));
    EXPECT_EQ(handler->Calls, 1);
    EXPECT_EQ(loose->Children.size(), 1);
}

TEST(NodeTypeQueries, MarkedPartsMakeChildrenAndRefreshQueries)
{
    // One stored text and the two queries expected from it: the children query drops the marked
    // parts, the refresh query keeps their content and drops the markers.
    struct Case { const char* stored; const char* children; const char* refresh; };
    const Case cases[] = {
        {"select a from t where p = :parent", "select a from t where p = :parent", "select a from t where p = :parent"},
        {"select a from t where p = :parent[%% and id = :id%%] and x = 1[%% and y = 2%%]",
         "select a from t where p = :parent and x = 1", "select a from t where p = :parent and id = :id and x = 1 and y = 2"},
        // A stray closing marker ahead of a marked part: no text comes out twice.
        {"select a from t where s = '%%]' and p = :parent[%% and id = :id%%]",
         "select a from t where s = '%%]' and p = :parent", "select a from t where s = '' and p = :parent and id = :id"},
    };
    // In the second case both marked parts go for the children, leaving "p = :parent and x = 1",
    // and both stay for the refresh. In the third the stray marker survives in the children query
    // but is taken out of the refresh query, leaving s = ''.
    for (const Case& c : cases) {
        EXPECT_EQ(TQivTreeViewSystem::MakeChildrenQuery(QLatin1String(c.stored)), QLatin1String(c.children));
        EXPECT_EQ(TQivTreeViewSystem::MakeRefreshQuery(QLatin1String(c.stored)), QLatin1String(c.refresh));
    }
    // An opening marker without its closing one raises an exception that quotes the whole stored
    // text, so the faulty rule can be found in the metadata.
    try {
        TQivTreeViewSystem::MakeChildrenQuery(QStringLiteral("select 1 [%% and x"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Ubalansert [%%...%%] markering i treeview-query: \r\n\r\nselect 1 [%% and x")))
            << e.Message().toStdString();
    }
}

} // namespace
