/*
 * Gets a session logged on, first with the values the session already holds and then through a
 * dialog that comes back while attempts fail. The session carries the values between the steps:
 * the dialog writes user, password and database into it, and the attempt that follows takes them
 * from there. With the history option on, a successful logon is put first in a list in the user's
 * settings, and that list feeds both the proposed values and the database choices of the next
 * dialog.
 */
#include "shell/OracleLogon.h"

#include "basis/QIV_Basis.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_ShowMessage.h"

#include <QFile>
#include <QSettings>
#include <QTextStream>

namespace {

const QString kHistoryItem = QStringLiteral("Item%1");

// Takes the section headers of the file named by PGSERVICEFILE, in file order: "[ prod ]" gives
// "prod". A missing variable or a file that cannot be opened gives an empty list, not an error.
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

void QivSplitLogonHistoryEntry(const QString& AEntry, QString& AUser, QString& ADatabase)
{
    // "a@b@sales" gives user "a@b" and database "sales"; an entry without "@" is all user, with an
    // empty database.
    const int at = int(AEntry.lastIndexOf(QLatin1Char('@')));
    AUser = at < 0 ? AEntry : AEntry.left(at);
    ADatabase = at < 0 ? QString() : AEntry.mid(at + 1);
}

// ---------------------------------------------------------------------------------------------

QStringList TOracleLogon::ReadHistory() const
{
    QStringList entries;
    auto reg = QivUserRegistry();
    reg->beginGroup(QivRegistryGroup(fHistorySection));
    // Empty items are passed over, so a gap in the numbering does not end the list; of entries
    // that differ only in case the first is kept.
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
    // The older twin goes before the new entry is put in front, so a repeated logon moves up
    // instead of being listed twice.
    for (int i = entries.size() - 1; i >= 0; --i)
        if (entries[i].compare(entry, Qt::CaseInsensitive) == 0)
            entries.removeAt(i);
    entries.prepend(entry);
    while (entries.size() > MaxHistory)
        entries.removeLast();
    auto reg = QivUserRegistry();
    // The old section is removed first, or items numbered past the end of a shorter new list would
    // stay behind.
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
            QivSplitLogonHistoryEntry(entry, user, database);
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
    TQivLogonRequest request;
    request.HistoryEnabled = fOptions & ldLogonHistory;
    // mid(0, -1) takes the whole list, which is how -1 comes to mean no limit.
    if (request.HistoryEnabled)
        request.History = ReadHistory().mid(0, fHistoryShown);
    if (fOptions & ldDatabaseList)
        request.Databases = DatabaseList().mid(0, fDatabasesShown);
    request.DatabaseEnabled = fOptions & ldDatabase;
    QString user = fSession->LogonUsername(), database = fSession->LogonDatabase();
    // Without values of its own the dialog starts with the latest logon of the history.
    if (user.isEmpty() && database.isEmpty() && !request.History.isEmpty())
        QivSplitLogonHistoryEntry(request.History.first(), user, database);
    request.Username = user;
    request.Password = fSession->LogonPassword();
    request.Database = database;
    // A cancelled dialog leaves the session's logon values as they were.
    if (!QivInteraction().ExecuteForm(request))
        return false;
    fSession->SetLogonUsername(request.Username.trimmed());
    fSession->SetLogonPassword(request.Password);
    if (fOptions & ldDatabase)
        fSession->SetLogonDatabase(request.Database.trimmed());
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
    for (int failures = 0;; ++failures) {
        // The automatic attempt above is not counted: with fRetries 2 the dialog can appear three
        // times, and a negative value leaves only success or cancel as ways out.
        if (fRetries >= 0 && failures > fRetries)
            return false;
        if (!RunDialog())
            return false;
        if (TryLogOn())
            return true;
    }
}
