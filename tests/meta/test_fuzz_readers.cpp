// Fuzzing the readers of stored XML: query XML, search-tree layouts and field layouts, starting
// from documents the program writes itself.
#include "QueryTestSupport.h"
#include "meta/QIV_SearchTreeLayout.h"
#include "support/Fuzz.h"

using namespace QueryTest;

namespace {

// A count of zero or less gives an empty string, since the loop body never runs.
QString Repeat(const QString& piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// The three kinds are kept apart because each reader test takes its seeds from one list, together
// with the document element that belongs to it.
struct Documents {
    std::vector<QString> queries, searchLayouts, fieldLayouts;
};

// What the program writes: queries with every kind of constraint, search layouts, field layouts.
Documents Written(const QivRef<TQivQueryBuilder>& b)
{
    // The tree nodes come from the builder passed in, and the layouts made further down refer to
    // the same nodes. The builder therefore has to live until the texts are written; the texts
    // themselves are plain strings and outlive it.
    Documents d;
    auto root = b->GetRootNode();
    auto sted = Child(Child(root, QStringLiteral("FOTOARK_STED_FOTOARK")), QStringLiteral("FOTOARK_STED_STED"));
    auto user = Child(root, QStringLiteral("FOTOARK_KORR1_AV"));
    b->SetState(qsCustomizingQuery);
    // The value holds angle brackets, an ampersand, double quotes and an apostrophe, so the seed
    // contains characters that XML must escape and a mutation can cut an escape in half.
    Constrain(b, root, QStringLiteral("TITTEL"), QStringLiteral("<Bryllup> & \"fest\" hos O'Hara"));
    Constrain(b, root, QStringLiteral("FOTOARK_ID"), QStringLiteral("1, 2, 5..7"));
    Constrain(b, root, QStringLiteral("DATERING_DATO"), QStringLiteral("1950-01-01..1960-12-31"));
    Constrain(b, root, QStringLiteral("MOTIVBESKRIVELSE"), QStringLiteral("gård"));
    Constrain(b, sted, QStringLiteral("GAARDSNAVN"), QStringLiteral("{Haugen} | %vik"));
    Constrain(b, user, QStringLiteral("NAVN"), QStringLiteral("#null"));
    // The other constraints are made from typed text by Constrain. This kind is built from a field
    // and a pick-list SQL text, so it is put straight into the constraint list.
    b->GetQueryConstraints()->Add(std::make_shared<TQivInSubQueryConstraint>(
        root, root->GetTable()->FieldByName(QStringLiteral("FOTOARK_ID")), QivPickListSQL(17)));
    d.queries.push_back(b->GetXML());
    // The state is set again before the second writing. No constraint is added in between, so the
    // two seeds describe the same set of constraints.
    b->SetState(qsCustomizingQuery);
    d.queries.push_back(b->GetXML());

    auto search = std::make_shared<TQivSearchTreeLayout>(Model(1));
    search->SetRootNode(root);
    // The middle entry has empty content on purpose: the seeds then hold fields with a value as
    // well as a field without one.
    for (const auto& [node, field, value] :
         {std::tuple{root, "TITTEL", "Bryllup"}, std::tuple{sted, "GAARDSNAVN", ""}, std::tuple{user, "NAVN", "Kari"}}) {
        auto group = search->GetRootFieldGroup()->AddSubFieldGroup();
        group->SetCustomTitle(node->GetDisplayName());
        auto f = group->AddSubField();
        f->SetNodeField(NodeField(node, QString::fromLatin1(field)));
        f->SetContent(QString::fromLatin1(value));
        f->SetCustomTitle(QStringLiteral("Tittel \"%1\"").arg(QString::fromLatin1(field)));
        // A group inside the group repeats the field without title or content, which gives the
        // seed nested groups and one field named in two places.
        group->AddSubFieldGroup()->AddSubField()->SetNodeField(NodeField(node, QString::fromLatin1(field)));
    }
    d.searchLayouts.push_back(search->GetXML());
    // The hand-made layout is small. This one is derived from the table tree and adds the shape
    // the program makes by itself.
    auto full = TQivSearchTreeLayout::CreateFullSearchTree(root);
    d.searchLayouts.push_back(full->GetXML());

    auto fields = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    fields->SetRootNode(root);
    for (const auto& [node, field] : {std::pair{root, "TITTEL"}, std::pair{sted, "GAARDSNAVN"}, std::pair{user, "NAVN"}}) {
        auto e = fields->GetFields()->Add();
        e->SetTableNode(node);
        e->SetField(node->GetTable()->FieldByName(QString::fromLatin1(field)));
        e->SetWidth(120);
        // The three fields get the same display order, so a reader also meets ties.
        e->SetDisplayOrder(2);
    }
    d.fieldLayouts.push_back(fields->GetXML());
    return d;
}

// Fragments handed to the fuzzer beside the seeds: markup, entities, attribute starts, constraint
// types and the operators of query text. Among the numbers, 2147483648 is one more than a signed
// 32-bit integer can hold, while 2000000000 still fits.
std::vector<QString> Dictionary()
{
    std::vector<QString> v;
    for (const char* t : {"<", ">", "</", "/>", "\"", "'", "&", "&amp;", "&lt;", "<![CDATA[", "]]>", "<!--", "-->",
                          "<?xml version=\"1.0\"?>", "<!DOCTYPE x [<!ENTITY e \"ee\">]>", "&e;", "=", " ",
                          "<Node ID=\"1\" TableID=\"101\">", "</Node>", "<Node ID=\"2000000000\" TableID=\"106\"/>",
                          "ID=\"", "NodeID=\"", "Node=\"", "TableID=\"", "FieldID=\"", "-1", "0", "999999",
                          "2147483648", "abc", "<Group>", "</Group>", "<Group Title=\"x\">", "<Field ID=\"10102\" NodeID=\"1\">",
                          "</Field>", "<Constraint Type=\"InSubQuery\">", "<Constraint Type=\"Range\">",
                          "<Constraint Type=\"DisjunctiveIntegers\">", "<Constraint Type=\"AdvancedString\">",
                          "<Constraint Type=\"Null\">", "<Value>", "</Value>", "liste:1", "select objekt_id from ",
                          "<FieldRef NodeID=\"1\" FieldID=\"10101\"/>", "..", ",", "%", "\\", "#null", "{", "}", "|",
                          "<CustomSearchLayout>", "<DataModel>", "<Fields>", "<Layout>", "<Query>", "</Query>"})
        v.push_back(QString::fromUtf8(t));
    return v;
}

// Documents that small changes to a seed would hardly reach. The element name is a parameter so
// that the three readers can share one set, each under its own document element.
std::vector<QString> Crafted(const QString& documentElement)
{
    const QString open = QStringLiteral("<") + documentElement + QStringLiteral(">");
    const QString close = QStringLiteral("</") + documentElement + QStringLiteral(">");
    // The first two pair a tiny text with a huge node ID, which is costly for a reader that sizes
    // storage by ID. Then come depth (20000 nodes with the same ID, 5000 groups, 50000 unknown
    // elements in a value), breadth (300000 siblings) and 5242880 blanks. The entities multiply:
    // 10 characters in a, 80 in b, 640 in c, 5120 in d, so six references to d stand for 30720. An
    // empty text and a lone bracket end the list.
    return {
        open + QStringLiteral("<Node ID=\"2000000000\" TableID=\"101\"/>") + close,
        open + QStringLiteral("<Node ID=\"1\" TableID=\"101\"><Node ID=\"50000000\" TableID=\"106\"/></Node>") + close,
        open + Repeat(QStringLiteral("<Node ID=\"1\" TableID=\"101\">"), 20000) + Repeat(QStringLiteral("</Node>"), 20000) + close,
        open + QStringLiteral("<CustomSearchLayout>") + Repeat(QStringLiteral("<Group>"), 5000) +
            Repeat(QStringLiteral("</Group>"), 5000) + QStringLiteral("</CustomSearchLayout>") + close,
        open + QStringLiteral("<Value>") + Repeat(QStringLiteral("<a>"), 50000) + Repeat(QStringLiteral("</a>"), 50000) +
            QStringLiteral("</Value>") + close,
        open + Repeat(QStringLiteral("<x/>"), 300000) + close,
        open + QStringLiteral("<Node ID=\"1\" TableID=\"101\"/>") + Repeat(QStringLiteral(" "), 5 * 1024 * 1024) + close,
        QStringLiteral("<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>") +
            open + QStringLiteral("&d;&d;&d;&d;&d;&d;") + close,
        QString(),
        QStringLiteral("<"),
    };
}

} // namespace

TEST(FuzzReaders, QueryXML)
{
    auto writer = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    const Documents d = Written(writer);
    // A second builder does the reading, so it starts without the constraints that Written put
    // into the first. It is reused for the whole run, and each document is loaded over what the
    // one before left behind.
    auto reader = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    KolvaneFuzz::Run<QString>(d.queries, Dictionary(), Crafted(QStringLiteral("Query")), [&](const QString& xml) {
        // SQL and XML are made after the load because a damaged tree or constraint may show itself
        // only when it is walked. Their results are not compared with anything.
        reader->LoadFromXML(xml);
        reader->GetSQL();
        reader->GetXML();
    });
}

TEST(FuzzReaders, SearchTreeLayout)
{
    auto writer = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    const Documents d = Written(writer);
    // the builder keeps its tree and lets it go at the end
    auto builder = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    // LoadFromXML of a search layout takes the root node on each call, so the node is fetched once
    // here and shared by the whole run.
    auto root = builder->GetRootNode();
    auto layout = std::make_shared<TQivSearchTreeLayout>(Model(1));
    KolvaneFuzz::Run<QString>(d.searchLayouts, Dictionary(), Crafted(QStringLiteral("SearchTreeLayout")),
                              [&](const QString& xml) {
                                  layout->LoadFromXML(root, xml);
                                  layout->GetXML();
                              });
}

TEST(FuzzReaders, FieldLayout)
{
    auto writer = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    const Documents d = Written(writer);
    auto builder = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    // A field layout is given its root node once, before the first load; its LoadFromXML takes the
    // text alone.
    layout->SetRootNode(builder->GetRootNode());
    KolvaneFuzz::Run<QString>(d.fieldLayouts, Dictionary(), Crafted(QStringLiteral("Layout")), [&](const QString& xml) {
        layout->LoadFromXML(xml);
        layout->GetXML();
    });
}
