// The dataset kit without a window, on the real server: datasets built from their table, linked
// and stepped; the pending answer following the datasets' signals and the session's transaction;
// saving and discarding all in one transaction; a table that names an unknown master refused.
#include "forms/QIV_DatasetKit.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QTest>
#include <thread>

#include <gtest/gtest.h>

namespace {

class DatasetKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        KolvaneTest::AdminExec(QStringLiteral(
            "DELETE FROM kolvane.ds_detalj; DELETE FROM kolvane.ds_mester;"
            "INSERT INTO kolvane.ds_mester (id, navn) VALUES (1, 'Alfa'), (2, 'Beta'), (3, 'Gamma');"
            "INSERT INTO kolvane.ds_detalj (id, mester_id, tekst) VALUES (11, 1, 'a1'), (12, 1, 'a2'), (21, 2, 'b1');"));
        const auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
    }
    void TearDown() override
    {
        if (session.Connected())
            session.Rollback();
    }
    // Masters, their details and a short list of names.
    QList<TQivDatasetDecl> Table()
    {
        QList<TQivDatasetDecl> t;
        TQivDatasetDecl mester;
        mester.Name = QStringLiteral("dsetMester");
        mester.SQL = {QStringLiteral("select m.rowid, m.id, m.navn from kolvane.ds_mester m"),
                      QStringLiteral("where m.id >= :fra order by m.id")};
        mester.Key = QStringLiteral("ID");
        mester.UpdatingTable = QStringLiteral("kolvane.ds_mester");
        mester.Variables = {{QStringLiteral("FRA"), otInteger}};
        t << mester;
        TQivDatasetDecl detalj;
        detalj.Name = QStringLiteral("dsetDetalj");
        detalj.SQL = {QStringLiteral("select d.rowid, d.id, d.mester_id, d.tekst from kolvane.ds_detalj d where "
                                     "d.mester_id = :mester_id order by d.id")};
        detalj.Key = QStringLiteral("ID");
        detalj.UpdatingTable = QStringLiteral("kolvane.ds_detalj");
        detalj.Master = QStringLiteral("dsetMester");
        detalj.MasterFields = QStringLiteral("ID");
        detalj.DetailFields = QStringLiteral("MESTER_ID");
        detalj.WriteThrough = [this](TOracleDataSet*, TUpdateKind AKind, QString&, bool& AHandled) {
            Written << AKind;
            AHandled = false; // the dataset writes the row itself
        };
        detalj.OnNewRecord = [](TOracleDataSet* ADs) {
            ADs->FieldByName(QStringLiteral("MESTER_ID"))->SetValue(ADs->GetVariable(QStringLiteral("MESTER_ID")));
        };
        t << detalj;
        TQivDatasetDecl navn;
        navn.Name = QStringLiteral("dsetNavn");
        navn.SQL = {QStringLiteral("select id, navn from kolvane.ds_mester order by navn")};
        navn.ShortList = true;
        t << navn;
        return t;
    }
    QString Stored(const QString& ASql) { return KolvaneTest::AdminSelect(ASql); }

    TOracleSession session;
    QList<TUpdateKind> Written;
};

} // namespace

TEST_F(DatasetKit, BuildsLinksAndStepsThroughAResult)
{
    TQivDatasetKit kit(nullptr, Table());
    ASSERT_EQ(kit.DataSets().size(), 3);
    TOracleDataSet* mester = kit.DataSet(QStringLiteral("dsetMester"));
    TOracleDataSet* detalj = kit.DataSet(QStringLiteral("dsetDetalj"));
    TOracleDataSet* navn = kit.DataSet(QStringLiteral("dsetNavn"));
    EXPECT_EQ(detalj->Master(), mester);
    EXPECT_EQ(kit.Masters(detalj), QList<TOracleDataSet*>{mester});
    EXPECT_TRUE(navn->ReadOnly) << "a short list is read-only";
    EXPECT_FALSE(detalj->ReadOnly);
    EXPECT_EQ(kit.FindDataSet(QStringLiteral("dsetIngen")), nullptr);
    EXPECT_THROW(kit.DataSet(QStringLiteral("dsetIngen")), Exception);

    kit.SetSession(&session);
    kit.OpenOn(QStringLiteral("dsetMester"), {{QStringLiteral("FRA"), 1}});
    kit.Open();
    ASSERT_TRUE(navn->Active());
    EXPECT_EQ(navn->RecordCount(), 3);
    // The detail follows its master row by row.
    QStringList seen;
    for (mester->First(); !mester->Eof(); mester->Next())
        seen << mester->FieldByName(QStringLiteral("NAVN"))->AsString() + u':' + QString::number(detalj->RecordCount());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Alfa:2"), QStringLiteral("Beta:1"), QStringLiteral("Gamma:0")}));
    // Opened again on other values, the details come along.
    kit.OpenOn(QStringLiteral("dsetMester"), {{QStringLiteral("FRA"), 2}});
    EXPECT_EQ(mester->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(detalj->FieldByName(QStringLiteral("TEKST"))->AsString(), QStringLiteral("b1"));
    // A detail at rest stays closed as its master moves, and opens on the master's row when woken.
    kit.SetFollowing(detalj, false);
    EXPECT_FALSE(detalj->Active());
    EXPECT_FALSE(kit.Following(detalj));
    EXPECT_EQ(kit.Masters(detalj), QList<TOracleDataSet*>{mester}) << "its master as declared";
    kit.OpenOn(QStringLiteral("dsetMester"), {{QStringLiteral("FRA"), 1}});
    mester->Next();
    kit.Open();
    EXPECT_FALSE(detalj->Active()) << "not opened with the others";
    kit.Wake(detalj);
    ASSERT_TRUE(detalj->Active());
    EXPECT_EQ(detalj->FieldByName(QStringLiteral("TEKST"))->AsString(), QStringLiteral("b1"));
    mester->Prior();
    EXPECT_EQ(detalj->RecordCount(), 2) << "following again";
    kit.Close();
    for (TOracleDataSet* ds : kit.DataSets())
        EXPECT_FALSE(ds->Active()) << ds->objectName().toStdString();

    // A master must stand before its details in the table.
    QList<TQivDatasetDecl> feil = Table();
    feil.swapItemsAt(0, 1);
    EXPECT_THROW(TQivDatasetKit(nullptr, feil), Exception);
}

TEST_F(DatasetKit, PendingFollowsTheDatasetsWithoutAsking)
{
    TQivDatasetKit kit(nullptr, Table());
    QList<bool> told;
    QObject::connect(&kit, &TQivDatasetKit::PendingChanged, [&](bool APending) { told << APending; });
    kit.SetSession(&session);
    kit.OpenOn(QStringLiteral("dsetMester"), {{QStringLiteral("FRA"), 1}});
    kit.Open();
    TOracleDataSet* detalj = kit.DataSet(QStringLiteral("dsetDetalj"));
    EXPECT_FALSE(kit.Pending());

    // A row being edited is pending; cancelled, nothing is.
    detalj->Edit();
    EXPECT_TRUE(kit.Pending());
    detalj->Cancel();
    EXPECT_FALSE(kit.Pending());
    // A row posted stays pending in the session's transaction, written through the hook.
    detalj->Edit();
    detalj->FieldByName(QStringLiteral("TEKST"))->SetValue(QStringLiteral("a1 endret"));
    detalj->Post();
    EXPECT_TRUE(kit.Pending());
    EXPECT_EQ(Written, QList<TUpdateKind>{ukModify});
    EXPECT_EQ(told, (QList<bool>{true, false, true}));
    kit.Discard();
    EXPECT_FALSE(kit.Pending());
    EXPECT_EQ(Stored(QStringLiteral("select tekst from kolvane.ds_detalj where id = 11")), QStringLiteral("a1"));

    // A deletion is pending as well.
    kit.OpenOn(QStringLiteral("dsetMester"), {{QStringLiteral("FRA"), 1}});
    detalj->Delete();
    EXPECT_TRUE(kit.Pending());
    kit.Discard();

    // A write on the session past the datasets (a package call) counts by itself, told as the
    // call ends; so does a commit or rollback made on the session by anyone.
    told.clear();
    TOracleQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("begin update kolvane.ds_mester set navn = 'Alfa!' where id = 1; end;"));
    q.Execute();
    EXPECT_TRUE(kit.Pending());
    session.Rollback();
    EXPECT_FALSE(kit.Pending());
    q.Execute();
    EXPECT_TRUE(kit.Pending());
    EXPECT_EQ(told, (QList<bool>{true, false, true}));
    kit.Discard();
    EXPECT_FALSE(kit.Pending());
    EXPECT_EQ(Stored(QStringLiteral("select navn from kolvane.ds_mester where id = 1")), QStringLiteral("Alfa"));

    // Work on the session on another thread reaches the kit queued, on the kit's own thread.
    std::thread([&] { q.Execute(); }).join();
    EXPECT_FALSE(kit.Pending()) << "told from inside the worker's call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return kit.Pending(); }, 10000));
    kit.Discard();
}

TEST_F(DatasetKit, SavesAllOrNothing)
{
    TQivDatasetKit kit(nullptr, Table());
    kit.SetSession(&session);
    kit.OpenOn(QStringLiteral("dsetMester"), {{QStringLiteral("FRA"), 1}});
    kit.Open();
    TOracleDataSet* mester = kit.DataSet(QStringLiteral("dsetMester"));
    TOracleDataSet* detalj = kit.DataSet(QStringLiteral("dsetDetalj"));

    // A master edited and a new detail row, both still being typed: one save stores both.
    mester->Edit();
    mester->FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Alfa lagret"));
    mester->Post();
    detalj->Append();
    detalj->FieldByName(QStringLiteral("ID"))->SetValue(13);
    detalj->FieldByName(QStringLiteral("TEKST"))->SetValue(QStringLiteral("a3"));
    kit.Save();
    EXPECT_FALSE(kit.Pending());
    EXPECT_EQ(Stored(QStringLiteral("select navn || ':' || (select string_agg(tekst, ',' order by id) from "
                                    "kolvane.ds_detalj where mester_id = 1) from kolvane.ds_mester where id = 1")),
              QStringLiteral("Alfa lagret:a1,a2,a3"));
    EXPECT_EQ(Written, (QList<TUpdateKind>{ukInsert}));

    // A row the server refuses: nothing of the save is stored, and the work stays pending.
    mester->Edit();
    mester->FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Alfa igjen"));
    mester->Post();
    detalj->Append();
    detalj->FieldByName(QStringLiteral("ID"))->SetValue(11); // taken
    EXPECT_THROW(kit.Save(), Exception);
    EXPECT_TRUE(kit.Pending());
    EXPECT_EQ(Stored(QStringLiteral("select navn from kolvane.ds_mester where id = 1")), QStringLiteral("Alfa lagret"));
    kit.Discard();
    EXPECT_FALSE(kit.Pending());
    EXPECT_EQ(detalj->State(), dsBrowse);
}
