// Copy set-ups in the photo card viewer on the real server: the chooser of the table's type, the
// card left read with the set-up chosen, "Lim inn" carrying its values into the card shown, the
// editor behind "...", and a card left whose reading fails.
#include "viewers/FotokortViewerTest.h"

#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "viewers/widgets/F_KopieringsOppsett.h"
#include "viewers/widgets/QIVV_FotoKort1.h"
#include "platform/oracle/OracleDataSet.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Works the viewer as a user does: choose a set-up, go from one card to the next, paste with
// acKopier and store with acLagre. A card is read when it is left, so a set-up has to be chosen
// and VisObjekt called twice before there is anything to paste. Pasted values wait in the viewer
// until they are stored, which the tests show by reading the tables directly beside it. Rows that
// a test prepares are written before the card is shown, so that the viewer meets them.
class FotokortKopiering : public FotokortViewerTest {
protected:
    static bool ComboVises(TQIVVFotoark1* AKort)
    {
        // Asks whether the box would show within the card, whatever the state of the windows
        // around it.
        return AKort->cboKopiOppsett->isVisibleTo(AKort);
    }
    static void Velg(TQIVVFotoark1* AKort, const QString& AOppsett)
    {
        const int i = AKort->cboKopiOppsett->findText(AOppsett);
        // findText gives -1 for an unknown name, and 0 is the blank entry, so a real set-up lies
        // above 0. A failed ASSERT leaves only this helper; the test goes on.
        ASSERT_GT(i, 0) << AOppsett.toStdString();
        AKort->cboKopiOppsett->setCurrentIndex(i);
    }
    static QString Felt(int AKort, const QString& AFelt)
    {
        // Reads what is stored, not what the viewer holds. A null becomes <null>, so it can't be
        // taken for an empty text.
        return KolvaneTest::AdminSelect(
            QStringLiteral("select coalesce(%1::text, '<null>') from foto_solgran.fotoark where fotoark_id = %2").arg(AFelt).arg(AKort));
    }
};

} // namespace

TEST_F(FotokortKopiering, TheControlsAreThereOnlyForATableWithACopySetUpType)
{
    TQIVVFotoark1* solgran = Kort(101, QStringLiteral("FOTO_SOLGRAN"));
    ASSERT_TRUE(solgran);
    EXPECT_TRUE(solgran->Kopieringsoppsett());
    EXPECT_TRUE(ComboVises(solgran));
    EXPECT_TRUE(solgran->tbKopiOppsett->isVisibleTo(solgran));
    // The editor can be opened while the blank entry is chosen, unlike the paste, which needs a
    // set-up.
    EXPECT_TRUE(solgran->acRedigerKopiOppsett->isEnabled());
    EXPECT_EQ(solgran->cboKopiOppsett->currentText(), QStringLiteral("..blank.."));
    EXPECT_FALSE(solgran->acKopier->isEnabled()) << "nothing to paste without a set-up";
    Velg(solgran, QStringLiteral("Samme film"));
    EXPECT_TRUE(solgran->acKopier->isEnabled());

    // Elvetun's cards have no copy set-up type: no controls, and the card works as ever.
    TQIVVFotoark1* elvetun = Kort(171, QStringLiteral("FOTO_ELVETUN"));
    ASSERT_TRUE(elvetun);
    EXPECT_FALSE(elvetun->Kopieringsoppsett());
    EXPECT_FALSE(ComboVises(elvetun));
    EXPECT_FALSE(elvetun->tbKopiOppsett->isVisibleTo(elvetun));
    elvetun->VisObjekt(1);
    elvetun->VisObjekt(2);
    // Card 1 was left for card 2, yet nothing was read.
    EXPECT_EQ(elvetun->IDforKopiertObjekt(), 0);
}

TEST_F(FotokortKopiering, LimInnCarriesTheCardLeftIntoTheCardShown)
{
    TQIVVFotoark1* kort = Kort(101, QStringLiteral("FOTO_SOLGRAN"));
    ASSERT_TRUE(kort);
    TScopedFakeInteraction user;
    // Card 1 has values in all three fields. Card 2 lacks only filmnr, so one paste shows an empty
    // field filled, a filled one kept and one outside the set-up left alone.
    KolvaneTest::AdminExec(QStringLiteral("update foto_solgran.fotoark set filmnr = 'FILM-A', datering = '1920', "
                                          "emneord = 'Eget emne' where fotoark_id = 1"));
    KolvaneTest::AdminExec(QStringLiteral("update foto_solgran.fotoark set filmnr = null, datering = '1955', "
                                          "emneord = 'Annet emne' where fotoark_id = 2"));
    Velg(kort, QStringLiteral("Samme film"));
    kort->VisObjekt(1);
    // No card has been left yet, so there is nothing to copy from.
    EXPECT_EQ(kort->IDforKopiertObjekt(), 0);
    kort->VisObjekt(2);
    EXPECT_EQ(kort->IDforKopiertObjekt(), 1);
    // Reading card 1 into the buffer does not make card 2 a changed card.
    EXPECT_FALSE(kort->HasPendingUpdates());

    // Refreshing the card shown reads nothing: the buffer keeps the card left.
    kort->acOppfrisk->trigger();
    EXPECT_EQ(kort->IDforKopiertObjekt(), 1);

    kort->acKopier->trigger();
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kort->edtFilmnr->text(), QStringLiteral("FILM-A"));
    EXPECT_EQ(kort->edtEmneord->text(), QStringLiteral("Annet emne")) << "a field the set-up does not name stays";
    EXPECT_TRUE(kort->HasPendingUpdates());
    EXPECT_TRUE(kort->acLagre->isEnabled());
    EXPECT_EQ(Felt(2, QStringLiteral("filmnr")), QStringLiteral("<null>")) << "pending until stored";
    kort->acLagre->trigger();
    EXPECT_EQ(Felt(2, QStringLiteral("filmnr")), QStringLiteral("FILM-A"));
    EXPECT_EQ(Felt(2, QStringLiteral("datering")), QStringLiteral("1955")) << "what the card holds is not overwritten";
    EXPECT_EQ(Felt(2, QStringLiteral("emneord")), QStringLiteral("Annet emne"));
    // The card copied from is as it was.
    EXPECT_EQ(Felt(1, QStringLiteral("filmnr")), QStringLiteral("FILM-A"));
}

TEST_F(FotokortKopiering, TheEditorOpensOnTheSetUpChosen)
{
    TQIVVFotoark1* kort = Kort(101, QStringLiteral("FOTO_SOLGRAN"));
    ASSERT_TRUE(kort);
    TScopedFakeInteraction user;
    Velg(kort, QStringLiteral("Samme sted"));
    QString navn;
    user->AnswerForm<TQivDialogRequest<TfrmKopiOppsett>>([&](TQivDialogRequest<TfrmKopiOppsett>& r) {
        navn = r.Dialog->NavnEdit()->text();
        // Stays empty if the editor never opens, so the check below covers that too.
        return false;
    });
    kort->acRedigerKopiOppsett->trigger();
    EXPECT_EQ(navn, QStringLiteral("Samme sted"));
    // Closing the editor without accepting leaves the chosen set-up in place.
    EXPECT_EQ(kort->cboKopiOppsett->currentText(), QStringLiteral("Samme sted"));
}

TEST_F(FotokortKopiering, AFailedReadingIsToldAndTheNextCardStillShown)
{
    TQIVVFotoark1* kort = Kort(101, QStringLiteral("FOTO_SOLGRAN"));
    ASSERT_TRUE(kort);
    TScopedFakeInteraction user;
    user->AcceptEverything();
    // Cuts the set-up off in the middle of a tag. It has to be in place before card 1 is left, as
    // that is when the set-up is put to use.
    KolvaneTest::AdminExec(QStringLiteral("update qiv_metadata.kopi_oppsett__oppsett set kopi_oppsett_innhold = '<oppsett><tabell' "
                                          "where kopi_oppsett_id = 1"));
    Velg(kort, QStringLiteral("Samme film"));
    kort->VisObjekt(1);
    kort->VisObjekt(2);
    // An ASSERT, since at(0) below needs a message to be there.
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_TRUE(user->Messages().at(0).Text.startsWith(QStringLiteral("Kopieringsoppsettet er ikke gyldig XML")))
        << user->Messages().at(0).Text.toStdString();
    // The failed reading costs only the copy; the move to card 2 is carried through.
    EXPECT_EQ(kort->GjeldendeFotoArkID(), 2);
    EXPECT_EQ(kort->IDforKopiertObjekt(), 0) << "nothing was read";
}

TEST_F(FotokortKopiering, LimInnCarriesThePlacesAndGroupsTheSetUpLists)
{
    TQIVVFotoark1* kort = Kort(101, QStringLiteral("FOTO_SOLGRAN"));
    ASSERT_TRUE(kort);
    TScopedFakeInteraction user;
    // Card 1 gets groups 2 and 3 and card 2 gets none, so the rows carried can be counted from 0
    // to 2.
    KolvaneTest::AdminExec(QStringLiteral("delete from foto_solgran.fotoark_folkegruppe where fotoark_id in (1, 2); "
                                          "insert into foto_solgran.fotoark_folkegruppe (fotoark_id, folkegruppe_id) "
                                          "values (1, 2), (1, 3)"));
    // Counts the stored rows of a card in a link table, past what the viewer has pending.
    const auto antall = [](const QString& ATabell, int AKort) {
        return KolvaneTest::AdminSelect(
                   QStringLiteral("select count(*) from foto_solgran.%1 where fotoark_id = %2").arg(ATabell).arg(AKort))
            .toInt();
    };
    // The test does not prepare the places, so the number before the paste is kept to compare
    // with.
    const int steder = antall(QStringLiteral("fotoark_sted"), 2);
    Velg(kort, QStringLiteral("Samme sted"));
    kort->VisObjekt(1);
    EXPECT_EQ(kort->dsetFolkegruppe->RecordCount(), 2);
    kort->VisObjekt(2);
    // The list follows the card shown, so the two rows seen after the paste can't be left from
    // card 1.
    EXPECT_EQ(kort->dsetFolkegruppe->RecordCount(), 0);
    kort->acKopier->trigger();
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kort->dsetFolkegruppe->RecordCount(), 2) << "the lists show what was carried";
    // A single row is merged into the row the list stands on, which keeps the place it has.
    EXPECT_EQ(kort->dsetSteder->RecordCount(), steder);
    EXPECT_TRUE(kort->HasPendingUpdates());
    EXPECT_EQ(antall(QStringLiteral("fotoark_folkegruppe"), 2), 0) << "pending until stored";
    kort->acLagre->trigger();
    EXPECT_EQ(antall(QStringLiteral("fotoark_folkegruppe"), 2), 2);
    // Storing adds no place row, in line with the merge seen in the list.
    EXPECT_EQ(antall(QStringLiteral("fotoark_sted"), 2), steder);
}
