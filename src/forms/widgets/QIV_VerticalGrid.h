#pragma once
// A vertical grid: rows of captions and values, grouped under category rows, each value edited in
// place by the editor its row asks for (a line edit or a combo box). The rows are plain objects;
// the grid is a tree view over a model of them, with one delegate that makes the editors.
#include "platform/common/QivInterface.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class TQivVerticalGrid;
class TQivVerticalGridModel;
class TQivVerticalGridEditorRow;

// How a combo box takes text: free text with the list as suggestions, or only the listed texts.
enum TQivComboListStyle { lsEditList, lsEditFixedList };

// The editor a row's value is edited with.
enum TQivEditKind { ekText, ekComboBox };

// What the editor of a row looks like: a line edit, or a combo box with a list of texts, each
// carrying an object tag.
struct TQivEditProperties {
    TQivEditKind Kind = ekText;
    TQivComboListStyle ListStyle = lsEditList;
    QStringList Items;
    QVector<int> ItemTags;

    void ClearItems()
    {
        Items.clear();
        ItemTags.clear();
    }
    void AddItem(const QString& i_text, int i_tag)
    {
        Items << i_text;
        ItemTags << i_tag;
    }
};

// One row of a vertical grid. Rows are held by their parent row; the grid's root row, which the
// grid does not show, holds the top rows.
class TQivVerticalGridRow : public TInterfacedObject {
public:
    TQivVerticalGridRow() = default;
    ~TQivVerticalGridRow() override;
    TQivVerticalGridRow(const TQivVerticalGridRow&) = delete;
    TQivVerticalGridRow& operator=(const TQivVerticalGridRow&) = delete;

    virtual QString ClassName() const { return QStringLiteral("TQivVerticalGridRow"); }
    virtual bool IsCategory() const { return false; }

    TQivVerticalGridRow* Parent() const { return fParent; }
    TQivVerticalGrid* Grid() const { return fGrid; }
    int ChildCount() const { return int(fChildren.size()); }
    TQivVerticalGridRow* Child(int i) const { return fChildren.at(size_t(i)).get(); }
    // The row's place among its parent's children.
    int Index() const;

    QString Caption() const { return fCaption; }
    void SetCaption(const QString& i_caption);
    QString Hint() const { return fHint; }
    void SetHint(const QString& i_hint) { fHint = i_hint; }

protected:
    // Tells the grid that what the row shows has changed.
    void Changed();

private:
    friend class TQivVerticalGrid;
    friend class TQivVerticalGridModel;
    TQivVerticalGridRow* fParent = nullptr;
    TQivVerticalGrid* fGrid = nullptr;
    std::vector<std::shared_ptr<TQivVerticalGridRow>> fChildren;
    QString fCaption;
    QString fHint;
};

// A caption over a group of rows.
class TQivVerticalGridCategoryRow : public TQivVerticalGridRow {
public:
    QString ClassName() const override { return QStringLiteral("TQivVerticalGridCategoryRow"); }
    bool IsCategory() const override { return true; }
};

// A caption and a value the user edits in place.
class TQivVerticalGridEditorRow : public TQivVerticalGridRow {
public:
    QString ClassName() const override { return QStringLiteral("TQivVerticalGridEditorRow"); }

    QVariant Value() const { return fValue; }
    void SetValue(const QVariant& i_value);
    TQivEditProperties& Properties() { return fProperties; }
    const TQivEditProperties& Properties() const { return fProperties; }
    // The colour the value cell is painted with; none (invalid): the grid's own.
    QColor ValueBackground() const { return fValueBackground; }
    void SetValueBackground(const QColor& i_colour);

    // Checks a text the user typed before the row takes it; raises an exception whose message
    // tells the user why the row cannot hold it.
    virtual void CheckEditValue(const QString& i_text) {}

private:
    QVariant fValue;
    TQivEditProperties fProperties;
    QColor fValueBackground;
};

// The model behind the grid: column 0 the captions, column 1 the values.
class TQivVerticalGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TQivVerticalGridModel(TQivVerticalGrid* i_grid);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A value typed into column 1: refused (false) when the row cannot hold it; the grid then
    // tells the user why.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A dragged row travels as a TQivVerticalGridRowMimeData.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    TQivVerticalGridRow* RowOf(const QModelIndex& i_index) const;
    QModelIndex IndexOf(const TQivVerticalGridRow* i_row, int i_column) const;

private:
    friend class TQivVerticalGrid;
    TQivVerticalGrid* fGrid;
};

// Makes, fills and reads the in-place editors of the grid's rows.
class TQivVerticalGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TQivVerticalGridDelegate(TQivVerticalGrid* i_grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The editor open now, null when none.
    QWidget* OpenEditor() const { return fEditor; }
    // Writes the open editor's text into its row and closes it.
    void CommitAndClose();
    // Closes the open editor; its text is dropped.
    void CloseWithoutCommit();
    // The text the next editor of the row at the index starts with, in place of the row's value.
    void SetPendingText(const QModelIndex& i_index, const QString& i_text);

private:
    TQivVerticalGrid* fGrid;
    mutable QPointer<QWidget> fEditor;
    mutable QPersistentModelIndex fEditorIndex;
    mutable QPersistentModelIndex fPendingIndex;
    mutable QString fPendingText;
};

// A row dragged out of a grid, for drops within the program: the grid and the row, which may
// have gone by the time it is dropped.
class TQivVerticalGridRowMimeData : public QMimeData {
    Q_OBJECT
public:
    static QString MimeType() { return QStringLiteral("application/x-kolvane-grid-row"); }
    TQivVerticalGridRowMimeData(TQivVerticalGrid* i_grid, TQivVerticalGridRow* i_row);

    TQivVerticalGrid* Grid() const { return fGrid; }
    // The row, when it is still in its grid; null otherwise.
    TQivVerticalGridRow* Row() const;
    // The dragged row of a drop, when it came from a grid of the program; null otherwise.
    static TQivVerticalGridRow* RowOf(const QMimeData* i_data);

private:
    QPointer<TQivVerticalGrid> fGrid;
    std::weak_ptr<TQivVerticalGridRow> fRow;
};

// The grid control.
class TQivVerticalGrid : public QTreeView {
    Q_OBJECT
public:
    // Called for every editor the grid opens, before it shows the row's value.
    using TInitEditHandler = std::function<void(TQivVerticalGrid*, TQivVerticalGridEditorRow*, QWidget* editor)>;

    explicit TQivVerticalGrid(QWidget* parent = nullptr);
    ~TQivVerticalGrid() override;

    TQivVerticalGridRow* Root() const { return fRoot.get(); }
    TQivVerticalGridModel* Model() const { return fModel; }

    // Adds a row under the parent (the root when null) and answers it.
    template <class TRow>
    TRow* AddRow(TQivVerticalGridRow* i_parent = nullptr)
    {
        auto row = std::make_shared<TRow>();
        TRow* raw = row.get();
        InsertRow(row, i_parent);
        return raw;
    }
    // Moves the row, with every row under it, to the given place among the children of the new
    // parent (the root when null; an index out of range: the end). A row cannot go below itself.
    void MoveRow(TQivVerticalGridRow* i_row, TQivVerticalGridRow* i_newParent, int i_index);
    // Removes the row with every row under it.
    void RemoveRow(TQivVerticalGridRow* i_row);
    // Whether the row is the other row or stands somewhere below it.
    static bool IsSameOrBelow(const TQivVerticalGridRow* i_row, const TQivVerticalGridRow* i_other);
    TQivVerticalGridCategoryRow* AddCategoryRow(const QString& i_caption, TQivVerticalGridRow* i_parent = nullptr);
    // Removes every row.
    void ClearRows();
    // Every row below the root, depth first in the order the grid shows them.
    QVector<TQivVerticalGridRow*> AllRows() const;

    // Changes of many rows are shown once, at the end of the outermost update.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return fUpdateCount > 0; }

    // Ends the in-place editing, so that the typed text reaches its row. When the row refused the
    // text, the user is told why and the running operation is cancelled (QivAbort).
    void PostEdit();
    // Ends the in-place editing and drops the typed text, also one the row refused and the user
    // has not yet been told of.
    void CancelEdit();
    bool IsEditing() const { return fDelegate->OpenEditor() != nullptr; }
    QWidget* OpenEditor() const { return fDelegate->OpenEditor(); }

    // Focuses the row (and opens its parents).
    void FocusRow(TQivVerticalGridRow* i_row);
    // The row under a point of the grid's viewport; null when none.
    TQivVerticalGridRow* RowAt(const QPoint& i_point) const;
    TQivVerticalGridRow* FocusedRow() const;

    // Rows can be dragged out of the grid (as TQivVerticalGridRowMimeData).
    void SetRowsDraggable(bool i_on);
    bool RowsDraggable() const { return fRowsDraggable; }

    TInitEditHandler OnInitEdit;

    // Makes the caption column as wide as its widest caption shown (at most two thirds of the grid).
    void FitCaptionColumn();

Q_SIGNALS:
    // A typed text was refused by its row.
    void ValueRefused(const QString& i_message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TQivVerticalGridRow;
    friend class TQivVerticalGridModel;
    friend class TQivVerticalGridDelegate;
    void InsertRow(const std::shared_ptr<TQivVerticalGridRow>& i_row, TQivVerticalGridRow* i_parent);
    void RowChanged(TQivVerticalGridRow* i_row);
    void Refused(const QModelIndex& i_index, const QString& i_text, const QString& i_message);
    void ShowRefusal();
    void SpanCategories(const QModelIndex& i_parent);
    void AdoptRows(TQivVerticalGridRow* i_row);
    static void ReleaseRows(TQivVerticalGridRow* i_row);

    std::shared_ptr<TQivVerticalGridRow> fRoot;
    TQivVerticalGridModel* fModel;
    TQivVerticalGridDelegate* fDelegate;
    int fUpdateCount = 0;
    bool fRowsDraggable = false;
    // A typed text a row refused, not yet told to the user.
    struct TRefusal {
        bool Pending = false;
        QPersistentModelIndex Index;
        QString Text;
        QString Message;
    } fRefusal;
};

// Makes a line edit write its letters in upper case (1) or lower case (2) as the user types;
// 0 leaves them as typed.
void QivSetLineEditCharCase(QLineEdit* i_edit, int i_charCase);

// Gives the combo box the texts and tags of the list (after an empty entry, when the combo box
// takes only listed texts, so that the value can still be emptied); an edited text is kept.
void QivAssignComboItems(QComboBox* i_combo, const TQivEditProperties& i_properties);
