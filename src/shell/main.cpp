// Kolvane: for now a logon check against the database; the main window follows.
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    TOracleSession session;
    if (!QivLogonFromCmdLine(&session)) {
        out << "Bruk: kolvane -u bruker/passord@database\n";
        return 2;
    }
    try {
        session.LogOn();
        auto services = std::make_shared<TQIVDOADBServices>(&session, false);
        out << "Pålogget " << services->GetLogonUsername().toUpper() << "@" << services->GetLogonDatabase()
            << " (skjema " << services->GetCurrentSchema() << ", roller: " << services->GetRoles() << ")\n";
    } catch (const Exception& e) {
        out << e.Message() << "\n";
        return 1;
    }
    return 0;
}
