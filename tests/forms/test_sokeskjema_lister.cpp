// The search form's lists, clipboard, drags, row operations, export and layouts: the rules
// without a window, and the form against the demo museum (result layouts saved, loaded and
// deleted, the default left to the administrator; ids copied from one list form and pasted into another; rows dragged onto a
// list of the navigator and onto another form; operations on marked and on all rows; the export
// of marked rows).
#include "meta/QIV_QuerySystem_Imp.h"
#include "SearchFormTestSupport.h"

#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/widgets/L1misc.h"
#include "basis/widgets/QIV_TaskWindow.h"
#include "basis/widgets/Qiv_Actions.h"
#include "basis/Qiv_ClipBrd.h"
#include "forms/widgets/F_SearchTreeLayoutEditor.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/U_SokeskjemaLister.h"
#include "shell/QIV_DBList.h"
#include "shell/QIV_ExplorerDBObjects.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/UserConn.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidgetItemIterator>

namespace {

// --- The rules ----------------------------------------------------------------------------------

TEST(SearchFormListRules, WhichActionsAreEnabled)
{
    const struct {
        TQivSearchFormAction action;
        int marked;
        bool list, clipboard, open;
        TQivSaveInListTarget target;
        bool before, enabled;
    } cases[] = {
        {sfaCopy, 0, false, false, true, stNotAList, true, false},
        {sfaCopy, 1, false, false, true, stNotAList, false, true},
        {sfaCut, 2, false, false, true, stNotAList, true, false},   // no list
        {sfaCut, 2, true, false, true, stNotAList, false, true},
        {sfaCut, 0, true, false, true, stNotAList, true, false},
        {sfaPaste, 0, false, true, true, stNotAList, true, false},  // ids of the table, but no list
        {sfaPaste, 0, true, false, true, stNotAList, true, false},  // a list, but no ids of the table
        {sfaPaste, 0, true, true, false, stNotAList, false, true},
        {sfaSelectAll, 0, false, false, false, stNotAList, false, true},
        {sfaSaveInListDialog, 3, false, false, false, stNotAList, true, false},
        {sfaSaveInListDialog, 0, false, false, true, stNotAList, false, true},
        {sfaSaveInList, 1, false, false, true, stPickListOfTable, false, true},
        {sfaSaveInList, 1, false, false, true, stOtherList, true, false},
        {sfaSaveInList, 1, false, false, true, stNotAList, true, true}, // left as it was
        {sfaSaveInList, 1, false, false, true, stNotAList, false, false},
        {sfaOther, 5, true, true, true, stPickListOfTable, true, false},
    };
    for (const auto& c : cases) {
        TQivSearchFormActionFacts facts;
        facts.Marked = c.marked;
        facts.ShowsList = c.list;
        facts.ClipboardHasTableIds = c.clipboard;
        facts.ResultOpen = c.open;
        facts.SaveTarget = c.target;
        EXPECT_EQ(QivSearchFormActionEnabled(c.action, facts, c.before), c.enabled)
            << "action " << c.action << ", marked " << c.marked << ", list " << c.list;
    }
    // Only through the grid's handler while the grid is the active control, and only its own actions.
    EXPECT_TRUE(QivSearchFormHandlesAction(sfaCopy, true, true));
    EXPECT_FALSE(QivSearchFormHandlesAction(sfaCopy, false, true));
    EXPECT_FALSE(QivSearchFormHandlesAction(sfaPaste, true, false));
    EXPECT_FALSE(QivSearchFormHandlesAction(sfaOther, true, true));
    // The actions by their classes.
    TQivActionCopy copy;
    TQivActionPaste paste;
    TQivDirectoryContentObjectSaveAction save;
    TQivDirectoryContentObjectSaveInObjectAction saveIn;
    QAction plain;
    EXPECT_EQ(QivSearchFormActionOf(&copy), sfaCopy);
    EXPECT_EQ(QivSearchFormActionOf(&paste), sfaPaste);
    EXPECT_EQ(QivSearchFormActionOf(&save), sfaSaveInListDialog);
    EXPECT_EQ(QivSearchFormActionOf(&saveIn), sfaSaveInList);
    EXPECT_EQ(QivSearchFormActionOf(&plain), sfaOther);
}

TEST(SearchFormListRules, WhatTheGridTakesAndWhatADropDoes)
{
    const struct {
        bool objects, own, sameName, list, writeable;
        TQivRowsDragOver over;
    } cases[] = {
        {false, false, true, false, false, doRefused},                // a query or nodes
        {true, true, true, true, true, doRefused},                    // from this very grid
        {true, false, true, false, false, doAccepted},                // same table, no list
        {true, false, false, false, false, doAskOperations},          // another table, no list
        {true, false, false, true, true, doAcceptedWithModifiers},    // a writeable list takes any table
        {true, false, true, true, false, doAskOperations},            // a list that cannot be changed
    };
    for (const auto& c : cases) {
        TQivRowsDragFacts facts{c.objects, c.own, c.sameName, c.list, c.writeable};
        EXPECT_EQ(QivRowsDragOver(facts), c.over) << c.objects << c.own << c.sameName << c.list << c.writeable;
    }
    // Operations first; then the same table's objects go into the list, or are searched.
    EXPECT_EQ(QivRowsDropOf(1, true, true), rdRunOperation);
    EXPECT_EQ(QivRowsDropOf(2, false, false), rdChooseOperation);
    EXPECT_EQ(QivRowsDropOf(0, true, true), rdAddToList);
    EXPECT_EQ(QivRowsDropOf(0, true, false), rdSearchIDs);
    EXPECT_EQ(QivRowsDropOf(0, false, true), rdNothing);
    // Rows leave a list at the end of a drag only when they went into another list.
    EXPECT_TRUE(QivRowsMovedAtDragEnd(true, false, dmShift, true));
    EXPECT_FALSE(QivRowsMovedAtDragEnd(true, false, dmShift, false)); // dropped on a form without list
    EXPECT_FALSE(QivRowsMovedAtDragEnd(true, true, dmShift, true));
    EXPECT_FALSE(QivRowsMovedAtDragEnd(true, false, dmNone, true));
    EXPECT_FALSE(QivRowsMovedAtDragEnd(false, false, dmShift, true));
}

TEST(SearchFormListRules, ItemCaptionsAndSortingNames)
{
    EXPECT_TRUE(QivIsAllRowsItem(QStringLiteral("Merk for webpublisering  (Alle rader)")));
    EXPECT_TRUE(QivIsAllRowsItem(QStringLiteral("Merk  (ALLE RADER)")));
    EXPECT_FALSE(QivIsAllRowsItem(QStringLiteral("Merk for webpublisering  (Markerte rader)")));
    EXPECT_FALSE(QivIsAllRowsItem(QStringLiteral("Merk (Alle rader)"))); // one blank only
    EXPECT_FALSE(QivIsAllRowsItem(QStringLiteral("Alle rader")));

    EXPECT_EQ(QivOrderByOfSortChoice(0, QivSortNoneText), QStringLiteral(".NONE."));
    EXPECT_EQ(QivOrderByOfSortChoice(1, QivSortPrimaryKeyText), QStringLiteral(".PK."));
    EXPECT_EQ(QivOrderByOfSortChoice(3, QStringLiteral("Tittel")), QStringLiteral("Tittel"));
    EXPECT_EQ(QivSortChoiceTextOfOrderBy(QString()), QivSortNoneText);
    EXPECT_EQ(QivSortChoiceTextOfOrderBy(QStringLiteral(" .NONE. ")), QivSortNoneText);
    EXPECT_EQ(QivSortChoiceTextOfOrderBy(QStringLiteral(".PK.")), QivSortPrimaryKeyText);
    EXPECT_EQ(QivSortChoiceTextOfOrderBy(QStringLiteral("Tittel")), QStringLiteral("Tittel"));
}

// --- The form -----------------------------------------------------------------------------------

// Records what the operation was run on.
class TRecordingHandler : public TQivOperationBase {
public:
    void Execute(const QivRef<IQivOperationArguments>& AArguments) override
    {
        QStringList ids;
        QivRef<IQivTableObjectIterator> it = AArguments->GetTargetObjects();
        if (!it)
            it = AArguments->GetSourceObjects();
        for (it->First(); !it->GetEOF(); it->Next())
            ids << it->GetID();
        Runs << ids;
    }
    QList<QStringList> Runs;
};

class SearchFormLists : public SearchFormTest {
protected:
    // A fresh pick list of photo cards in the user's home directory, committed.
    QivRef<TQivDBList> NewPhotoList(const QStringList& AIds)
    {
        auto list = TQivDBList::Create(QIVFdmMain->listSession, Controller());
        const int home = KolvaneTest::AdminSelect(
                             QStringLiteral("SELECT katalog_id FROM lister.katalog WHERE upper(usr) = upper('%1') AND forelder_id = 0")
                                 .arg(QIVFdmMain->OracleDBServices()->GetLogonUsername()))
                             .toInt();
        list->Insert(home, 101);
        QStringList added;
        if (!AIds.isEmpty())
            list->Add(101, AIds, added);
        return list;
    }
    static QStringList Members(int AListId)
    {
        const QString joined = KolvaneTest::AdminSelect(
            QStringLiteral("select string_agg(objekt_id::text, ',' order by objekt_id) from lister.listedata where liste_id = %1")
                .arg(AListId));
        return joined.isEmpty() ? QStringList() : joined.split(u',');
    }
    TfrmObjektRedigering* OpenList(const QivRef<IQivDBList>& AList)
    {
        const QList<TfrmObjektRedigering*> before = Forms();
        Controller()->BrowseList(AList);
        for (TfrmObjektRedigering* form : Forms())
            if (!before.contains(form)) {
                EXPECT_TRUE(WaitForSearch(form));
                return form;
            }
        return nullptr;
    }
    static QStringList SortedIds(TfrmObjektRedigering* AForm)
    {
        QStringList ids = Ids(AForm);
        std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
        return ids;
    }
    // Marks the rows with these ids (the others unmarked).
    static void Mark(TfrmObjektRedigering* AForm, const QStringList& AIds)
    {
        const QStringList ids = Ids(AForm);
        QTreeView* view = AForm->Grid1->View();
        view->clearSelection();
        for (const QString& id : AIds) {
            const int row = int(ids.indexOf(id));
            ASSERT_GE(row, 0) << id.toStdString();
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
};

TEST_F(SearchFormLists, AResultLayoutIsSavedLoadedAndDeletedAndTheDefaultIsTheAdministrators)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    const int before = form->cboLayout->count();
    // "Lagre som..." with the sorting on a field and "Vis alle" off.
    const int sortIndex = form->cboSortering->findText(Table(101)->MustFindFieldByName(QStringLiteral("TITTEL"))->DisplayName());
    ASSERT_GE(sortIndex, 2);
    form->cboSortering->setCurrentIndex(sortIndex);
    form->chkUseOuterJoins->setChecked(false);
    user->AnswerText(QStringLiteral("Til utstillinga"));
    form->acSaveLayoutAs->trigger();
    ASSERT_TRUE(form->CurrentLayoutInfo());
    const int id = form->CurrentLayoutInfo()->GetID();
    EXPECT_EQ(form->cboLayout->count(), before + 1);
    EXPECT_EQ(form->cboLayout->currentText(), QStringLiteral("Til utstillinga"));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select sortering from qiv_metadata.skjema__felt_oppsett where felt_oppsett_id = %1").arg(id)),
              form->cboSortering->itemText(sortIndex));

    // The table's default serves every user and is the administrator's to set: the user is told
    // the server's reason, and a second form still opens with the default it had.
    const QString defaultBefore = KolvaneTest::AdminSelect(
        QStringLiteral("select coalesce(default_felt_oppsett_id, 0) from qiv_metadata.skjema__tabell where tabell_id = 101"));
    user->Clear();
    form->acSetAsDefault->trigger();
    EXPECT_EQ(user->MessageTexts(),
              QStringList{QStringLiteral("Bare en administrator kan endre standardoppsettet for tabellen «Fotokort»")});
    EXPECT_EQ(KolvaneTest::AdminSelect(
                  QStringLiteral("select coalesce(default_felt_oppsett_id, 0) from qiv_metadata.skjema__tabell where tabell_id = 101")),
              defaultBefore);
    TfrmObjektRedigering* second = Open(101);
    ASSERT_TRUE(second);
    EXPECT_NE(second->cboLayout->currentText(), QStringLiteral("Til utstillinga"));
    // Chosen in the second form, the saved layout brings its choices along.
    const int chosen = second->cboLayout->findData(id);
    ASSERT_GE(chosen, 0);
    second->cboLayout->setCurrentIndex(chosen);
    Q_EMIT second->cboLayout->activated(chosen);
    EXPECT_EQ(second->cboSortering->currentIndex(), sortIndex);
    EXPECT_FALSE(second->chkUseOuterJoins->isChecked());

    // "Lagre" updates the same layout.
    form->cboSortering->setCurrentIndex(1);
    form->acSaveLayout->trigger();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select sortering from qiv_metadata.skjema__felt_oppsett where felt_oppsett_id = %1").arg(id)),
              QStringLiteral(".PK."));

    // "Slette", after the question; No leaves it.
    user->AnswerButton(QivButton::No);
    form->acDeleteLayout->trigger();
    EXPECT_EQ(form->cboLayout->count(), before + 1);
    user->AnswerButton(QivButton::Yes);
    form->acDeleteLayout->trigger();
    EXPECT_EQ(form->cboLayout->count(), before);
    EXPECT_EQ(form->cboLayout->findData(id), -1);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from qiv_metadata.skjema__felt_oppsett where felt_oppsett_id = %1").arg(id)),
              QStringLiteral("0"));
    if (before == 0) {
        EXPECT_FALSE(form->CurrentLayoutInfo());
        // "Lagre" without a layout asks for a name.
        user->AnswerText(QString(), false);
        form->acSaveLayout->trigger();
        EXPECT_EQ(user->Prompts().last(), QStringLiteral("Navn for layout:"));
    } else {
        EXPECT_EQ(form->cboLayout->currentIndex(), 0);
    }
}

// "Rediger søkeoppsett" opens the layout editor of the form's table, not waited for.
TEST_F(SearchFormLists, EditSearchLayoutsOpensTheLayoutEditorOfTheTable)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    form->acEditSearchTreeLayouts->trigger();
    TfrmSearchTreeLayoutEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TfrmSearchTreeLayoutEditor*>(w); e && e->isVisible())
            editor = e;
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->DataSet()->FieldByName(QStringLiteral("TYPE_ID"))->AsInteger(), 101);
    EXPECT_TRUE(editor->close());
}

TEST_F(SearchFormLists, MarkingATableRowMarksItsFieldsAfterTheMessage)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    QTreeWidget* tree = form->treelistColumns;
    QTreeWidgetItem* table = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() >= 2 && (*it)->parent() == nullptr) {
            table = *it;
            break;
        }
    ASSERT_TRUE(table);
    tree->setCurrentItem(table);
    user->Clear();
    user->AnswerButton(QStringLiteral("&Ok"));
    table->setCheckState(1, Qt::Checked);
    ASSERT_TRUE(WaitUntil([&] { return user->Messages().size() == 1; }));
    EXPECT_EQ(user->Messages().first().Caption, QStringLiteral("Marker mange"));
    EXPECT_EQ(user->Messages().first().Text, QStringLiteral("Denne operasjonen markerer alle felt under dette hovedfeltet"));
    for (int i = 0; i < table->childCount(); ++i)
        EXPECT_EQ(table->child(i)->checkState(1), Qt::Checked);
    // One field unmarked: its table row is undetermined, and so is every row above it.
    QTreeWidgetItem* field = table->child(0);
    tree->setCurrentItem(field);
    field->setCheckState(1, Qt::Unchecked);
    EXPECT_EQ(table->checkState(1), Qt::PartiallyChecked);
    QCoreApplication::processEvents();
    EXPECT_EQ(user->Messages().size(), 1); // a field row asks nothing
}

// "Oppdater lista" reads the list of layouts again and keeps the layout being edited as the user
// has it: a field just marked, not yet searched with or saved, stays marked.
TEST_F(SearchFormLists, RefreshingTheLayoutListKeepsAMarkNotYetUsed)
{
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->CurrentLayoutInfo());
    QTreeWidget* tree = form->treelistColumns;
    // a field row by the names of its rows from the top
    auto sti = [](QTreeWidgetItem* AItem) {
        QStringList navn;
        for (; AItem; AItem = AItem->parent())
            navn.prepend(AItem->text(0));
        return navn;
    };
    auto finn = [&](const QStringList& ASti) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->childCount() == 0 && sti(*it) == ASti)
                return *it;
        return nullptr;
    };
    QTreeWidgetItem* field = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !field; ++it)
        if ((*it)->childCount() == 0 && (*it)->checkState(1) == Qt::Unchecked)
            field = *it;
    ASSERT_TRUE(field);
    const QStringList merket = sti(field);
    tree->setCurrentItem(field);
    field->setCheckState(1, Qt::Checked);
    user->Clear();
    form->acRefreshResultlayoutList->trigger();
    EXPECT_TRUE(user->Messages().isEmpty());
    EXPECT_EQ(form->cboLayout->currentText(), QStringLiteral("Standard"));
    field = finn(merket);
    ASSERT_TRUE(field) << merket.join(u'/').toStdString();
    EXPECT_EQ(field->checkState(1), Qt::Checked) << merket.join(u'/').toStdString();
}

TEST_F(SearchFormLists, IdsCopiedFromOneListFormArePastedIntoAnother)
{
    auto from = NewPhotoList({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")});
    auto to = NewPhotoList({QStringLiteral("20")});
    TfrmObjektRedigering* source = OpenList(from);
    TfrmObjektRedigering* target = OpenList(to);
    ASSERT_TRUE(source && target);
    EXPECT_EQ(Ids(target), QStringList{QStringLiteral("20")});
    Mark(source, {QStringLiteral("10"), QStringLiteral("20")});
    source->CopyMarkedRows();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    // Both the objects and the rows as text.
    EXPECT_TRUE(mime->hasFormat(TQivTableObjectsClipboardObject::MimeType()));
    EXPECT_EQ(mime->text().count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(mime->text().contains(QStringLiteral("10")));

    // Pasting: the list takes the new one, and it shows without a new search, with its own ROWID.
    target->PasteFromClipboard();
    EXPECT_EQ(Members(to->GetListId()), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(SortedIds(target), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    const QString rowId = KolvaneTest::AdminSelect(QStringLiteral("select rowid from foto_solgran.fotoark where fotoark_id = 10"));
    TOracleDataSet* ds = target->OracleDataSet1;
    bool found = false;
    for (ds->First(); !ds->Eof(); ds->Next())
        if (target->GetCurrentID() == QStringLiteral("10")) {
            EXPECT_EQ(ds->RowId(), rowId);
            found = true;
        }
    EXPECT_TRUE(found);

    // A form without list does not take the paste; one with a list of another table's objects has none to take.
    TfrmObjektRedigering* plain = Open(101);
    ASSERT_TRUE(plain);
    Search(plain);
    TQivActionPaste paste;
    // The action also follows the focus between the updates asked for here: the grid asked about
    // has it.
    const auto pasteEnabledIn = [&](TfrmObjektRedigering* AForm) {
        QTreeView* view = AForm->Grid1->View();
        view->activateWindow();
        view->setFocus();
        EXPECT_TRUE(WaitUntil([view] { return QApplication::focusWidget() == view; }));
        AForm->GridActionHandler->UpdateAction(&paste, view);
        return paste.isEnabled();
    };
    EXPECT_FALSE(pasteEnabledIn(plain));
    EXPECT_TRUE(pasteEnabledIn(target));

    // Cut: after the confirmation the marked rows leave the list (and are on the clipboard).
    Mark(source, {QStringLiteral("30")});
    user->AnswerButton(QStringLiteral("&Slett"));
    source->CutMarkedRows();
    EXPECT_EQ(user->Messages().last().Caption, QStringLiteral("Slett fra liste"));
    EXPECT_EQ(Members(from->GetListId()), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(SortedIds(source), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
}

TEST_F(SearchFormLists, RowsDraggedOntoANavigatorListOrAFormMoveOnlyIntoALists)
{
    auto from = NewPhotoList({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")});
    TfrmObjektRedigering* source = OpenList(from);
    ASSERT_TRUE(source);

    // Onto a form of the same table without list: it shows the objects; with Shift nothing leaves the list.
    TfrmObjektRedigering* plain = Open(101);
    ASSERT_TRUE(plain);
    Search(plain);
    Mark(source, {QStringLiteral("10")});
    QPointer<TQivTableObjectsDragObject_FromBrowser> drag = source->CreateRowsDragObject();
    ASSERT_TRUE(drag);
    EXPECT_FALSE(source->AcceptsRowsDrag(drag)); // not onto itself
    ASSERT_TRUE(plain->AcceptsRowsDrag(drag));
    plain->DropRows(drag, QPoint());
    ASSERT_TRUE(WaitForSearch(plain));
    EXPECT_EQ(Ids(plain), QStringList{QStringLiteral("10")});
    source->EndRowsDrag(drag, dmShift);
    EXPECT_EQ(Members(from->GetListId()).size(), 3);

    // Onto a list of the navigator, with Shift: the rows move.
    auto navigatorList = NewPhotoList({});
    TQivDBSelectionRootDirectoryObject* selection = QIVFdmMain->ExplorerRoot()->SelectionRoot();
    TQivDBSelectionObject* node = selection->GetSelectionObjectFromId(navigatorList->GetListId());
    ASSERT_TRUE(node);
    Mark(source, {QStringLiteral("20"), QStringLiteral("30")});
    drag = source->CreateRowsDragObject();
    ASSERT_TRUE(node->HandlesDraggedObjects(drag, {}));
    TQivDirectoryOperation add(QivExplorerMenuAddToList, QString());
    node->DoDropOperation(nullptr, &add, drag);
    source->EndRowsDrag(drag, dmShift);
    EXPECT_EQ(Members(navigatorList->GetListId()), (QStringList{QStringLiteral("20"), QStringLiteral("30")}));
    EXPECT_EQ(Members(from->GetListId()), QStringList{QStringLiteral("10")});
    EXPECT_EQ(Ids(source), QStringList{QStringLiteral("10")});

    // Onto another list form: the list takes them and shows them; without Shift they stay.
    auto other = NewPhotoList({QStringLiteral("40")});
    TfrmObjektRedigering* target = OpenList(other);
    ASSERT_TRUE(target);
    Mark(source, {QStringLiteral("10")});
    drag = source->CreateRowsDragObject();
    ASSERT_TRUE(target->AcceptsRowsDrag(drag));
    target->DropRows(drag, QPoint());
    EXPECT_TRUE(drag->AddedToList());
    source->EndRowsDrag(drag, dmNone);
    EXPECT_EQ(Members(other->GetListId()), (QStringList{QStringLiteral("10"), QStringLiteral("40")}));
    EXPECT_EQ(SortedIds(target), (QStringList{QStringLiteral("10"), QStringLiteral("40")}));
    EXPECT_EQ(Members(from->GetListId()), QStringList{QStringLiteral("10")});
}

TEST_F(SearchFormLists, ARowOperationRunsOnMarkedOrOnAllRows)
{
    auto handler = std::make_shared<TRecordingHandler>();
    ASSERT_TRUE(Controller()->MetaData()->GetOperationSystem()->RegisterOperationHandler(
        QStringLiteral("FOTO_SOLGRAN"), QStringLiteral("FOTOARK"), QStringLiteral("MERK_WEBPUBLISERING"), handler));
    auto list = NewPhotoList({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")});
    TfrmObjektRedigering* form = OpenList(list);
    ASSERT_TRUE(form);
    QStringList captions;
    QAction* marked = nullptr;
    QAction* all = nullptr;
    for (QAction* item : form->popmOperationsOnRows->actions()) {
        captions << item->text();
        if (item->text() == QStringLiteral("Merk for webpublisering  (Markerte rader)"))
            marked = item;
        if (item->text() == QStringLiteral("Merk for webpublisering  (Alle rader)"))
            all = item;
    }
    ASSERT_TRUE(marked && all) << captions.join(u'|').toStdString();
    EXPECT_EQ(form->Grid1->View()->contextMenuPolicy(), Qt::CustomContextMenu);

    Mark(form, {QStringLiteral("20")});
    form->RunOperationOnRows(marked);
    ASSERT_EQ(handler->Runs.size(), 1);
    EXPECT_EQ(handler->Runs[0], QStringList{QStringLiteral("20")});

    // All rows: No does nothing, Yes runs on every row.
    user->AnswerButton(QivButton::No);
    form->RunOperationOnRows(all);
    EXPECT_EQ(handler->Runs.size(), 1);
    user->AnswerButton(QivButton::Yes);
    form->RunOperationOnRows(all);
    ASSERT_EQ(handler->Runs.size(), 2);
    QStringList ran = handler->Runs[1];
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}));
    EXPECT_EQ(Ids(form).size(), 3);
}

// A list whose SQL calls a writing function of its author's (as a list another user saved may):
// opening it is refused with the name the program does not know, it writes nothing and leaves no
// window behind; a list whose SQL names only what the program knows opens, every object of it.
TEST_F(SearchFormLists, AListWhoseSQLWritesOpensWithAMessageAndChangesNothing)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.liste_spor (id integer); GRANT SELECT, INSERT ON kolvane.liste_spor TO PUBLIC;"
        "DELETE FROM kolvane.liste_spor;"
        "CREATE OR REPLACE FUNCTION kolvane.liste_skriv(p_id integer) RETURNS integer LANGUAGE plpgsql AS $$"
        "  BEGIN IF p_id = 150 THEN INSERT INTO kolvane.liste_spor VALUES (p_id); END IF; RETURN p_id; END $$;"
        "GRANT EXECUTE ON FUNCTION kolvane.liste_skriv(integer) TO PUBLIC;"));
    const QList<TfrmObjektRedigering*> before = Forms();
    QString refused;
    try {
        Controller()->BrowseList(std::make_shared<TTestDBList>(
            101, ltCustomSQL, QStringLiteral("Skriv"),
            QStringLiteral("select kolvane.liste_skriv(fotoark_id) from foto_solgran.fotoark where fotoark_id <= 400")));
    } catch (const Exception& e) {
        refused = e.Message();
    }
    EXPECT_TRUE(refused.endsWith(QStringLiteral(" kan ikke brukes: ") +
                                 QivUnknownListSQLNameText(QStringLiteral("kolvane.liste_skriv"))))
        << refused.toStdString();
    Flush();
    EXPECT_EQ(Forms(), before);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from kolvane.liste_spor")), QStringLiteral("0"));

    // What names only the collection opens as before, every object of it.
    TfrmObjektRedigering* form = OpenList(std::make_shared<TTestDBList>(
        101, ltCustomSQL, QStringLiteral("Les"),
        QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id <= 400")));
    ASSERT_TRUE(form);
    EXPECT_EQ(Rows(form), 400);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(form->OracleDataSet1->Session()->InTransaction());
}

// Lists another ordinary user stores for all to read run, on every way the program runs a list's
// SQL, only as the check read them: the search limited to the list ("liste: N" in a stored query),
// the list opened in its window, the list's object ids and iterator, and a stored query of the
// explorer limited to the list. What the check and the server could read differently is refused
// on each way with the same message, and a stored query limited to a refused list is refused
// whole, never run without the limitation; afterwards neither the author's pipe nor the
// searcher's advisory locks hold anything. The lists users write by hand run on every way.
TEST_F(SearchFormLists, AnotherUsersListRunsOnlyAsTheCheckReadItOnEveryWay)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString pipe = QStringLiteral("kolvane_alle_veier_") + pid;
    const int lockKey = 918000 + int(QCoreApplication::applicationPid() % 1000);
    KolvaneTest::UserConn author("KOLVANE_LESER");
    auto store = [&](const QString& sql) {
        // as the author stores any list: through the lists' package, for all to read
        return author.Value(QStringLiteral("CALL lister__pakke.liste_ny(NULL, 1003, 101, 'Felles for alle', "
                                           "NULL, NULL, 3, $1, NULL, NULL, NULL, NULL)"),
                            {sql.toUtf8()})
            .toInt();
    };
    TOracleSession* session = QIVFdmMain->listSession;
    auto byNumber = [](QStringList l) {
        std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
        return l;
    };
    auto ids = [&](const TOracleSQL& sql) {
        QStringList found;
        TOracleQuery q;
        q.SetSession(session);
        q.SetSQL(sql);
        q.Execute();
        for (; !q.Eof(); q.Next())
            found << q.FieldAsString(0);
        session->Rollback();
        return byNumber(found);
    };
    auto inSubQuery = [](int list) {
        return QStringLiteral("<Query><Node ID=\"1\" TableID=\"101\"/><Constraints><Constraint Type=\"InSubQuery\">"
                              "<Value>liste: %1</Value><FieldRef NodeID=\"1\" FieldID=\"10101\"/></Constraint>"
                              "</Constraints></Query>")
            .arg(list);
    };
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    const QString where = QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id <= 5");
    const QString send = QStringLiteral("dbms_pipe.send_message('%1') = 0 and pg_try_advisory_lock(%2)").arg(pipe).arg(lockKey);

    struct Case {
        QString sql;
        QString refused; // what the message names
    };
    const QList<Case> refusedLists{
        // a "--" comment the server ends at a carriage return
        {where + QStringLiteral(" --\r and ") + send + QStringLiteral("\n and 1 = 1"), QStringLiteral("--")},
        // a "/*" comment the server nests, with a quote in it
        {where + QStringLiteral(" /* /* */ and ' */ and ") + send + QStringLiteral(" --' = 'x'"), QStringLiteral("/*")},
        // a column the server calls a routine on, because the name before it is no table there
        {QStringLiteral("select fotoark_id from foto_solgran.fotoark, (select %1 x, 1 pg_try_advisory_lock from dual) d "
                        "where fotoark_id <= 5 and x.pg_try_advisory_lock")
             .arg(lockKey),
         QStringLiteral("x.pg_try_advisory_lock")},
        // grammar words the server takes for a routine or a table, a quoted dotted name, a character
        // the server reads as part of a name
        {where + QStringLiteral(" and prior(fotoark_id) is not null"), QStringLiteral("prior")},
        {QStringLiteral("select fotoark_id from \"foto_solgran.fotoark\""), QStringLiteral("\"foto_solgran.fotoark\"")},
        {QStringLiteral("select fotoark_id from foto_solgran.fotoark, first"), QStringLiteral("first")},
        {where + QStringLiteral(" and\u00a0fotoark_id > 0"), QStringLiteral("U+00A0")},
    };
    for (const Case& c : refusedLists) {
        SCOPED_TRACE(c.sql.toStdString());
        const int list = store(c.sql);
        ASSERT_GT(list, 0);
        const QString said = QivListSQLRefusedText(list, QivUnknownListSQLNameText(c.refused));
        // the search limited to the list: the limitation goes, and the form says so
        QStringList refused;
        ids(QivQueryXMLToSQL(Controller()->MetaData(), 101, inSubQuery(list), &refused));
        EXPECT_EQ(refused, QStringList{said + QStringLiteral(" Avgrensningen er tatt bort.")});
        // the list opened: no window
        auto dbList = TQivDBList::Create(session, Controller());
        dbList->ReadFromDB(list);
        const QList<TfrmObjektRedigering*> before = Forms();
        EXPECT_EQ(message([&] { Controller()->BrowseList(dbList); }), said);
        Flush();
        EXPECT_EQ(Forms(), before);
        // the list's object ids and iterator
        EXPECT_EQ(message([&] { ids(dbList->GetObjectIDsSQLQuery()); }), said);
        EXPECT_EQ(message([&] { ids(QivListObjectIDsSQLById(session, Controller()->MetaData(), list)); }), said);
        EXPECT_EQ(message([&] { dbList->CreateObjectIterator(); }), said);
        // a stored query of the explorer limited to the list is refused whole, never widened
        const int query = store(inSubQuery(list));
        EXPECT_EQ(message([&] { ids(QivListObjectIDsSQL(ltQuery, query, inSubQuery(list), Controller()->MetaData(), 101)); }),
                  QivListSQLRefusedText(query, said + QStringLiteral(" Avgrensningen er tatt bort.")));
        // and so is the stored query opened in the program's window: no search of the whole
        // table runs, and no window is left behind
        auto queryList = TQivDBList::Create(session, Controller());
        queryList->ReadFromDB(query);
        QMainWindow main; // the program's: its forms stand in its window area
        auto* mdi = new QMdiArea(&main);
        main.setCentralWidget(mdi);
        main.show();
        EXPECT_EQ(message([&] { Controller()->BrowseList(queryList); }),
                  QivListSQLRefusedText(query, said + QStringLiteral(" Avgrensningen er tatt bort.")));
        Flush();
        EXPECT_EQ(Forms(), before);
        EXPECT_TRUE(mdi->subWindowList().isEmpty());
    }
    // nothing reached the author, and the searcher holds no lock
    EXPECT_EQ(author.Value(QStringLiteral("SELECT dbms_pipe.receive_message($1, 0)"), {pipe.toUtf8()}), QByteArray("1"));
    EXPECT_EQ(KolvaneTest::AdminSelect(
                  QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = %1").arg(lockKey)),
              QStringLiteral("0"));

    // what users write by hand runs on every way: the model's tables without their schema, a
    // CTE's own names, N'...' text, the plain functions, comments ended by a line feed
    const QStringList five{"1", "2", "3", "4", "5"};
    const QStringList written{
        QStringLiteral("select fotoark_id from fotoark where fotoark_id <= 5"),
        QStringLiteral("with x as (select fotoark_id from fotoark where fotoark_id <= 5) select fotoark_id from x"),
        QStringLiteral("with x (id) as (select fotoark_id from foto_solgran.fotoark), y as (select id from x where id <= 5) "
                       "select y.id from y"),
        where + QStringLiteral(" and nvl(tittel, N'ingen') <> N'Ingen slik'"),
        where + QStringLiteral(" and extract(year from sysdate) > 2000 and add_months(sysdate, 1) > sysdate "
                               "and months_between(sysdate, sysdate - 40) >= 1 and regexp_like('abc', 'b') "
                               "and regexp_substr('abc', 'b') = 'b' and regexp_instr('abc', 'c') = 3 "
                               "and regexp_replace('abc', 'b', 'x') = 'axc' and regexp_count('abab', 'b') = 2"),
        QStringLiteral("select fotoark_id from (select fotoark_id, row_number() over (order by fotoark_id) r, "
                       "rank() over (partition by 1 order by fotoark_id) k from foto_solgran.fotoark) where r <= 5 and k <= 5"),
        QStringLiteral("select fotoark_id -- the first five\r\nfrom foto_solgran.fotoark /* only */ where fotoark_id <= 5"),
    };
    for (const QString& sql : written) {
        SCOPED_TRACE(sql.toStdString());
        const int list = store(sql);
        ASSERT_GT(list, 0);
        QStringList refused;
        const TOracleSQL search = QivQueryXMLToSQL(Controller()->MetaData(), 101, inSubQuery(list), &refused);
        EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
        EXPECT_EQ(ids(search), five);
        auto dbList = TQivDBList::Create(session, Controller());
        dbList->ReadFromDB(list);
        EXPECT_EQ(ids(dbList->GetObjectIDsSQLQuery()), five);
        EXPECT_EQ(ids(QivListObjectIDsSQLById(session, Controller()->MetaData(), list)), five);
        QStringList iterated;
        const QivRef<IQivTableObjectIterator> it = dbList->CreateObjectIterator();
        for (bool more = it->First(); more && !it->GetEOF(); more = it->Next())
            iterated << it->GetID();
        EXPECT_EQ(byNumber(iterated), five);
        const int query = store(inSubQuery(list));
        EXPECT_EQ(ids(QivListObjectIDsSQL(ltQuery, query, inSubQuery(list), Controller()->MetaData(), 101)), five);
        TfrmObjektRedigering* form = OpenList(dbList);
        ASSERT_TRUE(form);
        EXPECT_EQ(Rows(form), 5);
        form->close();
        Flush();
    }
}

// A save into a list that another session holds waits off the GUI thread, in its window, and the
// user can stop it, which leaves the list as it was; once free, the save goes through. A query
// list takes the form's query, in the database and in the list object.
TEST_F(SearchFormLists, AListSaveWaitsInItsWindowAndCanBeStopped)
{
    auto list = NewPhotoList({});
    TfrmObjektRedigering* form = Open(101);
    ASSERT_TRUE(form);
    Search(form);
    Mark(form, {QStringLiteral("10"), QStringLiteral("20")});
    QStatusBar statusBar;
    L1ProgressBarStatusReporter()->SetStatusBar(&statusBar);
    {
        KolvaneTest::TableLock lock(QStringLiteral("lister.listedata"));
        QPointer<TQivTaskWindow> w = form->SaveInList(list);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->Running());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Aktiv - Lagre i liste"));
        // The GUI thread goes on while the save waits for the list.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        ASSERT_TRUE(WaitUntil([&] { return lock.Awaited() && ticks >= 5; }));
        user->AnswerButton(QStringLiteral("&Stopp"));
        w->StopButtonClick();
        // A stopped save's window goes by itself, and the status bar tells how the run ended.
        ASSERT_TRUE(WaitUntil([&] { return !w; }, 30000));
        EXPECT_TRUE(statusBar.currentMessage().startsWith(QStringLiteral("Lagre i liste avbrutt")))
            << statusBar.currentMessage().toStdString();
    }
    EXPECT_TRUE(Members(list->GetListId()).isEmpty());

    // A save that goes through closes its window, and the status bar says where the rows went.
    QPointer<TQivTaskWindow> w = form->SaveInList(list);
    ASSERT_TRUE(WaitUntil([&] { return !w; }));
    EXPECT_EQ(statusBar.currentMessage(), QStringLiteral("Lagre i liste ferdig: 2 av 2 objekter lagret i lista «%1»")
                                              .arg(list->GetName()));
    EXPECT_EQ(Members(list->GetListId()), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));

    auto queryList = NewPhotoList({});
    queryList->SetQueryText(QStringLiteral("<QUERY>"));
    w = form->SaveInList(queryList);
    ASSERT_TRUE(WaitUntil([&] { return !w; }));
    EXPECT_EQ(statusBar.currentMessage(),
              QStringLiteral("Lagre i liste ferdig: Lagret i lista «%1»").arg(queryList->GetName()));
    L1ProgressBarStatusReporter()->SetStatusBar(nullptr);
    const QString xml = form->Query()->Builder()->GetXML();
    EXPECT_EQ(KolvaneTest::AdminSelect(
                  QStringLiteral("select sporring from lister.liste where liste_id = %1").arg(queryList->GetListId())),
              xml);
    EXPECT_EQ(queryList->GetQuery(), xml);
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Dette vil stoppe operasjonen")});
}

TEST_F(SearchFormLists, MarkedRowsAreExported)
{
    auto list = NewPhotoList({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")});
    TfrmObjektRedigering* form = OpenList(list);
    ASSERT_TRUE(form);
    form->btnGroupMode->setChecked(true);
    Mark(form, {QStringLiteral("10"), QStringLiteral("30")});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("markerte.html"));
    user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& ARequest) {
        ARequest.FileName = file;
        return true;
    });
    form->acSaveSelectedAsHTML->trigger();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(file); }));
    QFile html(file);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    const QString title10 = KolvaneTest::AdminSelect(QStringLiteral("select tittel from foto_solgran.fotoark where fotoark_id = 10"));
    const QString title20 = KolvaneTest::AdminSelect(QStringLiteral("select tittel from foto_solgran.fotoark where fotoark_id = 20"));
    if (!title10.isEmpty() && title10 != title20) {
        EXPECT_TRUE(text.contains(title10.toHtmlEscaped()));
        EXPECT_FALSE(text.contains(title20.toHtmlEscaped()));
    }
}

} // namespace
