#include "qencoder.h"

#include "interfaces/ifframe.h"
#include "core_utils/interfaces/ifmediacodecfactory.h"
#include "qmediacodecinfo.h"

QEncoder::QEncoder(IfMediaCodecFactory* factory, IfFrameAllocator* allocator, int codec)
    : m_factory(factory)
    , m_allocator(allocator)
    , m_codecId(codec)
{
}

QEncoder::~QEncoder()
{
    end();
}

bool QEncoder::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QEncoder::end()
{
    if (m_encoder)
        m_encoder->destroy();
    m_encoder = nullptr;
    m_cx = m_cy = 0;
}

void QEncoder::setCodec(int codec)
{
    if (codec == m_codecId)
        return;
    m_codecId = codec;
    end();
}

bool QEncoder::process(IfFrame* input, IfFrame** output)
{
    if (!input || !input->meta())
        return false;
    IfFrameMeta* meta = input->meta();
    const int codec = meta->codec();
    if (codec != IfFrame::RawVideo && codec != IfFrame::RawAudio && codec != IfFrame::VideoText)
        return false;
    if (meta->cx() != m_cx || meta->cy() != m_cy)
        end();
    if (!m_encoder && m_factory) {
        QMediaCodecInfo info;
        info.codec = m_codecId;
        info.cx = meta->cx();
        info.cy = meta->cy();
        m_encoder = m_factory->createEncoder(info, m_allocator);
        if (m_encoder) {
            m_cx = meta->cx();
            m_cy = meta->cy();
        }
    }
    if (codec == IfFrame::VideoText) {
        end();
        if (!output)
            return false;
        input->addRef();
        *output = input;
        return true;
    }
    if (!m_encoder)
        return false;
    IfFrame* discard = nullptr;
    const bool ok = m_encoder->process(input, output ? output : &discard);
    if (discard)
        discard->release();
    return ok && output;
}

// Answers false, so a frame the encoder still hands out is released here rather than leaked.
bool QEncoder::flush(IfFrame** /*output*/)
{
    IfFrame* discard = nullptr;
    if (m_encoder)
        m_encoder->flush(&discard);
    if (discard)
        discard->release();
    return false;
}

void QEncoder::reset()
{
    if (m_encoder)
        m_encoder->reset();
}

bool QEncoder::hasError() const
{
    return m_encoder && m_encoder->hasError();
}
