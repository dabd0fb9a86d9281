#include "contract/QIV_Application.h"

#include "platform/common/QivException.h"
#include "contract/QIV_DynamicLoadViewers.h"

namespace {

IQIVApplication*& Application()
{
    static IQIVApplication* application = nullptr;
    return application;
}

} // namespace

void QivSetApplication(IQIVApplication* AnApplication)
{
    Application() = AnApplication;
}

QivRef<IQIVApplication> GetQivApplication()
{
    QIV_ASSERT(Application() != nullptr);
    // The data module is not reference counted: the reference does not own it.
    return QivRef<IQIVApplication>(std::shared_ptr<void>(), Application());
}

QString QivPackageVersion()
{
    return QStringLiteral(KOLVANE_VERSION);
}
