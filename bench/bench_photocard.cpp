// The photo card search with its docked card stepped through 1,000 cards, as a photo archivist
// pages through a result with "Neste": each step moves the grid's focus and shows the card in the
// viewer (the card, its users, linked rows, mini picture and media group units), painted once.
// Against it: the statements each step ran, recorded by the layer, run again alone in the same
// process on a session of their own through the layer's query, every row read. Prints the ratio
// of the totals and the 95th percentile of the step times (aim: at most 1.5, under 50 ms).
#include "Bench.h"

#include "basis/QIV_Interaction.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "forms/widgets/Fra_ObjectViewer.h"
#include "meta/QIV_DoaMetaController.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/U_FotoStaticViewers.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace {

// The focus must move this many times; a result that ends earlier makes the benchmark throw.
constexpr int kSteps = 1000;

// One recorded statement run again through the layer's query, every value of every row taken.
void RunAlone(TOracleQuery& AQuery, const TOracleLoggedStatement& AStatement)
{
    // One query object serves all the statements, so the variables of the one before must go
    // first.
    AQuery.DeleteVariables();
    AQuery.SetSQL(AStatement.sql);
    for (int i = 0; i < AStatement.names.size(); ++i) {
        // A variable without a recorded type is declared as a string.
        AQuery.DeclareVariable(AStatement.names[i], AStatement.types.value(i, otString));
        AQuery.SetVariable(AStatement.names[i], AStatement.values.value(i));
    }
    AQuery.Execute();
    // Reading each field makes the comparison include fetching the values and not just executing
    // the statement.
    for (; !AQuery.Eof(); AQuery.Next())
        for (int f = 0; f < AQuery.FieldCount(); ++f)
            (void)AQuery.Field(f);
}

// Takes its own copy, since it sorts: the caller's step times must stay in step order for the
// blocks of 100.
qint64 Percentile95(QVector<qint64> ANs)
{
    std::sort(ANs.begin(), ANs.end());
    // For 1,000 steps the index is 950, the 951st shortest time. An empty list gives 0.
    return ANs.isEmpty() ? 0 : ANs.at(qMin(ANs.size() - 1, int(ANs.size() * 0.95)));
}

} // namespace

KOLVANE_BENCH(photocard_viewer_stepped_through_a_result)
{
    // What this user collects in Messages is checked at the end, and any message fails the
    // benchmark.
    auto user = std::make_shared<TBenchNoUser>();
    QivRef<IQivInteraction> previous = QivSetInteraction(user);
    const auto logon = KolvaneTest::MainUser();
    if (!QivCreateMainDataModule({QStringLiteral("kolvane"), QStringLiteral("-u"),
                                  logon.user + u'/' + logon.password + u'@' + logon.database, QStringLiteral("-a"),
                                  QStringLiteral("1")}))
        throw std::runtime_error("the main data module did not start");
    QivStaticLinkFotoViewers();
    QivRegisterLinkedPackages();
    TQIV_MetaController* controller = QIVFdmMain->TheMetaController;
    TQivMetaData_Table* cards = controller->MetaData()->FindTableByID(101);
    QVector<qint64> stepNs, aloneNs;
    int statements = 0;
    // Time summed over all steps: moving the focus, showing the card, then handling the pending
    // events.
    qint64 partNs[3] = {0, 0, 0};
    {
        TfrmObjektRedigering* form =
            TfrmObjektRedigering::BrowseTable(controller, std::make_shared<TQivBrowseTableArguments>(cards, nullptr));
        // The steps are meant to include painting, which needs a window that is really on the
        // screen.
        if (!QTest::qWaitForWindowExposed(form))
            throw std::runtime_error("the search form was not shown");
        TQivMetaData_Field* field = cards->MustFindFieldByName(QStringLiteral("FILNAVN"));
        QivRef<IQivInspectorRow> row =
            form->QueryInspector()->FindRowByNodeAndField(form->Query()->Builder()->GetRootNode(), field, false);
        if (!row)
            throw std::runtime_error("the search layout has no row for the file name");
        row->SetSearchText(QStringLiteral("%"));
        form->acExecuteSearch->trigger();
        // The search finishes through the event loop, so events are handled until the form no
        // longer reports it as running.
        while (form->Searching())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QivRef<IQIVObjectViewer> viewer = form->ObjectViewer();
        auto* frame = viewer ? qobject_cast<TQivObjectViewerFrame*>(viewer->GetControl()) : nullptr;
        if (!frame || frame->ClassName() != QStringLiteral("TQIVVFotoark1"))
            throw std::runtime_error("the photo card viewer is not docked in the search form");
        TOracleSession* session = form->OracleDataSet1->Session();
        auto log = std::make_shared<TOracleStatementLog>();
        // A session of its own keeps the repeated statements out of the form's session and out of
        // its log.
        std::unique_ptr<TOracleSession> alone = BenchLogOn();
        TOracleQuery query;
        query.SetSession(alone.get());
        // Recorded statements may name tables without a schema; this makes such names resolve in
        // FOTO_SOLGRAN.
        query.SetSQL(QStringLiteral("alter session set current_schema = FOTO_SOLGRAN"));
        query.Execute();
        // Shows the starting card before any log or clock is running, so the first display is not
        // charged to step one.
        form->ViewCurrentObject();
        for (int step = 0; step < kSteps; ++step) {
            log->Clear();
            // Attached for the timed step only and taken off again after it, so the log holds this
            // step's statements and nothing else.
            session->SetStatementLog(log);
            QElapsedTimer t;
            t.start();
            if (!frame->GotoNextObject())
                throw std::runtime_error("the result has fewer cards than the steps");
            // A pending timeout could otherwise fire during processEvents below; the card is shown
            // by the direct call instead.
            form->ChangeNodeTimer->stop();
            const qint64 a = t.nsecsElapsed();
            form->ViewCurrentObject();
            const qint64 b = t.nsecsElapsed();
            // Handles the posted events, painting among them, inside the step's time.
            QCoreApplication::processEvents();
            partNs[0] += a;
            partNs[1] += b - a;
            partNs[2] += t.nsecsElapsed() - b;
            stepNs << t.nsecsElapsed();
            session->SetStatementLog(nullptr);
            const QVector<TOracleLoggedStatement> ran = log->Statements();
            statements += ran.size();
            // The same clock is restarted, so the step's time must already be stored by now.
            t.restart();
            for (const TOracleLoggedStatement& s : ran) {
                try {
                    RunAlone(query, s);
                } catch (const Exception& e) {
                    // Adds the SQL and its values to the message, since the error alone would not
                    // tell which of the recorded statements failed.
                    throw std::runtime_error((e.Message() + QStringLiteral(" | ") + s.sql + QStringLiteral(" | ") +
                                              QVariant(s.values).toStringList().join(u',')).toStdString());
                }
            }
            // One entry per step, at the same index as in stepNs, which the block ratios rely on.
            aloneNs << t.nsecsElapsed();
        }
        // The form uses the controller of the main data module, so it is deleted before that
        // module is freed.
        delete form;
    }
    QivFreeMainDataModule();
    QivSetInteraction(previous);
    if (!user->Messages.isEmpty())
        throw std::runtime_error(user->Messages.join(QStringLiteral(" | ")).toStdString());
    qint64 viewerTotal = 0, aloneTotal = 0;
    for (qint64 ns : stepNs)
        viewerTotal += ns;
    for (qint64 ns : aloneNs)
        aloneTotal += ns;
    const auto ms = [](qint64 ns) { return QString::number(ns / 1e6, 'f', 2); };
    // The same ratio for each block of 100 steps: their spread shows how much of a run's ratio is
    // the machine's own unevenness.
    QVector<double> blocks;
    // With 1,000 steps this gives ten blocks, starting at 0, 100 and so on up to 900; a last block
    // of fewer than 100 would be left out.
    for (int from = 0; from + 100 <= stepNs.size(); from += 100) {
        qint64 viewer = 0, alone = 0;
        for (int i = from; i < from + 100; ++i) {
            viewer += stepNs[i];
            alone += aloneNs[i];
        }
        // At least 1 ns is assumed, so the division cannot be by zero.
        blocks << double(viewer) / double(qMax<qint64>(1, alone));
    }
    // Sorted so that the first, middle and last entries are the lowest, median and highest ratio.
    std::sort(blocks.begin(), blocks.end());
    out << QStringLiteral("   %1 cards stepped through in the docked photo card viewer: %2 ms (%3 statements); the same "
                          "statements alone %4 ms; ratio %5 (aim: at most 1.5); 95th percentile of a step %6 ms "
                          "(aim: under 50 ms)\n")
               .arg(kSteps)
               .arg(ms(viewerTotal))
               .arg(statements)
               .arg(ms(aloneTotal))
               .arg(QString::number(double(viewerTotal) / double(qMax<qint64>(1, aloneTotal)), 'f', 2))
               .arg(ms(Percentile95(stepNs)));
    // With ten blocks the median shown is the entry at index 5, the higher of the two middle ones.
    if (!blocks.isEmpty())
        out << QStringLiteral("   by blocks of 100 steps: median %1, from %2 to %3\n")
                   .arg(QString::number(blocks.at(blocks.size() / 2), 'f', 2), QString::number(blocks.first(), 'f', 2),
                        QString::number(blocks.last(), 'f', 2));
    // The three parts add up to slightly less than the total, because the clock is read once more
    // for the step time.
    out << QStringLiteral("   of it: moving the focus %1 ms, showing the cards %2 ms, painting and what the cards load after %3 ms\n").arg(ms(partNs[0]), ms(partNs[1]), ms(partNs[2]));
}
