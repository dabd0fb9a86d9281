#pragma once
// A package wrapper as a frame or worker keeps it: made on first use, without owner, and given the
// session of the holder's current database services before every use, so that it always follows
// them.
#include "basis/QIV_Basis.h"

#include <memory>

template <class TPackage>
class TQivPackageHolder {
public:
    TPackage& On(const QivRef<IQivDBServices>& AServices)
    {
        QIV_ASSERT(AServices != nullptr);
        if (!fPackage)
            fPackage = std::make_unique<TPackage>();
        AServices->AssignConnectionTo(fPackage.get());
        return *fPackage;
    }

private:
    std::unique_ptr<TPackage> fPackage;
};
