#pragma once

#include "fakechannelproxy.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifvideochannelservice.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <array>
#include <functional>

// A video channel object: records what its provider hands it and lets the test play the consumers
// (activity and requested sizes, each change firing its notifier with the stream number).
class FakeVideoChannel : public FakeChannelProxy<IfVideoChannel, IfVideoChannelService>
{
public:
    static QIfPtr<FakeVideoChannel> create();

    // IfVideoChannel; as the real channel, a change of the status (the camera's motion) or of the
    // flag (its video signal) fires its notifier.
    int streamCount() const override;
    IfNotify* statusNotify() override { return &m_statusNotify; }
    IfNotify* flagNotify() override { return &m_flagNotify; }

    // IfVideoChannelService
    IfNotify* sizeNotify() override { return &m_size; }
    IfNotify* activityNotify() override { return &m_activity; }
    bool setStreamCount(int count) override;
    void setDecoding(bool on) override;
    bool isRawActive(int stream) override;
    bool isEncActive(int stream) override;
    bool isActive(int stream) override;
    QSize streamSize(int stream) override;
    void sendRawFrame(int stream, IfFrame* frame) override;
    void sendFrame(int stream, IfFrame* frame, bool force) override;
    void sendText(int stream, const QString& text) override;
    void sendTextAll(const QString& text) override;
    void setMode(int value) override;
    void setSecondMode(int value) override;
    void setStatus(int value) override;
    void setMotionWindowCount(int value) override;
    void setFlag(bool on) override;
    void setStreamState(int stream, bool on) override;
    void setCapabilities(quint32 mask) override;
    quint32 capabilities() override;

    // Runs inside sendFrame, on the provider's thread, for each frame as it arrives (a bench takes
    // the arrival time there).
    void setSendHook(std::function<void(int stream, IfFrame* frame)> hook);
    // False: raw frames are only counted, not kept (a bench of large pictures).
    void setKeepRawFrames(bool keep);
    int rawFrameCount() const;

    // Consumers, as the test plays them.
    void setRawActive(int stream, bool on);
    void setRequestedSize(int stream, const QSize& size);

    struct Sent
    {
        int stream;
        QIfPtr<IfFrame> frame;
        bool force;
    };
    QList<Sent> sentFrames() const;
    QList<Sent> rawFrames() const;
    QStringList texts(int stream) const;
    int setStreamCountCalls() const;
    int status() const override;
    int mode() const override;
    int secondMode() const override;
    int motionWindowCount() const override;
    bool flag() const override;
    bool streamState(int stream) const;

private:
    std::function<void(int, IfFrame*)> m_sendHook;
    FakeVideoChannel() = default;
    static bool valid(int stream) { return stream >= 0 && stream < VIDEO_CHANNEL_STREAM_MAX; }

    int m_streamCount = 0;
    int m_setStreamCountCalls = 0;
    bool m_decoding = true;
    int m_status = 0;
    int m_mode = 0;
    int m_secondMode = 0;
    int m_motionWindowCount = 0;
    bool m_flag = false;
    quint32 m_capabilities = 0;
    std::array<bool, VIDEO_CHANNEL_STREAM_MAX> m_rawActive {};
    std::array<bool, VIDEO_CHANNEL_STREAM_MAX> m_streamState {};
    std::array<QSize, VIDEO_CHANNEL_STREAM_MAX> m_sizes {};
    std::array<QStringList, VIDEO_CHANNEL_STREAM_MAX> m_texts {};
    QList<Sent> m_sent;
    QList<Sent> m_raw;
    bool m_keepRaw = true;
    int m_rawCount = 0;
    QNotify m_size;
    QNotify m_activity;
    QNotify m_statusNotify;
    QNotify m_flagNotify;
};
