/*
 * Walks a query's table tree depth first, parent before children, to list its nodes, number them
 * or write them as nested XML. The numbers become the ID attributes in the XML, so a tree has to
 * be numbered before it is written.
 */
#include "meta/QIV_QuerySystem.h"

#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"

namespace {

void AddSubtree(QList<QivRef<IQivTableNode>>& e_nodes, const QivRef<IQivTableNode>& i_node)
{
    e_nodes << i_node;
    QivRef<IQivTableNodes> children = i_node->GetNextNodes();
    // A node may have no child collection at all, which ends the branch like an empty one.
    if (!children)
        return;
    for (int i = 0; i < children->Count(); ++i)
        AddSubtree(e_nodes, children->GetItem(i));
}

} // namespace

QList<QivRef<IQivTableNode>> QivTreeInPreOrder(const QivRef<IQivTableNode>& i_root)
{
    QIV_ASSERT(i_root);
    QList<QivRef<IQivTableNode>> nodes;
    AddSubtree(nodes, i_root);
    return nodes;
}

void QivNumberTreeInPreOrder(const QivRef<IQivTableNode>& i_root)
{
    const QList<QivRef<IQivTableNode>> nodes = QivTreeInPreOrder(i_root);
    // Ids start at 1: a root with children A and B, where A has a child C, gives root 1, A 2, C 3,
    // B 4.
    for (int i = 0; i < nodes.size(); ++i)
        nodes[i]->SetInternalID(i + 1);
}

void QivWriteNodeTreeXML(const QivRef<IQivManualXMLWriter>& i_writer, const QivRef<IQivTableNode>& i_root,
                         const std::function<bool(const QivRef<IQivTableNode>&)>& i_inSet)
{
    // Leaving out a node drops its whole subtree, so a set must also hold the ancestors of each
    // node it wants written.
    if (!i_inSet(i_root))
        return;
    const QString node = QStringLiteral("Node");
    i_writer->StartTag(node,
                       {QStringLiteral("ID"), QString::number(i_root->GetInternalID()), QStringLiteral("TableID"),
                        QString::number(i_root->GetTable()->ID())},
                       true, true);
    QivRef<IQivTableNodes> children = i_root->GetNextNodes();
    for (int i = 0; i < children->Count(); ++i)
        QivWriteNodeTreeXML(i_writer, children->GetItem(i), i_inSet);
    i_writer->EndTag(node, true, true);
}
