// All pages of an uploaded document at once: saved as one multi-page TIFF in page order with
// every page as it was scanned, printed into a PDF file, a page without picture told and skipped,
// and a document without pages saving and printing nothing.
#include "ToparkPageFiles.h"
#include "ToparkTestSupport.h"

#include "meta/QIV_MetaData.h"
#include "support/FakeInteraction.h"
#include "topark/QIV_Oracle_BFileImage.h"
#include "topark/U_ToparkUpload.h"
#include "topark/U_Topark_MultiPagePrint.h"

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
        ToparkMultiPageSave(services, &table, 880101, saved, filter);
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

TEST_F(ToparkMultiPageDb, APageWithoutPictureIsToldAndSkipped)
{
    const QString scan = Upload(880102, {{pkGrey, 20, 10}, {pkColour, 20, 10, 300}, {pkBlackAndWhite, 20, 10}});
    KolvaneTest::AdminExec(QStringLiteral(
        "UPDATE qiv_felles.media_fil SET bilde_bfile = NULL WHERE sidenr = 2 AND mediagruppe_enhets_id IN "
        "(SELECT topark.dokument_mediagrupper(880102))"));
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    const QString saved = dir.filePath(QStringLiteral("uten2.tif"));
    ToparkMultiPageSave(services, &table, 880102, saved, pfDefaultVersion);
    EXPECT_EQ(user->MessageTexts(), QStringList{ToparkManglendeFaksimileText});
    EXPECT_EQ(ReadPageInfo(saved).Pages, 2);
    // Page 3 follows page 1, never page 1 twice.
    EXPECT_EQ(ReadPagePixels(saved, 0), ReadPagePixels(scan, 0));
    EXPECT_EQ(ReadPagePixels(saved, 1), ReadPagePixels(scan, 2));
}

TEST_F(ToparkMultiPageDb, PagesArePrintedInPageOrder)
{
    Upload(880103, {{pkGrey, 60, 80}, {pkColour, 80, 60, 300}, {pkBlackAndWhite, 60, 80}});
    QPrinter printer(QPrinter::ScreenResolution);
    const QString pdf = dir.filePath(QStringLiteral("sider.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TScopedFakeInteraction user;
    EXPECT_EQ(ToparkMultiPagePrint(services, &table, 880103, pfDefaultVersion, &printer), 3);
    EXPECT_EQ(PdfPages(pdf), 3);
}

TEST_F(ToparkMultiPageDb, ADocumentWithoutPagesSavesAndPrintsNothing)
{
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    user->AnswerButton(QivButton::OK);
    const QString saved = dir.filePath(QStringLiteral("ingen.tif"));
    // 10300 is a demo document without stored pages.
    ToparkMultiPageSave(services, &table, 10300, saved, pfDefaultVersion);
    EXPECT_FALSE(QFile::exists(saved));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("ingen.pdf")));
    EXPECT_EQ(ToparkMultiPagePrint(services, &table, 10300, pfDefaultVersion, &printer), 0);
    EXPECT_EQ(user->MessageTexts(), (QStringList{ToparkIngenSiderLagretText, ToparkIngenSiderSkrevetText}));
}

TEST_F(ToparkMultiPageDb, TheStoredFileOfAPageIsSavedAsItIs)
{
    Upload(880104, {{pkGrey, 20, 10}});
    const QString id = Stored(QStringLiteral("SELECT min(mediafil_id) FROM qiv_felles.media_fil WHERE "
                                             "mediagruppe_enhets_id IN (SELECT topark.dokument_mediagrupper(880104))"));
    auto image = std::make_shared<TQivOracleBFileImage>(services, QStringLiteral("QIV_FELLES.MEDIA_FIL"),
                                                        QStringLiteral("MEDIAFIL_ID"), QStringLiteral("BILDE_BFILE"));
    EXPECT_EQ(image->Sql(4711, false),
              QStringLiteral("select BILDE_BFILE lobColumn from QIV_FELLES.MEDIA_FIL T WHERE MEDIAFIL_ID=4711"));
    const QString file = dir.filePath(QStringLiteral("side.tif"));
    image->SaveImageToFile(id.toInt(), file);
    EXPECT_EQ(ReadPageInfo(file).Bits, 8);
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_felles.media_fil SET bilde_bfile = NULL WHERE mediafil_id = ") + id);
    EXPECT_EQ(Message([&] { image->SaveImageToFile(id.toInt(), file); }),
              QStringLiteral("Klarte ikke lagre bildet til fil fordi bildet=NULL.\r\nFil: ") + file +
                  QStringLiteral("\r\n(ID=") + id + u')');
    EXPECT_TRUE(Message([&] { image->SaveImageToFile(-1, file); }).contains(QStringLiteral("Manglende ID")));
}
