// The search form's lists, clipboard, drags, row operations and the buttons of its result and
// search layouts: the second file of TfrmObjektRedigering.
#include "forms/widgets/F_Sokeskjema.h"

#include "basis/L1DebugWindow.h"
#include "basis/widgets/L1misc.h"
#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "basis/QIV_Interaction.h"
#include "basis/widgets/Qiv_Actions.h"
#include "basis/Qiv_ClipBrd.h"
#include "forms/widgets/F_SearchTreeLayoutEditor.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressGrid.h"
#include "forms/widgets/U_SokeskjemaLister.h"
#include "meta/widgets/QIV_DBListSave.h"
#include "meta/QIV_MetaController.h"
#include "meta/widgets/QIV_MetaDataMenus.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A guarded pointer, so it reads as null once the drag object is destroyed. It does not own the
// object and is written in one place, the constructor below.
QPointer<TQivTableObjectsDragObject_FromBrowser> gNewestFromBrowser;

// The button takes its text, state and click from the action, so enabling or disabling the action
// is enough to steer it. The parent widget owns the button.
QToolButton* LayoutButton(QWidget* AParent, QAction* AAction)
{
    auto* button = new QToolButton(AParent);
    QivSetButtonAction(button, AAction);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

// The saved list a node of the list dialogs stands for; null for anything else.
QivRef<IQivDBList> ListOf(TQivDirectoryContentObject* ANode)
{
    // Asks the node's content object for the list interface, so a folder or another kind of object
    // answers null just as a null node does. Callers need only the one null check.
    return ANode ? Supports<IQivDBList>(ANode->InterfacedContentObject()) : nullptr;
}

} // namespace

// --- The drag object of the grid's rows ---------------------------------------------------------

TQivTableObjectsDragObject_FromBrowser::TQivTableObjectsDragObject_FromBrowser(QWidget* AControl,
                                                                               TQivMetaData_Table* ASourceTable,
                                                                               TQivGrid* AGrid)
    : TQivTableObjectsDragObject(AControl, ASourceTable), fBrowserGrid(AGrid)
{
    // Each new drag takes the place of the one before, also while the older object still lives.
    // When the newest is destroyed the pointer becomes null; it does not fall back to an older
    // drag.
    gNewestFromBrowser = this;
}

TQivTableObjectsDragObject_FromBrowser* TQivTableObjectsDragObject_FromBrowser::Newest()
{
    return gNewestFromBrowser;
}

// --- Setting up ---------------------------------------------------------------------------------

void TfrmObjektRedigering::CreateListActions()
{
    // The form is the parent of each action and so owns it. The object name equals the member's
    // name, which lets an action be found by name as well as through the field.
    auto action = [this](const QString& AName, const QString& AText) {
        auto* a = new QAction(AText, this);
        a->setObjectName(AName);
        return a;
    };
    acSaveLayout = action(QStringLiteral("acSaveLayout"), QStringLiteral("Lagre"));
    acSaveLayout->setToolTip(QStringLiteral("Lagre resultatoppsettet"));
    acSaveLayoutAs = action(QStringLiteral("acSaveLayoutAs"), QStringLiteral("Lagre som..."));
    acSaveLayoutAs->setToolTip(QStringLiteral("Lagre resultatoppsettet under et nytt navn"));
    acDeleteLayout = action(QStringLiteral("acDeleteLayout"), QStringLiteral("Slette"));
    acDeleteLayout->setToolTip(QStringLiteral("Slette resultatoppsettet"));
    acSetAsDefault = action(QStringLiteral("acSetAsDefault"), QStringLiteral("Bruk som default"));
    acSetAsDefault->setToolTip(QStringLiteral("Vis dette resultatoppsettet når tabellen åpnes"));
    acSetAsDefaultSearchTreeLayout =
        action(QStringLiteral("acSetAsDefaultSearchTreeLayout"), QStringLiteral("Bruk som default"));
    acSetAsDefaultSearchTreeLayout->setToolTip(QStringLiteral("Vis dette søkeoppsettet når tabellen åpnes"));
    acEditSearchTreeLayouts = action(QStringLiteral("acEditSearchTreeLayouts"), QStringLiteral("Rediger søkeoppsett"));

    // The buttons under the layout lists.
    if (auto* columns = qobject_cast<QVBoxLayout*>(tshKolonner->layout())) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        // The four buttons stand side by side without a gap and the stretch after them keeps them
        // to the left. Index 1 places the row directly below the first item of the page's layout;
        // a page with another kind of layout gets no buttons.
        for (QAction* a : {acSaveLayout, acSaveLayoutAs, acDeleteLayout, acSetAsDefault})
            row->addWidget(LayoutButton(tshKolonner, a));
        row->addStretch(1);
        columns->insertLayout(1, row);
    }
    if (auto* searchPage = qobject_cast<QVBoxLayout*>(tshSearchLayout->layout())) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(LayoutButton(tshSearchLayout, acSetAsDefaultSearchTreeLayout));
        row->addWidget(LayoutButton(tshSearchLayout, acEditSearchTreeLayouts));
        row->addStretch(1);
        searchPage->insertLayout(1, row);
    }
    // Each click goes through Run, so an exception thrown by a layout method is handled there and
    // does not leave the slot and enter Qt's event loop. The methods can therefore report trouble
    // simply by throwing.
    connect(acSaveLayout, &QAction::triggered, this, [this] { Run([this] { SaveLayout(); }); });
    connect(acSaveLayoutAs, &QAction::triggered, this, [this] { Run([this] { SaveLayoutAs(); }); });
    connect(acDeleteLayout, &QAction::triggered, this, [this] { Run([this] { DeleteLayout(); }); });
    connect(acSetAsDefault, &QAction::triggered, this, [this] { Run([this] { SetLayoutAsDefault(); }); });
    // The layout editor lives on its own among the main window's windows.
    connect(acEditSearchTreeLayouts, &QAction::triggered, this, [this] {
        Run([this] { TfrmSearchTreeLayoutEditor::ShowSearchLayouts(fController->MetaData(), GetCurrentTable()); });
    });
    connect(acSetAsDefaultSearchTreeLayout, &QAction::triggered, this,
            [this] { Run([this] { SetSearchLayoutAsDefault(); }); });
    connect(treelistColumns, &QTreeWidget::itemChanged, this, &TfrmObjektRedigering::ColumnMarkChanged);

    // The operations: those a drop offers, and those on the marked or all rows (the grid's
    // context menu once the table has any).
    popmOperations = new QMenu(this);
    popmOperations->setObjectName(QStringLiteral("popmOperations"));
    popmOperationsOnRows = new QMenu(this);
    popmOperationsOnRows->setObjectName(QStringLiteral("popmOperationsOnRows"));

    // Copy, cut, paste, select all and saving in lists, while the grid has the focus.
    GridActionHandler = new TQivActionHandler(this);
    GridActionHandler->setObjectName(QStringLiteral("GridActionHandler"));
    // The handler is tied to the grid's view. It asks GridActionHandles whether an action is the
    // grid's, GridActionUpdate whether it can be used now, and GridActionExecute to carry it out.
    GridActionHandler->SetComponent(Grid1->View());
    GridActionHandler->OnHandlesAction = [this](QAction* AAction, QObject* ASender, bool& AHandles) {
        GridActionHandles(AAction, ASender, AHandles);
    };
    GridActionHandler->OnUpdate = [this](QAction* AAction, QObject* ASender) { GridActionUpdate(AAction, ASender); };
    GridActionHandler->OnExecute = [this](QAction* AAction, QObject* ASender) { GridActionExecute(AAction, ASender); };

    // Rows are dragged out of the grid, and objects dropped on it.
    Grid1->View()->viewport()->installEventFilter(this);
    Grid1->View()->viewport()->setAcceptDrops(true);
}

// Fills the context menu with the operations that work on rows of this table. Without an operation
// system or a matching operation it returns early and the view keeps its ordinary context menu
// policy. Each completed call connects the menu request once more, so it belongs in the set-up of
// the form and not in a refresh.
void TfrmObjektRedigering::BuildOperationsOnRows()
{
    QivRef<IQivOperationSystem> system = fController->MetaData()->GetOperationSystem();
    if (!system || !system->GetAllOperations())
        return;
    QivRef<IQivOperations> list;
    // No source and no target are given, since nothing is marked yet when the menu is built. The
    // rows are handed over when an item is chosen, in RunOperationOnRows.
    system->GetAllOperations()->ListOperationsFor(nullptr, nullptr, list, otRows, GetCurrentTable());
    if (!list || list->Count() == 0)
        return;
    QivBuildOperationsMenu(list, popmOperationsOnRows, true, true, [this](QObject* ASender) {
        Run([this, ASender] { RunOperationOnRows(qobject_cast<QAction*>(ASender)); });
    });
    QTreeView* view = Grid1->View();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The state is tested when the menu is asked for, because a search may have started since the
    // menu was built. The position is in viewport coordinates, so it is mapped from the viewport;
    // mapping from the view would shift the menu by the height of the column header.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& APos) {
        if (!Searching() && !popmOperationsOnRows->isEmpty())
            popmOperationsOnRows->popup(view->viewport()->mapToGlobal(APos));
    });
}

// --- Result and search layouts: the buttons -----------------------------------------------------

void TfrmObjektRedigering::SaveLayout()
{
    // A layout that has never been saved has no header to store under, so the user is asked for a
    // name instead.
    if (!fCurrentLayoutInfo) {
        SaveLayoutAs();
        return;
    }
    // The marks in the column tree are not in the header until this transfer has run. Saving first
    // would store the layout as it was before the user's latest changes.
    TransferLayoutInGUITreeToInternalLayout();
    fController->FieldLayoutManager()->SaveFieldLayoutInfo(fCurrentLayoutInfo);
}

void TfrmObjektRedigering::SaveLayoutAs()
{
    QString name;
    // Nothing has been changed at this point, so an answer of false to the name question leaves
    // the form and the current layout untouched.
    if (!QivInteraction().InputText(QStringLiteral("Lagre layout"), QStringLiteral("Navn for layout:"), name, false))
        return;
    auto info = std::make_shared<TQivMetaData_FieldLayoutInfo>();
    info->SetName(name);
    info->SetTableID(fTableID);
    // The tree goes into the new header; the one shown before stays as it was.
    QivRef<IQivMetaData_FieldLayoutInfo> previous = fCurrentLayoutInfo;
    // The transfer works on the current header, which is why the new one has to be put in place
    // before it. If the transfer or the save throws, the previous header is put back, so the form
    // never goes on with a layout that was not stored.
    fCurrentLayoutInfo = info;
    try {
        TransferLayoutInGUITreeToInternalLayout();
        fController->FieldLayoutManager()->SaveFieldLayoutInfo(info);
    } catch (...) {
        fCurrentLayoutInfo = previous;
        throw;
    }
    // The list is filled after the save because the new entry is looked up by its ID. False
    // refills the list without loading a layout, as the tree already shows the right one.
    FillResultLayoutList(false);
    UpdateComboBoxLayoutSelection();
}

// Makes the combo box show the current header, found by ID and not by name, so two layouts with
// the same name are kept apart. The list must have been filled since the layout was saved; a
// missing header or entry is raised as an internal error.
void TfrmObjektRedigering::UpdateComboBoxLayoutSelection()
{
    const QString place = QStringLiteral("TfrmObjektRedigering.UpdateComboBoxLayoutSelection");
    if (!fCurrentLayoutInfo)
        QivRaiseInternalError(QStringLiteral("fCurrentLayoutInfo=nil"), place);
    const int index = cboLayout->findData(fCurrentLayoutInfo->GetID());
    if (index < 0)
        QivRaiseInternalError(QStringLiteral("Fant ikke gjeldende layout i comboboksen"), place);
    cboLayout->setCurrentIndex(index);
}

// Deletes the current layout after a question, fills the combo box anew from the stored layouts
// and loads the first one left. When none is left the current header is cleared, and SaveLayout
// will then ask for a name.
void TfrmObjektRedigering::DeleteLayout()
{
    if (!fCurrentLayoutInfo)
        throw Exception(QStringLiteral("Ingen layout valgt, slettet derfor ingen."));
    if (!L1AskYesNoCancel(QStringLiteral("Er du sikker på at du ønsker å slette dette oppsettet?")))
        return;
    fController->FieldLayoutManager()->DeleteFieldLayout(fCurrentLayoutInfo->GetID());
    cboLayout->clear();
    QStringList names;
    QList<int> ids;
    fController->FieldLayoutManager()->ListFieldLayouts(fTableID, names, ids);
    // Names and ids are parallel lists. The id travels as the item's data, which is what the later
    // lookups and LoadResultLayout use; the position in the box has no meaning of its own.
    for (int i = 0; i < names.size(); ++i)
        cboLayout->addItem(names[i], ids.value(i));
    if (cboLayout->count() == 0) {
        fCurrentLayoutInfo.reset();
        return;
    }
    cboLayout->setCurrentIndex(0);
    LoadResultLayout(cboLayout->itemData(0).toInt());
}

void TfrmObjektRedigering::SetLayoutAsDefault()
{
    if (!fCurrentLayoutInfo) {
        QivTell(QStringLiteral("Ingen feltutvalg/layout valgt. Kan derfor ikke sette som default."));
        return;
    }
    // The default is kept on the table's metadata by ID. A layout must be current first; without
    // one the user is told and nothing is changed.
    GetCurrentTable()->SetDefaultFieldLayoutID(fCurrentLayoutInfo->GetID());
}

void TfrmObjektRedigering::SetSearchLayoutAsDefault()
{
    // An index of -1 means nothing is selected. Without this test the empty item data would turn
    // into 0 and be set as the default layout's ID.
    if (cboSearchLayout->currentIndex() < 0)
        return;
    GetCurrentTable()->SetDefaultSearchLayoutID(cboSearchLayout->currentData().toInt());
}

void TfrmObjektRedigering::ColumnMarkChanged(QTreeWidgetItem* AItem, int AColumn)
{
    // Only the user's own marking of a table row (the current row) with fields under it; the
    // rows under it follow by themselves, and a table row's mark follows its fields.
    if (fShowingLayout || AColumn != 1 || !AItem || AItem->childCount() == 0 || AItem != treelistColumns->currentItem())
        return;
    // A partial mark comes from the fields under the row and not from a click on the row itself.
    // The number stored in the item is the state last announced, so a repeated report of the same
    // state ends here.
    const Qt::CheckState state = AItem->checkState(1);
    if (state == Qt::PartiallyChecked || AItem->data(1, Qt::UserRole + 77).toInt() == int(state))
        return;
    // The rows under it report the change once each; the message comes once, after them.
    AItem->setData(1, Qt::UserRole + 77, int(state));
    // The message waits until the event loop is reached again, so no dialog opens in the middle of
    // the tree's own updating. With the form as context the call is dropped if the form is
    // destroyed first.
    QTimer::singleShot(0, this, [this, state] {
        Run([state] {
            QivShowHideableMessage(QivMarkManyCaption, mtInformation, QivMarkManyText,
                                   {state == Qt::Checked ? QStringLiteral("markerer")
                                                         : QStringLiteral("fjerner markering på")},
                                   {QStringLiteral("&Ok")}, 0, 0, QivHiddenMessagesKey);
        });
    });
}

// --- The routed actions -------------------------------------------------------------------------

void TfrmObjektRedigering::GridActionHandles(QAction* AAction, QObject* ASender, bool& AHandles)
{
    // The grid is the form's active control also while the focus is in the main window's menu.
    QWidget* active = QivActiveControlOf(this);
    QTreeView* view = Grid1->View();
    // The focus may be in a child of the view, such as its viewport or an editor, and the grid
    // counts as active then too.
    const bool gridActive = active && (active == view || view->isAncestorOf(active));
    AHandles = QivSearchFormHandlesAction(QivSearchFormActionOf(AAction), ASender == view, gridActive);
}

void TfrmObjektRedigering::GridActionUpdate(QAction* AAction, QObject*)
{
    const TQivSearchFormAction kind = QivSearchFormActionOf(AAction);
    // While a search runs, every routed action is disabled at once. Nothing below is asked,
    // neither the dataset nor the clipboard, and the action gets its state back at a later update
    // after the search.
    if (Searching()) {
        AAction->setEnabled(false);
        return;
    }
    TQivSearchFormActionFacts facts;
    facts.Marked = QivExpressGrid_GetSelectedCount(Grid1);
    facts.ShowsList = fCurrentList != nullptr;
    facts.ResultOpen = OracleDataSet1->Active();
    switch (kind) {
    case sfaPaste:
        // The clipboard is loaded only when a list is shown and the program's own format is there,
        // as this runs at each update of the action. The contents then have to include ids of this
        // form's table; objects of other tables alone do not count.
        if (facts.ShowsList && TQivTableObjectsClipboardObject::OnClipboard()) {
            try {
                TQivTableObjectsClipboardObject clip;
                clip.LoadFromClipboard();
                facts.ClipboardHasTableIds = clip.IndexOf(fTableID) >= 0;
            } catch (const std::exception&) {
                facts.ClipboardHasTableIds = false; // a clipboard that cannot be read
            }
        }
        break;
    case sfaSaveInListDialog: {
        auto* save = qobject_cast<TQivDirectoryContentObjectSaveAction*>(AAction);
        TQivDirectorySaveDialog* dialog = save ? save->Dialog() : nullptr;
        if (!dialog) {
            AAction->setEnabled(false);
            return;
        }
        // The dialog shows the lists of this form's table.
        bool changed = false;
        // The dialog may still be set to the table of another search form. It is refreshed only if
        // some filter really had another table, so repeated updates do not read the lists again
        // each time.
        for (int i = 0; i < dialog->CountFilters(); ++i)
            if (auto* filter = dynamic_cast<IQivDirectoryFilterOfTable*>(dialog->Filters(i)))
                if (filter->TableId() != fTableID) {
                    filter->SetTableId(fTableID);
                    changed = true;
                }
        if (changed)
            dialog->Refresh();
        break;
    }
    case sfaSaveInList: {
        auto* save = qobject_cast<TQivDirectoryContentObjectSaveInObjectAction*>(AAction);
        QivRef<IQivDBList> list;
        try {
            list = save ? ListOf(save->SelectionObject()) : nullptr;
        } catch (const Exception&) {
            list = nullptr; // the node is gone
        }
        // A pick list of this same table is told apart from everything else; a query list, or a
        // pick list of another table, counts as another list. With no list chosen the fact keeps
        // its initial value.
        if (list)
            facts.SaveTarget = list->GetListType() == ltPickList && list->GetTableId() == fTableID ? stPickListOfTable
                                                                                                  : stOtherList;
        break;
    }
    default: break;
    }
    // The facts gathered above are weighed in one function outside the form. The action's present
    // state goes in as well.
    AAction->setEnabled(QivSearchFormActionEnabled(kind, facts, AAction->isEnabled()));
}

// Runs the command behind the action. The whole switch sits inside Run, so the exceptions below,
// such as the one for no chosen list, reach the user as messages.
void TfrmObjektRedigering::GridActionExecute(QAction* AAction, QObject*)
{
    Run([this, AAction] {
        switch (QivSearchFormActionOf(AAction)) {
        case sfaCopy: CopyMarkedRows(); break;
        case sfaCut: CutMarkedRows(); break;
        case sfaPaste: PasteFromClipboard(); break;
        case sfaSelectAll: SelectAllRows(); break;
        case sfaSaveInListDialog: {
            auto* save = qobject_cast<TQivDirectoryContentObjectSaveAction*>(AAction);
            QivRef<IQivDirectoryContentObject> chosen = save ? save->SelectedObject() : nullptr;
            // What was chosen in the dialog need not be a list. The same text is used whether
            // nothing was chosen or the wrong kind of object was.
            QivRef<IQivDBList> list = Supports<IQivDBList>(chosen);
            if (!list)
                throw Exception(QStringLiteral("Velg en liste å lagre i."));
            SaveInList(list);
            break;
        }
        case sfaSaveInList: {
            auto* save = qobject_cast<TQivDirectoryContentObjectSaveInObjectAction*>(AAction);
            QivRef<IQivDBList> list = save ? ListOf(save->SelectionObject()) : nullptr;
            if (!list)
                throw Exception(QStringLiteral("Velg en liste å lagre i."));
            SaveInList(list);
            break;
        }
        case sfaOther: break;
        }
    });
}

// --- Lists and the clipboard --------------------------------------------------------------------

QString TfrmObjektRedigering::MustPrimaryKey(const QString& AMessage) const
{
    // The key field is null until a search has found the key column in its result. The caller
    // supplies the message, so the user reads which action could not be done; on success the
    // field's name is answered, ready for the grid's lookup.
    if (!fPrimaryKeyField)
        throw Exception(AMessage);
    return fPrimaryKeyField->FieldName();
}

QStringList TfrmObjektRedigering::MarkedIDs() const
{
    const QString key = MustPrimaryKey(QivNoKeyForClipboardText);
    QStringList ids;
    QivExpressGrid_AddIDsOfSelectedRecords(Grid1, key, ids);
    return ids;
}

void TfrmObjektRedigering::CopyMarkedRows()
{
    RefuseWhileSearching();
    // The ids are collected before any clipboard object is built, so a missing key column throws
    // while the old clipboard contents are still in place.
    const QStringList ids = MarkedIDs();
    TQivTableObjectsClipboardObject objects;
    objects.AddObjectIds(fTableID, ids);
    // One clipboard session: the objects for the program's windows, the rows as text for others.
    auto* mime = new QMimeData;
    mime->setData(TQivTableObjectsClipboardObject::MimeType(), objects.SaveToBlock());
    mime->setText(QivExpressGrid_SelectedRowsAsText(Grid1));
    // The clipboard takes ownership of the data object, so it must not be deleted or changed here
    // afterwards.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TfrmObjektRedigering::PasteFromClipboard()
{
    if (!fCurrentList)
        return;
    TQivTableObjectsClipboardObject objects;
    objects.LoadFromClipboard();
    QStringList ids;
    // Only the ids stored under this form's table are taken. A clipboard holding objects of other
    // tables gives an empty list, and nothing is added.
    objects.GetObjectIds(fTableID, ids);
    if (!ids.isEmpty())
        AddToListAndShow(ids);
}

void TfrmObjektRedigering::CutMarkedRows()
{
    if (!fCurrentList)
        return;
    RefuseWhileSearching();
    // Called for its exception alone; the ids are thrown away. Without it the user could confirm
    // the question and only then learn that the rows cannot be cut.
    MarkedIDs(); // nothing is asked without a key column
    const int answer = QivShowHideableMessage(QivCutFromListCaption, mtConfirmation, QivCutFromListText,
                                              {fCurrentList->GetName()},
                                              {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1,
                                              QivHiddenMessagesKey);
    // The answer is the position of the button: 0 is "Slett", and any other answer leaves list and
    // clipboard as they were.
    if (answer != 0)
        return;
    // The copy has to come first, since the deletion removes the very rows it reads. If the copy
    // throws, nothing is deleted.
    CopyMarkedRows();
    DeleteMarkedRows();
}

// Removes the marked rows from the dataset, and through its apply-record rule from the list. It
// asks nothing; CutMarkedRows has asked the user, and EndRowsDrag has checked that the rows were
// moved.
void TfrmObjektRedigering::DeleteMarkedRows()
{
    TQivGridModel* model = Grid1->Model();
    // Bookmarks are gathered before anything is changed, because each deletion shifts the rows and
    // a change of grid mode rebuilds them, which would make model indexes point wrongly. A row
    // that stands for no record has a negative number and is passed over.
    QVector<TBookmark> marked;
    for (const QModelIndex& index : Grid1->View()->selectionModel()->selectedRows(0)) {
        const int record = model->RecordOf(index);
        if (record >= 0)
            marked << model->RecordBookmark(record);
    }
    if (marked.isEmpty())
        return;
    // The loaded rows of the sorting-and-grouping mode would not see the rows go.
    if (!QivExpressGrid_IsGridMode(Grid1))
        btnGroupMode->setChecked(false);
    TOracleDataSet* ds = OracleDataSet1;
    // Each deletion takes the object out of the list (the dataset's apply-record rule).
    for (const TBookmark bookmark : std::as_const(marked)) {
        // A bookmark taken at the start can have lost its row by the time its turn comes. Such a
        // row is skipped, and the rest are still deleted.
        if (!ds->BookmarkValid(bookmark))
            continue;
        ds->GotoBookmark(bookmark);
        ds->Delete();
    }
}

void TfrmObjektRedigering::SelectAllRows()
{
    IQivWait wait = QivWaitManager()->Wait();
    TQivGridModel* model = Grid1->Model();
    // The view can mark only rows the model has loaded. If 100 of 1 234 rows were loaded,
    // selecting at once would mark 100, so the rest are fetched first; on a large result this
    // takes time, hence the wait sign.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    Grid1->View()->selectAll();
}

// Adds the objects to the list on the server, then runs a query for just those the list took and
// inserts its rows into the open dataset. Objects the search values filter out are in the list all
// the same, but get no row. It needs a current, writeable list and no running search.
void TfrmObjektRedigering::AddToListAndShow(const QStringList& AIDs)
{
    TL1DebugSection section(QStringLiteral("AddToListAndShow"));
    QIV_ASSERT(fCurrentList != nullptr);
    RefuseWhileSearching();
    if (!fCurrentList->GetWriteable())
        throw Exception(QivListNotWriteableText);
    QStringList added;
    // The list answers which objects it really took. If it took none there is nothing new to show,
    // and the query is skipped.
    fCurrentList->Add(fTableID, AIDs, added);
    if (added.isEmpty())
        return;
    // A list whose search has not run shows the list anew.
    if (!fPrimaryKeyField || !OracleDataSet1->Active()) {
        // Without an open result there are no rows to insert among. The search run here reads the
        // list after the addition, so it brings the new objects by itself.
        ExecuteSearch();
        return;
    }
    // The objects the list took, under the search values, with every related row.
    TQivSearchOptions options = SearchOptions();
    options.UseOuterJoins = true;
    const TOracleSQL sql = fQuery->IDsSQL(added, options);
    DebugWindow()->Print(sql.Text());
    TOracleQuery query;
    // The query shares the form's connection, so it sees what the list has just stored on that
    // session. This is also why no search may be running on it.
    fDBServices->AssignConnectionTo(&query);
    query.SetSQL(sql);
    query.Execute();

    // The query's columns go to the dataset's fields by position, its ROWID columns left out;
    // the ROWID of the root table is the new row's identity.
    TOracleDataSet* ds = OracleDataSet1;
    // Splits the query's columns into values and row identities. With the columns ROWID, OBJID,
    // NAVN and T2_ROWID, rowIdColumn becomes 0 and columns becomes 1, 2: a name that merely
    // contains ROWID is left out of the values but is not taken as the root table's.
    int rowIdColumn = -1;
    QVector<int> columns;
    for (int i = 0; i < query.FieldCount(); ++i) {
        const QString name = query.FieldName(i).toUpper();
        if (name.contains(QLatin1String("ROWID"))) {
            if (rowIdColumn < 0 && name == QLatin1String("ROWID"))
                rowIdColumn = i;
            continue;
        }
        columns << i;
    }
    if (rowIdColumn < 0)
        QivRaiseInternalError(QStringLiteral("Spørringen gir ingen ROWID for de nye radene."),
                              QStringLiteral("TfrmObjektRedigering.AddToListAndShow"));
    // A layout loaded since the search gives other columns: then each goes by its name.
    const bool byPosition = columns.size() == ds->FieldCount();
    // The present setting is remembered, not assumed to be true, so a caller that has already
    // stopped the painting does not find it switched on afterwards.
    const bool updates = Grid1->View()->updatesEnabled();
    Grid1->View()->setUpdatesEnabled(false);
    // Its destructor runs on every way out, exceptions included. It clears the pending ROWID, so
    // that a later insert cannot be given the identity of the last row here, and it lets the grid
    // paint again.
    struct TRestore {
        TfrmObjektRedigering* form;
        bool updates;
        ~TRestore()
        {
            form->fNextROWID.clear();
            form->Grid1->View()->setUpdatesEnabled(updates);
        }
    } restore{this, updates};
    while (!query.Eof()) {
        // Has to be set before the row is posted, and anew for each row, as it is the identity the
        // new dataset row is to get.
        fNextROWID = query.FieldAsString(rowIdColumn);
        if (ds->IsEmpty())
            ds->Append();
        else
            ds->Insert();
        try {
            for (int k = 0; k < columns.size(); ++k) {
                TOracleField* field = byPosition ? ds->Fields(k) : ds->FindField(query.FieldName(columns[k]).toUpper());
                if (field)
                    field->SetValue(query.Field(columns[k]));
            }
            ds->Post();
        } catch (...) {
            // Ends the half-filled insert, so the dataset is not left in editing state. Rows
            // posted earlier in the loop stay, and so do the objects in the list.
            ds->Cancel();
            throw;
        }
        query.Next();
    }
}

// Starts a save according to the kind of list and answers the window that follows it. It returns
// while the save is still under way, so a caller must not take the list as stored when it gets the
// window.
TQivTaskWindow* TfrmObjektRedigering::SaveInList(const QivRef<IQivDBList>& AList)
{
    QIV_ASSERT(AList != nullptr);
    switch (AList->GetListType()) {
    case ltQuery: {
        RefuseWhileSearching();
        // The query as the form shows it now: its result layout and its search values.
        TransferLayoutInGUITreeToInternalLayout();
        // Run for its effect on the query builder, whose XML is saved on the next line; the
        // statement itself is not used. Left out, the list would get the builder as the latest
        // search left it.
        fQuery->StandardSQL(SearchOptions());
        return QivStartListSave(AList->GetName(), AList->SaveQuery(fQuery->Builder()->GetXML()));
    }
    case ltPickList:
        // The marked ids are stored under the list's own table number, so the list has to be one
        // of this form's table. A missing key column throws before the save is started.
        return QivStartListSave(AList->GetName(), AList->SaveObjects(AList->GetTableId(), MarkedIDs()));
    default: return nullptr; // a list its SQL defines is left alone
    }
}

// --- Dragging rows, and drops on the grid -------------------------------------------------------

TQivTableObjectsDragObject_FromBrowser* TfrmObjektRedigering::CreateRowsDragObject()
{
    // Tested before the drag object is made, because creating one frees the drag before it.
    const QString key = MustPrimaryKey(QivNoKeyForDragText);
    QStringList ids;
    QivExpressGrid_AddIDsOfSelectedRecords(Grid1, key, ids);
    // The framework keeps the newest drag object and frees the one before.
    auto* drag = new TQivTableObjectsDragObject_FromBrowser(Grid1->View(), GetCurrentTable(), Grid1);
    drag->ObjectIDs() = ids;
    // Only rows shown from a writeable list can be moved. For a plain search result or a read-only
    // list the modifier is never switched on here.
    if (fCurrentList && fCurrentList->GetWriteable()) {
        // Shift moves the rows out of the list: the drag takes the modifier a target accepts.
        drag->SetActivateModifier(true);
        drag->OnChangeModifier = [](TQivDragControlObject*, QObject*, int, int, TQivDragModifier, bool& AModify) {
            AModify = true;
        };
    }
    return drag;
}

// Tells whether the dragged object could be dropped here, and is asked again as the mouse moves.
// It gathers facts, leaves the choice to QivRowsDragOver and changes nothing in the form; at most
// the drag notes that its modifiers are honoured.
bool TfrmObjektRedigering::AcceptsRowsDrag(QObject* ASource)
{
    if (Searching())
        return false;
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ASource);
    auto* fromBrowser = qobject_cast<TQivTableObjectsDragObject_FromBrowser*>(ASource);
    TQivMetaData_Table* table = GetCurrentTable();
    TQivRowsDragFacts facts;
    facts.TableObjects = drag != nullptr;
    // A comparison of addresses only. The grid the rows came from may be gone, so the pointer must
    // not be followed.
    facts.FromThisGrid = fromBrowser && fromBrowser->BrowserGrid() == Grid1;
    facts.SameTableName = drag && drag->SourceTable() && drag->SourceTable()->HasName(table->TableName(), QString());
    facts.ShowsList = fCurrentList != nullptr;
    facts.ListWriteable = fCurrentList && fCurrentList->GetWriteable();
    switch (QivRowsDragOver(facts)) {
    case doRefused: return false;
    case doAccepted: return true;
    case doAcceptedWithModifiers: drag->AcceptModifier(Grid1->View()->viewport()); return true;
    case doAskOperations: {
        QivRef<IQivOperationSystem> system = fController->MetaData()->GetOperationSystem();
        if (!system || !system->GetAllOperations())
            return false;
        // The wrapper reads the ids straight from the drag object, which is enough for a question
        // answered at once. DropRows makes a copy because its operation can run later.
        return system->GetAllOperations()->HasOperationsFor(
            std::make_shared<TQivTableObjectIterator_DragObjectWrapper>(drag), otRowsToRows, table);
    }
    }
    return false;
}

// Carries out a drop: runs the operation that fits, lets the user choose among several, adds the
// objects to the list shown, or searches for them. QivRowsDropOf picks one from the number of
// operations, whether the tables match and whether a list is shown. Rows dropped on their own grid
// are ignored.
void TfrmObjektRedigering::DropRows(QObject* ASource, const QPoint& AGlobalPos)
{
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ASource);
    auto* fromBrowser = qobject_cast<TQivTableObjectsDragObject_FromBrowser*>(ASource);
    if (!drag || (fromBrowser && fromBrowser->BrowserGrid() == Grid1))
        return;
    MustPrimaryKey(QivNoKeyForDropText);
    RefuseWhileSearching();
    TQivMetaData_Table* table = GetCurrentTable();
    // The dragged ids are kept: the drag object ends with the drag, a chosen operation later.
    fSourceIterator =
        TQivSimpleTableObjectIterator::CreateCopyOf(std::make_shared<TQivTableObjectIterator_DragObjectWrapper>(drag));
    // Stands for the rows marked here, which are the target of the operation. It is kept in a
    // field, like the source, since the choice from the menu comes after this method has returned.
    fTargetIterator = fBrowser->GetObjectIterator(false);
    QivRef<IQivOperations> operations;
    if (QivRef<IQivOperationSystem> system = fController->MetaData()->GetOperationSystem();
        system && system->GetAllOperations())
        system->GetAllOperations()->ListOperationsFor(fSourceIterator, fTargetIterator, operations, otRowsToRows, table);
    const bool sameTable = drag->SourceTable() && drag->SourceTable()->HasName(table->TableName(), QString());
    switch (QivRowsDropOf(operations ? operations->Count() : 0, sameTable, fCurrentList != nullptr)) {
    case rdRunOperation:
        operations->GetItem(0)->ConfirmAndExecute(fSourceIterator, fTargetIterator, otRowsToRows);
        break;
    case rdChooseOperation:
        QivBuildOperationsMenu(operations, popmOperations, true, false,
                              [this](QObject* ASender) { Run([this, ASender] { HandleOperationPopupMenuClick(ASender); }); });
        // Returns at once, without waiting for a choice. HandleOperationPopupMenuClick later uses
        // the two iterators kept above.
        popmOperations->popup(AGlobalPos);
        break;
    case rdAddToList:
        // A failure here is not shown: it only keeps the source from taking the rows out of its list.
        try {
            AddToListAndShow(drag->ObjectIDs());
            // Reached only when the adding succeeded. The source form reads this mark and the
            // failure mark in EndRowsDrag, and they help decide whether its rows are deleted, so
            // setting the mark earlier could lose rows from both lists.
            drag->SetAddedToList(true);
        } catch (...) {
            drag->SetDropFailed(true);
        }
        break;
    case rdSearchIDs: SearchIDs(drag->ObjectIDs(), qtStandard); break;
    case rdNothing: break;
    }
}

QivRef<IQivOperation> TfrmObjektRedigering::ConfirmedOperationOf(QAction* AItem, const QString& APlace)
{
    QIV_ASSERT(AItem != nullptr);
    // The menu item carries the operation's internal ID as its data, and the operation is looked
    // up afresh at each click. An unknown ID is an internal error naming the calling method; a
    // null answer means only that the user declined, so callers stop quietly.
    const int id = AItem->data().toInt();
    QivRef<IQivOperationSystem> system = fController->MetaData()->GetOperationSystem();
    QivRef<IQivOperation> operation =
        system && system->GetAllOperations() ? system->GetAllOperations()->FindByInternalID(id) : nullptr;
    if (!operation)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne operasjon med intern-ID=") + QString::number(id), APlace);
    if (operation->GetIsDrastic() && !operation->ConfirmDrastic())
        return nullptr;
    return operation;
}

void TfrmObjektRedigering::HandleOperationPopupMenuClick(QObject* ASender)
{
    QivRef<IQivOperation> operation = ConfirmedOperationOf(
        qobject_cast<QAction*>(ASender), QStringLiteral("TfrmObjektRedigering.HandleOperationPopupMenuClick"));
    if (!operation)
        return;
    // Source and target are those DropRows kept, so a click is meaningful only after a drop has
    // filled the menu.
    operation->Execute(fSourceIterator, fTargetIterator, otRowsToRows);
}

void TfrmObjektRedigering::EndRowsDrag(TQivTableObjectsDragObject* ADrag, TQivDragModifier AModifier)
{
    if (!ADrag)
        return;
    // The list is looked at again when the drag ends, not when it began. The rows leave it only if
    // it is writeable and the drop result and the modifier together count as a move.
    const bool writeable = fCurrentList && fCurrentList->GetWriteable();
    if (QivRowsMovedAtDragEnd(writeable, ADrag->DropFailed(), AModifier, ADrag->AddedToList()))
        DeleteMarkedRows();
}

void TfrmObjektRedigering::StartRowsDrag()
{
    if (QivExpressGrid_GetSelectedCount(Grid1) == 0)
        return;
    // Guarded, because the framework frees this object as soon as a newer drag is made, which can
    // happen while the drag below is running.
    QPointer<TQivTableObjectsDragObject_FromBrowser> drag(CreateRowsDragObject());
    auto* qdrag = new QDrag(Grid1->View());
    // Qt takes over the mime data, and it disposes of the QDrag itself after the drag, so neither
    // is deleted here.
    qdrag->setMimeData(new TQivDragMimeData(drag));
    // Chosen by the number of objects: one id gives crDrag, two or more crMultiDrag.
    const TCursor cursor = drag->ObjectIDs().size() < 2 ? crDrag : crMultiDrag;
    const QPixmap picture = QivCursor(cursor).pixmap();
    if (!picture.isNull())
        qdrag->setPixmap(picture);
    QPointer<TfrmObjektRedigering> self(this);
    // Blocks until the drop, running an event loop meanwhile. The form can be closed or the drag
    // object replaced in that time, so both are tested before any member is touched.
    qdrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (!self || !drag)
        return;
    // The modifier a target took while the rows were over it, else the keys held at the drop.
    const TQivDragModifier modifier = drag->StoredModifier() != dmUnknown ? drag->StoredModifier() : drag->GetModifier();
    Run([&] { EndRowsDrag(drag, modifier); });
}

// Takes the mouse and drag events of the grid's viewport. True means the event is used up and the
// view never sees it; false lets the view do its usual work, such as marking rows. The three
// row-drag fields carry the state from press through move to release.
bool TfrmObjektRedigering::GridViewportEvent(QEvent* AEvent)
{
    QWidget* viewport = Grid1->View()->viewport();
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto* event = static_cast<QMouseEvent*>(AEvent);
        // The point is kept to measure from. Resetting the ended mark here matters because the
        // release that closes a drag may never arrive, and the next ordinary release would then be
        // swallowed.
        fRowsPressPos = event->position().toPoint();
        fRowsDragEnded = false;
        // Only a row's left-button press may start a drag; the view marks rows as usual.
        fRowsDragPending = event->button() == Qt::LeftButton && Grid1->View()->indexAt(fRowsPressPos).isValid() &&
                           fPrimaryKeyField && !Searching();
        return false;
    }
    case QEvent::MouseMove: {
        auto* event = static_cast<QMouseEvent*>(AEvent);
        if (!fRowsDragPending)
            return false;
        // The button was let go where this viewport did not hear of it, so the waiting drag is
        // given up and the move is left to the view.
        if (!(event->buttons() & Qt::LeftButton)) {
            fRowsDragPending = false;
            return false;
        }
        // The marked rows are dragged, not extended by the move.
        if ((event->position().toPoint() - fRowsPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag starts, since moves that arrive while it runs would
            // otherwise start another.
            fRowsDragPending = false;
            QPointer<TfrmObjektRedigering> self(this);
            Run([this] { StartRowsDrag(); });
            if (self)
                fRowsDragEnded = true;
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        fRowsDragPending = false;
        // The release after a drag is swallowed once, so the view does not take it for a click and
        // change the marking. Reading and clearing happen together, and the next release goes
        // through.
        return std::exchange(fRowsDragEnded, false);
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Fits both events, as Qt's drag-enter event is derived from the drag-move event.
        auto* event = static_cast<QDragMoveEvent*>(AEvent);
        QObject* source = TQivDragMimeData::SourceOf(event->mimeData());
        bool accept = false;
        try {
            accept = AcceptsRowsDrag(source);
        } catch (const std::exception&) {
            accept = false;
        }
        if (!accept) {
            // Ignoring gives the user the refusing cursor, while true still keeps the event from
            // the view's own drag handling.
            event->ignore();
            return true;
        }
        // A target that honours modifiers lets the drag take the keys held now.
        auto* drag = qobject_cast<TQivDragControlObject*>(source);
        const QPoint at = event->position().toPoint();
        if (drag)
            drag->GetDragCursor(true, at.x(), at.y());
        // Shift shows the drop as a move, anything else as a copy. This sets what the user sees;
        // whether the rows leave the source list is decided in EndRowsDrag.
        event->setDropAction(drag && drag->StoredModifier() == dmShift ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
        return true;
    }
    case QEvent::DragLeave: return true;
    case QEvent::Drop: {
        auto* event = static_cast<QDropEvent*>(AEvent);
        QObject* source = TQivDragMimeData::SourceOf(event->mimeData());
        // Turned into a screen point here, since DropRows may open a menu at it.
        const QPoint at = viewport->mapToGlobal(event->position().toPoint());
        Run([&] { DropRows(source, at); });
        event->acceptProposedAction();
        return true;
    }
    default: return false;
    }
}

// --- Operations on rows -------------------------------------------------------------------------

void TfrmObjektRedigering::RunOperationOnRows(QAction* AItem)
{
    // The operation is found, and a drastic one confirmed, before the tests for a key column and a
    // running search. Nothing has been executed when either of those throws.
    QivRef<IQivOperation> operation =
        ConfirmedOperationOf(AItem, QStringLiteral("TfrmObjektRedigering.HandleOperationOnRowsPopupMenuClick"));
    if (!operation)
        return;
    if (!fPrimaryKeyField)
        throw Exception(QivSearchFirstForOperationText);
    RefuseWhileSearching();
    // An operation that supports the whole result can be reached from an item for all rows as well
    // as one for the marked rows. The item's text tells which was chosen, so that text must stay
    // recognisable to QivIsAllRowsItem.
    if (operation->GetSupportsAllRowsInResultSet() && QivIsAllRowsItem(AItem->text())) {
        if (!L1AskYesNoCancel(QivAllRowsQuestionText))
            return;
        // The operation walks the dataset; the grid does not follow it row by row, and the
        // dataset stands where it stood afterwards.
        TOracleDataSet* ds = OracleDataSet1;
        // Zero stands for no position, as an empty dataset has no row to return to; the restoring
        // step tests for it.
        const TBookmark bookmark = ds->IsEmpty() ? 0 : ds->GetBookmark();
        {
            // With the dataset's signals blocked, the grid and other listeners hear nothing of the
            // walk. The block lasts past the return to the bookmark, so that step is silent too.
            const QSignalBlocker block(ds);
            Grid1->View()->setUpdatesEnabled(false);
            // Switches painting on again also when the operation throws; otherwise the grid would
            // stay frozen.
            struct TRestore {
                QWidget* view;
                ~TRestore() { view->setUpdatesEnabled(true); }
            } restore{Grid1->View()};
            operation->Execute(std::make_shared<TQivDatasetTableObjectIterator>(ds, GetCurrentTable()), nullptr, otRows);
            if (bookmark && ds->BookmarkValid(bookmark))
                ds->GotoBookmark(bookmark);
        }
        return;
    }
    // False limits the iterator to the marked rows. There is no target, since this kind of
    // operation works on one set of rows only.
    operation->Execute(fBrowser->GetObjectIterator(false), nullptr, otRows);
}
