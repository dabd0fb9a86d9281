#include "shell/QIV_ShowMessage.h"

#include "shell/QIVF_FSplash.h"

#include <QApplication>
#include <QMessageBox>

TQivShowMessageProc QivShowMessageHook;

void QivShowMessage(const QString& AText, TMsgDlgType ADlgType)
{
    if (QivShowMessageHook) {
        QivShowMessageHook(AText, ADlgType);
        return;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (ADlgType) {
    case mtWarning:
        icon = QMessageBox::Warning;
        break;
    case mtError:
        icon = QMessageBox::Critical;
        break;
    case mtInformation:
        icon = QMessageBox::Information;
        break;
    case mtConfirmation:
        icon = QMessageBox::Question;
        break;
    case mtCustom:
        break;
    }
    QMessageBox box(icon, QApplication::applicationDisplayName(), AText, QMessageBox::Ok);
    // While the splash screen stands on top, the box must stand above it.
    if (SplashScreen)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}
