#pragma once

#include <atomic>

// The one reference count of a runtime object, shared by its consumer and provider faces (and any
// further face): release answers the references left and deletes the object with the last one.
template <class Base> class QObjectProxyCounted : public Base
{
public:
    using Base::Base;

    bool addRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1 != 0; }
    int release() override
    {
        const int left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    int refCount() const override { return m_refCount.load(std::memory_order_relaxed); }
    // A reference only while the object is still alive: for holders that must not revive an object
    // whose last release is under way (timers, queued tasks).
    bool retainIfAlive()
    {
        int count = m_refCount.load(std::memory_order_relaxed);
        while (count > 0) {
            if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
                return true;
        }
        return false;
    }

private:
    std::atomic<int> m_refCount { 0 };
};
