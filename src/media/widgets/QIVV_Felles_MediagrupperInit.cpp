/*
 * Offers two viewer classes as one package, through a single TQivPackageUnit that the three entry
 * points share. The unit is made at the first call, whichever entry point that is.
 */
#include "media/widgets/QIVV_Felles_MediagrupperInit.h"

#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"
#include "media/widgets/Fra_MediakortViewer.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"

namespace {

TQivPackageUnit& Unit()
{
    // The callback below captures nothing and passes on the addresses of these objects, so they
    // are static and outlive the call.
    static const TQivViewerFrameClass enkel = QivViewerFrameClass<TfraMediaGruppeEnhet_Enkel>();
    static const TQivViewerFrameClass mediakort = QivViewerFrameClass<TQivMediakortViewer>();
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) {
        APackage.AddViewer(&enkel);
        APackage.AddViewer(&mediakort);
    });
    return unit;
}

} // namespace

IQivDynamicLoadPackageEx* QivFellesMediagrupperPackage()
{
    return Unit().Package();
}

QivRef<IQIVDynamicLoadPackage> QIVV_Felles_MediagrupperInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    return Unit().RegisterPackage(AnApplication);
}

bool QIVV_Felles_MediagrupperInit_UnRegisterPackage()
{
    return Unit().UnRegisterPackage();
}
