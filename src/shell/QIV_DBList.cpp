/*
 * Reads, changes and fills the object lists and their directories in the database, and keeps the
 * view items that show them in step. A list is either a set of picked objects stored as rows or a
 * query text, and that text alone decides which; the id SQL, the iterator and the dialogs build on
 * this choice. Writes go through the routines of the list package, which do not commit by
 * themselves here: the calling method commits once its work is complete. A view item owns its
 * directory and holds its list through a keeper, while both point back at the item with plain
 * pointers that are cleared when it goes. The property dialogs share one cached set of users,
 * groups, modes and categories.
 */
#include "shell/QIV_DBList.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_ImageList.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_QuerySystem.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleRoutine.h"
#include "platform/oracle/OracleSession.h"


// ---------------------------------------------------------------------------------------------
// The rules of a list

TQivDBListType QivListTypeOfQuery(const QString& AQuery)
{
    // Blanks around the text do not count, so a query of spaces only still makes a pick list.
    const QString text = AQuery.trimmed();
    if (text.isEmpty())
        return ltPickList;
    // Only the first seven characters are compared, in any letter case: "<Query>..." is a stored
    // query, while "select ..." falls through to custom SQL.
    if (text.left(7).toUpper() == QLatin1String("<QUERY>"))
        return ltQuery;
    return ltCustomSQL;
}

// The id is an int written out as digits, so the statement carries no bind variable that a user of
// the text would have to set.
QString QivPickListObjectIDsSQL(int AListId)
{
    return QStringLiteral("select objekt_id from lister__listedata where liste_id = ") + QString::number(AListId);
}

// A pick list gets a fixed select on its stored rows, and then the query text, the metadata and
// the table id play no part. The two other kinds hand all of these to QivListSQL.
TOracleSQL QivListObjectIDsSQL(TQivDBListType AType, int AListId, const QString& AQuery,
                               const QivRef<IQIVMetaData>& AMetaData, int ATableId)
{
    switch (AType) {
    case ltPickList: return TOracleSQL::Own(QivPickListObjectIDsSQL(AListId));
    case ltCustomSQL:
    case ltQuery:
        // whoever uses the list runs its SQL with his own rights: the lists' one gate decides
        return QivListSQL(AMetaData, AListId, ATableId, AQuery);
    default: break;
    }
    QIV_ASSERT_MSG(false, "Ugyldig listetype");
    return TOracleSQL();
}

// Does the same for a list known only by its id: the table and the query text are read from its
// row, and the kind is worked out from the text, as it is not a column of its own here.
TOracleSQL QivListObjectIDsSQLById(TOracleSession* ASession, const QivRef<IQIVMetaData>& AMetaData, int AListId)
{
    QIV_ASSERT(ASession != nullptr);
    TOracleQuery q;
    q.SetSession(ASession);
    q.SetSQL(QStringLiteral("select tabell_id, sporring, snarvegtype from lister__liste where liste_id = :liste_id"));
    q.DeclareVariable(QStringLiteral("liste_id"), otInteger);
    q.SetVariable(QStringLiteral("liste_id"), AListId);
    q.Execute();
    // A row with SNARVEGTYPE set is refused with the same message as an unknown id. Eof is tested
    // first, because without a row there is no field to look at.
    if (q.Eof() || !q.FieldIsNull(QStringLiteral("SNARVEGTYPE")))
        throw Exception(QStringLiteral("Lista finst ikkje: %1").arg(AListId));
    const QString query = q.FieldAsString(QStringLiteral("SPORRING"));
    return QivListObjectIDsSQL(QivListTypeOfQuery(query), AListId, query, AMetaData,
                               int(q.FieldAsInteger(QStringLiteral("TABELL_ID"))));
}

// Table id 0 stands for a list that is not bound to one table. An id the metadata does not know,
// or a call without metadata, still gets a text and an image index, so the caller always has
// something to show.
TQivListTypeLook QivListTypeLook(IQIVMetaData* AMetaData, int ATableId)
{
    if (ATableId == 0)
        return {QStringLiteral("Multiliste"), 7};
    if (AMetaData)
        if (TQivMetaData_Table* table = AMetaData->FindTableByID(ATableId))
            return {table->DisplayName(), table->ImageIndex()};
    return {QStringLiteral("(ukjend)"), 7};
}

bool QivParseIdList(const QString& AText, QList<int>& AIds)
{
    // The ids are gathered in a local list, so AIds keeps its old content when a piece is refused.
    // "3, 7" gives 3 and 7; "3,,7" is refused because the empty piece is no number; an empty text
    // succeeds with an empty list.
    QList<int> ids;
    const QString text = AText.trimmed();
    if (!text.isEmpty()) {
        for (const QString& piece : text.split(QLatin1Char(','))) {
            bool ok = false;
            const int id = piece.trimmed().toInt(&ok);
            if (!ok)
                return false;
            ids << id;
        }
    }
    AIds = ids;
    return true;
}

// Raises where QivParseIdList answers false. A number too large for an int is refused like any
// other bad text.
int QivStrictId(const QString& AText)
{
    bool ok = false;
    const int id = AText.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("«%1» er ikkje eit gyldig heiltal").arg(AText));
    return id;
}

// One bad text raises for the whole list. AddObjects and SaveObjects convert through this before
// they start on the database, so a bad id there costs no rollback.
QList<int> QivStrictIds(const QStringList& ATexts)
{
    QList<int> ids;
    ids.reserve(ATexts.size());
    for (const QString& text : ATexts)
        ids << QivStrictId(text);
    return ids;
}

// ---------------------------------------------------------------------------------------------
// The package

namespace {

// With the positional layout the order of the In, Out and Table calls is what ties a value to its
// parameter; the callers must add them in the order the package routine declares.
TOracleRoutine ListRoutine(const QString& AName)
{
    return TOracleRoutine(QString(), QivListPackageName, AName, TOracleCallLayout::Positional);
}

} // namespace

// Leaves the transaction open. This lets EditProperties make several calls and commit or roll them
// back as one change.
void QivListCall(TOracleSession* ASession, const QString& AProcedure, const QVector<TQivListArg>& AArguments)
{
    QIV_ASSERT(ASession != nullptr);
    TOracleRoutine routine = ListRoutine(AProcedure);
    QVector<TOracleArg> args;
    for (const TQivListArg& a : AArguments) {
        routine.In(a.Type);
        args << a.Value;
    }
    routine.Call(ASession, args);
}

int QivListCallNew(TOracleSession* ASession, const QString& AProcedure, const QVector<TQivListArg>& AArguments)
{
    QIV_ASSERT(ASession != nullptr);
    // The out parameter is declared first, so the new id comes back as parameter 0. The argument
    // list starts with an empty QVariant to keep the positions aligned: a new list in directory 12
    // for table 5 is called with (empty, 12, 5).
    TOracleRoutine routine = ListRoutine(AProcedure).Out(otInteger);
    QVector<TOracleArg> args{QVariant()};
    for (const TQivListArg& a : AArguments) {
        routine.In(a.Type);
        args << a.Value;
    }
    return int(TOracleQuery::VariantToInteger(routine.Call(ASession, args).Params.value(0)));
}

bool QivListCallBoolean(TOracleSession* ASession, const QString& AFunction, int AnId)
{
    QIV_ASSERT(ASession != nullptr);
    // A result that arrives as a null QVariant reads as false, so an unanswered question about
    // write access means no access.
    return ListRoutine(AFunction).In(otInteger).Returns(otPLSQLBoolean).Call(ASession, {AnId}).Result.toBool();
}

QVariant QivListCallFunction(TOracleSession* ASession, const QString& AFunction, int AnId, TOracleType AResultType)
{
    QIV_ASSERT(ASession != nullptr);
    return ListRoutine(AFunction).In(otInteger).Returns(AResultType).Call(ASession, {AnId}).Result;
}

void QivListRemoveObject(TOracleSession* ASession, int AListId, int ATableId, int AnObjectId)
{
    // Built on the first call and reused by later ones; the session and the values are passed with
    // each call, so none of them stay in the routine. RemoveObjectsInternal calls this once per
    // object and commits after the last.
    static const TOracleRoutine routine = ListRoutine(QStringLiteral("liste_ta_ut"))
                                              .In(QStringLiteral("p_listId"), otInteger)
                                              .In(QStringLiteral("p_tableId"), otInteger)
                                              .In(QStringLiteral("p_objectId"), otInteger);
    QIV_ASSERT(ASession != nullptr);
    routine.Call(ASession, {AListId, ATableId, AnObjectId});
}

// ---------------------------------------------------------------------------------------------
// Saving into a list

namespace {

// Objects go into a list this many at a time when the save reports its progress.
constexpr int kInsertPiece = 500;

} // namespace

QStringList QivListInsertObjects(TOracleSession* ASession, int AListId, int ATableId, const QList<int>& AIDs,
                                 TQivTaskContext* AContext)
{
    QIV_ASSERT(ASession != nullptr);
    QStringList added;
    // All pieces form one transaction. The single commit stands after the last piece, so an error
    // or a cancel between two pieces leaves this block with nothing committed.
    QivRollbackOnError(ASession, [&] {
        static const TOracleRoutine insert = ListRoutine(QStringLiteral("liste_sett_inn"))
                                                 .In(QStringLiteral("p_listId"), otInteger)
                                                 .In(QStringLiteral("p_tableId"), otInteger)
                                                 .Table(QStringLiteral("p_addIDs"), otInteger, TOracleParamDirection::In)
                                                 .Table(QStringLiteral("p_addedIDs"), otInteger, TOracleParamDirection::Out);
        TOracleQuery q;
        q.SetSession(ASession);
        // In one piece unless the progress is told.
        const qsizetype piece = AContext ? kInsertPiece : qMax<qsizetype>(1, AIDs.size());
        qsizetype from = 0;
        // The body runs at least once, so an empty id list still makes one call and reports 100
        // percent; the loop then ends because 0 is not below 0.
        do {
            if (AContext)
                AContext->ThrowIfCanceled();
            // With a context and 1200 ids the pieces are 0 to 499, 500 to 999 and 1000 to 1199,
            // and the progress after them is about 41.7, 83.3 and 100 percent.
            const qsizetype to = qMin(AIDs.size(), from + piece);
            QVariantList ids;
            for (qsizetype i = from; i < to; ++i)
                ids << QVariant(AIDs[i]);
            // The empty list at position 3 is the place of the out table p_addedIDs, which is read
            // back from the same position. Only the ids the database reports there are answered,
            // not the ids that were asked for.
            const TOracleCallResult r = insert.Call(q, {AListId, ATableId, ids, QVariantList()});
            for (const QVariant& id : r.Params.value(3).toList())
                added << QString::number(TOracleQuery::VariantToInteger(id));
            if (AContext)
                AContext->Progress(AIDs.isEmpty() ? 100.0 : 100.0 * double(to) / double(AIDs.size()),
                                   QivListSaveProgress.arg(to).arg(AIDs.size()));
            from = to;
        } while (from < AIDs.size());
        // The last point where a cancel can still undo the save; after the commit the objects are
        // in the list.
        if (AContext)
            AContext->ThrowIfCanceled();
        ASession->Commit();
    });
    return added;
}

// Works from its arguments only and touches no list object, so SaveQuery can run it with whatever
// session the task is given.
void QivListStoreQuery(TOracleSession* ASession, int AListId, const QString& AQuery)
{
    QIV_ASSERT(ASession != nullptr);
    QivRollbackOnError(ASession, [&] {
        QivListCall(ASession, QStringLiteral("liste_sporring"), {QivIntArg(AListId), QivTextArg(AQuery)});
        ASession->Commit();
    });
}

// ---------------------------------------------------------------------------------------------
// The iterator

TQivDBListObjectIterator::TQivDBListObjectIterator(const QivRef<IQivDBList>& AList, const QivRef<IQIVMetaData>& AMetaData,
                                                   TOracleSession* ASession)
    : FList(AList), FMetaData(AMetaData), FQuery(std::make_unique<TOracleQuery>())
{
    QIV_ASSERT(AList != nullptr);
    FQuery->SetSession(ASession);
    // Settled once, since it decides which columns the result has; GetID and GetTable must read
    // rows in the shape of the SQL chosen here.
    FPickList = AList->GetListType() == ltPickList;
    if (FPickList) {
        FQuery->SetSQL(QStringLiteral("select liste_id, tabell_id, objekt_id from lister__listedata where liste_id = :liste_id"));
        FQuery->DeclareVariable(QStringLiteral("liste_id"), otInteger);
        FQuery->SetVariable(QStringLiteral("liste_id"), AList->GetListId());
    } else {
        // The list's own SQL (or its stored query) comes with its read-only rule.
        FQuery->SetSQL(AList->GetObjectIDsSQLQuery());
    }
    // The query is run at once, so a new iterator already stands on the first object and First is
    // not needed before the first read.
    FQuery->Execute();
}

TQivDBListObjectIterator::~TQivDBListObjectIterator() = default;

// Going back to the start means running the query again, so the rows may differ from the first
// pass if the list was changed in between.
bool TQivDBListObjectIterator::First()
{
    FQuery->Close();
    FQuery->Execute();
    return !FQuery->Eof();
}

// At the end it stays there and keeps answering false, so a further call does no harm to the loop.
bool TQivDBListObjectIterator::Next()
{
    if (!FQuery->Eof())
        FQuery->Next();
    return !FQuery->Eof();
}

bool TQivDBListObjectIterator::GetEOF()
{
    return FQuery->Eof();
}

QString TQivDBListObjectIterator::GetID()
{
    if (FQuery->Eof())
        throw Exception(QivIteratorEOFText);
    // The select for pick lists names its id column. Other SQL is free to call it anything, so
    // there the id must be the first column.
    return FPickList ? FQuery->FieldAsString(QStringLiteral("OBJEKT_ID")) : FQuery->FieldAsString(0);
}

TQivMetaData_Table* TQivDBListObjectIterator::GetTable()
{
    if (FQuery->Eof())
        throw Exception(QivIteratorEOFText);
    if (!FMetaData)
        return nullptr;
    // The SQL of a list that is no pick list selects ids only: they are of the list's table.
    if (!FPickList)
        return FMetaData->FindTableByID(FList->GetTableId());
    // A pick list can mix objects of several tables, so the table is taken from the current row
    // and may change from one object to the next.
    return FMetaData->FindTableByID(int(FQuery->FieldAsInteger(QStringLiteral("TABELL_ID"))));
}

TQivMetaData_Table* TQivDBListObjectIterator::GetSingleType()
{
    // The one table shared by the objects, or null when the list has table id 0 and may mix them.
    // Unlike GetTable this needs no current row and works at the end too.
    return FMetaData && FList->GetTableId() != 0 ? FMetaData->FindTableByID(FList->GetTableId()) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Lookups

namespace {
TQivDBListLookups& Lookups()
{
    // Made on first use and empty until QivSetListLookups fills it. QivListLookups hands out a
    // reference to this very object, so a later set also changes what a holder of that reference
    // sees.
    static TQivDBListLookups lookups;
    return lookups;
}
} // namespace

// Builds a fresh set and leaves the cached one alone; if a query fails half-way, the cache still
// has its former content.
TQivDBListLookups QivReadListLookups(TOracleSession* ASession)
{
    QIV_ASSERT(ASession != nullptr);
    TQivDBListLookups result;
    TOracleQuery q;
    q.SetSession(ASession);
    q.SetSQL(QStringLiteral("select usr, namn from lister__brukarar order by namn"));
    for (q.Execute(); !q.Eof(); q.Next())
        result.Users << TQivDBListUser(q.FieldAsString(QStringLiteral("USR")), q.FieldAsString(QStringLiteral("NAMN")));
    // "usr = user" limits the groups to those of the logged-on database user. The group of
    // somebody else's list can therefore be missing from the box.
    q.SetSQL(QStringLiteral("select t1.gruppe_id, gruppe from lister__grupper t1, lister__brukar_gruppe t2 "
                            "where t1.gruppe_id = t2.gruppe_id and usr = user order by gruppe"));
    for (q.Execute(); !q.Eof(); q.Next())
        result.Groups << TQivDBListGroup(int(q.FieldAsInteger(QStringLiteral("GRUPPE_ID"))), q.FieldAsString(QStringLiteral("GRUPPE")));
    q.SetSQL(QStringLiteral("select modus_id, modus from lister__modus order by modus_id"));
    for (q.Execute(); !q.Eof(); q.Next())
        result.Modes << TQivDBListMode(int(q.FieldAsInteger(QStringLiteral("MODUS_ID"))), q.FieldAsString(QStringLiteral("MODUS")));
    q.SetSQL(QStringLiteral("select katalogtype from lister__katalogtyper order by katalogtype"));
    for (q.Execute(); !q.Eof(); q.Next())
        result.Categories << q.FieldAsString(0);
    return result;
}

const TQivDBListLookups& QivListLookups()
{
    return Lookups();
}

void QivSetListLookups(const TQivDBListLookups& ALookups)
{
    Lookups() = ALookups;
}

void QivFillPropertyBoxes(TQivDBPropertiesRequest& ARequest, const TQivDBListLookups& ALookups, const QString& AOwner,
                          int AGroupId, int AMode)
{
    // The items are added in the order of the lookups, so a position in the box is also a position
    // in the lookup list. QivChosenProperties depends on this and must be given the same lookups.
    const auto fill = [](TQivDBPropertiesRequest::TBox& ABox, const auto& AItems, const auto& AIsCurrent, const auto& ATextOf) {
        ABox.Shown = true;
        ABox.Items.clear();
        ABox.Selected = -1;
        for (const auto& item : AItems) {
            // The size is taken before the item is added, which makes it the item's own index:
            // with two items in the box the third match gives 2. Without a match Selected stays
            // -1.
            if (AIsCurrent(item))
                ABox.Selected = int(ABox.Items.size());
            ABox.Items << ATextOf(item);
        }
    };
    fill(ARequest.Owner, ALookups.Users, [&](const TQivDBListUser& u) { return u.UserId.compare(AOwner, Qt::CaseInsensitive) == 0; },
         [](const TQivDBListUser& u) { return u.UserName; });
    fill(ARequest.Group, ALookups.Groups, [&](const TQivDBListGroup& g) { return g.GroupId == AGroupId; },
         [](const TQivDBListGroup& g) { return g.GroupName; });
    fill(ARequest.Mode, ALookups.Modes, [&](const TQivDBListMode& m) { return m.ModeId == AMode; },
         [](const TQivDBListMode& m) { return m.ModeString; });
}

TQivChosenProperties QivChosenProperties(const TQivDBPropertiesRequest& ARequest, const TQivDBListLookups& ALookups,
                                         const QString& AOwner, int AGroupId, int AMode)
{
    // A locked box, or one with nothing selected, keeps the value passed in. So a group that is
    // missing from the lookups is not overwritten merely because the dialog was confirmed.
    const auto chosen = [](const TQivDBPropertiesRequest::TBox& ABox) { return ABox.Enabled && ABox.Selected >= 0; };
    TQivChosenProperties result{AOwner, AGroupId, AMode};
    if (chosen(ARequest.Owner))
        result.Owner = ALookups.Users.at(ARequest.Owner.Selected).UserId;
    if (chosen(ARequest.Group))
        result.GroupId = ALookups.Groups.at(ARequest.Group.Selected).GroupId;
    if (chosen(ARequest.Mode))
        result.Mode = ALookups.Modes.at(ARequest.Mode.Selected).ModeId;
    return result;
}

// Upper-cased because the callers compare it with the upper-cased owner; without a session the
// answer is an empty name.
QString QivSessionUser(TOracleSession* ASession)
{
    return ASession ? ASession->LogonUsername().toUpper() : QString();
}

// ---------------------------------------------------------------------------------------------
// View items

TQivDBViewItem::TQivDBViewItem() = default;

TQivDBViewItem::~TQivDBViewItem()
{
    // Called before anything is taken apart, so the receiver can still read the texts, the
    // children and the data of the item.
    if (OnDestroyed)
        OnDestroyed(this);
    // The list can outlive the item when others hold it too, so it must drop its plain pointers
    // here; otherwise its next refresh would write to a freed item.
    if (FKeeper)
        if (auto list = std::dynamic_pointer_cast<TQivDBList>(FKeeper->ListInternalInterface()))
            list->ForgetListItem(this);
    if (FDirectory)
        FDirectory->ForgetNode();
    // Children first, while the item still stands (their data may point at it).
    while (!FChildren.empty()) {
        // The child is moved out and popped first and dies at the end of the pass, so FChildren
        // never lists an item that is being destroyed. The last child goes first.
        std::unique_ptr<TQivDBViewItem> child = std::move(FChildren.back());
        FChildren.pop_back();
    }
}

void TQivDBViewItem::SetKeeper(std::unique_ptr<TQivDBListInterfaceKeeper> AKeeper)
{
    FKeeper = std::move(AKeeper);
}

void TQivDBViewItem::SetDirectory(std::unique_ptr<TQivDBDirectory> ADirectory)
{
    FDirectory = std::move(ADirectory);
}

void TQivDBViewItem::SetText(int AColumn, const QString& AText)
{
    // Missing columns are filled with empty texts: setting column 2 on an item with one text adds
    // two. Setting a new column to an empty text therefore counts as no change.
    while (FTexts.size() <= AColumn)
        FTexts << QString();
    // An unchanged text raises no OnChanged, which lets RefreshListItem write all columns without
    // checking which of them differ.
    if (FTexts.at(AColumn) == AText)
        return;
    FTexts[AColumn] = AText;
    Changed();
}

void TQivDBViewItem::SetImageIndex(int AValue)
{
    if (FImageIndex == AValue)
        return;
    FImageIndex = AValue;
    Changed();
}

// Takes over the child and sets its parent link, which QivDeleteDBViewItem later follows.
// OnChanged is not raised for this.
void TQivDBViewItem::AddChild(std::unique_ptr<TQivDBViewItem> AChild)
{
    AChild->FParent = this;
    FChildren.push_back(std::move(AChild));
}

void TQivDBViewItem::Changed()
{
    if (OnChanged)
        OnChanged(this);
}

// Hands the ownership to the caller: if the result is dropped, the child is destroyed. Only direct
// children are searched, and null means that AChild is not one of them.
std::unique_ptr<TQivDBViewItem> TQivDBViewItem::TakeChild(TQivDBViewItem* AChild)
{
    for (auto i = FChildren.begin(); i != FChildren.end(); ++i)
        if (i->get() == AChild) {
            std::unique_ptr<TQivDBViewItem> child = std::move(*i);
            // erase makes the iterator invalid, so the child is moved out before it and the loop
            // is left right after it.
            FChildren.erase(i);
            child->FParent = nullptr;
            return child;
        }
    return nullptr;
}

// A child is freed when the unique_ptr from TakeChild goes out of scope at the return. An item
// without a parent, or one its parent does not list, reaches the plain delete, so it must have
// been made with new and have no other owner. Null is ignored.
void QivDeleteDBViewItem(TQivDBViewItem* AItem)
{
    if (!AItem)
        return;
    // A child is taken from its parent first, so that the parent no longer lists it as it goes.
    if (TQivDBViewItem* parent = AItem->Parent())
        if (std::unique_ptr<TQivDBViewItem> child = parent->TakeChild(AItem))
            return;
    delete AItem;
}

// ---------------------------------------------------------------------------------------------
// The property dialog of the list-open dialog's objects

namespace {

// Answers the message to show, or an empty string when the input is acceptable. The name may be
// blank only when its field is locked. The limits are inclusive and count QString's UTF-16 units,
// so a name of exactly 200 passes.
QString CheckNameAndTexts(const TQivDBPropertiesRequest& ARequest)
{
    if (ARequest.NameEnabled && ARequest.Name.trimmed().isEmpty())
        return QStringLiteral("Namnet kan ikkje vere tomt");
    if (ARequest.Name.size() > 200)
        return QStringLiteral("Namnet kan ha høgst 200 teikn");
    if (ARequest.Comment.size() > 4000)
        return QStringLiteral("Merknaden kan ha høgst 4000 teikn");
    return QString();
}

// Fills the dialog with the old texts of the 'Eigenskapar' form of lists and directories.
TQivDBPropertiesRequest BasicRequest(const QString& AName, bool AWriteable, const QString& AOwner, int AGroupId,
                                     int AMode, bool AIsOwner)
{
    // The lookup lists are read on first use.
    TQivDBPropertiesRequest r;
    r.Caption = QStringLiteral("Eigenskapar");
    r.OkCaption = QStringLiteral("&OK");
    r.CancelCaption = QStringLiteral("&Avbryt");
    r.NameLabel = QStringLiteral("Namn");
    r.Name = AName;
    r.NameEnabled = AWriteable;
    // Fills items and selection of the three boxes; the labels and the locks are set one by one
    // below.
    QivFillPropertyBoxes(r, QivListLookups(), AOwner, AGroupId, AMode);
    r.Owner.Label = QStringLiteral("Eigar");
    // While this box stays locked, QivChosenProperties gives back the old owner, and the owner
    // routine is not called when the dialog is confirmed.
    r.Owner.Enabled = false;
    r.Group.Label = QStringLiteral("Gruppe");
    // Group and mode are open to the owner alone, whereas the name follows the write access: a
    // user who may write to another's list can rename it but not change who has access.
    r.Group.Enabled = AIsOwner;
    r.Mode.Label = QStringLiteral("Modus");
    r.Mode.Enabled = AIsOwner;
    r.Check = CheckNameAndTexts;
    return r;
}

void EnsureLookups(TOracleSession* ASession)
{
    // An empty mode list counts as not read yet. This must run before BasicRequest, which fills
    // its boxes from the cache without reading anything.
    if (QivListLookups().Modes.isEmpty())
        QivSetListLookups(QivReadListLookups(ASession));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TQivDBList

TQivDBList::TQivDBList(TOracleSession* ASession, TQIV_MetaController* AMetaController)
    : FQuery(std::make_unique<TOracleQuery>()), FMetaController(AMetaController)
{
    QIV_ASSERT(ASession != nullptr);
    QIV_ASSERT(AMetaController != nullptr);
    // Sets the session on the list and on its query together; setting FSession alone would leave
    // ReadFromDB on another session.
    SetSession(ASession);
}

TQivDBList::~TQivDBList() = default;

QivRef<TQivDBList> TQivDBList::Create(TOracleSession* ASession, TQIV_MetaController* AMetaController)
{
    // The object is held by a shared_ptr from the start, which the methods that hand out
    // references to the list through SelfRef build on.
    return std::make_shared<TQivDBList>(ASession, AMetaController);
}

TQIV_MetaController* TQivDBList::MetaController() const
{
    return FMetaController;
}

void TQivDBList::SetSession(TOracleSession* AValue)
{
    FSession = AValue;
    FQuery->SetSession(AValue);
}

void TQivDBList::Change(const QString& AProcedure, const TQivListArg& AValue)
{
    // While the list is being initialized a setter only stores its value; nothing is written or
    // committed.
    if (FInitializing)
        return;
    // Each changed property is its own transaction. The exception from a refused call passes
    // through the setter before it reaches the line that stores the value.
    QivListCall(FSession, AProcedure, {QivIntArg(FListId), AValue});
    FSession->Commit();
}

void TQivDBList::SetName(const QString& AValue)
{
    if (AValue == FName)
        return;
    // A refused change leaves the old value.
    Change(QStringLiteral("liste_namn"), QivTextArg(AValue));
    FName = AValue;
    RefreshListItem();
}

void TQivDBList::SetComment(const QString& AValue)
{
    if (AValue == FComment)
        return;
    Change(QStringLiteral("liste_kommentar"), QivTextArg(AValue));
    FComment = AValue;
    RefreshListItem();
}

void TQivDBList::SetOwner(const QString& AValue)
{
    if (AValue == FOwner)
        return;
    Change(QStringLiteral("liste_eigar"), QivTextArg(AValue));
    // The view item does not show the owner, nor the group or the mode, so these setters do not
    // refresh it.
    FOwner = AValue;
}

void TQivDBList::SetQueryText(const QString& AValue)
{
    if (AValue != FQueryText) {
        // A refused query (too long for a list, say) leaves the old query and kind.
        Change(QStringLiteral("liste_sporring"), QivTextArg(AValue));
        FQueryText = AValue;
    }
    // Kind and text must agree, so the kind is worked out again even when the text is unchanged.
    FListType = QivListTypeOfQuery(AValue);
}

void TQivDBList::SetGroupId(int AValue)
{
    if (AValue == FGroupId)
        return;
    Change(QStringLiteral("liste_gruppe"), QivIdOrNullArg(AValue));
    FGroupId = AValue;
}

void TQivDBList::SetProtMode(int AValue)
{
    if (AValue == FProtMode)
        return;
    Change(QStringLiteral("liste_modus"), QivIntArg(AValue));
    FProtMode = AValue;
}

void TQivDBList::SetTableId(int AValue)
{
    // Changes only this object and its view item; unlike the property setters above it writes
    // nothing to the database.
    FTableId = AValue;
    RefreshListItem();
}

void TQivDBList::SetTreeNode(TQivDBViewItem* AValue)
{
    if (AValue == FTreeNode)
        return;
    FTreeNode = AValue;
    // A null node, or a node given during initialization, is only remembered. Otherwise a new node
    // means that the list moves to that node's directory in the database.
    if (FInitializing || !AValue)
        return;
    // The target must be a directory's node, since the directory id for the move is read from it.
    TQivDBDirectory* dir = AValue->Directory();
    QIV_ASSERT_MSG(dir != nullptr, "Manglar data i node");
    QivListCall(FSession, QStringLiteral("liste_katalog"), {QivIntArg(FListId), QivIntArg(dir->DirId())});
    FSession->Commit();
}

void TQivDBList::SetListItem(TQivDBViewItem* AValue)
{
    if (FListItem && FListItem != AValue) {
        TQivDBViewItem* old = FListItem;
        // Cleared before the old item drops its keeper, so nothing that runs while the keeper goes
        // finds the old item through this list.
        FListItem = nullptr;
        // The old item lets go of this list (which the caller still holds).
        old->SetKeeper(nullptr);
    }
    FListItem = AValue;
    // The keeper holds a shared reference, so the list lives at least as long as the item shows
    // it. The way back is the plain pointer FListItem, which avoids a cycle that would keep the
    // list alive for good.
    if (AValue)
        AValue->SetKeeper(std::make_unique<TQivDBListInterfaceKeeper>(SelfRef<IQivDBListInternal>()));
    RefreshListItem();
}

// Called by the item as it is destroyed. Both pointers are compared, because the same item may
// serve as list item and as tree node.
void TQivDBList::ForgetListItem(TQivDBViewItem* AItem)
{
    if (FListItem == AItem)
        FListItem = nullptr;
    if (FTreeNode == AItem)
        FTreeNode = nullptr;
}

void TQivDBList::RefreshListItem()
{
    if (!FListItem)
        return;
    // The type text and the image come from the metadata at each refresh, so a changed table id
    // shows up here without being stored in the item.
    const QivRef<IQIVMetaData> metaData = FMetaController ? FMetaController->MetaData() : nullptr;
    const TQivListTypeLook look = QivListTypeLook(metaData.get(), FTableId);
    FListItem->SetText(0, FName);
    FListItem->SetText(1, look.Text);
    FListItem->SetText(2, FComment);
    FListItem->SetImageIndex(look.ImageIndex);
}

void TQivDBList::ReadFromDB(int AListId)
{
    FQuery->Clear();
    // A select into inside a PL/SQL block must find exactly one row, so an unknown id is an error
    // and not an empty result. The columns come back through the bind variables, which is why each
    // of them is declared below.
    FQuery->SetSQL(QStringLiteral("begin select namn, katalog_id, usr, gruppe_id, modus, tabell_id, sporring, kommentar "
                                  "into :namn, :katalog_id, :usr, :gruppe_id, :modus, :tabell_id, :sporring, :kommentar "
                                  "from lister__liste where liste_id = :liste_id; end;"));
    for (const char* v : {"liste_id", "katalog_id", "gruppe_id", "modus", "tabell_id"})
        FQuery->DeclareVariable(QLatin1String(v), otInteger);
    for (const char* v : {"namn", "usr", "sporring", "kommentar"})
        FQuery->DeclareVariable(QLatin1String(v), otString);
    FQuery->SetVariable(QStringLiteral("liste_id"), AListId);
    FQuery->Execute();
    const auto integer = [this](const char* v) { return int(TOracleQuery::VariantToInteger(FQuery->GetVariable(QLatin1String(v)))); };
    const auto text = [this](const char* v) { return FQuery->GetVariable(QLatin1String(v)).toString(); };
    FListId = AListId;
    FName = text("namn");
    FDirId = integer("katalog_id");
    FOwner = text("usr");
    FGroupId = integer("gruppe_id");
    FProtMode = integer("modus");
    FTableId = integer("tabell_id");
    FQueryText = text("sporring");
    FListType = QivListTypeOfQuery(FQueryText);
    FComment = text("kommentar");
    // Write access is no column of the row; the package decides it for the logged-on user, so it
    // takes a call of its own.
    FWriteable = QivListCallBoolean(FSession, QStringLiteral("liste_skrivbar"), AListId);
}

void TQivDBList::Insert(int ADirId, int ATableId)
{
    // A table id below 1 means a list without a fixed table, and then liste_ny is called with the
    // directory alone.
    const int id = ATableId < 1 ? QivListCallNew(FSession, QStringLiteral("liste_ny"), {QivIntArg(ADirId)})
                                : QivListCallNew(FSession, QStringLiteral("liste_ny"), {QivIntArg(ADirId), QivIntArg(ATableId)});
    FListId = id;
    FSession->Commit();
    // The row is read back because the database fills in the rest, such as the name; the fields
    // then hold what was stored.
    ReadFromDB(id);
}

void TQivDBList::Refresh()
{
    // Relies on FListId from an earlier Insert or ReadFromDB. Values changed by others since then
    // replace the ones held here.
    ReadFromDB(FListId);
    RefreshListItem();
}

void TQivDBList::Delete()
{
    // Deleting the view item below also destroys its keeper, which may hold the last other
    // reference. This one keeps the list alive until the method has returned.
    const auto self = SelfRef<TQivDBList>();
    if (!QivAskOkCancel(QStringLiteral("Slett lista '%1'?").arg(FName)))
        return;
    QivListCall(FSession, QStringLiteral("liste_slett"), {QivIntArg(FListId)});
    FSession->Commit();
    // The item goes only after the commit, so a list the database refuses to delete stays visible.
    if (TQivDBViewItem* item = FListItem) {
        FListItem = nullptr;
        QivDeleteDBViewItem(item);
    }
}

QivRef<IQivTableObjectIterator> TQivDBList::CreateObjectIterator()
{
    const QivRef<IQIVMetaData> metaData = FMetaController ? FMetaController->MetaData() : nullptr;
    // The iterator gets a shared reference to the list, so the list cannot vanish during the walk,
    // and it reads on the list's own session.
    return std::make_shared<TQivDBListObjectIterator>(SelfRef<IQivDBList>(), metaData, FSession);
}

TOracleSQL TQivDBList::GetObjectIDsSQLQuery()
{
    if (FListType == ltQuery)
        QIV_ASSERT(FMetaController != nullptr);
    const QivRef<IQIVMetaData> metaData = FMetaController ? FMetaController->MetaData() : nullptr;
    return QivListObjectIDsSQL(FListType, FListId, FQueryText, metaData, FTableId);
}

void TQivDBList::Add(int ATableId, const QStringList& AddIDs, QStringList& AddedIDs)
{
    AddObjects(ATableId, AddIDs, &AddedIDs);
}

void TQivDBList::AddObjects(int ATableId, const QStringList& AddIDs, QStringList* AddedIDs)
{
    // No context is passed, so the objects go in with one call and the method waits for it.
    const QStringList added = QivListInsertObjects(FSession, FListId, ATableId, QivStrictIds(AddIDs));
    // The ids are appended, so what the caller already had in AddedIDs stays. A null pointer means
    // the caller does not want them.
    if (AddedIDs)
        *AddedIDs << added;
}

TQivDBListSave TQivDBList::SaveObjects(int ATableId, const QStringList& AddIDs)
{
    // Converted here and not inside the task, so a bad id raises at once in the caller.
    const QList<int> ids = QivStrictIds(AddIDs);
    const int listId = FListId;
    // The work captures the list id and the ids by value and takes its session as a parameter. It
    // does not touch this object, which may change or be freed before the work runs. The last part
    // is empty because no field depends on the stored objects.
    return {FSession,
            [listId, ATableId, ids](TOracleSession& ASession, TQivTaskContext& AContext) {
                QivListInsertObjects(&ASession, listId, ATableId, ids, &AContext);
            },
            {}};
}

TQivDBListSave TQivDBList::SaveQuery(const QString& AQuery)
{
    const int listId = FListId;
    // A weak reference: a waiting save does not keep the list alive, and if the list is gone the
    // last step has nothing to update. Text and kind are set in that step and not by the work
    // itself, so the work never writes to the list's fields.
    const std::weak_ptr<TQivDBList> self = SelfRef<TQivDBList>();
    return {FSession,
            [listId, AQuery](TOracleSession& ASession, TQivTaskContext&) { QivListStoreQuery(&ASession, listId, AQuery); },
            [self, AQuery] {
                if (const auto list = self.lock()) {
                    list->FQueryText = AQuery;
                    list->FListType = QivListTypeOfQuery(AQuery);
                }
            }};
}

void TQivDBList::RemoveObjects(int ATableId, const QStringList& AnObjectIDs)
{
    RemoveObjectsInternal(ATableId, AnObjectIDs);
}

void TQivDBList::RemoveObjectsInternal(int ATableId, const QStringList& AnObjectIDs)
{
    try {
        // The ids are converted one at a time. With "5" and "x" object 5 is taken out first, then
        // the conversion raises and the rollback puts 5 back.
        for (const QString& id : AnObjectIDs)
            QivListRemoveObject(FSession, FListId, ATableId, QivStrictId(id));
        FSession->Commit();
    } catch (...) {
        // An error part-way leaves none of the removals behind.
        FSession->Rollback();
        throw;
    }
}

void TQivDBList::EditProperties()
{
    // Must come first: the boxes are filled from the cached lookups, and the chosen positions are
    // looked up in the same cache after the dialog.
    EnsureLookups(FSession);
    const bool isOwner = QivSessionUser(FSession) == FOwner.toUpper();
    TQivDBPropertiesRequest r = BasicRequest(FName, FWriteable, FOwner, FGroupId, FProtMode, isOwner);
    r.Infos << TQivDBPropertiesRequest::TInfo{QStringLiteral("Type"), QString::number(FTableId)};
    r.KindLabel = QStringLiteral("Listetype");
    r.KindItems = {QStringLiteral("Plukkliste"), QStringLiteral("Brukardefinert"), QStringLiteral("Søkjeliste")};
    // The kind is passed as a plain number, so the three item texts must stand in the order of the
    // TQivDBListType values.
    r.Kind = int(FListType);
    r.KindAsRadio = true;
    r.ShowQuery = true;
    r.QueryLabel = QStringLiteral("Spørring");
    r.Query = FQueryText;
    r.ShowComment = true;
    r.CommentLabel = QStringLiteral("Merknad");
    r.Comment = FComment;
    r.TextsEnabled = FWriteable;
    if (!QivInteraction().ExecuteForm(r))
        return;
    // Checked before anything is written.
    if (const QString problem = r.Check(r); !problem.isEmpty())
        throw Exception(problem);
    // Turns box positions back into ids; a box that was locked or left without a selection gives
    // the old value.
    const TQivChosenProperties chosen = QivChosenProperties(r, QivListLookups(), FOwner, FGroupId, FProtMode);
    const QString owner = chosen.Owner;
    const int group = chosen.GroupId;
    const int mode = chosen.Mode;
    // Only properties that differ are sent, and they share one commit. If the mode is refused
    // after the name was accepted, the rollback takes back the name as well.
    try {
        if (r.Name != FName)
            QivListCall(FSession, QStringLiteral("liste_namn"), {QivIntArg(FListId), QivTextArg(r.Name)});
        if (r.Query != FQueryText)
            QivListCall(FSession, QStringLiteral("liste_sporring"), {QivIntArg(FListId), QivTextArg(r.Query)});
        if (r.Comment != FComment)
            QivListCall(FSession, QStringLiteral("liste_kommentar"), {QivIntArg(FListId), QivTextArg(r.Comment)});
        if (owner != FOwner)
            QivListCall(FSession, QStringLiteral("liste_eigar"), {QivIntArg(FListId), QivTextArg(owner)});
        if (group != FGroupId)
            QivListCall(FSession, QStringLiteral("liste_gruppe"), {QivIntArg(FListId), QivIdOrNullArg(group)});
        if (mode != FProtMode)
            QivListCall(FSession, QStringLiteral("liste_modus"), {QivIntArg(FListId), QivIntArg(mode)});
        FSession->Commit();
    } catch (...) {
        FSession->Rollback();
        throw;
    }
    // Reached only after the commit, so a failure leaves the old values. The fields are set
    // directly, because the setters would write and commit each value a second time.
    FName = r.Name;
    FQueryText = r.Query;
    // The kind follows from the query text and not from the radio buttons, whose choice is not
    // read back.
    FListType = QivListTypeOfQuery(FQueryText);
    FComment = r.Comment;
    FOwner = owner;
    FGroupId = group;
    FProtMode = mode;
    RefreshListItem();
}

// ---------------------------------------------------------------------------------------------
// TQivDBListInterfaceKeeper

TQivDBListInterfaceKeeper::TQivDBListInterfaceKeeper(const QivRef<IQivDBListInternal>& AnInterface) : FInterface(AnInterface)
{
    // A keeper without a list is not allowed, so code that finds a keeper on an item can count on
    // a list behind it.
    QIV_ASSERT(AnInterface != nullptr);
}

TQivDBListInterfaceKeeper::~TQivDBListInterfaceKeeper() = default;

QivRef<IQivDBList> TQivDBListInterfaceKeeper::ListInterface() const
{
    // The result shares ownership with the keeper, so it stays valid even if the item and its
    // keeper go first.
    return std::dynamic_pointer_cast<IQivDBList>(FInterface);
}

// ---------------------------------------------------------------------------------------------
// TQivDBDirectory

TQivDBDirectory::TQivDBDirectory(TOracleSession* ASession, TQivDBViewItem* AParentNode, int ADirId)
    : FDirId(ADirId), FQuery(std::make_unique<TOracleQuery>()), FSession(ASession)
{
    FQuery->SetSession(ASession);
    // Read before the node is made, because AddNode takes the node's text from FName.
    Read();
    // With a parent node the directory passes into the ownership of its new view item. Without one
    // no node is made, and whoever created the directory must free it.
    if (AParentNode)
        AddNode(AParentNode);
}

TQivDBDirectory::~TQivDBDirectory() = default;

void TQivDBDirectory::Read()
{
    FQuery->Clear();
    // As for lists, select into makes an unknown directory id an error instead of leaving empty
    // fields behind.
    FQuery->SetSQL(QStringLiteral("begin select namn, forelder_id, usr, gruppe_id, modus, ekspandert "
                                  "into :namn, :forelder_id, :usr, :gruppe_id, :modus, :ekspandert "
                                  "from lister__katalog where katalog_id = :katalog_id; end;"));
    for (const char* v : {"katalog_id", "forelder_id", "gruppe_id", "modus"})
        FQuery->DeclareVariable(QLatin1String(v), otInteger);
    for (const char* v : {"namn", "usr", "ekspandert"})
        FQuery->DeclareVariable(QLatin1String(v), otString);
    FQuery->SetVariable(QStringLiteral("katalog_id"), FDirId);
    FQuery->Execute();
    const auto integer = [this](const char* v) { return int(TOracleQuery::VariantToInteger(FQuery->GetVariable(QLatin1String(v)))); };
    FName = FQuery->GetVariable(QStringLiteral("namn")).toString();
    FParentId = integer("forelder_id");
    FOwner = FQuery->GetVariable(QStringLiteral("usr")).toString();
    FGroupId = integer("gruppe_id");
    FProtMode = integer("modus");
    // The flag is stored as text, and only an upper-case "Y" counts as expanded.
    FExpanded = FQuery->GetVariable(QStringLiteral("ekspandert")).toString() == QLatin1String("Y");
    FWriteable = QivListCallBoolean(FSession, QStringLiteral("katalog_skrivbar"), FDirId);
}

void TQivDBDirectory::AddNode(TQivDBViewItem* AParentNode)
{
    auto node = std::make_unique<TQivDBViewItem>();
    node->SetText(0, FName);
    // The node shows that it can be opened although it has no child items yet.
    node->SetShowsChildIndicator(true);
    FNode = node.get();
    // From here the node owns this directory. It must therefore have been made with new, as
    // CreateNew does, and nobody else may delete it.
    node->SetDirectory(std::unique_ptr<TQivDBDirectory>(this));
    AParentNode->AddChild(std::move(node));
}

TQivDBDirectory* TQivDBDirectory::CreateNew(TOracleSession* ASession, TQivDBViewItem* AParentNode)
{
    QIV_ASSERT_MSG(AParentNode != nullptr, "Tom node");
    QIV_ASSERT_MSG(AParentNode->Directory() != nullptr, "Manglar data i node");
    // The new directory goes below the one the parent node stands for, and its id is what the
    // constructor needs to read the row.
    const int id = QivListCallNew(ASession, QStringLiteral("katalog_ny"),
                                  {QivTextArg(QStringLiteral("Ny katalog")), QivIntArg(AParentNode->Directory()->DirId())});
    auto* dir = new TQivDBDirectory(ASession, AParentNode, id);
    // The constructor has already read the new row, which works before the commit because a
    // session sees its own changes. If that read fails, nothing has been committed. The returned
    // pointer belongs to the node and must not be freed by the caller.
    ASession->Commit();
    return dir;
}

TQivDBViewItem* TQivDBDirectory::ParentNode() const
{
    // Null for a directory that has no view item, and also when its item is a root.
    return FNode ? FNode->Parent() : nullptr;
}

void TQivDBDirectory::SetName(const QString& AValue)
{
    // Sent even when the name is unchanged. If the call raises, neither FName nor the node's text
    // has changed.
    QivListCall(FSession, QStringLiteral("katalog_namn"), {QivIntArg(FDirId), QivTextArg(AValue)});
    FName = AValue;
    FSession->Commit();
    if (FNode)
        FNode->SetText(0, AValue);
}

void TQivDBDirectory::Delete()
{
    if (!QivAskOkCancel(QStringLiteral("Slett katalogen med underkatalogar og lister?")))
        return;
    QivListCall(FSession, QStringLiteral("katalog_slett"), {QivIntArg(FDirId)});
    FSession->Commit();
    // Deleting the node destroys this object too, so nothing after the call may use a member. The
    // node's child items go with it. A directory without a node stays alive and remains its
    // creator's to free.
    if (TQivDBViewItem* node = FNode) {
        FNode = nullptr;
        // The node owns this directory: both go.
        QivDeleteDBViewItem(node);
    }
}

void TQivDBDirectory::EditProperties()
{
    EnsureLookups(FSession);
    const bool isOwner = QivSessionUser(FSession) == FOwner.toUpper();
    // The same form as for lists, but without kind, query and comment, which a directory does not
    // have.
    TQivDBPropertiesRequest r = BasicRequest(FName, FWriteable, FOwner, FGroupId, FProtMode, isOwner);
    if (!QivInteraction().ExecuteForm(r))
        return;
    if (const QString problem = r.Check(r); !problem.isEmpty())
        throw Exception(problem);
    const TQivChosenProperties chosen = QivChosenProperties(r, QivListLookups(), FOwner, FGroupId, FProtMode);
    const QString owner = chosen.Owner;
    const int group = chosen.GroupId;
    const int mode = chosen.Mode;
    // One transaction, as for lists: either every changed property is stored or none, and the
    // fields below follow only after the commit.
    try {
        if (r.Name != FName)
            QivListCall(FSession, QStringLiteral("katalog_namn"), {QivIntArg(FDirId), QivTextArg(r.Name)});
        if (owner != FOwner)
            QivListCall(FSession, QStringLiteral("katalog_eigar"), {QivIntArg(FDirId), QivTextArg(owner)});
        if (group != FGroupId)
            QivListCall(FSession, QStringLiteral("katalog_gruppe"), {QivIntArg(FDirId), QivIdOrNullArg(group)});
        if (mode != FProtMode)
            QivListCall(FSession, QStringLiteral("katalog_modus"), {QivIntArg(FDirId), QivIntArg(mode)});
        FSession->Commit();
    } catch (...) {
        FSession->Rollback();
        throw;
    }
    FName = r.Name;
    FOwner = owner;
    FGroupId = group;
    FProtMode = mode;
    // Only the name is shown in the tree, so the other properties need no update of the node.
    if (FNode)
        FNode->SetText(0, FName);
}
