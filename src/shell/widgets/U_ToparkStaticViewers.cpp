#include "shell/widgets/U_ToparkStaticViewers.h"

#include "shell/QIVF_UViewerDefinitions.h"
#include "topark/U_Topark_Operasjoner.h"
#include "topark/widgets/V_Topark_DokumentInit.h"
#include "topark/widgets/V_Topark_SakInit.h"

void QivStaticLinkTopark()
{
    QivAddLinkedPackage(ToparkDokumentPackageFileName, V_Topark_DokumentInit_RegisterPackage);
    QivAddLinkedPackage(ToparkSakPackageFileName, V_Topark_SakInit_RegisterPackage);
}

void QivStaticUnlinkTopark()
{
    QivRemoveLinkedPackage(ToparkDokumentPackageFileName);
    QivRemoveLinkedPackage(ToparkSakPackageFileName);
    // The application goes with the program: the archive's operations keep no reference to it.
    ToparkSetDokumentApplication(nullptr);
}
