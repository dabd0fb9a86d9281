/*
 * Asks for the user name, password and database of a logon. The handler registered at the end of
 * the code builds the dialog, fills it through ShowRequest, runs it and, only after OK, copies the
 * inputs back with ReadAnswer. Choosing an earlier logon from the history fills the inputs through
 * the same SetValues that the request uses. The typed values live only in the inputs, so a
 * cancelled dialog leaves the request unchanged.
 */
#include "shell/widgets/OracleLogonDialog.h"

#include "basis/widgets/QIV_InteractionDialogs.h"
#include "shell/DoaNLS.h"
#include "shell/OracleLogon.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TOracleLogonDialog::TOracleLogonDialog(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    const TDoaNLSTexts& t = DoaNLSTexts();
    setObjectName(QStringLiteral("OracleLogonDialog"));
    setWindowTitle(t.LogonCaption);

    History = new QComboBox;
    History->setObjectName(QStringLiteral("History"));
    History->setToolTip(t.History);
    EditUsername = new QLineEdit;
    EditUsername->setObjectName(QStringLiteral("EditUsername"));
    EditPassword = new QLineEdit;
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditDatabase = new QComboBox;
    EditDatabase->setObjectName(QStringLiteral("EditDatabase"));
    EditDatabase->setEditable(true);
    // A database outside the list may be typed; with another policy, Enter would add the typed
    // text to the list.
    EditDatabase->setInsertPolicy(QComboBox::NoInsert);

    auto* form = new QFormLayout;
    form->addRow(t.History, History);
    form->addRow(t.Username, EditUsername);
    form->addRow(t.Password, EditPassword);
    form->addRow(t.Database, EditDatabase);

    auto* buttons = new QDialogButtonBox;
    ButtonOK = buttons->addButton(t.Ok, QDialogButtonBox::AcceptRole);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = buttons->addButton(t.Cancel, QDialogButtonBox::RejectRole);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signal activated comes only from a choice by the user, so filling or clearing the
    // history in SetHistory does not overwrite the inputs.
    connect(History, qOverload<int>(&QComboBox::activated), this, &TOracleLogonDialog::HistoryActivated);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void TOracleLogonDialog::ShowRequest(const TQivLogonRequest& ARequest)
{
    if (ARequest.HistoryEnabled)
        SetHistory(ARequest.History);
    else
        History->setEnabled(false);
    SetDatabaseList(ARequest.Databases);
    // After the database list, since SetDatabaseList puts back the text that stood there before;
    // the request's own database must come last.
    SetValues(ARequest.Username, ARequest.Password, ARequest.Database);
    EditDatabase->setEnabled(ARequest.DatabaseEnabled);
}

void TOracleLogonDialog::ReadAnswer(TQivLogonRequest& ARequest) const
{
    ARequest.Username = Username();
    ARequest.Password = Password();
    ARequest.Database = Database();
}

void TOracleLogonDialog::SetHistory(const QStringList& AEntries)
{
    History->clear();
    History->addItems(AEntries);
    // Filling an empty combo box selects its first entry, which would look as if that logon had
    // been chosen.
    History->setCurrentIndex(-1);
    History->setEnabled(!AEntries.isEmpty());
}

void TOracleLogonDialog::SetDatabaseList(const QStringList& ADatabases)
{
    // Clearing and filling the list replace the text in the edit field, so it is kept here and put
    // back afterwards.
    const QString text = EditDatabase->currentText();
    EditDatabase->clear();
    EditDatabase->addItems(ADatabases);
    EditDatabase->setEditText(text);
}

void TOracleLogonDialog::SetValues(const QString& AUsername, const QString& APassword, const QString& ADatabase)
{
    EditUsername->setText(AUsername);
    EditPassword->setText(APassword);
    EditDatabase->setEditText(ADatabase);
    // The focus goes to the first thing left to type: the user name when it is missing, otherwise
    // the password.
    if (AUsername.isEmpty())
        EditUsername->setFocus();
    else
        EditPassword->setFocus();
}

QString TOracleLogonDialog::Username() const
{
    return EditUsername->text().trimmed();
}

QString TOracleLogonDialog::Password() const
{
    // Not trimmed, unlike the user name and the database: a space may be part of a password.
    return EditPassword->text();
}

QString TOracleLogonDialog::Database() const
{
    return EditDatabase->currentText().trimmed();
}

void TOracleLogonDialog::HistoryActivated(int AIndex)
{
    if (AIndex < 0)
        return;
    QString user, database;
    QivSplitLogonHistoryEntry(History->itemText(AIndex), user, database);
    // The entry yields only a user and a database, so a password typed for another logon is
    // emptied, and the focus moves to the password field when the entry names a user.
    SetValues(user, QString(), database);
}

namespace {

const bool gFormRegistered = QivRegisterForm<TQivLogonRequest>([](TQivLogonRequest& ARequest) {
    TOracleLogonDialog dialog;
    dialog.ShowRequest(ARequest);
    // The splash screen stands on top during start-up; the dialog must stand above it.
    QivStandAboveWindowsOnTop(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.ReadAnswer(ARequest);
    return true;
});

} // namespace
