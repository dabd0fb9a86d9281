// Registering 200 photographs with their raw files (2 MB each) on new photo cards, as the
// registration dialog does it (the batch on the task runner, a transaction a photograph), on a server
// that keeps its commits as the demo server does, against libpq storing the same bytes and a row a
// file in the same process: one INSERT with lo_from_bytea a file, committed a file (the aim is on
// this one) and committed a pair, and a large object written a piece at a time, committed a file.
// Each comparison runs with the program's file (or pair) as soon as the program reports it done,
// so that all see the same load of the machine; the run is cut in five rounds of files, whose
// ratios are printed with their median. Besides: the client's peak memory early and at the end of
// the batch; and the longest wait between two files reported done. That wait is what the user
// watches the list for, so it is measured on a second batch that the program registers alone, as a
// user does, beside the longest that one INSERT and its commit took when libpq stores the batch
// alone (the comparisons between the program's files write three times its bytes, and the disk's
// hiccups under that load make everybody wait).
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

#include <algorithm>
#include <atomic>
#include <stdexcept>

KOLVANE_BENCH_DURABLE(media_registration)
{
    const int pairs = qEnvironmentVariableIntValue("KOLVANE_BENCH_REG_PAIRS") > 0
                          ? qEnvironmentVariableIntValue("KOLVANE_BENCH_REG_PAIRS")
                          : 200;
    constexpr int kRounds = 5;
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
    // the first batch's names, and the second's (the batch registered alone)
    const auto batch = [&](const QString& ABatch) {
        QStringList names;
        for (int i = 0; i < pairs; ++i)
            for (const QString& source : {tif, raw}) {
                const QString name = dir.filePath(prefix + ABatch + QStringLiteral("%1.").arg(i, 4, 10, QLatin1Char('0')) +
                                                  QFileInfo(source).suffix());
                if (!QFile::link(source, name) && !QFile::copy(source, name))
                    throw std::runtime_error("cannot make " + name.toStdString());
                names << name;
            }
        return names;
    };
    const QStringList names = batch(QStringLiteral("A")), alone = batch(QStringLiteral("B"));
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

    BenchResetPeakRss();
    const long programBase = BenchPeakRssKiB();
    TQivMediaInnlegging innlegging(services, oppsett);
    innlegging.SettPar(TFilnavnBehandler(names, fremkalte, oppsett.AkseptertRaw));
    const QList<TQivInnleggingFil>& filer = innlegging.Filer();
    const int total = int(filer.size());

    // The comparisons, after each file the program reports done, with the same file: libpq sending
    // it whole to one INSERT with lo_from_bytea, committed; once the photograph's last file is done,
    // the same with the photograph's files in one transaction; and libpq writing it as a large
    // object a piece at a time with a row naming it, committed. Their time is kept out of the
    // program's figures, and what they stored goes again at once.
    PGconn* c = BenchLibpqConnect();
    BenchCheck(PQexec(c, "CREATE TEMPORARY TABLE bench_fil (id serial PRIMARY KEY, lo oid, navn text)"), PGRES_COMMAND_OK);
    // Each file's time on each side, by the file's place in the batch (a photograph's commit on its
    // last file).
    QVector<qint64> programNs(total), insertNs(total), pairNs(total), pieceNs(total);
    QVector<Oid> stored;
    const auto insertFile = [&](const QString& AName) {
        QFile f(AName);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + AName.toStdString());
        const QByteArray bytes = f.readAll();
        const QByteArray navn = QFileInfo(AName).fileName().toUtf8();
        const char* values[] = {bytes.constData(), navn.constData()};
        const int lengths[] = {int(bytes.size()), int(navn.size())};
        const int formats[] = {1, 0};
        PGresult* r = PQexecParams(c, "INSERT INTO bench_fil (lo, navn) VALUES (lo_from_bytea(0, $1::bytea), $2) RETURNING lo",
                                   2, nullptr, values, lengths, formats, 0);
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            stored << Oid(QByteArray(PQgetvalue(r, 0, 0)).toUInt());
        BenchCheck(r, PGRES_TUPLES_OK);
    };
    int photograph = 0; // the first file of the photograph being registered
    const auto comparisons = [&](int AIndex, QElapsedTimer& ATimer) {
        const QString& name = filer.at(AIndex).Filnavn;
        if (!filer.at(AIndex).HarFremkalt)
            photograph = AIndex;
        qint64 at = ATimer.nsecsElapsed();
        BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
        insertFile(name);
        BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
        insertNs[AIndex] = ATimer.nsecsElapsed() - at;
        if (AIndex + 1 == total || !filer.at(AIndex + 1).HarFremkalt) {
            at = ATimer.nsecsElapsed();
            BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
            for (int i = photograph; i <= AIndex; ++i)
                insertFile(filer.at(i).Filnavn);
            BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
            pairNs[AIndex] = ATimer.nsecsElapsed() - at;
        }
        at = ATimer.nsecsElapsed();
        BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
        stored << BenchLibpqWriteLargeObject(c, name);
        const QByteArray oidText = QByteArray::number(stored.last());
        const QByteArray navn = QFileInfo(name).fileName().toUtf8();
        const char* rowValues[] = {oidText.constData(), navn.constData()};
        BenchCheck(PQexecParams(c, "INSERT INTO bench_fil (lo, navn) VALUES ($1, $2)", 2, nullptr, rowValues, nullptr,
                                nullptr, 0),
                   PGRES_COMMAND_OK);
        BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
        pieceNs[AIndex] = ATimer.nsecsElapsed() - at;
        BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
        for (Oid oid : std::as_const(stored))
            lo_unlink(c, oid);
        stored.clear();
        BenchCheck(PQexec(c, "DELETE FROM bench_fil"), PGRES_COMMAND_OK);
        BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
    };

    // What the set-up wrote (this process's database above all) goes to disk now, not in the
    // first checkpoint of the run.
    KolvaneTest::AdminExec(QStringLiteral("CHECKPOINT"), QStringLiteral("postgres"));
    std::atomic<long> earlyPeak{0};
    // The wait until the first file is done holds the run's start as well.
    qint64 longestGap = 0, last = 0, asideNs = 0;
    QElapsedTimer t;
    t.start();
    TQivInnleggingResultat resultat;
    TQivTask task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
        resultat = innlegging.Kjor(ctx, [&](int AIndex, const TQivBatchOutcome&) {
            const qint64 now = t.nsecsElapsed() - asideNs;
            programNs[AIndex] = now - last;
            if (AIndex > 0)
                longestGap = qMax(longestGap, now - last);
            last = now;
            if (AIndex == total / 10)
                earlyPeak = BenchPeakRssKiB();
            const qint64 aside = t.nsecsElapsed();
            comparisons(AIndex, t);
            asideNs += t.nsecsElapsed() - aside;
        });
    });
    task.Wait();
    const long programPeak = BenchPeakRssKiB();
    // a batch registered in full, and its files gone again with their stored bytes
    const auto registered = [&](const TQivTask& ATask, const TQivInnleggingResultat& AResultat) {
        if (ATask.Outcome().State == TQivTaskOutcome::tsFailed)
            throw std::runtime_error(ATask.Outcome().Error.toStdString());
        if (AResultat.LastetOpp() != total)
            throw std::runtime_error(
                QStringLiteral("%1 of %2 files registered").arg(AResultat.LastetOpp()).arg(total).toStdString());
        KolvaneTest::AdminExec(
            QStringLiteral("delete from qiv_felles.media_fil where opprinnelig_filnavn like '%1%'").arg(prefix));
        KolvaneTest::AdminExec(QStringLiteral("CHECKPOINT"), QStringLiteral("postgres"));
    };
    registered(task, resultat);

    // The waits the user watches the list for: the second batch registered alone, then stored alone
    // by libpq, one INSERT and a commit a file.
    TQivMediaInnlegging alene(services, oppsett);
    alene.SettPar(TFilnavnBehandler(alone, fremkalte, oppsett.AkseptertRaw));
    qint64 longestAlone = 0, firstAlone = 0, lastAlone = 0;
    t.restart();
    task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
        resultat = alene.Kjor(ctx, [&](int AIndex, const TQivBatchOutcome&) {
            const qint64 now = t.nsecsElapsed();
            if (AIndex > 0)
                longestAlone = qMax(longestAlone, now - lastAlone);
            else
                firstAlone = now;
            lastAlone = now;
        });
    });
    task.Wait();
    registered(task, resultat);
    const double aloneSeconds = lastAlone / 1e9;
    qint64 longestInsertAlone = 0;
    t.restart();
    for (const QString& name : alone) {
        const qint64 at = t.nsecsElapsed();
        BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
        insertFile(name);
        BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
        longestInsertAlone = qMax(longestInsertAlone, t.nsecsElapsed() - at);
    }
    const double insertAloneSeconds = t.nsecsElapsed() / 1e9;
    BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
    for (Oid oid : std::as_const(stored))
        lo_unlink(c, oid);
    BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
    PQfinish(c);

    // The sums of a side's files in each round, and of the whole run.
    const auto sum = [](const QVector<qint64>& ANs, int AFrom, int ATo) {
        qint64 s = 0;
        for (int i = AFrom; i < ATo; ++i)
            s += ANs.at(i);
        return s;
    };
    const auto ratio = [&](const QVector<qint64>& AComparison) {
        QList<double> rounds;
        for (int r = 0; r < kRounds; ++r) {
            const int from = total * r / kRounds, to = total * (r + 1) / kRounds;
            if (to > from)
                rounds << double(sum(programNs, from, to)) / double(qMax<qint64>(1, sum(AComparison, from, to)));
        }
        return BenchRoundsRatio(rounds, double(sum(programNs, 0, total)) / double(qMax<qint64>(1, sum(AComparison, 0, total))));
    };
    out << QStringLiteral("   %1 pairs (%2 files of %3 MB) on new photo cards: %4 s\n")
               .arg(pairs)
               .arg(total)
               .arg(double(fileBytes) / (1024 * 1024), 0, 'f', 1)
               .arg(sum(programNs, 0, total) / 1e9, 0, 'f', 1);
    out << QStringLiteral("   libpq, one INSERT with lo_from_bytea and a commit a file: %1 s; ratio %2) (aim: at most 1.3)\n")
               .arg(sum(insertNs, 0, total) / 1e9, 0, 'f', 1)
               .arg(ratio(insertNs));
    out << QStringLiteral("   libpq, one INSERT with lo_from_bytea a file and a commit a pair: %1 s; ratio %2)\n")
               .arg(sum(pairNs, 0, total) / 1e9, 0, 'f', 1)
               .arg(ratio(pairNs));
    out << QStringLiteral("   libpq, a large object written a piece at a time and a row, a commit a file: %1 s; ratio %2) "
                          "(aim: at most 1.5)\n")
               .arg(sum(pieceNs, 0, total) / 1e9, 0, 'f', 1)
               .arg(ratio(pieceNs));
    // The mean time of a file in the first and in the last tenth of the run, on each side.
    const auto tenths = [&](const QVector<qint64>& ANs) {
        const int n = qMax(total / 10, 1);
        return QStringLiteral("%1 ms, then %2 ms")
            .arg(sum(ANs, 0, n) / 1e6 / n, 0, 'f', 1)
            .arg(sum(ANs, total - n, total) / 1e6 / n, 0, 'f', 1);
    };
    out << QStringLiteral("   a file in the first and in the last tenth: the program %1; one INSERT %2\n")
               .arg(tenths(programNs), tenths(insertNs));
    out << QStringLiteral("   client peak memory (the comparisons' file of %1 MB included): +%2 MB after a tenth of the "
                          "files, +%3 MB at the end (aim: flat in the number of files)\n")
               .arg(double(fileBytes) / (1024 * 1024), 0, 'f', 1)
               .arg((earlyPeak - programBase) / 1024)
               .arg((programPeak - programBase) / 1024);
    // The longest of one INSERT a file and its commit shows how long the server made anybody wait.
    out << QStringLiteral("   registered alone: %1 s; longest wait between two files reported done: %2 ms (aim: under "
                          "200 ms); the first file done after %3 ms. Stored alone by libpq: %4 s; the longest of one "
                          "INSERT and its commit: %5 ms\n")
               .arg(aloneSeconds, 0, 'f', 1)
               .arg(longestAlone / 1e6, 0, 'f', 0)
               .arg(firstAlone / 1e6, 0, 'f', 0)
               .arg(insertAloneSeconds, 0, 'f', 1)
               .arg(longestInsertAlone / 1e6, 0, 'f', 0);
    out << QStringLiteral("   with the comparisons between the files: the longest wait %1 ms, the first file done after "
                          "%2 ms; the longest of one INSERT and its commit: %3 ms\n")
               .arg(longestGap / 1e6, 0, 'f', 0)
               .arg(programNs.value(0) / 1e6, 0, 'f', 0)
               .arg(*std::max_element(insertNs.cbegin(), insertNs.cend()) / 1e6, 0, 'f', 0);
}
