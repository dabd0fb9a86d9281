/*
 * Carries every question the program asks to one installed implementation and builds the
 * ready-made messages on top of that. A caller reaches a stateless router, which takes the
 * implementation under a lock, runs the request on the GUI thread and brings the answer or the
 * exception back to the asking thread. An implementation must therefore be installed before the
 * first request. Forms whose windows live elsewhere are found through a second locked table, keyed
 * by the request's type. Hideable messages are remembered in the user registry as numbered values
 * holding a signature, which is looked up before anything is shown.
 */
#include "basis/QIV_Interaction.h"

#include <QHash>
#include <QMutex>
#include <QSettings>

#include <typeindex>

namespace {

// Guards gInstalled, which may be replaced on one thread while another asks.
QMutex gLock;
QivRef<IQivInteraction> gInstalled;

// Returns a counted reference, so the lock is held only for the copy and not while a dialog is
// open.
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
        // Checked on the asking thread, before anything is sent to the GUI thread.
        if (ARequest.Buttons.isEmpty())
            QivRaiseInternalError(QStringLiteral("Dialogen \"%1\" har ingen knapper og kan ikke lukkes.")
                                      .arg(ARequest.Caption),
                                  QStringLiteral("QivInteraction.ShowMessage"));
        // The request is const, so a copy carries the filtered text. Caption, buttons and check
        // box go on as they came.
        TQivMessageRequest request = ARequest;
        request.Text = QivUserText(ARequest.Text);
        TQivMessageAnswer answer;
        Run([&](IQivInteraction& i) { answer = i.ShowMessage(request); });
        return answer;
    }
    bool InputText(const QString& ACaption, const QString& APrompt, QString& AValue, bool APassword) override
    {
        bool ok = false;
        // AValue is the caller's own variable, written on the GUI thread. This works because the
        // asking thread stands still in Run until the dialog has ended.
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
        // Held for the whole call, so the implementation stays alive even if QivSetInteraction
        // replaces it while its dialog is open. With none installed this raises here, on the
        // asking thread.
        const QivRef<IQivInteraction> impl = Installed();
        // The exception is caught inside the lambda, so it does not unwind through the code that
        // runs it on the GUI thread, and is rethrown with its own type once the call is back.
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

namespace {
// The table is built at its first use, so a form that registers itself while its library's static
// objects are being initialised finds it ready, whatever the order of the units.
QHash<std::type_index, TQivShowForm>& RegisteredForms()
{
    static QHash<std::type_index, TQivShowForm> forms;
    return forms;
}
QMutex gRegisteredFormsLock;
} // namespace

// A second registration for the same kind replaces the first.
void QivRegisterForm(const std::type_info& AKind, TQivShowForm AShow)
{
    QMutexLocker locker(&gRegisteredFormsLock);
    RegisteredForms().insert(std::type_index(AKind), std::move(AShow));
}

bool QivShowRegisteredForm(TQivFormRequest& ARequest)
{
    // The function is copied out under the lock and called after its release. A form may stay open
    // for long and may itself show or register another form, which would deadlock if the lock were
    // still held.
    TQivShowForm show;
    {
        QMutexLocker locker(&gRegisteredFormsLock);
        // typeid of a reference gives the object's actual class, so the match is exact: a class
        // derived from a registered request needs a registration of its own.
        show = RegisteredForms().value(std::type_index(typeid(ARequest)));
    }
    if (!show)
        QivRaiseInternalError(QStringLiteral("Ingen skjema for %1").arg(QString::fromLatin1(typeid(ARequest).name())),
                              QStringLiteral("QivShowRegisteredForm"));
    return show(ARequest);
}

// Swaps under the lock. A request already running keeps the implementation it started with; the
// next one gets the new.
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
    // The single button is both default and cancel, so Enter, Escape and closing the window all
    // end the message.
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

// Handlers are tried in order, so EAbort stands first to end the command without a message. An
// exception of none of the three kinds passes on to the caller.
void QivRunCommand(const std::function<void()>& ACommand)
{
    try {
        ACommand();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        QivError(e.Message());
    } catch (const std::exception& e) {
        QivError(QString::fromUtf8(e.what()));
    }
}

bool QivAskYesNo(const QString& AText, const QString& ACaption)
{
    // The answer is a position in the button list: Yes must stay at 0, and closing gives the
    // cancel index 1, which reads as No.
    return QivMessageBox(AText, mtConfirmation, {QivButton::Yes, QivButton::No}, 0, 1, ACaption) == 0;
}

bool QivAskOkCancel(const QString& AText, TMsgDlgType AType, const QString& ACaption)
{
    return QivMessageBox(AText, AType, {QivButton::OK, QivButton::Cancel}, 0, 1, ACaption) == 0;
}

// ---------------------------------------------------------------------------------------------
// The framework's named questions (declared in QIV_Basis), asked through the interaction

bool QivAskYesNoCancel(const QString& AMessage)
{
    // Closing the window answers 2, as Cancel does, and both land in the default branch. That
    // branch returns nothing, so it relies on QivAbort not returning.
    switch (QivMessageBox(AMessage, mtConfirmation, {QivButton::Yes, QivButton::No, QivButton::Cancel}, 0, 2)) {
    case 0: return true;
    case 1: return false;
    default: QivAbort();
    }
}

namespace {

QString NoButtonsText(const QString& ACaption)
{
    return QStringLiteral("Dialogen \"%1\" har ingen knapper og kan ikke lukkes.").arg(ACaption);
}

} // namespace

int QivAskWithButtons(const QString& ACaption, const QString& AText, const QStringList& AButtons, int ACancelIndex)
{
    // Without buttons the dialog could never be closed.
    if (AButtons.isEmpty())
        QivRaiseInternalError(NoButtonsText(ACaption), QStringLiteral("QivAskWithButtons"));
    // Enter presses no button here (default -1). A cancel index outside the list also becomes -1:
    // with three buttons, 2 is kept but 3 turns into -1, and then neither Escape nor closing ends
    // the dialog.
    return QivInteraction()
        .ShowMessage({.Form = mfButtons,
                      .Type = mtCustom,
                      .Caption = ACaption,
                      .Text = AText,
                      .Buttons = AButtons,
                      .DefaultIndex = -1,
                      .CancelIndex = ACancelIndex >= 0 && ACancelIndex < AButtons.size() ? ACancelIndex : -1,
                      .CheckBox = {}})
        .Index;
}

// ---------------------------------------------------------------------------------------------
// Hideable messages, remembered in the registry

namespace {

const QString kMsgPrefix = QStringLiteral("Msg");

// The number of a value name "Msg<n>", or nothing.
bool ParseMsgName(const QString& name, int& number)
{
    // "Msg12" gives 12, while "Msg" alone or "MsgA" gives false, as toInt finds no whole number in
    // the rest.
    if (!name.startsWith(kMsgPrefix))
        return false;
    bool ok = false;
    number = name.mid(kMsgPrefix.size()).toInt(&ok);
    return ok;
}

// Looks for the last part of the path among its parent's child groups, as beginGroup itself does
// not tell whether a group exists. For "A/B/C" it opens "A/B" and looks for "C"; a path without a
// slash is looked for at the root. The group is closed again, so callers can go on with full
// paths.
bool KeyExists(QSettings& reg, const QString& group)
{
    if (group.isEmpty())
        return true;
    const int slash = int(group.lastIndexOf(u'/'));
    reg.beginGroup(slash < 0 ? QString() : group.left(slash));
    const bool exists = reg.childGroups().contains(group.mid(slash + 1));
    reg.endGroup();
    return exists;
}

bool IsMessageHidden(const QString& registryKey, const QString& signature)
{
    auto reg = QivUserRegistry();
    const QString group = QivRegistryGroup(registryKey);
    // A registry that cannot be read counts as nothing hidden, so the message is shown.
    if (reg->status() != QSettings::NoError || !KeyExists(*reg, group))
        return false;
    reg->beginGroup(group);
    const QStringList names = reg->childKeys();
    for (const QString& name : names) {
        int number = 0;
        if (ParseMsgName(name, number) && reg->value(name).toString() == signature)
            return true;
    }
    return false;
}

void HideMessage(const QString& registryKey, const QString& signature)
{
    auto reg = QivUserRegistry();
    reg->beginGroup(QivRegistryGroup(registryKey));
    int n = 1;
    // Takes the first free number: with Msg1 and Msg3 present the new value is Msg2.
    while (reg->contains(kMsgPrefix + QString::number(n)))
        ++n;
    reg->setValue(kMsgPrefix + QString::number(n), signature);
    reg->endGroup();
    reg->sync();
}

} // namespace

// Joins all that identifies a message with "#". Caption "Q", type value 2, format "Slette %s?",
// buttons Ja and Nei, default 0 and cancel 1 give "Q#2#Slette %s?#Ja#Nei#0#1". The unfilled format
// is used, so hiding holds for all arguments. Stored signatures are compared whole, so a changed
// wording, button or index makes a hidden message appear again.
QString QivHideableMessageSignature(const QString& ACaption, TMsgDlgType ADlgType, const QString& AMessageFormat,
                                    const QStringList& AButtons, int ADefaultIndex, int ACancelIndex)
{
    QString s = ACaption + u'#' + QString::number(int(ADlgType)) + u'#' + AMessageFormat + u'#';
    for (const QString& button : AButtons)
        s += button + u'#';
    s += QString::number(ADefaultIndex) + u'#' + QString::number(ACancelIndex);
    return s;
}

int QivShowHideableMessage(const QString& ACaption, TMsgDlgType ADlgType, const QString& AMessageFormat,
                           const QVariantList& AArgs, const QStringList& AButtons, int ADefaultIndex,
                           int ACancelIndex, const QString& ARegistryKey)
{
    const QString signature =
        QivHideableMessageSignature(ACaption, ADlgType, AMessageFormat, AButtons, ADefaultIndex, ACancelIndex);
    // An empty registry key means the message cannot be hidden: the registry is not touched and
    // the window gets no check box.
    if (!ARegistryKey.isEmpty() && IsMessageHidden(ARegistryKey, signature))
        return ADefaultIndex;

    if (AButtons.isEmpty())
        QivRaiseInternalError(NoButtonsText(ACaption), QStringLiteral("QivShowHideableMessage"));
    const TQivMessageAnswer answer = QivInteraction().ShowMessage(
        {.Form = mfHideable,
         .Type = ADlgType,
         .Caption = ACaption,
         .Text = QivFormat(AMessageFormat, AArgs),
         .Buttons = AButtons,
         .DefaultIndex = ADefaultIndex,
         .CancelIndex = ACancelIndex >= 0 && ACancelIndex < AButtons.size() ? ACancelIndex : -1,
         .CheckBox = ARegistryKey.isEmpty() ? QString() : QivDontShowAgainCaption});
    // Ticked, whichever button was pressed: from now on the message answers its default.
    if (!ARegistryKey.isEmpty() && answer.Checked)
        HideMessage(ARegistryKey, signature);
    // The button pressed counts this time, even when the box was ticked; the default answers from
    // the next time on.
    return answer.Index;
}

void QivResetHiddenMessages(const QString& ARegistryKey)
{
    auto reg = QivUserRegistry();
    const QString group = QivRegistryGroup(ARegistryKey);
    if (!KeyExists(*reg, group))
        return;
    // All names are checked before anything is removed, so one value that is not "Msg" and a
    // number stops the reset with the group untouched.
    reg->beginGroup(group);
    const QStringList names = reg->childKeys();
    for (const QString& name : names) {
        int number = 0;
        if (!ParseMsgName(name, number))
            throw Exception(QivFormat(QStringLiteral("Ukjent registernøkkel [%s]"), {name}));
    }
    // The group must be closed first, because remove takes its path relative to the open group.
    reg->endGroup();
    reg->remove(group);
    reg->sync();
}

QString QivQtFileFilter(const QString& AFilter)
{
    if (!AFilter.contains(u'|'))
        return AFilter;
    const QStringList parts = AFilter.split(u'|');
    QStringList filters;
    for (int i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        QStringList patterns;
        // value() gives an empty string when the last description has no pattern part, where at()
        // would be out of range. Such an entry then gets "*".
        for (const QString& p : parts.value(i + 1).split(u';', Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                patterns << p.trimmed();
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // A description that names its patterns itself ("Raw (*.raw;*.cr2)") shows them as Qt
        // reads them; any other gets them added.
        const qsizetype open = description.lastIndexOf(QStringLiteral("(*"));
        // For "Raw (*.raw;*.cr2)" open is 4, and the result is "Raw " followed by "(*.raw *.cr2)".
        // The patterns after the "|" are not used in this case.
        if (open >= 0 && description.endsWith(u')')) {
            QString named = description.mid(open);
            named.replace(u';', u' ');
            filters << description.left(open) + named.simplified();
            continue;
        }
        // "TIFF Bitmap (TIF)|*.tif|Alle|*.tif;*.jpg" becomes "TIFF Bitmap (TIF) (*.tif);;Alle
        // (*.tif *.jpg)". "(TIF)" has no "(*", so it stays plain description.
        const QString named = QStringLiteral("(") + patterns.join(u' ') + u')';
        filters << (description.isEmpty() ? named : description + u' ' + named);
    }
    return filters.join(QStringLiteral(";;"));
}
