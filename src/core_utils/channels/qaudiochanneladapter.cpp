#include "channels/qaudiochanneladapter.h"

#include "interfaces/ifframe.h"
#include "qassert.h"

QAudioChannelAdapter::QAudioChannelAdapter(IfAudioChannelService* channel)
    : m_channel(channel)
{
    Q_ASSERTL(channel);
}

QAudioChannelAdapter::~QAudioChannelAdapter() = default;

bool QAudioChannelAdapter::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfMediaObjectAsync, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QAudioChannelAdapter::process(IfFrame* input)
{
    if (!input)
        return true;
    IfFrameMeta* meta = input->meta();
    Q_ASSERTL(meta);
    if (meta)
        Q_ASSERTL(input->meta()->codec() == IfFrame::RawAudio);
    if (m_channel)
        m_channel->sendRawFrame(input);
    return true;
}

void QAudioChannelAdapter::reset() { }
