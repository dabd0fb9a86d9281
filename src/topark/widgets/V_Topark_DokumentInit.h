#pragma once
// The package of the archive's document viewer, "QIVTOPARK.BPL": its package object, the routine
// with which the document viewer's unit adds its frame class, and its two entry points. Its
// registration gives the archive's operations on documents their handlers and keeps the
// application interface through which they open search forms.
#include "contract/QIV_DynamicLoadViewers.h"

inline const QString ToparkDokumentPackageFileName = QStringLiteral("QIVTOPARK.BPL");

IQivDynamicLoadPackageEx* V_Topark_DokumentPackage();
// Adds a viewer frame class to the package; a class already there keeps its place. Answers its
// index in the package (-1 while the package is released).
int ToparkAddDokumentViewer(const TQivViewerFrameClass* AViewer);
QivRef<IQIVDynamicLoadPackage> V_Topark_DokumentInit_RegisterPackage(const QivRef<IQIVApplication>& AnApplication);
bool V_Topark_DokumentInit_UnRegisterPackage();
