/*
 * Builds and starts the application's central object, which holds the database sessions, the
 * metadata and the post office and hands them out to other code. The constructor wires the parts
 * together without logging on; Initialize then logs on, loads the metadata and registers the
 * viewers, in that order, because each of these steps builds on the one before. While the program
 * runs, database alerts are parsed and passed to the post office, and idle and size-move events go
 * to registered handlers. The destructor stops the alert listener before it lets go of the post
 * office that the alerts end in.
 */
#include "shell/QIVF_DMain.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_DBRoutine.h"
#include "basis/QIV_DoaSessionMonitor.h"
#include "basis/QIV_Logging.h"
#include "basis/QIV_PostofficeImp.h"
#include "basis/Qiv_DBregisterImp.h"
#include "meta/QIVF_UAdvancedQueryHandling.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_GraphicSymbols.h"
#include "meta/QIV_GUIController.h"
#include "meta/QIV_InterfacedMetaControllerImp.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_MetaData_Operations_Imp.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleEvent.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/QIV_DBListOpenDialog.h"
#include "shell/QIV_DynamicModuleVersionControl.h"
#include "shell/QIV_ExplorerDBObjects.h"
#include "shell/QIV_ShowMessage.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <algorithm>

TQIVFdmMain* QIVFdmMain = nullptr;

QivRef<IQivLogging> QivStartupLog()
{
    // Created at the first call and then shared by later callers, so start-up steps can log
    // without anyone having set the log up first.
    static QivRef<IQivLogging> log = std::make_shared<TQivLogging>();
    return log;
}

void QivStartupSkipped(const QString& AStep)
{
    const QString line = QStringLiteral("Hopper over ") + AStep + QStringLiteral(": ikke med i programmet ennå");
    DebugWindow()->Warning(line);
    QivStartupLog()->Warning(line);
}

namespace {


} // namespace

bool QivIsTestDatabaseName(const QString& ADatabase)
{
    // The marks are found anywhere in the name and in any case, so "SalgUTV2" counts as a test
    // database.
    const QString name = ADatabase.toLower();
    return name.contains(QLatin1String("tst")) || name.contains(QLatin1String("test")) ||
           name.contains(QLatin1String("utv"));
}

QString QivTestDatabaseWarning(const QString& ADatabase)
{
    return QStringLiteral("NB: Du logger deg nå på ") + ADatabase +
           QStringLiteral(". Denne skal kun brukes for testing! Ingenting du gjør her blir lagret i den ") +
           QLatin1Char('"') + QStringLiteral("ordentlige") + QLatin1Char('"') + QStringLiteral(" databasen!");
}

// Answers whether both ends use the expected character set. An empty NLS_LANG is accepted and
// leaves the decision to the connection's encoding; one that is set must equal QivRequiredNLSLang
// once trimmed and upper-cased.
bool QivCheckCharacterSetValues(const QString& ANLSLang, const QString& AClientEncoding, QString& AReport)
{
    const QString nlsLang = ANLSLang.trimmed().toUpper();
    const QString encoding = AClientEncoding.trimmed().toUpper();
    // The report is filled before the checks, so the caller has it for either answer, and it shows
    // the values as they came, not the trimmed ones.
    AReport = QStringLiteral("Intern feilmelding:\r\nNLS_LANG (environment variable): ") + ANLSLang +
              QStringLiteral("\r\nclient_encoding (database connection): ") + AClientEncoding;
    if (!nlsLang.isEmpty() && nlsLang != QivRequiredNLSLang)
        return false;
    // Three spellings of the same encoding are accepted; as the value was upper-cased above,
    // "utf8" passes too.
    return encoding == QLatin1String("UTF8") || encoding == QLatin1String("UTF-8") ||
           encoding == QLatin1String("UNICODE");
}

QString QivWrongCharacterSetMessage(const QString& AReport)
{
    return QStringLiteral("Feil tegnsett på klienten! (Er rett versjon av Oracle-klienten installert?)\r\n") + AReport;
}

QString QivCannotReadNLSLangMessage(const QString& AError)
{
    return QStringLiteral("Kunne ikke lese NLS_LANG. Det er mulig Oracle-klienten ikke er riktig installert på "
                          "maskinen.\r\n") +
           AError;
}

QString QivUnknownApplicationMessage(int AApplicationId, const QStringList& AApplications)
{
    QString text = QStringLiteral("Databasen har ingen applikasjon med id %1 (bryteren -a).").arg(AApplicationId);
    if (!AApplications.isEmpty())
        text += QStringLiteral(" Applikasjonene den har: ") + AApplications.join(QStringLiteral(", ")) +
                QLatin1Char('.');
    return text;
}

QString QivNoApplicationMessage(const QStringList& AApplications)
{
    QString text = QStringLiteral("Programmet ble startet uten applikasjon, så det har ingen datakilder å vise.");
    // An empty list has to leave here, since the text below takes its example from the first
    // application.
    if (AApplications.isEmpty())
        return text + QStringLiteral(" Databasen har ingen applikasjoner du kan åpne.");
    // The .arg belongs to the last literal alone, so a "%1" inside an application's name is left
    // untouched. The example number is the first word of the first entry: "12 Salg" gives "-a 12".
    return text + QStringLiteral("\n\nApplikasjonene du kan åpne: ") + AApplications.join(QStringLiteral(", ")) +
           QStringLiteral(".\n\nStart programmet med bryteren -a og nummeret til applikasjonen, for eksempel «-a %1».")
               .arg(AApplications.first().section(QLatin1Char(' '), 0, 0));
}

// An empty value means the switch was not given and keeps the caller's id. Anything else must be a
// whole number, blanks around it allowed: " 12 " gives 12, while "12x" throws.
int QivApplicationIdFromSwitch(const QString& AValue, int AApplicationId)
{
    if (AValue.isEmpty())
        return AApplicationId;
    bool ok = false;
    const int id = AValue.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(AValue));
    return id;
}

// The text has four pieces: session, operation, table id and object id. "17#UPDATE#204#AB12#"
// splits into five, loses its blank tail and is accepted. A wrong number of pieces answers false,
// while a bad number or an unknown operation throws, so a caller has to handle both kinds of
// refusal.
bool QivParsePostOfficeAlert(const QString& AText, TQivPostOfficeAlert& AAlert)
{
    QStringList pieces = AText.split(QLatin1Char('#'));
    // A blank tail after the last "#" is no piece.
    if (pieces.size() > 1 && pieces.last().trimmed().isEmpty())
        pieces.removeLast();
    // An object id cannot be empty or hold a "#": "17#INSERT#204#" loses its tail and is left with
    // three pieces, and a "#" within the id gives more than four.
    if (pieces.size() != 4)
        return false;
    auto number = [](const QString& APiece) {
        bool ok = false;
        const int value = APiece.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(APiece));
        return value;
    };
    TQivPostOfficeAlert alert;
    alert.Session = number(pieces[0]);
    alert.TableId = number(pieces[2]);
    alert.ObjectId = pieces[3];
    const QString operation = pieces[1].toUpper();
    if (operation == QLatin1String("INSERT"))
        alert.Operation = umoNew;
    else if (operation == QLatin1String("UPDATE"))
        alert.Operation = umoChange;
    else if (operation == QLatin1String("DELETE"))
        alert.Operation = umoDelete;
    else
        throw Exception(QivFormat(QStringLiteral("Ukjent databaseoperasjon [%s]"), {pieces[1]}));
    // Assigned last, so AAlert keeps its old content when the text is refused or a piece throws.
    AAlert = alert;
    return true;
}

QString QivSessionLanguageStatement(int APrimaryLanguage)
{
    QString language;
    switch (APrimaryLanguage) {
    case 9: language = QStringLiteral("ENGLISH"); break;
    case 20: language = QStringLiteral("NORWEGIAN"); break;
    case 29: language = QStringLiteral("SWEDISH"); break;
    // An empty statement tells the caller to leave the session's language as it is.
    default: return QString();
    }
    return QStringLiteral("alter session set nls_language = ") + language;
}

// ---------------------------------------------------------------------------------------------

TQIVFdmMain::TQIVFdmMain(QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("QIVFdmMain"));
    mainSession = new TOracleSession(this);
    mainSession->setObjectName(QStringLiteral("mainSession"));
    mainSession->SetCursor(Qt::WaitCursor);
    // The dataset thread and the background operations may use the main session.
    mainSession->SetThreadSafe(true);
    listSession = new TOracleSession(this);
    listSession->setObjectName(QStringLiteral("listSession"));
    listSession->SetCursor(Qt::WaitCursor);
    listSession->SetThreadSafe(false);

    mainLogon.SetSession(mainSession);
    mainLogon.SetOptions(TOracleLogon::ldAuto | TOracleLogon::ldDatabase | TOracleLogon::ldDatabaseList |
                         TOracleLogon::ldLogonHistory);
    mainLogon.SetHistoryIniSection(QivLogonHistorySection);

    // Hooked up before any logon is tried, so that the first one already runs the language
    // statement.
    mainSession->AfterLogOn = [this](TOracleSession* ASession) { mainSessionAfterLogOn(ASession); };

    PackageMetaData = new TOracleQuery(this);
    PackageMetaData->setObjectName(QStringLiteral("PackageMetaData"));
    PackageMetaData->SetSession(mainSession);
    TheMetaController = new TQIV_DOAMetaController(this);
    TheMetaController->setObjectName(QStringLiteral("TheMetaController"));
    GUIController = new TQIVStandardGUIController(this);
    GUIController->setObjectName(QStringLiteral("GUIController"));
    // The two controllers need each other: this one gets the meta controller here, and the meta
    // controller gets this one back a few lines below, when both exist.
    GUIController->SetMetaController(TheMetaController);
    GUIController->OnCreateViewer = [this](TQivMetaData_Table* ATable, TObjectViewerState AState,
                                           QivRef<IQIVObjectViewer>& AViewer) {
        GUIControllerCreateViewer(ATable, AState, AViewer);
    };
    TheMetaController->SetGUIController(GUIController);
    // A placeholder until Initialize has worked out the id; it is set again there before the
    // metadata is made active.
    TheMetaController->ApplicationID = -1;
    TheMetaController->SetSession(mainSession);
    TheMetaController->SetGenericOperationsPackage(PackageMetaData);

    OracleEvent = new TOracleEvent(this);
    OracleEvent->setObjectName(QStringLiteral("OracleEvent"));
    OracleEvent->ObjectNames = QivPostOfficeAlertName;
    // Alerts are handled on the GUI thread, in order, while the listener goes on.
    OracleEvent->Synchronized = true;
    // The handler runs in this object and reads FPostOffice, so it may not be called once the
    // destructor has begun to reset the members.
    OracleEvent->OnEvent = [this](TOracleEvent* ASender, const QString& AName, const QStringList& AInfo) {
        OracleEventEvent(ASender, AName, AInfo);
    };
    QivTraceAlertListener(OracleEvent);

    FPostOffice = std::make_shared<TQIVPostOffice>();
    FInterfacedMetaController = std::make_shared<TQIVInterfacedMetaController>(TheMetaController);
    {
        // Set up through the concrete type, because the session is given to it before it is kept
        // in FDBRegister.
        auto reg = std::make_shared<TQiv_DBregister>();
        reg->SetSession(mainSession);
        FDBRegister = reg;
    }
    FDBServices = std::make_shared<TQIVDOADBServices>(mainSession, false);
    QivModuleVersionControl = new TQivModuleVersionControl(this);
    QivModuleVersionControl->SetSession(mainSession);
    QivDirectoryController = new TQivDirectoryController(this);
    QivDirectoryController->setObjectName(QStringLiteral("QivDirectoryController"));
    QivDBListOpenDialog = new TQivDBListOpenDialog(this);
    QivDBListOpenDialog->setObjectName(QStringLiteral("QivDBListOpenDialog"));
    QivDBListOpenDialog->SetTitle(QStringLiteral("Åpne liste"));
    QivDBListOpenDialog->SetMetaController(TheMetaController);
    // The list dialog works on the second session, as does the explorer's tree, so their lists do
    // not share the main session's connection.
    QivDBListOpenDialog->SetSession(listSession);

    // The application's idle event: every time the event loop is about to wait for messages.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        fIdleConnection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // False means that a handler wants another round. The loop would otherwise sleep until
            // the next event, so a zero timer is posted to wake it and bring it back here.
            if (!OnApplicationIdle())
                ScheduleIdle();
        });
}

// Takes the object down in dependency order. What is not deleted or reset here, the sessions among
// them, are child objects that QObject's own destructor deletes afterwards, so they still exist
// while the steps below run.
TQIVFdmMain::~TQIVFdmMain()
{
    TL1DebugSection section(QStringLiteral("TQIVFdmMain dør"));
    // No idle round may start from here on, since its handlers could reach parts that are already
    // gone.
    disconnect(fIdleConnection);
    // The listener's thread reads OnEvent: it is stopped before the handler goes.
    OracleEvent->Stop();
    OracleEvent->OnEvent = nullptr;
    // The tree and the dialog hold nodes and lists of the list session: they go first.
    delete QivDBListOpenDialog;
    // Cleared at once, because code called during the rest of the teardown may still look at the
    // pointer; DirectoryController and ExplorerRoot test theirs in the same way.
    QivDBListOpenDialog = nullptr;
    delete QivDirectoryController;
    QivDirectoryController = nullptr;
    UnRegisterViewers();
    // Comes after the listener was stopped and its handler removed: OracleEventEvent uses the post
    // office without a null check.
    FPostOffice.reset();
    FOnIdleEvents.clear();
    FOnEnterSizeMoveEvents.clear();
    FOnExitSizeMoveEvents.clear();
    FInterfacedMetaController.reset();
    FDBRegister.reset();
    FDBServices.reset();
    // Another instance may have taken the global place; its pointer and its registration as the
    // application are then left alone.
    if (QIVFdmMain == this) {
        QIVFdmMain = nullptr;
        QivSetApplication(nullptr);
    }
}

QivRef<IQIVMetaControllerEx> TQIVFdmMain::InterfacedMetaController() const
{
    return FInterfacedMetaController;
}

QivRef<IQIVPostOffice> TQIVFdmMain::PostOffice()
{
    return FPostOffice;
}

QivRef<IQIVMetaController> TQIVFdmMain::MetaController()
{
    return FInterfacedMetaController;
}

QivRef<IQIVMetaData> TQIVFdmMain::MetaData()
{
    return TheMetaController->MetaData();
}

QivRef<IQivDirectoryController> TQIVFdmMain::DirectoryController()
{
    // Null once the destructor has deleted the controller, so callers that can run during shutdown
    // have to test the result.
    return QivDirectoryController ? QivDirectoryController->InterfacedDirectoryController() : nullptr;
}

TQivDBRootDirectoryObject* TQIVFdmMain::ExplorerRoot() const
{
    // Null also when the root is missing or of another type; Initialize sets the root only after
    // the metadata is loaded.
    return QivDirectoryController ? dynamic_cast<TQivDBRootDirectoryObject*>(QivDirectoryController->Root()) : nullptr;
}

QivRef<IQIVViewerFactory> TQIVFdmMain::ViewerFactory()
{
    // This object is its own viewer factory, so the reference is of use only as long as the object
    // lives.
    return Unowned<IQIVViewerFactory>(this);
}

QivRef<IQiv_DBregister> TQIVFdmMain::DBRegister()
{
    return FDBRegister;
}

QivRef<IQivDBServices> TQIVFdmMain::DBServices()
{
    return FDBServices;
}

// The new session has no parent: the caller owns it and must delete it. When the set-up throws,
// the session is deleted here and the error goes on to the caller.
TOracleSession* TQIVFdmMain::CreateSession()
{
    auto* session = new TOracleSession(nullptr);
    try {
        InitializeSession(session);
    } catch (...) {
        delete session;
        throw;
    }
    return session;
}

void TQIVFdmMain::InitializeSession(QObject* ASession)
{
    auto* session = qobject_cast<TOracleSession*>(ASession);
    // The parameter is a plain QObject, so the cast is checked before the main session's settings
    // are cloned into it.
    QIV_ASSERT(session != nullptr);
    QivCloneSession(mainSession, session);
}

// Puts the handler on the operations with exactly this name, case included, and answers whether
// there was one. Nothing is remembered for later: a call made before the metadata is loaded
// answers false and has to be repeated once it is.
bool TQIVFdmMain::RegisterOperationHandler(const QString& OperationName,
                                           const QivRef<IQivOperationHandler>& OperationHandler)
{
    QivRef<IQIVMetaData> metaData = TheMetaController->MetaData();
    if (!metaData || !metaData->GetOperationSystem())
        return false;
    QivRef<IQivOperations> operations = metaData->GetOperationSystem()->GetAllOperations();
    bool found = false;
    // The loop does not stop at the first match, so operations sharing the name all get the
    // handler. The test on operations covers a system that returns no list.
    for (int i = 0; operations && i < operations->Count(); ++i) {
        QivRef<IQivOperation> operation = operations->GetItem(i);
        if (operation->GetName() == OperationName) {
            operation->SetHandler(OperationHandler);
            found = true;
        }
    }
    return found;
}

namespace {

template <class TEntry>
void AddHandler(std::vector<TEntry>& AList, const TEntry& AEntry)
{
    // Registering the same handler twice has no effect, so it is called once per event and a
    // single removal is enough. Handlers keep the order in which they were registered.
    for (const TEntry& e : AList)
        if (e.SameAs(AEntry))
            return;
    AList.push_back(AEntry);
}

template <class TEntry>
void RemoveHandler(std::vector<TEntry>& AList, const TEntry& AEntry)
{
    // Runs backwards because erase moves the later entries down; going forwards, the entry after
    // an erased one would be skipped.
    for (int i = int(AList.size()) - 1; i >= 0; --i)
        if (AList[i].SameAs(AEntry))
            AList.erase(AList.begin() + i);
}

} // namespace

void TQIVFdmMain::RegisterOnIdleEventHandler(const TQivIdleEventHandler& AnEventHandler)
{
    AddHandler(FOnIdleEvents, AnEventHandler);
    // Wakes a sleeping event loop, so that the new handler gets its first call without waiting for
    // some other event.
    ScheduleIdle();
}

void TQIVFdmMain::UnRegisterOnIdleEventHandler(const TQivIdleEventHandler& AnEventHandler)
{
    RemoveHandler(FOnIdleEvents, AnEventHandler);
}

void TQIVFdmMain::RegisterOnEnterSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler)
{
    AddHandler(FOnEnterSizeMoveEvents, AnEventHandler);
}

void TQIVFdmMain::UnRegisterOnEnterSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler)
{
    RemoveHandler(FOnEnterSizeMoveEvents, AnEventHandler);
}

void TQIVFdmMain::RegisterOnExitSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler)
{
    AddHandler(FOnExitSizeMoveEvents, AnEventHandler);
}

void TQIVFdmMain::UnRegisterOnExitSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler)
{
    RemoveHandler(FOnExitSizeMoveEvents, AnEventHandler);
}

void TQIVFdmMain::DoEnterSizeMoveEvent(QObject* AWindow)
{
    // A copy: a handler may unregister itself.
    const auto handlers = FOnEnterSizeMoveEvents;
    for (const TQivNotifyEventHandler& h : handlers)
        if (h.Handler)
            h.Handler(AWindow);
}

void TQIVFdmMain::DoExitSizeMoveEvent(QObject* AWindow)
{
    // A copy here as well, so that a handler can change the list while it is being walked.
    const auto handlers = FOnExitSizeMoveEvents;
    for (const TQivNotifyEventHandler& h : handlers)
        if (h.Handler)
            h.Handler(AWindow);
}

// Gives the idle handlers one round and answers whether they are all finished. The caller
// schedules another round on false.
bool TQIVFdmMain::OnApplicationIdle()
{
    bool done = true;
    // The copy lets a handler register or unregister during the round; a change takes effect from
    // the next one.
    const auto handlers = FOnIdleEvents;
    for (const TQivIdleEventHandler& h : handlers) {
        // Starts as true, so a handler that leaves the flag alone counts as finished and does not
        // keep the loop awake.
        bool flag = true;
        if (h.Handler)
            h.Handler(QCoreApplication::instance(), flag);
        // The handlers all get their call whatever the earlier ones answered: flags true, false,
        // true give false, and the third has still run.
        done = done && flag;
    }
    return done;
}

void TQIVFdmMain::ScheduleIdle()
{
    // A handler that asked for more idle calls gets one as soon as the queue is empty again.
    if (fIdlePending)
        return;
    // One waiting timer is enough however many ask; the flag keeps a burst of registrations from
    // posting a timer each.
    fIdlePending = true;
    // The timer's work is merely to clear the flag. What matters is that it wakes the loop, which
    // then reports again that it is about to block and so starts the next idle round.
    QTimer::singleShot(0, this, [this] { fIdlePending = false; });
}

int TQIVFdmMain::PrimaryLanguage() const
{
    // A value of zero or more overrides the locale, zero included, which stands for a language
    // without a statement; a negative one means none was set.
    if (fPrimaryLanguage >= 0)
        return fPrimaryLanguage;
    // The program's locale, Norwegian whatever the machine's once start-up has set it.
    switch (QLocale().language()) {
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: return 20;
    case QLocale::Swedish: return 29;
    case QLocale::English: return 9;
    default: return 0;
    }
}

// Gives the session that has just logged on the program's language. A language without a statement
// leaves the session's own setting, and an error in the statement is not caught here.
void TQIVFdmMain::mainSessionAfterLogOn(TOracleSession* Sender)
{
    if (!Sender || !Sender->Connected())
        return;
    const QString statement = QivSessionLanguageStatement(PrimaryLanguage());
    if (statement.isEmpty())
        return;
    TOracleQuery query;
    query.SetSession(Sender);
    query.SetSQL(statement);
    query.Execute();
}

// Works in two guarded steps, parsing and delivery, so that the trace tells an alert that could
// not be read from one that could not be delivered. An empty Info gives an empty message, which
// splits into one piece and is ignored like other malformed text.
void TQIVFdmMain::OracleEventEvent(QObject* Sender, const QString& ObjectName, const QStringList& Info)
{
    // Nothing may leave this handler: it runs straight from the event loop.
    const QString message = Info.value(0);
    TQivPostOfficeAlert alert;
    try {
        if (!QivParsePostOfficeAlert(message, alert)) {
            DebugWindow()->Warning(QStringLiteral("Ignorerer varsel [") + message + QStringLiteral("] fra ") + ObjectName);
            return;
        }
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("Ignorerer varsel [") + message + QStringLiteral("]: ") + e.Message());
        return;
    } catch (const std::exception& e) {
        DebugWindow()->Warning(QStringLiteral("Ignorerer varsel [") + message + QStringLiteral("]: ") +
                               QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        DebugWindow()->Warning(QStringLiteral("Ignorerer varsel [") + message + QLatin1Char(']'));
        return;
    }
    // A mailbox that fails while it takes the message is traced; the listener goes on.
    try {
        FPostOffice->SendMessage(alert.Session, alert.TableId, alert.ObjectId, alert.Operation);
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("Varselet [") + message + QStringLiteral("] kunne ikke leveres: ") +
                               e.Message());
    } catch (const std::exception& e) {
        DebugWindow()->Warning(QStringLiteral("Varselet [") + message + QStringLiteral("] kunne ikke leveres: ") +
                               QString::fromUtf8(e.what()));
    } catch (...) {
        DebugWindow()->Warning(QStringLiteral("Varselet [") + message + QStringLiteral("] kunne ikke leveres"));
    }
}

void TQIVFdmMain::StartChangeAlertListener()
{
    // It connects on its own thread, and start-up does not wait for it: no window is open yet
    // that a change could concern. One that cannot connect keeps trying, and says so in the trace.
    OracleEvent->Stop();
    OracleEvent->SetSession(mainSession);
    OracleEvent->Start();
}

void TQIVFdmMain::GUIControllerCreateViewer(TQivMetaData_Table* Table, TObjectViewerState State,
                                            QivRef<IQIVObjectViewer>& Viewer)
{
    QIV_ASSERT(Table != nullptr);
    // The empty name asks for no particular viewer and leaves the choice to the connection list.
    // Viewer becomes null when the table has no connection.
    Viewer = CreateViewer(this, FInterfacedMetaController, Table->ID(), QString());
}

// Finds the connection for the table and lets it make the viewer, with Owner passed on to it. Null
// is an ordinary answer for a table without a viewer, while a controller of the wrong kind is a
// programming error and is asserted.
QivRef<IQIVObjectViewer> TQIVFdmMain::CreateViewer(QObject* Owner, const QivRef<IQIVMetaController>& AMetaController,
                                                   int TableId, const QString& AViewerName)
{
    TQivTableViewerConnectionList* connections = QivTableViewerConnectionList();
    QIV_ASSERT(connections != nullptr);
    // An empty list is filled on demand, so viewers can be made before or without the registration
    // in Initialize. The metadata must be active by then, since RegisterViewers asserts it.
    if (connections->Count() == 0)
        RegisterViewers();
    auto ex = Supports<IQIVMetaControllerEx>(AMetaController);
    QIV_ASSERT(ex != nullptr);
    // The connection needs the concrete controller, so the way goes from the plain interface to
    // the extended one and from there to the object behind it.
    auto* controller = qobject_cast<TQIV_DOAMetaController*>(ex->GetMetaController());
    QIV_ASSERT(controller != nullptr);
    TQivTableViewerConnection* connection = connections->ConnectionByTable(TableId, AViewerName);
    return connection ? connection->CreateViewer(Owner, controller, TableId) : nullptr;
}

namespace {

// The tables of the category tree, from the last sub-category to the first, each sub-category's
// tables from the last to the first before the walk goes into it.
void WalkCategory(TQivMetaData_TableCategory* ACategory, const std::function<void(TQivMetaData_Table*)>& AVisit)
{
    // The walk starts below the category it is given: tables lying directly in the top category
    // are not visited.
    for (int i = ACategory->SubCategoryCount() - 1; i >= 0; --i) {
        TQivMetaData_TableCategory* sub = ACategory->GetSubCategory(i);
        // A branch without tables at any depth is left out as a whole.
        if (!sub->HasTables_Recursive())
            continue;
        for (int t = sub->TableCount() - 1; t >= 0; --t)
            AVisit(sub->GetTable(t));
        WalkCategory(sub, AVisit);
    }
}

} // namespace

// Rebuilds the viewer connections from the database for the tables found in the category tree.
// Rows for tables outside the tree are read but give no connection.
void TQIVFdmMain::RegisterViewers()
{
    QIV_ASSERT(TheMetaController->Active());
    TQivTableViewerConnectionList* connections = QivTableViewerConnectionList();
    if (!connections) {
        // A data module made without the viewer definitions (as start-up makes them) has no
        // viewers to register.
        DebugWindow()->Print(QStringLiteral("Hopper ut av RegisterViewers, QivTableViewerConnectionList=nil"));
        return;
    }
    // Only the connections are read anew: clearing the package list here too would throw away
    // the packages registered since start-up.
    connections->Clear();

    // One row of the viewer table: which viewer in which package can show the table, and with what
    // priority.
    struct TRow {
        int table;
        QString viewer, package;
        int priority;
    };
    std::vector<TRow> rows;
    {
        // The rows are copied out and the data set is released at the end of this block, before
        // the tree is walked.
        std::unique_ptr<TOracleDataSet> ds(FDBServices->OpenDataSet(
            QStringLiteral("select tabell_id, viewer_id, pakke_id, prioritet from app__tabell_viewer order by "
                           "tabell_id, prioritet desc")));
        for (ds->First(); !ds->Eof(); ds->Next())
            rows.push_back({int(ds->FieldByName(QStringLiteral("TABELL_ID"))->AsInteger()),
                            ds->FieldByName(QStringLiteral("VIEWER_ID"))->AsString(),
                            ds->FieldByName(QStringLiteral("PAKKE_ID"))->AsString(),
                            int(ds->FieldByName(QStringLiteral("PRIORITET"))->AsInteger())});
    }

    QivRef<IQIVMetaData> metaData = TheMetaController->MetaData();
    TQivMetaData_TableCategory* top = metaData ? metaData->GetTopLevelTableCategory() : nullptr;
    // Without a category tree the list stays empty, as it was cleared above.
    if (!top)
        return;
    WalkCategory(top, [&](TQivMetaData_Table* ATable) {
        // Guarded table by table: an error is shown, and the walk goes on with the next table.
        try {
            // A table can lie in several categories; its connections are added at the first
            // meeting and not again.
            if (connections->IndexOf(ATable->ID()) >= 0)
                return;
            // Relies on the query's order, which keeps a table's rows together with the highest
            // priority first. With rows for tables 5, 5 and 7, table 5 starts at the first row,
            // adds two connections and stops at 7. Without the order by, rows further down would
            // be missed.
            auto first = std::find_if(rows.begin(), rows.end(), [&](const TRow& r) { return r.table == ATable->ID(); });
            for (auto r = first; r != rows.end() && r->table == ATable->ID(); ++r)
                connections->Add(std::make_unique<TQivTableViewerConnection>(r->priority, r->package, r->viewer, r->table));
        } catch (const Exception& e) {
            QivShowMessage(e.Message(), mtError);
        } catch (const std::exception& e) {
            QivShowMessage(QString::fromUtf8(e.what()), mtError);
        }
    });
}

// Empties both the connections and the loaded packages, unlike RegisterViewers, which leaves the
// packages alone. Either list may be missing, as when the destructor runs after the viewer
// definitions are finalized.
void TQIVFdmMain::UnRegisterViewers()
{
    const QString name = QStringLiteral("TQIVFdmMain.UnRegisterViewers");
    TL1DebugSection section(name);
    TQivTableViewerConnectionList* connections = QivTableViewerConnectionList();
    if (!connections) {
        DebugWindow()->Print(QStringLiteral("Hopper ut av UnRegisterViewers, QivTableViewerConnectionList=nil"));
        return;
    }
    connections->Clear();
    if (TQivLoadablePackageList* packages = QivLoadablePackages())
        packages->Clear();
}

void TQIVFdmMain::ReloadViewers()
{
    // The order matters: the packages are cleared together with the connections, so they have to
    // be restored before the viewers are registered again.
    UnRegisterViewers();
    QivRestorePackages();
    // RegisterViewers asserts active metadata; without it the connections stay empty until
    // CreateViewer or Initialize fills them.
    if (TheMetaController->Active())
        RegisterViewers();
}

QStringList TQIVFdmMain::Arguments() const
{
    // Arguments set by the caller win; otherwise the process's own command line is used.
    return fArguments.isEmpty() ? QCoreApplication::arguments() : fArguments;
}

// False means that the values were read and do not fit; an exception means that they could not be
// read. Initialize shows a different warning for each and goes on in both cases.
bool TQIVFdmMain::CheckCharacterSet(QString& AReport)
{
    const QString nlsLang = qEnvironmentVariable("NLS_LANG");
    if (!mainSession->Connected())
        throw Exception(QStringLiteral("Ingen forbindelse til databasen."));
    const QString encoding = mainSession->ClientEncoding();
    if (encoding.isEmpty())
        throw Exception(QStringLiteral("Databasen oppgir ikke tegnsettet til forbindelsen."));
    return QivCheckCharacterSetValues(nlsLang, encoding, AReport);
}

// Runs start-up from logon to viewers. irHalt means there is no connected session to work with,
// irIncomplete that a step failed but the session is up, and irComplete that no step left an error
// text. A failing step skips the rest of the try block, so what follows it there is not set up.
TQIVFdmMain::TInitializeResult TQIVFdmMain::Initialize(int ApplicationId)
{
    fStartupError.clear();
    fApplicationID = ApplicationId;
    const QStringList arguments = Arguments();

    // The package open dialog starts in the module version control's package folder.
    QivStartupSkipped(QStringLiteral("pakkedialogens startmappe (modulversjonskontroll)"));

    try {
        // Logon: from switch u, else (or when that fails) through the dialog.
        // (A restarted program gets its logon from a hand-over file instead of switch u.)
        const QString logonValue = QivStartupLogonValue(arguments);
        // The switch only fills in the session's values; the logon itself is done by mainLogon
        // below, which tries them without the dialog when user and password are present.
        fLoggedOnFromSwitch = QivLogonFromValue(mainSession, logonValue);
        if (!logonValue.isEmpty() && !fLoggedOnFromSwitch)
            QivShowMessage(QivLogonSwitchNotUnderstoodText, mtWarning);
        // Cancelling the dialog ends here, before anything else is read from the database and
        // before the alert listener is started.
        if (!mainLogon.Execute() || !mainSession->Connected())
            return irHalt;
        // A logon the user typed in the dialog did not come from the switch.
        fLoggedOnFromSwitch = fLoggedOnFromSwitch && !mainLogon.DialogShown();
        QivStartupLog()->Print(QStringLiteral("Pålogget ") + mainSession->LogonUsername() + QLatin1Char('@') +
                               mainSession->LogonDatabase());

        // Test database.
        fUsingTestDB = QivIsTestDatabaseName(mainSession->LogonDatabase());
        // A logon from the switch gets no test warning; one typed in the dialog does, which is why
        // the flag is corrected above first.
        if (fUsingTestDB && !fLoggedOnFromSwitch)
            QivShowMessage(QivTestDatabaseWarning(mainSession->LogonDatabase()), mtWarning);

        // Character set: reported, start-up goes on either way.
        try {
            QString report;
            if (!CheckCharacterSet(report))
                QivShowMessage(QivWrongCharacterSetMessage(report), mtWarning);
        } catch (const Exception& e) {
            QivShowMessage(QivCannotReadNLSLangMessage(e.Message()), mtWarning);
        }

        // Upgrade of the application (and a restart when it took place); guarded on its own.
        QivUpgradeAtStartup(QivModuleVersionControl, mainSession);

        // Roles of the metadata application.
        static const TOracleRoutine enableRoles =
            TOracleRoutine(QStringLiteral("qiv_metadata"), QStringLiteral("qiv_role_admin"),
                           QStringLiteral("enable_roles_for_meta_appl"), TOracleCallLayout::Positional);
        QivCallRoutine(FDBServices, enableRoles, {});
        QivStartupLog()->Print(QStringLiteral("Roller slått på for metadata-applikasjonen"));

        // The list session: a second connection with the main session's logon.
        QivCloneSession(mainSession, listSession);

        // The application id.
        const QString applicationSwitch =
            QivGetCmdLineSwitchValue(arguments, QStringLiteral("a"), QStringLiteral("-/"), true);
        // "-a 12" gives 12, and without the switch the id passed to Initialize stands. A value
        // that is no number throws and ends the start-up steps here.
        fApplicationID = QivApplicationIdFromSwitch(applicationSwitch, ApplicationId);
        QivStartupLog()->Print(QStringLiteral("Applikasjons-id %1").arg(fApplicationID));
        // An application the database does not have would give an empty program without a word:
        // one asked for is refused; without one the main window tells which there are.
        {
            QStringList applications;
            FDBServices->FillStrings(QStringLiteral("select applikasjon_id || ' ' || navn from "
                                                   "qiv_metadata.skjema__applikasjon order by applikasjon_id"),
                                     applications, false, 0);
            // Compared as text with the first word of each row, so id 12 matches "12 Salg" but not
            // "120 Lager".
            const QString id = QString::number(fApplicationID);
            const bool known = std::any_of(applications.begin(), applications.end(), [&id](const QString& AApplication) {
                return AApplication.section(QLatin1Char(' '), 0, 0) == id;
            });
            // This ends in the handlers below as a failed step: the message is shown, no metadata
            // is loaded, and the program goes on with the session it has.
            if (!known && !applicationSwitch.isEmpty())
                throw Exception(QivUnknownApplicationMessage(fApplicationID, applications));
            if (!known)
                fApplicationsToOffer = applications;
        }

        // Set before the controller is made active, since activation loads the model for this id.
        TheMetaController->ApplicationID = fApplicationID;

        // The metadata model.
        TheMetaController->SetActive(true);
        QivStartupLog()->Print(QStringLiteral("Metadata lastet: %1 tabeller")
                                   .arg(TheMetaController->MetaData() ? TheMetaController->MetaData()->GetTableCount() : 0));
        {
            TL1DebugSection images(QStringLiteral("Laster inn bilder i QIVF_DMain"));
            // State marks drawn over the table pictures.
            for (TImageList* list : {TheMetaController->SmallImages(), TheMetaController->LargeImages()}) {
                list->Overlay(6, 0);
                list->Overlay(2, 1);
                list->Overlay(3, 2);
            }
        }
        // The explorer's tree over the meta controller and the list session.
        QivDirectoryController->SetRoot(new TQivDBRootDirectoryObject(TheMetaController, listSession));
        QivStartupLog()->Print(QStringLiteral("Rotkatalogen i utforskeren laget"));
        QivRegisterAdvancedQueryHandling();

        // Has to follow the activation above: it asserts active metadata and walks the loaded
        // category tree.
        RegisterViewers();
        QivStartupLog()->Print(QStringLiteral("Fremvisere registrert: %1")
                                   .arg(QivTableViewerConnectionList() ? QivTableViewerConnectionList()->Count() : 0));
    } catch (const EAbort& e) {
        // The user cancelled a step: nothing to show, but start-up is not complete.
        fStartupError = e.Message();
        // The text is kept in fStartupError, so that the result below is irIncomplete, but no
        // message is shown for something the user chose.
        QivStartupLog()->Warning(QStringLiteral("Oppstarten ble avbrutt"));
    } catch (const Exception& e) {
        fStartupError = e.Message();
        QivStartupLog()->Warning(QStringLiteral("Oppstarten feilet: ") + e.Message());
        QivShowMessage(e.Message(), mtError);
    } catch (const std::exception& e) {
        fStartupError = QString::fromUtf8(e.what());
        QivStartupLog()->Warning(QStringLiteral("Oppstarten feilet: ") + fStartupError);
        QivShowMessage(fStartupError, mtError);
    }
    // Without the main session the program has nothing to work with.
    if (!mainSession->Connected())
        return irHalt;
    // Changes made in the database reach the post office from here on, also when a step above
    // failed: the program goes on with what it has.
    StartChangeAlertListener();
    // The error text is what decides the result, so a handler added above must set it for its
    // failure to count.
    return fStartupError.isEmpty() ? irComplete : irIncomplete;
}

// ---------------------------------------------------------------------------------------------

bool QivCreateMainDataModule(const QStringList& AArguments)
{
    {
        TL1DebugSection section(QStringLiteral("Create QIVF_DMain"));
        // The object has to be registered as the application before the viewer definitions are
        // initialized, as they are given GetQivApplication(). The definitions in turn must exist
        // before Initialize, whose RegisterViewers fills their connection list.
        QIVFdmMain = new TQIVFdmMain(nullptr);
        QivSetApplication(QIVFdmMain);
    }
    if (!AArguments.isEmpty())
        QIVFdmMain->SetArguments(AArguments);
    // Switch p is read from the same command line as the others.
    QivSetViewerDefinitionsArguments(AArguments);
    InitializeViewerDefinitions(GetQivApplication());
    TQIVFdmMain::TInitializeResult result;
    {
        TL1DebugSection section(QStringLiteral("Initialize QIVF_DMain"));
        // -1 is the id used when the command line has no switch a.
        result = QIVFdmMain->Initialize(-1);
    }
    // An incomplete start-up counts as success, and the program opens with what it has. On false
    // the data module still exists and is left for QivFreeMainDataModule to delete.
    return result != TQIVFdmMain::irHalt;
}

void QivFreeMainDataModule()
{
    // The viewer definitions go first, while the data module they were initialized with still
    // exists.
    FinalizeViewerDefinitions();
    delete QIVFdmMain;
    // The destructor clears the pointer too when it refers to the object itself; a second call
    // then deletes null, which does nothing.
    QIVFdmMain = nullptr;
}

