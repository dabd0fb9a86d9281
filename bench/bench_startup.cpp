// Start-up of the program for the user with 10 000 saved lists: the unit initialisations (logon,
// the two sessions, metadata, the explorer's tree, the viewer packages) and the start-up routine
// up to the main window shown with its navigator groups filled, against the statements that
// start-up itself ran, recorded by the layer and run again alone through the layer on sessions
// of the same user (their logons included) in the same process.
#include "Bench.h"

#include "basis/QIV_DoaSessionMonitor.h"
#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIVF_FMain.h"
#include "shell/QIVF_Startup.h"
#include "shell/QIV_ExplorerOutBar.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// Start-up must ask and tell nothing here: whatever it shows is answered as closed and ends the
// benchmark with its text.
class TSilentUser : public TInterfacedObject, public IQivInteraction {
public:
    TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) override
    {
        Shown << ARequest.Text;
        return {ARequest.CancelIndex, false};
    }
    bool InputText(const QString&, const QString& APrompt, QString&, bool) override
    {
        Shown << APrompt;
        return false;
    }
    bool ChooseFromList(const QString&, const QString& APrompt, const QStringList&, int&) override
    {
        Shown << APrompt;
        return false;
    }
    bool ExecuteForm(TQivFormRequest&) override
    {
        Shown << QStringLiteral("(a form)");
        return false;
    }
    QStringList Shown;
};

struct TStartup {
    qint64 ns = 0;
    int groups = 0;
    int items = 0;
    QVector<TOracleLoggedStatement> statements;
};

// The program's start-up up to the main window shown with its navigator filled, then its end.
TStartup StartUp(const QStringList& AArguments, TSilentUser& AUser)
{
    TStartup result;
    // As in a program that starts: the session monitor listens for no database yet.
    QivDoaSessionMonitor()->StopListeners();
    auto log = std::make_shared<TOracleStatementLog>();
    TOracleSession::SetStatementLogOfNewSessions(log);
    TQivUnitSequence units;
    QElapsedTimer clock;
    clock.start();
    try {
        QivAddProgramUnits(units, AArguments);
        if (!units.Initialize())
            throw std::runtime_error("start-up halted");
        TFormMain* main = QivCreateMainWindow();
        if (!QTest::qWaitForWindowExposed(main))
            throw std::runtime_error("the main window was not shown");
        // Its first layout and paint.
        QCoreApplication::processEvents();
        result.ns = clock.nsecsElapsed();
        TQivDirectoryDCOutBar* bar = main->QivDirectoryDCOutBar;
        result.groups = bar->GroupCount();
        for (int i = 0; i < bar->GroupCount(); ++i)
            result.items += bar->Group(i)->ListModel()->rowCount();
    } catch (...) {
        TOracleSession::SetStatementLogOfNewSessions(nullptr);
        units.Finalize();
        throw;
    }
    TOracleSession::SetStatementLogOfNewSessions(nullptr);
    units.Finalize();
    if (!AUser.Shown.isEmpty())
        throw std::runtime_error(("start-up showed: " + AUser.Shown.join(QStringLiteral(" | "))).toStdString());
    result.statements = log->Statements();
    return result;
}

// The recorded statements again, each on a session of its own standing for the one it ran on,
// every row and column read. Answers the rows read.
int RunAlone(const QVector<TOracleLoggedStatement>& AStatements, const KolvaneTest::Logon& ALogon)
{
    std::map<quint64, std::unique_ptr<TOracleSession>> sessions;
    int rows = 0;
    for (const TOracleLoggedStatement& statement : AStatements) {
        std::unique_ptr<TOracleSession>& session = sessions[statement.session];
        if (!session) {
            session = std::make_unique<TOracleSession>();
            session->SetLogonUsername(ALogon.user);
            session->SetLogonPassword(ALogon.password);
            session->SetLogonDatabase(ALogon.database);
            session->LogOn();
        }
        TOracleQuery q;
        q.SetSession(session.get());
        q.SetSQL(statement.sql);
        for (int i = 0; i < statement.names.size(); ++i) {
            q.DeclareVariable(statement.names[i], statement.types[i]);
            q.SetVariable(statement.names[i], statement.values[i]);
        }
        try {
            for (q.Execute(); !q.Eof(); q.Next()) {
                for (int c = 0; c < q.FieldCount(); ++c)
                    (void)q.Field(c);
                ++rows;
            }
        } catch (const EOracleError&) {
            // What failed at start-up fails here too.
        }
    }
    return rows;
}

} // namespace

KOLVANE_BENCH(startup)
{
    BenchEnsureListUser();
    const auto logon = KolvaneTest::User(QStringLiteral("kolvane_yting"));
    const QStringList arguments = {QStringLiteral("kolvane"), QStringLiteral("-u"),
                                   logon.user + QLatin1Char('/') + logon.password + QLatin1Char('@') + logon.database,
                                   QStringLiteral("-a"), QStringLiteral("1")};
    const auto user = std::make_shared<TSilentUser>();
    const QivRef<IQivInteraction> previous = QivSetInteraction(user);
    auto restore = qScopeGuard([&] { QivSetInteraction(previous); });

    // One warm-up of each, then the best of five, taken in turn.
    BenchResetPeakRss();
    const long before = BenchCurrentRssKiB();
    qint64 startupNs = -1, aloneNs = -1;
    TStartup last;
    int rows = 0;
    for (int run = 0; run < 6; ++run) {
        last = StartUp(arguments, *user);
        if (last.statements.isEmpty())
            throw std::runtime_error("start-up ran no statement through a recorded session");
        QElapsedTimer t;
        t.start();
        rows = RunAlone(last.statements, logon);
        const qint64 alone = t.nsecsElapsed();
        if (run > 0) {
            startupNs = startupNs < 0 ? last.ns : qMin(startupNs, last.ns);
            aloneNs = aloneNs < 0 ? alone : qMin(aloneNs, alone);
        }
    }
    if (last.groups < 3 || last.items == 0)
        throw std::runtime_error("the navigator was not filled");
    QSet<quint64> sessions;
    for (const TOracleLoggedStatement& s : last.statements)
        sessions.insert(s.session);
    out << QStringLiteral("   start-up of a user with 10 000 lists to the main window with %1 navigator groups of %2 "
                          "items: %3 ms; its %4 statements on %5 sessions (%6 rows) alone, logons included: %7 ms; "
                          "ratio %8 (aim: at most 2), peak %9 MiB over %10 MiB\n")
               .arg(last.groups)
               .arg(last.items)
               .arg(startupNs / 1e6, 0, 'f', 1)
               .arg(last.statements.size())
               .arg(sessions.size())
               .arg(rows)
               .arg(aloneNs / 1e6, 0, 'f', 1)
               .arg(double(startupNs) / double(aloneNs), 0, 'f', 2)
               .arg((BenchPeakRssKiB() - before) / 1024.0, 0, 'f', 1)
               .arg(before / 1024.0, 0, 'f', 1);
}
