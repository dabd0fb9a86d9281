#pragma once
// The application object of the program. An exception that an event handler lets through ends
// up here, as on the platform the program was made for: the silent abort is dropped, any other
// is shown as an error message, and the message loop goes on.
#include "platform/common/QivException.h"

#include <QApplication>
#include <QString>

// Shows the message of an exception no handler took, as an error message on the GUI thread
// (queued there when it comes from another thread), and traces it.
void QivShowUnhandledException(const QString& AMessage);

// Runs ADeliver (the delivery of one event) and handles what it throws as the application object
// does; answers what ADeliver answered, False when it threw.
template <class TDeliver>
bool QivDeliverGuarded(TDeliver&& ADeliver)
{
    try {
        return ADeliver();
    } catch (const EAbort&) {
        // The silent cancel: the operation was left as it was, nothing to show.
    } catch (const Exception& e) {
        QivShowUnhandledException(e.Message());
    } catch (const std::exception& e) {
        QivShowUnhandledException(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// The operating system's request to end the program (SIGTERM, SIGINT from Ctrl+C, SIGHUP) closes
// it as the user would: a dialog waiting for an answer is cancelled (and so is any that opens
// after it), the windows close, the message loop ends and the finalisations run. Call once, on the GUI thread, with the
// application object made.
void QivCloseOnTerminationSignals();
// Cancels the open dialogs (and those that open from now on) and closes the windows, as a
// termination signal does.
void QivRequestClose();
// A termination signal (or QivRequestClose) has asked the program to end.
bool QivCloseRequested();

class TQivApplicationObject : public QApplication {
public:
    TQivApplicationObject(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* AReceiver, QEvent* AEvent) override
    {
        return QivDeliverGuarded([&] { return QApplication::notify(AReceiver, AEvent); });
    }
};
