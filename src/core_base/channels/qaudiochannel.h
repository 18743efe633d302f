#pragma once

#include "interfaces/ifaudiochannelservice.h"
#include "objects/qobjectproxybase.h"
#include "objects/qobjectproxycounted.h"

#include <atomic>
#include <mutex>

class IfApp;
class IfMediaObjectAsync;

// The engine object of one device's incoming audio ("audio..live..0..<device>..<number>"): the
// provider pushes encoded or raw frames, listeners only count themselves in. One decoder, living
// from binding to unbinding, turns encoded frames into raw audio while raw listeners exist.
class QAudioChannel final : public QObjectProxyCounted<QObjectProxyBase<IfAudioChannel, IfAudioChannelService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBase<IfAudioChannel, IfAudioChannelService>>;

public:
    QAudioChannel(IfApp* app, const QString& name);
    ~QAudioChannel() override;


    // IfAudioChannel
    QString name() const override;
    bool rawActivate() override;
    bool encActivate() override;
    bool rawRelease() override;
    bool encRelease() override;
    void audioFormat(int* sampleRate, int* samples) const override;
    IfNotify* encodedNotify() override { return &m_encodedNotify; }
    IfNotify* rawNotify() override { return &m_rawNotify; }

    // IfAudioChannelService
    bool connect(IfObjectProxyObserver* observer) override;
    bool disconnect() override;
    bool isRawActive() override;
    bool isEncActive() override;
    bool isActive() override;
    void sendRawFrame(IfFrame* frame) override;
    void sendFrame(IfFrame* frame) override;
    IfNotify* activityNotify() override { return &m_activityNotify; }

private:
    bool activate(int& count);
    void announceActivity();

    IfApp* const m_app;
    int m_refCountRaw = 0;
    int m_refCountEnc = 0;
    int m_sampleRate = 0;
    int m_samples = 0;
    const QString m_objectName;
    mutable std::mutex m_mutex;
    QNotify m_encodedNotify;
    QNotify m_rawNotify;
    QNotify m_activityNotify;
    IfMediaObjectAsync* m_decoder = nullptr;
};
