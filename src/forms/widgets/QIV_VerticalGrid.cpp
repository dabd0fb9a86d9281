/*
 * Shows a tree of rows as a two-column sheet, caption left and value right, with the values edited
 * in place. The rows hang under a hidden root; the model holds no copy of them but turns row
 * pointers into Qt indexes and back. Typed text goes from the delegate through the model's setData
 * to the row's CheckEditValue, and is then stored or held by the grid as a refusal. Changes of the
 * tree are announced to Qt one by one, or as a single reset between BeginUpdate and EndUpdate.
 */
#include "forms/widgets/QIV_VerticalGrid.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

const QColor kCategoryBackground(0xE4, 0xE8, 0xEE);
const QColor kGridLine(0xD0, 0xD4, 0xDA);

// Null for an invalid index and for a row that is no editor row, such as a category, so callers
// need a single test.
TQivVerticalGridEditorRow* EditorRowOf(const TQivVerticalGridModel* model, const QModelIndex& index)
{
    return dynamic_cast<TQivVerticalGridEditorRow*>(model->RowOf(index));
}

} // namespace

// =============================================================================================
// Rows

TQivVerticalGridRow::~TQivVerticalGridRow() = default;

// Found by searching the parent's children, so the cost grows with the number of siblings. A row
// without a parent gives 0; -1 would mean that the parent does not list the row.
int TQivVerticalGridRow::Index() const
{
    if (!fParent)
        return 0;
    for (int i = 0; i < fParent->ChildCount(); ++i)
        if (fParent->Child(i) == this)
            return i;
    return -1;
}

void TQivVerticalGridRow::SetCaption(const QString& i_caption)
{
    if (fCaption == i_caption)
        return;
    fCaption = i_caption;
    Changed();
}

// Reports to the grid the row stands in. A row that has not been inserted, or has been removed,
// has no grid and changes silently.
void TQivVerticalGridRow::Changed()
{
    if (fGrid)
        fGrid->RowChanged(this);
}

// Stores the value without calling CheckEditValue; that check belongs to text coming from an
// editor, in the model's setData.
void TQivVerticalGridEditorRow::SetValue(const QVariant& i_value)
{
    fValue = i_value;
    Changed();
}

void TQivVerticalGridEditorRow::SetValueBackground(const QColor& i_colour)
{
    fValueBackground = i_colour;
    Changed();
}

// =============================================================================================
// Model

TQivVerticalGridModel::TQivVerticalGridModel(TQivVerticalGrid* i_grid) : QAbstractItemModel(i_grid), fGrid(i_grid) {}

// The index carries the bare row pointer, so an index kept past the row's removal must not be used
// here. An index of another model gives null, since its pointer would be something else.
TQivVerticalGridRow* TQivVerticalGridModel::RowOf(const QModelIndex& i_index) const
{
    if (!i_index.isValid() || i_index.model() != this)
        return nullptr;
    return static_cast<TQivVerticalGridRow*>(i_index.internalPointer());
}

// The root and rows without a parent have no index of their own. For the root the invalid index is
// also the right answer, as Qt takes it to mean the top level.
QModelIndex TQivVerticalGridModel::IndexOf(const TQivVerticalGridRow* i_row, int i_column) const
{
    if (!i_row || i_row == fGrid->Root() || !i_row->Parent())
        return QModelIndex();
    return createIndex(i_row->Index(), i_column, const_cast<TQivVerticalGridRow*>(i_row));
}

QModelIndex TQivVerticalGridModel::index(int row, int column, const QModelIndex& parent) const
{
    TQivVerticalGridRow* p = parent.isValid() ? RowOf(parent) : fGrid->Root();
    // Column 0 is the caption and column 1 the value; nothing lies beyond them.
    if (!p || row < 0 || row >= p->ChildCount() || column < 0 || column > 1)
        return QModelIndex();
    return createIndex(row, column, p->Child(row));
}

QModelIndex TQivVerticalGridModel::parent(const QModelIndex& child) const
{
    TQivVerticalGridRow* row = RowOf(child);
    // Top-level rows do have a parent, the root, but the view must not see it, so they answer with
    // an invalid index.
    if (!row || !row->Parent() || row->Parent() == fGrid->Root())
        return QModelIndex();
    return IndexOf(row->Parent(), 0);
}

int TQivVerticalGridModel::rowCount(const QModelIndex& parent) const
{
    // Children hang under column 0 alone. An invalid index has column -1 and therefore passes on
    // to the root.
    if (parent.column() > 0)
        return 0;
    TQivVerticalGridRow* p = parent.isValid() ? RowOf(parent) : fGrid->Root();
    return p ? p->ChildCount() : 0;
}

int TQivVerticalGridModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TQivVerticalGridModel::data(const QModelIndex& index, int role) const
{
    TQivVerticalGridRow* row = RowOf(index);
    if (!row)
        return QVariant();
    auto* editorRow = dynamic_cast<TQivVerticalGridEditorRow*>(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return row->Caption();
        return editorRow ? editorRow->Value().toString() : QVariant();
    case Qt::ToolTipRole: return row->Hint().isEmpty() ? QVariant() : QVariant(row->Hint());
    case Qt::FontRole:
        if (row->IsCategory()) {
            QFont font = fGrid->font();
            font.setBold(true);
            return font;
        }
        return QVariant();
    case Qt::BackgroundRole:
        // Categories get the full shade over both columns, ordinary captions a lighter one. A
        // row's own background colour reaches only the value column.
        if (row->IsCategory() || index.column() == 0)
            return QBrush(row->IsCategory() ? kCategoryBackground : kCategoryBackground.lighter(106));
        if (editorRow && editorRow->ValueBackground().isValid())
            return QBrush(editorRow->ValueBackground());
        return QVariant();
    default: return QVariant();
    }
}

// Takes text from an editor, lets the row check it and stores it. False means that the text was
// refused or the index has no editable value; a refusal has then been handed to the grid.
bool TQivVerticalGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    auto* row = EditorRowOf(this, index);
    if (!row || index.column() != 1 || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // Unchanged text is not written back, so a number 12 shown as "12" stays a number when the
    // editor is merely opened and closed. Empty text counts as unchanged only over a null value;
    // over an empty but non-null value it is checked and stored again.
    if (text == row->Value().toString() && row->Value().isNull() == text.isEmpty())
        return true;
    try {
        // The row refuses a text by throwing; the exception stops here and its message goes to the
        // grid, which tells the user later.
        row->CheckEditValue(text);
    } catch (const Exception& e) {
        fGrid->Refused(index, text, e.Message());
        return false;
    }
    row->SetValue(text);
    return true;
}

Qt::ItemFlags TQivVerticalGridModel::flags(const QModelIndex& index) const
{
    TQivVerticalGridRow* row = RowOf(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1 && dynamic_cast<TQivVerticalGridEditorRow*>(row))
        f |= Qt::ItemIsEditable;
    if (fGrid->RowsDraggable())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList TQivVerticalGridModel::mimeTypes() const
{
    return {TQivVerticalGridRowMimeData::MimeType()};
}

// The first index that has a row decides what is dragged, which is enough with single selection.
// Qt takes ownership of the returned object; null means that no drag starts.
QMimeData* TQivVerticalGridModel::mimeData(const QModelIndexList& indexes) const
{
    for (const QModelIndex& index : indexes)
        if (TQivVerticalGridRow* row = RowOf(index))
            return new TQivVerticalGridRowMimeData(fGrid, row);
    return nullptr;
}

Qt::DropActions TQivVerticalGridModel::supportedDragActions() const
{
    // The receiver does what the drop means; the grid never removes a dragged row itself.
    return Qt::CopyAction;
}

// =============================================================================================
// Dragged rows

TQivVerticalGridRowMimeData::TQivVerticalGridRowMimeData(TQivVerticalGrid* i_grid, TQivVerticalGridRow* i_row)
    : fGrid(i_grid), fRow(std::dynamic_pointer_cast<TQivVerticalGridRow>(i_row->shared_from_this()))
{
    // Other programs see the caption.
    setText(i_row->Caption());
    // The format has no content and only marks the data as a dragged row. The row itself is
    // reached through RowOf, which needs this very object and so works only within the program.
    setData(MimeType(), QByteArray());
}

// Asks anew at each call, because the row may have been removed or the grid destroyed during the
// drag; both give null. The pointer returned does not keep the row alive.
TQivVerticalGridRow* TQivVerticalGridRowMimeData::Row() const
{
    std::shared_ptr<TQivVerticalGridRow> row = fRow.lock();
    if (!row || !fGrid || row->Grid() != fGrid.data())
        return nullptr;
    return row.get();
}

TQivVerticalGridRow* TQivVerticalGridRowMimeData::RowOf(const QMimeData* i_data)
{
    auto* data = qobject_cast<const TQivVerticalGridRowMimeData*>(i_data);
    return data ? data->Row() : nullptr;
}

// =============================================================================================
// Delegate

TQivVerticalGridDelegate::TQivVerticalGridDelegate(TQivVerticalGrid* i_grid)
    : QStyledItemDelegate(i_grid), fGrid(i_grid)
{
}

// Makes the editor for a value cell and remembers it, so that CommitAndClose and
// CloseWithoutCommit can reach it later. Captions and categories get none.
QWidget* TQivVerticalGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex& index) const
{
    auto* row = EditorRowOf(fGrid->Model(), index);
    if (!row || index.column() != 1)
        return nullptr;
    const TQivEditProperties& props = row->Properties();
    QWidget* editor = nullptr;
    if (props.Kind == ekComboBox) {
        auto* combo = new QComboBox(parent);
        combo->setFrame(false);
        if (props.ListStyle == lsEditList) {
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
        }
        // Comes after the choice of editable or not, because the filling adds a blank entry only
        // to a list that cannot be typed in.
        QivAssignComboItems(combo, props);
        // This method is const but commitData is a signal of the non-const delegate, hence the
        // cast.
        auto* self = const_cast<TQivVerticalGridDelegate*>(this);
        // A choice from the list reaches the row at once.
        connect(combo, &QComboBox::activated, self, [self, combo] { Q_EMIT self->commitData(combo); });
        editor = combo;
    } else {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        editor = edit;
    }
    fEditor = editor;
    fEditorIndex = index;
    // Qt calls setEditorData after this, so the handler can set up the editor but a text it puts
    // in is replaced.
    if (fGrid->OnInitEdit)
        fGrid->OnInitEdit(fGrid, row, editor);
    return editor;
}

void TQivVerticalGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QString text = index.data(Qt::EditRole).toString();
    // After a refusal the editor starts from the refused text instead of the row's value. The
    // pending text is used once and then forgotten, so the next opening shows the value again.
    if (fPendingIndex.isValid() && fPendingIndex == index) {
        text = fPendingText;
        fPendingIndex = QPersistentModelIndex();
        fPendingText.clear();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        edit->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            // The match is exact, including case. A value not in the list selects entry 0, the
            // blank one: with entries "", "A" and "B", the value "C" shows as blank.
            const int i = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
            combo->setCurrentIndex(i >= 0 ? i : 0);
        }
    }
}

void TQivVerticalGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else
        return;
    model->setData(index, text, Qt::EditRole);
}

void TQivVerticalGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Another editor may have been created since; only the remembered one may clear the memory.
    if (editor == fEditor) {
        fEditor = nullptr;
        fEditorIndex = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TQivVerticalGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(kGridLine);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // The line between caption and value is left out where the caption spans both columns.
    if (index.column() == 0 && !fGrid->isFirstColumnSpanned(index.row(), index.parent()))
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

QSize TQivVerticalGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves air around the text and room for an editor. With a base height of 18 and a font
    // height of 16 the row becomes max(24, 26) = 26.
    size.setHeight(qMax(size.height() + 6, option.fontMetrics.height() + 10));
    return size;
}

// The commit runs through setModelData and setData before the editor closes. The editor closes
// even when the text is refused; the refusal then waits in the grid.
void TQivVerticalGridDelegate::CommitAndClose()
{
    QWidget* editor = fEditor;
    if (!editor)
        return;
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TQivVerticalGridDelegate::CloseWithoutCommit()
{
    // Cleared so that a refused text still waiting does not turn up in an editor opened later.
    fPendingIndex = QPersistentModelIndex();
    fPendingText.clear();
    if (QWidget* editor = fEditor)
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TQivVerticalGridDelegate::SetPendingText(const QModelIndex& i_index, const QString& i_text)
{
    fPendingIndex = i_index;
    fPendingText = i_text;
}

// =============================================================================================
// Grid

TQivVerticalGrid::TQivVerticalGrid(QWidget* parent)
    : QTreeView(parent), fRoot(std::make_shared<TQivVerticalGridRow>())
{
    fRoot->fGrid = this;
    fModel = new TQivVerticalGridModel(this);
    fDelegate = new TQivVerticalGridDelegate(this);
    // Must come before the connection to selectionModel() below, because setModel gives the view a
    // new selection model.
    setModel(fModel);
    setItemDelegate(fDelegate);
    header()->hide();
    header()->setStretchLastSection(true);
    setUniformRowHeights(true);
    setIndentation(14);
    setAllColumnsShowFocus(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged opens the editor as soon as the user moves to a value, so arrow keys and Tab
    // lead from editor to editor.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // The caption column follows the rows shown.
    auto fit = [this] { QTimer::singleShot(0, this, &TQivVerticalGrid::FitCaptionColumn); };
    connect(fModel, &QAbstractItemModel::rowsInserted, this, fit);
    connect(fModel, &QAbstractItemModel::rowsRemoved, this, fit);
    connect(fModel, &QAbstractItemModel::modelReset, this, fit);
    connect(fModel, &QAbstractItemModel::dataChanged, this, fit);
    connect(this, &QTreeView::expanded, this, fit);
    connect(this, &QTreeView::collapsed, this, fit);
    // A click on a caption edits the row's value.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.column() != 0 || !dynamic_cast<TQivVerticalGridEditorRow*>(fModel->RowOf(current)))
            return;
        // The move to the value waits until Qt has finished the current change. By then the row
        // may be gone or the user may have moved on, so the persistent index and the current cell
        // are checked again.
        const QPersistentModelIndex value = current.siblingAtColumn(1);
        QTimer::singleShot(0, this, [this, value] {
            if (value.isValid() && currentIndex().siblingAtColumn(1) == value && currentIndex().column() == 0)
                setCurrentIndex(value);
        });
    });
}

TQivVerticalGrid::~TQivVerticalGrid()
{
    // The rows go with the grid; nothing may reach the grid through them afterwards.
    OnInitEdit = nullptr;
    ReleaseRows(fRoot.get());
}

// Only the link to the grid is cut, for the row and everything below it. The links between the
// rows of a removed branch stay, so it can be inserted again as a whole.
void TQivVerticalGrid::ReleaseRows(TQivVerticalGridRow* i_row)
{
    i_row->fGrid = nullptr;
    for (int i = 0; i < i_row->ChildCount(); ++i)
        ReleaseRows(i_row->Child(i));
}

void TQivVerticalGrid::AdoptRows(TQivVerticalGridRow* i_row)
{
    i_row->fGrid = this;
    for (int i = 0; i < i_row->ChildCount(); ++i)
        AdoptRows(i_row->Child(i));
}

// Appends the row, with whatever hangs under it, as the parent's last child; a null parent means
// the top level. The row must not stand under a parent already.
void TQivVerticalGrid::InsertRow(const std::shared_ptr<TQivVerticalGridRow>& i_row, TQivVerticalGridRow* i_parent)
{
    QIV_ASSERT(i_row && !i_row->fParent);
    TQivVerticalGridRow* parent = i_parent ? i_parent : fRoot.get();
    QIV_ASSERT(parent->fGrid == this);
    const int position = parent->ChildCount();
    const QModelIndex parentIndex = fModel->IndexOf(parent, 0);
    // Qt must hear of the insertion before the children change and again afterwards. During an
    // update the surrounding reset covers both, and EndUpdate does the spanning and expanding.
    if (!Updating())
        fModel->beginInsertRows(parentIndex, position, position);
    parent->fChildren.push_back(i_row);
    i_row->fParent = parent;
    AdoptRows(i_row.get());
    if (!Updating()) {
        fModel->endInsertRows();
        if (i_row->IsCategory())
            setFirstColumnSpanned(position, parentIndex, true);
        if (parentIndex.isValid())
            expand(parentIndex);
    }
}

TQivVerticalGridCategoryRow* TQivVerticalGrid::AddCategoryRow(const QString& i_caption, TQivVerticalGridRow* i_parent)
{
    auto* row = AddRow<TQivVerticalGridCategoryRow>(i_parent);
    row->SetCaption(i_caption);
    return row;
}

void TQivVerticalGrid::ClearRows()
{
    BeginUpdate();
    for (auto& child : fRoot->fChildren) {
        // Someone may still hold a row; without a parent and a grid it can be inserted again.
        child->fParent = nullptr;
        ReleaseRows(child.get());
    }
    fRoot->fChildren.clear();
    EndUpdate();
}

// Climbs from i_row to the top and looks for i_other on the way. MoveRow uses it to keep a row
// from landing in its own branch, which would cut the branch off the tree.
bool TQivVerticalGrid::IsSameOrBelow(const TQivVerticalGridRow* i_row, const TQivVerticalGridRow* i_other)
{
    for (const TQivVerticalGridRow* r = i_row; r; r = r->Parent())
        if (r == i_other)
            return true;
    return false;
}

// Moves a row with its branch to before the child now at i_index; a negative or too large index
// means last. A row at 1 asked to go to 1 or 2 already stands there, and Qt does not accept such a
// move, so nothing happens.
void TQivVerticalGrid::MoveRow(TQivVerticalGridRow* i_row, TQivVerticalGridRow* i_newParent, int i_index)
{
    QIV_ASSERT(i_row && i_row->Grid() == this && i_row->Parent());
    TQivVerticalGridRow* parent = i_newParent ? i_newParent : fRoot.get();
    QIV_ASSERT(parent->fGrid == this);
    QIV_ASSERT_MSG(!IsSameOrBelow(parent, i_row), "En rad kan ikke flyttes inn under seg selv");
    TQivVerticalGridRow* oldParent = i_row->Parent();
    const int from = i_row->Index();
    int to = i_index < 0 || i_index > parent->ChildCount() ? parent->ChildCount() : i_index;
    // Qt counts the destination before the row leaves its place.
    if (oldParent == parent && (to == from || to == from + 1))
        return;
    const QModelIndex oldParentIndex = fModel->IndexOf(oldParent, 0);
    const QModelIndex parentIndex = fModel->IndexOf(parent, 0);
    if (!Updating())
        fModel->beginMoveRows(oldParentIndex, from, from, parentIndex, to);
    // This share keeps the row alive while it stands in neither list of children.
    std::shared_ptr<TQivVerticalGridRow> row = oldParent->fChildren.at(size_t(from));
    oldParent->fChildren.erase(oldParent->fChildren.begin() + from);
    // Removing the row shifts the later siblings up. In A, B, C, D, moving A to 3 leaves B, C, D,
    // so the place becomes 2 and the result is B, C, A, D, with A still before D.
    if (oldParent == parent && to > from)
        --to;
    parent->fChildren.insert(parent->fChildren.begin() + to, row);
    row->fParent = parent;
    if (!Updating()) {
        fModel->endMoveRows();
        SpanCategories(parentIndex);
        if (parentIndex.isValid())
            expand(parentIndex);
        const QModelIndex moved = fModel->IndexOf(row.get(), 0);
        if (row->ChildCount() > 0)
            expand(moved);
        // Opens each row with children below the moved one, also those the user had collapsed.
        std::function<void(const QModelIndex&)> expandBelow = [&](const QModelIndex& index) {
            for (int i = 0; i < fModel->rowCount(index); ++i) {
                const QModelIndex child = fModel->index(i, 0, index);
                if (fModel->rowCount(child) > 0) {
                    expand(child);
                    expandBelow(child);
                }
            }
        };
        expandBelow(moved);
    }
}

void TQivVerticalGrid::RemoveRow(TQivVerticalGridRow* i_row)
{
    QIV_ASSERT(i_row && i_row->Grid() == this && i_row->Parent());
    // An open editor, on whichever row, delivers its text before the tree changes under it.
    if (IsEditing())
        fDelegate->CommitAndClose();
    TQivVerticalGridRow* parent = i_row->Parent();
    const int position = i_row->Index();
    if (!Updating())
        fModel->beginRemoveRows(fModel->IndexOf(parent, 0), position, position);
    // Keeps the row alive until Qt has been told of the removal. After this method the row is gone
    // unless the caller holds a share of it.
    std::shared_ptr<TQivVerticalGridRow> row = parent->fChildren.at(size_t(position));
    parent->fChildren.erase(parent->fChildren.begin() + position);
    row->fParent = nullptr;
    ReleaseRows(row.get());
    if (!Updating())
        fModel->endRemoveRows();
}

// Parents come before their children and siblings in order; the root is left out. A category with
// rows a and b, followed by row c, gives category, a, b, c.
QVector<TQivVerticalGridRow*> TQivVerticalGrid::AllRows() const
{
    QVector<TQivVerticalGridRow*> rows;
    std::function<void(TQivVerticalGridRow*)> walk = [&](TQivVerticalGridRow* row) {
        for (int i = 0; i < row->ChildCount(); ++i) {
            rows << row->Child(i);
            walk(row->Child(i));
        }
    };
    walk(fRoot.get());
    return rows;
}

// Calls may be nested; only the outermost pair resets the model. Until the matching EndUpdate, row
// changes are not signalled one by one.
void TQivVerticalGrid::BeginUpdate()
{
    if (fUpdateCount++ == 0)
        fModel->beginResetModel();
}

void TQivVerticalGrid::EndUpdate()
{
    QIV_ASSERT(fUpdateCount > 0);
    if (--fUpdateCount > 0)
        return;
    fModel->endResetModel();
    // The reset makes the view forget spanned and expanded rows, so both are set again. Rows the
    // user had collapsed are therefore open afterwards.
    SpanCategories(QModelIndex());
    expandAll();
}

void TQivVerticalGrid::SpanCategories(const QModelIndex& i_parent)
{
    for (int i = 0; i < fModel->rowCount(i_parent); ++i) {
        const QModelIndex index = fModel->index(i, 0, i_parent);
        TQivVerticalGridRow* row = fModel->RowOf(index);
        if (row->IsCategory())
            setFirstColumnSpanned(i, i_parent, true);
        if (row->ChildCount() > 0)
            SpanCategories(index);
    }
}

// Signals both cells of the row, whichever part changed. The root and changes during an update are
// passed over; the reset shows the latter.
void TQivVerticalGrid::RowChanged(TQivVerticalGridRow* i_row)
{
    if (Updating() || !i_row->Parent())
        return;
    Q_EMIT fModel->dataChanged(fModel->IndexOf(i_row, 0), fModel->IndexOf(i_row, 1));
}

// For callers that need the typed value in its row before they go on. A refusal is told at once
// instead of by the timer, which then finds nothing pending, and QivAbort ends the call.
void TQivVerticalGrid::PostEdit()
{
    if (IsEditing())
        fDelegate->CommitAndClose();
    if (fRefusal.Pending) {
        ShowRefusal();
        QivAbort();
    }
}

void TQivVerticalGrid::CancelEdit()
{
    // The timer of a refusal may still be running; with nothing pending it does nothing.
    fRefusal = TRefusal();
    fDelegate->CloseWithoutCommit();
}

void TQivVerticalGrid::Refused(const QModelIndex& i_index, const QString& i_text, const QString& i_message)
{
    // One timer serves until the refusal has been shown. A further refusal before then replaces
    // the text and message, so the latest is told.
    const bool scheduled = fRefusal.Pending;
    fRefusal = {true, QPersistentModelIndex(i_index), i_text, i_message};
    // Told once the editing has ended: a message box in the middle of closing an editor would
    // take the focus from it and close it a second time.
    if (!scheduled)
        QTimer::singleShot(0, this, [this] { ShowRefusal(); });
}

void TQivVerticalGrid::ShowRefusal()
{
    if (!fRefusal.Pending)
        return;
    const TRefusal refusal = fRefusal;
    // Cleared before the message is shown, so that a call arriving meanwhile does not tell the
    // same refusal twice. If the row has gone by now, the message still comes but no editor opens.
    fRefusal = TRefusal();
    Q_EMIT ValueRefused(refusal.Message);
    QivError(refusal.Message);
    // The user goes on from what was typed.
    if (refusal.Index.isValid()) {
        // The focus first: the editor opened afterwards keeps it.
        setFocus();
        // Set before the move, because the change of current cell may itself open the editor; edit
        // is called below only when it did not.
        fDelegate->SetPendingText(refusal.Index, refusal.Text);
        if (currentIndex() != QModelIndex(refusal.Index))
            setCurrentIndex(refusal.Index);
        if (!IsEditing())
            edit(refusal.Index);
    }
}

void TQivVerticalGrid::FocusRow(TQivVerticalGridRow* i_row)
{
    QIV_ASSERT(i_row && i_row->Grid() == this);
    // A row inside a collapsed parent cannot be seen, so the parents are opened first.
    for (TQivVerticalGridRow* p = i_row->Parent(); p && p != fRoot.get(); p = p->Parent())
        expand(fModel->IndexOf(p, 0));
    const QModelIndex index = fModel->IndexOf(i_row, i_row->IsCategory() ? 0 : 1);
    // The focus first: an editor the move opens keeps it.
    setFocus();
    setCurrentIndex(index);
    scrollTo(index);
    // Needed when the row was current already: then nothing changed and no editor opened by
    // itself.
    if (!IsEditing() && !i_row->IsCategory())
        edit(index);
}

TQivVerticalGridRow* TQivVerticalGrid::RowAt(const QPoint& i_point) const
{
    return fModel->RowOf(indexAt(i_point));
}

TQivVerticalGridRow* TQivVerticalGrid::FocusedRow() const
{
    return fModel->RowOf(currentIndex());
}

void TQivVerticalGrid::SetRowsDraggable(bool i_on)
{
    // The model reads this for its item flags, while the view has a switch of its own; dragging
    // needs both.
    fRowsDraggable = i_on;
    setDragEnabled(i_on);
}

void TQivVerticalGrid::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitCaptionColumn();
}

void TQivVerticalGrid::FitCaptionColumn()
{
    // The captions shown whole, as far as two thirds of the width allow; the values take the rest.
    const int captions = sizeHintForColumn(0) + 6;
    // With a width of 300 the captions get between 80 and 200: a need of 250 gives 200, one of 40
    // gives 80. The inner qMax keeps the upper bound from falling below 80 in a very narrow grid.
    setColumnWidth(0, qBound(80, captions, qMax(80, viewport()->width() * 2 / 3)));
}

// Turns what the user types into upper case for 1 and lower case for 2; other values leave the
// edit alone. Text set by the program keeps its case, since textEdited comes only from the user,
// which also keeps the setText below from calling the handler again.
void QivSetLineEditCharCase(QLineEdit* i_edit, int i_charCase)
{
    QIV_ASSERT(i_edit);
    if (i_charCase != 1 && i_charCase != 2)
        return;
    QObject::connect(i_edit, &QLineEdit::textEdited, i_edit, [i_edit, i_charCase](const QString& text) {
        const QString cased = i_charCase == 1 ? text.toUpper() : text.toLower();
        if (cased == text)
            return;
        // setText puts the cursor at the end, which would disturb typing in the middle of the
        // text. The bound is there because a change of case can change the length.
        const int position = i_edit->cursorPosition();
        i_edit->setText(cased);
        i_edit->setCursorPosition(qMin(position, int(cased.size())));
    });
}

// Refills the list. Where the text cannot be typed, a blank entry with tag -1 comes first, so the
// item at position 0 of Items stands at 1 in the box.
void QivAssignComboItems(QComboBox* i_combo, const TQivEditProperties& i_properties)
{
    QIV_ASSERT(i_combo);
    const QString text = i_combo->isEditable() ? i_combo->currentText() : QString();
    i_combo->clear();
    // A list that takes only listed texts still lets the user empty the value.
    if (!i_combo->isEditable())
        i_combo->addItem(QString(), -1);
    // An item without a tag gets its own position instead: three items with the tags 10 and 20
    // carry 10, 20 and 2.
    for (int i = 0; i < i_properties.Items.size(); ++i)
        i_combo->addItem(i_properties.Items.at(i), i < i_properties.ItemTags.size() ? i_properties.ItemTags.at(i) : i);
    // Clearing the box and adding the first item both change the typed text, so the text from
    // before is put back.
    if (i_combo->isEditable())
        i_combo->setEditText(text);
}
