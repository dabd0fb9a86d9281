/*
 * Adds and removes one linked-package record; both functions must pass the same file name
 * constant, because removal gets nothing but the name.
 */
#include "shell/widgets/QIVP_StaticLinkQIVFellesMediagrupper.h"

#include "media/widgets/QIVV_Felles_MediagrupperInit.h"
#include "shell/QIVF_UViewerDefinitions.h"

void QivStaticLinkQIVFellesMediagrupper()
{
    QivAddLinkedPackage(QivFellesMediagrupperPackageFileName, QIVV_Felles_MediagrupperInit_RegisterPackage);
}

void QivStaticUnlinkQIVFellesMediagrupper()
{
    QivRemoveLinkedPackage(QivFellesMediagrupperPackageFileName);
}
