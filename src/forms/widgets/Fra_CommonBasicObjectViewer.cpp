/*
 * Runs the life cycle of a viewer that holds one object at a time: open, ask about unsaved
 * changes, save or undo, close. FObjectId is the central state, and an empty id means that no
 * object is open. Opening, clearing, reloading and closing the window all pass through
 * CloseObject, which settles pending changes before it clears the id. A cancelled step travels as
 * EAbort through the callers, so the steps after it do not run. HasPendingUpdates answers from a
 * stored flag that it refreshes at intervals.
 */
#include "forms/widgets/Fra_CommonBasicObjectViewer.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleSession.h"

#include <QAction>
#include <QToolBar>
#include <chrono>

namespace {

// A steady clock does not jump when the system time is changed, so the difference between two
// readings is never negative.
qint64 SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Keeps the custom argument for the duration of one ViewObject call, also when it fails.
class TArgumentScope {
public:
    TArgumentScope(QivRef<IQIVObjectViewerArgument>& ASlot, const QivRef<IQIVObjectViewerArgument>& AValue)
        : fSlot(ASlot)
    {
        fSlot = AValue;
    }
    // The slot ends empty instead of getting its former value back, so the argument can be read
    // only until ViewObject returns.
    ~TArgumentScope() { fSlot.reset(); }
private:
    QivRef<IQIVObjectViewerArgument>& fSlot;
};

} // namespace

QString QivCannotSaveText(const QString& AError)
{
    // A save whose connection went under its commit may have been stored: it is not said to fail.
    if (AError.contains(QivCommitOutcomeUnknownText))
        return QStringLiteral("Det er ukjent om dataene ble lagret. Kontroller dem før du går videre.\r\n"
                              "Feilmelding fra basen: \r\n[") +
               AError + QLatin1Char(']');
    return QStringLiteral("Kan ikke lagre data. \r\nFeilmelding fra basen: \r\n[") + AError + QLatin1Char(']');
}

QString QivCannotUndoText(const QString& AError)
{
    return QStringLiteral("Kan ikke omgjøre endringer. \r\nFeilmelding fra basen: \r\n[") + AError + QLatin1Char(']');
}

QString QivCannotCloseObjectText(const QString& AError)
{
    return QStringLiteral("Kan ikke lukke objektet. [") + AError + QLatin1Char(']');
}

TQivCommonBasicObjectViewer::TQivCommonBasicObjectViewer(QObject* AOwner, TQIV_MetaController* AMetaController,
                                                         int ATableId)
    : TQivObjectViewerFrame(AOwner, AMetaController, ATableId),
      FMetaController(AMetaController),
      FTableId(ATableId),
      fClock(SteadyMilliseconds)
{
    // The interval starts here, so HasPendingUpdates returns its stored flag without asking the
    // database until the delay has passed.
    FPendingUpdatesTime = fClock();
}

void TQivCommonBasicObjectViewer::SetClock(TClock AClock)
{
    // An empty clock selects the steady one. The time stamp is taken anew because readings from
    // two different clocks cannot be compared.
    fClock = AClock ? std::move(AClock) : TClock(SteadyMilliseconds);
    FPendingUpdatesTime = fClock();
}

QString TQivCommonBasicObjectViewer::GetObjectId()
{
    return FObjectId;
}

void TQivCommonBasicObjectViewer::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivObjectViewerFrame::Init(i_arguments);
    if (QivRef<IQivDBServices> services = GetDBServices()) {
        services->AssignConnectionToAll(this);
        FIsConnected = true;
    }
}

void TQivCommonBasicObjectViewer::SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser)
{
    // Without a browser the viewer has no session to save on or to ask.
    if (!ABrowser)
        FIsConnected = false;
    TQivObjectViewerFrame::SetBrowser(ABrowser);
}

void TQivCommonBasicObjectViewer::ViewObject(const QString& i_idOfObjectToView,
                                             const QivRef<IQIVObjectViewerArgument>& i_customArgument)
{
    TArgumentScope argument(fViewObjectArgument, i_customArgument);
    // A copy: the id may be the viewer's own (showing its object again), which closing clears.
    const QString id = i_idOfObjectToView;
    // If the user cancels, the exception leaves here before FObjectId is changed, and the old
    // object stays open.
    CloseObject(true);
    FObjectId = id;
    LoadObject();
}

void TQivCommonBasicObjectViewer::ClearObject(bool i_createNew)
{
    CloseObject(true);
    // CreateNewObject returns an empty id unless it is overridden. LoadObject runs in both cases,
    // so it has to cope with an empty id.
    FObjectId = i_createNew ? CreateNewObject() : QString();
    LoadObject();
}

void TQivCommonBasicObjectViewer::CloseObject(bool i_askSave)
{
    if (FObjectId.isEmpty())
        return;
    // Without the question, changes are rolled back. The id is cleared only if this step returns
    // normally, which includes an error that the user chose to ignore.
    if (i_askSave)
        AskSaveChanges();
    else
        Rollback();
    FObjectId.clear();
}

void TQivCommonBasicObjectViewer::AskSaveChanges()
{
    QivRef<IQivDBServices> services = GetDBServices();
    // A viewer without a session has nothing it could save.
    if (!services)
        return;
    // Posting comes before the check, so that edits not yet posted count as pending changes.
    services->PostChanges(this);
    // The kit is asked afresh: what the posts just did may not have reached it yet.
    if (fDatasetKit)
        fDatasetKit->Recheck();
    // When there is a dataset kit, it alone decides whether anything is pending; the session is
    // asked only without one.
    if (fDatasetKit ? !fDatasetKit->Pending() : !services->HasPendingChanges(this, true))
        return;
    // The answer is the index in the button list: 0 saves and 1 discards. Anything else aborts,
    // which keeps the caller from closing the object.
    switch (QivAskWithButtons(QivObjectChangedCaption, QivObjectChangedText,
                              {QivSaveButton, QivDiscardButton, QivCancelButton}, 2)) {
    case 0:
        Commit();
        break;
    case 1:
        Rollback();
        break;
    default:
        QivAbort();
    }
}

QString TQivCommonBasicObjectViewer::CreateNewObject()
{
    return QString();
}

// Returns normally only for Ignore, index 1 in the list; any other answer ends in QivAbort.
void TQivCommonBasicObjectViewer::AbortOrIgnore(const QString& AText)
{
    // Closing the dialog counts as Abort: everything stays as it is.
    if (QivMessageBox(AText, mtError, {QivButton::Abort, QivButton::Ignore}, 0, 0) != 1)
        QivAbort();
}

void TQivCommonBasicObjectViewer::Commit()
{
    EndTransaction(true);
}

void TQivCommonBasicObjectViewer::Rollback()
{
    EndTransaction(false);
}

// Edits are first posted or cancelled, then the transaction is ended through the kit if there is
// one, otherwise on the session and only if it has pending changes.
void TQivCommonBasicObjectViewer::EndTransaction(bool ACommit)
{
    try {
        QivRef<IQivDBServices> services = GetDBServices();
        QIV_ASSERT(services != nullptr);
        if (ACommit)
            services->PostChanges(this);
        else
            services->CancelChanges(this);
        if (fDatasetKit) {
            if (ACommit)
                fDatasetKit->Save();
            else
                fDatasetKit->Discard();
        } else if (services->HasPendingChanges(this, true)) {
            if (ACommit)
                services->Commit();
            else
                services->Rollback();
        }
        // Reached only on success, so HasPendingUpdates reports false at once instead of after its
        // next interval.
        FHasPendingUpdates = false;
    } catch (const EAbort&) {
        // Caught ahead of the general handler, so that a cancelled operation is not shown as a
        // database error.
        throw;
    } catch (const Exception& e) {
        // After Ignore this returns as if the work had succeeded, and CloseObject goes on to clear
        // the id.
        AbortOrIgnore(ACommit ? QivCannotSaveText(e.Message()) : QivCannotUndoText(e.Message()));
    }
}

bool TQivCommonBasicObjectViewer::HasPendingUpdates()
{
    const qint64 now = fClock();
    // With a delay of 500 and the last check at 2000, a call at 2500 still gets the stored flag,
    // while one at 2501 checks again.
    if (now - FPendingUpdatesTime <= FPendingUpdatesDelay)
        return FHasPendingUpdates;
    FPendingUpdatesTime = now;
    if (!FIsConnected) {
        FHasPendingUpdates = false;
        return FHasPendingUpdates;
    }
    try {
        QivRef<IQivDBServices> services = GetDBServices();
        QIV_ASSERT(services != nullptr);
        bool pending = services->HasPendingChanges(this, true);
        // The session notices a lost connection at its next statement; from then on the
        // database cannot be asked. A transaction lost with it still counts as pending above,
        // so that saving reports the loss instead of taking it for nothing to save.
        if (!pending)
            if (auto doa = Supports<IQivOracleDOADBServices>(services); doa && doa->GetSession() &&
                                                                       !doa->GetSession()->Connected())
                throw EOracleError(OraCode::NotConnected, QStringLiteral("not connected to ORACLE"));
        FHasPendingUpdates = pending;
    } catch (const Exception& e) {
        // Cleared before the message is shown, so later calls return false without asking the
        // database or repeating the message.
        FIsConnected = false;
        FHasPendingUpdates = false;
        DebugWindow()->Warning(ClassName() + QStringLiteral(".HasPendingUpdates: ") + e.Message());
        QivTell(QivNotConnectedText, mtError);
    }
    return FHasPendingUpdates;
}

void TQivCommonBasicObjectViewer::LoadObject()
{
}

void TQivCommonBasicObjectViewer::ReloadObject()
{
    // The id is copied because CloseObject clears it. Passing false discards unsaved changes
    // without a question.
    const QString id = FObjectId;
    CloseObject(false);
    FObjectId = id;
    LoadObject();
}

void TQivCommonBasicObjectViewer::ParentWindowClosing(TCloseAction& Action)
{
    TQivObjectViewerFrame::ParentWindowClosing(Action);
    try {
        CloseObject(true);
    } catch (const EAbort&) {
        // The user cancelled, so the window stays open with its object.
        Action = caNone;
    } catch (const Exception& e) {
        // Ignore leaves Action as the base class set it; any other answer keeps the window open.
        if (QivMessageBox(QivCannotCloseObjectText(e.Message()), mtError, {QivButton::Abort, QivButton::Ignore}, 0,
                          0) != 1)
            Action = caNone;
    }
}

// The actions belong to AOwner, and the tuple has the same order as the parameters of
// QivSetViewerActionTexts.
std::tuple<QAction*, QAction*, QAction*, QAction*, QAction*, QAction*> QivAddViewerActions(QObject* AOwner,
                                                                                           QToolBar* ABar)
{
    auto handling = [&](const QString& ATekst) {
        auto* a = new QAction(ATekst, AOwner);
        ABar->addAction(a);
        return a;
    };
    return {handling(QStringLiteral("Ny")),      handling(QStringLiteral("Lagre")),   handling(QStringLiteral("Forkast")),
            handling(QStringLiteral("Slett")),   handling(QStringLiteral("Forrige")), handling(QStringLiteral("Neste"))};
}

void QivSetViewerActionTexts(QAction* ANew, QAction* ACommit, QAction* ARollback, QAction* ADelete, QAction* APrevious,
                             QAction* ANext)
{
    const std::pair<QAction*, QString> tekster[] = {
        {ANew, QStringLiteral("Ny|Opprett nytt objekt")},
        {ACommit, QStringLiteral("Lagre|Lagre gjeldene objekt")},
        {ARollback, QStringLiteral("Angre|Angre alle endringer på gjeldene objekt")},
        {ADelete, QStringLiteral("Slett|Slett objekt")},
        {APrevious, QStringLiteral("Forrige|Vis forrige fra søkeresultat")},
        {ANext, QStringLiteral("Neste|Vis neste fra søkeresultat")}};
    for (const auto& [action, tekst] : tekster) {
        // The part before the bar becomes the text and the rest the tooltip: "Slett|Slett objekt"
        // gives "Slett" and "Slett objekt". Every action must be non-null, as none is checked.
        action->setText(tekst.section(QLatin1Char('|'), 0, 0));
        action->setToolTip(tekst.section(QLatin1Char('|'), 1));
    }
}
