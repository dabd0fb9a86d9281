#include "basis/widgets/QIV_DOABackgroundThread.h"

#include "basis/QIV_DBRoutine.h"

#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleEvent.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"

namespace {

QString itemText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

// --- Argument ---------------------------------------------------------------------------------

TQivDOADBBackgroundThreadArgument::TQivDOADBBackgroundThreadArgument(const QivRef<IQivDBServices>& DBServiceToClone)
{
    TQivSqlBridge::RegisterNoArgRoutine(QStringLiteral("qiv_background.get_pipename"));
    FDBServices = DBServiceToClone->Clone();
    if (auto doa = Supports<IQivOracleDOADBServices>(FDBServices)) {
        TOracleSession* session = doa->GetSession();
        session->SetConnected(false);
        session->SetThreadSafe(true);
        session->SetConnected(true);
    }
    FPipeName = QivCallRoutine(FDBServices,
                               TOracleRoutine(QString(), QStringLiteral("qiv_background"), QStringLiteral("get_pipename"),
                                              TOracleCallLayout::Positional)
                                   .Returns(otString),
                               {})
                    .Result.toString();
}

// --- Window -----------------------------------------------------------------------------------

TQivDOADBBackgroundThreadWindow::TQivDOADBBackgroundThreadWindow(const QivRef<IQivDBBackgroundThread>& BackgroundThread,
                                                                 const QivRef<IQivDBServices>& DBServices)
    : TQivTaskWindow(BackgroundThread->GetCaption(), BackgroundThread->GetMessage())
{
    SetStopQuestion(QStringLiteral("Dette vil stoppe databaseoperasjonen"));
    FDBListenerService = DBServices->Clone();
    FDBBackgroundThread = BackgroundThread;
    FDBBackgroundThreadArgument = std::make_shared<TQivDOADBBackgroundThreadArgument>(DBServices);

    // The pipe listener: a connection of its own with the caller's logon; the messages come to
    // the GUI thread in order. Messages sent before it listens wait in the pipe.
    FOracleEvent = new TOracleEvent(this);
    DBServices->AssignConnectionTo(FOracleEvent);
    FOracleEvent->ObjectType = TOracleEvent::otPipe;
    FOracleEvent->ObjectNames = FDBBackgroundThreadArgument->GetPipename();
    FOracleEvent->Synchronized = true;
    FOracleEvent->OnMessage = [this](TOracleEvent*, const QString&, const QVariantList& items) {
        HandlePipeMessage(items);
    };
    // An empty pipe name (the database answered nothing) still opens the window; no progress comes.
    if (!FOracleEvent->ObjectNames.isEmpty())
        FOracleEvent->Start();

    // The work uses only the argument's thread-safe clone, never the window.
    Start([operation = FDBBackgroundThread, argument = FDBBackgroundThreadArgument](TQivTaskContext& ctx) {
        try {
            operation->Execute(argument);
        } catch (const EOracleError& e) {
            if (e.ErrorCode() == OraCode::Cancelled && ctx.Canceled())
                return; // the stop the user asked for
            throw;
        }
    });
}

TQivDOADBBackgroundThreadWindow::~TQivDOADBBackgroundThreadWindow()
{
    StopAndWait();
    // After the operation: the pipe goes with its listener.
    FOracleEvent->Stop();
}

void TQivDOADBBackgroundThreadWindow::BreakWork()
{
    if (auto doa = Supports<IQivOracleDOADBServices>(FDBBackgroundThreadArgument->GetDBServices()))
        doa->GetSession()->BreakExecution();
}

void TQivDOADBBackgroundThreadWindow::HandlePipeMessage(const QVariantList& AItems)
{
    if (AItems.isEmpty())
        return;
    const int pairs = (AItems.size() - 1) / 2 + 1;
    for (int i = 0; i < pairs; ++i) {
        // The kind is a whole number; anything else (a text, a fraction) is an unknown kind.
        bool isNumber = false;
        const double kindNumber = AItems.value(2 * i).toDouble(&isNumber);
        const int kind = isNumber && kindNumber == double(int(kindNumber)) ? int(kindNumber) : -1;
        const QVariant value = AItems.value(2 * i + 1);
        switch (kind) {
        case 0:
            ShowStatus(itemText(value));
            break;
        case 1:
            ShowProgress(value.toDouble());
            break;
        case 2:
            AddLogLine(itemText(value));
            break;
        default:
            break;
        }
    }
}

QString TQivDOADBBackgroundThreadWindow::PipeName() const
{
    return FDBBackgroundThreadArgument->GetPipename();
}

// The services run a long operation in this window; the window belongs to the background
// operations, so the services need not know it.
namespace {
const bool gBackgroundWindowSet = (QivSetBackgroundWindowFactory([](const QivRef<IQivDBBackgroundThread>& ABackgroundThread,
                                                                    const QivRef<IQivDBServices>& AServices) -> QWidget* {
                                       return new TQivDOADBBackgroundThreadWindow(ABackgroundThread, AServices);
                                   }),
                                   true);
} // namespace
