/*
 * Turns a search over tables described by metadata into Oracle SQL, and writes the search to XML
 * and reads it back. A builder grows a tree of table nodes from a root table along foreign keys;
 * typed values become constraints on those nodes through the handler with the best score, stored
 * ones through the reader with the same type name. The builder climbs through its states in order,
 * and the last step gives nodes their aliases, picks those that constraints and columns need and
 * marks the joins between them. Constraints and joins render their text late, from the alias their
 * node then carries. Stored list queries are checked against the names in the metadata before they
 * become part of a condition, and are refused with EQivRefusedConstraint when they fail.
 */
#include "meta/QIV_QuerySystem_Imp.h"

#include "basis/L1DebugWindow.h"
#include "basis/L1String.h"
#include "basis/QIV_Basis.h"
#include "basis/Qiv_ManualXMLWriter.h"
#include "basis/QIV_XDom.h"
#include "basis/QIV_DOABasis.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/QivSqlBridge.h"

#include <QDate>
#include <QDomDocument>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <type_traits>

namespace {

// LoadFromXML both searches for this tag and gives it to the element it builds itself when a
// stored query has no node tree, so both cases go through the same mapping setup.
const QString kNode = QStringLiteral("Node");

// Compares the node objects, not their tables: one table can stand at several places in a tree,
// and a constraint belongs to just one of them.
bool SameNode(const QivRef<IQivTableNode>& a, const QivRef<IQivTableNode>& b)
{
    return a.get() == b.get();
}

// Gives null for a node of another class behind the interface, so callers test the result before
// they hand the node its tree list.
TQivTableNode* AsTableNode(const QivRef<IQivTableNode>& node)
{
    return dynamic_cast<TQivTableNode*>(node.get());
}

// The node's alias; SQL is never written for a node that has none.
QString MustAlias(const QivRef<IQivTableNode>& node)
{
    QIV_ASSERT(node);
    // Aliases are given in TQivQueryBuilder::Prepare. An empty one here means that the SQL was
    // asked for too early, or that the node is not in the list of nodes that Prepare numbers.
    const QString alias = node->GetAliasName();
    if (alias.isEmpty())
        QivRaiseInternalError(QStringLiteral("Tabellnoden for ") + node->GetTable()->TableName() +
                                  QStringLiteral(" har ikke fått noe alias, og kan ikke brukes i spørringen."),
                              QStringLiteral("TQivQueryBuilder.AliasOf"));
    return alias;
}

// Takes an optional sign, digits with an optional fraction or a fraction alone, and an optional
// exponent: 12, .5 and -1.5e3 pass, while 1,5 and an empty text do not. Text that passes goes into
// the SQL without quotes, so the pattern has to cover the value from start to end.
bool IsPlainNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re.match(text).hasMatch();
}

// A field of another type than these two is treated as a number or a text by the callers, whatever
// its content looks like.
bool IsDateType(TFieldType t)
{
    return t == ftDate || t == ftDateTime;
}

// A value for a column compared with "=": a date as text, a number checked, anything else a
// number when it is one and otherwise a string literal.
QString ValueLiteral(TQivMetaData_Field* field, const QString& value)
{
    const TFieldType t = field->DataType();
    // Dates are settled before the plain number test below, since a date column given 1925 would
    // otherwise get a bare number instead of the literal '1925'.
    if (IsDateType(t))
        return QivQuotedSQLString(value);
    if (QivIsNumericFieldType(t))
        return QivCheckedSQLNumber(field, value);
    // The field type did not decide, so the value does: 007 goes out as the number 007 and 7a as
    // '7a'. The trimmed text is used for the test and the number; a string literal keeps the
    // value's own spaces.
    const QString trimmed = value.trimmed();
    if (IsPlainNumber(trimmed))
        return trimmed;
    return QivQuotedSQLString(value);
}

// One bound of a range: a number unchanged, anything else as a string literal.
QString RangeBoundLiteral(TQivMetaData_Field* field, const QString& bound)
{
    if (QivIsNumericFieldType(field->DataType()))
        return QivCheckedSQLNumber(field, bound);
    // A date such as 31.12.1925 has a second point, so it is no plain number and goes on to be
    // quoted.
    if (IsPlainNumber(bound))
        return bound;
    return QivQuotedSQLString(bound);
}

QString RangeCondition(const QString& column, const QString& first, const QString& second)
{
    if (first.isEmpty() && second.isEmpty())
        return QString();
    if (first.isEmpty())
        return column + QStringLiteral(" <= ") + second;
    if (!second.isEmpty())
        return column + QStringLiteral(" BETWEEN ") + first + QStringLiteral(" AND ") + second;
    return column + QStringLiteral(" >=") + first;
}

// Called while a range constraint is being made, so a bad number is refused when the value arrives
// and not first when the SQL is written. The converted text is dropped, and RangeBoundLiteral
// converts again. Empty bounds are skipped because QivCheckedSQLNumber refuses an empty text.
void CheckBoundsOfNumberField(TQivMetaData_Field* field, const QString& a, const QString& b)
{
    if (!QivIsNumericFieldType(field->DataType()))
        return;
    if (!a.isEmpty())
        QivCheckedSQLNumber(field, a);
    if (!b.isEmpty())
        QivCheckedSQLNumber(field, b);
}

// What the from and to columns of an interval field hold, and so how a value typed for it is
// compared with them.
enum class TIntervalBounds { Numbers, Dates, Texts };

// The type of the field itself decides when it is a number or a date; otherwise the from and to
// columns must agree. A text field with one numeric and one date column therefore ends as Texts.
// The field must have interval information, so callers make sure that it is an interval field
// first.
TIntervalBounds IntervalBoundsOf(TQivMetaData_Field* field)
{
    TQivMetaData_IntervalFieldInfo* info = field->IntervalInfo();
    QIV_ASSERT(info);
    const TFieldType from = info->FromField()->DataType(), to = info->ToField()->DataType();
    if (QivIsNumericFieldType(field->DataType()) || (QivIsNumericFieldType(from) && QivIsNumericFieldType(to)))
        return TIntervalBounds::Numbers;
    if (IsDateType(field->DataType()) || (IsDateType(from) && IsDateType(to)))
        return TIntervalBounds::Dates;
    return TIntervalBounds::Texts;
}

// A value for an interval field with date bounds: a date the session reads (31.12.1925 or
// 1925-12-31), else refused with a message naming the field.
void CheckIntervalDate(TQivMetaData_Field* field, const QString& value)
{
    const QString v = value.trimmed();
    // The formats also check the calendar: 31.2.1925 has the right form but is no valid date, and
    // is refused like any other text.
    for (const QString& format : {QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-M-d")})
        if (QDate::fromString(v, format).isValid())
            return;
    throw Exception(QStringLiteral("Søkeverdien \"") + v + QStringLiteral("\" er ikke en dato. Feltet ") +
                    field->DisplayName() + QStringLiteral(" kan bare søkes med datoer (skrevet dd.mm.åååå)."));
}

// Checks a value typed for an interval field against what its from and to columns hold.
void CheckIntervalValue(TQivMetaData_Field* field, const QString& value)
{
    // An empty value is let through because an open side of a range, as in "5..", arrives here as
    // an empty text. The interval test has to come before IntervalBoundsOf, which asserts that the
    // interval information exists.
    if (!field->IsIntervalField() || value.trimmed().isEmpty())
        return;
    switch (IntervalBoundsOf(field)) {
    // Called for the exception it throws on a bad number; the converted text is not kept, and the
    // SQL methods convert the stored value again.
    case TIntervalBounds::Numbers: QivCheckedSQLNumber(field, value); break;
    case TIntervalBounds::Dates: CheckIntervalDate(field, value); break;
    case TIntervalBounds::Texts: break;
    }
}

// Finds the tag at any depth below the element, not just among its children. A DOM node list is
// live, so copying it out gives the caller a list that stays as it was found.
QList<QDomElement> Descendants(const QDomElement& element, const QString& tagName)
{
    QList<QDomElement> result;
    const QDomNodeList list = element.elementsByTagName(tagName);
    for (int i = 0; i < list.count(); ++i)
        result.append(list.at(i).toElement());
    return result;
}

} // namespace

// The types for which a value is checked as a number and written without quotes. A type left out
// here makes its values fall back to the tests on the text itself, so a change touches
// constructors, literals and interval bounds alike.
bool QivIsNumericFieldType(TFieldType i_type)
{
    return i_type == ftSmallint || i_type == ftInteger || i_type == ftLargeint || i_type == ftFloat ||
           i_type == ftBCD;
}

// Turns what the user typed into a number that can stand unquoted in SQL: " 1,5 " becomes 1.5.
// With both separators, as in 1.000,5, the text becomes 1.000.5 and is refused. An empty value is
// refused too, so callers filter out open bounds first. Without a field the message just lacks the
// field name.
QString QivCheckedSQLNumber(TQivMetaData_Field* i_field, const QString& i_value)
{
    QString v = i_value.trimmed();
    v.replace(u',', u'.');
    if (!IsPlainNumber(v))
        throw Exception(QStringLiteral("Søkeverdien \"") + i_value.trimmed() + QStringLiteral("\" er ikke et tall. ") +
                        QStringLiteral("Feltet ") + (i_field ? i_field->DisplayName() : QString()) +
                        QStringLiteral(" kan bare søkes med tall (desimaltall skrives med komma eller punktum)."));
    return v;
}

// Oracle raises an error when the escape character of a LIKE stands before anything but a wildcard
// or itself, and StringCondition declares the backslash as escape. So 50\% passes, while a\b and a
// value ending in a single backslash are refused here with a readable message.
void QivCheckLikePattern(TQivMetaData_Field* i_field, const QString& i_value)
{
    for (qsizetype i = 0; i < i_value.size(); ++i) {
        if (i_value.at(i) != u'\\')
            continue;
        if (i + 1 < i_value.size() &&
            (i_value.at(i + 1) == u'%' || i_value.at(i + 1) == u'_' || i_value.at(i + 1) == u'\\')) {
            // Steps over the escaped character too. In \\% the second backslash is then part of
            // the first pair and the percent sign stays a wildcard; without the step the second
            // backslash would be read as the start of a new pair.
            ++i;
            continue;
        }
        throw Exception(QStringLiteral("Søkeverdien \"") + i_value + QStringLiteral("\" kan ikke brukes i feltet ") +
                        (i_field ? i_field->DisplayName() : QString()) +
                        QStringLiteral(": tegnet \\ må stå foran %, _ eller \\ (skriv \\\\ for å søke etter selve "
                                       "tegnet \\)."));
    }
}

// Takes the reference from the object itself; wrapping the raw pointer in a new reference would
// create a second owner that deletes the object on its own.
QivRef<IQIVMetaData> QivMetaDataRef(TQIVMetaData* i_metaData)
{
    QIV_ASSERT(i_metaData);
    return i_metaData->SelfRef<IQIVMetaData>();
}

// =============================================================================================
// Table nodes

QivRef<IQivTableNode> TQivTableNodes::GetItem(int i) const
{
    // An index outside the list, a negative one included, makes at() throw instead of reading past
    // the end.
    return fItems.at(size_t(i));
}

void TQivTableNodes::Add(const QivRef<IQivTableNode>& i_node)
{
    QIV_ASSERT(i_node);
    fItems.push_back(i_node);
}

// Returns how many nodes were really added. Without duplicates a node already in the list is
// skipped by identity, so two nodes for the same table both get in. Prepare uses this to merge the
// nodes of several constraints; a null list adds nothing.
int TQivTableNodes::AddNodes(const QivRef<IQivTableNodes>& i_nodes, bool i_allowDuplicates)
{
    if (!i_nodes)
        return 0;
    int added = 0;
    // The count is read once, so a list added to itself with duplicates allowed grows by its old
    // size and the loop still ends.
    const int n = i_nodes->Count();
    for (int i = 0; i < n; ++i) {
        QivRef<IQivTableNode> node = i_nodes->GetItem(i);
        if (!i_allowDuplicates && Contains(node))
            continue;
        Add(node);
        ++added;
    }
    return added;
}

// Adds in pre-order: the node, then the whole subtree of its first child, then the next child. A
// parent thus comes before its children, and the internal IDs and aliases given along the list
// follow that order. No check is made for nodes already in the list.
void TQivTableNodes::AddSubtree(const QivRef<IQivTableNode>& i_node)
{
    Add(i_node);
    QivRef<IQivTableNodes> children = i_node->GetNextNodes();
    if (!children)
        return;
    for (int i = 0; i < children->Count(); ++i)
        AddSubtree(children->GetItem(i));
}

// Adds the missing ancestors of the listed nodes. A climb can stop at the first ancestor already
// listed, because that one has its own turn in the outer loop. Nodes added on the way land at the
// end and are visited as well, which finds nothing new for them.
void TQivTableNodes::AddClosureTowardsRoot()
{
    for (size_t i = 0; i < fItems.size(); ++i) {
        // A copy of the reference, and an index instead of an iterator, because Add can move the
        // storage of the list while the loop is running.
        QivRef<IQivTableNode> node = fItems[i];
        QIV_ASSERT(node);
        QivRef<IQivTableNode> p = node->GetPrevNode();
        while (p && !Contains(p)) {
            Add(p);
            p = p->GetPrevNode();
        }
    }
}

// Asks about the table, not the node: true as soon as one occurrence of the table is in the list.
bool TQivTableNodes::ContainsTable(TQivMetaData_Table* i_table) const
{
    return FindByTable(i_table) != nullptr;
}

// Compares object identity, as SameNode does, so another node for the same table does not count as
// contained.
bool TQivTableNodes::Contains(const QivRef<IQivTableNode>& i_node) const
{
    for (const auto& n : fItems)
        if (n.get() == i_node.get())
            return true;
    return false;
}

// When a table occurs more than once, the first node in list order wins. Code that must tell the
// occurrences apart has to search by key or by node.
QivRef<IQivTableNode> TQivTableNodes::FindByTable(TQivMetaData_Table* i_table) const
{
    for (const auto& n : fItems)
        if (n->GetTable() == i_table)
            return n;
    return nullptr;
}

// Looks at the join that leads into each node. The root has none and is passed over. Two nodes for
// one table, reached through different keys, are told apart here, which is what a path expression
// needs.
QivRef<IQivTableNode> TQivTableNodes::FindByForeignKey(TQivMetaData_ForeignKey* i_key) const
{
    for (const auto& n : fItems) {
        QivRef<IQIVTableJoin> j = n->GetPrevJoin();
        if (j && j->GetForeignKey() == i_key)
            return n;
    }
    return nullptr;
}

// The loop runs over a copy of the list, which keeps the nodes alive until the last of them has
// cut its links.
void TQivTableNodes::ReleaseAll()
{
    const auto items = fItems;
    for (const auto& n : items)
        n->ReleaseLinks();
}

// Numbers follow list order without gaps: three nodes from 1 get 1, 2 and 3. The XML refers to
// nodes by these numbers, so two nodes in one tree must not share one.
void TQivTableNodes::NumberInternalIDs(int i_start)
{
    for (size_t i = 0; i < fItems.size(); ++i)
        fItems[i]->SetInternalID(i_start + int(i));
}

// The child list exists from the start and is empty for a leaf, so the methods that add or search
// children need not create it.
TQivTableNode::TQivTableNode(TQivMetaData_Table* i_table)
    : fTable(i_table), fNextNodes(std::make_shared<TQivTableNodes>())
{
    QIV_ASSERT(i_table);
}

QivRef<IQivTableNode> TQivTableNode::Create(TQivMetaData_Table* i_table)
{
    return std::make_shared<TQivTableNode>(i_table);
}

// Ties the new node in at both ends: the parent's child list holds the child, and the child knows
// its parent and the join that led to it. The table must be the far side of that join;
// CreateNextNodeForJoin works it out.
QivRef<IQivTableNode> TQivTableNode::Create(TQivMetaData_Table* i_table, const QivRef<IQivTableNode>& i_prevNode,
                                            const QivRef<IQIVTableJoin>& i_prevJoin)
{
    QIV_ASSERT(i_prevNode && i_prevJoin);
    auto node = std::make_shared<TQivTableNode>(i_table);
    // The parent is held weakly and read back with lock(). A strong reference would form a cycle
    // with the parent's child list, and no tree would ever be freed by dropping its root.
    node->fPrevNode = i_prevNode;
    node->fPrevJoin = i_prevJoin;
    QivRef<IQivTableNode> result = node;
    // Tree numbering, expansion and the search for relevant joins all go through the child lists,
    // so a node missing from its parent's list would not be seen by them.
    i_prevNode->GetNextNodes()->Add(result);
    return result;
}

// A node reached in the direction of a key takes the key's display name, so that two keys into the
// same table can show different names. A node reached against the key, the root, and a key without
// a display name fall back to the name of the table.
QString TQivTableNode::GetDisplayName() const
{
    if (fPrevJoin) {
        TQivMetaData_ForeignKey* key = fPrevJoin->GetForeignKey();
        if (key && key->ToTable() == fTable && !key->DisplayName().isEmpty())
            return key->DisplayName();
    }
    return fTable->DisplayName();
}

// Once BuildNodeTree has handed out the common list, a node made later must be entered there too,
// since Prepare gives aliases along that list and a node without one stops the SQL. While no list
// is set nothing is entered; BuildNodeTree collects those nodes itself.
QivRef<IQivTableNode> TQivTableNode::Adopt(const QivRef<IQivTableNode>& i_child)
{
    QivRef<IQivTableNodes> tree = TreeNodes();
    if (tree) {
        tree->Add(i_child);
        // The number is the list size after the addition: in a tree of seven nodes numbered from
        // 1, the next gets 8, which is free.
        i_child->SetInternalID(tree->Count());
        // The child gets the list as well, so that nodes made below it are entered in their turn.
        if (TQivTableNode* c = AsTableNode(i_child))
            c->SetTreeNodes(tree);
    }
    return i_child;
}

// The child's table is read from the first field pair: the side that does not belong to this
// node's table. For a key from a table to itself the first side matches, and the child gets the
// same table again. The join must start at this node and have at least one field pair.
QivRef<IQivTableNode> TQivTableNode::CreateNextNodeForJoin(const QivRef<IQIVTableJoin>& i_join)
{
    QIV_ASSERT(i_join);
    QivRef<IQivMetaData_FieldPairs> pairs = i_join->GetFieldPairs();
    QIV_ASSERT(pairs && pairs->Count() >= 1);
    QIV_ASSERT(i_join->GetFromTableNode().get() == this);
    QivRef<IQivMetaData_FieldPair> first = pairs->Item(0);
    TQivMetaData_Table* childTable = first->GetFromField()->Table() == fTable ? first->GetToField()->Table()
                                                                                : first->GetFromField()->Table();
    return Adopt(Create(childTable, SelfRef<IQivTableNode>(), i_join));
}

// Join and child refer to each other, so the join is made first without a target, the child is
// made from it, and the target is set last. Until then the join cannot be asked for SQL or for
// whether it is optional, as both assert that the two ends are there.
QivRef<IQivTableNode> TQivTableNode::NewChildThroughKey(TQivMetaData_ForeignKey* i_key)
{
    auto join = std::make_shared<TQivTableJoin_ForeignKey>(i_key, SelfRef<IQivTableNode>(), nullptr);
    QivRef<IQivTableNode> child = CreateNextNodeForJoin(join);
    join->SetToTableNode(child);
    return child;
}

// Works in both directions: this table may be the one that holds the key or the one it points to.
// A new child is made at each call, even when one for the same key exists; GetNodeForPathAtom is
// the way to reuse one.
QivRef<IQivTableNode> TQivTableNode::CreateNextNodeForForeignKey(TQivMetaData_ForeignKey* i_foreignKey)
{
    QIV_ASSERT(i_foreignKey);
    QIV_ASSERT(i_foreignKey->FromTable() == fTable || i_foreignKey->ToTable() == fTable);
    return NewChildThroughKey(i_foreignKey);
}

// Atom 0 names the table where the path starts and must be this node's own; each atom after it
// moves one foreign key further. A path of three atoms thus takes two steps. An empty expression
// gives this node, and without reuse the steps create new nodes.
QivRef<IQivTableNode> TQivTableNode::GetNodeForPathExpression(const QivRef<IQIVPathExpression>& i_expression,
                                                              bool i_reuseExisting)
{
    QIV_ASSERT(i_expression);
    if (i_expression->Count() == 0)
        return SelfRef<IQivTableNode>();
    QIV_ASSERT(i_expression->GetAtom(0)->Table() == fTable);
    QivRef<IQivTableNode> node = SelfRef<IQivTableNode>();
    for (int i = 1; i < i_expression->Count(); ++i)
        node = node->GetNodeForPathAtom(i_expression->GetAtom(i), i_reuseExisting);
    return node;
}

// Compiles the text completely before the first step is taken, so a path with an error in it
// throws without leaving half of its nodes in the tree.
QivRef<IQivTableNode> TQivTableNode::GetNodeForPath(const QString& i_path, bool i_reuseExisting)
{
    TQIVPathExpressionCompiler compiler(GetMetaData());
    QivRef<IQIVPathExpression> expression = compiler.Compile(i_path);
    QIV_ASSERT(expression);
    return GetNodeForPathExpression(expression, i_reuseExisting);
}

// Looks only at direct neighbours: first the children, then the parent, and otherwise makes a new
// child. Since the search goes by table, a table reached through several keys gives the first
// child found.
QivRef<IQivTableNode> TQivTableNode::GetNodeForRelatedTable(TQivMetaData_Table* i_table, bool i_reuseExisting)
{
    QIV_ASSERT(i_table && fTable);
    QivRef<IQivTableNode> result;
    if (i_reuseExisting) {
        QIV_ASSERT(fNextNodes);
        result = fNextNodes->FindByTable(i_table);
        QivRef<IQivTableNode> prev = fPrevNode.lock();
        if (!result && prev && prev->GetTable() == i_table)
            result = prev;
    }
    if (!result) {
        QivRef<IQivMetaData_ForeignKeys> keys = fTable->FindForeignKeysBetweenTable(i_table);
        if (!keys || keys->Count() == 0)
            throw Exception(QStringLiteral("Ingen fremmednøkkel mellom %1 og %2")
                                .arg(fTable->TableName(), i_table->TableName()));
        // With more than one key between the tables the first is used and a warning goes to the
        // debug window. A caller that needs a certain key has to name it through
        // CreateNextNodeForForeignKey or a path.
        TQivMetaData_ForeignKey* key = keys->Item(0);
        QIV_ASSERT((key->FromTable() == fTable && key->ToTable() == i_table) ||
                   (key->FromTable() == i_table && key->ToTable() == fTable));
        result = NewChildThroughKey(key);
        if (keys->Count() > 1)
            DebugWindow()->Warning(QStringLiteral("Multiple fremmednøkler mellom %1 og %2")
                                       .arg(fTable->TableName(), i_table->TableName()));
    }
    QIV_ASSERT(result);
    return result;
}

// Reuse goes by foreign key, not by table, so two paths through different keys to the same table
// end in two nodes with an alias each. The atom must carry a key, which an atom that merely names
// the starting table does not.
QivRef<IQivTableNode> TQivTableNode::GetNodeForPathAtom(TQIVPathExpressionAtom* i_atom, bool i_reuseExisting)
{
    QIV_ASSERT(i_atom && i_atom->ForeignKey());
    if (i_reuseExisting) {
        QivRef<IQivTableNode> existing = fNextNodes->FindByForeignKey(i_atom->ForeignKey());
        if (existing)
            return existing;
    }
    return NewChildThroughKey(i_atom->ForeignKey());
}

QivRef<IQIVMetaData> TQivTableNode::GetMetaData() const
{
    QIV_ASSERT(fTable);
    return QivMetaDataRef(fTable->MetaData());
}

// The order matters: the tree is grown first, then listed in pre-order and numbered from 1, and
// the nodes learn of the list last. Had they known it while growing, Adopt would have entered
// nodes that AddSubtree collects afterwards. Growing adds new children without looking for old
// ones, so the node should not have been expanded before.
void TQivTableNode::BuildNodeTree(const QivRef<IQivTableNodes>& i_list, int i_depth)
{
    QIV_ASSERT(i_list);
    ExpandRelatedNodes(nullptr, i_depth);
    i_list->Clear();
    i_list->AddSubtree(SelfRef<IQivTableNode>());
    i_list->NumberInternalIDs(1);
    for (int i = 0; i < i_list->Count(); ++i)
        if (TQivTableNode* n = AsTableNode(i_list->GetItem(i)))
            n->SetTreeNodes(i_list);
}

// Follows the related keys of the table and calls itself for the new children with one level less.
// The depth is what ends cycles such as A to B to A; at 0 nothing more is added. Keys can be
// closed for use in one direction, forwards or inverse, and are then left out in that direction.
void TQivTableNode::ExpandRelatedNodes(const QivRef<IQivTableNode>& i_parent, int i_depth)
{
    if (i_depth == 0)
        return;
    // A step straight back to the parent's table is skipped, whichever key it would use. A key
    // from a table to itself therefore gives the root one child of the same table, and that child
    // none through this key.
    TQivMetaData_Table* parentTable = i_parent ? i_parent->GetTable() : nullptr;
    QivRef<IQivMetaData_ForeignKeys> keys = fTable->RelatedForeignKeys();
    if (!keys)
        return;
    for (int i = 0; i < keys->Count(); ++i) {
        TQivMetaData_ForeignKey* key = keys->Item(i);
        QivRef<IQivTableNode> child;
        if (key->FromTable() == fTable) {
            if (key->UseForward() && key->ToTable() != parentTable)
                child = CreateNextNodeForForeignKey(key);
        } else {
            QIV_ASSERT(key->ToTable() == fTable);
            if (key->UseInverse() && key->FromTable() != parentTable)
                child = CreateNextNodeForForeignKey(key);
        }
        if (child)
            child->ExpandRelatedNodes(SelfRef<IQivTableNode>(), i_depth - 1);
    }
}

// Cuts this node and, through ReleaseAll, the nodes below it loose from one another. Afterwards
// they have no parent, children or join, so they cannot be used for paths or SQL.
void TQivTableNode::ReleaseLinks()
{
    fPrevNode.reset();
    if (fNextNodes) {
        fNextNodes->ReleaseAll();
        fNextNodes->Clear();
    }
    fPrevJoin.reset();
}

// =============================================================================================
// Joins

TQivTableJoin_ForeignKey::TQivTableJoin_ForeignKey(TQivMetaData_ForeignKey* i_foreignKey,
                                                   const QivRef<IQivTableNode>& i_fromTableNode,
                                                   const QivRef<IQivTableNode>& i_toTableNode)
    : TQivTableJoinBase(i_fromTableNode, i_toTableNode), fForeignKey(i_foreignKey)
{
    QIV_ASSERT(i_foreignKey);
}

// Tells whether a row on the from side can lack a partner. Against the direction of the key that
// can happen, as a row need not be referred to by any other. Along the key it happens when a key
// column may be empty: one column that is not required among several is enough.
bool TQivTableJoin_ForeignKey::IsOptionalJoin() const
{
    QivRef<IQivTableNode> to = GetToTableNode();
    QivRef<IQivTableNode> from = GetFromTableNode();
    QIV_ASSERT(from && to && fForeignKey && fForeignKey->FieldPairCount() >= 1);
    if (from.get() == to.get() || from->GetTable() != fForeignKey->FromTable())
        return true;
    QivRef<IQivMetaData_FieldPairs> pairs = fForeignKey->FieldPairs();
    for (int i = 0; i < pairs->Count(); ++i)
        if (!pairs->Item(i)->GetFromField()->IsRequired())
            return true;
    return false;
}

// The field pairs come from the foreign key in the metadata, so a join of this kind has no pairs
// of its own to extend.
void TQivTableJoin_ForeignKey::AddNewFieldPair(TQivMetaData_Field*, TQivMetaData_Field*)
{
    QivRaiseInternalError(QStringLiteral("not meant to be called."),
                          QStringLiteral("TQivTableJoin_ForeignKey.AddNewFieldPair"));
}

QivRef<IQivMetaData_FieldPairs> TQivTableJoin_ForeignKey::GetFieldPairs() const
{
    QIV_ASSERT(fForeignKey);
    return fForeignKey->FieldPairs();
}

// Writes one equality per field pair, joined with AND, such as BOOK.AUTHOR_ID=PERSON.ID for a step
// along the key. Both nodes need their aliases, so the call belongs after Prepare.
QString TQivTableJoin_ForeignKey::GetSQL() const
{
    QivRef<IQivTableNode> from = GetFromTableNode();
    QivRef<IQivTableNode> to = GetToTableNode();
    QIV_ASSERT(from && to);
    QivRef<IQivMetaData_FieldPairs> pairs = GetFieldPairs();
    QIV_ASSERT(pairs && pairs->Count() >= 1);
    // The first pair settles the direction for all pairs. For a key from a table to itself the
    // comparison holds and the step counts as going along the key.
    const bool forward = pairs->Item(0)->GetFromField()->Table() == from->GetTable();
    if (!forward)
        QIV_ASSERT(pairs->Item(0)->GetFromField()->Table() == to->GetTable());
    const QString fromAlias = MustAlias(from);
    const QString toAlias = MustAlias(to);
    QString sql;
    for (int i = 0; i < pairs->Count(); ++i) {
        QivRef<IQivMetaData_FieldPair> p = pairs->Item(i);
        // Keeps the near node on the left and the far node on the right whichever way the key
        // points, because the outer join mark below is put on the right side.
        TQivMetaData_Field* fromSide = forward ? p->GetFromField() : p->GetToField();
        TQivMetaData_Field* toSide = forward ? p->GetToField() : p->GetFromField();
        if (i > 0)
            sql += QStringLiteral(" AND ");
        sql += fromAlias + u'.' + fromSide->FieldName() + u'=' + toAlias + u'.' + toSide->FieldName();
        // The mark goes on the far side of each pair, since Oracle treats a join over several
        // columns as outer only when all its conditions carry it.
        if (fIsOuterJoin)
            sql += QStringLiteral("(+)");
    }
    return sql;
}

QivRef<IQIVTableJoin> TQIVTableJoins::GetItem(int i) const
{
    return fItems.at(size_t(i));
}

void TQIVTableJoins::Add(const QivRef<IQIVTableJoin>& i_join)
{
    QIV_ASSERT(i_join);
    fItems.push_back(i_join);
}

// Joins are put together without a test for empty text, unlike the constraints: a foreign key join
// asserts that it has at least one field pair and so yields some text.
QString TQIVTableJoins::GetSQL() const
{
    QString sql;
    for (size_t i = 0; i < fItems.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(" AND ");
        sql += fItems[i]->GetSQL();
    }
    return sql;
}

// =============================================================================================
// Path expressions

TQIVPathExpressionAtom* TQIVPathExpression::GetAtom(int i) const
{
    // The expression keeps ownership; the pointer is valid as long as the expression lives.
    return fAtoms.at(size_t(i)).get();
}

// Takes over the pointer, so the caller must not delete the atom. It can still set the atom's
// table, field and key afterwards, which Compile does.
void TQIVPathExpression::Add(TQIVPathExpressionAtom* i_atom)
{
    QIV_ASSERT(i_atom);
    fAtoms.emplace_back(i_atom);
}

TQIVPathExpressionCompiler::TQIVPathExpressionCompiler(const QivRef<IQIVMetaData>& i_schema) : fSchema(i_schema)
{
    QIV_ASSERT(i_schema);
}

// Cuts the text into names and separators: "A.B->C" becomes A, ".", B, "->", C. A lone ">" is read
// as "->", while a "-" without ">" after it is part of a name. Spaces are kept in the names. Empty
// names are dropped, so "A..B" yields two separators in a row, which Compile then refuses.
QStringList TQIVPathExpressionCompiler::SplitPath(const QString& i_text)
{
    QStringList parts;
    QString current;
    auto flush = [&]() {
        if (!current.isEmpty())
            parts << current;
        current.clear();
    };
    for (qsizetype i = 0; i < i_text.size(); ++i) {
        const QChar c = i_text.at(i);
        if (c == u'.') {
            flush();
            parts << QStringLiteral(".");
        } else if (c == u'-' && i + 1 < i_text.size() && i_text.at(i + 1) == u'>') {
            flush();
            parts << QStringLiteral("->");
            // Skips the ">" already consumed; otherwise it would be read again as a second arrow.
            ++i;
        } else if (c == u'>') {
            flush();
            parts << QStringLiteral("->");
        } else {
            current += c;
        }
    }
    // The last name has no separator after it and would be lost without this.
    flush();
    return parts;
}

// Walks through the parts with the last separator as its state. The first name is a table; a name
// after "." is a field whose foreign key is followed; a name after "->" is a table that must have
// exactly one key to the previous one. For "BOOK.AUTHOR_ID->CITY" the middle atom ends on the
// table AUTHOR_ID points to, and CITY is looked up from there.
QivRef<IQIVPathExpression> TQIVPathExpressionCompiler::Compile(const QString& i_text)
{
    QIV_ASSERT(fSchema);
    enum { sStart, sName, sDot, sArrow } state = sStart;
    auto expression = std::make_shared<TQIVPathExpression>();
    fTempExpression = expression;
    fExpressionParts = SplitPath(i_text);
    auto findTable = [&](const QString& name) {
        TQivMetaData_Table* t = fSchema->FindTableByName(name);
        if (!t)
            throw Exception(QStringLiteral("Fant ikke tabellnavnet: ") + name +
                            QStringLiteral(" referrert i sti-uttrykket: ") + i_text);
        return t;
    };
    for (const QString& part : std::as_const(fExpressionParts)) {
        if (part == QLatin1String(".") || part == QLatin1String("->")) {
            // Two separators with no name between them are an error, whichever of the two kinds
            // they are.
            if (state == sDot || state == sArrow)
                throw Exception(QStringLiteral("Syntax feil i Sti-uttrykk: ") + i_text);
            state = part == QLatin1String(".") ? sDot : sArrow;
            continue;
        }
        auto* atom = new TQIVPathExpressionAtom(part);
        // Has to be read before the new atom is added, as it would otherwise be the new atom
        // itself. It is null just when no name has come yet.
        TQIVPathExpressionAtom* previous = expression->Count() > 0 ? expression->GetAtom(expression->Count() - 1)
                                                                   : nullptr;
        // Added before it is resolved: the expression then owns the atom, and an exception further
        // down does not leak it.
        expression->Add(atom);
        if (state == sStart || state == sName) {
            atom->SetTable(findTable(part));
        } else if (state == sDot) {
            if (!previous)
                throw Exception(QStringLiteral("Ugyldig sti-uttrykk, \".\" kan ikke være første tegn i sti-uttrykket. (") +
                                i_text + u')');
            TQivMetaData_Table* prevTable = previous->GetTable();
            TQivMetaData_Field* field = prevTable->FieldByName(part);
            if (!field)
                throw Exception(QStringLiteral("Ugyldig sti-uttrykk: Feltet \"") + part +
                                QStringLiteral("\" finnes ikke i tabellen: \"") + prevTable->TableName() +
                                QStringLiteral(".\r\n\r\nSti-uttrykket var: ") + i_text);
            TQivMetaData_ForeignKey* key = fSchema->FindForeignKeyOfField(field);
            if (!key)
                throw Exception(QStringLiteral("Feltet ") + field->FieldName() + QStringLiteral(" i sti-uttrykket: ") +
                                i_text +
                                QStringLiteral(" synes ikke å være et \"singulært\" fremmednøkkelfelt, som det må "
                                               "være for å brukes i sti-uttrykk."));
            QIV_ASSERT(key->FromTable() == prevTable);
            // The atom's table becomes the one the key points to, not the one that holds the
            // field, so the next step starts from where this one arrived.
            atom->SetField(field, key->ToTable());
            atom->SetForeignKey(key);
        } else { // after "->"
            if (!previous)
                throw Exception(QStringLiteral("Syntax feil i Sti-uttrykk: ") + i_text);
            TQivMetaData_Table* table = findTable(part);
            atom->SetTable(table);
            TQivMetaData_Table* prevTable = previous->GetTable();
            // The key may point either way between the two tables. Unlike GetNodeForRelatedTable,
            // which takes the first of several, a path must be unambiguous and is refused
            // otherwise; the field form with "." can then name the key.
            QivRef<IQivMetaData_ForeignKeys> keys = prevTable->FindForeignKeysBetweenTable(table);
            const QString start = QStringLiteral("Det må finnes nøyaktig én fremmednøkkel mellom tabellene: ") +
                                  prevTable->TableName() + QStringLiteral(" og ") + table->TableName();
            if (!keys || keys->Count() == 0)
                throw Exception(start + QStringLiteral(" , men ingen ble funnet. Sti-uttrykk: ") + i_text);
            if (keys->Count() != 1) {
                const QString message = start + QStringLiteral(" , men istedet ble: ") +
                                        QString::number(keys->Count()) + QStringLiteral(" funnet. Sti-uttrykk: ") +
                                        i_text;
                // The keys found are printed before the exception is thrown, so that the debug
                // window shows which ones made the path ambiguous.
                DebugWindow()->Print(message);
                for (int k = 0; k < keys->Count(); ++k)
                    DebugWindow()->Print(keys->Item(k)->GetDebugInfo());
                throw Exception(message);
            }
            atom->SetForeignKey(keys->Item(0));
        }
        state = sName;
    }
    fTempExpression.reset();
    return expression;
}

// =============================================================================================
// Constraints

TQivSimpleQueryConstraint::TQivSimpleQueryConstraint(const QivRef<IQivTableNode>& i_node,
                                                     TQivMetaData_Field* i_field, const QString& i_value)
    : fDependentTableNodes(std::make_shared<TQivTableNodes>()), fField(i_field), fValue(i_value), fTableNode(i_node)
{
    QIV_ASSERT(i_node && i_field);
    // Prepare reads this list to find the tables that the FROM clause must hold. A constraint
    // whose SQL mentions further nodes has to add them here, or their tables would be missing from
    // the query.
    fDependentTableNodes->Add(i_node);
}

// The alias is looked up at each call and not stored, because the constraint is normally made
// before Prepare has given its node one.
QString TQivSimpleQueryConstraint::ColumnRef() const
{
    return MustAlias(fTableNode) + u'.' + fField->FieldName();
}

QString TQivSimpleQueryConstraint::GetSQLConstraint() const
{
    return QStringLiteral("TODO! (") + ClassName() + QStringLiteral(".GetSQLConstraint)");
}

// Refers to the column by the node's number and the field's ID instead of names. The number means
// something only together with a node tree written in the same document, so the tree must not be
// renumbered between the two.
void TQivSimpleQueryConstraint::WriteFieldRefXML(const QivRef<IQivManualXMLWriter>& i_writer) const
{
    QIV_ASSERT(fTableNode && fField);
    i_writer->EmptyStartTag(QStringLiteral("FieldRef"),
                            {QStringLiteral("NodeID"), QString::number(fTableNode->GetInternalID()),
                             QStringLiteral("FieldID"), QString::number(fField->ID())},
                            true, true);
}

// Writes what CreateFromDOMConstraint reads back, and that method demands exactly one Value and
// one FieldRef. The value comes from GetValue, so a class that keeps its value in several parts
// overrides that one and leaves the format alone.
void TQivSimpleQueryConstraint::WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const
{
    i_writer->StartTag(QStringLiteral("Constraint"), {QStringLiteral("Type"), GetTypeName()}, true, true);
    i_writer->StartTag(QStringLiteral("Value"), true, false);
    i_writer->PCData(GetValue());
    i_writer->EndTag(QStringLiteral("Value"), false, true);
    WriteFieldRefXML(i_writer);
    i_writer->EndTag(QStringLiteral("Constraint"), true, true);
}

// Contains is the Oracle Text operator; it returns a score, and above 0 means a hit. The value is
// quoted but otherwise passed on as it is, so the operators of that query language work in it.
QString TQivContextConstraint::GetSQLConstraint() const
{
    return QStringLiteral("Contains(") + ColumnRef() + u',' + QivQuotedSQLString(fValue) + QStringLiteral(")>0");
}

// The escapes are checked already here, so a value that Oracle would reject in a LIKE never
// becomes a constraint through this constructor.
TQivSimpleStringConstraint::TQivSimpleStringConstraint(const QivRef<IQivTableNode>& i_node,
                                                       TQivMetaData_Field* i_field, const QString& i_value)
    : TQivInspectorEditableSimpleQueryConstraint(i_node, i_field, i_value)
{
    QivCheckLikePattern(i_field, i_value);
}

// Skips the escape check. The extra argument only selects this constructor, so callers have to see
// to it that each backslash in the value stands before %, _ or another backslash.
TQivSimpleStringConstraint::TQivSimpleStringConstraint(const QivRef<IQivTableNode>& i_node,
                                                       TQivMetaData_Field* i_field, const QString& i_value,
                                                       TUncheckedValue)
    : TQivInspectorEditableSimpleQueryConstraint(i_node, i_field, i_value)
{
}

// Builds the comparison so that upper and lower case do not matter. A column stored in one case
// needs just its value converted, which leaves the column bare; a column with mixed case is
// wrapped as well, so hansen gives upper(P.NAME) = 'HANSEN'. A value with wildcards turns the
// comparison into LIKE.
QString TQivSimpleStringConstraint::StringCondition(const QString& i_value) const
{
    QString column = ColumnRef();
    QString value;
    switch (fField->CharCase()) {
    case ecNormal:
        value = i_value.toUpper();
        // A lone % matches any value that is not null, whatever its case, so wrapping the column
        // would change nothing.
        if (i_value != QLatin1String("%"))
            column = QStringLiteral("upper(") + column + u')';
        break;
    case ecUpperCase: value = i_value.toUpper(); break;
    case ecLowerCase: value = i_value.toLower(); break;
    default: QIV_ASSERT(false && "unknown CharCase");
    }
    const QString quoted = QivQuotedSQLString(value);
    // A backslash forces LIKE even without a wildcard. In a\\b the pair stands for one backslash,
    // and a plain "=" would look for two.
    const bool hasBackslash = i_value.contains(u'\\');
    if (!i_value.contains(u'%') && !i_value.contains(u'_') && !hasBackslash)
        return column + QStringLiteral(" = ") + quoted;
    QString sql = column + QStringLiteral(" LIKE ") + quoted;
    // The escape clause is what makes 50\% mean a real percent sign; without it Oracle gives the
    // backslash no special meaning in LIKE.
    if (hasBackslash)
        sql += QStringLiteral(" ESCAPE '\\'");
    return sql;
}

QString TQivSimpleStringConstraint::GetSQLConstraint() const
{
    return StringCondition(fValue);
}

QString TQivNullConstraint::GetSQLConstraint() const
{
    return ColumnRef() + QStringLiteral(" IS NULL");
}

// A number field refuses a bad value here, before the constraint exists. The value is kept as
// typed, so 1,5 is shown and stored in that form and becomes 1.5 first in the SQL.
TQivSimpleNormalConstraint::TQivSimpleNormalConstraint(const QivRef<IQivTableNode>& i_node,
                                                       TQivMetaData_Field* i_field, const QString& i_value)
    : TQivInspectorEditableSimpleQueryConstraint(i_node, i_field, i_value)
{
    if (QivIsNumericFieldType(i_field->DataType()))
        QivCheckedSQLNumber(i_field, i_value);
}

// The literal follows the type of the field: for a numeric column 1,5 gives "X.PRICE = 1.5", for a
// date column the value is written as quoted text.
QString TQivSimpleNormalConstraint::GetSQLConstraint() const
{
    return ColumnRef() + QStringLiteral(" = ") + ValueLiteral(fField, fValue);
}

// The base constructor looks only at the field's own type. The check added here looks at the from
// and to columns too, so a text field over two date columns also refuses what is not a date.
TQivIntervalFieldSingleValueConstraint::TQivIntervalFieldSingleValueConstraint(const QivRef<IQivTableNode>& i_node,
                                                                               TQivMetaData_Field* i_field,
                                                                               const QString& i_value)
    : TQivSimpleNormalConstraint(i_node, i_field, i_value)
{
    CheckIntervalValue(i_field, i_value);
}

// Turns the usual comparison round: the value stands first and the two columns are the limits, as
// in (1925 between X.FROM_YEAR and X.TO_YEAR). A row is found when its interval holds the value,
// limits included.
QString TQivIntervalFieldSingleValueConstraint::GetSQLConstraint() const
{
    QIV_ASSERT(fField->IsIntervalField());
    const QString alias = MustAlias(fTableNode);
    TQivMetaData_IntervalFieldInfo* info = fField->IntervalInfo();
    QString value;
    switch (IntervalBoundsOf(fField)) {
    case TIntervalBounds::Numbers: value = QivCheckedSQLNumber(fField, fValue); break;
    case TIntervalBounds::Dates: value = QivQuotedSQLString(fValue); break;
    case TIntervalBounds::Texts: value = QivQuotedSQLString(fValue); break;
    }
    return u'(' + value + QStringLiteral(" between ") + alias + u'.' +
           info->FromField()->FieldName() + QStringLiteral(" and ") + alias + u'.' + info->ToField()->FieldName() +
           u')';
}

TQivSimpleRangeConstraint::TQivSimpleRangeConstraint(const QivRef<IQivTableNode>& i_node,
                                                     TQivMetaData_Field* i_field, const QString& i_rangeValue)
    : TQivSimpleRangeConstraint(i_node, i_field, L1TextBeforeText(i_rangeValue, QStringLiteral("..")),
                                L1TextAfterText(i_rangeValue, QStringLiteral("..")))
{
    // The other constructor has already run on the two halves when this is reached. The handlers
    // and readers of ranges test for ".." before they come here.
    QIV_ASSERT(i_rangeValue.contains(QLatin1String("..")));
}

// Both bounds are trimmed, so "1 .. 5" is kept as 1 and 5. The first goes into the value of the
// base class and the second into a member of its own; either may be empty for an open side.
TQivSimpleRangeConstraint::TQivSimpleRangeConstraint(const QivRef<IQivTableNode>& i_node,
                                                     TQivMetaData_Field* i_field, const QString& i_value1,
                                                     const QString& i_value2)
    : TQivInspectorEditableSimpleQueryConstraint(i_node, i_field, i_value1.trimmed()), fValue2(i_value2.trimmed())
{
    CheckBoundsOfNumberField(i_field, fValue, fValue2);
}

// Puts the bounds together in the form the one-string constructor splits, so a range written to
// XML reads back as the same range. An open side stays open: 3 and nothing give "3..".
QString TQivSimpleRangeConstraint::GetValue() const
{
    return fValue + QStringLiteral("..") + fValue2;
}

// An empty bound must stay empty on its way to RangeCondition, which takes it as an open side.
// RangeBoundLiteral would refuse it for a number field and quote it for others.
QString TQivSimpleRangeConstraint::GetSQLConstraint() const
{
    const QString a = fValue.isEmpty() ? QString() : RangeBoundLiteral(fField, fValue);
    const QString b = fValue2.isEmpty() ? QString() : RangeBoundLiteral(fField, fValue2);
    return RangeCondition(ColumnRef(), a, b);
}

void TQivSimpleRangeConstraint::WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const
{
    TQivSimpleQueryConstraint::WriteXML(i_writer); // the value is written as first..second
}

// Each bound is tested against what the from and to columns hold. An empty one passes, since it
// stands for an open side.
TQivIntervalFieldRangeConstraint::TQivIntervalFieldRangeConstraint(const QivRef<IQivTableNode>& i_node,
                                                                   TQivMetaData_Field* i_field,
                                                                   const QString& i_rangeValue)
    : TQivSimpleRangeConstraint(i_node, i_field, i_rangeValue)
{
    CheckIntervalValue(i_field, fValue);
    CheckIntervalValue(i_field, fValue2);
}

QString TQivIntervalFieldRangeConstraint::GetSQLConstraint() const
{
    QIV_ASSERT(fField->IsIntervalField());
    const QString alias = MustAlias(fTableNode);
    TQivMetaData_IntervalFieldInfo* info = fField->IntervalInfo();
    const QString F = alias + u'.' + info->FromField()->FieldName();
    const QString T = alias + u'.' + info->ToField()->FieldName();
    QString a = fValue, b = fValue2;
    const TIntervalBounds bounds = IntervalBoundsOf(fField);
    if (bounds == TIntervalBounds::Numbers) {
        // A number written as a text is still compared as a number.
        if (!a.isEmpty())
            a = QivCheckedSQLNumber(fField, a);
        if (!b.isEmpty())
            b = QivCheckedSQLNumber(fField, b);
    }
    // Decides whether a bound can stay a bare number. An empty bound counts as one, so an open
    // side does not force quotes on the other. The test is made on the value as typed: 1,5 is no
    // integer, and -1 is treated like a non-integer.
    auto isIntegerBound = [](const QString& raw) {
        if (raw.isEmpty())
            return true;
        bool ok = false;
        const int v = raw.toInt(&ok);
        return ok && v != -1;
    };
    // Dates and texts are always literals: a bare number would not compare with them.
    if (bounds != TIntervalBounds::Numbers || !isIntegerBound(fValue) || !isIntegerBound(fValue2)) {
        // One bound that is no integer puts quotes on both: 1,5..3 gives '1.5' and '3'. An empty
        // bound becomes a quoted empty text here.
        a = QivQuotedSQLString(a);
        b = QivQuotedSQLString(b);
    }
    // Asks the stored values and not a and b, because the quoting above may have turned an empty
    // bound into a text that is no longer empty.
    const bool hasA = !fValue.isEmpty(), hasB = !fValue2.isEmpty();
    if (!hasA && !hasB)
        return QString();
    if (!hasA)
        return F + QStringLiteral(" <= ") + b;
    if (hasB)
        return QStringLiteral("( ") + a + QStringLiteral(" <= ") + T + QStringLiteral(" AND ") + F +
               QStringLiteral(" <= ") + b + u')';
    return a + QStringLiteral(" <= ") + T;
}

// Sorts the pieces between commas into single numbers and ranges at once, so a bad piece is
// refused before the constraint exists. "1, 3..5, 9.." gives the single value 1 and the ranges
// 3..5 and 9.. after whitespace is removed.
TQivDisjunctiveIntegersConstraint::TQivDisjunctiveIntegersConstraint(const QivRef<IQivTableNode>& i_node,
                                                                     TQivMetaData_Field* i_field,
                                                                     const QString& i_value)
    : TQivInspectorEditableSimpleQueryConstraint(i_node, i_field, i_value)
{
    QStringList pieces;
    L1SplitString(pieces, L1RemoveWhitespace(i_value), u',');
    for (const QString& piece : std::as_const(pieces)) {
        if (!piece.contains(QLatin1String(".."))) {
            fSingleValues << QivCheckedSQLNumber(i_field, piece);
            continue;
        }
        const QString a = L1TextBeforeText(piece, QStringLiteral(".."));
        const QString b = L1TextAfterText(piece, QStringLiteral(".."));
        // The limits go unquoted into the SQL later, so each one present must be a whole number
        // that fits an int. An empty side is an open limit and is let through.
        for (const QString& side : {a, b}) {
            if (side.isEmpty())
                continue;
            bool ok = false;
            side.toInt(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Grensen \"") + side + QStringLiteral("\" i intervallet ") + piece +
                                QStringLiteral(" er ikke et heltall."));
        }
        fRanges << piece;
    }
}

QString TQivDisjunctiveIntegersConstraint::GetSQLConstraint() const
{
    const QString C = ColumnRef();
    QString S;
    if (!fSingleValues.isEmpty())
        S = C + QStringLiteral(" in (") + fSingleValues.join(u',') + u')';
    QStringList rangeConditions;
    for (const QString& range : fRanges) {
        if (!range.contains(QLatin1String("..")))
            QivRaiseInternalError(QStringLiteral("Ugyldig intervall, skulle ha vært validert av systemet tidligere: ") +
                                      range,
                                  QStringLiteral("L0SplitAndGenerateRangeSql"));
        const QString cond = RangeCondition(C, L1TextBeforeText(range, QStringLiteral("..")),
                                            L1TextAfterText(range, QStringLiteral("..")));
        // A piece of just ".." is open on both sides and gives no condition. Leaving it out avoids
        // an empty pair of parentheses.
        if (!cond.isEmpty())
            rangeConditions << u'(' + cond + u')';
    }
    QString R;
    if (!rangeConditions.isEmpty())
        R = u'(' + rangeConditions.join(QStringLiteral(" or ")) + u')';
    // The outer parentheses keep the "or" together, because the constraint list joins its parts
    // with AND, which binds tighter.
    if (!S.isEmpty() && !R.isEmpty())
        return QStringLiteral("((") + S + QStringLiteral(") or ") + R + u')';
    return S.isEmpty() ? R : S;
}

// Keeps the reference and the SQL apart: the value is "liste:12", which is what goes into the XML,
// and the SQL is used for the query alone. A stored search thus reads the list's SQL afresh when
// it is opened. The ID must not be 0 and the SQL not blank.
QivRef<TQivInSubQueryConstraint> TQivInSubQueryConstraint::ForList(const QivRef<IQivTableNode>& i_node,
                                                                    TQivMetaData_Field* i_field, int i_listID,
                                                                    const QString& i_listSQL)
{
    QIV_ASSERT(i_listID != 0 && !i_listSQL.trimmed().isEmpty());
    auto c = std::make_shared<TQivInSubQueryConstraint>(i_node, i_field, QStringLiteral("liste:%1").arg(i_listID));
    c->fListID = i_listID;
    c->fFromList = true;
    c->fListSQL = i_listSQL;
    return c;
}

// Tells whether the condition carries a query stored with a list instead of the program's own
// select for a pick list. QivQuerySQL uses the answer when it wraps the finished statement.
bool TQivInSubQueryConstraint::ReadsListSQL() const
{
    if (!fFromList)
        return false;
    // A list that lives only in memory (no id) holds SQL like any list's.
    if (fListID < 0)
        return true;
    // A pick list's SQL is the program's, in whichever of its spellings.
    const auto bare = [](const QString& ASQL) { return ASQL.simplified().remove(u' ').toLower(); };
    // Blanks, line breaks and upper or lower case are taken out on both sides before the
    // comparison, so a pick list's select is recognised however it is laid out.
    return bare(fListSQL) != bare(QivPickListSQL(fListID));
}

// The value is cut after 40 characters, so a long text pasted into the wrong place does not fill
// the message.
QString QivInvalidObjectIDText(const QString& i_id)
{
    const QString shown = i_id.size() > 40 ? i_id.left(40) + QStringLiteral("...") : i_id;
    return QStringLiteral("\"%1\" er ikke et gyldig objektnummer. Et objektnummer er et heltall.").arg(shown);
}

// Makes a constraint from object numbers held in memory. They are gathered from last to first, so
// 1, 2, 3 give (3,2,1). An empty list gives an empty value, for which GetSQLConstraint writes no
// condition at all; a caller that means "no objects" has to handle that itself.
QivRef<TQivInSubQueryConstraint> TQivInSubQueryConstraint::ForIDs(const QivRef<IQivTableNode>& i_node,
                                                                   TQivMetaData_Field* i_field, const QStringList& i_ids)
{
    // The numbers go unquoted into the SQL, so nothing but an optional minus and digits passes.
    // Eighteen digits also keep each number within a signed 64-bit integer.
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]{1,18}$"));
    QStringList ids;
    ids.reserve(i_ids.size());
    for (auto it = i_ids.crbegin(); it != i_ids.crend(); ++it) {
        const QString id = it->trimmed();
        if (!wholeNumber.match(id).hasMatch())
            throw Exception(QivInvalidObjectIDText(*it));
        ids << id;
    }
    auto c = std::make_shared<TQivInSubQueryConstraint>(
        i_node, i_field, ids.isEmpty() ? QString() : u'(' + ids.join(u',') + u')');
    // The value holds the whole list as one text, while these pieces let GetSQLConstraint split a
    // long list.
    c->fIDs = ids;
    return c;
}

QString TQivInSubQueryConstraint::GetSQLConstraint() const
{
    // Oracle limits how many expressions one "in" list may hold, so a longer list becomes several
    // joined with "or". With a limit of 1000, for instance, 2500 numbers would give lists of 1000,
    // 1000 and 500. The parentheses around them keep the "or" from mixing with the AND of the
    // other conditions.
    if (fIDs.size() > QivMaxInListExpressions) {
        QStringList lists;
        for (qsizetype i = 0; i < fIDs.size(); i += QivMaxInListExpressions)
            lists << ColumnRef() + QStringLiteral(" in (") + fIDs.mid(i, QivMaxInListExpressions).join(u',') + u')';
        return u'(' + lists.join(QStringLiteral(" or ")) + u')';
    }
    // A list constraint has just its reference in the value, so its SQL comes from the separate
    // member. A blank text means no condition, which the constraint list leaves out.
    QString v = fFromList ? fListSQL.trimmed() : fValue.trimmed();
    if (v.isEmpty())
        return QString();
    // The number list from ForIDs brings its own parentheses; a bare select gets them here.
    if (!v.startsWith(u'('))
        v = u'(' + v + u')';
    return u'(' + ColumnRef() + QStringLiteral(" in ") + v + u')';
}

// ---------------------------------------------------------------------------------------------
// Constraint list

QivRef<IQivQueryConstraint> TQivQueryConstraints::GetItem(int i) const
{
    return fList.at(size_t(i));
}

// The parts are joined as they are, without parentheses. A constraint whose SQL has an "or" at its
// top level must therefore bring its own, as the "in" list and the integer list do.
QString TQivQueryConstraints::GetSQL() const
{
    QString sql;
    for (const auto& c : fList) {
        const QString part = c->GetSQLConstraint();
        if (part.isEmpty())
            continue; // a condition that asks nothing leaves no dangling AND
        if (!sql.isEmpty())
            sql += QStringLiteral(" AND ");
        sql += part;
    }
    return sql;
}

void TQivQueryConstraints::Add(const QivRef<IQivQueryConstraint>& i_constraint)
{
    QIV_ASSERT(i_constraint);
    fList.push_back(i_constraint);
}

// Makes the constraint but does not add it; the caller does that with Add. The value must not be
// empty, as an empty one would otherwise reach the handlers as something to search for.
QivRef<IQivQueryConstraint> TQivQueryConstraints::CreateConstraintFromText(const QivRef<IQivNodeField>& i_nodeField,
                                                                           const QString& i_value)
{
    QIV_ASSERT(i_nodeField && i_nodeField->GetTableNode() && i_nodeField->GetField());
    QIV_ASSERT(!i_value.isEmpty());
    QivRef<IQIVQueryConstraintHandlers> handlers = QivConstraintHandlers();
    QIV_ASSERT(handlers);
    QivRef<IQIVQueryConstraintHandler> handler = handlers->FindBestHandler(i_nodeField, i_value);
    if (!handler)
        throw Exception(QStringLiteral("Komponent for å håndtere søk av type: '") + i_value +
                        QStringLiteral("' mangler."));
    return handler->CreateConstraint(i_nodeField, i_value);
}

// The constraints refer to nodes by number, so the builder writes the node tree into the same
// document before it calls this.
void TQivQueryConstraints::WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const
{
    i_writer->StartTag(QStringLiteral("Constraints"), true, true);
    for (const auto& c : fList)
        c->WriteXML(i_writer);
    i_writer->EndTag(QStringLiteral("Constraints"), true, true);
}

// Gives the first constraint on exactly this node and field that can be edited in the inspector,
// and null when there is none. Other kinds of constraint on the same field are passed over, and so
// are those on another occurrence of the same table.
QivRef<IQivInspectorEditableQueryConstraint>
TQivQueryConstraints::FindEditableConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field) const
{
    for (const auto& c : fList) {
        auto e = Supports<IQivInspectorEditableQueryConstraint>(c);
        if (e && SameNode(e->GetTableNode(), i_node) && e->GetField() == i_field)
            return e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Handlers

namespace {

// Requires a constructor that takes node, field and value in this order. The checks of the value
// sit in those constructors, so an exception from one of them goes straight out to whoever asked
// for the constraint.
template <class TConstraint>
QivRef<IQivQueryConstraint> MakeConstraint(const QivRef<IQivNodeField>& nf, const QString& value)
{
    return std::make_shared<TConstraint>(nf->GetTableNode(), nf->GetField(), value);
}

// Base for the handlers that bid for a field and a typed value; the highest bid makes the
// constraint. The bids are 45 for #NULL, 40 for a context field or an integer list, 35 and 32 for
// an interval field with and without "..", 30 for texts and ranges and 10 for the rest. A new bid
// has to be placed with these in mind.
class THandlerBase : public TInterfacedObject, public IQIVQueryConstraintHandler {};

class TQivQueryConstraintHandler_ContextConstraint : public THandlerBase {
public:
    // Outbids the string handler's 30, so a context field that is also a text is searched through
    // the text index and not with LIKE.
    int AppropriatenessLevel(const QivRef<IQivNodeField>& nf, const QString&) override
    {
        return nf->GetField()->IsContextField() ? 40 : 0;
    }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return MakeConstraint<TQivContextConstraint>(nf, v);
    }
};

class TQivQueryConstraintHandler_SimpleStringConstraint : public THandlerBase {
public:
    // Does not look at the value: "a..b" in a text field is searched for as text, since the plain
    // range handler stays away from string fields.
    int AppropriatenessLevel(const QivRef<IQivNodeField>& nf, const QString&) override
    {
        return nf->GetField()->IsStringType() ? 30 : 0;
    }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return MakeConstraint<TQivSimpleStringConstraint>(nf, v);
    }
};

class TQivQueryConstraintHandler_SimpleRangeConstraint : public THandlerBase {
public:
    // Outbids the normal handler's 10 when the value holds "..". An interval field goes to its own
    // range handler, which bids 35.
    int AppropriatenessLevel(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return !nf->GetField()->IsStringType() && v.contains(QLatin1String("..")) ? 30 : 0;
    }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return MakeConstraint<TQivSimpleRangeConstraint>(nf, v);
    }
};

class TQivQueryConstraintHandler_SimpleNormalConstraint : public THandlerBase {
public:
    // The fallback: it bids low on whatever it is asked about, so it wins just where no more
    // special handler wants the value.
    int AppropriatenessLevel(const QivRef<IQivNodeField>&, const QString&) override { return 10; }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return MakeConstraint<TQivSimpleNormalConstraint>(nf, v);
    }
};

class TQivQueryConstraintHandler_NullConstraint : public THandlerBase {
public:
    // The highest bid, so #NULL asks for empty columns whatever the field's type is. Case does not
    // matter, but blanks around the text make it an ordinary value.
    int AppropriatenessLevel(const QivRef<IQivNodeField>&, const QString& v) override
    {
        return v.toUpper() == QLatin1String("#NULL") ? 45 : 0;
    }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return MakeConstraint<TQivNullConstraint>(nf, v);
    }
};

class TQivQueryConstraintHandler_IntervalFieldSingleValue : public THandlerBase {
public:
    // Lies above texts and plain ranges at 30, so an interval field is compared with its from and
    // to columns also when the field itself is a text.
    int AppropriatenessLevel(const QivRef<IQivNodeField>& nf, const QString&) override
    {
        return nf->GetField()->IsIntervalField() ? 32 : 0;
    }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return MakeConstraint<TQivIntervalFieldSingleValueConstraint>(nf, v);
    }
};

class TQivQueryConstraintHandler_IntervalRange : public THandlerBase {
public:
    // Lies just above the bid for a single value, so ".." in the value decides between the two
    // interval searches.
    int AppropriatenessLevel(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return nf->GetField()->IsIntervalField() && v.contains(QLatin1String("..")) ? 35 : 0;
    }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return MakeConstraint<TQivIntervalFieldRangeConstraint>(nf, v);
    }
};

class TQivQueryConstraintHandler_DisjunctiveIntegersConstraint : public THandlerBase {
public:
    // On an integer field a comma separates values: 1,5 means 1 or 5 and not one and a half. On
    // other numeric types the comma stays a decimal sign and the value goes to another handler.
    int AppropriatenessLevel(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return nf->GetField()->DataType() == ftInteger && v.contains(u',') ? 40 : 0;
    }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        return MakeConstraint<TQivDisjunctiveIntegersConstraint>(nf, v);
    }
};

class TQIVQueryConstraintHandlers : public TInterfacedObject, public IQIVQueryConstraintHandlers {
public:
    // Keeps the first of equal bids, because a later one must be strictly higher. Registration
    // order therefore settles ties. For 3..5 on an integer field that is no interval or context
    // field, the range handler's 30 beats the normal handler's 10.
    QivRef<IQIVQueryConstraintHandler> FindBestHandler(const QivRef<IQivNodeField>& nf, const QString& v) override
    {
        // Starts below 0, so that a handler that answers 0 can still be chosen when no other bids
        // more.
        int best = -1000;
        QivRef<IQIVQueryConstraintHandler> result;
        for (const auto& h : fList) {
            const int score = h->AppropriatenessLevel(nf, v);
            if (score > best) {
                best = score;
                result = h;
            }
        }
        return result;
    }
    void Add(const QivRef<IQIVQueryConstraintHandler>& h) override
    {
        QIV_ASSERT(h);
        fList.push_back(h);
    }

private:
    // Kept in order of registration, which FindBestHandler relies on when two bids are equal.
    std::vector<QivRef<IQIVQueryConstraintHandler>> fList;
};

// Readers

template <class TConstraint>
class TReader : public TQivSimpleQueryConstraintReader {
public:
    // The name must be the one the constraint class writes as its Type attribute, or a stored
    // constraint would not find its way back to this reader.
    explicit TReader(const char* typeName) : fTypeName(QString::fromLatin1(typeName)) {}
    QString GetTypeName() const override { return fTypeName; }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivTableNode>& node, TQivMetaData_Field* field,
                                                 const QString& value) override
    {
        QIV_ASSERT(node && field);
        // A stored query may come from anywhere: what the constructors take for granted of a
        // typed value is checked here, and a value that does not fit is a format error.
        if constexpr (std::is_base_of_v<TQivSimpleRangeConstraint, TConstraint>) {
            // The range constructor splits the value before it asserts that there was something to
            // split. Tested here, a stored value without ".." gives a message that names the
            // field.
            if (!value.contains(QLatin1String("..")))
                throw Exception(QStringLiteral("Søkeverdien '%1' for feltet %2 skulle vært et intervall med '..', "
                                               "men er det ikke.")
                                    .arg(value.left(100), field->FieldName()));
        }
        // The two interval classes assert in their SQL that the field is an interval field. With a
        // stored query the field can be another, and it is better refused on reading than when the
        // SQL is written.
        if constexpr (std::is_same_v<TConstraint, TQivIntervalFieldRangeConstraint> ||
                      std::is_same_v<TConstraint, TQivIntervalFieldSingleValueConstraint>) {
            if (!field->IsIntervalField())
                throw Exception(QStringLiteral("Feltet %1 er ikke et intervallfelt, og kan ikke ha en søkeverdi av "
                                               "typen %2.")
                                    .arg(field->FieldName(), fTypeName));
        }
        return std::make_shared<TConstraint>(node, field, value);
    }

private:
    QString fTypeName;
};

class TQIVQueryConstraintReaders : public TInterfacedObject, public IQIVQueryConstraintReaders {
public:
    // Type names must be unique, since FindReader stops at the first match and a second reader
    // with the same name would never be asked.
    void Add(const QivRef<IQIVQueryConstraintReader>& r) override
    {
        QIV_ASSERT(r);
        if (FindReader(r->GetTypeName()))
            throw EAssertionFailed(QStringLiteral("Readerens type har samme navn som en annen readers type."));
        fReaders.push_back(r);
    }
    // Returns null for an unknown name, and both callers here depend on that: Add takes it as a
    // free name, and the builder raises an error about an unknown type.
    QivRef<IQIVQueryConstraintReader> FindReader(const QString& typeName) const override
    {
        for (const auto& r : fReaders)
            if (L1SameText(r->GetTypeName(), typeName))
                return r;
        return nullptr;
    }

private:
    std::vector<QivRef<IQIVQueryConstraintReader>> fReaders;
};

// Both lists are filled in the constructor, so whoever gets hold of them finds the built-in
// handlers and readers already in place.
struct Registries {
    QivRef<IQIVQueryConstraintHandlers> handlers;
    QivRef<IQIVQueryConstraintReaders> readers;
    Registries()
    {
        handlers = std::make_shared<TQIVQueryConstraintHandlers>();
        // The order matters for equal bids. The context handler stands before the one for integer
        // lists, and both can bid 40.
        handlers->Add(std::make_shared<TQivQueryConstraintHandler_ContextConstraint>());
        handlers->Add(std::make_shared<TQivQueryConstraintHandler_SimpleStringConstraint>());
        handlers->Add(std::make_shared<TQivQueryConstraintHandler_SimpleRangeConstraint>());
        handlers->Add(std::make_shared<TQivQueryConstraintHandler_SimpleNormalConstraint>());
        handlers->Add(std::make_shared<TQivQueryConstraintHandler_NullConstraint>());
        handlers->Add(std::make_shared<TQivQueryConstraintHandler_IntervalFieldSingleValue>());
        handlers->Add(std::make_shared<TQivQueryConstraintHandler_IntervalRange>());
        handlers->Add(std::make_shared<TQivQueryConstraintHandler_DisjunctiveIntegersConstraint>());
        readers = std::make_shared<TQIVQueryConstraintReaders>();
        readers->Add(std::make_shared<TReader<TQivSimpleRangeConstraint>>("Range"));
        readers->Add(std::make_shared<TReader<TQivContextConstraint>>("Context"));
        // Texts and subqueries have reader classes of their own instead of the template, because
        // the subquery reader must decide which SQL it accepts before anything is made.
        readers->Add(std::make_shared<TQivSimpleStringConstraintReader>());
        readers->Add(std::make_shared<TQivInSubQueryConstraintReader>());
        readers->Add(std::make_shared<TReader<TQivSimpleNormalConstraint>>("Normal"));
        readers->Add(std::make_shared<TReader<TQivNullConstraint>>("NULL"));
        readers->Add(std::make_shared<TReader<TQivIntervalFieldSingleValueConstraint>>("IntervalSingleValue"));
        readers->Add(std::make_shared<TReader<TQivIntervalFieldRangeConstraint>>("IntervalRange"));
        readers->Add(std::make_shared<TReader<TQivDisjunctiveIntegersConstraint>>("DisjunctiveIntegers"));
    }
};

// Built at the first call, so other modules can register their own handlers and readers during
// start-up without depending on the order in which modules are initialised.
Registries& TheRegistries()
{
    static Registries registries;
    return registries;
}

} // namespace

QivRef<IQIVQueryConstraintHandlers> QivConstraintHandlers()
{
    return TheRegistries().handlers;
}

QivRef<IQIVQueryConstraintReaders> QivConstraintReaders()
{
    return TheRegistries().readers;
}

// Adds to the shared list for the whole program. A type name that is taken makes Add throw, so a
// built-in reader cannot be replaced this way.
void QivRegisterConstraintReader(const QivRef<IQIVQueryConstraintReader>& i_reader)
{
    QIV_ASSERT(i_reader);
    QivRef<IQIVQueryConstraintReaders> readers = QivConstraintReaders();
    if (!readers)
        QivRaiseInternalError(QStringLiteral("Prosjektet må ha med (use) QIv_QuerySystem_Imp på et tidligere tidspunkt"),
                              QStringLiteral("QivRegisterConstraintReader"));
    readers->Add(i_reader);
}

// A handler added here competes with the built-in ones by its bid. With an equal bid it loses, as
// those were registered first.
void QivRegisterConstraintHandler(const QivRef<IQIVQueryConstraintHandler>& i_handler)
{
    QIV_ASSERT(i_handler);
    QivRef<IQIVQueryConstraintHandlers> handlers = QivConstraintHandlers();
    if (!handlers)
        QivRaiseInternalError(QStringLiteral("Prosjektet må ha med (use) QIv_QuerySystem_Imp på et tidligere tidspunkt"),
                              QStringLiteral("QivRegisterConstraintReader"));
    handlers->Add(i_handler);
}

// Takes off the unit or mark that the field's values carry at the end: with the indicator cm, "12
// cm" becomes 12. Without a field or an indicator the value is just trimmed.
QString QivRemoveTypeIndicator(TQivMetaData_Field* i_field, const QString& i_value)
{
    const QString trimmed = i_value.trimmed();
    const QString indicator = i_field ? i_field->TypeIndicator() : QString();
    if (indicator.isEmpty())
        return trimmed;
    const qsizetype pos = trimmed.indexOf(indicator);
    // The test for pos >= 0 is needed besides the comparison. For the value c and the indicator cm
    // nothing is found, which gives -1, and 1 - 2 is also -1.
    if (pos >= 0 && pos == trimmed.size() - indicator.size())
        return trimmed.left(pos).trimmed();
    return trimmed;
}

// Uses the constructor that checks escapes, so a stored value with a stray backslash is refused
// when the query is read.
QivRef<IQivQueryConstraint> TQivSimpleStringConstraintReader::CreateConstraint(const QivRef<IQivTableNode>& i_node,
                                                                               TQivMetaData_Field* i_field,
                                                                               const QString& i_value)
{
    return std::make_shared<TQivSimpleStringConstraint>(i_node, i_field, i_value);
}

// The subquery reader recognises this sentence by a pattern, and ReadsListSQL compares with it. A
// change in the wording has to be made in the pattern too, or stored searches with pick lists
// would be refused.
QString QivPickListSQL(int i_listID)
{
    return QStringLiteral("select objekt_id from lister__listedata where liste_id = ") + QString::number(i_listID);
}

namespace {

// Gives null when the services are not the Oracle kind, and the caller then refuses the list
// instead of going on without a session.
TOracleSession* SessionOfServices(const QivRef<IQivDBServices>& i_services)
{
    auto doa = Supports<IQivOracleDOADBServices>(i_services);
    return doa ? doa->GetSession() : nullptr;
}

} // namespace

QString QivReadableListSQL(const QivRef<IQIVMetaData>& i_metaData, int i_listID)
{
    QIV_ASSERT(i_metaData);
    TOracleSession* session = SessionOfServices(i_metaData->GetDBServices());
    // One text serves both for a list that does not exist and for one the user may not read, since
    // the view gives no row in either case.
    const QString gone = QivListSQLRefusedText(i_listID, QStringLiteral("den finnes ikke, eller du har ikke lov til å lese den."));
    if (!session)
        throw EQivRefusedConstraint(gone);
    // the list view shows only the lists the user may read: the database decides
    TOracleQuery q;
    q.SetSession(session);
    q.SetSQL(QStringLiteral("select tabell_id, sporring from lister__liste where liste_id = :liste_id"));
    q.DeclareVariable(QStringLiteral("liste_id"), otInteger);
    q.SetVariable(QStringLiteral("liste_id"), i_listID);
    q.Execute();
    if (q.Eof())
        throw EQivRefusedConstraint(gone);
    // The stored text is not returned as it is: QivListSQL checks it or builds it first, and
    // throws a refusal when it cannot be used. The table ID tells which root table a stored XML
    // query starts from.
    return QivListSQL(i_metaData, i_listID, int(q.FieldAsInteger(QStringLiteral("TABELL_ID"))),
                      q.FieldAsString(QStringLiteral("SPORRING")))
        .Text();
}

QString QivListSQLRefusedText(int i_listID, const QString& i_why)
{
    return QStringLiteral("Lista med nummer %1 kan ikke brukes: %2").arg(i_listID).arg(i_why);
}

QString QivUnknownListSQLNameText(const QString& i_name)
{
    return QStringLiteral("SQL-en til lista nevner «%1», som ikke er et navn programmet kjenner.").arg(i_name);
}

namespace {

// The first name of these uses that the program does not know, as written; empty when it knows them all.
QString UnknownNameInUses(IQIVMetaData* i_metaData, const QList<TQivSqlNameUse>& i_uses)
{
    // The built-in functions a query needs: those the query builder writes, and the plain functions
    // of Oracle SQL that read nothing but their arguments.
    static const QSet<QString> functions{
        "upper", "lower", "initcap", "trim", "ltrim", "rtrim", "substr", "instr", "length", "replace", "lpad",
        "rpad", "concat", "nvl", "nvl2", "coalesce", "nullif", "decode", "greatest", "least", "to_char", "to_date",
        "to_number", "trunc", "round", "abs", "floor", "ceil", "mod", "count", "min", "max", "sum", "avg", "contains",
        "extract", "add_months", "months_between", "last_day", "regexp_like", "regexp_substr", "regexp_instr",
        "regexp_replace", "regexp_count", "row_number", "rank", "dense_rank"};
    // The database's own routines that the query builder writes.
    static const QSet<QString> ownRoutines{"qiv_charutil.reverse", "qiv_charutil.nor_soundex",
                                           "qiv_charutil.normalize_arg", "qiv_charutil.normalize"};
    // Names standing alone that are no column: pseudo-columns and routines without arguments.
    static const QSet<QString> values{"sysdate", "systimestamp", "current_date", "current_timestamp",
                                      "localtimestamp", "user", "rownum", "rowid", "level"};
    static const QSet<QString> types{"number", "numeric", "decimal", "integer", "int", "smallint", "bigint",
                                     "float", "real", "double", "precision", "varchar2", "nvarchar2", "varchar",
                                     "char", "nchar", "character", "varying", "text", "clob", "date", "timestamp",
                                     "boolean"};
    // The lists' views, which the client reads without a schema.
    static const QHash<QString, QStringList> listViews{
        {QStringLiteral("lister__listedata"), {"liste_id", "tabell_id", "objekt_id"}},
        {QStringLiteral("lister__liste"),
         {"liste_id", "katalog_id", "namn", "usr", "gruppe_id", "modus", "tabell_id", "sporring", "kommentar",
          "snarvegtype", "snarveg_til_liste_id", "snarveg_til_katalog_id", "oppretta", "endra", "brukardata"}}};

    // as a FROM list names them, part by part: the model's tables with and without their schema
    // (the program names some of them without), the lists' views, and Oracle's one-row table
    QSet<QStringList> tables{{QStringLiteral("dual")}, {QStringLiteral("sys"), QStringLiteral("dual")}};
    // Listed among the columns as well as among the values below, because a reference with a table
    // in front, such as l.rowid, is looked up among columns and aliases alone.
    QSet<QString> columns{QStringLiteral("rowid")};
    for (auto it = listViews.cbegin(); it != listViews.cend(); ++it) {
        tables << QStringList{it.key()} << QStringList{QStringLiteral("qiv_support"), it.key()};
        for (const QString& column : it.value())
            columns << column;
    }
    // Without metadata the model adds no tables or columns, and just the list views, dual and the
    // fixed names are known.
    const int count = i_metaData ? i_metaData->GetTableCount() : 0;
    for (int i = 0; i < count; ++i) {
        TQivMetaData_Table* table = i_metaData->GetTable(i);
        // The name is split at the points, so a table s.t is stored as the parts s and t, the form
        // in which a use in the SQL is compared. Names are stored in lower case, and the second
        // entry lets the table stand without its schema.
        tables << table->PrefixedOrUnprefixedTableName().toLower().split(QLatin1Char('.'))
               << QStringList{table->UnprefixedTableName().toLower()};
        for (TQivMetaData_Field* field : table->Fields())
            columns << field->FieldName().toLower();
    }

    // the names the SQL gives its columns, where it gives them
    QSet<QString> columnAliases;
    // The aliases are gathered in a pass of their own, since a reference can stand before the
    // alias in the text. An alias counts as known throughout the SQL, without regard to which
    // subquery gave it.
    for (const TQivSqlNameUse& use : i_uses)
        if (use.kind == TQivSqlNameUse::Kind::Alias && use.parts.size() == 1)
            columnAliases << use.parts.first();
    for (const TQivSqlNameUse& use : i_uses) {
        const QStringList& parts = use.parts;
        const QString whole = parts.join(QLatin1Char('.'));
        bool known = false;
        switch (use.kind) {
        case TQivSqlNameUse::Kind::Call:
            // A call with one name must be a general function, and one with a package in front
            // must be one of the database's own routines. A package function with an otherwise
            // familiar last name is thus unknown.
            known = parts.size() == 1 ? functions.contains(whole) : ownRoutines.contains(whole);
            break;
        case TQivSqlNameUse::Kind::Type: known = parts.size() == 1 && types.contains(whole); break;
        case TQivSqlNameUse::Kind::Alias:
        case TQivSqlNameUse::Kind::TableAlias:
        // These names are made up by the SQL itself and cannot be looked up; what is required is
        // that they consist of a single part.
        case TQivSqlNameUse::Kind::QueryName: known = parts.size() == 1; break;
        case TQivSqlNameUse::Kind::Table: known = tables.contains(parts); break;
        case TQivSqlNameUse::Kind::Reference:
            if (parts.size() == 1) {
                // a column, a column's alias, a value, or a whole row of a table the query reads
                known = columns.contains(whole) || columnAliases.contains(whole) || values.contains(whole) ||
                        use.relation;
            } else {
                // a column of a table, alias or WITH query the query reads where the reference stands
                const QString last = parts.last();
                // For l.objekt_id the last part must be a known column or alias, and the part in
                // front must belong to something the query reads. The form l.* needs just the
                // latter.
                known = use.relation &&
                        (columns.contains(last) || columnAliases.contains(last) || last == QLatin1String("*"));
            }
            break;
        // A name that could not be placed in any of the kinds above stays unknown, and the SQL is
        // refused because of it.
        case TQivSqlNameUse::Kind::Other: break;
        }
        if (!known)
            return use.text;
    }
    return QString();
}

// Lists whose stored query names other lists are followed this far (a list may name itself).
thread_local int tListLookupDepth = 0;
// The depth is compared before it is raised, so lookups at depth 0 to 7 go through and the ninth
// inside one another is refused. This is what ends a list that refers to itself.
constexpr int kMaxListLookupDepth = 8;

} // namespace

// Checks the names alone and returns the first unknown one. Whether the text is a single query
// that only reads is a matter for QivCheckedListSQL.
QString QivUnknownNameInListSQL(IQIVMetaData* i_metaData, const QString& i_sql)
{
    return UnknownNameInUses(i_metaData, TQivSqlBridge::NameUses(i_sql));
}

// Gives back the text to put into a query, or throws EQivRefusedConstraint. The steps build on
// each other: the form is checked, the text is normalised while its names are collected, the names
// are looked up, tables get their schema, and the changed text is checked again. Callers must use
// the returned text, not the one they passed in.
QString QivCheckedListSQL(IQIVMetaData* i_metaData, const QString& i_sql)
{
    // The list's own SQL must stand as one query that only reads: text that would close the
    // parentheses around it and go on with conditions of its own is no list's SQL.
    static const QString notAQuery = QStringLiteral("SQL-en til lista er ikke en enkel spørring.");
    // Bind variables are refused too: the text becomes part of another statement, where nobody
    // would give them a value.
    auto oneQuery = [](const QString& sql) {
        const TQivBridgeStatement st = TQivSqlBridge::Translate(sql);
        return st.kind == TQivBridgeStatement::Kind::Query && st.readOnly && st.binds.isEmpty();
    };
    QString text;
    QString unknown;
    try {
        if (!oneQuery(i_sql))
            throw Exception(notAQuery);
        // The server gets the text as the check read it: the same tokens, every comment a blank.
        const QList<TQivSqlNameUse> uses = TQivSqlBridge::NameUses(i_sql, &text);
        unknown = UnknownNameInUses(i_metaData, uses);
        if (!unknown.isEmpty())
            throw EQivRefusedConstraint(QivUnknownListSQLNameText(unknown));
        // A table of the model named without its schema is the model's table wherever the list
        // runs, whatever schema the session reads unqualified names from.
        QHash<QString, QString> schemaOf;
        // Maps each table name without schema to the full name. A table that has no schema in the
        // metadata is left out and keeps its short name in the SQL.
        for (int i = 0; i < (i_metaData ? i_metaData->GetTableCount() : 0); ++i) {
            TQivMetaData_Table* table = i_metaData->GetTable(i);
            if (!table->SchemaName().isEmpty())
                schemaOf.insert(table->UnprefixedTableName().toLower(), table->PrefixedTableName().toLower());
        }
        // Goes from the last use to the first, because a replacement changes the length of the
        // text. With names at positions 14 and 30, replacing the one at 30 first leaves position
        // 14 right.
        for (qsizetype i = uses.size() - 1; i >= 0; --i) {
            const TQivSqlNameUse& use = uses[i];
            // Only a table that stands without a schema is replaced, and only when its position in
            // the text is known. A name already written in full has two parts and is left alone.
            if (use.kind == TQivSqlNameUse::Kind::Table && use.parts.size() == 1 && use.at >= 0 &&
                schemaOf.contains(use.parts.first()))
                text.replace(use.at, use.length, schemaOf.value(use.parts.first()));
        }
        // The names were put in after the first check, so the text that will be sent gets the same
        // check once more.
        if (!oneQuery(text))
            throw Exception(notAQuery);
    } catch (const EQivRefusedConstraint&) {
        // A refusal with a reason of its own, such as the name that was unknown, goes out
        // unchanged past the general handler below.
        throw;
    } catch (const Exception&) {
        // Other errors, among them those from reading the SQL, become the same kind of refusal, so
        // callers have one exception type to handle for a list that cannot be used.
        throw EQivRefusedConstraint(notAQuery);
    }
    return text;
}

// A list is stored in one of three forms: nothing, which means picked objects and gives the
// program's own select; SQL, which is checked; or a query in XML, which is built into SQL here.
// Reading such a query can lead back to this function through another list, so it must tolerate
// calls inside itself.
TOracleSQL QivListSQL(const QivRef<IQIVMetaData>& i_metaData, int i_listID, int i_tableID, const QString& i_stored)
{
    const QString stored = i_stored.trimmed();
    if (stored.isEmpty())
        return TOracleSQL::Own(QivPickListSQL(i_listID));
    try {
        // The text between the brackets may be in upper or lower case; seven characters is the
        // length of the tag compared with. Anything else is taken as SQL.
        if (stored.left(7).toUpper() != QLatin1String("<QUERY>"))
            return TOracleSQL::Stored(QivCheckedListSQL(i_metaData.get(), stored));
        // a stored query: built here, and refused whole when a constraint of it is refused, never
        // run without it
        QIV_ASSERT(i_metaData != nullptr);
        if (tListLookupDepth >= kMaxListLookupDepth)
            throw EQivRefusedConstraint(
                QStringLiteral("den viser videre til andre lister i mer enn %1 ledd.").arg(kMaxListLookupDepth));
        QStringList refused;
        TOracleSQL sql;
        ++tListLookupDepth;
        // Lowers the counter on the way out also when an exception ends the lookup. A counter left
        // raised would make later lookups in the same thread hit the limit too early.
        const auto back = qScopeGuard([] { --tListLookupDepth; });
        try {
            // Builds the statement with a builder of its own. Constraints it had to leave out are
            // reported in the list and not thrown, so that list has to be looked at before the SQL
            // is used.
            sql = QivQueryXMLToSQL(i_metaData, i_tableID, stored, &refused);
        } catch (const EQivRefusedConstraint&) {
            throw;
        } catch (const Exception& e) {
            throw EQivRefusedConstraint(
                QStringLiteral("den lagrede spørringen til lista kunne ikke leses (%1).").arg(e.Message()));
        }
        // Leaving a constraint out would make the list larger than it was meant to be, so one
        // refused constraint refuses the list. The first reason is the one passed on.
        if (!refused.isEmpty())
            throw EQivRefusedConstraint(refused.first());
        return sql;
    } catch (const EQivRefusedConstraint& e) {
        // Puts the number of the list in front of the reason. When lists refer to each other this
        // happens at each level, so the message shows the chain down to the list that failed.
        throw EQivRefusedConstraint(QivListSQLRefusedText(i_listID, e.Message()));
    }
}

// One list constraint with SQL of its own is enough for true. A null builder, or one without
// constraints, gives false.
bool QivQueryReadsListSQL(const QivRef<IQivQueryBuilder>& i_builder)
{
    const QivRef<IQivQueryConstraints> constraints = i_builder ? i_builder->GetQueryConstraints() : nullptr;
    for (int i = 0; constraints && i < constraints->Count(); ++i)
        if (auto list = std::dynamic_pointer_cast<TQivInSubQueryConstraint>(constraints->GetItem(i)); list && list->ReadsListSQL())
            return true;
    return false;
}

TOracleSQL QivQuerySQL(const QivRef<IQivQueryBuilder>& i_builder)
{
    QIV_ASSERT(i_builder != nullptr);
    // The SQL is fetched before the constraints are asked. GetSQL may first bring the builder up
    // from its initial state, which empties the constraints, and the answer must concern those the
    // SQL was written from.
    const QString sql = i_builder->GetSQL();
    return TOracleSQL(sql, QivQueryReadsListSQL(i_builder));
}

// Accepts an empty value, the program's own select for a pick list, with or without parentheses,
// and a reference like liste:12. Other SQL is refused with an exception that LoadFromXML collects,
// so the rest of the search can still be opened.
QivRef<IQivQueryConstraint> TQivInSubQueryConstraintReader::CreateConstraint(const QivRef<IQivTableNode>& i_node,
                                                                             TQivMetaData_Field* i_field,
                                                                             const QString& i_value)
{
    QIV_ASSERT(i_node && i_field);
    const QString value = i_value.trimmed();
    if (value.isEmpty())
        return std::make_shared<TQivInSubQueryConstraint>(i_node, i_field, QString());
    // Nine digits at most, so the number always fits an int when it is converted below.
    static const QString pick = QStringLiteral(
        R"(\s*select\s+objekt_id\s+from\s+lister__listedata\s+where\s+liste_id\s*=\s*([0-9]{1,9})\s*)");
    // The pattern is put in twice, once inside parentheses and once bare, so that an opening
    // parenthesis must have its closing one. Each copy has its own group for the number.
    static const QRegularExpression pickList(QStringLiteral(R"(^(?:\()") + pick + QStringLiteral(R"(\)|)") + pick +
                                                 QStringLiteral(")$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression listReference(QStringLiteral(R"(^liste:\s*([0-9]{1,9})$)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = pickList.match(value);
    if (m.hasMatch()) {
        // Only the alternative that matched has filled its group; the other one is empty.
        const QString id = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        // The select is written anew from the number, so the stored spelling does not go further
        // than this check.
        return std::make_shared<TQivInSubQueryConstraint>(i_node, i_field, QivPickListSQL(id.toInt()));
    }
    m = listReference.match(value);
    if (m.hasMatch()) {
        const int listID = m.captured(1).toInt();
        // A reference to list 0 is not taken here and ends in the refusal below; ForList would not
        // accept it either.
        if (listID > 0) {
            QString sql;
            try {
                // The list is read when the search is opened, so a change in the list is seen by
                // the searches that refer to it. A list that is gone or cannot be read gives a
                // refusal, and the text added below tells the user that the condition was dropped.
                sql = QivReadableListSQL(i_node->GetMetaData(), listID);
            } catch (const EQivRefusedConstraint& e) {
                throw EQivRefusedConstraint(e.Message() + QStringLiteral(" Avgrensningen er tatt bort."));
            }
            return TQivInSubQueryConstraint::ForList(i_node, i_field, listID, sql);
        }
    }
    // Just the first 200 characters are shown, as the refused SQL can be of any length.
    const QString shown = value.size() > 200 ? value.left(200) + QStringLiteral(" ...") : value;
    throw EQivRefusedConstraint(QStringLiteral("Søket har en avgrensning på feltet %1 med SQL som programmet ikke har "
                                               "laget selv, og den er tatt bort av sikkerhetshensyn: %2")
                                    .arg(i_field->FieldName(), shown));
}

// The counterpart of WriteXML: takes type, value and column reference out of the element, turns
// the stored numbers into a node and a field of the current tree, and leaves the making to
// CreateConstraint of the reader. The mapping must have been set up with the node tree of the same
// document first.
QivRef<IQivQueryConstraint>
TQivSimpleQueryConstraintReader::CreateFromDOMConstraint(const QDomElement& i_element,
                                                         const QivRef<IQivInternalIDMapping>& i_mapping)
{
    const QString place = ClassName() + QStringLiteral(".CreateFromDOMConstraint");
    const QString type = i_element.attribute(QStringLiteral("Type"));
    if (!L1SameText(type, GetTypeName()))
        QivRaiseInternalError(QStringLiteral("Uoverenstemmelse med typename. Var: ") + type +
                                  QStringLiteral(", skulle ha vært: ") + GetTypeName(),
                              place);
    // Exactly one value is demanded. With none or several there is no telling what the constraint
    // should compare with.
    const QList<QDomElement> values = Descendants(i_element, QStringLiteral("Value"));
    if (values.size() != 1)
        QivRaiseInternalError(QStringLiteral("Ikke entyding <Value> element i <Constraint>"), place);
    const QString value = XDomGetText(values.first());
    const QList<QDomElement> refs = Descendants(i_element, QStringLiteral("FieldRef"));
    if (refs.size() != 1)
        QivRaiseInternalError(QStringLiteral("Ikke entyding <FieldRef> element i <Constraint>"), place);
    auto toInt = [](const QString& text) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'") + text + QStringLiteral("' er ikke et gyldig heltall"));
        return v;
    };
    // The default -1 stands for a missing attribute, so the tests below catch both an attribute
    // that is absent and one that holds -1.
    const int nodeID = QivNodeIDFromXML(XDomGetAttribute(refs.first(), QStringLiteral("NodeID"), QStringLiteral("-1")));
    const int fieldID = toInt(XDomGetAttribute(refs.first(), QStringLiteral("FieldID"), QStringLiteral("-1")));
    if (nodeID == -1)
        QivRaiseInternalError(QStringLiteral("Manglende NodeID i <FieldRef> element"), place);
    if (fieldID == -1)
        QivRaiseInternalError(QStringLiteral("Manglende FieldID i <FieldRef> element"), place);
    // The stored number is not used directly: it belongs to the tree as it was when written, and
    // the same node may have another number now.
    QivRef<IQivTableNode> node = i_mapping->Get(nodeID);
    if (!node)
        throw Exception(QStringLiteral("Klarte ikke avbilde nodeID=") + QString::number(nodeID) +
                        QStringLiteral(" til gjeldende node"));
    // The field is looked up in the table of the mapped node, so an ID from another table is
    // caught here unless the two tables share it.
    TQivMetaData_Field* field = node->GetTable()->FieldByID(fieldID);
    if (!field)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne felt med ID=") + QString::number(fieldID) +
                              QStringLiteral(" i tabellnoden: ") + node->GetTable()->TableName());
    QivRef<IQivQueryConstraint> result = CreateConstraint(node, field, value);
    QIV_ASSERT(result);
    return result;
}

// =============================================================================================
// Query builder

TQivQueryBuilder::TQivQueryBuilder(const QivRef<IQIVMetaData>& i_metaData, TQivMetaData_Table* i_rootTable)
    : fMetaData(i_metaData)
{
    QIV_ASSERT(i_metaData);
    fQueryConstraints = std::make_shared<TQivQueryConstraints>();
    fAllNodes = std::make_shared<TQivTableNodes>();
    fConstraintNodes = std::make_shared<TQivTableNodes>();
    fProjectionNodes = std::make_shared<TQivTableNodes>();
    fConstraintNodesClosure = std::make_shared<TQivTableNodes>();
    fProjectionNodesClosureMinusConstraintNodesClosure = std::make_shared<TQivTableNodes>();
    fRelevantJoins = std::make_shared<TQIVTableJoins>();
    fInternalIDMapping = std::make_shared<TQivInternalIDMapping>(i_metaData);
    // The root comes last, since setting it fills the list of nodes made above. Without a root
    // table the builder stays empty until one is set.
    if (i_rootTable)
        SetRootTable(i_rootTable);
}

TQivQueryBuilder::~TQivQueryBuilder()
{
    // A layout nobody else holds goes with the builder; one held elsewhere keeps its tree.
    fFieldLayout.reset();
    ReleaseTree();
}

// Brings the builder back to its initial state without a tree. Constraints and fields to display
// go too, as they refer to nodes of the old tree. With no root there is nothing to release.
void TQivQueryBuilder::ReleaseTree()
{
    if (!fRootNode)
        return;
    // What the builder derived from the tree goes first: it refers to the tree's nodes.
    fQueryConstraints->Clear();
    fConstraintNodes->Clear();
    fProjectionNodes->Clear();
    fConstraintNodesClosure->Clear();
    fProjectionNodesClosureMinusConstraintNodesClosure->Clear();
    fRelevantJoins->Clear();
    fFieldsToDisplay.reset();
    // The old mapping leads to nodes of the tree being dropped, so a new, empty one takes its
    // place.
    fInternalIDMapping = std::make_shared<TQivInternalIDMapping>(fMetaData);
    fState = qsInitial;

    // A tree is held from its root down: it goes with its last holder, or lives on, whole, with a
    // layout built on it.
    fRootNode.reset();
    fAllNodes->Clear();
}

// Changing the root throws away the constraints and all that was derived from the old tree. The
// same node set again is ignored, so nothing is lost by that.
void TQivQueryBuilder::SetRootNode(const QivRef<IQivTableNode>& i_node)
{
    QIV_ASSERT(i_node);
    if (i_node.get() == fRootNode.get())
        return;
    ReleaseTree();
    fRootNode = i_node;
    // The tree is grown five foreign key steps out from the root. Nodes further away come into
    // being when a path asks for them, and enter the same list.
    i_node->BuildNodeTree(fAllNodes, 5);
}

TQivMetaData_Table* TQivQueryBuilder::GetRootTable() const
{
    return fRootNode ? fRootNode->GetTable() : nullptr;
}

// Compares tables, so setting the current root's table again keeps the tree and the constraints.
// Another table gives a fresh root node and thereby a new tree.
void TQivQueryBuilder::SetRootTable(TQivMetaData_Table* i_table)
{
    QIV_ASSERT(i_table);
    if (i_table == GetRootTable())
        return;
    SetRootNode(TQivTableNode::Create(i_table));
}

// Unlike ReleaseTree this keeps the root node, the fields to display, the mapping and the state;
// the lists and the root's children are emptied. It requires that a root is set.
void TQivQueryBuilder::Clear()
{
    QIV_ASSERT(fRootNode && fRootNode->GetNextNodes());
    fAllNodes->Clear();
    fConstraintNodes->Clear();
    fProjectionNodes->Clear();
    fQueryConstraints->Clear();
    fRelevantJoins->Clear();
    fConstraintNodesClosure->Clear();
    fProjectionNodesClosureMinusConstraintNodesClosure->Clear();
    fRootNode->GetNextNodes()->Clear();
}

// Upwards the states are entered one at a time from the current one. Downwards the builder starts
// again from the initial state: from ready to customizing it passes both lower states, and
// entering the latter empties the constraints. Asking for the current state does nothing, so
// constraints have to be added while customizing; those added when ready do not make Prepare run
// again.
void TQivQueryBuilder::SetState(TQivQueryBuilderState AValue)
{
    if (AValue == fState)
        return;
    if (AValue > fState) {
        for (int s = fState + 1; s <= AValue; ++s)
            EnterState(TQivQueryBuilderState(s));
    } else {
        for (int s = qsInitial; s <= AValue; ++s)
            EnterState(TQivQueryBuilderState(s));
    }
    QIV_ASSERT(fState == AValue);
}

void TQivQueryBuilder::EnterState(TQivQueryBuilderState i_state)
{
    QIV_ASSERT(i_state == qsInitial || int(i_state) == int(fState) + 1);
    switch (i_state) {
    case qsInitial: break;
    case qsCustomizingQuery: {
        // The search starts empty at this point, so constraints must be added after the state is
        // entered, not before.
        fQueryConstraints->Clear();
        if (!fFieldLayout) {
            fFieldsToDisplay.reset();
        } else {
            // A copy, because the primary key may be added to it and Prepare sorts it; the layout
            // itself must not change with a search.
            fFieldsToDisplay = fFieldLayout->GetFields()->Clone();
            TQivMetaData_Table* root = GetRootTable();
            if (fIncludePrimaryKeyInResult && root && root->HasPrimaryKey()) {
                QIV_ASSERT(root->PrimaryKey()->FieldCount() == 1);
                TQivMetaData_Field* pk = root->FieldByName(root->PrimaryKey()->GetFieldName(0));
                if (!pk)
                    throw EAssertionFailed(QStringLiteral("Mangler primærnøkkel i tabellen: ") +
                                           root->PrefixedOrUnprefixedTableName());
                // The key is added only when the layout does not already show it on the root node,
                // so the column does not come twice.
                if (!fFieldsToDisplay->Find(fRootNode, pk->ID())) {
                    QivRef<IQivMetaData_FieldInLayout> entry = fFieldsToDisplay->Add();
                    entry->SetTableNode(fRootNode);
                    entry->SetField(pk);
                }
            }
        }
        break;
    }
    case qsQueryReady: Prepare(); break;
    }
    // Set last, so that an exception in Prepare leaves the builder in its former state and a new
    // attempt runs the step again.
    fState = i_state;
}

// Also true for a node without any constraint, such as one that merely lies on the way to a
// constrained node. AddRelevantJoins uses it to keep an outer join: a missing row gives empty
// columns, which a search for empty values must find, while other conditions need a real row.
bool TQivQueryBuilder::OnlyNullConstraintsOn(const QivRef<IQivTableNode>& i_node) const
{
    for (int i = 0; i < fQueryConstraints->Count(); ++i) {
        QivRef<IQivQueryConstraint> c = fQueryConstraints->GetItem(i);
        if (c->GetDependentTableNodes()->Contains(i_node) && c->GetTypeName() != QLatin1String("Null"))
            return false;
    }
    return true;
}

// Goes from the root downwards and collects the joins into the nodes that are kept. A child in
// neither closure is skipped with all below it, which loses nothing: a closure holds the ancestors
// of its nodes, so no kept node lies under one that was left out.
void TQivQueryBuilder::AddRelevantJoins(const QivRef<IQivTableNode>& i_node)
{
    QivRef<IQivTableNodes> children = i_node->GetNextNodes();
    for (int i = 0; i < children->Count(); ++i) {
        QivRef<IQivTableNode> child = children->GetItem(i);
        QivRef<IQIVTableJoin> join = child->GetPrevJoin();
        if (fConstraintNodesClosure->Contains(child)) {
            // A condition on the node needs a row there, so the join is an inner one unless the
            // node is asked for nothing or for empty values. The mark is set at each run, as the
            // join may carry one from an earlier search.
            join->SetIsOuterJoin(fUseOuterJoins && OnlyNullConstraintsOn(child));
        } else if (fProjectionNodesClosureMinusConstraintNodesClosure->Contains(child)) {
            // These nodes are there for display alone. The outer join keeps a result row whose
            // partner is missing, and its columns are then empty.
            join->SetIsOuterJoin(fUseOuterJoins);
        } else {
            continue;
        }
        fRelevantJoins->Add(join);
        AddRelevantJoins(child);
    }
}

void TQivQueryBuilder::Prepare()
{
    // 1. the projection in display order
    if (fFieldsToDisplay)
        fFieldsToDisplay->SortByDisplayOrder();

    // 2. aliases: the unprefixed table name, numbered from its second occurrence; a name that
    //    another table already gave (a table X2 beside a second X) moves on to the next number
    if (fRootNode) {
        QHash<QString, int> counts;
        QSet<QString> used;
        for (int i = 0; i < fAllNodes->Count(); ++i) {
            QivRef<IQivTableNode> node = fAllNodes->GetItem(i);
            const QString name = node->GetTable()->UnprefixedTableName();
            int& n = counts[name.toUpper()];
            QString alias;
            // For the tables X, X2 and X in this order, the first two keep their names. The second
            // X tries X2, which is taken, and gets X3. The comparison ignores case, as Oracle does
            // for names without quotes.
            do {
                ++n;
                alias = n == 1 ? name : name + QString::number(n);
            } while (used.contains(alias.toUpper()));
            used.insert(alias.toUpper());
            node->SetAliasName(alias);
        }
    }

    // 3. constraint nodes
    fConstraintNodes->Clear();
    for (int i = 0; i < fQueryConstraints->Count(); ++i)
        fConstraintNodes->AddNodes(fQueryConstraints->GetItem(i)->GetDependentTableNodes(), false);

    // 4. projection nodes; without fields to display the projection is the root's key
    fProjectionNodes->Clear();
    if (fFieldsToDisplay) {
        for (int i = 0; i < fFieldsToDisplay->Count(); ++i) {
            QivRef<IQivTableNode> node = fFieldsToDisplay->GetItem(i)->GetTableNode();
            // A column to display must have a node, because its alias is what goes before the
            // column name in the SELECT.
            QIV_ASSERT(node);
            if (!fProjectionNodes->Contains(node))
                fProjectionNodes->Add(node);
        }
    } else if (fRootNode) {
        fProjectionNodes->Add(fRootNode);
    }

    // 5. closures towards the root
    fConstraintNodesClosure->Clear();
    fProjectionNodesClosureMinusConstraintNodesClosure->Clear();
    for (int i = 0; i < fConstraintNodes->Count(); ++i) {
        QivRef<IQivTableNode> node = fConstraintNodes->GetItem(i);
        // The climb stops at the first node already in the closure, since that node's ancestors
        // were added along with it.
        while (node && !fConstraintNodesClosure->Contains(node)) {
            fConstraintNodesClosure->Add(node);
            QivRef<IQivTableNode> prev = node->GetPrevNode();
            // A climb that ends must end at the root. A node from another tree, which would never
            // be joined to the rest, is caught here.
            if (!prev)
                QIV_ASSERT(node.get() == fRootNode.get());
            node = prev;
        }
    }
    for (int i = 0; i < fProjectionNodes->Count(); ++i) {
        QivRef<IQivTableNode> node = fProjectionNodes->GetItem(i);
        // Stops also at nodes of the constraint closure, so the two lists have no node in common
        // and the FROM clause names each node once.
        while (node && !fConstraintNodesClosure->Contains(node) &&
               !fProjectionNodesClosureMinusConstraintNodesClosure->Contains(node)) {
            fProjectionNodesClosureMinusConstraintNodesClosure->Add(node);
            QivRef<IQivTableNode> prev = node->GetPrevNode();
            if (!prev)
                QIV_ASSERT(node.get() == fRootNode.get());
            node = prev;
        }
    }

    // 6. the joins along the kept nodes
    fRelevantJoins->Clear();
    // The joins come last, because which of them are kept and whether they are outer depends on
    // both closures.
    if (fRootNode)
        AddRelevantJoins(fRootNode);
}

QString TQivQueryBuilder::AliasOf(const QivRef<IQivTableNode>& i_node) const
{
    return MustAlias(i_node);
}

// Like the other clause methods this brings the builder to the ready state first, so it can be
// called on its own. The columns come in display order; without a layout the result is the root's
// primary key, which must then be a single field.
QString TQivQueryBuilder::GetSQLClause_Projection()
{
    SetState(qsQueryReady);
    QIV_ASSERT(fRootNode);
    QString body;
    if (fFieldsToDisplay) {
        // An empty layout would give a SELECT without columns, so it is refused with a message the
        // user can act on.
        if (fFieldsToDisplay->Count() == 0)
            throw Exception(QStringLiteral("Resultatoppsettet har ingen felt å vise, så søket kan ikke lages. "
                                           "Velg minst ett felt i oppsettet."));
        for (int i = 0; i < fFieldsToDisplay->Count(); ++i) {
            QivRef<IQivMetaData_FieldInLayout> entry = fFieldsToDisplay->GetItem(i);
            if (i > 0)
                body += QStringLiteral(", ");
            body += AliasOf(entry->GetTableNode()) + u'.' + entry->GetField()->FieldName();
            // For this type the column read is the one with _BFILE added to its name: PHOTO
            // becomes PHOTO_BFILE.
            if (entry->GetField()->DatatypeAsString() == QLatin1String("ORDIMAGE"))
                body += QStringLiteral("_BFILE");
        }
    } else {
        TQivMetaData_Field* pk =
            GetRootTable()->MustFindSinglePrimaryKeyField(ClassName() + QStringLiteral(".GetSQLClause_Projection"));
        body = AliasOf(fRootNode) + u'.' + pk->FieldName();
    }
    // The rowid is put in front, which moves the other columns one place back for code that reads
    // the result by position.
    if (fIncludeRootTableRowID)
        body = AliasOf(fRootNode) + QStringLiteral(".rowid, ") + body;
    return body;
}

// Lists the nodes of both closures as table and alias. A table that stands at two places in the
// tree comes twice, with different aliases.
QString TQivQueryBuilder::GetSQLClause_From()
{
    SetState(qsQueryReady);
    QStringList items;
    for (const auto& list : {fConstraintNodesClosure, fProjectionNodesClosureMinusConstraintNodesClosure})
        for (int i = 0; i < list->Count(); ++i) {
            QivRef<IQivTableNode> node = list->GetItem(i);
            items << node->GetTable()->PrefixedOrUnprefixedTableName() + u' ' + AliasOf(node);
        }
    return items.join(QStringLiteral(", "));
}

// The joins come first and the constraints after them, with an AND between when both are there.
// The text is empty for a search on the root table alone without constraints.
QString TQivQueryBuilder::GetSQLClause_Where()
{
    SetState(qsQueryReady);
    QIV_ASSERT(fRelevantJoins);
    QString sql = fRelevantJoins->GetSQL();
    const QString constraints = fQueryConstraints->GetSQL();
    if (!constraints.isEmpty()) {
        if (!sql.isEmpty())
            sql += QStringLiteral(" AND ");
        sql += constraints;
    }
    return sql;
}

// Sorts on columns of the root table, whose node is in the query whenever something is constrained
// or shown. No ordering, or an empty field name, gives an empty text and no ORDER BY.
QString TQivQueryBuilder::GetSQLClause_OrderBy()
{
    SetState(qsQueryReady);
    switch (fOrdering) {
    case orNone: return QString();
    case orPrimaryKey: {
        QIV_ASSERT(fRootNode && GetRootTable());
        TQivMetaData_Key* key = GetRootTable()->PrimaryKey();
        if (!key || key->FieldCount() < 1)
            throw Exception(QStringLiteral("Kan ikke sortere etter primærnøkkelen: tabellen %1 har ingen.")
                                .arg(GetRootTable()->DisplayName()));
        // A key of several fields is sorted by all of them in key order, while the projection
        // demands a single one.
        QStringList items;
        for (int i = 0; i < key->FieldCount(); ++i)
            items << AliasOf(fRootNode) + u'.' + key->GetFieldName(i);
        return items.join(QStringLiteral(", "));
    }
    case orFieldName: {
        QIV_ASSERT(fRootNode);
        if (fOrderByFieldname.isEmpty())
            return QString();
        // The name goes into the SQL without quotes, so it has to be one plain identifier. A
        // direction such as desc, or a second field, is refused.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
        if (!identifier.match(fOrderByFieldname).hasMatch())
            throw Exception(QStringLiteral("Ugyldig sorteringsfelt: ") + fOrderByFieldname);
        return AliasOf(fRootNode) + u'.' + fOrderByFieldname;
    }
    }
    QIV_ASSERT(false && "ordering");
    return QString();
}

// Puts the clauses together in the order SQL demands. An empty clause takes its keyword with it,
// so a search without conditions has no WHERE: SELECT BOOK.ID FROM BOOK BOOK.
QString TQivQueryBuilder::DoGetSQL()
{
    SetState(qsQueryReady);
    QString text;
    auto add = [&](const char* keyword, const QString& body) {
        if (body.isEmpty())
            return;
        if (!text.isEmpty())
            text += u' ';
        text += QLatin1String(keyword) + u' ' + body;
    };
    add("SELECT", GetSQLClause_Projection());
    add("FROM", GetSQLClause_From());
    add("WHERE", GetSQLClause_Where());
    // An ordering that cannot be made fails the statement: rows in another order than the one
    // asked for would pass for the right ones.
    add("ORDER BY", GetSQLClause_OrderBy());
    return text;
}

QString TQivQueryBuilder::GetXML()
{
    // The closure that decides which nodes are written exists only once the builder is ready.
    SetState(qsQueryReady);
    auto writer = NewQivManualXMLWriter();
    writer->SetIndentAtom(QStringLiteral("   "));
    QIV_ASSERT(fRootNode);
    // A search layout written since may have numbered some nodes of the tree anew; the tree's own
    // numbering gives every node a number of its own again, and the reader tells two
    // occurrences of one table apart by it.
    QivNumberTreeInPreOrder(fRootNode);
    writer->StartTag(QStringLiteral("Query"), true, true);
    // The root is always written, so that a query without constraints reads back.
    QivWriteNodeTreeXML(writer, fRootNode, [this](const QivRef<IQivTableNode>& n) {
        return n.get() == fRootNode.get() || fConstraintNodesClosure->Contains(n);
    });
    // Written after the renumbering above, so the node numbers in the constraints agree with those
    // in the tree of the same document.
    fQueryConstraints->WriteXML(writer);
    writer->EndTag(QStringLiteral("Query"), true, true);
    return writer->GetText();
}

// The Type attribute picks the reader, and the reader does the rest with the mapping from stored
// to current nodes. LoadFromXML must have set that mapping up.
QivRef<IQivQueryConstraint> TQivQueryBuilder::CreateConstraintFromDomElement(const QDomElement& i_element)
{
    const QString place = ClassName() + QStringLiteral(".CreateConstraintFromDomElement");
    const QString type = i_element.attribute(QStringLiteral("Type"));
    if (type.isEmpty())
        QivRaiseInternalError(QStringLiteral("Constraint type i <Constraint> element mangler Type attributt."), place);
    QivRef<IQIVQueryConstraintReader> reader = QivConstraintReaders()->FindReader(type);
    if (!reader)
        QivRaiseInternalError(QStringLiteral("Constraint type \"") + type +
                                  QStringLiteral("\" i <Constraint> element er ukjent."),
                              place);
    QivRef<IQivQueryConstraint> c = reader->CreateFromDOMConstraint(i_element, fInternalIDMapping);
    QIV_ASSERT(c);
    return c;
}

// Replaces the current constraints with those of the document. The root table must be set already,
// since the document's nodes are mapped onto the builder's tree. Afterwards the caller should look
// at the refused constraints, as the search may be wider than the stored one.
void TQivQueryBuilder::LoadFromXML(const QString& i_xml)
{
    QIV_ASSERT(fRootNode);
    // Cleared here as well, because SetState does nothing when the builder is already being
    // customized and the old constraints would then stay.
    fQueryConstraints->Clear();
    fRefusedConstraints.clear();
    SetState(qsCustomizingQuery);
    QDomDocument doc;
    const QDomElement root = QivParseDocumentElement(i_xml, doc);
    if (root.isNull())
        QivRaiseInternalError(QStringLiteral("XML spørring mangler hovedelement."),
                              QStringLiteral("TQivQueryBuilder.LoadFromXML"));
    const QDomElement rootNodeElement = QivFirstDescendantElement(root, kNode);
    if (rootNodeElement.isNull()) {
        // A query without a node tree names the root only.
        QDomDocument d;
        // Builds the smallest tree there is: node 1 on the root's table, which the mapping ties to
        // the current root. References to node 1 then work as if the tree had been written.
        QDomElement e = d.createElement(kNode);
        e.setAttribute(QStringLiteral("ID"), 1);
        e.setAttribute(QStringLiteral("TableID"), fRootNode->GetTable()->ID());
        fInternalIDMapping->Setup(e, fRootNode);
    } else {
        fInternalIDMapping->Setup(rootNodeElement, fRootNode);
    }
    for (const QDomElement& c : Descendants(root, QStringLiteral("Constraint"))) {
        // Only a refusal is caught. An unknown type, a missing field or another format error goes
        // on to the caller and ends the reading, with the constraints read so far left in the
        // list.
        try {
            fQueryConstraints->Add(CreateConstraintFromDomElement(c));
        } catch (const EQivRefusedConstraint& e) {
            // the query opens without it; the caller shows why
            DebugWindow()->Warning(e.Message());
            fRefusedConstraints << e.Message();
        }
    }
}

// Builds the statement with a builder that lives only for this call. Constraints that were refused
// are added to e_refused; a caller that passes null is not told that the statement lacks them.
// QivListSQL passes a list and uses the SQL only when that stays empty.
TOracleSQL QivQueryXMLToSQL(const QivRef<IQIVMetaData>& i_metaData, int i_tableID, const QString& i_queryXML,
                            QStringList* e_refused)
{
    QIV_ASSERT(i_metaData);
    TQivMetaData_Table* table = i_metaData->FindTableByID(i_tableID);
    if (!table)
        throw Exception(QStringLiteral("Klarte ikke finne metatabell med id: ") + QString::number(i_tableID));
    auto builder = std::make_shared<TQivQueryBuilder>(i_metaData, table);
    builder->LoadFromXML(i_queryXML);
    if (e_refused)
        *e_refused << builder->GetRefusedConstraints();
    return TOracleSQL::Stored(builder->GetSQL());
}
