#pragma once

#include "cframemetawrapper.h"
#include "cframerawwrapper.h"

#include <strongbox/sbhost.h>

#include <atomic>

class IfFrame;
class IfFrameAllocator;

// An engine frame handed to the library without copying. The adapter holds one reference on the
// engine frame; its own count starts at 0 and the release that reaches 0 deletes it, which gives
// the engine frame back. A query for the engine frame's identifier answers the engine frame itself,
// so a frame that comes back from the library is the one that went in.
class CFrameWrapper final : public IFrame
{
public:
    CFrameWrapper(IfFrame* frame, IfFrameAllocator* allocator);
    ~CFrameWrapper() override;
    CFrameWrapper(const CFrameWrapper&) = delete;
    CFrameWrapper& operator=(const CFrameWrapper&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override;
    uint32_t Release() noexcept override;
    uint8_t* Data() noexcept override;
    int32_t Size() noexcept override;
    int32_t Capacity() noexcept override;
    IFrameRaw* Raw() noexcept override { return &m_raw; }
    IFrameMeta* Meta() noexcept override { return &m_meta; }

    IfFrame* engineFrame() const { return m_frame; }
    int refCount() const { return m_refs.load(); }

private:
    std::atomic<int32_t> m_refs{0};
    IfFrame* const m_frame;
    CFrameMetaWrapper m_meta;
    CFrameRawWrapper m_raw;
};
