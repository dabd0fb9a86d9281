#pragma once
// The natural-history object package, "QIV_NH_OBJEKT.bpl": the viewer of natural-history objects
// and the package's two entry points. It is linked into the program.
#include "contract/QIV_DynamicLoadViewers.h"

inline const QString QivNHObjektPackageFileName = QStringLiteral("QIV_NH_OBJEKT.bpl");

QivRef<IQIVDynamicLoadPackage> QIVP_InitQIV_NH_OBJEKT_RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
bool QIVP_InitQIV_NH_OBJEKT_UnRegisterPackage();
