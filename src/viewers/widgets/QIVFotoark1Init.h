#pragma once
// The photo card package, "QIVFotoark1.bpl": its package object with the photo card viewer and
// its two entry points. It is linked into the program.
#include "contract/QIV_DynamicLoadViewers.h"

inline const QString QivFotoark1PackageFileName = QStringLiteral("QIVFotoark1.bpl");

QivRef<IQIVDynamicLoadPackage> QIVFotoark1Init_RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
bool QIVFotoark1Init_UnRegisterPackage();
