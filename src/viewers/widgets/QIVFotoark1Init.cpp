/*
 * Builds the photo card viewer's package on first use and passes registration and unregistration
 * on to that single object.
 */
#include "viewers/widgets/QIVFotoark1Init.h"

#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"
#include "viewers/widgets/QIVV_FotoKort1.h"

namespace {

TQivPackageUnit& Unit()
{
    // Static because the package keeps its address; declared before the unit, it is also destroyed
    // after it.
    static const TQivViewerFrameClass fotokort = QivViewerFrameClass<TQIVVFotoark1>();
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&fotokort); });
    return unit;
}

} // namespace

QivRef<IQIVDynamicLoadPackage> QIVFotoark1Init_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    return Unit().RegisterPackage(AnApplication);
}

bool QIVFotoark1Init_UnRegisterPackage()
{
    return Unit().UnRegisterPackage();
}
