#pragma once

#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifaudiobackmixer.h"
#include "channels/qchannelinfo.h"
#include "objects/qobjectproxybase.h"
#include "objects/qobjectproxycounted.h"

#include <QtCore/QSet>

#include <atomic>
#include <memory>

class IfApp;
class IfUnknownObject;

// The engine object of one device's loudspeaker ("audioback..live..0..<device>..<number>"). Several
// talkers send "AudioBackDataCmd" / "AudioBackDataMsg" to it at once, each in a session of its own;
// while mixing is on the channel admits each sender, keeps its sound in the mixer and lets the
// provider read the mix through its IfAudioSource face. Sessions that stay silent for the idle
// timeout are dropped by a timer on "mainThread". Everything runs under the template's lock.
class QAudioBackChannel final : public QObjectProxyCounted<QObjectProxyBase<IfAudioBackChannel, IfAudioBackChannelService>>,
                                public IfAudioSource
{
    using Base = QObjectProxyCounted<QObjectProxyBase<IfAudioBackChannel, IfAudioBackChannelService>>;

public:
    // More senders than this at a time are refused.
    static constexpr int MaxSessions = 20;
    static constexpr int IdleCheckMsec = 1000;
    static constexpr int DefaultIdleTimeoutMsec = 2000;

    QAudioBackChannel(IfApp* app, const QString& name);
    ~QAudioBackChannel() override;


    // IfAudioBackChannel
    bool hasSessions() override;
    bool hasSession(const QString& sessionId) override;
    QAudioBackSessionData sessionData() override;
    int sessionState() override;
    IfNotify* sessionNotify() override { return &m_sessionNotify; }

    // IfAudioBackChannelService
    void setMixing(bool on) override;
    void setReturnData(bool on) override;
    void setIdleTimeout(int ms) override;
    void pushFrame(const QString& sessionId, IfFrame* frame, int maxBufferSize) override;
    void setSessionData(const QAudioBackSessionData& data) override;
    IfAudioSource* audioSource() override { return this; }

    // IfAudioSource
    void setState(int state) override;
    bool read(int codec, int frequency, int samples, QByteArray* output) override;

    bool isMixing() const;
    int idleTimeout() const;
    const QChannelInfo& channelInfo() const { return m_info; }
    // The mixer itself, for the channel's helpers and tests; null while not mixing. Not to be used
    // while other threads work on the channel.
    IfAudioBackMixer* mixer() const { return m_mixer.get(); }

protected:
    void onConnected() override;
    void onDisconnected() override;
    bool interceptPost(IfMsg* message) override;
    bool interceptSend(IfMsgBase* message) override;

private:
    class IdleTask;

    bool handleData(IfMsgBase* message);
    bool admit(const QString& sessionId, IfUnknownObject* user, const QString& address);
    void publishSessions();
    void publishEmpty();
    void startIdleTimer();
    void stopIdleTimer();
    void onIdleTimer(IdleTask* task);

    IfApp* const m_app;
    std::unique_ptr<IfAudioBackMixer> m_mixer;
    QNotify m_sessionNotify;
    const QChannelInfo m_info;
    QIfPtr<IdleTask> m_idleTask;
    QAudioBackSessionData m_data;
    QSet<QString> m_sessionSet;
    bool m_returnData = true;
    int m_idleTimeout = DefaultIdleTimeoutMsec;
};
