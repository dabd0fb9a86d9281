/*
 * Keeps one package unit for the case viewer's frame class, built on first use, and sends the
 * package lookup, the registration and the unregistration through that same unit.
 */
#include "topark/widgets/V_Topark_SakInit.h"

#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"
#include "topark/widgets/QIVV_FrameQIVToparkSak.h"

namespace {

TQivPackageUnit& Unit()
{
    // Static because AddViewer is given its address, which has to outlive the callback.
    static const TQivViewerFrameClass sak = QivViewerFrameClass<TQIVV_ToparkSak>();
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&sak); });
    return unit;
}

} // namespace

IQivDynamicLoadPackageEx* V_Topark_SakPackage()
{
    return Unit().Package();
}

QivRef<IQIVDynamicLoadPackage> V_Topark_SakInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    return Unit().RegisterPackage(AnApplication);
}

bool V_Topark_SakInit_UnRegisterPackage()
{
    return Unit().UnRegisterPackage();
}
