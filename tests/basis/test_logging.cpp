// The in-memory log and its window, file names, file versions, the search path, replacing a
// file with a backup, bitmaps from hexadecimal text and drag detection.
#include <gtest/gtest.h>
#include "basis/QIV_Basis_Imp.h"
#include "basis/widgets/QIV_LogViewer.h"
#include "basis/widgets/QIV_DragDetect.h"
#include "basis/QIV_Utilities.h"
#include "platform/common/QivException.h"
#include "support/FakeInteraction.h"
#include "support/FileSystemHelpers.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// WriteOnly truncates, so writing a name again replaces its contents, and the file is closed when
// f goes out of scope. The ASSERT returns from this helper only: the calling test goes on after a
// failed open.
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file. The
// backup checks across file systems compare against that text.
QByteArray ReadFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// CopyLinesTo appends to what it is given, so each call starts from a new list to get the log's
// lines alone.
QStringList Lines(const QivRef<IQivLogging>& log)
{
    QStringList lines;
    log->CopyLinesTo(lines);
    return lines;
}

} // namespace

TEST(Logging, SectionsAndLineKinds)
{
    QivRef<IQivLogging> log = std::make_shared<TQivLogging>();
    log->BeginSection("A");
    log->Print("x");
    log->BeginSection("B");
    log->Warning("w");
    log->EndSection("B");
    log->Bug("t", "w");
    log->EndSection("A");
    log->EndSection("Z"); // unbalanced: no prefix below level 0
    log->Print("y");
    // Each open section indents by three spaces: "x" inside A gets three, the warning inside A and
    // B six. The bug comes after B has ended and is back at three. The unmatched end of Z still
    // writes its line, and "y" after it stands at the margin.
    EXPECT_EQ(Lines(log), (QStringList{"<A>", "   x", "   <B>", "      Advarsel: w", "   </B>", "   BUG!! t [w]",
                                       "</A>", "</Z>", "y"}));

    QStringList target{"first"};
    log->CopyLinesTo(target); // appends
    // The nine lines of the log come after the one already in the list.
    EXPECT_EQ(target.size(), 10);
    log->Clear();
    EXPECT_TRUE(Lines(log).isEmpty());
    log->Print("z"); // the level is kept by Clear
    log->BeginSection("C");
    log->EndSection("C");
    EXPECT_EQ(Lines(log), (QStringList{"z", "<C>", "</C>"}));
}

TEST(Logging, ViewerShowsAndClearsTheLog)
{
    QivRef<IQivLogging> log = std::make_shared<TQivLogging>();
    log->BeginSection("Opplasting");
    log->Print("bilde.jpg");
    log->EndSection("Opplasting");

    QString shown, afterClear, caption;
    TScopedFakeInteraction user;
    user->AnswerForm<TQivLogViewerRequest>([&](TQivLogViewerRequest& r) {
        auto* form = new TfrmLogViewer;
        // The form lives only as long as this handler, so what the test checks later is copied
        // into the captured strings before it returns.
        const std::unique_ptr<TfrmLogViewer> owned(form);
        form->SetLogging(r.Logging);
        caption = form->windowTitle();
        shown = form->Memo1->toPlainText();
        EXPECT_EQ(form->Button1->text(), "Tøm logg");
        // click() runs the button's slots before it returns, so the memo can be read on the next
        // line. The full text had to be taken before this.
        form->Button1->click();
        afterClear = form->Memo1->toPlainText();
        form->BtnClose->click();
        return form->result() == QDialog::Accepted;
    });
    log->ShowLog();
    EXPECT_EQ(user->Unanswered(), 0);
    // Had the handler never run, caption and shown would still be null strings, and this check and
    // the next would fail.
    EXPECT_EQ(caption, "Logg");
    EXPECT_EQ(shown, "<Opplasting>\n   bilde.jpg\n</Opplasting>");
    EXPECT_EQ(afterClear, "");
    // The button empties the log object itself and not just the text in the window: the form was
    // given the same log through the request.
    EXPECT_TRUE(Lines(log).isEmpty());
}

TEST(Filename, Parts)
{
    QivRef<IQIVFilename> name = std::make_shared<TQIVFilename>("C:\\a\\b.tar.gz");
    EXPECT_EQ(name->GetFullName(), "C:\\a\\b.tar.gz");
    EXPECT_EQ(name->GetName(), "b.tar.gz");
    // Only the last extension is cut off, so "b.tar.gz" keeps its ".tar".
    EXPECT_EQ(name->GetNameWithoutExt(), "b.tar");
    name->SetFullName("/srv/foto/IMG_0001.CR2");
    EXPECT_EQ(name->GetName(), "IMG_0001.CR2");
    EXPECT_EQ(name->GetNameWithoutExt(), "IMG_0001");
    // A drive colon ends the folder part just as a slash does, even with no slash after it.
    name->SetFullName("C:uten");
    EXPECT_EQ(name->GetName(), "uten");
}

TEST(FileVersion, ProgramFileCarriesTheBuildVersion)
{
    const QString program = QCoreApplication::applicationFilePath();
    const qint64 version = GetFileVersionNumber(program);
    EXPECT_EQ(version, QivBuildFileVersion());
    EXPECT_EQ(FileVersionToText(version), QStringLiteral(KOLVANE_VERSION ".0"));
    // The version packs four 16-bit numbers into 64 bits with the major one on top, so a shift by
    // 48 leaves that number alone.
    EXPECT_EQ(version >> 48, KOLVANE_VERSION_MAJOR);

    QStringList lines{"old"};
    GetFileVersionStrings(program, lines);
    ASSERT_GE(lines.size(), 2);
    // The list is replaced and not appended to: "old" is gone and the file's name comes first.
    EXPECT_EQ(lines.first(), program);
    EXPECT_TRUE(lines.contains("ProductName: Kolvane"));
    EXPECT_TRUE(lines.contains("FileVersion: " KOLVANE_VERSION ".0"));
    EXPECT_TRUE(lines.contains("ProductVersion: " KOLVANE_VERSION));

    // a copy of the program file keeps its version
    QTemporaryDir dir;
    const QString copy = dir.filePath("kopi");
    ASSERT_TRUE(QFile::copy(program, copy));
    EXPECT_EQ(GetFileVersionNumber(copy), version);
}

TEST(FileVersion, FilesWithoutVersion)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.txt");
    WriteFile(plain, "ingen versjon her");
    EXPECT_EQ(GetFileVersionNumber(plain), -1);
    EXPECT_EQ(GetFileVersionNumber(dir.filePath("mangler.exe")), -1);
    EXPECT_EQ(GetFileVersionNumber(dir.path()), -1);
    // -1, the answer for a file without a version, has all 64 bits set, so each of the four 16-bit
    // parts reads 65535.
    EXPECT_EQ(FileVersionToText(-1), "65535.65535.65535.65535");
    // 2 in bits 48 and up, 1 in bits 32 to 47, nothing in bits 16 to 31 and 35 in the lowest give
    // 2.1.0.35.
    EXPECT_EQ(FileVersionToText((qint64(2) << 48) | (qint64(1) << 32) | 35), "2.1.0.35");
    QStringList lines;
    GetFileVersionStrings(plain, lines);
    EXPECT_EQ(lines, (QStringList{plain, "???"}));
}

TEST(SearchPath, FindsFilesAlongThePath)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("verktoy.sh"), "x");
    // PATH belongs to the whole process, so the old value is kept here and put back at the end for
    // the tests that follow.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", "/nowhere:" + QFile::encodeName(dir.path()));
    // The folder in the given name is dropped and only "verktoy.sh" is looked for. The entry
    // /nowhere, which comes first in the path, is passed over.
    EXPECT_EQ(SearchFileInPath("C:\\Programs\\verktoy.sh", ""), QDir(dir.path()).filePath("verktoy.sh"));
    EXPECT_EQ(SearchFileInPath("verktoy", ".sh"), QDir(dir.path()).filePath("verktoy.sh"));
    // The extension may come with or without its dot.
    EXPECT_EQ(SearchFileInPath("verktoy", "sh"), QDir(dir.path()).filePath("verktoy.sh"));
    // A name that is not found comes back as it was given, so the result alone does not show that
    // the file exists.
    EXPECT_EQ(SearchFileInPath("finnes-ikke.exe", ""), "finnes-ikke.exe");
    EXPECT_EQ(SearchFileInPath("", ".sh"), "");

    // a found path beyond the classic limit is refused
    QString deep = dir.path();
    // Each round adds 21 characters, so the folder ends up between 270 and 290 long, above the 260
    // of MAX_PATH. Many short folder names are used because file systems also limit the length of
    // a single name.
    while (deep.size() < 270)
        deep += "/mappe_med_langt_navn";
    ASSERT_TRUE(QDir().mkpath(deep));
    WriteFile(deep + "/lang.txt", "x");
    qputenv("PATH", QFile::encodeName(deep));
    try {
        SearchFileInPath("lang.txt", "");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Returned path longer than MAX_PATH");
    }
    qputenv("PATH", oldPath);
}

TEST(ReplaceFileWithBackup, ReplacesAndKeepsBackup)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("ny.exe"), target = dir.filePath("prog.exe"), backup = target + ".bak";

    EXPECT_FALSE(ReplaceFileWithBackup(source, target, true)); // no source

    WriteFile(source, "v2");
    EXPECT_TRUE(ReplaceFileWithBackup(source, target, true)); // no target yet
    EXPECT_EQ(ReadFile(target), "v2");
    EXPECT_FALSE(QFile::exists(backup));

    WriteFile(source, "v3");
    // An older backup must give way: afterwards the backup holds "v2", the target's contents just
    // before this call.
    WriteFile(backup, "stale");
    EXPECT_TRUE(ReplaceFileWithBackup(source, target, true));
    EXPECT_EQ(ReadFile(target), "v3");
    EXPECT_EQ(ReadFile(backup), "v2");
    EXPECT_FALSE(QFile::exists(source));

    WriteFile(source, "v4");
    // Without this the backup from the step before would still be there, and the last check could
    // not tell whether a new one was made.
    QFile::remove(backup);
    EXPECT_TRUE(ReplaceFileWithBackup(source, target, false));
    EXPECT_EQ(ReadFile(target), "v4");
    EXPECT_FALSE(QFile::exists(backup));
}

TEST(ReplaceFileWithBackup, FailedMoveKeepsTheTarget)
{
    // The move across file systems is made to fail at its copy step.
    QTemporaryDir targetDir;
    // /dev/shm is held in memory on Linux and is normally a file system of its own. A rename
    // cannot cross between two file systems, so the move has to copy.
    QTemporaryDir sourceDir("/dev/shm/kolvane-test-XXXXXX");
    if (!OnTwoFileSystems(targetDir, sourceDir))
        GTEST_SKIP() << "needs two file systems";
    const QString source = sourceDir.filePath("ny.exe"), target = targetDir.filePath("prog.exe");
    for (bool keepBackup : {true, false}) {
        WriteFile(source, "new");
        WriteFile(target, "old");
        // A folder with something in it takes the name the copy is first written to. It can be
        // neither opened as a file nor removed as one, so the copy fails before the target is
        // touched.
        ASSERT_TRUE(QDir().mkpath(target + ".qivmove/blocker"));
        EXPECT_FALSE(ReplaceFileWithBackup(source, target, keepBackup));
        EXPECT_EQ(ReadFile(target), "old") << keepBackup;
        EXPECT_EQ(ReadFile(source), "new") << keepBackup;
        // With the blocker gone the same call on the same two files must succeed, which shows that
        // the blocker alone made it fail.
        ASSERT_TRUE(QDir(target + ".qivmove").removeRecursively());
        // and across file systems it works
        EXPECT_TRUE(ReplaceFileWithBackup(source, target, keepBackup));
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_FALSE(QFile::exists(source));
        QFile::remove(target + ".bak");
    }
}

// Across file systems the new file is copied into place before the source is removed: a source
// that cannot be removed then is left behind, and the target is replaced all the same.
TEST(ReplaceFileWithBackup, SourceLeftBehindAcrossFileSystemsStillReplaces)
{
    QTemporaryDir sourceDir;
    QTemporaryDir targetDir("/dev/shm/kolvane-test-XXXXXX");
    if (!OnTwoFileSystems(targetDir, sourceDir))
        GTEST_SKIP() << "needs two file systems";
    const QString source = sourceDir.filePath("ny.exe"), target = targetDir.filePath("prog.exe");
    for (bool keepBackup : {true, false}) {
        WriteFile(source, "new");
        WriteFile(target, "old");
        {
            // Deleting a file needs write access to its folder, so locking the source folder lets
            // the source be read but not removed. The inner block ends the lock before the checks
            // and the next round's writing.
            TLockedFolder locked(sourceDir.path());
            if (!locked.Locked())
                GTEST_SKIP() << "cannot protect a folder here";
            EXPECT_TRUE(ReplaceFileWithBackup(source, target, keepBackup)) << keepBackup;
        }
        EXPECT_EQ(ReadFile(target), "new") << keepBackup;
        EXPECT_EQ(ReadFile(target + ".bak"), keepBackup ? QByteArray("old") : QByteArray("<missing>"));
        EXPECT_EQ(ReadFile(source), "new") << "the source stays behind";
        EXPECT_FALSE(QFile::exists(target + ".qivmove"));
        QFile::remove(target + ".bak");
    }
}

TEST(HexToBitmap, LoadsAWholeBitmapFile)
{
    QImage original(3, 2, QImage::Format_RGB32);
    original.fill(Qt::blue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(original.save(&buffer, "BMP"));

    QImage image;
    // toHex gives two digits for each byte, so the added "F" makes the count odd.
    QivHexToBitmap(QString::fromLatin1(bmp.toHex().toUpper()) + "F", &image); // odd last digit ignored
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_THROW(QivHexToBitmap("42ZZ", &image), Exception);
    EXPECT_THROW(QivHexToBitmap("00", nullptr), EAssertionFailed);
}

class DragDetect : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A test may end with the button still down, as the one that drags out of the rectangle does.
    // Releasing it here keeps that state from reaching the next test.
    void TearDown() override
    {
        QTest::mouseRelease(&window, Qt::LeftButton, {}, start);
    }
    void MoveTo(const QPoint& p)
    {
        // A move is caused by no button, hence NoButton, while LeftButton is passed as the one
        // held during it.
        QMouseEvent move(QEvent::MouseMove, p, window.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &move);
    }
    QWidget window;
    const QPoint start{100, 100};
};

TEST_F(DragDetect, TrueOnceTheMouseLeavesTheRectangle)
{
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    // The moves are queued before DragDetectPlus is called and run once it handles events while
    // waiting. Sent directly here, they would be over before it began to watch.
    QTimer::singleShot(0, [&] {
        MoveTo(start + QPoint(1, 1));
        // The first move stays inside by one pixel. This one goes past the drag distance: with a
        // distance of 10 it lands 15 pixels to the right.
        MoveTo(start + QPoint(QApplication::startDragDistance() + 5, 0));
    });
    EXPECT_TRUE(DragDetectPlus(&window, start));
}

TEST_F(DragDetect, FalseWhenReleasedInside)
{
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    QTimer::singleShot(0, [&] {
        MoveTo(start + QPoint(1, 0));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(1, 0));
    });
    EXPECT_FALSE(DragDetectPlus(&window, start));
    EXPECT_FALSE(DragDetectPlus(&window, start)); // no button held: returns at once
}
