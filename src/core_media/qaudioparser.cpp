#include "qaudioparser.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "qaudioparserobserver.h"
#include "texts/qtimestamp.h"

#include <cstring>

QAudioParser::QAudioParser(
    QAudioParserObserver* observer, IfFrameAllocator* allocator, int deviceChannel, int codec)
    : m_observer(observer)
    , m_allocator(allocator)
    , m_deviceChannel(deviceChannel)
    , m_codec(codec)
{
    Q_ASSERTL(m_codec < 0);
}

void QAudioParser::parse(const unsigned char* data, int size, int sampleRate, qint64 time)
{
    int samples = 0;
    if (m_codec == IfFrame::RawAudio)
        samples = size / 2;
    else if (m_codec == IfFrame::AudioG711U || m_codec == IfFrame::AudioG711A)
        samples = size;
    else
        return;
    if (!data || size <= 0 || !m_allocator || !m_observer)
        return;

    IfFrame* frame = nullptr;
    if (!m_allocator->allocate(size, &frame) || !frame)
        return;
    IfFrameMeta* meta = frame->meta();
    if (!frame->data() || !meta || !frame->setSize(size)) {
        frame->release();
        return;
    }
    meta->setCodec(m_codec);
    meta->setDeviceChannel(m_deviceChannel);
    meta->setTime(time ? time : QTimestamp::now());
    meta->setFrameType(IfFrameMeta::KeyFrame);
    meta->setSampleRate(sampleRate);
    meta->setSamples(0);
    std::memcpy(frame->data(), data, size_t(size));
    meta->setSamples(samples);
    m_observer->audioFrame(frame);
    frame->release();
}
