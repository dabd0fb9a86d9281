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
    struct TMaaling {
        qint64 LesMs = 0, BarMs = 0;
        long LesPeak = 0, BarPeak = 0;
        int Rader = 0;
    };
    const auto maal = [](int ARader) {
        TMaaling m;
        const KolvaneTest::TWorkbookFile fil(Arbeidsbok(ARader));
        if (!fil.Ok())
            throw std::runtime_error("cannot write the workbook");
        BenchResetPeakRss();
        long foer = BenchCurrentRssKiB();
        QElapsedTimer t;
        t.start();
        TQivXlsxReader leser(fil.Path());
        leser.ReadFirstSheet([&](int, const QStringList& ACeller) {
            m.Rader += ACeller.size() == 10 ? 1 : 0;
            return true;
        });
        m.LesMs = t.elapsed();
        m.LesPeak = BenchPeakRssKiB() - foer;
        BenchResetPeakRss();
        foer = BenchCurrentRssKiB();
        t.restart();
        BareLesing(fil.Path());
        m.BarMs = t.elapsed();
        m.BarPeak = BenchPeakRssKiB() - foer;
        return m;
    };
    const TMaaling liten = maal(20000), stor = maal(100000);
    if (stor.Rader != 100000)
        throw std::runtime_error("the reader gave " + std::to_string(stor.Rader) + " whole rows");
    out << QStringLiteral("   1,000,000 cells: the reader %1 s, unzipping and parsing the sheet alone %2 s; ratio %3 (aim: at most 1.3)\n")
               .arg(stor.LesMs / 1000.0, 0, 'f', 2)
               .arg(stor.BarMs / 1000.0, 0, 'f', 2)
               .arg(double(stor.LesMs) / qMax<qint64>(1, stor.BarMs), 0, 'f', 2);
    out << QStringLiteral("   client peak memory: the reader +%1 MB for 100,000 rows, +%2 MB for 20,000 (flat in rows); parsing alone +%3 MB\n")
               .arg(stor.LesPeak / 1024.0, 0, 'f', 1)
               .arg(liten.LesPeak / 1024.0, 0, 'f', 1)
               .arg(stor.BarPeak / 1024.0, 0, 'f', 1);
}
