// The automatic upload: 200 developed TIFFs with their raw files dropped into the watched folder
// at once, registered one by one on a natural-history object by the folder listener; the time
// from the last file's close to the last registration, against registering the same pairs on the
// same object directly with the registration engine in the same process; then the CPU time the
// whole process uses in 10 seconds while the listener watches an idle folder.
#include "Bench.h"
#include "basis/QIV_DOABasis.h"
#include "media/QIV_CaptureOne.h"
#include "media/QIV_FilnavnBehandler.h"
#include "media/QIV_MediaInnlegging.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivTask.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <stdexcept>

namespace {

// The viewer handed to the listener in place of a form. It says that it has an object and answers
// Id for it, so the pairs go to one fixed object; Id has to be set before files are dropped.
// Refreshing and saving do nothing, which keeps a form's work out of the time.
class BenchVert : public TInterfacedObject, public IQivPhotoUploading_ExternalObjectViewer {
public:
    void RefreshObject() override {}
    bool HasObject() override { return true; }
    void GetObjectID(QString& o_id) override { o_id = Id; }
    void SaveChanges() override {}
    QString Id;
};

double ProcessCpuMs()
{
    return BenchProcessCpuNs() / 1e6;
}

void Link(const QString& ASource, const QString& AName)
{
    // A link costs no copying; where it cannot be made, the file is copied. Neither replaces an
    // existing file, so AName must be new.
    if (!QFile::link(ASource, AName) && !QFile::copy(ASource, AName))
        throw std::runtime_error("cannot make " + AName.toStdString());
}

} // namespace

KOLVANE_BENCH(media_autoupload)
{
    // The variable makes a shorter or longer run. Unset, zero, negative or not a number, it gives
    // 200.
    const int pairs = qEnvironmentVariableIntValue("KOLVANE_BENCH_AUTO_PAIRS") > 0
                          ? qEnvironmentVariableIntValue("KOLVANE_BENCH_AUTO_PAIRS")
                          : 200;
    // The folder and everything in it go away with this object at the end of the benchmark.
    QTemporaryDir dir;
    for (const char* d : {"kilde", "raw", "fremkalt", "overfoert", "direkte"})
        QDir(dir.path()).mkdir(QString::fromLatin1(d));
    const auto path = [&](const char* ASub, const QString& AName) { return QDir(dir.filePath(QString::fromLatin1(ASub))).filePath(AName); };
    // The process id keeps the names of two runs apart, and the prefix is what the delete at the
    // end finds the registered files by.
    const QString prefix = QStringLiteral("BENCHAUTO_%1_").arg(QCoreApplication::applicationPid());
    QImage image(600, 600, QImage::Format_RGB888);
    // The fixed seed makes the same picture in each run, and noise leaves compression little to
    // gain.
    QRandomGenerator random(11);
    // x counts bytes, not pixels: a row is 600 * 3 = 1800 bytes, and 600 rows make 1 080 000.
    for (int y = 0; y < image.height(); ++y)
        for (qsizetype x = 0; x < image.bytesPerLine(); ++x)
            image.scanLine(y)[x] = uchar(random.generate());
    const QString tif = path("kilde", QStringLiteral("kilde.tif")), raw = path("kilde", QStringLiteral("kilde.CR2"));
    if (!image.save(tif, "TIFF"))
        throw std::runtime_error("cannot write the TIFF");
    // As large as the TIFF, so that both files of a pair weigh the same. Its content is only a
    // pattern, not a picture.
    BenchWritePatternFile(raw, QFileInfo(tif).size());
    QFile tifFile(tif);
    tifFile.open(QIODevice::ReadOnly);
    // Held in memory so that the timed dropping writes without reading a source file.
    const QByteArray tifBytes = tifFile.readAll();
    // name("d", 7, "tif") gives the prefix followed by d0007.tif. The two files of a pair differ
    // only in the extension; "d" marks the direct ones and "a" the automatic ones, so the two sets
    // do not collide.
    const auto name = [&](const char* AKind, int i, const char* AExt) {
        return prefix + QString::fromLatin1(AKind) + QStringLiteral("%1.").arg(i, 4, 10, QLatin1Char('0')) + QString::fromLatin1(AExt);
    };

    const auto services = BenchLoggedOnServices();
    // One object serves both sides, so its size and its existing media weigh equally on them.
    const QString objekt = KolvaneTest::AdminSelect(QStringLiteral("select min(objektid) from nh.objekt"));

    // The registration engine, the same pairs on the same object.
    QStringList direkte;
    // The files are made before the clock starts, so the engine's time holds only the
    // registration.
    for (int i = 0; i < pairs; ++i) {
        Link(tif, path("direkte", name("d", i, "tif")));
        Link(raw, path("direkte", name("d", i, "CR2")));
        direkte << path("direkte", name("d", i, "tif")) << path("direkte", name("d", i, "CR2"));
    }
    TMediaServerLes les;
    // The package needs its connection before the two calls below that ask it for the accepted
    // formats.
    services->AssignConnectionTo(&les);
    TQivInnleggingOppsett oppsett;
    oppsett.Art = iaBilder;
    // These ids return below, as SetID on the two tables and as the relation's id on the upload.
    // They must stay equal, or the two sides would register against different things.
    oppsett.MediakortTabellId = 101;
    oppsett.SamlingsobjektTabellId = 201;
    oppsett.SamlingsobjektRelasjonId = 2;
    oppsett.DestinasjonsKort = objekt;
    // The formats come as one text with commas: "CR2,NEF" becomes two entries.
    oppsett.AkseptertRaw = les.BildeopplastFormatRaw().toString().split(QLatin1Char(','));
    const QStringList fremkalte = les.BildeopplastFormatFremkalte().toString().split(QLatin1Char(','));
    TQivInnleggingResultat resultat;
    int total = 0;
    QElapsedTimer t;
    t.start();
    {
        TQivMediaInnlegging innlegging(services, oppsett);
        innlegging.SettPar(TFilnavnBehandler(direkte, fremkalte, oppsett.AkseptertRaw));
        // Counted from what the engine took in, to be held against what it registered.
        total = int(innlegging.Filer().size());
        // The task's function refers to innlegging and resultat by reference, so the Wait must
        // come before this block ends.
        TQivTask task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) { resultat = innlegging.Kjor(ctx); });
        task.Wait();
        // A failure inside the task is kept in its outcome; raised here, it reaches main and is
        // printed.
        if (task.Outcome().State == TQivTaskOutcome::tsFailed)
            throw std::runtime_error(task.Outcome().Error.toStdString());
    }
    qint64 engineNs = t.nsecsElapsed();
    // An engine that skipped files would look faster than it is, so a shortfall ends the benchmark
    // instead of giving a ratio.
    if (resultat.LastetOpp() != total)
        throw std::runtime_error(QStringLiteral("the engine registered %1 of %2 files").arg(resultat.LastetOpp()).arg(total).toStdString());

    // The listener, watching its folder at the program's pace (a look a second).
    auto model = TQIVMetaData::Create();
    TQivMetaData_Table* objektTabell = model->CreateTable(QStringLiteral("NH.OBJEKT"));
    objektTabell->SetID(201);
    TQivMetaData_Table* fotokort = model->CreateTable(QStringLiteral("QIV_FELLES.FOTOKORT"));
    fotokort->SetID(101);
    auto opplasting = std::make_shared<TQivMediaAutoOpplasting>(services, objektTabell, fotokort, QStringLiteral("TBench"));
    opplasting->SetRawPath(dir.filePath(QStringLiteral("raw")));
    opplasting->SetDevelopPath(dir.filePath(QStringLiteral("fremkalt")));
    opplasting->SetTransferredPath(dir.filePath(QStringLiteral("overfoert")));
    opplasting->SetRawExtension(QStringLiteral("CR2"));
    opplasting->SetSamlingsobjektMediagruppeRelasjonID(2);
    auto vert = std::make_shared<BenchVert>();
    vert->Id = objekt;
    QivRef<IQivPhotoDevelopDirectoryListener> listener;
    opplasting->CreateDirectoryListener(vert, nullptr, listener, nullptr);
    // The signals belong to the class and not to the interface that CreateDirectoryListener hands
    // out.
    auto* lytter = dynamic_cast<TQivPhotoDevelopDirectoryListener*>(listener.get());
    int transferred = 0, failed = 0;
    qint64 lastRegistered = 0;
    QEventLoop loop;
    // Overwritten at each registration, so the last one stays. Registered and failed pairs
    // together end the wait: 198 and 2 make 200.
    QObject::connect(lytter, &TQivPhotoDevelopDirectoryListener::FileTransferred, [&] {
        lastRegistered = t.nsecsElapsed();
        if (++transferred + failed == pairs)
            loop.quit();
    });
    QObject::connect(lytter, &TQivPhotoDevelopDirectoryListener::FileFailed, [&](const QString&, const QString& AMessage) {
        // Only the first failure is printed; the rest are just counted, so a common cause does not
        // fill the output.
        if (++failed == 1)
            out << "   the listener failed a file: " << AMessage << "\n";
        if (transferred + failed == pairs)
            loop.quit();
    });
    // Called while the folder is still empty, before a file is dropped.
    listener->CheckDevelopFolder();
    // The raw files are all in place before the first TIFF appears, and before the clock restarts,
    // so their making is not timed.
    for (int i = 0; i < pairs; ++i)
        Link(raw, path("raw", name("a", i, "CR2")));
    // The clock that timed the engine starts over; lastClose and lastRegistered are both read from
    // it, which makes their difference meaningful.
    t.restart();
    for (int i = 0; i < pairs; ++i) {
        // Each TIFF is really written and is closed when f leaves the loop's body, so after the
        // loop the last file is closed.
        QFile f(path("fremkalt", name("a", i, "tif")));
        if (!f.open(QIODevice::WriteOnly) || f.write(tifBytes) != tifBytes.size())
            throw std::runtime_error("cannot write a developed file");
    }
    const qint64 lastClose = t.nsecsElapsed();
    // A listener that falls far behind is told as a miss with what it did, not waited on for ever.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    // Without a registration there is no last one to time, and the scaled engine time would be 0
    // as the divisor. The listener's own log goes into the message to show why.
    if (transferred == 0) {
        QivRef<IQivLogging> logging;
        opplasting->GetLogging(logging);
        QStringList lines;
        logging->CopyLinesTo(lines);
        throw std::runtime_error(QStringLiteral("the listener registered none of %1 pairs; its log:\n%2")
                                     .arg(pairs)
                                     .arg(lines.join(QLatin1Char('\n')))
                                     .toStdString());
    }
    if (transferred != pairs)
        out << QStringLiteral("   MISS: the listener registered %1 of %2 pairs in 120 s (%3 failed); the engine's time is "
                              "scaled to those pairs\n")
                   .arg(transferred)
                   .arg(pairs)
                   .arg(failed);
    // With the last close at 1.5 s and the last registration at 31.5 s this is 30 s. Registrations
    // made while files were still being dropped shorten it.
    const qint64 listenerNs = lastRegistered - lastClose;
    // Multiplied first, as integer division would round the fraction down to 0: 20 s for 200 pairs
    // becomes 15 s when 150 were registered.
    engineNs = engineNs * transferred / pairs;

    // Idle: the listener watches an empty folder.
    const double cpu0 = ProcessCpuMs();
    QEventLoop idle;
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    idle.exec();
    const double idleCpu = ProcessCpuMs() - cpu0;
    // Let go before the rows are deleted and before the temporary folder it watches disappears.
    listener.reset();
    // Removes the files of both sides, since the engine's names and the listener's begin with the
    // same prefix.
    KolvaneTest::AdminExec(QStringLiteral("delete from qiv_felles.media_fil where opprinnelig_filnavn like '%1%'").arg(prefix));

    out << QStringLiteral("   %1 pairs (%2 MB each file) dropped at once: from the last close to the last registration "
                          "%3 s; the registration engine on the same object: %4 s; ratio %5 (aim: at most 1.2)\n")
               .arg(pairs)
               .arg(double(tifBytes.size()) / (1024 * 1024), 0, 'f', 1)
               .arg(listenerNs / 1e9, 0, 'f', 1)
               .arg(engineNs / 1e9, 0, 'f', 1)
               .arg(double(listenerNs) / double(engineNs), 0, 'f', 2);
    out << QStringLiteral("   process CPU time over 10 idle seconds with the listener watching: %1 ms (aim: none)\n")
               .arg(idleCpu, 0, 'f', 0);
}
