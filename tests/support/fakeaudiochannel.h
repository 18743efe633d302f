#pragma once

#include "fakechannelproxy.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifframe.h"

#include <QtCore/QList>

// An audio channel object that counts its listeners as the channel does (the first listener and the
// last release fire the activity notifier with the channel and 0; a release at 0 is reported) and
// records the frames its provider and its decoder hand it.
class FakeAudioChannel : public FakeChannelProxy<IfAudioChannel, IfAudioChannelService>
{
public:
    static QIfPtr<FakeAudioChannel> create();

    bool rawActivate() override;
    bool encActivate() override;
    bool rawRelease() override;
    bool encRelease() override;

    bool isRawActive() override;
    bool isEncActive() override;
    bool isActive() override;
    void sendRawFrame(IfFrame* frame) override;
    void sendFrame(IfFrame* frame) override;
    IfNotify* activityNotify() override { return &m_activity; }

    int rawCount() const;
    int encCount() const;
    QList<QIfPtr<IfFrame>> frames() const;
    QList<QIfPtr<IfFrame>> rawFrames() const;

private:
    FakeAudioChannel() = default;
    bool activate(int& count);
    bool releaseOne(int& count, bool raw);

    int m_raw = 0;
    int m_enc = 0;
    QList<QIfPtr<IfFrame>> m_frames;
    QList<QIfPtr<IfFrame>> m_rawFrames;
    QNotify m_activity;
};
