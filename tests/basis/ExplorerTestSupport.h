/*
 * Feeds the explorer's base classes with nodes whose answers a test sets in public fields.
 * Operations, drops and directory renames go to the shared Log(), loads to counters in each
 * directory, and what a viewer is told to its own Calls. A directory turns its name lists into
 * child nodes only when asked to load; AddDirectory and AddContent attach children at once, and
 * MarkLoaded then counts them as loaded. The viewer registers with the controllers it is given and
 * leaves them when it is destroyed.
 */
#pragma once
// An in-memory explorer tree for the tests: directories that load the children they are told
// to (and can be told to fail), content nodes with operations, and a viewer without widgets
// that records what the controllers tell it.
#include "basis/QIV_Explorer.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace ExplorerTest {

// What the nodes did, in order ("op <caption> <operation>", "drop <caption> <operation>", ...).
inline QStringList& Log()
{
    // One list for the whole program. Nothing here empties it, so a test that compares all of it
    // has to clear it first.
    static QStringList log;
    return log;
}

class TTestContent : public TQivDirectoryContentObject {
public:
    explicit TTestContent(const QString& ACaption, bool AAllowDelete = true)
        : TQivDirectoryContentObject(ACaption), AllowDelete(AAllowDelete)
    {
    }
    void DoOperation(QObject*, TQivDirectoryOperation* Operation) override
    {
        Log() << QStringLiteral("op %1 %2").arg(Caption(), Operation->Name());
    }
    // Set AllowDelete to false to see how a refused deletion is handled.
    void DoDelete(bool& Allow) override { Allow = AllowDelete; }
    void DoDropOperation(QObject*, TQivDirectoryOperation* Operation, QObject* ADropped) override
    {
        Log() << QStringLiteral("drop %1 %2").arg(Caption(), Operation->Name());
        LastDropped = ADropped;
    }
    // Says yes to whatever is dragged; what can be done with it is settled by DropOffer.
    bool HandlesDraggedObjects(QObject*, TQivShiftState) override { return true; }
    void GetDropOperations(TQivDirectoryOperations* AOffer, QObject* AnObject, TQivShiftState) override
    {
        for (int i = 0; i < DropOffer.Count(); ++i) {
            // Copies are handed out, so DropOffer stays as the test filled it and can be offered
            // again.
            auto* copy = new TQivDirectoryOperation;
            DropOffer.Items(i)->AssignTo(copy);
            AOffer->Add(copy);
        }
        OfferedObject = AnObject;
    }
    void Rename(const QString& ANewName) override
    {
        // With KeepCaptionOnRename set the new name is dropped and the caption stays, as for a
        // node that does not take the name.
        if (!KeepCaptionOnRename)
            TQivDirectoryContentObject::Rename(ANewName);
    }

    bool AllowDelete;
    bool KeepCaptionOnRename = false;
    TQivDirectoryOperations DropOffer;
    // The object of the latest GetDropOperations call, as LastDropped is that of the latest drop.
    // Both are null until then and are not owned.
    QObject* OfferedObject = nullptr;
    QObject* LastDropped = nullptr;
};

class TTestDirectory : public TQivDirectoryObject {
public:
    // The names are only stored here; no child exists until a load or an Add call.
    explicit TTestDirectory(const QString& ACaption, QStringList ADirs = {}, QStringList AContent = {})
        : TQivDirectoryObject(ACaption), SubDirs(std::move(ADirs)), ContentNames(std::move(AContent))
    {
    }
    void DoLoadDirectories(bool& Success) override
    {
        ++DirLoads;
        // Failed tries count in DirLoads too: with FailDirLoads at 2, the first two calls fail,
        // the third adds the children, and DirLoads stands at 3.
        if (FailDirLoads > 0) {
            --FailDirLoads;
            Success = false;
            return;
        }
        // The new directories get no names of their own, so a tree loaded this way ends one level
        // down. Deeper ones are built with AddDirectory.
        for (const QString& name : SubDirs)
            (new TTestDirectory(name))->SetParent(this);
        Success = true;
    }
    void DoLoadContent(bool& Success) override
    {
        ++ContentLoads;
        // Counted apart from the directory failures, so a test can let one kind of load fail and
        // the other succeed.
        if (FailContentLoads > 0) {
            --FailContentLoads;
            Success = false;
            return;
        }
        for (const QString& name : ContentNames)
            (new TTestContent(name))->SetParent(this);
        Success = true;
    }
    void DoDelete(bool& Allow) override { Allow = AllowDelete; }
    void DoOperation(QObject*, TQivDirectoryOperation* Operation) override
    {
        Log() << QStringLiteral("op %1 %2").arg(Caption(), Operation->Name());
    }
    void Rename(const QString& ANewName) override
    {
        // Logs the new name, not the old caption, before the base class gets it.
        Log() << QStringLiteral("rename %1").arg(ANewName);
        TQivDirectoryObject::Rename(ANewName);
    }
    // A child directory with the children it will load, added now.
    TTestDirectory* AddDirectory(const QString& ACaption, QStringList ADirs = {}, QStringList AContent = {})
    {
        auto* dir = new TTestDirectory(ACaption, std::move(ADirs), std::move(AContent));
        dir->SetParent(this);
        return dir;
    }
    TTestContent* AddContent(const QString& ACaption, bool AAllowDelete = true)
    {
        auto* node = new TTestContent(ACaption, AAllowDelete);
        node->SetParent(this);
        return node;
    }
    // Counts as loaded with what it holds now (and its sub-directories too).
    void MarkLoaded()
    {
        CountDirectories();
        CountContent();
        // Goes down through TTestDirectory children only; a directory of another class is passed
        // over with all that lies under it.
        for (int i = 0; i < LoadedDirectoryCount(); ++i)
            if (auto* dir = dynamic_cast<TTestDirectory*>(Directory(i)))
                dir->MarkLoaded();
    }

    QStringList SubDirs;
    QStringList ContentNames;
    int DirLoads = 0;
    int ContentLoads = 0;
    int FailDirLoads = 0;
    int FailContentLoads = 0;
    bool AllowDelete = true;
};

// A content viewer without widgets: records what the controllers tell it.
class TFakeViewer : public QObject, public IQivDirectoryContentViewer {
public:
    explicit TFakeViewer(const QString& AName = QString()) : Name(AName) {}
    ~TFakeViewer() override
    {
        // Unregisters from both controllers, so that neither is left with a pointer to a viewer
        // that is gone.
        SetContentController(nullptr);
        SetDirectoryController(nullptr);
    }

    TQivDirectoryContentObject* GetObjectAt(int, int) override { return nullptr; }
    void DoObjectOperation(TQivDirectoryContentObject*, TQivDirectoryOperation*) override {}
    void DoOperation(TQivDirectoryOperation*) override {}
    TQivOperationEvent GetOnOperation() override { return {}; }
    void SetOnOperation(TQivOperationEvent) override {}
    TQivNotifyEvent GetOnDirectoryChanged() override { return {}; }
    void SetOnDirectoryChanged(TQivNotifyEvent) override {}
    QivRef<IQivDirectoryContentController> GetContentController() override { return Controller; }
    void SetContentController(const QivRef<IQivDirectoryContentController>& AValue) override
    {
        // The old controller is left before the new one is joined, so the viewer is registered
        // with one at a time. Passing null only leaves.
        if (Controller)
            Controller->UnRegisterContentViewer(this);
        // Stored before registering, so GetDirectory already answers from the new controller if
        // the registration calls back.
        Controller = AValue;
        if (AValue)
            AValue->RegisterContentViewer(this);
    }
    void SetDirectoryController(TQivDirectoryController* AValue) override
    {
        if (DirController)
            DirController->UnRegisterContentViewer(this);
        DirController = AValue;
        if (AValue)
            AValue->RegisterContentViewer(this);
    }
    TQivDirectoryController* GetDirectoryController() override { return DirController; }
    void RegisterNavigator(QObject*) override {}
    void UnRegisterNavigator(QObject*) override {}
    TQivDirectoryContentObject* GetSelectedObjects(int) override { return nullptr; }
    TQivDirectoryObject* GetDirectory() override { return Controller ? Controller->GetCurrentDirectory() : nullptr; }
    void SetDirectory(TQivDirectoryObject* AValue) override
    {
        if (!AValue) {
            SetContentController(nullptr);
            return;
        }
        auto controller = AValue->GetContentController();
        // A directory under the controller already in use changes nothing here, which avoids
        // leaving and joining the same one again.
        if (controller != Controller)
            SetContentController(controller);
    }
    void UpdateObject(TQivDirectoryContentObject* AnObject) override { Calls << QStringLiteral("update ") + AnObject->Caption(); }
    void RefreshNavigators(TQivDirectoryObject* AnObject, TQivContentChange AChange) override
    {
        // The change is written as its number: a change of value 1 on the directory "A" gives
        // "navigators A 1".
        Calls << QStringLiteral("navigators %1 %2").arg(AnObject->Caption()).arg(int(AChange));
    }
    void RemoveObject(TQivDirectoryContentObject* AnObject) override
    {
        Calls << QStringLiteral("remove ") + AnObject->Caption();
        // Runs inside the call, after it is recorded, so a test can act while the removal is still
        // going on.
        if (OnRemove)
            OnRemove(AnObject);
    }
    void AddObject(TQivDirectoryContentObject* AnObject) override { Calls << QStringLiteral("add ") + AnObject->Caption(); }
    void Reload() override
    {
        ++Reloads;
        // As a list viewer does: the directory shown is loaded first.
        if (LoadOnReload)
            if (TQivDirectoryObject* dir = GetDirectory()) {
                // Goes through the base class, so failures set in FailDirLoads and
                // FailContentLoads can strike here too.
                dir->LoadDirectories();
                dir->LoadContent();
            }
    }
    void UpdateNavigators() override {}

    // The calls of one kind ("update", "remove", "add") in order.
    QStringList CallsOf(const QString& AKind) const
    {
        QStringList result;
        // The space is part of the match, so a longer word with the same start is not taken. For
        // "update Liste A1" and the kind "update", 7 characters are cut and "Liste A1" is left.
        for (const QString& c : Calls)
            if (c.startsWith(AKind + QLatin1Char(' ')))
                result << c.mid(AKind.size() + 1);
        return result;
    }

    QString Name;
    QStringList Calls;
    int Reloads = 0;
    bool LoadOnReload = false;
    std::function<void(TQivDirectoryContentObject*)> OnRemove;
    QivRef<IQivDirectoryContentController> Controller;
    // Turns null by itself when the controller is destroyed first, so SetDirectoryController does
    // not unregister from a dead one.
    QPointer<TQivDirectoryController> DirController;
};

// A tree built at once (every directory loaded): root / A / B / C, with content in each.
inline TTestDirectory* MakeLoadedTree()
{
    // Nothing here deletes the root; that is left to the caller.
    auto* root = new TTestDirectory(QStringLiteral("Rot"));
    auto* a = root->AddDirectory(QStringLiteral("A"));
    auto* b = a->AddDirectory(QStringLiteral("B"));
    auto* c = b->AddDirectory(QStringLiteral("C"));
    root->AddContent(QStringLiteral("Liste rot"));
    a->AddContent(QStringLiteral("Liste A1"));
    a->AddContent(QStringLiteral("Liste A2"));
    b->AddContent(QStringLiteral("Liste B"));
    c->AddContent(QStringLiteral("Liste C"));
    // Comes last, since it counts only the children attached by then, from the root down to C.
    root->MarkLoaded();
    return root;
}

} // namespace ExplorerTest
