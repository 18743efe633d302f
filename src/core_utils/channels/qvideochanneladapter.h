#pragma once

#include "interfaces/ifmediaobjectasync.h"
#include "interfaces/ifvideochannelservice.h"

// The output of one stream's decoder: every decoded picture goes back into the video channel for its
// raw consumers. Runs on the decoder's thread.
class QVideoChannelAdapter : public QRefCounted<IfMediaObjectAsync>
{
public:
    QVideoChannelAdapter(IfVideoChannelService* channel, int stream);
    ~QVideoChannelAdapter() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool process(IfFrame* input) override;
    void reset() override;

    int stream() const { return m_stream; }

private:
    QIfPtr<IfVideoChannelService> m_channel;
    const int m_stream;
};
