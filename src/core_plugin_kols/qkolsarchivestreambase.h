#pragma once

#include "interfaces/ifmediastream.h"

#include <mutex>

// A playback stream of a recording server's archive as its archive connection sees it: a media
// stream for the player, plus the recorded range the server reports.
//
// It keeps what the video and the audio streams share: the one recursive mutex that guards every
// operation of a stream, the observer, the play state the player reads and the recorded range,
// with their accessors, each under that mutex.
class QKolsArchiveStreamBase : public IfMediaStream
{
public:
    bool registerObserver(IfMediaStreamObserver* observer) override;
    bool unregisterObserver(IfMediaStreamObserver* observer) override;
    bool hasObserver() const override;
    qint64 firstTime() const override;
    qint64 lastTime() const override;
    qint64 position() const override;
    int mode() const override;
    int speed() const override;
    qint64 nextPosition() const override;

    // The recorded range (ms since 1970, UTC), as the server reported it.
    virtual void setRange(qint64 begin, qint64 end);

    bool isActive() const;
    bool isDeactivatePending() const { return m_deactivatePending; }

protected:
    mutable std::recursive_mutex m_mutex;
    IfMediaStreamObserver* m_observer = nullptr;
    bool m_active = false;
    int m_speed = 1;
    qint64 m_time = 0;
    qint64 m_nextTime = -2;
    qint64 m_begin = 0;
    qint64 m_end = 0;
    int m_direction = 0;
    bool m_deactivatePending = false;
};
