#pragma once
// What a viewer package loaded at run time writes of its own: its unit, which lists its viewers
// and operation handlers. The plug-in class that describes the package to the host and the two
// entry points, RegisterPackage and UnRegisterPackage, are written once
// (QIV_ViewerPackagePlugin.cpp) and built into every package by kolvane_add_package.
//
//   TQivPackageUnit& QivPackageUnit()
//   {
//       static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&MyViewer); });
//       return unit;
//   }
#include "contract/QIV_Application.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"

// The package's one unit; every package defines it.
TQivPackageUnit& QivPackageUnit();
