#include "qaudiodecodersimple.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"

#include <climits>

QAudioDecoderSimple::QAudioDecoderSimple(int codec, IfFrameAllocator* allocator)
    : m_codec(codec)
    , m_allocator(allocator)
{
}

bool QAudioDecoderSimple::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObjectEx, IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(
        this, iid, out);
}

bool QAudioDecoderSimple::process(IfFrame* input, IfFrame** output)
{
    if (!input || !output || !m_allocator)
        return false;
    *output = nullptr;
    IfFrameMeta* meta = input->meta();
    if (!meta || meta->codec() != m_codec || input->size() < 0 || (input->size() > 0 && !input->data()))
        return false;
    const int samples = outputCount(input->size());
    IfFrame* frame = nullptr;
    if (!m_allocator->allocateAudio(&frame, samples, meta->sampleRate()))
        return false;
    frame->meta()->copy(meta);
    frame->meta()->setSamples(samples);
    frame->meta()->setCodec(IfFrame::RawAudio);
    if (!transcode(reinterpret_cast<const char*>(input->data()), input->size(),
            reinterpret_cast<char*>(frame->data()))) {
        frame->release();
        return false;
    }
    *output = frame;
    return true;
}

bool QAudioDecoderSimple::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}

bool QAudioDecoderSimple::convert(const char* data, int size, QByteArray* output)
{
    if (!output || size < 0 || (size > 0 && !data))
        return false;
    const int samples = outputCount(size);
    if (samples < 0 || samples > INT_MAX / 2)
        return false;
    output->resize(2 * samples);
    return transcode(data, size, output->data());
}
