// The part every viewer package loaded at run time has in common, built into each of them by
// kolvane_add_package: the plug-in class that describes the package to the host before any of
// its code runs, and the two entry points over the package's unit (QIV_ViewerPackage.h).
#include "viewers/widgets/QIV_ViewerPackage.h"

#include <QObject>

class TQivViewerPackagePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIV_DYNAMIC_LOAD_PACKAGE_IID FILE "QivPackage.json")
};

extern "C" {

__attribute__((visibility("default"))) void RegisterPackage(const QivRef<IQIVApplication>& AnApplication,
                                                            QivRef<IQIVDynamicLoadPackage>& Result)
{
    Result = QivPackageUnit().RegisterPackage(AnApplication);
}

__attribute__((visibility("default"))) bool UnRegisterPackage()
{
    return QivPackageUnit().UnRegisterPackage();
}
}

#include "QIV_ViewerPackagePlugin.moc"
