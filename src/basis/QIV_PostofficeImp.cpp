/*
 * Registrations lie in two levels, a list of tables and under each its mailboxes with their object
 * ids, both searched from the front. Registering goes through Entry, which makes or extends the
 * table's entry, while both SendMessage overloads go through Deliver, which calls the receivers
 * one after another before it returns. Unregistering removes a table's entry with its last
 * mailbox, so a listed table has at least one. There is no locking here, so the calls must not
 * overlap between threads.
 */
#include "basis/QIV_PostofficeImp.h"

#include "platform/common/QivException.h"

TQIVPostOfficeMailboxListObject::TQIVPostOfficeMailboxListObject(const QivRef<IQIVMailbox>& AMailbox)
    : FMailbox(AMailbox)
{
    QIV_ASSERT(AMailbox);
}

TQIVPostOfficeTableListObject::TQIVPostOfficeTableListObject(int ATableId, const QivRef<IQIVMailbox>& AMailbox)
    : FTableId(ATableId)
{
    QIV_ASSERT(AMailbox);
    AddMailbox(AMailbox);
}

// Mailboxes are told apart by their interface pointer, so two objects with the same content are
// two registrations.
int TQIVPostOfficeTableListObject::IndexOf(const QivRef<IQIVMailbox>& AMailbox) const
{
    for (size_t i = 0; i < FMailboxList.size(); ++i)
        if (FMailboxList[i]->Mailbox().get() == AMailbox.get())
            return int(i);
    return -1;
}

int TQIVPostOfficeTableListObject::AddMailbox(const QivRef<IQIVMailbox>& AMailbox)
{
    // A mailbox has one registration per table; registering it again keeps the ids it already has.
    if (IndexOf(AMailbox) >= 0)
        return -1;
    FMailboxList.push_back(std::make_unique<TQIVPostOfficeMailboxListObject>(AMailbox));
    return int(FMailboxList.size()) - 1;
}

void TQIVPostOfficeTableListObject::AddObjectId(const QivRef<IQIVMailbox>& AMailbox, const QString& ObjectId)
{
    int index = IndexOf(AMailbox);
    // AddMailbox cannot answer -1 here, since the search has just failed, so the index below is
    // valid.
    if (index < 0)
        index = AddMailbox(AMailbox);
    // As an empty id set covers the whole table, the first id added narrows such a registration to
    // that id.
    FMailboxList[size_t(index)]->AddObjectId(ObjectId);
}

void TQIVPostOfficeTableListObject::Unregister(const QivRef<IQIVMailbox>& AMailbox)
{
    // Runs backwards so that erasing an entry does not shift one still to be looked at.
    for (int i = int(FMailboxList.size()) - 1; i >= 0; --i)
        if (FMailboxList[size_t(i)]->Mailbox().get() == AMailbox.get())
            FMailboxList.erase(FMailboxList.begin() + i);
}

std::vector<QivRef<IQIVMailbox>> TQIVPostOfficeTableListObject::Receivers(const QString& ObjectId) const
{
    std::vector<QivRef<IQIVMailbox>> receivers;
    for (const auto& registration : FMailboxList)
        if (registration->Receives(ObjectId))
            receivers.push_back(registration->Mailbox());
    return receivers;
}

bool TQIVPostOfficeTableListObject::Receives(const QivRef<IQIVMailbox>& AMailbox, const QString& ObjectId) const
{
    const int index = IndexOf(AMailbox);
    return index >= 0 && FMailboxList[size_t(index)]->Receives(ObjectId);
}

int TQIVPostOffice::IndexOf(int ATableId) const
{
    for (size_t i = 0; i < FTableIdList.size(); ++i)
        if (FTableIdList[i]->TableId() == ATableId)
            return int(i);
    return -1;
}

// The entry is held by pointer, so the reference stays good when the table list grows, but not
// after the table's last mailbox is unregistered.
TQIVPostOfficeTableListObject& TQIVPostOffice::Entry(const QivRef<IQIVMailbox>& AMailbox, int ATableId)
{
    QIV_ASSERT(AMailbox);
    const int index = IndexOf(ATableId);
    if (index < 0) {
        // The constructor lists the mailbox too, so this path needs no AddMailbox.
        FTableIdList.push_back(std::make_unique<TQIVPostOfficeTableListObject>(ATableId, AMailbox));
        return *FTableIdList.back();
    }
    TQIVPostOfficeTableListObject& entry = *FTableIdList[size_t(index)];
    entry.AddMailbox(AMailbox);
    return entry;
}

void TQIVPostOffice::RegisterMailbox(const QivRef<IQIVMailbox>& AMailbox, int ATableId)
{
    Entry(AMailbox, ATableId);
}

void TQIVPostOffice::RegisterMailbox(const QivRef<IQIVMailbox>& AMailbox, int ATableId, const QString& ObjectId)
{
    Entry(AMailbox, ATableId).AddObjectId(AMailbox, ObjectId);
}

void TQIVPostOffice::UnRegisterMailbox(const QivRef<IQIVMailbox>& AMailbox)
{
    for (int i = int(FTableIdList.size()) - 1; i >= 0; --i) {
        FTableIdList[size_t(i)]->Unregister(AMailbox);
        if (FTableIdList[size_t(i)]->IsEmpty())
            FTableIdList.erase(FTableIdList.begin() + i);
    }
}

void TQIVPostOffice::UnRegisterObjectId(const QivRef<IQIVMailbox>&, const QString&)
{
}

// The receivers are taken before the first one is called, so a mailbox that registers while it
// handles a notification does not disturb the delivery; one that an earlier receiver has
// unregistered in the meantime (a viewer closed by it, say) is not called any more.
void TQIVPostOffice::Deliver(int ATableId, const QString& ObjectId,
                             const std::function<void(const QivRef<IQIVMailbox>&)>& ASend)
{
    int index = IndexOf(ATableId);
    if (index < 0)
        return;
    for (const QivRef<IQIVMailbox>& mailbox : FTableIdList[size_t(index)]->Receivers(ObjectId)) {
        // A receiver may have registered or unregistered mailboxes, so the table is looked up
        // again before each call: when the entry at 0 has gone, the one at 2 is now at 1.
        index = IndexOf(ATableId);
        if (index < 0)
            return;
        if (FTableIdList[size_t(index)]->Receives(mailbox, ObjectId))
            ASend(mailbox);
    }
}

void TQIVPostOffice::SendMessage(QObject* Source, int ATableId, const QString& ObjectId, TQIVMailboxOperation Operation)
{
    // Capturing by reference works because Deliver uses the function only while it runs.
    Deliver(ATableId, ObjectId, [&](const QivRef<IQIVMailbox>& mailbox) {
        mailbox->ReceiveMessage(mailbox, Source, ATableId, ObjectId, Operation);
    });
}

void TQIVPostOffice::SendMessage(int Session, int ATableId, const QString& ObjectId, TQIVMailboxOperation Operation)
{
    Deliver(ATableId, ObjectId, [&](const QivRef<IQIVMailbox>& mailbox) {
        mailbox->ReceiveMessage(mailbox, Session, ATableId, ObjectId, Operation);
    });
}
