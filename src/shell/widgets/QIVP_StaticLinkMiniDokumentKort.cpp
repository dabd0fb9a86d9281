/*
 * Adds two packages linked into the program, each as a file name with its register function, and
 * removes them by the same names in reverse order.
 */
#include "shell/widgets/QIVP_StaticLinkMiniDokumentKort.h"

#include "shell/QIVF_UViewerDefinitions.h"
#include "viewers/widgets/QIVV_MiniDokumentKortInit.h"
#include "viewers/widgets/QIVV_SystemSakInit.h"

void QivStaticLinkMiniDokumentKort()
{
    QivAddLinkedPackage(QivMiniDokumentKortPackageFileName, QIVV_MiniDokumentKortInit_RegisterPackage);
    QivAddLinkedPackage(QivSystemSakPackageFileName, QIVV_SystemSakInit_RegisterPackage);
}

void QivStaticUnlinkMiniDokumentKort()
{
    QivRemoveLinkedPackage(QivSystemSakPackageFileName);
    QivRemoveLinkedPackage(QivMiniDokumentKortPackageFileName);
}
