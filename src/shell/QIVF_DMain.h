#pragma once
// The main data module: the two database sessions of the program (the main session and the list
// session), the logon, the services of the main session and the post office, and the steps of
// start-up that log on and check the database.
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Postoffice.h"
#include "shell/OracleLogon.h"
#include "contract/QIV_Application.h"
#include "contract/QIV_EventHandlers.h"
#include "contract/QIV_ViewerFactory.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class TOracleSession;
class TOracleEvent;
class TOracleQuery;
class TQIV_DOAMetaController;
class TQIVStandardGUIController;
class TQivMetaData_Table;
class TQivModuleVersionControl;
class TQivDirectoryController;
class TQivDBListOpenDialog;
class TQivDBRootDirectoryObject;
class IQIVMetaControllerEx;

// The alert the database raises when an object of a table is created, changed or deleted.
inline const QString QivPostOfficeAlertName = QStringLiteral("qiv_postoffice_alert");

// One change alert, as read from its text "session#INSERT|UPDATE|DELETE#table#object".
struct TQivPostOfficeAlert {
    int Session = 0;
    int TableId = 0;
    QString ObjectId;
    TQIVMailboxOperation Operation = umoChange;
};
// Splits the alert text. False (and nothing read) when the text does not have exactly four
// pieces (a blank tail after the last "#" is no piece); raises for a session or table piece that
// is not a number and, with "Ukjent databaseoperasjon [%s]", for an unknown operation.
bool QivParsePostOfficeAlert(const QString& AText, TQivPostOfficeAlert& AAlert);

// The language statement run after every logon, for a primary language id (9 English,
// 20 Norwegian, 29 Swedish; others: empty, nothing is run).
QString QivSessionLanguageStatement(int APrimaryLanguage);

// The one character set the client must speak.
inline const QString QivRequiredNLSLang = QStringLiteral("NORWEGIAN_NORWAY.AL32UTF8");

class TQIVFdmMain : public QObject, public IQIVApplication, public IQIVViewerFactory, public IQIVEventHandlers {
    Q_OBJECT
public:
    enum TInitializeResult {
        irComplete,   // every step ran
        irIncomplete, // logged on, but a later step failed (its message was shown)
        irHalt        // the logon was cancelled or did not connect: the program must end
    };

    explicit TQIVFdmMain(QObject* AOwner = nullptr);
    ~TQIVFdmMain() override;

    // Logon, database checks, roles, the list session and the application id.
    TInitializeResult Initialize(int ApplicationId);

    // False when the client does not speak the required character set; AReport then tells
    // what was read. Raises when the settings cannot be read.
    bool CheckCharacterSet(QString& AReport);

    // The command line that Initialize reads (the program's own unless set).
    void SetArguments(const QStringList& AArguments) { fArguments = AArguments; }
    QStringList Arguments() const;

    TOracleSession* mainSession = nullptr;
    TOracleSession* listSession = nullptr;
    TOracleLogon mainLogon;

    TQIV_DOAMetaController* TheMetaController = nullptr;
    TQIVStandardGUIController* GUIController = nullptr;
    // The query of the generic-operations package.
    TOracleQuery* PackageMetaData = nullptr;
    TOracleEvent* OracleEvent = nullptr;
    // The explorer's tree of data sources, saved lists and tools; its root is made during
    // Initialize, over the meta controller and the list session.
    TQivDirectoryController* QivDirectoryController = nullptr;
    // The list-open dialog over the list session.
    TQivDBListOpenDialog* QivDBListOpenDialog = nullptr;
    // The root of the explorer's tree (null before Initialize made it).
    TQivDBRootDirectoryObject* ExplorerRoot() const;
    // The program and package files kept in the database (on the main session).
    TQivModuleVersionControl* QivModuleVersionControl = nullptr;
    // The filter of the dialog that picks package files.
    static inline const QString RegisterViewerOpenDialogFilter =
        QStringLiteral("Pakker (*.bpl)|*.bpl|Programfiler (*.exe)|*.exe");

    QivRef<IQIVPostOfficeEx> PostOfficeEx() const { return FPostOffice; }
    QivRef<IQivOracleDBServices> OracleDBServices() const { return FDBServices; }
    QivRef<IQIVMetaControllerEx> InterfacedMetaController() const;

    // IQIVApplication (the data module is not reference counted: the references it hands out
    // do not own it).
    QivRef<IQIVPostOffice> PostOffice() override;
    QivRef<IQIVMetaController> MetaController() override;
    QivRef<IQIVMetaData> MetaData() override;
    QivRef<IQivDirectoryController> DirectoryController() override;
    QivRef<IQIVViewerFactory> ViewerFactory() override;
    QivRef<IQiv_DBregister> DBRegister() override;
    QivRef<IQivDBServices> DBServices() override;
    IQIVEventHandlers* EventHandlers() override { return this; }
    TOracleSession* CreateSession() override;
    bool RegisterOperationHandler(const QString& OperationName,
                                  const QivRef<IQivOperationHandler>& OperationHandler) override;
    void InitializeSession(QObject* ASession) override;
    void RegisterOnIdleEventHandler(const TQivIdleEventHandler& AnEventHandler) override;
    void UnRegisterOnIdleEventHandler(const TQivIdleEventHandler& AnEventHandler) override;

    // IQIVViewerFactory
    QivRef<IQIVObjectViewer> CreateViewer(QObject* Owner, const QivRef<IQIVMetaController>& AMetaController,
                                          int TableId, const QString& AViewerName) override;
    QivRef<IQivViewerInformationList> GetViewerListForTable(int ATableId) override { return nullptr; }
    void RegisterViewers() override;
    void UnRegisterViewers() override;
    // Re-initialising the viewers: the lists are cleared, the linked packages and the package
    // files loaded during the run are registered again, and the registrations are read anew.
    void ReloadViewers();

    // IQIVEventHandlers
    void RegisterOnEnterSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler) override;
    void UnRegisterOnEnterSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler) override;
    void RegisterOnExitSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler) override;
    void UnRegisterOnExitSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler) override;
    void DoEnterSizeMoveEvent(QObject* AWindow) override;
    void DoExitSizeMoveEvent(QObject* AWindow) override;

    // The application's idle handler: answers whether every idle handler agrees to wait.
    bool OnApplicationIdle();
    // The after-logon event of the main session (copied to every session cloned from it).
    void mainSessionAfterLogOn(TOracleSession* Sender);
    // The change alert's handler: a malformed alert is traced and ignored.
    void OracleEventEvent(QObject* Sender, const QString& ObjectName, const QStringList& Info);
    // The create-viewer event of the GUI controller.
    void GUIControllerCreateViewer(TQivMetaData_Table* Table, TObjectViewerState State, QivRef<IQIVObjectViewer>& Viewer);
    // Starts the change-alert listener on the main session's logon (at the end of Initialize),
    // without waiting for it to listen.
    void StartChangeAlertListener();
    // The primary language whose statement runs after logon (the user's locale unless set).
    void SetPrimaryLanguage(int ALanguage) { fPrimaryLanguage = ALanguage; }
    int PrimaryLanguage() const;

    // Set during start-up when the database is a test database.
    bool fUsingTestDB = false;
    // The logon came from the command line.
    bool LoggedOnFromSwitch() const { return fLoggedOnFromSwitch; }
    // The application id start-up settled on (-1 until then).
    int ApplicationID() const { return fApplicationID; }
    // The message of the start-up step that failed; empty when none did.
    QString StartupError() const { return fStartupError; }
    // The applications the user may open ("1 Fotoarkiv"), when start-up was given none (switch
    // -a) and the default is none the database has; empty otherwise.
    QStringList ApplicationsToOffer() const { return fApplicationsToOffer; }

private:
    template <class T>
    QivRef<T> Unowned(T* AThis) { return QivRef<T>(std::shared_ptr<void>(), AThis); }
    void ScheduleIdle();

    QivRef<IQIVPostOfficeEx> FPostOffice;
    QivRef<IQIVMetaControllerEx> FInterfacedMetaController;
    QivRef<IQiv_DBregister> FDBRegister;
    QivRef<IQivOracleDBServices> FDBServices;
    std::vector<TQivIdleEventHandler> FOnIdleEvents;
    std::vector<TQivNotifyEventHandler> FOnEnterSizeMoveEvents;
    std::vector<TQivNotifyEventHandler> FOnExitSizeMoveEvents;
    QMetaObject::Connection fIdleConnection;
    bool fIdlePending = false;
    int fPrimaryLanguage = -1;
    QStringList fArguments;
    bool fLoggedOnFromSwitch = false;
    int fApplicationID = -1;
    QStringList fApplicationsToOffer;
    QString fStartupError;
};

// The data module of the program; set while it exists.
extern TQIVFdmMain* QIVFdmMain;

// The in-memory log of start-up (what ran, what was skipped).
QivRef<IQivLogging> QivStartupLog();
// A step that is not part of this program yet: traced to the debug window and the start-up log,
// so that it is skipped visibly.
void QivStartupSkipped(const QString& AStep);

// The data module's share of start-up: creates it and runs Initialize with application id -1.
// Answers False when the program must halt.
bool QivCreateMainDataModule(const QStringList& AArguments = QStringList());
void QivFreeMainDataModule();

// True when the database name, lower-cased, contains "tst", "test" or "utv".
bool QivIsTestDatabaseName(const QString& ADatabase);
// The warning shown when someone logs on to a test database through the dialog.
QString QivTestDatabaseWarning(const QString& ADatabase);
// The character-set rule over values read: NLS_LANG (where set) must be the required one and
// the connection's client encoding must be UTF-8. AReport gets the values read.
bool QivCheckCharacterSetValues(const QString& ANLSLang, const QString& AClientEncoding, QString& AReport);
// The message shown when the character-set check fails, and when reading the settings fails.
QString QivWrongCharacterSetMessage(const QString& AReport);
QString QivCannotReadNLSLangMessage(const QString& AError);
// The message shown when switch u holds something that is no logon (user/password@database);
// the logon dialog follows.
inline const QString QivLogonSwitchNotUnderstoodText =
    QStringLiteral("Påloggingen som ble gitt med bryteren -u, ble ikke forstått: den skrives "
                   "bruker/passord@database. Logg på i dialogen som kommer.");
// The message shown when switch a names an application the database does not have, with the
// applications it has ("id name").
QString QivUnknownApplicationMessage(int AApplicationId, const QStringList& AApplications);
// What the main window says when the program was started without an application: which the user
// may open, and how.
QString QivNoApplicationMessage(const QStringList& AApplications);
// The application id from the value of switch a (AApplicationId when empty); raises the
// conversion error for a value that is not an integer.
int QivApplicationIdFromSwitch(const QString& AValue, int AApplicationId);
