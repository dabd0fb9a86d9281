/*
 * Puts one Oracle session behind a services object, so that callers can run statements, read
 * single values or rows, open datasets and end transactions without handling queries themselves.
 * The text-based selects and the statement calls go through ExecuteQuery, which hands back a heap
 * query that the helpers hold in a unique_ptr, so it is freed also when reading fails. Calls that
 * take a component walk its tree of children and act on the datasets, queries or events found
 * there. A session must be connected before a statement runs, and it is deleted with the services
 * only when they own it. Cloning copies settings first, connects next and sets the current schema
 * last.
 */
#include "basis/QIV_DOABasis.h"

#include "basis/L1String.h"
#include "basis/QIV_BackgroundThread.h"

#include "basis/QIV_DoaSessionMonitor.h"
#include "platform/oracle/OracleEvent.h"

#include <QCoreApplication>
#include <QThread>
#include <optional>

namespace {

// The hourglass for the duration of a call, on the GUI thread only (an empty token elsewhere).
IQivWait waitIf(bool show)
{
    return show && QivOnGuiThread() ? QivWaitManager()->Wait() : IQivWait();
}

// A statement on the GUI thread that has run past its session's time limit: the user decides
// whether to wait on or to stop it. Nobody to ask (no interaction installed): it waits on.
bool AskAboutLongStatement(TOracleSession*, int AWaitedMs)
{
    if (!QivInstalledInteraction())
        return false;
    TQivMessageRequest question;
    question.Form = mfButtons;
    question.Type = mtWarning;
    question.Caption = QivLongStatementCaption;
    // Whole seconds, and at least 1: 12900 ms is shown as 12, and 400 ms, which divides to 0, is
    // shown as 1.
    question.Text = QivLongStatementText.arg(qMax(1, AWaitedMs / 1000));
    question.Buttons = {QivLongStatementWaitButton, QivLongStatementStopButton};
    // Default and cancel both point at the wait button, so dismissing the question lets the
    // statement go on; only index 1, the stop button, ends it.
    question.DefaultIndex = 0;
    question.CancelIndex = 0;
    bool stop = false;
    QivAskAboutWaitingStatement([&] { stop = QivInteraction().ShowMessage(question).Index == 1; });
    return stop;
}

// The comma expression installs the question as a side effect of initialising this constant, so no
// start-up code has to call for it. The value true has no meaning of its own.
const bool gLongStatementQuestionInstalled = (TOracleSession::SetLongStatementQuestion(AskAboutLongStatement), true);

} // namespace

// --- TQivOracleQueryHolder --------------------------------------------------------------------

TQivOracleQueryHolder::TQivOracleQueryHolder(TOracleQuery* i_query) : fQuery(i_query)
{
    // A holder without a query is refused here, so GetQuery does not need to cover that case.
    QIV_ASSERT(i_query);
}

TQivOracleQueryHolder::~TQivOracleQueryHolder()
{
    delete fQuery;
}

// --- TQIVDOADBServices ------------------------------------------------------------------------

TQIVDOADBServices::TQIVDOADBServices(TOracleSession* i_session, bool i_ownsSession)
    : fSession(i_session), fOwnsSession(i_ownsSession)
{
    QIV_ASSERT(i_session);
    // Registration belongs to the constructor, whether the session is owned or not.
    // QivCloneSession relies on this when it builds services objects only to have their sessions
    // registered.
    QivDoaSessionMonitorAdd(i_session);
}

// The services are built first and the cloning follows, so the session is registered with the
// monitor before its settings arrive. With i_ownsSession true, ownership passes to the services
// only when the whole call succeeds.
QivRef<TQIVDOADBServices> TQIVDOADBServices::CreateAndCloneSession(TOracleSession* i_sessionToClone,
                                                                   TOracleSession* i_session, bool i_ownsSession)
{
    QIV_ASSERT(i_sessionToClone);
    QIV_ASSERT(i_session);
    auto services = std::make_shared<TQIVDOADBServices>(i_session, i_ownsSession);
    try {
        QivCloneSession(i_sessionToClone, i_session);
    } catch (...) {
        // On failure the session stays the caller's: the services object must not free it too.
        services->fOwnsSession = false;
        // Leaving by this throw releases the last reference to the services. Their destructor then
        // finds fOwnsSession false and leaves i_session for the caller to delete, as Clone does.
        throw;
    }
    QivDoaSessionMonitorRefresh(i_session);
    return services;
}

TQIVDOADBServices::~TQIVDOADBServices()
{
    if (fOwnsSession)
        delete fSession;
}

// The common path of the text-based selects and statements here. A failed execution deletes the
// query before the exception goes on, so the caller has something to free only when the call
// returns.
TOracleQuery* TQIVDOADBServices::ExecuteQuery(const QString& ASQL, bool AShowWait)
{
    QIV_ASSERT(fSession);
    QIV_ASSERT(fSession->Connected());
    // The token lives until this function returns. It covers the execution, but not the rows that
    // the caller reads from the query afterwards.
    auto wait = waitIf(AShowWait);
    auto* query = new TOracleQuery;
    query->SetSession(fSession);
    query->SetSQL(ASQL);
    try {
        query->Execute();
    } catch (...) {
        delete query;
        throw;
    }
    return query;
}

void TQIVDOADBServices::ExecSQL(const QString& ASQL, bool AShowWait)
{
    // There is no result to read, but the executed query still has to be freed; the unique_ptr
    // does that at the end of the call.
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(ASQL, AShowWait));
}

int TQIVDOADBServices::ExecSQLRowsProcessed(const QString& ASQL)
{
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(ASQL, true));
    return int(q->RowsProcessed());
}

QWidget* TQIVDOADBServices::ExecSQLInBackground(const QString& AQuery, const QString& ACaption,
                                                const QString& AMessage)
{
    return ExecuteInBackground(std::make_shared<TQivDBSimpleBackgroundThread>(AQuery, ACaption, AMessage));
}

int TQIVDOADBServices::SelectInteger(const QString& ASQL, int ADefault)
{
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(ASQL, true));
    // Eof is tested first, because without a row there is no field to ask about. With ADefault 5,
    // no row and a null both give 5, while a stored 0 gives 0.
    if (q->Eof() || q->FieldIsNull(0))
        return ADefault;
    return int(q->FieldAsInteger(0));
}

// ExecuteQuery takes plain text, so this routine runs a query of its own and gives SetSQL the
// TOracleSQL whole, with the rule it carries. The session comes from AssignConnectionTo, which
// means any services that can connect a TOracleQuery will do.
int QivSelectInteger(const QivRef<IQivDBServices>& AServices, const TOracleSQL& ASQL, int ADefault)
{
    QIV_ASSERT(AServices != nullptr);
    TOracleQuery query;
    AServices->AssignConnectionTo(&query);
    query.SetSQL(ASQL);
    {
        // The inner block ends the hourglass as soon as the statement has run, before the value is
        // read.
        const IQivWait wait = waitIf(true);
        query.Execute();
    }
    return query.Eof() || query.FieldIsNull(0) ? ADefault : int(query.FieldAsInteger(0));
}

QString TQIVDOADBServices::SelectString(const QString& ASQL, const QString& ADefault)
{
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(ASQL, true));
    if (q->Eof() || q->FieldIsNull(0))
        return ADefault;
    TOracleType t = q->FieldType(0);
    // Large objects are read through their LOB field, the other types directly as text. A new LOB
    // type has to be added to this test to be read the same way.
    if (t == otCLOB || t == otBLOB || t == otBFile)
        return q->LOBField(0)->AsString();
    return q->FieldAsString(0);
}

QVariant TQIVDOADBServices::SelectVariant(const QString& ASQL, const QVariant& ADefault)
{
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(ASQL, true));
    if (q->Eof() || q->FieldIsNull(0))
        return ADefault;
    return q->Field(0);
}

// No row gives an invalid QVariant, one row gives a QVariantList with one entry for each column,
// and a second row raises an exception. Callers can thus tell "nothing found" from a row whose
// values are null.
QVariant TQIVDOADBServices::SelectRow(const QString& ASQL)
{
    QVariant result;
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(ASQL, true));
    if (q->Eof())
        return result;
    QVariantList row;
    for (int i = 0; i < q->FieldCount(); ++i)
        row << q->Field(i);
    result = row;
    // Stepping on is only a test for a second row. The values must be copied into the list before
    // this, since afterwards the query no longer stands on the first row.
    q->Next();
    if (!q->Eof())
        throw Exception(QStringLiteral("Spørring returnerer mer enn en rad"));
    return result;
}

// The caller gets a dataset without a parent and has to free it. As in ExecuteQuery, a failed open
// deletes it here before the exception goes on.
TOracleDataSet* TQIVDOADBServices::OpenDataSet(const QString& ASQL)
{
    QIV_ASSERT(fSession);
    QIV_ASSERT(fSession->Connected());
    auto wait = waitIf(true);
    auto* ds = new TOracleDataSet;
    ds->SetSession(fSession);
    ds->QueryAllRecords = false;
    ds->SetSQL(ASQL);
    try {
        ds->Open();
    } catch (...) {
        delete ds;
        throw;
    }
    return ds;
}

// Appends to AStrings and AObjects without clearing them, and returns the number of rows read by
// this call, not the size of the lists. With ADefaultObject -1, the rows (A, 7) and (B, null) add
// A and B to the strings, add 7 and -1 to the objects and return 2.
int TQIVDOADBServices::FillStrings(const QString& ASQL, QStringList& AStrings, bool AWithObjects,
                                   int ADefaultObject, QVector<int>* AObjects)
{
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(ASQL, true));
    int n = 0;
    for (; !q->Eof(); q->Next(), ++n) {
        AStrings << q->FieldAsString(0);
        // The second column is touched only when objects are asked for and there is a list to take
        // them, so a one-column select is enough otherwise. When both hold, each row adds one
        // string and one object, which keeps the additions in step.
        if (AWithObjects && AObjects)
            *AObjects << (q->FieldIsNull(1) ? ADefaultObject : int(q->FieldAsInteger(1)));
    }
    return n;
}

void TQIVDOADBServices::Commit()
{
    QIV_ASSERT(fSession);
    fSession->Commit();
}

void TQIVDOADBServices::Rollback()
{
    QIV_ASSERT(fSession);
    fSession->Rollback();
}

void TQIVDOADBServices::Savepoint(const QString& AName)
{
    QIV_ASSERT(fSession);
    fSession->Savepoint(AName);
}

void TQIVDOADBServices::RollbackToSavepoint(const QString& AName)
{
    QIV_ASSERT(fSession);
    fSession->RollbackToSavepoint(AName);
}

bool TQIVDOADBServices::HasRole(const QString& ARole)
{
    // The role is written as a literal with its quotes doubled, so no text can change the statement;
    // the view is named with its owner's schema, so no object of the user's own can answer.
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(
        QStringLiteral("select role from sys.session_roles where role = upper(") + QivQuotedSQLString(ARole) + QStringLiteral(")"),
        true));
    // The answer is whether a row came back. Since upper folds the argument, "app_user" finds a
    // role stored as APP_USER.
    return !q->Eof();
}

// Two roles A and B give "A, B", and no roles give an empty string. The statement has no order by,
// so callers must not depend on the sequence of the names.
QString TQIVDOADBServices::GetRoles()
{
    std::unique_ptr<TOracleQuery> q(ExecuteQuery(QStringLiteral("select role from sys.session_roles"), true));
    QStringList roles;
    for (; !q->Eof(); q->Next())
        roles << q->FieldAsString(0);
    return roles.join(QStringLiteral(", "));
}

// The new services own the new session. On failure CreateAndCloneSession has already given up
// ownership, so the delete below is the only one.
QivRef<IQivDBServices> TQIVDOADBServices::Clone()
{
    auto* session = new TOracleSession;
    try {
        return CreateAndCloneSession(fSession, session, true);
    } catch (...) {
        delete session;
        throw;
    }
}

QString TQIVDOADBServices::GetLogonUsername()
{
    return fSession->LogonUsername();
}

QString TQIVDOADBServices::GetLogonPassword()
{
    return fSession->LogonPassword();
}

QString TQIVDOADBServices::GetLogonDatabase()
{
    return fSession->LogonDatabase();
}

bool TQIVDOADBServices::ChangePassword()
{
    QIV_ASSERT(fSession);
    TQivChangePasswordRequest request;
    // The request carries the present password so that Problem can compare the typed old one with
    // it, without a call to the database.
    request.CurrentPassword = fSession->LogonPassword();
    // The form lets only a usable answer through; an answer given otherwise is refused the same way.
    for (;;) {
        // The same request goes round the loop until it has a usable answer or the form is given
        // up. Only giving up returns false; a refusal from the database leaves as an exception
        // from the change itself.
        if (!QivInteraction().ExecuteForm(request))
            return false;
        const QString problem = request.Problem();
        if (problem.isEmpty())
            break;
        QivWarn(problem, QivChangePasswordCaption);
    }
    const QString newPassword = request.NewPassword;
    // The change is made at once: the session's open transaction is neither committed nor able
    // to undo it, so clones made later log on with the new password.
    fSession->ChangePassword(newPassword);
    return true;
}

bool TQivChangePasswordRequest::ShowForm()
{
    return QivShowRegisteredForm(*this);
}

namespace {
TQivBackgroundWindowFactory& BackgroundWindowFactory()
{
    // Being local to the function, the factory is constructed at the first call. Another unit may
    // therefore set it during its own static initialisation, whatever the order of the units.
    static TQivBackgroundWindowFactory factory;
    return factory;
}
} // namespace

void QivSetBackgroundWindowFactory(TQivBackgroundWindowFactory AFactory)
{
    BackgroundWindowFactory() = std::move(AFactory);
}

QWidget* TQIVDOADBServices::ExecuteInBackground(const QivRef<IQivDBBackgroundThread>& ABackgroundThread)
{
    // An empty std::function tests false, so a background operation started before any factory is
    // set stops here.
    QIV_ASSERT(BackgroundWindowFactory());
    // The window gets a reference to these services along with the operation, so it can keep them
    // alive while it works.
    return BackgroundWindowFactory()(ABackgroundThread, SelfRef<IQivDBServices>());
}

QString TQivChangePasswordRequest::Problem() const
{
    // The old password is judged first, so when both parts are wrong only that is reported. An
    // empty new password gets the same message as two that differ, even if the confirmation is
    // empty too. The comparisons are case-sensitive.
    if (OldPassword != CurrentPassword)
        return QStringLiteral("Det gamle passordet er feil.");
    if (NewPassword.isEmpty() || NewPassword != Confirmation)
        return QStringLiteral("De nye passordene er ikke like.");
    return QString();
}

// Gives a plain yes or no: no session, any result but ccOK and any exception all count as not
// connected, so callers need no handler of their own.
bool TQIVDOADBServices::CheckConnection()
{
    if (!fSession)
        return false;
    try {
        return fSession->CheckConnection(false) == TOracleSession::ccOK;
    } catch (...) {
        return false;
    }
}

void TQIVDOADBServices::SetConnected(bool AValue)
{
    // Logging off with written changes not saved asks first, as closing a window does: a log-off
    // would discard them without a word. Cancel keeps the session as it is.
    if (!AValue && fSession->Connected() && fSession->InTransaction()) {
        TQivMessageRequest question;
        question.Type = mtConfirmation;
        question.Caption = QivLogOffQuestionCaption;
        question.Text = QivLogOffQuestionText;
        // The order of the buttons is tied to the case labels below: 0 saves, 1 discards, and 2
        // falls to the default branch. CancelIndex must stay on the last one.
        question.Buttons = {QStringLiteral("&Lagre"), QStringLiteral("&Forkast"), QStringLiteral("&Avbryt")};
        question.DefaultIndex = 0;
        question.CancelIndex = 2;
        switch (QivInteraction().ShowMessage(question).Index) {
        case 0: Commit(); break;
        case 1: Rollback(); break;
        // The exception skips the log-off below, so both the connection and the open transaction
        // remain. A Commit that throws has the same effect.
        default: throw EAbort();
        }
    }
    fSession->SetConnected(AValue);
    // The monitor is refreshed after the change, so that it reads the new state of the session.
    QivDoaSessionMonitorRefresh(fSession);
}

void TQIVDOADBServices::SetCurrentSchema(const QString& ASchema)
{
    ExecSQL(QStringLiteral("alter session set current_schema = ") + ASchema, true);
}

QString TQIVDOADBServices::GetCurrentSchema()
{
    return SelectString(QStringLiteral("select sys_context('userenv', 'current_schema') from dual"), QString());
}

int TQIVDOADBServices::GetSessionID()
{
    // -1 is passed as the default to mark that no value came back; it is turned into an internal
    // error instead of being returned as an id.
    int id = SelectInteger(QStringLiteral("select sys_context('userenv', 'sessionid') from dual"), -1);
    if (id == -1)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne session ID"), ClassName() + QStringLiteral(".GetSessionID"));
    return id;
}

int TQIVDOADBServices::GetNextSequenceValue(const QString& ASequence)
{
    // Each call takes a new number from the sequence, and a rollback does not give it back. -1
    // marks a missing value, so the sequences used here must deliver other numbers.
    int value = SelectInteger(QStringLiteral("SELECT ") + ASequence + QStringLiteral(".NextVal FROM DUAL"), -1);
    if (value == -1)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne verdi for sekvens: ") + ASequence,
                              ClassName() + QStringLiteral(".GetNextSequenceValue"));
    return value;
}

// --- Components -------------------------------------------------------------------------------

void TQIVDOADBServices::CancelChanges(QObject* AComponent)
{
    // Works through the tree by recursion. A dataset on another session is left alone, but its
    // children are still visited.
    QIV_ASSERT(AComponent);
    QIV_ASSERT(fSession);
    if (auto* ds = qobject_cast<TOracleDataSet*>(AComponent); ds && ds->Session() == fSession) {
        // Details are cancelled before their master, so no detail is left in edit under a master
        // already reverted. A detail that is also a child is reached again below and is then no
        // longer in edit.
        for (TOracleDataSet* detail : ds->DetailList())
            CancelChanges(detail);
        if (ds->State() == dsEdit || ds->State() == dsInsert)
            ds->Cancel();
    }
    for (QObject* child : AComponent->children())
        CancelChanges(child);
}

void TQIVDOADBServices::PostChanges(QObject* AComponent)
{
    QIV_ASSERT(AComponent);
    // The opposite order of CancelChanges: a dataset is written before its children, so a master
    // row is there before the rows that refer to it. Nothing is committed here; that is left to
    // Commit.
    if (auto* ds = qobject_cast<TOracleDataSet*>(AComponent); ds && ds->Session() == fSession) {
        // A closed dataset holds nothing to write.
        if (ds->CachedUpdates && ds->Active())
            ds->ApplyUpdates();
        else if (!ds->CachedUpdates && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Post();
    }
    for (QObject* child : AComponent->children())
        PostChanges(child);
}

bool TQIVDOADBServices::PendingIn(QObject* AComponent, bool& AStop)
{
    if (auto* ds = qobject_cast<TOracleDataSet*>(AComponent); ds && ds->Session() == fSession) {
        // With cached updates, only the updates waiting to be applied count. Without them, an open
        // edit or insert is enough, even if no field has been changed yet.
        if (ds->CachedUpdates) {
            if (ds->UpdatesPending())
                return true;
        } else {
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                return true;
            if (ds->Modified()) {
                if (ds->State() == dsBrowse) {
                    AStop = true; // answers False for itself and what it owns
                    return false;
                }
                return true;
            }
        }
    }
    // The first pending dataset ends the search. A child that answers false, also by stopping
    // early, does not: its siblings are still asked.
    for (QObject* child : AComponent->children()) {
        bool stop = false;
        if (PendingIn(child, stop))
            return true;
    }
    return false;
}

bool TQIVDOADBServices::HasPendingChanges(QObject* AComponent, bool AIncludeTransaction)
{
    QIV_ASSERT(fSession);
    // The transaction is tested before the component, so a null AComponent can be used to ask
    // about the transaction alone. With AIncludeTransaction false and no component, the answer is
    // false.
    if (AIncludeTransaction && fSession->InTransaction())
        return true;
    if (!AComponent)
        return false;
    bool stop = false;
    return PendingIn(AComponent, stop);
}

void TQIVDOADBServices::AssignConnectionTo(QObject* AObject)
{
    QIV_ASSERT(AObject);
    // Only these three classes can take a session. Anything else raises an internal error that
    // names the object's class, so a wrong object is noticed at once and not left without a
    // connection.
    if (auto* ds = qobject_cast<TOracleDataSet*>(AObject))
        ds->SetSession(fSession);
    else if (auto* q = qobject_cast<TOracleQuery*>(AObject))
        q->SetSession(fSession);
    else if (auto* e = qobject_cast<TOracleEvent*>(AObject))
        e->SetSession(fSession);
    else
        QivRaiseInternalError(QStringLiteral("Klarte ikke tilordne TOracleSession til objekt med klasse: ") +
                                  QString::fromLatin1(AObject->metaObject()->className()),
                              ClassName() + QStringLiteral(".AssignConnectionTo"));
}

void TQIVDOADBServices::AssignConnectionToAll(QObject* AComponent)
{
    QIV_ASSERT(AComponent);
    // The classes are tested first because AssignConnectionTo raises an error for others, and a
    // tree normally holds plain widgets too. A class added there must be added here as well, or
    // the walk passes over it.
    if (qobject_cast<TOracleDataSet*>(AComponent) || qobject_cast<TOracleQuery*>(AComponent) ||
        qobject_cast<TOracleEvent*>(AComponent))
        AssignConnectionTo(AComponent);
    for (QObject* child : AComponent->children())
        AssignConnectionToAll(child);
}

// --- Free routines ----------------------------------------------------------------------------

void QivCloneSession(TOracleSession* ASessionToClone, TOracleSession* ANewSession)
{
    QIV_ASSERT(ASessionToClone);
    QIV_ASSERT(ANewSession);
    {
        // Temporary services over both sessions register them with the session monitor.
        TQIVDOADBServices a(ASessionToClone, false);
        // Neither object owns its session, so both sessions outlive this block.
        TQIVDOADBServices b(ANewSession, false);
    }
    // Logon values, handlers and settings are all in place before SetConnected below, so the logon
    // runs with the source's account and with its BeforeLogOn and AfterLogOn.
    ANewSession->SetConnectAs(ASessionToClone->ConnectAs());
    ANewSession->SetLogonDatabase(ASessionToClone->LogonDatabase());
    ANewSession->SetLogonPassword(ASessionToClone->LogonPassword());
    ANewSession->SetLogonUsername(ASessionToClone->LogonUsername());
    ANewSession->AfterLogOn = ASessionToClone->AfterLogOn;
    ANewSession->BeforeLogOn = ASessionToClone->BeforeLogOn;
    ANewSession->OnChange = ASessionToClone->OnChange;
    ANewSession->SetAutoCommit(ASessionToClone->AutoCommit());
    ANewSession->SetCursor(ASessionToClone->Cursor());
    ANewSession->SetThreadSafe(ASessionToClone->ThreadSafe());
    ANewSession->SetBytesPerCharacter(ASessionToClone->BytesPerCharacter());
    ANewSession->SetStatementTimeLimit(ASessionToClone->StatementTimeLimit());
    // The clone follows the state of the source. When the source is closed, the clone stays closed
    // too, and both the retry loop and the schema step are passed over.
    ANewSession->SetConnected(ASessionToClone->Connected());

    while (ASessionToClone->Connected() && !ANewSession->Connected()) {
        int answer = QivShowHideableMessage(QStringLiteral("Pålogging feilet"), mtError,
                                            QStringLiteral("Klarte ikke å opprette ny kobling til databasen."), {},
                                            {QStringLiteral("&Prøv på nytt"), QStringLiteral("&Avbryt")}, 0, 1,
                                            QString());
        if (answer == 1)
            QivAbort();
        // An Oracle error is swallowed because the loop condition sees that the session is still
        // closed and asks again. Other exceptions leave the routine.
        try {
            ANewSession->SetConnected(true);
        } catch (const EOracleError&) {
        }
    }
    // The current schema belongs to the running session, not to the logon. If the source logged on
    // as A and then switched to B, the new session starts in A and has to be moved to B here.
    if (ANewSession->Connected()) {
        auto wait = waitIf(true);
        TOracleQuery q;
        // The schema is read over the source session and set over the new one; swapping the two
        // would change the source.
        q.SetSession(ASessionToClone);
        q.SetSQL(QStringLiteral("select sys_context('userenv', 'current_schema') from dual"));
        q.Execute();
        QString schema = q.FieldAsString(0);
        TOracleQuery set;
        set.SetSession(ANewSession);
        set.SetSQL(QStringLiteral("alter session set current_schema = ") + schema);
        set.Execute();
    }
    QivDoaSessionMonitorRefresh(ANewSession);
}

bool QivLogonFromValue(TOracleSession* ASession, const QString& AValue)
{
    int p1 = AValue.indexOf(QLatin1Char('/'));
    int p2 = AValue.indexOf(QLatin1Char('@'));
    // Accepted when both are there and the first "/" stands before the first "@"; the user may be
    // empty ("/@database" logs on as the operating-system user).
    if (!(0 <= p1 && p1 < p2))
        return false;
    ASession->SetLogonUsername(AValue.left(p1));
    // For "user/pw@db", p1 is 4 and p2 is 7: the user is the first 4 characters, the password is 7
    // - 4 - 1 = 2 characters from position 5, and the database starts at 8. A password may hold
    // "/" but not "@", since the first "@" ends it.
    ASession->SetLogonPassword(AValue.mid(p1 + 1, p2 - p1 - 1));
    ASession->SetLogonDatabase(AValue.mid(p2 + 1));
    return true;
}

bool QivLogonFromCmdLine(TOracleSession* ASession, const QString& ASwitch, const QString& ASwitchChars,
                         bool AIgnoreCase)
{
    return QivLogonFromValue(ASession, QivGetCmdLineSwitchValue(ASwitch, ASwitchChars, AIgnoreCase));
}

QString QivGetLogonString(TOracleSession* ASession)
{
    // QivLogonFromValue can read this back when the user holds neither "/" nor "@" and the
    // password holds no "@". The ConnectAs role is not part of the string.
    return ASession->LogonUsername() + QLatin1Char('/') + ASession->LogonPassword() + QLatin1Char('@') +
           ASession->LogonDatabase();
}

// Unlike QivCloneSession, this copies no handlers, time limit or current schema, so those remain
// the target's own.
void QivCopyLogon(const TOracleSession* ASource, TOracleSession* ASession)
{
    QIV_ASSERT(ASource && ASession);
    ASession->SetLogonUsername(ASource->LogonUsername());
    ASession->SetLogonPassword(ASource->LogonPassword());
    ASession->SetLogonDatabase(ASource->LogonDatabase());
    ASession->SetConnectAs(ASource->ConnectAs());
    ASession->SetApplicationName(ASource->ApplicationName());
}
