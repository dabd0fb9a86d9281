#pragma once
// The metadata joined to the result grid and to the field-layout editor: columns from the
// metadata (captions, widths, memo and image fields), the marked rows as table objects, and the
// tree in which a user chooses the fields of a result layout.
#include "forms/widgets/QIV_ExpressGrid.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_QuerySystem.h"

#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

// Links the field rows of the tree to their node fields.
class ITreeNodeToNodeFieldMapping : public virtual IInterface {
public:
    QIV_INTERFACE("{3B8E0C52-7A41-4F6D-9C2E-5D1A7B3E8F21}")
    virtual void Clear() = 0;
    virtual void SetNodeField(QTreeWidgetItem* ATreeNode, const QivRef<IQivNodeField>& ANodeField) = 0;
    virtual QivRef<IQivNodeField> GetNodeField(QTreeWidgetItem* ATreeNode) const = 0;
};

class TTreeNodeToNodeFieldMapping : public TInterfacedObject, public ITreeNodeToNodeFieldMapping {
public:
    void Clear() override;
    void SetNodeField(QTreeWidgetItem* ATreeNode, const QivRef<IQivNodeField>& ANodeField) override;
    QivRef<IQivNodeField> GetNodeField(QTreeWidgetItem* ATreeNode) const override;

private:
    QList<QivRef<IQivNodeField>> fListOfNodesSoFar; // keeps the node fields alive
};

// The field-layout editor over a tree widget of three columns: the name, the three-state
// "Vis" (checked, unchecked, or partly for a table some of whose fields are shown) and the
// display order (empty: unordered).
class TQivFieldLayoutEditor_DxTreeList : public TInterfacedObject, public IQivFieldLayoutEditor {
public:
    TQivFieldLayoutEditor_DxTreeList(QTreeWidget* ATreeList, int ADisplayOrderColumn, int AIncludeInResultColumn,
                                     int AColumnNameColumn);
    ~TQivFieldLayoutEditor_DxTreeList() override;

    QWidget* GetTreeList() const override;
    void SetTreeList(QWidget* AControl) override;
    void BuildTree(const QivRef<IQivTableNode>& ARootNode) override;
    void ShowFieldLayout(const QivRef<IQivMetaData_FieldLayout>& ALayout) override;
    void StoreFieldLayout(const QivRef<IQivMetaData_FieldLayout>& ALayout) override;

    QString GetColumnName(QTreeWidgetItem* ANode) const;
    void SetColumnName(QTreeWidgetItem* ANode, const QString& AText);
    // The display order; an empty cell is unordered (1000000000); a text that is no whole number
    // raises.
    int GetDisplayOrder(QTreeWidgetItem* ANode) const;
    void SetDisplayOrder(QTreeWidgetItem* ANode, int AOrder);
    TQivBoolean3 GetIncludeInResult(QTreeWidgetItem* ANode) const;
    void SetIncludeInResult(QTreeWidgetItem* ANode, TQivBoolean3 AValue);
    QivRef<ITreeNodeToNodeFieldMapping> Mapping() const { return fTreeNodeToFieldMapping; }

private:
    void Fill(const QivRef<IQivTableNode>& ANode, QTreeWidgetItem* AParent, bool AOwnRow);
    void ShowRow(QTreeWidgetItem* ARow, const QivRef<IQivMetaData_FieldsInLayout>& AFields);
    void StoreRow(QTreeWidgetItem* ARow, const QivRef<IQivMetaData_FieldsInLayout>& AFields);
    QTreeWidgetItem* AddRow(QTreeWidgetItem* AParent, const QString& AName);

    int fColumnNameColumn;
    int fIncludeInResultColumn;
    int fDisplayOrderColumn;
    QivRef<ITreeNodeToNodeFieldMapping> fTreeNodeToFieldMapping;
    QTreeWidget* fTreeList = nullptr; // not owned
};

// Rows walked into a table-object iterator.
class TForEachRowHandler_ObjectIterator : public TForEachRowHandler_HandlePrimaryKeyValue {
public:
    TForEachRowHandler_ObjectIterator(TQivGrid* AGrid, const QivRef<IQivSimpleTableObjectIteratorBuilder>& ABuilder,
                                      TQivMetaData_Table* ATable);

protected:
    void HandlePrimaryKeyValue(const QVariant& AValue) override;

private:
    QivRef<IQivSimpleTableObjectIteratorBuilder> fIteratorBuilder;
    TQivMetaData_Table* fTable;
};

// The marked rows of the grid as (table, key value) objects, in the order shown.
void QivMetaDataGrid_CreateSelectedObjectsIterator(TQivGrid* AGrid, TQivMetaData_Table* ATable,
                                                   const QString& AKeyFieldName,
                                                   QivRef<IQivTableObjectIterator>& AIterator);
// A column for the field (image, memo or plain text as its metadata says); answers its index.
int QivMetaDataGrid_CreateColumnForField(TQivGrid* AGrid, TQivMetaData_Field* AField);
// The columns of a search result whose query projects the layout's fields in layout order.
void QivMetaDataGrid_CreateColumnsFromLayout(TQivGrid* AGrid, const QivRef<IQivMetaData_FieldsInLayout>& AFields,
                                             const QivRef<IQIVMetaData>& AMetaData);
// Captions and widths from the table's metadata for a grid on a dataset of that one table.
void QivMetaDataGrid_ApplyTableColumns(TQivGrid* AGrid, TQivMetaData_Table* ATable);
