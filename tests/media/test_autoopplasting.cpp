// The automatic upload from the raw developer's folder, against the real server and the real file
// system: the settings per user, table and viewer, the reasons that keep it off, and the listener
// with files dropped into a temporary folder (whole, written slowly, without raw file, in upper
// case, of other kinds, failing after they were taken, stopped as a running job, and ahead of their
// raw file).
#include "MediaTestSupport.h"
#include "media/QIV_CaptureOne.h"
#include "meta/QIV_MetaData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace T = QivAutoOpplastingText;
constexpr int kFotokort = 101;
constexpr int kObjekt = 201; // natural-history objects, a collection-object table

QString Admin(const QString& ASql)
{
    return KolvaneTest::AdminSelect(ASql);
}

QStringList Lines(IQivMediaAutoOpplasting& AObject)
{
    QivRef<IQivLogging> log;
    AObject.GetLogging(log);
    QStringList lines;
    log->CopyLinesTo(lines);
    return lines;
}

bool LogHas(IQivMediaAutoOpplasting& AObject, const QString& AText)
{
    const QStringList lines = Lines(AObject);
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(AText); });
}

class AutoOpplasting : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = MediaTest::Services();
        model = TQIVMetaData::Create();
        objekt = model->CreateTable(QStringLiteral("NH.OBJEKT"));
        objekt->SetID(kObjekt);
        fotokort = model->CreateTable(QStringLiteral("QIV_FELLES.FOTOKORT"));
        fotokort->SetID(kFotokort);
        static int run = 0;
        prefix = QStringLiteral("auto%1_%2_").arg(QCoreApplication::applicationPid()).arg(++run);
        ASSERT_TRUE(dir.isValid());
        for (const char* d : {"raw", "fremkalt", "overfoert"})
            ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(d)));
        vert = std::make_shared<MediaTest::TVert>();
        vert->Id = Admin(QStringLiteral("select min(objektid) from nh.objekt"));
    }

    std::shared_ptr<TQivMediaAutoOpplasting> Object(const QString& AViewer = QStringLiteral("TTestViewer"))
    {
        auto o = std::make_shared<TQivMediaAutoOpplasting>(services, objekt, fotokort, AViewer);
        o->SetRawPath(Path(QStringLiteral("raw")));
        o->SetDevelopPath(Path(QStringLiteral("fremkalt")));
        o->SetTransferredPath(Path(QStringLiteral("overfoert")));
        o->SetRawExtension(QStringLiteral("CR2"));
        o->SetSamlingsobjektMediagruppeRelasjonID(2);
        return o;
    }

    std::shared_ptr<TQivPhotoDevelopDirectoryListener> Listen(const QivRef<IQivMediaAutoOpplasting>& AObject,
                                                              int AInterval = 300)
    {
        QivRef<IQivPhotoDevelopDirectoryListener> listener;
        AObject->CreateDirectoryListener(vert, nullptr, listener, nullptr);
        auto l = std::dynamic_pointer_cast<TQivPhotoDevelopDirectoryListener>(listener);
        l->SetLookInterval(AInterval);
        QObject::connect(l.get(), &TQivPhotoDevelopDirectoryListener::FileTransferred,
                         [this](const QString& f) { transferred << f; });
        QObject::connect(l.get(), &TQivPhotoDevelopDirectoryListener::FileFailed,
                         [this](const QString& f, const QString&) { failed << f; });
        l->CheckDevelopFolder();
        return l;
    }

    QString Path(const QString& ASub, const QString& AName = QString()) const
    {
        const QString sub = dir.filePath(ASub);
        return AName.isEmpty() ? sub : QDir(sub).filePath(AName);
    }
    QString Drop(const QString& ASub, const QString& AName, const QByteArray& ABytes)
    {
        QFile f(Path(ASub, prefix + AName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
        return f.fileName();
    }
    QByteArray Tiff(QRgb AColor = qRgb(10, 120, 200)) const
    {
        const QString path = dir.filePath(QStringLiteral("bilde.tif"));
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(AColor);
        EXPECT_TRUE(image.save(path, "TIFF"));
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The media files registered under the name (the developed file's name, or the raw file's).
    int Registered(const QString& AName)
    {
        return Admin(QStringLiteral("select count(*) from qiv_felles.media_fil where opprinnelig_filnavn = '%1'")
                         .arg(prefix + AName))
            .toInt();
    }

    QivRef<TQIVDOADBServices> services;
    QivRef<TQIVMetaData> model;
    TQivMetaData_Table* objekt = nullptr;
    TQivMetaData_Table* fotokort = nullptr;
    QTemporaryDir dir;
    QString prefix;
    std::shared_ptr<MediaTest::TVert> vert;
    QStringList transferred, failed;
};

TEST_F(AutoOpplasting, CanActivateGivesTheFirstMissingPiece)
{
    const struct {
        bool folders;
        TQivMetaData_Table* samling;
        bool mediakort;
        QString reason;
    } cases[] = {
        {false, nullptr, false, T::ManglerMapper},
        {false, objekt, true, T::ManglerMapper},
        {true, objekt, false, T::ManglerMediakort},
        {true, nullptr, true, T::KunSamlingsobjekter},
        {true, objekt, true, QString()},
    };
    // a collection object needs the relation of its new cards as well as their type
    {
        TQivMediaAutoOpplasting o(services, objekt, fotokort, QStringLiteral("V"));
        o.SetRawPath(QStringLiteral("/r"));
        o.SetDevelopPath(QStringLiteral("/d"));
        o.SetTransferredPath(QStringLiteral("/t"));
        QString reason;
        EXPECT_FALSE(o.CanActivate(reason));
        EXPECT_EQ(reason, T::ManglerMediakort);
    }
    for (const auto& c : cases) {
        TQivMediaAutoOpplasting o(services, c.samling, fotokort, QStringLiteral("V"));
        if (c.folders) {
            o.SetRawPath(QStringLiteral("/r"));
            o.SetDevelopPath(QStringLiteral("/d"));
            o.SetTransferredPath(QStringLiteral("/t"));
        } else {
            o.SetRawPath(QStringLiteral("/r")); // one folder alone is not enough
        }
        if (!c.mediakort)
            o.SetMediakortTabell(nullptr);
        o.SetSamlingsobjektMediagruppeRelasjonID(1);
        QString reason = QStringLiteral("old");
        EXPECT_EQ(o.CanActivate(reason), c.reason.isEmpty()) << c.reason.toStdString();
        EXPECT_EQ(reason, c.reason);
    }
}

// Stored per user, table and viewer on a session of their own: a rollback of the viewer's session
// keeps them; the raw extension loses a typed dot; no stored media card type gives none.
TEST_F(AutoOpplasting, SettingsSavedAndLoadedPerUserTableAndViewer)
{
    auto o = Object();
    o->SetCaptureOneFilename(QStringLiteral("/opt/fremkaller/bin/fremkaller"));
    o->SetRawExtension(QStringLiteral(" .NEF"));
    o->SetXMLScript(QStringLiteral("<IMAGE/>"));
    EXPECT_EQ(o->GetRawExtension(), QStringLiteral("NEF"));
    o->SaveSettings();
    services->Rollback();

    auto lest = std::make_shared<TQivMediaAutoOpplasting>(MediaTest::Services(), objekt, nullptr,
                                                          QStringLiteral("TTestViewer"));
    lest->LoadSettings();
    EXPECT_EQ(lest->GetCaptureOneFilename(), QStringLiteral("/opt/fremkaller/bin/fremkaller"));
    EXPECT_EQ(lest->GetRawPath(), Path(QStringLiteral("raw")));
    EXPECT_EQ(lest->GetDevelopPath(), Path(QStringLiteral("fremkalt")));
    EXPECT_EQ(lest->GetTransferredPath(), Path(QStringLiteral("overfoert")));
    EXPECT_EQ(lest->GetRawExtensionOrDefault(), QStringLiteral("NEF"));
    EXPECT_EQ(lest->GetXMLScript(), QStringLiteral("<IMAGE/>"));
    EXPECT_EQ(lest->GetSamlingsobjektMediagruppeRelasjonID(), 2);
    EXPECT_EQ(lest->GetMediakortTabell(), fotokort);
    QString reason;
    EXPECT_TRUE(lest->CanActivate(reason)) << reason.toStdString();

    // another viewer of the table, and another user: nothing stored
    auto annen = std::make_shared<TQivMediaAutoOpplasting>(services, objekt, fotokort, QStringLiteral("TAnnenViewer"));
    annen->LoadSettings();
    EXPECT_TRUE(annen->GetDevelopPath().isEmpty());
    EXPECT_EQ(annen->GetRawExtensionOrDefault(), QStringLiteral("tif"));
    EXPECT_EQ(annen->GetMediakortTabell(), nullptr);
    EXPECT_FALSE(annen->CanActivate(reason));
    EXPECT_EQ(reason, T::ManglerMapper);
    const auto admin = KolvaneTest::User(QStringLiteral("KOLVANE_ADMIN"));
    auto* session = new TOracleSession;
    session->SetLogonUsername(admin.user);
    session->SetLogonPassword(admin.password);
    session->SetLogonDatabase(admin.database);
    session->LogOn();
    auto adminServices = std::make_shared<TQIVDOADBServices>(session, true);
    auto adminObjekt = std::make_shared<TQivMediaAutoOpplasting>(adminServices, objekt, fotokort, QStringLiteral("TTestViewer"));
    adminObjekt->LoadSettings();
    EXPECT_TRUE(adminObjekt->GetRawPath().isEmpty());

    // a media card viewer keys its settings by the media card table
    auto kort = std::make_shared<TQivMediaAutoOpplasting>(services, nullptr, fotokort, QStringLiteral("TTestViewer"));
    EXPECT_EQ(kort->SettingsTableId(), kFotokort);
    kort->LoadSettings();
    EXPECT_EQ(kort->GetMediakortTabell(), fotokort);
    EXPECT_TRUE(kort->GetRawPath().isEmpty());
}

// Three pairs, one in upper case and one whose raw file's extension is in other letters than the
// settings': each registered once on the object with its raw file, moved to the transferred folder,
// logged and the viewer refreshed; the viewer's unsaved edits stay unsaved.
TEST_F(AutoOpplasting, DroppedPairsAreRegisteredOnceAndMoved)
{
    auto o = Object();
    TMediaBase viewerEdit;
    services->AssignConnectionTo(&viewerEdit);
    viewerEdit.SetAutoopplastingOppsett(KolvaneTest::MainUser().user, kObjekt, QStringLiteral("TUlagret"),
                                        MediaBaseAutoopplastingOppsettT());
    auto listener = Listen(o);
    Drop(QStringLiteral("raw"), QStringLiteral("a.CR2"), "raw a");
    Drop(QStringLiteral("raw"), QStringLiteral("B.CR2"), "raw B");
    Drop(QStringLiteral("fremkalt"), QStringLiteral("a.tif"), Tiff());
    Drop(QStringLiteral("fremkalt"), QStringLiteral("B.TIF"), Tiff(qRgb(1, 2, 3)));
    Drop(QStringLiteral("raw"), QStringLiteral("c.cr2"), "raw c");
    Drop(QStringLiteral("fremkalt"), QStringLiteral("c.tif"), Tiff(qRgb(4, 5, 6)));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return transferred.size() == 3; }, 30000)) << Lines(*o).join(u'\n').toStdString();
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return listener->Waiting() == 0; }));
    EXPECT_EQ(Registered(QStringLiteral("a.tif")), 1);
    EXPECT_EQ(Registered(QStringLiteral("B.TIF")), 1);
    EXPECT_EQ(Registered(QStringLiteral("a.CR2")), 1);
    EXPECT_EQ(Registered(QStringLiteral("B.CR2")), 1);
    EXPECT_EQ(Registered(QStringLiteral("c.cr2")), 1);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("overfoert"), prefix + QStringLiteral("a.tif"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("overfoert"), prefix + QStringLiteral("B.TIF"))));
    EXPECT_TRUE(QDir(Path(QStringLiteral("fremkalt"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("raw"), prefix + QStringLiteral("a.CR2"))));
    EXPECT_EQ(vert->Refreshed, 3);
    EXPECT_EQ(Admin(QStringLiteral("select count(*) from qiv_metadata.mb__autoopplasting_oppsett where viewer_id = 'TUlagret'")),
              QStringLiteral("0"));
    EXPECT_TRUE(LogHas(*o, T::FerdigOverfoert));
    const int fil = Admin(QStringLiteral("select max(mediafil_id) from qiv_felles.media_fil where opprinnelig_filnavn = '%1'")
                              .arg(prefix + QStringLiteral("a.tif")))
                        .toInt();
    EXPECT_EQ(Admin(QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt e "
                                   "join qiv_felles.media_fil f using (mediagruppe_enhets_id) "
                                   "where e.tabell_id_beskrivelse = 201 and e.rad_id_beskrivelse = %1 and f.mediafil_id = %2")
                        .arg(vert->Id)
                        .arg(fil))
                  .toInt(),
              1);
}

// A file written over three seconds is taken only after its last write, and whole.
TEST_F(AutoOpplasting, SlowlyWrittenFileIsRegisteredOnlyAfterItsLastWrite)
{
    auto o = Object();
    Drop(QStringLiteral("raw"), QStringLiteral("sakte.CR2"), "raw");
    auto listener = Listen(o, 1000);
    const QByteArray bytes = Tiff();
    QFile f(Path(QStringLiteral("fremkalt"), prefix + QStringLiteral("sakte.tif")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const int pieces = 30;
    const qsizetype piece = bytes.size() / pieces + 1;
    int written = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastWrite = -1, transferredAt = -1;
    QObject::connect(listener.get(), &TQivPhotoDevelopDirectoryListener::FileTransferred,
                     [&] { transferredAt = clock.elapsed(); });
    QTimer writer;
    writer.setInterval(100);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        f.write(bytes.mid(written * piece, piece));
        f.flush();
        lastWrite = clock.elapsed();
        if (++written == pieces) {
            writer.stop();
            f.close();
        }
    });
    writer.start();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return transferred.size() == 1; }, 40000)) << Lines(*o).join(u'\n').toStdString();
    EXPECT_EQ(written, pieces);
    EXPECT_GT(transferredAt, lastWrite);
    EXPECT_EQ(Admin(QStringLiteral("select innholdslengde from qiv_felles.media_fil where opprinnelig_filnavn = '%1'")
                        .arg(prefix + QStringLiteral("sakte.tif")))
                  .toInt(),
              bytes.size());
}

// A developed file that comes before its raw file waits for it, as the log notes, and is taken when
// the raw file comes, in other letters than the settings' extension and written slowly: whole, and
// named in the log and the database as it is on disk. One taken away while it waits is dropped.
TEST_F(AutoOpplasting, ADevelopedFileWaitsForItsRawFileAndIsTakenWhenItComes)
{
    auto o = Object();
    o->SetRawExtension(QStringLiteral("DNG"));
    auto listener = Listen(o, 1000);
    const QString fremkalt = Drop(QStringLiteral("fremkalt"), QStringLiteral("AUTOT_2.tif"), Tiff());
    const QString ventet = Path(QStringLiteral("raw"), prefix + QStringLiteral("AUTOT_2.DNG"));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return LogHas(*o, T::FantIkkeRaw.arg(ventet, fremkalt)); }, 30000))
        << Lines(*o).join(u'\n').toStdString();
    EXPECT_TRUE(LogHas(*o, T::VenterPaaRaw.arg(ventet))) << Lines(*o).join(u'\n').toStdString();
    EXPECT_FALSE(LogHas(*o, T::Problem)) << "waiting is a note, no problem: " << Lines(*o).join(u'\n').toStdString();
    EXPECT_EQ(listener->WaitingForRaw(), 1);
    EXPECT_TRUE(failed.isEmpty());

    // the camera's raw file, in lower case, written over about two seconds
    QByteArray bytes(200000, 'r');
    QFile f(Path(QStringLiteral("raw"), prefix + QStringLiteral("AUTOT_2.dng")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    int written = 0;
    QTimer writer;
    writer.setInterval(100);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        f.write(bytes.mid(written * 10000, 10000));
        f.flush();
        if (++written == 20) {
            writer.stop();
            f.close();
        }
    });
    writer.start();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return transferred.size() == 1; }, 40000)) << Lines(*o).join(u'\n').toStdString();
    EXPECT_EQ(written, 20);
    EXPECT_TRUE(LogHas(*o, T::RawKommet + f.fileName())) << Lines(*o).join(u'\n').toStdString();
    EXPECT_EQ(Registered(QStringLiteral("AUTOT_2.tif")), 1);
    EXPECT_EQ(Admin(QStringLiteral("select innholdslengde from qiv_felles.media_fil where opprinnelig_filnavn = '%1'")
                        .arg(prefix + QStringLiteral("AUTOT_2.dng")))
                  .toInt(),
              bytes.size());
    EXPECT_EQ(listener->WaitingForRaw(), 0);
    EXPECT_FALSE(QFile::exists(fremkalt));

    const QString borte = Drop(QStringLiteral("fremkalt"), QStringLiteral("borte.tif"), Tiff());
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return listener->WaitingForRaw() == 1; }, 30000));
    ASSERT_TRUE(QFile::remove(borte));
    Drop(QStringLiteral("raw"), QStringLiteral("borte.dng"), "raw");
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return listener->WaitingForRaw() == 0 && listener->Waiting() == 0; }));
    EXPECT_EQ(transferred.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(Registered(QStringLiteral("borte.dng")), 0);
}

// After a failure past the taking nothing stays registered and the file is left under the name the
// log gives.
TEST_F(AutoOpplasting, FailuresAreLoggedAndLeaveNothingRegistered)
{
    auto o = Object();

    // the transferred folder is gone: the move after the registration fails
    QDir(Path(QStringLiteral("overfoert"))).removeRecursively();
    Drop(QStringLiteral("raw"), QStringLiteral("feil.CR2"), "raw");
    auto listener = Listen(o);
    Drop(QStringLiteral("fremkalt"), QStringLiteral("feil.tif"), Tiff());
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return failed.size() == 1; }));
    EXPECT_TRUE(transferred.isEmpty());
    EXPECT_EQ(Registered(QStringLiteral("feil.tif")), 0);
    EXPECT_EQ(Registered(QStringLiteral("feil.CR2")), 0);
    const QString tmp = Path(QStringLiteral("fremkalt"), prefix + QStringLiteral("feil.qivtmp"));
    EXPECT_TRUE(QFile::exists(tmp));
    EXPECT_TRUE(LogHas(*o, T::LiggerIgjen + tmp));
    // left alone afterwards: not listed again
    listener->CheckDevelopFolder();
    EXPECT_EQ(listener->Waiting(), 0);

    // a developed-files folder that is not there is told in the log
    o->SetDevelopPath(Path(QStringLiteral("borte")));
    listener = Listen(o);
    EXPECT_TRUE(LogHas(*o, T::Problem + T::FantIkkeMappe + Path(QStringLiteral("borte"))));
}

// A refusal of the media server (a process string of a kind it does not know, ORA-20612) stands in
// the log in its own words: neither its code nor the class of the error it came in.
TEST_F(AutoOpplasting, ARefusalOfTheServerIsLoggedInItsOwnWords)
{
    auto o = Object();
    o->SetXMLScript(QStringLiteral("<IMAGE type=\"maleri\"/>"));
    Drop(QStringLiteral("raw"), QStringLiteral("maleri.CR2"), "raw");
    auto listener = Listen(o);
    Drop(QStringLiteral("fremkalt"), QStringLiteral("maleri.tif"), Tiff());
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return failed.size() == 1; })) << Lines(*o).join(u'\n').toStdString();
    EXPECT_EQ(Registered(QStringLiteral("maleri.tif")), 0);
    const QStringList lines = Lines(*o);
    const auto told = std::find_if(lines.cbegin(), lines.cend(), [](const QString& l) {
        return l.contains(T::Problem + QStringLiteral("Klarte ikke laste opp filen: "));
    });
    ASSERT_NE(told, lines.cend()) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(told->endsWith(QStringLiteral(". Ukjent type i prosess-strengen: \"maleri\""))) << told->toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("ORA-")) || line.contains(QLatin1String("EOracleError"))) << line.toStdString();
}

// No object open: the folder's files wait until one is.
TEST_F(AutoOpplasting, NothingIsTakenWithoutAnOpenObject)
{
    auto o = Object();
    vert->Id.clear();
    auto listener = Listen(o);
    Drop(QStringLiteral("raw"), QStringLiteral("vent.CR2"), "raw");
    const QString file = Drop(QStringLiteral("fremkalt"), QStringLiteral("vent.tif"), Tiff());
    listener->CheckDevelopFolder();
    EXPECT_EQ(listener->Waiting(), 0);
    vert->Id = Admin(QStringLiteral("select min(objektid) from nh.objekt"));
    listener->CheckDevelopFolder();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return transferred.size() == 1; }));
    EXPECT_FALSE(QFile::exists(file));
}

// A developed file taken away while it waits to be complete is dropped quietly: nothing
// registered, nothing logged as a problem.
TEST_F(AutoOpplasting, AFileTakenAwayWhileWaitingIsDroppedQuietly)
{
    auto o = Object();
    Drop(QStringLiteral("raw"), QStringLiteral("borte.CR2"), "raw");
    auto listener = Listen(o, 1000);
    const QString file = Drop(QStringLiteral("fremkalt"), QStringLiteral("borte.tif"), Tiff());
    listener->CheckDevelopFolder();
    ASSERT_EQ(listener->Waiting(), 1);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return listener->Waiting() == 0; }));
    EXPECT_TRUE(transferred.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(LogHas(*o, T::Problem)) << Lines(*o).join(u'\n').toStdString();
    EXPECT_EQ(Registered(QStringLiteral("borte.tif")), 0);
}

// A developed JPEG and any other file are passed over, each named once in the log with the reason,
// however often the folder is looked at; nothing of them is registered or moved.
TEST_F(AutoOpplasting, OtherFilesArePassedOverAndNamedInTheLogOnce)
{
    auto o = Object();
    auto listener = Listen(o);
    Drop(QStringLiteral("raw"), QStringLiteral("jpeg.CR2"), "raw");
    const QString jpeg = Drop(QStringLiteral("fremkalt"), QStringLiteral("jpeg.jpg"), "jpeg");
    const QString tekst = Drop(QStringLiteral("fremkalt"), QStringLiteral("notat.txt"), "notat");
    listener->CheckDevelopFolder();
    listener->CheckDevelopFolder();
    EXPECT_EQ(listener->Waiting(), 0);
    for (const QString& file : {jpeg, tekst}) {
        EXPECT_EQ(Lines(*o).filter(T::HoppetOver.arg(file)).size(), 1) << Lines(*o).join(u'\n').toStdString();
        EXPECT_TRUE(QFile::exists(file));
    }
    EXPECT_EQ(Registered(QStringLiteral("jpeg.jpg")), 0);
}

// The registration runs as a job of the user's among the running jobs, while the GUI thread goes
// on; stopped there, it leaves nothing registered, the file where it was, a line in the log, and
// the file is not taken again by the same listener.
TEST_F(AutoOpplasting, RegistrationIsARunningJobThatCanBeStopped)
{
    auto o = Object();
    // The media files are locked: the registration waits in the server until it is stopped.
    services->ExecSQL(QStringLiteral("LOCK TABLE qiv_felles.media_fil IN EXCLUSIVE MODE"), false);
    auto listener = Listen(o);
    Drop(QStringLiteral("raw"), QStringLiteral("jobb.CR2"), "raw");
    const QString file = Drop(QStringLiteral("fremkalt"), QStringLiteral("jobb.tif"), Tiff());
    listener->CheckDevelopFolder();
    const QString caption = T::Jobb + prefix + QStringLiteral("jobb.tif");
    const auto job = [&] {
        const QList<TQivTask> jobs = QivRunningJobs()->Jobs();
        const auto it = std::find_if(jobs.cbegin(), jobs.cend(), [&](const TQivTask& t) { return t.Caption() == caption; });
        return it == jobs.cend() ? TQivTask() : *it;
    };
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return job().IsValid(); }, 30000)) << Lines(*o).join(u'\n').toStdString();
    EXPECT_EQ(job(), listener->CurrentTask());
    // the GUI thread is free meanwhile: its timers run
    bool timerRan = false;
    QTimer::singleShot(10, [&] { timerRan = true; });
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return timerRan; }));
    EXPECT_TRUE(listener->CurrentTask().Running());

    job().Cancel();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return failed.size() == 1; }, 30000)) << Lines(*o).join(u'\n').toStdString();
    services->Rollback();
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !job().IsValid(); }));
    EXPECT_TRUE(transferred.isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(Registered(QStringLiteral("jobb.tif")), 0);
    EXPECT_EQ(Registered(QStringLiteral("jobb.CR2")), 0);
    EXPECT_TRUE(LogHas(*o, T::Stoppet + file)) << Lines(*o).join(u'\n').toStdString();
    listener->CheckDevelopFolder();
    EXPECT_EQ(listener->Waiting(), 0);

    // a listener of its own (the auto-upload switched on again) takes it
    auto igjen = Listen(o);
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return transferred.size() == 1; }, 30000)) << Lines(*o).join(u'\n').toStdString();
    EXPECT_EQ(Registered(QStringLiteral("jobb.tif")), 1);
}

} // namespace
