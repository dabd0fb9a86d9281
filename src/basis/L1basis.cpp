/*
 * Builds the texts for programming errors, raises them, and passes hourglass and internal errors
 * on to the framework. L1Precondition does nothing while its condition holds; otherwise
 * L1PreconditionViolated shows the text if it can and throws it. The text builders stand apart
 * from the raising routines, so a text can be had without an exception.
 */
#include "basis/L1basis.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"

TL1WaitCursor* L1WaitCursor()
{
    return QivWaitManager();
}

void L1RaiseInternalError(const QString& AMessage, const QString& AWhere)
{
    // This routine is declared noreturn, so the one called must throw; coming back from here would
    // be undefined behaviour.
    QivRaiseInternalError(AMessage, AWhere);
}

bool L1VarEqualsOne(const QVariant& V)
{
    // Compares as text, so the number 1 and "1" match, while a Boolean true reads "true" and does
    // not.
    return V.isValid() && !V.isNull() && V.toString() == QStringLiteral("1");
}

QString L1AbstractMethodText(const QString& AClassName, const QString& AMethodName)
{
    return QStringLiteral("The following class is not completely implemented: ") + AClassName
           + QStringLiteral("\r\n") + QStringLiteral("\r\n")
           + QStringLiteral("The following method must be overriden to make the class function as expected:")
           + QStringLiteral("\r\n") + AMethodName + QStringLiteral("\r\n") + QStringLiteral("\r\n")
           + QStringLiteral("This is a bug!") + QStringLiteral("\r\n") + QStringLiteral("\r\n")
           + QStringLiteral("Contact support!");
}

void L1RaiseAbstractMethod(const QString& AClassName, const QString& AMethodName)
{
    throw Exception(L1AbstractMethodText(AClassName, AMethodName));
}

void L1Precondition(bool ACondition, const QString& AWhere, const QString& AConditionText)
{
    if (!ACondition)
        L1PreconditionViolated(AWhere, QStringLiteral("The following condition was not satisfied:\r\n") + AConditionText);
}

QString L1PreconditionText(const QString& AWhere, const QString& AText)
{
    return QStringLiteral("Precondition violated in: ") + AWhere + QStringLiteral("\r\n") + QStringLiteral("\r\n")
           + AText + QStringLiteral("\r\n") + QStringLiteral("\r\n") + QStringLiteral("This is most likely a bug!")
           + QStringLiteral("\r\n") + QStringLiteral("\r\n")
           + QStringLiteral("Contact support if this event is utterly surprising!");
}

void L1PreconditionViolated(const QString& AWhere, const QString& AText)
{
    // Built once, so that the box and the exception carry the same text.
    const QString text = L1PreconditionText(AWhere, AText);
    // Shown where somebody can see it: a program without a user interaction only raises.
    if (QivInstalledInteraction())
        QivError(text);
    throw Exception(text);
}

bool L1ShowNotImplemented(const QString& AFeature)
{
    QivTell(QivNotImplementedText(AFeature));
    // The fixed answer lets a Boolean routine end by returning this call.
    return false;
}
