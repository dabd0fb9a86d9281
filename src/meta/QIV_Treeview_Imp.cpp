/*
 * Builds the catalogue of tree node types from two database tables and decides how a tree node
 * gets its children. A registered metadata extension first creates the system and later has it
 * load: node types come first, then the parent-child rows that look those types up by ID, and last
 * the handlers that were queued before loading. When children are wanted, the child type looks for
 * a factory: the parent's rule if it has a children query, otherwise the type's own handler;
 * without either it adds one plain node itself. The system's list owns the types, and the global
 * reference to the system is weak.
 */
#include "meta/QIV_Treeview_Imp.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "meta/QIV_GraphicSymbols.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"

#include <algorithm>
#include <memory>

namespace {

// Weak, so this global does not keep the system alive: once the last owner lets go,
// QivGetTreeViewSystem fails its assertion instead of handing out a dead object.
std::weak_ptr<IQivTreeViewSystem> gCurrentSystem;

using TDataSetHolder = std::unique_ptr<TOracleDataSet>;

// Create and Load are separate steps because loading needs a system that the metadata object
// already holds; Create puts it there and Load fetches it again.
class TTreeviewExtension : public TInterfacedObject, public IQivMetaDataExtension {
public:
    void Create(TQIVMetaData* i_metaData) override { i_metaData->SetTreeviewSystem(QivCreateTreeViewSystem(i_metaData)); }
    void Load(TQIVMetaData* i_metaData) override
    {
        // Metadata without a tree-view system is left alone rather than treated as an error.
        if (auto system = i_metaData->GetTreeviewSystem())
            system->LoadNodeTypes(i_metaData->GetDBServices());
    }
};


} // namespace

// --- Node type --------------------------------------------------------------------------------

TQivTreeNodeType::TQivTreeNodeType(int i_id, TQivMetaData_Table* i_objectType, const QString& i_name)
    : fID(i_id), fName(i_name), fChildNodeTypes(std::make_shared<TQivWeaklyReferencedTreeNodeTypeList>()),
      fObjectType(i_objectType)
{
}

// Gives 0 for a node type that is tied to no table, so callers need not test the table pointer
// first.
int TQivTreeNodeType::GetObjectTypeID()
{
    return fObjectType ? fObjectType->ID() : 0;
}

// Resolves the image at once, so GetDefaultImage returns what was found when the name was set; an
// empty name clears both the name and the image.
void TQivTreeNodeType::SetDefaultImageName(const QString& i_name)
{
    fDefaultImageName = i_name;
    if (i_name.isEmpty()) {
        fDefaultImage.reset();
        return;
    }
    // The symbol provider must be in place before a type with an image name is loaded. Types
    // without an image returned above and do not need it.
    QIV_ASSERT(QivGraphicSymbolProvider != nullptr);
    fDefaultImage = QivGraphicSymbolProvider->FindSymbol(i_name, true);
}

// Matches on the child's ID, not on the object. The first rule added for that ID wins, and null
// means that this parent has no rule for the child.
QivRef<IQivTreeNodeType_ParentChildInfo> TQivTreeNodeType::FindParentChildInfo(const QivRef<IQivTreeNodeType>& i_child)
{
    QIV_ASSERT(i_child != nullptr);
    const int childID = i_child->GetID();
    for (const auto& info : std::as_const(fParentChildInfo))
        if (info->GetChildNodeTypeID() == childID)
            return info;
    return nullptr;
}

void TQivTreeNodeType::AddParentChildInfo(const QivRef<IQivTreeNodeType_ParentChildInfo>& i_info)
{
    QIV_ASSERT(i_info != nullptr);
    fParentChildInfo.append(i_info);
}

// Called on the child type, with the node that is to receive the children. The rule belongs to the
// parent's type, so the search starts from the node's type and asks it about this one.
QivRef<IQivTreeNodeChildFactory> TQivTreeNodeType::FindChildFactory(const QivRef<IQivTreeNode>& i_treeNode)
{
    QIV_ASSERT(i_treeNode != nullptr);
    QivRef<IQivTreeNodeType> self = SelfRef<IQivTreeNodeType>();
    if (QivRef<IQivTreeNodeType> parentType = i_treeNode->GetNodeType()) {
        // A rule that has only a has-children query is passed over here, because its
        // CreateChildNodes requires a children query; the handler then gets the chance.
        if (auto info = parentType->FindParentChildInfo(self))
            if (!info->GetChildrenQuery().isEmpty())
                return std::dynamic_pointer_cast<IQivTreeNodeChildFactory>(info);
    }
    // The cast gives null both when no handler is set and when the handler is not a factory;
    // CreateChildNodes takes null as the sign to make a plain node.
    return std::dynamic_pointer_cast<IQivTreeNodeChildFactory>(fNodeTypeHandler);
}

// A factory's answer is passed on as it is, while the plain node made without a factory gives
// true.
bool TQivTreeNodeType::CreateChildNodes(const QivRef<IQivTreeNode>& i_treeNode)
{
    QIV_ASSERT(i_treeNode != nullptr);
    QivRef<IQivTreeNodeType> self = SelfRef<IQivTreeNodeType>();
    if (auto factory = FindChildFactory(i_treeNode))
        return factory->CreateChildNodes(i_treeNode, self);
    // Without a factory, the type stands for exactly one child, shown under its display name.
    QivRef<IQivTreeNode> child = i_treeNode->AddChildNode(self);
    QIV_ASSERT(child != nullptr);
    child->SetText(GetDisplayName());
    QivRef<IQivTreeview> tree = child->GetTreeview();
    QIV_ASSERT(tree != nullptr);
    // The event goes out after the text is set, so a listener sees the finished node. A tree
    // without a dispatcher just gets the node.
    if (auto dispatcher = tree->GetEventDispatcher())
        dispatcher->FireEvent(tree, QIV_TREEVIEW_EVENT_NODEADDED, std::make_shared<TQivTreeview_NodeAddedEventArgs>(child));
    return true;
}

// --- Lists ------------------------------------------------------------------------------------

void TQivWeaklyReferencedTreeNodeTypeList::Add(const QivRef<IQivTreeNodeType>& i_nodeType)
{
    QIV_ASSERT(i_nodeType != nullptr);
    fList.append(i_nodeType);
}

// Keeps two containers in step: the owning list and a name index with upper-cased keys. Sorting
// waits until the first lookup by name, so loading many types does not sort once per type.
void TQivStronglyReferencedTreeNodeTypeList::Add(const QivRef<IQivTreeNodeType>& i_nodeType)
{
    QIV_ASSERT(i_nodeType != nullptr);
    fList.append(i_nodeType);
    fStringList.append(qMakePair(i_nodeType->GetName().toUpper(), i_nodeType.get()));
    fStringlistNeedsSorting = true;
}

// A linear scan in the order of adding; an unknown ID gives null, which LoadNodeTypes catches with
// its assertions.
QivRef<IQivTreeNodeType> TQivStronglyReferencedTreeNodeTypeList::FindByID(int i_id, bool)
{
    for (const auto& t : std::as_const(fList))
        if (t->GetID() == i_id)
            return t;
    return nullptr;
}

// Binary search that ignores case, since both the stored names and the key are upper-cased. A
// missing name gives null, or an exception when i_mustExist is set.
QivRef<IQivTreeNodeType> TQivStronglyReferencedTreeNodeTypeList::FindByName(const QString& i_name, bool i_mustExist)
{
    if (fStringlistNeedsSorting) {
        // The sort must be stable: with "Mappe" added before "MAPPE", both have the key "MAPPE"
        // and stay in that order, so lower_bound lands on the type added first.
        std::stable_sort(fStringList.begin(), fStringList.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        fStringlistNeedsSorting = false;
    }
    const QString key = i_name.toUpper();
    auto it = std::lower_bound(fStringList.begin(), fStringList.end(), key,
                               [](const auto& a, const QString& k) { return a.first < k; });
    // The index holds bare pointers, so the hit is looked up again in the owning list to return a
    // counted reference.
    if (it != fStringList.end() && it->first == key)
        for (const auto& t : std::as_const(fList))
            if (t.get() == it->second)
                return t;
    if (i_mustExist)
        throw Exception(QStringLiteral("Klarte ikke finne nodeType: \"") + i_name +
                        QStringLiteral("\". Dette er en intern feil, evt. en metadata feil."));
    return nullptr;
}

// --- Parent-child rule ------------------------------------------------------------------------

TQivTreeNodeType_ParentChildInfo::TQivTreeNodeType_ParentChildInfo(const QivRef<IQivTreeNodeType>& i_parentNodeType,
                                                                   const QivRef<IQivTreeNodeType>& i_childNodeType,
                                                                   const QString& i_refreshChildNodeQuery,
                                                                   const QString& i_childrenQuery,
                                                                   const QString& i_hasChildrenQuery)
    : fRefreshChildNodeQuery(i_refreshChildNodeQuery), fChildrenQuery(i_childrenQuery),
      fHasChildrenQuery(i_hasChildrenQuery)
{
    QIV_ASSERT(i_childNodeType != nullptr);
    // The parent may be null and its ID then stays 0; the child is required, because rules are
    // found by the child's ID.
    if (i_parentNodeType)
        fParentNodeTypeID = i_parentNodeType->GetID();
    fChildNodeTypeID = i_childNodeType->GetID();
}

// Only for rules with a children query; FindChildFactory checks this before it offers the rule as
// a factory.
bool TQivTreeNodeType_ParentChildInfo::CreateChildNodes(const QivRef<IQivTreeNode>& i_treeNode,
                                                        const QivRef<IQivTreeNodeType>& i_childNodeType)
{
    QIV_ASSERT(i_treeNode != nullptr);
    QIV_ASSERT(!fChildrenQuery.isEmpty());
    return i_treeNode->CreateChildNodesFromQuery(fChildrenQuery, i_childNodeType);
}

bool TQivTreeNodeType_ParentChildInfo::HasChildren(const QivRef<IQivTreeNode>& i_treeNode,
                                                   const QivRef<IQivTreeNodeType>&)
{
    // With no query to ask, the node is taken to have children; whether it really does shows when
    // they are created.
    if (fHasChildrenQuery.isEmpty())
        return true;
    QIV_ASSERT(i_treeNode != nullptr);
    return i_treeNode->RunHasChildrenQuery(fHasChildrenQuery);
}

TQivTreeview_NodeAddedEventArgs::TQivTreeview_NodeAddedEventArgs(const QivRef<IQivTreeNode>& i_node) : fNode(i_node)
{
    QIV_ASSERT(fNode != nullptr);
}

// --- System -----------------------------------------------------------------------------------

TQivTreeViewSystem::TQivTreeViewSystem(TQIVMetaData* i_metadata)
    : fNodeTypes(std::make_shared<TQivStronglyReferencedTreeNodeTypeList>()), fMetadata(i_metadata)
{
    QIV_ASSERT(i_metadata != nullptr);
}

TQivTreeViewSystem::~TQivTreeViewSystem()
{
    DebugWindow()->xBegin(QStringLiteral("TQivTreeViewSystem.Destroy"));
    // Releases handlers still queued inside the debug section, not later when the members are
    // destroyed.
    fUnregisteredNodeTypeHandlers.clear();
    DebugWindow()->xEnd(QStringLiteral("TQivTreeViewSystem.Destroy"));
}

QivRef<IQivTreeNodeType> TQivTreeViewSystem::FindNodeTypeByID(int i_id, bool i_mustExist)
{
    return fNodeTypes->FindByID(i_id, i_mustExist);
}

QivRef<IQivTreeNodeType> TQivTreeViewSystem::FindNodeTypeByName(const QString& i_name, bool i_mustExist)
{
    return fNodeTypes->FindByName(i_name, i_mustExist);
}

// Makes a type that has no database row: the ID is -1 and there is no table. Every type made this
// way shares that ID, so look it up by name.
QivRef<IQivTreeNodeType> TQivTreeViewSystem::CreateNodeType(const QString& i_name)
{
    auto type = std::make_shared<TQivTreeNodeType>(-1, nullptr, i_name);
    fNodeTypes->Add(type);
    return type;
}

// Cuts out each marked part together with its markers. For "a[%%b%%]c[%%d%%]e" the first round
// moves "a" to the result and leaves "c[%%d%%]e", the second makes it "ac" and leaves "e", giving
// "ace". An opening marker without a closing one after it raises an error.
QString TQivTreeViewSystem::MakeChildrenQuery(const QString& i_storedQuery)
{
    static const QString open = QStringLiteral("[%%");
    static const QString close = QStringLiteral("%%]");
    QString result;
    QString rest = i_storedQuery;
    int start;
    while ((start = rest.indexOf(open)) >= 0) {
        // The closing marker that belongs to this opening one: a stray closing marker before
        // it must not send the text after it round again.
        int end = rest.indexOf(close, start + open.size());
        if (end < 0)
            QivRaiseInternalError(QStringLiteral("Ubalansert [%%...%%] markering i treeview-query: \r\n\r\n") +
                                  i_storedQuery);
        result += rest.left(start);
        rest = rest.mid(end + close.size());
    }
    return result + rest;
}

// Drops the markers and keeps what they enclosed: "a[%%b%%]c" becomes "abc". A query without
// markers comes back unchanged, and it is LoadNodeTypes that turns this case into an empty refresh
// query.
QString TQivTreeViewSystem::MakeRefreshQuery(const QString& i_storedQuery)
{
    QString refresh = i_storedQuery;
    refresh.remove(QStringLiteral("[%%"));
    refresh.remove(QStringLiteral("%%]"));
    return refresh;
}

// Appends to the type list without clearing it, so it is to be called once per system. The types
// must all be in place before the second query, whose rows refer to them by ID.
void TQivTreeViewSystem::LoadNodeTypes(const QivRef<IQivDBServices>& i_dbServices)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(fMetadata != nullptr);
    // From here on RegisterNodeTypeHandler applies a handler directly; the ones queued until now
    // are dealt with at the end.
    fHarLestInnNodetyper = true;
    {
        TDataSetHolder ds(i_dbServices->OpenDataSet(QStringLiteral("select * from qiv_metadata.tre__nodetype")));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TQivMetaData_Table* table = nullptr;
            TOracleField* tableField = ds->FieldByName(QStringLiteral("TABELL_ID"));
            // A node type need not belong to a table; a null TABELL_ID leaves the pointer null and
            // GetObjectTypeID then gives 0.
            if (!tableField->IsNull())
                table = fMetadata->FindTableByID(int(tableField->AsInteger()));
            auto type = std::make_shared<TQivTreeNodeType>(int(ds->FieldByName(QStringLiteral("NODETYPE_ID"))->AsInteger()),
                                                           table, ds->FieldByName(QStringLiteral("NAVN"))->AsString());
            type->SetDefaultImageName(ds->FieldByName(QStringLiteral("BILDE_NAVN"))->AsString());
            TOracleField* display = ds->FieldByName(QStringLiteral("DISPLAY_NAVN"));
            // A null display name is left unset, and GetDisplayName falls back to the type's name.
            if (!display->IsNull())
                type->SetDisplayName(display->AsString());
            fNodeTypes->Add(type);
        }
    }
    {
        // The ordering matters twice: rows of one parent come together, which the lookup below
        // relies on to be cheap, and children are added in the order of sorteringsnr.
        TDataSetHolder ds(i_dbServices->OpenDataSet(QStringLiteral(
            "select * from qiv_metadata.tre__barn_for_nodetype order by forelder_nodetype_id, sorteringsnr")));
        QivRef<IQivTreeNodeType> parent;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const int parentID = int(ds->FieldByName(QStringLiteral("FORELDER_NODETYPE_ID"))->AsInteger());
            const int childID = int(ds->FieldByName(QStringLiteral("BARN_NODETYPE_ID"))->AsInteger());
            // Looks the parent up only when it changes: rows with parents 3, 3, 7 cost two
            // lookups.
            if (!parent || parent->GetID() != parentID)
                parent = FindNodeTypeByID(parentID, true);
            QIV_ASSERT(parent != nullptr && parent->GetID() == parentID);
            QivRef<IQivTreeNodeType> child = FindNodeTypeByID(childID, true);
            QIV_ASSERT(child != nullptr);
            parent->GetChildNodeTypes()->Add(child);
            const QString childrenStored = ds->FieldByName(QStringLiteral("BARN_QUERY"))->AsString();
            const QString hasChildren = ds->FieldByName(QStringLiteral("HAR_BARN_QUERY"))->AsString();
            // The child is still listed under its parent, but without a rule; its nodes then come
            // from its handler or as one plain node.
            if (childrenStored.isEmpty() && hasChildren.isEmpty())
                continue;
            const QString childrenQuery = MakeChildrenQuery(childrenStored);
            QString refreshQuery = MakeRefreshQuery(childrenStored);
            // Equal texts mean that nothing was marked, so there is no separate query for
            // refreshing a single child.
            if (refreshQuery == childrenQuery)
                refreshQuery.clear();
            parent->AddParentChildInfo(std::make_shared<TQivTreeNodeType_ParentChildInfo>(
                parent, child, refreshQuery, childrenQuery, hasChildren));
        }
    }
    // Works on a copy and empties the queue first, so the loop does not depend on the member while
    // handlers are applied.
    auto queued = fUnregisteredNodeTypeHandlers;
    fUnregisteredNodeTypeHandlers.clear();
    for (const auto& entry : std::as_const(queued))
        ApplyHandler(entry.first, entry.second);
}

// An unknown name gives only a warning in the debug window, so one handler without a matching node
// type does not stop the others. A handler set earlier on the same type is replaced.
void TQivTreeViewSystem::ApplyHandler(const QString& i_name, const QivRef<IQivTreeNodeTypeHandler>& i_handler)
{
    auto type = std::dynamic_pointer_cast<IQivTreeNodeType_Internal>(FindNodeTypeByName(i_name, false));
    if (!type) {
        DebugWindow()->Warning(QStringLiteral("Klarte ikke å finne nodetype med navn: ") + i_name);
        return;
    }
    type->SetNodeTypeHandler(i_handler);
}

// May be called before or after loading. Before it, the names cannot be resolved yet, so the
// handler waits in the queue.
void TQivTreeViewSystem::RegisterNodeTypeHandler(const QString& i_name, const QivRef<IQivTreeNodeTypeHandler>& i_handler)
{
    QIV_ASSERT(i_handler != nullptr);
    if (!fHarLestInnNodetyper)
        fUnregisteredNodeTypeHandlers.append(qMakePair(i_name, i_handler));
    else
        ApplyHandler(i_name, i_handler);
}

// --- Free routines ----------------------------------------------------------------------------

QivRef<IQivTreeViewSystem> QivGetTreeViewSystem()
{
    QivRef<IQivTreeViewSystem> system = gCurrentSystem.lock();
    // Needs a system that was created and is still owned by someone.
    QIV_ASSERT(system != nullptr);
    return system;
}

QivRef<IQivTreeViewSystem> QivCreateTreeViewSystem(TQIVMetaData* i_metadata)
{
    QIV_ASSERT(i_metadata != nullptr);
    auto system = std::make_shared<TQivTreeViewSystem>(i_metadata);
    // The newest system becomes the current one. The caller must keep the returned reference, as
    // the global alone does not hold it.
    gCurrentSystem = system;
    return system;
}

void QivRegisterTreeviewWithMetaData()
{
    // Safe to repeat: a second call finds the extension registered and leaves it as it is.
    if (!QivMetaDataExtension(mekTreeViewNodeTypes))
        QivRegisterMetaDataExtension(mekTreeViewNodeTypes, std::make_shared<TTreeviewExtension>());
}
