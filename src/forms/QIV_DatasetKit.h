#pragma once
// A viewer's datasets, declared as a table in the core unit beside the viewer: each with its
// statement, key, updating table, master and the fields that link them, its writer and the
// defaults of its new rows. The kit builds them, gives them a session, opens them in the order
// of the table (details follow their masters), closes them, answers whether anything is pending
// and saves or discards the whole in one transaction.
//
// The pending answer follows the datasets' own signals (a row taken into editing, posted,
// inserted, removed, a dataset opened or closed) and the session's transaction, which the session
// tells as it begins and ends (a package call that writes, a commit or rollback by anyone): no
// timer asks for it, and nobody needs to tell the kit.
#include "platform/oracle/OracleDataSet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class TOracleSession;

// The viewer's own writing of a row (the dataset's apply-record event).
using TQivWriteThrough = std::function<void(TOracleDataSet*, TUpdateKind, QString& ARowId, bool& AHandled)>;

struct TQivVariableDecl {
    QString Name;
    TOracleType Type = otInteger;
};

struct TQivDatasetDecl {
    QString Name;
    QStringList SQL;
    // The field that identifies a row (informative for the viewer; the kit links by the link fields).
    QString Key;
    QString UpdatingTable;
    // The dataset it follows, and its fields that feed this one's variables (same position,
    // separated by ";").
    QString Master;
    QString MasterFields;
    QString DetailFields;
    // Variables the viewer sets itself (the link fields are declared by the kit).
    QList<TQivVariableDecl> Variables;
    // "FIELD=SEQUENCE" entries: keys of new rows.
    QStringList SequenceFields;
    // Fields that must have a value before a row is posted, and fields that may stay empty
    // although the table says otherwise.
    QStringList RequiredFields;
    QStringList OptionalFields;
    // A short list: read-only, opened once, follows nothing.
    bool ShortList = false;
    bool ReadOnly = false;
    // The user is asked before a stored row is removed.
    bool AskBeforeDelete = false;
    TQivWriteThrough WriteThrough;
    std::function<void(TOracleDataSet*)> OnNewRecord;
};

class TQivDatasetKit : public QObject {
    Q_OBJECT
public:
    // The datasets are made as children of the kit, in the order of the table; a master must
    // stand before its details.
    TQivDatasetKit(QObject* AOwner, const QList<TQivDatasetDecl>& ADecls);
    ~TQivDatasetKit() override;

    // The dataset of that name; an internal error when the table has none.
    TOracleDataSet* DataSet(const QString& AName) const;
    TOracleDataSet* FindDataSet(const QString& AName) const;
    const QList<TOracleDataSet*>& DataSets() const { return fDataSets; }
    const TQivDatasetDecl& Decl(const TOracleDataSet* ADataSet) const;
    // The masters above a dataset, the topmost first.
    QList<TOracleDataSet*> Masters(const TOracleDataSet* ADataSet) const;

    void SetSession(TOracleSession* ASession);
    TOracleSession* Session() const { return fSession; }

    // Opens every dataset in the order of the table (each opened dataset opens its details).
    void Open();
    void Close();
    // Opens a dataset without master again on the values given (its details follow).
    void OpenOn(const QString& AName, const QVariantMap& AVariables);
    // A detail whose list nobody sees need not follow its master: put to rest it closes (with its
    // own details) and stays closed as the master moves, until it is woken, when it opens on the
    // master's current row again. Asleep, it holds nothing pending. Waking a dataset wakes the
    // dataset at rest above it too.
    void SetFollowing(TOracleDataSet* ADataSet, bool AFollow);
    bool Following(const TOracleDataSet* ADataSet) const { return !fResting.contains(ADataSet); }
    void Wake(TOracleDataSet* ADataSet);
    // Every dataset read-only (a user without write access).
    void SetReadOnly(bool AReadOnly);
    bool ReadOnly() const { return fReadOnly; }

    // Whether anything waits to be saved: a row being edited or inserted, updates cached, or an
    // open transaction on the session.
    bool Pending() const { return fPending; }
    // Asks again (the datasets' signals and the session's transaction call it).
    void Recheck();
    // Posts every dataset that is editing (masters first) and commits: all or nothing.
    void Save();
    // Cancels every edit and rolls the transaction back.
    void Discard();

Q_SIGNALS:
    void PendingChanged(bool APending);

private:
    bool AskPending() const;
    QList<TQivDatasetDecl> fDecls;
    QList<TOracleDataSet*> fDataSets;
    QHash<QString, int> fIndex;
    // The datasets at rest, with the master each follows when woken.
    QHash<const TOracleDataSet*, TOracleDataSet*> fResting;
    QPointer<TOracleSession> fSession;
    QMetaObject::Connection fSessionConnection;
    QMetaObject::Connection fTransactionConnection;
    bool fPending = false;
    bool fReadOnly = false;
};
