#include "framedsource.h"

namespace rtsp {

FramedSource::FramedSource(UsageEnvironment& env)
    : m_env(env)
{
}

FramedSource::~FramedSource() = default;

bool FramedSource::getNextFrame(unsigned char* to, unsigned maxSize, AfterGettingFunc afterGetting,
    void* afterGettingData, OnCloseFunc onClose, void* onCloseData)
{
    if (m_awaiting || !to)
        return false;
    m_to = to;
    m_maxSize = maxSize;
    m_frameSize = 0;
    m_numTruncatedBytes = 0;
    m_durationInMicroseconds = 0;
    m_afterGetting = afterGetting;
    m_afterGettingData = afterGettingData;
    m_onClose = onClose;
    m_onCloseData = onCloseData;
    m_awaiting = true;
    doGetNextFrame();
    return true;
}

void FramedSource::stopGettingFrames()
{
    m_awaiting = false;
    doStopGettingFrames();
}

void FramedSource::afterGetting(FramedSource* source)
{
    if (!source || !source->m_awaiting)
        return;
    // Cleared first: the callback usually asks for the next frame at once.
    source->m_awaiting = false;
    if (source->m_afterGetting)
        source->m_afterGetting(source->m_afterGettingData, source->m_frameSize, source->m_numTruncatedBytes,
            source->m_presentationTime, source->m_durationInMicroseconds);
}

void FramedSource::handleClosure()
{
    m_awaiting = false;
    if (m_onClose)
        m_onClose(m_onCloseData);
}

} // namespace rtsp
