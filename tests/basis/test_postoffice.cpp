// Delivery of change notifications by table and by object.
#include "basis/QIV_PostofficeImp.h"

#include "platform/common/QivException.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Test mailbox that turns a delivery into one line of a shared list, so that a test sees the order
// between mailboxes as well as the content. A line reads name:source/table/object id/operation:
// "A:kort/5/17/1" is mailbox A told by the object named "kort" of a change to object 17 in table
// 5. A missing source is written "-", and a message sent with a session number has "s" and the
// number there, as in "B:s1234/6/3/2".
class RecordingMailbox : public TInterfacedObject, public IQIVMailbox {
public:
    explicit RecordingMailbox(QStringList* ALog, QString AName) : fLog(ALog), fName(std::move(AName)) {}
    bool fThrow = false;
    IQIVMailbox* fReceivedAs = nullptr;
    void ReceiveMessage(const QivRef<IQIVMailbox>& Mailbox, QObject* Source, int ATableId, const QString& ObjectId,
                        TQIVMailboxOperation Operation) override
    {
        // Kept as a bare address to be compared later, not to be used: the registration test
        // checks that the office hands a mailbox its own interface pointer.
        fReceivedAs = Mailbox.get();
        *fLog << QStringLiteral("%1:%2/%3/%4/%5").arg(fName, Source ? Source->objectName() : QStringLiteral("-"))
                     .arg(ATableId).arg(ObjectId).arg(int(Operation));
        // The line is logged before the throw, so a failing mailbox still shows that it was
        // reached.
        if (fThrow)
            throw Exception(QStringLiteral("postkasse feilet"));
    }
    void ReceiveMessage(const QivRef<IQIVMailbox>& Mailbox, int Session, int ATableId, const QString& ObjectId,
                        TQIVMailboxOperation Operation) override
    {
        *fLog << QStringLiteral("%1:s%2/%3/%4/%5").arg(fName).arg(Session).arg(ATableId).arg(ObjectId).arg(int(Operation));
    }
private:
    // Not owned. The list is the fixture's, declared ahead of the mailboxes and the office, so it
    // is destroyed after them.
    QStringList* fLog;
    QString fName;
};

class PostOffice : public ::testing::Test {
protected:
    QStringList log;
    QivRef<IQIVPostOfficeEx> office = std::make_shared<TQIVPostOffice>();
    QivRef<RecordingMailbox> a = std::make_shared<RecordingMailbox>(&log, QStringLiteral("A"));
    QivRef<RecordingMailbox> b = std::make_shared<RecordingMailbox>(&log, QStringLiteral("B"));
    // Hands over the lines logged since the last call and empties the list, so that an expectation
    // covers just the messages sent in between.
    QStringList Take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
};

} // namespace

TEST_F(PostOffice, DeliversByTableInRegistrationOrder)
{
    office->RegisterMailbox(a, 5);
    office->RegisterMailbox(b, 5);
    office->RegisterMailbox(a, 5); // listed once per table
    office->RegisterMailbox(b, 6);
    QObject source;
    source.setObjectName(QStringLiteral("kort"));
    office->SendMessage(&source, 5, QStringLiteral("17"), umoChange);
    EXPECT_EQ(Take(), (QStringList{QStringLiteral("A:kort/5/17/1"), QStringLiteral("B:kort/5/17/1")}));
    // An integer first argument picks the overload with a session, while nullptr can only mean a
    // missing source object.
    office->SendMessage(1234, 6, QStringLiteral("3"), umoDelete);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("B:s1234/6/3/2")});
    office->SendMessage(nullptr, 7, QStringLiteral("3"), umoNew); // nobody listens to table 7
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_EQ(a->fReceivedAs, static_cast<IQIVMailbox*>(a.get()));
}

// An object id narrows a registration that already covers the whole table: after the second call A
// no longer hears of object 18. Ids are compared without regard to case, so "abc" and "ABC" give B
// one delivery of "Abc", and the id arrives spelled as the sender wrote it.
TEST_F(PostOffice, ObjectIdsNarrowARegistration)
{
    office->RegisterMailbox(a, 5);
    office->RegisterMailbox(a, 5, QStringLiteral("17"));
    office->RegisterMailbox(b, 5, QStringLiteral("abc"));
    office->RegisterMailbox(b, 5, QStringLiteral("ABC")); // the same id in another case
    office->SendMessage(nullptr, 5, QStringLiteral("18"), umoChange);
    EXPECT_TRUE(Take().isEmpty());
    office->SendMessage(2, 5, QStringLiteral("17"), umoNew);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("A:s2/5/17/0")});
    office->SendMessage(2, 5, QStringLiteral("Abc"), umoNew);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("B:s2/5/Abc/0")});

    // Unregistering one id leaves it in the set.
    office->UnRegisterObjectId(a, QStringLiteral("17"));
    office->SendMessage(nullptr, 5, QStringLiteral("17"), umoDelete);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("A:-/5/17/2")});
}

TEST_F(PostOffice, UnregisteredMailboxIsReleasedAndEmptyTablesGo)
{
    office->RegisterMailbox(a, 5);
    office->RegisterMailbox(a, 6);
    office->RegisterMailbox(b, 6);
    EXPECT_GT(a.use_count(), 1);
    office->UnRegisterMailbox(a);
    // Only the fixture's own reference is left, which shows that one call without a table number
    // let go of the mailbox in both table 5 and table 6.
    EXPECT_EQ(a.use_count(), 1);
    auto* imp = dynamic_cast<TQIVPostOffice*>(office.get());
    EXPECT_FALSE(imp->HasTable(5));
    EXPECT_TRUE(imp->HasTable(6));
    office->SendMessage(nullptr, 5, QStringLiteral("1"), umoNew);
    office->SendMessage(nullptr, 6, QStringLiteral("1"), umoNew);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("B:-/6/1/0")});
}

TEST_F(PostOffice, AFailingMailboxEndsTheDeliveryAndNilIsRefused)
{
    office->RegisterMailbox(a, 5);
    office->RegisterMailbox(b, 5);
    a->fThrow = true;
    // The exception passes out through SendMessage, and B, registered after A, gets nothing.
    EXPECT_THROW(office->SendMessage(nullptr, 5, QStringLiteral("1"), umoNew), Exception);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("A:-/5/1/0")});
    EXPECT_THROW(office->RegisterMailbox(nullptr, 5), EAssertionFailed);
    EXPECT_THROW(office->RegisterMailbox(nullptr, 9, QStringLiteral("1")), EAssertionFailed);
}

TEST_F(PostOffice, AMailboxMayUnregisterWhileItReceives)
{
    // Unregisters itself from inside the delivery, using the reference the office passed in. B,
    // next in line, must still be reached, and the second message must not raise the call count
    // above 1.
    struct Leaving : public TInterfacedObject, public IQIVMailbox {
        IQIVPostOffice* fOffice = nullptr;
        int fCalls = 0;
        void ReceiveMessage(const QivRef<IQIVMailbox>& self, QObject*, int, const QString&, TQIVMailboxOperation) override
        {
            ++fCalls;
            fOffice->UnRegisterMailbox(self);
        }
        void ReceiveMessage(const QivRef<IQIVMailbox>&, int, int, const QString&, TQIVMailboxOperation) override {}
    };
    auto leaving = std::make_shared<Leaving>();
    leaving->fOffice = office.get();
    office->RegisterMailbox(leaving, 5);
    office->RegisterMailbox(b, 5);
    office->SendMessage(nullptr, 5, QStringLiteral("1"), umoNew);
    EXPECT_EQ(leaving->fCalls, 1);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("B:-/5/1/0")});
    office->SendMessage(nullptr, 5, QStringLiteral("2"), umoNew);
    EXPECT_EQ(leaving->fCalls, 1);
}

TEST_F(PostOffice, AMailboxUnregisteredByAnEarlierReceiverIsNotCalled)
{
    // The first listener closes the window of the second (which unregisters its mailbox) while
    // it handles the notification; the second must not hear of it any more.
    struct Closing : public TInterfacedObject, public IQIVMailbox {
        // A bare pointer, since the office holds its mailboxes by counted reference and a counted
        // reference back would keep both alive.
        IQIVPostOffice* fOffice = nullptr;
        QivRef<IQIVMailbox> fOther;
        void ReceiveMessage(const QivRef<IQIVMailbox>&, QObject*, int, const QString&, TQIVMailboxOperation) override
        {
            fOffice->UnRegisterMailbox(fOther);
        }
        void ReceiveMessage(const QivRef<IQIVMailbox>&, int, int, const QString&, TQIVMailboxOperation) override
        {
            fOffice->UnRegisterMailbox(fOther);
        }
    };
    // One round for each SendMessage overload, as both must skip a mailbox that has just been
    // removed. The order is closing, b, a: the first removes b, so A's line is the only one.
    for (bool fromDatabase : {false, true}) {
        auto closing = std::make_shared<Closing>();
        closing->fOffice = office.get();
        closing->fOther = b;
        office->RegisterMailbox(closing, 5);
        office->RegisterMailbox(b, 5);
        office->RegisterMailbox(a, 5);
        if (fromDatabase)
            office->SendMessage(7, 5, QStringLiteral("1"), umoDelete);
        else
            office->SendMessage(nullptr, 5, QStringLiteral("1"), umoDelete);
        EXPECT_EQ(Take(), QStringList{fromDatabase ? QStringLiteral("A:s7/5/1/2") : QStringLiteral("A:-/5/1/2")});
        // Empties table 5 again (b is already out), so that the second round registers its
        // mailboxes in the same order.
        office->UnRegisterMailbox(closing);
        office->UnRegisterMailbox(a);
        closing->fOther.reset();
    }
}
