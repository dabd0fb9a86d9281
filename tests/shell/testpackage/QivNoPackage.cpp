// A shared library that is no viewer package: it exports neither RegisterPackage nor
// UnRegisterPackage. The package tests try to load it as one.
extern "C" __attribute__((visibility("default"))) int QivNoPackageVersion()
{
    return 1;
}
