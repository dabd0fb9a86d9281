// Kolvane: the museum collection client.
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "shell/widgets/QIVF_ApplicationObject.h"
#include "shell/widgets/QIVF_Startup.h"

int main(int argc, char** argv)
{
    TQivApplicationObject app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QIV"));
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    // Every question and message of the program is shown in Qt dialogs, from the first on.
    QivInstallDialogInteraction();
    QivCloseOnTerminationSignals();
    return QivRunProgram();
}
