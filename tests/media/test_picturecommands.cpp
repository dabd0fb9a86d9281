// What both picture windows share: the file chosen for a copy (the default extension added, a
// cancel choosing nothing), a picture written in the format of its extension or refused in the
// program's words, and the resampling filters in the order of each list.
#include "media/widgets/QIV_PictureCommands.h"

#include "forms/widgets/D_L1ExpressGridExport.h"
#include "support/FakeInteraction.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PictureCommands, TheFileChosenGetsTheDefaultExtensionAndACancelChoosesNothing)
{
    TScopedFakeInteraction user;
    QString caption, proposed;
    // The handler stands in for the save dialog: it notes what the request proposed, puts the
    // user's choice in FileName and accepts by returning true. The name it gives has no extension,
    // so the .tif in the result was added afterwards.
    user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& r) {
        caption = r.Caption;
        proposed = r.FileName;
        r.FileName = QStringLiteral("/tmp/side");
        return true;
    });
    EXPECT_EQ(QivAskPictureFile(QStringLiteral("Lagre"), QStringLiteral("TIFF (*.tif)"), QStringLiteral("tif"),
                                QStringLiteral("uten tittel")),
              QStringLiteral("/tmp/side.tif"));
    EXPECT_EQ(caption, QStringLiteral("Lagre"));
    EXPECT_EQ(proposed, QStringLiteral("uten tittel"));
    // Returning false is the cancel, which the caller sees as an empty path.
    user->AnswerForm<TQivSaveFileRequest>([](TQivSaveFileRequest&) { return false; });
    EXPECT_TRUE(QivAskPictureFile(QStringLiteral("Lagre"), QString(), QStringLiteral("tif"), QString()).isEmpty());
}

TEST(PictureCommands, APictureIsWrittenInTheFormatOfItsExtensionOrRefused)
{
    QTemporaryDir dir;
    // Width and height differ, so a picture written with its sides swapped would fail the size
    // check below.
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // The upper-case extension checks that the format is chosen without regard to case.
    const QString png = dir.filePath(QStringLiteral("kopi.PNG"));
    QivWritePicture(picture, png);
    EXPECT_EQ(QImageReader(png).format(), QByteArray("png"));
    EXPECT_EQ(QImage(png).size(), QSize(12, 8));
    // The folder finnes is never created, so the write has to fail with an exception that names
    // the full path.
    const QString missing = dir.filePath(QStringLiteral("finnes/ikke.png"));
    try {
        QivWritePicture(picture, missing);
        ADD_FAILURE() << "a folder that does not exist";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Kunne ikke lagre bildet i ") + missing)) << e.Message().toStdString();
    }
}

TEST(PictureCommands, TheFiltersComeInTheOrderOfEachList)
{
    EXPECT_EQ(QivResampleFilterNames(),
              (QStringList{"Ingen filter", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos3", "Mitchell", "Nearest",
                           "Linear", "FastLinear"}));
    // The same ten names, with "Ingen filter" kept first and the rest sorted without regard to
    // case: a case-sensitive sort would put BSpline before Bell.
    EXPECT_EQ(QivResampleFilterNamesByName(),
              (QStringList{"Ingen filter", "Bell", "BSpline", "FastLinear", "Hermite", "Lanczos3", "Linear", "Mitchell",
                           "Nearest", "Triangle"}));
    // A name is found whatever its case and comes back in the list's spelling; an unknown one
    // gives an empty string, not an exception.
    EXPECT_EQ(QivResampleFilter(QStringLiteral("lanczos3")), QStringLiteral("Lanczos3"));
    EXPECT_TRUE(QivResampleFilter(QStringLiteral("Gauss")).isEmpty());
    // Of the ten filters, "Ingen filter" and Nearest must show unsmoothed pixels, and the other
    // eight must smooth.
    for (const QString& name : QivResampleFilterNames())
        EXPECT_EQ(QivFilterSmoothing(name),
                  name == QStringLiteral("Ingen filter") || name == QStringLiteral("Nearest") ? TQivImageView::smNever
                                                                                               : TQivImageView::smAlways)
            << name.toStdString();
}
