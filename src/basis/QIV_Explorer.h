#pragma once
// The explorer framework's tree: directories that hold sub-directories and other content, the
// content objects themselves (saved lists, reports, tools in the shell's subclasses), their
// operations, the weak handles through which others refer to nodes that may be freed, the
// content and directory controllers that connect a tree with the viewers showing it, the
// interfaces every content viewer and navigator offers, and the drag object of dragged nodes.
//
// Nothing here is a widget. The widgets (list viewer, navigators, explorer window, dialogs)
// stand on top of it; the item model that every view of one tree shares is QIV_ExplorerModel.
// Everything runs on the GUI thread.
#include "basis/QIV_Basis.h"
#include "platform/common/QivInterface.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TImageList;
class TQivDirectoryContentObject;
class TQivDirectoryObject;
class TQivDirectoryController;
class TQivDirectoryContentController;
class TQivDirectoryOperation;
class TQivDirectoryOperations;
class TQivDirectoryTreeModel;

// What changed about a node.
enum TQivContentChange { uccCaption, uccNew, uccRemove, uccImage };

// What the nodes of a tree tell the item model that shows it (TQivDirectoryTreeModel,
// QIV_ExplorerModel), around every change of a directory's lists. The nodes know the model by
// this side only; the model is made by TQivDirectoryObject::TreeModel, defined with it.
class IQivDirectoryTreeWatcher {
public:
    virtual ~IQivDirectoryTreeWatcher() = default;
    virtual void BeforeAdd(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject) = 0;
    virtual void AfterAdd(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject) = 0;
    virtual void BeforeRemove(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject, int AListIndex) = 0;
    virtual void AfterRemove(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject) = 0;
    virtual void NodeChanged(TQivDirectoryContentObject* ANode) = 0;
    // Shows what was added to the lists the model already shows (after a load).
    virtual void ShowAdded(TQivDirectoryObject* ADirectory) = 0;
    // Stops showing the directory's list of that kind (all of it at once).
    virtual void HideList(TQivDirectoryObject* ADirectory, bool ADirectories) = 0;
    // The directory is being freed: its rows go at once.
    virtual void HideChildren(TQivDirectoryObject* ADirectory) = 0;
    // The root is being freed.
    virtual void RootGone() = 0;
};

// The texts of the framework.
inline const QString QivObjectGoneText = QStringLiteral("Objektet eksisterer ikke lenger");
inline const QString QivWrongViewerInterfaceText = QStringLiteral("Fremviser støtter ikke det riktige grensesnittet");

// The operation names the framework itself acts on.
inline const QString QivDirectoryOperationExplore = QStringLiteral("QivDirectoryOperationExplore");
inline const QString QivDirectoryOperationDelete = QStringLiteral("QivDirectoryOperationDelete");
inline const QString QivDirectoryOperationOpen = QStringLiteral("QivDirectoryOperationOpen");
inline const QString QivDirectoryOperationSelect = QStringLiteral("QivDirectoryOperationSelect");

// Modifier keys and mouse buttons, as a drag or a drop sees them.
struct TQivShiftState {
    Qt::KeyboardModifiers Keys;
    Qt::MouseButtons Buttons;
    bool operator==(const TQivShiftState&) const = default;
};
// The keys and buttons held now.
TQivShiftState QivCurrentShiftState();

// ---------------------------------------------------------------------------------------------
// Events (Handled starts False; set, it stops the framework's own handling)

using TQivNotifyEvent = std::function<void(QObject* Sender)>;
using TQivOperationEvent = std::function<void(QObject* Sender, TQivDirectoryOperation* Operation, bool& Handled)>;
using TQivOperationObjectEvent = std::function<void(QObject* Sender, TQivDirectoryContentObject* AnObject,
                                                    TQivDirectoryOperation* Operation, bool& Handled)>;
using TQivDirectoryDragDropEvent = std::function<void(QObject* Sender, QObject* Source, int X, int Y, bool& Handled)>;
using TQivDirectoryOperationDropObjectsEvent =
    std::function<void(QObject* Sender, TQivDirectoryContentObject* AnObject, QObject* DroppedObjects,
                       TQivDirectoryOperation* Operation, bool& Handled)>;
// Whether a content node is listed (directories always are).
using TQivDirectoryFilterEvent = std::function<void(QObject* Sender, TQivDirectoryContentObject* AnObject, bool& Display)>;

// A display filter of the explorer's filter list.
class TQivDirectoryFilter {
public:
    TQivDirectoryFilter() = default;
    TQivDirectoryFilter(const QString& ACaption, TQivDirectoryFilterEvent AOnFilter)
        : FCaption(ACaption), FOnFilter(std::move(AOnFilter))
    {
    }
    virtual ~TQivDirectoryFilter() = default;
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& AValue) { FCaption = AValue; }
    const TQivDirectoryFilterEvent& OnFilter() const { return FOnFilter; }
    void SetOnFilter(TQivDirectoryFilterEvent AValue) { FOnFilter = std::move(AValue); }

protected:
    QString FCaption;
    TQivDirectoryFilterEvent FOnFilter;
};

// A filter that shows the saved lists of one table: the window whose objects are to be saved
// tells it its table.
class IQivDirectoryFilterOfTable {
public:
    virtual ~IQivDirectoryFilterOfTable() = default;
    virtual int TableId() const = 0;
    virtual void SetTableId(int AValue) = 0;
};

using TQivDirectorySelectObjectEvent =
    std::function<void(QObject* Sender, TQivDirectoryContentObject* AnObject, bool Selected)>;
// The last word on the merged operations of a selection before its menu is built.
using TBuildObjectOperationListEvent = std::function<void(QObject* Sender, TQivDirectoryOperations* AnOperationList)>;

// ---------------------------------------------------------------------------------------------
// Operations

// A named command of a node or a viewer. Name is what handlers compare (exactly, with letter
// case); Caption "-" makes a separator; Default is bold in menus and runs on a double click and
// on a plain left-button drop.
class TQivDirectoryOperation {
public:
    TQivDirectoryOperation() = default;
    TQivDirectoryOperation(const QString& AName, const QString& ACaption, bool ADefault = false, int ATag = 0);
    virtual ~TQivDirectoryOperation();
    TQivDirectoryOperation(const TQivDirectoryOperation&) = delete;
    TQivDirectoryOperation& operator=(const TQivDirectoryOperation&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& AValue) { FCaption = AValue; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue) { FEnabled = AValue; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { FVisible = AValue; }
    bool Default() const { return FDefault; }
    void SetDefault(bool AValue) { FDefault = AValue; }
    int Tag() const { return FTag; }
    void SetTag(int AValue) { FTag = AValue; }
    // The list the operation belongs to, or null.
    TQivDirectoryOperations* Owner() const { return FOwner; }
    // Copies Name, Caption, Enabled, Visible and Default (not Tag).
    virtual void AssignTo(TQivDirectoryOperation* ADest) const;

private:
    friend class TQivDirectoryOperations;
    QString FName;
    QString FCaption;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    TQivDirectoryOperations* FOwner = nullptr;
    int FTag = 0;
};

// An owning list of operations. Adding an operation that belongs to another list takes it out
// of that list first (without freeing it).
class TQivDirectoryOperations {
public:
    TQivDirectoryOperations() = default;
    virtual ~TQivDirectoryOperations();
    TQivDirectoryOperations(const TQivDirectoryOperations&) = delete;
    TQivDirectoryOperations& operator=(const TQivDirectoryOperations&) = delete;

    int Add(TQivDirectoryOperation* AnOperation);
    // A new operation appended to the list; answers it.
    TQivDirectoryOperation* Add(const QString& AName, const QString& ACaption, bool ADefault = false, int ATag = 0);
    void Insert(int AIndex, TQivDirectoryOperation* AnOperation);
    // Frees the operation that stood at AIndex and puts AnOperation in its place.
    void SetItems(int AIndex, TQivDirectoryOperation* AnOperation);
    // Frees the operation.
    void Remove(TQivDirectoryOperation* AnOperation);
    void Clear();
    int IndexOf(const TQivDirectoryOperation* AnOperation) const;
    // The first operation of that name (exact, with letter case), else -1.
    int IndexOf(const QString& AName) const;
    int IndexOfDefault() const;
    // Keeps the operations whose name is also in ASource; each keeps Enabled, Visible and Default
    // only where the first operation of its name in ASource has them too.
    void IntersectWith(const TQivDirectoryOperations& ASource);
    int Count() const { return FObjects.size(); }
    TQivDirectoryOperation* Items(int AIndex) const { return FObjects.at(AIndex); }
    // The first operation of that name, or null.
    TQivDirectoryOperation* Find(const QString& AName) const;
    // Appends a copy of every operation to ATarget (which is not cleared).
    void AssignTo(TQivDirectoryOperations* ATarget) const;

private:
    friend class TQivDirectoryOperation;
    void TakeOut(TQivDirectoryOperation* AnOperation);
    void Adopt(TQivDirectoryOperation* AnOperation);
    QList<TQivDirectoryOperation*> FObjects;
};

// ---------------------------------------------------------------------------------------------
// Weak handles

// The handle of a node: holders keep it instead of the node and learn from it whether the node
// still lives. GetContentObject of a freed node raises "Objektet eksisterer ikke lenger".
class IQivDirectoryContentObject : public virtual IInterface {
public:
    QIV_INTERFACE("{D9520AD2-D9AF-11D5-90A2-0004761B9FAF}")
    virtual TQivDirectoryContentObject* GetContentObject() = 0;
    virtual void ClearContentObject() = 0;
    virtual bool IsAlive() = 0;
    TQivDirectoryContentObject* ContentObject() { return GetContentObject(); }
};

class TQivDirectoryContentObjectImp : public TInterfacedObject, public IQivDirectoryContentObject {
public:
    explicit TQivDirectoryContentObjectImp(TQivDirectoryContentObject* AnObject);
    bool IsAlive() override { return FDirectoryContentObject != nullptr; }
    void CheckAlive();
    TQivDirectoryContentObject* GetContentObject() override;
    void ClearContentObject() override { FDirectoryContentObject = nullptr; }
    // The node without the check (null once it is freed).
    TQivDirectoryContentObject* Peek() const { return FDirectoryContentObject; }

private:
    TQivDirectoryContentObject* FDirectoryContentObject;
};

// The live node of a handle, or null (for a null or dead handle); never raises.
TQivDirectoryContentObject* QivLiveObject(const QivRef<IQivDirectoryContentObject>& AHandle);

using TQivDirectoryContentInterfaceList = QList<QivRef<IQivDirectoryContentObject>>;

// A list of nodes that does not own them: a selection or the nodes of a drop.
class TQivDirectoryContentObjectList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int Add(TQivDirectoryContentObject* AnObject);
    int IndexOf(const TQivDirectoryContentObject* AnObject) const;
    void Insert(int AIndex, TQivDirectoryContentObject* AnObject);
    int Remove(TQivDirectoryContentObject* AnObject);
    void Clear() { FItems.clear(); }
    int Count() const { return FItems.size(); }
    TQivDirectoryContentObject* Items(int AIndex) const { return FItems.at(AIndex); }
    const QList<TQivDirectoryContentObject*>& List() const { return FItems; }

private:
    QList<TQivDirectoryContentObject*> FItems;
};

// ---------------------------------------------------------------------------------------------
// Nodes

// A node of the tree. The framework's own nodes load nothing; the shell's subclasses override
// the virtual operations. A node is owned by its parent directory (the root by the directory
// controller); freeing a node takes it out of its parent, which reports the removal.
class TQivDirectoryContentObject {
public:
    TQivDirectoryContentObject();
    explicit TQivDirectoryContentObject(const QString& ACaption);
    virtual ~TQivDirectoryContentObject();
    TQivDirectoryContentObject(const TQivDirectoryContentObject&) = delete;
    TQivDirectoryContentObject& operator=(const TQivDirectoryContentObject&) = delete;

    // The run-time class name, for traces and messages.
    virtual QString ClassName() const { return QStringLiteral("TQivDirectoryContentObject"); }

    QString Caption() const { return GetCaption(); }
    void SetCaption(const QString& AValue);
    TQivDirectoryObject* Parent() const { return FParent; }
    // Takes the node out of its old parent and adds it to the new one (each change reported).
    void SetParent(TQivDirectoryObject* AValue);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue);
    int OverlayIndex() const { return FOverlayIndex; }
    void SetOverlayIndex(int AValue);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int AValue);
    // The texts of the list columns 1..n (column 0 is the caption). Changing them reports nothing.
    QStringList& SubItems() { return FSubItems; }
    const QStringList& SubItems() const { return FSubItems; }
    void SetSubItems(const QStringList& AValue) { FSubItems = AValue; }
    bool ParentImages() const { return FParentImages; }
    void SetParentImages(bool AValue) { FParentImages = AValue; }
    // The node's own image list, else (while ParentImages) the parent's, else null.
    TImageList* LargeImages() const;
    TImageList* SmallImages() const;
    TImageList* StateImages() const;
    void SetLargeImages(TImageList* AValue) { FLargeImages = AValue; }
    void SetSmallImages(TImageList* AValue) { FSmallImages = AValue; }
    void SetStateImages(TImageList* AValue);
    // Runs UpdateOperations, then answers the node's list.
    TQivDirectoryOperations* Operations();
    QivRef<IQivDirectoryContentObject> InterfacedContentObject() const { return FInterfacedContentObject; }
    bool IsDirectory() const { return FIsDirectory; }
    bool IsDeleting() const { return FIsDeleting; }

    virtual QString GetCaption() const { return FCaption; }
    // Receives the current permission to edit the caption; it cannot change it.
    virtual void CanEdit(bool Allow) {}
    virtual void Rename(const QString& ANewName) { SetCaption(ANewName); }
    // The order of this node against AObject: the negated DoCompare of AObject, so the other
    // node's class decides.
    virtual int Compare(TQivDirectoryContentObject* AObject, int AColumn, bool AAscending);
    virtual int DoCompare(TQivDirectoryContentObject* AObject, int AColumn, bool AAscending);
    virtual void UpdateOperations() {}
    virtual void DoOperation(QObject* Sender, TQivDirectoryOperation* Operation) {}
    virtual QString GetFullPath() const;
    virtual void DoDelete(bool& Allow) { Allow = false; }
    // ADroppedObject is the list of dropped nodes (TQivDirectoryContentObjectList) or a foreign
    // drag object.
    virtual void DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation, QObject* ADroppedObject) {}
    // Asked while a drag passes over the node; AnObject is the drag object.
    virtual bool HandlesDraggedObjects(QObject* AnObject, TQivShiftState AShift) { return false; }
    // Fills the offer of a drop on the node; AnObject is the list of dropped nodes or a foreign
    // drag object, AShift the keys and the buttons of the drag.
    virtual void GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject, TQivShiftState AShift) {}

    TQivDirectoryContentObject* GetRootNode();
    // This node or the nearest ancestor that is a T, else null.
    template <class T>
    T* GetFirstParentOfClass()
    {
        for (TQivDirectoryContentObject* node = this; node; node = node->ParentNode())
            if (T* hit = dynamic_cast<T*>(node))
                return hit;
        return nullptr;
    }
    // True when this node is ANode or lies below it.
    bool IsDescendantOf(const TQivDirectoryContentObject* ANode) const;
    // The parent as a plain node (null for the root).
    TQivDirectoryContentObject* ParentNode() const;

protected:
    // The operations without running UpdateOperations (for UpdateOperations itself).
    TQivDirectoryOperations* OperationList();
    // A subclass that hands out a handle of its own replaces the default one in its constructor.
    void SetInterfacedContentObject(const QivRef<TQivDirectoryContentObjectImp>& AHandle);

private:
    friend class TQivDirectoryObject;
    friend class TQivDirectoryTreeModel;
    friend class TQivDirectoryTreeProxy;
    void ReportChange(TQivContentChange AChange);
    // The last step of freeing a node: the handle is cleared and the node leaves its parent.
    void LeaveParentOnDestruction();

    QString FCaption;
    TQivDirectoryObject* FParent = nullptr;
    int FImageIndex = -1;
    int FOverlayIndex = -1;
    int FStateIndex = -1;
    QStringList FSubItems;
    QivRef<TQivDirectoryContentObjectImp> FInterfacedContentObject;
    std::unique_ptr<TQivDirectoryOperations> FOperations;
    TImageList* FLargeImages = nullptr;
    TImageList* FSmallImages = nullptr;
    TImageList* FStateImages = nullptr;
    // The directory whose list holds the node, and where it stood there when last looked up (a
    // hint, checked on use).
    TQivDirectoryObject* FListOwner = nullptr;
    mutable int FListIndexHint = -1;
    bool FParentImages = true;
    bool FIsDeleting = false;
    bool FLeftParent = false;

protected:
    bool FIsDirectory = false;
};

// Makes content controllers: the class a directory registers for its views.
using TQivDirectoryControllerClass = std::function<QivRef<TQivDirectoryContentController>()>;
template <class T>
TQivDirectoryControllerClass QivControllerClass()
{
    return [] { return QivRef<TQivDirectoryContentController>(std::make_shared<T>()); };
}

class IQivDirectoryContentController;

// A directory: sub-directories and other content, each loaded on first use. A load that fails
// (reports Success False) is tried again on the next use.
class TQivDirectoryObject : public TQivDirectoryContentObject {
public:
    TQivDirectoryObject();
    explicit TQivDirectoryObject(const QString& ACaption);
    ~TQivDirectoryObject() override;

    QString ClassName() const override { return QStringLiteral("TQivDirectoryObject"); }

    TQivDirectoryContentObject* Content(int AIndex) const { return GetContent(AIndex); }
    TQivDirectoryObject* Directory(int AIndex) const { return GetDirectory(AIndex); }
    TQivDirectoryContentObject* GetContent(int AIndex) const { return FContentObjects.at(AIndex); }
    TQivDirectoryObject* GetDirectory(int AIndex) const;
    // The root's directory controller (null when the tree is not attached to one).
    TQivDirectoryController* DirectoryController() const;
    // Only the root may hold the directory controller.
    void SetDirectoryController(TQivDirectoryController* AValue);
    // Position among the parent's sub-directories (-1 without parent).
    int Index() const;
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int AValue) { FSelectedIndex = AValue; }
    bool DirectoriesLoaded() const { return FDirLoaded; }
    bool ContentLoaded() const { return FContentLoaded; }
    // What the directory holds now, without loading anything.
    int LoadedDirectoryCount() const { return FDirObjects.size(); }
    int LoadedContentCount() const { return FContentObjects.size(); }

    virtual void DoLoadDirectories(bool& Success) { Success = false; }
    virtual void DoLoadContent(bool& Success) { Success = false; }
    // Load first when not loaded, then count.
    virtual int CountContent();
    virtual int CountDirectories();
    // When not loaded: remove and free what the directory holds of that kind, then load.
    virtual void LoadDirectories();
    virtual void LoadContent();
    // Frees what the directory holds and loads both lists anew (a refresh after the database
    // changed); a view that showed them shows the new ones.
    void Reload();

    // The content controller that shows this directory: the one a viewer already shows it with,
    // else a new one of the registered class.
    QivRef<IQivDirectoryContentController> GetContentController();
    void RegisterControllerClass(TQivDirectoryControllerClass AClass) { FContentControllerClass = std::move(AClass); }
    // Tells the viewers and navigators of the tree that AObject changed.
    void NotifyChange(TQivDirectoryContentObject* AObject, TQivContentChange AChange);
    // A directory goes to the sub-directories, anything else to the content; each once.
    void AddObject(TQivDirectoryContentObject* AObject);
    // Takes the node out (reported) and frees it when asked and not already being freed.
    void RemoveObject(TQivDirectoryContentObject* AObject, bool AFreeObject);

    // The item model of this directory's tree (made on first use, owned by the root; defined with
    // the model, QIV_ExplorerModel).
    TQivDirectoryTreeModel* TreeModel();

private:
    friend class TQivDirectoryContentObject;
    friend class TQivDirectoryTreeModel;
    friend class TQivDirectoryTreeProxy;
    friend class TQivDirectoryController;
    // The tree's model when one has been made, else null.
    IQivDirectoryTreeWatcher* ExistingTreeWatcher() const;
    int ListIndexOf(const TQivDirectoryContentObject* AObject) const;
    QList<TQivDirectoryContentObject*>& ListOf(bool ADirectories) { return ADirectories ? FDirObjects : FContentObjects; }
    const QList<TQivDirectoryContentObject*>& ListOf(bool ADirectories) const { return ADirectories ? FDirObjects : FContentObjects; }
    void RemoveAndFreeAll(bool ADirectories);

    QList<TQivDirectoryContentObject*> FDirObjects;
    QList<TQivDirectoryContentObject*> FContentObjects;
    TQivDirectoryControllerClass FContentControllerClass;
    TQivDirectoryController* FDirectoryController = nullptr;
    int FSelectedIndex = -1;
    // What the tree model shows of each list (-1: not asked for yet), and the loads running.
    int FModelDirs = -1;
    int FModelContent = -1;
    int FModelBulk = 0;
    // Only on a root whose tree a view has asked for.
    IQivDirectoryTreeWatcher* FTreeModel = nullptr;
    bool FDirLoaded = false;
    bool FContentLoaded = false;
    bool FLoadingDirs = false;
    bool FLoadingContent = false;
    bool FDestroying = false;
};

// ---------------------------------------------------------------------------------------------
// Content controllers

// A column of list views: column 0 shows the caption, column n the node's SubItems[n-1].
class TQivDirectoryContentColumn {
public:
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue) { FAutoSize = AValue; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& AValue) { FCaption = AValue; }
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment AValue) { FAlignment = AValue; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue) { FImageIndex = AValue; }
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int AValue) { FMinWidth = AValue; }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int AValue) { FMaxWidth = AValue; }
    // -2: as wide as the header text.
    int Width() const { return FWidth; }
    void SetWidth(int AValue) { FWidth = AValue; }

private:
    bool FAutoSize = false;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    int FImageIndex = -1;
    int FMinWidth = 0;
    int FMaxWidth = 0;
    int FWidth = -2;
};

class TQivDirectoryContentColumns {
public:
    TQivDirectoryContentColumns() = default;
    ~TQivDirectoryContentColumns() { qDeleteAll(FItems); }
    TQivDirectoryContentColumns(const TQivDirectoryContentColumns&) = delete;
    TQivDirectoryContentColumns& operator=(const TQivDirectoryContentColumns&) = delete;
    int Add(TQivDirectoryContentColumn* AColumn);
    // A new column with the caption and width; answers it.
    TQivDirectoryContentColumn* Add(const QString& ACaption, int AWidth = -2);
    int IndexOf(const TQivDirectoryContentColumn* AColumn) const { return FItems.indexOf(AColumn); }
    void Insert(int AIndex, TQivDirectoryContentColumn* AColumn) { FItems.insert(AIndex, AColumn); }
    void Remove(TQivDirectoryContentColumn* AColumn);
    int Count() const { return FItems.size(); }
    TQivDirectoryContentColumn* Items(int AIndex) const { return FItems.at(AIndex); }

private:
    QList<TQivDirectoryContentColumn*> FItems;
};

class IQivDirectoryContentController : public virtual IInterface {
public:
    QIV_INTERFACE("{AF979E12-AE5C-11D5-907B-0004761B9FAF}")
    virtual void RegisterContentViewer(QObject* AViewer) = 0;
    virtual void UnRegisterContentViewer(QObject* AViewer) = 0;
    virtual TQivDirectoryObject* GetCurrentDirectory() = 0;
    virtual void SetCurrentDirectory(TQivDirectoryObject* AValue) = 0;
    virtual TImageList* GetLargeImages() = 0;
    virtual TImageList* GetSmallImages() = 0;
    virtual TImageList* GetStateImages() = 0;
    virtual TQivDirectoryContentColumns* GetColumns() = 0;
    virtual TQivDirectoryOperations* GetCreateOperations() = 0;
    virtual void SetLargeImages(TImageList* AValue) = 0;
    virtual void SetSmallImages(TImageList* AValue) = 0;
    virtual void SetStateImages(TImageList* AValue) = 0;
    virtual void RefreshObject(TQivDirectoryContentObject* AObject, TQivContentChange AChange) = 0;
    virtual void AllowObject(TQivDirectoryContentObject* AObject, bool& Allow) = 0;
    virtual void CanEditObject(TQivDirectoryContentObject* AObject, bool& Allow) = 0;
    virtual void RenameObject(TQivDirectoryContentObject* AObject, const QString& ANewName) = 0;
    virtual void DoOperation(QObject* Sender, TQivDirectoryOperation* Operation) = 0;
    virtual void DoObjectOperation(QObject* Sender, TQivDirectoryContentObject* AObject,
                                   TQivDirectoryOperation* Operation) = 0;
};

// Stands for one directory while viewers show it: columns, image lists and the "Ny" operations
// of that view, the viewers that show it, and the forwarding of node changes, renames and
// operations. Viewers that show the same directory share one.
class TQivDirectoryContentController : public TInterfacedObject, public IQivDirectoryContentController {
public:
    TQivDirectoryContentController();
    ~TQivDirectoryContentController() override;

    void RegisterContentViewer(QObject* AViewer) override;
    void UnRegisterContentViewer(QObject* AViewer) override;
    // The directory shown; null once it has been freed.
    TQivDirectoryObject* GetCurrentDirectory() override;
    void SetCurrentDirectory(TQivDirectoryObject* AValue) override;
    TImageList* GetLargeImages() override { return FLargeImages; }
    TImageList* GetSmallImages() override { return FSmallImages; }
    TImageList* GetStateImages() override { return FStateImages; }
    TQivDirectoryContentColumns* GetColumns() override { return &FColumns; }
    TQivDirectoryOperations* GetCreateOperations() override { return &FCreateOperations; }
    void SetLargeImages(TImageList* AValue) override;
    void SetSmallImages(TImageList* AValue) override;
    void SetStateImages(TImageList* AValue) override;
    void RefreshObject(TQivDirectoryContentObject* AObject, TQivContentChange AChange) override;
    void AllowObject(TQivDirectoryContentObject* AObject, bool& Allow) override { Allow = true; }
    void CanEditObject(TQivDirectoryContentObject* AObject, bool& Allow) override;
    void RenameObject(TQivDirectoryContentObject* AObject, const QString& ANewName) override;
    void DoOperation(QObject* Sender, TQivDirectoryOperation* Operation) override {}
    void DoObjectOperation(QObject* Sender, TQivDirectoryContentObject* AObject, TQivDirectoryOperation* Operation) override;

    TQivDirectoryObject* CurrentDirectory() { return GetCurrentDirectory(); }
    TQivDirectoryContentColumns* Columns() { return GetColumns(); }
    TQivDirectoryOperations* CreateOperations() { return GetCreateOperations(); }
    // Reloads every registered viewer, in registration order.
    void ReloadViewers();
    int ViewerCount() const;

protected:
    QList<QPointer<QObject>> FContentViewers;
    bool FIsRefreshing = false;

private:
    QivRef<IQivDirectoryContentObject> FCurrentDirectory;
    TQivDirectoryOperations FCreateOperations;
    TQivDirectoryContentColumns FColumns;
    TImageList* FLargeImages = nullptr;
    TImageList* FSmallImages = nullptr;
    TImageList* FStateImages = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Directory controller

class IQivDirectoryController : public virtual IInterface {
public:
    QIV_INTERFACE("{DDEFA7D3-55C5-11D6-90F7-0004761B9FAF}")
    virtual TQivDirectoryController* GetDirectoryController() = 0;
    virtual void ClearDirectoryController() = 0;
    TQivDirectoryController* DirectoryController() { return GetDirectoryController(); }
};

// The facade viewer packages keep instead of the controller.
class TQivInterfacedDirectoryController : public TInterfacedObject, public IQivDirectoryController {
public:
    explicit TQivInterfacedDirectoryController(TQivDirectoryController* AnObject);
    bool IsAlive() const { return FDirectoryController != nullptr; }
    void CheckAlive();
    TQivDirectoryController* GetDirectoryController() override;
    void ClearDirectoryController() override { FDirectoryController = nullptr; }

private:
    TQivDirectoryController* FDirectoryController;
};

// Owns the root of one tree and knows every content viewer attached to it; deletes nodes,
// moves viewers off directories that go, and passes directory changes to the navigators. It
// also owns the item model that every view of the tree shares.
class TQivDirectoryController : public QObject {
    Q_OBJECT
public:
    explicit TQivDirectoryController(QObject* AOwner = nullptr);
    ~TQivDirectoryController() override;

    TQivDirectoryObject* Root() const { return FRootNode; }
    // Frees the previous root with its tree and shows the new one in every registered viewer.
    void SetRoot(TQivDirectoryObject* AValue);
    QivRef<IQivDirectoryController> InterfacedDirectoryController() const { return FInterfacedDirectoryController; }
    // The item model of the tree (null without a root).
    TQivDirectoryTreeModel* Model() const;

    void RegisterContentViewer(QObject* AContentViewer);
    void UnRegisterContentViewer(QObject* AContentViewer);
    // Lets the node decide; when it allows, moves viewers off it and frees it.
    void DeleteObject(TQivDirectoryContentObject* AnObject);
    // The content controller of the first viewer that shows the directory, else null.
    QivRef<IQivDirectoryContentController> FindContentController(TQivDirectoryObject* ADirectory);
    // Every viewer that shows the directory or anything below it goes to its parent.
    void DirectoryRemoved(TQivDirectoryObject* ADirectory);
    void DirectoryChanged(TQivDirectoryObject* ADirectory, TQivContentChange AChange);

private:
    QList<QObject*> LiveViewers() const;

    QivRef<TQivInterfacedDirectoryController> FInterfacedDirectoryController;
    QList<QPointer<QObject>> FContentViewers;
    TQivDirectoryObject* FRootNode = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Viewer and navigator interfaces

// What every content viewer and the tree navigator offer.
class IQivDirectoryContentBasicViewer : public virtual IInterface {
public:
    QIV_INTERFACE("{0B664BC2-213D-11D6-90D1-0004761B9FAF}")
    // The node at a client point, or null.
    virtual TQivDirectoryContentObject* GetObjectAt(int X, int Y) = 0;
    virtual void DoObjectOperation(TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation) = 0;
    virtual void DoOperation(TQivDirectoryOperation* Operation) = 0;
};

// A control that shows the content of one directory through that directory's content
// controller. Controllers and navigators reach viewers only through this interface.
class IQivDirectoryContentViewer : public virtual IQivDirectoryContentBasicViewer {
public:
    QIV_INTERFACE("{1A4E1092-DF2A-11D5-90A5-0004761B9FAF}")
    virtual TQivOperationEvent GetOnOperation() = 0;
    virtual void SetOnOperation(TQivOperationEvent AValue) = 0;
    virtual TQivNotifyEvent GetOnDirectoryChanged() = 0;
    virtual void SetOnDirectoryChanged(TQivNotifyEvent AValue) = 0;
    virtual QivRef<IQivDirectoryContentController> GetContentController() = 0;
    virtual void SetContentController(const QivRef<IQivDirectoryContentController>& AValue) = 0;
    virtual void SetDirectoryController(TQivDirectoryController* AValue) = 0;
    virtual TQivDirectoryController* GetDirectoryController() = 0;
    virtual void RegisterNavigator(QObject* ANavigator) = 0;
    virtual void UnRegisterNavigator(QObject* ANavigator) = 0;
    // Selected node AIndex (null when that node has been freed meanwhile).
    virtual TQivDirectoryContentObject* GetSelectedObjects(int AIndex) = 0;
    virtual TQivDirectoryObject* GetDirectory() = 0;
    virtual void SetDirectory(TQivDirectoryObject* AValue) = 0;
    virtual void UpdateObject(TQivDirectoryContentObject* AnObject) = 0;
    virtual void RefreshNavigators(TQivDirectoryObject* AnObject, TQivContentChange AChange) = 0;
    virtual void RemoveObject(TQivDirectoryContentObject* AnObject) = 0;
    virtual void AddObject(TQivDirectoryContentObject* AnObject) = 0;
    virtual void Reload() = 0;
    virtual void UpdateNavigators() = 0;
};

// What a viewer asks of the navigators bound to it.
class IQivDirectoryNavigator : public virtual IInterface {
public:
    virtual void RefreshObject(TQivDirectoryObject* AnObject, TQivContentChange AChange) = 0;
    virtual void UpdatePosition() = 0;
    // The viewer goes: forget it.
    virtual void ViewerGone() = 0;
};

// The viewer interface of a control, or the error "Fremviser støtter ikke det riktige
// grensesnittet".
IQivDirectoryContentViewer* QivMustBeContentViewer(QObject* AControl);

// ---------------------------------------------------------------------------------------------
// Paths

// The directories from the root down to ADirectory (empty for null).
QList<TQivDirectoryObject*> QivDirectoryPath(TQivDirectoryObject* ADirectory);
// The text of path entry AIndex (root = 0): the caption after 2 x (AIndex + 1) blanks.
QString QivPathEntryText(const QString& ACaption, int AIndex);

// ---------------------------------------------------------------------------------------------
// Dragging and dropping

// The nodes being dragged, with the keys and the mouse button held when the drag started (the
// view that starts the drag records the button: Qt keeps no record of it).
class TQivDirectoryObjectDragObject : public TQivDragControlObject {
    Q_OBJECT
public:
    explicit TQivDirectoryObjectDragObject(QObject* AControl, TQivShiftState AShiftState = QivCurrentShiftState());
    TQivDirectoryContentInterfaceList& Objects() { return FObjectList; }
    TQivShiftState ShiftState() const { return FShiftState; }
    void SetShiftState(TQivShiftState AValue) { FShiftState = AValue; }

private:
    TQivDirectoryContentInterfaceList FObjectList;
    TQivShiftState FShiftState;
};

// What a drop does with an offer.
enum class TQivDropDecision {
    ShowMenu,    // the menu of the offer (shown only when it has a visible operation)
    RunDefault,  // the first default operation of the offer runs at once
    NoButton     // neither the left nor the right button: nothing runs
};
// The right button, or an offer without a default, gives the menu; otherwise the left button
// runs the default.
TQivDropDecision QivDecideDrop(Qt::MouseButtons AButtons, const TQivDirectoryOperations& AnOffer);
// The buttons a drop counts: the drag's own for a dragged-node drag, the left one for any
// other.
Qt::MouseButtons QivDragButtons(QObject* ASource);
// The number of operations a menu of the list would show.
int QivVisibleOperationCount(const TQivDirectoryOperations& AOperations);
