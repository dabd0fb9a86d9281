#pragma once
// The navigator bar along the left edge of the main window: a stack of groups, one open at a
// time, each showing the content of one explorer directory as a column of large or small icons
// (the user's navigator, directories the user has added, the recently used entries, the tools).
//
// The bar is a QToolBox; every group is a TQivDirectoryDCOutBarVertListView, a content viewer of
// the explorer framework over the tree's shared model, so it shows, refreshes, opens and takes
// drops of explorer nodes as the explorer's list viewer does. A group runs the default operation
// of its selected node on a single click or, when the bar says so, on a double click; its menu
// holds the operations of the selection, then "Vis" and "Aktiviser", which set the look and the
// click rule of every group of the bar.
#include "basis/widgets/QIV_ExplorerListViewer.h"

#include <QListView>
#include <QPointer>
#include <QToolBox>

class TQivDirectoryDCOutBar;
class TQivDirectoryDCOutBarVertListView;

// The texts of the view menu.
inline const QString QivOutBarViewText = QStringLiteral("Vis");
inline const QString QivOutBarLargeIconsText = QStringLiteral("Store ikon");
inline const QString QivOutBarSmallIconsText = QStringLiteral("Små ikon");
inline const QString QivOutBarShowDirectoriesText = QStringLiteral("Vis kataloger");
inline const QString QivOutBarActivateText = QStringLiteral("Aktiviser");
inline const QString QivOutBarSingleClickText = QStringLiteral("Enkeltklikk");
inline const QString QivOutBarDoubleClickText = QStringLiteral("Dobbeltklikk");

// The list of one group: the mouse goes to the view that owns it.
class TQivOutBarListView : public QListView {
    Q_OBJECT
public:
    TQivOutBarListView(TQivDirectoryDCOutBarVertListView* AViewer, QWidget* AParent);

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TQivDirectoryDCOutBarVertListView* FViewer;
    // The release that ends a double click is no click of its own.
    bool FIgnoreRelease = false;
};

class TQivDirectoryDCOutBarVertListView : public TQivDirectoryContentViewer {
    Q_OBJECT
public:
    explicit TQivDirectoryDCOutBarVertListView(QWidget* AParent = nullptr);
    ~TQivDirectoryDCOutBarVertListView() override;

    // The node of the item at a point of the list's viewport; on empty space (or an item without
    // a node) the shown directory, null when the view shows nothing.
    TQivDirectoryContentObject* GetObjectAt(int X, int Y) override;
    // OnOperation, then the content controller unless handled, then the node operation on every
    // selected node from the first selected to the last.
    void DoOperation(TQivDirectoryOperation* Operation) override;
    void UpdateObject(TQivDirectoryContentObject* AnObject) override;
    void RemoveObject(TQivDirectoryContentObject* AnObject) override;
    void AddObject(TQivDirectoryContentObject* AnObject) override {}
    void ClearSelection() override;
    void Reload() override;

    // Sub-directories are not listed; changing it reloads.
    bool HideDirectories() const { return FHideDirectories; }
    void SetHideDirectories(bool AValue);
    // A single click (True) or a double click (False) runs the default operation.
    bool ExecuteOnClick() const { return FExecuteOnClick; }
    void SetExecuteOnClick(bool AValue) { FExecuteOnClick = AValue; }
    // vsIcon or vsSmallIcon.
    TQivViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TQivViewStyle AValue);
    // The background of the list: a plain colour, or a gradient from top to bottom.
    void SetBackground(const QColor& ATop, const QColor& ABottom = QColor());
    QBrush Background() const;

    // Selects the node's item (the selection of a group is one item); False when not listed.
    bool SelectObject(TQivDirectoryContentObject* ANode);
    // The menu: the merged operations of the selection, "-", "Vis" and "Aktiviser".
    void BuildMenu();
    void ShowMenu(const QPoint& AScreenPoint);
    // What a single and a double click do.
    void Click();
    void DoubleClick();

    bool IsReloading() const { return FReloading; }
    QListView* ListView() const { return FListView; }
    TQivDirectoryContentListModel* ListModel() const { return FListModel; }
    TQivDirectoryContentObject* NodeOf(const QModelIndex& AIndex) const;
    // The bar the view stands in (null outside one).
    TQivDirectoryDCOutBar* Bar() const;

    // May change whether a drag is accepted.
    TQivDragOverEvent OnDragOver;

protected:
    void ContentControllerLost() override;

private:
    friend class TQivOutBarListView;
    void SelectionChanged(const QItemSelection& ASelected, const QItemSelection& ADeselected);
    void MousePressed(const QPoint& APos);
    bool DragOver(QDropEvent* AEvent, TQivDragState AState);
    void Drop(QDropEvent* AEvent);
    void ApplyViewStyle();
    void FitGrid();
    void BuildViewItems(QMenu* AMenu);
    void RunDefault();

    TQivDirectoryContentListModel* FListModel;
    TQivOutBarListView* FListView;
    TQivViewStyle FViewStyle = vsIcon;
    bool FExecuteOnClick = true;
    bool FHideDirectories = false;
    bool FReloading = false;
};

// The bar: every group gets a list view of its own, which takes the bar's look and click rule.
class TQivDirectoryDCOutBar : public QToolBox {
    Q_OBJECT
public:
    explicit TQivDirectoryDCOutBar(QWidget* AParent = nullptr);

    // A new group with an empty list view at AIndex (at the end for -1), with the bar's settings.
    TQivDirectoryDCOutBarVertListView* NewGroup(const QString& ACaption, int AIndex = -1);
    // A new group that shows the directory through the controller; its node operations go to
    // AOnObjectOperation.
    TQivDirectoryDCOutBarVertListView* AddGroup(const QString& ACaption, TQivDirectoryController* AController,
                                                TQivDirectoryObject* ADirectory, bool AHideDirectories,
                                                const TQivOperationObjectEvent& AOnObjectOperation, int AIndex = -1);
    void RemoveGroup(int AIndex);
    int GroupCount() const { return count(); }
    TQivDirectoryDCOutBarVertListView* Group(int AIndex) const;
    // The group index of a view, -1 when it is none of the bar's.
    int IndexOfGroup(const TQivDirectoryDCOutBarVertListView* AView) const;
    int ActiveGroupIndex() const { return currentIndex(); }
    void SetActiveGroupIndex(int AIndex) { setCurrentIndex(AIndex); }

    // The settings every group takes; setting one applies it to every group.
    TQivViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TQivViewStyle AValue);
    bool ExecuteOnClick() const { return FExecuteOnClick; }
    void SetExecuteOnClick(bool AValue);
    bool HideDirectories() const { return FHideDirectories; }
    void SetHideDirectories(bool AValue);
    // The background of every group's list: grey, or a gradient.
    void SetGroupBackground(const QColor& ATop, const QColor& ABottom = QColor());

    // The menu of the bar outside the groups' lists (on the group buttons), shown as it is after
    // its aboutToShow.
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* AMenu) { FPopupMenu = AMenu; }

    // A drag over the bar itself (its group buttons) is accepted when OnDragOver says so; the
    // drop goes to OnDragDrop.
    TQivDragOverEvent OnDragOver;
    TQivDirectoryDragDropEvent OnDragDrop;

protected:
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    bool AcceptsDrag(QDropEvent* AEvent, TQivDragState AState);

    TQivViewStyle FViewStyle = vsIcon;
    bool FExecuteOnClick = true;
    bool FHideDirectories = true;
    QColor FBackgroundTop{128, 128, 128};
    QColor FBackgroundBottom;
    QPointer<QMenu> FPopupMenu;
};
