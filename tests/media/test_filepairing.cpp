// Pairing developed images with their raw files by bare name, with the server's two lists of
// accepted extensions in order of preference.
#include "media/QIV_FilnavnBehandler.h"
#include "platform/common/QivException.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Runs the pairing over small lists of names and compares both the overview text and the counters.
// The names are plain strings, so no file has to exist on disk. L turns UTF-8 literals into the
// lists used for files, extensions and expected overviews; decoding as UTF-8 matters for the case
// whose letters are written as raw bytes. The handler is const and does its pairing from the
// constructor arguments alone, so each case builds its own and then only queries it.
QStringList L(std::initializer_list<const char*> AItems)
{
    QStringList l;
    for (const char* i : AItems)
        l << QString::fromUtf8(i);
    return l;
}

TEST(FilePairing, Cases)
{
    // The position in the list is the preference: tif beats jpg, and cr2 beats nef. The dng stands
    // in both lists on purpose, for the two cases where one extension could fill either role.
    const QStringList developed = L({"tif", "jpg", "dng"});
    const QStringList raw = L({"cr2", "nef", "dng"});
    const struct {
        const char* what;
        // The order matters when name and extension are equal: of /a/IMG_2.tif and /b/IMG_2.tif
        // the one given first is kept.
        QStringList files;
        // Pairs come first, the developed file before its raw file, and then the lines for files
        // left out or of unknown format.
        QStringList overview;
        // The pairs are the sum of the first three counts, and files_ counts only the files placed
        // in pairs. For z.tif, A.cr2, m.jpg and m.txt that is 0 + 2 + 1 = 3 pairs with 3 files,
        // and the text file is counted as unknown.
        int withRaw, developedAlone, rawAlone, unknown, leftOut, pairs, files_;
    } cases[] = {
        {"a developed file and its raw file", L({"C:\\foto\\IMG_1.tif", "C:\\foto\\IMG_1.CR2"}),
         L({"C:\\foto\\IMG_1.tif", "C:\\foto\\IMG_1.CR2"}), 1, 0, 0, 0, 0, 1, 2},
        {"names and extensions in other cases", L({"/foto/img_1.TIF", "/foto/IMG_1.cr2"}),
         L({"/foto/img_1.TIF", "/foto/IMG_1.cr2"}), 1, 0, 0, 0, 0, 1, 2},
        {"the best extension wins, the loser is reported", L({"a.jpg", "a.tif"}), L({"a.tif", "Utelatt: a.jpg"}), 0, 1, 0,
         0, 1, 1, 1},
        {"a developed file without raw file", L({"b.jpg"}), L({"b.jpg"}), 0, 1, 0, 0, 0, 1, 1},
        {"a raw file alone", L({"c.nef"}), L({"c.nef"}), 0, 0, 1, 0, 0, 1, 1},
        {"an unknown format", L({"notes.txt"}), L({"Ukjent format: notes.txt"}), 0, 0, 0, 1, 0, 0, 0},
        {"a file without extension is unknown", L({"README"}), L({"Ukjent format: README"}), 0, 0, 0, 1, 0, 0, 0},
        {"the same name and extension in two folders: the first is kept, the other reported",
         L({"/a/IMG_2.tif", "/b/IMG_2.tif", "/a/IMG_2.cr2"}), L({"/a/IMG_2.tif", "/a/IMG_2.cr2", "Utelatt: /b/IMG_2.tif"}),
         1, 0, 0, 0, 1, 1, 2},
        {"an extension in both lists fills one role: developed when alone", L({"d.dng"}), L({"d.dng"}), 0, 1, 0, 0, 0, 1, 1},
        {"an extension in both lists fills one role: raw beside a developed file", L({"e.dng", "e.tif"}),
         L({"e.tif", "e.dng"}), 1, 0, 0, 0, 0, 1, 2},
        {"bare names split on every separator", L({"C:IMG_3.tif", "D:\\x\\IMG_3.cr2", "/y/z/img_3.nef"}),
         L({"C:IMG_3.tif", "D:\\x\\IMG_3.cr2", "Utelatt: /y/z/img_3.nef"}), 1, 0, 0, 0, 1, 1, 2},
        {"pairs in the order of their bare names", L({"z.tif", "A.cr2", "m.jpg", "m.txt"}),
         L({"A.cr2", "m.jpg", "z.tif", "Ukjent format: m.txt"}), 0, 2, 1, 1, 0, 3, 3},
        {"names that differ only in how their letters are composed",
         L({"/foto/A\xCC\x88r\xC3\xB8.tif", "/foto/\xC3\x84r\xC3\xB8.nef"}),
         L({"/foto/A\xCC\x88r\xC3\xB8.tif", "/foto/\xC3\x84r\xC3\xB8.nef"}), 1, 0, 0, 0, 0, 1, 2},
        {"nothing", QStringList(), QStringList(), 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, as all cases share the same expectations.
        SCOPED_TRACE(c.what);
        const TFilnavnBehandler b(c.files, developed, raw);
        QStringList overview;
        b.LagOversiktsliste(overview);
        EXPECT_EQ(overview, c.overview);
        EXPECT_EQ(b.AntallFremkalteMedRaw(), c.withRaw);
        EXPECT_EQ(b.AntallFremkalteUtenRaw(), c.developedAlone);
        EXPECT_EQ(b.AntallRawUtenFremkalte(), c.rawAlone);
        EXPECT_EQ(b.AntallFilerMedUkjenteFormater(), c.unknown);
        EXPECT_EQ(b.AntallUtelatteFiler(), c.leftOut);
        EXPECT_EQ(b.AntallPar(), c.pairs);
        EXPECT_EQ(b.AntallFiler(), c.files_);
        // every file is accounted for exactly once
        EXPECT_EQ(b.AntallFiler() + b.AntallFilerMedUkjenteFormater() + b.AntallUtelatteFiler(), c.files.size());
    }
}

TEST(FilePairing, PairsAndEmptyListEntry)
{
    // Two commas in a row in the server's text: an empty entry, which files without extension match.
    const TFilnavnBehandler b(L({"scan", "scan.cr2", "x.tif"}), L({"tif", ""}), L({"cr2"}));
    // An assertion that ends the test, because the lines below read pairs 0 and 1.
    ASSERT_EQ(b.AntallPar(), 2);
    EXPECT_EQ(b.Par(0).FremkaltFilnavn(), QStringLiteral("scan"));
    EXPECT_EQ(b.Par(0).RawFilnavn(), QStringLiteral("scan.cr2"));
    EXPECT_EQ(b.Par(1).FremkaltFilnavn(), QStringLiteral("x.tif"));
    // A missing half of a pair is an empty name, not an error.
    EXPECT_TRUE(b.Par(1).RawFilnavn().isEmpty());
    // Valid indexes run from 0 to AntallPar() - 1, here 0 and 1; one step outside at either end
    // must throw.
    EXPECT_THROW(b.Par(2), Exception);
    EXPECT_THROW(b.Par(-1), Exception);
}

} // namespace
