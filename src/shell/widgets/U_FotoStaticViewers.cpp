/*
 * Records the photo card package with its register routine, then links the media group package;
 * unlinking here removes only the photo card record.
 */
#include "shell/widgets/U_FotoStaticViewers.h"

#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "viewers/widgets/QIVFotoark1Init.h"

void QivStaticLinkFotoViewers()
{
    QivAddLinkedPackage(QivFotoark1PackageFileName, QIVFotoark1Init_RegisterPackage);
    QivStaticLinkQIVFellesMediagrupper();
}

void QivStaticUnlinkFotoViewers()
{
    QivRemoveLinkedPackage(QivFotoark1PackageFileName);
}
