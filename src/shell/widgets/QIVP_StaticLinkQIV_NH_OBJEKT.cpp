#include "shell/widgets/QIVP_StaticLinkQIV_NH_OBJEKT.h"

#include "media/widgets/QIVV_Felles_MediagrupperInit.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "viewers/widgets/QIVP_InitQIV_NH_OBJEKT.h"

void QivStaticLinkQIV_NH_OBJEKT()
{
    QivAddLinkedPackage(QivNHObjektPackageFileName, QIVP_InitQIV_NH_OBJEKT_RegisterPackage);
    QivAddLinkedPackage(QivFellesMediagrupperPackageFileName, QIVV_Felles_MediagrupperInit_RegisterPackage);
}

void QivStaticUnlinkQIV_NH_OBJEKT()
{
    // The media group package stays: the photo card's unit links it as well.
    QivRemoveLinkedPackage(QivNHObjektPackageFileName);
}
