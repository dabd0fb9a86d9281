/*
 * Registers the document viewer's frame class with an application through one shared package unit,
 * and ties the archive's operations to the document table where the metadata has it.
 */
#include "topark/widgets/V_Topark_DokumentInit.h"

#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "meta/QIV_MetaData.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"
#include "topark/U_Topark_Operasjoner.h"
#include "topark/widgets/V_Topark_Dokument.h"


namespace {

// The document viewer's unit adds its frame class (ToparkAddDokumentViewer).
TQivPackageUnit& Unit()
{
    // Both statics are built on the first call and shared by every later one; the frame class
    // comes first because the unit's callback hands out its address, which must outlive the unit.
    static const TQivViewerFrameClass dokument = QivViewerFrameClass<TQIVV_Topark_Dokument>();
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&dokument); });
    return unit;
}

} // namespace

IQivDynamicLoadPackageEx* V_Topark_DokumentPackage()
{
    return Unit().Package();
}

int ToparkAddDokumentViewer(const TQivViewerFrameClass* AViewer)
{
    return Unit().AddViewer(AViewer);
}

QivRef<IQIVDynamicLoadPackage> V_Topark_DokumentInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    QivRef<IQIVDynamicLoadPackage> package = Unit().RegisterPackage(AnApplication);
    // Set whether or not the table is found: missing metadata or an unknown table skips only the
    // operations below.
    ToparkSetDokumentApplication(AnApplication);
    // The document table is in the archive's application only.
    if (QivRef<IQIVMetaData> metaData = AnApplication->MetaData())
        if (TQivMetaData_Table* table = metaData->FindTableByName(QStringLiteral("FYSISK_DOKUMENT"), QStringLiteral("TOPARK")))
            ToparkRegisterOperations(metaData->GetOperationSystem(), table, AnApplication->DBServices());
    return package;
}

bool V_Topark_DokumentInit_UnRegisterPackage()
{
    const bool unregistered = Unit().UnRegisterPackage();
    // The application is let go only when the unit reports success; on false it stays set.
    if (unregistered)
        ToparkSetDokumentApplication(nullptr);
    return unregistered;
}
