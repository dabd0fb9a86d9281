/*
 * Routes menu and shortcut actions to whatever control or window is current. One application-wide
 * updater re-evaluates the registered actions; each action collects candidates starting from the
 * focused widget, and the first one it handles decides its state or receives its command. Edit
 * commands work directly on line edits, text edits and item views, while an action with a wrapped
 * edit command uses that only where no handler is found. Handlers are looked up by component in
 * one shared registry, which they join on construction and leave on destruction. Updating and
 * executing collect the candidates separately, so the target can differ between them.
 */
#include "basis/widgets/Qiv_Actions.h"

#include "platform/common/QivException.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace {

// Every TQivActionHandler, in creation order.
QList<QPointer<TQivActionHandler>>& HandlerRegistry()
{
    // A function-local static is built at first use, so a handler constructed early still finds a
    // ready list.
    static QList<QPointer<TQivActionHandler>> registry;
    return registry;
}

// Keeps the routed actions up to date: after the focus has moved and on a timer of the event loop,
// both only between events (never inside a statement); an update runs the handlers' update code
// and nothing else. The focus also moves while a window is being destroyed (the control that had
// it goes, and the focus with it): the update waits for the event loop, so that it never looks at
// a window half gone. It also lets a control that has a handler give its shortcut keys to the
// actions.
class TActionUpdater : public QObject {
public:
    static TActionUpdater* Instance()
    {
        // The updater is a child of the application object and is deleted with it; the QPointer
        // then reads null, and callers get null as long as no application exists. That is why each
        // use tests the result.
        static QPointer<TActionUpdater> instance;
        if (!instance && QCoreApplication::instance())
            instance = new TActionUpdater(QCoreApplication::instance());
        return instance;
    }

    void Add(TQivTargetAction* AAction)
    {
        if (!fActions.contains(AAction))
            fActions.append(AAction);
    }
    void Remove(TQivTargetAction* AAction) { fActions.removeAll(AAction); }

    void UpdateAll()
    {
        // Update code that calls UpdateAll again, directly or through a nested event loop, returns
        // here at once instead of recursing.
        if (fUpdating)
            return;
        fUpdating = true;
        // The loop walks a copy because update code may create or destroy actions, which changes
        // fActions. An action destroyed midway reads as null in the copy and is skipped.
        const QList<QPointer<TQivTargetAction>> actions = fActions;
        try {
            for (const QPointer<TQivTargetAction>& action : actions)
                if (action)
                    action->UpdateForTargets();
        } catch (...) {
            // Without this reset, one exception from update code would leave the flag set and turn
            // every later update into a no-op.
            fUpdating = false;
            throw;
        }
        fUpdating = false;
        fActions.removeAll(nullptr);
    }

    // Installed on the application, so it sees the events of all objects and must leave quickly
    // for other types. Qt sends ShortcutOverride before it tries shortcuts, and a control that
    // accepts it keeps the key as ordinary input. Returning true stops the event before the
    // control can do so, leaving the key to the matching action. Only enabled actions count, so
    // the key of a disabled one still reaches the control.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::ShortcutOverride)
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || AWatched != focus || !TQivAction::HandlerOf(focus))
            return false;
        // A control whose actions a handler takes over leaves their keys to the actions.
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        const QKeySequence pressed(key->keyCombination());
        for (const QPointer<TQivTargetAction>& action : std::as_const(fActions))
            if (action && action->isEnabled() && action->shortcut() == pressed)
                return true;
        return false;
    }

private:
    explicit TActionUpdater(QObject* AParent) : QObject(AParent)
    {
        connect(qApp, &QApplication::focusChanged, this, &TActionUpdater::ScheduleUpdate);
        // The 250 ms tick picks up changes that move no focus, such as a new selection or new
        // clipboard content.
        fTimer.setInterval(250);
        connect(&fTimer, &QTimer::timeout, this, [this] { UpdateAll(); });
        fTimer.start();
        qApp->installEventFilter(this);
    }

    // One update for every focus change until the event loop has come round.
    void ScheduleUpdate()
    {
        if (fScheduled)
            return;
        fScheduled = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the update runs, so a focus change caused by the update itself can
            // queue another one.
            fScheduled = false;
            UpdateAll();
        }, Qt::QueuedConnection);
    }

    QList<QPointer<TQivTargetAction>> fActions;
    QTimer fTimer;
    bool fUpdating = false;
    bool fScheduled = false;
};

// Gives the line edit behind a control, or null. Spin boxes and editable combo boxes hold the
// focus themselves on behalf of their inner edit, so the focused widget has to be translated
// before an edit command can reach the text. A combo box that is not editable has no such text and
// gives null.
QLineEdit* LineEditOf(QObject* ATarget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(ATarget))
        return edit;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(ATarget))
        return spin->findChild<QLineEdit*>();
    if (auto* combo = qobject_cast<QComboBox*>(ATarget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    return nullptr;
}

bool HasFocus(QObject* ATarget)
{
    auto* widget = qobject_cast<QWidget*>(ATarget);
    return widget && widget->hasFocus();
}

// The window of an MDI child that holds the control (the control itself when it is one); null
// outside the frame's windows.
QWidget* MdiFormOf(QWidget* AControl)
{
    for (QWidget* w = AControl; w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            return w;
    return nullptr;
}

[[noreturn]] void RaiseInvalidCast()
{
    throw Exception(QStringLiteral("Invalid class typecast"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TQivTargetAction

TQivTargetAction::TQivTargetAction(QObject* AParent) : QAction(AParent)
{
    // Routing is on from the start; an action that another one drives has to switch it off again.
    SetRouted(true);
    connect(this, &QAction::triggered, this, [this] { ExecuteOnTargets(); });
}

TQivTargetAction::~TQivTargetAction()
{
    // At shutdown the application object may go before the action; there is then no updater left
    // to leave.
    if (auto* updater = TActionUpdater::Instance())
        updater->Remove(this);
}

// Controls only whether the updater refreshes the action and considers its shortcut in the key
// filter. Triggering an unrouted action still runs ExecuteOnTargets, since that connection is made
// in the constructor.
void TQivTargetAction::SetRouted(bool AValue)
{
    if (auto* updater = TActionUpdater::Instance()) {
        if (AValue)
            updater->Add(this);
        else
            updater->Remove(this);
    }
}

// Lists the candidates from the most specific to the most general, without duplicates; order
// matters because callers stop at the first that handles the action. With the focus in an edit of
// an MDI child the list is edit, child form, main window. With the focus in the main window's menu
// bar it is menu bar, main window, the active child's control, the child form. With neither focus
// nor active window it is empty.
QList<QObject*> TQivTargetAction::Targets()
{
    QList<QObject*> targets;
    QWidget* focus = QApplication::focusWidget();
    QWidget* active = QApplication::activeWindow();
    if (focus) {
        targets.append(focus);
        // The form of the control: the window of an MDI child inside the main window, else the
        // window itself.
        if (QWidget* form = MdiFormOf(focus); form && form != focus)
            targets.append(form);
        if (!targets.contains(focus->window()))
            targets.append(focus->window());
    } else if (active) {
        targets.append(active);
    }
    // The focus outside the frame's windows (its menu bar reached by Alt, an open menu, a tool
    // bar, the navigator): the actions follow the frame's active window, at the control active
    // in it.
    if (focus && MdiFormOf(focus))
        return targets;
    // The focus may sit in a separate window that has no MDI area, so the active window is
    // searched as the second choice.
    QMdiArea* area = focus ? focus->window()->findChild<QMdiArea*>() : nullptr;
    if (!area && active)
        area = active->findChild<QMdiArea*>();
    if (QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr; sub && sub->widget()) {
        if (QWidget* control = QivActiveControlOf(sub->widget()); control && !targets.contains(control))
            targets.append(control);
        if (!targets.contains(sub->widget()))
            targets.append(sub->widget());
    }
    return targets;
}

// Answers the focused widget if it is AForm or inside it, otherwise the one that last had the
// focus there, or null.
QWidget* QivActiveControlOf(QWidget* AForm)
{
    if (!AForm)
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == AForm || AForm->isAncestorOf(focus)))
        return focus;
    // The focus went outside its window (to the frame's menu bar): the control that had it in
    // the window is still the window's active one.
    QWidget* form = MdiFormOf(AForm);
    // The MDI child is asked rather than the main window, because the main window's own record has
    // already moved to the menu bar. AForm may be only a part of that child, hence the ancestor
    // check on the result.
    QWidget* last = (form ? form : AForm->window())->focusWidget();
    return last && (last == AForm || AForm->isAncestorOf(last)) ? last : nullptr;
}

// The first target that handles the action sets its state, even if that means disabled; later
// targets are not asked. With no such target the action is disabled.
void TQivTargetAction::UpdateForTargets()
{
    const QList<QObject*> targets = Targets();
    // HandlesTarget can run handler callbacks that destroy widgets, so the targets are held in
    // QPointers and each is tested again before use.
    QList<QPointer<QObject>> guarded(targets.begin(), targets.end());
    for (const QPointer<QObject>& target : guarded) {
        if (target && HandlesTarget(target)) {
            UpdateTarget(target);
            return;
        }
    }
    setEnabled(false);
}

// True means a target took the command, not that anything changed. The enabled state is not
// checked here, so direct callers must do that themselves; a disabled QAction does not emit
// triggered.
bool TQivTargetAction::ExecuteOnTargets()
{
    const QList<QObject*> targets = Targets();
    QList<QPointer<QObject>> guarded(targets.begin(), targets.end());
    for (const QPointer<QObject>& target : guarded) {
        if (target && HandlesTarget(target)) {
            ExecuteTarget(target);
            return true;
        }
    }
    return false;
}

// Refreshes all routed actions at once, without waiting for the timer; does nothing without an
// application object.
void TQivTargetAction::UpdateAll()
{
    if (auto* updater = TActionUpdater::Instance())
        updater->UpdateAll();
}

// ---------------------------------------------------------------------------------------------
// TQivStandardEditAction

TQivStandardEditAction::TQivStandardEditAction(TQivEditCommand ACommand, QObject* AParent)
    : TQivTargetAction(AParent), FCommand(ACommand)
{
}

// Item views count only for select all, because the other commands act on text.
bool TQivStandardEditAction::IsEditTarget(QObject* Target, TQivEditCommand ACommand)
{
    if (LineEditOf(Target) || qobject_cast<QTextEdit*>(Target) || qobject_cast<QPlainTextEdit*>(Target))
        return true;
    return ACommand == ecSelectAll && qobject_cast<QAbstractItemView*>(Target);
}

bool TQivStandardEditAction::HandlesTarget(QObject* Target)
{
    if (!Target)
        return false;
    // A set FControl replaces the type test and ties the action to that one control, but the focus
    // is still required. Forms and windows later in the target list are therefore passed over
    // unless they hold the focus themselves.
    const bool mine = FControl ? Target == FControl : IsEditTarget(Target, FCommand);
    return mine && HasFocus(Target);
}

// Computes the state afresh from selection, read-only flag, clipboard and undo history. In a
// read-only edit with selected text, copy is enabled but cut is not. Redo is the exception: it
// keeps the state the action already has.
void TQivStandardEditAction::UpdateTarget(QObject* Target)
{
    bool enabled = false;
    // mimeData() can be null when the clipboard offers nothing, so it is tested before hasText().
    const bool clipboardText = QGuiApplication::clipboard()->mimeData() && QGuiApplication::clipboard()->mimeData()->hasText();
    if (QLineEdit* edit = LineEditOf(Target)) {
        switch (FCommand) {
        case ecCopy: enabled = edit->hasSelectedText(); break;
        case ecCut: enabled = edit->hasSelectedText() && !edit->isReadOnly(); break;
        case ecPaste: enabled = clipboardText && !edit->isReadOnly(); break;
        case ecSelectAll: enabled = !edit->text().isEmpty(); break;
        case ecUndo: enabled = edit->isUndoAvailable(); break;
        case ecRedo: enabled = isEnabled(); break;
        }
    } else if (auto* text = qobject_cast<QTextEdit*>(Target)) {
        const bool selection = text->textCursor().hasSelection();
        switch (FCommand) {
        case ecCopy: enabled = selection; break;
        case ecCut: enabled = selection && !text->isReadOnly(); break;
        case ecPaste: enabled = clipboardText && !text->isReadOnly(); break;
        case ecSelectAll: enabled = !text->document()->isEmpty(); break;
        case ecUndo: enabled = text->document()->isUndoAvailable(); break;
        case ecRedo: enabled = isEnabled(); break;
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(Target)) {
        const bool selection = plain->textCursor().hasSelection();
        switch (FCommand) {
        case ecCopy: enabled = selection; break;
        case ecCut: enabled = selection && !plain->isReadOnly(); break;
        case ecPaste: enabled = clipboardText && !plain->isReadOnly(); break;
        case ecSelectAll: enabled = !plain->document()->isEmpty(); break;
        case ecUndo: enabled = plain->document()->isUndoAvailable(); break;
        case ecRedo: enabled = isEnabled(); break;
        }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(Target)) {
        // Select all needs at least one row below the view's root index and a selection mode that
        // can hold several items.
        enabled = FCommand == ecSelectAll && view->model() && view->model()->rowCount(view->rootIndex()) > 0
                  && view->selectionMode() != QAbstractItemView::SingleSelection
                  && view->selectionMode() != QAbstractItemView::NoSelection;
    }
    setEnabled(enabled);
}

// Uses the same order of type tests as UpdateTarget, so both act on the same inner edit. The
// enabled state is not tested; a target of another type is ignored.
void TQivStandardEditAction::ExecuteTarget(QObject* Target)
{
    if (QLineEdit* edit = LineEditOf(Target)) {
        switch (FCommand) {
        case ecCopy: edit->copy(); break;
        case ecCut: edit->cut(); break;
        case ecPaste: edit->paste(); break;
        case ecSelectAll: edit->selectAll(); break;
        case ecUndo: edit->undo(); break;
        case ecRedo: edit->redo(); break;
        }
    } else if (auto* text = qobject_cast<QTextEdit*>(Target)) {
        switch (FCommand) {
        case ecCopy: text->copy(); break;
        case ecCut: text->cut(); break;
        case ecPaste: text->paste(); break;
        case ecSelectAll: text->selectAll(); break;
        case ecUndo: text->undo(); break;
        case ecRedo: text->redo(); break;
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(Target)) {
        switch (FCommand) {
        case ecCopy: plain->copy(); break;
        case ecCut: plain->cut(); break;
        case ecPaste: plain->paste(); break;
        case ecSelectAll: plain->selectAll(); break;
        case ecUndo: plain->undo(); break;
        case ecRedo: plain->redo(); break;
        }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(Target)) {
        if (FCommand == ecSelectAll)
            view->selectAll();
    }
}

// ---------------------------------------------------------------------------------------------
// TQivAction

TQivAction::TQivAction(QObject* AParent) : TQivTargetAction(AParent)
{
}

// Only this constructor creates the wrapped pair. An action made without a command has no FAction
// and can work only through a handler.
TQivAction::TQivAction(TQivEditCommand ACommand, QObject* AParent) : TQivTargetAction(AParent)
{
    // Both wrapped actions die with this one; neither is routed on its own, and the second is
    // never updated, so it keeps the state it was made with (enabled).
    FAction = new TQivStandardEditAction(ACommand, this);
    FAction->SetRouted(false);
    FBugFixAction = new TQivStandardEditAction(ACommand, this);
    FBugFixAction->SetRouted(false);
}

TQivAction::~TQivAction() = default;

// A target that implements the interface itself takes precedence over a handler registered for it.
// The dynamic_cast crosses from QObject to an interface that the object's class may or may not
// have.
IQivActionHandler* TQivAction::HandlerOf(QObject* Target)
{
    if (!Target)
        return nullptr;
    if (auto* own = dynamic_cast<IQivActionHandler*>(Target))
        return own;
    return QivFindActionHandler(Target);
}

// Never returns null: a target that is no widget raises an exception instead.
QWidget* TQivAction::GetControl(QObject* Target)
{
    auto* control = qobject_cast<QWidget*>(Target);
    if (!control)
        RaiseInvalidCast();
    return control;
}

bool TQivAction::HandlesTarget(QObject* Target)
{
    if (!Target)
        return false;
    // A handler's answer is final. If it declines, or FControl names another control, the wrapped
    // edit command is not tried, even when the target is a text control.
    if (IQivActionHandler* handler = HandlerOf(Target)) {
        if (!FControl || FControl == Target)
            return handler->HandlesAction(this, Target);
        return false;
    }
    if (!FAction)
        return false;
    return InternalActionHandlesTarget(Target);
}

void TQivAction::UpdateTarget(QObject* Target)
{
    if (!Target)
        return;
    if (IQivActionHandler* handler = HandlerOf(Target)) {
        // The handler receives this action and sets its enabled state itself.
        handler->UpdateAction(this, Target);
        return;
    }
    setEnabled(InternalActionEnabled(Target));
}

void TQivAction::ExecuteTarget(QObject* Target)
{
    if (IQivActionHandler* handler = HandlerOf(Target)) {
        handler->ExecuteAction(this, Target);
        return;
    }
    InternalActionExecuteTarget(Target);
}

bool TQivAction::InternalActionHandlesTarget(QObject* Target)
{
    return FAction->HandlesTarget(Target) || FBugFixAction->HandlesTarget(Target);
}

// FAction is brought up to date first and decides if it is enabled; otherwise the second action
// answers with its unchanged state. For copy in a focused line edit without a selection, FAction
// ends up disabled, but the second action handles the same target and is still enabled, so the
// result is true.
bool TQivAction::InternalActionEnabled(QObject* Target)
{
    if (!FAction || !FAction->HandlesTarget(Target))
        return false;
    FAction->UpdateTarget(Target);
    if (FAction->isEnabled())
        return true;
    return FBugFixAction->HandlesTarget(Target) && FBugFixAction->isEnabled();
}

// Picks the wrapped action by the enabled states left by the last update; nothing is recomputed
// here.
void TQivAction::InternalActionExecuteTarget(QObject* Target)
{
    if (!FAction)
        return;
    if (FAction->isEnabled())
        FAction->ExecuteTarget(Target);
    else if (FBugFixAction->isEnabled())
        FBugFixAction->ExecuteTarget(Target);
}

// ---------------------------------------------------------------------------------------------
// TQivActionRedo

TQivActionRedo::TQivActionRedo(QObject* AParent) : TQivTargetAction(AParent)
{
}

bool TQivActionRedo::HandlesTarget(QObject* Target)
{
    if (!Target)
        return false;
    const bool mine = FControl ? Target == FControl : TQivStandardEditAction::IsEditTarget(Target, ecRedo);
    return mine && HasFocus(Target);
}

void TQivActionRedo::UpdateTarget(QObject* Target)
{
    // Enabled for every target that HandlesTarget accepts, whether or not there is anything to
    // redo.
    setEnabled(true);
}

void TQivActionRedo::ExecuteTarget(QObject* Target)
{
    // FControl can name a control that takes no edit commands, and HandlesTarget accepts it
    // without a type test, so the type is checked here.
    if (!TQivStandardEditAction::IsEditTarget(Target, ecRedo))
        RaiseInvalidCast();
    throw Exception(QivRedoNotImplementedText);
}

// ---------------------------------------------------------------------------------------------
// TQivActionHandler

TQivActionHandler::TQivActionHandler(QObject* AOwner) : QObject(AOwner)
{
    // Appending keeps creation order, which decides between two handlers for the same component.
    HandlerRegistry().append(this);
}

TQivActionHandler::~TQivActionHandler()
{
    HandlerRegistry().removeAll(this);
}

// Claims an action only for its own component, and only when both OnExecute and OnHandlesAction
// are set. The callback answers through handles, which starts as false, so one that leaves it
// alone declines.
bool TQivActionHandler::HandlesAction(QAction* Action, QObject* Target)
{
    if (Target == this || !Target || Target != FComponent || !OnExecute || !OnHandlesAction)
        return false;
    bool handles = false;
    OnHandlesAction(Action, Target, handles);
    return handles;
}

// Without OnUpdate the action is disabled, so a handler that claims an action must also set
// OnUpdate for it to become available.
void TQivActionHandler::UpdateAction(QAction* Action, QObject* Target)
{
    if (Target && Target == FComponent && OnExecute && OnUpdate)
        OnUpdate(Action, Target);
    else
        Action->setEnabled(false);
}

void TQivActionHandler::ExecuteAction(QAction* Action, QObject* Target)
{
    if (Target && Target == FComponent && OnExecute)
        OnExecute(Action, Target);
}

// A linear search that returns the first handler created for the component, or null. A later
// handler for the same component is not consulted while the first exists.
TQivActionHandler* QivFindActionHandler(QObject* AComponent)
{
    if (!AComponent)
        return nullptr;
    for (const QPointer<TQivActionHandler>& handler : std::as_const(HandlerRegistry()))
        if (handler && handler->Component() == AComponent)
            return handler;
    return nullptr;
}
