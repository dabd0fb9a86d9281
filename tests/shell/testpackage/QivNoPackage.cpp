// A shared library that describes itself as a viewer package but exports neither RegisterPackage
// nor UnRegisterPackage. The package tests try to load it as one.
#include "contract/QIV_DynamicLoadViewers.h"

#include <QObject>

class TQivNoPackagePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIV_DYNAMIC_LOAD_PACKAGE_IID FILE "QivPackage.json")
};

extern "C" __attribute__((visibility("default"))) int QivNoPackageVersion()
{
    return 1;
}

#include "QivNoPackage.moc"
