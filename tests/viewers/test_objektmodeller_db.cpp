// The models of the natural-history object viewer and the system case viewer without a window:
// opened on a session of the natural-history schema and stepped through objects and cases, an
// edit pending in the session until it is undone, a new case numbered one above the highest.
#include "forms/FormsTestSupport.h"
#include "support/KolvaneTestDb.h"

#include "basis/QIV_DOABasis.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/U_NH_ObjektModel.h"
#include "viewers/U_SystemSakModel.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Gives each test its own services on the natural-history schema. The models are made in the tests
// themselves and share the session of these services, so what one of them changes stays pending
// there.
class ObjektModeller : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        services = NewServices();
        Supports<IQivOracleDBServices>(services)->SetCurrentSchema(QStringLiteral("NH"));
    }
    void TearDown() override
    {
        // Edits and a newly numbered case may still be waiting in the session. They are undone
        // before the services are released, so the tables stay as they were.
        services->Rollback();
        services.reset();
        FormsTest::TearDown();
    }
    static QString Velg(const QString& ASql) { return KolvaneTest::AdminSelect(ASql); }
    QivRef<IQivDBServices> services;
};

} // namespace

TEST_F(ObjektModeller, TheObjectModelStepsThroughObjectsWithTheirLists)
{
    TQivNHObjektModel model(nullptr);
    services->AssignConnectionToAll(&model);
    // Pending() and Discard() further down go through the kit, which needs the session the
    // datasets work on.
    model.Kit()->SetSession(Supports<IQivOracleDOADBServices>(services)->GetSession());
    // The dataset of the object itself and the three short lists.
    EXPECT_EQ(model.Kit()->DataSets().size(), 4);
    EXPECT_FALSE(model.ViserObjekt());
    const QStringList ider = Velg(QStringLiteral("select string_agg(objektid::text, ',' order by objektid) from (select "
                                                 "objektid from nh.objekt order by objektid limit 3) o"))
                                 .split(QLatin1Char(','));
    ASSERT_EQ(ider.size(), 3);
    for (const QString& id : ider) {
        SCOPED_TRACE(id.toStdString());
        model.VisObjekt(id);
        ASSERT_TRUE(model.ViserObjekt());
        EXPECT_EQ(model.OracleDataSet->FieldByName(QStringLiteral("OBJEKTID"))->AsString(), id);
        const TQivNHObjektForrige v = model.Verdier();
        EXPECT_EQ(v.SamlingID.toString(), Velg(QStringLiteral("select samlingid from nh.objekt where objektid = ") + id));
        EXPECT_EQ(v.FagomrID.toString(), Velg(QStringLiteral("select fagomrid from nh.objekt where objektid = ") + id));
        // The model gives 0 for an object without a media group unit, and coalesce does the same
        // on the SQL side.
        EXPECT_EQ(model.MediagruppeEnhet(),
                  Velg(QStringLiteral("select coalesce(mediagruppe_enhets_id, 0) from nh.objekt where objektid = ") + id).toInt());
    }
    // The short lists are read with the object, each list whole.
    for (const auto& [liste, tabell] : {std::pair{model.dsetFagomr, "fagomr"}, std::pair{model.dsetSamling, "samling"},
                                        std::pair{model.dsetObjekttype, "objekttype"}}) {
        EXPECT_TRUE(liste->ReadOnly);
        EXPECT_EQ(liste->RecordCount(), Velg(QStringLiteral("select count(*) from nh.") + QLatin1String(tabell)).toInt());
    }
    // An edit waits in the session until it is undone.
    EXPECT_FALSE(model.Kit()->Pending());
    model.OracleDataSet->Edit();
    // Changed in the dataset but never committed. Discard() must take back the change and also end
    // the pending state.
    model.OracleDataSet->FieldByName(QStringLiteral("NAVN_NORSK"))->SetValue(QStringLiteral("Hvitveis"));
    EXPECT_TRUE(model.Kit()->Pending());
    model.Kit()->Discard();
    EXPECT_FALSE(model.Kit()->Pending());
    // An empty id closes the dataset, while an unknown id, tried next, finds no row. In both cases
    // no object is left from before.
    model.VisObjekt(QString());
    EXPECT_FALSE(model.OracleDataSet->Active());
    // An object that does not exist shows nothing.
    model.VisObjekt(QStringLiteral("999999999"));
    EXPECT_FALSE(model.ViserObjekt());
    // The values to carry over are empty here and not those of the last object shown, which a new
    // object would otherwise inherit.
    EXPECT_EQ(model.Verdier().SamlingID, QVariant());
    EXPECT_EQ(model.MediagruppeEnhet(), 0);
}

TEST_F(ObjektModeller, TheCaseModelNumbersANewCaseAndShowsIt)
{
    TQivSystemSakModel model(nullptr, QStringLiteral("SYSTEMSAK"));
    services->AssignConnectionToAll(&model);
    const int hoyeste = Velg(QStringLiteral("select coalesce(max(saksnr), 0) from nh.systemsak")).toInt();
    // Creates the case in the session without committing. The number is one above the highest, so
    // an empty table, where coalesce gives 0, would start at 1.
    const int nummer = TQivSystemSakModel::NySak(*services, QStringLiteral("SYSTEMSAK"));
    EXPECT_EQ(nummer, hoyeste + 1);
    // The model finds the new case before it is committed because it uses the same services as
    // NySak. The count taken through the administrator's access below does not see it yet.
    model.VisSak(QString::number(nummer));
    ASSERT_TRUE(model.ViserSak());
    EXPECT_EQ(model.dsetSak->FieldByName(QStringLiteral("INNMELDTDATO"))->Value().toDate(), QDate::currentDate());
    EXPECT_EQ(Velg(QStringLiteral("select count(*) from nh.systemsak where saksnr = ") + QString::number(nummer)),
              QStringLiteral("0"))
        << "the new case waits for Lagre";
    // The number after the new one is not in use, so the model has to let go of the case it
    // showed.
    model.VisSak(QString::number(nummer + 1));
    EXPECT_FALSE(model.ViserSak());
    model.VisSak(QString());
    EXPECT_FALSE(model.dsetSak->Active());
}
