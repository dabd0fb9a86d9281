// The reference-table editor against the demo database: browsing, editing with keys from the
// sequence, save and undo, counting, search, the merge of rows with everything that points at
// them, and the chooser of the object selector.
#include "forms/FormsTestSupport.h"

#include "basis/widgets/QIV_ExplorerViewer.h"
#include "forms/widgets/F_ReferanseTabellRedigering.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "forms/widgets/Qiv_StandardBrowseImplementation.h"
#include "forms/U_ReferanseTabellRedigering.h"
#include "meta/QIV_ObjectSelector.h"
#include "meta/QIV_QuerySystem.h"
#include "meta/QIV_SearchTreeLayout.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Saves a picture of the window when KOLVANE_SCREENSHOT_DIR names a folder (to look at it).
void Screenshot(QWidget* AWindow, const QString& AName)
{
    const QString dir = qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    AWindow->resize(980, 560);
    AWindow->show();
    QCoreApplication::processEvents();
    AWindow->grab().save(QDir(dir).filePath(AName + QStringLiteral(".png")));
}

// Waits (events processed) until the condition holds, at most 10 seconds.
bool WaitFor(const std::function<bool()>& ACondition)
{
    return QTest::qWaitFor(ACondition, 10000);
}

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
    EXPECT_EQ(form->Editor()->DataSet()->SQL(), QStringLiteral("Select ROWID, QIV_FELLES.FOLKEGRUPPE.* FROM QIV_FELLES.FOLKEGRUPPE ORDER BY QIV_FELLES.FOLKEGRUPPE.FOLKEGRUPPE_ID"));
    EXPECT_FALSE(form->Editor()->DataSet()->RowId().isEmpty()) << "rows carry their ROWID";
    EXPECT_TRUE(form->tshNormalisering->isVisibleTo(form) || form->pgMain->isTabVisible(1));
    EXPECT_EQ(QivExpressGrid_GetKeyFieldNames(form->grid1), QStringLiteral("FOLKEGRUPPE_ID"));

    // Every column shows its whole caption.
    QHeaderView* header = form->grid1->View()->header();
    for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i)) {
            EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << i;
        }
    }
    form->CountRows();
    Screenshot(form->window(), QStringLiteral("referansetabell"));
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

// A saved row stays where it stood: rows come by the table's order column where it has one,
// else by the key.
TEST_F(ReferenceTableTest, RowsComeInTheOrderOfTheOrderColumnOrTheKeyAlsoAfterASave)
{
    const auto keys = [](TOracleDataSet* ADataSet, const QString& AField) {
        QStringList values;
        for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
            values << ADataSet->FieldByName(AField)->AsString();
        return values;
    };
    // the periods: their order column runs against their keys for two of them
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_felles.periode SET rekkefolge = 9 - periode_id WHERE periode_id IN (1, 8)"));
    auto restore = qScopeGuard([] {
        KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_felles.periode SET rekkefolge = periode_id;"
                                              "UPDATE qiv_felles.periode SET navn = 'Mellomkrigstiden' WHERE periode_id = 4"));
    });
    TQivReferanseTabell periods(Controller(), Table(114), Services);
    periods.Open();
    TOracleDataSet* ds = periods.DataSet();
    const QStringList order{"8", "2", "3", "4", "5", "6", "7", "1"};
    EXPECT_EQ(keys(ds, QStringLiteral("PERIODE_ID")), order);
    periods.SetEditable(true);
    GoTo(ds, QStringLiteral("PERIODE_ID"), QStringLiteral("4"));
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAVN"))->SetAsString(QStringLiteral("Mellomkrigstida"));
    periods.Save();
    periods.Refresh();
    EXPECT_EQ(keys(ds, QStringLiteral("PERIODE_ID")), order);
    // and so do the rows a search finds
    periods.Search(nullptr);
    EXPECT_EQ(keys(ds, QStringLiteral("PERIODE_ID")), order);

    // the peoples have no order column: by their key
    TQivReferanseTabell peoples(Controller(), Table(104), Services);
    peoples.Open();
    const QStringList before = keys(peoples.DataSet(), QStringLiteral("FOLKEGRUPPE_ID"));
    ASSERT_GE(before.size(), 3);
    QStringList sorted = before;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(before, sorted);
    peoples.SetEditable(true);
    GoTo(peoples.DataSet(), QStringLiteral("FOLKEGRUPPE_ID"), before.first());
    const QString name = peoples.DataSet()->FieldByName(QStringLiteral("NAVN"))->AsString();
    peoples.DataSet()->Edit();
    peoples.DataSet()->FieldByName(QStringLiteral("NAVN"))->SetAsString(name + QStringLiteral(" (endra)"));
    peoples.Save();
    peoples.Refresh();
    EXPECT_EQ(keys(peoples.DataSet(), QStringLiteral("FOLKEGRUPPE_ID")), before);
    peoples.Search(nullptr);
    EXPECT_EQ(keys(peoples.DataSet(), QStringLiteral("FOLKEGRUPPE_ID")), before);
    GoTo(peoples.DataSet(), QStringLiteral("FOLKEGRUPPE_ID"), before.first());
    peoples.DataSet()->Edit();
    peoples.DataSet()->FieldByName(QStringLiteral("NAVN"))->SetAsString(name);
    peoples.Save();
}

namespace {

// The reference editor of the peoples as a user has it: shown, active, its grid focused.
class ReferenceTableTypingTest : public ReferenceTableTest {
protected:
    void SetUp() override
    {
        ReferenceTableTest::SetUp();
        QivRef<IQivBrowseTableArguments> arguments = std::make_shared<TQivBrowseTableArguments>(Table(104), Services);
        form = TfrmReferanseTabellRedigering::BrowseTable(Controller(), arguments);
        ASSERT_TRUE(form);
        form->window()->resize(980, 560);
        form->window()->show();
        form->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->window()));
        form->grid1->View()->setFocus();
        ds = form->Editor()->DataSet();
        view = form->grid1->View();
        model = form->grid1->Model();
        nameColumn = form->grid1->ColumnIndexOfField(QStringLiteral("NAVN"));
        owcColumn = form->grid1->ColumnIndexOfField(QStringLiteral("OWC"));
    }
    void TearDown() override
    {
        if (form) {
            form->Editor()->Undo();
            form->window()->close();
        }
        ReferenceTableTest::TearDown();
    }
    // Ctrl+N, as the user presses it in the grid.
    void NewRow()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return ds->State() == dsInsert; }));
    }
    QLineEdit* CellEditor() { return qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex())); }
    // Types into the focused cell: the first key opens its editor.
    void Type(const QString& AText)
    {
        QTest::keyClick(view, AText.at(0).toLatin1());
        ASSERT_TRUE(CellEditor());
        QTest::keyClicks(CellEditor(), AText.mid(1));
    }
    // The people's name as another session sees it.
    QString Saved(qint64 AKey)
    {
        return NewServices()->SelectString(
            QStringLiteral("select navn from qiv_felles.folkegruppe where folkegruppe_id = %1").arg(AKey),
            QStringLiteral("<ingen rad>"));
    }
    QString Cell(int ARow, int AColumn) { return model->index(ARow, AColumn).data().toString(); }

    TfrmReferanseTabellRedigering* form = nullptr;
    TOracleDataSet* ds = nullptr;
    QTreeView* view = nullptr;
    TQivGridModel* model = nullptr;
    int nameColumn = -1, owcColumn = -1;
};

} // namespace

TEST_F(ReferenceTableTypingTest, ANewRowIsTypedIntoTheGridSavedAndSeenByAnotherSession)
{
    const int rows = model->rowCount();
    NewRow();
    // Editing is on; the new row stands after the rows, with its key from the sequence, focused
    // at the name.
    EXPECT_TRUE(form->btnEnableEditMode->isChecked());
    ASSERT_EQ(model->rowCount(), rows + 1);
    EXPECT_EQ(view->currentIndex(), model->index(rows, nameColumn));
    const qint64 key = ds->FieldByName(QStringLiteral("FOLKEGRUPPE_ID"))->AsInteger();
    EXPECT_GE(key, 1000);
    EXPECT_EQ(Cell(rows, form->grid1->ColumnIndexOfField(QStringLiteral("FOLKEGRUPPE_ID"))), QString::number(key));
    EXPECT_TRUE(form->acLagre->isEnabled());
    Type(QStringLiteral("Lulesamer"));
    Screenshot(form->window(), QStringLiteral("referansetabell-ny-rad"));

    // Ctrl+S saves it, the name still in its cell: another session sees it; the row stays shown.
    QTest::keyClick(CellEditor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_FALSE(form->Editor()->HasPendingChanges());
    EXPECT_FALSE(form->acLagre->isEnabled());
    EXPECT_EQ(Saved(key), QStringLiteral("Lulesamer"));
    ASSERT_EQ(model->rowCount(), rows + 1);
    EXPECT_EQ(Cell(rows, nameColumn), QStringLiteral("Lulesamer"));
}

TEST_F(ReferenceTableTypingTest, ARefusedSaveKeepsTheRowAndItsValuesCancelRemovesIt)
{
    const int rows = model->rowCount();
    NewRow();
    const qint64 key = ds->FieldByName(QStringLiteral("FOLKEGRUPPE_ID"))->AsInteger();
    // Only the code typed: the name is required.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->currentIndex(), model->index(rows, owcColumn));
    Type(QStringLiteral("SMI"));
    form->acLagre->trigger();
    ASSERT_TRUE(WaitFor([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages(), QStringList(QStringLiteral("Raden er ikke lagret.\n\nFeltet 'Navn' må ha en verdi\n\n"
                                                     "Rett opp raden, eller trykk Esc for å angre den.")));
    Screenshot(form->window(), QStringLiteral("referansetabell-avvist"));
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(view->currentIndex(), model->index(rows, nameColumn));
    EXPECT_EQ(Cell(rows, owcColumn), QStringLiteral("SMI"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("FOLKEGRUPPE_ID"))->AsInteger(), key);
    EXPECT_EQ(Saved(key), QStringLiteral("<ingen rad>"));

    // Escape takes the new row away; nothing was written.
    user->Clear();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(model->rowCount(), rows);
    EXPECT_EQ(Saved(key), QStringLiteral("<ingen rad>"));

    // So does "Angre", with a name typed.
    NewRow();
    const qint64 second = ds->FieldByName(QStringLiteral("FOLKEGRUPPE_ID"))->AsInteger();
    Type(QStringLiteral("Skal ikke lagres"));
    form->acAngre->trigger();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(model->rowCount(), rows);
    EXPECT_EQ(Saved(second), QStringLiteral("<ingen rad>"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// The navigators as the user presses them: steps, a cancelled edit, a row another session added
// shown by a refresh, and a deletion asked first, kept until "Lagre".
TEST_F(ReferenceTableTypingTest, TheNavigatorsStepCancelRefreshAndDelete)
{
    // Reading only: the rows can be stepped through, not changed.
    view->setCurrentIndex(model->index(0, nameColumn));
    EXPECT_FALSE(form->nvDelete->isEnabled());
    EXPECT_FALSE(form->nvInsert->isEnabled());
    EXPECT_FALSE(form->nvPrior->isEnabled());
    ASSERT_TRUE(form->nvNext->isEnabled());
    form->nvNext->trigger();
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_EQ(ds->RecNo(), 1);
    form->nvPrior->trigger();
    EXPECT_EQ(ds->RecNo(), 0);

    // An edit cancelled: the value it had.
    form->btnEnableEditMode->click();
    ASSERT_TRUE(form->nvDelete->isEnabled());
    const QString first = Cell(0, nameColumn);
    view->setFocus();
    Type(QStringLiteral("Skal ikke bli"));
    form->grid1->CommitCellEdit();
    EXPECT_TRUE(form->nvCancel->isEnabled());
    form->nvCancel->trigger();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Cell(0, nameColumn), first);

    // A row another session saved comes with a refresh.
    const int rows = model->rowCount();
    KolvaneTest::AdminExec(QStringLiteral("insert into qiv_felles.folkegruppe (folkegruppe_id, navn) values (990, 'Skal slettes')"));
    form->nvRefresh->trigger();
    ASSERT_EQ(model->rowCount(), rows + 1);
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (Cell(r, nameColumn) == QStringLiteral("Skal slettes"))
            row = r;
    ASSERT_GE(row, 0);
    view->setCurrentIndex(model->index(row, nameColumn));

    // Deleting asks first, naming the row; "Avbryt" keeps it.
    user->AnswerButton(QivButton::Cancel);
    form->nvDelete->trigger();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(), QivDeleteRowQuestion.arg(QStringLiteral("990 | Skal slettes")));
    EXPECT_EQ(model->rowCount(), rows + 1);
    EXPECT_FALSE(form->acLagre->isEnabled());
    // "Slett": gone from the grid, and from the table once saved.
    user->AnswerButton(QivDeleteButton);
    form->nvDelete->trigger();
    EXPECT_EQ(model->rowCount(), rows);
    EXPECT_TRUE(form->acLagre->isEnabled());
    EXPECT_EQ(Saved(990), QStringLiteral("Skal slettes")) << "not before Lagre";
    form->acLagre->trigger();
    EXPECT_EQ(Saved(990), QStringLiteral("<ingen rad>"));
    EXPECT_EQ(messages().size(), 2) << messages().join(u'|').toStdString();
    Screenshot(form->window(), QStringLiteral("referansetabell-navigator"));
}

// A deletion the server refuses: the message says why in the user's words and gives the
// server's; the row and the changes before it stay.
TEST_F(ReferenceTableTest, ADeletionTheServerRefusesSaysWhyAndKeepsEverything)
{
    const QString used = KolvaneTest::AdminSelect(QStringLiteral("select min(folkegruppe_id) from foto_solgran.fotoark_folkegruppe"));
    ASSERT_FALSE(used.isEmpty());
    KolvaneTest::AdminExec(QStringLiteral("insert into qiv_felles.folkegruppe (folkegruppe_id, navn) values (991, 'Ubrukt')"));
    struct Case {
        const char* what;
        const char* user;
        QString key;
        QString text;
        QString serverText;
    } cases[] = {
        {"a user without the right", "kolvane_norole", QStringLiteral("991"),
         QivDeleteRefusedText.arg(Table(104)->DisplayName()), QStringLiteral("ORA-01031")},
        {"a row other data point at", "kolvane", used, QivDeleteRowInUseText, QStringLiteral("ORA-02292")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = std::make_unique<TOracleSession>();
        const auto logon = KolvaneTest::User(QString::fromLatin1(c.user));
        session->SetLogonUsername(logon.user);
        session->SetLogonPassword(logon.password);
        session->SetLogonDatabase(logon.database);
        session->LogOn();
        auto services = std::make_shared<TQIVDOADBServices>(session.get(), false);
        TQivReferanseTabell editor(Controller(), Table(104), services);
        editor.Open();
        editor.SetEditable(true);
        TOracleDataSet* ds = editor.DataSet();
        const int rows = ds->RecordCount();
        GoTo(ds, QStringLiteral("FOLKEGRUPPE_ID"), c.key);
        user->AnswerButton(QivDeleteButton);
        try {
            editor.DeleteCurrentRow();
            ADD_FAILURE() << "deleted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(c.text + QStringLiteral("\n\n"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.serverText)) << e.Message().toStdString();
        }
        // The question named the row by its values, its key first.
        ASSERT_FALSE(user->MessageTexts().isEmpty());
        EXPECT_TRUE(user->MessageTexts().first().startsWith(QStringLiteral("Vil du slette raden «") + c.key + QStringLiteral(" | ")))
            << user->MessageTexts().first().toStdString();
        EXPECT_EQ(ds->RecordCount(), rows);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("FOLKEGRUPPE_ID"))->AsString(), c.key);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from qiv_felles.folkegruppe where folkegruppe_id = ") + c.key), 1);
        // The session goes on: a later statement works.
        EXPECT_NO_THROW(editor.Refresh());
        services.reset();
        user->Clear();
    }
}

TEST_F(ReferenceTableTest, SearchesWithTheConstraintsOfTheInspector)
{
    TQivReferanseTabell editor(Controller(), Table(104), Services);
    editor.Open();
    editor.Search(nullptr);
    EXPECT_TRUE(editor.LastSQL().contains(QStringLiteral("ROWID"), Qt::CaseInsensitive));
    editor.DataSet()->Last();
    EXPECT_EQ(editor.DataSet()->RecordCount(), Count(QStringLiteral("select count(*) from qiv_felles.folkegruppe")));

    TQivVerticalGrid grid;
    auto inspector = std::make_shared<TQivQueryInspector>(Controller()->GetDBServices());
    inspector->SetInspector(&grid);
    inspector->LoadSearchTreeLayout(editor.SearchTree());
    const QString first = KolvaneTest::AdminSelect(QStringLiteral("select navn from qiv_felles.folkegruppe order by 1 limit 1"));
    inspector->FindRowByNodeAndField(editor.QueryBuilder()->GetRootNode(),
                                     Table(104)->FieldByName(QStringLiteral("NAVN")), true)
        ->SetSearchText(u'"' + first + u'"');
    editor.Search(inspector);
    editor.DataSet()->Last();
    EXPECT_EQ(editor.DataSet()->RecordCount(), 1);
    EXPECT_EQ(editor.DataSet()->FieldByName(QStringLiteral("NAVN"))->AsString(), first);
    inspector->SetInspector(nullptr);
}

namespace {

// The places with a lookup of their parent place, so that the editor's inspector has a row of
// every kind: free text, numbers, a pick list, a lookup and the parent place's own fields.
class ReferenceTableInspectorTest : public ReferenceTableTest {
protected:
    void SetUp() override
    {
        KolvaneTest::AdminExec(QStringLiteral(
            "UPDATE qiv_metadata.skjema__felt SET popup_type = 1, display_navn = 'Overordnet sted', popup_query = "
            "'SELECT STED_ID ID, LOKALITET TEKST FROM FOTO_SOLGRAN.STED WHERE STED_ID IN "
            "(SELECT OVER_STED_ID FROM FOTO_SOLGRAN.STED) ORDER BY 2' WHERE tabell_id = 103 AND navn = 'OVER_STED_ID'"));
        ReferenceTableTest::SetUp();
    }
    // The inspector row of the field, on the root node or on the parent place's node.
    static TQIV_dxInspectorTextRow* RowOf(TfrmReferanseTabellRedigering* AForm, const QString& AField, bool AOfParent = false)
    {
        const QivRef<IQivTableNode> root = AForm->Editor()->QueryBuilder()->GetRootNode();
        for (TQivVerticalGridRow* r : AForm->searchInspector->AllRows())
            if (auto* row = dynamic_cast<TQIV_dxInspectorTextRow*>(r))
                if (row->GetNodeField()->GetField()->FieldName() == AField &&
                    (row->GetNodeField()->GetTableNode() == root) != AOfParent)
                    return row;
        return nullptr;
    }
    // The keys of the rows the editor shows.
    static QStringList Keys(TfrmReferanseTabellRedigering* AForm)
    {
        QStringList keys;
        TOracleDataSet* ds = AForm->Editor()->DataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            keys << ds->FieldByName(QStringLiteral("STED_ID"))->AsString();
        keys.sort();
        return keys;
    }
    QStringList AdminKeys(const QString& AWhere) const
    {
        QStringList keys = KolvaneTest::AdminSelect(
                               QStringLiteral("select string_agg(sted_id::text, ',') from foto_solgran.sted where ") + AWhere)
                               .split(u',', Qt::SkipEmptyParts);
        keys.sort();
        return keys;
    }
};

} // namespace

TEST_F(ReferenceTableInspectorTest, TheInspectorOfTheWholeSearchTreeNarrowsTheRows)
{
    QivRef<IQivBrowseTableArguments> arguments = std::make_shared<TQivBrowseTableArguments>(Table(103), Services);
    TfrmReferanseTabellRedigering* form = TfrmReferanseTabellRedigering::BrowseTable(Controller(), arguments);
    ASSERT_TRUE(form);
    const QStringList all = AdminKeys(QStringLiteral("true"));
    EXPECT_EQ(Keys(form), all);

    // The rows of the table's own fields and a group of the parent place's; the primary search
    // field is ready for typing.
    TQIV_dxInspectorTextRow* farm = RowOf(form, QStringLiteral("GAARDSNAVN"));
    ASSERT_TRUE(farm);
    ASSERT_TRUE(WaitFor([&] { return form->searchInspector->FocusedRow() == farm && form->searchInspector->OpenEditor(); }));
    QStringList categories;
    for (TQivVerticalGridRow* r : form->searchInspector->AllRows())
        if (QIV_IsInspectorCategoryRow(r))
            categories << QIV_GetInspectorRowCaption(r);
    EXPECT_EQ(categories.value(0), QStringLiteral("Overordnet sted"));
    ASSERT_TRUE(RowOf(form, QStringLiteral("KOMMUNE"), true));

    // Free text typed where the editor stands, searched with F5.
    auto* edit = qobject_cast<QLineEdit*>(form->searchInspector->OpenEditor());
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, QStringLiteral("Bjerke"));
    form->acExecuteSearch->trigger();
    EXPECT_EQ(Keys(form), AdminKeys(QStringLiteral("gaardsnavn = 'Bjerke'")));
    EXPECT_TRUE(form->Editor()->LastSQL().startsWith(QStringLiteral("SELECT STED.ROWID"), Qt::CaseInsensitive))
        << form->Editor()->LastSQL().toStdString();

    // A pick list of the counties, free text allowed.
    form->acClearSearchValues->trigger();
    TQIV_dxInspectorTextRow* county = RowOf(form, QStringLiteral("FYLKE"));
    form->searchInspector->FocusRow(county);
    ASSERT_TRUE(WaitFor([&] { return qobject_cast<QComboBox*>(form->searchInspector->OpenEditor()); }));
    auto* combo = qobject_cast<QComboBox*>(form->searchInspector->OpenEditor());
    EXPECT_TRUE(combo->isEditable());
    EXPECT_GE(combo->findText(QStringLiteral("Telemark")), 0);
    combo->setEditText(QStringLiteral("Telemark"));
    form->acExecuteSearch->trigger();
    EXPECT_EQ(Keys(form), AdminKeys(QStringLiteral("fylke = 'Telemark'")));
    EXPECT_FALSE(Keys(form).isEmpty());

    // A lookup: the parent place chosen by its name, searched by its key.
    form->acClearSearchValues->trigger();
    auto* parent = dynamic_cast<TQIV_dxInspectorTextPickRow_LookupPick*>(RowOf(form, QStringLiteral("OVER_STED_ID")));
    ASSERT_TRUE(parent);
    form->searchInspector->FocusRow(parent);
    ASSERT_TRUE(WaitFor([&] { return qobject_cast<QComboBox*>(form->searchInspector->OpenEditor()); }));
    combo = qobject_cast<QComboBox*>(form->searchInspector->OpenEditor());
    EXPECT_FALSE(combo->isEditable());
    const QString maihaugen = KolvaneTest::AdminSelect(QStringLiteral("select lokalitet from foto_solgran.sted where sted_id = 1"));
    const int index = combo->findText(maihaugen);
    ASSERT_GT(index, 0);
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
    form->acExecuteSearch->trigger();
    EXPECT_EQ(Keys(form), AdminKeys(QStringLiteral("over_sted_id = 1")));
    EXPECT_EQ(Keys(form).size(), 2);
    // The search gives the fields in an order of its own: the grid still shows each value under
    // its own column.
    const int keyColumn = form->grid1->ColumnIndexOfField(QStringLiteral("STED_ID"));
    QStringList gridKeys;
    for (int row = 0; row < form->grid1->Model()->rowCount(); ++row)
        gridKeys << form->grid1->Model()->index(row, keyColumn).data(QivGridRole::Value).toString();
    gridKeys.sort();
    EXPECT_EQ(gridKeys, Keys(form));
    Screenshot(form->window(), QStringLiteral("referansetabell-sok"));

    // A field of the parent place.
    form->acClearSearchValues->trigger();
    RowOf(form, QStringLiteral("KOMMUNE"), true)->SetSearchText(QStringLiteral("Lom"));
    form->acExecuteSearch->trigger();
    EXPECT_EQ(Keys(form), AdminKeys(QStringLiteral("over_sted_id in (select sted_id from foto_solgran.sted where kommune = 'Lom')")));
    const QStringList shown = Keys(form);
    ASSERT_FALSE(shown.isEmpty());

    // A value the field cannot hold is refused at its row with the reason, and nothing is searched.
    user->Clear();
    TQIV_dxInspectorTextRow* key = RowOf(form, QStringLiteral("STED_ID"));
    form->searchInspector->FocusRow(key);
    ASSERT_TRUE(WaitFor([&] { return qobject_cast<QLineEdit*>(form->searchInspector->OpenEditor()); }));
    QTest::keyClicks(form->searchInspector->OpenEditor(), QStringLiteral("tolv"));
    form->acExecuteSearch->trigger();
    EXPECT_EQ(messages(), QStringList(QStringLiteral("Søkeverdien \"tolv\" er ikke et tall. Feltet Sted Id kan bare søkes "
                                                     "med tall (desimaltall skrives med komma eller punktum).")));
    EXPECT_EQ(Keys(form), shown);
    ASSERT_TRUE(WaitFor([&] { return qobject_cast<QLineEdit*>(form->searchInspector->OpenEditor()); }));
    EXPECT_EQ(form->searchInspector->FocusedRow(), key);
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->searchInspector->OpenEditor())->text(), QStringLiteral("tolv"));

    // "Blank søk" drops the refused text with the other values, without another word; the
    // emptied search shows every row again.
    form->acClearSearchValues->trigger();
    EXPECT_FALSE(form->searchInspector->IsEditing());
    EXPECT_EQ(key->GetSearchText(), QString());
    form->acExecuteSearch->trigger();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(Keys(form), all);
    form->window()->close();
}

TEST_F(ReferenceTableTest, MergeMovesEveryReferenceToTheDestination)
{
    // Three places of our own, used by cards (the demo's places stay as the other tests know them),
    // and a table of our own that points at objects by table id and object id, registered with the merge.
    KolvaneTest::AdminExec(QStringLiteral(
        "insert into foto_solgran.sted (sted_id, lokalitet) values (9003, 'Samlestad'), (9004, 'Dublett'), (9005, 'Dublett 2');"
        "insert into foto_solgran.fotoark_sted (fotoark_id, sted_id) values (1, 9004), (2, 9004), (2, 9005), (3, 9003);"
        "create table kolvane.mine_merknader (tabell_id integer, objekt_id integer, tekst text, primary key (tabell_id, objekt_id));"
        "grant all on kolvane.mine_merknader to public;"
        "insert into kolvane.mine_merknader values (103, 9004, 'taper'), (103, 9003, 'vinner'), (103, 9005, 'taper 2'), (101, 9004, 'annen tabell');"
        "insert into metoder.objektreferanse values ('kolvane.mine_merknader', 'tabell_id', 'objekt_id');"
        "insert into lister.listedata (liste_id, tabell_id, objekt_id) "
        "  select min(liste_id), 103, 9004 from lister.liste where snarvegtype is null;"));
    const int cardsBefore = Count(QStringLiteral("select count(distinct fotoark_id) from foto_solgran.fotoark_sted where sted_id in (9003, 9004, 9005)"));
    ASSERT_GT(Count(QStringLiteral("select count(*) from foto_solgran.fotoark_sted where sted_id = 9004")), 0);

    TQivReferanseTabell editor(Controller(), Table(103), Services);
    editor.Open();
    try {
        editor.Merge({QStringLiteral("9004")});
        ADD_FAILURE() << "no destination chosen";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivChooseDestinationFirstText);
    }
    GoTo(editor.DataSet(), QStringLiteral("STED_ID"), QStringLiteral("9003"));
    const QString text = editor.UseCurrentRowAsDestination();
    EXPECT_TRUE(text.startsWith(QStringLiteral("9003 | ")) || text.contains(QStringLiteral(" | "))) << text.toStdString();
    EXPECT_EQ(editor.DestinationID().toString(), QStringLiteral("9003"));

    // No: nothing happens.
    user->AnswerButton(QivButton::No);
    editor.Merge({QStringLiteral("9003"), QStringLiteral("9004"), QStringLiteral("9005")});
    EXPECT_EQ(Count(QStringLiteral("select count(*) from foto_solgran.sted where sted_id in (9004, 9005)")), 2);

    user->AnswerButton(QivButton::Yes);
    editor.Merge({QStringLiteral("9003"), QStringLiteral("9004"), QStringLiteral("9005")});
    Services->Commit();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from foto_solgran.sted where sted_id in (9004, 9005)")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from foto_solgran.sted where sted_id = 9003")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from foto_solgran.fotoark_sted where sted_id in (9004, 9005)")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(distinct fotoark_id) from foto_solgran.fotoark_sted where sted_id = 9003")),
              cardsBefore);
    // The saved list and our own table point at the destination; a reference that would be
    // there twice went, another table's object stays as it was.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from lister.listedata where tabell_id = 103 and objekt_id = 9004")), 0);
    EXPECT_GE(Count(QStringLiteral("select count(*) from lister.listedata where tabell_id = 103 and objekt_id = 9003")), 1);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "select string_agg(tabell_id || ':' || objekt_id, ',' order by tabell_id, objekt_id) from kolvane.mine_merknader")),
              QStringLiteral("101:9004,103:9003"));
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
    TScopedFakeInteraction user;
    QivRef<IQIVObjectSelector> selector = Table(104)->CreateObjectSelector(Services);
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2")};
    user->AnswerForm<TQivObjectChooserRequest>([&](TQivObjectChooserRequest& r) {
        TfrmReferanseTabellRedigering* form = r.Form;
        EXPECT_TRUE(form->IsChooser());
        EXPECT_TRUE(form->isWindow());
        EXPECT_FALSE(form->pnlOkCancel->isHidden());
        EXPECT_TRUE(form->btnOK->isEnabled());
        Mark(form->grid1, QStringLiteral("FOLKEGRUPPE_ID"), keys);
        form->btnOK->click();
        return form->Accepted();
    });
    ASSERT_TRUE(selector->Execute());
    QStringList chosen = *selector->GetResultIDs();
    chosen.sort();
    EXPECT_EQ(chosen, keys);

    // Avbryt: False, nothing added.
    user->AnswerForm<TQivObjectChooserRequest>([&](TQivObjectChooserRequest& r) {
        Mark(r.Form->grid1, QStringLiteral("FOLKEGRUPPE_ID"), {QStringLiteral("3")});
        r.Form->btnAvbryt->click();
        return r.Form->Accepted();
    });
    EXPECT_FALSE(selector->Execute());
    EXPECT_EQ(selector->GetResultIDs()->size(), 2);
    EXPECT_EQ(user->Unanswered(), 0);
}

// The chooser shown for real: the window is modal while it is up, and OK ends the wait with the
// rows marked.
TEST_F(ReferenceTableTest, TheChooserWindowIsModalUntilOK)
{
    TScopedFakeInteraction user;
    user->ShowForms<TQivObjectChooserRequest>();
    QivRef<IQIVObjectSelector> selector = Table(104)->CreateObjectSelector(Services);
    bool modal = false;
    // Works the chooser once it stands as the modal window.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* form = qobject_cast<TfrmReferanseTabellRedigering*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        driver.stop();
        modal = form->pnlOkCancel->isVisible();
        Mark(form->grid1, QStringLiteral("FOLKEGRUPPE_ID"), {QStringLiteral("3")});
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    driver.start(10);
    ASSERT_TRUE(selector->Execute());
    EXPECT_TRUE(modal);
    EXPECT_EQ(*selector->GetResultIDs(), QStringList{QStringLiteral("3")});
}

TEST_F(ReferenceTableTest, ChooserRefusesATableWithoutAKeyOfOneField)
{
    TScopedFakeInteraction user;
    QivRef<IQIVObjectSelector> selector = Table(105)->CreateObjectSelector(Services);
    QString shown;
    user->AnswerForm<TQivObjectChooserRequest>([&](TQivObjectChooserRequest& r) {
        EXPECT_FALSE(r.Form->btnOK->isEnabled());
        shown = r.Form->lblChooser->text();
        r.Form->btnOK->click(); // disabled: nothing
        EXPECT_FALSE(r.Form->Accepted());
        r.Form->btnAvbryt->click();
        return r.Form->Accepted();
    });
    EXPECT_FALSE(selector->Execute());
    EXPECT_TRUE(shown.contains(QStringLiteral("ingen primærnøkkel med nøyaktig ett felt"))) << shown.toStdString();
    EXPECT_TRUE(selector->GetResultIDs()->isEmpty());
}

TEST_F(ReferenceTableTest, ADragOfMarkedRowsCarriesTheirKeysOfTheTable)
{
    QivRef<IQivBrowseTableArguments> arguments = std::make_shared<TQivBrowseTableArguments>(Table(104), Services);
    TfrmReferanseTabellRedigering* form = TfrmReferanseTabellRedigering::BrowseTable(Controller(), arguments);
    ASSERT_TRUE(form);
    QTreeView* view = form->grid1->View();
    QWidget* viewport = view->viewport();
    auto send = [&](QEvent::Type AType, const QPoint& AAt, Qt::MouseButtons AButtons) {
        const Qt::MouseButton button = AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(AType, AAt, viewport->mapToGlobal(AAt), button, AButtons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    struct TDragSeen {
        QPointer<TQivTableObjectsDragObject> Object;
        QStringList IDs;
        TQivMetaData_Table* Table = nullptr;
        bool Current = false;
        bool Carried = false;
    };
    QList<TDragSeen> drags;
    QObject::connect(form, &TfrmReferanseTabellRedigering::DragStarted, form, [&](TQivTableObjectsDragObject* ADrag) {
        // What a drop target finds in the drag while it runs.
        auto* qdrag = view->findChild<QDrag*>();
        drags << TDragSeen{ADrag, ADrag->ObjectIDs(), ADrag->SourceTable(), TQivDragControlObject::Current() == ADrag,
                           qdrag && TQivDragMimeData::SourceOf(qdrag->mimeData()) == ADrag};
    });

    // Two rows marked; the press on one of them keeps both, and a move shorter than the drag
    // distance neither drags nor changes the marks.
    const QStringList marked{QStringLiteral("2"), QStringLiteral("5")};
    Mark(form->grid1, QStringLiteral("FOLKEGRUPPE_ID"), marked);
    QModelIndex second;
    for (int row = 0; row < form->grid1->Model()->rowCount(); ++row)
        if (form->grid1->Model()->index(row, 0).data(QivGridRole::Value).toString() == QStringLiteral("5"))
            second = form->grid1->Model()->index(row, 0);
    ASSERT_TRUE(second.isValid());
    const QPoint at = view->visualRect(second).center();
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(1, 0), Qt::LeftButton);
    EXPECT_TRUE(drags.isEmpty());
    EXPECT_EQ(form->SelectedIDs(), marked);

    // Past the drag distance: the marked rows are dragged, as the table's objects.
    send(QEvent::MouseMove, at + QPoint(0, QApplication::startDragDistance() + 2), Qt::LeftButton);
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags[0].IDs, marked);
    EXPECT_EQ(drags[0].Table, Table(104));
    EXPECT_TRUE(drags[0].Current);
    EXPECT_TRUE(drags[0].Carried) << "the drag carries the drag object to its target";
    // The drag over, its object went with it. The release that ended it (handed back to the
    // grid where the drop was, here below the rows) leaves the marks as they were.
    EXPECT_FALSE(drags[0].Object);
    EXPECT_EQ(TQivDragControlObject::Current(), nullptr);
    const QPoint below(at.x(), viewport->height() - 2);
    ASSERT_FALSE(view->indexAt(below).isValid());
    send(QEvent::MouseButtonRelease, below, Qt::NoButton);
    EXPECT_EQ(form->SelectedIDs(), marked);
    EXPECT_EQ(drags.size(), 1);

    // A move without a button, and a press below the last row, start nothing.
    send(QEvent::MouseMove, at + QPoint(0, 3 * QApplication::startDragDistance()), Qt::NoButton);
    send(QEvent::MouseButtonPress, below, Qt::LeftButton);
    send(QEvent::MouseMove, below - QPoint(0, 3 * QApplication::startDragDistance()), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, below, Qt::NoButton);
    EXPECT_EQ(drags.size(), 1);
    form->window()->close();
}
