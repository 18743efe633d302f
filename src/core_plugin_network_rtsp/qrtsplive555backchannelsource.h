#pragma once

#include "framedsource.h"
#include "taskscheduler.h"

#include <QtCore/QByteArray>

class IfAudioBackChannelService;
class IfAudioSource;

// The sending end of the ONVIF audio back channel: pulls the engine's mixed sound in blocks of
// 50 ms and hands them to the library's RTP sink, which paces them by their duration. After 2 s
// without sound it ends its stream.
class QRtspLive555BackChannelSource : public rtsp::FramedSource
{
public:
    static constexpr qint64 RetryStepUs = 50000;
    static constexpr qint64 GiveUpAfterUs = 2000000;

    // Takes a reference on the back channel object; codec and rate are the subsession's.
    QRtspLive555BackChannelSource(
        rtsp::UsageEnvironment& env, IfAudioBackChannelService* backChannel, int codec, int sampleRate);
    ~QRtspLive555BackChannelSource() override;

    int samplesPerBlock() const { return m_samplesPerBlock; }
    int bytesPerSample() const { return m_bytesPerSample; }
    quint64 blocksSent() const { return m_blocks; }
    // The last block's duration, in microseconds.
    unsigned lastDurationUs() const { return m_lastDuration; }

protected:
    void doGetNextFrame() override;
    void doStopGettingFrames() override;

private:
    static void retry(void* self);
    void fetch();
    void deliver(const QByteArray& block);
    void setState(int state);

    IfAudioBackChannelService* m_backChannel;
    IfAudioSource* m_source;
    const int m_codec;
    const int m_sampleRate;
    const int m_samplesPerBlock;
    const double m_usPerSample;
    const int m_bytesPerSample;
    qint64 m_waited = 0;
    rtsp::TaskScheduler::TaskToken m_retryTask = 0;
    quint64 m_blocks = 0;
    unsigned m_lastDuration = 0;
};
