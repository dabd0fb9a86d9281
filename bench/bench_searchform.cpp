// The search form's whole road on the demo museum's 1,000,000 photo cards: a search with two
// values (title and dating) from F5 through the query builder, the bridge and the dataset thread
// to the first 100 rows painted in the result grid, against libpq in the same process running the
// same PostgreSQL text through a cursor for 100 rows plus one paint of a bare view showing the
// same texts. One paint of the grid is compared with the bare view's too. The form's memory is
// compared for a search of the whole million and of a thousand cards: it must not grow with the
// result.
#include "Bench.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "meta/QIV_DoaMetaController.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/QivSqlBridge.h"
#include "shell/QIVF_DMain.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <libpq-fe.h>
#include <stdexcept>

namespace {

constexpr int kShown = 100;

using TNoUser = TBenchNoUser;

// Counts the paints of a widget that show rows of its view's model.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QAbstractItemView* AView) : fView(AView) { AView->viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && fView->model() && fView->model()->rowCount() > 0)
            ++Paints;
        return false;
    }
    int Paints = 0;

private:
    QAbstractItemView* fView;
};

// F5 until the first rows are painted in the grid.
void SearchAndShow(TfrmObjektRedigering* AForm, TPaintCounter& APaints)
{
    // While the search runs the grid shows no rows: a paint with rows is the result's.
    const int before = APaints.Paints;
    AForm->acExecuteSearch->trigger();
    QElapsedTimer waited;
    waited.start();
    while (AForm->Searching() || APaints.Paints == before) {
        // A search that finds nothing never paints rows: the run fails instead of waiting forever.
        if (!AForm->Searching() && waited.elapsed() > 60000)
            throw std::runtime_error("the search showed no rows");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// The texts of the first rows as the grid shows them.
QVector<QStringList> ShownTexts(TQivGridModel* AModel)
{
    QVector<QStringList> rows;
    for (int r = 0; r < kShown && r < AModel->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < AModel->columnCount(); ++c)
            row << AModel->data(AModel->index(r, c)).toString();
        rows << row;
    }
    return rows;
}

// The best of some synchronous paints of a view's visible rows.
qint64 BestPaint(QAbstractItemView* AView)
{
    qint64 best = -1;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        AView->viewport()->repaint();
        best = best < 0 ? t.nsecsElapsed() : qMin(best, t.nsecsElapsed());
    }
    return best;
}

qint64 LibpqFirstRows(PGconn* AConn, const QByteArray& APgText)
{
    PQclear(PQexec(AConn, "BEGIN"));
    PGresult* r = PQexec(AConn, "DECLARE c NO SCROLL CURSOR FOR " + APgText);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        throw std::runtime_error(PQresultErrorMessage(r));
    PQclear(r);
    r = PQexec(AConn, QByteArray("FETCH FORWARD ") + QByteArray::number(kShown) + " FROM c");
    const qint64 check = BenchReadAsText(r);
    PQclear(r);
    PQclear(PQexec(AConn, "CLOSE c"));
    PQclear(PQexec(AConn, "COMMIT"));
    return check;
}

void SetValue(TfrmObjektRedigering* AForm, const QString& AField, const QString& AValue)
{
    TQivMetaData_Field* field = AForm->GetCurrentTable()->MustFindFieldByName(AField);
    QivRef<IQivInspectorRow> row =
        AForm->QueryInspector()->FindRowByNodeAndField(AForm->Query()->Builder()->GetRootNode(), field, false);
    if (!row)
        throw std::runtime_error("the search layout has no row for the field");
    row->SetSearchText(AValue);
}

// The program's main data module logged on as the tests' everyday user to the photo archive of
// the million cards, with nobody to answer; APrevious gets the interaction service to be set back
// afterwards. Answers the photo cards' table.
TQivMetaData_Table* StartProgram(const std::shared_ptr<TNoUser>& AUser, QivRef<IQivInteraction>& APrevious)
{
    KolvaneTest::EnsureMillionPhotoCards();
    APrevious = QivSetInteraction(AUser);
    const auto logon = KolvaneTest::MainUser();
    if (!QivCreateMainDataModule({QStringLiteral("kolvane"), QStringLiteral("-u"),
                                  logon.user + u'/' + logon.password + u'@' + logon.database, QStringLiteral("-a"),
                                  QStringLiteral("1")}))
        throw std::runtime_error("the main data module did not start");
    return QIVFdmMain->TheMetaController->MetaData()->FindTableByID(101);
}

// Ends what StartProgram began; a message shown to nobody meanwhile is a failure of the run.
void StopProgram(const QivRef<IQivInteraction>& APrevious, const std::shared_ptr<TNoUser>& AUser)
{
    QivFreeMainDataModule();
    QivSetInteraction(APrevious);
    if (!AUser->Messages.isEmpty())
        throw std::runtime_error(AUser->Messages.join(QStringLiteral(" | ")).toStdString());
}

} // namespace

KOLVANE_BENCH(searchform_million_cards)
{
    auto user = std::make_shared<TNoUser>();
    QivRef<IQivInteraction> previous;
    TQivMetaData_Table* cards = StartProgram(user, previous);
    TQIV_MetaController* controller = QIVFdmMain->TheMetaController;
    PGconn* c = BenchLibpqConnect();
    long formKiB = 0, smallKiB = 0;
    qint64 formNs = -1, libpqNs = -1, gridPaintNs = -1, barePaintNs = -1;
    QString sql;
    {
        TfrmObjektRedigering* form =
            TfrmObjektRedigering::BrowseTable(controller, std::make_shared<TQivBrowseTableArguments>(cards, nullptr));
        if (!QTest::qWaitForWindowExposed(form))
            throw std::runtime_error("the search form was not shown");
        TPaintCounter paints(form->Grid1->View());
        // Two values of the table's default search layout; the result is ordered by the key.
        SetValue(form, QStringLiteral("TITTEL"), QStringLiteral("%kyrkje%"));
        SetValue(form, QStringLiteral("DATERING"), QStringLiteral("1900..1950"));
        for (int run = 0; run < 6; ++run) {
            BenchResetPeakRss();
            const long before = BenchCurrentRssKiB();
            QElapsedTimer t;
            t.start();
            SearchAndShow(form, paints);
            const qint64 ns = t.nsecsElapsed();
            if (run > 0) {
                formNs = formNs < 0 ? ns : qMin(formNs, ns);
                formKiB = qMax(formKiB, BenchPeakRssKiB() - before);
            }
            sql = form->LastSQL();
            t.restart();
            const qint64 check = LibpqFirstRows(c, TQivSqlBridge::Translate(sql).text.toUtf8());
            if (run > 0)
                libpqNs = libpqNs < 0 ? t.nsecsElapsed() : qMin(libpqNs, t.nsecsElapsed());
            if (form->Grid1->Model()->rowCount() < kShown || check == 0)
                throw std::runtime_error("no rows shown");
        }
        // One paint of the grid, and of a bare view of the same size showing the same texts.
        QTreeView* grid = form->Grid1->View();
        gridPaintNs = BestPaint(grid);
        QStandardItemModel texts;
        for (const QStringList& row : ShownTexts(form->Grid1->Model())) {
            QList<QStandardItem*> items;
            for (const QString& text : row)
                items << new QStandardItem(text);
            texts.appendRow(items);
        }
        QTreeView bare;
        bare.setRootIsDecorated(false);
        bare.setUniformRowHeights(true);
        bare.setAlternatingRowColors(true);
        bare.setSelectionBehavior(QAbstractItemView::SelectRows);
        bare.setModel(&texts);
        bare.resize(grid->size());
        for (int col = 0; col < texts.columnCount(); ++col)
            bare.setColumnWidth(col, grid->columnWidth(col));
        bare.show();
        if (!QTest::qWaitForWindowExposed(&bare))
            throw std::runtime_error("the bare view was not shown");
        barePaintNs = BestPaint(&bare);
        // The same road for a thousand cards, for the memory.
        SetValue(form, QStringLiteral("TITTEL"), QString());
        SetValue(form, QStringLiteral("DATERING"), QString());
        SetValue(form, QStringLiteral("FILNAVN"), QStringLiteral("SM_F0000%"));
        for (int run = 0; run < 3; ++run) {
            BenchResetPeakRss();
            const long before = BenchCurrentRssKiB();
            SearchAndShow(form, paints);
            if (run > 0)
                smallKiB = qMax(smallKiB, BenchPeakRssKiB() - before);
        }
        delete form;
    }
    PQfinish(c);
    StopProgram(previous, user);
    const auto ms = [](qint64 ns) { return QString::number(ns / 1e6, 'f', 2); };
    out << QStringLiteral("   two-value search of %1 cards, F5 to the first %2 rows painted: form %3 ms; libpq cursor "
                          "%4 ms plus one paint of a bare view %5 ms; ratio %6 (aim: at most 1.5)\n")
               .arg(1000000)
               .arg(kShown)
               .arg(ms(formNs), ms(libpqNs), ms(barePaintNs))
               .arg(QString::number(double(formNs) / double(qMax<qint64>(1, libpqNs + barePaintNs)), 'f', 2));
    out << QStringLiteral("   one paint of the first rows: grid %1 ms, bare view %2 ms, ratio %3; peak memory "
                          "+%4 KiB, +%5 KiB for a thousand cards\n")
               .arg(ms(gridPaintNs), ms(barePaintNs))
               .arg(QString::number(double(gridPaintNs) / double(qMax<qint64>(1, barePaintNs)), 'f', 2))
               .arg(formKiB)
               .arg(smallKiB);
    out << QStringLiteral("   (the libpq side runs the PostgreSQL text of the form's statement: %1)\n")
               .arg(TQivSqlBridge::Translate(sql).text.left(160) + QStringLiteral("..."));
}

// The search form's result scrolled from the first row to the last of the million cards, 100
// rows a step with every cell of each step read as the grid shows it, on the editable dataset the
// form searches with, against libpq in the same process fetching the same rows through a cursor
// in steps of 100 and reading every value as text. The process's memory must stay flat (aim: a
// peak under 100 MB at the last row), and a commit on the form's session after a search must not
// have the server compute the rows still to come.
KOLVANE_BENCH(searchform_scrolled_to_the_end)
{
    auto user = std::make_shared<TNoUser>();
    QivRef<IQivInteraction> previous;
    TQivMetaData_Table* cards = StartProgram(user, previous);
    TQIV_MetaController* controller = QIVFdmMain->TheMetaController;
    PGconn* c = BenchLibpqConnect();
    qint64 formNs = 0, libpqNs = 0, commitNs = 0;
    long startKiB = 0, peakKiB = 0, growthKiB = 0;
    int rows = 0, libpqRows = 0;
    {
        TfrmObjektRedigering* form =
            TfrmObjektRedigering::BrowseTable(controller, std::make_shared<TQivBrowseTableArguments>(cards, nullptr));
        if (!QTest::qWaitForWindowExposed(form))
            throw std::runtime_error("the search form was not shown");
        TPaintCounter paints(form->Grid1->View());
        SetValue(form, QStringLiteral("FILNAVN"), QStringLiteral("SM_F%"));
        TOracleSession* session = form->OracleDataSet1->Session();
        // A commit right after a search, with the rest of the result still to come.
        SearchAndShow(form, paints);
        QElapsedTimer t;
        t.start();
        session->Commit();
        commitNs = t.nsecsElapsed();

        // Each side twice, in turns, the quicker run of each counted: the machine's load varies.
        const QByteArray pgText = TQivSqlBridge::Translate(form->LastSQL()).text.toUtf8();
        auto scrollForm = [&] {
            QElapsedTimer timer;
            timer.start();
            SearchAndShow(form, paints);
            TQivGridModel* model = form->Grid1->Model();
            qint64 check = 0;
            for (int shown = 0;;) {
                for (int r = shown; r < model->rowCount(); ++r)
                    for (int col = 0; col < model->columnCount(); ++col)
                        check += model->data(model->index(r, col)).toString().size();
                shown = model->rowCount();
                if (!model->canFetchMore(QModelIndex()))
                    break;
                model->fetchMore(QModelIndex());
            }
            const qint64 ns = timer.nsecsElapsed();
            rows = model->rowCount();
            if (check == 0)
                throw std::runtime_error("the form read no rows");
            return ns;
        };
        auto scrollLibpq = [&] {
            QElapsedTimer timer;
            timer.start();
            PQclear(PQexec(c, "BEGIN"));
            PGresult* r = PQexec(c, "DECLARE c NO SCROLL CURSOR FOR " + pgText);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                throw std::runtime_error(PQresultErrorMessage(r));
            PQclear(r);
            qint64 check = 0;
            libpqRows = 0;
            for (;;) {
                r = PQexec(c, "FETCH FORWARD 100 FROM c");
                const int n = PQntuples(r);
                check += BenchReadAsText(r);
                PQclear(r);
                libpqRows += n;
                if (n < 100)
                    break;
            }
            PQclear(PQexec(c, "CLOSE c"));
            PQclear(PQexec(c, "COMMIT"));
            if (check == 0)
                throw std::runtime_error("the cursor read no rows");
            return timer.nsecsElapsed();
        };
        BenchResetPeakRss();
        startKiB = BenchCurrentRssKiB();
        for (int run = 0; run < 2; ++run) {
            const qint64 ns = scrollForm();
            formNs = run == 0 ? ns : qMin(formNs, ns);
            peakKiB = BenchPeakRssKiB();
            const qint64 libpq = scrollLibpq();
            libpqNs = run == 0 ? libpq : qMin(libpqNs, libpq);
        }
        growthKiB = peakKiB - startKiB;
        if (rows != libpqRows)
            throw std::runtime_error("the form and the cursor did not read the same rows");
        delete form;
    }
    PQfinish(c);
    StopProgram(previous, user);
    out << QStringLiteral("   search of %1 cards scrolled to the end: form %2 ms, libpq cursor %3 ms, ratio %4 (aim: at "
                          "most 1.5); process peak %5 MiB (aim: under 100), +%6 MiB over the search\n")
               .arg(rows)
               .arg(formNs / 1e6, 0, 'f', 0)
               .arg(libpqNs / 1e6, 0, 'f', 0)
               .arg(QString::number(double(formNs) / double(qMax<qint64>(1, libpqNs)), 'f', 2))
               .arg(peakKiB / 1024.0, 0, 'f', 1)
               .arg(growthKiB / 1024.0, 0, 'f', 1);
    out << QStringLiteral("   a commit on the form's session after a search of the million: %1 ms (aim: under 100)\n")
               .arg(commitNs / 1e6, 0, 'f', 2);
}
