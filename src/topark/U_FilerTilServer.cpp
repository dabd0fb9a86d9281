/*
 * Shows the archive's folders as a tree that is filled as it is opened, and carries out the moves,
 * deletions and viewer openings that start from its nodes. The levels run from two groups through
 * counties and municipalities, or straight to projects, down to folders, documents, pages and page
 * copies. The nodes share one common object, which holds the session, the package wrapper, the
 * document table and the tree. A change asks the user, calls the package, commits, and only then
 * refills the folders or document concerned. Refilling replaces nodes, so values needed afterwards
 * are read from them first.
 */
#include "topark/U_FilerTilServer.h"

#include "basis/L1String.h"
#include "basis/L1basis.h"
#include "basis/QIV_ExplorerModel.h"
#include "basis/QIV_Interaction.h"
#include "meta/QIV_MetaController.h"
#include "platform/oracle/OracleDataSet.h"
#include "contract/QIV_Application.h"
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/U_Topark_Operasjoner.h"

#include <QFileInfo>

#include <memory>

namespace {

// Texts for the Type column. Groups, counties, municipalities and page copies set none, so their
// cell stays empty.
const QString TypeSted = QStringLiteral("Sted");
const QString TypeProsjekt = QStringLiteral("Prosjekt");
const QString TypeDokument = QStringLiteral("Dokument");
const QString TypeSide = QStringLiteral("Side (Mediagruppe)");

// Runs the statement on the tree's session and hands every row to AForRow.
void ForEachRow(TMappeTre_NodeKontroller_Felles* AFelles, const QString& ASql,
                const std::function<void(TOracleDataSet*)>& AForRow)
{
    // The data set lives only for this loop and is freed also when a handler throws, so a handler
    // must copy out the values it wants to keep.
    std::unique_ptr<TOracleDataSet> ds(AFelles->DBServices()->OpenDataSet(ASql));
    for (; !ds->Eof(); ds->Next())
        AForRow(ds.get());
}

// The link table mediagruppe_eksterntobjekt names the object it belongs to by a table id and a row
// id. This is the table id to match for documents; without it, rows of another table with the same
// number would be taken for pages.
int DokumentTabellID(TMappeTre_NodeKontroller_Felles* AFelles)
{
    return AFelles->DocumentObjectType()->ID();
}

// Runs the change and commits at once; a change that fails is rolled back and passed on.
void CommitOrRollback(const QivRef<IQivDBServices>& AServices, const std::function<void()>& AChange)
{
    try {
        AChange();
    } catch (...) {
        // The rollback comes before the exception goes on, so the callers never reach their refill
        // of the tree with a half-made change in the session.
        AServices->Rollback();
        throw;
    }
    AServices->Commit();
}

// Yes answers true, No false; Cancel ends the operation silently.
bool SpørJaNeiAvbryt(const QString& ATekst)
{
    // The answer is the button's place in the list, so the order of the buttons and the case
    // labels must change together.
    switch (QivMessageBox(ATekst, mtConfirmation, {QivButton::Yes, QivButton::No, QivButton::Cancel}, 0, 2)) {
    case 0: return true;
    case 1: return false;
    default: QivAbort();
    }
}

} // namespace

// The order is bound to the nodes: the first column shows the caption, the second SubItems()[0]
// and the third SubItems()[1], as SetGaardsNrText and SetTypeText fill them.
QList<TQivContentListColumn> MappeTreKolonner()
{
    TQivContentListColumn navn, gnr, type;
    navn.Caption = QStringLiteral("Navn");
    navn.Width = 320;
    gnr.Caption = QStringLiteral("Gårdsnr");
    gnr.Alignment = Qt::AlignRight;
    gnr.Width = 70;
    type.Caption = QStringLiteral("Type");
    type.Width = 130;
    return {navn, gnr, type};
}

QString MappeTre_GaardsNavnTekst(const QString& AGnavn)
{
    return L1CapitalizeWords(AGnavn);
}

QString MappeTre_GaardsNrTekst(const QVariant& AGnr)
{
    // The column is right-aligned, so the two spaces keep the number clear of the Type column: 12
    // becomes "12" and two spaces. A null number gives the spaces alone.
    return AGnr.toString() + QStringLiteral("  ");
}

QString MappeTre_SideTekst(const QVariant& ASidenr, int AMediagruppeID)
{
    // Page 3 of media group 4711 reads "Side: 3  (mediagruppeid: 4711)"; a page without a number
    // gets a question mark in place of the 3.
    const QString nr = ASidenr.isNull() ? QStringLiteral("?") : QString::number(ASidenr.toLongLong());
    return QStringLiteral("Side: ") + nr + QStringLiteral("  (mediagruppeid: ") + QString::number(AMediagruppeID) + u')';
}

QString MappeTre_SideKopiTekst(int AMediaObjektID, const QVariant& AIdISamling)
{
    QString text = QStringLiteral("Mediaobjekt: ") + QString::number(AMediaObjektID);
    // The second part is left out when the copy has no such id, so object 15 alone reads
    // "Mediaobjekt: 15".
    if (!AIdISamling.isNull())
        text += QStringLiteral("  ID I Samling: ") + AIdISamling.toString();
    return text;
}

QString MappeTre_GaardSql(int AKommuneID, TGaardsSorteringsType ASortering)
{
    QString order;
    // The sort column comes from this fixed choice. A new sorting type needs a case of its own,
    // since an empty order would leave the statement ending in a bare ORDER BY.
    switch (ASortering) {
    case gstNavn: order = QStringLiteral("admsted1.gnavn"); break;
    case gstNr: order = QStringLiteral("admsted1.gnr"); break;
    default: QIV_ASSERT_MSG(false, "Ukjent gårdssortering");
    }
    // The inner join leaves out places that have no folder, and a place with several folders comes
    // once for each of them.
    return QStringLiteral("SELECT ADMSTED1.GNAVN, GNR, MAPPE.ID mappe_id FROM ADMSTED1, MAPPE WHERE ADMSTED1.ID_STED = "
                          "MAPPE.ID_ADMSTED1 and ADMSTED1.ID_KOMMUNE= ")
           + QString::number(AKommuneID) + QStringLiteral(" ") + QStringLiteral("ORDER BY ") + order;
}

QString MappeTre_MappeSql(int AMappeID, int ADokumentTabellID)
{
    // Both conditions on the link table carry the outer join mark, so a document without pages
    // still gives one row, with a null page id. Dropping the mark from either would hide such
    // documents. The order by document number is needed by the folder node, which starts a new
    // document whenever the number changes; within a document the pages come by page number, those
    // without a number last.
    return QStringLiteral("SELECT FYSISK_DOKUMENT.doknr, me.mediagruppe_enhets_id, "
                          "qiv_felles.Mediagruppe_SideNr(me.mediagruppe_enhets_id) sidenr FROM FYSISK_DOKUMENT, "
                          "qiv_felles.mediagruppe_eksterntobjekt me WHERE  ID_Mappe=")
           + QString::number(AMappeID) + QStringLiteral(" AND ") + QString::number(ADokumentTabellID)
           + QStringLiteral("=me.tabell_id_beskrivelse(+) ")
           + QStringLiteral("and FYSISK_DOKUMENT.doknr=me.rad_id_beskrivelse(+) order by FYSISK_DOKUMENT.doknr,  "
                            "qiv_felles.Mediagruppe_SideNr(me.mediagruppe_enhets_id)");
}

// ---------------------------------------------------------------------------------------------
// The common object

TMappeTre_NodeKontroller_FellesImp::TMappeTre_NodeKontroller_FellesImp(const QivRef<IQivDBServices>& i_dbServices,
                                                                       TQivMetaData_Table* i_dokumentMetaTabell,
                                                                       TQivDirectoryController* i_treeview)
    : fDBServices(i_dbServices), fToparkPackage(std::make_unique<TTopark>()), fDokumentMetaTabell(i_dokumentMetaTabell),
      fTreeview(i_treeview)
{
    QIV_ASSERT(i_dbServices);
    QIV_ASSERT(i_dokumentMetaTabell);
    QIV_ASSERT(i_treeview);
    // The wrapper gets the session of these services, so that the package calls fall under the
    // Commit and Rollback made through them.
    fDBServices->AssignConnectionTo(fToparkPackage.get());
}

// Defaulted here, where TTopark is a complete type, as the unique_ptr needs in order to delete it.
TMappeTre_NodeKontroller_FellesImp::~TMappeTre_NodeKontroller_FellesImp() = default;

TQivMetaData_Table* TMappeTre_NodeKontroller_FellesImp::DocumentObjectType()
{
    QIV_ASSERT(fDokumentMetaTabell);
    return fDokumentMetaTabell;
}

TQIVMetaData* TMappeTre_NodeKontroller_FellesImp::Metadata()
{
    TQIVMetaData* metaData = DocumentObjectType()->MetaData();
    QIV_ASSERT(metaData);
    return metaData;
}

TQivDirectoryController* TMappeTre_NodeKontroller_FellesImp::Treeview()
{
    QIV_ASSERT(fTreeview);
    return fTreeview;
}

// ---------------------------------------------------------------------------------------------
// Nodes

TMappeTre_NodeKontroller::TMappeTre_NodeKontroller(TMappeTre_NodeKontroller_Felles* i_felles) : fFelles(i_felles)
{
    QIV_ASSERT(i_felles);
    // The two cells are made at once because the setters below write to them by index.
    SubItems() << QString() << QString();
}

void TMappeTre_NodeKontroller::SetGaardsNrText(const QString& AValue)
{
    SubItems()[0] = AValue;
}

void TMappeTre_NodeKontroller::SetTypeText(const QString& AValue)
{
    SubItems()[1] = AValue;
}

TMappeTre_NodeKontroller* TMappeTre_NodeKontroller::ParentTreeNodeKontroller() const
{
    // The top nodes stand right below the tree's root, which is no node of its own.
    auto* parent = dynamic_cast<TMappeTre_NodeKontroller*>(Parent());
    // The root object passes the cast too, so it is told apart by having no parent itself. A
    // county thus gets its group as parent, while the group gets null, which ends the walk in
    // PathText.
    return parent && parent->Parent() ? parent : nullptr;
}

bool TMappeTre_NodeKontroller::HasChildNodes() const
{
    if (!IsDirectory())
        return false;
    // A node that is not loaded yet counts as having children, so asking never starts a query. The
    // answer may therefore turn from true to false once the node has been opened and found empty.
    return !DirectoriesLoaded() || LoadedDirectoryCount() + LoadedContentCount() > 0;
}

QString TMappeTre_NodeKontroller::PathText() const
{
    // Built from the node upwards, with a backslash after each part that has or may have children.
    // An unopened municipality B in county A gives "Gårdsmapper\A\B\", while a page copy ends the
    // path without one.
    QString path;
    for (const TMappeTre_NodeKontroller* node = this; node; node = node->ParentTreeNodeKontroller())
        path.prepend(node->CaptionText() + (node->HasChildNodes() ? QStringLiteral("\\") : QString()));
    return path;
}

void TMappeTre_NodeKontroller::DoLoadDirectories(bool& Success)
{
    // Success is set only after the node class has filled itself; an exception from a query leaves
    // it as the caller had it.
    PopulateSubNodes();
    Success = true;
}

void TMappeTre_NodeKontroller::ClearAndPopulateSubNodes()
{
    // Held to the end of the method, so that the waiting covers the whole reload. Callers must
    // treat earlier pointers to nodes below this one as gone afterwards.
    IQivWait wait = QivWaitManager()->Wait();
    Reload();
}

TMappeTre_NodeKontroller_VirtuellRot::TMappeTre_NodeKontroller_VirtuellRot(TMappeTre_NodeKontroller_Felles* i_felles)
    : TMappeTre_NodeKontroller(i_felles)
{
}

void TMappeTre_NodeKontroller_VirtuellRot::PopulateSubNodes()
{
    // Both groups are filled at once: the counties with their municipalities, and the projects.
    AddSubNodeKontroller<TMappeTre_NodeKontroller_Gaardsmapper>()->CountDirectories();
    AddSubNodeKontroller<TMappeTre_NodeKontroller_Prosjektmapper>()->CountDirectories();
}

TMappeTre_NodeKontroller_Gaardsmapper::TMappeTre_NodeKontroller_Gaardsmapper(TMappeTre_NodeKontroller_Felles* i_felles)
    : TMappeTre_NodeKontroller(i_felles)
{
    SetCaptionText(QStringLiteral("Gårdsmapper"));
    SetImageIndex(0);
}

void TMappeTre_NodeKontroller_Gaardsmapper::PopulateSubNodes()
{
    QString sisteFylke = QStringLiteral("DetteErIkkeEtFylkesNavn");
    TMappeTre_NodeKontroller_Fylke* fylke = nullptr;
    // The rows come sorted by county name, so one pass is enough: a new county node is made when
    // the name differs from the row before. Counties are told apart by name alone, and two with
    // the same name would share a node.
    ForEachRow(Felles(),
               QStringLiteral("SELECT FYLKE.navn Fylkesnavn, KOMMUNE.navn kommuneNavn , kommune.id KommuneID FROM FYLKE "
                              "FYLKE, KOMMUNE KOMMUNE WHERE KOMMUNE.ID_FYLKE = FYLKE.NR ORDER BY fylke.navn, kommune.navn"),
               [&](TOracleDataSet* ds) {
                   const QString navn = ds->FieldByName(QStringLiteral("FYLKESNAVN"))->AsString();
                   if (!fylke || navn != sisteFylke) {
                       fylke = AddSubNodeKontroller<TMappeTre_NodeKontroller_Fylke>(navn);
                       sisteFylke = navn;
                   }
                   // Kept as plain values in the county; their nodes are made when the county
                   // itself is filled. The list is not emptied then, so that a refill can use it
                   // again.
                   fylke->Kommuner.append({ds->FieldByName(QStringLiteral("KOMMUNENAVN"))->AsString(),
                                           int(ds->FieldByName(QStringLiteral("KOMMUNEID"))->AsInteger())});
               });
}

TMappeTre_NodeKontroller_Prosjektmapper::TMappeTre_NodeKontroller_Prosjektmapper(TMappeTre_NodeKontroller_Felles* i_felles)
    : TMappeTre_NodeKontroller(i_felles)
{
    SetCaptionText(QStringLiteral("Prosjektmapper"));
    SetImageIndex(0);
}

void TMappeTre_NodeKontroller_Prosjektmapper::PopulateSubNodes()
{
    // A project leads straight to its folder, so its node carries the folder id and lists its
    // documents by the same code as a farm.
    ForEachRow(Felles(), QStringLiteral("SELECT NAVN, MAPPE_ID FROM PROSJEKT order by navn"), [&](TOracleDataSet* ds) {
        AddSubNodeKontroller<TMappeTre_NodeKontroller_Prosjektmappe>(ds->FieldByName(QStringLiteral("NAVN"))->AsString(),
                                                                     int(ds->FieldByName(QStringLiteral("MAPPE_ID"))->AsInteger()));
    });
}

TMappeTre_NodeKontroller_Fylke::TMappeTre_NodeKontroller_Fylke(TMappeTre_NodeKontroller_Felles* i_felles, const QString& i_navn)
    : TMappeTre_NodeKontroller(i_felles)
{
    SetCaptionText(i_navn);
    SetImageIndex(0);
}

void TMappeTre_NodeKontroller_Fylke::PopulateSubNodes()
{
    // The municipalities came with the county; a refill of the county alone reads nothing anew.
    for (const TKommune& kommune : std::as_const(Kommuner))
        AddSubNodeKontroller<TMappeTre_NodeKontroller_Kommune>(kommune.Navn, kommune.ID);
}

TMappeTre_NodeKontroller_Kommune::TMappeTre_NodeKontroller_Kommune(TMappeTre_NodeKontroller_Felles* i_felles,
                                                                   const QString& i_navn, int i_kommuneID)
    : TMappeTre_NodeKontroller(i_felles), fKommuneID(i_kommuneID)
{
    SetCaptionText(i_navn);
    SetImageIndex(0);
}

void TMappeTre_NodeKontroller_Kommune::PopulateSubNodes()
{
    QIV_ASSERT(fKommuneID != 0);
    // The sorting is asked for at each fill, so a changed choice shows when the municipality is
    // filled again.
    ForEachRow(Felles(), MappeTre_GaardSql(fKommuneID, GaardsSorteringsType()), [&](TOracleDataSet* ds) {
        auto* gaard = AddSubNodeKontroller<TMappeTre_NodeKontroller_Gaard>(
            MappeTre_GaardsNavnTekst(ds->FieldByName(QStringLiteral("GNAVN"))->AsString()),
            int(ds->FieldByName(QStringLiteral("MAPPE_ID"))->AsInteger()));
        gaard->SetGaardsNrText(MappeTre_GaardsNrTekst(ds->FieldByName(QStringLiteral("GNR"))->Value()));
    });
}

TMappeTre_NodeKontroller_Mappe::TMappeTre_NodeKontroller_Mappe(TMappeTre_NodeKontroller_Felles* i_felles,
                                                               const QString& i_navn, int i_mappeID)
    : TMappeTre_NodeKontroller(i_felles), fMappeID(i_mappeID)
{
    SetCaptionText(i_navn);
    SetImageIndex(1);
}

void TMappeTre_NodeKontroller_Mappe::PopulateSubNodes()
{
    QIV_ASSERT(fMappeID != 0);
    // The rows come grouped by document; a document's pages wait in it until it is opened.
    TMappeTre_NodeKontroller_Dokument* dokument = nullptr;
    // Rows with document and page (101, 7), (101, 8) and (102, null) give document 101 with two
    // waiting pages and document 102 with none. One query thus serves the folder and the first
    // opening of its documents.
    ForEachRow(Felles(), MappeTre_MappeSql(fMappeID, DokumentTabellID(Felles())), [&](TOracleDataSet* ds) {
        const int dokNr = int(ds->FieldByName(QStringLiteral("DOKNR"))->AsInteger());
        if (!dokument || dokument->DokNr() != dokNr) {
            dokument = AddSubNodeKontroller<TMappeTre_NodeKontroller_Dokument>(dokNr);
            // Set also for a document that turns out to have no pages, so that opening it asks the
            // database nothing.
            dokument->SiderLest = true;
        }
        TOracleField* side = ds->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
        // Null here is the outer join's row for a document without pages, not a page.
        if (!side->IsNull())
            dokument->Sider.append({int(side->AsInteger()), ds->FieldByName(QStringLiteral("SIDENR"))->Value()});
    });
}

// Farm and project folders differ from the common folder only in their type text. Since both
// derive from it, code that casts to the folder class, such as the drop tests, takes either.
TMappeTre_NodeKontroller_Gaard::TMappeTre_NodeKontroller_Gaard(TMappeTre_NodeKontroller_Felles* i_felles,
                                                               const QString& i_navn, int i_mappeID)
    : TMappeTre_NodeKontroller_Mappe(i_felles, i_navn, i_mappeID)
{
    SetTypeText(TypeSted);
}

TMappeTre_NodeKontroller_Prosjektmappe::TMappeTre_NodeKontroller_Prosjektmappe(TMappeTre_NodeKontroller_Felles* i_felles,
                                                                               const QString& i_navn, int i_mappeID)
    : TMappeTre_NodeKontroller_Mappe(i_felles, i_navn, i_mappeID)
{
    SetTypeText(TypeProsjekt);
}

TMappeTre_NodeKontroller_Dokument::TMappeTre_NodeKontroller_Dokument(TMappeTre_NodeKontroller_Felles* i_felles, int i_dokNr)
    : TMappeTre_NodeKontroller(i_felles), fDokNr(i_dokNr)
{
    // The caption must stay the bare number: the drag object reads the document number back from
    // it with toInt.
    SetCaptionText(QString::number(i_dokNr));
    SetTypeText(TypeDokument);
    SetImageIndex(2);
}

void TMappeTre_NodeKontroller_Dokument::PopulateSubNodes()
{
    QIV_ASSERT(fDokNr != 0);
    // The list is used as it stands only when the folder has just delivered it. Otherwise the
    // pages are queried here, without an outer join, since a document without pages simply needs
    // no rows.
    if (!SiderLest) {
        Sider.clear();
        ForEachRow(Felles(),
                   QStringLiteral("SELECT me.mediagruppe_enhets_id, qiv_felles.Mediagruppe_SideNr(me.mediagruppe_enhets_id) "
                                  "sidenr FROM qiv_felles.mediagruppe_eksterntobjekt me WHERE  me.rad_id_beskrivelse=")
                       + QString::number(fDokNr) + QStringLiteral(" AND ") + QString::number(DokumentTabellID(Felles()))
                       + QStringLiteral("=me.tabell_id_beskrivelse ")
                       + QStringLiteral("order by qiv_felles.Mediagruppe_SideNr(me.mediagruppe_enhets_id)"),
                   [&](TOracleDataSet* ds) {
                       Sider.append({int(ds->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"))->AsInteger()),
                                     ds->FieldByName(QStringLiteral("SIDENR"))->Value()});
                   });
    }
    // The pages read with the folder serve once; a refill reads them anew.
    SiderLest = false;
    for (const TSide& side : std::as_const(Sider))
        AddSubNodeKontroller<TMappeTre_NodeKontroller_Mediagruppe>(side.MediagruppeID, side.Sidenr);
    // The page nodes now carry the values. Clearing alone may keep the list's memory, so squeeze
    // gives it back.
    Sider.clear();
    Sider.squeeze();
}

void TMappeTre_NodeKontroller_Dokument::ClearAndPopulateSubNodes()
{
    // A document that was never opened may still hold the pages read with its folder. Dropping the
    // mark first makes the refill query them, so that a page just deleted does not come back.
    SiderLest = false;
    TMappeTre_NodeKontroller::ClearAndPopulateSubNodes();
}

TQivDragControlObject* TMappeTre_NodeKontroller_Dokument::CreateDragObject(QObject* AControl)
{
    return new TToparkDocumentPartDragObject_Dokument(AControl, this, Felles());
}

TMappeTre_NodeKontroller_Mediagruppe::TMappeTre_NodeKontroller_Mediagruppe(TMappeTre_NodeKontroller_Felles* i_felles,
                                                                           int i_mediagruppeID, const QVariant& i_sidenr)
    : TMappeTre_NodeKontroller(i_felles), fMediagruppeID(i_mediagruppeID)
{
    SetCaptionText(MappeTre_SideTekst(i_sidenr, i_mediagruppeID));
    SetTypeText(TypeSide);
    SetImageIndex(3);
}

// A page does not store its document's number but takes it from the node above, and a page copy
// goes through its page. It must therefore be read while the node still stands in the tree, before
// any refill.
int TMappeTre_NodeKontroller_Mediagruppe::DokNr() const
{
    auto* dokument = dynamic_cast<TMappeTre_NodeKontroller_Dokument*>(ParentTreeNodeKontroller());
    QIV_ASSERT(dokument);
    return dokument->DokNr();
}

void TMappeTre_NodeKontroller_Mediagruppe::PopulateSubNodes()
{
    QIV_ASSERT(fMediagruppeID >= 1);
    ForEachRow(Felles(),
               QStringLiteral("select media_objekt_id, ID_I_Samling  from  qiv_felles.Media_Objekt mo where "
                              "mo.mediagruppe_enhets_id = ")
                   + QString::number(fMediagruppeID),
               [&](TOracleDataSet* ds) {
                   AddSubNodeKontroller<TMappeTre_NodeKontroller_DokumentSideKopi>(
                       int(ds->FieldByName(QStringLiteral("MEDIA_OBJEKT_ID"))->AsInteger()),
                       ds->FieldByName(QStringLiteral("ID_I_SAMLING"))->Value());
               });
}

TMappeTre_NodeKontroller_DokumentSideKopi::TMappeTre_NodeKontroller_DokumentSideKopi(
    TMappeTre_NodeKontroller_Felles* i_felles, int i_mediaObjektID, const QVariant& i_idISamling)
    : TMappeTre_NodeKontroller(i_felles), fMediaObjektID(i_mediaObjektID)
{
    // A copy is the lowest level; as a leaf it is never reported as having children.
    MakeLeaf();
    SetCaptionText(MappeTre_SideKopiTekst(i_mediaObjektID, i_idISamling));
    SetImageIndex(4);
}

int TMappeTre_NodeKontroller_DokumentSideKopi::MediaGruppeID() const
{
    auto* side = dynamic_cast<TMappeTre_NodeKontroller_Mediagruppe*>(ParentTreeNodeKontroller());
    QIV_ASSERT(side);
    return side->MediagruppeID();
}

int TMappeTre_NodeKontroller_DokumentSideKopi::DokNr() const
{
    auto* side = dynamic_cast<TMappeTre_NodeKontroller_Mediagruppe*>(ParentTreeNodeKontroller());
    QIV_ASSERT(side);
    return side->DokNr();
}

// Gives null for an object that is no node of this tree, where QivMustGetNodeKontrollerOf raises
// an internal error. Use this one when such an object is a case to be handled.
TMappeTre_NodeKontroller* QivGetNodeKontrollerOf(TQivDirectoryContentObject* ANode)
{
    QIV_ASSERT(ANode);
    return dynamic_cast<TMappeTre_NodeKontroller*>(ANode);
}

TMappeTre_NodeKontroller* QivMustGetNodeKontrollerOf(TQivDirectoryContentObject* ANode)
{
    TMappeTre_NodeKontroller* kontroller = QivGetNodeKontrollerOf(ANode);
    if (!kontroller)
        QivRaiseInternalError(QStringLiteral("Forventet å finne nodekontroller ved TcxTreeListNode"),
                              QStringLiteral("QivMustGetNodeKontrollerOf"));
    return kontroller;
}

// ---------------------------------------------------------------------------------------------
// Moving a document

TToparkDocumentPartDragObject::TToparkDocumentPartDragObject(QObject* i_control,
                                                             TMappeTre_NodeKontroller* i_sourceDragNodeKontroller,
                                                             TMappeTre_NodeKontroller_Felles* i_felles,
                                                             const QString& i_tableName)
    : TQivTableObjectsDragObject(i_control, i_felles ? i_felles->DocumentObjectType() : nullptr), fFelles(i_felles)
{
    // The base class is initialised before these checks run, which is why the initialiser list
    // tests i_felles for null on its own.
    QIV_ASSERT(i_felles);
    QIV_ASSERT(i_felles->Metadata());
    QIV_ASSERT(i_sourceDragNodeKontroller);
    TQivMetaData_Table* tabell = i_felles->DocumentObjectType();
    // The ids carried by the drag are row ids of this table, so the metadata must really describe
    // the table the subclass names.
    QIV_ASSERT(tabell->HasName(i_tableName, tabell->SchemaName()));
    // A handle is kept instead of the pointer, because the tree may be refilled during the drag;
    // the drop looks up whether the node still lives.
    fSourceDragNode = i_sourceDragNodeKontroller->InterfacedContentObject();
}

TToparkDocumentPartDragObject_Dokument::TToparkDocumentPartDragObject_Dokument(QObject* i_control,
                                                                               TMappeTre_NodeKontroller_Dokument* i_source,
                                                                               TMappeTre_NodeKontroller_Felles* i_felles)
    : TToparkDocumentPartDragObject(i_control, i_source, i_felles, QStringLiteral("FYSISK_DOKUMENT")),
      fKildeDokNr(i_source->CaptionText().toInt())
{
    ObjectIDs().append(QString::number(fKildeDokNr));
}

bool TToparkDocumentPartDragObject_Dokument::AcceptsDropOnNode(TQivDirectoryContentObject* i_destNode)
{
    // The document's own folder is accepted here as well; ExecuteDropOnNode answers that case with
    // a message.
    return i_destNode && dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(i_destNode);
}

void TToparkDocumentPartDragObject_Dokument::ExecuteDropOnNode(TQivDirectoryContentObject* i_destNode)
{
    auto* target = dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(QivMustGetNodeKontrollerOf(i_destNode));
    QIV_ASSERT(target);
    const int dokNr = fKildeDokNr;
    QIV_ASSERT(dokNr > 0);
    auto* kilde = dynamic_cast<TMappeTre_NodeKontroller*>(QivLiveObject(fSourceDragNode));
    QIV_ASSERT(kilde);
    auto* source = kilde->ParentTreeNodeKontroller();
    QIV_ASSERT(source);
    // Tested before the question, so that the user is not asked to confirm a move that changes
    // nothing.
    if (source == target) {
        QivTell(QStringLiteral("Å flytte et dokument til samme mappe er \"meningsløst\""));
        return;
    }
    // No and Cancel both abort the drop here, whereas the deletions below return quietly on No.
    if (!SpørJaNeiAvbryt(QStringLiteral("Er du sikker på at du ønsker å flytte dokument: ") + QString::number(dokNr)
                          + QStringLiteral("\r\ntil: ") + target->CaptionText() + u'?'))
        QivAbort();
    // The move stands on its own: committed at once, and rolled back when it fails, before
    // the tree reads either folder again.
    const int targetMappe = target->MappeID();
    CommitOrRollback(fFelles->DBServices(), [&] { fFelles->ToparkPackage()->MoveFysiskDokument(dokNr, targetMappe); });
    // The handle is taken before the target is refilled, since that may remove the source node;
    // the source is then refilled only if it still lives.
    QivRef<IQivDirectoryContentObject> sourceHandle = source->InterfacedContentObject();
    target->ClearAndPopulateSubNodes();
    if (auto* live = dynamic_cast<TMappeTre_NodeKontroller*>(QivLiveObject(sourceHandle)))
        live->ClearAndPopulateSubNodes();
}

// ---------------------------------------------------------------------------------------------
// Deleting

void MappeTre_SlettDokument(TMappeTre_NodeKontroller_Dokument* ADokument)
{
    if (!ADokument)
        throw Exception(QStringLiteral("Forventet CurrentDestNodeKontroller<>nil."));
    if (!SpørJaNeiAvbryt(QStringLiteral("Er du sikker på at du ønsker å slette dette dokumentet? (NB: Dokumentkopier og "
                                         "all info vedrørende dette dokumentet blir da slettet.)")))
        return;
    // Everything needed after the question is fetched now, because the refill of the folder
    // removes the document node itself.
    TMappeTre_NodeKontroller_Felles* felles = ADokument->Felles();
    TMappeTre_NodeKontroller* mappe = ADokument->ParentTreeNodeKontroller();
    const int dokNr = ADokument->DokNr();
    CommitOrRollback(felles->DBServices(), [&] { felles->ToparkPackage()->RemoveFysiskDokumentC(dokNr); });
    // Reached only after the commit, so a failed deletion leaves the tree as it was. A document
    // without a node above it has nothing to refill.
    if (mappe)
        mappe->ClearAndPopulateSubNodes();
}

void MappeTre_SlettDokumentSide(TMappeTre_NodeKontroller_Mediagruppe* ASide)
{
    QIV_ASSERT(ASide);
    TMappeTre_NodeKontroller* dokument = ASide->ParentTreeNodeKontroller();
    QIV_ASSERT(dokument);
    if (!SpørJaNeiAvbryt(QStringLiteral("Er du sikker på at du ønsker å slette denne siden (alle dens innskannede versjoner)?")))
        return;
    TMappeTre_NodeKontroller_Felles* felles = ASide->Felles();
    // Both numbers are read before the refill takes the page node away; the document number comes
    // from the node above.
    const int dokNr = ASide->DokNr();
    const int mediagruppe = ASide->MediagruppeID();
    CommitOrRollback(felles->DBServices(), [&] { felles->ToparkPackage()->RemoveDokumentSide(dokNr, mediagruppe); });
    // The document's own refill drops any page list read earlier, so the pages come anew from the
    // database.
    dokument->ClearAndPopulateSubNodes();
}

// ---------------------------------------------------------------------------------------------
// Opening in the document viewer

void MappeTre_AapneDokument(TQivMetaData_Table* ADokumentTabell, int ADokNr,
                            const QivRef<ITopark_DocumentViewerArgument>& AArgument)
{
    // The caller's argument travels inside a general viewer argument as its custom interface, and
    // the document is named by its table and its number as text. A missing registration of the
    // document package stops the opening before the controller is asked for.
    QIV_ASSERT(ADokumentTabell);
    auto argument = std::make_shared<TQIVObjectViewerArgument>();
    argument->SetCustomInterface(AArgument);
    QivRef<IQIVApplication> application = ToparkDokumentApplication();
    QIV_ASSERT_MSG(application, "Dokumentpakken er ikke registrert");
    QivRef<IQIVMetaController> controller = application->MetaController();
    QIV_ASSERT(controller);
    controller->BrowseObject(ADokumentTabell, QString::number(ADokNr), argument);
}

void MappeTre_AapneDokumentSide(TMappeTre_NodeKontroller_Mediagruppe* ASide)
{
    if (!ASide)
        throw Exception(QStringLiteral("Forventet CurrentDestNodeKontroller<>nil."));
    const int m = ASide->DBServices()->SelectInteger(
        QStringLiteral("select fremvisnings_mediafil_id from qiv_felles.mediagruppe_enhet where mediagruppe_enhets_ID=")
            + QString::number(ASide->MediagruppeID()),
        0);
    // Zero stands for no display copy, and then the viewer is not opened at all.
    if (m == 0)
        throw Exception(QStringLiteral("Fant ingen default sidekopi for side/mediagruppe: ") + QString::number(ASide->MediagruppeID()));
    // The viewer opens the whole document; the argument carries the file id m, so that this copy
    // is the one pointed out.
    MappeTre_AapneDokument(ASide->Felles()->DocumentObjectType(), ASide->DokNr(),
                           std::make_shared<TTopark_DocumentViewerArgument>(vtDocumentPageCopy, m));
}

// ---------------------------------------------------------------------------------------------
// Dropping on the tree

bool MappeTre_GodtarSlipp(TMappeTreKilde AKilde, TToparkDocumentPartDragObject* ADokument, TQivDirectoryContentObject* ANode)
{
    if (!ANode)
        return false;
    // A dragged document decides for itself through its drag object, files from the file tree need
    // a folder node, and other sources are refused. An object foreign to the tree raises an error
    // in the file case but is merely refused in the document case.
    if (AKilde == TMappeTreKilde::Dokument)
        return ADokument && ADokument->AcceptsDropOnNode(ANode);
    return AKilde == TMappeTreKilde::FilTreet && dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(QivMustGetNodeKontrollerOf(ANode));
}

// Only decides what the drop means; the caller carries it out. A document gives Flytt whatever the
// node is, since ExecuteDropOnNode checks the target. Files give LastOpp on a folder and Ingenting
// on another node of the tree, while a foreign object raises an exception.
TMappeTreSlipp MappeTre_Slipp(TMappeTreKilde AKilde, TQivDirectoryContentObject* ANode)
{
    if (!ANode)
        throw Exception(QStringLiteral("Ingenting dratt."));
    if (AKilde == TMappeTreKilde::Dokument)
        return TMappeTreSlipp::Flytt;
    if (AKilde != TMappeTreKilde::FilTreet)
        throw Exception(QStringLiteral("Forventet at det ble dratt fra venstre TdxTreeList. Overføring ikke foretatt."));
    TMappeTre_NodeKontroller* kontroller = QivGetNodeKontrollerOf(ANode);
    if (!kontroller)
        throw Exception(QStringLiteral("Ingenting \"interessant\" dratt."));
    auto* mappe = dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(kontroller);
    if (!mappe)
        return TMappeTreSlipp::Ingenting;
    QIV_ASSERT(mappe->MappeID() != 0);
    return TMappeTreSlipp::LastOpp;
}

bool MappeTre_TarIkkeImotFiler(TQivMetaData_Table* ADokumentTabell)
{
    QIV_ASSERT(ADokumentTabell);
    // True means that files are refused, which holds for this one schema, whatever the case its
    // name is written in.
    return ADokumentTabell->SchemaName().compare(QStringLiteral("qiv_tavrun_arkiv"), Qt::CaseInsensitive) == 0;
}

void MappeTre_SjekkFil(const QString& AFilnavn)
{
    const QFileInfo info(AFilnavn);
    // A directory also counts as existing, so it is turned away separately. The check holds only
    // for the moment it is made; a later read of the file can still fail.
    if (AFilnavn.isEmpty() || !info.exists() || info.isDir())
        throw Exception(QStringLiteral("Filen ") + AFilnavn + QStringLiteral(" finnes ikke. Ingen overføring foretatt."));
}
