#pragma once
// The database services of the program over one session: statements, selects, datasets,
// transactions, roles, current schema, sequences, session cloning and the logon switch.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivInterface.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QWidget;

// The question about a statement on the GUI thread that has run past its session's time limit
// (TOracleSession::StatementTimeLimit); the text takes the seconds waited.
inline const QString QivLongStatementCaption = QStringLiteral("Databasen svarer ikke");
inline const QString QivLongStatementText =
    QStringLiteral("Databasen har ikke svart på %1 sekunder. Vil du vente videre, eller stoppe operasjonen?");
inline const QString QivLongStatementWaitButton = QStringLiteral("&Vent");
inline const QString QivLongStatementStopButton = QStringLiteral("&Stopp");

class IQivOracleDOADBServices : public virtual IQivOracleDBServices {
public:
    QIV_INTERFACE("{1D55C872-2BC9-11D6-88E8-00500440EA8A}")
    virtual TOracleSession* GetSession() = 0;
    // The executed query, positioned on its first row; the caller owns it.
    virtual TOracleQuery* ExecuteQuery(const QString& ASQL, bool AShowWait) = 0;
};

// SelectInteger of the services for a statement with its rule (one that holds a list's stored SQL
// runs read-only): the first column of the first row, ADefault without a row or when null.
int QivSelectInteger(const QivRef<IQivDBServices>& AServices, const TOracleSQL& ASQL, int ADefault);

class IQivOracleQueryHolder : public virtual IInterface {
public:
    QIV_INTERFACE("{518A3952-7454-11D5-887A-00500440EA8A}")
    virtual TOracleQuery* GetQuery() = 0;
};

// Owns an executed query and frees it with the last reference.
class TQivOracleQueryHolder : public TInterfacedObject, public IQivOracleQueryHolder {
public:
    explicit TQivOracleQueryHolder(TOracleQuery* i_query);
    ~TQivOracleQueryHolder() override;
    TOracleQuery* GetQuery() override { return fQuery; }

private:
    TOracleQuery* fQuery;
};

// The question a log-off asks when the session has written changes that are not saved.
inline const QString QivLogOffQuestionCaption = QStringLiteral("Logg av");
inline const QString QivLogOffQuestionText =
    QStringLiteral("Du har endringer som ikke er lagret. Vil du lagre dem før du logger av?");

class TQIVDOADBServices : public TInterfacedObject, public IQivOracleDOADBServices {
public:
    TQIVDOADBServices(TOracleSession* i_session, bool i_ownsSession);
    // Runs the plain constructor on i_session and makes it a clone of i_sessionToClone.
    static QivRef<TQIVDOADBServices> CreateAndCloneSession(TOracleSession* i_sessionToClone,
                                                           TOracleSession* i_session, bool i_ownsSession);
    ~TQIVDOADBServices() override;

    // IQivDBServices
    void CancelChanges(QObject* AComponent) override;
    void PostChanges(QObject* AComponent) override;
    void ExecSQL(const QString& ASQL, bool AShowWait = true) override;
    int ExecSQLRowsProcessed(const QString& ASQL) override;
    // The progress window of the operation (defined with the window, QIV_DOABackgroundThread).
    QWidget* ExecuteInBackground(const QivRef<IQivDBBackgroundThread>& ABackgroundThread) override;
    QWidget* ExecSQLInBackground(const QString& AQuery, const QString& ACaption, const QString& AMessage) override;
    bool HasPendingChanges(QObject* AComponent, bool AIncludeTransaction) override;
    void AssignConnectionToAll(QObject* AComponent) override;
    void AssignConnectionTo(QObject* AObject) override;
    int SelectInteger(const QString& ASQL, int ADefault) override;
    QString SelectString(const QString& ASQL, const QString& ADefault) override;
    QVariant SelectVariant(const QString& ASQL, const QVariant& ADefault) override;
    QVariant SelectRow(const QString& ASQL) override;
    TOracleDataSet* OpenDataSet(const QString& ASQL) override;
    int FillStrings(const QString& ASQL, QStringList& AStrings, bool AWithObjects, int ADefaultObject,
                    QVector<int>* AObjects = nullptr) override;
    void Commit() override;
    void Rollback() override;
    void Savepoint(const QString& AName) override;
    void RollbackToSavepoint(const QString& AName) override;
    bool HasRole(const QString& ARole) override;
    QString GetRoles() override;
    QivRef<IQivDBServices> Clone() override;
    QString GetLogonUsername() override;
    QString GetLogonPassword() override;
    QString GetLogonDatabase() override;
    bool ChangePassword() override;
    bool CheckConnection() override;
    void SetConnected(bool AValue) override;
    // IQivOracleDBServices
    void SetCurrentSchema(const QString& ASchema) override;
    QString GetCurrentSchema() override;
    int GetSessionID() override;
    int GetNextSequenceValue(const QString& ASequence) override;
    // IQivOracleDOADBServices
    TOracleSession* GetSession() override { return fSession; }
    TOracleQuery* ExecuteQuery(const QString& ASQL, bool AShowWait) override;

    // The run-time class name, used as the place of internal errors.
    virtual QString ClassName() const { return QStringLiteral("TQIVDOADBServices"); }

protected:
    TOracleSession* fSession;
    bool fOwnsSession;

private:
    bool PendingIn(QObject* AComponent, bool& AStop);
};

// The window in which the services run a long operation (ExecuteInBackground); the background
// operations' own unit (QIV_DOABackgroundThread) sets it when its library is loaded.
using TQivBackgroundWindowFactory =
    std::function<QWidget*(const QivRef<IQivDBBackgroundThread>& ABackgroundThread, const QivRef<IQivDBServices>& AServices)>;
void QivSetBackgroundWindowFactory(TQivBackgroundWindowFactory AFactory);

// The password change that ChangePassword asks for in its own form (F_QIV_ChangePassword).
inline const QString QivChangePasswordCaption = QStringLiteral("Endre passord");
class TQivChangePasswordRequest : public TQivFormRequest {
public:
    // The session's password now, which the old password typed must match.
    QString CurrentPassword;
    // The answer.
    QString OldPassword;
    QString NewPassword;
    QString Confirmation;
    // What is wrong with the answer; empty when it can be used.
    QString Problem() const;
    bool ShowForm() override;
};

// Gives ASession the logon of ASource (user, password, database, role, application name), to be
// connected later by whoever uses it: a connection of its own for work on a task.
void QivCopyLogon(const TOracleSession* ASource, TOracleSession* ASession);
// Makes ANewSession a second connection with the same logon, schema and settings as the source.
void QivCloneSession(TOracleSession* ASessionToClone, TOracleSession* ANewSession);
// Reads "-u user/password@database" (or the given switch) into the session's logon; True when
// the value had that form. The session is not connected here.
bool QivLogonFromCmdLine(TOracleSession* ASession, const QString& ASwitch = QStringLiteral("u"),
                         const QString& ASwitchChars = QStringLiteral("-/"), bool AIgnoreCase = true);
// The same over a given value (the part after the switch).
bool QivLogonFromValue(TOracleSession* ASession, const QString& AValue);
// user/password@database of the session's logon.
QString QivGetLogonString(TOracleSession* ASession);
