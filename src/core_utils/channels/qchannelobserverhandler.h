#pragma once

#include <memory>
#include <mutex>

class IfUnknownObject;

// A provider's handler of one of its channel's notifiers: called on the observer's queue with the
// observer's key, the notifier's sender and its argument.
class IfChannelObserverHandler
{
public:
    virtual ~IfChannelObserverHandler() = default;
    virtual void call(int key, IfUnknownObject* sender, int argument) = 0;
};

template <class T> class QChannelObserverHandler : public IfChannelObserverHandler
{
public:
    using Method = void (T::*)(int, IfUnknownObject*, int);

    QChannelObserverHandler(T* object, Method method)
        : m_object(object)
        , m_method(method)
    {
    }
    void call(int key, IfUnknownObject* sender, int argument) override
    {
        (m_object->*m_method)(key, sender, argument);
    }

private:
    T* const m_object;
    const Method m_method;
};

// The one handler of a notifier, set before the observer connects and called from the notifier's
// callback on the observer's queue.
class QChannelObserverHandlerSlot
{
public:
    // False for a null object or method, or when a handler is set already.
    template <class T> bool set(T* object, void (T::*method)(int, IfUnknownObject*, int))
    {
        if (!object || !method)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_handler)
            return false;
        m_handler = std::make_unique<QChannelObserverHandler<T>>(object, method);
        return true;
    }

    // The handler runs outside the lock.
    void call(int key, IfUnknownObject* sender, int argument)
    {
        IfChannelObserverHandler* handler = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            handler = m_handler.get();
        }
        if (handler)
            handler->call(key, sender, argument);
    }

    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler.reset();
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<IfChannelObserverHandler> m_handler;
};
