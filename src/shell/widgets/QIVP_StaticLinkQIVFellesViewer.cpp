/*
 * Puts the common viewer's register function on the list of linked packages and takes it off by
 * name.
 */
#include "shell/widgets/QIVP_StaticLinkQIVFellesViewer.h"

#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/U_ViewFellesInit.h"

void QivStaticLinkQIVFellesViewer()
{
    QivAddLinkedPackage(QivFellesViewerPackageFileName, U_ViewFellesInit_RegisterPackage);
}

void QivStaticUnlinkQIVFellesViewer()
{
    QivRemoveLinkedPackage(QivFellesViewerPackageFileName);
}
