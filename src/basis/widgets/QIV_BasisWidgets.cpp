/*
 * Shuts user input out of chosen widgets, steps an object viewer to its next or previous object,
 * and computes control sizes from fonts. The disabler has two stages: an application-wide event
 * filter can refuse input at once, and a timer later turns that refusal into real disabling. Both
 * stages end in ReEnableControls, which touches only the controls the disabler itself switched
 * off. The viewer actions start from the focused widget, climb its parents to a viewer and beep
 * when the viewer cannot move.
 */
#include "basis/widgets/QIV_BasisWidgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOption>
#include <QShortcut>
#include <QTimer>
#include <cmath>
#include <functional>

QString QivObjectViewerClassName(const QivRef<IQIVObjectViewer>& AViewer)
{
    QIV_ASSERT(AViewer);
    QWidget* control = AViewer->GetControl();
    QIV_ASSERT(control);
    // The meta-object gives the control's run-time class; a class declared without Q_OBJECT
    // reports its nearest base that has it.
    return QString::fromLatin1(control->metaObject()->className());
}


bool QivIsUserInput(const QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    // Paint, timer, focus and layout events end here, so a refused control still redraws and keeps
    // its state.
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Control disabler

TQIVControlDisabler::TQIVControlDisabler(QWidget* i_controlContainer, QWidget* i_disableAllExcept)
{
    DisableAllExcept(i_controlContainer, i_disableAllExcept);
}

// Disables the listed controls at once, without a refuser; null entries are skipped.
TQIVControlDisabler::TQIVControlDisabler(const QList<QWidget*>& i_controls)
{
    for (QWidget* control : i_controls)
        if (control)
            Disable(control);
}

// Refuses the user's input to some controls and their children, from an event filter on the
// application that looks no further than the type of any other event.
class TQIVControlDisabler::TInputRefuser : public QObject {
public:
    TInputRefuser(const QList<QWidget*>& AControls, int AGreyAfterMsecs, std::function<void()> AGrey)
    {
        for (QWidget* control : AControls)
            if (control)
                fControls.append(control);
        // A filter on the application sees events for the children too, so none is needed on each
        // widget.
        qApp->installEventFilter(this);
        fTimer.setSingleShot(true);
        // With this object as the connection's context, deleting the refuser before the delay has
        // passed means AGrey never runs.
        QObject::connect(&fTimer, &QTimer::timeout, this, std::move(AGrey));
        fTimer.start(AGreyAfterMsecs);
    }
    ~TInputRefuser() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // The cheap type test comes first because this filter sees every event the application
        // delivers in its thread.
        if (!QivIsUserInput(AEvent) || !Refuses(AWatched))
            return false;
        // A drop refused is no drop taken.
        AEvent->ignore();
        // Returning true stops the event here, so neither the target nor a later filter gets it.
        return true;
    }

    // The controls still there.
    QList<QWidget*> Controls() const
    {
        QList<QWidget*> controls;
        for (const QPointer<QWidget>& control : fControls)
            if (control)
                controls.append(control);
        return controls;
    }

private:
    bool Inside(const QWidget* AWidget) const
    {
        // The guarded pointers turn null when a control is deleted during the wait, and such
        // entries are passed over.
        for (const QPointer<QWidget>& control : fControls)
            if (control && (control == AWidget || control->isAncestorOf(AWidget)))
                return true;
        return false;
    }
    // A widget inside the controls, or a shortcut that lives only there.
    bool Refuses(QObject* ATarget) const
    {
        if (ATarget->isWidgetType())
            return Inside(static_cast<QWidget*>(ATarget));
        // Shortcut events go to the QAction or QShortcut object rather than to a widget, so these
        // two are traced back to the widgets they belong to.
        if (auto* action = qobject_cast<QAction*>(ATarget)) {
            bool inside = false;
            for (QObject* owner : action->associatedObjects()) {
                // One owner outside the controls keeps the action working: an action on a refused
                // toolbar and also in a free menu is let through. An action with no owner is let
                // through as well.
                if (!owner->isWidgetType() || !Inside(static_cast<QWidget*>(owner)))
                    return false;
                inside = true;
            }
            return inside;
        }
        if (auto* shortcut = qobject_cast<QShortcut*>(ATarget))
            return shortcut->parent() && shortcut->parent()->isWidgetType() &&
                   Inside(static_cast<QWidget*>(shortcut->parent()));
        return false;
    }

    QList<QPointer<QWidget>> fControls;
    QTimer fTimer;
};

TQIVControlDisabler::TQIVControlDisabler(const QList<QWidget*>& i_controls, int i_greyAfterMsecs,
                                         const std::function<void()>& i_onGrey)
{
    // The refuser stays in place after the controls go grey, until ReEnableControls or the
    // destructor removes it. The callback is captured by value because the caller's function may
    // be gone when the timer fires.
    fRefuser = std::make_unique<TInputRefuser>(i_controls, i_greyAfterMsecs, [this, i_onGrey] {
        if (i_onGrey)
            i_onGrey();
        for (QWidget* control : fRefuser->Controls())
            Disable(control);
    });
}

// Defined here, where TInputRefuser is a complete type, since unique_ptr needs that to delete it.
// Controls already disabled stay so unless ReEnableControls was called first.
TQIVControlDisabler::~TQIVControlDisabler() = default;

void TQIVControlDisabler::Disable(QWidget* i_control)
{
    // A control that was disabled already stays so when the others are enabled again.
    if (i_control->testAttribute(Qt::WA_Disabled))
        return;
    i_control->setEnabled(false);
    fControlsDisabled.append(i_control);
}

// Climbs from the kept control to its window, enabling each widget on the path and disabling that
// widget's siblings. For a field in panel A beside panel B, the field's neighbours go first, then
// B, while A stays enabled, since a disabled parent would disable the field too.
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
        // Dialogs and other windows parented to this level are separate windows and are left
        // alone.
        for (QWidget* sibling : siblings)
            if (sibling != control && !sibling->isWindow())
                Disable(sibling);
        control = parent;
    }
}

void TQIVControlDisabler::ReEnableControls()
{
    // The refuser goes first, so that its timer cannot disable the controls again after they are
    // enabled.
    fRefuser.reset();
    // Controls deleted in the meantime have become null and are skipped.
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
    // The nearest viewer wins when viewers are nested. The dynamic_cast crosses from QWidget to an
    // interface that the widget's class may also implement.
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
    // Execute comes here only after HandlesTarget has accepted the target, so the base class
    // enables the action without looking further.
    setEnabled(true);
}

bool TQivObjectViewerAction::Execute()
{
    // With no focused widget the target is null, no viewer is found and the result is false.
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
    // A false answer from the viewer means there was no move, and the beep tells the user so.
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

// ---------------------------------------------------------------------------------------------
// Sizes from the font

int QivMemoHeight(const QPlainTextEdit* AMemo, int ALines)
{
    QIV_ASSERT(AMemo != nullptr);
    const QMargins margins = AMemo->contentsMargins();
    const qreal documentMargin = AMemo->document()->documentMargin();
    // With a line spacing of 16, three lines, a document margin of 4 and frame margins of 1, the
    // height is 48 + 8 + 2 = 58. The doubled document margin is rounded up so that a fraction does
    // not cut the last line.
    return AMemo->fontMetrics().lineSpacing() * ALines + int(std::ceil(2 * documentMargin)) + margins.top() +
           margins.bottom();
}

int QivLineEditWidth(const QLineEdit* AEdit, const QString& AText)
{
    QIV_ASSERT(AEdit != nullptr);
    // As the line edit measures its own size: the text, the cursor and the margins inside the
    // frame, then the frame as the style draws it.
    const QFontMetrics fm = AEdit->fontMetrics();
    const QMargins text = AEdit->textMargins();
    const QMargins margins = AEdit->contentsMargins();
    QStyleOptionFrame option;
    option.initFrom(AEdit);
    // The style reads the frame width from the option, so an edit without a frame must pass 0
    // here.
    option.lineWidth = AEdit->hasFrame() ? AEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, AEdit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    // The constants add 6 pixels: a text 70 wide with no other margins needs 76 inside the frame.
    // The height only completes the size given to the style; the width alone is returned.
    const QSize inside(fm.horizontalAdvance(AText) + 2 * 2 + 2 + text.left() + text.right() + margins.left() +
                           margins.right(),
                       fm.height() + text.top() + text.bottom() + margins.top() + margins.bottom());
    return AEdit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inside, AEdit).width();
}
