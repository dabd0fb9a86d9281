/*
 * Moves one bound content viewer through a directory tree and follows where it goes, from a
 * button, a path list and a tree. Requests run from a control through the viewer's SetDirectory or
 * SetContentController, and the viewer's changes come back through UpdatePosition and
 * RefreshObject. In the tree, the mouse code of the inner control writes its press and drag state
 * into the navigator, which then explores, opens menus, starts drags or takes drops. Tree
 * selections reach the viewer only after a timer, and menu clicks are matched by name to operation
 * lists kept from the time the menu was built.
 */
#include "basis/widgets/QIV_ExplorerNavigators.h"

#include "basis/L1DebugWindow.h"
#include "basis/widgets/QIV_ExplorerListViewer.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyle>

// ---------------------------------------------------------------------------------------------
// TQivDirectoryNavigator

TQivDirectoryNavigator::TQivDirectoryNavigator(QWidget* AParent) : QWidget(AParent)
{
    resize(50, 50);
}

TQivDirectoryNavigator::~TQivDirectoryNavigator()
{
    // Takes the navigator off the viewer's list. After ViewerGone the pointer is already null, so
    // a viewer that died first is not called.
    if (auto* viewer = Viewer())
        viewer->UnRegisterNavigator(this);
}

// The order matters: the old viewer forgets this navigator first, then the pointer is cleared, and
// only then is the new object checked. If that check raises its error, the navigator is left
// detached instead of half bound to either viewer.
void TQivDirectoryNavigator::SetContentViewer(QObject* AValue)
{
    if (auto* old = Viewer())
        old->UnRegisterNavigator(this);
    FContentViewer = nullptr;
    if (!AValue)
        return;
    IQivDirectoryContentViewer* viewer = QivMustBeContentViewer(AValue);
    FContentViewer = AValue;
    viewer->RegisterNavigator(this);
}

TQivDirectoryController* TQivDirectoryNavigator::DirectoryController() const
{
    auto* viewer = Viewer();
    return viewer ? viewer->GetDirectoryController() : nullptr;
}

IQivDirectoryContentViewer* TQivDirectoryNavigator::MustViewer() const
{
    return QivMustBeContentViewer(FContentViewer.data());
}

// With no directory shown this does nothing. A directory without a parent leads to the
// controller's root, so going up from the root sets the root's content controller again, which
// still clears the viewer's selection because SetContentController does not compare old and new.
void TQivDirectoryNavigator::NavigateUp()
{
    IQivDirectoryContentViewer* viewer = MustViewer();
    TQivDirectoryObject* shown = viewer->GetDirectory();
    if (!shown)
        return;
    TQivDirectoryObject* target = shown->Parent();
    if (!target)
        target = viewer->GetDirectoryController() ? viewer->GetDirectoryController()->Root() : nullptr;
    if (target)
        viewer->SetContentController(target->GetContentController());
}

// Goes to the first subdirectory of the shown directory, or to the root when a content controller
// is set but gives no current directory. Without a content controller nothing happens.
void TQivDirectoryNavigator::NavigateDown()
{
    QIV_ASSERT_MSG(DirectoryController(), "No DirectoryController assigned");
    IQivDirectoryContentViewer* viewer = MustViewer();
    if (!viewer->GetContentController())
        return;
    TQivDirectoryObject* target = nullptr;
    if (TQivDirectoryObject* shown = viewer->GetDirectory()) {
        // Checked before Directory(0) is read; a directory with no subdirectories ends in an
        // exception with a text for the user, not in a silent return.
        if (shown->CountDirectories() == 0)
            throw Exception(QivNoSubDirectoriesText);
        target = shown->Directory(0);
    } else {
        target = DirectoryController()->Root();
    }
    if (target)
        viewer->SetContentController(target->GetContentController());
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryNavigatorUpBtn

TQivDirectoryNavigatorUpBtn::TQivDirectoryNavigatorUpBtn(QWidget* AParent) : TQivDirectoryNavigator(AParent)
{
    resize(21, 21);
    setFixedSize(21, 21);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("UpButton"));
    FButton->setAutoRaise(true);
    FButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    FButton->setToolTip(QStringLiteral("Opp ett nivå"));
    layout->addWidget(FButton);
    // The lambda calls the virtual NavigateUp, so an override in a subclass also serves the
    // button.
    connect(FButton, &QToolButton::clicked, this, [this] { NavigateUp(); });
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryNavigatorComboBox

TQivDirectoryNavigatorComboBox::TQivDirectoryNavigatorComboBox(QWidget* AParent) : TQivDirectoryNavigator(AParent)
{
    resize(145, 21);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FComboBox = new QComboBox(this);
    FComboBox->setObjectName(QStringLiteral("PathComboBox"));
    FComboBox->setEditable(false);
    layout->addWidget(FComboBox);
    // QComboBox emits activated for a user's choice only, not for setCurrentIndex, so the rebuild
    // in UpdatePosition does not come back here as a pick.
    connect(FComboBox, &QComboBox::activated, this, [this](int index) { PickEntry(index); });
}

// An index outside the list gives a default handle instead of an error. The downcast holds because
// UpdatePosition, which fills FEntries, puts in nothing but directories.
TQivDirectoryObject* TQivDirectoryNavigatorComboBox::EntryDirectory(int AIndex) const
{
    return static_cast<TQivDirectoryObject*>(QivLiveObject(FEntries.value(AIndex)));
}

// Rebuilds both the combo box and FEntries from the path of the shown directory. The two lists
// must stay parallel, since an index in the combo box is used directly as an index in FEntries.
void TQivDirectoryNavigatorComboBox::UpdatePosition()
{
    QIV_ASSERT_MSG(FContentViewer, "No ContentViewer assigned");
    // Keeps clearing and refilling from sending index changes to code that listens on the combo
    // box.
    const QSignalBlocker block(FComboBox);
    FComboBox->clear();
    FEntries.clear();
    auto* viewer = Viewer();
    if (!viewer)
        return;
    const QList<TQivDirectoryObject*> path = QivDirectoryPath(viewer->GetDirectory());
    for (int i = 0; i < path.size(); ++i) {
        FComboBox->addItem(QivPathEntryText(path.at(i)->Caption(), i));
        // The handle is stored, not the directory pointer, so that EntryDirectory can tell later
        // whether the directory still exists.
        FEntries.append(path.at(i)->InterfacedContentObject());
    }
    // The shown directory is the last entry of the path: three entries select index 2. An empty
    // path gives -1, which selects nothing.
    FComboBox->setCurrentIndex(FComboBox->count() - 1);
}

void TQivDirectoryNavigatorComboBox::PickEntry(int AIndex)
{
    if (AIndex < 0 || AIndex >= FEntries.size())
        return;
    auto* viewer = Viewer();
    // The directory is looked up before the viewer moves, since the move can rebuild FEntries
    // through UpdatePosition.
    TQivDirectoryObject* dir = EntryDirectory(AIndex);
    if (viewer && dir)
        viewer->SetDirectory(dir);
}

// Acts only on directories in the listed path, found by comparing handles. A new caption changes
// one entry's text in place. A removal sends the viewer above the removed directory: with entries
// 0, 1 and 2 and the viewer at 2, removing entry 1 leads to entry 0, so the viewer leaves the
// whole removed branch. Removing entry 0 changes nothing here, as no entry is above it.
void TQivDirectoryNavigatorComboBox::RefreshObject(TQivDirectoryObject* AnObject, TQivContentChange AChange)
{
    int entry = -1;
    for (int i = 0; i < FEntries.size(); ++i)
        if (FEntries.at(i) && FEntries.at(i).get() == AnObject->InterfacedContentObject().get()) {
            entry = i;
            break;
        }
    if (entry < 0)
        return;
    if (AChange == uccCaption) {
        const QSignalBlocker block(FComboBox);
        const bool wasSelected = FComboBox->currentIndex() == entry;
        // The text is built with the entry's index as its depth, the same way as in
        // UpdatePosition, so a renamed entry looks like its neighbours.
        FComboBox->setItemText(entry, QivPathEntryText(AnObject->Caption(), entry));
        if (wasSelected)
            FComboBox->setCurrentIndex(entry);
    } else if (AChange == uccRemove) {
        // The viewer goes to the entry above: the removed directory's parent.
        if (entry > 0)
            if (auto* viewer = Viewer())
                if (TQivDirectoryObject* above = EntryDirectory(entry - 1))
                    viewer->SetDirectory(above);
    }
}

// ---------------------------------------------------------------------------------------------
// The tree control

namespace {

// Draws the drop-target node as selected, and sends renames to the navigator.
class TNavigatorDelegate : public TQivRenameDelegate {
public:
    TNavigatorDelegate(TQivRenameDelegate::TCommit ACommit, const QPersistentModelIndex* AHighlight, QObject* AParent)
        : TQivRenameDelegate(std::move(ACommit), AParent), FHighlight(AHighlight)
    {
    }
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        // The option is const, so the selected state is set on a copy. The real selection is
        // untouched and no directory gets explored by the highlight.
        QStyleOptionViewItem option(AOption);
        if (FHighlight->isValid() && QModelIndex(*FHighlight) == AIndex)
            option.state |= QStyle::State_Selected;
        TQivRenameDelegate::paint(APainter, option, AIndex);
    }

private:
    // Points at the navigator's FDropHighlight instead of copying it, so a changed highlight needs
    // only a repaint to show.
    const QPersistentModelIndex* FHighlight;
};

} // namespace

TQivNavigatorTree::TQivNavigatorTree(TQivDirectoryNavigatorTreeView* ANavigator) : QTreeView(ANavigator), FNavigator(ANavigator)
{
    setObjectName(QStringLiteral("NavigatorTree"));
    setHeaderHidden(true);
    // Lets Qt take one row's height for all rows, which holds only as long as every node is drawn
    // equally high.
    setUniformRowHeights(true);
    setEditTriggers(EditKeyPressed | SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    // The target is shown by the delegate's highlight, so Qt's own drop marker is turned off.
    setDropIndicatorShown(false);
    setDragDropMode(DragDrop);
    setSelectionMode(SingleSelection);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Asks the content controller before an editor opens. Calls with NoEditTriggers are let through
// because Qt uses them merely to hand an event to the delegate, without opening an editor.
bool TQivNavigatorTree::edit(const QModelIndex& AIndex, EditTrigger ATrigger, QEvent* AEvent)
{
    if (ATrigger != NoEditTriggers && AIndex.isValid() && !FNavigator->CanEditItem(AIndex))
        return false;
    return QTreeView::edit(AIndex, ATrigger, AEvent);
}

// Records what the later move and release events need: button, position, node and whether a drag
// may follow.
void TQivNavigatorTree::mousePressEvent(QMouseEvent* AEvent)
{
    FNavigator->FPressButton = AEvent->button();
    FNavigator->FPressPos = AEvent->position().toPoint();
    FNavigator->FDragged = false;
    const QModelIndex index = indexAt(FNavigator->FPressPos);
    FNavigator->FDragNode = index;
    // A drag can start only from a press on a node, with the left or right button; a press on
    // empty space leaves nothing pending.
    FNavigator->FDragPending = index.isValid() && (AEvent->button() == Qt::LeftButton || AEvent->button() == Qt::RightButton);
    if (AEvent->button() == Qt::RightButton) {
        // The right button is the navigator's: it highlights, it never selects.
        setFocus(Qt::MouseFocusReason);
        // The press is not passed on to QTreeView, which would make the node current and so start
        // the explore timer.
        FNavigator->SetDropHighlight(index);
        AEvent->accept();
        return;
    }
    QTreeView::mousePressEvent(AEvent);
}

void TQivNavigatorTree::mouseMoveEvent(QMouseEvent* AEvent)
{
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4
    // down begins the drag, while 5 and 4 do not.
    if (FNavigator->FDragPending && (AEvent->buttons() & (Qt::LeftButton | Qt::RightButton))
        && (AEvent->position().toPoint() - FNavigator->FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before StartDrag, which stays in the drag's own event loop until the drop; a
        // move arriving meanwhile cannot start a second drag.
        FNavigator->FDragPending = false;
        FNavigator->FDragged = true;
        FNavigator->StartDrag();
        AEvent->accept();
        return;
    }
    // Right-button moves end here, so QTreeView does not treat them as selecting.
    if (AEvent->buttons() & Qt::RightButton) {
        AEvent->accept();
        return;
    }
    QTreeView::mouseMoveEvent(AEvent);
}

// Ends the press. The context menu opens on release and not on press, because only then is it
// known that the right button did not start a drag.
void TQivNavigatorTree::mouseReleaseEvent(QMouseEvent* AEvent)
{
    FNavigator->FDragPending = false;
    FNavigator->SetDropHighlight(QModelIndex());
    if (AEvent->button() == Qt::RightButton) {
        if (!FNavigator->FDragged)
            FNavigator->ShowContextMenu(AEvent->position().toPoint());
        FNavigator->FDragged = false;
        AEvent->accept();
        return;
    }
    FNavigator->FDragged = false;
    QTreeView::mouseReleaseEvent(AEvent);
}

void TQivNavigatorTree::contextMenuEvent(QContextMenuEvent* AEvent)
{
    // A mouse request is just accepted, as mouseReleaseEvent has the menu in hand. Other requests,
    // such as the menu key, open it at the centre of the current node, or at the viewport's corner
    // when that node has no visible rectangle.
    if (AEvent->reason() != QContextMenuEvent::Mouse) {
        const QRect rect = visualRect(currentIndex());
        FNavigator->ShowContextMenu(rect.isValid() ? rect.center() : QPoint(0, 0));
    }
    AEvent->accept();
}

void TQivNavigatorTree::startDrag(Qt::DropActions)
{
    // Drags start from the navigator's own detection.
}

// Accepts whatever comes in, because Qt sends move events only after an accepted enter. The real
// decision depends on the node under the pointer and is made in dragMoveEvent.
void TQivNavigatorTree::dragEnterEvent(QDragEnterEvent* AEvent)
{
    AEvent->acceptProposedAction();
}

void TQivNavigatorTree::dragMoveEvent(QDragMoveEvent* AEvent)
{
    // QTreeView goes first for its scrolling and expanding during a drag; its verdict on the event
    // is then replaced by the one below.
    QTreeView::dragMoveEvent(AEvent);
    QObject* source = TQivDragMimeData::SourceOf(AEvent->mimeData());
    const QPoint at = AEvent->position().toPoint();
    bool accept = false;
    // Only drags of directory objects are put to the node. For other sources the answer stays
    // false unless OnDragOver changes it; that handler comes last and has the final word.
    if (qobject_cast<TQivDirectoryObjectDragObject*>(source))
        if (TQivDirectoryContentObject* node = FNavigator->GetObjectAt(at.x(), at.y()))
            accept = node->HandlesDraggedObjects(source, {AEvent->modifiers(), AEvent->buttons()});
    if (FNavigator->OnDragOver)
        FNavigator->OnDragOver(FNavigator, source, at.x(), at.y(), dsDragMove, accept);
    if (accept)
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TQivNavigatorTree::dropEvent(QDropEvent* AEvent)
{
    // Reports a copy to the drag's source whatever was proposed. The event does not go on to
    // QTreeView, so the work is done by Drop and not by the model.
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
    FNavigator->Drop(TQivDragMimeData::SourceOf(AEvent->mimeData()), AEvent->position().toPoint());
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryNavigatorTreeView

TQivDirectoryNavigatorTreeView::TQivDirectoryNavigatorTreeView(QWidget* AParent)
    : TQivDirectoryNavigator(AParent), FProxy(new TQivDirectoryTreeProxy(this)),
      FPopupMenu(new TQivDirectoryContentViewerOperationsPopupMenu(this))
{
    resize(97, 121);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTreeView = new TQivNavigatorTree(this);
    // The model must be set before the connection to selectionModel() below, since setModel
    // creates that object. A later setModel would replace it and lose the connection, which is why
    // UpdatePosition changes the proxy's source model instead.
    FTreeView->setModel(FProxy);
    FTreeView->setIconSize(QSize(16, 16));
    // The delegate gets the address of FDropHighlight and sends finished edits to CommitRename.
    FTreeView->setItemDelegate(new TNavigatorDelegate(
        [this](const QModelIndex& index, const QString& text) { CommitRename(index, text); }, &FDropHighlight, FTreeView));
    layout->addWidget(FTreeView);
    setFocusProxy(FTreeView);
    // Single shot with 500 ms: selections at 0, 200 and 400 ms each restart the timer, so one
    // exploration follows at 900 ms, for the last node.
    FExploreTimer.setSingleShot(true);
    FExploreTimer.setInterval(500);
    connect(&FExploreTimer, &QTimer::timeout, this, [this] { ExploreSelected(); });
    connect(FTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { SelectionMoved(current); });
    // Covers each way of closing the menu, including closing it without a choice.
    connect(FPopupMenu, &QMenu::aboutToHide, this, [this] { SetDropHighlight(QModelIndex()); });
}

TQivDirectoryNavigatorTreeView::~TQivDirectoryNavigatorTreeView()
{
    FExploreTimer.stop();
    if (FDragObject)
        delete FDragObject.data();
}

TQivDirectoryObject* TQivDirectoryNavigatorTreeView::Selected() const
{
    return FProxy->DirectoryOf(FTreeView->currentIndex());
}

TQivDirectoryContentObject* TQivDirectoryNavigatorTreeView::GetObjectAt(int X, int Y)
{
    return FProxy->DirectoryOf(FTreeView->indexAt(QPoint(X, Y)));
}

// Moves the highlight and repaints just the two nodes involved. The old index is copied before the
// assignment, otherwise it could no longer be repainted. An invalid index clears the highlight.
void TQivDirectoryNavigatorTreeView::SetDropHighlight(const QModelIndex& AIndex)
{
    const QModelIndex old = FDropHighlight;
    FDropHighlight = AIndex;
    if (old.isValid())
        FTreeView->update(old);
    if (AIndex.isValid())
        FTreeView->update(AIndex);
}

// Walks the path from its first directory down to the shown one, expanding each parent on the way,
// then makes the last node current. With nothing shown, the tree stays as it is.
void TQivDirectoryNavigatorTreeView::UpdatePosition()
{
    QIV_ASSERT_MSG(FContentViewer, "No ContentViewer assigned");
    IQivDirectoryContentViewer* viewer = MustViewer();
    TQivDirectoryObject* shown = viewer->GetDirectory();
    if (!shown)
        return;
    const QList<TQivDirectoryObject*> path = QivDirectoryPath(shown);
    TQivDirectoryTreeModel* model = path.first()->TreeModel();
    if (FProxy->TreeModel() != model)
        FProxy->setSourceModel(model);
    // Tells SelectionMoved that the coming change of the current node is not the user's. The scope
    // guard resets the flag even if an assertion or a fetch throws.
    FPositioning = true;
    auto done = qScopeGuard([this] { FPositioning = false; });
    QModelIndex current = FProxy->IndexOf(path.first());
    for (int i = 1; i < path.size(); ++i) {
        QModelIndex child = FProxy->IndexOf(path.at(i));
        // Subdirectories may not be loaded yet. They are fetched for the parent and the index is
        // asked for again; a node still missing then means that tree and controller disagree.
        if (!child.isValid()) {
            model->FetchDirectories(path.at(i - 1));
            child = FProxy->IndexOf(path.at(i));
        }
        QIV_ASSERT_MSG(child.isValid(), "Node does not exist in controller");
        FTreeView->expand(current);
        current = child;
    }
    FTreeView->setCurrentIndex(current);
    FTreeView->scrollTo(current);
}

void TQivDirectoryNavigatorTreeView::SelectionMoved(const QModelIndex& ACurrent)
{
    // Following the viewer is no choice of the user's: only the user's selection explores.
    if (FPositioning) {
        // Also drops a user's selection that is still waiting, because the viewer has moved
        // elsewhere in the meantime.
        FExploreTimer.stop();
        return;
    }
    TQivDirectoryObject* dir = FProxy->DirectoryOf(ACurrent);
    // Keeps a handle, as the directory may be freed before the delay runs out.
    FExploreTarget = dir ? dir->InterfacedContentObject() : nullptr;
    FExploreTimer.start();
}

// Runs when the delay is over; a directory freed meanwhile is skipped. The target is reset before
// the operation runs, since that can lead to a new selection.
void TQivDirectoryNavigatorTreeView::ExploreSelected()
{
    auto* dir = static_cast<TQivDirectoryObject*>(QivLiveObject(FExploreTarget));
    FExploreTarget.reset();
    if (!dir)
        return;
    // The directory's own Explore operation is preferred, passed as a copy so that handlers can
    // change it freely. Without one, a temporary operation of that name takes its place, so
    // exploring works for directories that do not list it.
    if (TQivDirectoryOperation* own = dir->Operations()->Find(QivDirectoryOperationExplore)) {
        TQivDirectoryOperation operation;
        own->AssignTo(&operation);
        operation.SetTag(own->Tag());
        DoObjectOperation(dir, &operation);
    } else {
        TQivDirectoryOperation temporary(QivDirectoryOperationExplore, QString());
        DoObjectOperation(dir, &temporary);
    }
}

// OnObjectOperation comes first and can take over the whole operation. Otherwise Explore moves the
// viewer, Delete goes to the directory controller, and any other name is left to the object
// itself.
void TQivDirectoryNavigatorTreeView::DoObjectOperation(TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation)
{
    bool handled = false;
    if (OnObjectOperation)
        OnObjectOperation(this, AnObject, Operation, handled);
    // Checked even when the handler has dealt with the operation, so a bound object with the wrong
    // interface is reported in either case.
    if (FContentViewer && !Viewer())
        throw Exception(QivWrongViewerInterfaceText);
    if (handled || !AnObject)
        return;
    IQivDirectoryContentViewer* viewer = Viewer();
    if (Operation->Name() == QivDirectoryOperationExplore) {
        // Exploring an object that is not a directory has no effect; the check also guards the
        // downcast.
        if (viewer && AnObject->IsDirectory())
            viewer->SetDirectory(static_cast<TQivDirectoryObject*>(AnObject));
    } else if (Operation->Name() == QivDirectoryOperationDelete) {
        if (viewer && viewer->GetDirectoryController())
            viewer->GetDirectoryController()->DeleteObject(AnObject);
    } else {
        AnObject->DoOperation(this, Operation);
    }
}

// Editing is allowed unless a content controller says otherwise; without a viewer or controller
// the answer stays true.
bool TQivDirectoryNavigatorTreeView::CanEditItem(const QModelIndex& AIndex)
{
    bool allow = true;
    if (TQivDirectoryObject* dir = FProxy->DirectoryOf(AIndex)) {
        if (FContentViewer) {
            IQivDirectoryContentViewer* viewer = MustViewer();
            if (auto controller = viewer->GetContentController())
                controller->CanEditObject(dir, allow);
        }
    }
    return allow;
}

void TQivDirectoryNavigatorTreeView::CommitRename(const QModelIndex& AIndex, const QString& AText)
{
    TQivDirectoryObject* dir = FProxy->DirectoryOf(AIndex);
    if (!dir)
        return;
    // SetCaption may cause the directory to be freed. The handle outlives it and tells whether dir
    // may still be passed to the controller.
    QivRef<IQivDirectoryContentObject> handle = dir->InterfacedContentObject();
    dir->SetCaption(AText);
    if (FContentViewer && handle->IsAlive()) {
        IQivDirectoryContentViewer* viewer = MustViewer();
        if (auto controller = viewer->GetContentController())
            controller->RenameObject(dir, AText);
    }
}

void TQivDirectoryNavigatorTreeView::ShowContextMenu(const QPoint& AViewportPoint)
{
    const QModelIndex index = FTreeView->indexAt(AViewportPoint);
    FPopupNode = index;
    TQivDirectoryObject* dir = FProxy->DirectoryOf(index);
    if (!dir)
        return;
    FObjectOperations.Clear();
    // The operations are copied into FObjectOperations, where ContextMenuClick finds the clicked
    // one by name.
    dir->Operations()->AssignTo(&FObjectOperations);
    FPopupMenu->clear();
    FPopupMenu->SetPopupObject(dir);
    TQivDirectoryContentViewerOperationsPopupMenu::AddOperationItems(FPopupMenu, &FObjectOperations,
                                                                     [this](QAction* item) { ContextMenuClick(item); });
    if (FPopupMenu->actions().isEmpty())
        return;
    SetDropHighlight(index);
    // PopupAt returns when the menu has closed, so the highlight marks the node for as long as the
    // menu is open.
    FPopupMenu->PopupAt(FTreeView->viewport()->mapToGlobal(AViewportPoint));
    SetDropHighlight(QModelIndex());
}

// Clicks have an effect only with an OnObjectOperation handler set. The operation is looked up by
// the name stored in the menu item and copied before it runs, as the list may be refilled by
// another menu.
void TQivDirectoryNavigatorTreeView::ContextMenuClick(QAction* AnItem)
{
    QIV_ASSERT(AnItem);
    if (!OnObjectOperation)
        return;
    TQivDirectoryOperation* found = FObjectOperations.Find(TQivDirectoryContentViewerOperationsPopupMenu::OperationName(AnItem));
    TQivDirectoryContentObject* dir = FPopupMenu->PopupObject();
    if (!found || !dir)
        return;
    TQivDirectoryOperation operation;
    found->AssignTo(&operation);
    operation.SetTag(found->Tag());
    DoObjectOperation(dir, &operation);
}

// OnStartDrag may supply the drag object; otherwise one is made for the pressed node. Only an
// object made here is deleted here after the drag.
void TQivDirectoryNavigatorTreeView::StartDrag()
{
    TQivDragControlObject* drag = nullptr;
    if (OnStartDrag)
        OnStartDrag(this, drag);
    bool own = false;
    TQivDirectoryObject* dir = FProxy->DirectoryOf(FDragNode);
    if (!drag && dir) {
        auto* nodes = new TQivDirectoryObjectDragObject(FTreeView, {QivGetAsyncShiftState(), FPressButton});
        nodes->Objects().append(dir->InterfacedContentObject());
        drag = nodes;
        own = true;
    }
    if (!drag)
        return;
    FDragObject = drag;
    auto* qdrag = new QDrag(FTreeView);
    qdrag->setMimeData(new TQivDragMimeData(drag));
    // exec runs an event loop in which the navigator itself can be deleted. The guarded pointer
    // shows this, and nothing of the object is touched afterwards.
    QPointer<TQivDirectoryNavigatorTreeView> self(this);
    qdrag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    if (!self)
        return;
    SetDropHighlight(QModelIndex());
    if (OnEndDrag) {
        const QPoint at = QCursor::pos();
        OnEndDrag(this, qdrag->target(), at.x(), at.y());
    }
    if (own && FDragObject)
        delete FDragObject.data();
    FDragObject = nullptr;
}

// OnDragDrop is asked first, for any source. After that only drags of directory objects count, and
// a drop beside the nodes ends without an operation.
void TQivDirectoryNavigatorTreeView::Drop(QObject* ASource, const QPoint& AViewportPoint)
{
    TQivShiftState shift = QivCurrentShiftState();
    bool handled = false;
    if (OnDragDrop)
        OnDragDrop(this, ASource, AViewportPoint.x(), AViewportPoint.y(), handled);
    auto* drag = qobject_cast<TQivDirectoryObjectDragObject*>(ASource);
    if (handled || !drag)
        return;
    // Handles are kept beside the object list because a drop menu may stay open for a while;
    // DropMenuClick fills the list anew from them.
    FDroppedHandles = drag->Objects();
    FDroppedObjects.Clear();
    for (const QivRef<IQivDirectoryContentObject>& handle : std::as_const(FDroppedHandles))
        FDroppedObjects.Add(handle->GetContentObject());
    const QModelIndex index = FTreeView->indexAt(AViewportPoint);
    TQivDirectoryObject* target = FProxy->DirectoryOf(index);
    FDropObjectsOperations.Clear();
    // A drop comes with the release of the button, so the current state may lack it. The drag's
    // own buttons are added to let a right-button drag still be recognised.
    shift.Buttons |= QivDragButtons(drag);
    if (!target)
        return;
    target->GetDropOperations(&FDropObjectsOperations, &FDroppedObjects, shift);
    switch (QivDecideDrop(shift.Buttons, FDropObjectsOperations)) {
    case TQivDropDecision::ShowMenu:
        FPopupMenu->clear();
        TQivDirectoryContentViewerOperationsPopupMenu::AddOperationItems(FPopupMenu, &FDropObjectsOperations,
                                                                         [this](QAction* item) { DropMenuClick(item); });
        if (FPopupMenu->actions().isEmpty())
            return;
        FPopupNode = index;
        FPopupMenu->SetPopupObject(target);
        SetDropHighlight(index);
        FPopupMenu->PopupAt(FTreeView->viewport()->mapToGlobal(AViewportPoint));
        SetDropHighlight(QModelIndex());
        break;
    case TQivDropDecision::RunDefault:
        // Passes the list's own operation, not a copy as in DropMenuClick.
        RunDropOperation(target, FDropObjectsOperations.Items(FDropObjectsOperations.IndexOfDefault()));
        break;
    case TQivDropDecision::NoButton: DebugWindow()->Print(QStringLiteral("Ingen musknapp")); break;
    }
}

// Completes a drop for which the user chose from the menu. The target comes from the menu's popup
// object, and nothing happens if it or the operation is no longer found.
void TQivDirectoryNavigatorTreeView::DropMenuClick(QAction* AnItem)
{
    QIV_ASSERT(AnItem);
    TQivDirectoryOperation* found =
        FDropObjectsOperations.Find(TQivDirectoryContentViewerOperationsPopupMenu::OperationName(AnItem));
    TQivDirectoryContentObject* target = FPopupMenu->PopupObject();
    if (!found || !target)
        return;
    TQivDirectoryOperation operation;
    found->AssignTo(&operation);
    operation.SetTag(found->Tag());
    // The dropped nodes as they are now: one freed meanwhile is named.
    FDroppedObjects.Clear();
    for (const QivRef<IQivDirectoryContentObject>& handle : std::as_const(FDroppedHandles))
        FDroppedObjects.Add(handle->GetContentObject());
    RunDropOperation(target, &operation);
}

// Common end of both drop paths. The target carries out the operation only if
// OnDropObjectOperation has not set handled.
void TQivDirectoryNavigatorTreeView::RunDropOperation(TQivDirectoryContentObject* ATarget, TQivDirectoryOperation* AnOperation)
{
    bool handled = false;
    if (OnDropObjectOperation)
        OnDropObjectOperation(this, ATarget, &FDroppedObjects, AnOperation, handled);
    if (!handled)
        ATarget->DoDropOperation(this, AnOperation, &FDroppedObjects);
}
