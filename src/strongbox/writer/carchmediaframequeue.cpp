#include "carchmediaframequeue.h"

#include "clock.h"

namespace strongbox {

std::atomic<int64_t> CArchMediaFrameQueue::s_frames{0};
std::atomic<int64_t> CArchMediaFrameQueue::s_kb{0};
std::atomic<int64_t> CArchMediaFrameQueue::s_limitKb{262144};

CArchMediaFrameQueue::~CArchMediaFrameQueue() { Clear(); }

int64_t CArchMediaFrameQueue::KbOf(IFrame* frame)
{
    int64_t capacity = frame ? frame->Capacity() : 0;
    return capacity > 0 ? (capacity + 1023) / 1024 : 0;
}

int32_t CArchMediaFrameQueue::append(IFrame* frame, bool limited)
{
    if (!frame)
        return 0;
    const int64_t kb = KbOf(frame);
    std::lock_guard<std::mutex> lock(m_lock);
    if (limited) {
        const int64_t held = s_kb.load(), limit = s_limitKb.load();
        if ((int64_t(m_frames.size()) >= m_limit && held >= limit) || held >= 2 * limit)
            return 0;
    }
    frame->AddRef();
    try {
        m_frames.push_back(frame);
    } catch (...) {
        frame->Release();
        return 0;
    }
    s_frames.fetch_add(1);
    s_kb.fetch_add(kb);
    if (!m_meterReady) {
        m_meter.Init(5, 25);
        m_meterReady = true;
    }
    if (m_meter.Add(frame->Size(), archiveos::clock().nowUtcFileTime())) {
        int32_t kbps = m_meter.bitsPerSecond() / 8192;
        if (kbps > m_peak.load())
            m_peak.store(kbps);
    }
    return 1;
}

int32_t CArchMediaFrameQueue::Push(IFrame* frame) noexcept { return append(frame, true); }

int32_t CArchMediaFrameQueue::PushUnlimited(IFrame* frame) noexcept { return append(frame, false); }

IFrame* CArchMediaFrameQueue::Pop() noexcept
{
    IFrame* f = CFrameQueue::Pop();
    if (f) {
        s_frames.fetch_sub(1);
        s_kb.fetch_sub(KbOf(f));
    }
    return f;
}

IFrame* CArchMediaFrameQueue::Peek() noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_frames.empty())
        return nullptr;
    m_frames.front()->AddRef();
    return m_frames.front();
}

int64_t CArchMediaFrameQueue::Clear()
{
    int64_t n = 0;
    while (IFrame* f = Pop()) {
        f->Release();
        ++n;
    }
    m_peak.store(0);
    return n;
}

} // namespace strongbox
