#include "qaudioencoderg726.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"

#include <cstring>

namespace {

int codeBits(int codec)
{
    return codec == IfFrame::AudioG726_32 ? 4 : codec == IfFrame::AudioG726_24 ? 3 : 0;
}

} // namespace

QAudioEncoderG726::QAudioEncoderG726(int codec, IfFrameAllocator* allocator)
    : m_codec(codec)
    , m_allocator(allocator)
    , m_state(codeBits(codec))
{
    // Only the two G.726 rates have a coder; the object stays, refusing every conversion.
    Q_VERIFY(m_state.valid());
}

bool QAudioEncoderG726::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfMediaObjectEx, IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(
        this, iid, out);
}

int QAudioEncoderG726::outputCount(int inputBytes) const
{
    if (!m_state.valid() || inputBytes <= 0)
        return 0;
    // Whole groups of 8 samples (16 bytes) give bits bytes each.
    return inputBytes / 16 * m_state.bits();
}

bool QAudioEncoderG726::transcode(const char* input, int inputBytes, char* output)
{
    if (!Q_VERIFY(m_state.valid()) || inputBytes < 0 || (inputBytes > 0 && (!input || !output)))
        return false;
    const int count = inputBytes / 16 * 8;
    m_samples.resize(count * 2);
    m_codes.resize(count);
    if (count > 0)
        std::memcpy(m_samples.data(), input, size_t(count) * 2);
    const auto* samples = reinterpret_cast<const qint16*>(m_samples.constData());
    for (int i = 0; i < count; ++i)
        m_codes[i] = char(m_state.encode(samples[i] >> 2));
    QG726State::pack(reinterpret_cast<const quint8*>(m_codes.constData()), count, m_state.bits(),
        reinterpret_cast<quint8*>(output));
    return true;
}

bool QAudioEncoderG726::process(IfFrame* input, IfFrame** output)
{
    if (!input || !output || !m_allocator)
        return false;
    *output = nullptr;
    IfFrameMeta* meta = input->meta();
    if (!meta || meta->codec() != IfFrame::RawAudio || !m_state.valid() || input->size() < 0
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

bool QAudioEncoderG726::flush(IfFrame** output)
{
    if (output)
        *output = nullptr;
    return false;
}

bool QAudioEncoderG726::convert(const char* data, int size, QByteArray* output)
{
    if (!output || !m_state.valid() || size < 0 || (size > 0 && !data))
        return false;
    output->resize(outputCount(size));
    return transcode(data, size, output->data());
}
