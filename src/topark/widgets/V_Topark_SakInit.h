#pragma once
// The package of the archive's case viewer, "QIVTOPARK2.BPL": its package object with the case
// viewer, and its two entry points.
#include "contract/QIV_DynamicLoadViewers.h"

inline const QString ToparkSakPackageFileName = QStringLiteral("QIVTOPARK2.BPL");

IQivDynamicLoadPackageEx* V_Topark_SakPackage();
QivRef<IQIVDynamicLoadPackage> V_Topark_SakInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
bool V_Topark_SakInit_UnRegisterPackage();
