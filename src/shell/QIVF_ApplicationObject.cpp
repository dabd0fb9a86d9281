/*
 * Traces an unhandled error and then shows it on the application's thread, queued when it comes
 * from another thread; without an application object the trace is all that happens.
 */
#include "shell/QIVF_ApplicationObject.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "shell/QIV_ShowMessage.h"

#include <QCoreApplication>
#include <QThread>

void QivShowUnhandledException(const QString& AMessage)
{
    DebugWindow()->Warning(QStringLiteral("Ubehandlet feil: ") + AMessage);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        QivShowMessage(AMessage, mtError);
    else
        QMetaObject::invokeMethod(app, [AMessage] { QivShowMessage(AMessage, mtError); }, Qt::QueuedConnection);
}
