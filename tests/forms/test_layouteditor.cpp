// The search-tree layout editor: where a dropped row lands in the design, groups moved with what
// they hold, layouts designed by drag and drop, stored, and read by the metadata of another
// session, and design work that is never thrown away unasked.
#include "InspectorTestSupport.h"

#include "forms/widgets/F_SearchTreeLayoutEditor.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/oracle/OracleDataSet.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace InspectorTest;

namespace {

// A field row as its field's name (prefixed by its table's when it is not on the root) and its
// value; a group as [caption:rows].
QString Dump(const TQivVerticalGridRow* i_parent, const QivRef<IQivTableNode>& i_root)
{
    QStringList parts;
    for (int i = 0; i < i_parent->ChildCount(); ++i) {
        TQivVerticalGridRow* row = i_parent->Child(i);
        if (row->IsCategory()) {
            parts << QStringLiteral("[") + row->Caption() +
                         (row->ChildCount() ? QStringLiteral(":") + Dump(row, i_root) : QString()) + QStringLiteral("]");
            continue;
        }
        auto* text = dynamic_cast<TQIV_dxInspectorTextRow*>(row);
        QString part = QStringLiteral("?");
        if (text && text->GetNodeField()) {
            auto nodeField = text->GetNodeField();
            part = nodeField->GetField()->FieldName();
            if (nodeField->GetTableNode().get() != i_root.get())
                part = nodeField->GetTableNode()->GetTable()->TableName() + u'.' + part;
            if (!text->Value().toString().isEmpty())
                part += u'=' + text->Value().toString();
        }
        if (row->ChildCount())
            part += QStringLiteral("{") + Dump(row, i_root) + QStringLiteral("}");
        parts << part;
    }
    return parts.join(u',');
}

// A stored layout the same way: a group's fields, then its groups.
QString DumpLayout(const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group, const QivRef<IQivTableNode>& i_root)
{
    QStringList parts;
    for (int i = 0; i < i_group->SubFieldCount(); ++i) {
        auto field = i_group->GetSubField(i);
        auto nodeField = field->GetNodeField();
        QString part = nodeField->GetField()->FieldName();
        if (nodeField->GetTableNode()->GetPrevNode())
            part = nodeField->GetTableNode()->GetTable()->TableName() + u'.' + part;
        if (!field->GetCustomTitle().isEmpty())
            part += QStringLiteral("'") + field->GetCustomTitle() + QStringLiteral("'");
        if (field->HasContent())
            part += u'=' + field->GetContent();
        parts << part;
    }
    for (int i = 0; i < i_group->SubFieldGroupCount(); ++i) {
        auto group = i_group->GetSubFieldGroup(i);
        const QString inner = DumpLayout(group, i_root);
        parts << QStringLiteral("[") + group->GetCustomTitle() + (inner.isEmpty() ? QString() : u':' + inner) +
                     QStringLiteral("]");
    }
    Q_UNUSED(i_root);
    return parts.join(u',');
}

// The row of a field on the root node among the top rows of a grid (the full search tree).
TQivVerticalGridRow* TopRow(TQivVerticalGrid& i_grid, const QString& i_fieldName)
{
    for (int i = 0; i < i_grid.Root()->ChildCount(); ++i) {
        TQivVerticalGridRow* row = i_grid.Root()->Child(i);
        auto* text = dynamic_cast<TQIV_dxInspectorTextRow*>(row);
        if (text && text->GetNodeField() && text->GetNodeField()->GetField()->FieldName() == i_fieldName)
            return row;
    }
    ADD_FAILURE() << "no row " << i_fieldName.toStdString();
    return nullptr;
}

// The first row, depth first, whose caption or field name is the text.
TQivVerticalGridRow* FindRow(TQivVerticalGrid& i_grid, const QString& i_text)
{
    for (TQivVerticalGridRow* row : i_grid.AllRows()) {
        auto* text = dynamic_cast<TQIV_dxInspectorTextRow*>(row);
        if (row->Caption() == i_text ||
            (text && text->GetNodeField() && text->GetNodeField()->GetField()->FieldName() == i_text))
            return row;
    }
    ADD_FAILURE() << "no row " << i_text.toStdString();
    return nullptr;
}

// Drags the row of one grid to the point of a widget as the mouse does: enter, move, drop.
// Answers whether the drop was taken.
bool DragAndDrop(TQivVerticalGrid* i_from, TQivVerticalGridRow* i_row, QWidget* i_to, const QPoint& i_point)
{
    std::unique_ptr<QMimeData> data(i_from->Model()->mimeData({i_from->Model()->IndexOf(i_row, 0)}));
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(i_point, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(i_to, &enter);
    QDragMoveEvent move(i_point, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(i_to, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(i_point), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(i_to, &drop);
    return drop.isAccepted();
}

// The middle of a row of the grid, in its viewport.
QPoint PointOf(TQivVerticalGrid* i_grid, TQivVerticalGridRow* i_row)
{
    return i_grid->visualRect(i_grid->Model()->IndexOf(i_row, 0)).center();
}

// A point below the last row.
QPoint Below(TQivVerticalGrid* i_grid)
{
    return QPoint(20, i_grid->viewport()->height() - 4);
}

// The editor's layouts grid: a click on a row, as the user clicks.
void ClickLayoutRow(TfrmSearchTreeLayoutEditor& i_editor, int i_row)
{
    QTreeView* view = i_editor.cxGrid1->View();
    const QRect rect = view->visualRect(view->model()->index(i_row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// The design as a layout, as it would be written.
QivRef<TQivSearchTreeLayout> DesignedLayout(TfrmSearchTreeLayoutEditor& i_editor)
{
    auto layout = std::make_shared<TQivSearchTreeLayout>(Model(1));
    layout->LoadFromXML(i_editor.RootNode(), i_editor.Memo1->toPlainText());
    return layout;
}

class LayoutEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from the demo's search layouts.
        KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_metadata.skjema__soeke_oppsett WHERE soeke_oppsett_id >= 900;"
                                              "DELETE FROM qiv_metadata.skjema__init_oppsett WHERE init_oppsett_id >= 900;"));
        editor = std::make_unique<TfrmSearchTreeLayoutEditor>();
        editor->resize(1280, 800);
    }
    void TearDown() override
    {
        if (editor) {
            // Whatever a test left unsaved goes without a question.
            if (editor->DataSet())
                editor->DataSet()->Cancel();
            editor->setAttribute(Qt::WA_DeleteOnClose, false);
            editor.reset();
        }
    }

    void Open(int i_tableID, bool i_searchTrees = true)
    {
        editor->Connect(Model(1), Table(1, i_tableID), i_searchTrees);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    QString Design() { return Dump(editor->cxDestInspector->Root(), editor->RootNode()); }
    TQivVerticalGrid* Source() { return editor->cxSourceInspector; }
    TQivVerticalGrid* Dest() { return editor->cxDestInspector; }

    std::unique_ptr<TfrmSearchTreeLayoutEditor> editor;
};

} // namespace

// Where a dropped row goes, and what comes with it. The design of every case starts as
//   TITTEL, FOTOARK_ID, [G1: EMNEORD, [G2: DATERING]], [G3]
TEST_F(InspectorFixture, DroppedRowsLandInTheirGroupAndGroupsMoveWithWhatTheyHold)
{
    auto source = std::make_shared<TQivQueryInspector>(nullptr);
    TQivVerticalGrid sourceGrid;
    source->SetInspector(&sourceGrid);
    source->LoadSearchTreeLayout(TQivSearchTreeLayout::CreateFullSearchTree(root));
    TQivSearchTreeLayoutDesign design(&grid, Services());
    // A group of the full search tree: one of the tables related to the card.
    TQivVerticalGridRow* sourceGroup = nullptr;
    for (int i = 0; i < sourceGrid.Root()->ChildCount() && !sourceGroup; ++i)
        if (sourceGrid.Root()->Child(i)->IsCategory())
            sourceGroup = sourceGrid.Root()->Child(i);
    ASSERT_TRUE(sourceGroup);
    const QString S = sourceGroup->Caption();

    auto reset = [&] {
        grid.ClearRows();
        design.Drop(TopRow(sourceGrid, QStringLiteral("TITTEL")), nullptr);
        design.Drop(TopRow(sourceGrid, QStringLiteral("FOTOARK_ID")), nullptr);
        auto* g1 = design.AddTopLevelGroup(QStringLiteral("G1"));
        auto* c = design.Drop(TopRow(sourceGrid, QStringLiteral("EMNEORD")), g1);
        // A group asked for below a field row goes to the field's group.
        auto* g2 = design.AddSubGroup(c, QStringLiteral("G2"));
        design.Drop(TopRow(sourceGrid, QStringLiteral("DATERING")), g2);
        design.AddTopLevelGroup(QStringLiteral("G3"));
    };
    reset();
    ASSERT_EQ(Dump(grid.Root(), root), QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2:DATERING]],[G3]"));

    auto src = [&](const char* name) { return [&sourceGrid, name] { return TopRow(sourceGrid, QString::fromLatin1(name)); }; };
    auto dst = [&](const char* text) { return [this, text] { return FindRow(grid, QString::fromLatin1(text)); }; };
    auto none = [] { return static_cast<TQivVerticalGridRow*>(nullptr); };
    struct Case {
        const char* what;
        std::function<TQivVerticalGridRow*()> dragged, target;
        QString expected; // empty: refused, nothing changes
    };
    const QString unchanged = QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2:DATERING]],[G3]");
    const std::vector<Case> cases = {
        {"field onto a top field", src("MOTIVBESKRIVELSE"), dst("FOTOARK_ID"),
         QStringLiteral("TITTEL,MOTIVBESKRIVELSE,FOTOARK_ID,[G1:EMNEORD,[G2:DATERING]],[G3]")},
        {"field onto a field in a group", src("MOTIVBESKRIVELSE"), dst("EMNEORD"),
         QStringLiteral("TITTEL,FOTOARK_ID,[G1:MOTIVBESKRIVELSE,EMNEORD,[G2:DATERING]],[G3]")},
        {"field onto a field two groups down", src("MOTIVBESKRIVELSE"), dst("DATERING"),
         QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2:MOTIVBESKRIVELSE,DATERING]],[G3]")},
        {"field onto a group", src("MOTIVBESKRIVELSE"), dst("G1"),
         QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2:DATERING],MOTIVBESKRIVELSE],[G3]")},
        {"field onto an empty group", src("MOTIVBESKRIVELSE"), dst("G3"),
         QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2:DATERING]],[G3:MOTIVBESKRIVELSE]")},
        {"field onto empty space", src("MOTIVBESKRIVELSE"), none,
         QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2:DATERING]],[G3],MOTIVBESKRIVELSE")},
        {"group of the full tree onto a field", [&] { return sourceGroup; }, dst("DATERING"),
         QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2:[%1],DATERING]],[G3]").arg(S)},
        {"design field onto a group", dst("TITTEL"), dst("G3"),
         QStringLiteral("FOTOARK_ID,[G1:EMNEORD,[G2:DATERING]],[G3:TITTEL]")},
        {"design field onto empty space", dst("DATERING"), none,
         QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2]],[G3],DATERING")},
        {"design field onto the field after it", dst("TITTEL"), dst("FOTOARK_ID"), unchanged},
        {"group onto a top field", dst("G1"), dst("FOTOARK_ID"),
         QStringLiteral("TITTEL,[G1:EMNEORD,[G2:DATERING]],FOTOARK_ID,[G3]")},
        {"inner group onto a top field", dst("G2"), dst("TITTEL"),
         QStringLiteral("[G2:DATERING],TITTEL,FOTOARK_ID,[G1:EMNEORD],[G3]")},
        {"group onto another group", dst("G1"), dst("G3"),
         QStringLiteral("TITTEL,FOTOARK_ID,[G3:[G1:EMNEORD,[G2:DATERING]]]")},
        {"group onto a field of its own", dst("G1"), dst("DATERING"), QString()},
        {"group onto itself", dst("G1"), dst("G1"), QString()},
        {"field onto itself", dst("EMNEORD"), dst("EMNEORD"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        // A value of the design travels with its row; a row of the full tree brings none.
        auto* dating = dynamic_cast<TQIV_dxInspectorTextRow*>(FindRow(grid, QStringLiteral("DATERING")));
        dating->SetSearchText(QStringLiteral("1900..1950"));
        TQivVerticalGridRow* dragged = c.dragged();
        TQivVerticalGridRow* target = c.target();
        EXPECT_EQ(design.CanDrop(dragged, target), !c.expected.isEmpty());
        TQivVerticalGridRow* placed = design.Drop(dragged, target);
        QString expected = c.expected.isEmpty() ? unchanged : c.expected;
        expected.replace(QStringLiteral("DATERING"), QStringLiteral("DATERING=1900..1950"));
        EXPECT_EQ(Dump(grid.Root(), root), expected);
        EXPECT_EQ(placed != nullptr, !c.expected.isEmpty());
        if (placed && dragged->Grid() == &sourceGrid) {
            EXPECT_EQ(placed->Caption(), dragged->Caption());
            if (auto* row = dynamic_cast<TQIV_dxInspectorTextRow*>(placed)) {
                EXPECT_EQ(row->ClassName(), dragged->ClassName());
                EXPECT_NE(row->GetNodeField().get(), QIV_GetInspectorRow(dragged)->GetNodeField().get());
                EXPECT_EQ(row->GetNodeField()->GetField(), QIV_GetInspectorRow(dragged)->GetNodeField()->GetField());
                EXPECT_EQ(row->Hint(), row->GetNodeField()->GetField()->Summary());
            }
        }
    }

    // A group asked for below a top field row goes to the top level.
    reset();
    design.AddSubGroup(FindRow(grid, QStringLiteral("TITTEL")), QStringLiteral("G4"));
    EXPECT_EQ(Dump(grid.Root(), root), QStringLiteral("TITTEL,FOTOARK_ID,[G1:EMNEORD,[G2:DATERING]],[G3],[G4]"));
    // A removed group takes its rows with it.
    design.Remove(FindRow(grid, QStringLiteral("G1")));
    EXPECT_EQ(Dump(grid.Root(), root), QStringLiteral("TITTEL,FOTOARK_ID,[G3],[G4]"));
    source->SetInspector(nullptr);
}

// Rows that stand below a field row are saved in the field's group, never left out.
TEST_F(InspectorFixture, RowsBelowAFieldRowAreSavedInItsGroup)
{
    auto* group = grid.AddCategoryRow(QStringLiteral("Motiv"));
    auto* title = QivAddInspectorRow(&grid, Table(1, 101)->FieldByName(QStringLiteral("TITTEL")), group);
    title->SetNodeField(NodeField(root, QStringLiteral("TITTEL")));
    title->SetCaption(QStringLiteral("Tittel"));
    auto* below = grid.AddCategoryRow(QStringLiteral("Under tittelen"), title);
    auto* words = QivAddInspectorRow(&grid, Table(1, 101)->FieldByName(QStringLiteral("EMNEORD")), below);
    words->SetNodeField(NodeField(root, QStringLiteral("EMNEORD")));
    words->SetCaption(QStringLiteral("Emneord"));
    words->SetSearchText(QStringLiteral("smed"));
    auto* fieldBelow = QivAddInspectorRow(&grid, Table(1, 101)->FieldByName(QStringLiteral("MOTIVBESKRIVELSE")), title);
    fieldBelow->SetNodeField(NodeField(root, QStringLiteral("MOTIVBESKRIVELSE")));
    fieldBelow->SetCaption(QStringLiteral("Motiv"));

    auto layout = std::make_shared<TQivSearchTreeLayout>(Model(1));
    layout->SetRootNode(root);
    inspector->SaveToSearchTreeLayout(layout);
    EXPECT_EQ(DumpLayout(layout->GetRootFieldGroup(), root),
              QStringLiteral("[Motiv:TITTEL'Tittel',MOTIVBESKRIVELSE'Motiv',[Under tittelen:EMNEORD'Emneord'=smed]]"));
}

// A layout designed by drag and drop, saved, and what the metadata of a second session reads.
TEST_F(LayoutEditorTest, ALayoutDesignedByDragAndDropIsWhatASecondSessionLoads)
{
    TScopedFakeInteraction user;
    Open(101);
    const int before =
        KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_metadata.skjema__soeke_oppsett WHERE type_id = 101")).toInt();
    EXPECT_EQ(editor->cxGrid1->View()->model()->rowCount(), before);

    // A new layout: its key from the sequence, the table's id, a name typed in.
    ASSERT_TRUE(editor->Insert());
    TOracleDataSet* ds = editor->DataSet();
    EXPECT_EQ(ds->State(), dsInsert);
    const int id = int(ds->FieldByName(QStringLiteral("SOEKE_OPPSETT_ID"))->AsInteger());
    EXPECT_GE(id, 1000);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TYPE_ID"))->AsInteger(), 101);
    EXPECT_EQ(Design(), QString());
    QTest::keyClicks(editor->edtNavn, QStringLiteral("Smed og smie"));
    QTest::keyClicks(editor->edtBeskrivelse, QStringLiteral("Bilder av smeder og smier"));

    // Dragged from the full search tree: the title to the top, a group with the dating, a
    // place field of a related table onto the drop panel, then the title moved into the group.
    EXPECT_TRUE(DragAndDrop(Source(), TopRow(*Source(), QStringLiteral("TITTEL")), Dest()->viewport(), Below(Dest())));
    user->AnswerText(QStringLiteral("Tid"));
    QTest::mouseClick(editor->btnAddTopLevelNode, Qt::LeftButton);
    TQivVerticalGridRow* time = FindRow(*Dest(), QStringLiteral("Tid"));
    EXPECT_TRUE(DragAndDrop(Source(), TopRow(*Source(), QStringLiteral("DATERING")), Dest()->viewport(), PointOf(Dest(), time)));
    TQivVerticalGridRow* county = nullptr;
    for (TQivVerticalGridRow* r : Source()->AllRows())
        if (auto row = QIV_FindInspectorRow(r); row && row->GetNodeField()->GetField()->FieldName() == QLatin1String("FYLKE")) {
            county = r;
            break;
        }
    ASSERT_TRUE(county);
    EXPECT_TRUE(DragAndDrop(Source(), county, editor->pnlAddRootLevelField, QPoint(10, 10)));
    // The panel takes rows of the full tree only; the design refuses a group onto itself.
    EXPECT_FALSE(DragAndDrop(Dest(), FindRow(*Dest(), QStringLiteral("TITTEL")), editor->pnlAddRootLevelField, QPoint(10, 10)));
    EXPECT_FALSE(DragAndDrop(Dest(), time, Dest()->viewport(), PointOf(Dest(), time)));
    EXPECT_TRUE(DragAndDrop(Dest(), FindRow(*Dest(), QStringLiteral("TITTEL")), Dest()->viewport(), PointOf(Dest(), time)));
    // A preset value and a name of its own.
    auto* title = dynamic_cast<TQIV_dxInspectorTextRow*>(FindRow(*Dest(), QStringLiteral("TITTEL")));
    EXPECT_TRUE(Dest()->Model()->setData(Dest()->Model()->IndexOf(title, 1), QStringLiteral("smie%")));
    Dest()->setCurrentIndex(Dest()->Model()->IndexOf(title, 0));
    user->AnswerText(QStringLiteral("Bildetittel"));
    QTest::mouseClick(editor->btnRenameNode, Qt::LeftButton);
    EXPECT_TRUE(editor->DesignModified());
    Screenshot(*editor, QStringLiteral("layouteditor-designed"));

    // Saved: the design written into the row, posted and committed at once.
    editor->actPost->trigger();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_FALSE(editor->DesignModified());
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT navn || '/' || beskrivelse || '/' || type_id FROM "
                                                      "qiv_metadata.skjema__soeke_oppsett WHERE soeke_oppsett_id = %1")
                                           .arg(id)),
              QStringLiteral("Smed og smie/Bilder av smeder og smier/101"));
    const QString stored = KolvaneTest::AdminSelect(
        QStringLiteral("SELECT soeke_oppsett_innhold FROM qiv_metadata.skjema__soeke_oppsett WHERE soeke_oppsett_id = %1").arg(id));
    EXPECT_EQ(stored, ds->FieldByName(QStringLiteral("SOEKE_OPPSETT_INNHOLD"))->AsString());
    EXPECT_EQ(QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), editor->Memo1->toPlainText());
    const QString expected = QStringLiteral("FOTO_SOLGRAN.STED.FYLKE,[Tid:DATERING,TITTEL'Bildetittel'=smie%]");
    EXPECT_EQ(DumpLayout(DesignedLayout(*editor)->GetRootFieldGroup(), editor->RootNode()), expected);
    EXPECT_EQ(editor->cxGrid1->View()->model()->rowCount(), before + 1);
    Screenshot(*editor, QStringLiteral("layouteditor-saved"));

    // A second session: the metadata loader lists the layout for the table and loads it as saved.
    auto session = std::shared_ptr<TOracleSession>(QueryTest::NewSession());
    auto services = std::make_shared<TQIVDOADBServices>(session.get(), false);
    QivRef<TQIVMetaData> model;
    {
        TScopedFakeInteraction quiet;
        quiet->AcceptEverything();
        model = TQIVMetaData::Create();
        model->BuildFromDBServices(services, 1);
    }
    TQivMetaIdList layouts;
    model->FindTableByID(101)->ListSearchLayoutsTo(layouts);
    EXPECT_TRUE(layouts.contains(qMakePair(QStringLiteral("Smed og smie"), id)));
    auto builder = std::make_shared<TQivQueryBuilder>(model, model->FindTableByID(101));
    auto loaded = std::make_shared<TQivSearchTreeLayout>(model);
    loaded->LoadFromDB(builder->GetRootNode(), id);
    EXPECT_EQ(DumpLayout(loaded->GetRootFieldGroup(), builder->GetRootNode()), expected);
    // And an editor of the second session shows the same design.
    TfrmSearchTreeLayoutEditor second;
    second.Connect(model, model->FindTableByID(101), true);
    while (second.DataSet()->FieldByName(QStringLiteral("SOEKE_OPPSETT_ID"))->AsInteger() != id)
        ASSERT_TRUE(second.Next());
    EXPECT_EQ(Dump(second.cxDestInspector->Root(), second.RootNode()),
              QStringLiteral("FOTO_SOLGRAN.STED.FYLKE,[Tid:DATERING,TITTEL=smie%]"));
    EXPECT_EQ(FindRow(*second.cxDestInspector, QStringLiteral("TITTEL"))->Caption(), QStringLiteral("Bildetittel (%)"));
    EXPECT_FALSE(second.DesignModified());
    EXPECT_EQ(user->Unanswered(), 0);
}

// Design work and edits of a layout that are not stored are not thrown away without a question:
// leaving the row by the grid or the navigator, and closing the window, ask.
TEST_F(LayoutEditorTest, UnsavedDesignWorkIsKeptUntilTheUserSaysOtherwise)
{
    TScopedFakeInteraction user;
    // the layouts of the table are the user's own: he may store them
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__soeke_oppsett SET eier = 'KOLVANE' WHERE type_id = 101"));
    Open(101);
    TOracleDataSet* ds = editor->DataSet();
    ASSERT_GE(editor->cxGrid1->View()->model()->rowCount(), 2);
    const QString firstXML = editor->Memo1->toPlainText();
    const QString firstID = ds->FieldByName(QStringLiteral("SOEKE_OPPSETT_ID"))->AsString();
    const QString firstDesign = Design();
    const QString storedSQL =
        QStringLiteral("SELECT soeke_oppsett_innhold FROM qiv_metadata.skjema__soeke_oppsett WHERE soeke_oppsett_id = ") + firstID;
    ASSERT_TRUE(DragAndDrop(Source(), TopRow(*Source(), QStringLiteral("MOTIVBESKRIVELSE")), Dest()->viewport(), Below(Dest())));
    const QString designed = Design();
    EXPECT_TRUE(editor->DesignModified());

    // Avbryt: the user stays on the layout with the design.
    user->AnswerButton(QivButton::Cancel);
    ClickLayoutRow(*editor, 1);
    EXPECT_EQ(user->Messages().size(), 1);
    EXPECT_TRUE(user->Messages().last().Text.contains(QStringLiteral("har endringer som ikke er lagret")));
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_EQ(editor->cxGrid1->View()->currentIndex().row(), 0);
    EXPECT_EQ(Design(), designed);
    user->AnswerButton(QivButton::Cancel);
    EXPECT_FALSE(editor->Next());
    EXPECT_EQ(Design(), designed);

    // The XML button asks too before it replaces the design.
    user->AnswerButton(QivButton::No);
    QTest::mouseClick(editor->btnLoadFromXML, Qt::LeftButton);
    EXPECT_EQ(Design(), designed);

    // Nei: the design goes, the stored layout stays as it was, the next row is shown.
    user->AnswerButton(QivButton::No);
    ClickLayoutRow(*editor, 1);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_NE(Design(), designed);
    EXPECT_EQ(KolvaneTest::AdminSelect(storedSQL), firstXML);

    // Back again (nothing to ask), the work done again, and Ja: stored and committed, then moved.
    const int asked = user->Messages().size();
    ClickLayoutRow(*editor, 0);
    EXPECT_EQ(user->Messages().size(), asked);
    EXPECT_EQ(Design(), firstDesign);
    ASSERT_TRUE(DragAndDrop(Source(), TopRow(*Source(), QStringLiteral("MOTIVBESKRIVELSE")), Dest()->viewport(), Below(Dest())));
    user->AnswerButton(QivButton::Yes);
    QTest::keyClick(editor->cxGrid1->View(), Qt::Key_Down);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_TRUE(KolvaneTest::AdminSelect(storedSQL).contains(QStringLiteral("ID=\"%1\"").arg(Table(1, 101)->FieldByName(QStringLiteral("MOTIVBESKRIVELSE"))->ID())));

    // A name typed but not posted counts as well.
    QTest::keyClicks(editor->edtNavn, QStringLiteral(" (gammel)"));
    EXPECT_TRUE(editor->RowModified());
    user->AnswerButton(QivButton::Cancel);
    EXPECT_FALSE(editor->First());
    EXPECT_TRUE(editor->RowModified());
    user->AnswerButton(QivButton::No);
    EXPECT_TRUE(editor->First());
    EXPECT_FALSE(editor->RowModified());
    EXPECT_FALSE(editor->edtNavn->text().endsWith(QStringLiteral("(gammel)")));

    // A new layout left by a click on another one, with Ja: stored, and the click lands on the
    // layout clicked, though the new row now stands above it.
    ASSERT_TRUE(editor->Insert());
    QTest::keyClicks(editor->edtNavn, QStringLiteral("Nytt fra klikk"));
    const QString clicked = editor->cxGrid1->View()->model()->index(1, 0).data().toString();
    user->AnswerButton(QivButton::Yes);
    ClickLayoutRow(*editor, 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("SOEKE_OPPSETT_ID"))->AsString(), clicked);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "SELECT count(*) FROM qiv_metadata.skjema__soeke_oppsett WHERE navn = 'Nytt fra klikk' AND type_id = 101")),
              QStringLiteral("1"));

    // Closing the window asks; Avbryt keeps it open with the work.
    ASSERT_TRUE(DragAndDrop(Source(), TopRow(*Source(), QStringLiteral("TITTEL")), Dest()->viewport(), Below(Dest())));
    user->AnswerButton(QivButton::Cancel);
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->DesignModified());
    user->AnswerButton(QivButton::No);
    EXPECT_TRUE(editor->close());
    EXPECT_EQ(user->Unanswered(), 0);
}

// "WriteAsXML" puts the row in edit state; the text is stored only by the post. A table without
// layouts shows nothing, and nothing can be written into no row.
TEST_F(LayoutEditorTest, WritingTheDesignEditsTheRowAndOnlyThePostStoresIt)
{
    TScopedFakeInteraction user;
    Open(102);
    TOracleDataSet* ds = editor->DataSet();
    EXPECT_EQ(editor->cxGrid1->View()->model()->rowCount(), 0);
    EXPECT_EQ(editor->Memo1->toPlainText(), QString());
    EXPECT_EQ(Design(), QString());
    EXPECT_FALSE(editor->edtNavn->isEnabled());
    user->AnswerButton(QivButton::OK);
    QTest::mouseClick(editor->btnWriteAsXML, Qt::LeftButton);
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_TRUE(user->Messages().first().Text.contains(QStringLiteral("Lag et nytt søkeoppsett først")));
    // Without a focused row the group buttons name the missing node.
    user->AnswerButton(QivButton::OK);
    QTest::mouseClick(editor->btnAddSubGroupNode, Qt::LeftButton);
    EXPECT_EQ(user->Messages().last().Text, QStringLiteral("No node currently selected"));

    ASSERT_TRUE(editor->Insert());
    QTest::keyClicks(editor->edtNavn, QStringLiteral("Gjenstander etter nummer"));
    editor->Post();
    const QString id = ds->FieldByName(QStringLiteral("SOEKE_OPPSETT_ID"))->AsString();
    const QString stored =
        QStringLiteral("SELECT coalesce(soeke_oppsett_innhold, '-') FROM qiv_metadata.skjema__soeke_oppsett WHERE soeke_oppsett_id = ") + id;
    EXPECT_EQ(KolvaneTest::AdminSelect(stored), QStringLiteral("-"));

    ASSERT_TRUE(DragAndDrop(Source(), Source()->Root()->Child(0), Dest()->viewport(), Below(Dest())));
    QTest::mouseClick(editor->btnWriteAsXML, Qt::LeftButton);
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_TRUE(editor->Memo1->toPlainText().startsWith(QStringLiteral("<SearchTreeLayout>")));
    EXPECT_EQ(KolvaneTest::AdminSelect(stored), QStringLiteral("-"));
    editor->actPost->trigger();
    EXPECT_EQ(KolvaneTest::AdminSelect(stored), editor->DataSet()->FieldByName(QStringLiteral("SOEKE_OPPSETT_INNHOLD"))->AsString());

    // The XML typed by hand is what "LoadFromXML" shows.
    auto hand = std::make_shared<TQivSearchTreeLayout>(Model(1));
    hand->SetRootNode(editor->RootNode());
    auto group = hand->GetRootFieldGroup()->AddSubFieldGroup();
    group->SetCustomTitle(QStringLiteral("Nummer"));
    group->AddSubField()->SetNodeField(NodeField(editor->RootNode(), QStringLiteral("MUSEUMSNR")));
    editor->Memo1->setPlainText(hand->GetXML());
    EXPECT_TRUE(editor->RowModified());
    QTest::mouseClick(editor->btnLoadFromXML, Qt::LeftButton);
    EXPECT_EQ(Design(), QStringLiteral("[Nummer:MUSEUMSNR]"));
    // A text the reader refuses is told; the design stays as it was.
    editor->Memo1->setPlainText(QStringLiteral("<SearchTreeLayout><DataModel><Node ID=\"1\" TableID=\"102\"/></DataModel>"
                                               "<CustomSearchLayout><Group><Felt/></Group></CustomSearchLayout></SearchTreeLayout>"));
    user->AnswerButton(QivButton::OK);
    QTest::mouseClick(editor->btnLoadFromXML, Qt::LeftButton);
    EXPECT_TRUE(user->Messages().last().Text.contains(QStringLiteral("Ukjent element-type")));
    EXPECT_EQ(Design(), QStringLiteral("[Nummer:MUSEUMSNR]"));
    editor->Cancel();
    EXPECT_EQ(KolvaneTest::AdminSelect(stored), editor->DataSet()->FieldByName(QStringLiteral("SOEKE_OPPSETT_INNHOLD"))->AsString());

    // Deleting asks, and is committed at once.
    user->AnswerButton(QivButton::Yes);
    editor->Delete();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_metadata.skjema__soeke_oppsett WHERE type_id = 102")),
              QStringLiteral("0"));
    EXPECT_EQ(editor->cxGrid1->View()->model()->rowCount(), 0);
    EXPECT_EQ(user->Unanswered(), 0);
}

// The layouts of initial values: through the view, keys from their own sequence, owned by the
// user, shown modally by EditSearchTreeLayouts.
TEST_F(LayoutEditorTest, InitialValueLayoutsAreEditedThroughTheirView)
{
    TScopedFakeInteraction user;
    bool shown = false;
    int newID = 0;
    const auto work = [&](TfrmSearchTreeLayoutEditor* form) {
        shown = true;
        EXPECT_FALSE(form->EditsSearchTrees());
        EXPECT_TRUE(form->isWindow());
        EXPECT_EQ(form->windowModality(), Qt::ApplicationModal);
        // The demo's public layout of the administrator is among them.
        EXPECT_GE(form->cxGrid1->View()->model()->rowCount(), 1);
        ASSERT_TRUE(form->Insert());
        newID = int(form->DataSet()->FieldByName(QStringLiteral("SOEKE_OPPSETT_ID"))->AsInteger());
        QTest::keyClicks(form->edtNavn, QStringLiteral("Mine startverdier"));
        ASSERT_TRUE(DragAndDrop(form->cxSourceInspector, TopRow(*form->cxSourceInspector, QStringLiteral("REGISTRERT_AV")),
                                form->cxDestInspector->viewport(), Below(form->cxDestInspector)));
        // A lookup keeps its key: the design reads the pick list.
        auto* row = FindRow(*form->cxDestInspector, QStringLiteral("REGISTRERT_AV"));
        form->cxDestInspector->Model()->setData(form->cxDestInspector->Model()->IndexOf(row, 1), QStringLiteral("Per Solberg"));
        form->Post();
        EXPECT_TRUE(form->close());
    };
    user->AnswerForm<TQivSearchTreeLayoutEditorRequest>([&](TQivSearchTreeLayoutEditorRequest& r) {
        work(r.Form);
        return true;
    });
    EditSearchTreeLayouts(Table(1, 101), false);
    EXPECT_TRUE(shown);
    EXPECT_GE(newID, 1000);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT navn || '/' || tabell_id || '/' || eier || '/' || offentlig FROM "
                                                      "qiv_metadata.skjema__init_oppsett WHERE init_oppsett_id = %1")
                                           .arg(newID)),
              QStringLiteral("Mine startverdier/101/KOLVANE/0"));
    // The metadata of the table lists it among the user's layouts, and it loads with its value.
    TQivMetaIdList layouts;
    Table(1, 101)->ListPersonalAndPublicInitLayoutsTo(layouts);
    EXPECT_TRUE(layouts.contains(qMakePair(QStringLiteral("Mine startverdier"), newID)));
    auto builder = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
    auto loaded = std::make_shared<TQivInitObjectLayout>(Model(1));
    loaded->LoadFromDB(builder->GetRootNode(), newID);
    EXPECT_EQ(DumpLayout(loaded->GetRootFieldGroup(), builder->GetRootNode()), QStringLiteral("REGISTRERT_AV=4"));
    EXPECT_EQ(user->Unanswered(), 0);
}

// Public initial-value layouts are seen by everybody and changed only by their owner or an
// administrator; a user cannot store a layout in another's name.
TEST(InitialValueLayoutRights, OnlyTheOwnerOrAnAdministratorChangesALayout)
{
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_metadata.skjema__init_oppsett WHERE init_oppsett_id >= 900"));
    std::unique_ptr<TOracleSession> kari(QueryTest::NewSession(KolvaneTest::User(QStringLiteral("kolvane"))));
    std::unique_ptr<TOracleSession> admin(QueryTest::NewSession(KolvaneTest::User(QStringLiteral("kolvane_admin"))));
    const QString view = QStringLiteral("qiv_metadata.v_skjema__init_oppsett__som_so");
    const QString adminsLayout = QStringLiteral("select navn from qiv_metadata.skjema__init_oppsett where init_oppsett_id = 1");
    const struct {
        TOracleSession* session;
        QString sql;
        int error;
    } cases[] = {
        {kari.get(), QStringLiteral("update %1 set navn = 'Mitt' where soeke_oppsett_id = 1").arg(view), 20030},
        {kari.get(), QStringLiteral("delete from %1 where soeke_oppsett_id = 1").arg(view), 20030},
        {kari.get(), QStringLiteral("insert into %1 (soeke_oppsett_id, navn, type_id, eier, offentlig) "
                                    "values (901, 'Falsk', 101, 'KOLVANE_ADMIN', '1')").arg(view), 20030},
        {kari.get(), QStringLiteral("insert into %1 (soeke_oppsett_id, navn, type_id, offentlig) "
                                    "values (902, 'Mitt eget', 101, '1')").arg(view), 0},
        {kari.get(), QStringLiteral("update %1 set beskrivelse = 'endret' where soeke_oppsett_id = 902").arg(view), 0},
        {admin.get(), QStringLiteral("update %1 set beskrivelse = 'sett over' where soeke_oppsett_id = 902").arg(view), 0},
        {kari.get(), QStringLiteral("delete from %1 where soeke_oppsett_id = 902").arg(view), 0},
    };
    // the ORA number of each statement through the view, 0 when it went through
    for (const auto& c : cases)
        EXPECT_EQ(QueryTest::ErrorCodeOfCommitted(c.session, c.sql), c.error) << c.sql.toStdString();
    EXPECT_EQ(KolvaneTest::AdminSelect(adminsLayout), QStringLiteral("Ny registrering"));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from qiv_metadata.skjema__init_oppsett "
                                                      "where init_oppsett_id >= 900")).toInt(), 0);
}
