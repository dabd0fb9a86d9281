// Sending a 100 MB file to the media server and registering it on a new photo card, against libpq
// writing the same bytes into a large object in the same process; time and the client's peak
// memory of each.
#include "Bench.h"
#include "basis/QIV_DOABasis.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <libpq/libpq-fs.h>

#include <stdexcept>

KOLVANE_BENCH(media_upload)
{
    const qint64 size = 100LL * 1024 * 1024;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("IMG_0100.tif"));
    BenchWritePatternFile(file, size);
    const auto services = BenchLoggedOnServices();
    TMediaServer server;
    services->AssignConnectionTo(&server);

    // The program: a name from the server, the file as a temporary BLOB, a new card, commit.
    BenchResetPeakRss();
    const long programBase = BenchPeakRssKiB();
    QElapsedTimer t;
    t.start();
    const QString dest = server.GetDestPath(1, 101).toString();
    QivPhotoUploading_SendFileToServer(services, file, dest);
    QVariant kort, fil;
    server.LoadImageTilNyttMediakort(dest, 101, QVariant(), 1, QString(), QStringLiteral("IMG_0100.tif"), kort, fil);
    services->Commit();
    const qint64 programNs = t.nsecsElapsed();
    const long programPeak = BenchPeakRssKiB();
    if (fil.isNull())
        throw std::runtime_error("no media file registered");

    // libpq: a large object written from the file a piece at a time, in one transaction.
    PGconn* c = BenchLibpqConnect();
    BenchResetPeakRss();
    const long rawBase = BenchPeakRssKiB();
    t.restart();
    BenchCheck(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
    const Oid oid = BenchLibpqWriteLargeObject(c, file);
    BenchCheck(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
    const qint64 rawNs = t.nsecsElapsed();
    const long rawPeak = BenchPeakRssKiB();
    BenchCheck(PQexec(c, ("SELECT lo_unlink(" + QByteArray::number(oid) + ")").constData()), PGRES_TUPLES_OK);
    PQfinish(c);

    out << QStringLiteral("   100 MB sent and registered on a new photo card: %1 ms; libpq writing a large object: %2 ms; "
                          "ratio %3 (aim: at most 1.3)\n")
               .arg(programNs / 1e6, 0, 'f', 0)
               .arg(rawNs / 1e6, 0, 'f', 0)
               .arg(double(programNs) / double(rawNs), 0, 'f', 2);
    out << QStringLiteral("   client peak memory: the program %1 MB (+%2 MB), libpq %3 MB (+%4 MB); the file is %5 MB "
                          "(aim: under twice the file)\n")
               .arg(programPeak / 1024)
               .arg((programPeak - programBase) / 1024)
               .arg(rawPeak / 1024)
               .arg((rawPeak - rawBase) / 1024)
               .arg(size / (1024 * 1024));
}
