/*
 * Registers and runs two operations on selected documents: one lists the documents that share a
 * case with the first selected document, the other counts the distinct documents and their pages.
 * Both get the database services when registered and their selection at each Execute. The case
 * list is opened through the application kept by ToparkSetDokumentApplication, which must have
 * been called by then. The count is made by a job object built for each run, which gathers the
 * numbers first and then counts the pages inside a task window.
 */
#include "topark/U_Topark_Operasjoner.h"

#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "meta/QIV_MetaController.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/QIV_SimpleQueryList.h"
#include "topark/U_ToparkVelgere.h"

#include <algorithm>

namespace {

QivRef<IQIVApplication>& DokumentApplication()
{
    // One slot shared by the setter and the getter, made at first use and empty until the setter
    // has run. Access to it is not locked.
    static QivRef<IQIVApplication> application;
    return application;
}

// The table's name without its schema.
QString NameWithoutSchema(TQivMetaData_Table* ATable)
{
    const QString name = ATable->TableName();
    // The last dot decides: A.B gives B, A.B.C gives C, and a name without a dot is returned
    // whole.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1) : name;
}

// The documents the operation runs on: its target objects, or, for an operation on a search
// form's rows (which come as the source), those.
QivRef<IQivTableObjectIterator> Documents(const QivRef<IQivOperationArguments>& AArguments)
{
    // Target objects win whenever there is an iterator, even one without rows; the source is used
    // only when it is null. The result can itself be null, which the callers assert against.
    QivRef<IQivTableObjectIterator> objects = AArguments->GetTargetObjects();
    return objects ? objects : AArguments->GetSourceObjects();
}

// A document number as the selection gives it: a whole number, or the user is told.
int DokNrOf(const QString& AId)
{
    bool ok = false;
    // Blanks around the number are accepted, so " 42 " gives 42. Empty text, "4a" or a number too
    // large for an int fails, and the message shows the text as it came.
    const int dokNr = AId.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(ToparkUgyldigDokNrText.arg(AId));
    return dokNr;
}

} // namespace

void ToparkSetDokumentApplication(const QivRef<IQIVApplication>& AnApplication)
{
    DokumentApplication() = AnApplication;
}

QivRef<IQIVApplication> ToparkDokumentApplication()
{
    return DokumentApplication();
}

QString ToparkTellingText(int ADokumenter, int ASider)
{
    return QStringLiteral("Antall unike fysiske dokumenter: ") + QString::number(ADokumenter) +
           QStringLiteral("\r\n\r\n") + QStringLiteral("Antall sider på disse: ") + QString::number(ASider);
}

void ToparkRegisterOperations(const QivRef<IQivOperationSystem>& operationSystem, TQivMetaData_Table* table,
                              const QivRef<IQivDBServices>& dbServices)
{
    QIV_ASSERT(operationSystem != nullptr);
    QIV_ASSERT(table != nullptr);
    QIV_ASSERT(dbServices != nullptr);
    // Handlers are registered under schema and table name separately, hence the name stripped of
    // its schema.
    operationSystem->RegisterOperationHandler(table->SchemaName(), NameWithoutSchema(table), ToparkVisDokumenterOperation,
                                              std::make_shared<TOperation_VisDokumenterForSammeSak>(dbServices));
    operationSystem->RegisterOperationHandler(table->SchemaName(), NameWithoutSchema(table), ToparkTellOperation,
                                              std::make_shared<TOperation_TellFysiskeDokumenterOgSider>(dbServices));
}

// --- The documents of the same case --------------------------------------------------------------

TOperation_VisDokumenterForSammeSak::TOperation_VisDokumenterForSammeSak(const QivRef<IQivDBServices>& i_dbServices)
    : fDBServices(i_dbServices)
{
    QIV_ASSERT(i_dbServices != nullptr);
}

// Looks up the cases of the first selected document. No case is an error, a single one is used at
// once, and with several the user chooses. The case id is then passed on to
// ToparkVisDokumenterForSak.
void TOperation_VisDokumenterForSammeSak::Execute(const QivRef<IQivOperationArguments>& i_arguments)
{
    QIV_ASSERT(fDBServices != nullptr);
    QIV_ASSERT(i_arguments != nullptr);
    IQivWait wait = QivWaitManager()->Wait();
    QivRef<IQivTableObjectIterator> iterator = Documents(i_arguments);
    QIV_ASSERT(iterator != nullptr);
    // Only the first selected document counts.
    iterator->First();
    if (iterator->GetEOF())
        throw Exception(ToparkDokumentIkkeValgtText);
    // Turned into an int and back, so that only a plain number is joined into the statement below.
    const QString dokNr = QString::number(DokNrOf(iterator->GetID()));
    TQivMetaData_Table* table = iterator->GetTable();
    QIV_ASSERT(table != nullptr);
    // Includes the dot, so that a table without a schema gives unqualified names in the query.
    const QString prefix = table->SchemaName().isEmpty() ? QString() : table->SchemaName() + QLatin1Char('.');

    // DISTINCT folds a case reached through several logical documents into one row. The outer
    // joins marked (+) keep a case that has no matching SAK or HENDELSE row, with an empty
    // description.
    std::unique_ptr<TOracleDataSet> saker(fDBServices->OpenDataSet(
        QStringLiteral("SELECT DISTINCT  SAK_I_DOKUMENT.SAK_ID, HENDELSE.BESKRIVELSE HENDELSE FROM ") + prefix +
        QStringLiteral("SAK_I_DOKUMENT, ") + prefix + QStringLiteral("LOGISK_DOKUMENT,") + prefix + QStringLiteral("SAK, ") +
        prefix + QStringLiteral("HENDELSE WHERE LOGISK_DOKUMENT.FYSISK_DOKUMENT_NR=") + dokNr +
        QStringLiteral(" AND LOGISK_DOKUMENT.ID=SAK_I_DOKUMENT.LOGISK_DOKUMENT_ID AND SAK_I_DOKUMENT.SAK_ID=SAK.ID(+) "
                       "AND SAK.ID_Hendelse = HENDELSE.ID(+)")));
    saker->First();
    if (saker->IsEmpty())
        throw Exception(ToparkFantIkkeSakerText);
    int sakId = int(saker->FieldByName(QStringLiteral("SAK_ID"))->AsInteger());
    // Stepping once shows whether there is a second case. If there is, the data set goes back to
    // the first row before the user is asked.
    saker->Next();
    if (!saker->Eof()) {
        saker->First();
        // The wait display is turned off before the user has to answer.
        wait.UnexpectedTurnOff();
        if (!ToparkVelgFraDatasett(saker.get(), ToparkVelgSakTitle))
            throw Exception(ToparkValgAvSakAvbruttText);
        // Relies on the chooser leaving the data set on the chosen row.
        sakId = int(saker->FieldByName(QStringLiteral("SAK_ID"))->AsInteger());
    }
    saker.reset();
    ToparkVisDokumenterForSak(sakId, fDBServices, table);
}

// Builds a list of the case's documents and opens it in the application's browser. The schema is
// required here because each table name in the statement is qualified with it.
void ToparkVisDokumenterForSak(int sakId, const QivRef<IQivDBServices>& dbServices, TQivMetaData_Table* table)
{
    QIV_ASSERT(table != nullptr);
    const QString schema = table->SchemaName();
    if (schema.isEmpty())
        QivRaiseInternalError(QStringLiteral("Behøver Skjemanavn i metabasen for tabellen:") + table->DisplayName(),
                              QStringLiteral("VisDokumenterForSak"));
    const QString sak = QString::number(sakId);
    const QString sql = QStringLiteral("SELECT FYSISK_DOKUMENT.DOKNR FROM ") + schema + QStringLiteral(".SAK_I_DOKUMENT, ") +
                        schema + QStringLiteral(".LOGISK_DOKUMENT, ") + schema + QStringLiteral(".FYSISK_DOKUMENT ") +
                        QStringLiteral("WHERE FYSISK_DOKUMENT.DOKNR=LOGISK_DOKUMENT.FYSISK_DOKUMENT_NR AND "
                                       "LOGISK_DOKUMENT.ID=SAK_I_DOKUMENT.LOGISK_DOKUMENT_ID AND SAK_I_DOKUMENT.SAK_ID =") +
                        sak;
    QString caption = QStringLiteral("Dokumenter vedrørende sak ") + sak;
    // The services serve only to enrich the caption. Without them, or without a description, it
    // ends at the number; with both, case 12 described as Brann reads "Dokumenter vedrørende sak
    // 12  (Brann)".
    if (dbServices) {
        const QString beskrivelse = dbServices->SelectString(
            QStringLiteral("SELECT beskrivelse from ") + schema + QStringLiteral(".hendelse, ") + schema +
                QStringLiteral(".sak where sak.ID_HENDELSE = hendelse.ID and sak.id=") + sak,
            QString());
        if (!beskrivelse.isEmpty())
            caption += QStringLiteral("  (") + beskrivelse + QLatin1Char(')');
    }
    QivRef<IQivDBList> list = TQivSimpleQueryDBList::CreateForCustomSQLQuery(table->ID(), sql, caption);
    QivRef<IQIVApplication> application = ToparkDokumentApplication();
    QIV_ASSERT(application != nullptr);
    QivRef<IQIVMetaController> controller = application->MetaController();
    QIV_ASSERT(controller != nullptr);
    controller->BrowseList(list);
}

// --- The count of documents and pages ------------------------------------------------------------

TOperation_TellFysiskeDokumenterOgSider::TOperation_TellFysiskeDokumenterOgSider(
    const QivRef<IQivDBServices>& i_dbServices)
    : fDBServices(i_dbServices)
{
    QIV_ASSERT(i_dbServices != nullptr);
}

void TOperation_TellFysiskeDokumenterOgSider::Execute(const QivRef<IQivOperationArguments>& i_arguments)
{
    // A new job each time, because Run asserts that its list of numbers read is still empty.
    TOperationJob_TellFysiskeDokumenterOgSider job(fDBServices, i_arguments);
    job.Run();
}

TOperationJob_TellFysiskeDokumenterOgSider::TOperationJob_TellFysiskeDokumenterOgSider(
    const QivRef<IQivDBServices>& i_dbServices, const QivRef<IQivOperationArguments>& i_arguments)
    : fDBServices(i_dbServices), fArguments(i_arguments), fPakke(std::make_unique<TTopark>())
{
    QIV_ASSERT(i_dbServices != nullptr);
    // The package calls made in Run go over this connection, so it has to be assigned before then.
    i_dbServices->AssignConnectionTo(fPakke.get());
}

// Defined where TTopark is a complete type, which the unique_ptr needs in order to delete it.
TOperationJob_TellFysiskeDokumenterOgSider::~TOperationJob_TellFysiskeDokumenterOgSider() = default;

// Removes duplicates from the selection, counts pages document by document in the task window, and
// shows the totals only if the work was completed. An empty selection runs no round of the loop
// and shows 0 and 0.
void TOperationJob_TellFysiskeDokumenterOgSider::Run()
{
    QIV_ASSERT(fArguments != nullptr);
    QIV_ASSERT(fDokNrLest.isEmpty());
    QivRef<IQivTableObjectIterator> iterator = Documents(fArguments);
    QIV_ASSERT(iterator != nullptr);
    fAntallFysiskeDokumenter = 0;
    fAntallSider = 0;
    // The selection's documents, each once; their pages are counted on the runner.
    QList<int> dokumenter;
    for (iterator->First(); !iterator->GetEOF(); iterator->Next()) {
        const QString dokNr = iterator->GetID();
        // fDokNrLest is kept sorted as text for the binary search. For "7", "12", "7" it becomes
        // "12", "7", and the third entry is found and passed over, leaving two documents.
        const auto at = std::lower_bound(fDokNrLest.begin(), fDokNrLest.end(), dokNr);
        if (at != fDokNrLest.end() && *at == dokNr)
            continue;
        // Converted before the number is noted as read; an invalid one ends the run here, before
        // any pages are counted.
        dokumenter << DokNrOf(dokNr);
        fDokNrLest.insert(at, dokNr);
    }
    TOracleSession* session = nullptr;
    // Stays null when the services are of another kind, and the request then goes out without a
    // session.
    if (auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(fDBServices))
        session = doa->GetSession();
    TQivTaskWindowRequest request;
    request.Caption = ToparkTellerCaption;
    request.Message = ToparkTellerMessage.arg(dokumenter.size());
    request.Session = session;
    int sider = 0;
    // Captures dokumenter and sider by reference, so the work must be over when ExecuteForm
    // returns. The outcome and the sum are read right after that call.
    request.Work = [&](TQivTaskContext& ctx) {
        for (int i = 0; i < dokumenter.size(); ++i) {
            ctx.ThrowIfCanceled();
            // A document without a page count has no pages to count.
            const QVariant antall = fPakke->BeregnAntallSider(dokumenter.at(i));
            if (!antall.isNull())
                sider += antall.toInt();
            // Reported after each document, so four documents give 25, 50, 75 and 100 percent.
            ctx.Progress(100.0 * (i + 1) / dokumenter.size(),
                         QStringLiteral("%1 av %2 dokumenter").arg(i + 1).arg(dokumenter.size()));
        }
    };
    QivInteraction().ExecuteForm(request);
    // A failure is thrown again as it was, unless the user had asked for a stop. A stop, or any
    // other end than done, becomes an abort, so a partial sum is not presented as the total.
    const TQivTaskOutcome outcome = request.Outcome;
    if (outcome.State == TQivTaskOutcome::tsFailed && outcome.Exception && !outcome.StopRequested)
        std::rethrow_exception(outcome.Exception);
    if (outcome.State != TQivTaskOutcome::tsDone || outcome.StopRequested)
        QivAbort();
    // Filled in only after complete work; until then both fields keep the zeros set at the start.
    fAntallFysiskeDokumenter = int(dokumenter.size());
    fAntallSider = sider;
    QivTell(ToparkTellingText(fAntallFysiskeDokumenter, fAntallSider));
}
