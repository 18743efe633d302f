#pragma once

#include "interfaces/ifchannelstate.h"
#include "interfaces/ifvideochannelservice.h"
#include "channels/qchannelinfo.h"
#include "objects/qobjectproxybaseex.h"
#include "objects/qobjectproxycounted.h"
#include "channels/qvideostream.h"

#include <array>
#include <atomic>

class IfDeviceSettings;
class IfMediaObjectAsync;

// The engine object of one camera's video ("video..live..0..<device>..<number>"): a provider binds and
// pushes encoded frames of up to four streams; consumers subscribe on a stream for raw or encoded
// frames with the size they want. Each stream is decoded by a decoder of the channel's own, and only
// while it has raw consumers; the provider learns through the size and activity notifiers which
// streams are wanted and how large.
class QVideoChannel final : public QObjectProxyCounted<QObjectProxyBaseEx<IfVideoChannel, IfVideoChannelService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBaseEx<IfVideoChannel, IfVideoChannelService>>;

public:
    QVideoChannel(IfApp* app, const QString& name);
    ~QVideoChannel() override;

    bool queryInterface(const QGuid& iid, void** out) override;

    // IfVideoChannel
    QString name() const override;
    int streamCount() const override;
    IfVideoStream* stream(int number) override;
    int mode() const override;
    int secondMode() const override;
    bool hasCapability(quint32 bits) const override;
    int status() const override;
    IfNotify* statusNotify() override { return &m_statusNotify; }
    int motionWindowCount() const override;
    bool flag() const override;
    IfNotify* flagNotify() override { return &m_flagNotify; }
    void setData(IfMsg* settings) override;
    bool data(const QGuid& iid, void** out) override;
    using IfVideoChannel::data;
    bool state(const QGuid& iid, void** out) override { return channelState(iid, out); }
    using IfVideoChannel::state;
    IfNotify* stateNotify() override { return channelStateNotify(); }

    // IfVideoChannelService
    bool connect(IfObjectProxyObserver* observer) override;
    bool disconnect() override;
    IfNotify* sizeNotify() override { return &m_sizeNotify; }
    IfNotify* activityNotify() override { return &m_activityNotify; }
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
    int fisheyeType() const override;
    void displayName(QString* out) const override;
    void setFisheyeType(int type) override;
    quint32 capabilities() override;
    void setState(IfMsg* message, const QString& accessRight) override
    {
        setChannelState(message, accessRight);
    }

    const QChannelInfo& channelInfo() const { return m_info; }
    // The stream object itself (tests, the channel's own helpers); null outside 0 to 3.
    QVideoStream* videoStream(int number);

protected:
    void onDisconnected() override;

private:
    // The channel's states seen through IfChannelState; shares the channel's count.
    class StateFace final : public IfChannelState
    {
    public:
        explicit StateFace(QVideoChannel* owner)
            : m_owner(owner)
        {
        }
        bool queryInterface(const QGuid& iid, void** out) override
        {
            return m_owner->queryInterface(iid, out);
        }
        bool addRef() override { return m_owner->addRef(); }
        int release() override { return m_owner->release(); }
        int refCount() const override { return m_owner->refCount(); }
        bool state(const QGuid& iid, void** out) override { return m_owner->state(iid, out); }
        IfNotify* stateNotify() override { return m_owner->stateNotify(); }

    private:
        QVideoChannel* const m_owner;
    };

    static bool checkStream(int stream);
    QIfPtr<IfFrame> makeText(const QString& text) const;
    void publishText();
    QIfPtr<IfDeviceSettings> deviceSettings() const;

    int m_streamCount = 0;
    int m_status = 0;
    quint32 m_capabilities = 0;
    int m_fisheyeType = 0;
    int m_motionWindowCount = 0;
    int m_mode = 0;
    int m_secondMode = 0;
    bool m_flag = false;
    bool m_decoding = true;
    QNotify m_sizeNotify;
    QNotify m_activityNotify;
    QNotify m_statusNotify;
    QNotify m_flagNotify;
    std::array<IfMediaObjectAsync*, VIDEO_CHANNEL_STREAM_MAX> m_decoder {};
    std::array<QVideoStream, VIDEO_CHANNEL_STREAM_MAX> m_streams;
    IfDeviceSettings* m_deviceSettings = nullptr;
    const QChannelInfo m_info;
    StateFace m_stateFace { this };
};
