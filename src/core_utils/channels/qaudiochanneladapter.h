#pragma once

#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifmediaobjectasync.h"

// The output of an audio channel's decoder: every decoded frame goes back into the channel for its
// raw listeners. Runs on the decoder's thread.
class QAudioChannelAdapter : public QRefCounted<IfMediaObjectAsync>
{
public:
    explicit QAudioChannelAdapter(IfAudioChannelService* channel);
    ~QAudioChannelAdapter() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool process(IfFrame* input) override;
    void reset() override;

private:
    QIfPtr<IfAudioChannelService> m_channel;
};
