#pragma once

// The gates that decide which frames a writer lets through, and the rate meter.

#include <cstdint>

#include <strongbox/sbhost.h>

namespace strongbox {

// Dependent pictures wait for a key picture; text, raw video and raw audio close the gate again.
class CKeyFrameGate {
public:
    // The frame with one added reference, or null when it is dropped.
    IFrame* Pass(IFrame* frame);
    void Close() { m_open = 0; }
    bool isOpen() const { return m_open != 0; }

private:
    int32_t m_open = 0;
};

// After Hold, drops frames for the hold interval and then restarts at a key picture.
class CDelayGate {
public:
    explicit CDelayGate(int64_t holdInterval = 0) : m_holdInterval(holdInterval) {}
    IFrame* Pass(IFrame* frame);
    void Hold();
    // Makes the next frames wait for a key picture, without a pause.
    void CloseGate() { m_gate.Close(); }
    void setHoldInterval(int64_t units) { m_holdInterval = units; }
    int64_t resumeTime() const { return m_resumeTime; }

private:
    int64_t m_lastTime = 0;
    int64_t m_resumeTime = 0;
    int64_t m_holdInterval;
    CKeyFrameGate m_gate;
};

class CRateMeter {
public:
    void Init(int32_t seconds, int32_t minimumSamples);
    // True when a new measurement is ready in bitsPerSecond() and framesPerSecond().
    bool Add(int64_t bytes, int64_t time);
    int32_t bitsPerSecond() const { return m_bps; }
    int32_t framesPerSecond() const { return m_fps; }

private:
    int64_t m_window = 0;
    int32_t m_minimum = 2;
    int32_t m_count = 0;
    int64_t m_sum = 0;
    int64_t m_first = 0, m_last = 0;
    int32_t m_bps = 0, m_fps = 0;
};

} // namespace strongbox
