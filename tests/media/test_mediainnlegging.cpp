// Registration of a batch of photographs with their raw files, and of documents, against the real
// server: the rows, stored files and original names of each file; a bad file in the middle with and
// without "Fortsett ved feil"; a stop between photographs; new cards, an existing card and a collection
// object; and the caller's own unsaved work left alone.
#include "MediaTestSupport.h"
#include "basis/FakeDebugWindow.h"
#include "basis/L1String.h"
#include "media/QIV_FilnavnBehandler.h"
#include "media/QIV_MediaInnlegging.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "media/QIV_PhotoUploading.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "media/U_BildeInnlegging.h"
#include "media/U_DokumentInnlegging.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleSession.h"
#include "support/TimeLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <thread>

namespace {

using S = TQivBatchOutcome::TState;

constexpr int kFotokort = 101;
constexpr int kDokumentkort = 112;
constexpr int kObjekt = 201; // natural-history objects, a collection-object table

QString Admin(const QString& ASql)
{
    return KolvaneTest::AdminSelect(ASql);
}

class MediaInnlegging : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = MediaTest::Services();
    }
    void TearDown() override { services->Rollback(); }

    QString Write(const QString& AName, const QByteArray& ABytes) { return files.Write(AName, ABytes); }
    QString Tiff(const QString& AName, QRgb AColor) { return files.Tiff(AName, AColor); }
    static QByteArray Pdf(const QByteArray& AText)
    {
        return "%PDF-1.4\n% " + AText + "\n%%EOF\n";
    }

    TQivInnleggingOppsett Oppsett(TQivInnleggingArt AArt = iaBilder, bool AFortsett = true)
    {
        TMediaServerLes les;
        services->AssignConnectionTo(&les);
        TQivInnleggingOppsett o;
        o.Art = AArt;
        o.MediakortTabellId = AArt == iaBilder ? kFotokort : kDokumentkort;
        o.FortsettVedFeil = AFortsett;
        TFotoOppsettDataObjekt digital(true, services), analog(false, services);
        digital.SetOpptaksEnhet(QStringLiteral("Nikon D850"));
        o.ProsessString = QivOppsettProsessString(digital, analog);
        o.AkseptertRaw = les.BildeopplastFormatRaw().toString().split(QLatin1Char(','));
        fremkalte = les.BildeopplastFormatFremkalte().toString().split(QLatin1Char(','));
        return o;
    }
    void Par(TQivMediaInnlegging& AInnlegging, const QStringList& AFiler)
    {
        AInnlegging.SettPar(TFilnavnBehandler(AFiler, fremkalte, AInnlegging.Oppsett().AkseptertRaw));
    }

    // Runs the batch on the task runner; AEtterFil as the engine gives it.
    TQivInnleggingResultat Kjor(TQivMediaInnlegging& AInnlegging,
                                std::function<void(int, const TQivBatchOutcome&)> AEtterFil = {})
    {
        TQivInnleggingResultat result;
        task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) { result = AInnlegging.Kjor(ctx, AEtterFil); });
        task.Wait();
        EXPECT_NE(task.Outcome().State, TQivTaskOutcome::tsFailed) << task.Outcome().Error.toStdString();
        return result;
    }

    static QList<S> States(const TQivInnleggingResultat& AResult)
    {
        QList<S> states;
        for (const TQivBatchOutcome& o : AResult.Batch.Items)
            states << o.State;
        return states;
    }

    // The committed media file registered from a client file of this name (0 for none).
    int Mediafil(const QString& AName)
    {
        return Admin(QStringLiteral("select coalesce(max(mediafil_id), 0) from qiv_felles.media_fil "
                                    "where opprinnelig_filnavn = '%1'")
                         .arg(prefix + AName))
            .toInt();
    }
    QString Column(int AMediafil, const char* AColumn)
    {
        return Admin(QStringLiteral("select %1 from qiv_felles.media_fil where mediafil_id = %2")
                         .arg(QString::fromLatin1(AColumn))
                         .arg(AMediafil));
    }

    QivRef<TQIVDOADBServices> services;
    MediaTest::LocalFiles files{"T"};
    const QTemporaryDir& dir = files.dir;
    const QString& prefix = files.prefix;
    QStringList fremkalte;
    TQivTask task;
};

// Three developed files with their raw files and a file that only claims to be a TIFF in the
// middle, on new cards with "Fortsett ved feil": the good ones are there with their raw files and
// names, the bad one and its raw file are told and leave nothing; the caller's unsaved card is
// neither committed nor undone.
TEST_F(MediaInnlegging, PairsOnNewCardsGoOnPastABadFile)
{
    TMediaServer own;
    services->AssignConnectionTo(&own);
    const QString ulagret = prefix + QStringLiteral("ulagret.tif");
    own.OpprettNyttKort(kFotokort, QString(), ulagret);

    TQivMediaInnlegging innlegging(services, Oppsett());
    const QStringList files{Tiff(QStringLiteral("a.tif"), qRgb(200, 0, 0)), Write(QStringLiteral("a.CR2"), "raw a"),
                            Write(QStringLiteral("b.tif"), "ikke et bilde"), Write(QStringLiteral("b.CR2"), "raw b"),
                            Tiff(QStringLiteral("c.tif"), qRgb(0, 200, 0)), Write(QStringLiteral("c.CR2"), "raw c"),
                            Tiff(QStringLiteral("d.tif"), qRgb(0, 0, 200)), Write(QStringLiteral("d.CR2"), "raw d")};
    Par(innlegging, files);
    ASSERT_EQ(innlegging.Filer().size(), 8);
    std::mutex m;
    QList<int> told;
    const TQivInnleggingResultat r = Kjor(innlegging, [&](int i, const TQivBatchOutcome&) {
        std::lock_guard lock(m);
        told << i;
    });
    EXPECT_EQ(States(r), (QList<S>{S::bsDone, S::bsDone, S::bsFailed, S::bsFailed, S::bsDone, S::bsDone, S::bsDone, S::bsDone}));
    EXPECT_EQ(told, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(r.Batch.Items[2].Message, QStringLiteral("Klarte ikke laste opp filen: ") + files[2] +
                                            QStringLiteral(". EEnkeltBildeProblem: Ukjent/ikke støttet bildeformat på filen: ") +
                                            files[2]);
    EXPECT_EQ(r.Batch.Items[3].Message,
              QStringLiteral("Klarte ikke laste opp filen: ") + files[3] +
                  QStringLiteral(". Kan ikke laste opp raw fordi det oppstod en feil under opplasting av tilhørende fremkalt-fil."));
    EXPECT_EQ(r.NyeKort, 3);
    EXPECT_EQ(r.LastetOpp(), 6);
    EXPECT_EQ(r.Problemer(), 2);
    EXPECT_EQ(innlegging.Oppsummering(r),
              QStringLiteral("Antall nye kort opprettet: 3\r\nAntall (fremkalte) bilder lastet inn på allerede eksisterende "
                             "kort: 0\r\nAntall raw-filer lastet inn på allerede eksisterende kort: 0"));
    EXPECT_EQ(innlegging.ProblemTekst(r), QStringLiteral("Problemer med å laste opp 2 bilde(r).\r\n\r\nTrykk på fliken "
                                                         "'Feilmeldinger' for å se hvilke som ikke gikk."));

    for (const char* name : {"a", "c", "d"}) {
        const int fil = Mediafil(QString::fromLatin1(name) + QStringLiteral(".tif"));
        ASSERT_GT(fil, 0) << name;
        EXPECT_EQ(Column(fil, "prosess_string"), innlegging.Oppsett().ProsessString);
        const int raw = Mediafil(QString::fromLatin1(name) + QStringLiteral(".CR2"));
        ASSERT_GT(raw, 0) << name;
        EXPECT_EQ(Column(fil, "kilde_mediafil_id").toInt(), raw) << name;
    }
    EXPECT_EQ(Mediafil(QStringLiteral("b.tif")), 0);
    EXPECT_EQ(Mediafil(QStringLiteral("b.CR2")), 0);

    // the caller's card is still its own unsaved work
    TMediaServerLes les;
    services->AssignConnectionTo(&les);
    QVariant antall;
    EXPECT_GT(les.FinnEobjektMedFilnavn(kFotokort, ulagret, antall).toInt(), 0);
    EXPECT_TRUE(services->HasPendingChanges(nullptr, true));
    EXPECT_EQ(Admin(QStringLiteral("select count(*) from qiv_felles.media_fil where opprinnelig_filnavn like '%1%'")
                        .arg(prefix))
                  .toInt(),
              6);
}

// Without "Fortsett ved feil" the first failure ends the batch: what came before stays committed,
// what comes after is not reached and stays undone.
TEST_F(MediaInnlegging, WithoutGoingOnTheFirstFailureEndsTheBatch)
{
    TQivMediaInnlegging innlegging(services, Oppsett(iaBilder, false));
    const QString missing = dir.filePath(prefix + QStringLiteral("b.tif"));
    Par(innlegging, {Tiff(QStringLiteral("a.tif"), qRgb(1, 2, 3)), missing, Tiff(QStringLiteral("c.tif"), qRgb(4, 5, 6))});
    const TQivInnleggingResultat r = Kjor(innlegging);
    EXPECT_EQ(States(r), (QList<S>{S::bsDone, S::bsFailed, S::bsNotReached}));
    EXPECT_TRUE(r.Batch.Stopped);
    EXPECT_EQ(r.Batch.Items[1].Message, QStringLiteral("Klarte ikke laste opp filen: ") + missing +
                                            QStringLiteral(". EEnkeltBildeProblem: Finner ikke filen: ") + missing);
    EXPECT_GT(Mediafil(QStringLiteral("a.tif")), 0);
    EXPECT_EQ(Mediafil(QStringLiteral("c.tif")), 0);
}

// A stop asked for while a file is registered: that file is finished and committed, the others
// are not reached and leave nothing.
TEST_F(MediaInnlegging, StopBetweenFilesKeepsWhatWasDone)
{
    TQivMediaInnlegging innlegging(services, Oppsett());
    Par(innlegging, {Tiff(QStringLiteral("a.tif"), qRgb(1, 2, 3)), Tiff(QStringLiteral("b.tif"), qRgb(4, 5, 6)),
                     Tiff(QStringLiteral("c.tif"), qRgb(7, 8, 9))});
    std::atomic<bool> started{false};
    TQivInnleggingResultat r;
    task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
        r = innlegging.Kjor(ctx, [&](int i, const TQivBatchOutcome&) {
            if (i != 0)
                return;
            while (!started) // the handle is ours once Start has returned
                std::this_thread::yield();
            task.Cancel(); // the user's stop, while the first file is being finished
        });
    });
    started = true;
    task.Wait();
    EXPECT_EQ(States(r), (QList<S>{S::bsDone, S::bsNotReached, S::bsNotReached}));
    EXPECT_TRUE(r.Batch.Stopped);
    EXPECT_GT(Mediafil(QStringLiteral("a.tif")), 0);
    EXPECT_EQ(Mediafil(QStringLiteral("b.tif")), 0);
    EXPECT_EQ(Mediafil(QStringLiteral("c.tif")), 0);
}

// Every picture goes in with a stamp picture made of it: a JPEG of at most 160 pixels a side, on
// the media file and on the new card's media group, committed with the picture. A raw file and a
// document get none.
TEST_F(MediaInnlegging, APictureGoesInWithItsStampPicture)
{
    QImage stor(800, 400, QImage::Format_RGB32);
    stor.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(stor.save(files.Path(QStringLiteral("stor.jpg")), "JPEG"));
    TQivMediaInnlegging innlegging(services, Oppsett());
    Par(innlegging, {files.Path(QStringLiteral("stor.jpg")), Write(QStringLiteral("stor.NEF"), "raw"),
                     Tiff(QStringLiteral("liten.tif"), qRgb(0, 0, 200))});
    const TQivInnleggingResultat r = Kjor(innlegging);
    ASSERT_EQ(r.LastetOpp(), 3);
    const auto frimerke = [&](const QString& AName, const char* AColumn) {
        const QString b64 = Admin(QStringLiteral("select encode(lo_get(l.innhold), 'base64') from qiv_felles.media_fil f "
                                                 "join qiv_felles.mediagruppe_enhet g using (mediagruppe_enhets_id) "
                                                 "join qiv_support.lagret_fil l on l.directory_name = (%1).directory_name "
                                                 "and l.filename = (%1).filename where f.mediafil_id = %2")
                                      .arg(QString::fromLatin1(AColumn))
                                      .arg(Mediafil(AName)));
        return QImage::fromData(QByteArray::fromBase64(b64.toLatin1()), "JPEG");
    };
    EXPECT_EQ(frimerke(QStringLiteral("stor.jpg"), "g.frimerkebilde_bfile").size(), QSize(160, 80));
    EXPECT_EQ(frimerke(QStringLiteral("stor.jpg"), "f.icon_representation_bfile").size(), QSize(160, 80));
    const QImage liten = frimerke(QStringLiteral("liten.tif"), "g.frimerkebilde_bfile");
    EXPECT_EQ(liten.size(), QSize(40, 30)) << "a small picture keeps its size";
    EXPECT_GT(qBlue(liten.pixel(20, 15)), 150);
    EXPECT_EQ(Column(Mediafil(QStringLiteral("stor.NEF")), "icon_representation_bfile is null"), QStringLiteral("t"));
    // the new card shows its group's stamp picture in its own picture field, as the result lists read it
    EXPECT_EQ(Admin(QStringLiteral("select count(*) from qiv_felles.media_fil f join qiv_felles.mediagruppe_enhet g "
                                   "using (mediagruppe_enhets_id) join foto_solgran.fotoark k using (mediagruppe_enhets_id) "
                                   "where f.mediafil_id = %1 and k.frimerkebilde_bfile = g.frimerkebilde_bfile")
                      .arg(Mediafil(QStringLiteral("stor.jpg")))),
              QStringLiteral("1"));

    // the server takes a stamp picture only as a JPEG, of a picture the caller registered
    TMediaServer server;
    services->AssignConnectionTo(&server);
    const QString dest = server.GetDestPath(1, kFotokort).toString();
    QivPhotoUploading_SendFileToServer(services, files.Path(QStringLiteral("liten.tif")), dest);
    EXPECT_THROW(server.SettFrimerkebilde(Mediafil(QStringLiteral("liten.tif")), dest), EOracleError);
    services->Rollback();
    const QString annen = Admin(QStringLiteral("select min(mediafil_id) from qiv_felles.media_fil "
                                               "where registrert_av = 'KOLVANE_ADMIN' and bilde_bfile is not null"));
    const QString jpeg = server.GetDestPath(1, kFotokort).toString();
    QivPhotoUploading_SendFileToServer(services, files.Path(QStringLiteral("stor.jpg")), jpeg);
    EXPECT_THROW(server.SettFrimerkebilde(annen, jpeg), EOracleError);
    services->Rollback();
}

// The stamp picture goes to the server in one call with its bytes, which names, writes and hands
// it over with the same checks: the picture's developed and raw files are the only names asked
// for, and the server still takes only a JPEG, of a picture the caller registered.
TEST_F(MediaInnlegging, TheStampPictureGoesInOneCall)
{
    const auto log = std::make_shared<TOracleStatementLog>();
    TOracleSession::SetStatementLogOfNewSessions(log);
    TQivMediaInnlegging innlegging(services, Oppsett());
    TOracleSession::SetStatementLogOfNewSessions(nullptr);
    Par(innlegging, {Tiff(QStringLiteral("ett.tif"), qRgb(0, 200, 0)), Write(QStringLiteral("ett.NEF"), "raw")});
    ASSERT_EQ(Kjor(innlegging).LastetOpp(), 2);
    const auto calls = [&](const char* ARoutine) {
        int n = 0;
        for (const TOracleLoggedStatement& st : log->Statements())
            n += st.sql.contains(QLatin1String(ARoutine), Qt::CaseInsensitive) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(calls("LAGRE_FRIMERKEBILDE"), 1);
    EXPECT_EQ(calls("SETT_FRIMERKEBILDE"), 0);
    EXPECT_EQ(calls("GET_DEST_PATH"), 2);
    EXPECT_EQ(calls("WRITE_TO_FILE"), 2);
    EXPECT_EQ(Admin(QStringLiteral("select count(*) from qiv_felles.media_fil f join qiv_felles.mediagruppe_enhet g "
                                   "using (mediagruppe_enhets_id) where f.mediafil_id = %1 and f.icon_representation_bfile "
                                   "is not null and g.frimerkebilde_bfile = f.icon_representation_bfile")
                        .arg(Mediafil(QStringLiteral("ett.tif")))),
              QStringLiteral("1"));

    TMediaServer server;
    services->AssignConnectionTo(&server);
    const auto send = [&](const QVariant& AMediafil, const QByteArray& ABytes) {
        const std::unique_ptr<TLOBLocator> value = TLOBLocator::CreateTemporary(server.Session(), otBLOB);
        value->SetBytes(ABytes);
        server.LagreFrimerkebilde(AMediafil, kFotokort, value.get());
    };
    EXPECT_THROW(send(Mediafil(QStringLiteral("ett.tif")), QByteArrayLiteral("II*\0 no JPEG")), EOracleError);
    services->Rollback();
    const QString annen = Admin(QStringLiteral("select min(mediafil_id) from qiv_felles.media_fil "
                                               "where registrert_av = 'KOLVANE_ADMIN' and bilde_bfile is not null"));
    EXPECT_THROW(send(annen, QByteArrayLiteral("\xff\xd8\xff\xe0 JPEG")), EOracleError);
    services->Rollback();
}

// The media server finds the cards, media groups and media files of a registration by their keys:
// the ids it is given are numbers (Oracle's NUMBER), and compared as such with an integer key they
// make it read the whole table, a million cards in a large collection, for every file. With
// sequential reads made dear, each call of a photograph and its raw file is counted on those tables,
// and so is a card looked up by its file's name.
TEST_F(MediaInnlegging, RegistrationFindsCardsAndFilesByTheirKeys)
{
    TOracleSession* session = services->GetSession();
    session->ExecuteNative(QByteArrayLiteral("SELECT pg_catalog.set_config('enable_seqscan', 'off', false)"), {}, false);
    TMediaServer server;
    services->AssignConnectionTo(&server);
    const TQivInnleggingOppsett o = Oppsett();
    const QString tif = Tiff(QStringLiteral("nokler.tif"), qRgb(10, 20, 30));
    const QString dest = server.GetDestPath(1, kFotokort).toString();
    QivPhotoUploading_SendFileToServer(services, tif, dest);
    QVariant kort, mediafil;
    server.LoadImageTilNyttMediakort(dest, kFotokort, QString(), QVariant(), o.ProsessString, tif, kort, mediafil);
    server.SettOpprinneligFilnavn(mediafil, L1ExtractFileName(tif));
    const std::unique_ptr<TLOBLocator> jpeg = TLOBLocator::CreateTemporary(session, otBLOB);
    jpeg->SetBytes(QivLagFrimerkebilde(tif));
    server.LagreFrimerkebilde(mediafil, kFotokort, jpeg.get());
    QivPhotoUploading_SetFileAsMediaSource(&server, services, Write(QStringLiteral("nokler.NEF"), "raw"), kFotokort,
                                           mediafil.toInt());
    QVariant antall;
    TMediaServerLes les;
    services->AssignConnectionTo(&les);
    les.MediagruppeForEobjekt(kFotokort, kort, antall);
    EXPECT_EQ(antall.toInt(), 1);
    // the card of a file found by the file's name, with another folder and letter case
    const QString annenMappe = QStringLiteral("D:\\Skann\\") + QFileInfo(tif).completeBaseName().toUpper() + QStringLiteral(".JPG");
    EXPECT_EQ(les.FinnEobjektMedFilnavn(kFotokort, annenMappe, antall).toInt(), kort.toInt());
    EXPECT_EQ(antall.toInt(), 1);

    // read in this transaction: whole tables, or more index entries than a few lookups take
    const auto r = session->ExecuteNative(
        QByteArrayLiteral("SELECT string_agg(t.relname || ': ' || t.seq_scan || ' whole, ' || i.gelest || ' by index', '; ') "
                          "FROM pg_catalog.pg_stat_xact_user_tables t, LATERAL (SELECT coalesce(sum(pg_catalog."
                          "pg_stat_get_xact_tuples_returned(x.indexrelid)), 0) AS gelest FROM pg_catalog.pg_index x "
                          "WHERE x.indrelid = t.relid) i "
                          "WHERE (t.schemaname, t.relname) IN (('foto_solgran', 'fotoark'), ('qiv_felles', 'media_fil'), "
                          "('qiv_felles', 'mediagruppe_enhet'), ('qiv_felles', 'mediagruppe_eksterntobjekt')) "
                          "AND (t.seq_scan > 0 OR i.gelest > 50)"),
        {}, false);
    EXPECT_TRUE(PQgetisnull(r.result.get(), 0, 0)) << PQgetvalue(r.result.get(), 0, 0);
}

// A stop asked for once a photograph's developed file is in: its raw file still goes in with it,
// the next photograph is not reached, and the photographs are counted, not the files.
TEST_F(MediaInnlegging, StopNeverPartsAPhotographFromItsRawFile)
{
    TQivMediaInnlegging innlegging(services, Oppsett());
    Par(innlegging, {Tiff(QStringLiteral("a.tif"), qRgb(1, 2, 3)), Write(QStringLiteral("a.NEF"), "raw a"),
                     Tiff(QStringLiteral("b.tif"), qRgb(4, 5, 6)), Write(QStringLiteral("b.NEF"), "raw b")});
    ASSERT_EQ(innlegging.Filer().size(), 4);
    std::atomic<bool> started{false};
    TQivInnleggingResultat r;
    task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
        r = innlegging.Kjor(ctx, [&](int i, const TQivBatchOutcome&) {
            if (i != 0)
                return;
            while (!started)
                std::this_thread::yield();
            task.Cancel(); // the user's stop, between the developed file and its raw file
        });
    });
    started = true;
    task.Wait();
    EXPECT_EQ(States(r), (QList<S>{S::bsDone, S::bsDone, S::bsNotReached, S::bsNotReached}));
    EXPECT_TRUE(r.Batch.Stopped);
    EXPECT_EQ(r.Fotografier, 1);
    const int fil = Mediafil(QStringLiteral("a.tif"));
    ASSERT_GT(fil, 0);
    EXPECT_EQ(Column(fil, "kilde_mediafil_id").toInt(), Mediafil(QStringLiteral("a.NEF")));
    EXPECT_GT(Mediafil(QStringLiteral("a.NEF")), 0);
    EXPECT_EQ(Mediafil(QStringLiteral("b.tif")), 0);
}

// A photograph goes in with one commit: its developed file is not there for another user while
// its raw file is being sent (the raw file is a pipe the test writes once the registration reads
// it), and both are once the photograph is done. A raw file that fails beside its developed file
// goes back alone: the developed file stays, and the raw file leaves neither a row nor a file name
// it was given.
TEST_F(MediaInnlegging, APhotographGoesInWithOneCommit)
{
    TQivMediaInnlegging innlegging(services, Oppsett());
    const QString ror = files.Path(QStringLiteral("a.NEF"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ror).constData(), 0600), 0);
    const QString borte = Write(QStringLiteral("b.NEF"), "raw b");
    Par(innlegging, {Tiff(QStringLiteral("a.tif"), qRgb(1, 2, 3)), ror, Tiff(QStringLiteral("b.tif"), qRgb(4, 5, 6)), borte});
    ASSERT_EQ(innlegging.Filer().size(), 4);
    ASSERT_TRUE(QFile::remove(borte)); // gone after it was chosen: it fails once its name is given
    const auto ugitt = [] {
        return Admin(QStringLiteral("select count(*) from qiv_support.lagret_fil where innhold is null")).toInt();
    };
    const int ugittFor = ugitt();
    TQivInnleggingResultat r;
    task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) { r = innlegging.Kjor(ctx); });
    // the pipe opens once the registration reads it, after the developed file
    int fd = -1;
    while ((fd = ::open(QFile::encodeName(ror).constData(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
           !task.WaitFor(10)) {
    }
    ASSERT_GE(fd, 0) << "the raw file was never read";
    EXPECT_EQ(Mediafil(QStringLiteral("a.tif")), 0) << "the developed file is there before its raw file";
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    EXPECT_EQ(::write(fd, "raw a", 5), 5);
    ::close(fd);
    task.Wait();
    ASSERT_NE(task.Outcome().State, TQivTaskOutcome::tsFailed) << task.Outcome().Error.toStdString();
    EXPECT_EQ(States(r), (QList<S>{S::bsDone, S::bsDone, S::bsDone, S::bsFailed}));
    const int a = Mediafil(QStringLiteral("a.tif"));
    ASSERT_GT(a, 0);
    EXPECT_EQ(Column(a, "kilde_mediafil_id").toInt(), Mediafil(QStringLiteral("a.NEF")));
    EXPECT_TRUE(r.Batch.Items[3].Message.startsWith(QStringLiteral("Klarte ikke laste opp filen: ") + borte))
        << r.Batch.Items[3].Message.toStdString();
    EXPECT_EQ(r.NyeKort, 2);
    EXPECT_EQ(r.Fotografier, 1);
    const int b = Mediafil(QStringLiteral("b.tif"));
    ASSERT_GT(b, 0);
    EXPECT_EQ(Column(b, "kilde_mediafil_id is null"), QStringLiteral("t"));
    EXPECT_EQ(Mediafil(QStringLiteral("b.NEF")), 0);
    EXPECT_EQ(ugitt(), ugittFor);
}

// On an existing card, by merge onto the card of the same name, and on a collection object: each
// file lands where it should, and a lone raw file joins the photograph of its name's card.
TEST_F(MediaInnlegging, ExistingCardMergeAndCollectionObject)
{
    // a card with one photograph, committed
    {
        TQivMediaInnlegging first(services, Oppsett());
        Par(first, {Tiff(QStringLiteral("m.tif"), qRgb(9, 9, 9))});
        ASSERT_EQ(Kjor(first).LastetOpp(), 1);
    }
    const int card = Admin(QStringLiteral("select rad_id_beskrivelse from qiv_felles.mediagruppe_eksterntobjekt e "
                                          "join qiv_felles.media_fil f using (mediagruppe_enhets_id) "
                                          "where e.tabell_id_beskrivelse = 101 and f.mediafil_id = %1")
                                 .arg(Mediafil(QStringLiteral("m.tif"))))
                         .toInt();
    ASSERT_GT(card, 0);

    // a destination card takes every file; no name is looked up then
    TQivInnleggingOppsett o = Oppsett();
    o.DestinasjonsKort = QString::number(card);
    TQivMediaInnlegging onCard(services, o);
    Par(onCard, {Tiff(QStringLiteral("x.tif"), qRgb(1, 1, 1))});
    EXPECT_TRUE(onCard.FinnFletteTreff().isEmpty());
    TQivInnleggingResultat r = Kjor(onCard);
    EXPECT_EQ(r.EksisterendeKort, 1);
    EXPECT_EQ(Admin(QStringLiteral("select rad_id_beskrivelse from qiv_felles.mediagruppe_eksterntobjekt e "
                                   "join qiv_felles.media_fil f using (mediagruppe_enhets_id) "
                                   "where e.tabell_id_beskrivelse = 101 and f.mediafil_id = %1")
                      .arg(Mediafil(QStringLiteral("x.tif"))))
                  .toInt(),
              card);

    // merge: the raw file alone finds the card by name and joins its photograph
    TQivInnleggingOppsett merge = Oppsett();
    TQivMediaInnlegging merging(services, merge);
    const QString raw = Write(QStringLiteral("m.NEF"), "raw m");
    Par(merging, {raw, Tiff(QStringLiteral("n.tif"), qRgb(2, 2, 2))});
    EXPECT_EQ(merging.FinnFletteTreff(), raw);
    merging.Oppsett().Flett = true;
    r = Kjor(merging);
    EXPECT_EQ(States(r), (QList<S>{S::bsDone, S::bsDone}));
    EXPECT_EQ(r.RawPaaEksisterende, 1);
    EXPECT_EQ(r.NyeKort, 1);
    // without merging a lone raw file is refused
    TQivMediaInnlegging alone(services, Oppsett());
    Par(alone, {Write(QStringLiteral("q.NEF"), "raw q")});
    r = Kjor(alone);
    EXPECT_EQ(r.Batch.Items.value(0).Message,
              QStringLiteral("Klarte ikke laste opp filen: %1. Kan ikke laste opp raw uten tilhørende fremkalt-fil dersom "
                             "man ikke ønsker (eller kan) merge inn i allerede eksisterende kort.")
                  .arg(dir.filePath(prefix + QStringLiteral("q.NEF"))));

    // a collection object: a new media card related to the object; no lookup by name there
    const int objekt = Admin(QStringLiteral("select min(objektid) from nh.objekt")).toInt();
    ASSERT_GT(objekt, 0);
    TQivInnleggingOppsett so = Oppsett();
    so.SamlingsobjektTabellId = kObjekt;
    so.SamlingsobjektRelasjonId = 2;
    so.DestinasjonsKort = QString::number(objekt);
    so.Flett = true;
    TQivMediaInnlegging onObject(services, so);
    Par(onObject, {Tiff(QStringLiteral("m.tif"), qRgb(3, 3, 3))});
    r = Kjor(onObject);
    EXPECT_EQ(States(r), (QList<S>{S::bsDone}));
    EXPECT_EQ(Admin(QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt e "
                                   "join qiv_felles.media_fil f using (mediagruppe_enhets_id) "
                                   "where e.tabell_id_beskrivelse = 201 and e.rad_id_beskrivelse = %1 "
                                   "and f.mediafil_id = %2")
                      .arg(objekt)
                      .arg(Mediafil(QStringLiteral("m.tif"))))
                  .toInt(),
              1);
}

// Names typed into the list are the files' full local paths: each file, the developed one and its
// raw file, is named on the server by its own name, without the folders, as a chosen file is.
TEST_F(MediaInnlegging, TypedPathsNameEachFileByItsOwnName)
{
    TQivMediaInnlegging innlegging(services, Oppsett());
    const QStringList skrevet{QDir::cleanPath(Tiff(QStringLiteral("Tast 1.tif"), qRgb(9, 9, 9))),
                              QDir::cleanPath(Write(QStringLiteral("Tast 1.CR2"), "raw 1"))};
    Par(innlegging, skrevet);
    const TQivInnleggingResultat r = Kjor(innlegging);
    ASSERT_EQ(States(r), (QList<S>{S::bsDone, S::bsDone}));
    const int fremkalt = Mediafil(QStringLiteral("Tast 1.tif"));
    const int raw = Mediafil(QStringLiteral("Tast 1.CR2"));
    ASSERT_GT(fremkalt, 0);
    ASSERT_GT(raw, 0);
    EXPECT_EQ(Column(fremkalt, "filnavn"), prefix + QStringLiteral("Tast 1.tif"));
    EXPECT_EQ(Column(raw, "filnavn"), prefix + QStringLiteral("Tast 1.CR2"));
}

// Documents: PDFs by content on new document cards; a renamed text file and an empty file are
// refused with their reasons; the summary of documents.
TEST_F(MediaInnlegging, DocumentsOnNewCards)
{
    TQivMediaInnlegging innlegging(services, Oppsett(iaDokumenter));
    const QStringList files{Write(QStringLiteral("rapport.PDF"), Pdf("en")), Write(QStringLiteral("falsk.pdf"), "bare tekst"),
                            Write(QStringLiteral("tom.pdf"), QByteArray()), Write(QStringLiteral("brev.pdf"), Pdf("to"))};
    innlegging.SettDokumenter(files);
    const TQivInnleggingResultat r = Kjor(innlegging);
    EXPECT_EQ(States(r), (QList<S>{S::bsDone, S::bsFailed, S::bsFailed, S::bsDone}));
    EXPECT_EQ(r.Batch.Items[1].Message,
              QStringLiteral("Problem med å laste opp filen: %1\r\nEEnkeltBildeProblem: Vi støtter (foreløpig?) ikke "
                             "filformatet pdf for dokumenter.\r\nDenne filen hoppes over.")
                  .arg(files[1]));
    EXPECT_TRUE(r.Batch.Items[2].Message.contains(QStringLiteral("Filen er tom: ") + files[2]));
    EXPECT_EQ(innlegging.Oppsummering(r),
              QStringLiteral("Antall nye kort opprettet: 2\r\nAntall bilder lastet inn på allerede eksisterende kort: 0"));
    const int fil = Admin(QStringLiteral("select max(mediafil_id) from qiv_felles.media_fil where filnavn = '%1'")
                              .arg(L1ExtractFileName(files[3])))
                        .toInt();
    ASSERT_GT(fil, 0);
    EXPECT_EQ(Column(fil, "innholdslengde").toInt(), Pdf("to").size());
}

// A refusal of the media server (a process string of a kind it does not know, ORA-20612) is listed
// among the failed files in its own words, for pictures and documents alike: neither its code nor
// the class of the error it came in is shown. The debug window gets both.
TEST_F(MediaInnlegging, ARefusalOfTheServerIsListedInItsOwnWords)
{
    TScopedProgramDebugWindow trace;
    ASSERT_TRUE(trace.Connected());
    const QString refusal = QStringLiteral("Ukjent type i prosess-strengen: \"maleri\"");
    const struct {
        TQivInnleggingArt art;
        QString fil;
        QString listed;
    } cases[] = {
        {iaBilder, Tiff(QStringLiteral("maleri.tif"), qRgb(9, 9, 9)), QStringLiteral("Klarte ikke laste opp filen: %1. %2")},
        {iaDokumenter, Write(QStringLiteral("maleri.pdf"), Pdf("maleri")),
         QStringLiteral("Problem med å laste opp filen: %1\r\n%2\r\nDenne filen hoppes over.")},
    };
    for (const auto& c : cases) {
        TQivInnleggingOppsett oppsett = Oppsett(c.art);
        oppsett.ProsessString = QStringLiteral("<IMAGE type=\"maleri\"/>");
        TQivMediaInnlegging innlegging(services, oppsett);
        if (c.art == iaBilder)
            Par(innlegging, {c.fil});
        else
            innlegging.SettDokumenter({c.fil});
        const TQivInnleggingResultat r = Kjor(innlegging);
        ASSERT_EQ(States(r), QList<S>{S::bsFailed}) << c.fil.toStdString();
        EXPECT_EQ(r.Batch.Items[0].Message, c.listed.arg(c.fil, refusal));
        EXPECT_EQ(Mediafil(QFileInfo(c.fil).fileName().mid(prefix.size())), 0);
    }
    EXPECT_TRUE(trace.WaitForLine(QStringLiteral("Warning|Melding til brukeren: EOracleError: ORA-20612: ") + refusal))
        << trace.Window().Received().join(QLatin1Char('\n')).toStdString();
}

TEST(DocumentCheck, ByExtensionAndContent)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    const struct {
        QString file;
        bool ok;
        QString message;
    } cases[] = {
        {write("a.PDF", "%PDF-1.7\n"), true, {}},
        {write("b.pdf", QByteArray(100, ' ') + "%PDF-1.3"), true, {}},
        {dir.filePath(QStringLiteral("finnes ikke.pdf")), true, {}},
        {write("c.pdf.txt", "%PDF-1.7"), false, QStringLiteral("Vi støtter (foreløpig?) ikke filformatet txt for dokumenter.")},
        {write("utenendelse", "%PDF-1.7"), false, QStringLiteral("Vi støtter (foreløpig?) ikke filformatet  for dokumenter.")},
        {write("d.pdf", "GIF89a"), false, QStringLiteral("Vi støtter (foreløpig?) ikke filformatet pdf for dokumenter.")},
        {write("e.pdf", QByteArray()), false, QStringLiteral("Filen er tom: ") + dir.filePath(QStringLiteral("e.pdf"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSupportedDocumentFile(c.file), c.ok) << c.file.toStdString();
        try {
            CheckSupportedDocumentFile(c.file);
            EXPECT_TRUE(c.ok) << c.file.toStdString();
        } catch (const EEnkeltBildeProblem& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// The stamp picture of a chosen file is made as every picture is read: a file whose structure
// claims more bytes than it holds is refused at once, not after the system's decoder has spent
// its seconds on it.
TEST(Frimerkebilde, AFileClaimingMoreThanItHoldsIsRefusedAtOnce)
{
    const QString crafted = QStringLiteral(KOLVANE_PICTURE_TEST_DATA "/png-text-chunk-claims-2gb.png");
    ASSERT_TRUE(QFileInfo::exists(crafted));
    KolvaneTest::CpuStopwatch cpu;
    EXPECT_TRUE(QivLagFrimerkebilde(crafted).isEmpty());
    EXPECT_LT(cpu.ElapsedMs(), 2000);
}

} // namespace
