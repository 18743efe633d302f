#pragma once

namespace rtsp {

class FramedSource;
class UsageEnvironment;

// The consuming end of a source: startPlaying begins pulling frames, continuePlaying asks for the
// next one; when the source ends the after-playing callback is told.
class MediaSink
{
public:
    using AfterPlayingFunc = void (*)(void* clientData);

    explicit MediaSink(UsageEnvironment& env);
    virtual ~MediaSink();
    MediaSink(const MediaSink&) = delete;
    MediaSink& operator=(const MediaSink&) = delete;

    UsageEnvironment& envir() const { return m_env; }
    // False when already playing.
    bool startPlaying(FramedSource& source, AfterPlayingFunc afterPlaying, void* afterPlayingData);
    virtual void stopPlaying();
    FramedSource* source() const { return m_source; }

protected:
    virtual bool continuePlaying() = 0;
    // Registered as the source's closure callback.
    static void onSourceClosure(void* sink);

    FramedSource* m_source = nullptr;

private:
    UsageEnvironment& m_env;
    AfterPlayingFunc m_afterPlaying = nullptr;
    void* m_afterPlayingData = nullptr;
};

} // namespace rtsp
