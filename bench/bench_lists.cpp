// The saved lists of a user with 10 000 lists in 500 directories: the explorer's "Utvalg" tree
// loaded down to the directory of 1 000 lists (root, top directories, the home directory, the
// project directory, and the 1 000 list nodes), against the same rows fetched by libpq in the same
// process with prepared statements, every value read as text.
#include "Bench.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"
#include "shell/QIV_ExplorerDBObjects.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <libpq-fe.h>
#include <stdexcept>
#include <vector>

namespace {

TQivDirectoryObject* SubDirectory(TQivDirectoryObject* ADirectory, const QString& ACaption)
{
    for (int i = 0; i < ADirectory->CountDirectories(); ++i)
        if (ADirectory->Directory(i)->Caption() == ACaption)
            return ADirectory->Directory(i);
    throw std::runtime_error(("no directory " + ACaption).toStdString());
}

// The tree as a viewer opens it: root, "Utvalg", the home directory, "Prosjekt 01", and the
// content of "Tusen lister". Answers the number of list nodes made.
int OpenTree(TQIV_MetaController* AController, TOracleSession* ASession)
{
    TQivDirectoryController controller;
    controller.SetRoot(new TQivDBRootDirectoryObject(AController, ASession));
    TQivDBRootDirectoryObject* root = static_cast<TQivDBRootDirectoryObject*>(controller.Root());
    TQivDirectoryObject* selection = root->SelectionRoot();
    TQivDirectoryObject* home = SubDirectory(selection, QStringLiteral("Ytingsmåling"));
    TQivDirectoryObject* project = SubDirectory(home, QStringLiteral("Prosjekt 01"));
    TQivDirectoryObject* big = SubDirectory(project, QStringLiteral("Tusen lister"));
    return big->CountContent();
}

// libpq's statements for the same rows, each with its directory's id (-1: none), prepared once on
// the connection as a program that opens the tree again would keep them.
class TLibpqTree {
public:
    TLibpqTree(pg_conn* AConn, int AHome, int AProject, int ABig) : fConn(AConn)
    {
        const QString dirs = QStringLiteral(
            "select katalog_id, forelder_id, namn, usr, gruppe_id, modus, ekspandert, katalogtype, oppretta, endra ");
        const QString lists = QStringLiteral(
            "select liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar, snarvegtype, "
            "snarveg_til_liste_id, snarveg_til_katalog_id, oppretta, endra, brukardata from lister__liste ");
        const struct {
            QString sql;
            int id;
        } steps[] = {
            {dirs + QStringLiteral("from lister__rotkatalogar order by forelder_id desc"), -1},
            {lists + QStringLiteral("where katalog_id = :id order by liste_id desc"), 0},
            {dirs + QStringLiteral("from lister__katalog where forelder_id = :id order by forelder_id desc"), AHome},
            {dirs + QStringLiteral("from lister__katalog where forelder_id = :id order by forelder_id desc"), AProject},
            {lists + QStringLiteral("where katalog_id = :id order by liste_id desc"), ABig},
            {QStringLiteral("select item_id rapport_id, folder_id katalog_id, item_name namn, skjema_navn, tabell_navn, "
                            "usr, modus, gruppe_id from rapporter__rapport where folder_id = :id order by item_name desc"),
             ABig},
        };
        for (const auto& step : steps) {
            const QByteArray name = "tree_" + QByteArray::number(fSteps.size());
            PGresult* r = PQprepare(fConn, name.constData(), TQivSqlBridge::Translate(step.sql).text.toUtf8().constData(),
                                    0, nullptr);
            Check(r, PGRES_COMMAND_OK);
            PQclear(r);
            fSteps.push_back({name, step.id < 0 ? QByteArray() : QByteArray::number(step.id)});
        }
    }
    // Answers the rows read.
    int Run() const
    {
        int rows = 0;
        for (const Step& step : fSteps) {
            const char* values[1] = {step.id.constData()};
            PGresult* r = PQexecPrepared(fConn, step.name.constData(), step.id.isNull() ? 0 : 1, values, nullptr,
                                         nullptr, 0);
            Check(r, PGRES_TUPLES_OK);
            BenchReadAsText(r);
            rows += PQntuples(r);
            PQclear(r);
        }
        return rows;
    }

private:
    static void Check(PGresult* r, ExecStatusType AWanted)
    {
        if (PQresultStatus(r) == AWanted)
            return;
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(error);
    }
    struct Step {
        QByteArray name;
        QByteArray id; // null: no parameter
    };
    pg_conn* fConn;
    std::vector<Step> fSteps;
};

} // namespace

KOLVANE_BENCH(lists_tree)
{
    BenchEnsureListUser();
    const auto id = [](const QString& sql) { return KolvaneTest::AdminSelect(sql).toInt(); };
    const int home = id(QStringLiteral("select katalog_id from lister.katalog where usr = 'KOLVANE_YTING' and forelder_id = 0"));
    const int project = id(QStringLiteral("select katalog_id from lister.katalog where usr = 'KOLVANE_YTING' and namn = 'Prosjekt 01'"));
    const int big = id(QStringLiteral("select katalog_id from lister.katalog where usr = 'KOLVANE_YTING' and namn = 'Tusen lister'"));

    // The user's two sessions, as the program has them, and the metadata of the photo archive.
    std::unique_ptr<TOracleSession> mainSession = BenchLogOn(QStringLiteral("kolvane_yting"));
    std::unique_ptr<TOracleSession> listSession = BenchLogOn(QStringLiteral("kolvane_yting"));
    TOracleQuery package;
    package.SetSession(mainSession.get());
    TQIV_DOAMetaController controller;
    controller.SetSession(mainSession.get());
    controller.SetGenericOperationsPackage(&package);
    controller.ApplicationID = 1;
    controller.SetActive(true);
    controller.SmallImages();
    controller.LargeImages();

    // The same user on libpq, logged on as well.
    pg_conn* c = BenchLibpqConnect(QStringLiteral("kolvane_yting"));
    auto finish = qScopeGuard([c] { PQfinish(c); });
    const TLibpqTree libpq(c, home, project, big);

    // One warm-up of each, which gives the peak memory, then the best of five, taken in turn.
    qint64 treeNs = -1, libpqNs = -1;
    long treeKiB = 0, libpqKiB = 0;
    int lists = 0, rows = 0;
    for (int run = 0; run < 6; ++run) {
        if (run == 0)
            BenchResetPeakRss();
        long before = BenchCurrentRssKiB();
        QElapsedTimer t;
        t.start();
        lists = OpenTree(&controller, listSession.get());
        const qint64 tree = t.nsecsElapsed();
        if (run == 0) {
            treeKiB = BenchPeakRssKiB() - before;
            BenchResetPeakRss();
            before = BenchCurrentRssKiB();
        }
        t.restart();
        rows = libpq.Run();
        const qint64 plain = t.nsecsElapsed();
        if (run == 0)
            libpqKiB = BenchPeakRssKiB() - before;
        if (run > 0) {
            treeNs = treeNs < 0 ? tree : qMin(treeNs, tree);
            libpqNs = libpqNs < 0 ? plain : qMin(libpqNs, plain);
        }
    }
    if (lists != 1000 || rows < lists)
        throw std::runtime_error("the directory of 1 000 lists did not load 1 000 list nodes");
    out << QStringLiteral("   Utvalg of a user with 10 000 lists: root and the directory of %1 lists %2 ms, "
                          "libpq with prepared statements for the same %3 rows %4 ms, ratio %5 (aim: at most 1.5); "
                          "peak memory +%6 KiB, libpq's +%7 KiB\n")
               .arg(lists)
               .arg(treeNs / 1e6, 0, 'f', 1)
               .arg(rows)
               .arg(libpqNs / 1e6, 0, 'f', 1)
               .arg(double(treeNs) / double(libpqNs), 0, 'f', 2)
               .arg(treeKiB)
               .arg(libpqKiB);
}
