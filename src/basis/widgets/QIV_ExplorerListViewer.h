#pragma once
// The content list viewer: the sub-directories and other nodes of one directory in icon,
// small-icon, list or details style, with the controller's columns and images, sorting by any
// column, in-place renaming, multiple selection, a context menu of operations and view
// commands, and dragging and dropping of nodes.
//
// One QListView (icon, small icon and list) and one QTreeView (details) stand on one flat list
// model over the tree's shared model and share one selection.
#include "basis/QIV_ExplorerModel.h"
#include "basis/widgets/QIV_ExplorerViewer.h"

#include <QItemSelection>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

class QStackedLayout;
class QItemSelectionModel;
class TQivDirectoryContentListViewer;

enum TQivViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// An item delegate whose edits go to the owner instead of the model (a rename).
class TQivRenameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TCommit = std::function<void(const QModelIndex& AIndex, const QString& AText)>;
    TQivRenameDelegate(TCommit ACommit, QObject* AParent) : QStyledItemDelegate(AParent), FCommit(std::move(ACommit)) {}
    void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override;

private:
    TCommit FCommit;
};

// The mouse, keyboard and drag handling the two views of the list viewer share.
template <class TView>
class TQivContentItemView : public TView {
public:
    TQivContentItemView(TQivDirectoryContentListViewer* AViewer, QWidget* AParent);
    bool edit(const QModelIndex& AIndex, QAbstractItemView::EditTrigger ATrigger, QEvent* AEvent) override;

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    void startDrag(Qt::DropActions ASupportedActions) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dragLeaveEvent(QDragLeaveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    TQivDirectoryContentListViewer* FViewer;
};

class TQivDirectoryContentListViewer : public TQivDirectoryContentViewer {
    Q_OBJECT
public:
    explicit TQivDirectoryContentListViewer(QWidget* AParent = nullptr);
    ~TQivDirectoryContentListViewer() override;

    // Overridden viewer operations
    void UpdateObject(TQivDirectoryContentObject* AnObject) override;
    void RemoveObject(TQivDirectoryContentObject* AnObject) override;
    void AddObject(TQivDirectoryContentObject* AnObject) override {}
    void ClearSelection() override;
    void Reload() override;
    // The node at a point of the shown view's viewport; on empty space the shown directory.
    TQivDirectoryContentObject* GetObjectAt(int X, int Y) override;
    // Selects the node's item (others stay selected); False when the node is not listed.
    bool SelectObject(TQivDirectoryContentObject* AContentObject);

    TQivViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TQivViewStyle AValue);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool AValue);
    bool AutoArrange() const { return FAutoArrange; }
    void SetAutoArrange(bool AValue);
    int SortByColumn() const { return FSortByColumn; }
    bool SortAscending() const { return FSortAscending; }
    bool IsReloading() const { return FReloading; }

    // A click on a column header: sorts by it ascending, or turns the order when sorted by it.
    void ColumnClick(int AColumn);
    // Sorts by the column in the given direction.
    void SortBy(int AColumn, bool AAscending);
    // Arranges the icons.
    void Arrange();

    // The context menu: the merged operations of the selection, or the view menu without one.
    void BuildContextMenu();
    void ShowContextMenu(const QPoint& AScreenPoint);
    // A double click: the default item of the context menu runs.
    void DoubleClick();

    // The view shown now, the two views and the list model.
    QAbstractItemView* ActiveView() const;
    QListView* IconView() const { return FIconView; }
    QTreeView* DetailsView() const { return FDetailsView; }
    TQivDirectoryContentListModel* ListModel() const { return FListModel; }
    QItemSelectionModel* SelectionModel() const { return FSelectionModel; }
    TQivDirectoryContentObject* NodeOf(const QModelIndex& AIndex) const;

    TQivDragOverEvent OnDragOver;
    TQivStartDragEvent OnStartDrag;
    TQivEndDragEvent OnEndDrag;
    TQivDirectorySelectObjectEvent OnSelectObject;
    TBuildObjectOperationListEvent OnBuildObjectOperationList;

    // The drag this viewer started, while it runs.
    TQivDragControlObject* DragObject() const { return FDragObject; }

protected:
    void ContentControllerLost() override;

private:
    template <class TView>
    friend class TQivContentItemView;

    bool CanEditItem(const QModelIndex& AIndex);
    void CommitRename(const QModelIndex& AIndex, const QString& AText);
    void SelectionChanged(const QItemSelection& ASelected, const QItemSelection& ADeselected);
    void ApplyColumns();
    void UpdateSortIndicator(bool AShown);
    void BuildViewMenu(QMenu* AMenu);
    // The cells of the large icons: as wide as the longest word of a caption, so that no
    // caption is cut (longer ones wrap between their words).
    void FitIconGrid();

    // Mouse handling of the views; True when the event was the viewer's alone.
    bool MousePress(QAbstractItemView* AView, QMouseEvent* AEvent);
    bool MouseMove(QAbstractItemView* AView, QMouseEvent* AEvent);
    bool MouseRelease(QAbstractItemView* AView, QMouseEvent* AEvent);
    void StartDrag(QAbstractItemView* AView);
    bool DragOver(QAbstractItemView* AView, QDropEvent* AEvent, TQivDragState AState);
    void Drop(QAbstractItemView* AView, QDropEvent* AEvent);

    TQivDirectoryContentListModel* FListModel;
    QItemSelectionModel* FSelectionModel;
    QStackedLayout* FStack;
    TQivContentItemView<QListView>* FIconView;
    TQivContentItemView<QTreeView>* FDetailsView;
    QPointer<TQivDragControlObject> FDragObject;
    TQivViewStyle FViewStyle = vsIcon;
    int FSortByColumn = 0;
    bool FSortAscending = true;
    bool FReloading = false;
    bool FMultiSelect = true;
    bool FAutoArrange = true;
    // The button of the last press, and a right-button drag waiting to start.
    Qt::MouseButton FPressButton = Qt::NoButton;
    QPoint FPressPos;
    bool FRightDragPending = false;
    bool FRightDragged = false;
};
