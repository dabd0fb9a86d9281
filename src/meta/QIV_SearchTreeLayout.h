/*
 * Declares the layout tree as interfaces with one implementing class each, held together by shared
 * references. A layout owns a root group, groups own their fields and subgroups, and each field
 * points through its node field to a table node and a metadata field. Loading or
 * CreateFullSearchTree builds this tree, and GetXML turns it back into text. The init-object
 * variant reuses the whole mechanism and overrides just the XML filter and the storage name.
 */
#pragma once
// Search-tree layouts: a tree of titled groups of search fields, each field optionally holding a
// preset value, stored as XML in SKJEMA__SOEKE_OPPSETT; init-object layouts keep only the
// fields that have a value (the initial values of new objects).
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_QuerySystem_Imp.h"

// What fields and groups have in common, so that both can be titled, written and searched for
// values in the same way.
class IQivSearchTreeLayout_InspectorNode : public virtual IInterface {
public:
    QIV_INTERFACE("{9B3E61A2-4C58-4D0B-8E7A-3C2D1F0E5A01}")
    virtual QString GetContent() const = 0;
    virtual void SetContent(const QString& AValue) = 0;
    // The title to show, which may be a default; GetCustomTitle returns only what was explicitly
    // set.
    virtual QString GetTitle() const = 0;
    virtual bool HasContent() const = 0;
    virtual QString GetCustomTitle() const = 0;
    virtual void SetCustomTitle(const QString& AValue) = 0;
    // With i_onlyWithContent, a node without content writes nothing, and a group is judged by its
    // descendants too.
    virtual void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer, bool i_onlyWithContent) const = 0;
    // Adds the table nodes of fields that hold a value, leaving out those already in the list.
    virtual void AddUsedTableNodes(const QivRef<IQivTableNodes>& i_list) const = 0;
};

class IQivSearchTreeLayout_Field : public virtual IQivSearchTreeLayout_InspectorNode {
public:
    QIV_INTERFACE("{9B3E61A2-4C58-4D0B-8E7A-3C2D1F0E5A02}")
    virtual QivRef<IQivNodeField> GetNodeField() const = 0;
    // Required before the field is written, as the XML identifies a field by its node and metadata
    // field.
    virtual void SetNodeField(const QivRef<IQivNodeField>& AValue) = 0;
};

class IQivSearchTreeLayout_FieldGroup : public virtual IQivSearchTreeLayout_InspectorNode {
public:
    QIV_INTERFACE("{9B3E61A2-4C58-4D0B-8E7A-3C2D1F0E5A03}")
    virtual int SubFieldCount() const = 0;
    virtual int SubFieldGroupCount() const = 0;
    virtual QivRef<IQivSearchTreeLayout_Field> GetSubField(int i) const = 0;
    virtual QivRef<IQivSearchTreeLayout_FieldGroup> GetSubFieldGroup(int i) const = 0;
    virtual QivRef<IQivSearchTreeLayout_FieldGroup> AddSubFieldGroup() = 0;
    virtual QivRef<IQivSearchTreeLayout_Field> AddSubField() = 0;
    virtual void Clear() = 0;
};

class IQivSearchTreeLayout : public virtual IInterface {
public:
    QIV_INTERFACE("{9B3E61A2-4C58-4D0B-8E7A-3C2D1F0E5A04}")
    virtual QString GetXML() = 0;
    virtual QivRef<IQivTableNode> GetRootNode() const = 0;
    // Changes the root alone. Existing groups stay, and their fields still point to the nodes they
    // were given.
    virtual void SetRootNode(const QivRef<IQivTableNode>& AValue) = 0;
    virtual QivRef<IQivSearchTreeLayout_FieldGroup> GetRootFieldGroup() const = 0;
    virtual void LoadFromXML(const QivRef<IQivTableNode>& i_rootNode, const QString& i_text) = 0;
    virtual void LoadFromDB(const QivRef<IQivTableNode>& i_rootNode, int i_layoutID) = 0;
};

// Adds no operations, only an interface ID by which such a layout can be told from an ordinary
// one.
class IQivInitObjectLayout : public virtual IQivSearchTreeLayout {
public:
    QIV_INTERFACE("{9B3E61A2-4C58-4D0B-8E7A-3C2D1F0E5A05}")
};

class TQivSearchTreeLayout_InspectorNode : public TInterfacedObject, public virtual IQivSearchTreeLayout_InspectorNode {
public:
    QString GetContent() const override { return fContent; }
    void SetContent(const QString& AValue) override { fContent = AValue; }
    QString GetTitle() const override;
    QString GetCustomTitle() const override { return fCustomTitle; }
    void SetCustomTitle(const QString& AValue) override { fCustomTitle = AValue; }
    // Empty here, and so for groups; fields override it with the display name of their metadata
    // field.
    virtual QString GetDefaultTitle() const { return QString(); }

protected:
    QString fCustomTitle;
    // The preset value as text. Empty means no value, so an empty string cannot itself be a
    // preset.
    QString fContent;
};

// Both bases share one virtual interface base, which lets the accessors inherited from the node
// class implement the field interface. Without virtual inheritance this class would stay abstract.
class TQivSearchTreeLayout_Field : public TQivSearchTreeLayout_InspectorNode, public IQivSearchTreeLayout_Field {
public:
    bool HasContent() const override { return !fContent.isEmpty(); }
    void AddUsedTableNodes(const QivRef<IQivTableNodes>& i_list) const override;
    QString GetTitle() const override;
    QString GetDefaultTitle() const override;
    void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer, bool i_onlyWithContent) const override;
    QivRef<IQivNodeField> GetNodeField() const override { return fNodeField; }
    void SetNodeField(const QivRef<IQivNodeField>& AValue) override { fNodeField = AValue; }

private:
    // Null until SetNodeField is called; the title methods cope with that, but WriteXML asserts
    // when it writes the field.
    QivRef<IQivNodeField> fNodeField;
};

class TQivSearchTreeLayout_FieldGroup : public TQivSearchTreeLayout_InspectorNode,
                                        public IQivSearchTreeLayout_FieldGroup {
public:
    bool HasContent() const override;
    void AddUsedTableNodes(const QivRef<IQivTableNodes>& i_list) const override;
    void WriteXML(const QivRef<IQivManualXMLWriter>& i_writer, bool i_onlyWithContent) const override;
    int SubFieldCount() const override { return int(fSubFields.size()); }
    int SubFieldGroupCount() const override { return int(fSubFieldGroups.size()); }
    // Valid indexes run from 0 to SubFieldCount() - 1. Anything else throws std::out_of_range,
    // including -1, which the cast turns into a very large number.
    QivRef<IQivSearchTreeLayout_Field> GetSubField(int i) const override { return fSubFields.at(size_t(i)); }
    QivRef<IQivSearchTreeLayout_FieldGroup> GetSubFieldGroup(int i) const override
    {
        return fSubFieldGroups.at(size_t(i));
    }
    QivRef<IQivSearchTreeLayout_FieldGroup> AddSubFieldGroup() override;
    QivRef<IQivSearchTreeLayout_Field> AddSubField() override;
    // Drops the children but keeps the group's own title and content.
    void Clear() override
    {
        fSubFields.clear();
        fSubFieldGroups.clear();
    }
    virtual QivRef<IQivSearchTreeLayout_FieldGroup> CreateFieldGroup();

private:
    // Two lists, so the relative order of a field and a subgroup is not remembered.
    std::vector<QivRef<IQivSearchTreeLayout_Field>> fSubFields;
    std::vector<QivRef<IQivSearchTreeLayout_FieldGroup>> fSubFieldGroups;
};

class TQivSearchTreeLayout : public TInterfacedObject, public virtual IQivSearchTreeLayout {
public:
    explicit TQivSearchTreeLayout(const QivRef<IQIVMetaData>& i_metaData);
    // A layout that mirrors the whole table tree below the node.
    template <class T = TQivSearchTreeLayout>
    static QivRef<T> CreateFullSearchTree(const QivRef<IQivTableNode>& i_rootNode)
    {
        // T must be constructible from the metadata and derive from this class. The new fields
        // have no values, so with T = TQivInitObjectLayout, GetXML returns an empty string until
        // some field gets content.
        QIV_ASSERT(i_rootNode);
        auto layout = std::make_shared<T>(i_rootNode->GetMetaData());
        layout->SetRootNode(i_rootNode);
        FillGroupFromNode(layout->GetRootFieldGroup(), i_rootNode);
        return layout;
    }

    QString GetXML() override;
    QivRef<IQivTableNode> GetRootNode() const override { return fRootNode; }
    void SetRootNode(const QivRef<IQivTableNode>& AValue) override { fRootNode = AValue; }
    QivRef<IQivSearchTreeLayout_FieldGroup> GetRootFieldGroup() const override { return fRootFieldGroup; }
    void LoadFromXML(const QivRef<IQivTableNode>& i_rootNode, const QString& i_text) override;
    void LoadFromDB(const QivRef<IQivTableNode>& i_rootNode, int i_layoutID) override;

    // Called on each load to make the fresh root group; override it to use another group class.
    virtual QivRef<IQivSearchTreeLayout_FieldGroup> CreateRootFieldGroup();
    // The name is appended to the schema prefix in the LoadFromDB query.
    virtual QString GetStorageTableName() const { return QStringLiteral("SKJEMA__SOEKE_OPPSETT"); }

protected:
    QString WriteXML(bool i_onlyWithContent);
    // Appends to the group without clearing it, so filling the same group twice would duplicate
    // its fields.
    static void FillGroupFromNode(const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group,
                                  const QivRef<IQivTableNode>& i_node);

private:
    void ReadGroup_Recursive(const QDomElement& i_element, const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group,
                             bool i_isRoot);

    // Null until SetRootNode or a load; WriteXML asserts it.
    QivRef<IQivTableNode> fRootNode;
    // Set from construction on, but replaced by each load, so a group fetched earlier then belongs
    // to the old tree.
    QivRef<IQivSearchTreeLayout_FieldGroup> fRootFieldGroup;
    QivRef<IQIVMetaData> fMetadata;
    // Maps node numbers in the loaded XML to live nodes; set up again whenever a text with a node
    // tree is loaded.
    QivRef<IQivInternalIDMapping> fInternalIDMapping;
};

class TQivInitObjectLayout : public TQivSearchTreeLayout, public IQivInitObjectLayout {
public:
    using TQivSearchTreeLayout::TQivSearchTreeLayout;
    // Leaves out empty fields, groups without content and table nodes that lead to no value.
    // Fields with a value keep their place in the group structure.
    QString GetXML() override { return WriteXML(true); }
    // Has to provide SOEKE_OPPSETT_ID and SOEKE_OPPSETT_INNHOLD, because the inherited LoadFromDB
    // selects by those names.
    QString GetStorageTableName() const override { return QStringLiteral("V_SKJEMA__INIT_OPPSETT__SOM_SO"); }
};
