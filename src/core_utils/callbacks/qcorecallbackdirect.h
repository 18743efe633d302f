#pragma once

#include "interfaces/ifcallbackproxy.h"
#include "interfaces/ifframe.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

// The reference counter of a callback proxy, shared by all of its interface sides.
template <class... Ifs> class QCoreCallbackObject : public Ifs...
{
public:
    bool addRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1 != 0; }
    int release() override
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
            return 1;
        delete this;
        return 0;
    }
    int refCount() const override { return m_refCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_refCount { 0 };
};

// The sender as the interface the observer wants; null when it does not offer it.
template <class If> QIfPtr<If> qCallbackSender(IfUnknownObject* sender)
{
    If* typed = nullptr;
    if (sender && sender->queryInterface(If::IID, reinterpret_cast<void**>(&typed)) && typed)
        return QIfPtr<If>::adopt(typed);
    return QIfPtr<If>();
}

// The optional lock of a direct proxy; recursive so that an observer may disconnect from inside its
// own call.
class QCoreCallbackLock
{
public:
    explicit QCoreCallbackLock(bool enabled)
        : m_mutex(enabled ? new std::recursive_mutex : nullptr)
    {
    }
    void lock()
    {
        if (m_mutex)
            m_mutex->lock();
    }
    void unlock()
    {
        if (m_mutex)
            m_mutex->unlock();
    }

private:
    std::unique_ptr<std::recursive_mutex> m_mutex;
};

// What the direct proxies share: the source, the lock and the disconnection. The observer's method
// runs on the notifier's thread, under the notifier's lock.
class QCoreCallbackDirectBase : public QCoreCallbackObject<IfCallbackProxy, IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override;
    IfNotify* source() override { return m_source; }
    // Without a lock of its own a call in progress on another thread may still be running afterwards;
    // with one, disconnect waits for it.
    void disconnect() override;

protected:
    QCoreCallbackDirectBase(IfNotify* source, bool locked);
    // Called last by the constructors: from then on the source may call.
    void connectToSource();
    virtual void clearObserver() = 0;

    IfNotify* const m_source;
    QCoreCallbackLock m_lock;

private:
    std::atomic<bool> m_sourceDisconnected { false };
};

// method (sender as If) or method (sender as If, argument).
template <class T, class If = IfUnknownObject, class Arg = int>
class QCoreCallbackDirect final : public QCoreCallbackDirectBase
{
public:
    using Method = void (T::*)(If*);
    using MethodArg = void (T::*)(If*, Arg);

    QCoreCallbackDirect(IfNotify* source, T* observer, Method method, bool locked = false)
        : QCoreCallbackDirectBase(source, locked)
        , m_observer(observer)
        , m_method(method)
    {
        connectToSource();
    }
    QCoreCallbackDirect(IfNotify* source, T* observer, MethodArg method, bool locked = false)
        : QCoreCallbackDirectBase(source, locked)
        , m_observer(observer)
        , m_methodArg(method)
    {
        connectToSource();
    }

    bool call(void*, IfUnknownObject* sender, int argument) override
    {
        std::lock_guard<QCoreCallbackLock> lock(m_lock);
        T* observer = m_observer.load(std::memory_order_acquire);
        if (!observer)
            return false;
        QIfPtr<If> typed = qCallbackSender<If>(sender);
        if (sender && !typed)
            return false;
        if (m_methodArg)
            (observer->*m_methodArg)(typed.get(), static_cast<std::decay_t<Arg>>(argument));
        else if (m_method)
            (observer->*m_method)(typed.get());
        return true;
    }

private:
    void clearObserver() override { m_observer.store(nullptr, std::memory_order_release); }

    std::atomic<T*> m_observer;
    // Never changed after construction; without an observer they are not used.
    const Method m_method = nullptr;
    const MethodArg m_methodArg = nullptr;
};

// method () or method (context value); sender and argument are ignored.
template <class T, class Arg = int> class QCoreCallbackDirectEmpty final : public QCoreCallbackDirectBase
{
public:
    using Value = std::decay_t<Arg>;
    using Method = void (T::*)();
    using MethodArg = void (T::*)(Arg);

    QCoreCallbackDirectEmpty(IfNotify* source, T* observer, Method method, bool locked = false)
        : QCoreCallbackDirectBase(source, locked)
        , m_observer(observer)
        , m_method(method)
        , m_context()
    {
        connectToSource();
    }
    QCoreCallbackDirectEmpty(
        IfNotify* source, T* observer, MethodArg method, const Value& context, bool locked = false)
        : QCoreCallbackDirectBase(source, locked)
        , m_observer(observer)
        , m_methodArg(method)
        , m_context(context)
    {
        connectToSource();
    }

    bool call(void*, IfUnknownObject*, int) override
    {
        std::lock_guard<QCoreCallbackLock> lock(m_lock);
        if (T* observer = m_observer.load(std::memory_order_acquire)) {
            if (m_methodArg)
                (observer->*m_methodArg)(m_context);
            else if (m_method)
                (observer->*m_method)();
        }
        return true;
    }

private:
    void clearObserver() override { m_observer.store(nullptr, std::memory_order_release); }

    std::atomic<T*> m_observer;
    const Method m_method = nullptr;
    const MethodArg m_methodArg = nullptr;
    const Value m_context;
};

// method (frame, context value); a sender that is no frame arrives as a null frame.
template <class T, class Arg = int> class QCoreCallbackDirectFrame final : public QCoreCallbackDirectBase
{
public:
    using Value = std::decay_t<Arg>;
    using Method = void (T::*)(IfFrame*, Arg);

    QCoreCallbackDirectFrame(
        IfNotify* source, T* observer, Method method, const Value& context, bool locked = false)
        : QCoreCallbackDirectBase(source, locked)
        , m_observer(observer)
        , m_method(method)
        , m_context(context)
    {
        connectToSource();
    }

    bool call(void*, IfUnknownObject* sender, int) override
    {
        std::lock_guard<QCoreCallbackLock> lock(m_lock);
        T* observer = m_observer.load(std::memory_order_acquire);
        if (!observer || !m_method)
            return false;
        QIfPtr<IfFrame> frame = qCallbackSender<IfFrame>(sender);
        (observer->*m_method)(frame.get(), m_context);
        return true;
    }

private:
    void clearObserver() override { m_observer.store(nullptr, std::memory_order_release); }

    std::atomic<T*> m_observer;
    const Method m_method;
    const Value m_context;
};
