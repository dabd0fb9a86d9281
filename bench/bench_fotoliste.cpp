// The photo list: importing a list of 10,000 rows as the import window does it (row by row through
// the import's run), against the same package calls made directly in the same process; and reading
// a workbook of 1,000,000 cells through the reader, against unzipping its sheet and parsing the
// XML alone. Times, ratios and the client's peak memory.
#include "Bench.h"
#include "platform/oracle/OracleError.h"
#include "basis/QIV_DOABasis.h"
#include "forms/QIV_XlsxReader.h"
#include "support/KolvaneTestDb.h"
#include "support/XlsxWorkbooks.h"
#include "viewers/QIV_FotolisteImportKjoring.h"
#include "viewers/QIV_OraclePackage_FotolisteImport.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <stdexcept>
#include <unzip.h>

namespace {

QList<QStringList> Fotoliste(int ARader, const QStringList& AFilnavn)
{
    QList<QStringList> rader{{QStringLiteral("Filnavn"), QStringLiteral("Motiv"), QStringLiteral("Rute"), QStringLiteral("Opptaksdato")}};
    for (int i = 0; i < ARader; ++i)
        rader << QStringList{AFilnavn[i % AFilnavn.size()], QStringLiteral("Motiv %1").arg(i),
                             QStringLiteral("R%1").arg(i % 9), QString()};
    return rader;
}

// A workbook of ARader rows of ten cells (texts and numbers, as a photo list has them).
std::vector<KolvaneTest::TZipPart> Arbeidsbok(int ARader)
{
    QByteArray data;
    data.reserve(ARader * 300);
    for (int r = 1; r <= ARader; ++r) {
        data += KolvaneTest::InlineRow(r, {QStringLiteral("IMG_%1.tif").arg(r), QStringLiteral("Motiv nummer %1").arg(r),
                                           QStringLiteral("S-%1").arg(r), QStringLiteral("Nord"), QStringLiteral("R%1").arg(r % 7),
                                           QStringLiteral("L%1").arg(r), QStringLiteral("Ola Nordmann")});
        data.chop(6); // "</row>": three numbers more
        data += "<c><v>" + QByteArray::number(20000 + r % 20000) + "</v></c><c><v>" + QByteArray::number(r * 0.5) +
                "</v></c><c><v>" + QByteArray::number(r) + "</v></c></row>";
    }
    return KolvaneTest::WorkbookParts({data});
}

// Unzips the sheet and runs the XML reader over it, nothing more.
qint64 BareLesing(const QString& AFil)
{
    unzFile z = unzOpen64(QFile::encodeName(AFil).constData());
    if (!z || unzLocateFile(z, "xl/worksheets/sheet1.xml", 1) != UNZ_OK || unzOpenCurrentFile(z) != UNZ_OK)
        throw std::runtime_error("cannot open the sheet");
    QXmlStreamReader x;
    QByteArray buf(64 * 1024, Qt::Uninitialized);
    qint64 tegn = 0;
    int n;
    while ((n = unzReadCurrentFile(z, buf.data(), unsigned(buf.size()))) > 0) {
        x.addData(QByteArray(buf.constData(), n));
        while (x.readNext() != QXmlStreamReader::Invalid)
            if (x.isCharacters())
                tegn += x.text().size();
    }
    unzCloseCurrentFile(z);
    unzClose(z);
    return tegn;
}

} // namespace

KOLVANE_BENCH(photo_list_import)
{
    const int rader = 10000;
    const int kort = KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark")).toInt();
    const int navn = qMin(qMin(kort, rader), KolvaneTest::AdminSelect(QStringLiteral("SELECT max(fotoark_id) FROM foto_solgran.fotoark")).toInt());
    // The list names the cards by the file names they have: the benchmark changes no stored row,
    // since the later benchmarks read the cards in their stored order and by their names.
    const QStringList filnavn = KolvaneTest::AdminSelect(QStringLiteral("SELECT string_agg(filnavn, '|' ORDER BY fotoark_id) "
                                                                        "FROM foto_solgran.fotoark WHERE fotoark_id <= %1").arg(navn))
                                    .split(QLatin1Char('|'));
    const TFotolisteArk ark(Fotoliste(rader, filnavn));
    const auto services = BenchLoggedOnServices();
    TFotolisteImport pakke;
    services->AssignConnectionTo(&pakke);

    BenchResetPeakRss();
    const long foer = BenchCurrentRssKiB();
    QElapsedTimer t;
    t.start();
    TFotolisteImportKjoring kjoring(ark, pakke, 1, 101);
    // On the task runner, as the import's window runs it.
    TQivTask task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) { kjoring.Kjoer(ctx); });
    task.Wait();
    if (task.Outcome().State == TQivTaskOutcome::tsFailed)
        throw std::runtime_error(task.Outcome().Error.toStdString());
    const qint64 importMs = t.elapsed();
    const long importPeak = BenchPeakRssKiB() - foer;
    services->Rollback();

    // The same calls, made directly.
    t.restart();
    // Most cards have no photographs to carry a recording date, so the list gives none.
    const QVariant dato;
    for (int r = 1; r <= ark.DataRader(); ++r) {
        const QStringList& rad = ark.Rader()[r];
        // A refused row is a problem of that row, as in the import's own run.
        try {
            pakke.Oppdaterfotokort(1, 101, rad[0], rad[1], QVariant(), QVariant(), rad[2], QVariant(), QVariant(), dato);
        } catch (const EOracleError&) {
        }
    }
    const qint64 direkteMs = t.elapsed();
    services->Rollback();
    out << QStringLiteral("   %1 rows (%2 changed, %3 hints, %4 problems): %5 s; the same calls directly: %6 s; ratio %7 (aim: at most 1.3)\n")
               .arg(rader)
               .arg(kjoring.Endret() - kjoring.Hint())
               .arg(kjoring.Hint())
               .arg(kjoring.Problemer())
               .arg(importMs / 1000.0, 0, 'f', 2)
               .arg(direkteMs / 1000.0, 0, 'f', 2)
               .arg(double(importMs) / qMax<qint64>(1, direkteMs), 0, 'f', 2);
    out << QStringLiteral("   client peak memory of the import: +%1 MB\n").arg(importPeak / 1024.0, 0, 'f', 1);
}

KOLVANE_BENCH(xlsx_reader)
{
    // Reads every row through the reader; answers the whole rows of ten cells.
    const auto lesMedLeser = [](const QString& AFil) {
        int rader = 0;
        TQivXlsxReader leser(AFil);
        leser.ReadFirstSheet([&](int, const QStringList& ACeller) {
            rader += ACeller.size() == 10 ? 1 : 0;
            return true;
        });
        return rader;
    };
    // The client's peak memory while reading, above what it held before.
    const auto topp = [](const auto& ALes) {
        BenchResetPeakRss();
        const long foer = BenchCurrentRssKiB();
        ALes();
        return BenchPeakRssKiB() - foer;
    };

    const KolvaneTest::TWorkbookFile liten(Arbeidsbok(20000));
    const KolvaneTest::TWorkbookFile stor(Arbeidsbok(100000));
    if (!liten.Ok() || !stor.Ok())
        throw std::runtime_error("cannot write the workbook");

    // Rounds of the reader and the baseline in turn, so that both see the same load of the
    // machine; the first round of each (files in the page cache, allocator warmed) is not
    // counted. The rounds' own ratios are compared by their median, and the sums besides; the
    // same on the thread's CPU time, which a loaded machine does not stretch.
    const int runder = 9;
    QList<double> forhold, cpuForhold;
    qint64 lesNs = 0, barNs = 0;
    QElapsedTimer t;
    for (int runde = -1; runde < runder; ++runde) {
        t.start();
        qint64 cpu = BenchThreadCpuNs();
        const int rader = lesMedLeser(stor.Path());
        const qint64 les = t.nsecsElapsed(), lesCpu = BenchThreadCpuNs() - cpu;
        if (rader != 100000)
            throw std::runtime_error("the reader gave " + std::to_string(rader) + " whole rows");
        t.start();
        cpu = BenchThreadCpuNs();
        BareLesing(stor.Path());
        const qint64 bar = t.nsecsElapsed(), barCpu = BenchThreadCpuNs() - cpu;
        if (runde < 0)
            continue;
        lesNs += les;
        barNs += bar;
        forhold << double(les) / double(qMax<qint64>(1, bar));
        cpuForhold << double(lesCpu) / double(qMax<qint64>(1, barCpu));
    }

    const long storPeak = topp([&] { lesMedLeser(stor.Path()); });
    const long litenPeak = topp([&] { lesMedLeser(liten.Path()); });
    const long barPeak = topp([&] { BareLesing(stor.Path()); });

    out << QStringLiteral("   1,000,000 cells, %1 rounds of each in turn: the reader %2 s, unzipping and parsing the sheet "
                          "alone %3 s a round; ratio %4; on the thread's CPU time %5) (aim: at most 1.3)\n")
               .arg(runder)
               .arg(lesNs / 1e9 / runder, 0, 'f', 2)
               .arg(barNs / 1e9 / runder, 0, 'f', 2)
               .arg(BenchRoundsRatio(forhold, double(lesNs) / double(qMax<qint64>(1, barNs))))
               .arg(BenchMedian(cpuForhold), 0, 'f', 2);
    out << QStringLiteral("   client peak memory: the reader +%1 MB for 100,000 rows, +%2 MB for 20,000 (flat in rows); parsing alone +%3 MB\n")
               .arg(storPeak / 1024.0, 0, 'f', 1)
               .arg(litenPeak / 1024.0, 0, 'f', 1)
               .arg(barPeak / 1024.0, 0, 'f', 1);
}
