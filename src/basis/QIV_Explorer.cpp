/*
 * Keeps a tree of directories and content nodes, loads a directory's two lists on demand and keeps
 * the views of them in step. A change goes from a node to its parent's NotifyChange, then to the
 * directory controller, which moves viewers and refreshes navigators, and to the content
 * controller of the directory concerned; the tree model is told separately. Controller and model
 * hang on the root and are found by climbing the parents. A directory owns its listed nodes, a
 * directory controller its root, an operation list its operations. Viewers must leave a directory
 * before it is freed, which fixes the order of steps in the destructors.
 */
#include "basis/QIV_Explorer.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_ImageList.h"

#include <QCollator>
#include <QGuiApplication>

TQivShiftState QivCurrentShiftState()
{
    return {QivGetAsyncShiftState(), QivGetAsyncMouseButtons()};
}

namespace {

// Texts in the locale's order, letter case ignored.
int CompareText(const QString& A, const QString& B)
{
    // Built once, at the first comparison, as sorting a long list compares very often. A change of
    // the default locale after that is not followed.
    static QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(A, B);
}

// Brackets the load of a directory's list: while it runs the model shows nothing of what the
// load adds, and afterwards all of it in one step.
class TLoadScope {
public:
    // A counter and not a flag, because a directory's two loads share it and one may run inside
    // the other: the inner one's end takes it from 2 to 1, so the outer load still counts as
    // running.
    explicit TLoadScope(int& ABulk) : fBulk(ABulk) { ++fBulk; }
    ~TLoadScope() { --fBulk; }
    TLoadScope(const TLoadScope&) = delete;
    TLoadScope& operator=(const TLoadScope&) = delete;

private:
    int& fBulk;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Operations

TQivDirectoryOperation::TQivDirectoryOperation(const QString& AName, const QString& ACaption, bool ADefault, int ATag)
    : FName(AName), FCaption(ACaption), FDefault(ADefault), FTag(ATag)
{
}

TQivDirectoryOperation::~TQivDirectoryOperation()
{
    // Freed by someone else than its list: the list forgets it.
    if (FOwner)
        FOwner->TakeOut(this);
}

// Copies what the user sees and the state flags, but neither the tag nor the owner. The list's own
// AssignTo sets the tag itself, so a caller that copies a single operation must do the same if it
// needs it.
void TQivDirectoryOperation::AssignTo(TQivDirectoryOperation* ADest) const
{
    QIV_ASSERT(ADest);
    ADest->FName = FName;
    ADest->FCaption = FCaption;
    ADest->FEnabled = FEnabled;
    ADest->FVisible = FVisible;
    ADest->FDefault = FDefault;
}

TQivDirectoryOperations::~TQivDirectoryOperations()
{
    Clear();
}

// Gives the operation up without freeing it: from here the caller owns it. With FOwner null its
// destructor does not come back to this list.
void TQivDirectoryOperations::TakeOut(TQivDirectoryOperation* AnOperation)
{
    FObjects.removeAll(AnOperation);
    AnOperation->FOwner = nullptr;
}

// Only half of an insertion: it records the new owner, and the caller must put the operation into
// FObjects at once. An operation that already stands in a list, this one included, is taken out
// first, so it never stands in two places.
void TQivDirectoryOperations::Adopt(TQivDirectoryOperation* AnOperation)
{
    QIV_ASSERT(AnOperation);
    if (AnOperation->FOwner)
        AnOperation->FOwner->TakeOut(AnOperation);
    AnOperation->FOwner = this;
}

int TQivDirectoryOperations::Add(TQivDirectoryOperation* AnOperation)
{
    Adopt(AnOperation);
    FObjects.append(AnOperation);
    return FObjects.size() - 1;
}

TQivDirectoryOperation* TQivDirectoryOperations::Add(const QString& AName, const QString& ACaption, bool ADefault, int ATag)
{
    auto* op = new TQivDirectoryOperation(AName, ACaption, ADefault, ATag);
    Add(op);
    return op;
}

void TQivDirectoryOperations::Insert(int AIndex, TQivDirectoryOperation* AnOperation)
{
    Adopt(AnOperation);
    // The bound is taken after Adopt, which may have shortened this very list. With A, B, C,
    // Insert(3, A) first leaves B, C; index 3 is then bounded to 2 and the result is B, C, A.
    FObjects.insert(qBound(0, AIndex, int(FObjects.size())), AnOperation);
}

// Replaces and frees the operation at AIndex, which must be a valid index. Setting the operation
// that stands there already does nothing, as it would otherwise be freed while in use.
void TQivDirectoryOperations::SetItems(int AIndex, TQivDirectoryOperation* AnOperation)
{
    TQivDirectoryOperation* old = FObjects.at(AIndex);
    if (old == AnOperation)
        return;
    Adopt(AnOperation);
    // The place is looked up again because Adopt may have taken the new operation from an earlier
    // place in this list. With A, B, C, SetItems(2, A) leaves B, C; C now stands at 1 and the
    // result is B, A.
    const int index = FObjects.indexOf(old);
    FObjects[index] = AnOperation;
    old->FOwner = nullptr;
    delete old;
}

// Frees the operation only when it stands in this list; null or another list's operation is left
// alone.
void TQivDirectoryOperations::Remove(TQivDirectoryOperation* AnOperation)
{
    if (!AnOperation || !FObjects.contains(AnOperation))
        return;
    TakeOut(AnOperation);
    delete AnOperation;
}

void TQivDirectoryOperations::Clear()
{
    // The list is emptied and each owner cut before the freeing, so that no destructor calls
    // TakeOut and changes the list under the loop.
    const QList<TQivDirectoryOperation*> all = FObjects;
    FObjects.clear();
    for (TQivDirectoryOperation* op : all) {
        op->FOwner = nullptr;
        delete op;
    }
}

int TQivDirectoryOperations::IndexOf(const TQivDirectoryOperation* AnOperation) const
{
    return FObjects.indexOf(const_cast<TQivDirectoryOperation*>(AnOperation));
}

// The first operation with exactly this name, letter case included, or -1. Names are not checked
// for duplicates when operations are added, so a later one of the same name is not found here.
int TQivDirectoryOperations::IndexOf(const QString& AName) const
{
    for (int i = 0; i < FObjects.size(); ++i)
        if (FObjects.at(i)->Name() == AName)
            return i;
    return -1;
}

TQivDirectoryOperation* TQivDirectoryOperations::Find(const QString& AName) const
{
    const int i = IndexOf(AName);
    return i >= 0 ? FObjects.at(i) : nullptr;
}

int TQivDirectoryOperations::IndexOfDefault() const
{
    for (int i = 0; i < FObjects.size(); ++i)
        if (FObjects.at(i)->Default())
            return i;
    return -1;
}

// Reduces the list to what both sides offer, as for several selected objects: an operation without
// a namesake in ASource is freed, and a flag stays set only when both have it. The caption and tag
// stay this list's own. The outcome may have no default left, and QivDecideDrop then asks for the
// menu.
void TQivDirectoryOperations::IntersectWith(const TQivDirectoryOperations& ASource)
{
    // From the last, because Remove shortens the list: the indexes still to be visited stay valid.
    for (int i = FObjects.size() - 1; i >= 0; --i) {
        TQivDirectoryOperation* op = FObjects.at(i);
        const TQivDirectoryOperation* other = ASource.Find(op->Name());
        if (!other) {
            Remove(op);
            continue;
        }
        op->SetEnabled(op->Enabled() && other->Enabled());
        op->SetVisible(op->Visible() && other->Visible());
        op->SetDefault(op->Default() && other->Default());
    }
}

// Appends copies to the target and leaves what it already holds. The copies belong to the target,
// so either list can be freed first.
void TQivDirectoryOperations::AssignTo(TQivDirectoryOperations* ATarget) const
{
    QIV_ASSERT(ATarget);
    for (const TQivDirectoryOperation* op : FObjects) {
        auto* copy = new TQivDirectoryOperation;
        op->AssignTo(copy);
        copy->SetTag(op->Tag());
        ATarget->Add(copy);
    }
}

// ---------------------------------------------------------------------------------------------
// Handles

TQivDirectoryContentObjectImp::TQivDirectoryContentObjectImp(TQivDirectoryContentObject* AnObject)
    : FDirectoryContentObject(AnObject)
{
    QIV_ASSERT(AnObject);
}

// The handle may outlive its node, which clears the pointer when it is destroyed. From then on a
// use through the handle raises an exception instead of reaching freed memory.
void TQivDirectoryContentObjectImp::CheckAlive()
{
    if (!FDirectoryContentObject)
        throw Exception(QivObjectGoneText);
}

TQivDirectoryContentObject* TQivDirectoryContentObjectImp::GetContentObject()
{
    CheckAlive();
    return FDirectoryContentObject;
}

// For callers that take a vanished node as nothing: an empty handle and one whose node is gone
// both give null, where GetContentObject would raise.
TQivDirectoryContentObject* QivLiveObject(const QivRef<IQivDirectoryContentObject>& AHandle)
{
    if (!AHandle || !AHandle->IsAlive())
        return nullptr;
    return AHandle->GetContentObject();
}

int TQivDirectoryContentObjectList::Add(TQivDirectoryContentObject* AnObject)
{
    FItems.append(AnObject);
    return FItems.size() - 1;
}

int TQivDirectoryContentObjectList::IndexOf(const TQivDirectoryContentObject* AnObject) const
{
    return FItems.indexOf(const_cast<TQivDirectoryContentObject*>(AnObject));
}

void TQivDirectoryContentObjectList::Insert(int AIndex, TQivDirectoryContentObject* AnObject)
{
    FItems.insert(qBound(0, AIndex, int(FItems.size())), AnObject);
}

// Takes out the first occurrence and returns the index it had, or -1 when it was not there. The
// object itself is not freed.
int TQivDirectoryContentObjectList::Remove(TQivDirectoryContentObject* AnObject)
{
    const int index = IndexOf(AnObject);
    if (index >= 0)
        FItems.removeAt(index);
    return index;
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryContentObject

TQivDirectoryContentObject::TQivDirectoryContentObject()
    : FInterfacedContentObject(std::make_shared<TQivDirectoryContentObjectImp>(this))
{
}

TQivDirectoryContentObject::TQivDirectoryContentObject(const QString& ACaption) : TQivDirectoryContentObject()
{
    FCaption = ACaption;
}

TQivDirectoryContentObject::~TQivDirectoryContentObject()
{
    FSubItems.clear();
    FOperations.reset();
    // A directory has left its parent already in its own destructor, while it still was a
    // directory; FLeftParent keeps that from happening twice. For a plain node it happens here.
    if (!FLeftParent)
        LeaveParentOnDestruction();
}

void TQivDirectoryContentObject::LeaveParentOnDestruction()
{
    // The flags come first: RemoveObject below is asked to free the node, and FIsDeleting is what
    // stops it from deleting a node whose destructor is already running. The handle is cleared
    // before anyone is told, so holders already see the node as gone.
    FLeftParent = true;
    FIsDeleting = true;
    FInterfacedContentObject->ClearContentObject();
    TQivDirectoryObject* former = FParent;
    FParent = nullptr;
    if (former)
        former->RemoveObject(this, true);
    else if (FListOwner)
        FListOwner->RemoveObject(this, true);
}

// The new handle must have been made for this very node. The old one is cleared, so whoever still
// holds it sees the node as gone although it lives on under the new handle.
void TQivDirectoryContentObject::SetInterfacedContentObject(const QivRef<TQivDirectoryContentObjectImp>& AHandle)
{
    QIV_ASSERT(AHandle && AHandle->Peek() == this);
    FInterfacedContentObject->ClearContentObject();
    FInterfacedContentObject = AHandle;
}

TQivDirectoryContentObject* TQivDirectoryContentObject::ParentNode() const
{
    return FParent;
}

// Tells two listeners: the tree model at the root about a new look, and the parent about any
// change. A root has no parent to tell, but its own model still hears of a new caption or image.
void TQivDirectoryContentObject::ReportChange(TQivContentChange AChange)
{
    if (AChange == uccCaption || AChange == uccImage) {
        auto* root = GetRootNode();
        // The topmost node may be a loose content node that stands in no directory; only a
        // directory can carry a tree model, so the cast needs this test.
        if (root->FIsDirectory)
            if (auto* model = static_cast<TQivDirectoryObject*>(root)->ExistingTreeWatcher())
                model->NodeChanged(this);
    }
    if (FParent)
        FParent->NotifyChange(this, AChange);
}

void TQivDirectoryContentObject::SetCaption(const QString& AValue)
{
    FCaption = AValue;
    ReportChange(uccCaption);
}

void TQivDirectoryContentObject::SetParent(TQivDirectoryObject* AValue)
{
    // Nothing to do when the node is already listed there. A node that names the parent but does
    // not stand in its list goes on and is added.
    if (AValue == FParent && (!AValue || FListOwner == AValue))
        return;
    // A directory never goes below itself.
    QIV_ASSERT(!AValue || !AValue->IsDescendantOf(this));
    // FParent still names the old parent during this call. DirectoryRemoved relies on that: it
    // sends viewers from the moved subtree to that parent.
    if (FListOwner)
        FListOwner->RemoveObject(this, false);
    // A root that leaves its own tree takes nothing of its old model with it.
    if (FIsDirectory && !FParent) {
        auto* self = static_cast<TQivDirectoryObject*>(this);
        if (self->FTreeModel) {
            self->FTreeModel->RootGone();
            delete self->FTreeModel;
            self->FTreeModel = nullptr;
        }
    }
    // The parent is set before the node is listed, so that the model and the viewers told by
    // AddObject can already climb from the node to its root.
    FParent = AValue;
    if (AValue)
        AValue->AddObject(this);
}

void TQivDirectoryContentObject::SetImageIndex(int AValue)
{
    FImageIndex = AValue;
    ReportChange(uccImage);
}

void TQivDirectoryContentObject::SetOverlayIndex(int AValue)
{
    FOverlayIndex = AValue;
    ReportChange(uccImage);
}

void TQivDirectoryContentObject::SetStateIndex(int AValue)
{
    FStateIndex = AValue;
    ReportChange(uccImage);
}

void TQivDirectoryContentObject::SetStateImages(TImageList* AValue)
{
    FStateImages = AValue;
    ReportChange(uccImage);
}

// The node's own list wins. Otherwise the parent is asked, and its parent in turn, until one has a
// list, FParentImages is off or the root is reached, which gives null. The small and state images
// follow the same rule.
TImageList* TQivDirectoryContentObject::LargeImages() const
{
    if (FLargeImages)
        return FLargeImages;
    return FParentImages && FParent ? FParent->LargeImages() : nullptr;
}

TImageList* TQivDirectoryContentObject::SmallImages() const
{
    if (FSmallImages)
        return FSmallImages;
    return FParentImages && FParent ? FParent->SmallImages() : nullptr;
}

TImageList* TQivDirectoryContentObject::StateImages() const
{
    if (FStateImages)
        return FStateImages;
    return FParentImages && FParent ? FParent->StateImages() : nullptr;
}

TQivDirectoryOperations* TQivDirectoryContentObject::OperationList()
{
    if (!FOperations)
        FOperations = std::make_unique<TQivDirectoryOperations>();
    return FOperations.get();
}

// Runs UpdateOperations at each call, on a list that OperationList has made beforehand, so the
// flags fit the moment of asking. The node owns the list; a caller must not free it or keep it
// longer than the node.
TQivDirectoryOperations* TQivDirectoryContentObject::Operations()
{
    TQivDirectoryOperations* list = OperationList();
    UpdateOperations();
    return list;
}

int TQivDirectoryContentObject::Compare(TQivDirectoryContentObject* AObject, int AColumn, bool AAscending)
{
    QIV_ASSERT(AObject);
    // The other object does the comparing, with the roles swapped, so the sign is turned back. For
    // "a" against "b", ascending, the other's DoCompare gives 1 and the result here is -1.
    return -AObject->DoCompare(this, AColumn, AAscending);
}

// Column 0 is the caption and column n the sub item n - 1. A node without that sub item comes
// before one that has it, and descending order turns this round too. With one sub item here and
// two there, column 2 gives -1 ascending and 1 descending.
int TQivDirectoryContentObject::DoCompare(TQivDirectoryContentObject* AObject, int AColumn, bool AAscending)
{
    QIV_ASSERT(AObject);
    int result;
    if (AColumn <= 0) {
        result = CompareText(GetCaption(), AObject->GetCaption());
    } else {
        const int i = AColumn - 1;
        const bool mine = i < FSubItems.size();
        const bool theirs = i < AObject->FSubItems.size();
        if (mine && theirs)
            result = CompareText(FSubItems.at(i), AObject->FSubItems.at(i));
        else if (!mine && !theirs)
            result = 0;
        else
            result = mine ? 1 : -1;
    }
    // The collator promises only a sign, not a size. It is brought to -1 or 1, so that callers get
    // one of three values.
    if (result != 0)
        result = result < 0 ? -1 : 1;
    return AAscending ? result : -result;
}

QString TQivDirectoryContentObject::GetFullPath() const
{
    if (!FParent)
        return GetCaption();
    return FParent->GetFullPath() + QLatin1Char('/') + GetCaption();
}

TQivDirectoryContentObject* TQivDirectoryContentObject::GetRootNode()
{
    TQivDirectoryContentObject* node = this;
    while (node->FParent)
        node = node->FParent;
    return node;
}

// A node counts as its own descendant. SetParent needs this to refuse a node as its own parent,
// and DirectoryRemoved needs it to catch viewers that show the removed directory itself. A null
// ANode gives false.
bool TQivDirectoryContentObject::IsDescendantOf(const TQivDirectoryContentObject* ANode) const
{
    for (const TQivDirectoryContentObject* node = this; node; node = node->FParent)
        if (node == ANode)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryObject

TQivDirectoryObject::TQivDirectoryObject() : FContentControllerClass(QivControllerClass<TQivDirectoryContentController>())
{
    // This flag, not the dynamic type, picks the list a node stands in and guards the static casts
    // to a directory. It therefore has to agree with the class.
    FIsDirectory = true;
}

TQivDirectoryObject::TQivDirectoryObject(const QString& ACaption) : TQivDirectoryObject()
{
    SetCaption(ACaption);
}

TQivDirectoryObject::~TQivDirectoryObject()
{
    FDestroying = true;
    // Whatever the moves below set off (a viewer that reloads the parent), this node is freed
    // here and nowhere else.
    FIsDeleting = true;
    // Viewers that show this directory or anything below it go to its parent before any of it
    // is freed, however the directory is freed (the controller's delete has done so already).
    if (TQivDirectoryController* controller = DirectoryController())
        controller->DirectoryRemoved(this);
    // Only a root holds the model itself. A directory further down makes the tree's model hide its
    // children while they still exist.
    if (FTreeModel) {
        // The root of a tree that views showed: they let it go at once.
        FTreeModel->RootGone();
        delete FTreeModel;
        // Null before the children go, so that their destructors find no model when they climb to
        // this root.
        FTreeModel = nullptr;
    } else if (IQivDirectoryTreeWatcher* model = ExistingTreeWatcher()) {
        model->HideChildren(this);
    }
    // The children go without being reported, as they leave the lists before they are freed.
    for (bool dirs : {true, false}) {
        QList<TQivDirectoryContentObject*>& list = ListOf(dirs);
        while (!list.isEmpty()) {
            TQivDirectoryContentObject* child = list.takeLast();
            // The child's FParent still points here, so its destructor calls RemoveObject on this
            // directory. With no list owner ListIndexOf gives -1 there, and nothing is removed or
            // reported a second time.
            child->FListOwner = nullptr;
            delete child;
        }
    }
    // Leaving the parent is reported while this is still a directory.
    LeaveParentOnDestruction();
}

TQivDirectoryObject* TQivDirectoryObject::GetDirectory(int AIndex) const
{
    return static_cast<TQivDirectoryObject*>(FDirObjects.at(AIndex));
}

// Only the root stores the controller. It is looked up anew at each call, so a subtree moved to
// another tree follows that tree's controller without any update. The cast holds because a node
// with children is a directory.
TQivDirectoryController* TQivDirectoryObject::DirectoryController() const
{
    const TQivDirectoryContentObject* root = this;
    while (root->Parent())
        root = root->Parent();
    return static_cast<const TQivDirectoryObject*>(root)->FDirectoryController;
}

void TQivDirectoryObject::SetDirectoryController(TQivDirectoryController* AValue)
{
    QIV_ASSERT_MSG(!Parent(), "Can not assign directory-controller to child node");
    FDirectoryController = AValue;
}

// Null when the root has no model; callers then skip the reporting, and none is made here.
IQivDirectoryTreeWatcher* TQivDirectoryObject::ExistingTreeWatcher() const
{
    const TQivDirectoryContentObject* root = this;
    while (root->Parent())
        root = root->Parent();
    return static_cast<const TQivDirectoryObject*>(root)->FTreeModel;
}

int TQivDirectoryObject::Index() const
{
    return Parent() ? Parent()->ListIndexOf(this) : -1;
}

// The index among the nodes of the same kind, as directories and content stand in separate lists;
// -1 when the node is not listed here. The stored hint is checked against the list before use, so
// an outdated one costs time but gives no wrong answer.
int TQivDirectoryObject::ListIndexOf(const TQivDirectoryContentObject* AObject) const
{
    if (!AObject || AObject->FListOwner != this)
        return -1;
    const QList<TQivDirectoryContentObject*>& list = ListOf(AObject->FIsDirectory);
    const int hint = AObject->FListIndexHint;
    if (hint >= 0 && hint < list.size() && list.at(hint) == AObject)
        return hint;
    // One removal before the node moves it down by one, so this is tried before the whole list is
    // searched. With hint 5 and one earlier sibling gone, the node is found at 4; with two gone,
    // the search below finds it at 3 and stores that.
    if (hint > 0 && hint - 1 < list.size() && list.at(hint - 1) == AObject) {
        AObject->FListIndexHint = hint - 1;
        return hint - 1;
    }
    const int index = list.indexOf(const_cast<TQivDirectoryContentObject*>(AObject));
    AObject->FListIndexHint = index;
    return index;
}

// Counting loads the content when that has not been done. A count asked from inside the load does
// not start it again, but returns what has been added so far. Unlike LoadContent it does not empty
// the list first.
int TQivDirectoryObject::CountContent()
{
    if (!FContentLoaded && !FLoadingContent) {
        FLoadingContent = true;
        // Stays false unless DoLoadContent sets it. The content then still counts as not loaded,
        // and the next request loads again.
        bool success = false;
        try {
            // The scope ends with the try block, on success and on an exception alike. The bulk
            // count is thus down again before ShowAdded, which would otherwise be called while the
            // load still counts as running.
            TLoadScope scope(FModelBulk);
            DoLoadContent(success);
        } catch (...) {
            FLoadingContent = false;
            // What was added before the failure stays in the list, so the model must show it too,
            // or the model and the list would disagree.
            if (auto* model = ExistingTreeWatcher())
                model->ShowAdded(this);
            throw;
        }
        FContentLoaded = success;
        FLoadingContent = false;
        if (auto* model = ExistingTreeWatcher())
            model->ShowAdded(this);
    }
    return FContentObjects.size();
}

// The same procedure as CountContent, for the subdirectories and with their own flags, so that one
// kind can be loaded without the other.
int TQivDirectoryObject::CountDirectories()
{
    if (!FDirLoaded && !FLoadingDirs) {
        FLoadingDirs = true;
        bool success = false;
        try {
            TLoadScope scope(FModelBulk);
            DoLoadDirectories(success);
        } catch (...) {
            FLoadingDirs = false;
            if (auto* model = ExistingTreeWatcher())
                model->ShowAdded(this);
            throw;
        }
        FDirLoaded = success;
        FLoadingDirs = false;
        if (auto* model = ExistingTreeWatcher())
            model->ShowAdded(this);
    }
    return FDirObjects.size();
}

// The model drops the whole list in one step, while viewers still hear of each removal through
// RemoveObject. That call takes the node off the list even when it leaves the freeing to a
// destructor already running, so the loop comes to an end.
void TQivDirectoryObject::RemoveAndFreeAll(bool ADirectories)
{
    QList<TQivDirectoryContentObject*>& list = ListOf(ADirectories);
    if (list.isEmpty())
        return;
    if (auto* model = ExistingTreeWatcher())
        model->HideList(this, ADirectories);
    // From the last, so that every removal is cheap; each is reported.
    while (!list.isEmpty())
        RemoveObject(list.last(), true);
}

void TQivDirectoryObject::LoadDirectories()
{
    // A load that is running already (a viewer told of a removal reloads) is left to finish.
    if (FDirLoaded || FLoadingDirs)
        return;
    // Set before the old nodes are removed, because each removal is reported to viewers, and one
    // that asks for a load or a count in response must not start a second one.
    FLoadingDirs = true;
    bool success = false;
    try {
        TLoadScope scope(FModelBulk);
        RemoveAndFreeAll(true);
        DoLoadDirectories(success);
    } catch (...) {
        FLoadingDirs = false;
        if (auto* model = ExistingTreeWatcher())
            model->ShowAdded(this);
        throw;
    }
    FDirLoaded = success;
    FLoadingDirs = false;
    if (auto* model = ExistingTreeWatcher())
        model->ShowAdded(this);
}

// Loads the content afresh: what stood in the list is freed first, so pointers to the old nodes
// are invalid afterwards. Does nothing when the content is loaded or being loaded.
void TQivDirectoryObject::LoadContent()
{
    if (FContentLoaded || FLoadingContent)
        return;
    FLoadingContent = true;
    bool success = false;
    try {
        TLoadScope scope(FModelBulk);
        RemoveAndFreeAll(false);
        DoLoadContent(success);
    } catch (...) {
        FLoadingContent = false;
        if (auto* model = ExistingTreeWatcher())
            model->ShowAdded(this);
        throw;
    }
    FContentLoaded = success;
    FLoadingContent = false;
    if (auto* model = ExistingTreeWatcher())
        model->ShowAdded(this);
}

void TQivDirectoryObject::Reload()
{
    // A reload asked for during a load is dropped, not queued. The flags are left alone, so that
    // the running load decides how it ends.
    if (FLoadingDirs || FLoadingContent)
        return;
    FDirLoaded = false;
    // Both flags fall before the first load. If loading the directories raises an exception, the
    // content still counts as not loaded and is fetched at the next request.
    FContentLoaded = false;
    LoadDirectories();
    LoadContent();
}

QivRef<IQivDirectoryContentController> TQivDirectoryObject::GetContentController()
{
    QIV_ASSERT_MSG(FContentControllerClass, "No controller class assignd to directory object");
    // Viewers of the same directory share one content controller, so that a single report reaches
    // them all. A new one is stored nowhere here: it lives as long as the caller or a viewer holds
    // it.
    if (TQivDirectoryController* controller = DirectoryController())
        if (auto existing = controller->FindContentController(this))
            return existing;
    QivRef<TQivDirectoryContentController> made = FContentControllerClass();
    QIV_ASSERT(made);
    made->SetCurrentDirectory(this);
    return made;
}

void TQivDirectoryObject::NotifyChange(TQivDirectoryContentObject* AObject, TQivContentChange AChange)
{
    TQivDirectoryController* controller = DirectoryController();
    if (!controller)
        return;
    // Must come first: viewers inside the removed directory move up to its parent, and the lookup
    // below can then find a content controller for this directory among them. The navigators are
    // refreshed last, when the lists already show the new state.
    if (AChange == uccRemove && AObject->FIsDirectory)
        controller->DirectoryRemoved(static_cast<TQivDirectoryObject*>(AObject));
    if (auto content = controller->FindContentController(this))
        content->RefreshObject(AObject, AChange);
    if (AObject->FIsDirectory)
        controller->DirectoryChanged(static_cast<TQivDirectoryObject*>(AObject), AChange);
}

// Puts the node in the list but does not set its parent; SetParent does that and then calls this.
// Adding it to the same directory again is ignored.
void TQivDirectoryObject::AddObject(TQivDirectoryContentObject* AObject)
{
    QIV_ASSERT(AObject);
    if (AObject->FListOwner == this)
        return;
    // A node stands in one directory's list at a time.
    QIV_ASSERT(!AObject->FListOwner);
    QList<TQivDirectoryContentObject*>& list = ListOf(AObject->FIsDirectory);
    IQivDirectoryTreeWatcher* model = ExistingTreeWatcher();
    // Told before and after the append, so that the model sees the list both without and with the
    // node.
    if (model)
        model->BeforeAdd(this, AObject);
    list.append(AObject);
    AObject->FListOwner = this;
    AObject->FListIndexHint = list.size() - 1;
    if (model)
        model->AfterAdd(this, AObject);
    NotifyChange(AObject, uccNew);
}

// Also accepts a node that is not in the list: nothing is reported then, but it is still freed
// when asked. SetParent passes false, as the node lives on elsewhere.
void TQivDirectoryObject::RemoveObject(TQivDirectoryContentObject* AObject, bool AFreeObject)
{
    if (!AObject)
        return;
    const int index = ListIndexOf(AObject);
    if (index >= 0) {
        QList<TQivDirectoryContentObject*>& list = ListOf(AObject->FIsDirectory);
        IQivDirectoryTreeWatcher* model = ExistingTreeWatcher();
        if (model)
            model->BeforeRemove(this, AObject, index);
        list.removeAt(index);
        AObject->FListOwner = nullptr;
        AObject->FListIndexHint = -1;
        if (model)
            model->AfterRemove(this, AObject);
        // Reported while the node still exists but is off the list, so that viewers can recognise
        // it and a reload does not find it again.
        NotifyChange(AObject, uccRemove);
    }
    if (AFreeObject && !AObject->FIsDeleting)
        delete AObject;
}

// ---------------------------------------------------------------------------------------------
// Columns

int TQivDirectoryContentColumns::Add(TQivDirectoryContentColumn* AColumn)
{
    FItems.append(AColumn);
    return FItems.size() - 1;
}

TQivDirectoryContentColumn* TQivDirectoryContentColumns::Add(const QString& ACaption, int AWidth)
{
    auto* column = new TQivDirectoryContentColumn;
    column->SetCaption(ACaption);
    column->SetWidth(AWidth);
    Add(column);
    return column;
}

// Frees the column only when this list held it; another list's column is left alone.
void TQivDirectoryContentColumns::Remove(TQivDirectoryContentColumn* AColumn)
{
    if (FItems.removeAll(AColumn))
        delete AColumn;
}

// ---------------------------------------------------------------------------------------------
// Content controller

IQivDirectoryContentViewer* QivMustBeContentViewer(QObject* AControl)
{
    // A null control fails the cast as well and raises the same exception, so the result is never
    // null.
    auto* viewer = dynamic_cast<IQivDirectoryContentViewer*>(AControl);
    if (!viewer)
        throw Exception(QivWrongViewerInterfaceText);
    return viewer;
}

TQivDirectoryContentController::TQivDirectoryContentController() = default;

TQivDirectoryContentController::~TQivDirectoryContentController()
{
    for (int i = FContentViewers.size() - 1; i >= 0; --i) {
        QObject* viewer = FContentViewers.at(i);
        if (!viewer)
            continue;
        // The viewer holds this controller while it shows its directory: it only still stands
        // here when it let go without unregistering.
        if (auto* v = dynamic_cast<IQivDirectoryContentViewer*>(viewer))
            if (v->GetContentController().get() == static_cast<IQivDirectoryContentController*>(this))
                v->SetContentController(nullptr);
    }
    FContentViewers.clear();
}

// A viewer is registered once; a repeated call does not reload it. A new one is filled at once
// from the current directory.
void TQivDirectoryContentController::RegisterContentViewer(QObject* AViewer)
{
    IQivDirectoryContentViewer* viewer = QivMustBeContentViewer(AViewer);
    for (const QPointer<QObject>& known : std::as_const(FContentViewers))
        if (known == AViewer)
            return;
    FContentViewers.append(AViewer);
    viewer->Reload();
}

// Viewers that were freed without unregistering have become null pointers by themselves; they are
// swept out on the same occasion.
void TQivDirectoryContentController::UnRegisterContentViewer(QObject* AViewer)
{
    FContentViewers.removeIf([AViewer](const QPointer<QObject>& p) { return !p || p == AViewer; });
}

int TQivDirectoryContentController::ViewerCount() const
{
    int n = 0;
    for (const QPointer<QObject>& p : FContentViewers)
        if (p)
            ++n;
    return n;
}

TQivDirectoryObject* TQivDirectoryContentController::GetCurrentDirectory()
{
    // Held through its handle, so a directory freed in the meantime gives null. The cast holds
    // because SetCurrentDirectory accepts nothing but directories.
    return static_cast<TQivDirectoryObject*>(QivLiveObject(FCurrentDirectory));
}

void TQivDirectoryContentController::SetCurrentDirectory(TQivDirectoryObject* AValue)
{
    // Null over a directory that has been freed is not taken as unchanged: GetCurrentDirectory
    // gives null already, but the dead handle must still go and the viewers be emptied.
    if (AValue == GetCurrentDirectory() && (AValue || !FCurrentDirectory))
        return;
    FCurrentDirectory = AValue ? AValue->InterfacedContentObject() : nullptr;
    // The directory's image lists replace any set by hand before. They are stored directly, so
    // that the viewers are reloaded once for all of it and not once for each list.
    FLargeImages = AValue ? AValue->LargeImages() : nullptr;
    FSmallImages = AValue ? AValue->SmallImages() : nullptr;
    FStateImages = AValue ? AValue->StateImages() : nullptr;
    ReloadViewers();
}

void TQivDirectoryContentController::SetLargeImages(TImageList* AValue)
{
    if (AValue == FLargeImages)
        return;
    FLargeImages = AValue;
    ReloadViewers();
}

void TQivDirectoryContentController::SetSmallImages(TImageList* AValue)
{
    if (AValue == FSmallImages)
        return;
    FSmallImages = AValue;
    ReloadViewers();
}

void TQivDirectoryContentController::SetStateImages(TImageList* AValue)
{
    if (AValue == FStateImages)
        return;
    FStateImages = AValue;
    ReloadViewers();
}

void TQivDirectoryContentController::ReloadViewers()
{
    // Works on a copy, because a viewer may register or unregister while it reloads. The weak
    // pointers in it turn null if a viewer is freed on the way.
    const QList<QPointer<QObject>> viewers = FContentViewers;
    for (const QPointer<QObject>& p : viewers)
        if (auto* viewer = dynamic_cast<IQivDirectoryContentViewer*>(p.data()))
            viewer->Reload();
}

void TQivDirectoryContentController::RefreshObject(TQivDirectoryContentObject* AObject, TQivContentChange AChange)
{
    // A change that a viewer causes while it is being told is dropped, which stops the two from
    // calling each other without end. The flag is lowered on an exception too, or later changes
    // would no longer get through.
    if (FIsRefreshing)
        return;
    FIsRefreshing = true;
    try {
        const QList<QPointer<QObject>> viewers = FContentViewers;
        for (const QPointer<QObject>& p : viewers) {
            if (!p)
                continue;
            IQivDirectoryContentViewer* viewer = QivMustBeContentViewer(p);
            switch (AChange) {
            case uccNew: viewer->AddObject(AObject); break;
            case uccRemove: viewer->RemoveObject(AObject); break;
            case uccCaption:
            case uccImage: viewer->UpdateObject(AObject); break;
            }
        }
    } catch (...) {
        FIsRefreshing = false;
        throw;
    }
    FIsRefreshing = false;
}

// The node decides itself; without a node Allow keeps the value the caller gave it.
void TQivDirectoryContentController::CanEditObject(TQivDirectoryContentObject* AObject, bool& Allow)
{
    if (AObject)
        AObject->CanEdit(Allow);
}

void TQivDirectoryContentController::RenameObject(TQivDirectoryContentObject* AObject, const QString& ANewName)
{
    if (AObject)
        AObject->Rename(ANewName);
}

void TQivDirectoryContentController::DoObjectOperation(QObject* Sender, TQivDirectoryContentObject* AObject,
                                                       TQivDirectoryOperation* Operation)
{
    if (AObject)
        AObject->DoOperation(Sender, Operation);
}

// ---------------------------------------------------------------------------------------------
// Directory controller

TQivInterfacedDirectoryController::TQivInterfacedDirectoryController(TQivDirectoryController* AnObject)
    : FDirectoryController(AnObject)
{
    QIV_ASSERT(AnObject);
}

void TQivInterfacedDirectoryController::CheckAlive()
{
    if (!FDirectoryController)
        throw Exception(QivObjectGoneText);
}

TQivDirectoryController* TQivInterfacedDirectoryController::GetDirectoryController()
{
    CheckAlive();
    return FDirectoryController;
}

TQivDirectoryController::TQivDirectoryController(QObject* AOwner)
    : QObject(AOwner), FInterfacedDirectoryController(std::make_shared<TQivInterfacedDirectoryController>(this))
{
}

TQivDirectoryController::~TQivDirectoryController()
{
    for (int i = FContentViewers.size() - 1; i >= 0; --i) {
        // value() gives null for an index past the end, so the loop holds even when viewers
        // unregister while they are told. They are told first, while the handle and the root still
        // exist.
        QObject* viewer = FContentViewers.value(i);
        if (auto* v = dynamic_cast<IQivDirectoryContentViewer*>(viewer))
            v->SetDirectoryController(nullptr);
    }
    FInterfacedDirectoryController->ClearDirectoryController();
    FInterfacedDirectoryController.reset();
    FContentViewers.clear();
    TQivDirectoryObject* root = FRootNode;
    FRootNode = nullptr;
    if (root) {
        // The root's destructor, and those of the nodes below it, look for the controller at the
        // root. Cut off here, they do not call back into an object that is being destroyed.
        root->FDirectoryController = nullptr;
        delete root;
    }
}

TQivDirectoryTreeModel* TQivDirectoryController::Model() const
{
    return FRootNode ? FRootNode->TreeModel() : nullptr;
}

// A snapshot, so that callers can loop while viewers come and go from the registration. A
// registered object without the viewer interface raises an exception.
QList<QObject*> TQivDirectoryController::LiveViewers() const
{
    QList<QObject*> result;
    for (const QPointer<QObject>& p : FContentViewers) {
        if (!p)
            continue;
        QivMustBeContentViewer(p);
        result.append(p);
    }
    return result;
}

// Takes ownership of the new root, which must have no parent, and frees the old one with its whole
// tree. Setting the present root again does nothing.
void TQivDirectoryController::SetRoot(TQivDirectoryObject* AValue)
{
    if (AValue == FRootNode)
        return;
    QIV_ASSERT_MSG(!AValue || !AValue->Parent(), "A root node cannot have any parents");
    TQivDirectoryObject* old = FRootNode;
    // Cleared before the viewers are told, so that one asking for the root meanwhile does not get
    // the tree that is about to be freed.
    FRootNode = nullptr;
    if (old) {
        // The old tree goes with its viewers' content controllers.
        for (QObject* viewer : LiveViewers())
            QivMustBeContentViewer(viewer)->SetDirectory(nullptr);
        old->FDirectoryController = nullptr;
        delete old;
    }
    FRootNode = AValue;
    if (!AValue)
        return;
    AValue->SetDirectoryController(this);
    // Fetched once and held here until the last viewer has it, so that all of them share the same
    // content controller.
    auto content = AValue->GetContentController();
    for (QObject* viewer : LiveViewers())
        QivMustBeContentViewer(viewer)->SetContentController(content);
}

void TQivDirectoryController::RegisterContentViewer(QObject* AContentViewer)
{
    IQivDirectoryContentViewer* viewer = QivMustBeContentViewer(AContentViewer);
    for (const QPointer<QObject>& known : std::as_const(FContentViewers))
        if (known == AContentViewer)
            return;
    FContentViewers.append(AContentViewer);
    // The new viewer starts at the root, or with null when no root has been set yet.
    viewer->SetDirectory(FRootNode);
}

void TQivDirectoryController::UnRegisterContentViewer(QObject* AContentViewer)
{
    FContentViewers.removeIf([AContentViewer](const QPointer<QObject>& p) { return !p || p == AContentViewer; });
}

void TQivDirectoryController::DeleteObject(TQivDirectoryContentObject* AnObject)
{
    if (!AnObject)
        return;
    TL1DebugSection section(QStringLiteral("TQivDirectoryController.DeleteObject"));
    // The node must agree in DoDelete by setting this; silence means no.
    bool allow = false;
    AnObject->DoDelete(allow);
    // A root is not freed this way, even if it agrees: it belongs to the controller and goes
    // through SetRoot.
    if (!allow || !AnObject->Parent())
        return;
    // The viewers leave the directory while it is still whole and has its parent, which is where
    // they go.
    if (AnObject->IsDirectory())
        DirectoryRemoved(static_cast<TQivDirectoryObject*>(AnObject));
    const QList<QObject*> viewers = LiveViewers();
    for (int i = viewers.size() - 1; i >= 0; --i)
        if (auto content = QivMustBeContentViewer(viewers.at(i))->GetContentController())
            content->RefreshObject(AnObject, uccRemove);
    delete AnObject;
}

// Searches the viewers, as no list of content controllers is kept. A directory that no viewer
// shows therefore gives null, even if someone else holds a controller for it.
QivRef<IQivDirectoryContentController> TQivDirectoryController::FindContentController(TQivDirectoryObject* ADirectory)
{
    for (QObject* viewer : LiveViewers())
        if (auto content = QivMustBeContentViewer(viewer)->GetContentController())
            if (content->GetCurrentDirectory() == ADirectory)
                return content;
    return nullptr;
}

// Needs ADirectory's parent link intact. With Root/A/B, a viewer that shows B goes to Root when A
// is removed, and one that shows Root stays. A repeated call finds no viewer inside and changes
// nothing; for a root the viewers get null.
void TQivDirectoryController::DirectoryRemoved(TQivDirectoryObject* ADirectory)
{
    for (QObject* viewer : LiveViewers()) {
        IQivDirectoryContentViewer* v = QivMustBeContentViewer(viewer);
        TQivDirectoryObject* shown = v->GetDirectory();
        if (shown && shown->IsDescendantOf(ADirectory))
            v->SetDirectory(ADirectory->Parent());
    }
}

void TQivDirectoryController::DirectoryChanged(TQivDirectoryObject* ADirectory, TQivContentChange AChange)
{
    for (QObject* viewer : LiveViewers())
        QivMustBeContentViewer(viewer)->RefreshNavigators(ADirectory, AChange);
}

// ---------------------------------------------------------------------------------------------
// Paths

QList<TQivDirectoryObject*> QivDirectoryPath(TQivDirectoryObject* ADirectory)
{
    // Prepending while climbing puts the root first and ADirectory last; null gives an empty list.
    QList<TQivDirectoryObject*> path;
    for (TQivDirectoryObject* dir = ADirectory; dir; dir = dir->Parent())
        path.prepend(dir);
    return path;
}

QString QivPathEntryText(const QString& ACaption, int AIndex)
{
    // Two spaces for each level, starting at one level: index 0 gets 2 spaces and index 2 gets 6.
    return QString(2 * (AIndex + 1), QLatin1Char(' ')) + ACaption;
}

// ---------------------------------------------------------------------------------------------
// Dragging and dropping

TQivDirectoryObjectDragObject::TQivDirectoryObjectDragObject(QObject* AControl, TQivShiftState AShiftState)
    : TQivDragControlObject(AControl), FShiftState(AShiftState)
{
}

TQivDropDecision QivDecideDrop(Qt::MouseButtons AButtons, const TQivDirectoryOperations& AnOffer)
{
    // The menu wins in doubt: the right button asks for it even with the left one held too, and
    // without a default there is nothing to run. NoButton is left for an offer with a default
    // where neither button is reported.
    if (AButtons.testFlag(Qt::RightButton) || AnOffer.IndexOfDefault() < 0)
        return TQivDropDecision::ShowMenu;
    if (AButtons.testFlag(Qt::LeftButton))
        return TQivDropDecision::RunDefault;
    return TQivDropDecision::NoButton;
}

Qt::MouseButtons QivDragButtons(QObject* ASource)
{
    // A drag from a source of another kind carries no button state and counts as a left-button
    // drag. Otherwise only the three main buttons are kept, so the result may be empty.
    if (auto* drag = qobject_cast<TQivDirectoryObjectDragObject*>(ASource))
        return drag->ShiftState().Buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    return Qt::LeftButton;
}

int QivVisibleOperationCount(const TQivDirectoryOperations& AOperations)
{
    int n = 0;
    for (int i = 0; i < AOperations.Count(); ++i)
        if (AOperations.Items(i)->Visible())
            ++n;
    return n;
}
