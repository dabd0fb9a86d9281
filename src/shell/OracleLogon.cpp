#include "shell/OracleLogon.h"

#include "basis/QIV_Basis.h"
#include "platform/oracle/OracleSession.h"
#include "shell/DoaNLS.h"
#include "shell/QIV_ShowMessage.h"
#include "shell/QIVF_FSplash.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextStream>
#include <QVBoxLayout>

std::function<bool(TOracleLogonDialog& ADialog)> TOracleLogon::ExecuteDialogHook;

namespace {

const QString kHistoryItem = QStringLiteral("Item%1");

// "user@database" split at the last "@".
void SplitHistoryEntry(const QString& AEntry, QString& AUser, QString& ADatabase)
{
    const int at = AEntry.lastIndexOf(QLatin1Char('@'));
    AUser = at < 0 ? AEntry : AEntry.left(at);
    ADatabase = at < 0 ? QString() : AEntry.mid(at + 1);
}

QStringList ServiceNames()
{
    QStringList names;
    const QString file = qEnvironmentVariable("PGSERVICEFILE");
    if (file.isEmpty())
        return names;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() > 2)
            names << line.mid(1, line.size() - 2).trimmed();
    }
    return names;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TOracleLogonDialog::TOracleLogonDialog(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    const TDoaNLSTexts& t = DoaNLSTexts();
    setObjectName(QStringLiteral("OracleLogonDialog"));
    setWindowTitle(t.LogonCaption);
    // The splash screen stands on top during start-up; the dialog must stand above it.
    if (SplashScreen)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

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
    connect(History, qOverload<int>(&QComboBox::activated), this, &TOracleLogonDialog::HistoryActivated);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void TOracleLogonDialog::SetHistory(const QStringList& AEntries)
{
    History->clear();
    History->addItems(AEntries);
    History->setCurrentIndex(-1);
    History->setEnabled(!AEntries.isEmpty());
}

void TOracleLogonDialog::SetDatabaseList(const QStringList& ADatabases)
{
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
    SplitHistoryEntry(History->itemText(AIndex), user, database);
    SetValues(user, QString(), database);
}

// ---------------------------------------------------------------------------------------------

QStringList TOracleLogon::ReadHistory() const
{
    QStringList entries;
    auto reg = QivUserRegistry();
    reg->beginGroup(QivRegistryGroup(fHistorySection));
    for (int i = 0; i < MaxHistory; ++i) {
        const QString entry = reg->value(kHistoryItem.arg(i)).toString();
        if (!entry.isEmpty() && !entries.contains(entry, Qt::CaseInsensitive))
            entries << entry;
    }
    return entries;
}

void TOracleLogon::AddToHistory(const QString& AUsername, const QString& ADatabase) const
{
    // The password is never written.
    const QString entry = AUsername + QLatin1Char('@') + ADatabase;
    QStringList entries = ReadHistory();
    for (int i = entries.size() - 1; i >= 0; --i)
        if (entries[i].compare(entry, Qt::CaseInsensitive) == 0)
            entries.removeAt(i);
    entries.prepend(entry);
    while (entries.size() > MaxHistory)
        entries.removeLast();
    auto reg = QivUserRegistry();
    reg->remove(QivRegistryGroup(fHistorySection));
    reg->beginGroup(QivRegistryGroup(fHistorySection));
    for (int i = 0; i < entries.size(); ++i)
        reg->setValue(kHistoryItem.arg(i), entries[i]);
    reg->endGroup();
    reg->sync();
}

QStringList TOracleLogon::DatabaseList() const
{
    QStringList databases;
    if (fOptions & ldLogonHistory) {
        for (const QString& entry : ReadHistory()) {
            QString user, database;
            SplitHistoryEntry(entry, user, database);
            if (!database.isEmpty() && !databases.contains(database, Qt::CaseInsensitive))
                databases << database;
        }
    }
    for (const QString& service : ServiceNames())
        if (!databases.contains(service, Qt::CaseInsensitive))
            databases << service;
    return databases;
}

bool TOracleLogon::TryLogOn()
{
    try {
        fSession->LogOn();
    } catch (const Exception& e) {
        QivShowMessage(e.Message(), mtError);
        return false;
    }
    if (fOptions & ldLogonHistory)
        AddToHistory(fSession->LogonUsername(), fSession->LogonDatabase());
    return fSession->Connected();
}

bool TOracleLogon::RunDialog()
{
    fDialogShown = true;
    TOracleLogonDialog dialog;
    if (fOptions & ldLogonHistory)
        dialog.SetHistory(ReadHistory());
    else
        dialog.History->setEnabled(false);
    if (fOptions & ldDatabaseList)
        dialog.SetDatabaseList(DatabaseList());
    QString user = fSession->LogonUsername(), database = fSession->LogonDatabase();
    // Without values of its own the dialog starts with the latest logon of the history.
    if (user.isEmpty() && database.isEmpty() && (fOptions & ldLogonHistory)) {
        const QStringList history = ReadHistory();
        if (!history.isEmpty())
            SplitHistoryEntry(history.first(), user, database);
    }
    dialog.SetValues(user, fSession->LogonPassword(), database);
    dialog.EditDatabase->setEnabled(fOptions & ldDatabase);
    const bool ok = ExecuteDialogHook ? ExecuteDialogHook(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    fSession->SetLogonUsername(dialog.Username());
    fSession->SetLogonPassword(dialog.Password());
    if (fOptions & ldDatabase)
        fSession->SetLogonDatabase(dialog.Database());
    return true;
}

bool TOracleLogon::Execute()
{
    QIV_ASSERT(fSession);
    fDialogShown = false;
    if (fSession->Connected())
        return true;
    const bool hasValues = !fSession->LogonUsername().isEmpty() && !fSession->LogonPassword().isEmpty();
    if ((fOptions & ldAuto) && hasValues && TryLogOn())
        return true;
    for (;;) {
        if (!RunDialog())
            return false;
        if (TryLogOn())
            return true;
    }
}
