#include "basis/QIV_Interaction.h"

#include <QMutex>

namespace {

QMutex gLock;
QivRef<IQivInteraction> gInstalled;

QivRef<IQivInteraction> Installed()
{
    QMutexLocker l(&gLock);
    if (!gInstalled)
        QivRaiseInternalError(QStringLiteral("Ingen brukerdialog er installert"), QStringLiteral("QivInteraction"));
    return gInstalled;
}

// Carries each request to the GUI thread and hands it to the installed implementation there.
class TQivInteractionRouter : public IQivInteraction {
public:
    TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) override
    {
        if (ARequest.Buttons.isEmpty())
            QivRaiseInternalError(QStringLiteral("Dialogen \"%1\" har ingen knapper og kan ikke lukkes.")
                                      .arg(ARequest.Caption),
                                  QStringLiteral("QivInteraction.ShowMessage"));
        TQivMessageAnswer answer;
        Run([&](IQivInteraction& i) { answer = i.ShowMessage(ARequest); });
        return answer;
    }
    bool InputText(const QString& ACaption, const QString& APrompt, QString& AValue, bool APassword) override
    {
        bool ok = false;
        Run([&](IQivInteraction& i) { ok = i.InputText(ACaption, APrompt, AValue, APassword); });
        return ok;
    }
    bool ChooseFromList(const QString& ACaption, const QString& APrompt, const QStringList& AItems,
                        int& AIndex) override
    {
        bool ok = false;
        Run([&](IQivInteraction& i) { ok = i.ChooseFromList(ACaption, APrompt, AItems, AIndex); });
        return ok;
    }
    bool ExecuteForm(TQivFormRequest& ARequest) override
    {
        bool ok = false;
        Run([&](IQivInteraction& i) { ok = i.ExecuteForm(ARequest); });
        return ok;
    }

private:
    // An exception raised on the GUI thread reaches the asking thread.
    static void Run(const std::function<void(IQivInteraction&)>& f)
    {
        const QivRef<IQivInteraction> impl = Installed();
        std::exception_ptr failure;
        QivRunOnGuiThread([&] {
            try {
                f(*impl);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
    }
};

} // namespace

IQivInteraction& QivInteraction()
{
    static TQivInteractionRouter router;
    return router;
}

QivRef<IQivInteraction> QivSetInteraction(const QivRef<IQivInteraction>& AImplementation)
{
    QMutexLocker l(&gLock);
    QivRef<IQivInteraction> old = gInstalled;
    gInstalled = AImplementation;
    return old;
}

QivRef<IQivInteraction> QivInstalledInteraction()
{
    QMutexLocker l(&gLock);
    return gInstalled;
}

int QivMessageBox(const QString& AText, TMsgDlgType AType, const QStringList& AButtons, int ADefaultIndex,
                  int ACancelIndex, const QString& ACaption)
{
    return QivInteraction()
        .ShowMessage({.Form = mfMessageBox,
                      .Type = AType,
                      .Caption = ACaption,
                      .Text = AText,
                      .Buttons = AButtons,
                      .DefaultIndex = ADefaultIndex,
                      .CancelIndex = ACancelIndex,
                      .CheckBox = {}})
        .Index;
}

void QivTell(const QString& AText, TMsgDlgType AType, const QString& ACaption)
{
    QivMessageBox(AText, AType, {QivButton::OK}, 0, 0, ACaption);
}

void QivWarn(const QString& AText, const QString& ACaption)
{
    QivTell(AText, mtWarning, ACaption);
}

void QivError(const QString& AText, const QString& ACaption)
{
    QivTell(AText, mtError, ACaption);
}

bool QivAskYesNo(const QString& AText, const QString& ACaption)
{
    return QivMessageBox(AText, mtConfirmation, {QivButton::Yes, QivButton::No}, 0, 1, ACaption) == 0;
}

bool QivAskOkCancel(const QString& AText, TMsgDlgType AType, const QString& ACaption)
{
    return QivMessageBox(AText, AType, {QivButton::OK, QivButton::Cancel}, 0, 1, ACaption) == 0;
}
