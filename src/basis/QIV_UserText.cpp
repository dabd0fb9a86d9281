#include "basis/QIV_UserText.h"

#include "basis/L1DebugWindow.h"
#include "platform/oracle/OracleError.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

const QRegularExpression& RefusalCode()
{
    static const QRegularExpression code(QStringLiteral("ORA-20\\d{3}: ?"));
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
    if (!AText.contains(QLatin1String("ORA-20")))
        return AText;
    const QString words = QString(AText).remove(RefusalCode());
    if (words != AText)
        TraceAsItCame(AText);
    return words;
}

QString QivUserText(const std::exception& AError, TQivErrorClass AClass)
{
    const auto* own = dynamic_cast<const Exception*>(&AError);
    const QString message = own ? own->Message() : QString::fromUtf8(AError.what());
    const QString named = QString::fromLatin1(own ? own->ClassName() : "Exception") + QStringLiteral(": ") + message;
    const auto* oracle = dynamic_cast<const EOracleError*>(&AError);
    const bool refusal =
        (oracle && oracle->ErrorCode() >= 20000 && oracle->ErrorCode() <= 20999) || message.contains(RefusalCode());
    if (!refusal)
        return AClass == ecWithClass ? named : message;
    TraceAsItCame(named);
    return QString(message).remove(RefusalCode());
}
