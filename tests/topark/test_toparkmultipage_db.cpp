// All pages of an uploaded document at once, as a job among the running jobs: saved as one
// multi-page TIFF in page order with every page as it was scanned, printed into a PDF file, a page
// without picture told and skipped, a document without pages saving and printing nothing, all
// pages saved as one PDF, a save stopped halfway leaving no file, and the pages' pictures loaded
// from their stored files.
#include "ToparkPageFiles.h"
#include "ToparkTestSupport.h"

#include "meta/QIV_MetaData.h"
#include "support/FakeInteraction.h"
#include "support/TimeLimits.h"
#include "topark/QIV_Oracle_BFileImage.h"
#include "basis/QIV_PictureSource.h"
#include "topark/U_ToparkUpload.h"
#include "topark/widgets/U_Topark_MultiPagePrint.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ToparkTest;

namespace {

class ToparkMultiPageDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = Services();
        table.SetID(301);
    }
    // Uploads a scan of the pages as a new document of folder 102; answers the scan's file.
    QString Upload(int ADokNr, const QList<TScanPage>& APages)
    {
        const QString scan = dir.filePath(QString::number(ADokNr) + QStringLiteral(".tif"));
        WriteScan(scan, APages);
        TDokumentSiderData pages;
        SplittTiffTilSider(scan, false, dir.filePath(QStringLiteral("topark")), &pages);
        TScopedFakeInteraction user;
        user->AnswerButton(QivButton::Yes);
        SendDokumentTilServer(&table, services, ADokNr, &pages, 102);
        return scan;
    }
    // Waits until the job has ended and its end has been delivered.
    static void Done(const TQivTask& ATask)
    {
        ASSERT_TRUE(ATask.IsValid());
        ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !ATask.Running() && !QivRunningJobs()->Jobs().contains(ATask); }));
    }
    static std::shared_ptr<QPrinter> PdfPrinter(const QString& AFileName)
    {
        auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(AFileName);
        return printer;
    }
    QString Message(const std::function<void()>& AWork)
    {
        try {
            AWork();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }

    QivRef<TQIVDOADBServices> services;
    TQivMetaData_Table table{QStringLiteral("FYSISK_DOKUMENT"), nullptr};
    QTemporaryDir dir;
};

int PdfPages(const QString& AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

} // namespace

TEST_F(ToparkMultiPageDb, AllPagesAreSavedAsOneTiffInPageOrder)
{
    const QList<TScanPage> source{{pkBlackAndWhite, 48, 20}, {pkGrey, 40, 30}, {pkColour, 36, 24, 300}};
    const QString scan = Upload(880101, source);
    const QString saved = dir.filePath(QStringLiteral("alle.tif"));
    // An older file of the name is replaced.
    QFile old(saved);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("gammel fil");
    old.close();
    TScopedFakeInteraction user;
    for (TToparkPageFilter filter : {pfDefaultVersion, pfAllVersions}) {
        Done(ToparkMultiPageSave(services, &table, 880101, saved, filter));
        const TPageFileInfo info = ReadPageInfo(saved);
        ASSERT_TRUE(info.Ok);
        EXPECT_EQ(info.Pages, 3);
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(ReadPagePixels(saved, page), ReadPagePixels(scan, page)) << "page " << page + 1;
    }
    EXPECT_TRUE(user->MessageTexts().isEmpty());
    EXPECT_EQ(Message([&] { ToparkMultiPageSave(services, &table, 880101, saved, pfMonochromeVersions); }),
              ToparkMonokromText);
}

// A file that cannot be made is told in the user's words with its name and the reason, never in
// the TIFF library's.
TEST_F(ToparkMultiPageDb, AFileThatCannotBeMadeIsToldInNorwegianWithItsName)
{
    Upload(880108, {{pkGrey, 20, 10}, {pkColour, 20, 10, 300}});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("en_mappe")));
    struct Case {
        const char* name;
        QString file, reason;
    };
    const Case cases[] = {
        {"a folder that is not there", dir.filePath(QStringLiteral("mangler/alle.tif")),
         QStringLiteral("mappen %1 finnes ikke").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("mangler"))))},
        {"a folder of the name", dir.filePath(QStringLiteral("en_mappe")), QStringLiteral("det finnes en mappe med det navnet")},
    };
    for (const Case& c : cases) {
        TScopedFakeInteraction user;
        user->AcceptEverything();
        const TQivTask job = ToparkMultiPageSave(services, &table, 880108, c.file, pfDefaultVersion);
        Done(job);
        EXPECT_EQ(job.Outcome().State, TQivTaskOutcome::tsFailed) << c.name;
        EXPECT_EQ(user->MessageTexts(),
                  QStringList{ToparkLagrerSiderCaption.arg(880108) + QStringLiteral(" feilet:\r\n\r\nKan ikke skrive filen ") +
                              QDir::toNativeSeparators(c.file) + QStringLiteral(": ") + c.reason + u'.'})
            << c.name;
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("en_mappe"))).isDir()) << "the folder in the way is left as it was";
}

TEST_F(ToparkMultiPageDb, APageWithoutPictureIsToldAndSkipped)
{
    const QString scan = Upload(880102, {{pkGrey, 20, 10}, {pkColour, 20, 10, 300}, {pkBlackAndWhite, 20, 10}});
    KolvaneTest::AdminExec(QStringLiteral(
        "UPDATE qiv_felles.media_fil SET bilde_bfile = NULL WHERE sidenr = 2 AND mediagruppe_enhets_id IN "
        "(SELECT topark.dokument_mediagrupper(880102))"));
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    const QString saved = dir.filePath(QStringLiteral("uten2.tif"));
    Done(ToparkMultiPageSave(services, &table, 880102, saved, pfDefaultVersion));
    EXPECT_EQ(user->MessageTexts(), QStringList{ToparkManglendeFaksimileText});
    EXPECT_EQ(ReadPageInfo(saved).Pages, 2);
    // Page 3 follows page 1, never page 1 twice.
    EXPECT_EQ(ReadPagePixels(saved, 0), ReadPagePixels(scan, 0));
    EXPECT_EQ(ReadPagePixels(saved, 1), ReadPagePixels(scan, 2));
}

TEST_F(ToparkMultiPageDb, PagesArePrintedInPageOrder)
{
    Upload(880103, {{pkGrey, 60, 80}, {pkColour, 80, 60, 300}, {pkBlackAndWhite, 60, 80}});
    const QString pdf = dir.filePath(QStringLiteral("sider.pdf"));
    TScopedFakeInteraction user;
    const TQivTask job = ToparkMultiPagePrint(services, &table, 880103, pfDefaultVersion, PdfPrinter(pdf));
    EXPECT_EQ(job.Caption(), ToparkSkriverUtSiderCaption.arg(880103));
    Done(job);
    EXPECT_EQ(job.Outcome().State, TQivTaskOutcome::tsDone);
    EXPECT_EQ(PdfPages(pdf), 3);
}

TEST_F(ToparkMultiPageDb, ADocumentWithoutPagesSavesAndPrintsNothing)
{
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    user->AnswerButton(QivButton::OK);
    const QString saved = dir.filePath(QStringLiteral("ingen.tif"));
    // 10300 is a demo document without stored pages.
    Done(ToparkMultiPageSave(services, &table, 10300, saved, pfDefaultVersion));
    EXPECT_FALSE(QFile::exists(saved));
    const QString pdf = dir.filePath(QStringLiteral("ingen.pdf"));
    Done(ToparkMultiPagePrint(services, &table, 10300, pfDefaultVersion, PdfPrinter(pdf)));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(user->MessageTexts(), (QStringList{ToparkIngenSiderLagretText, ToparkIngenSiderSkrevetText}));
}

TEST_F(ToparkMultiPageDb, PagesAreReadFromTheirStoredFilesWithTheirIdsBound)
{
    Upload(880105, {{pkGrey, 24, 16}, {pkColour, 30, 20, 300}});
    const QString first = Stored(QStringLiteral("SELECT min(mediafil_id) FROM qiv_felles.media_fil WHERE sidenr = 1 AND "
                                                "mediagruppe_enhets_id IN (SELECT topark.dokument_mediagrupper(880105))"));
    const QString second = Stored(QStringLiteral("SELECT min(mediafil_id) FROM qiv_felles.media_fil WHERE sidenr = 2 AND "
                                                 "mediagruppe_enhets_id IN (SELECT topark.dokument_mediagrupper(880105))"));
    const std::shared_ptr<TQivOracleBFileImage> image = QivMediaFilBFileImage(services);
    EXPECT_EQ(image->Sql(), QStringLiteral("select BILDE_BFILE lobColumn from QIV_FELLES.MEDIA_FIL T WHERE MEDIAFIL_ID=:ID"));
    TQivPictureSource source;
    QivUsePictureLogonOf(&source, services);
    // Each read the work of a job of its own, as the multi-page save reads its pages.
    const auto read = [&](const QVariant& AId) {
        auto result = std::make_shared<TQivPictureResult>();
        const TQivPictureRequest request = image->PictureRequest(AId);
        TQivTask::Start(nullptr, [&source, request, result](TQivTaskContext& ctx) { *result = source.Read(request, ctx); }).Wait();
        return *result;
    };

    const TQivPictureResult one = read(first.toInt());
    EXPECT_TRUE(one.Error.isEmpty()) << one.Error.toStdString();
    EXPECT_EQ(one.Image.size(), QSize(24, 16));
    const TQivPictureResult two = read(second);
    EXPECT_EQ(two.Image.size(), QSize(30, 20)) << "an id held as text";
    EXPECT_TRUE(two.Data.startsWith("II*") || two.Data.startsWith("MM")) << "the stored file as it is";

    // The id is bound, never part of the statement: a text that is no id selects nothing.
    const TQivPictureResult pasted = read(first + QStringLiteral(" or 1=1"));
    EXPECT_TRUE(pasted.Data.isEmpty());
    // A page whose file is gone gives no picture and no error; a missing or negative id is refused.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_felles.media_fil SET bilde_bfile = NULL WHERE mediafil_id = ") + second);
    const TQivPictureResult gone = read(second.toInt());
    EXPECT_TRUE(gone.Error.isEmpty()) << gone.Error.toStdString();
    EXPECT_TRUE(gone.Data.isEmpty());
    EXPECT_TRUE(gone.Image.isNull());
    for (const QVariant& bad : {QVariant(-1), QVariant(QString()), QVariant()})
        EXPECT_TRUE(Message([&] { image->PictureRequest(bad); }).contains(QStringLiteral("Manglende ID")));
}

TEST_F(ToparkMultiPageDb, AllPagesAreSavedAsOnePdf)
{
    Upload(880106, {{pkGrey, 60, 80}, {pkColour, 80, 60, 300}, {pkBlackAndWhite, 60, 80}});
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    const QString pdf = dir.filePath(QStringLiteral("alle.pdf"));
    Done(TToparkMultiPage::Instance().MultiPageSavePdf(services, &table, 880106, pdf, pfDefaultVersion));
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_TRUE(user->MessageTexts().isEmpty());
    // Refused and empty documents write no file.
    const QString none = dir.filePath(QStringLiteral("ingen.pdf"));
    EXPECT_EQ(Message([&] { TToparkMultiPage::Instance().MultiPageSavePdf(services, &table, 880106, none, pfMonochromeVersions); }),
              ToparkMonokromText);
    Done(TToparkMultiPage::Instance().MultiPageSavePdf(services, &table, 10300, none, pfDefaultVersion));
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(user->MessageTexts(), QStringList{ToparkIngenSiderLagretText});
}

TEST_F(ToparkMultiPageDb, SavingRunsAsAJobWithProgressThatAStopEndsWithoutAFile)
{
    Upload(880107, {{pkGrey, 40, 30}, {pkColour, 40, 30, 300}, {pkBlackAndWhite, 40, 30}});
    KolvaneTest::AdminExec(QStringLiteral(
        "UPDATE qiv_felles.media_fil SET bilde_bfile = NULL WHERE sidenr = 2 AND mediagruppe_enhets_id IN "
        "(SELECT topark.dokument_mediagrupper(880107))"));
    const QString saved = dir.filePath(QStringLiteral("stoppet.tif"));
    TScopedFakeInteraction user;
    TQivTask job;
    QString progress;
    bool fileBegun = false;
    // The message of the missing second page comes while the job runs: the user stops it then,
    // from the running jobs, with the first page written.
    user->Answer([&](const TQivMessageRequest&) {
        progress = job.LatestProgress().Status;
        fileBegun = QFile::exists(saved);
        const QList<TQivTask> jobs = QivRunningJobs()->Jobs();
        EXPECT_TRUE(jobs.contains(job));
        jobs.at(int(jobs.indexOf(job))).Cancel();
        return TQivMessageAnswer{0, false};
    });
    job = ToparkMultiPageSave(services, &table, 880107, saved, pfDefaultVersion);
    // The window goes on: the job is on its way, among the running jobs under its name.
    EXPECT_TRUE(job.Running());
    EXPECT_EQ(job.Caption(), ToparkLagrerSiderCaption.arg(880107));
    EXPECT_TRUE(QivRunningJobs()->Jobs().contains(job));
    Done(job);
    EXPECT_EQ(user->MessageTexts(), QStringList{ToparkManglendeFaksimileText});
    EXPECT_EQ(progress, ToparkSideAvText.arg(2).arg(3));
    EXPECT_TRUE(fileBegun);
    EXPECT_EQ(job.Outcome().State, TQivTaskOutcome::tsStopped);
    EXPECT_FALSE(QFile::exists(saved)) << "a file cut short is no copy of the document";
}
