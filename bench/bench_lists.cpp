// The saved lists of a user with 10 000 lists in 500 directories: the explorer's "Utvalg" tree
// loaded down to the directory of 1 000 lists (root, top directories, the home directory, the
// project directory, and the 1 000 list nodes), against the same rows fetched by plain queries
// through the layer in the same process.
#include "Bench.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_ExplorerDBObjects.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <stdexcept>

namespace {

TOracleSession* Logon(const QString& AUser)
{
    const auto logon = KolvaneTest::User(AUser);
    auto* s = new TOracleSession;
    s->SetLogonUsername(logon.user);
    s->SetLogonPassword(logon.password);
    s->SetLogonDatabase(logon.database);
    s->LogOn();
    return s;
}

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

// The same rows by plain queries, every column read.
int PlainQueries(TOracleSession* ASession, int AHome, int AProject, int ABig)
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
        {QStringLiteral("select item_id rapport_id, folder_id katalog_id, item_name namn, skjema_navn, tabell_navn, usr, "
                        "modus, gruppe_id from rapporter__rapport where folder_id = :id order by item_name desc"),
         ABig},
    };
    int rows = 0;
    for (const auto& step : steps) {
        TOracleQuery q;
        q.SetSession(ASession);
        q.SetSQL(step.sql);
        if (step.id >= 0) {
            q.DeclareVariable(QStringLiteral("id"), otInteger);
            q.SetVariable(QStringLiteral("id"), step.id);
        }
        for (q.Execute(); !q.Eof(); q.Next()) {
            for (int c = 0; c < q.FieldCount(); ++c)
                (void)q.Field(c);
            ++rows;
        }
    }
    return rows;
}

} // namespace

KOLVANE_BENCH(lists_tree)
{
    BenchEnsureListUser();
    const auto id = [](const QString& sql) { return KolvaneTest::AdminSelect(sql).toInt(); };
    const int home = id(QStringLiteral("select katalog_id from lister.katalog where usr = 'KOLVANE_YTING' and forelder_id = 0"));
    const int project = id(QStringLiteral("select katalog_id from lister.katalog where usr = 'KOLVANE_YTING' and namn = 'Prosjekt 01'"));
    const int big = id(QStringLiteral("select katalog_id from lister.katalog where usr = 'KOLVANE_YTING' and namn = 'Tusen lister'"));

    // The user's two sessions, as the program has them, and the metadata of the photo archive.
    std::unique_ptr<TOracleSession> mainSession(Logon(QStringLiteral("kolvane_yting")));
    std::unique_ptr<TOracleSession> listSession(Logon(QStringLiteral("kolvane_yting")));
    TOracleQuery package;
    package.SetSession(mainSession.get());
    TQIV_DOAMetaController controller;
    controller.SetSession(mainSession.get());
    controller.SetGenericOperationsPackage(&package);
    controller.ApplicationID = 1;
    controller.SetActive(true);
    controller.SmallImages();
    controller.LargeImages();

    // One warm-up of each, then the best of five, taken in turn.
    qint64 treeNs = -1, plainNs = -1;
    int lists = 0, rows = 0;
    BenchResetPeakRss();
    const long before = BenchCurrentRssKiB();
    for (int run = 0; run < 6; ++run) {
        QElapsedTimer t;
        t.start();
        lists = OpenTree(&controller, listSession.get());
        const qint64 tree = t.nsecsElapsed();
        t.restart();
        rows = PlainQueries(listSession.get(), home, project, big);
        const qint64 plain = t.nsecsElapsed();
        if (run > 0) {
            treeNs = treeNs < 0 ? tree : qMin(treeNs, tree);
            plainNs = plainNs < 0 ? plain : qMin(plainNs, plain);
        }
    }
    if (lists != 1000)
        throw std::runtime_error("the directory of 1 000 lists did not load 1 000 list nodes");
    out << QStringLiteral("   Utvalg of a user with 10 000 lists: root and the directory of %1 lists %2 ms, "
                          "plain queries of the same %3 rows %4 ms, ratio %5 (aim: at most 1.5), peak %6 MiB over %7 MiB\n")
               .arg(lists)
               .arg(treeNs / 1e6, 0, 'f', 1)
               .arg(rows)
               .arg(plainNs / 1e6, 0, 'f', 1)
               .arg(double(treeNs) / double(plainNs), 0, 'f', 2)
               .arg((BenchPeakRssKiB() - before) / 1024.0, 0, 'f', 1)
               .arg(before / 1024.0, 0, 'f', 1);
}
