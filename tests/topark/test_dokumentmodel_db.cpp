// The document viewer's model without a window, on the real archive: opened on its session and
// stepped through documents and their logical documents, the lists under them following (and the
// cases and pages only while they are wanted), a new logical document pending until discarded;
// the page list stepped, the header's rules, the save question and "Ny Person".
#include "ToparkTestSupport.h"
#include "support/FakeInteraction.h"

#include "platform/oracle/OracleDataSet.h"
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/U_ToparkVelgere.h"
#include "topark/U_Topark_DokumentModel.h"

#include <gtest/gtest.h>

namespace {

class DokumentModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = ToparkTest::Services();
        services->SetCurrentSchema(QStringLiteral("TOPARK"));
        services->AssignConnectionTo(&package);
        model.SetSession(services->GetSession());
        model.SetPackage(&package);
        model.Open();
    }
    void TearDown() override { services->Rollback(); }
    static int Count(const QString& ASql) { return ToparkTest::Stored(ASql).toInt(); }

    TScopedFakeInteraction user;
    QivRef<TQIVDOADBServices> services;
    TTopark package;
    TToparkDokumentModel model{nullptr};
};

} // namespace

TEST_F(DokumentModel, StepsThroughDocumentsAndTheirRecords)
{
    EXPECT_EQ(model.Kit()->DataSets().size(), 20) << "the twenty datasets of the table";
    EXPECT_EQ(model.GjeldendeDokNr(), 0);
    model.FolgLister(true, true);
    for (int doknr : {10001, 10002, 10003}) {
        model.VisDokument(doknr, 301);
        SCOPED_TRACE(doknr);
        EXPECT_EQ(model.GjeldendeDokNr(), doknr);
        EXPECT_EQ(model.dsetLogiskDokument->RecordCount(),
                  Count(QStringLiteral("select count(*) from topark.logisk_dokument where fysisk_dokument_nr = %1").arg(doknr)));
        EXPECT_EQ(model.dsetSideKopi->RecordCount(),
                  Count(QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt e join qiv_felles.media_fil f "
                                       "using (mediagruppe_enhets_id) where e.tabell_id_beskrivelse = 301 and "
                                       "e.rad_id_beskrivelse = %1 and f.fil_storrelse > 0").arg(doknr)));
        // Every logical document with its senders and cases.
        for (model.dsetLogiskDokument->First(); !model.dsetLogiskDokument->Eof(); model.dsetLogiskDokument->Next()) {
            const int id = model.GjeldendeLogiskDokumentID();
            EXPECT_EQ(model.dsetAvsender->RecordCount(),
                      Count(QStringLiteral("select count(*) from topark.avsender where logisk_dokument = %1").arg(id)));
            EXPECT_EQ(model.dsetSakIDokument->RecordCount(),
                      Count(QStringLiteral("select count(*) from topark.sak_i_dokument where logisk_dokument_id = %1").arg(id)));
        }
    }
    EXPECT_EQ(model.KommuneIDForGjeldendeDokument(),
              ToparkTest::Stored(QStringLiteral("select coalesce((select a.id_kommune from topark.fysisk_dokument d join "
                                                "topark.mappe m on m.id = d.id_mappe join topark.admsted1 a on a.id_sted = "
                                                "m.id_admsted1 where d.doknr = 10003), -1)")).toInt());

    // The cases and pages nobody looks at are not read; a row added to a case wakes them.
    model.FolgLister(false, false);
    model.VisDokument(10001, 301);
    EXPECT_FALSE(model.dsetSakIDokument->Active());
    EXPECT_FALSE(model.dsetTemaForSakIDokument->Active());
    EXPECT_FALSE(model.dsetSideKopi->Active());
    EXPECT_TRUE(model.dsetAvsender->Active());
    model.NyRad(model.dsetSakIDokument);
    EXPECT_EQ(model.dsetSakIDokument->State(), dsInsert);
    EXPECT_EQ(model.dsetSakIDokument->FieldByName(QStringLiteral("LOGISK_DOKUMENT_ID"))->AsInteger(),
              model.GjeldendeLogiskDokumentID());
    model.dsetSakIDokument->Cancel();

    // A document that does not exist: nothing under it, the number asked for kept.
    model.VisDokument(999999, 301);
    EXPECT_EQ(model.GjeldendeDokNr(), 999999);
    EXPECT_THROW(model.GjeldendeLogiskDokumentID(), Exception);
}

TEST_F(DokumentModel, ANewLogicalDocumentIsPendingUntilDiscarded)
{
    model.VisDokument(10002, 301);
    const int before = model.dsetLogiskDokument->RecordCount();
    EXPECT_FALSE(model.Kit()->Pending());
    user->AnswerButton(QivButton::Yes);
    model.NyRad(model.dsetLogiskDokument);
    EXPECT_EQ(model.dsetLogiskDokument->RecordCount(), before + 1);
    EXPECT_EQ(model.dsetLogiskDokument->FieldByName(QStringLiteral("USIKKER"))->AsString(), QStringLiteral("0"));
    EXPECT_TRUE(model.Kit()->Pending()) << "stored in the transaction";
    // Its senders follow it: none yet.
    EXPECT_TRUE(model.dsetAvsender->IsEmpty());
    model.Kit()->Discard();
    EXPECT_FALSE(model.Kit()->Pending());
    model.VisDokument(10002, 301);
    EXPECT_EQ(model.dsetLogiskDokument->RecordCount(), before);
}

// The page list of "Kopier" as one list of media file ids standing at the list's row: stepped
// within its ends (a refused step moves nothing), the row following each step, the page picked.
TEST_F(DokumentModel, StepsThroughThePageListWithinItsEnds)
{
    const int doknr = ToparkTest::Stored(QStringLiteral(
        "select coalesce(min(d), 0) from (select e.rad_id_beskrivelse::int d from qiv_felles.mediagruppe_eksterntobjekt e "
        "join qiv_felles.media_fil f using (mediagruppe_enhets_id) where e.tabell_id_beskrivelse = 301 and "
        "f.fil_storrelse > 0 group by 1 having count(*) >= 2) t")).toInt();
    ASSERT_GT(doknr, 0) << "the demo archive has a document of several pages";
    model.FolgLister(false, true);
    model.VisDokument(doknr, 301);
    const TQivPageStepper sider = model.Sider();
    ASSERT_EQ(sider.Count(), model.dsetSideKopi->RecordCount());
    EXPECT_EQ(sider.Current(), 0) << "at the list's first row";
    EXPECT_EQ(model.ValgtSide(), sider.Ids().first());
    EXPECT_EQ(model.GaaTilSide(false), 0) << "nothing before the first page";
    EXPECT_EQ(model.dsetSideKopi->RecNo(), 0);
    for (int i = 1; i < sider.Count(); ++i) {
        EXPECT_EQ(model.GaaTilSide(true), sider.Ids().at(i));
        EXPECT_EQ(model.dsetSideKopi->RecNo(), i) << "the list's row follows";
        EXPECT_EQ(model.Sider().PageText(), QStringLiteral("%1 av %2").arg(i + 1).arg(sider.Count()));
    }
    EXPECT_EQ(model.GaaTilSide(true), 0) << "nothing after the last page";
    EXPECT_EQ(model.ValgtSide(), sider.Ids().last());
    EXPECT_EQ(model.GaaTilSide(false), sider.Ids().at(sider.Count() - 2));

    // A document without pages: an empty list, no steps, no page to show.
    model.VisDokument(999999, 301);
    EXPECT_TRUE(model.Sider().IsEmpty());
    EXPECT_EQ(model.GaaTilSide(true), 0);
    EXPECT_EQ(model.GaaTilSide(false), 0);
    try {
        model.ValgtSide();
        ADD_FAILURE() << "no page";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), ToparkDokumentText::IngenValgtSide);
    }
}

// What the header may do and shows: the actions with and without a document, changes or write
// access; the page count; the event of the current case.
TEST_F(DokumentModel, HeaderActionsPageCountAndEvent)
{
    model.FolgLister(true, false);
    model.VisDokument(10001, 301);
    struct TCase {
        bool Pending, ReadOnly, Lagre, Slett;
    };
    for (const TCase& c : {TCase{false, false, false, true}, TCase{true, false, true, true}, TCase{true, true, true, false},
                           TCase{false, true, false, false}}) {
        const TToparkHandlinger h = model.Handlinger(c.Pending, c.ReadOnly);
        EXPECT_EQ(h.Lagre, c.Lagre);
        EXPECT_EQ(h.Angre, c.Lagre);
        EXPECT_EQ(h.Slett, c.Slett);
        EXPECT_TRUE(h.Oppfrisk);
    }
    EXPECT_EQ(model.SideTallTekst(), QString::number(package.BeregnAntallSider(10001).toInt()));
    const QString hendelse = ToparkTest::Stored(QStringLiteral(
        "select coalesce((select substr(h.beskrivelse, 1, 50) from topark.sak_i_dokument s join topark.hendelse h on h.id = "
        "s.hendelse_id where s.sak_i_dokument_id = %1), '')")
            .arg(model.dsetSakIDokument->IsEmpty() ? -1 : model.dsetSakIDokument->FieldByName(QStringLiteral("SAK_I_DOKUMENT_ID"))->AsInteger()));
    EXPECT_EQ(model.HendelseTekst(), QStringLiteral("Hendelse: ") + hendelse);

    // No such document: nothing to delete, no page count to show.
    model.VisDokument(999999, 301);
    EXPECT_FALSE(model.Handlinger(false, false).Slett);
    EXPECT_TRUE(model.Handlinger(false, false).Oppfrisk);
    EXPECT_FALSE(model.SlettDokument());
    model.dsetFysiskDokument->Close();
    EXPECT_FALSE(model.Handlinger(false, false).Oppfrisk);
    EXPECT_TRUE(model.SideTallTekst().isEmpty());

    // Every grid of the viewer has a dataset of the model and columns; the page list only shows.
    QStringList grids;
    for (const TToparkListe& liste : model.Lister()) {
        EXPECT_TRUE(model.Kit()->DataSets().contains(liste.DataSet)) << liste.Grid.toStdString();
        EXPECT_FALSE(liste.Kolonner.isEmpty()) << liste.Grid.toStdString();
        grids << liste.Grid;
    }
    EXPECT_EQ(grids.removeDuplicates(), 0);
    EXPECT_EQ(model.Lister().last().Grid, QStringLiteral("grdSideKopi"));
    EXPECT_FALSE(model.Lister().last().Navigator);
}

// The save question only with changes pending: Yes saves, No discards, Cancel aborts silently.
// "Ny Person" puts the person made into the row; cancelled or not made, the row stays as it was.
TEST_F(DokumentModel, SaveQuestionAndNewPerson)
{
    QStringList done;
    const auto lagre = [&] { done << QStringLiteral("lagre"); };
    const auto forkast = [&] { done << QStringLiteral("forkast"); };
    TToparkDokumentModel::SporOmLagring(false, lagre, forkast);
    user->AnswerButton(QivButton::Yes);
    TToparkDokumentModel::SporOmLagring(true, lagre, forkast);
    user->AnswerButton(QivButton::No);
    TToparkDokumentModel::SporOmLagring(true, lagre, forkast);
    user->AnswerClose();
    EXPECT_THROW(TToparkDokumentModel::SporOmLagring(true, lagre, forkast), EAbort);
    EXPECT_EQ(done, (QStringList{QStringLiteral("lagre"), QStringLiteral("forkast")}));

    model.VisDokument(10001, 301);
    ASSERT_FALSE(model.dsetLogiskDokument->IsEmpty());
    TOracleDataSet* avsender = model.dsetAvsender;
    user->AnswerForm<TToparkPersonRequest>([](TToparkPersonRequest& r) {
        r.Avbrutt = true;
        return false;
    });
    EXPECT_FALSE(model.NyPerson(avsender, QStringLiteral("Ola")));
    EXPECT_EQ(avsender->State(), dsBrowse) << "\"Avbryt\": nothing changed";
    user->AnswerForm<TToparkPersonRequest>([](TToparkPersonRequest&) { return false; });
    EXPECT_FALSE(model.NyPerson(avsender, QStringLiteral("Ola")));
    EXPECT_EQ(avsender->State(), dsBrowse);
    user->AnswerForm<TToparkPersonRequest>([](TToparkPersonRequest& r) {
        EXPECT_EQ(r.Navn, QStringLiteral("Ola"));
        r.Navn = QStringLiteral("Ola Nordmann");
        return true;
    });
    avsender->Append();
    ASSERT_TRUE(model.NyPerson(avsender, QStringLiteral("Ola")));
    const int id = avsender->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->AsInteger();
    EXPECT_EQ(services->SelectString(QStringLiteral("select navn from topark.juridisk_person where id = %1").arg(id), QString()),
              QStringLiteral("Ola Nordmann"));
    bool listed = false;
    const int idColumn = model.qryJuridiskPerson->FieldByName(QStringLiteral("ID"))->Index();
    for (int row = 0; row < model.qryJuridiskPerson->RecordCount(); ++row)
        listed = listed || model.qryJuridiskPerson->FieldValue(row, idColumn).toInt() == id;
    EXPECT_TRUE(listed) << "the list of persons read again";
    avsender->Cancel();
}
