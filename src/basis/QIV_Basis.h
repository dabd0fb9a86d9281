#pragma once
// The bottom of the framework: enumerations and interfaces that the whole program passes
// between its parts, and the small services everybody calls (internal error, silent abort,
// confirmations, hideable messages, command-line switches, the hourglass and temporary files).
// What stands on widgets (the control disabler, the viewer navigation actions) is in
// QIV_BasisWidgets.h.
//
// Interface GUIDs are kept as the IID constants: separately built viewer packages and the
// host must agree on them.

#include "platform/common/QivException.h"
#include "platform/common/QivInterface.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>

class QSettings;
class QWidget;

// Declared below, implemented by the database services (QIV_DOABasis); the dataset is the
// database layer's.
class IQivDBServices;
class TOracleDataSet;

// ---------------------------------------------------------------------------------------------
// Enumerations (ordinals from 0 in the order given)

enum TQivObjectTypeType { uottTable, uottListDir, uottTableDir };
enum TQivBoolean3 { b3Null, b3True, b3False };
enum TObjectViewerState { vsViewingNothing, vsEditingNew, vsViewingExisting };
enum TQivDragModifier { dmUnknown, dmNone, dmShift, dmControl, dmBoth };

// Message-dialog types; the ordinal is part of a hidden message's signature.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// What a host window does when it is asked to close; a viewer may keep it open with caNone.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Cursor numbers. The standard ones are negative; the program's own drag cursors are
// installed under 201..204 (QIV_CursorsLoad).
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crHandPoint = -21;

// The shape of a cursor number: standard numbers map to Qt's shapes, others to the cursors
// installed with QivSetScreenCursor (an unknown number gives the arrow).
class QCursor;
QCursor QivCursor(TCursor ACursor);
void QivSetScreenCursor(TCursor AId, const QCursor& ACursor);

// The screen cursor of the whole program (one value, as every wait manager shares it):
// crDefault lets the widgets show their own cursors, anything else overrides them all.
void QivSetScreenCursorValue(TCursor ACursor);
TCursor QivScreenCursorValue();

using TInt64Array = QVector<qint64>;

// One string, used as the object of string-list entries.
class TQivStringObject {
public:
    explicit TQivStringObject(const QString& AString) : FString(AString) {}
    virtual ~TQivStringObject() = default;
    const QString& Value() const { return FString; }
    void SetValue(const QString& AValue) { FString = AValue; }
private:
    QString FString;
};

class TQivDragControlObject;
using TQivDragChangeModifierEvent = std::function<void(TQivDragControlObject* Sender, QObject* Target, int X,
                                                       int Y, TQivDragModifier Modifier, bool& Modify)>;

// The object id of the row that a replacing insert removes.
using TQivBrowserDeleteEvent = std::function<void(const QString& i_id)>;

// ---------------------------------------------------------------------------------------------
// Interfaces

class IQIVFilename : public virtual IInterface {
public:
    QIV_INTERFACE("{51E38189-B23A-4039-9615-E08800D25CBB}")
    virtual QString GetName() = 0;
    virtual QString GetFullName() = 0;
    virtual QString GetNameWithoutExt() = 0;
    virtual void SetFullName(const QString& AFullName) = 0;
};

class IQIVObjectViewerBrowser : public virtual IInterface {
public:
    QIV_INTERFACE("{2E352AB6-4B4B-11D4-87BE-00500440EA8A}")
    virtual bool GotoNextObject(bool i_stepOverWithSameID) = 0;
    virtual bool GotoPreviousObject(bool i_stepOverWithSameID) = 0;
    virtual void BrowseObjects(const QStringList& i_objectIDs) = 0;
    virtual QivRef<IQivDBServices> GetDBServices() = 0;
};

class IQIVBrowserSupportingInserts : public virtual IInterface {
public:
    QIV_INTERFACE("{0B063E62-B957-11D4-8807-00500440EA8A}")
    virtual void BeginInserts() = 0;
    virtual void AddInsert(const QString& AObjectID, const QString& ARowID) = 0;
    // APosition: 0, 1 or 2 (2 replaces the current row and needs AOnDelete).
    virtual void EndInserts(bool AInGivenOrder, int APosition, TQivBrowserDeleteEvent AOnDelete) = 0;
};

class IQIVBrowserSupportingRemove : public virtual IInterface {
public:
    QIV_INTERFACE("{F25F628B-3DA8-4BA9-B7BF-31CA2252F945}")
    virtual void RemoveCurrentObject() = 0;
};

class IQIVObjectViewerArgument : public virtual IInterface {
public:
    QIV_INTERFACE("{AF979E16-AE5C-11D5-907B-0004761B9FAF}")
    virtual QivRef<IInterface> GetCustomInterface() = 0;
    virtual QObject* GetCustomObject() = 0;
    virtual int GetObjectTypeId() = 0;
    virtual TQivObjectTypeType GetObjectTypeType() = 0;
    virtual void SetCustomInterface(const QivRef<IInterface>& AValue) = 0;
    virtual void SetCustomObject(QObject* AValue) = 0;
    virtual void SetObjectTypeId(int AValue) = 0;
    virtual void SetObjectTypeType(TQivObjectTypeType AValue) = 0;
};

class IQIVObjectViewer : public virtual IInterface {
public:
    QIV_INTERFACE("{A1E1015D-4C12-11D4-87BF-00500440EA8A}")
    virtual void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) = 0;
    virtual void ClearObject(bool i_createNew) = 0;
    virtual void ParentWindowClosing(TCloseAction& Action) = 0;
    virtual QWidget* GetControl() = 0;
    virtual QivRef<IQIVObjectViewerBrowser> GetBrowser() = 0;
    virtual void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser) = 0;
    virtual bool GotoNextObject() = 0;
    virtual bool GotoPreviousObject() = 0;
};

class IQIVObjectViewerEx : public virtual IQIVObjectViewer {
public:
    QIV_INTERFACE("{243BA28E-B4F2-4DD3-8CFC-6AB7DBD7DB9A}")
    // Empty when no object is shown.
    virtual QString GetObjectId() = 0;
};

class IQIVObjectViewer_VisibleAndInvisibleEvents : public virtual IInterface {
public:
    QIV_INTERFACE("{BFE80553-6EDA-11D5-8876-00500440EA8A}")
    virtual void BeforeVisible(bool& AllowChange) = 0;
    virtual void BeforeInvisible(bool& AllowChange) = 0;
};

class IQIVObjectViewerBrowserEx : public virtual IQIVObjectViewerBrowser {
public:
    QIV_INTERFACE("{B8289522-1F8E-11D5-8845-00500440EA8A}")
    virtual bool IsObjectViewerVisible() = 0;
    virtual void ShowObjectViewer(bool AVisible) = 0;
};

class IQIVObjectViewerBrowser_WithViewObjectMethod : public virtual IQIVObjectViewerBrowser {
public:
    QIV_INTERFACE("{9195D922-B978-11D5-88A2-00500440EA8A}")
    virtual void ViewObject(const QString& AObjectID, const QivRef<IQIVObjectViewerArgument>& ACustomArgument) = 0;
};

class IQIVObjectViewerBrowser_SearchForm : public virtual IQIVObjectViewerBrowser {
public:
    QIV_INTERFACE("{5E9339F9-2E89-4F5B-8126-D004C83039D3}")
    // SQL that selects the ids of the browser's current result, with the rule it runs under (a
    // list's stored SQL runs read-only): a statement made from it keeps the rule (Around).
    virtual TOracleSQL GetResultIDsSQL() = 0;
};

class IQivRowDuplicator : public virtual IInterface {
public:
    QIV_INTERFACE("{3C361ED2-BA20-11D4-8808-00500440EA8A}")
    virtual QStringList& GetColumnNames() = 0;
    virtual void ReadCurrentRow(TOracleDataSet* ADataSet) = 0;
    virtual void ReadAllRows(TOracleDataSet* ADataSet) = 0;
    virtual int WriteTo(TOracleDataSet* ADataSet) = 0;
    virtual void AddColumnNames(const QStringList& ANames) = 0;
};

class IQIVControlDisabler : public virtual IInterface {
public:
    QIV_INTERFACE("{E8D3D503-F8CE-11D3-877B-00500440EA8A}")
    virtual void ReEnableControls() = 0;
    virtual void DisableAllExcept(QWidget* i_controlContainer, QWidget* i_disableAllExcept) = 0;
};

class IQivDBBackgroundThreadArgument : public virtual IInterface {
public:
    QIV_INTERFACE("{9ED6D25A-7A3E-4204-9909-0BA804F2F920}")
    virtual QivRef<IQivDBServices> GetDBServices() = 0;
    virtual QString GetPipename() = 0;
};

class IQivDBBackgroundThread : public virtual IInterface {
public:
    QIV_INTERFACE("{F86A3140-9F11-4153-9D0C-6B0C8CDFF676}")
    virtual QString GetCaption() = 0;
    virtual QString GetMessage() = 0;
    // Runs on the worker thread.
    virtual void Execute(const QivRef<IQivDBBackgroundThreadArgument>& AArgument) = 0;
};

// The database services over one session (implemented in QIV_DOABasis).
class IQivDBServices : public virtual IInterface {
public:
    QIV_INTERFACE("{47CB9A52-4B7D-11D5-8861-00500440EA8A}")
    virtual void CancelChanges(QObject* AComponent) = 0;
    virtual void PostChanges(QObject* AComponent) = 0;
    virtual void ExecSQL(const QString& ASQL, bool AShowWait = true) = 0;
    virtual int ExecSQLRowsProcessed(const QString& ASQL) = 0;
    virtual QWidget* ExecuteInBackground(const QivRef<IQivDBBackgroundThread>& ABackgroundThread) = 0;
    virtual QWidget* ExecSQLInBackground(const QString& AQuery, const QString& ACaption, const QString& AMessage) = 0;
    virtual bool HasPendingChanges(QObject* AComponent, bool AIncludeTransaction) = 0;
    virtual void AssignConnectionToAll(QObject* AComponent) = 0;
    virtual void AssignConnectionTo(QObject* AObject) = 0;
    virtual int SelectInteger(const QString& ASQL, int ADefault) = 0;
    virtual QString SelectString(const QString& ASQL, const QString& ADefault) = 0;
    virtual QVariant SelectVariant(const QString& ASQL, const QVariant& ADefault) = 0;
    virtual QVariant SelectRow(const QString& ASQL) = 0;
    virtual TOracleDataSet* OpenDataSet(const QString& ASQL) = 0;
    // Adds column 0 of every row; with AWithObjects column 1 as an integer to AObjects
    // (ADefaultObject when null). Answers the number of rows.
    virtual int FillStrings(const QString& ASQL, QStringList& AStrings, bool AWithObjects, int ADefaultObject,
                            QVector<int>* AObjects = nullptr) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void Savepoint(const QString& AName) = 0;
    virtual void RollbackToSavepoint(const QString& AName) = 0;
    virtual bool HasRole(const QString& ARole) = 0;
    virtual QString GetRoles() = 0;
    virtual QivRef<IQivDBServices> Clone() = 0;
    virtual QString GetLogonUsername() = 0;
    virtual QString GetLogonPassword() = 0;
    virtual QString GetLogonDatabase() = 0;
    // Asks for the old and the new password and changes it on the server; False when the user
    // cancelled.
    virtual bool ChangePassword() = 0;
    virtual bool CheckConnection() = 0;
    virtual void SetConnected(bool AValue) = 0;
};

class IQivOracleDBServices : public virtual IQivDBServices {
public:
    QIV_INTERFACE("{47CB9A54-4B7D-11D5-8861-00500440EA8A}")
    virtual void SetCurrentSchema(const QString& ASchema) = 0;
    virtual QString GetCurrentSchema() = 0;
    virtual int GetSessionID() = 0;
    virtual int GetNextSequenceValue(const QString& ASequence) = 0;
};

class IQivLogging : public virtual IInterface {
public:
    virtual void CopyLinesTo(QStringList& ALines) = 0;
    virtual void Clear() = 0;
    virtual void ShowLog() = 0;
    virtual void Print(const QString& AText) = 0;
    virtual void Warning(const QString& AText) = 0;
    virtual void Bug(const QString& AText, const QString& AWhere) = 0;
    virtual void BeginSection(const QString& AName) = 0;
    virtual void EndSection(const QString& AName) = 0;
};

// The argument callers fill and pass to IQIVObjectViewer::ViewObject.
class TQIVObjectViewerArgument : public TInterfacedObject, public IQIVObjectViewerArgument {
public:
    QivRef<IInterface> GetCustomInterface() override { return FCustomInterface; }
    QObject* GetCustomObject() override { return FCustomObject; }
    int GetObjectTypeId() override { return FObjectTypeId; }
    TQivObjectTypeType GetObjectTypeType() override { return FObjectTypeType; }
    void SetCustomInterface(const QivRef<IInterface>& AValue) override { FCustomInterface = AValue; }
    void SetCustomObject(QObject* AValue) override { FCustomObject = AValue; }
    void SetObjectTypeId(int AValue) override { FObjectTypeId = AValue; }
    void SetObjectTypeType(TQivObjectTypeType AValue) override { FObjectTypeType = AValue; }
private:
    TQivObjectTypeType FObjectTypeType = uottTable;
    int FObjectTypeId = 0;
    QivRef<IInterface> FCustomInterface;
    QObject* FCustomObject = nullptr; // not owned
};

// ---------------------------------------------------------------------------------------------
// Errors and confirmations

// "Intern feil: ..." with the place (run-time class name, a point and the method name).
[[noreturn]] void QivRaiseInternalError(const QString& AMessage, const QString& AWhere = QString());
// The text QivRaiseInternalError raises.
QString QivInternalErrorText(const QString& AMessage, const QString& AWhere);
// The silent cancel: throws EAbort; callers leave everything as it was and show nothing.
[[noreturn]] void QivAbort();
[[noreturn]] void QivRaiseNotImplemented(const QString& AFeature);
QString QivNotImplementedText(const QString& AFeature);

// The questions below are asked through the user interaction and defined with it
// (QIV_Interaction), which stands on this unit.

// Yes -> true, No -> false, Cancel (or closing the box) -> QivAbort.
bool QivAskYesNoCancel(const QString& AMessage);

// A modal dialog with free button captions; answers the 0-based index of the pressed button.
// Escape presses the cancel button (none when ACancelIndex is outside the buttons).
int QivAskWithButtons(const QString& ACaption, const QString& AText, const QStringList& AButtons,
                      int ACancelIndex);

// The registry key under which hideable messages are remembered.
inline const QString QivHiddenMessagesKey = QStringLiteral("\\Software\\QIV\\HiddenMessages");
inline const QString QivDontShowAgainCaption = QStringLiteral("&Ikke vis denne meldingen igjen");

// A message dialog with free button captions and, with a registry key, the check box that
// hides the message from then on. Answers the index of the pressed button, or ADefaultIndex at
// once when the message was hidden earlier. The text is always formatted (%s, %d, ... with
// AArgs; a literal percent sign is written %%).
int QivShowHideableMessage(const QString& ACaption, TMsgDlgType ADlgType, const QString& AMessageFormat,
                           const QVariantList& AArgs, const QStringList& AButtons, int ADefaultIndex,
                           int ACancelIndex, const QString& ARegistryKey);
QString QivHideableMessageSignature(const QString& ACaption, TMsgDlgType ADlgType, const QString& AMessageFormat,
                                    const QStringList& AButtons, int ADefaultIndex, int ACancelIndex);
// Makes every hidden message of the key show again; a foreign value in the key raises
// "Ukjent registernøkkel [%s]" and deletes nothing.
void QivResetHiddenMessages(const QString& ARegistryKey);

// The formatting of message texts: %s, %d, %u, %x, %f, %g, %e, %n, %m with optional index
// ("%1:s"), "-", width and precision; "%%" is a percent sign.
QString QivFormat(const QString& AFormat, const QVariantList& AArgs);

// The settings store that stands for the current user's registry root, and the group of a
// registry key in it ("\Software\QIV\X" -> "Software/QIV/X").
std::unique_ptr<QSettings> QivUserRegistry();
QString QivRegistryGroup(const QString& ARegistryKey);

// ---------------------------------------------------------------------------------------------
// Command line and keyboard

// The parameter that follows the switch (for example "-u user/pw@db" gives "user/pw@db" for
// "u"); empty when the switch is missing or followed by another switch.
QString QivGetCmdLineSwitchValue(const QString& ASwitch, const QString& ASwitchChars = QStringLiteral("-/"),
                                 bool AIgnoreCase = true);
// The same over a given argument list (position 0 is the program path).
QString QivGetCmdLineSwitchValue(const QStringList& AArguments, const QString& ASwitch,
                                 const QString& ASwitchChars, bool AIgnoreCase);

Qt::KeyboardModifiers QivGetAsyncShiftState();
Qt::MouseButtons QivGetAsyncMouseButtons();
bool QivIsCtrlDown();

// ---------------------------------------------------------------------------------------------
// Small routines

bool QivVarHasValue(const QVariant& V);
// The user's temporary folder with a trailing separator.
QString QivGetTempPath();
// A temporary file name in the folder with the prefix; with ACreateUnique a unique empty file
// is created, without it the number 1 is used and nothing is created.
QString QivGetTempFileName(const QString& AFolder, const QString& APrefix, bool ACreateUnique);
QString QivBoolTo01(bool B);
QivRef<IQivRowDuplicator> QivCreateRowDuplicator(bool APreferMerge);

// Lists of (text, owned object) entries: frees every entry's object and clears the list, or
// frees the list too; nothing for null.
template <class List>
void QivClearStringsObjects(List* AList)
{
    if (!AList)
        return;
    for (auto& entry : *AList)
        delete entry.second;
    AList->clear();
}
template <class List>
void QivFreeStringsWithObjects(List*& AList)
{
    if (!AList)
        return;
    QivClearStringsObjects(AList);
    delete AList;
    AList = nullptr;
}

// QivOnGuiThread and QivRunOnGuiThread: platform/common/QivTask.h.

// A clean-up routine run when the application object goes (before the program's static objects,
// while Qt still stands). Code of a viewer package unloaded at run time takes its routines out
// again, and runs them, when it goes.
void QivAddPostRoutine(void (*ARoutine)());

// ---------------------------------------------------------------------------------------------
// Hourglass

class TQivWaitManager;

// An hourglass token. Hold it like an interface reference: the hourglass stays on exactly as
// long as any copy of any token is alive. Copying raises the level once more, destroying or
// Release() lowers it again. A default-constructed token holds nothing.
class IQivWait {
public:
    IQivWait() = default;
    IQivWait(const IQivWait& AOther);
    IQivWait(IQivWait&& AOther) noexcept;
    IQivWait& operator=(const IQivWait& AOther);
    IQivWait& operator=(IQivWait&& AOther) noexcept;
    ~IQivWait();
    explicit operator bool() const { return fHeld; }
    // Drops this reference at once (as assigning nil).
    void Release();
    // The default cursor at once, without changing the level (for a dialog shown while held).
    void UnexpectedTurnOff();
private:
    friend class TQivWaitManager;
    bool fHeld = false;
};

class TQivWaitManager {
public:
    IQivWait Wait();
    // The same token under the basic library's name.
    IQivWait SpawnWait() { return Wait(); }
    void TurnOn();
    void TurnOff();
    void UnexpectedTurnOff();
    int WaitLevel() const { return fWaitLevel; }
private:
    int fWaitLevel = 0;
};

// The one wait manager of the program.
TQivWaitManager* QivWaitManager();

// ---------------------------------------------------------------------------------------------
// Drag object

// Base of the program's drag objects: remembers the modifier keys of a drag and picks the drag
// cursor. Only one exists at a time: creating a new one frees the previous one.
class TQivDragControlObject : public QObject {
    Q_OBJECT
public:
    explicit TQivDragControlObject(QObject* AControl);
    ~TQivDragControlObject() override;

    // The current drag object (owned by the framework), or null.
    static TQivDragControlObject* Current();
    // Makes ADragObject the current one, freeing the previous one.
    static void SetCurrent(TQivDragControlObject* ADragObject);
    static void FreeCurrent();

    QObject* Control() const { return FControl; }
    // A drop target calls it while handling the drag-over to declare that it honours modifiers.
    void AcceptModifier(QObject* AControl) { FAcceptModifier = AControl; }
    virtual TQivDragModifier GetModifier() const;
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    virtual void Finished(QObject* Target, int X, int Y, bool Accepted) {}

    bool ActivateModifier() const { return FActivateModifier; }
    void SetActivateModifier(bool AValue) { FActivateModifier = AValue; }
    TCursor ControlCursor() const { return FControlCursor; }
    void SetControlCursor(TCursor AValue) { FControlCursor = AValue; }
    TCursor ShiftCursor() const { return FShiftCursor; }
    void SetShiftCursor(TCursor AValue) { FShiftCursor = AValue; }
    TCursor BothCursor() const { return FBothCursor; }
    void SetBothCursor(TCursor AValue) { FBothCursor = AValue; }
    bool DropFailed() const { return FDropFailed; }
    void SetDropFailed(bool AValue) { FDropFailed = AValue; }
    // The modifier keys held now (as GetModifier).
    TQivDragModifier Modifier() const { return GetModifier(); }
    // The modifier the last cursor query adopted (dmUnknown where no target accepted modifiers).
    TQivDragModifier StoredModifier() const { return FModifier; }
    TQivDragChangeModifierEvent OnChangeModifier;

private:
    QPointer<QObject> FControl;
    TQivDragModifier FModifier = dmUnknown;
    TCursor FControlCursor = crDrag;
    TCursor FShiftCursor = crDrag;
    TCursor FBothCursor = crDrag;
    QPointer<QObject> FAcceptModifier;
    bool FActivateModifier = false;
    bool FDropFailed = false;
};
