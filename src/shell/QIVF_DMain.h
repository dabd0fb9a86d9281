#pragma once
// The main data module: the two database sessions of the program (the main session and the list
// session), the logon, the services of the main session and the post office, and the steps of
// start-up that log on and check the database.
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Postoffice.h"
#include "shell/OracleLogon.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TOracleSession;

// The statement that enables the roles of the metadata application on the main session.
inline const QString QivEnableRolesForMetaApplSQL =
    QStringLiteral("begin qiv_metadata.qiv_role_admin.enable_roles_for_meta_appl;end;");
// The one character set the client must speak.
inline const QString QivRequiredNLSLang = QStringLiteral("NORWEGIAN_NORWAY.AL32UTF8");

class TQIVFdmMain : public QObject {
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

    QivRef<IQIVPostOfficeEx> PostOffice() const { return FPostOffice; }
    QivRef<IQivOracleDBServices> DBServices() const { return FDBServices; }

    // Set during start-up when the database is a test database.
    bool fUsingTestDB = false;
    // The logon came from the command line.
    bool LoggedOnFromSwitch() const { return fLoggedOnFromSwitch; }
    // The application id start-up settled on (-1 until then).
    int ApplicationID() const { return fApplicationID; }
    // The message of the start-up step that failed; empty when none did.
    QString StartupError() const { return fStartupError; }

private:
    QivRef<IQIVPostOfficeEx> FPostOffice;
    QivRef<IQivOracleDBServices> FDBServices;
    QStringList fArguments;
    bool fLoggedOnFromSwitch = false;
    int fApplicationID = -1;
    QString fStartupError;
};

// The data module of the program; set while it exists.
extern TQIVFdmMain* QIVFdmMain;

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
// The application id from the value of switch a (AApplicationId when empty); raises the
// conversion error for a value that is not an integer.
int QivApplicationIdFromSwitch(const QString& AValue, int AApplicationId);
