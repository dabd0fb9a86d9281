#pragma once
// The archive's folder tree of the files-to-server window: "Gårdsmapper" (county, municipality,
// farm folder) and "Prosjektmapper", below a folder its physical documents, below a document its
// pages (media group units) and below a page its page copies (media objects). Every node is a
// directory of the explorer framework, so the tree is one item model whose children are read
// when a node is first expanded; the node itself is the controller of its kind: it knows what it
// stands for, fills its children, gives its image, its menu, its texts and, for documents, the
// drag object with which a document moves to another folder.
//
// All nodes of one tree share one common object: the database services (the window's own
// session), the archive package, the document table and the tree.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Explorer.h"
#include "basis/QIV_ExplorerModel.h"
#include "meta/QIV_MetaData.h"

#include <QPointer>
#include <QVector>

class TTopark;
class TQivMetaData_Table;
class TQIVMetaData;

// The order of the farms of a municipality.
enum TGaardsSorteringsType { gstNavn, gstNr };

// The columns of the tree: name, farm number (right-aligned) and type.
QList<TQivContentListColumn> MappeTreKolonner();

// The texts of the nodes, as the tree shows them.
QString MappeTre_GaardsNavnTekst(const QString& AGnavn);
QString MappeTre_GaardsNrTekst(const QVariant& AGnr);
QString MappeTre_SideTekst(const QVariant& ASidenr, int AMediagruppeID);
QString MappeTre_SideKopiTekst(int AMediaObjektID, const QVariant& AIdISamling);
// The statement that lists the farm folders of a municipality in the given order.
QString MappeTre_GaardSql(int AKommuneID, TGaardsSorteringsType ASortering);
// The statement that lists the documents of a folder with their pages.
QString MappeTre_MappeSql(int AMappeID, int ADokumentTabellID);

class TMappeTre_NodeKontroller;
class TMappeTre_NodeKontroller_VirtuellRot;

class TMappeTre_NodeKontroller_Felles {
public:
    virtual ~TMappeTre_NodeKontroller_Felles() = default;
    virtual TQivMetaData_Table* DocumentObjectType() = 0;
    virtual TQIVMetaData* Metadata() = 0;
    virtual QivRef<IQivDBServices> DBServices() = 0;
    virtual TGaardsSorteringsType GaardsSorteringsType() = 0;
    virtual TTopark* ToparkPackage() = 0;
    // The tree: the directory controller that owns the root.
    virtual TQivDirectoryController* Treeview() = 0;

    // The menus of documents, pages and page copies (set by the window; may stay null).
    QObject* DokumentPopupMenu() const { return fDokumentPopupMenu; }
    QObject* DokumentSidePopupMenu() const { return fDokumentSidePopupMenu; }
    QObject* DokumentSideKopiPopupMenu() const { return fDokumentSideKopiPopupMenu; }
    void SetDokumentPopupMenu(QObject* AValue) { fDokumentPopupMenu = AValue; }
    void SetDokumentSidePopupMenu(QObject* AValue) { fDokumentSidePopupMenu = AValue; }
    void SetDokumentSideKopiPopupMenu(QObject* AValue) { fDokumentSideKopiPopupMenu = AValue; }

private:
    QPointer<QObject> fDokumentPopupMenu, fDokumentSidePopupMenu, fDokumentSideKopiPopupMenu;
};

// The common object with everything but the farm order, which the window gives.
class TMappeTre_NodeKontroller_FellesImp : public TMappeTre_NodeKontroller_Felles {
public:
    TMappeTre_NodeKontroller_FellesImp(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_dokumentMetaTabell,
                                       TQivDirectoryController* i_treeview);
    ~TMappeTre_NodeKontroller_FellesImp() override;
    TQivMetaData_Table* DocumentObjectType() override;
    TQIVMetaData* Metadata() override;
    QivRef<IQivDBServices> DBServices() override { return fDBServices; }
    TTopark* ToparkPackage() override { return fToparkPackage.get(); }
    TQivDirectoryController* Treeview() override;

private:
    QivRef<IQivDBServices> fDBServices;
    std::unique_ptr<TTopark> fToparkPackage;
    TQivMetaData_Table* fDokumentMetaTabell;
    QPointer<TQivDirectoryController> fTreeview;
};

// A common object with a fixed farm order (tests, the benchmark).
class TMappeTre_NodeKontroller_FellesFast : public TMappeTre_NodeKontroller_FellesImp {
public:
    using TMappeTre_NodeKontroller_FellesImp::TMappeTre_NodeKontroller_FellesImp;
    TGaardsSorteringsType GaardsSorteringsType() override { return Sortering; }
    TGaardsSorteringsType Sortering = gstNavn;
};

// A node of the tree and its controller.
class TMappeTre_NodeKontroller : public TQivDirectoryObject {
public:
    explicit TMappeTre_NodeKontroller(TMappeTre_NodeKontroller_Felles* i_felles);
    QString ClassName() const override { return QStringLiteral("TMappeTre_NodeKontroller"); }

    TMappeTre_NodeKontroller_Felles* Felles() const { return fFelles; }
    QivRef<IQivDBServices> DBServices() const { return fFelles->DBServices(); }
    TGaardsSorteringsType GaardsSorteringsType() const { return fFelles->GaardsSorteringsType(); }

    QString CaptionText() const { return Caption(); }
    QString GaardsNrText() const { return SubItems().value(0); }
    QString TypeText() const { return SubItems().value(1); }
    void SetCaptionText(const QString& AValue) { SetCaption(AValue); }
    void SetGaardsNrText(const QString& AValue);
    void SetTypeText(const QString& AValue);

    virtual QObject* PopupMenu() { return nullptr; }
    // The controller of the parent node, null at the top.
    TMappeTre_NodeKontroller* ParentTreeNodeKontroller() const;
    // The name texts from the top down to this node, each followed by "\" where that node has
    // children (or has not been opened yet).
    QString PathText() const;
    bool HasChildNodes() const;

    // Adds a child node of the class and answers it.
    template <class T, class... Args>
    T* AddSubNodeKontroller(Args&&... AArgs)
    {
        auto* node = new T(fFelles, std::forward<Args>(AArgs)...);
        node->SetParent(this);
        return node;
    }
    // Reads the node's children anew (with the hourglass on).
    virtual void ClearAndPopulateSubNodes();
    // The drag object of the node, or null (only documents move).
    virtual TQivDragControlObject* CreateDragObject(QObject* AControl) { return nullptr; }

protected:
    // Adds the children; a node without children of its own adds nothing.
    virtual void PopulateSubNodes() {}
    void DoLoadDirectories(bool& Success) override;
    void DoLoadContent(bool& Success) override { Success = true; }
    // A node that never has children (a page copy).
    void MakeLeaf() { FIsDirectory = false; }

private:
    TMappeTre_NodeKontroller_Felles* fFelles;
};

// The tree itself: the two groups.
class TMappeTre_NodeKontroller_VirtuellRot : public TMappeTre_NodeKontroller {
public:
    explicit TMappeTre_NodeKontroller_VirtuellRot(TMappeTre_NodeKontroller_Felles* i_felles);

protected:
    void PopulateSubNodes() override;
};

class TMappeTre_NodeKontroller_Gaardsmapper : public TMappeTre_NodeKontroller {
public:
    explicit TMappeTre_NodeKontroller_Gaardsmapper(TMappeTre_NodeKontroller_Felles* i_felles);

protected:
    void PopulateSubNodes() override;
};

class TMappeTre_NodeKontroller_Prosjektmapper : public TMappeTre_NodeKontroller {
public:
    explicit TMappeTre_NodeKontroller_Prosjektmapper(TMappeTre_NodeKontroller_Felles* i_felles);

protected:
    void PopulateSubNodes() override;
};

// A county: its municipalities come with it from the statement of "Gårdsmapper".
class TMappeTre_NodeKontroller_Fylke : public TMappeTre_NodeKontroller {
public:
    TMappeTre_NodeKontroller_Fylke(TMappeTre_NodeKontroller_Felles* i_felles, const QString& i_navn);
    struct TKommune {
        QString Navn;
        int ID;
    };
    QVector<TKommune> Kommuner;

protected:
    void PopulateSubNodes() override;
};

class TMappeTre_NodeKontroller_Kommune : public TMappeTre_NodeKontroller {
public:
    TMappeTre_NodeKontroller_Kommune(TMappeTre_NodeKontroller_Felles* i_felles, const QString& i_navn, int i_kommuneID);
    int KommuneID() const { return fKommuneID; }

protected:
    void PopulateSubNodes() override;

private:
    int fKommuneID;
};

// A folder: its documents with their pages.
class TMappeTre_NodeKontroller_Mappe : public TMappeTre_NodeKontroller {
public:
    TMappeTre_NodeKontroller_Mappe(TMappeTre_NodeKontroller_Felles* i_felles, const QString& i_navn, int i_mappeID);
    QString ClassName() const override { return QStringLiteral("TMappeTre_NodeKontroller_Mappe"); }
    int MappeID() const { return fMappeID; }

protected:
    void PopulateSubNodes() override;

private:
    int fMappeID;
};

class TMappeTre_NodeKontroller_Gaard : public TMappeTre_NodeKontroller_Mappe {
public:
    TMappeTre_NodeKontroller_Gaard(TMappeTre_NodeKontroller_Felles* i_felles, const QString& i_navn, int i_mappeID);
};

class TMappeTre_NodeKontroller_Prosjektmappe : public TMappeTre_NodeKontroller_Mappe {
public:
    TMappeTre_NodeKontroller_Prosjektmappe(TMappeTre_NodeKontroller_Felles* i_felles, const QString& i_navn, int i_mappeID);
};

// A physical document. The pages read with its folder wait in Sider until it is opened; a
// document refilled on its own reads its pages itself.
class TMappeTre_NodeKontroller_Dokument : public TMappeTre_NodeKontroller {
public:
    TMappeTre_NodeKontroller_Dokument(TMappeTre_NodeKontroller_Felles* i_felles, int i_dokNr);
    QString ClassName() const override { return QStringLiteral("TMappeTre_NodeKontroller_Dokument"); }
    int DokNr() const { return fDokNr; }
    QObject* PopupMenu() override { return Felles()->DokumentPopupMenu(); }
    TQivDragControlObject* CreateDragObject(QObject* AControl) override;
    void ClearAndPopulateSubNodes() override;
    struct TSide {
        int MediagruppeID;
        QVariant Sidenr;
    };
    QVector<TSide> Sider;
    bool SiderLest = false;

protected:
    void PopulateSubNodes() override;

private:
    int fDokNr;
};

// A page: one media group unit of the document.
class TMappeTre_NodeKontroller_Mediagruppe : public TMappeTre_NodeKontroller {
public:
    TMappeTre_NodeKontroller_Mediagruppe(TMappeTre_NodeKontroller_Felles* i_felles, int i_mediagruppeID,
                                         const QVariant& i_sidenr);
    int MediagruppeID() const { return fMediagruppeID; }
    int DokNr() const;
    QObject* PopupMenu() override { return Felles()->DokumentSidePopupMenu(); }

protected:
    void PopulateSubNodes() override;

private:
    int fMediagruppeID;
};

// A page copy: one media object of the page.
class TMappeTre_NodeKontroller_DokumentSideKopi : public TMappeTre_NodeKontroller {
public:
    TMappeTre_NodeKontroller_DokumentSideKopi(TMappeTre_NodeKontroller_Felles* i_felles, int i_mediaObjektID,
                                              const QVariant& i_idISamling);
    int MediaObjektID() const { return fMediaObjektID; }
    int MediaGruppeID() const;
    int DokNr() const;
    QObject* PopupMenu() override { return Felles()->DokumentSideKopiPopupMenu(); }

private:
    int fMediaObjektID;
};

// The controller of a node, or null; the strict one raises the internal error.
TMappeTre_NodeKontroller* QivGetNodeKontrollerOf(TQivDirectoryContentObject* ANode);
TMappeTre_NodeKontroller* QivMustGetNodeKontrollerOf(TQivDirectoryContentObject* ANode);

// A part of a document dragged inside the tree.
class TToparkDocumentPartDragObject : public TQivTableObjectsDragObject {
public:
    TToparkDocumentPartDragObject(QObject* i_control, TMappeTre_NodeKontroller* i_sourceDragNodeKontroller,
                                  TMappeTre_NodeKontroller_Felles* i_felles, const QString& i_tableName);
    virtual bool AcceptsDropOnNode(TQivDirectoryContentObject* i_destNode) = 0;
    virtual void ExecuteDropOnNode(TQivDirectoryContentObject* i_destNode) = 0;

protected:
    QivRef<IQivDirectoryContentObject> fSourceDragNode;
    TMappeTre_NodeKontroller_Felles* fFelles;
};

// A whole physical document: dropped on another folder, it moves there.
class TToparkDocumentPartDragObject_Dokument : public TToparkDocumentPartDragObject {
public:
    TToparkDocumentPartDragObject_Dokument(QObject* i_control, TMappeTre_NodeKontroller_Dokument* i_source,
                                           TMappeTre_NodeKontroller_Felles* i_felles);
    int KildeDokNr() const { return fKildeDokNr; }
    bool AcceptsDropOnNode(TQivDirectoryContentObject* i_destNode) override;
    // Asks, moves the document and commits at once (rolls back when the move fails), then
    // reads both folders anew.
    void ExecuteDropOnNode(TQivDirectoryContentObject* i_destNode) override;

private:
    int fKildeDokNr;
};

// What the window does on the nodes: each commits at once on the tree's session and rolls back
// when the change fails.
void MappeTre_SlettDokument(TMappeTre_NodeKontroller_Dokument* ADokument);
void MappeTre_SlettDokumentSide(TMappeTre_NodeKontroller_Mediagruppe* ASide);

// How the document viewer opens a document: on the whole document, on a page or on a page copy.
enum TTopark_DocumentViewType { vtDocument, vtDocumentPage, vtDocumentPageCopy };

class ITopark_DocumentViewerArgument : public virtual IInterface {
public:
    QIV_INTERFACE("{6B78E082-BBE4-11D5-88A3-00500440EA8A}")
    virtual TTopark_DocumentViewType GetViewType() = 0;
    virtual int GetID() = 0;
};

class TTopark_DocumentViewerArgument : public TInterfacedObject, public ITopark_DocumentViewerArgument {
public:
    TTopark_DocumentViewerArgument(TTopark_DocumentViewType i_viewType, int i_ID) : fViewType(i_viewType), fID(i_ID) {}
    TTopark_DocumentViewType GetViewType() override { return fViewType; }
    int GetID() override { return fID; }

private:
    TTopark_DocumentViewType fViewType;
    int fID;
};

// Opens the document in the archive's document viewer, with the view argument (or none).
void MappeTre_AapneDokument(TQivMetaData_Table* ADokumentTabell, int ADokNr,
                            const QivRef<ITopark_DocumentViewerArgument>& AArgument);
// The default copy of a page, opened in the document viewer ("Fant ingen default sidekopi ...").
void MappeTre_AapneDokumentSide(TMappeTre_NodeKontroller_Mediagruppe* ASide);

// ---------------------------------------------------------------------------------------------
// Dropping on the tree

// Where a drag comes from: a document of the tree itself, a file of the window's local tree, or
// anywhere else.
enum class TMappeTreKilde { Dokument, FilTreet, Annet };
// What a drop on a node does.
enum class TMappeTreSlipp {
    Nekt,      // refused while dragging over the node
    Flytt,     // the document moves to the folder
    LastOpp,   // the file goes to the folder as a new document
    Ingenting  // taken, but nothing happens (a file on a document or a page)
};
// Whether a drag from the source may be dropped on the node (null: no node under the mouse).
bool MappeTre_GodtarSlipp(TMappeTreKilde AKilde, TToparkDocumentPartDragObject* ADokument, TQivDirectoryContentObject* ANode);
// What the drop does; raises the texts of drops that make no sense ("Ingenting dratt.", a drop
// from elsewhere than the local tree, a node without a controller).
TMappeTreSlipp MappeTre_Slipp(TMappeTreKilde AKilde, TQivDirectoryContentObject* ANode);

// Whether the document table belongs to the archive schema that takes no uploads here.
bool MappeTre_TarIkkeImotFiler(TQivMetaData_Table* ADokumentTabell);
// The dropped path must be an existing file: "Filen ... finnes ikke. Ingen overføring foretatt."
void MappeTre_SjekkFil(const QString& AFilnavn);
