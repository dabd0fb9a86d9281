#pragma once
// The table tree, joins and path expressions; the search constraints with their handlers and
// readers; and the query builder.
#include "basis/L1String.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_QuerySystem.h"
#include "platform/oracle/OracleTypes.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Table tree

class TQivTableNodes : public TInterfacedObject, public IQivTableNodes {
public:
    QivRef<IQivTableNode> GetItem(int i) const override;
    void Add(const QivRef<IQivTableNode>& i_node) override;
    int AddNodes(const QivRef<IQivTableNodes>& i_nodes, bool i_allowDuplicates) override;
    void AddSubtree(const QivRef<IQivTableNode>& i_node) override;
    void AddClosureTowardsRoot() override;
    int Count() const override { return int(fItems.size()); }
    bool ContainsTable(TQivMetaData_Table* i_table) const override;
    bool Contains(const QivRef<IQivTableNode>& i_node) const override;
    QivRef<IQivTableNode> FindByTable(TQivMetaData_Table* i_table) const override;
    QivRef<IQivTableNode> FindByForeignKey(TQivMetaData_ForeignKey* i_key) const override;
    void ReleaseAll() override;
    void Clear() override { fItems.clear(); }
    void NumberInternalIDs(int i_start) override;

private:
    std::vector<QivRef<IQivTableNode>> fItems;
};

class TQivTableNode : public TInterfacedObject, public IQivTableNode {
public:
    // A root node.
    explicit TQivTableNode(TQivMetaData_Table* i_table);
    // A child node: listed in its parent's child list by Create.
    static QivRef<IQivTableNode> Create(TQivMetaData_Table* i_table);
    static QivRef<IQivTableNode> Create(TQivMetaData_Table* i_table, const QivRef<IQivTableNode>& i_prevNode,
                                        const QivRef<IQIVTableJoin>& i_prevJoin);

    TQivMetaData_Table* GetTable() const override { return fTable; }
    QivRef<IQivTableNode> GetPrevNode() const override { return fPrevNode.lock(); }
    QivRef<IQivTableNodes> GetNextNodes() const override { return fNextNodes; }
    QivRef<IQIVTableJoin> GetPrevJoin() const override { return fPrevJoin; }
    QString GetDisplayName() const override;
    QString GetAliasName() const override { return fAliasName; }
    void SetAliasName(const QString& AValue) override { fAliasName = AValue; }
    int GetInternalID() const override { return fInternalID; }
    void SetInternalID(int AValue) override { fInternalID = AValue; }
    QivRef<IQivTableNode> CreateNextNodeForJoin(const QivRef<IQIVTableJoin>& i_join) override;
    QivRef<IQivTableNode> CreateNextNodeForForeignKey(TQivMetaData_ForeignKey* i_foreignKey) override;
    QivRef<IQivTableNode> GetNodeForPathExpression(const QivRef<IQIVPathExpression>& i_expression,
                                                   bool i_reuseExisting) override;
    QivRef<IQivTableNode> GetNodeForPath(const QString& i_path, bool i_reuseExisting) override;
    QivRef<IQivTableNode> GetNodeForRelatedTable(TQivMetaData_Table* i_table, bool i_reuseExisting) override;
    QivRef<IQivTableNode> GetNodeForPathAtom(TQIVPathExpressionAtom* i_atom, bool i_reuseExisting) override;
    QivRef<IQIVMetaData> GetMetaData() const override;
    void BuildNodeTree(const QivRef<IQivTableNodes>& i_list, int i_depth) override;
    void ExpandRelatedNodes(const QivRef<IQivTableNode>& i_parent, int i_depth) override;
    void ReleaseLinks() override;

    // The node list of the tree this node was built into (empty before the tree is built).
    QivRef<IQivTableNodes> TreeNodes() const { return fTreeNodes.lock(); }
    void SetTreeNodes(const QivRef<IQivTableNodes>& i_list) { fTreeNodes = i_list; }

private:
    // A node made after its tree was built joins the tree's node list and gets the next id.
    QivRef<IQivTableNode> Adopt(const QivRef<IQivTableNode>& i_child);
    QivRef<IQivTableNode> NewChildThroughKey(TQivMetaData_ForeignKey* i_key);

    QString fAliasName;
    TQivMetaData_Table* fTable;
    // A tree is held from its root down; the links upwards (to the parent, and the join's to its
    // start) do not keep it, so a tree nobody holds is freed.
    std::weak_ptr<IQivTableNode> fPrevNode;
    QivRef<IQivTableNodes> fNextNodes;
    QivRef<IQIVTableJoin> fPrevJoin;
    int fInternalID = 0;
    std::weak_ptr<IQivTableNodes> fTreeNodes;
};

class TQivTableJoinBase : public TInterfacedObject {
public:
    TQivTableJoinBase(const QivRef<IQivTableNode>& i_fromTableNode, const QivRef<IQivTableNode>& i_toTableNode)
        : fFromTableNode(i_fromTableNode), fToTableNode(i_toTableNode) {}
    virtual bool IsOptionalJoin() const { return true; }

protected:
    std::weak_ptr<IQivTableNode> fFromTableNode; // the parent holds the child, which holds its join
    std::weak_ptr<IQivTableNode> fToTableNode;
    bool fIsOuterJoin = false;
};

class TQivTableJoin_ForeignKey : public TQivTableJoinBase, public IQIVTableJoin {
public:
    TQivTableJoin_ForeignKey(TQivMetaData_ForeignKey* i_foreignKey, const QivRef<IQivTableNode>& i_fromTableNode,
                             const QivRef<IQivTableNode>& i_toTableNode);
    bool IsOptionalJoin() const override;
    TQivMetaData_ForeignKey* GetForeignKey() const override { return fForeignKey; }
    QivRef<IQivTableNode> GetFromTableNode() const override { return fFromTableNode.lock(); }
    QivRef<IQivTableNode> GetToTableNode() const override { return fToTableNode.lock(); }
    void AddNewFieldPair(TQivMetaData_Field* i_fromField, TQivMetaData_Field* i_toField) override;
    bool GetIsOuterJoin() const override { return fIsOuterJoin; }
    void SetIsOuterJoin(bool AValue) override { fIsOuterJoin = AValue; }
    QivRef<IQivMetaData_FieldPairs> GetFieldPairs() const override;
    QString GetSQL() const override;
    void SetToTableNode(const QivRef<IQivTableNode>& i_node) override { fToTableNode = i_node; }

private:
    TQivMetaData_ForeignKey* fForeignKey;
};

class TQIVTableJoins : public TInterfacedObject, public IQIVTableJoins {
public:
    int Count() const override { return int(fItems.size()); }
    QivRef<IQIVTableJoin> GetItem(int i) const override;
    void Add(const QivRef<IQIVTableJoin>& i_join) override;
    void Clear() override { fItems.clear(); }
    QString GetSQL() const override;

private:
    std::vector<QivRef<IQIVTableJoin>> fItems;
};

class TQivNodeField : public TInterfacedObject, public IQivNodeField {
public:
    TQivNodeField(const QivRef<IQivTableNode>& i_tableNode, TQivMetaData_Field* i_field)
        : fTableNode(i_tableNode), fField(i_field) {}
    QivRef<IQivTableNode> GetTableNode() const override { return fTableNode; }
    TQivMetaData_Field* GetField() const override { return fField; }

private:
    QivRef<IQivTableNode> fTableNode;
    TQivMetaData_Field* fField;
};

class TQIVPathExpression : public TInterfacedObject, public IQIVPathExpression {
public:
    int Count() const override { return int(fAtoms.size()); }
    TQIVPathExpressionAtom* GetAtom(int i) const override;
    void Add(TQIVPathExpressionAtom* i_atom) override;

private:
    std::vector<std::unique_ptr<TQIVPathExpressionAtom>> fAtoms;
};

class TQIVPathExpressionCompiler : public TInterfacedObject, public IQIVPathExpressionCompiler {
public:
    explicit TQIVPathExpressionCompiler(const QivRef<IQIVMetaData>& i_schema);
    QivRef<IQIVPathExpression> Compile(const QString& i_text) override;
    // The parts of a path text: names, "." and "->".
    static QStringList SplitPath(const QString& i_text);

private:
    QivRef<IQIVMetaData> fSchema;
    QivRef<IQIVPathExpression> fTempExpression;
    QStringList fExpressionParts;
};

// ---------------------------------------------------------------------------------------------
// Constraints

class TQivSimpleQueryConstraint : public TInterfacedObject, public virtual IQivQueryConstraint {
public:
    TQivSimpleQueryConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                              const QString& i_value);
    virtual QString GetValue() const { return fValue; }
    QString GetSQLConstraint() const override;
    virtual void WriteFieldRefXML(const QivRef<IQivManualXMLWriter>& i_writer) const;
    void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const override;
    QString GetTypeName() const override { return QStringLiteral("Standard"); }
    QivRef<IQivTableNodes> GetDependentTableNodes() const override { return fDependentTableNodes; }
    virtual QString ClassName() const { return QStringLiteral("TQivSimpleQueryConstraint"); }

protected:
    // The node's alias, "." and the field name.
    QString ColumnRef() const;

    QivRef<IQivTableNodes> fDependentTableNodes;
    TQivMetaData_Field* fField;
    QString fValue;
    QivRef<IQivTableNode> fTableNode;
};

class TQivInspectorEditableSimpleQueryConstraint : public TQivSimpleQueryConstraint,
                                                   public IQivInspectorEditableQueryConstraint {
public:
    using TQivSimpleQueryConstraint::TQivSimpleQueryConstraint;
    QivRef<IQivTableNode> GetTableNode() const override { return fTableNode; }
    TQivMetaData_Field* GetField() const override { return fField; }
    QString GetValue() const override { return TQivSimpleQueryConstraint::GetValue(); }
};

class TQivContextConstraint : public TQivInspectorEditableSimpleQueryConstraint {
public:
    using TQivInspectorEditableSimpleQueryConstraint::TQivInspectorEditableSimpleQueryConstraint;
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("Context"); }
};

class TQivSimpleStringConstraint : public TQivInspectorEditableSimpleQueryConstraint {
public:
    // The value must make a valid LIKE pattern (see QivCheckLikePattern).
    TQivSimpleStringConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                               const QString& i_value);
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("String"); }

protected:
    // For kinds of constraint that check the value themselves.
    struct TUncheckedValue {};
    TQivSimpleStringConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                               const QString& i_value, TUncheckedValue);
    // The plain string condition for a value.
    QString StringCondition(const QString& i_value) const;
};

class TQivNullConstraint : public TQivInspectorEditableSimpleQueryConstraint {
public:
    using TQivInspectorEditableSimpleQueryConstraint::TQivInspectorEditableSimpleQueryConstraint;
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("Null"); }
};

class TQivSimpleNormalConstraint : public TQivInspectorEditableSimpleQueryConstraint {
public:
    TQivSimpleNormalConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                               const QString& i_value);
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("Normal"); }
};

class TQivIntervalFieldSingleValueConstraint : public TQivSimpleNormalConstraint {
public:
    TQivIntervalFieldSingleValueConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                           const QString& i_value);
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("IntervalSingleValue"); }
};

class TQivSimpleRangeConstraint : public TQivInspectorEditableSimpleQueryConstraint {
public:
    TQivSimpleRangeConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                              const QString& i_rangeValue);
    TQivSimpleRangeConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                              const QString& i_value1, const QString& i_value2);
    QString GetValue() const override;
    QString GetSQLConstraint() const override;
    void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const override;
    QString GetTypeName() const override { return QStringLiteral("Range"); }

protected:
    QString fValue2;
};

class TQivIntervalFieldRangeConstraint : public TQivSimpleRangeConstraint {
public:
    TQivIntervalFieldRangeConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                     const QString& i_rangeValue);
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("IntervalRange"); }
};

class TQivDisjunctiveIntegersConstraint : public TQivInspectorEditableSimpleQueryConstraint {
public:
    TQivDisjunctiveIntegersConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                      const QString& i_value);
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("DisjunctiveIntegers"); }

private:
    QStringList fSingleValues;
    QStringList fRanges;
};

// The value is in a subquery. Code makes it with any SQL, but a stored query is read back only in
// the forms the program writes (see TQivInSubQueryConstraintReader): a search restricted to a
// saved list is made with ForList, which the XML keeps as a reference to the list.
class TQivInSubQueryConstraint : public TQivSimpleQueryConstraint {
public:
    using TQivSimpleQueryConstraint::TQivSimpleQueryConstraint;
    // The objects of the saved list with that id, selected by the list's SQL; written to XML as
    // "liste:" and the id. A list that lives only in memory has the id -1.
    static QivRef<TQivInSubQueryConstraint> ForList(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                                    int i_listID, const QString& i_listSQL);
    // The objects with these ids. Each id must be a whole number (anything else is refused with a
    // message naming it), so no text of theirs becomes SQL. The ids are listed from the last to the
    // first; more than QivMaxInListExpressions are split into IN lists joined by OR, since Oracle
    // takes no longer list. The value (and so the XML) is the whole list in parentheses.
    static QivRef<TQivInSubQueryConstraint> ForIDs(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                                   const QStringList& i_ids);
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("InSubQuery"); }
    int ListID() const { return fListID; }
    // A list's SQL that is not the program's own: any but a pick list's.
    bool ReadsListSQL() const;

private:
    int fListID = 0;
    bool fFromList = false;
    QString fListSQL;
    QStringList fIDs; // ForIDs: checked, in list order
};

// The most expressions Oracle takes in one IN list.
constexpr int QivMaxInListExpressions = 1000;
// The message for an object id that is no whole number.
QString QivInvalidObjectIDText(const QString& i_id);

// A constraint of a stored query that the program does not take: the query opens without it.
class EQivRefusedConstraint : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EQivRefusedConstraint"; }
};

// The SQL that selects the object ids of a saved list which the current user may read, looked up
// by the list's id, as QivListSQL gives it; EQivRefusedConstraint when there is no such list.
QString QivReadableListSQL(const QivRef<IQIVMetaData>& i_metaData, int i_listID);
// The subquery of a pick list's objects, as the program writes it.
QString QivPickListSQL(int i_listID);
// The one gate of a saved list's SQL, for every way the program runs it (a search limited to the
// list, the list opened, its object ids, a stored query limited to it): the SQL of the list with
// this id, table and stored text. A pick list's subquery is the program's own; the list's own SQL
// runs as QivCheckedListSQL gives it; a stored query is built rooted at the table, and refused
// whole when one of its constraints is refused. Whatever is refused raises EQivRefusedConstraint
// with QivListSQLRefusedText.
TOracleSQL QivListSQL(const QivRef<IQIVMetaData>& i_metaData, int i_listID, int i_tableID, const QString& i_stored);
// "Lista med nummer <id> kan ikke brukes: " and why.
QString QivListSQLRefusedText(int i_listID, const QString& i_why);
// A list's own SQL as the server is to get it: the text the check read, every comment a blank.
// Refused with EQivRefusedConstraint (the reason alone) when it is not one query that only reads,
// or when it names what the program does not know (QivUnknownNameInListSQL).
QString QivCheckedListSQL(IQIVMetaData* i_metaData, const QString& i_sql);
// The first name in a saved list's own SQL that the program does not know, as written; empty when
// every name is one it knows: the tables of the metadata model (with or without their schema) and
// the lists' views with their columns, the aliases and WITH queries the SQL gives where it gives
// them, built-in types and the built-in functions that read nothing but their arguments. Whoever
// searches with a list runs its SQL with his own rights, so no name in it may reach what could
// carry what it reads elsewhere (a routine, an operator, a type or view of the author's). What the
// server could read otherwise than the check (a character outside the plain ones of SQL, a grammar
// word where a table or a call stands) counts as such a name.
// Throws as the SQL bridge does on text that does not read as SQL.
QString QivUnknownNameInListSQL(IQIVMetaData* i_metaData, const QString& i_sql);
// The message for a list whose SQL names i_name, which the program does not know.
QString QivUnknownListSQLNameText(const QString& i_name);
// Whether the SQL the builder makes holds the SQL of a saved list that is not the program's own
// (a constraint to any list but a pick list): such SQL runs read-only.
bool QivQueryReadsListSQL(const QivRef<IQivQueryBuilder>& i_builder);
// The SQL the builder makes now, under the rule it must run by (read-only when it holds a list's SQL).
TOracleSQL QivQuerySQL(const QivRef<IQivQueryBuilder>& i_builder);

class TQivQueryConstraints : public TInterfacedObject, public IQivQueryConstraints {
public:
    int Count() const override { return int(fList.size()); }
    QivRef<IQivQueryConstraint> GetItem(int i) const override;
    QString GetSQL() const override;
    void Add(const QivRef<IQivQueryConstraint>& i_constraint) override;
    QivRef<IQivQueryConstraint> CreateConstraintFromText(const QivRef<IQivNodeField>& i_nodeField,
                                                         const QString& i_value) override;
    void Clear() override { fList.clear(); }
    void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const override;
    QivRef<IQivInspectorEditableQueryConstraint> FindEditableConstraint(const QivRef<IQivTableNode>& i_node,
                                                                       TQivMetaData_Field* i_field) const override;

private:
    std::vector<QivRef<IQivQueryConstraint>> fList;
};

// Readers: the common reading of a <Constraint> element, then the type's constructor.
class TQivSimpleQueryConstraintReader : public TInterfacedObject, public IQIVQueryConstraintReader {
public:
    QivRef<IQivQueryConstraint> CreateFromDOMConstraint(const QDomElement& i_element,
                                                        const QivRef<IQivInternalIDMapping>& i_mapping) override;
    virtual QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivTableNode>& i_node,
                                                         TQivMetaData_Field* i_field, const QString& i_value) = 0;
    virtual QString ClassName() const { return QStringLiteral("TQivSimpleQueryConstraintReader"); }
};

class TQivSimpleStringConstraintReader : public TQivSimpleQueryConstraintReader {
public:
    QString GetTypeName() const override { return QStringLiteral("String"); }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                                 const QString& i_value) override;
};

// A stored query is shared with others, and its subquery would run as SQL of whoever opens it:
// only the forms the program writes are taken, an empty value, the subquery of a pick list with
// a whole-number id, and a reference "liste:N" to a saved list the reader may read, whose SQL is
// looked up. Anything else is refused with EQivRefusedConstraint.
class TQivInSubQueryConstraintReader : public TQivSimpleQueryConstraintReader {
public:
    QString GetTypeName() const override { return QStringLiteral("InSubQuery"); }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                                 const QString& i_value) override;
    QString ClassName() const override { return QStringLiteral("TQivInSubQueryConstraintReader"); }
};

// The SQL literal helpers the constraints share (QivQuotedSQLString in L1String).
// A number as typed, checked: a decimal comma becomes a point; anything but a number is refused
// with a message naming the field.
QString QivCheckedSQLNumber(TQivMetaData_Field* i_field, const QString& i_value);
bool QivIsNumericFieldType(TFieldType i_type);
// A string search value, checked where it becomes a LIKE pattern with "\" as escape character:
// every "\" must stand before "%", "_" or another "\"; anything else is refused with a message
// naming the field.
void QivCheckLikePattern(TQivMetaData_Field* i_field, const QString& i_value);

// ---------------------------------------------------------------------------------------------
// Query builder

class TQivQueryBuilder : public TInterfacedObject, public IQivQueryBuilder {
public:
    TQivQueryBuilder(const QivRef<IQIVMetaData>& i_metaData, TQivMetaData_Table* i_rootTable = nullptr);
    ~TQivQueryBuilder() override;

    QivRef<IQivTableNode> GetRootNode() const override { return fRootNode; }
    QString GetXML() override;
    QivRef<IQivQueryConstraints> GetQueryConstraints() const override { return fQueryConstraints; }
    bool GetIncludeRootTableRowID() const override { return fIncludeRootTableRowID; }
    void SetIncludeRootTableRowID(bool AValue) override { fIncludeRootTableRowID = AValue; }
    void SetRootNode(const QivRef<IQivTableNode>& i_node) override;
    TQivMetaData_Table* GetRootTable() const override;
    void SetRootTable(TQivMetaData_Table* i_table) override;
    void Clear() override;
    QString GetSQL() override { return DoGetSQL(); }
    QivRef<IQivTableNodes> GetAllNodes() const override { return fAllNodes; }
    TQivQueryOrdering GetOrdering() const override { return fOrdering; }
    void SetOrdering(TQivQueryOrdering AValue) override { fOrdering = AValue; }
    QString GetOrderByFieldname() const override { return fOrderByFieldname; }
    void SetOrderByFieldname(const QString& AValue) override { fOrderByFieldname = AValue; }
    bool GetUseOuterJoins() const override { return fUseOuterJoins; }
    void SetUseOuterJoins(bool AValue) override { fUseOuterJoins = AValue; }
    QivRef<IQivMetaData_FieldLayout> GetFieldLayout() const override { return fFieldLayout; }
    void SetFieldLayout(const QivRef<IQivMetaData_FieldLayout>& AValue) override { fFieldLayout = AValue; }
    TQivQueryBuilderState GetState() const override { return fState; }
    void SetState(TQivQueryBuilderState AValue) override;
    QivRef<IQivMetaData_FieldsInLayout> GetFieldsToDisplay() const override { return fFieldsToDisplay; }
    void LoadFromXML(const QString& i_xml) override;
    QStringList GetRefusedConstraints() const override { return fRefusedConstraints; }

    QString GetSQLClause_Projection();
    QString GetSQLClause_From();
    QString GetSQLClause_Where();
    QString GetSQLClause_OrderBy();
    QString ClassName() const { return QStringLiteral("TQivQueryBuilder"); }

protected:
    virtual void Prepare();
    virtual void EnterState(TQivQueryBuilderState i_state);
    virtual QString DoGetSQL();

private:
    // Lets go of the tree under the current root and of everything derived from it.
    void ReleaseTree();
    QString AliasOf(const QivRef<IQivTableNode>& i_node) const;
    void AddRelevantJoins(const QivRef<IQivTableNode>& i_node);
    bool OnlyNullConstraintsOn(const QivRef<IQivTableNode>& i_node) const;
    QivRef<IQivQueryConstraint> CreateConstraintFromDomElement(const QDomElement& i_element);

    QivRef<IQIVMetaData> fMetaData;
    bool fIncludePrimaryKeyInResult = true;
    QivRef<IQivTableNode> fRootNode;
    QivRef<IQivQueryConstraints> fQueryConstraints;
    QivRef<IQivMetaData_FieldLayout> fFieldLayout;
    QivRef<IQivTableNodes> fAllNodes;
    QivRef<IQivTableNodes> fConstraintNodes;
    QivRef<IQivTableNodes> fProjectionNodes;
    QivRef<IQivTableNodes> fConstraintNodesClosure;
    QivRef<IQivTableNodes> fProjectionNodesClosureMinusConstraintNodesClosure;
    bool fUseOuterJoins = false;
    QivRef<IQIVTableJoins> fRelevantJoins;
    TQivQueryBuilderState fState = qsInitial;
    QivRef<IQivMetaData_FieldsInLayout> fFieldsToDisplay;
    QivRef<IQivInternalIDMapping> fInternalIDMapping;
    TQivQueryOrdering fOrdering = orNone;
    QString fOrderByFieldname;
    bool fIncludeRootTableRowID = false;
    QStringList fRefusedConstraints;
};

// The reference of a model object's own model.
QivRef<IQIVMetaData> QivMetaDataRef(TQIVMetaData* i_metaData);
