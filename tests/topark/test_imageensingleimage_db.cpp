// The page frame over an uploaded document: the first page fitted, typed zoom levels, zoom steps
// that never go below 2 %, the filters, stepping through the pages with the zoom kept, a blank
// view for id 0, and the page saved and printed; pages read off the GUI thread, the last one
// asked for shown when the user steps fast.
#include "ToparkPageFiles.h"
#include "ToparkTestSupport.h"

#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "media/QIV_PageStepper.h"
#include "media/widgets/QIV_ImageView.h"
#include "platform/oracle/OracleDataSet.h"
#include "meta/QIV_MetaData.h"
#include "support/FakeInteraction.h"
#include "support/TimeLimits.h"
#include "topark/widgets/Fra_ImageEnSingleImage.h"
#include "topark/U_ToparkUpload.h"
#include "topark/U_Topark_MultiPageSave.h"

#include <QAction>
#include <QComboBox>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ToparkTest;

namespace {

// Uploads a scan of three pages as document ADokNr of folder 102; answers the scan's file.
QString UploadThreePages(const QivRef<TQIVDOADBServices>& AServices, const QTemporaryDir& ADir, int ADokNr)
{
    TQivMetaData_Table table(QStringLiteral("FYSISK_DOKUMENT"), nullptr);
    table.SetID(301);
    const QString scan = ADir.filePath(QString::number(ADokNr) + QStringLiteral(".tif"));
    WriteScan(scan, {{pkGrey, 600, 800}, {pkColour, 300, 200, 300}, {pkBlackAndWhite, 400, 300}});
    TDokumentSiderData pages;
    SplittTiffTilSider(scan, false, ADir.filePath(QStringLiteral("topark")), &pages);
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::Yes);
    SendDokumentTilServer(&table, AServices, ADokNr, &pages, 102);
    return scan;
}

// Waits until the page asked for last has come.
bool Shown(TframeImageEnSingleImage* AFrame)
{
    return KolvaneTest::WaitUntil([AFrame] { return !AFrame->Loading(); });
}

// The pages of one document (the display version of each, in page order) shown in the frame: its
// "Neste" and "Forrige" step through them.
struct TPages {
    TPages(const QivRef<IQivDBServices>& AServices, int ADokNr, TframeImageEnSingleImage* AFrame) : Frame(AFrame)
    {
        std::unique_ptr<TOracleDataSet> rows(AServices->OpenDataSet(ToparkMultiPageSql(301, ADokNr, pfDefaultVersion, true)));
        QVector<qint64> ids;
        for (; !rows->Eof(); rows->Next())
            if (!rows->FieldByName(QStringLiteral("BILDEID"))->IsNull())
                ids << rows->FieldByName(QStringLiteral("BILDEID"))->AsInteger();
        Stepper.SetIds(ids);
        Browser = std::make_shared<TQivPageBrowser>(AServices, [this](bool ANext) {
            return (ANext ? Stepper.Next() : Stepper.Previous()) && Show();
        });
    }
    bool ShowPage(int AIndex) { return Stepper.Goto(AIndex) && Show(); }
    bool Show()
    {
        Frame->ViewObject(QString::number(Stepper.CurrentId()), nullptr);
        return true;
    }
    TframeImageEnSingleImage* Frame;
    TQivPageStepper Stepper;
    std::shared_ptr<TQivPageBrowser> Browser;
};

} // namespace

TEST(ToparkPageFrame, ShowsStepsZoomsSavesAndPrintsThePages)
{
    auto services = Services();
    QTemporaryDir dir;
    const QString scan = UploadThreePages(services, dir, 880201);
    TScopedFakeInteraction user;
    std::unique_ptr<TframeImageEnSingleImage> frame(TQivObjectViewerFrame::Create<TframeImageEnSingleImage>(nullptr));
    frame->resize(500, 400);
    frame->show();
    TPages pages(services, 880201, frame.get());
    ASSERT_EQ(pages.Stepper.Count(), 3);
    frame->SetDBServicesAndInit(services, pages.Browser);
    EXPECT_TRUE(frame->acScrollTool->isChecked());

    // The first page is fitted to the window; the filters are listed, FastLinear chosen.
    ASSERT_TRUE(pages.ShowPage(0));
    ASSERT_TRUE(Shown(frame.get()));
    EXPECT_EQ(frame->Picture().size(), QSize(600, 800));
    EXPECT_LT(frame->Zoom(), 100);
    EXPECT_EQ(frame->cboFilter->count(), 10);
    EXPECT_EQ(frame->cboFilter->itemText(0), QStringLiteral("Ingen filter"));
    EXPECT_EQ(frame->cboFilter->currentText(), QStringLiteral("FastLinear"));
    frame->SelectFilter(QStringLiteral("nearest"));
    EXPECT_EQ(frame->cboFilter->currentText(), QStringLiteral("Nearest"));
    frame->acForsinkelse->setChecked(false);
    frame->ZoomIn();
    EXPECT_EQ(frame->Viewer->Smoothing(), TQivImageView::smNever);

    // Typed levels: leading digits after blanks; text without digits changes nothing.
    frame->SetZoomText(QStringLiteral("  250 %"));
    EXPECT_EQ(frame->Zoom(), 250);
    EXPECT_EQ(frame->cboZoomLevel->currentText(), QStringLiteral("250"));
    frame->SetZoomText(QStringLiteral("abc"));
    EXPECT_EQ(frame->Zoom(), 250);
    frame->SetZoomText(QStringLiteral("13"));
    frame->ZoomOut();
    EXPECT_EQ(frame->Zoom(), 3);
    frame->SetZoomText(QStringLiteral("5"));
    frame->ZoomOut();
    EXPECT_EQ(frame->Zoom(), 2);

    // Stepping keeps the zoom; past the last page nothing changes.
    frame->SetZoomText(QStringLiteral("150"));
    frame->acGotoNextPage->trigger();
    ASSERT_TRUE(Shown(frame.get()));
    EXPECT_EQ(frame->Picture().size(), QSize(300, 200));
    EXPECT_EQ(frame->Zoom(), 150);
    frame->acGotoNextPage->trigger();
    frame->acGotoNextPage->trigger();
    EXPECT_EQ(pages.Stepper.Current(), 2);
    ASSERT_TRUE(Shown(frame.get()));
    EXPECT_EQ(frame->Picture().size(), QSize(400, 300));
    frame->acGotoPrevPage->trigger();
    ASSERT_TRUE(Shown(frame.get()));
    EXPECT_EQ(frame->Picture().size(), QSize(300, 200));

    // The page is saved under the name the user chose, proposed as "uten tittel".
    const QString saved = dir.filePath(QStringLiteral("side2"));
    QString proposed;
    user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& r) {
        proposed = r.FileName;
        r.FileName = saved;
        return true;
    });
    frame->acSave->trigger();
    EXPECT_EQ(proposed, QStringLiteral("uten tittel"));
    EXPECT_EQ(ReadPagePixels(saved + QStringLiteral(".tif")), ReadPagePixels(scan, 1));

    // The print preview draws the page.
    const QString pdf = dir.filePath(QStringLiteral("side.pdf"));
    user->AnswerForm<TQivPrintPreviewRequest>([&](TQivPrintPreviewRequest& r) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        r.Paint(&printer);
        return true;
    });
    frame->acPrint->trigger();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    // Id 0 blanks the view.
    frame->ViewObject(QStringLiteral("0"), nullptr);
    EXPECT_TRUE(frame->Picture().isNull());
    frame->SetBrowser(nullptr);
}

TEST(ToparkPageFrame, APageComesOffTheGuiThreadAndTheLastOneAskedForWins)
{
    auto services = Services();
    QTemporaryDir dir;
    UploadThreePages(services, dir, 880202);
    TScopedFakeInteraction user;
    std::unique_ptr<TframeImageEnSingleImage> frame(TQivObjectViewerFrame::Create<TframeImageEnSingleImage>(nullptr));
    frame->resize(500, 400);
    TPages pages(services, 880202, frame.get());
    ASSERT_EQ(pages.Stepper.Count(), 3);
    frame->SetDBServicesAndInit(services, pages.Browser);
    QSignalSpy shown(frame.get(), &TframeImageEnSingleImage::PageShown);

    // The user steps through the pages faster than they come: each step returns at once.
    ASSERT_TRUE(pages.ShowPage(0));
    EXPECT_TRUE(frame->Loading());
    EXPECT_TRUE(frame->Picture().isNull());
    ASSERT_TRUE(pages.ShowPage(1));
    ASSERT_TRUE(pages.ShowPage(2));
    EXPECT_EQ(frame->CurrentId(), pages.Stepper.Ids().at(2));
    ASSERT_TRUE(Shown(frame.get()));
    // Only the last page asked for shows: an earlier one that comes late is not shown over it.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toLongLong(), pages.Stepper.Ids().at(2));
    EXPECT_EQ(frame->Picture().size(), QSize(400, 300));
    KolvaneTest::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(frame->Picture().size(), QSize(400, 300));

    // A blank asked for after a page: the page that is on its way never shows.
    ASSERT_TRUE(pages.ShowPage(0));
    frame->ViewObject(QStringLiteral("0"), nullptr);
    EXPECT_FALSE(frame->Loading());
    KolvaneTest::WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(frame->Picture().isNull());
    frame->SetBrowser(nullptr);
}
