// The "Kopier" tab of the archive's document viewer on the real archive: a scanned document of
// three pages uploaded, opened on its second page as the files-to-server window opens a page copy,
// stepped through with the page frame's buttons to the end and back to the start, the page list's
// double click, all pages saved as one TIFF; the blanking done once per document; the
// files-to-server window opened from the viewer on a session of its own.
#include "ToparkAppTest.h"
#include "ToparkPageFiles.h"

#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/oracle/OracleDataSet.h"
#include "support/TimeLimits.h"
#include "topark/widgets/F_FilerTilServer.h"
#include "topark/widgets/Fra_ImageEnSingleImage.h"
#include "topark/U_ToparkUpload.h"
#include "topark/widgets/V_Topark_Dokument.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

constexpr int DokNr = 10998;

class DokumentKopier : public ToparkAppTest {
protected:
    void SetUp() override
    {
        ToparkAppTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        // A scan of three pages uploaded into folder 2, as a drop on the folder stores it.
        const QString fil = dir.filePath(QString::number(DokNr) + QStringLiteral(".tif"));
        using namespace ToparkTest;
        WriteScan(fil, {TScanPage{pkBlackAndWhite}, TScanPage{pkGrey}, TScanPage{pkColour}});
        std::unique_ptr<TDokumentSiderData> sider = ToparkLesDokumentfil(fil, dir.filePath(QStringLiteral("sider")));
        SendDokumentTilServer(Table(301), NewServices(), DokNr, sider.get(), 2);
        services = NewServices();
        Supports<IQivOracleDBServices>(services)->SetCurrentSchema(QStringLiteral("TOPARK"));
        browser = std::make_shared<TRecordingBrowser>(services);
        viewer.reset(TQivObjectViewerFrame::Create<TQIVV_Topark_Dokument>(nullptr, QIVFdmMain->TheMetaController, 301));
        viewer->SetBrowser(browser);
    }
    void TearDown() override
    {
        delete TfrmFilerTilServer::Instance();
        if (viewer) {
            services->Rollback();
            viewer->SetBrowser(nullptr);
        }
        viewer.reset();
        KolvaneTest::AdminExec(QStringLiteral("call topark.remove_dokumentkopier_for_dok(%1); call topark.remove_fysisk_dokument_c(%1)").arg(DokNr));
        ToparkAppTest::TearDown();
    }
    QStringList Pages() const
    {
        return Stored(QStringLiteral("select string_agg(mediafil_id::text, ',' order by sidenummer) from topark.dokumentside where doknr = %1")
                          .arg(DokNr))
            .split(u',');
    }
    QTemporaryDir dir;
    QivRef<IQivDBServices> services;
    std::shared_ptr<TRecordingBrowser> browser;
    std::unique_ptr<TQIVV_Topark_Dokument> viewer;
};

} // namespace

TEST_F(DokumentKopier, OpensOnAPageAndStepsThroughThePages)
{
    const QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 3);
    viewer->ViewObject(QString::number(DokNr),
                       [&] {
                           auto argument = std::make_shared<TQIVObjectViewerArgument>();
                           argument->SetCustomInterface(std::make_shared<TTopark_DocumentViewerArgument>(vtDocumentPageCopy, pages.at(1).toInt()));
                           return argument;
                       }());
    EXPECT_EQ(viewer->pcSider->currentWidget(), viewer->tsKopier);
    EXPECT_EQ(viewer->frameSide->CurrentId(), pages.at(1).toLongLong()) << "the page asked for, not the list's row";
    EXPECT_EQ(viewer->dsetSideKopi->RecordCount(), 3);

    // The frame's "Neste" steps along the page list; at its end nothing new is shown.
    viewer->dsetSideKopi->First();
    viewer->frameSide->acGotoNextPage->trigger();
    EXPECT_EQ(viewer->frameSide->CurrentId(), pages.at(1).toLongLong());
    // The page list marks the page shown as the user steps.
    TQivGrid* list = viewer->findChild<TQivGrid*>(QStringLiteral("grdSideKopi"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->View()->currentIndex().row(), 1);
    viewer->frameSide->acGotoNextPage->trigger();
    EXPECT_EQ(viewer->frameSide->CurrentId(), pages.at(2).toLongLong());
    EXPECT_EQ(list->View()->currentIndex().row(), 2);
    EXPECT_FALSE(viewer->GaaTilSide(true));
    EXPECT_EQ(viewer->frameSide->CurrentId(), pages.at(2).toLongLong());
    viewer->frameSide->acGotoPrevPage->trigger();
    viewer->frameSide->acGotoPrevPage->trigger();
    EXPECT_EQ(viewer->frameSide->CurrentId(), pages.at(0).toLongLong());
    EXPECT_EQ(list->View()->currentIndex().row(), 0);
    EXPECT_FALSE(viewer->GaaTilSide(false));
    viewer->VisValgtSide();
    EXPECT_EQ(viewer->frameSide->CurrentId(), pages.at(0).toLongLong());
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !viewer->frameSide->Loading(); }));
    EXPECT_FALSE(viewer->frameSide->Picture().isNull());

    // "Alle sider" asks for the file in a dialog whose filter is in Qt's form, not as typed.
    user->ShowForms<TQivSaveFileRequest>();
    QStringList filters;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            filters = dialog->nameFilters();
            dialog->reject();
            return true;
        });
    });
    viewer->btnLagreAlleSider->click();
    user->AnswerForms<TQivSaveFileRequest>(nullptr);
    EXPECT_EQ(filters, QStringList{QStringLiteral("TIFF Bitmap (TIF) (*.tif)")});

    // All pages saved as one TIFF, in the default version.
    EXPECT_EQ(viewer->cboVersion->count(), 2) << "no version that saving can only refuse";
    const QString tiff = dir.filePath(QStringLiteral("alle.tif"));
    const TQivTask job = viewer->LagreAlleSider(tiff);
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !job.Running(); }));
    EXPECT_EQ(job.Outcome().State, TQivTaskOutcome::tsDone);
    EXPECT_EQ(ToparkTest::ReadPageInfo(tiff).Pages, 3);
}

TEST_F(DokumentKopier, ThePageViewIsBlankedOncePerDocumentWhenTheUserTurnsToKopier)
{
    viewer->ViewObject(QString::number(DokNr), nullptr);
    EXPECT_FALSE(viewer->HarBlanketUtEllerVistNoe()) << "\"Dokument\" shows: nothing blanked";
    viewer->pcSider->setCurrentWidget(viewer->tsKopier);
    viewer->BlankSidevisningVedBehov();
    EXPECT_TRUE(viewer->HarBlanketUtEllerVistNoe());
    EXPECT_EQ(viewer->frameSide->CurrentId(), 0);
    viewer->dsetSideKopi->First();
    viewer->VisValgtSide();
    const qint64 vist = viewer->frameSide->CurrentId();
    EXPECT_GT(vist, 0);
    viewer->BlankSidevisningVedBehov();
    EXPECT_EQ(viewer->frameSide->CurrentId(), vist) << "away and back again: not blanked twice";
    // A document without pages: an empty list, no steps.
    viewer->ViewObject(QStringLiteral("10299"), nullptr);
    EXPECT_EQ(viewer->frameSide->CurrentId(), 0) << "the next document blanks again while \"Kopier\" shows";
    EXPECT_FALSE(viewer->GaaTilSide(true));
    EXPECT_FALSE(viewer->GaaTilSide(false));
}

TEST_F(DokumentKopier, FilerTilServerOpensOnASessionOfItsOwn)
{
    viewer->ViewObject(QString::number(DokNr), nullptr);
    ASSERT_TRUE(viewer->btnFilerTilServer->isEnabled());
    viewer->btnFilerTilServer->click();
    TfrmFilerTilServer* form = TfrmFilerTilServer::Instance();
    ASSERT_TRUE(form);
    EXPECT_NE(BackendPid(form->DBServices()), BackendPid(services));
}
