#pragma once
// The SQL window: a user types one SQL statement and runs it on a session of the window's own
// (own logon, own transaction). A query fills the grid, which fetches its rows as it scrolls; any
// other statement runs only for users allowed to change data, and stays pending until the user
// saves or discards the changes. A statement that fails undoes only itself: what ran before it in
// the transaction stays pending. A statement runs as a task of its own, and "Stopp" breaks it.
#include "platform/common/QivTask.h"
#include "shell/OracleLogon.h"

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

// The texts of the window.
inline const QString QivSQLWindowCaption = QStringLiteral("SQL");
inline const QString QivSQLNoRightsMessage = QStringLiteral("Du har bare tilgang til å utføre spørringer mot databasen");
inline const QString QivSQLQueryDoneMessage = QStringLiteral("Spørring utført");
inline const QString QivSQLRowsChangedMessage = QStringLiteral("%d rader endret");
// The checks of the right to change data: the role, then the user's row in the access view. Both
// name their views with the owner's schema: an object of the user's own schema by the same name
// must not answer for them.
inline const QString QivSQLRoleCheck = QStringLiteral("select role from sys.session_roles where role = upper('DEVELOPER')");
inline const QString QivSQLAccessCheck =
    QStringLiteral("select kan_oppdatere from qiv_metadata.v_sql_vindu_tilgang where upper(usr) = upper(:usr) "
                   "and kan_oppdatere = 1");

// A query is a text whose first six characters, after leading blanks and line breaks and upper-cased,
// are "SELECT"; anything else (including "with" and a parenthesis) is a statement that may change data.
bool QivIsSQLQuery(const QString& AText);
// Whether the user of the session may run statements other than queries.
bool QivSQLWindowMayChangeData(TOracleSession* ASession);

// The work of the window over its session and its dataset, without widgets.
class TQivSQLRunner {
public:
    TQivSQLRunner(TOracleSession* ASession, TOracleDataSet* ADataSet);

    // What one run left for the status bar: panel 0 the result, panel 2 the error.
    struct TResult {
        QString Message;
        QString Error;
        bool Query = false;
        bool Refused = false;
        qint64 RowsProcessed = 0;
    };
    // Runs the trimmed text. A query reopens the dataset on it; a statement needs the right to
    // change data (refused: nothing runs) and runs as it stands.
    TResult Run(const QString& AText);
    bool InTransaction() const;
    void Commit();
    void Rollback();

private:
    TOracleSession* fSession;
    TOracleDataSet* fDataSet;
};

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
