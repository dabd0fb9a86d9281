// The "Kopier" tab of the archive's document viewer without a server: the page view is blanked
// once per document, only while the tab shows and before anything was shown; the versions offered
// for saving and printing all pages are those the save and the print can honour.
#include "topark/U_ToparkDokumentKopier.h"

#include <gtest/gtest.h>

TEST(ToparkDokumentKopier, ThePageViewIsBlankedOncePerDocument)
{
    TToparkSideBlanking blanking;
    blanking.NyttDokument();
    EXPECT_FALSE(blanking.SkalBlanke(false)) << "another tab shows: nothing yet";
    EXPECT_TRUE(blanking.SkalBlanke(true)) << "the user turns to \"Kopier\"";
    blanking.MerkVist(); // the blank view is shown
    EXPECT_FALSE(blanking.SkalBlanke(true)) << "away and back again: no second blanking";
    blanking.NyttDokument();
    blanking.MerkVist(); // a page was shown for the next document before the tab came forward
    EXPECT_FALSE(blanking.SkalBlanke(true));
    blanking.NyttDokument();
    EXPECT_TRUE(blanking.SkalBlanke(true));
}

TEST(ToparkDokumentKopier, OnlyVersionsTheSaveCanHonourAreOffered)
{
    QStringList tekster;
    QList<int> filtre;
    for (const TToparkVersjon& v : ToparkVersjoner()) {
        tekster << v.Tekst;
        filtre << v.Filter;
    }
    EXPECT_EQ(tekster, (QStringList{QStringLiteral("Default versjon av sidene"), QStringLiteral("Alle versjoner av sidene")}));
    EXPECT_EQ(filtre, (QList<int>{1, 0}));
    EXPECT_TRUE(ToparkSideKopiSql().endsWith(QStringLiteral(")\nwhere contentlength > 0  order by sidenr, format")));
}
