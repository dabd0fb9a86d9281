/*
 * Puts the document card viewer into one package unit, built on first use, and passes both entry
 * points on to it, so that unregistering meets the unit that was registered.
 */
#include "viewers/widgets/QIVV_MiniDokumentKortInit.h"

#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"
#include "viewers/widgets/QIVV_MiniDokumentKort.h"

namespace {

TQivPackageUnit& Unit()
{
    // Static, because the unit is handed its address.
    static const TQivViewerFrameClass minikort = QivViewerFrameClass<TQIVV_MiniDokumentKort>();
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&minikort); });
    return unit;
}

} // namespace

QivRef<IQIVDynamicLoadPackage> QIVV_MiniDokumentKortInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    return Unit().RegisterPackage(AnApplication);
}

bool QIVV_MiniDokumentKortInit_UnRegisterPackage()
{
    return Unit().UnRegisterPackage();
}
