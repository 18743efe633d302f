#include "qaudioencodersimple.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"

QAudioEncoderSimple::QAudioEncoderSimple(int codec, IfFrameAllocator* allocator)
    : m_codec(codec)
    , m_allocator(allocator)
{
}

bool QAudioEncoderSimple::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObjectEx, IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(
        this, iid, out);
}

bool QAudioEncoderSimple::process(IfFrame* input, IfFrame** output)
{
    if (!input || !output || !m_allocator)
        return false;
    *output = nullptr;
    IfFrameMeta* meta = input->meta();
    if (!meta || meta->codec() != IfFrame::RawAudio || input->size() < 0
        || (input->size() > 0 && !input->data()))
        return false;
    IfFrame* frame = nullptr;
    if (!m_allocator->allocate(outputCount(input->size()), &frame))
        return false;
    frame->meta()->copy(meta);
    frame->meta()->setCodec(m_codec);
    frame->meta()->setSamples(input->size() / 2);
    frame->meta()->setSampleRate(meta->sampleRate());
    frame->meta()->setFrameType(IfFrameMeta::KeyFrame);
    if (!transcode(reinterpret_cast<const char*>(input->data()), input->size(),
            reinterpret_cast<char*>(frame->data()))) {
        frame->release();
        return false;
    }
    *output = frame;
    return true;
}

bool QAudioEncoderSimple::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}

bool QAudioEncoderSimple::convert(const char* data, int size, QByteArray* output)
{
    if (!output || size < 0 || (size > 0 && !data))
        return false;
    output->resize(outputCount(size));
    return transcode(data, size, output->data());
}
