/*
 * Holds the system case viewer in a single package unit that both entry points share; the first
 * call to either of them builds it.
 */
#include "viewers/widgets/QIVV_SystemSakInit.h"

#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"
#include "viewers/widgets/QIVV_SystemSak.h"

namespace {

TQivPackageUnit& Unit()
{
    static const TQivViewerFrameClass systemsak = QivViewerFrameClass<TQIVV_SystemSak>();
    // The unit keeps only a pointer to the viewer class, which therefore is static too.
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&systemsak); });
    return unit;
}

} // namespace

QivRef<IQIVDynamicLoadPackage> QIVV_SystemSakInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    return Unit().RegisterPackage(AnApplication);
}

bool QIVV_SystemSakInit_UnRegisterPackage()
{
    return Unit().UnRegisterPackage();
}
