#include "qaudiodecoderg726.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"

namespace {

int codeBits(int codec)
{
    return codec == IfFrame::AudioG726_32 ? 4 : codec == IfFrame::AudioG726_24 ? 3 : 0;
}

} // namespace

QAudioDecoderG726::QAudioDecoderG726(int codec, IfFrameAllocator* allocator)
    : m_codec(codec)
    , m_allocator(allocator)
    , m_state(codeBits(codec))
{
    // Only the two G.726 rates have a coder; the object stays, refusing every conversion.
    Q_VERIFY(m_state.valid());
}

bool QAudioDecoderG726::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObjectEx, IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(
        this, iid, out);
}

int QAudioDecoderG726::outputCount(int inputBytes) const
{
    const int bits = m_state.bits();
    if (!m_state.valid() || inputBytes <= 0)
        return 0;
    return int(qint64(inputBytes) * 8 / bits);
}

bool QAudioDecoderG726::transcode(const char* input, int inputBytes, char* output)
{
    if (!Q_VERIFY(m_state.valid()) || inputBytes < 0 || (inputBytes > 0 && (!input || !output)))
        return false;
    const int count = outputCount(inputBytes);
    m_codes.resize(count);
    QG726State::unpack(reinterpret_cast<const quint8*>(input), inputBytes, m_state.bits(),
        reinterpret_cast<quint8*>(m_codes.data()));
    auto* samples = reinterpret_cast<qint16*>(output);
    for (int i = 0; i < count; ++i)
        samples[i] = qint16(quint16(unsigned(m_state.decode(quint8(m_codes[i]))) << 2));
    return true;
}

bool QAudioDecoderG726::process(IfFrame* input, IfFrame** output)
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
    frame->meta()->setCodec(IfFrame::RawAudio);
    frame->meta()->setSamples(samples);
    if (!transcode(reinterpret_cast<const char*>(input->data()), input->size(),
            reinterpret_cast<char*>(frame->data()))) {
        frame->release();
        return false;
    }
    *output = frame;
    return true;
}

bool QAudioDecoderG726::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}

bool QAudioDecoderG726::convert(const char* data, int size, QByteArray* output)
{
    if (!output || !m_state.valid() || size < 0 || (size > 0 && !data))
        return false;
    output->resize(2 * outputCount(size));
    return transcode(data, size, output->data());
}
