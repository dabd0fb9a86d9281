// Splash screen, version box, broadcast-message dialog and the drag cursors.
#include "basis/QIV_Utilities.h"
#include "shell/widgets/QIVF_FBroacastMessage.h"
#include "shell/widgets/QIVF_FSplash.h"
#include "shell/widgets/QIVF_FVersionInfo.h"
#include "shell/QIV_CursorsLoad.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QTest>

namespace {

QString ProgramVersionText()
{
    return QStringLiteral("Versjon ") + FileVersionToText(GetFileVersionNumber(QCoreApplication::applicationFilePath()));
}

} // namespace

TEST(Splash, ShowsTheVersionAndHasRoundedCorners)
{
    ASSERT_EQ(SplashScreen, nullptr);
    TSplashScreen* splash = QivShowSplashScreen();
    ASSERT_EQ(SplashScreen, splash);
    EXPECT_EQ(splash->LblVersion->text(), ProgramVersionText());
    EXPECT_TRUE(splash->LblVersion->text().startsWith(QStringLiteral("Versjon ")));
    EXPECT_EQ(splash->LblVersion->y(), 32);
    EXPECT_EQ(splash->size(), QSize(580, 350));
    // The whole version text lies on the picture: nothing is cut off at the right edge.
    const QRect label = splash->LblVersion->geometry();
    EXPECT_GE(label.left(), 0);
    EXPECT_LE(label.right(), 579);
    EXPECT_LE(label.left(), 502);
    EXPECT_GE(label.width(), QFontMetrics(splash->LblVersion->font()).horizontalAdvance(splash->LblVersion->text()));

    const QImage picture = splash->Picture().toImage();
    for (const QPoint& corner : QivSplashCornerPixels())
        EXPECT_EQ(qAlpha(picture.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(qAlpha(picture.pixel(5, 5)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(0, 5)), 255); // just below the cut of the top left corner
    EXPECT_EQ(qAlpha(picture.pixel(579, 6)), 255);

    QivFreeSplashScreen();
    EXPECT_EQ(SplashScreen, nullptr);
}

TEST(Splash, WithoutVersionInformationTheVersionIsAllOnes)
{
    // What the label shows for a program file without a version block.
    EXPECT_EQ(QStringLiteral("Versjon ") + FileVersionToText(-1), QStringLiteral("Versjon 65535.65535.65535.65535"));
}

TEST(VersionBox, NeedsTheSplashScreen)
{
    ASSERT_EQ(SplashScreen, nullptr);
    EXPECT_THROW(TFormVersionInfo box, EAssertionFailed);
}

TEST(VersionBox, ShowsVersionAndOneBlockPerModule)
{
    QivShowSplashScreen();
    TFormVersionInfo box;
    QivFreeSplashScreen(); // the box keeps its own copy of the picture
    EXPECT_EQ(box.windowTitle(), QApplication::applicationDisplayName());
    EXPECT_EQ(box.LblVersion->text(), ProgramVersionText());
    ASSERT_EQ(box.PageControl->count(), 2);
    EXPECT_EQ(box.PageControl->tabText(0), QStringLiteral("Applikasjon"));
    EXPECT_EQ(box.PageControl->tabText(1), QStringLiteral("Programmoduler"));
    EXPECT_FALSE(box.Image->pixmap().isNull());

    box.show();
    // A program without packages lists one block: its own version lines and the separator.
    QStringList expected;
    GetFileVersionStrings(QCoreApplication::applicationFilePath(), expected);
    expected << QString() << QStringLiteral("--------------") << QString();
    EXPECT_EQ(TFormVersionInfo::ModuleFiles(), QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_EQ(box.VersionInfo->toPlainText(), expected.join(u'\n'));

    // Showing again does not add the blocks twice.
    box.hide();
    box.show();
    EXPECT_EQ(box.VersionInfo->toPlainText(), expected.join(u'\n'));

    QApplication::clipboard()->clear();
    box.ButtonCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), box.VersionInfo->toPlainText());

    // A click on the picture closes the box with OK.
    QTest::mouseClick(box.Image, Qt::LeftButton);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST(BroadcastMessage, GivesTheTrimmedTextAndCancelIsTheDefault)
{
    TBroadcastMessageDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Driftsmelding"));
    EXPECT_EQ(dlg.ButtonOK->text(), QStringLiteral("Send"));
    EXPECT_TRUE(dlg.ButtonCancel->isDefault());
    dlg.Message->setPlainText(QStringLiteral("  Databasen stoppes kl. 16.00 \n\n"));
    EXPECT_EQ(dlg.GetBroadcastMessage(), QStringLiteral("Databasen stoppes kl. 16.00"));

    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.show();
    dlg.ButtonOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(Cursors, TheFourDragCursorsAreInstalled)
{
    QivLoadCursors();
    for (TCursor id : {crQivDragPlus, crQivDragMinus, crQivMultiDragPlus, crQivMultiDragMinus}) {
        const QCursor cursor = QivCursor(id);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << id;
        EXPECT_FALSE(cursor.pixmap().isNull()) << id;
    }
    EXPECT_NE(QivCursor(crQivDragPlus).pixmap().toImage(), QivCursor(crQivDragMinus).pixmap().toImage());
}
