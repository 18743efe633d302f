#pragma once

#include <strongbox/sbhost.h>

class IfFrameAllocator;

// The engine frame allocator as the library calls it: every frame it makes is an engine frame in a
// frame adapter with one reference. Not counted; owned by the storage factory.
class CFrameAllocatorWrapper final : public IFrameAllocator
{
public:
    explicit CFrameAllocatorWrapper(IfFrameAllocator* allocator);

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    IFrame* Allocate(int32_t size) noexcept override;
    IFrame* Copy(IFrame* source) noexcept override;
    int32_t FramesInUse() noexcept override;
    int32_t IdleFrames() noexcept override;
    int64_t PoolBytes() noexcept override;
    // Zero or negative: the idle frames the purge freed, negated.
    int32_t Purge() noexcept override;

    IfFrameAllocator* engineAllocator() const { return m_allocator; }

private:
    IfFrameAllocator* const m_allocator;
};
