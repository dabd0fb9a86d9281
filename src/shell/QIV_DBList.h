#pragma once
// Saved lists and their directories in the database (the list tables, read with plain selects,
// and the package lister__pakke, which makes every change and checks the rights on the server):
// the rules every list object shares (the kind of a list, the SQL that selects its objects, the
// texts and pictures of its type), the typed calls of the package, the list object TQivDBList
// and the directory object TQivDBDirectory of the list-open dialog, the lookup records of
// users, groups and modes, and the property dialog of those two objects.
//
// All of it runs on the list session of the main data module.
#include "basis/QIV_Interaction.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/OracleTypes.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class TOracleSession;
class TQivTaskContext;
class TOracleQuery;

class TQivDBList;
class TQivDBDirectory;
class TQivDBListInterfaceKeeper;

inline const QString QivListPackageName = QStringLiteral("lister__pakke");
// Shortcut types (column snarvegtype).
inline const QString QivShortcutList = QStringLiteral("LISTE");
inline const QString QivShortcutDirectory = QStringLiteral("KATALOG");
inline const QString QivShortcutSearchForm = QStringLiteral("SOKJESKJEMA");
// Directory categories the client sets or looks for.
inline const QString QivCategoryNavigator = QStringLiteral("NAVIGATOR");
inline const QString QivCategoryLastAccessed = QStringLiteral("SIST_AKSESSERT");
inline const QString QivCategoryStandardNavigator = QStringLiteral("STANDARDNAVIGATOR");

// ---------------------------------------------------------------------------------------------
// The rules of a list

// The kind of a list from its stored query text: empty gives a pick list, a text whose first
// seven characters after trimming are "<QUERY>" (any letter case) a stored query, anything else
// a list of its own SQL.
TQivDBListType QivListTypeOfQuery(const QString& AQuery);
// "select objekt_id from lister__listedata where liste_id = " and the list id.
QString QivPickListObjectIDsSQL(int AListId);
// The SQL that selects the object ids of a list: the pick list's members, or the list's own SQL
// or stored query as the lists' one gate (QivListSQL) gives it, refused as it refuses them. A
// kind outside those three is an assertion failure; a stored query needs the metadata. The
// list's own SQL and its stored query are not the program's: they come with the rule to run
// read-only.
TOracleSQL QivListObjectIDsSQL(TQivDBListType AType, int AListId, const QString& AQuery,
                               const QivRef<IQIVMetaData>& AMetaData, int ATableId);
// The object-id SQL of the list with this id, read on the session (for readers of saved
// queries that refer to a list by its id). Raises "Lista finst ikkje: <id>" for a list the
// user cannot see.
TOracleSQL QivListObjectIDsSQLById(TOracleSession* ASession, const QivRef<IQIVMetaData>& AMetaData, int AListId);

// How a list's table shows in a list of lists: the table's display name and picture, "(ukjend)"
// and picture 7 for a table the metadata lacks, "Multiliste" and picture 7 for table id 0.
struct TQivListTypeLook {
    QString Text;
    int ImageIndex = 7;
};
TQivListTypeLook QivListTypeLook(IQIVMetaData* AMetaData, int ATableId);

// A text of whole numbers joined with "," (blanks around each number allowed; empty: none):
// false, with AIds untouched, when any piece is something else.
bool QivParseIdList(const QString& AText, QList<int>& AIds);
// An object id given as text, converted strictly; anything else raises
// "«text» er ikkje eit gyldig heiltal".
int QivStrictId(const QString& AText);
// Each of the ids, as QivStrictId converts it (the first that is no id raises).
QList<int> QivStrictIds(const QStringList& ATexts);

// ---------------------------------------------------------------------------------------------
// The package

// One argument of a package call: a value of its type, a null of that type when the value is
// null (PostgreSQL picks the routine by the types of its arguments).
struct TQivListArg {
    QVariant Value;
    TOracleType Type = otInteger;
};
inline TQivListArg QivIntArg(int AValue) { return {QVariant(AValue), otInteger}; }
inline TQivListArg QivNullIntArg() { return {QVariant(), otInteger}; }
// An id, or null for 0 and below.
inline TQivListArg QivIdOrNullArg(int AValue) { return AValue > 0 ? QivIntArg(AValue) : QivNullIntArg(); }
inline TQivListArg QivTextArg(const QString& AValue) { return {QVariant(AValue), otString}; }
// A text, or null when empty.
inline TQivListArg QivTextOrNullArg(const QString& AValue)
{
    return {AValue.isEmpty() ? QVariant() : QVariant(AValue), otString};
}

// The routines of lister__pakke, called by position on the session given, the arguments bound as
// typed variables :p1, :p2 ... Every call runs in the session's transaction (nothing is committed).
void QivListCall(TOracleSession* ASession, const QString& AProcedure, const QVector<TQivListArg>& AArguments);
// A procedure whose first argument is the id it makes (an integer out variable).
int QivListCallNew(TOracleSession* ASession, const QString& AProcedure, const QVector<TQivListArg>& AArguments);
// A boolean function of one id.
bool QivListCallBoolean(TOracleSession* ASession, const QString& AFunction, int AnId);
// A function of one id.
QVariant QivListCallFunction(TOracleSession* ASession, const QString& AFunction, int AnId, TOracleType AResultType);
// Takes one object out of a pick list (liste_ta_ut).
void QivListRemoveObject(TOracleSession* ASession, int AListId, int ATableId, int AnObjectId);

// Runs a change on the list session, which is rolled back when the change fails, so that nothing
// half done is committed by the next one; the change's own error is raised.
template <class F>
void QivRollbackOnError(TOracleSession* ASession, F&& AChange)
{
    try {
        AChange();
    } catch (...) {
        if (ASession) {
            try {
                ASession->Rollback();
            } catch (const std::exception&) {
                // the connection is gone, and the transaction with it
            }
        }
        throw;
    }
}

// The saves every kind of list object makes, each the user's whole change on the session given:
// committed, or rolled back when it fails or is stopped, so that the list stays as it was.
// Adds the objects to the pick list (liste_sett_inn) and answers the ids the list took (those not
// in it already), in the order given. With a task context the objects go in pieces, reporting
// progress and stopping between them.
QStringList QivListInsertObjects(TOracleSession* ASession, int AListId, int ATableId, const QList<int>& AIDs,
                                 TQivTaskContext* AContext = nullptr);
// Stores the list's query (liste_sporring).
void QivListStoreQuery(TOracleSession* ASession, int AListId, const QString& AQuery);

// ---------------------------------------------------------------------------------------------
// The iterator

inline const QString QivIteratorEOFText = QStringLiteral("Iterator EOF");

// The objects of a saved list. A pick list gives each member with its own table; any other
// list gives the ids its SQL selects, each of the list's own table.
class TQivDBListObjectIterator : public TInterfacedObject, public IQivTableObjectIterator {
public:
    TQivDBListObjectIterator(const QivRef<IQivDBList>& AList, const QivRef<IQIVMetaData>& AMetaData, TOracleSession* ASession);
    ~TQivDBListObjectIterator() override;
    TQivMetaData_Table* GetTable() override;
    TQivMetaData_Table* GetSingleType() override;
    QString GetID() override;
    bool First() override;
    bool Next() override;
    bool GetEOF() override;

private:
    QivRef<IQivDBList> FList;
    QivRef<IQIVMetaData> FMetaData;
    std::unique_ptr<TOracleQuery> FQuery;
    bool FPickList = false;
};

// ---------------------------------------------------------------------------------------------
// Lookup records: the users that may own lists, the groups of the current user, the modes

class TQivDBListUser {
public:
    TQivDBListUser(const QString& AUserId, const QString& AName) : UserId(AUserId), UserName(AName) {}
    QString UserId;
    QString UserName;
};
class TQivDBListGroup {
public:
    TQivDBListGroup(int AnId, const QString& AName) : GroupId(AnId), GroupName(AName) {}
    int GroupId;
    QString GroupName;
};
class TQivDBListMode {
public:
    TQivDBListMode(int AModeId, const QString& AModeString) : ModeId(AModeId), ModeString(AModeString) {}
    int ModeId;
    QString ModeString;
};

// The three lookup lists, as the property dialogs offer them.
struct TQivDBListLookups {
    QList<TQivDBListUser> Users;   // by display name
    QList<TQivDBListGroup> Groups; // the current user's, by name
    QList<TQivDBListMode> Modes;   // by id
    QStringList Categories;        // directory categories, by name
};
// Reads the lookup lists on the session.
TQivDBListLookups QivReadListLookups(TOracleSession* ASession);
// The unit's lists (filled by QivReadListLookups callers through QivSetListLookups; freed at exit).
const TQivDBListLookups& QivListLookups();
void QivSetListLookups(const TQivDBListLookups& ALookups);

// ---------------------------------------------------------------------------------------------
// Property dialogs

// What a property dialog shows and what the user chose. The logic fills it, asks through
// QivInteraction().ExecuteForm and reads the answer; the form (F_QivDBProperties) only shows it.
// A box whose Selected index is -1 has no selection: its value stays as it is.
class TQivDBPropertiesRequest : public TQivFormRequest {
public:
    struct TBox {
        QString Label;
        QStringList Items;
        int Selected = -1;
        bool Enabled = false;
        bool Shown = false;
    };
    struct TInfo {
        QString Label;
        QString Text;
    };
    QString Caption;
    QString OkCaption;
    QString CancelCaption;
    QString NameLabel;
    QString Name;
    bool NameEnabled = false;
    // Read-only rows after the name.
    QList<TInfo> Infos;
    // The list kind: a radio group (display only) or a box.
    QString KindLabel;
    QStringList KindItems;
    int Kind = -1;
    bool KindAsRadio = false;
    bool KindEnabled = false;
    TBox Owner;
    TBox Group;
    TBox Mode;
    TBox Category;
    // Memos of the list dialog.
    bool ShowQuery = false;
    QString QueryLabel;
    QString Query;
    bool ShowComment = false;
    QString CommentLabel;
    QString Comment;
    bool TextsEnabled = false;
    // Checks the values before OK closes the form: empty when they may be written.
    std::function<QString(const TQivDBPropertiesRequest&)> Check;

    bool ShowForm() override { return QivShowRegisteredForm(*this); }
};

// Fills the owner, group and mode boxes with the lookups (shown, the current values selected;
// none selected when a value is not among the choices). Labels and enabling are the caller's.
void QivFillPropertyBoxes(TQivDBPropertiesRequest& ARequest, const TQivDBListLookups& ALookups, const QString& AOwner,
                          int AGroupId, int AMode);
// What the boxes say: an enabled box with a selection gives its value, any other box the
// current one.
struct TQivChosenProperties {
    QString Owner;
    int GroupId = 0;
    int Mode = 0;
};
TQivChosenProperties QivChosenProperties(const TQivDBPropertiesRequest& ARequest, const TQivDBListLookups& ALookups,
                                         const QString& AOwner, int AGroupId, int AMode);

// The user name of the session's logon, upper-cased (the owner test of the dialogs).
QString QivSessionUser(TOracleSession* ASession);

// ---------------------------------------------------------------------------------------------
// Items of the list-open dialog's view

// A row of the list-open dialog's view (or a node of a tree of directories) that shows a list or
// a directory and owns what it carries: the keeper of a list, or a directory object, and its
// child nodes. Freeing the item frees them. The window that shows the items draws what they say
// (the texts of the columns name, type and comment, the picture) and follows their changes.
class TQivDBViewItem {
public:
    TQivDBViewItem();
    virtual ~TQivDBViewItem();
    TQivDBViewItem(const TQivDBViewItem&) = delete;
    TQivDBViewItem& operator=(const TQivDBViewItem&) = delete;

    TQivDBListInterfaceKeeper* Keeper() const { return FKeeper.get(); }
    void SetKeeper(std::unique_ptr<TQivDBListInterfaceKeeper> AKeeper);
    TQivDBDirectory* Directory() const { return FDirectory.get(); }
    void SetDirectory(std::unique_ptr<TQivDBDirectory> ADirectory);
    // Gives up the directory without freeing it.
    TQivDBDirectory* TakeDirectory() { return FDirectory.release(); }

    // Column 0 the name, 1 the type, 2 the comment.
    QString Text(int AColumn) const { return FTexts.value(AColumn); }
    void SetText(int AColumn, const QString& AText);
    // The picture: an index of the meta controller's small images; -1 for none.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue);
    // A node that may have children (a directory of a tree) shows that it may be opened.
    bool ShowsChildIndicator() const { return FChildIndicator; }
    void SetShowsChildIndicator(bool AValue) { FChildIndicator = AValue; }

    TQivDBViewItem* Parent() const { return FParent; }
    int ChildCount() const { return int(FChildren.size()); }
    TQivDBViewItem* Child(int AIndex) const { return FChildren.at(size_t(AIndex)).get(); }
    // Takes the child.
    void AddChild(std::unique_ptr<TQivDBViewItem> AChild);
    // Gives up the child (null when it is none of this item's).
    std::unique_ptr<TQivDBViewItem> TakeChild(TQivDBViewItem* AChild);

    // Called after each change of what the item shows, and as the item goes.
    std::function<void(TQivDBViewItem*)> OnChanged;
    std::function<void(TQivDBViewItem*)> OnDestroyed;

private:
    void Changed();

    std::unique_ptr<TQivDBListInterfaceKeeper> FKeeper;
    std::unique_ptr<TQivDBDirectory> FDirectory;
    QStringList FTexts;
    int FImageIndex = -1;
    bool FChildIndicator = false;
    TQivDBViewItem* FParent = nullptr;
    std::vector<std::unique_ptr<TQivDBViewItem>> FChildren;
};

// Frees an item: a child is taken from its parent first.
void QivDeleteDBViewItem(TQivDBViewItem* AItem);

// ---------------------------------------------------------------------------------------------
// Lists

// The read and write access the loader of the list-open dialog needs.
class IQivDBListInternal : public virtual IInterface {
public:
    QIV_INTERFACE("{8AD75165-7CB1-11D4-90C8-005004558D68}")
    virtual void SetInitializing(bool AValue) = 0;
    virtual void SetListId(int AValue) = 0;
    virtual void SetDirId(int AValue) = 0;
    virtual void SetName(const QString& AValue) = 0;
    virtual void SetTableId(int AValue) = 0;
    virtual void SetQueryText(const QString& AValue) = 0;
    virtual void SetComment(const QString& AValue) = 0;
    virtual void SetOwner(const QString& AValue) = 0;
    virtual void SetGroupId(int AValue) = 0;
    virtual void SetProtMode(int AValue) = 0;
    virtual void SetSession(TOracleSession* AValue) = 0;
    virtual void SetListItem(TQivDBViewItem* AValue) = 0;
    virtual void SetTreeNode(TQivDBViewItem* AValue) = 0;
    virtual void SetListType(TQivDBListType AValue) = 0;
    virtual void SetWriteable(bool AValue) = 0;
    virtual void RefreshListItem() = 0;
    virtual bool GetWriteableInternal() = 0;
    virtual bool GetInitializing() = 0;
    virtual int GetListIdInternal() = 0;
    virtual int GetDirId() = 0;
    virtual QString GetNameInternal() = 0;
    virtual int GetTableIdInternal() = 0;
    virtual QString GetCommentInternal() = 0;
    virtual QString GetOwner() = 0;
    virtual int GetGroupId() = 0;
    virtual int GetProtMode() = 0;
    virtual TOracleSession* GetSession() = 0;
    virtual TQivDBViewItem* GetListItem() = 0;
    virtual TQivDBViewItem* GetTreeNode() = 0;
    virtual QString GetQueryInternal() = 0;
    virtual TQivDBListType GetListTypeInternal() = 0;
    virtual void Delete() = 0;
    virtual void Refresh() = 0;
    virtual void EditProperties() = 0;
    virtual void ReadFromDB(int AListId) = 0;
    virtual void Insert(int ADirId, int ATableId) = 0;
    virtual void AddObjects(int ATableId, const QStringList& AddIDs, QStringList* AddedIDs) = 0;
    virtual void RemoveObjectsInternal(int ATableId, const QStringList& AnObjectIDs) = 0;
};

// One saved list, alive while a reference is held.
class TQivDBList : public TInterfacedObject, public IQivDBList, public IQivDBListInternal {
public:
    TQivDBList(TOracleSession* ASession, TQIV_MetaController* AMetaController);
    ~TQivDBList() override;
    static QivRef<TQivDBList> Create(TOracleSession* ASession, TQIV_MetaController* AMetaController);

    // IQivDBList
    QString GetComment() override { return FComment; }
    int GetListId() override { return FListId; }
    QString GetName() override { return FName; }
    QString GetQuery() override { return FQueryText; }
    int GetTableId() override { return FTableId; }
    TQivDBListType GetListType() override { return FListType; }
    bool GetWriteable() override { return FWriteable; }
    QivRef<IQivTableObjectIterator> CreateObjectIterator() override;
    TOracleSQL GetObjectIDsSQLQuery() override;
    void SetQuery(const QString& AQuery) override { SetQueryText(AQuery); }
    // Takes the objects out and commits; an error rolls the list session back and is raised.
    void RemoveObjects(int ATableId, const QStringList& AnObjectIDs) override;
    // Adds the objects and commits; an error rolls the list session back and is raised.
    void Add(int ATableId, const QStringList& AddIDs, QStringList& AddedIDs) override;
    TQivDBListSave SaveObjects(int ATableId, const QStringList& AddIDs) override;
    TQivDBListSave SaveQuery(const QString& AQuery) override;

    // IQivDBListInternal
    void SetInitializing(bool AValue) override { FInitializing = AValue; }
    void SetListId(int AValue) override { FListId = AValue; }
    void SetDirId(int AValue) override { FDirId = AValue; }
    void SetName(const QString& AValue) override;
    void SetTableId(int AValue) override;
    void SetQueryText(const QString& AValue) override;
    void SetComment(const QString& AValue) override;
    void SetOwner(const QString& AValue) override;
    void SetGroupId(int AValue) override;
    void SetProtMode(int AValue) override;
    void SetSession(TOracleSession* AValue) override;
    void SetListItem(TQivDBViewItem* AValue) override;
    void SetTreeNode(TQivDBViewItem* AValue) override;
    void SetListType(TQivDBListType AValue) override { FListType = AValue; }
    void SetWriteable(bool AValue) override { FWriteable = AValue; }
    void RefreshListItem() override;
    bool GetWriteableInternal() override { return FWriteable; }
    bool GetInitializing() override { return FInitializing; }
    int GetListIdInternal() override { return FListId; }
    int GetDirId() override { return FDirId; }
    QString GetNameInternal() override { return FName; }
    int GetTableIdInternal() override { return FTableId; }
    QString GetCommentInternal() override { return FComment; }
    QString GetOwner() override { return FOwner; }
    int GetGroupId() override { return FGroupId; }
    int GetProtMode() override { return FProtMode; }
    TOracleSession* GetSession() override { return FSession; }
    TQivDBViewItem* GetListItem() override { return FListItem; }
    TQivDBViewItem* GetTreeNode() override { return FTreeNode; }
    QString GetQueryInternal() override { return FQueryText; }
    TQivDBListType GetListTypeInternal() override { return FListType; }
    void Delete() override;
    void Refresh() override;
    void EditProperties() override;
    void ReadFromDB(int AListId) override;
    void Insert(int ADirId, int ATableId) override;
    void AddObjects(int ATableId, const QStringList& AddIDs, QStringList* AddedIDs) override;
    void RemoveObjectsInternal(int ATableId, const QStringList& AnObjectIDs) override;

    TQIV_MetaController* MetaController() const;
    // The item is going: forget it without touching it.
    void ForgetListItem(TQivDBViewItem* AItem);

private:
    // Runs a change and commits it unless initializing.
    void Change(const QString& AProcedure, const TQivListArg& AValue);

    int FListId = 0;
    int FDirId = 0;
    QString FName;
    int FTableId = 0;
    QString FQueryText;
    QString FComment;
    QString FOwner;
    int FGroupId = 0;
    int FProtMode = 0;
    std::unique_ptr<TOracleQuery> FQuery;
    TOracleSession* FSession = nullptr;
    TQivDBViewItem* FListItem = nullptr;
    TQivDBViewItem* FTreeNode = nullptr;
    bool FInitializing = false;
    QPointer<TQIV_MetaController> FMetaController;
    TQivDBListType FListType = ltPickList;
    bool FWriteable = false;
};

// Keeps a list alive for as long as the item that shows it.
class TQivDBListInterfaceKeeper {
public:
    explicit TQivDBListInterfaceKeeper(const QivRef<IQivDBListInternal>& AnInterface);
    ~TQivDBListInterfaceKeeper();
    QivRef<IQivDBListInternal> ListInternalInterface() const { return FInterface; }
    void SetListInternalInterface(const QivRef<IQivDBListInternal>& AValue) { FInterface = AValue; }
    QivRef<IQivDBList> ListInterface() const;

private:
    QivRef<IQivDBListInternal> FInterface;
};

// ---------------------------------------------------------------------------------------------
// Directories

class TQivDBDirectory {
public:
    // Reads the directory's row and rights; with a parent node it adds a child node that shows
    // it (and owns it).
    TQivDBDirectory(TOracleSession* ASession, TQivDBViewItem* AParentNode, int ADirId);
    ~TQivDBDirectory();
    // A new directory "Ny katalog" below the directory of the parent node, committed.
    static TQivDBDirectory* CreateNew(TOracleSession* ASession, TQivDBViewItem* AParentNode);

    int DirId() const { return FDirId; }
    bool Writeable() const { return FWriteable; }
    QString Name() const { return FName; }
    void SetName(const QString& AValue);
    int ParentId() const { return FParentId; }
    QString Owner() const { return FOwner; }
    int GroupId() const { return FGroupId; }
    int ProtMode() const { return FProtMode; }
    bool Expanded() const { return FExpanded; }
    TOracleSession* Session() const { return FSession; }
    TQivDBViewItem* Node() const { return FNode; }
    TQivDBViewItem* ParentNode() const;
    // Asks "Slett katalogen med underkatalogar og lister?"; on OK deletes, commits and frees
    // the node (and with it this object).
    void Delete();
    void Refresh() {}
    void EditProperties();
    // The node is going: forget it.
    void ForgetNode() { FNode = nullptr; }

private:
    void Read();
    void AddNode(TQivDBViewItem* AParentNode);

    int FDirId = 0;
    QString FName;
    int FParentId = 0;
    QString FOwner;
    int FGroupId = 0;
    int FProtMode = 0;
    bool FExpanded = false;
    std::unique_ptr<TOracleQuery> FQuery;
    TOracleSession* FSession = nullptr;
    TQivDBViewItem* FNode = nullptr;
    bool FWriteable = false;
};
