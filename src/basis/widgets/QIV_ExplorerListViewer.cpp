/*
 * Shows the nodes of one directory through two Qt views, a list and a tree, that share one flat
 * model and one selection model, so a selection made in one style is still there in another. The
 * item views pass right-button, double-click, drag and drop events to the viewer, which answers
 * from the model row under the point; other input stays with Qt. Selection changes flow from the
 * shared selection model into the base class and then to the owner's handler. Renames and
 * operations go through the content controller, which may be absent, so it is tested before use.
 * Reload rebuilds columns, images and rows together and must clear the selection before the rows
 * go.
 */
#include "basis/widgets/QIV_ExplorerListViewer.h"

#include "basis/QIV_ImageList.h"

#include <QActionGroup>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStackedLayout>

// ---------------------------------------------------------------------------------------------
// TQivRenameDelegate

void TQivRenameDelegate::setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const
{
    // Only a line edit is treated as a caption editor; another kind of editor is handled by Qt and
    // writes to the model directly.
    auto* edit = qobject_cast<QLineEdit*>(AEditor);
    if (!edit) {
        QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
        return;
    }
    // The model is not written here. The callback receives the raw text, and CommitRename decides
    // what becomes of it.
    if (FCommit)
        FCommit(AIndex, edit->text());
}

// ---------------------------------------------------------------------------------------------
// TQivContentItemView

template <class TView>
TQivContentItemView<TView>::TQivContentItemView(TQivDirectoryContentListViewer* AViewer, QWidget* AParent)
    : TView(AParent), FViewer(AViewer)
{
    // These are starting values; SetMultiSelect and SetViewStyle set some of them again later.
    // DoubleClicked is left out of the edit triggers because a double click runs an operation.
    this->setSelectionMode(QAbstractItemView::ExtendedSelection);
    this->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    this->setDragEnabled(true);
    this->setAcceptDrops(true);
    this->setDropIndicatorShown(false);
    this->setDragDropMode(QAbstractItemView::DragDrop);
    this->setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Asks the viewer before an editor opens. Qt also calls this with NoEditTriggers just to pass an
// event to the delegate, so those calls go through without the question.
template <class TView>
bool TQivContentItemView<TView>::edit(const QModelIndex& AIndex, QAbstractItemView::EditTrigger ATrigger, QEvent* AEvent)
{
    if (ATrigger != QAbstractItemView::NoEditTriggers && AIndex.isValid() && !FViewer->CanEditItem(AIndex))
        return false;
    return TView::edit(AIndex, ATrigger, AEvent);
}

// The viewer gets the event first and returns true for the right button, which it handles alone. A
// left press returns false and reaches Qt, which does the selecting and detects drags. Move and
// release follow the same pattern.
template <class TView>
void TQivContentItemView<TView>::mousePressEvent(QMouseEvent* AEvent)
{
    if (!FViewer->MousePress(this, AEvent))
        TView::mousePressEvent(AEvent);
}

template <class TView>
void TQivContentItemView<TView>::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (!FViewer->MouseMove(this, AEvent))
        TView::mouseMoveEvent(AEvent);
}

template <class TView>
void TQivContentItemView<TView>::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (!FViewer->MouseRelease(this, AEvent))
        TView::mouseReleaseEvent(AEvent);
}

template <class TView>
void TQivContentItemView<TView>::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        // Double clicks of other buttons are swallowed, so Qt does not treat them as a further
        // press.
        AEvent->accept();
        return;
    }
    // The first click selected the item; no edit starts on a double click.
    FViewer->DoubleClick();
    AEvent->accept();
}

template <class TView>
void TQivContentItemView<TView>::keyPressEvent(QKeyEvent* AEvent)
{
    // Enter is the keyboard's double click.
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && this->state() != QAbstractItemView::EditingState) {
        // With an editor open this branch is skipped, so Enter is left to the editing and does not
        // run the default operation.
        FViewer->DoubleClick();
        AEvent->accept();
        return;
    }
    TView::keyPressEvent(AEvent);
}

template <class TView>
void TQivContentItemView<TView>::contextMenuEvent(QContextMenuEvent* AEvent)
{
    // A mouse's menu comes with the right button's release; the keyboard's comes here.
    if (AEvent->reason() != QContextMenuEvent::Mouse) {
        QRect rect = this->visualRect(this->currentIndex());
        // With no current item the rectangle is invalid, and the menu opens at the top left corner
        // of the viewport.
        const QPoint at = rect.isValid() ? rect.center() : QPoint(0, 0);
        FViewer->ShowContextMenu(this->viewport()->mapToGlobal(at));
    }
    // The mouse's event is accepted too, although nothing was shown, so that it does not travel on
    // to the parent widget.
    AEvent->accept();
}

// Replaces Qt's drag, which would carry the model's own mime data. The supported actions passed in
// are not used; StartDrag names its own.
template <class TView>
void TQivContentItemView<TView>::startDrag(Qt::DropActions ASupportedActions)
{
    FViewer->StartDrag(this);
}

template <class TView>
void TQivContentItemView<TView>::dragEnterEvent(QDragEnterEvent* AEvent)
{
    // Whether a drop is welcome is decided point by point while the drag moves.
    AEvent->acceptProposedAction();
    // The answer is ignored here because Qt sends move events only after an accepted enter.
    // Refusing the enter over one item would block the drop on all others. The call still tells
    // the owner's handler that a drag came in.
    FViewer->DragOver(this, AEvent, dsDragEnter);
    AEvent->acceptProposedAction();
}

template <class TView>
void TQivContentItemView<TView>::dragMoveEvent(QDragMoveEvent* AEvent)
{
    // The base class runs first for its own drag handling, such as scrolling at the edges. It may
    // accept or ignore the event by the model's rules, so the viewer's verdict has to come after
    // it.
    TView::dragMoveEvent(AEvent);
    if (FViewer->DragOver(this, AEvent, dsDragMove))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

template <class TView>
void TQivContentItemView<TView>::dragLeaveEvent(QDragLeaveEvent* AEvent)
{
    TView::dragLeaveEvent(AEvent);
}

// The base class is not called, so the model's own drop handling does not run as well.
template <class TView>
void TQivContentItemView<TView>::dropEvent(QDropEvent* AEvent)
{
    FViewer->Drop(this, AEvent);
}

// The template's bodies are in this source file, so other files can link only against the
// instances made here. A further view type needs its own line.
template class TQivContentItemView<QListView>;
template class TQivContentItemView<QTreeView>;

// ---------------------------------------------------------------------------------------------
// TQivDirectoryContentListViewer

TQivDirectoryContentListViewer::TQivDirectoryContentListViewer(QWidget* AParent)
    : TQivDirectoryContentViewer(AParent), FListModel(new TQivDirectoryContentListModel(this))
{
    resize(200, 100);
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);

    // Both delegates share this callback, so a rename takes the same path in either view.
    auto commit = [this](const QModelIndex& index, const QString& text) { CommitRename(index, text); };

    FIconView = new TQivContentItemView<QListView>(this, this);
    FIconView->setObjectName(QStringLiteral("ListView"));
    FIconView->setModel(FListModel);
    FIconView->setUniformItemSizes(true);
    FIconView->setResizeMode(QListView::Adjust);
    FIconView->setMovement(QListView::Static);
    FIconView->setWrapping(true);
    FIconView->setItemDelegate(new TQivRenameDelegate(commit, FIconView));
    // Read after setModel, because setModel gives the view a new selection model.
    FSelectionModel = FIconView->selectionModel();

    FDetailsView = new TQivContentItemView<QTreeView>(this, this);
    FDetailsView->setObjectName(QStringLiteral("DetailsView"));
    FDetailsView->setModel(FListModel);
    // Has to come after this view's setModel for the same reason: setModel would replace the
    // shared selection with a separate one.
    FDetailsView->setSelectionModel(FSelectionModel);
    FDetailsView->setRootIsDecorated(false);
    FDetailsView->setItemsExpandable(false);
    FDetailsView->setUniformRowHeights(true);
    FDetailsView->setAllColumnsShowFocus(true);
    FDetailsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's automatic sorting stays off. Header clicks go to ColumnClick, which keeps the column
    // and direction, and the header emits them only because its sections are made clickable below.
    FDetailsView->setSortingEnabled(false);
    FDetailsView->header()->setSectionsClickable(true);
    FDetailsView->header()->setStretchLastSection(false);
    FDetailsView->setItemDelegate(new TQivRenameDelegate(commit, FDetailsView));
    connect(FDetailsView->header(), &QHeaderView::sectionClicked, this, [this](int section) { ColumnClick(section); });

    FStack->addWidget(FIconView);
    FStack->addWidget(FDetailsView);
    // One connection serves both views, since they share the selection model.
    connect(FSelectionModel, &QItemSelectionModel::selectionChanged, this, &TQivDirectoryContentListViewer::SelectionChanged);
    // Nodes leaving the model are dropped from the base class's selection before they are removed.
    connect(FListModel, &TQivDirectoryContentListModel::NodesAboutToBeRemoved, this,
            [this](const QList<TQivDirectoryContentObject*>& nodes) { SelectionRemoved(nodes); });
    setFocusProxy(FIconView);
    // Runs the full setter although the field already holds vsIcon, so that the model's icon
    // choice, the icon size, the grid and the shown page all match it.
    SetViewStyle(vsIcon);
    // The cell width depends on the captions, so new, reordered or changed rows measure it again.
    connect(FListModel, &QAbstractItemModel::modelReset, this, &TQivDirectoryContentListViewer::FitIconGrid);
    connect(FListModel, &QAbstractItemModel::layoutChanged, this, &TQivDirectoryContentListViewer::FitIconGrid);
    connect(FListModel, &QAbstractItemModel::rowsInserted, this, &TQivDirectoryContentListViewer::FitIconGrid);
    connect(FListModel, &QAbstractItemModel::dataChanged, this, &TQivDirectoryContentListViewer::FitIconGrid);
}

void TQivDirectoryContentListViewer::FitIconGrid()
{
    // The other styles set their own grid, which this one must not overwrite.
    if (FViewStyle != vsIcon)
        return;
    const QSize iconSize = FIconView->iconSize();
    const QFontMetrics metrics = FIconView->fontMetrics();
    // With 32 pixel icons the width starts at max(90, 72) = 90. A longest word of 100 pixels
    // raises it to 116, while one of 60 gives 76 and leaves it at 90.
    int width = qMax(90, iconSize.width() + 40);
    for (int row = 0; row < FListModel->rowCount(); ++row) {
        const QString caption = FListModel->index(row, 0).data(Qt::DisplayRole).toString();
        for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = qMax(width, metrics.horizontalAdvance(word) + 16);
    }
    // Room for the icon, two lines of text and 12 pixels of spacing: a 32 pixel icon with a 16
    // pixel font height gives 32 + 32 + 12 = 76.
    const QSize grid(width, iconSize.height() + 2 * metrics.height() + 12);
    // Setting the grid makes the view lay out its items again, so an unchanged size is skipped.
    if (FIconView->gridSize() != grid)
        FIconView->setGridSize(grid);
}

TQivDirectoryContentListViewer::~TQivDirectoryContentListViewer()
{
    // The child views and the selection model are destroyed later, by the base classes. A signal
    // from them at that point would call into an object whose own part is already gone.
    disconnect(FSelectionModel, nullptr, this, nullptr);
    // A viewer can be destroyed while its drag is still running. StartDrag then returns without
    // cleaning up, so the drag object is freed here if its control is the shown view.
    if (FDragObject && FDragObject->Control() == ActiveView())
        delete FDragObject.data();
}

QAbstractItemView* TQivDirectoryContentListViewer::ActiveView() const
{
    return FViewStyle == vsReport ? static_cast<QAbstractItemView*>(FDetailsView) : FIconView;
}

TQivDirectoryContentObject* TQivDirectoryContentListViewer::NodeOf(const QModelIndex& AIndex) const
{
    // Invalid indexes, indexes of another model and rows past the end give null, so callers can
    // pass whatever indexAt or a selection change hands them. The row alone identifies the node
    // because the model is flat.
    if (!AIndex.isValid() || AIndex.model() != FListModel || AIndex.row() >= FListModel->rowCount())
        return nullptr;
    return FListModel->NodeAt(AIndex.row());
}

void TQivDirectoryContentListViewer::SetViewStyle(TQivViewStyle AValue)
{
    // Stored first, because FitIconGrid and ActiveView below read the field.
    FViewStyle = AValue;
    const bool large = AValue == vsIcon;
    FListModel->SetLargeIcons(large);
    TImageList* list = large ? FListModel->LargeImages() : FListModel->SmallImages();
    // The cell size follows the controller's image list; without one it falls back to 32 or 16
    // pixels.
    const QSize iconSize = list ? QSize(list->Width(), list->Height()) : (large ? QSize(32, 32) : QSize(16, 16));
    switch (AValue) {
    case vsIcon:
        FIconView->setViewMode(QListView::IconMode);
        FIconView->setFlow(QListView::LeftToRight);
        FIconView->setWordWrap(true);
        FIconView->setIconSize(iconSize);
        // Each item as large as its caption needs (uniform sizes would take the first item's).
        FIconView->setUniformItemSizes(false);
        FitIconGrid();
        break;
    case vsSmallIcon:
        FIconView->setUniformItemSizes(true);
        FIconView->setViewMode(QListView::ListMode);
        FIconView->setFlow(QListView::LeftToRight);
        FIconView->setWordWrap(false);
        FIconView->setIconSize(iconSize);
        // Fixed columns of 180 pixels. The height takes the larger of icon and text: a 16 pixel
        // icon with an 18 pixel font gives 18 + 6 = 24.
        FIconView->setGridSize(QSize(180, qMax(iconSize.height(), fontMetrics().height()) + 6));
        break;
    case vsList:
        FIconView->setUniformItemSizes(true);
        FIconView->setViewMode(QListView::ListMode);
        FIconView->setFlow(QListView::TopToBottom);
        FIconView->setWordWrap(false);
        FIconView->setIconSize(iconSize);
        // An empty size turns the grid off, clearing what an icon style left behind, so that items
        // take their own size.
        FIconView->setGridSize(QSize());
        break;
    case vsReport: FDetailsView->setIconSize(iconSize); break;
    }
    FIconView->setMovement(QListView::Static);
    FIconView->setWrapping(true);
    // A static view neither drags nor takes drops as Qt has it: nodes are dragged and dropped here.
    FIconView->setDragEnabled(true);
    // This and the line above must stay after setMovement, which switches both off for a static
    // view.
    FIconView->viewport()->setAcceptDrops(true);
    // Asked before the page changes, because a widget that gets hidden loses its focus. Without
    // this the keyboard would stop working in the list after a change of style.
    const bool hadFocus = FStack->currentWidget() && FStack->currentWidget()->hasFocus();
    FStack->setCurrentWidget(ActiveView());
    setFocusProxy(ActiveView());
    if (hadFocus)
        ActiveView()->setFocus();
}

void TQivDirectoryContentListViewer::SetMultiSelect(bool AValue)
{
    // The mode belongs to each view and not to the shared selection model, so both views are set.
    FMultiSelect = AValue;
    const auto mode = AValue ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    FIconView->setSelectionMode(mode);
    FDetailsView->setSelectionMode(mode);
}

void TQivDirectoryContentListViewer::SetAutoArrange(bool AValue)
{
    // Turning it on arranges at once; turning it off only stores the value and leaves the layout
    // alone.
    FAutoArrange = AValue;
    if (AValue)
        Arrange();
}

void TQivDirectoryContentListViewer::Arrange()
{
    FIconView->doItemsLayout();
}

void TQivDirectoryContentListViewer::ApplyColumns()
{
    QList<TQivContentListColumn> columns;
    // Without a controller the model receives an empty column list.
    if (FContentController) {
        TQivDirectoryContentColumns* source = FContentController->GetColumns();
        for (int i = 0; i < source->Count(); ++i) {
            TQivDirectoryContentColumn* c = source->Items(i);
            columns.append({c->Caption(), c->Alignment(), c->Width(), c->MinWidth(), c->MaxWidth(), c->AutoSize()});
        }
    }
    FListModel->SetColumns(columns);
}

void TQivDirectoryContentListViewer::UpdateSortIndicator(bool AShown)
{
    QHeaderView* header = FDetailsView->header();
    header->setSortIndicatorShown(AShown);
    if (AShown)
        header->setSortIndicator(FSortByColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TQivDirectoryContentListViewer::Reload()
{
    // Stops a nested call, for instance when loading the directory leads back here.
    if (FReloading || !FContentController)
        return;
    FReloading = true;
    setUpdatesEnabled(false);
    // Runs on every way out of the method, so updates cannot stay off and the flag cannot stay
    // set.
    auto done = qScopeGuard([this] {
        setUpdatesEnabled(true);
        FReloading = false;
    });
    ApplyColumns();
    FListModel->SetImages(FContentController->GetLargeImages(), FContentController->GetSmallImages(),
                          FContentController->GetStateImages());
    TQivDirectoryObject* dir = FContentController->GetCurrentDirectory();
    if (dir) {
        dir->LoadDirectories();
        dir->LoadContent();
        // Loading may have changed the directory or taken the controller away, so both are asked
        // for again and the earlier pointer is not used further.
        dir = FContentController ? FContentController->GetCurrentDirectory() : nullptr;
    }
    // The items go, and with them their selection.
    FSelectionModel->clearSelection();
    // The order matters: clearing the selection model calls SelectionChanged, which can still find
    // the nodes because the old rows exist. The base class's version is named explicitly, since
    // the override would clear the selection model a second time.
    TQivDirectoryContentViewer::ClearSelection();
    std::function<bool(TQivDirectoryContentObject*)> filter;
    // Without a handler the filter stays an empty function. With one, a node is shown unless the
    // handler sets the flag to false.
    if (FOnDisplayFilter)
        filter = [this](TQivDirectoryContentObject* node) {
            bool display = true;
            FOnDisplayFilter(this, node, display);
            return display;
        };
    FListModel->Rebuild(dir, filter);
    // The column widths of the details view.
    QHeaderView* header = FDetailsView->header();
    const QList<TQivContentListColumn>& columns = FListModel->Columns();
    for (int i = 0; i < columns.size(); ++i) {
        const TQivContentListColumn& c = columns.at(i);
        int width = c.Width;
        // A width of -2 fits the header text, and -1 fits the contents but never less than the
        // header; other values are taken as they are. For -1 with contents of 140, a header of 60
        // and a maximum of 120, the result is 140, then 120.
        if (width == -2)
            width = header->sectionSizeHint(i);
        else if (width == -1) {
            // Qt applies the fitted width to the section, which is why it is read back from the
            // header.
            FDetailsView->resizeColumnToContents(i);
            width = qMax(header->sectionSizeHint(i), header->sectionSize(i));
        }
        if (c.MinWidth > 0)
            width = qMax(width, c.MinWidth);
        // Applied after the minimum, so the maximum wins if the two contradict each other.
        if (c.MaxWidth > 0)
            width = qMin(width, c.MaxWidth);
        header->setSectionResizeMode(i, c.AutoSize ? QHeaderView::Stretch : QHeaderView::Interactive);
        // A stretched section gets its width from the header, and a width of 0 leaves the section
        // as it is.
        if (!c.AutoSize && width > 0)
            header->resizeSection(i, width);
    }
    // The image lists may be new, so icon sizes and the grid are worked out again for the same
    // style.
    SetViewStyle(FViewStyle);
    // Only the arrow is hidden. The stored column and direction remain, so the next click on that
    // column turns the stored direction.
    UpdateSortIndicator(false);
    UpdateNavigators();
}

void TQivDirectoryContentListViewer::ContentControllerLost()
{
    // Cleared while the rows still exist, so that SelectionChanged can match the deselected
    // indexes to their nodes.
    FSelectionModel->clearSelection();
    TQivDirectoryContentViewer::ClearSelection();
    FListModel->Clear();
}

void TQivDirectoryContentListViewer::UpdateObject(TQivDirectoryContentObject* AnObject)
{
    // The list model follows the node's caption and images by itself; the row is repainted.
    const int row = FListModel->RowOf(AnObject);
    if (row >= 0)
        ActiveView()->update(FListModel->index(row, 0));
}

void TQivDirectoryContentListViewer::RemoveObject(TQivDirectoryContentObject* AnObject)
{
    // Touches no row. Nodes that leave the list are announced by the model's NodesAboutToBeRemoved
    // signal.
    TQivDirectoryContentViewer::RemoveObject(AnObject);
}

void TQivDirectoryContentListViewer::ClearSelection()
{
    // The base class forgets its nodes first; clearing the selection model then leads through
    // SelectionChanged, which tells OnSelectObject about each deselected node.
    TQivDirectoryContentViewer::ClearSelection();
    FSelectionModel->clearSelection();
}

TQivDirectoryContentObject* TQivDirectoryContentListViewer::GetObjectAt(int X, int Y)
{
    if (TQivDirectoryContentObject* node = NodeOf(ActiveView()->indexAt(QPoint(X, Y))))
        return node;
    return GetDirectory();
}

bool TQivDirectoryContentListViewer::SelectObject(TQivDirectoryContentObject* AContentObject)
{
    const int row = FListModel->RowOf(AContentObject);
    if (row < 0)
        return false;
    const QModelIndex index = FListModel->index(row, 0);
    // The Rows flag selects every column, as a click in the details view does. The current item is
    // then moved with NoUpdate, which leaves the selection alone.
    FSelectionModel->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FSelectionModel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    return true;
}

void TQivDirectoryContentListViewer::SelectionChanged(const QItemSelection& ASelected, const QItemSelection& ADeselected)
{
    QList<TQivDirectoryContentObject*> removed;
    // A selected row yields one index per column, so only column 0 is counted: one row in a list
    // of four columns gives four indexes but one node.
    for (const QModelIndex& index : ADeselected.indexes())
        if (index.column() == 0)
            if (TQivDirectoryContentObject* node = NodeOf(index))
                removed.append(node);
    QList<TQivDirectoryContentObject*> added;
    for (const QModelIndex& index : ASelected.indexes())
        if (index.column() == 0)
            if (TQivDirectoryContentObject* node = NodeOf(index))
                added.append(node);
    // The base class is brought up to date before any handler is called, so a handler that asks
    // for the selection sees the new state. Deselected nodes are reported before selected ones.
    SelectionRemoved(removed);
    SelectionAdded(added);
    if (!OnSelectObject)
        return;
    for (TQivDirectoryContentObject* node : std::as_const(removed))
        OnSelectObject(this, node, false);
    for (TQivDirectoryContentObject* node : std::as_const(added))
        OnSelectObject(this, node, true);
}

void TQivDirectoryContentListViewer::ColumnClick(int AColumn)
{
    // The viewer starts with column 0 ascending, so a first click on column 0 sorts it descending.
    // A click on column 2 then sorts that ascending, and a second one descending.
    if (AColumn == FSortByColumn)
        FSortAscending = !FSortAscending;
    else {
        FSortByColumn = AColumn;
        FSortAscending = true;
    }
    FListModel->Sort(FSortByColumn, FSortAscending);
    UpdateSortIndicator(true);
}

void TQivDirectoryContentListViewer::SortBy(int AColumn, bool AAscending)
{
    FSortByColumn = AColumn;
    FSortAscending = AAscending;
    FListModel->Sort(FSortByColumn, FSortAscending);
    UpdateSortIndicator(true);
}

bool TQivDirectoryContentListViewer::CanEditItem(const QModelIndex& AIndex)
{
    // Editing is allowed unless the controller clears the flag; without a controller or a node it
    // stays allowed.
    bool allow = true;
    if (TQivDirectoryContentObject* node = NodeOf(AIndex))
        if (FContentController)
            FContentController->CanEditObject(node, allow);
    return allow;
}

void TQivDirectoryContentListViewer::CommitRename(const QModelIndex& AIndex, const QString& AText)
{
    TQivDirectoryContentObject* node = NodeOf(AIndex);
    if (!node)
        return;
    // Taken before the rename, which may destroy the node. Afterwards the node is reached only
    // through this handle, never through the old pointer.
    QivRef<IQivDirectoryContentObject> handle = node->InterfacedContentObject();
    if (FContentController)
        FContentController->RenameObject(node, AText);
    // The item shows the caption the node has after the rename, whatever the rename made of it.
    if (TQivDirectoryContentObject* alive = QivLiveObject(handle)) {
        const int row = FListModel->RowOf(alive);
        // The signal repaints the row and also makes FitIconGrid measure the captions again.
        if (row >= 0)
            emit FListModel->dataChanged(FListModel->index(row, 0), FListModel->index(row, 0));
    }
}

void TQivDirectoryContentListViewer::BuildViewMenu(QMenu* AMenu)
{
    QMenu* show = AMenu->addMenu(QStringLiteral("Vis"));
    auto* group = new QActionGroup(show);
    const QStringList styles = {QStringLiteral("Store ikon"), QStringLiteral("Små ikon"), QStringLiteral("Liste"),
                                QStringLiteral("Detaljer")};
    // The position in the list is cast to TQivViewStyle, so the captions must stay in the order of
    // that enum.
    for (int i = 0; i < styles.size(); ++i) {
        QAction* item = show->addAction(styles.at(i));
        item->setCheckable(true);
        item->setChecked(int(FViewStyle) == i);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { SetViewStyle(TQivViewStyle(i)); });
    }
    AMenu->addSeparator();
    // Arranging concerns only the two icon styles; in the others the entries are shown disabled.
    const bool icons = FViewStyle == vsIcon || FViewStyle == vsSmallIcon;
    QMenu* arrange = AMenu->addMenu(QStringLiteral("Ordne"));
    const QList<TQivContentListColumn>& columns = FListModel->Columns();
    for (int i = 0; i < columns.size(); ++i) {
        QAction* item = arrange->addAction(QStringLiteral("etter ") + columns.at(i).Caption);
        connect(item, &QAction::triggered, this, [this, i] { SortBy(i, true); });
    }
    arrange->addSeparator();
    QAction* automatic = arrange->addAction(QStringLiteral("Automatisk"));
    automatic->setCheckable(true);
    automatic->setChecked(FAutoArrange);
    automatic->setEnabled(icons);
    connect(automatic, &QAction::triggered, this, [this] { SetAutoArrange(!FAutoArrange); });
    AMenu->addSeparator();
    QAction* tidy = AMenu->addAction(QStringLiteral("Rydd opp"));
    tidy->setEnabled(icons);
    connect(tidy, &QAction::triggered, this, [this] { Arrange(); });
    AMenu->addSeparator();
    QMenu* create = AMenu->addMenu(QStringLiteral("Ny"));
    TQivDirectoryOperations* createOperations = FContentController ? FContentController->GetCreateOperations() : nullptr;
    create->menuAction()->setEnabled(createOperations && createOperations->Count() > 0);
    TQivDirectoryContentViewerOperationsPopupMenu::AddOperationItems(create, createOperations, [this](QAction* item) {
        // The operation is looked up by name when the item is clicked, since the controller or its
        // list may have changed after the menu was built. If it is gone, nothing happens.
        TQivDirectoryOperations* ops = FContentController ? FContentController->GetCreateOperations() : nullptr;
        TQivDirectoryOperation* found = ops ? ops->Find(TQivDirectoryContentViewerOperationsPopupMenu::OperationName(item)) : nullptr;
        if (!found)
            return;
        // A local copy is run, so it stays valid even if running it changes the controller's list.
        // The tag is set on the copy separately.
        TQivDirectoryOperation operation;
        found->AssignTo(&operation);
        operation.SetTag(found->Tag());
        DoOperation(&operation);
    });
}

void TQivDirectoryContentListViewer::BuildContextMenu()
{
    FOperations->Reset();
    TQivDirectoryContentViewerOperationsPopupMenu* menu = PopupMenu();
    if (CountSelected() == 0) {
        BuildViewMenu(menu);
        return;
    }
    MergeSelectedOperations();
    TQivDirectoryOperations* merged = FOperations->GetObjectOperations();
    // The handler can change the merged list before the menu is built from it.
    if (OnBuildObjectOperationList)
        OnBuildObjectOperationList(this, merged);
    // The callback holds a guarded pointer, so a click that arrives after the viewer is destroyed
    // does nothing.
    QPointer<TQivDirectoryContentListViewer> self(this);
    FOperations->BuildPopupMenu(merged, [self](QAction* item) {
        if (self)
            self->FOperations->DoObjectOperationPopupMenuClick(item);
    });
}

void TQivDirectoryContentListViewer::ShowContextMenu(const QPoint& AScreenPoint)
{
    BuildContextMenu();
    PopupMenu()->PopupAt(AScreenPoint);
}

void TQivDirectoryContentListViewer::DoubleClick()
{
    // The menu is built but not shown, so a double click runs exactly what the menu offers as its
    // default. Without a default item nothing runs.
    BuildContextMenu();
    if (QAction* item = TQivDirectoryContentViewerOperationsPopupMenu::DefaultItem(PopupMenu()))
        item->trigger();
}

bool TQivDirectoryContentListViewer::MousePress(QAbstractItemView* AView, QMouseEvent* AEvent)
{
    // Recorded for every button, because StartDrag also serves left-button drags and passes the
    // button on.
    FPressButton = AEvent->button();
    FPressPos = AEvent->position().toPoint();
    FRightDragPending = false;
    FRightDragged = false;
    if (AEvent->button() != Qt::RightButton)
        return false;
    // Qt's press handling is skipped for the right button, so the focus has to be set here.
    AView->setFocus(Qt::MouseFocusReason);
    // An item not selected (or none, on empty space) replaces the selection.
    const QModelIndex index = AView->indexAt(FPressPos);
    if (index.isValid()) {
        // A press on an item already selected keeps the whole selection, so the menu or drag
        // applies to all selected nodes.
        if (!FSelectionModel->isSelected(index))
            FSelectionModel->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FSelectionModel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        FRightDragPending = true;
    } else {
        FSelectionModel->clearSelection();
    }
    AEvent->accept();
    return true;
}

bool TQivDirectoryContentListViewer::MouseMove(QAbstractItemView* AView, QMouseEvent* AEvent)
{
    if (!(AEvent->buttons() & Qt::RightButton))
        return false;
    // The distance is the sum of both axes: from (10, 10) to (16, 15) it is 6 + 5 = 11, which
    // starts a drag when the limit is 10.
    if (FRightDragPending
        && (AEvent->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Both flags change before StartDrag, which does not return until the drag is over; a move
        // arriving meanwhile must not start a second one.
        FRightDragPending = false;
        FRightDragged = true;
        StartDrag(AView);
    }
    // Right-button moves are kept from Qt even below the limit.
    AEvent->accept();
    return true;
}

bool TQivDirectoryContentListViewer::MouseRelease(QAbstractItemView* AView, QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::RightButton)
        return false;
    // Copied before the reset. When StartDrag found nothing to drag, the flag is still set, so
    // this release opens no menu.
    const bool dragged = FRightDragged;
    FRightDragPending = false;
    FRightDragged = false;
    if (!dragged)
        ShowContextMenu(AView->viewport()->mapToGlobal(AEvent->position().toPoint()));
    AEvent->accept();
    return true;
}

void TQivDirectoryContentListViewer::StartDrag(QAbstractItemView* AView)
{
    TQivDragControlObject* drag = nullptr;
    // The owner may supply its own drag object; only if it does not are the selected nodes
    // dragged.
    if (OnStartDrag)
        OnStartDrag(this, drag);
    // Tells who deletes the object afterwards: one made here is deleted here, one from the handler
    // is left to its owner.
    bool own = false;
    if (!drag && CountSelected() > 0) {
        auto* nodes = new TQivDirectoryObjectDragObject(AView, {QivGetAsyncShiftState(), FPressButton});
        // Handles whose node is gone are left out.
        for (const QivRef<IQivDirectoryContentObject>& handle : SelectedHandles())
            if (handle->IsAlive())
                nodes->Objects().append(handle);
        drag = nodes;
        own = true;
    }
    if (!drag)
        return;
    FDragObject = drag;
    auto* qdrag = new QDrag(AView);
    qdrag->setMimeData(new TQivDragMimeData(drag));
    const QModelIndex current = AView->currentIndex();
    const QIcon icon = current.isValid() ? current.data(Qt::DecorationRole).value<QIcon>() : QIcon();
    if (!icon.isNull())
        qdrag->setPixmap(icon.pixmap(AView->iconSize()));
    // exec runs its own event loop until the drop, and the viewer may be destroyed in that time.
    // No member may be touched before this check.
    QPointer<TQivDirectoryContentListViewer> self(this);
    qdrag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    if (!self)
        return;
    if (OnEndDrag) {
        const QPoint at = QCursor::pos();
        OnEndDrag(this, qdrag->target(), at.x(), at.y());
    }
    // FDragObject is a guarded pointer and turns null if the object was deleted during the drag,
    // so it is not deleted twice.
    if (own && FDragObject)
        delete FDragObject.data();
    FDragObject = nullptr;
    FRightDragged = false;
}

bool TQivDirectoryContentListViewer::DragOver(QAbstractItemView* AView, QDropEvent* AEvent, TQivDragState AState)
{
    QObject* source = TQivDragMimeData::SourceOf(AEvent->mimeData());
    const QPoint at = AEvent->position().toPoint();
    bool accept = false;
    // The node under the pointer, or the shown directory on empty space, gives the first answer.
    // The owner's handler gets it by reference and has the last word.
    if (TQivDirectoryContentObject* target = GetObjectAt(at.x(), at.y()))
        accept = target->HandlesDraggedObjects(source, {AEvent->modifiers(), AEvent->buttons()});
    if (OnDragOver)
        OnDragOver(this, source, at.x(), at.y(), AState, accept);
    return accept;
}

void TQivDirectoryContentListViewer::Drop(QAbstractItemView* AView, QDropEvent* AEvent)
{
    QObject* source = TQivDragMimeData::SourceOf(AEvent->mimeData());
    const QPoint at = AEvent->position().toPoint();
    // The source is told of a copy whatever was proposed, so one that removes its data after a
    // move keeps it. What happens to the nodes is left to DoDragDrop.
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
    FOperations->DoDragDrop(AView->viewport(), source, at.x(), at.y());
}
