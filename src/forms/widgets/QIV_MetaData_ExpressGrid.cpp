/*
 * Connects the metadata of the query system to two widgets: a tree where the user picks the fields
 * of a result and their order, and a grid whose columns take caption, width and kind from the
 * metadata. BuildTree comes first, as it makes the rows and ties field rows to node fields through
 * the mapping; ShowFieldLayout then marks the rows from a layout, and StoreFieldLayout writes the
 * marks back into one. The free functions do not use the tree: they create or adjust grid columns
 * and gather the objects of the selected rows.
 */
#include "forms/widgets/QIV_MetaData_ExpressGrid.h"

#include "meta/QIV_QuerySystem_Imp.h"
#include "platform/oracle/OracleDataSet.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// Stands for no display order. It is shown as an empty cell, and an empty cell is read back as
// this number, so the conversion works both ways.
constexpr int kUnordered = 1000000000;
// Where a field row keeps its node field (not counted: the mapping's list keeps it).
constexpr int kNodeFieldRole = Qt::UserRole + 1;

} // namespace

// --- Mapping ------------------------------------------------------------------------------------

void TTreeNodeToNodeFieldMapping::Clear()
{
    fListOfNodesSoFar.clear();
}

// The row gets only the address; the reference in the list is what keeps the node field alive. A
// null field stores address 0, which GetNodeField answers with null.
void TTreeNodeToNodeFieldMapping::SetNodeField(QTreeWidgetItem* ATreeNode, const QivRef<IQivNodeField>& ANodeField)
{
    QIV_ASSERT(ATreeNode);
    ATreeNode->setData(0, kNodeFieldRole, QVariant::fromValue(quintptr(ANodeField.get())));
    if (ANodeField)
        fListOfNodesSoFar << ANodeField;
}

QivRef<IQivNodeField> TTreeNodeToNodeFieldMapping::GetNodeField(QTreeWidgetItem* ATreeNode) const
{
    QIV_ASSERT(ATreeNode);
    const auto* raw = reinterpret_cast<IQivNodeField*>(ATreeNode->data(0, kNodeFieldRole).value<quintptr>());
    if (!raw)
        return nullptr;
    // The address from the row is compared and not dereferenced, since after Clear it may point to
    // a node field that is gone. The search is linear and runs for each field row that is shown.
    for (const QivRef<IQivNodeField>& f : fListOfNodesSoFar)
        if (f.get() == raw)
            return f;
    return nullptr;
}

// --- Field-layout editor ------------------------------------------------------------------------

TQivFieldLayoutEditor_DxTreeList::TQivFieldLayoutEditor_DxTreeList(QTreeWidget* ATreeList, int ADisplayOrderColumn,
                                                                   int AIncludeInResultColumn, int AColumnNameColumn)
    : fColumnNameColumn(AColumnNameColumn), fIncludeInResultColumn(AIncludeInResultColumn),
      fDisplayOrderColumn(ADisplayOrderColumn), fTreeList(ATreeList)
{
    QIV_ASSERT(ATreeList);
    QIV_ASSERT(ADisplayOrderColumn >= 0 && AIncludeInResultColumn >= 0 && AColumnNameColumn >= 0);
    fTreeNodeToFieldMapping = std::make_shared<TTreeNodeToNodeFieldMapping>();
}

TQivFieldLayoutEditor_DxTreeList::~TQivFieldLayoutEditor_DxTreeList()
{
    fTreeNodeToFieldMapping.reset();
}

QWidget* TQivFieldLayoutEditor_DxTreeList::GetTreeList() const
{
    return fTreeList;
}

// A widget that is not a QTreeWidget leaves fTreeList null, which the asserts in BuildTree,
// ShowFieldLayout and StoreFieldLayout catch. The mapping is not touched; BuildTree fills it anew.
void TQivFieldLayoutEditor_DxTreeList::SetTreeList(QWidget* AControl)
{
    fTreeList = qobject_cast<QTreeWidget*>(AControl);
}

QString TQivFieldLayoutEditor_DxTreeList::GetColumnName(QTreeWidgetItem* ANode) const
{
    return ANode->text(fColumnNameColumn);
}

void TQivFieldLayoutEditor_DxTreeList::SetColumnName(QTreeWidgetItem* ANode, const QString& AText)
{
    ANode->setText(fColumnNameColumn, AText);
}

// Reads what the user typed: "12" gives 12, blanks give kUnordered, and "1a" raises an error that
// quotes the text.
int TQivFieldLayoutEditor_DxTreeList::GetDisplayOrder(QTreeWidgetItem* ANode) const
{
    const QString text = ANode->text(fDisplayOrderColumn).trimmed();
    if (text.isEmpty())
        return kUnordered;
    bool ok = false;
    const int order = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' er ikke et gyldig heltall").arg(text));
    return order;
}

void TQivFieldLayoutEditor_DxTreeList::SetDisplayOrder(QTreeWidgetItem* ANode, int AOrder)
{
    ANode->setText(fDisplayOrderColumn, AOrder == kUnordered ? QString() : QString::number(AOrder));
}

TQivBoolean3 TQivFieldLayoutEditor_DxTreeList::GetIncludeInResult(QTreeWidgetItem* ANode) const
{
    // A row with rows under it shows what they show (Qt works the three states out from them).
    const QVariant state = ANode->data(fIncludeInResultColumn, Qt::CheckStateRole);
    // Qt answers an invalid value for a row that never had a check state. AddRow sets one on each
    // row it makes, so this points to a row made elsewhere.
    if (!state.isValid())
        QivRaiseInternalError(QStringLiteral("Ukjent boolsk verdi i \"Include\"-kolonnen i oppsett-treeview"),
                              QStringLiteral("TQivFieldLayoutEditor_DxTreeList.GetIncludeInResult"));
    switch (Qt::CheckState(state.toInt())) {
    case Qt::Checked: return b3True;
    case Qt::Unchecked: return b3False;
    default: return b3Null;
    }
}

// On a row with children Qt passes checked or unchecked on to them, so ShowRow calls this for rows
// without children only.
void TQivFieldLayoutEditor_DxTreeList::SetIncludeInResult(QTreeWidgetItem* ANode, TQivBoolean3 AValue)
{
    switch (AValue) {
    case b3True: ANode->setCheckState(fIncludeInResultColumn, Qt::Checked); break;
    case b3False: ANode->setCheckState(fIncludeInResultColumn, Qt::Unchecked); break;
    default: ANode->setCheckState(fIncludeInResultColumn, Qt::PartiallyChecked); break;
    }
}

QTreeWidgetItem* TQivFieldLayoutEditor_DxTreeList::AddRow(QTreeWidgetItem* AParent, const QString& AName)
{
    // The constructor places the item last under its parent, or at the top level of the tree,
    // which then owns it.
    auto* row = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(fTreeList);
    // Marking a table marks its fields; a table's mark follows its fields: checked, unchecked, or
    // partly when they differ.
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate | Qt::ItemIsEditable);
    SetColumnName(row, AName);
    // Gives the row its check box; without a state Qt draws none and GetIncludeInResult raises.
    row->setCheckState(fIncludeInResultColumn, Qt::Unchecked);
    return row;
}

void TQivFieldLayoutEditor_DxTreeList::BuildTree(const QivRef<IQivTableNode>& ARootNode)
{
    QIV_ASSERT(ARootNode);
    QIV_ASSERT(fTreeList);
    fTreeNodeToFieldMapping->Clear();
    // The earlier setting is put back rather than true, so a caller that has switched updates off
    // keeps them off.
    const bool updates = fTreeList->updatesEnabled();
    fTreeList->setUpdatesEnabled(false);
    // The root table gets no row of its own: with a null parent its fields become top-level rows,
    // followed by the rows of the tables under it.
    Fill(ARootNode, nullptr, false);
    fTreeList->setUpdatesEnabled(updates);
}

// Adds one table: its own row if asked for, then its fields, then the tables below it by
// recursion. Table rows get no node field, and StoreRow relies on that to skip a table without
// field rows.
void TQivFieldLayoutEditor_DxTreeList::Fill(const QivRef<IQivTableNode>& ANode, QTreeWidgetItem* AParent, bool AOwnRow)
{
    TQivMetaData_Table* table = ANode->GetTable();
    QIV_ASSERT(table);
    QTreeWidgetItem* row = AOwnRow ? AddRow(AParent, ANode->GetDisplayName()) : AParent;
    QivRef<IQIVMetaData> metaData = ANode->GetMetaData();
    for (TQivMetaData_Field* field : table->Fields()) {
        if (field->Ignore())
            continue;
        if (metaData && metaData->FindForeignKeyOfField(field))
            continue; // the key's table is a row of its own
        QTreeWidgetItem* fieldRow = AddRow(row, field->DisplayName());
        fTreeNodeToFieldMapping->SetNodeField(fieldRow, std::make_shared<TQivNodeField>(ANode, field));
    }
    QivRef<IQivTableNodes> children = ANode->GetNextNodes();
    for (int i = 0; children && i < children->Count(); ++i)
        Fill(children->GetItem(i), row, true);
}

void TQivFieldLayoutEditor_DxTreeList::ShowFieldLayout(const QivRef<IQivMetaData_FieldLayout>& ALayout)
{
    QIV_ASSERT(ALayout);
    QIV_ASSERT(fTreeList);
    const bool updates = fTreeList->updatesEnabled();
    fTreeList->setUpdatesEnabled(false);
    const QivRef<IQivMetaData_FieldsInLayout> fields = ALayout->GetFields();
    for (int i = 0; i < fTreeList->topLevelItemCount(); ++i)
        ShowRow(fTreeList->topLevelItem(i), fields);
    fTreeList->setUpdatesEnabled(updates);
}

void TQivFieldLayoutEditor_DxTreeList::ShowRow(QTreeWidgetItem* ARow, const QivRef<IQivMetaData_FieldsInLayout>& AFields)
{
    if (ARow->childCount() > 0) {
        // A table row: its mark comes from its fields (checked, unchecked or partly).
        SetDisplayOrder(ARow, kUnordered);
        for (int i = 0; i < ARow->childCount(); ++i)
            ShowRow(ARow->child(i), AFields);
        return;
    }
    // An entry is found by table node and field ID together, so fields of the same table under two
    // nodes are told apart. A row without an entry is unchecked and emptied, which removes the
    // marks of a layout shown earlier.
    const QivRef<IQivNodeField> nodeField = fTreeNodeToFieldMapping->GetNodeField(ARow);
    QivRef<IQivMetaData_FieldInLayout> entry =
        nodeField ? AFields->Find(nodeField->GetTableNode(), nodeField->GetField()->ID()) : nullptr;
    SetIncludeInResult(ARow, entry ? b3True : b3False);
    SetDisplayOrder(ARow, entry ? entry->GetDisplayOrder() : kUnordered);
}

// Replaces the entries of the layout. They are added in tree order from top to bottom; the order
// the user typed is only stored as a number on each entry.
void TQivFieldLayoutEditor_DxTreeList::StoreFieldLayout(const QivRef<IQivMetaData_FieldLayout>& ALayout)
{
    QIV_ASSERT(ALayout);
    QIV_ASSERT(fTreeList);
    const QivRef<IQivMetaData_FieldsInLayout> fields = ALayout->GetFields();
    fields->Clear();
    for (int i = 0; i < fTreeList->topLevelItemCount(); ++i)
        StoreRow(fTreeList->topLevelItem(i), fields);
}

void TQivFieldLayoutEditor_DxTreeList::StoreRow(QTreeWidgetItem* ARow, const QivRef<IQivMetaData_FieldsInLayout>& AFields)
{
    if (ARow->childCount() > 0) {
        for (int i = 0; i < ARow->childCount(); ++i)
            StoreRow(ARow->child(i), AFields);
        return;
    }
    if (GetIncludeInResult(ARow) != b3True)
        return;
    const QivRef<IQivNodeField> nodeField = fTreeNodeToFieldMapping->GetNodeField(ARow);
    if (!nodeField)
        return; // a table row without field rows adds nothing
    QivRef<IQivMetaData_FieldInLayout> entry = AFields->Add();
    entry->SetTableNode(nodeField->GetTableNode());
    entry->SetField(nodeField->GetField());
    entry->SetDisplayOrder(GetDisplayOrder(ARow));
}

// --- Grid columns -------------------------------------------------------------------------------

TForEachRowHandler_ObjectIterator::TForEachRowHandler_ObjectIterator(
    TQivGrid* AGrid, const QivRef<IQivSimpleTableObjectIteratorBuilder>& ABuilder, TQivMetaData_Table* ATable)
    : TForEachRowHandler_HandlePrimaryKeyValue(AGrid), fIteratorBuilder(ABuilder), fTable(ATable)
{
    QIV_ASSERT(ABuilder);
    QIV_ASSERT(ATable);
}

void TForEachRowHandler_ObjectIterator::HandlePrimaryKeyValue(const QVariant& AValue)
{
    fIteratorBuilder->Add(fTable, QivGridValueText(AValue));
}

void QivMetaDataGrid_CreateSelectedObjectsIterator(TQivGrid* AGrid, TQivMetaData_Table* ATable,
                                                   const QString& AKeyFieldName,
                                                   QivRef<IQivTableObjectIterator>& AIterator)
{
    QIV_ASSERT(AGrid);
    QIV_ASSERT(ATable);
    QIV_ASSERT(AGrid->Model());
    QIV_ASSERT(AGrid->DataSet());
    QIV_ASSERT(AGrid->DataSet()->FindField(AKeyFieldName));
    // One object plays both parts: the handler adds to it as a builder, and the caller receives it
    // as an iterator. It is assigned before the walk but complete only after it.
    QivRef<TQivSimpleTableObjectIterator> iterator = TQivSimpleTableObjectIterator::Create();
    AIterator = iterator;
    TForEachRowHandler_ObjectIterator handler(AGrid, iterator, ATable);
    handler.WalkSelectedRows();
}

namespace {

// How the grid shows a field of the metadata: a picture, a memo, a yes/no or a text.
TQivGridColumnKind ColumnKindOf(TQivMetaData_Field* AField)
{
    // The order of the tests is a precedence: a field with image information is a picture whatever
    // its data type, and a memo is not tested for yes/no. The export also treats a column by this
    // kind.
    if (AField->ImageInfo())
        return gckImage;
    if (AField->DataType() == ftMemo || AField->DataType() == ftOraClob)
        return gckMemo;
    if (AField->IsYesNo())
        return gckYesNo;
    return gckText;
}

} // namespace

// Sets only the kind and answers the new column's index; caption, field name and width are left to
// the caller.
int QivMetaDataGrid_CreateColumnForField(TQivGrid* AGrid, TQivMetaData_Field* AField)
{
    QIV_ASSERT(AGrid);
    QIV_ASSERT(AField);
    TQivGridColumn column;
    column.Kind = ColumnKindOf(AField);
    return AGrid->AddColumn(column);
}

void QivMetaDataGrid_CreateColumnsFromLayout(TQivGrid* AGrid, const QivRef<IQivMetaData_FieldsInLayout>& AFields,
                                             const QivRef<IQIVMetaData>& AMetaData)
{
    QIV_ASSERT(AGrid);
    QIV_ASSERT(AFields);
    QIV_ASSERT(AMetaData);
    AGrid->BeginUpdate();
    AGrid->RemoveAllColumns();
    TOracleDataSet* ds = AGrid->DataSet();
    QIV_ASSERT(ds);
    // The loop pairs entry i of the layout with field i of the dataset, so both must have the same
    // order. Further fields at the end of the dataset get no column.
    QIV_ASSERT(ds->FieldCount() >= AFields->Count());
    for (int i = 0; i < AFields->Count(); ++i) {
        TQivMetaData_Field* field = AFields->GetItem(i)->GetField();
        const int c = QivMetaDataGrid_CreateColumnForField(AGrid, field);
        TQivGridColumn& column = AGrid->Column(c);
        column.Caption = field->DisplayName();
        column.FieldName = ds->Fields(i)->FieldName();
        if (field->DefaultWidth() != 0)
            column.Width = field->DefaultWidth();
    }
    AGrid->EndUpdate();
}

// Adjusts existing columns, matched by field name, and creates the full set only when there are
// none. Columns whose field is not in the table stay as they are.
void QivMetaDataGrid_ApplyTableColumns(TQivGrid* AGrid, TQivMetaData_Table* ATable)
{
    QIV_ASSERT(AGrid);
    QIV_ASSERT(ATable);
    QIV_ASSERT(AGrid->DataSet());
    QIV_ASSERT(AGrid->View());
    if (AGrid->ColumnCount() == 0)
        QivExpressGrid_CreateAllColumns(AGrid, false);
    AGrid->BeginUpdate();
    for (TQivMetaData_Field* field : ATable->Fields()) {
        // A field the dataset does not have gets no column: it would only show empty cells.
        const int c = AGrid->ColumnIndexOfField(field->FieldName());
        if (c < 0)
            continue;
        TQivGridColumn& column = AGrid->Column(c);
        column.Caption = field->DisplayName();
        if (field->DefaultWidth() > 0)
            column.Width = field->DefaultWidth();
        column.Kind = ColumnKindOf(field);
    }
    // The columns were changed in place through references, so the grid is told of it before the
    // update ends.
    AGrid->ColumnsChanged();
    AGrid->EndUpdate();
}
