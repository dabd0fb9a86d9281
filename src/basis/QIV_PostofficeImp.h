#pragma once
// The post office: mailboxes by table, each registration optionally limited to object ids.
#include "basis/QIV_Postoffice.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One mailbox registered for one table; an empty id set means every object of the table.
class TQIVPostOfficeMailboxListObject {
public:
    explicit TQIVPostOfficeMailboxListObject(const QivRef<IQIVMailbox>& AMailbox);
    const QivRef<IQIVMailbox>& Mailbox() const { return FMailbox; }
    // Ids compare without regard to letter case; duplicates are ignored.
    void AddObjectId(const QString& ObjectId) { FObjectList.insert(ObjectId.toCaseFolded()); }
    bool Receives(const QString& ObjectId) const
    {
        return FObjectList.isEmpty() || FObjectList.contains(ObjectId.toCaseFolded());
    }
private:
    QivRef<IQIVMailbox> FMailbox;
    QSet<QString> FObjectList;
};

// The registrations of one table, in registration order.
class TQIVPostOfficeTableListObject {
public:
    TQIVPostOfficeTableListObject(int ATableId, const QivRef<IQIVMailbox>& AMailbox);
    int TableId() const { return FTableId; }
    // -1 when the mailbox is listed already, else the index of the new registration.
    int AddMailbox(const QivRef<IQIVMailbox>& AMailbox);
    void AddObjectId(const QivRef<IQIVMailbox>& AMailbox, const QString& ObjectId);
    void Unregister(const QivRef<IQIVMailbox>& AMailbox);
    bool IsEmpty() const { return FMailboxList.empty(); }
    // The mailboxes that receive a notification of the object, in registration order.
    std::vector<QivRef<IQIVMailbox>> Receivers(const QString& ObjectId) const;
    // Whether the mailbox is (still) registered to receive a notification of the object.
    bool Receives(const QivRef<IQIVMailbox>& AMailbox, const QString& ObjectId) const;
private:
    int IndexOf(const QivRef<IQIVMailbox>& AMailbox) const;
    int FTableId;
    std::vector<std::unique_ptr<TQIVPostOfficeMailboxListObject>> FMailboxList;
};

class TQIVPostOffice : public TInterfacedObject, public IQIVPostOfficeEx {
public:
    void RegisterMailbox(const QivRef<IQIVMailbox>& AMailbox, int ATableId) override;
    void RegisterMailbox(const QivRef<IQIVMailbox>& AMailbox, int ATableId, const QString& ObjectId) override;
    void UnRegisterMailbox(const QivRef<IQIVMailbox>& AMailbox) override;
    // Leaves the id in the mailbox's set.
    void UnRegisterObjectId(const QivRef<IQIVMailbox>& AMailbox, const QString& ObjectId) override;
    void SendMessage(QObject* Source, int ATableId, const QString& ObjectId, TQIVMailboxOperation Operation) override;
    void SendMessage(int Session, int ATableId, const QString& ObjectId, TQIVMailboxOperation Operation) override;
    // Whether any mailbox is registered for the table.
    bool HasTable(int ATableId) const { return IndexOf(ATableId) >= 0; }
private:
    int IndexOf(int ATableId) const;
    // Hands the notification to each receiving mailbox of the table in turn.
    void Deliver(int ATableId, const QString& ObjectId, const std::function<void(const QivRef<IQIVMailbox>&)>& ASend);
    TQIVPostOfficeTableListObject& Entry(const QivRef<IQIVMailbox>& AMailbox, int ATableId);
    std::vector<std::unique_ptr<TQIVPostOfficeTableListObject>> FTableIdList;
};
