#pragma once
// Every question, message, confirmation and choice the program puts to the user goes through
// one interface. Logic asks through QivInteraction() and never builds a dialog itself; the
// program installs the implementation with Qt dialogs, tests install a scripted one.
//
// QivInteraction() may be called from any thread: a request made on another thread is carried
// to the GUI thread, and the asking thread waits there for the answer.

#include "basis/QIV_Basis.h"
#include "platform/common/QivTask.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <typeinfo>

// The shape of the window that shows a message: a plain message box, the dialog with free
// button captions laid out by QivAskWithButtons, or the hideable message with its check box.
enum TQivMessageForm { mfMessageBox, mfButtons, mfHideable };

struct TQivMessageRequest {
    TQivMessageForm Form = mfMessageBox;
    TMsgDlgType Type = mtInformation;
    // The window title; empty gives the program's display name.
    QString Caption;
    QString Text;
    // The button captions, at least one.
    QStringList Buttons;
    // The button that Enter presses; -1 for none.
    int DefaultIndex = 0;
    // The answer when the user presses Escape or closes the window; -1: neither closes it.
    int CancelIndex = -1;
    // A check box under the text when not empty; its state comes back in the answer.
    QString CheckBox;
};

struct TQivMessageAnswer {
    // The 0-based index of the pressed button.
    int Index = -1;
    bool Checked = false;
};

// A window of its own that asks something (the logon, a password change, the confirmation of an
// operation). The logic fills a request of the form's kind, asks through ExecuteForm and reads the
// answer from the request's fields. The form's own unit defines ShowForm, so the logic that asks
// includes no widget header; only the Qt implementation calls it, tests answer the request instead.
class TQivFormRequest {
public:
    virtual ~TQivFormRequest() = default;
    // Shows the form modally on the GUI thread and fills in the answer; true when the user accepted.
    virtual bool ShowForm() = 0;
    // True for a form that puts no question (a wait): a scripted user lets it run as it is.
    virtual bool AsksNothing() const { return false; }
};

class QEventLoop;

// The GUI thread waits, alive, for work the user waits on (work in the task window, the search of
// a dialog): the windows are painted and what the work sends the GUI thread arrives, and the user's
// input reaches the windows only when UserInput is set. It ends with Finish, which may come before the
// wait has begun. The Qt implementation (QIV_InteractionDialogs) defines ShowForm.
class TQivWaitRequest : public TQivFormRequest {
public:
    bool ShowForm() override;
    bool AsksNothing() const override { return true; }
    // On the GUI thread.
    void Finish();
    bool Finished() const { return fFinished; }
    bool UserInput = false;
    // Without the user's input: where it still reaches. Empty: the window that is modal as the
    // wait begins (the window of the work waited for). Otherwise these widgets alone (the work's
    // window, and the caller's own button that stops the work), and the questions put meanwhile.
    QList<QPointer<QObject>> Reaching;

private:
    bool fFinished = false;
    QEventLoop* fLoop = nullptr;
};

// The form of a request kind whose window lives in a widgets library, while the request and the
// logic that asks are in a core: the request's ShowForm answers QivShowRegisteredForm(*this), and
// the form's own unit registers how to show it, once, when its library is loaded:
//
//   const bool registered = QivRegisterForm<TQivMyRequest>([](TQivMyRequest& ARequest) { ... });
using TQivShowForm = std::function<bool(TQivFormRequest& ARequest)>;
void QivRegisterForm(const std::type_info& AKind, TQivShowForm AShow);
template <class TRequest>
bool QivRegisterForm(std::function<bool(TRequest& ARequest)> AShow)
{
    QivRegisterForm(typeid(TRequest), [AShow](TQivFormRequest& ARequest) { return AShow(static_cast<TRequest&>(ARequest)); });
    return true;
}
// Shows the form registered for the request's kind; an internal error when none is.
bool QivShowRegisteredForm(TQivFormRequest& ARequest);

// A file dialog's filter in Qt's form ("Bilder (*.tif *.tiff);;Alle filer (*)") from the form in
// which the program writes its filters: description and patterns in turns, split by "|", several
// patterns of one description split by ";" ("TIFF Bitmap (TIF)|*.tif|Alle|*.tif;*.jpg"). A
// description that names its patterns already ("Raw (*.raw;*.cr2)") keeps them, in Qt's form. A
// filter in Qt's form (no "|") comes back as it is. Every file dialog of the program takes its
// filter through this.
QString QivQtFileFilter(const QString& AFilter);

class TOracleSession;

// Work the user waits on, in the window for long work (QIV_TaskWindow shows it): Work runs as a
// task in a window named Caption with Message; when the user stops, BreakWork (when given) also
// reaches what the task's stop does not by itself, and again until the work has ended. The window
// goes when the work has ended; Outcome tells how, a failure included, which the window does not
// show: the caller raises or tells it, so the user reads it once.
// Session is the session of the caller's that the work runs its statements on (none: the work
// uses none of the caller's). The window lends it to the work while it shows, so that nothing on
// the waiting thread runs a statement on it meanwhile (ORA-24909), and a stop breaks the statement
// that runs on it.
class TQivTaskWindowRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    bool AsksNothing() const override { return true; }
    QString Caption;
    QString Message;
    TQivTaskWork Work;
    TOracleSession* Session = nullptr;
    std::function<void()> BreakWork;
    TQivTaskOutcome Outcome;
};

class QDialog;

// Shows a dialog of its own modally, above a window kept on top; true when it was accepted.
// The Qt implementation (QIV_InteractionDialogs) defines it.
bool QivExecDialog(QDialog* ADialog);

// A dialog that comes made and filled, and needs nothing asked beyond being shown (a viewer, a
// results window): true when it was accepted. Each kind of dialog is a kind of request of its
// own, so a test answers it by that kind and works the dialog itself.
template <class TDialog>
class TQivDialogRequest : public TQivFormRequest {
public:
    explicit TQivDialogRequest(TDialog* ADialog) : Dialog(ADialog) {}
    bool ShowForm() override { return QivExecDialog(Dialog); }
    TDialog* Dialog;
};

class IQivInteraction : public virtual IInterface {
public:
    QIV_INTERFACE("{7C1F4E0A-93B2-4D65-A8E1-5F2B0C9D6A13}")
    virtual TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) = 0;
    // A line of text; false when the user cancels. AValue comes in as the proposal and goes out
    // as the text typed. With APassword the text is not shown.
    virtual bool InputText(const QString& ACaption, const QString& APrompt, QString& AValue, bool APassword) = 0;
    // One entry of a list; false when the user cancels. AIndex comes in as the proposal.
    virtual bool ChooseFromList(const QString& ACaption, const QString& APrompt, const QStringList& AItems,
                                int& AIndex) = 0;
    // A form of its own; true when the user accepted (the answer is then in the request).
    virtual bool ExecuteForm(TQivFormRequest& ARequest) = 0;
};

// The interface the whole program asks through. Requests from other threads are carried to the
// GUI thread. Without an installed implementation a request is an internal error. The text of
// every message goes through QivUserText on its way; the text as it came goes to the debug
// window when that took something out.
IQivInteraction& QivInteraction();

// The words the user reads of a text: a failure of the server's, a refusal of the application's
// own (ORA-20000 to ORA-20999) or any other error ("ORA-00904: "), shows without its code,
// wherever in the text it stands (QIV_UserText.h).
QString QivUserText(const QString& AText);

// Installs the implementation and answers the one it replaces (so that a test can restore it).
QivRef<IQivInteraction> QivSetInteraction(const QivRef<IQivInteraction>& AImplementation);
QivRef<IQivInteraction> QivInstalledInteraction();

// Button captions of the standard messages.
namespace QivButton {
inline const QString OK = QStringLiteral("OK");
inline const QString Cancel = QStringLiteral("Avbryt");
inline const QString Yes = QStringLiteral("&Ja");
inline const QString No = QStringLiteral("&Nei");
inline const QString Retry = QStringLiteral("&Prøv igjen");
inline const QString Abort = QStringLiteral("A&vbryt");
inline const QString Ignore = QStringLiteral("&Ignorer");
} // namespace QivButton

// The everyday forms, all through QivInteraction(). An empty caption gives the program's name.
// A message box with the given buttons; answers the index of the pressed one (the cancel index
// when the user closes it).
int QivMessageBox(const QString& AText, TMsgDlgType AType, const QStringList& AButtons, int ADefaultIndex,
                  int ACancelIndex, const QString& ACaption = QString());
void QivTell(const QString& AText, TMsgDlgType AType = mtInformation, const QString& ACaption = QString());
void QivWarn(const QString& AText, const QString& ACaption = QString());
void QivError(const QString& AText, const QString& ACaption = QString());
// Runs a command the user gave (a button, a menu item): a silent abort just ends it, any other
// failure is shown to the user as an error.
void QivRunCommand(const std::function<void()>& ACommand);
// Yes -> true, No or closing -> false.
bool QivAskYesNo(const QString& AText, const QString& ACaption = QString());
// OK -> true, Cancel or closing -> false.
bool QivAskOkCancel(const QString& AText, TMsgDlgType AType = mtConfirmation, const QString& ACaption = QString());
