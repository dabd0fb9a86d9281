#pragma once
// The mini document card package, "QIVV_MiniDokumentKort.bpl": the small viewer of document
// cards and the package's two entry points. It is linked into the program.
#include "contract/QIV_DynamicLoadViewers.h"

inline const QString QivMiniDokumentKortPackageFileName = QStringLiteral("QIVV_MiniDokumentKort.bpl");

QivRef<IQIVDynamicLoadPackage> QIVV_MiniDokumentKortInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
bool QIVV_MiniDokumentKortInit_UnRegisterPackage();
