#pragma once
// The logon component: logs a session on with the values it already holds, or asks the user for
// user name, password and database in the logon dialog. A history of earlier logons (user and
// database, never the password) is kept in the user's settings.
#include "basis/QIV_Interaction.h"

#include <QString>
#include <QStringList>

class TOracleSession;

// The registry section of the logon history.
inline const QString QivLogonHistorySection = QStringLiteral("Software\\QIV\\LogonHistory");

// "user@database" of the history split at the last "@".
void QivSplitLogonHistoryEntry(const QString& AEntry, QString& AUser, QString& ADatabase);

// What the logon dialog (TOracleLogonDialog) shows, and the values the user typed as the answer.
class TQivLogonRequest : public TQivFormRequest {
public:
    // The history entries ("user@database"), newest first; the list is off without HistoryEnabled.
    QStringList History;
    bool HistoryEnabled = true;
    // The databases offered in the database field, which can be changed only with DatabaseEnabled.
    QStringList Databases;
    bool DatabaseEnabled = true;
    // In: the values proposed; out: the values typed.
    QString Username;
    QString Password;
    QString Database;
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
};

class TOracleLogon {
public:
    enum TLogonOption { ldAuto = 1, ldDatabase = 2, ldDatabaseList = 4, ldLogonHistory = 8 };

    explicit TOracleLogon(TOracleSession* ASession = nullptr) : fSession(ASession) {}

    TOracleSession* Session() const { return fSession; }
    void SetSession(TOracleSession* ASession) { fSession = ASession; }
    int Options() const { return fOptions; }
    void SetOptions(int AOptions) { fOptions = AOptions; }
    QString HistoryIniSection() const { return fHistorySection; }
    void SetHistoryIniSection(const QString& ASection) { fHistorySection = ASection; }

    // How often the dialog comes back after a failed logon; -1: until the user cancels.
    int Retries() const { return fRetries; }
    void SetRetries(int AValue) { fRetries = AValue; }
    // How many logons of the history, and how many databases, the dialog offers; -1: all.
    void SetHistoryShown(int AValue) { fHistoryShown = AValue; }
    void SetDatabasesShown(int AValue) { fDatabasesShown = AValue; }

    // With automatic logon and values in the session, the logon is tried without the dialog;
    // the dialog is shown when values are missing or that logon fails (its error shown first)
    // and again after every failed attempt (at most Retries times). False when the user cancelled
    // or the retries ran out.
    bool Execute();
    // The last Execute showed the dialog.
    bool DialogShown() const { return fDialogShown; }

    // The history entries ("user@database"), newest first.
    QStringList ReadHistory() const;
    void AddToHistory(const QString& AUsername, const QString& ADatabase) const;
    // The databases offered: those of the history, then the services of the service file.
    QStringList DatabaseList() const;

    static constexpr int MaxHistory = 10;

private:
    bool TryLogOn();
    bool RunDialog();

    TOracleSession* fSession;
    int fOptions = ldAuto | ldDatabase | ldDatabaseList | ldLogonHistory;
    QString fHistorySection = QivLogonHistorySection;
    bool fDialogShown = false;
    int fRetries = -1;
    int fHistoryShown = -1;
    int fDatabasesShown = -1;
};
