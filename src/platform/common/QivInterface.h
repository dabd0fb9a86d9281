#pragma once
// Interfaces are abstract classes held by reference-counted pointers (QivRef). Each interface
// that packages and host must agree on carries its GUID as the constant IID.
//
//   class IQivFoo : public virtual IInterface {
//   public:
//       QIV_INTERFACE("{01234567-...}")
//       virtual void Bar() = 0;
//   };
//   class TQivFoo : public TInterfacedObject, public IQivFoo { ... };
//   QivRef<IQivFoo> foo = std::make_shared<TQivFoo>();
//   if (auto ex = Supports<IQivFooEx>(foo)) ...
#include <memory>

class IInterface {
public:
    virtual ~IInterface() = default;
};

#define QIV_INTERFACE(guid) static constexpr const char* IID = guid;

template <class T>
using QivRef = std::shared_ptr<T>;

// The interface T of an object, or null when the object does not implement it.
template <class T, class U>
QivRef<T> Supports(const QivRef<U>& p)
{
    return std::dynamic_pointer_cast<T>(p);
}

template <class T, class U>
bool Supports(const QivRef<U>& p, QivRef<T>& out)
{
    out = std::dynamic_pointer_cast<T>(p);
    return out != nullptr;
}

// Base of reference-counted implementations; SelfRef gives the object's own reference.
class TInterfacedObject : public virtual IInterface, public std::enable_shared_from_this<TInterfacedObject> {
public:
    template <class T>
    QivRef<T> SelfRef()
    {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
};
