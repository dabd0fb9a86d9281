/*
 * Holds the shared parts of the content viewers: drag data that carries an object, menus built
 * from operation lists, the handling of menu clicks and drops, and the viewer base that ties
 * selection, controllers and navigators together. An operation becomes a menu item with its name
 * stored on it; a click finds it again by that name and sends a copy through the creating viewer
 * to a handler or the controller. Nodes are remembered by handle, not by pointer, since they can
 * be freed while a menu is open or a selection stands.
 */
#include "basis/widgets/QIV_ExplorerViewer.h"

#include "basis/L1DebugWindow.h"

#include <QAction>
#include <QDropEvent>

namespace {

// Property names that link AddOperationItems, which writes them, to OperationName and IsDefault,
// which read them back from an item.
const char* const kOperationNameProperty = "qivOperationName";
const char* const kDefaultProperty = "qivDefault";

} // namespace

// ---------------------------------------------------------------------------------------------
// TQivDragMimeData

TQivDragMimeData::TQivDragMimeData(QObject* ADragObject) : FDragObject(ADragObject)
{
    // Gives the drag a format that can be recognised. The dragged object itself travels in
    // FDragObject and not in the bytes, so it can be reached only within this process.
    setData(Format(), QByteArray());
}

QString TQivDragMimeData::Format()
{
    return QStringLiteral("application/x-kolvane-drag");
}

// Returns the dragged object for data made here, and the mime data itself for data from elsewhere
// or when the object is gone. Callers must therefore test the result with qobject_cast before
// treating it as a certain kind of drag.
QObject* TQivDragMimeData::SourceOf(const QMimeData* AData)
{
    if (auto* ours = qobject_cast<const TQivDragMimeData*>(AData))
        if (ours->FDragObject)
            return ours->FDragObject;
    return const_cast<QMimeData*>(AData);
}

// Lets a widget pass its events through with two callbacks. The result tells whether the event was
// a drag event, not whether the drag was accepted: a refused move also returns true, and the
// caller should process the event further only on false.
bool TQivDragMimeData::HandleDropEvent(QEvent* AEvent, const std::function<bool(QObject*)>& AAccepts,
                                       const std::function<void(QObject*)>& ADrop)
{
    switch (AEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events derive from QDropEvent in Qt, so one cast serves both.
        auto* e = static_cast<QDropEvent*>(AEvent);
        if (AAccepts(SourceOf(e->mimeData())))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(AEvent);
        // Accepted before ADrop runs, so the event is settled even if the drop opens a menu and
        // takes long. AAccepts is not asked again here.
        e->acceptProposedAction();
        ADrop(SourceOf(e->mimeData()));
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryContentViewerOperationsPopupMenu

TQivDirectoryContentViewerOperationsPopupMenu::TQivDirectoryContentViewerOperationsPopupMenu(QWidget* AParent)
    : QMenu(AParent)
{
}

// Keeps the node's handle, so the menu holds no bare pointer to a node that may be freed while it
// is open. Null clears it.
void TQivDirectoryContentViewerOperationsPopupMenu::SetPopupObject(TQivDirectoryContentObject* ANode)
{
    FPopupObject = ANode ? ANode->InterfacedContentObject() : nullptr;
}

// Appends to the menu without clearing it, so callers that want a fresh menu clear it first.
// Hidden operations are left out and a caption of "-" becomes a separator: of three operations,
// one ordinary, one hidden and one with "-", the menu gets one action and one separator.
void TQivDirectoryContentViewerOperationsPopupMenu::AddOperationItems(QMenu* AMenu, TQivDirectoryOperations* AOperations,
                                                                      const TQivMenuClickHandler& AOnClick)
{
    if (!AOperations)
        return;
    for (int i = 0; i < AOperations->Count(); ++i) {
        TQivDirectoryOperation* op = AOperations->Items(i);
        if (!op->Visible())
            continue;
        QAction* item = nullptr;
        if (op->Caption() == QLatin1String("-")) {
            item = AMenu->addSeparator();
        } else {
            item = AMenu->addAction(op->Caption());
            // Bold type marks the default operation for the user; kDefaultProperty below marks it
            // for the code.
            if (op->Default()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
        }
        item->setEnabled(op->Enabled());
        // The name is stored, not the operation's address, so a click stays harmless to look up
        // after the list has been refilled.
        item->setProperty(kOperationNameProperty, op->Name());
        item->setProperty(kDefaultProperty, op->Default());
        // The handler is copied into the connection, and the item is its context, so the
        // connection ends when the menu deletes the item.
        if (AOnClick)
            QObject::connect(item, &QAction::triggered, item, [item, AOnClick] { AOnClick(item); });
    }
}

// Gives an empty name for a null item, so callers can go straight to a lookup.
QString TQivDirectoryContentViewerOperationsPopupMenu::OperationName(QAction* AnItem)
{
    return AnItem ? AnItem->property(kOperationNameProperty).toString() : QString();
}

bool TQivDirectoryContentViewerOperationsPopupMenu::IsDefault(QAction* AnItem)
{
    return AnItem && AnItem->property(kDefaultProperty).toBool();
}

// The first marked item wins if several operations are defaults; null means there is none.
QAction* TQivDirectoryContentViewerOperationsPopupMenu::DefaultItem(QMenu* AMenu)
{
    for (QAction* item : AMenu->actions())
        if (IsDefault(item))
            return item;
    return nullptr;
}

// Blocks until the menu is closed, and click handlers have a chance to run before it returns. An
// empty menu is not shown and gives false.
bool TQivDirectoryContentViewerOperationsPopupMenu::PopupAt(const QPoint& AScreenPoint)
{
    if (actions().isEmpty())
        return false;
    exec(AScreenPoint);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryContentViewerOperationsImp

TQivDirectoryContentViewerOperationsImp::TQivDirectoryContentViewerOperationsImp(QObject* ACreator)
    : FCreator(ACreator), FPopupMenu(new TQivDirectoryContentViewerOperationsPopupMenu)
{
}

TQivDirectoryContentViewerOperationsImp::~TQivDirectoryContentViewerOperationsImp()
{
    // The menu was created without a parent, so nothing else deletes it.
    delete FPopupMenu;
    DebugWindow()->Print(QStringLiteral("Operations dør"));
}

void TQivDirectoryContentViewerOperationsImp::SetObjectOperations(TQivDirectoryOperations* AValue)
{
    // Clearing first would empty the source when the list is assigned to itself. Null leaves the
    // list empty.
    if (AValue == &FObjectOperations)
        return;
    FObjectOperations.Clear();
    if (AValue)
        AValue->AssignTo(&FObjectOperations);
}

// Empties menu, popup object and operations together, so that no later click finds a node or an
// operation from the former menu.
void TQivDirectoryContentViewerOperationsImp::Reset()
{
    FPopupMenu->clear();
    FPopupMenu->SetPopupObject(nullptr);
    FObjectOperations.Clear();
}

// Replaces the menu's items, but leaves the popup object alone; the caller sets that separately.
void TQivDirectoryContentViewerOperationsImp::BuildPopupMenu(TQivDirectoryOperations* AOperations,
                                                            const TQivMenuClickHandler& AOnClick)
{
    FPopupMenu->clear();
    TQivDirectoryContentViewerOperationsPopupMenu::AddOperationItems(FPopupMenu, AOperations, AOnClick);
}

// Finds the clicked operation by name and passes it to the viewer that created this object.
// Without an OnObjectOperation handler the click has no effect.
void TQivDirectoryContentViewerOperationsImp::DoObjectOperationPopupMenuClick(QAction* Sender)
{
    QIV_ASSERT(Sender);
    if (!FOnObjectOperation)
        return;
    TQivDirectoryOperation* found =
        FObjectOperations.Find(TQivDirectoryContentViewerOperationsPopupMenu::OperationName(Sender));
    if (!found)
        return;
    // The operation runs on a copy: the menu and its operations may be rebuilt meanwhile.
    TQivDirectoryOperation operation;
    found->AssignTo(&operation);
    operation.SetTag(found->Tag());
    auto* creator = dynamic_cast<IQivDirectoryContentBasicViewer*>(FCreator.data());
    if (!creator)
        return;
    // With a popup object the operation concerns that one node. Without one it goes to the viewer
    // as a whole, whose DoOperation then also covers the selected nodes.
    if (TQivDirectoryContentObject* node = FPopupMenu->PopupObject())
        creator->DoObjectOperation(node, &operation);
    else
        creator->DoOperation(&operation);
}

// Fills FDroppedObjects anew from the stored handles and returns that same member, so the result
// holds only until the next call or drop. No handle is filtered out here; each is asked for its
// object.
TQivDirectoryContentObjectList* TQivDirectoryContentViewerOperationsImp::LiveDroppedObjects()
{
    FDroppedObjects.Clear();
    for (const QivRef<IQivDirectoryContentObject>& handle : std::as_const(FDroppedHandles))
        FDroppedObjects.Add(handle->GetContentObject());
    return &FDroppedObjects;
}

void TQivDirectoryContentViewerOperationsImp::DoDropOperationPopupMenuClick(QAction* Sender)
{
    QIV_ASSERT(Sender);
    TQivDirectoryOperation* found =
        FDropObjectsOperations.Find(TQivDirectoryContentViewerOperationsPopupMenu::OperationName(Sender));
    if (!found)
        return;
    TQivDirectoryOperation operation;
    found->AssignTo(&operation);
    operation.SetTag(found->Tag());
    // FDroppedObject is set for a source that is not a drag of directory objects. Otherwise the
    // node list is rebuilt from the handles, because time has passed since the menu opened.
    QObject* dropped = FDroppedObject ? FDroppedObject.data() : static_cast<QObject*>(LiveDroppedObjects());
    DoDropOperation(FPopupMenu->PopupObject(), dropped, &operation);
}

// Common end for a menu choice and a default drop. A missing target, as after a drop on empty
// space, is only logged. Otherwise the handler is asked first, and the target does the work if
// handled stays false.
void TQivDirectoryContentViewerOperationsImp::DoDropOperation(TQivDirectoryContentObject* AnObject, QObject* ADroppedObjects,
                                                              TQivDirectoryOperation* AnOperation)
{
    if (!AnObject) {
        DebugWindow()->Print(QStringLiteral("Ingen objekt"));
        return;
    }
    bool handled = false;
    if (FOnDropObjectOperation)
        FOnDropObjectOperation(this, AnObject, ADroppedObjects, AnOperation, handled);
    if (!handled)
        AnObject->DoDropOperation(FCreator, AnOperation, ADroppedObjects);
}

// Takes a drop from start to end: handler, target, dropped objects, allowed operations, then a
// menu or the default operation. X and Y are relative to Sender and go unchanged to the handler
// and to GetObjectAt; only the menu needs the screen position. Without a Sender they are taken as
// screen coordinates.
void TQivDirectoryContentViewerOperationsImp::DoDragDrop(QWidget* Sender, QObject* ASource, int X, int Y)
{
    TQivShiftState shift = QivCurrentShiftState();
    bool handled = false;
    const QPoint screen = Sender ? Sender->mapToGlobal(QPoint(X, Y)) : QPoint(X, Y);
    if (FOnDragDrop) {
        FOnDragDrop(this, ASource, X, Y, handled);
        if (handled)
            return;
    }
    // The button has been released by the time of the drop, so those recorded in the drag are
    // added to the current state before the decision.
    shift.Buttons |= QivDragButtons(ASource);
    TQivDirectoryContentObject* target = nullptr;
    if (auto* creator = dynamic_cast<IQivDirectoryContentBasicViewer*>(FCreator.data()))
        target = creator->GetObjectAt(X, Y);
    // Set before the menu can open, since DoDropOperationPopupMenuClick takes its target from
    // there.
    FPopupMenu->SetPopupObject(target);
    FDropObjectsOperations.Clear();
    QObject* dropped = nullptr;
    if (auto* drag = qobject_cast<TQivDirectoryObjectDragObject*>(ASource)) {
        // A drag of directory objects is kept as handles and any other source as the object
        // itself. Each branch clears what the other one uses, so a menu click cannot pick up the
        // source of an earlier drop.
        FDroppedHandles = drag->Objects();
        FDroppedObject = nullptr;
        dropped = LiveDroppedObjects();
    } else {
        FDroppedHandles.clear();
        FDroppedObjects.Clear();
        FDroppedObject = ASource;
        dropped = ASource;
    }
    // Without a target the operation list stays empty, and the decision below is made on that
    // empty list.
    if (target)
        target->GetDropOperations(&FDropObjectsOperations, dropped, shift);
    switch (QivDecideDrop(shift.Buttons, FDropObjectsOperations)) {
    case TQivDropDecision::ShowMenu:
        BuildPopupMenu(&FDropObjectsOperations, [this](QAction* item) { DoDropOperationPopupMenuClick(item); });
        FPopupMenu->PopupAt(screen);
        break;
    case TQivDropDecision::RunDefault: {
        TQivDirectoryOperation* operation = FDropObjectsOperations.Items(FDropObjectsOperations.IndexOfDefault());
        DoDropOperation(target, dropped, operation);
        break;
    }
    case TQivDropDecision::NoButton: break;
    }
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryContentViewer

TQivDirectoryContentViewer::TQivDirectoryContentViewer(QWidget* AParent)
    : QWidget(AParent), FOperations(std::make_shared<TQivDirectoryContentViewerOperationsImp>(this))
{
}

TQivDirectoryContentViewer::~TQivDirectoryContentViewer()
{
    // The navigators are told first, so that they drop their pointer and do not call back into a
    // viewer that is being destroyed. Going backwards keeps the remaining indexes right should an
    // entry be removed on the way.
    for (int i = FNavigators.size() - 1; i >= 0; --i)
        if (auto* navigator = dynamic_cast<IQivDirectoryNavigator*>(FNavigators.at(i).data()))
            navigator->ViewerGone();
    FNavigators.clear();
    // The controllers must forget this viewer before it is gone, or they would go on calling it.
    if (FDirectoryController)
        FDirectoryController->UnRegisterContentViewer(this);
    if (FContentController)
        FContentController->UnRegisterContentViewer(this);
    FContentController.reset();
    FSelected.clear();
    FSelectedSet.clear();
}

// Changes the directory shown by changing its controller. There is no test for the same
// controller, so setting it again also clears the selection, registers anew and fires
// FOnDirectoryChanged; SetDirectory makes that test itself.
void TQivDirectoryContentViewer::SetContentController(const QivRef<IQivDirectoryContentController>& AValue)
{
    DebugWindow()->Print(QStringLiteral("Setter ContentController"));
    // The selection belongs to the directory shown so far.
    ClearSelection();
    // A reference of its own to the old controller, so it can still be used whatever happens to
    // FContentController while it lets go of the viewer.
    QivRef<IQivDirectoryContentController> old = FContentController;
    if (old)
        old->UnRegisterContentViewer(this);
    // Assigned before registering, so that calls made back into the viewer during registration
    // already see the new controller.
    FContentController = AValue;
    if (AValue)
        AValue->RegisterContentViewer(this);
    else
        ContentControllerLost();
    if (FOnDirectoryChanged)
        FOnDirectoryChanged(this);
    DebugWindow()->Print(QStringLiteral("Har satt ContentController"));
}

void TQivDirectoryContentViewer::SetDirectoryController(TQivDirectoryController* AValue)
{
    if (FDirectoryController)
        FDirectoryController->UnRegisterContentViewer(this);
    FDirectoryController = AValue;
    if (AValue)
        AValue->RegisterContentViewer(this);
}

// A navigator already in the list is not added twice, so it gets each update once. Registering
// does not update its position.
void TQivDirectoryContentViewer::RegisterNavigator(QObject* ANavigator)
{
    for (const QPointer<QObject>& known : std::as_const(FNavigators))
        if (known == ANavigator)
            return;
    FNavigators.append(ANavigator);
}

// Also sweeps out entries whose navigator has been deleted without unregistering.
void TQivDirectoryContentViewer::UnRegisterNavigator(QObject* ANavigator)
{
    FNavigators.removeIf([ANavigator](const QPointer<QObject>& p) { return !p || p == ANavigator; });
}

// Counts only navigators that still exist: a list of three with one deleted gives 2.
int TQivDirectoryContentViewer::NavigatorCount() const
{
    int n = 0;
    for (const QPointer<QObject>& p : FNavigators)
        if (p)
            ++n;
    return n;
}

// An index out of range is passed on as a default handle, not as an error.
TQivDirectoryContentObject* TQivDirectoryContentViewer::GetSelectedObjects(int AIndex)
{
    return QivLiveObject(FSelected.value(AIndex));
}

TQivDirectoryObject* TQivDirectoryContentViewer::GetDirectory()
{
    return FContentController ? FContentController->GetCurrentDirectory() : nullptr;
}

// The selection is cleared even when the directory is already shown, but in that case the
// controller is not set again and FOnDirectoryChanged does not fire. Null takes the controller
// away.
void TQivDirectoryContentViewer::SetDirectory(TQivDirectoryObject* AValue)
{
    DebugWindow()->Print(QStringLiteral("Setter katalog"));
    ClearSelection();
    if (!AValue) {
        SetContentController(nullptr);
    } else {
        QivRef<IQivDirectoryContentController> controller = AValue->GetContentController();
        if (controller != FContentController)
            SetContentController(controller);
    }
    DebugWindow()->Print(QStringLiteral("Har satt katalog"));
}

void TQivDirectoryContentViewer::RefreshNavigators(TQivDirectoryObject* AnObject, TQivContentChange AChange)
{
    // Works on a copy, because a navigator may register or unregister others while it is called.
    // One deleted during the loop reads as null and is skipped.
    const QList<QPointer<QObject>> navigators = FNavigators;
    for (const QPointer<QObject>& p : navigators)
        if (auto* navigator = dynamic_cast<IQivDirectoryNavigator*>(p.data()))
            navigator->RefreshObject(AnObject, AChange);
}

void TQivDirectoryContentViewer::UpdateNavigators()
{
    // Copied for the same reason as in RefreshNavigators: a position update may change the list.
    const QList<QPointer<QObject>> navigators = FNavigators;
    for (const QPointer<QObject>& p : navigators)
        if (auto* navigator = dynamic_cast<IQivDirectoryNavigator*>(p.data()))
            navigator->UpdatePosition();
}

void TQivDirectoryContentViewer::RemoveObject(TQivDirectoryContentObject* AnObject)
{
    if (AnObject)
        SelectionRemoved({AnObject});
}

// FSelected keeps the order of selection and FSelectedSet answers quickly whether a node is in it.
// Both must change together, here and in the two methods that add and remove.
void TQivDirectoryContentViewer::ClearSelection()
{
    FSelected.clear();
    FSelectedSet.clear();
}

bool TQivDirectoryContentViewer::IsSelected(TQivDirectoryContentObject* ANode) const
{
    return ANode && FSelectedSet.contains(ANode->InterfacedContentObject().get());
}

// Appends in the given order and skips null and nodes already selected, also repeats within
// ANodes: with A selected, adding B, A, B gives A, B.
void TQivDirectoryContentViewer::SelectionAdded(const QList<TQivDirectoryContentObject*>& ANodes)
{
    for (TQivDirectoryContentObject* node : ANodes) {
        if (!node)
            continue;
        QivRef<IQivDirectoryContentObject> handle = node->InterfacedContentObject();
        if (FSelectedSet.contains(handle.get()))
            continue;
        FSelectedSet.insert(handle.get(), true);
        FSelected.append(handle);
    }
}

// Removes from the set first and then filters the list once against it, however many nodes are
// given. From A, B, C, removing B and an unselected D leaves A, C; if none of the nodes was
// selected, the list is not touched.
void TQivDirectoryContentViewer::SelectionRemoved(const QList<TQivDirectoryContentObject*>& ANodes)
{
    bool any = false;
    for (TQivDirectoryContentObject* node : ANodes)
        if (node && FSelectedSet.remove(node->InterfacedContentObject().get()))
            any = true;
    if (!any)
        return;
    FSelected.removeIf([this](const QivRef<IQivDirectoryContentObject>& h) { return !FSelectedSet.contains(h.get()); });
}

// Starts with the operations of the first node that still exists and intersects them with those of
// each further one. The result lands directly in the list that menu clicks search. False means
// that no selected node is left, and the list then keeps its former content.
bool TQivDirectoryContentViewer::MergeSelectedOperations()
{
    TQivDirectoryOperations* merged = FOperations->GetObjectOperations();
    bool first = true;
    for (const QivRef<IQivDirectoryContentObject>& handle : SelectedHandles()) {
        TQivDirectoryContentObject* node = QivLiveObject(handle);
        if (!node)
            continue;
        if (first) {
            node->Operations()->AssignTo(merged);
            first = false;
        } else {
            merged->IntersectWith(*node->Operations());
        }
    }
    return !first;
}

// Reloads at once, so the new filter also applies to what is already shown.
void TQivDirectoryContentViewer::SetOnDisplayFilter(TQivDirectoryFilterEvent AValue)
{
    FOnDisplayFilter = std::move(AValue);
    Reload();
}

// The handler can replace the controller's part only: the operation is run on the selected nodes
// even when handled is true.
void TQivDirectoryContentViewer::DoOperation(TQivDirectoryOperation* Operation)
{
    bool handled = false;
    if (FOnOperation)
        FOnOperation(this, Operation, handled);
    if (!handled)
        if (QivRef<IQivDirectoryContentController> controller = FContentController)
            controller->DoOperation(this, Operation);
    // Then on every node still selected, the last selected first; nodes freed meanwhile are
    // skipped.
    const TQivDirectoryContentInterfaceList selected = FSelected;
    // The selection was copied after the handler and controller had run, so their changes to it
    // count, while changes made by the operations in this loop do not disturb it.
    for (int i = selected.size() - 1; i >= 0; --i)
        if (TQivDirectoryContentObject* node = QivLiveObject(selected.at(i)))
            DoObjectOperation(node, Operation);
}

// The handler is held in a local copy during the call, so replacing it from inside is possible. If
// it leaves handled false, the controller does the work; without a controller nothing happens.
void TQivDirectoryContentViewer::DoObjectOperation(TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation)
{
    bool handled = false;
    if (TQivOperationObjectEvent event = FOperations->GetOnObjectOperation())
        event(this, AnObject, Operation, handled);
    if (!handled)
        if (QivRef<IQivDirectoryContentController> controller = FContentController)
            controller->DoObjectOperation(this, AnObject, Operation);
}
