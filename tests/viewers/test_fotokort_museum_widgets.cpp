// The photo card of each museum on the real server: the museum comes from the site's table of
// photo schemas, Elvetun's cards show their range of years, Ospelid's their own fields, edited and
// stored with the card; a schema the site does not name shows a plain card.
#include "viewers/FotokortViewerTest.h"

#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "viewers/widgets/QIVV_FotoKort1.h"
#include "viewers/widgets/QIVV_FotoKortCustomizer.h"
#include "viewers/widgets/QIV_FeltSkjema.h"
#include "platform/oracle/OracleDataSet.h"

#include <QFormLayout>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Runs the photo card viewer against the schemas of three museums and checks which customiser,
// date fields and extra fields each card gets, and that edits land in that museum's own schema. A
// test asks Kort for a viewer by card table number and schema name, shows a card with VisObjekt,
// types through Skriv and compares the result with what AdminSelect reads from the database.
// RadVises tells whether a line of the card's form is shown. The last test changes the site's
// table before it asks for the viewer, since the museum is read from the viewer it gets back.
class FotokortMuseum : public FotokortViewerTest {
protected:
    static bool RadVises(QLineEdit* AEdit)
    {
        // The form row is asked, not the edit's isVisible(), which is also false while a parent is
        // hidden. The edit must have a parent widget; if the parent's layout is no form layout,
        // the row counts as not shown.
        auto* form = qobject_cast<QFormLayout*>(AEdit->parentWidget()->layout());
        return form && form->isRowVisible(AEdit);
    }
};

} // namespace

TEST_F(FotokortMuseum, EachCardTableGetsItsMuseumAndItsCustomiser)
{
    struct Tilfelle {
        int Tabell;
        QString Skjema;
        TKulturMuseum Museum;
        bool Datoer;
        bool Ekstra;
    };
    // Solgran expects neither date fields nor extra fields, so it catches a field that is left
    // showing when no customiser asks for it.
    const Tilfelle tilfeller[] = {
        {101, QStringLiteral("FOTO_SOLGRAN"), kmSolgran, false, false},
        {171, QStringLiteral("FOTO_ELVETUN"), kmElvetun, true, false},
        {172, QStringLiteral("FOTO_OSPELID"), kmOspelid, false, true},
    };
    for (const Tilfelle& t : tilfeller) {
        SCOPED_TRACE(t.Tabell);
        TQIVVFotoark1* kort = Kort(t.Tabell, t.Skjema);
        ASSERT_TRUE(kort) << "the photo card viewer is named for the museum's card table";
        EXPECT_EQ(kort->Museum(), t.Museum);
        auto* customizer = kort->Customizer().get();
        ASSERT_TRUE(customizer);
        // Both casts are checked for each museum: on Solgran's card a customiser exists, yet it
        // must be neither of the two.
        EXPECT_EQ(dynamic_cast<TQivFotoKortViewerCustomizer_Elvetun*>(customizer) != nullptr, t.Museum == kmElvetun);
        EXPECT_EQ(dynamic_cast<TQivFotoKortViewerCustomizer_Ospelid*>(customizer) != nullptr, t.Museum == kmOspelid);
        EXPECT_EQ(RadVises(kort->edtDatoFra), t.Datoer);
        EXPECT_EQ(RadVises(kort->edtDatoTil), t.Datoer);
        // Asked relative to the card, so the answer does not depend on whether the card itself is
        // on the screen.
        EXPECT_EQ(kort->cxdbInspector_Ospelid->isVisibleTo(kort), t.Ekstra);
        kort->VisObjekt(1);
        EXPECT_TRUE(kort->ViserObjekt());
    }
}

TEST_F(FotokortMuseum, ElvetunShowsAndStoresItsRangeOfYears)
{
    TQIVVFotoark1* kort = Kort(171, QStringLiteral("FOTO_ELVETUN"));
    ASSERT_TRUE(kort);
    kort->VisObjekt(2);
    EXPECT_EQ(kort->edtDatoFra->text(),
              KolvaneTest::AdminSelect(QStringLiteral("select datering_fra from foto_elvetun.fotoark where fotoark_id = 2")));
    Skriv(kort->edtDatoFra, QStringLiteral("1911"));
    Skriv(kort->edtDatoTil, QStringLiteral("1914"));
    EXPECT_TRUE(kort->HasPendingUpdates());
    kort->SaveUpdates();
    // Both years are joined into one text, so a single comparison covers the two columns.
    EXPECT_EQ(KolvaneTest::AdminSelect(
                  QStringLiteral("select datering_fra || '-' || datering_til from foto_elvetun.fotoark where fotoark_id = 2")),
              QStringLiteral("1911-1914"));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark where datering_fra = 1911 "
                                                      "and datering_til = 1914 and fotoark_id = 2")),
              QStringLiteral("0"))
        << "the museum's own schema, not Solgran's";
}

TEST_F(FotokortMuseum, OspelidsOwnFieldsFollowTheCardAndAreStoredWithIt)
{
    TQIVVFotoark1* kort = Kort(172, QStringLiteral("FOTO_OSPELID"));
    ASSERT_TRUE(kort);
    TQivFeltSkjema* ekstra = kort->cxdbInspector_Ospelid;
    QStringList felter;
    // The labels are gathered in row order, so the test fixes the order of the fields as well as
    // their names.
    for (int i = 0; i < ekstra->AntallRader(); ++i)
        felter << ekstra->Ledetekst(i);
    EXPECT_EQ(felter, (QStringList{QStringLiteral("FOTOARK_ID"), QStringLiteral("NEGATIVNR"), QStringLiteral("OPPBEVARING"),
                                   QStringLiteral("FOTOGRAFENS_MERKNAD")}))
        << "one row for every field of the view";

    kort->VisObjekt(1);
    EXPECT_EQ(ekstra->EditorFor(QStringLiteral("NEGATIVNR"))->text(), QStringLiteral("OSP-N 1001"));
    EXPECT_TRUE(ekstra->EditorFor(QStringLiteral("FOTOARK_ID"))->isReadOnly());
    // A second card proves that the extra fields are read anew: card 1 has OSP-N 1001, card 2 has
    // OSP-N 1002.
    kort->VisObjekt(2);
    EXPECT_EQ(ekstra->EditorFor(QStringLiteral("NEGATIVNR"))->text(), QStringLiteral("OSP-N 1002"));
    EXPECT_TRUE(kort->dset_fotoark_ospelid_ekstra->FieldByName(QStringLiteral("FOTOARK_ID"))->ReadOnly)
        << "still read-only for the next card";

    Skriv(ekstra->EditorFor(QStringLiteral("FOTOGRAFENS_MERKNAD")), QStringLiteral("Dobbelteksponert"));
    EXPECT_TRUE(kort->HasPendingUpdates());
    EXPECT_TRUE(kort->acLagre->isEnabled());
    kort->SaveUpdates();
    EXPECT_FALSE(kort->HasPendingUpdates());
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select fotografens_merknad from foto_ospelid.fotoark where fotoark_id = 2")),
              QStringLiteral("Dobbelteksponert"));

    // Thrown away when the user leaves the card without storing it.
    TScopedFakeInteraction user;
    Skriv(ekstra->EditorFor(QStringLiteral("OPPBEVARING")), QStringLiteral("Borte"));
    // The answer is laid ready first, because the question comes up inside VisObjekt.
    user->AnswerButton(QivButton::No);
    kort->VisObjekt(3);
    EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::LagreEndringer});
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select oppbevaring from foto_ospelid.fotoark where fotoark_id = 2")),
              QStringLiteral("Negativarkivet, skuff 3"));
}

TEST_F(FotokortMuseum, ASchemaTheSiteDoesNotNameShowsAPlainCard)
{
    // This must come before Kort(): with Elvetun's row renamed, no row names FOTO_ELVETUN any
    // longer, so card table 171 is expected to give kmUkjent.
    KolvaneTest::AdminExec(QStringLiteral("update qiv_felles.fotomuseum set skjemanavn = 'FOTO_ANNET' where museum = 'ELVETUN'"));
    TQIVVFotoark1* kort = Kort(171, QStringLiteral("FOTO_ELVETUN"));
    ASSERT_TRUE(kort);
    EXPECT_EQ(kort->Museum(), kmUkjent);
    EXPECT_FALSE(RadVises(kort->edtDatoFra));
    kort->VisObjekt(1);
    EXPECT_TRUE(kort->ViserObjekt());

    // Elvetun's customiser belongs to Elvetun's schema alone.
    TQIVVFotoark1* solgran = Kort(101, QStringLiteral("FOTO_SOLGRAN"));
    ASSERT_TRUE(solgran);
    // The customiser is built by hand on Solgran's card, past the viewer's own choice. A throw
    // from the constructor or from Customize() satisfies the check.
    EXPECT_ANY_THROW(TQivFotoKortViewerCustomizer_Elvetun(solgran).Customize());
}
