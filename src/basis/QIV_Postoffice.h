#pragma once
// Change notifications: an object of a table was created, changed or deleted. Listeners
// (mailboxes, supplied by the viewer packages) register for a table, optionally narrowed to
// certain objects, and the post office delivers to them.
#include "platform/common/QivInterface.h"

#include <QObject>
#include <QString>

enum TQIVMailboxOperation { umoNew, umoChange, umoDelete };

class IQIVMailbox : public virtual IInterface {
public:
    // A notification sent by program code; Mailbox is the receiving mailbox itself.
    virtual void ReceiveMessage(const QivRef<IQIVMailbox>& Mailbox, QObject* Source, int ATableId,
                                const QString& ObjectId, TQIVMailboxOperation Operation) = 0;
    // A notification from the database; Session is the database session that made the change,
    // so a listener can ignore its own changes.
    virtual void ReceiveMessage(const QivRef<IQIVMailbox>& Mailbox, int Session, int ATableId,
                                const QString& ObjectId, TQIVMailboxOperation Operation) = 0;
};

class IQIVPostOffice : public virtual IInterface {
public:
    virtual void RegisterMailbox(const QivRef<IQIVMailbox>& AMailbox, int ATableId) = 0;
    virtual void RegisterMailbox(const QivRef<IQIVMailbox>& AMailbox, int ATableId, const QString& ObjectId) = 0;
    virtual void UnRegisterMailbox(const QivRef<IQIVMailbox>& AMailbox) = 0;
    virtual void UnRegisterObjectId(const QivRef<IQIVMailbox>& AMailbox, const QString& ObjectId) = 0;
    virtual void SendMessage(QObject* Source, int ATableId, const QString& ObjectId, TQIVMailboxOperation Operation) = 0;
};

class IQIVPostOfficeEx : public virtual IQIVPostOffice {
public:
    using IQIVPostOffice::SendMessage;
    virtual void SendMessage(int Session, int ATableId, const QString& ObjectId, TQIVMailboxOperation Operation) = 0;
};
