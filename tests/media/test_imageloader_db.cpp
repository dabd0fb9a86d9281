// The image loader and the medium picture window against the demo's stored pictures: a JPEG and
// a TIFF of several pages open, a media file without a stored picture and a stored file that is
// no picture show the fallback, never the picture before them.
#include "media/MediaTestSupport.h"

#include "media/D_QivFelles_ImageLoader.h"
#include "media/widgets/F_QIVFelles_MediumBildeViser.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

TEST_F(MediaPictureTest, StoredJpegAndTiffComeWhole)
{
    const qint64 jpeg = DemoFile(QStringLiteral(".jpg"));
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    ASSERT_GT(jpeg, 0);
    ASSERT_GT(tiff, 0);
    TdmImageLoader* loader = QivGetImageLoader();
    EXPECT_EQ(loader, QivGetImageLoader()) << "one loader per run";

    for (const qint64 id : {jpeg, tiff}) {
        QByteArray bytes;
        ASSERT_TRUE(loader->HentMediaFilFotoSomMemoryStream(Services, id, bytes)) << id;
        EXPECT_EQ(bytes, DemoBytes(id));
        QImage picture;
        ASSERT_TRUE(loader->HentMediaFilTilImage(Services, id, picture)) << id;
        EXPECT_EQ(picture.size(), ReadSize(bytes)) << id;
    }

    // No such media file: false, and the bytes stay as they were.
    QByteArray kept("før");
    EXPECT_FALSE(loader->HentMediaFilFotoSomMemoryStream(Services, 999999, kept));
    EXPECT_EQ(kept, QByteArray("før"));
    // The loader reads on the session it is given each time.
    TOracleSession* first = loader->qryHentMediaFiliBFile->Session();
    auto other = NewServices();
    QByteArray bytes;
    EXPECT_TRUE(loader->HentMediaFilFotoSomMemoryStream(other, jpeg, bytes));
    EXPECT_NE(loader->qryHentMediaFiliBFile->Session(), first);
}

TEST_F(MediaPictureTest, MediumWindowShowsThePictureAndTheFallbackForEmptyOrBrokenFiles)
{
    const qint64 jpeg = DemoFile(QStringLiteral(".jpg"));
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    const qint64 empty = StoredFile(990001, QByteArray());
    const qint64 truncated = StoredFile(990002, TruncatedJpeg());
    const qint64 brokenTiff = StoredFile(990003, BadDirectoryTiff());

    TfrmMediumBildeViser* window = TfrmMediumBildeViser::VisMediaFilFoto(Services, jpeg);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Medium bilde"));
    EXPECT_FALSE(window->ShowsFallback());
    EXPECT_EQ(window->Picture().size(), ReadSize(DemoBytes(jpeg)));

    // Another file reuses the window.
    EXPECT_EQ(TfrmMediumBildeViser::VisMediaFilFoto(Services, tiff), window);
    EXPECT_FALSE(window->ShowsFallback());
    EXPECT_EQ(window->Picture().size(), QSize(480, 320));

    // No stored picture, a truncated JPEG, a TIFF with a bad directory: the fallback each time,
    // never the picture shown before.
    for (const qint64 id : {empty, truncated, brokenTiff}) {
        TfrmMediumBildeViser::VisMediaFilFoto(Services, tiff);
        ASSERT_FALSE(window->ShowsFallback());
        TfrmMediumBildeViser::VisMediaFilFoto(Services, id);
        EXPECT_TRUE(window->ShowsFallback()) << id;
        EXPECT_EQ(window->Picture(), TfrmMediumBildeViser::UnknownImage()) << id;
    }
}

TEST_F(MediaPictureTest, MediumWindowCentresASmallPictureAndScrollsALargeOne)
{
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    TfrmMediumBildeViser* window = TfrmMediumBildeViser::VisMediaFilFoto(Services, tiff);
    window->resize(800, 600);
    QSize box = window->ScrollBox1->viewport()->size();
    ASSERT_GT(box.width(), 480);
    EXPECT_EQ(window->image->geometry(),
              QRect((box.width() - 480) / 2, (box.height() - 320) / 2, 480, 320));
    // Smaller than the picture: it sits at the top left and the box scrolls.
    window->resize(300, 200);
    EXPECT_EQ(window->image->geometry(), QRect(0, 0, 480, 320));
    EXPECT_GT(window->ScrollBox1->horizontalScrollBar()->maximum(), 0);
    // Wider, not taller: centred across only.
    window->resize(900, 200);
    box = window->ScrollBox1->viewport()->size();
    EXPECT_EQ(window->image->geometry().left(), (box.width() - 480) / 2);
    EXPECT_EQ(window->image->geometry().top(), 0);

    // The "Foto" menu's one item only says that it is not there yet.
    ASSERT_EQ(window->MenuFoto->title(), QStringLiteral("Foto"));
    ASSERT_EQ(window->MenuFoto->actions().size(), 1);
    EXPECT_EQ(window->MenuFoto->actions().first()->text(), QStringLiteral("Tilbake til registreringsskjemaet"));
    window->MenuFoto->actions().first()->trigger();
    EXPECT_EQ(messages(), QStringList{QivMediumBildeNotSupportedText});

    // Closing frees the window; the next call makes a new one.
    window->close();
    Flush();
    EXPECT_EQ(TfrmMediumBildeViser::Instance(), nullptr);
}
