/*
 * Runs the pick dialogs without any window code of its own: each entry function checks its
 * arguments, fills a request and hands it to the user interaction. The two pickers own read-only
 * datasets on the caller's connection and pass the id of the current row to a client interface
 * each time the user adds one. The place picker switches between two datasets, and fVist points to
 * the one on show. The person dialog differs in that its answer goes on to the database package,
 * which gives the new id.
 */
#include "topark/U_ToparkVelgere.h"

#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "topark/QIV_OraclePackage_Topark.h"

namespace {

// The dataset comes back closed, with the connection assigned, so constructing a picker runs no
// query; the rows are read when the caller opens it.
std::unique_ptr<TOracleDataSet> ReadOnlyDataSet(const QivRef<IQivDBServices>& AServices, const QStringList& ALines)
{
    auto ds = std::make_unique<TOracleDataSet>();
    ds->ReadOnly = true;
    for (const QString& line : ALines)
        ds->AddSQL(line);
    AServices->AssignConnectionTo(ds.get());
    return ds;
}

void AssertGiven(bool AGiven, const QString& AWhat, const char* AWhere)
{
    if (!AGiven)
        QivRaiseInternalError(AWhat + QStringLiteral(" er ikke gitt"), QString::fromLatin1(AWhere));
}

} // namespace

// --- Folder picker -----------------------------------------------------------------------------------

TToparkMappeVelger::TToparkMappeVelger(const QivRef<IQivDBServices>& i_dbServices, IMappeVelgerKlient* i_klient)
    : fMappeVelgerKlient(i_klient)
{
    fMappe = ReadOnlyDataSet(i_dbServices, {QStringLiteral("select t.id, t.navn from MAPPE t "),
                                            QStringLiteral("where t.type=2 order by navn")});
}

TToparkMappeVelger::~TToparkMappeVelger() = default;

void TToparkMappeVelger::LeggTilMarkertMappe()
{
    AssertGiven(fMappeVelgerKlient != nullptr, QStringLiteral("Mappevelgerens klient"),
                "TfrmToparkMappeVelger.LeggTilMarkertMappe");
    // A closed or empty list has no current row to take an ID from, so the click does nothing.
    if (!fMappe->Active() || fMappe->IsEmpty())
        return;
    fMappeVelgerKlient->LeggTilMappeForSakIDokument(int(fMappe->FieldByName(QStringLiteral("ID"))->AsInteger()));
}

void ToparkMappeVelgerExecute(const QivRef<IQivDBServices>& i_dbServices, IMappeVelgerKlient* i_klient)
{
    AssertGiven(i_dbServices != nullptr, QStringLiteral("Databasetjenestene"), "TfrmToparkMappeVelger.Execute");
    AssertGiven(i_klient != nullptr, QStringLiteral("Mappevelgerens klient"), "TfrmToparkMappeVelger.Execute");
    TToparkMappeVelger velger(i_dbServices, i_klient);
    {
        // The block ends the life of the wait object before the form is shown.
        IQivWait wait = QivWaitManager()->Wait();
        velger.dsetMappe()->Open();
    }
    TToparkMappeVelgerRequest request;
    // The request only borrows the picker, which lives in this stack frame until ExecuteForm has
    // returned.
    request.Velger = &velger;
    QivInteraction().ExecuteForm(request);
}

// --- Place picker ------------------------------------------------------------------------------------

TToparkStedVelger::TToparkStedVelger(const QivRef<IQivDBServices>& i_dbServices, IStedVelgerKlient* i_klient)
    : fDBServices(i_dbServices), fStedVelgerKlient(i_klient)
{
    fSted = ReadOnlyDataSet(i_dbServices, {QStringLiteral("select * from admsted1 where ID_Kommune=:ID_Kommune order by gnavn ")});
    fSted->DeclareVariable(QStringLiteral("ID_KOMMUNE"), otInteger);
    fAlleSteder = ReadOnlyDataSet(i_dbServices, {QStringLiteral("select * from admsted1 order by gnavn ")});
    // The full list is long: its rows come as they are shown.
    fAlleSteder->QueryAllRecords = false;
}

TToparkStedVelger::~TToparkStedVelger() = default;

void TToparkStedVelger::SetGjeldendeKommune(int V)
{
    // The stored id starts at -2, so a first call with 0 or -1 still gets past this test and opens
    // the full list.
    if (V == fGjeldendeKommuneID)
        return;
    if (V > 0)
        BegrensTilKommune(V);
    else
        VisAlleSteder();
    // Stored last, so a failed query leaves the old id and the same call can be tried again.
    fGjeldendeKommuneID = V;
}

void TToparkStedVelger::BegrensTilKommune(int K)
{
    fBegrenset = true;
    fKommuneNavn = fDBServices->SelectString(QStringLiteral("SELECT NAVN FROM KOMMUNE WHERE ID=") + QString::number(K),
                                             QString());
    fSted->SetVariable(QStringLiteral("ID_KOMMUNE"), K);
    // An open dataset has to be refreshed to run again with the new variable; the first call opens
    // it instead.
    if (fSted->Active())
        fSted->Refresh();
    else
        fSted->Open();
    // The flag, the name and the list are set before the callback, so a window that reads them
    // there sees the new state.
    fVist = fSted.get();
    if (OnEndret)
        OnEndret();
}

void TToparkStedVelger::VisAlleSteder()
{
    fBegrenset = false;
    fKommuneNavn.clear();
    // The full list is opened once and then kept, so later switches back to it run no new query.
    if (!fAlleSteder->Active())
        fAlleSteder->Open();
    fVist = fAlleSteder.get();
    if (OnEndret)
        OnEndret();
}

void TToparkStedVelger::BegrensTilKommuneKlikket(bool ABegrens)
{
    IQivWait wait = QivWaitManager()->Wait();
    if (ABegrens)
        BegrensTilKommune(fGjeldendeKommuneID);
    else
        VisAlleSteder();
}

void TToparkStedVelger::LeggTilMarkertSted()
{
    AssertGiven(fStedVelgerKlient != nullptr, QStringLiteral("Stedvelgerens klient"),
                "TfrmToparkStedVelger.LeggTilMarkertSted");
    // fVist is null until a list has been chosen for the first time.
    if (!fVist || !fVist->Active() || fVist->IsEmpty())
        return;
    // Both statements select from admsted1, so ID_STED is found whichever list is on show.
    fStedVelgerKlient->LeggTilStedForSakIDokument(int(fVist->FieldByName(QStringLiteral("ID_STED"))->AsInteger()));
}

void ToparkStedVelgerExecute(int i_kommuneID, const QivRef<IQivDBServices>& i_dbServices, IStedVelgerKlient* i_klient)
{
    AssertGiven(i_dbServices != nullptr, QStringLiteral("Databasetjenestene"), "TfrmToparkStedVelger.Execute");
    AssertGiven(i_klient != nullptr, QStringLiteral("Stedvelgerens klient"), "TfrmToparkStedVelger.Execute");
    TToparkStedVelger velger(i_dbServices, i_klient);
    {
        IQivWait wait = QivWaitManager()->Wait();
        velger.SetGjeldendeKommune(i_kommuneID);
    }
    TToparkStedVelgerRequest request;
    request.Velger = &velger;
    QivInteraction().ExecuteForm(request);
}

// --- New person and the pick of one row -------------------------------------------------------------

int ToparkNyPerson(TTopark* i_toparkPackage, QString& io_navn)
{
    AssertGiven(i_toparkPackage != nullptr, QStringLiteral("Topark-pakken"), "TfrmToparkPerson.NyPerson");
    TToparkPersonRequest request;
    request.Navn = io_navn;
    if (!QivInteraction().ExecuteForm(request)) {
        if (request.Avbrutt)
            QivAbort();
        return -1;
    }
    // A grayed box sends a null string, which is neither "1" nor "0".
    const QString flagg = request.Institutt == Qt::Checked     ? QStringLiteral("1")
                          : request.Institutt == Qt::Unchecked ? QStringLiteral("0")
                                                               : QString();
    QVariant id;
    // The package fills id; io_navn is changed only after the call, so a failure leaves the
    // caller's name as it was.
    i_toparkPackage->NewJuridiskPerson(id, request.Adresse.trimmed(), flagg, request.Navn.trimmed(),
                                       request.Stilling.trimmed());
    io_navn = request.Navn.trimmed();
    return id.toInt();
}

bool ToparkVelgFraDatasett(TOracleDataSet* i_dataset, const QString& i_title)
{
    AssertGiven(i_dataset != nullptr, QStringLiteral("Datasettet"), "TfrmVelgFraDatasett.Execute");
    TToparkVelgFraDatasettRequest request;
    request.DataSet = i_dataset;
    request.Title = i_title;
    return QivInteraction().ExecuteForm(request);
}
