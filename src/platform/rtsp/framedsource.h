#pragma once

#include <sys/time.h>

namespace rtsp {

class UsageEnvironment;

// A source of whole frames that a sink pulls one at a time: the sink asks with getNextFrame, the
// source answers later (or at once) through afterGetting, or signals its end through handleClosure.
class FramedSource
{
public:
    using AfterGettingFunc = void (*)(void* clientData, unsigned frameSize, unsigned numTruncatedBytes,
        timeval presentationTime, unsigned durationInMicroseconds);
    using OnCloseFunc = void (*)(void* clientData);

    explicit FramedSource(UsageEnvironment& env);
    virtual ~FramedSource();
    FramedSource(const FramedSource&) = delete;
    FramedSource& operator=(const FramedSource&) = delete;

    UsageEnvironment& envir() const { return m_env; }
    // A second request while one is pending is refused (false).
    bool getNextFrame(unsigned char* to, unsigned maxSize, AfterGettingFunc afterGetting,
        void* afterGettingData, OnCloseFunc onClose, void* onCloseData);
    void stopGettingFrames();
    bool isCurrentlyAwaitingData() const { return m_awaiting; }
    // Whether the frame just handed over ends an access unit (sources that know it say so; a
    // byte stream never does).
    bool frameEndsUnit() const { return m_frameEndsUnit; }

    // Completes the pending request with m_frameSize, m_numTruncatedBytes and the times.
    static void afterGetting(FramedSource* source);
    // Tells the reader that no more frames will come.
    void handleClosure();

protected:
    virtual void doGetNextFrame() = 0;
    virtual void doStopGettingFrames() { }

    unsigned char* m_to = nullptr;
    unsigned m_maxSize = 0;
    unsigned m_frameSize = 0;
    unsigned m_numTruncatedBytes = 0;
    timeval m_presentationTime {};
    unsigned m_durationInMicroseconds = 0;
    bool m_frameEndsUnit = false;

private:
    UsageEnvironment& m_env;
    bool m_awaiting = false;
    AfterGettingFunc m_afterGetting = nullptr;
    void* m_afterGettingData = nullptr;
    OnCloseFunc m_onClose = nullptr;
    void* m_onCloseData = nullptr;
};

} // namespace rtsp
