/*
 * Builds linked datasets from a table of declarations and runs them as one unit of work. The
 * constructor keeps fDecls and fDataSets alike, position for position, with fIndex giving the
 * position by name; Decl and SetReadOnly rely on that. Changes in the datasets and on the session
 * lead to Recheck, which emits PendingChanged only when the answer turns. Save and Discard deal
 * with the datasets first and the transaction after, and end in Recheck.
 */
#include "forms/QIV_DatasetKit.h"

#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleSession.h"

#include <QRegularExpression>

namespace {

QStringList LinkFields(const QString& AList)
{
    // Commas part the names as well as semicolons: "A; B,,C" gives A, B and C.
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    QStringList out;
    for (const QString& f : AList.split(separators, Qt::SkipEmptyParts))
        out << f.trimmed();
    return out;
}

} // namespace

TQivDatasetKit::TQivDatasetKit(QObject* AOwner, const QList<TQivDatasetDecl>& ADecls) : QObject(AOwner), fDecls(ADecls)
{
    setObjectName(QStringLiteral("DatasetKit"));
    for (const TQivDatasetDecl& decl : std::as_const(fDecls)) {
        if (decl.Name.isEmpty() || fIndex.contains(decl.Name))
            QivRaiseInternalError(QStringLiteral("Datasettet mangler navn eller er deklarert to ganger: ") + decl.Name,
                                  QStringLiteral("TQivDatasetKit.Create"));
        auto* ds = new TOracleDataSet(this);
        ds->setObjectName(decl.Name);
        for (const QString& line : decl.SQL)
            ds->AddSQL(line);
        for (const TQivVariableDecl& v : decl.Variables)
            ds->DeclareVariable(v.Name, v.Type);
        // FindDataSet sees only what earlier rounds of this loop have added, so a master declared
        // further down counts as unknown.
        if (!decl.Master.isEmpty()) {
            TOracleDataSet* master = FindDataSet(decl.Master);
            if (!master)
                QivRaiseInternalError(QStringLiteral("Ukjent master ") + decl.Master + QStringLiteral(" for ") + decl.Name,
                                      QStringLiteral("TQivDatasetKit.Create"));
            // A link field that the declaration already lists among its variables keeps its type;
            // the others become integers.
            for (const QString& f : LinkFields(decl.DetailFields))
                if (ds->VariableIndex(f) < 0)
                    ds->DeclareVariable(f, otInteger);
            ds->MasterFields = decl.MasterFields;
            ds->DetailFields = decl.DetailFields;
            ds->SetMaster(master);
        }
        ds->UpdatingTable = decl.UpdatingTable;
        ds->SequenceFields = decl.SequenceFields;
        ds->ReadOnly = decl.ReadOnly || decl.ShortList;
        if (decl.WriteThrough)
            ds->OnApplyRecord = decl.WriteThrough;
        if (decl.OnNewRecord)
            ds->OnNewRecord = decl.OnNewRecord;
        // The flags are set at each opening, on the fields found then; an unknown name is passed
        // over. The lists are copied into the handler, and a field named in both ends as not
        // required, since the optional ones come last.
        if (!decl.RequiredFields.isEmpty() || !decl.OptionalFields.isEmpty())
            ds->AfterOpen = [required = decl.RequiredFields, optional = decl.OptionalFields](TOracleDataSet* d) {
                for (const QString& f : required)
                    if (TOracleField* field = d->FindField(f))
                        field->Required = true;
                for (const QString& f : optional)
                    if (TOracleField* field = d->FindField(f))
                        field->Required = false;
            };
        // Every change of state may change the answer on pending work.
        connect(ds, &TOracleDataSet::StateChanged, this, &TQivDatasetKit::Recheck);
        connect(ds, &TOracleDataSet::RowRemoved, this, &TQivDatasetKit::Recheck);
        // The size before the append is the position this dataset is about to get, 0 for the
        // first.
        fIndex.insert(decl.Name, fDataSets.size());
        fDataSets << ds;
    }
}

TQivDatasetKit::~TQivDatasetKit()
{
    // The datasets close as the kit goes: nobody may hear of it then.
    for (TOracleDataSet* ds : std::as_const(fDataSets)) {
        // The QObject base deletes the datasets as children, after the kit's own members are gone,
        // so handlers and connections are cut while those still stand.
        disconnect(ds, nullptr, this, nullptr);
        ds->OnApplyRecord = nullptr;
        ds->OnNewRecord = nullptr;
        ds->AfterOpen = nullptr;
    }
}

TOracleDataSet* TQivDatasetKit::FindDataSet(const QString& AName) const
{
    const int i = fIndex.value(AName, -1);
    return i < 0 ? nullptr : fDataSets.at(i);
}

TOracleDataSet* TQivDatasetKit::DataSet(const QString& AName) const
{
    TOracleDataSet* ds = FindDataSet(AName);
    if (!ds)
        QivRaiseInternalError(QStringLiteral("Ukjent datasett: ") + AName, QStringLiteral("TQivDatasetKit.DataSet"));
    return ds;
}

const TQivDatasetDecl& TQivDatasetKit::Decl(const TOracleDataSet* ADataSet) const
{
    const int i = fDataSets.indexOf(const_cast<TOracleDataSet*>(ADataSet));
    QIV_ASSERT(i >= 0);
    return fDecls.at(i);
}

QList<TOracleDataSet*> TQivDatasetKit::Masters(const TOracleDataSet* ADataSet) const
{
    // The masters as declared, also of a dataset at rest.
    QList<TOracleDataSet*> out;
    // Each step up goes to the front: for C under B under A the answer is A, B. A null dataset
    // gives an empty list.
    for (TOracleDataSet* m = ADataSet ? FindDataSet(Decl(ADataSet).Master) : nullptr; m; m = FindDataSet(Decl(m).Master))
        out.prepend(m);
    return out;
}

void TQivDatasetKit::SetSession(TOracleSession* ASession)
{
    // The pointer is guarded: a session deleted in the meantime reads as null here, and its
    // connections went with it.
    if (fSession) {
        disconnect(fSessionConnection);
        disconnect(fTransactionConnection);
    }
    fSession = ASession;
    for (TOracleDataSet* ds : std::as_const(fDataSets))
        ds->SetSession(ASession);
    if (ASession) {
        fSessionConnection = connect(ASession, &TOracleSession::ConnectionChanged, this, &TQivDatasetKit::Recheck);
        // A write on the session past the datasets (a package call), and a commit or rollback by
        // anyone, change the answer: the session tells once its call has ended.
        fTransactionConnection =
            connect(ASession, &TOracleSession::TransactionChanged, this, &TQivDatasetKit::Recheck);
    }
    Recheck();
}

void TQivDatasetKit::Open()
{
    // A detail that its master has already opened is active by now and is skipped; one whose
    // master is closed stays closed.
    for (TOracleDataSet* ds : std::as_const(fDataSets))
        if (!ds->Active() && Following(ds) && (!ds->Master() || ds->Master()->Active()))
            ds->Open();
}

void TQivDatasetKit::SetFollowing(TOracleDataSet* ADataSet, bool AFollow)
{
    QIV_ASSERT(fDataSets.contains(ADataSet));
    if (AFollow == Following(ADataSet))
        return;
    if (AFollow) {
        // Taking the entry out makes Following answer true again and gives back the master to link
        // to.
        TOracleDataSet* master = fResting.take(ADataSet);
        ADataSet->SetMaster(master);
        // Without a current row or a row being inserted in the master there is nothing to open on,
        // so the detail stays closed.
        if (master && master->Active() && (master->RecNo() >= 0 || master->State() == dsInsert))
            ADataSet->Open();
        return;
    }
    // Only a dataset with a master can rest, as fResting must hold one to return to. The master is
    // noted before the link is cut, since it cannot be read from the dataset afterwards.
    QIV_ASSERT(ADataSet->Master() != nullptr);
    ADataSet->Close();
    fResting.insert(ADataSet, ADataSet->Master());
    ADataSet->SetMaster(nullptr);
}

void TQivDatasetKit::Wake(TOracleDataSet* ADataSet)
{
    QList<TOracleDataSet*> chain;
    // A dataset at rest has no master of its own, so the way up goes through fResting there.
    for (TOracleDataSet* ds = ADataSet; ds; ds = Following(ds) ? ds->Master() : fResting.value(ds))
        chain.prepend(ds);
    // Topmost first, so that a master is linked and has had its chance to open before its detail
    // looks for a current row.
    for (TOracleDataSet* ds : std::as_const(chain))
        SetFollowing(ds, true);
}

void TQivDatasetKit::Close()
{
    // Details first, so that none opens again under a master that moves as it closes.
    for (auto it = fDataSets.crbegin(); it != fDataSets.crend(); ++it)
        (*it)->Close();
}

void TQivDatasetKit::OpenOn(const QString& AName, const QVariantMap& AVariables)
{
    TOracleDataSet* ds = DataSet(AName);
    QIV_ASSERT(ds->Master() == nullptr);
    const TOracleDataSet::TReopen reopen({ds});
    ds->Close();
    for (auto it = AVariables.cbegin(); it != AVariables.cend(); ++it)
        ds->SetVariable(it.key(), it.value());
    ds->Open();
}

void TQivDatasetKit::SetReadOnly(bool AReadOnly)
{
    fReadOnly = AReadOnly;
    // Releasing the kit does not release everything: a dataset declared read-only, or as a short
    // list, stays so.
    for (int i = 0; i < fDataSets.size(); ++i)
        fDataSets[i]->ReadOnly = AReadOnly || fDecls.at(i).ReadOnly || fDecls.at(i).ShortList;
}

bool TQivDatasetKit::AskPending() const
{
    if (fSession && fSession->InTransaction())
        return true;
    for (TOracleDataSet* ds : fDataSets) {
        if (ds->State() == dsEdit || ds->State() == dsInsert)
            return true;
        if (ds->CachedUpdates && ds->Active() && ds->UpdatesPending())
            return true;
    }
    return false;
}

void TQivDatasetKit::Recheck()
{
    const bool pending = AskPending();
    if (pending == fPending)
        return;
    // Stored before the signal goes out, so a listener that asks Pending or sets off another
    // Recheck meets the new answer.
    fPending = pending;
    Q_EMIT PendingChanged(pending);
}

void TQivDatasetKit::Save()
{
    QIV_ASSERT(fSession);
    // In the order of the table a master's row is written before its details. An exception leaves
    // before the commit, so nothing of this is committed here.
    for (TOracleDataSet* ds : std::as_const(fDataSets)) {
        if (ds->CachedUpdates && ds->Active())
            ds->ApplyUpdates();
        else if (ds->State() == dsEdit || ds->State() == dsInsert)
            ds->Post();
    }
    if (fSession->InTransaction())
        fSession->Commit();
    // Reached only when the commit has gone through; a failed one leaves the cached updates
    // unconfirmed.
    for (TOracleDataSet* ds : std::as_const(fDataSets))
        if (ds->CachedUpdates && ds->Active())
            ds->CommitUpdates();
    Recheck();
}

void TQivDatasetKit::Discard()
{
    // The reverse of Save: details let go of their changes before their masters do.
    for (auto it = fDataSets.crbegin(); it != fDataSets.crend(); ++it) {
        (*it)->Cancel();
        if ((*it)->CachedUpdates && (*it)->Active())
            (*it)->CancelUpdates();
    }
    if (fSession && fSession->InTransaction())
        fSession->Rollback();
    Recheck();
}
