#include "shell/QIVF_DMain.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_PostofficeImp.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_ShowMessage.h"
#include "shell/QIVF_Startup.h"

#include <QCoreApplication>

#include <libpq-fe.h>

TQIVFdmMain* QIVFdmMain = nullptr;

namespace {

// Brackets a stretch with one debug-window section, also when it is left by an exception.
class TDebugSection {
public:
    explicit TDebugSection(QString AName) : fName(std::move(AName)) { DebugWindow()->xBegin(fName); }
    ~TDebugSection() { DebugWindow()->xEnd(fName); }
private:
    QString fName;
};

} // namespace

bool QivIsTestDatabaseName(const QString& ADatabase)
{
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

bool QivCheckCharacterSetValues(const QString& ANLSLang, const QString& AClientEncoding, QString& AReport)
{
    const QString nlsLang = ANLSLang.trimmed().toUpper();
    const QString encoding = AClientEncoding.trimmed().toUpper();
    AReport = QStringLiteral("Intern feilmelding:\r\nNLS_LANG (environment variable): ") + ANLSLang +
              QStringLiteral("\r\nclient_encoding (database connection): ") + AClientEncoding;
    if (!nlsLang.isEmpty() && nlsLang != QivRequiredNLSLang)
        return false;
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

    FPostOffice = std::make_shared<TQIVPostOffice>();
    FDBServices = std::make_shared<TQIVDOADBServices>(mainSession, false);
}

TQIVFdmMain::~TQIVFdmMain()
{
    TDebugSection section(QStringLiteral("TQIVFdmMain dør"));
    FPostOffice.reset();
    FDBServices.reset();
    if (QIVFdmMain == this)
        QIVFdmMain = nullptr;
}

QStringList TQIVFdmMain::Arguments() const
{
    return fArguments.isEmpty() ? QCoreApplication::arguments() : fArguments;
}

bool TQIVFdmMain::CheckCharacterSet(QString& AReport)
{
    const QString nlsLang = qEnvironmentVariable("NLS_LANG");
    if (!mainSession->Connected() || !mainSession->Handle())
        throw Exception(QStringLiteral("Ingen forbindelse til databasen."));
    const char* encoding = PQparameterStatus(mainSession->Handle(), "client_encoding");
    if (!encoding)
        throw Exception(QStringLiteral("Databasen oppgir ikke tegnsettet til forbindelsen."));
    return QivCheckCharacterSetValues(nlsLang, QString::fromLatin1(encoding), AReport);
}

TQIVFdmMain::TInitializeResult TQIVFdmMain::Initialize(int ApplicationId)
{
    fStartupError.clear();
    fApplicationID = ApplicationId;
    const QStringList arguments = Arguments();

    // The package open dialog starts in the module version control's package folder.
    QivStartupSkipped(QStringLiteral("pakkedialogens startmappe (modulversjonskontroll)"));

    try {
        // Logon: from switch u, else (or when that fails) through the dialog.
        fLoggedOnFromSwitch = QivLogonFromValue(
            mainSession, QivGetCmdLineSwitchValue(arguments, QStringLiteral("u"), QStringLiteral("-/"), true));
        if (!mainLogon.Execute() || !mainSession->Connected())
            return irHalt;
        // A logon the user typed in the dialog did not come from the switch.
        fLoggedOnFromSwitch = fLoggedOnFromSwitch && !mainLogon.DialogShown();
        QivStartupLog()->Print(QStringLiteral("Pålogget ") + mainSession->LogonUsername() + QLatin1Char('@') +
                               mainSession->LogonDatabase());

        // Test database.
        fUsingTestDB = QivIsTestDatabaseName(mainSession->LogonDatabase());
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

        // Upgrade of the application.
        QivStartupSkipped(QStringLiteral("oppgradering (modulversjonskontroll)"));

        // Roles of the metadata application.
        FDBServices->ExecSQL(QivEnableRolesForMetaApplSQL, true);
        QivStartupLog()->Print(QStringLiteral("Roller slått på for metadata-applikasjonen"));

        // The list session: a second connection with the main session's logon.
        QivCloneSession(mainSession, listSession);

        // The application id.
        fApplicationID = QivApplicationIdFromSwitch(
            QivGetCmdLineSwitchValue(arguments, QStringLiteral("a"), QStringLiteral("-/"), true), ApplicationId);
        QivStartupLog()->Print(QStringLiteral("Applikasjons-id %1").arg(fApplicationID));

        QivStartupSkipped(QStringLiteral("metakontrolleren slås på (metadatamodellen lastes)"));
        QivStartupSkipped(QStringLiteral("Laster inn bilder i QIVF_DMain"));
        QivStartupSkipped(QStringLiteral("rotkatalogen i utforskeren"));
        QivStartupSkipped(QStringLiteral("avansert strengsøk (søkebetingelser)"));
        QivStartupSkipped(QStringLiteral("RegisterViewers (fremvisere for tabeller)"));
    } catch (const EAbort& e) {
        // The user cancelled a step: nothing to show, but start-up is not complete.
        fStartupError = e.Message();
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
    return fStartupError.isEmpty() ? irComplete : irIncomplete;
}

// ---------------------------------------------------------------------------------------------

bool QivCreateMainDataModule(const QStringList& AArguments)
{
    {
        TDebugSection section(QStringLiteral("Create QIVF_DMain"));
        QIVFdmMain = new TQIVFdmMain(nullptr);
    }
    if (!AArguments.isEmpty())
        QIVFdmMain->SetArguments(AArguments);
    QivStartupSkipped(QStringLiteral("InitializeViewerDefinitions"));
    TQIVFdmMain::TInitializeResult result;
    {
        TDebugSection section(QStringLiteral("Initialize QIVF_DMain"));
        result = QIVFdmMain->Initialize(-1);
    }
    return result != TQIVFdmMain::irHalt;
}

void QivFreeMainDataModule()
{
    delete QIVFdmMain;
    QIVFdmMain = nullptr;
}
