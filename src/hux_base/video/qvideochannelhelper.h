#pragma once

#include "callbacks/qcorecallback.h"
#include "interfaces/ifframe.h"

class IfTaskQueue;
class IfVideoChannel;
class IfVideoStream;

// The display side of a channel helper: frames of an area's stream, on the display's video thread.
class QVideoChannelHelperObserver
{
public:
    virtual void onVideoFrame(IfFrame* frame, int stream, int area) = 0;

protected:
    ~QVideoChannelHelperObserver() = default;
};

// Connects one area of a display to one video channel: the frames of the area's stream reach the
// observer on the video thread. Until stream 0 or 1 of a live channel delivers its first decoded
// picture, the area is fed from stream 2 instead (the fallback), so a tile shows video as soon as
// any stream of the camera runs; a camera with fewer than three streams has no fallback. Video
// thread only.
class QVideoChannelHelper
{
public:
    QVideoChannelHelper(QVideoChannelHelperObserver* observer, IfVideoChannel* channel, IfTaskQueue* scheduler,
                        int area, bool fallbackAllowed);
    ~QVideoChannelHelper();
    QVideoChannelHelper(const QVideoChannelHelper&) = delete;
    QVideoChannelHelper& operator=(const QVideoChannelHelper&) = delete;

    // -1 for none.
    void setStream(int stream);
    int stream() const { return m_stream; }
    int area() const { return m_area; }
    bool isFallbackActive() const { return m_fallbackActive; }
    IfVideoChannel* channel() const { return m_channel; }

    // The stream the fallback shows, and the size it asks of it (no limit).
    static constexpr int FallbackStream = 2;
    static constexpr int FallbackSize = 65535;
    // Waiting frames spanning more than this many time-stamp units are dropped for the newest.
    static constexpr int MaxDelay = 500;
    // What a decoded 1920x1080 picture takes: the decoder's 3.3 MB picture in the frame allocator's
    // block of 4 MiB, and the padding. The display's byte bounds count in these.
    static constexpr qint64 PictureBytes1080p = (qint64(1) << 22) + IfFrame::Padding;
    // And waiting pictures beyond the bytes a late display keeps of a 1080p stream at 25 a second (13
    // pictures, 500 ms of them) go, oldest first: larger pictures wait in fewer numbers (three at
    // 3840x2160, 16 MiB each), so that a held display keeps no more of a 4K stream than of a 1080p one.
    static constexpr qint64 MaxWaitingBytes = (MaxDelay / 40 + 1) * PictureBytes1080p;

private:
    void onStreamFrame(IfFrame* frame, int stream);
    void onFallbackFrame(IfFrame* frame, int stream);
    void startFallback();
    void stopFallback();
    void setFallbackFlag(int stream, bool on);
    IfVideoStream* videoStream(int stream) const;

    int m_area;
    int m_stream = -1;
    bool m_fallbackAllowed;
    bool m_fallbackActive = false;
    QCoreCallback m_streamCallback;
    QCoreCallback m_fallbackCallback;
    IfVideoChannel* m_channel;
    QVideoChannelHelperObserver* m_observer;
};
