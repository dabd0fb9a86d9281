#pragma once
// The logon dialog of the logon component: history of earlier logons, user name, password and
// database. It shows a logon request and writes the typed values back into it.
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class TQivLogonRequest;

class TOracleLogonDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOracleLogonDialog(QWidget* AParent = nullptr);

    // Fills the dialog from the request, and the request's answer from the dialog.
    void ShowRequest(const TQivLogonRequest& ARequest);
    void ReadAnswer(TQivLogonRequest& ARequest) const;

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
