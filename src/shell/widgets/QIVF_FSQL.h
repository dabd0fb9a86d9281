#pragma once
// The SQL window: a user types one SQL statement and runs it on a session of the window's own
// (own logon, own transaction). A query fills the grid, which fetches its rows as it scrolls; any
// other statement runs only for users allowed to change data, and stays pending until the user
// saves or discards the changes. A statement that fails undoes only itself: what ran before it in
// the transaction stays pending. A statement runs as a task of its own, and "Stopp" breaks it.
#include "platform/common/QivTask.h"
#include "shell/OracleLogon.h"
#include "shell/QIV_SQLRunner.h"

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QToolBar;
class TOracleDataSet;
class TQivGrid;
class TOracleSession;

class TQIVFormSQL : public QWidget {
    Q_OBJECT
public:
    // Opens the window in the main window's MDI area (as a window of its own without one) and logs
    // its session on through the logon dialog.
    explicit TQIVFormSQL(QWidget* AOwner);
    ~TQIVFormSQL() override;

    bool Connected() const;
    // Closes the window (and its frame in the MDI area).
    void CloseWindow();
    QString PanelText(int AIndex) const;
    // The user and database the window's session is on ("KOLVANE@kolvane"); empty when logged off.
    QString ConnectionText() const;

    TOracleSession* OracleSession = nullptr;
    TOracleLogon OracleLogon;
    TOracleDataSet* OracleDataSet = nullptr;
    QPlainTextEdit* MemoSQL = nullptr;
    QSplitter* Splitter = nullptr;
    QToolBar* ToolBar = nullptr;
    // The result grid, fetching rows as it scrolls.
    TQivGrid* DBGrid = nullptr;
    QStatusBar* StatusBar = nullptr;
    QAction* ActionRun = nullptr;
    QAction* ActionCommit = nullptr;
    QAction* ActionRollback = nullptr;
    QAction* ActionClear = nullptr;
    // Breaks the running statement; shown while one runs.
    QAction* ActionStop = nullptr;
    // True while a statement runs.
    bool Running() const { return fTask.Running() || fRunning; }

    void ActionRunExecute();
    void ActionCommitExecute();
    void ActionRollbackExecute();
    void ActionClearExecute();
    void ActionStopExecute();
    // Enables the commit and rollback actions while the session is in a transaction.
    void UpdateActions();

private:
    void SetPanel(int AIndex, const QString& AText);
    void SetRunning(bool ARunning);
    void RunFinished(const TQivSQLRunner::TResult& AResult, const TQivTaskOutcome& AOutcome);

    TQivTask fTask;
    bool fRunning = false;

    std::unique_ptr<TQivSQLRunner> fRunner;
    QLabel* fPanels[3] = {nullptr, nullptr, nullptr};
};
