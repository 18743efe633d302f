#pragma once

// The frame queue of one recorded channel: a per-queue frame limit, a data-rate meter with its peak,
// and counters of frames and kibibytes queued in the whole process with a global limit.

#include <atomic>

#include "base/cframequeue.h"
#include "frames/recordgates.h"

namespace strongbox {

class CArchMediaFrameQueue : public CFrameQueue {
public:
    ~CArchMediaFrameQueue() override;
    // With limits: refused once this queue holds its frame limit and the process its KiB limit, or
    // once the process holds twice its KiB limit whatever this queue holds.
    int32_t Push(IFrame* frame) noexcept override;
    IFrame* Pop() noexcept override;
    virtual int32_t PushUnlimited(IFrame* frame) noexcept;
    // The oldest frame with a reference added, or null.
    virtual IFrame* Peek() noexcept;

    bool IsEmpty() const { return count() == 0; }
    int64_t Clear(); // the frames released
    int32_t PeakKbps() const { return m_peak.load(); }
    void SetLimit(int32_t frames) { m_limit = frames <= 0 ? 1 : frames; }
    int32_t Limit() const { return m_limit; }

    static int64_t FramesQueued() { return s_frames.load(); }
    static int64_t KbQueued() { return s_kb.load(); }
    static int64_t GlobalLimitKb() { return s_limitKb.load(); }
    static void SetGlobalLimitKb(int64_t kb) { s_limitKb.store(kb); }
    static int64_t KbOf(IFrame* frame);

private:
    int32_t append(IFrame* frame, bool limited);
    int32_t m_limit = 1024;
    CRateMeter m_meter;
    bool m_meterReady = false;
    std::atomic<int32_t> m_peak{0};
    static std::atomic<int64_t> s_frames;
    static std::atomic<int64_t> s_kb;
    static std::atomic<int64_t> s_limitKb;
};

} // namespace strongbox
