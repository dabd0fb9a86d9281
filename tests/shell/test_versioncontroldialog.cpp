// The dialog "Applikasjonsvedlikahald" offscreen: its grids, editing the read role, registering
// and deleting a program version with its package links.
#include "basis/QIV_Utilities.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "shell/widgets/QIVF_FDynamicVersionControl.h"
#include "shell/QIV_DynamicModuleVersionControl.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the version dialog against a real test database, with a scripted user answering its
// questions. Before each fixture test the version tables are cleared, a program file is registered
// through the version control, and an older version with a package link is added by SQL. The test
// then follows one path through the dialog: reading both grids, editing a role, registering again
// and deleting. Each write is checked with a separate admin query, not just in the grid. The steps
// build on each other, so their order matters.
const QString NewProgram = QStringLiteral(QIV_SELFTEST_NEW);

class VersionControlDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Link rows go first, then the package versions and packages they name. Rows of KOLVANE
        // itself stay.
        KolvaneTest::AdminExec(QStringLiteral(
            "DELETE FROM qiv_metadata.app__app_pakke_ver_kpl; DELETE FROM qiv_metadata.app__pakke_versjonar;"
            "DELETE FROM qiv_metadata.app__pakke; DELETE FROM qiv_metadata.app__app_versjonar WHERE app_id <> 'KOLVANE';"));
        const auto logon = KolvaneTest::User(QStringLiteral("KOLVANE_ADMIN"));
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
        control.SetSession(&session);
        control.SetProgramFile(NewProgram);
        control.RegisterApplication();
        // Ends the transaction of the registration, so the InTransaction checks in the test start
        // from a closed one.
        session.Commit();
        // An older version that uses a package.
        KolvaneTest::AdminExec(QStringLiteral(
            "INSERT INTO qiv_metadata.app__app_versjonar (app_id, versjon, bytes) VALUES ('KOLVANE_SELVTEST', %1, 0);"
            "INSERT INTO qiv_metadata.app__pakke (pakke_namn) VALUES ('qivtopark.bpl');"
            "INSERT INTO qiv_metadata.app__pakke_versjonar (pakke_id, versjon, bytes) VALUES ('QIVTOPARK.BPL', %2, 0);"
            "INSERT INTO qiv_metadata.app__app_pakke_ver_kpl VALUES (DEFAULT, 'KOLVANE_SELVTEST', %1, 'QIVTOPARK.BPL', %2);")
                                   .arg(qint64(1) << 48)
                                   .arg((qint64(2) << 48) | 3));
    }

    static QString Cell(QTableView* AGrid, int ARow, int AColumn)
    {
        // An invalid index gives an empty string, so a missing cell shows up as a failed
        // comparison.
        return AGrid->model()->index(ARow, AColumn).data().toString();
    }

    // Declared before the control, which is given its address: members are destroyed in reverse
    // order, so the session outlives it.
    TOracleSession session;
    TQivModuleVersionControl control;
    // Installed before SetUp runs, so a message during the set-up is recorded too and fails the
    // test.
    TScopedFakeInteraction user;
};

TEST_F(VersionControlDialogTest, GridsRoleRegisterAndDelete)
{
    TVersionControlDlg dlg(nullptr, &control);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Applikasjonsvedlikahald"));
    // This pointer is used to the end, so refreshing, registering and deleting must keep the same
    // model object.
    QAbstractItemModel* grid = dlg.Grid->model();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Applikasjon"));
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Tilgangsrolle"));
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Versjon"));
    EXPECT_EQ(Cell(dlg.Grid, 0, 0), QStringLiteral("KOLVANE_SELVTEST"));
    EXPECT_EQ(Cell(dlg.Grid, 0, 2), QStringLiteral("1.0.0.2"));
    EXPECT_EQ(Cell(dlg.Grid, 1, 2), QStringLiteral("1.0.0.0"));
    EXPECT_FALSE(grid->flags(grid->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(grid->flags(grid->index(0, 1)).testFlag(Qt::ItemIsEditable));
    // The newest version uses its library; the older one uses a package.
    ASSERT_EQ(dlg.DetailGrid->model()->rowCount(), 1);
    EXPECT_EQ(Cell(dlg.DetailGrid, 0, 0), QStringLiteral("LIBKOLVANE_SELVTESTLIB.SO"));
    EXPECT_EQ(Cell(dlg.DetailGrid, 0, 1), QStringLiteral("1.0.2.0"));
    // Selecting a row in the upper grid is what reloads the detail grid.
    dlg.Grid->selectRow(1);
    ASSERT_EQ(dlg.DetailGrid->model()->rowCount(), 1);
    EXPECT_EQ(Cell(dlg.DetailGrid, 0, 0), QStringLiteral("QIVTOPARK.BPL"));
    EXPECT_EQ(Cell(dlg.DetailGrid, 0, 1), QStringLiteral("2.0.0.3"));

    // The read role is saved at once, within its 30 characters.
    dlg.Grid->edit(grid->index(1, 1));
    auto* editor = dlg.Grid->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->maxLength(), 30);
    // Goes straight to the model, past the open editor, so the length limit is checked separately
    // above.
    EXPECT_TRUE(grid->setData(grid->index(1, 1), QStringLiteral("QIV_ADMIN")));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT \"ktrl#les_rolle\" FROM qiv_metadata.app__app_versjonar "
                                                      "WHERE app_id = 'KOLVANE_SELVTEST' AND versjon = %1").arg(qint64(1) << 48)),
              QStringLiteral("QIV_ADMIN"));
    // The edit must have committed by itself.
    EXPECT_FALSE(session.InTransaction());
    dlg.ButtonRefresh->click();
    EXPECT_EQ(Cell(dlg.Grid, 1, 1), QStringLiteral("QIV_ADMIN"));

    // Registering the version that is there already: the message, and nothing is left open.
    user->AnswerIndex(0);
    dlg.ButtonRegister->click();
    // The whole list is compared, so this also shows that neither the set-up nor the role edit
    // asked anything.
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Denne versjonen av kolvane_selvtest er allereie registrert")});
    EXPECT_FALSE(session.InTransaction());

    // Deleting the older version removes its package links first.
    dlg.Grid->selectRow(1);
    // Must be queued before the call, since an unscripted question fails the test.
    user->AnswerButton(QivButton::Yes);
    dlg.DeleteCurrentVersion();
    EXPECT_TRUE(user->MessageTexts().last().contains(QStringLiteral("Vil du slette versjon 1.0.0.0 av KOLVANE_SELVTEST")));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_metadata.app__app_versjonar "
                                                      "WHERE app_id = 'KOLVANE_SELVTEST'")), "1");
    // Has no WHERE, so it covers the whole link table: only 281474976710658, which is (1 << 48) |
    // 2, may remain with its library.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT string_agg(app_versjon || ' ' || pakke_id, ',') "
                                                      "FROM qiv_metadata.app__app_pakke_ver_kpl")),
              QString::number((qint64(1) << 48) | 2) + QStringLiteral(" LIBKOLVANE_SELVTESTLIB.SO"));
    // No refresh is clicked here: the deletion itself has to update the grid.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(Cell(dlg.Grid, 0, 2), QStringLiteral("1.0.0.2"));
}

// Uses no fixture, and so no database: the constructor must refuse before it needs a session.
TEST(VersionControlDialog, NeedsTheVersionControl)
{
    EXPECT_THROW(TVersionControlDlg dlg(nullptr), EAssertionFailed);
}

} // namespace
