/*
 * Builds a window where SQL typed in a memo runs on an Oracle session of its own and the rows
 * appear in a grid below. The constructor lays out the widgets, shows the window and then runs the
 * logon dialog. A run detaches the grid from the data set, hands the text to a background task,
 * and RunFinished attaches the grid again on completion. Session, data set and runner are shared
 * between window and task, so the other actions are held back while a statement runs. Changes stay
 * in the session's transaction until committed or rolled back; closing the window undoes them.
 */
#include "shell/widgets/QIVF_FSQL.h"

#include "basis/QIV_Basis.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIV_ShowMessage.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

TQIVFormSQL::TQIVFormSQL(QWidget* AOwner) : QWidget(nullptr)
{
    setObjectName(QStringLiteral("QIVFormSQL"));
    setWindowTitle(QivSQLWindowCaption);

    MemoSQL = new QPlainTextEdit(this);
    MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    MemoSQL->setFont(fixed);

    // The action is added to the window itself as well as to the toolbar: with
    // WidgetWithChildrenShortcut the key works when focus is in a widget that holds the action or
    // in one of its children. On the toolbar alone, F5 would do nothing while the user types in
    // the memo.
    auto make = [this](const QString& AName, const QString& ACaption) {
        auto* action = new QAction(ACaption, this);
        action->setObjectName(AName);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    ActionRun = make(QStringLiteral("ActionRun"), QStringLiteral("Utfør"));
    ActionRun->setToolTip(QStringLiteral("Utfør SQL"));
    ActionRun->setStatusTip(QStringLiteral("Utfør SQL"));
    ActionRun->setShortcut(QKeySequence(Qt::Key_F5));
    connect(ActionRun, &QAction::triggered, this, &TQIVFormSQL::ActionRunExecute);
    ActionCommit = make(QStringLiteral("ActionCommit"), QStringLiteral("Lagre endringer"));
    connect(ActionCommit, &QAction::triggered, this, &TQIVFormSQL::ActionCommitExecute);
    ActionRollback = make(QStringLiteral("ActionRollback"), QStringLiteral("Forkast endringer"));
    connect(ActionRollback, &QAction::triggered, this, &TQIVFormSQL::ActionRollbackExecute);
    ActionClear = make(QStringLiteral("ActionClear"), QStringLiteral("Tøm spørring"));
    connect(ActionClear, &QAction::triggered, this, &TQIVFormSQL::ActionClearExecute);
    ActionStop = make(QStringLiteral("ActionStop"), QStringLiteral("Stopp"));
    ActionStop->setToolTip(QStringLiteral("Stopp spørringen"));
    ActionStop->setShortcut(QKeySequence(Qt::Key_Escape));
    // A hidden action has its shortcut disabled too, so Escape is left alone until SetRunning
    // shows the action.
    ActionStop->setVisible(false);
    connect(ActionStop, &QAction::triggered, this, &TQIVFormSQL::ActionStopExecute);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->addAction(ActionRun);
    ToolBar->addSeparator();
    ToolBar->addAction(ActionCommit);
    ToolBar->addAction(ActionRollback);
    ToolBar->addSeparator();
    ToolBar->addAction(ActionClear);
    ToolBar->addSeparator();
    ToolBar->addAction(ActionStop);

    DBGrid = new TQivGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // The first panel is fixed at 100 pixels, the second is at least 200, and the third starts
    // from 50 and takes the spare width, as it holds error texts.
    const int widths[3] = {100, 200, 50};
    for (int i = 0; i < 3; ++i) {
        fPanels[i] = new QLabel(StatusBar);
        fPanels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        fPanels[i]->setFrameShape(QFrame::StyledPanel);
        fPanels[i]->setFrameShadow(QFrame::Sunken);
        fPanels[i]->setMinimumWidth(widths[i]);
        StatusBar->addPermanentWidget(fPanels[i], i == 2 ? 1 : 0);
    }
    fPanels[0]->setFixedWidth(widths[0]);

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(ToolBar);
    lowerLayout->addWidget(DBGrid, 1);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(MemoSQL);
    Splitter->addWidget(lower);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter, 1);
    layout->addWidget(StatusBar);

    // The window's own session: its transactions are its own.
    OracleSession = new TOracleSession(this);
    OracleSession->SetCursor(Qt::WaitCursor);
    if (QIVFdmMain && QIVFdmMain->mainSession)
        OracleSession->AfterLogOn = QIVFdmMain->mainSession->AfterLogOn;
    OracleLogon.SetSession(OracleSession);
    OracleLogon.SetOptions(TOracleLogon::ldAuto | TOracleLogon::ldDatabase | TOracleLogon::ldDatabaseList |
                           TOracleLogon::ldLogonHistory);
    OracleLogon.SetRetries(2);
    OracleLogon.SetDatabasesShown(8);
    OracleLogon.SetHistoryShown(6);

    OracleDataSet = new TOracleDataSet(this);
    OracleDataSet->SetSession(OracleSession);
    OracleDataSet->QueryAllRecords = false;
    OracleDataSet->ReadOnly = true;
    DBGrid->SetDataSet(OracleDataSet);
    // The runner works on the same data set that the grid shows, so the rows of a query need no
    // copying.
    fRunner = std::make_unique<TQivSQLRunner>(OracleSession, OracleDataSet);

    // An MDI child of the main window when there is one.
    auto* main = qobject_cast<QMainWindow*>(AOwner);
    auto* mdi = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
    if (mdi) {
        // The subwindow becomes the parent and carries the delete-on-close attribute, so closing
        // the frame destroys this widget with it. CloseWindow relies on that parentage.
        QMdiSubWindow* sub = mdi->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(700, 480);
        sub->show();
    } else {
        // setParent hides the widget, even with window flags, so show() must come after it.
        setParent(AOwner, Qt::Window);
        setAttribute(Qt::WA_DeleteOnClose);
        resize(700, 480);
        show();
    }

    // The dialog offers the program's own user and database (the logon history is every run's of
    // this system user, and may name another user on another server); the password is typed.
    if (QIVFdmMain && QIVFdmMain->mainSession) {
        OracleSession->SetLogonUsername(QIVFdmMain->mainSession->LogonUsername());
        OracleSession->SetLogonDatabase(QIVFdmMain->mainSession->LogonDatabase());
    }
    // The window stays open when no logon comes about; ActionRunExecute then reports that there is
    // no connection.
    OracleLogon.Execute();
    // The caption and the status bar say which user on which database the window is on.
    if (Connected()) {
        setWindowTitle(QivSQLWindowCaption + QStringLiteral(" - ") + ConnectionText());
        SetPanel(1, ConnectionText());
    }
    MemoSQL->clear();
    UpdateActions();
    MemoSQL->setFocus();
}

// The order matters: the task uses the runner and the session through plain pointers, so it must
// have ended before either goes. Then come the grid, the rows and last the logoff.
TQIVFormSQL::~TQIVFormSQL()
{
    // A statement still running is broken, and waited for.
    if (fTask.Running()) {
        // The break is sent again after each wait that times out, until the task has ended.
        fTask.Cancel();
        while (!fTask.WaitFor(200))
            OracleSession->BreakExecution();
    }
    fRunner.reset();
    // The grid goes before the rows it shows.
    delete DBGrid;
    DBGrid = nullptr;
    OracleDataSet->Close();
    // An open transaction goes with the session, undone.
    if (OracleSession->Connected())
        OracleSession->LogOff();
}

bool TQIVFormSQL::Connected() const
{
    return OracleSession->Connected();
}

// As an MDI child the frame must be closed, not the widget inside it.
void TQIVFormSQL::CloseWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// For example SCOTT@ORCL, or an empty string when not logged on.
QString TQIVFormSQL::ConnectionText() const
{
    return Connected() ? OracleSession->LogonUsername() + QLatin1Char('@') + OracleSession->LogonDatabase() : QString();
}

QString TQIVFormSQL::PanelText(int AIndex) const
{
    return AIndex >= 0 && AIndex < 3 ? fPanels[AIndex]->text() : QString();
}

// AIndex must be 0 to 2. Panel 0 takes the result message, 1 the connection or progress, 2 the
// error. The tooltip repeats the text because a long one may not fit the panel.
void TQIVFormSQL::SetPanel(int AIndex, const QString& AText)
{
    fPanels[AIndex]->setText(AText);
    fPanels[AIndex]->setToolTip(AText);
}

void TQIVFormSQL::ActionRunExecute()
{
    if (Running())
        return;
    if (!Connected()) {
        SetPanel(2, QStringLiteral("Ikke logget på databasen"));
        return;
    }
    // Read here, since widgets may be touched only on the GUI thread.
    const QString text = MemoSQL->toPlainText();
    // The grid lets go of the rows while the statement runs on the task.
    DBGrid->SetDataSet(nullptr);
    SetRunning(true);
    // Shared by both lambdas, so the result outlives the task body that fills it and is still
    // there for RunFinished.
    auto result = std::make_shared<TQivSQLRunner::TResult>();
    TQivSQLRunner* runner = fRunner.get();
    TOracleSession* session = OracleSession;
    fTask = TQivTask::Start(
        this,
        [runner, session, text, result](TQivTaskContext& AContext) {
            // The named variable keeps the registration alive until Run returns; a cancel
            // meanwhile breaks the statement on the session.
            const auto breaker = AContext.OnCancel([session] { session->BreakExecution(); });
            *result = runner->Run(text);
        },
        {.OnProgress = nullptr,
         .OnFinished = [this, result](const TQivTaskOutcome& AOutcome) { RunFinished(*result, AOutcome); }},
        {.Kind = tkWaiting, .Caption = {}});
}

void TQIVFormSQL::RunFinished(const TQivSQLRunner::TResult& AResult, const TQivTaskOutcome& AOutcome)
{
    SetRunning(false);
    DBGrid->SetDataSet(OracleDataSet);
    TQivSQLRunner::TResult result = AResult;
    // A failed task may have left the result unfilled, so the error is taken from the outcome.
    if (AOutcome.State == TQivTaskOutcome::tsFailed)
        result.Error = AOutcome.Error;
    // After a refusal panels 0 and 2 keep their earlier texts and the columns are left as they
    // were.
    if (result.Refused) {
        QivShowMessage(QivSQLNoRightsMessage, mtWarning);
        UpdateActions();
        return;
    }
    SetPanel(0, result.Message);
    SetPanel(2, result.Error);
    // A column per field of the query's result.
    if (result.Query) {
        // The columns come from the data set, so the grid must be attached again by now.
        QivExpressGrid_CreateAllColumns(DBGrid, false);
        QivExpressGrid_ApplyBestFit(DBGrid);
    }
    UpdateActions();
}

// This merely asks for the stop; the controls come back when the task ends and RunFinished is
// called.
void TQIVFormSQL::ActionStopExecute()
{
    if (fTask.Running())
        fTask.Cancel();
}

void TQIVFormSQL::SetRunning(bool ARunning)
{
    fRunning = ARunning;
    SetPanel(1, ARunning ? QStringLiteral("Utfører ...") : ConnectionText());
    ActionStop->setVisible(ARunning);
    ActionStop->setEnabled(ARunning);
    ActionRun->setEnabled(!ARunning);
    ActionClear->setEnabled(!ARunning);
    MemoSQL->setReadOnly(ARunning);
    // Commit and rollback are switched off here but not on again, as that depends on an open
    // transaction. A call with false must therefore be followed by UpdateActions.
    if (ARunning) {
        ActionCommit->setEnabled(false);
        ActionRollback->setEnabled(false);
    }
}

void TQIVFormSQL::ActionCommitExecute()
{
    if (Running())
        return;
    try {
        fRunner->Commit();
    } catch (const Exception& e) {
        SetPanel(2, e.Message());
    }
    // Reached after a failure as well, so the buttons follow the transaction's real state.
    UpdateActions();
}

void TQIVFormSQL::ActionRollbackExecute()
{
    if (Running())
        return;
    try {
        fRunner->Rollback();
    } catch (const Exception& e) {
        SetPanel(2, e.Message());
    }
    UpdateActions();
}

void TQIVFormSQL::ActionClearExecute()
{
    MemoSQL->clear();
}

void TQIVFormSQL::UpdateActions()
{
    // Running() is tested first, so the runner is not asked about its transaction while the task
    // is using it.
    const bool pending = !Running() && fRunner && fRunner->InTransaction();
    ActionCommit->setEnabled(pending);
    ActionRollback->setEnabled(pending);
}
