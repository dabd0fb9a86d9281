#include "forms/Qiv_OraclePackage_ApplicationInfo.h"

void TQivApplicationInfo::PrepareCall(const QString& AFunction, const QVariant& IObjectType,
                                      const QVariant& IApplicationId, const QVariant& IPlatformId)
{
    DeclareVariable(QStringLiteral("I_OBJECT_TYPE"), otFloat);
    SetVariable(QStringLiteral("I_OBJECT_TYPE"), IObjectType);
    DeclareVariable(QStringLiteral("I_APPLICATION_ID"), otFloat);
    SetVariable(QStringLiteral("I_APPLICATION_ID"), IApplicationId);
    DeclareVariable(QStringLiteral("I_PLATFORM_ID"), otFloat);
    SetVariable(QStringLiteral("I_PLATFORM_ID"), IPlatformId);
    AddSQL(QStringLiteral("begin"));
    AddSQL(QStringLiteral("  :function_result := \"QIV_METADATA\".\"QIV_APPLICATION_INFO\".\"") + AFunction +
           QStringLiteral("\"("));
    AddSQL(QStringLiteral("    I_OBJECT_TYPE => :I_OBJECT_TYPE,"));
    AddSQL(QStringLiteral("    I_APPLICATION_ID => :I_APPLICATION_ID,"));
    AddSQL(QStringLiteral("    I_PLATFORM_ID => :I_PLATFORM_ID);"));
    AddSQL(QStringLiteral("end;"));
}

std::unique_ptr<TLOBLocator> TQivApplicationInfo::GetInfo(const QVariant& IObjectType, const QVariant& IApplicationId,
                                                          const QVariant& IPlatformId)
{
    Clear();
    auto result = std::make_unique<TLOBLocator>(Session(), otCLOB);
    DeclareVariable(QStringLiteral("function_result"), otCLOB);
    SetComplexVariable(QStringLiteral("function_result"), result.get());
    PrepareCall(QStringLiteral("GET_INFO"), IObjectType, IApplicationId, IPlatformId);
    try {
        Execute();
    } catch (...) {
        // The query must not keep the locator that goes here.
        Clear();
        throw;
    }
    // The locator stays with the caller only.
    Clear();
    return result;
}

QVariant TQivApplicationInfo::HasInfo(const QVariant& IObjectType, const QVariant& IApplicationId,
                                      const QVariant& IPlatformId)
{
    Clear();
    DeclareVariable(QStringLiteral("function_result"), otFloat);
    PrepareCall(QStringLiteral("HAS_INFO"), IObjectType, IApplicationId, IPlatformId);
    Execute();
    return GetVariable(QStringLiteral("function_result"));
}
