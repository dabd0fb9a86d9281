// Registering 500 photographs with their raw files (2 MB each) on new photo cards, as the
// registration dialog does it (the batch on the task runner, one transaction per file), against
// libpq storing the same bytes as large objects and a row per file in the same process, one
// transaction per file (written a piece at a time, and sent whole to one INSERT with
// lo_from_bytea), file by file in turn with the program; time, the client's peak memory early and
// at the end of the batch, and the longest wait between two files reported done.
#include "Bench.h"
#include "basis/QIV_DOABasis.h"
#include "media/QIV_FilnavnBehandler.h"
#include "media/QIV_MediaInnlegging.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "media/U_BildeInnlegging.h"
#include "platform/common/QivTask.h"
#include "support/KolvaneTestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <libpq-fe.h>

#include <atomic>
#include <stdexcept>

KOLVANE_BENCH(media_registration)
{
    const int pairs = qEnvironmentVariableIntValue("KOLVANE_BENCH_REG_PAIRS") > 0
                          ? qEnvironmentVariableIntValue("KOLVANE_BENCH_REG_PAIRS")
                          : 500;
    // One developed TIFF and one raw file of 2 MB, under every pair's names (hard links: the disk
    // holds them once, the program reads every name as its own file).
    QTemporaryDir dir;
    const QString prefix = QStringLiteral("BENCHREG_%1_").arg(QCoreApplication::applicationPid());
    QImage image(836, 836, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (qsizetype x = 0; x < image.bytesPerLine(); ++x)
            image.scanLine(y)[x] = uchar(random.generate());
    const QString tif = dir.filePath(QStringLiteral("source.tif")), raw = dir.filePath(QStringLiteral("source.CR2"));
    if (!image.save(tif, "TIFF"))
        throw std::runtime_error("cannot write the TIFF");
    BenchWritePatternFile(raw, QFileInfo(tif).size());
    QStringList names;
    for (int i = 0; i < pairs; ++i)
        for (const QString& source : {tif, raw}) {
            const QString name = dir.filePath(prefix + QStringLiteral("%1.").arg(i, 4, 10, QLatin1Char('0')) + QFileInfo(source).suffix());
            if (!QFile::link(source, name) && !QFile::copy(source, name))
                throw std::runtime_error("cannot make " + name.toStdString());
            names << name;
        }
    const qint64 fileBytes = QFileInfo(tif).size();

    const auto services = BenchLoggedOnServices();
    TMediaServerLes les;
    services->AssignConnectionTo(&les);
    TQivInnleggingOppsett oppsett;
    oppsett.Art = iaBilder;
    oppsett.MediakortTabellId = 101;
    TFotoOppsettDataObjekt digital(true, services), analog(false, services);
    digital.SetOpptaksEnhet(QStringLiteral("Nikon D850"));
    oppsett.ProsessString = QivOppsettProsessString(digital, analog);
    oppsett.AkseptertRaw = les.BildeopplastFormatRaw().toString().split(QLatin1Char(','));
    const QStringList fremkalte = les.BildeopplastFormatFremkalte().toString().split(QLatin1Char(','));

    // The program, and after each file it reports done the two comparisons with the same file:
    // libpq writing it as a large object a piece at a time with a row naming it, and libpq sending
    // it whole to one INSERT with lo_from_bytea, each in a transaction of its own. Done file by
    // file, the three see the same load of the machine; the comparisons' time is kept out of the
    // program's figures, and what they stored goes again at once.
    PGconn* c = BenchLibpqConnect();
    BenchCheck(PQexec(c, "CREATE TEMPORARY TABLE bench_fil (id serial PRIMARY KEY, lo oid, navn text)"), PGRES_COMMAND_OK);
    qint64 rawNs = 0, insertNs = 0, asideNs = 0;
    // Each file's time on each side, to tell which of them grows as the run goes on.
    QVector<qint64> programFileNs, insertFileNs;
    const auto comparisons = [&](const QString& AName, QElapsedTimer& ATimer) {
        Oid oids[2] = {0, 0};
        const QByteArray navn = QFileInfo(AName).fileName().toUtf8();
        qint64 at = ATimer.nsecsElapsed();
        BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
        oids[0] = BenchLibpqWriteLargeObject(c, AName);
        const QByteArray oidText = QByteArray::number(oids[0]);
        const char* rowValues[] = {oidText.constData(), navn.constData()};
        BenchCheck(PQexecParams(c, "INSERT INTO bench_fil (lo, navn) VALUES ($1, $2)", 2, nullptr, rowValues, nullptr,
                                nullptr, 0),
                   PGRES_COMMAND_OK);
        BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
        rawNs += ATimer.nsecsElapsed() - at;
        at = ATimer.nsecsElapsed();
        {
            QFile f(AName);
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + AName.toStdString());
            const QByteArray bytes = f.readAll();
            const char* values[] = {bytes.constData(), navn.constData()};
            const int lengths[] = {int(bytes.size()), int(navn.size())};
            const int formats[] = {1, 0};
            BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
            PGresult* r = PQexecParams(c, "INSERT INTO bench_fil (lo, navn) VALUES (lo_from_bytea(0, $1::bytea), $2) RETURNING lo",
                                       2, nullptr, values, lengths, formats, 0);
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                oids[1] = Oid(QByteArray(PQgetvalue(r, 0, 0)).toUInt());
            BenchCheck(r, PGRES_TUPLES_OK);
            BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
        }
        insertNs += ATimer.nsecsElapsed() - at;
        insertFileNs << ATimer.nsecsElapsed() - at;
        BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
        for (Oid oid : oids)
            if (oid)
                lo_unlink(c, oid);
        BenchCheck(PQexec(c, "DELETE FROM bench_fil"), PGRES_COMMAND_OK);
        BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
    };

    BenchResetPeakRss();
    const long programBase = BenchPeakRssKiB();
    TQivMediaInnlegging innlegging(services, oppsett);
    innlegging.SettPar(TFilnavnBehandler(names, fremkalte, oppsett.AkseptertRaw));
    const int total = int(innlegging.Filer().size());
    std::atomic<long> earlyPeak{0};
    // The wait until the first file is done holds the run's start as well; the waits between two
    // files are what the user watches the list for.
    qint64 firstWait = -1, longestGap = 0, last = 0;
    QElapsedTimer t;
    t.start();
    TQivInnleggingResultat resultat;
    TQivTask task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
        resultat = innlegging.Kjor(ctx, [&](int AIndex, const TQivBatchOutcome&) {
            const qint64 now = t.nsecsElapsed() - asideNs;
            if (firstWait < 0)
                firstWait = now;
            else {
                longestGap = qMax(longestGap, now - last);
                programFileNs << now - last;
            }
            last = now;
            if (AIndex == total / 10)
                earlyPeak = BenchPeakRssKiB();
            const qint64 aside = t.nsecsElapsed();
            comparisons(innlegging.Filer().at(AIndex).Filnavn, t);
            asideNs += t.nsecsElapsed() - aside;
        });
    });
    task.Wait();
    const qint64 programNs = t.nsecsElapsed() - asideNs;
    const long programPeak = BenchPeakRssKiB();
    PQfinish(c);
    if (task.Outcome().State == TQivTaskOutcome::tsFailed)
        throw std::runtime_error(task.Outcome().Error.toStdString());
    if (resultat.LastetOpp() != total)
        throw std::runtime_error(QStringLiteral("%1 of %2 files registered").arg(resultat.LastetOpp()).arg(total).toStdString());
    // the registered files go again, with their stored bytes
    KolvaneTest::AdminExec(
        QStringLiteral("delete from qiv_felles.media_fil where opprinnelig_filnavn like '%1%'").arg(prefix));

    out << QStringLiteral("   %1 pairs (%2 files of %3 MB) on new photo cards: %4 s; libpq, a large object and a row per "
                          "file: %5 s; ratio %6 (aim: at most 1.5)\n")
               .arg(pairs)
               .arg(total)
               .arg(double(fileBytes) / (1024 * 1024), 0, 'f', 1)
               .arg(programNs / 1e9, 0, 'f', 1)
               .arg(rawNs / 1e9, 0, 'f', 1)
               .arg(double(programNs) / double(rawNs), 0, 'f', 2);
    out << QStringLiteral("   libpq, one INSERT with lo_from_bytea a file: %1 s; ratio %2 (aim: at most 1.3)\n")
               .arg(insertNs / 1e9, 0, 'f', 1)
               .arg(double(programNs) / double(insertNs), 0, 'f', 2);
    // The mean time of a file in the first and in the last tenth of the run, on each side.
    const auto tenths = [](const QVector<qint64>& ANs) {
        const qsizetype n = qMax<qsizetype>(ANs.size() / 10, 1);
        const auto mean = [&](qsizetype AFrom) {
            qint64 sum = 0;
            for (qsizetype i = AFrom; i < AFrom + n && i < ANs.size(); ++i)
                sum += ANs.at(i);
            return sum / 1e6 / double(n);
        };
        return QStringLiteral("%1 ms, then %2 ms").arg(mean(0), 0, 'f', 1).arg(mean(qMax<qsizetype>(ANs.size() - n, 0)), 0, 'f', 1);
    };
    out << QStringLiteral("   a file in the first and in the last tenth: the program %1; one INSERT %2\n")
               .arg(tenths(programFileNs), tenths(insertFileNs));
    out << QStringLiteral("   client peak memory (the comparisons' file of %1 MB included): +%2 MB after a tenth of the "
                          "files, +%3 MB at the end (aim: flat in the number of files)\n")
               .arg(double(fileBytes) / (1024 * 1024), 0, 'f', 1)
               .arg((earlyPeak - programBase) / 1024)
               .arg((programPeak - programBase) / 1024);
    out << QStringLiteral("   longest wait between two files reported done: %1 ms (aim: under 200 ms); the first file "
                          "done after %2 ms\n")
               .arg(longestGap / 1e6, 0, 'f', 0)
               .arg(firstWait / 1e6, 0, 'f', 0);
}
