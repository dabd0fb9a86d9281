// Text routines, text files, file names, folders, moving files and pictures from BLOBs.
#include <QTreeView>
#include <QHeaderView>
#include <QScopeGuard>
#include <QLocale>
#include <gtest/gtest.h>
#include "basis/widgets/L1FileEx.h"
#include "basis/L1String.h"
#include "basis/widgets/L1misc.h"
#include "basis/QIV_Graphics.h"
#include "basis/Qiv_Misc.h"
#include "support/FakeInteraction.h"
#include "support/FileSystemHelpers.h"
#include "support/TiffFiles.h"
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTemporaryDir>

namespace {

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not the
// calling test. An existing file is replaced.
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& name)
{
    QFile f(name);
    // The marker keeps a missing file apart from an empty one in a failed comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Returns an empty array when Qt cannot write the format, since the result of save is not checked;
// the GIF step below relies on this. The uneven size of 4 by 3 lets callers recognise the picture.
QByteArray ImageBytes(const char* format)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

TEST(L1String, SplitString)
{
    struct Case {
        const char* text;
        QStringList pieces;
    };
    // An empty piece in the middle or at the front counts, but nothing is added after a final
    // separator: "12#1001#1002#" gives three pieces, not four. A remainder of only blanks is
    // dropped too, while blanks around real text are kept.
    const Case cases[] = {
        {"12#1001#1002#", {"12", "1001", "1002"}},
        {"a#b", {"a", "b"}},
        {"a##b", {"a", "", "b"}},
        {"a#   ", {"a"}},
        {"#a", {"", "a"}},
        {"", {}},
        {"  x ", {"  x "}},
    };
    for (const Case& c : cases) {
        // The old entry must be gone afterwards: the routine replaces the list's content and
        // returns the number of pieces.
        QStringList list{"old"};
        EXPECT_EQ(L1SplitString(list, c.text, u'#'), c.pieces.size()) << c.text;
        EXPECT_EQ(list, c.pieces) << c.text;
    }
}

TEST(L1String, JoinPath)
{
    struct Case {
        const char *base, *relative, *joined;
    };
    // Exactly one separator ends up between the parts, in the style the base already uses. A lone
    // letter is taken as a drive, so "C" and "x" give "C:\x". If either part is empty, the other
    // comes back without a separator.
    const Case cases[] = {
        {"C:\\data", "\\x", "C:\\data\\x"}, {"C:", "x", "C:\\x"},      {"C", "x", "C:\\x"},
        {"a/b", "c", "a/b/c"},              {"a\\b/", "c", "a\\b/c"},  {"/srv/data", "/x", "/srv/data/x"},
        {"", "x", "x"},                     {"base", "", "base"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L1JoinPath(c.base, c.relative), c.joined) << c.base << " + " << c.relative;
}

TEST(L1String, Booleans)
{
    struct Case {
        const char* text;
        bool value, valid;
    };
    // Case is ignored, but blanks are not trimmed, so " 1" is invalid. Invalid text gives the
    // value false, and only the flag tells it from a real "No".
    const Case cases[] = {{"yes", true, true},    {"TRUE", true, true},  {"1", true, true},
                          {"No", false, true},    {"false", false, true}, {"0", false, true},
                          {"Ja", false, false},   {"", false, false},     {" 1", false, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if the routine never
        // sets the flag.
        bool valid = !c.valid;
        EXPECT_EQ(L1TryStrToBool(c.text, valid), c.value) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
    }
    try {
        L1StrToBool("Ja");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Couldn't cast Ja to boolean.");
    }
    EXPECT_TRUE(L1StrToBool("Yes"));
}

TEST(L1String, CaseFoldingOnlyAtoZ)
{
    EXPECT_TRUE(L1EndsWithText("Bilde.JPG", ".jpg"));
    EXPECT_FALSE(L1EndsWithText("x", "longer"));
    EXPECT_TRUE(L1EndsWithText("x", ""));
    EXPECT_FALSE(L1EndsWithText("BLÅ", "blå")); // å is compared exactly
    // The l matches L by folding, while Å matches because it is the same character.
    EXPECT_TRUE(L1EndsWithText("BLÅ", "lÅ"));
    EXPECT_TRUE(L1SameText("Oslo", "OSLO"));
    EXPECT_FALSE(L1SameText("Ærlig", "ærlig"));
    EXPECT_FALSE(L1SameText("a", "ab"));
    // The cut is at the first separator, so the second "=" does not matter.
    EXPECT_EQ(L1TextBefore("Navn=Verdi=x", "="), "Navn");
    EXPECT_EQ(L1TextBefore("abc", "x"), "abc");
    // L1TextBefore compares case exactly, so "x" is not found in "aXb" and the whole text is
    // returned; L1TextBeforeText below ignores case.
    EXPECT_EQ(L1TextBefore("aXb", "x"), "aXb");
    EXPECT_EQ(L1TextBeforeText("select * FROM t", " from "), "select *");
    EXPECT_EQ(L1TextBeforeText("abc", "x"), "abc");
    EXPECT_EQ(L1TextAfterText("select * FROM t", " from "), "t");
    // Without a match the text after is empty, whereas the text before is the whole input.
    EXPECT_EQ(L1TextAfterText("abc", "x"), "");
    // Unlike the comparisons above, this routine folds Æ as well, so both words are replaced.
    EXPECT_EQ(L1ReplaceAllText("Æble og æble", "æble", "eple"), "eple og eple");
    // An empty search text leaves the input unchanged.
    EXPECT_EQ(L1ReplaceAllText("abc", "", "x"), "abc");
}

TEST(L1String, SmallTextRoutines)
{
    EXPECT_EQ(L1RemoveWhitespace(" a\tb\r\nc d "), "abcd");
    // Leading blanks and tabs are skipped, then digits are taken up to the first other character.
    EXPECT_EQ(L1LeadingDigits("  \t123abc"), "123");
    EXPECT_EQ(L1LeadingDigits("x123"), "");
    EXPECT_EQ(L1CapitalizeWords("OSLO kommune"), "Oslo Kommune");
    // Only whitespace starts a new word, so the k after the hyphen stays small; the double space
    // is preserved.
    EXPECT_EQ(L1CapitalizeWords("ÅS-kirke  øst"), "Ås-kirke  Øst");
    EXPECT_EQ(L1CapitalizeWords(""), "");
    // Positions count from 1: position 3 of "abcdef" is the c. A start beyond the end gives an
    // empty text.
    EXPECT_EQ(L1CopyFrom("abcdef", 3), "cdef");
    EXPECT_EQ(L1CopyFrom("abc", 10), "");
    EXPECT_EQ(L1RightStr("abcdef", 2), "ef");
    EXPECT_EQ(L1RightStr("ab", 5), "ab");
    EXPECT_EQ(L1LeftStr("abcdef", 2), "ab");
    EXPECT_EQ(L1LeftStr("abc", -1), "");
    EXPECT_EQ(L1LastChar("abc"), QChar(u'c'));
    EXPECT_EQ(L1LastChar(""), QChar(0));

    const TL1CharSet separators = ",;";
    QString head, tail;
    // The cut is at whichever member of the set comes first in the text, here ";", and the later
    // "," stays in the tail.
    EXPECT_TRUE(L1SplitAtFirst("a;b,c", separators, head, tail));
    EXPECT_EQ(head, "a");
    EXPECT_EQ(tail, "b,c");
    // The tail still holds "b,c" from the call above, so the check below proves that it is emptied
    // when nothing is found.
    EXPECT_FALSE(L1SplitAtFirst("abc", separators, head, tail));
    EXPECT_EQ(head, "abc");
    EXPECT_EQ(tail, "");
    EXPECT_TRUE(L1ContainsAnyChar("x;y", separators));
    EXPECT_FALSE(L1ContainsAnyChar("xy", separators));
    EXPECT_EQ(L1ReplaceChars("a,b;c", separators, ""), "abc");
    // The replacement is a text, not a character, so the result may grow or, with an empty one,
    // shrink.
    EXPECT_EQ(L1ReplaceChars("a,b", separators, "--"), "a--b");
    // Å has code 197 and so fits within the set's limit of 255, although it is not ASCII.
    const TL1CharSet withARing = {u'\u00C5'};
    EXPECT_TRUE(L1ContainsAnyChar("XÅ", withARing));
    const TL1CharSet high = {u'\u0141'}; // above 255: never a member
    EXPECT_FALSE(L1ContainsAnyChar("\u0141", high));
}

TEST(L1String, IsFloat)
{
    // The number is written with the current locale's decimal sign, so the test holds whether that
    // is a comma or a point.
    EXPECT_TRUE(L1IsFloat(QLocale().toString(1.5)));
    EXPECT_TRUE(L1IsFloat("12"));
    EXPECT_TRUE(L1IsFloat("-3e2"));
    EXPECT_FALSE(L1IsFloat("12abc"));
    EXPECT_FALSE(L1IsFloat(""));
}

TEST(L1String, FileNames)
{
    // Only the last extension goes, so "b.tar.gz" keeps its ".tar".
    EXPECT_EQ(L1RemoveFileExt("/a/b.tar.gz"), "/a/b.tar");
    // A dot in a folder's name is not the start of an extension; the next line checks the same
    // with backslashes as separators.
    EXPECT_EQ(L1RemoveFileExt("/a.d/b"), "/a.d/b");
    EXPECT_EQ(L1RemoveFileExt("C:\\a.d\\b.txt"), "C:\\a.d\\b");
    EXPECT_EQ(L1ExtractFileNameWithoutExt("C:\\a\\b.tar.gz"), "b.tar");
    EXPECT_EQ(L1ExtractFileNameWithoutExt("/home/x/bilde.jpg"), "bilde");
    EXPECT_EQ(L1IncludeTrailingBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(L1IncludeTrailingBackslash("/tmp/"), "/tmp/");
    // A closing backslash counts as a separator already, so no slash is added after it.
    EXPECT_EQ(L1IncludeTrailingBackslash("C:\\x\\"), "C:\\x\\");
}

TEST(L1String, TextFiles)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("t.txt");
    L1SaveTextFileUTF8("blåbær\r\n", name);
    // The literals are split because a hex escape takes in every hex digit that follows: without
    // the break, the letter b would become part of the escape. The first three bytes are the UTF-8
    // byte order mark, and the line ending is written unchanged.
    EXPECT_EQ(ReadFile(name), QByteArray("\xEF\xBB\xBF" "bl\xC3\xA5" "b\xC3\xA6r\r\n"));
    EXPECT_EQ(L1LoadTextFileUTF8(name), "blåbær\r\n");

    L1SaveTextFile("ø", QStringConverter::Utf16LE, name); // replaces the file
    // The length is given because the text contains a zero byte, at which the array would
    // otherwise end. FF FE is the byte order mark, F8 00 the letter ø with its low byte first.
    EXPECT_EQ(ReadFile(name), QByteArray("\xFF\xFE\xF8\x00", 4));
    EXPECT_EQ(L1LoadTextFile(name, QStringConverter::Utf16LE), "ø");

    WriteFile(name, "uten BOM");
    EXPECT_EQ(L1LoadTextFileUTF8(name), "uten BOM");
    EXPECT_THROW(L1LoadTextFileUTF8(dir.filePath("mangler.txt")), Exception);
    // A missing folder is not created on the way; saving fails instead.
    EXPECT_THROW(L1SaveTextFileUTF8("x", dir.filePath("ingen/mappe/x.txt")), Exception);
}

TEST(L1FileEx, ListFiles)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("a.b.txt"), "x");
    WriteFile(dir.filePath("C.TXT"), "x");
    WriteFile(dir.filePath("d.jpg"), "x");
    // A folder whose name fits the pattern, to show that folders are listed along with files.
    QDir(dir.path()).mkdir("sub.txt");

    // The existing entry must survive: results are appended, and the return value counts only the
    // three added, not the four in the list.
    QStringList list{"keep"};
    EXPECT_EQ(L1ListFiles(dir.path(), "*.txt", false, false, list), 3);
    // The order of the listing is not part of what is tested. Sorting goes by character code,
    // which puts the capital C first.
    list.sort();
    // Names without a path are cut at their first dot, so "a.b.txt" becomes "a", unlike
    // L1RemoveFileExt, which cuts at the last. "C.TXT" shows that the pattern ignores case.
    EXPECT_EQ(list, (QStringList{"C", "a", "keep", "sub"}));

    list.clear();
    // The closing slash on the folder must not be doubled in the full names returned.
    EXPECT_EQ(L1ListFiles(dir.path() + "/", "*.jpg", true, true, list), 1);
    EXPECT_EQ(list, QStringList{dir.path() + "/d.jpg"});

    list.clear();
    EXPECT_EQ(L1ListFiles(dir.path(), "*.*", false, true, list), 4);
    // A missing folder gives 0 rather than an exception, even though the list still holds the four
    // names from the call before.
    EXPECT_EQ(L1ListFiles(dir.filePath("mangler"), "*", false, true, list), 0);
}

TEST(QivMisc, MoveFile)
{
    QTemporaryDir dir;
    const QString from = dir.filePath("from.txt"), to = dir.filePath("to.txt");
    WriteFile(from, "new");
    WriteFile(to, "old");
    try {
        QivMoveFile(from, to, false);
        FAIL() << "replaced without leave";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Noe gikk galt under flytting av fil fra: " + from + " til: " + to +
                                           "\r\n\r\n"));
    }
    // A refused move must leave both files exactly as they were.
    EXPECT_EQ(ReadFile(to), "old");
    EXPECT_EQ(ReadFile(from), "new");

    QivMoveFile(from, to, true);
    EXPECT_EQ(ReadFile(to), "new");
    EXPECT_FALSE(QFile::exists(from));

    EXPECT_THROW(QivMoveFile(from, to, true), Exception); // source gone: target untouched
    EXPECT_EQ(ReadFile(to), "new");
    const QString moved = dir.filePath("moved.txt");
    // Permission to replace is not needed when the target does not exist.
    QivMoveFile(to, moved, false);
    EXPECT_EQ(ReadFile(moved), "new");
}

// A move across file systems puts the file in place first; a source that cannot be removed after
// is left behind and told of in the answer, not raised as though the move had failed.
TEST(QivMisc, MoveAcrossFileSystemsLeavesAnUnremovableSourceBehind)
{
    QTemporaryDir sourceDir;
    QTemporaryDir targetDir("/dev/shm/kolvane-test-XXXXXX");
    // On a single file system the move could be a plain rename, and the case tested here would not
    // arise.
    if (!OnTwoFileSystems(targetDir, sourceDir))
        GTEST_SKIP() << "needs two file systems";
    const QString from = sourceDir.filePath("from.txt"), to = targetDir.filePath("to.txt");
    WriteFile(from, "new");
    WriteFile(to, "old");
    {
        // The block limits the lock's lifetime: the second move below needs the folder open again.
        TLockedFolder locked(sourceDir.path());
        if (!locked.Locked())
            GTEST_SKIP() << "cannot protect a folder here";
        // False means that the file is in place but its source remains; a move that failed
        // outright would throw.
        EXPECT_FALSE(QivMoveFile(from, to, true));
    }
    EXPECT_EQ(ReadFile(to), "new");
    EXPECT_EQ(ReadFile(from), "new");
    // No working file may be left beside the target.
    EXPECT_FALSE(QFile::exists(to + ".qivmove"));
    // With the source free to go the same move removes it.
    WriteFile(to, "old");
    // The target was set back to "old" first, so finding "new" proves that this second move
    // replaced it.
    EXPECT_TRUE(QivMoveFile(from, to, true));
    EXPECT_EQ(ReadFile(to), "new");
    EXPECT_FALSE(QFile::exists(from));
}

TEST(QivGraphics, PicturesFromBlobs)
{
    struct Case {
        const char* format;
        TQivGraphicClass graphicClass;
    };
    const Case cases[] = {{"png", gcPng}, {"jpg", gcJpeg}, {"bmp", gcBitmap}};
    for (const Case& c : cases) {
        const QByteArray blob = ImageBytes(c.format);
        TQivPicture picture;
        EXPECT_TRUE(QivLoadPictureFromBlob(&blob, &picture)) << c.format;
        EXPECT_EQ(picture.GraphicClass, c.graphicClass) << c.format;
        EXPECT_EQ(picture.Graphic.size(), QSize(4, 3)) << c.format;
    }

    TQivPicture picture;
    // A value that no earlier step set, so that an unwanted reset by the empty BLOB would show.
    picture.GraphicClass = gcGif;
    const QByteArray empty;
    EXPECT_FALSE(QivLoadPictureFromBlob(&empty, &picture));
    EXPECT_EQ(picture.GraphicClass, gcGif); // left as it was
    // An empty BLOB is a normal case answered with false, but a null pointer is a caller's error
    // and raises an assertion.
    EXPECT_THROW(QivLoadPictureFromBlob(nullptr, &picture), EAssertionFailed);

    // the stream's position is kept; unknown data counts as a bitmap
    QByteArray data = "xx" + ImageBytes("png");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Skips the two filler bytes, so the PNG signature starts at the current position. Detection
    // must read from there, not from the start of the stream, and then go back to 2.
    buffer.seek(2);
    EXPECT_EQ(QivGraphicClassForStream(&buffer), gcPng);
    EXPECT_EQ(buffer.pos(), 2);
    buffer.seek(0);
    EXPECT_EQ(QivGraphicClassForStream(&buffer), gcBitmap);
    const QByteArray garbage = "not a picture";
    // Unknown data is tried as a bitmap, and it is the loading that then fails.
    EXPECT_THROW(QivLoadPictureFromBlob(&garbage, &picture), Exception);

    if (QImageReader::supportedImageFormats().contains("gif")) {
        QByteArray gif = ImageBytes("gif");
        // Qt may read GIF without being able to write it; the sample is then empty and the step is
        // passed over.
        if (!gif.isEmpty()) {
            EXPECT_TRUE(QivLoadPictureFromBlob(&gif, &picture));
            EXPECT_EQ(picture.GraphicClass, gcGif);
        }
    }
    // A TIFF is read through libtiff, whether or not Qt has a reader of its own for it.
    const QByteArray tiff = KolvaneTest::WriteTiff({{KolvaneTest::TwoColours(4, 3), false}, {KolvaneTest::TwoColours(2, 2), false}});
    // The two pages differ in size, 4 by 3 and 2 by 2, so the size below tells which one was
    // loaded.
    EXPECT_TRUE(QivLoadPictureFromBlob(&tiff, &picture));
    EXPECT_EQ(picture.GraphicClass, gcTiff);
    EXPECT_EQ(picture.Graphic.size(), QSize(4, 3)) << "the first page";
}

TEST(L1misc, ProgressBarStatusReporter)
{
    QStatusBar status;
    QProgressBar bar;
    TL1ProgressBarStatusReporter reporter;
    // Before Assign the reporter has neither bar nor status bar, and its calls must still work.
    EXPECT_EQ(reporter.GetPosition(), 0);
    EXPECT_EQ(reporter.GetStatusText(), "");
    reporter.SetStatusText("ignored"); // nothing without a status bar

    // This text has to be showing before the task starts, because TaskFinished is expected to
    // bring it back.
    status.showMessage("Klar");
    reporter.Assign("Leser bilder", &status, &bar);
    reporter.TaskStarting(11);
    // Eleven steps are numbered from 0, so the last position is 10.
    EXPECT_EQ(bar.maximum(), 10);
    EXPECT_EQ(status.currentMessage(), "Leser bilder");
    reporter.SetPosition(7);
    EXPECT_EQ(reporter.GetPosition(), 7);
    reporter.TaskFinished();
    EXPECT_EQ(status.currentMessage(), "Klar");
    EXPECT_EQ(bar.value(), 0);
    EXPECT_NE(L1ProgressBarStatusReporter(), nullptr);
}

TEST(L1misc, ClearEditsAndShowForm)
{
    QLineEdit a("x"), b("y");
    L1ClearEdits({&a, &b});
    EXPECT_EQ(a.text(), "");
    EXPECT_EQ(b.text(), "");
    QWidget form;
    // Minimised first, so that L1ShowForm has to restore the window and not merely show it.
    form.showMinimized();
    L1ShowForm(&form);
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());
}

// A button follows its action's state without laying out the window again: the tab widget around
// it is not painted again; a change of what it shows goes to the button as usual.
TEST(L1misc, AButtonFollowsItsActionsStateWithoutANewLayout)
{
    QTabWidget tabs;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* button = new QToolButton;
    layout->addWidget(button);
    layout->addWidget(new QLineEdit);
    tabs.addTab(page, QStringLiteral("Søk"));
    QAction action(QStringLiteral("Stopp"));
    action.setCheckable(true);
    QivSetButtonAction(button, &action);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    // Showing the window posts layout requests of its own; they are worked off before the counter
    // is installed, or they would be counted as caused by the action.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    int layouts = 0;
    struct TCounter : QObject {
        int* count;
        explicit TCounter(int* ACount) : count(ACount) {}
        bool eventFilter(QObject*, QEvent* AEvent) override
        {
            *count += AEvent->type() == QEvent::LayoutRequest;
            // Lets each event go on to the tab widget, so counting does not change its behaviour.
            return false;
        }
    } counter(&layouts);
    // The filter sits on the outermost widget, since a layout request from the button would travel
    // up to it through the page.
    tabs.installEventFilter(&counter);

    action.setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    action.setEnabled(true);
    action.setChecked(true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->isChecked());
    // Layout requests are posted, not delivered at once, so the count means nothing until the
    // event loop has run.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(layouts, 0);

    // Comes after the count was checked, because a new text may rightly change the button's size
    // and cause a layout.
    action.setText(QStringLiteral("Stopp søket"));
    EXPECT_EQ(button->text(), QStringLiteral("Stopp søket"));
    // The action was checked above, so one click must uncheck it; a click that was handled twice
    // would leave it checked.
    button->click();
    EXPECT_FALSE(action.isChecked()) << "a click triggers the action";
}

TEST(L1misc, AskYesNoCancel)
{
    struct Case {
        QString button; // empty: the box is closed
        int expected;   // 1 yes, 0 no, -1 silent abort
    };
    const Case cases[] = {{QivButton::Yes, 1}, {QivButton::No, 0}, {QivButton::Cancel, -1}, {QString(), -1}};
    for (const Case& c : cases) {
        // A new fake for each case, so the list of messages holds just this question.
        TScopedFakeInteraction user;
        if (c.button.isEmpty())
            user->AnswerClose();
        else
            user->AnswerButton(c.button);
        // Matches none of the expected outcomes, so it cannot be mistaken for an answer.
        int result = -2;
        try {
            result = L1AskYesNoCancel("Lagre endringene?") ? 1 : 0;
        } catch (const EAbort&) {
            // Cancel and closing the box both arrive as EAbort, which keeps them apart from a No
            // returned as false.
            result = -1;
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(user->MessageTexts(), QStringList{"Lagre endringene?"});
    }
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    EXPECT_EQ(L1ShowInformation("Ferdig."), L1ModalResultOK);
    // value(0) gives a default request if nothing was shown, so the check fails instead of reading
    // outside the list.
    EXPECT_EQ(user->Messages().value(0).Type, mtInformation);
}

TEST(L1FileEx, SelectDirectoryForEdit)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("valgt");
    const QString chosen = QDir(dir.filePath("valgt")).absolutePath();
    struct Case {
        bool confirm;
        QString expectedText;
    };
    // Rejecting the dialog keeps the edit's text and returns false; accepting replaces the text
    // with the chosen folder.
    const Case cases[] = {{false, dir.path()}, {true, chosen}};
    // The real dialog, asked through the user interaction.
    TScopedFakeInteraction user;
    // Lets this kind of request open its form instead of being answered by the fake.
    user->ShowForms<TQivSelectDirectoryRequest>();
    for (const Case& c : cases) {
        QLineEdit edit(dir.path());
        QString startFolder;
        // Must be set up before the call below, which blocks until the dialog closes; the timer
        // fires inside the dialog's own event loop. The captured locals stay valid because the
        // call returns within the same round.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // If another widget is active, the start folder stays empty and the check below
            // reports it.
            if (!dlg)
                return;
            startFolder = QDir(dlg->directory()).absolutePath();
            if (c.confirm) {
                dlg->selectFile(chosen);
                // QFileDialog's accept is protected, so it is called by name as a slot.
                QMetaObject::invokeMethod(dlg, "accept");
            } else {
                dlg->reject();
            }
        });
        // The native dialog is turned off because it would not be a QFileDialog widget that the
        // timer could work with.
        EXPECT_EQ(L1SelectDirectoryForEdit(&edit, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog),
                  c.confirm);
        EXPECT_EQ(startFolder, QDir(dir.path()).absolutePath()) << "the dialog starts at the edit's folder";
        EXPECT_EQ(edit.text(), c.expectedText);
    }
    EXPECT_EQ(user->Forms().size(), 2);
}

// The dialog's detail view shows each folder's dates, sizes and types whole, as the program writes
// them, not cut to the widths Qt gives the columns for English texts.
TEST(L1FileEx, TheFileDialogShowsDatesSizesAndTypesWhole)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::NorwegianBokmal, QLocale::Norway));
    // Restores the locale on every way out, including a failed ASSERT, since the default is shared
    // by all tests in the process.
    auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QTemporaryDir dir;
    for (const char* name : {"brev_1905.sql", "kart.tif", "notat.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(123457, 'x'));
    }
    QFileDialog dialog(nullptr, QStringLiteral("Velg"), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    // Called while the dialog is still hidden and its rows may not be loaded, so the fitting has
    // to hold for rows that arrive later.
    QivFitFileDialogColumns(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* view = dialog.findChild<QTreeView*>();
    ASSERT_TRUE(view);
    const QModelIndex root = view->rootIndex();
    // The dialog's model reads the folder in the background, so the three rows appear only after
    // the event loop has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(root) == 3; }));
    // Every text of the three columns fits its column (with the cell's margins of three pixels).
    const auto cut = [&] {
        QStringList cut;
        for (int row = 0; row < 3; ++row)
            for (int column = 1; column <= 3; ++column) {
                // Column 0, the name, is left out; columns 1 to 3 hold size, type and date.
                const QModelIndex index = view->model()->index(row, column, root);
                const QString text = index.data().toString();
                if (view->fontMetrics().horizontalAdvance(text) + 6 > view->header()->sectionSize(column))
                    cut << text;
            }
        return cut;
    };
    // Polls because the widths may settle only after the rows are in; on failure the message lists
    // the texts that were cut.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cut().isEmpty(); })) << cut().join(u'|').toStdString();
}
