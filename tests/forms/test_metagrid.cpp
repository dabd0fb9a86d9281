// Grid columns from the metadata and the field-layout editor, over the demo museum's metadata.
#include "forms/widgets/QIV_MetaData_ExpressGrid.h"
#include "meta/QueryTestSupport.h"

#include <QCoreApplication>
#include <QTreeWidget>

using namespace QueryTest;

namespace {

// Members initialise in declaration order and each initialiser reads one declared above it, so
// builder must stay first and link must stay ahead of sted. Every Tree has its own builder. Nodes
// of two Trees must therefore be compared by id or name, not by pointer.
struct Tree {
    QivRef<TQivQueryBuilder> builder = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    QivRef<IQivTableNode> root = builder->GetRootNode();
    QivRef<IQivTableNode> link = Child(root, QStringLiteral("FOTOARK_STED_FOTOARK"));
    QivRef<IQivTableNode> sted = Child(link, QStringLiteral("FOTOARK_STED_STED"));
    QivRef<IQivTableNode> photographer = Child(root, QStringLiteral("FOTOARK_FOTOGRAF"));
};

// Names are read back from column 0 and display orders from column 2, so the three column numbers
// given to the editor have to agree with the header labels set in SetUp.
class FieldLayoutEditor : public ::testing::Test {
protected:
    // The list gets its columns before the editor fills it. Tests may look up rows straight after
    // this, and until a layout is shown or a mark is set a table reads as b3False.
    void SetUp() override
    {
        list.setColumnCount(3);
        list.setHeaderLabels({QStringLiteral("Felt"), QStringLiteral("Vis"), QStringLiteral("Rekkefølge")});
        editor = std::make_shared<TQivFieldLayoutEditor_DxTreeList>(&list, 2, 1, 0);
        editor->BuildTree(t.root);
    }

    // The layout starts empty but is rooted at the same node the editor's rows were built from,
    // which lets the entries a test adds be matched to those rows.
    QivRef<TQivMetaData_FieldLayout> NewLayout()
    {
        auto layout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
        layout->SetRootNode(t.root);
        return layout;
    }
    // The field is looked up in the node's own table, so the name must belong to that table and
    // not to the root. Leaving out the order stores QivNoDisplayOrder, which Entries prints as
    // 1000000000.
    static void Add(const QivRef<TQivMetaData_FieldLayout>& layout, const QivRef<IQivTableNode>& node, const char* field,
                    int order = QivNoDisplayOrder)
    {
        auto e = layout->GetFields()->Add();
        e->SetTableNode(node);
        e->SetField(node->GetTable()->FieldByName(QString::fromLatin1(field)));
        e->SetDisplayOrder(order);
    }
    // The row of the node field, or of the table node when no field is named.
    QTreeWidgetItem* RowOf(const QivRef<IQivTableNode>& node, const QString& field = QString(),
                           QTreeWidgetItem* parent = nullptr)
    {
        // Without a parent the search starts at the top rows. It is depth first: a row is tested
        // before its children, and the first match wins.
        const int n = parent ? parent->childCount() : list.topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* row = parent ? parent->child(i) : list.topLevelItem(i);
            auto nf = editor->Mapping()->GetNodeField(row);
            // The node is compared by pointer, so the same table reached along another path is not
            // mistaken for this one.
            if (nf && nf->GetTableNode().get() == node.get() && nf->GetField()->FieldName() == field)
                return row;
            // A table's row carries no node field of its own. It is recognised by its first child,
            // which must be a field of the wanted node; a row whose first child is itself a table
            // does not match here.
            if (!nf && field.isEmpty() && row->childCount() > 0) {
                auto first = editor->Mapping()->GetNodeField(row->child(0));
                if (first && first->GetTableNode().get() == node.get())
                    return row;
            }
            // The row becomes the parent for the next level. A leaf has no children, so its call
            // falls through to nullptr and the loop goes on with the next sibling.
            if (QTreeWidgetItem* found = RowOf(node, field, row))
                return found;
        }
        return nullptr;
    }
    // Turns a layout into comparable text, one string per entry in the layout's own order. TITTEL
    // on the root with order 2 becomes "1.TITTEL@2", since the root's internal id is 1.
    static QStringList Entries(const QivRef<TQivMetaData_FieldLayout>& layout)
    {
        QStringList out;
        auto fields = layout->GetFields();
        for (int i = 0; i < fields->Count(); ++i)
            out << QStringLiteral("%1.%2@%3")
                       .arg(fields->GetItem(i)->GetTableNode()->GetInternalID())
                       .arg(fields->GetItem(i)->GetField()->FieldName())
                       .arg(fields->GetItem(i)->GetDisplayOrder());
        return out;
    }

    // Members are destroyed in reverse order, so the editor reference goes before the list whose
    // address it was given.
    Tree t;
    QTreeWidget list;
    QivRef<TQivFieldLayoutEditor_DxTreeList> editor;
};

TEST_F(FieldLayoutEditor, TheTreeShowsFieldsAndRelatedTablesButNoKeyOrIgnoredFields)
{
    // The root's fields are top rows; the photographer's key field is the related table's row.
    ASSERT_TRUE(RowOf(t.root, QStringLiteral("TITTEL")));
    // A null parent means a top row: the root table has no row of its own for its fields to hang
    // under.
    EXPECT_EQ(RowOf(t.root, QStringLiteral("TITTEL"))->parent(), nullptr);
    EXPECT_FALSE(RowOf(t.root, QStringLiteral("FOTOGRAF_ID")));
    EXPECT_FALSE(RowOf(t.root, QStringLiteral("FRIMERKEBILDE_BFILE"))); // ignored
    QTreeWidgetItem* photographer = RowOf(t.photographer);
    ASSERT_TRUE(photographer);
    EXPECT_EQ(photographer->text(0), t.photographer->GetDisplayName());
    EXPECT_TRUE(RowOf(t.photographer, QStringLiteral("NAVN"), photographer));
    // Nothing has been marked yet, so the mark derived from the table's fields is plain false and
    // not undetermined.
    EXPECT_EQ(editor->GetIncludeInResult(photographer), b3False);
    // Places sit two steps down, under the link table.
    ASSERT_TRUE(RowOf(t.sted)->parent());
    EXPECT_EQ(RowOf(t.sted)->parent()->text(0), t.link->GetDisplayName());
}

TEST_F(FieldLayoutEditor, MarksGoDownToTheFieldsAndUpToTheTables)
{
    QTreeWidgetItem* table = RowOf(t.photographer);
    // Child 1 is cleared below while the others stay marked, so the table needs several rows for
    // the mix to mean anything.
    ASSERT_GE(table->childCount(), 3);
    // Down: marking a table marks each of its fields.
    editor->SetIncludeInResult(table, b3True);
    for (int i = 0; i < table->childCount(); ++i)
        EXPECT_EQ(editor->GetIncludeInResult(table->child(i)), b3True) << i;
    // Up: a table whose fields differ is undetermined; all the same gives their mark.
    editor->SetIncludeInResult(table->child(1), b3False);
    // Child 1 is now false and its siblings are still true, so the table's mark is b3Null.
    EXPECT_EQ(editor->GetIncludeInResult(table), b3Null);
    for (int i = 0; i < table->childCount(); ++i)
        editor->SetIncludeInResult(table->child(i), b3False);
    // The table itself was not set here. Its mark follows from the last child turning false, when
    // all of them agree again.
    EXPECT_EQ(editor->GetIncludeInResult(table), b3False);
    editor->SetIncludeInResult(table->child(0), b3True);
    EXPECT_EQ(editor->GetIncludeInResult(table), b3Null);
    // Through the place two levels down, the link table's row changes too.
    editor->SetIncludeInResult(RowOf(t.sted, QStringLiteral("GAARDSNAVN")), b3True);
    // One field below the link table is now marked and others are not, so the mix shows at the
    // upper level as well, not just on the place's own row.
    EXPECT_EQ(editor->GetIncludeInResult(RowOf(t.sted)->parent()), b3Null);
}

TEST_F(FieldLayoutEditor, ALayoutShownAndStoredComesBackEqual)
{
    auto layout = NewLayout();
    // Orders 2, none and 1 are used so that a given order, a missing one and an order on another
    // table all take part in the round trip.
    Add(layout, t.root, "TITTEL", 2);
    Add(layout, t.root, "FILNAVN");
    Add(layout, t.root, "FRIMERKEBILDE_BFILE"); // not in the tree: dropped
    Add(layout, t.sted, "GAARDSNAVN", 1);
    editor->ShowFieldLayout(layout);
    EXPECT_EQ(editor->GetIncludeInResult(RowOf(t.root, QStringLiteral("TITTEL"))), b3True);
    EXPECT_EQ(RowOf(t.root, QStringLiteral("TITTEL"))->text(2), QStringLiteral("2"));
    // An entry without a display order leaves the cell empty instead of showing the large number
    // that stands for it.
    EXPECT_EQ(RowOf(t.root, QStringLiteral("FILNAVN"))->text(2), QString());
    // A field the layout does not mention is shown as unmarked.
    EXPECT_EQ(editor->GetIncludeInResult(RowOf(t.root, QStringLiteral("FOTOARK_ID"))), b3False);
    // GAARDSNAVN alone is marked among the place's fields, which leaves the table's row
    // undetermined.
    EXPECT_EQ(editor->GetIncludeInResult(RowOf(t.sted)), b3Null);
    // Pictures are saved just when the variable names a directory. The block changes sizes and
    // visibility but no marks, so the checks below hold either way.
    if (const QString dir = qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR"); !dir.isEmpty()) {
        list.resize(520, 640);
        list.setColumnWidth(0, 300);
        list.expandAll();
        list.show();
        // Lets the pending show and layout events run before the widget is grabbed.
        QCoreApplication::processEvents();
        list.grab().save(dir + QStringLiteral("/field-layout-editor.png"));
    }

    auto stored = NewLayout();
    editor->StoreFieldLayout(stored);
    // The place's id comes from the node, so the expectation does not depend on how the builder
    // numbers nodes below the root.
    const QString sted = QString::number(t.sted->GetInternalID());
    // The entries are not sorted by display order: GAARDSNAVN has 1 and still stands after TITTEL
    // with 2. The ignored picture field had no row to be stored from, so three of the four entries
    // remain.
    EXPECT_EQ(Entries(stored), (QStringList{QStringLiteral("1.TITTEL@2"), QStringLiteral("1.FILNAVN@1000000000"),
                                            sted + QStringLiteral(".GAARDSNAVN@1")}));

    // Through XML and a tree of its own: the same marks and the same layout again.
    Tree other;
    QTreeWidget list2;
    list2.setColumnCount(3);
    auto editor2 = std::make_shared<TQivFieldLayoutEditor_DxTreeList>(&list2, 2, 1, 0);
    editor2->BuildTree(other.root);
    auto read = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    // The second editor's rows belong to the other tree, so the layout is given that tree's root
    // before the XML is read into it.
    read->SetRootNode(other.root);
    read->LoadFromXML(stored->GetXML());
    editor2->ShowFieldLayout(read);
    auto again = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    again->SetRootNode(other.root);
    editor2->StoreFieldLayout(again);
    // The two layouts refer to nodes of different trees. Comparing ids, names and orders as text
    // shows that they are equal in content.
    EXPECT_EQ(Entries(again), Entries(stored));
    EXPECT_EQ(again->GetXML(), stored->GetXML());
}

TEST_F(FieldLayoutEditor, DisplayOrderCellsOfSpacesAreUnorderedAndOtherTextsFail)
{
    QTreeWidgetItem* title = RowOf(t.root, QStringLiteral("TITTEL"));
    // The row is marked so that it belongs to the layout stored at the end, where its cell text
    // has to be read.
    editor->SetIncludeInResult(title, b3True);
    title->setText(2, QStringLiteral("   "));
    EXPECT_EQ(editor->GetDisplayOrder(title), QivNoDisplayOrder);
    editor->SetDisplayOrder(title, 7);
    EXPECT_EQ(title->text(2), QStringLiteral("7"));
    // Setting no order after 7 empties the cell again, so the old number does not linger.
    editor->SetDisplayOrder(title, QivNoDisplayOrder);
    EXPECT_EQ(title->text(2), QString());
    // Writing the cell directly, as typing would, goes past SetDisplayOrder. The text is accepted
    // here and refused when the layout is stored.
    title->setText(2, QStringLiteral("tre"));
    auto layout = NewLayout();
    EXPECT_THROW(editor->StoreFieldLayout(layout), Exception);
}

// --- Columns --------------------------------------------------------------------------------------

class MetaGridColumns : public ::testing::Test {
protected:
    // The data set is attached while still closed. Each test then sets its SQL and opens it before
    // creating columns, since the columns are matched against the fields of the query.
    void SetUp() override
    {
        ds.SetSession(Services()->GetSession());
        ds.ReadOnly = true;
        grid.SetDataSet(&ds);
    }
    // Declared before the grid so that it is destroyed after it; the grid holds its address.
    TOracleDataSet ds;
    TQivGrid grid;
};

TEST_F(MetaGridColumns, ALayoutGivesCaptionsWidthsAndKindsAndNoColumnForExtraFields)
{
    Tree t;
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    layout->SetRootNode(t.root);
    // The layout uses the metadata's name FRIMERKEBILDE, while the query below delivers the
    // picture as frimerkebilde_bfile. The names differ on purpose, to show how the column is
    // bound.
    for (const char* f : {"FOTOARK_ID", "TITTEL", "MOTIVBESKRIVELSE", "FRIMERKEBILDE"}) {
        auto e = layout->GetFields()->Add();
        e->SetTableNode(t.root);
        e->SetField(t.root->GetTable()->FieldByName(QString::fromLatin1(f)));
    }
    // The query has five fields for four layout entries. The alias ekstra gives the fifth a name
    // the layout does not know.
    ds.SetSQL(QStringLiteral("select fotoark_id, tittel, motivbeskrivelse, frimerkebilde_bfile, filnavn as ekstra "
                             "from foto_solgran.fotoark where fotoark_id <= 5 order by fotoark_id"));
    ds.Open();
    QivMetaDataGrid_CreateColumnsFromLayout(&grid, layout->GetFields(), Model(1));
    ASSERT_EQ(grid.ColumnCount(), 4);
    // Column indexes follow the order of the layout entries: 0 is the id, 1 the title, 2 the
    // description and 3 the picture.
    EXPECT_EQ(grid.Column(1).Caption, QStringLiteral("Tittel"));
    EXPECT_EQ(grid.Column(1).Width, 220);
    EXPECT_EQ(grid.Column(2).Width, 300);
    EXPECT_EQ(grid.Column(3).Kind, gckImage);
    EXPECT_EQ(grid.Column(3).FieldName, QStringLiteral("FRIMERKEBILDE_BFILE"));
    EXPECT_EQ(grid.Column(1).Kind, gckText);
    // The lookup answers -1 for a field without a column, so callers must test the index before
    // using it.
    EXPECT_EQ(QivExpressGrid_GetColumnByFieldName(&grid, QStringLiteral("EKSTRA")), -1);
    EXPECT_EQ(grid.Model()->data(grid.Model()->index(0, 0)).toString(), QStringLiteral("1"));

    // A text field of the database's CLOB type is a memo column.
    for (TQivMetaData_Field* f : Table(1, 101)->Fields()) {
        // Picks the fields by their declared database type. The new column's index comes back from
        // the call and is used directly to read its kind.
        if (f->DatatypeAsString() == QLatin1String("CLOB")) {
            EXPECT_EQ(grid.Column(QivMetaDataGrid_CreateColumnForField(&grid, f)).Kind, gckMemo);
        }
    }
}

TEST_F(MetaGridColumns, TableColumnsTakeTheMetadataAndFieldsWithoutAColumnGetNone)
{
    ds.SetSQL(QStringLiteral("select fotoark_id, tittel, kan_webpubliseres from foto_solgran.fotoark where fotoark_id <= 3"));
    ds.Open();
    QivMetaDataGrid_ApplyTableColumns(&grid, Table(1, 101));
    // The table has more fields than the three selected; the query decides how many columns there
    // are and the metadata gives their captions and widths.
    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.Column(0).Caption, QStringLiteral("Fotokort-ID"));
    EXPECT_EQ(grid.Column(1).Caption, QStringLiteral("Tittel"));
    EXPECT_EQ(grid.Column(2).Caption, QStringLiteral("Webpubliseres"));
    EXPECT_EQ(grid.Column(1).Width, 220);
    EXPECT_EQ(grid.Model()->columnCount(), 3);
}

// A yes/no field (one character holding "1" or "0") shows "Ja" or "Nei", in a search's result
// columns as in a table's; other fields show their values.
TEST_F(MetaGridColumns, AYesNoFieldShowsJaOrNei)
{
    Tree t;
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(Model(1));
    layout->SetRootNode(t.root);
    for (const char* f : {"FOTOARK_ID", "KAN_WEBPUBLISERES", "REGISTRERT"}) {
        auto e = layout->GetFields()->Add();
        e->SetTableNode(t.root);
        e->SetField(t.root->GetTable()->FieldByName(QString::fromLatin1(f)));
    }
    // The values are made in the query, so the result does not depend on stored flags. Rows 1 to 3
    // give 1, 0, 0 for kan_webpubliseres and 1, 1, null for registrert. The aliases must match the
    // metadata's field names.
    ds.SetSQL(QStringLiteral("select fotoark_id, case when fotoark_id = 1 then '1' else '0' end kan_webpubliseres, "
                             "case when fotoark_id = 3 then null else '1' end registrert "
                             "from foto_solgran.fotoark where fotoark_id <= 3 order by fotoark_id"));
    ds.Open();
    QivMetaDataGrid_CreateColumnsFromLayout(&grid, layout->GetFields(), Model(1));
    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.Column(0).Kind, gckText);
    EXPECT_EQ(grid.Column(1).Kind, gckYesNo);
    EXPECT_EQ(grid.Column(2).Kind, gckYesNo);
    TQivGridModel* m = grid.Model();
    const auto text = [&](int r, int c) { return m->data(m->index(r, c)).toString(); };
    EXPECT_EQ(text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(text(0, 1), QStringLiteral("Ja"));
    EXPECT_EQ(text(1, 1), QStringLiteral("Nei"));
    EXPECT_EQ(text(1, 2), QStringLiteral("Ja"));
    // Null is neither yes nor no, so the cell stays blank instead of reading Nei.
    EXPECT_EQ(text(2, 2), QString());
    // The translation applies to the display text alone; code that needs the raw flag asks for the
    // Value role.
    EXPECT_EQ(m->data(m->index(0, 1), QivGridRole::Value).toString(), QStringLiteral("1")) << "the value stays the field's";
    // Text other than the two flag values passes through unchanged.
    EXPECT_EQ(QivGridYesNoText(QStringLiteral("K")), QStringLiteral("K"));

    // The table's columns, as the reference-table editor has them.
    TQivGrid table;
    TOracleDataSet rows;
    rows.SetSession(Services()->GetSession());
    rows.ReadOnly = true;
    rows.SetSQL(QStringLiteral("select fotoark_id, '0' kan_webpubliseres from foto_solgran.fotoark where fotoark_id = 1"));
    rows.Open();
    table.SetDataSet(&rows);
    QivMetaDataGrid_ApplyTableColumns(&table, Table(1, 101));
    const int webpubliseres = table.ColumnIndexOfField(QStringLiteral("KAN_WEBPUBLISERES"));
    // The index is checked before it is used, because a missing column would make the cell lookup
    // below meaningless.
    ASSERT_GE(webpubliseres, 0);
    EXPECT_EQ(table.Model()->data(table.Model()->index(0, webpubliseres)).toString(), QStringLiteral("Nei"));
}

TEST_F(MetaGridColumns, MarkedRowsBecomeTableObjects)
{
    ds.SetSQL(QStringLiteral("select fotoark_id, tittel from foto_solgran.fotoark where fotoark_id <= 20 order by fotoark_id"));
    ds.Open();
    QivMetaDataGrid_ApplyTableColumns(&grid, Table(1, 101));
    // The key field is named and multiple selection turned on before rows are marked, since the
    // iterator has to turn each marked row into an id.
    QivExpressGrid_SetKeyFieldNames(&grid, QStringLiteral("FOTOARK_ID"));
    QivExpressGrid_SetMultiSelect(&grid, true);
    auto* sel = grid.View()->selectionModel();
    // Row 7 is marked before row 2 to tell marking order from grid order. With ids counting from
    // 1, row 7 holds id 8 and row 2 holds id 3, and the result is 3, 8: grid order. The Rows flag
    // widens the one index to the whole row.
    for (int row : {7, 2})
        sel->select(grid.Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QivRef<IQivTableObjectIterator> it;
    QivMetaDataGrid_CreateSelectedObjectsIterator(&grid, Table(1, 101), QStringLiteral("FOTOARK_ID"), it);
    ASSERT_TRUE(it);
    QStringList ids;
    for (it->First(); !it->GetEOF(); it->Next()) {
        EXPECT_EQ(it->GetTable(), Table(1, 101));
        ids << it->GetID();
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("3"), QStringLiteral("8")}));
}

} // namespace
