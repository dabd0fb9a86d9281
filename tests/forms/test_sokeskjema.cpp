// The search form on the demo museum: searches with values at two levels of the search tree and
// with "Vis alle", the first rows of a million photo cards while the rest are not fetched, "Stopp"
// and the refusal of a second search, saved lists of every kind, the viewer that follows the
// focused row and steps through the result, "Tell poster", inserts through the browser, a query
// dragged to another form, and a form that stays usable whatever becomes of a search.
#include "SearchFormTestSupport.h"

#include "basis/widgets/L1misc.h"
#include "basis/QIV_DatasetThread.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressGrid.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "support/PaintCounter.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "platform/oracle/OracleDataSet.h"

#include <QBackingStore>
#include <QDropEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QTest>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidgetItemIterator>

namespace {

// The ids an admin query selects, as a sorted set.
QStringList AdminIds(const QString& ASQL)
{
    const QString joined = KolvaneTest::AdminSelect(QStringLiteral("select string_agg(id::text, ',' order by id) from (") +
                                                    ASQL + QStringLiteral(") q(id)"));
    return joined.isEmpty() ? QStringList() : joined.split(u',');
}

QStringList SortedUnique(QStringList AIds)
{
    std::sort(AIds.begin(), AIds.end(), [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
    AIds.removeDuplicates();
    return AIds;
}

// Shows the search layout with that id ("..Fullt søketre.." is 0) as the user chooses it.
void ChooseSearchLayout(TfrmObjektRedigering* AForm, int AId)
{
    const int index = AForm->cboSearchLayout->findData(AId);
    ASSERT_GE(index, 0);
    AForm->cboSearchLayout->setCurrentIndex(index);
    Q_EMIT AForm->cboSearchLayout->activated(index);
}

void SetValue(TfrmObjektRedigering* AForm, const QString& AField, const QString& AValue, const QList<int>& APath = {})
{
    TQIV_dxInspectorTextRow* row = SearchRow(AForm, AField, APath);
    ASSERT_TRUE(row) << AField.toStdString();
    row->SetSearchText(AValue);
}

// Marks a field of a related table (reached from the root along the tables with these ids) as shown.
void ShowField(TfrmObjektRedigering* AForm, const QList<int>& APath, const QString& AField)
{
    TQivFieldLayoutEditor_DxTreeList* editor = AForm->FieldLayoutEditor();
    for (QTreeWidgetItemIterator it(AForm->treelistColumns); *it; ++it) {
        QivRef<IQivNodeField> field = editor->Mapping()->GetNodeField(*it);
        if (!field || field->GetField()->FieldName() != AField)
            continue;
        QList<int> path;
        for (QivRef<IQivTableNode> n = field->GetTableNode(); n && n->GetPrevNode(); n = n->GetPrevNode())
            path.prepend(n->GetTable()->ID());
        if (path == APath) {
            editor->SetIncludeInResult(*it, b3True);
            return;
        }
    }
    FAIL() << "no field " << AField.toStdString() << " below the path";
}

// Counts the mouse, wheel and key events that reach the widgets it watches.
class TEventCounter : public QObject {
public:
    void Watch(QWidget* AWidget) { AWidget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress: ++Count; break;
        default: break;
        }
        return false;
    }
    int Count = 0;
};

// Counts the times the widgets it watches are disabled.
class TEnabledWatch : public QObject {
public:
    void Watch(QWidget* AWidget) { AWidget->installEventFilter(this); }
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::EnabledChange && !static_cast<QWidget*>(AWatched)->isEnabled())
            ++Disabled;
        return false;
    }
    int Disabled = 0;
};

const QString kCardsWithGroup = QStringLiteral("select fotoark_id from foto_solgran.fotoark f where f.fotoark_id <= 40");

// Search values for the demo museum's own 3000 cards, by their keys: the million cards that a
// search of every card would find once a test before has added them are left out.
void ValuesForTheDemoCards(TfrmObjektRedigering* AForm)
{
    AForm->acClearSearchValues->trigger();
    ChooseSearchLayout(AForm, 0);
    SetValue(AForm, QStringLiteral("FOTOARK_ID"), QStringLiteral("1..3000"));
}

} // namespace

TEST_F(SearchFormTest, SearchWithValuesAtTwoLevelsOfTheTree)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    // The table's default search layout is shown; the full tree reaches the related tables.
    EXPECT_EQ(form->cboSearchLayout->currentText(), QStringLiteral("Enkelt søk"));
    EXPECT_EQ(form->cboSearchLayout->itemText(0), QStringLiteral("..Fullt søketre.."));
    EXPECT_EQ(form->cboLayout->currentText(), QStringLiteral("Standard"));
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("TITTEL"), QStringLiteral("%kyrkje%"));
    SetValue(form, QStringLiteral("KOMMUNE"), QStringLiteral("Lom"), {106, 103});
    Search(form);
    EXPECT_TRUE(form->LastSQL().contains(QStringLiteral("/*+FIRST_ROWS(25)*/")));
    const QStringList expected = AdminIds(QStringLiteral(
        "select distinct f.fotoark_id from foto_solgran.fotoark f join foto_solgran.fotoark_sted fs using (fotoark_id) "
        "join foto_solgran.sted s using (sted_id) where upper(f.tittel) like '%KYRKJE%' and upper(s.kommune) = 'LOM'"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(SortedUnique(Ids(form)), expected);
    EXPECT_EQ(Ids(form), SortedUnique(Ids(form))) << "sorted by the key, as the layout says";
    // The columns are the result layout's, with the metadata's captions.
    QStringList captions;
    for (int i = 0; i < form->Grid1->ColumnCount(); ++i)
        captions << form->Grid1->Column(i).Caption;
    EXPECT_TRUE(captions.contains(Table(101)->MustFindFieldByName(QStringLiteral("TITTEL"))->DisplayName()))
        << captions.join(u',').toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();

    // "Blank søk" empties the values: every card.
    form->acClearSearchValues->trigger();
    Search(form);
    EXPECT_EQ(Rows(form), 3000);
}

// A search form that opens has its first search value focused: what the user types goes there, and
// Tab goes on to the next value, down the tree.
TEST_F(SearchFormTest, TheFirstSearchValueHasTheFocusAndTabGoesDownTheTree)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QList<TQIV_dxInspectorTextRow*> values;
    for (TQivVerticalGridRow* r : form->cxInspector->AllRows())
        if (auto* row = dynamic_cast<TQIV_dxInspectorTextRow*>(r))
            values << row;
    ASSERT_GE(values.size(), 2);
    const auto editing = [&](TQivVerticalGridRow* ARow) {
        return form->cxInspector->FocusedRow() == ARow && form->cxInspector->OpenEditor() &&
               QApplication::focusWidget() == form->cxInspector->OpenEditor();
    };
    ASSERT_TRUE(WaitUntil([&] { return editing(values[0]); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("kyrkje"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([&] { return editing(values[1]); }));
    EXPECT_EQ(values[0]->GetSearchText(), QStringLiteral("kyrkje"));
}

// Every command of the search form is reached from the keyboard: the buttons lie on the Tab chain
// in reading order, and the display of the viewer below the grid has its menu entry and its key.
TEST_F(ViewerHostTest, EveryCommandIsReachedFromTheKeyboard)
{
    TfrmObjektRedigering* form = Open(101);
    THostedViewer* viewer = Hosted(form);
    ASSERT_TRUE(viewer);
    form->resize(900, 640);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));

    // Tab from the page control round the form: every button of the search page comes, the
    // search values, then the result.
    form->PageControl2->tabBar()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return form->PageControl2->tabBar()->hasFocus(); }));
    QList<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (reached.contains(focus) && focus == reached.first()))
            break;
        reached << focus;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    const auto at = [&](QWidget* AWidget) {
        for (int i = 0; i < reached.size(); ++i)
            if (reached[i] == AWidget || AWidget->isAncestorOf(reached[i]))
                return i;
        return -1;
    };
    QStringList names;
    for (QWidget* w : reached)
        names << w->metaObject()->className() + QStringLiteral(":") + w->objectName();
    SCOPED_TRACE(names.join(u' ').toStdString());
    QStringList buttons;
    for (QToolButton* button : form->tshTableView->findChildren<QToolButton*>())
        if (button->isVisibleTo(form) && button->isEnabled() && !form->tshKolonner->isAncestorOf(button) &&
            !form->tshSearchLayout->isAncestorOf(button)) {
            buttons << button->text();
            EXPECT_GE(at(button), 0) << button->text().toStdString() << " is not on the Tab chain";
        }
    EXPECT_TRUE(buttons.contains(QStringLiteral("Tabell og objekt sammen"))) << buttons.join(u'|').toStdString();
    EXPECT_LT(at(form->btnGroupMode), at(form->PageControl1));
    EXPECT_LT(at(form->PageControl1), at(form->cxInspector));
    EXPECT_LT(at(form->cxInspector), at(form->Grid1));

    // The viewer below the grid from the menu, and from its key.
    EXPECT_TRUE(form->mnuSok->actions().contains(form->acVisningsmodus));
    EXPECT_TRUE(form->mnuSok->actions().contains(form->acSwitchViews));
    EXPECT_EQ(form->acVisningsmodus->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(form->Visningsmodus(), vmKombinert);
    EXPECT_EQ(form->ViewerDock()->parentWidget(), form->pnlViewer);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(form->Visningsmodus(), vmSeparat);
}

TEST_F(SearchFormTest, VisAlleShowsTheRowsWithoutRelatedRowsToo)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("FOTOARK_ID"), QStringLiteral("1..40"));
    ShowField(form, {107, 104}, QStringLiteral("NAVN"));
    ASSERT_TRUE(form->chkUseOuterJoins->isChecked()) << "ticked by default";
    Search(form);
    EXPECT_EQ(SortedUnique(Ids(form)), AdminIds(kCardsWithGroup));
    form->chkUseOuterJoins->setChecked(false);
    Search(form);
    EXPECT_EQ(SortedUnique(Ids(form)),
              AdminIds(kCardsWithGroup + QStringLiteral(" and exists (select 1 from foto_solgran.fotoark_folkegruppe g "
                                                        "where g.fotoark_id = f.fotoark_id)")));
    EXPECT_EQ(Rows(form), 10);
}

// The picture field ticked in the result layout: its column shows each card's stamp picture, read
// off the GUI thread; a cell shows that its picture is coming, and that a file cannot be read.
TEST_F(SearchFormTest, ThePictureFieldOfTheResultLayoutShowsTheCardsStampPictures)
{
    // card 13 names a file of a directory that does not exist
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET frimerkebilde_bfile = "
                                          "qiv_support.bfilename('FOTO_FRIMERKE', 'SM_F0000013.jpg') WHERE fotoark_id = 13"));
    const auto restore = qScopeGuard([] {
        KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET frimerkebilde_bfile = NULL WHERE fotoark_id = 13"));
    });
    const QStringList stamped = AdminIds(QStringLiteral(
        "select f.fotoark_id from foto_solgran.fotoark f join qiv_felles.mediagruppe_enhet g using (mediagruppe_enhets_id) "
        "where f.fotoark_id <= 14 and g.frimerkebilde_bfile is not null"));
    ASSERT_GE(stamped.size(), 4) << "the test database's cards with stored media";
    ASSERT_FALSE(stamped.contains(QStringLiteral("13")));

    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("FOTOARK_ID"), QStringLiteral("1..14"));
    ShowField(form, {}, QStringLiteral("FRIMERKEBILDE"));
    Search(form);
    const int column = QivExpressGrid_GetColumnByFieldName(form->Grid1, QStringLiteral("FRIMERKEBILDE_BFILE"));
    ASSERT_GE(column, 0);
    EXPECT_EQ(form->Grid1->Column(column).Kind, gckImage);
    EXPECT_EQ(form->Grid1->Column(column).Caption, QStringLiteral("Frimerkebilde"));
    TQivGridModel* m = form->Grid1->Model();
    const QStringList ids = Ids(form);
    ASSERT_EQ(ids.size(), 14);
    const auto state = [&](int ARow) { return m->data(m->index(ARow, column), QivGridRole::PictureState).toInt(); };
    // the grid paints the cells as it shows them: their pictures are asked for then
    form->Grid1->View()->viewport()->repaint();
    ASSERT_TRUE(WaitUntil([&] {
        for (int row = 0; row < ids.size(); ++row)
            if (state(row) == gpsComing)
                return false;
        return true;
    }));
    for (int row = 0; row < ids.size(); ++row) {
        SCOPED_TRACE(ids[row].toStdString());
        const QModelIndex cell = m->index(row, column);
        const QImage picture = m->data(cell, QivGridRole::Image).value<QImage>();
        if (stamped.contains(ids[row])) {
            EXPECT_EQ(state(row), gpsShown);
            EXPECT_FALSE(picture.isNull());
        } else if (ids[row] == QLatin1String("13")) {
            EXPECT_EQ(state(row), gpsUnreadable);
            EXPECT_TRUE(picture.isNull());
            EXPECT_TRUE(m->data(cell, Qt::ToolTipRole).toString().contains(QStringLiteral("FOTO_FRIMERKE")))
                << m->data(cell, Qt::ToolTipRole).toString().toStdString();
        } else {
            EXPECT_EQ(state(row), gpsNone);
        }
    }
}

// The search on a million cards shows its first rows at once, with the rest not fetched.
TEST_F(SearchFormTest, MillionCardsShowTheirFirstRowsWithTheRestNotFetched)
{
    KolvaneTest::EnsureMillionPhotoCards();
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    SetValue(form, QStringLiteral("TITTEL"), QStringLiteral("%a%"));
    Search(form);
    EXPECT_TRUE(form->LastSQL().contains(QStringLiteral("/*+FIRST_ROWS(25)*/")));
    EXPECT_GT(form->Grid1->Model()->rowCount(), 0);
    EXPECT_LT(form->OracleDataSet1->RecordCount(), 1000) << "only the rows shown are fetched";
    EXPECT_FALSE(form->OracleDataSet1->AllFetched());
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("1"));
    // A card shown elsewhere is followed only among the rows fetched: one that is not among them
    // leaves the grid where it was and never fetches the rest.
    TQivGridModel* model = form->Grid1->Model();
    const int shown = model->rowCount();
    ASSERT_GT(shown, 2);
    const int key = form->OracleDataSet1->FieldByName(QStringLiteral("FOTOARK_ID"))->Index();
    const QString second = model->RecordValue(model->RecordOf(model->index(1, 0)), key).toString();
    EXPECT_TRUE(form->FollowViewedObject(second));
    EXPECT_EQ(form->GetCurrentID(), second);
    EXPECT_FALSE(form->FollowViewedObject(QStringLiteral("-1")));
    EXPECT_EQ(form->GetCurrentID(), second);
    EXPECT_EQ(model->rowCount(), shown);
    EXPECT_LT(form->OracleDataSet1->RecordCount(), 1000);
    // Scrolling on fetches more, as it goes.
    form->Grid1->Model()->fetchMore(QModelIndex());
    EXPECT_GT(form->Grid1->Model()->rowCount(), shown);
    EXPECT_FALSE(form->OracleDataSet1->AllFetched());
}

// "Stopp" at once after F5 stops the search even when its statement has not reached the server
// yet (its task still waits for its turn or is about to begin): the search does not run on.
TEST_F(ViewerHostTest, StoppAtOnceAfterF5StopsTheSearchBeforeItsStatementRuns)
{
    QStatusBar statusBar;
    L1ProgressBarStatusReporter()->SetStatusBar(&statusBar);
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ChooseSearchLayout(form, 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A search that would wait on the server until it is stopped.
        KolvaneTest::TableLock lock(QStringLiteral("qiv_felles.folkegruppe"));
        SetValue(form, QStringLiteral("NAVN"), QStringLiteral("%a%"), {107, 104});
        form->acExecuteSearch->trigger();
        ASSERT_TRUE(form->Searching());
        form->btnStopp->click();
        ASSERT_TRUE(WaitForSearch(form));
        EXPECT_EQ(form->SearchStatus(), QStringLiteral("Søket ble stoppet"));
        EXPECT_TRUE(form->Grid1->isEnabled());
    }
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// A search that waits on the server is stopped with "Stopp"; a second search meanwhile is
// refused; nothing on the GUI thread touches the dataset or its session while the search runs,
// and afterwards the form is usable.
TEST_F(ViewerHostTest, StoppEndsASlowSearchAndNothingRacesTheSearch)
{
    QStatusBar statusBar;
    L1ProgressBarStatusReporter()->SetStatusBar(&statusBar);
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ChooseSearchLayout(form, 0);
    Search(form);
    ASSERT_TRUE(WaitUntil([] { return gLog.Viewed.size() == 1; }));
    gLog.Viewed.clear();
    {
        // Another session holds the people groups, which the cards' search so far has not read:
        // a search with a group's name waits on the server until it is stopped.
        KolvaneTest::TableLock lock(QStringLiteral("qiv_felles.folkegruppe"));
        SetValue(form, QStringLiteral("NAVN"), QStringLiteral("%a%"), {107, 104});
        // The focus moves just before F5: its 100 ms timer runs out while the search runs.
        form->Grid1->View()->setCurrentIndex(form->Grid1->Model()->index(1, 0));
        form->acExecuteSearch->trigger();
        ASSERT_TRUE(form->Searching());
        TOracleSession* session = form->OracleDataSet1->Session();
        ASSERT_TRUE(WaitUntil([session] { return session->Executing(); }));
        // A search that takes a while greys what waits for it.
        ASSERT_TRUE(WaitUntil([form] { return !form->Grid1->isEnabled(); }));

        // Meanwhile the grid has let go of the dataset: painting and scrolling read nothing of it.
        EXPECT_EQ(form->Grid1->DataSet(), nullptr);
        for (int i = 0; i < 15; ++i) {
            TQivGridModel* model = form->Grid1->Model();
            EXPECT_EQ(model->rowCount(), 0);
            EXPECT_FALSE(model->canFetchMore(QModelIndex()));
            form->Grid1->View()->viewport()->repaint();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The viewer was not asked for the focused row's object while its session was busy.
        EXPECT_EQ(gLog.ViewedWhileSearching, 0);
        EXPECT_TRUE(gLog.Viewed.isEmpty());
        EXPECT_FALSE(form->Grid1->isEnabled());
        EXPECT_FALSE(form->cxInspector->isEnabled());
        EXPECT_TRUE(form->btnStopp->isEnabled());
        EXPECT_THROW(form->Browser()->GotoNextObject(false), Exception);
        EXPECT_THROW(Supports<IQivTableObjectIteratorProvider>(form->Browser())->GetObjectIterator(true), Exception);

        // F5 again: the message, and the running search goes on.
        form->acExecuteSearch->trigger();
        ASSERT_EQ(messages().size(), 1);
        EXPECT_EQ(messages().last(),
                  QStringLiteral("Du må vente til forrige søk har gjort seg ferdig før du kan starte et nytt søk."));
        EXPECT_TRUE(form->Searching());

        // "Stopp" breaks it: no error, the status bar says the search was stopped, and the form
        // is at rest again.
        form->btnStopp->click();
        ASSERT_TRUE(WaitForSearch(form));
    }
    EXPECT_EQ(messages().size(), 1) << messages().last().toStdString();
    EXPECT_EQ(form->SearchStatus(), QStringLiteral("Søket ble stoppet"));
    EXPECT_EQ(L1ProgressBarStatusReporter()->GetStatusText(), QStringLiteral("Søket ble stoppet"));
    EXPECT_FALSE(form->acTerminateQuery->isEnabled());
    EXPECT_TRUE(form->Grid1->isEnabled());
    EXPECT_TRUE(form->cxInspector->isEnabled());
    EXPECT_EQ(form->Grid1->DataSet(), form->OracleDataSet1);
    EXPECT_FALSE(form->HasPrimaryKeyField());
    EXPECT_EQ(gLog.ViewedWhileSearching, 0);

    // The form searches again; the status bar tells what it found.
    ValuesForTheDemoCards(form);
    Search(form);
    // The rows read so far, "Minst" while more are to come.
    EXPECT_EQ(form->SearchStatus(), QivSearchCountText(form->OracleDataSet1->RecordCount(),
                                                       form->OracleDataSet1->AllFetched()));
    EXPECT_EQ(Rows(form), 3000);
    EXPECT_EQ(messages().size(), 1);
    // A search that finds nothing says so.
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("NAVN"), QStringLiteral("Finnes ikke%"), {107, 104});
    Search(form);
    EXPECT_EQ(Rows(form), 0);
    EXPECT_EQ(form->SearchStatus(), QStringLiteral("Ingen treff"));
    EXPECT_EQ(L1ProgressBarStatusReporter()->GetStatusText(), QStringLiteral("Ingen treff"));
}

// A search greys only what must wait for its result, once it has run a while: the grid, the search
// values, the result and search layouts, the pages beside the table and the commands on the
// result. The rest of the window is neither disabled nor painted again, and everything is back
// when the search ends.
TEST_F(ViewerHostTest, ASearchDisablesOnlyWhatMustWaitForItsResult)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_TRUE(Hosted(form));
    ChooseSearchLayout(form, 0);
    Search(form);
    TPaintCounter untouched;
    QToolButton* clear = form->findChild<QToolButton*>(QStringLiteral("btnBlankSok"));
    ASSERT_TRUE(clear);
    const QList<QWidget*> rest = {form->Header1, form->lblLeftHeader, form->PageControl1->tabBar(), clear};
    const QList<QWidget*> waiting = {form->Grid1,        form->btnGroupMode,   form->cxInspector,
                                     form->tshKolonner,  form->tshSearchLayout, form->PageControl2->tabBar(),
                                     Hosted(form)};
    const QList<QAction*> onTheResult = {form->acCountDistinctObjects, form->acAdjustColumnsWidth, form->acSaveAllAsXLS,
                                         form->acSaveSelectedAsHTML,   form->acSwitchViews,        form->acVisningsmodus};
    {
        KolvaneTest::TableLock lock(QStringLiteral("qiv_felles.folkegruppe"));
        SetValue(form, QStringLiteral("NAVN"), QStringLiteral("%a%"), {107, 104});
        // The layouts and paints the value asked for are done.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        for (QWidget* w : rest)
            untouched.Watch(w);
        form->acExecuteSearch->trigger();
        ASSERT_TRUE(form->Searching());
        // The commands on the result are off at once.
        for (QAction* a : onTheResult)
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        TOracleSession* session = form->OracleDataSet1->Session();
        ASSERT_TRUE(WaitUntil([session] { return session->Executing(); }));
        ASSERT_TRUE(WaitUntil([form] { return !form->Grid1->isEnabled(); }));
        QCoreApplication::processEvents();
        for (QWidget* w : waiting)
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        for (QAction* a : onTheResult)
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        for (QWidget* w : rest)
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(form->btnStopp->isEnabled());
        EXPECT_TRUE(form->acClearSearchValues->isEnabled());
        form->btnStopp->click();
        ASSERT_TRUE(WaitForSearch(form));
    }
    Search(form);
    QCoreApplication::processEvents();
    EXPECT_EQ(untouched.Paints, 0) << "the window was painted again beyond what the search changes";
    for (QWidget* w : waiting)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QAction* a : onTheResult)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

// In a search's first moments, before anything goes grey, a click, a turn of the wheel or a key
// on the grid or the search values does nothing, while "Stopp" answers at once. A quick search
// never greys the window.
TEST_F(ViewerHostTest, InputToWhatWaitsIsRefusedBeforeItGoesGrey)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ChooseSearchLayout(form, 0);
    ValuesForTheDemoCards(form);
    // A quick search: nothing that waited for it was disabled on its way (unless the machine
    // took it beyond the delay).
    TEnabledWatch watch;
    watch.Watch(form->Grid1);
    watch.Watch(form->cxInspector);
    QElapsedTimer took;
    took.start();
    Search(form);
    if (took.elapsed() < QivSearchGreysAfterMsecs) {
        EXPECT_EQ(watch.Disabled, 0) << "a quick search greyed the window";
    }

    TEventCounter reached;
    QWidget* targets[] = {form->Grid1->View()->viewport(), form->Grid1->View(), form->cxInspector->viewport(),
                          form->cxInspector};
    for (QWidget* w : targets)
        reached.Watch(w);
    TQIV_dxInspectorTextRow* row = SearchRow(form, QStringLiteral("TITTEL"), {});
    ASSERT_TRUE(row);
    const QString before = row->GetSearchText();
    {
        KolvaneTest::TableLock lock(QStringLiteral("qiv_felles.folkegruppe"));
        SetValue(form, QStringLiteral("NAVN"), QStringLiteral("%a%"), {107, 104});
        form->Grid1->View()->setFocus();
        form->acExecuteSearch->trigger();
        ASSERT_TRUE(form->Searching());
        // No event has run since: the parts have not gone grey yet.
        ASSERT_TRUE(form->Grid1->isEnabled());
        ASSERT_TRUE(form->cxInspector->isEnabled());
        QTest::mouseClick(form->Grid1->View()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseDClick(form->cxInspector->viewport(), Qt::LeftButton, {}, QPoint(150, 10));
        QWheelEvent wheel(QPointF(20, 20), form->Grid1->View()->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->Grid1->View()->viewport(), &wheel);
        QTest::keyClick(form->Grid1->View(), Qt::Key_Down);
        QTest::keyClicks(form->cxInspector, QStringLiteral("x"));
        EXPECT_EQ(reached.Count, 0) << "an event of the user reached a part that waits";
        EXPECT_FALSE(form->cxInspector->IsEditing());
        EXPECT_EQ(row->GetSearchText(), before);
        // "Stopp" and "Blank søk" answer from the first moment.
        EXPECT_TRUE(form->btnStopp->isEnabled());
        EXPECT_TRUE(form->acClearSearchValues->isEnabled());
        QTest::mouseClick(form->btnStopp, Qt::LeftButton);
        ASSERT_TRUE(WaitForSearch(form));
    }
    EXPECT_EQ(form->SearchStatus(), QivSearchStoppedText);
    // At rest the parts take input again.
    reached.Count = 0;
    QTest::mouseClick(form->Grid1->View()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_GT(reached.Count, 0);
    EXPECT_TRUE(form->Grid1->isEnabled());
    EXPECT_TRUE(form->cxInspector->isEnabled());
}

// A search keeps the grid's picture until its rows come: in its first moments the scroll bars show
// what they showed, not painted over by what lies behind them.
TEST_F(ViewerHostTest, TheGridsScrollBarsStayAsTheyWereWhileASearchRuns)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ValuesForTheDemoCards(form);
    Search(form);
    QTreeView* view = form->Grid1->View();
    const QList<QScrollBar*> bars = {view->horizontalScrollBar(), view->verticalScrollBar()};
    // What the window shows where the scroll bars are.
    const auto shown = [&bars] {
        QList<QImage> pictures;
        for (QScrollBar* bar : bars) {
            QWidget* window = bar->window();
            QPaintDevice* device = window->backingStore()->paintDevice();
            pictures << (device->devType() == QInternal::Image
                             ? static_cast<QImage*>(device)->copy(QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()))
                             : QImage());
        }
        return pictures;
    };
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    for (QScrollBar* bar : bars)
        ASSERT_TRUE(bar->isVisible()) << bar->orientation();
    const QList<QImage> before = shown();
    for (const QImage& picture : before)
        ASSERT_FALSE(picture.isNull());
    {
        KolvaneTest::TableLock lock(QStringLiteral("qiv_felles.folkegruppe"));
        SetValue(form, QStringLiteral("NAVN"), QStringLiteral("%a%"), {107, 104});
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QElapsedTimer took;
        took.start();
        form->acExecuteSearch->trigger();
        ASSERT_TRUE(form->Searching());
        // The paints the search's start asks for.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QList<QImage> during = shown();
        // Once the search has run a while the grid goes grey, scroll bars and all.
        if (took.elapsed() < QivSearchGreysAfterMsecs && form->Grid1->isEnabled()) {
            for (int b = 0; b < bars.size(); ++b)
                EXPECT_TRUE(during[b] == before[b]) << "the scroll bar went from the window while the search ran "
                                                    << bars[b]->orientation();
        }
        TOracleSession* session = form->OracleDataSet1->Session();
        ASSERT_TRUE(WaitUntil([session] { return session->Executing(); }));
        form->btnStopp->click();
        ASSERT_TRUE(WaitForSearch(form));
    }
}

TEST(SearchFormStatus, CountTexts)
{
    EXPECT_EQ(QivSearchCountText(0, true), QStringLiteral("Ingen treff"));
    EXPECT_EQ(QivSearchCountText(1, true), QStringLiteral("1 treff"));
    EXPECT_EQ(QivSearchCountText(100, false), QStringLiteral("Minst 100 treff"));
}

TEST_F(SearchFormTest, ASearchThatDoesNotStartLeavesTheFormUsable)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    Search(form);
    const int rows = Rows(form);
    ASSERT_GT(rows, 0);
    auto atRest = [form] {
        EXPECT_FALSE(form->Searching());
        EXPECT_FALSE(form->acTerminateQuery->isEnabled());
        EXPECT_TRUE(form->acExecuteSearch->isEnabled());
        EXPECT_TRUE(form->Grid1->isEnabled());
        EXPECT_TRUE(form->cxInspector->isEnabled());
        EXPECT_TRUE(form->PageControl1->isEnabled());
        EXPECT_EQ(form->Grid1->DataSet(), form->OracleDataSet1) << "the grid is attached again";
    };

    // A value the field cannot hold: refused before anything runs.
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("FOTOARK_ID"), QStringLiteral("ikke et tal"));
    form->acExecuteSearch->trigger();
    ASSERT_EQ(messages().size(), 1);
    atRest();

    // The search cannot start: another search holds the session.
    SetValue(form, QStringLiteral("FOTOARK_ID"), QString());
    TOracleDataSet other;
    other.SetSession(form->OracleDataSet1->Session());
    other.ReadOnly = true;
    bool otherDone = false;
    QivStartDataSetThread(&other, QStringLiteral("select 1 from dual, (select pg_sleep(0.3)) p"),
                          [&](TQIVDataSetThread*) { otherDone = true; });
    form->acExecuteSearch->trigger();
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages().last(),
              QStringLiteral("Du må vente til forrige søk har gjort seg ferdig før du kan starte et nytt søk."));
    ASSERT_TRUE(WaitUntil([&] { return otherDone && !form->Searching(); }));
    atRest();
    Search(form);
    EXPECT_EQ(Rows(form), rows);
}

TEST_F(SearchFormTest, PickListCustomSqlListAndQueryListOpen)
{
    // A pick list of the demo: its objects as the database lists them for the user.
    const int pick = KolvaneTest::AdminSelect(QStringLiteral("select liste_id from lister.liste where namn = 'Bilete frå Røros'")).toInt();
    ASSERT_GT(pick, 0);
    auto pickList = std::make_shared<TTestDBList>(101, ltPickList, QStringLiteral("Bilete frå Røros"), QString(), pick);
    Controller()->BrowseList(pickList);
    TfrmObjektRedigering* form = Forms().value(0);
    ASSERT_TRUE(form);
    ASSERT_TRUE(WaitForSearch(form));
    const QStringList listed = AdminIds(QStringLiteral("select objekt_id from lister.listedata where liste_id = %1").arg(pick));
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(SortedUnique(Ids(form)), listed);
    EXPECT_FALSE(form->LastSQL().contains(QStringLiteral("FIRST_ROWS"))) << "a list search has no hint";
    EXPECT_TRUE(form->Header1->styleSheet().contains(QStringLiteral("#1f7f2f"))) << "green for a list";
    // Search values on a pick-list form: the list's objects that match them.
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("FOTOARK_ID"), listed.first());
    Search(form);
    EXPECT_EQ(Ids(form), QStringList{listed.first()});
    EXPECT_EQ(form->ResultIDsSQL().Text(), QStringLiteral("SELECT OBJEKT_ID FROM LISTER__LISTEDATA WHERE LISTE_ID=%1").arg(pick));
    // Counting on a pick-list form counts the list.
    EXPECT_EQ(form->CountDistinctObjects(), listed.size());
    EXPECT_EQ(messages().last(), QStringLiteral("Antall unike objekter/poster i søkeresultatet: %1").arg(listed.size()));

    // A custom-SQL list.
    Controller()->BrowseList(QivRef<IQivDBList>(std::make_shared<TTestDBList>(
        101, ltCustomSQL, QStringLiteral("Utval"), QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id between 10 and 14"))));
    ASSERT_EQ(Forms().size(), 2);
    TfrmObjektRedigering* sqlForm = Forms().value(1) == form ? Forms().value(0) : Forms().value(1);
    ASSERT_TRUE(WaitForSearch(sqlForm));
    EXPECT_EQ(Ids(sqlForm), (QStringList{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                                          QStringLiteral("13"), QStringLiteral("14")}));

    // A query list: its values are shown and its search runs, with the hint.
    auto builder = std::make_shared<TQivQueryBuilder>(Controller()->MetaData(), Table(101));
    builder->SetState(qsCustomizingQuery);
    QivRef<IQivQueryConstraints> constraints = builder->GetQueryConstraints();
    constraints->Add(constraints->CreateConstraintFromText(
        std::make_shared<TQivNodeField>(builder->GetRootNode(), Table(101)->MustFindFieldByName(QStringLiteral("TITTEL"))),
        QStringLiteral("%kyrkje%")));
    Controller()->BrowseList(QivRef<IQivDBList>(
        std::make_shared<TTestDBList>(101, ltQuery, QStringLiteral("Spørjing"), builder->GetXML())));
    ASSERT_EQ(Forms().size(), 3);
    TfrmObjektRedigering* queryForm = nullptr;
    for (TfrmObjektRedigering* f : Forms())
        if (f->windowTitle() == QStringLiteral("Spørjing"))
            queryForm = f;
    ASSERT_TRUE(queryForm);
    ASSERT_TRUE(WaitForSearch(queryForm));
    EXPECT_EQ(SearchRow(queryForm, QStringLiteral("TITTEL"))->GetSearchText(), QStringLiteral("%kyrkje%"));
    EXPECT_TRUE(queryForm->LastSQL().contains(QStringLiteral("/*+FIRST_ROWS(25)*/")));
    EXPECT_EQ(Ids(queryForm), AdminIds(QStringLiteral("select fotoark_id from foto_solgran.fotoark where upper(tittel) like '%KYRKJE%'")));
}

TEST_F(ViewerHostTest, TheViewerFollowsTheFocusedRowAndStepsThroughTheResult)
{
    TfrmObjektRedigering* form = Open(101);
    THostedViewer* viewer = Hosted(form);
    ASSERT_TRUE(viewer);
    // Before any search there is nothing to step through.
    EXPECT_THROW(form->Browser()->GotoNextObject(false), Exception);

    // Cards with two places each have two rows.
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("FOTOARK_ID"), QStringLiteral("5..13"));
    ShowField(form, {106, 103}, QStringLiteral("KOMMUNE"));
    Search(form);
    const QStringList ids = Ids(form);
    ASSERT_EQ(ids, (QStringList{"5", "6", "6", "7", "8", "9", "10", "11", "12", "12", "13"}));
    ASSERT_TRUE(WaitUntil([] { return gLog.Viewed.size() == 1; }));
    EXPECT_EQ(gLog.Viewed, QStringList{"5"});

    // Ten focus changes in quick succession load the viewer once, with the last row.
    gLog.Viewed.clear();
    QTreeView* view = form->Grid1->View();
    for (int i = 1; i <= 10; ++i)
        view->setCurrentIndex(form->Grid1->Model()->index(i, 0));
    ASSERT_TRUE(WaitUntil([] { return !gLog.Viewed.isEmpty(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 150);
    EXPECT_EQ(gLog.Viewed, QStringList{"13"});
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("13")) << "the last row has its id";

    // Next on the last row: False, and the focus stays.
    EXPECT_FALSE(viewer->GotoNextObject());
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("13"));
    // Stepping over the rows of one object, and without.
    view->setCurrentIndex(form->Grid1->Model()->index(0, 0));
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("5")) << "the first row has its id";
    EXPECT_FALSE(viewer->GotoPreviousObject());
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("5"));
    EXPECT_TRUE(form->Browser()->GotoNextObject(true));
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("6"));
    // The viewer's own step moves one row: onto the second row of card 6.
    EXPECT_TRUE(viewer->GotoNextObject());
    EXPECT_EQ(form->Grid1->View()->currentIndex().row(), 2);
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("6"));
    EXPECT_TRUE(form->Browser()->GotoNextObject(true));
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("7"));
    EXPECT_TRUE(form->Browser()->GotoPreviousObject(false));
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("6"));
    gLog.Viewed.clear();
    EXPECT_TRUE(form->Browser()->GotoPreviousObject(true));
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("5")) << "both rows of card 6 stepped over";
    // The viewer was given the object as the step went there, once.
    EXPECT_EQ(gLog.Viewed, QStringList{"5"});
    EXPECT_FALSE(form->ChangeNodeTimer->isActive());

    // A set of objects: the result is exactly those, and the first shows on the viewer's page.
    gLog.Viewed.clear();
    form->ClearSearchValues();
    form->Browser()->BrowseObjects({QStringLiteral("30"), QStringLiteral("31")});
    ASSERT_TRUE(WaitForSearch(form));
    EXPECT_EQ(SortedUnique(Ids(form)), (QStringList{"30", "31"}));
    EXPECT_EQ(gLog.Viewed.value(0), QStringLiteral("30"));
    EXPECT_EQ(form->PageControl2->currentIndex(), 1);
    // F6 goes back to the rows, and to the viewer again.
    form->acSwitchViews->trigger();
    EXPECT_EQ(form->PageControl2->currentIndex(), 0);
    form->acSwitchViews->trigger();
    EXPECT_EQ(form->PageControl2->currentIndex(), 1);
    // Ids that are no whole numbers never reach the SQL.
    try {
        form->Browser()->BrowseObjects({QStringLiteral("30) or (1=1")});
        ADD_FAILURE() << "the id was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivInvalidObjectIDText(QStringLiteral("30) or (1=1")));
    }
    EXPECT_TRUE(form->acExecuteSearch->isEnabled());
    EXPECT_EQ(form->Grid1->DataSet(), form->OracleDataSet1) << "the form is as it was";
    EXPECT_FALSE(form->Searching());
}

// A result larger than the form's row window: rows that left the memory come back as they were,
// a row the user took out of the grid stays out, the viewer steps across the window's edge, and
// the grid sorts every row.
TEST_F(ViewerHostTest, AResultLargerThanTheRowWindowStepsAndSortsAsAnyOther)
{
    KolvaneTest::EnsureMillionPhotoCards();
    TfrmObjektRedigering* form = Open(101);
    THostedViewer* viewer = Hosted(form);
    ASSERT_TRUE(viewer);
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("FOTOARK_ID"), QStringLiteral("1..3000"));
    Search(form);
    QStringList ids = Ids(form);
    ASSERT_EQ(ids, AdminIds(QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id <= 3000")));
    TOracleDataSet* ds = form->OracleDataSet1;
    EXPECT_LT(ds->RowsInMemory(), 2100) << "only a window of the rows is kept";
    TQivGridModel* model = form->Grid1->Model();
    QTreeView* view = form->Grid1->View();
    auto focus = [&](int ARow) { view->setCurrentIndex(model->index(ARow, 0)); };

    // The user takes the eleventh row out of the grid, then scrolls on.
    auto remove = Supports<IQIVBrowserSupportingRemove>(form->Browser());
    focus(10);
    remove->RemoveCurrentObject();
    ids.removeAt(10);
    focus(2998);
    EXPECT_EQ(Ids(form), ids);
    for (int row : {5, 10, 2998, 1500, 0})
        EXPECT_EQ(model->data(model->index(row, QivExpressGrid_GetColumnByFieldName(form->Grid1, QStringLiteral("FOTOARK_ID"))))
                      .toString(),
                  ids[row])
            << row;

    // Stepping, across the edge of the window as well.
    focus(2997);
    EXPECT_TRUE(viewer->GotoNextObject());
    EXPECT_EQ(form->GetCurrentID(), ids[2998]);
    EXPECT_FALSE(viewer->GotoNextObject());
    focus(998);
    EXPECT_EQ(form->GetCurrentID(), ids[998]);
    EXPECT_TRUE(viewer->GotoNextObject());
    EXPECT_TRUE(form->Browser()->GotoNextObject(true));
    EXPECT_EQ(form->GetCurrentID(), ids[1000]);
    focus(0);
    EXPECT_TRUE(form->Browser()->GotoNextObject(false));
    EXPECT_EQ(form->GetCurrentID(), ids[1]);

    // Sorting takes every row.
    QivExpressGrid_SetSortGroupMode(form->Grid1, true);
    const int key = QivExpressGrid_GetColumnByFieldName(form->Grid1, QStringLiteral("FOTOARK_ID"));
    model->sort(key, Qt::DescendingOrder);
    EXPECT_EQ(model->rowCount(), ids.size());
    EXPECT_EQ(model->data(model->index(0, key)).toString(), ids.last());
    EXPECT_EQ(model->data(model->index(ids.size() - 1, key)).toString(), ids.first());
    QivExpressGrid_SetSortGroupMode(form->Grid1, false);
    EXPECT_EQ(Ids(form), ids);
}

// The boundary between the rows and the viewer below them is the user's to move, with the mouse;
// the next form of the table shows the viewer as high as he left it.
TEST_F(ViewerHostTest, TheUserMovesTheBoundaryBetweenRowsAndViewerAndTheFormKeepsIt)
{
    const auto forget = [] {
        KolvaneTest::AdminExec(QStringLiteral("DELETE FROM pk_register.register WHERE egenskap LIKE 'qivsokeskjemaviserhoyde%'"));
    };
    forget();
    const auto cleanup = qScopeGuard(forget);
    gLog.DefaultHeight = 200;
    const auto combined = [&](TfrmObjektRedigering* AForm) {
        AForm->resize(900, 640);
        AForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(AForm));
        AForm->acVisningsmodus->trigger();
        EXPECT_EQ(AForm->Visningsmodus(), vmKombinert);
        QCoreApplication::processEvents();
    };
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(Hosted(form));
    combined(form);
    EXPECT_EQ(form->pnlViewer->height(), 232) << "the viewer's own height and 32";
    auto* splitter = qobject_cast<QSplitter*>(form->pnlViewer->parentWidget());
    ASSERT_TRUE(splitter) << "the rows and the viewer share a boundary the user moves";
    ASSERT_EQ(splitter->indexOf(form->Grid1), 0);

    // The user drags the boundary 120 up: the viewer grows, the rows give way.
    const int rows = form->Grid1->height();
    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_TRUE(handle && handle->isVisible());
    const QPoint from = handle->mapToGlobal(handle->rect().center());
    const auto mouse = [&](QEvent::Type AType, QPoint AGlobal, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
        QMouseEvent e(AType, handle->mapFromGlobal(AGlobal), AGlobal, AButton, AButtons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from - QPoint(0, 60), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from - QPoint(0, 120), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from - QPoint(0, 120), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->pnlViewer->height(), 352);
    EXPECT_EQ(form->Grid1->height(), rows - 120);

    // Closed, the form leaves the height in the register, stored.
    EXPECT_TRUE(form->close());
    Flush();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT verdi FROM pk_register.register WHERE brukernavn = "
                                                      "'KOLVANE' AND egenskap = 'qivsokeskjemaviserhoyde_101'")),
              QStringLiteral("352"));

    // The next form of the table shows the viewer as he left it, each time it comes below the rows.
    form = Open(101);
    ASSERT_TRUE(Hosted(form));
    combined(form);
    EXPECT_EQ(form->pnlViewer->height(), 352);
    form->acVisningsmodus->trigger();
    EXPECT_TRUE(form->pnlViewer->isHidden());
    form->acVisningsmodus->trigger();
    EXPECT_EQ(form->pnlViewer->height(), 352);
    EXPECT_TRUE(form->close());
    Flush();
}

TEST_F(ViewerHostTest, DisplayModesAndTheViewersVeto)
{
    gLog.DefaultHeight = 5000;
    TfrmObjektRedigering* form = Open(101);
    THostedViewer* viewer = Hosted(form);
    ASSERT_TRUE(viewer);
    form->resize(900, 640);
    form->show();
    QCoreApplication::processEvents();

    gLog.RefuseVisible = true;
    form->acVisningsmodus->trigger();
    EXPECT_EQ(form->Visningsmodus(), vmSeparat) << "the viewer refused to be shown";
    EXPECT_FALSE(form->acVisningsmodus->isChecked());
    EXPECT_EQ(form->PageControl2->indexOf(form->ViewerDock()), 1);

    gLog.RefuseVisible = false;
    const int right = form->pnlRight->height();
    form->acVisningsmodus->trigger();
    EXPECT_EQ(form->Visningsmodus(), vmKombinert);
    EXPECT_EQ(form->ViewerDock()->parentWidget(), form->pnlViewer);
    EXPECT_EQ(form->PageControl2->indexOf(form->ViewerDock()), -1);
    EXPECT_EQ(form->pnlViewer->height(), qMax(50, right - 50)) << "a tall viewer leaves 50 above";
    EXPECT_TRUE(form->Browser() && Supports<IQIVObjectViewerBrowserEx>(form->Browser())->IsObjectViewerVisible());

    Supports<IQIVObjectViewerBrowserEx>(form->Browser())->ShowObjectViewer(false);
    EXPECT_EQ(form->Visningsmodus(), vmSeparat);
    EXPECT_EQ(form->PageControl2->indexOf(form->ViewerDock()), 1);
    EXPECT_TRUE(form->pnlViewer->isHidden()) << "the viewer's panel takes no room";
    EXPECT_FALSE(Supports<IQIVObjectViewerBrowserEx>(form->Browser())->IsObjectViewerVisible());

    // Leaving the rows for the viewer's page asks the viewer, which may refuse.
    gLog.RefuseVisible = true;
    form->PageControl2->setCurrentIndex(1);
    EXPECT_EQ(form->PageControl2->currentIndex(), 0);
}

TEST_F(SearchFormTest, CountOfDistinctObjectsFollowsTheSearchValues)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("KOMMUNE"), QStringLiteral("Lom"), {106, 103});
    const int expected = KolvaneTest::AdminSelect(QStringLiteral(
        "select count(distinct fs.fotoark_id) from foto_solgran.fotoark_sted fs join foto_solgran.sted s using (sted_id) "
        "where upper(s.kommune) = 'LOM'")).toInt();
    ASSERT_GT(expected, 0);
    // No search needs to have run.
    EXPECT_EQ(form->CountDistinctObjects(), expected);
    EXPECT_EQ(messages().last(), QStringLiteral("Antall unike objekter/poster i søkeresultatet: %1").arg(expected));
    EXPECT_TRUE(form->ResultIDsSQL().Text().startsWith(QStringLiteral("SELECT FOTOARK.FOTOARK_ID FROM ")));
    EXPECT_FALSE(form->ResultIDsSQL().ReadOnly()) << "the program's own search";
}

// All rows of a result are handed on as the result's query, which the taker reads through a
// cursor of its own (a report on its task, on its own session), leaving the form's rows and
// cursor as they are; once rows were taken out of the result or put into it, the rows as shown
// are walked instead.
TEST_F(SearchFormTest, AllRowsAreHandedOnAsTheResultsQuery)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ValuesForTheDemoCards(form);
    Search(form);
    TOracleDataSet* ds = form->OracleDataSet1;
    ASSERT_FALSE(ds->AllFetched());
    const int fetched = ds->RecordCount();
    const QString current = form->GetCurrentID();
    const int key = ds->FieldByName(QStringLiteral("FOTOARK_ID"))->Index();
    QStringList shown;
    for (int row = 0; row < fetched; ++row)
        shown << ds->FieldValue(row, key).toString();

    auto provider = Supports<IQivTableObjectIteratorProvider>(form->Browser());
    ASSERT_TRUE(provider);
    QivRef<IQivTableObjectIterator> all = provider->GetObjectIterator(true);
    auto query = Supports<IQivQueryTableObjectIterator>(all);
    ASSERT_TRUE(query);
    // Read here through a cursor of its own beside the form's.
    QStringList ids;
    for (all->First(); !all->GetEOF(); all->Next())
        ids << all->GetID();
    query->Close();
    EXPECT_EQ(ids.size(), 3000);
    EXPECT_EQ(ids.mid(0, fetched), shown) << "in the result's order";
    EXPECT_EQ(ds->RecordCount(), fetched) << "the form's rows are as they were";
    EXPECT_EQ(form->GetCurrentID(), current);

    // A row taken out of the grid: the iterator walks the rows shown.
    form->Grid1->View()->setCurrentIndex(form->Grid1->Model()->index(0, 0));
    Supports<IQIVBrowserSupportingRemove>(form->Browser())->RemoveCurrentObject();
    all = provider->GetObjectIterator(true);
    EXPECT_FALSE(Supports<IQivQueryTableObjectIterator>(all));
    int count = 0;
    for (all->First(); !all->GetEOF(); all->Next())
        ++count;
    EXPECT_EQ(count, 2999);
}

TEST_F(SearchFormTest, InsertsThroughTheBrowser)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    auto inserts = Supports<IQIVBrowserSupportingInserts>(form->Browser());
    ASSERT_TRUE(inserts);
    inserts->BeginInserts();
    inserts->AddInsert(QStringLiteral("9"), QString());
    EXPECT_THROW(inserts->EndInserts(true, 0, nullptr), Exception) << "no search has been done";

    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("FOTOARK_ID"), QStringLiteral("1..5"));
    Search(form);
    ASSERT_EQ(Ids(form), (QStringList{"1", "2", "3", "4", "5"}));
    auto rowId = [](const QString& AId) {
        return KolvaneTest::AdminSelect(QStringLiteral("select rowid from foto_solgran.fotoark where fotoark_id = ") + AId);
    };
    // Two rows leave the grid (only the grid)...
    QTreeView* view = form->Grid1->View();
    auto remove = Supports<IQIVBrowserSupportingRemove>(form->Browser());
    for (int i = 0; i < 2; ++i) {
        view->setCurrentIndex(form->Grid1->Model()->index(1, 0));
        remove->RemoveCurrentObject();
    }
    EXPECT_EQ(Ids(form), (QStringList{"1", "4", "5"}));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark where fotoark_id in (2, 3)")),
              QStringLiteral("2"));
    // ... and come back in the middle, not in the given order: they read in queue order before the
    // current row, read again from the database by their ROWID.
    view->setCurrentIndex(form->Grid1->Model()->index(1, 0));
    inserts->BeginInserts();
    inserts->AddInsert(QStringLiteral("2"), rowId(QStringLiteral("2")));
    inserts->AddInsert(QStringLiteral("3"), rowId(QStringLiteral("3")));
    inserts->EndInserts(false, 0, nullptr);
    EXPECT_EQ(Ids(form), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(form->GetCurrentID(), QStringLiteral("4")) << "back on the row it stood on";
    const int title = form->OracleDataSet1->FieldByName(QStringLiteral("TITTEL"))->Index();
    EXPECT_EQ(form->OracleDataSet1->FieldValue(2, title).toString(),
              KolvaneTest::AdminSelect(QStringLiteral("select tittel from foto_solgran.fotoark where fotoark_id = 3")));
    // After the last row: appended in queue order.
    view->setCurrentIndex(form->Grid1->Model()->index(4, 0));
    inserts->BeginInserts();
    inserts->AddInsert(QStringLiteral("20"), rowId(QStringLiteral("20")));
    inserts->AddInsert(QStringLiteral("21"), rowId(QStringLiteral("21")));
    inserts->EndInserts(false, 1, nullptr);
    EXPECT_EQ(Ids(form), (QStringList{"1", "2", "3", "4", "5", "20", "21"}));
    // Replacing the current row: the handler hears the replaced id; nothing is deleted in the database.
    view->setCurrentIndex(form->Grid1->Model()->index(0, 0));
    QStringList deleted;
    inserts->BeginInserts();
    inserts->AddInsert(QStringLiteral("30"), rowId(QStringLiteral("30")));
    inserts->EndInserts(true, 2, [&](const QString& AId) { deleted << AId; });
    EXPECT_EQ(deleted, QStringList{"1"});
    EXPECT_EQ(Ids(form), (QStringList{"30", "2", "3", "4", "5", "20", "21"}));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark where fotoark_id = 1")),
              QStringLiteral("1"));
}

TEST_F(SearchFormTest, AReplacingInsertOnAListFormKeepsTheListWhole)
{
    auto list = std::make_shared<TTestDBList>(
        101, ltPickList, QStringLiteral("Plukk"), QString(),
        KolvaneTest::AdminSelect(QStringLiteral("select liste_id from lister.liste where namn = 'Bilete frå Røros'")).toInt());
    Controller()->BrowseList(list);
    TfrmObjektRedigering* form = Forms().value(0);
    ASSERT_TRUE(form);
    ASSERT_TRUE(WaitForSearch(form));
    const QString first = Ids(form).value(0);
    ASSERT_FALSE(first.isEmpty());
    auto inserts = Supports<IQIVBrowserSupportingInserts>(form->Browser());
    QStringList deleted;
    inserts->BeginInserts();
    inserts->AddInsert(QStringLiteral("2999"), QString());
    inserts->EndInserts(true, 2, [&](const QString& AId) { deleted << AId; });
    // The new object went into the list before the replaced one left it, and the handler was called.
    EXPECT_EQ(list->Calls, (QStringList{QStringLiteral("legg til 101: 2999"), QStringLiteral("fjern 101: ") + first}));
    EXPECT_EQ(deleted, QStringList{first});
    EXPECT_EQ(Ids(form).value(0), QStringLiteral("2999"));

    // A list that its SQL defines cannot take the new object: the replacement is refused there.
    auto sqlList = std::make_shared<TTestDBList>(101, ltCustomSQL, QStringLiteral("Utval"),
                                                 QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id < 4"));
    Controller()->BrowseList(sqlList);
    TfrmObjektRedigering* sqlForm = nullptr;
    for (TfrmObjektRedigering* f : Forms())
        if (f != form)
            sqlForm = f;
    ASSERT_TRUE(sqlForm);
    ASSERT_TRUE(WaitForSearch(sqlForm));
    auto sqlInserts = Supports<IQIVBrowserSupportingInserts>(sqlForm->Browser());
    sqlInserts->BeginInserts();
    sqlInserts->AddInsert(QStringLiteral("2999"), QString());
    try {
        sqlInserts->EndInserts(true, 2, [&](const QString& AId) { deleted << AId; });
        FAIL() << "the replacement was not refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivReplaceInListRefusedText);
    }
    EXPECT_TRUE(sqlList->Calls.isEmpty());
    EXPECT_EQ(Ids(sqlForm), (QStringList{"1", "2", "3"}));
}

TEST_F(ViewerHostTest, ClosingWhileASearchRunsStopsItAndLetsTheViewerGoFirst)
{
    TfrmObjektRedigering* form = Open(101);
    QPointer<THostedViewer> viewer = Hosted(form);
    ASSERT_TRUE(viewer);
    // A search that waits on the server while the window is closed.
    KolvaneTest::TableLock lock(QStringLiteral("foto_solgran.fotoark"));
    form->acExecuteSearch->trigger();
    ASSERT_TRUE(form->Searching());
    TOracleSession* session = form->OracleDataSet1->Session();
    ASSERT_TRUE(WaitUntil([session] { return session->Executing(); }));
    QPointer<TfrmObjektRedigering> gone = form;
    form->close();
    ASSERT_TRUE(WaitUntil([&] { Flush(); return gone.isNull(); }));
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(gLog.Detaches, 1);
    EXPECT_TRUE(gLog.DetachedAtDestroy);
    EXPECT_TRUE(gLog.SessionAtDestroy);
}

// A window freed while its search runs (its main window goes without closing it first): the
// search is ended before the dataset goes, and nobody is told of the stop.
TEST_F(ViewerHostTest, FreeingTheWindowWhileASearchRunsEndsTheSearchFirst)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    KolvaneTest::TableLock lock(QStringLiteral("foto_solgran.fotoark"));
    form->acExecuteSearch->trigger();
    ASSERT_TRUE(form->Searching());
    TOracleSession* session = form->OracleDataSet1->Session();
    ASSERT_TRUE(WaitUntil([session] { return session->Executing(); }));
    const int told = messages().size();
    delete form;
    EXPECT_TRUE(WaitUntil([session] { Flush(); return !QivSessionHasDataSetThread(session); }));
    EXPECT_EQ(messages().size(), told);
}

TEST_F(SearchFormTest, AQueryDraggedToAFormOfTheSameTableShowsItsValuesThere)
{
    TfrmObjektRedigering* source = Open(101);
    TfrmObjektRedigering* target = Open(101);
    TfrmObjektRedigering* places = Open(103);
    ASSERT_TRUE(source && target && places);
    SetValue(source, QStringLiteral("TITTEL"), QStringLiteral("%kyrkje%"));
    Search(source);

    QPointer<TQivStandardQueryDragObject> drag = source->CreateQueryDragObject();
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->TableID(), 101);
    // The tool panel of a form of the same table takes it, through the drag events too.
    TQivDragMimeData data(drag);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target->Panel3, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(places->Panel3, &refused);
    EXPECT_FALSE(refused.isAccepted()) << "a form of another table";
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target->Panel3, &drop);
    EXPECT_EQ(SearchRow(target, QStringLiteral("TITTEL"))->GetSearchText(), QStringLiteral("%kyrkje%"));
    EXPECT_FALSE(target->Searching()) << "nothing is searched";
    EXPECT_FALSE(target->OracleDataSet1->Active());
    // Searched, it finds what the first form found.
    Search(target);
    EXPECT_EQ(Ids(target), Ids(source));

    // A new drag frees the one before.
    QPointer<TQivStandardQueryDragObject> newer = target->CreateQueryDragObject();
    EXPECT_TRUE(drag.isNull());
    EXPECT_EQ(TQivDragControlObject::Current(), newer.data());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

TEST_F(SearchFormTest, SearchRowsArePaintedGreyAndPickListsPaleYellow)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ChooseSearchLayout(form, 0);
    int plain = 0, pick = 0;
    for (TQivVerticalGridRow* r : form->cxInspector->AllRows()) {
        auto* row = dynamic_cast<TQIV_dxInspectorTextRow*>(r);
        if (!row)
            continue;
        const QModelIndex value = form->cxInspector->Model()->IndexOf(row, 1);
        const QColor colour = value.data(Qt::BackgroundRole).value<QBrush>().color();
        if (row->NodeField()->GetField()->PopupType() == ptNormal) {
            ++plain;
            EXPECT_EQ(colour, QColor(221, 221, 221)) << row->Caption().toStdString();
        } else {
            ++pick;
            EXPECT_EQ(colour, QColor(240, 240, 220)) << row->Caption().toStdString();
        }
    }
    EXPECT_GT(plain, 0);
    EXPECT_GT(pick, 0);
}

// The result filtered from a column's header keeps the viewer on a row shown; stepping through a
// grouped result passes over the groups' footers; what is typed finds a row.
TEST_F(ViewerHostTest, TheResultFilteredFromAColumnHeaderAndSteppingOverGroupFooters)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(Hosted(form));
    TQivGrid* grid = form->Grid1;
    EXPECT_TRUE(grid->FilterDropDowns());
    EXPECT_TRUE(grid->IndicatorVisible());
    EXPECT_TRUE(grid->IncrementalSearch());
    EXPECT_TRUE(grid->Model()->GroupFooters());
    ChooseSearchLayout(form, 0);
    SetValue(form, QStringLiteral("FOTOARK_ID"), QStringLiteral("5..13"));
    ShowField(form, {106, 103}, QStringLiteral("KOMMUNE"));
    Search(form);
    const QString caption = Table(103)->MustFindFieldByName(QStringLiteral("KOMMUNE"))->DisplayName();
    int kommune = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->Column(c).Caption == caption)
            kommune = c;
    ASSERT_GE(kommune, 0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    TQivGridModel* m = grid->Model();
    QTreeView* view = grid->View();

    // The user clicks the column's filter button and picks the last value.
    QHeaderView* header = view->header();
    view->scrollTo(m->index(0, kommune));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(kommune) + header->sectionSize(kommune) - 6, header->height() / 2));
    QListWidget* list = grid->FilterDropDown();
    ASSERT_TRUE(list);
    ASSERT_GT(list->count(), 4);
    const QString value = list->item(list->count() - 1)->text();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(list->count() - 1)).center());
    ASSERT_GT(m->rowCount(), 0);
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_EQ(m->data(m->index(r, kommune)).toString(), value);
    EXPECT_TRUE(form->btnGroupMode->isChecked());
    // The viewer shows the focused row's object, a row the filter kept.
    const QString focused = m->data(view->currentIndex().siblingAtColumn(kommune)).toString();
    EXPECT_EQ(focused, value);
    ASSERT_TRUE(WaitUntil([form] { return !gLog.Viewed.isEmpty() && gLog.Viewed.last() == form->GetCurrentID(); }));

    // Grid mode again: every row, no filter.
    form->btnGroupMode->setChecked(false);
    EXPECT_EQ(grid->FilterText(), QString());
    EXPECT_EQ(Rows(form), 11);

    // Grouped by the column, each group with its footer: the next object after a group's last row
    // is the next group's first.
    form->btnGroupMode->setChecked(true);
    grid->GroupByColumn(kommune, true);
    QivExpressGrid_FullExpand(grid);
    ASSERT_GT(m->rowCount(), 1);
    const QModelIndex first = m->index(0, 0);
    const QModelIndex lastRow = m->index(m->rowCount(first) - 2, 0, first);
    ASSERT_TRUE(m->data(m->index(m->rowCount(first) - 1, 0, first), QivGridRole::IsFooter).toBool());
    view->setCurrentIndex(lastRow);
    EXPECT_TRUE(form->Browser()->GotoNextObject(false));
    EXPECT_EQ(view->currentIndex().parent(), m->index(1, 0));
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_EQ(form->GetCurrentID(), m->RecordValue(m->RecordOf(view->currentIndex()),
                                                    form->OracleDataSet1->FieldByName(QStringLiteral("FOTOARK_ID"))->Index())
                                         .toString());

    // Typing finds the first row, from the focused one on, whose value in the focused column begins so.
    view->setCurrentIndex(m->index(0, kommune, m->index(0, 0)));
    QTest::keyClicks(view, value.left(2));
    EXPECT_TRUE(m->data(view->currentIndex()).toString().startsWith(value.left(2), Qt::CaseInsensitive));
    EXPECT_EQ(grid->IncrementalSearchText(), value.left(2));
}
