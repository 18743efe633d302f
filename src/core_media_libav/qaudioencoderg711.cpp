#include "qaudioencoderg711.h"

#include "interfaces/ifframe.h"

#include <cstring>

namespace {

// The first segment whose upper end holds value; size when none does.
int segment(int value, const int* ends, int size)
{
    for (int i = 0; i < size; ++i) {
        if (value <= ends[i])
            return i;
    }
    return size;
}

} // namespace

QAudioEncoderG711::QAudioEncoderG711(int codec, IfFrameAllocator* allocator)
    : QAudioEncoderSimple(codec, allocator)
{
}

quint8 QAudioEncoderG711::linearToAlaw(qint16 sample)
{
    static const int ends[8] = { 0x0F, 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF };
    int value = sample >> 4;
    int mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        value = -value - 1;
    }
    const int seg = segment(value, ends, 8);
    if (seg >= 8)
        return quint8(0x7F ^ mask);
    int a = seg << 4;
    a |= seg < 2 ? (value & 0x0F) : ((value >> (seg - 1)) & 0x0F);
    return quint8(a ^ mask);
}

quint8 QAudioEncoderG711::linearToUlaw(qint16 sample)
{
    static const int ends[8] = { 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF };
    int value = sample >> 2;
    int mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    value = qMin(value + 33, 8191);
    const int seg = segment(value, ends, 8);
    const int u = (seg << 4) | ((value >> (seg + 1)) & 0x0F);
    return quint8(u ^ mask);
}

bool QAudioEncoderG711::transcode(const char* input, int inputBytes, char* output) const
{
    if (m_codec != IfFrame::AudioG711U && m_codec != IfFrame::AudioG711A)
        return false;
    const bool alaw = m_codec == IfFrame::AudioG711A;
    const int count = outputCount(inputBytes);
    for (int i = 0; i < count; ++i) {
        qint16 sample = 0;
        std::memcpy(&sample, input + 2 * qint64(i), 2);
        output[i] = char(alaw ? linearToAlaw(sample) : linearToUlaw(sample));
    }
    return true;
}
