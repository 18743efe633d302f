#include "cframewrapper.h"

#include "cstrongboxguid.h"
#include "interfaces/ifframe.h"

#include <strongbox/sbguids.h>

using namespace strongbox;

CFrameWrapper::CFrameWrapper(IfFrame* frame, IfFrameAllocator* allocator)
    : m_frame(frame)
    , m_meta(frame ? frame->meta() : nullptr, allocator)
    , m_raw(frame ? frame->raw() : nullptr)
{
    if (m_frame)
        m_frame->addRef();
}

CFrameWrapper::~CFrameWrapper()
{
    if (m_frame)
        m_frame->release();
}

HRESULT CFrameWrapper::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFrame) {
        *out = static_cast<IFrame*>(this);
        AddRef();
        return S_OK;
    }
    if (sameGuid(iid, IfFrame::IID) && m_frame) {
        *out = m_frame;
        m_frame->addRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t CFrameWrapper::AddRef() noexcept
{
    m_refs.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

uint32_t CFrameWrapper::Release() noexcept
{
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    delete this;
    return 0;
}

uint8_t* CFrameWrapper::Data() noexcept { return m_frame ? m_frame->data() : nullptr; }
int32_t CFrameWrapper::Size() noexcept { return m_frame ? m_frame->size() : 0; }
int32_t CFrameWrapper::Capacity() noexcept { return m_frame ? m_frame->capacity() : 0; }
