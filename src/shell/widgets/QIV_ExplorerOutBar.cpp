/*
 * Shows directories as groups in a tool box, one icon list to a group. TQivOutBarListView turns
 * mouse, key and drag events into calls on its group viewer, which maps rows to nodes through the
 * list model, keeps the viewer's selection in step with the view and runs operations. A click,
 * double click or Enter runs the default entry of the same menu that a right click shows.
 * TQivDirectoryDCOutBar creates the groups and keeps the style, click and background settings that
 * new groups start with. A group shows nothing until it has a controller, whose current directory
 * Reload loads.
 */
#include "shell/widgets/QIV_ExplorerOutBar.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_ImageList.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The group lists' own look: grey with white text.
const QColor GroupBackground(128, 128, 128);
const QColor GroupText(255, 255, 255);

// Every item as wide as the column, so that its picture and caption stand in the middle.
class TOutBarItemDelegate : public QStyledItemDelegate {
public:
    // The view is also the delegate's parent and deletes it, so FView stays valid as long as the
    // delegate is in use.
    explicit TOutBarItemDelegate(QListView* AView) : QStyledItemDelegate(AView), FView(AView) {}
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
        // Until FitGrid has set a grid the size is invalid, and the item keeps its natural width.
        const QSize grid = FView->gridSize();
        if (grid.isValid())
            size.setWidth(grid.width());
        return size;
    }

private:
    QListView* FView;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TQivOutBarListView

TQivOutBarListView::TQivOutBarListView(TQivDirectoryDCOutBarVertListView* AViewer, QWidget* AParent)
    : QListView(AParent), FViewer(AViewer)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Items are not dragged off the bar; objects may be dropped on them.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setFrameShape(QFrame::NoFrame);
    // In Qt a static movement also turns drops off at the viewport. ApplyViewStyle, which the
    // group's constructor calls later, turns them on again.
    setMovement(QListView::Static);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    // Item sizes follow the grid, which follows the width of the group.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setItemDelegate(new TOutBarItemDelegate(this));
}

// A new press starts a new click, so a mark left by an earlier double click is dropped. The viewer
// is told first, so that a press on empty space has cleared the selection before Qt handles the
// event.
void TQivOutBarListView::mousePressEvent(QMouseEvent* AEvent)
{
    FIgnoreRelease = false;
    FViewer->MousePressed(AEvent->position().toPoint());
    QListView::mousePressEvent(AEvent);
}

// The base class goes first, so the selection is settled before Click runs an operation on it.
// Only a left release over an item counts as a click.
void TQivOutBarListView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QListView::mouseReleaseEvent(AEvent);
    if (AEvent->button() != Qt::LeftButton)
        return;
    if (FIgnoreRelease) {
        FIgnoreRelease = false;
        return;
    }
    if (indexAt(AEvent->position().toPoint()).isValid())
        FViewer->Click();
}

void TQivOutBarListView::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // The press that starts the second click; its release is no click of its own.
    QListView::mousePressEvent(AEvent);
    if (AEvent->button() != Qt::LeftButton)
        return;
    // A double click reaches the view as press, release, double click, release. The first release
    // calls Click and this event calls DoubleClick, and only one of the two acts, depending on
    // FExecuteOnClick. Without the mark the second release would call Click again and run the
    // operation twice in single-click mode.
    FIgnoreRelease = true;
    if (indexAt(AEvent->position().toPoint()).isValid())
        FViewer->DoubleClick();
    AEvent->accept();
}

// Calls RunDefault directly, as Click and DoubleClick would each do nothing in the other's mode.
// Key_Return is the main key and Key_Enter the one on the keypad.
void TQivOutBarListView::keyPressEvent(QKeyEvent* AEvent)
{
    // Enter runs the default operation of the chosen item, whichever click the bar waits for.
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        FViewer->RunDefault();
        AEvent->accept();
        return;
    }
    QListView::keyPressEvent(AEvent);
}

// Selecting the item runs SelectionChanged at once, so the menu built by ShowMenu is for the item
// under the pointer. When the menu is asked for from the keyboard it opens in the middle of the
// current item, or in the top left corner if there is none.
void TQivOutBarListView::contextMenuEvent(QContextMenuEvent* AEvent)
{
    QPoint at = AEvent->pos();
    if (AEvent->reason() == QContextMenuEvent::Mouse) {
        // The item under the pointer becomes the selected one.
        const QModelIndex index = indexAt(at);
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        const QRect rect = visualRect(currentIndex());
        at = rect.isValid() ? rect.center() : QPoint(0, 0);
    }
    FViewer->ShowMenu(viewport()->mapToGlobal(at));
    AEvent->accept();
}

void TQivOutBarListView::dragEnterEvent(QDragEnterEvent* AEvent)
{

    // Whether a drop is welcome is decided point by point while the drag moves.
    AEvent->acceptProposedAction();
    // The answer is not used here; the call lets an OnDragOver handler know that a drag has come
    // in. An enter event that was refused would bring no move events, and no point could be judged
    // later.
    FViewer->DragOver(AEvent, dsDragEnter);
    AEvent->acceptProposedAction();
}

void TQivOutBarListView::dragMoveEvent(QDragMoveEvent* AEvent)
{

    if (FViewer->DragOver(AEvent, dsDragMove))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

// The base class is left out on purpose of the flow: the viewer's operations handle the drop, and
// the list model never sees it.
void TQivOutBarListView::dropEvent(QDropEvent* AEvent)
{
    FViewer->Drop(AEvent);
}

void TQivOutBarListView::resizeEvent(QResizeEvent* AEvent)
{
    QListView::resizeEvent(AEvent);
    // The icons stand in one column as wide as the group.
    FViewer->FitGrid();
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryDCOutBarVertListView

TQivDirectoryDCOutBarVertListView::TQivDirectoryDCOutBarVertListView(QWidget* AParent)
    : TQivDirectoryContentViewer(AParent), FListModel(new TQivDirectoryContentListModel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FListView = new TQivOutBarListView(this, this);
    FListView->setObjectName(QStringLiteral("OutBarListView"));
    // The model must be set before the connections below, because setModel gives the view a new
    // selection model.
    FListView->setModel(FListModel);
    layout->addWidget(FListView);
    setFocusProxy(FListView);
    connect(FListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TQivDirectoryDCOutBarVertListView::SelectionChanged);
    // The nodes are still there when this signal comes, so they can leave the viewer's selection
    // before the model lets go of them.
    connect(FListModel, &TQivDirectoryContentListModel::NodesAboutToBeRemoved, this,
            [this](const QList<TQivDirectoryContentObject*>& nodes) { SelectionRemoved(nodes); });
    FListModel->SetListDirectories(!FHideDirectories);
    // Lists show the pictures of their tables, folders those of the tree.
    FListModel->SetNodeImages(true);
    SetBackground(GroupBackground);
    ApplyViewStyle();
}

// The list view is a child and is destroyed after this body, when the members of this class are
// gone. A selection change at that time must not call SelectionChanged.
TQivDirectoryDCOutBarVertListView::~TQivDirectoryDCOutBarVertListView()
{
    disconnect(FListView->selectionModel(), nullptr, this, nullptr);
}

// Walks up all the parents, since a tool box puts each page inside a scroll area and is not the
// page's direct parent. Gives null for a group that stands outside a bar; its menu then changes
// that group alone.
TQivDirectoryDCOutBar* TQivDirectoryDCOutBarVertListView::Bar() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* bar = qobject_cast<TQivDirectoryDCOutBar*>(w))
            return bar;
    return nullptr;
}

// Gives null for an index that is invalid, belongs to another model or lies past the last row, so
// callers can pass on whatever the view or a selection hands them.
TQivDirectoryContentObject* TQivDirectoryDCOutBarVertListView::NodeOf(const QModelIndex& AIndex) const
{
    if (!AIndex.isValid() || AIndex.model() != FListModel || AIndex.row() >= FListModel->rowCount())
        return nullptr;
    return FListModel->NodeAt(AIndex.row());
}

// Takes viewport coordinates. Empty space stands for the group's own directory, so a drop beside
// the items goes to that directory; the result is null when there is none.
TQivDirectoryContentObject* TQivDirectoryDCOutBarVertListView::GetObjectAt(int X, int Y)
{
    if (TQivDirectoryContentObject* node = NodeOf(FListView->indexAt(QPoint(X, Y))))
        return node;
    return GetDirectory();
}

// An OnOperation handler that sets handled keeps the operation from the controller only; the
// selected nodes get it in either case. The handles are collected before the loop, and a node that
// an earlier step has destroyed is skipped because QivLiveObject gives null for it.
void TQivDirectoryDCOutBarVertListView::DoOperation(TQivDirectoryOperation* Operation)
{
    bool handled = false;
    if (FOnOperation)
        FOnOperation(this, Operation, handled);
    if (!handled)
        if (QivRef<IQivDirectoryContentController> controller = FContentController)
            controller->DoOperation(this, Operation);
    // On every node still selected, the first selected first.
    const TQivDirectoryContentInterfaceList selected = SelectedHandles();
    for (const QivRef<IQivDirectoryContentObject>& handle : selected)
        if (TQivDirectoryContentObject* node = QivLiveObject(handle))
            DoObjectOperation(node, Operation);
}

void TQivDirectoryDCOutBarVertListView::UpdateObject(TQivDirectoryContentObject* AnObject)
{
    // The list model follows the node's caption and images; the item is repainted.
    const int row = FListModel->RowOf(AnObject);
    if (row >= 0)
        FListView->update(FListModel->index(row, 0));
}

void TQivDirectoryDCOutBarVertListView::RemoveObject(TQivDirectoryContentObject* AnObject)
{
    TQivDirectoryContentViewer::RemoveObject(AnObject);
}

// Clearing the view's selection sends selectionChanged, so SelectionChanged still runs for these
// nodes after the base class has cleared its own list.
void TQivDirectoryDCOutBarVertListView::ClearSelection()
{
    TQivDirectoryContentViewer::ClearSelection();
    FListView->selectionModel()->clearSelection();
}

// The selection goes first, while its rows still lead to nodes; after the model is cleared NodeOf
// would find none of them.
void TQivDirectoryDCOutBarVertListView::ContentControllerLost()
{
    ClearSelection();
    FListModel->Clear();
}

// Loads the controller's current directory and fills the model from it. Does nothing without a
// controller, and a call that arrives while a reload is running returns at once, since loading can
// lead back here. The scope guard turns painting on again and drops the mark on every way out.
void TQivDirectoryDCOutBarVertListView::Reload()
{
    if (FReloading || !FContentController)
        return;
    FReloading = true;
    setUpdatesEnabled(false);
    auto done = qScopeGuard([this] {
        setUpdatesEnabled(true);
        FReloading = false;
    });
    FListModel->SetImages(FContentController->GetLargeImages(), FContentController->GetSmallImages(),
                          FContentController->GetStateImages());
    TQivDirectoryObject* dir = FContentController->GetCurrentDirectory();
    if (dir) {
        if (!FHideDirectories)
            dir->LoadDirectories();
        dir->LoadContent();
        // Loading can change the controller or its current directory, so the directory is asked
        // for again. If it is null by now, the model is rebuilt without one.
        dir = FContentController ? FContentController->GetCurrentDirectory() : nullptr;
    }
    // The items go, and with them their selection.
    ClearSelection();
    FListModel->SetListDirectories(!FHideDirectories);
    FListModel->Rebuild(dir, {});
    // The image lists were set anew above and may have another picture size, on which the icon
    // size and the grid depend.
    ApplyViewStyle();
    FListView->scrollToTop();
    UpdateNavigators();
}

// An unchanged value returns early and saves a reload. Without a controller Reload does nothing,
// but the flag is kept and used by the first real load.
void TQivDirectoryDCOutBarVertListView::SetHideDirectories(bool AValue)
{
    if (AValue == FHideDirectories)
        return;
    FHideDirectories = AValue;
    FListModel->SetListDirectories(!AValue);
    Reload();
}

// A group knows two styles only: whatever is not vsSmallIcon becomes vsIcon.
void TQivDirectoryDCOutBarVertListView::SetViewStyle(TQivViewStyle AValue)
{
    FViewStyle = AValue == vsSmallIcon ? vsSmallIcon : vsIcon;
    ApplyViewStyle();
}

// Sets the icon size from the image list in use, or 32 or 16 pixels when there is no list. The
// order matters: setViewMode overwrites flow, wrapping, movement and dragging, so these come after
// it, and FitGrid comes last because it reads the icon size.
void TQivDirectoryDCOutBarVertListView::ApplyViewStyle()
{
    const bool large = FViewStyle == vsIcon;
    FListModel->SetLargeIcons(large);
    TImageList* list = large ? FListModel->LargeImages() : FListModel->SmallImages();
    const QSize iconSize = list ? QSize(list->Width(), list->Height()) : (large ? QSize(32, 32) : QSize(16, 16));
    FListView->setIconSize(iconSize);
    FListView->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    FListView->setWordWrap(large);
    // The view mode resets these (a static view neither drags nor takes drops, as Qt has it).
    FListView->setMovement(QListView::Static);
    FListView->setFlow(QListView::TopToBottom);
    FListView->setWrapping(false);
    FListView->setDragEnabled(false);
    FListView->setAcceptDrops(true);
    FListView->viewport()->setAcceptDrops(true);
    FitGrid();
}

// Makes a cell as wide as the viewport less 2 pixels, but at least 40: a viewport of 100 gives 98,
// one of 30 gives 40. Large icons leave room for two lines of caption: a 32 pixel icon with a font
// 16 high makes 32 + 2 * 16 + 12 = 76. A small 16 pixel icon makes 16 + 6 = 22.
void TQivDirectoryDCOutBarVertListView::FitGrid()
{
    const QSize iconSize = FListView->iconSize();
    const int width = qMax(40, FListView->viewport()->width() - 2);
    const QSize grid = FViewStyle == vsIcon
                           ? QSize(width, iconSize.height() + 2 * fontMetrics().height() + 12)
                           : QSize(width, qMax(iconSize.height(), fontMetrics().height()) + 6);
    // This runs at each resize of the list, and setting a grid lays the list out again, so an
    // unchanged one is left alone.
    if (FListView->gridSize() != grid)
        FListView->setGridSize(grid);
}

// An invalid bottom colour gives a plain background. Otherwise the gradient runs from 0 to 1 in
// object coordinates, which stretches it from top to bottom at any height of the list. The brush
// is kept in the palette's Base role, where Background reads it back.
void TQivDirectoryDCOutBarVertListView::SetBackground(const QColor& ATop, const QColor& ABottom)
{
    QBrush brush(ATop);
    if (ABottom.isValid()) {
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, ATop);
        gradient.setColorAt(1, ABottom);
        brush = QBrush(gradient);
    }
    QPalette palette = FListView->palette();
    palette.setBrush(QPalette::Base, brush);
    palette.setColor(QPalette::Text, GroupText);
    palette.setColor(QPalette::WindowText, GroupText);
    FListView->setPalette(palette);
    FListView->viewport()->setAutoFillBackground(true);
}

QBrush TQivDirectoryDCOutBarVertListView::Background() const
{
    return FListView->palette().brush(QPalette::Base);
}

// Returns false and leaves the selection as it is when the node is not in this group's list.
// Otherwise the change goes through the selection model, so SelectionChanged updates the viewer as
// for a click.
bool TQivDirectoryDCOutBarVertListView::SelectObject(TQivDirectoryContentObject* ANode)
{
    const int row = FListModel->RowOf(ANode);
    if (row < 0)
        return false;
    FListView->selectionModel()->setCurrentIndex(FListModel->index(row, 0), QItemSelectionModel::ClearAndSelect);
    return true;
}

// Carries the view's change over to the viewer's selection. Going from item A to item B,
// ADeselected holds A and ASelected holds B; A is removed before B is added, so the two never
// stand selected together. Rows that no longer lead to a node are left out.
void TQivDirectoryDCOutBarVertListView::SelectionChanged(const QItemSelection& ASelected, const QItemSelection& ADeselected)
{
    QList<TQivDirectoryContentObject*> removed;
    for (const QModelIndex& index : ADeselected.indexes())
        if (TQivDirectoryContentObject* node = NodeOf(index))
            removed.append(node);
    QList<TQivDirectoryContentObject*> added;
    for (const QModelIndex& index : ASelected.indexes())
        if (TQivDirectoryContentObject* node = NodeOf(index))
            added.append(node);
    SelectionRemoved(removed);
    SelectionAdded(added);
}

void TQivDirectoryDCOutBarVertListView::MousePressed(const QPoint& APos)
{
    // A press on empty space lets go of the selected item.
    if (!FListView->indexAt(APos).isValid())
        ClearSelection();
}

// Adds the choices for icon size, directories and click mode below the operations. The check marks
// show this group's settings, but inside a bar a choice goes to the bar, which passes it on to all
// its groups.
void TQivDirectoryDCOutBarVertListView::BuildViewItems(QMenu* AMenu)
{
    TQivDirectoryDCOutBar* bar = Bar();
    // A triggered item can run when the group is already gone; the guarded pointer is then null
    // and nothing is called.
    QPointer<TQivDirectoryDCOutBarVertListView> self(this);
    AMenu->addSeparator();
    QMenu* show = AMenu->addMenu(QivOutBarViewText);
    auto* styles = new QActionGroup(show);
    const QList<QPair<QString, TQivViewStyle>> choices = {{QivOutBarLargeIconsText, vsIcon},
                                                          {QivOutBarSmallIconsText, vsSmallIcon}};
    for (const auto& choice : choices) {
        QAction* item = show->addAction(choice.first);
        item->setCheckable(true);
        item->setChecked(FViewStyle == choice.second);
        styles->addAction(item);
        const TQivViewStyle style = choice.second;
        connect(item, &QAction::triggered, this, [self, bar, style] {
            if (bar)
                bar->SetViewStyle(style);
            else if (self)
                self->SetViewStyle(style);
        });
    }
    show->addSeparator();
    QAction* directories = show->addAction(QivOutBarShowDirectoriesText);
    directories->setCheckable(true);
    directories->setChecked(!FHideDirectories);
    connect(directories, &QAction::triggered, this, [self, bar] {
        if (bar)
            bar->SetHideDirectories(!bar->HideDirectories());
        else if (self)
            self->SetHideDirectories(!self->HideDirectories());
    });

    QMenu* activate = AMenu->addMenu(QivOutBarActivateText);
    auto* clicks = new QActionGroup(activate);
    for (bool single : {true, false}) {
        QAction* item = activate->addAction(single ? QivOutBarSingleClickText : QivOutBarDoubleClickText);
        item->setCheckable(true);
        item->setChecked(FExecuteOnClick == single);
        clicks->addAction(item);
        connect(item, &QAction::triggered, this, [self, bar, single] {
            if (bar)
                bar->SetExecuteOnClick(single);
            else if (self)
                self->SetExecuteOnClick(single);
        });
    }
}

// Builds the menu anew each time, so it fits the selection of the moment. The selected nodes'
// operations come in only if MergeSelectedOperations answers true; the view choices are added in
// any case.
void TQivDirectoryDCOutBarVertListView::BuildMenu()
{
    FOperations->Reset();
    TQivDirectoryContentViewerOperationsPopupMenu* menu = PopupMenu();
    QPointer<TQivDirectoryDCOutBarVertListView> self(this);
    if (MergeSelectedOperations())
        FOperations->BuildPopupMenu(FOperations->GetObjectOperations(), [self](QAction* item) {
            if (self)
                self->FOperations->DoObjectOperationPopupMenuClick(item);
        });
    BuildViewItems(menu);
}

void TQivDirectoryDCOutBarVertListView::ShowMenu(const QPoint& AScreenPoint)
{
    BuildMenu();
    PopupMenu()->PopupAt(AScreenPoint);
}

// Builds the same menu as a right click, without showing it, and triggers its default item. What a
// click runs is thus what the menu marks as default. With no default item, or a disabled one,
// nothing happens.
void TQivDirectoryDCOutBarVertListView::RunDefault()
{
    BuildMenu();
    QAction* item = TQivDirectoryContentViewerOperationsPopupMenu::DefaultItem(PopupMenu());
    if (item && item->isEnabled())
        item->trigger();
}

// Click and DoubleClick test the same flag in opposite ways, so for one setting just one of them
// runs the default.
void TQivDirectoryDCOutBarVertListView::Click()
{
    if (FExecuteOnClick)
        RunDefault();
}

void TQivDirectoryDCOutBarVertListView::DoubleClick()
{
    if (!FExecuteOnClick)
        RunDefault();
}

// The node under the pointer, or the group's directory, answers first. An OnDragOver handler is
// given that answer and can change it either way.
bool TQivDirectoryDCOutBarVertListView::DragOver(QDropEvent* AEvent, TQivDragState AState)
{
    QObject* source = TQivDragMimeData::SourceOf(AEvent->mimeData());
    const QPoint at = AEvent->position().toPoint();
    bool accept = false;
    if (TQivDirectoryContentObject* target = GetObjectAt(at.x(), at.y()))
        accept = target->HandlesDraggedObjects(source, {AEvent->modifiers(), AEvent->buttons()});
    if (OnDragOver)
        OnDragOver(this, source, at.x(), at.y(), AState, accept);
    return accept;
}

void TQivDirectoryDCOutBarVertListView::Drop(QDropEvent* AEvent)
{
    QObject* source = TQivDragMimeData::SourceOf(AEvent->mimeData());
    const QPoint at = AEvent->position().toPoint();
    // The source of the drag is told of a copy whatever it proposed, so it does not remove its
    // data as after a move. The viewer's operations then do the real work with the source object.
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
    FOperations->DoDragDrop(FListView->viewport(), source, at.x(), at.y());
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryDCOutBar

TQivDirectoryDCOutBar::TQivDirectoryDCOutBar(QWidget* AParent) : QToolBox(AParent)
{
    setObjectName(QStringLiteral("QivDirectoryDCOutBar"));
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    setMinimumWidth(30);
}

// Gives the group the bar's present settings before it becomes a page; it has no controller yet,
// so none of them starts a load. An index outside the range appends: with 3 groups, -1 and 4 both
// become 3.
TQivDirectoryDCOutBarVertListView* TQivDirectoryDCOutBar::NewGroup(const QString& ACaption, int AIndex)
{
    auto* view = new TQivDirectoryDCOutBarVertListView(this);
    view->setObjectName(QStringLiteral("OutBarGroup"));
    view->SetBackground(FBackgroundTop, FBackgroundBottom);
    view->SetViewStyle(FViewStyle);
    view->SetHideDirectories(FHideDirectories);
    view->SetExecuteOnClick(FExecuteOnClick);
    const int index = AIndex < 0 || AIndex > count() ? count() : AIndex;
    insertItem(index, view, ACaption);
    return view;
}

TQivDirectoryDCOutBarVertListView* TQivDirectoryDCOutBar::AddGroup(const QString& ACaption,
                                                                   TQivDirectoryController* AController,
                                                                   TQivDirectoryObject* ADirectory, bool AHideDirectories,
                                                                   const TQivOperationObjectEvent& AOnObjectOperation,
                                                                   int AIndex)
{
    // The directory comes last, when the directory flag, the operation handler and the controller
    // it works with are in place. AHideDirectories replaces the bar's own setting for this group.
    TQivDirectoryDCOutBarVertListView* view = NewGroup(ACaption, AIndex);
    view->SetHideDirectories(AHideDirectories);
    view->SetOnObjectOperation(AOnObjectOperation);
    view->SetDirectoryController(AController);
    view->SetDirectory(ADirectory);
    return view;
}

// An index without a page is ignored. QToolBox only takes the page out and leaves it alive, so it
// is deleted here; pointers to the group are invalid afterwards.
void TQivDirectoryDCOutBar::RemoveGroup(int AIndex)
{
    QWidget* page = widget(AIndex);
    if (!page)
        return;
    removeItem(AIndex);
    delete page;
}

// Gives null for an index out of range and for a page that is not a group, which is why the loops
// below test it.
TQivDirectoryDCOutBarVertListView* TQivDirectoryDCOutBar::Group(int AIndex) const
{
    return qobject_cast<TQivDirectoryDCOutBarVertListView*>(widget(AIndex));
}

int TQivDirectoryDCOutBar::IndexOfGroup(const TQivDirectoryDCOutBarVertListView* AView) const
{
    return AView ? indexOf(const_cast<TQivDirectoryDCOutBarVertListView*>(AView)) : -1;
}

// The value is stored as well as passed on, so that NewGroup can give it to groups added later.
// The setters below work the same way.
void TQivDirectoryDCOutBar::SetViewStyle(TQivViewStyle AValue)
{
    FViewStyle = AValue;
    for (int i = 0; i < count(); ++i)
        if (auto* view = Group(i))
            view->SetViewStyle(AValue);
}

void TQivDirectoryDCOutBar::SetExecuteOnClick(bool AValue)
{
    FExecuteOnClick = AValue;
    for (int i = 0; i < count(); ++i)
        if (auto* view = Group(i))
            view->SetExecuteOnClick(AValue);
}

// Each group whose setting really changes reloads its directory, so this can cost a load per
// group.
void TQivDirectoryDCOutBar::SetHideDirectories(bool AValue)
{
    FHideDirectories = AValue;
    for (int i = 0; i < count(); ++i)
        if (auto* view = Group(i))
            view->SetHideDirectories(AValue);
}

void TQivDirectoryDCOutBar::SetGroupBackground(const QColor& ATop, const QColor& ABottom)
{
    FBackgroundTop = ATop;
    FBackgroundBottom = ABottom;
    for (int i = 0; i < count(); ++i)
        if (auto* view = Group(i))
            view->SetBackground(ATop, ABottom);
}

// The event is accepted first, so it goes no further to a parent even when no menu appears.
void TQivDirectoryDCOutBar::contextMenuEvent(QContextMenuEvent* AEvent)
{
    AEvent->accept();
    if (!FPopupMenu)
        return;
    // The menu fills itself as it is about to show; an empty one is not shown.
    emit FPopupMenu->aboutToShow();
    if (FPopupMenu->isEmpty())
        return;
    // Qt sends aboutToShow once more from popup, so whatever fills the menu runs twice for one
    // click and must start from an empty menu each time.
    FPopupMenu->popup(AEvent->globalPos());
}

// The bar itself has no node to ask, so a drag outside the groups' lists is refused unless an
// OnDragOver handler accepts it.
bool TQivDirectoryDCOutBar::AcceptsDrag(QDropEvent* AEvent, TQivDragState AState)
{
    QObject* source = TQivDragMimeData::SourceOf(AEvent->mimeData());
    const QPoint at = AEvent->position().toPoint();
    bool accept = false;
    if (OnDragOver)
        OnDragOver(this, source, at.x(), at.y(), AState, accept);
    return accept;
}

void TQivDirectoryDCOutBar::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (AcceptsDrag(AEvent, dsDragEnter))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TQivDirectoryDCOutBar::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (AcceptsDrag(AEvent, dsDragMove))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

// Reports a copy to the source as a group's Drop does. The event is accepted before OnDragDrop
// runs, and the handler's answer in handled does not change that.
void TQivDirectoryDCOutBar::dropEvent(QDropEvent* AEvent)
{
    QObject* source = TQivDragMimeData::SourceOf(AEvent->mimeData());
    const QPoint at = AEvent->position().toPoint();
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
    bool handled = false;
    if (OnDragDrop)
        OnDragDrop(this, source, at.x(), at.y(), handled);
}
