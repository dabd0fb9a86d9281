// The reference-table editor against the demo database: browsing, editing with keys from the
// sequence, save and undo, counting, search, the merge of rows with everything that points at
// them, and the chooser of the object selector.
#include "forms/FormsTestSupport.h"

#include "forms/F_ReferanseTabellRedigering.h"
#include "forms/QIV_ExpressGrid.h"
#include "forms/Qiv_StandardBrowseImplementation.h"
#include "forms/U_ReferanseTabellRedigering.h"
#include "meta/QIV_ObjectSelector.h"
#include "meta/QIV_QuerySystem.h"
#include "meta/QIV_SearchTreeLayout.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

namespace {

class ReferenceTableTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivInstallStandardBrowseImplementation();
        Services = NewServices();
    }
    void TearDown() override
    {
        TfrmReferanseTabellRedigering::OnChooserShown = nullptr;
        QivRemoveStandardBrowseImplementation();
        Services.reset();
        Flush();
        FormsTest::TearDown();
    }
    int Count(const QString& ASQL) const
    {
        return KolvaneTest::AdminSelect(ASQL).toInt();
    }
    // Moves the dataset to the row whose key field has the value.
    static void GoTo(TOracleDataSet* ADataSet, const QString& AField, const QString& AValue)
    {
        ADataSet->First();
        while (!ADataSet->Eof() && ADataSet->FieldByName(AField)->AsString() != AValue)
            ADataSet->Next();
        ASSERT_EQ(ADataSet->FieldByName(AField)->AsString(), AValue);
    }
    // Marks the grid rows whose key is among the values.
    static void Mark(TQivGrid* AGrid, const QString& AField, const QStringList& AValues)
    {
        TQivGridModel* model = AGrid->Model();
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        const int field = AGrid->DataSet()->FieldByName(AField)->Index();
        AGrid->View()->selectionModel()->clearSelection();
        for (int row = 0; row < model->rowCount(); ++row)
            if (AValues.contains(model->RecordValue(model->RecordOf(model->index(row, 0)), field).toString()))
                AGrid->View()->selectionModel()->select(model->index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QivRef<IQivDBServices> Services;
};

} // namespace

TEST_F(ReferenceTableTest, ReferenceTablesOpenInTheEditorOnASessionOfTheirOwn)
{
    // The browse request brings no services: the editor gets a session cloned from the main one.
    QivRef<IQivBrowseTableArguments> arguments = std::make_shared<TQivBrowseTableArguments>(Table(104), nullptr);
    QivGetBrowseImplementation()->BrowseTable(Controller(), arguments);
    TfrmReferanseTabellRedigering* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = w->findChild<TfrmReferanseTabellRedigering*>(); f && !form)
            form = f;
        else if (auto* f2 = qobject_cast<TfrmReferanseTabellRedigering*>(w); f2 && !form)
            form = f2;
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->DBServices());
    EXPECT_NE(BackendPid(form->DBServices()), BackendPid(Controller()->GetDBServices()));
    EXPECT_EQ(form->GetCurrentTable(), Table(104));
    EXPECT_EQ(form->windowTitle(), Table(104)->DisplayName());
    EXPECT_EQ(form->Editor()->DataSet()->SQL(), QStringLiteral("Select ROWID, QIV_FELLES.FOLKEGRUPPE.* FROM QIV_FELLES.FOLKEGRUPPE"));
    EXPECT_FALSE(form->Editor()->DataSet()->RowId().isEmpty()) << "rows carry their ROWID";
    EXPECT_TRUE(form->tshNormalisering->isVisibleTo(form) || form->pgMain->isTabVisible(1));
    EXPECT_EQ(QivExpressGrid_GetKeyFieldNames(form->grid1), QStringLiteral("FOLKEGRUPPE_ID"));

    if (const QString dir = qEnvironmentVariable("KOLVANE_SCREENSHOTS"); !dir.isEmpty()) {
        QWidget* window = form->window();
        window->resize(980, 560);
        window->show();
        form->CountRows();
        QCoreApplication::processEvents();
        window->grab().save(QDir(dir).filePath(QStringLiteral("referansetabell.png")));
    }
    form->window()->close();
}

TEST_F(ReferenceTableTest, EditsInsertsWithTheSequenceSavesAndUndoes)
{
    TQivReferanseTabell editor(Controller(), Table(104), Services);
    editor.Open();
    TOracleDataSet* ds = editor.DataSet();
    EXPECT_EQ(editor.SequenceField(), QStringLiteral("FOLKEGRUPPE_ID=QIV_FELLES.FOLKEGRUPPE_SEQ"));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("NAVN"))->Required);
    const int before = Count(QStringLiteral("select count(*) from qiv_felles.folkegruppe"));
    EXPECT_EQ(editor.CountText(), QStringLiteral("Antall rader i tabellen: %1").arg(before));
    EXPECT_FALSE(editor.Editable());
    EXPECT_ANY_THROW(ds->Edit());

    // A new row takes its key from the sequence.
    editor.NewRow();
    EXPECT_TRUE(editor.Editable());
    const qint64 key = ds->FieldByName(QStringLiteral("FOLKEGRUPPE_ID"))->AsInteger();
    EXPECT_GE(key, 1000);
    ds->FieldByName(QStringLiteral("NAVN"))->SetAsString(QStringLiteral("Kvener"));
    editor.Save();
    EXPECT_FALSE(editor.HasPendingChanges());
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select navn from qiv_felles.folkegruppe where folkegruppe_id = %1").arg(key)),
              QStringLiteral("Kvener"));

    // An edit undone.
    GoTo(ds, QStringLiteral("FOLKEGRUPPE_ID"), QString::number(key));
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAVN"))->SetAsString(QStringLiteral("Feil navn"));
    ds->Post();
    EXPECT_TRUE(editor.HasPendingChanges());
    editor.Undo();
    EXPECT_FALSE(editor.HasPendingChanges());
    GoTo(ds, QStringLiteral("FOLKEGRUPPE_ID"), QString::number(key));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("Kvener"));

    // Closing with an unposted edit: posted first, then the question; No undoes, Cancel keeps it.
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAVN"))->SetAsString(QStringLiteral("Ikke lagret"));
    user->AnswerButton(QivButton::Cancel);
    EXPECT_FALSE(editor.CloseQuery());
    EXPECT_TRUE(editor.HasPendingChanges());
    user->AnswerButton(QivButton::No);
    EXPECT_TRUE(editor.CloseQuery());
    EXPECT_FALSE(editor.HasPendingChanges());
    EXPECT_EQ(messages().count(QivSaveChangesQuestion), 2);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select navn from qiv_felles.folkegruppe where folkegruppe_id = %1").arg(key)),
              QStringLiteral("Kvener"));
}

TEST_F(ReferenceTableTest, SearchesWithTheValuesOfTheFields)
{
    TQivReferanseTabell editor(Controller(), Table(104), Services);
    editor.Open();
    QivRef<IQivSearchTreeLayout_FieldGroup> root = editor.SearchTree()->GetRootFieldGroup();
    QivRef<IQivNodeField> name;
    for (int i = 0; i < root->SubFieldCount(); ++i)
        if (root->GetSubField(i)->GetNodeField()->GetField()->FieldName() == QStringLiteral("NAVN"))
            name = root->GetSubField(i)->GetNodeField();
    ASSERT_TRUE(name);
    editor.Search({});
    EXPECT_TRUE(editor.LastSQL().contains(QStringLiteral("ROWID"), Qt::CaseInsensitive));
    editor.DataSet()->Last();
    EXPECT_EQ(editor.DataSet()->RecordCount(), Count(QStringLiteral("select count(*) from qiv_felles.folkegruppe")));

    const QString first = KolvaneTest::AdminSelect(QStringLiteral("select navn from qiv_felles.folkegruppe order by 1 limit 1"));
    editor.Search({{name, first}});
    editor.DataSet()->Last();
    EXPECT_EQ(editor.DataSet()->RecordCount(), 1);
    EXPECT_EQ(editor.DataSet()->FieldByName(QStringLiteral("NAVN"))->AsString(), first);
}

TEST_F(ReferenceTableTest, MergeMovesEveryReferenceToTheDestination)
{
    // A table of our own that points at objects by table id and object id, registered with the merge.
    KolvaneTest::AdminExec(QStringLiteral(
        "create table kolvane.mine_merknader (tabell_id integer, objekt_id integer, tekst text, primary key (tabell_id, objekt_id));"
        "grant all on kolvane.mine_merknader to public;"
        "insert into kolvane.mine_merknader values (103, 4, 'taper'), (103, 3, 'vinner'), (103, 5, 'taper 2'), (101, 4, 'annen tabell');"
        "insert into metoder.objektreferanse values ('kolvane.mine_merknader', 'tabell_id', 'objekt_id');"
        "insert into lister.listedata (liste_id, tabell_id, objekt_id) "
        "  select min(liste_id), 103, 4 from lister.liste where snarvegtype is null;"));
    const int cardsBefore = Count(QStringLiteral("select count(distinct fotoark_id) from foto_solgran.fotoark_sted where sted_id in (3, 4, 5)"));
    ASSERT_GT(Count(QStringLiteral("select count(*) from foto_solgran.fotoark_sted where sted_id = 4")), 0);

    TQivReferanseTabell editor(Controller(), Table(103), Services);
    editor.Open();
    try {
        editor.Merge({QStringLiteral("4")});
        ADD_FAILURE() << "no destination chosen";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivChooseDestinationFirstText);
    }
    GoTo(editor.DataSet(), QStringLiteral("STED_ID"), QStringLiteral("3"));
    const QString text = editor.UseCurrentRowAsDestination();
    EXPECT_TRUE(text.startsWith(QStringLiteral("3 | ")) || text.contains(QStringLiteral(" | "))) << text.toStdString();
    EXPECT_EQ(editor.DestinationID().toString(), QStringLiteral("3"));

    // No: nothing happens.
    user->AnswerButton(QivButton::No);
    editor.Merge({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    EXPECT_EQ(Count(QStringLiteral("select count(*) from foto_solgran.sted where sted_id in (4, 5)")), 2);

    user->AnswerButton(QivButton::Yes);
    editor.Merge({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    Services->Commit();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from foto_solgran.sted where sted_id in (4, 5)")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from foto_solgran.sted where sted_id = 3")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from foto_solgran.fotoark_sted where sted_id in (4, 5)")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(distinct fotoark_id) from foto_solgran.fotoark_sted where sted_id = 3")),
              cardsBefore);
    // The saved list and our own table point at the destination; a reference that would be
    // there twice went, another table's object stays as it was.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from lister.listedata where tabell_id = 103 and objekt_id = 4")), 0);
    EXPECT_GE(Count(QStringLiteral("select count(*) from lister.listedata where tabell_id = 103 and objekt_id = 3")), 1);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "select string_agg(tabell_id || ':' || objekt_id, ',' order by tabell_id, objekt_id) from kolvane.mine_merknader")),
              QStringLiteral("101:4,103:3"));
}

TEST_F(ReferenceTableTest, DestinationNeedsAKeyOfOneField)
{
    TQivReferanseTabell editor(Controller(), Table(105), Services);
    editor.Open();
    EXPECT_EQ(editor.KeyFieldName(), QString());
    EXPECT_FALSE(TQivReferanseTabell::ChooserRefusal(Table(105)).isEmpty());
    EXPECT_TRUE(TQivReferanseTabell::ChooserRefusal(Table(104)).isEmpty());
    try {
        editor.UseCurrentRowAsDestination();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Referansetabellen må ha en primærnøkkel"))) << e.Message().toStdString();
    }
}

TEST_F(ReferenceTableTest, ChooserReturnsTheKeysOfTheMarkedRows)
{
    QivRef<IQIVObjectSelector> selector = Table(104)->CreateObjectSelector(Services);
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2")};
    TfrmReferanseTabellRedigering::OnChooserShown = [&](TfrmReferanseTabellRedigering* form) {
        EXPECT_TRUE(form->IsChooser());
        EXPECT_TRUE(form->pnlOkCancel->isVisible());
        EXPECT_TRUE(form->btnOK->isEnabled());
        Mark(form->grid1, QStringLiteral("FOLKEGRUPPE_ID"), keys);
        form->btnOK->click();
    };
    ASSERT_TRUE(selector->Execute());
    QStringList chosen = *selector->GetResultIDs();
    chosen.sort();
    EXPECT_EQ(chosen, keys);

    // Avbryt: False, nothing added.
    TfrmReferanseTabellRedigering::OnChooserShown = [&](TfrmReferanseTabellRedigering* form) {
        Mark(form->grid1, QStringLiteral("FOLKEGRUPPE_ID"), {QStringLiteral("3")});
        form->btnAvbryt->click();
    };
    EXPECT_FALSE(selector->Execute());
    EXPECT_EQ(selector->GetResultIDs()->size(), 2);
}

TEST_F(ReferenceTableTest, ChooserRefusesATableWithoutAKeyOfOneField)
{
    QivRef<IQIVObjectSelector> selector = Table(105)->CreateObjectSelector(Services);
    QString shown;
    TfrmReferanseTabellRedigering::OnChooserShown = [&](TfrmReferanseTabellRedigering* form) {
        EXPECT_FALSE(form->btnOK->isEnabled());
        shown = form->lblChooser->text();
        form->btnOK->click(); // disabled: nothing
        form->btnAvbryt->click();
    };
    EXPECT_FALSE(selector->Execute());
    EXPECT_TRUE(shown.contains(QStringLiteral("ingen primærnøkkel med nøyaktig ett felt"))) << shown.toStdString();
    EXPECT_TRUE(selector->GetResultIDs()->isEmpty());
}
