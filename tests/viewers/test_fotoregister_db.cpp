// The register search of the place and people-group pickers without a window: each register
// searched by its criteria with its count, a row's key, and a new row from the criteria typed,
// left in the caller's transaction.
#include "forms/FormsTestSupport.h"
#include "support/KolvaneTestDb.h"

#include "platform/oracle/OracleDataSet.h"
#include "viewers/U_FotoRegister.h"

#include <gtest/gtest.h>

namespace {

// Each test works in one session of its own, inside a transaction that is never committed here.
// Count reads through AdminSelect, which doesn't see that session's uncommitted rows, and the test
// relies on the difference between the two views.
class FotoRegister : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        services = NewServices();
        // Sets the schema for this session only, so the SQL given to Count has to name its schema
        // itself.
        services->ExecSQL(QStringLiteral("alter session set current_schema = FOTO_SOLGRAN"));
    }
    // The rollback comes before the session is released and also runs after a test that stopped
    // halfway, so an added row isn't left behind.
    void TearDown() override
    {
        services->Rollback();
        services.reset();
        FormsTest::TearDown();
    }
    static int Count(const QString& ASQL) { return KolvaneTest::AdminSelect(ASQL).toInt(); }
    QivRef<IQivDBServices> services;
};

} // namespace

TEST_F(FotoRegister, EachRegisterIsSearchedAndGrowsThroughOneSearch)
{
    // Hvor is the handwritten condition that must pick the same rows as Kriterier does through the
    // register's own search.
    struct TTilfelle {
        const TQivFotoRegister& Register;
        QStringList Kriterier;
        QString Hvor;
        QString Tabell;
    };
    // Kriterier is matched to the register's criteria by position: four empty entries put "lom" in
    // the fifth, where it must find 'Lom' despite the case. The "s%" shows that a wildcard typed
    // by the user still works as one.
    const TTilfelle tilfeller[] = {
        {QivFotoRegister_Sted(), {{}, {}, {}, {}, QStringLiteral("lom")}, QStringLiteral("kommune = 'Lom'"),
         QStringLiteral("foto_solgran.sted")},
        {QivFotoRegister_Folkegruppe(), {QStringLiteral("s%")}, QStringLiteral("upper(navn) like 'S%'"),
         QStringLiteral("qiv_felles.folkegruppe")}};
    for (const TTilfelle& t : tilfeller) {
        SCOPED_TRACE(t.Register.Caption.toStdString());
        TQivFotoRegisterSok sok(nullptr, t.Register, services);
        EXPECT_EQ(sok.Dataset()->objectName(), t.Register.DatasetName);
        EXPECT_TRUE(sok.Dataset()->ReadOnly);
        const int alle = Count(QStringLiteral("select count(*) from ") + t.Tabell);
        EXPECT_EQ(sok.Sok({}), alle);
        EXPECT_EQ(sok.Dataset()->RecordCount(), alle);
        const int treff = Count(QStringLiteral("select count(*) from ") + t.Tabell + QStringLiteral(" where ") + t.Hvor);
        // With no hits the comparisons below would prove nothing, and treff - 1 would be row -1.
        ASSERT_GT(treff, 0);
        EXPECT_EQ(sok.Sok(t.Kriterier), treff);
        EXPECT_EQ(sok.Dataset()->RecordCount(), treff);
        // Rows count from zero, so with 3 hits the last one is row 2, for SetRecNo and Id alike.
        sok.Dataset()->SetRecNo(treff - 1);
        EXPECT_EQ(sok.Id(treff - 1), int(sok.Dataset()->FieldByName(t.Register.KeyColumn)->AsInteger()));

        // A new row from the criteria typed, the empty ones left out; nothing committed.
        QStringList ny(t.Register.Criteria.size());
        // The blanks around the name must be gone in the stored row.
        ny[0] = QStringLiteral("  Ny i testen ");
        const int id = sok.LeggTilNy(ny);
        EXPECT_GT(id, 0);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from ") + t.Tabell + QStringLiteral(" where ") + t.Register.KeyColumn +
                        QStringLiteral(" = ") + QString::number(id)),
                  0);
        // Read in the session that made the row, the only one of the two that can see it before a
        // commit.
        const QString lagret = services->SelectString(QStringLiteral("select ") + t.Register.Criteria[0].Column +
                                                          QStringLiteral(" from ") + t.Register.Table + QStringLiteral(" where ") +
                                                          t.Register.KeyColumn + QStringLiteral(" = ") + QString::number(id),
                                                      QString());
        EXPECT_EQ(lagret, QStringLiteral("Ny i testen"));
        services->Rollback();
    }
}
