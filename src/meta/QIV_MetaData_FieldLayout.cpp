/*
 * Keeps a selection of fields from a tree of table nodes, turns it into XML and back, and stores
 * it in an Oracle table. A layout needs its root node set before either direction. Writing numbers
 * the tree, writes the nodes that lead to the chosen fields, and then the fields by node number.
 * Reading checks the size and depth of the text, maps the numbers in the document to nodes of the
 * current tree, and adds an entry for each field it can still find. The manager handles the XML as
 * plain text, next to name, table, ordering and join choice.
 */
#include "meta/QIV_MetaData_FieldLayout.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_XDom.h"
#include "basis/Qiv_ManualXMLWriter.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <QSet>
#include <algorithm>

namespace {

// Surrounding blanks are ignored, so " 12 " gives 12, but text that is no integer throws. An empty
// default therefore makes a missing attribute an error, while "-1" lets the caller test for it.
int AttributeAsInteger(const QDomElement& element, const QString& name, const QString& defaultValue)
{
    const QString text = XDomGetAttribute(element, name, defaultValue);
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' er ikke et gyldig heltall"));
    return v;
}

} // namespace

QDomElement QivFirstDescendantElement(const QDomElement& i_element, const QString& i_tagName)
{
    const QDomNodeList list = i_element.elementsByTagName(i_tagName);
    return list.isEmpty() ? QDomElement() : list.at(0).toElement();
}

namespace {

// A document is looked over with a streaming reader, which keeps no tree, before the DOM is built:
// the DOM and the readers over it go one call deeper per level of elements.
void CheckDocumentBounds(const QString& i_text)
{
    if (i_text.size() > QivMaxXMLDocumentSize)
        throw Exception(QStringLiteral("XML-dokumentet er for stort (%1 tegn). Oppsett og spørringer fra "
                                       "programmet er aldri større enn %2 tegn.")
                            .arg(i_text.size())
                            .arg(QivMaxXMLDocumentSize));
    QXmlStreamReader reader(i_text);
    int depth = 0;
    int elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The count is raised before the comparison, so a document exactly at the limit passes
            // and one level more is refused. A root with two childless children reaches depth 2
            // and counts three elements.
            if (++depth > QivMaxXMLDocumentDepth)
                throw Exception(QStringLiteral("XML-dokumentet er nøstet dypere enn %1 nivåer, og det er ikke "
                                               "laget av programmet.")
                                    .arg(QivMaxXMLDocumentDepth));
            if (++elements > QivMaxXMLDocumentElements)
                throw Exception(QStringLiteral("XML-dokumentet har flere enn %1 elementer, og det er ikke "
                                               "laget av programmet.")
                                    .arg(QivMaxXMLDocumentElements));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        // A DOCTYPE can declare entities, which make the parsed content larger than the text that
        // was measured.
        case QXmlStreamReader::DTD:
            throw Exception(QStringLiteral("XML-dokumentet har en dokumenttypedefinisjon (DOCTYPE), og det er "
                                           "ikke laget av programmet."));
        default:
            break;
        }
    }
    // a text that is no XML at all gets the DOM's own message below
}

} // namespace

// Accepts "-1", which LoadFromXML uses as the mark of a missing ID, or one to six digits. Six
// digits cannot overflow an int, so toInt() needs no check: "007" gives 7, while "+5", "1234567"
// and an empty text throw. The message quotes at most 40 characters.
int QivNodeIDFromXML(const QString& i_text)
{
    const QString t = i_text.trimmed();
    if (t == QLatin1String("-1"))
        return -1;
    bool digitsOnly = !t.isEmpty() && t.size() <= 6;
    for (QChar c : t)
        digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
    if (!digitsOnly)
        throw Exception(QStringLiteral("Ugyldig node-ID '%1' i XML-dokumentet: en node-ID er et heltall fra 0 til "
                                       "999999.")
                            .arg(i_text.left(40)));
    return t.toInt();
}

// Blank text gives a null element rather than an exception, and the caller decides whether that is
// an error. The bounds are checked before setContent() builds the tree in e_doc, which the caller
// provides because the returned element is a handle into it.
QDomElement QivParseDocumentElement(const QString& i_text, QDomDocument& e_doc)
{
    if (i_text.trimmed().isEmpty())
        return QDomElement();
    CheckDocumentBounds(i_text);
    QString message;
    int line = 0, column = 0;
    if (!e_doc.setContent(i_text, &message, &line, &column))
        throw Exception(QStringLiteral("Ugyldig XML (linje %1, kolonne %2): %3").arg(line).arg(column).arg(message));
    return e_doc.documentElement();
}

// ---------------------------------------------------------------------------------------------
// Entries

TQivMetaData_FieldInLayout::TQivMetaData_FieldInLayout(const QivRef<IQivTableNode>& i_node,
                                                       TQivMetaData_Field* i_field)
    : fTableNode(i_node), fField(i_field)
{
}

// Copies the references, not what they point to: both entries then share the same field and table
// node.
void TQivMetaData_FieldInLayout::Assign(const QivRef<IQivMetaData_FieldInLayout>& i_source)
{
    QIV_ASSERT(i_source);
    fField = i_source->GetField();
    fTableNode = i_source->GetTableNode();
    fWidth = i_source->GetWidth();
    fDisplayOrder = i_source->GetDisplayOrder();
}

// Needs both field and node, and writes the node's current internal ID, so the tree must be
// numbered first, as GetXML does. Width and display order are left out when not set, and
// LoadFromXML puts the same defaults back: field 12 on node 2 with width 80 and no order gets ID,
// Node and Width.
void TQivMetaData_FieldInLayout::WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const
{
    QIV_ASSERT(fField && fTableNode);
    QStringList attributes{QStringLiteral("ID"), QString::number(fField->ID()), QStringLiteral("Node"),
                           QString::number(fTableNode->GetInternalID())};
    if (fWidth > 0)
        attributes << QStringLiteral("Width") << QString::number(fWidth);
    if (fDisplayOrder != QivNoDisplayOrder)
        attributes << QStringLiteral("DisplayOrder") << QString::number(fDisplayOrder);
    i_writer->EmptyStartTag(QStringLiteral("Field"), attributes, true, true);
}

QivRef<IQivMetaData_FieldInLayout> TQivMetaData_FieldsInLayout::GetItem(int i) const
{
    return fList.at(size_t(i));
}

QivRef<IQivMetaData_FieldInLayout> TQivMetaData_FieldsInLayout::Add()
{
    auto entry = std::make_shared<TQivMetaData_FieldInLayout>();
    fList.push_back(entry);
    return entry;
}

// Does not look for entries already present, so a second call for the same node adds its fields
// again.
void TQivMetaData_FieldsInLayout::AddAllFieldsOfNode(const QivRef<IQivTableNode>& i_node)
{
    QIV_ASSERT(i_node);
    TQivMetaData_Table* table = i_node->GetTable();
    for (int i = 0; i < table->FieldCount(); ++i) {
        QivRef<IQivMetaData_FieldInLayout> entry = Add();
        entry->SetTableNode(i_node);
        entry->SetField(table->GetField(i));
    }
}

bool TQivMetaData_FieldsInLayout::Contains(const QivRef<IQivTableNode>& i_node, int i_fieldID) const
{
    return Find(i_node, i_fieldID) != nullptr;
}

void TQivMetaData_FieldsInLayout::WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const
{
    i_writer->StartTag(QStringLiteral("Fields"), true, true);
    for (const auto& e : fList)
        e->WriteXML(i_writer);
    i_writer->EndTag(QStringLiteral("Fields"), true, true);
}

// Compares node and field by object identity, unlike Find, which takes the field's ID. Gives -1
// when there is no match.
int TQivMetaData_FieldsInLayout::IndexOf(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field) const
{
    for (size_t i = 0; i < fList.size(); ++i)
        if (fList[i]->GetTableNode().get() == i_node.get() && fList[i]->GetField() == i_field)
            return int(i);
    return -1;
}

// Nodes are compared by pointer because one table can occur several times in a tree, and each
// occurrence is a node of its own. Entries without a field are passed over.
QivRef<IQivMetaData_FieldInLayout> TQivMetaData_FieldsInLayout::Find(const QivRef<IQivTableNode>& i_node,
                                                                     int i_fieldID) const
{
    for (const auto& e : fList)
        if (e->GetTableNode().get() == i_node.get() && e->GetField() && e->GetField()->ID() == i_fieldID)
            return e;
    return nullptr;
}

// Entries with equal display order are sorted by field name, case-sensitively, and a missing field
// counts as an empty name. B with order 2, Z with 1 and A with 2 become Z, A, B. Full ties keep
// their sequence because the sort is stable.
void TQivMetaData_FieldsInLayout::SortByDisplayOrder()
{
    std::stable_sort(fList.begin(), fList.end(), [](const auto& a, const auto& b) {
        if (a->GetDisplayOrder() != b->GetDisplayOrder())
            return a->GetDisplayOrder() < b->GetDisplayOrder();
        const QString na = a->GetField() ? a->GetField()->FieldName() : QString();
        const QString nb = b->GetField() ? b->GetField()->FieldName() : QString();
        return QString::compare(na, nb, Qt::CaseSensitive) < 0;
    });
}

// The copy has entries of its own, so a new width or order there leaves this list alone, but it
// refers to the same layout, nodes and fields.
QivRef<IQivMetaData_FieldsInLayout> TQivMetaData_FieldsInLayout::Clone() const
{
    auto copy = std::make_shared<TQivMetaData_FieldsInLayout>(fLayout);
    for (const auto& e : fList)
        copy->Add()->Assign(e);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Node mapping

void TQivInternalIDMapping::Setup(const QDomElement& i_rootElement, const QivRef<IQivTableNode>& i_rootNode)
{
    // Tries two ways to match the document with the tree. The strict one requires the numbers in
    // the document to be those counted from the current tree; if one differs, the second way goes
    // by table and takes the numbers as the document has them.
    QIV_ASSERT(i_rootNode);
    fList.clear();
    const QList<QivRef<IQivTableNode>> inTreeOrder = QivTreeInPreOrder(i_rootNode);
    // Numbers start at 1 so that the 0 which QHash::value() returns for an unknown node cannot
    // equal a valid ID.
    QHash<const IQivTableNode*, int> numbers;
    for (int i = 0; i < inTreeOrder.size(); ++i)
        numbers.insert(inTreeOrder[i].get(), i + 1);
    if (ConnectByTreeNumbers_Recursive(i_rootElement, i_rootNode, numbers))
        return;
    // The failed attempt may have stored some nodes before it stopped, and those must not mix with
    // the second mapping.
    fList.clear();
    ConnectNodes_Recursive(i_rootElement, i_rootNode);
}

void TQivInternalIDMapping::Store(int i_id, const QivRef<IQivTableNode>& i_node)
{
    QIV_ASSERT(i_id >= 0);
    fList.insert(i_id, i_node);
}

bool TQivInternalIDMapping::ConnectByTreeNumbers_Recursive(const QDomElement& i_element,
                                                           const QivRef<IQivTableNode>& i_node,
                                                           const QHash<const IQivTableNode*, int>& i_numbers)
{
    // A mismatch returns false instead of throwing, because Setup still has the second way to try.
    // The mapping may then be partly filled.
    bool ok = false;
    const int id = i_element.attribute(QStringLiteral("ID")).trimmed().toInt(&ok);
    if (!ok || id <= 0 || id != i_numbers.value(i_node.get()))
        return false;
    Store(id, i_node);
    for (QDomNode child = i_element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        const QDomElement e = child.toElement();
        if (e.tagName() != QLatin1String("Node"))
            return false;
        // The flag ok is used twice: it first decides whether the table is looked up and then
        // holds the outcome for the child's ID, so the order of these lines matters.
        const int tableID = e.attribute(QStringLiteral("TableID")).trimmed().toInt(&ok);
        TQivMetaData_Table* table = ok ? fMetaData->FindTableByID(tableID) : nullptr;
        const int childID = e.attribute(QStringLiteral("ID")).trimmed().toInt(&ok);
        if (!table || !ok)
            return false;
        QivRef<IQivTableNode> match;
        QivRef<IQivTableNodes> children = i_node->GetNextNodes();
        for (int i = 0; i < children->Count() && !match; ++i) {
            QivRef<IQivTableNode> c = children->GetItem(i);
            // Both table and number must agree. If one parent has two children of the same table,
            // numbered 2 and 5, a child element with ID 5 gets the second one.
            if (c->GetTable() == table && i_numbers.value(c.get()) == childID)
                match = c;
        }
        if (!match || !ConnectByTreeNumbers_Recursive(e, match, i_numbers))
            return false;
    }
    return true;
}

// An unknown ID gives a null reference, which LoadFromXML takes as a field to skip.
QivRef<IQivTableNode> TQivInternalIDMapping::Get(int i_id) const
{
    return fList.value(i_id);
}

void TQivInternalIDMapping::ConnectNodes_Recursive(const QDomElement& i_element, const QivRef<IQivTableNode>& i_node)
{
    // The node is already matched when this is called. Parents come before children because a
    // child is looked up among the next nodes of its parent's match.
    if (!i_element.hasAttribute(QStringLiteral("ID")))
        QivRaiseInternalError(QStringLiteral("Node element må ha ID"),
                              QStringLiteral("TQivMetaData_FieldLayout.ConnectNodes_Recursive"));
    const int id = QivNodeIDFromXML(i_element.attribute(QStringLiteral("ID")));
    if (id < 0)
        throw Exception(QStringLiteral("Ugyldig node-ID '-1' i XML-dokumentet: en node-ID er et heltall fra 0 til "
                                       "999999."));
    Store(id, i_node);
    for (QDomNode child = i_element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        const QDomElement e = child.toElement();
        if (e.tagName() != QLatin1String("Node"))
            QivRaiseInternalError(QStringLiteral("Forventet <Node> element."),
                                  QStringLiteral("TQivInternalIDMapping.ConnectNodes_Recursive"));
        ConnectNodes_Recursive(e, TryConnectNodeInParent_Recursive(e, i_node));
    }
}

// Finds the child by table alone, so this way does not tell two occurrences of one table under the
// same parent apart. It does not return null: a table that is gone from the metadata or not among
// the next nodes throws, and that ends the whole load.
QivRef<IQivTableNode> TQivInternalIDMapping::TryConnectNodeInParent_Recursive(const QDomElement& i_element,
                                                                              const QivRef<IQivTableNode>& i_parentNode)
{
    if (!i_element.hasAttribute(QStringLiteral("TableID")))
        QivRaiseInternalError(QStringLiteral("Manglende TableID attribute i <Node>"),
                              QStringLiteral("TQivInternalIDMapping.TryConnectNodeInParent_Recursive"));
    const QString tableID = i_element.attribute(QStringLiteral("TableID"));
    TQivMetaData_Table* table = fMetaData->FindTableByID(tableID.toInt());
    if (!table)
        throw Exception(QStringLiteral("Tabell med ID: ") + tableID +
                        QStringLiteral(" finnes ikke lenger. (Innlesing av XML Layout)"));
    QivRef<IQivTableNode> child = i_parentNode->GetNextNodes()->FindByTable(table);
    if (!child)
        throw Exception(QStringLiteral("Problemer under XML Layout innlesing. Fant ikke metaTabell: ") +
                        table->TableName() +
                        QStringLiteral(" i NextNodes til gjeldende tabellnode, som er: ") +
                        i_parentNode->GetTable()->PrefixedOrUnprefixedTableName());
    return child;
}

// ---------------------------------------------------------------------------------------------
// Layout

TQivMetaData_FieldLayout::TQivMetaData_FieldLayout(const QivRef<IQIVMetaData>& i_metaData)
    : fMetaData(i_metaData), fInternalIDMapping(std::make_shared<TQivInternalIDMapping>(i_metaData))
{
    QIV_ASSERT(i_metaData);
}

// Created on first use, also from a const layout. The const_cast is there because the list takes a
// non-const pointer back to its layout.
QivRef<IQivMetaData_FieldsInLayout> TQivMetaData_FieldLayout::GetFields() const
{
    if (!fFields)
        fFields = std::make_shared<TQivMetaData_FieldsInLayout>(const_cast<TQivMetaData_FieldLayout*>(this));
    return fFields;
}

TQivQueryOrdering TQivMetaData_FieldLayout::GetOrdering() const
{
    if (fOrderBy.isEmpty() || fOrderBy == QLatin1String(".NONE."))
        return orNone;
    if (fOrderBy == QLatin1String(".PK."))
        return orPrimaryKey;
    return orFieldName;
}

QString TQivMetaData_FieldLayout::GetXML()
{
    if (fXMLWriter) {
        fXMLWriter->LightReset();
    } else {
        fXMLWriter = NewQivManualXMLWriter();
        fXMLWriter->SetIndentAtom(QStringLiteral("   "));
    }
    QIV_ASSERT(fRootNode);
    fXMLWriter->StartTag(QStringLiteral("Layout"), true, true);
    QivRef<IQivMetaData_FieldsInLayout> fields = GetFields();
    QSet<const IQivTableNode*> collected;
    for (int i = 0; i < fields->Count(); ++i) {
        QivRef<IQivTableNode> node = fields->GetItem(i)->GetTableNode();
        // Walks from the field's node up to the root and stops at the first node already
        // collected, whose ancestors are then in the set too. With nodes 3 and 4 both under 2, the
        // first walk adds 3, 2 and 1, the second just 4. The assertion catches a field whose node
        // belongs to another tree.
        while (node && !collected.contains(node.get())) {
            collected.insert(node.get());
            QivRef<IQivTableNode> prev = node->GetPrevNode();
            if (!prev)
                QIV_ASSERT(node.get() == fRootNode.get());
            node = prev;
        }
    }
    // The nodes are written with the numbers of their tree, which the reader relies on to tell
    // two occurrences of one table apart (a search layout written since may have numbered some anew).
    QivNumberTreeInPreOrder(fRootNode);
    QivWriteNodeTreeXML(fXMLWriter, fRootNode,
                        [&collected](const QivRef<IQivTableNode>& n) { return collected.contains(n.get()); });
    // The fields must come after the numbering above, since each entry writes the internal ID of
    // its node.
    fields->WriteXML(fXMLWriter);
    fXMLWriter->EndTag(QStringLiteral("Layout"), true, true);
    return fXMLWriter->GetText();
}

// Replaces the entries with those in the document. A document with a wrong structure throws, while
// a field whose node or metadata is not found is skipped with a warning, so a layout still loads
// after one of its fields has been removed. The old entries are cleared before parsing and do not
// come back after an exception.
void TQivMetaData_FieldLayout::LoadFromXML(const QString& i_xml)
{
    QIV_ASSERT(fRootNode);
    QivRef<IQivMetaData_FieldsInLayout> fields = GetFields();
    fields->Clear();
    QDomDocument doc;
    const QDomElement root = QivParseDocumentElement(i_xml, doc);
    if (root.isNull())
        QivRaiseInternalError(QStringLiteral("XML layout mangler hovedelement."),
                              QStringLiteral("TQivMetaData_FieldLayout.LoadFromXML"));
    const QDomElement rootNodeElement = QivFirstDescendantElement(root, QStringLiteral("Node"));
    if (rootNodeElement.isNull())
        QivRaiseInternalError(QStringLiteral("Manglet Rotnode element"),
                              QStringLiteral("TQivMetaData_FieldLayout.SetupInternalIDMapping"));
    // Must come before the fields are read, as their Node numbers get their meaning through this
    // mapping.
    fInternalIDMapping->Setup(rootNodeElement, fRootNode);
    const QString place = QStringLiteral("TQivMetaData_FieldLayout.ReadLayoutFromLayoutElement");
    const QDomNodeList list = root.elementsByTagName(QStringLiteral("Field"));
    for (int i = 0; i < list.count(); ++i) {
        const QDomElement e = list.at(i).toElement();
        const int nodeID = QivNodeIDFromXML(XDomGetAttribute(e, QStringLiteral("Node"), QStringLiteral("-1")));
        if (nodeID == -1)
            QivRaiseInternalError(QStringLiteral("Manglende Node for <Field> element"), place);
        QivRef<IQivTableNode> node = nodeID >= 0 ? fInternalIDMapping->Get(nodeID) : nullptr;
        if (!node) {
            DebugWindow()->Warning(QStringLiteral("Ukjent tabellnode: ") + QString::number(nodeID));
            continue;
        }
        // An empty attribute is treated like a missing one; AttributeAsInteger would throw on it.
        int displayOrder = QivNoDisplayOrder;
        if (!XDomGetAttribute(e, QStringLiteral("DisplayOrder"), QString()).isEmpty())
            displayOrder = AttributeAsInteger(e, QStringLiteral("DisplayOrder"), QString());
        const int fieldID = AttributeAsInteger(e, QStringLiteral("ID"), QStringLiteral("-1"));
        if (fieldID == -1)
            QivRaiseInternalError(QStringLiteral("Manglende ID for <Field> element"), place);
        TQivMetaData_Field* field = node->GetTable()->FieldByID(fieldID);
        if (!field) {
            DebugWindow()->Warning(QStringLiteral("Ukjent felt-ID: ") + QString::number(fieldID) +
                                   QStringLiteral(" i tabell: ") + node->GetTable()->TableName());
            continue;
        }
        // The chosen column width is kept as written.
        int width = 0;
        if (!XDomGetAttribute(e, QStringLiteral("Width"), QString()).isEmpty())
            width = AttributeAsInteger(e, QStringLiteral("Width"), QString());
        QivRef<IQivMetaData_FieldInLayout> entry = fields->Add();
        entry->SetTableNode(node);
        entry->SetField(field);
        entry->SetWidth(width);
        entry->SetDisplayOrder(displayOrder);
    }
}

// ---------------------------------------------------------------------------------------------
// Stored layouts

namespace {

// An empty ordering is stored as ".NONE." (the database does not keep an empty text apart from
// a missing one, which reads as ".PK.").
QString StoredOrderBy(const QString& orderBy)
{
    return orderBy.isEmpty() ? QStringLiteral(".NONE.") : orderBy;
}

// The query works in the session of whichever services are passed, which is why saving passes the
// clone that it later commits.
TOracleSession* SessionOf(const QivRef<IQivDBServices>& services)
{
    auto doa = Supports<IQivOracleDOADBServices>(services);
    QIV_ASSERT(doa);
    return doa->GetSession();
}

} // namespace

bool TQivMetaData_OracleFieldLayoutManager::Exists(int i_id)
{
    return fDBServices->SelectString(
               QStringLiteral("select Count(*) from SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=") +
                   QString::number(i_id),
               QStringLiteral("0")) != QLatin1String("0");
}

// Appends to both lists without clearing them. A name and its ID are added together, so lists that
// start equally long stay parallel. The return value counts the rows read here, not the list
// lengths, and the query asks for no particular order.
int TQivMetaData_OracleFieldLayoutManager::ListFieldLayouts(int i_tableID, QStringList& e_names, QList<int>& e_ids)
{
    IQivWait wait = QivWaitManager()->Wait();
    TOracleQuery q;
    q.SetSession(SessionOf(fDBServices));
    q.SetSQL(QStringLiteral("SELECT FELT_OPPSETT_ID, NAVN FROM SKJEMA__FELT_OPPSETT WHERE TABELL_ID=") +
             QString::number(i_tableID));
    q.Execute();
    int count = 0;
    for (; !q.Eof(); q.Next()) {
        e_names << q.FieldAsString(QStringLiteral("NAVN"));
        e_ids << int(q.FieldAsInteger(QStringLiteral("FELT_OPPSETT_ID")));
        ++count;
    }
    return count;
}

QivRef<IQivMetaData_FieldLayoutInfo> TQivMetaData_OracleFieldLayoutManager::LoadFieldLayoutInfo(int i_id)
{
    IQivWait wait = QivWaitManager()->Wait();
    auto info = std::make_shared<TQivMetaData_FieldLayoutInfo>();
    info->SetID(i_id);
    TOracleQuery q;
    q.SetSession(SessionOf(fDBServices));
    q.SetSQL(QStringLiteral("SELECT * FROM SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=") + QString::number(i_id));
    q.Execute();
    // With no such row the caller gets an info object in which just the ID has been set, not null.
    if (!q.Eof()) {
        info->SetTableID(int(q.FieldAsInteger(QStringLiteral("TABELL_ID"))));
        info->SetName(q.FieldAsString(QStringLiteral("NAVN")));
        info->SetXMLContent(q.FieldAsString(QStringLiteral("FELT_OPPSETT_INNHOLD")));
        // A missing value counts as outer joins switched on; SaveFieldLayoutInfo writes "1" or
        // "0".
        info->SetUseOuterJoins(q.FieldIsNull(QStringLiteral("VIS_ALLE")) ||
                               q.FieldAsString(QStringLiteral("VIS_ALLE")) == QLatin1String("1"));
        info->SetOrderBy(q.FieldIsNull(QStringLiteral("SORTERING")) ? QStringLiteral(".PK.")
                                                                   : q.FieldAsString(QStringLiteral("SORTERING")));
    }
    return info;
}

// The ID decides the statement: 0 takes a new number from the sequence and inserts, a number with
// a row updates, and a number without one inserts under that number. The new ID is written into
// i_info, where the caller sees it, and it stays there if the insert fails; a repeated save then
// inserts under the same ID.
void TQivMetaData_OracleFieldLayoutManager::SaveFieldLayoutInfo(const QivRef<IQivMetaData_FieldLayoutInfo>& i_info)
{
    QIV_ASSERT(i_info);
    IQivWait wait = QivWaitManager()->Wait();
    QivRef<IQivDBServices> clone = fDBServices->Clone();
    const bool exists = i_info->GetID() != 0 && Exists(i_info->GetID());
    if (!exists && i_info->GetID() == 0) {
        auto oracle = Supports<IQivOracleDBServices>(fDBServices);
        QIV_ASSERT(oracle);
        i_info->SetID(oracle->GetNextSequenceValue(QStringLiteral("SKJEMA__FELT_OPPSETT_SEQ")));
    }
    TOracleQuery q;
    q.SetSession(SessionOf(clone));
    if (exists)
        q.SetSQL(QStringLiteral("UPDATE SKJEMA__FELT_OPPSETT SET NAVN=:NAVN, TABELL_ID=:TABELL_ID, VIS_ALLE=:VIS_ALLE, "
                                "SORTERING=:SORTERING, FELT_OPPSETT_INNHOLD=:INNHOLD WHERE felt_oppsett_ID=:ID"));
    else
        q.SetSQL(QStringLiteral("INSERT INTO SKJEMA__FELT_OPPSETT (FELT_OPPSETT_ID, NAVN, TABELL_ID, "
                                "FELT_OPPSETT_INNHOLD, VIS_ALLE, SORTERING) "
                                "VALUES(:ID, :NAVN, :TABELL_ID, :INNHOLD, :VIS_ALLE, :SORTERING)"));
    // Both statements use the same six bind names, so one set of declarations serves either. The
    // XML is bound as a CLOB because it can be longer than a string bind allows.
    q.DeclareVariable(QStringLiteral("ID"), otInteger);
    q.DeclareVariable(QStringLiteral("NAVN"), otString);
    q.DeclareVariable(QStringLiteral("TABELL_ID"), otInteger);
    q.DeclareVariable(QStringLiteral("VIS_ALLE"), otString);
    q.DeclareVariable(QStringLiteral("SORTERING"), otString);
    q.DeclareVariable(QStringLiteral("INNHOLD"), otCLOB);
    q.SetVariable(QStringLiteral("ID"), i_info->GetID());
    q.SetVariable(QStringLiteral("NAVN"), i_info->GetName());
    q.SetVariable(QStringLiteral("TABELL_ID"), i_info->GetTableID());
    q.SetVariable(QStringLiteral("VIS_ALLE"), i_info->GetUseOuterJoins() ? QStringLiteral("1") : QStringLiteral("0"));
    q.SetVariable(QStringLiteral("SORTERING"), StoredOrderBy(i_info->GetOrderBy()));
    q.SetVariable(QStringLiteral("INNHOLD"), i_info->GetXMLContent());
    q.Execute();
    clone->Commit();
}

// A missing row is reported as an error, since a DELETE that matches no rows would succeed in
// silence. Delete and commit go through the same clone.
void TQivMetaData_OracleFieldLayoutManager::DeleteFieldLayout(int i_id)
{
    IQivWait wait = QivWaitManager()->Wait();
    if (!Exists(i_id))
        throw Exception(QStringLiteral("Ble bedt om å slette layout med ID=%1, men ingen slik layout finnes i "
                                       "databasen. Derfor ingenting slettet.")
                            .arg(i_id));
    QivRef<IQivDBServices> clone = fDBServices->Clone();
    clone->ExecSQL(QStringLiteral("DELETE FROM SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=") + QString::number(i_id));
    clone->Commit();
}
