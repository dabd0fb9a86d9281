// The archive's document viewer stepping through 500 documents of a search, against the same
// statements with the same values run alone through the layer in the same process. On "Dokument"
// a step shows one document with its page count, its logical documents and the five record lists
// under the current one (the cases and the page list are read when their tab shows), compared
// with every statement of the document (the cases' six and the page list too); on "Saker" a step
// shows the cases with their five lists as well, compared with the same statements. The two sides
// take turns step by step. Prints the ratios of the totals and the 95th percentile of one step.
#include "Bench.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/Fra_ObjectViewer.h"
#include "meta/QIV_DoaMetaController.h"
#include "platform/oracle/OracleQuery.h"
#include "shell/QIVF_DMain.h"
#include "support/KolvaneTestDb.h"
#include "topark/widgets/V_Topark_Dokument.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <algorithm>
#include <tuple>
#include <stdexcept>

namespace {

// Steps for each of the two tabs, not for the whole run.
constexpr int kSteps = 500;

// Answers for the user while the viewer runs. A message is kept and answered with its cancel
// choice, and questions are declined, so nothing waits for a click. Unlike TBenchNoUser it lets a
// form through, but only one that asks nothing.
class TNoUser : public TInterfacedObject, public IQivInteraction {
public:
    TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) override
    {
        Messages << ARequest.Text;
        return {ARequest.CancelIndex, false};
    }
    bool InputText(const QString&, const QString&, QString&, bool) override { return false; }
    bool ChooseFromList(const QString&, const QString&, const QStringList&, int&) override { return false; }
    // ShowForm is not reached when the form would ask something, and the caller then gets false.
    bool ExecuteForm(TQivFormRequest& ARequest) override { return ARequest.AsksNothing() && ARequest.ShowForm(); }
    QStringList Messages;
};

// The browser the viewer is set in. It has no neighbours to go to, since the benchmark chooses the
// documents itself; what it gives is the services, so that the viewer reads on the session the
// lone statements use.
class TBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser {
public:
    explicit TBrowser(QivRef<IQivDBServices> AServices) : fServices(std::move(AServices)) {}
    bool GotoNextObject(bool) override { return false; }
    bool GotoPreviousObject(bool) override { return false; }
    void BrowseObjects(const QStringList&) override {}
    QivRef<IQivDBServices> GetDBServices() override { return fServices; }

private:
    QivRef<IQivDBServices> fServices;
};

// The statements of one step, with the values the viewer binds, run one after the other (with the
// page list or without).
qint64 StatementsAlone(TOracleSession* ASession, int ADokNr, int ATableId, bool APages = true)
{
    // Counts the rows of all statements. A document with a logical document and a case costs 15
    // statements, or 14 without the page list; where a level is missing, the ones below it are not
    // run.
    qint64 rows = 0;
    // Runs one statement to its last row and answers the first row's values in column order, or an
    // empty list when there is none. The callers use that both to test whether something was found
    // and to get the key for the next level.
    const auto run = [&](const QString& ASql, const QList<QPair<QString, QVariant>>& AValues) {
        TOracleQuery q;
        q.SetSession(ASession);
        q.SetSQL(ASql);
        for (const auto& [name, value] : AValues) {
            // Declared before it gets its value, and as an integer, which suits the values bound
            // here.
            q.DeclareVariable(name, otInteger);
            q.SetVariable(name, value);
        }
        q.Execute();
        QVariantList first;
        for (; !q.Eof(); q.Next()) {
            // Only the first row's fields are read; later rows are fetched and counted.
            if (first.isEmpty())
                for (int c = 0; c < q.FieldCount(); ++c)
                    first << q.Field(c);
            ++rows;
        }
        return first;
    };
    // The outer join, written (+), keeps a document that lies in no folder. Only the emptiness of
    // the answer is used.
    const QVariantList fysisk = run(QStringLiteral("select FYSISK_DOKUMENT.ROWID, FYSISK_DOKUMENT.*, mappe.navn mappe_navn from "
                                                   "FYSISK_DOKUMENT, mappe where DOKNR=:DOKNR and id_mappe=mappe.id(+)"),
                                    {{QStringLiteral("DOKNR"), ADokNr}});
    run(QStringLiteral("select topark.beregn_antall_sider(:DOKNR) from dual"), {{QStringLiteral("DOKNR"), ADokNr}});
    if (APages)
        run(QStringLiteral("select * from (SELECT fil.mediafil_id, qiv_felles.mediagruppe_sidenr(fil.mediagruppe_enhets_id) "
                       "sidenr, null Format, qiv_felles.getOrdImageBFilename(fil.icon_representation) DOKUMENTKOPI_FRIMERKE, "
                       "fil_storrelse contentlength FROM qiv_felles.media_fil fil, qiv_felles.mediagruppe_eksterntobjekt "
                       "where mediagruppe_eksterntobjekt.mediagruppe_enhets_id = fil.mediagruppe_enhets_id and "
                       "mediagruppe_eksterntobjekt.tabell_id_beskrivelse=:tabell_id and "
                       "mediagruppe_eksterntobjekt.rad_id_beskrivelse=:doknr) where contentlength > 0 order by sidenr, format"),
        {{QStringLiteral("TABELL_ID"), ATableId}, {QStringLiteral("DOKNR"), ADokNr}});
    if (fysisk.isEmpty())
        return rows;
    // Ordered by date, so the first row is the oldest logical document, and the lists below are
    // read for that one.
    const QVariantList logisk = run(
        QStringLiteral("select LOGISK_DOKUMENT.ROWID, LOGISK_DOKUMENT.*, dokumenttype.beskrivelse dokumenttypebeskrivelse from "
                       "LOGISK_DOKUMENT, dokumenttype where logisk_dokument.fysisk_dokument_nr=:fysisk_dokument_nr and "
                       "ID_Dokumenttype=DOKUMENTTYPE.ID(+) order by dato"),
        {{QStringLiteral("FYSISK_DOKUMENT_NR"), ADokNr}});
    if (logisk.isEmpty())
        return rows;
    const QVariant id = logisk.value(0);
    // The lists take two loops because the variable has two names: logisk_dokument in these two,
    // logisk_dokument_id in the three that follow.
    for (const char* sql :
         {"select V_AVSENDER.ROWID, V_AVSENDER.* from V_AVSENDER where logisk_dokument = :logisk_dokument",
          "select V_MOTTAKER.ROWID, V_MOTTAKER.* from V_MOTTAKER where logisk_dokument = :logisk_dokument"})
        run(QString::fromLatin1(sql), {{QStringLiteral("LOGISK_DOKUMENT"), id}});
    for (const char* sql :
         {"select journalnr_for_dokument.rowid, journalnr_for_dokument.* from journalnr_for_dokument where logisk_dokument_id = :logisk_dokument_id",
          "select t.ROWID, t.* from V_LOKALITET_FOR_DOKUMENT t where logisk_dokument_id = :logisk_dokument_id",
          "select t.ROWID, t.* from V_KARTSKAP_FOR_DOKUMENT t where logisk_dokument_id = :logisk_dokument_id"})
        run(QString::fromLatin1(sql), {{QStringLiteral("LOGISK_DOKUMENT_ID"), id}});
    const QVariantList sak = run(QStringLiteral("select sak_i_dokument.rowid, sak_i_dokument.* from sak_i_dokument where "
                                                "logisk_dokument_id = :logisk_dokument_id"),
                                 {{QStringLiteral("LOGISK_DOKUMENT_ID"), id}});
    // Without a case there is nothing to bind in the five lists of a case.
    if (sak.isEmpty())
        return rows;
    const QVariant sakId = sak.value(0);
    // Read for the first case only, however many the document has.
    for (const char* sql :
         {"select rowid, sak_i_dokument_id, beskrivelse from tema_for_sak_i_dokument where sak_i_dokument_id = :sak_i_dokument_id",
          "select arkivtype_i_sak_i_dokument.rowid, arkivtype_i_sak_i_dokument.*, arkivtype.beskrivelse from arkivtype_i_sak_i_dokument, "
          "arkivtype where arkivtype.id(+)= arkivtype_i_sak_i_dokument.arkivType_id AND sak_i_dokument_id = :sak_i_dokument_id",
          "select sted_for_sak_i_dokument.rowid, sted_for_sak_i_dokument.*, gnavn, gnr, kommunenavn from sted_for_sak_i_dokument, "
          "admsted1 where admsted1.id_sted(+)= sted_for_sak_i_dokument.id_sted and sak_i_dokument_id = :sak_i_dokument_id order by "
          "kommunenavn, gnavn, gnr",
          "select t.rowid, t.sak_i_dokument_id, t.signatur, t.museumsnr_fra, t.v_MUSEUMSNR_TIL from v_gjenstand_i_sak_i_dokument t "
          "where sak_i_dokument_id = :sak_i_dokument_id",
          "select t.rowid, m.navn, t.* from mappe_for_sak_i_dokument t, mappe m where sak_i_dokument_id = :sak_i_dokument_id and "
          "t.id_mappe=m.id order by m.navn"})
        run(QString::fromUtf8(sql), {{QStringLiteral("SAK_I_DOKUMENT_ID"), sakId}});
    return rows;
}

} // namespace

KOLVANE_BENCH(dokumentviser_500_steps)
{
    auto user = std::make_shared<TNoUser>();
    // The interaction in use before is kept so that it can be put back at the end.
    QivRef<IQivInteraction> previous = QivSetInteraction(user);
    const auto logon = KolvaneTest::MainUser();
    // The arguments have the form of a command line: the program's name first, and the logon as
    // one argument, user/password@database.
    if (!QivCreateMainDataModule({QStringLiteral("kolvane"), QStringLiteral("-u"),
                                  logon.user + u'/' + logon.password + u'@' + logon.database, QStringLiteral("-a"),
                                  QStringLiteral("3")}))
        throw std::runtime_error("the main data module did not start");
    {
        // The block this opens makes the viewer, the browser and the services go away before the
        // main data module is freed below.
        QivRef<IQivDBServices> services = QIVFdmMain->OracleDBServices()->Clone();
        // The lone statements name most tables without a schema, such as FYSISK_DOKUMENT, so this
        // must be set before they run.
        Supports<IQivOracleDBServices>(services)->SetCurrentSchema(QStringLiteral("TOPARK"));
        auto browser = std::make_shared<TBrowser>(services);
        // Created without a parent widget, so the unique_ptr is its owner. The table id 301 is
        // also what StatementsAlone gets, so that both look for pages under the same table.
        std::unique_ptr<TQIVV_Topark_Dokument> viewer(
            TQivObjectViewerFrame::Create<TQIVV_Topark_Dokument>(nullptr, QIVFdmMain->TheMetaController, 301));
        viewer->resize(1200, 800);
        viewer->SetBrowser(browser);
        QStringList ids;
        {
            TOracleQuery q;
            services->AssignConnectionTo(&q);
            q.SetSQL(QStringLiteral("select doknr from topark.fysisk_dokument order by doknr"));
            for (q.Execute(); !q.Eof(); q.Next())
                ids << q.FieldAsString(0);
        }
        // Without documents, first() and the remainder by ids.size() below would have nothing to
        // work on.
        if (ids.isEmpty())
            throw std::runtime_error("no documents");
        auto doa = Supports<IQivOracleDOADBServices>(services);
        // The session of the viewer's own services, so both sides use one connection and its
        // warmed state.
        TOracleSession* session = doa->GetSession();
        // Once through both, so that neither pays for the first statements.
        viewer->ViewObject(ids.first(), nullptr);
        StatementsAlone(session, ids.first().toInt(), 301);

        // The tab showing, and whether the statements alone read the page list.
        for (const auto& [tab, name, pages] : {std::tuple{viewer->tsDokument, "Dokument", true},
                                               std::tuple{viewer->tsSaker, "Saker", false}}) {
            // Changed before the clock starts, so what the tab loads on showing is not part of a
            // step.
            viewer->pcSider->setCurrentWidget(tab);
            // A step of the viewer and the same step's statements alone take turns, so that a change
            // in the machine's load falls on both sides alike.
            QVector<qint64> steps;
            qint64 viewerNs = 0, aloneNs = 0, rows = 0;
            for (int i = 0; i < kSteps; ++i) {
                QElapsedTimer t;
                t.start();
                // Starts again from the first document when there are fewer than 500: with 120,
                // step 250 shows number 250 % 120 = 10. Both sides use the same index, so they
                // read the same document.
                viewer->ViewObject(ids.at(i % ids.size()), nullptr);
                steps << t.nsecsElapsed();
                viewerNs += steps.last();
                // Restarted so that the viewer's time does not run into that of the statements.
                t.restart();
                rows += StatementsAlone(session, ids.at(i % ids.size()).toInt(), 301, pages);
                aloneNs += t.nsecsElapsed();
            }
            // The total is summed already, so the order of the steps is free to change.
            std::sort(steps.begin(), steps.end());
            // With 500 steps this is index 475 of the sorted times, with 24 steps after it.
            const double p95 = steps.at(int(steps.size() * 0.95)) / 1e6;
            out << "dokumentviser (\"" << name << "\"): " << kSteps << " steps, viewer " << viewerNs / 1e6
                << " ms, statements alone " << aloneNs / 1e6 << " ms (" << rows << " rows), ratio "
                << double(viewerNs) / double(qMax<qint64>(1, aloneNs)) << ", 95th percentile step " << p95
                << " ms (aim: ratio <= 1.0, step < 150 ms)\n";
        }
        // Ends the transaction without keeping anything the run may have changed.
        services->Rollback();
        // The viewer lets go of the browser while both still exist.
        viewer->SetBrowser(nullptr);
    }
    QivFreeMainDataModule();
    QivSetInteraction(previous);
    // Checked last, so the module is freed and the former interaction is back before this throws.
    // A message the viewer showed fails the benchmark even though the times were printed.
    if (!user->Messages.isEmpty())
        throw std::runtime_error(user->Messages.join(QStringLiteral(" | ")).toStdString());
}
