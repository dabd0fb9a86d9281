/*
 * Runs a long database operation on a worker thread and shows its progress in a window. The
 * window's constructor clones the services into an argument, which also fetches a pipe name,
 * starts a listener on that pipe over a second connection, and then starts the worker. Pipe
 * messages and the end of the worker reach the GUI thread as queued signals. A stop sets a flag
 * and keeps breaking the session until the worker has ended. Completed then clears the worker
 * pointer, and that null pointer is what tells the close check, the stop button and the destructor
 * that the operation is over.
 */
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABackgroundThread.h"

#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The stop glyph: a small red square with a dark border, 14 x 14.
QIcon stopGlyph()
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(96, 0, 0));
    p.setBrush(QColor(200, 32, 32));
    // The outline adds one pixel to the given size, so the square covers pixels 2 to 11 and leaves
    // a margin of 2 on each side.
    p.drawRect(2, 2, 9, 9);
    return QIcon(pm);
}


QString itemText(const QVariant& v)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, and 42.0 shows as
    // 42.
    if (v.typeId() == QMetaType::Double) {
        double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

// The program's main form: its visible main window (none in tools and tests).
QMainWindow* mainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible())
            return main;
    return nullptr;
}

} // namespace

// --- Argument ---------------------------------------------------------------------------------

TQivDOADBBackgroundThreadArgument::TQivDOADBBackgroundThreadArgument(const QivRef<IQivDBServices>& DBServiceToClone)
{
    // The select below names the routine without parentheses, so it is registered as a routine
    // without arguments before that statement is sent.
    TQivSqlBridge::RegisterNoArgRoutine(QStringLiteral("qiv_background.get_pipename"));
    FDBServices = DBServiceToClone->Clone();
    if (auto doa = Supports<IQivOracleDOADBServices>(FDBServices)) {
        TOracleSession* session = doa->GetSession();
        // The clone is offline while its mode is switched. Two threads use this session later: the
        // worker runs statements on it and the GUI thread breaks them.
        session->SetConnected(false);
        session->SetThreadSafe(true);
        session->SetConnected(true);
    }
    // Asked for on the clone's session, the one the operation will use. If the name is empty, the
    // listener gives up at once and the operation runs without messages.
    FPipeName = FDBServices->SelectString(QStringLiteral("select qiv_background.get_pipename from dual"), QString());
}

// --- Pipe listener ----------------------------------------------------------------------------

TQivPipeListener::TQivPipeListener(const QString& AUser, const QString& APassword, const QString& ADatabase,
                                   const QString& APipeName, QObject* AOwner)
    : QThread(AOwner), fUser(AUser), fPassword(APassword), fDatabase(ADatabase), fPipeName(APipeName)
{
}

TQivPipeListener::~TQivPipeListener()
{
    Stop();
}

void TQivPipeListener::Stop()
{
    // The listener looks at the flag at least once a second; it must have ended before it is freed.
    fStop = true;
    if (isRunning())
        wait();
}

// Polls the flags every 5 ms and blocks the calling thread meanwhile. False means either that the
// listener failed or that the time ran out.
bool TQivPipeListener::WaitListening(int msecs)
{
    QElapsedTimer t;
    t.start();
    while (!fListening && !fFailed && t.elapsed() < msecs)
        QThread::msleep(5);
    return fListening;
}

void TQivPipeListener::run()
{
    if (fPipeName.isEmpty()) {
        // Lets WaitListening return at once instead of using up its whole timeout.
        fFailed = true;
        return;
    }
    // Local to run, so the session is created, used and destroyed on the listener's own thread.
    TOracleSession session;
    session.SetLogonUsername(fUser);
    session.SetLogonPassword(fPassword);
    session.SetLogonDatabase(fDatabase);
    session.SetThreadSafe(true);
    try {
        session.LogOn();
    } catch (const std::exception&) {
        fFailed = true;
        return;
    }
    // Set only after the logon, so a true answer from WaitListening means that the connection
    // stood.
    fListening = true;
    QVector<TOracleParam> pipe{TOracleQuery::ToParam(fPipeName, otString, nullptr)};
    while (!fStop) {
        try {
            // Waits up to a second for the next message.
            QVariantList items;
            if (session.ReceivePipeMessage(fPipeName, 1, items))
                Q_EMIT MessageReceived(items);
        } catch (const std::exception&) {
            // A lost connection ends the loop. After other errors the pause keeps a call that
            // fails immediately from spinning.
            if (!session.Connected())
                break;
            QThread::msleep(200);
        }
    }
    // The pipe goes with its listener: the server holds only a few pipes.
    try {
        // Also reached after a lost connection. A failure is swallowed because an exception that
        // leaves a thread's run would end the program.
        session.ExecuteNative(QByteArrayLiteral("SELECT qiv_background.remove_pipe($1)"), pipe, false);
    } catch (const std::exception&) {
    }
    fListening = false;
}

// --- Worker -----------------------------------------------------------------------------------

TQivDBInternalBackgroundThread::TQivDBInternalBackgroundThread(TQivDOADBBackgroundThreadWindow* AOwner)
    : QThread(AOwner), FOwner(AOwner)
{
}

// Every exception is caught here, since one that left run would end the program. The outcome stays
// in fFailed and FErrorMessage, and Completed picks the final title from it.
void TQivDBInternalBackgroundThread::run()
{
    auto fail = [this](const QString& text) {
        // Stored before the message is shown, so the outcome also stands in quiet mode.
        fFailed = true;
        FErrorMessage = text;
        if (fQuiet)
            return; // the GUI thread waits for this worker: a synchronised message would never return
        QivRunOnGuiThread([text] {
            TQivDOADBBackgroundThreadWindow::ShowMessage()(QCoreApplication::applicationName(), text, true);
        });
    };
    try {
        FOwner->FDBBackgroundThread->Execute(FOwner->FDBBackgroundThreadArgument);
    } catch (const EOracleError& e) {
        // Both conditions are needed: a cancel that the user did not ask for is reported as an
        // error. Here fFailed stays false, which Completed shows as "Avbrutt".
        if (e.ErrorCode() == OraCode::Cancelled && FUserBreak)
            return; // the stop the user asked for
        fail(e.Message());
    } catch (const EAbort&) {
        fFailed = true; // silent, but still no success
    } catch (const Exception& e) {
        fail(e.Message());
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    } catch (...) {
        fail(QStringLiteral("Ukjent feil i bakgrunnsoperasjonen"));
    }
}

// --- Window -----------------------------------------------------------------------------------

std::function<int()>& TQivDOADBBackgroundThreadWindow::AskStop()
{
    // One function object for the whole program: assigning through the returned reference changes
    // the question for all windows.
    static std::function<int()> ask = [] {
        return QivShowHideableMessage(QStringLiteral("Avslutt operasjon"), mtWarning,
                                      QStringLiteral("Dette vil stoppe databaseoperasjonen"), {},
                                      {QStringLiteral("&Stopp"), QStringLiteral("&Fortsett")}, 0, 1, QString());
    };
    return ask;
}

std::function<void(const QString&, const QString&, bool)>& TQivDOADBBackgroundThreadWindow::ShowMessage()
{
    static std::function<void(const QString&, const QString&, bool)> show = [](const QString& caption,
                                                                               const QString& text, bool error) {
        QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, caption, text, QMessageBox::Ok);
        // Runs a nested event loop, so pipe messages and Completed may be handled while the box is
        // open. Callers must expect the window's state to have changed when this returns.
        box.exec();
    };
    return show;
}

TQivDOADBBackgroundThreadWindow::TQivDOADBBackgroundThreadWindow(const QivRef<IQivDBBackgroundThread>& BackgroundThread,
                                                                 const QivRef<IQivDBServices>& DBServices)
    : QWidget(nullptr, Qt::Window)
{
    // An accepted close frees the window, so pointers to it are valid only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 150);

    FDBListenerService = DBServices->Clone();
    FDBBackgroundThread = BackgroundThread;
    // Connects and queries on the GUI thread; the window appears only after this is done.
    FDBBackgroundThreadArgument = std::make_shared<TQivDOADBBackgroundThreadArgument>(DBServices);
    FInternalBackgroundThread = new TQivDBInternalBackgroundThread(this);
    // The signal is emitted on the worker thread; queueing it makes Completed, which touches
    // widgets, run on the GUI thread.
    connect(FInternalBackgroundThread, &QThread::finished, this, &TQivDOADBBackgroundThreadWindow::Completed,
            Qt::QueuedConnection);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    FStatusBar = new QFrame(this);
    FStatusBar->setFixedHeight(19);
    FStatusBar->setFrameShape(QFrame::NoFrame);
    auto* bar = new QHBoxLayout(FStatusBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    FStopButton = new QToolButton(FStatusBar);
    FStopButton->setAutoRaise(true);
    FStopButton->setIcon(stopGlyph());
    FStopButton->setIconSize(QSize(14, 14));
    FStopButton->setToolTip(QStringLiteral("Avbryt"));
    FStopButton->setStatusTip(QStringLiteral("Avbryt den aktive operasjonen"));
    connect(FStopButton, &QToolButton::clicked, this, &TQivDOADBBackgroundThreadWindow::StopButtonClick);
    bar->addWidget(FStopButton);
    FProgressBar = new QProgressBar(FStatusBar);
    FProgressBar->setFixedWidth(150);
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    FProgressBar->setTextVisible(false);
    bar->addWidget(FProgressBar);
    auto* statusPanel = new QFrame(FStatusBar);
    statusPanel->setFrameShape(QFrame::Panel);
    statusPanel->setFrameShadow(QFrame::Sunken);
    auto* statusLayout = new QHBoxLayout(statusPanel);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    FStatusText = new QLabel(statusPanel);
    FStatusText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FStatusText->setWordWrap(false);
    statusLayout->addWidget(FStatusText);
    bar->addWidget(statusPanel, 1);

    if (!BackgroundThread->GetMessage().isEmpty()) {
        FMessage = new QLabel(BackgroundThread->GetMessage(), this);
        FMessage->setAlignment(Qt::AlignCenter);
        FMessage->setWordWrap(true);
        QFont bold = FMessage->font();
        bold.setBold(true);
        FMessage->setFont(bold);
        layout->addWidget(FMessage, 1);
    } else {
        // Keeps the status bar at the bottom. HandlePipeMessage relies on this being item 0 when
        // it puts the log in its place.
        layout->addStretch(1);
    }
    layout->addWidget(FStatusBar);

    setWindowTitle(QStringLiteral("Starter") + QStringLiteral(" - ") + BackgroundThread->GetCaption());
    // A child of the main form when that is an MDI frame, else a window of its own; centred on it.
    QMainWindow* main = mainForm();
    if (auto* mdi = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr) {
        // Makes the MDI window the parent of this widget; closeEvent and the destructor find it
        // again through parentWidget.
        QMdiSubWindow* sub = mdi->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(sub->sizeHint().expandedTo(QSize(420, 150)));
        // A viewport 1000 wide and a window 440 wide give a left edge of 280. When the viewport is
        // the smaller one, the edge stays at 0 instead of going negative.
        sub->move(QPoint(qMax(0, (mdi->viewport()->width() - sub->width()) / 2),
                         qMax(0, (mdi->viewport()->height() - sub->height()) / 2)));
        sub->show();
    } else {
        if (main)
            move(main->frameGeometry().center() - rect().center());
        show();
    }

    // The pipe listener: a connection of its own with the caller's logon.
    FOracleEvent = new TQivPipeListener(DBServices->GetLogonUsername(), DBServices->GetLogonPassword(),
                                        DBServices->GetLogonDatabase(), FDBBackgroundThreadArgument->GetPipename(), this);
    // Emitted on the listener's thread; the queue carries the items to the GUI thread in the order
    // they were received.
    connect(FOracleEvent, &TQivPipeListener::MessageReceived, this, &TQivDOADBBackgroundThreadWindow::HandlePipeMessage,
            Qt::QueuedConnection);
    FOracleEvent->start();
    // Blocks the GUI thread for up to five seconds so that the first messages find a listener. The
    // answer is not used: without a listener the operation still runs, only without status,
    // progress and log.
    FOracleEvent->WaitListening(5000);

    FInternalBackgroundThread->start();
    // Cannot overwrite the final title even if the worker is already done, because Completed is
    // queued and has to wait for the event loop.
    setWindowTitle(QStringLiteral("Aktiv") + QStringLiteral(" - ") + BackgroundThread->GetCaption());
}

TQivDOADBBackgroundThreadWindow::~TQivDOADBBackgroundThreadWindow()
{
    // Freed directly while it stands in the MDI frame: the frame's window goes with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->deleteLater();
    if (FInternalBackgroundThread) {
        // Only reached when the program ends with the operation still running: stop it as the
        // user's stop would, without messages, and keep breaking until the worker has ended (a
        // break between two statements reaches nothing).
        FInternalBackgroundThread->SetQuiet();
        FInternalBackgroundThread->SetUserBreak();
        auto doa = Supports<IQivOracleDOADBServices>(FDBBackgroundThreadArgument->GetDBServices());
        do {
            // Without an Oracle session there is nothing to break, and the loop just waits for the
            // operation to end by itself.
            if (doa)
                doa->GetSession()->BreakExecution();
        } while (!FInternalBackgroundThread->wait(200));
    }
    // The listener goes on after the operation has ended, so late messages still arrive. Stop can
    // hold the GUI thread for about a second, until the current receive returns.
    if (FOracleEvent)
        FOracleEvent->Stop();
}

void TQivDOADBBackgroundThreadWindow::HandlePipeMessage(const QVariantList& AItems)
{
    if (AItems.isEmpty())
        return;
    // Rounds up, so a last kind without a value still counts: 4 items give 3 / 2 + 1 = 2 pairs, 5
    // items give 3. The missing value is read as an invalid QVariant.
    int pairs = (AItems.size() - 1) / 2 + 1;
    for (int i = 0; i < pairs; ++i) {
        // The kind is a whole number; anything else (a text, a fraction) is an unknown kind.
        bool isNumber = false;
        const double kindNumber = AItems.value(2 * i).toDouble(&isNumber);
        // 1.0 gives kind 1 and 1.5 gives -1, as does text that does not read as a number.
        const int kind = isNumber && kindNumber == double(int(kindNumber)) ? int(kindNumber) : -1;
        QVariant value = AItems.value(2 * i + 1);
        switch (kind) {
        case 0:
            FStatusText->setText(itemText(value));
            break;
        case 1: {
            double percent = value.toDouble();
            // The bar drops the fraction while the title keeps it: 42.7 gives 42 and "42.7%". The
            // bar ignores values outside 0 to 100.
            FProgressBar->setValue(int(percent));
            // A message that arrives after Completed must not replace the final title.
            if (FInternalBackgroundThread && !fEnded)
                setWindowTitle(QString::number(percent, 'g', 15) + QStringLiteral("% - ") + FDBBackgroundThread->GetCaption());
            FProgressBar->repaint();
            break;
        }
        case 2:
            // The log is created by the first log message; until then LogLines answers an empty
            // list.
            if (!FLogMessages) {
                FLogMessages = new QPlainTextEdit(this);
                FLogMessages->setReadOnly(true);
                FLogMessages->setMinimumSize(150, 150);
                FLogMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
                auto* layout = static_cast<QVBoxLayout*>(this->layout());
                if (FMessage) {
                    // The message gives up its stretch and shrinks to 40 pixels, so the log gets
                    // the free height between it and the status bar.
                    FMessage->setFixedHeight(40);
                    layout->setStretchFactor(FMessage, 0);
                    layout->insertWidget(1, FLogMessages, 1);
                } else {
                    // Replaces the stretch that stood above the status bar.
                    delete layout->takeAt(0);
                    layout->insertWidget(0, FLogMessages, 1);
                }
            }
            FLogMessages->appendPlainText(itemText(value));
            break;
        // An unknown kind is skipped with its value; the remaining pairs are still handled.
        default:
            break;
        }
    }
}

void TQivDOADBBackgroundThreadWindow::StopButtonClick()
{
    if (AskStop()() != 0)
        return;
    // The operation may have ended while the question was open, in which case Completed has
    // already cleared the pointer.
    if (!FInternalBackgroundThread)
        return;
    // Set before the first break, because the worker checks this flag when the cancel error
    // arrives and would otherwise report it as a failure.
    FInternalBackgroundThread->SetUserBreak();
    // A break only reaches a statement that runs: keep breaking until the worker has ended,
    // so that a stop confirmed between two statements (or before the first) is not lost.
    auto breakNow = [this] {
        if (auto doa = Supports<IQivOracleDOADBServices>(FDBBackgroundThreadArgument->GetDBServices()))
            doa->GetSession()->BreakExecution();
    };
    breakNow();
    // One timer serves repeated presses of the button; starting it again only restarts its
    // interval.
    if (!fBreakTimer) {
        fBreakTimer = new QTimer(this);
        fBreakTimer->setInterval(200);
        connect(fBreakTimer, &QTimer::timeout, this, [this, breakNow] {
            if (FInternalBackgroundThread)
                breakNow();
            else
                fBreakTimer->stop();
        });
    }
    fBreakTimer->start();
}

void TQivDOADBBackgroundThreadWindow::Completed()
{
    TQivDBInternalBackgroundThread* worker = FInternalBackgroundThread;
    if (!worker)
        return;
    fEnded = true;
    QString state;
    // A stop followed by the cancel error gives "Avbrutt", a stop followed by another error gives
    // "Feilet". A stop confirmed just before a normal end also reads "Avbrutt".
    if (worker->UserBreak() && !worker->Failed())
        state = QStringLiteral("Avbrutt");
    else if (worker->Failed())
        state = QStringLiteral("Feilet"); // never "Ferdig" after an error
    else
        state = QStringLiteral("Ferdig");
    setWindowTitle(state + QStringLiteral(" - ") + FDBBackgroundThread->GetCaption());
    // From here on Running is false, closeEvent lets the window close and the destructor skips its
    // break loop.
    FInternalBackgroundThread = nullptr;
    if (fBreakTimer)
        fBreakTimer->stop();
    worker->deleteLater();
    FStopButton->setEnabled(false);
}

void TQivDOADBBackgroundThreadWindow::closeEvent(QCloseEvent* event)
{
    // While the worker exists the window is brought to the front and the close is refused. That
    // holds even if the operation ends while the message is open; the user then has to close
    // again.
    if (FInternalBackgroundThread) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        activateWindow();
        setFocus();
        ShowMessage()(windowTitle(), QStringLiteral("Du har en aktiv prosess. Avbryt denne før du kan lukke vinduet"), false);
        event->ignore();
        return;
    }
    event->accept();
}

QString TQivDOADBBackgroundThreadWindow::StatusText() const
{
    return FStatusText->text();
}

int TQivDOADBBackgroundThreadWindow::Progress() const
{
    return FProgressBar->value();
}

QStringList TQivDOADBBackgroundThreadWindow::LogLines() const
{
    // A logged text with line breaks counts as several lines.
    return FLogMessages ? FLogMessages->toPlainText().split(QLatin1Char('\n')) : QStringList();
}

QString TQivDOADBBackgroundThreadWindow::PipeName() const
{
    return FDBBackgroundThreadArgument->GetPipename();
}

// The services run a long operation in this window; the window belongs to the background
// operations, so the services need not know it.
QWidget* TQIVDOADBServices::ExecuteInBackground(const QivRef<IQivDBBackgroundThread>& ABackgroundThread)
{
    // The operation has already started when this returns. The window clones these services, so
    // the work does not run on the caller's own session, and it frees itself on close, so the
    // caller must not delete it afterwards.
    return new TQivDOADBBackgroundThreadWindow(ABackgroundThread, SelfRef<IQivDBServices>());
}
