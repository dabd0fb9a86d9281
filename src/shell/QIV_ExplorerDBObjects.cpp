/*
 * Builds the explorer's tree of saved lists, list directories, reports, data sources and tools,
 * and carries changes made there to the Oracle tables. Rows are copied into nodes through the
 * setters while a loading flag is on; with the flag off, the setters of changeable values call the
 * database before they touch the field. A node finds its session and metadata by asking upward
 * through its parents, so it must hang in the tree before it can work. A list's property setters
 * leave the commit to their caller, a directory's commit at once, and reports change on a session
 * of their own. User actions arrive as named operations, and the filters at the end decide which
 * nodes a view shows.
 */
#include "shell/QIV_ExplorerDBObjects.h"

#include "basis/QIV_DOABasis.h"
#include "basis/Qiv_DBregisterImp.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData_Operations_Imp.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_DBListOpenDialog.h"
#include "shell/QIV_ShowMessage.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSet>

namespace {

// Ends with a blank because LoadLists is handed this text with a where clause appended. LoadLists
// looks up each of these columns by name, so one dropped here makes every load of lists raise.
const QString kListSelect = QStringLiteral(
    "select liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar, snarvegtype, "
    "snarveg_til_liste_id, snarveg_til_katalog_id, oppretta, endra, brukardata from lister__liste ");
// Holds no "from": sub-directories are read from lister__katalog and the top level from
// lister__rotkatalogar, and both must offer these same ten columns to LoadDirectoryRows.
const QString kDirectoryColumns = QStringLiteral(
    "select katalog_id, forelder_id, namn, usr, gruppe_id, modus, ekspandert, katalogtype, oppretta, endra ");

// Null stands for "no such table known here", whether the controller, its metadata or the table
// itself is lacking; callers test the result instead of testing each link.
TQivMetaData_Table* TableOf(TQIV_MetaController* AController, int ATableId)
{
    if (!AController || !AController->MetaData())
        return nullptr;
    return AController->MetaData()->FindTableByID(ATableId);
}

// The columns of a select, looked up once by name and then read by position.
class TColumns {
public:
    // Throws at the first name the query lacks, so a wrong select fails before any node has been
    // made from its rows. Both users build it after Execute and before the row loop.
    TColumns(TOracleQuery* AQuery, std::initializer_list<const char*> ANames) : FQuery(AQuery)
    {
        for (const char* name : ANames) {
            const int i = AQuery->FieldIndex(QLatin1String(name));
            if (i < 0)
                throw Exception(QStringLiteral("Field %1 does not exist").arg(QLatin1String(name)));
            FIndexes << i;
        }
    }
    // AColumn is the place in the list of names given to the constructor, not in the select. A
    // database null reads as 0, which the nodes use for "none": a list whose TABELL_ID is null
    // gets table id 0.
    int Int(int AColumn) const
    {
        const int i = FIndexes.at(AColumn);
        return FQuery->FieldIsNull(i) ? 0 : int(FQuery->FieldAsInteger(i));
    }
    QString Text(int AColumn) const { return FQuery->FieldAsString(FIndexes.at(AColumn)); }
    // A null date becomes an invalid QDateTime, which callers can tell from a real time with
    // isValid.
    QDateTime Date(int AColumn) const
    {
        const int i = FIndexes.at(AColumn);
        return FQuery->FieldIsNull(i) ? QDateTime() : FQuery->FieldAsDate(i);
    }

private:
    // Not owned: the query must outlive this object and stay on the same select, as the stored
    // positions belong to that select.
    TOracleQuery* FQuery;
    QList<int> FIndexes;
};

// The same null-as-0 rule as TColumns::Int, with the column looked up by name for each row; used
// where a select is read without TColumns.
int IntOf(TOracleQuery* AQuery, const char* AColumn)
{
    return AQuery->FieldIsNull(QLatin1String(AColumn)) ? 0 : int(AQuery->FieldAsInteger(QLatin1String(AColumn)));
}

} // namespace

// Null both when no runner is in the slot and when the runner there does not offer this interface.
// The report node turns null into QivReportsUnavailableText when it opens or prints.
QivRef<IQivReportPrinter> QivReportPrinter()
{
    return std::dynamic_pointer_cast<IQivReportPrinter>(QivReportRunnerSlot);
}

// ---------------------------------------------------------------------------------------------
// TQivDBSelectionObjectImp

TQivDBSelectionObjectImp::TQivDBSelectionObjectImp(TQivDBSelectionObject* AnObject) : TQivDirectoryContentObjectImp(AnObject) {}

// The cast is unchecked. It holds because the constructor takes nothing but a
// TQivDBSelectionObject; the forwarding methods below all go through it.
TQivDBSelectionObject* TQivDBSelectionObjectImp::Node()
{
    return static_cast<TQivDBSelectionObject*>(GetContentObject());
}

QString TQivDBSelectionObjectImp::GetComment() { return Node()->Comment(); }
int TQivDBSelectionObjectImp::GetListId() { return Node()->ListId(); }
QString TQivDBSelectionObjectImp::GetName() { return Node()->Name(); }
QString TQivDBSelectionObjectImp::GetQuery() { return Node()->Query(); }
int TQivDBSelectionObjectImp::GetTableId() { return Node()->TableId(); }
TQivDBListType TQivDBSelectionObjectImp::GetListType() { return Node()->ListType(); }
bool TQivDBSelectionObjectImp::GetWriteable() { return Node()->Writeable(); }
void TQivDBSelectionObjectImp::SetQuery(const QString& AQuery) { Node()->SetQuery(AQuery); }

// The iterator holds a reference to this handle rather than to the node, and is given null
// metadata when the node has no controller above it.
QivRef<IQivTableObjectIterator> TQivDBSelectionObjectImp::CreateObjectIterator()
{
    TQivDBSelectionObject* node = Node();
    TQIV_MetaController* controller = node->MetaController();
    return std::make_shared<TQivDBListObjectIterator>(SelfRef<IQivDBList>(), controller ? controller->MetaData() : nullptr,
                                                      node->OracleSession());
}

TOracleSQL TQivDBSelectionObjectImp::GetObjectIDsSQLQuery()
{
    return Node()->GetSubquery();
}

// The node's own RemoveObjects leaves the transaction open, so the commit is made here, once for
// the whole batch. With an empty AnObjectIDs the node does nothing, but the commit still runs.
void TQivDBSelectionObjectImp::RemoveObjects(int ATableId, const QStringList& AnObjectIDs)
{
    TQivDBSelectionObject* node = Node();
    node->RemoveObjects(ATableId, AnObjectIDs);
    if (TOracleSession* session = node->OracleSession())
        session->Commit();
}

// Ids that were added are appended to AddedIDs; what the caller already had in it stays.
void TQivDBSelectionObjectImp::Add(int ATableId, const QStringList& AddIDs, QStringList& AddedIDs)
{
    Node()->Add(ATableId, AddIDs, &AddedIDs);
}

// Answers work to be run later, possibly on another session than the node's. Ids are converted
// before the work is built, so a malformed one raises here in the caller. The work captures the
// list id and the ids by value and never touches the node, which may be gone by the time it runs.
TQivDBListSave TQivDBSelectionObjectImp::SaveObjects(int ATableId, const QStringList& AddIDs)
{
    TQivDBSelectionObject* node = Node();
    const QList<int> ids = QivStrictIds(AddIDs);
    const int listId = node->ListId();
    return {node->OracleSession(),
            [listId, ATableId, ids](TOracleSession& ASession, TQivTaskContext& AContext) {
                QivListInsertObjects(&ASession, listId, ATableId, ids, &AContext);
            },
            {}};
}

// As SaveObjects, but with a closing step: once the query is stored, the node must show it too.
// That step goes through QueryStored, since SetQuery would write the same text to the database a
// second time.
TQivDBListSave TQivDBSelectionObjectImp::SaveQuery(const QString& AQuery)
{
    TQivDBSelectionObject* node = Node();
    const int listId = node->ListId();
    // The node takes the query when it is still there.
    const QivRef<IQivDirectoryContentObject> handle = node->InterfacedContentObject();
    return {node->OracleSession(),
            [listId, AQuery](TOracleSession& ASession, TQivTaskContext&) { QivListStoreQuery(&ASession, listId, AQuery); },
            [handle, AQuery] {
                if (auto* list = dynamic_cast<TQivDBSelectionObject*>(QivLiveObject(handle)))
                    list->QueryStored(AQuery);
            }};
}

// ---------------------------------------------------------------------------------------------
// TQivDBSelectionObject

TQivDBSelectionObject::TQivDBSelectionObject()
{
    SetInterfacedContentObject(std::make_shared<TQivDBSelectionObjectImp>(this));
    // Two entries must exist from the start because ShowTable writes index 0 (the table's name)
    // and SetOwner index 1 (the owner) without checking the size.
    SubItems() << QString() << QString();
}

TQivDBSelectionObject::~TQivDBSelectionObject() = default;

// The operations are made when first asked for: a directory of many lists makes none.
void TQivDBSelectionObject::UpdateOperations()
{
    TQivDirectoryOperations* ops = OperationList();
    if (ops->Count() == 0)
        AddOperations(ops);
    // The list of operations is built once, but this flag is worked out at each call, since a node
    // without a parent has no session and may get one later.
    if (TQivDirectoryOperation* op = ops->Find(QivDirectoryOperationDelete))
        op->SetEnabled(OracleSession() != nullptr && Writeable());
}

void TQivDBSelectionObject::AddOperations(TQivDirectoryOperations* ops)
{
    ops->Add(QivDirectoryOperationOpen, QStringLiteral("Åpne"), true);
    ops->Add(QivDirectoryOperationOpenNew, QStringLiteral("Åpne ny"));
    ops->Add(QString(), QStringLiteral("-"));
    ops->Add(QivDirectoryOperationDelete, QStringLiteral("&Slett"));
    ops->Add(QString(), QStringLiteral("-"));
    ops->Add(QivDirectoryOperationShortcut, QStringLiteral("Lag snarvei"));
    ops->Add(QString(), QStringLiteral("-"));
    ops->Add(QivDirectoryOperationProperties, QStringLiteral("&Eigenskapar"));
}

// Null for a node that is not in the tree yet or hangs under another kind of node; MetaController
// and OracleSession then answer null as well.
TQivDBSelectionDirectoryObject* TQivDBSelectionObject::ParentListDirectory() const
{
    return dynamic_cast<TQivDBSelectionDirectoryObject*>(Parent());
}

TQIV_MetaController* TQivDBSelectionObject::MetaController() const
{
    TQivDBSelectionDirectoryObject* parent = ParentListDirectory();
    return parent ? parent->MetaController() : nullptr;
}

TOracleSession* TQivDBSelectionObject::OracleSession() const
{
    TQivDBSelectionDirectoryObject* parent = ParentListDirectory();
    return parent ? parent->OracleSession() : nullptr;
}

// The variant for work that cannot go on without a database: it asserts where OracleSession would
// quietly answer null.
TOracleSession* TQivDBSelectionObject::ListSession()
{
    TOracleSession* session = OracleSession();
    QIV_ASSERT_MSG(session != nullptr, "Unable to get Session");
    return session;
}

// The one way the property setters reach the database: the procedure gets the list's id first and
// the new value second. Nothing is committed, so a caller can set several properties and commit or
// roll back them together.
void TQivDBSelectionObject::Change(const QString& AProcedure, const TQivListArg& AValue)
{
    QivListCall(ListSession(), AProcedure, {QivIntArg(FListId), AValue});
}

// The id is the key in each database call the node makes, so it can be set only while a row is
// being loaded; a later change would point the node at another list.
void TQivDBSelectionObject::SetListId(int AValue)
{
    if (!FLoading)
        throw Exception(QStringLiteral("Kan ikke endre id-nummeret på lista"));
    FListId = AValue;
}

// The shortcut's type and its two targets are settled when AddShortcut creates the row. The three
// setters therefore accept values from a load and raise otherwise.
void TQivDBSelectionObject::SetShortcutType(const QString& AValue)
{
    if (!FLoading)
        throw Exception(QStringLiteral("Kan ikke endre snarveiinformasjon"));
    FShortcutType = AValue;
}

void TQivDBSelectionObject::SetShortcutListId(int AValue)
{
    if (!FLoading)
        throw Exception(QStringLiteral("Kan ikke endre snarveiinformasjon"));
    FShortcutListId = AValue;
}

void TQivDBSelectionObject::SetShortcutDirectoryId(int AValue)
{
    if (!FLoading)
        throw Exception(QStringLiteral("Kan ikke endre snarveiinformasjon"));
    FShortcutDirectoryId = AValue;
}

// Times come from the database. Outside a load both time setters raise; Touch gets round this by
// writing FModified directly after reading the new time back.
void TQivDBSelectionObject::SetCreated(const QDateTime& AValue)
{
    if (!FLoading)
        throw Exception(QivCannotChangeTimeText);
    FCreated = AValue;
}

void TQivDBSelectionObject::SetModified(const QDateTime& AValue)
{
    if (!FLoading)
        throw Exception(QivCannotChangeTimeText);
    FModified = AValue;
}

// The pattern of the setters below: the database is called first, so when it raises, the field and
// the caption keep the old value. An unchanged name makes no call, and during a load there is no
// call at all.
void TQivDBSelectionObject::SetName(const QString& AValue)
{
    if (!FLoading && AValue != FName)
        Change(QStringLiteral("liste_namn"), QivTextArg(AValue));
    FName = AValue;
    SetCaption(AValue);
}

void TQivDBSelectionObject::SetComment(const QString& AValue)
{
    if (!FLoading && AValue != FComment)
        Change(QStringLiteral("liste_kommentar"), QivTextArg(AValue));
    FComment = AValue;
}

// The owner is also the node's second sub-item, so both must change together for the view to agree
// with the field.
void TQivDBSelectionObject::SetOwner(const QString& AValue)
{
    if (!FLoading && AValue != FOwner)
        Change(QStringLiteral("liste_eigar"), QivTextArg(AValue));
    FOwner = AValue;
    SubItems()[1] = AValue;
}

// FListType is derived from the query text and GetSubquery uses the two together, so they must be
// set in the same place.
void TQivDBSelectionObject::SetQuery(const QString& AValue)
{
    if (!FLoading && AValue != FQueryText)
        Change(QStringLiteral("liste_sporring"), QivTextArg(AValue));
    FQueryText = AValue;
    FListType = QivListTypeOfQuery(AValue);
}

// Takes over a query that SaveQuery's work has already stored: the same field changes as SetQuery,
// without the call to the database.
void TQivDBSelectionObject::QueryStored(const QString& AValue)
{
    FQueryText = AValue;
    FListType = QivListTypeOfQuery(AValue);
}

// Unlike its neighbours this setter does not compare first: outside a load, each call writes, even
// when the value is the same.
void TQivDBSelectionObject::SetUserData(const QString& AValue)
{
    if (!FLoading)
        Change(QStringLiteral("liste_brukardata"), QivTextArg(AValue));
    FUserData = AValue;
}

// Changes the row and the field but not the node's place in the tree; a move also needs SetParent,
// as DoDropOperation of the directory does.
void TQivDBSelectionObject::SetDirectoryId(int AValue)
{
    if (!FLoading && AValue != FDirId)
        Change(QStringLiteral("liste_katalog"), QivIntArg(AValue));
    FDirId = AValue;
}

// A list without a group is held as 0 here, since a null column is read as 0; the value is
// therefore passed as an id or null, where the mode goes as a plain integer.
void TQivDBSelectionObject::SetGroupId(int AValue)
{
    if (!FLoading && AValue != FGroupId)
        Change(QStringLiteral("liste_gruppe"), QivIdOrNullArg(AValue));
    FGroupId = AValue;
}

void TQivDBSelectionObject::SetProtectionMode(int AValue)
{
    if (!FLoading && AValue != FProtectionMode)
        Change(QStringLiteral("liste_modus"), QivIntArg(AValue));
    FProtectionMode = AValue;
}

// ShowTable runs during a load too, and finds the table's name through the parent. The parent must
// be set first, or the sub-item shows the text for an unknown table.
void TQivDBSelectionObject::SetTableId(int AValue)
{
    if (!FLoading && AValue != FTableId)
        Change(QStringLiteral("liste_tabell"), QivIdOrNullArg(AValue));
    FTableId = AValue;
    ShowTable();
}

void TQivDBSelectionObject::ShowTable()
{
    TQivMetaData_Table* table = TableOf(MetaController(), FTableId);
    SubItems()[0] = table ? table->DisplayName() : QivUnknownTableTypeText;
}

// FWriteable is negative until the database has been asked, then 0 or 1. Without a session the
// answer is false but is not stored, so a node that gets a parent later still asks. Once stored,
// the answer saves a call for each menu, drag and filter step that needs it.
bool TQivDBSelectionObject::Writeable()
{
    if (FWriteable < 0) {
        TOracleSession* session = OracleSession();
        if (!session)
            return false;
        FWriteable = QivListCallBoolean(session, QStringLiteral("liste_skrivbar"), FListId) ? 1 : 0;
    }
    return FWriteable == 1;
}

// The ids go through QivStrictIds before the insert starts, so a malformed one raises with nothing
// inserted. AddedIDs may be null when the caller does not need to know which were added; no commit
// is made here.
void TQivDBSelectionObject::Add(int ATableId, const QStringList& AddIDs, QStringList* AddedIDs)
{
    TOracleSession* session = OracleSession();
    QIV_ASSERT_MSG(session != nullptr, "Unable to get Session");
    const QStringList added = QivListInsertObjects(session, FListId, ATableId, QivStrictIds(AddIDs));
    if (AddedIDs)
        *AddedIDs << added;
}

// An empty list returns before the session is asked for, so it works on a node without a parent
// too. The removals run as one batch inside QivRollbackOnError, with each id converted just before
// its own removal; the commit is the caller's.
void TQivDBSelectionObject::RemoveObjects(int ATableId, const QStringList& AnObjectIDs)
{
    if (AnObjectIDs.isEmpty())
        return;
    TOracleSession* session = ListSession();
    QivRollbackOnError(session, [&] {
        for (const QString& id : AnObjectIDs)
            QivListRemoveObject(session, FListId, ATableId, QivStrictId(id));
    });
}

// The time of change is set by the database, so it is read back after the call instead of being
// taken from the local clock.
void TQivDBSelectionObject::Touch()
{
    TOracleSession* session = OracleSession();
    QivRollbackOnError(session, [&] {
        QivListCall(ListSession(), QStringLiteral("liste_modifisert"), {QivIntArg(FListId)});
        TOracleQuery q;
        q.SetSession(session);
        // An anonymous block with "select into" hands the time back through a bind variable, with
        // no row to fetch. When the list's row is gone, Oracle raises instead of leaving ENDRA
        // empty.
        q.SetSQL(QStringLiteral("begin select endra into :endra from lister__liste where liste_id = :id; end;"));
        q.DeclareVariable(QStringLiteral("ENDRA"), otDate);
        q.DeclareVariable(QStringLiteral("ID"), otInteger);
        q.SetVariable(QStringLiteral("ID"), FListId);
        q.Execute();
        FModified = q.GetVariable(QStringLiteral("ENDRA")).toDateTime();
        // Remembering a list's use is a change of its own.
        session->Commit();
    });
}

// Metadata may be null when the node has no controller above it; the list's type decides together
// with its id and query how the ids are selected.
TOracleSQL TQivDBSelectionObject::GetSubquery()
{
    TQIV_MetaController* controller = MetaController();
    return QivListObjectIDsSQL(FListType, FListId, FQueryText, controller ? controller->MetaData() : nullptr, FTableId);
}

void TQivDBSelectionObject::Rename(const QString& ANewName)
{
    // Renaming in place is the user's whole change: it is committed.
    TOracleSession* session = OracleSession();
    QivRollbackOnError(session, [&] {
        SetName(ANewName);
        if (session)
            session->Commit();
    });
}

// Shortcut and properties are dealt with here after the base class has had its turn. The new
// shortcut lands in the list's own directory; a list without one makes none. The empty name is
// handed on as null.
void TQivDBSelectionObject::DoOperation(QObject* Sender, TQivDirectoryOperation* Operation)
{
    TQivDirectoryContentObject::DoOperation(Sender, Operation);
    if (Operation->Name() == QivDirectoryOperationShortcut) {
        if (TQivDBSelectionDirectoryObject* parent = ParentListDirectory())
            parent->AddShortcutToList(FListId, QString());
    } else if (Operation->Name() == QivDirectoryOperationProperties) {
        EditProperties();
    }
}

void TQivDBSelectionObject::EditProperties()
{
    QivEditListProperties(this);
}

// Allow starts as false, so a refused question or an exception leaves the node in the tree. It
// turns true only after the commit, when the row is really gone; removing the node is then the
// caller's task.
void TQivDBSelectionObject::DoDelete(bool& Allow)
{
    Allow = false;
    if (FAskBeforeDelete && !QivAskOkCancel(QStringLiteral("Slett lista '%1'?").arg(FName)))
        return;
    TOracleSession* session = OracleSession();
    QivRollbackOnError(session, [&] {
        QivListCall(ListSession(), QStringLiteral("liste_slett"), {QivIntArg(FListId)});
        session->Commit();
    });
    Allow = true;
}

// The handle and the controller are fetched first, because the delete may destroy this node and no
// member can be read after that.
void TQivDBSelectionObject::DeleteWithoutQuestion()
{
    QivRef<IQivDirectoryContentObject> handle = InterfacedContentObject();
    TQivDirectoryController* controller = Parent() ? Parent()->DirectoryController() : nullptr;
    FAskBeforeDelete = false;
    // Runs on every way out, exceptions included. It asks the handle, not the node, whether there
    // is still an object whose flag can be set.
    auto ask = qScopeGuard([&] {
        // A list left after a failed delete asks again next time.
        if (handle->IsAlive())
            FAskBeforeDelete = true;
    });
    // With a controller the delete takes the usual way through the tree, and this node may no
    // longer exist when the call returns, hence the immediate return.
    if (controller) {
        controller->DeleteObject(this);
        return;
    }
    // Without a controller nobody else removes the node, so it is done here, and only when
    // DoDelete allowed it.
    bool allow = false;
    DoDelete(allow);
    if (allow)
        delete this;
}

// A list with table id 0 takes objects of any table; otherwise the tables must match. A list of
// table 5 takes a drag from table 5 and refuses one from table 7 or one without a source table.
// Writeable is tested last, as it may cost a call to the database.
bool TQivDBSelectionObject::HandlesDraggedObjects(QObject* AnObject, TQivShiftState)
{
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(AnObject);
    if (!drag || drag->ObjectIDs().isEmpty() || !Writeable())
        return false;
    TQivMetaData_Table* source = drag->SourceTable();
    return FTableId == 0 || (source && source->ID() == FTableId);
}

void TQivDBSelectionObject::GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject, TQivShiftState)
{
    if (qobject_cast<TQivTableObjectsDragObject*>(AnObject))
        ADropOperations->Add(QivExplorerMenuAddToList, QStringLiteral("Legg til liste"), true);
}

// The conditions are tested again since the drop comes after the menu was built. A drag without a
// source table is added with table id 0. SetAddedToList comes after Add, so the drag is not marked
// when Add raises.
void TQivDBSelectionObject::DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation, QObject* ADroppedObject)
{
    TQivDirectoryContentObject::DoDropOperation(Sender, Operation, ADroppedObject);
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ADroppedObject);
    if (Operation->Name() != QivExplorerMenuAddToList || !drag || !Writeable())
        return;
    TQivMetaData_Table* source = drag->SourceTable();
    Add(source ? source->ID() : 0, drag->ObjectIDs(), nullptr);
    drag->SetAddedToList(true);
}

// ---------------------------------------------------------------------------------------------
// TQivDBSelectionDirectoryObject

TQivDBSelectionDirectoryObject::TQivDBSelectionDirectoryObject()
{
    RegisterControllerClass(QivControllerClass<TQivDBDirectoryContentController>());
    // As for a list, SetOwner writes index 1 without checking, so both entries must be there
    // before the first setter runs.
    SubItems() << QString() << QString();
    TQivDirectoryOperations* ops = OperationList();
    // Exploring must stay the first operation: the constructor of the root directory keeps the
    // first one and removes the others.
    ops->Add(QivDirectoryOperationExplore, QStringLiteral("Åpne"), true);
    ops->Add(QivDirectoryOperationDelete, QStringLiteral("&Slett"));
    ops->Add(QString(), QStringLiteral("-"));
    ops->Add(QivDirectoryOperationProperties, QStringLiteral("&Eigenskapar"));
}

TQivDBSelectionDirectoryObject::~TQivDBSelectionDirectoryObject() = default;

// Asks upward from directory to directory. This version ends in null when the parent is no list
// directory, and callers then go on without tables and pictures.
TQIV_MetaController* TQivDBSelectionDirectoryObject::GetMetaController() const
{
    auto* parent = dynamic_cast<TQivDBSelectionDirectoryObject*>(Parent());
    return parent ? parent->GetMetaController() : nullptr;
}

// Goes upward as GetMetaController does, but asserts when the chain breaks: a directory's loads
// and changes all need the session.
TOracleSession* TQivDBSelectionDirectoryObject::GetOracleSession() const
{
    auto* parent = dynamic_cast<TQivDBSelectionDirectoryObject*>(Parent());
    QIV_ASSERT_MSG(parent != nullptr, "Unable to get Session");
    return parent->GetOracleSession();
}

// One query per directory, made on first use and shared by the loads of directories, lists and
// reports. A caller must finish its rows before the next one calls Query and clears it. The
// session is set each time, since the directory may have moved in the tree.
TOracleQuery* TQivDBSelectionDirectoryObject::Query()
{
    if (!FQuery)
        FQuery = std::make_unique<TOracleQuery>();
    FQuery->SetSession(GetOracleSession());
    return FQuery.get();
}

void TQivDBSelectionDirectoryObject::FreeQuery()
{
    FQuery.reset();
}

// The same three-state cache as for a list, but without the test for a session: GetOracleSession
// asserts when there is none.
bool TQivDBSelectionDirectoryObject::Writeable()
{
    if (FWriteable < 0) {
        FWriteable = QivListCallBoolean(GetOracleSession(), QStringLiteral("katalog_skrivbar"), FDirectoryId) ? 1 : 0;
    }
    return FWriteable == 1;
}

// Each property change of a directory is a transaction of its own, unlike a list's Change. The
// commit covers whatever else is pending on the shared session, so keep that in mind when calling
// a setter in the middle of other work.
void TQivDBSelectionDirectoryObject::Stamp(const QString& AProcedure, const TQivListArg& AValue)
{
    TOracleSession* session = GetOracleSession();
    QivRollbackOnError(session, [&] {
        QivListCall(GetOracleSession(), AProcedure, {QivIntArg(FDirectoryId), AValue});
        session->Commit();
    });
}

// The comparison comes before the test for loading, so the same value neither writes nor commits.
// As with lists, the field is changed after the database call, so a failed call leaves the old
// name showing.
void TQivDBSelectionDirectoryObject::SetName(const QString& AValue)
{
    if (AValue == FName)
        return;
    if (!FLoading)
        Stamp(QStringLiteral("katalog_namn"), QivTextArg(AValue));
    FName = AValue;
    SetCaption(AValue);
}

void TQivDBSelectionDirectoryObject::SetOwner(const QString& AValue)
{
    if (AValue == FOwner)
        return;
    if (!FLoading)
        Stamp(QStringLiteral("katalog_eigar"), QivTextArg(AValue));
    FOwner = AValue;
    SubItems()[1] = AValue;
}

void TQivDBSelectionDirectoryObject::SetGroupId(int AValue)
{
    if (AValue == FGroupId)
        return;
    if (!FLoading)
        Stamp(QStringLiteral("katalog_gruppe"), QivIdOrNullArg(AValue));
    FGroupId = AValue;
}

void TQivDBSelectionDirectoryObject::SetProtectionMode(int AValue)
{
    if (AValue == FProtectionMode)
        return;
    if (!FLoading)
        Stamp(QStringLiteral("katalog_modus"), QivIntArg(AValue));
    FProtectionMode = AValue;
}

// Stores the new parent and nothing more; the caller moves the node with SetParent. The same holds
// for a load, where the node is hung up after its fields are filled.
void TQivDBSelectionDirectoryObject::SetParentId(int AValue)
{
    if (AValue == FParentId)
        return;
    if (!FLoading)
        Stamp(QStringLiteral("katalog_forelder"), QivIntArg(AValue));
    FParentId = AValue;
}

// The category is what FindByCategory searches for, so setting it is what makes a directory the
// user's navigator or last-used directory the next time the program asks.
void TQivDBSelectionDirectoryObject::SetDirectoryCategory(const QString& AValue)
{
    if (AValue == FDirectoryCategory)
        return;
    if (!FLoading)
        Stamp(QStringLiteral("katalog_type"), QivTextOrNullArg(AValue));
    FDirectoryCategory = AValue;
}

void TQivDBSelectionDirectoryObject::SetCreated(const QDateTime& AValue)
{
    if (!FLoading)
        throw Exception(QivCannotChangeTimeText);
    FCreated = AValue;
}

void TQivDBSelectionDirectoryObject::SetModified(const QDateTime& AValue)
{
    if (!FLoading)
        throw Exception(QivCannotChangeTimeText);
    FModified = AValue;
}

// The new time is read back because AppendFromStandardNavigators uses FModified as its limit for
// what counts as new. The directory's own query is released at the end; the read uses a local one.
void TQivDBSelectionDirectoryObject::Touch()
{
    QivListCall(GetOracleSession(), QStringLiteral("katalog_modifisert"), {QivIntArg(FDirectoryId)});
    TOracleQuery q;
    q.SetSession(GetOracleSession());
    q.SetSQL(QStringLiteral("begin select endra into :endra from lister__katalog where katalog_id = :id; end;"));
    q.DeclareVariable(QStringLiteral("ENDRA"), otDate);
    q.DeclareVariable(QStringLiteral("ID"), otInteger);
    q.SetVariable(QStringLiteral("ID"), FDirectoryId);
    q.Execute();
    FModified = q.GetVariable(QStringLiteral("ENDRA")).toDateTime();
    FreeQuery();
}

// No commit is needed here, unlike in a list's Rename: SetName goes through Stamp, which commits.
void TQivDBSelectionDirectoryObject::Rename(const QString& ANewName)
{
    SetName(ANewName);
}

// Runs one select with the columns of kDirectoryColumns and makes a child node for each usable
// row. AnId below 0 means that the select has no :id, as for the top level.
void TQivDBSelectionDirectoryObject::LoadDirectoryRows(const QString& ASQL, int AnId, int AImageIndex, int ASelectedIndex)
{
    TOracleQuery* q = Query();
    q->Clear();
    q->SetSQL(ASQL);
    // Declared only when the select uses it: Oracle refuses a bind variable that the statement
    // does not contain.
    if (AnId >= 0) {
        q->DeclareVariable(QStringLiteral("id"), otInteger);
        q->SetVariable(QStringLiteral("id"), AnId);
    }
    q->Execute();
    const TColumns c(q, {"KATALOG_ID", "FORELDER_ID", "NAMN", "USR", "GRUPPE_ID", "MODUS", "EKSPANDERT", "KATALOGTYPE",
                         "OPPRETTA", "ENDRA"});
    // A row with id 0, or with a null id that reads as 0, is passed over together with the
    // directory itself. Row 12 with parent 12 would otherwise appear below itself each time it was
    // opened.
    for (; !q->Eof(); q->Next()) {
        const int id = c.Int(0);
        // A row that names itself as parent is never its own child.
        if (id == FDirectoryId || id == c.Int(1) || id <= 0)
            continue;
        auto* dir = new TQivDBSelectionDirectoryObject;
        // From here until SetLoading(false) the setters just fill fields. Without it each of them
        // would write the value it was given back to the database and commit.
        dir->SetLoading(true);
        dir->SetImageIndex(AImageIndex);
        dir->SetSelectedIndex(ASelectedIndex);
        dir->SetName(c.Text(2));
        dir->SetDirectoryId(id);
        dir->SetParentId(c.Int(1));
        dir->SetOwner(c.Text(3));
        dir->SetDirectoryCategory(c.Text(7));
        dir->SetGroupId(c.Int(4));
        dir->SetProtectionMode(c.Int(5));
        dir->SetCreated(c.Date(8));
        dir->SetModified(c.Date(9));
        dir->SetExpanded(c.Text(6) == QLatin1String("Y"));
        dir->SetLoading(false);
        // The parent comes last here, with the fields complete, since none of these setters looks
        // upward during a load. LoadLists must do it the other way round.
        dir->SetParent(this);
    }
}

void TQivDBSelectionDirectoryObject::DoLoadDirectories(bool& Success)
{
    TQivDirectoryObject::DoLoadDirectories(Success);
    LoadDirectoryRows(kDirectoryColumns + QStringLiteral("from lister__katalog where forelder_id = :id order by forelder_id desc"),
                      FDirectoryId, eriFolder, eriFolderOpen);
    // True even when there were no rows, so a directory without sub-directories counts as loaded;
    // DoLoadContent answers differently for an empty one.
    Success = true;
}

// Serves both the load of a whole directory and the fetching of one new list, depending on the
// where clause in ASQL; :id is the directory or the list accordingly. Answers the first node made,
// or null when there was no row or each list was here already.
TQivDBSelectionObject* TQivDBSelectionDirectoryObject::LoadLists(const QString& ASQL, int AnId)
{
    TOracleQuery* q = Query();
    q->Clear();
    q->SetSQL(ASQL);
    q->DeclareVariable(QStringLiteral("id"), otInteger);
    q->SetVariable(QStringLiteral("id"), AnId);
    TQIV_MetaController* controller = GetMetaController();
    TImageList* small = controller ? controller->SmallImages() : nullptr;
    TImageList* large = controller ? controller->LargeImages() : nullptr;
    TImageList* rootSmall = QivExplorerRootSmallImages(this);
    const QivRef<IQIVMetaData> metaData = controller ? controller->MetaData() : nullptr;
    // Lists already here (made by hand before the content was loaded) are not loaded twice.
    QSet<int> present;
    for (int i = 0; i < LoadedContentCount(); ++i)
        if (auto* list = dynamic_cast<TQivDBSelectionObject*>(Content(i)))
            present.insert(list->ListId());
    TQivDBSelectionObject* first = nullptr;
    q->Execute();
    const TColumns c(q, {"LISTE_ID", "KATALOG_ID", "NAMN", "USR", "GRUPPE_ID", "MODUS", "TABELL_ID", "SPORRING", "KOMMENTAR",
                         "SNARVEGTYPE", "SNARVEG_TIL_LISTE_ID", "SNARVEG_TIL_KATALOG_ID", "OPPRETTA", "ENDRA", "BRUKARDATA"});
    for (; !q->Eof(); q->Next()) {
        const int listId = c.Int(0);
        if (present.contains(listId))
            continue;
        auto* list = new TQivDBSelectionObject;
        // The parent must be set before the fields: SetTableId shows the table's name, and the
        // metadata for that is reached through the parent.
        list->SetParent(this);
        list->SetLoading(true);
        list->SetListId(listId);
        list->SetDirectoryId(c.Int(1));
        list->SetName(c.Text(2));
        list->SetOwner(c.Text(3));
        list->SetGroupId(c.Int(4));
        list->SetProtectionMode(c.Int(5));
        list->SetTableId(c.Int(6));
        // Also sets the list's type, which is derived from the query and has no column of its own.
        list->SetQuery(c.Text(7));
        list->SetComment(c.Text(8));
        list->SetShortcutType(c.Text(9));
        list->SetShortcutListId(c.Int(10));
        list->SetShortcutDirectoryId(c.Int(11));
        list->SetCreated(c.Date(12));
        list->SetModified(c.Date(13));
        list->SetUserData(c.Text(14));
        list->SetLoading(false);
        // Lists show the pictures of their tables.
        list->SetSmallImages(small);
        list->SetLargeImages(large);
        TQivMetaData_Table* table = metaData ? metaData->FindTableByID(list->TableId()) : nullptr;
        // A list without a table, or with one the metadata does not know, still needs a picture
        // and gets the fixed index.
        list->SetImageIndex(table ? table->ImageIndex() : 7);
        // The overlay follows the kind: 0 for a shortcut to a search form or a directory, 2 for a
        // shortcut to a list and 1 for a list that is no shortcut. An unknown type gets no overlay
        // set.
        const QString type = list->ShortcutType();
        if (type == QivShortcutSearchForm) {
            list->SetOverlayIndex(0);
        } else if (type == QivShortcutList) {
            list->SetOverlayIndex(2);
        } else if (type == QivShortcutDirectory) {
            list->SetOverlayIndex(0);
            // A directory shortcut shows a folder.
            if (rootSmall) {
                // The folder's index belongs to the explorer's own pictures, not to those of the
                // tables, so the image list is changed along with the index.
                list->SetSmallImages(rootSmall);
                list->SetLargeImages(nullptr);
            }
            list->SetImageIndex(eriFolder);
        } else if (type.isEmpty()) {
            list->SetOverlayIndex(1);
        }
        if (!first)
            first = list;
    }
    return first;
}

// Works like LoadLists, with reports already here left out. The select renames the report table's
// columns, so the code reads RAPPORT_ID, KATALOG_ID and NAMN. The table is stored by schema and
// name, and its id is looked up in the metadata.
TQivDBReportObject* TQivDBSelectionDirectoryObject::LoadReports()
{
    TOracleQuery* q = Query();
    q->Clear();
    q->SetSQL(QStringLiteral("select item_id rapport_id, folder_id katalog_id, item_name namn, skjema_navn, tabell_navn, usr, "
                             "modus, gruppe_id from rapporter__rapport where folder_id = :id order by item_name desc"));
    q->DeclareVariable(QStringLiteral("id"), otInteger);
    q->SetVariable(QStringLiteral("id"), FDirectoryId);
    TQIV_MetaController* controller = GetMetaController();
    const QivRef<IQIVMetaData> metaData = controller ? controller->MetaData() : nullptr;
    QSet<int> present;
    for (int i = 0; i < LoadedContentCount(); ++i)
        if (auto* report = dynamic_cast<TQivDBReportObject*>(Content(i)))
            present.insert(report->ReportId());
    TQivDBReportObject* first = nullptr;
    for (q->Execute(); !q->Eof(); q->Next()) {
        if (present.contains(IntOf(q, "RAPPORT_ID")))
            continue;
        auto* report = new TQivDBReportObject;
        report->SetParent(this);
        report->SetLoading(true);
        report->SetReportId(IntOf(q, "RAPPORT_ID"));
        report->SetDirectoryId(IntOf(q, "KATALOG_ID"));
        report->SetName(q->FieldAsString(QStringLiteral("NAMN")));
        TQivMetaData_Table* table = metaData ? metaData->FindTableByName(q->FieldAsString(QStringLiteral("TABELL_NAVN")),
                                                                         q->FieldAsString(QStringLiteral("SKJEMA_NAVN")))
                                             : nullptr;
        // An unknown table gives -1, not 0. A list without a table has id 0, and a report's
        // HandlesDraggedObjects compares the two ids, so with 0 such a list would seem to fit the
        // report.
        report->SetTableId(table ? table->ID() : -1);
        report->SetLoading(false);
        report->SetImageIndex(eriReport);
        if (!first)
            first = report;
    }
    return first;
}

void TQivDBSelectionDirectoryObject::DoLoadContent(bool& Success)
{
    TQivDirectoryObject::DoLoadContent(Success);
    // The result counts new nodes only. When every list of the directory was already here and
    // there are no new reports, Success becomes false, as for an empty directory.
    TQivDBSelectionObject* list = LoadLists(kListSelect + QStringLiteral("where katalog_id = :id order by liste_id desc"), FDirectoryId);
    TQivDBReportObject* report = LoadReports();
    // An empty directory is asked again the next time.
    Success = list || report;
}

// CountContent comes first so that the search sees the stored lists and not just those made by
// hand. Sub-directories are not searched; GetSelectionObjectFromId finds the right directory
// first.
TQivDBSelectionObject* TQivDBSelectionDirectoryObject::FindList(int AListId)
{
    CountContent();
    for (int i = 0; i < LoadedContentCount(); ++i)
        if (auto* list = dynamic_cast<TQivDBSelectionObject*>(Content(i)); list && list->ListId() == AListId)
            return list;
    return nullptr;
}

// Answers the id and not a node, because there may be no node yet. Callers that need one pass the
// id to GetDirectoryFromId, which loads what is needed on the way.
int TQivDBSelectionDirectoryObject::AddNewDirectory()
{
    TOracleSession* session = GetOracleSession();
    int id = 0;
    QivRollbackOnError(session, [&] {
        id = QivListCallNew(GetOracleSession(), QStringLiteral("katalog_ny"), {QivTextArg(QStringLiteral("Ny katalog")), QivIntArg(FDirectoryId)});
        // The new directory is committed whether or not a node shows it yet.
        session->Commit();
    });
    // When the sub-directories are not loaded, no node is made: the later load reads the committed
    // row. Making one here as well would show the directory twice.
    if (DirectoriesLoaded()) {
        // Owner, group, mode and parent are read back from the stored row, since the call above
        // gave no more than a name and a parent.
        TQivDBDirectory row(session, nullptr, id);
        auto* dir = new TQivDBSelectionDirectoryObject;
        dir->SetLoading(true);
        dir->SetImageIndex(eriFolder);
        dir->SetSelectedIndex(eriFolderOpen);
        dir->SetName(row.Name());
        dir->SetDirectoryId(id);
        dir->SetParentId(row.ParentId());
        dir->SetOwner(row.Owner());
        dir->SetGroupId(row.GroupId());
        dir->SetProtectionMode(row.ProtMode());
        dir->SetExpanded(row.Expanded());
        dir->SetLoading(false);
        dir->SetParent(this);
    }
    FreeQuery();
    return id;
}

// Creates the list, fetches its row as a node and then adds AddIds, when there are any.
// AListTableId of 0 or less makes a list without a table; AddIds may be null.
TQivDBSelectionObject* TQivDBSelectionDirectoryObject::AddNewList(int AListTableId, const QStringList* AddIds)
{
    // The content must be loaded before the row is inserted. Loaded afterwards, it would bring the
    // new list along, LoadLists would skip it as present and answer null, and the assert below
    // would fail.
    CountContent();
    TOracleSession* session = GetOracleSession();
    TQivDBSelectionObject* node = nullptr;
    QivRollbackOnError(session, [&] {
        // Without a table the argument is left out of the call altogether rather than sent as 0.
        const int id = AListTableId <= 0
                           ? QivListCallNew(GetOracleSession(), QStringLiteral("liste_ny"), {QivIntArg(FDirectoryId)})
                           : QivListCallNew(GetOracleSession(), QStringLiteral("liste_ny"), {QivIntArg(FDirectoryId), QivIntArg(AListTableId)});
        node = LoadLists(kListSelect + QStringLiteral("where liste_id = :id order by liste_id desc"), id);
        QIV_ASSERT(node != nullptr);
        // Committed before the objects are added, so when Add raises the new list remains, both in
        // the database and in the tree.
        session->Commit();
        if (AddIds && !AddIds->isEmpty())
            node->Add(node->TableId(), *AddIds, nullptr);
    });
    return node;
}

// The common way of the three kinds of shortcut. A shortcut is a row in the same table as the
// lists, marked by its type, and it is owned by the session's user. Ids given as 0 and an empty
// name mean "none".
TQivDBSelectionObject* TQivDBSelectionDirectoryObject::AddShortcut(const QString& AType, int ATableId, int AListId,
                                                                   int ADirectoryId, const QString& AName)
{
    // Before the insert, for the same reason as in AddNewList: otherwise the load would bring the
    // new row and LoadLists would answer null.
    CountContent();
    TOracleSession* session = GetOracleSession();
    TQivDBSelectionObject* node = nullptr;
    QivRollbackOnError(session, [&] {
        // The arguments go by position, so their number and order must match the procedure's:
        // directory, table, name, owner, four that are left empty, type, target list and target
        // directory. AddNewList calls the same procedure with just the first one or two.
        const int id = QivListCallNew(
            session, QStringLiteral("liste_ny"),
            {QivIntArg(FDirectoryId), QivIdOrNullArg(ATableId), QivTextOrNullArg(AName), QivTextArg(QivSessionUser(session)),
             QivNullIntArg(), QivNullIntArg(), QivTextOrNullArg(QString()), QivTextOrNullArg(QString()), QivTextArg(AType),
             QivIdOrNullArg(AListId), QivIdOrNullArg(ADirectoryId)});
        node = LoadLists(kListSelect + QStringLiteral("where liste_id = :id order by liste_id desc"), id);
        session->Commit();
    });
    return node;
}

// Of table, list and directory, each kind fills one and leaves the others 0. For list 42 the call
// becomes AddShortcut(QivShortcutList, 0, 42, 0, AName).
TQivDBSelectionObject* TQivDBSelectionDirectoryObject::AddShortcutToList(int AListId, const QString& AName)
{
    return AddShortcut(QivShortcutList, 0, AListId, 0, AName);
}

TQivDBSelectionObject* TQivDBSelectionDirectoryObject::AddShortcutToDirectory(int ADirectoryId, const QString& AName)
{
    return AddShortcut(QivShortcutDirectory, 0, 0, ADirectoryId, AName);
}

TQivDBSelectionObject* TQivDBSelectionDirectoryObject::AddShortcutToSearchSchema(int ATableId, const QString& AName)
{
    return AddShortcut(QivShortcutSearchForm, ATableId, 0, 0, AName);
}

// Copies shortcuts from the directories of category STANDARDNAVIGATOR into this one. With ALoadAll
// it takes each one that is missing here; otherwise only those changed since this directory was,
// or belonging to a group the user did not have last time. Finally the user's present groups are
// remembered for the next run.
void TQivDBSelectionDirectoryObject::AppendFromStandardNavigators(bool ALoadAll)
{
    TOracleSession* session = GetOracleSession();
    TQiv_DBregister reg;
    reg.SetSession(session);
    QString sql = QStringLiteral(
        "select t1.namn namn, t1.tabell_id tabell_id, t1.snarvegtype snarvegtype, t1.snarveg_til_liste_id liste_id, "
        "t1.snarveg_til_katalog_id katalog_id from lister__liste t1, lister__katalog t2 "
        "where t1.katalog_id = t2.katalog_id and t2.katalogtype = 'STANDARDNAVIGATOR' and t1.snarvegtype is not null ");
    QString previousGroups;
    if (!ALoadAll) {
        // What the register holds is checked to be whole numbers before it is bound; anything
        // else counts as no groups known.
        QList<int> ids;
        // The ids are put together again from the parsed numbers, so spaces or other forms in the
        // stored text cannot upset the comparison in the select, which looks for exact ",id,"
        // pieces.
        if (QivParseIdList(reg.readAsString(QivNavigatorPrevGroupsKey), ids)) {
            QStringList texts;
            for (int id : ids)
                texts << QString::number(id);
            previousGroups = texts.join(QLatin1Char(','));
        }
        // The commas around both sides make whole ids match. With the groups "3,17" the text
        // searched is ",3,17,": group 17 is found at position 3 and is known, while ",7," is not
        // found, gives 0 and counts as new. With no groups remembered, the time of change alone
        // decides.
        sql += QStringLiteral("and (t1.endra > :navigator_changed or (:prev_groups is not null and "
                              "instr(',' || :prev_groups || ',', ',' || t1.gruppe_id || ',') = 0)) ");
    }
    // Tables and targets compared null-safe: a shortcut without a table is found again.
    sql += QStringLiteral(
        "and not exists (select liste_id from lister__liste t3 where t3.katalog_id = :navigator and "
        "(t3.tabell_id = t1.tabell_id or (t3.tabell_id is null and t1.tabell_id is null)) and "
        "t3.snarvegtype = t1.snarvegtype and "
        "(t3.snarveg_til_liste_id = t1.snarveg_til_liste_id or "
        "(t3.snarveg_til_liste_id is null and t1.snarveg_til_liste_id is null)) and "
        "(t3.snarveg_til_katalog_id = t1.snarveg_til_katalog_id or "
        "(t3.snarveg_til_katalog_id is null and t1.snarveg_til_katalog_id is null))) "
        "order by t1.tabell_id, t1.snarvegtype, t1.snarveg_til_liste_id, t1.snarveg_til_katalog_id");
    TOracleQuery q;
    q.SetSession(session);
    q.SetSQL(sql);
    q.DeclareVariable(QStringLiteral("navigator"), otInteger);
    q.SetVariable(QStringLiteral("navigator"), FDirectoryId);
    // These two variables exist in the select only when the extra condition was added, so they are
    // declared under the same test.
    if (!ALoadAll) {
        q.DeclareVariable(QStringLiteral("navigator_changed"), otDate);
        q.SetVariable(QStringLiteral("navigator_changed"), FModified);
        q.DeclareVariable(QStringLiteral("prev_groups"), otString);
        // Bound as null when no groups are known, which is what "is not null" in the select tests
        // for.
        q.SetVariable(QStringLiteral("prev_groups"), previousGroups.isEmpty() ? QVariant() : QVariant(previousGroups));
    }
    q.Execute();
    struct TRow {
        QString Name, Type;
        int Table, List, Directory;
    };
    // The rows are read to the end before the first shortcut is made, because each shortcut
    // inserts and commits on this same session.
    QList<TRow> rows;
    for (; !q.Eof(); q.Next())
        rows << TRow{q.FieldAsString(QStringLiteral("NAMN")), q.FieldAsString(QStringLiteral("SNARVEGTYPE")), IntOf(&q, "TABELL_ID"),
                     IntOf(&q, "LISTE_ID"), IntOf(&q, "KATALOG_ID")};
    const TRow* previous = nullptr;
    // Two standard directories may hold the same shortcut. The select orders by the four values
    // compared here, so equal ones stand next to each other and looking at the previous row is
    // enough. The first one's name is used.
    for (const TRow& row : rows) {
        if (previous && previous->Table == row.Table && previous->Type == row.Type && previous->List == row.List &&
            previous->Directory == row.Directory)
            continue;
        previous = &row;
        if (row.Type == QivShortcutSearchForm)
            AddShortcutToSearchSchema(row.Table, row.Name);
        else if (row.Type == QivShortcutList)
            AddShortcutToList(row.List, row.Name);
        else if (row.Type == QivShortcutDirectory)
            AddShortcutToDirectory(row.Directory, row.Name);
    }
    // Remembered after the shortcuts are made: if one of them fails, the old groups stay in the
    // register and the next run tries again. The ids are stored with commas between them, the form
    // read back above.
    QStringList groups;
    q.Clear();
    q.SetSQL(QStringLiteral("select gruppe_id from lister__brukar_gruppe where usr = user order by gruppe_id"));
    for (q.Execute(); !q.Eof(); q.Next())
        groups << q.FieldAsString(0);
    QivRollbackOnError(session, [&] {
        reg.writeAsString(QivNavigatorPrevGroupsKey, groups.join(QLatin1Char(',')));
        session->Commit();
    });
    FQuery.reset();
}

void TQivDBSelectionDirectoryObject::EditProperties()
{
    QivEditDirectoryProperties(this);
}

void TQivDBSelectionDirectoryObject::DoOperation(QObject* Sender, TQivDirectoryOperation* Operation)
{
    TQivDirectoryObject::DoOperation(Sender, Operation);
    if (Operation->Name() == QivDirectoryOperationProperties)
        EditProperties();
}

// The procedure takes the whole branch, so one call and one commit cover everything below the
// directory. As with a list, Allow turns true after the commit and the caller then removes the
// node.
void TQivDBSelectionDirectoryObject::DoDelete(bool& Allow)
{
    Allow = false;
    // The delete takes every list below the directory: ask as the list's own delete does.
    if (!QivAskOkCancel(QStringLiteral("Slett katalogen med underkatalogar og lister?")))
        return;
    TOracleSession* session = GetOracleSession();
    QivRollbackOnError(session, [&] {
        QivListCall(GetOracleSession(), QStringLiteral("katalog_slett"), {QivIntArg(FDirectoryId)});
        session->Commit();
    });
    Allow = true;
}

namespace {

bool IsListDirectory(TQivDirectoryContentObject* ANode)
{
    return dynamic_cast<TQivDBSelectionDirectoryObject*>(ANode) != nullptr;
}

// Whether a dragged list or directory may leave where it stands.
bool Movable(TQivDirectoryContentObject* ANode)
{
    // A move changes two places, so the user must be able to write both to the directory it leaves
    // and to the node itself. Reports answer false here; GetDropOperations offers them the move
    // without asking this function.
    auto* parent = dynamic_cast<TQivDBSelectionDirectoryObject*>(ANode->Parent());
    if (!parent || !parent->Writeable())
        return false;
    if (auto* dir = dynamic_cast<TQivDBSelectionDirectoryObject*>(ANode))
        return dir->Writeable();
    if (auto* list = dynamic_cast<TQivDBSelectionObject*>(ANode))
        return list->Writeable();
    return false;
}

} // namespace

// While dragging, the nodes come as handles, and one unsuitable node refuses the whole drag. Rows
// from a table are accepted whatever the table, since they become a new list.
bool TQivDBSelectionDirectoryObject::HandlesDraggedObjects(QObject* AnObject, TQivShiftState)
{
    if (!Writeable())
        return false;
    if (auto* drag = qobject_cast<TQivDirectoryObjectDragObject*>(AnObject)) {
        for (const QivRef<IQivDirectoryContentObject>& handle : drag->Objects()) {
            TQivDirectoryContentObject* node = QivLiveObject(handle);
            // A handle whose node has been deleted gives null. A node that already stands here has
            // nowhere to go.
            if (!node || node->Parent() == this)
                return false;
            const bool known = IsListDirectory(node) || dynamic_cast<TQivDBSelectionObject*>(node) ||
                               dynamic_cast<TQivDBReportObject*>(node) ||
                               dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(node);
            if (!known)
                return false;
            // A directory dropped somewhere below itself would cut the branch off from the tree,
            // as each would be the other's ancestor.
            if (node->IsDirectory() && IsDescendantOf(node))
                return false;
        }
        return true;
    }
    return qobject_cast<TQivTableObjectsDragObject*>(AnObject) != nullptr;
}

// For table rows the choice is a new list; for nodes it is what can be done with each one of them.
// A mixed drop therefore shows the operations that the kinds have in common.
void TQivDBSelectionDirectoryObject::GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject,
                                                       TQivShiftState)
{
    if (auto* drag = qobject_cast<TQivTableObjectsDragObject*>(AnObject)) {
        TQivMetaData_Table* source = drag->SourceTable();
        ADropOperations->Add(QivExplorerMenuCreateNewList, QStringLiteral("Ny liste"), true, source ? source->ID() : 0);
        return;
    }
    auto* nodes = qobject_cast<TQivDirectoryContentObjectList*>(AnObject);
    if (!nodes || !Writeable())
        return;
    // The first node's set is the starting point and the following ones narrow it down, since
    // narrowing an empty list would give nothing. A movable list (move, shortcut) dropped with a
    // report (move) leaves just the move.
    bool firstSet = true;
    for (TQivDirectoryContentObject* node : nodes->List()) {
        TQivDirectoryOperations set;
        // Moving a directory below itself is impossible, but a shortcut to it there does no harm,
        // so that alone is offered.
        if (node->IsDirectory() && IsDescendantOf(node)) {
            set.Add(QivDirectoryOperationShortcut, QStringLiteral("Lag snarvei"));
        } else if (dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(node)) {
            set.Add(QivDirectoryOperationShortcut, QStringLiteral("Lag snarvei"));
        } else if (IsListDirectory(node) || dynamic_cast<TQivDBSelectionObject*>(node)) {
            if (Movable(node))
                set.Add(QivDirectoryOperationMove, QStringLiteral("Flytt"));
            set.Add(QivDirectoryOperationShortcut, QStringLiteral("Lag snarvei"));
        } else if (dynamic_cast<TQivDBReportObject*>(node)) {
            set.Add(QivDirectoryOperationMove, QStringLiteral("Flytt"));
        }
        if (firstSet) {
            set.AssignTo(ADropOperations);
            firstSet = false;
        } else {
            ADropOperations->IntersectWith(set);
        }
    }
}

// Carries out the operation chosen from GetDropOperations. The right to write is tested again; a
// directory without it ignores the drop. An operation name not known here raises.
void TQivDBSelectionDirectoryObject::DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation, QObject* ADroppedObject)
{
    TQivDirectoryObject::DoDropOperation(Sender, Operation, ADroppedObject);
    if (!Writeable())
        return;
    const QString name = Operation->Name();
    if (name == QivExplorerMenuCreateNewList) {
        auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ADroppedObject);
        if (!drag)
            throw Exception(QivUnknownOperationText);
        TQivMetaData_Table* source = drag->SourceTable();
        const QStringList ids = drag->ObjectIDs();
        AddNewList(source ? source->ID() : 0, &ids);
        drag->SetAddedToList(true);
        return;
    }
    auto* nodes = qobject_cast<TQivDirectoryContentObjectList*>(ADroppedObject);
    if (name == QivDirectoryOperationShortcut) {
        if (!nodes)
            return;
        // Each shortcut commits on its own, so when a node of an unknown kind raises, the
        // shortcuts made before it remain.
        for (TQivDirectoryContentObject* node : nodes->List()) {
            if (auto* list = dynamic_cast<TQivDBSelectionObject*>(node))
                AddShortcutToList(list->ListId(), QString());
            else if (auto* dir = dynamic_cast<TQivDBSelectionDirectoryObject*>(node))
                AddShortcutToDirectory(dir->DirectoryId(), QString());
            else if (auto* source = dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(node))
                AddShortcutToSearchSchema(source->TableId(), QString());
            else
                throw Exception(QivUnknownObjectTypeText);
        }
        return;
    }
    if (name == QivDirectoryOperationMove) {
        if (!nodes)
            return;
        // Loaded first: what is moved here is then added once, by hand.
        CountDirectories();
        CountContent();
        TOracleSession* session = GetOracleSession();
        // A copy of the list, so that hanging the nodes up elsewhere cannot disturb the loop.
        const QList<TQivDirectoryContentObject*> dropped = nodes->List();
        QivRollbackOnError(session, [&] {
            for (TQivDirectoryContentObject* node : dropped) {
                // The three kinds store their move differently: a list's waits for the commit
                // below, a directory's is committed at once by Stamp, and a report's is committed
                // on its own session. A rollback here therefore reaches the lists changed since
                // the last commit.
                if (auto* list = dynamic_cast<TQivDBSelectionObject*>(node))
                    list->SetDirectoryId(FDirectoryId);
                else if (auto* dir = dynamic_cast<TQivDBSelectionDirectoryObject*>(node))
                    dir->SetParentId(FDirectoryId);
                else if (auto* report = dynamic_cast<TQivDBReportObject*>(node))
                    report->SetDirectoryId(FDirectoryId);
                else
                    throw Exception(QivUnknownObjectTypeText);
                // After the database call, so a node whose change was refused keeps its old place
                // in the tree.
                node->SetParent(this);
            }
            // A move by drop is the user's whole change: the moved lists are committed.
            session->Commit();
        });
        return;
    }
    throw Exception(QivUnknownOperationText);
}

// ---------------------------------------------------------------------------------------------
// TQivDBDirectoryContentController

TQivDBDirectoryContentController::TQivDBDirectoryContentController()
{
    // The second and third columns correspond to the two sub-items that the nodes fill: the table
    // or kind at index 0 and the owner at index 1.
    Columns()->Add(QStringLiteral("Navn"), 260);
    Columns()->Add(QStringLiteral("Type"), 160);
    Columns()->Add(QStringLiteral("Eier"), 120);
}

// Adds the entries for new directories and lists to the base class's operations, once per
// controller. The flag is set only after the directory has proved writeable, so a call made for
// one the user cannot write to does not use up the chance.
TQivDirectoryOperations* TQivDBDirectoryContentController::GetCreateOperations()
{
    TQivDirectoryOperations* ops = TQivDirectoryContentController::GetCreateOperations();
    if (FCreateOperationsBuilt)
        return ops;
    auto* dir = dynamic_cast<TQivDBSelectionDirectoryObject*>(CurrentDirectory());
    if (!dir || !dir->Writeable())
        return ops;
    FCreateOperationsBuilt = true;
    ops->Add(QivExplorerMenuCreateDirectory, QStringLiteral("Ny katalog"));
    ops->Add(QivDirectoryOperationShortcut, QStringLiteral("Ny snarvei"))->SetEnabled(false);
    ops->Add(QStringLiteral("Splitter"), QStringLiteral("-"));
    TQIV_MetaController* controller = dir->MetaController();
    if (const QivRef<IQIVMetaData> metaData = controller ? controller->MetaData() : nullptr) {
        for (int i = 0; i < metaData->GetTableCount(); ++i) {
            TQivMetaData_Table* table = metaData->GetTable(i);
            // Tables of other types are left out of the menu of new lists.
            if (table->TableType() != ttStandard)
                continue;
            // The table's id makes the name unique, as in a name ending in "_12" for table 12, and
            // the test below keeps it from being added twice. DoOperation recognises the entry by
            // the beginning of the name and takes the table from the tag.
            const QString name = QivExplorerMenuCreateNewList + QLatin1Char('_') + QString::number(table->ID());
            if (ops->IndexOf(name) < 0)
                ops->Add(name, table->DisplayName(), false, table->ID());
        }
    }
    return ops;
}

// Lists and directories may be renamed in place when they are writeable; reports, tools and data
// sources never, as far as this class decides.
void TQivDBDirectoryContentController::CanEditObject(TQivDirectoryContentObject* AObject, bool& Allow)
{
    if (auto* list = dynamic_cast<TQivDBSelectionObject*>(AObject))
        Allow = list->Writeable();
    else if (auto* dir = dynamic_cast<TQivDBSelectionDirectoryObject*>(AObject))
        Allow = dir->Writeable();
    else
        Allow = false;
    // Called last with the answer worked out above, so the base class may still change it.
    TQivDirectoryContentController::CanEditObject(AObject, Allow);
}

// Tests the current directory again, since it need not be the one the operations were built for.
// The plain name for a new list and the names with a table id share a beginning, and the tag tells
// which table is meant.
void TQivDBDirectoryContentController::DoOperation(QObject* Sender, TQivDirectoryOperation* Operation)
{
    TQivDirectoryContentController::DoOperation(Sender, Operation);
    auto* dir = dynamic_cast<TQivDBSelectionDirectoryObject*>(CurrentDirectory());
    if (!dir || !dir->Writeable())
        return;
    if (Operation->Name() == QivExplorerMenuCreateDirectory)
        dir->AddNewDirectory();
    else if (Operation->Name().startsWith(QivExplorerMenuCreateNewList))
        dir->AddNewList(Operation->Tag(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// TQivDBSelectionRootDirectoryObject

TQivDBSelectionRootDirectoryObject::TQivDBSelectionRootDirectoryObject()
    : FOracleQuery(std::make_unique<TOracleQuery>())
{
    SetCaption(QStringLiteral("Utvalg"));
    // The fields are written directly. The setters would take this for a change by the user and
    // try to store it, and at this point there is no session.
    FName = QStringLiteral("Utvalg");
    FDirectoryId = 0;
    // Only exploring: nothing to delete or edit.
    TQivDirectoryOperations* ops = OperationList();
    while (ops->Count() > 1)
        ops->Remove(ops->Items(ops->Count() - 1));
}

TQivDBSelectionRootDirectoryObject::~TQivDBSelectionRootDirectoryObject() = default;

// The root has a query of its own for its searches, apart from the one that the loads share, so a
// search cannot clear a select that a load is reading.
void TQivDBSelectionRootDirectoryObject::SetOracleSession(TOracleSession* AValue)
{
    FOracleSession = AValue;
    FOracleQuery->SetSession(AValue);
}

void TQivDBSelectionRootDirectoryObject::DoLoadDirectories(bool& Success)
{
    Success = false;
    // The top level comes from a select without :id, hence -1. Its directories need not be direct
    // children of id 0, which GetDirectoryFromId has to allow for.
    LoadDirectoryRows(kDirectoryColumns + QStringLiteral("from lister__rotkatalogar order by forelder_id desc"), -1, eriShared,
                      eriSharedOpen);
    Success = true;
}

void TQivDBSelectionRootDirectoryObject::DoLoadContent(bool& Success)
{
    TQivDBSelectionDirectoryObject::DoLoadContent(Success);
}

// Finds the node of a directory anywhere in the tree, loading the directories on the way. The
// database gives the path as ids with "#" between them, the wanted directory first and the root
// last. Null when there is no path, when it ends in another root, or when a step cannot be found.
TQivDBSelectionDirectoryObject* TQivDBSelectionRootDirectoryObject::GetDirectoryFromId(int ADirectoryId)
{
    const QString path = QivListCallFunction(FOracleSession, QStringLiteral("katalog_sti"), ADirectoryId, otString).toString();
    const QStringList items = path.split(QLatin1Char('#'), Qt::SkipEmptyParts);
    if (items.isEmpty())
        return nullptr;
    if (QivStrictId(items.last()) != FDirectoryId)
        return nullptr;
    TQivDBSelectionDirectoryObject* node = this;
    // Goes from the root's end of the path towards the wanted directory and steps down at each id
    // found among the children. An id that is not found is passed over and the search stays where
    // it is.
    const auto walk = [&](int AFrom) {
        for (int i = AFrom; i >= 0; --i) {
            const int id = QivStrictId(items.at(i));
            node->CountDirectories();
            for (int d = 0; d < node->LoadedDirectoryCount(); ++d) {
                auto* sub = dynamic_cast<TQivDBSelectionDirectoryObject*>(node->Directory(d));
                if (sub && sub->DirectoryId() == id) {
                    node = sub;
                    break;
                }
            }
            if (node->DirectoryId() == ADirectoryId)
                return;
        }
    };
    // The id next to the root's may be missing from the tree, so it is first left out. For
    // "57#31#4#0" the walk starts at index 1 and looks for 31 directly below the root, then for 57
    // below that.
    if (items.size() > 2)
        walk(int(items.size()) - 3);
    // When that did not reach the directory, the walk is repeated with the id that was left out:
    // for "31#4#0" where the root shows 4, it starts at index 1, finds 4 and then 31 below it. It
    // goes on from wherever the first walk ended.
    if (node->DirectoryId() != ADirectoryId && items.size() > 1)
        walk(int(items.size()) - 2);
    return node->DirectoryId() == ADirectoryId ? node : nullptr;
}

// Asks the database which directory holds the list, walks to that directory and searches its
// content. Null when the list has no directory or the directory cannot be reached.
TQivDBSelectionObject* TQivDBSelectionRootDirectoryObject::GetSelectionObjectFromId(int AListId)
{
    const int dirId = int(TOracleQuery::VariantToInteger(QivListCallFunction(FOracleSession, QStringLiteral("liste_katalog"), AListId, otString)));
    if (dirId <= 0)
        return nullptr;
    TQivDBSelectionDirectoryObject* dir = GetDirectoryFromId(dirId);
    return dir ? dir->FindList(AListId) : nullptr;
}

// The ids are read to the end before the tree is walked, since the walk runs selects of its own.
// When the user has several top directories, the answer is that of the last one.
TQivDBSelectionDirectoryObject* TQivDBSelectionRootDirectoryObject::GetHomeDirectory()
{
    QList<int> ids;
    FOracleQuery->Clear();
    FOracleQuery->SetSQL(QStringLiteral("select katalog_id from lister__rotkatalogar where usr = user"));
    for (FOracleQuery->Execute(); !FOracleQuery->Eof(); FOracleQuery->Next())
        ids << int(FOracleQuery->FieldAsInteger(0));
    TQivDBSelectionDirectoryObject* result = nullptr;
    for (int id : ids)
        result = GetDirectoryFromId(id);
    return result;
}

// Looks among the connected user's own directories, as "usr = user" compares with Oracle's current
// user. With several, the first row is used and the user is warned. AFound tells that a row exists
// even when its node could not be reached.
TQivDBSelectionDirectoryObject* TQivDBSelectionRootDirectoryObject::FindByCategory(const QString& ACategory,
                                                                                   const QString& ADuplicateMessage, bool& AFound)
{
    QList<int> ids;
    FOracleQuery->Clear();
    FOracleQuery->SetSQL(QStringLiteral("select katalog_id from lister__katalog where katalogtype = :category and usr = user"));
    FOracleQuery->DeclareVariable(QStringLiteral("category"), otString);
    FOracleQuery->SetVariable(QStringLiteral("category"), ACategory);
    for (FOracleQuery->Execute(); !FOracleQuery->Eof(); FOracleQuery->Next())
        ids << int(FOracleQuery->FieldAsInteger(0));
    AFound = !ids.isEmpty();
    TQivDBSelectionDirectoryObject* result = ids.isEmpty() ? nullptr : GetDirectoryFromId(ids.first());
    if (ids.size() > 1)
        QivShowMessage(ADuplicateMessage, mtWarning);
    return result;
}

// Answers the user's navigator directory and brings it up to date. The first time it is made below
// the home directory and given every standard shortcut; after that only new ones are added.
// Without a home directory there is nowhere to put it, and an error is raised.
TQivDBSelectionDirectoryObject* TQivDBSelectionRootDirectoryObject::GetNavigatorDirectory()
{
    bool found = false;
    TQivDBSelectionDirectoryObject* navigator =
        FindByCategory(QivCategoryNavigator, QStringLiteral("Flere kataloger er definert som navigator-katalog. Har valgt den første"),
                       found);
    if (navigator) {
        navigator->AppendFromStandardNavigators(false);
        return navigator;
    }
    TQivDBSelectionDirectoryObject* home = GetHomeDirectory();
    if (!home)
        throw Exception(QivNoHomeDirectoryText);
    // AddNewDirectory commits the row before the search, so GetDirectoryFromId finds its path and
    // node in the usual way.
    navigator = GetDirectoryFromId(home->AddNewDirectory());
    QIV_ASSERT(navigator != nullptr);
    navigator->SetName(QStringLiteral("Navigator"));
    // From here on FindByCategory finds the directory. The category is set and committed before
    // the shortcuts are copied, so a failure in the copying does not lead to a second navigator
    // next time.
    navigator->SetDirectoryCategory(QivCategoryNavigator);
    navigator->AppendFromStandardNavigators(true);
    return navigator;
}

// Works like GetNavigatorDirectory, with the new directory placed below the navigator. Asking for
// it the first time may therefore create both.
TQivDBSelectionDirectoryObject* TQivDBSelectionRootDirectoryObject::GetLastAccessedDirectory()
{
    bool found = false;
    TQivDBSelectionDirectoryObject* last = FindByCategory(
        QivCategoryLastAccessed, QStringLiteral("Flere kataloger er definert som sist-aksessert-katalog. Har valgt den første"), found);
    if (last)
        return last;
    TQivDBSelectionDirectoryObject* navigator = GetNavigatorDirectory();
    last = GetDirectoryFromId(navigator->AddNewDirectory());
    QIV_ASSERT(last != nullptr);
    last->SetName(QStringLiteral("Sist brukt"));
    last->SetDirectoryCategory(QivCategoryLastAccessed);
    return last;
}

// ---------------------------------------------------------------------------------------------
// TQivDBRootDirectoryObject

namespace {

// A static inside a function is made on its first use, so pictures can be set from the start-up
// code of another source without depending on the order in which statics are initialised.
TQivExplorerRootPictures& RootPictures()
{
    static TQivExplorerRootPictures pictures;
    return pictures;
}

// Adds exactly QivExplorerRootImageCount pictures whatever the drawing function gives. The nodes
// refer to pictures by index, so a missing one must still take up its place.
void DrawRootImages(TImageList* AList)
{
    const int size = AList->Width();
    const QList<QPixmap> drawn = RootPictures() ? RootPictures()(size) : QList<QPixmap>();
    for (int i = 0; i < QivExplorerRootImageCount; ++i) {
        // value(i) answers a null pixmap beyond the end of the list; that and a picture that could
        // not be drawn are both replaced by a transparent one.
        QPixmap pixmap = drawn.value(i);
        if (pixmap.isNull()) {
            pixmap = QPixmap(size, size);
            pixmap.fill(Qt::transparent);
        }
        AList->Add(pixmap, QBitmap());
    }
}

// The pictures of the root list, drawn once per size and run.
void FillRootImages(TImageList* AList)
{
    // Kept for the whole run and shared by all root nodes: widths up to 16 use the small set,
    // others the large. A set is drawn when first needed, so pictures set after that do not change
    // it.
    static TImageList small(16, 16), large(32, 32);
    TImageList& made = AList->Width() <= 16 ? small : large;
    if (made.Count() == 0)
        DrawRootImages(&made);
    for (int i = 0; i < made.Count(); ++i)
        AList->Add(made.GetBitmap(i), made.GetMask(i));
}

} // namespace

// Must be called before the first root node is made to have an effect. The constant result lets
// the call stand as the initial value of a static variable.
bool QivSetExplorerRootPictures(TQivExplorerRootPictures APictures)
{
    RootPictures() = std::move(APictures);
    return true;
}

// The controller and the session are kept as given, for the children to be made later. The node
// has image lists of its own, which it and its children point at.
TQivDBRootDirectoryObject::TQivDBRootDirectoryObject(TQIV_MetaController* AMetaController, TOracleSession* AOracleSession)
    : FMetaController(AMetaController), FOracleSession(AOracleSession)
{
    FillRootImages(&FSmallImages);
    FillRootImages(&FLargeImages);
    SetSmallImages(&FSmallImages);
    SetLargeImages(&FLargeImages);
    SetImageIndex(eriRoot);
    SetSelectedIndex(eriRoot);
    SetCaption(QGuiApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Kolvane") : QGuiApplication::applicationDisplayName());
    SubItems() << QString() << QString();
    RegisterControllerClass(QivControllerClass<TQivDBDirectoryContentController>());
    OperationList()->Add(QivDirectoryOperationExplore, QStringLiteral("Åpne"), true);
}

// Takes the children from the end. The loop relies on each deleted child leaving the parent's
// list, which is what brings the count down to 0.
TQivDBRootDirectoryObject::~TQivDBRootDirectoryObject()
{
    // The children go while the image lists they point at still exist.
    while (LoadedDirectoryCount() > 0)
        delete Directory(LoadedDirectoryCount() - 1);
}

// The three branches are made in code, without a select. Each is given the controller here because
// the search upward in its nodes looks for its own kind of directory and would not reach this
// root.
void TQivDBRootDirectoryObject::DoLoadDirectories(bool& Success)
{
    auto* sources = new TQivDBSearchSystemDirectoryObject;
    sources->SetMetaController(FMetaController);
    if (FMetaController && FMetaController->MetaData())
        sources->SetTableCategory(FMetaController->MetaData()->GetTopLevelTableCategory());
    sources->SetImageIndex(eriDataSources);
    sources->SetSelectedIndex(eriDataSources);
    sources->SetOverlayIndex(1);
    // After SetTableCategory, which puts the category's name in the caption; in the other order
    // that name would replace this one.
    sources->SetCaption(QStringLiteral("Datakilder"));
    sources->SetParent(this);

    auto* selection = new TQivDBSelectionRootDirectoryObject;
    selection->SetMetaController(FMetaController);
    // The session too must be set on this node: the directories below end their search for it
    // here.
    selection->SetOracleSession(FOracleSession);
    selection->SetImageIndex(eriSelection);
    selection->SetSelectedIndex(eriSelection);
    selection->SetOverlayIndex(0);
    selection->SetParent(this);

    auto* tools = new TQivDBToolsDirectoryObject(FMetaController);
    tools->SetImageIndex(eriSelection);
    tools->SetSelectedIndex(eriSelection);
    tools->SetParent(this);
    Success = true;
}

// Loads the branches when necessary, so Home, Navigator and LastAccessed can be called on a tree
// that has not been opened yet; they answer null when this does.
TQivDBSelectionRootDirectoryObject* TQivDBRootDirectoryObject::SelectionRoot()
{
    CountDirectories();
    for (int i = 0; i < LoadedDirectoryCount(); ++i)
        if (auto* root = dynamic_cast<TQivDBSelectionRootDirectoryObject*>(Directory(i)))
            return root;
    return nullptr;
}

TQivDBSelectionDirectoryObject* TQivDBRootDirectoryObject::Home()
{
    TQivDBSelectionRootDirectoryObject* root = SelectionRoot();
    return root ? root->GetHomeDirectory() : nullptr;
}

TQivDBSelectionDirectoryObject* TQivDBRootDirectoryObject::Navigator()
{
    TQivDBSelectionRootDirectoryObject* root = SelectionRoot();
    return root ? root->GetNavigatorDirectory() : nullptr;
}

TQivDBSelectionDirectoryObject* TQivDBRootDirectoryObject::LastAccessed()
{
    TQivDBSelectionRootDirectoryObject* root = SelectionRoot();
    return root ? root->GetLastAccessedDirectory() : nullptr;
}

// Null when the node does not hang below an explorer root, for instance in a tree of its own;
// LoadLists then keeps the tables' pictures.
TImageList* QivExplorerRootSmallImages(TQivDirectoryContentObject* ANode)
{
    auto* root = ANode ? dynamic_cast<TQivDBRootDirectoryObject*>(ANode->GetRootNode()) : nullptr;
    return root ? root->RootSmallImages() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Data sources

TQivDBSearchSystemDirectoryObject::TQivDBSearchSystemDirectoryObject()
{
    RegisterControllerClass(QivControllerClass<TQivDBDirectoryContentController>());
    SubItems() << QString() << QString();
    OperationList()->Add(QivDirectoryOperationExplore, QStringLiteral("Åpne"), true);
}

// The controller is set on the topmost data source directory; those below have none of their own
// and ask upward.
TQIV_MetaController* TQivDBSearchSystemDirectoryObject::MetaController() const
{
    if (FMetaController)
        return FMetaController;
    auto* parent = dynamic_cast<TQivDBSearchSystemDirectoryObject*>(Parent());
    return parent ? parent->MetaController() : nullptr;
}

// The category is not owned. Null clears it but leaves the caption, and the loads below then make
// nothing.
void TQivDBSearchSystemDirectoryObject::SetTableCategory(TQivMetaData_TableCategory* AValue)
{
    FTableCategory = AValue;
    if (AValue)
        SetCaption(AValue->Name);
}

void TQivDBSearchSystemDirectoryObject::DoLoadDirectories(bool& Success)
{
    Success = false;
    if (!FTableCategory || !FTableCategory->HasTables_Recursive())
        return;
    // A category without tables at any level would be an empty folder, so it is left out. Success
    // turns true only when at least one folder was made.
    for (TQivMetaData_TableCategory* sub : FTableCategory->SubCategories) {
        if (!sub->HasTables_Recursive())
            continue;
        auto* dir = new TQivDBSearchSystemDirectoryObject;
        dir->SetTableCategory(sub);
        dir->SetImageIndex(eriFolder);
        dir->SetSelectedIndex(eriFolderOpen);
        dir->SetParent(this);
        Success = true;
    }
}

void TQivDBSearchSystemDirectoryObject::DoLoadContent(bool& Success)
{
    Success = false;
    if (!FTableCategory)
        return;
    TQIV_MetaController* controller = MetaController();
    TImageList* small = controller ? controller->SmallImages() : nullptr;
    TImageList* large = controller ? controller->LargeImages() : nullptr;
    // Goes from the last table to the first, in line with the descending order of the selects that
    // load lists and directories.
    for (int i = FTableCategory->TableCount() - 1; i >= 0; --i) {
        TQivMetaData_Table* table = FTableCategory->GetTable(i);
        auto* node = new TQivDBSearchSystemDirectoryContentObject;
        node->SetParent(this);
        node->SetTableId(table->ID());
        node->SetSmallImages(small);
        node->SetLargeImages(large);
        node->SetImageIndex(table->ImageIndex());
        node->SetCaption(table->DisplayName());
        Success = true;
    }
}

TQivDBSearchSystemDirectoryContentObject::TQivDBSearchSystemDirectoryContentObject()
{
    SubItems() << QString() << QString();
    OperationList()->Add(QivDirectoryOperationOpen, QStringLiteral("Åpne"), true);
    OperationList()->Add(QivDirectoryOperationOpenNew, QStringLiteral("Åpne ny"));
}

void TQivDBSearchSystemDirectoryContentObject::SetTableId(int AValue)
{
    FTableId = AValue;
    // The same text for each data source: the caption already names the table, so this column
    // shows the kind instead.
    SubItems()[0] = QStringLiteral("Datakilder");
}

TQIV_MetaController* TQivDBSearchSystemDirectoryContentObject::MetaController() const
{
    auto* parent = dynamic_cast<TQivDBSearchSystemDirectoryObject*>(Parent());
    return parent ? parent->MetaController() : nullptr;
}

// Rows can be dropped for two reasons: they are of this same table and can be shown in its form,
// or the metadata has an operation from those rows to this table. The first is tested before the
// second, as it needs no metadata.
bool TQivDBSearchSystemDirectoryContentObject::HandlesDraggedObjects(QObject* AnObject, TQivShiftState)
{
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(AnObject);
    if (!drag)
        return false;
    TQivMetaData_Table* source = drag->SourceTable();
    if (!drag->ObjectIDs().isEmpty() && source && source->ID() == FTableId)
        return true;
    TQIV_MetaController* controller = MetaController();
    const QivRef<IQIVMetaData> metaData = controller ? controller->MetaData() : nullptr;
    const QivRef<IQivOperationSystem> system = metaData ? metaData->GetOperationSystem() : nullptr;
    if (!system || !system->GetAllOperations())
        return false;
    auto objects = std::make_shared<TQivTableObjectIterator_DragObjectWrapper>(drag);
    return system->GetAllOperations()->HasOperationsFor(objects, otRowsToTable, TableOf(controller, FTableId));
}

// Offers to show the rows and then adds the metadata's operations for them. The prefix in the name
// lets DoDropOperation tell these from its own, and the tag carries the id by which the operation
// is found again.
void TQivDBSearchSystemDirectoryContentObject::GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject,
                                                                 TQivShiftState)
{
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(AnObject);
    if (!drag)
        return;
    ADropOperations->Add(QivExplorerMenuBrowseTableObjects, QStringLiteral("Vis objekter i søkeskjema"));
    TQIV_MetaController* controller = MetaController();
    const QivRef<IQIVMetaData> metaData = controller ? controller->MetaData() : nullptr;
    const QivRef<IQivOperationSystem> system = metaData ? metaData->GetOperationSystem() : nullptr;
    if (!system || !system->GetAllOperations())
        return;
    // Filled by ListOperationsFor; the assert catches a call that left it empty-handed, while a
    // list with no operations is fine.
    QivRef<IQivOperations> list;
    auto objects = std::make_shared<TQivTableObjectIterator_DragObjectWrapper>(drag);
    system->GetAllOperations()->ListOperationsFor(objects, nullptr, list, otRowsToTable, TableOf(controller, FTableId));
    QIV_ASSERT(list != nullptr);
    for (int i = 0; i < list->Count(); ++i) {
        const QivRef<IQivOperation> op = list->GetItem(i);
        ADropOperations->Add(QivExplorerMetaDataOperationPrefix + op->GetName(), op->GetCaption(), false, op->GetInternalID());
    }
}

void TQivDBSearchSystemDirectoryContentObject::DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation,
                                                               QObject* ADroppedObject)
{
    TQivDirectoryContentObject::DoDropOperation(Sender, Operation, ADroppedObject);
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ADroppedObject);
    if (!drag)
        return;
    TQIV_MetaController* controller = MetaController();
    TQivMetaData_Table* source = drag->SourceTable();
    if (Operation->Name() == QivExplorerMenuBrowseTableObjects) {
        // Showing makes sense only for rows of this table, so a drop of others ends here without a
        // message.
        if (!controller || !source || source->ID() != FTableId)
            return;
        auto arguments = std::make_shared<TQivBrowseTableArguments>(TableOf(controller, FTableId), nullptr);
        controller->BrowseTable(arguments);
        // Set by BrowseTable when a window was opened; without one there is nothing to show the
        // rows in.
        if (arguments->Browser)
            arguments->Browser->BrowseObjects(drag->ObjectIDs());
    } else if (Operation->Name().startsWith(QivExplorerMetaDataOperationPrefix)) {
        const QivRef<IQIVMetaData> metaData = controller ? controller->MetaData() : nullptr;
        const QivRef<IQivOperationSystem> system = metaData ? metaData->GetOperationSystem() : nullptr;
        const QivRef<IQivOperation> op =
            system && system->GetAllOperations() ? system->GetAllOperations()->FindByInternalID(Operation->Tag()) : nullptr;
        // The operation was found when the menu was built, so not finding it now is an internal
        // error rather than something the user did.
        if (!op)
            QivRaiseInternalError(QStringLiteral("Klarte ikke finne operasjon med intern-ID=%1").arg(Operation->Tag()),
                                  QStringLiteral("TQivDBSearchSystemDirectoryContentObject.HandleOperationPopupMenuClick"));
        op->ConfirmAndExecute(std::make_shared<TQivTableObjectIterator_DragObjectWrapper>(drag), nullptr, otRowsToTable);
    }
}

// ---------------------------------------------------------------------------------------------
// Reports

TQivDBReportObject::TQivDBReportObject()
{
    SubItems() << QStringLiteral("Rapport") << QString();
    TQivDirectoryOperations* ops = OperationList();
    ops->Add(QivDirectoryOperationOpen, QStringLiteral("Åpne"), true);
    ops->Add(QString(), QStringLiteral("-"));
    ops->Add(QivDirectoryOperationProperties, QStringLiteral("&Eigenskapar"));
    ops->Add(QString(), QStringLiteral("-"));
    ops->Add(QivDirectoryOperationDelete, QStringLiteral("&Slett"));
}

TQIV_MetaController* TQivDBReportObject::MetaController() const
{
    auto* parent = dynamic_cast<TQivDBSelectionDirectoryObject*>(Parent());
    return parent ? parent->MetaController() : nullptr;
}

// Reports cannot be renamed here. During a load the name is taken without surrounding blanks;
// otherwise a message is shown, and setting the caption to the old name removes what the user
// typed.
void TQivDBReportObject::SetName(const QString& AValue)
{
    if (FLoading) {
        FName = AValue.trimmed();
    } else if (AValue != FName) {
        QivShowMessage(QivNotImplementedFunctionText);
    }
    SetCaption(FName);
}

// As with a list, the identity is fixed by the load. The table is treated the same way below,
// since the report was made for it.
void TQivDBReportObject::SetReportId(int AValue)
{
    if (!FLoading)
        throw Exception(QStringLiteral("Kan ikke endre rapport-id"));
    FReportId = AValue;
}

void TQivDBReportObject::SetTableId(int AValue)
{
    if (!FLoading)
        throw Exception(QStringLiteral("Kan ikke endre tabelltype"));
    FTableId = AValue;
}

// Runs a statement that should change exactly one row, on a cloned connection, so its commit or
// rollback does not touch work pending on the explorer's session. The number of rows is returned,
// and callers raise when it is not 1.
int TQivDBReportObject::RunOnOwnSession(const QString& ASQL, int AFirst, int ASecond)
{
    TQIV_MetaController* controller = MetaController();
    QIV_ASSERT(controller != nullptr);
    const QivRef<IQivDBServices> services = controller->DBServices()->Clone();
    auto oracle = std::dynamic_pointer_cast<IQivOracleDOADBServices>(services);
    QIV_ASSERT(oracle != nullptr);
    // Declared after the cloned services, so it is destroyed before them and never outlives the
    // session it uses.
    TOracleQuery q;
    q.SetSession(oracle->GetSession());
    q.SetSQL(ASQL);
    q.DeclareVariable(QStringLiteral("first"), otInteger);
    q.SetVariable(QStringLiteral("first"), AFirst);
    // Oracle refuses a variable that is not in the statement, so ASecond is bound only when the
    // text mentions it; the delete passes 0 for it.
    if (ASQL.contains(QLatin1String(":second"))) {
        q.DeclareVariable(QStringLiteral("second"), otInteger);
        q.SetVariable(QStringLiteral("second"), ASecond);
    }
    q.Execute();
    const int rows = int(q.RowsProcessed());
    // No row means that the report is gone or out of reach, and several would mean a wrong
    // condition; both are undone. Deleting a report that someone else has deleted gives 0, a
    // rollback, and then the caller's error.
    if (rows == 1)
        services->Commit();
    else
        services->Rollback();
    return rows;
}

// In the update, :first is the new folder and :second the report. The field changes after the row
// has been stored, so a failed move leaves the node with its old directory.
void TQivDBReportObject::SetDirectoryId(int AValue)
{
    if (FLoading) {
        FDirId = AValue;
        return;
    }
    if (AValue == FDirId)
        return;
    if (RunOnOwnSession(QStringLiteral("update rapporter__rapport set folder_id = :first where item_id = :second"), AValue,
                        FReportId) != 1)
        throw Exception(QStringLiteral("Kan ikke flytte rapport"));
    FDirId = AValue;
}

// Allow stays false when the delete raises, so the node is kept. The row is already committed on
// the report's own session when Allow turns true.
void TQivDBReportObject::DoDelete(bool& Allow)
{
    Allow = false;
    if (RunOnOwnSession(QStringLiteral("delete from rapporter__rapport where item_id = :first"), FReportId, 0) != 1)
        throw Exception(QStringLiteral("Kan ikke slette rapport"));
    Allow = true;
}

void TQivDBReportObject::DoOperation(QObject* Sender, TQivDirectoryOperation* Operation)
{
    TQivDirectoryContentObject::DoOperation(Sender, Operation);
    if (Operation->Name() == QivDirectoryOperationOpen) {
        const QivRef<IQivReportPrinter> printer = QivReportPrinter();
        if (!printer)
            throw Exception(QivReportsUnavailableText);
        // The empty TOracleSQL says that no objects were picked, as opposed to a drop, where
        // DoDropOperation passes a selection.
        printer->Open(FName, FDirId, MetaController(), TOracleSQL(), TableOf(MetaController(), FTableId));
    } else if (Operation->Name() == QivDirectoryOperationProperties) {
        QivShowMessage(QivNotImplementedFunctionText);
    }
}

namespace {

// The one list node of a drop of nodes, or null.
TQivDBSelectionObject* SingleListOf(QObject* AnObject)
{
    // The same nodes come in two forms: as handles while they are dragged, where a deleted node
    // gives null, and as a list of nodes when the drop is carried out.
    if (auto* drag = qobject_cast<TQivDirectoryObjectDragObject*>(AnObject)) {
        if (drag->Objects().size() != 1)
            return nullptr;
        return dynamic_cast<TQivDBSelectionObject*>(QivLiveObject(drag->Objects().first()));
    }
    if (auto* nodes = qobject_cast<TQivDirectoryContentObjectList*>(AnObject))
        return nodes->Count() == 1 ? dynamic_cast<TQivDBSelectionObject*>(nodes->Items(0)) : nullptr;
    return nullptr;
}

} // namespace

// Takes rows of the report's own table, or one list of that table. The list may be a real one or a
// shortcut to a list; shortcuts to directories and search forms hold no objects to report on.
bool TQivDBReportObject::HandlesDraggedObjects(QObject* AnObject, TQivShiftState)
{
    if (auto* drag = qobject_cast<TQivTableObjectsDragObject*>(AnObject)) {
        TQivMetaData_Table* source = drag->SourceTable();
        return !drag->ObjectIDs().isEmpty() && source && source->ID() == FTableId;
    }
    TQivDBSelectionObject* list = SingleListOf(AnObject);
    return list && list->TableId() == FTableId && (list->ShortcutType().isEmpty() || list->ShortcutType() == QivShortcutList);
}

void TQivDBReportObject::GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject, TQivShiftState)
{
    if (qobject_cast<TQivTableObjectsDragObject*>(AnObject) || qobject_cast<TQivDirectoryContentObjectList*>(AnObject)) {
        ADropOperations->Add(QivExplorerReportPrintPreview, QStringLiteral("Skriv til skjerm"));
        ADropOperations->Add(QivExplorerReportPrint, QStringLiteral("Skriv ..."));
    }
}

// Turns what was dropped into a selection of object ids and hands it to the printer. The printer
// is fetched first, so a missing one is reported before any list is looked up.
void TQivDBReportObject::DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation, QObject* ADroppedObject)
{
    TQivDirectoryContentObject::DoDropOperation(Sender, Operation, ADroppedObject);
    const QivRef<IQivReportPrinter> printer = QivReportPrinter();
    if (!printer)
        throw Exception(QivReportsUnavailableText);
    TOracleSQL objects;
    if (auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ADroppedObject)) {
        // Dropped rows are given as the ids themselves with commas between them: rows 4 and 9
        // become "4,9".
        objects = TOracleSQL::Own(drag->ObjectIDs().join(QLatin1Char(',')));
    } else if (TQivDBSelectionObject* list = SingleListOf(ADroppedObject); list && list->TableId() == FTableId) {
        if (list->ShortcutType().isEmpty()) {
            objects = list->GetSubquery();
        } else if (list->ShortcutType() == QivShortcutList) {
            // A shortcut has no objects of its own, so the list it points at is found through the
            // root of the selection branch, which may load directories on the way.
            auto* root = GetFirstParentOfClass<TQivDBSelectionRootDirectoryObject>();
            QIV_ASSERT_MSG(root != nullptr, "Kan ikke finne rotkatalog");
            if (TQivDBSelectionObject* target = root->GetSelectionObjectFromId(list->ShortcutListId()))
                objects = target->GetSubquery();
        }
    }
    // Still empty when no row was dragged, the list belongs to another table, or the shortcut's
    // target could not be found; nothing is printed then.
    if (!objects.IsEmpty())
        printer->Print(FName, FDirId, MetaController(), objects, TableOf(MetaController(), FTableId));
}

// ---------------------------------------------------------------------------------------------
// Tools

TQivDBToolsDirectoryObject::TQivDBToolsDirectoryObject(TQIV_MetaController* AMetaController) : FMetaController(AMetaController)
{
    SetCaption(QStringLiteral("Verktøy"));
    SetImageIndex(eriSQLWindow);
    RegisterControllerClass(QivControllerClass<TQivDBDirectoryContentController>());
    OperationList()->Add(QivDirectoryOperationExplore, QStringLiteral("Åpne"), true);
}

// The tools are fixed and made in code, so this load cannot come out empty. SetParent hands each
// new node to the tree.
void TQivDBToolsDirectoryObject::DoLoadContent(bool& Success)
{
    for (TQivDBToolsObject* tool :
         std::initializer_list<TQivDBToolsObject*>{new TQivDBToolsExplorer, new TQivDBToolsPassword, new TQivDBToolsSQLWindow})
        tool->SetParent(this);
    Success = true;
}

// Each tool is a node with a single operation, and its name is what sets the tools apart; the code
// that reacts to it is not in this class.
TQivDBToolsObject::TQivDBToolsObject(const QString& ACaption, int AImageIndex, const QString& AnOperation)
{
    SetCaption(ACaption);
    SetImageIndex(AImageIndex);
    SubItems() << QStringLiteral("Verktøy") << QString();
    OperationList()->Add(AnOperation, QStringLiteral("Åpne"), true);
}

// A controller of its own comes first, so a tool can also be used outside the tools directory.
TQIV_MetaController* TQivDBToolsObject::MetaController() const
{
    if (FMetaController)
        return FMetaController;
    auto* parent = dynamic_cast<TQivDBToolsDirectoryObject*>(Parent());
    return parent ? parent->MetaController() : nullptr;
}

TQivDBToolsExplorer::TQivDBToolsExplorer() : TQivDBToolsObject(QStringLiteral("Utforsker"), eriReport, QivDirectoryOperationExplore) {}
TQivDBToolsPassword::TQivDBToolsPassword() : TQivDBToolsObject(QStringLiteral("Endre passord"), eriPassword, QivExplorerSetDBPassword) {}
TQivDBToolsSQLWindow::TQivDBToolsSQLWindow() : TQivDBToolsObject(QStringLiteral("SQL-vindu"), eriSQLWindow, QivExplorerOpenSQLWindow) {}

// ---------------------------------------------------------------------------------------------
// Filters

namespace {

// What each filter lets through is settled in Decide; the filter classes below differ only in the
// kind they pass.
enum TFilterKind { fkAll, fkKnownLists, fkAllSearch, fkKnownObjects, fkSave };

// A node that has no controller above it, such as one outside the tree, is judged by the program's
// current controller instead.
bool KnownTable(TQivDirectoryContentObject* ANode, int ATableId)
{
    TQIV_MetaController* controller = nullptr;
    if (auto* list = dynamic_cast<TQivDBSelectionObject*>(ANode))
        controller = list->MetaController();
    else if (auto* source = dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(ANode))
        controller = source->MetaController();
    return TableOf(controller ? controller : QivCurrentMetaController(), ATableId) != nullptr;
}

// The common rule behind the filters. Data sources are judged first, then lists by their shortcut
// type; what is neither, such as a report, shows only under fkAll. ASave is given for fkSave alone
// and is null otherwise.
bool Decide(TFilterKind AKind, TQivDirectoryContentObject* ANode, const TQivDirectoryFilterSaveInListOfTableType* ASave)
{
    if (AKind == fkAll)
        return true;
    if (auto* source = dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(ANode)) {
        switch (AKind) {
        case fkAllSearch:
        case fkKnownObjects: return KnownTable(ANode, source->TableId());
        default: return false;
        }
    }
    auto* list = dynamic_cast<TQivDBSelectionObject*>(ANode);
    if (!list)
        return false; // reports, tools and anything else
    const QString type = list->ShortcutType();
    // Shown by every filter, as a way into another directory, whose content is then filtered in
    // turn.
    if (type == QivShortcutDirectory)
        return true;
    if (type.isEmpty() || type == QivShortcutList) {
        // Lists and shortcuts to lists are judged alike, by the table they carry. For saving, both
        // table and type must fit: with table 5 and type 2 chosen, a list of table 5 and type 0 is
        // hidden. The search filter shows no lists.
        switch (AKind) {
        case fkKnownLists:
        case fkKnownObjects: return KnownTable(ANode, list->TableId());
        case fkSave:
            return ASave && list->TableId() == ASave->TableId() && int(list->ListType()) == ASave->ListType();
        default: return false;
        }
    }
    // A shortcut to a search form counts as a data source, so it is hidden among lists and when a
    // place to save is being chosen.
    if (type == QivShortcutSearchForm)
        return (AKind == fkAllSearch || AKind == fkKnownObjects) && KnownTable(ANode, list->TableId());
    return false;
}

} // namespace

TQivDirectoryFilterDisplayAllObjects::TQivDirectoryFilterDisplayAllObjects()
    : TQivDirectoryFilter(QStringLiteral("All objekter"),
                          [](QObject*, TQivDirectoryContentObject* ANode, bool& Display) { Display = Decide(fkAll, ANode, nullptr); })
{
}

TQivDirectoryFilterDisplayKnownLists::TQivDirectoryFilterDisplayKnownLists()
    : TQivDirectoryFilter(QStringLiteral("Kjente listetyper"), [](QObject*, TQivDirectoryContentObject* ANode, bool& Display) {
          Display = Decide(fkKnownLists, ANode, nullptr);
      })
{
}

TQivDirectoryFilterDisplayAllSearchObjects::TQivDirectoryFilterDisplayAllSearchObjects()
    : TQivDirectoryFilter(QStringLiteral("Kjente søkeskjema"), [](QObject*, TQivDirectoryContentObject* ANode, bool& Display) {
          Display = Decide(fkAllSearch, ANode, nullptr);
      })
{
}

TQivDirectoryFilterDisplayKnownObjects::TQivDirectoryFilterDisplayKnownObjects()
    : TQivDirectoryFilter(QStringLiteral("Kjente objekter"), [](QObject*, TQivDirectoryContentObject* ANode, bool& Display) {
          Display = Decide(fkKnownObjects, ANode, nullptr);
      })
{
}

// The filter function holds a pointer to this object and reads the table and type when a node is
// judged, so they can be set after construction. The object must stay where it is for as long as
// the function is in use.
TQivDirectoryFilterSaveInListOfTableType::TQivDirectoryFilterSaveInListOfTableType()
{
    SetCaption(QStringLiteral("Plukkliste"));
    SetOnFilter([this](QObject*, TQivDirectoryContentObject* ANode, bool& Display) { Display = Decide(fkSave, ANode, this); });
}

// The caption follows the type for 0 and 2; any other value changes what is let through but leaves
// the former caption.
void TQivDirectoryFilterSaveInListOfTableType::SetListType(int AValue)
{
    FListType = AValue;
    if (AValue == 0)
        SetCaption(QStringLiteral("Plukkliste"));
    else if (AValue == 2)
        SetCaption(QStringLiteral("Søkeliste"));
}
