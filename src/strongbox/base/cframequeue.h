#pragma once

#include <deque>
#include <mutex>

#include <strongbox/sbarchive.h>

namespace strongbox {

// A locked first-in first-out list of frames. It counts no references on itself: its owner
// controls its life and empties it before destroying it.
class CFrameQueue : public IFrameQueue {
public:
    ~CFrameQueue() override = default;
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    int32_t Push(IFrame* frame) noexcept override;
    IFrame* Pop() noexcept override;

    size_t count() const;

protected:
    mutable std::mutex m_lock;
    std::deque<IFrame*> m_frames;
};

} // namespace strongbox
