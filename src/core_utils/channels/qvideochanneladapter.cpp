#include "channels/qvideochanneladapter.h"

#include "interfaces/ifframe.h"
#include "qassert.h"

QVideoChannelAdapter::QVideoChannelAdapter(IfVideoChannelService* channel, int stream)
    : m_channel(channel)
    , m_stream(stream)
{
    Q_ASSERTL(channel);
    // clang-format off: the condition's text is what the log shows
    Q_ASSERTL(stream>=0 && stream<VIDEO_CHANNEL_STREAM_MAX);
    // clang-format on
}

QVideoChannelAdapter::~QVideoChannelAdapter() = default;

bool QVideoChannelAdapter::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfMediaObjectAsync, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QVideoChannelAdapter::process(IfFrame* input)
{
    if (!input)
        return true;
    IfFrameMeta* meta = input->meta();
    Q_ASSERTL(meta);
    if (meta)
        Q_ASSERTL(input->meta()->codec() == IfFrame::RawVideo || input->meta()->codec() == IfFrame::VideoText);
    // A stream outside the channel's range was reported at construction; the channel refuses it.
    if (m_channel)
        m_channel->sendRawFrame(m_stream, input);
    return true;
}

void QVideoChannelAdapter::reset() { }
