#pragma once
// The parts of the framework's bottom that stand on widgets: the control disabler and the viewer
// navigation actions.

#include "basis/QIV_Basis.h"

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// The class name of the viewer's control.
QString QivObjectViewerClassName(const QivRef<IQIVObjectViewer>& AViewer);

// The events by which the user works a window: mouse, wheel, keys and shortcuts, touch, tablet,
// context menus, drags and drops.
bool QivIsUserInput(const QEvent* AEvent);

// ---------------------------------------------------------------------------------------------
// Control disabler

// Disables every control around the kept one, from it up to its top-level window, or only the
// controls named, until ReEnableControls. Controls that were disabled already are left as they
// are.
//
// With a delay, the named controls and their children refuse the user's input at once (mouse,
// wheel, keys, drops, and the shortcuts of actions that live only there) but go grey only when
// the delay has passed (i_onGrey runs just before): work that ends sooner neither flashes them
// grey nor paints them twice.
class TQIVControlDisabler : public TInterfacedObject, public IQIVControlDisabler {
public:
    TQIVControlDisabler(QWidget* i_controlContainer, QWidget* i_disableAllExcept);
    explicit TQIVControlDisabler(const QList<QWidget*>& i_controls);
    TQIVControlDisabler(const QList<QWidget*>& i_controls, int i_greyAfterMsecs,
                        const std::function<void()>& i_onGrey = {});
    ~TQIVControlDisabler() override;
    void ReEnableControls() override;
    void DisableAllExcept(QWidget* i_controlContainer, QWidget* i_disableAllExcept) override;
private:
    class TInputRefuser;
    void Disable(QWidget* i_control);
    QList<QPointer<QWidget>> fControlsDisabled;
    std::unique_ptr<TInputRefuser> fRefuser;
};

// ---------------------------------------------------------------------------------------------
// Object-viewer actions (Alt+Down, Alt+Up)

// The viewer of a target: the control and then each parent in turn; null when none answers.
IQIVObjectViewer* QivFindObjectViewer(QObject* ATarget);

class TQivObjectViewerAction : public QAction {
    Q_OBJECT
public:
    explicit TQivObjectViewerAction(QObject* AParent = nullptr);
    // True when the target lies in a viewer that has a browser.
    virtual bool HandlesTarget(QObject* Target);
    virtual void UpdateTarget(QObject* Target);
    virtual void ExecuteTarget(QObject* Target) {}
    // Runs on the focused control when it is handled there.
    bool Execute();
};

class TQivObjectViewerActionNextObject : public TQivObjectViewerAction {
    Q_OBJECT
public:
    explicit TQivObjectViewerActionNextObject(QObject* AParent = nullptr);
    void ExecuteTarget(QObject* Target) override;
};

class TQivObjectViewerActionPreviousObject : public TQivObjectViewerAction {
    Q_OBJECT
public:
    explicit TQivObjectViewerActionPreviousObject(QObject* AParent = nullptr);
    void ExecuteTarget(QObject* Target) override;
};

// ---------------------------------------------------------------------------------------------
// Sizes from the font

class QLineEdit;
class QPlainTextEdit;

// The height of a memo that shows ALines lines of its font whole, with its frame and margins.
int QivMemoHeight(const QPlainTextEdit* AMemo, int ALines);
// The width of a line edit that shows AText whole (a date: "00.00.0000"), with its frame and margins.
int QivLineEditWidth(const QLineEdit* AEdit, const QString& AText);
