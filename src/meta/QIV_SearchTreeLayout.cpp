/*
 * Turns a tree of search groups and fields into XML text and back. Writing numbers the table nodes
 * below the root node, puts the needed ones in a DataModel section and then writes the groups,
 * whose fields refer to their table node by that number. Reading first matches the stored node
 * tree to the live one through fInternalIDMapping, and the recursive group reader then looks up
 * its table nodes there. The root node has to be set before writing, by SetRootNode or by a load.
 * Blank text given to LoadFromXML yields an empty layout, while text without a node tree raises an
 * error.
 */
#include "meta/QIV_SearchTreeLayout.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_XDom.h"
#include "basis/Qiv_ManualXMLWriter.h"
#include "platform/common/QivException.h"

#include <QDomDocument>

// ---------------------------------------------------------------------------------------------
// Fields and groups

QString TQivSearchTreeLayout_InspectorNode::GetTitle() const
{
    // An empty custom title means "none set", so a node cannot be given a deliberately blank title
    // while it has a default one.
    return fCustomTitle.isEmpty() ? GetDefaultTitle() : fCustomTitle;
}

void TQivSearchTreeLayout_Field::AddUsedTableNodes(const QivRef<IQivTableNodes>& i_list) const
{
    // Tested before the assertion, so a field with neither a value nor a node field is accepted
    // here and adds nothing.
    if (!HasContent())
        return;
    QIV_ASSERT(fNodeField);
    // The list is used as a set: two fields of the same table node add that node once.
    if (!i_list->Contains(fNodeField->GetTableNode()))
        i_list->Add(fNodeField->GetTableNode());
}

QString TQivSearchTreeLayout_Field::GetTitle() const
{
    // The indicator follows a custom title as well as the default one: custom title "Year" with
    // indicator "*" gives "Year *". WriteXML stores fCustomTitle and not this text, so the
    // indicator does not pile up over repeated saves.
    QString title = TQivSearchTreeLayout_InspectorNode::GetTitle();
    if (fNodeField) {
        const QString indicator = fNodeField->GetField()->TypeIndicator();
        if (!indicator.isEmpty())
            title += u' ' + indicator;
    }
    return title;
}

QString TQivSearchTreeLayout_Field::GetDefaultTitle() const
{
    return fNodeField ? fNodeField->GetField()->DisplayName() : QString();
}

void TQivSearchTreeLayout_Field::WriteXML(const QivRef<IQivManualXMLWriter>& i_writer, bool i_onlyWithContent) const
{
    if (i_onlyWithContent && fContent.isEmpty())
        return;
    QIV_ASSERT(fNodeField);
    // The same flag goes to both start-tag calls and decides whether an end tag is written. The
    // three uses have to agree, or the element would be closed twice or not at all.
    const bool empty = fContent.isEmpty();
    i_writer->StartTag_AttributesLater(QStringLiteral("Field"), true, empty);
    // A table may occur at several places in the tree, so the field ID alone does not identify the
    // field; NodeID tells which occurrence is meant. The layout has to number its nodes before
    // this runs.
    i_writer->Attributes({QStringLiteral("ID"), QString::number(fNodeField->GetField()->ID()), QStringLiteral("NodeID"),
                          QString::number(fNodeField->GetTableNode()->GetInternalID())});
    // Only a custom title is stored. A field without one takes its title from the metadata again
    // after reading, and so follows a changed display name.
    if (!fCustomTitle.isEmpty())
        i_writer->Attributes({QStringLiteral("Title"), XDomEncodeText(fCustomTitle)});
    i_writer->EndOfStartTag(empty);
    if (!empty) {
        i_writer->PCData(XDomEncodeText(fContent)); // escaped, so that any value reads back
        i_writer->EndTag(QStringLiteral("Field"), false, true);
    }
}

// Searches depth first and stops at the first value found. A group whose descendants are all empty
// counts as empty itself, unless it has content of its own.
bool TQivSearchTreeLayout_FieldGroup::HasContent() const
{
    if (!fContent.isEmpty())
        return true;
    for (const auto& f : fSubFields)
        if (f->HasContent())
            return true;
    for (const auto& g : fSubFieldGroups)
        if (g->HasContent())
            return true;
    return false;
}

// A group has no table node of its own; it only passes the list down, and the fields that hold a
// value add theirs.
void TQivSearchTreeLayout_FieldGroup::AddUsedTableNodes(const QivRef<IQivTableNodes>& i_list) const
{
    QIV_ASSERT(i_list);
    for (const auto& f : fSubFields)
        f->AddUsedTableNodes(i_list);
    for (const auto& g : fSubFieldGroups)
        g->AddUsedTableNodes(i_list);
}

void TQivSearchTreeLayout_FieldGroup::WriteXML(const QivRef<IQivManualXMLWriter>& i_writer,
                                               bool i_onlyWithContent) const
{
    if (i_onlyWithContent && !HasContent())
        return;
    // Groups have no default title, so this is the custom title or empty. An untitled group is
    // written without the Title attribute, which reads back as an empty title.
    const QString title = GetTitle();
    if (!title.isEmpty())
        i_writer->StartTag(QStringLiteral("Group"), {QStringLiteral("Title"), XDomEncodeText(title)}, true, true);
    else
        i_writer->StartTag(QStringLiteral("Group"), true, true);
    // Fields are written before subgroups whatever order they were added in, because the group
    // keeps them in two separate lists. Within each list the order is preserved.
    for (const auto& f : fSubFields)
        f->WriteXML(i_writer, i_onlyWithContent);
    for (const auto& g : fSubFieldGroups)
        g->WriteXML(i_writer, i_onlyWithContent);
    i_writer->EndTag(QStringLiteral("Group"), true, true);
}

QivRef<IQivSearchTreeLayout_FieldGroup> TQivSearchTreeLayout_FieldGroup::CreateFieldGroup()
{
    return std::make_shared<TQivSearchTreeLayout_FieldGroup>();
}

QivRef<IQivSearchTreeLayout_FieldGroup> TQivSearchTreeLayout_FieldGroup::AddSubFieldGroup()
{
    // Goes through the virtual CreateFieldGroup, so a derived group class can decide which class
    // its subgroups get.
    QivRef<IQivSearchTreeLayout_FieldGroup> g = CreateFieldGroup();
    fSubFieldGroups.push_back(g);
    return g;
}

QivRef<IQivSearchTreeLayout_Field> TQivSearchTreeLayout_FieldGroup::AddSubField()
{
    // The new field has no node field yet. The caller must set one before the field is written,
    // since WriteXML asserts it.
    auto f = std::make_shared<TQivSearchTreeLayout_Field>();
    fSubFields.push_back(f);
    return f;
}

// ---------------------------------------------------------------------------------------------
// Layout

TQivSearchTreeLayout::TQivSearchTreeLayout(const QivRef<IQIVMetaData>& i_metaData)
    : fMetadata(i_metaData), fInternalIDMapping(std::make_shared<TQivInternalIDMapping>(i_metaData))
{
    QIV_ASSERT(i_metaData);
    // Created directly, because a virtual call made in a constructor would not reach an override
    // in a derived class. LoadFromXML later replaces this group through CreateRootFieldGroup.
    fRootFieldGroup = std::make_shared<TQivSearchTreeLayout_FieldGroup>();
}

QivRef<IQivSearchTreeLayout_FieldGroup> TQivSearchTreeLayout::CreateRootFieldGroup()
{
    return std::make_shared<TQivSearchTreeLayout_FieldGroup>();
}

void TQivSearchTreeLayout::FillGroupFromNode(const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group,
                                             const QivRef<IQivTableNode>& i_node)
{
    TQivMetaData_Table* table = i_node->GetTable();
    QivRef<IQIVMetaData> meta = i_node->GetMetaData();
    for (int i = 0; i < table->FieldCount(); ++i) {
        TQivMetaData_Field* field = table->GetField(i);
        if (field->Ignore())
            continue;
        // A foreign key field with the normal popup type gets no search field of its own; one with
        // another popup type is kept.
        if (meta->FindForeignKeyOfField(field) && field->PopupType() == ptNormal)
            continue;
        i_group->AddSubField()->SetNodeField(std::make_shared<TQivNodeField>(i_node, field));
    }
    // Each child node becomes a titled subgroup, filled the same way, so the nesting of groups
    // equals the nesting of table nodes. The recursion ends at nodes without children.
    QivRef<IQivTableNodes> children = i_node->GetNextNodes();
    for (int i = 0; i < children->Count(); ++i) {
        QivRef<IQivSearchTreeLayout_FieldGroup> sub = i_group->AddSubFieldGroup();
        sub->SetCustomTitle(children->GetItem(i)->GetDisplayName());
        FillGroupFromNode(sub, children->GetItem(i));
    }
}

namespace {

// Collects the table nodes of fields with or without a value, unlike AddUsedTableNodes, which
// skips empty fields. Fields that have no node field yet are passed over.
void AddFieldNodes(const QivRef<IQivSearchTreeLayout_FieldGroup>& group, const QivRef<IQivTableNodes>& list)
{
    for (int i = 0; i < group->SubFieldCount(); ++i) {
        QivRef<IQivNodeField> nf = group->GetSubField(i)->GetNodeField();
        if (nf && !list->Contains(nf->GetTableNode()))
            list->Add(nf->GetTableNode());
    }
    for (int i = 0; i < group->SubFieldGroupCount(); ++i)
        AddFieldNodes(group->GetSubFieldGroup(i), list);
}

// Looks strictly below the node and does not test the node itself, so the caller has to check that
// separately.
bool HasDescendantIn(const QivRef<IQivTableNode>& node, const QivRef<IQivTableNodes>& list)
{
    QivRef<IQivTableNodes> children = node->GetNextNodes();
    for (int i = 0; i < children->Count(); ++i)
        if (list->Contains(children->GetItem(i)) || HasDescendantIn(children->GetItem(i), list))
            return true;
    return false;
}

} // namespace

QString TQivSearchTreeLayout::GetXML()
{
    return WriteXML(false);
}

QString TQivSearchTreeLayout::WriteXML(bool i_onlyWithContent)
{
    QIV_ASSERT(fRootFieldGroup && fRootNode);
    auto writer = NewQivManualXMLWriter();
    writer->SetIndentAtom(QStringLiteral("   "));
    writer->StartTag(QStringLiteral("SearchTreeLayout"), false, true);
    writer->StartTag(QStringLiteral("DataModel"), true, true);
    auto used = std::make_shared<TQivTableNodes>();
    // The root is added first, so the data model has a starting node even if the layout has no
    // fields.
    used->Add(fRootNode);
    AddFieldNodes(fRootFieldGroup, used);
    used->AddClosureTowardsRoot();
    // The nodes carry the numbers of their tree, so that a reader can tell two occurrences of
    // one table apart.
    QivNumberTreeInPreOrder(fRootNode);
    if (!i_onlyWithContent) {
        QivWriteNodeTreeXML(writer, fRootNode, [&](const QivRef<IQivTableNode>& n) { return used->Contains(n); });
    } else {
        auto withContent = std::make_shared<TQivTableNodes>();
        fRootFieldGroup->AddUsedTableNodes(withContent);
        auto set = std::make_shared<TQivTableNodes>();
        // Keeps a node if it has a value itself or lies above one that has. In a tree A > B > C
        // with a value only in C, node A stays because C is found below it; a sibling D whose
        // fields are empty is dropped, although it is in the used list.
        for (int i = 0; i < used->Count(); ++i) {
            QivRef<IQivTableNode> n = used->GetItem(i);
            if (withContent->Contains(n) || HasDescendantIn(n, withContent))
                set->Add(n);
        }
        // With no value in any field the result is an empty string, not an XML skeleton. The
        // partly filled writer is simply discarded.
        if (set->Count() == 0)
            return QString();
        QivWriteNodeTreeXML(writer, fRootNode, [&](const QivRef<IQivTableNode>& n) { return set->Contains(n); });
    }
    writer->EndTag(QStringLiteral("DataModel"), true, true);
    writer->StartTag(QStringLiteral("CustomSearchLayout"), true, true);
    fRootFieldGroup->WriteXML(writer, i_onlyWithContent);
    writer->EndTag(QStringLiteral("CustomSearchLayout"), true, true);
    writer->EndTag(QStringLiteral("SearchTreeLayout"), true, false);
    return writer->GetText();
}

void TQivSearchTreeLayout::LoadFromXML(const QivRef<IQivTableNode>& i_rootNode, const QString& i_text)
{
    // The earlier layout is dropped before anything is parsed. If reading fails later, the object
    // holds the new root node and whatever groups were read so far.
    fRootNode.reset();
    fRootFieldGroup = CreateRootFieldGroup();
    QIV_ASSERT(i_rootNode);
    fRootNode = i_rootNode;
    if (i_text.trimmed().isEmpty())
        return;
    QDomDocument doc;
    const QDomElement root = QivParseDocumentElement(i_text, doc);
    if (root.isNull())
        QivRaiseInternalError(QStringLiteral("XML SearchTreeLayout mangler hovedelement."),
                              QStringLiteral("TQivSearchTreeLayout.LoadFromXML"));
    const QDomElement rootNodeElement = QivFirstDescendantElement(root, QStringLiteral("Node"));
    if (rootNodeElement.isNull())
        QivRaiseInternalError(QStringLiteral("Manglet Rotnode element"),
                              QStringLiteral("TQivSearchTreeLayout.SetupInternalIDMapping"));
    // Has to come before the groups are read: their NodeID values are numbers from the stored
    // tree, and this pairs them with nodes of the live tree.
    fInternalIDMapping->Setup(rootNodeElement, fRootNode);
    // A missing CustomSearchLayout or Group element is accepted and leaves the root group empty,
    // whereas a missing Node element above is an error.
    const QDomElement custom = XDomFindChildElement(root, QStringLiteral("CustomSearchLayout"));
    if (custom.isNull())
        return;
    const QDomElement group = XDomFindChildElement(custom, QStringLiteral("Group"));
    if (group.isNull())
        return;
    ReadGroup_Recursive(group, fRootFieldGroup, true);
}

void TQivSearchTreeLayout::ReadGroup_Recursive(const QDomElement& i_element,
                                               const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group, bool i_isRoot)
{
    const QString place = QStringLiteral("TQivSearchTreeLayout.ReadSearchTreeLayoutGroupElement_Recursive");
    // The root group's title is not taken from the XML, even if the attribute is present.
    if (!i_isRoot)
        i_group->SetCustomTitle(i_element.attribute(QStringLiteral("Title")));
    for (QDomNode n = i_element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // Skips text and comment nodes, such as the line breaks and indentation between elements.
        if (!n.isElement())
            continue;
        const QDomElement e = n.toElement();
        if (e.tagName() == QLatin1String("Group")) {
            ReadGroup_Recursive(e, i_group->AddSubFieldGroup(), false);
        } else if (e.tagName() == QLatin1String("Field")) {
            QivRef<IQivSearchTreeLayout_Field> field = i_group->AddSubField();
            // A missing attribute gives an empty string, which restores the default title.
            field->SetCustomTitle(e.attribute(QStringLiteral("Title")));
            if (!e.hasAttribute(QStringLiteral("NodeID")))
                QivRaiseInternalError(QStringLiteral("Field elementer i søketreLayouts må ha NodeID"), place);
            const QString nodeID = e.attribute(QStringLiteral("NodeID"));
            QivRef<IQivTableNode> node = fInternalIDMapping->Get(QivNodeIDFromXML(nodeID));
            if (!node)
                QivRaiseInternalError(QStringLiteral("NodeID = ") + nodeID +
                                          QStringLiteral(" ble ikke funnet i mappingen til TabellNode-objekter."),
                                      place);
            if (!e.hasAttribute(QStringLiteral("ID")))
                QivRaiseInternalError(QStringLiteral("Field elementer i søketreLayouts må ha ID verdi"), place);
            const QString id = e.attribute(QStringLiteral("ID"));
            // The field is looked up in the table of the mapped node, so NodeID must be resolved
            // first.
            TQivMetaData_Field* metaField = node->GetTable()->FieldByID(id.toInt());
            if (!metaField)
                QivRaiseInternalError(QStringLiteral("Fant ikke field objekt for FieldID=") + id, place);
            field->SetContent(XDomGetText(e).trimmed());
            field->SetNodeField(std::make_shared<TQivNodeField>(node, metaField));
        } else {
            // Unknown elements are refused, not skipped. A new kind of element needs a branch here
            // before layouts containing it can be read.
            QivRaiseInternalError(QStringLiteral("Ukjent element-type under innlesing av SøketreLayout (Group): ") +
                                      e.tagName(),
                                  place);
        }
    }
}

void TQivSearchTreeLayout::LoadFromDB(const QivRef<IQivTableNode>& i_rootNode, int i_layoutID)
{
    QIV_ASSERT(fMetadata && fMetadata->GetDBServices());
    // The table name comes from a virtual method, so derived layouts share this query; their table
    // or view must offer the same two column names.
    const QString text = fMetadata->GetDBServices()->SelectString(
        QStringLiteral("SELECT SOEKE_OPPSETT_INNHOLD FROM QIV_Metadata.") + GetStorageTableName() +
            QStringLiteral(" WHERE SOEKE_OPPSETT_ID=") + QString::number(i_layoutID),
        QString());
    // A row with empty content is reported the same way as a missing row. The check comes before
    // LoadFromXML, so the current layout is still intact when this throws.
    if (text.isEmpty())
        throw Exception(QStringLiteral("Fant ikke søkeoppsett med ID=") + QString::number(i_layoutID));
    LoadFromXML(i_rootNode, text);
}
