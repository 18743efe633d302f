#include "cframeallocatorwrapper.h"

#include "cframewrapper.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"

#include <strongbox/sbguids.h>

using namespace strongbox;

#include <cstring>

CFrameAllocatorWrapper::CFrameAllocatorWrapper(IfFrameAllocator* allocator)
    : m_allocator(allocator)
{
    Q_ASSERTL(m_allocator);
}

HRESULT CFrameAllocatorWrapper::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFrameAllocator) {
        *out = static_cast<IFrameAllocator*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

IFrame* CFrameAllocatorWrapper::Allocate(int32_t size) noexcept
{
    IfFrame* frame = nullptr;
    if (!m_allocator || !m_allocator->allocate(size, &frame) || !frame)
        return nullptr;
    auto* wrapper = new CFrameWrapper(frame, m_allocator);
    frame->release(); // the adapter holds its own reference
    wrapper->AddRef();
    return wrapper;
}

IFrame* CFrameAllocatorWrapper::Copy(IFrame* source) noexcept
{
    if (!source)
        return nullptr;
    IFrame* copy = Allocate(source->Size());
    if (!copy)
        return nullptr;
    if (source->Size() > 0 && source->Data())
        std::memcpy(copy->Data(), source->Data(), size_t(source->Size()));
    copy->Meta()->CopyFrom(source->Meta());
    copy->Raw()->CopyFrom(source->Raw());
    return copy;
}

int32_t CFrameAllocatorWrapper::FramesInUse() noexcept { return m_allocator ? m_allocator->usedFrames() : 0; }
int32_t CFrameAllocatorWrapper::IdleFrames() noexcept { return m_allocator ? m_allocator->freeFrames() : 0; }
int64_t CFrameAllocatorWrapper::PoolBytes() noexcept { return m_allocator ? m_allocator->allocatedBytes() : 0; }

int32_t CFrameAllocatorWrapper::Purge() noexcept
{
    if (!m_allocator)
        return 0;
    const int before = m_allocator->freeFrames();
    m_allocator->trim();
    return m_allocator->freeFrames() - before;
}
