#pragma once

#include "fakechannelproxy.h"
#include "ifframe.h"
#include "ifplaybackchannel.h"

// A playback channel object whose frames the test plays.
class FakePlaybackChannel : public FakeChannelProxy<IfPlaybackChannel, IfObjectProxyService>
{
public:
    static QIfPtr<FakePlaybackChannel> create()
    {
        return QIfPtr<FakePlaybackChannel>(new FakePlaybackChannel);
    }

    IfNotify* frameNotify() override { return &m_frames; }
    // Fires the frame notifier with the frame as sender; true when an observer took it.
    bool play(IfFrame* frame) { return m_frames.notify(frame, 0); }
    int observerCount() const { return m_frames.entryCount(); }

private:
    FakePlaybackChannel() = default;
    QNotify m_frames;
};
