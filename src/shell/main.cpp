// Kolvane: the museum collection client.
#include "shell/QIVF_Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QIV"));
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    return QivRunProgram();
}
