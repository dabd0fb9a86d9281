#pragma once
// The query engine's interfaces: the table tree a query is built over, the search constraints
// with their handlers and readers, and the query builder that turns a root table, constraints
// and a field layout into one Oracle SELECT statement.
#include "basis/QIV_Writer.h"
#include "platform/common/QivInterface.h"
#include "platform/oracle/OracleTypes.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TQivMetaData_Table;
class TQivMetaData_Field;
class TQivMetaData_ForeignKey;
class TQIVPathExpressionAtom;
class IQIVMetaData;
class IQivMetaData_FieldPairs;
class IQivMetaData_FieldLayout;
class IQivMetaData_FieldsInLayout;
class IQivInternalIDMapping;

class IQivTableNode;
class IQivTableNodes;
class IQIVTableJoin;
class IQIVTableJoins;
class IQIVPathExpression;

enum TQivQueryBuilderState { qsInitial, qsCustomizingQuery, qsQueryReady };
enum TQivQueryOrdering { orNone, orPrimaryKey, orFieldName };

// One occurrence of a table in a query's table tree, reached from its parent along one join.
class IQivTableNode : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E101}")
    virtual TQivMetaData_Table* GetTable() const = 0;
    virtual QivRef<IQivTableNode> GetPrevNode() const = 0;
    virtual QivRef<IQivTableNodes> GetNextNodes() const = 0;
    virtual QivRef<IQIVTableJoin> GetPrevJoin() const = 0;
    virtual QString GetDisplayName() const = 0;
    virtual QString GetAliasName() const = 0;
    virtual void SetAliasName(const QString& AValue) = 0;
    virtual int GetInternalID() const = 0;
    virtual void SetInternalID(int AValue) = 0;
    virtual QivRef<IQivTableNode> CreateNextNodeForJoin(const QivRef<IQIVTableJoin>& i_join) = 0;
    virtual QivRef<IQivTableNode> CreateNextNodeForForeignKey(TQivMetaData_ForeignKey* i_foreignKey) = 0;
    virtual QivRef<IQivTableNode> GetNodeForPathExpression(const QivRef<IQIVPathExpression>& i_expression,
                                                           bool i_reuseExisting) = 0;
    virtual QivRef<IQivTableNode> GetNodeForPath(const QString& i_path, bool i_reuseExisting) = 0;
    virtual QivRef<IQivTableNode> GetNodeForRelatedTable(TQivMetaData_Table* i_table, bool i_reuseExisting) = 0;
    virtual QivRef<IQivTableNode> GetNodeForPathAtom(TQIVPathExpressionAtom* i_atom, bool i_reuseExisting) = 0;
    virtual QivRef<IQIVMetaData> GetMetaData() const = 0;
    virtual void BuildNodeTree(const QivRef<IQivTableNodes>& i_list, int i_depth) = 0;
    virtual void ExpandRelatedNodes(const QivRef<IQivTableNode>& i_parent, int i_depth) = 0;
    virtual void ReleaseLinks() = 0;
};

class IQivTableNodes : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E102}")
    virtual QivRef<IQivTableNode> GetItem(int i) const = 0;
    virtual void Add(const QivRef<IQivTableNode>& i_node) = 0;
    virtual int AddNodes(const QivRef<IQivTableNodes>& i_nodes, bool i_allowDuplicates) = 0;
    virtual void AddSubtree(const QivRef<IQivTableNode>& i_node) = 0;
    virtual void AddClosureTowardsRoot() = 0;
    virtual int Count() const = 0;
    virtual bool ContainsTable(TQivMetaData_Table* i_table) const = 0;
    virtual bool Contains(const QivRef<IQivTableNode>& i_node) const = 0;
    virtual QivRef<IQivTableNode> FindByTable(TQivMetaData_Table* i_table) const = 0;
    virtual QivRef<IQivTableNode> FindByForeignKey(TQivMetaData_ForeignKey* i_key) const = 0;
    virtual void ReleaseAll() = 0;
    virtual void Clear() = 0;
    virtual void NumberInternalIDs(int i_start) = 0;
};

class IQIVTableJoin : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E103}")
    virtual TQivMetaData_ForeignKey* GetForeignKey() const = 0;
    virtual QivRef<IQivTableNode> GetFromTableNode() const = 0;
    virtual QivRef<IQivTableNode> GetToTableNode() const = 0;
    virtual void AddNewFieldPair(TQivMetaData_Field* i_fromField, TQivMetaData_Field* i_toField) = 0;
    virtual bool GetIsOuterJoin() const = 0;
    virtual void SetIsOuterJoin(bool AValue) = 0;
    virtual QivRef<IQivMetaData_FieldPairs> GetFieldPairs() const = 0;
    virtual QString GetSQL() const = 0;
    virtual void SetToTableNode(const QivRef<IQivTableNode>& i_node) = 0;
};

class IQIVTableJoins : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E104}")
    virtual int Count() const = 0;
    virtual QivRef<IQIVTableJoin> GetItem(int i) const = 0;
    virtual void Add(const QivRef<IQIVTableJoin>& i_join) = 0;
    virtual void Clear() = 0;
    virtual QString GetSQL() const = 0;
};

class IQIVPathExpression : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E105}")
    virtual int Count() const = 0;
    virtual TQIVPathExpressionAtom* GetAtom(int i) const = 0;
    virtual void Add(TQIVPathExpressionAtom* i_atom) = 0; // takes ownership
};

class IQIVPathExpressionCompiler : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E106}")
    virtual QivRef<IQIVPathExpression> Compile(const QString& i_text) = 0;
};

// A field as reached through one table node.
class IQivNodeField : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E107}")
    virtual QivRef<IQivTableNode> GetTableNode() const = 0;
    virtual TQivMetaData_Field* GetField() const = 0;
};

class IQivQueryConstraint : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E110}")
    virtual QString GetTypeName() const = 0;
    virtual QivRef<IQivTableNodes> GetDependentTableNodes() const = 0;
    virtual QString GetSQLConstraint() const = 0;
    virtual void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const = 0;
};

class IQivInspectorEditableQueryConstraint : public virtual IQivQueryConstraint {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E111}")
    virtual QivRef<IQivTableNode> GetTableNode() const = 0;
    virtual TQivMetaData_Field* GetField() const = 0;
    virtual QString GetValue() const = 0;
};

class IQivQueryConstraints : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E112}")
    virtual int Count() const = 0;
    virtual QivRef<IQivQueryConstraint> GetItem(int i) const = 0;
    virtual QString GetSQL() const = 0;
    virtual void Add(const QivRef<IQivQueryConstraint>& i_constraint) = 0;
    virtual QivRef<IQivQueryConstraint> CreateConstraintFromText(const QivRef<IQivNodeField>& i_nodeField,
                                                                 const QString& i_value) = 0;
    virtual void Clear() = 0;
    virtual void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const = 0;
    virtual QivRef<IQivInspectorEditableQueryConstraint> FindEditableConstraint(const QivRef<IQivTableNode>& i_node,
                                                                               TQivMetaData_Field* i_field) const = 0;
};

class IQIVQueryConstraintHandler : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E113}")
    virtual int AppropriatenessLevel(const QivRef<IQivNodeField>& i_nodeField, const QString& i_value) = 0;
    virtual QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& i_nodeField,
                                                         const QString& i_value) = 0;
};

class IQIVQueryConstraintHandlers : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E114}")
    virtual QivRef<IQIVQueryConstraintHandler> FindBestHandler(const QivRef<IQivNodeField>& i_nodeField,
                                                               const QString& i_value) = 0;
    virtual void Add(const QivRef<IQIVQueryConstraintHandler>& i_handler) = 0;
};

class IQIVQueryConstraintReader : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E115}")
    virtual QString GetTypeName() const = 0;
    virtual QivRef<IQivQueryConstraint> CreateFromDOMConstraint(const QDomElement& i_element,
                                                                const QivRef<IQivInternalIDMapping>& i_mapping) = 0;
};

class IQIVQueryConstraintReaders : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E116}")
    virtual void Add(const QivRef<IQIVQueryConstraintReader>& i_reader) = 0;
    virtual QivRef<IQIVQueryConstraintReader> FindReader(const QString& i_typeName) const = 0;
};

class IQivQueryBuilder : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E120}")
    virtual QivRef<IQivTableNode> GetRootNode() const = 0;
    virtual QString GetXML() = 0;
    virtual QivRef<IQivQueryConstraints> GetQueryConstraints() const = 0;
    virtual bool GetIncludeRootTableRowID() const = 0;
    virtual void SetIncludeRootTableRowID(bool AValue) = 0;
    virtual void SetRootNode(const QivRef<IQivTableNode>& i_node) = 0;
    virtual TQivMetaData_Table* GetRootTable() const = 0;
    virtual void SetRootTable(TQivMetaData_Table* i_table) = 0;
    virtual void Clear() = 0;
    virtual QString GetSQL() = 0;
    virtual QivRef<IQivTableNodes> GetAllNodes() const = 0;
    virtual TQivQueryOrdering GetOrdering() const = 0;
    virtual void SetOrdering(TQivQueryOrdering AValue) = 0;
    virtual QString GetOrderByFieldname() const = 0;
    virtual void SetOrderByFieldname(const QString& AValue) = 0;
    virtual bool GetUseOuterJoins() const = 0;
    virtual void SetUseOuterJoins(bool AValue) = 0;
    virtual QivRef<IQivMetaData_FieldLayout> GetFieldLayout() const = 0;
    virtual void SetFieldLayout(const QivRef<IQivMetaData_FieldLayout>& AValue) = 0;
    virtual TQivQueryBuilderState GetState() const = 0;
    virtual void SetState(TQivQueryBuilderState AValue) = 0;
    virtual QivRef<IQivMetaData_FieldsInLayout> GetFieldsToDisplay() const = 0;
    virtual void LoadFromXML(const QString& i_xml) = 0;
    // The messages of the constraints that the last LoadFromXML left out (a subquery the program
    // did not write, a list the user may not read); the caller shows them.
    virtual QStringList GetRefusedConstraints() const = 0;
};

class QWidget;
class IQivSearchTreeLayout;
class IQivInitObjectLayout;
class IQivInspectorRow;

// The panel of typed search values of a search form: one row per field of a search-tree layout,
// turned into the constraints of a query builder (implemented by the forms).
class IQivQueryInspector : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E131}")
    virtual QWidget* GetInspector() const = 0;
    virtual void SetInspector(QWidget* i_control) = 0;
    virtual void ShowConstraintValues(const QivRef<IQivQueryBuilder>& i_builder) = 0;
    virtual void BuildConstraints(const QivRef<IQivQueryBuilder>& i_builder) = 0;
    virtual void SaveToSearchTreeLayout(const QivRef<IQivSearchTreeLayout>& i_layout) = 0;
    virtual void LoadSearchTreeLayout(const QivRef<IQivSearchTreeLayout>& i_layout) = 0;
    virtual void SaveToInitObjectLayout(const QivRef<IQivInitObjectLayout>& i_layout) = 0;
    virtual void LoadInitObjectLayout(const QivRef<IQivInitObjectLayout>& i_layout) = 0;
    virtual QivRef<IQivInspectorRow> FindRow(const QivRef<IQivNodeField>& i_nodeField, bool i_mustExist) = 0;
    virtual QivRef<IQivInspectorRow> FindRowByNodeAndField(const QivRef<IQivTableNode>& i_node,
                                                            TQivMetaData_Field* i_field, bool i_mustExist) = 0;
    virtual void SetValue(const QivRef<IQivNodeField>& i_nodeField, const QString& i_text) = 0;
    virtual QString GetValue(const QivRef<IQivNodeField>& i_nodeField) = 0;
};

// The registries filled at start-up; the built-in handlers and readers come first.
QivRef<IQIVQueryConstraintHandlers> QivConstraintHandlers();
QivRef<IQIVQueryConstraintReaders> QivConstraintReaders();
void QivRegisterConstraintReader(const QivRef<IQIVQueryConstraintReader>& i_reader);
void QivRegisterConstraintHandler(const QivRef<IQIVQueryConstraintHandler>& i_handler);

// The value without the field's type indicator at its end ("Tittel (%)" gives "Tittel").
QString QivRemoveTypeIndicator(TQivMetaData_Field* i_field, const QString& i_value);

// The nodes of the tree below i_root, i_root first, in pre-order.
QList<QivRef<IQivTableNode>> QivTreeInPreOrder(const QivRef<IQivTableNode>& i_root);
// Numbers the tree below i_root as it was numbered when built: the root 1, the rest in pre-order.
void QivNumberTreeInPreOrder(const QivRef<IQivTableNode>& i_root);
// Writes the Node tree below i_root restricted to the nodes of i_set.
void QivWriteNodeTreeXML(const QivRef<IQivManualXMLWriter>& i_writer, const QivRef<IQivTableNode>& i_root,
                         const std::function<bool(const QivRef<IQivTableNode>&)>& i_inSet);

// The SQL of a stored query of the table with that id; the messages of constraints left out are
// appended to e_refused when it is given. The text is stored, and may hold another user's SQL (a
// list the query is limited to): it runs read-only, whoever runs it.
TOracleSQL QivQueryXMLToSQL(const QivRef<IQIVMetaData>& i_metaData, int i_tableID, const QString& i_queryXML,
                         QStringList* e_refused = nullptr);

class QWidget;
class IQivMetaData_FieldLayout;

// The editor of a field layout: a tree of the query's tables with their fields, in which the
// user marks the fields a result shows and their order (implemented by the forms).
class IQivFieldLayoutEditor : public virtual IInterface {
public:
    QIV_INTERFACE("{6C1E2B0A-3D7F-4E51-9A0B-21F4C6D8E130}")
    virtual QWidget* GetTreeList() const = 0;
    virtual void SetTreeList(QWidget* AControl) = 0;
    virtual void BuildTree(const QivRef<IQivTableNode>& ARootNode) = 0;
    virtual void ShowFieldLayout(const QivRef<IQivMetaData_FieldLayout>& ALayout) = 0;
    virtual void StoreFieldLayout(const QivRef<IQivMetaData_FieldLayout>& ALayout) = 0;
};
