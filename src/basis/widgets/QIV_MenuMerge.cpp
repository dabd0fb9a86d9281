/*
 * Keeps a frame's menu bar in step with the active MDI child. A child's menus are kept in a holder
 * object parented to it, and a menu's group index is a property on its menu action. Activation of
 * a sub-window, a change of the frame's menus or the Changed signal of the holder found at
 * activation ends in Merge, which computes the order and refills the bar if it differs. Menus are
 * held by guarded pointers, so deleted ones drop out of the next merge.
 */
#include "basis/widgets/QIV_MenuMerge.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {
const char* const kGroupIndexProperty = "qivGroupIndex";

TQivMergedMenus* HolderOf(const QWidget* AChild)
{
    // Direct children only: a search in depth from a sub-window would also find the holder of the
    // widget inside it.
    return AChild ? AChild->findChild<TQivMergedMenus*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

void QivSetMenuGroupIndex(QMenu* AMenu, int AGroupIndex)
{
    AMenu->menuAction()->setProperty(kGroupIndexProperty, AGroupIndex);
}

int QivMenuGroupIndex(const QMenu* AMenu)
{
    // A property never set reads as an invalid variant, which toInt turns into group 0.
    return AMenu ? AMenu->menuAction()->property(kGroupIndexProperty).toInt() : 0;
}

TQivMergedMenus::TQivMergedMenus(QWidget* AChild) : QObject(AChild) {}

void QivSetMergedMenus(QWidget* AChild, const QList<QMenu*>& AMenus)
{
    TQivMergedMenus* holder = HolderOf(AChild);
    if (!holder)
        holder = new TQivMergedMenus(AChild);
    holder->Menus.clear();
    for (QMenu* menu : AMenus)
        holder->Menus << menu;
    Q_EMIT holder->Changed();
}

QList<QMenu*> QivMergedMenus(const QWidget* AChild)
{
    QList<QMenu*> menus;
    if (TQivMergedMenus* holder = HolderOf(AChild))
        for (const QPointer<QMenu>& menu : std::as_const(holder->Menus))
            if (menu)
                menus << menu;
    return menus;
}

// ---------------------------------------------------------------------------------------------

TQivMdiMenuMerger::TQivMdiMenuMerger(QMenuBar* AMenuBar, QMdiArea* AArea, QObject* AParent)
    : QObject(AParent), fMenuBar(AMenuBar), fArea(AArea)
{
    connect(AArea, &QMdiArea::subWindowActivated, this, &TQivMdiMenuMerger::ActiveChanged);
}

void TQivMdiMenuMerger::SetFrameMenus(const QList<QMenu*>& AMenus)
{
    fFrameMenus.clear();
    for (QMenu* menu : AMenus)
        fFrameMenus << menu;
    Merge();
}

QList<QMenu*> TQivMdiMenuMerger::FrameMenus() const
{
    QList<QMenu*> menus;
    for (const QPointer<QMenu>& menu : fFrameMenus)
        if (menu)
            menus << menu;
    return menus;
}

void TQivMdiMenuMerger::ActiveChanged(QMdiSubWindow* AWindow)
{
    // The frame losing the activation to another window leaves its child the current one.
    if (!AWindow && fArea && fArea->currentSubWindow())
        AWindow = fArea->currentSubWindow();
    // Lets go of the former child's holder, so that its later changes no longer trigger a merge.
    disconnect(fChildChanged);
    fActive = AWindow;
    if (AWindow) {
        QWidget* owner = AWindow->widget() && HolderOf(AWindow->widget()) ? AWindow->widget() : AWindow;
        if (TQivMergedMenus* holder = HolderOf(owner))
            fChildChanged = connect(holder, &TQivMergedMenus::Changed, this, &TQivMdiMenuMerger::Merge);
    }
    Merge();
}

QList<QMenu*> TQivMdiMenuMerger::ChildMenus() const
{
    if (!fActive)
        return {};
    QList<QMenu*> menus = QivMergedMenus(fActive->widget());
    return menus.isEmpty() ? QivMergedMenus(fActive) : menus;
}

void TQivMdiMenuMerger::Merge()
{
    if (!fMenuBar)
        return;
    QList<TQivGroupedItem<QMenu*>> frame, child;
    for (QMenu* menu : FrameMenus())
        frame << TQivGroupedItem<QMenu*>{QivMenuGroupIndex(menu), menu};
    for (QMenu* menu : ChildMenus())
        child << TQivGroupedItem<QMenu*>{QivMenuGroupIndex(menu), menu};
    // With frame groups 0, 1, 3 and child groups 1, 2 the frame's 1 is dropped, then the child's 1
    // goes in after 0 and its 2 after that: 0, 1, 2, 3.
    const QList<QMenu*> merged = QivMergeByGroupIndex(frame, child);
    if (merged == ShownMenus())
        return;
    // removeAction only takes the action off the bar; the menu keeps it, so the same menu can be
    // added again by a later merge.
    for (QAction* action : fMenuBar->actions())
        fMenuBar->removeAction(action);
    for (QMenu* menu : merged)
        fMenuBar->addAction(menu->menuAction());
}

QList<QMenu*> TQivMdiMenuMerger::ShownMenus() const
{
    QList<QMenu*> menus;
    if (fMenuBar)
        for (QAction* action : fMenuBar->actions())
            if (action->menu())
                menus << action->menu();
    return menus;
}
