#include "shell/U_ViewFellesInit.h"

#include "forms/Fra_ViewHTML.h"
#include "forms/Qiv_ViewerFrameClass.h"
#include "shell/contract/QIV_DynamicLoadViewers_Imp.h"

#include <QList>

namespace {

// The frame classes the viewer units added; they come back whenever the package object is
// made anew.
QList<const TQivViewerFrameClass*>& ViewerClasses()
{
    // The package's own viewers: the object HTML view.
    static const TQivViewerFrameClass viewHTML = QivViewerFrameClass<TQivViewHTML>();
    static QList<const TQivViewerFrameClass*> classes{&viewHTML};
    return classes;
}

TQivPackageUnit& Unit()
{
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) {
        for (const TQivViewerFrameClass* viewer : ViewerClasses())
            APackage.AddViewer(viewer);
    });
    return unit;
}

} // namespace

IQivDynamicLoadPackageEx* QivFellesViewerPackage()
{
    return Unit().Package();
}

int QivAddFellesViewer(const TQivViewerFrameClass* AViewer)
{
    if (AViewer && !ViewerClasses().contains(AViewer))
        ViewerClasses() << AViewer;
    IQivDynamicLoadPackageEx* package = Unit().Package();
    return package ? package->AddViewer(AViewer) : int(ViewerClasses().indexOf(AViewer));
}

QivRef<IQIVDynamicLoadPackage> U_ViewFellesInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    return Unit().RegisterPackage(AnApplication);
}

bool U_ViewFellesInit_UnRegisterPackage()
{
    return Unit().UnRegisterPackage();
}
