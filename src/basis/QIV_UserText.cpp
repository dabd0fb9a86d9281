#include "basis/QIV_UserText.h"

#include "basis/L1DebugWindow.h"
#include "platform/oracle/OracleError.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The code of the server's errors: the application's own refusals (ORA-20000 to ORA-20999) and the
// server's own errors alike.
const QRegularExpression& ServerCode()
{
    static const QRegularExpression code(QStringLiteral("ORA-\\d{5}: ?"));
    return code;
}

// The text as it came, codes and class included, to the debug window. Trace is sent from the GUI
// thread alone: from another thread it is carried there.
void TraceAsItCame(const QString& AText)
{
    const QString line = QStringLiteral("Melding til brukeren: ") + AText;
    if (QivOnGuiThread() || !QCoreApplication::instance())
        DebugWindow()->Warning(line);
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), [line] { DebugWindow()->Warning(line); },
                                  Qt::QueuedConnection);
}

} // namespace

QString QivUserText(const QString& AText)
{
    if (!AText.contains(QLatin1String("ORA-")))
        return AText;
    const QString words = QString(AText).remove(ServerCode());
    if (words == AText)
        return AText;
    TraceAsItCame(AText);
    // A code without words keeps its code: the user is told something.
    return words.trimmed().isEmpty() ? AText : words;
}

QString QivUserText(const std::exception& AError, TQivErrorClass AClass)
{
    const auto* own = dynamic_cast<const Exception*>(&AError);
    const QString message = own ? own->Message() : QString::fromUtf8(AError.what());
    const QString named = QString::fromLatin1(own ? own->ClassName() : "Exception") + QStringLiteral(": ") + message;
    const bool server = dynamic_cast<const EOracleError*>(&AError) || message.contains(ServerCode());
    if (!server)
        return AClass == ecWithClass ? named : message;
    TraceAsItCame(named);
    const QString words = QString(message).remove(ServerCode());
    return words.trimmed().isEmpty() ? message : words;
}
