// The picture viewer against the demo's stored pictures: a JPEG and a TIFF open and zoom, the
// lens, previous and next over a list, the saved copy and its proposed name, the print preview,
// and files without a picture or with a broken one.
#include "media/MediaTestSupport.h"

#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "media/QIV_ImageViewerSteps.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "support/FakeInteraction.h"
#include "support/LargePictures.h"
#include "support/TimeLimits.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using KolvaneTest::WaitUntil;

class ImageViewerTest : public MediaPictureTest {
protected:
    // Shows the media file and waits for its picture.
    TfrmImageViewerV2* Show(qint64 AId)
    {
        QivImageViewerV2_ShowMediafile(Services, AId);
        TfrmImageViewerV2* viewer = TfrmImageViewerV2::Instance();
        EXPECT_TRUE(WaitUntil([viewer] { return !viewer->Loading() && !viewer->Picture().isNull(); }));
        return viewer;
    }
};

} // namespace

TEST_F(ImageViewerTest, OpensStoredPicturesAndZoomsByItsSteps)
{
    const qint64 jpeg = DemoFile(QStringLiteral(".jpg"));
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    EXPECT_FALSE(TfrmImageViewerV2::ErAktiv());
    TfrmImageViewerV2* viewer = Show(tiff);
    ASSERT_TRUE(TfrmImageViewerV2::ErAktiv());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Bildefremviser"));
    EXPECT_EQ(viewer->Picture().size(), QSize(480, 320)) << "the first page of the TIFF";
    EXPECT_FALSE(viewer->ShowsFallback());
    EXPECT_EQ(viewer->CurrentMediafileID(), tiff);
    // One file on its own: no page controls.
    EXPECT_FALSE(viewer->txtPageCount->isVisibleTo(viewer));

    // The same window shows the next file.
    EXPECT_EQ(Show(jpeg), viewer);
    EXPECT_EQ(viewer->Picture().size(), ReadSize(DemoBytes(jpeg)));

    viewer->acFullSize->trigger();
    EXPECT_EQ(viewer->txtZoomLevel->text(), QStringLiteral("100"));
    viewer->acZoomIn->trigger();
    EXPECT_EQ(viewer->txtZoomLevel->text(), QStringLiteral("125"));
    viewer->acZoomOut->trigger();
    viewer->acZoomOut->trigger();
    EXPECT_EQ(viewer->txtZoomLevel->text(), QStringLiteral("80"));
    viewer->acFitToWindow->trigger();
    const QSize area = viewer->ImageEnView1->viewport()->size();
    const QSize shown = (QSizeF(viewer->Picture().size()) * viewer->ImageEnView1->Zoom() / 100).toSize();
    EXPECT_TRUE(shown.width() <= area.width() + 1 && shown.height() <= area.height() + 1);
    EXPECT_TRUE(shown.width() >= area.width() - 1 || shown.height() >= area.height() - 1);

    // The lens at zoom 200 copies 26 x 26 picture pixels; at a corner only what lies inside.
    viewer->acFullSize->trigger();
    viewer->acZoomIn->trigger();
    viewer->acZoomIn->trigger();
    viewer->acZoomIn->trigger();  // 100 -> 125 -> 156 -> 195
    viewer->MoveLens(QPoint(100, 100));
    EXPECT_EQ(viewer->ImageEnView1->LensRect(), QRect(75, 75, 50, 50));
    EXPECT_EQ(viewer->LensPicture().size(), QSize(27, 27));
    viewer->ImageEnView1->horizontalScrollBar()->setValue(0);
    viewer->ImageEnView1->verticalScrollBar()->setValue(0);
    viewer->MoveLens(QPoint(0, 0));
    const QImage lens = viewer->LensPicture();
    ASSERT_FALSE(lens.isNull());
    EXPECT_EQ(lens.pixel(0, 0), viewer->palette().color(QPalette::Button).rgb()) << "outside the picture: background";
    EXPECT_EQ(lens.pixel(lens.width() - 1, lens.height() - 1),
              viewer->Picture().pixel(lens.width() - 1 - 13, lens.height() - 1 - 13));

    // Closed, it is gone; the next call makes a new one.
    viewer->close();
    Flush();
    EXPECT_FALSE(TfrmImageViewerV2::ErAktiv());
}

TEST_F(ImageViewerTest, StepsThroughAListOfIds)
{
    const QString ids = KolvaneTest::AdminSelect(
        QStringLiteral("select string_agg(mediafil_id::text, '#' order by mediafil_id) from (select mediafil_id from "
                       "qiv_felles.media_fil where bilde_bfile is not null and opprinnelig_filnavn not like '%frimerke%' "
                       "order by mediafil_id limit 3) f"));
    const QStringList list = ids.split(QLatin1Char('#'));
    ASSERT_EQ(list.size(), 3);
    TfrmImageViewerV2* viewer = TfrmImageViewerV2::VisDeg(true);
    viewer->ShowMediafiles(Services, ids + QStringLiteral("#"));
    ASSERT_TRUE(WaitUntil([viewer] { return !viewer->Loading(); }));
    EXPECT_TRUE(viewer->txtPageCount->isVisibleTo(viewer));
    EXPECT_EQ(viewer->txtPageCount->text(), QStringLiteral("1 av 3"));
    EXPECT_FALSE(viewer->acPrevPhoto->isEnabled());
    EXPECT_TRUE(viewer->acNextPhoto->isEnabled());

    viewer->acNextPhoto->trigger();
    viewer->acNextPhoto->trigger();
    EXPECT_EQ(viewer->txtPageCount->text(), QStringLiteral("3 av 3"));
    EXPECT_EQ(viewer->CurrentMediafileID(), list[2].toLongLong());
    EXPECT_FALSE(viewer->acNextPhoto->isEnabled());
    // A step past the end is refused and leaves the window where it was.
    viewer->acNextPhoto->trigger();
    EXPECT_EQ(viewer->CurrentMediaFileIndex(), 2);
    viewer->acPrevPhoto->trigger();
    EXPECT_EQ(viewer->txtPageCount->text(), QStringLiteral("2 av 3"));
    EXPECT_EQ(viewer->CurrentMediafileID(), list[1].toLongLong());
    ASSERT_TRUE(WaitUntil([viewer] { return !viewer->Loading(); }));
    EXPECT_FALSE(viewer->ShowsFallback());

    // A list of one: 1 av 1, both buttons off.
    viewer->ShowMediafiles(Services, QVector<qint64>{list[0].toLongLong()});
    EXPECT_EQ(viewer->txtPageCount->text(), QStringLiteral("1 av 1"));
    EXPECT_FALSE(viewer->acPrevPhoto->isEnabled());
    EXPECT_FALSE(viewer->acNextPhoto->isEnabled());
    // The errors of the list forms.
    try {
        viewer->ShowMediafiles(Services, QVector<qint64>{});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ingen bilder å vise"));
    }
    EXPECT_THROW(viewer->ShowMediafiles(Services, QStringLiteral("#12")), Exception);
}

TEST_F(ImageViewerTest, SavesACopyUnderTheStoredNameAndPrintsToThePreview)
{
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    const QString original = KolvaneTest::AdminSelect(
        QStringLiteral("select opprinnelig_filnavn from qiv_felles.media_fil where mediafil_id = %1").arg(tiff));
    TfrmImageViewerV2* viewer = TfrmImageViewerV2::VisDeg(true);
    // Nothing shown yet: no title.
    EXPECT_EQ(viewer->SaveCopyTitle(), QStringLiteral("Ingen tittel"));
    viewer = Show(tiff);
    EXPECT_EQ(viewer->SaveCopyTitle(), QFileInfo(original).completeBaseName());

    QTemporaryDir dir;
    // A copy in the stored file's format is the stored file itself; another format is written anew.
    const QByteArray stored = DemoBytes(tiff);
    struct Case {
        const char* chosen;
        const char* written;
        bool same;
    } cases[] = {{"kopi.png", "kopi.png", false}, {"kopi.tif", "kopi.tif", true}, {"kopi", "kopi.tif", true},
                 {"kopi2.TIFF", "kopi2.TIFF", true}, {"kopi.jpg", "kopi.jpg", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        QString proposed, filter, suffix;
        user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& r) {
            proposed = r.FileName;
            filter = r.Filter;
            suffix = r.DefaultSuffix;
            r.FileName = dir.filePath(QString::fromUtf8(c.chosen));
            return true;
        });
        viewer->acSaveCopy->trigger();
        EXPECT_EQ(proposed, QFileInfo(original).completeBaseName());
        EXPECT_TRUE(filter.startsWith(QStringLiteral("TIFF (*.tif *.tiff)"))) << filter.toStdString();
        EXPECT_EQ(suffix, QStringLiteral("tif"));
        const QString written = dir.filePath(QString::fromUtf8(c.written));
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes == stored, c.same);
        QImage copy;
        EXPECT_TRUE(copy.loadFromData(bytes));
        EXPECT_EQ(copy.size(), QSize(480, 320));
    }
    // A JPEG is saved as the stored JPEG, not encoded again.
    const qint64 jpeg = DemoFile(QStringLiteral(".jpg"));
    viewer = Show(jpeg);
    user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& r) {
        EXPECT_TRUE(r.Filter.startsWith(QStringLiteral("JPEG ")));
        r.FileName = dir.filePath(QStringLiteral("foto.jpeg"));
        return true;
    });
    viewer->acSaveCopy->trigger();
    QFile foto(dir.filePath(QStringLiteral("foto.jpeg")));
    ASSERT_TRUE(foto.open(QIODevice::ReadOnly));
    EXPECT_EQ(foto.readAll(), DemoBytes(jpeg));
    foto.close();
    QFile::remove(foto.fileName());
    viewer = Show(tiff);
    // Cancelled: nothing written.
    user->AnswerForm<TQivSaveFileRequest>([](TQivSaveFileRequest&) { return false; });
    viewer->acSaveCopy->trigger();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);

    bool painted = false;
    user->AnswerForm<TQivPrintPreviewRequest>([&](TQivPrintPreviewRequest& r) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("utskrift.pdf")));
        r.Paint(&printer);
        painted = true;
        return true;
    });
    viewer->acPrint->trigger();
    EXPECT_TRUE(painted);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("utskrift.pdf"))).size(), 1000);
}

TEST_F(ImageViewerTest, FilesWithoutAPictureOrWithABrokenOneShowTheFallbackAndSayWhy)
{
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    const qint64 empty = StoredFile(990011, QByteArray());
    const qint64 truncated = StoredFile(990012, TruncatedJpeg());
    const qint64 brokenTiff = StoredFile(990013, BadDirectoryTiff());
    for (const qint64 id : {empty, truncated, brokenTiff}) {
        TfrmImageViewerV2* viewer = Show(tiff);
        ASSERT_FALSE(viewer->ShowsFallback());
        QivImageViewerV2_ShowMediafile(Services, id);
        ASSERT_TRUE(WaitUntil([viewer] { return !viewer->Loading(); }));
        EXPECT_TRUE(viewer->ShowsFallback()) << id;
        EXPECT_EQ(viewer->Picture(), QivUnknownPicture()) << id;
        EXPECT_FALSE(viewer->StatusText().isEmpty()) << id;
        EXPECT_EQ(viewer->CurrentMediafileID(), id);
    }
}

// On a session that may be used from other threads (the program's main session), a stored TIFF
// is read a piece at a time while its strips are decoded side by side, never held whole: a file
// the session has not committed yet comes as it is, every row in place; a broken one still shows
// the fallback and says why.
TEST_F(ImageViewerTest, OnASessionForThreadsAStoredTiffIsDecodedAsItsPiecesAreRead)
{
    auto* session = dynamic_cast<IQivOracleDOADBServices*>(Services.get())->GetSession();
    session->SetThreadSafe(true);
    // Large enough for several hands and many pieces, each row of its own.
    QImage scan(2600, 1700, QImage::Format_RGB32);
    for (int y = 0; y < scan.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scan.scanLine(y));
        for (int x = 0; x < scan.width(); ++x)
            line[x] = qRgb(x * 7 + y, y * 3 + (x & 15), (x ^ y) & 0xff);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("skann.tif"));
    QImageWriter writer(path, "tiff");
    writer.setCompression(1);
    ASSERT_TRUE(writer.write(scan));
    TMediaServer server;
    Services->AssignConnectionTo(&server);
    const QString dest = server.GetDestPath(1, 101).toString();
    QivPhotoUploading_SendFileToServer(Services, path, dest);
    QVariant kort, fil;
    server.LoadImageTilNyttMediakort(dest, 101, QVariant(), 1, QString(), QStringLiteral("skann.tif"), kort, fil);
    ASSERT_FALSE(fil.isNull());

    TfrmImageViewerV2* viewer = Show(fil.toLongLong());
    EXPECT_FALSE(viewer->ShowsFallback()) << viewer->StatusText().toStdString();
    EXPECT_EQ(viewer->Picture().format(), QImage::Format_RGB32);
    EXPECT_EQ(viewer->Picture(), scan);

    const qint64 broken = StoredFile(990021, BadDirectoryTiff());
    QivImageViewerV2_ShowMediafile(Services, broken);
    ASSERT_TRUE(WaitUntil([viewer] { return !viewer->Loading(); }));
    EXPECT_TRUE(viewer->ShowsFallback());
    EXPECT_TRUE(viewer->StatusText().startsWith(QStringLiteral("Bildet kan ikke vises: TIFF-bildet kan ikke leses")))
        << viewer->StatusText().toStdString();
    // A JPEG is decoded from its first piece on, before its end is read: one cut short is still
    // refused for that.
    QivImageViewerV2_ShowMediafile(Services, StoredFile(990022, TruncatedJpeg()));
    ASSERT_TRUE(WaitUntil([viewer] { return !viewer->Loading(); }));
    EXPECT_TRUE(viewer->ShowsFallback());
    EXPECT_EQ(viewer->StatusText(), QStringLiteral("Bildet kan ikke vises: Bildet kan ikke leses: JPEG-filen er ufullstendig"));
    Services->Rollback();
}

// In the main window the viewer is a child window; a picture opened from another child (the
// search form's grid or object page) brings the viewer forward, also when it was open already.
TEST_F(ImageViewerTest, APictureOpenedFromAnotherChildWindowBringsTheViewerForward)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    auto* form = new QWidget;
    QMdiSubWindow* formFrame = area->addSubWindow(form);
    formFrame->show();
    const qint64 jpeg = DemoFile(QStringLiteral(".jpg"));
    TfrmImageViewerV2* viewer = Show(jpeg);
    auto* viewerFrame = qobject_cast<QMdiSubWindow*>(viewer->parentWidget());
    ASSERT_NE(viewerFrame, nullptr) << "a child window of the main window";
    EXPECT_EQ(area->activeSubWindow(), viewerFrame);

    area->setActiveSubWindow(formFrame);
    viewerFrame->showMinimized();
    EXPECT_EQ(Show(DemoFile(QStringLiteral(".tif"))), viewer);
    EXPECT_EQ(area->activeSubWindow(), viewerFrame);
    EXPECT_FALSE(viewerFrame->isMinimized());
    viewer->close();
    Flush();
}

namespace {

// Stores the local file as a new media file; its id.
qint64 StoreFile(const QivRef<IQivDBServices>& AServices, const QString& APath)
{
    TMediaServer server;
    AServices->AssignConnectionTo(&server);
    const QString dest = server.GetDestPath(1, 101).toString();
    QivPhotoUploading_SendFileToServer(AServices, APath, dest);
    QVariant kort, fil;
    server.LoadImageTilNyttMediakort(dest, 101, QVariant(), 1, QString(), QFileInfo(APath).fileName(), kort, fil);
    EXPECT_FALSE(fil.isNull());
    return fil.toLongLong();
}

// The largest difference of a colour channel between two pictures of one size.
int MaxDifference(const QImage& A, const QImage& B)
{
    int most = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
            most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))});
        }
    return most;
}

// The pattern of the large test pictures in the part.
QImage PatternPart(const QRect& APart, const QSize& APicture)
{
    QImage part(APart.size(), QImage::Format_RGB32);
    std::vector<unsigned char> row(size_t(APicture.width()) * 3);
    for (int y = 0; y < APart.height(); ++y) {
        KolvaneTest::LargePictureRow(APart.top() + y, APicture.width(), APicture.height(), row.data());
        for (int x = 0; x < APart.width(); ++x) {
            const unsigned char* p = row.data() + 3 * (APart.left() + x);
            part.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    }
    return part;
}

} // namespace

// A camera's 12,000 x 9,000 JPEG is more than Qt decodes whole: it shows scaled for the screen,
// and zoomed to full size the part in sight comes at its own pixels.
TEST_F(ImageViewerTest, ALargeJpegShowsScaledForTheScreenAndInPartsWhenZoomed)
{
    const QSize size(12000, 9000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kamera.jpg"));
    KolvaneTest::WriteLargeJpeg(path, size.width(), size.height(), 90);
    const qint64 id = StoreFile(Services, path);
    TfrmImageViewerV2* viewer = Show(id);
    ASSERT_FALSE(viewer->ShowsFallback()) << viewer->StatusText().toStdString();
    EXPECT_EQ(viewer->PictureSize(), size);
    EXPECT_FALSE(viewer->HoldsWholePicture());
    // Never more than the screen's pixels for the whole picture.
    const QSize area = viewer->ImageEnView1->viewport()->size();
    EXPECT_LE(viewer->Picture().width(), std::max(area.width(), 64));
    EXPECT_LE(viewer->Picture().height(), std::max(area.height(), 64));
    const QByteArray shots = qgetenv("KOLVANE_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        viewer->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("bildefremviser_stor_jpeg.png")));

    viewer->acFullSize->trigger();
    ASSERT_TRUE(WaitUntil([viewer] {
        return !viewer->ReadingDetail() && !viewer->ImageEnView1->Detail().isNull();
    }));
    if (!shots.isEmpty())
        viewer->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("bildefremviser_stor_jpeg_100.png")));
    const QRect detail = viewer->ImageEnView1->DetailRect();
    EXPECT_TRUE(QRectF(detail).contains(viewer->ImageEnView1->VisibleBitmapRect()));
    EXPECT_EQ(viewer->ImageEnView1->Detail().size(), detail.size()) << "at the picture's own pixels";
    const QRect sample(detail.center(), QSize(64, 48));
    EXPECT_LE(MaxDifference(viewer->ImageEnView1->Grab(sample, Qt::black), PatternPart(sample, size)), 40);
    viewer->close();
    Flush();
    Services->Rollback();
}

// A TIFF too large to hold whole (here: beyond a lowered limit) comes as a screen box-filtered
// from its strips; zoomed to full size, the part in sight and the lens are the picture's own
// pixels, and a copy in another format is the whole picture.
TEST_F(ImageViewerTest, ALargeTiffShowsItsScreenFirstAndItsPartsAtFullSizeWhenZoomed)
{
    const qint64 limit = TfrmImageViewerV2::WholePictureLimit();
    TfrmImageViewerV2::SetWholePictureLimit(100'000);
    const QSize size(1500, 1000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("skann.tif"));
    KolvaneTest::WriteLargeTiff(path, size.width(), size.height());
    const qint64 id = StoreFile(Services, path);
    TfrmImageViewerV2* viewer = Show(id);
    TfrmImageViewerV2::SetWholePictureLimit(limit);
    ASSERT_FALSE(viewer->ShowsFallback()) << viewer->StatusText().toStdString();
    EXPECT_EQ(viewer->PictureSize(), size);
    EXPECT_FALSE(viewer->HoldsWholePicture());
    const QSize area = viewer->ImageEnView1->viewport()->size();
    EXPECT_EQ(viewer->Picture().size(), size.scaled(area, Qt::KeepAspectRatio));

    viewer->acFullSize->trigger();
    viewer->ImageEnView1->CenterOn(QPointF(700, 450));
    ASSERT_TRUE(WaitUntil([viewer] {
        return !viewer->ReadingDetail() && !viewer->ImageEnView1->Detail().isNull() &&
               QRectF(viewer->ImageEnView1->DetailRect()).contains(viewer->ImageEnView1->VisibleBitmapRect());
    }));
    const QRect detail = viewer->ImageEnView1->DetailRect();
    EXPECT_EQ(viewer->ImageEnView1->Detail().convertToFormat(QImage::Format_RGB32), PatternPart(detail, size));
    // The lens copies the picture's own pixels.
    viewer->MoveLens(QPoint(area.width() / 2, area.height() / 2));
    const QImage lens = viewer->LensPicture();
    ASSERT_EQ(lens.size(), QSize(51, 51));
    const QPoint corner = viewer->ImageEnView1->ScreenToBitmap(viewer->ImageEnView1->LensRect().topLeft());
    EXPECT_EQ(lens.convertToFormat(QImage::Format_RGB32), PatternPart(QRect(corner, lens.size()), size));

    // A copy in another format is the whole picture at its own size.
    user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& r) {
        r.FileName = dir.filePath(QStringLiteral("kopi.png"));
        return true;
    });
    viewer->acSaveCopy->trigger();
    QImage copy(dir.filePath(QStringLiteral("kopi.png")));
    EXPECT_EQ(copy.size(), size);
    EXPECT_EQ(copy.copy(QRect(1400, 900, 100, 100)).convertToFormat(QImage::Format_RGB32),
              PatternPart(QRect(1400, 900, 100, 100), size));
    viewer->close();
    Flush();
    Services->Rollback();
}
