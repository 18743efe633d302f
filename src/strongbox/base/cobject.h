#pragma once

// The shared object model: counted references with a release hook, an outer object, an owned flag
// and a delegate flag; query-interface through the class's own _QueryInterface.

#include <initializer_list>
#include <new>

#include <strongbox/sbarchive.h>

namespace strongbox {

inline uint32_t baseAddRef(CObjectBase& b) noexcept
{
    if (b.m_outer)
        return b.m_outer->AddRef();
    return uint32_t(b.m_refs.fetch_add(1, std::memory_order_relaxed) + 1);
}

// Decrements and tells whether the object must end now (count 0 and owned).
inline uint32_t baseRelease(CObjectBase& b, bool& end) noexcept
{
    end = false;
    if (b.m_outer)
        return b.m_outer->Release();
    int32_t n = b.m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    end = n == 0 && b.m_owned != 0;
    return uint32_t(n);
}

// Answers the identifiers a class offers with `self` (one reference added), else E_NOINTERFACE.
template <class T>
HRESULT answerQuery(T* self, const GUID& iid, void** out, std::initializer_list<GUID> ids) noexcept
{
    if (!out)
        return E_POINTER;
    for (const GUID& id : ids) {
        if (id == iid) {
            *out = self;
            self->AddRef();
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Base of the library classes with one interface (or a first interface of several).
template <class Iface>
class TObject : public Iface {
public:
    // After the interface's own slots, so it never moves one of them.
    virtual ~TObject() = default;

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override
    {
        if (m_base.m_outer && m_base.m_delegate)
            return m_base.m_outer->QueryInterface(iid, out);
        return this->_QueryInterface(iid, out);
    }
    uint32_t AddRef() noexcept override { return baseAddRef(m_base); }
    uint32_t Release() noexcept override
    {
        bool end = false;
        IReleaseHook* hook = m_base.m_hook;
        uint32_t n = baseRelease(m_base, end);
        if (end) {
            if (hook)
                hook->FinalRelease(this);
            else
                delete this;
        }
        return n;
    }

    CObjectBase m_base;
};

// The factory's create steps: owned, one reference, query, drop the first reference.
template <class Obj, class Iface>
Iface* createObject(Obj* object, const GUID& iid) noexcept
{
    if (!object)
        return nullptr;
    object->m_base.m_owned = 1;
    object->AddRef();
    void* out = nullptr;
    object->QueryInterface(iid, &out);
    object->Release();
    return static_cast<Iface*>(out);
}

} // namespace strongbox
