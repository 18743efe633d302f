#include "cframequeue.h"

namespace strongbox {

HRESULT CFrameQueue::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFrameQueue) {
        *out = static_cast<IFrameQueue*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

int32_t CFrameQueue::Push(IFrame* frame) noexcept
{
    if (!frame)
        return 0;
    // The reference is taken before the frame becomes visible to a popping thread.
    frame->AddRef();
    try {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.push_back(frame);
    } catch (...) {
        frame->Release();
        return 0;
    }
    return 1;
}

IFrame* CFrameQueue::Pop() noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_frames.empty())
        return nullptr;
    IFrame* f = m_frames.front();
    m_frames.pop_front();
    return f;
}

size_t CFrameQueue::count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames.size();
}

} // namespace strongbox
