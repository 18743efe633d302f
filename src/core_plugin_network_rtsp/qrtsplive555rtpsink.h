#pragma once

#include "mediasink.h"

#include <QtCore/QByteArray>

#include <sys/time.h>

// Receives the whole frames of a connection's chosen subsessions.
class QRtspLive555FrameSink
{
public:
    virtual ~QRtspLive555FrameSink() = default;
    virtual void onFrame(int index, timeval presentationTime, const unsigned char* data, unsigned size) = 0;
    // After onFrame, when the source says that frame ended an access unit (a whole picture).
    virtual void onUnitEnd(int /*index*/) { }
};

// The receiving end of one subsession: pulls complete frames from the subsession's source into a
// buffer that grows after a frame did not fit, and hands each frame on by pointer.
class QRtspLive555RtpSink : public rtsp::MediaSink
{
public:
    // The buffer never grows beyond this.
    static constexpr int MaxBufferSize = 16 * 1024 * 1024;

    QRtspLive555RtpSink(
        rtsp::UsageEnvironment& env, QRtspLive555FrameSink* session, int index, int bufferSize);

    int bufferSize() const { return m_buffer.size(); }
    int index() const { return m_index; }

protected:
    bool continuePlaying() override;

private:
    static void afterGettingFrame(void* self, unsigned frameSize, unsigned truncatedBytes,
        timeval presentationTime, unsigned durationUs);
    void deliver(unsigned frameSize, unsigned truncatedBytes, timeval presentationTime);

    QRtspLive555FrameSink* const m_session;
    const int m_index;
    QByteArray m_buffer;
    qint64 m_counted = 0;
};
