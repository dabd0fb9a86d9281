// The result grid on the demo museum's 1,000,000 photo cards, each against libpq in the same
// process on the same query: (1) the first 100 rows of a search shown in the grid against one
// round trip that begins the transaction, declares the cursor and fetches 100 rows (the cursor
// left open for more, as the grid's); (2) scrolling the grid from the first row to the last in steps of 100
// against the cursor fetching every row; (3) the grid's export of every row to XLSX against
// libxlsxwriter's constant-memory mode writing the same cells from the cursor alone.
#include "Bench.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_GridExport.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"
#include "support/KolvaneTestDb.h"

#include <QDateTime>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <libpq-fe.h>
#include <stdexcept>
#include <xlsxwriter.h>

namespace {

constexpr int kStep = 100;

// The search: the photo cards with the columns of the table's default result layout.
const QString kSearch = QStringLiteral(
    "SELECT FOTOARK.FOTOARK_ID, FOTOARK.TITTEL, FOTOARK.DATERING_DATO, FOTOARK.FILNAVN, FOTOARK.DATERING, "
    "FOTOARK.REGISTRERT_DATO FROM FOTO_SOLGRAN.FOTOARK FOTOARK ORDER BY FOTOARK.FOTOARK_ID");

// A search shown in the grid of a search form: a read-only dataset fetched on demand with a
// window of rows, the grid's columns set for it. The grid itself is the form's, made once.
struct TSearch {
    TSearch(TQivGrid& AGrid, TOracleSession* ASession) : grid(AGrid)
    {
        ds.SetSession(ASession);
        ds.ReadOnly = true;
        ds.QueryAllRecords = false;
        ds.FetchBatch = kStep;
        ds.RowWindow = 1000;
        ds.SetSQL(kSearch);
        ds.Open();
        grid.SetDataSet(&ds);
        QivExpressGrid_CreateAllColumns(&grid, false);
    }
    ~TSearch() { grid.SetDataSet(nullptr); }
    // Reads what a view shows of the rows [first, first + count): every cell's text.
    qint64 Show(int first, int count)
    {
        qint64 check = 0;
        TQivGridModel* m = grid.Model();
        for (int r = first; r < first + count && r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                check += m->data(m->index(r, c)).toString().size();
        return check;
    }
    TQivGrid& grid;
    TOracleDataSet ds;
};

// libpq's side: a cursor on the translated search, FETCH in steps, every value read as text.
struct TLibpqCursor {
    explicit TLibpqCursor(PGconn* AConn) : c(AConn)
    {
        PQclear(PQexec(c, "BEGIN"));
        PGresult* r = PQexec(c, "DECLARE c NO SCROLL CURSOR FOR " + TQivSqlBridge::Translate(kSearch).text.toUtf8());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(r));
        PQclear(r);
    }
    ~TLibpqCursor()
    {
        PQclear(PQexec(c, "CLOSE c"));
        PQclear(PQexec(c, "COMMIT"));
    }
    PGresult* Fetch(int n) { return PQexec(c, QByteArray("FETCH FORWARD ") + QByteArray::number(n) + " FROM c"); }
    PGconn* c;
};

// libpq's first rows of the search in one round trip: the transaction begun, the cursor declared
// and 100 rows fetched, every value read as text. The cursor is closed afterwards, untimed.
qint64 LibpqFirstRows(PGconn* c, const QByteArray& APgText)
{
    PGresult* r = PQexec(c, "BEGIN; DECLARE c NO SCROLL CURSOR FOR " + APgText + "; FETCH FORWARD "
                                + QByteArray::number(kStep) + " FROM c");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        PQclear(PQexec(c, "ROLLBACK"));
        throw std::runtime_error(error);
    }
    const qint64 check = BenchReadAsText(r);
    PQclear(r);
    return check;
}

QString Ratio(qint64 ours, qint64 theirs)
{
    return QString::number(double(ours) / double(qMax<qint64>(1, theirs)), 'f', 2);
}

// libxlsxwriter alone writing the cells of the search from the cursor, in constant memory.
qint64 WriteXlsxFromCursor(PGconn* c, const QString& file)
{
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook* book = workbook_new_opt(name.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Eksport");
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");
    TLibpqCursor cursor(c);
    lxw_row_t row = 0;
    bool first = true;
    for (;;) {
        PGresult* r = cursor.Fetch(1000);
        const int n = PQntuples(r);
        if (first) {
            for (int col = 0; col < PQnfields(r); ++col)
                worksheet_write_string(sheet, 0, lxw_col_t(col), QByteArray(PQfname(r, col)).toUpper().constData(), header);
            first = false;
            ++row;
        }
        for (int i = 0; i < n; ++i, ++row) {
            for (int col = 0; col < PQnfields(r); ++col) {
                if (PQgetisnull(r, i, col))
                    continue;
                const char* v = PQgetvalue(r, i, col);
                const Oid type = PQftype(r, col);
                if (type == 23 || type == 20 || type == 1700) {
                    worksheet_write_number(sheet, row, lxw_col_t(col), strtod(v, nullptr), nullptr);
                } else if (type == 1114) {
                    lxw_datetime d{};
                    sscanf(v, "%d-%d-%d %d:%d:%lf", &d.year, &d.month, &d.day, &d.hour, &d.min, &d.sec);
                    if (d.year < 1900) {
                        char text[32];
                        if (d.hour || d.min || d.sec)
                            snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", d.day, d.month, d.year, d.hour,
                                     d.min, int(d.sec));
                        else
                            snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
                        worksheet_write_string(sheet, row, lxw_col_t(col), text, nullptr);
                    } else {
                        worksheet_write_datetime(sheet, row, lxw_col_t(col), &d,
                                                 d.hour || d.min || d.sec ? dateTime : date);
                    }
                } else {
                    worksheet_write_string(sheet, row, lxw_col_t(col), v, nullptr);
                }
            }
        }
        PQclear(r);
        if (n < 1000)
            break;
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter could not write the workbook");
    return t.nsecsElapsed();
}

} // namespace

KOLVANE_BENCH(grid_million_cards)
{
    KolvaneTest::EnsureMillionPhotoCards();
    // The tests and the other benchmarks may have added cards to the million: the count is read.
    const int cards = KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark")).toInt();
    const std::unique_ptr<TOracleSession> session = BenchLogOn();
    PGconn* c = BenchLibpqConnect();
    TQivGrid grid;

    // (1) The first 100 rows of the search shown in the grid; the session is the form's own,
    // logged on already, as libpq's connection is. Rounds of each in turn, so that both see the
    // same load of the machine; the first (which gives the peak memory) is not counted. The
    // rounds' own ratios are compared by their median, and the sums besides.
    const QByteArray pgSearch = TQivSqlBridge::Translate(kSearch).text.toUtf8();
    const int firstRounds = 21;
    qint64 firstNs = 0, libpqFirstNs = 0;
    long firstKiB = 0, libpqFirstKiB = 0;
    QList<double> firstRatios;
    for (int round = -1; round < firstRounds; ++round) {
        BenchResetPeakRss();
        long before = BenchCurrentRssKiB();
        QElapsedTimer t;
        t.start();
        qint64 check = 0, ns = 0;
        {
            TSearch g(grid, session.get());
            check = g.Show(0, kStep);
            ns = t.nsecsElapsed();
            if (round < 0)
                firstKiB = BenchPeakRssKiB() - before;
        }
        BenchResetPeakRss();
        before = BenchCurrentRssKiB();
        t.restart();
        const qint64 check2 = LibpqFirstRows(c, pgSearch);
        const qint64 libpqNs = t.nsecsElapsed();
        if (round < 0)
            libpqFirstKiB = BenchPeakRssKiB() - before;
        PQclear(PQexec(c, "CLOSE c; COMMIT"));
        if (check == 0 || check2 == 0)
            throw std::runtime_error("no rows shown");
        if (round < 0)
            continue;
        firstNs += ns;
        libpqFirstNs += libpqNs;
        firstRatios << double(ns) / double(qMax<qint64>(1, libpqNs));
    }
    out << QStringLiteral("   (1) first %1 of %2 cards in the grid, %3 rounds of each in turn: %4 ms, libpq in one round "
                          "trip %5 ms a round; ratio %6) (aim: at most 1.5); peak memory +%7 KiB, libpq's +%8 KiB\n")
               .arg(kStep)
               .arg(cards)
               .arg(firstRounds)
               .arg(firstNs / 1e6 / firstRounds, 0, 'f', 2)
               .arg(libpqFirstNs / 1e6 / firstRounds, 0, 'f', 2)
               .arg(BenchRoundsRatio(firstRatios, double(firstNs) / double(qMax<qint64>(1, libpqFirstNs))))
               .arg(firstKiB)
               .arg(libpqFirstKiB);
    out.flush();

    // (2) Scrolling the grid from the first row to the last in steps of 100, every cell read.
    BenchResetPeakRss();
    const long scrollBase = BenchCurrentRssKiB();
    QElapsedTimer t;
    t.start();
    int rows = 0;
    long atHalf = 0;
    {
        TSearch g(grid, session.get());
        TQivGridModel* m = g.grid.Model();
        g.Show(0, m->rowCount());
        while (m->canFetchMore(QModelIndex())) {
            const int first = m->rowCount();
            m->fetchMore(QModelIndex());
            g.Show(first, m->rowCount() - first);
            if (atHalf == 0 && first >= cards / 2)
                atHalf = BenchCurrentRssKiB() - scrollBase;
        }
        rows = m->rowCount();
    }
    const qint64 scrollNs = t.nsecsElapsed();
    const long scrollPeak = BenchPeakRssKiB();
    if (rows != cards)
        throw std::runtime_error("scrolling did not reach the last card");
    t.restart();
    int libpqRows = 0;
    {
        TLibpqCursor cursor(c);
        for (;;) {
            PGresult* r = cursor.Fetch(kStep);
            const int n = PQntuples(r);
            BenchReadAsText(r);
            PQclear(r);
            libpqRows += n;
            if (n < kStep)
                break;
        }
    }
    const qint64 libpqScrollNs = t.nsecsElapsed();
    if (libpqRows != cards)
        throw std::runtime_error("libpq did not read every card");
    out << QStringLiteral("   (2) scroll to the last card in steps of %1: grid %2 ms, libpq cursor %3 ms, ratio %4 "
                          "(aim: at most 1.5); peak %5 MB (aim: under 100), +%6 MB at half way\n")
               .arg(kStep)
               .arg(scrollNs / 1e6, 0, 'f', 0)
               .arg(libpqScrollNs / 1e6, 0, 'f', 0)
               .arg(Ratio(scrollNs, libpqScrollNs))
               .arg(scrollPeak / 1024.0, 0, 'f', 1)
               .arg(atHalf / 1024.0, 0, 'f', 1);
    out.flush();

    // (3) Every card to XLSX through the grid's export, against libxlsxwriter alone.
    QTemporaryDir dir;
    BenchResetPeakRss();
    t.restart();
    {
        TSearch g(grid, session.get());
        auto source = QivCreateCursorExportSource(&g.grid, session.get());
        QivExportRows(*source, efXLSX, dir.filePath(QStringLiteral("grid.xlsx")));
    }
    const qint64 exportNs = t.nsecsElapsed();
    const long exportPeak = BenchPeakRssKiB();
    BenchResetPeakRss();
    const qint64 libxlsxNs = WriteXlsxFromCursor(c, dir.filePath(QStringLiteral("libxlsxwriter.xlsx")));
    const long libxlsxPeak = BenchPeakRssKiB();
    PQfinish(c);
    out << QStringLiteral("   (3) %1 cards to XLSX: grid export %2 ms, libxlsxwriter from the cursor %3 ms, ratio %4 "
                          "(aim: at most 1.5); peak %5 MB (aim: under 200), libxlsxwriter's %6 MB; files %7 and %8 MB\n")
               .arg(cards)
               .arg(exportNs / 1e6, 0, 'f', 0)
               .arg(libxlsxNs / 1e6, 0, 'f', 0)
               .arg(Ratio(exportNs, libxlsxNs))
               .arg(exportPeak / 1024.0, 0, 'f', 1)
               .arg(libxlsxPeak / 1024.0, 0, 'f', 1)
               .arg(QFileInfo(dir.filePath(QStringLiteral("grid.xlsx"))).size() / 1048576.0, 0, 'f', 1)
               .arg(QFileInfo(dir.filePath(QStringLiteral("libxlsxwriter.xlsx"))).size() / 1048576.0, 0, 'f', 1);
}
