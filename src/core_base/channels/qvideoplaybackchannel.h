#pragma once

#include "interfaces/ifplaybackchannel.h"
#include "interfaces/ifplaybackchannelservice.h"
#include "objects/qobjectproxybase.h"
#include "objects/qobjectproxycounted.h"

#include <atomic>

class IfApp;

// The engine object through which a recording kept on a device itself is played back: the provider
// sets the range and the running flag and pushes the played frames; consumers watch the frames, the
// position and the progress. Playback never moves backwards and never passes the end.
class QVideoPlaybackChannel final : public QObjectProxyCounted<QObjectProxyBase<IfPlaybackChannel, IfPlaybackChannelService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBase<IfPlaybackChannel, IfPlaybackChannelService>>;

public:
    QVideoPlaybackChannel(IfApp* app, const QString& name);
    ~QVideoPlaybackChannel() override;


    // IfPlaybackChannel
    IfNotify* frameNotify() override { return &m_frameNotify; }
    qint64 currentTime() const override;
    qint64 remainingTime() const override;
    int progress() const override;
    bool isRunning() const override;
    bool isFinished() const override;
    IfNotify* runningNotify() override { return &m_runningNotify; }
    QString source() const override;

    // IfPlaybackChannelService
    void setRange(qint64 start, qint64 end) override;
    void setRunning(bool on) override;
    void sendFrame(IfFrame* frame) override;
    void setSource(const QString& source) override;

    qint64 startTime() const;
    qint64 endTime() const;

private:
    bool isRangeValid() const { return m_startTime > 0 && m_endTime > 0 && m_startTime < m_endTime; }
    qint64 remainingLocked() const;

    [[maybe_unused]] IfApp* const m_app;
    const QString m_objectName;
    QNotify m_frameNotify;
    QNotify m_runningNotify;
    qint64 m_currentTime = 0;
    qint64 m_startTime = 0;
    qint64 m_endTime = 0;
    bool m_running = false;
    QString m_source;
};
