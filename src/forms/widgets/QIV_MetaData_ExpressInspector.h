#pragma once
// The search inspector: a vertical grid with one row per search field of a table's search-tree
// layout, grouped under category rows. The user types a value into a row (a plain text, or a
// choice from a list the database supplies), and the inspector turns the rows that hold text
// into constraints of a query builder; it shows a loaded query's constraints back in the rows,
// and loads and saves the rows as a search-tree layout or an init-object layout.
#include "basis/QIV_DOABasis.h"
#include "forms/widgets/QIV_VerticalGrid.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "meta/QIV_SearchTreeLayout.h"

#include <QStringList>
#include <QVector>

class TOracleDataSet;

// What every row of the inspector offers.
class IQivInspectorRow : public virtual IInterface {
public:
    QIV_INTERFACE("{3E5B7C20-8A41-4F0D-9C62-71D4A0B8E201}")
    virtual QivRef<IQivNodeField> GetNodeField() const = 0;
    virtual void SetNodeField(const QivRef<IQivNodeField>& i_nodeField) = 0;
    // The text that goes into a constraint.
    virtual QString GetSearchText() = 0;
    // Shows a constraint's text in the row.
    virtual void SetSearchText(const QString& i_text) = 0;
    virtual void Focus() = 0;
};

// A row for a field searched with free text.
class TQIV_dxInspectorTextRow : public TQivVerticalGridEditorRow, public IQivInspectorRow {
public:
    QString ClassName() const override { return QStringLiteral("TQIV_dxInspectorTextRow"); }

    QivRef<IQivNodeField> GetNodeField() const override { return fNodeField; }
    void SetNodeField(const QivRef<IQivNodeField>& i_nodeField) override { fNodeField = i_nodeField; }
    QivRef<IQivNodeField> NodeField() const { return fNodeField; }
    QString GetSearchText() override;
    void SetSearchText(const QString& i_text) override;
    void Focus() override;

    // The row's value as text, after the grid's editor has been posted; null gives the empty text.
    QString RawStringValue();

    // Readies an editor the grid opens on the row.
    virtual void PrepareEditor(QWidget* i_editor);
    virtual void SetDBServices(const QivRef<IQivDBServices>& i_services) {}
    // A typed text the field cannot hold is refused with the reason.
    void CheckEditValue(const QString& i_text) override;

private:
    QivRef<IQivNodeField> fNodeField;
};

// A row with a pick list read from the database (the field's popup query) when it is first needed.
class TQIV_dxInspectorComboboxRow : public TQIV_dxInspectorTextRow {
public:
    QString ClassName() const override { return QStringLiteral("TQIV_dxInspectorComboboxRow"); }
    void PrepareEditor(QWidget* i_editor) override;
    void SetDBServices(const QivRef<IQivDBServices>& i_services) override;
    // Reads the pick list (once per row).
    void PopulateCombobox();
    bool HasPopulatedCombobox() const { return fHasPopulatedCombobox; }
    virtual void FillFromDataSet(TOracleDataSet* i_dataSet) = 0;

protected:
    bool fHasPopulatedCombobox = false;
    QivRef<IQivDBServices> fDBServices;
};

// Free text, with the pick list as suggestions.
class TQIV_dxInspectorTextPickRow_SimplePick : public TQIV_dxInspectorComboboxRow {
public:
    QString ClassName() const override { return QStringLiteral("TQIV_dxInspectorTextPickRow_SimplePick"); }
    void SetDBServices(const QivRef<IQivDBServices>& i_services) override;
    void FillFromDataSet(TOracleDataSet* i_dataSet) override;
};

// Only the listed texts; the search uses the key (column ID) of the chosen text (column TEKST).
class TQIV_dxInspectorTextPickRow_LookupPick : public TQIV_dxInspectorComboboxRow {
public:
    QString ClassName() const override { return QStringLiteral("TQIV_dxInspectorTextPickRow_LookupPick"); }
    QString GetSearchText() override;
    void SetSearchText(const QString& i_text) override;
    void SetDBServices(const QivRef<IQivDBServices>& i_services) override;
    void FillFromDataSet(TOracleDataSet* i_dataSet) override;
    void CheckEditValue(const QString& i_text) override;
    // The keys of the list, each tagged as its text.
    const QStringList& IDs() const { return fIDs; }

private:
    QStringList fIDs;
    QVector<int> fIDTags;
};

class TQivQueryInspector : public TInterfacedObject, public IQivQueryInspector {
public:
    explicit TQivQueryInspector(const QivRef<IQivDBServices>& i_dbServices);
    ~TQivQueryInspector() override;

    QWidget* GetInspector() const override;
    void SetInspector(QWidget* i_control) override;
    void ShowConstraintValues(const QivRef<IQivQueryBuilder>& i_builder) override;
    void BuildConstraints(const QivRef<IQivQueryBuilder>& i_builder) override;
    void SaveToSearchTreeLayout(const QivRef<IQivSearchTreeLayout>& i_layout) override;
    void LoadSearchTreeLayout(const QivRef<IQivSearchTreeLayout>& i_layout) override;
    void SaveToInitObjectLayout(const QivRef<IQivInitObjectLayout>& i_layout) override;
    void LoadInitObjectLayout(const QivRef<IQivInitObjectLayout>& i_layout) override;
    QivRef<IQivInspectorRow> FindRow(const QivRef<IQivNodeField>& i_nodeField, bool i_mustExist) override;
    QivRef<IQivInspectorRow> FindRowByNodeAndField(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                                    bool i_mustExist) override;
    void SetValue(const QivRef<IQivNodeField>& i_nodeField, const QString& i_text) override;
    QString GetValue(const QivRef<IQivNodeField>& i_nodeField) override;

    TQivVerticalGrid* Grid() const { return fInspector; }

protected:
    virtual void InspectorInitEdit(TQivVerticalGrid* i_grid, TQivVerticalGridEditorRow* i_row, QWidget* i_editor);

private:
    struct TContent {
        TQIV_dxInspectorTextRow* Row;
        QString Content;
    };
    void FillGroup(const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group, TQivVerticalGridRow* i_parent,
                   bool i_isRoot, std::vector<TContent>& e_contents);
    void SaveRows(TQivVerticalGridRow* i_parent, const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group);
    QivRef<IQivInspectorRow> FindRowWhere(const std::function<bool(const QivRef<IQivNodeField>&)>& i_match,
                                          bool i_mustExist);

    QPointer<TQivVerticalGrid> fInspector;
    QivRef<IQivDBServices> fDBServices;
};

// The row class of a search field follows the field's popup type.
TQIV_dxInspectorTextRow* QivAddInspectorRow(TQivVerticalGrid* i_grid, TQivMetaData_Field* i_field,
                                            TQivVerticalGridRow* i_parent = nullptr);

// Refuses a search value the field cannot hold (a letter in a number field, an impossible date,
// a malformed range or list) with a message that tells the user why; an empty value passes.
void QivCheckInspectorSearchValue(const QivRef<IQivNodeField>& i_nodeField, const QString& i_value);

// Routines on the rows of an inspector grid.
TQivVerticalGridRow* QIV_InspectorRowAt(TQivVerticalGrid* i_grid, int i_x, int i_y);
QString QIV_GetInspectorRowCaption(TQivVerticalGridRow* i_row);
void QIV_SetInspectorRowCaption(TQivVerticalGridRow* i_row, const QString& i_caption);
void QIV_CopyInspectorRowCaption(TQivVerticalGridRow* i_source, TQivVerticalGridRow* i_destination);
void QIV_PostInspectorEdit(TQivVerticalGrid* i_grid);
QivRef<IQivInspectorRow> QIV_GetInspectorRow(TQivVerticalGridRow* i_row);
QivRef<IQivInspectorRow> QIV_FindInspectorRow(TQivVerticalGridRow* i_row);
bool QIV_InspectorRowHasNodeField(TQivVerticalGridRow* i_row);
bool QIV_IsInspectorCategoryRow(TQivVerticalGridRow* i_row);
QString QIV_GetInspectorRowSearchText(TQivVerticalGridRow* i_row);
void QIV_SetInspectorRowSearchText(TQivVerticalGridRow* i_row, const QString& i_text);
void QIV_ClearInspectorValues(TQivVerticalGrid* i_grid);
