#pragma once
// The explorer window: a tree of directories on the left, the content of the chosen directory
// on the right, the path list and the up button above, a status bar, a small menu and, for the
// open and save dialogs, a filter bar with a name field, a filter list and OK and Cancel. An MDI
// child when its owner is an MDI main window, otherwise a window of its own. Built in code.
#include "basis/widgets/QIV_ExplorerListViewer.h"
#include "basis/widgets/QIV_ExplorerNavigators.h"

#include <QFlags>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStatusBar;

enum TQivDirectoryExplorerOption {
    eoStatusBar = 1 << 0,
    eoToolBar = 1 << 1,
    eoTreeView = 1 << 2,
    eoSingleWindowBrowsing = 1 << 3,
    eoMenu = 1 << 4,
    eoFilterBar = 1 << 5,
    eoPathInCaption = 1 << 6,
};
Q_DECLARE_FLAGS(TQivDirectoryExplorerOptions, TQivDirectoryExplorerOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TQivDirectoryExplorerOptions)

// How a window closed when it was shown modally.
enum TQivModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

inline const QString QivFilterMissingText = QStringLiteral("Filteret eksisterer ikke");

using TQivCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;

class TQivDirectoryExplorer : public QWidget {
    Q_OBJECT
public:
    // An MDI child when AOwner is a main window whose central widget is an MDI area; a window
    // of its own (freed with an owner that is a widget or another object) otherwise.
    explicit TQivDirectoryExplorer(QObject* AOwner = nullptr);
    ~TQivDirectoryExplorer() override;

    TQivDirectoryExplorerOptions Options() const { return FOptions; }
    void SetOptions(TQivDirectoryExplorerOptions AValue);
    const QString& ExplorerCaption() const { return FExplorerCaption; }
    void SetExplorerCaption(const QString& AValue);
    bool IsMDIChild() const { return FMDIChild; }
    QObject* Owner() const { return FOwner; }

    TQivDirectoryController* DirectoryController() const { return FContentViewer->GetDirectoryController(); }
    void SetDirectoryController(TQivDirectoryController* AValue) { FContentViewer->SetDirectoryController(AValue); }
    TQivDirectoryObject* Directory() const { return FContentViewer->GetDirectory(); }
    void SetDirectory(TQivDirectoryObject* AValue) { FContentViewer->SetDirectory(AValue); }
    bool MultiSelect() const { return FContentViewer->MultiSelect(); }
    void SetMultiSelect(bool AValue) { FContentViewer->SetMultiSelect(AValue); }
    TQivDirectoryContentObject* Selected(int AIndex) const { return FContentViewer->GetSelectedObjects(AIndex); }
    int CountSelected() const { return FContentViewer->CountSelected(); }
    bool SelectObject(TQivDirectoryContentObject* ANode) { return FContentViewer->SelectObject(ANode); }
    // Reloads the list viewer.
    void Refresh() { FContentViewer->Reload(); }

    TQivOperationEvent OnOperation;
    TQivOperationObjectEvent OnObjectOperation;
    TQivCloseEvent OnClose;
    void SetOnBuildObjectOperationList(TBuildObjectOperationListEvent AValue) { FContentViewer->OnBuildObjectOperationList = std::move(AValue); }

    // Filters (not owned: the caller keeps them while they are in the list).
    void AddFilter(TQivDirectoryFilter* AFilter);
    void SelectFilter(TQivDirectoryFilter* AFilter);
    TQivDirectoryFilter* SelectedFilter() const;
    void ClearFilters();
    int CountFilters() const { return FFilters.size(); }
    TQivDirectoryFilter* Filters(int AIndex) const { return FFilters.at(AIndex); }

    // Shows the window modally; answers how it closed (mrCancel when closed otherwise).
    int ShowModal();
    int ModalResult() const { return FModalResult; }
    // A result other than mrNone closes a modal window.
    void SetModalResult(int AValue);

    // The parts of the window.
    TQivDirectoryContentListViewer* ContentViewer() const { return FContentViewer; }
    TQivDirectoryNavigatorTreeView* TreeNavigator() const { return FTreeNavigator; }
    TQivDirectoryNavigatorComboBox* ComboNavigator() const { return FComboNavigator; }
    TQivDirectoryNavigatorUpBtn* UpBtnNavigator() const { return FUpBtnNavigator; }
    QLineEdit* FilterObjectName() const { return FFilterObjectName; }
    QComboBox* FilterSelector() const { return FFilterSelector; }
    QPushButton* FilterOkButton() const { return FFilterOkButton; }
    QPushButton* FilterCancelButton() const { return FFilterCancelButton; }
    QMenuBar* MainMenu() const { return FMainMenu; }
    QMenu* ExplorerMenu() const { return FExplorerMenu; }
    QAction* MenuItemViewToolbar() const { return FMenuItemViewToolbar; }
    QAction* MenuItemViewStatusbar() const { return FMenuItemViewStatusbar; }
    QWidget* ToolBar() const { return FToolBar; }
    QStatusBar* StatusBar() const { return FStatusBar; }
    QWidget* NavigatorPanel() const { return FNavigatorPanel; }
    QWidget* FilterPanel() const { return FFilterPanel; }
    QLabel* ViewerLabel() const { return FViewerLabel; }
    // The name field as it stands (pending selection changes written first).
    QString ObjectNameText();
    // The window the explorer stands in: itself, or its MDI frame window.
    QWidget* FrameWindow() const;

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    // As an MDI child the explorer's menu stands in the main window's menu bar, not its own.
    bool event(QEvent* AEvent) override;

private:
    void BuildFilterPanel();
    void LayoutFilterPanel();
    void ViewerOperation(QObject* Sender, TQivDirectoryOperation* Operation, bool& Handled);
    void ViewerObjectOperation(QObject* Sender, TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation,
                               bool& Handled);
    void TreeObjectOperation(QObject* Sender, TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation,
                             bool& Handled);
    void DirectoryChanged();
    void UpdateNameField();
    void FilterPicked(int AIndex);

    QPointer<QObject> FOwner;
    bool FMDIChild = false;
    QMenuBar* FMainMenu = nullptr;
    QMenu* FExplorerMenu = nullptr;
    QAction* FMenuItemViewToolbar = nullptr;
    QAction* FMenuItemViewStatusbar = nullptr;
    TQivDirectoryExplorerOptions FOptions;
    QWidget* FToolBar = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QLabel* FStatusBarCountPanel = nullptr;
    QLabel* FStatusBarInfoPanel = nullptr;
    QWidget* FNavigatorPanel = nullptr;
    QFrame* FNavigatorLabelBevel = nullptr;
    QLabel* FNavigatorLabel = nullptr;
    QWidget* FViewerPanel = nullptr;
    QFrame* FViewerLabelBevel = nullptr;
    QLabel* FViewerLabel = nullptr;
    QSplitter* FSplitter = nullptr;
    QWidget* FFilterPanel = nullptr;
    QPushButton* FFilterOkButton = nullptr;
    QPushButton* FFilterCancelButton = nullptr;
    QLineEdit* FFilterObjectName = nullptr;
    QComboBox* FFilterSelector = nullptr;
    QLabel* FNameLabel = nullptr;
    QLabel* FTypeLabel = nullptr;
    TQivDirectoryNavigatorTreeView* FTreeNavigator = nullptr;
    TQivDirectoryNavigatorComboBox* FComboNavigator = nullptr;
    TQivDirectoryNavigatorUpBtn* FUpBtnNavigator = nullptr;
    TQivDirectoryContentListViewer* FContentViewer = nullptr;
    QString FExplorerCaption = QStringLiteral("Utforsker");
    QList<TQivDirectoryFilter*> FFilters;
    int FModalResult = mrNone;
    bool FModal = false;
    bool FNameFieldPending = false;
};
