#pragma once
// Application-wide handlers: idle handlers that decide together whether the program may wait
// for messages, and the handlers told when a window starts and ends moving or sizing.
#include <QObject>
#include <functional>

// An idle handler: called with the application object and a flag that starts True; setting it
// to False asks for more idle calls. The owner is the object the handler belongs to: a handler
// is identified by the pair (owner, key), as a method is by its code and its object.
using TQivIdleEvent = std::function<void(QObject* Sender, bool& Done)>;
using TQivNotifyEvent = std::function<void(QObject* Sender)>;

// A handler with its identity: the object it belongs to and a key naming the method.
template <class TEvent>
struct TQivEventHandlerEntry {
    const void* Object = nullptr;
    const void* Code = nullptr;
    TEvent Handler;
    bool SameAs(const TQivEventHandlerEntry& AOther) const { return Object == AOther.Object && Code == AOther.Code; }
};
using TQivIdleEventHandler = TQivEventHandlerEntry<TQivIdleEvent>;
using TQivNotifyEventHandler = TQivEventHandlerEntry<TQivNotifyEvent>;

class IQIVEventHandlers {
public:
    virtual ~IQIVEventHandlers() = default;
    virtual void RegisterOnIdleEventHandler(const TQivIdleEventHandler& AnEventHandler) = 0;
    virtual void UnRegisterOnIdleEventHandler(const TQivIdleEventHandler& AnEventHandler) = 0;
    virtual void RegisterOnEnterSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler) = 0;
    virtual void UnRegisterOnEnterSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler) = 0;
    virtual void RegisterOnExitSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler) = 0;
    virtual void UnRegisterOnExitSizeMoveEvent(const TQivNotifyEventHandler& AnEventHandler) = 0;
    virtual void DoEnterSizeMoveEvent(QObject* AWindow) = 0;
    virtual void DoExitSizeMoveEvent(QObject* AWindow) = 0;
};
