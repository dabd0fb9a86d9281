#pragma once
// Tree views of the collection described by the metadata schema: node types (what kind of node
// a tree may show, which table's objects it stands for, its picture and text) and the rules of
// which node types may stand below which, with the queries that find a node's children.
//
// The tree itself (IQivTreeview, IQivTreeNode) is only declared here, with the operations the
// node types use; a tree control implements them.
#include "platform/common/QivInterface.h"

#include <QString>

class TQivMetaData_Table;
class TQIVMetaData;
class IQivDBServices;
class IQIVGraphicSymbol;
class IQivTreeNode;
class IQivTreeview;
class IQivTreeNodeType;

// Listeners of a tree hear its events through its dispatcher.
class IQivTreeviewEventDispatcher : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B01}")
    virtual void FireEvent(const QivRef<IInterface>& i_sender, int i_eventNo, const QivRef<IInterface>& i_args) = 0;
};

// The event of a node added below another (event number 0).
enum { QIV_TREEVIEW_EVENT_NODEADDED = 0 };

class IQivTreeview_NodeAddedEventArgs : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B02}")
    virtual QivRef<IQivTreeNode> GetNode() = 0;
};

class IQivTreeview : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B03}")
    virtual QivRef<IQivTreeviewEventDispatcher> GetEventDispatcher() = 0;
};

class IQivTreeNode : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B04}")
    virtual QivRef<IQivTreeNodeType> GetNodeType() = 0;
    virtual QivRef<IQivTreeNode> AddChildNode(const QivRef<IQivTreeNodeType>& i_nodeType) = 0;
    virtual void SetText(const QString& i_text) = 0;
    // Creates child nodes of the node type from the rows of the query; the tree binds the node's
    // own values (its object id) to the query.
    virtual bool CreateChildNodesFromQuery(const QString& i_childrenQuery,
                                           const QivRef<IQivTreeNodeType>& i_childNodeType) = 0;
    virtual bool RunHasChildrenQuery(const QString& i_hasChildrenQuery) = 0;
    // Never nil.
    virtual QivRef<IQivTreeview> GetTreeview() = 0;
};

// Marker registered by viewer code for a node type; one that also implements
// IQivTreeNodeChildFactory creates the children itself.
class IQivTreeNodeTypeHandler : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B05}")
};

class IQivTreeNodeChildFactory : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B06}")
    virtual bool CreateChildNodes(const QivRef<IQivTreeNode>& i_treeNode,
                                  const QivRef<IQivTreeNodeType>& i_childNodeType) = 0;
    virtual bool HasChildren(const QivRef<IQivTreeNode>& i_treeNode, const QivRef<IQivTreeNodeType>& i_nodeType) = 0;
};

class IQivTreeNodeType_ParentChildInfo : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B07}")
    virtual int GetChildNodeTypeID() = 0;
    virtual QString GetChildrenQuery() = 0;
    virtual QString GetRefreshChildNodeQuery() = 0;
    virtual QString GetHasChildrenQuery() = 0;
    virtual QivRef<IQivTreeNodeChildFactory> GetChildFactory() = 0;
};

class IQivTreeNodeTypeList : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B08}")
    virtual int Count() = 0;
    virtual QivRef<IQivTreeNodeType> GetItem(int i_index) = 0;
    virtual void Add(const QivRef<IQivTreeNodeType>& i_nodeType) = 0;
};

class IQivTreeNodeTypeListEx : public virtual IQivTreeNodeTypeList {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B09}")
    virtual QivRef<IQivTreeNodeType> FindByID(int i_id, bool i_mustExist) = 0;
    virtual QivRef<IQivTreeNodeType> FindByName(const QString& i_name, bool i_mustExist) = 0;
};

class IQivTreeNodeType : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B0A}")
    virtual QString GetName() = 0;
    virtual QivRef<IQivTreeNodeTypeHandler> GetNodeTypeHandler() = 0;
    virtual QivRef<IQivTreeNodeTypeList> GetChildNodeTypes() = 0;
    virtual int GetID() = 0;
    virtual int GetObjectTypeID() = 0;
    virtual TQivMetaData_Table* GetObjectType() = 0;
    virtual QString GetDefaultImageName() = 0;
    virtual void SetDefaultImageName(const QString& i_name) = 0;
    virtual QivRef<IQIVGraphicSymbol> GetDefaultImage() = 0;
    virtual QString GetDisplayName() = 0;
    virtual void SetDisplayName(const QString& i_name) = 0;
    virtual QivRef<IQivTreeNodeType_ParentChildInfo> FindParentChildInfo(const QivRef<IQivTreeNodeType>& i_child) = 0;
    virtual void AddParentChildInfo(const QivRef<IQivTreeNodeType_ParentChildInfo>& i_info) = 0;
    virtual QivRef<IQivTreeNodeChildFactory> FindChildFactory(const QivRef<IQivTreeNode>& i_treeNode) = 0;
    virtual bool CreateChildNodes(const QivRef<IQivTreeNode>& i_treeNode) = 0;
};

class IQivTreeNodeType_Internal : public virtual IQivTreeNodeType {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B0B}")
    virtual void SetNodeTypeHandler(const QivRef<IQivTreeNodeTypeHandler>& i_handler) = 0;
};

class IQivTreeViewSystem : public virtual IInterface {
public:
    QIV_INTERFACE("{8B31C0D2-6E4A-4F7B-A1D9-2C5E7F0A3B0C}")
    virtual QivRef<IQivTreeNodeType> FindNodeTypeByID(int i_id, bool i_mustExist) = 0;
    virtual QivRef<IQivTreeNodeType> FindNodeTypeByName(const QString& i_name, bool i_mustExist) = 0;
    virtual void LoadNodeTypes(const QivRef<IQivDBServices>& i_dbServices) = 0;
    virtual void RegisterNodeTypeHandler(const QString& i_name, const QivRef<IQivTreeNodeTypeHandler>& i_handler) = 0;
    virtual QivRef<IQivTreeNodeType> CreateNodeType(const QString& i_name) = 0;
};

// The system of the current model (asserted to exist).
QivRef<IQivTreeViewSystem> QivGetTreeViewSystem();
// Creates a system for the model and makes it the current one.
QivRef<IQivTreeViewSystem> QivCreateTreeViewSystem(TQIVMetaData* i_metadata);
// Makes the metadata model create its tree-view system and load the node types at its step.
// Does nothing while an extension of the kind is registered.
void QivRegisterTreeviewWithMetaData();
