/*
 * Declares the classes behind the tree-view interfaces, with ownership running one way. The system
 * holds a strong list of node types; each type refers to its child types through a weak list and
 * to its rules strongly, and a rule stores the IDs of its two types instead of references. Types
 * may therefore refer to each other in circles and still be released with the system. Handlers can
 * be registered at any time, but they reach their types only once these are loaded.
 */
#pragma once
// The tree-view system of the metadata model: node types and their parent-child rules loaded
// from qiv_metadata.tre__nodetype and tre__barn_for_nodetype, node-type handlers registered by
// viewer code, and how the children of a tree node are made.
#include "meta/QIV_Treeview.h"

#include <QList>
#include <QPair>
#include <QVector>

#include <memory>

// One kind of node. It plays two parts: as a parent it keeps the rules for its children, and as a
// child it creates nodes of its own kind under a given tree node.
class TQivTreeNodeType : public TInterfacedObject, public IQivTreeNodeType_Internal {
public:
    TQivTreeNodeType(int i_id, TQivMetaData_Table* i_objectType, const QString& i_name);
    QString GetName() override { return fName; }
    QivRef<IQivTreeNodeTypeHandler> GetNodeTypeHandler() override { return fNodeTypeHandler; }
    QivRef<IQivTreeNodeTypeList> GetChildNodeTypes() override { return fChildNodeTypes; }
    int GetID() override { return fID; }
    int GetObjectTypeID() override;
    TQivMetaData_Table* GetObjectType() override { return fObjectType; }
    QString GetDefaultImageName() override { return fDefaultImageName; }
    void SetDefaultImageName(const QString& i_name) override;
    QivRef<IQIVGraphicSymbol> GetDefaultImage() override { return fDefaultImage; }
    // Never empty unless the name is empty too.
    QString GetDisplayName() override { return fDisplayName.isEmpty() ? fName : fDisplayName; }
    void SetDisplayName(const QString& i_name) override { fDisplayName = i_name; }
    QivRef<IQivTreeNodeType_ParentChildInfo> FindParentChildInfo(const QivRef<IQivTreeNodeType>& i_child) override;
    void AddParentChildInfo(const QivRef<IQivTreeNodeType_ParentChildInfo>& i_info) override;
    QivRef<IQivTreeNodeChildFactory> FindChildFactory(const QivRef<IQivTreeNode>& i_treeNode) override;
    bool CreateChildNodes(const QivRef<IQivTreeNode>& i_treeNode) override;
    // Replaces the earlier handler; there is at most one per type.
    void SetNodeTypeHandler(const QivRef<IQivTreeNodeTypeHandler>& i_handler) override { fNodeTypeHandler = i_handler; }
    int ParentChildInfoCount() const { return fParentChildInfo.size(); }

private:
    // The database ID, or -1 for a type made by CreateNodeType.
    int fID;
    QString fName;
    QString fDisplayName;
    QString fDefaultImageName;
    QivRef<IQIVGraphicSymbol> fDefaultImage;
    QivRef<IQivTreeNodeTypeHandler> fNodeTypeHandler;
    // A weak list, so a type that can contain itself, such as a folder in a folder, does not keep
    // itself alive.
    QivRef<IQivTreeNodeTypeList> fChildNodeTypes;
    // Holds a rule only for children whose row has at least one query, so it can be shorter than
    // the child list.
    QVector<QivRef<IQivTreeNodeType_ParentChildInfo>> fParentChildInfo;
    // Not owned; null for a type without a table.
    TQivMetaData_Table* fObjectType;
};

// Holds its node types without keeping them alive (the system's list owns them).
class TQivWeaklyReferencedTreeNodeTypeList : public TInterfacedObject, public IQivTreeNodeTypeList {
public:
    int Count() override { return fList.size(); }
    // Gives null when the type is gone, so callers must check. The index must lie within 0 to
    // Count() - 1.
    QivRef<IQivTreeNodeType> GetItem(int i_index) override { return fList.at(i_index).lock(); }
    void Add(const QivRef<IQivTreeNodeType>& i_nodeType) override;

private:
    QVector<std::weak_ptr<IQivTreeNodeType>> fList;
};

// The owning list, searchable by ID and by name. Items keep the order in which they were added;
// only the separate name index is sorted.
class TQivStronglyReferencedTreeNodeTypeList : public TInterfacedObject, public IQivTreeNodeTypeListEx {
public:
    int Count() override { return fList.size(); }
    QivRef<IQivTreeNodeType> GetItem(int i_index) override { return fList.at(i_index); }
    void Add(const QivRef<IQivTreeNodeType>& i_nodeType) override;
    QivRef<IQivTreeNodeType> FindByID(int i_id, bool i_mustExist) override;
    QivRef<IQivTreeNodeType> FindByName(const QString& i_name, bool i_mustExist) override;

private:
    QVector<QivRef<IQivTreeNodeType>> fList;
    // Set by Add and cleared by the next FindByName, which sorts first.
    bool fStringlistNeedsSorting = false;
    // The bare pointers stay valid because fList owns the same objects; an entry must not outlive
    // its partner there.
    QList<QPair<QString, IQivTreeNodeType*>> fStringList; // upper-cased name, sorted on demand
};

// A rule is also the factory that carries it out: FindChildFactory casts the rule itself to the
// factory interface, so both bases are needed.
class TQivTreeNodeType_ParentChildInfo : public TInterfacedObject,
                                         public IQivTreeNodeType_ParentChildInfo,
                                         public IQivTreeNodeChildFactory {
public:
    TQivTreeNodeType_ParentChildInfo(const QivRef<IQivTreeNodeType>& i_parentNodeType,
                                     const QivRef<IQivTreeNodeType>& i_childNodeType,
                                     const QString& i_refreshChildNodeQuery, const QString& i_childrenQuery,
                                     const QString& i_hasChildrenQuery);
    int GetChildNodeTypeID() override { return fChildNodeTypeID; }
    int GetParentNodeTypeID() const { return fParentNodeTypeID; }
    QString GetChildrenQuery() override { return fChildrenQuery; }
    QString GetRefreshChildNodeQuery() override { return fRefreshChildNodeQuery; }
    QString GetHasChildrenQuery() override { return fHasChildrenQuery; }
    QivRef<IQivTreeNodeChildFactory> GetChildFactory() override { return fChildFactory; }
    bool CreateChildNodes(const QivRef<IQivTreeNode>& i_treeNode,
                          const QivRef<IQivTreeNodeType>& i_childNodeType) override;
    bool HasChildren(const QivRef<IQivTreeNode>& i_treeNode, const QivRef<IQivTreeNodeType>& i_nodeType) override;

private:
    // Stays 0 when the rule is made without a parent.
    int fParentNodeTypeID = 0;
    int fChildNodeTypeID = 0;
    // Empty when the stored query had no marked part.
    QString fRefreshChildNodeQuery;
    // May be empty when only the has-children query is given; CreateChildNodes must not be called
    // then.
    QString fChildrenQuery;
    // Empty means that HasChildren answers true without asking the database.
    QString fHasChildrenQuery;
    QivRef<IQivTreeNodeChildFactory> fChildFactory;
};

class TQivTreeview_NodeAddedEventArgs : public TInterfacedObject, public IQivTreeview_NodeAddedEventArgs {
public:
    explicit TQivTreeview_NodeAddedEventArgs(const QivRef<IQivTreeNode>& i_node);
    QivRef<IQivTreeNode> GetNode() override { return fNode; }

private:
    // A strong reference, so the node stays alive for as long as a listener keeps the arguments.
    QivRef<IQivTreeNode> fNode;
};

// Goes through two phases, before and after LoadNodeTypes, and fHarLestInnNodetyper tells them
// apart. Loading does not go back to the first phase.
class TQivTreeViewSystem : public TInterfacedObject, public IQivTreeViewSystem {
public:
    explicit TQivTreeViewSystem(TQIVMetaData* i_metadata);
    ~TQivTreeViewSystem() override;
    QivRef<IQivTreeNodeType> FindNodeTypeByID(int i_id, bool i_mustExist) override;
    QivRef<IQivTreeNodeType> FindNodeTypeByName(const QString& i_name, bool i_mustExist) override;
    void LoadNodeTypes(const QivRef<IQivDBServices>& i_dbServices) override;
    void RegisterNodeTypeHandler(const QString& i_name, const QivRef<IQivTreeNodeTypeHandler>& i_handler) override;
    QivRef<IQivTreeNodeType> CreateNodeType(const QString& i_name) override;
    // Counts types made by CreateNodeType along with the loaded ones.
    int NodeTypeCount() { return fNodeTypes->Count(); }
    // Back to 0 after loading, also when some names were not found.
    int QueuedHandlerCount() const { return fUnregisteredNodeTypeHandlers.size(); }

    // The children query and the refresh query of a stored child query: the marked parts
    // ("[%%" ... "%%]") dropped, and kept without their markers (empty when there is no mark).
    static QString MakeChildrenQuery(const QString& i_storedQuery);
    static QString MakeRefreshQuery(const QString& i_storedQuery);

private:
    // Needs the types in place, so it is called only from the end of loading or after it.
    void ApplyHandler(const QString& i_name, const QivRef<IQivTreeNodeTypeHandler>& i_handler);

    QivRef<IQivTreeNodeTypeListEx> fNodeTypes;
    // In order of registration, so for two handlers under one name the later one ends up on the
    // type.
    QList<QPair<QString, QivRef<IQivTreeNodeTypeHandler>>> fUnregisteredNodeTypeHandlers;
    bool fHarLestInnNodetyper = false;
    // Not owned; it must still exist when LoadNodeTypes looks up tables through it.
    TQIVMetaData* fMetadata;
};
