#pragma once
// The base control of every content viewer, the operations object every viewer uses for its
// popup menus, for running the operation chosen there and for drops, and the carrier that takes
// the program's drag objects through a Qt drag within the process.
#include "basis/QIV_Explorer.h"

#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

// What a drag-over handler is told.
enum TQivDragState { dsDragEnter, dsDragLeave, dsDragMove };

using TQivStartDragEvent = std::function<void(QObject* Sender, TQivDragControlObject*& ADragObject)>;
using TQivEndDragEvent = std::function<void(QObject* Sender, QObject* ATarget, int X, int Y)>;
using TQivDragOverEvent =
    std::function<void(QObject* Sender, QObject* ASource, int X, int Y, TQivDragState AState, bool& Accept)>;
using TQivMenuClickHandler = std::function<void(QAction* AnItem)>;

// Carries a drag object of the program through a QDrag. A drop target takes the drag object
// back with SourceOf; a drag from elsewhere is offered as the mime data itself.
class TQivDragMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit TQivDragMimeData(QObject* ADragObject);
    QObject* DragObject() const { return FDragObject; }
    // The drag object a drop brings: the program's own, else the mime data (a foreign drag).
    static QObject* SourceOf(const QMimeData* AData);
    static QString Format();
    // A drop target's drag events in an event filter: DragEnter and DragMove are accepted when
    // AAccepts takes the drag's source, a Drop is accepted and hands the source to ADrop. True for
    // those three events (handled), false for any other.
    static bool HandleDropEvent(QEvent* AEvent, const std::function<bool(QObject*)>& AAccepts,
                                const std::function<void(QObject*)>& ADrop);

private:
    QPointer<QObject> FDragObject;
};

// The popup menu of a viewer, with the node it is for (null when it concerns the selection as
// a whole). Each item carries the name of its operation and whether it is the default one.
class TQivDirectoryContentViewerOperationsPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TQivDirectoryContentViewerOperationsPopupMenu(QWidget* AParent = nullptr);
    // The node, or null (also when it has been freed meanwhile).
    TQivDirectoryContentObject* PopupObject() const { return QivLiveObject(FPopupObject); }
    void SetPopupObject(TQivDirectoryContentObject* ANode);
    // Adds one item per visible operation: caption, enabled, default (bold), and its name.
    static void AddOperationItems(QMenu* AMenu, TQivDirectoryOperations* AOperations, const TQivMenuClickHandler& AOnClick);
    static QString OperationName(QAction* AnItem);
    static bool IsDefault(QAction* AnItem);
    // The first top-level item marked default, or null.
    static QAction* DefaultItem(QMenu* AMenu);
    // Shows the menu at the screen point when it has any item; answers whether it did.
    bool PopupAt(const QPoint& AScreenPoint);

private:
    QivRef<IQivDirectoryContentObject> FPopupObject;
};

class IQivDirectoryContentViewerOperations : public virtual IInterface {
public:
    QIV_INTERFACE("{31769DF2-1F96-11D6-92A3-005004558D68}")
    virtual TQivDirectoryContentViewerOperationsPopupMenu* GetPopupMenu() = 0;
    virtual TQivDirectoryOperationDropObjectsEvent GetOnDropObjectOperation() = 0;
    virtual void SetOnDropObjectOperation(TQivDirectoryOperationDropObjectsEvent AValue) = 0;
    virtual TQivDirectoryDragDropEvent GetOnDragDrop() = 0;
    virtual void SetOnDragDrop(TQivDirectoryDragDropEvent AValue) = 0;
    virtual TQivOperationObjectEvent GetOnObjectOperation() = 0;
    virtual void SetOnObjectOperation(TQivOperationObjectEvent AValue) = 0;
    virtual TQivDirectoryOperations* GetObjectOperations() = 0;
    // Replaces the object operations with a copy of AValue.
    virtual void SetObjectOperations(TQivDirectoryOperations* AValue) = 0;
    virtual void BuildPopupMenu(TQivDirectoryOperations* AOperations, const TQivMenuClickHandler& AOnClick) = 0;
    virtual void DoDropOperationPopupMenuClick(QAction* Sender) = 0;
    virtual void DoObjectOperationPopupMenuClick(QAction* Sender) = 0;
    virtual void DoDropOperation(TQivDirectoryContentObject* AnObject, QObject* ADroppedObjects,
                                 TQivDirectoryOperation* AnOperation) = 0;
    // A drop on the control Sender at (X, Y) of Sender.
    virtual void DoDragDrop(QWidget* Sender, QObject* ASource, int X, int Y) = 0;
    virtual QObject* AsObject() = 0;
    virtual void Reset() = 0;
};

// The operations object of one viewer (its creator): popup menus built from operations, the
// running of the operation chosen, and the drop protocol.
class TQivDirectoryContentViewerOperationsImp : public QObject,
                                                public TInterfacedObject,
                                                public IQivDirectoryContentViewerOperations {
    Q_OBJECT
public:
    explicit TQivDirectoryContentViewerOperationsImp(QObject* ACreator);
    ~TQivDirectoryContentViewerOperationsImp() override;

    TQivDirectoryContentViewerOperationsPopupMenu* GetPopupMenu() override { return FPopupMenu; }
    TQivDirectoryOperationDropObjectsEvent GetOnDropObjectOperation() override { return FOnDropObjectOperation; }
    void SetOnDropObjectOperation(TQivDirectoryOperationDropObjectsEvent AValue) override { FOnDropObjectOperation = std::move(AValue); }
    TQivDirectoryDragDropEvent GetOnDragDrop() override { return FOnDragDrop; }
    void SetOnDragDrop(TQivDirectoryDragDropEvent AValue) override { FOnDragDrop = std::move(AValue); }
    TQivOperationObjectEvent GetOnObjectOperation() override { return FOnObjectOperation; }
    void SetOnObjectOperation(TQivOperationObjectEvent AValue) override { FOnObjectOperation = std::move(AValue); }
    TQivDirectoryOperations* GetObjectOperations() override { return &FObjectOperations; }
    void SetObjectOperations(TQivDirectoryOperations* AValue) override;
    void BuildPopupMenu(TQivDirectoryOperations* AOperations, const TQivMenuClickHandler& AOnClick) override;
    void DoDropOperationPopupMenuClick(QAction* Sender) override;
    void DoObjectOperationPopupMenuClick(QAction* Sender) override;
    void DoDropOperation(TQivDirectoryContentObject* AnObject, QObject* ADroppedObjects,
                         TQivDirectoryOperation* AnOperation) override;
    void DoDragDrop(QWidget* Sender, QObject* ASource, int X, int Y) override;
    QObject* AsObject() override { return this; }
    void Reset() override;

    // The drop operations of the last drop, and its nodes.
    TQivDirectoryOperations* DropOperations() { return &FDropObjectsOperations; }
    TQivDirectoryContentObjectList* DroppedObjects() { return &FDroppedObjects; }

private:
    // The nodes of the last drop that still live, refilled from their handles.
    TQivDirectoryContentObjectList* LiveDroppedObjects();

    QPointer<QObject> FCreator;
    TQivDirectoryContentViewerOperationsPopupMenu* FPopupMenu;
    TQivDirectoryOperations FObjectOperations;
    QPointer<QObject> FDroppedObject;
    TQivDirectoryContentObjectList FDroppedObjects;
    TQivDirectoryContentInterfaceList FDroppedHandles;
    TQivDirectoryOperations FDropObjectsOperations;
    TQivDirectoryOperationDropObjectsEvent FOnDropObjectOperation;
    TQivDirectoryDragDropEvent FOnDragDrop;
    TQivOperationObjectEvent FOnObjectOperation;
};

// The base control of content viewers. It keeps its selection as weak handles: a node that goes
// leaves the selection at once, and an operation on the selection never reaches a freed node.
class TQivDirectoryContentViewer : public QWidget, public IQivDirectoryContentViewer {
    Q_OBJECT
public:
    explicit TQivDirectoryContentViewer(QWidget* AParent = nullptr);
    ~TQivDirectoryContentViewer() override;

    // IQivDirectoryContentBasicViewer
    TQivDirectoryContentObject* GetObjectAt(int X, int Y) override { return nullptr; }
    void DoObjectOperation(TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation) override;
    void DoOperation(TQivDirectoryOperation* Operation) override;

    // IQivDirectoryContentViewer
    TQivOperationEvent GetOnOperation() override { return FOnOperation; }
    void SetOnOperation(TQivOperationEvent AValue) override { FOnOperation = std::move(AValue); }
    TQivNotifyEvent GetOnDirectoryChanged() override { return FOnDirectoryChanged; }
    void SetOnDirectoryChanged(TQivNotifyEvent AValue) override { FOnDirectoryChanged = std::move(AValue); }
    QivRef<IQivDirectoryContentController> GetContentController() override { return FContentController; }
    void SetContentController(const QivRef<IQivDirectoryContentController>& AValue) override;
    void SetDirectoryController(TQivDirectoryController* AValue) override;
    TQivDirectoryController* GetDirectoryController() override { return FDirectoryController; }
    void RegisterNavigator(QObject* ANavigator) override;
    void UnRegisterNavigator(QObject* ANavigator) override;
    TQivDirectoryContentObject* GetSelectedObjects(int AIndex) override;
    TQivDirectoryObject* GetDirectory() override;
    void SetDirectory(TQivDirectoryObject* AValue) override;
    void UpdateObject(TQivDirectoryContentObject* AnObject) override {}
    void RefreshNavigators(TQivDirectoryObject* AnObject, TQivContentChange AChange) override;
    void RemoveObject(TQivDirectoryContentObject* AnObject) override;
    void AddObject(TQivDirectoryContentObject* AnObject) override {}
    void Reload() override {}
    void UpdateNavigators() override;

    virtual void ClearSelection();
    int CountSelected() const { return FSelected.size(); }
    TQivDirectoryContentObject* Selected(int AIndex) { return GetSelectedObjects(AIndex); }
    // The selection as handles, in selection order (a copy, safe to walk while nodes go).
    TQivDirectoryContentInterfaceList SelectedHandles() const { return FSelected; }
    TQivDirectoryObject* Directory() { return GetDirectory(); }
    TQivDirectoryController* DirectoryController() { return FDirectoryController; }
    int NavigatorCount() const;

    TQivDirectoryFilterEvent OnDisplayFilter() const { return FOnDisplayFilter; }
    // Stores the filter and reloads.
    void SetOnDisplayFilter(TQivDirectoryFilterEvent AValue);

    QivRef<IQivDirectoryContentViewerOperations> Operations() const { return FOperations; }
    TQivDirectoryContentViewerOperationsPopupMenu* PopupMenu() const { return FOperations->GetPopupMenu(); }
    TQivDirectoryOperations* ObjectOperations() const { return FOperations->GetObjectOperations(); }
    void SetOnDropObjectOperation(TQivDirectoryOperationDropObjectsEvent AValue) { FOperations->SetOnDropObjectOperation(std::move(AValue)); }
    void SetOnDragDrop(TQivDirectoryDragDropEvent AValue) { FOperations->SetOnDragDrop(std::move(AValue)); }
    void SetOnObjectOperation(TQivOperationObjectEvent AValue) { FOperations->SetOnObjectOperation(std::move(AValue)); }
    TQivOperationObjectEvent OnObjectOperation() const { return FOperations->GetOnObjectOperation(); }

protected:
    // The viewer shows nothing any more.
    virtual void ContentControllerLost() {}
    // Keeps the selection list in step with the control: newly selected nodes are appended
    // once, unselected ones taken out.
    void SelectionAdded(const QList<TQivDirectoryContentObject*>& ANodes);
    void SelectionRemoved(const QList<TQivDirectoryContentObject*>& ANodes);
    bool IsSelected(TQivDirectoryContentObject* ANode) const;
    // Fills the operations object's object operations with what every selected node offers: a
    // copy of the first selected node's operations, intersected with each further one's in
    // selection order. False when no selected node lives.
    bool MergeSelectedOperations();

    QivRef<IQivDirectoryContentViewerOperations> FOperations;
    QivRef<IQivDirectoryContentController> FContentController;
    QPointer<TQivDirectoryController> FDirectoryController;
    QList<QPointer<QObject>> FNavigators;
    TQivNotifyEvent FOnDirectoryChanged;
    TQivOperationEvent FOnOperation;
    TQivDirectoryFilterEvent FOnDisplayFilter;

private:
    TQivDirectoryContentInterfaceList FSelected;
    QHash<const IQivDirectoryContentObject*, bool> FSelectedSet;
};
