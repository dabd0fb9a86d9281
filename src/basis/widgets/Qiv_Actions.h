#pragma once
// The application-wide Copy, Cut, Paste, Select all, Undo and Redo. Each is routed to the
// control that has the focus (then its window): a handler registered for that control (or the
// control itself when it is a handler) takes the action over; otherwise the control's own edit
// commands serve (line edits, text edits, spin boxes, editable combo boxes, and select-all of
// item views). The actions are updated from the event loop after the focus has moved and on an
// idle timer, never while an update runs, and never from inside a window being destroyed.
#include "platform/common/QivInterface.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

inline const QString QivRedoNotImplementedText = QStringLiteral("Beklager, redo er ikke implementert");

// Takes the actions over for a target.
class IQivActionHandler : public virtual IInterface {
public:
    QIV_INTERFACE("{ADF44212-24D9-11D5-9174-005004558D68}")
    virtual bool HandlesAction(QAction* Action, QObject* Target) = 0;
    virtual void UpdateAction(QAction* Action, QObject* Target) = 0;
    virtual void ExecuteAction(QAction* Action, QObject* Target) = 0;
};

// An action the program routes to a target: the focused control, then its window.
class TQivTargetAction : public QAction {
    Q_OBJECT
public:
    explicit TQivTargetAction(QObject* AParent = nullptr);
    ~TQivTargetAction() override;

    virtual bool HandlesTarget(QObject* Target) = 0;
    virtual void UpdateTarget(QObject* Target) = 0;
    virtual void ExecuteTarget(QObject* Target) = 0;

    // The only target the action accepts when set.
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* AValue) { FControl = AValue; }

    // Updates the action for the first target that takes it; disabled when none does.
    void UpdateForTargets();
    // Executes the action on the first target that takes it; False when none does.
    bool ExecuteOnTargets();
    // The targets offered now: the focused control, then its window; when the focus is outside
    // the windows of the main window's MDI frame, then also the active control of the frame's
    // active window and that window.
    static QList<QObject*> Targets();
    // Updates every routed action now (not while an update runs).
    static void UpdateAll();
    // Wrapped actions are driven by their owner, never routed themselves.
    void SetRouted(bool AValue);

protected:
    QPointer<QWidget> FControl;
};

// The control active in a form: the focused one when the focus is in the form, else the one that
// had the focus last in the form's window (while the focus is in the frame's menu bar, say); null
// when that is outside the form.
QWidget* QivActiveControlOf(QWidget* AForm);

// The edit commands of the platform's controls, as the actions wrap them.
enum TQivEditCommand { ecCopy, ecCut, ecPaste, ecSelectAll, ecUndo, ecRedo };

// A standard edit action: handles a focused edit control (or only its Control when set).
class TQivStandardEditAction : public TQivTargetAction {
    Q_OBJECT
public:
    TQivStandardEditAction(TQivEditCommand ACommand, QObject* AParent);
    bool HandlesTarget(QObject* Target) override;
    void UpdateTarget(QObject* Target) override;
    void ExecuteTarget(QObject* Target) override;
    TQivEditCommand Command() const { return FCommand; }

    // Whether a control is one the standard edit action of the command serves.
    static bool IsEditTarget(QObject* Target, TQivEditCommand ACommand);

private:
    TQivEditCommand FCommand;
};

// The action of the family: a handler of the target first, else the wrapped standard edit
// action, else (when that is disabled) a second instance of it that is never updated.
class TQivAction : public TQivTargetAction {
    Q_OBJECT
public:
    explicit TQivAction(QObject* AParent = nullptr);
    ~TQivAction() override;

    bool HandlesTarget(QObject* Target) override;
    void UpdateTarget(QObject* Target) override;
    void ExecuteTarget(QObject* Target) override;
    // The target as a control (the platform's invalid-cast error otherwise).
    virtual QWidget* GetControl(QObject* Target);

    TQivStandardEditAction* WrappedAction() const { return FAction; }
    TQivStandardEditAction* BugFixAction() const { return FBugFixAction; }

    // The handler of a target: the target itself when it is one, else the registered one.
    static IQivActionHandler* HandlerOf(QObject* Target);

protected:
    TQivAction(TQivEditCommand ACommand, QObject* AParent);
    bool InternalActionHandlesTarget(QObject* Target);
    bool InternalActionEnabled(QObject* Target);
    void InternalActionExecuteTarget(QObject* Target);

private:
    TQivStandardEditAction* FAction = nullptr;
    TQivStandardEditAction* FBugFixAction = nullptr;
};

class TQivActionCopy : public TQivAction {
    Q_OBJECT
public:
    explicit TQivActionCopy(QObject* AParent = nullptr) : TQivAction(ecCopy, AParent) {}
};

class TQivActionCut : public TQivAction {
    Q_OBJECT
public:
    explicit TQivActionCut(QObject* AParent = nullptr) : TQivAction(ecCut, AParent) {}
};

class TQivActionPaste : public TQivAction {
    Q_OBJECT
public:
    explicit TQivActionPaste(QObject* AParent = nullptr) : TQivAction(ecPaste, AParent) {}
};

class TQivActionSelectAll : public TQivAction {
    Q_OBJECT
public:
    explicit TQivActionSelectAll(QObject* AParent = nullptr) : TQivAction(ecSelectAll, AParent) {}
};

class TQivActionUndo : public TQivAction {
    Q_OBJECT
public:
    explicit TQivActionUndo(QObject* AParent = nullptr) : TQivAction(ecUndo, AParent) {}
};

// Redo: handled like any edit command, always enabled there, and not implemented.
class TQivActionRedo : public TQivTargetAction {
    Q_OBJECT
public:
    explicit TQivActionRedo(QObject* AParent = nullptr);
    bool HandlesTarget(QObject* Target) override;
    void UpdateTarget(QObject* Target) override;
    void ExecuteTarget(QObject* Target) override;
};

using TQivActionHandlerHandlesEvent = std::function<void(QAction* Action, QObject* Sender, bool& Handles)>;
using TQivActionHandlerEvent = std::function<void(QAction* Action, QObject* Sender)>;

// A form drops one on itself to handle the actions for one of its controls by events.
class TQivActionHandler : public QObject, public IQivActionHandler {
    Q_OBJECT
public:
    explicit TQivActionHandler(QObject* AOwner = nullptr);
    ~TQivActionHandler() override;

    bool HandlesAction(QAction* Action, QObject* Target) override;
    void UpdateAction(QAction* Action, QObject* Target) override;
    void ExecuteAction(QAction* Action, QObject* Target) override;

    QObject* Component() const { return FComponent; }
    void SetComponent(QObject* AValue) { FComponent = AValue; }

    TQivActionHandlerHandlesEvent OnHandlesAction;
    TQivActionHandlerEvent OnUpdate;
    TQivActionHandlerEvent OnExecute;

private:
    QPointer<QObject> FComponent;
};

// The first registered handler whose Component is AComponent, else null.
TQivActionHandler* QivFindActionHandler(QObject* AComponent);
