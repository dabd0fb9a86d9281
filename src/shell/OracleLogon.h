#pragma once
// The logon component: logs a session on with the values it already holds, or asks the user for
// user name, password and database in the logon dialog. A history of earlier logons (user and
// database, never the password) is kept in the user's settings.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TOracleSession;

// The registry section of the logon history.
inline const QString QivLogonHistorySection = QStringLiteral("Software\\QIV\\LogonHistory");

class TOracleLogonDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOracleLogonDialog(QWidget* AParent = nullptr);

    void SetHistory(const QStringList& AEntries);
    void SetDatabaseList(const QStringList& ADatabases);
    void SetValues(const QString& AUsername, const QString& APassword, const QString& ADatabase);
    QString Username() const;
    QString Password() const;
    QString Database() const;

    QComboBox* History = nullptr;
    QLineEdit* EditUsername = nullptr;
    QLineEdit* EditPassword = nullptr;
    QComboBox* EditDatabase = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

private:
    void HistoryActivated(int AIndex);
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

    // With automatic logon and values in the session, the logon is tried without the dialog;
    // the dialog is shown when values are missing or that logon fails (its error shown first)
    // and again after every failed attempt. False when the user cancelled.
    bool Execute();
    // The last Execute showed the dialog.
    bool DialogShown() const { return fDialogShown; }

    // The history entries ("user@database"), newest first.
    QStringList ReadHistory() const;
    void AddToHistory(const QString& AUsername, const QString& ADatabase) const;
    // The databases offered: those of the history, then the services of the service file.
    QStringList DatabaseList() const;

    // How the dialog is run: replaceable so that tests can answer it (True for OK).
    static std::function<bool(TOracleLogonDialog& ADialog)> ExecuteDialogHook;

    static constexpr int MaxHistory = 10;

private:
    bool TryLogOn();
    bool RunDialog();

    TOracleSession* fSession;
    int fOptions = ldAuto | ldDatabase | ldDatabaseList | ldLogonHistory;
    QString fHistorySection = QivLogonHistorySection;
    bool fDialogShown = false;
};
