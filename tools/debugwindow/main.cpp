// The debug window program: start it to watch the trace of a running Kolvane.
#include "DebugWindowMain.h"

#include "basis/L1DebugWindowProtocol.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KolvaneDebugWindow"));
    const QStringList args = QApplication::arguments();
    const QString name = args.size() > 1 ? args[1] : L1DebugWindowServerName;
    TDebugWindowMain window(name);
    window.show();
    return app.exec();
}
