#pragma once
// The search-tree layout editor ("Søketrelayout"): the search layouts of one table, the rows of
// SKJEMA__SOEKE_OPPSETT whose TYPE_ID is the table's id, each a name, a description and the layout
// as XML. On the left the table's full search tree (every searchable field of the table and of
// the tables related to it, five steps out); in the middle the layout being designed, built by
// dragging fields from the left and by adding, naming and nesting groups; on the right the
// stored XML. The same window edits the table's layouts of initial values for new objects
// (QIV_METADATA.V_SKJEMA__INIT_OPPSETT__SOM_SO).
//
// The design is written into the current row's XML by "WriteAsXML" and stored when the row is
// posted (the navigator's post, which commits). Design work or edits of the row that are not
// stored are never thrown away without asking: moving to another layout, inserting, refreshing
// and closing the window ask first.
#include "basis/QIV_Interaction.h"
#include "forms/QIV_DatasetKit.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "meta/QIV_MetaData.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class TOracleDataSet;
class TQivGrid;

// Where a row dropped on the designed layout goes: below which parent (null: the top level) and
// at which place among the parent's rows (-1: after the last).
struct TQivLayoutDropPlace {
    TQivVerticalGridRow* Parent = nullptr;
    int Index = -1;
};

// The designed layout: the rows of the destination grid and what the design does to them. A
// field row never holds rows of its own: what would go below it goes to its group.
class TQivSearchTreeLayoutDesign {
public:
    TQivSearchTreeLayoutDesign(TQivVerticalGrid* i_grid, const QivRef<IQivDBServices>& i_services);

    TQivVerticalGrid* Grid() const { return fGrid; }
    // Whether a dragged row may be dropped on the target row (null: below the last row). A row of
    // another grid (the full search tree) may go anywhere; a row of the design anywhere but onto
    // itself or below itself.
    bool CanDrop(TQivVerticalGridRow* i_dragged, TQivVerticalGridRow* i_target) const;
    // The place of a row dropped on the target: into a group, at its end; onto a field row, just
    // before it in its group; onto nothing, at the end of the top level.
    TQivLayoutDropPlace PlaceOf(TQivVerticalGridRow* i_target) const;
    // Drops the row on the target: a row of another grid is copied (its kind, field and caption,
    // not its value); a row of the design moves, with every row under it and its value. Answers
    // the row at its new place; null when the drop is refused.
    TQivVerticalGridRow* Drop(TQivVerticalGridRow* i_dragged, TQivVerticalGridRow* i_target);
    // A copy of a row of another grid at the end of the top level.
    TQivVerticalGridRow* DropAtTopLevel(TQivVerticalGridRow* i_dragged);
    TQivVerticalGridCategoryRow* AddTopLevelGroup(const QString& i_caption);
    // A new group in the row's group: a group row takes it as its last row; a field row gives it
    // to the group the field stands in.
    TQivVerticalGridCategoryRow* AddSubGroup(TQivVerticalGridRow* i_row, const QString& i_caption);
    // Takes the row, with every row under it, out of the design.
    void Remove(TQivVerticalGridRow* i_row);

private:
    TQivVerticalGridRow* CopyRow(TQivVerticalGridRow* i_source, const TQivLayoutDropPlace& i_place);
    // A group row, or the top level, that can hold the new rows.
    TQivVerticalGridRow* GroupOf(TQivVerticalGridRow* i_row) const;

    TQivVerticalGrid* fGrid;
    QivRef<IQivDBServices> fServices;
};

class TfrmSearchTreeLayoutEditor : public QWidget {
    Q_OBJECT
public:
    // The window of the search form's "Rediger søkeoppsett": the table's search layouts, among
    // the main window's windows, not waited for; it is freed when it closes.
    static TfrmSearchTreeLayoutEditor* ShowSearchLayouts(const QivRef<IQIVMetaData>& i_metadata,
                                                         TQivMetaData_Table* i_metaTable);

    explicit TfrmSearchTreeLayoutEditor(QWidget* AOwner = nullptr);
    ~TfrmSearchTreeLayoutEditor() override;

    // Search layouts (true) or layouts of initial values (false) of the table, on the metadata's
    // database services.
    void Connect(const QivRef<IQIVMetaData>& i_metadata, TQivMetaData_Table* i_metaTable, bool i_searchTrees);
    QivRef<IQivDBServices> GetDBServices() const;
    bool EditsSearchTrees() const { return fSearchTrees; }
    TQivMetaData_Table* MetaTable() const { return fCurrentMetaTable; }
    QivRef<IQivTableNode> RootNode() const { return fCurrentRootNode; }
    TOracleDataSet* DataSet() const { return fLayouts ? fLayouts->DataSets().constFirst() : nullptr; }
    TQivSearchTreeLayoutDesign* Design() const { return fDesign.get(); }

    // The buttons.
    void LoadFromXML();
    void WriteAsXML();
    void AddTopLevelNode();
    void AddSubGroupNode();
    void RenameNode();
    void RemoveNode();
    QString FullTreeSQL();
    QString DesignedTreeSQL();

    // The navigator's buttons. Each one that leaves the current layout asks first when it holds
    // changes not stored; false when the user chose to stay.
    bool First();
    bool Prior();
    bool Next();
    bool Last();
    bool Insert();
    void Delete();
    void Edit();
    void Post();
    void Cancel();
    bool Refresh();

    // Whether the design differs from the current row's XML.
    bool DesignModified();
    // Whether the current row holds edits not posted (or is a new row not posted).
    bool RowModified() const;
    // Asks what to do with changes not stored before the current layout is left: stores them
    // (Ja), throws them away (Nei) or stays (Avbryt: false). True at once without changes.
    bool ConfirmLeaveRow(const QString& i_question = QString());

    // The controls, by the form's own names.
    QToolBar* DBNavigator1 = nullptr;
    QAction* actFirst = nullptr;
    QAction* actPrior = nullptr;
    QAction* actNext = nullptr;
    QAction* actLast = nullptr;
    QAction* actInsert = nullptr;
    QAction* actDelete = nullptr;
    QAction* actEdit = nullptr;
    QAction* actPost = nullptr;
    QAction* actCancel = nullptr;
    QAction* actRefresh = nullptr;
    QPushButton* btnVisSQL1 = nullptr;
    QPushButton* btnVisSQL2 = nullptr;
    TQivGrid* cxGrid1 = nullptr;
    QLineEdit* edtNavn = nullptr;
    QLineEdit* edtBeskrivelse = nullptr;
    // Tells whether the current layout holds changes not stored.
    QLabel* lblState = nullptr;
    TQivVerticalGrid* cxSourceInspector = nullptr;
    TQivVerticalGrid* cxDestInspector = nullptr;
    QPushButton* btnLoadFromXML = nullptr;
    QPushButton* btnWriteAsXML = nullptr;
    QPushButton* btnAddTopLevelNode = nullptr;
    QPushButton* btnAddSubGroupNode = nullptr;
    QPushButton* btnRenameNode = nullptr;
    QPushButton* btnRemoveNode = nullptr;
    QLabel* pnlAddRootLevelField = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LoadLayoutsDataSet();
    // The current row's values into the bound controls, and its layout into the design.
    void ShowCurrentRow();
    void ShowRowFields();
    void UpdateActions();
    QivRef<IQivSearchTreeLayout> NewLayout() const;
    QString DesignXML();
    // Keeps the design's XML as the one stored (after loading or writing).
    void MarkDesignStored();
    // Stores what the current row holds: the design written into it when it changed, then posted.
    void SaveRow();
    // Moves the grid's focus to the dataset's current row.
    void FocusCurrentRow();
    void FieldEdited(const QString& i_fieldName, const QString& i_text);
    bool HandleDrop(QObject* i_target, QEvent* i_event);
    // Runs the navigator's work, telling the user of a failure.
    bool Guarded(const std::function<void()>& i_work);
    QString LayoutName() const;

    QivRef<IQIVMetaData> fMetadata;
    QivRef<IQivQueryInspector> fQueryInspector1;
    QivRef<IQivQueryInspector> fQueryInspectorEdit;
    QivRef<IQivTableNode> fCurrentRootNode;
    TQivMetaData_Table* fCurrentMetaTable = nullptr;
    std::unique_ptr<TQivDatasetKit> fLayouts;
    bool fInsideWriteAsXML = false;
    // The builder that owns the table tree of the source and the design.
    QivRef<IQivQueryBuilder> fBuilder;
    std::unique_ptr<TQivSearchTreeLayoutDesign> fDesign;
    bool fSearchTrees = true;
    QString fStoredDesignXML;
    bool fShowingRow = false;
};

// The editor as a window of its own, asked through the user interaction: the window comes
// connected, is shown modally and freed when it closes.
class TQivSearchTreeLayoutEditorRequest : public TQivFormRequest {
public:
    explicit TQivSearchTreeLayoutEditorRequest(TfrmSearchTreeLayoutEditor* AForm) : Form(AForm) {}
    bool ShowForm() override;
    TfrmSearchTreeLayoutEditor* Form;
};

// Shows the editor of the table's search layouts (true) or initial-value layouts (false) as a
// window of its own and waits until the user closes it.
void EditSearchTreeLayouts(TQivMetaData_Table* i_metaTable, bool i_searchTrees);
