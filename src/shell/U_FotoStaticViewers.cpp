/*
 * Adds the Fotoark1 package with its register function to the linked packages; unlinking removes
 * it by the same file name.
 */
#include "shell/U_FotoStaticViewers.h"

#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "viewers/QIVFotoark1Init.h"

void QivStaticLinkFotoViewers()
{
    QivAddLinkedPackage(QivFotoark1PackageFileName, QIVFotoark1Init_RegisterPackage);
    QivStaticLinkQIVFellesMediagrupper();
}

void QivStaticUnlinkFotoViewers()
{
    QivRemoveLinkedPackage(QivFotoark1PackageFileName);
}
