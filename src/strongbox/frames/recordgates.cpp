#include "recordgates.h"

#include <algorithm>

namespace strongbox {

IFrame* CKeyFrameGate::Pass(IFrame* frame)
{
    if (!frame)
        return nullptr;
    int32_t type = frame->Meta()->FrameType();
    switch (type) {
    case 1: case 3: case 4: case 16: case 33: case 49: case 65: m_open = 1; break;
    default: break;
    }
    if (!m_open)
        return nullptr;
    if (type == 3 || type == 4 || type == 16 || type == 49)
        m_open = 0;
    frame->AddRef();
    return frame;
}

IFrame* CDelayGate::Pass(IFrame* frame)
{
    if (!frame)
        return nullptr;
    int64_t t = frame->Meta()->Time();
    m_lastTime = t;
    if (m_resumeTime == 0)
        return m_gate.Pass(frame);
    if (m_resumeTime >= t)
        return nullptr;
    IFrame* passed = m_gate.Pass(frame);
    m_resumeTime = 0;
    return passed;
}

void CDelayGate::Hold()
{
    m_resumeTime = m_lastTime + m_holdInterval;
    m_gate.Close();
}

void CRateMeter::Init(int32_t seconds, int32_t minimumSamples)
{
    m_window = int64_t(seconds) * 10000000;
    m_minimum = std::max<int32_t>(2, minimumSamples);
    m_count = 0;
    m_sum = 0;
    m_first = m_last = 0;
    m_bps = m_fps = 0;
}

bool CRateMeter::Add(int64_t bytes, int64_t time)
{
    ++m_count;
    m_sum += bytes;
    m_last = time;
    if (m_first == 0)
        m_first = time;
    if (time < m_first) {
        m_count = 0;
        m_sum = 0;
        m_first = m_last = 0;
    }
    if (m_count >= 2 && (m_count > m_minimum || m_last - m_first > m_window) && m_last > m_first) {
        int64_t span = m_last - m_first;
        m_bps = int32_t(m_sum * 80000000 / span);
        m_fps = int32_t(int64_t(m_count) * 10000000 / span);
        m_count = 0;
        m_sum = 0;
        m_first = m_last = 0;
        return true;
    }
    return false;
}

} // namespace strongbox
