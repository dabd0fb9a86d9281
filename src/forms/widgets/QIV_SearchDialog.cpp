/*
 * Turns the user's text into a query through a callback, opens it on the dataset thread and shows
 * the rows in a grid, where the user accepts one. One action serves both steps: its caption
 * follows the focus and decides whether OK searches or accepts. The dialog object drives the
 * window, and the window calls back into it for placing, focus and layout when it is shown, hidden
 * or resized. While FSearching is set, Cancel and Escape stop the query instead of closing the
 * window. A search made before the window shows may find a single row and return it without
 * showing the window at all.
 */
#include "forms/widgets/QIV_SearchDialog.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_DatasetThread.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>

namespace {

// The search and pick captions also carry state: UpdateAction and ExecuteAction compare the
// action's text with them to know what OK does. They must stay different from each other, and
// nothing else may set the action's text.
const QString kSearchCaption = QStringLiteral("&Søk");
const QString kSearchHint = QStringLiteral("Utfør nytt søk basert på søketekst");
const QString kPickCaption = QStringLiteral("&Velge");
const QString kPickHint = QStringLiteral("Velg rad/rader fra søkeresultat");
const QString kSearchBoxHint = QStringLiteral("Skriv inn det du vil søke etter her");
const QString kGroupHint = QStringLiteral("Gi mulighet for å sortere/gruppere søkeresultatet");
const QString kAutoReturnHint = QStringLiteral("Velg automatisk og lukk søkeboksen ved bare ett tilslag");
const QString kCancelHint = QStringLiteral("Avbryt/lukk søkeboksen");

// Whole numbers of each listed width share otInteger. A kind that is not listed, such as a bool or
// an invalid QVariant, is bound as a string.
TOracleType BindTypeOf(const QVariant& i_value)
{
    switch (i_value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return otInteger;
    case QMetaType::Double:
    case QMetaType::Float: return otFloat;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return otDate;
    default: return otString;
    }
}

// The positions measured against a form: for these alone an offset from that form is saved and
// used again.
bool IsFormCentred(TQivSearchDialogPosition i_position)
{
    return i_position == dpMainFormCenter || i_position == dpOwnerFormCenter || i_position == dpActiveFormCenter;
}

// A top-level window is measured with its frame, to match the frame corner that
// QivFormScreenOrigin gives. An MDI child draws its frame inside its own area, so its plain size
// already holds it.
QSize FormSize(QWidget* i_form)
{
    return i_form->isWindow() ? i_form->frameGeometry().size() : i_form->size();
}

// The first QMainWindow in Qt's list of top-level widgets; null when there is none, which
// SetDialogPosition turns into the corner (0, 0).
QWidget* MainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

QSize PrimaryScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

} // namespace

// Makes a LIKE pattern that finds the typed text literally, anywhere in the value: 50%_a becomes
// %50\%\_a%. In Oracle the backslashes count as escapes only when the query's LIKE has ESCAPE '\'.
// Empty text gives %%, which matches whatever is not null.
QString QivSearchDialogContainsPattern(const QString& i_typed)
{
    QString p = i_typed;
    // The backslash goes first: done later, it would double the backslashes just put before % and
    // _.
    p.replace(u'\\', QStringLiteral("\\\\"));
    p.replace(u'%', QStringLiteral("\\%"));
    p.replace(u'_', QStringLiteral("\\_"));
    return u'%' + p + u'%';
}

// Climbs the QObject owners to the nearest widget, passing over owners that are not widgets, and
// then the widget's parents to the form it stands in. Null when no owner is a widget.
QWidget* QivParentForm(QObject* i_owner)
{
    for (QObject* o = i_owner; o; o = o->parent()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            continue;
        // An MDI child is not a window to Qt, so it is tested for by itself; otherwise the climb
        // would run on to the main window around it.
        for (; w; w = w->parentWidget())
            if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
                return w;
        return nullptr;
    }
    return nullptr;
}

// The form's top left corner in screen coordinates, frame included for a top-level window. The
// form must not be null.
QPoint QivFormScreenOrigin(QWidget* i_form)
{
    QIV_ASSERT(i_form);
    if (i_form->isWindow())
        return i_form->frameGeometry().topLeft();
    // An MDI child stands on its area's viewport (at its origin when maximised).
    return i_form->parentWidget() ? i_form->parentWidget()->mapToGlobal(i_form->pos()) : i_form->pos();
}

// =============================================================================================
// Custom buttons

TQivSearchDialogCustomButton::TQivSearchDialogCustomButton(TQivSearchDialogCustomButtons* i_collection, int i_number)
    : fCollection(i_collection), fButton(new QPushButton)
{
    // The button has no parent yet; Relayout moves it into the window. The number is the count
    // before the button is added, so the first one is named Button0.
    fButton->setObjectName(QStringLiteral("Button") + QString::number(i_number));
    // An auto-default button with the focus would take Enter away from OK.
    fButton->setAutoDefault(false);
    QObject::connect(fButton, &QPushButton::clicked, fButton, [this] {
        if (fCollection->fOnClick)
            fCollection->fOnClick(this);
    });
}

TQivSearchDialogCustomButton::~TQivSearchDialogCustomButton()
{
    // Null when the window has already deleted the button as its child, and then the delete does
    // nothing.
    delete fButton.data();
}

QString TQivSearchDialogCustomButton::Caption() const
{
    return fButton ? fButton->text() : QString();
}

// Caption, visibility and enabling each report to the collection, which lays the window out again
// through fOnUpdate. Name and hint do not touch the layout and report nothing.
void TQivSearchDialogCustomButton::SetCaption(const QString& i_caption)
{
    fButton->setText(i_caption);
    fCollection->Update();
}

void TQivSearchDialogCustomButton::SetVisible(bool i_visible)
{
    fVisible = i_visible;
    fCollection->Update();
}

bool TQivSearchDialogCustomButton::Enabled() const
{
    return fButton && fButton->isEnabled();
}

void TQivSearchDialogCustomButton::SetEnabled(bool i_enabled)
{
    fButton->setEnabled(i_enabled);
    fCollection->Update();
}

QString TQivSearchDialogCustomButton::ButtonName() const
{
    return fButton ? fButton->objectName() : QString();
}

void TQivSearchDialogCustomButton::SetButtonName(const QString& i_name)
{
    fButton->setObjectName(i_name);
}

QString TQivSearchDialogCustomButton::Hint() const
{
    return fButton ? fButton->toolTip() : QString();
}

void TQivSearchDialogCustomButton::SetHint(const QString& i_hint)
{
    fButton->setToolTip(i_hint);
}

// Copies through the setters, so the layout runs once each for caption, enabling and visibility.
// The button keeps its own collection and thereby that collection's click handler.
void TQivSearchDialogCustomButton::Assign(const TQivSearchDialogCustomButton& i_source)
{
    SetButtonName(i_source.ButtonName());
    SetCaption(i_source.Caption());
    SetEnabled(i_source.Enabled());
    SetHint(i_source.Hint());
    SetModalResult(i_source.ModalResult());
    SetTag(i_source.Tag());
    SetVisible(i_source.Visible());
}

// The collection owns the new button: the pointer returned holds until Delete or Clear removes it.
// The layout has already run when the caller gets to set the caption, and runs again then.
TQivSearchDialogCustomButton* TQivSearchDialogCustomButtons::Add()
{
    fItems.emplace_back(new TQivSearchDialogCustomButton(this, Count()));
    Update();
    return fItems.back().get();
}

// The index must lie from 0 to Count() - 1. The button itself goes with its item.
void TQivSearchDialogCustomButtons::Delete(int i)
{
    fItems.erase(fItems.begin() + i);
    Update();
}

void TQivSearchDialogCustomButtons::Clear()
{
    fItems.clear();
    Update();
}

void TQivSearchDialogCustomButtons::Update()
{
    if (fOnUpdate)
        fOnUpdate();
}

// =============================================================================================
// The window

TQivSearchDialogForm::TQivSearchDialogForm(TQivSearchDialog* i_dialog, QWidget* i_parent)
    : QDialog(i_parent), fDialog(i_dialog)
{
}

// The title bar's close button comes here too, since QDialog's close event calls reject.
void TQivSearchDialogForm::reject()
{
    // Escape while a search runs stops the search, not the window.
    if (fDialog->FSearching) {
        fDialog->StopSearch();
        return;
    }
    done(QivSearchDialogResult::Cancel);
}

// The order matters: SetDialogPosition reads FHasBeenVisible to tell the first showing from later
// ones, so the flag is set after it. UpdateAction comes last because the caption depends on where
// FocusOnShow put the focus.
void TQivSearchDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fDialog->SetDialogPosition();
    fDialog->FHasBeenVisible = true;
    fDialog->FocusOnShow();
    fDialog->UpdateAction();
}

// Saves the offset that SetDialogPosition needs when the window is shown again.
void TQivSearchDialogForm::hideEvent(QHideEvent* event)
{
    fDialog->SaveDialogPosition();
    QDialog::hideEvent(event);
}

void TQivSearchDialogForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fDialog->Relayout();
}

// =============================================================================================
// The dialog

TQivSearchDialog::TQivSearchDialog(QObject* i_owner) : QObject(i_owner)
{
    // The window is a child of the form its owner stands in and may be deleted with that form,
    // before the dialog object. That is why some methods and the destructor allow for it being
    // gone.
    FDialogForm = new TQivSearchDialogForm(this, QivParentForm(i_owner));
    FDialogForm->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FDialogForm->setSizeGripEnabled(true);
    FDialogForm->resize(380, 280);

    FDataSet = new TOracleDataSet(FDialogForm);
    FDataSet->ReadOnly = true;
    FDataSet->QueryAllRecords = false;

    FActionSearch = new QAction(kSearchCaption, FDialogForm);
    FActionSearch->setShortcut(QKeySequence(Qt::Key_F5));
    FActionSearch->setToolTip(kSearchHint);
    // A shortcut works only when its action is added to a widget; without this F5 would do
    // nothing.
    FDialogForm->addAction(FActionSearch);
    connect(FActionSearch, &QAction::triggered, this, [this] { ExecuteAction(); });

    FLabel = new QLabel(QStringLiteral("Søke&tekst"), FDialogForm);
    FSearchText = new QLineEdit(FDialogForm);
    FSearchText->setToolTip(kSearchBoxHint);
    // A label cannot take the focus, so its Alt key passes it on to the text box.
    FLabel->setBuddy(FSearchText);

    FGroup = new QCheckBox(QStringLiteral("&Gruppér"), FDialogForm);
    FGroup->setToolTip(kGroupHint);
    // The clicked signal comes only from the user. Code that calls setChecked must call
    // ApplyGroupingMode itself, as SetKeyField does.
    connect(FGroup, &QCheckBox::clicked, this, [this] { ApplyGroupingMode(); });
    FAutoReturn = new QCheckBox(QStringLiteral("Auto&retur"), FDialogForm);
    FAutoReturn->setToolTip(kAutoReturnHint);

    FCancelButton = new QPushButton(QStringLiteral("&Avbryt"), FDialogForm);
    FCancelButton->setAutoDefault(false);
    FCancelButton->setToolTip(kCancelHint);
    connect(FCancelButton, &QPushButton::clicked, this, [this] {
        if (FSearching)
            StopSearch();
        else
            Close(QivSearchDialogResult::Cancel);
    });

    FOkButton = new QPushButton(FDialogForm);
    // As the default button, OK answers Enter from the text box, so typing and pressing Enter
    // searches.
    FOkButton->setDefault(true);
    // Makes OK a copy of the action. It runs whenever the action changes, and once by hand below
    // because the action was set up before the connection was made.
    auto showAction = [this] {
        FOkButton->setText(FActionSearch->text());
        FOkButton->setToolTip(FShowHint ? FActionSearch->toolTip() : QString());
        FOkButton->setEnabled(FActionSearch->isEnabled());
    };
    connect(FActionSearch, &QAction::changed, this, showAction);
    showAction();
    connect(FOkButton, &QPushButton::clicked, this, [this] {
        if (FActionSearch->isEnabled())
            FActionSearch->trigger();
    });

    FGrid = new TQivGrid(FDialogForm);
    FGrid->SetDataSet(FDataSet);
    connect(FGrid->View(), &QTreeView::doubleClicked, this, [this] { GridDoubleClicked(); });

    // Changes in the extra buttons lead to a new layout, and their clicks to CustomButtonClick.
    FCustomButtons.fOnUpdate = [this] { Relayout(); };
    FCustomButtons.fOnClick = [this](TQivSearchDialogCustomButton* b) { CustomButtonClick(b); };
    // The signal covers the whole program, so UpdateAction looks up the focus itself and ignores
    // widgets that are not the dialog's.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateAction(); });

    ApplyGroupingMode();
    Relayout();
}

TQivSearchDialog::~TQivSearchDialog()
{
    // The window's controls give up the focus as they go: the dialog no longer follows it, or it
    // would look at a window that is no longer what it was.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The callbacks are dropped and fItems is emptied directly rather than with Clear, so no
    // layout runs over buttons that are half gone. The buttons go before the window that is their
    // parent.
    FCustomButtons.fOnUpdate = nullptr;
    FCustomButtons.fOnClick = nullptr;
    FCustomButtons.fItems.clear();
    delete FDialogForm.data();
}

// Places label and text box from the top, the check boxes from the bottom, and gives the grid what
// is left between them. The buttons are then placed from Cancel, whose bottom edge depends on the
// grid or the check boxes, so those must be placed first.
void TQivSearchDialog::Relayout()
{
    if (!FDialogForm)
        return;
    const int M = 10;
    const int cw = FDialogForm->width(), ch = FDialogForm->height();
    FLabel->adjustSize();
    FLabel->move(M, 10);
    const int searchTop = FLabel->y() + FLabel->height() + 2;
    // With the buttons to the right they take a column of their own. A window 380 wide with
    // buttons of 75 leaves 380 - 20 - 85 = 275, so the text box ends at 285 and the buttons start
    // at 295.
    int searchWidth = cw - 2 * M;
    if (FButtonPosition == bpRight)
        searchWidth -= FButtonWidth + 10;
    FSearchText->setGeometry(M, searchTop, searchWidth, FSearchText->sizeHint().height());

    FGroup->adjustSize();
    FAutoReturn->adjustSize();
    const int gh = FGroup->height();
    switch (FButtonPosition) {
    case bpRight:
        FGroup->move(M, ch - gh - 10);
        FAutoReturn->move(FGroup->x() + FGroup->width() + 5, FGroup->y());
        break;
    case bpBottom:
        // Two check boxes stand above each other here. With a height of 280 and boxes of 20 they
        // start at 230 and 250, and end 10 above the window's edge.
        FGroup->move(M, ch - 2 * gh - 10);
        FAutoReturn->move(M, FGroup->y() + gh);
        break;
    default: throw Exception(QStringLiteral("Ukjent knappeposisjon"));
    }

    const int gridTop = FSearchText->y() + FSearchText->height() + 5;
    // In a very low window the grid shrinks to height 0 rather than getting a negative one.
    FGrid->setGeometry(M, gridTop, searchWidth, qMax(0, FGroup->y() - 5 - gridTop));

    const int bh = FOkButton->sizeHint().height();
    // Cancel lines up with the bottom of the grid when the buttons stand to the right, and with
    // the bottom of the lower check box when they stand below.
    const int cancelBottom = FButtonPosition == bpRight ? FGrid->y() + FGrid->height()
                                                          : FAutoReturn->y() + FAutoReturn->height();
    const QRect cancel(cw - FButtonWidth - M, cancelBottom - bh, FButtonWidth, bh);
    FCancelButton->setGeometry(cancel);
    if (FButtonPosition == bpRight)
        FOkButton->setGeometry(cancel.x(), cancel.y() - 2 - bh, FButtonWidth, bh);
    else
        FOkButton->setGeometry(cancel.x() - 2 - FButtonWidth, cancel.y(), FButtonWidth, bh);

    // The extra buttons from the last to the first, away from OK: the first stands farthest.
    int x = FOkButton->x(), y = FOkButton->y();
    // True until a visible extra button has been placed: that one stands 5 from OK, the next ones
    // 2 from each other. Going backwards leaves them in collection order: of A, B and C to the
    // right, C stands just above OK and A at the top. Hidden buttons take no room.
    bool first = true;
    for (int i = FCustomButtons.Count() - 1; i >= 0; --i) {
        QPushButton* b = FCustomButtons.Item(i)->Button();
        // Changing the parent hides a widget, so it is done only when needed, and visible buttons
        // are shown again below.
        if (b->parentWidget() != FDialogForm)
            b->setParent(FDialogForm);
        b->resize(FButtonWidth, bh);
        if (!FCustomButtons.Item(i)->Visible()) {
            b->hide();
            continue;
        }
        if (FButtonPosition == bpBottom) {
            x = (first ? FOkButton->x() - 5 : x - 2) - FButtonWidth;
            y = cancel.y();
        } else {
            y = (first ? FOkButton->y() - 5 : y - 2) - bh;
            x = cancel.x();
        }
        first = false;
        b->move(x, y);
        b->show();
    }

    // The tab order follows the collection forwards, unlike the placing above. Qt links only
    // widgets of the same window, so the extra buttons must have got their parent first.
    QList<QWidget*> order{FSearchText, FGrid->View(), FGroup, FAutoReturn};
    for (int i = 0; i < FCustomButtons.Count(); ++i)
        order << FCustomButtons.Item(i)->Button();
    order << FOkButton << FCancelButton;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// True when the user accepted a row, or when the automatic search found exactly one and Autoretur
// is on. That search needs both FAutoSearch and FEnableAutoSearch; Search clears the latter, so
// the same text is not searched again at the next call.
bool TQivSearchDialog::Execute()
{
    if (FAutoSearch && FEnableAutoSearch) {
        Search();
        if (OneRow() && FAutoReturn->isChecked()) {
            // The window is never shown on this path, but the row must still be focused in the
            // grid, as GetFieldValueByName reads the focused row. The result is set by hand so
            // that ModalResult agrees with the return value.
            PrepareColumns();
            SelectFirstRow();
            FDialogForm->setResult(QivSearchDialogResult::Ok);
            return true;
        }
        PrepareColumns();
        FocusResult();
    }
    TQivDialogRequest<TQivSearchDialogForm> request(FDialogForm);
    // The window can also close with the modal result of an extra button, so only Ok counts as
    // accepted.
    return QivInteraction().ExecuteForm(request) && FDialogForm->result() == QivSearchDialogResult::Ok;
}

// Closes the old result, asks OnQueryRequest for a query and its binds, and returns when the
// dataset thread is done. A call made while a search runs is ignored. Without OnQueryRequest the
// old result is still closed, but nothing is opened. Columns are left to the caller, through
// PrepareColumns.
void TQivSearchDialog::Search()
{
    if (FSearching)
        return;
    FDataSet->Close();
    if (!OnQueryRequest)
        return;
    IQivWait wait = QivWaitManager()->Wait();
    QString search = FSearchText->text();
    TQivSearchDialogQuery query;
    OnQueryRequest(search, query);
    FDataSet->SetSQL(query.SQL);
    // Variables of the previous query must go, or they would linger beside the binds of this one.
    FDataSet->DeleteVariables();
    for (const TQivSearchDialogQuery::TBind& bind : std::as_const(query.Binds)) {
        FDataSet->DeclareVariable(bind.Name, BindTypeOf(bind.Value));
        FDataSet->SetVariable(bind.Name, bind.Value);
    }
    // Cleared before the query runs, so a failed or stopped search also counts as done. The text
    // goes straight to the text box below, because SetSearchText would set the flag again.
    FEnableAutoSearch = false;
    FSearchText->setText(search);
    if (FDebug) {
        QString text = query.SQL;
        for (const TQivSearchDialogQuery::TBind& bind : std::as_const(query.Binds))
            text += QStringLiteral("\n:") + bind.Name + QStringLiteral(" = ") + bind.Value.toString();
        DebugWindow()->Print(text);
    }

    // The dataset opens on the dataset thread, and the window is repainted while it waits. In the
    // open window only Cancel (and Escape) still answers: it stops the search. Before the window
    // shows, nothing takes input meanwhile. The grid lets go of the dataset while it is opened.
    struct TState {
        bool Failed = false;
        TQivWaitRequest Wait;
    };
    // Shared with the thread's callback, which holds its own reference: the state lives on even if
    // this method leaves by an exception first.
    auto state = std::make_shared<TState>();
    // Read once, so that disabling the controls and letting input through during the wait rest on
    // the same answer.
    const bool visible = FDialogForm->isVisible();
    QList<QPointer<QWidget>> disabled;
    if (visible) {
        QList<QWidget*> controls{FSearchText, FGrid, FGroup, FAutoReturn, FOkButton};
        for (int i = 0; i < FCustomButtons.Count(); ++i)
            controls << FCustomButtons.Item(i)->Button();
        // Only controls that were enabled are noted, so one that was disabled before the search
        // stays so afterwards. The pointers are guarded because a control may be deleted while the
        // window still answers.
        for (QWidget* c : controls)
            if (c->isEnabled()) {
                c->setEnabled(false);
                disabled << c;
            }
    }
    FSearching = true;
    FGrid->SetDataSet(nullptr);
    // Undoes the search state on both ways out, normal and by exception. Without it the window
    // would stay locked and Cancel would go on trying to stop a search that is over.
    auto restore = [&] {
        FSearching = false;
        FGrid->SetDataSet(FDataSet);
        for (const QPointer<QWidget>& c : std::as_const(disabled))
            if (c)
                c->setEnabled(true);
    };
    try {
        QivStartDataSetThread(FDataSet, QString(), [state](TQIVDataSetThread* thread) {
            state->Failed = thread->OracleError();
            state->Wait.Finish();
        });
        // Input is let through only for a visible window, where Cancel must be able to reach
        // StopSearch.
        state->Wait.UserInput = visible;
        QivInteraction().ExecuteForm(state->Wait);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // Must follow restore: while FSearching is set, UpdateAction keeps the action disabled.
    UpdateAction();
    // A failure was shown by the dataset thread; the dataset stays closed.
    if (state->Failed || !FDataSet->Active())
        return;
    // Called for an empty result as well, as long as the dataset opened.
    if (AfterQuery)
        AfterQuery(this);
}

// Only asks the session to break the running call. FSearching stays set until the wait in Search
// ends and restores the controls, so the window does not close by itself. Without a session
// nothing happens.
void TQivSearchDialog::StopSearch()
{
    if (FSearching && FDataSet->Session())
        FDataSet->Session()->BreakExecution();
}

// Builds the grid's columns from the current result and applies captions, grouping, hidden fields
// and widths, in that order. A header or hidden field whose name is not among the columns is
// skipped.
void TQivSearchDialog::PrepareColumns()
{
    QivExpressGrid_CreateAllColumns(FGrid, false);
    for (const TQivSearchDialogHeader& h : FHeaders) {
        const int c = QivExpressGrid_GetColumnByFieldName(FGrid, h.FieldName);
        if (c >= 0)
            FGrid->Column(c).Caption = h.Header;
    }
    // The captions were written straight into the columns, so the grid has to be told.
    FGrid->ColumnsChanged();
    ApplyGroupingMode();
    QTreeView* view = FGrid->View();
    // Shows each column before hiding the chosen ones, so that one hidden for an earlier result
    // does not stay hidden.
    for (int c = 0; c < FGrid->ColumnCount(); ++c)
        view->setColumnHidden(c, false);
    for (const TQivSearchDialogField& f : FHiddenFields) {
        const int c = QivExpressGrid_GetColumnByFieldName(FGrid, f.FieldName);
        if (c >= 0)
            view->setColumnHidden(c, true);
    }
    if (FFieldAutoWidth)
        view->header()->setSectionResizeMode(QHeaderView::Stretch);
    else {
        view->header()->setSectionResizeMode(QHeaderView::Interactive);
        QivExpressGrid_ApplyBestFit(FGrid);
    }
    SelectFirstRow();
}

// With no rows the current index is left alone.
void TQivSearchDialog::SelectFirstRow()
{
    const QModelIndex first = QivExpressGrid_GetFirstRecord(FGrid);
    if (first.isValid())
        FGrid->View()->setCurrentIndex(first);
}

// The focus chosen here also sets what OK does next, through UpdateAction: pick when there are
// rows, a new search when there are none.
void TQivSearchDialog::FocusResult()
{
    if (FDataSet->Active() && !IsEmpty())
        FGrid->View()->setFocus();
    else
        FSearchText->setFocus();
}

// Differs from FocusResult in one case: with FFocusedField set to ffSearchText the text box gets
// the focus even when rows are waiting.
void TQivSearchDialog::FocusOnShow()
{
    if (FDataSet->Active() && !IsEmpty() && FFocusedField != ffSearchText)
        FGrid->View()->setFocus();
    else
        FSearchText->setFocus();
}

void TQivSearchDialog::ApplyGroupingMode()
{
    // Declared outside the condition so that the wait lasts through the grouping call. Turning
    // grouping off takes no wait.
    IQivWait wait;
    if (FGroup->isChecked())
        wait = QivWaitManager()->Wait();
    QivExpressGrid_SetGroupingMode(FGrid, FGroup->isChecked());
}

// Focus in the text box makes the action search, focus in the grid or a widget inside it makes it
// pick. Focus elsewhere keeps the last caption: a mouse click on OK moves the focus to OK, and the
// action must still mean what it did before the click.
void TQivSearchDialog::UpdateAction()
{
    if (!FDialogForm)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus == FSearchText) {
        FActionSearch->setText(kSearchCaption);
        FActionSearch->setToolTip(kSearchHint);
    } else if (focus && (focus == FGrid || FGrid->isAncestorOf(focus))) {
        FActionSearch->setText(kPickCaption);
        FActionSearch->setToolTip(kPickHint);
    }
    // Picking needs a row, searching does not: with an empty result the action is off only while
    // it means pick.
    FActionSearch->setEnabled(!FSearching && !(IsEmpty() && FActionSearch->text() == kPickCaption));
}

// The caption decides: anything but the search caption accepts the row and closes. Otherwise it
// searches and either closes at once, for a single row with Autoretur on, or moves the focus so
// that the next Enter picks or searches again.
void TQivSearchDialog::ExecuteAction()
{
    if (FActionSearch->text() != kSearchCaption) {
        Close(QivSearchDialogResult::Ok);
        return;
    }
    Search();
    PrepareColumns();
    if (FAutoReturn->isChecked() && OneRow())
        Close(QivSearchDialogResult::Ok);
    else
        FocusResult();
}

// A double click in an empty grid, or with no record focused, leaves the window open.
void TQivSearchDialog::GridDoubleClicked()
{
    if (FDataSet->Active() && !IsEmpty() && QivExpressGrid_GetFocusedRecord(FGrid).isValid())
        Close(QivSearchDialogResult::Ok);
}

void TQivSearchDialog::CustomButtonClick(TQivSearchDialogCustomButton* i_button)
{
    QIV_ASSERT(i_button);
    // Without a handler the button's modal result closes the window; None makes the button do
    // nothing.
    if (!OnCustomButtonClick) {
        if (i_button->ModalResult() != QivSearchDialogResult::None)
            Close(i_button->ModalResult());
        return;
    }
    // The proposal handed to the handler. The switch follows what the variable holds after the
    // call. A modal result other than Ok and Cancel starts as daNone, which leaves the window
    // open.
    TQivSearchDialogAction action = daNone;
    if (i_button->ModalResult() == QivSearchDialogResult::Ok)
        action = daOk;
    else if (i_button->ModalResult() == QivSearchDialogResult::Cancel)
        action = daCancel;
    OnCustomButtonClick(this, i_button, action);
    switch (action) {
    case daSearch:
        Search();
        if (OneRow() && FAutoReturn->isChecked() && QivExpressGrid_GetFirstRecord(FGrid).isValid()) {
            SelectFirstRow();
            Close(QivSearchDialogResult::Ok);
        }
        break;
    case daOk: Close(QivSearchDialogResult::Ok); break;
    case daCancel: Close(QivSearchDialogResult::Cancel); break;
    case daNone: break;
    }
}

// Hides the window and stores the result; hiding it also saves its position through hideEvent.
void TQivSearchDialog::Close(int i_modalResult)
{
    FDialogForm->done(i_modalResult);
}

QVariant TQivSearchDialog::GetFieldValueByName(const QString& i_fieldName)
{
    return GetFieldValueByName(0, i_fieldName);
}

// In single selection the only valid row number is 0, and only while a row is focused. An index
// out of range and an unknown field both throw.
QVariant TQivSearchDialog::GetFieldValueByName(int i_selectedRowNumber, const QString& i_fieldName)
{
    if (i_selectedRowNumber < 0 || i_selectedRowNumber >= SelectedCount())
        throw Exception(QStringLiteral("Ugyldig indeks"));
    if (FMultiSelect)
        QivRaiseNotImplemented(QStringLiteral("TQivSearchDialog.GetFieldValueByName"));
    TOracleField* field = FDataSet->FindField(i_fieldName);
    if (!field)
        throw Exception(QStringLiteral("Ukjent nøkkelfelt, [%1]").arg(i_fieldName));
    // The focused row's value, in either mode of the grid.
    TQivGridModel* model = QivExpressGrid_GetViewData(FGrid);
    // Read from the grid's record, not from the dataset's current row: the dataset's cursor may
    // stand elsewhere, as OneRow leaves it on the first row.
    return model->RecordValue(model->RecordOf(QivExpressGrid_GetFocusedRecord(FGrid)), field->Index());
}

// A closed dataset counts as empty, so callers need not test for that first.
bool TQivSearchDialog::IsEmpty() const
{
    return !FDataSet->Active() || FDataSet->IsEmpty();
}

// Moves the dataset's cursor although it is const, and leaves it on the first row. A count of 2 or
// more settles the answer; a lower one is not relied on, and the cursor steps instead. With one
// row, Next reaches the end and the answer is true; with a second row it does not, and the answer
// is false.
bool TQivSearchDialog::OneRow() const
{
    if (!FDataSet->Active() || FDataSet->RecordCount() >= 2)
        return false;
    FDataSet->First();
    if (FDataSet->Eof())
        return false;
    FDataSet->Next();
    const bool one = FDataSet->Eof();
    FDataSet->First();
    return one;
}

// Single selection counts the focused row, 0 or 1. In multi-selection a focused row is first
// selected when nothing else is, so the call can change the selection and then counts that row.
int TQivSearchDialog::SelectedCount()
{
    const QModelIndex focused = QivExpressGrid_GetFocusedRecord(FGrid);
    if (!FMultiSelect)
        return focused.isValid() ? 1 : 0;
    QItemSelectionModel* selection = FGrid->View()->selectionModel();
    if (!selection->hasSelection() && focused.isValid())
        selection->select(focused, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return QivExpressGrid_GetSelectedCount(FGrid);
}

// --- Properties ---------------------------------------------------------------------------------

TOracleSession* TQivSearchDialog::Session() const
{
    return FDataSet->Session();
}

void TQivSearchDialog::SetSession(TOracleSession* i_session)
{
    FDataSet->SetSession(i_session);
}

// Empty services are stored too, but leave the dataset's connection as it was.
void TQivSearchDialog::SetDBServices(const QivRef<IQivDBServices>& i_services)
{
    FDBServices = i_services;
    if (FDBServices)
        FDBServices->AssignConnectionTo(FDataSet);
}

QString TQivSearchDialog::Caption() const
{
    return FDialogForm->windowTitle();
}

void TQivSearchDialog::SetCaption(const QString& i_caption)
{
    FDialogForm->setWindowTitle(i_caption);
}

bool TQivSearchDialog::AutoReturn() const
{
    return FAutoReturn->isChecked();
}

void TQivSearchDialog::SetAutoReturn(bool i_on)
{
    FAutoReturn->setChecked(i_on);
}

// Changes the columns at once. Turning it off leaves the widths to the user; the best fit comes
// only with the next PrepareColumns.
void TQivSearchDialog::SetFieldAutoWidth(bool i_on)
{
    FFieldAutoWidth = i_on;
    FGrid->View()->header()->setSectionResizeMode(i_on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

QString TQivSearchDialog::SearchText() const
{
    return FSearchText->text();
}

// Text set by the program makes Execute ready to search by itself again, if FAutoSearch is on.
// Text typed by the user does not pass here.
void TQivSearchDialog::SetSearchText(const QString& i_text)
{
    FSearchText->setText(i_text);
    FEnableAutoSearch = true;
}

QString TQivSearchDialog::KeyField() const
{
    return QivExpressGrid_GetKeyFieldNames(FGrid);
}

// Grouping is offered only with a key field. When the names are emptied the box is hidden, so
// grouping must be turned off here: the user could no longer do it.
void TQivSearchDialog::SetKeyField(const QString& i_names)
{
    QivExpressGrid_SetKeyFieldNames(FGrid, i_names);
    if (!i_names.isEmpty()) {
        FGroup->show();
    } else {
        FGroup->hide();
        if (FGroup->isChecked()) {
            FGroup->setChecked(false);
            ApplyGroupingMode();
        }
    }
}

void TQivSearchDialog::SetMultiSelect(bool i_on)
{
    FMultiSelect = i_on;
    QivExpressGrid_SetMultiSelect(FGrid, i_on);
}

int TQivSearchDialog::Width() const
{
    return FDialogForm->width();
}

void TQivSearchDialog::SetWidth(int i_width)
{
    FDialogForm->resize(i_width, FDialogForm->height());
    // A hidden window gets its resize event only when it is shown, so the layout is done here at
    // once.
    Relayout();
}

int TQivSearchDialog::Heigth() const
{
    return FDialogForm->height();
}

void TQivSearchDialog::SetHeigth(int i_height)
{
    FDialogForm->resize(FDialogForm->width(), i_height);
    Relayout();
}

// An invalid size lifts the limit. A maximum with a zero side counts as none, so QSize(0, 400)
// sets no upper limit in either direction.
void TQivSearchDialog::SetConstraints(const QSize& i_minimum, const QSize& i_maximum)
{
    FDialogForm->setMinimumSize(i_minimum.isValid() ? i_minimum : QSize(0, 0));
    FDialogForm->setMaximumSize(i_maximum.isValid() && !i_maximum.isEmpty() ? i_maximum
                                                                             : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    Relayout();
}

// Hints are emptied or set back to their fixed texts. OK takes the action's current hint, and
// later changes of the action follow FShowHint.
void TQivSearchDialog::SetShowHint(bool i_on)
{
    FShowHint = i_on;
    FSearchText->setToolTip(i_on ? kSearchBoxHint : QString());
    FGroup->setToolTip(i_on ? kGroupHint : QString());
    FAutoReturn->setToolTip(i_on ? kAutoReturnHint : QString());
    FCancelButton->setToolTip(i_on ? kCancelHint : QString());
    FOkButton->setToolTip(i_on ? FActionSearch->toolTip() : QString());
}

QString TQivSearchDialog::SearchTextLabel() const
{
    return FLabel->text();
}

void TQivSearchDialog::SetSearchTextLabel(const QString& i_text)
{
    // Setting the same label again must not throw away the result that is shown.
    if (FLabel->text() == i_text)
        return;
    FLabel->setText(i_text);
    // Another label is another search: the old result goes.
    FDataSet->Close();
    FGrid->RemoveAllColumns();
    Relayout();
}

void TQivSearchDialog::SetButtonWidth(int i_width)
{
    FButtonWidth = i_width;
    Relayout();
}

// Relayout handles bpRight and bpBottom and throws for other values.
void TQivSearchDialog::SetButtonPosition(TQivSearchDialogButtonPosition i_position)
{
    FButtonPosition = i_position;
    Relayout();
}

int TQivSearchDialog::ModalResult() const
{
    return FDialogForm->result();
}

// --- Placement ----------------------------------------------------------------------------------

QWidget* TQivSearchDialog::OwnerForm() const
{
    return QivParentForm(parent());
}

// Places the window each time it is shown. The first time, or with roDefaultPosition, the place is
// computed from FPosition. Later, roRelativeLastPosition puts it back at the saved distance from
// the form it was centred over.
void TQivSearchDialog::SetDialogPosition()
{
    const QSize window = FDialogForm->frameGeometry().size();
    if (!FHasBeenVisible || FReopenPosition == roDefaultPosition) {
        auto centreOver = [&](QWidget* form) -> QPoint {
            if (!form)
                return QPoint(0, 0);
            // Remembered because SaveDialogPosition measures the offset from this form when the
            // window hides.
            FPositioningForm = form;
            const QPoint origin = QivFormScreenOrigin(form);
            const QSize size = FormSize(form);
            // For a form at (100, 50) of 800 by 600 and a window of 380 by 280 this gives (310,
            // 210). A window larger than the form may come out negative and is then held at 0.
            return QPoint(qMax(0, origin.x() + (size.width() - window.width()) / 2),
                          qMax(0, origin.y() + (size.height() - window.height()) / 2));
        };
        QPoint place;
        switch (FPosition) {
        case dpScreenCenter:
        case dpDesktopCenter: {
            const QSize screen = PrimaryScreenSize();
            place = QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
            if (FPosition == dpDesktopCenter)
                break;
            for (QScreen* monitor : QGuiApplication::screens()) {
                const QRect r = monitor->geometry();
                if (r.contains(place)) {
                    place = QPoint((r.width() - window.width()) / 2, (r.height() - window.height()) / 2);
                    break;
                }
            }
            break;
        }
        case dpMainFormCenter: place = centreOver(MainForm()); break;
        case dpOwnerFormCenter: place = centreOver(OwnerForm()); break;
        case dpActiveFormCenter: place = centreOver(QApplication::activeWindow()); break;
        default: QIV_ASSERT_MSG(false, "Unsupported SearchDialogPosition in SetDialogPosition");
        }
        FDialogForm->move(place);
        return;
    }
    // Follows the form: with a saved offset of 210 across and 160 down, a form now at (300, 150)
    // puts the window at (510, 310), if the screen has room.
    if (FReopenPosition == roRelativeLastPosition && IsFormCentred(FPosition) && FPositioningForm) {
        const QPoint reference = QivFormScreenOrigin(FPositioningForm);
        const QSize screen = PrimaryScreenSize();
        int top = qMax(0, reference.y() + FVerticalOffset);
        int left = qMax(0, reference.x() + FHorizontalOffset);
        // Keeps the window's lower and right edges on the primary screen: at a height of 768, a
        // window of 280 starts at 488 at the lowest. The inner limit of 0 holds a window larger
        // than the screen at the top left.
        top = qMin(top, qMax(0, screen.height() - window.height()));
        left = qMin(left, qMax(0, screen.width() - window.width()));
        FDialogForm->move(left, top);
    }
    // Otherwise the window keeps the place it had.
}

void TQivSearchDialog::SaveDialogPosition()
{
    // Compares by order, so dpScreenCenter must stay the first and dpActiveFormCenter the last of
    // the positions.
    if (FPosition < dpScreenCenter || FPosition > dpActiveFormCenter)
        QIV_ASSERT_MSG(false, "Unsupported SearchDialogPosition in SaveDialogPosition");
    // Saves only when SetDialogPosition would use the offset: relative mode, a position centred
    // over a form, and a form noted at an earlier showing.
    if (FReopenPosition != roRelativeLastPosition || !IsFormCentred(FPosition) || !FPositioningForm)
        return;
    const QPoint reference = QivFormScreenOrigin(FPositioningForm);
    const QPoint place = FDialogForm->frameGeometry().topLeft();
    FVerticalOffset = place.y() - reference.y();
    FHorizontalOffset = place.x() - reference.x();
}
