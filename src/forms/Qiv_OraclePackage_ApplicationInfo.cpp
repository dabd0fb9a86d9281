/*
 * Calls two stored functions of one server package through a shared routine description that
 * varies in name and result type. Each caller builds its description once, on its first call, and
 * reuses it afterwards.
 */
#include "forms/Qiv_OraclePackage_ApplicationInfo.h"

#include "platform/oracle/OracleRoutine.h"

namespace {

TOracleRoutine ApplicationInfoFunction(const QString& AName, TOracleType AResultType)
{
    return TOracleRoutine(QStringLiteral("QIV_METADATA"), QStringLiteral("QIV_APPLICATION_INFO"), AName)
        .In(QStringLiteral("I_OBJECT_TYPE"), otFloat)
        .In(QStringLiteral("I_APPLICATION_ID"), otFloat)
        .In(QStringLiteral("I_PLATFORM_ID"), otFloat)
        .Returns(AResultType);
}

} // namespace

// The locator must exist before the call, since the routine writes its CLOB result into it. If the
// call throws, the unique_ptr releases the locator during unwinding.
std::unique_ptr<TLOBLocator> TQivApplicationInfo::GetInfo(const QVariant& IObjectType, const QVariant& IApplicationId,
                                                          const QVariant& IPlatformId)
{
    static const TOracleRoutine routine = ApplicationInfoFunction(QStringLiteral("GET_INFO"), otCLOB);
    auto result = std::make_unique<TLOBLocator>(Session(), otCLOB);
    routine.Call(*this, {IObjectType, IApplicationId, IPlatformId}, result.get());
    return result;
}

QVariant TQivApplicationInfo::HasInfo(const QVariant& IObjectType, const QVariant& IApplicationId,
                                      const QVariant& IPlatformId)
{
    static const TOracleRoutine routine = ApplicationInfoFunction(QStringLiteral("HAS_INFO"), otFloat);
    return routine.Call(*this, {IObjectType, IApplicationId, IPlatformId}).Result;
}
