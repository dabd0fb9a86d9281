// Kolvane: the museum collection client.
#include "shell/QIVF_ApplicationObject.h"
#include "shell/QIVF_Startup.h"

int main(int argc, char** argv)
{
    TQivApplicationObject app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QIV"));
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    return QivRunProgram();
}
