// Kolvane: the museum collection client.
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "basis/widgets/QIV_Style.h"
#include "shell/DoaNLS.h"
#include "shell/widgets/QIVF_ApplicationObject.h"
#include "shell/widgets/QIVF_Startup.h"

#include <optional>

int main(int argc, char** argv)
{
    // Qt's own dialogs write dates and numbers in bokmål too, whatever the machine's locale.
    std::optional<TQivNorwegianMachineLocale> norwegian(std::in_place);
    TQivApplicationObject app(argc, argv);
    norwegian.reset();
    QivInstallStyle();
    QApplication::setOrganizationName(QStringLiteral("QIV"));
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    // Every question and message of the program is shown in Qt dialogs, from the first on.
    QivInstallDialogInteraction();
    QivCloseOnTerminationSignals();
    return QivRunProgram();
}
