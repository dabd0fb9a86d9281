/*
 * Defines the two sides of browsing and the object that travels between them. The meta controller
 * holds the metadata model and decides which database services a request gets; the GUI controller
 * shows the result. A request goes down as IQivBrowseTableArguments, and the opened browser is
 * returned in its Browser field. The two controllers point at each other through QPointers, so
 * neither keeps the other alive and each link must be checked before use. A descendant has to
 * supply the metadata model and the operations that raise in the base class.
 */
#pragma once
// The meta controller: builds the metadata model of the application over the main session and
// opens tables, lists, single objects and viewers through a GUI controller. Also the browse
// arguments, the browse implementation the forms register, and the controller's facade
// interfaces.
#include "basis/QIV_Basis.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivInterface.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class IQivDBServices;
class IQIVDatabaseConnection;
class IQivDBList;
class IQivMetaData_FieldLayoutManager;
class TImageList;
class TOracleDataSet;
class TOracleSession;
class TdmQivMetadata;
class TQIV_MetaController;
class TQIVGUIController;

using TShowObjectEvent = std::function<void(const QString& i_tableName, int i_tableID, const QString& i_objectID)>;
using TDataSetNotifyEvent = std::function<void(TOracleDataSet* i_dataset)>;

// ---------------------------------------------------------------------------------------------
// Browse arguments

class IQivBrowseTableArguments : public virtual IInterface {
public:
    QIV_INTERFACE("{8F3A1C52-4D6E-4B7A-9C21-0E5D7B3A6F10}")
    virtual TQivMetaData_Table* GetTable() = 0;
    virtual QivRef<IQIVObjectViewerBrowser> GetBrowser() = 0;
    virtual void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& i_browser) = 0;
    virtual TDataSetNotifyEvent GetOnNewRecord() = 0;
    virtual void SetOnNewRecord(const TDataSetNotifyEvent& i_event) = 0;
    virtual void SetDBServices(const QivRef<IQivDBServices>& i_dbServices) = 0;
    virtual QivRef<IQivDBServices> GetDBServices() = 0;
};

// Carries one browse request to its handler and the result back, which is why the browser can be
// both read and set. The getters and setters work directly on the public fields, so both ways see
// the same state.
class TQivBrowseTableArguments : public TInterfacedObject, public IQivBrowseTableArguments {
public:
    // i_table must not be null. i_dbServices may be; TQIV_MetaController::BrowseTable then fills
    // in a clone of the controller's services.
    TQivBrowseTableArguments(TQivMetaData_Table* i_table, const QivRef<IQivDBServices>& i_dbServices);
    TQivMetaData_Table* GetTable() override { return Table; }
    QivRef<IQIVObjectViewerBrowser> GetBrowser() override { return Browser; }
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& i_browser) override { Browser = i_browser; }
    TDataSetNotifyEvent GetOnNewRecord() override { return OnNewRecord; }
    void SetOnNewRecord(const TDataSetNotifyEvent& i_event) override { OnNewRecord = i_event; }
    void SetDBServices(const QivRef<IQivDBServices>& i_dbServices) override { DBServices = i_dbServices; }
    QivRef<IQivDBServices> GetDBServices() override { return DBServices; }

    TQivMetaData_Table* Table;
    // Null: a new window is to be opened. The handler may set it to the window it opened.
    QivRef<IQIVObjectViewerBrowser> Browser;
    // Empty until set. Calling an empty std::function throws std::bad_function_call, so test it
    // first.
    TDataSetNotifyEvent OnNewRecord;
    QivRef<IQivDBServices> DBServices;
};

// ---------------------------------------------------------------------------------------------
// Browse implementation (registered by the metadata-driven forms)

class IQIVBrowseImplementation : public virtual IInterface {
public:
    QIV_INTERFACE("{EDADB145-69ED-11D4-87CA-00500440EA8A}")
    virtual void BrowseTable(TQIV_MetaController* i_metaController,
                             const QivRef<IQivBrowseTableArguments>& i_arguments) = 0;
    // Answers the form that shows the list.
    virtual QWidget* BrowseList(TQIV_MetaController* i_metaController, const QivRef<IQivDBList>& i_list) = 0;
};

// The registered browse implementation; null when none is registered.
QivRef<IQIVBrowseImplementation> QivGetBrowseImplementation();
// Replaces the earlier registration and holds a reference to the new one; null clears it.
void QivSetBrowseImplementation(const QivRef<IQIVBrowseImplementation>& i_implementation);

// The current meta controller: the last one created (null once it is gone).
TQIV_MetaController* QivCurrentMetaController();

// ---------------------------------------------------------------------------------------------
// GUI controller

class TQIVGUIController : public QObject {
    Q_OBJECT
public:
    explicit TQIVGUIController(QObject* i_owner = nullptr) : QObject(i_owner) {}
    TQIV_MetaController* MetaController() const { return fMetaController; }
    // Sets this direction only. TQIV_MetaController::SetGUIController does not call it, so each
    // link has to be made separately.
    void SetMetaController(TQIV_MetaController* i_value) { fMetaController = i_value; }

    virtual void BrowseTable(const QivRef<IQivBrowseTableArguments>& i_arguments) = 0;
    virtual void BrowseList(const QivRef<IQivDBList>& i_list) = 0;
    // Answers null unless overridden, and the meta controller passes that null on to its caller.
    virtual QivRef<IQIVObjectViewer> CreateViewerFor(TQivMetaData_Table* i_table, TObjectViewerState i_state);

    // Raises an internal error when no meta controller is linked or the linked one has been
    // destroyed, the cases where MetaController() answers null.
    void CheckMetaController();
    virtual QString ClassName() const { return QStringLiteral("TQIVGUIController"); }

private:
    QPointer<TQIV_MetaController> fMetaController;
};

// ---------------------------------------------------------------------------------------------
// Meta controller

class TQIV_MetaController : public QObject {
    Q_OBJECT
public:
    explicit TQIV_MetaController(QObject* i_owner = nullptr);
    ~TQIV_MetaController() override;

    // Called directly by FireEvent_ShowObject, which does nothing while this is empty.
    TShowObjectEvent OnShowObject;
    TQIVGUIController* GUIController() const { return fGUIController; }
    void SetGUIController(TQIVGUIController* i_value) { fGUIController = i_value; }
    QString Schemaname;
    int ApplicationID = 0;
    bool Active() const { return fActive; }
    // Turning on runs Activate first and sets the flag afterwards, so Active() still answers false
    // inside Activate.
    void SetActive(bool i_value);
    QStringList SessionInitializationStatements;

    QivRef<IQIVMetaData> MetaData() const { return fMetaData; }
    // Asserts that the metadata model exists, whereas MetaData() simply answers null without one.
    QivRef<IQIVDatabaseConnection> DBConnection();
    QivRef<IQivDBServices> DBServices() { return GetDBServices(); }
    QivRef<IQivMetaData_FieldLayoutManager> FieldLayoutManager() { return GetFieldLayoutManager(); }
    // 16x16 and 32x32 pictures per table, built on first request (not owned).
    TImageList* SmallImages();
    TImageList* LargeImages();
    // Gives the small list, unlike GetMetaTableImagelist of TQIVInterfacedMetaController, which
    // raises.
    TImageList* MetaTableImagelist() { return SmallImages(); }

    // Virtual operations.
    virtual QivRef<IQivMetaData_FieldLayoutManager> GetFieldLayoutManager();
    // Raises until overridden. GetFieldLayoutManager calls it on first use and keeps the result,
    // so an override is not asked again once it has returned a manager.
    virtual QivRef<IQivMetaData_FieldLayoutManager> CreateFieldLayoutManager();
    // Raises until overridden. An override must leave metaTableSmallImages and
    // metaTableLargeImages of the data module set, as they are read right after it; with a null
    // small list the next request would build again.
    virtual void BuildImageLists(TdmQivMetadata* i_dataModule);
    // Hook for the change from off to on. An exception thrown here keeps the controller off and
    // reaches the caller of SetActive.
    virtual void Activate() {}
    // Answers the metadata model's own services, not a clone. Code that needs separate services
    // clones them, as the browse methods do.
    virtual QivRef<IQivDBServices> GetDBServices();
    // Does nothing when the controller is already active.
    virtual void Connect() { SetActive(true); }
    // A null i_argument is replaced by a default one. The browser opened for the table must
    // support ViewObject, otherwise an internal error is raised.
    virtual void BrowseObject(TQivMetaData_Table* i_table, const QString& i_objectID,
                              const QivRef<IQIVObjectViewerArgument>& i_argument);
    // This operation and the next three raise until a descendant overrides them.
    virtual void ExecuteSessionInitializationStatements(TOracleSession* i_session);
    virtual TOracleDataSet* GetDatasetFor(TQivMetaData_Table* i_table, bool i_allowReuse);
    virtual void ExecuteMergeEntities(const QivRef<IQivDBServices>& i_dbServices, int i_tableID,
                                      const QStringList& i_idsOfEntitiesToMerge, const QString& i_destID);
    virtual void SetDBConnectionOnDataset(QObject* i_dataset);
    // Runs on the metadata model's connection, not on the services cloned for a window.
    virtual void ExecSQL(const QString& i_strSQL);

    // Static operations.
    void BrowseTable(const QivRef<IQivBrowseTableArguments>& i_arguments);
    // Raises an internal error when the metadata model does not find the table.
    void BrowseTableByName(const QString& i_tableName, const QString& i_schemaName = QString());
    void BrowseList(const QivRef<IQivDBList>& i_list);
    QivRef<IQIVObjectViewer> CreateViewerFor(TQivMetaData_Table* i_table, TObjectViewerState i_state);
    // Browses the table through the GUI controller rather than just constructing a browser, and
    // answers null when the handler set none.
    QivRef<IQIVObjectViewerBrowser> CreateBrowserFor(TQivMetaData_Table* i_table);
    void FireEvent_ShowObject(const QString& i_tableName, int i_tableID, const QString& i_objectID);
    void CheckGUIController();

    virtual QString ClassName() const { return QStringLiteral("TQIV_MetaController"); }

protected:
    // Has to be filled by a descendant: the methods of this class only read it, and those that
    // need it assert that it is not null.
    QivRef<IQIVMetaData> fMetaData;

private:
    void EnsureImageLists();

    QPointer<TQIVGUIController> fGUIController;
    bool fActive = false;
    QivRef<IQivMetaData_FieldLayoutManager> fFieldLayoutManager;
    // Borrowed from the data module. This pointer also marks that both lists have been built.
    TImageList* fSmallImages = nullptr;
    TImageList* fLargeImages = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Facade interfaces

// Passed, never queried.
class IQIVMetaController : public virtual IInterface {
public:
    virtual bool GetActive() = 0;
    virtual void SetActive(bool i_value) = 0;
    virtual TQIVGUIController* GetGUIController() = 0;
    virtual void SetGUIController(TQIVGUIController* i_value) = 0;
    virtual TImageList* GetMetaTableImagelist() = 0;
    virtual TImageList* GetSmallImages() = 0;
    virtual TImageList* GetLargeImages() = 0;
    virtual void BrowseTable(const QivRef<IQivBrowseTableArguments>& i_arguments) = 0;
    virtual void BrowseTableByName(const QString& i_tableName, const QString& i_schemaName) = 0;
    virtual void BrowseObject(TQivMetaData_Table* i_table, const QString& i_objectID,
                              const QivRef<IQIVObjectViewerArgument>& i_argument) = 0;
    virtual void BrowseList(const QivRef<IQivDBList>& i_list) = 0;
};

// Adds an interface id, which the base interface lacks, and access to the controller itself.
class IQIVMetaControllerEx : public virtual IQIVMetaController {
public:
    QIV_INTERFACE("{8F3A1C52-4D6E-4B7A-9C21-0E5D7B3A6F12}")
    virtual TQIV_MetaController* GetMetaController() = 0;
    // Null is accepted by TQIVInterfacedMetaController and unbinds it; its forwarding methods then
    // raise until a controller is set again.
    virtual void SetMetaController(TQIV_MetaController* i_value) = 0;
};
