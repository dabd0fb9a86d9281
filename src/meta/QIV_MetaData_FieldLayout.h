/*
 * A layout owns a list of entries, and each entry pairs a table node with one metadata field, a
 * width and a place in the order. The list knows its layout through a plain pointer, so ownership
 * runs from the layout down to the list and on to the entries. Stored layouts travel as info
 * objects that carry the XML as plain text, and the manager deals in those, never in live layouts.
 * A layout's LoadFromXML and GetXML stand between that text and the live objects. Node ids in the
 * XML mean something only together with a tree, so the id mapping needs Setup with the document
 * and the root node before Get can resolve an id.
 */
#pragma once
// Field layouts of result grids: which fields of which table nodes are shown, in which order and
// width, how the result is ordered and whether outer joins are used; their XML form; the map from
// XML node ids to table nodes; and the manager that keeps layouts in SKJEMA__FELT_OPPSETT.
#include "meta/QIV_QuerySystem.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QStringList>
#include <vector>

class IQivDBServices;

// Large enough that an ascending sort places entries without an order of their own behind entries
// with ordinary positions, yet still within a 32-bit int, whose maximum is 2147483647.
constexpr int QivNoDisplayOrder = 1000000000;

// One shown field. The table node is part of its identity as well as the field, because the same
// table, and so the same field, can occur at several nodes of the tree.
class IQivMetaData_FieldInLayout : public virtual IInterface {
public:
    QIV_INTERFACE("{7A0D5E31-2B44-4C0E-8F3D-5B9E0A1C2201}")
    virtual TQivMetaData_Field* GetField() const = 0;
    virtual void SetField(TQivMetaData_Field* AValue) = 0;
    virtual int GetWidth() const = 0;
    virtual void SetWidth(int AValue) = 0;
    virtual int GetDisplayOrder() const = 0;
    virtual void SetDisplayOrder(int AValue) = 0;
    virtual QivRef<IQivTableNode> GetTableNode() const = 0;
    virtual void SetTableNode(const QivRef<IQivTableNode>& AValue) = 0;
    virtual void Assign(const QivRef<IQivMetaData_FieldInLayout>& i_source) = 0;
    virtual void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const = 0;
};

class IQivMetaData_FieldsInLayout : public virtual IInterface {
public:
    QIV_INTERFACE("{7A0D5E31-2B44-4C0E-8F3D-5B9E0A1C2202}")
    virtual int Count() const = 0;
    virtual QivRef<IQivMetaData_FieldInLayout> GetItem(int i) const = 0;
    virtual QivRef<IQivMetaData_FieldInLayout> Add() = 0;
    virtual void Clear() = 0;
    // A plain pointer that gives the caller no share in the layout; it must not be kept beyond the
    // layout's life.
    virtual IQivMetaData_FieldLayout* GetLayout() const = 0;
    virtual void AddAllFieldsOfNode(const QivRef<IQivTableNode>& i_node) = 0;
    // Takes the field's id, as Find does, while IndexOf takes the field object itself; mind which
    // one you hold when moving between them.
    virtual bool Contains(const QivRef<IQivTableNode>& i_node, int i_fieldID) const = 0;
    virtual void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const = 0;
    virtual int IndexOf(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field) const = 0;
    virtual QivRef<IQivMetaData_FieldInLayout> Find(const QivRef<IQivTableNode>& i_node, int i_fieldID) const = 0;
    virtual void SortByDisplayOrder() = 0;
    virtual QivRef<IQivMetaData_FieldsInLayout> Clone() const = 0;
};

class IQivMetaData_FieldLayout : public virtual IInterface {
public:
    QIV_INTERFACE("{7A0D5E31-2B44-4C0E-8F3D-5B9E0A1C2203}")
    virtual QivRef<IQIVMetaData> GetMetaData() const = 0;
    virtual QivRef<IQivTableNode> GetRootNode() const = 0;
    virtual void SetRootNode(const QivRef<IQivTableNode>& AValue) = 0;
    virtual void SetName(const QString& AValue) = 0;
    virtual QString GetName() const = 0;
    // There is no setter for this on a layout, unlike on the info object, so code that works
    // through the interface cannot assign the table id directly.
    virtual int GetTableID() const = 0;
    virtual int GetID() const = 0;
    virtual void SetID(int AValue) = 0;
    virtual QivRef<IQivMetaData_FieldsInLayout> GetFields() const = 0;
    // Not const, unlike the plain getters around it: the implementation has a writer as a member
    // for producing the text.
    virtual QString GetXML() = 0;
    virtual QString GetOrderBy() const = 0;
    virtual bool GetUseOuterJoins() const = 0;
    virtual void SetOrderBy(const QString& AValue) = 0;
    virtual void SetUseOuterJoins(bool AValue) = 0;
    virtual TQivQueryOrdering GetOrdering() const = 0;
    virtual void LoadFromXML(const QString& i_xml) = 0;
};

// The stored form of a layout: its properties and its XML as unparsed text. It needs neither
// metadata nor table nodes, so layouts can be listed and passed on without building a tree.
class IQivMetaData_FieldLayoutInfo : public virtual IInterface {
public:
    QIV_INTERFACE("{7A0D5E31-2B44-4C0E-8F3D-5B9E0A1C2204}")
    virtual QString GetOrderBy() const = 0;
    virtual bool GetUseOuterJoins() const = 0;
    virtual void SetOrderBy(const QString& AValue) = 0;
    virtual void SetUseOuterJoins(bool AValue) = 0;
    virtual void SetName(const QString& AValue) = 0;
    virtual QString GetName() const = 0;
    virtual int GetTableID() const = 0;
    virtual void SetTableID(int AValue) = 0;
    virtual int GetID() const = 0;
    virtual void SetID(int AValue) = 0;
    virtual QString GetXMLContent() const = 0;
    virtual void SetXMLContent(const QString& AValue) = 0;
};

class IQivMetaData_FieldLayoutManager : public virtual IInterface {
public:
    QIV_INTERFACE("{7A0D5E31-2B44-4C0E-8F3D-5B9E0A1C2205}")
    virtual QivRef<IQivMetaData_FieldLayoutInfo> LoadFieldLayoutInfo(int i_id) = 0;
    virtual void SaveFieldLayoutInfo(const QivRef<IQivMetaData_FieldLayoutInfo>& i_info) = 0;
    // Names and ids come back in two separate lists, so a caller has to treat them as parallel and
    // keep them in step when sorting or removing.
    virtual int ListFieldLayouts(int i_tableID, QStringList& e_names, QList<int>& e_ids) = 0;
    virtual void DeleteFieldLayout(int i_id) = 0;
};

class IQivInternalIDMapping : public virtual IInterface {
public:
    QIV_INTERFACE("{7A0D5E31-2B44-4C0E-8F3D-5B9E0A1C2206}")
    virtual void Setup(const QDomElement& i_rootElement, const QivRef<IQivTableNode>& i_rootNode) = 0;
    virtual QivRef<IQivTableNode> Get(int i_id) const = 0;
};

class TQivMetaData_FieldInLayout : public TInterfacedObject, public IQivMetaData_FieldInLayout {
public:
    // Both arguments may be left out; the entry then has a null node and a null field until the
    // setters are called, and code that reads it must allow for that.
    TQivMetaData_FieldInLayout(const QivRef<IQivTableNode>& i_node = nullptr, TQivMetaData_Field* i_field = nullptr);
    TQivMetaData_Field* GetField() const override { return fField; }
    void SetField(TQivMetaData_Field* AValue) override { fField = AValue; }
    int GetWidth() const override { return fWidth; }
    void SetWidth(int AValue) override { fWidth = AValue; }
    int GetDisplayOrder() const override { return fDisplayOrder; }
    void SetDisplayOrder(int AValue) override { fDisplayOrder = AValue; }
    QivRef<IQivTableNode> GetTableNode() const override { return fTableNode; }
    void SetTableNode(const QivRef<IQivTableNode>& AValue) override { fTableNode = AValue; }
    void Assign(const QivRef<IQivMetaData_FieldInLayout>& i_source) override;
    void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const override;

private:
    int fWidth = 0;
    int fDisplayOrder = QivNoDisplayOrder;
    QivRef<IQivTableNode> fTableNode;
    // Not owned: the entry never deletes the field, so the metadata object it points to has to
    // outlive the use of the entry.
    TQivMetaData_Field* fField = nullptr;
};

class TQivMetaData_FieldsInLayout : public TInterfacedObject, public IQivMetaData_FieldsInLayout {
public:
    // Takes no reference to the layout, which would otherwise form an ownership cycle, since the
    // layout holds this list by reference.
    explicit TQivMetaData_FieldsInLayout(IQivMetaData_FieldLayout* i_layout) : fLayout(i_layout) {}
    int Count() const override { return int(fList.size()); }
    QivRef<IQivMetaData_FieldInLayout> GetItem(int i) const override;
    QivRef<IQivMetaData_FieldInLayout> Add() override;
    // Drops the list's references only; an entry that someone else still holds stays alive and
    // unchanged.
    void Clear() override { fList.clear(); }
    IQivMetaData_FieldLayout* GetLayout() const override { return fLayout; }
    void AddAllFieldsOfNode(const QivRef<IQivTableNode>& i_node) override;
    bool Contains(const QivRef<IQivTableNode>& i_node, int i_fieldID) const override;
    void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer) const override;
    int IndexOf(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field) const override;
    QivRef<IQivMetaData_FieldInLayout> Find(const QivRef<IQivTableNode>& i_node, int i_fieldID) const override;
    void SortByDisplayOrder() override;
    QivRef<IQivMetaData_FieldsInLayout> Clone() const override;

private:
    // Valid only as long as the layout exists; a list kept longer than its layout must not be
    // asked for it.
    IQivMetaData_FieldLayout* fLayout;
    std::vector<QivRef<IQivMetaData_FieldInLayout>> fList;
};

class TQivInternalIDMapping : public TInterfacedObject, public IQivInternalIDMapping {
public:
    explicit TQivInternalIDMapping(const QivRef<IQIVMetaData>& i_metaData) : fMetaData(i_metaData) {}
    // Relates the Node elements to the tree. A document whose every Node carries the number its
    // node has in the tree (the root 1, the rest in pre-order, as the writers number them) is
    // read by those numbers, which tells two children of one table apart; any other document
    // takes the first child of each element's table.
    void Setup(const QDomElement& i_rootElement, const QivRef<IQivTableNode>& i_rootNode) override;
    QivRef<IQivTableNode> Get(int i_id) const override;

private:
    // Private on purpose of the lookup: ids enter the map during Setup, and outside callers can
    // only read them through Get.
    void Store(int i_id, const QivRef<IQivTableNode>& i_node);
    // Goes down the document and the tree side by side. The numbers are keyed by node address, so
    // two nodes for the same table remain distinct keys; the bool lets Setup tell whether this way
    // of reading applies.
    bool ConnectByTreeNumbers_Recursive(const QDomElement& i_element, const QivRef<IQivTableNode>& i_node,
                                        const QHash<const IQivTableNode*, int>& i_numbers);
    void ConnectNodes_Recursive(const QDomElement& i_element, const QivRef<IQivTableNode>& i_node);
    QivRef<IQivTableNode> TryConnectNodeInParent_Recursive(const QDomElement& i_element,
                                                           const QivRef<IQivTableNode>& i_parentNode);
    // A strong reference, in contrast to the weak one in the layout: the metadata stays alive for
    // as long as the mapping does.
    QivRef<IQIVMetaData> fMetaData;
    QHash<int, QivRef<IQivTableNode>> fList; // ids as the document has them: few, and not dense
};

class TQivMetaData_FieldLayout : public TInterfacedObject, public IQivMetaData_FieldLayout {
public:
    explicit TQivMetaData_FieldLayout(const QivRef<IQIVMetaData>& i_metaData);
    // Yields null once the metadata has been destroyed, so the result has to be checked, and held
    // in a local variable while it is used.
    QivRef<IQIVMetaData> GetMetaData() const override { return fMetaData.lock(); }
    QivRef<IQivTableNode> GetRootNode() const override { return fRootNode; }
    // Replaces the reference and nothing else. The table id and entries already in the list keep
    // their old values, so a caller that changes the root must bring those in line itself.
    void SetRootNode(const QivRef<IQivTableNode>& AValue) override { fRootNode = AValue; }
    void SetName(const QString& AValue) override { fName = AValue; }
    QString GetName() const override { return fName; }
    int GetTableID() const override { return fTableID; }
    int GetID() const override { return fID; }
    void SetID(int AValue) override { fID = AValue; }
    QivRef<IQivMetaData_FieldsInLayout> GetFields() const override;
    QString GetXML() override;
    QString GetOrderBy() const override { return fOrderBy; }
    bool GetUseOuterJoins() const override { return fUseOuterJoins; }
    void SetOrderBy(const QString& AValue) override { fOrderBy = AValue; }
    void SetUseOuterJoins(bool AValue) override { fUseOuterJoins = AValue; }
    TQivQueryOrdering GetOrdering() const override;
    void LoadFromXML(const QString& i_xml) override;

private:
    QString fOrderBy;
    bool fUseOuterJoins = false;
    int fID = 0;
    int fTableID = 0;
    QString fName;
    // This reference does not by itself keep the metadata alive; lock() turns it into a usable one
    // for the duration of a call.
    std::weak_ptr<IQIVMetaData> fMetaData;
    QivRef<IQivTableNode> fRootNode;
    // Mutable so that the const GetFields can assign it.
    mutable QivRef<IQivMetaData_FieldsInLayout> fFields;
    QivRef<IQivManualXMLWriter> fXMLWriter;
    QivRef<IQivInternalIDMapping> fInternalIDMapping;
};

class TQivMetaData_FieldLayoutInfo : public TInterfacedObject, public IQivMetaData_FieldLayoutInfo {
public:
    QString GetOrderBy() const override { return fOrderBy; }
    bool GetUseOuterJoins() const override { return fUseOuterJoins; }
    void SetOrderBy(const QString& AValue) override { fOrderBy = AValue; }
    void SetUseOuterJoins(bool AValue) override { fUseOuterJoins = AValue; }
    void SetName(const QString& AValue) override { fName = AValue; }
    QString GetName() const override { return fName; }
    int GetTableID() const override { return fTableID; }
    void SetTableID(int AValue) override { fTableID = AValue; }
    int GetID() const override { return fID; }
    void SetID(int AValue) override { fID = AValue; }
    QString GetXMLContent() const override { return fXMLContent; }
    void SetXMLContent(const QString& AValue) override { fXMLContent = AValue; }

private:
    int fID = 0;
    int fTableID = 0;
    QString fName;
    QString fXMLContent;
    bool fUseOuterJoins = true;
    // The defaults here differ from those of a live layout, which starts with an empty order and
    // without outer joins. Copying an untouched info into a layout therefore changes both
    // settings.
    QString fOrderBy = QStringLiteral(".PK.");
};

// Lists, loads, saves and deletes the stored layouts. Reads run on the given services; every
// write runs on a clone of them with its own transaction, committed at once.
class TQivMetaData_OracleFieldLayoutManager : public TInterfacedObject, public IQivMetaData_FieldLayoutManager {
public:
    explicit TQivMetaData_OracleFieldLayoutManager(const QivRef<IQivDBServices>& i_dbServices)
        : fDBServices(i_dbServices) {}
    QivRef<IQivMetaData_FieldLayoutInfo> LoadFieldLayoutInfo(int i_id) override;
    void SaveFieldLayoutInfo(const QivRef<IQivMetaData_FieldLayoutInfo>& i_info) override;
    int ListFieldLayouts(int i_tableID, QStringList& e_names, QList<int>& e_ids) override;
    void DeleteFieldLayout(int i_id) override;

private:
    // Private helper that answers by id whether a layout is already stored.
    bool Exists(int i_id);
    QivRef<IQivDBServices> fDBServices;
};

// The first element named i_tagName among the descendants of i_element, in document order.
QDomElement QivFirstDescendantElement(const QDomElement& i_element, const QString& i_tagName);
// Parses the text; a null element when it has no document element. A document larger or deeper
// than any layout or query the program writes is refused before it is parsed.
QDomElement QivParseDocumentElement(const QString& i_text, QDomDocument& e_doc);
// Works out to 4194304 characters. A QString stores 16-bit units, so a text at the limit takes
// about 8 MB before any parsing.
constexpr int QivMaxXMLDocumentSize = 4 * 1024 * 1024; // characters
// The id mapping walks the elements recursively, so the nesting depth of a document decides how
// much stack a walk needs; this bounds it.
constexpr int QivMaxXMLDocumentDepth = 256;
// Needed beside the size limit because small elements are cheap to write: at four characters for
// one like <a/>, a text within the size limit could hold about a million of them, each becoming a
// DOM node.
constexpr int QivMaxXMLDocumentElements = 200000;
// A node id of a layout or query document: a whole number from 0 to 999999, or -1 (the readers'
// mark of a missing id); anything else is refused.
int QivNodeIDFromXML(const QString& i_text);
