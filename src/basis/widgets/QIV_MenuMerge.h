#pragma once
// Menu merging of MDI children. Every top-level menu has a group index (0 unless set). While an
// MDI child is active, the menus it declares stand in the frame's menu bar: the child's menus of a
// group replace all the frame's menus of that group, and a group the frame does not have is put
// where the group indexes ascend. When the active child declares no menus, or no child is active,
// the frame shows its own menus. Every MDI child uses this, and every frame that hosts children.
//
//   // in the child, once its menus are built:
//   QivSetMenuGroupIndex(MenuRapporter, 2);          // between the frame's groups 1 and 3
//   QivSetMergedMenus(this, {MenuRapporter});
//   // in the frame:
//   auto* merger = new TQivMdiMenuMerger(menuBar(), mdiArea, this);
//   merger->SetFrameMenus({MenuArkiv, MenuRediger, MenuVis, MenuVindu, MenuHjelp});
#include <QList>
#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QWidget;

template <class T>
struct TQivGroupedItem {
    int GroupIndex = 0;
    T Item{};
};

// The merged order of the frame's items and the active child's items: the frame's items of every
// group the child has are left out, and each child item is put after the last item kept so far
// whose group index is not above its own.
template <class T>
QList<T> QivMergeByGroupIndex(const QList<TQivGroupedItem<T>>& AFrame, const QList<TQivGroupedItem<T>>& AChild)
{
    QList<TQivGroupedItem<T>> merged;
    for (const auto& item : AFrame) {
        bool replaced = false;
        for (const auto& childItem : AChild)
            replaced = replaced || childItem.GroupIndex == item.GroupIndex;
        if (!replaced)
            merged << item;
    }
    for (const auto& childItem : AChild) {
        qsizetype at = 0;
        for (qsizetype i = 0; i < merged.size(); ++i)
            if (merged[i].GroupIndex <= childItem.GroupIndex)
                at = i + 1;
        merged.insert(at, childItem);
    }
    QList<T> items;
    for (const auto& item : merged)
        items << item.Item;
    return items;
}

// The group index of a top-level menu.
void QivSetMenuGroupIndex(QMenu* AMenu, int AGroupIndex);
int QivMenuGroupIndex(const QMenu* AMenu);

// The menus an MDI child brings into the frame's menu bar while it is active, in their order.
// Setting them again while the child is active merges again at once.
void QivSetMergedMenus(QWidget* AChild, const QList<QMenu*>& AMenus);
QList<QMenu*> QivMergedMenus(const QWidget* AChild);

// What a child declared, kept as a child object of the child.
class TQivMergedMenus : public QObject {
    Q_OBJECT
public:
    explicit TQivMergedMenus(QWidget* AChild);
    QList<QPointer<QMenu>> Menus;
Q_SIGNALS:
    void Changed();
};

// The frame's side: keeps the menu bar merged with the active sub-window of the MDI area (its
// widget's menus, else the sub-window's own).
class TQivMdiMenuMerger : public QObject {
    Q_OBJECT
public:
    TQivMdiMenuMerger(QMenuBar* AMenuBar, QMdiArea* AArea, QObject* AParent = nullptr);

    // The frame's own menus, in order.
    void SetFrameMenus(const QList<QMenu*>& AMenus);
    QList<QMenu*> FrameMenus() const;
    // Merges the menus of the active child into the menu bar now.
    void Merge();
    // The menus the menu bar shows now.
    QList<QMenu*> ShownMenus() const;

private:
    void ActiveChanged(QMdiSubWindow* AWindow);
    QList<QMenu*> ChildMenus() const;

    QPointer<QMenuBar> fMenuBar;
    QPointer<QMdiArea> fArea;
    QList<QPointer<QMenu>> fFrameMenus;
    QPointer<QMdiSubWindow> fActive;
    QMetaObject::Connection fChildChanged;
};
