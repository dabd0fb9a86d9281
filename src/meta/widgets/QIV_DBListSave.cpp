#include "meta/widgets/QIV_DBListSave.h"

#include "basis/QIV_DOABasis.h"
#include "basis/widgets/QIV_TaskWindow.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleSession.h"

#include <memory>

namespace {

// The window of one save: the save's connection is its own, made from the list session's logon
// and opened by the work, so that neither the window nor the list session waits for it.
class TListSaveWindow : public TQivTaskWindow {
public:
    TListSaveWindow(const QString& AListName, TQivDBListSave ASave)
        : TQivTaskWindow(QivListSaveCaption, QivListSaveMessage.arg(AListName)),
          fSession(std::make_unique<TOracleSession>())
    {
        QIV_ASSERT(ASave.Session && ASave.Work);
        QivCopyLogon(ASave.Session, fSession.get());
        SetCloseWhenDone(true);
        // The last word names the list (before the status bar repeats it).
        connect(this, &TQivTaskWindow::Ended, this, [this, AListName] {
            const TQivTaskOutcome outcome = Task().Outcome();
            if (outcome.State != TQivTaskOutcome::tsDone || outcome.StopRequested)
                return;
            ShowStatus(StatusText().isEmpty() ? QivListSavedStatus.arg(AListName)
                                              : QivListSavedInStatus.arg(StatusText(), AListName));
        });
        Start([session = fSession.get(), save = std::move(ASave)](TQivTaskContext& ctx) {
            try {
                ctx.ThrowIfCanceled();
                session->LogOn();
                save.Work(*session, ctx);
            } catch (const EOracleError& e) {
                if (e.ErrorCode() == OraCode::Cancelled && ctx.Canceled())
                    throw EAbort(); // the stop broke the statement that waited
                throw;
            }
            session->LogOff();
            if (save.Done)
                ctx.Post(save.Done);
        });
    }
    ~TListSaveWindow() override
    {
        StopAndWait();
        fSession.reset();
    }

protected:
    void BreakWork() override { fSession->BreakExecution(); }

private:
    std::unique_ptr<TOracleSession> fSession;
};

} // namespace

TQivTaskWindow* QivStartListSave(const QString& AListName, TQivDBListSave ASave)
{
    return new TListSaveWindow(AListName, std::move(ASave));
}
