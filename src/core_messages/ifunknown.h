#pragma once

#include "qguid.h"

#include <atomic>
#include <utility>

// The COM-like object model: interfaces are tables of virtual operations with a 128-bit identifier.
// No exception crosses an interface; operations report through their result.

#define Q_INTERFACE_ID(text) static constexpr QGuid IID = QGuid(text);

class IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{5493647E-DB2F-4354-BB97-C88B2E47C5F2}")

    virtual ~IfUnknownInterface() = default;

    // out must point to a null pointer; on success it receives the interface. Reference-counted
    // objects add one reference to what they hand out, others add none.
    virtual bool queryInterface(const QGuid& iid, void** out) = 0;

    // Caller-side shorthand: msg->query(&notify).
    template <class I>
    bool query(I** out)
    {
        return queryInterface(I::IID, reinterpret_cast<void**>(out));
    }
};

class IfUnknownObject : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{F1070548-60BD-4852-B135-0A4D061E1FCD}")

    virtual bool addRef() = 0;
    // 0 when this call destroyed the object, else 1.
    virtual int release() = 0;
    // Unsynchronised snapshot, for logs and tests.
    virtual int refCount() const = 0;
};

class IfUnknownDeleteable : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{9555E2E8-3EE2-4F2D-9F4F-105908098F66}")

    virtual void destroy() = 0;
};

// The reference counter shared by every reference-counted class: starts at 0, the creator adds the
// first reference, the release that reaches 0 runs the deleting destructor on the releasing thread.
template <class Base>
class QRefCounted : public Base
{
public:
    using Base::Base;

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
    std::atomic<int> m_refCount{0};
};

// Interface lookup over a fixed list of interfaces of one object, most derived first. Sets *out to the
// matched sub-object or to null and answers whether it matched; adds no reference (callers that are
// reference-counted add it).
template <class... Ifs, class Self>
bool qLookupInterface(Self* self, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    void* found = nullptr;
    ((found == nullptr && iid == Ifs::IID ? (found = static_cast<Ifs*>(self), 0) : 0), ...);
    *out = found;
    return found != nullptr;
}

// The one intrusive smart pointer of the engine's reference-counted objects.
template <class T>
class QIfPtr
{
public:
    QIfPtr() = default;
    QIfPtr(std::nullptr_t) {}
    explicit QIfPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->addRef();
    }
    QIfPtr(const QIfPtr& o) : QIfPtr(o.m_p) {}
    QIfPtr(QIfPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    QIfPtr(const QIfPtr<U>& o) : QIfPtr(static_cast<T*>(o.get()))
    {
    }
    ~QIfPtr() { reset(); }

    QIfPtr& operator=(const QIfPtr& o)
    {
        QIfPtr(o).swap(*this);
        return *this;
    }
    QIfPtr& operator=(QIfPtr&& o) noexcept
    {
        QIfPtr(std::move(o)).swap(*this);
        return *this;
    }

    // Takes over a reference the caller already owns (the result of create or query).
    static QIfPtr adopt(T* p)
    {
        QIfPtr r;
        r.m_p = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(m_p, nullptr); }

    void reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->release();
    }
    void reset(T* p) { QIfPtr(p).swap(*this); }

    // Address for an out-parameter (query, create): releases the current object first.
    T** out()
    {
        reset();
        return &m_p;
    }

    // Looks up another interface of the same object.
    template <class U>
    QIfPtr<U> query() const
    {
        U* u = nullptr;
        if (m_p && m_p->queryInterface(U::IID, reinterpret_cast<void**>(&u)))
            return QIfPtr<U>::adopt(u);
        return QIfPtr<U>();
    }

    void swap(QIfPtr& o) noexcept { std::swap(m_p, o.m_p); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const QIfPtr& o) const { return m_p == o.m_p; }
    bool operator!=(const QIfPtr& o) const { return m_p != o.m_p; }

private:
    T* m_p = nullptr;
};
