#pragma once
// The common viewer package of the metadata-driven forms, "QIVFellesViewer.bpl": its package
// object, the routine with which its viewer units add their frame classes, and its two entry
// points. Its own viewer is the object HTML view.
#include "contract/QIV_DynamicLoadViewers.h"

inline const QString QivFellesViewerPackageFileName = QStringLiteral("QIVFellesViewer.bpl");

// The package object while the package is registered or registrable (null after a successful
// UnRegisterPackage until the next RegisterPackage).
IQivDynamicLoadPackageEx* QivFellesViewerPackage();
// Adds a viewer frame class to the package; a class already there keeps its place. Answers its
// index in the package (-1 while the package is released).
int QivAddFellesViewer(const TQivViewerFrameClass* AViewer);

// RegisterPackage and UnRegisterPackage of the package.
QivRef<IQIVDynamicLoadPackage> U_ViewFellesInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
bool U_ViewFellesInit_UnRegisterPackage();
