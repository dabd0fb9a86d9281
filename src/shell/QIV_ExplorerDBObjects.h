#pragma once
// The database tree of the explorer: the root with "Datakilder", "Utvalg" and "Verktøy"; the
// data sources (one node per metadata table, grouped by table category); the saved lists,
// shortcuts and list directories below the selection root "Utvalg", with the reports stored in
// the directories; the tools; the content controller of every database directory; and the
// display filters of the open and save dialogs.
//
// Lists and directories are read with plain selects and changed through lister__pakke on the
// list session, which every node gets from its parent directory up to the selection root.
// Directory changes are committed at once; list setters leave theirs to the caller's commit,
// except where a user's single action ends (rename, drop, touch, delete, shortcuts).
#include "basis/QIV_Explorer.h"
#include "basis/QIV_ImageList.h"
#include "shell/QIV_DBList.h"

#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <functional>

class TOracleQuery;
class TOracleSession;

class TQivDBSelectionDirectoryObject;
class TQivDBSelectionRootDirectoryObject;

// Operation names of the database nodes.
inline const QString QivDirectoryOperationOpenNew = QStringLiteral("QivDirectoryOperationOpenNew");
inline const QString QivDirectoryOperationShortcut = QStringLiteral("QivDirectoryOperationShortcut");
inline const QString QivDirectoryOperationProperties = QStringLiteral("QivDirectoryOperationProperties");
inline const QString QivDirectoryOperationMove = QStringLiteral("QivDirectoryOperationMove");
inline const QString QivExplorerMenuCreateDirectory = QStringLiteral("QivExplorerMenuCreateDirectory");
inline const QString QivExplorerMenuCreateNewList = QStringLiteral("QivExplorerMenuCreateNewList");
inline const QString QivExplorerMenuAddToList = QStringLiteral("QivExplorerMenuAddToList");
inline const QString QivExplorerMenuBrowseTableObjects = QStringLiteral("QivExplorerMenuBrowseTableObjects");
inline const QString QivExplorerMetaDataOperationPrefix = QStringLiteral("QivExplorerMetaDataOperation_");
inline const QString QivExplorerReportPrintPreview = QStringLiteral("QivExplorerReportPrintPreview");
inline const QString QivExplorerReportPrint = QStringLiteral("QivExplorerReportPrint");
inline const QString QivExplorerSetDBPassword = QStringLiteral("QivExplorerSetDBPassword");
inline const QString QivExplorerOpenSQLWindow = QStringLiteral("QivExplorerOpenSQLWindow");

// Texts of the nodes.
inline const QString QivUnknownTableTypeText = QStringLiteral("Ukjent tabelltype");
inline const QString QivUnknownObjectTypeText = QStringLiteral("Ukjent objekttype");
inline const QString QivUnknownOperationText = QStringLiteral("Operasjonen er ukjent på denne objekttypen");
inline const QString QivCannotChangeTimeText = QStringLiteral("Kan ikke endre tidspunkt for opprettelse eller endring");
inline const QString QivReportsUnavailableText = QStringLiteral("Rapporter er ikke tilgjengelig i denne versjonen");
inline const QString QivNotImplementedFunctionText = QStringLiteral("Funksjonen er ikke implementert");
inline const QString QivNoRootDirectoryText = QStringLiteral("Kan ikke finne rotkatalog");
inline const QString QivNoHomeDirectoryText = QStringLiteral("Kan ikke finne bruker sin rotkatalog");
// The settings key of the groups the navigator last received the standard shortcuts for.
inline const QString QivNavigatorPrevGroupsKey = QStringLiteral("qivexplorerdbnavigatorprevgroups");

// Prints and previews stored reports (a report package installs one in QivReportRunnerSlot;
// without it the report nodes say that reports are not available). The objects are the ids
// dropped, joined with ",", or a list's SQL that selects them, which runs under its rule.
class IQivReportPrinter : public virtual IInterface {
public:
    QIV_INTERFACE("{5B0C7E21-3A4D-4F8B-9E62-1D7A0C4B8F31}")
    virtual void Open(const QString& AReportName, int ADirectoryId, TQIV_MetaController* AMetaController,
                      const TOracleSQL& AnObjects, TQivMetaData_Table* ATable) = 0;
    virtual void Print(const QString& AReportName, int ADirectoryId, TQIV_MetaController* AMetaController,
                       const TOracleSQL& AnObjects, TQivMetaData_Table* ATable) = 0;
};
QivRef<IQivReportPrinter> QivReportPrinter();

// ---------------------------------------------------------------------------------------------
// Lists and shortcuts

class TQivDBSelectionObject;

// The handle of a list node, which is also the list as IQivDBList.
class TQivDBSelectionObjectImp : public TQivDirectoryContentObjectImp, public IQivDBList {
public:
    explicit TQivDBSelectionObjectImp(TQivDBSelectionObject* AnObject);
    QString GetComment() override;
    int GetListId() override;
    QString GetName() override;
    QString GetQuery() override;
    int GetTableId() override;
    TQivDBListType GetListType() override;
    bool GetWriteable() override;
    QivRef<IQivTableObjectIterator> CreateObjectIterator() override;
    TOracleSQL GetObjectIDsSQLQuery() override;
    void SetQuery(const QString& AQuery) override;
    // Takes the objects out and commits (an error rolls the list session back and is raised).
    void RemoveObjects(int ATableId, const QStringList& AnObjectIDs) override;
    void Add(int ATableId, const QStringList& AddIDs, QStringList& AddedIDs) override;
    TQivDBListSave SaveObjects(int ATableId, const QStringList& AddIDs) override;
    TQivDBListSave SaveQuery(const QString& AQuery) override;

private:
    TQivDBSelectionObject* Node();
};

class TQivDBSelectionObject : public TQivDirectoryContentObject {
public:
    TQivDBSelectionObject();
    ~TQivDBSelectionObject() override;
    QString ClassName() const override { return QStringLiteral("TQivDBSelectionObject"); }

    int ListId() const { return FListId; }
    void SetListId(int AValue);
    int DirectoryId() const { return FDirId; }
    // Moves the list (not committed).
    void SetDirectoryId(int AValue);
    QString Name() const { return FName; }
    void SetName(const QString& AValue);
    int TableId() const { return FTableId; }
    void SetTableId(int AValue);
    QString Query() const { return FQueryText; }
    void SetQuery(const QString& AValue);
    // Takes a query stored for the list by other means (a save run as a task), without storing it.
    void QueryStored(const QString& AValue);
    TQivDBListType ListType() const { return FListType; }
    QString Comment() const { return FComment; }
    void SetComment(const QString& AValue);
    QString UserData() const { return FUserData; }
    void SetUserData(const QString& AValue);
    QDateTime Created() const { return FCreated; }
    void SetCreated(const QDateTime& AValue);
    QDateTime Modified() const { return FModified; }
    void SetModified(const QDateTime& AValue);
    // Asked once from the database.
    bool Writeable();
    bool Loading() const { return FLoading; }
    void SetLoading(bool AValue) { FLoading = AValue; }
    QString Owner() const { return FOwner; }
    void SetOwner(const QString& AValue);
    int GroupId() const { return FGroupId; }
    void SetGroupId(int AValue);
    int ProtectionMode() const { return FProtectionMode; }
    void SetProtectionMode(int AValue);
    QString ShortcutType() const { return FShortcutType; }
    void SetShortcutType(const QString& AValue);
    int ShortcutListId() const { return FShortcutListId; }
    void SetShortcutListId(int AValue);
    int ShortcutDirectoryId() const { return FShortcutDirectoryId; }
    void SetShortcutDirectoryId(int AValue);
    // The parent list directory's (null when the parent is none).
    TQIV_MetaController* MetaController() const;
    TOracleSession* OracleSession() const;

    // Adds the objects and commits; the ids actually added are appended to AddedIDs when given.
    // Every error rolls the list session back and is raised.
    void Add(int ATableId, const QStringList& AddIDs, QStringList* AddedIDs);
    // Takes the objects out (not committed); an error rolls the list session back and is raised.
    void RemoveObjects(int ATableId, const QStringList& AnObjectIDs);
    // Stamps the list as changed, reads the new change time and commits.
    void Touch();
    // The SQL that selects the list's object ids.
    TOracleSQL GetSubquery();

    void Rename(const QString& ANewName) override;
    void UpdateOperations() override;
    void DoOperation(QObject* Sender, TQivDirectoryOperation* Operation) override;
    void DoDelete(bool& Allow) override;
    void DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation, QObject* ADroppedObject) override;
    bool HandlesDraggedObjects(QObject* AnObject, TQivShiftState AShift) override;
    void GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject, TQivShiftState AShift) override;

    // Opens the property dialog (also reached through the operation "&Eigenskapar").
    void EditProperties();
    // Deletes the list through the directory controller without asking first (the recently used
    // entries make room so); the node is freed when the delete succeeds.
    void DeleteWithoutQuestion();

private:
    void AddOperations(TQivDirectoryOperations* AOperations);
    TQivDBSelectionDirectoryObject* ParentListDirectory() const;
    // The list session of the parent directory (asserted).
    TOracleSession* ListSession();
    void Change(const QString& AProcedure, const TQivListArg& AValue);
    void ShowTable();

    int FListId = 0;
    int FDirId = 0;
    QString FName;
    int FTableId = 0;
    QString FQueryText;
    QString FComment;
    QString FOwner;
    int FGroupId = 0;
    int FProtectionMode = 0;
    TQivDBListType FListType = ltPickList;
    int FWriteable = -1;
    bool FLoading = false;
    bool FAskBeforeDelete = true;
    QString FShortcutType;
    int FShortcutListId = 0;
    int FShortcutDirectoryId = 0;
    QString FUserData;
    QDateTime FCreated;
    QDateTime FModified;
};

// ---------------------------------------------------------------------------------------------
// List directories

class TQivDBSelectionDirectoryObject : public TQivDirectoryObject {
public:
    TQivDBSelectionDirectoryObject();
    ~TQivDBSelectionDirectoryObject() override;
    QString ClassName() const override { return QStringLiteral("TQivDBSelectionDirectoryObject"); }

    virtual TQIV_MetaController* GetMetaController() const;
    // The parent's; an assertion "Unable to get Session" without a list directory above.
    virtual TOracleSession* GetOracleSession() const;
    TQIV_MetaController* MetaController() const { return GetMetaController(); }
    TOracleSession* OracleSession() const { return GetOracleSession(); }

    int DirectoryId() const { return FDirectoryId; }
    void SetDirectoryId(int AValue) { FDirectoryId = AValue; }
    QString Name() const { return FName; }
    void SetName(const QString& AValue);
    int ParentId() const { return FParentId; }
    // Moves the directory (committed).
    void SetParentId(int AValue);
    QString Owner() const { return FOwner; }
    void SetOwner(const QString& AValue);
    int GroupId() const { return FGroupId; }
    void SetGroupId(int AValue);
    int ProtectionMode() const { return FProtectionMode; }
    void SetProtectionMode(int AValue);
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool AValue) { FExpanded = AValue; }
    bool Loading() const { return FLoading; }
    void SetLoading(bool AValue) { FLoading = AValue; }
    // Asked once from the database.
    virtual bool Writeable();
    QString DirectoryCategory() const { return FDirectoryCategory; }
    void SetDirectoryCategory(const QString& AValue);
    QDateTime Created() const { return FCreated; }
    void SetCreated(const QDateTime& AValue);
    QDateTime Modified() const { return FModified; }
    void SetModified(const QDateTime& AValue);

    // A new directory "Ny katalog" here, committed; answers its id. The node is added only when
    // the sub-directories are loaded already (the others find it when they load).
    int AddNewDirectory();
    // A new list here (of the table, or of several tables for 0 and below), with the objects
    // when given; committed. Answers its node.
    TQivDBSelectionObject* AddNewList(int AListTableId, const QStringList* AddIds);
    // Shortcuts made here, committed; each answers its node.
    TQivDBSelectionObject* AddShortcutToList(int AListId, const QString& AName);
    TQivDBSelectionObject* AddShortcutToDirectory(int ADirectoryId, const QString& AName);
    TQivDBSelectionObject* AddShortcutToSearchSchema(int ATableId, const QString& AName);
    // Copies into this directory the standard shortcuts it lacks (with ALoadAll every one it
    // lacks; else only those changed since this directory last changed, or of groups the user
    // was not in last time), and records the user's groups.
    void AppendFromStandardNavigators(bool ALoadAll);
    // Stamps the directory as changed and reads the new change time (not committed).
    void Touch();
    // Opens the property dialog.
    void EditProperties();
    // The first list node here with that id (content loaded first), or null.
    TQivDBSelectionObject* FindList(int AListId);

    void Rename(const QString& ANewName) override;
    void DoOperation(QObject* Sender, TQivDirectoryOperation* Operation) override;
    void DoDelete(bool& Allow) override;
    void DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation, QObject* ADroppedObject) override;
    bool HandlesDraggedObjects(QObject* AnObject, TQivShiftState AShift) override;
    void GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject, TQivShiftState AShift) override;
    void DoLoadDirectories(bool& Success) override;
    void DoLoadContent(bool& Success) override;

    // Loads the lists of a select of the list columns bound to :id; answers the first node.
    TQivDBSelectionObject* LoadLists(const QString& ASQL, int AnId);
    // Loads the reports of this directory; answers the first node.
    class TQivDBReportObject* LoadReports();

protected:
    TOracleQuery* Query();
    void FreeQuery();
    // A new shortcut here: the full form of liste_ny.
    TQivDBSelectionObject* AddShortcut(const QString& AType, int ATableId, int AListId, int ADirectoryId, const QString& AName);
    // The sub-directories of a select of the directory columns (bound to :id when AnId >= 0).
    void LoadDirectoryRows(const QString& ASQL, int AnId, int AImageIndex, int ASelectedIndex);

    int FDirectoryId = 0;
    QString FName;
    int FParentId = 0;
    QString FOwner;
    QString FDirectoryCategory;
    int FGroupId = 0;
    int FProtectionMode = 0;
    bool FExpanded = false;
    bool FLoading = false;
    int FWriteable = -1;
    std::unique_ptr<TOracleQuery> FQuery;
    QDateTime FCreated;
    QDateTime FModified;

private:
    void Stamp(const QString& AProcedure, const TQivListArg& AValue);
};

// The content controller of every database directory: columns "Navn", "Type", "Eier", the
// "Ny" menu of a writeable list directory, renaming in place of writeable nodes.
class TQivDBDirectoryContentController : public TQivDirectoryContentController {
public:
    TQivDBDirectoryContentController();
    TQivDirectoryOperations* GetCreateOperations() override;
    void CanEditObject(TQivDirectoryContentObject* AObject, bool& Allow) override;
    void DoOperation(QObject* Sender, TQivDirectoryOperation* Operation) override;

private:
    bool FCreateOperationsBuilt = false;
};

// ---------------------------------------------------------------------------------------------
// The selection root "Utvalg"

class TQivDBSelectionRootDirectoryObject : public TQivDBSelectionDirectoryObject {
public:
    TQivDBSelectionRootDirectoryObject();
    ~TQivDBSelectionRootDirectoryObject() override;
    QString ClassName() const override { return QStringLiteral("TQivDBSelectionRootDirectoryObject"); }

    TQIV_MetaController* GetMetaController() const override { return FMetaController; }
    TOracleSession* GetOracleSession() const override { return FOracleSession; }
    void SetMetaController(TQIV_MetaController* AValue) { FMetaController = AValue; }
    void SetOracleSession(TOracleSession* AValue);
    TOracleQuery* OracleQuery() { return FOracleQuery.get(); }
    // Nothing may be put at the top level.
    bool Writeable() override { return false; }

    // The directory node with the id, loading the tree on the way; null when there is none.
    TQivDBSelectionDirectoryObject* GetDirectoryFromId(int ADirectoryId);
    // The list node with the id; null when there is none.
    TQivDBSelectionObject* GetSelectionObjectFromId(int AListId);
    // The user's home directory, or null.
    TQivDBSelectionDirectoryObject* GetHomeDirectory();
    // The user's navigator directory (made when missing), which receives the standard shortcuts.
    TQivDBSelectionDirectoryObject* GetNavigatorDirectory();
    // The user's recently-used directory (made in the navigator directory when missing).
    TQivDBSelectionDirectoryObject* GetLastAccessedDirectory();

    void DoDelete(bool& Allow) override { Allow = false; }
    void DoLoadDirectories(bool& Success) override;
    void DoLoadContent(bool& Success) override;

private:
    TQivDBSelectionDirectoryObject* FindByCategory(const QString& ACategory, const QString& ADuplicateMessage, bool& AFound);

    QPointer<TQIV_MetaController> FMetaController;
    TOracleSession* FOracleSession = nullptr;
    std::unique_ptr<TOracleQuery> FOracleQuery;
};

// ---------------------------------------------------------------------------------------------
// The explorer root

// The pictures of the root and its tools (folders, data sources, reports, tools).
enum TQivExplorerRootImage {
    eriFolder = 0,
    eriFolderOpen = 1,
    eriRoot = 2,
    eriDataSources = 4,
    eriSelection = 5,
    eriSharedOpen = 6,
    eriShared = 7,
    eriReport = 8,
    eriPassword = 9,
    eriSQLWindow = 10,
};
// The number of root pictures.
inline constexpr int QivExplorerRootImageCount = 11;

// Draws the root pictures, in the order of the indexes above, in a size. The program's widgets
// give the platform's standard pictures; without them (or where one is missing) a place stays
// empty, so that the indexes hold.
using TQivExplorerRootPictures = std::function<QList<QPixmap>(int ASize)>;
bool QivSetExplorerRootPictures(TQivExplorerRootPictures APictures);

class TQivDBRootDirectoryObject : public TQivDirectoryObject {
public:
    TQivDBRootDirectoryObject(TQIV_MetaController* AMetaController, TOracleSession* AOracleSession);
    ~TQivDBRootDirectoryObject() override;
    QString ClassName() const override { return QStringLiteral("TQivDBRootDirectoryObject"); }

    TQIV_MetaController* MetaController() const { return FMetaController; }
    TOracleSession* OracleSession() const { return FOracleSession; }
    // Among the sub-directories (loaded on demand): the selection root, and its special
    // directories; null without a selection root.
    TQivDBSelectionRootDirectoryObject* SelectionRoot();
    TQivDBSelectionDirectoryObject* Home();
    TQivDBSelectionDirectoryObject* Navigator();
    TQivDBSelectionDirectoryObject* LastAccessed();
    TImageList* RootSmallImages() { return &FSmallImages; }
    TImageList* RootLargeImages() { return &FLargeImages; }

    void DoDelete(bool& Allow) override { Allow = false; }
    void DoLoadDirectories(bool& Success) override;
    void DoLoadContent(bool& Success) override { Success = false; }

private:
    QPointer<TQIV_MetaController> FMetaController;
    TOracleSession* FOracleSession;
    TImageList FSmallImages{16, 16};
    TImageList FLargeImages{32, 32};
};

// The image lists of the directory nodes below a root (null outside a database tree).
TImageList* QivExplorerRootSmallImages(TQivDirectoryContentObject* ANode);

// ---------------------------------------------------------------------------------------------
// Data sources

class TQivDBSearchSystemDirectoryObject : public TQivDirectoryObject {
public:
    TQivDBSearchSystemDirectoryObject();
    QString ClassName() const override { return QStringLiteral("TQivDBSearchSystemDirectoryObject"); }
    // Its own, else the parent data-source directory's.
    TQIV_MetaController* MetaController() const;
    void SetMetaController(TQIV_MetaController* AValue) { FMetaController = AValue; }
    TQivMetaData_TableCategory* TableCategory() const { return FTableCategory; }
    void SetTableCategory(TQivMetaData_TableCategory* AValue);

    void DoDelete(bool& Allow) override { Allow = false; }
    void DoLoadDirectories(bool& Success) override;
    void DoLoadContent(bool& Success) override;

private:
    QPointer<TQIV_MetaController> FMetaController;
    TQivMetaData_TableCategory* FTableCategory = nullptr;
};

class TQivDBSearchSystemDirectoryContentObject : public TQivDirectoryContentObject {
public:
    TQivDBSearchSystemDirectoryContentObject();
    QString ClassName() const override { return QStringLiteral("TQivDBSearchSystemDirectoryContentObject"); }
    int TableId() const { return FTableId; }
    void SetTableId(int AValue);
    TQIV_MetaController* MetaController() const;

    void DoDelete(bool& Allow) override { Allow = false; }
    void DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation, QObject* ADroppedObject) override;
    bool HandlesDraggedObjects(QObject* AnObject, TQivShiftState AShift) override;
    void GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject, TQivShiftState AShift) override;

private:
    int FTableId = 0;
};

// ---------------------------------------------------------------------------------------------
// Reports

class TQivDBReportObject : public TQivDirectoryContentObject {
public:
    TQivDBReportObject();
    QString ClassName() const override { return QStringLiteral("TQivDBReportObject"); }
    QString Name() const { return FName; }
    void SetName(const QString& AValue);
    int ReportId() const { return FReportId; }
    void SetReportId(int AValue);
    int DirectoryId() const { return FDirId; }
    // Moves the report, on a session of its own (committed there).
    void SetDirectoryId(int AValue);
    int TableId() const { return FTableId; }
    void SetTableId(int AValue);
    TQIV_MetaController* MetaController() const;
    bool Loading() const { return FLoading; }
    void SetLoading(bool AValue) { FLoading = AValue; }

    void DoOperation(QObject* Sender, TQivDirectoryOperation* Operation) override;
    void DoDelete(bool& Allow) override;
    void DoDropOperation(QObject* Sender, TQivDirectoryOperation* Operation, QObject* ADroppedObject) override;
    bool HandlesDraggedObjects(QObject* AnObject, TQivShiftState AShift) override;
    void GetDropOperations(TQivDirectoryOperations* ADropOperations, QObject* AnObject, TQivShiftState AShift) override;

private:
    // Runs one change of the report on a clone of the main session and commits it there, so
    // that nothing else pending on the main session is committed with it; answers the rows.
    int RunOnOwnSession(const QString& ASQL, int AFirst, int ASecond);

    bool FLoading = false;
    QString FName;
    int FTableId = 0;
    int FReportId = 0;
    int FDirId = 0;
};

// ---------------------------------------------------------------------------------------------
// Tools

class TQivDBToolsDirectoryObject : public TQivDirectoryObject {
public:
    explicit TQivDBToolsDirectoryObject(TQIV_MetaController* AMetaController);
    QString ClassName() const override { return QStringLiteral("TQivDBToolsDirectoryObject"); }
    TQIV_MetaController* MetaController() const { return FMetaController; }
    void DoDelete(bool& Allow) override { Allow = false; }
    void DoLoadDirectories(bool& Success) override { Success = true; }
    void DoLoadContent(bool& Success) override;

private:
    QPointer<TQIV_MetaController> FMetaController;
};

class TQivDBToolsObject : public TQivDirectoryContentObject {
public:
    TQivDBToolsObject(const QString& ACaption, int AImageIndex, const QString& AnOperation);
    QString ClassName() const override { return QStringLiteral("TQivDBToolsObject"); }
    // Its own, else the tools directory's.
    TQIV_MetaController* MetaController() const;
    void SetMetaController(TQIV_MetaController* AValue) { FMetaController = AValue; }
    void DoDelete(bool& Allow) override { Allow = false; }

private:
    QPointer<TQIV_MetaController> FMetaController;
};

class TQivDBToolsExplorer : public TQivDBToolsObject {
public:
    TQivDBToolsExplorer();
    QString ClassName() const override { return QStringLiteral("TQivDBToolsExplorer"); }
};
class TQivDBToolsPassword : public TQivDBToolsObject {
public:
    TQivDBToolsPassword();
    QString ClassName() const override { return QStringLiteral("TQivDBToolsPassword"); }
};
class TQivDBToolsSQLWindow : public TQivDBToolsObject {
public:
    TQivDBToolsSQLWindow();
    QString ClassName() const override { return QStringLiteral("TQivDBToolsSQLWindow"); }
};

// ---------------------------------------------------------------------------------------------
// Display filters

class TQivDirectoryFilterDisplayAllObjects : public TQivDirectoryFilter {
public:
    TQivDirectoryFilterDisplayAllObjects();
};
class TQivDirectoryFilterDisplayKnownLists : public TQivDirectoryFilter {
public:
    TQivDirectoryFilterDisplayKnownLists();
};
class TQivDirectoryFilterDisplayAllSearchObjects : public TQivDirectoryFilter {
public:
    TQivDirectoryFilterDisplayAllSearchObjects();
};
class TQivDirectoryFilterDisplayKnownObjects : public TQivDirectoryFilter {
public:
    TQivDirectoryFilterDisplayKnownObjects();
};
class TQivDirectoryFilterSaveInListOfTableType : public TQivDirectoryFilter, public IQivDirectoryFilterOfTable {
public:
    TQivDirectoryFilterSaveInListOfTableType();
    int TableId() const override { return FTableId; }
    void SetTableId(int AValue) override { FTableId = AValue; }
    int ListType() const { return FListType; }
    // 0 "Plukkliste", 2 "Søkeliste"; other values keep the caption.
    void SetListType(int AValue);

private:
    int FTableId = 0;
    int FListType = 0;
};

// ---------------------------------------------------------------------------------------------
// Property dialogs of the nodes

// The dialogs of a list node and a list-directory node: rename and, for the owner, owner, group,
// mode (and a directory's category). Values are checked before anything is written; a box
// without a selection leaves its value; any error rolls the whole change back.
void QivEditListProperties(TQivDBSelectionObject* AList);
void QivEditDirectoryProperties(TQivDBSelectionDirectoryObject* ADirectory);
