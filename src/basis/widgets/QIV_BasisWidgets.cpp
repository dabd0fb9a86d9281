#include "basis/widgets/QIV_BasisWidgets.h"

#include <QApplication>
#include <QCoreApplication>

QString QivObjectViewerClassName(const QivRef<IQIVObjectViewer>& AViewer)
{
    QIV_ASSERT(AViewer);
    QWidget* control = AViewer->GetControl();
    QIV_ASSERT(control);
    return QString::fromLatin1(control->metaObject()->className());
}


// ---------------------------------------------------------------------------------------------
// Control disabler

TQIVControlDisabler::TQIVControlDisabler(QWidget* i_controlContainer, QWidget* i_disableAllExcept)
{
    DisableAllExcept(i_controlContainer, i_disableAllExcept);
}

TQIVControlDisabler::TQIVControlDisabler(const QList<QWidget*>& i_controls)
{
    for (QWidget* control : i_controls)
        if (control)
            Disable(control);
}

void TQIVControlDisabler::Disable(QWidget* i_control)
{
    // A control that was disabled already stays so when the others are enabled again.
    if (i_control->testAttribute(Qt::WA_Disabled))
        return;
    i_control->setEnabled(false);
    fControlsDisabled.append(i_control);
}

void TQIVControlDisabler::DisableAllExcept(QWidget* i_controlContainer, QWidget* i_disableAllExcept)
{
    QIV_ASSERT(i_controlContainer);
    QIV_ASSERT(i_disableAllExcept);
    QWidget* control = i_disableAllExcept;
    while (control) {
        control->setEnabled(true);
        QWidget* parent = control->parentWidget();
        // The walk ends at the window (a form inside an MDI frame counts as a window).
        if (control->isWindow() || !parent || parent->inherits("QMdiSubWindow"))
            break;
        const QList<QWidget*> siblings = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* sibling : siblings)
            if (sibling != control && !sibling->isWindow())
                Disable(sibling);
        control = parent;
    }
}

void TQIVControlDisabler::ReEnableControls()
{
    for (const QPointer<QWidget>& control : std::as_const(fControlsDisabled))
        if (control)
            control->setEnabled(true);
    fControlsDisabled.clear();
}

// ---------------------------------------------------------------------------------------------
// Object-viewer actions

IQIVObjectViewer* QivFindObjectViewer(QObject* ATarget)
{
    auto* widget = qobject_cast<QWidget*>(ATarget);
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* viewer = dynamic_cast<IQIVObjectViewer*>(w))
            return viewer;
    return nullptr;
}

TQivObjectViewerAction::TQivObjectViewerAction(QObject* AParent) : QAction(AParent)
{
    setShortcutContext(Qt::WindowShortcut);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

bool TQivObjectViewerAction::HandlesTarget(QObject* Target)
{
    IQIVObjectViewer* viewer = QivFindObjectViewer(Target);
    return viewer && viewer->GetBrowser() != nullptr;
}

void TQivObjectViewerAction::UpdateTarget(QObject* Target)
{
    setEnabled(true);
}

bool TQivObjectViewerAction::Execute()
{
    QObject* target = QApplication::focusWidget();
    if (!HandlesTarget(target))
        return false;
    UpdateTarget(target);
    ExecuteTarget(target);
    return true;
}

TQivObjectViewerActionNextObject::TQivObjectViewerActionNextObject(QObject* AParent) : TQivObjectViewerAction(AParent)
{
    setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
}

void TQivObjectViewerActionNextObject::ExecuteTarget(QObject* Target)
{
    IQIVObjectViewer* viewer = QivFindObjectViewer(Target);
    QIV_ASSERT(viewer);
    if (!viewer->GotoNextObject())
        QApplication::beep();
}

TQivObjectViewerActionPreviousObject::TQivObjectViewerActionPreviousObject(QObject* AParent)
    : TQivObjectViewerAction(AParent)
{
    setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
}

void TQivObjectViewerActionPreviousObject::ExecuteTarget(QObject* Target)
{
    IQIVObjectViewer* viewer = QivFindObjectViewer(Target);
    QIV_ASSERT(viewer);
    if (!viewer->GotoPreviousObject())
        QApplication::beep();
}
