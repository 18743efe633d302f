#include "qdecoder.h"

#include "interfaces/ifframe.h"
#include "core_utils/interfaces/ifmediacodecfactory.h"
#include "qmediacodecinfo.h"

QDecoder::QDecoder(IfMediaCodecFactory* factory, IfFrameAllocator* allocator)
    : m_allocator(allocator)
    , m_factory(factory)
{
}

QDecoder::~QDecoder()
{
    clear();
}

bool QDecoder::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QDecoder::passesThrough(int codec)
{
    return codec == IfFrame::RawVideo || codec == IfFrame::RawAudio || codec == IfFrame::VideoText
        || codec == IfFrame::MetaData;
}

void QDecoder::clear()
{
    if (m_codec)
        m_codec->destroy();
    m_codec = nullptr;
    m_codecId = m_cx = m_cy = m_sampleRate = 0;
}

void QDecoder::create(IfFrame* input)
{
    IfFrameMeta* meta = input->meta();
    m_codec = m_factory ? m_factory->createDecoder(meta, m_allocator) : nullptr;
    m_codecId = meta->codec();
    m_cx = meta->cx();
    m_cy = meta->cy();
    m_sampleRate = meta->sampleRate();
}

bool QDecoder::process(IfFrame* input, IfFrame** output)
{
    if (!input || !input->meta())
        return false;
    IfFrameMeta* meta = input->meta();
    if (passesThrough(meta->codec())) {
        clear();
        if (!output)
            return false;
        input->addRef();
        *output = input;
        return true;
    }
    if (meta->codec() != m_codecId || meta->cx() != m_cx || meta->cy() != m_cy
        || meta->sampleRate() != m_sampleRate) {
        clear();
        if (meta->frameType() != IfFrameMeta::KeyFrame)
            return false;
        create(input);
    }
    if (!m_codec)
        return false;
    IfFrame* discard = nullptr;
    const bool ok = m_codec->process(input, output ? output : &discard);
    if (discard)
        discard->release();
    return ok && output;
}

bool QDecoder::flush(IfFrame** output)
{
    if (!m_codec)
        return false;
    IfFrame* discard = nullptr;
    const bool ok = m_codec->flush(output ? output : &discard);
    if (discard)
        discard->release();
    return ok && output;
}

void QDecoder::reset()
{
    if (m_codec)
        m_codec->reset();
}

bool QDecoder::hasError() const
{
    return m_codec && m_codec->hasError();
}
