// The upload's work without a server: document numbers from file names, the page files' names,
// the process strings, and the split of a scanned TIFF into uncompressed page files of the right
// kind, with and without black-and-white copies; damaged and foreign files refused with a message.
#include "ToparkPageFiles.h"

#include "basis/QIV_Graphics.h"
#include "support/FakeInteraction.h"
#include "support/TiffFiles.h"
#include "topark/U_ToparkUpload.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ToparkTest;

namespace {

// Turns the outcome of a call into a text that can be compared: empty when nothing was thrown, the
// message of an Exception, or "<abort>" for a silent abort. Handlers are tried in order, so EAbort
// has to come before the more general Exception. Other kinds of exception pass through and fail
// the test.
QString Message(const std::function<void()>& AWork)
{
    try {
        AWork();
    } catch (const EAbort&) {
        return QStringLiteral("<abort>");
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// Takes away the temporary directory, which differs from run to run, so that names can be compared
// with fixed texts.
QString Relative(const QString& ARoot, const QString& AFile)
{
    return QDir(ARoot).relativeFilePath(AFile);
}

} // namespace

TEST(ToparkUpload, DocumentNumberComesFromAPositiveDecimalName)
{
    // The number is what stands before the last dot, so "1.2.tif" is refused as "1.2". Leading
    // zeros are accepted, but signs, spaces and letters are not. 99999999999 is all digits but too
    // large for a 32-bit int. The refused text is shown as it stands, with its leading space or
    // even empty.
    const struct {
        const char* File;
        int DokNr; // 0: refused
        const char* Shown;
    } cases[] = {
        {"123.tif", 123, ""},          {"000123.TIF", 123, ""},      {"/skann/00123.tif", 123, ""},
        {"7.pdf", 7, ""},              {"-5.tif", 0, "-5"},          {"0.tif", 0, "0"},
        {"12a.tif", 0, "12a"},         {"1.2.tif", 0, "1.2"},        {"Brev 12.tif", 0, "Brev 12"},
        {"0.pdf", 0, "0"},             {"+12.tif", 0, "+12"},        {"99999999999.tif", 0, "99999999999"},
        {" 12.tif", 0, " 12"},         {".tif", 0, ""},
    };
    for (const auto& c : cases) {
        const QString file = QString::fromUtf8(c.File);
        if (c.DokNr) {
            EXPECT_EQ(DokNrFraFilnavn(file), c.DokNr) << c.File;
        } else {
            EXPECT_EQ(Message([&] { DokNrFraFilnavn(file); }), ToparkForventetDokNrText + QString::fromUtf8(c.Shown))
                << c.File;
        }
    }
}

TEST(ToparkUpload, PageFilesAreGroupedBy250Documents)
{
    const QString root = QStringLiteral("/tmp/x/topark");
    // The directory is the document number rounded down to a multiple of 250 and written with six
    // digits: 260 gives 000250 and 1499 gives 001250. 249 and 250 lie on either side of a border.
    // The page index counts from 0 and the number in the file's name from 1, so index 9 ends in
    // _10.
    EXPECT_EQ(SideFilnavn(root, 260, QStringLiteral("bw"), 0), root + QStringLiteral("/000250/bw/bw_260_1.tif"));
    EXPECT_EQ(SideFilnavn(root, 1499, QStringLiteral("gr"), 2), root + QStringLiteral("/001250/gr/gr_1499_3.tif"));
    EXPECT_EQ(SideFilnavn(root, 249, QStringLiteral("gr"), 0), root + QStringLiteral("/000000/gr/gr_249_1.tif"));
    EXPECT_EQ(SideFilnavn(root, 250, QStringLiteral("gr"), 0), root + QStringLiteral("/000250/gr/gr_250_1.tif"));
    EXPECT_EQ(SideFilnavn(root, 12345, QStringLiteral("bw"), 9), root + QStringLiteral("/012250/bw/bw_12345_10.tif"));
    EXPECT_TRUE(ToparkSideRot().endsWith(QStringLiteral("topark")));
}

TEST(ToparkUpload, ProcessStringsAreFixed)
{
    // The two strings differ only in the attribute ignore_extra_processing, which is there for
    // true and absent for false. The space before <IMAGE belongs to the string.
    EXPECT_EQ(ToparkProsessString(true),
              QStringLiteral(" <IMAGE type=\"Digital_kopi\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" "
                             "default=\"1\" hardware=\"\" settings=\"\" software=\"\" ignore_extra_processing=\"1\">"
                             "</IMAGE>"));
    EXPECT_EQ(ToparkProsessString(false),
              QStringLiteral(" <IMAGE type=\"Digital_kopi\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" "
                             "default=\"1\" hardware=\"\" settings=\"\" software=\"\"></IMAGE>"));
}

TEST(ToparkUpload, SplitWritesOneUncompressedFileOfItsKindPerPage)
{
    QTemporaryDir dir;
    const QString scan = dir.filePath(QStringLiteral("4711.tif"));
    // The fourth number is how many colours the page holds. 300 are more than an 8-bit palette has
    // room for, so that page stays RGB; the page with 200 fits and is expected with a palette,
    // though both are scanned as colour.
    const QList<TScanPage> source{{pkBlackAndWhite, 50, 20}, {pkGrey, 40, 30}, {pkColour, 40, 30, 300},
                                  {pkColour, 40, 30, 200}, {pkPalette, 30, 20, 256}};
    WriteScan(scan, source);
    const QString root = dir.filePath(QStringLiteral("topark"));
    TDokumentSiderData pages;
    // The document number comes from the scan's name. 4711 divided by 250 is 18 whole times, and
    // 18 times 250 gives the directory 004500 in the names below.
    EXPECT_EQ(SplittTiffTilSider(scan, false, root, &pages), 4711);
    ASSERT_EQ(pages.Count(), 5);
    const struct {
        const char* Name;
        uint16_t Bits, Samples, Photometric;
    } expected[] = {
        {"004500/bw/bw_4711_1.tif", 1, 1, PHOTOMETRIC_MINISWHITE},
        {"004500/gr/gr_4711_2.tif", 8, 1, PHOTOMETRIC_MINISBLACK},
        {"004500/gr/gr_4711_3.tif", 8, 3, PHOTOMETRIC_RGB},
        // fewer than 256 colours: one sample per point, the colours in a palette
        {"004500/gr/gr_4711_4.tif", 8, 1, PHOTOMETRIC_PALETTE},
        {"004500/gr/gr_4711_5.tif", 8, 1, PHOTOMETRIC_PALETTE},
    };
    for (int i = 0; i < pages.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Relative(root, pages.Items(i)->Filnavn()), QString::fromUtf8(expected[i].Name));
        EXPECT_EQ(pages.Items(i)->SideNr(), i + 1);
        EXPECT_EQ(pages.Items(i)->ErSortHvitt(), i == 0);
        // The properties are read back from the written file, so they test what is on the disk and
        // not what the list says about it.
        const TPageFileInfo info = ReadPageInfo(pages.Items(i)->Filnavn());
        ASSERT_TRUE(info.Ok);
        EXPECT_EQ(info.Pages, 1);
        EXPECT_EQ(info.Compression, COMPRESSION_NONE);
        EXPECT_EQ(info.Bits, expected[i].Bits);
        EXPECT_EQ(info.Samples, expected[i].Samples);
        EXPECT_EQ(info.Photometric, expected[i].Photometric);
        EXPECT_EQ(int(info.Width), source[i].Width);
        // Every point is as it was scanned.
        EXPECT_EQ(ReadPagePixels(pages.Items(i)->Filnavn()), ReadPagePixels(scan, i));
    }
}

TEST(ToparkUpload, SplitWithCopiesAddsABlackAndWhiteCopyOfEachOtherPage)
{
    QTemporaryDir dir;
    const QString scan = dir.filePath(QStringLiteral("260.tiff"));
    // The black-and-white page needs no copy and gives one file. The grey and the colour page give
    // two each, five in all, with the copy directly after its page and under the same page number.
    WriteScan(scan, {{pkBlackAndWhite}, {pkGrey, 64, 8}, {pkColour, 40, 30, 300}});
    const QString root = dir.filePath(QStringLiteral("topark"));
    TDokumentSiderData pages;
    SplittTiffTilSider(scan, true, root, &pages);
    QStringList names;
    QList<int> numbers;
    for (int i = 0; i < pages.Count(); ++i) {
        names << Relative(root, pages.Items(i)->Filnavn());
        numbers << pages.Items(i)->SideNr();
        // The mark belongs to the file and not to the scanned page: the copy of a grey page counts
        // as black-and-white, while the grey file beside it does not.
        EXPECT_EQ(pages.Items(i)->ErSortHvitt(), names.last().startsWith(QStringLiteral("000250/bw/")));
    }
    EXPECT_EQ(names, (QStringList{"000250/bw/bw_260_1.tif", "000250/gr/gr_260_2.tif", "000250/bw/bw_260_2.tif",
                                  "000250/gr/gr_260_3.tif", "000250/bw/bw_260_3.tif"}));
    EXPECT_EQ(numbers, (QList<int>{1, 2, 2, 3, 3}));
    // The grey ramp's copy: black below the threshold 150, white from it on.
    const std::vector<uint32_t> grey = ReadPagePixels(pages.Items(1)->Filnavn());
    const std::vector<uint32_t> copy = ReadPagePixels(pages.Items(2)->Filnavn());
    ASSERT_EQ(grey.size(), copy.size());
    // A point of 149 must turn black (0) and one of 150 white (255).
    for (size_t i = 0; i < grey.size(); ++i)
        ASSERT_EQ(TIFFGetR(copy[i]), TIFFGetR(grey[i]) < 150 ? 0u : 255u) << i;
    // Item 4 is the copy of the colour page, which must have the same one-bit form as the copy of
    // a grey one.
    const TPageFileInfo info = ReadPageInfo(pages.Items(4)->Filnavn());
    EXPECT_EQ(info.Bits, 1);
    EXPECT_EQ(info.Photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(info.Compression, COMPRESSION_NONE);
}

// The pages are split on several threads at once: the files, their contents and their order in
// the list are those of a split on one thread, and a page that fails in the middle fails the same
// way, with every file written listed so that the caller can remove them all.
TEST(ToparkUpload, TheSplitOnManyThreadsWritesWhatOneThreadWrites)
{
    QTemporaryDir dir;
    const QString scan = dir.filePath(QStringLiteral("5150.tif"));
    QList<TScanPage> source;
    // The widths run from 40 to 63 without repeating, which the damage further down depends on.
    // The kinds take turns, and the colour pages switch between 300 and 100 colours, so both RGB
    // and palette files are among the results.
    for (int i = 0; i < 24; ++i) {
        const TPageKind kinds[] = {pkBlackAndWhite, pkGrey, pkColour, pkPalette};
        source << TScanPage{kinds[i % 4], 40 + i, 30 + i % 5, i % 8 == 2 ? 300 : 100};
    }
    WriteScan(scan, source);
    // Splits with the given number of threads and returns the files' contents by relative name;
    // AListed gets the list in its own order. Without AFailure the split must succeed. With it,
    // the message is handed out and the files listed up to the failure are still examined.
    const auto split = [&](const QString& AScan, int AThreads, QStringList& AListed, QString* AFailure = nullptr) {
        // Scan and thread count are both part of the root, for example t5150_4, so that no run
        // finds files from another.
        const QString root = dir.filePath(QStringLiteral("t%1_%2").arg(QFileInfo(AScan).baseName()).arg(AThreads));
        TDokumentSiderData pages;
        const QString message = Message([&] { SplittTiffTilSider(AScan, true, root, &pages, nullptr, AThreads); });
        if (AFailure)
            *AFailure = message;
        else
            EXPECT_EQ(message, QString());
        QMap<QString, QByteArray> files;
        for (int i = 0; i < pages.Count(); ++i) {
            const TDokumentSideData* page = pages.Items(i);
            const QString name = Relative(root, page->Filnavn());
            AListed << QStringLiteral("%1 %2 %3").arg(name).arg(page->SideNr()).arg(page->ErSortHvitt());
            QFile f(page->Filnavn());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            files[name] = f.readAll();
        }
        // Nothing is written that is not listed.
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        int written = 0;
        for (; it.hasNext(); it.next())
            ++written;
        // The map holds what was listed and the iterator counts what lies on the disk. Equal
        // numbers mean that a caller who removes the listed files leaves none behind, also after a
        // failed split.
        EXPECT_EQ(written, files.size());
        return files;
    };
    QStringList one, many;
    const auto files1 = split(scan, 1, one);
    const auto files4 = split(scan, 4, many);
    // Six of the 24 pages are black-and-white (i = 0, 4, 8 and so on), and the other 18 get a copy
    // as well.
    EXPECT_EQ(one.size(), 24 + 18);
    EXPECT_EQ(many, one);
    EXPECT_TRUE(files4 == files1);

    // Page 15 is 0 points wide: its width is the only one of 54 points.
    QFile file(scan);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // Looks for the directory entry of the width in little-endian order: tag 256, type 3 (SHORT),
    // count 1 and the value 0x36, which is 54. That is 40 + 14, so the page at index 14, the
    // fifteenth. The length 10 must be given because the bytes contain zeros, where a plain string
    // would end.
    const int width = bytes.indexOf(QByteArray("\x00\x01\x03\x00\x01\x00\x00\x00\x36\x00", 10));
    ASSERT_GE(width, 0);
    // The value starts 8 bytes into the entry. Its high byte is already 0, so clearing the low one
    // makes the width 0.
    bytes[width + 8] = 0;
    const QString damaged = dir.filePath(QStringLiteral("5151.tif"));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    QString failure1, failure4;
    QStringList listed1, listed4;
    split(damaged, 1, listed1, &failure1);
    split(damaged, 4, listed4, &failure4);
    EXPECT_TRUE(failure1.startsWith(QStringLiteral("TIFF-filen 5151.tif kan ikke leses: side 15 "))) << failure1.toStdString();
    // The message names the same page on four threads as on one.
    EXPECT_EQ(failure4, failure1);
    // On one thread the list must be the beginning of the full list, in the same order. For four
    // threads no such order is asked for, only that the listed and the written files agree in
    // number, which split() checks.
    EXPECT_EQ(listed1, one.mid(0, listed1.size()));
}

TEST(ToparkUpload, DamagedAndForeignFilesAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tif"));
    WriteScan(good, {{pkGrey}, {pkColour}, {pkBlackAndWhite}});
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // Returns the full name for use in the table below. The file is closed when f goes out of
    // scope, so the data has been written before the split opens it.
    auto write = [&](const char* AName, const QByteArray& AData) {
        const QString name = dir.filePath(QString::fromUtf8(AName));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AData);
        return name;
    };
    // A page 0 points wide: the entry of the width (tag 256, type SHORT) set to 0.
    QByteArray zeroWide = bytes;
    // The same kind of entry as in the threaded test, here with the value 0x28, a width of 40.
    // indexOf() gives the first one in the file.
    const int width = zeroWide.indexOf(QByteArray("\x00\x01\x03\x00\x01\x00\x00\x00\x28\x00", 10));
    ASSERT_GE(width, 0);
    zeroWide[width + 8] = 0;
    // Only the opening of each message is compared. 10.tif is cut in half. 11.tif is a bare header
    // whose first directory should lie at 0x7FFFFFFF, far beyond its 8 bytes. 13.tif does not
    // begin as a TIFF at all and so gets another sentence. The names are numbers, because a name
    // that gives no document number would be refused for that instead.
    const struct {
        QString File;
        const char* Start;
    } cases[] = {
        {write("10.tif", bytes.left(bytes.size() / 2)), "TIFF-filen 10.tif kan ikke leses: "},
        {write("11.tif", QByteArray("II*\0\xFF\xFF\xFF\x7F", 8)), "TIFF-filen 11.tif kan ikke leses: "},
        {write("12.tif", zeroWide), "TIFF-filen 12.tif kan ikke leses: "},
        {write("13.tif", QByteArray("\xFF\xD8\xFF\xE0 not a tiff", 15)), "Filen 13.tif er ikke et TIFF-bilde."},
    };
    // The capture must begin before the first split, and reading it after the loop ends it.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        TDokumentSiderData pages;
        const QString message = Message([&] { SplittTiffTilSider(c.File, false, dir.filePath(QStringLiteral("t")), &pages); });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.Start))) << message.toStdString() << " / " << c.Start;
    }
    // libtiff's complaints went to the trace, not to the standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ToparkUpload, TheSplitAndThePictureReaderAgreeOnWhatIsDamaged)
{
    QTemporaryDir dir;
    const QByteArray three = KolvaneTest::WriteTiff(
        {{KolvaneTest::TwoColours(40, 30), false}, {KolvaneTest::TwoColours(64, 20), true}, {KolvaneTest::TwoColours(9, 9), false}});
    // Directories are counted from 0, so 2 is the third page's.
    const quint32 third = KolvaneTest::TiffDirectoryOffset(three, 2);
    ASSERT_GT(third, 0u);
    // The second file is cut 26 bytes into the third directory: 2 bytes for the number of entries
    // and two whole entries of 12 bytes. The third has one page more than QivTiffMaxPages. Its
    // expected text spells out 100001 and 100000, so it has to follow if that limit is changed.
    const struct {
        const char* what;
        QByteArray data;
        QString fault;
    } cases[] = {
        {"a large black-and-white page of a few garbage bytes", KolvaneTest::GarbageGroup4Tiff(5000, 5000, 64),
         QStringLiteral("side 1 er skadet")},
        {"three pages cut in the third page's directory", three.left(third + 2 + 12 * 2),
         QStringLiteral("listen over sidene er skadet")},
        {"more pages than the program handles", KolvaneTest::ManyPagesTiff(QivTiffMaxPages + 1),
         QStringLiteral("filen har 100001 sider, flere enn programmet håndterer (høyst 100000)")},
    };
    // The files are called 20.tif, 21.tif and 22.tif, since the split needs a document number in
    // the name before it looks at the pages.
    int n = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath(QStringLiteral("%1.tif").arg(n++));
        {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.data);
        }
        TDokumentSiderData pages;
        const QString split = Message([&] { SplittTiffTilSider(name, false, dir.filePath(QStringLiteral("t")), &pages); });
        // The reader gets the same bytes from memory. Opening and reading every page both happen
        // inside the lambda, so the fault may show itself at either step and its message is still
        // caught.
        const QString reader = Message([&] {
            TQivTiffReader tiff(c.data);
            for (int page = 0; page < tiff.PageCount(); ++page)
                tiff.ReadPage(page);
        });
        // The same words for the same fault, after each one's own opening.
        EXPECT_TRUE(split.startsWith(QStringLiteral("TIFF-filen %1 kan ikke leses: ").arg(QFileInfo(name).fileName()) + c.fault))
            << split.toStdString();
        EXPECT_TRUE(reader.startsWith(QStringLiteral("TIFF-bildet kan ikke leses: ") + c.fault)) << reader.toStdString();
    }
}

TEST(ToparkUpload, ADroppedFileIsReadAsPagesOrAsOneDocument)
{
    TScopedFakeInteraction user;
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("topark"));
    const QString scan = dir.filePath(QStringLiteral("88.tif"));
    WriteScan(scan, {{pkBlackAndWhite}, {pkGrey}});
    std::unique_ptr<TDokumentSiderData> pages = ToparkLesDokumentfil(scan, root);
    ASSERT_TRUE(pages);
    EXPECT_FALSE(pages->ErPdfEtcDokumentfil());
    ASSERT_EQ(pages->Count(), 2);
    // Checked before the removal, so that the missing file afterwards is the work of
    // ToparkFjernSidefiler().
    EXPECT_TRUE(QFile::exists(pages->Items(1)->Filnavn()));
    // Deletes the page files made by the split but leaves the list in place, which is why Items(0)
    // can still be asked for its name. The scan they came from stays.
    ToparkFjernSidefiler(pages.get());
    EXPECT_FALSE(QFile::exists(pages->Items(0)->Filnavn()));
    EXPECT_TRUE(QFile::exists(scan));

    const QString pdf = dir.filePath(QStringLiteral("89.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n%%EOF\n");
    f.close();
    // The assignment frees the first list; its page files have already been removed.
    pages = ToparkLesDokumentfil(pdf, root);
    // The cast below is unchecked and holds only for a list that says it is a document file, so
    // the test must stop here if it does not.
    ASSERT_TRUE(pages && pages->ErPdfEtcDokumentfil());
    EXPECT_EQ(static_cast<TPdfEtcDokumentData*>(pages.get())->Filnavn(), pdf);
    // A PDF is not split: the list has no pages and points to the dropped file itself instead of a
    // copy.
    EXPECT_EQ(pages->Count(), 0);
    ToparkFjernSidefiler(pages.get());
    EXPECT_TRUE(QFile::exists(pdf)); // the user's own file stays

    const QString jpeg = dir.filePath(QStringLiteral("90.jpg"));
    QFile j(jpeg);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write("\xFF\xD8\xFF\xE0");
    j.close();
    // The name holds a valid number, 90, so the refusal concerns the kind of file.
    EXPECT_EQ(Message([&] { ToparkLesDokumentfil(jpeg, root); }),
              QStringLiteral("Filen 90.jpg er verken et TIFF-bilde eller et PDF-dokument, og kan ikke lastes opp."));
    // brev.tif is not created anywhere, yet the message is about its name: the document number is
    // checked before a missing file is noticed.
    EXPECT_EQ(Message([&] { ToparkLesDokumentfil(dir.filePath(QStringLiteral("brev.tif")), root); }),
              ToparkForventetDokNrText + QStringLiteral("brev"));
}
