// Start-up of the program for the user with 10 000 saved lists: the unit initialisations (logon,
// the two sessions, metadata, the explorer's tree, the viewer packages) and the start-up routine
// up to the main window shown with its navigator groups filled, against the statements that
// start-up itself ran, recorded by the layer and run again by libpq in the same process on
// connections of the same user (their logons included), one for each session start-up used:
// their PostgreSQL text with the values bound as parameters, every value read as text, and each
// PL/SQL block as a call of a routine stored for it beforehand, as a program of the server's
// own would have it.
#include "Bench.h"

#include "basis/QIV_DoaSessionMonitor.h"
#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/widgets/QIVF_Startup.h"
#include "shell/widgets/QIV_ExplorerOutBar.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QTest>
#include <QVarLengthArray>
#include <libpq-fe.h>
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

// The PostgreSQL type a value of this type is declared with where the server must be told it, as
// the layer declares it: its name and its oid.
std::pair<QString, Oid> DeclaredType(TOracleType AType)
{
    switch (AType) {
    case otInteger: return {QStringLiteral("integer"), 23};
    case otFloat: return {QStringLiteral("numeric"), 1700};
    case otDate: return {QStringLiteral("timestamp"), 1114};
    case otBLOB:
    case otLongRaw: return {QStringLiteral("bytea"), 17};
    case otPLSQLBoolean: return {QStringLiteral("boolean"), 16};
    case otCursor: return {QStringLiteral("refcursor"), 1790};
    default: return {QStringLiteral("text"), 25};
    }
}

// The recorded statements as libpq runs them: PostgreSQL text and parameters made beforehand, the
// blocks stored as routines of the schema bench_startup (made again for each recording).
class TLibpqStartup {
public:
    TLibpqStartup(const QVector<TOracleLoggedStatement>& AStatements, const QString& AUser)
    {
        pg_conn* check = BenchLibpqConnect(AUser);
        auto finish = qScopeGuard([check] { PQfinish(check); });
        QString routines = QStringLiteral("DROP SCHEMA IF EXISTS bench_startup CASCADE; CREATE SCHEMA bench_startup; "
                                          "GRANT USAGE ON SCHEMA bench_startup TO PUBLIC;");
        QHash<QString, QString> routineOf;
        for (const TOracleLoggedStatement& logged : AStatements) {
            const TQivBridgeStatement st = TQivSqlBridge::Translate(logged.sql);
            Statement s;
            s.session = logged.session;
            QStringList types;
            QVector<Oid> oids;
            for (const QString& bind : st.binds) {
                const int i = logged.names.indexOf(bind);
                const TOracleType type = i < 0 ? otString : logged.types[i];
                s.params << TOracleQuery::ToParam(i < 0 ? QVariant() : logged.values[i], type, nullptr);
                types << DeclaredType(type).first;
                oids << DeclaredType(type).second;
            }
            if (st.kind == TQivBridgeStatement::Kind::Block) {
                ++Blocks;
                const QString key = st.text + QChar(0x1f) + types.join(QLatin1Char(','));
                QString& name = routineOf[key];
                if (name.isEmpty()) {
                    name = QStringLiteral("bench_startup.blk_%1").arg(routineOf.size());
                    QStringList params;
                    for (int i = 0; i < st.binds.size(); ++i)
                        params << QStringLiteral("INOUT %1 %2").arg(TQivSqlBridge::BindParamName(st.binds[i]), types[i]);
                    QString tag = QStringLiteral("$blk$");
                    while (st.text.contains(tag))
                        tag.insert(tag.size() - 1, QLatin1Char('x'));
                    routines += QStringLiteral("CREATE FUNCTION %1(%2)%3 LANGUAGE plpgsql AS %4\n%5\n%4;")
                                    .arg(name, params.join(QStringLiteral(", ")),
                                         params.isEmpty() ? QStringLiteral(" RETURNS void") : QString(), tag, st.text);
                }
                QStringList args;
                for (int i = 0; i < types.size(); ++i)
                    args << QStringLiteral("$%1::%2").arg(i + 1).arg(types[i]);
                s.sql = QStringLiteral("SELECT * FROM %1(%2)").arg(name, args.join(QStringLiteral(", "))).toUtf8();
            } else if (st.kind == TQivBridgeStatement::Kind::Query || st.kind == TQivBridgeStatement::Kind::Dml
                       || st.kind == TQivBridgeStatement::Kind::Other) {
                s.sql = st.text.toUtf8();
                // Where the server cannot tell a parameter's type from its use, the statement says
                // it, as the layer tells it when the server asks.
                PGresult* r = PQprepare(check, "", s.sql.constData(), int(s.params.size()), nullptr);
                const QByteArray state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                PQclear(r);
                if (state == "42P18" || state == "42P08")
                    for (int i = 0; i < s.params.size(); ++i)
                        if (!s.params[i].typeOid)
                            s.params[i].typeOid = oids[i];
            } else {
                // Transaction control and the schema: each statement here commits by itself, and
                // start-up keeps to its users' schema.
                continue;
            }
            fStatements << s;
        }
        KolvaneTest::AdminExec(routines);
    }
    ~TLibpqStartup() { KolvaneTest::AdminExec(QStringLiteral("DROP SCHEMA IF EXISTS bench_startup CASCADE")); }

    // Runs the statements on connections of the user, logged on here; answers the rows read.
    int Run(const QString& AUser) const
    {
        std::map<quint64, pg_conn*> connections;
        auto finish = qScopeGuard([&] {
            for (auto& c : connections)
                PQfinish(c.second);
        });
        int rows = 0;
        for (const Statement& s : fStatements) {
            pg_conn*& c = connections[s.session];
            if (!c)
                c = BenchLibpqConnect(AUser);
            QVarLengthArray<const char*, 8> values;
            QVarLengthArray<int, 8> lengths, formats;
            QVarLengthArray<Oid, 8> types;
            for (const TOracleParam& p : s.params) {
                values << (p.isNull ? nullptr : p.value.constData());
                lengths << int(p.value.size());
                formats << (p.binary ? 1 : 0);
                types << p.typeOid;
            }
            PGresult* r = PQexecParams(c, s.sql.constData(), int(s.params.size()), types.data(), values.data(),
                                       lengths.data(), formats.data(), 0);
            // What failed at start-up fails here too.
            if (PQresultStatus(r) == PGRES_TUPLES_OK) {
                BenchReadAsText(r);
                rows += PQntuples(r);
            }
            PQclear(r);
        }
        Connections = int(connections.size());
        return rows;
    }
    int Count() const { return int(fStatements.size()); }
    int Blocks = 0;
    mutable int Connections = 0;

private:
    struct Statement {
        quint64 session = 0;
        QByteArray sql;
        QVector<TOracleParam> params;
    };
    QVector<Statement> fStatements;
};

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

    // One warm-up of each, which gives the peak memory, then the best of five, taken in turn.
    // libpq runs what the start-up before it ran.
    qint64 startupNs = -1, libpqNs = -1;
    long startupKiB = 0, libpqKiB = 0;
    TStartup last;
    int rows = 0, statements = 0, blocks = 0, connections = 0;
    for (int run = 0; run < 6; ++run) {
        if (run == 0)
            BenchResetPeakRss();
        long before = BenchCurrentRssKiB();
        last = StartUp(arguments, *user);
        if (run == 0)
            startupKiB = BenchPeakRssKiB() - before;
        if (last.statements.isEmpty())
            throw std::runtime_error("start-up ran no statement through a recorded session");
        const TLibpqStartup libpq(last.statements, logon.user);
        if (run == 0)
            BenchResetPeakRss();
        before = BenchCurrentRssKiB();
        QElapsedTimer t;
        t.start();
        rows = libpq.Run(logon.user);
        const qint64 ns = t.nsecsElapsed();
        if (run == 0)
            libpqKiB = BenchPeakRssKiB() - before;
        statements = libpq.Count();
        blocks = libpq.Blocks;
        connections = libpq.Connections;
        if (run > 0) {
            startupNs = startupNs < 0 ? last.ns : qMin(startupNs, last.ns);
            libpqNs = libpqNs < 0 ? ns : qMin(libpqNs, ns);
        }
    }
    if (last.groups < 3 || last.items == 0)
        throw std::runtime_error("the navigator was not filled");
    out << QStringLiteral("   start-up of a user with 10 000 lists to the main window with %1 navigator groups of %2 "
                          "items: %3 ms; its %4 statements (%5 blocks) by libpq on %6 connections (%7 rows), logons "
                          "included: %8 ms; ratio %9 (aim: at most 2); peak memory +%10 MiB, libpq's +%11 MiB\n")
               .arg(last.groups)
               .arg(last.items)
               .arg(startupNs / 1e6, 0, 'f', 1)
               .arg(statements)
               .arg(blocks)
               .arg(connections)
               .arg(rows)
               .arg(libpqNs / 1e6, 0, 'f', 1)
               .arg(double(startupNs) / double(libpqNs), 0, 'f', 2)
               .arg(startupKiB / 1024.0, 0, 'f', 1)
               .arg(libpqKiB / 1024.0, 0, 'f', 1);
}
