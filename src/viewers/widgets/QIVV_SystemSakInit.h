#pragma once
// The system case package, "QIVSystemSakPackage.bpl": the viewer of system cases and the
// package's two entry points. It is linked into the program.
#include "contract/QIV_DynamicLoadViewers.h"

inline const QString QivSystemSakPackageFileName = QStringLiteral("QIVSystemSakPackage.bpl");

QivRef<IQIVDynamicLoadPackage> QIVV_SystemSakInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
bool QIVV_SystemSakInit_UnRegisterPackage();
