/*
 * Registers and unregisters the viewer class of TQIV_NH_OBJEKT_VIEWER, with both entry points
 * sharing one package unit built on first use.
 */
#include "viewers/widgets/QIVP_InitQIV_NH_OBJEKT.h"

#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"
#include "viewers/widgets/QIVV_FrameQIV_NH_OBJEKT_VIEWER.h"

namespace {

TQivPackageUnit& Unit()
{
    // Static, so the address given to AddViewer stays valid after this function returns.
    static const TQivViewerFrameClass objekt = QivViewerFrameClass<TQIV_NH_OBJEKT_VIEWER>();
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&objekt); });
    return unit;
}

} // namespace

QivRef<IQIVDynamicLoadPackage> QIVP_InitQIV_NH_OBJEKT_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    return Unit().RegisterPackage(AnApplication);
}

bool QIVP_InitQIV_NH_OBJEKT_UnRegisterPackage()
{
    // Called before any registration, this still builds the unit first.
    return Unit().UnRegisterPackage();
}
