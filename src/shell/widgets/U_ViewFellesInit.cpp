/*
 * Keeps one package unit, created on first use, behind free functions, so that adding viewers,
 * registering and releasing all act on the same package object.
 */
#include "shell/widgets/U_ViewFellesInit.h"

#include "forms/widgets/Fra_ViewHTML.h"
#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"

namespace {

TQivPackageUnit& Unit()
{
    // The package's own viewer: the object HTML view.
    static const TQivViewerFrameClass viewHTML = QivViewerFrameClass<TQivViewHTML>();
    // Constructed after viewHTML and so destroyed before it, which keeps the address passed to
    // AddViewer valid for the unit's whole life.
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&viewHTML); });
    return unit;
}

} // namespace

IQivDynamicLoadPackageEx* QivFellesViewerPackage()
{
    return Unit().Package();
}

int QivAddFellesViewer(const TQivViewerFrameClass* AViewer)
{
    return Unit().AddViewer(AViewer);
}

QivRef<IQIVDynamicLoadPackage> U_ViewFellesInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    return Unit().RegisterPackage(AnApplication);
}

bool U_ViewFellesInit_UnRegisterPackage()
{
    return Unit().UnRegisterPackage();
}
