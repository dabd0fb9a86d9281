// The document viewer's model without a window, on the real archive: opened on its session and
// stepped through documents and their logical documents, the lists under them following (and the
// cases and pages only while they are wanted), a new logical document pending until discarded.
#include "ToparkTestSupport.h"
#include "support/FakeInteraction.h"

#include "platform/oracle/OracleDataSet.h"
#include "topark/QIV_OraclePackage_Topark.h"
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
