#include "mediasink.h"

#include "framedsource.h"

namespace rtsp {

MediaSink::MediaSink(UsageEnvironment& env)
    : m_env(env)
{
}

MediaSink::~MediaSink()
{
    if (m_source)
        m_source->stopGettingFrames();
}

bool MediaSink::startPlaying(FramedSource& source, AfterPlayingFunc afterPlaying, void* afterPlayingData)
{
    if (m_source)
        return false;
    m_source = &source;
    m_afterPlaying = afterPlaying;
    m_afterPlayingData = afterPlayingData;
    return continuePlaying();
}

void MediaSink::stopPlaying()
{
    if (m_source)
        m_source->stopGettingFrames();
    m_source = nullptr;
    m_afterPlaying = nullptr;
}

void MediaSink::onSourceClosure(void* data)
{
    auto* sink = static_cast<MediaSink*>(data);
    const AfterPlayingFunc after = sink->m_afterPlaying;
    void* afterData = sink->m_afterPlayingData;
    sink->m_source = nullptr;
    sink->m_afterPlaying = nullptr;
    if (after)
        after(afterData);
}

} // namespace rtsp
