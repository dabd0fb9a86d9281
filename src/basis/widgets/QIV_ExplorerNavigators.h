#pragma once
// Navigators: controls bound to one content viewer that move it through the directory tree and
// follow where it is: an up button, a drop-down list of the current path, and a tree of all
// directories (also a drag source, a drop target and a context menu of directory operations).
#include "basis/QIV_ExplorerModel.h"
#include "basis/widgets/QIV_ExplorerViewer.h"

#include <QComboBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

inline const QString QivNoSubDirectoriesText = QStringLiteral("Det eksisterer ingen underkataloger for gjeldende katalog");

class TQivDirectoryNavigator : public QWidget, public IQivDirectoryNavigator {
    Q_OBJECT
public:
    explicit TQivDirectoryNavigator(QWidget* AParent = nullptr);
    ~TQivDirectoryNavigator() override;

    QObject* ContentViewer() const { return FContentViewer; }
    // Binds the navigator to a content viewer (null detaches).
    void SetContentViewer(QObject* AValue);
    // The bound viewer's directory controller (null without a viewer).
    TQivDirectoryController* DirectoryController() const;

    virtual void NavigateUp();
    virtual void NavigateDown();
    void RefreshObject(TQivDirectoryObject* AnObject, TQivContentChange AChange) override {}
    void UpdatePosition() override {}
    void ViewerGone() override { FContentViewer = nullptr; }

protected:
    // The bound viewer, or the error "Fremviser støtter ikke det riktige grensesnittet".
    IQivDirectoryContentViewer* MustViewer() const;
    IQivDirectoryContentViewer* Viewer() const { return dynamic_cast<IQivDirectoryContentViewer*>(FContentViewer.data()); }

    QPointer<QObject> FContentViewer;
};

class TQivDirectoryNavigatorUpBtn : public TQivDirectoryNavigator {
    Q_OBJECT
public:
    explicit TQivDirectoryNavigatorUpBtn(QWidget* AParent = nullptr);
    QToolButton* Button() const { return FButton; }
    QIcon Glyph() const { return FButton->icon(); }
    void SetGlyph(const QIcon& AValue) { FButton->setIcon(AValue); }

private:
    QToolButton* FButton;
};

class TQivDirectoryNavigatorComboBox : public TQivDirectoryNavigator {
    Q_OBJECT
public:
    explicit TQivDirectoryNavigatorComboBox(QWidget* AParent = nullptr);
    QComboBox* ComboBox() const { return FComboBox; }
    void UpdatePosition() override;
    void RefreshObject(TQivDirectoryObject* AnObject, TQivContentChange AChange) override;
    // The directory of entry AIndex (null when it has been freed).
    TQivDirectoryObject* EntryDirectory(int AIndex) const;
    // Picks entry AIndex, as the user does.
    void PickEntry(int AIndex);

private:
    QComboBox* FComboBox;
    TQivDirectoryContentInterfaceList FEntries;
};

class TQivDirectoryNavigatorTreeView;

// The tree control inside the tree navigator.
class TQivNavigatorTree : public QTreeView {
    Q_OBJECT
public:
    explicit TQivNavigatorTree(TQivDirectoryNavigatorTreeView* ANavigator);
    bool edit(const QModelIndex& AIndex, EditTrigger ATrigger, QEvent* AEvent) override;

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    void startDrag(Qt::DropActions ASupportedActions) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    TQivDirectoryNavigatorTreeView* FNavigator;
};

class TQivDirectoryNavigatorTreeView : public TQivDirectoryNavigator, public IQivDirectoryContentBasicViewer {
    Q_OBJECT
public:
    explicit TQivDirectoryNavigatorTreeView(QWidget* AParent = nullptr);
    ~TQivDirectoryNavigatorTreeView() override;

    // IQivDirectoryContentBasicViewer
    TQivDirectoryContentObject* GetObjectAt(int X, int Y) override;
    void DoObjectOperation(TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation) override;
    void DoOperation(TQivDirectoryOperation* Operation) override {}

    void UpdatePosition() override;
    void RefreshObject(TQivDirectoryObject* AnObject, TQivContentChange AChange) override {}

    // The directory of the selected tree node, or null.
    TQivDirectoryObject* Selected() const;
    QTreeView* TreeView() const { return FTreeView; }
    TQivDirectoryTreeProxy* Proxy() const { return FProxy; }
    // The delay between a selection and the showing of the selected directory.
    int ExploreDelay() const { return FExploreTimer.interval(); }
    // Whether a selection waits for its delay to be shown.
    bool IsExplorePending() const { return FExploreTimer.isActive(); }
    // The tree node highlighted as drop target (invalid when none).
    QPersistentModelIndex DropHighlight() const { return FDropHighlight; }

    // The context menu of the tree node at a viewport point.
    void ShowContextMenu(const QPoint& AViewportPoint);
    TQivDirectoryContentViewerOperationsPopupMenu* PopupMenu() const { return FPopupMenu; }
    TQivDirectoryOperations* ObjectOperations() { return &FObjectOperations; }
    TQivDirectoryOperations* DropOperations() { return &FDropObjectsOperations; }
    // A drop of ASource at a viewport point.
    void Drop(QObject* ASource, const QPoint& AViewportPoint);
    // Runs a drop operation on the target with the dropped nodes.
    void RunDropOperation(TQivDirectoryContentObject* ATarget, TQivDirectoryOperation* AnOperation);

    TQivOperationObjectEvent OnObjectOperation;
    TQivStartDragEvent OnStartDrag;
    TQivDragOverEvent OnDragOver;
    TQivDirectoryDragDropEvent OnDragDrop;
    TQivEndDragEvent OnEndDrag;
    TQivDirectoryOperationDropObjectsEvent OnDropObjectOperation;

private:
    friend class TQivNavigatorTree;
    void SelectionMoved(const QModelIndex& ACurrent);
    void ExploreSelected();
    void SetDropHighlight(const QModelIndex& AIndex);
    bool CanEditItem(const QModelIndex& AIndex);
    void CommitRename(const QModelIndex& AIndex, const QString& AText);
    void StartDrag();
    void DropMenuClick(QAction* AnItem);
    void ContextMenuClick(QAction* AnItem);

    TQivNavigatorTree* FTreeView;
    TQivDirectoryTreeProxy* FProxy;
    TQivDirectoryContentViewerOperationsPopupMenu* FPopupMenu;
    QPersistentModelIndex FPopupNode;
    QPersistentModelIndex FDragNode;
    QPersistentModelIndex FDropHighlight;
    QPointer<TQivDragControlObject> FDragObject;
    TQivDirectoryOperations FObjectOperations;
    TQivDirectoryContentObjectList FDroppedObjects;
    TQivDirectoryContentInterfaceList FDroppedHandles;
    TQivDirectoryOperations FDropObjectsOperations;
    QTimer FExploreTimer;
    QivRef<IQivDirectoryContentObject> FExploreTarget;
    Qt::MouseButton FPressButton = Qt::NoButton;
    QPoint FPressPos;
    bool FPositioning = false;
    bool FDragPending = false;
    bool FDragged = false;
};
