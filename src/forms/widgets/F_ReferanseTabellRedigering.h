#pragma once
// The reference-table editor: the rows of a reference table (names, places, terms) in the result
// grid, searched, counted, edited row by row, exported and cleaned up by merging duplicate rows
// into one. The standard browse implementation opens it for reference tables; shown modally it is
// the chooser of the object selector, which receives the key values of the rows marked.
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "forms/QIV_SearchFormWindow.h"

#include <QPoint>
#include <QWidget>
#include <functional>

class IQIVObjectSelector;
class IQivBrowseTableArguments;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class TQIV_MetaController;
class TQivGrid;
class TQivMetaData_Table;
class TQivQueryInspector;
class TQivReferanseTabell;
class TQivTableObjectsDragObject;
class TQivVerticalGrid;
class TfrmReferanseTabellRedigering;

// The chooser, asked through the user interaction: the form comes made and filled, and is shown
// modally until OK or Avbryt closes it; true on OK (the marked rows are then the choice).
class TQivObjectChooserRequest : public TQivFormRequest {
public:
    explicit TQivObjectChooserRequest(TfrmReferanseTabellRedigering* AForm) : Form(AForm) {}
    bool ShowForm() override;
    TfrmReferanseTabellRedigering* Form;
};

class TfrmReferanseTabellRedigering : public QWidget, public IQivSearchFormWindow {
    Q_OBJECT
public:
    // Opens the table as a new window among the main window's; on the arguments' services, or a
    // session cloned from the main one when they bring none.
    static TfrmReferanseTabellRedigering* BrowseTable(TQIV_MetaController* i_metaController,
                                                      const QivRef<IQivBrowseTableArguments>& i_arguments);
    // The chooser: True on OK, with the key values of the marked rows appended to the selector's
    // result ids. A table without a primary key of one field cannot be chosen from (OK stays off).
    static bool ExecuteObjectSelector(const QivRef<IQIVObjectSelector>& i_args);

    explicit TfrmReferanseTabellRedigering(QWidget* AParent = nullptr);
    ~TfrmReferanseTabellRedigering() override;

    TQivMetaData_Table* GetCurrentTable() const override;
    // An editor shows no saved list.
    QivRef<IQivDBList> CurrentList() const override { return nullptr; }
    TQivMetaData_Table* MustGetTable() const;
    TQivReferanseTabell* Editor() const { return fEditor; }
    // The search inspector over the table's whole search tree, on the main session.
    QivRef<TQivQueryInspector> QueryInspector() const { return fQueryInspector; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    bool IsChooser() const { return fObjectSelectorArgs != nullptr; }
    // The chooser was closed with OK.
    bool Accepted() const { return fAccepted; }
    // The key values of the marked rows, in grid order.
    QStringList SelectedIDs() const;
    // A drag object of the marked rows.
    TQivTableObjectsDragObject* CreateDragObject();
    // Drags the marked rows (their key values, of the table) to wherever the user drops them;
    // nothing when no marked row has a key.
    void StartDrag();

    // The controls, by the form's own names.
    TQivGrid* grid1 = nullptr;
    QTabWidget* pgMain = nullptr;
    QWidget* tshSoeke = nullptr;
    QWidget* tshNormalisering = nullptr;
    TQivVerticalGrid* searchInspector = nullptr;
    QLabel* DCOutHeader1 = nullptr;
    // The navigators on the rows: prior, next, insert, post, cancel and refresh; delete apart.
    QToolBar* OracleNavigator1 = nullptr;
    QToolBar* OracleNavigator2 = nullptr;
    QAction* nvPrior = nullptr;
    QAction* nvNext = nullptr;
    QAction* nvInsert = nullptr;
    QAction* nvPost = nullptr;
    QAction* nvCancel = nullptr;
    QAction* nvRefresh = nullptr;
    QAction* nvDelete = nullptr;
    QToolButton* btnGroupMode = nullptr;
    QToolButton* btnEnableEditMode = nullptr;
    QToolButton* btnTellAntall = nullptr;
    QPushButton* btnDestinasjon = nullptr;
    QLineEdit* txtDestinasjon = nullptr;
    QPushButton* btnSlaaSammen = nullptr;
    QWidget* pnlOkCancel = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAvbryt = nullptr;
    QLabel* lblChooser = nullptr;
    QLabel* lblAntall = nullptr;
    QAction* acExecuteSearch = nullptr;
    QAction* acClearSearchValues = nullptr;
    QAction* acAdjustColumnsWidth = nullptr;
    QAction* acSaveSelectedAsHTML = nullptr;
    QAction* acSaveAllAsHTML = nullptr;
    QAction* acSaveSelectedAsXLS = nullptr;
    QAction* acSaveAllAsXLS = nullptr;
    QAction* acLagre = nullptr;
    QAction* acAngre = nullptr;
    QAction* acNyRad = nullptr;

    // The commands, as the buttons run them.
    void ExecuteSearch();
    void ClearSearchValues();
    void CountRows();
    void SetEditMode(bool AOn);
    void NewRow();
    void Save();
    void Undo();
    void UseAsDestination();
    void MergeSelected();
    // The navigators' commands: a step to the row before or after the focused one, the row
    // being edited posted or cancelled, the rows read again, the focused row deleted.
    void StepRow(int ADelta);
    void PostRow();
    void CancelRow();
    void RefreshRows();
    void DeleteRow();
    void UpdateActions();

Q_SIGNALS:
    // A drag of rows is starting; its drag object lives until the drag has ended.
    void DragStarted(TQivTableObjectsDragObject* ADragObject);

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    // The mouse on the grid: a press on a row and a move past the drag distance start a drag.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void InternVisDegMed(TQIV_MetaController* i_metaController, TQivMetaData_Table* i_table,
                         const QivRef<IQivDBServices>& i_dbServices);
    void PopulateSearchInspector();
    void UpdateSelectionMode();
    void SyncModeButtons();
    // Every column wide enough for its caption.
    void FitColumnCaptions();
    // Runs a command: its failure is shown, the silent abort is not.
    void Run(const std::function<void()>& ACommand);

    TQivReferanseTabell* fEditor = nullptr;
    QivRef<IQivDBServices> fDBServices;
    QivRef<IQIVObjectSelector> fObjectSelectorArgs;
    QivRef<TQivQueryInspector> fQueryInspector;
    bool fAccepted = false;
    // Where and with which button the mouse was pressed on a row (Qt keeps no record of it): a
    // drag starts when it moves far enough with the left button held.
    QPoint fPressPos;
    Qt::MouseButton fPressButton = Qt::NoButton;
    bool fDragPending = false;
    // The release that ended a drag is handed back to the grid afterwards: it must not change
    // the rows marked.
    bool fDragEnded = false;
};
