#pragma once
// The media group package, "QIVFelles_Mediagrupper.bpl": its package object with its viewers
// (the media group unit frame, and the plain viewer of media cards) and its two entry points.
// It is linked into the program.
#include "contract/QIV_DynamicLoadViewers.h"

inline const QString QivFellesMediagrupperPackageFileName = QStringLiteral("QIVFelles_Mediagrupper.bpl");

// The package object while the package is registered.
IQivDynamicLoadPackageEx* QivFellesMediagrupperPackage();
QivRef<IQIVDynamicLoadPackage> QIVV_Felles_MediagrupperInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
bool QIVV_Felles_MediagrupperInit_UnRegisterPackage();
