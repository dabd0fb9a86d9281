// The photo card's model without a window, on the real server: stepped through cards as the
// docked viewer steps through a result, its links following each card, and the photo list's
// rows written through the list's package and stored or thrown away with the card.
#include "forms/FormsTestSupport.h"
#include "support/KolvaneTestDb.h"

#include "platform/oracle/OracleDataSet.h"
#include "viewers/QIV_FotolisteRegler.h"
#include "viewers/U_FotoKortModel.h"

#include <gtest/gtest.h>

namespace {

// Gives each test fresh services and a model on them, set to table 101. What the model shows is
// checked against Admin(), which asks the server on another session and therefore sees only
// committed rows.
class FotoKortModelTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        Services = NewServices();
        // The current schema is what lets a query on these services name a table without its
        // schema, as the plain "fotoark" in iSesjonen does.
        Supports<IQivOracleDBServices>(Services)->SetCurrentSchema(QStringLiteral("FOTO_SOLGRAN"));
        Model = std::make_unique<TFotoKortModel>(nullptr);
        Model->SetServices(Services);
        Model->SettFotolisteTabell(101);
    }
    void TearDown() override
    {
        // The model goes before the services it was given, and both before the base class tears
        // down.
        Model.reset();
        Services.reset();
        FormsTest::TearDown();
    }
    static QString Admin(const QString& ASql) { return KolvaneTest::AdminSelect(ASql); }
    // Answers -1 for a closed dataset, which no count(*) can equal, so a list that never opened
    // fails the comparison instead of passing as empty. Last() moves the cursor to the end before
    // the count is read.
    static int Antall(TOracleDataSet* ADataSet)
    {
        if (!ADataSet->Active())
            return -1;
        ADataSet->Last();
        return ADataSet->RecordCount();
    }
    QivRef<IQivDBServices> Services;
    std::unique_ptr<TFotoKortModel> Model;
};

} // namespace

TEST_F(FotoKortModelTest, SteppedThroughAResultTheLinksFollowEachCard)
{
    // The inner query picks the six lowest ids and the outer one joins them in order. Splitting an
    // empty answer still gives one element, so the size is asserted before any id is used.
    const QStringList kort =
        Admin(QStringLiteral("select string_agg(fotoark_id::text, ',' order by fotoark_id) from (select fotoark_id from "
                             "foto_solgran.fotoark order by fotoark_id limit 6) k")).split(u',');
    ASSERT_EQ(kort.size(), 6);
    bool foerste = true;
    for (const QString& id : kort) {
        SCOPED_TRACE(id.toStdString());
        Model->VisKort(id.toInt(), foerste);
        foerste = false;
        ASSERT_TRUE(Model->ViserObjekt());
        EXPECT_EQ(Model->GjeldendeFotoArkID(), id.toInt());
        // A title that is null on the server is read as an empty string, which is also what
        // toString() gives for a null value.
        EXPECT_EQ(Model->dsetFotoArk->FieldByName(QStringLiteral("TITTEL"))->Value().toString(),
                  Admin(QStringLiteral("select coalesce(tittel, '') from foto_solgran.fotoark where fotoark_id = %1").arg(id)));
        // Each list is paired with a count made directly on its table, with %1 as the card's id.
        // The value table calls its key fotokort_id, but it is given the same id.
        const struct {
            TOracleDataSet* DataSet;
            const char* Sql;
        } lister[] = {
            {Model->dsetGjenstandPaaFoto, "select count(*) from foto_solgran.gjenstand_paa_foto where fotoark_id = %1"},
            {Model->dsetSteder, "select count(*) from foto_solgran.fotoark_sted where fotoark_id = %1"},
            {Model->dsetFolkegruppe, "select count(*) from foto_solgran.fotoark_folkegruppe where fotoark_id = %1"},
            {Model->dsetFotokortVerdi, "select count(*) from foto_solgran.fotokort_verdi where fotokort_id = %1"},
        };
        for (const auto& l : lister)
            EXPECT_EQ(Antall(l.DataSet), Admin(QString::fromLatin1(l.Sql).arg(id)).toInt()) << l.DataSet->objectName().toStdString();
        EXPECT_FALSE(Model->dsetGjenstandPaaFoto->FieldByName(QStringLiteral("MUSEUMSNR"))->Required);
        EXPECT_GT(Model->dsetBruker->RecordCount(), 0);
        EXPECT_GT(Model->dsetVerditype->RecordCount(), 0);
        // Asked after the lists have been opened and run to their last row, so none of that may
        // count as a change.
        EXPECT_FALSE(Model->Kit()->Pending()) << "showing a card is no edit";
    }
    // One museum's extra fields rest while nobody shows them.
    Model->Kit()->SetFollowing(Model->dset_fotoark_ospelid_ekstra, false);
    // Showing a card again is what puts the changed following into effect: the dataset must be
    // closed afterwards.
    Model->VisKort(kort.first().toInt(), false);
    EXPECT_FALSE(Model->dset_fotoark_ospelid_ekstra->Active());

    // No card: the lists open empty.
    Model->VisKort(QVariant(), false);
    EXPECT_FALSE(Model->ViserObjekt());
    EXPECT_EQ(Model->GjeldendeFotoArkID(), 0);
    EXPECT_EQ(Model->MediaGruppeEnhet(101), -1);
    // Active() is asked too, so a list that was merely closed does not pass as an empty one.
    for (TOracleDataSet* ds : {Model->dsetGjenstandPaaFoto, Model->dsetSteder, Model->dsetFolkegruppe, Model->dsetFotokortVerdi})
        EXPECT_TRUE(ds->Active() && ds->IsEmpty()) << ds->objectName().toStdString();
    // Joined in rekkefolge order, so the sequence of the periods is compared as well as their
    // names.
    EXPECT_EQ(Model->Perioder().join(u'|'),
              Admin(QStringLiteral("select string_agg(navn, '|' order by rekkefolge) from qiv_felles.periode")));
}

TEST_F(FotoKortModelTest, APhotoListRowIsWrittenThroughItsPackageAndStoredOrDiscardedWithTheCard)
{
    const int kort = Admin(QStringLiteral("select min(fotoark_id) from foto_solgran.fotoark")).toInt();
    // Kept both to compare with after the discard and to put back at the end. A null file name is
    // held as an empty string.
    const QString lagret = Admin(QStringLiteral("select coalesce(filnavn, '') from foto_solgran.fotoark where fotoark_id = %1").arg(kort));
    // The list takes its cards from a subselect. This one yields a single id, hence exactly one
    // row below.
    Model->dsetFotoliste->SetSQL(QivFotolisteSQL(101, QStringLiteral("select %1 from dual").arg(kort)));
    Model->dsetFotoliste->Open();
    ASSERT_EQ(Model->dsetFotoliste->RecordCount(), 1);
    // Pending() is asked between Edit() and Post(), while the change is still only in the row.
    // After Post() it is the open transaction that keeps it true.
    const auto skriv = [&](const QString& AFilnavn) {
        Model->dsetFotoliste->Edit();
        Model->dsetFotoliste->FieldByName(QStringLiteral("FILNAVN"))->SetValue(AFilnavn);
        EXPECT_TRUE(Model->Kit()->Pending()) << "a row being edited";
        Model->dsetFotoliste->Post();
    };
    // Reads on the model's own services, so it sees what is written but not yet committed.
    const auto iSesjonen = [&] {
        return Services->SelectString(QStringLiteral("select filnavn from fotoark where fotoark_id = %1").arg(kort), QString());
    };
    // Reads the same column from outside the session, so it changes only once the card is saved.
    const auto paaServeren = [&] {
        return Admin(QStringLiteral("select coalesce(filnavn, '') from foto_solgran.fotoark where fotoark_id = %1").arg(kort));
    };

    skriv(QStringLiteral("forkastes.tif"));
    EXPECT_EQ(iSesjonen(), QStringLiteral("forkastes.tif")) << "written through the package";
    EXPECT_EQ(Model->dsetFotoliste->FieldByName(QStringLiteral("FILNAVN"))->AsString(), QStringLiteral("forkastes.tif"))
        << "the row read again";
    EXPECT_EQ(paaServeren(), lagret) << "nothing committed";
    EXPECT_TRUE(Model->Kit()->Pending()) << "the transaction holds it";
    // Discarding must undo a row that is already posted: the session itself reads the old name
    // again.
    Model->Kit()->Discard();
    EXPECT_FALSE(Model->Kit()->Pending());
    EXPECT_EQ(iSesjonen(), lagret);

    // The list is not reopened after the discard; the same row must still take an edit.
    skriv(QStringLiteral("lagres.tif"));
    Model->Kit()->Save();
    EXPECT_FALSE(Model->Kit()->Pending());
    EXPECT_EQ(paaServeren(), QStringLiteral("lagres.tif"));

    // A card's own edit is stored with the same save, and a removed row's card goes through the
    // viewer's removal.
    Model->VisKort(kort, true);
    // No Post() follows this edit. Save() has to post the open row itself before it commits, or
    // the title would not reach the server.
    Model->dsetFotoArk->Edit();
    Model->dsetFotoArk->FieldByName(QStringLiteral("TITTEL"))->SetValue(QStringLiteral("Fra modellen"));
    EXPECT_TRUE(Model->Kit()->Pending());
    Model->Kit()->Save();
    EXPECT_EQ(Admin(QStringLiteral("select tittel from foto_solgran.fotoark where fotoark_id = %1").arg(kort)),
              QStringLiteral("Fra modellen"));
    QList<int> slettet;
    // Deleting a list row must hand the card's id to this hook, once. Here the hook only notes the
    // id and removes nothing.
    Model->SlettKort = [&](int AId) { slettet << AId; };
    Model->dsetFotoliste->First();
    Model->dsetFotoliste->Delete();
    EXPECT_EQ(slettet, QList<int>{kort});
    // The file name was really committed by Save(), so tearing down the model does not bring the
    // old one back. An empty remembered name is written as null.
    KolvaneTest::AdminExec(QStringLiteral("update foto_solgran.fotoark set filnavn = %1 where fotoark_id = %2")
                               .arg(lagret.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + lagret + QLatin1Char('\''))
                               .arg(kort));
}
